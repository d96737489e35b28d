// The web page panel over the web view plugin against the local HTTP server on 127.0.0.1: a show
// before the page has loaded asks for it again, the view joins an existing object of its name,
// the margins typed into the inputs, and the close request hiding the view.
#include "Game/UIFramework/Components/WebPagePanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/HttpFixture.h"
#include "ScriptApi/Core/GameObject.h"
#include "UI/Controls/InputField.h"

#include <gtest/gtest.h>

namespace webpagepaneltests
{
using namespace gametest;
namespace lit = GameLiterals::UIFramework;
namespace api = OrvexEngine;

// A started panel with a local server behind it. Each test begins with the news page served;
// StartPanel brings the panel up, and Settle carries a load through to the panel's completion
// handler.
struct WebPageFixture
{
    GameScope scope;
    testing_http::HttpFixture http;
    Game::WebPagePanel* panel = nullptr;
    ::GameObject* panelObject = nullptr;

    WebPageFixture()
    {
        http.Handle("/news.html", [](const testing_http::HttpRequest&) {
            testing_http::HttpResponse response;
            response.body = "the news";
            return response;
        });
    }

    // pageAnswers false: the page's address is a closed port, so the load fails.
    void StartPanel(bool pageAnswers = true)
    {
        // The panel is added inactive, so Start waits until the address below is in place. Added
        // active, it could load the fixed page instead of the local one.
        panel = scope.AddScript<Game::WebPagePanel>(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "WebPagePanel"), false, &panelObject);
        const std::string address =
            pageAnswers ? http.Url("/news.html") : "http://127.0.0.1:" + std::to_string(testing_http::ClosedPort()) + "/news.html";
        panel->pageAddress = ScriptStringNew(address.c_str());
        panelObject->SetActive(true);
        scope.Frame(0.02); // Start
    }

    void Settle()
    {
        // Waiting only brings the loads to their end. The panel hears of them when the events are
        // delivered, so the two calls belong in this order.
        webview::WaitForWebViewLoads();
        webview::DeliverWebViewEvents();
    }

    // Each call makes an object of its own, so the four margins can carry different texts.
    ScriptRef<api::UI::InputField> Input(const char* text)
    {
        ScriptRef<api::GameObject> go = api::GameObject::New(ScriptStringNew("Input").Get());
        ScriptRef<api::UI::InputField> input = go->AddComponent<api::UI::InputField>();
        input->set_text(ScriptStringNew(text).Get());
        return input;
    }
};
} // namespace webpagepaneltests

using namespace webpagepaneltests;

TEST(WebPagePanel, AShowBeforeThePageHasLoadedShowsNothingAndAsksForItAgain)
{
    WebPageFixture f;
    // The closed port makes the first load fail, which leaves the panel in the not-loaded state
    // that Show is tested in.
    f.StartPanel(false);
    f.Settle();
    EXPECT_FALSE(f.panel->loaded);
    f.panel->Show();
    EXPECT_FALSE(f.panel->view->IsShown());
    EXPECT_TRUE(f.panel->view->view->IsLoading()) << "the page was requested again";
    // The repeated load is also taken to its end, so it fails inside this test and loaded is seen
    // to stay false.
    f.Settle();
    EXPECT_FALSE(f.panel->loaded);
}

TEST(WebPagePanel, ALoadedPageShowsWithItsToolbarAndTheCloseRequestHidesIt)
{
    WebPageFixture good;
    good.StartPanel();
    good.Settle();
    ASSERT_TRUE(good.panel->loaded);
    EXPECT_EQ(good.panel->view->PageText(), "the news");
    good.panel->Show();
    EXPECT_TRUE(good.panel->view->IsShown());
    EXPECT_TRUE(good.panel->view->toolbarShown);
    // No frame has run since Show, so the whole animation time is still left.
    EXPECT_FLOAT_EQ(good.panel->view->remaining, lit::kWebPageAnimationSeconds);

    // The view's close request hides it and answers that the view must not close itself.
    EXPECT_FALSE(good.panel->view->closeRequest());
    // The view counts as hidden as soon as the hide begins, not when its animation is over.
    EXPECT_FALSE(good.panel->view->IsShown());
    EXPECT_FALSE(good.panel->view->toolbarShown);
    // The hide's animation ends with its line (and leaves nothing running for a later test).
    LogCapture log;
    // The animation's length is counted in frames of 0.02 seconds, with two to spare for the
    // rounding down: a length of one second would give 50 + 2 = 52 frames.
    good.scope.Frames(int(lit::kWebPageAnimationSeconds / 0.02f) + 2);
    EXPECT_EQ(log.Count(lit::kWebPageHiddenLine), 1u);
}

TEST(WebPagePanel, TheViewJoinsAnExistingObjectOfItsName)
{
    WebPageFixture f;
    // The object has to exist before the panel starts, because Start is where the name is looked
    // up.
    ScriptRef<api::GameObject> existing = api::GameObject::New(ScriptStringNew(lit::kWebPageObjectName).Get());
    f.StartPanel();
    ASSERT_TRUE(api::Object::op_Implicit(f.panel->view.Get()));
    // Comparing the objects themselves, not their names, shows that no second object of that name
    // was made for the view.
    EXPECT_EQ(f.panel->view->get_gameObject().Get(), existing.Get());
    f.Settle();
}

TEST(WebPagePanel, InsetsComeFromTheFourInputs)
{
    WebPageFixture f;
    f.StartPanel();
    f.Settle();
    // With the input references still null, each margin falls back to 0 instead of failing.
    f.panel->ApplyInsets(); // no inputs at all
    EXPECT_EQ(f.panel->view->insets, (webviewplugin::Insets{ 0, 0, 0, 0 }));
    f.panel->topInput = f.Input("");
    f.panel->leftInput = f.Input("");
    f.panel->bottomInput = f.Input("");
    f.panel->rightInput = f.Input("");
    f.panel->ApplyInsets();
    EXPECT_EQ(f.panel->view->insets, (webviewplugin::Insets{ 0, 0, 0, 0 }));
    // Two applies have run with the same four zeros, and only the first counted as a change.
    EXPECT_EQ(f.panel->view->insetChanges, 1) << "unchanged insets are not applied again";
    f.panel->topInput = f.Input("12");
    // The blanks and the plus sign must be accepted, as the runtime's own integer parse accepts
    // them.
    f.panel->rightInput = f.Input(" +7 ");
    f.panel->ApplyInsets();
    EXPECT_EQ(f.panel->view->insets, (webviewplugin::Insets{ 12, 0, 0, 7 }));
    f.panel->leftInput = f.Input("ten");
    // The top input still reads 12 here; the error comes from the left one, before any margins are
    // handed to the view.
    EXPECT_EQ(bindingstest::Catch([&] { f.panel->ApplyInsets(); }).className, "System.FormatException");
}

TEST(WebPagePanel, AnAddressShownLoadsAndShowsOnceLoadedAndACloseHidesIt)
{
    WebPageFixture f;
    f.http.Handle("/live.html", [](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.body = "the stream";
        return response;
    });
    f.StartPanel();
    f.Settle();
    f.panel->ShowAddress(f.http.Url("/live.html"));
    EXPECT_FALSE(f.panel->view->IsShown()) << "not before the page has loaded";
    // Delivering the completion is what shows the view: OnLoadComplete finds showWhenLoaded set
    // and calls Show itself.
    f.Settle();
    EXPECT_EQ(f.panel->view->PageText(), "the stream");
    EXPECT_TRUE(f.panel->view->IsShown());
    // The address is kept as the panel's page, so a later reload through Show would ask for the
    // stream and not for the news.
    EXPECT_EQ(gametest::Utf8(f.panel->pageAddress.Get()), f.http.Url("/live.html"));
    f.panel->Close();
    EXPECT_FALSE(f.panel->view->IsShown());
    // Closed while the page is still loading: it loads but does not show.
    f.panel->ShowAddress(f.http.Url("/news.html"));
    // The view is already hidden, so all this Close does is withdraw the pending show.
    f.panel->Close();
    f.Settle();
    EXPECT_TRUE(f.panel->loaded);
    EXPECT_FALSE(f.panel->view->IsShown());
    // Runs the hide animation of the first Close to its end within this test.
    f.scope.Frames(int(lit::kWebPageAnimationSeconds / 0.02f) + 2);
}

// The panel is never activated here, so Start does not run and ShowAddress has to make the view
// itself.
TEST(WebPagePanel, AnAddressShownBeforeThePanelStartedMakesTheView)
{
    WebPageFixture f;
    f.panel = f.scope.AddScript<Game::WebPagePanel>(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "WebPagePanel"), false, &f.panelObject);
    f.panel->ShowAddress(f.http.Url("/news.html"));
    ASSERT_TRUE(api::Object::op_Implicit(f.panel->view.Get()));
    f.Settle();
    EXPECT_TRUE(f.panel->view->IsShown());
    f.panel->Close();
    f.scope.Frames(int(lit::kWebPageAnimationSeconds / 0.02f) + 2);
}
