// The account notice: the localised format with the account's texts, a format that takes other
// arguments shown as it is, the content put in the scroll view, and the dismissal that keeps the
// notice from coming back for the account (its preference and the run's flag).
#include "Game/Helpers/AccountNoticeView.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/SharedLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

namespace accountnoticeviewtests
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::AccountNotice;

TEST(AccountNoticeView, TheFormatTakesTheAccountTextOrIsShownAsItIs)
{
    struct Case
    {
        const char* format;
        const char* shown;
    };
    // A format whose only placeholder is {0} gets every occurrence replaced. A {1}, a stray } or
    // an unclosed { brings the whole string back untouched, so "First {0}, second {1}" keeps its
    // {0} as well.
    const Case cases[] = {
        { "Notice for {0}", "Notice for 2.1 / 77" },
        { "{0} and {0} again", "2.1 / 77 and 2.1 / 77 again" },
        { "No placeholder", "No placeholder" },
        { "First {0}, second {1}", "First {0}, second {1}" },
        { "Only {1}", "Only {1}" },
        { "A stray } brace {0}", "A stray } brace {0}" },
        { "Unclosed {0", "Unclosed {0" },
        { "", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Game::AccountNoticeView::NoticeText(c.format, "2.1 / 77"), c.shown);
    }
}

// Sets up a view wired to a scroll view, a content object and a label, with a session config of
// its own. The destructor's body runs before the members are destroyed, so the scope and the view
// it made are still there during the clean-up.
struct NoticeFixture
{
    gametest::GameScope scope;
    Game::AccountNoticeView* view = nullptr;
    Game::SessionManager* session = Game::SessionManager::GetInstance();
    // Taken before the constructor's body swaps the config, and initialised from session, which
    // therefore has to be declared above it.
    std::shared_ptr<Game::SessionConfig> saved = session->config;

    NoticeFixture()
    {
        // A new config object is put in rather than the shared one edited, so restoring the
        // pointer is enough to undo it. The two texts below join to "2.1 / 77" in the notice.
        session->config = std::make_shared<Game::SessionConfig>();
        session->config->appVersion = "2.1";
        session->config->buildNumber = "77";
        view = scope.AddScript<Game::AccountNoticeView>(gametest::GameClass("AccountNoticeView"));
        ScriptRef<api::GameObject> scroll = scope.MakeObject("Scroll");
        view->scrollView = scroll->AddComponent<api::UI::ScrollRect>();
        ::GameObject* content = CreateGameObject("Content", "RectTransform", nullptr);
        ScriptRef<api::GameObject> contentObject(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(content)));
        view->content = ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(contentObject->get_transform().Get()));
        // Hidden first, so that finding it active after OnShown proves that the view activated it.
        contentObject->SetActive(false);
        view->label = scope.MakeObject("Label")->AddComponent<api::UI::Text>();
    }
    ~NoticeFixture()
    {
        // The session is a shared instance and the dismissed flag is static, so both would carry
        // over into later tests without this.
        session->config = saved;
        Game::GlobalSettings::versionPanelFlag = false;
        // The content was created directly and not through the scope, so it is destroyed by hand
        // here.
        api::Object::DestroyImmediate(view->content->get_gameObject().Get());
    }
};

TEST(AccountNoticeView, ShowingNamesTheAccountAndShowsTheContentInTheScrollView)
{
    NoticeFixture f;
    f.view->OnShown();
    EXPECT_EQ(f.view->scrollView->get_content().Get(), f.view->content.Get());
    EXPECT_TRUE(f.view->content->get_gameObject()->get_activeSelf());
    // The expected text is formatted from the same localisation key, so the test holds whatever
    // the wording of the notice.
    EXPECT_EQ(gametest::Utf8(f.view->label->get_text().Get()), Game::FormatComposite(Game::Localization::Get(lit::kNoticeKey), { "2.1 / 77" }));
}

TEST(AccountNoticeView, DismissingStoresOneUnderTheAccountKeyAndSetsTheRunsFlag)
{
    NoticeFixture f;
    // The key is the version text "2.1" alone, not the joined "2.1 / 77". It starts at 0 so that a
    // 1 stored earlier cannot make the test pass.
    api::PlayerPrefs::SetInt(ScriptStringNew("2.1").Get(), 0);
    f.view->Dismiss();
    EXPECT_EQ(api::PlayerPrefs::GetInt(ScriptStringNew("2.1").Get(), 0), 1);
    EXPECT_TRUE(Game::GlobalSettings::versionPanelFlag);
    // The fixture resets the run's flag but not this preference, so the test writes it back to 0
    // itself.
    api::PlayerPrefs::SetInt(ScriptStringNew("2.1").Get(), 0);
}
} // namespace accountnoticeviewtests
