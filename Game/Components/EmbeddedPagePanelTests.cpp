// The embedded page against the tests' HTTP server on 127.0.0.1: the page of the current
// language, one subscription however often it is shown, the strip left free after a load, the
// close control shown after a load that failed too, and the kept first address.
#include "Game/Components/EmbeddedPagePanel.h"

#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace embeddedpagetests
{
using namespace Game;
namespace api = OrvexEngine;
namespace lit = GameLiterals::Components;

// One embedded page and its panel, wired as a screen would wire them, with a local HTTP server to
// load from. Members are built in the order written and destroyed in reverse after the destructor
// body, so the game scope and the server still exist while that body cleans up.
struct PageFixture
{
    gametest::GameScope scope;
    testing_http::HttpFixture http;
    LogCapture log;
    // Read before a test can change the language, which is global and would otherwise leak into
    // later tests.
    int32_t savedLanguage = Localization::CurrentLanguage;
    EmbeddedPageView* page = nullptr;
    EmbeddedPagePanel* panel = nullptr;
    ::GameObject* panelObject = nullptr;
    ScriptRef<api::GameObject> closeControl;

    // Start runs last because the panel's view and close control have to be set by then. No test
    // shows the page until it has set pagePath itself.
    PageFixture()
    {
        // The answer repeats the query, so the page text reveals which language was asked for: a
        // request ending in "?lang=ja" yields "help lang=ja".
        http.Handle("/help", [](const testing_http::HttpRequest& request) {
            testing_http::HttpResponse response;
            response.body = "help " + request.query;
            return response;
        });
        http.Handle("/linked", [](const testing_http::HttpRequest&) {
            testing_http::HttpResponse response;
            response.body = "linked page";
            return response;
        });
        webviewplugin::SetHeadlessScreenSize(375, 667);
        page = scope.AddScript<EmbeddedPageView>(gametest::GameClass("EmbeddedPageView"), false);
        panel = scope.AddScript<EmbeddedPagePanel>(gametest::GameClass("EmbeddedPagePanel"), true, &panelObject);
        // Starts inactive, so finding it active later proves that a load result reached the panel.
        closeControl = api::GameObject::New(ScriptStringNew("Close").Get());
        closeControl->SetActive(false);
        panel->view = ScriptRef<EmbeddedPageView>(page);
        panel->closeControl = closeControl;
        panel->Start();
    }
    ~PageFixture()
    {
        Localization::CurrentLanguage = savedLanguage;
        // The host is found by name, so one left behind would be picked up by the next test's
        // first show. A test that never showed the page has no host, hence the check.
        ScriptRef<api::GameObject> host = api::GameObject::Find(ScriptStringNew(lit::kEmbeddedPageHostName).Get());
        if (api::Object::op_Implicit(host.Get()))
            api::Object::DestroyImmediate(host.Get());
    }
    // Waiting comes before delivering, so that the results of finished loads are there to be
    // handed out; the load callbacks have run when this returns.
    static void Settle()
    {
        webview::WaitForWebViewLoads();
        webview::DeliverWebViewEvents();
    }
    std::string HelpPath() const { return http.Url("/help"); }
};

TEST(EmbeddedPage, ShowsTheCurrentLanguagesPageAndFreesAStripAfterTheLoad)
{
    PageFixture f;
    // Set before Show, since the address is fixed at the first show. Language 5 gives the code
    // "ja" expected below.
    Localization::CurrentLanguage = 5;
    f.page->pagePath = ScriptStringNew(f.HelpPath().c_str());
    int32_t calls = 0;
    f.page->onPageLoaded.push_back([&calls](bool) { ++calls; });
    f.page->Show();
    PageFixture::Settle();
    f.page->Show(); // a second show must not subscribe twice
    ASSERT_TRUE(IsAlive(f.page->webView.Get()));
    webviewplugin::WebViewObject* view = f.page->webView.Get();
    EXPECT_EQ(view->url, f.HelpPath() + lit::kEmbeddedPageLanguageSeparator + "ja");
    EXPECT_EQ(view->loadComplete.size(), 1u);
    EXPECT_EQ(view->messages.size(), 1u);
    EXPECT_FALSE(view->toolbarShown);
    EXPECT_FALSE(view->backButtonEnabled);
    EXPECT_TRUE(view->IsShown());
    EXPECT_FLOAT_EQ(view->remaining, lit::kWebViewShowSeconds);
    EXPECT_TRUE(f.log.Contains(lit::kEmbeddedPageHeightLine + std::to_string(webviewplugin::WebViewObject::ScreenHeight())));
    EXPECT_TRUE(f.log.Contains(lit::kEmbeddedPageWidthLine + std::to_string(webviewplugin::WebViewObject::ScreenWidth())));

    // Delivers the load started by the second Show; the first one was delivered before it, which
    // makes the two calls counted below.
    PageFixture::Settle();
    EXPECT_EQ(view->PageText(), "help lang=ja");
    EXPECT_EQ(calls, 2) << "two loads, each told once";
    EXPECT_TRUE(f.closeControl->get_activeSelf());
    // The height is asked of the view, not taken from the size the fixture set, so the exact
    // figure is checked only where it is 667: 667 / 8 = 83.375, cut to 83.
    const int32_t height = webviewplugin::WebViewObject::ScreenHeight();
    if (height == 667)
    {
        EXPECT_EQ(view->insets.bottom, 83) << "an eighth, rounded toward zero";
    }
    EXPECT_EQ(view->insets, (webviewplugin::Insets{ 0, 0, height / 8, 0 }));

    // Close hides the view and the panel; the close control waits for the next load.
    f.panel->Close();
    EXPECT_FALSE(f.closeControl->get_activeSelf());
    EXPECT_FALSE(f.panelObject->IsActive());
    // Reloading through the view works while the panel's object is inactive: the result still
    // reaches the panel, which turns the control's own active flag on again.
    f.page->Reload();
    PageFixture::Settle();
    EXPECT_TRUE(f.closeControl->get_activeSelf());
}

TEST(EmbeddedPage, AFailedLoadStillShowsTheCloseControl)
{
    PageFixture f;
    f.page->pagePath = ScriptStringNew("http://127.0.0.1:1/nothing");
    f.page->Show();
    // Starts true, so a callback that never came would fail the test just like a wrong result.
    bool result = true;
    // Subscribing after Show is early enough, because results are handed out in Settle.
    f.page->onPageLoaded.push_back([&result](bool success) { result = success; });
    PageFixture::Settle();
    EXPECT_FALSE(result);
    EXPECT_TRUE(f.closeControl->get_activeSelf()) << "the player can always leave";
}

TEST(EmbeddedPage, KeepsTheFirstAddressAndDoesNothingBeforeTheFirstShow)
{
    PageFixture f;
    f.page->pagePath = ScriptStringNew(f.HelpPath().c_str());
    // With no web view yet, each of these calls has to return quietly and must not create one.
    f.page->Reload();
    f.page->GoBack();
    f.page->GoForward();
    f.panel->Reload();
    f.page->Hide();
    EXPECT_FALSE(IsAlive(f.page->webView.Get())) << "nothing is made before the first show";

    Localization::CurrentLanguage = 0;
    f.page->Show();
    PageFixture::Settle();
    // The change comes after the first show, so the second show must still load the address with
    // the default code.
    Localization::CurrentLanguage = 6;
    f.page->Show();
    PageFixture::Settle();
    EXPECT_EQ(f.page->webView->url, f.HelpPath() + lit::kEmbeddedPageLanguageSeparator + GameLiterals::Services::kLanguageCodeDefault);
    EXPECT_EQ(f.page->webView->PageText(), std::string("help lang=") + GameLiterals::Services::kLanguageCodeDefault);

    // A link leads the view elsewhere and back leads home; reload loads the view's address as a
    // new load, so the page the player came back from is no longer ahead.
    f.page->webView->Load(f.http.Url("/linked"));
    PageFixture::Settle();
    ASSERT_EQ(f.page->webView->PageText(), "linked page");
    // Back leaves the help page current with the linked page ahead. The reload then puts a new
    // help entry in place of what was ahead, while an earlier entry stays behind, so only going
    // back remains possible.
    f.panel->Back();
    PageFixture::Settle();
    ASSERT_TRUE(f.page->webView->CanGoForward());
    f.panel->Reload();
    PageFixture::Settle();
    EXPECT_EQ(f.page->webView->PageText(), std::string("help lang=") + GameLiterals::Services::kLanguageCodeDefault);
    EXPECT_FALSE(f.page->webView->CanGoForward());
    EXPECT_TRUE(f.page->webView->CanGoBack());
}
} // namespace embeddedpagetests
