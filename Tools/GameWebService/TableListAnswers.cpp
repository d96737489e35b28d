/*
 * Answers fixed or option-built text for the table list, code form and account page paths. Both
 * list registrations go through AddListPath and differ in the function that yields the lists for a
 * request: one hands back a map fixed at registration, the other builds it from the service's
 * options. Handlers keep their own copies of the strings they answer with, since they run after
 * the registering call has returned.
 */
#include "Tools/GameWebService/TableListAnswers.h"

#include "Game/Literals/HelpersLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/WebPagesLiterals.h"
#include "Tools/GameWebService/GameWebService.h"

#include <functional>

namespace gamewebservice
{
std::map<std::string, std::string> DefaultTableLists(const std::string& host, int port)
{
    const std::string at = host + ":" + std::to_string(port);
    return {
        { "TablesA", "1,Blue,0.5,1,20/100,3/9," + at + "#2,Red,1,2,40/200,9/9," + at + "#" },
        { "TablesB", "7,River,5,10,1000/2500000,2/6," + at + "#" },
    };
}

namespace
{
using ListsOf = std::function<std::map<std::string, std::string>(const ServiceState&)>;

void AddListPath(GameWebService& service, ListsOf listsOf)
{
    namespace L = GameLiterals::WebListTexts;
    std::string path = std::string(GameLiterals::Services::kWebRequestPath) + L::kWebListPath;
    // The query is kept apart from the request's path, so a '?' ending the literal has to go
    // before the path is registered.
    if (!path.empty() && path.back() == '?')
        path.pop_back();
    service.AddPath(path, [listsOf = std::move(listsOf)](const WebRequest& request, ServiceState& state) {
        // The session check applies to POST alone; other methods go straight to the lookup.
        if (request.method == "POST" && request.Header(GameLiterals::Services::kSessionHeaderName).empty())
            return WebAnswer::Status(401, "no session");
        const std::map<std::string, std::string> lists = listsOf(state);
        // Indexing the temporary map gives an empty kind when the parameter is absent, and a kind
        // not in the lists ends in an empty body instead of an error status.
        const auto found = lists.find(request.QueryValues()[L::kParamKind]);
        return WebAnswer::Text(found != lists.end() ? found->second : std::string());
    });
}
} // namespace

void AddTableListAnswerPaths(GameWebService& service, std::map<std::string, std::string> listsByKind)
{
    AddListPath(service, [lists = std::move(listsByKind)](const ServiceState&) { return lists; });
}

std::string NewerTableRecord(const std::string& host, int port)
{
    return "1,Second table,10,20,1000/5000,1/6," + host + ":" + std::to_string(port);
}

std::string NewerKind12TableRecord(const std::string& host, int port)
{
    return "2,Second table,50,100,5000/25000,1/6," + host + ":" + std::to_string(port);
}

void AddNewerTableListPath(GameWebService& service)
{
    AddListPath(service, [](const ServiceState& state) {
        std::map<std::string, std::string> lists;
        // Read per request. A port of 0 or below leaves the map empty, so each kind then answers
        // an empty body.
        if (state.options.newerRoomPort > 0)
        {
            // The record functions return a bare record; the '#' that ends it in a list is added
            // here.
            lists.emplace("TablesA", NewerTableRecord(state.options.roomHost, state.options.newerRoomPort) + "#");
            lists.emplace("TablesB", NewerKind12TableRecord(state.options.roomHost, state.options.newerRoomPort) + "#");
        }
        return lists;
    });
}

void AddCodeFormAnswerPath(GameWebService& service)
{
    const std::string prefix = std::string(GameLiterals::Services::kWebRequestPath) + GameLiterals::CodeForm::kFormPathPart1;
    service.AddPathPrefix(prefix, [](const WebRequest& request, ServiceState&) {
        if (request.Header(GameLiterals::Services::kSessionHeaderName).empty())
            return WebAnswer::Text("1#Please sign in again.#");
        return WebAnswer::Text("0#Code accepted.#");
    });
}

void AddAccountPageAnswerPaths(GameWebService& service, std::string reply)
{
    namespace A = GameLiterals::AccountPage;
    const std::string api = GameLiterals::Services::kWebRequestPath;
    service.AddPath(api + A::kAccountRequestPath17, [reply](const WebRequest&, ServiceState&) { return WebAnswer::Json("{\"path\":\"" + reply + "\"}"); });
    for (const char* base : { A::kAccountPageBase17, A::kAccountPageBase21, A::kAccountPageBase24 })
        service.AddPathPrefix(api + base, [](const WebRequest&, ServiceState&) { return WebAnswer::Text("<html>account</html>"); });
}
} // namespace gamewebservice
