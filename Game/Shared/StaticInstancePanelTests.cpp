// The lobby's account page against the local web service on 127.0.0.1: a stored path opens at
// once without a request, the service's one-member answer gives the path, a path goes into the
// address as one encoded segment, a second path only shows the first page again, and the top
// inset is a quarter of the screen.
#include "Game/Shared/StaticInstancePanel.h"

#include "Game/Helpers/WebLoginPanel.h"
#include "Game/Home/Testing/WebPanelTestSupport.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/WebPagesLiterals.h"
#include "Platform/WebView/Plugin/WebViewPlugin.h"
#include "ScriptApi/Core/GameObject.h"
#include "Tools/GameWebService/TableListAnswers.h"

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

TEST(AccountPagePanel, AOneMemberAnswerReadsAsItsValue)
{
    struct Case
    {
        const char* reply;
        std::string path;
    };
    const Case cases[] = {
        { R"({"path":"abc"})", "abc" }, { R"({"path":"a}bc"})", "abc" }, { "no colon", "" }, { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::StaticInstancePanel::PathFromReply(c.reply), c.path) << c.reply;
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
} // namespace staticinstancepaneltests
