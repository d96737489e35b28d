/*
 * Drives the scene objects of the table screen: it writes labels, shows and hides nodes, starts
 * tweens and reads toggles back, as its callers ask. Many optional objects are tested first and
 * passed over when unset or destroyed, while the note label, the action buttons and the arrays
 * that lookups need raise the null-reference error. Seat, pot and auto-rebuy numbers count from 1
 * and are turned into array indexes here. Little is remembered: the seat count is stored for the
 * layout, the counting figure is read back from its own label, and the raise range stays in the
 * raise panel.
 */
#include "Game/Tables/ThreeCardScreen/AltTableView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/NumberText.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Services/Localization.h"
#include "Game/Tables/FirstScreen/AmountChoicePanel.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/ThreeCardScreen/StickerPanel2.h"
#include "Game/Tables/FirstScreen/TableBanners.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/UIFramework/Components/FadePanel.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/UIFramework/Components/WebPagePanel.h"
#include "Game/UIFramework/CardsAndChips/ChipStack.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Toggle.h"

#include <algorithm>
#include <utility>

namespace Game
{
namespace alttableview
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::ThreeCardTable;

// The array operations need their array: a scene that left one unset is a scene fault, and raises
// as an unset array does in script code (an empty array is fine).
template<class T>
const SceneArray<T>& Required(const SceneArray<T>& items)
{
    if (!items.array)
        RaiseNullReferenceError();
    return items;
}

// Looks an element up by its 1-based number. An unset array raises, but a number outside the array
// gives null, so callers test the result: number 1 reads index 0, and number 0 wraps to
// 4294967295, which no array here reaches.
template<class T>
T* At(const SceneArray<T>& items, int32_t number)
{
    Required(items);
    const uint32_t index = uint32_t(number) - 1u; // 0 and negatives fall outside too
    return index < items.size() ? items[index].Get() : nullptr;
}

template<class T>
void AddArrayField(ScriptClass* klass, const char* name, int32_t offset)
{
    ScriptAddField(klass, name, ScriptTypeOf(SceneArray<T>::ArrayClass()), kScriptFieldPublic, offset);
}

std::string Label(const char* key)
{
    return UpperCaseRoot(Localization::Get(key));
}

// The three patterns handed to Abbreviate each consist of the number's placeholder followed by one
// unit text, so a unit is changed in the literals and not here.
std::string CompactAmount(double amount)
{
    return NumberText::Abbreviate(amount, std::string("{0}") + lit::kAmountUnitA, std::string("{0}") + lit::kAmountUnitB,
                                  std::string("{0}") + lit::kAmountUnitC);
}

std::string AmountLabel(const char* key, double amount)
{
    return Label(key) + lit::kTextSeparator + CompactAmount(amount);
}

// Finds the text on a button's named child. A dead button, a missing child or a child without a
// text raises instead of giving null, which is why Write can use the result without a test.
ScriptRef<api::UI::Text> ButtonLabel(api::Component* button)
{
    if (!IsAlive(button))
        RaiseNullReferenceError();
    ScriptRef<api::Transform> child = button->get_transform()->Find(ScriptStringNew(lit::kChildButtonLabel).Get());
    ScriptRef<api::UI::Text> text = child ? child->GetComponent<api::UI::Text>() : nullptr;
    if (!text)
        RaiseNullReferenceError();
    return text;
}

void Write(const ScriptRef<api::UI::Text>& label, const std::string& text)
{
    label->set_text(ScriptStringNew(text.c_str()).Get());
}

// A dead node gives null rather than an error, so the caller passes on an empty reference when
// there is nothing to write to.
ScriptRef<api::UI::Text> ChildText(api::Component* node)
{
    return IsAlive(node) ? node->GetComponentInChildren<api::UI::Text>(true) : nullptr;
}
} // namespace alttableview

AltSeatView* AltTableView::GetSeatView(int32_t n) const
{
    return alttableview::At(seatViews, n);
}

ChipStack* AltTableView::GetPotNode(int32_t n) const
{
    return alttableview::At(potNodes, n);
}

void AltTableView::SetSeatedBetNodeActive(bool active) { tableparts::SetShown(seatedBetNode.Get(), active); }
void AltTableView::SetSeatedInfoNodeActive(bool active) { tableparts::SetShown(seatedInfoNode.Get(), active); }
void AltTableView::SetMyTurnNodeActive(bool active) { tableparts::SetShown(myTurnNode.Get(), active); }
void AltTableView::SetSeatedNodeActive(bool active) { tableparts::SetShown(seatedNode.Get(), active); }
void AltTableView::SetExtraNodeActive(bool active) { tableparts::SetShown(extraNode.Get(), active); }
void AltTableView::SetPreActionPanelShown(bool shown) { tableparts::SetShown(preActionPanel.Get(), shown); }
void AltTableView::SetRaisePanelShown(bool shown) { tableparts::SetShown(raisePanel.Get(), shown); }
bool AltTableView::IsPreActionPanelShown() const { return tableparts::IsShown(preActionPanel.Get()); }
bool AltTableView::IsRaisePanelShown() const { return tableparts::IsShown(raisePanel.Get()); }

void AltTableView::SetSeatedButtonEnabled(bool enabled)
{
    tableparts::SetSeatedButtonEnabled(seatedButton.Get(), enabled);
}

void AltTableView::SetInfoText(const std::string& text)
{
    tableparts::SetLabel(infoLabel.Get(), text);
}

void AltTableView::SetNumberText(int32_t n)
{
    tableparts::SetLabel(numberLabel.Get(), std::string(GameLiterals::ThreeCardTable::kNumberPrefix) + std::to_string(n));
}

void AltTableView::SetNoteText(const std::string& text)
{
    // The one label written without a test: a label the scene lost (unset or destroyed) is a
    // scene fault, raised as script code meets a dead object.
    if (!IsAlive(noteLabel.Get()))
        RaiseNullReferenceError();
    tableparts::SetLabel(noteLabel.Get(), text);
}

void AltTableView::SetBalanceText(const AltAmountFormatter& formatter, double amount)
{
    tableparts::SetBalanceFigure(balanceLabel.Get(), AltFormatted(formatter, amount));
}

void AltTableView::SetCallAmountText(const AltAmountFormatter& formatter, double amount)
{
    namespace lit = GameLiterals::ThreeCardTable;
    // Written as a negated comparison so that a NaN amount clears the label too, along with 0 and
    // negatives.
    if (!(amount > 0.0))
    {
        tableparts::SetLabel(callAmountLabel.Get(), "");
        return;
    }
    tableparts::SetLabel(callAmountLabel.Get(), FormatComposite(lit::kCallAmountFormat, { Localization::Get(lit::kLocCallAmount), AltFormatted(formatter, amount) }));
}

// The count-up figure on the felt: reset, it reads the formatted 0 at once; counted, it runs from
// the figure it shows (an unreadable one first reads 0) to the amount. Its caption in the scene
// says what the figure is.
void AltTableView::SetCountingAmount(const AltAmountFormatter& formatter, bool instant, double amount)
{
    // One count at a time: a count still running toward an older amount would overwrite the new
    // one (a reset to 0 at a hand's start, then the last collect's count writing its pot).
    if (IsAlive(countingAmountLabel.Get()))
        GameKits::KillTweensOf(countingAmountLabel.Get());
    // A reset ignores the amount passed in and writes 0; it comes after the kill above, so no
    // older count can write over it.
    if (instant)
    {
        tableparts::SetLabel(countingAmountLabel.Get(), AltFormatted(formatter, 0.0));
        return;
    }
    if (!IsAlive(countingAmountLabel.Get()))
        return;
    double current = 0.0;
    // The parsed value itself is not used: the test only makes sure that the label holds a
    // readable figure before the tween's getter reads it.
    if (!NumberText::TryParseAmount(tableparts::LabelText(countingAmountLabel.Get()), current))
        tableparts::SetLabel(countingAmountLabel.Get(), AltFormatted(formatter, 0.0));
    // The tween's steps run after this method has returned, so the lambdas hold their own copies
    // of the label reference and the formatter.
    ScriptRef<OrvexEngine::UI::Text> label = countingAmountLabel;
    // The label is the only store of the running figure: the getter parses its text and the setter
    // writes it. A count to 500 while the label reads 200 therefore runs from 200 to 500 in 0.3
    // seconds. Setting the label as the tween's target is what lets the kill at the top find it on
    // the next call, so both must name the same object.
    GameKits::TweenDouble(
        [label] {
            // Text that cannot be read leaves the start value at 0, unless the parser has written
            // something else into it.
            double value = 0.0;
            NumberText::TryParseAmount(tableparts::LabelText(label.Get()), value);
            return value;
        },
        [label, formatter](double value) { tableparts::SetLabel(label.Get(), AltFormatted(formatter, value)); }, amount, 0.3f)
        ->SetTarget(countingAmountLabel.Get());
}

void AltTableView::SetMessage(const std::string& text)
{
    if (!IsAlive(messageNode.Get()))
        return;
    // Empty text hides the whole node, so there is no separate call for taking a message away; any
    // other text shows it again.
    messageNode->get_gameObject()->SetActive(!text.empty());
    tableparts::SetLabel(alttableview::ChildText(messageNode.Get()).Get(), text);
}

bool AltTableView::IsSoundToggleOn() const
{
    return IsAlive(soundToggle.Get()) && soundToggle->get_isOn();
}

void AltTableView::ShowSoundMuted(bool muted)
{
    namespace lit = GameLiterals::ThreeCardTable;
    if (!IsAlive(soundToggle.Get()))
        return;
    ScriptRef<OrvexEngine::Transform> at = soundToggle->get_transform();
    // The two icons get opposite values, so one shows while the other hides: muted = true hides
    // the on icon and shows the off icon. A child that is not found is skipped. The toggle's own
    // on state is not changed here.
    for (const auto& [child, shown] : { std::pair{ lit::kChildSoundOn, !muted }, std::pair{ lit::kChildSoundOff, muted } })
        if (ScriptRef<OrvexEngine::Transform> icon = at->Find(ScriptStringNew(child).Get()))
            icon->get_gameObject()->SetActive(shown);
}

void AltTableView::SetSeatCount(int32_t n)
{
    // A count of 0 or less is only logged; the previous layout stays as it was.
    if (n <= 0)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(FormatComposite(GameLiterals::ThreeCardTable::kSeatCountWarning, {}).c_str()).Get());
        return;
    }
    // The count is stored before it is applied because ApplySeatLayout reads it from the field and
    // can then be run again without an argument.
    seatLayoutCount = n;
    ApplySeatLayout();
}

void AltTableView::ApplySeatLayout()
{
    // Hides the places beyond the count and shows none: with a count of 5 and 9 views, indexes 5
    // to 8 (seats 6 to 9) go dark, and a later count of 9 does not bring them back. The clamp
    // matters because a negative count cast to size_t would be huge and the loop would hide
    // nothing; clamped, it hides them all.
    for (size_t i = size_t(std::max(seatLayoutCount, 0)); i < seatViews.size(); ++i)
        tableparts::SetShown(seatViews[i].Get(), false);
    for (size_t i = size_t(std::max(seatLayoutCount, 0)); i < emptySeatButtons.size(); ++i)
        tableparts::SetShown(emptySeatButtons[i].Get(), false);
}

void AltTableView::MoveDealerButton(OrvexEngine::Vector3 position)
{
    // The button glides to the new position at an even speed over 0.3 seconds; without a live
    // button the call does nothing.
    if (IsAlive(dealerButton.Get()))
        GameKits::TweenMove(dealerButton.Get(), position, 0.3f, false)->SetEase(GameKits::TweenEase::Linear);
}

// Sets up the action buttons for one turn. The type picks the first button's text and whether
// raising is on offer; the stack, pot and raise limits only pass through to the raise panel. For
// type 9 with toCall = 20, the first button reads the call text with 20, the second the raise
// text, and the panel gets its range. For type 8 the first button reads the same, but the second
// stays hidden.
void AltTableView::ShowActionOptions(int32_t type, double stack, double toCall, double minRaise, double maxRaise, double pot)
{
    namespace lit = GameLiterals::ThreeCardTable;
    namespace av = alttableview;
    // Both labels are fetched before anything changes, so a missing button raises while the panel
    // and the buttons are still as they were.
    ScriptRef<OrvexEngine::UI::Text> first = av::ButtonLabel(firstActionButton.Get());
    ScriptRef<OrvexEngine::UI::Text> second = av::ButtonLabel(secondActionButton.Get());
    // A panel left open holds the last options' range, and closing it gives back the buttons it
    // stood in place of: it closes first, so what follows decides whether the raise button shows.
    SetRaisePanelShown(false);
    // Hidden for every type first and shown again at the end only if raising is on offer, so no
    // earlier turn's button is left standing.
    secondActionButton->get_gameObject()->SetActive(false);
    bool raise = false;
    switch (type)
    {
    case 7:
        av::Write(first, av::Label(lit::kLocCheck));
        // Raising needs both limits above 0: maxRaise = 100 with minRaise = 0 offers none.
        raise = maxRaise > 0.0 && minRaise > 0.0;
        break;
    case 8: av::Write(first, av::AmountLabel(lit::kLocCall, toCall)); break;
    case 9:
    case 10:
        // With nothing to call the first button checks: toCall = 0 gives the check text, and 20
        // gives the call text with the amount.
        av::Write(first, toCall != 0.0 ? av::AmountLabel(lit::kLocCall, toCall) : av::Label(lit::kLocCheck));
        av::Write(second, av::Label(type == 9 ? lit::kLocRaise : lit::kLocBet));
        raise = true;
        break;
    case 11: av::Write(first, av::Label(lit::kLocAllIn)); break;
    // A type not listed leaves the first button's text alone and decides on raising by the limits
    // only.
    default: raise = maxRaise > 0.0 && minRaise > 0.0; break;
    }
    if (!raise)
        return;
    // The panel only receives its range here and stays closed; showing it is left to
    // SetRaisePanelShown.
    secondActionButton->get_gameObject()->SetActive(true);
    if (IsAlive(raisePanel.Get()))
        raisePanel->Setup(stack, pot, minRaise, maxRaise);
}

void AltTableView::UpdateRaisePot(double pot)
{
    // Only the pot is new: the stack and both limits are read back from the panel, so they are
    // those of its last setup, usually from ShowActionOptions.
    if (IsAlive(raisePanel.Get()))
        raisePanel->Setup(raisePanel->stack, pot, raisePanel->minRaise, raisePanel->maxRaise);
}

void AltTableView::ShowSitInDialog(const std::shared_ptr<SitInRequest>& request)
{
    if (IsAlive(sitInDialog.Get()))
        sitInDialog->Show(request);
}

void AltTableView::HideSitInDialog()
{
    if (IsAlive(sitInDialog.Get()))
        sitInDialog->CloseAtOnce();
}

void AltTableView::SetFadePanelShown(bool shown)
{
    if (!IsAlive(fadePanel.Get()))
        return;
    if (shown)
        fadePanel->Show();
    else
        fadePanel->Hide();
}

void AltTableView::PlayFadePanelSequence()
{
    if (IsAlive(fadePanel.Get()))
        fadePanel->PlaySequence();
}

void AltTableView::ShowHandStrength(const ThreeCardHand* cards)
{
    if (IsAlive(handStrength.Get()))
        handStrength->ShowHand(cards);
}

HandInfo AltTableView::EvaluateHand(const ThreeCardHand* cards)
{
    return HandStrengthMeter::GetHandInfo(cards);
}

void AltTableView::ShowWinBanner(const std::string& text, double amount)
{
    if (IsAlive(winBanner.Get()))
        winBanner->ShowBanner(text, amount);
}

void AltTableView::HideWinBanner()
{
    if (IsAlive(winBanner.Get()))
        winBanner->HideBanner();
}

void AltTableView::SetTickerText(const std::string& text)
{
    if (IsAlive(ticker.Get()))
        ticker->SetText(text);
}

void AltTableView::ShowAmountChoices(const AltAmountChoices* choices)
{
    if (IsAlive(amountChoicePanel.Get()))
        amountChoicePanel->ShowChoice(choices);
}

void AltTableView::HideAmountChoices()
{
    if (IsAlive(amountChoicePanel.Get()))
        amountChoicePanel->CloseIfShown();
}

void AltTableView::ShowWebPage(const std::string& address)
{
    if (!IsAlive(webPagePanel.Get()))
        return;
    // The panel makes its view when it has not started (a hidden panel never does), so the
    // address is loaded once, by this call.
    webPagePanel->ShowAddress(address);
}

void AltTableView::CloseWebPage()
{
    if (!IsAlive(webPagePanel.Get()))
        return;
    // The panel's close hides its view and keeps a page still loading from showing when it
    // arrives; hiding the panel's object alone would leave the web view over the table.
    webPagePanel->Close();
    tableparts::SetShown(webPagePanel.Get(), false);
}

void AltTableView::ShowStickerPanel()
{
    if (IsAlive(stickerPanel.Get()))
        stickerPanel->Show();
}

void AltTableView::ShowSeatSticker(int32_t n, const std::string& name)
{
    AltSeatView* seat = GetSeatView(n);
    // A number outside the seats ends here quietly, since GetSeatView gives null for it; an unset
    // seat array has already raised.
    if (!IsAlive(seat))
        return;
    // The visual is handed over before the sticker is shown, so that ShowSticker finds it in
    // place. Without a live sticker panel the seat is still asked to show the name, with whatever
    // visual it already has.
    if (IsAlive(stickerPanel.Get()))
        seat->SetStickerVisual(stickerPanel->FindSeatVisual(name));
    seat->ShowSticker(name);
}

bool AltTableView::HasSelectedPreAction() const
{
    const SceneArray<NamedToggleItem>& items = alttableview::Required(preActionItems);
    return std::any_of(items.begin(), items.end(), [](const ScriptRef<NamedToggleItem>& item) { return IsAlive(item.Get()) && item->IsOn(); });
}

// The first item that is on, in array order, decides; its name with the suffix added is the
// command. With none on the result is empty, the same case in which HasSelectedPreAction is false.
std::string AltTableView::GetSelectedPreActionCommand() const
{
    for (const auto& item : alttableview::Required(preActionItems))
        if (IsAlive(item.Get()) && item->IsOn())
            return item->GetName() + GameLiterals::ThreeCardTable::kPreActNameSuffix;
    return std::string();
}

void AltTableView::DeselectAllPreActions()
{
    // Only items that are on are switched, so those already off get no SetOn call.
    for (const auto& item : alttableview::Required(preActionItems))
        if (IsAlive(item.Get()) && item->IsOn())
            item->SetOn(false);
}

void AltTableView::UpdatePreActions(bool raised, double toCall, double chips)
{
    // The shared routine picks the items and texts; this view supplies its own four items and its
    // two label builders, so the wording comes from this table's literals. The items are given by
    // position, which makes their order part of the call.
    tableparts::ShowPreActions({ checkItem.Get(), callItem.Get(), foldItem.Get(), callAnyItem.Get(), &alttableview::Label, &alttableview::AmountLabel },
                               raised, toCall, chips);
}

int32_t AltTableView::GetCheckedAutoRebuyNumber() const
{
    // The loop below goes by size, so this check is what makes an unset array raise instead of
    // passing as one without toggles.
    alttableview::Required(autoRebuyToggles);
    for (size_t i = 0; i < autoRebuyToggles.size(); ++i)
        if (IsAlive(autoRebuyToggles[i].Get()) && autoRebuyToggles[i]->get_isOn())
            return int32_t(i) + 1;
    return 0;
}

// Gives every live toggle the same state and skips dead entries; an unset array raises.
void AltTableView::SetAllAutoRebuy(bool on)
{
    for (const auto& toggle : alttableview::Required(autoRebuyToggles))
        if (IsAlive(toggle.Get()))
            toggle->set_isOn(on);
}

void AltTableView::SetAutoRebuyLabels(const std::vector<double>* amounts, const AltAmountFormatter& formatter)
{
    // Tested before the array, so a call without amounts does nothing even where the toggles were
    // never set.
    if (amounts == nullptr)
        return;
    alttableview::Required(autoRebuyToggles);
    for (size_t i = 0; i < autoRebuyToggles.size(); ++i)
    {
        if (!IsAlive(autoRebuyToggles[i].Get()))
            continue;
        ScriptRef<OrvexEngine::UI::Text> text = alttableview::ChildText(autoRebuyToggles[i].Get());
        // Toggles beyond the amounts show a formatted 0: four toggles with {100, 200} read 100,
        // 200, 0 and 0. Amounts beyond the toggles are not shown.
        tableparts::SetLabel(text.Get(), AltFormatted(formatter, i < amounts->size() ? (*amounts)[i] : 0.0));
    }
}

// Registers the view's script class on the first call and returns the same class afterwards. Each
// field is tied to its C++ member by name and offset, so a member that is renamed or changes type
// needs its line here changed with it.
ScriptClass* AltTableViewClass()
{
    namespace api = OrvexEngine;
    namespace av = alttableview;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "AltTableView"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<AltTableView>(image, "", "AltTableView", MessagingBehaviourClass());
    tableparts::AddReferenceField<api::UI::Text>(klass, "balanceLabel", ScriptFieldOffset(&AltTableView::balanceLabel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "numberLabel", ScriptFieldOffset(&AltTableView::numberLabel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "infoLabel", ScriptFieldOffset(&AltTableView::infoLabel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "noteLabel", ScriptFieldOffset(&AltTableView::noteLabel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "countingAmountLabel", ScriptFieldOffset(&AltTableView::countingAmountLabel));
    tableparts::AddReferenceField(klass, "sitInDialog", SitInDialogClass(), ScriptFieldOffset(&AltTableView::sitInDialog));
    tableparts::AddReferenceField(klass, "winBanner", WinBannerClass(), ScriptFieldOffset(&AltTableView::winBanner));
    tableparts::AddReferenceField(klass, "ticker", TickerTextClass(), ScriptFieldOffset(&AltTableView::ticker));
    tableparts::AddReferenceField<api::Transform>(klass, "dealerButton", ScriptFieldOffset(&AltTableView::dealerButton));
    tableparts::AddReferenceField<api::Component>(klass, "seatedNode", ScriptFieldOffset(&AltTableView::seatedNode));
    tableparts::AddReferenceField<api::Component>(klass, "myTurnNode", ScriptFieldOffset(&AltTableView::myTurnNode));
    tableparts::AddReferenceField<api::Component>(klass, "preActionPanel", ScriptFieldOffset(&AltTableView::preActionPanel));
    tableparts::AddReferenceField<api::Component>(klass, "firstActionButton", ScriptFieldOffset(&AltTableView::firstActionButton));
    tableparts::AddReferenceField<api::Component>(klass, "secondActionButton", ScriptFieldOffset(&AltTableView::secondActionButton));
    tableparts::AddReferenceField(klass, "raisePanel", RaiseSliderPanelClass(), ScriptFieldOffset(&AltTableView::raisePanel));
    tableparts::AddReferenceField(klass, "handStrength", HandStrengthMeterClass(), ScriptFieldOffset(&AltTableView::handStrength));
    tableparts::AddReferenceField(klass, "amountChoicePanel", AmountChoicePanelClass(), ScriptFieldOffset(&AltTableView::amountChoicePanel));
    tableparts::AddReferenceField<api::UI::Text>(klass, "callAmountLabel", ScriptFieldOffset(&AltTableView::callAmountLabel));
    ScriptAddField(klass, "seatLayoutCount", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&AltTableView::seatLayoutCount));
    // These two are called for their effect, as the results are dropped; they come before the
    // array fields that ask for the array classes of the same element types.
    AltSeatViewClass();
    NamedToggleItemClass();
    av::AddArrayField<NamedToggleItem>(klass, "preActionItems", ScriptFieldOffset(&AltTableView::preActionItems));
    av::AddArrayField<api::Component>(klass, "emptySeatButtons", ScriptFieldOffset(&AltTableView::emptySeatButtons));
    av::AddArrayField<ChipStack>(klass, "potNodes", ScriptFieldOffset(&AltTableView::potNodes));
    av::AddArrayField<AltSeatView>(klass, "seatViews", ScriptFieldOffset(&AltTableView::seatViews));
    av::AddArrayField<api::UI::Toggle>(klass, "autoRebuyToggles", ScriptFieldOffset(&AltTableView::autoRebuyToggles));
    tableparts::AddReferenceField(klass, "stickerPanel", ThreeCard::StickerPanelClass(), ScriptFieldOffset(&AltTableView::stickerPanel));
    return klass;
}
} // namespace Game
