// The wallet panel: the summary with the balance, a transfer to another player, the history and
// a request of an amount with one of the service's options. Its six web requests (four loads, two
// operations) post one zero byte with the session header and read the service's text records.
// Every typed value goes into an address percent-encoded, and a logged address stops at the
// service base, so no amount, name, option or account text reaches the log. Main thread.
#pragma once

#include "Game/Helpers/HistoryEntry.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Web/WWW.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Core/Dropdown.h"
#include "UI/Graphics/Text.h"

#include <string>
#include <utility>
#include <vector>

namespace Game
{
struct HistoryListView;

struct WalletOptionRecord
{
    std::string optionName;
    std::string optionSecond;
    std::string optionThird;
};

struct WalletScreen : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::InputField> amountInput;
    ScriptRef<OrvexEngine::UI::InputField> recipientInput;
    ScriptRef<OrvexEngine::UI::Text> summaryTextA;
    ScriptRef<OrvexEngine::UI::Text> summaryTextB;
    ScriptRef<OrvexEngine::UI::Text> summaryTextC;
    ScriptRef<OrvexEngine::UI::Text> balanceText;
    ScriptRef<OrvexEngine::GameObject> successDialog;
    ScriptRef<HistoryListView> historyList;
    // Children 1, 2, ... are the tab buttons, each named after its page (child 0 is no tab).
    ScriptRef<OrvexEngine::GameObject> tabBar;
    ScriptRef<OrvexEngine::GameObject> transferPage;
    ScriptRef<OrvexEngine::GameObject> panelRoot;
    ScriptRef<OrvexEngine::GameObject> altObjectA;
    ScriptRef<OrvexEngine::GameObject> altObjectB;
    ScriptRef<OrvexEngine::GameObject> noDataNotice;
    ScriptRef<OrvexEngine::UI::Selectable> buttonA;
    ScriptRef<OrvexEngine::UI::Selectable> buttonB;
    ScriptRef<OrvexEngine::UI::Selectable> buttonC;
    ScriptRef<OrvexEngine::UI::Selectable> buttonD;
    // Shown at the start when the player registry's marker text is the profile marker.
    ScriptRef<OrvexEngine::Component> profileBadge;
    // Set: the UI manager's header object hides while the panel is open.
    bool restoreHeader = false;
    ScriptRef<OrvexEngine::Sprite> tabSpriteNormal;
    ScriptRef<OrvexEngine::Sprite> tabSpriteSelected;
    std::string escapedRecipient;
    std::string currentTab;
    bool noData = false;
    ScriptRef<OrvexEngine::GameObject> requestPage;
    ScriptRef<OrvexEngine::GameObject> kindEightObject;
    ScriptRef<OrvexEngine::GameObject> extraPage;
    ScriptRef<OrvexEngine::GameObject> kindEightHidden;
    std::vector<std::string> optionNames;
    std::vector<WalletOptionRecord> optionRecords;
    ScriptRef<OrvexEngine::UI::Text> infoTextA;
    ScriptRef<OrvexEngine::UI::Text> infoTextB;
    ScriptRef<OrvexEngine::UI::Text> infoTextC;
    ScriptRef<OrvexEngine::UI::Text> optionDetailText;
    ScriptRef<OrvexEngine::UI::Text> optionCopyText;
    std::string selectedOption;
    ScriptRef<OrvexEngine::UI::Dropdown> optionDropdown;
    ScriptRef<OrvexEngine::UI::InputField> requestAmountInput;
    // The running requests (released when each ends); the tests wait on them.
    std::vector<ScriptRef<OrvexEngine::WWW>> requests;

    // The first page is the transfer page.
    void Construct();
    // The profile badge, the game kind 8 layout, the success dialog hidden, the loads (unless
    // the game kind is 17, 21 or 24), then the current page shown.
    void Start();
    // The framework's named buttons: open, close, the success dialog's OK.
    void OnButton(const std::string& name);
    // Shows the panel (the two alternative objects in game kinds 17, 21 and 24) on the current
    // page, shown afresh.
    void OpenPanel();
    void EnableButtons();
    // Marks the page's tab and shows the page; the current page changes nothing, and the no-tab
    // name only un-marks every tab.
    void SelectTab(const std::string& name);
    // The page of that name shown and the others hidden (any other name: all hidden).
    void ShowTabContent(const std::string& name);
    // The extra page in place of the request page; the tabs un-marked unless it is the current one.
    void ShowExtraPage(const std::string& name);
    // The drop-down's choice: the detail, copy text and name of its option.
    void OnOptionChanged();
    // The selected option's external page, for the four known options.
    void OpenOptionPage();
    // The selected option's copy text, without the strip text, onto the clipboard.
    void CopyOptionText();
    // Checks the recipient and the amount (at most the local player's amount), then transfers.
    void SubmitTransfer();
    void SubmitRequest();
    void RefreshSummary();
    void RefreshHistory();
    void StartHistoryLoad();
    void StartOptionsLoad();
    void StartSummaryLoad();
    void StartBalanceLoad();

    ScriptCoroutine HistoryLoad();
    ScriptCoroutine OptionsLoad();
    ScriptCoroutine SummaryLoad();
    ScriptCoroutine BalanceLoad();
    ScriptCoroutine Transfer();
    ScriptCoroutine OptionRequest();

private:
    // Starts the post; the request stays in `requests` until TakeReply.
    ScriptRef<OrvexEngine::WWW> Post(const std::string& address);
    // The finished request's error text and reply text; the request is released.
    std::pair<std::string, std::string> TakeReply(const ScriptRef<OrvexEngine::WWW>& request);
    void ShowSuccess(bool transfer);
    void ApplyKindEightLayout();
    void UnmarkTabs();
};

// The service's text records: trimmed, one trailing '#' dropped, split at '#'.
std::vector<std::string> WalletRecords(const std::string& reply);
// One history entry per record, from its first four ','-fields as far as they exist.
std::vector<HistoryEntry> WalletHistoryEntries(const std::string& reply);

// One option record per record of the options reply; a record that is no option (the skip marker
// first, or fewer than three fields) stays empty. Each option's name is appended to names.
std::vector<WalletOptionRecord> WalletOptionRecords(const std::string& reply, std::vector<std::string>& names);

void RegisterWalletScreenClass();
} // namespace Game
