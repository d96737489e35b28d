// The announcement banner: shown with its texts and hidden about 2.8 s later, empty
// announcements and missing parts showing nothing, and a hide of a hidden banner.
#include "Game/Tables/PokerScreen/AnnouncementBanner.h"

#include "Game/Tables/Shared/NumberText.h"
#include "Game/Testing/GameTestSupport.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/Time.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace table2bannertests
{
namespace api = OrvexEngine;
using Game::TableViews::AnnouncementBanner;

// Builds a banner whose root starts inactive and whose two texts hold "-", so a test can tell a
// text that Show wrote from one it left alone.
struct BannerFixture
{
    gametest::GameScope scope;
    AnnouncementBanner* banner = nullptr;

    BannerFixture()
    {
        banner = scope.AddScript<AnnouncementBanner>(Game::TableViews::AnnouncementBannerClass());
        ScriptRef<api::GameObject> root = scope.MakeObject("Banner");
        root->SetActive(false);
        banner->bannerRoot = root->get_transform();
        banner->nameText = scope.MakeObject("Name")->AddComponent<api::UI::Text>();
        banner->amountText = scope.MakeObject("Amount")->AddComponent<api::UI::Text>();
        banner->nameText->set_text(ScriptStringNew("-").Get());
        banner->amountText->set_text(ScriptStringNew("-").Get());
    }
    bool Shown() { return banner->bannerRoot->get_gameObject()->get_activeSelf(); }
    std::string Name() { return ScriptStringToUtf8(banner->nameText->get_text().Get()); }
    std::string Amount() { return ScriptStringToUtf8(banner->amountText->get_text().Get()); }
    // Runs frames of 0.05 s until the clock has moved on by the given seconds. The last frame may
    // pass the mark by up to one step, so checks need some room around the banner's own times.
    void RunFor(float seconds)
    {
        const float until = api::Time::get_time() + seconds;
        while (api::Time::get_time() < until)
            scope.Frame(0.05f);
    }
};

TEST(Table2AnnouncementBanner, ItShowsTheNameAndAmountAndHidesAfterTheShakeAndTwoAndAHalfSeconds)
{
    BannerFixture f;
    f.banner->Show("ERIN", 125000);
    EXPECT_TRUE(f.Shown());
    EXPECT_EQ(f.Name(), "ERIN");
    // The expected text comes from the formatter itself, so the check holds whatever number style
    // it produces.
    EXPECT_EQ(f.Amount(), Game::NumberText::FormatAmountText(125000));
    // A randomised shake: its steps leave the diagonal, so the axes part mid-shake.
    bool axesParted = false;
    // Five frames of 0.05 s make 0.25 s, which stays inside the 0.3 s shake. One frame with
    // differing axes is enough.
    for (int i = 0; i < 5; ++i)
    {
        f.scope.Frame(0.05f);
        const api::Vector3 scale = f.banner->bannerRoot->get_localScale();
        axesParted = axesParted || std::fabs(scale.x - scale.y) > 1e-3f || std::fabs(scale.y - scale.z) > 1e-3f;
    }
    EXPECT_TRUE(axesParted) << "not straight back and forth";
    // 0.25 + 2.35 = 2.6 s have now passed, short of the 0.3 + 2.5 = 2.8 s at which the banner
    // hides.
    f.RunFor(2.35f);
    EXPECT_TRUE(f.Shown()) << "0.3 s of shake and 2.5 s more";
    // 2.6 + 0.4 = 3.0 s is past the 2.8 s mark.
    f.RunFor(0.4f);
    EXPECT_FALSE(f.Shown());
    EXPECT_FLOAT_EQ(f.banner->bannerRoot->get_localScale().x, 1.0f) << "the shake ends where it began";
}

TEST(Table2AnnouncementBanner, AnEmptyAnnouncementOrAMissingPartShowsNothing)
{
    struct Case
    {
        const char* name;
        double amount;
        int missing; // 0 none, 1 the root, 2 the name text, 3 the amount text
    };
    // Every row spoils one thing and keeps the rest valid, so a banner that appears points to the
    // one check that let it through.
    const Case cases[] = { { "ERIN", 0, 0 }, { "ERIN", -5, 0 }, { "", 100, 0 }, { "ERIN", 100, 2 }, { "ERIN", 100, 3 }, { "ERIN", 100, 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.amount << " missing " << c.missing);
        BannerFixture f;
        // The root is taken before the reference is cleared; with case 1 the banner could no
        // longer lead to it.
        ScriptRef<api::GameObject> root = f.banner->bannerRoot->get_gameObject();
        if (c.missing == 1)
            f.banner->bannerRoot = nullptr;
        if (c.missing == 2)
            f.banner->nameText = nullptr;
        if (c.missing == 3)
            f.banner->amountText = nullptr;
        f.banner->Show(c.name, c.amount);
        EXPECT_FALSE(root->get_activeSelf());
        if (c.missing != 2)
        {
            EXPECT_EQ(f.Name(), "-");
        }
        if (c.missing != 3)
        {
            EXPECT_EQ(f.Amount(), "-");
        }
    }
}

TEST(Table2AnnouncementBanner, HidingAHiddenBannerChangesNothing)
{
    BannerFixture f;
    f.banner->Hide();
    EXPECT_FALSE(f.Shown());
    // Without a root there is no state left to compare; the test passes if the call returns
    // without an error.
    f.banner->bannerRoot = nullptr;
    f.banner->Hide();
}
} // namespace table2bannertests
