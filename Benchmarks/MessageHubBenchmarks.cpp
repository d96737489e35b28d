// The game's message hub: one broadcast over a 1,000-object tree with 100 receivers, beside a
// hand-written pre-order walk of a plain tree of the same shape holding the same receivers, found
// in advance, each called through the same runtime call, in one run. The difference is the
// hub's own work: walking the engine's hierarchy and finding each object's receivers.
#include "Benchmarks/Common/RatioReporter.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Settings/Settings.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace messagehubbenchmarks_detail
{
// The native classes the scene needs, registered with the object model as the player does.
void RegisterBenchmarkClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterMonoTypes();
    RegisterSettingsClasses();
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterBenchmarkClasses);

constexpr int kObjects = 1000;
constexpr int kReceiverEvery = 10; // 100 receivers
// With four children each, the levels hold 1, 4, 16, 64 and 256 objects, and the last 659 sit on a
// sixth level.
constexpr int kFanOut = 4;

// The receiver only counts, so that the measured time is spent on reaching it and not in its own
// work.
struct CountingReceiver : Game::MessageReceiver
{
    int64_t heard;
    void ReceiveMessage(ScriptString*, ScriptObject*, ScriptArray*) { ++heard; }
};

struct PlainNode
{
    std::vector<ScriptObject*> receivers;
    std::vector<PlainNode*> children;
};

struct Bench
{
    std::unique_ptr<gametest::GameScope> scope;
    Game::MessageHub* hub = nullptr;
    ScriptRef<ScriptString> name;
    ScriptRef<ScriptArray> args;
    // Each node has its own allocation, so the child pointers between nodes stay valid while this
    // vector grows.
    std::vector<std::unique_ptr<PlainNode>> nodes; // nodes[0] is the root
    std::vector<CountingReceiver*> receivers;
};
// Null until SetUp has run; both benchmarks and Heard use it without a check.
Bench* s_Bench = nullptr;

void SetUp()
{
    s_Bench = new Bench();
    Bench& b = *s_Bench;
    b.scope = std::make_unique<gametest::GameScope>();
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    // The class gets its ReceiveMessage member before SetUp adds the first instance of it to an
    // object.
    ScriptClass* receiverClass =
        OrvexEngine::RegisterScriptClassOf<CountingReceiver>(image, "", "BenchCountingReceiver", Game::MessageReceiverClass());
    Game::AddMessageReceiverMembers<CountingReceiver, &CountingReceiver::ReceiveMessage>(receiverClass);

    // Breadth-first: object i's parent is (i - 1) / kFanOut; every tenth object has a receiver.
    std::vector<::GameObject*> objects;
    // A parent's index is lower than its child's, so the parent is already in both lists when it
    // is looked up: object 7 goes under (7 - 1) / 4 = 1, and objects 1 to 4 go under the root.
    for (int i = 0; i < kObjects; ++i)
    {
        ::GameObject* parent = i == 0 ? nullptr : objects[size_t((i - 1) / kFanOut)];
        objects.push_back(b.scope->Make(("Node" + std::to_string(i)).c_str(), parent));
        b.nodes.push_back(std::make_unique<PlainNode>());
        if (i > 0)
            b.nodes[size_t((i - 1) / kFanOut)]->children.push_back(b.nodes.back().get());
        if (i % kReceiverEvery == 0)
        {
            auto* receiver = static_cast<CountingReceiver*>(bindingstest::AddScript(*objects.back(), receiverClass)->GetInstance());
            // Counting starts from here; the field has no initial value of its own.
            receiver->heard = 0;
            b.receivers.push_back(receiver);
            b.nodes.back()->receivers.push_back(receiver);
        }
    }
    // The hub sits on the root, object 0, so a broadcast from it has the whole tree below.
    b.hub = static_cast<Game::MessageHub*>(bindingstest::AddScript(*objects[0], Game::MessageHubClass())->GetInstance());
    b.hub->logLevel = 0;
    b.name = ScriptStringNew("Bench");
    b.args = ScriptArrayNew(ScriptGetCorlibClasses().object, 0);
}

// The counters are not reset between runs and both benchmarks add to them, so callers compare the
// total before and after their own loop.
int64_t Heard()
{
    int64_t total = 0;
    for (CountingReceiver* receiver : s_Bench->receivers)
        total += receiver->heard;
    return total;
}

void BM_Broadcast_ours(benchmark::State& state)
{
    const int64_t before = Heard();
    for (auto _ : state)
        s_Bench->hub->Broadcast(s_Bench->name.Get(), nullptr, s_Bench->args.Get());
    // Each iteration has to reach each receiver once: 1,000 iterations with 100 receivers must add
    // 100,000. The sum is taken after the loop, outside the timing, and a mismatch is reported as
    // an error.
    if (Heard() - before != int64_t(state.iterations()) * int64_t(s_Bench->receivers.size()))
        state.SkipWithError("a broadcast missed receivers");
}
BENCHMARK(BM_Broadcast_ours)->Unit(benchmark::kMicrosecond);

// A node's own receivers are called before its children are entered, which makes the walk
// pre-order. The recursion goes no deeper than the six levels of the tree.
void Walk(const PlainNode* node, ScriptMethod* hook, ScriptString* name, ScriptArray* args)
{
    for (ScriptObject* receiver : node->receivers)
        OrvexEngine::CallVirtualMethod(receiver, hook, name, static_cast<ScriptObject*>(nullptr), args);
    for (const PlainNode* child : node->children)
        Walk(child, hook, name, args);
}

void BM_Broadcast_peer(benchmark::State& state)
{
    // The method is looked up once, before the timed loop, so the peer pays only for the walk and
    // the calls.
    ScriptMethod* hook = Game::ReceiveMessageMethod();
    const int64_t before = Heard();
    for (auto _ : state)
        Walk(s_Bench->nodes[0].get(), hook, s_Bench->name.Get(), s_Bench->args.Get());
    if (Heard() - before != int64_t(state.iterations()) * int64_t(s_Bench->receivers.size()))
        state.SkipWithError("the walk missed receivers");
}
BENCHMARK(BM_Broadcast_peer)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    // These lookups use the benchmark functions' own names, since neither registration sets
    // another; renaming a function means changing its string here.
    const double ours = reporter.Time("BM_Broadcast_ours");
    const double peer = reporter.Time("BM_Broadcast_peer");
    if (ours > 0 && peer > 0)
        std::printf("%-20s %8.2f  (%.2f us a broadcast; pre-order walk over the receivers found in advance %.2f us; target within 3x)\n",
                    "MessageHub.Broadcast", ours / peer, ours, peer);
}
} // namespace messagehubbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &messagehubbenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, &messagehubbenchmarks_detail::PrintRatios, options);
}
