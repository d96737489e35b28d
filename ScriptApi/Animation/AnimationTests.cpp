// Curves over the engine's native curve, the small records (keys, layer masks, tracked
// references), the engine's remote-settings call, and the animator: state names hashed before
// they reach the engine's animator (the content's two-state cube on the real director) and the
// records' name checks.
#include "ScriptApi/Animation/AnimationCurve.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Animation/Playables.h"
#include "ScriptApi/Core/EngineRecords.h"

#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Animation/Testing/AnimatorTestSupport.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptText.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace animationtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// The name hash as the engine computes it: CRC-32 of the UTF-8 bytes, 0 for null.
int32_t Crc32Hash(ScriptString* name)
{
    if (name == nullptr)
        return 0;
    const std::string bytes = ScriptStringToUtf8(name);
    // A CRC-32 over no bytes is 0, so an empty name hashes like a null one. The cast keeps the 32
    // bits and only changes the sign's reading; tests cast back to uint32_t when they compare with
    // the engine's unsigned hashes.
    return int32_t(CRC32End(CRC32Update(CRC32Begin(), bytes.data(), bytes.size())));
}
// The temporary text lives until the whole expression ends, so the raw pointer stays valid while
// it is hashed.
int32_t HashOf(const char* name) { return Crc32Hash(Text(name).Get()); }

// The engine's animation classes in the object model.
ORVEX_TEST_CLASS_REGISTRATION(RegisterAnimationClasses);

// The script host of the script-side API with the engine's animation beside it, and the
// content's cube: Idle at the origin, Moved 1.5 along +x, Go and Back triggers between them.
class AnimatorScope : public ApiScope
{
public:
    // Builds from the bottom up: the clips, the controller that refers to them, then the cube
    // whose animator takes the controller. The base scope and the runtime member are already
    // constructed when this body starts.
    AnimatorScope()
    {
        idle = Asset<AnimationClip>("CubeIdle");
        animatortest::BuildClip(*idle, { animatortest::Position(0, 0.0f, 0.0f, 0.0f) }, 1.0f, false);
        moved = Asset<AnimationClip>("CubeMoved");
        animatortest::BuildClip(*moved, { animatortest::Position(0, 1.5f, 0.0f, 0.0f) }, 1.0f, false);
        controller = Asset<AnimatorController>("Cube");
        animatortest::BuildTwoStateController(*controller, idle, moved, false);
        cube = Make("Cube");
        native = static_cast<::Animator*>(AddComponent(*cube, ::Animator::GetTypeStatic()));
        native->SetRuntimeAnimatorController(controller);
    }
    // The cube goes first, and its animator with it, so nothing still plays the controller and
    // clips when they are destroyed. The runtime member and the base scope outlive this body, so
    // the destruction happens in a working engine.
    ~AnimatorScope()
    {
        DestroyObjectHighLevel(cube, true);
        cube = nullptr;
        for (::Object* asset : m_Assets)
            DestroyObjectHighLevel(asset, true);
    }
    // The short name hash of the current state on layer 0, or 0 when the animator has no state to
    // report. Compare it with HashOf of a bare state name such as "Idle", not with a full path.
    uint32_t State() const
    {
        ::AnimatorStateInfo info;
        return native->GetCurrentStateInfo(0, kCurrentState, info) ? info.m_Name : 0;
    }

    // Being a member, it is constructed before the constructor's body makes any asset and
    // destroyed after the destructor's body has removed them.
    animatortest::AnimationRuntime runtime;
    AnimationClip* idle = nullptr;
    AnimationClip* moved = nullptr;
    AnimatorController* controller = nullptr;
    ::GameObject* cube = nullptr;
    ::Animator* native = nullptr;

private:
    // Makes a named engine object and records it in m_Assets, which is how the destructor finds
    // it. An asset made any other way would not be destroyed with the scope.
    template<class T>
    T* Asset(const char* name)
    {
        EnsureObjectModel();
        T* object = ::Object::Produce<T>();
        object->SetName(name);
        m_Assets.push_back(object);
        return object;
    }
    // In creation order, which is also the order of destruction: both clips, then the controller.
    std::vector<::Object*> m_Assets;
};

// One list for the whole process, shared by the three listeners below. It keeps its entries
// between tests, so a test clears it before it counts on the content.
std::vector<std::string>& SettingsHeard()
{
    static std::vector<std::string> heard;
    return heard;
}
void FirstListener() { SettingsHeard().push_back("first"); }
void SecondListener() { SettingsHeard().push_back("second"); }
void FailingListener()
{
    // Recorded before the raise, because nothing after ScriptRaise would run; the entry proves
    // that the listener was reached.
    SettingsHeard().push_back("failing");
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "settings rejected", nullptr));
}

// What the engine's remote-settings store does when new settings arrived: the method by name.
void EngineAnnouncesRemoteSettings()
{
    ScriptMethod* method = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine", "RemoteSettings", "CallOnUpdate");
    // A fatal assertion leaves only this helper, which is why the helper returns void; the calling
    // test goes on after it.
    ASSERT_NE(nullptr, method);
    ScriptMethodCall call(method);
    call.Invoke();
}

// Makes a delegate over a native function. The function is a template argument, so each listener
// gets a script method of its own, while all of them share one game class. The delegate has a null
// target because the method is called without an instance.
template<void (*F)()>
ScriptRef<api::RemoteSettings::UpdatedEventHandler> Listener(const char* name)
{
    ScriptClass* game = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "SettingsListeners", nullptr, int32_t(sizeof(ScriptObject)));
    ScriptMethod* method = api::EnsureScriptMethod<F>(game, name, 0);
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(api::RemoteSettings::UpdatedEventHandler::GetScriptClass(), nullptr, method);
    // The downcast holds because the delegate was created with the handler's own class. The result
    // is built while d still refers to the delegate.
    return ScriptRef<api::RemoteSettings::UpdatedEventHandler>(static_cast<api::RemoteSettings::UpdatedEventHandler*>(d.Get()));
}
} // namespace animationtests

using namespace animationtests;

// Runs a curve through its whole life: made from unsorted keys, read, refused at bad indexes, then
// released and read again. The order matters, since nothing can be read from the curve after
// Cleanup.
TEST(ScriptApiAnimation, ACurveSortsItsKeysEvaluatesBetweenThemAndRefusesKeysOutsideItsRange)
{
    ApiScope host;
    // Given at times 2, 0, 1. After sorting, index 0 is time 0, index 1 the key with value 10 and
    // index 2 the one with value 20, so an unsorted curve would fail the reads below.
    const api::Keyframe keys[] = { api::Keyframe(2.0f, 20.0f), api::Keyframe(0.0f, 0.0f), api::Keyframe(1.0f, 10.0f, 10.0f, 10.0f) };
    ScriptRef<api::AnimationCurve> curve = api::AnimationCurve::New(api::AnimationCurve::KeysOf(keys, 3).Get());
    ASSERT_EQ(3, curve->get_length());
    EXPECT_EQ(0.0f, curve->get_Item(0).get_time());
    EXPECT_EQ(10.0f, curve->GetKey_Internal(1).get_value());
    EXPECT_EQ(20.0f, curve->get_Item(2).get_value());
    // Time 1 falls on a key, so the answer is that key's value; time 5 lies past the last key at
    // time 2 and gets its value, 20.
    EXPECT_NEAR(10.0f, curve->Evaluate(1.0f), 1e-4f);
    EXPECT_NEAR(20.0f, curve->Evaluate(5.0f), 1e-4f) << "clamped after the last key";

    ScriptRef<api::AnimationCurve> empty = api::AnimationCurve::New();
    EXPECT_EQ(0, empty->get_length());
    struct Case
    {
        const char* what;
        api::AnimationCurve* curve;
        int32_t index;
    };
    // Both ends of the range: -1 is just below it and 3 is the first index past three keys. For
    // the empty curve index 0 already equals the count. The raw pointers are good because both
    // curves are held by references that outlive the table.
    const Case refused[] = { { "key 0 of an empty curve", empty.Get(), 0 }, { "a negative index", curve.Get(), -1 }, { "the key count", curve.Get(), 3 } };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        const Raised r = Catch([&] { c.curve->get_Item(c.index); });
        EXPECT_EQ("System.IndexOutOfRangeException", r.className);
    }

    // The script object stays alive and only its native curve is gone, so the reads below raise an
    // exception rather than touch freed memory.
    curve->Cleanup();
    EXPECT_EQ("System.NullReferenceException", Catch([&] { curve->Evaluate(0.5f); }).className);
    EXPECT_EQ("System.NullReferenceException", Catch([&] { curve->get_length(); }).className);
    curve->Cleanup(); // a second release reaches nothing freed
}

TEST(ScriptApiAnimation, KeysMasksAndTrackedReferencesKeepTheirBits)
{
    ApiScope host;
    const api::Keyframe key(1.0f, 2.0f);
    // The constructor with two arguments leaves both slopes at 0.
    EXPECT_EQ((std::vector<float>{ 1, 2, 0, 0 }), (std::vector<float>{ key.get_time(), key.get_value(), key.get_inSlope(), key.get_outSlope() }));
    api::Keyframe modal = key;
    // The setter's value is not kept: 3 goes in and the getter still answers 0. It works on a copy
    // because key is const.
    modal.set_tangentMode(3);
    EXPECT_EQ(0, modal.get_tangentMode());
    // The operator exists in both directions: the inner call makes a mask from the integer, the
    // outer one turns the mask back.
    EXPECT_EQ(-1, api::LayerMask::op_Implicit(api::LayerMask::op_Implicit(-1)));
    EXPECT_EQ(int32_t(0xFFFFFFFFu), api::LayerMask::op_Implicit(-1).m_Mask) << "every one of the 32 layers";
    // Layers 0 and 31 together. Bit 31 is the sign bit, so the mask is a negative integer and must
    // still keep its lowest bit.
    EXPECT_EQ(int32_t(0x80000001u), api::LayerMask::op_Implicit(int32_t(0x80000001u)).m_Mask);

    ScriptRef<api::TrackedReference> untracked = api::NewScriptObject<api::TrackedReference>();
    ScriptRef<api::TrackedReference> a = api::NewScriptObject<api::TrackedReference>();
    ScriptRef<api::TrackedReference> sameAsA = api::NewScriptObject<api::TrackedReference>();
    ScriptRef<api::TrackedReference> b = api::NewScriptObject<api::TrackedReference>();
    // Only the two addresses matter as identities; the integers are never read, so they need no
    // values.
    int natives[2];
    a->m_Ptr = &natives[0];
    sameAsA->m_Ptr = &natives[0];
    b->m_Ptr = &natives[1];
    struct Case
    {
        const char* what;
        const api::TrackedReference* x;
        const api::TrackedReference* y;
        bool equal;
    };
    // Equality compares the tracked native pointers, and a null handle counts as one tracking
    // null. That makes null equal to the untracked handle in either order, and two separate
    // handles equal when they share a native object.
    const Case cases[] = {
        { "both null", nullptr, nullptr, true },
        { "null and a handle tracking nothing", nullptr, untracked.Get(), true },
        { "a handle tracking nothing and null", untracked.Get(), nullptr, true },
        { "null and a live handle", nullptr, a.Get(), false },
        { "two handles of one native object", a.Get(), sameAsA.Get(), true },
        { "handles of two native objects", a.Get(), b.Get(), false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.equal, api::TrackedReference::op_Equality(c.x, c.y));
        // Inequality has to be the exact opposite for every pair, null handles included.
        EXPECT_EQ(!c.equal, api::TrackedReference::op_Inequality(c.x, c.y));
    }
    EXPECT_TRUE(a->Equals(sameAsA.Get()));
    // Together with the next check this shows the rule for a foreign class: the argument counts as
    // null, so it equals a handle tracking nothing and differs from one that tracks something.
    EXPECT_TRUE(untracked->Equals(Text("not a handle").Get())) << "another class compares as null";
    EXPECT_FALSE(a->Equals(Text("not a handle").Get()));
    // Handles that compare equal must hash alike, or a hashed collection could hold the same
    // native object twice.
    EXPECT_EQ(a->GetHashCode(), sameAsA->GetHashCode());
}

TEST(ScriptApiAnimation, BoxedRecordsShowTheirFieldsWhereTheRuntimeReadsThem)
{
    ApiScope host;
    // The runtime reads a value type's fields from the start of its box.
    const api::Keyframe key(1.0f, 2.0f, 3.0f, 4.0f);
    // The box holds a copy of the record behind an object header. Field offsets count from the
    // start of the box, header included, which is why base is the object's own address.
    ScriptRef<ScriptObject> boxed = ScriptValueBox(api::ScriptClassOf<api::Keyframe>(), &key);
    const char* base = reinterpret_cast<const char*>(boxed.Get());
    struct Case
    {
        const char* field;
        float value;
    };
    // Four different values, so a field registered at a neighbour's offset reads the wrong number
    // and fails.
    for (const Case& c : { Case{ "m_Time", 1.0f }, Case{ "m_Value", 2.0f }, Case{ "m_InTangent", 3.0f }, Case{ "m_OutTangent", 4.0f } })
    {
        SCOPED_TRACE(c.field);
        ScriptField* field = ScriptClassGetField(api::ScriptClassOf<api::Keyframe>(), c.field);
        ASSERT_NE(nullptr, field);
        float read = 0.0f;
        // Copied out as bytes, which avoids treating the address inside the box as a float object.
        std::memcpy(&read, base + field->offset, sizeof(read));
        EXPECT_EQ(c.value, read);
    }

    // A bone's names go to the engine as strings of their own and come back as texts.
    api::HumanBone bone{};
    bone.set_boneName(Text("mixamorig:LeftHand").Get());
    bone.set_humanName(Text("LeftHand").Get());
    // A pattern of 0, 7, 14 and so on, cut to a byte: index 37 gives 259, stored as 3.
    // Neighbouring bytes always differ, so a shifted or partly copied block shows in the
    // comparison further down.
    for (size_t i = 0; i < sizeof(bone.limit); ++i)
        bone.limit[i] = uint8_t(i * 7);
    ScriptRef<ScriptObject> boxedBone = ScriptValueBox(api::ScriptClassOf<api::HumanBone>(), &bone);
    ScriptField* humanName = ScriptClassGetField(api::ScriptClassOf<api::HumanBone>(), "m_HumanName");
    ASSERT_NE(nullptr, humanName);
    // Compares references, not texts: boxing copies the reference, so the box must point at the
    // very string the record holds.
    EXPECT_EQ(bone.get_humanName(), *reinterpret_cast<ScriptString* const*>(reinterpret_cast<const char*>(boxedBone.Get()) + humanName->offset));
    api::HumanBoneNative native = api::HumanBoneNative::FromScript(bone);
    EXPECT_STREQ("mixamorig:LeftHand", native.boneName);
    EXPECT_STREQ("LeftHand", native.humanName);
    const api::HumanBone back = native.ToScript();
    // The texts are compared by content here, because the way through native strings makes new
    // script strings.
    EXPECT_EQ("mixamorig:LeftHand", Utf8(back.get_boneName()));
    EXPECT_EQ("LeftHand", Utf8(back.get_humanName()));
    EXPECT_EQ(0, std::memcmp(bone.limit, back.limit, sizeof(bone.limit))) << "the limit block unchanged";
    // Cleanup sets the pointer to null, so the second call finds no name left to free.
    native.Cleanup();
    EXPECT_EQ(nullptr, native.boneName);
    native.Cleanup();
    // A record without names gives null native names, and those come back as null rather than as
    // empty texts.
    const api::HumanBoneNative unnamed = api::HumanBoneNative::FromScript(api::HumanBone{});
    EXPECT_EQ(nullptr, unnamed.boneName);
    EXPECT_FALSE(unnamed.ToScript().get_humanName());
}

TEST(ScriptApiAnimation, TheEngineReachesRemoteSettingsListenersInOrderAndAFailingOneStopsTheRest)
{
    ApiScope host;
    // The list outlives each test, so entries from an earlier run are dropped first.
    SettingsHeard().clear();
    EngineAnnouncesRemoteSettings(); // nobody listens: nothing happens
    EXPECT_TRUE(SettingsHeard().empty());

    ScriptRef<api::RemoteSettings::UpdatedEventHandler> first = Listener<&FirstListener>("First");
    ScriptRef<api::RemoteSettings::UpdatedEventHandler> second = Listener<&SecondListener>("Second");
    ScriptRef<api::RemoteSettings::UpdatedEventHandler> failing = Listener<&FailingListener>("Failing");
    api::RemoteSettings::add_Updated(first.Get());
    api::RemoteSettings::add_Updated(second.Get());
    EngineAnnouncesRemoteSettings();
    // Listeners run in the order they were added.
    EXPECT_EQ((std::vector<std::string>{ "first", "second" }), SettingsHeard());

    SettingsHeard().clear();
    api::RemoteSettings::remove_Updated(first.Get());
    api::RemoteSettings::remove_Updated(second.Get());
    // Added ahead of first, so the failure comes while another listener is still waiting. With the
    // order reversed, first would have run before the raise and the list would show both.
    api::RemoteSettings::add_Updated(failing.Get());
    api::RemoteSettings::add_Updated(first.Get());
    // Called directly rather than by name through the engine, so the listener's exception travels
    // up to Catch.
    const Raised r = Catch([] { api::RemoteSettings::CallOnUpdate(); });
    EXPECT_EQ("System.InvalidOperationException", r.className);
    EXPECT_EQ((std::vector<std::string>{ "failing" }), SettingsHeard()) << "the listener after the failing one does not run";
    // The event belongs to the class and not to this test; a listener left on it would be called
    // by the next announcement.
    api::RemoteSettings::remove_Updated(failing.Get());
    api::RemoteSettings::remove_Updated(first.Get());
}

TEST(ScriptApiAnimation, TheAnimatorHashesStateNamesAndPassesParameterNamesAsTheyAre)
{
    AnimatorScope host;
    // The wrapper is the script-side object for the engine's animator. The test drives the wrapper
    // and checks the results on host.native, so both sides must refer to the same animator.
    ScriptRef<api::Animator> animator(static_cast<api::Animator*>(GetOrCreateScriptingWrapper(host.native)));
    ASSERT_TRUE(animator);
    // Null and the empty text both hash to 0, the value State also gives when there is no state. A
    // path such as "Base Layer.Idle" is hashed as one string, with its dot and space.
    EXPECT_EQ(0, api::Animator::StringToHash(nullptr));
    EXPECT_EQ(0, api::Animator::StringToHash(Text("").Get()));
    EXPECT_EQ(HashOf("Base Layer.Idle"), api::Animator::StringToHash(Text("Base Layer.Idle").Get()));
    host.Frames(2);
    // State answers unsigned and HashOf signed; the cast compares the same 32 bits.
    EXPECT_EQ(uint32_t(HashOf("Idle")), host.State());
    EXPECT_TRUE(animator->get_hasBoundPlayables());

    // By state name: Play lands at once, CrossFade starts a transition; triggers by name.
    animator->Play(Text("Moved").Get());
    host.Frames(1);
    EXPECT_EQ(uint32_t(HashOf("Moved")), host.State());
    // The position proves that the clip was applied as well as the state changed: the Moved clip
    // puts the cube at x = 1.5, Idle at 0.
    EXPECT_FLOAT_EQ(1.5f, host.cube->GetTransform().GetLocalPosition().x);
    // The trigger leads from Moved back to Idle, which shows that a parameter name reaches the
    // controller usable as it is.
    animator->SetTrigger(Text("Back").Get());
    host.Frames(2);
    EXPECT_EQ(uint32_t(HashOf("Idle")), host.State());
    // Back to Moved, so that the CrossFade below has another state to leave. This call also gives
    // a layer and a time, unlike the first Play.
    animator->Play(Text("Moved").Get(), 0, 0.25f);
    host.Frames(1);
    const api::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(HashOf("Moved"), state.get_shortNameHash());
    animator->CrossFade(Text("Idle").Get(), 0.5f, 0, 0.0f);
    host.Frames(1);
    // One frame after CrossFade the transition is still under way, while one frame after Play the
    // new state was already current.
    EXPECT_TRUE(host.native->GetControllerPlayable()->IsInTransition(0));
    {
        // A parameter the controller lacks is reported by the animator, by its name.
        LogCapture log;
        animator->SetBool(Text("Grounded").Get(), true);
        animator->ResetTrigger(Text("Jump").Get());
        // The messages quote the names, which is possible only if they arrive as text; a hash
        // could not be turned back into "Grounded". Each missing parameter is reported once.
        EXPECT_EQ(1u, log.Count("Parameter 'Grounded' does not exist."));
        EXPECT_EQ(1u, log.Count("Parameter 'Jump' does not exist."));
    }
}

TEST(ScriptApiAnimation, AStateMatchesAnyOfItsThreeNamesAndATransitionOnlyItsNameAndFullPath)
{
    AnimatorScope host;
    api::AnimatorStateInfo state{};
    // The hashes are filled in by hand, each from a different text, so a match tells which field
    // was compared. No animation has to run for this test.
    state.m_Name = HashOf("Idle");
    state.m_Path = HashOf("Layer.Idle");
    state.m_FullPath = HashOf("Base.Layer.Idle");
    state.m_Tag = HashOf("Calm");
    api::AnimatorTransitionInfo transition{};
    transition.m_Name = HashOf("Idle -> Run");
    transition.m_FullPath = HashOf("Base.Idle -> Run");
    transition.m_UserName = HashOf("Start running");
    struct Case
    {
        const char* name;
        bool stateMatches, transitionMatches;
    };
    // "Run" is only the end of the transition's name and matches nothing, because whole hashes are
    // compared. "Start running" is the transition's user name, which IsName leaves out and
    // IsUserName accepts below.
    const Case cases[] = {
        { "Idle", true, false },           { "Layer.Idle", true, false },     { "Base.Layer.Idle", true, false }, { "Run", false, false },
        { "Idle -> Run", false, true }, { "Base.Idle -> Run", false, true }, { "Start running", false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stateMatches, state.IsName(Text(c.name).Get()));
        EXPECT_EQ(c.transitionMatches, transition.IsName(Text(c.name).Get()));
    }
    EXPECT_TRUE(transition.IsUserName(Text("Start running").Get()));
    EXPECT_TRUE(state.IsTag(Text("Calm").Get()));
    // "Idle" is the state's name but not its tag, so IsTag must look at the tag alone.
    EXPECT_FALSE(state.IsTag(Text("Idle").Get()));
    // A taken transition's word carries bit 0 always, bit 1 into an entry, bit 2 into an exit.
    transition.m_TransitionType = 1 | 4;
    // The word is 5 here: bit 1 is clear and bit 2 set, so only typeFlag2 answers true. With 3
    // below it is the other way round.
    EXPECT_FALSE(transition.get_typeFlag1());
    EXPECT_TRUE(transition.get_typeFlag2());
    transition.m_TransitionType = 1 | 2;
    EXPECT_TRUE(transition.get_typeFlag1());
    EXPECT_FALSE(transition.get_typeFlag2());
}

TEST(ScriptApiAnimation, ControllerParametersAreEqualOnlyWithEveryFieldAndTheExactClass)
{
    ApiScope host;
    // Same size and no fields of its own, so an object of this class can differ from the base only
    // in its class. The refusal in the table therefore comes from the class check.
    ScriptClass* derived = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "TaggedParameter",
                                               api::ScriptClassOf<api::AnimatorControllerParameter>(), int32_t(sizeof(api::AnimatorControllerParameter)));
    // Sets every field to a fixed value apart from the name and the float, so two results differ
    // only in what the caller passes. Without a class it makes a plain parameter.
    auto make = [](const char* name, float defaultFloat, ScriptClass* klass = nullptr) {
        ScriptRef<api::AnimatorControllerParameter> p = api::NewScriptObject<api::AnimatorControllerParameter>(klass);
        p->m_Name = name ? Text(name) : nullptr;
        p->m_Type = 1;
        p->m_DefaultFloat = defaultFloat;
        p->m_DefaultInt = 4;
        p->m_DefaultBool = true;
        return p;
    };
    ScriptRef<api::AnimatorControllerParameter> speed = make("Speed", 1.5f);
    ScriptRef<api::AnimatorControllerParameter> otherDefault = make("Speed", 1.5f);
    // Equal to speed until this line; the single changed field has to be enough to make them
    // differ.
    otherDefault->m_DefaultBool = false;
    // NaN is unequal to itself, so two parameters with identical bits still compare as different.
    // A comparison of raw memory would call them equal.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        ScriptRef<api::AnimatorControllerParameter> a, b;
        bool equal;
    };
    const Case cases[] = {
        { "every field equal", speed, make("Speed", 1.5f), true },
        { "two null names", make(nullptr, 0.0f), make(nullptr, 0.0f), true },
        { "one null name", make(nullptr, 0.0f), make("Speed", 0.0f), false },
        { "another name", speed, make("speed", 1.5f), false },
        { "another default bool", speed, otherDefault, false },
        { "a NaN default float", make("Speed", nan), make("Speed", nan), false },
        { "a derived class", speed, make("Speed", 1.5f, derived), false },
        { "null", speed, nullptr, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The left side must be a real object because the member is called on it; null is tried
        // only as the argument.
        EXPECT_EQ(c.equal, c.a->Equals(c.b.Get()));
    }
}

TEST(ScriptApiAnimation, AnEventSitsWhereTheEngineFillsItAndReportsReadsFromTheOtherSource)
{
    ApiScope host;
    ScriptRef<api::AnimationEvent> event = api::AnimationEvent::New();
    // The engine's dispatch writes the same object through its own view of the body.
    ScriptingAnimationEvent* engineView = reinterpret_cast<ScriptingAnimationEvent*>(event.Get());
    EXPECT_EQ(static_cast<void*>(&engineView->body.m_FunctionName), static_cast<void*>(&event->m_FunctionName));
    EXPECT_EQ(static_cast<void*>(&engineView->body.m_Source), static_cast<void*>(&event->m_Source));
    EXPECT_EQ(static_cast<void*>(&engineView->body.m_StateSender), static_cast<void*>(&event->m_StateSender));
    EXPECT_EQ(static_cast<void*>(&engineView->body.m_AnimatorClipInfo), static_cast<void*>(&event->m_AnimatorClipInfo));

    // New fills both texts with empty strings, not null, which matters to GetHashCode: it raises
    // for a null function name.
    EXPECT_EQ("", Utf8(event->get_functionName()));
    EXPECT_EQ("", Utf8(event->get_stringParameter()));
    EXPECT_FALSE(event->get_firedByLegacyAnimation());
    EXPECT_FALSE(event->get_firedByAnimator());
    {
        LogCapture log;
        // With no source set, the read returns a zeroed record and logs an error instead of
        // raising.
        const api::AnimatorStateInfo info = event->get_animatorStateInfo();
        EXPECT_EQ(0, info.get_fullPathHash());
        EXPECT_EQ(0.0f, info.get_length());
        EXPECT_EQ(1u, log.Entries().size()) << "a read on an event no animator fired logs one error";
    }
    // 2 marks the event as fired by an animator, as the checks below show. The 77 is an arbitrary
    // path hash that can only have come from this write.
    engineView->body.m_Source = 2;
    engineView->body.m_AnimatorStateInfo.m_FullPath = 77;
    {
        LogCapture log;
        EXPECT_TRUE(event->get_firedByAnimator());
        EXPECT_EQ(77, event->get_animatorStateInfo().get_fullPathHash());
        event->get_animatorClipInfo();
        // Reads that fit the source are silent, so the single entry counted next belongs to
        // get_animationState alone.
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(nullptr, event->get_animationState());
        EXPECT_EQ(1u, log.Entries().size()) << "the legacy state of an animator's event";
    }
}

namespace animationtests
{
// What a script's call of the method of that name answers: its 32-bit result, or the class of
// what it raised.
struct HashRead
{
    int32_t value = 0;
    std::string raised;
};
// Goes through the registered script method rather than calling the C++ member, so a missing or
// wrongly bound registration shows too. Only the object's own class is searched, not its bases.
HashRead ReadHashCode(ScriptObject* target)
{
    HashRead read;
    ScriptMethod* method = api::FindOwnMethod(target->m_Class, "GetHashCode", 0);
    if (method == nullptr)
    {
        // A marker text that no exception class can have, so a missing method fails the comparison
        // with a readable reason.
        read.raised = "<no method>";
        return read;
    }
    ScriptRef<ScriptException> exception;
    // Passing an exception slot makes the runtime store what the script raised there, so the
    // helper can report it as a name.
    ScriptRef<ScriptObject> result = ScriptRuntimeInvoke(method, target, nullptr, &exception);
    // The result is unboxed only when nothing was raised, since a failed call leaves no value to
    // read.
    if (exception)
        read.raised = exception->m_Class->nameSpace + "." + exception->m_Class->name;
    else
        read.value = *static_cast<const int32_t*>(ScriptObjectUnbox(result.Get()));
    return read;
}

TEST(ScriptApiAnimation, EventsHashTheirFunctionNameAndTimeAndParametersTheirName)
{
    ApiScope host;
    // The float's raw 32 bits, taken by memcpy because reading a float through an integer pointer
    // is undefined.
    auto bitsOf = [](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        return bits;
    };
    const int32_t footstep = api::ScriptStringHashCode(Text("Footstep").Get());
    EXPECT_EQ(footstep, api::ScriptStringHashCode(Text("Footstep").Get())) << "equal texts hash alike";
    struct Case
    {
        const char* name;
        float time;
        int32_t expected;
    };
    // Expected is 33 times the name's hash plus the bits of the time, modulo 2^32. It is computed
    // unsigned because signed overflow is undefined. Time 0 adds nothing, 0.5 adds 0x3F000000, and
    // -2.25 adds 0xC0100000, whose top bit is set by the sign.
    const Case cases[] = {
        { "Footstep", 0.0f, int32_t(33u * uint32_t(footstep)) },
        { "Footstep", 0.5f, int32_t(33u * uint32_t(footstep) + bitsOf(0.5f)) },
        { "Footstep", -2.25f, int32_t(33u * uint32_t(footstep) + bitsOf(-2.25f)) },
        { "", 1.0f, int32_t(33u * uint32_t(api::ScriptStringHashCode(Text("").Get())) + bitsOf(1.0f)) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.time));
        ScriptRef<api::AnimationEvent> event = api::AnimationEvent::New();
        event->set_functionName(Text(c.name).Get());
        event->set_time(c.time);
        const HashRead read = ReadHashCode(event.Get());
        EXPECT_EQ("", read.raised);
        EXPECT_EQ(c.expected, read.value);
    }
    ScriptRef<api::AnimationEvent> unnamed = api::AnimationEvent::New();
    // Null is not treated as empty: the empty name in the table above hashes normally, while a
    // null one raises.
    unnamed->set_functionName(nullptr);
    EXPECT_EQ("System.NullReferenceException", ReadHashCode(unnamed.Get()).raised);

    ScriptRef<api::AnimatorControllerParameter> speed = api::NewScriptObject<api::AnimatorControllerParameter>();
    speed->m_Name = Text("Speed");
    // A default other than 0, so a hash that mixed this field in would differ from the plain
    // name's hash.
    speed->m_DefaultFloat = 3.0f;
    EXPECT_EQ(api::ScriptStringHashCode(Text("Speed").Get()), ReadHashCode(speed.Get()).value) << "the name alone";
    EXPECT_EQ("", ReadHashCode(speed.Get()).raised);
    speed->m_Name = nullptr;
    EXPECT_EQ("System.NullReferenceException", ReadHashCode(speed.Get()).raised);
}

// The base declares every state message in both forms with empty bodies; the engine's lookup
// finds only what a game's behaviour defines itself.
TEST(ScriptApiAnimation, AStateMachineBehaviourDeclaresTheMessagesAndIsSentOnlyItsOwn)
{
    ApiScope host;
    RegisterStateMachineBehaviourMethods();
    ScriptClass* base = api::ScriptClassOf<api::StateMachineBehaviour>();
    // The script API and the engine's class table must hold the same class object; with two
    // classes the engine would not recognise behaviours derived from this one.
    ASSERT_EQ(base, GetAnimationScriptClassTable().StateMachineBehaviour);
    const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
    ScriptClass* animator = api::ScriptClassOf<api::Animator>();
    ScriptClass* info = api::ScriptClassOf<api::AnimatorStateInfo>();
    ScriptClass* playable = api::ScriptClassOf<api::AnimatorControllerPlayable>();
    // The four signatures: state messages take animator, state info and layer, machine messages
    // animator and an integer. The second form of each adds the playable at the end.
    const std::vector<ScriptClass*> state = { animator, info, corlib.int32 };
    const std::vector<ScriptClass*> statePlayable = { animator, info, corlib.int32, playable };
    const std::vector<ScriptClass*> machine = { animator, corlib.int32 };
    const std::vector<ScriptClass*> machinePlayable = { animator, corlib.int32, playable };
    struct Declared
    {
        const char* name;
        const std::vector<ScriptClass*>* params;
    };
    // Seven messages in two forms: five about states and two about state machines, 14 entries in
    // all.
    const Declared declared[] = {
        { "OnStateEnter", &state },           { "OnStateExit", &state },           { "OnStateUpdate", &state },
        { "OnStateMove", &state },            { "OnStateIK", &state },             { "OnStateMachineEnter", &machine },
        { "OnStateMachineExit", &machine },   { "OnStateEnter", &statePlayable },  { "OnStateExit", &statePlayable },
        { "OnStateUpdate", &statePlayable },  { "OnStateMove", &statePlayable },   { "OnStateIK", &statePlayable },
        { "OnStateMachineEnter", &machinePlayable }, { "OnStateMachineExit", &machinePlayable },
    };
    ScriptImage* game = ScriptRegisterImage("Assembly-CSharp.dll");
    ScriptClass* idle = ScriptRegisterClass(game, "Game", "IdleStateBehaviour", base, int32_t(sizeof(api::StateMachineBehaviour)));
    size_t own = 0;
    // Counts the methods whose names start with "OnState". The loop over the table finds missing
    // ones; this count also finds extra ones that the table does not list.
    for (ScriptMethod* m : base->methods)
        if (m->name.rfind("OnState", 0) == 0)
            ++own;
    EXPECT_EQ(14u, own);
    for (const Declared& d : declared)
    {
        SCOPED_TRACE(std::string(d.name) + "/" + std::to_string(d.params->size()));
        // Name and parameter count are enough to tell the two forms apart, since they differ by
        // one parameter: 3 and 4 for states, 2 and 3 for machines.
        ScriptMethod* m = api::FindOwnMethod(base, d.name, int(d.params->size()));
        ASSERT_NE(nullptr, m);
        for (size_t i = 0; i < d.params->size(); ++i)
            EXPECT_EQ((*d.params)[i], m->params[i].klass) << "parameter " << i;
        ScriptRef<ScriptObject> instance = ScriptObjectNew(idle);
        // The runtime takes an integer or a state info as a pointer to its storage, so those slots
        // get the addresses of zero and zeroInfo, which must stay alive through the call. The
        // other slots stay null, which an empty body does not touch.
        std::vector<void*> args(d.params->size(), nullptr);
        int32_t zero = 0;
        api::AnimatorStateInfo zeroInfo{};
        for (size_t i = 0; i < d.params->size(); ++i)
            args[i] = (*d.params)[i] == corlib.int32 ? static_cast<void*>(&zero) : (*d.params)[i] == info ? static_cast<void*>(&zeroInfo) : nullptr;
        ScriptRef<ScriptException> exception;
        // Called on an instance of the derived class, so the inherited message runs as it would on
        // a game's behaviour that defines none.
        ScriptRuntimeInvoke(m, instance.Get(), args.data(), &exception);
        EXPECT_FALSE(exception) << "an empty body";
    }

    ScriptClass* entering = ScriptRegisterClass(game, "Game", "EnteringStateBehaviour", base, int32_t(sizeof(api::StateMachineBehaviour)));
    ScriptMethod* enter = api::FindOwnMethod(entering, "OnStateEnter", 3);
    // Added only when absent, so a repeated run in the same process reuses the method instead of
    // declaring it twice.
    if (enter == nullptr)
        enter = ScriptAddMethod(entering, "OnStateEnter", { ScriptTypeOf(animator), ScriptTypeOf(info), ScriptTypeOf(corlib.int32) },
                                ScriptTypeOf(corlib.voidClass), 0, [](void*, void**) { return ScriptRef<ScriptObject>(); });
    // Both caches are built after OnStateEnter has been added, so the method is already there when
    // the class is examined.
    MonoScriptCache* idleCache = BuildMonoScriptCache(idle, 0);
    MonoScriptCache* enteringCache = BuildMonoScriptCache(entering, 0);
    // The slots 22 to 28 cover the seven messages. Slot 22 is OnStateEnter, the only one for which
    // the second class has a method; the other six must be null there too, although the base
    // declares them.
    for (int32_t slot = 22; slot <= 28; ++slot)
    {
        SCOPED_TRACE(GetScriptMethodSlotName(slot));
        EXPECT_EQ(nullptr, idleCache->GetMethod(slot)) << "the base's empty versions are never sent";
        EXPECT_EQ(slot == 22 ? enter : nullptr, enteringCache->GetMethod(slot));
    }
    // The test holds these caches itself and gives them up once the last slot is checked.
    idleCache->Release();
    enteringCache->Release();
}
} // namespace animationtests

// The animator's records answer through a boxed record as through the value.
TEST(ScriptApiAnimation, RecordAccessorsReadTheirFieldsThroughABoxedRecord)
{
    ApiScope host;
    api::AnimatorStateInfo state{};
    state.m_Name = 11;
    state.m_FullPath = 12;
    state.m_Length = 1.5f;
    state.m_Loop = 1;
    // The box takes a copy, so the fields have to be set before this line; a later change to state
    // would not reach it.
    ScriptRef<ScriptObject> boxedState = ScriptValueBox(api::ScriptClassOf<api::AnimatorStateInfo>(), &state);
    // The accessor is a template argument and is applied to the record inside the box. The two
    // hashes are 11 and 12, so a getter that read the other field, or started at the object
    // header, would give another number.
    EXPECT_EQ(11, api::CallBoxedAccessor<&api::AnimatorStateInfo::get_shortNameHash>(boxedState.Get()));
    EXPECT_EQ(12, api::CallBoxedAccessor<&api::AnimatorStateInfo::get_fullPathHash>(boxedState.Get()));
    EXPECT_EQ(1.5f, api::CallBoxedAccessor<&api::AnimatorStateInfo::get_length>(boxedState.Get()));
    // The field is an integer, 1 here, and the getter turns it into a bool.
    EXPECT_TRUE(api::CallBoxedAccessor<&api::AnimatorStateInfo::get_loop>(boxedState.Get()));
    api::AnimatorTransitionInfo transition{};
    transition.m_UserName = 21;
    transition.m_NormalizedTime = 0.75f;
    transition.m_AnyState = true;
    transition.m_TransitionType = 1 | 4;
    ScriptRef<ScriptObject> boxedTransition = ScriptValueBox(api::ScriptClassOf<api::AnimatorTransitionInfo>(), &transition);
    EXPECT_EQ(21, api::CallBoxedAccessor<&api::AnimatorTransitionInfo::get_userNameHash>(boxedTransition.Get()));
    EXPECT_EQ(0.75f, api::CallBoxedAccessor<&api::AnimatorTransitionInfo::get_normalizedTime>(boxedTransition.Get()));
    EXPECT_TRUE(api::CallBoxedAccessor<&api::AnimatorTransitionInfo::get_anyState>(boxedTransition.Get()));
    // The word is 5, with bit 2 set and bit 1 clear, so the flags answer through the box as they
    // do on the plain value.
    EXPECT_TRUE(api::CallBoxedAccessor<&api::AnimatorTransitionInfo::get_typeFlag2>(boxedTransition.Get()));
    EXPECT_FALSE(api::CallBoxedAccessor<&api::AnimatorTransitionInfo::get_typeFlag1>(boxedTransition.Get()));
}
