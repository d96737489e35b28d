// The web page test screen: where its view opens and what the page's close and add actions do,
// through the web view's page-message hook.
#include "Game/Shared/WebPageTestScreen.h"

#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Testing/GameTestSupport.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace webpagetestscreentests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::SharedScreens;

// A started screen with its view open and "before" in its result label, so a test can tell an
// untouched label from an emptied one.
struct PageFixture
{
    gametest::GameScope scope;
    Game::WebPageTestScreen* screen = nullptr;
    // Member initializers run before the constructor's body, so these hold the size from before it
    // is changed below.
    int32_t savedWidth = webviewplugin::WebViewObject::ScreenWidth();
    int32_t savedHeight = webviewplugin::WebViewObject::ScreenHeight();

    PageFixture()
    {
        // The odd height makes the halving visible: 1001 / 2 is 500 in integers.
        webviewplugin::SetHeadlessScreenSize(640, 1001);
        ::GameObject* go = nullptr;
        // The object is created inactive, so that the label can be assigned before Start runs in
        // the frame below.
        screen = scope.AddScript<Game::WebPageTestScreen>(Game::WebPageTestScreenClass(), false, &go);
        screen->resultText = scope.MakeObject("Result")->AddComponent<api::UI::Text>();
        screen->resultText->set_text(ScriptStringNew("before").Get());
        go->SetActive(true);
        scope.Frame(0.02); // Start
    }
    ~PageFixture()
    {
        ScriptRef<api::GameObject> host = api::GameObject::Find(ScriptStringNew(lit::kTestWebViewObject).Get());
        // The view's host is found by name and does not belong to the scope's own objects. It is
        // destroyed at once so the next fixture's Start does not find it and add to it.
        if (api::Object::op_Implicit(host.Get()))
            api::Object::DestroyImmediate(host.Get());
        webviewplugin::SetHeadlessScreenSize(savedWidth, savedHeight);
    }
    std::string Result() const { return scriptapitest::Utf8(screen->resultText->get_text()); }
};

TEST(WebPageTestScreen, StartOpensThePageOverTheTopHalfWithItsToolbar)
{
    PageFixture f;
    ASSERT_TRUE(Game::IsAlive(f.screen->webView.Get()));
    webviewplugin::WebViewObject& view = *f.screen->webView;
    EXPECT_EQ(view.insets, (webviewplugin::Insets{ 0, 0, 500, 0 })) << "1001 points high: integer half";
    EXPECT_TRUE(view.toolbarShown);
    EXPECT_EQ(view.url, f.screen->PageAddress());
    EXPECT_NE(f.screen->PageAddress().find(std::string("/") + lit::kTestPageFile), std::string::npos);
    EXPECT_EQ(f.screen->PageAddress().rfind("file://", 0), 0u) << "a bare path is no address the view loads";
    webviewplugin::WebViewObject* first = f.screen->webView.Get();
    // Calls Start again by hand; the same pointer afterwards shows that the held view was kept.
    f.screen->Start();
    EXPECT_EQ(f.screen->webView.Get(), first) << "a held view opens nothing new";
}

TEST(WebPageTestScreen, TheAddActionShowsTheSumOrTheInvalidInputText)
{
    struct Case
    {
        const char* message;
        const char* shown;
    };
    const std::string sum = std::string("2") + lit::kPlusText + "3" + lit::kEqualsText + "5";
    const Case cases[] = {
        { "add?a=2&b=3", sum.c_str() },
        { "add?a=x&b=3", lit::kInvalidInputText },
        { "add?a=2&b=", lit::kInvalidInputText },
        { "add?a=2147483647&b=1", "2147483647 + 1 = 2147483648" },
        { "other?a=2&b=3", "before" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new fixture for each case puts "before" back, which the unknown "other" action must
        // leave in place.
        PageFixture f;
        // Goes in through the view, so the forwarder and the parser are tested along with the
        // action.
        f.screen->webView->RaisePageMessage(c.message);
        EXPECT_EQ(f.Result(), c.shown);
        EXPECT_TRUE(Game::IsAlive(f.screen->webView.Get()));
    }
}

TEST(WebPageTestScreen, AnAddActionWithoutItsArgumentsFailsAndKeepsTheText)
{
    for (const char* message : { "add", "add?a=1", "add?b=1" })
    {
        SCOPED_TRACE(message);
        PageFixture f;
        std::string raised;
        try
        {
            // Calls the handler directly so that the error reaches this test's catch instead of
            // passing through the view's message hook.
            f.screen->OnPageMessage(f.screen->webView.Get(), Game::PageMessage::Parse(message));
        }
        catch (...)
        {
            // The failure's text can be read only while the exception is being handled, hence
            // inside the catch.
            raised = Game::CurrentFailureMessage();
        }
        EXPECT_FALSE(raised.empty());
        EXPECT_EQ(f.Result(), "before");
    }
}

TEST(WebPageTestScreen, TheCloseActionDestroysTheViewAndClearsTheText)
{
    PageFixture f;
    f.screen->webView->RaisePageMessage(lit::kActionClose);
    EXPECT_EQ(f.Result(), "");
    // Compares the raw pointer with null: the screen must have dropped its reference, not just
    // hold a destroyed view.
    EXPECT_EQ(f.screen->webView.Get(), nullptr);
}
} // namespace webpagetestscreentests
