#include "Tools/GameWebService/HomeAnswers.h"

#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Tools/GameWebService/GameWebService.h"
#include "Tools/GameWebService/TableListAnswers.h"
#include "Tools/GameWebService/TableViewsAnswers.h"

#include <cmath>
#include <cstdio>

namespace gamewebservice
{
namespace
{
// "name,id,0,0,<whole balance>,<balance>": fields 4 and 5 are what the home screen reads. An
// unknown account answers one field, which changes nothing there.
WebAnswer BalanceLine(const std::string& userName, ServiceState& state)
{
    const Account* account = state.accounts.Find(userName);
    if (account == nullptr)
        return WebAnswer::Text("0");
    const double balance = AccountBalance(state.options, *account);
    char amount[64];
    std::snprintf(amount, sizeof amount, "%.17g", balance);
    return WebAnswer::Text(account->name + "," + std::to_string(account->id) + ",0,0," + std::to_string(int64_t(std::floor(balance))) + "," + amount);
}

constexpr const char kNotices[] =
    R"({"language":"","count":2,"notices":{"unreadState":1,"items":[)"
    R"({"text1":"welcome","text2":"2026-01-01","value":"Welcome to the tables.","text3":"Welcome","read":false},)"
    R"({"text1":"freeroll","text2":"2026-01-02","value":"A freeroll every day at 20:00.","text3":"Daily freeroll","read":false}]}})";
} // namespace

void AddHomeAnswerPaths(GameWebService& service)
{
    namespace Home = GameLiterals::Home;
    const std::string api = GameLiterals::Services::kWebRequestPath;
    for (const char* path : { Home::kBalancePath, Home::kSpecialBalancePath })
    {
        const size_t skip = api.size() + std::string(path).size();
        service.AddPathPrefix(api + path, [skip](const WebRequest& request, ServiceState& state) {
            return BalanceLine(request.path.substr(skip), state);
        });
    }
    // One list for every language; its content type is the one the home screen expects.
    service.AddPathPrefix(api + Home::kNoticesPathPrefix, [](const WebRequest&, ServiceState&) { return WebAnswer::Json(kNotices); });
    // The menu panel's two forms and the account panel's avatar screen.
    AddWebRequestFormAnswerPaths(service);
    AddCodeFormAnswerPath(service);
    AddAvatarAnswerPaths(service);
}
} // namespace gamewebservice
