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

template<class T>
T* At(const SceneArray<T>& items, int32_t seat)
{
    // Unsigned, so 0 and negative numbers fall outside too.
    const uint32_t index = uint32_t(seat) - 1u;
    return index < items.size() ? items[index].Get() : nullptr;
}

template<class T>
void AddArrayField(ScriptClass* klass, const char* name, int32_t offset)
{
    ScriptAddField(klass, name, ScriptTypeOf(SceneArray<T>::ArrayClass()), kScriptFieldPublic, offset);
}

const AmountFormatter& DefaultFormatter()
{
    static const AmountFormatter formatter = [](double value) { return NumberText::FormatAmountText(value); };
    return formatter;
}

const AmountFormatter& Or(const AmountFormatter& formatter)
{
    return formatter ? formatter : DefaultFormatter();
}

std::string Label(const char* key)
{
    return UpperCaseRoot(Localization::Get(key));
}

std::string AmountLabel(const char* key, double amount)
{
    return Label(key) + lit::kScreenTextSeparator + NumberText::Abbreviate(amount);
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

// The counter's number as a whole 32-bit number; anything else counts from 0.
double ReadWholeNumber(api::UI::Text* label)
{
    double value = 0.0;
    if (!NumberText::TryParseAmount(tableparts::LabelText(label), value) || value != std::floor(value) ||
        value < double(std::numeric_limits<int32_t>::min()) || value > double(std::numeric_limits<int32_t>::max()))
        return 0.0;
    return value;
}
} // namespace table2screen_detail

// ---- StickerPicker ----

OrvexEngine::RuntimeAnimatorController* StickerPicker::FindSticker(const std::string& name) const
{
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
    GameKits::KillTweensOf(self.Get(), true);
    GameKits::SequenceHandle pop = GameKits::NewSequence();
    pop->Append(GameKits::TweenScale(self.Get(), 1.1f, 0.1f));
    pop->Append(GameKits::TweenScale(self.Get(), 1.0f, 0.1f));
}

// ---- Look-ups ----

OrvexEngine::GameObject* PokerTableScreen::GetSeatAnchor(int32_t seat) const
{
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
    const std::string text =
        amount <= 0.0 ? std::string() : FormatComposite(d::lit::kScreenLabelledFormat, { Localization::Get(d::lit::kLocScreenLabelledAmount), d::Or(formatter)(amount) });
    tableparts::SetLabel(labelledAmountText.Get(), text);
    return *this;
}

PokerTableScreen& PokerTableScreen::AnimateCounter(const AmountFormatter& formatter, bool reset, double target)
{
    namespace d = table2screen_detail;
    const AmountFormatter format = d::Or(formatter);
    if (reset)
    {
        tableparts::SetLabel(counterText.Get(), format(0.0));
        return *this;
    }
    if (!IsAlive(counterText.Get()))
        return *this;
    double shown = 0.0;
    if (!NumberText::TryParseAmount(tableparts::LabelText(counterText.Get()), shown))
        tableparts::SetLabel(counterText.Get(), format(0.0));
    ScriptRef<Text> label = counterText;
    GameKits::TweenDouble([label] { return d::ReadWholeNumber(label.Get()); },
                          [label, format](double value) { tableparts::SetLabel(label.Get(), format(value)); }, target, 0.3f)
        ->SetTarget(counterText.Get());
    return *this;
}

void PokerTableScreen::ShowNotice(const std::string& text)
{
    if (!IsAlive(noticePanel.Get()))
        return;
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
    if (count <= 0)
    {
        OrvexEngine::Debug::LogWarning(ScriptStringNew(table2screen_detail::lit::kScreenPlayerCountWarning).Get());
        return;
    }
    SetPlayerCount(count);
}

void PokerTableScreen::ApplySeatLayouts()
{
    const std::string preset = std::to_string(playerCount);
    for (LayoutPresetSwitcher* layout : { seatLayoutA.Get(), seatLayoutB.Get(), seatLayoutC.Get() })
        if (IsAlive(layout))
            ScriptRef<LayoutPresetSwitcher>(layout)->Apply(preset);
}

GameKits::TweenHandle PokerTableScreen::MoveDealerButton(float x, float y, float z)
{
    if (!IsAlive(dealerButton.Get()))
        return nullptr;
    GameKits::TweenHandle move = GameKits::TweenMove(dealerButton->get_transform().Get(), OrvexEngine::Vector3(x, y, z), 0.3f, false);
    move->SetEase(GameKits::TweenEase::Linear);
    return move;
}

void PokerTableScreen::ShowSeatSticker(int32_t seat, const std::string& name)
{
    PlayerSeatView* view = GetSeatView(seat);
    if (!IsAlive(stickerPicker.Get()))
        return;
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

std::string PokerTableScreen::GetActionToggleEvent() const
{
    for (const auto& item : actionToggles)
        if (IsAlive(item.Get()) && item->IsOn())
            return item->GetName() + table2screen_detail::lit::kScreenActionEventSuffix;
    return std::string();
}

void PokerTableScreen::ClearActionToggles()
{
    for (const auto& item : actionToggles)
        if (IsAlive(item.Get()) && item->IsOn())
            item->SetOn(false);
}

void PokerTableScreen::SetActionToggleOn(const std::string& name)
{
    if (name.empty())
        return;
    for (const auto& item : actionToggles)
        if (IsAlive(item.Get()) && item->GetName() == name)
            item->SetOn(true);
}

int32_t PokerTableScreen::GetJackpotChoice() const
{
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
    const AmountFormatter& format = d::Or(formatter);
    for (size_t i = 0; i < jackpotToggles.size(); ++i)
    {
        OrvexEngine::UI::Toggle* toggle = jackpotToggles[i].Get();
        if (!IsAlive(toggle))
            continue;
        ScriptRef<Text> label = d::ActiveChildText(toggle);
        if (!IsAlive(label.Get()))
            continue;
        const double amount = amounts != nullptr && i < amounts->size() ? (*amounts)[i] : 0.0;
        tableparts::SetLabel(label.Get(), format(amount));
    }
}

void PokerTableScreen::ShowCallChoices(bool clearSecond, double amount, double limit)
{
    namespace d = table2screen_detail;
    tableparts::ShowPreActions({ choiceButtonA.Get(), choiceButtonB.Get(), choiceLabelA.Get(), choiceLabelB.Get(), &d::Label, &d::AmountLabel },
                               clearSecond, amount, limit);
}

void PokerTableScreen::ShowResult(int32_t kind, double stack, double amount, double minimum, double maximum, double pot)
{
    namespace d = table2screen_detail;
    ScriptRef<Text> first = d::ResultLabel(resultWidgetA.Get());
    ScriptRef<Text> second = d::ResultLabel(resultWidgetB.Get());
    if (!IsAlive(resultWidgetB.Get()))
        RaiseNullReferenceError();
    resultWidgetB->get_gameObject()->SetActive(false);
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
    case 10:
        write(second, d::Label(kind == 9 ? d::lit::kLocScreenRaise : d::lit::kLocScreenBet));
        write(first, amount != 0.0 ? d::AmountLabel(d::lit::kLocScreenAmountLabel, amount) : d::Label(d::lit::kLocScreenResultDefault));
        break;
    default:
        if (kind == 7)
            write(first, d::Label(d::lit::kLocScreenResultDefault));
        if (!(minimum > 0.0 && maximum > 0.0))
            return;
        break;
    }
    resultWidgetB->get_gameObject()->SetActive(true);
    if (IsAlive(raisePanel.Get()))
        raisePanel->Setup(stack, pot, minimum, maximum);
}

void PokerTableScreen::UpdateRaisePot(double pot)
{
    if (IsAlive(raisePanel.Get()))
        raisePanel->Setup(raisePanel->stack, pot, raisePanel->minRaise, raisePanel->maxRaise);
}

// ---- Other widgets ----

bool PokerTableScreen::IsSettingOn() const
{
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
    if (IsAlive(recordPanel.Get()))
        recordPanel->ShowRecord(record);
}

void PokerTableScreen::AddRecord(const SeatCardsRecord& record)
{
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
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2StickerPicker"))
        return existing;
    return OrvexEngine::RegisterScriptClassOf<StickerPicker>(image, "", "Table2StickerPicker", MessagingBehaviourClass());
}

ScriptClass* PokerTableScreenClass()
{
    namespace api = OrvexEngine;
    namespace d = table2screen_detail;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2Screen"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<PokerTableScreen>(image, "", "Table2Screen", MessagingBehaviourClass());
    using S = PokerTableScreen;
    using tableparts::AddReferenceField;
    // The element classes the typed fields and arrays name.
    RegisterChipClasses();
    NamedToggleItemClass();
    LayoutPresetSwitcherClass();
    UIPanelClass();
    PlayerSeatViewClass();
    AddReferenceField<api::Component>(klass, "topPanel", ScriptFieldOffset(&S::topPanel));
    AddReferenceField<api::UI::Text>(klass, "captionText", ScriptFieldOffset(&S::captionText));
    AddReferenceField<api::UI::Text>(klass, "amountText", ScriptFieldOffset(&S::amountText));
    AddReferenceField<api::UI::Text>(klass, "numberText", ScriptFieldOffset(&S::numberText));
    AddReferenceField<api::UI::Text>(klass, "infoText", ScriptFieldOffset(&S::infoText));
    AddReferenceField<api::UI::Text>(klass, "noteText", ScriptFieldOffset(&S::noteText));
    AddReferenceField<api::UI::Text>(klass, "counterText", ScriptFieldOffset(&S::counterText));
    AddReferenceField(klass, "detailPanel", TableDetailPanelClass(), ScriptFieldOffset(&S::detailPanel));
    AddReferenceField<api::Component>(klass, "effectWidget", ScriptFieldOffset(&S::effectWidget));
    AddReferenceField<api::Component>(klass, "noticePanel", ScriptFieldOffset(&S::noticePanel));
    AddReferenceField(klass, "announcementBanner", AnnouncementBannerClass(), ScriptFieldOffset(&S::announcementBanner));
    AddReferenceField(klass, "tickerText", TickerTextClass(), ScriptFieldOffset(&S::tickerText));
    AddReferenceField<api::Component>(klass, "dealerButton", ScriptFieldOffset(&S::dealerButton));
    AddReferenceField<api::Component>(klass, "actionPanel", ScriptFieldOffset(&S::actionPanel));
    AddReferenceField<api::Component>(klass, "optionPanelA", ScriptFieldOffset(&S::optionPanelA));
    AddReferenceField<api::Component>(klass, "optionPanelB", ScriptFieldOffset(&S::optionPanelB));
    AddReferenceField<NamedToggleItem>(klass, "choiceButtonA", ScriptFieldOffset(&S::choiceButtonA));
    AddReferenceField<NamedToggleItem>(klass, "choiceButtonB", ScriptFieldOffset(&S::choiceButtonB));
    AddReferenceField<api::Component>(klass, "choiceLabelA", ScriptFieldOffset(&S::choiceLabelA));
    AddReferenceField<api::Component>(klass, "choiceLabelB", ScriptFieldOffset(&S::choiceLabelB));
    d::AddArrayField<NamedToggleItem>(klass, "actionToggles", ScriptFieldOffset(&S::actionToggles));
    AddReferenceField<api::Component>(klass, "optionPanelC", ScriptFieldOffset(&S::optionPanelC));
    AddReferenceField<api::Component>(klass, "resultWidgetA", ScriptFieldOffset(&S::resultWidgetA));
    AddReferenceField<api::Component>(klass, "resultWidgetB", ScriptFieldOffset(&S::resultWidgetB));
    AddReferenceField<api::Object>(klass, "spareRef1", ScriptFieldOffset(&S::spareRef1));
    AddReferenceField<api::Component>(klass, "optionPanelD", ScriptFieldOffset(&S::optionPanelD));
    AddReferenceField<api::UI::Selectable>(klass, "mainButton", ScriptFieldOffset(&S::mainButton));
    AddReferenceField(klass, "raisePanel", RaiseSliderPanelClass(), ScriptFieldOffset(&S::raisePanel));
    AddReferenceField(klass, "recordPanel", TableRecordPanelClass(), ScriptFieldOffset(&S::recordPanel));
    AddReferenceField(klass, "topUpPanel", TopUpPanelClass(), ScriptFieldOffset(&S::topUpPanel));
    AddReferenceField<UIPanel>(klass, "menuPanel", ScriptFieldOffset(&S::menuPanel));
    AddReferenceField<api::UI::Toggle>(klass, "settingToggle", ScriptFieldOffset(&S::settingToggle));
    d::AddArrayField<api::GameObject>(klass, "seatAnchors", ScriptFieldOffset(&S::seatAnchors));
    d::AddArrayField<ChipStack>(klass, "seatChipMovers", ScriptFieldOffset(&S::seatChipMovers));
    AddReferenceField<api::UI::Text>(klass, "labelledAmountText", ScriptFieldOffset(&S::labelledAmountText));
    ScriptAddField(klass, "playerCount", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&S::playerCount));
    d::AddArrayField<PlayerSeatView>(klass, "seatViews", ScriptFieldOffset(&S::seatViews));
    AddReferenceField<LayoutPresetSwitcher>(klass, "seatLayoutA", ScriptFieldOffset(&S::seatLayoutA));
    AddReferenceField<LayoutPresetSwitcher>(klass, "seatLayoutB", ScriptFieldOffset(&S::seatLayoutB));
    AddReferenceField<LayoutPresetSwitcher>(klass, "seatLayoutC", ScriptFieldOffset(&S::seatLayoutC));
    AddReferenceField<api::Object>(klass, "spareRef2", ScriptFieldOffset(&S::spareRef2));
    d::AddArrayField<api::UI::Toggle>(klass, "jackpotToggles", ScriptFieldOffset(&S::jackpotToggles));
    AddReferenceField<api::Component>(klass, "stickerPanel", ScriptFieldOffset(&S::stickerPanel));
    AddReferenceField(klass, "stickerPicker", StickerPickerClass(), ScriptFieldOffset(&S::stickerPicker));
    return klass;
}
} // namespace Game::TableViews
