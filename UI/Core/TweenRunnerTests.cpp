/*
 * Runs float and colour tweens on a real host component and checks the values that arrive frame by
 * frame. ProbeRig creates the host, ties its two runners to it and builds tweens whose callbacks
 * call methods of TweenProbe by name; these append to static lists that the tests read. The lists
 * and the time scale outlive a single test, so ProbeRig clears the former when built and restores
 * the latter when destroyed. Scope.Frame advances the time that the coroutines read.
 */
#include "ScriptApi/Input/Time.h"
#include "Runtime/Testing/LogCapture.h"
#include "UI/Testing/UICoreTestSupport.h"


using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace tweenrunnertests
{
// The host of the runners under test, and the listener of their callbacks: every reported value
// lands in the list of its channel.
struct TweenProbe : es::UIBehaviour
{
    // Each runner plays one tween at a time, so a float tween and a colour tween can run side by
    // side on this host.
    TweenRunner<FloatTween> floats;
    TweenRunner<ColorTween> colours;
    void First(float value) { FirstValues().push_back(value); }
    void Second(float value) { SecondValues().push_back(value); }
    void Colour(api::Color value) { Colours().push_back(value); }

    static std::vector<float>& FirstValues()
    {
        static std::vector<float> values;
        return values;
    }
    static std::vector<float>& SecondValues()
    {
        static std::vector<float> values;
        return values;
    }
    static std::vector<api::Color>& Colours()
    {
        static std::vector<api::Color> values;
        return values;
    }
};

// The names given to AddScriptMethod are the ones ProbeRig passes to FindOwnMethod, so the two
// must stay in step.
ScriptClass* TweenProbeClass()
{
    static ScriptClass* klass = [] {
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* c = ScriptRegisterClass(image, "UITests", "TweenProbe", api::ScriptClassOf<es::UIBehaviour>(), int32_t(sizeof(TweenProbe)));
        ScriptBindNativeClass<TweenProbe>(c);
        es::RegisterClassOps(c, es::ClassOpsOf<TweenProbe>());
        api::AddScriptMethod<&TweenProbe::First>(c, "First");
        api::AddScriptMethod<&TweenProbe::Second>(c, "Second");
        api::AddScriptMethod<&TweenProbe::Colour>(c, "Colour");
        return c;
    }();
    return klass;
}

struct ProbeRig
{
    explicit ProbeRig(UICoreScope& scope)
    {
        go = scope.MakeObject("Host");
        probe = AddComponentOf<TweenProbe>(go.Get(), TweenProbeClass());
        // The runner stores a plain pointer to its host; the rig's probe reference keeps hold of
        // the component meanwhile.
        probe->floats.Init(probe.Get());
        probe->colours.Init(probe.Get());
        TweenProbe::FirstValues().clear();
        TweenProbe::SecondValues().clear();
        TweenProbe::Colours().clear();
    }
    // A destructor also runs when a failed ASSERT leaves the test early, so a paused time scale
    // does not leak into the next test.
    ~ProbeRig() { api::Time::set_timeScale(1.0f); }

    // The channel is a method name of TweenProbe, "First" or "Second", and so decides which list
    // receives the values. The last argument of FindOwnMethod is the parameter count.
    FloatTween Float(const char* channel, float from, float to, float duration, bool ignoreTimeScale = false)
    {
        FloatTween tween;
        tween.set_startValue(from);
        tween.set_targetValue(to);
        tween.set_duration(duration);
        tween.set_ignoreTimeScale(ignoreTimeScale);
        tween.AddOnChangedCallback(api::EventCallback<float>::Create(probe.Get(), api::FindOwnMethod(TweenProbeClass(), channel, 1)).Get());
        return tween;
    }
    ColorTween Colour(api::Color from, api::Color to, ColorTweenMode mode, float duration)
    {
        ColorTween tween;
        tween.set_startColor(from);
        tween.set_targetColor(to);
        tween.set_tweenMode(mode);
        tween.set_duration(duration);
        tween.AddOnChangedCallback(api::EventCallback<api::Color>::Create(probe.Get(), api::FindOwnMethod(TweenProbeClass(), "Colour", 1)).Get());
        return tween;
    }

    ScriptRef<api::GameObject> go;
    ScriptRef<TweenProbe> probe;
};

// Seconds per simulated frame: 6 frames make 0.1 s and 9 make 0.15 s.
constexpr double kSixtieth = 1.0 / 60.0;
} // namespace tweenrunnertests

using namespace tweenrunnertests;

TEST(UITweenRunner, AFloatTweenReportsOneRisingValuePerFrameAndEndsOnExactlyTheTarget)
{
    UICoreScope scope;
    ProbeRig rig(scope);
    // A tween takes its first step inside StartTween, using the current frame time, so one frame
    // has to pass beforehand to set that time.
    scope.Frame(kSixtieth);
    rig.probe->floats.StartTween(rig.Float("First", 0.0f, 1.0f, 0.15f));
    scope.Frames(20, kSixtieth);
    const std::vector<float>& values = TweenProbe::FirstValues();
    // Nine steps of 1/60 s add up to about 0.15 s, and rounding decides whether a tenth is needed.
    // The closing report of exactly 1 follows, so 10 or 11 values are due. The last two may be
    // equal, hence the comparison below is not strict.
    ASSERT_GE(values.size(), 9u);
    EXPECT_LE(values.size(), 11u);
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_GE(values[i], values[i - 1]) << "value " << i;
    EXPECT_EQ(1.0f, values.back());
}

TEST(UITweenRunner, AColourTweenChangesOnlyTheChannelsOfItsMode)
{
    UICoreScope scope;
    struct Case
    {
        ColorTweenMode mode;
        api::Color start;
        api::Color target;
    };
    // Start and target differ in red, green and alpha, so a channel changed against the mode shows
    // up. The RGB row starts with an alpha of 0.25, which has to survive to the end.
    const Case cases[] = {
        { ColorTweenMode::Alpha, api::Color(1, 0, 0, 0), api::Color(0, 1, 0, 1) },
        { ColorTweenMode::RGB, api::Color(1, 0, 0, 0.25f), api::Color(0, 1, 0, 1) },
        { ColorTweenMode::All, api::Color(1, 0, 0, 0), api::Color(0, 1, 0, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        ProbeRig rig(scope);
        scope.Frame(kSixtieth);
        rig.probe->colours.StartTween(rig.Colour(c.start, c.target, c.mode, 0.1f));
        scope.Frames(10, kSixtieth);
        const std::vector<api::Color>& colours = TweenProbe::Colours();
        ASSERT_FALSE(colours.empty());
        // Intermediate colours are checked as well as the last, since a kept channel may not drift
        // on the way.
        for (const api::Color& reported : colours)
        {
            if (c.mode == ColorTweenMode::Alpha)
            {
                EXPECT_EQ(c.start.r, reported.r);
                EXPECT_EQ(c.start.g, reported.g);
                EXPECT_EQ(c.start.b, reported.b);
            }
            if (c.mode == ColorTweenMode::RGB)
            {
                EXPECT_EQ(c.start.a, reported.a);
            }
        }
        const api::Color end = colours.back();
        EXPECT_EQ(c.mode == ColorTweenMode::Alpha ? c.start.g : c.target.g, end.g);
        EXPECT_EQ(c.mode == ColorTweenMode::RGB ? c.start.a : c.target.a, end.a);
    }
}

TEST(UITweenRunner, ASecondTweenStopsTheFirstWhereItWas)
{
    UICoreScope scope;
    ProbeRig rig(scope);
    scope.Frame(kSixtieth);
    rig.probe->floats.StartTween(rig.Float("First", 0.0f, 1.0f, 1.0f));
    // Only a few sixtieths of the one-second tween have passed by now, so it is stopped far from
    // its end.
    scope.Frames(3, kSixtieth);
    const size_t firstCount = TweenProbe::FirstValues().size();
    ASSERT_GT(firstCount, 0u);
    rig.probe->floats.StartTween(rig.Float("Second", 10.0f, 20.0f, 0.1f));
    // 90 frames are 1.5 s, longer than the first tween's whole duration, so it would have reported
    // its end by now if it were still running.
    scope.Frames(90, kSixtieth);
    EXPECT_EQ(firstCount, TweenProbe::FirstValues().size()) << "the first tween reports nothing more";
    EXPECT_LT(TweenProbe::FirstValues().back(), 1.0f);
    ASSERT_FALSE(TweenProbe::SecondValues().empty());
    // Time is added before the value is reported, so the first report is already one step in, at
    // 1/6 of the 0.1 s duration.
    EXPECT_GE(TweenProbe::SecondValues().front(), 10.0f);
    EXPECT_LT(TweenProbe::SecondValues().front(), 20.0f);
    EXPECT_EQ(20.0f, TweenProbe::SecondValues().back());
}

TEST(UITweenRunner, AnInactiveHostGetsTheEndAtOnceAndNoCoroutine)
{
    UICoreScope scope;
    ProbeRig rig(scope);
    rig.go->SetActive(false);
    rig.probe->floats.StartTween(rig.Float("First", 0.0f, 5.0f, 0.5f));
    // StartTween reports the end value once and returns before it creates a coroutine.
    EXPECT_EQ(std::vector<float>{ 5.0f }, TweenProbe::FirstValues());
    rig.go->SetActive(true);
    // 40 frames exceed the 0.5 s duration, which shows that activating the host again starts
    // nothing late.
    scope.Frames(40, kSixtieth);
    EXPECT_EQ(std::vector<float>{ 5.0f }, TweenProbe::FirstValues());
}

TEST(UITweenRunner, OnlyATweenOnRealTimeRunsWhileTheGameIsPaused)
{
    UICoreScope scope;
    for (const bool ignoreTimeScale : { true, false })
    {
        SCOPED_TRACE(ignoreTimeScale);
        ProbeRig rig(scope);
        api::Time::set_timeScale(0.0f);
        // Runs after the time scale is set, so the scaled frame time is already 0 when StartTween
        // takes its first step; a leftover frame time would move the tween off its start.
        scope.Frame(kSixtieth);
        rig.probe->floats.StartTween(rig.Float("First", 0.0f, 1.0f, 0.15f, ignoreTimeScale));
        // 12 frames are 0.2 s of unscaled time, enough for the 0.15 s tween. On scaled time the
        // elapsed time stays 0, and the start value is reported again at each step.
        scope.Frames(12, kSixtieth);
        const std::vector<float>& values = TweenProbe::FirstValues();
        ASSERT_FALSE(values.empty());
        if (ignoreTimeScale)
            EXPECT_EQ(1.0f, values.back()) << "done within its duration and a frame";
        else
            EXPECT_EQ(0.0f, values.back()) << "stalled at the start";
        // The stalled tween cannot end by itself and would go on reporting into the shared lists
        // once the time scale is restored.
        rig.probe->floats.StopTween();
    }
}

TEST(UITweenRunner, ARunnerWithoutAHostLogsAndReportsNothing)
{
    UICoreScope scope;
    ProbeRig rig(scope);
    // Init is not called, so the host pointer is still null and StartTween returns after logging,
    // before it touches the tween.
    TweenRunner<FloatTween> orphan;
    // Created after the rig, so only what StartTween logs is counted.
    LogCapture log;
    orphan.StartTween(rig.Float("First", 0.0f, 1.0f, 0.1f));
    EXPECT_TRUE(TweenProbe::FirstValues().empty());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(kLogTypeWarning, log.Entries()[0].type);
    EXPECT_TRUE(log.Contains("TweenRunner.Init"));
}
