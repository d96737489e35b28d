// The second sign-in screen against the game's web service on 127.0.0.1: the opened address's
// values taken only as a pair, the login click's web flow to the home scene, the automatic
// sign-in's saved name, the version line of a language change and the screen image.
#include "Game/SignIn/ProfileLoginScreen.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Services/CredentialStore.h"
#include "Game/SignIn/Testing/SignInTestSupport.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Texture.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "Game/UIFramework/Components/MediaComponents.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace profileloginscreentests
{
using namespace Game;
using namespace signintest;
namespace api = OrvexEngine;

struct ProfileFixture : SignInFixture
{
    ProfileLoginScreen* profile = nullptr;

    explicit ProfileFixture(std::optional<std::string> openedUrl = std::nullopt) : SignInFixture(std::move(openedUrl), false)
    {
        profile = scope.AddScript<ProfileLoginScreen>(gametest::GameClass("ProfileLoginScreen"));
        profile->userNameField = Field("User");
        profile->passwordField = Field("Password");
        profile->thirdField = Field("Third");
    }
    void Fill(const std::string& user, const std::string& password)
    {
        profile->userNameField->set_text(ScriptStringNew(user.c_str()).Get());
        profile->passwordField->set_text(ScriptStringNew(password.c_str()).Get());
    }
};

TEST(ProfileLoginScreen, TakesTheOpenedAddressesValuesOnlyAsAPair)
{
    const struct
    {
        const char* name;
        std::optional<std::string> url;
        const char* user;
        const char* password;
    } cases[] = {
        { "no opened address", std::nullopt, "scene", "scene" },
        { "both values", "orvexpoker://signin?user=BOB&password=pw", "BOB", "pw" },
        { "only the user name", "orvexpoker://signin?user=BOB", "scene", "scene" },
        { "an empty password", "orvexpoker://signin?user=BOB&password=", "scene", "scene" },
        { "no marker", "orvexpoker://open?user=BOB&password=pw", "scene", "scene" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProfileFixture f(c.url);
        f.Fill("scene", "scene");
        f.Start();
        EXPECT_EQ(SignInFixture::FieldText(f.profile->userNameField), c.user);
        EXPECT_EQ(SignInFixture::FieldText(f.profile->passwordField), c.password);
    }
}

TEST(ProfileLoginScreen, TheAutomaticSignInRunsTheWebFlowToTheHomeScene)
{
    ProfileFixture f(std::string("orvexpoker://signin?user=ANN&password=") + EscapeForAddress(kPassword));
    f.Start();
    f.profile->AutoSignIn();
    ASSERT_TRUE(f.RunUntil([&] { return !gametest::RequestedScenes().empty(); }));
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{ S::kSignedInScene });
    EXPECT_EQ(f.session->GetLoginCredential(), kCredential);
    EXPECT_TRUE(GlobalSettings::signInStarted);
    std::string path = S::kFlowSignInPath;
    EXPECT_EQ(f.service->RequestCount(f.Path(path.substr(0, path.find('?')))), 1u);
    f.ExpectNoSecretLogged();
}

TEST(ProfileLoginScreen, TheSavedNameFillsOnlyTwoEmptyFieldsOfAnOrdinaryKind)
{
    const struct
    {
        int32_t kind;
        const char* password;
        const char* user; // after the automatic sign-in
    } cases[] = { { 5, "", "SAVED" }, { 21, "", "" }, { 5, "pw", "" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.password);
        ProfileFixture f;
        api::PlayerPrefs::SetString(ScriptStringNew(S::kSavedUserNameKey).Get(), ScriptStringNew("SAVED").Get());
        const gametest::SessionGameKind kind(c.kind);
        f.Start();
        f.Fill("", c.password);
        f.profile->AutoSignIn();
        f.Settle();
        EXPECT_EQ(SignInFixture::FieldText(f.profile->userNameField), c.user);
    }
}

TEST(ProfileLoginScreen, EmptyFieldsShowTheCredentialsMessageAndSendNothing)
{
    ProfileFixture f;
    f.Start();
    f.Fill("ANN", "");
    f.profile->OnLoginClicked();
    f.Settle();
    ASSERT_EQ(f.Messages().size(), 1u);
    EXPECT_EQ(f.Messages()[0], WebPanelFixtureText(S::kCredentialsKey));
    EXPECT_TRUE(f.service->Requests().size() == 1u) << "the version request only";
}

TEST(ProfileLoginScreen, ALanguageAppliedRewritesTheVersionLine)
{
    ProfileFixture f;
    f.Start();
    f.session->config->buildNumber = "318";
    UIManager::GetInstance()->versionText = api::GameObject::New(ScriptStringNew("Version").Get())->AddComponent<api::UI::Text>();
    webpaneltest::WebPanelFixture::SetTexts({ { GameLiterals::Services::kVersionKey, "Version" } });
    ProfileLoginScreen::ApplyLanguage(0);
    EXPECT_EQ(gametest::Utf8(UIManager::GetInstance()->versionText->get_text().Get()), "Version 1.0.0.318");
    EXPECT_EQ(CredentialStore::GetInstance()->GetValue(PreferenceSlot::Language), GameLiterals::Services::kLanguageNames[0]);
    UIManager::GetInstance()->versionText = ScriptRef<api::UI::Text>();
}

TEST(ProfileLoginScreen, AChosenLanguageRefreshesTheHeaderTheScreenCannotGoWithout)
{
    ProfileFixture f;
    f.Start();
    EXPECT_EQ(bindingstest::Catch([&] { f.profile->OnLanguageChosen(1); }).className, "System.NullReferenceException");
    f.profile->languageHeader = ScriptRef<RequiredTextCheck>(f.scope.AddScript<RequiredTextCheck>(gametest::GameClass("RequiredTextCheck")));
    f.log.Clear();
    f.profile->OnLanguageChosen(3);
    EXPECT_EQ(Localization::GetLanguage(), 3);
    EXPECT_TRUE(f.Logged(GameLiterals::UIFramework::kRequiredTextMissing));
}

TEST(ProfileLoginScreen, TheScreenImageShowsOrItsFailureLeavesTheOverlayAndReloads)
{
    for (bool fails : { false, true })
    {
        SCOPED_TRACE(fails);
        ProfileFixture f;
        f.Start();
        ScriptRef<api::GameObject> imageObject = api::GameObject::New(ScriptStringNew("Screen Image").Get());
        imageObject->SetActive(false);
        f.profile->screenImage = imageObject->AddComponent<api::UI::RawImage>();
        f.profile->imagePanel = api::GameObject::New(ScriptStringNew("Image Panel").Get());
        std::optional<webpaneltest::FailingConnections> failing;
        if (fails)
            failing.emplace();
        UIManager::GetInstance()->ShowLoading(false, true);
        f.profile->LoadScreenImage();
        ASSERT_TRUE(f.RunUntil([&] { return imageObject->get_activeSelf() || !f.Messages().empty(); }));
        EXPECT_EQ(imageObject->get_activeSelf(), !fails);
        EXPECT_EQ(UIManager::GetInstance()->IsLoadingShown(), fails);
        if (fails)
        {
            EXPECT_EQ(f.Messages()[0], WebPanelFixtureText(S::kRequestFailedKey));
            EXPECT_TRUE(UIManager::GetInstance()->CloseMessage());
            EXPECT_EQ(gametest::RequestedScenes().size(), 1u);
        }
        f.ExpectNoSecretLogged();
    }
}
// The handler logs the command it is given, then acts as the first screen's does.
TEST(ProfileLoginScreen, TheWatchedCommandsReadyStatusClearsTheHandlerFlag)
{
    for (const WatchedReplyCase& c : WatchedReplyCases())
    {
        SCOPED_TRACE(c.name);
        ProfileFixture f;
        f.Start();
        f.log.Clear();
        const bindingstest::Raised raised = bindingstest::Catch([&] { f.profile->OnExtensionResponse(c.data, c.command); });
        EXPECT_EQ(raised.className, c.raised);
        EXPECT_EQ(f.profile->handlerFlag, c.flagAfter);
        EXPECT_TRUE(f.Logged(S::kProfileReplyLine + c.command));
        EXPECT_EQ(f.Logged(S::kProfileReadyLine), !c.flagAfter);
    }
    ProfileFixture f;
    f.Start();
    f.log.Clear();
    f.DeliverReply(ReplyObject({ { GameLiterals::Server::kReplyCommandKey, S::kWatchedCommand }, { S::kWatchedStatusKey, S::kWatchedStatus } }),
                   LegacyLiterals::kXmlFormat);
    EXPECT_FALSE(f.profile->handlerFlag) << "the client's reply reaches the handler with its command";
    EXPECT_TRUE(f.Logged(std::string(S::kProfileReplyLine) + S::kWatchedCommand));
}

// The screen image and its panel are required once an image has come; without an image nothing
// is needed.
TEST(ProfileLoginScreen, ShowingAnImageNeedsTheImageAndItsPanel)
{
    const struct
    {
        const char* name;
        bool texture;
        bool image;
        bool panel;
        const char* raised;
        bool shown;
    } cases[] = {
        { "no image came, nothing set", false, false, false, "", false },
        { "no screen image", true, false, true, "System.NullReferenceException", false },
        { "no image panel", true, true, false, "System.NullReferenceException", true },
        { "both", true, true, true, "", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProfileFixture f;
        f.Start();
        ScriptRef<api::GameObject> imageObject = api::GameObject::New(ScriptStringNew("Screen Image").Get());
        imageObject->SetActive(false);
        if (c.image)
            f.profile->screenImage = imageObject->AddComponent<api::UI::RawImage>();
        if (c.panel)
            f.profile->imagePanel = api::GameObject::New(ScriptStringNew("Image Panel").Get());
        ScriptRef<api::Texture2D> texture = c.texture ? api::Texture2D::New(2, 2) : ScriptRef<api::Texture2D>();
        EXPECT_EQ(bindingstest::Catch([&] { f.profile->ShowScreenImage(texture.Get()); }).className, c.raised);
        EXPECT_EQ(imageObject->get_activeSelf(), c.shown);
    }
}

// Two operations of the screen do nothing; no code binds them, but they are there by name.
TEST(ProfileLoginScreen, ItsTwoReservedOperationsDoNothing)
{
    ProfileFixture f;
    f.Start();
    f.Fill("ANN", "pw");
    for (const char* name : { "ReservedAction1", "ReservedAction2" })
        EXPECT_NE(api::FindOwnMethod(gametest::GameClass("ProfileLoginScreen"), name, 0), nullptr) << name;
    f.profile->ReservedAction1();
    f.profile->ReservedAction2();
    EXPECT_EQ(SignInFixture::FieldText(f.profile->userNameField), "ANN");
    EXPECT_EQ(SignInFixture::FieldText(f.profile->passwordField), "pw");
    EXPECT_TRUE(f.profile->handlerFlag);
    EXPECT_TRUE(f.Messages().empty());
}
} // namespace profileloginscreentests
