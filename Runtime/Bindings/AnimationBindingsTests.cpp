// The animator and animation playable calls over the real animator, director and controller
// playables on a fake clock: every playable call refuses the three bad handles before it reaches
// a node, the values the playables keep come back as scripts expect, parameter failures log
// and never raise, and the animator's by-name calls reach its controller.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Testing/AnimatorTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

namespace animationbindingstests
{
using namespace bindingstest;
using namespace animatortest;

// Drives the animation bindings the way script code would: each native is looked up by its full
// registered name, cast to a plain function type and called with raw handles and script strings.
// The cases share one pattern: build a world with the bindings registered, put a cube or a small
// controller in it, run some frames so the animator has a controller playable, then call natives.
// Results are compared with the native objects behind the handles, with the exception caught
// around the call, or with the captured log. Handles are plain slot and version pairs copied from
// live playables, so a bad one is made simply by altering a field.
constexpr const char* kClipPlayable = "OrvexEngine.Experimental.Director.AnimationClipPlayable::";
constexpr const char* kOffsetPlayable = "OrvexEngine.Experimental.Director.AnimationOffsetPlayable::";
constexpr const char* kControllerPlayable = "OrvexEngine.Experimental.Director.AnimatorControllerPlayable::";

// The registered native of a call, by its bare name.
template<class Signature>
Signature* Native(const char* prefix, const char* method)
{
    // The prefix already ends in "::", so joining the two parts gives the exact key used at
    // registration.
    const std::string name = std::string(prefix) + method;
    const void* function = ScriptLookupInternalCall(name.c_str());
    // A name that was never registered shows up here with its full text, which tells a misspelt
    // method from a binding that misbehaves.
    EXPECT_NE(nullptr, function) << name;
    // The lookup yields an untyped address, so the function type comes from the caller alone and
    // nothing here compares it with the registered function.
    return reinterpret_cast<Signature*>(const_cast<void*>(function));
}

// The animator world with every binding registered.
struct BindingsWorld
{
    // As a member, the world is constructed before the constructor body registers the bindings.
    // Each test creates this struct first because Native can only find names that are already
    // registered.
    World world;
    BindingsWorld() { RegisterEngineBindings(); }
};

// The content's cube: Idle at the origin, Moved 1.5 along +x; Go set from the start.
struct Cube
{
    // The order matters: the object is made inactive before the animator is added, so with active
    // false the animator starts on a sleeping object and has no bound playables. With goSet false
    // the cube stays in Idle, which the clip info checks rely on.
    explicit Cube(World& world, bool goSet = true, bool active = true)
    {
        controller = world.TwoStateController("Cube", world.Clip("CubeIdle", { Position(0, 0.0f, 0.0f, 0.0f) }),
                                              world.Clip("CubeMoved", { Position(0, 1.5f, 0.0f, 0.0f) }), goSet);
        object = world.Object3D("Cube");
        if (!active)
            object->SetActive(false);
        animator = world.AddAnimator(*object, controller);
    }
    // Returns the name hash of layer 0's current state, or 0 when the animator has no state to
    // report, so compare it with Hash("Idle") or Hash("Moved").
    uint32_t State() const
    {
        AnimatorStateInfo info;
        return animator->GetCurrentStateInfo(0, kCurrentState, info) ? info.m_Name : 0;
    }
    ScriptPlayableHandle ControllerHandle() const
    {
        // The controller playable is dereferenced without a check, so run frames on an active cube
        // before asking for its handle.
        const PlayableHandle h = animator->GetControllerPlayable()->GetHandle();
        return ScriptPlayableHandle{ h.m_Slot, h.m_Version };
    }
    AnimatorController* controller;
    GameObject* object;
    Animator* animator;
};

// Gives the same slot and version copy as Cube::ControllerHandle, for any playable a test made
// itself. The copy is a snapshot and does not follow later changes to the node.
ScriptPlayableHandle HandleOf(Playable& playable)
{
    const PlayableHandle h = playable.GetHandle();
    return ScriptPlayableHandle{ h.m_Slot, h.m_Version };
}

using Call = std::function<void(const ScriptPlayableHandle*)>;
// Pairs a call with its bare method name, which the refusal test puts in its trace so that a
// failure inside the loop names the binding.
struct NamedCall
{
    const char* prefix;
    const char* method;
    Call call;
};

// Every playable call with a handle, its other arguments harmless.
std::vector<NamedCall> PlayableCalls(ScriptString* name)
{
    using H = const ScriptPlayableHandle*;
    // Static because the closures outlive this function and still write through it. They share the
    // one buffer, and nothing reads what lands there.
    static float out[16];
    std::vector<NamedCall> calls;
    // The three helpers differ only in the prefix they record; the closure passed in does its own
    // lookup, and only when it is run.
    auto clip = [&](const char* method, Call call) { calls.push_back({ kClipPlayable, method, std::move(call) }); };
    auto offset = [&](const char* method, Call call) { calls.push_back({ kOffsetPlayable, method, std::move(call) }); };
    auto controller = [&](const char* method, Call call) { calls.push_back({ kControllerPlayable, method, std::move(call) }); };
    clip("INTERNAL_CALL_GetAnimationClip", [](H h) { Native<ScriptObject*(H)>(kClipPlayable, "INTERNAL_CALL_GetAnimationClip")(h); });
    clip("INTERNAL_CALL_SetSpeed", [](H h) { Native<void(H, float)>(kClipPlayable, "INTERNAL_CALL_SetSpeed")(h, 2.0f); });
    // The loop variable is captured by value, so each closure keeps its own method name after the
    // loop has moved on.
    for (const char* m : { "INTERNAL_CALL_SetApplyFootIK", "INTERNAL_CALL_SetRemoveStartOffset" })
        clip(m, [m](H h) { Native<void(H, int32_t)>(kClipPlayable, m)(h, 1); });
    for (const char* m : { "INTERNAL_CALL_GetPosition", "INTERNAL_CALL_SetPosition", "INTERNAL_CALL_GetRotation", "INTERNAL_CALL_SetRotation" })
        offset(m, [m](H h) { Native<void(H, float*)>(kOffsetPlayable, m)(h, out); });
    for (const char* m : { "INTERNAL_CALL_GetAnimatorControllerInternal", "INTERNAL_CALL_GetLayerCountInternal", "INTERNAL_CALL_GetParameterCountInternal",
                           "INTERNAL_CALL_GetParametersArrayInternal" })
        controller(m, [m](H h) { Native<void*(H)>(kControllerPlayable, m)(h); });
    for (const char* m : { "INTERNAL_CALL_GetLayerNameInternal", "INTERNAL_CALL_GetLayerWeightInternal", "INTERNAL_CALL_GetCurrentAnimatorClipInfoInternal",
                           "INTERNAL_CALL_GetNextAnimatorClipInfoInternal", "INTERNAL_CALL_IsInTransitionInternal", "INTERNAL_CALL_ResolveHashInternal" })
        controller(m, [m](H h) { Native<void*(H, int32_t)>(kControllerPlayable, m)(h, 0); });
    controller("INTERNAL_CALL_SetLayerWeightInternal", [](H h) { Native<void(H, int32_t, float)>(kControllerPlayable, "INTERNAL_CALL_SetLayerWeightInternal")(h, 0, 0.5f); });
    for (const char* m : { "INTERNAL_CALL_GetCurrentAnimatorStateInfoInternal", "INTERNAL_CALL_GetNextAnimatorStateInfoInternal",
                           "INTERNAL_CALL_GetAnimatorTransitionInfoInternal" })
        controller(m, [m](H h) { Native<void(H, int32_t, float*)>(kControllerPlayable, m)(h, 0, out); });
    // The one call here whose handle is not the first argument: a script object comes before it,
    // so the handle check has to pick the second parameter.
    controller("INTERNAL_CALL_GetAnimatorClipInfoInternal", [](H h) {
        Native<void(ScriptObject*, H, int32_t, int32_t, ScriptList*)>(kControllerPlayable, "INTERNAL_CALL_GetAnimatorClipInfoInternal")(nullptr, h, 0, 1, nullptr);
    });
    for (const char* m : { "INTERNAL_CALL_GetAnimatorClipInfoCountInternal", "INTERNAL_CALL_HasStateInternal" })
        controller(m, [m](H h) { Native<int32_t(H, int32_t, int32_t)>(kControllerPlayable, m)(h, 0, 1); });
    // The string is captured as a bare pointer, so the caller must hold its reference for as long
    // as the list is used.
    controller("INTERNAL_CALL_GetLayerIndexInternal", [name](H h) { Native<int32_t(H, ScriptString*)>(kControllerPlayable, "INTERNAL_CALL_GetLayerIndexInternal")(h, name); });
    for (const char* m : { "INTERNAL_CALL_CrossFadeInFixedTimeInternal", "INTERNAL_CALL_CrossFadeInternal" })
        controller(m, [m](H h) { Native<void(H, int32_t, float, int32_t, float)>(kControllerPlayable, m)(h, 1, 0.1f, 0, 0.0f); });
    for (const char* m : { "INTERNAL_CALL_PlayInFixedTimeInternal", "INTERNAL_CALL_PlayInternal" })
        controller(m, [m](H h) { Native<void(H, int32_t, int32_t, float)>(kControllerPlayable, m)(h, 1, 0, 0.0f); });
    for (const char* m : { "INTERNAL_CALL_SetFloatString", "INTERNAL_CALL_SetBoolString", "INTERNAL_CALL_SetIntegerString" })
        controller(m, [m, name](H h) { Native<void(H, ScriptString*, int32_t)>(kControllerPlayable, m)(h, name, 1); });
    for (const char* m : { "INTERNAL_CALL_GetFloatString", "INTERNAL_CALL_GetBoolString", "INTERNAL_CALL_GetIntegerString", "INTERNAL_CALL_SetTriggerString",
                           "INTERNAL_CALL_ResetTriggerString", "INTERNAL_CALL_IsParameterControlledByCurveString" })
        controller(m, [m, name](H h) { Native<int32_t(H, ScriptString*)>(kControllerPlayable, m)(h, name); });
    // The id 7 is only a filler: a refused handle stops the call before any parameter is looked
    // up.
    for (const char* m : { "INTERNAL_CALL_SetBoolID", "INTERNAL_CALL_SetIntegerID" })
        controller(m, [m](H h) { Native<void(H, int32_t, int32_t)>(kControllerPlayable, m)(h, 7, 1); });
    controller("INTERNAL_CALL_SetFloatID", [](H h) { Native<void(H, int32_t, float)>(kControllerPlayable, "INTERNAL_CALL_SetFloatID")(h, 7, 1.0f); });
    for (const char* m : { "INTERNAL_CALL_GetFloatID", "INTERNAL_CALL_GetBoolID", "INTERNAL_CALL_GetIntegerID", "INTERNAL_CALL_SetTriggerID",
                           "INTERNAL_CALL_ResetTriggerID", "INTERNAL_CALL_IsParameterControlledByCurveID" })
        controller(m, [m](H h) { Native<int32_t(H, int32_t)>(kControllerPlayable, m)(h, 7); });
    return calls;
}
} // namespace animationbindingstests

using namespace animationbindingstests;

TEST(AnimationPlayableBindings, EveryPlayableCallRefusesTheThreeBadHandlesBeforeItReachesANode)
{
    BindingsWorld w;
    Cube cube(w.world);
    // The controller playable has to exist before its handle can be copied.
    w.world.Frames(2);
    const ScriptPlayableHandle live = cube.ControllerHandle();
    ASSERT_NE(nullptr, live.node);
    // All three start from the live handle and spoil one field, so each refusal can be pinned on
    // that field. If the live version were 5, the first would carry 0 and the second 6 on the same
    // node, and the third would keep 5 with no node.
    const ScriptPlayableHandle bad[] = {
        { live.node, 0 },               // never made
        { live.node, live.version + 1 }, // the node moved on
        { nullptr, live.version },      // no node
    };
    // Parallel to the bad handles by index: version 0 is an argument error, a version that does
    // not match is an invalid operation, and a null node is a null argument. Keep both arrays in
    // the same order.
    const char* const classes[] = { "System.ArgumentException", "System.InvalidOperationException", "System.ArgumentNullException" };
    // This reference keeps the string alive for the closures, which hold only its raw pointer.
    ScriptRef<ScriptString> name = ScriptStringNew("Speed");
    const std::vector<NamedCall> calls = PlayableCalls(name.Get());
    EXPECT_EQ(4u + 4u + 40u, calls.size()) << "every call with a handle but the clip's three getters";
    const uint32_t stateBefore = cube.State();
    // Opened after the setup frames, so that only messages from the refused calls can land in it.
    LogCapture log;
    // Runs 48 calls with 3 handles each, 144 refusals in all. Each one is caught separately, so a
    // wrong answer does not hide the ones after it.
    for (const NamedCall& c : calls)
        for (size_t b = 0; b < 3; ++b)
        {
            SCOPED_TRACE(std::string(c.method) + " with handle " + std::to_string(b));
            const Raised r = Catch([&] { c.call(&bad[b]); });
            EXPECT_EQ(classes[b], r.className);
            // The full text is compared just for version 0; the other two kinds are told apart by
            // class name.
            if (b == 0)
            {
                EXPECT_EQ("The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method", r.message);
            }
        }
    // A call that got through with an unknown parameter would leave a "does not exist" warning
    // here, so an empty log backs up the exception checks.
    EXPECT_TRUE(log.Entries().empty()) << "nothing reached a controller";
    EXPECT_EQ(stateBefore, cube.State());
    // The clip's three getters answer -1, false and false for the same handles instead.
    for (size_t b = 0; b < 3; ++b)
    {
        SCOPED_TRACE("clip getters with handle " + std::to_string(b));
        // One catch covers the three getters: if one raised, the rest would be skipped and the
        // raise reported below.
        const Raised r = Catch([&] {
            EXPECT_EQ(-1.0f, Native<float(const ScriptPlayableHandle*)>(kClipPlayable, "INTERNAL_CALL_GetSpeed")(&bad[b]));
            EXPECT_EQ(0, Native<int32_t(const ScriptPlayableHandle*)>(kClipPlayable, "INTERNAL_CALL_GetApplyFootIK")(&bad[b]));
            EXPECT_EQ(0, Native<int32_t(const ScriptPlayableHandle*)>(kClipPlayable, "INTERNAL_CALL_GetRemoveStartOffset")(&bad[b]));
        });
        EXPECT_FALSE(r.raised) << r.className;
    }
    // Here the handle pointer itself is null, unlike the third bad handle, which is a real struct
    // with a null node. The getter tests the pointer before reading through it.
    EXPECT_EQ(-1.0f, Native<float(const ScriptPlayableHandle*)>(kClipPlayable, "INTERNAL_CALL_GetSpeed")(nullptr));
    // A live handle of another kind is refused too, not read as the wrong record.
    EXPECT_EQ("System.InvalidCastException",
              Catch([&] { Native<float(const ScriptPlayableHandle*)>(kClipPlayable, "INTERNAL_CALL_GetSpeed")(&live); }).className);
}

TEST(AnimationPlayableBindings, OffsetRotationsClipSpeedsLayerWeightsAndClipInfos)
{
    BindingsWorld w;
    // Go is left unset so the cube stays in Idle and the clip infos at the end describe a single
    // clip.
    Cube cube(w.world, false);
    // The extra nodes are made in the cube's own graph and used only through their handles; the
    // cube's controller playable is a separate node.
    AnimatorGraph graph = w.world.Graph(*cube.animator);
    AnimationOffsetPlayable* offset = graph.Make<AnimationOffsetPlayable>();
    AnimationClipPlayable* clip = graph.Make<AnimationClipPlayable>();
    AnimatorControllerPlayable* bare = graph.Make<AnimatorControllerPlayable>();
    const ScriptPlayableHandle offsetHandle = HandleOf(*offset), clipHandle = HandleOf(*clip), bareHandle = HandleOf(*bare);
    using H = const ScriptPlayableHandle*;

    struct RotationCase
    {
        float stored[4];
        float read[4];
    };
    // Worked by hand: (0, 0, 0, 2) has length 2 and reads as the identity; 1e-16 is too short to
    // normalise and also reads as the identity; (0, 3, 0, 4) has length 5 and reads as (0, 0.6, 0,
    // 0.8).
    const RotationCase rotations[] = {
        { { 0, 0, 0, 2 }, { 0, 0, 0, 1 } },
        { { 1e-16f, 0, 0, 0 }, { 0, 0, 0, 1 } },
        { { 0, 3, 0, 4 }, { 0, 0.6f, 0, 0.8f } },
    };
    for (const RotationCase& c : rotations)
    {
        SCOPED_TRACE(c.stored[0]);
        // Four consecutive floats stand in for the script quaternion, in x, y, z, w order.
        Native<void(H, const float*)>(kOffsetPlayable, "INTERNAL_CALL_SetRotation")(&offsetHandle, c.stored);
        float read[4] = {};
        Native<void(H, float*)>(kOffsetPlayable, "INTERNAL_CALL_GetRotation")(&offsetHandle, read);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(c.read[i], read[i]);
        // Looks past the getter at the native values: w is still 2, 0 and 4 although it reads as
        // 1, 1 and 0.8. This shows that normalising happens on the way out and not in the setter.
        EXPECT_EQ(c.stored[3], offset->GetValues().rotation[3]) << "stored as given";
    }
    const float position[3] = { 1, 2, 3 };
    Native<void(H, const float*)>(kOffsetPlayable, "INTERNAL_CALL_SetPosition")(&offsetHandle, position);
    float readPosition[3] = {};
    Native<void(H, float*)>(kOffsetPlayable, "INTERNAL_CALL_GetPosition")(&offsetHandle, readPosition);
    EXPECT_EQ(3.0f, readPosition[2]);

    Native<void(H, float)>(kClipPlayable, "INTERNAL_CALL_SetSpeed")(&clipHandle, 0.1f);
    EXPECT_EQ(0.1f, Native<float(H)>(kClipPlayable, "INTERNAL_CALL_GetSpeed")(&clipHandle));
    // double(0.1f) is not the double 0.1. Widening a float is exact, so narrowing it again in the
    // getter gives back the very same float, and exact comparison is right here.
    EXPECT_EQ(double(0.1f), clip->GetSpeed()) << "widened, not rounded to another double";
    // Passes 2 on purpose: the flag is kept as a bool, so it must read back as 1 and not as the
    // number given.
    Native<void(H, int32_t)>(kClipPlayable, "INTERNAL_CALL_SetRemoveStartOffset")(&clipHandle, 2);
    EXPECT_EQ(1, Native<int32_t(H)>(kClipPlayable, "INTERNAL_CALL_GetRemoveStartOffset")(&clipHandle));
    // Never set in this test, so this pins the default of a new clip playable: foot IK is on.
    EXPECT_EQ(1, Native<int32_t(H)>(kClipPlayable, "INTERNAL_CALL_GetApplyFootIK")(&clipHandle));
    // A clip playable that was given no clip hands back no object and raises nothing.
    EXPECT_FALSE(Adopt(Native<ScriptObject*(H)>(kClipPlayable, "INTERNAL_CALL_GetAnimationClip")(&clipHandle)));

    // A controller playable with no controller has no valid layers.
    auto weight = Native<float(H, int32_t)>(kControllerPlayable, "INTERNAL_CALL_GetLayerWeightInternal");
    // The write to layer 0 is dropped because there is no such layer; the next read gives 1 and
    // not 0.25.
    Native<void(H, int32_t, float)>(kControllerPlayable, "INTERNAL_CALL_SetLayerWeightInternal")(&bareHandle, 0, 0.25f);
    EXPECT_EQ(1.0f, weight(&bareHandle, 0));
    // Without a controller, layer 0 answers weight 1 and layer 1 answers 0, although the layer
    // count is 0.
    EXPECT_EQ(0.0f, weight(&bareHandle, 1));
    EXPECT_EQ(0, Native<int32_t(H)>(kControllerPlayable, "INTERNAL_CALL_GetLayerCountInternal")(&bareHandle));
    EXPECT_EQ(-1, Native<int32_t(H, ScriptString*)>(kControllerPlayable, "INTERNAL_CALL_GetLayerIndexInternal")(&bareHandle, ScriptStringNew("Base").Get()));

    // The cube's own controller playable after a few frames: Idle plays one clip at full weight.
    w.world.Frames(3);
    // Taken after the frames, so the handle belongs to the controller playable that is current
    // now.
    const ScriptPlayableHandle controller = cube.ControllerHandle();
    ScriptRef<ScriptArray> infos = ScriptRef<ScriptArray>::Adopt(
        Native<ScriptArray*(H, int32_t)>(kControllerPlayable, "INTERNAL_CALL_GetCurrentAnimatorClipInfoInternal")(&controller, 0));
    ASSERT_TRUE(infos);
    // The expected infos come straight from the native playable, so the check is that the binding
    // carries them over unchanged.
    dynamic_array<NativeAnimatorClipInfo> expected(kMemTempAlloc);
    cube.animator->GetControllerPlayable()->GetAnimatorClipInfo(0, true, expected);
    // Both size checks are fatal, because element 0 of the script array is read directly
    // afterwards.
    ASSERT_EQ(expected.size(), ScriptArrayLength(infos.Get()));
    ASSERT_EQ(1u, expected.size());
    const ScriptingAnimatorClipInfo* first = GetScriptingArrayElementPtr<ScriptingAnimatorClipInfo>(infos.Get(), 0);
    EXPECT_EQ(expected[0].clipInstanceID, first->clipInstanceID);
    EXPECT_EQ(expected[0].weight, first->weight);
    // The count binding is compared with the entries of non-zero weight, not with the length of
    // the array; for Idle alone both are 1.
    int32_t nonZero = 0;
    for (const NativeAnimatorClipInfo& info : expected)
        nonZero += info.weight != 0.0f ? 1 : 0;
    EXPECT_EQ(nonZero, Native<int32_t(H, int32_t, int32_t)>(kControllerPlayable, "INTERNAL_CALL_GetAnimatorClipInfoCountInternal")(&controller, 0, 1));
    EXPECT_EQ(1, Native<int32_t(H)>(kControllerPlayable, "INTERNAL_CALL_GetLayerCountInternal")(&controller));
    EXPECT_EQ(2, Native<int32_t(H)>(kControllerPlayable, "INTERNAL_CALL_GetParameterCountInternal")(&controller));
}

TEST(AnimationPlayableBindings, ParameterErrorsLogOneWarningPerBitAndNeverRaise)
{
    BindingsWorld w;
    // The second curve animates the animator's own Speed property at a constant 0.75. That makes
    // the parameter of the same name curve-driven, which the refused write and the curve query
    // depend on.
    AnimationClip* idle = w.world.Clip("Idle", { Position(0, 0.0f, 0.0f, 0.0f), Property(0, Animator::kClassID, "Speed", 0.75f, 0.75f) });
    // One parameter for each situation: Speed is driven by the curve, Open is a bool, Count an
    // integer, and Blend a float that no curve touches.
    AnimatorController* asset = w.world.SingleStateController(
        "Parameters", "Idle", idle,
        { { Hash("Speed"), vudarav::kFloatType }, { Hash("Open"), vudarav::kBoolType }, { Hash("Count"), vudarav::kIntType }, { Hash("Blend"), vudarav::kFloatType } });
    Animator* animator = w.world.AddAnimator(*w.world.Object3D("Parameters"), asset);
    // The frames create the controller playable and let the curve write 0.75 into Speed before any
    // case runs.
    w.world.Frames(2);
    AnimatorControllerPlayable* node = animator->GetControllerPlayable();
    ASSERT_NE(nullptr, node);
    const ScriptPlayableHandle handle = HandleOf(*node);
    using H = const ScriptPlayableHandle*;
    // Warnings raised through a controller playable carry the controller asset's id, whereas the
    // by-name calls on the animator carry the animator's own.
    const int32_t owner = asset->GetInstanceID();
    // Ids cross the binding as signed integers, and the warning prints the signed value, so the
    // expected text must be built from this and not from the unsigned hash.
    const int32_t missingHash = int32_t(Hash("Missing"));

    // The warning field selects the check: a null pointer means the text with the hash is built in
    // the loop, an empty text means that nothing may be logged, and other text must match exactly.
    struct Case
    {
        const char* what;
        std::function<float()> call; // the getter's answer, 0 for setters
        const char* warning;         // null: nothing logged
        float answer;
    };
    // Returns a temporary reference that lives until the end of the full expression, so Get()
    // stays valid throughout the native call it is passed to.
    auto name = [](const char* text) { return ScriptStringNew(text); };
    // The cases run in order on the same playable, so what the setters leave behind carries on to
    // the checks after the loop.
    const Case cases[] = {
        { "bool on a float", [&] { Native<void(H, ScriptString*, int32_t)>(kControllerPlayable, "INTERNAL_CALL_SetBoolString")(&handle, name("Open").Get(), 1);
              // Open took its bool silently just before, so the single entry expected belongs to
              // this mismatched write to Blend.
              Native<void(H, ScriptString*, int32_t)>(kControllerPlayable, "INTERNAL_CALL_SetBoolString")(&handle, name("Blend").Get(), 1); return 0.0f; },
          "Parameter type 'Blend' does not match.", 0.0f },
        { "a curve-driven float", [&] { Native<void(H, ScriptString*, float)>(kControllerPlayable, "INTERNAL_CALL_SetFloatString")(&handle, name("Speed").Get(), 3.0f); return 0.0f; },
          "Parameter 'Speed' is controlled by a curve.", 0.0f },
        { "a missing float by name", [&] { return Native<float(H, ScriptString*)>(kControllerPlayable, "INTERNAL_CALL_GetFloatString")(&handle, name("Missing").Get()); },
          "Parameter 'Missing' does not exist.", 0.0f },
        { "a missing float by hash", [&] { Native<void(H, int32_t, float)>(kControllerPlayable, "INTERNAL_CALL_SetFloatID")(&handle, missingHash, 1.0f); return 0.0f; },
          nullptr, 0.0f }, // checked below with its hash text
        { "an integer read as a bool", [&] { return float(Native<int32_t(H, ScriptString*)>(kControllerPlayable, "INTERNAL_CALL_GetBoolString")(&handle, name("Count").Get())); },
          "Parameter type 'Count' does not match.", 0.0f },
        { "the curve query", [&] { return float(Native<int32_t(H, ScriptString*)>(kControllerPlayable, "INTERNAL_CALL_IsParameterControlledByCurveString")(&handle, name("Speed").Get())); },
          "", 1.0f },
        { "a good integer", [&] { Native<void(H, int32_t, int32_t)>(kControllerPlayable, "INTERNAL_CALL_SetIntegerID")(&handle, int32_t(Hash("Count")), 5);
              // Reads back through the id getter, so 5 shows that set and get agree on the same
              // hash.
              return float(Native<int32_t(H, int32_t)>(kControllerPlayable, "INTERNAL_CALL_GetIntegerID")(&handle, int32_t(Hash("Count")))); },
          "", 5.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so that each count of entries starts from zero.
        LogCapture log;
        // No case expects -1, so a call that raised before the assignment also fails the
        // comparison of answers.
        float answer = -1.0f;
        const Raised r = Catch([&] { answer = c.call(); });
        EXPECT_FALSE(r.raised) << r.message;
        EXPECT_EQ(c.answer, answer);
        if (c.warning == nullptr)
        {
            // Fatal, because the entry is indexed on the next line.
            ASSERT_EQ(1u, log.Entries().size());
            EXPECT_EQ("Parameter 'Hash " + std::to_string(missingHash) + "' does not exist.", log.Entries()[0].message);
        }
        else if (*c.warning == '\0')
        {
            EXPECT_TRUE(log.Entries().empty());
        }
        else
        {
            ASSERT_EQ(1u, log.Entries().size());
            EXPECT_EQ(c.warning, log.Entries()[0].message);
            EXPECT_EQ(0x200u, log.Entries()[0].mode);
            EXPECT_EQ(owner, log.Entries()[0].instanceID);
        }
    }
    // The start values differ from the expected 0.75 and 0, so a getter that wrote nothing would
    // be noticed. Speed must not be 3, and Blend must not have become 1.
    float speed = 0.0f, blend = -1.0f;
    node->GetFloat(Hash("Speed"), speed);
    node->GetFloat(Hash("Blend"), blend);
    EXPECT_FLOAT_EQ(0.75f, speed) << "the refused writes changed nothing";
    EXPECT_EQ(0.0f, blend);
}

TEST(AnimatorBindings, NamesHashAsZlibDoesAndTriggersByNameReachTheController)
{
    BindingsWorld w;
    auto hash = Native<int32_t(ScriptString*)>("OrvexEngine.Animator::", "StringToHash");
    // The hash is the standard CRC-32 of the bytes without the terminator: "abc" gives 0x352441C2,
    // or 891568578 once signed.
    EXPECT_EQ(int32_t(crc32(0, reinterpret_cast<const Bytef*>("abc"), 3)), hash(ScriptStringNew("abc").Get()));
    EXPECT_EQ(0, hash(nullptr));
    // Both classes expose the hash under their own prefix, and an id from one must work with calls
    // on the other.
    EXPECT_EQ(hash(ScriptStringNew("Back").Get()), Native<int32_t(ScriptString*)>(kControllerPlayable, "StringToHash")(ScriptStringNew("Back").Get()));

    Cube cube(w.world);
    ScriptObject* managed = Managed(cube.animator);
    ASSERT_NE(nullptr, managed);
    auto setTrigger = Native<void(ScriptObject*, ScriptString*)>("OrvexEngine.Animator::", "SetTriggerString");
    auto hasBound = Native<int32_t(ScriptObject*)>("OrvexEngine.Animator::", "get_hasBoundPlayables");
    // This native returns the whole struct by value, so the type written here has to be the real
    // AnimatorStateInfo.
    auto stateInfo = Native<AnimatorStateInfo(ScriptObject*, int32_t)>("OrvexEngine.Animator::", "GetCurrentAnimatorStateInfo");
    // Go is set from the start, so these frames carry the cube from Idle into Moved.
    w.world.Frames(3);
    EXPECT_EQ(1, hasBound(managed));
    EXPECT_EQ(Hash("Moved"), stateInfo(managed, 0).m_Name);
    // Setting the trigger only records it; the state changes while the following frames are
    // evaluated.
    setTrigger(managed, ScriptStringNew("Back").Get());
    w.world.Frames(3);
    EXPECT_EQ(Hash("Idle"), cube.State());
    // Play takes the state's hash, a layer and a normalised start time. It jumps without a
    // trigger, and one frame is enough for the new state to show.
    Native<void(ScriptObject*, int32_t, int32_t, float)>("OrvexEngine.Animator::", "Play")(managed, int32_t(Hash("Moved")), 0, 0.0f);
    w.world.Frames(1);
    EXPECT_EQ(Hash("Moved"), cube.State());
    {
        // The inner scope ends this capture before the later one starts.
        LogCapture log;
        setTrigger(managed, ScriptStringNew("Nowhere").Get());
        ASSERT_EQ(1u, log.Entries().size());
        // The by-name call still has the text at hand, so the warning quotes the name and not
        // "Hash" with a number.
        EXPECT_EQ("Parameter 'Nowhere' does not exist.", log.Entries()[0].message);
        EXPECT_EQ(cube.animator->GetInstanceID(), log.Entries()[0].instanceID);
    }

    // With no bound graph the trigger changes nothing and reports nothing.
    Cube unbound(w.world, true, false);
    ScriptObject* sleeping = Managed(unbound.animator);
    EXPECT_EQ(0, hasBound(sleeping));
    LogCapture log;
    // Reporting nothing sets this apart from the unknown name above: an animator without bound
    // playables does not count as a parameter failure.
    EXPECT_FALSE(Catch([&] { setTrigger(sleeping, ScriptStringNew("Back").Get()); }).raised);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(0u, stateInfo(sleeping, 0).m_Name) << "zero-filled";
    // A missing receiver is the one case here that raises, because the animator is resolved before
    // the name is used.
    EXPECT_EQ("System.NullReferenceException", Catch([&] { setTrigger(nullptr, ScriptStringNew("Back").Get()); }).className);
}
