/*
 * Drives the switcher with a fake camera aspect, a scratch preference store and a recorder of
 * orientation requests, and compares layout, scaler, element and saved value after each step. The
 * fixture builds the canvas inactive; activating it collects the elements, and stepping a frame
 * through the scope runs Start and Update. Tests that call the switcher without a frame see it
 * before Start. The aspect is static state, set anew by each fixture constructor.
 */
#include "Game/Components/OrientationSwitcher.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/UIFramework/Components/ScreenAdapter.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "UI/Core/CanvasScaler.h"

#include <gtest/gtest.h>

namespace orientationswitchertests
{
using namespace Game;
using namespace gamecomponenttest;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

constexpr const char kKey[] = "orientation";

// The aspect source is a plain function pointer, which can carry no state, so the value it returns
// is kept in a static.
struct Aspect
{
    static inline float value = 0.5f;
    static float Get() { return value; }
};

// A canvas with a switcher over one two-state element (first placement landscape, second
// portrait), its preferences in a scratch store, and the orientations it asks for recorded.
struct SwitcherFixture
{
    // Members are built in this order and destroyed in reverse: the scope must exist before the
    // objects made from it, and the canvas before its scaler and seat.
    componenttest::ComponentScope scope;
    ScratchPreferences preferences;
    OrientationRequests orientations;
    ScriptRef<api::GameObject> canvas = scope.MakeRectObject("Canvas");
    ScriptRef<ui::CanvasScaler> scaler = canvas->AddComponent<ui::CanvasScaler>();
    ScriptRef<api::GameObject> seat = scope.MakeRectObject("Seat", canvas.Get());
    ScriptRef<TwoStateElement> element;
    ScriptRef<OrientationSwitcher> switcher;

    // The canvas is made inactive before the switcher is added, so the switcher wakes in Activate,
    // with its fields already filled in.
    explicit SwitcherFixture(bool save = true, float aspect = 0.5f)
    {
        Aspect::value = aspect;
        ScreenAdapter::SetAspectSource(&Aspect::Get);
        scope.FakeFrameClock(0.02f);
        element = Add<TwoStateElement>(seat.Get(), "TwoStateElement");
        // Index 0 is the landscape placement (1, 1), index 1 the portrait one (2, 2). One array
        // serves for positions and sizes because only the position is checked.
        ScriptRef<ScriptArray> spots = ScriptArrayNew(api::ScriptClassOf<api::Vector2>(), 2);
        spots->At<api::Vector2>(0) = api::Vector2(1, 1);
        spots->At<api::Vector2>(1) = api::Vector2(2, 2);
        element->Positions = spots;
        element->Sizes = spots;
        seat->SetActive(false); // inactive elements are collected too
        canvas->SetActive(false);
        switcher = Add<OrientationSwitcher>(canvas.Get(), "OrientationSwitcher");
        switcher->portraitResolution = api::Vector2(750, 1334);
        switcher->landscapeResolution = api::Vector2(1334, 750);
        switcher->savePreference = save;
        switcher->preferenceKey = ScriptStringNew(kKey);
    }
    // The source is global to ScreenAdapter, so the fake one is taken out again when the test
    // ends.
    ~SwitcherFixture() { ScreenAdapter::SetAspectSource(nullptr); }

    void Activate() { canvas->SetActive(true); }

    // The default of -1 is neither 0 (landscape) nor 1 (portrait), so it tells a missing entry
    // from a saved one.
    int32_t Saved() { return api::PlayerPrefs::GetInt(ScriptStringNew(kKey).Get(), -1); }
    bool ElementLandscape() { return static_cast<api::RectTransform*>(seat->get_transform().Get())->get_anchoredPosition() == api::Vector2(1, 1); }

    // Any mode but landscape is checked against the portrait values. Landscape expects 1334 x 750
    // and match 0, portrait 750 x 1334 and match 1.
    void ExpectLayout(int32_t mode)
    {
        EXPECT_EQ(switcher->layoutMode, mode);
        const bool landscape = mode == OrientationSwitcher::kLandscapeLayout;
        EXPECT_EQ(ElementLandscape(), landscape);
        EXPECT_EQ(scaler->get_referenceResolution(), landscape ? switcher->landscapeResolution : switcher->portraitResolution);
        EXPECT_EQ(scaler->get_matchWidthOrHeight(), landscape ? 0.0f : 1.0f);
    }
};

// Two writes happen in the first frame: Start saves 0 and asks for landscape, then Update finds
// aspect 0.5, applies portrait and saves 1. Only Start's request is recorded, since following the
// screen asks the engine for nothing.
TEST(OrientationSwitcher, AFirstStartSavesLandscapeThenTheFirstFrameFollowsTheScreen)
{
    SwitcherFixture f;
    LogCapture log;
    f.Activate();
    ASSERT_EQ(ScriptArrayLength(f.switcher->elements.Get()), 1u) << "the inactive element is collected";
    EXPECT_EQ(f.switcher->layoutMode, OrientationSwitcher::kNoLayout);
    // The flag is static; clearing it here means that a true value after the frame was set by that
    // frame.
    ScreenAdapter::SetDirty(false);
    f.scope.Frame(0.02); // Start, then the first Update
    EXPECT_EQ(f.orientations.Asked(), std::vector<int32_t>{ OrientationSwitcher::kScreenLandscapeLeft }) << "nothing saved yet: 0, landscape";
    EXPECT_EQ(log.Count("OrientationSwitcher: saved orientation 0"), 1u);
    f.ExpectLayout(OrientationSwitcher::kPortraitLayout);
    EXPECT_EQ(f.Saved(), 1) << "the portrait-shaped screen is saved";
    EXPECT_TRUE(ScreenAdapter::GetDirty()) << "the screen adapters are asked to refresh";

    ScreenAdapter::SetDirty(false);
    f.scope.Frame(0.02);
    EXPECT_FALSE(ScreenAdapter::GetDirty()) << "a matching layout changes nothing";

    Aspect::value = 1.0f; // square counts as portrait
    f.scope.Frame(0.02);
    f.ExpectLayout(OrientationSwitcher::kPortraitLayout);
    Aspect::value = 1.5f;
    f.scope.Frame(0.02);
    f.ExpectLayout(OrientationSwitcher::kLandscapeLayout);
    EXPECT_EQ(f.Saved(), 0);
}

TEST(OrientationSwitcher, ASavedPortraitIsAskedForAtStart)
{
    SwitcherFixture f;
    // Stored before the first frame, because Start is what reads it.
    api::PlayerPrefs::SetInt(ScriptStringNew(kKey).Get(), 1);
    f.Activate();
    f.scope.Frame(0.02);
    EXPECT_EQ(f.orientations.Asked(), std::vector<int32_t>{ OrientationSwitcher::kScreenPortrait });
}

// No frame runs between the toggles, so Update cannot pull the layout back to landscape, which the
// aspect of 1.5 would otherwise call for.
TEST(OrientationSwitcher, TogglingFromTheStartGoesLandscapePortraitLandscape)
{
    SwitcherFixture f(true, 1.5f);
    f.Activate(); // no frame: not started, no layout applied yet
    const struct
    {
        int32_t mode;
        std::vector<int32_t> asked; // since the previous toggle
        int32_t saved;
    } toggles[] = {
        { OrientationSwitcher::kLandscapeLayout, { OrientationSwitcher::kScreenLandscapeLeft }, 0 },
        { OrientationSwitcher::kPortraitLayout, { OrientationSwitcher::kScreenPortrait }, 1 },
        { OrientationSwitcher::kLandscapeLayout, { OrientationSwitcher::kScreenLandscapeLeft }, 0 },
    };
    for (const auto& t : toggles)
    {
        f.orientations.Asked().clear();
        f.switcher->Toggle();
        f.ExpectLayout(t.mode);
        EXPECT_EQ(f.orientations.Asked(), t.asked);
        EXPECT_EQ(f.Saved(), t.saved);
    }
}

// Following the screen applies landscape but leaves landscapeRequested false. The first Toggle
// therefore turns the flag on and finds its layout already applied; the second turns it off and
// switches to portrait.
TEST(OrientationSwitcher, ATogglePastALayoutAlreadyAppliedOnlyFlipsItsFlag)
{
    SwitcherFixture g(true, 1.5f);
    g.Activate();
    g.scope.Frame(0.02);
    g.ExpectLayout(OrientationSwitcher::kLandscapeLayout);
    g.switcher->followScreen = false;
    g.orientations.Asked().clear();
    g.switcher->Toggle();
    EXPECT_TRUE(g.switcher->landscapeRequested);
    EXPECT_TRUE(g.orientations.Asked().empty());
    g.switcher->Toggle();
    g.ExpectLayout(OrientationSwitcher::kPortraitLayout);
}

// With saving off the store stays untouched through Start, the followed frame and the toggle, so
// each read gives the default of -1.
TEST(OrientationSwitcher, WithoutSavingTheLayoutStillSwitches)
{
    SwitcherFixture f(false);
    f.Activate();
    f.scope.Frame(0.02);
    EXPECT_TRUE(f.orientations.Asked().empty()) << "no saved orientation to ask for";
    f.ExpectLayout(OrientationSwitcher::kPortraitLayout);
    EXPECT_EQ(f.Saved(), -1);
    f.switcher->Toggle();
    f.ExpectLayout(OrientationSwitcher::kLandscapeLayout);
    EXPECT_EQ(f.Saved(), -1);
}

TEST(OrientationSwitcher, ReapplyingBeforeAnyLayoutGivesThePortraitVariant)
{
    SwitcherFixture f;
    f.Activate();
    // Changes the elements alone; the layout mode stays at 2. Reapplying passes that 2 on, and
    // since it is not 1 the element takes the portrait placement.
    f.switcher->ApplyToElements(1);
    EXPECT_TRUE(f.ElementLandscape());
    f.switcher->ReapplyElements(); // layout mode 2
    EXPECT_FALSE(f.ElementLandscape());
    // The element stands in portrait at this point, so the landscape call after the release would
    // show if it still reached it.
    f.switcher->ReleaseElements();
    f.switcher->ApplyToElements(1);
    EXPECT_FALSE(f.ElementLandscape()) << "released: no elements";
}

TEST(OrientationSwitcher, AMissingCanvasScalerFailsAndKeepsTheLayout)
{
    SwitcherFixture f;
    // Destroyed at once rather than at the end of a frame, so the scaler is already gone when the
    // switcher looks for it. The unchanged mode shows that the failure comes before the new layout
    // is recorded.
    api::Object::DestroyImmediate(f.scaler.Get());
    f.Activate();
    const bindingstest::Raised raised = bindingstest::Catch([&] { f.switcher->FollowScreenShape(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(f.switcher->layoutMode, OrientationSwitcher::kNoLayout);
}

// Each window is the turning time plus the 0.5 second wait, with some room for 0.02 second steps:
// 0 + 0.5, 1.0 + 0.5, and 5 + 0.5 when the screen never turns and the time limit ends the wait.
TEST(OrientationSwitcher, TheLandscapeRotationCallsBackOnceTheScreenHasTurned)
{
    const struct
    {
        float aspect;       // the screen's shape during the rotation
        double turnsAfter;  // seconds until the screen turns wide (negative: never)
        double earliest, latest; // when the callback comes
    } cases[] = {
        { 1.5f, 0.0, 0.45, 0.6 },
        { 0.5f, 1.0, 1.45, 1.6 },
        { 0.5f, -1.0, 5.45, 5.6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.turnsAfter);
        SwitcherFixture f(true, c.aspect);
        f.Activate();
        f.scope.Frame(0.02);
        // The first frame has applied a layout by now: landscape for aspect 1.5, portrait for 0.5.
        const int32_t before = f.switcher->layoutMode;
        f.orientations.Asked().clear();
        double calledAt = -1.0;
        double t = 0.0;
        f.switcher->RotateToLandscape([&] { calledAt = t; });
        EXPECT_EQ(f.orientations.Asked(), std::vector<int32_t>{ OrientationSwitcher::kScreenLandscapeLeft });
        while (t < 7.0 && calledAt < 0.0)
        {
            // The shape changes before the frame runs, so that same frame already sees the wide
            // screen.
            if (c.turnsAfter >= 0.0 && t >= c.turnsAfter)
                Aspect::value = 1.5f;
            // The callback runs inside Frame and records t, so t must already include the current
            // step.
            t += 0.02;
            f.scope.Frame(0.02);
            // If following stops without a callback, calledAt stays at -1 and the checks below
            // fail without stepping on to 7 seconds.
            if (calledAt < 0.0 && f.switcher->followScreen == false)
                break;
        }
        EXPECT_GE(calledAt, c.earliest);
        EXPECT_LE(calledAt, c.latest);
        EXPECT_FALSE(f.switcher->followScreen);
        // In the second case the followed screen turns to landscape before the rotation ends, yet
        // 1 is expected: the value comes from the layout at the time of the request.
        EXPECT_EQ(f.Saved(), before == OrientationSwitcher::kPortraitLayout ? 1 : 0) << "the layout's orientation before the rotation";
    }
}

// A rotation routine stopped on its switcher (the scheduler disposes it) ends there: no callback,
// the layout still follows the screen, nothing saved.
TEST(OrientationSwitcher, AStoppedRotationDoesNothingMore)
{
    SwitcherFixture f(true, 1.5f);
    f.Activate();
    f.scope.Frame(0.02);
    const int32_t saved = f.Saved();
    bool called = false;
    f.switcher->RotateToLandscape([&] { called = true; });
    // One frame lets the rotation get under way, at 0.02 of the 0.5 seconds it has to wait on a
    // wide screen.
    f.scope.Frame(0.02);
    f.switcher->StopAllCoroutines();
    // 100 frames of 0.02 are 2 seconds, well past the 0.5 after which a running rotation would
    // have called back.
    for (int i = 0; i < 100; ++i)
        f.scope.Frame(0.02);
    EXPECT_FALSE(called);
    EXPECT_TRUE(f.switcher->followScreen);
    EXPECT_EQ(f.Saved(), saved);
}
} // namespace orientationswitchertests
