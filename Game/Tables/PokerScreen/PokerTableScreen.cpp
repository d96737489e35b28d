/*
 * Puts a poker table's state on the widgets the scene has assigned, and reads choices back from
 * them. Many methods first test a reference with IsAlive and do nothing when the widget is gone,
 * while ShowResult and AddRecord raise a null reference error instead. Captions go through the
 * small label helpers at the top, and several amounts through the caller's formatter or a default
 * one. The screen holds little state of its own: playerCount selects the seat layouts, while the
 * toggles, the panels and even the counter's text are themselves the record of what is on. The
 * class functions at the end register the fields through which the scene supplies those widgets.
 */
#include "Game/Tables/PokerScreen/PokerTableScreen.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/LayoutPresetSwitcher.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/PokerScreen/AnnouncementBanner.h"
#include "Game/Tables/PokerScreen/RaiseSliderPanel.h"
#include "Game/Tables/PokerScreen/TableRecordPanels.h"
#include "Game/Tables/PokerScreen/TickerText.h"
#include "Game/Tables/PokerScreen/TopUpPanel.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/UIFramework/Core/UIEventSources.h"
#include "Game/UIFramework/Core/UIPanel.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Text.h"

#include <cmath>
#include <limits>

namespace Game::TableViews
{
namespace table2screen_detail
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TableViews;

// Turns a seat number counted from 1 into a list entry: seat 1 is item 0, and seat 0 wraps to
// 4294967295, which is past the end. The result may be null, so callers have to test it.
template<class T>
T* At(const SceneArray<T>& items, int32_t seat)
{
    // Unsigned, so 0 and negative numbers fall outside too.
    const uint32_t index = uint32_t(seat) - 1u;
    return index < items.size() ? items[index].Get() : nullptr;
}

const AmountFormatter& DefaultFormatter()
{
    // A function-local static is built on the first call and lives until the program ends, which
    // is what lets Or hand out a reference to it.
    static const AmountFormatter formatter = [](double value) { return NumberText::FormatAmountText(value); };
    return formatter;
}

// Gives back a reference either to the caller's formatter or to the shared default, without a
// copy. Code that uses the formatter after the call has returned must copy it, as AnimateCounter
// does.
const AmountFormatter& Or(const AmountFormatter& formatter)
{
    return formatter ? formatter : DefaultFormatter();
}

std::string Label(const char* key)
{
    // The upper-casing comes after the lookup, so it changes the translated word and not the key.
    return UpperCaseRoot(Localization::Get(key));
}

std::string AmountLabel(const char* key, double amount)
{
    // Only the word is upper-cased. The shortened amount is joined on afterwards, so any letters
    // in it keep their case.
    return Label(key) + lit::kScreenTextSeparator + NumberText::Abbreviate(amount);
}

// The call choices' amount texts keep the localised word's own case ("Call 20"), as the captions
// of the pre-selected actions beside them do.
std::string ChoiceAmountLabel(const char* key, double amount)
{
    return Localization::Get(key) + lit::kScreenTextSeparator + NumberText::Abbreviate(amount);
}

ScriptRef<api::UI::Text> ChildText(api::Component* node)
{
    return IsAlive(node) ? node->GetComponentInChildren<api::UI::Text>(true) : nullptr;
}

// The first active text among the node's children.
ScriptRef<api::UI::Text> ActiveChildText(api::Component* node)
{
    return IsAlive(node) ? node->GetComponentInChildren<api::UI::Text>(false) : nullptr;
}

// The text of a result widget's label child.
ScriptRef<api::UI::Text> ResultLabel(api::Component* widget)
{
    if (!IsAlive(widget))
        return nullptr;
    ScriptRef<api::Transform> child = widget->get_transform()->Find(ScriptStringNew(lit::kScreenResultLabelChild).Get());
    return child ? child->GetComponent<api::UI::Text>() : nullptr;
}

// The counter's number as a whole 32-bit number. A fraction or a number out of range fails the
// whole-number parse: the error ends the count-up tween and the counter keeps its text.
double ReadWholeNumber(api::UI::Text* label)
{
    double value = 0.0;
    if (!NumberText::TryParseAmount(tableparts::LabelText(label), value))
        RaiseFormatError("Input string was not in a correct format.");
    // The floor test rejects fractions such as 1.5 and also NaN, which differs from itself. A
    // double holds both 32-bit limits exactly, so 2147483647 passes and 2147483648 raises the
    // error.
    if (value != std::floor(value) || value < double(std::numeric_limits<int32_t>::min()) || value > double(std::numeric_limits<int32_t>::max()))
        RaiseOverflowError("Value was either too large or too small for an Int32.");
    return value;
}
} // namespace table2screen_detail

// ---- StickerPicker ----

OrvexEngine::RuntimeAnimatorController* StickerPicker::FindSticker(const std::string& name) const
{
    // The first entry with exactly this name wins, and case counts. An unknown name gives null.
    for (const Entry& entry : entries)
        if (entry.name == name)
            return entry.animation.Get();
    return nullptr;
}

void StickerPicker::Open()
{
    ScriptRef<OrvexEngine::Transform> self = get_transform();
    self->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
    get_gameObject()->SetActive(true);
    // Ends tweens left from an earlier opening before the new ones are made, so that two
    // animations do not drive the same scale together.
    GameKits::KillTweensOf(self.Get(), true);
    GameKits::SequenceHandle pop = GameKits::NewSequence();
    // Append places each step after the one before it: the picker grows to 1.1 in 0.1 seconds and
    // returns to 1.0 in another 0.1, so the pop lasts 0.2 seconds and ends at normal size.
    pop->Append(GameKits::TweenScale(self.Get(), 1.1f, 0.1f));
    pop->Append(GameKits::TweenScale(self.Get(), 1.0f, 0.1f));
}

// ---- Look-ups ----

OrvexEngine::GameObject* PokerTableScreen::GetSeatAnchor(int32_t seat) const
{
    // Seats are numbered from 1 in this and the next two look-ups, and a number outside the list
    // gives null.
    return table2screen_detail::At(seatAnchors, seat);
}

PlayerSeatView* PokerTableScreen::GetSeatView(int32_t seat) const
{
    return table2screen_detail::At(seatViews, seat);
}

ChipStack* PokerTableScreen::GetSeatChipMover(int32_t seat) const
{
    return table2screen_detail::At(seatChipMovers, seat);
}

// ---- Show and hide ----

bool PokerTableScreen::IsDealerButtonShown() const { return tableparts::IsShown(dealerButton.Get()); }
void PokerTableScreen::ShowDealerButton(bool shown) { tableparts::SetShown(dealerButton.Get(), shown); }
bool PokerTableScreen::IsActionPanelShown() const { return tableparts::IsShown(actionPanel.Get()); }
void PokerTableScreen::ShowActionPanel(bool shown) { tableparts::SetShown(actionPanel.Get(), shown); }
bool PokerTableScreen::IsOptionPanelAShown() const { return tableparts::IsShown(optionPanelA.Get()); }
void PokerTableScreen::ShowOptionPanelA(bool shown) { tableparts::SetShown(optionPanelA.Get(), shown); }
bool PokerTableScreen::IsOptionPanelBShown() const { return tableparts::IsShown(optionPanelB.Get()); }
void PokerTableScreen::ShowOptionPanelB(bool shown) { tableparts::SetShown(optionPanelB.Get(), shown); }
bool PokerTableScreen::IsOptionPanelCShown() const { return tableparts::IsShown(optionPanelC.Get()); }
void PokerTableScreen::ShowOptionPanelC(bool shown) { tableparts::SetShown(optionPanelC.Get(), shown); }
void PokerTableScreen::ShowOptionPanelD(bool shown) { tableparts::SetShown(optionPanelD.Get(), shown); }
bool PokerTableScreen::IsRaisePanelShown() const { return tableparts::IsShown(raisePanel.Get()); }
void PokerTableScreen::ShowRaisePanel(bool shown) { tableparts::SetShown(raisePanel.Get(), shown); }
bool PokerTableScreen::IsStickerPanelShown() const { return tableparts::IsShown(stickerPanel.Get()); }
void PokerTableScreen::ShowStickerPanel(bool shown) { tableparts::SetShown(stickerPanel.Get(), shown); }

// Returns the screen itself, like the text setters below, so that a caller can chain several
// updates in one statement.
PokerTableScreen& PokerTableScreen::ShowRoot(bool shown)
{
    tableparts::SetShown(topPanel.Get(), shown);
    return *this;
}

// ---- Texts ----

PokerTableScreen& PokerTableScreen::SetCaption(const std::string& text)
{
    tableparts::SetLabel(captionText.Get(), text);
    return *this;
}

PokerTableScreen& PokerTableScreen::SetAmount(const AmountFormatter& formatter, double amount)
{
    tableparts::SetBalanceFigure(amountText.Get(), table2screen_detail::Or(formatter)(amount));
    return *this;
}

PokerTableScreen& PokerTableScreen::SetTableNumber(int32_t number)
{
    tableparts::SetLabel(numberText.Get(), std::string(table2screen_detail::lit::kScreenNumberPrefix) + std::to_string(number));
    return *this;
}

PokerTableScreen& PokerTableScreen::SetInfoText(const std::string& text)
{
    tableparts::SetLabel(infoText.Get(), text);
    return *this;
}

PokerTableScreen& PokerTableScreen::SetNote(const std::string& text)
{
    tableparts::SetLabel(noteText.Get(), text);
    return *this;
}

PokerTableScreen& PokerTableScreen::SetLabelledAmount(const AmountFormatter& formatter, double amount)
{
    namespace d = table2screen_detail;
    // An amount of 0 or less clears the text instead of showing a labelled zero. NaN is not <= 0,
    // so it is formatted and stays visible.
    const std::string text =
        amount <= 0.0 ? std::string() : FormatComposite(d::lit::kScreenLabelledFormat, { Localization::Get(d::lit::kLocScreenLabelledAmount), d::Or(formatter)(amount) });
    tableparts::SetLabel(labelledAmountText.Get(), text);
    return *this;
}

// Counts the counter up or down from the number now on its label to the target. The label text is
// the only store of the current value, so whatever the formatter writes must be readable again by
// the number parser.
PokerTableScreen& PokerTableScreen::AnimateCounter(const AmountFormatter& formatter, bool reset, double target)
{
    namespace d = table2screen_detail;
    // Copied, not kept as a reference: the tween's setter runs after this method has returned,
    // when the caller's formatter may be gone.
    const AmountFormatter format = d::Or(formatter);
    if (reset)
    {
        // A reset writes the formatted zero at once, without a tween, and the target is not used.
        tableparts::SetLabel(counterText.Get(), format(0.0));
        return *this;
    }
    if (!IsAlive(counterText.Get()))
        return *this;
    double shown = 0.0;
    // Text that is not a number, such as a placeholder, is replaced by zero first, because the
    // tween's getter parses the same label and would raise a format error. The parsed value itself
    // is not needed here.
    if (!NumberText::TryParseAmount(tableparts::LabelText(counterText.Get()), shown))
        tableparts::SetLabel(counterText.Get(), format(0.0));
    ScriptRef<Text> label = counterText;
    // The getter reads the label and the setter writes the formatted value back, for 0.3 seconds.
    // With "40" on the label and a target of 100, the count runs from 40 to 100. Both lambdas hold
    // their own reference to the label.
    GameKits::TweenDouble([label] { return d::ReadWholeNumber(label.Get()); },
                          [label, format](double value) { tableparts::SetLabel(label.Get(), format(value)); }, target, 0.3f)
        ->SetTarget(counterText.Get());
    return *this;
}

void PokerTableScreen::ShowNotice(const std::string& text)
{
    if (!IsAlive(noticePanel.Get()))
        return;
    // The panel is switched before its text is looked up, because the look-up takes active
    // children only and would miss the text of a panel that is still hidden. An empty text hides
    // the panel.
    noticePanel->get_gameObject()->SetActive(!text.empty());
    tableparts::SetLabel(table2screen_detail::ActiveChildText(noticePanel.Get()).Get(), text);
}

void PokerTableScreen::SetTickerText(const std::string& text)
{
    if (IsAlive(tickerText.Get()))
        tickerText->SetText(text);
}

void PokerTableScreen::ResetResultLabel()
{
    namespace d = table2screen_detail;
    // Puts back the same default caption that ShowResult writes for kind 7, and leaves
    // resultWidgetB as it is.
    tableparts::SetLabel(d::ResultLabel(resultWidgetA.Get()).Get(), d::Label(d::lit::kLocScreenResultDefault));
}

// ---- Seats and layout ----

void PokerTableScreen::SetPlayerCount(int32_t count)
{
    // The count first, so the refresh sees it.
    playerCount = count;
    ApplySeatLayouts();
}

void PokerTableScreen::SetPlayerCountChecked(int32_t count)
{
    // A count of 0 or less is logged and dropped, so the former count and layouts stay.
    // SetPlayerCount has no such test and applies whatever it is given.
    if (count <= 0)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(table2screen_detail::lit::kScreenPlayerCountWarning).Get());
        return;
    }
    SetPlayerCount(count);
}

void PokerTableScreen::ApplySeatLayouts()
{
    // The preset's name is the count in decimal digits, "6" for six players, so each layout
    // switcher needs presets named that way.
    const std::string preset = std::to_string(playerCount);
    for (LayoutPresetSwitcher* layout : { seatLayoutA.Get(), seatLayoutB.Get(), seatLayoutC.Get() })
        if (IsAlive(layout))
            ScriptRef<LayoutPresetSwitcher>(layout)->Apply(preset);
}

GameKits::TweenHandle PokerTableScreen::MoveDealerButton(float x, float y, float z)
{
    // Without a live button there is no tween and the result is null, so a caller must test the
    // handle before adding to it.
    if (!IsAlive(dealerButton.Get()))
        return nullptr;
    // Moves in 0.3 seconds, and the linear ease set below keeps the speed even from start to end.
    GameKits::TweenHandle move = GameKits::TweenMove(dealerButton->get_transform().Get(), OrvexEngine::Vector3(x, y, z), 0.3f, false);
    move->SetEase(GameKits::TweenEase::Linear);
    return move;
}

void PokerTableScreen::ShowSeatSticker(int32_t seat, const std::string& name)
{
    PlayerSeatView* view = GetSeatView(seat);
    if (!IsAlive(stickerPicker.Get()))
        return;
    // The name is not checked: when the picker does not know it, the seat view is still called,
    // with a null animation. A seat number outside the list gives a null view, which the test
    // below stops.
    OrvexEngine::RuntimeAnimatorController* animation = stickerPicker->FindSticker(name);
    if (IsAlive(view))
        ScriptRef<PlayerSeatView>(view)->PlaySticker(animation);
}

// ---- Toggles and choices ----

bool PokerTableScreen::IsAnyActionToggleOn() const
{
    for (const auto& item : actionToggles)
        if (IsAlive(item.Get()) && item->IsOn())
            return true;
    return false;
}

// Builds an event name from the chosen switch's name and a fixed suffix. If several switches are
// on, the first in list order decides; with none on the text is empty, so callers can test for
// that.
std::string PokerTableScreen::GetActionToggleEvent() const
{
    for (const auto& item : actionToggles)
        if (IsAlive(item.Get()) && item->IsOn())
            return item->GetName() + table2screen_detail::lit::kScreenActionEventSuffix;
    return std::string();
}

void PokerTableScreen::ClearActionToggles()
{
    // Only switches that are on are touched, so those already off get no SetOn call.
    for (const auto& item : actionToggles)
        if (IsAlive(item.Get()) && item->IsOn())
            item->SetOn(false);
}

// Finds the group through the parent of the first live switch and stops there, since one call on
// the shared parent covers all its plates. This relies on the switches lying directly under the
// same group in the scene.
void PokerTableScreen::ShowPreActionGroup(bool shown)
{
    // Each switch is its plate, the plates in the group.
    for (const auto& item : actionToggles)
        if (IsAlive(item.Get()))
            if (ScriptRef<OrvexEngine::Transform> group = item->get_transform()->get_parent(); IsAlive(group.Get()))
            {
                tableparts::SetShown(group.Get(), shown);
                return;
            }
}

void PokerTableScreen::SetActionToggleOn(const std::string& name)
{
    // Stops an empty name from matching switches that have no name themselves.
    if (name.empty())
        return;
    // The loop does not stop at a match, so every switch with this name is turned on. The others
    // are not turned off here; ClearActionToggles does that.
    for (const auto& item : actionToggles)
        if (IsAlive(item.Get()) && item->GetName() == name)
            item->SetOn(true);
}

int32_t PokerTableScreen::GetJackpotChoice() const
{
    // Gives the place of the first toggle that is on, counted from 1, so that 0 can mean no
    // choice: with only the third toggle on the result is 3.
    for (size_t i = 0; i < jackpotToggles.size(); ++i)
        if (IsAlive(jackpotToggles[i].Get()) && jackpotToggles[i]->get_isOn())
            return int32_t(i) + 1;
    return 0;
}

void PokerTableScreen::SetAllJackpotToggles(bool on)
{
    for (const auto& toggle : jackpotToggles)
        if (IsAlive(toggle.Get()))
            toggle->set_isOn(on);
}

void PokerTableScreen::SetJackpotAmounts(const std::vector<double>* amounts, const AmountFormatter& formatter)
{
    namespace d = table2screen_detail;
    // A reference is enough here, as the formatter is used only before this method returns.
    const AmountFormatter& format = d::Or(formatter);
    for (size_t i = 0; i < jackpotToggles.size(); ++i)
    {
        OrvexEngine::UI::Toggle* toggle = jackpotToggles[i].Get();
        if (!IsAlive(toggle))
            continue;
        ScriptRef<Text> label = d::ActiveChildText(toggle);
        if (!IsAlive(label.Get()))
            continue;
        // The list may be null or shorter than the row of toggles, and the toggles beyond it show
        // a formatted zero. With one amount of 5 and three toggles the labels get 5, 0 and 0.
        const double amount = amounts != nullptr && i < amounts->size() ? (*amounts)[i] : 0.0;
        tableparts::SetLabel(label.Get(), format(amount));
    }
}

void PokerTableScreen::ShowCallChoices(bool clearSecond, double amount, double limit)
{
    namespace d = table2screen_detail;
    // Passes both label functions to the shared helper, so a choice without an amount can be
    // upper-cased while one with an amount keeps the word's own case.
    tableparts::ShowPreActions({ choiceButtonA.Get(), choiceButtonB.Get(), choiceLabelA.Get(), choiceLabelB.Get(), &d::Label, &d::ChoiceAmountLabel },
                               clearSecond, amount, limit);
}

// Sets the captions of the two result widgets by kind, and decides whether the second one and the
// raise panel are brought up. Returning early from the switch leaves the second widget hidden; a
// break goes on to show it and set up the raise panel.
void PokerTableScreen::ShowResult(int32_t kind, double stack, double amount, double minimum, double maximum, double pot)
{
    namespace d = table2screen_detail;
    ScriptRef<Text> first = d::ResultLabel(resultWidgetA.Get());
    ScriptRef<Text> second = d::ResultLabel(resultWidgetB.Get());
    // Checked before anything is changed, so a missing second widget raises the error while the
    // captions are still as they were.
    if (!IsAlive(resultWidgetB.Get()))
        RaiseNullReferenceError();
    // Hidden first on every path, so a widget left on by an earlier result cannot stay up when
    // this one returns early.
    resultWidgetB->get_gameObject()->SetActive(false);
    // Raises an error for a missing label. This applies only to the label a kind really writes:
    // kind 11 does not need the second one.
    auto write = [](const ScriptRef<Text>& label, const std::string& text) {
        if (!IsAlive(label.Get()))
            RaiseNullReferenceError();
        label->set_text(ScriptStringNew(text.c_str()).Get());
    };
    switch (kind)
    {
    case 8:
        write(first, d::AmountLabel(d::lit::kLocScreenAmountLabel, amount));
        return;
    case 11:
        write(first, d::Label(d::lit::kLocScreenAllIn));
        return;
    case 9:
    // Both kinds name the action on the second widget. The first widget shows the amount, or the
    // default caption when the amount is 0. They go on to the raise panel without the limit test
    // that the default branch makes.
    case 10:
        write(second, d::Label(kind == 9 ? d::lit::kLocScreenRaise : d::lit::kLocScreenBet));
        write(first, amount != 0.0 ? d::AmountLabel(d::lit::kLocScreenAmountLabel, amount) : d::Label(d::lit::kLocScreenResultDefault));
        break;
    default:
        // Kind 7 resets the first caption, and the remaining kinds leave it alone.
        if (kind == 7)
            write(first, d::Label(d::lit::kLocScreenResultDefault));
        // Both limits must be above 0 for a raise to be offered: a minimum of 20 with a maximum of
        // 0 returns with the second widget hidden. Written as a negated test, it also returns when
        // a limit is NaN.
        if (!(minimum > 0.0 && maximum > 0.0))
            return;
        break;
    }
    resultWidgetB->get_gameObject()->SetActive(true);
    // Setup takes the pot second, before the limits, while this method takes it last. All four are
    // doubles, so the compiler would not notice a swap.
    if (IsAlive(raisePanel.Get()))
        raisePanel->Setup(stack, pot, minimum, maximum);
}

void PokerTableScreen::UpdateRaisePot(double pot)
{
    // Runs the setup again with the panel's own stack and limits, so only the pot changes. The
    // values come from the last Setup, which makes this useful only after ShowResult has filled
    // the panel.
    if (IsAlive(raisePanel.Get()))
        raisePanel->Setup(raisePanel->stack, pot, raisePanel->minRaise, raisePanel->maxRaise);
}

// ---- Other widgets ----

bool PokerTableScreen::IsSettingOn() const
{
    // A missing toggle reads as off.
    return IsAlive(settingToggle.Get()) && settingToggle->get_isOn();
}

void PokerTableScreen::SetSettingOn(bool on)
{
    if (IsAlive(settingToggle.Get()))
        settingToggle->set_isOn(on);
}

void PokerTableScreen::SetMainButtonEnabled(bool enabled)
{
    if (!IsAlive(mainButton.Get()))
        return;
    mainButton->set_interactable(enabled);
    // The button's pointer source goes with it, so a disabled button raises no press either.
    if (ScriptRef<PointerEventSource> paired = mainButton->GetComponent<PointerEventSource>(); IsAlive(paired.Get()))
        paired->set_enabled(enabled);
}

void PokerTableScreen::ShowDetail(const SeatCardsRecord& record)
{
    if (IsAlive(detailPanel.Get()))
        detailPanel->ShowRecord(record);
}

void PokerTableScreen::ClearDetail()
{
    if (IsAlive(detailPanel.Get()))
        detailPanel->Clear();
}

void PokerTableScreen::ShowRecord(const SeatCardsRecord* record)
{
    // The record may be null, and the pointer goes to the panel as it is.
    if (IsAlive(recordPanel.Get()))
        recordPanel->ShowRecord(record);
}

void PokerTableScreen::AddRecord(const SeatCardsRecord& record)
{
    // Unlike ShowRecord, which does nothing without a panel, adding raises an error, so a record
    // is not lost unnoticed.
    if (!IsAlive(recordPanel.Get()))
        RaiseNullReferenceError();
    recordPanel->AddRecord(record);
}

void PokerTableScreen::SetEffectOn(bool on)
{
    tableparts::SetShown(effectWidget.Get(), on);
}

void PokerTableScreen::PlayEffect()
{
    // Played once: the effect starts again from its beginning when its object comes on.
    if (!IsAlive(effectWidget.Get()))
        return;
    // Off and then on: switching on an object that is already on changes nothing, so the effect
    // would not start again.
    effectWidget->get_gameObject()->SetActive(false);
    effectWidget->get_gameObject()->SetActive(true);
}

void PokerTableScreen::ShowAnnouncement(const std::string& name, double amount)
{
    if (IsAlive(announcementBanner.Get()))
        announcementBanner->Show(name, amount);
}

void PokerTableScreen::HideAnnouncement()
{
    if (IsAlive(announcementBanner.Get()))
        announcementBanner->Hide();
}

void PokerTableScreen::OpenTopUp(const std::optional<TopUpAmounts>& amounts)
{
    // An optional without a value is passed on unchanged, so the panel is opened in that case too.
    if (IsAlive(topUpPanel.Get()))
        topUpPanel->Open(amounts);
}

void PokerTableScreen::CloseTopUp()
{
    if (IsAlive(topUpPanel.Get()))
        topUpPanel->Close();
}

void PokerTableScreen::OpenMenu(ScriptObject* argument)
{
    if (IsAlive(menuPanel.Get()))
        menuPanel->Open(argument);
}

void PokerTableScreen::CloseMenu()
{
    // The panel's Close takes an argument as its Open does; there is none to give here, so null is
    // passed.
    if (IsAlive(menuPanel.Get()))
        menuPanel->Close(nullptr);
}

void PokerTableScreen::OpenStickerPicker()
{
    if (IsAlive(stickerPicker.Get()))
        stickerPicker->Open();
}

ScriptClass* StickerPickerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Looks for the class by name first, so later calls get the class that the first call
    // registered and do not register it twice.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2StickerPicker"))
        return existing;
    return OrvexEngine::RegisterScriptClassOf<StickerPicker>(image, "", "Table2StickerPicker", MessagingBehaviourClass());
}

// Registers the screen's script class and its saved fields on the first call, and returns the same
// class on later ones. A new scene reference needs both a member in the struct and a line in the
// list below.
ScriptClass* PokerTableScreenClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2Screen"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<PokerTableScreen>(image, "", "Table2Screen", MessagingBehaviourClass());
    using S = PokerTableScreen;
    // The element classes the typed fields and arrays name.
    RegisterChipClasses();
    NamedToggleItemClass();
    LayoutPresetSwitcherClass();
    UIPanelClass();
    PlayerSeatViewClass();
    // The scene's references: private fields the serializer still stores, each group's first
    // under its inspector heading.
    auto field = [&](const char* name, ScriptClass* type, int32_t offset, const char* header = nullptr) {
        tableparts::AddSavedField(klass, name, type, offset, header);
    };
    // The names are the keys under which the scene's values are stored, so renaming one here would
    // cut it off from the data saved under the old name.
    field("topPanel", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::topPanel));
    field("captionText", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&S::captionText), "Common Display");
    field("amountText", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&S::amountText));
    field("numberText", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&S::numberText));
    field("infoText", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&S::infoText));
    field("noteText", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&S::noteText));
    field("counterText", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&S::counterText));
    field("detailPanel", TableDetailPanelClass(), ScriptFieldOffset(&S::detailPanel));
    field("effectWidget", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::effectWidget));
    field("noticePanel", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::noticePanel));
    field("announcementBanner", AnnouncementBannerClass(), ScriptFieldOffset(&S::announcementBanner));
    field("tickerText", TickerTextClass(), ScriptFieldOffset(&S::tickerText));
    field("dealerButton", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::dealerButton));
    field("actionPanel", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::actionPanel), "Actions");
    field("optionPanelA", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::optionPanelA));
    field("optionPanelB", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::optionPanelB));
    field("choiceButtonA", api::ScriptClassOf<NamedToggleItem>(), ScriptFieldOffset(&S::choiceButtonA));
    field("choiceButtonB", api::ScriptClassOf<NamedToggleItem>(), ScriptFieldOffset(&S::choiceButtonB));
    field("choiceLabelA", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::choiceLabelA));
    field("choiceLabelB", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::choiceLabelB));
    // A list is registered with its array class, not with the class of its elements, as are the
    // seat and jackpot lists below.
    field("actionToggles", SceneArray<NamedToggleItem>::ArrayClass(), ScriptFieldOffset(&S::actionToggles));
    field("optionPanelC", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::optionPanelC));
    field("resultWidgetA", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::resultWidgetA));
    field("resultWidgetB", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::resultWidgetB));
    field("spareRef1", api::ScriptClassOf<api::Object>(), ScriptFieldOffset(&S::spareRef1));
    field("optionPanelD", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::optionPanelD));
    field("mainButton", api::ScriptClassOf<api::UI::Selectable>(), ScriptFieldOffset(&S::mainButton));
    field("raisePanel", RaiseSliderPanelClass(), ScriptFieldOffset(&S::raisePanel));
    field("recordPanel", TableRecordPanelClass(), ScriptFieldOffset(&S::recordPanel));
    field("topUpPanel", TopUpPanelClass(), ScriptFieldOffset(&S::topUpPanel));
    field("menuPanel", api::ScriptClassOf<UIPanel>(), ScriptFieldOffset(&S::menuPanel));
    field("settingToggle", api::ScriptClassOf<api::UI::Toggle>(), ScriptFieldOffset(&S::settingToggle), "Settings");
    field("seatAnchors", SceneArray<api::GameObject>::ArrayClass(), ScriptFieldOffset(&S::seatAnchors), "Table");
    field("seatChipMovers", SceneArray<ChipStack>::ArrayClass(), ScriptFieldOffset(&S::seatChipMovers));
    field("labelledAmountText", api::ScriptClassOf<api::UI::Text>(), ScriptFieldOffset(&S::labelledAmountText), "Players");
    // The one plain number among the references. It is saved with the scene, so a count is there
    // before SetPlayerCount is first called.
    field("playerCount", ScriptGetCorlibClasses().int32, ScriptFieldOffset(&S::playerCount));
    field("seatViews", SceneArray<PlayerSeatView>::ArrayClass(), ScriptFieldOffset(&S::seatViews));
    field("seatLayoutA", api::ScriptClassOf<LayoutPresetSwitcher>(), ScriptFieldOffset(&S::seatLayoutA));
    field("seatLayoutB", api::ScriptClassOf<LayoutPresetSwitcher>(), ScriptFieldOffset(&S::seatLayoutB));
    field("seatLayoutC", api::ScriptClassOf<LayoutPresetSwitcher>(), ScriptFieldOffset(&S::seatLayoutC));
    // Carries the "Jackpot" heading because it comes first in its group; if it were moved or
    // dropped, the heading would have to go to jackpotToggles.
    field("spareRef2", api::ScriptClassOf<api::Object>(), ScriptFieldOffset(&S::spareRef2), "Jackpot");
    field("jackpotToggles", SceneArray<api::UI::Toggle>::ArrayClass(), ScriptFieldOffset(&S::jackpotToggles));
    field("stickerPanel", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&S::stickerPanel), "Sticker");
    // Asking for the type also registers the picker's class if that has not happened yet, so no
    // separate call is needed above.
    field("stickerPicker", StickerPickerClass(), ScriptFieldOffset(&S::stickerPicker));
    return klass;
}
} // namespace Game::TableViews
