// The newer client's web sign-in and the start-up form post of the game's web service.
#include "Tools/GameWebService/GameWebService.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Runtime/Core/PercentEncoding.h"

#include <cctype>

namespace gamewebservice
{
namespace signin_detail
{
// The path part of an address ("http://host:port/a/b" -> "/a/b"); the text itself when it has no
// scheme.
std::string PathOf(const std::string& address)
{
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return address;
    const size_t path = address.find('/', scheme + 3);
    return path == std::string::npos ? std::string("/") : address.substr(path);
}

std::string AccountValue(const Account& account, const char* name, const std::string& fallback)
{
    const auto found = account.values.find(name);
    return found == account.values.end() ? fallback : found->second;
}
} // namespace signin_detail

void AddNewerSignInPaths(GameWebService& service, const GameWebServiceOptions& options)
{
    namespace L = GameLiterals::HttpSignIn;
    // The web sign-in: the account's name and password in the address; the answer is the newer
    // client's credentials as a query string (the account's "newerPassword" value, else its
    // password, and its "roomKey" value, else "room-<id>"), or 403.
    service.AddPath(std::string(GameLiterals::Services::kWebRequestPath) + L::kAddressPath,
                    [](const WebRequest& request, ServiceState& state) {
                        const Account* account = state.accounts.SignIn(request.Value(L::kAddressFirstName), request.Value(L::kAddressSecondName));
                        if (account == nullptr)
                            return WebAnswer::Status(403, "bad account");
                        using signin_detail::AccountValue;
                        return WebAnswer::Text(std::string(L::kAnswerUserName) + "=" + PercentEncode(account->name) + "&" + L::kAnswerPassword + "=" +
                                               PercentEncode(AccountValue(*account, "newerPassword", account->password)) + "&" + L::kAnswerRoomKey + "=" +
                                               PercentEncode(AccountValue(*account, "roomKey", "room-" + std::to_string(account->id))));
                    });
    // The start-up form post, under the avatar image base: "ok" for the expected number, else 400.
    service.AddPath(signin_detail::PathOf(options.imageBase) + L::kStartupPath, [](const WebRequest& request, ServiceState&) {
        return request.FormValues().count(L::kStartupField) != 0 && request.FormValues().at(L::kStartupField) == std::to_string(L::kStartupValue)
                   ? WebAnswer::Text("ok")
                   : WebAnswer::Status(400, "bad form");
    });
}
} // namespace gamewebservice
