// The sign-in screen against the game's web service on 127.0.0.1: the fields from the opened
// address, the automatic sign-in after the version check, the sign-in chain's answers (the home
// scene after the poll, refusals and their codes, the follow-up, a failed request) and what the
// log may hold of it.
#include "Game/SignIn/LoginScreen.h"

#include "Game/Services/CredentialStore.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/SignIn/Testing/SignInTestSupport.h"
#include "Game/Testing/NextFrameScenes.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Core/GameObject.h"
#include "Game/UIFramework/Components/MediaComponents.h"
#include "Runtime/Testing/TimeZoneScope.h"
#include "UI/EventSystem/StandaloneInputModule.h"
#include "UI/EventSystem/TouchInputModule.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>

namespace loginscreentests
{
using namespace Game;
using namespace signintest;
namespace api = OrvexEngine;

TEST(LoginScreen, FillsBothFieldsFromAMarkedOpenedAddressOnly)
{
    const struct
    {
        const char* name;
        std::optional<std::string> url;
        const char* user;
        const char* password;
    } cases[] = {
        { "no opened address", std::nullopt, "", "" },
        { "both values", "orvexpoker://signin?user=BOB&password=p%26w%20x", "BOB", "p&w x" },
        { "only the user name", "orvexpoker://signin?user=BOB", "BOB", "" },
        { "no marker", "orvexpoker://open?user=BOB&password=pw", "", "" },
        { "a fragment after the query", "orvexpoker://signin?user=BOB&password=pw#top", "BOB", "pw" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SignInFixture f(c.url);
        f.Type("typed", "typed");
        f.Start();
        EXPECT_EQ(SignInFixture::FieldText(f.screen->userNameField), c.user);
        EXPECT_EQ(SignInFixture::FieldText(f.screen->passwordField), c.password);
        EXPECT_FALSE(f.Logged("p&w x"));
    }
}

TEST(LoginScreen, SignsInByItselfOnceTheVersionIsInAndReachesTheHomeSceneAfterThePoll)
{
    SignInFixture f(std::string("orvexpoker://signin?user=ANN&password=") + EscapeForAddress(kPassword));
    f.Start();
    f.screen->AutoSignIn();
    ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ S::kSignedInScene });
    EXPECT_EQ(f.session->GetLoginCredential(), kCredential);
    EXPECT_EQ(f.session->GetAccountId(), kUser);
    EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), kUser);
    EXPECT_EQ(gametest::Utf8(api::PlayerPrefs::GetString(ScriptStringNew(S::kSavedUserNameKey).Get()).Get()), kUser);

    const auto requests = f.service->RequestsFor(f.AccountPath(S::kSignInAction));
    ASSERT_EQ(requests.size(), 1u);
    const auto query = requests[0].QueryValues();
    EXPECT_EQ(query.at(S::kVersionQueryKey), "51");
    EXPECT_EQ(query.at(S::kUserQueryKey), kUser);
    EXPECT_EQ(query.at(S::kPasswordQueryKey), PasswordDigest(std::nullopt, kPassword)) << "game kind 0 sends the digest";
    EXPECT_EQ(query.at(S::kClientQueryKey), S::kClientTagText);
    EXPECT_EQ(requests[0].body, std::string(1, '\0'));
    EXPECT_FALSE(requests[0].Header(GameLiterals::Services::kSessionHeaderName).empty()) << "the version answer's header";
    f.ExpectNoSecretLogged();
}

// The home scene the lobby wait ends with replaces the loaded scenes and is the active scene once
// the next frame has run.
TEST(LoginScreen, TheHomeSceneIsActiveOnTheNextFrame)
{
    SignInFixture f(std::string("orvexpoker://signin?user=ANN&password=") + EscapeForAddress(kPassword));
    f.Start();
    gametest::NextFrameScenes scenes({ S::kSignedInScene });
    f.screen->AutoSignIn();
    ASSERT_TRUE(f.RunUntil(&gametest::NextFrameScenes::LoadAsked));
    EXPECT_EQ(scenes.AfterNextFrame(), S::kSignedInScene);
}

TEST(LoginScreen, TheSavedNameFillsAnEmptyUserNameUnlessTheGameKindKeepsItsOwn)
{
    for (int32_t kind : { 5, 21 })
    {
        SCOPED_TRACE(kind);
        SignInFixture f;
        api::PlayerPrefs::SetString(ScriptStringNew(S::kSavedUserNameKey).Get(), ScriptStringNew("SAVED").Get());
        const gametest::SessionGameKind gameKind(kind);
        f.Start();
        f.screen->AutoSignIn();
        f.Settle();
        EXPECT_EQ(SignInFixture::FieldText(f.screen->userNameField), kind == 21 ? "" : "SAVED");
        EXPECT_TRUE(f.service->RequestsFor(f.AccountPath(S::kSignInAction)).empty()) << "no password, no sign-in";
    }
}

TEST(LoginScreen, PreparesThePasswordByGameKindAndAccount)
{
    SignInFixture f;
    const struct
    {
        int32_t kind;
        bool special;
        bool plain;
    } cases[] = { { 16, false, true }, { 15, false, false }, { 0, true, true }, { 24, false, true }, { 13, false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const gametest::SessionGameKind kind(c.kind);
        f.screen->specialAccount = c.special;
        EXPECT_EQ(f.screen->PreparePassword("pw 1"), c.plain ? std::string("pw 1") : PasswordDigest(std::nullopt, "pw 1"));
    }
    EXPECT_EQ(PasswordDigest(std::nullopt, "pw 1").size(), 32u);
}

TEST(LoginScreen, TheSignInAnswersDecideWhatFollows)
{
    const struct
    {
        const char* name;
        std::optional<std::string> answer; // none: the service's own answer
        const char* password;
        std::string message;                // "" for none
        bool callbackResetsAndReloads;
    } cases[] = {
        { "refused password", std::nullopt, "wrong", WebPanelFixtureText(S::kCredentialsKey), true },
        { "code 2", "2", kPassword, WebPanelFixtureText(S::kSecondCodeKey), true },
        { "code 4", "4", kPassword, "code 4", true },
        { "15 digits", "123456789012345", kPassword, "code 123456789012345", true },
        { "code 5 marked", "5,until monday", kPassword, std::string(S::kFifthCodePrefix) + "until monday" + S::kFifthCodeSuffix, false },
        { "code 6 marked", "6,hello", kPassword, std::string(S::kSixthCodePrefix) + "hello", false },
        { "15 characters with commas", "1,abcdefghijklm", kPassword, WebPanelFixtureText(S::kCredentialsKey), false },
        { "marked, one field", ",", kPassword, "code ", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SignInFixture f;
        if (c.answer)
            f.service->ScriptNext(f.AccountPath(S::kSignInAction), gamewebservice::WebAnswer::Text(*c.answer));
        f.Start();
        CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option3, "True");
        f.Type(kUser, c.password);
        f.screen->OnLoginClicked();
        ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
        EXPECT_EQ(f.Messages().back(), c.message);
        EXPECT_TRUE(f.session->GetLoginCredential().empty());
        if (c.callbackResetsAndReloads)
        {
            EXPECT_TRUE(UIManager::GetInstance()->CloseMessage());
            EXPECT_EQ(CredentialStore::GetInstance()->GetValue(PreferenceSlot::Option3), GameLiterals::Services::kSignOutValue);
            EXPECT_EQ(gametest::RequestedScenes().size(), 1u) << "the entry scene";
        }
    }
}

TEST(LoginScreen, EmptyOrForbiddenInputSendsNothing)
{
    for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{ { "", "pw" }, { "ANN", "" }, { "ANN", "it's" } })
    {
        SignInFixture f;
        f.Start();
        f.screen->LoginWith(user, password);
        f.Settle();
        ASSERT_EQ(f.Messages().size(), 1u);
        EXPECT_EQ(f.Messages()[0], WebPanelFixtureText(S::kCredentialsKey));
        EXPECT_TRUE(f.service->RequestsFor(f.AccountPath(S::kSignInAction)).empty());
    }
}

TEST(LoginScreen, AFailedSignInRequestLogsNeitherTheAddressNorThePassword)
{
    SignInFixture f;
    f.Start();
    webpaneltest::FailingConnections failing;
    f.Type(kUser, kPassword);
    f.screen->OnLoginClicked();
    ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
    EXPECT_EQ(f.Messages()[0], WebPanelFixtureText(S::kMarkedErrorKey)) << "'connect to' is the marked error";
    EXPECT_TRUE(f.log.Contains(S::kSignInFailedLine));
    f.ExpectNoSecretLogged();
    EXPECT_TRUE(UIManager::GetInstance()->CloseMessage());
    EXPECT_EQ(gametest::RequestedScenes().size(), 1u);
}

TEST(LoginScreen, TheFollowUpStoresTheAccountCodeAndOpensPanelThree)
{
    const struct
    {
        const char* name;
        std::string answer;
        std::string code; // "" when none is stored
        bool panel;
    } cases[] = {
        { "one '#'", "ok#4711", "4711", true },
        { "two '#'", "ok#47#11", "", true },
        { "empty", "", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SignInFixture f;
        f.service->WithState([&](gamewebservice::ServiceState& state) {
            auto* account = state.accounts.Find(kUser);
            account->values["status"] = S::kFollowUpStatus;
            account->values["followUpAnswer"] = c.answer;
        });
        f.Start();
        f.Type(kUser, kPassword);
        f.screen->OnLoginClicked();
        const std::string panelLine = GameLiterals::UIFramework::kManagerNoPanel + std::to_string(S::kFollowUpPanel);
        ASSERT_TRUE(f.RunUntil([&] { return f.log.Contains(panelLine) || !f.Messages().empty(); }));
        EXPECT_EQ(f.session->GetAccountCode(), c.code);
        EXPECT_EQ(f.log.Contains(panelLine), c.panel);
        if (!c.panel)
        {
            EXPECT_EQ(f.Messages()[0], WebPanelFixtureText(S::kCredentialsKey));
        }
        const auto followUps = f.service->RequestsFor(f.AccountPath(S::kFollowUpAction));
        ASSERT_EQ(followUps.size(), 1u);
        EXPECT_EQ(followUps[0].QueryValues().at(S::kPasswordQueryKey), PasswordDigest(std::nullopt, kPassword));
        EXPECT_TRUE(gametest::RequestedScenes().empty());
        f.ExpectNoSecretLogged();
    }
}

TEST(LoginScreen, WithoutThePollsEntriesTheWaitGivesUpAfterTwentySeconds)
{
    SignInFixture f;
    f.Start();
    f.service->ScriptNextDrop(f.Path(FormatPollPath()));
    f.Type(kUser, kPassword);
    f.screen->OnLoginClicked();
    ASSERT_TRUE(f.RunUntil([&] { return f.screen->lobbyWaitDeadline > 0.0f; }));
    const std::string failed = WebPanelFixtureText(S::kRequestFailedKey);
    const auto shown = [&] { return std::find(f.Messages().begin(), f.Messages().end(), failed) != f.Messages().end(); };
    for (int i = 0; i < 100 && !shown(); ++i)
        f.scope.Frame(0.25);
    EXPECT_TRUE(shown());
    EXPECT_EQ(f.screen->lobbyWaitDeadline, 0.0f);
    EXPECT_TRUE(gametest::RequestedScenes().empty());
}

TEST(LoginScreen, TheScreenImageShowsOrTheFailureReloadsWithoutTheAddressLogged)
{
    for (bool fails : { false, true })
    {
        SCOPED_TRACE(fails);
        SignInFixture f;
        f.Start();
        ScriptRef<api::GameObject> imageObject = api::GameObject::New(ScriptStringNew("Screen Image").Get());
        imageObject->SetActive(false);
        f.screen->screenImage = imageObject->AddComponent<api::UI::RawImage>();
        f.screen->imagePanel = ScriptRef<api::Component>(api::GameObject::New(ScriptStringNew("Image Panel").Get())->get_transform().Get());
        std::optional<webpaneltest::FailingConnections> failing;
        if (fails)
            failing.emplace();
        UIManager::GetInstance()->ShowLoading(false, true);
        f.screen->LoadScreenImage();
        ASSERT_TRUE(f.RunUntil([&] { return !UIManager::GetInstance()->IsLoadingShown(); }));
        EXPECT_EQ(imageObject->get_activeSelf(), !fails);
        if (fails)
        {
            ASSERT_EQ(f.Messages().size(), 1u);
            EXPECT_EQ(f.Messages()[0], WebPanelFixtureText(S::kRequestFailedKey));
            EXPECT_TRUE(f.log.Contains(S::kImageFailedLine));
            EXPECT_TRUE(UIManager::GetInstance()->CloseMessage());
            EXPECT_EQ(gametest::RequestedScenes().size(), 1u) << "the entry scene";
        }
        else
        {
            ASSERT_TRUE(f.screen->screenImage->get_texture());
            EXPECT_TRUE(f.Messages().empty());
            const auto requests = f.service->RequestsFor(f.AccountPath(S::kImageAction));
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_FALSE(requests[0].QueryValues().at(S::kTimeQueryKey).empty());
        }
        f.ExpectNoSecretLogged();
    }
}

TEST(LoginScreen, TheChosenLanguageIsSetAndSavedByName)
{
    SignInFixture f;
    f.Start();
    f.screen->OnLanguageChosen(5);
    EXPECT_EQ(Localization::GetLanguage(), 5);
    EXPECT_EQ(CredentialStore::GetInstance()->GetValue(PreferenceSlot::Language), GameLiterals::Services::kLanguageNames[5]);
}

TEST(LoginScreen, TheLanguageHeaderIsRefreshedWhenThereIsOne)
{
    for (bool withHeader : { false, true })
    {
        SCOPED_TRACE(withHeader ? "a header with no key" : "no header");
        SignInFixture f;
        if (withHeader)
            f.screen->languageHeader =
                ScriptRef<RequiredTextCheck>(f.scope.AddScript<RequiredTextCheck>(gametest::GameClass("RequiredTextCheck")));
        f.Start();
        f.log.Clear();
        f.screen->OnLanguageChosen(2);
        EXPECT_EQ(Localization::GetLanguage(), 2);
        EXPECT_EQ(f.Logged(GameLiterals::UIFramework::kRequiredTextMissing), withHeader);
    }
}

TEST(LoginScreen, TheStartUpStopsTheForcedInputModuleAndRemovesTheScreensTouchModule)
{
    SignInFixture f;
    ScriptRef<api::GameObject> events = api::GameObject::New(ScriptStringNew(S::kInputModuleObject).Get());
    ScriptRef<api::EventSystems::StandaloneInputModule> module = events->AddComponent<api::EventSystems::StandaloneInputModule>();
    module->set_forceModuleActive(true);
    ScriptRef<api::EventSystems::TouchInputModule> touch = f.screen->get_gameObject()->AddComponent<api::EventSystems::TouchInputModule>();
    f.Start();
    f.scope.Frame(0.02);
    EXPECT_FALSE(module->get_forceModuleActive());
    EXPECT_TRUE(api::Object::CompareObjects(touch.Get(), nullptr)) << "the touch module is destroyed";
    api::Object::DestroyImmediate(events.Get());
}

TEST(LoginScreen, UpperCasesTheEditedUserName)
{
    SignInFixture f;
    f.Start();
    f.screen->OnUserNameEdited(ScriptStringNew("ann é").Get());
    EXPECT_EQ(SignInFixture::FieldText(f.screen->userNameField), "ANN É");
}

// The version check runs on the sign-in screen: a screen that goes before the answer is in takes
// the check with it (the answer is not applied); a screen that stays sees it through.
TEST(LoginScreen, TheVersionCheckEndsWithTheScreen)
{
    const std::string versionPath = std::string(GameLiterals::Services::kWebRequestPath) + GameLiterals::Services::kVersionPath;
    for (const bool destroyed : { false, true })
    {
        SCOPED_TRACE(destroyed ? "the screen destroyed" : "the screen kept");
        SignInFixture f;
        f.scope.Frame(0.02); // the screen's start-up sends the version request
        if (destroyed)
            api::Object::DestroyImmediate(f.screen->get_gameObject().Get());
        if (!destroyed)
        {
            EXPECT_TRUE(f.RunUntil([&] { return !f.session->versionCheckPending; }));
            EXPECT_EQ(f.service->RequestCount(versionPath), 1u);
            continue;
        }
        // Frames, each after every answer under way was delivered: a check still running would
        // apply the answer in one of them.
        f.Settle();
        EXPECT_TRUE(f.session->versionCheckPending) << "the answer of a check whose screen is gone is not taken";
    }
}

// The handler is given the reply's command: the watched command's data must be the older
// client's data object, whose status decides the flag.
TEST(LoginScreen, TheWatchedCommandsReadyStatusClearsTheHandlerFlag)
{
    for (const WatchedReplyCase& c : WatchedReplyCases())
    {
        SCOPED_TRACE(c.name);
        SignInFixture f;
        f.Start();
        const bindingstest::Raised raised = bindingstest::Catch([&] { f.screen->OnExtensionResponse(c.data, c.command); });
        EXPECT_EQ(raised.className, c.raised);
        EXPECT_EQ(f.screen->handlerFlag, c.flagAfter);
    }
    SignInFixture f;
    f.Start();
    f.DeliverReply(ReplyObject({ { GameLiterals::Server::kReplyCommandKey, S::kWatchedCommand }, { S::kWatchedStatusKey, S::kWatchedStatus } }),
                   LegacyLiterals::kXmlFormat);
    EXPECT_FALSE(f.screen->handlerFlag) << "the client's reply reaches the handler with its command";
}

// The login button and the language list are required: the start-up stops without either.
TEST(LoginScreen, TheStartUpStopsWithoutTheButtonOrTheLanguageList)
{
    for (const bool button : { false, true })
    {
        SCOPED_TRACE(button ? "no language list" : "no login button");
        SignInFixture f;
        if (button)
            f.screen->languageList = ScriptRef<api::UI::Dropdown>();
        else
            f.screen->loginButton = ScriptRef<api::UI::Button>();
        // Counted, not read: an earlier test may have left the overlay up.
        const int32_t shows = UIManager::GetInstance()->loadingShows;
        EXPECT_EQ(bindingstest::Catch([&] { f.screen->Start(); }).className, "System.NullReferenceException");
        EXPECT_EQ(UIManager::GetInstance()->loadingShows, shows) << "the start-up stopped before the overlay";
    }
}

// The time value counts on the local clock: the time zone's offset is in it.
TEST(LoginScreen, TheScreenImagesTimeCountsOnTheLocalClock)
{
    testsupport::TimeZoneScope zone("UTC0");
    const struct
    {
        const char* zone;
        double offsetHours;
    } cases[] = { { "UTC0", 0.0 }, { "UTC-3", 3.0 }, { "UTC+5:30", -5.5 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.zone);
        zone.Set(c.zone);
        auto now = [] { return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count(); };
        const double before = now();
        const double value = std::strtod(MillisecondsNowText().c_str(), nullptr);
        const double after = now();
        const double offset = c.offsetHours * 3600.0 * 1000.0;
        EXPECT_GE(value, before + offset - 1.0);
        EXPECT_LE(value, after + offset + 1.0);
    }
}

// The screen image and its panel are required: the image routine stops at the missing one (the
// script runtime reports the failure) and the overlay stays.
TEST(LoginScreen, TheScreenImageStopsWithoutTheImageOrItsPanel)
{
    for (const bool withImage : { false, true })
    {
        SCOPED_TRACE(withImage ? "no image panel" : "no screen image");
        SignInFixture f;
        f.Start();
        ScriptRef<api::GameObject> imageObject = api::GameObject::New(ScriptStringNew("Screen Image").Get());
        imageObject->SetActive(false);
        if (withImage)
            f.screen->screenImage = imageObject->AddComponent<api::UI::RawImage>();
        UIManager::GetInstance()->ShowLoading(false, true);
        f.screen->LoadScreenImage();
        ASSERT_TRUE(f.RunUntil([&] { return f.log.Contains("NullReferenceException"); }));
        EXPECT_EQ(imageObject->get_activeSelf(), withImage) << "the image is shown before its panel is needed";
        EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown());
        UIManager::GetInstance()->HideLoading(true);
    }
}
} // namespace loginscreentests
