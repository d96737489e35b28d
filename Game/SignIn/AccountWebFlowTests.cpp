// The account web flow against the game's web service on 127.0.0.1: the sign-in, the profile and
// the home scene at once; the follow-up's paths; refusals and their messages; failed requests
// whose error texts quote the address; and the answer readers' edge cases.
#include "Game/SignIn/AccountWebFlow.h"

#include "Game/Services/CredentialStore.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/SignIn/SignInAnswers.h"
#include "Game/SignIn/Testing/SignInTestSupport.h"
#include "Game/Testing/NextFrameScenes.h"

#include <gtest/gtest.h>

namespace accountwebflowtests
{
using namespace Game;
using namespace signintest;
namespace api = OrvexEngine;

// The expected kinds turn on the length of the whole text, commas included. "0123456789,bcdef" has
// 10 + 1 + 5 = 16 characters and reads as credentials, while "1,abcdefghijklm" has 15 and reads as
// a refusal with a message. A short text without a comma is a bare code.
TEST(SignInAnswers, ReadsCredentialAnswersByLengthAndFields)
{
    const struct
    {
        const char* text;
        SignInAnswer::Kind kind;
        const char* credential;
        const char* status;
        const char* accountId;
    } cases[] = {
        { "0123456789abcdef", SignInAnswer::Kind::Credentials, "0123456789abcdef", S::kDefaultStatus, "" },
        { "0123456789abcdef,followup", SignInAnswer::Kind::Credentials, "0123456789abcdef", "followup", "TYPED" },
        { "0123456789abcdef,panel,ID7,x", SignInAnswer::Kind::Credentials, "0123456789abcdef", "panel", "ID7" },
        { "0123456789,bcdef", SignInAnswer::Kind::Credentials, "0123456789", "bcdef", "TYPED" },
        { "1,abcdefghijklm", SignInAnswer::Kind::Message, "", "", "" },
        { "123456789012345", SignInAnswer::Kind::Code, "", "", "" },
        // Eight two-unit characters are 16 UTF-16 units (24 bytes): still short.
        { "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", SignInAnswer::Kind::Code, "", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // "TYPED" stands for the name the player entered, so the table shows where the account id
        // comes from: the third field when there is one ("ID7"), the typed name when there are
        // only two fields, and nothing when the credential comes alone.
        const SignInAnswer answer = ReadSignInAnswer(c.text, "TYPED");
        EXPECT_EQ(answer.kind, c.kind);
        EXPECT_EQ(answer.credential, c.credential);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.accountId, c.accountId);
    }
    // The kind is still Code for this text; only the number is absent, because 123456789012345 is
    // above 2147483647. Callers must therefore check the optional even after they have checked the
    // kind.
    EXPECT_EQ(ReadSignInAnswer("123456789012345", "").code, std::nullopt) << "too large for 32 bits";
    EXPECT_EQ(Utf16Length("\xf0\x9f\x82\xa1"), 2u) << "a card outside the basic plane is two units";
}

// The text is split at '#', and the code counts only when that gives two fields: "ok#47#11" gives
// three and so no code. "#" gives two empty fields, so its code is present but empty, which is not
// the same as absent. The panel marker is judged separately, so "[panel]" alone asks for the panel
// without giving a code.
TEST(SignInAnswers, FollowUpAnswersGiveTheCodeOnlyWithExactlyTwoFields)
{
    const struct
    {
        const char* text;
        std::optional<std::string> code;
        bool panel;
    } cases[] = {
        { "ok#4711", "4711", false }, { "ok#47#11", std::nullopt, false }, { "[panel]#9", "9", true },
        { "", std::nullopt, false },  { "#", "", false },                  { "[panel]", std::nullopt, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const FollowUpAnswer answer = ReadFollowUpAnswer(c.text);
        EXPECT_EQ(answer.accountCode, c.code);
        EXPECT_EQ(answer.panel, c.panel);
    }
}

struct FlowFixture : SignInFixture
{
    FlowFixture()
    {
        Start();
        // The profile is one comma-separated text. Counting fields from 0, the tests look for
        // field 1 ("CHIPS") in webText, field 4 (12) in webNumber and field 8 ("t2") in
        // startupText2, so reordering this text breaks their expectations.
        service->WithState([](gamewebservice::ServiceState& state) {
            state.accounts.Find(kUser)->values["profile"] = "http://127.0.0.1/img ,CHIPS,2.5,cfg_a:1-cfg_b:7,12,300.5,t1,t4,t2";
        });
    }
    // Starts the flow as a coroutine on the screen and returns without waiting for its outcome. A
    // test has to run frames afterwards, with RunUntil or Settle, before it checks results.
    void Run(const std::string& user, const std::string& password)
    {
        Type(user, password);
        screen->StartCoroutine(AccountWebFlow(user, password, screen->userNameField));
    }
    // Cuts the query off a path constant so that it can be compared with the paths the service
    // counts. Without a '?', find gives npos and substr keeps the whole text.
    std::string FlowPath(const char* path) const
    {
        const std::string text = path;
        return Path(text.substr(0, text.find('?')));
    }
};

TEST(AccountWebFlow, SignsInAppliesTheProfileAndLoadsTheHomeSceneAtOnce)
{
    FlowFixture f;
    // The blanks around the password are deliberate: the digest expected below is that of the bare
    // password, so the test fails if the flow digests the text untrimmed.
    f.Run(kUser, std::string("  ") + kPassword + " ");
    ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ S::kSignedInScene });
    EXPECT_EQ(f.session->GetLoginCredential(), kCredential);
    EXPECT_EQ(f.session->GetAccountId(), kUser);
    EXPECT_EQ(f.session->webText, "CHIPS");
    EXPECT_EQ(f.session->webNumber, 12);
    EXPECT_EQ(PlayerRegistry::GetInstance()->startupText2, "t2");
    const auto requests = f.service->RequestsFor(f.FlowPath(S::kFlowSignInPath));
    // An assertion rather than an expectation, because requests[0] is read next and would be out
    // of range on an empty list.
    ASSERT_EQ(requests.size(), 1u);
    const auto query = requests[0].QueryValues();
    EXPECT_EQ(query.at(S::kUserQueryKey), kUser);
    EXPECT_EQ(query.at(S::kPasswordQueryKey), PasswordDigest(std::nullopt, kPassword)) << "trimmed, then digested";
    EXPECT_EQ(query.at(S::kClientQueryKey), S::kClientTagText);
    EXPECT_TRUE(requests[0].HasHeader(GameLiterals::Services::kSessionHeaderName));
    EXPECT_EQ(f.service->RequestCount(f.Path(std::string(GameLiterals::Services::kProfilePath) + kUser)), 1u);
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
    f.ExpectNoSecretLogged();
}

// The home scene the flow ends with replaces the loaded scenes and is the active scene once the
// next frame has run.
TEST(AccountWebFlow, TheHomeSceneIsActiveOnTheNextFrame)
{
    FlowFixture f;
    // Set up before the flow starts, so the scene is already known when the flow asks for it.
    gametest::NextFrameScenes scenes({ S::kSignedInScene });
    f.Run(kUser, kPassword);
    ASSERT_TRUE(f.RunUntil(&gametest::NextFrameScenes::LoadAsked));
    EXPECT_EQ(scenes.AfterNextFrame(), S::kSignedInScene);
}

TEST(AccountWebFlow, TheSpecialAccountSendsItsPasswordAsTypedOnItsOwnPaths)
{
    FlowFixture f;
    // The marker in the user name is what makes the account special, so the service needs an
    // account under the full, marked name.
    const std::string user = std::string(kUser) + S::kSpecialAccountMarker;
    // The follow-up status makes the flow go on to its follow-up request, so one run covers all
    // three special paths: sign-in, profile and follow-up.
    f.service->AddAccount({ user, kPassword, 0, 0, { { "status", S::kFollowUpStatus } } });
    f.Run(user, kPassword);
    ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(f.FlowPath(S::kFlowSpecialFollowUpPath)) == 1; }));
    f.Settle();
    const auto requests = f.service->RequestsFor(f.FlowPath(S::kFlowSpecialSignInPath));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].QueryValues().at(S::kUserQueryKey), user);
    // The plain password is expected here, where the ordinary account sends a digest.
    EXPECT_EQ(requests[0].QueryValues().at(S::kPasswordQueryKey), kPassword);
    EXPECT_EQ(ProfileLoginScreen::specialAccount, 1);
    EXPECT_EQ(f.service->RequestCount(f.Path(std::string(GameLiterals::Services::kSpecialProfilePath) + EscapeForAddress(user))), 0u)
        << "the service sees the decoded path";
    EXPECT_EQ(f.service->RequestCount(f.Path(std::string(GameLiterals::Services::kSpecialProfilePath) + user)), 1u);
}

TEST(AccountWebFlow, TheFollowUpPaths)
{
    // A code and a panel are independent outcomes. "ok#5#6" has three fields, so no code is
    // stored, yet the panel is still asked for; an empty answer and a failed request ask for no
    // panel and show a message instead.
    const struct
    {
        const char* name;
        std::string answer;
        bool drop;
        std::string code;
        std::optional<int32_t> panel; // the panel asked for
        std::string message;
    } cases[] = {
        { "account code", "ok#55", false, "55", S::kFollowUpPanel, "" },
        { "panel marker", "[panel]#56", false, "56", S::kFollowUpPanel, "" },
        { "two '#'", "ok#5#6", false, "", S::kFollowUpPanel, "" },
        { "empty", "", false, "", std::nullopt, WebPanelFixtureText(S::kCredentialsKey) },
        { "failed request", "", true, "", std::nullopt, WebPanelFixtureText(S::kRequestFailedKey) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlowFixture f;
        f.service->WithState([&](gamewebservice::ServiceState& state) {
            auto* account = state.accounts.Find(kUser);
            account->values["status"] = S::kFollowUpStatus;
            account->values["followUpAnswer"] = c.answer;
        });
        const std::string followUpPath = f.FlowPath(S::kFlowFollowUpPath);
        // Only the follow-up's path is dropped, so the sign-in and the profile before it still
        // succeed and the failure is the follow-up's own.
        if (c.drop)
            f.service->ScriptNextDrop(followUpPath);
        f.Run(kUser, kPassword);
        ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(followUpPath) == 1; }));
        // The count reaches 1 when the service has the request, which can be before the flow has
        // handled the answer. Without these further frames the checks below could run too early.
        f.Settle();
        EXPECT_EQ(f.session->GetAccountCode(), c.code);
        // The manager has no such panel in this fixture and logs a line with the panel's number.
        // That line is the evidence that the panel was asked for.
        const std::string panelLine = GameLiterals::UIFramework::kManagerNoPanel + std::to_string(S::kFollowUpPanel);
        EXPECT_EQ(f.log.Contains(panelLine), c.panel.has_value());
        // The line is expected whenever no code was stored, and that includes the empty answer and
        // the dropped request.
        EXPECT_EQ(f.log.Contains(S::kFollowUpFieldsLine), c.code.empty());
        if (!c.message.empty())
        {
            ASSERT_EQ(f.Messages().size(), 1u);
            EXPECT_EQ(f.Messages()[0], c.message);
        }
        // With the follow-up status the flow does not go on to the home scene, whatever the
        // follow-up answers.
        EXPECT_TRUE(gametest::RequestedScenes().empty());
        f.ExpectNoSecretLogged();
    }
}

TEST(AccountWebFlow, AFailedFollowUpLogsNoAddressEvenWhenTheErrorQuotesIt)
{
    FlowFixture f;
    f.service->WithState([](gamewebservice::ServiceState& state) { state.accounts.Find(kUser)->values["status"] = S::kFollowUpStatus; });
    // The sign-in and the profile over the service; the follow-up fails with its address quoted
    // (failing only its path from the start: failing every request once the profile was asked
    // for raced the follow-up on a loaded machine).
    webpaneltest::FailingConnections failing(S::kFlowFollowUpPath);
    f.Run(kUser, kPassword);
    ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
    // One profile request shows that the sign-in succeeded and the flow went past it before the
    // follow-up failed.
    EXPECT_EQ(f.service->RequestCount(f.Path(std::string(GameLiterals::Services::kProfilePath) + kUser)), 1u);
    EXPECT_EQ(f.Messages()[0], WebPanelFixtureText(S::kRequestFailedKey));
    EXPECT_TRUE(f.log.Contains(S::kFollowUpFailedLine));
    f.ExpectNoSecretLogged();
}

TEST(AccountWebFlow, RefusalsShowTheirMessages)
{
    // Code 9 has no text of its own and is shown as "code 9". Code 6 shows its prefix followed by
    // the text after the comma, so "6,closed" ends in "closed". "4,closed" and an answer that is
    // no number show nothing.
    const struct
    {
        const char* name;
        std::string answer;
        std::string message; // "" for none
        bool resetsOnClose;
    } cases[] = {
        { "code 1", "1", WebPanelFixtureText(S::kCredentialsKey), true },
        { "code 2", "2", WebPanelFixtureText(S::kSecondCodeKey), false },
        { "code 3", "3", WebPanelFixtureText(S::kThirdCodeKey), true },
        { "code 9", "9", "code 9", true },
        { "code 6", "6,closed", std::string(S::kSixthCodePrefix) + "closed", false },
        { "code 4 marked", "4,closed", "", false },
        { "no number", "abc", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlowFixture f;
        f.service->WithState([&](gamewebservice::ServiceState& state) { state.accounts.Find(kUser)->values["signInAnswer"] = c.answer; });
        // Option3 starts with a value other than the sign-out value, so the check after closing
        // the message proves that closing wrote it.
        CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, "True");
        f.Run(kUser, kPassword);
        ASSERT_TRUE(f.RunUntil([&] { return f.service->RequestCount(f.FlowPath(S::kFlowSignInPath)) == 1; }));
        f.Settle();
        if (c.message.empty())
            EXPECT_TRUE(f.Messages().empty());
        else
        {
            ASSERT_EQ(f.Messages().size(), 1u);
            EXPECT_EQ(f.Messages()[0], c.message);
        }
        // A refused sign-in must end before the profile request, whether or not it shows a
        // message.
        EXPECT_EQ(f.service->RequestCount(f.Path(std::string(GameLiterals::Services::kProfilePath) + kUser)), 0u);
        if (c.resetsOnClose)
        {
            // The reset hangs on closing the message, not on showing it: the close writes the
            // sign-out value and asks for one scene.
            EXPECT_TRUE(UIManager::GetInstance()->CloseMessage());
            EXPECT_EQ(CredentialStore::GetInstance()->GetValue(PreferenceSlot::Option3), GameLiterals::Services::kSignOutValue);
            EXPECT_EQ(gametest::RequestedScenes().size(), 1u);
        }
    }
}

TEST(AccountWebFlow, AFailedSignInShowsTheMarkedErrorAndLogsNoSecret)
{
    FlowFixture f;
    // Built without a path, unlike in the follow-up test, so the sign-in request itself fails.
    webpaneltest::FailingConnections failing;
    f.Run(kUser, kPassword);
    ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
    EXPECT_EQ(f.Messages()[0], WebPanelFixtureText(S::kMarkedErrorKey));
    EXPECT_TRUE(f.log.Contains(S::kFlowSignInFailedLine));
    f.ExpectNoSecretLogged();
}

TEST(AccountWebFlow, AFailedProfileRequestStillReachesTheHomeScene)
{
    FlowFixture f;
    // Drops the profile request alone. The profile is optional to the flow: its loss must not keep
    // a signed-in player from the home scene.
    f.service->ScriptNextDrop(f.Path(std::string(GameLiterals::Services::kProfilePath) + kUser));
    f.Run(kUser, kPassword);
    ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ S::kSignedInScene });
    // Checks only that the service's profile was not applied; what the session's text holds
    // otherwise is left open.
    EXPECT_NE(f.session->webText, "CHIPS");
    f.ExpectNoSecretLogged();
}
} // namespace accountwebflowtests
