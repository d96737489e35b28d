// The wallet panel's handlers and its six web requests.
#include "Game/Rooms/WalletScreen.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Network/GameErrors.h"
#include "Game/Rooms/WalletLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/HistoryLists.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <algorithm>

namespace Game
{
namespace walletscreen
{
namespace api = OrvexEngine;
namespace W = WalletLiterals;

// Strips blanks, tabs and line ends from both ends: " a b \n" gives "a b". Text made of nothing
// else returns early, because substr throws when its start is npos.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Text with n separators gives n + 1 parts, empty ones included: "a,,b" gives "a", "" and "b", and
// "" gives one empty part. The result is never empty, which is why callers read fields[0] without
// a check.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
    {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    // An empty pattern is found at every position, so the loop below would never end.
    if (what.empty())
        return text;
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // pattern is not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// A missing component raises the script's null reference error, while a live one with a null
// string counts as empty. Typed follows the same rule for input fields.
std::string Shown(const ScriptRef<api::UI::Text>& text)
{
    if (!IsAlive(text.Get()))
        RaiseNullReferenceError();
    ScriptRef<ScriptString> value = text->get_text();
    return value ? ScriptStringToUtf8(value.Get()) : std::string();
}
std::string Typed(const ScriptRef<api::UI::InputField>& field)
{
    if (!IsAlive(field.Get()))
        RaiseNullReferenceError();
    ScriptRef<ScriptString> value = field->get_text();
    return value ? ScriptStringToUtf8(value.Get()) : std::string();
}
// Raises on a missing text, so a caller that writes several texts stops at the first one that is
// not there.
void SetShown(const ScriptRef<api::UI::Text>& text, const std::string& value)
{
    if (!IsAlive(text.Get()))
        RaiseNullReferenceError();
    text->set_text(ScriptStringNew(value.c_str()).Get());
}
// Unlike SetShown, a missing object is passed over quietly, so the scene may leave these objects
// out.
void Show(api::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}
void Click()
{
    if (SoundController* sound = SoundController::GetInstance())
        sound->PlaySound(W::kClickSound, false, 0.0f);
}
void Message(const char* key) { UIManager::GetInstance()->ShowMessage(Localization::Get(key)); }
void Log(const std::string& line) { api::Debug::Log(ScriptStringNew(line.c_str()).Get()); }
void LogError(const std::string& line) { api::Debug::LogError(ScriptStringNew(line.c_str()).Get()); }
std::string Base() { return SessionManager::GetInstance()->GetUrl(); }
// In these kinds Start begins no load, and OpenPanel shows the two alternative objects instead of
// the panel.
bool AlternativeKind()
{
    const int32_t kind = SessionManager::GetInstance()->GetGameKind();
    return kind == 17 || kind == 21 || kind == 24;
}
// The record of a detail reply (counted from 1), or "" when the reply has fewer.
std::string RecordOf(const std::string& reply, size_t number)
{
    // For "x#y#z", number 2 gives "y" and number 4 gives "". The lower bound matters because
    // size_t is unsigned: 0 - 1 would wrap round to a huge index.
    const std::vector<std::string> records = Split(Trim(reply), '#');
    return number >= 1 && number <= records.size() ? records[number - 1] : std::string();
}
} // namespace walletscreen

std::vector<std::string> WalletRecords(const std::string& reply)
{
    namespace S = walletscreen;
    // Trimming comes first, so a '#' followed by a line end still counts as trailing. Only one is
    // dropped: "a##" becomes "a#" and splits into "a" and "". A blank reply gives one empty
    // record, not none.
    std::string text = S::Trim(reply);
    if (!text.empty() && text.back() == '#')
        text.pop_back();
    return S::Split(text, '#');
}

// The first field always exists, because Split returns at least one part. The others are copied
// only when present, so "a,b" sets entryText and statusCode and leaves the other two at their
// defaults. Fields after the fourth are ignored.
std::vector<HistoryEntry> WalletHistoryEntries(const std::string& reply)
{
    std::vector<HistoryEntry> entries;
    for (const std::string& record : WalletRecords(reply))
    {
        const std::vector<std::string> fields = walletscreen::Split(record, ',');
        HistoryEntry entry;
        entry.entryText = fields[0];
        if (fields.size() > 1)
            entry.statusCode = fields[1];
        if (fields.size() > 2)
            entry.amountText = fields[2];
        if (fields.size() > 3)
            entry.typeCode = fields[3];
        entries.push_back(std::move(entry));
    }
    return entries;
}

// ---- The panel ---------------------------------------------------------------------------------

void WalletScreen::Start()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    // Done before the check of the game kind, so the dialog starts hidden in every kind. Its two
    // children are switched off as well, and ShowSuccess later sets both.
    if (IsAlive(successDialog.Get()))
    {
        successDialog->SetActive(false);
        for (const char* child : { W::kSuccessChildA, W::kSuccessChildB })
            if (ScriptRef<OrvexEngine::Transform> found = successDialog->get_transform()->Find(ScriptStringNew(child).Get()); IsAlive(found.Get()))
                found->get_gameObject()->SetActive(false);
    }
    // Must come before the loads: OptionsLoad may switch off buttons A, B and D and SummaryLoad
    // button C, and enabling them afterwards would undo that.
    EnableButtons();
    if (S::AlternativeKind())
        return;
    StartOptionsLoad();
    StartSummaryLoad();
    StartHistoryLoad();
}

// Dispatches on the button's name; a name that matches none of the three does nothing.
void WalletScreen::OnButton(const std::string& name)
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    if (name == W::kButtonOpen)
        OpenPanel();
    else if (name == W::kButtonClose)
    {
        S::Click();
        S::Show(panelRoot.Get(), false);
    }
    else if (name == W::kButtonDialogOk)
    {
        S::Click();
        S::Show(successDialog.Get(), false);
    }
}

// Starts no load itself: the texts are those left by Start's loads or by a later refresh. The kind
// is asked again at each opening rather than remembered from Start.
void WalletScreen::OpenPanel()
{
    namespace S = walletscreen;
    if (S::AlternativeKind())
    {
        S::Show(altObjectA.Get(), true);
        S::Show(altObjectB.Get(), true);
        return;
    }
    S::Show(panelRoot.Get(), true);
    // A dialog left open by an earlier success would otherwise show again together with the panel.
    S::Show(successDialog.Get(), false);
    EnableButtons();
    UIManager::GetInstance()->HideSecondaryObject(true);
}

// Buttons that the scene does not have are skipped, so a layout with fewer of them works too.
void WalletScreen::EnableButtons()
{
    for (const ScriptRef<OrvexEngine::UI::Selectable>* button : { &buttonA, &buttonB, &buttonC, &buttonD })
        if (IsAlive(button->Get()))
            (*button)->set_interactable(true);
}

// The checks run in order and the first that fails shows its message and ends the call. The limit
// is inclusive: with 1000 held, 1000 passes and 1001 is refused. An amount that is no number
// raises in ParseNumber, so nothing is sent for it.
void WalletScreen::SubmitTransfer()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    S::Click();
    const std::string recipient = S::Typed(recipientInput);
    const std::string amount = S::Typed(amountInput);
    if (recipient.empty())
        return S::Message(W::kMsgNoRecipient);
    if (amount.empty())
        return S::Message(W::kMsgNoAmount);
    if (GameUtility::ParseNumber(amount) > PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount())
        return S::Message(W::kMsgNotEnough);
    // Transfer reads this member when it builds the address, so it has to be set before the
    // coroutine starts. The amount is not kept; Transfer reads it from its input.
    escapedRecipient = EscapeForAddress(recipient);
    StartCoroutine(Transfer());
}

// Stops only an empty amount. The option, detail and account texts are collected by OptionRequest
// when it builds the address.
void WalletScreen::SubmitRequest()
{
    walletscreen::Click();
    if (walletscreen::Typed(requestAmountInput).empty())
        return walletscreen::Message(WalletLiterals::kMsgNoAmount);
    StartCoroutine(OptionRequest());
}

void WalletScreen::RefreshSummary()
{
    walletscreen::Click();
    StartSummaryLoad();
}

// Shares the load with Start and, unlike RefreshSummary, plays no click.
void WalletScreen::RefreshHistory() { StartHistoryLoad(); }
void WalletScreen::StartHistoryLoad() { StartCoroutine(HistoryLoad()); }
void WalletScreen::StartOptionsLoad() { StartCoroutine(OptionsLoad()); }
void WalletScreen::StartSummaryLoad() { StartCoroutine(SummaryLoad()); }
void WalletScreen::StartBalanceLoad() { StartCoroutine(BalanceLoad()); }

// The dialog is used for one language only; for another language, or without a dialog in the
// scene, success is a plain message. In the dialog exactly one child is meant to show: A after a
// transfer, B after a request.
void WalletScreen::ShowSuccess(bool transfer)
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    if (Localization::GetLanguage() != W::kSuccessDialogLanguage || !IsAlive(successDialog.Get()))
        return S::Message(transfer ? W::kMsgTransferOk : W::kMsgRequestOk);
    successDialog->SetActive(true);
    for (const auto& [child, shown] : { std::pair<const char*, bool>{ W::kSuccessChildA, transfer }, { W::kSuccessChildB, !transfer } })
        if (ScriptRef<OrvexEngine::Transform> found = successDialog->get_transform()->Find(ScriptStringNew(child).Get()); IsAlive(found.Get()))
            found->get_gameObject()->SetActive(shown);
}

// ---- The requests ------------------------------------------------------------------------------

ScriptRef<OrvexEngine::WWW> WalletScreen::Post(const std::string& address)
{
    // The list entry lasts until TakeReply removes it, so each coroutine that posts must also take
    // its reply, or the list never becomes empty.
    ScriptRef<OrvexEngine::WWW> request = StartGamePost(address);
    requests.push_back(request);
    return request;
}

std::pair<std::string, std::string> WalletScreen::TakeReply(const ScriptRef<OrvexEngine::WWW>& request)
{
    // Both texts are copied into the pair before Dispose, because the request is not to be read
    // after it.
    std::pair<std::string, std::string> reply{ RequestError(request.Get()), RequestText(request.Get()) };
    // Compared by object, not by address text, so two loads of the same address running at once do
    // not remove each other.
    requests.erase(std::remove_if(requests.begin(), requests.end(), [&](const ScriptRef<OrvexEngine::WWW>& held) { return held.Get() == request.Get(); }),
                   requests.end());
    request->Dispose();
    return reply;
}

ScriptCoroutine WalletScreen::HistoryLoad()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    const std::string address = S::Base() + W::kHistoryPath;
    ScriptRef<OrvexEngine::WWW> request = Post(address);
    // Yielding a null object hands control back to the engine, so the wait polls the request
    // without blocking the main thread. The other coroutines wait in the same way.
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    // Every path releases the request: an empty reply too.
    const auto [error, reply] = TakeReply(request);
    // Tested before the empty reply, so here noData is set only by a request that succeeded and
    // brought nothing.
    if (!error.empty())
        co_return S::LogError(W::kHistoryErrorLog + ErrorForLog(error, address));
    if (reply.empty())
    {
        noData = true;
        co_return;
    }
    // The list is needed only once there is data, so a missing one raises here, after the request
    // has been released.
    if (!IsAlive(historyList.Get()))
        RaiseNullReferenceError();
    historyList->SetEntries(WalletHistoryEntries(reply));
}

ScriptCoroutine WalletScreen::OptionsLoad()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    const std::string address = S::Base() + W::kOptionsPath;
    ScriptRef<OrvexEngine::WWW> request = Post(address);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const auto [error, reply] = TakeReply(request);
    // Only logged at this point. An empty reply sets noData whether or not the request failed, and
    // a failed request that brought text ends just below.
    if (!error.empty())
        S::LogError(W::kOptionsErrorLog + ErrorForLog(error, address));
    if (reply.empty())
    {
        noData = true;
        co_return;
    }
    if (!error.empty())
        co_return;
    // Cleared only now, so a failed or empty load leaves the options of the load before it in
    // place.
    optionNames.clear();
    optionRecords.clear();
    for (const std::string& record : WalletRecords(reply))
    {
        // The two lists do not share indexes. optionRecords gets one element per record, left
        // blank for the skip marker or for fewer than three fields, while optionNames gets only
        // the usable names.
        const std::vector<std::string> fields = S::Split(record, ',');
        WalletOptionRecord option;
        if (fields[0] != W::kOptionSkipMarker && fields.size() >= 3)
        {
            option = { fields[0], fields[1], fields[2] };
            optionNames.push_back(fields[0]);
        }
        // Pushed even when blank, because the code below reads fixed positions of the reply.
        optionRecords.push_back(std::move(option));
    }
    // Record 1 fills the info texts in the order second field, name, third field. Record 0 is
    // never shown.
    if (optionRecords.size() > 1)
    {
        S::SetShown(infoTextA, optionRecords[1].optionSecond);
        S::SetShown(infoTextB, optionRecords[1].optionName);
        S::SetShown(infoTextC, optionRecords[1].optionThird);
    }
    // Drops the first usable name, whichever record it came from. With a skipped record 0 and then
    // A and B, the names A, B become B.
    if (!optionNames.empty())
        optionNames.erase(optionNames.begin());
    // Preselects record 2 only when it is now the first remaining name. In the example above B
    // matches and is selected; were record 0 usable too, the names left would be A, B, and A
    // differs from record 2, so nothing is selected.
    if (optionRecords.size() > 2 && !optionNames.empty() && optionNames[0] == optionRecords[2].optionName)
    {
        S::SetShown(optionDetailText, S::Trim(optionRecords[2].optionSecond));
        S::SetShown(optionCopyText, optionRecords[2].optionThird);
        selectedOption = optionRecords[2].optionName;
    }
    // Reached with at most one usable option in the reply. Button C is left alone, since
    // SummaryLoad decides on it.
    if (optionNames.empty())
        for (const ScriptRef<OrvexEngine::UI::Selectable>* button : { &buttonA, &buttonB, &buttonD })
            if (IsAlive(button->Get()))
                (*button)->set_interactable(false);
}

ScriptCoroutine WalletScreen::SummaryLoad()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    ScriptRef<OrvexEngine::WWW> request = Post(S::Base() + W::kSummaryPath);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const auto [error, reply] = TakeReply(request);
    // Fewer than five records, or a failed request, leave the three texts as they were.
    // "a#b#c#d#e" puts d into text A, c into text C and e into text B.
    if (error.empty())
        if (const std::vector<std::string> records = WalletRecords(reply); records.size() >= 5)
        {
            S::SetShown(summaryTextA, records[3]);
            S::SetShown(summaryTextC, records[2]);
            S::SetShown(summaryTextB, records[4]);
        }
    // Written after a failure too, because the balance comes from the local player and not from
    // this reply.
    S::SetShown(balanceText, GameUtility::FormatNumber(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount()));
    // Reads the text back from the screen, so after a failed load the decision rests on what was
    // shown before.
    const std::string first = S::Shown(summaryTextA);
    if ((first.empty() || first == W::kNameStrip) && IsAlive(buttonC.Get()))
        buttonC->set_interactable(false);
}

ScriptCoroutine WalletScreen::BalanceLoad()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    ScriptRef<ScriptString> account = OrvexEngine::PlayerPrefs::GetString(ScriptStringNew(W::kAccountPrefKey).Get(), ScriptStringNew("").Get());
    // The account becomes part of the path rather than a query value, hence the other escape
    // function. A missing preference gives an empty account.
    const std::string address = S::Base() + W::kBalancePath + EscapeForPath(account ? ScriptStringToUtf8(account.Get()) : std::string());
    ScriptRef<OrvexEngine::WWW> request = Post(address);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const auto [error, reply] = TakeReply(request);
    if (!error.empty())
        co_return S::LogError(W::kBalanceErrorLog + ErrorForLog(error, address));
    // The amount is the sixth field: "a,b,c,d,e" changes nothing, "a,b,c,d,e,2500" sets 2500. Only
    // the player's amount is set here; the balance text is written by SummaryLoad.
    if (const std::vector<std::string> fields = S::Split(reply, ','); fields.size() > 5)
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(GameUtility::ParseNumber(fields[5]));
}

ScriptCoroutine WalletScreen::Transfer()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    // The reply branches below have no early return, so the HideLoading at the end is reached
    // after a failed request as well.
    UIManager::GetInstance()->ShowLoading(false, true);
    // Copied before the wait, so the subtraction after the reply uses the amount that was sent
    // even if the field is edited meanwhile.
    const std::string amount = S::Typed(amountInput);
    // escapedRecipient is already encoded; encoding it again would turn each '%' into "%25".
    const std::string address = S::Base() + W::kTransferPath + EscapeForAddress(amount) + W::kTransferAmountKey + escapedRecipient;
    ScriptRef<OrvexEngine::WWW> request = Post(address);
    // The address without its values: the amount and the recipient stay out of the log.
    S::Log(W::kTransferLog + AddressForLog(address));
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const auto [error, reply] = TakeReply(request);
    if (!error.empty())
        S::LogError(W::kTransferErrorLog + ErrorForLog(error, address));
    else
    {
        S::Log(W::kTransferReplyLog + reply);
        // The markers are searched anywhere in the reply, so the order of the tests decides: a
        // reply with both this failure and the success counts as a failure. The two detail
        // branches add the third record, or nothing when the reply has fewer.
        if (reply.find(W::kReplyFailA) != std::string::npos)
            S::Message(W::kMsgTransferFailA);
        else if (reply.find(W::kReplyOkTransfer) != std::string::npos)
        {
            ShowSuccess(true);
            // Lowers the shown balance at once, before the service is asked again: "1,000" less
            // 100 leaves 900.
            S::SetShown(balanceText, GameUtility::FormatNumber(GameUtility::ParseNumber(S::Shown(balanceText)) - GameUtility::ParseNumber(amount)));
            StartBalanceLoad();
            StartSummaryLoad();
        }
        else if (reply.find(W::kReplyFailB) != std::string::npos)
            S::Message(W::kMsgTransferFailB);
        else if (reply.find(W::kReplyDetailA) != std::string::npos)
            UIManager::GetInstance()->ShowMessage(Localization::Get(W::kMsgTransferDetailA) + W::kInfoLineBreak + S::RecordOf(reply, 3));
        else if (reply.find(W::kReplyDetailB) != std::string::npos)
            UIManager::GetInstance()->ShowMessage(Localization::Get(W::kMsgTransferDetailB) + W::kInfoLineBreak + S::RecordOf(reply, 3));
    }
    UIManager::GetInstance()->HideLoading(true);
}

ScriptCoroutine WalletScreen::OptionRequest()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    UIManager::GetInstance()->ShowLoading(false, true);
    // OptionsLoad fills these two texts from the third and second field of the preselected option.
    const std::string detailShown = S::Shown(optionCopyText);
    const std::string accountShown = S::Shown(optionDetailText);
    std::string detail = S::Trim(detailShown);
    std::string account = S::Trim(accountShown);
    // The line break marker is replaced in the text as shown, not in the trimmed copy. The account
    // gets kLineJoin in its place, the detail kNameStrip.
    if (accountShown.find(W::kInfoLineBreak) != std::string::npos)
        account = S::ReplaceAll(accountShown, W::kInfoLineBreak, W::kLineJoin);
    if (detailShown.find(W::kInfoLineBreak) != std::string::npos)
        detail = S::ReplaceAll(detailShown, W::kInfoLineBreak, W::kNameStrip);
    // Every value percent-encoded: a typed '&', '#' or '=' stays inside its value.
    const std::string address = S::Base() + W::kRequestPathA + EscapeForAddress(S::Trim(S::Typed(requestAmountInput))) + W::kRequestPathB +
                                EscapeForAddress(S::Trim(selectedOption)) + W::kRequestFieldSep + EscapeForAddress(detail) + W::kRequestFieldSep +
                                EscapeForAddress(S::Trim(account)) + W::kRequestFieldSep + "1";
    ScriptRef<OrvexEngine::WWW> request = Post(address);
    co_yield ScriptRef<ScriptObject>();
    S::Log(W::kRequestLog + AddressForLog(address));
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const auto [error, reply] = TakeReply(request);
    // The reply may repeat the account: only the outcome is logged.
    if (error.empty() && reply.find(W::kReplyOkRequest) != std::string::npos)
    {
        // No balance load follows here, unlike after a transfer; the summary load rewrites the
        // balance text from the amount the player already has.
        S::Log(W::kRequestOkLog);
        ShowSuccess(false);
        StartSummaryLoad();
    }
    else if (error.empty() && reply.find(W::kReplyFailRequest) != std::string::npos)
        S::Message(W::kMsgRequestFail);
    else if (error.empty() && reply.find(W::kReplyDetailA) != std::string::npos)
        UIManager::GetInstance()->ShowMessage(Localization::Get(W::kMsgRequestDetailA) + W::kInfoLineBreak + S::RecordOf(reply, 2));
    else if (error.empty() && reply.find(W::kReplyDetailB) != std::string::npos)
        UIManager::GetInstance()->ShowMessage(Localization::Get(W::kMsgRequestDetailB) + W::kInfoLineBreak + S::RecordOf(reply, 2));
    else
    {
        // Reached by a failed request and by a reply without a known marker. The log tells them
        // apart, since only the first adds the error text; the player sees the same message for
        // both.
        S::LogError(error.empty() ? std::string(W::kRequestErrorLog) : W::kRequestErrorLog + std::string(": ") + ErrorForLog(error, address));
        S::Message(W::kMsgRequestError);
    }
    UIManager::GetInstance()->HideLoading(true);
}

void RegisterWalletScreenClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Makes a repeated registration harmless: the methods are added only on the call that creates
    // the class.
    if (ScriptClassFromName(image, "", "WalletScreen") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<WalletScreen>(image, "", "WalletScreen", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::Start>(klass, "Start");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::OpenPanel>(klass, "OpenPanel");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::SubmitTransfer>(klass, "SubmitTransfer");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::SubmitRequest>(klass, "SubmitRequest");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::RefreshSummary>(klass, "RefreshSummary");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::RefreshHistory>(klass, "RefreshHistory");
}
} // namespace Game
