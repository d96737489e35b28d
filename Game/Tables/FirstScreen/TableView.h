// TableView: the first table screen's view: the references to every table-wide element (board
// cards, pots, seat views, empty-seat buttons, the action bar and its raise panel, pre-actions,
// labels, dealer marker, dialogs and panels) and small single-purpose operations on them for
// the screen's controller. It decides nothing. Seat n is element n - 1 of the seat arrays, pot
// n element n - 1 of the pots. An operation on a dead element does nothing. Main thread.
#pragma once

#include "Game/Tables/Shared/SceneArray.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OrvexEngine::UI
{
struct Selectable;
struct Text;
struct Toggle;
} // namespace OrvexEngine::UI

namespace Game
{
struct AmountChoicePanel;
struct AmountChoices;
struct CardEntry;
struct CardView;
struct ChipStack;
struct FadePanel;
struct HandRankView;
struct LayoutPresetSwitcher;
struct NamedToggleItem;
struct PlayerSeatView;
struct RaiseSliderPanel;
struct SitInDialog;
struct SitInRequest;
struct StickerPanel;
struct TickerText;
struct WebPagePanel;
struct WinBanner;

// Writes an amount as the table shows it; empty: the table's own amount text.
using AmountFormatter = std::function<std::string(double)>;

struct TableView : MessagingBehaviour
{
    template<class T>
    using Ref = ScriptRef<T>;
    using Component = OrvexEngine::Component;
    using Text = OrvexEngine::UI::Text;

    // ---- Fields, in declaration order (the scene sets them; the view creates none) ----
    Ref<Component> statusNode;
    Ref<Text> extraLabel;
    Ref<Text> balanceLabel;
    Ref<Text> handNumberLabel;
    Ref<Text> titleLabel;
    Ref<Text> noteLabel;
    Ref<Text> countingAmountLabel;
    Ref<SitInDialog> sitInDialog;
    Ref<FadePanel> fadePanel;
    Ref<Component> messageNode;
    Ref<WinBanner> winBanner;
    Ref<TickerText> ticker;
    Ref<OrvexEngine::Transform> dealerMarker;
    SceneArray<CardView> boardCards;
    Ref<Component> seatedNodeA;
    Ref<Component> myTurnNode;
    Ref<Component> preActionPanel;
    Ref<NamedToggleItem> preActionCheck;
    Ref<NamedToggleItem> preActionCall;
    Ref<Component> preActionFold;
    Ref<Component> preActionAny;
    SceneArray<NamedToggleItem> preActionItems;
    Ref<Component> spareNode;
    Ref<Component> firstActionButton;
    Ref<Component> secondActionButton;
    Ref<Component> seatedNode;
    Ref<OrvexEngine::UI::Selectable> seatedButton;
    Ref<RaiseSliderPanel> raisePanel;
    Ref<HandRankView> handStrength;
    Ref<AmountChoicePanel> amountChoicePanel;
    Ref<WebPagePanel> webPagePanel;
    Ref<OrvexEngine::UI::Toggle> soundToggle;
    SceneArray<Component> emptySeatButtons;
    SceneArray<ChipStack> potNodes;
    Ref<Text> autoRebuyLabel;
    int32_t seatCount = 0;
    SceneArray<PlayerSeatView> seatViews;
    Ref<LayoutPresetSwitcher> seatLayoutA;
    Ref<LayoutPresetSwitcher> seatLayoutB;
    Ref<LayoutPresetSwitcher> seatLayoutC;
    SceneArray<OrvexEngine::UI::Toggle> autoRebuyToggles;
    Ref<Component> seatedNodeB;
    Ref<Component> seatedInfoNode;
    Ref<StickerPanel> stickerPanel;

    // ---- Getters ----
    const SceneArray<CardView>& GetBoardCards() const { return boardCards; }
    const SceneArray<Component>& GetEmptySeatButtons() const { return emptySeatButtons; }
    const SceneArray<ChipStack>& GetPotNodes() const { return potNodes; }
    const SceneArray<PlayerSeatView>& GetSeatViews() const { return seatViews; }
    int32_t GetSeatCount() const { return seatCount; }
    LayoutPresetSwitcher* GetSeatLayoutA() const { return seatLayoutA.Get(); }
    LayoutPresetSwitcher* GetSeatLayoutB() const { return seatLayoutB.Get(); }
    LayoutPresetSwitcher* GetSeatLayoutC() const { return seatLayoutC.Get(); }
    // Null outside 1..length.
    PlayerSeatView* GetSeatView(int32_t seat) const;
    Component* GetEmptySeatButton(int32_t seat) const;
    ChipStack* GetPotNode(int32_t pot) const;
    // n > 0 stores the count and refreshes the layout; otherwise a warning and no change.
    void SetSeatCount(int32_t count);
    void SetSeatCountUnchecked(int32_t count);
    // The seat layout refresh (the element's refresh operation): each live seat layout switcher
    // (B, then A, then C) applies the preset named by the seat count's decimal text.
    void ApplySeatLayout();

    // ---- Visibility (a getter: the object's own active flag, false when dead) ----
    bool IsDealerMarkerShown() const;
    void SetDealerMarkerShown(bool shown);
    bool IsSeatedNodeAShown() const;
    void SetSeatedNodeAShown(bool shown);
    bool IsMyTurnNodeShown() const;
    void SetMyTurnNodeShown(bool shown);
    bool IsPreActionPanelShown() const;
    void SetPreActionPanelShown(bool shown);
    bool IsSpareNodeShown() const;
    void SetSpareNodeShown(bool shown);
    bool IsRaisePanelShown() const;
    void SetRaisePanelShown(bool shown);
    bool IsSeatedInfoShown() const;
    void SetSeatedInfoShown(bool shown);
    void SetSeatedNodeShown(bool shown);
    void SetSeatedNodeBShown(bool shown);
    TableView& SetStatusNodeActive(bool active);

    // ---- Texts (each returns the view) ----
    TableView& SetExtraText(const std::string& text);
    TableView& SetTitleText(const std::string& text);
    TableView& SetNoteText(const std::string& text);
    TableView& SetHandNumberText(int32_t number);
    TableView& SetBalanceText(const AmountFormatter& formatter, double amount);
    TableView& SetAutoRebuyText(const AmountFormatter& formatter, double amount);

    // ---- Other operations ----
    void MoveDealerMarker(float x, float y, float z);
    void AnimateAmountText(const AmountFormatter& formatter, bool resetToZero, double amount);
    bool IsSoundOn() const;
    void SetSoundOn(bool on);
    void SetSeatedButtonEnabled(bool enabled);
    void SetMessage(const std::string& text);
    void ResetFirstActionLabel();
    // The action bar for the options the server sent (type 7 check, 8 call, 9 raise, 10 bet,
    // 11 all in); a legal raise range shows the second button and sets up the raise panel.
    void ShowActionOptions(int32_t type, double stack, double toCall, double minRaise, double maxRaise, double pot);
    void UpdateRaisePot(double pot);
    void ShowPreActions(bool clearCall, double toCall, double stack);
    bool HasCheckedAutoRebuy() const;
    int32_t GetCheckedAutoRebuyNumber() const;
    void SetAllAutoRebuyToggles(bool on);
    void SetAutoRebuyAmounts(const std::vector<double>* amounts, const AmountFormatter& formatter);
    bool HasSelectedPreAction() const;
    std::string GetSelectedPreActionCommand() const;
    void SelectPreActionByName(const std::string& name);
    void DeselectAllPreActions();
    void HighlightBoardCards(const std::vector<ScriptRef<CardEntry>>& cards);
    void HighlightCards(const std::vector<Ref<CardView>>& views, const std::vector<ScriptRef<CardEntry>>& cards);
    void ResetBoardCardColours();
    void ShowSitInDialog(const std::shared_ptr<SitInRequest>& request);
    void CloseSitInDialog();
    // Closed at once, with no closing animation.
    void HideSitInDialog();
    // Fades the panel in, or out; its show-and-hide sequence.
    void SetFadePanelShown(bool shown);
    void PlayFadePanelSequence();
    void ShowWinBanner(const std::string& text, double amount);
    void HideWinBanner();
    void SetTickerText(const std::string& text);
    void ShowAmountChoices(const AmountChoices* choices);
    void HideAmountChoices();
    // The hand-strength meter: its bar and caption for the hand, or only the caption; -999 clears
    // both either way.
    void ShowHandStrength(int32_t value, const std::vector<ScriptRef<CardEntry>>& cards);
    void SetHandStrength(int32_t value, const std::vector<ScriptRef<CardEntry>>& cards);
    // The in-app web page; without a panel the null-reference error.
    void ShowWebPage(const std::string& address);
    void HideWebPage();
    void ShowStickerPanel();
    // Seat n's view plays the sticker the panel holds under that name (no sticker: the view's
    // sticker object shows without an animation).
    void ShowSeatSticker(int32_t seat, const std::string& name);
};

// The table views' default amount text.
std::string FormatTableAmount(double amount);

ScriptClass* TableViewClass();
} // namespace Game
