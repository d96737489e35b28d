#include "Game/Components/WebPageOpener.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/GameObject.h"

#include <gtest/gtest.h>

namespace webpageopenertests
{
using namespace Game;
namespace api = OrvexEngine;
namespace lit = GameLiterals::Components;

struct OpenerFixture
{
    gametest::GameScope scope;
    WebPageOpener* opener = scope.AddScript<WebPageOpener>(gametest::GameClass("WebPageOpener"));

    ~OpenerFixture()
    {
        ScriptRef<api::GameObject> holder = api::GameObject::Find(ScriptStringNew(lit::kSharedWebViewObjectName).Get());
        if (api::Object::op_Implicit(holder.Get()))
            api::Object::DestroyImmediate(holder.Get());
    }

    // The web views on the shared object, in the order they were added.
    std::vector<webviewplugin::WebViewObject*> Views()
    {
        std::vector<webviewplugin::WebViewObject*> views;
        ScriptRef<api::GameObject> holder = api::GameObject::Find(ScriptStringNew(lit::kSharedWebViewObjectName).Get());
        if (!api::Object::op_Implicit(holder.Get()))
            return views;
        ScriptRef<ScriptArray> found = holder->GetComponents(ScriptClassGetTypeObject(webviewplugin::WebViewObjectClass()));
        for (size_t i = 0; i < ScriptArrayLength(found.Get()); ++i)
            views.push_back(static_cast<webviewplugin::WebViewObject*>(found->At<ScriptObject*>(i)));
        return views;
    }
    static std::string StreamingAssets() { return gametest::Utf8(api::Application::get_streamingAssetsPath()); }
};

TEST(WebPageOpener, OpensAPageFileInTheSharedViewWithItsToolbar)
{
    OpenerFixture f;
    const struct
    {
        const char* file; // null: not set in the scene
        std::string address;
    } cases[] = {
        { "help.html", OpenerFixture::StreamingAssets() + "/help.html" },
        { "", OpenerFixture::StreamingAssets() + "/" },
        { nullptr, OpenerFixture::StreamingAssets() + "/" },
    };
    size_t opened = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        f.opener->pageFileName = c.file ? ScriptStringNew(c.file) : ScriptRef<ScriptString>();
        f.opener->OpenLocalPage();
        ++opened;
        const std::vector<webviewplugin::WebViewObject*> views = f.Views();
        ASSERT_EQ(views.size(), opened) << "every opening adds a view to the one shared object";
        webviewplugin::WebViewObject* view = views.back();
        EXPECT_EQ(view->url, c.address) << "the address asked for";
        EXPECT_TRUE(view->IsShown());
        EXPECT_TRUE(view->toolbarShown);
        EXPECT_FALSE(view->fade);
        EXPECT_EQ(view->edge, 0);
        EXPECT_FLOAT_EQ(view->remaining, lit::kWebViewShowSeconds);
    }
}

TEST(WebPageOpener, OpensItsHtmlWithNoBaseAddress)
{
    OpenerFixture f;
    f.opener->htmlText = ScriptStringNew("<html><body>Rules</body></html>");
    webviewplugin::WebViewObject* first = WebPageOpener::GetSharedWebView();
    EXPECT_TRUE(first->toolbarShown);
    f.opener->OpenHtml();
    const std::vector<webviewplugin::WebViewObject*> views = f.Views();
    ASSERT_EQ(views.size(), 2u);
    EXPECT_FALSE(first->IsShown()) << "the view taken before stays as it was";
    EXPECT_TRUE(views[1]->IsShown());
    EXPECT_EQ(views[1]->url, "") << "no base address";
    EXPECT_FLOAT_EQ(views[1]->remaining, lit::kWebViewShowSeconds);
}
} // namespace webpageopenertests
