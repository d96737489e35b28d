/*
 * Puts table values on the screen as texts, shown or hidden nodes, card tints, toggles and panels.
 * Callers pass the values in, and the methods write them to scene objects the view refers to,
 * often reading state back from those objects instead of storing it. Seat and pot numbers count
 * from 1. Methods that test IsAlive do nothing when their object is gone, whereas those that call
 * RaiseNullReferenceError treat a missing reference as an error. Amounts are worded by the
 * caller's formatter, or by FormatTableAmount() when none is set. TableViewClass() registers the
 * type and its fields with the script runtime.
 */
#include "Game/Tables/FirstScreen/TableView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/HandRankView.h"
#include "Game/Tables/Shared/LayoutPresetSwitcher.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Tables/Shared/StickerPanel.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/FirstScreen/AmountChoicePanel.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/FirstScreen/TableBanners.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/Components/FadePanel.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/UIFramework/Components/WebPagePanel.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/Logging.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Image.h"

#include <algorithm>

namespace Game
{
namespace tableview
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableScreen;

const api::Color kWhite{ 1.0f, 1.0f, 1.0f, 1.0f };
// Differs from kWhite in alpha alone, so an unmatched board card keeps its colours and is drawn at
// 0.6 opacity.
const api::Color kUnmatched{ 1.0f, 1.0f, 1.0f, 0.6f };

// Finds an element by its 1-based number. With 9 items, number 9 gives index 8, the last one; 10
// gives index 9 and so null; 0 wraps to 4294967295 and is null as well.
template<class T>
T* At(const SceneArray<T>& items, int32_t number)
{
    // Unsigned, so 0 and negative numbers are outside too.
    const uint32_t index = uint32_t(number) - 1u;
    return index < items.size() ? items[index].Get() : nullptr;
}

// The field's script type is the array class of T, not T itself.
template<class T>
void AddArrayField(ScriptClass* klass, const char* name, int32_t offset)
{
    ScriptAddField(klass, name, ScriptTypeOf(SceneArray<T>::ArrayClass()), kScriptFieldPublic, offset);
}

// The key is looked up as given and only the resulting text is put in upper case.
std::string Label(const char* key)
{
    return UpperCaseRoot(Localization::Get(key));
}

// A key's label, the separator and the short amount.
std::string AmountLabel(const char* key, double amount)
{
    return Label(key) + lit::kTextSeparator + NumberText::Abbreviate(amount);
}

// An unset formatter is allowed here, which lets the methods below hand theirs on without a test.
std::string Formatted(const AmountFormatter& formatter, double amount)
{
    return formatter ? formatter(amount) : FormatTableAmount(amount);
}

// Gives null for a dead button, for a button without the named child and for a child without a
// Text. The callers decide whether that is an error.
ScriptRef<api::UI::Text> ButtonLabel(api::Component* button)
{
    if (!IsAlive(button))
        return nullptr;
    ScriptRef<api::Transform> child = button->get_transform()->Find(ScriptStringNew(lit::kChildButtonLabel).Get());
    return child ? child->GetComponent<api::UI::Text>() : nullptr;
}

// Searches by component type, where ButtonLabel() goes by the child's name.
ScriptRef<api::UI::Text> ChildText(api::Component* node)
{
    return IsAlive(node) ? node->GetComponentInChildren<api::UI::Text>(true) : nullptr;
}

// Compares suit and rank by value, so an entry need not be the very object the view was dealt
// from. Null entries match nothing.
bool Holds(const std::vector<ScriptRef<CardEntry>>& cards, const CardView& view)
{
    return std::any_of(cards.begin(), cards.end(), [&](const ScriptRef<CardEntry>& card) {
        return card && card->suit == view.GetSuit() && card->rank == view.GetRank();
    });
}

// Checks the view and its image, so callers can pass any array slot without a test of their own.
void Tint(CardView* view, const api::Color& colour)
{
    if (IsAlive(view) && IsAlive(view->image.Get()))
        view->image->set_color(colour);
}
} // namespace tableview

std::string FormatTableAmount(double amount)
{
    return NumberText::FormatAmountText(amount);
}

PlayerSeatView* TableView::GetSeatView(int32_t seat) const
{
    return tableview::At(seatViews, seat);
}

OrvexEngine::Component* TableView::GetEmptySeatButton(int32_t seat) const
{
    return tableview::At(emptySeatButtons, seat);
}

ChipStack* TableView::GetPotNode(int32_t pot) const
{
    return tableview::At(potNodes, pot);
}

// A count of 0 or less is refused with a warning, and the previous count and layout stay.
// SetSeatCountUnchecked() applies whatever it is given.
void TableView::SetSeatCount(int32_t count)
{
    if (count <= 0)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew("TableView: a seat count must be above 0.").Get());
        return;
    }
    SetSeatCountUnchecked(count);
}

void TableView::SetSeatCountUnchecked(int32_t count)
{
    // Stored before the layout is applied, because ApplySeatLayout() takes the count from this
    // field.
    seatCount = count;
    ApplySeatLayout();
}

// The preset's name is the seat count in decimal, so 6 seats apply the preset "6" to each live
// switcher. It takes no argument, which also lets scripts call it by its registered name.
void TableView::ApplySeatLayout()
{
    const std::string preset = std::to_string(seatCount);
    for (LayoutPresetSwitcher* layout : { seatLayoutB.Get(), seatLayoutA.Get(), seatLayoutC.Get() })
        if (IsAlive(layout))
            ScriptRef<LayoutPresetSwitcher>(layout)->Apply(preset);
}

// The state is asked of the node each time and not cached in this class, so it stays right when
// something else shows or hides the node.
bool TableView::IsDealerMarkerShown() const { return tableparts::IsShown(dealerMarker.Get()); }
void TableView::SetDealerMarkerShown(bool shown) { tableparts::SetShown(dealerMarker.Get(), shown); }
bool TableView::IsSeatedNodeAShown() const { return tableparts::IsShown(seatedNodeA.Get()); }
void TableView::SetSeatedNodeAShown(bool shown) { tableparts::SetShown(seatedNodeA.Get(), shown); }
bool TableView::IsMyTurnNodeShown() const { return tableparts::IsShown(myTurnNode.Get()); }
void TableView::SetMyTurnNodeShown(bool shown) { tableparts::SetShown(myTurnNode.Get(), shown); }
bool TableView::IsPreActionPanelShown() const { return tableparts::IsShown(preActionPanel.Get()); }
void TableView::SetPreActionPanelShown(bool shown) { tableparts::SetShown(preActionPanel.Get(), shown); }
bool TableView::IsSpareNodeShown() const { return tableparts::IsShown(spareNode.Get()); }
void TableView::SetSpareNodeShown(bool shown) { tableparts::SetShown(spareNode.Get(), shown); }
bool TableView::IsRaisePanelShown() const { return tableparts::IsShown(raisePanel.Get()); }
void TableView::SetRaisePanelShown(bool shown) { tableparts::SetShown(raisePanel.Get(), shown); }
bool TableView::IsSeatedInfoShown() const { return tableparts::IsShown(seatedInfoNode.Get()); }
void TableView::SetSeatedInfoShown(bool shown) { tableparts::SetShown(seatedInfoNode.Get(), shown); }
void TableView::SetSeatedNodeShown(bool shown) { tableparts::SetShown(seatedNode.Get(), shown); }
void TableView::SetSeatedNodeBShown(bool shown) { tableparts::SetShown(seatedNodeB.Get(), shown); }

// Returns the view so that calls can be chained, as do the text setters that follow.
TableView& TableView::SetStatusNodeActive(bool active)
{
    tableparts::SetShown(statusNode.Get(), active);
    return *this;
}

TableView& TableView::SetExtraText(const std::string& text)
{
    tableparts::SetLabel(extraLabel.Get(), text);
    return *this;
}

TableView& TableView::SetTitleText(const std::string& text)
{
    tableparts::SetLabel(titleLabel.Get(), text);
    return *this;
}

TableView& TableView::SetNoteText(const std::string& text)
{
    // This setter writes to the label directly, without going through tableparts::SetLabel, so it
    // needs its own check.
    if (!noteLabel)
        RaiseNullReferenceError();
    noteLabel->set_text(ScriptStringNew(text.c_str()).Get());
    return *this;
}

TableView& TableView::SetHandNumberText(int32_t number)
{
    tableparts::SetLabel(handNumberLabel.Get(), std::string(GameLiterals::TableScreen::kNumberPrefix) + std::to_string(number));
    return *this;
}

TableView& TableView::SetBalanceText(const AmountFormatter& formatter, double amount)
{
    tableparts::SetBalanceFigure(balanceLabel.Get(), tableview::Formatted(formatter, amount));
    return *this;
}

TableView& TableView::SetAutoRebuyText(const AmountFormatter& formatter, double amount)
{
    namespace lit = GameLiterals::TableScreen;
    // An amount of 0 or less gives an empty text, which wipes the label. A positive one fills the
    // format with the localized word first and the amount second.
    const std::string text =
        amount <= 0.0 ? std::string() : FormatComposite(lit::kCallAmountFormat, { Localization::Get(lit::kLocCallAmount), tableview::Formatted(formatter, amount) });
    tableparts::SetLabel(autoRebuyLabel.Get(), text);
    return *this;
}

// Moves the marker but does not show it; that is left to SetDealerMarkerShown(). Linear easing
// keeps its speed even along the way.
void TableView::MoveDealerMarker(float x, float y, float z)
{
    if (IsAlive(dealerMarker.Get()))
        GameKits::TweenMove(dealerMarker.Get(), OrvexEngine::Vector3(x, y, z), 0.3f, false)->SetEase(GameKits::TweenEase::Linear);
}

// Counts the label from the amount it shows now to the new one. The label's own text is the
// counter's state, so the formatter has to write amounts that NumberText::TryParseAmount() can
// read back. With resetToZero the amount is ignored and a formatted zero is written at once.
void TableView::AnimateAmountText(const AmountFormatter& formatter, bool resetToZero, double amount)
{
    if (resetToZero)
    {
        // The reset treats a missing label as an error, while the counting path below just
        // returns.
        if (!countingAmountLabel)
            RaiseNullReferenceError();
        countingAmountLabel->set_text(ScriptStringNew(tableview::Formatted(formatter, 0.0).c_str()).Get());
        return;
    }
    if (!IsAlive(countingAmountLabel.Get()))
        return;
    // A label whose text is no amount is set to zero first, so that the count starts from a
    // readable number.
    double current = 0.0;
    if (!NumberText::TryParseAmount(tableparts::LabelText(countingAmountLabel.Get()), current))
        tableparts::SetLabel(countingAmountLabel.Get(), tableview::Formatted(formatter, 0.0));
    // The tween's callbacks run after this method has returned, so they capture copies of the
    // label reference and the formatter and nothing of the view or the parameters.
    ScriptRef<OrvexEngine::UI::Text> label = countingAmountLabel;
    GameKits::TweenDouble(
        [label] {
            double value = 0.0;
            NumberText::TryParseAmount(tableparts::LabelText(label.Get()), value);
            return value;
        },
        [label, formatter](double value) { tableparts::SetLabel(label.Get(), tableview::Formatted(formatter, value)); }, amount, 0.3f)
        ->SetTarget(countingAmountLabel.Get());
}

// A missing toggle reads as sound off.
bool TableView::IsSoundOn() const
{
    return IsAlive(soundToggle.Get()) && soundToggle->get_isOn();
}

void TableView::SetSoundOn(bool on)
{
    if (IsAlive(soundToggle.Get()))
        soundToggle->set_isOn(on);
}

void TableView::SetSeatedButtonEnabled(bool enabled)
{
    tableparts::SetSeatedButtonEnabled(seatedButton.Get(), enabled);
}

void TableView::SetMessage(const std::string& text)
{
    if (!IsAlive(messageNode.Get()))
        return;
    // An empty text hides the node, so clearing the message and hiding it are one call.
    messageNode->get_gameObject()->SetActive(!text.empty());
    ScriptRef<OrvexEngine::UI::Text> label = messageNode->GetComponentInChildren<OrvexEngine::UI::Text>();
    tableparts::SetLabel(label.Get(), text);
}

void TableView::ResetFirstActionLabel()
{
    // ButtonLabel() gives null for a missing button as well as for a missing label, so the one
    // test below covers both.
    ScriptRef<OrvexEngine::UI::Text> label = tableview::ButtonLabel(firstActionButton.Get());
    if (!label)
        RaiseNullReferenceError();
    label->set_text(ScriptStringNew(tableview::Label(GameLiterals::TableScreen::kLocCheck).c_str()).Get());
}

// Closes the raise panel and hides the second button, then lets the type decide what comes back.
// Types 8 and 11 end with the first button alone, 9 and 10 go on to show the second, and the rest
// show it only when both raise bounds are above 0.
void TableView::ShowActionOptions(int32_t type, double stack, double toCall, double minRaise, double maxRaise, double pot)
{
    namespace lit = GameLiterals::TableScreen;
    ScriptRef<OrvexEngine::UI::Text> first = tableview::ButtonLabel(firstActionButton.Get());
    ScriptRef<OrvexEngine::UI::Text> second = tableview::ButtonLabel(secondActionButton.Get());
    // Tested before anything on the screen changes, since the button itself is used further down
    // and its label may be null for other reasons.
    if (!secondActionButton)
        RaiseNullReferenceError();
    // A panel left open holds the last options' range, and closing it gives back the buttons it
    // stood in place of: it closes first, so what follows decides whether the raise button shows.
    SetRaisePanelShown(false);
    secondActionButton->get_gameObject()->SetActive(false);
    // A missing label counts as an error only when it is written to: type 8 never writes to the
    // second button, so that label may be absent there.
    auto write = [](const ScriptRef<OrvexEngine::UI::Text>& label, const std::string& text) {
        if (!label)
            RaiseNullReferenceError();
        label->set_text(ScriptStringNew(text.c_str()).Get());
    };
    switch (type)
    {
    case 8:
        // With toCall at 200 the button reads the call word, the separator and the short form of
        // 200.
        write(first, tableview::AmountLabel(lit::kLocCall, toCall));
        return;
    case 11:
        write(first, tableview::Label(lit::kLocAllIn));
        return;
    case 9:
    case 10:
        // These two types differ only in the word on the second button, and both skip the test of
        // the raise bounds made in the default case.
        write(second, tableview::Label(type == 9 ? lit::kLocRaise : lit::kLocBet));
        // With nothing to pay the first button offers a check; with toCall at 50 it offers a call
        // and names the amount.
        write(first, toCall != 0.0 ? tableview::AmountLabel(lit::kLocCall, toCall) : tableview::Label(lit::kLocCheck));
        break;
    default:
        // Among the types handled here only 7 writes to the first button; the others leave its
        // text as it was.
        if (type == 7)
            write(first, tableview::Label(lit::kLocCheck));
        // A minimum of 20 with a maximum of 0 leaves the second button hidden. Negating the whole
        // condition makes a NaN bound return as well.
        if (!(minRaise > 0.0 && maxRaise > 0.0))
            return;
        // These options keep the word the raise button last showed; before any turn wrote one,
        // the button would show blank, so it gets the word for what it does now.
        if (second && ScriptStringToUtf8(second->get_text().Get()).empty())
            write(second, tableview::Label(toCall != 0.0 ? lit::kLocRaise : lit::kLocBet));
        break;
    }
    // The button comes back after its word has been settled, so it does not appear with a text
    // still to be replaced.
    tableparts::SetShown(secondActionButton.Get(), true);
    // Setup() takes the pot before the raise bounds, unlike this method's own parameters. All are
    // doubles, so the compiler would not notice a swap.
    if (IsAlive(raisePanel.Get()))
        raisePanel->Setup(stack, pot, minRaise, maxRaise);
}

// Hands the panel its own stack and bounds back, so the pot is the only value that differs.
void TableView::UpdateRaisePot(double pot)
{
    if (IsAlive(raisePanel.Get()))
        raisePanel->Setup(raisePanel->stack, pot, raisePanel->minRaise, raisePanel->maxRaise);
}

void TableView::ShowPreActions(bool clearCall, double toCall, double stack)
{
    // Label and AmountLabel go along as functions, so the shared helper can word these toggles in
    // the same way as the action buttons.
    tableparts::ShowPreActions({ preActionCheck.Get(), preActionCall.Get(), preActionFold.Get(), preActionAny.Get(), &tableview::Label, &tableview::AmountLabel },
                               clearCall, toCall, stack);
}

bool TableView::HasCheckedAutoRebuy() const
{
    return GetCheckedAutoRebuyNumber() > 0;
}

// The first live toggle that is on wins: with the second and third on, the result is 2. Numbers
// start at 1, which leaves 0 free to mean none, and HasCheckedAutoRebuy() relies on that.
int32_t TableView::GetCheckedAutoRebuyNumber() const
{
    for (size_t i = 0; i < autoRebuyToggles.size(); ++i)
        if (IsAlive(autoRebuyToggles[i].Get()) && autoRebuyToggles[i]->get_isOn())
            return int32_t(i) + 1;
    return 0;
}

void TableView::SetAllAutoRebuyToggles(bool on)
{
    for (const auto& toggle : autoRebuyToggles)
        if (IsAlive(toggle.Get()))
            toggle->set_isOn(on);
}

void TableView::SetAutoRebuyAmounts(const std::vector<double>* amounts, const AmountFormatter& formatter)
{
    // A null list leaves the texts alone, whereas an empty one sets them to a formatted zero.
    if (amounts == nullptr)
        return;
    // Amounts go by position: two amounts on four toggles leave the last two showing zero. A dead
    // toggle is skipped but keeps its place, so the amounts after it do not shift.
    for (size_t i = 0; i < autoRebuyToggles.size(); ++i)
    {
        if (!IsAlive(autoRebuyToggles[i].Get()))
            continue;
        ScriptRef<OrvexEngine::UI::Text> text = tableview::ChildText(autoRebuyToggles[i].Get());
        tableparts::SetLabel(text.Get(), tableview::Formatted(formatter, i < amounts->size() ? (*amounts)[i] : 0.0));
    }
}

bool TableView::HasSelectedPreAction() const
{
    return std::any_of(preActionItems.begin(), preActionItems.end(), [](const ScriptRef<NamedToggleItem>& item) { return IsAlive(item.Get()) && item->IsOn(); });
}

// The first item that is on decides, and an empty string means none is. The result carries a
// suffix, so it cannot be passed back to SelectPreActionByName(), which compares the bare item
// name.
std::string TableView::GetSelectedPreActionCommand() const
{
    for (const auto& item : preActionItems)
        if (IsAlive(item.Get()) && item->IsOn())
            return item->GetName() + GameLiterals::TableScreen::kPreActNameSuffix;
    return std::string();
}

void TableView::SelectPreActionByName(const std::string& name)
{
    if (name.empty())
        return;
    // The loop does not stop at the first match, so every live item with this name is switched on.
    for (const auto& item : preActionItems)
        if (IsAlive(item.Get()) && item->GetName() == name)
            item->SetOn(true);
}

void TableView::DeselectAllPreActions()
{
    // Items that are already off get no SetOn() call.
    for (const auto& item : preActionItems)
        if (IsAlive(item.Get()) && item->IsOn())
            item->SetOn(false);
}

// Sets each active board card to full white when it is in the list and to the paler tint when it
// is not. Inactive cards keep the tint they had.
void TableView::HighlightBoardCards(const std::vector<ScriptRef<CardEntry>>& cards)
{
    const std::vector<ScriptRef<CardEntry>> list(cards);
    for (const auto& view : boardCards)
        if (IsAlive(view.Get()) && view->get_gameObject()->get_activeInHierarchy())
            tableview::Tint(view.Get(), tableview::Holds(list, *view) ? tableview::kWhite : tableview::kUnmatched);
}

// Dims the whole set first, inactive views included, then brings the active matches back to white.
// Since the dimming is finished by then, a view listed twice still ends up white. Unmatched views
// get the global dim colour and not the board's paler tint.
void TableView::HighlightCards(const std::vector<Ref<CardView>>& views, const std::vector<ScriptRef<CardEntry>>& cards)
{
    for (const auto& view : views)
        tableview::Tint(view.Get(), GlobalSettings::dimColour);
    for (const auto& view : views)
        if (IsAlive(view.Get()) && view->get_gameObject()->get_activeInHierarchy() && tableview::Holds(cards, *view))
            tableview::Tint(view.Get(), tableview::kWhite);
}

// There is no test for active cards here, so a card that was tinted and then hidden is also back
// to white when it is next shown.
void TableView::ResetBoardCardColours()
{
    for (const auto& view : boardCards)
        tableview::Tint(view.Get(), tableview::kWhite);
}

void TableView::ShowSitInDialog(const std::shared_ptr<SitInRequest>& request)
{
    if (IsAlive(sitInDialog.Get()))
        sitInDialog->Show(request);
}

void TableView::CloseSitInDialog()
{
    if (IsAlive(sitInDialog.Get()))
        sitInDialog->Close();
}

void TableView::HideSitInDialog()
{
    if (IsAlive(sitInDialog.Get()))
        sitInDialog->CloseAtOnce();
}

void TableView::SetFadePanelShown(bool shown)
{
    if (!IsAlive(fadePanel.Get()))
        return;
    if (shown)
        fadePanel->Show();
    else
        fadePanel->Hide();
}

void TableView::PlayFadePanelSequence()
{
    if (IsAlive(fadePanel.Get()))
        fadePanel->PlaySequence();
}

void TableView::ShowWinBanner(const std::string& text, double amount)
{
    if (IsAlive(winBanner.Get()))
        winBanner->ShowBanner(text, amount);
}

void TableView::HideWinBanner()
{
    if (IsAlive(winBanner.Get()))
        winBanner->HideBanner();
}

void TableView::SetTickerText(const std::string& text)
{
    if (IsAlive(ticker.Get()))
        ticker->SetText(text);
}

void TableView::ShowAmountChoices(const AmountChoices* choices)
{
    if (IsAlive(amountChoicePanel.Get()))
        amountChoicePanel->ShowChoice(choices);
}

void TableView::HideAmountChoices()
{
    if (IsAlive(amountChoicePanel.Get()))
        amountChoicePanel->Close();
}

void TableView::ShowHandStrength(int32_t value, const std::vector<ScriptRef<CardEntry>>& cards)
{
    if (IsAlive(handStrength.Get()))
        handStrength->Show(value, cards);
}

void TableView::SetHandStrength(int32_t value, const std::vector<ScriptRef<CardEntry>>& cards)
{
    if (!IsAlive(handStrength.Get()))
        return;
    // The value -999 takes the same route as in ShowHandStrength(); every other value goes to
    // ShowLabel().
    if (value == -999)
        handStrength->Show(value, cards);
    else
        handStrength->ShowLabel(value, cards);
}

void TableView::ShowWebPage(const std::string& address)
{
    // A missing panel is an error here and in HideWebPage(), unlike with the other panels, whose
    // calls are skipped.
    if (!webPagePanel)
        RaiseNullReferenceError();
    webPagePanel->ShowAddress(address);
}

void TableView::HideWebPage()
{
    if (!webPagePanel)
        RaiseNullReferenceError();
    webPagePanel->Close();
}

void TableView::ShowStickerPanel()
{
    if (IsAlive(stickerPanel.Get()))
        stickerPanel->Show();
}

void TableView::ShowSeatSticker(int32_t seat, const std::string& name)
{
    // A seat number out of range gives a null view, so the test below covers it along with a dead
    // one.
    PlayerSeatView* view = GetSeatView(seat);
    if (!IsAlive(stickerPanel.Get()) || !IsAlive(view))
        return;
    // The panel's entry is the animation the seat plays; an entry of another kind (a plain
    // picture) is the picture the seat's sticker object shows, with nothing to animate.
    OrvexEngine::Object* sticker = stickerPanel->FindPicture(name);
    // A name the panel does not hold shows nothing (the seat's sticker object would show the
    // last sticker's picture for its moment).
    if (!IsAlive(sticker))
        return;
    ScriptClass* animation = OrvexEngine::ScriptClassOf<OrvexEngine::RuntimeAnimatorController>();
    // FindPicture() returns a plain Object, so the runtime class has to be checked; the
    // static_cast below depends on the result.
    const bool isAnimation = IsAlive(sticker) && ScriptClassIsSubclassOf(sticker->m_Class, animation, true);
    // The picture goes in before PlaySticker(), which then receives null and so has no animation
    // to tell it what to show.
    if (!isAnimation)
        view->SetStickerPicture(sticker);
    view->PlaySticker(isAnimation ? static_cast<OrvexEngine::RuntimeAnimatorController*>(sticker) : nullptr);
}

// Registers the class on the first call; later calls find it by name and return it. Each field
// pairs the name scripts know with the offset of the member, so renaming a member in C++ does not
// rename the script field.
ScriptClass* TableViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "TableView"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TableView>(image, "", "TableView", MessagingBehaviourClass());
    tableparts::AddReferenceField<api::UI::Text>(klass, "titleLabel", ScriptFieldOffset(&TableView::titleLabel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "handNumberLabel", ScriptFieldOffset(&TableView::handNumberLabel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "balanceLabel", ScriptFieldOffset(&TableView::balanceLabel));
    tableparts::AddReferenceField(klass, "sitInDialog", SitInDialogClass(), ScriptFieldOffset(&TableView::sitInDialog));
    tableparts::AddReferenceField(klass, "winBanner", WinBannerClass(), ScriptFieldOffset(&TableView::winBanner));
    tableparts::AddReferenceField(klass, "ticker", TickerTextClass(), ScriptFieldOffset(&TableView::ticker));
    tableparts::AddReferenceField<api::Transform>(klass, "dealerMarker", ScriptFieldOffset(&TableView::dealerMarker));
    tableparts::AddReferenceField<api::Component>(klass, "firstActionButton", ScriptFieldOffset(&TableView::firstActionButton));
    tableparts::AddReferenceField<api::Component>(klass, "secondActionButton", ScriptFieldOffset(&TableView::secondActionButton));
    tableparts::AddReferenceField(klass, "raisePanel", RaiseSliderPanelClass(), ScriptFieldOffset(&TableView::raisePanel));
    tableparts::AddReferenceField(klass, "amountChoicePanel", AmountChoicePanelClass(), ScriptFieldOffset(&TableView::amountChoicePanel));
    tableparts::AddReferenceField(klass, "handStrength", HandRankViewClass(), ScriptFieldOffset(&TableView::handStrength));
    // The next call passes no class for the panel, unlike those with a class argument, so the
    // panel's class is registered first.
    RegisterWebPagePanelClass();
    tableparts::AddReferenceField<WebPagePanel>(klass, "webPagePanel", ScriptFieldOffset(&TableView::webPagePanel));
    tableparts::AddReferenceField(klass, "stickerPanel", StickerPanelClass(), ScriptFieldOffset(&TableView::stickerPanel));
    ScriptAddField(klass, "seatCount", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&TableView::seatCount));
    // The arrays the scene fills, one element a seat, pot or item.
    PlayerSeatViewClass();
    // The results of this call and the one before it are dropped: they are made so that both
    // classes exist before the array fields below name them.
    NamedToggleItemClass();
    tableview::AddArrayField<CardView>(klass, "boardCards", ScriptFieldOffset(&TableView::boardCards));
    tableview::AddArrayField<NamedToggleItem>(klass, "preActionItems", ScriptFieldOffset(&TableView::preActionItems));
    tableview::AddArrayField<api::Component>(klass, "emptySeatButtons", ScriptFieldOffset(&TableView::emptySeatButtons));
    tableview::AddArrayField<ChipStack>(klass, "potNodes", ScriptFieldOffset(&TableView::potNodes));
    tableview::AddArrayField<PlayerSeatView>(klass, "seatViews", ScriptFieldOffset(&TableView::seatViews));
    tableview::AddArrayField<api::UI::Toggle>(klass, "autoRebuyToggles", ScriptFieldOffset(&TableView::autoRebuyToggles));
    ScriptClass* layout = LayoutPresetSwitcherClass();
    tableparts::AddReferenceField(klass, "seatLayoutA", layout, ScriptFieldOffset(&TableView::seatLayoutA));
    tableparts::AddReferenceField(klass, "seatLayoutB", layout, ScriptFieldOffset(&TableView::seatLayoutB));
    tableparts::AddReferenceField(klass, "seatLayoutC", layout, ScriptFieldOffset(&TableView::seatLayoutC));
    // Writing the public seatCount field does not change the layout by itself; a script calls this
    // method afterwards to apply it.
    ScriptAddVoidMethod<TableView, &TableView::ApplySeatLayout>(klass, "Refresh");
    return klass;
}
} // namespace Game
