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
#include "ScriptApi/Web/WWW.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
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
    ScriptRef<OrvexEngine::GameObject> panelRoot;
    ScriptRef<OrvexEngine::GameObject> altObjectA;
    ScriptRef<OrvexEngine::GameObject> altObjectB;
    ScriptRef<OrvexEngine::UI::Selectable> buttonA;
    ScriptRef<OrvexEngine::UI::Selectable> buttonB;
    ScriptRef<OrvexEngine::UI::Selectable> buttonC;
    ScriptRef<OrvexEngine::UI::Selectable> buttonD;
    std::string escapedRecipient;
    bool noData = false;
    std::vector<std::string> optionNames;
    std::vector<WalletOptionRecord> optionRecords;
    ScriptRef<OrvexEngine::UI::Text> infoTextA;
    ScriptRef<OrvexEngine::UI::Text> infoTextB;
    ScriptRef<OrvexEngine::UI::Text> infoTextC;
    ScriptRef<OrvexEngine::UI::Text> optionDetailText;
    ScriptRef<OrvexEngine::UI::Text> optionCopyText;
    std::string selectedOption;
    ScriptRef<OrvexEngine::UI::InputField> requestAmountInput;
    // The running requests (released when each ends); the tests wait on them.
    std::vector<ScriptRef<OrvexEngine::WWW>> requests;

    // The loads, unless the game kind is 17, 21 or 24; the success dialog hidden.
    void Start();
    // The framework's named buttons: open, close, the success dialog's OK.
    void OnButton(const std::string& name);
    void OpenPanel();
    void EnableButtons();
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
};

// The service's text records: trimmed, one trailing '#' dropped, split at '#'.
std::vector<std::string> WalletRecords(const std::string& reply);
// One history entry per record, from its first four ','-fields as far as they exist.
std::vector<HistoryEntry> WalletHistoryEntries(const std::string& reply);

void RegisterWalletScreenClass();
} // namespace Game
