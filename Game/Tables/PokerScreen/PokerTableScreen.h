// PokerTableScreen: the second table's widget hub. It holds the scene's references to every text,
// panel, button and sub-view of the table screen and offers small operations that show, hide or
// fill them; it decides nothing. The table view and the link reach it as the context's screen, the
// card dealer and the seat records read its seat arrays. Seats are numbered from 1: every per-seat
// array is indexed by seat number minus one. An operation on a missing widget does nothing (or
// answers false, null or the empty text). Main thread.
#pragma once

#include "Game/Tables/Shared/SceneArray.h"
#include "Game/Tables/PokerScreen/PlayerSeatView.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct RuntimeAnimatorController;
}
namespace OrvexEngine::UI
{
struct Selectable;
struct Text;
struct Toggle;
} // namespace OrvexEngine::UI

namespace Game
{
struct ChipStack;
struct LayoutPresetSwitcher;
struct NamedToggleItem;
struct UIPanel;
} // namespace Game

namespace Game::TableViews
{
struct AnnouncementBanner;
struct RaiseSliderPanel;
struct SeatCardsRecord;
struct TableDetailPanel;
struct TableRecordPanel;
struct TickerText;
struct TopUpAmounts;
struct TopUpPanel;

// The sticker catalogue of the table: a name per animation; opens with a short pop.
struct StickerPicker : MessagingBehaviour
{
    struct Entry
    {
        std::string name;
        ScriptRef<OrvexEngine::RuntimeAnimatorController> animation;
    };
    std::vector<Entry> entries;

    // The animation of the first entry of exactly that name; null when none.
    OrvexEngine::RuntimeAnimatorController* FindSticker(const std::string& name) const;
    // Shown at scale 1, then a short punch of its scale.
    void Open();
};

struct PokerTableScreen : MessagingBehaviour
{
    template<class T>
    using Ref = ScriptRef<T>;
    using Component = OrvexEngine::Component;
    using Text = OrvexEngine::UI::Text;

    // ---- Fields, in declaration order (the scene sets them) ----
    Ref<Component> topPanel;
    Ref<Text> captionText;
    Ref<Text> amountText;
    Ref<Text> numberText;
    Ref<Text> infoText;
    Ref<Text> noteText;
    Ref<Text> counterText;
    Ref<TableDetailPanel> detailPanel;
    Ref<Component> effectWidget;
    Ref<Component> noticePanel;
    Ref<AnnouncementBanner> announcementBanner;
    Ref<TickerText> tickerText;
    Ref<Component> dealerButton;
    Ref<Component> actionPanel;
    Ref<Component> optionPanelA;
    Ref<Component> optionPanelB;
    Ref<NamedToggleItem> choiceButtonA;
    Ref<NamedToggleItem> choiceButtonB;
    Ref<Component> choiceLabelA;
    Ref<Component> choiceLabelB;
    SceneArray<NamedToggleItem> actionToggles;
    Ref<Component> optionPanelC;
    Ref<Component> resultWidgetA;
    Ref<Component> resultWidgetB;
    Ref<ScriptObject> spareRef1;
    Ref<Component> optionPanelD;
    Ref<OrvexEngine::UI::Selectable> mainButton;
    Ref<RaiseSliderPanel> raisePanel;
    Ref<TableRecordPanel> recordPanel;
    Ref<TopUpPanel> topUpPanel;
    Ref<UIPanel> menuPanel;
    Ref<OrvexEngine::UI::Toggle> settingToggle;
    SceneArray<OrvexEngine::GameObject> seatAnchors;
    SceneArray<ChipStack> seatChipMovers;
    Ref<Text> labelledAmountText;
    int32_t playerCount = 0;
    SceneArray<PlayerSeatView> seatViews;
    Ref<LayoutPresetSwitcher> seatLayoutA;
    Ref<LayoutPresetSwitcher> seatLayoutB;
    Ref<LayoutPresetSwitcher> seatLayoutC;
    Ref<ScriptObject> spareRef2;
    SceneArray<OrvexEngine::UI::Toggle> jackpotToggles;
    Ref<Component> stickerPanel;
    Ref<StickerPicker> stickerPicker;

    // ---- Accessors ----
    const SceneArray<OrvexEngine::GameObject>& SeatAnchors() const { return seatAnchors; }
    const SceneArray<ChipStack>& SeatChipMovers() const { return seatChipMovers; }
    const SceneArray<PlayerSeatView>& SeatViews() const { return seatViews; }
    LayoutPresetSwitcher* SeatLayoutA() const { return seatLayoutA.Get(); }
    LayoutPresetSwitcher* SeatLayoutB() const { return seatLayoutB.Get(); }
    LayoutPresetSwitcher* SeatLayoutC() const { return seatLayoutC.Get(); }
    int32_t GetPlayerCount() const { return playerCount; }
    // Null outside 1..length (0 and below too).
    OrvexEngine::GameObject* GetSeatAnchor(int32_t seat) const;
    PlayerSeatView* GetSeatView(int32_t seat) const;
    ChipStack* GetSeatChipMover(int32_t seat) const;

    // ---- Show and hide (a query: the object's own active flag, false when missing) ----
    bool IsDealerButtonShown() const;
    void ShowDealerButton(bool shown);
    bool IsActionPanelShown() const;
    void ShowActionPanel(bool shown);
    bool IsOptionPanelAShown() const;
    void ShowOptionPanelA(bool shown);
    bool IsOptionPanelBShown() const;
    void ShowOptionPanelB(bool shown);
    bool IsOptionPanelCShown() const;
    void ShowOptionPanelC(bool shown);
    void ShowOptionPanelD(bool shown);
    bool IsRaisePanelShown() const;
    void ShowRaisePanel(bool shown);
    bool IsStickerPanelShown() const;
    void ShowStickerPanel(bool shown);
    PokerTableScreen& ShowRoot(bool shown);

    // ---- Texts ----
    PokerTableScreen& SetCaption(const std::string& text);
    PokerTableScreen& SetAmount(const AmountFormatter& formatter, double amount);
    PokerTableScreen& SetTableNumber(int32_t number);
    PokerTableScreen& SetInfoText(const std::string& text);
    PokerTableScreen& SetNote(const std::string& text);
    // The label's word and the amount, or the empty text for an amount of 0 or less.
    PokerTableScreen& SetLabelledAmount(const AmountFormatter& formatter, double amount);
    // reset: the formatted 0 at once; otherwise a 0.3 s count from the shown number to target.
    PokerTableScreen& AnimateCounter(const AmountFormatter& formatter, bool reset, double target);
    // Shown with the text when it is not empty, hidden otherwise.
    void ShowNotice(const std::string& text);
    void SetTickerText(const std::string& text);
    void ResetResultLabel();

    // ---- Seats and layout ----
    // Stores the count, then refreshes the layouts.
    void SetPlayerCount(int32_t count);
    // A count of 0 or less: a warning and no change.
    void SetPlayerCountChecked(int32_t count);
    // Each present layout, A, B then C, takes the count's decimal text.
    void ApplySeatLayouts();
    // The dealer button flies to the world point over 0.3 s, linear; null without a button.
    GameKits::TweenHandle MoveDealerButton(float x, float y, float z);
    void ShowSeatSticker(int32_t seat, const std::string& name);

    // ---- Action toggles, jackpot toggles, choices ----
    bool IsAnyActionToggleOn() const;
    // The element name of the first one on and the event suffix; empty when none is on.
    std::string GetActionToggleEvent() const;
    void ClearActionToggles();
    // Shows or hides the pre-selected actions' group (the switches' common parent), their own
    // shown states kept for when it shows again.
    void ShowPreActionGroup(bool shown);
    // Every element of exactly that name switched on; an empty name changes nothing.
    void SetActionToggleOn(const std::string& name);
    // 1-based position of the first jackpot toggle that is on; 0 when none.
    int32_t GetJackpotChoice() const;
    bool HasJackpotChoice() const { return GetJackpotChoice() > 0; }
    void SetAllJackpotToggles(bool on);
    // The i-th toggle's text: the i-th amount, or 0 when the list is missing or shorter.
    void SetJackpotAmounts(const std::vector<double>* amounts, const AmountFormatter& formatter);
    // The call choices for an amount to call against a limit (the player's chips).
    void ShowCallChoices(bool clearSecond, double amount, double limit);
    // The result widgets for the local player's option kind (7 check, 8 call, 9 raise, 10 bet,
    // 11 all in) and, where a raise is open, the raise panel's set-up.
    void ShowResult(int32_t kind, double stack, double amount, double minimum, double maximum, double pot);
    void UpdateRaisePot(double pot);

    // ---- Detail and record panels (each skipped without its panel but AddRecord, which needs it) ----
    void ShowDetail(const SeatCardsRecord& record);
    void ClearDetail();
    // null clears the record panel's shown record.
    void ShowRecord(const SeatCardsRecord* record);
    // Without a record panel: the missing-reference error.
    void AddRecord(const SeatCardsRecord& record);

    // ---- Other widgets ----
    bool IsSettingOn() const;
    void SetSettingOn(bool on);
    void SetMainButtonEnabled(bool enabled);
    void SetEffectOn(bool on);
    void PlayEffect();
    void ShowAnnouncement(const std::string& name, double amount);
    void HideAnnouncement();
    void OpenTopUp(const std::optional<TopUpAmounts>& amounts);
    void CloseTopUp();
    void OpenMenu(ScriptObject* argument);
    void CloseMenu();
    void OpenStickerPicker();
};

ScriptClass* StickerPickerClass();
ScriptClass* PokerTableScreenClass();
} // namespace Game::TableViews
