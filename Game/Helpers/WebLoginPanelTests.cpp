// The web login page through the web view plugin's hooks, against the local web service on
// 127.0.0.1: its login message fills the login screen and signs in (language by name, 4 for an
// unknown one; kind 24's page sends the number), another path or a page of another origin changes
// nothing, a message without the password is refused whole; a page whose server cannot be reached
// falls back to the home address in the sign-in scene alone; the page messages' and origins' forms.
#include "Game/Helpers/WebLoginPanel.h"

#include "Game/Literals/WebPagesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/SignIn/LoginScreen.h"
#include "Game/SignIn/Testing/SignInTestSupport.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Controls/InputField.h"

#include <gtest/gtest.h>

namespace webloginpaneltests
{
namespace lit = GameLiterals::WebLoginTexts;
namespace api = OrvexEngine;

struct LoginPageFixture : signintest::SignInFixture
{
    Game::WebLoginPanel* panel = nullptr;
    std::string savedPage = Game::WebLoginPanel::pageUrl;
    std::string savedAccountPath = Game::WebLoginPanel::accountPagePath;
    std::string savedHome = Game::WebLoginPanel::homeUrl;
    int32_t savedLanguage = Game::Localization::CurrentLanguage;

    LoginPageFixture()
    {
        service->AddPath("/weblogin.html", [](const gamewebservice::WebRequest&, gamewebservice::ServiceState&) {
            return gamewebservice::WebAnswer::Text("<html>sign in</html>");
        });
        Game::WebLoginPanel::pageUrl = service->BaseUrl() + "/weblogin.html";
        panel = scope.AddScript<Game::WebLoginPanel>(gametest::GameClass("WebLoginPanel"));
        panel->loginScreen = ScriptRef<Game::LoginScreen>(screen);
    }
    ~LoginPageFixture()
    {
        panel->Close();
        ScriptRef<api::GameObject> holder = api::GameObject::Find(ScriptStringNew(lit::kWebViewObjectName).Get());
        if (api::Object::op_Implicit(holder.Get()))
            api::Object::DestroyImmediate(holder.Get());
        Game::WebLoginPanel::pageUrl = savedPage;
        Game::WebLoginPanel::accountPagePath = savedAccountPath;
        Game::WebLoginPanel::homeUrl = savedHome;
        Game::Localization::CurrentLanguage = savedLanguage;
    }
    // Opens the page at that address and waits for it.
    webviewplugin::WebViewObject* Open(const std::string& address)
    {
        panel->set_enabled(true);
        panel->webView->Load(address);
        EXPECT_TRUE(RunUntil([&] {
            webview::DeliverWebViewEvents();
            return panel->webView->CurrentUrl() == address;
        }));
        return panel->webView.Get();
    }
    size_t SignInRequests() const
    {
        size_t count = 0;
        for (const auto& request : service->Requests())
            if (request.path.find("weblogin") == std::string::npos && request.method == "POST")
                ++count;
        return count;
    }
};

TEST(WebLoginPanel, TheLoginMessageOfThePagesOriginSignsInWithTheLanguageByName)
{
    struct Case
    {
        const char* name;
        int32_t gameKind;
        std::string message;
        int32_t language;
    };
    const std::string language = std::string(lit::kWebArgLanguage) + "=";
    const Case cases[] = {
        { "an unknown language name", 0, language + "klingon", 4 },
        { "a known language name", 0, language + lit::kLanguageNames[2], 2 },
        { "no language", 0, "", 4 },
        // Kind 24's page sends the game's language number itself.
        { "kind 24, a number", 24, language + "2", 2 },
        { "kind 24, a name is no number", 24, language + lit::kLanguageNames[2], 0 },
        { "kind 24, no language", 24, "", 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoginPageFixture f;
        const gametest::SessionGameKind kind(c.gameKind);
        webviewplugin::WebViewObject* view = f.Open(Game::WebLoginPanel::pageUrl);
        view->RaisePageMessage(std::string(lit::kWebLoginPath) + "?user=ann&password=pa%20ss%26word%231&token=acct%2F7" +
                               (c.message.empty() ? "" : "&" + c.message));
        EXPECT_EQ(signintest::SignInFixture::FieldText(f.screen->userNameField), "ANN");
        EXPECT_EQ(signintest::SignInFixture::FieldText(f.screen->passwordField), "pa ss&word#1");
        EXPECT_EQ(Game::Localization::GetLanguage(), c.language);
        EXPECT_EQ(Game::WebLoginPanel::accountPagePath, "acct/7");
    }
}

TEST(WebLoginPanel, AnotherPathOrAPageOfAnotherOriginChangesNothing)
{
    struct Case
    {
        const char* name;
        bool otherOrigin;
        std::string message;
    };
    const Case cases[] = {
        { "another path", false, "notLogin?user=eve&password=x" },
        { "another origin (host)", true, std::string(lit::kWebLoginPath) + "?user=eve&password=x" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoginPageFixture f;
        const std::string address =
            c.otherOrigin ? "http://localhost:" + std::to_string(f.service->Port()) + "/weblogin.html" : Game::WebLoginPanel::pageUrl;
        webviewplugin::WebViewObject* view = f.Open(address);
        f.Type("kept", "kept");
        view->RaisePageMessage(c.message);
        EXPECT_EQ(signintest::SignInFixture::FieldText(f.screen->userNameField), "kept");
        EXPECT_EQ(signintest::SignInFixture::FieldText(f.screen->passwordField), "kept");
    }
}

TEST(WebLoginPanel, EnablingTwiceOpensOneViewAndAMessageWithoutThePasswordIsRefusedWhole)
{
    LoginPageFixture f;
    webviewplugin::WebViewObject* view = f.Open(Game::WebLoginPanel::pageUrl);
    f.panel->set_enabled(false);
    f.panel->set_enabled(true);
    EXPECT_EQ(f.panel->webView.Get(), view);
    f.Type("kept", "kept");
    const auto raised = bindingstest::Catch([&] { view->RaisePageMessage(std::string(lit::kWebLoginPath) + "?user=eve"); });
    EXPECT_EQ(raised.className, "System.Collections.Generic.KeyNotFoundException");
    EXPECT_EQ(signintest::SignInFixture::FieldText(f.screen->userNameField), "kept");
}

TEST(WebLoginPanel, APageOfAnUnreachableServerFallsBackToTheHomeAddressInTheSignInScene)
{
    struct Case
    {
        const char* name;
        const char* scene;
        bool unreachable; // else a load that fails for another reason
        bool fallsBack;
    };
    const Case cases[] = {
        { "unreachable, in the sign-in scene", GameLiterals::Services::kEntryScene, true, true },
        { "unreachable, in another scene", "Lobby", true, false },
        { "another failure, in the sign-in scene", GameLiterals::Services::kEntryScene, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LoginPageFixture f;
        f.service->AddPath("/home.html", [](const gamewebservice::WebRequest&, gamewebservice::ServiceState&) {
            return gamewebservice::WebAnswer::Text("<html>home</html>");
        });
        Game::WebLoginPanel::homeUrl = f.service->BaseUrl() + "/home.html";
        const std::string page = Game::WebLoginPanel::pageUrl;
        webviewplugin::WebViewObject* view = f.Open(page);
        gametest::ActiveSceneNamed scene(c.scene);
        std::vector<std::string> failures;
        view->loadComplete.push_back([&failures](bool success, const std::string& error) {
            if (!success)
                failures.push_back(error);
        });
        // Nothing listens on port 1; a scheme the view does not load fails before any transfer.
        view->Load(c.unreachable ? "http://127.0.0.1:1/weblogin.html" : "gopher://127.0.0.1/weblogin.html");
        ASSERT_TRUE(f.RunUntil([&] {
            webview::DeliverWebViewEvents();
            return !failures.empty() && (!c.fallsBack || view->CurrentUrl() == Game::WebLoginPanel::homeUrl);
        })) << (failures.empty() ? std::string("no failure") : failures[0]);
        EXPECT_EQ(Game::WebLoginPanel::pageUrl, c.fallsBack ? Game::WebLoginPanel::homeUrl : page);
        EXPECT_EQ(view->PageText(), c.fallsBack ? "<html>home</html>" : "<html>sign in</html>");
    }
}

TEST(WebLoginPanel, MessagesAndOriginsReadTheirParts)
{
    const Game::WebPageMessage message = Game::ParseWebPageMessage("log%20in?a=1&b=x%3Dy&c&=z");
    EXPECT_EQ(message.path, "log in");
    EXPECT_EQ(message.arguments, (std::map<std::string, std::string>{ { "a", "1" }, { "b", "x=y" }, { "c", "" }, { "", "z" } }));
    struct Case
    {
        const char* address;
        const char* origin;
    };
    const Case cases[] = {
        { "http://Example.com/a?b", "http://example.com:80" },
        { "https://example.com:443/", "https://example.com:443" },
        { "https://user:pw@example.com:8443#x", "https://example.com:8443" },
        { "http://127.0.0.1:9400", "http://127.0.0.1:9400" },
        { "about:blank", "" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::WebOrigin(c.address), c.origin) << c.address;
}
} // namespace webloginpaneltests
