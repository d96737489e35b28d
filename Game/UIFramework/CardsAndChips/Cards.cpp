/*
 * Turns a suit and a rank into a picture on a card's image, and registers the script classes that
 * do it. A view asks its set for the entry and keeps that entry's suit and rank; backs go straight
 * to the image, while a newly revealed or changed face is raised through cardChanged for a
 * listener to draw. The flip is such a listener: it turns the card edge-on, hands the picture back
 * to the view and turns the card upright. The view's hidden flag decides which route is taken, so
 * each method reads it before overwriting it.
 */
#include "Game/UIFramework/CardsAndChips/Cards.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Image.h"

#include <string>

namespace Game
{
namespace lit = GameLiterals::UIFramework;
namespace api = OrvexEngine;

namespace
{
// Used for engine objects only; a CardEntry is a plain script object and is compared with nullptr
// instead.
bool Exists(const api::Object* object)
{
    return api::Object::op_Implicit(object);
}
} // namespace

std::string CardSuitName(int32_t suit)
{
    // Suits count from 1 and the name table from 0: suit 3 reads slot 2, while 0 or 5 comes back
    // as "0" or "5".
    return suit >= 1 && suit <= 4 ? std::string(lit::kCardSuitNames[suit - 1]) : std::to_string(suit);
}

std::string CardRankName(int32_t rank)
{
    return rank >= 1 && rank <= 13 ? std::string(lit::kCardRankNames[rank - 1]) : std::to_string(rank);
}

// ---- CardEntry ---------------------------------------------------------------------------------
ScriptRef<CardEntry> CardEntry::New(int32_t suit, int32_t rank, api::Sprite* sprite)
{
    ScriptRef<CardEntry> entry = api::NewScriptObject<CardEntry>(CardEntryClass());
    entry->suit = suit;
    entry->rank = rank;
    entry->sprite = ScriptRef<api::Sprite>(sprite);
    return entry;
}

bool CardEntry::Equals(const ScriptObject* other) const
{
    // The class test must come before the cast below, which checks nothing itself.
    if (other == nullptr || !ScriptClassIsSubclassOf(other->m_Class, CardEntryClass(), false))
        return other == this;
    const auto* card = static_cast<const CardEntry*>(other);
    // The picture takes no part, so the same card from two differently drawn sets is equal.
    return card->rank == rank && card->suit == suit;
}

ScriptRef<ScriptString> CardEntry::ToString()
{
    const std::string text = CardRankName(rank) + lit::kCardNameJoin + CardSuitName(suit);
    return ScriptStringNew(text.c_str());
}

// ---- CardSet -----------------------------------------------------------------------------------
void CardSet::Construct()
{
    // This entry stands for the back although it carries a real card's numbers; SetCard therefore
    // recognises it by pointer, not by suit and rank.
    defaultEntry = CardEntry::New(int32_t(CardSuit::Hearts), int32_t(CardRank::Two));
}

CardEntry* CardSet::Lookup(int32_t suit, int32_t rank)
{
    // Thirteen slots a suit: suit 1 rank 1 gives 0, suit 4 rank 13 gives 52 + 13 - 14 = 51. The
    // 64-bit sum keeps extreme arguments from overflowing before the range check.
    const int64_t index = int64_t(suit) * 13 + rank - 14;
    if (!entries || index < 0 || uint64_t(index) >= ScriptArrayLength(entries.Get()))
        return defaultEntry.Get();
    // A slot may hold null, and so may defaultEntry above, so callers test the result.
    return entries->At<CardEntry*>(size_t(index));
}

// ---- CardView ----------------------------------------------------------------------------------
void CardView::Construct()
{
    suit = 1;
    rank = 1;
    hidden = true;
    cardChanged = CardChangedEvent::New();
}

void CardView::SetHidden(bool value)
{
    if (value != hidden)
    {
        if (value)
            ShowBack();
        else
            ShowFace();
    }
    // Stored last, because ShowBack and ShowFace compare against the old flag. It also records the
    // request when ShowFace returned early for want of a set.
    hidden = value;
}

void CardView::ShowBack()
{
    const bool wasHidden = hidden;
    hidden = true;
    // The picture is replaced only on the step from face to back; a view already hidden keeps the
    // picture it has. Without a set only the flag changes.
    if (Exists(cardSet.Get()) && !wasHidden)
        SetSprite(cardSet->defaultEntry ? cardSet->defaultEntry->sprite.Get() : nullptr);
}

void CardView::ShowFace()
{
    if (!Exists(cardSet.Get()))
        return;
    CardEntry* entry = cardSet->Lookup(suit, rank);
    if (entry == nullptr)
    {
        ShowBack();
        return;
    }
    const bool wasHidden = hidden;
    hidden = false;
    // Coming from the back, the picture is left to the listener, since setting it here would show
    // the face before the card has turned. The flag is already cleared, so a listener sees the
    // view as face up.
    if (wasHidden && cardChanged)
    {
        cardChanged->Invoke(suit, rank, entry->sprite.Get());
        return;
    }
    SetSprite(entry->sprite.Get());
}

void CardView::SetCard(int32_t newSuit, int32_t newRank)
{
    if (!Exists(cardSet.Get()))
        return;
    CardEntry* entry = cardSet->Lookup(newSuit, newRank);
    if (entry == nullptr)
    {
        // A set whose entry is missing has no face to show for the card.
        ShowBack();
        return;
    }
    // Compared with the entry found, not with the arguments: an index outside the set yields the
    // default entry, whose suit 3 and rank 1 are what gets stored.
    const bool changed = entry->suit != suit || entry->rank != rank;
    suit = entry->suit;
    rank = entry->rank;
    // The card is stored even while hidden, so a later ShowFace finds it: SetCard(4, 13) on a
    // hidden view draws nothing, and ShowFace then looks up slot 51. A default entry on an open
    // view hides it, and it stays hidden until ShowFace or SetHidden(false).
    if (entry == cardSet->defaultEntry.Get() || hidden)
    {
        ShowBack();
        return;
    }
    if (changed && cardChanged)
        cardChanged->Invoke(suit, rank, entry->sprite.Get());
}

void CardView::SetSprite(api::Sprite* picture)
{
    if (Exists(image.Get()))
        image->set_sprite(picture);
}

void CardView::ResolveImage()
{
    if (!Exists(image.Get()))
        image = GetComponent<api::UI::Image>();
}

CardView* HideCard(CardView* view, CardSet* set)
{
    if (!Exists(view))
        return view;
    // The set has to be in place before ShowBack, which takes the back's picture from it.
    if (!Exists(view->cardSet.Get()) && Exists(set))
        view->cardSet = ScriptRef<CardSet>(set);
    view->ShowBack();
    return view;
}

CardView* RevealCard(CardView* view, CardSet* set)
{
    if (!Exists(view))
        return view;
    // Without a set ShowFace does nothing, so this comes first; a living set already on the view
    // wins over the argument.
    if (!Exists(view->cardSet.Get()) && Exists(set))
        view->cardSet = ScriptRef<CardSet>(set);
    view->ShowFace();
    return view;
}

// ---- Registration ------------------------------------------------------------------------------
// ---- CardFlip ------------------------------------------------------------------------------------
namespace
{
constexpr float kFlipHalfSeconds = kCardFlipHalfSeconds;
// A quarter turn about y leaves a flat card edge-on, the moment at which its picture can change
// unnoticed.
constexpr float kFlipEdgeOnY = -90.0f;

using CardChangedCallback = api::EventCallback<int32_t, int32_t, api::Sprite*>;

ScriptRef<CardChangedCallback> FlipCallback(CardFlip* flip)
{
    // The name and the three parameters must match the method registered in RegisterCardClasses.
    // Each call builds a new callback, so Attach and Detach pass separate objects naming the same
    // target and method.
    ScriptMethod* method = api::FindOwnMethod(api::ScriptClassOf<CardFlip>(), "OnCardChanged", 3);
    return CardChangedCallback::Create(flip, method);
}
} // namespace

CardView* CardFlip::GetView()
{
    if (!Exists(view.Get()))
        view = GetComponent<CardView>();
    return view.Get();
}

void CardFlip::Attach()
{
    CardView* target = GetView();
    if (Exists(target) && target->cardChanged)
        target->cardChanged->AddListener(FlipCallback(this).Get());
}

void CardFlip::Detach()
{
    CardView* target = GetView();
    if (Exists(target) && target->cardChanged)
        target->cardChanged->RemoveListener(FlipCallback(this).Get());
}

void CardFlip::OnCardChanged(int32_t, int32_t, api::Sprite* picture)
{
    ScriptRef<api::Transform> at = get_transform();
    const api::Vector3 euler = at->get_eulerAngles();
    ScriptRef<api::Sprite> face(picture);
    // The references captured below keep the picture and both script objects reachable until the
    // first half ends, after this call has returned.
    ScriptRef<CardFlip> self(this);
    GameKits::TweenRotate(at.Get(), api::Vector3(euler.x, kFlipEdgeOnY, euler.z), kFlipHalfSeconds, GameKits::RotateMode::Fast)
        ->OnComplete([self, at, face, euler] {
            // The flip or its view may be gone by the end of the first half; the picture is then
            // skipped, but a living transform still turns back.
            if (CardView* target = Exists(self.Get()) ? self->GetView() : nullptr; Exists(target))
                target->SetSprite(face.Get());
            if (Exists(at.Get()))
                GameKits::TweenRotate(at.Get(), api::Vector3(euler.x, 0.0f, euler.z), kFlipHalfSeconds, GameKits::RotateMode::Fast);
        });
}

ScriptClass* CardEntryClass()
{
    // Registering first lets CardEntry::New work before anything else has registered the classes.
    RegisterCardClasses();
    return api::ScriptClassOf<CardEntry>();
}

void RegisterCardClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // CardEntry is registered first and stands for the whole group, so repeated calls end here.
    if (ScriptClassFromName(image, "", "CardEntry") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* entry = api::RegisterScriptClassOf<CardEntry>(image, "", "CardEntry", nullptr);
    entry->typeFlags |= kScriptTypeAttrSerializable;
    ScriptAddField(entry, "suit", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&CardEntry::suit));
    ScriptAddField(entry, "rank", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&CardEntry::rank));
    ScriptAddField(entry, "sprite", ScriptTypeOf(api::ScriptClassOf<api::Sprite>()), kScriptFieldPublic, ScriptFieldOffset(&CardEntry::sprite));
    api::AddScriptMethod<&CardEntry::Equals>(entry, "Equals", kScriptMethodVirtual);
    api::AddScriptMethod<&CardEntry::ToString>(entry, "ToString", kScriptMethodVirtual);

    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    // Order matters from here on: the set's fields need the entry class, the view's need the set,
    // and the flip's need the view.
    ScriptClass* set = api::RegisterScriptClassOf<CardSet>(image, "", "CardSet", behaviour);
    ScriptAddField(set, "entries", ScriptTypeOf(ScriptArrayClassOf(entry)), kScriptFieldPublic, ScriptFieldOffset(&CardSet::entries));
    ScriptAddField(set, "defaultEntry", ScriptTypeOf(entry), kScriptFieldPublic, ScriptFieldOffset(&CardSet::defaultEntry));
    ScriptAddVoidMethod<CardSet, &CardSet::Construct>(set, ".ctor");

    ScriptClass* view = api::RegisterScriptClassOf<CardView>(image, "", "CardView", behaviour);
    ScriptAddField(view, "cardSet", ScriptTypeOf(set), kScriptFieldPublic, ScriptFieldOffset(&CardView::cardSet));
    ScriptAddField(view, "suit", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&CardView::suit));
    ScriptAddField(view, "rank", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&CardView::rank));
    ScriptAddField(view, "hidden", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&CardView::hidden));
    ScriptAddField(view, "image", ScriptTypeOf(api::ScriptClassOf<api::UI::Image>()), kScriptFieldPublic, ScriptFieldOffset(&CardView::image));
    ScriptAddField(view, "cardChanged", ScriptTypeOf(CardChangedEvent::GetScriptClass()), kScriptFieldPublic, ScriptFieldOffset(&CardView::cardChanged));
    // The constructor supplies the hidden state, the starting card and the event that SetCard,
    // ShowFace and the flip rely on.
    ScriptAddVoidMethod<CardView, &CardView::Construct>(view, ".ctor");
    ScriptAddVoidMethod<CardView, &CardView::ResolveImage>(view, "Awake");
    ScriptAddVoidMethod<CardView, &CardView::ShowBack>(view, "ShowBack");
    ScriptAddVoidMethod<CardView, &CardView::ShowFace>(view, "ShowFace");
    api::AddScriptMethod<&CardView::SetCard>(view, "SetCard");
    api::AddScriptMethod<&CardView::SetSprite>(view, "SetSprite");

    ScriptClass* flip = api::RegisterScriptClassOf<CardFlip>(image, "", "CardFlip", behaviour);
    ScriptAddField(flip, "view", ScriptTypeOf(view), kScriptFieldPublic, ScriptFieldOffset(&CardFlip::view));
    // Pairing enable with disable keeps a disabled flip from receiving changes and a re-enabled
    // one from listening twice.
    ScriptAddVoidMethod<CardFlip, &CardFlip::Attach>(flip, "OnEnable");
    ScriptAddVoidMethod<CardFlip, &CardFlip::Detach>(flip, "OnDisable");
    api::AddScriptMethod<&CardFlip::OnCardChanged>(flip, "OnCardChanged");
}
} // namespace Game
