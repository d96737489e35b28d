// The web page view over the web view plugin, headless (the plugin's configured screen size):
// opening once, the page's address and the upper-half insets, running script while closed and
// open, the page's answers and close request through the plugin's hooks, and opening again.
// Also the plugin's streaming-assets address.
#include "Game/Tables/OlderClient/WebPageView.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "ScriptApi/Core/Application.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>


namespace webpageviewtests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace lit = GameLiterals::TablePeriphery;
using webviewplugin::WebViewObject;

// The engine's screen height answered by the test while alive.
struct ScreenHeight
{
    static constexpr const char* kCall = "OrvexEngine.Screen::get_height()";
    static inline int32_t value = 0;
    static int32_t Get() { return value; }
    const void* real = ScriptResolveInternalCall(kCall);
    explicit ScreenHeight(int32_t height)
    {
        value = height;
        scriptapitest::FakeNative(kCall, &ScreenHeight::Get);
    }
    ~ScreenHeight()
    {
        RegisterInternalCall(kCall, real);
        api::ForgetBoundInternalCalls();
    }
};

// A page view with a status text and a script field on a screen of the given height; the web
// view's object goes at the end.
struct PageFixture
{
    componenttest::ComponentScope scope;
    ScreenHeight height;
    ScriptRef<api::GameObject> host = scope.MakeRectObject("Page");
    ScriptRef<ui::Text> status = scope.MakeRectObject("Status", host.Get())->AddComponent<ui::Text>();
    ScriptRef<ui::InputField> field = scope.MakeRectObject("Script", host.Get())->AddComponent<ui::InputField>();
    ScriptRef<WebPageView> page;

    explicit PageFixture(int32_t screenHeight = 1081)
        : height(screenHeight)
    {
        page = gamecomponenttest::Add<WebPageView>(host.Get(), "WebPageView");
        page->statusText = status;
    }
    ~PageFixture()
    {
        if (ScriptRef<api::GameObject> view = ViewObject(); IsAlive(view.Get()))
            api::Object::DestroyImmediate(view.Get());
        webview::WaitForWebViewLoads();
        webview::DeliverWebViewEvents();
    }
    static ScriptRef<api::GameObject> ViewObject() { return api::GameObject::Find(ScriptStringNew(lit::kObjectWebView).Get()); }
    static size_t ViewComponents()
    {
        ScriptRef<api::GameObject> view = ViewObject();
        return IsAlive(view.Get()) ? ScriptArrayLength(view->GetComponents<WebViewObject>().Get()) : 0;
    }
    std::string Status() { return ScriptStringToUtf8(status->get_text().Get()); }
    void Type(const char* script) { field->set_text(ScriptStringNew(script).Get()); }
};

TEST(WebPageView, OpensThePageOnceOverTheUpperHalfWithItsToolBar)
{
    PageFixture f;
    EXPECT_EQ(ScriptStringToUtf8(f.page->pageFile.Get()), lit::kPageFileDefault);
    EXPECT_FALSE(IsAlive(f.page->webView.Get()));
    f.page->Open();
    WebViewObject* view = f.page->webView.Get();
    ASSERT_TRUE(IsAlive(view));
    EXPECT_EQ(view->get_gameObject().Get(), f.ViewObject().Get());
    EXPECT_TRUE(view->toolbarShown);
    EXPECT_TRUE(view->IsShown());
    EXPECT_FALSE(view->fade);
    EXPECT_EQ(view->edge, 0);
    EXPECT_EQ(view->url, WebViewObject::StreamingAssetAddress(lit::kPageFileDefault));
    EXPECT_EQ(view->insets, (webviewplugin::Insets{ 0, 0, 540, 0 })) << "half of 1081, rounded towards zero";
    const int32_t insetChanges = view->insetChanges;

    f.page->Open(); // shown already: nothing changes
    EXPECT_EQ(f.page->webView.Get(), view);
    EXPECT_EQ(f.ViewComponents(), 1u);
    EXPECT_EQ(view->history.size(), 1u);
    EXPECT_EQ(view->insetChanges, insetChanges);
    EXPECT_EQ(view->scriptResults.size(), 1u) << "the callbacks are registered once";
}

TEST(WebPageView, TheBottomInsetIsHalfTheScreenHeightRoundedDown)
{
    const struct Case
    {
        int32_t height;
        int32_t bottom;
    } cases[] = { { 1081, 540 }, { 1080, 540 }, { 641, 320 }, { 1, 0 } };
    // (A height of 0, an engine without a screen, takes the plugin's configured size instead.)
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        PageFixture f(c.height);
        // An existing object of the view's name is used, not a second one.
        ScriptRef<api::GameObject> named = api::GameObject::New(ScriptStringNew(lit::kObjectWebView).Get());
        f.page->Open();
        EXPECT_EQ(f.page->webView->get_gameObject().Get(), named.Get());
        EXPECT_EQ(f.page->webView->insets.bottom, c.bottom);
    }
}

TEST(WebPageView, RunningScriptWhileClosedShowsTheNoticeAndSendsNothing)
{
    PageFixture f;
    f.Type("document.title");
    f.page->RunScript(f.field.Get());
    EXPECT_EQ(f.Status(), lit::kNoticeNoWebView);
    f.status->set_text(ScriptStringNew("").Get());
    f.page->RunScriptWithResult(f.field.Get());
    EXPECT_EQ(f.Status(), lit::kNoticeNoWebView);
    EXPECT_EQ(f.ViewComponents(), 0u);

    f.page->Open();
    f.status->set_text(ScriptStringNew("").Get());
    f.page->RunScript(f.field.Get());
    f.Type("1 + 1");
    f.page->RunScriptWithResult(f.field.Get());
    EXPECT_EQ(f.page->webView->scriptsRun, (std::vector<std::string>{ "document.title", "1 + 1" }));
    EXPECT_EQ(f.Status(), "") << "no page engine here: nothing answers by itself";
    EXPECT_EQ(bindingstest::Catch([&] { f.page->RunScript(nullptr); }).className, "System.NullReferenceException");
}

TEST(WebPageView, ThePagesAnswersAndItsCloseRequestReachTheViewOnce)
{
    PageFixture f;
    f.page->Open();
    ScriptRef<WebViewObject> view = f.page->webView;
    view->RaiseScriptResult("42");
    EXPECT_EQ(f.Status(), "42");
    view->RaiseScriptResult("");
    EXPECT_EQ(f.Status(), "") << "an empty answer is shown as it is";

    view->RequestClose();
    EXPECT_FALSE(IsAlive(f.page->webView.Get())) << "the view is forgotten";
    EXPECT_FALSE(view->IsShown()) << "the answer lets it close";
    view->RaiseScriptResult("late");
    EXPECT_EQ(f.Status(), "") << "a closed page's answers reach nothing";

    // Closed: script shows the notice; a new opening makes a new component on the same object.
    f.page->RunScript(f.field.Get());
    EXPECT_EQ(f.Status(), lit::kNoticeNoWebView);
    f.page->Open();
    ASSERT_TRUE(IsAlive(f.page->webView.Get()));
    EXPECT_NE(f.page->webView.Get(), view.Get());
    EXPECT_EQ(f.page->webView->get_gameObject().Get(), view->get_gameObject().Get());
    EXPECT_EQ(f.ViewComponents(), 2u);
    f.page->webView->RaiseScriptResult("again");
    EXPECT_EQ(f.Status(), "again");
}

TEST(WebViewPluginPages, TheStreamingAssetsAddressIsALocalFileAddressInThatFolder)
{
    componenttest::ComponentScope scope;
    ScriptRef<ScriptString> folder = api::Application::get_streamingAssetsPath();
    const std::string expected = "file://" + (folder ? ScriptStringToUtf8(folder.Get()) : std::string()) + "/page one.html";
    EXPECT_EQ(WebViewObject::StreamingAssetAddress("page one.html"), expected);

}
} // namespace webpageviewtests
