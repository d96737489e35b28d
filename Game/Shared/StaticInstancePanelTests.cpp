// The lobby's account page against the local web service on 127.0.0.1: a stored path opens at
// once without a request, the service's one-member answer gives the path, a path goes into the
// address as one encoded segment, a second path only shows the first page again, and the top
// inset is a quarter of the screen.
#include "Game/Shared/StaticInstancePanel.h"

#include "Game/Helpers/WebLoginPanel.h"
#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/WebPagesLiterals.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "ScriptApi/Core/GameObject.h"
#include "Tools/GameWebService/TableListAnswers.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace staticinstancepaneltests
{
namespace lit = GameLiterals::AccountPage;
namespace api = OrvexEngine;

struct AccountFixture : webpaneltest::WebPanelFixture
{
    Game::StaticInstancePanel* panel = nullptr;
    ::GameObject* panelObject = nullptr;
    std::string savedPath = Game::WebLoginPanel::accountPagePath;
    int32_t savedWidth = webviewplugin::WebViewObject::ScreenWidth();
    int32_t savedHeight = webviewplugin::WebViewObject::ScreenHeight();

    explicit AccountFixture(const std::string& reply = "abc")
    {
        gamewebservice::AddAccountPageAnswerPaths(*service, reply);
        webviewplugin::SetHeadlessScreenSize(640, 1136);
        panel = scope.AddScript<Game::StaticInstancePanel>(gametest::GameClass("StaticInstancePanel"), false, &panelObject);
    }
    ~AccountFixture()
    {
        panelObject->SetActive(false);
        ScriptRef<api::GameObject> holder = api::GameObject::Find(ScriptStringNew(GameLiterals::WebLoginTexts::kWebViewObjectName).Get());
        if (api::Object::op_Implicit(holder.Get()))
            api::Object::DestroyImmediate(holder.Get());
        Game::WebLoginPanel::accountPagePath = savedPath;
        webviewplugin::SetHeadlessScreenSize(savedWidth, savedHeight);
    }
    std::string PageBase() const { return session->GetUrl() + lit::kAccountPageBase17; }
    size_t PathRequests() const
    {
        size_t count = 0;
        for (const auto& request : service->Requests())
            if (request.path == std::string(GameLiterals::Services::kWebRequestPath) + lit::kAccountRequestPath17)
                ++count;
        return count;
    }
};

TEST(AccountPagePanel, AStoredPathOpensAtOnceAsOneEncodedSegment)
{
    struct Case
    {
        const char* stored;
        std::string segment;
    };
    const Case cases[] = { { "acct7", "acct7" }, { "a b/../x?y", "a%20b%2F..%2Fx%3Fy" }, { "..", "%2E%2E" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        AccountFixture f;
        Game::WebLoginPanel::accountPagePath = c.stored;
        f.panelObject->SetActive(true);
        f.scope.Frame(0.02);
        ASSERT_NE(f.panel->View(), nullptr);
        EXPECT_EQ(f.panel->View()->url, f.PageBase() + c.segment);
        EXPECT_EQ(f.panel->View()->insets.top, 284) << "a quarter of 1136 points";
        EXPECT_EQ(f.PathRequests(), 0u);
    }
}

TEST(AccountPagePanel, TheServicesAnswerGivesThePathAndASecondPathShowsTheFirstPage)
{
    AccountFixture f("ab/c");
    Game::WebLoginPanel::accountPagePath.clear();
    f.panelObject->SetActive(true);
    ASSERT_TRUE(f.RunUntil([&] { return f.panel->View() != nullptr; }));
    EXPECT_EQ(f.PathRequests(), 1u);
    EXPECT_EQ(f.panel->View()->url, f.PageBase() + "ab%2Fc");
    f.panel->OpenPage("other");
    EXPECT_EQ(f.panel->View()->url, f.PageBase() + "ab%2Fc");
    EXPECT_TRUE(f.panel->View()->IsShown() || f.panel->View()->IsAnimating());
}

// A web view the panel's scene gives it has no page yet: the first opening loads the page in
// that view, with the top inset, and makes no view of its own.
TEST(AccountPagePanel, AViewGivenByTheSceneOpensThePage)
{
    AccountFixture f;
    ScriptRef<api::GameObject> viewObject = api::GameObject::New(ScriptStringNew("Scene Page View").Get());
    ScriptRef<webviewplugin::WebViewObject> given = viewObject->AddComponent<webviewplugin::WebViewObject>();
    f.panel->webView = given;
    Game::WebLoginPanel::accountPagePath = "acct7";
    f.panelObject->SetActive(true);
    f.scope.Frame(0.02);
    EXPECT_EQ(f.panel->View(), given.Get());
    EXPECT_EQ(given->url, f.PageBase() + "acct7");
    ASSERT_FALSE(given->history.empty()) << "the page was loaded";
    EXPECT_EQ(given->history.back(), f.PageBase() + "acct7");
    EXPECT_EQ(given->insets.top, 284) << "a quarter of 1136 points";
    EXPECT_FALSE(api::Object::op_Implicit(api::GameObject::Find(ScriptStringNew(GameLiterals::WebLoginTexts::kWebViewObjectName).Get()).Get()));
    f.panelObject->SetActive(false);
    api::Object::DestroyImmediate(viewObject.Get());
}

// The request's body is its two fields written as JSON text: the player's name lower-cased (the
// accented capitals too), its quote, tab and letters beyond ASCII escaped.
TEST(AccountPagePanel, TheRequestCarriesItsFieldsAsJsonText)
{
    AccountFixture f("ab");
    Game::WebLoginPanel::accountPagePath.clear();
    Game::UIManager* ui = Game::UIManager::GetInstance();
    struct NameKept
    {
        Game::UIManager* ui;
        ScriptRef<OrvexEngine::UI::Text> saved = ui->nameText;
        ~NameKept() { ui->nameText = saved; }
    } kept{ ui };
    ui->nameText = f.scope.MakeObject("HeaderName")->AddComponent<OrvexEngine::UI::Text>();
    ui->nameText->set_text(ScriptStringNew("Ann \"Q\"\tX \xC3\x89L\xC3\x88NE").Get());
    f.panelObject->SetActive(true);
    ASSERT_TRUE(f.RunUntil([&] { return f.panel->View() != nullptr; }));
    std::vector<std::string> bodies;
    for (const auto& request : f.service->Requests())
        if (request.path == std::string(GameLiterals::Services::kWebRequestPath) + lit::kAccountRequestPath17)
            bodies.push_back(request.body);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], std::string("{\"") + lit::kAccountKeyA + "\":\"" + lit::kAccountValueA + "\",\"" + lit::kAccountKeyName + "\":\"ann \\\"q\\\"\\tx \\u00e9l\\u00e8ne\"}");
}

TEST(AccountPagePanel, AOneMemberAnswerReadsAsItsValue)
{
    struct Case
    {
        const char* reply;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        { R"({"path":"abc"})", "abc" }, { R"({"path":"a}bc"})", "abc" }, { R"({"path":""})", "" },
        { "no colon", std::nullopt },   { "", std::nullopt },            { "a:}", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::StaticInstancePanel::PathFromReply(c.reply), c.path) << c.reply;
}

// An answer whose path is empty opens the page base itself.
TEST(AccountPagePanel, AnEmptyPathFromTheServiceOpensThePageBase)
{
    AccountFixture f("");
    Game::WebLoginPanel::accountPagePath.clear();
    f.panelObject->SetActive(true);
    ASSERT_TRUE(f.RunUntil([&] { return f.panel->View() != nullptr; }));
    EXPECT_EQ(f.panel->View()->url, f.PageBase());
}

// The close button hides the panel with its target and ends the panel-open state, while a
// message the pop-up shows stays open; the header comes back only for a panel that hid it.
TEST(AccountPagePanel, CloseEndsThePanelStateAndKeepsAnOpenMessage)
{
    for (const bool restoreHeader : { true, false })
    {
        SCOPED_TRACE(restoreHeader);
        AccountFixture f;
        Game::WebLoginPanel::accountPagePath = "acct7";
        ScriptRef<api::GameObject> target = f.scope.MakeObject("Target");
        ScriptRef<api::GameObject> header = f.scope.MakeObject("Header");
        header->SetActive(false);
        f.panel->hideTarget = target;
        f.panel->restoreHeader = restoreHeader;
        f.panelObject->SetActive(true);
        f.scope.Frame(0.02);
        Game::UIManager* ui = Game::UIManager::GetInstance();
        ScriptRef<api::GameObject> savedHeader = ui->headerObject1;
        ui->headerObject1 = header;
        ui->screenFlag = true;
        ui->ShowMessage("still open");
        const int32_t sounds = Game::SoundController::GetInstance()->played;

        f.panel->Close();
        EXPECT_FALSE(f.panel->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(target->get_activeSelf());
        EXPECT_EQ(Game::SoundController::GetInstance()->played, sounds + 1) << "the click";
        EXPECT_FALSE(ui->screenFlag) << "the panel-open state ends";
        EXPECT_TRUE(ui->IsPopupActive()) << "the message is still shown";
        EXPECT_EQ(header->get_activeSelf(), restoreHeader);
        ui->CloseMessage();
        ui->screenFlag = false;
        ui->headerObject1 = savedHeader;
    }
}

// The class-wide panel is the first that woke: a second one does not take its place, and once
// the first is gone there is none until another panel wakes.
TEST(AccountPagePanel, TheFirstPanelThatWakesIsTheInstance)
{
    gametest::GameScope scope;
    ::GameObject* firstObject = nullptr;
    auto* first = scope.AddScript<Game::StaticInstancePanel>(gametest::GameClass("StaticInstancePanel"), false, &firstObject);
    auto* second = scope.AddScript<Game::StaticInstancePanel>(gametest::GameClass("StaticInstancePanel"), false);
    first->Awake();
    second->Awake();
    EXPECT_EQ(Game::StaticInstancePanel::Instance(), first);
    OrvexEngine::Object::DestroyImmediate(first->get_gameObject().Get());
    EXPECT_EQ(Game::StaticInstancePanel::Instance(), nullptr);
    second->Awake();
    EXPECT_EQ(Game::StaticInstancePanel::Instance(), second);
}

// A panel saved in a scene keeps the web view, the header switch and the hide target it was
// given, and reports the view running exactly while the view is enabled on an active object.
TEST(AccountPagePanel, ASavedPanelKeepsItsWebViewAndHideTargetAndReportsTheViewRunning)
{
    gametest::GameScope scope;
    auto* panel = scope.AddScript<Game::StaticInstancePanel>(gametest::GameClass("StaticInstancePanel"), false);
    ScriptRef<api::GameObject> panelObject = panel->get_gameObject();
    panelObject->SetActive(false);
    ScriptRef<api::GameObject> viewObject = api::GameObject::New(ScriptStringNew("Page View").Get());
    ScriptRef<webviewplugin::WebViewObject> view = viewObject->AddComponent<webviewplugin::WebViewObject>();
    ScriptRef<api::GameObject> target = api::GameObject::New(ScriptStringNew("Target").Get());
    panel->webView = view;
    panel->hideTarget = target;
    panel->restoreHeader = true;

    ScriptRef<api::Object> copy = api::Object::Instantiate(panelObject.Get());
    ScriptRef<Game::StaticInstancePanel> saved = static_cast<api::GameObject*>(copy.Get())->GetComponent<Game::StaticInstancePanel>();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->webView.Get(), view.Get());
    EXPECT_EQ(saved->hideTarget.Get(), target.Get());
    EXPECT_TRUE(saved->restoreHeader);

    EXPECT_TRUE(saved->IsHeldBehaviourActive());
    view->set_enabled(false);
    EXPECT_FALSE(saved->IsHeldBehaviourActive());
    view->set_enabled(true);
    viewObject->SetActive(false);
    EXPECT_FALSE(saved->IsHeldBehaviourActive());

    saved->HideSelfAndTarget();
    EXPECT_FALSE(target->get_activeSelf());
    api::Object::DestroyImmediate(copy.Get());
    api::Object::DestroyImmediate(viewObject.Get());
    api::Object::DestroyImmediate(target.Get());
}
} // namespace staticinstancepaneltests
