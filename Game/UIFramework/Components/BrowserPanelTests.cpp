// The browser panel and its host over the web view plugin, against the local HTTP server on
// 127.0.0.1: one web view object however often it opens, a close before any open, the toolbar
// shown again on each page event and the bottom inset of a screen's eighth.
#include "Game/UIFramework/Components/BrowserPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/HttpFixture.h"
#include "ScriptApi/Core/GameObject.h"

#include <gtest/gtest.h>

namespace browserpaneltests
{
using namespace gametest;
namespace lit = GameLiterals::UIFramework;
namespace api = OrvexEngine;

// The lookup uses the content assembly's image and an empty namespace, so the name alone has to
// match a registered class.
ScriptClass* Named(const char* name)
{
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", name);
}

// The scope is declared first and is therefore destroyed last, after the HTTP fixture; the raw
// pointers below it are filled in by the constructor.
struct BrowserFixture
{
    GameScope scope;
    testing_http::HttpFixture http;
    Game::BrowserHost* host = nullptr;
    Game::BrowserPanel* panel = nullptr;
    ::GameObject* toolbarObject = nullptr;
    ::GameObject* panelObject = nullptr;

    BrowserFixture()
    {
        // A portrait screen 960 high gives a toolbar strip of 960 / 8 = 120, the bottom inset that
        // the first test expects.
        webviewplugin::SetHeadlessScreenSize(640, 960);
        http.Handle("/page", [](const testing_http::HttpRequest&) {
            testing_http::HttpResponse response;
            response.body = "a page";
            return response;
        });
        host = scope.AddScript<Game::BrowserHost>(Named("BrowserHost"));
        // Any component stands for the toolbar: its object is what the panel shows and hides.
        Game::BrowserHost* toolbar = scope.AddScript<Game::BrowserHost>(Named("BrowserHost"), false, &toolbarObject);
        panel = scope.AddScript<Game::BrowserPanel>(Named("BrowserPanel"), false, &panelObject);
        // Both references are set before the panel's object is activated and the frame is run, so
        // Start finds them in place.
        panel->host = ScriptRef<Game::BrowserHost>(host);
        panel->toolbar = ScriptRef<api::Component>(toolbar);
        panelObject->SetActive(true);
        scope.Frame(0.02); // Start
    }
    // The headless screen size belongs to the plugin and not to this fixture, so it is changed
    // back here or the portrait size would carry over into later tests.
    ~BrowserFixture() { webviewplugin::SetHeadlessScreenSize(1136, 640); }

    void Settle()
    {
        // The order matters: a load has to finish before its page event can be delivered, and the
        // panel's callback runs during the delivery.
        webview::WaitForWebViewLoads();
        webview::DeliverWebViewEvents();
    }

    size_t ViewObjects() const
    {
        size_t count = 0;
        for (ScriptRef<api::GameObject> go = api::GameObject::Find(ScriptStringNew(lit::kBrowserObjectName).Get()); api::Object::op_Implicit(go.Get());
             go = ScriptRef<api::GameObject>())
        {
            ++count;
            go->SetActive(false); // the next Find sees the next one
        }
        return count;
    }
};
} // namespace browserpaneltests

using namespace browserpaneltests;

TEST(BrowserPanel, OpensOneWebViewAndReusesItAndKeepsAnEighthOfTheScreenForTheToolbar)
{
    BrowserFixture f;
    const std::string address = f.http.Url("/page");
    f.panel->Open(ScriptStringNew(address.c_str()).Get());
    ASSERT_TRUE(f.host->HasLiveView());
    // Kept as a bare address, to prove further down that the second open reuses this same object.
    webviewplugin::WebViewObject* first = f.host->webView.Get();
    EXPECT_TRUE(f.panelObject->IsActive());
    EXPECT_TRUE(f.toolbarObject->IsActive());
    f.Settle();
    EXPECT_EQ(f.host->webView->PageText(), "a page");
    EXPECT_EQ(f.host->webView->insets, (webviewplugin::Insets{ 0, 0, 120, 0 })) << "960 points high";
    f.panel->Close();
    EXPECT_FALSE(f.toolbarObject->IsActive());
    f.panel->Open(ScriptStringNew(address.c_str()).Get());
    EXPECT_EQ(f.host->webView.Get(), first);
    EXPECT_TRUE(f.host->webView->IsShown());
    f.Settle();
    EXPECT_TRUE(f.toolbarObject->IsActive());
    EXPECT_EQ(f.ViewObjects(), 1u);
}

TEST(BrowserPanel, CloseBeforeAnyOpenHidesThePanelAndToolbarWithoutAView)
{
    BrowserFixture f;
    // Switched on by hand, so that finding it off afterwards proves that Close did it.
    f.toolbarObject->SetActive(true);
    f.panel->Close();
    EXPECT_FALSE(f.host->HasLiveView());
    EXPECT_FALSE(f.panelObject->IsActive());
    EXPECT_FALSE(f.toolbarObject->IsActive());
    // With no view to act on, these three must neither fail nor create one, which the last check
    // confirms.
    f.panel->Reload();
    f.panel->GoBack();
    f.panel->GoForward();
    EXPECT_FALSE(f.host->HasLiveView());
}

TEST(BrowserPanel, EachPageEventShowsTheToolbarAgain)
{
    BrowserFixture f;
    f.panel->Open(ScriptStringNew(f.http.Url("/page").c_str()).Get());
    f.Settle();
    ASSERT_TRUE(f.toolbarObject->IsActive());
    // Hidden while the page stays loaded, so the page event of the reload has to bring it back.
    f.toolbarObject->SetActive(false);
    f.panel->Reload();
    f.Settle();
    EXPECT_TRUE(f.toolbarObject->IsActive());
}
