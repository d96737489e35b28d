// What the game's own screens cost a frame: the player on the game road's built content (the
// sign-in screen, then the home screen it leads to, signed in against the local web service on
// 127.0.0.1), run in-process on the null device, so that the figures are the engine's and the
// game's main-thread work (scripts, canvases and their batches, the render loop's lists), not a
// rasteriser's. Printed, each the fastest of three runs of 600 frames, with the load average:
// - start-up to the first frame of the sign-in screen (measured once: start-up happens once a
//   process);
// - the main thread's CPU time a frame on the sign-in screen and on the home screen;
// - the main thread's CPU time a frame on the first table screen (its scene loaded as a lobby's
//   table entry loads it, then a fixed hand in progress put on it through the screen's presenter
//   as the dealer's replies do: six players seated, the hole cards dealt, blinds and a call bet,
//   the flop on the board, a pot and the acting seat's turn timer running);
// - the engine's empty frame in the same process (the player loop once the scenes are unloaded
//   and their objects destroyed), and each screen's ratio to it;
// - the heap allocations the main thread makes a frame in steady state on the table screen and
//   in the empty frame (Common/AllocationCounter.h: global new and the memory manager's general
//   path); the program exits with status 1 when the table screen's frame allocated.
// The sequence is stateful (one screen leads to the next), so it runs before the benchmark
// library's runs, which only time the bare frame call of the empty player as a check.
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include "Benchmarks/Common/NullFrameDevice.h"
#include "Benchmarks/Common/RatioReporter.h"
#include "Benchmarks/Common/AllocationCounter.h"
#include "Classes/OrvexAppController.h"
#include "Game/Tables/Shared/TablePresenter.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Tables/FirstScreen/TableNetView.h"
#include "Game/SignIn/SignInConfiguration.h"
#include "Plugins/CustomUrlScheme.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "ScriptApi/Core/Object.h"
#include "Tools/GameWebService/GameWebService.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace gamescreenbenchmarks_detail
{
constexpr int kFrames = 600;
constexpr int kRuns = 3;

struct FrameCost
{
    double cpuUs = -1.0;  // the main thread's CPU time a frame, fastest run
    double wallUs = -1.0; // its wall time a frame, in the same run
    double allocations = -1.0; // the main thread's heap allocations a frame (counted screens only)
};

struct Results
{
    double startupMs = -1.0;
    FrameCost signIn, home, table, empty;
    std::string failure;
} s_Results;

std::unique_ptr<gamewebservice::GameWebService> s_Service;
std::string s_BundleFolder;

bool Silence(const LogEntry&, void*) { return false; }

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// kRuns runs of kFrames frames, the clock stepped by `step` seconds a frame; the fastest run.
FrameCost MeasureFrames(double step)
{
    FrameCost best;
    for (int run = 0; run < kRuns; ++run)
    {
        const double cpu0 = ThreadCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i)
        {
            headlessplayer::Frame();
            headlessplayer::SteppedSeconds() += step;
        }
        const double cpu = (ThreadCpuSeconds() - cpu0) * 1e6 / kFrames;
        const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wall0).count() / kFrames;
        if (best.cpuUs < 0 || cpu < best.cpuUs)
            best = FrameCost{ cpu, wall };
    }
    return best;
}

// MeasureFrames, then kFrames more frames with the main thread's allocations counted.
FrameCost MeasureFramesCounted(double step)
{
    FrameCost cost = MeasureFrames(step);
    allocationcounter::Start();
    for (int i = 0; i < kFrames; ++i)
    {
        headlessplayer::Frame();
        headlessplayer::SteppedSeconds() += step;
    }
    cost.allocations = static_cast<double>(allocationcounter::Stop()) / kFrames;
    return cost;
}

std::string ActiveSceneName()
{
    OrvexScene* scene = GetRuntimeSceneManager().GetActiveScene();
    return scene != nullptr ? std::string(scene->GetName().c_str()) : std::string();
}

// The bundle the launch opens: a folder whose "Data" is the game road's built data folder.
bool MakeBundle(std::string* error)
{
    const std::filesystem::path data(ORVEX_GAME_ROAD_DATA);
    if (!std::filesystem::exists(data / "globalgamemanagers"))
    {
        *error = "no built game-road content in " + data.string() + " (build the GameFlowContent target)";
        return false;
    }
    char name[] = "/tmp/orvex-frames-XXXXXX";
    if (mkdtemp(name) == nullptr)
    {
        *error = "cannot make a bundle folder";
        return false;
    }
    s_BundleFolder = name;
    std::error_code ec;
    std::filesystem::create_directory_symlink(data, std::filesystem::path(s_BundleFolder) / "Data", ec);
    if (ec)
    {
        *error = "cannot link the data folder: " + ec.message();
        return false;
    }
    return true;
}

// Runs frames until the named scene is the active one, the clock stepped 1/60 s a frame, the
// web service's answers given real time to arrive; false after `seconds` of waiting.
bool FramesUntilScene(const char* scene, double seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (ActiveSceneName() != scene)
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        headlessplayer::Frame();
        headlessplayer::SteppedSeconds() += 1.0 / 60.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    return true;
}

// What the scenes made goes: their root objects (children go with them), then the scenes.
void EmptyTheWorld()
{
    std::vector<int32_t> ids;
    CollectSceneGameObjectIDs(ids);
    for (int32_t id : ids)
    {
        GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id));
        const Transform* transform = go != nullptr ? go->FindTransform() : nullptr;
        if (go != nullptr && (transform == nullptr || transform->GetParent() == nullptr))
            DestroyObjectHighLevel(go, true);
    }
    GetRuntimeSceneManager().UnloadAllLoadedScenes();
    // A few frames for what the destruction deferred.
    for (int i = 0; i < 10; ++i)
        headlessplayer::Frame();
}

// Frames of the stepped clock (1/60 s each, with real time for the network between them).
void Frames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        headlessplayer::Frame();
        headlessplayer::SteppedSeconds() += 1.0 / 60.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The hand the table screen is measured in, put on it as the dealer's table and hand replies
// put theirs: the signed-in player in seat 1 and five more, the dealer marker on seat 1, the
// blinds, the hole cards dealt (the deal's animation run to its end), a call, the flop and the
// pot, and seat 4's turn with a timer longer than the measured frames.
bool PlayTheHand(std::string* error)
{
    ScriptRef<Game::TablePresenter> presenter = OrvexEngine::Object::FindObjectOfType<Game::TablePresenter>();
    if (!presenter)
    {
        *error = "the table screen has no presenter";
        return false;
    }
    Game::TablePresenter& table = *presenter;
    table.SetTitle("Table 1");
    table.SetSeatCount(9);
    table.SetTurnSeconds(600);
    table.SetHandNumber(42);
    table.MoveDealerMarker(1);
    const char* const names[] = { "ANN", "BEN", "CAT", "DAN", "EVE", "FAY" };
    for (int32_t seat = 1; seat <= 6; ++seat)
        table.SeatPlayer(seat, names[seat - 1], "", "", 2, 25000.0, seat == 2 ? 50.0 : seat == 3 ? 100.0 : 0.0, 0.0);
    table.RefreshSeatButtons();
    table.ResetHand();
    table.DealHoleCards();
    // Hole cards by the dealer's codes (suit * 100000 + rank).
    table.AddSeatCards(1, Game::TableNetView::ParseCards({ 100014, 200013 }));
    for (int i = 0; i < 600 && !table.cardsDealt; ++i)
        Frames(1);
    if (!table.cardsDealt)
    {
        *error = "the table screen's deal did not finish";
        return false;
    }
    table.ApplyAction(Game::TableNetView::ActionToStatus(3), 4, 100.0);
    table.GatherBetsToPot(1);
    table.SetPot(1, 350.0);
    table.ClearBets();
    table.ShowBoardCards(Game::TableNetView::ParseCards({ 300002, 400007, 100011 }));
    table.StartTurnTimer(4, 600.0f);
    return true;
}

void RunScreens()
{
    std::string error;
    AddLogListener(&Silence, nullptr);
    s_Service = std::make_unique<gamewebservice::GameWebService>();
    if (!s_Service->Start(&error) || !MakeBundle(&error))
    {
        s_Results.failure = error;
        return;
    }
    s_Service->AddAccount(gamewebservice::DemoAccount("ANN", "demo"));
    Game::SignInRunConfiguration::WebServers() = { s_Service->BaseUrl() };
    SetElapsedSecondsFunction(&headlessplayer::SteppedClock);
    headlessplayer::LaunchDeviceHooks() = headlessplayer::DeviceHooks{ &benchframe::CreateNullDevice, &benchframe::DestroyNullDevice };

    // Opened with the address that signs the account in, as the shell hands it over: the sign-in
    // screen signs in by itself once it has shown for its delay (seconds of the stepped clock).
    AddInternalCallRegistrationThunk(&RegisterClipboardInternalCalls);
    QVCUstomUrlScheme().OpenUrlWithOptions(nullptr, "orvexpoker://signin?user=ANN&password=demo", nullptr);

    // The engine's modules and script runtime, as a content build in the same process starts
    // them (the in-process launch expects them, as the Player's own start-up provides).
    StartContentBuilderEngine();
    // The web requests' transport over the shell's connections, as the shell installs them.
    InstallWebConnectionCalls();
    InstallWebRequestModule();

    // The shell's launch and the first frame of the sign-in screen.
    const auto start = std::chrono::steady_clock::now();
    headlessplayer::Launch(s_BundleFolder, 640, 960);
    headlessplayer::Frame();
    s_Results.startupMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ActiveSceneName() != "Start")
    {
        s_Results.failure = "the first scene is \"" + ActiveSceneName() + "\", not the sign-in scene \"Start\"";
        return;
    }
    // The sign-in screen shows; the clock moves slowly enough that the sign-in does not start
    // while it is measured (the runs take a third of a second of its delay).
    s_Results.signIn = MeasureFrames(1.0 / 6000.0);

    // The sign-in, then the home screen.
    if (!FramesUntilScene("Home", 60.0))
    {
        s_Results.failure = "the home scene did not load (the active scene is \"" + ActiveSceneName() + "\")";
        return;
    }
    // Past the home screen's opening moves and its first replies.
    for (int i = 0; i < 120; ++i)
    {
        headlessplayer::Frame();
        headlessplayer::SteppedSeconds() += 1.0 / 60.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    s_Results.home = MeasureFrames(1.0 / 60.0);

    // The first table screen, loaded as the lobby's table entry loads it (in place of the home
    // scene), the hand played on it, then past the deal's and the board's moves.
    Game::LoadSceneAsync("TableScreen");
    if (!FramesUntilScene("TableScreen", 30.0))
    {
        s_Results.failure = "the table scene did not load (the active scene is \"" + ActiveSceneName() + "\")";
        return;
    }
    Frames(30);
    if (!PlayTheHand(&error))
    {
        s_Results.failure = error;
        return;
    }
    Frames(180);
    s_Results.table = MeasureFramesCounted(1.0 / 60.0);
    if (ActiveSceneName() != "TableScreen")
    {
        s_Results.failure = "the table screen left for \"" + ActiveSceneName() + "\" while it was measured";
        return;
    }

    EmptyTheWorld();
    s_Results.empty = MeasureFramesCounted(1.0 / 60.0);
}

void BM_EmptyFrame(benchmark::State& state)
{
    if (s_Results.empty.cpuUs < 0)
    {
        state.SkipWithError(s_Results.failure.empty() ? "the screens did not run" : s_Results.failure.c_str());
        return;
    }
    for (auto _ : state)
    {
        headlessplayer::Frame();
        headlessplayer::SteppedSeconds() += 1.0 / 60.0;
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void PrintCost(const char* name, const FrameCost& cost)
{
    const double empty = s_Results.empty.cpuUs;
    std::printf("%-20s %9.1f us CPU a frame (%8.1f us wall), %6.1fx the empty frame", name, cost.cpuUs, cost.wallUs,
                empty > 0 ? cost.cpuUs / empty : 0.0);
    if (cost.allocations >= 0)
        std::printf(", %.2f allocations a frame", cost.allocations);
    std::printf("\n");
}

void PrintRatios(const RatioReporter&)
{
    double load[3] = {};
    if (getloadavg(load, 3) < 0)
        load[0] = load[1] = load[2] = -1.0;
    std::printf("load average %.2f %.2f %.2f; fastest of %d runs of %d frames each, null device\n", load[0], load[1], load[2], kRuns, kFrames);
    if (!s_Results.failure.empty())
    {
        std::printf("the game screens did not run: %s\n", s_Results.failure.c_str());
        return;
    }
    std::printf("start-up to the first frame of the sign-in screen: %.1f ms\n", s_Results.startupMs);
    PrintCost("sign-in screen", s_Results.signIn);
    PrintCost("home screen", s_Results.home);
    PrintCost("table screen", s_Results.table);
    PrintCost("empty frame", s_Results.empty);
    // The table screen's steady-state frame is meant to allocate nothing.
    PrintTarget("table screen allocations a frame", s_Results.table.allocations, TargetSense::kAtMost, 0.0);
    if (!allocationcounter::Linked())
        std::printf("(the allocation counter saw nothing: the program was linked without its wrapping)\n");
}
} // namespace gamescreenbenchmarks_detail

int main(int argc, char** argv)
{
    using namespace gamescreenbenchmarks_detail;
    BenchmarkProgramOptions options;
    options.beforeRun = &RunScreens;
    options.afterRun = [] {
        if (s_Results.startupMs >= 0)
            EngineCleanup();
        if (s_Service != nullptr)
            s_Service->Stop();
        s_Service.reset();
        if (!s_BundleFolder.empty())
            std::filesystem::remove_all(s_BundleFolder);
        RemoveLogListener(&Silence, nullptr);
    };
    const int status = RunBenchmarkProgram(argc, argv, &PrintRatios, options);
    // An allocation in the table screen's steady-state frame fails the run, so that a change
    // bringing one back is seen where the benchmarks run, not only in the figures.
    if (status == 0 && s_Results.table.allocations > 0.0)
    {
        std::fprintf(stderr, "the table screen's steady-state frame allocated (%.4f a frame)\n", s_Results.table.allocations);
        return 1;
    }
    return status;
}
