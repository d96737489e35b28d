// The animator-controller node and the script playable base from the script side: the state
// changes' defaults and the checks made in front of the engine's calls (over recording natives
// put in place of the engine's for the test and restored after), the engine's handle check,
// and the callbacks the engine finds on a game's playable class.
#include "ScriptApi/Animation/Playables.h"

#include "Runtime/Animation/Director/Playable.h"
#include "Runtime/Animation/Director/ScriptPlayableCallbacks.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace playablestests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

std::vector<std::string>& Handed()
{
    static std::vector<std::string> handed;
    return handed;
}

// Infinity is spelled out here because the text std::to_string gives for it may differ between
// libraries. Finite times keep six decimals, so 0.5 becomes "0.500000".
std::string Time(float t)
{
    return std::isinf(t) ? (t < 0 ? "-inf" : "inf") : std::to_string(t);
}

// The handle is ignored. The entry holds the hash, duration, layer and time in the order the
// engine's call takes them, so a swapped argument shows up as a different string.
void CrossFadeFixed(const api::PlayableHandle*, int32_t hash, float duration, int32_t layer, float time)
{
    Handed().push_back("crossfade-fixed " + std::to_string(hash) + " " + std::to_string(duration) + " " + std::to_string(layer) + " " + Time(time));
}
void CrossFade(const api::PlayableHandle*, int32_t hash, float duration, int32_t layer, float time)
{
    Handed().push_back("crossfade " + std::to_string(hash) + " " + std::to_string(duration) + " " + std::to_string(layer) + " " + Time(time));
}
void PlayFixed(const api::PlayableHandle*, int32_t hash, int32_t layer, float time)
{
    Handed().push_back("play-fixed " + std::to_string(hash) + " " + std::to_string(layer) + " " + Time(time));
}
void Play(const api::PlayableHandle*, int32_t hash, int32_t layer, float time)
{
    Handed().push_back("play " + std::to_string(hash) + " " + std::to_string(layer) + " " + Time(time));
}
// A predictable hash: 1000 plus the length, so "Idle" gives 1004 and a null name 0. That keeps a
// hashed name apart from the raw 77 the test also passes.
int32_t Hash(ScriptString* name) { return name != nullptr ? 1000 + name->m_Length : 0; }
// Builds a new list on each call and hands its reference to the caller through Detach, as a native
// returning an object does.
ScriptArray* TwoParameters(const api::PlayableHandle*)
{
    ScriptRef<ScriptArray> list = ScriptArrayNew(api::ScriptClassOf<api::AnimatorControllerParameter>(), 2);
    for (size_t i = 0; i < 2; ++i)
    {
        ScriptRef<api::AnimatorControllerParameter> p = api::NewScriptObject<api::AnimatorControllerParameter>();
        // The two entries carry 10 and 11, so a reader can tell from the value which index it was
        // given.
        p->m_DefaultInt = int32_t(10 + i);
        // The slot needs a reference of its own, since p drops its one at the end of the
        // iteration. The temporary takes a second one and Detach leaves it with the array.
        list->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(p.Get()).Detach();
    }
    return list.Detach();
}
// Writes down the layer and the current/next flag and leaves the list as it was, since the test
// only looks at which call was made.
void ClipInfos(ScriptObject*, const api::PlayableHandle*, int32_t layer, int32_t current, ScriptObject*)
{
    Handed().push_back("clips " + std::to_string(layer) + " " + std::to_string(current));
}

// The engine's natives of these names put aside while the recording ones stand in.
class StandIns
{
public:
    template<class F>
    void Put(const char* name, F* function)
    {
        m_Saved.push_back({ name, ScriptLookupInternalCall(name) });
        FakeNative(name, function);
    }
    // Puts the engine's functions back in the order they were saved, so each name belongs in one
    // Put per object. A name that had no function before has nothing to restore and is passed
    // over.
    ~StandIns()
    {
        for (const Saved& s : m_Saved)
            if (s.function != nullptr)
                RegisterInternalCall(s.name.c_str(), reinterpret_cast<const void*>(s.function), ScriptGetInternalCallKinds(s.function));
        api::ForgetBoundInternalCalls();
    }

private:
    struct Saved
    {
        std::string name;
        ScriptInternalCall function;
    };
    std::vector<Saved> m_Saved;
};

// Joins two string literals at compile time, so the argument has to be a literal too.
#define ORVEX_TEST_CONTROLLER_CALL(method) "OrvexEngine.Experimental.Director.AnimatorControllerPlayable::" method

TEST(ScriptApiPlayables, TheControllerNodeFillsItsDefaultsAndChecksInFrontOfTheEngine)
{
    ApiScope host;
    ScriptRef<api::AnimatorControllerPlayable> node = api::NewScriptObject<api::AnimatorControllerPlayable>();
    // The engine's own check of a handle no creation filled.
    const Raised invalid = Catch([&] { node->GetLayerName(0); });
    EXPECT_EQ("System.ArgumentException", invalid.className);
    EXPECT_EQ("The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method", invalid.message);
    EXPECT_EQ("System.ArgumentException", Catch([&] { node->GetCurrentAnimatorStateInfo(0); }).className);

    // Declared after host and therefore destroyed before it: the natives are restored while the
    // scope still stands, also when an ASSERT leaves the test early.
    StandIns natives;
    natives.Put(ORVEX_TEST_CONTROLLER_CALL("INTERNAL_CALL_CrossFadeInFixedTimeInternal"), &CrossFadeFixed);
    natives.Put(ORVEX_TEST_CONTROLLER_CALL("INTERNAL_CALL_CrossFadeInternal"), &CrossFade);
    natives.Put(ORVEX_TEST_CONTROLLER_CALL("INTERNAL_CALL_PlayInFixedTimeInternal"), &PlayFixed);
    natives.Put(ORVEX_TEST_CONTROLLER_CALL("INTERNAL_CALL_PlayInternal"), &Play);
    natives.Put(ORVEX_TEST_CONTROLLER_CALL("StringToHash"), &Hash);
    natives.Put(ORVEX_TEST_CONTROLLER_CALL("INTERNAL_CALL_GetParametersArrayInternal"), &TwoParameters);
    natives.Put(ORVEX_TEST_CONTROLLER_CALL("INTERNAL_CALL_GetAnimatorClipInfoInternal"), &ClipInfos);
    ScriptRef<ScriptString> idle = Text("Idle"); // hashes to 1004 here
    Handed().clear();
    // A layer or time left out arrives as -1 and minus infinity. The fixed-time cross-fade below
    // differs: its missing time arrives as 0.
    node->PlayInFixedTime(idle.Get());
    node->CrossFadeInFixedTime(idle.Get(), 0.25f);
    node->CrossFade(idle.Get(), 0.5f);
    node->Play(idle.Get(), 2);
    // A hash given as a number goes through untouched, without a call to StringToHash.
    node->Play(77, 1, 0.5f);
    // The static forms take the handle directly and must fill the same defaults as the member
    // ones.
    api::AnimatorControllerPlayable::CrossFadeInFixedTime(node->handle, 77, 1.0f, 3);
    api::AnimatorControllerPlayable::PlayInFixedTime(node->handle, 77, 3, 0.75f);
    const std::vector<std::string> expected = {
        "play-fixed 1004 -1 -inf",
        "crossfade-fixed 1004 0.250000 -1 " + std::to_string(0.0f),
        "crossfade 1004 0.500000 -1 -inf",
        "play 1004 2 -inf",
        "play 77 1 " + std::to_string(0.5f),
        "crossfade-fixed 77 1.000000 3 " + std::to_string(0.0f),
        "play-fixed 77 3 " + std::to_string(0.75f),
    };
    // Comparing the whole list also checks the order of the calls and that none was made twice.
    EXPECT_EQ(expected, Handed());

    EXPECT_EQ(11, node->GetParameter(1)->m_DefaultInt);
    // With two parameters the valid indexes are 0 and 1, so -1 and 2 are the nearest values
    // outside on either side.
    for (int32_t index : { -1, 2 })
        EXPECT_EQ("System.IndexOutOfRangeException", Catch([&] { node->GetParameter(index); }).className) << index;

    Handed().clear();
    const Raised noList = Catch([&] { node->GetCurrentAnimatorClipInfo(0, nullptr); });
    EXPECT_EQ("System.ArgumentNullException", noList.className);
    EXPECT_EQ("System.ArgumentNullException", Catch([&] { node->GetNextAnimatorClipInfo(0, nullptr); }).className);
    EXPECT_TRUE(Handed().empty()) << "nothing is called without a list";
    ScriptRef<ScriptList> clips = ListOf<api::AnimatorClipInfo>(0);
    // The same native serves both questions; its flag is 1 for the current state and 0 for the
    // next, hence "clips 1 1" and "clips 2 0".
    node->GetCurrentAnimatorClipInfo(1, clips.Get());
    node->GetNextAnimatorClipInfo(2, clips.Get());
    EXPECT_EQ((std::vector<std::string>{ "clips 1 1", "clips 2 0" }), Handed());
}

// The engine finds a game playable's callbacks from its class up to the script playable base,
// not the base's own empty ones.
TEST(ScriptApiPlayables, AGamePlayableIsCalledBackOnlyThroughWhatItOverrides)
{
    ApiScope host;
    ScriptClass* base = api::ScriptClassOf<api::ScriptPlayable>();
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(base, FindScriptingClass(kEngineAssemblyName, "OrvexEngine.Experimental.Director", "ScriptPlayable"));
    EXPECT_TRUE(ScriptClassIsSubclassOf(base, api::ScriptClassOf<api::Playable>(), false));
    // Also used by index as failure labels in the last loop, so the order should follow the
    // callback slots of ScriptCallbackSet.
    const char* names[] = { "PrepareFrame", "ProcessFrame", "OnDestroy", "OnPlayStateChanged", "OnGraphStart", "OnGraphStop" };
    for (const char* name : names)
    {
        bool declared = false;
        for (ScriptMethod* m : base->methods)
            declared = declared || m->name == name;
        EXPECT_TRUE(declared) << name;
    }
    EXPECT_EQ(api::ScriptClassOf<api::FrameData>(), api::FindOwnMethod(base, "PrepareFrame", 1)->params[0].klass);

    ScriptImage* game = ScriptRegisterImage("Assembly-CSharp.dll");
    // The two game classes add no fields, so the base's size fits them.
    const int32_t size = int32_t(sizeof(api::ScriptPlayable));
    ScriptClass* quiet = ScriptRegisterClass(game, "Game", "QuietDealerPlayable", base, size);
    ScriptClass* stopping = ScriptRegisterClass(game, "Game", "StoppingDealerPlayable", base, size);
    // The method is added only when the class doesn't have it yet, so running the test again in
    // one process doesn't declare it twice.
    ScriptMethod* stop = api::FindOwnMethod(stopping, "OnGraphStop", 0);
    if (stop == nullptr)
        stop = ScriptAddMethod(stopping, "OnGraphStop", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                               [](void*, void**) { return ScriptRef<ScriptObject>(); });
    // Cleared first so that both lookups are worked out from the classes as they stand now, and
    // again at the end so that later tests don't meet these results.
    ClearCallbackCache();
    EXPECT_EQ(uint16_t(Playable::kCallbackIndexNone), GetCallbackIndex(quiet)) << "the base's empty callbacks are never called";
    const ScriptCallbackSet& set = GetCallbackSet(GetCallbackIndex(stopping));
    EXPECT_EQ(stop, set.methods[ScriptCallbackSet::kOnGraphStop]);
    // Every slot before OnGraphStop must be empty: the base declares those methods too, but the
    // game class doesn't override them.
    for (int i = 0; i < ScriptCallbackSet::kOnGraphStop; ++i)
        EXPECT_EQ(nullptr, set.methods[i]) << names[i];
    ClearCallbackCache();
}
#undef ORVEX_TEST_CONTROLLER_CALL
} // namespace playablestests
