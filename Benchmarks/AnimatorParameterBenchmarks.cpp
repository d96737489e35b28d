// Animator parameters set by name from script code: INTERNAL_CALL_SetFloatString on one
// controller playable with 16-character names (the handle checked, the name converted and hashed,
// the parameter found and set), calls per second. The peer is a plain loop over the same names
// that converts each to UTF-8, hashes it with zlib's crc32 and calls INTERNAL_CALL_SetFloatID.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Testing/AnimatorTestSupport.h"
#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace animatorparameterbenchmarks_detail
{
using SetFloatString = void(const ScriptPlayableHandle*, ScriptString*, float);
using SetFloatID = void(const ScriptPlayableHandle*, int32_t, float);

// One timed pass sets this many parameters, and the same number turns passes into calls in the
// reported rate. The two-digit suffix in SetUp fits values up to 99: index 100 would be cut to
// "BlendParameter10" and repeat the name of index 10.
constexpr int kNames = 8;

animatortest::World* s_World = nullptr;
ScriptPlayableHandle s_Handle{};
// The script strings are made once in SetUp, so the timed loops pay for reading them and not for
// creating them.
std::vector<ScriptRef<ScriptString>> s_Names;
SetFloatString* s_ByName = nullptr;
SetFloatID* s_ByID = nullptr;

// Turns the untyped address of a bound internal call into a typed function pointer. Nothing checks
// that Signature matches the bound function, so the aliases above must agree with it. A missing
// binding aborts here, because the timed loops call the pointers without a null check.
template<class Signature>
Signature* Call(const char* name)
{
    const void* function = ScriptLookupInternalCall(name);
    if (function == nullptr)
    {
        std::fprintf(stderr, "%s is not bound\n", name);
        std::abort();
    }
    return reinterpret_cast<Signature*>(const_cast<void*>(function));
}

// Runs once before the benchmarks, through the beforeRun option set in main. The order counts:
// classes are registered before the world is built, and the bindings are registered before Call
// looks them up.
void SetUp()
{
    // The classes the script host and the animator stand on, as the test programs register them.
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterMonoTypes);
    AddClassRegistrationFunction(&RegisterAnimationClasses);
    s_World = new animatortest::World(); // kept for the run
    RegisterEngineBindings();
    std::vector<vudarav::animtest::ValueDesc> parameters;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
    {
        // Fourteen letters, two digits and the terminating null fill the 17 bytes exactly.
        char name[17];
        std::snprintf(name, sizeof(name), "BlendParameter%02d", i); // 16 characters
        names.emplace_back(name);
        // The controller receives only the hash of each name. The text is kept in names, from
        // which the script strings are made further down.
        parameters.push_back({ animatortest::Hash(name), vudarav::kFloatType });
    }
    AnimationClip* idle = s_World->Clip("Idle", { animatortest::Position(0, 0.0f, 0.0f, 0.0f) });
    AnimatorController* controller = s_World->SingleStateController("Parameters", "Idle", idle, parameters);
    Animator* animator = s_World->AddAnimator(*s_World->Object3D("Animated"), controller);
    s_World->Frames(2);
    AnimatorControllerPlayable* node = animator->GetControllerPlayable();
    if (node == nullptr)
    {
        std::fprintf(stderr, "the animator made no controller playable\n");
        std::abort();
    }
    const PlayableHandle handle = node->GetHandle();
    // Slot and version are copied into the script-side form of the handle. It lives in a static
    // because both loops pass its address on each call.
    s_Handle = ScriptPlayableHandle{ handle.m_Slot, handle.m_Version };
    for (const std::string& name : names)
        s_Names.push_back(ScriptStringNew(name.c_str()));
    s_ByName = Call<SetFloatString>("OrvexEngine.Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetFloatString");
    s_ByID = Call<SetFloatID>("OrvexEngine.Experimental.Director.AnimatorControllerPlayable::INTERNAL_CALL_SetFloatID");
}

void BM_SetFloatByName_ours(benchmark::State& state)
{
    float value = 0.0f;
    for (auto _ : state)
    {
        for (const ScriptRef<ScriptString>& name : s_Names)
            s_ByName(&s_Handle, name.Get(), value);
        // Successive passes write 0, 1, 2 and so on, with the same value for all the names within
        // a pass.
        value += 1.0f;
    }
    // An item is one call, not one pass: 1000 iterations count as 8000 items.
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_SetFloatByName_ours);

void BM_SetFloatByName_peer(benchmark::State& state)
{
    float value = 0.0f;
    for (auto _ : state)
    {
        for (const ScriptRef<ScriptString>& name : s_Names)
        {
            // The conversion stays inside the timed loop because the call being compared also
            // starts from a script string each time.
            const std::string utf8 = ScriptStringToUtf8(name.Get());
            const uint32_t hash = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(utf8.data()), uInt(utf8.size())));
            // The cast keeps the 32 bits of the hash, so hashes from 0x80000000 upward are passed
            // as negative ids.
            s_ByID(&s_Handle, int32_t(hash), value);
        }
        value += 1.0f;
    }
    state.SetItemsProcessed(state.iterations() * kNames);
}
BENCHMARK(BM_SetFloatByName_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster; target within 1.5x):\n");
    const double ours = reporter.Time("BM_SetFloatByName_ours");
    const double peer = reporter.Time("BM_SetFloatByName_peer");
    const double oursRate = reporter.Counter("BM_SetFloatByName_ours", "items_per_second");
    const double peerRate = reporter.Counter("BM_SetFloatByName_peer", "items_per_second");
    // Both times must be positive, which also keeps the division from meeting zero. The ratio is
    // ours over peer, so 300 ns against 200 ns prints 1.50; the target is only printed, not
    // enforced.
    if (ours > 0 && peer > 0)
        std::printf("%-20s %8.2f  (%.1f M calls/s; plain loop %.1f M calls/s)\n", "SetFloatString", ours / peer, oursRate / 1e6, peerRate / 1e6);
}
} // namespace animatorparameterbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &animatorparameterbenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, animatorparameterbenchmarks_detail::PrintRatios, options);
}
