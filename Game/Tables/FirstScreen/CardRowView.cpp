/*
 * Fills a row from left to right and tracks it with one number, the used count, which the helpers
 * take by reference and change themselves. Showing a card first checks its inputs, then picks a
 * slot, which raises the count, and last sets the card's face and activates it. Emptying the row
 * gives its children back to the pool and sets the count to 0; children that stay under the parent
 * are the first slots of the next fill.
 */
#include "Game/Tables/FirstScreen/CardRowView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Mathf.h"

namespace Game
{
namespace cardrowview
{
namespace api = OrvexEngine;

void Warn(const char* text)
{
    api::Debug::LogWarning(ScriptStringNew(text).Get());
}

// The class test guards the cast. A plain Transform has no rect and counts as 0 wide, so a card
// placed after it gets the same x.
float LayoutWidth(api::Transform* transform)
{
    if (transform == nullptr || !ScriptClassIsSubclassOf(transform->m_Class, api::ScriptClassOf<api::RectTransform>(), false))
        return 0.0f;
    return static_cast<api::RectTransform*>(transform)->get_rect().get_width();
}
} // namespace cardrowview

GameKits::SpawnPool* CardRowView::GetPool()
{
    return GameKits::PoolRegistry::Get(tableparts::TextOf(poolName.Get()));
}

void CardRowView::ShowCard(CardEntry* card)
{
    SpawnCard(cardPrefab.Get(), cardParent.Get(), card, usedCount);
}

void CardRowView::ShowRandomTestCard()
{
    // The integer Range leaves out its upper bound, so 12 gives ranks up to 11.
    ScriptRef<CardEntry> card = CardEntry::New(3, OrvexEngine::Random::Range(1, 12));
    ShowCard(card.Get());
}

void CardRowView::Clear()
{
    DespawnChildren(cardParent.Get(), usedCount);
}

ScriptRef<OrvexEngine::Transform> CardRowView::LastUsedCard()
{
    return GetUsedChild(cardParent.Get(), usedCount);
}

void CardRowView::DespawnChildren(OrvexEngine::Transform* parent, int32_t& used)
{
    if (!IsAlive(parent))
    {
        cardrowview::Warn("CardRowView: no card parent.");
        return;
    }
    GameKits::SpawnPool* pool = GetPool();
    // Goes from the last child to the first, so a child that leaves the parent on the way does not
    // shift the ones still to visit.
    for (int32_t i = parent->get_childCount() - 1; i >= 0; --i)
    {
        ScriptRef<OrvexEngine::Transform> child = parent->GetChild(i);
        if (!pool->IsDespawned(child.Get()))
            pool->Despawn(child.Get());
    }
    used = 0;
}

void CardRowView::SpawnCard(OrvexEngine::GameObject* prefab, OrvexEngine::Transform* parent, CardEntry* card, int32_t& used)
{
    // Prefab, parent and card are checked before NextSlot, because that call raises the used
    // count; a refused card leaves the row as it was.
    if (!IsAlive(prefab))
        return cardrowview::Warn("CardRowView: no card prefab.");
    if (!IsAlive(parent))
        return cardrowview::Warn("CardRowView: no card parent.");
    if (card == nullptr)
        return cardrowview::Warn("CardRowView: no card to show.");
    ScriptRef<OrvexEngine::Transform> slot = NextSlot(parent, prefab, used);
    ScriptRef<CardView> view = slot ? slot->GetComponent<CardView>() : nullptr;
    if (!IsAlive(view.Get()))
        return cardrowview::Warn("CardRowView: the card object has no card view.");
    view->SetSuit(card->suit);
    view->SetRank(card->rank);
    view->hidden = false;
    RevealCard(view.Get(), nullptr);
    // Activated last, so a reused child does not appear with its former suit and rank.
    view->get_gameObject()->SetActive(true);
}

ScriptRef<OrvexEngine::Transform> CardRowView::NextSlot(OrvexEngine::Transform* parent, OrvexEngine::GameObject* prefab, int32_t& used)
{
    namespace api = OrvexEngine;
    if (!IsAlive(parent))
    {
        cardrowview::Warn("CardRowView: no card parent.");
        return nullptr;
    }
    const int32_t count = parent->get_childCount();
    // With 3 children and a used count of 1 this returns child 1 and makes the count 2. A reused
    // child keeps the position it had; only a new card is placed below.
    if (count > 0 && used < count)
        return parent->GetChild(used++);
    if (!IsAlive(prefab))
        return nullptr;
    ScriptRef<api::Transform> made = GetPool()->Spawn(prefab->get_transform().Get());
    if (!made)
        return nullptr;
    made->SetParent(parent, true);
    // SetParent keeps the world pose, which under a turned or scaled row would leave a local turn
    // and scale, so both are reset.
    made->set_localRotation(api::Quaternion::get_identity());
    made->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
    if (count == 0)
        made->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
    else
    {
        // Half a card to the right of the card before it.
        ScriptRef<api::Transform> last = parent->GetChild(count - 1);
        // The count was read before the new card joined, so child count - 1 is its neighbour and
        // not the card itself. With 3 children, the last at x 60 and 60 wide, the new card goes to
        // 60 + 30 = 90.
        const api::Vector3 at = last->get_localPosition();
        made->set_localPosition(api::Vector3(at.x + cardrowview::LayoutWidth(last.Get()) * 0.5f, at.y, 0.0f));
    }
    ++used;
    return made;
}

ScriptRef<OrvexEngine::Transform> CardRowView::GetUsedChild(OrvexEngine::Transform* parent, int32_t used)
{
    if (!IsAlive(parent))
    {
        cardrowview::Warn("CardRowView: no card parent.");
        return nullptr;
    }
    if (used < 2)
    {
        cardrowview::Warn("CardRowView: fewer than two cards used.");
        return nullptr;
    }
    // A used count of 2 gives child 1; a count of 5 in a row of 3 children asks for child 4, so it
    // warns and gives null.
    if (parent->get_childCount() > 1 && used - 1 < parent->get_childCount())
        return parent->GetChild(used - 1);
    cardrowview::Warn("CardRowView: the row has no such card.");
    return nullptr;
}

void CardRowView::MoveCardTo(OrvexEngine::Transform* card, OrvexEngine::Transform* newParent)
{
    if (!IsAlive(card))
        return cardrowview::Warn("CardRowView: no card to move.");
    if (!IsAlive(newParent))
        RaiseNullReferenceError();
    // The world position is kept, so the flight starts where the card is seen. The target is the
    // new parent's position at this moment, and the used count of the row it leaves is not
    // changed.
    card->SetParent(newParent, true);
    GameKits::TweenMove(card, newParent->get_position(), 0.6f, false);
}

ScriptClass* CardRowViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "CardRowView"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<CardRowView>(image, "", "CardRowView", api::ScriptClassOf<api::MonoBehaviour>());
    tableparts::AddReferenceField<api::Transform>(klass, "cardParent", ScriptFieldOffset(&CardRowView::cardParent));
    tableparts::AddReferenceField<api::GameObject>(klass, "cardPrefab", ScriptFieldOffset(&CardRowView::cardPrefab));
    ScriptAddField(klass, "poolName", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&CardRowView::poolName));
    ScriptAddField(klass, "usedCount", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&CardRowView::usedCount));
    return klass;
}
} // namespace Game
