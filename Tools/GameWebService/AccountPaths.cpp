// The account web service's answers to the sign-in screen: the sign-in, the follow-up and the
// screen image, from the account store. An account's values script its answers:
//   "signInAnswer"    the sign-in answer as written (a refusal code, a marked message, ...);
//   "credential"      the login credential (default "credential-" and the id, eight digits);
//   "status"          the status (default the plain one, which leads to the home scene);
//   "accountId"       the account identifier (default the name);
//   "followUpAnswer"  the follow-up answer as written (default "ok#" and "accountCode", else the id).
// The password is checked against the account's, sent as typed or as its MD5 digest; a wrong one
// answers code 1 (sign-in) or nothing (follow-up).
#include "Tools/GameWebService/GameWebService.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "ServerClient/Transport/Requests.h"

#include <cstdio>
#include <optional>

namespace gamewebservice
{
namespace
{
namespace S = GameLiterals::SignIn;

// A 2 x 2 RGBA image.
constexpr char kBuiltInImage[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x06"
                                 "\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x50\x68\x78\xf0\x1f\x84\x19"
                                 "\x60\x0c\x00\x53\xf4\x09\xfd\x6e\xf2\x41\xde\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

std::string AccountPath(const char* action)
{
    std::string path = S::kAccountPathFormat;
    path.replace(path.find("{0}"), 3, action);
    return std::string(GameLiterals::Services::kWebRequestPath) + path;
}

std::string ValueOr(const Account& account, const char* name, const std::string& fallback)
{
    const auto found = account.values.find(name);
    return found == account.values.end() ? fallback : found->second;
}

// The account the request's user and password name, or null.
const Account* SignedInAccount(const WebRequest& request, const ServiceState& state)
{
    const Account* account = state.accounts.Find(request.Value(S::kUserQueryKey));
    if (account == nullptr)
        return nullptr;
    const std::string sent = request.Value(S::kPasswordQueryKey);
    if (sent.empty() || (sent != account->password && sent != PasswordDigest(std::nullopt, account->password)))
        return nullptr;
    return account;
}

WebAnswer SignInAnswerOf(const WebRequest& request, ServiceState& state)
{
    if (const Account* named = state.accounts.Find(request.Value(S::kUserQueryKey)))
        if (const auto scripted = named->values.find("signInAnswer"); scripted != named->values.end())
            return WebAnswer::Text(scripted->second);
    const Account* account = SignedInAccount(request, state);
    if (account == nullptr)
        return WebAnswer::Text("1");
    char credential[32];
    std::snprintf(credential, sizeof credential, "credential-%08d", int(account->id));
    return WebAnswer::Text(ValueOr(*account, "credential", credential) + "," + ValueOr(*account, "status", S::kDefaultStatus) + "," +
                           ValueOr(*account, "accountId", account->name));
}

WebAnswer FollowUpAnswerOf(const WebRequest& request, ServiceState& state)
{
    const Account* account = SignedInAccount(request, state);
    if (account == nullptr)
        return WebAnswer::Text("");
    return WebAnswer::Text(ValueOr(*account, "followUpAnswer", "ok#" + ValueOr(*account, "accountCode", std::to_string(account->id))));
}
} // namespace

void GameWebService::AddAccountPaths()
{
    for (const char* action : { S::kSignInAction, S::kSpecialSignInAction })
        m_Handlers[AccountPath(action)] = &SignInAnswerOf;
    for (const char* action : { S::kFollowUpAction, S::kSpecialFollowUpAction })
        m_Handlers[AccountPath(action)] = &FollowUpAnswerOf;
    m_Handlers[AccountPath(S::kImageAction)] = [](const WebRequest&, ServiceState& state) {
        WebAnswer answer = WebAnswer::Status(200, state.options.screenImage.empty() ? std::string(kBuiltInImage, sizeof kBuiltInImage - 1)
                                                                                    : state.options.screenImage);
        answer.contentType = "image/png";
        return answer;
    };
}
} // namespace gamewebservice
