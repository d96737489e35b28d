// The session manager's web side: addresses, the version check over the configured servers, the
// version answer, the configuration values and the account poll.
#include "Game/Components/GameWebRequests.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/Shared/TablePresenter.h"
#include "Game/Tables/ThreeCardScreen/AltTableController.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Helpers/WebLoginPanel.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Core/StringUtilities.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Web/TextEncoding.h"
#include "ScriptApi/Web/WWW.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <unordered_map>

namespace Game
{
namespace
{
namespace L = GameLiterals::Services;
namespace api = OrvexEngine;

void Log(const std::string& line)
{
    api::Debug::Log(ScriptStringNew(line.c_str()).Get());
}

std::string Utf8OrEmpty(ScriptString* text)
{
    return text ? ScriptStringToUtf8(text) : std::string();
}

std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    // Blank or empty text has no start position, and passing npos to substr would throw, so it
    // comes back as an empty string.
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r\n\v\f");
    return text.substr(begin, end - begin + 1);
}

std::string FormatOne(const char* format, const std::string& value)
{
    std::string text = format;
    ReplaceAll(text, "{0}", value);
    return text;
}

// The bytes of the text's first UTF-8 character (the first byte alone when it leads nothing).
std::string FirstCharacter(const std::string& text)
{
    if (text.empty())
        return std::string();
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    // The top bits of the lead byte give the length: 0xC3 >> 5 is 0x6, so two bytes; 0xE2 >> 4 is
    // 0xE, so three; 0xF0 >> 3 is 0x1E, so four. A stray continuation byte such as 0xA9 matches
    // none of these and counts as one.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A character cut short by the end of the text is taken as one byte, which also keeps the loop
    // below inside the string.
    if (length > text.size())
        length = 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return text.substr(0, 1);
    return text.substr(0, length);
}

WebHeaders HeadersOf(api::WWW* request)
{
    WebHeaders headers;
    // A request without a header dictionary gives an empty map. OnVersionJson treats that as "no
    // session header" and keeps the old one.
    ScriptRef<api::StringDictionary> dictionary = request->get_responseHeaders();
    if (!dictionary)
        return headers;
    for (int32_t i = 0; i < dictionary->get_Count(); ++i)
        headers[Utf8OrEmpty(dictionary->KeyAt(size_t(i)))] = Utf8OrEmpty(dictionary->ValueAt(size_t(i)));
    return headers;
}

// Compares names without regard to case, because HTTP header names may arrive in any casing while
// the map holds them as received. The result points into the given map, so it is valid only while
// that map lives unchanged.
const std::string* FindHeader(const WebHeaders& headers, const std::string& name)
{
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return &value;
    return nullptr;
}

// The address as it may be logged: up to its query, whose values may be account texts.
std::string LoggableAddress(const std::string& address)
{
    return address.substr(0, address.find('?'));
}
} // namespace

// ---- Addresses -------------------------------------------------------------------------------

const SessionConfig& SessionManager::Config() const
{
    // GetUrl and the version check read the configuration through here, so a session without one
    // raises an error instead of dereferencing null.
    if (!config)
        RaiseNullReferenceError();
    return *config;
}

void SessionManager::SetPingAddress(const std::string& value)
{
    if (!config)
        RaiseNullReferenceError();
    SetSettingsValue(value);
}

const std::string& SessionManager::GetSetting(int32_t number) const
{
    // Settings are numbered from 1, so number 1 is serverTexts[0], the place OnVersionJson fills
    // with the host. Zero, negative numbers and numbers past the size raise an argument error
    // before the index is formed.
    if (number < 1 || number > int32_t(serverTexts.size()))
        RaiseArgumentError(L::kSettingNumberError);
    return serverTexts[size_t(number - 1)];
}

void SessionManager::SetSetting(int32_t number, const std::string& value)
{
    if (number < 1 || number > int32_t(serverTexts.size()))
        RaiseArgumentError(L::kSettingNumberError);
    serverTexts[size_t(number - 1)] = value;
}

void SessionManager::InitBaseUrl() { baseUrl = L::kBuiltInBaseUrl; }

// Joins the two parts as they are, adding no slash. It follows baseUrl, so addresses built after
// the version check go to the server that the check settled on.
std::string SessionManager::GetUrl() const
{
    return baseUrl + Config().requestPath;
}

void SessionManager::ShuffleServers()
{
    if (!config)
        RaiseNullReferenceError();
    std::vector<std::string>& servers = config->servers;
    const int32_t count = int32_t(servers.size());
    for (int32_t i = 0; i < count; ++i)
    {
        // The upper bound is exclusive, so j runs from i to the last place and may be i itself,
        // which leaves the entry where it is. Drawing from i onwards, not from 0, keeps places
        // already settled from being moved again. The configuration's own list is reordered, not a
        // copy.
        const int32_t j = api::Random::Range(i, count);
        std::swap(servers[size_t(i)], servers[size_t(j)]);
    }
}

// ---- Failure dialogs ---------------------------------------------------------------------------

void SessionManager::ShowWebFailure(const std::string& error)
{
    // The tests run in order and a later match overwrites an earlier one, so an error holding both
    // markers shows the text of key C, and one holding neither falls back to key A.
    const char* key = L::kWebFailureKeyA;
    if (error.find(L::kWebFailureMarker1) != std::string::npos)
        key = L::kWebFailureKeyB;
    if (error.find(L::kWebFailureMarker2) != std::string::npos)
        key = L::kWebFailureKeyC;
    UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(key), &SessionManager::ReturnToEntryScene);
}

bool SessionManager::ReturnToEntryScene()
{
    SceneLoader::GetInstance()->LoadEntryScene();
    return true;
}

bool SessionManager::Quit()
{
    api::Application::Quit();
    return true;
}

// ---- The version check -------------------------------------------------------------------------

ScriptCoroutine SessionManager::CheckVersion() { return VersionCheckRoutine(); }

void SessionManager::CheckVersionJson(const std::string& address)
{
    StartCoroutine(JsonVersionRoutine(address));
}

// Tries the shuffled servers one at a time, suspended on each request until it is done, and stops
// at the first that returns no error. With an empty list the loop body does not run: no dialog
// appears and versionCheckPending stays as it was.
ScriptCoroutine SessionManager::VersionCheckRoutine()
{
    // Held in the coroutine's frame, this reference keeps the component alive across the co_yield,
    // after which members are used again.
    ScriptRef<api::MonoBehaviour> keep(this);
    ShuffleServers();
    for (size_t i = 0; i < Config().servers.size(); ++i)
    {
        // Must come before GetUrl, which builds on baseUrl. The value is left in place afterwards,
        // so the server that answered serves all later addresses; if all fail, the last one tried
        // remains.
        baseUrl = Config().servers[i];
        const std::string address = GetUrl() + L::kVersionPath;
        Log(L::kVersionCheckLine + address);
        ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(address.c_str()).Get());
        co_yield ScriptRef<ScriptObject>(request.Get());
        const std::string error = Utf8OrEmpty(request->get_error().Get());
        if (error.empty())
        {
            // An answer without a transport error ends the search, even when OnVersionJson finds
            // it unreadable and changes nothing.
            OnVersionJson(Utf8OrEmpty(request->get_text().Get()), HeadersOf(request.Get()));
            co_return;
        }
        // Only the last server's failure reaches the player.
        if (i + 1 == Config().servers.size())
            ShowWebFailure(error);
    }
}

// The address is taken by value because the coroutine outlives the call that starts it: a
// reference to the caller's string could dangle once the routine is suspended.
ScriptCoroutine SessionManager::JsonVersionRoutine(std::string address)
{
    ScriptRef<api::MonoBehaviour> keep(this);
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(address.c_str()).Get());
    co_yield ScriptRef<ScriptObject>(request.Get());
    const std::string error = Utf8OrEmpty(request->get_error().Get());
    if (error.empty())
        OnVersionJson(Utf8OrEmpty(request->get_text().Get()), HeadersOf(request.Get()));
    else
        ShowWebFailure(error);
}

// Works in three stages. The shared value, image base, table addresses and session header are
// stored for any readable answer; then a different version or a set stop flag ends in a dialog;
// only after both tests are the zone, server texts and page settings written.
void SessionManager::OnVersionJson(const std::string& text, const WebHeaders& headers)
{
    const std::optional<VersionAnswer> answer = ParseVersionAnswer(text);
    if (!answer)
        return;
    const bool differs = answer->version != GetAppVersion();
    GlobalSettings::versionValue = answer->sharedValue;
    const std::string& imageBase = answer->imageBase;
    // rfind with position 0 is a "starts with" test. An image base that begins with the prefix is
    // kept whole, and any other text, even one with the prefix further in, is wrapped in head and
    // tail.
    avatarImageBase = imageBase.rfind(L::kImageBasePrefix, 0) == 0 ? imageBase : L::kImageBaseHead + imageBase + L::kImageBaseTail;
    AltTableController::ApplySessionSettings(baseUrl, avatarImageBase);
    TablePresenter::ApplySessionSettings(baseUrl);
    UIManager::GetInstance()->HideLoading(true);
    if (const std::string* header = headers.empty() ? nullptr : FindHeader(headers, L::kSessionHeaderName))
    {
        sessionHeader = *header;
        // The header is kept whole for sending back, while the key is cut from a copy. Trimming
        // comes last because blanks beside a fragment reach the ends only once it is removed:
        // fragment 1, "  tok42 ", fragment 2 gives "tok42".
        std::string key = *header;
        ReplaceAll(key, L::kSessionFragment1, "");
        ReplaceAll(key, L::kSessionFragment2, "");
        sessionKey = Trim(key);
    }
    if (differs)
    {
        // The version is tested before the stop flag, so an answer with both shows the update
        // text. The app id is captured by value because the button is pressed after the answer is
        // gone. versionCheckPending stays set on this path and on the stop path.
        UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(L::kVersionUpdateKey) + FormatOne(L::kVersionFormat, answer->version),
                                                          [appId = answer->appId] { return OpenStorePage(appId); });
        return;
    }
    if (answer->stopFlag == 1)
    {
        UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(L::kVersionStopKey), &SessionManager::Quit);
        return;
    }
    // Game kinds in the list keep the Zone they already have; for the others the answer's zone
    // replaces it, even when it is empty.
    const int32_t kind = GetGameKind();
    if (std::find(std::begin(L::kZoneKeepingGameKinds), std::end(L::kZoneKeepingGameKinds), kind) == std::end(L::kZoneKeepingGameKinds))
        Zone = answer->zone;
    // The host has to be in place before the next line copies the whole set into GlobalSettings,
    // or the copy would carry the old first text.
    serverTexts[0] = host;
    GlobalSettings::serverTexts = serverTexts;
    versionCheckPending = false;
    if (!answer->pageText.empty())
    {
        GlobalSettings::pageText = answer->pageText;
        Log(L::kPageTextLine + answer->pageText);
        // The page's text is kept from the last answer that named one; an answer without one
        // only disables the page.
        WebLoginPanel::pageUrl = answer->pageText;
    }
    if (WebLoginPanel* panel = WebLoginPanel::Instance())
        panel->set_enabled(!answer->pageText.empty());
}

// ---- Configuration values ------------------------------------------------------------------------

void SessionManager::ApplyConfigValues(const std::vector<PollEntry>& entries)
{
    // Built once, on the first call, and maps each key text to its index in kConfigKeys, which is
    // then the index into kValueOfKey.
    static const std::unordered_map<std::string, int32_t> keys = [] {
        std::unordered_map<std::string, int32_t> table;
        for (int32_t i = 0; i < 12; ++i)
            table.emplace(L::kConfigKeys[i], i);
        return table;
    }();
    // Key number to the configuration value it sets (K10 is retired).
    static constexpr int32_t kValueOfKey[12] = {3, 4, 6, 7, 8, 9, 10, 5, 1, 2, 0, 11};
    for (const PollEntry& entry : entries)
    {
        auto found = keys.find(entry.key);
        if (found == keys.end())
            continue;
        // Text that is not a number, or is out of range for 32 bits, becomes 0 and is still
        // stored, so a bad value switches to 0 instead of leaving the old setting.
        const int32_t number = ParseInt32OrZero(entry.value);
        if (found->second == 10)
        {
            api::Debug::LogWarning(ScriptStringNew(FormatOne(L::kRetiredConfigKeyWarning, entry.key).c_str()).Get());
            continue;
        }
        // The key at index 0 sets value 3 and the key at index 8 sets value 1. Entries are applied
        // in order, so a repeated key ends with its last value. The retired index 10 has already
        // left the loop, and its 0 in the table goes unread.
        GlobalSettings::ConfigSwitch(kValueOfKey[found->second]) = number;
    }
}

// ---- Avatars ------------------------------------------------------------------------------------

std::string SessionManager::AvatarUrlFor(const std::string& name, int64_t ticks)
{
    if (name.empty())
        return std::string();
    // The name is the player's own text: escaped, it stays the two path parts it is meant to be,
    // and its first character is a whole character, not the first byte of one.
    return avatarImageBase + EscapeForPath(FirstCharacter(name)) + L::kAvatarSeparator + EscapeForPath(name) + L::kAvatarSuffix + std::to_string(ticks);
}

std::string SessionManager::AvatarUrlNow(const std::string& name)
{
    // Ticks from 0001-01-01 to the Unix epoch, then 10,000,000 a second.
    constexpr int64_t kEpochTicks = 621355968000000000LL;
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A tick is 100 nanoseconds, hence the division. Because the time goes into the address, calls
    // at different ticks give different addresses and a cached picture is not reused.
    const int64_t ticks = kEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
    return AvatarUrlFor(name, ticks);
}

std::string SessionManager::GetAvatarUrl() const
{
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    return registry->HasLocalPlayer() ? AvatarUrlNow(registry->GetLocalPlayer()->GetName()) : std::string();
}

// ---- The account profile ------------------------------------------------------------------------

std::string SessionManager::ProfileAddress(const std::string& userName, bool specialAccount) const
{
    return GetUrl() + (specialAccount ? L::kSpecialProfilePath : L::kProfilePath) + EscapeForPath(userName);
}

// Nothing is written until the whole text has parsed, so false means the session is unchanged.
// Optional fields missing from the answer leave their old values, unlike ApplyPollAnswer, which
// overwrites all of its account fields.
bool SessionManager::ApplyProfileAnswer(const std::string& text)
{
    const std::optional<ProfileAnswer> answer = ParseProfileAnswer(text);
    if (!answer)
        return false;
    if (GetGameKind() != L::kProfileKeepsImageBaseKind)
    {
        // Stored as parsed, without the head and tail that OnVersionJson may add, and passed on to
        // the tables, which hold their own settings.
        avatarImageBase = answer->imageBase;
        AltTableController::ApplySessionSettings(baseUrl, avatarImageBase);
    TablePresenter::ApplySessionSettings(baseUrl);
    }
    webText = answer->webText;
    webAmount = answer->webAmount;
    ApplyConfigValues(answer->settings);
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    if (answer->webNumber)
        webNumber = *answer->webNumber;
    if (answer->amount)
        registry->GetLocalPlayer()->SetAmount(*answer->amount);
    if (answer->registryText1)
        registry->startupText1 = *answer->registryText1;
    if (answer->registryText4)
        registry->startupText4 = *answer->registryText4;
    if (answer->registryText2)
        registry->startupText2 = *answer->registryText2;
    if (answer->registryText3)
        registry->startupText3 = *answer->registryText3;
    return true;
}

// ---- Web requests and the poll -------------------------------------------------------------------

ScriptCoroutine SessionManager::SendWebRequest(std::string address, std::shared_ptr<const WebQuery> form,
                                               std::shared_ptr<const std::string> body, std::shared_ptr<const WebHeaders> headers,
                                               std::function<void(api::WWW*)> callback, bool logAddress)
{
    // A null form or an empty address ends the routine without a request and without calling the
    // callback. An empty form is accepted and adds nothing to the address.
    if (!form || address.empty())
        co_return;
    // Pairs are appended directly, so an address used with a filled form must already end in "?".
    // For example "/q?" with name "a b" becomes "/q?name=a+b".
    std::string url = address;
    bool first = true;
    for (const auto& [name, value] : *form)
    {
        if (!first)
            url += L::kQueryPairSeparator;
        url += EscapeForAddress(name) + L::kQueryEquals + EscapeForAddress(value);
        first = false;
    }
    ScriptRef<api::WWW> request;
    // Both a body and headers are needed for the request that posts bytes; otherwise the plain
    // request is made from the address alone.
    if (body && headers)
    {
        ScriptRef<api::StringDictionary> dictionary = api::StringDictionary::New();
        for (const auto& [name, value] : *headers)
            dictionary->set_Item(ScriptStringNew(name.c_str()).Get(), ScriptStringNew(value.c_str()).Get());
        ScriptRef<ScriptArray> bytes = api::NewByteArray(reinterpret_cast<const uint8_t*>(body->data()), body->size());
        request = api::WWW::New(ScriptStringNew(url.c_str()).Get(), bytes.Get(), dictionary.Get());
    }
    else
        request = api::WWW::New(ScriptStringNew(url.c_str()).Get());
    while (!request->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    // The query is left out: it carries account values.
    if (logAddress)
        api::Debug::LogError(ScriptStringNew(LoggableAddress(url).c_str()).Get());
    // Called once the request is done, whether it succeeded or failed, so the callback has to look
    // at get_error itself.
    if (callback)
        callback(request.Get());
}

void SessionManager::StartPolling(const std::string& text, bool flag)
{
    pollText = text;
    pollFlag = flag;
    GlobalSettings::entryList.reset();
    ScriptRef<ScriptString> name = ScriptStringNew("Poll");
    // Cancelling first keeps a second call from leaving two timers running. The new one starts
    // without delay and repeats every 60 seconds, finding the method by the name "Poll", so
    // renaming that method means changing this text too.
    if (IsInvoking(name.Get()))
        CancelInvoke(name.Get());
    InvokeRepeating(name.Get(), 0.0f, 60.0f);
}

void SessionManager::Poll()
{
    StartCoroutine(PollRoutine());
}

ScriptCoroutine SessionManager::PollRoutine()
{
    ScriptRef<api::MonoBehaviour> keep(this);
    const std::string address = GetUrl() + FormatOne(L::kPollPath, pollFlag ? L::kPollVariant2 : L::kPollVariant1) + "?";
    auto headers = std::make_shared<WebHeaders>();
    if (!sessionHeader.empty())
        (*headers)[L::kSessionHeaderName] = sessionHeader;
    auto form = std::make_shared<WebQuery>(WebQuery{{L::kPollAccountParameter, pollText}});
    // The account goes in the query; the single zero byte is there so that SendWebRequest has a
    // body and, together with the headers, posts. Headers are passed even when no session header
    // is known.
    auto body = std::make_shared<std::string>(1, '\0');
    // The nested routine is yielded, not started separately, so that this routine, and with it the
    // reference that keeps the component alive, lasts until the callback using this has run.
    ScriptRef<ScriptObject> nested(
        SendWebRequest(address, form, body, headers, [this](api::WWW* request) { OnPollAnswer(request); }).ToEnumerator().Get());
    co_yield nested;
}

void SessionManager::OnPollAnswer(api::WWW* request)
{
    const std::string error = Utf8OrEmpty(request->get_error().Get());
    if (!error.empty())
    {
        // Of the failures, only a time-out interrupts the player. Others are dropped without a
        // change, and the repeating timer tries again.
        if (error.find(L::kWebFailureMarker1) != std::string::npos)
            UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(L::kWebFailureKeyB), &SessionManager::ReturnToEntryScene);
        return;
    }
    ApplyPollAnswer(Utf8OrEmpty(request->get_text().Get()));
}

void SessionManager::ApplyPollAnswer(const std::string& text)
{
    const std::optional<PollData> data = ParsePollAnswer(text);
    if (!data)
        return;
    webText = data->accountText;
    webAmount = double(data->accountInteger);
    webNumber = data->accountNumber;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    registry->GetLocalPlayer()->SetAmount(data->balance);
    registry->startupText1 = data->registryText1;
    registry->startupText4 = data->registryText4;
    registry->startupText2 = data->registryText2;
    GlobalSettings::answerText = data->sharedText;
    registry->startupText3 = data->registryText3;
    // A missing list clears the stored entries, although the account fields above are already
    // applied. An empty list is different: it continues and yields a list with just the appended
    // entry.
    if (!data->entries)
    {
        GlobalSettings::entryList.reset();
        return;
    }
    const std::vector<PollEntry>& entries = *data->entries;
    ApplyConfigValues(entries);
    std::vector<GameEntry> list;
    list.reserve(entries.size() + 1);
    for (const PollEntry& entry : entries)
        list.push_back({entry.key, entry.value, entry.position});
    // The extra entry takes the next position after the received ones, so three entries at 0 to 2
    // give it "3". It uses startupText4, which must already hold this answer's value.
    list.push_back({L::kPollAppendedEntryKey, registry->startupText4, std::to_string(entries.size())});
    GlobalSettings::entryList = std::move(list);
}
} // namespace Game
