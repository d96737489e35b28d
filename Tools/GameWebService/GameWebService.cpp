#include "Tools/GameWebService/GameWebService.h"

#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Tools/GameWebService/HomeAnswers.h"
#include "Tools/GameWebService/WalletAnswers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gamewebservice
{
namespace
{
bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

std::string JsonQuote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (u < 0x20)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(u));
            out += escape;
        }
        else
            out += c;
    }
    return out + "\"";
}

const char* ReasonOf(int status)
{
    switch (status)
    {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return status < 400 ? "OK" : "Error";
    }
}
} // namespace

// ---- Requests and answers ------------------------------------------------------------------

std::map<std::string, std::string> ParseUrlEncoded(const std::string& text)
{
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        if (!pair.empty())
        {
            const size_t equals = pair.find('=');
            const std::string name = pair.substr(0, equals);
            const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
            values[PercentDecode(name, true)] = PercentDecode(value, true);
        }
        start = end + 1;
    }
    return values;
}

std::string WebRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (EqualsNoCase(key, name))
            return value;
    return {};
}

bool WebRequest::HasHeader(const std::string& name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return EqualsNoCase(h.first, name); });
}

std::map<std::string, std::string> WebRequest::QueryValues() const
{
    return ParseUrlEncoded(query);
}

std::map<std::string, std::string> WebRequest::FormValues() const
{
    return ParseUrlEncoded(body);
}

std::string WebRequest::Value(const std::string& name) const
{
    const auto query = QueryValues();
    if (auto found = query.find(name); found != query.end())
        return found->second;
    const auto form = FormValues();
    if (auto found = form.find(name); found != form.end())
        return found->second;
    return {};
}

WebAnswer WebAnswer::Json(std::string body)
{
    WebAnswer answer;
    answer.body = std::move(body);
    return answer;
}

WebAnswer WebAnswer::Text(std::string body)
{
    WebAnswer answer;
    answer.contentType = "text/plain; charset=utf-8";
    answer.body = std::move(body);
    return answer;
}

WebAnswer WebAnswer::Status(int status, std::string body)
{
    WebAnswer answer = Text(std::move(body));
    answer.status = status;
    return answer;
}

WebAnswer WebAnswer::Drop()
{
    WebAnswer answer;
    answer.dropConnection = true;
    return answer;
}

ptrdiff_t ParseWebRequest(const char* data, size_t size, WebRequest* out)
{
    const std::string_view text(data, size);
    const size_t headEnd = text.find("\r\n\r\n");
    if (headEnd == std::string_view::npos)
        return size > GameWebService::kMaxHead ? -1 : 0;
    if (headEnd > GameWebService::kMaxHead)
        return -1;
    WebRequest request;
    const std::string_view head = text.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = space1 == std::string_view::npos ? space1 : requestLine.find(' ', space1 + 1);
    if (space1 == std::string_view::npos || space2 == std::string_view::npos || space1 == 0 || space2 == space1 + 1)
        return -1;
    if (requestLine.substr(space2 + 1).rfind("HTTP/1.", 0) != 0)
        return -1;
    request.method = std::string(requestLine.substr(0, space1));
    request.target = std::string(requestLine.substr(space1 + 1, space2 - space1 - 1));
    const size_t question = request.target.find('?');
    request.path = PercentDecode(request.target.substr(0, question), false);
    if (question != std::string::npos)
        request.query = request.target.substr(question + 1);
    size_t length = 0;
    while (lineEnd != std::string_view::npos)
    {
        const size_t next = head.find("\r\n", lineEnd + 2);
        const std::string_view line = head.substr(lineEnd + 2, next == std::string_view::npos ? std::string_view::npos : next - lineEnd - 2);
        lineEnd = next;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return -1;
        std::string name(line.substr(0, colon));
        std::string value = Trim(std::string(line.substr(colon + 1)));
        if (EqualsNoCase(name, "Transfer-Encoding"))
            return -1; // chunked bodies are not spoken here; the game sends lengths
        if (EqualsNoCase(name, "Content-Length"))
        {
            if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }) || value.size() > 9)
                return -1;
            length = size_t(std::strtoul(value.c_str(), nullptr, 10));
            if (length > GameWebService::kMaxBody)
                return -1;
        }
        request.headers.emplace_back(std::move(name), std::move(value));
    }
    const size_t bodyStart = headEnd + 4;
    if (size < bodyStart + length)
        return 0;
    request.body.assign(data + bodyStart, length);
    *out = std::move(request);
    return ptrdiff_t(bodyStart + length);
}

std::string FormatWebAnswer(const WebAnswer& answer)
{
    char line[128];
    std::snprintf(line, sizeof line, "HTTP/1.1 %d %s\r\n", answer.status, ReasonOf(answer.status));
    std::string out = line;
    out += "Content-Type: " + answer.contentType + "\r\n";
    for (const auto& [name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += answer.body;
    return out;
}

// ---- Accounts ------------------------------------------------------------------------------

Account DemoAccount(const std::string& name, const std::string& password) { return Account{ name, password, 0, kStartBalance, {} }; }

double AccountBalance(const GameWebServiceOptions& options, const Account& account)
{
    if (options.ledgerFile.empty())
        return account.balance;
    const std::optional<int64_t> kept = gameserver::ReadKeptBalance(options.ledgerFile, account.name);
    return kept ? double(*kept) : account.balance;
}

bool ParseAccountOption(const std::string& text, Account* out)
{
    const size_t first = text.find(':');
    if (first == std::string::npos)
        return false;
    const size_t second = text.find(':', first + 1);
    Account account = DemoAccount(text.substr(0, first), std::string());
    account.password = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos)
    {
        const char* balance = text.c_str() + second + 1;
        char* end = nullptr;
        // strtod reads leading spaces, "inf" and "nan" too: none of them is a balance.
        const double value = std::strtod(balance, &end);
        if (!balance[0] || std::isspace(static_cast<unsigned char>(balance[0])) || *end || !std::isfinite(value))
            return false;
        account.balance = value;
    }
    *out = std::move(account);
    return true;
}

Account& AccountStore::Add(Account account)
{
    if (account.id == 0)
        account.id = m_NextId;
    m_NextId = std::max(m_NextId, account.id + 1);
    const std::string name = account.name;
    Account& stored = m_Accounts[name];
    stored = std::move(account);
    return stored;
}

Account* AccountStore::Find(const std::string& name)
{
    auto found = m_Accounts.find(name);
    return found == m_Accounts.end() ? nullptr : &found->second;
}

const Account* AccountStore::Find(const std::string& name) const
{
    auto found = m_Accounts.find(name);
    return found == m_Accounts.end() ? nullptr : &found->second;
}

std::vector<std::string> AccountStore::Names() const
{
    std::vector<std::string> names;
    for (const auto& [name, account] : m_Accounts)
        names.push_back(name);
    return names;
}

const Account* AccountStore::SignIn(const std::string& name, const std::string& password) const
{
    const Account* account = Find(name);
    return account && account->password == password ? account : nullptr;
}

// ---- The server ----------------------------------------------------------------------------

// One request per connection: the answer is sent and the connection closes once it is flushed.
class GameWebService::Connections : public gameserver::ConnectionHandler
{
public:
    Connections(GameWebService& service, gameserver::ServerLoop& loop) : m_Service(service), m_Loop(loop) {}
    void OnOpen(gameserver::ConnectionId) override {}
    ptrdiff_t OnData(gameserver::ConnectionId id, const uint8_t* data, size_t size) override
    {
        WebRequest request;
        const ptrdiff_t used = ParseWebRequest(reinterpret_cast<const char*>(data), size, &request);
        if (used < 0)
        {
            const std::string bad = FormatWebAnswer(WebAnswer::Status(400, "bad request"));
            m_Loop.Send(id, reinterpret_cast<const uint8_t*>(bad.data()), bad.size());
            m_Loop.CloseWhenFlushed(id);
            return ptrdiff_t(size);
        }
        if (used == 0)
            return 0;
        const WebAnswer answer = m_Service.Answer(request);
        if (answer.dropConnection)
            return -1;
        const std::string bytes = FormatWebAnswer(answer);
        m_Loop.Send(id, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        m_Loop.CloseWhenFlushed(id);
        return ptrdiff_t(size); // anything after the one request is ignored
    }
    void OnClose(gameserver::ConnectionId) override {}

private:
    GameWebService& m_Service;
    gameserver::ServerLoop& m_Loop;
};

GameWebService::GameWebService(GameWebServiceOptions options) : m_Options(std::move(options))
{
    AddBuiltInPaths();
    AddNewerSignInPaths(*this, m_Options);
}

GameWebService::~GameWebService()
{
    Stop();
}

bool GameWebService::Start(std::string* error)
{
    if (m_Loop)
        return true;
    m_Loop = std::make_unique<gameserver::ServerLoop>();
    m_Connections = std::make_unique<Connections>(*this, *m_Loop);
    const int listener = m_Loop->Listen(m_Options.host, m_Options.port, m_Connections.get(), error);
    if (listener < 0 || !m_Loop->Start())
    {
        if (error && error->empty())
            *error = "the event loop did not start";
        m_Loop.reset();
        m_Connections.reset();
        return false;
    }
    m_Port = m_Loop->ListenerPort(listener);
    return true;
}

void GameWebService::Stop()
{
    if (!m_Loop)
        return;
    m_Loop->Stop();
    m_Loop.reset();
    m_Connections.reset();
}

std::string GameWebService::BaseUrl() const
{
    return "http://" + m_Options.host + ":" + std::to_string(m_Port);
}

void GameWebService::AddPath(const std::string& path, PathHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Handlers[path] = std::move(handler);
}

void GameWebService::AddPathPrefix(const std::string& prefix, PathHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_PrefixHandlers[prefix] = std::move(handler);
}

void GameWebService::ScriptNext(const std::string& path, WebAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Scripts[path].push_back(std::move(answer));
}

void GameWebService::ClearScripts()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Scripts.clear();
}

void GameWebService::WithState(const std::function<void(ServiceState&)>& change)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    ServiceState state{m_Options, m_Accounts};
    change(state);
}

void GameWebService::AddAccount(Account account)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Accounts.Add(std::move(account));
}

std::vector<WebRequest> GameWebService::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return {m_Requests.begin(), m_Requests.end()};
}

std::vector<WebRequest> GameWebService::RequestsFor(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<WebRequest> out;
    for (const WebRequest& request : m_Requests)
        if (request.path == path)
            out.push_back(request);
    return out;
}

size_t GameWebService::RequestCount(const std::string& path) const
{
    return RequestsFor(path).size();
}

void GameWebService::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Requests.clear();
}

WebAnswer GameWebService::Answer(const WebRequest& request)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Requests.size() >= kRecordLimit)
        m_Requests.pop_front();
    m_Requests.push_back(request);
    if (auto script = m_Scripts.find(request.path); script != m_Scripts.end() && !script->second.empty())
    {
        WebAnswer answer = std::move(script->second.front());
        script->second.pop_front();
        return answer;
    }
    ServiceState state{m_Options, m_Accounts};
    if (auto handler = m_Handlers.find(request.path); handler != m_Handlers.end())
        return handler->second(request, state);
    // The longest prefix comes last among the ones that match in the ordered map.
    const PathHandler* best = nullptr;
    for (const auto& [prefix, handler] : m_PrefixHandlers)
        if (request.path.compare(0, prefix.size(), prefix) == 0)
            best = &handler;
    return best ? (*best)(request, state) : WebAnswer::Status(404, "not found");
}

// ---- Built-in answers ------------------------------------------------------------------------

void GameWebService::AddBuiltInPaths()
{
    using namespace GameLiterals::Services;
    const std::string api = kWebRequestPath;

    // The version answer, with the session header the later requests send back.
    m_Handlers[api + kVersionPath] = [this](const WebRequest&, ServiceState& state) {
        const GameWebServiceOptions& o = state.options;
        std::string json = "{";
        json += JsonQuote(kVersionMemberVersion) + ":" + JsonQuote(o.version) + ",";
        json += JsonQuote(kVersionMemberZoneRecord) + ":{" + JsonQuote(kZoneRecordMemberLabel) + ":" + JsonQuote("main") + "," +
                JsonQuote(kZoneRecordMemberZone) + ":" + JsonQuote(o.zone) + "},";
        json += JsonQuote(kVersionMemberStopFlag) + ":" + std::to_string(o.stopFlag) + ",";
        json += JsonQuote(kVersionMemberImageBase) + ":" + JsonQuote(o.imageBase) + ",";
        json += JsonQuote(kVersionMemberAppId) + ":" + JsonQuote(o.appId) + ",";
        json += JsonQuote(kVersionMemberSharedValue) + ":" + (o.sharedValueJson.empty() ? "{}" : o.sharedValueJson) + ",";
        json += JsonQuote(kVersionMemberPageText) + ":" + JsonQuote(o.pageText) + "}";
        WebAnswer answer = WebAnswer::Json(std::move(json));
        const std::string value = o.sessionValue.empty()
                                      ? std::string(kSessionFragment1) + "s" + std::to_string(m_NextToken++) + kSessionFragment2
                                      : o.sessionValue;
        answer.headers.emplace_back(kSessionHeaderName, value);
        return answer;
    };

    // The record lists: the board's tabs by GET, the history queries by POST with the session header.
    const auto listAnswer = [](const std::string& list, const ServiceState& state) {
        const auto found = state.options.recordLists.find(list);
        return found != state.options.recordLists.end() ? WebAnswer::Text(found->second) : WebAnswer::Status(404);
    };
    for (const char* board : GameLiterals::UIFramework::kBoardPaths)
    {
        const std::string list = std::string(GameLiterals::UIFramework::kBoardPathPrefix) + board;
        m_Handlers[api + list] = [list, listAnswer](const WebRequest&, ServiceState& state) { return listAnswer(list, state); };
    }
    for (const char* query : { GameLiterals::UIFramework::kHistoryPathA, GameLiterals::UIFramework::kHistoryPathBFirst,
                               GameLiterals::UIFramework::kHistoryPathC })
    {
        const std::string target = query;
        const std::string list = target.substr(0, target.find('?'));
        m_Handlers[api + list] = [list, listAnswer](const WebRequest& request, ServiceState& state) {
            if (request.Header(GameLiterals::Services::kSessionHeaderName).empty())
                return WebAnswer::Status(401);
            return listAnswer(list, state);
        };
    }
    // The account poll (both variants): the account named by the account parameter, its
    // currency label and rate (the session's, which the player header converts the balance
    // with: the account's "currency" and "rate" values, by default the game's own chips at 1),
    // its balance, and its "entries" value (a JSON array, written as it is) as the
    // configuration entries. An unknown account gets an answer without its data record.
    const auto poll = [](const WebRequest& request, ServiceState& state) {
        const Account* account = state.accounts.Find(request.Value(kPollAccountParameter));
        if (!account)
            return WebAnswer::Json("{}");
        auto value = [account](const char* name) {
            auto found = account->values.find(name);
            return found == account->values.end() ? std::string() : found->second;
        };
        const std::string entries = value(kPollMemberEntries);
        std::string json = "{" + JsonQuote(kPollMemberData) + ":{";
        const std::string currency = value("currency"), rate = value("rate");
        json += JsonQuote(kPollMemberAccountText) + ":" + JsonQuote(currency.empty() ? GameLiterals::Services::kCurrencyLabelNative : currency) + ",";
        json += JsonQuote(kPollMemberAccountInteger) + ":" + (rate.empty() ? std::string("1") : std::to_string(std::atoll(rate.c_str()))) + ",";
        json += JsonQuote(kPollMemberEntries) + ":" + (entries.empty() ? "[]" : entries) + ",";
        json += JsonQuote(kPollMemberAccountNumber) + ":" + std::to_string(account->id) + ",";
        char balance[64];
        std::snprintf(balance, sizeof balance, "%.17g", AccountBalance(state.options, *account));
        json += JsonQuote(kPollMemberBalance) + ":" + balance;
        for (const char* name : {kPollMemberRegistryText1, kPollMemberRegistryText4, kPollMemberRegistryText2, kPollMemberSharedText,
                                 kPollMemberRegistryText3})
            json += "," + JsonQuote(name) + ":" + JsonQuote(value(name));
        return WebAnswer::Json(json + "}}");
    };
    // The account profile: "/api/profile/<name>" (and the special account's path) answers the
    // account's "profile" value, its comma-separated fields as written; 404 for an unknown name.
    const auto profile = [](size_t prefixLength) {
        return [prefixLength](const WebRequest& request, ServiceState& state) {
            const Account* account = state.accounts.Find(request.path.substr(prefixLength));
            if (!account)
                return WebAnswer::Status(404, "no such account");
            auto found = account->values.find("profile");
            return WebAnswer::Text(found == account->values.end() ? std::string() : found->second);
        };
    };
    m_PrefixHandlers[api + kProfilePath] = profile(api.size() + std::strlen(kProfilePath));
    m_PrefixHandlers[api + kSpecialProfilePath] = profile(api.size() + std::strlen(kSpecialProfilePath));

    // The network check's address: its page holds the marker the check looks for.
    m_Handlers[api + kNetworkCheckPath] = [](const WebRequest&, ServiceState&) { return WebAnswer::Text(kNetworkCheckMarker); };
    // The older client's login notice (a form of the name and the credential): taken, not checked.
    m_Handlers[api + kLoginNoticePath] = [](const WebRequest&, ServiceState&) { return WebAnswer::Text("ok"); };
    for (const char* variant : {kPollVariant1, kPollVariant2})
    {
        std::string path = kPollPath;
        path.replace(path.find("{0}"), 3, variant);
        m_Handlers[api + path] = poll;
    }

    // The fixed account's web sign-in: one path, two form posts. The first carries the account
    // (user and password, checked against the accounts), the second the account's numeric code
    // (checked against options.fixedAccountCode). "ok", or 403.
    m_Handlers[api + GameLiterals::FixedAccount::kWebPath] = [](const WebRequest& request, ServiceState& state) {
        namespace F = GameLiterals::FixedAccount;
        const std::map<std::string, std::string> form = request.FormValues();
        const auto value = [&form](const char* name) {
            auto found = form.find(name);
            return found == form.end() ? std::string() : found->second;
        };
        if (form.count(F::kFieldCode) != 0)
            return value(F::kFieldCode) == state.options.fixedAccountCode ? WebAnswer::Text("ok") : WebAnswer::Status(403, "bad code");
        return state.accounts.SignIn(value(F::kFieldUser), value(F::kFieldPassword)) != nullptr ? WebAnswer::Text("ok")
                                                                                              : WebAnswer::Status(403, "bad account");
    };

    // Room creation: a new room on the configured room server, named after the entry, numbered
    // from the options' next number: "ok#name#number#host:port#pair#pair".
    m_Handlers[api + GameLiterals::Home::kCreateRoomPath] = [](const WebRequest& request, ServiceState& state) {
        GameWebServiceOptions& o = state.options;
        const std::string name = request.Value("entry").empty() ? "room" : request.Value("entry");
        return WebAnswer::Text("ok#" + name + "#" + std::to_string(o.nextRoomNumber++) + "#" + o.roomHost + ":" +
                               std::to_string(o.roomPort) + "#" + o.roomPairs);
    };
    // The password change: the account whose password is the old one takes the new one when the
    // confirmation matches and the new one has at least four characters. The answer names the
    // outcome by its marker after a status part ("status#MARKER").
    m_Handlers[api + GameLiterals::Home::kPasswordPath] = [](const WebRequest& request, ServiceState& state) {
        namespace H = GameLiterals::Home;
        const std::string oldPassword = request.Value(H::kPasswordOldParameter);
        const std::string newPassword = request.Value(H::kPasswordNewParameter);
        const std::string confirmation = request.Value(H::kPasswordConfirmParameter);
        auto answer = [](int marker) { return WebAnswer::Text(std::string("status#") + H::kPasswordMarkers[marker]); };
        if (newPassword != confirmation)
            return answer(2);
        Account* found = nullptr;
        for (const std::string& name : state.accounts.Names())
            if (Account* account = state.accounts.Find(name); account && account->password == oldPassword && !oldPassword.empty())
                found = account;
        if (found == nullptr)
            return answer(0);
        if (newPassword.size() < 4)
            return answer(3);
        found->password = newPassword;
        return answer(1);
    };
    // The required value (a form of name, value and mode): accepted with an empty answer when the
    // account exists and the value is its "requiredValue" (any non-empty value when it has none).
    m_Handlers[api + GameLiterals::SignIn::kRequiredValuePath] = [](const WebRequest& request, ServiceState& state) {
        namespace S = GameLiterals::SignIn;
        const Account* account = state.accounts.Find(request.Value(S::kNameField));
        const std::string value = request.Value(S::kValueField);
        if (account == nullptr || value.empty())
            return WebAnswer::Text("refused");
        const auto wanted = account->values.find("requiredValue");
        return WebAnswer::Text(wanted == account->values.end() || wanted->second == value ? "" : "refused");
    };
    // The account input: the optional form sets the account's "accountInput" value ("OK"); the
    // required step checks it: "OK" when it matches, else the count of failed tries as a plain
    // number, and "LOCKED" from the fifth.
    m_Handlers[api + GameLiterals::SignIn::kAccountSetServicePath] = [](const WebRequest& request, ServiceState& state) {
        namespace S = GameLiterals::SignIn;
        Account* account = state.accounts.Find(request.Value(S::kAccountNameParameter));
        if (account == nullptr)
            return WebAnswer::Text("unknown");
        account->values["accountInput"] = request.Value(S::kAccountValueParameter);
        return WebAnswer::Text(S::kAccountSuccess);
    };
    m_Handlers[api + GameLiterals::SignIn::kAccountCheckServicePath] = [](const WebRequest& request, ServiceState& state) {
        namespace S = GameLiterals::SignIn;
        Account* account = state.accounts.Find(request.Value(S::kAccountNameParameter));
        if (account == nullptr)
            return WebAnswer::Text("unknown");
        const auto stored = account->values.find("accountInput");
        if (stored != account->values.end() && stored->second == request.Value(S::kAccountValueParameter))
        {
            account->values.erase("accountInputFailures");
            return WebAnswer::Text(S::kAccountSuccess);
        }
        const int failures = std::atoi(account->values["accountInputFailures"].c_str()) + 1;
        account->values["accountInputFailures"] = std::to_string(failures);
        return WebAnswer::Text(failures >= 5 ? std::string(S::kAccountLocked) : std::to_string(failures));
    };
    // The downloaded list (the schedule) of the options.
    m_Handlers[api + GameLiterals::Components::kDownloadListPath] = [](const WebRequest&, ServiceState& state) {
        return WebAnswer::Text(state.options.schedule);
    };
    // The account check: no, unless a test scripts the positive answer.
    m_Handlers[api + GameLiterals::Home::kCheckPath] = [](const WebRequest&, ServiceState&) { return WebAnswer::Text("no"); };
    AddHomeAnswerPaths(*this);
    AddWalletAnswerPaths(*this);
    AddAccountPaths();
}
} // namespace gamewebservice
