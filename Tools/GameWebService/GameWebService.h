// GameWebService: the game's web services for tests and the demo run. A plain HTTP/1.1 server on
// one ServerLoop thread (127.0.0.1; port 0 lets the system pick), answering from an account
// store. Every path is a handler in one table: the built-in answers (the version JSON with its
// session header, ...) are added through the same AddPath that tests and other game code use
// for their own paths. Tests can also queue the next answer of a path, or an error for it
// (a status, a dropped connection), and read back every request the service received.
//
// Paths are matched on the request path without its query. Public operations may be called
// from any thread; handlers run on the loop thread under the service's lock, so they get the
// state they may touch (options and accounts) as an argument instead of calling back in.
#pragma once

#include "Runtime/Core/PercentEncoding.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/ServerLoop.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace gamewebservice
{
// One received request. Header names are kept as sent; Header() looks them up without case.
struct WebRequest
{
    std::string method;
    std::string target; // as on the request line: path and query
    std::string path;   // target before '?', percent-decoded
    std::string query;  // after '?', raw
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string Header(const std::string& name) const; // "" when missing
    bool HasHeader(const std::string& name) const;
    // The query's name=value pairs, decoded ('+' is a space), later duplicates win.
    std::map<std::string, std::string> QueryValues() const;
    // The body as a url-encoded form, decoded the same way.
    std::map<std::string, std::string> FormValues() const;
    // A query value, else a form value, else "".
    std::string Value(const std::string& name) const;
};

struct WebAnswer
{
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers; // extra response headers
    std::string body;
    // Close the connection without any answer (the client sees a transport error).
    bool dropConnection = false;

    static WebAnswer Json(std::string body);
    static WebAnswer Text(std::string body);
    static WebAnswer Status(int status, std::string body = {});
    static WebAnswer Drop();
};

// The one percent-decoder (Runtime/Core/PercentEncoding.h), named here for the service's callers.
using ::PercentDecode;
// Splits "a=1&b=2" into decoded pairs.
std::map<std::string, std::string> ParseUrlEncoded(const std::string& text);

struct Account
{
    std::string name;
    std::string password;
    int32_t id = 0;
    double balance = 0;
    // Free-form values the answers of other paths read (profile fields, notices, ...).
    std::map<std::string, std::string> values;
};

class AccountStore
{
public:
    Account& Add(Account account); // replaces one of the same name; ids count from 1 when 0
    Account* Find(const std::string& name);
    const Account* Find(const std::string& name) const;
    // The account when the name and password match, else null.
    const Account* SignIn(const std::string& name, const std::string& password) const;
    size_t Size() const { return m_Accounts.size(); }
    std::vector<std::string> Names() const;

private:
    std::map<std::string, Account> m_Accounts;
    int32_t m_NextId = 1;
};

// An account's balance as the answers give it: the game server's ledger's when the options name
// its file and it holds the account, else the account's own.
struct GameWebServiceOptions;
double AccountBalance(const GameWebServiceOptions& options, const Account& account);

// The chips a demo account starts with: the game server's ledger gives a user it has never seen
// the same figure, so the header's balance and the tables' ledger begin in agreement.
inline constexpr double kStartBalance = double(gameserver::Ledger::kDefaultBalance);
// A demo account at the start balance (id 0: the store numbers it).
Account DemoAccount(const std::string& name, const std::string& password);

// The program's account option, NAME:PASSWORD[:BALANCE]: false when it has no colon or its
// balance is not a whole finite decimal number (a typo would otherwise start the account at 0).
// Without a balance the account starts at kStartBalance.
bool ParseAccountOption(const std::string& text, Account* out);

struct GameWebServiceOptions
{
    std::string host = "127.0.0.1";
    uint16_t port = 0;
    // The version answer.
    std::string version = "1.0.0";
    std::string zone = "Poker";
    int32_t stopFlag = 0;
    std::string imageBase = "http://127.0.0.1/avatars/";
    std::string appId = "orvex";
    std::string pageText;
    std::string sharedValueJson = "{}"; // a JSON object, written as it is
    // The downloaded list (the schedule): '#' between rows, ',' between fields.
    std::string schedule = "-,Daily freeroll,Every day,Open#";
    // The session header's raw value in every version answer; empty: a fresh token each time.
    std::string sessionValue;
    // The plain record lists ("#" between records, "," between fields) of the record board's
    // three tabs and the three history queries, by their path after the request path (the
    // part before any "?"). A list not set answers 404; a history query without the credential
    // header answers 401.
    std::map<std::string, std::string> recordLists;
    // Room creation: where new rooms live, the next room's number and the two settings pairs.
    std::string roomHost = "127.0.0.1";
    int32_t roomPort = 9339;
    // The newer game server's port on the room host: when set (not 0), the kind-4 room lists
    // answer one more room first, a table room of that server (LobbyAnswers.h).
    int32_t newerRoomPort = 0;
    int32_t nextRoomNumber = 1;
    std::string roomPairs = "1/2#40/200";
    // The numeric code the fixed account's second sign-in post must carry.
    std::string fixedAccountCode;
    // The sign-in screen's image (PNG bytes); empty: a small built-in image.
    std::string screenImage;
    // The game server's ledger file (gameserver::Ledger::KeepIn): an account the ledger holds is
    // answered with the ledger's balance, so that the web's figure and the tables' are one.
    // Empty: the accounts' own balances.
    std::string ledgerFile;
    // The game server's tables file (gameserver::GameServerOptions::tablesFile): the lobby's
    // room lists hold only the rooms the server runs, each table's players as the server has
    // them seated, and quick join answers the first of those that is not full. Empty: the demo
    // rooms as they are.
    std::string tablesFile;
};

// What handlers may use: the options and the accounts. Only valid during the handler call.
struct ServiceState
{
    GameWebServiceOptions& options;
    AccountStore& accounts;
};

class GameWebService
{
public:
    using PathHandler = std::function<WebAnswer(const WebRequest&, ServiceState&)>;

    explicit GameWebService(GameWebServiceOptions options = {});
    ~GameWebService();
    GameWebService(const GameWebService&) = delete;
    GameWebService& operator=(const GameWebService&) = delete;

    bool Start(std::string* error);
    void Stop();
    uint16_t Port() const { return m_Port; }
    // "http://<host>:<port>": what the game's web-server list holds.
    std::string BaseUrl() const;

    // Sets (or replaces) the handler of a path, e.g. "/api/version.json".
    void AddPath(const std::string& path, PathHandler handler);
    // A handler for every path that starts with the prefix and has no handler of its own (the
    // longest such prefix wins), e.g. "/api/profile/" for "/api/profile/<name>".
    void AddPathPrefix(const std::string& prefix, PathHandler handler);
    // The next request of the path gets this answer instead of its handler's; queued answers
    // are used in order, one per request. A path without a handler answers only from its queue.
    void ScriptNext(const std::string& path, WebAnswer answer);
    void ScriptNextError(const std::string& path, int status = 500) { ScriptNext(path, WebAnswer::Status(status, "error")); }
    void ScriptNextDrop(const std::string& path) { ScriptNext(path, WebAnswer::Drop()); }
    void ClearScripts();

    // Runs a function with the state under the lock (set up accounts, change options).
    void WithState(const std::function<void(ServiceState&)>& change);
    void AddAccount(Account account);

    std::vector<WebRequest> Requests() const;
    std::vector<WebRequest> RequestsFor(const std::string& path) const;
    size_t RequestCount(const std::string& path) const;
    void ClearRequests();

    // Builds one answer for a request, as a connection does (also for in-process use).
    WebAnswer Answer(const WebRequest& request);

    static constexpr size_t kMaxHead = 16 * 1024;
    static constexpr size_t kMaxBody = 1024 * 1024;
    static constexpr size_t kRecordLimit = 1024;

private:
    class Connections;
    void AddBuiltInPaths();
    // The account sign-in, follow-up and screen-image answers (AccountPaths.cpp).
    void AddAccountPaths();

    GameWebServiceOptions m_Options;
    AccountStore m_Accounts;
    mutable std::mutex m_Lock;
    std::map<std::string, PathHandler> m_Handlers;
    std::map<std::string, PathHandler> m_PrefixHandlers;
    std::map<std::string, std::deque<WebAnswer>> m_Scripts;
    std::deque<WebRequest> m_Requests;
    uint64_t m_NextToken = 1;
    std::unique_ptr<gameserver::ServerLoop> m_Loop;
    std::unique_ptr<Connections> m_Connections;
    uint16_t m_Port = 0;
};

// The newer client's web sign-in and the start-up form post (built-in paths of the service).
void AddNewerSignInPaths(GameWebService& service, const GameWebServiceOptions& options);

// Parses one request from the front of data. Returns the bytes used, 0 when more are needed,
// -1 when the request is malformed or over the limits.
ptrdiff_t ParseWebRequest(const char* data, size_t size, WebRequest* out);
// The bytes of an answer on the wire (HTTP/1.1, Content-Length, Connection: close).
std::string FormatWebAnswer(const WebAnswer& answer);
} // namespace gamewebservice
