// The wallet panel's handlers and its six web requests.
#include "Game/Wallet/WalletScreen.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/ClipboardService.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Network/GameErrors.h"
#include "Game/Wallet/WalletLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Components/HistoryLists.h"
#include "Game/UIFramework/Components/TabMarks.h"
#include "ScriptApi/Core/Application.h"
#include "Platform/ScriptRuntime/ScriptNumbers.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <algorithm>

namespace Game
{
namespace walletscreen
{
namespace api = OrvexEngine;
namespace W = WalletLiterals;

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with)
{
    if (what.empty())
        return text;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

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
void SetShown(const ScriptRef<api::UI::Text>& text, const std::string& value)
{
    if (!IsAlive(text.Get()))
        RaiseNullReferenceError();
    text->set_text(ScriptStringNew(value.c_str()).Get());
}
void Show(api::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}
void Clear(const ScriptRef<api::UI::InputField>& field)
{
    if (!IsAlive(field.Get()))
        RaiseNullReferenceError();
    field->set_text(ScriptStringNew("").Get());
}
// The dialog and both its children hidden.
void HideSuccessDialog(const ScriptRef<api::GameObject>& dialog)
{
    if (!IsAlive(dialog.Get()))
        return;
    dialog->SetActive(false);
    for (const char* child : { W::kSuccessChildA, W::kSuccessChildB })
        if (ScriptRef<api::Transform> found = dialog->get_transform()->Find(ScriptStringNew(child).Get()); IsAlive(found.Get()))
            found->get_gameObject()->SetActive(false);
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
int32_t OptionCount(const ScriptRef<api::UI::Dropdown>& dropdown)
{
    return IsAlive(dropdown.Get()) ? int32_t(api::ListCount(dropdown->get_options().Get())) : 0;
}
// The balance as the slider shows amounts (whole, no grouping).
std::string SliderText(double value) { return ScriptFormatDouble(value, GameLiterals::UIFramework::kSliderValueFormat); }
bool AlternativeKind()
{
    const int32_t kind = SessionManager::GetInstance()->GetGameKind();
    return kind == 17 || kind == 21 || kind == 24;
}
// The record of a detail reply (counted from 1), or "" when the reply has fewer.
std::string RecordOf(const std::string& reply, size_t number)
{
    const std::vector<std::string> records = SplitFields(TrimBlanks(reply), '#');
    return number >= 1 && number <= records.size() ? records[number - 1] : std::string();
}
} // namespace walletscreen

std::vector<std::string> WalletRecords(const std::string& reply)
{
    namespace S = walletscreen;
    std::string text = TrimBlanks(reply);
    if (!text.empty() && text.back() == '#')
        text.pop_back();
    return SplitFields(text, '#');
}

std::vector<HistoryEntry> WalletHistoryEntries(const std::string& reply)
{
    std::vector<HistoryEntry> entries;
    for (const std::string& record : WalletRecords(reply))
    {
        const std::vector<std::string> fields = SplitFields(record, ',');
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

std::vector<WalletOptionRecord> WalletOptionRecords(const std::string& reply, std::vector<std::string>& names)
{
    std::vector<WalletOptionRecord> records;
    for (const std::string& record : WalletRecords(reply))
    {
        const std::vector<std::string> fields = SplitFields(record, ',');
        WalletOptionRecord option;
        if (fields[0] != WalletLiterals::kOptionSkipMarker && fields.size() >= 3)
        {
            option = { fields[0], fields[1], fields[2] };
            names.push_back(fields[0]);
        }
        records.push_back(std::move(option));
    }
    return records;
}

// ---- The panel ---------------------------------------------------------------------------------

void WalletScreen::Construct()
{
    currentTab = WalletLiterals::kTabTransfer;
    optionNames.clear();
}

void WalletScreen::ApplyKindEightLayout()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    S::Show(kindEightHidden.Get(), false);
    if (IsAlive(buttonB.Get()))
        buttonB->get_gameObject()->SetActive(false);
    if (!IsAlive(kindEightObject.Get()))
        RaiseNullReferenceError();
    ScriptRef<OrvexEngine::Transform> moved = kindEightObject->get_transform();
    const OrvexEngine::Vector3 at = moved->get_localPosition();
    moved->set_localPosition(OrvexEngine::Vector3(at.x, W::kKindEightY, 0.0f));
}

void WalletScreen::Start()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    if (IsAlive(profileBadge.Get()) && PlayerRegistry::GetInstance()->startupText4 == W::kProfileMarker)
        profileBadge->get_gameObject()->SetActive(true);
    if (SessionManager::GetInstance()->GetGameKind() == W::kKindEightGame)
        ApplyKindEightLayout();
    const std::string tab = currentTab;
    currentTab.clear();
    S::HideSuccessDialog(successDialog);
    EnableButtons();
    if (!S::AlternativeKind())
    {
        StartOptionsLoad();
        StartSummaryLoad();
        StartHistoryLoad();
    }
    SelectTab(tab);
}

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
        UIManager* ui = UIManager::GetInstance();
        ui->RefreshPlayerHeader();
        ui->screenFlag = false;
        if (restoreHeader)
            S::Show(ui->headerObject1.Get(), true);
    }
    else if (name == W::kButtonDialogOk)
    {
        S::Click();
        S::Show(successDialog.Get(), false);
    }
}

void WalletScreen::OpenPanel()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    if (S::AlternativeKind())
    {
        S::Show(altObjectA.Get(), true);
        S::Show(altObjectB.Get(), true);
        return;
    }
    S::Show(panelRoot.Get(), true);
    if (SessionManager::GetInstance()->GetGameKind() == W::kKindEightGame)
        ApplyKindEightLayout();
    // The page is shown afresh: selected again from no page.
    const std::string tab = currentTab;
    currentTab.clear();
    SelectTab(tab);
    S::HideSuccessDialog(successDialog);
    EnableButtons();
    UIManager* ui = UIManager::GetInstance();
    ui->HideSecondaryObject(true);
    ui->screenFlag = true;
    if (restoreHeader)
        S::Show(ui->headerObject1.Get(), false);
}

void WalletScreen::EnableButtons()
{
    for (const ScriptRef<OrvexEngine::UI::Selectable>* button : { &buttonA, &buttonB, &buttonC, &buttonD })
        if (IsAlive(button->Get()))
            (*button)->set_interactable(true);
}

void WalletScreen::UnmarkTabs()
{
    if (!IsAlive(tabBar.Get()))
        RaiseNullReferenceError();
    // Child 0 is no tab: it keeps its look.
    ScriptRef<OrvexEngine::Transform> bar = tabBar->get_transform();
    for (int32_t i = 1; i < bar->get_childCount(); ++i)
        MarkTab(bar->GetChild(i).Get(), tabSpriteNormal.Get(), false);
}

void WalletScreen::SelectTab(const std::string& name)
{
    namespace W = WalletLiterals;
    if (name == currentTab)
        return;
    UnmarkTabs();
    if (name == W::kTabNone)
        return;
    currentTab = name;
    if (ScriptRef<OrvexEngine::Transform> tab = tabBar->get_transform()->Find(ScriptStringNew(TrimmedTabName(name).c_str()).Get()); IsAlive(tab.Get()))
        MarkTab(tab.Get(), tabSpriteSelected.Get(), true);
    ShowTabContent(name);
}

void WalletScreen::ShowTabContent(const std::string& name)
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    S::Click();
    S::Show(noDataNotice.Get(), false);
    S::Show(extraPage.Get(), false);
    OrvexEngine::GameObject* history = IsAlive(historyList.Get()) ? historyList->get_gameObject().Get() : nullptr;
    if (name == W::kTabTransfer)
    {
        S::Show(history, false);
        S::Show(requestPage.Get(), false);
        S::Show(transferPage.Get(), true);
        S::Clear(recipientInput);
        S::Clear(amountInput);
    }
    else if (name == W::kTabHistory)
    {
        S::Show(requestPage.Get(), false);
        S::Show(transferPage.Get(), false);
        S::Show(history, true);
    }
    else if (name == W::kTabRequest)
    {
        S::Show(noDataNotice.Get(), noData);
        S::Show(requestPage.Get(), !noData);
        S::Show(transferPage.Get(), false);
        S::Show(history, false);
        S::Clear(requestAmountInput);
    }
}

void WalletScreen::ShowExtraPage(const std::string& name)
{
    namespace S = walletscreen;
    if (name != currentTab)
        UnmarkTabs();
    currentTab = name;
    S::Show(requestPage.Get(), false);
    S::Show(extraPage.Get(), true);
}

void WalletScreen::OnOptionChanged()
{
    namespace S = walletscreen;
    if (!IsAlive(optionDropdown.Get()))
        RaiseNullReferenceError();
    // A choice past the loaded options names no option: nothing changes.
    const int32_t choice = optionDropdown->get_value();
    if (choice < 0 || size_t(choice) >= optionNames.size() || size_t(choice) + 2 >= optionRecords.size())
        return;
    const WalletOptionRecord& record = optionRecords[size_t(choice) + 2];
    if (optionNames[size_t(choice)] != record.optionName)
        return;
    S::SetShown(optionDetailText, TrimBlanks(record.optionSecond));
    S::SetShown(optionCopyText, record.optionThird);
    selectedOption = record.optionName;
}

void WalletScreen::OpenOptionPage()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    S::Click();
    const std::pair<const char*, const char*> pages[] = {
        { W::kOptionNameA, W::kOptionUrlA }, { W::kOptionNameB, W::kOptionUrlB }, { W::kOptionNameC, W::kOptionUrlC }, { W::kOptionNameD, W::kOptionUrlD }
    };
    for (const auto& [option, url] : pages)
        if (selectedOption == option)
            return OrvexEngine::Application::OpenURL(ScriptStringNew(url).Get());
}

void WalletScreen::CopyOptionText()
{
    namespace S = walletscreen;
    S::Click();
    ClipboardService::Copy(S::ReplaceAll(S::Shown(optionCopyText), WalletLiterals::kNameStrip, ""));
}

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
    escapedRecipient = EscapeForAddress(recipient);
    StartCoroutine(Transfer());
}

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

void WalletScreen::RefreshHistory() { StartHistoryLoad(); }
void WalletScreen::StartHistoryLoad() { StartCoroutine(HistoryLoad()); }
void WalletScreen::StartOptionsLoad() { StartCoroutine(OptionsLoad()); }
void WalletScreen::StartSummaryLoad() { StartCoroutine(SummaryLoad()); }
void WalletScreen::StartBalanceLoad() { StartCoroutine(BalanceLoad()); }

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
    ScriptRef<OrvexEngine::WWW> request = StartGamePost(address);
    requests.push_back(request);
    return request;
}

std::pair<std::string, std::string> WalletScreen::TakeReply(const ScriptRef<OrvexEngine::WWW>& request)
{
    std::pair<std::string, std::string> reply{ RequestError(request.Get()), RequestText(request.Get()) };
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
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    // Every path releases the request: an empty reply too.
    const auto [error, reply] = TakeReply(request);
    if (!error.empty())
        co_return S::LogError(W::kHistoryErrorLog + ErrorForLog(error, address));
    if (reply.empty())
    {
        noData = true;
        co_return;
    }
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
    if (!error.empty())
        S::LogError(W::kOptionsErrorLog + ErrorForLog(error, address));
    if (reply.empty())
    {
        noData = true;
        co_return;
    }
    if (!error.empty())
        co_return;
    optionNames.clear();
    optionRecords = WalletOptionRecords(reply, optionNames);
    if (optionRecords.size() > 1)
    {
        S::SetShown(infoTextA, optionRecords[1].optionSecond);
        S::SetShown(infoTextB, optionRecords[1].optionName);
        S::SetShown(infoTextC, optionRecords[1].optionThird);
    }
    if (!optionNames.empty())
        optionNames.erase(optionNames.begin());
    if (S::OptionCount(optionDropdown) == 0)
    {
        if (!IsAlive(optionDropdown.Get()))
            RaiseNullReferenceError();
        ScriptRef<ScriptList> texts = OrvexEngine::NewScriptList(ScriptGetCorlibClasses().string);
        for (const std::string& name : optionNames)
            OrvexEngine::ListAdd(texts.Get(), ScriptStringNew(name.c_str()).Get());
        optionDropdown->AddOptionTexts(texts.Get());
        if (optionRecords.size() > 2)
        {
            if (ScriptRef<OrvexEngine::UI::Text> caption = optionDropdown->get_captionText(); IsAlive(caption.Get()))
                caption->set_text(ScriptStringNew(optionRecords[2].optionName.c_str()).Get());
            OnOptionChanged();
        }
    }
    if (S::OptionCount(optionDropdown) == 0)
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
    if (error.empty())
        if (const std::vector<std::string> records = WalletRecords(reply); records.size() >= 5)
        {
            S::SetShown(summaryTextA, records[3]);
            S::SetShown(summaryTextC, records[2]);
            S::SetShown(summaryTextB, records[4]);
        }
    if (SessionManager::GetInstance()->GetGameKind() == W::kKindEightGame)
        S::SetShown(balanceText, S::SliderText(UIManager::lastBalance));
    else
        S::SetShown(balanceText, GameUtility::FormatNumber(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetAmount()));
    const std::string first = S::Shown(summaryTextA);
    if ((first.empty() || first == W::kNameStrip) && IsAlive(buttonC.Get()))
        buttonC->set_interactable(false);
}

ScriptCoroutine WalletScreen::BalanceLoad()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    ScriptRef<ScriptString> account = OrvexEngine::PlayerPrefs::GetString(ScriptStringNew(W::kAccountPrefKey).Get(), ScriptStringNew("").Get());
    const std::string address = S::Base() + W::kBalancePath + EscapeForPath(account ? ScriptStringToUtf8(account.Get()) : std::string());
    ScriptRef<OrvexEngine::WWW> request = Post(address);
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const auto [error, reply] = TakeReply(request);
    if (!error.empty())
        co_return S::LogError(W::kBalanceErrorLog + ErrorForLog(error, address));
    if (const std::vector<std::string> fields = SplitFields(reply, ','); fields.size() > 5)
        PlayerRegistry::GetInstance()->GetLocalPlayer()->SetAmount(GameUtility::ParseNumber(fields[5]));
}

ScriptCoroutine WalletScreen::Transfer()
{
    namespace S = walletscreen;
    namespace W = WalletLiterals;
    UIManager::GetInstance()->ShowLoading(false, true);
    const std::string amount = S::Typed(amountInput);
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
        if (reply.find(W::kReplyFailA) != std::string::npos)
            S::Message(W::kMsgTransferFailA);
        else if (reply.find(W::kReplyOkTransfer) != std::string::npos)
        {
            ShowSuccess(true);
            S::SetShown(balanceText, S::SliderText(GameUtility::ParseNumber(S::Shown(balanceText)) - GameUtility::ParseNumber(amount)));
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
    const std::string detailShown = S::Shown(optionCopyText);
    const std::string accountShown = S::Shown(optionDetailText);
    std::string detail = TrimBlanks(detailShown);
    std::string account = TrimBlanks(accountShown);
    if (accountShown.find(W::kInfoLineBreak) != std::string::npos)
        account = S::ReplaceAll(accountShown, W::kInfoLineBreak, W::kLineJoin);
    if (detailShown.find(W::kInfoLineBreak) != std::string::npos)
        detail = S::ReplaceAll(detailShown, W::kInfoLineBreak, W::kNameStrip);
    // Every value percent-encoded: a typed '&', '#' or '=' stays inside its value.
    const std::string address = S::Base() + W::kRequestPathA + EscapeForAddress(TrimBlanks(S::Typed(requestAmountInput))) + W::kRequestPathB +
                                EscapeForAddress(TrimBlanks(selectedOption)) + W::kRequestFieldSep + EscapeForAddress(detail) + W::kRequestFieldSep +
                                EscapeForAddress(TrimBlanks(account)) + W::kRequestFieldSep + "1";
    ScriptRef<OrvexEngine::WWW> request = Post(address);
    co_yield ScriptRef<ScriptObject>();
    S::Log(W::kRequestLog + AddressForLog(address));
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    const auto [error, reply] = TakeReply(request);
    // The reply may repeat the account: only the outcome is logged.
    if (error.empty() && reply.find(W::kReplyOkRequest) != std::string::npos)
    {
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
        S::LogError(error.empty() ? std::string(W::kRequestErrorLog) : W::kRequestErrorLog + std::string(": ") + ErrorForLog(error, address));
        S::Message(W::kMsgRequestError);
    }
    UIManager::GetInstance()->HideLoading(true);
}

void RegisterWalletScreenClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "WalletScreen") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<WalletScreen>(image, "", "WalletScreen", api::ScriptClassOf<api::MonoBehaviour>());
    auto field = [klass](const char* name, ScriptClass* type, size_t offset) { ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, offset); };
    ScriptClass* object = api::ScriptClassOf<api::GameObject>();
    ScriptClass* text = api::ScriptClassOf<api::UI::Text>();
    ScriptClass* input = api::ScriptClassOf<api::UI::InputField>();
    ScriptClass* selectable = api::ScriptClassOf<api::UI::Selectable>();
    ScriptClass* sprite = api::ScriptClassOf<api::Sprite>();
    field("amountInput", input, ScriptFieldOffset(&WalletScreen::amountInput));
    field("recipientInput", input, ScriptFieldOffset(&WalletScreen::recipientInput));
    field("summaryTextA", text, ScriptFieldOffset(&WalletScreen::summaryTextA));
    field("summaryTextB", text, ScriptFieldOffset(&WalletScreen::summaryTextB));
    field("summaryTextC", text, ScriptFieldOffset(&WalletScreen::summaryTextC));
    field("balanceText", text, ScriptFieldOffset(&WalletScreen::balanceText));
    field("successDialog", object, ScriptFieldOffset(&WalletScreen::successDialog));
    if (ScriptClass* history = ScriptClassFromName(image, "", "HistoryListView"))
        field("historyList", history, ScriptFieldOffset(&WalletScreen::historyList));
    field("tabBar", object, ScriptFieldOffset(&WalletScreen::tabBar));
    field("transferPage", object, ScriptFieldOffset(&WalletScreen::transferPage));
    field("panelRoot", object, ScriptFieldOffset(&WalletScreen::panelRoot));
    field("altObjectA", object, ScriptFieldOffset(&WalletScreen::altObjectA));
    field("altObjectB", object, ScriptFieldOffset(&WalletScreen::altObjectB));
    field("noDataNotice", object, ScriptFieldOffset(&WalletScreen::noDataNotice));
    field("buttonA", selectable, ScriptFieldOffset(&WalletScreen::buttonA));
    field("buttonB", selectable, ScriptFieldOffset(&WalletScreen::buttonB));
    field("buttonC", selectable, ScriptFieldOffset(&WalletScreen::buttonC));
    field("buttonD", selectable, ScriptFieldOffset(&WalletScreen::buttonD));
    field("profileBadge", api::ScriptClassOf<api::Component>(), ScriptFieldOffset(&WalletScreen::profileBadge));
    field("restoreHeader", ScriptGetCorlibClasses().boolean, ScriptFieldOffset(&WalletScreen::restoreHeader));
    field("tabSpriteNormal", sprite, ScriptFieldOffset(&WalletScreen::tabSpriteNormal));
    field("tabSpriteSelected", sprite, ScriptFieldOffset(&WalletScreen::tabSpriteSelected));
    field("requestPage", object, ScriptFieldOffset(&WalletScreen::requestPage));
    field("kindEightObject", object, ScriptFieldOffset(&WalletScreen::kindEightObject));
    field("extraPage", object, ScriptFieldOffset(&WalletScreen::extraPage));
    field("kindEightHidden", object, ScriptFieldOffset(&WalletScreen::kindEightHidden));
    field("infoTextA", text, ScriptFieldOffset(&WalletScreen::infoTextA));
    field("infoTextB", text, ScriptFieldOffset(&WalletScreen::infoTextB));
    field("infoTextC", text, ScriptFieldOffset(&WalletScreen::infoTextC));
    field("optionDetailText", text, ScriptFieldOffset(&WalletScreen::optionDetailText));
    field("optionCopyText", text, ScriptFieldOffset(&WalletScreen::optionCopyText));
    field("optionDropdown", api::ScriptClassOf<api::UI::Dropdown>(), ScriptFieldOffset(&WalletScreen::optionDropdown));
    field("requestAmountInput", input, ScriptFieldOffset(&WalletScreen::requestAmountInput));
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::Start>(klass, "Start");
    // The named-page handlers take the text a button passes (none reads as the empty name).
    using TextHandler = void (WalletScreen::*)(const std::string&);
    const std::pair<const char*, TextHandler> textHandlers[] = { { "OnButton", &WalletScreen::OnButton },
                                                                 { "SelectTab", &WalletScreen::SelectTab },
                                                                 { "ShowTabContent", &WalletScreen::ShowTabContent },
                                                                 { "ShowExtraPage", &WalletScreen::ShowExtraPage } };
    for (const auto& textHandler : textHandlers)
        ScriptAddMethod(klass, textHandler.first, { ScriptTypeOf(ScriptGetCorlibClasses().string) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                        [handler = textHandler.second](void* target, void** args) {
                            const ScriptString* text = static_cast<ScriptString*>(args[0]);
                            (static_cast<WalletScreen*>(target)->*handler)(text != nullptr ? ScriptStringToUtf8(text) : std::string());
                            return ScriptRef<ScriptObject>();
                        });
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::OpenPanel>(klass, "OpenPanel");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::EnableButtons>(klass, "EnableButtons");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::OnOptionChanged>(klass, "OnOptionChanged");
    // The drop-down's change event passes the new index, which the handler reads itself.
    ScriptAddMethod(klass, WalletLiterals::kOptionChosenMethod, { ScriptTypeOf(ScriptGetCorlibClasses().int32) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass),
                    0, [](void* target, void**) {
                        static_cast<WalletScreen*>(target)->OnOptionChanged();
                        return ScriptRef<ScriptObject>();
                    });
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::SubmitTransfer>(klass, "SubmitTransfer");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::SubmitRequest>(klass, "SubmitRequest");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::RefreshSummary>(klass, "RefreshSummary");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::RefreshHistory>(klass, "RefreshHistory");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::OpenOptionPage>(klass, "OpenOptionPage");
    ScriptAddVoidMethod<WalletScreen, &WalletScreen::CopyOptionText>(klass, "CopyOptionText");
}
} // namespace Game
