/*
 * Fills a container with cards one slot at a time and empties it again. ShowCard and AddRandomCard
 * both go through PlaceCard, which checks its inputs, lets TakeSlot reuse a child or spawn one,
 * then sets the face and activates the card. slotIndex ties the calls together: TakeSlot advances
 * it, DespawnAll returns it to 0 and FindLastShown derives the newest card from it. The
 * container's child order is the slot order, so reordering its children changes which card a slot
 * means.
 */
#include "Game/Tables/PokerScreen/CardRowView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Mathf.h"

namespace Game::TableViews
{
namespace table2cardrow_detail
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;

void Warn(const char* text)
{
    api::Debug::LogWarning(ScriptStringNew(text).Get());
}

// The class check must come before the cast, since a plain transform has no rectangle to read. Its
// width of 0 puts the next card right on top of it.
float WidthOf(api::Transform* card)
{
    // Cards are laid out by their rectangles; a plain transform has none.
    if (!ScriptClassIsSubclassOf(card->m_Class, api::ScriptClassOf<api::RectTransform>(), true))
        return 0.0f;
    return static_cast<api::RectTransform*>(card)->get_rect().m_Width;
}
} // namespace table2cardrow_detail

GameKits::SpawnPool* CardRowView::GetPool() const
{
    return GameKits::PoolRegistry::Get(tableparts::TextOf(poolName.Get()));
}

void CardRowView::ShowCard(const OptionalCard& card)
{
    PlaceCard(cardPrefab.Get(), container.Get(), card, slotIndex);
}

void CardRowView::AddRandomCard()
{
    const int32_t rank = OrvexEngine::Random::Range(1, 12);
    PlaceCard(cardPrefab.Get(), container.Get(), PlayingCard{ 3, rank }, slotIndex);
}

void CardRowView::Clear()
{
    DespawnAll(container.Get(), slotIndex);
}

OrvexEngine::Transform* CardRowView::GetLastCard()
{
    return FindLastShown(container.Get(), slotIndex);
}

// The target's position is read once, at the call, so a target that moves afterwards is not
// followed.
void CardRowView::MoveCardTo(OrvexEngine::Transform* card, OrvexEngine::Transform* target)
{
    namespace d = table2cardrow_detail;
    if (!IsAlive(card))
    {
        d::Warn(d::lit::kRowNoCard);
        return;
    }
    card->SetParent(target);
    GameKits::TweenMove(card, target->get_position(), d::lit::kRowMoveSeconds, false);
}

// The checks before TakeSlot leave the slot count as it was. A card that turns out to have no
// CardView is noticed after TakeSlot, so its slot stays used.
void CardRowView::PlaceCard(OrvexEngine::Transform* prefab, OrvexEngine::Transform* parent, const OptionalCard& card, int32_t& slot)
{
    namespace d = table2cardrow_detail;
    if (!IsAlive(prefab))
        return d::Warn(d::lit::kRowNoPrefab);
    if (!IsAlive(parent))
        return d::Warn(d::lit::kRowNoContainer);
    if (!card)
        return d::Warn(d::lit::kRowNoCard);
    ScriptRef<OrvexEngine::Transform> placed = TakeSlot(parent, prefab, slot);
    if (!placed)
        return;
    ScriptRef<CardView> view = placed->GetComponent<CardView>();
    if (!view)
        return d::Warn(d::lit::kRowNoCardView);
    // SetRank turns the card's rank into the card set's: the ace, 1, becomes 13 and a 10 becomes
    // 9.
    view->SetCard(card->suit, card->SetRank());
    view->SetFaceDown(false);
    RevealCard(view.Get(), nullptr); // keeps the view's own deck and shows the face
    // Activated last, so the card appears with its new face already set.
    placed->get_gameObject()->SetActive(true);
}

// Hands out the child at the slot if there is one, else spawns a card after the last child. Both
// ways advance the slot by one; a missing container returns null and leaves it.
ScriptRef<OrvexEngine::Transform> CardRowView::TakeSlot(OrvexEngine::Transform* parent, OrvexEngine::Transform* prefab, int32_t& slot)
{
    namespace d = table2cardrow_detail;
    namespace api = OrvexEngine;
    if (!IsAlive(parent))
    {
        d::Warn(d::lit::kRowNoContainer);
        return {};
    }
    const int32_t count = parent->get_childCount();
    // With 3 children, slot 1 reuses child 1, while slot 3 is past the end and spawns a fourth.
    if (count > 0 && slot < count)
    {
        ScriptRef<api::Transform> reused = parent->GetChild(slot);
        // A card given back is taken back from the pool, so that the pool does not hand it to
        // someone else while the row shows it.
        if (GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(tableparts::TextOf(poolName.Get())))
            if (pool->IsDespawned(reused.Get()))
                pool->Reclaim(reused.Get());
        ++slot;
        return reused;
    }
    ScriptRef<api::Transform> made = GetPool()->Spawn(prefab, api::Vector3(0, 0, 0), api::Quaternion::get_identity(), nullptr);
    // Parenting comes before the local values, which are relative to the container and would
    // otherwise be changed by the move under it.
    made->SetParent(parent);
    made->set_localRotation(api::Quaternion::get_identity());
    made->set_localScale(api::Vector3(1, 1, 1));
    if (count == 0)
        made->set_localPosition(api::Vector3(0, 0, 0));
    else
    {
        // Half a card width past the last card. (The container's last card: the row's own
        // children are not its cards unless the row is its own container.)
        ScriptRef<api::Transform> last = parent->GetChild(count - 1);
        const api::Vector3 p = last->get_localPosition();
        // With cards 80 wide the places are 0, 40 and 80: the last card's x plus half its width.
        made->set_localPosition(api::Vector3(p.x + 0.5f * d::WidthOf(last.Get()), p.y, 0.0f));
    }
    ++slot;
    return made;
}

// Children already in the pool are skipped, so clearing twice gives no card back twice. The pool
// is looked up first: an unknown name raises its error before any card or the slot is touched.
void CardRowView::DespawnAll(OrvexEngine::Transform* parent, int32_t& slot)
{
    namespace d = table2cardrow_detail;
    if (!IsAlive(parent))
        return d::Warn(d::lit::kRowNoContainer);
    GameKits::SpawnPool* pool = GetPool();
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        ScriptRef<OrvexEngine::Transform> child = parent->GetChild(i);
        if (!pool->IsDespawned(child.Get()))
            pool->Despawn(child.Get());
    }
    slot = 0;
}

// The slot points past the newest card, so with 3 slots filled the answer is child 2. Counting
// children instead would also find cards left over from a longer row before the last clear.
OrvexEngine::Transform* CardRowView::FindLastShown(OrvexEngine::Transform* parent, int32_t slot)
{
    namespace d = table2cardrow_detail;
    if (!IsAlive(parent))
    {
        d::Warn(d::lit::kRowNoContainer);
        return nullptr;
    }
    if (slot < 2)
    {
        d::Warn(d::lit::kRowTooFewCards);
        return nullptr;
    }
    if (parent->get_childCount() > 1)
        return parent->GetChild(slot - 1).Get();
    d::Warn(d::lit::kRowNoChildren);
    return nullptr;
}

// Later calls find the class by its name and return it, so its fields and methods are added once.
ScriptClass* CardRowViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2CardRowView"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<CardRowView>(image, "", "Table2CardRowView", api::ScriptClassOf<api::MonoBehaviour>());
    tableparts::AddReferenceField<api::Transform>(klass, "container", ScriptFieldOffset(&CardRowView::container));
    tableparts::AddReferenceField<api::Transform>(klass, "cardPrefab", ScriptFieldOffset(&CardRowView::cardPrefab));
    ScriptAddField(klass, "poolName", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&CardRowView::poolName));
    ScriptAddField(klass, "slotIndex", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&CardRowView::slotIndex));
    ScriptAddVoidMethod<CardRowView, &CardRowView::AddRandomCard>(klass, "AddRandomCard");
    ScriptAddVoidMethod<CardRowView, &CardRowView::Clear>(klass, "Clear");
    return klass;
}
} // namespace Game::TableViews
