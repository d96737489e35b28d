// The tween engine and its kits against the script host: timing of delays, loops and
// sequences, the rotate modes, callbacks, stopping by owner, and stepping from the player loop.
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Platform/GameKits/Tween/TableTween.h"

#include "Game/Testing/GameTestSupport.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tweenkittests
{
using namespace gametest;
using OrvexEngine::Vector3;
namespace A = GameKits::TableTweenArgs;

// Every case starts and ends with no running tween.
struct KitScope : GameScope
{
    // Tests here compare the engine-wide tween count with exact numbers, so a tween left over from
    // an earlier case would make them fail.
    KitScope() { GameKits::KillAllTweens(); }
    // Setters and callbacks capture the test's locals by reference. A tween still running at the
    // end, such as one repeating forever, would write into a dead stack frame when a later test
    // steps the engine. The body runs before the GameScope base is torn down, so the tweens go
    // first.
    ~KitScope() { GameKits::KillAllTweens(); }
};

// Gives the world z angle in degrees. An engine angle may come back in either signed or unsigned
// form, so callers add 360 and take the remainder by 360 before comparing: -90 and 270 both become
// 270.
float ZTurn(OrvexEngine::Transform* transform)
{
    return transform->get_eulerAngles().z;
}
} // namespace tweenkittests

using namespace tweenkittests;

// Time adds up over the steps: 0.25 s lies in the delay, 0.75 s is a quarter into the first play
// (2.5), 1.75 s is a quarter into the second, which runs from 10 to 0 (7.5), and 6.75 s is past
// the end at 2.5 s.
TEST(TweenEngine, DelayLoopsAndCallbacksFollowTheClock)
{
    KitScope scope;
    // Starts outside the tween's range of 0 to 10, so an unchanged -1 proves that the setter was
    // not called during the delay.
    float value = -1.0f;
    int started = 0, completed = 0;
    GameKits::TweenHandle tween = GameKits::TweenFloatFromTo(0.0f, 10.0f, [&](float v) { value = v; }, 1.0f);
    tween->SetDelay(0.5f).SetEase(GameKits::TweenEase::Linear).SetLoops(2, GameKits::TweenLoop::PingPong);
    tween->OnStart([&] { ++started; }).OnComplete([&] { ++completed; });
    // The duration with loops counts both plays (2 x 1 s) but not the delay; the span adds it,
    // giving 0.5 + 2 = 2.5.
    EXPECT_FLOAT_EQ(tween->Duration(true), 2.0f);
    EXPECT_FLOAT_EQ(tween->Span(), 2.5f);
    GameKits::StepTweens(0.25f, 0.0f);
    EXPECT_EQ(value, -1.0f) << "inside the delay";
    EXPECT_EQ(started, 0);
    GameKits::StepTweens(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(value, 2.5f);
    EXPECT_EQ(started, 1);
    GameKits::StepTweens(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(value, 7.5f) << "the second play runs back";
    // Overshoots the end by more than four seconds: the value must still land exactly on the last
    // play's end, and completion must be reported once.
    GameKits::StepTweens(5.0f, 0.0f);
    EXPECT_FLOAT_EQ(value, 0.0f) << "ends where a running-back play ends";
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(tween->IsActive());
    EXPECT_EQ(GameKits::ActiveTweenCount(), 0u);
}

// Guards re-entry: the first tween's setter calls StepTweens while an outer step is still going
// through the running tweens.
TEST(TweenEngine, AStepKeepsNoTweenAliveAndAStepFromACallbackStepsTheOthers)
{
    KitScope scope;
    float outer = 0.0f, inner = 0.0f;
    bool nested = false;
    GameKits::TweenHandle first = GameKits::TweenFloatFromTo(0.0f, 1.0f, [&](float v) {
        outer = v;
        if (!nested)
        {
            // Set before the nested step, because that step may call this same setter again; set
            // afterwards, the calls could recurse without end.
            nested = true;
            GameKits::StepTweens(0.25f, 0.0f); // a callback stepping the tweens itself
        }
    }, 1.0f);
    first->SetEase(GameKits::TweenEase::Linear);
    GameKits::TweenHandle second = GameKits::TweenFloatFromTo(0.0f, 1.0f, [&](float v) { inner = v; }, 1.0f);
    second->SetEase(GameKits::TweenEase::Linear);
    GameKits::StepTweens(0.5f, 0.0f);
    EXPECT_TRUE(nested);
    // The second tween gets 0.25 s from the nested step and 0.5 s from the outer one, whichever
    // comes first, and neither may be lost or counted twice.
    EXPECT_FLOAT_EQ(inner, 0.75f) << "stepped by the inner step, then by the outer";
    // Left loose on purpose: the nested step may also advance the tween whose setter is running,
    // so the test fixes a lower bound and no exact value.
    EXPECT_GE(outer, 0.5f);

    // Once both have ended, the step's copy of the running tweens holds neither.
    GameKits::StepTweens(5.0f, 0.0f);
    EXPECT_EQ(GameKits::ActiveTweenCount(), 0u);
    // The local handles own the tweens too, so they are reset before the check; after that a weak
    // pointer expires only if the engine has dropped its own references.
    std::weak_ptr<GameKits::Tween> firstLeft = first, secondLeft = second;
    first.reset();
    second.reset();
    EXPECT_TRUE(firstLeft.expired());
    EXPECT_TRUE(secondLeft.expired());
}

// StepTweens takes the scaled time first and the real time second. The loop passes 10 s of scaled
// time and no real time, so the two tweens show which clock each one follows.
TEST(TweenEngine, ForeverRepeatsRestartAndUnscaledTweensIgnoreTheScaledClock)
{
    KitScope scope;
    float value = 0.0f;
    GameKits::TweenHandle forever = GameKits::TweenFloatFromTo(1.0f, 0.2f, [&](float v) { value = v; }, 0.3f);
    forever->SetEase(GameKits::TweenEase::Linear).SetLoops(-1);
    float real = 0.0f;
    GameKits::TweenHandle unscaled = GameKits::TweenFloatFromTo(0.0f, 1.0f, [&](float v) { real = v; }, 1.0f);
    unscaled->SetEase(GameKits::TweenEase::Linear).SetUnscaledTime(true);
    for (int i = 0; i < 100; ++i)
        GameKits::StepTweens(0.1f, 0.0f);
    EXPECT_TRUE(forever->IsActive()) << "a tween repeating forever never completes";
    // 10 s holds 33 full plays of 0.3 s and 0.1 s of the next, so the value is a third of the way
    // from 1 to 0.2, about 0.733. The tolerance covers the rounding gathered over a hundred steps.
    EXPECT_NEAR(value, 1.0f - 0.8f * (std::fmod(10.0f, 0.3f) / 0.3f), 1e-3f);
    EXPECT_EQ(real, 0.0f) << "no real time has passed";
    GameKits::StepTweens(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(real, 0.5f);
    EXPECT_TRUE(std::isinf(forever->Duration(true)));
}

// Timeline: the first member fills 0 to 1 s, the second waits until 1.25 s and runs to 1.75 s, and
// the callback sits at the end.
TEST(TweenEngine, SequencesPlaceMembersOneAfterAnother)
{
    KitScope scope;
    float a = 0.0f, b = 0.0f;
    std::vector<std::string> order;
    GameKits::SequenceHandle sequence = GameKits::NewSequence();
    GameKits::TweenHandle first = GameKits::TweenFloatFromTo(0.0f, 1.0f, [&](float v) { a = v; }, 1.0f);
    first->SetEase(GameKits::TweenEase::Linear).OnComplete([&] { order.push_back("first"); });
    GameKits::TweenHandle second = GameKits::TweenFloatFromTo(0.0f, 1.0f, [&](float v) { b = v; }, 0.5f);
    second->SetEase(GameKits::TweenEase::Linear).SetDelay(0.25f).OnComplete([&] { order.push_back("second"); });
    sequence->Append(first).Append(second);
    sequence->AppendCallback([&] { order.push_back("callback"); });
    sequence->OnComplete([&] { order.push_back("sequence"); }).SetId("deal");
    EXPECT_FLOAT_EQ(sequence->Duration(true), 1.75f) << "the second member's delay is part of its place";
    // Appending takes a member out of the engine's own list. If it stayed there, each step would
    // advance it twice, once directly and once through the sequence.
    EXPECT_EQ(GameKits::ActiveTweenCount(), 1u) << "the members are stepped by their sequence";
    GameKits::StepTweens(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_EQ(b, 0.0f);
    GameKits::StepTweens(0.875f, 0.0f);
    EXPECT_FLOAT_EQ(a, 1.0f);
    // At 1.375 s the second member is 0.125 s into its 0.5 s play, a quarter of the way. The same
    // step finishes the first member, which must be left at its end value.
    EXPECT_FLOAT_EQ(b, 0.25f);
    GameKits::StepTweens(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    // One step crosses the second member's end, the callback and the sequence's end together; they
    // must still fire in timeline order, with the sequence's own completion last.
    EXPECT_EQ(order, (std::vector<std::string>{ "first", "second", "callback", "sequence" }));

    GameKits::SequenceHandle looped = GameKits::NewSequence();
    int plays = 0;
    // OnStart returns the tween by reference while Append takes a handle, hence shared_from_this,
    // which shares ownership with the existing handle.
    looped->Append(GameKits::TweenFloatFromTo(0.0f, 1.0f, [](float) {}, 0.2f)->OnStart([&] { ++plays; }).shared_from_this());
    looped->SetLoops(3).SetId("loop");
    EXPECT_FLOAT_EQ(looped->Duration(true), 0.6f);
    EXPECT_FLOAT_EQ(looped->Duration(false), 0.2f);
    // 14 steps of 0.05 s make 0.7 s, past the 0.6 s of the three plays, so rounding in the sum
    // cannot leave the last play unfinished.
    for (int i = 0; i < 14; ++i)
        GameKits::StepTweens(0.05f, 0.0f);
    EXPECT_EQ(plays, 3) << "each loop restarts the members";
    // An id finds running tweens, so a sequence that has completed no longer counts as killed.
    EXPECT_EQ(GameKits::KillTweensWithId("loop"), 0) << "already complete";
}

TEST(TweenKits, RotateModesMoveAndStopByOwner)
{
    KitScope scope;
    ScriptRef<OrvexEngine::GameObject> spinner = scope.MakeObject("Spinner");
    ScriptRef<OrvexEngine::Transform> transform = spinner->get_transform();
    const struct
    {
        const char* what;
        GameKits::RotateMode mode;
        // A linear turn of -720 degrees in 2 s reaches -180 after 0.5 s, which reads as 180. The
        // shortest way to -720 is no turn at all, since it is the same orientation as the start.
        float atQuarter; // z after a quarter of the time
    } cases[] = {
        { "beyond 360 keeps the turns", GameKits::RotateMode::Beyond360, 180.0f },
        { "fast takes the shortest way (none)", GameKits::RotateMode::Fast, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both cases share one transform, so each must begin from no rotation; the kill at the end
        // of the loop body keeps the first case's tween from turning it further.
        transform->set_rotation(OrvexEngine::Quaternion::get_identity());
        GameKits::TweenRotate(transform.Get(), Vector3(0, 0, -720), 2.0f, c.mode)->SetEase(GameKits::TweenEase::Linear);
        GameKits::StepTweens(0.25f, 0.0f);
        // The comparison yields 1 or 0, so 270 is expected for the mode that turns and 0 for the
        // one that stays.
        EXPECT_NEAR(std::fmod(ZTurn(transform.Get()) + 360.0f, 360.0f), 270.0f * (c.atQuarter != 0.0f) + 0.0f, 0.05f) << "-90 degrees after an eighth";
        GameKits::StepTweens(0.25f, 0.0f);
        EXPECT_NEAR(std::fmod(ZTurn(transform.Get()) + 360.0f, 360.0f), c.atQuarter, 0.05f);
        GameKits::KillTweensOf(transform.Get());
    }

    GameKits::TweenArgs args;
    // The table keeps each value in a ScriptRef, so the temporary box may go away at the end of
    // the statement.
    args.Set(A::kPosition, GameKits::BoxVector3(Vector3(10, 0, 0)).Get());
    args.Set(A::kDuration, GameKits::BoxFloat(1.0f).Get());
    args.Set(A::kEase, GameKits::BoxEase(GameKits::TweenEase::Linear).Get());
    transform->set_position(Vector3());
    ASSERT_TRUE(GameKits::TableTweenMoveTo(spinner.Get(), args));
    GameKits::TweenScale(transform.Get(), 2.0f, 1.0f);
    GameKits::StepTweens(0.5f, 0.0f);
    EXPECT_NEAR(transform->get_position().x, 5.0f, 1e-4f);
    // Ownership decides what is stopped: the table tween belongs to the game object, while the
    // scale tween was started on the transform and must not be counted or ended.
    EXPECT_EQ(GameKits::TableTweenStop(spinner.Get()), 1) << "the table tween belongs to the game object";
    GameKits::StepTweens(0.5f, 0.0f);
    EXPECT_NEAR(transform->get_position().x, 5.0f, 1e-4f) << "a stopped tween stays where it was";
    EXPECT_GT(transform->get_localScale().x, 1.9f) << "the scale tween of the transform went on";
}

// Completion stays at zero throughout: neither the destruction, nor the kill that follows, nor a
// step past the tween's full second may call the callback.
TEST(TweenKits, TweensOfADestroyedObjectEndQuietly)
{
    KitScope scope;
    ::GameObject* native = scope.Make("Short-lived");
    ScriptRef<OrvexEngine::GameObject> go(static_cast<OrvexEngine::GameObject*>(bindingstest::Managed(native)));
    int completed = 0;
    // Held across the destruction, so that the script-side transform can still be passed to
    // KillTweensOf once its native object is gone.
    ScriptRef<OrvexEngine::Transform> transform = go->get_transform();
    GameKits::TweenHandle move = GameKits::TweenMove(transform.Get(), Vector3(1, 1, 1), 1.0f);
    move->OnComplete([&] { ++completed; });
    DestroyObjectHighLevel(native, true);
    // Ended with its target, before any step has seen it.
    EXPECT_FALSE(move->IsActive());
    EXPECT_FALSE(move->IsPlaying());
    EXPECT_EQ(GameKits::ActiveTweenCount(), 0u);
    EXPECT_EQ(GameKits::KillTweensOf(transform.Get(), true), 0) << "nothing left to end";
    GameKits::StepTweens(2.0f, 0.0f);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(GameKits::ActiveTweenCount(), 0u);
}

// StepTweens is never called here; the frames alone must drive the tween. Five frames of 0.02 s
// reach 0.1 s of the 0.5 s shake, and thirty more bring it to 0.7 s, past its end.
TEST(TweenKits, TheRunnerStepsFromThePlayerLoop)
{
    KitScope scope;
    ScriptRef<OrvexEngine::GameObject> go = scope.MakeObject("Stepped");
    ScriptRef<OrvexEngine::Transform> transform = go->get_transform();
    transform->set_localScale(Vector3(1, 1, 1));
    GameKits::TweenHandle shake = GameKits::ShakeScale(transform.Get(), 0.5f, Vector3(0.2f, 0.2f, 0.2f));
    scope.Frames(5, 0.02);
    EXPECT_TRUE(shake->HasStarted()) << "started by the frames alone";
    EXPECT_NE(transform->get_localScale(), Vector3(1, 1, 1));
    scope.Frames(30, 0.02);
    EXPECT_FALSE(shake->IsActive());
    EXPECT_EQ(transform->get_localScale(), Vector3(1, 1, 1)) << "a shake ends where it started";
}

// The runner steps with the frame's late updates: the network module's clean-up emptying the
// player-loop slot it leaves empty does not stop the tweens.
TEST(TweenKits, TweensKeepSteppingWhenTheNetworkModuleEmptiesItsSlot)
{
    KitScope scope;
    ScriptRef<OrvexEngine::GameObject> go = scope.MakeObject("Stepped");
    ScriptRef<OrvexEngine::Transform> transform = go->get_transform();
    transform->set_localScale(Vector3(1, 1, 1));
    GameKits::TweenHandle shake = GameKits::ShakeScale(transform.Get(), 0.5f, Vector3(0.2f, 0.2f, 0.2f));
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    EXPECT_EQ(table[kPlayerLoopSlot65], nullptr) << "the kit stores nothing in the network module's slot";
    // Does what the network module's clean-up does to its slot, while the shake is already
    // running.
    table[kPlayerLoopSlot65] = nullptr;
    scope.Frames(5, 0.02);
    EXPECT_TRUE(shake->HasStarted());
    EXPECT_NE(transform->get_localScale(), Vector3(1, 1, 1));
    scope.Frames(30, 0.02);
    EXPECT_FALSE(shake->IsActive());
}

// A shake's steps: each points back the way the last came, turned by no more than its
// randomness (exactly back with none), fading to the start; two shakes of the same arguments
// move their transforms alike frame by frame, and only a random one leaves the scale's diagonal.
TEST(TweenKits, AShakesStepsTurnByNoMoreThanItsRandomnessAndRepeatExactly)
{
    const Vector3 strength(0.2f, 0.2f, 0.2f);
    for (const float randomness : { 0.0f, 90.0f })
    {
        SCOPED_TRACE(randomness);
        const std::vector<Vector3> offsets = GameKits::ShakeOffsets(strength, 6, randomness);
        // Six steps give seven offsets, because the zero that brings the shake back to its start
        // is added as the last entry.
        ASSERT_EQ(offsets.size(), 7u);
        EXPECT_NEAR(offsets[0].x, 0.2f, 1e-5f);
        EXPECT_NEAR(offsets[0].y, 0.2f, 1e-5f);
        EXPECT_EQ(offsets.back(), Vector3(0.0f, 0.0f, 0.0f));
        float largest = 0.0f;
        // Begins at 1 because each step is compared with the one before, and stops short of the
        // final zero offset, which has no direction: dividing by its magnitude would give NaN.
        for (size_t k = 1; k + 1 < offsets.size(); ++k)
        {
            const Vector3 back = -offsets[k - 1] / offsets[k - 1].get_magnitude();
            const Vector3 now = offsets[k] / offsets[k].get_magnitude();
            // Rounding can push the dot product of two unit vectors slightly past 1, where acos
            // returns NaN, so it is clamped first.
            const float cosine = std::clamp(Vector3::Dot(back, now), -1.0f, 1.0f);
            // The factor is 180 / pi, turning radians into degrees to match the randomness
            // argument.
            const float degrees = std::acos(cosine) * 57.29578f;
            largest = std::max(largest, degrees);
            EXPECT_LE(degrees, randomness + 0.5f) << k;
            EXPECT_LT(offsets[k].get_magnitude(), offsets[k - 1].get_magnitude()) << "fading, step " << k;
        }
        // The upper bound alone would also pass if the steps never turned, so the random run must
        // show a turn of more than 5 degrees as well.
        if (randomness == 0.0f)
            EXPECT_LT(largest, 0.5f) << "straight back and forth";
        else
            EXPECT_GT(largest, 5.0f) << "the steps turn";
    }

    KitScope scope;
    auto shaken = [&](const char* name) {
        ScriptRef<OrvexEngine::Transform> transform = scope.MakeObject(name)->get_transform();
        transform->set_localScale(Vector3(1, 1, 1));
        return transform;
    };
    ScriptRef<OrvexEngine::Transform> a = shaken("A"), b = shaken("B"), plain = shaken("Plain");
    GameKits::ShakeScale(a.Get(), 0.6f, strength, 10, 90.0f);
    GameKits::ShakeScale(b.Get(), 0.6f, strength, 10, 90.0f);
    GameKits::ShakeScale(plain.Get(), 0.6f, strength, 10);
    bool leftTheDiagonal = false;
    // 40 frames of 0.02 s make 0.8 s, enough for the 0.6 s shakes to finish, so the checks after
    // the loop see the resting scales.
    for (int frame = 0; frame < 40; ++frame)
    {
        scope.Frame(0.02);
        EXPECT_EQ(a->get_localScale(), b->get_localScale()) << frame;
        const Vector3 p = plain->get_localScale();
        EXPECT_NEAR(p.x, p.y, 1e-5f) << frame;
        EXPECT_NEAR(p.y, p.z, 1e-5f) << frame;
        const Vector3 s = a->get_localScale();
        // Gathered over all frames, since a random shake may cross or come near the diagonal on
        // any single one, and it rests on it at the end.
        leftTheDiagonal = leftTheDiagonal || std::fabs(s.x - s.y) > 0.01f || std::fabs(s.y - s.z) > 0.01f;
    }
    EXPECT_TRUE(leftTheDiagonal);
    EXPECT_EQ(a->get_localScale(), Vector3(1, 1, 1));
    EXPECT_EQ(plain->get_localScale(), Vector3(1, 1, 1));
}

TEST(TweenKits, RelativeEndsAddToTheStartAndIncrementalPlaysStack)
{
    struct Case
    {
        const char* name;
        bool relative;
        GameKits::TweenLoop loop;
        int32_t loops;
        float start, end;
        // Each play lasts 1 s, so every second value falls on a boundary. Between restarting plays
        // the boundary shows the next play's start (5), while the last one shows the end (7).
        // Incremental plays run 5 to 7, 7 to 9 and 9 to 11, so their boundaries match from both
        // sides.
        std::vector<float> expected; // after each step of 0.5 s
    };
    const Case cases[] = {
        { "absolute, once", false, GameKits::TweenLoop::None, 1, 5.0f, 2.0f, { 3.5f, 2.0f, 2.0f } },
        { "relative, once", true, GameKits::TweenLoop::None, 1, 5.0f, 2.0f, { 6.0f, 7.0f, 7.0f } },
        { "relative, restarting", true, GameKits::TweenLoop::Restart, 2, 5.0f, 2.0f, { 6.0f, 5.0f, 6.0f, 7.0f } },
        { "relative, incremental", true, GameKits::TweenLoop::Incremental, 3, 5.0f, 2.0f, { 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 11.0f } },
        { "absolute, incremental: each play adds the first play's change", false, GameKits::TweenLoop::Incremental, 2, 1.0f, 3.0f,
          { 2.0f, 3.0f, 4.0f, 5.0f, 5.0f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KitScope scope;
        float value = c.start;
        // Getter and setter share one variable, so the start must be read once and kept; reading
        // it again at each step would add the progress made so far and miss the expected values.
        GameKits::TweenHandle tween = GameKits::TweenFloat([&] { return value; }, [&](float v) { value = v; }, c.end, 1.0f);
        tween->SetEase(GameKits::TweenEase::Linear).SetRelative(c.relative).SetLoops(c.loops, c.loop);
        std::vector<float> seen;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            GameKits::StepTweens(0.5f, 0.0f);
            seen.push_back(value);
        }
        // Exact comparison works here because all the expected values are multiples of 0.5, which
        // a float holds without rounding.
        EXPECT_EQ(seen, c.expected);
        EXPECT_FALSE(tween->IsActive());
    }
}

// No easing is set, and none is needed: each step of 1 s lands on the end of a play, where the
// curve's shape no longer matters.
TEST(TweenKits, RelativeVectorAndDoubleTweensLoopForeverFromWhereTheyStart)
{
    KitScope scope;
    ScriptRef<OrvexEngine::GameObject> mover = scope.MakeObject("Mover");
    mover->get_transform()->set_position(Vector3(1.0f, 1.0f, 0.0f));
    GameKits::TweenHandle move = GameKits::TweenMove(mover->get_transform().Get(), Vector3(-2.0f, 2.0f, 0.0f), 1.0f);
    move->SetRelative().SetLoops(-1, GameKits::TweenLoop::Incremental);
    Vector3 held(4.0f, 0.0f, 0.0f);
    GameKits::TweenHandle value = GameKits::TweenVector3([&] { return held; }, [&](Vector3 v) { held = v; }, Vector3(-2.0f, 2.0f, 0.0f), 1.0f);
    value->SetRelative().SetLoops(-1, GameKits::TweenLoop::Incremental);
    double amount = 10.0;
    GameKits::TweenHandle number = GameKits::TweenDouble([&] { return amount; }, [&](double v) { amount = v; }, 0.5, 1.0f);
    number->SetRelative();
    for (int i = 0; i < 3; ++i)
        GameKits::StepTweens(1.0f, 0.0f);
    const Vector3 moved = mover->get_transform()->get_position();
    // Three plays of -2 each are stacked on the start: 1 - 6 = -5, and for y 1 + 6 = 7.
    EXPECT_FLOAT_EQ(moved.x, 1.0f - 6.0f);
    EXPECT_FLOAT_EQ(moved.y, 1.0f + 6.0f);
    EXPECT_FLOAT_EQ(held.x, 4.0f - 6.0f);
    EXPECT_FLOAT_EQ(held.y, 6.0f);
    // The end 0.5 is added to the start 10. With a single play the tween finishes in the first
    // step, and the two later steps must not add to it again.
    EXPECT_DOUBLE_EQ(amount, 10.5);
    EXPECT_TRUE(move->IsActive() && value->IsActive()) << "forever";
    EXPECT_FALSE(number->IsActive());
}
