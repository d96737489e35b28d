/*
 * Drives one seat's scene elements and the short animations on them. StartFold sets the folded
 * flag, after which ShowCard and ShowCards return without effect until ClearFold or ResetView
 * lifts it. The chip count has no field of its own: the label's text is the value, and the
 * animated count reads it back and rewrites it. Tweens and the avatar download finish after the
 * call that started them, so their callbacks test that their target is still alive.
 * AltSeatViewClass registers the type, scene fields and the fold coroutine with the script
 * runtime.
 */
#include "Game/Tables/ThreeCardScreen/AltSeatView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/AvatarAddresses.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <cmath>

namespace Game
{
namespace altseatview
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::ThreeCardTable;

void Warn(const char* text)
{
    api::Debug::LogWarning(ScriptStringNew(text).Get());
}

// A dead node gives null instead of an error. The true argument takes in inactive children, which
// is needed because ShowStatus and ShowActionLabel write the text before they activate its node.
ScriptRef<api::UI::Text> ChildText(api::Component* node)
{
    return IsAlive(node) ? node->GetComponentInChildren<api::UI::Text>(true) : nullptr;
}

// The style text opens the markup and kLabelStyleEnd closes it, so each style constant passed here
// has to be one that this shared ending fits.
std::string StyledLabel(const char* style, const char* key)
{
    return std::string(style) + UpperCaseRoot(Localization::Get(key)) + lit::kLabelStyleEnd;
}

// Registers a scene array under the array's own script class, taken from SceneArray, because the
// reference-field helper used for the single fields describes one object and not an array.
template<class T>
void AddArrayField(ScriptClass* klass, const char* name, int32_t offset)
{
    ScriptAddField(klass, name, ScriptTypeOf(SceneArray<T>::ArrayClass()), kScriptFieldPublic, offset);
}
} // namespace altseatview

// The formatter is tested first because calling an empty std::function throws.
std::string AltFormatted(const AltAmountFormatter& formatter, double amount)
{
    return formatter ? formatter(amount) : FormatTableAmount(amount);
}

OrvexEngine::Vector3 AltSeatView::GetDealerAnchor() const
{
    return IsAlive(dealerAnchor.Get()) ? dealerAnchor->get_position() : OrvexEngine::Vector3(0.0f, 0.0f, 0.0f);
}

void AltSeatView::SetName(const std::string& text)
{
    tableparts::SetLabel(nameLabel.Get(), text);
}

void AltSeatView::ShowStatus(const std::string& text)
{
    if (!IsAlive(statusNode.Get()))
        return;
    // The text is written while the node may still be hidden, so the previous hand's text is not
    // shown when the node turns active.
    tableparts::SetLabel(altseatview::ChildText(statusNode.Get()).Get(), text);
    statusNode->get_gameObject()->SetActive(true);
    // The hand's name takes the place under the plate the last action's word had.
    if (IsAlive(actionLabelNode.Get()))
        actionLabelNode->get_gameObject()->SetActive(false);
}

void AltSeatView::ResetStatus()
{
    if (!IsAlive(statusNode.Get()))
        return;
    tableparts::SetLabel(altseatview::ChildText(statusNode.Get()).Get(), "");
    statusNode->get_gameObject()->SetActive(false);
}

std::string AltSeatView::GetChipsText() const
{
    return tableparts::LabelText(chipsLabel.Get());
}

void AltSeatView::SetChipsText(const std::string& text)
{
    tableparts::SetLabel(chipsLabel.Get(), text);
}

// The animated path counts from whatever the label shows now. With 100 on the label and an amount
// of 250 the text runs from 100 to 250 in 0.3 s, each step written through the formatter.
void AltSeatView::SetChips(bool animate, const AltAmountFormatter& formatter, double amount)
{
    if (!animate)
    {
        SetChipsText(AltFormatted(formatter, amount));
        return;
    }
    double current = 0.0;
    // The parsed number itself is not used further on; this only makes sure the tween's getter
    // below will find a readable number on the label.
    if (!NumberText::TryParseAmount(GetChipsText(), current))
        SetChipsText(GameLiterals::ThreeCardTable::kTextZeroAmount);
    // The tween's callbacks run on later frames, when the seat may already be destroyed, so both
    // hold a script reference and test it before use. The formatter is copied into the setter for
    // the same reason: the caller's reference may be gone by then.
    ScriptRef<AltSeatView> self(this);
    GameKits::TweenHandle count = GameKits::TweenDouble(
        [self] {
            double value = 0.0;
            if (IsAlive(self.Get()))
                NumberText::TryParseAmount(self->GetChipsText(), value);
            return value;
        },
        [self, formatter](double value) {
            if (IsAlive(self.Get()))
                self->SetChipsText(AltFormatted(formatter, value));
        },
        amount, 0.3f);
    // Ties the count to the label, so that tweens can be looked up or stopped by that object.
    if (IsAlive(chipsLabel.Get()))
        count->SetTarget(chipsLabel.Get());
}

void AltSeatView::ShowCard(int32_t index, CardEntry* card)
{
    namespace lit = GameLiterals::ThreeCardTable;
    // Tested before the index, so on a folded seat even a bad index passes without an error or a
    // warning.
    if (folded)
        return;
    if (!cardSlots.array)
    {
        altseatview::Warn(lit::kLogNoCardSlots);
        return;
    }
    // Only a slot past the end is a missing slot; a negative index is the caller's fault.
    if (index < 0)
        RaiseIndexError();
    // The cast is sound only because negative values were turned away above; -1 would otherwise
    // become a huge unsigned number and be reported as a missing slot.
    if (size_t(index) >= cardSlots.size())
    {
        altseatview::Warn(lit::kLogCardSlotMissing);
        return;
    }
    ScriptRef<CardView> slot = cardSlots[size_t(index)];
    if (!IsAlive(slot.Get()))
        RaiseNullReferenceError();
    slot->get_gameObject()->SetActive(true);
    if (card != nullptr)
        slot->SetCard(card->suit, card->rank);
    // Set on both paths, so a slot that was face down from an earlier call turns over when a card
    // arrives. Without a card the slot keeps its last suit and rank and only shows its back.
    slot->SetFaceDown(card == nullptr);
}

// Works on the slots passed in, not necessarily on the seat's own. With three slots and two cards,
// slots 0 and 1 turn face up and slot 2 is hidden; with three slots and four cards, the fourth
// card is ignored.
void AltSeatView::ShowCards(const SceneArray<CardView>& slots, const std::vector<ScriptRef<CardEntry>>* cards)
{
    if (cards == nullptr || folded)
        return;
    const size_t count = std::max(cards->size(), slots.size());
    for (size_t i = 0; i < count; ++i)
    {
        if (i >= slots.size())
            continue;
        ScriptRef<CardView> slot = slots[i];
        if (!IsAlive(slot.Get()))
            continue;
        if (i < cards->size())
        {
            const ScriptRef<CardEntry>& card = (*cards)[i];
            // An empty entry inside the list is an error, unlike a null card in ShowCard, which
            // means face down. Slots before it have already been changed when the error is raised.
            if (!card)
                RaiseNullReferenceError();
            slot->get_gameObject()->SetActive(true);
            slot->SetCard(card->suit, card->rank);
            slot->SetFaceDown(false);
        }
        else
            slot->get_gameObject()->SetActive(false);
    }
}

// Does not look at the folded flag, so the fold sequence can call it while the flag still blocks
// showing cards.
void AltSeatView::HideCards()
{
    for (const ScriptRef<CardView>& slot : cardSlots)
    {
        if (!IsAlive(slot.Get()))
            continue;
        // Turned over before hiding, so a slot that is activated again does not start with the old
        // card's face.
        slot->SetFaceDown(true);
        slot->get_gameObject()->SetActive(false);
    }
}

// The win text and figure are set even on a folded seat; only the cards are held back, by the test
// inside ShowCards. A null card list leaves the slots as they are.
void AltSeatView::ShowWin(const std::vector<ScriptRef<CardEntry>>* cards, double first, double second)
{
    namespace lit = GameLiterals::ThreeCardTable;
    if (!IsAlive(winLabel.Get()))
        RaiseNullReferenceError();
    tableparts::SetLabel(winLabel.Get(),
                         NumberText::FormatAmountText(first) + lit::kWinTextMiddle + NumberText::FormatAmountText(second) + lit::kWinTextEnd);
    // Only the first figure is kept for WinShown; the second exists only in the label's text.
    winShown = first;
    tableparts::SetShown(winNode.Get(), true);
    ShowCards(cardSlots, cards);
}

void AltSeatView::HideWin()
{
    winShown = 0.0;
    tableparts::SetShown(winNode.Get(), false);
}

// Clears the win, status, fold and cards. The action label, sticker, timer and chips are not
// touched and have their own clearing calls.
void AltSeatView::ResetView()
{
    HideWin();
    ResetStatus();
    folded = false;
    HideCards();
}

// Lifts the fold without clearing the win or status text, which ResetView also does. It also makes
// a fold sequence that is still waiting end without effect.
void AltSeatView::ClearFold()
{
    folded = false;
    HideCards();
}

// The flag is set before the coroutine starts, so cards arriving during its 0.3 s wait are already
// refused while the old ones remain visible.
void AltSeatView::StartFold()
{
    folded = true;
    StartCoroutine(AltSeatFoldSequence());
}

ScriptCoroutine AltSeatView::AltSeatFoldSequence()
{
    co_yield NewWaitForSeconds(0.3f);
    // A seat that was reset in the meantime keeps what it shows now.
    if (folded)
        HideCards();
}

// Can be called again while a label is showing: the text is replaced and the pop starts over.
void AltSeatView::ShowActionLabel(const std::string& text)
{
    // The word's node and its text are the scene's: a seat without them is a broken scene.
    if (!IsAlive(actionLabelNode.Get()))
        RaiseNullReferenceError();
    ScriptRef<OrvexEngine::UI::Text> label = altseatview::ChildText(actionLabelNode.Get());
    if (!label)
        RaiseNullReferenceError();
    tableparts::SetLabel(label.Get(), text);
    actionLabelNode->get_gameObject()->SetActive(true);
    // The word has its own place under the plate: the name stays, so every seat can be told apart
    // through the hand.
    ScriptRef<OrvexEngine::Transform> at = actionLabelNode->get_transform();
    // An unfinished pop from the previous action would go on writing the scale against the new
    // one, so it is stopped before the scale is set to 1.4 and eased back to 1.0 over 0.3 s.
    GameKits::KillTweensOf(at.Get());
    at->set_localScale(OrvexEngine::Vector3(1.4f, 1.4f, 1.4f));
    GameKits::TweenScale(at.Get(), 1.0f, 0.3f);
}

// Milder than ShowActionLabel: missing elements give a warning, not an error. A live node without
// a text child is still hidden; only a dead node ends the call early.
void AltSeatView::ClearActionLabel()
{
    ScriptRef<OrvexEngine::UI::Text> text = altseatview::ChildText(actionLabelNode.Get());
    if (!IsAlive(actionLabelNode.Get()) || !text)
    {
        altseatview::Warn(GameLiterals::ThreeCardTable::kLogNoActionLabel);
        if (!IsAlive(actionLabelNode.Get()))
            return;
    }
    actionLabelNode->get_gameObject()->SetActive(false);
    tableparts::SetLabel(text.Get(), "");
}

// Shares the call style and differs from ShowCallLabel only in its localization key.
void AltSeatView::ShowActionLabel6()
{
    namespace lit = GameLiterals::ThreeCardTable;
    ShowActionLabel(altseatview::StyledLabel(lit::kLabelStyleCall, lit::kLocActionType6));
}
void AltSeatView::ShowCheckLabel()
{
    namespace lit = GameLiterals::ThreeCardTable;
    ShowActionLabel(altseatview::StyledLabel(lit::kLabelStyleCheck, lit::kLocCheck));
}
void AltSeatView::ShowCallLabel()
{
    namespace lit = GameLiterals::ThreeCardTable;
    ShowActionLabel(altseatview::StyledLabel(lit::kLabelStyleCall, lit::kLocCall));
}
void AltSeatView::ShowRaiseLabel()
{
    namespace lit = GameLiterals::ThreeCardTable;
    ShowActionLabel(altseatview::StyledLabel(lit::kLabelStyleRaise, lit::kLocRaise));
}
// Bet uses the raise style, so a change to that style shows on both labels.
void AltSeatView::ShowBetLabel()
{
    namespace lit = GameLiterals::ThreeCardTable;
    ShowActionLabel(altseatview::StyledLabel(lit::kLabelStyleRaise, lit::kLocBet));
}
void AltSeatView::ShowAllInLabel()
{
    namespace lit = GameLiterals::ThreeCardTable;
    ShowActionLabel(altseatview::StyledLabel(lit::kLabelStyleAllIn, lit::kLocAllIn));
}
void AltSeatView::ShowFoldLabel()
{
    namespace lit = GameLiterals::ThreeCardTable;
    ShowActionLabel(altseatview::StyledLabel(lit::kLabelStyleFold, lit::kLocFold));
}

// The name label is written even when the image is dead. Both fades are created now: the first
// ends at 0.15 s, the second waits until 5 s and ends at 6 s, when its callback hides the image.
void AltSeatView::ShowSticker(const std::string& name)
{
    tableparts::SetLabel(stickerLabel.Get(), name);
    if (!IsAlive(stickerImage.Get()))
        return;
    const OrvexEngine::Color clear(1.0f, 1.0f, 1.0f, 0.0f);
    // A sticker sent within six seconds of another would otherwise meet the older delayed
    // fade-out, which would dim and hide the new one too early.
    GameKits::KillTweensOf(stickerImage.Get());
    stickerImage->set_color(clear);
    stickerImage->get_gameObject()->SetActive(true);
    GameKits::TweenColor(stickerImage.Get(), OrvexEngine::Color(1.0f, 1.0f, 1.0f, 1.0f), 0.15f)->SetEase(GameKits::TweenEase::Linear);
    ScriptRef<AltSeatView> self(this);
    GameKits::TweenColor(stickerImage.Get(), clear, 1.0f)
        ->SetDelay(5.0f)
        .SetEase(GameKits::TweenEase::Linear)
        .OnComplete([self] {
            if (IsAlive(self.Get()))
                self->HideSticker();
        });
}

void AltSeatView::HideSticker()
{
    tableparts::SetShown(stickerImage.Get(), false);
}

// The image field is typed as a general Graphic and the visual as a plain Object, so both classes
// are checked at run time before the casts below, which check nothing themselves.
void AltSeatView::SetStickerVisual(OrvexEngine::Object* visual)
{
    namespace api = OrvexEngine;
    auto is = [](const ScriptObject* object, ScriptClass* type) { return object != nullptr && ScriptClassIsSubclassOf(object->m_Class, type, true); };
    if (!IsAlive(visual) || !IsAlive(stickerImage.Get()) || !is(visual, api::ScriptClassOf<api::Sprite>()) ||
        !is(stickerImage.Get(), api::ScriptClassOf<api::UI::Image>()))
        return;
    static_cast<api::UI::Image*>(stickerImage.Get())->set_sprite(static_cast<api::Sprite*>(visual));
}

// The timer node is shown even if the ring is dead. The ring starts at 0.75 and reaches 0 after
// the given seconds; with 15 passed in, it is empty 15 s later.
void AltSeatView::StartTimer(double seconds)
{
    tableparts::SetShown(timerNode.Get(), true);
    if (!IsAlive(timerRing.Get()))
        return;
    timerRing->SetFill(0.75f);
    timerRing->get_gameObject()->SetActive(true);
    // The callbacks hold the ring and not the seat, since the ring is the only object they touch.
    ScriptRef<FillBar> ring = timerRing;
    timerTween = GameKits::TweenFloat([ring] { return IsAlive(ring.Get()) ? ring->GetFill() : 0.0f; },
                                      [ring](float value) {
                                          if (IsAlive(ring.Get()))
                                              ring->SetFill(value);
                                      },
                                      0.0f, float(seconds));
}

// May be called with no timer running: the tween handle is tested, and the ring and node are
// simply put into their stopped state.
void AltSeatView::StopTimer()
{
    if (timerTween)
        timerTween->Kill(true);
    // Dropping the handle keeps a second call from killing a tween that has already ended.
    timerTween.reset();
    if (IsAlive(timerRing.Get()))
        timerRing->SetFill(0.0f);
    tableparts::SetShown(timerNode.Get(), false);
}

// Scales the seat's own transform, so everything parented under it grows too. The action label's
// pop works on its own node and is multiplied with this scale.
void AltSeatView::SetHighlight(bool on)
{
    GameKits::TweenScale(get_transform().Get(), on ? 1.3f : 1.0f, 0.2f);
}

void AltSeatView::LoadAvatar(const std::string& address)
{
    // Recorded before any test, so it holds the last address asked for even if nothing is fetched.
    avatarAddress = address;
    // Set before the download starts, so the previous player's picture is not left on the seat
    // while waiting or when no texture arrives.
    if (IsAlive(avatarImage.Get()))
        avatarImage->set_sprite(defaultAvatar.Get());
    if (!IsFetchableAvatarAddress(address) || !IsAlive(avatarImage.Get()))
        return;
    ScriptRef<OrvexEngine::UI::Image> image = avatarImage;
    StartCoroutine(UIManager::DownloadTexture(address, [image](OrvexEngine::Texture2D* texture) {
        if (!IsAlive(image.Get()) || !IsAlive(texture))
            return;
        const float width = float(texture->get_width());
        const float height = float(texture->get_height());
        // The sprite covers the whole texture with its pivot in the middle: a 128 by 64 texture
        // gives the rectangle (0, 0, 128, 64) and the pivot (0.5, 0.5).
        image->set_sprite(OrvexEngine::Sprite::Create(texture, OrvexEngine::Rect(0.0f, 0.0f, width, height), OrvexEngine::Vector2(0.5f, 0.5f), 100.0f).Get());
    }));
}

// Registers on the first call and returns the same class afterwards, so it can be called wherever
// the class is needed. Each name is paired with a member's offset: renaming a member means
// changing both, and the name is what the script side looks up.
ScriptClass* AltSeatViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "AltSeatView"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<AltSeatView>(image, "", "AltSeatView", MessagingBehaviourClass());
    tableparts::AddReferenceField<api::UI::Text>(klass, "nameLabel", ScriptFieldOffset(&AltSeatView::nameLabel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "chipsLabel", ScriptFieldOffset(&AltSeatView::chipsLabel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "winLabel", ScriptFieldOffset(&AltSeatView::winLabel));
    tableparts::AddReferenceField<api::Component>(klass, "winNode", ScriptFieldOffset(&AltSeatView::winNode));
    tableparts::AddReferenceField<api::Component>(klass, "timerNode", ScriptFieldOffset(&AltSeatView::timerNode));
    tableparts::AddReferenceField<api::Component>(klass, "statusNode", ScriptFieldOffset(&AltSeatView::statusNode));
    tableparts::AddReferenceField<api::UI::Text>(klass, "stickerLabel", ScriptFieldOffset(&AltSeatView::stickerLabel));
    tableparts::AddReferenceField<api::Component>(klass, "actionLabelNode", ScriptFieldOffset(&AltSeatView::actionLabelNode));
    tableparts::AddReferenceField<api::Transform>(klass, "dealerAnchor", ScriptFieldOffset(&AltSeatView::dealerAnchor));
    altseatview::AddArrayField<CardView>(klass, "cardSlots", ScriptFieldOffset(&AltSeatView::cardSlots));
    ScriptAddCoroutineMethod<AltSeatView, &AltSeatView::AltSeatFoldSequence>(klass, "AltSeatFoldSequence");
    return klass;
}
} // namespace Game
