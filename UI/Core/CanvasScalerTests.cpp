/*
 * Runs a scaler on a canvas against a made-up screen and checks what reaches the canvas.
 * ReportScreen redirects the size and DPI calls to one shared record, ScaledCanvas builds the
 * object under test, and scope.Frame lets Update apply the settings. Checks on the canvas
 * therefore follow a frame, except after disabling, which acts at once.
 */
#include "Runtime/UI/Canvas.h"
#include "UI/Testing/UICoreTestSupport.h"

#include <cmath>

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace canvasscalertests
{
// The screen the shell reports.
struct ReportedScreen
{
    int32_t width = 1600;
    int32_t height = 900;
    float dpi = 0.0f;
};

ReportedScreen& Reported()
{
    // The service lambdas capture nothing and reach the screen through this static. It outlives a
    // single test, so a test that depends on the screen reports its own first.
    static ReportedScreen screen;
    return screen;
}

// The shell's screen calls answer the test's screen; the scope puts the shell's calls back.
void ReportScreen(int32_t width, int32_t height, float dpi)
{
    Reported() = ReportedScreen{ width, height, dpi };
    // Starts from the current services so that only the three screen calls are replaced.
    PlatformInputServices services = GetPlatformInputServices();
    services.screenWidth = [] { return Reported().width; };
    services.screenHeight = [] { return Reported().height; };
    services.screenDpi = [] { return Reported().dpi; };
    SetPlatformInputServices(services);
}

::UI::Canvas& NativeCanvas(api::Canvas* canvas) { return *static_cast<::UI::Canvas*>(GetNativeObjectOfWrapper(canvas)); }

struct ScaledCanvas
{
    ScaledCanvas(UICoreScope& scope, int32_t renderMode = ::UI::kRenderModeScreenSpaceOverlay, api::GameObject* parent = nullptr)
    {
        go = scope.MakeRectObject("Canvas", parent);
        canvas = go->AddComponent<api::Canvas>();
        NativeCanvas(canvas.Get()).m_RenderMode = renderMode;
        // Added last, since the scaler looks for its canvas in OnEnable and the render mode should
        // already be set by then.
        scaler = go->AddComponent<CanvasScaler>();
    }
    ScriptRef<api::GameObject> go;
    ScriptRef<api::Canvas> canvas;
    ScriptRef<CanvasScaler> scaler;
};
} // namespace canvasscalertests

using namespace canvasscalertests;

TEST(UICanvasScaler, ScalingWithTheScreenMatchesWidthHeightOrTheirBlendOrExpandsOrShrinks)
{
    UICoreScope scope;
    // Against 800x600 the ratios are 2 for width and 1.5 for height, so using the wrong axis shows
    // up in the factor.
    ReportScreen(1600, 900, 96.0f);
    using Match = CanvasScaler::ScreenMatchMode;
    struct Case
    {
        Match mode;
        float match;
        float factor;
    };
    // The blended case comes to the square root of 3, about 1.732, which the tolerance tells apart
    // from the plain mean of 1.75. Expand and Shrink ignore the match value.
    const Case cases[] = {
        { Match::MatchWidthOrHeight, 0.0f, 2.0f },
        { Match::MatchWidthOrHeight, 1.0f, 1.5f },
        { Match::MatchWidthOrHeight, 0.5f, std::pow(2.0f, (1.0f + std::log2(1.5f)) / 2.0f) },
        { Match::Expand, 0.0f, 1.5f },
        { Match::Shrink, 0.0f, 2.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.match);
        ScaledCanvas s(scope);
        s.scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        s.scaler->set_referenceResolution(Vector2(800, 600));
        s.scaler->set_screenMatchMode(c.mode);
        s.scaler->set_matchWidthOrHeight(c.match);
        scope.Frame(0.02);
        EXPECT_NEAR(c.factor, s.canvas->get_scaleFactor(), 1e-5f);
        EXPECT_EQ(100.0f, s.canvas->get_referencePixelsPerUnit());
        // Removes the case's scaler and canvas so that later frames update only the next one.
        api::Object::DestroyImmediate(s.go.Get());
    }
}

TEST(UICanvasScaler, SettersKeepTheReferenceAwayFromZeroAndTheFactorsAboveTheirFloors)
{
    UICoreScope scope;
    ScaledCanvas s(scope);
    struct Case
    {
        Vector2 set;
        Vector2 stored;
    };
    // Covers zero of either sign, a tiny negative that keeps its sign, and larger values, one of
    // them negative, that pass through unchanged.
    const Case cases[] = {
        { Vector2(0.0f, -0.0f), Vector2(0.00001f, 0.00001f) },
        { Vector2(-0.000001f, 5.0f), Vector2(-0.00001f, 5.0f) },
        { Vector2(1024.0f, -768.0f), Vector2(1024.0f, -768.0f) },
    };
    for (const Case& c : cases)
    {
        s.scaler->set_referenceResolution(c.set);
        EXPECT_EQ(c.stored.x, s.scaler->get_referenceResolution().x);
        EXPECT_EQ(c.stored.y, s.scaler->get_referenceResolution().y);
    }
    s.scaler->set_scaleFactor(0.0f);
    EXPECT_EQ(0.01f, s.scaler->get_scaleFactor());
    s.scaler->set_defaultSpriteDPI(0.0f);
    EXPECT_EQ(1.0f, s.scaler->get_defaultSpriteDPI());
}

TEST(UICanvasScaler, APhysicalSizeOnAScreenWithoutDpiUsesTheFallback)
{
    UICoreScope scope;
    // A DPI of 0 selects the fallback, which is 96 by default; the unit is left at points.
    ReportScreen(1024, 768, 0.0f);
    ScaledCanvas s(scope);
    s.scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ConstantPhysicalSize);
    scope.Frame(0.02);
    EXPECT_FLOAT_EQ(96.0f / 72.0f, s.canvas->get_scaleFactor());
    EXPECT_FLOAT_EQ(75.0f, s.canvas->get_referencePixelsPerUnit());
    // Only the reported DPI changes, which shows that each pass reads it afresh: 144 / 72 = 2.
    Reported().dpi = 144.0f;
    scope.Frame(0.02);
    EXPECT_FLOAT_EQ(2.0f, s.canvas->get_scaleFactor());
}

TEST(UICanvasScaler, AWorldCanvasTakesTheDynamicPixelsPerUnitAndANestedCanvasIsLeftAlone)
{
    UICoreScope scope;
    ReportScreen(1600, 900, 96.0f);
    ScaledCanvas world(scope, ::UI::kRenderModeWorldSpace);
    // This mode would give 1600 / 800 = 2, so the 3 expected below can come only from the
    // world-space branch.
    world.scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
    world.scaler->set_dynamicPixelsPerUnit(3.0f);
    scope.Frame(0.02);
    EXPECT_EQ(3.0f, world.canvas->get_scaleFactor());

    ScriptRef<api::GameObject> root = scope.MakeRectObject("Root");
    ScriptRef<api::Canvas> rootCanvas = root->AddComponent<api::Canvas>();
    NativeCanvas(rootCanvas.Get()).m_RenderMode = ::UI::kRenderModeScreenSpaceOverlay;
    ScaledCanvas nested(scope, ::UI::kRenderModeScreenSpaceOverlay, root.Get());
    nested.scaler->set_scaleFactor(4.0f);
    scope.Frame(0.02);
    // Confirms the setup first: the check on the root means something only if the scaler's canvas
    // really is nested.
    ASSERT_FALSE(nested.canvas->get_isRootCanvas());
    EXPECT_EQ(1.0f, rootCanvas->get_scaleFactor());
}

TEST(UICanvasScaler, DisablingTheScalerPutsTheCanvasBackToOne)
{
    UICoreScope scope;
    ScaledCanvas s(scope);
    s.scaler->set_scaleFactor(2.0f);
    s.scaler->set_referencePixelsPerUnit(50.0f);
    scope.Frame(0.02);
    // Both values must have left their defaults, or finding 1 and 100 after disabling would prove
    // nothing.
    ASSERT_EQ(2.0f, s.canvas->get_scaleFactor());
    ASSERT_EQ(50.0f, s.canvas->get_referencePixelsPerUnit());
    s.scaler->set_enabled(false);
    EXPECT_EQ(1.0f, s.canvas->get_scaleFactor());
    EXPECT_EQ(100.0f, s.canvas->get_referencePixelsPerUnit());
}

TEST(UICanvasScaler, DisablingAfterItsCanvasIsGoneRaisesNothingAndANewCanvasIsScaledAgain)
{
    UICoreScope scope;
    ScaledCanvas s(scope);
    s.scaler->set_scaleFactor(2.0f);
    scope.Frame(0.02);
    ASSERT_EQ(2.0f, s.canvas->get_scaleFactor());
    // Destroys only the canvas; the object and its scaler stay, with 2 still remembered as the
    // last written factor.
    api::Object::DestroyImmediate(s.canvas.Get());
    {
        LogCapture log;
        s.scaler->set_enabled(false);
        EXPECT_FALSE(log.Contains("Exception")) << log.Entries().size();
    }
    ScriptRef<api::Canvas> fresh = s.go->AddComponent<api::Canvas>();
    NativeCanvas(fresh.Get()).m_RenderMode = ::UI::kRenderModeScreenSpaceOverlay;
    // Enabling looks up the new canvas. The wanted factor is still 2, so it is written only
    // because disabling reset the remembered value to 1.
    s.scaler->set_enabled(true);
    scope.Frame(0.02);
    EXPECT_EQ(2.0f, fresh->get_scaleFactor());
}
