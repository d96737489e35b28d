// AltTableView: the three-card table screen's view: the references to every table-wide element
// (labels, dialogs and panels, the dealer button, the turn and seated nodes, the action buttons,
// pre-actions, auto-rebuy toggles, pot stacks, seat views and empty-seat buttons, the hand
// strength meter and the sticker panel) and single-purpose operations on them for the screen's
// controller. It decides nothing. Seat n is element n - 1 of the seat arrays, pot n element
// n - 1 of the pot nodes. An operation on a dead element does nothing and returns the neutral
// value. Main thread.
#pragma once

#include "Game/Tables/ThreeCardScreen/AltSeatView.h"
#include "Game/Tables/FirstScreen/HandStrengthMeter.h"
#include "Game/Tables/Shared/SceneArray.h"
#include "Game/UIFramework/Core/Messaging.h"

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
struct ChipStack;
struct FadePanel;
struct NamedToggleItem;
struct RaiseSliderPanel;
struct SitInDialog;
struct SitInRequest;
struct TickerText;
struct WebPagePanel;
struct WinBanner;
namespace ThreeCard
{
struct StickerPanel;
}

// The record the top-up offer gives the amount choice panel (the one panel of both screens).
using AltAmountChoices = AmountChoices;

struct AltTableView : MessagingBehaviour
{
    template<class T>
    using Ref = ScriptRef<T>;
    using Component = OrvexEngine::Component;
    using Text = OrvexEngine::UI::Text;

    // ---- Fields, in declaration order (the scene sets them; the view creates none) ----
    Ref<Text> balanceLabel;
    Ref<Text> numberLabel;
    Ref<Text> infoLabel;
    Ref<Text> noteLabel;
    Ref<Text> countingAmountLabel;
    Ref<SitInDialog> sitInDialog;
    Ref<FadePanel> fadePanel;
    Ref<Component> messageNode;
    Ref<WinBanner> winBanner;
    Ref<TickerText> ticker;
    Ref<OrvexEngine::Transform> dealerButton;
    Ref<Component> seatedNode;
    Ref<Component> myTurnNode;
    Ref<Component> preActionPanel;
    Ref<NamedToggleItem> checkItem;
    Ref<NamedToggleItem> callItem;
    Ref<Component> foldItem;
    Ref<Component> callAnyItem;
    SceneArray<NamedToggleItem> preActionItems;
    Ref<Component> extraNode;
    Ref<Component> firstActionButton;
    Ref<Component> secondActionButton;
    Ref<Component> seatedInfoNode;
    Ref<OrvexEngine::UI::Selectable> seatedButton;
    Ref<RaiseSliderPanel> raisePanel;
    Ref<HandStrengthMeter> handStrength;
    Ref<AmountChoicePanel> amountChoicePanel;
    Ref<WebPagePanel> webPagePanel;
    Ref<OrvexEngine::UI::Toggle> soundToggle;
    SceneArray<Component> emptySeatButtons;
    SceneArray<ChipStack> potNodes;
    Ref<Text> callAmountLabel;
    int32_t seatLayoutCount = 0;
    SceneArray<AltSeatView> seatViews;
    SceneArray<OrvexEngine::UI::Toggle> autoRebuyToggles;
    Ref<Component> seatedBetNode;
    Ref<ThreeCard::StickerPanel> stickerPanel;

    // ---- Lookups (null outside 1..length) ----
    const SceneArray<Component>& GetEmptySeatButtons() const { return emptySeatButtons; }
    const SceneArray<ChipStack>& GetPotNodes() const { return potNodes; }
    const SceneArray<AltSeatView>& GetSeatViews() const { return seatViews; }
    AltSeatView* GetSeatView(int32_t n) const;
    ChipStack* GetPotNode(int32_t n) const;

    // ---- Nodes ----
    void SetSeatedBetNodeActive(bool active);
    void SetSeatedInfoNodeActive(bool active);
    void SetMyTurnNodeActive(bool active);
    void SetSeatedNodeActive(bool active);
    void SetExtraNodeActive(bool active);
    void SetPreActionPanelShown(bool shown);
    void SetRaisePanelShown(bool shown);
    bool IsPreActionPanelShown() const;
    bool IsRaisePanelShown() const;
    // The button's interactable flag, and the button effect beside it (an outline on the
    // button's object) switched with it.
    void SetSeatedButtonEnabled(bool enabled);

    // ---- Texts ----
    void SetInfoText(const std::string& text);
    void SetNumberText(int32_t n);
    void SetNoteText(const std::string& text);
    void SetBalanceText(const AltAmountFormatter& formatter, double amount);
    // 0 or less empties the label; else the localised caption and the amount.
    void SetCallAmountText(const AltAmountFormatter& formatter, double amount);
    // instant: formatter(0) at once; else counted from the label's value in 0.3 s.
    void SetCountingAmount(const AltAmountFormatter& formatter, bool instant, double amount);
    void SetMessage(const std::string& text);
    bool IsSoundToggleOn() const;
    // The sound switch's speaker: struck through while muted.
    void ShowSoundMuted(bool muted);

    // ---- Layout and dealer button ----
    // n > 0: stored and laid out; otherwise a warning and no change.
    void SetSeatCount(int32_t n);
    // The layout step after a seat count change: seat views and empty-seat buttons past the
    // count are hidden.
    void ApplySeatLayout();
    void MoveDealerButton(OrvexEngine::Vector3 position);

    // ---- Action bar and panels ----
    void ShowActionOptions(int32_t type, double stack, double toCall, double minRaise, double maxRaise, double pot);
    void UpdateRaisePot(double pot);
    void ShowSitInDialog(const std::shared_ptr<SitInRequest>& request);
    void HideSitInDialog();
    void SetFadePanelShown(bool shown);
    void PlayFadePanelSequence();
    void ShowHandStrength(const ThreeCardHand* cards);
    static HandInfo EvaluateHand(const ThreeCardHand* cards);
    void ShowWinBanner(const std::string& text, double amount);
    void HideWinBanner();
    void SetTickerText(const std::string& text);
    void ShowAmountChoices(const AltAmountChoices* choices);
    void HideAmountChoices();
    void ShowWebPage(const std::string& address);
    void CloseWebPage();
    void ShowStickerPanel();
    // Seat n shows the received sticker, with the picture the sticker panel gives its name
    // (none: the seat's sticker image keeps its picture); a seat outside 1..length does nothing.
    void ShowSeatSticker(int32_t n, const std::string& name);

    // ---- Pre-actions and auto-rebuy ----
    bool HasSelectedPreAction() const;
    std::string GetSelectedPreActionCommand() const;
    void DeselectAllPreActions();
    void UpdatePreActions(bool raised, double toCall, double chips);
    bool HasCheckedAutoRebuy() const { return GetCheckedAutoRebuyNumber() > 0; }
    int32_t GetCheckedAutoRebuyNumber() const;
    void SetAllAutoRebuy(bool on);
    void SetAutoRebuyLabels(const std::vector<double>* amounts, const AltAmountFormatter& formatter);
};

ScriptClass* AltTableViewClass();
} // namespace Game
