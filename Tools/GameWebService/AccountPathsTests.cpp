// The account sign-in, follow-up and screen-image answers, asked in-process: the password as typed
// or as its digest, refusals, the account's scripted answers, and the paths both sign-in chains
// of the game write.
#include "Tools/GameWebService/GameWebService.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "ServerClient/Transport/Requests.h"

#include <gtest/gtest.h>

namespace accountpathstests
{
namespace S = GameLiterals::SignIn;
using gamewebservice::Account;
using gamewebservice::WebAnswer;
using gamewebservice::WebRequest;

std::string AccountPath(const char* action)
{
    std::string path = S::kAccountPathFormat;
    path.replace(path.find("{0}"), 3, action);
    return std::string(GameLiterals::Services::kWebRequestPath) + path;
}

WebAnswer Ask(gamewebservice::GameWebService& service, const char* action, const std::string& user, const std::string& password)
{
    WebRequest request;
    request.method = "POST";
    request.path = AccountPath(action);
    request.query = std::string(S::kUserQueryKey) + "=" + user + "&" + S::kPasswordQueryKey + "=" + password;
    return service.Answer(request);
}

TEST(GameWebServiceAccountPaths, TheWebFlowsPathsAreTheAccountPaths)
{
    const std::pair<const char*, const char*> pairs[] = { { S::kFlowSignInPath, S::kSignInAction },
                                                          { S::kFlowSpecialSignInPath, S::kSpecialSignInAction },
                                                          { S::kFlowFollowUpPath, S::kFollowUpAction },
                                                          { S::kFlowSpecialFollowUpPath, S::kSpecialFollowUpAction } };
    for (const auto& [flowPath, action] : pairs)
    {
        const std::string flow = flowPath;
        EXPECT_EQ(GameLiterals::Services::kWebRequestPath + flow.substr(0, flow.find('?')), AccountPath(action));
        EXPECT_EQ(flow.substr(flow.find('?') + 1), std::string(S::kUserQueryKey) + "=");
    }
}

TEST(GameWebServiceAccountPaths, SignInAndFollowUpAnswerFromTheAccountStore)
{
    gamewebservice::GameWebService service;
    service.AddAccount({ "ANN", "pw", 7, 0, {} });
    service.AddAccount({ "BOB", "pw2", 0, 0, { { "status", S::kFollowUpStatus }, { "accountId", "ID9" }, { "accountCode", "c1" } } });
    service.AddAccount({ "CAT", "pw3", 0, 0, { { "signInAnswer", "6,closed" }, { "followUpAnswer", "[panel]#x" } } });
    const std::string digest = PasswordDigest(std::nullopt, "pw");
    const struct
    {
        const char* action;
        const char* user;
        std::string password;
        const char* body;
    } cases[] = {
        { S::kSignInAction, "ANN", "pw", "credential-00000007,play,ANN" },
        { S::kSignInAction, "ANN", digest, "credential-00000007,play,ANN" },
        { S::kSpecialSignInAction, "ANN", "pw", "credential-00000007,play,ANN" },
        { S::kSignInAction, "ANN", "PW", "1" },
        { S::kSignInAction, "ANN", "", "1" },
        { S::kSignInAction, "NOBODY", "pw", "1" },
        { S::kSignInAction, "BOB", "pw2", "credential-00000008,followup,ID9" },
        { S::kSignInAction, "CAT", "wrong", "6,closed" },
        { S::kFollowUpAction, "ANN", digest, "ok#7" },
        { S::kFollowUpAction, "BOB", "pw2", "ok#c1" },
        { S::kSpecialFollowUpAction, "CAT", "pw3", "[panel]#x" },
        { S::kFollowUpAction, "ANN", "bad", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.action) + " " + c.user + " " + c.password);
        const WebAnswer answer = Ask(service, c.action, c.user, c.password);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, c.body);
    }
}

TEST(GameWebServiceAccountPaths, TheScreenImageIsAPngAndScriptable)
{
    gamewebservice::GameWebService service;
    WebRequest request;
    request.path = AccountPath(S::kImageAction);
    const WebAnswer built = service.Answer(request);
    EXPECT_EQ(built.contentType, "image/png");
    ASSERT_GE(built.body.size(), 8u);
    EXPECT_EQ(built.body.substr(1, 3), "PNG");
    service.ScriptNextError(request.path, 503);
    EXPECT_EQ(service.Answer(request).status, 503);
    EXPECT_EQ(service.Answer(request).body, built.body);
}
} // namespace accountpathstests
