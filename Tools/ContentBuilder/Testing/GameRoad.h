// The game road's runs for the screen tests: the built Player on the built game-road content,
// signed in against the game's web service on 127.0.0.1 (port 0) with a fixed clock step, its
// screenshots, and the --snapshot-every snapshots with the checks every road makes over them;
// the dealer tables' roads, whose turns are played as the table shows them, and the checks of the
// hands the player played there.
#pragma once

#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Lobby/LobbyScreenScene.h"
#include "Game/Rooms/Shared/TableFelt.h"
#include "Game/UIFramework/Components/BubbleView.h"
#include "Tools/ContentBuilder/Testing/ImageComparison.h"
#include "Tools/ContentBuilder/Testing/ProgramRun.h"
#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Tools/GameServer/Dealer/Testing/HandRecordChips.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/GameServer.h"
#include "Tools/GameServer/TablesFile.h"
#include "Tools/GameWebService/GameWebService.h"
#include "Tools/GameWebService/LobbyAnswers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <optional>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gamescreenstests
{
using programrun::BuildFolder;

// At the roads' step of 1/10 s (kFrameTime) the moments below are frames 15 and 25 of their
// scenes. The screens are still at both moments, so the README's run at 1/60 s shows the same
// images.
constexpr const char* kSignInMoment = "@Start+15";
constexpr const char* kHomeMoment = "@Home+25";
// A lobby's room list comes from the web service: the Player's count waits until a row's name
// shows, before the row taps at Lobby+20 (kLobbyRowsHold) and the name column's taps from
// Lobby+16 (kNameOrderRowsHold), so they count from the list's arrival.
constexpr const char* kLobbyRowsHold = "@Lobby+19";
constexpr const char* kNameOrderRowsHold = "@Lobby+15";
// The home screen's fifth tile (kind 4), 640 x 480 from the top left.
constexpr const char* kKind4TileTap = "95,274";
// The table screens' buy-in dialog, open once the balance's answer came (its range caption, the
// two captions on one line).
constexpr const char* kBuyInDialogShown = "Buy-in range";
// The loading overlay's label, in a snapshot's texts while the overlay shows.
constexpr const char* kLoadingLabel = "/Interface Overlay/Loading/Busy/Label";

inline std::string OutputFolder()
{
    const std::string folder = BuildFolder() + "/screen-checks";
    std::filesystem::create_directories(folder);
    return folder;
}

// The local game server of a road: both protocols on free ports of 127.0.0.1, with one more
// table room when one is named. It keeps its ledger and its tables (the rooms it runs) in files
// of its own, as the demo run's server does, for the road's web service to answer balances and
// the lobby's rows from (see RoadWebOptions and ServedRoomsWebOptions).
inline gameserver::GameServerOptions RoadServerOptions(const char* room = nullptr)
{
    static std::atomic<int> servers{ 0 };
    gameserver::GameServerOptions options;
    options.port = 0;
    options.legacyPort = 0;
    const std::string name = std::to_string(::getpid()) + "-" + std::to_string(servers++) + ".txt";
    options.ledgerFile = OutputFolder() + "/ledger-" + name;
    options.tablesFile = OutputFolder() + "/tables-" + name;
    if (room != nullptr)
        options.rooms.push_back({ room, gameserver::kTableRoomGroup, 9, "" });
    return options;
}

// The same server with its dealer tables' clock driven by the road's Player (RunRoad's clocked
// servers): its turn times, bots' delays and pauses between rounds last the same count of the
// Player's frames however fast the machine draws them.
inline gameserver::GameServerOptions ClockedRoadServerOptions(const char* room = nullptr)
{
    gameserver::GameServerOptions options = RoadServerOptions(room);
    options.drivenClock = true;
    return options;
}

// A dealer room of a bets-against-the-bank game on a road's server, with the demo run's bets of
// 100 to 5,000, buy-ins of 2,000 to 10,000 and three-second turns; the bots' pace and the pause
// between hands are the road's.
inline gameserver::RoomConfig BankerDealerRoom(const char* name, gameserver::TableKind kind, int32_t bots, int32_t botDelayMs,
                                               int32_t handPauseMs)
{
    gameserver::RoomConfig room{ name, "tables", 9, "" };
    room.dealer = true;
    room.table.kind = kind;
    room.table.bots = bots;
    room.table.minBet = 100;
    room.table.maxBet = 5000;
    room.table.minBuyIn = 2000;
    room.table.maxBuyIn = 10000;
    room.table.turnMs = 3000;
    room.table.botDelayMs = botDelayMs;
    room.table.handPauseMs = handPauseMs;
    return room;
}
// Table C's room on a road's server: "Three card 1", a dealer room of table C's game (three cards
// a seat against the bank, two bots) with a quicker clock.
inline gameserver::RoomConfig TableCRoom()
{
    return BankerDealerRoom(gamewebservice::kThreeCardRoom, gameserver::TableKind::BankerThree, 2, 1000, 2000);
}

// The local web service of a road: its rooms on that server's older port and, with newer, its
// newer-server rooms on the newer one. It reads the server's ledger, as the demo run's does: the
// session's minute poll of the account answers what the table left of it, never the account's
// first figure over a balance the header already showed.
inline gamewebservice::GameWebServiceOptions RoadWebOptions(const gameserver::GameServer& server, bool newer)
{
    gamewebservice::GameWebServiceOptions options;
    options.roomPort = server.LegacyPort();
    options.ledgerFile = server.LedgerFile();
    if (newer)
        options.newerRoomPort = server.Port();
    return options;
}
// A road's web service whose lobby lists the rooms its game server runs (the server's tables
// file), as the demo run's does: no demo row of a room nobody could join.
inline gamewebservice::GameWebServiceOptions ServedRoomsWebOptions(const gameserver::GameServer& server, bool newer)
{
    gamewebservice::GameWebServiceOptions options = RoadWebOptions(server, newer);
    options.tablesFile = server.TablesFile();
    return options;
}

// Where the kind-4 lobby draws a row by name, among the rows of both servers when the newer
// one's port is given: a tap there at the moment (a row below the list's view scrolled up to it
// first: see RowTap).
std::string Kind4RowTap(const std::string& name, int32_t port, const char* moment, int32_t newerPort = 0);
// The same among the rows the web service of these options answers (the server's rooms with its
// tables file).
std::string Kind4RowTap(const std::string& name, const gamewebservice::GameWebServiceOptions& options, const char* moment);
// A kind-4 lobby row by name (the rows other roads append would move a row sorted by players): two
// taps on the list's name column (the first orders the rooms by name descending, the second
// ascending) and one on the room's row where that order draws it (640 x 480, from the top left:
// rows 33 apart from the first at 197), among the web service's kind-4 rows.
constexpr const char* kNameColumnTaps[2] = { "100,167@Lobby+16", "100,167@Lobby+19" };
// The screen point of the room's row once the list is in name order, at the moment given.
std::string NameOrderRowTap(const char* room, const gamewebservice::GameWebServiceOptions& options, const char* moment);

// A step of 1/10 s, so a road is short (its frames cost what the software rasteriser takes).
constexpr const char* kFrameTime = "0.1";

// The first line of the Player's output that reports a missing method (the exception's name, or
// the "Method '<class>.<name>' not found." of a message call), or empty.
inline std::string MissingMethodLine(const std::string& output)
{
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t method = line.find("Method '");
        if (line.find("MissingMethodException") != std::string::npos ||
            (method != std::string::npos && line.find("' not found", method) != std::string::npos))
            return line;
    }
    return std::string();
}

// What a road's output (its player.log) must not hold: a line said twice in a row (blank lines
// apart) or a server client's packet dump (shown only with the Player's --verbose). One text a
// fault, with its line number; none on a clean log. The plain http notice is said once per
// connection, so two requests started together say it twice; the older client notes each debug
// message nobody heard (it is made with debug on and the game has no debug console), one like
// the last for each of its steps.
inline std::vector<std::string> PlayerLogFaults(const std::string& output)
{
    static const char kPerConnectionNotice[] = "You are using download over http.";
    static const char kUnheardDebugMessage[] = "no subscriber for event debugMessage";
    std::vector<std::string> faults;
    std::istringstream lines(output);
    std::string line, previous;
    for (size_t number = 1; std::getline(lines, line); ++number)
    {
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        if (line == previous && line.rfind(kPerConnectionNotice, 0) != 0 && line.find(kUnheardDebugMessage) == std::string::npos)
            faults.push_back("line " + std::to_string(number) + " repeats the line before it: " + line);
        if (line.find("Binary size: ") != std::string::npos)
            faults.push_back("line " + std::to_string(number) + " is a packet dump: " + line);
        previous = line;
    }
    return faults;
}

// The events of the older client that reached nobody on a road (its note of each, in order),
// debug messages apart: the game has no debug console, so those go unheard by design. A reply
// the server sent and no screen or service handled is a step of the road the game missed.
inline std::vector<std::string> UnheardReplies(const std::string& output)
{
    static const char kUnheardNote[] = "no subscriber for event ";
    std::vector<std::string> events;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t note = line.find(kUnheardNote);
        if (note == std::string::npos)
            continue;
        std::string event = line.substr(note + sizeof(kUnheardNote) - 1);
        event.erase(event.find_last_not_of(" \t\r") + 1);
        if (event != "debugMessage")
            events.push_back(event);
    }
    return events;
}

struct RoadRun
{
    programrun::ProgramRun run;
    std::vector<imagecheck::Image> shots;
    bool shown = true;
};

// What a road that waits on its own server has to see before it may end: true once the server
// has recorded everything the road checks (asked from the road's watcher thread while the
// Player runs, so only through the server's thread-safe queries).
using RoadDone = std::function<bool()>;
// How long a road runs on once its server has what the road checks and its screenshots are
// written: the snapshots then show what the last checked record left on the screen. At least
// kRoadDoneLinger of the server's dealer clock (real time, or on a clocked road the Player's game
// clock), and on a road that writes snapshots at least kRoadDoneLingerSnapshots more of them,
// however slowly the machine draws its frames: three seconds of real time were a few frames on a
// loaded one, and no snapshot showed the end.
constexpr auto kRoadDoneLinger = std::chrono::seconds(3);
constexpr size_t kRoadDoneLingerSnapshots = 2;

// The snapshot folder of a Player's arguments (--snapshot-every N FOLDER), empty for none.
inline std::string SnapshotFolderOf(const std::vector<std::string>& arguments)
{
    for (size_t i = 0; i + 2 < arguments.size(); ++i)
        if (arguments[i] == "--snapshot-every")
            return arguments[i + 2];
    return std::string();
}
// The frames between a Player's snapshots (--snapshot-every N FOLDER), 0 for none.
inline long SnapshotEveryOf(const std::vector<std::string>& arguments)
{
    for (size_t i = 0; i + 2 < arguments.size(); ++i)
        if (arguments[i] == "--snapshot-every")
            return std::atol(arguments[i + 1].c_str());
    return 0;
}

// The snapshots written in the folder so far (their text files).
inline size_t SnapshotsWritten(const std::string& folder)
{
    std::error_code error;
    size_t count = 0;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        count += entry->path().extension() == ".txt" ? 1 : 0;
    return count;
}

// While the Player runs: once done() holds and every screenshot file exists, lingers (at least
// kRoadDoneLinger, and kRoadDoneLingerSnapshots more snapshots in the snapshot folder when there
// is one) and makes the Player's quit file (its --quit-when), unless the run ended first. On a
// clocked road it has no thread of its own: the Player's game clock, reported to OnClock after
// every frame, paces it, and the linger is of that clock (the snapshots' frames counted on it), so
// a road ends the same count of frames after what it checks on any machine.
class RoadDoneWatch
{
public:
    RoadDoneWatch(RoadDone done, std::vector<std::string> shots, std::string quitFile, std::string snapshotFolder = {})
        : m_Done(std::move(done)), m_Shots(std::move(shots)), m_QuitFile(std::move(quitFile)), m_SnapshotFolder(std::move(snapshotFolder)),
          m_Thread([this] { Watch(); })
    {
    }
    // The clocked road's watch, its snapshots every snapshotEvery frames of frameMs each (0: none).
    RoadDoneWatch(RoadDone done, std::vector<std::string> shots, std::string quitFile, long snapshotEvery, int64_t frameMs)
        : m_Done(std::move(done)), m_Shots(std::move(shots)), m_QuitFile(std::move(quitFile)),
          m_ClockLinger(std::max<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(kRoadDoneLinger).count(),
                                          int64_t(kRoadDoneLingerSnapshots) * snapshotEvery * frameMs))
    {
    }
    ~RoadDoneWatch()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        std::filesystem::remove(m_QuitFile);
    }
    RoadDoneWatch(const RoadDoneWatch&) = delete;
    RoadDoneWatch& operator=(const RoadDoneWatch&) = delete;

    // A clocked road's Player reported its game clock (milliseconds; the clock reader's thread).
    // What the road checks is asked for every kClockCheckMs of it.
    static constexpr int64_t kClockCheckMs = 200;
    void OnClock(int64_t now)
    {
        if (m_QuitMade)
            return;
        if (m_DoneAt < 0)
        {
            if (now < m_NextCheck)
                return;
            m_NextCheck = now + kClockCheckMs;
            const bool shotsWritten = std::all_of(m_Shots.begin(), m_Shots.end(), [](const std::string& shot) { return std::filesystem::exists(shot); });
            if (!shotsWritten || !m_Done())
                return;
            m_DoneAt = now;
        }
        if (now - m_DoneAt < m_ClockLinger)
            return;
        std::ofstream(m_QuitFile) << "done\n";
        m_QuitMade = true;
    }

private:
    bool WaitOrStop(std::chrono::milliseconds span)
    {
        for (auto waited = std::chrono::milliseconds(0); waited < span && !m_Stop; waited += std::chrono::milliseconds(50))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !m_Stop;
    }
    void Watch()
    {
        while (WaitOrStop(std::chrono::milliseconds(250)))
        {
            const bool shotsWritten = std::all_of(m_Shots.begin(), m_Shots.end(), [](const std::string& shot) { return std::filesystem::exists(shot); });
            if (!shotsWritten || !m_Done())
                continue;
            const size_t snapshots = m_SnapshotFolder.empty() ? 0 : SnapshotsWritten(m_SnapshotFolder);
            if (!WaitOrStop(kRoadDoneLinger))
                return;
            // The Player's own frame and time limits end a run that never gets there.
            while (!m_SnapshotFolder.empty() && SnapshotsWritten(m_SnapshotFolder) < snapshots + kRoadDoneLingerSnapshots)
                if (!WaitOrStop(std::chrono::milliseconds(100)))
                    return;
            std::ofstream(m_QuitFile) << "done\n";
            return;
        }
    }

    RoadDone m_Done;
    std::vector<std::string> m_Shots;
    std::string m_QuitFile;
    std::string m_SnapshotFolder;
    // A clocked road's: how long it lingers, when what it checks was there, when it asks next.
    int64_t m_ClockLinger = 0;
    int64_t m_DoneAt = -1;
    int64_t m_NextCheck = 0;
    bool m_QuitMade = false;
    std::atomic<bool> m_Stop{ false };
    std::thread m_Thread;
};

// The local servers a road's Player drives the dealer clocks of (their options ask for a driven
// clock: ClockedRoadServerOptions).
using ClockedServers = std::vector<gameserver::GameServer*>;

// While a road's Player runs: reads the game clock it reports after every frame (--report-clock,
// on a pipe whose writing end the Player holds as programrun::kPassedFd) and moves each server's
// driven clock on to it, so that a server's pause of N ms is N / 100 of the Player's frames at its
// step of 1/10 s, on any machine. The reader waits on the pipe, never on the clock: a Player that
// stops reporting leaves the clocks where its last report put them, and the pipe's end (the
// Player gone, its own time limit included) ends the reader. The servers run behind the Player
// by the moment it takes to read a report, never ahead of it.
class PlayerClockFollower
{
public:
    // Told each game clock reported once the servers' clocks stand at it (the reader's thread).
    using Reported = std::function<void(int64_t)>;
    explicit PlayerClockFollower(ClockedServers servers, Reported reported = {}) : m_Servers(std::move(servers)), m_Told(std::move(reported))
    {
        for (gameserver::GameServer* server : m_Servers)
            EXPECT_TRUE(server->AdvanceClock(0)) << "a road's server drives its dealer clock itself: the Player's frames cannot";
        int ends[2] = { -1, -1 };
        if (pipe2(ends, O_CLOEXEC) != 0)
        {
            ADD_FAILURE() << "no pipe for the Player's clock";
            return;
        }
        m_Read = ends[0];
        m_Write = ends[1];
        m_Thread = std::thread([this] { Follow(); });
    }
    ~PlayerClockFollower()
    {
        PlayerGone();
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Read >= 0)
            close(m_Read);
    }
    PlayerClockFollower(const PlayerClockFollower&) = delete;
    PlayerClockFollower& operator=(const PlayerClockFollower&) = delete;

    // The descriptor the Player writes to (-1 without a pipe).
    int WriteEnd() const { return m_Write; }
    // The Player has exited: once its last reports are read the reader ends.
    void PlayerGone()
    {
        if (m_Write >= 0)
            close(m_Write);
        m_Write = -1;
    }

private:
    void Follow()
    {
        char buffer[4096];
        std::string pending;
        for (;;)
        {
            const ssize_t n = read(m_Read, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            pending.append(buffer, size_t(n));
            // Every report read at once moves the clocks to the last one.
            const size_t lineEnd = pending.rfind('\n');
            if (lineEnd == std::string::npos)
                continue;
            const size_t lineStart = pending.rfind('\n', lineEnd == 0 ? std::string::npos : lineEnd - 1);
            const int64_t now = std::atoll(pending.c_str() + (lineStart == std::string::npos ? 0 : lineStart + 1));
            pending.erase(0, lineEnd + 1);
            if (now <= m_Reported)
                continue;
            for (gameserver::GameServer* server : m_Servers)
                server->AdvanceClock(now - m_Reported);
            m_Reported = now;
            if (m_Told)
                m_Told(now);
        }
    }

    ClockedServers m_Servers;
    Reported m_Told;
    int m_Read = -1;
    int m_Write = -1;
    int64_t m_Reported = 0; // the reader's
    std::thread m_Thread;
};

// Runs the Player on the data folder for `frames` frames, taking a screenshot at each moment
// (the extra arguments go to the Player; the service's requests are kept when asked for). Given
// `done`, the run also ends once done() holds and the screenshots are written (RoadDoneWatch):
// a road that waits on its server in real time ends when it has what it checks, its frame and
// time limits staying the bound for a machine too loaded to get there. Given `prepare`, the
// started service (its demo account in) is handed to it before the Player starts. The clocked
// servers' dealer clocks follow the Player's game clock while it runs (PlayerClockFollower), and
// stand where it left them once it has exited.
using RoadServicePrepare = std::function<void(gamewebservice::GameWebService&)>;
inline RoadRun RunRoad(const ClockedServers& clocked, const std::string& data, int frames, const std::vector<std::string>& moments,
                       const std::vector<std::string>& extra = {}, std::vector<gamewebservice::WebRequest>* requests = nullptr,
                       const gamewebservice::GameWebServiceOptions& serviceOptions = {}, const RoadDone& done = {}, const RoadServicePrepare& prepare = {})
{
    RoadRun road;
    gamewebservice::GameWebService service(serviceOptions);
    std::string why;
    if (!service.Start(&why))
    {
        road.run.output = why;
        return road;
    }
    gamewebservice::AddLobbyAnswerPaths(service);
    service.AddAccount(gamewebservice::DemoAccount("ANN", "demo"));
    if (prepare)
        prepare(service);
    const std::string folder = OutputFolder();
    std::vector<std::string> arguments = { BuildFolder() + "/Classes/Player", "--data", data, "--headless", "--frames", std::to_string(frames),
                                           "--frame-time", kFrameTime, "--random-seed", "1", "--web-servers", service.BaseUrl(),
                                           "--connectivity-url", service.BaseUrl() + GameLiterals::Services::kWebRequestPath + GameLiterals::Services::kNetworkCheckPath,
                                           "--open-url", "orvexpoker://signin?user=ANN&password=demo" };
    std::vector<std::string> files;
    for (size_t i = 0; i < moments.size(); ++i)
    {
        files.push_back(folder + "/shot-" + std::to_string(::getpid()) + "-" + std::to_string(i) + ".png");
        arguments.push_back("--screenshot");
        arguments.push_back(files.back() + moments[i]);
    }
    // A row tap that scrolls its list first (RowTap) is "DRAG;TAP": the drag, then the tap.
    for (size_t i = 0; i < extra.size(); ++i)
    {
        const size_t split = i > 0 && extra[i - 1] == "--tap" ? extra[i].find(';') : std::string::npos;
        if (split == std::string::npos)
        {
            arguments.push_back(extra[i]);
            continue;
        }
        arguments.back() = "--drag";
        arguments.push_back(extra[i].substr(0, split));
        arguments.push_back("--tap");
        arguments.push_back(extra[i].substr(split + 1));
    }
    std::optional<RoadDoneWatch> watch;
    if (done)
    {
        static std::atomic<int> runs{ 0 };
        const std::string quitFile = folder + "/quit-" + std::to_string(::getpid()) + "-" + std::to_string(runs++);
        std::filesystem::remove(quitFile);
        arguments.insert(arguments.end(), { "--quit-when", quitFile });
        if (clocked.empty())
        {
            // Its holds wait on the server's real time too: their long waits need not draw at
            // full speed. On a clocked road the held frames are what moves the server on.
            arguments.push_back("--pace-holds");
            watch.emplace(done, files, quitFile, SnapshotFolderOf(arguments));
        }
        else
            watch.emplace(done, files, quitFile, SnapshotEveryOf(arguments), int64_t(std::lround(std::atof(kFrameTime) * 1000.0)));
    }
    std::optional<PlayerClockFollower> clock;
    if (!clocked.empty())
    {
        PlayerClockFollower::Reported told;
        if (watch)
            told = [&watch](int64_t now) { watch->OnClock(now); };
        clock.emplace(clocked, told);
        arguments.insert(arguments.end(), { "--report-clock", std::to_string(programrun::kPassedFd) });
    }
    road.run = programrun::Spawn(arguments, 0, clock ? clock->WriteEnd() : -1);
    // What the Player reported before it went has moved the clocks once the reader has ended (and
    // told the watch, which goes after it).
    clock.reset();
    watch.reset();
    service.Stop();
    // A script call that found no method ends its road unnoticed otherwise: the Player logs the
    // exception and runs on. Every road fails on one.
    const std::string missing = MissingMethodLine(road.run.output);
    EXPECT_TRUE(missing.empty()) << "a missing method on the road: " << missing << "\n" << road.run.output;
    // The road's log reads as the run's player.log: each line once, no packet dumps, no unheard
    // debug messages (the run script's log repeated every line and buried the road in them).
    const std::vector<std::string> logFaults = PlayerLogFaults(road.run.output);
    EXPECT_TRUE(logFaults.empty()) << logFaults.size() << " faults in the road's log, the first: " << (logFaults.empty() ? "" : logFaults[0]);
    // Every sound the game plays has its clip in the game's content: a missing one is a silent
    // deal or turn the player never hears.
    const size_t clip = road.run.output.find("SoundController: no audio clip at ");
    EXPECT_EQ(clip, std::string::npos) << "a sound without its clip on the road: "
                                       << road.run.output.substr(clip == std::string::npos ? 0 : clip, 80);
    if (requests != nullptr)
        *requests = service.Requests();
    road.shown = road.run.output.find("nothing was shown") == std::string::npos;
    for (const std::string& file : files)
    {
        imagecheck::Image image;
        if (imagecheck::ReadPng(file, image))
            road.shots.push_back(image);
        std::filesystem::remove(file);
    }
    return road;
}

// A road whose servers keep their own clocks.
inline RoadRun RunRoad(const std::string& data, int frames, const std::vector<std::string>& moments, const std::vector<std::string>& extra = {},
                       std::vector<gamewebservice::WebRequest>* requests = nullptr, const gamewebservice::GameWebServiceOptions& serviceOptions = {},
                       const RoadDone& done = {}, const RoadServicePrepare& prepare = {})
{
    return RunRoad(ClockedServers{}, data, frames, moments, extra, requests, serviceOptions, done, prepare);
}

inline std::string RoadContent() { return BuildFolder() + "/Content/GameRoad"; }

// A fresh user folder for one run's preferences, so what one road stores reaches no other run.
inline std::string FreshUserFolder(const std::string& name)
{
    const std::string folder = OutputFolder() + "/" + name + "-user-" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// One --snapshot-every pair: its frame, the picture's file and the texts by object path.
// A screen rectangle of a snapshot's layout (pixels, y up).
struct ScreenRect
{
    long left = 0, bottom = 0, right = 0, top = 0;
    bool operator==(const ScreenRect&) const = default;
    // Whether the rectangle lies within the other, a pixel of rounding allowed.
    bool Within(const ScreenRect& outer) const
    {
        return left >= outer.left - 1 && bottom >= outer.bottom - 1 && right <= outer.right + 1 && top <= outer.top + 1;
    }
    // "left bottom right top", as a fault names it.
    std::string Text() const { return std::to_string(left) + " " + std::to_string(bottom) + " " + std::to_string(right) + " " + std::to_string(top); }
};

// One line of a snapshot's layout (DIR/frame-<n>.layout): its kind ("screen", "seat", "mask",
// "scroll", "row", "glyphs"), the object's path (a row's scroll view's path in owner), its rectangle and, for a
// scroll view, whether a mask clips its rows.
struct LayoutLine
{
    std::string kind;
    std::string owner;
    std::string path;
    ScreenRect rect;
    bool masked = false;
};

// The layout lines of a layout file's text; a line that does not read is left out.
inline std::vector<LayoutLine> ParseLayoutLines(const std::string& text)
{
    std::vector<LayoutLine> layout;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        std::vector<std::string> fields;
        for (size_t at = 0;;)
        {
            const size_t tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        LayoutLine entry;
        entry.kind = fields[0];
        const size_t rectField = entry.kind == "row" ? 3 : 2;
        if (fields.size() <= rectField)
            continue;
        if (entry.kind == "row")
        {
            entry.owner = fields[1];
            entry.path = fields[2];
        }
        else
            entry.path = fields[1];
        std::istringstream numbers(fields[rectField]);
        if (!(numbers >> entry.rect.left >> entry.rect.bottom >> entry.rect.right >> entry.rect.top))
            continue;
        entry.masked = fields.size() > rectField + 1 && fields[rectField + 1] == "masked";
        layout.push_back(std::move(entry));
    }
    return layout;
}

// What a snapshot's layout shows out of place: a seat panel not wholly on the screen, a row of a
// scroll view that no mask clips lying outside the view (drawn over what is around it). Each fault
// names the object and both rectangles.
inline std::vector<std::string> LayoutFaults(const std::vector<LayoutLine>& layout)
{
    std::vector<std::string> faults;
    const auto screen = std::find_if(layout.begin(), layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
    std::map<std::string, const LayoutLine*> scrolls;
    for (const LayoutLine& line : layout)
        if (line.kind == "scroll")
            scrolls[line.path] = &line;
    for (const LayoutLine& line : layout)
        if (line.kind == "seat" && screen != layout.end() && !line.rect.Within(screen->rect))
            faults.push_back("seat panel " + line.path + " at " + line.rect.Text() + " outside the screen " + screen->rect.Text());
        else if (line.kind == "row")
        {
            const auto scroll = scrolls.find(line.owner);
            if (scroll != scrolls.end() && !scroll->second->masked && !line.rect.Within(scroll->second->rect))
                faults.push_back("row " + line.path + " at " + line.rect.Text() + " outside its scroll view " + line.owner + " at " + scroll->second->rect.Text());
        }
    return faults;
}

struct Snapshot
{
    long frame = 0;
    std::string picture;
    std::map<std::string, std::string> texts;
    std::vector<LayoutLine> layout;
    // The window rectangles of the graphics by object path: left, top, right, bottom.
    std::map<std::string, std::array<int, 4>> rects;
    // Every graphic's path and rectangle, those that share a path (a pool's clones) each one.
    std::vector<std::pair<std::string, std::array<int, 4>>> graphics;
    std::string Text(const std::string& path) const
    {
        const auto found = texts.find(path);
        return found == texts.end() ? std::string() : found->second;
    }
};

inline std::vector<Snapshot> ReadSnapshots(const std::string& folder)
{
    std::vector<Snapshot> snapshots;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".txt")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
    {
        Snapshot snapshot;
        snapshot.frame = std::strtol(name.substr(name.find('-') + 1).c_str(), nullptr, 10);
        snapshot.picture = folder + "/" + name + ".png";
        std::istringstream lines(programrun::ReadWholeFile(folder + "/" + name + ".txt"));
        for (std::string line; std::getline(lines, line);)
        {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos)
                snapshot.texts[line.substr(0, tab)] = line.substr(tab + 1);
        }
        if (const std::string layout = folder + "/" + name + ".layout"; std::filesystem::exists(layout))
            snapshot.layout = ParseLayoutLines(programrun::ReadWholeFile(layout));
        std::istringstream boxes(programrun::ReadWholeFile(folder + "/" + name + ".rects"));
        for (std::string line; std::getline(boxes, line);)
        {
            const size_t tab = line.find('\t');
            std::array<int, 4> box{};
            if (tab != std::string::npos && std::sscanf(line.c_str() + tab + 1, "%d %d %d %d", &box[0], &box[1], &box[2], &box[3]) == 4)
            {
                snapshot.rects[line.substr(0, tab)] = box;
                snapshot.graphics.emplace_back(line.substr(0, tab), box);
            }
        }
        snapshots.push_back(std::move(snapshot));
    }
    return snapshots;
}

// What no text of a snapshot may show a player: markup ("<color", "</"), a localisation key in the
// table's unknown-key form ("#best_hands"), an amount in a double's binary digits (more than six
// decimals: no amount has them). Each fault is reported with its frame and object path.
inline void ExpectSoundTexts(const std::vector<Snapshot>& snapshots)
{
    const std::regex key(R"((^|\s|\\n)#[a-z][a-z0-9_]*)");
    const std::regex noise(R"(\d\.\d{7,})");
    for (const Snapshot& snapshot : snapshots)
        for (const auto& [path, text] : snapshot.texts)
        {
            SCOPED_TRACE("frame " + std::to_string(snapshot.frame) + " " + path + ": " + text);
            EXPECT_EQ(text.find("<color"), std::string::npos) << "markup shown";
            EXPECT_EQ(text.find("</"), std::string::npos) << "markup shown";
            EXPECT_FALSE(std::regex_search(text, key)) << "a localisation key shown";
            EXPECT_FALSE(std::regex_search(text, noise)) << "an amount in binary digits";
        }
}

// Every snapshot's layout in place (LayoutFaults), each fault reported with its frame; a run that
// wrote no layout at all fails, as the check would pass on nothing.
inline void ExpectLayoutInPlace(const std::vector<Snapshot>& snapshots)
{
    size_t laidOut = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        laidOut += snapshot.layout.empty() ? 0 : 1;
        for (const std::string& fault : LayoutFaults(snapshot.layout))
            ADD_FAILURE() << "frame " << snapshot.frame << ": " << fault;
    }
    EXPECT_TRUE(snapshots.empty() || laidOut > 0) << "no snapshot has a layout";
}

// The texts of a snapshot that leave the screen: each active text (a path with a non-empty text)
// whose window rectangle lies past the layout's screen, a pixel of rounding allowed. A text under a
// mask (a "mask" line, or a scroll view a mask clips) shows only within it, so what of it the mask
// lets through is judged (nothing, when it lies wholly beyond). Each fault names the path, the text and both
// rectangles (window pixels from the upper left: left top right bottom). A snapshot without a
// screen line judges nothing.
inline std::vector<std::string> TextsOffTheScreen(const Snapshot& snapshot, const std::vector<std::string>& sliding = {})
{
    std::vector<std::string> faults;
    const auto screen = std::find_if(snapshot.layout.begin(), snapshot.layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
    if (screen == snapshot.layout.end())
        return faults;
    const long height = screen->rect.top;
    const auto window = [height](const ScreenRect& r) {
        return std::to_string(r.left) + " " + std::to_string(height - r.top) + " " + std::to_string(r.right) + " " + std::to_string(height - r.bottom);
    };
    for (const auto& [path, box] : snapshot.rects)
    {
        const std::string text = snapshot.Text(path);
        const std::string& at = path;
        if (text.empty() || std::any_of(sliding.begin(), sliding.end(), [&at](const std::string& root) { return at.rfind(root, 0) == 0; }))
            continue;
        // The layout's rectangles are y up from the lower left corner.
        ScreenRect shown{ box[0], height - box[3], box[2], height - box[1] };
        for (const LayoutLine& line : snapshot.layout)
            if ((line.kind == "mask" || (line.kind == "scroll" && line.masked)) && path.rfind(line.path + "/", 0) == 0)
                shown = { std::max(shown.left, line.rect.left), std::max(shown.bottom, line.rect.bottom), std::min(shown.right, line.rect.right),
                          std::min(shown.top, line.rect.top) };
        if (shown.left >= shown.right || shown.bottom >= shown.top)
            continue;
        if (!shown.Within(screen->rect))
            faults.push_back("text " + path + " (\"" + text + "\") at " + std::to_string(box[0]) + " " + std::to_string(box[1]) + " " + std::to_string(box[2]) +
                             " " + std::to_string(box[3]) + " outside the screen " + window(screen->rect));
    }
    return faults;
}

// The lobby a road passes through is its own game's: every snapshot of the lobby scene (its
// title shown) names `title`, the game of the table the road enters (and leaves into the lobby
// from). Answers the frames of the lobby's snapshots, in order, for a road that checks when it
// was there.
inline constexpr char kLobbyTitlePath[] = "/Lobby Canvas/Title/TitleText";
inline std::vector<long> ExpectLobbyOfTheGame(const std::vector<Snapshot>& snapshots, const std::string& title)
{
    std::vector<long> frames;
    for (const Snapshot& snapshot : snapshots)
    {
        const auto shown = snapshot.texts.find(kLobbyTitlePath);
        if (shown == snapshot.texts.end())
            continue;
        frames.push_back(snapshot.frame);
        EXPECT_EQ(shown->second, title) << "frame " << snapshot.frame << ": the road's lobby is another game's";
    }
    EXPECT_FALSE(frames.empty()) << "no snapshot of the lobby";
    return frames;
}

// A lobby row's amount as the player reads it ("400", "5K", "1.2K", "2M"), or -1 when it reads as
// none.
inline double LobbyRowAmount(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return -1.0;
    const std::string unit(end);
    return unit.empty() ? value : unit == "K" ? value * 1e3 : unit == "M" ? value * 1e6 : -1.0;
}
// The row's amounts read: its pair's two and its third amount (kind 0's buy-in pair, two more).
inline std::vector<double> LobbyRowAmounts(const std::string& pair, const std::string& third)
{
    std::vector<double> amounts;
    for (const std::string& shown : { pair, third })
        for (size_t at = 0;;)
        {
            const size_t slash = shown.find('/', at);
            amounts.push_back(LobbyRowAmount(shown.substr(at, slash == std::string::npos ? std::string::npos : slash - at)));
            if (slash == std::string::npos)
                break;
            at = slash + 1;
        }
    return amounts;
}

// The lobby a road passes through lists the rooms the road's game server runs, as its web service
// answers them: in every snapshot of the lobby, each row (a child of a list's rows, named after its
// room) names a room of `server` and shows the players the service's record of the kind's list
// gives it (for a table whose seated players the server counts, which change as players sit, its
// seats: the record read after the road holds the count at its end). A demo row of a room the server does not run could not be joined, and its figures were
// nobody's. A row of a room whose table the server sets the stakes of (gameserver::RoomRowStakes:
// a dealer room's rules, a scripted table's) shows those its list's headings name
// (gameserver::RowFiguresOfKind), abbreviated as the lobby writes amounts: its pair, and its third
// amount (kind 0: its buy-in pair, the least and most buy-in whatever the game; under "Limit",
// kinds 2 to 4, a tenth of the least buy-in, which the kind-4 join takes ten times). "Three card 2" listed blinds
// 10/20 for a table of an ante of 10, and table C's row 100/200 with a limit of 1K for bets of 100
// to 5,000. Answers the number of rows read (0 fails: the check would pass on nothing; a road
// takes a snapshot of its lobby with --snapshot-at once its row shows, whatever moments the
// snapshots of its --snapshot-every catch).
inline size_t ExpectLobbyRowsOfTheServersRooms(const std::vector<Snapshot>& snapshots, const gameserver::GameServerOptions& server,
                                               const gamewebservice::GameWebServiceOptions& web, int32_t kind)
{
    std::map<std::string, std::string> players;
    for (const std::string& record : gamewebservice::LobbyAnsweredRecords(GameLiterals::Lobby::kGameKindNames[kind], GameLiterals::Lobby::kFilterAllA, web))
    {
        std::vector<std::string> fields;
        std::stringstream in(record);
        for (std::string field; std::getline(in, field, ',');)
            fields.push_back(field);
        if (fields.size() > 5)
            players[fields[1]] = fields[5];
    }
    const gameserver::TablesRecord tables = gameserver::ReadTablesFile(web.tablesFile).value_or(gameserver::TablesRecord());
    const auto counted = [&tables](const std::string& room) {
        const auto table = tables.find(room);
        return table != tables.end() && table->second.seated >= 0;
    };
    const auto seatsOf = [](const std::string& players) { return players.substr(std::min(players.find('/'), players.size())); };
    const std::regex row("^/Lobby Canvas/List[0-9]+/" + std::string(Game::kLobbyRowsViewName) + "/" + Game::kLobbyRowsName + "/([^/]+)/Name$");
    size_t read = 0;
    for (const Snapshot& snapshot : snapshots)
        for (const auto& [path, text] : snapshot.texts)
        {
            std::smatch match;
            if (!std::regex_match(path, match, row))
                continue;
            ++read;
            const bool run = std::any_of(server.rooms.begin(), server.rooms.end(), [&text = text](const gameserver::RoomConfig& room) { return room.name == text; });
            EXPECT_TRUE(run) << "frame " << snapshot.frame << ": the lobby lists \"" << text << "\", a room the game server does not run";
            const std::string shown = snapshot.Text(path.substr(0, path.size() - 4) + "Players");
            const auto answered = players.find(text);
            if (run && answered != players.end() && !counted(text))
            {
                EXPECT_EQ(shown, answered->second) << "frame " << snapshot.frame << ": the players of " << text;
            }
            else if (run && answered != players.end())
            {
                EXPECT_EQ(seatsOf(shown), seatsOf(answered->second)) << "frame " << snapshot.frame << ": the seats of " << text;
            }
            const auto room = std::find_if(server.rooms.begin(), server.rooms.end(), [&text = text](const gameserver::RoomConfig& r) { return r.name == text; });
            if (const auto stakes = room != server.rooms.end() ? gameserver::RoomRowStakes(*room) : std::nullopt)
            {
                const std::string at = path.substr(0, path.size() - 4);
                const std::vector<int64_t> figures = gameserver::RowFiguresOfKind(*stakes, kind);
                const std::vector<double> wanted(figures.begin(), figures.end());
                const std::vector<double> read = LobbyRowAmounts(snapshot.Text(at + "Pair"), snapshot.Text(at + (kind == 0 ? "SecondPair" : "AmountC")));
                bool agree = read.size() == wanted.size();
                for (size_t i = 0; agree && i < read.size(); ++i)
                    agree = std::abs(read[i] - wanted[i]) <= wanted[i] * 0.05;
                EXPECT_TRUE(agree) << "frame " << snapshot.frame << ": the row of " << text << " shows \"" << snapshot.Text(at + "Pair") << "\" and \""
                                   << snapshot.Text(at + (kind == 0 ? "SecondPair" : "AmountC")) << "\", its table plays " << figures[0] << "/"
                                   << figures[1] << " and " << figures[2] << (figures.size() > 3 ? "/" + std::to_string(figures[3]) : std::string());
                // Under "Limit" (kinds 2 to 4) the kind-4 join takes ten times the figure for the
                // table's least buy-in: a hold'em row's least buy-in or a banker row's most bet
                // there gave it ten times too much.
                if (kind >= 2 && kind <= 4 && read.size() == 3)
                {
                    EXPECT_NEAR(read[2] * 10.0, double(stakes->leastBuyIn), double(stakes->leastBuyIn) * 0.05)
                        << "frame " << snapshot.frame << ": the limit of " << text << "'s row, \"" << snapshot.Text(at + "AmountC") << "\", for a least buy-in of "
                        << stakes->leastBuyIn;
                }
            }
        }
    EXPECT_GT(read, 0u) << "no snapshot shows a row of the lobby";
    return read;
}

// The lobby's row of `room` shows the figures the room plays by: in every snapshot of the lobby
// that shows it, its pair reads `pair` and its third amount `third` (the figures the room's own
// lines show, which the caller reads from the room's snapshots). Answers how many snapshots
// showed the row (0 fails).
inline size_t ExpectLobbyRowFigures(const std::vector<Snapshot>& snapshots, const std::string& room, const std::string& pair, const std::string& third)
{
    const std::string row = "/Lobby Canvas/List3/" + std::string(Game::kLobbyRowsViewName) + "/" + Game::kLobbyRowsName + "/" + room + "/";
    size_t shown = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        if (snapshot.texts.find(row + "Name") == snapshot.texts.end())
            continue;
        ++shown;
        EXPECT_EQ(snapshot.Text(row + "Pair"), pair) << "frame " << snapshot.frame << ": the stakes of " << room << "'s row";
        EXPECT_EQ(snapshot.Text(row + "AmountC"), third) << "frame " << snapshot.frame << ": the limit of " << room << "'s row";
    }
    EXPECT_GT(shown, 0u) << "no snapshot of the lobby shows the row of " << room;
    return shown;
}

// Every figure a lobby row shows stands under a heading of its list: in every snapshot of the
// lobby, each row text holding a digit lies across (left to right) from a heading its list's
// column header shows, and the header of a list whose heading words are given (a list's number,
// e.g. "3", and its words from the left) reads them. A figure under no heading (a kind-1 row's
// "20" in the number column that only list 0 heads) meant nothing to the player. Answers the
// row figures read (0 fails: the check would pass on nothing).
inline size_t ExpectLobbyRowFiguresHeaded(const std::vector<Snapshot>& snapshots, const std::map<std::string, std::vector<std::string>>& headings = {})
{
    const std::regex rowText("^/Lobby Canvas/(List[0-9]+)/" + std::string(Game::kLobbyRowsViewName) + "/" + Game::kLobbyRowsName + "/[^/]+/[^/]+$");
    const std::regex heading("^/Lobby Canvas/(List[0-9]+)/Columns/[^/]+/Label$");
    size_t read = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        std::map<std::string, std::vector<std::pair<std::array<int, 4>, std::string>>> heads; // list -> its headings, by place
        for (const auto& [path, text] : snapshot.texts)
        {
            std::smatch match;
            const auto rect = snapshot.rects.find(path);
            if (!text.empty() && rect != snapshot.rects.end() && std::regex_match(path, match, heading))
                heads[match[1].str()].emplace_back(rect->second, text);
        }
        for (auto& [list, shown] : heads)
        {
            std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first[0] < b.first[0]; });
            const auto wanted = headings.find(list.substr(4));
            if (wanted == headings.end())
                continue;
            std::vector<std::string> words;
            for (const auto& head : shown)
                words.push_back(head.second);
            EXPECT_EQ(words, wanted->second) << "frame " << snapshot.frame << ": the headings of " << list;
        }
        for (const auto& [path, text] : snapshot.texts)
        {
            std::smatch match;
            if (text.find_first_of("0123456789") == std::string::npos || !std::regex_match(path, match, rowText))
                continue;
            const auto rect = snapshot.rects.find(path);
            if (rect == snapshot.rects.end())
                continue;
            ++read;
            const std::vector<std::pair<std::array<int, 4>, std::string>>& shown = heads[match[1].str()];
            const bool headed = std::any_of(shown.begin(), shown.end(), [&rect](const auto& head) {
                return std::min(head.first[2], rect->second[2]) > std::max(head.first[0], rect->second[0]);
            });
            EXPECT_TRUE(headed) << "frame " << snapshot.frame << ": " << path << " shows \"" << text << "\" under no heading";
        }
    }
    EXPECT_GT(read, 0u) << "no snapshot shows a row's figure in the lobby";
    return read;
}

// No snapshot's text leaves the screen (TextsOffTheScreen), each fault reported with its frame; a
// run none of whose snapshots has both a screen and a text fails, as the check would pass on
// nothing. Texts under a path of `sliding` (a menu that slides in from the screen's edge, caught
// in a snapshot mid-slide) are not judged.
inline void ExpectTextsOnTheScreen(const std::vector<Snapshot>& snapshots, const std::vector<std::string>& sliding = {})
{
    size_t judged = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        const bool screen = std::any_of(snapshot.layout.begin(), snapshot.layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
        judged += screen && !snapshot.texts.empty() ? 1 : 0;
        for (const std::string& fault : TextsOffTheScreen(snapshot, sliding))
            ADD_FAILURE() << "frame " << snapshot.frame << ": " << fault;
    }
    EXPECT_TRUE(snapshots.empty() || judged > 0) << "no snapshot has both a screen and a text";
}

// No graphic whose path matches `hidden` shows in a snapshot that shows one matching `shown` (a
// table's action buttons while its between-hands notice shows), each fault reported with its frame;
// returns the snapshots that showed one matching `shown`.
inline int ExpectNoneShownWhile(const std::vector<Snapshot>& snapshots, const std::string& shown, const std::string& hidden)
{
    const std::regex whilePattern(shown), nonePattern(hidden);
    int seen = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        const auto matching = [&snapshot](const std::regex& pattern) {
            const auto found = std::find_if(snapshot.rects.begin(), snapshot.rects.end(), [&](const auto& rect) { return std::regex_match(rect.first, pattern); });
            return found == snapshot.rects.end() ? std::string() : found->first;
        };
        const std::string during = matching(whilePattern);
        if (during.empty())
            continue;
        ++seen;
        const std::string fault = matching(nonePattern);
        EXPECT_TRUE(fault.empty()) << "frame " << snapshot.frame << ": " << fault << " shows while " << during << " does";
    }
    return seen;
}


// Every graphic whose path matches the pattern lies within the screen in each snapshot that shows
// it (a winner's trophy at the screen's edge was cut), each fault reported with its frame; returns
// the snapshots that showed one.
inline int ExpectGraphicsOnTheScreen(const std::vector<Snapshot>& snapshots, const std::string& pattern)
{
    const std::regex picked(pattern);
    int shown = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        const auto screen = std::find_if(snapshot.layout.begin(), snapshot.layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
        if (screen == snapshot.layout.end())
            continue;
        const long height = screen->rect.top;
        bool any = false;
        for (const auto& [path, box] : snapshot.rects)
        {
            if (!std::regex_match(path, picked))
                continue;
            any = true;
            // The layout's rectangles are y up from the lower left corner.
            const ScreenRect at{ box[0], height - box[3], box[2], height - box[1] };
            EXPECT_TRUE(at.Within(screen->rect)) << "frame " << snapshot.frame << ": " << path << " at " << box[0] << " " << box[1] << " " << box[2] << " " << box[3]
                                                 << " leaves the screen";
        }
        shown += any ? 1 : 0;
    }
    return shown;
}

// Whether two window rectangles (left, top, right, bottom) share more than an edge.
inline bool RectsOverlap(const std::array<int, 4>& p, const std::array<int, 4>& q) { return p[0] < q[2] && q[0] < p[2] && p[1] < q[3] && q[1] < p[3]; }

inline std::string RectText(const std::array<int, 4>& r)
{
    return std::to_string(r[0]) + " " + std::to_string(r[1]) + " " + std::to_string(r[2]) + " " + std::to_string(r[3]);
}

// Every rectangle the graphic at path has in the snapshots that show it: the places a road shows
// it in (one for a part that never moves), to judge against another part's places where the two
// may show together at any moment, whether or not a snapshot caught them together.
inline std::set<std::array<int, 4>> PlacesShown(const std::vector<Snapshot>& snapshots, const std::string& path)
{
    std::set<std::array<int, 4>> places;
    for (const Snapshot& snapshot : snapshots)
        if (const auto found = snapshot.rects.find(path); found != snapshot.rects.end())
            places.insert(found->second);
    return places;
}

// Whether a check needs at least one snapshot to show what it judges (it would pass on nothing),
// or what it judges may rightly never show in a road (a hand name needs a showdown, which a road
// of few hands may not reach).
enum class PairSeen { Required, Optional };

// Every win line a snapshot shows (the text at each path of `lines`) names its two figures, the
// hand's win over the seat's stack ("20 won" over "2,005 chips"; bare, "20 / 2,005" read as a
// fraction), each fault reported with its frame; at least one must be read, as the check would
// pass on nothing.
inline void ExpectWinLinesNamed(const std::vector<Snapshot>& snapshots, const std::vector<std::string>& lines, PairSeen seen = PairSeen::Required)
{
    // The snapshot writes a line break as a backslash and an "n".
    const std::regex named(R"(^[0-9,]+ won\\n[0-9,]+ chips$)");
    size_t read = 0;
    for (const Snapshot& snapshot : snapshots)
        for (const std::string& path : lines)
            if (const std::string line = snapshot.Text(path); !line.empty())
            {
                ++read;
                EXPECT_TRUE(std::regex_match(line, named)) << "frame " << snapshot.frame << ": " << path << " reads \"" << line << "\"";
            }
    if (seen == PairSeen::Required)
    {
        EXPECT_GT(read, 0u) << "no win line read";
    }
}

// Every object a pool was handed went back to the pool that spawned it: a pool refuses one it did
// not spawn with a warning in the Player's log, and the object (a chip, a card) stays where it
// was, on the felt into the next round.
inline void ExpectNoPoolRefused(const std::string& output)
{
    const size_t refused = output.find(" is not an instance of this pool");
    EXPECT_EQ(refused, std::string::npos) << output.substr(output.rfind('\n', refused == std::string::npos ? 0 : refused) + 1, 120) << " (and "
                                          << (refused == std::string::npos ? 0 : std::count(output.begin() + long(refused), output.end(), '\n')) << " lines after)";
}

// The snapshots in the order the run took them.
inline std::vector<const Snapshot*> InFrameOrder(const std::vector<Snapshot>& snapshots)
{
    std::vector<const Snapshot*> ordered;
    for (const Snapshot& shot : snapshots)
        ordered.push_back(&shot);
    std::sort(ordered.begin(), ordered.end(), [](const Snapshot* a, const Snapshot* b) { return a->frame < b->frame; });
    return ordered;
}

// The rectangles the letters of the text at `path` drew in (its "glyphs" layout lines, y up; none
// for an image), in the layout's order.
inline std::vector<ScreenRect> GlyphRects(const Snapshot& snapshot, const std::string& path)
{
    std::vector<ScreenRect> glyphs;
    for (const LayoutLine& line : snapshot.layout)
        if (line.kind == "glyphs" && line.path == path)
            glyphs.push_back(line.rect);
    return glyphs;
}

// How big a text's drawn letters must be: at least minWidth across and minHeight high, and no
// higher than maxHeight (one line: a text wrapped onto a second line draws taller).
struct GlyphBounds
{
    int minWidth = 0;
    int minHeight = 0;
    int maxHeight = 1 << 20;
};

// Every snapshot's drawn texts whose path matches `pattern` against the bounds; each fault names
// the frame, the path, its text and its letters' rectangle. Returns how many texts were read.
inline size_t ExpectGlyphsWithin(const std::vector<Snapshot>& snapshots, const std::string& pattern, const GlyphBounds& bounds)
{
    const std::regex paths(pattern);
    size_t read = 0;
    for (const Snapshot& snapshot : snapshots)
        for (const LayoutLine& line : snapshot.layout)
        {
            if (line.kind != "glyphs" || !std::regex_match(line.path, paths))
                continue;
            ++read;
            const int width = line.rect.right - line.rect.left, height = line.rect.top - line.rect.bottom;
            EXPECT_TRUE(width >= bounds.minWidth && height >= bounds.minHeight && height <= bounds.maxHeight)
                << "frame " << snapshot.frame << ": " << line.path << " \"" << snapshot.Text(line.path) << "\" drawn " << width << " x " << height << " at "
                << line.rect.Text();
        }
    return read;
}

// Whether `earlier` showed the graphic at `path` as `now` shows it in the rectangle `box`: a
// graphic of that path in that rectangle (of a pool's clones, which share a path, any one), the
// same text, its letters drawn in the same rectangles. A text's rectangle is its box, which keeps
// its place and size when its word changes, so the box alone cannot tell a new word.
inline bool ShowsAlike(const Snapshot& earlier, const Snapshot& now, const std::string& path, const std::array<int, 4>& box)
{
    return std::any_of(earlier.graphics.begin(), earlier.graphics.end(), [&](const auto& graphic) { return graphic.first == path && graphic.second == box; }) &&
           earlier.Text(path) == now.Text(path) && GlyphRects(earlier, path) == GlyphRects(now, path);
}

// How many snapshots in a row, the judged one the last, must show a graphic alike (ShowsAlike) for
// it to be judged at rest. Two are not enough: the servers' bots act on their own clock, so a seat's word
// can pop in again (or another word in its box) at the same point of its pop in the next snapshot,
// and a tween started anew can catch a graphic in the same place; the same again over a second
// pair of snapshots asks for that coincidence twice over, at the same point of the same word.
constexpr size_t kAtRestSnapshots = 3;

// Whether the graphic at `path`, drawn in the rectangle `box` in the snapshot ordered[at] (the
// snapshots in frame order: InFrameOrder), lies at rest: the kAtRestSnapshots - 1 snapshots before
// it show it alike (ShowsAlike). One caught in flight, popping in larger than it settles, or
// replaced (a new word in the same box) changed in between; the first snapshots are not judged.
inline bool LiesAtRest(const std::vector<const Snapshot*>& ordered, size_t at, const std::string& path, const std::array<int, 4>& box,
                       size_t restSnapshots = kAtRestSnapshots)
{
    if (at >= ordered.size() || at + 1 < restSnapshots)
        return false;
    for (size_t back = 1; back < restSnapshots; ++back)
        if (!ShowsAlike(*ordered[at - back], *ordered[at], path, box))
            return false;
    return true;
}

// Whether the text at `path` of the snapshot ordered[at] lies at rest (LiesAtRest), in the box its
// graphic has there; one without a box is not.
inline bool TextLiesAtRest(const std::vector<const Snapshot*>& ordered, size_t at, const std::string& path)
{
    if (at >= ordered.size())
        return false;
    const auto box = ordered[at]->rects.find(path);
    return box != ordered[at]->rects.end() && LiesAtRest(ordered, at, path, box->second);
}

// The graphics of the snapshot ordered[at] whose path holds `part` and that lie at rest
// (LiesAtRest).
inline std::vector<std::pair<std::string, std::array<int, 4>>> AtRest(const std::vector<const Snapshot*>& ordered, size_t at, const std::string& part)
{
    std::vector<std::pair<std::string, std::array<int, 4>>> resting;
    if (at >= ordered.size())
        return resting;
    for (const auto& graphic : ordered[at]->graphics)
        if (graphic.first.find(part) != std::string::npos && LiesAtRest(ordered, at, graphic.first, graphic.second))
            resting.push_back(graphic);
    return resting;
}

// What lies on the table stays on it and off what a player reads there: over the snapshots in
// frame order, each graphic whose path holds `lying` (a pool's chips) and that lies at rest
// (AtRest: not caught in flight) lies within the
// graphic at path `area` (the felt) and overlaps no graphic whose path holds one of `covered`
// (the dealt cards, the plates). At least one graphic must be seen at rest, as the check would
// pass on nothing.
inline void ExpectLyingClearOf(const std::vector<Snapshot>& snapshots, const std::string& lying, const std::string& area, const std::vector<std::string>& covered)
{
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    size_t resting = 0;
    for (size_t i = 0; i < ordered.size(); ++i)
        for (const auto& [path, box] : AtRest(ordered, i, lying))
        {
            ++resting;
            const auto bound = ordered[i]->rects.find(area);
            EXPECT_TRUE(bound != ordered[i]->rects.end() && box[0] >= bound->second[0] && box[1] >= bound->second[1] && box[2] <= bound->second[2] &&
                        box[3] <= bound->second[3])
                << "frame " << ordered[i]->frame << ": " << path << " (" << RectText(box) << ") lies off " << area;
            for (const auto& graphic : ordered[i]->graphics)
            {
                const std::string& other = graphic.first;
                const std::array<int, 4>& otherBox = graphic.second;
                if (std::none_of(covered.begin(), covered.end(), [&other](const std::string& part) { return other.find(part) != std::string::npos; }))
                    continue;
                EXPECT_FALSE(RectsOverlap(box, otherBox))
                    << "frame " << ordered[i]->frame << ": " << path << " (" << RectText(box) << ") lies over " << other << " (" << RectText(otherBox) << ")";
            }
        }
    EXPECT_GT(resting, 0u) << "nothing seen lying";
}

// Every graphic whose whole path matches `laid` (a seat's card slots, the cards laid in them)
// lies on the felt of the table's picture at path `table` (Kit::kTableFelt: the green inside its
// rim, whose ends are half circles), in every snapshot that shows the table: a card across the rim
// lies half off the table. At least one graphic must be judged, as the check would pass on nothing.
inline void ExpectLaidOnTheFelt(const std::vector<Snapshot>& snapshots, const std::string& table, const std::string& laid)
{
    const std::regex pattern(laid);
    const auto real = [](const std::array<int, 4>& r) { return std::array<float, 4>{ float(r[0]), float(r[1]), float(r[2]), float(r[3]) }; };
    size_t judged = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        const auto felt = snapshot.rects.find(table);
        if (felt == snapshot.rects.end())
            continue;
        for (const auto& [path, box] : snapshot.graphics)
            if (std::regex_match(path, pattern))
            {
                ++judged;
                EXPECT_TRUE(Game::tablefelt::LiesOnTheFelt(real(box), real(felt->second)))
                    << "frame " << snapshot.frame << ": " << path << " (" << RectText(box) << ") crosses the rim of " << table << " (" << RectText(felt->second) << ")";
            }
    }
    EXPECT_GT(judged, 0u) << "nothing laid on " << table << " was seen";
}

// Each seat's payout line under its plate (`seats` + the seat's index + "/Payout/PayoutText", for
// `count` seats) is a figure with its caption after it ("900" and "won"; bare, the figure under a
// plate read as nothing). A table's bank seat (`bankSeat`, none when -1) may carry a caption of
// its own (`bankCaption`: its figure is a take, not a gain). Returns how many payout lines were read.
inline size_t ExpectPayoutsCaptioned(const Snapshot& snapshot, const std::string& seats, int count, int bankSeat = -1, const std::string& bankCaption = std::string())
{
    size_t read = 0;
    for (int seat = 0; seat < count; ++seat)
    {
        const std::string path = seats + std::to_string(seat) + "/Payout/PayoutText";
        if (const std::string payout = snapshot.Text(path); !payout.empty())
        {
            ++read;
            EXPECT_TRUE(std::regex_match(payout, std::regex("[0-9,]+"))) << "frame " << snapshot.frame << ": seat " << seat << "'s payout reads \"" << payout << "\"";
            EXPECT_EQ(snapshot.Text(path + "/Caption"), seat == bankSeat ? bankCaption : std::string("won")) << "frame " << snapshot.frame << ": seat " << seat << "'s payout " << payout << " shows bare";
        }
    }
    return read;
}

// Each seat's hand value badge (`seats` + the seat's index + "/Value", for `count` seats) reads a
// figure over its word, and the word agrees with it: "1 point", "0 points", "7 points" (a value
// of one read "1 points"). Returns how many badges were read.
inline size_t ExpectHandValuesWorded(const Snapshot& snapshot, const std::string& seats, int count)
{
    size_t read = 0;
    for (int seat = 0; seat < count; ++seat)
    {
        const std::string path = seats + std::to_string(seat) + "/Value";
        const std::string value = snapshot.Text(path + "/Text");
        if (value.empty())
            continue;
        ++read;
        EXPECT_TRUE(std::regex_match(value, std::regex("-?[0-9]+"))) << "frame " << snapshot.frame << ": seat " << seat << "'s hand value reads \"" << value << "\"";
        const std::string word = value == "1" || value == "-1" ? "point" : "points";
        EXPECT_EQ(snapshot.Text(path + "/Caption"), word) << "frame " << snapshot.frame << ": seat " << seat << "'s hand value " << value;
    }
    return read;
}

// Where a text drew, as a window rectangle (left, top, right, bottom): its glyphs' rectangle when
// the snapshot's layout has one (a text that overflows its box draws past it), else its box.
inline std::array<int, 4> DrawnTextRect(const Snapshot& snapshot, const std::string& path, const std::array<int, 4>& box)
{
    const auto screen = std::find_if(snapshot.layout.begin(), snapshot.layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
    const auto glyphs = std::find_if(snapshot.layout.begin(), snapshot.layout.end(), [&path](const LayoutLine& l) { return l.kind == "glyphs" && l.path == path; });
    if (screen == snapshot.layout.end() || glyphs == snapshot.layout.end())
        return box;
    const ScreenRect& g = glyphs->rect;
    return { int(g.left), int(screen->rect.top - g.top), int(g.right), int(screen->rect.top - g.bottom) };
}

// A plate's texts end inside it: in every snapshot that shows the plate's graphic (plate), each of
// the texts (paths) it shows draws within the plate's rectangle (DrawnTextRect), a pixel of
// rounding allowed. Judged where the plate and the text show as in the snapshot before (a plate
// caught growing in, or a figure in the frame it changes, before the layout follows, is not its
// laid-out place). At least one snapshot must show the plate with a text, as the check would pass
// on nothing.
inline void ExpectTextsInsidePlate(const std::vector<Snapshot>& snapshots, const std::string& plate, const std::vector<std::string>& texts)
{
    size_t compared = 0;
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    for (size_t at = 1; at < ordered.size(); ++at)
    {
        const Snapshot& snapshot = *ordered[at];
        const Snapshot& before = *ordered[at - 1];
        const auto outer = snapshot.rects.find(plate);
        const auto outerBefore = before.rects.find(plate);
        if (outer == snapshot.rects.end() || outerBefore == before.rects.end() || outerBefore->second != outer->second)
            continue;
        for (const std::string& path : texts)
        {
            const auto inner = snapshot.rects.find(path);
            const auto innerBefore = before.rects.find(path);
            if (inner == snapshot.rects.end() || snapshot.Text(path).empty() || innerBefore == before.rects.end() || innerBefore->second != inner->second ||
                before.Text(path) != snapshot.Text(path))
                continue;
            ++compared;
            const std::array<int, 4> p = DrawnTextRect(snapshot, path, inner->second);
            const std::array<int, 4>& q = outer->second;
            EXPECT_TRUE(p[0] >= q[0] - 1 && p[1] >= q[1] - 1 && p[2] <= q[2] + 1 && p[3] <= q[3] + 1)
                << "frame " << snapshot.frame << ": " << path << " (\"" << snapshot.Text(path) << "\" at " << RectText(p) << ") runs past its plate " << plate << " ("
                << RectText(q) << ")";
        }
    }
    EXPECT_GT(compared, 0u) << "no snapshot shows " << plate << " with its texts";
}

// The player header's balance line (its coin and amount) on the interface canvas, by path.
inline std::vector<std::string> HeaderBalanceParts() { return { "/Interface/Balance/Coin", "/Interface/Balance/Caption", "/Interface/Balance/Amount" }; }

// A panel that must leave the play in view: over the snapshots that show the panel's own graphic
// at panelPath, it overlaps (by more than a pixel each way) no graphic whose path begins with one
// of play (a text with nothing written draws nothing and is not judged), and no graphic whose
// path begins with one of never shows with it at all (a dialog opened over it). The count of
// snapshots that showed the panel.
inline int ExpectPanelClearOfPlay(const std::vector<Snapshot>& snapshots, const std::string& panelPath, const std::vector<std::string>& play,
                                  const std::vector<std::string>& never)
{
    constexpr int kGrazing = 1;
    auto under = [](const std::string& path, const std::vector<std::string>& roots) {
        return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return path.rfind(root, 0) == 0; });
    };
    int shown = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        const auto panel = snapshot.rects.find(panelPath);
        if (panel == snapshot.rects.end())
            continue;
        ++shown;
        const std::array<int, 4>& p = panel->second;
        for (const auto& [path, at] : snapshot.rects)
        {
            if (under(path, never))
                ADD_FAILURE() << "frame " << snapshot.frame << ": " << path << " shows over " << panelPath;
            const auto text = snapshot.texts.find(path);
            const bool blank = text != snapshot.texts.end() && text->second.empty();
            if (!blank && under(path, play) && std::min(p[2], at[2]) - std::max(p[0], at[0]) > kGrazing && std::min(p[3], at[3]) - std::max(p[1], at[1]) > kGrazing)
                ADD_FAILURE() << "frame " << snapshot.frame << ": " << panelPath << " (" << p[0] << " " << p[1] << " " << p[2] << " " << p[3] << ") covers " << path
                              << " (" << at[0] << " " << at[1] << " " << at[2] << " " << at[3] << ")";
        }
    }
    return shown;
}

// A panel whose texts stay on it: over the snapshots that show the panel's own graphic at
// panelPath, the glyphs each text under it drew (its "glyphs" layout line, which runs past the
// text's box when the text overflows it) lie within the panel's rectangle, a pixel of rounding
// allowed, and cover (by more than a pixel each way) no graphic at a path of clearOf (the
// panel's close button). The count of snapshots that showed the panel with a text drawn on it.
inline int ExpectTextsInsidePanel(const std::vector<Snapshot>& snapshots, const std::string& panelPath, const std::vector<std::string>& clearOf = {})
{
    constexpr long kGrazing = 1;
    int shown = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        const auto panel = snapshot.rects.find(panelPath);
        const auto screen = std::find_if(snapshot.layout.begin(), snapshot.layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
        if (panel == snapshot.rects.end() || screen == snapshot.layout.end())
            continue;
        // The rects are window pixels from the upper left, the layout's y up from the lower left.
        const auto upward = [&screen](const std::array<int, 4>& r) { return ScreenRect{ r[0], screen->rect.top - r[3], r[2], screen->rect.top - r[1] }; };
        const ScreenRect outer = upward(panel->second);
        bool drawn = false;
        for (const LayoutLine& line : snapshot.layout)
        {
            if (line.kind != "glyphs" || line.path.rfind(panelPath + "/", 0) != 0)
                continue;
            drawn = true;
            const ScreenRect& g = line.rect;
            const std::string where = "frame " + std::to_string(snapshot.frame) + ": " + line.path + " (\"" + snapshot.Text(line.path) + "\") draws at " + g.Text() + " (y up)";
            EXPECT_TRUE(g.Within(outer)) << where << ", past its panel " << panelPath << " at " << outer.Text();
            for (const std::string& other : clearOf)
                if (const auto at = snapshot.rects.find(other); at != snapshot.rects.end())
                {
                    const ScreenRect o = upward(at->second);
                    EXPECT_FALSE(std::min(g.right, o.right) - std::max(g.left, o.left) > kGrazing && std::min(g.top, o.top) - std::max(g.bottom, o.bottom) > kGrazing)
                        << where << ", over " << other << " at " << o.Text();
                }
        }
        shown += drawn ? 1 : 0;
    }
    return shown;
}

// A kit colour as the picture's bytes.
inline std::array<int, 3> ColourBytes(float r, float g, float b) { return { int(std::lround(r * 255.0f)), int(std::lround(g * 255.0f)), int(std::lround(b * 255.0f)) }; }

// A result banner's line as a player reads it: a banner shows fully opaque for seconds before it
// fades, so the first snapshot of every run of snapshots in which the banner's text (the path
// ending in pathEnd) shows (its object active) must draw a line in the text's colour: at least
// minPixels pixels of its rectangle within 60 (summed over the channels) of colour. A text left
// transparent by the last banner's fade draws none: the plate alone. Returns the showings seen.
inline size_t ExpectBannerLinesDrawn(const std::vector<Snapshot>& snapshots, const std::string& pathEnd, const std::array<int, 3>& colour, int minPixels = 20)
{
    const auto ends = [&](const std::string& path) {
        return path.size() >= pathEnd.size() && path.compare(path.size() - pathEnd.size(), pathEnd.size(), pathEnd) == 0;
    };
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    size_t showings = 0;
    bool showing = false;
    for (const Snapshot* shot : ordered)
    {
        const auto rect = std::find_if(shot->rects.begin(), shot->rects.end(), [&](const auto& entry) { return ends(entry.first); });
        const bool shown = rect != shot->rects.end() && !shot->Text(rect->first).empty();
        const bool first = shown && !showing;
        showing = shown;
        if (!first)
            continue;
        ++showings;
        imagecheck::Image picture;
        if (!imagecheck::ReadPng(shot->picture, picture))
        {
            ADD_FAILURE() << "no picture " << shot->picture;
            continue;
        }
        const std::array<int, 4>& r = rect->second;
        int drawn = 0;
        for (int y = std::max(0, r[1]); y < std::min(picture.height, r[3]); ++y)
            for (int x = std::max(0, r[0]); x < std::min(picture.width, r[2]); ++x)
            {
                const uint8_t* p = picture.Pixel(x, y);
                drawn += std::abs(p[0] - colour[0]) + std::abs(p[1] - colour[1]) + std::abs(p[2] - colour[2]) <= 60 ? 1 : 0;
            }
        EXPECT_GE(drawn, minPixels) << rect->first << " (\"" << shot->Text(rect->first) << "\"), shown from frame " << shot->frame << ", draws its line in "
                                    << drawn << " pixels";
    }
    return showings;
}

// Where ExpectTextsContrastWithTheirPlates reads a text: its whole box, or its drawn letters and
// two pixels round them (a box that takes in its plate's rim reads the rim as contrast).
enum class ContrastRead
{
    TheBox,
    AroundTheLetters,
};

// A text as a player reads it on its plate: in every snapshot that shows a text whose path
// matches `pattern`, the tenth of its box's pixels farthest in brightness from the box's middle
// brightness (the plate's) lie on average at least minContrast (of 255) from it. A dark figure
// on a red badge read as a smudge. Returns the texts read.
inline size_t ExpectTextsContrastWithTheirPlates(const std::vector<Snapshot>& snapshots, const std::string& pattern, int minContrast,
                                                 ContrastRead where = ContrastRead::TheBox)
{
    const std::regex paths(pattern);
    size_t read = 0;
    for (const Snapshot& shot : snapshots)
    {
        imagecheck::Image picture;
        bool loaded = false;
        for (const auto& [path, box] : shot.rects)
        {
            if (!std::regex_match(path, paths) || shot.Text(path).empty())
                continue;
            std::array<int, 4> r = box;
            if (where == ContrastRead::AroundTheLetters)
            {
                r = DrawnTextRect(shot, path, box);
                r = { r[0] - 2, r[1] - 2, r[2] + 2, r[3] + 2 };
            }
            if (!loaded && !(loaded = imagecheck::ReadPng(shot.picture, picture)))
            {
                ADD_FAILURE() << "no picture " << shot.picture;
                break;
            }
            std::vector<int> brightness;
            for (int y = std::max(0, r[1]); y < std::min(picture.height, r[3]); ++y)
                for (int x = std::max(0, r[0]); x < std::min(picture.width, r[2]); ++x)
                {
                    const uint8_t* p = picture.Pixel(x, y);
                    brightness.push_back((54 * p[0] + 183 * p[1] + 19 * p[2]) / 256);
                }
            if (brightness.size() < 20)
                continue;
            ++read;
            std::vector<int> sorted = brightness;
            std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
            const int plate = sorted[sorted.size() / 2];
            std::vector<int> away;
            for (int b : brightness)
                away.push_back(std::abs(b - plate));
            std::sort(away.rbegin(), away.rend());
            const size_t tenth = std::max<size_t>(1, away.size() / 10);
            long sum = 0;
            for (size_t i = 0; i < tenth; ++i)
                sum += away[i];
            EXPECT_GE(sum / long(tenth), minContrast) << "frame " << shot.frame << ": " << path << " (\"" << shot.Text(path) << "\") at " << RectText(r)
                                                      << " stands out from its plate by " << sum / long(tenth);
        }
    }
    return read;
}

// A ticker (a bubble whose one line is wider than its plate) as a player reads it: in every
// snapshot that shows a text under the bubble's path, a mask under the bubble clips that text
// and lies within the bubble's plate (a line drawn past the plate over what is round it is the
// fault), and the text's place changes from the first such snapshot to a later one (it scrolls
// through the mask rather than standing cut off). The count of snapshots that showed the text.
inline size_t ExpectTickerScrolls(const std::vector<Snapshot>& snapshots, const std::string& bubblePath)
{
    const std::string under = bubblePath + "/";
    size_t shown = 0;
    bool moved = false;
    std::array<int, 4> first{};
    for (const Snapshot* shot : InFrameOrder(snapshots))
    {
        const auto text = std::find_if(shot->rects.begin(), shot->rects.end(),
                                       [&](const auto& entry) { return entry.first.rfind(under, 0) == 0 && !shot->Text(entry.first).empty(); });
        const auto plate = shot->rects.find(bubblePath);
        const auto screen = std::find_if(shot->layout.begin(), shot->layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
        if (text == shot->rects.end() || plate == shot->rects.end() || screen == shot->layout.end())
            continue;
        const std::string& path = text->first;
        const long height = screen->rect.top;
        // The layout's rectangles are y up from the lower left corner, the graphics' y down.
        const ScreenRect platePlace{ plate->second[0], height - plate->second[3], plate->second[2], height - plate->second[1] };
        const auto mask = std::find_if(shot->layout.begin(), shot->layout.end(), [&](const LayoutLine& l) {
            return l.kind == "mask" && l.path.rfind(under, 0) == 0 && path.rfind(l.path + "/", 0) == 0;
        });
        if (mask == shot->layout.end())
            ADD_FAILURE() << "frame " << shot->frame << ": no mask clips " << path << " (\"" << shot->Text(path) << "\")";
        else
            EXPECT_TRUE(mask->rect.Within(platePlace)) << "frame " << shot->frame << ": the mask " << mask->path << " lets " << path << " show past its plate";
        if (shown == 0)
            first = text->second;
        moved = moved || text->second != first;
        ++shown;
    }
    EXPECT_TRUE(shown < 2 || moved) << bubblePath << ": its text stands still over " << shown << " snapshots";
    return shown;
}

// A tap at a canvas point (from the centre, y up) of the 640 x 480 screen, at the moment.
inline std::string TapAt(float x, float y, const char* moment)
{
    return std::to_string(int(320.0f + x)) + "," + std::to_string(int(240.0f - y)) + moment;
}
// The mean channel difference between two shots over a canvas rectangle (centre from the canvas's
// centre, y up), inset from its edges by the insets.
inline double RegionChange(const imagecheck::Image& a, const imagecheck::Image& b, float x, float y, float width, float height, int insetX = 4,
                    int insetY = 4)
{
    const int centreX = a.width / 2 + int(x);
    const int centreY = a.height / 2 - int(y);
    const int halfWidth = int(width / 2.0f) - insetX;
    const int halfHeight = int(height / 2.0f) - insetY;
    double sum = 0.0;
    int count = 0;
    for (int py = centreY - halfHeight; py <= centreY + halfHeight; ++py)
        for (int px = centreX - halfWidth; px <= centreX + halfWidth; ++px)
            for (int c = 0; c < 3; ++c, ++count)
                sum += std::abs(int(a.Pixel(px, py)[c]) - int(b.Pixel(px, py)[c]));
    return count == 0 ? 0.0 : sum / count;
}

// The screen point (from the canvas's centre) of a control anchored at the lower right corner by
// its lower right corner's offset and size.
inline std::pair<float, float> LowerRightCentre(const float (&at)[4])
{
    return { 320.0f + at[0] - at[2] / 2.0f, -240.0f + at[1] + at[3] / 2.0f };
}

// A label's amount ("1,980"): the digits without the thousands' commas; -1 when it is none.
inline int64_t LabelAmount(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (c != ',')
            digits += c;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return -1;
    return std::strtoll(digits.c_str(), nullptr, 10);
}

// The cards a road can judge by their colour: under cardsPrefix, each graphic named by its card
// (a rank then a suit letter, as the older tables name their faces) shows red ink when its suit
// is red ("h", "d") and none when black ("c", "s"): a face drawn in a suit of the other colour
// than the card named is a fault. Judged only where no graphic of a hand's result shows (a path
// result matches: its cards are dimmed then) and on cards that lie still since the snapshot before
// with no other graphic drawn over them (a chip flying past to the pot). The count of cards
// judged.
inline size_t ExpectCardsDrawnInTheirSuitsColour(const std::vector<Snapshot>& snapshots, const std::string& cardsPrefix, const std::regex& result)
{
    const std::regex named("(10|[2-9JQKA])([shcd])");
    size_t judged = 0;
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    for (size_t i = 1; i < ordered.size(); ++i)
    {
        const Snapshot& snapshot = *ordered[i];
        if (std::any_of(snapshot.rects.begin(), snapshot.rects.end(), [&](const auto& shown) { return std::regex_match(shown.first, result); }))
            continue;
        imagecheck::Image picture;
        bool read = false;
        for (const auto& [path, r] : snapshot.rects)
        {
            std::smatch card;
            const std::string name = path.rfind(cardsPrefix, 0) == 0 ? path.substr(cardsPrefix.size()) : std::string();
            if (!std::regex_match(name, card, named))
                continue;
            const auto before = ordered[i - 1]->rects.find(path);
            if (before == ordered[i - 1]->rects.end() || before->second != r)
                continue;
            // The graphics come in drawing order: one after the card (not its own part) that meets
            // it is drawn over it.
            const auto self = std::find_if(snapshot.graphics.begin(), snapshot.graphics.end(), [&path = path](const auto& g) { return g.first == path; });
            const bool covered = self != snapshot.graphics.end() && std::any_of(std::next(self), snapshot.graphics.end(), [&path = path, &r = r](const auto& g) {
                                     return g.first.rfind(path + "/", 0) != 0 && g.second[0] < r[2] && r[0] < g.second[2] && g.second[1] < r[3] &&
                                            r[1] < g.second[3];
                                 });
            if (covered)
                continue;
            if (!read && !(read = imagecheck::ReadPng(snapshot.picture, picture)))
            {
                ADD_FAILURE() << "frame " << snapshot.frame << ": no picture " << snapshot.picture;
                return judged;
            }
            int red = 0;
            for (int y = std::max(0, r[1]); y < std::min(picture.height, r[3]); ++y)
                for (int x = std::max(0, r[0]); x < std::min(picture.width, r[2]); ++x)
                {
                    const uint8_t* px = picture.Pixel(x, y);
                    red += px[0] > 150 && px[1] < 90 && px[2] < 90 ? 1 : 0;
                }
            const bool redSuit = card[2] == "h" || card[2] == "d";
            const int area = std::max(1, (r[2] - r[0]) * (r[3] - r[1]));
            // A red pip covers well over a twentieth of a face; a black face shows no red ink.
            if (redSuit)
                EXPECT_GT(red * 40, area) << "frame " << snapshot.frame << ": " << path << " named red draws no red (" << red << " red pixels)";
            else
                EXPECT_LT(red * 200, area) << "frame " << snapshot.frame << ": " << path << " named black draws red (" << red << " red pixels)";
            ++judged;
        }
    }
    return judged;
}

// A seat's top-up choices: over the snapshots that show the panel's own graphic at panelPath,
// every amount on its choices (the labels at choicePaths) raises the stack shown at stackPath,
// each of its parts (partPaths) lies inside the panel, and no graphic under a path of result (a
// hand's result: its name, the winners' lines) shows with it. The count of snapshots that
// showed the panel.
inline int ExpectTopUpOffersFitThePlay(const std::vector<Snapshot>& snapshots, const std::string& panelPath, const std::vector<std::string>& choicePaths,
                                       const std::string& stackPath, const std::vector<std::string>& partPaths, const std::vector<std::string>& result)
{
    for (const Snapshot& snapshot : snapshots)
    {
        const auto panel = snapshot.rects.find(panelPath);
        if (panel == snapshot.rects.end())
            continue;
        const std::string where = "frame " + std::to_string(snapshot.frame) + ": ";
        const int64_t stack = LabelAmount(snapshot.Text(stackPath));
        for (const std::string& choice : choicePaths)
        {
            const int64_t amount = LabelAmount(snapshot.Text(choice));
            EXPECT_FALSE(stack >= 0 && amount >= 0 && amount <= stack)
                << where << choice << " offers a top-up to " << snapshot.Text(choice) << " with the stack at " << snapshot.Text(stackPath);
        }
        const std::array<int, 4>& p = panel->second;
        for (const std::string& part : partPaths)
            if (const auto at = snapshot.rects.find(part); at != snapshot.rects.end())
            {
                const std::array<int, 4>& r = at->second;
                EXPECT_TRUE(r[0] >= p[0] && r[1] >= p[1] && r[2] <= p[2] && r[3] <= p[3])
                    << where << part << " " << RectText(r) << " crosses its panel's edge " << RectText(p);
            }
    }
    return ExpectPanelClearOfPlay(snapshots, panelPath, {}, result);
}

// What a table screen shows of its hands, by path: the hand number's label and the text before
// the number, and by the server's seat index each seat's chips label and the paths its dealt
// cards' graphics lie under (their faces, their backs).
struct SeatShown
{
    std::string chips;
    std::vector<std::string> cards;
};
// A table with a hand-name banner names its text's path and the path its board's cards lie under;
// its hand results (a seat's win, payout or net line) are the texts whose paths end in `results`.
struct TableHandsShown
{
    std::string handNumber;
    std::string numberPrefix;
    std::vector<SeatShown> seats;
    std::string banner;
    std::string board;
    std::vector<std::string> results;
};

// A table whose seats are named seatRoot + their number (first, first + 1, ... for count seats,
// the server's seat 0 the first), each with its chips label and its cards' roots under it
// (chips, cards: paths below the seat), its hand number's label at numberPath after prefix.
inline TableHandsShown SeatsHandsShown(const std::string& numberPath, const std::string& prefix, const std::string& seatRoot, int first, int count,
                                       const std::string& chips, const std::vector<std::string>& cards, const std::vector<std::string>& results = {})
{
    TableHandsShown shown{ numberPath, prefix, {}, "", "", results };
    for (int number = first; number < first + count; ++number)
    {
        const std::string seat = seatRoot + std::to_string(number);
        SeatShown seatShown{ seat + chips, {} };
        for (const std::string& card : cards)
            seatShown.cards.push_back(seat + card);
        shown.seats.push_back(std::move(seatShown));
    }
    return shown;
}

// Whether the hand ended at a showdown: two seats or more that put chips in never folded.
inline bool EndedAtShowdown(const gameserver::HandRecord& hand)
{
    int standing = 0;
    for (size_t seat = 0; seat < hand.contributions.size(); ++seat)
        standing += hand.contributions[seat] > 0 && std::none_of(hand.actions.begin(), hand.actions.end(), [seat](const gameserver::HandAction& act) {
                        return act.seat == int(seat) && act.action == gameserver::ActionKind::Fold;
                    })
                        ? 1
                        : 0;
    return standing > 1;
}

// A hand's results go with it, as the next hand is dealt: over the snapshots in frame order, as
// the hand number (the text at numberPath after prefix) moves on, no result text (a shown text
// whose path ends in one of `results`) still reads what it read in the last snapshot of the hand
// before. The same figure may come again at a later hand's end, not at its deal, the first
// snapshot of a hand being taken well before its end. Each fault names its frame; `seen` counts
// the snapshots of a numbered hand that showed a result.
inline std::vector<std::string> StaleResultFaults(const std::vector<Snapshot>& snapshots, const std::string& numberPath, const std::string& prefix,
                                                  const std::vector<std::string>& results, int* seen = nullptr)
{
    std::vector<std::string> faults;
    if (numberPath.empty() || results.empty())
        return faults;
    auto resultsOf = [&](const Snapshot& shot) {
        std::map<std::string, std::string> shown;
        for (const auto& entry : shot.texts)
        {
            const std::string& path = entry.first;
            if (!entry.second.empty() && std::any_of(results.begin(), results.end(), [&](const std::string& end) {
                    return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
                }))
                shown[path] = entry.second;
        }
        return shown;
    };
    long last = -1;
    std::map<std::string, std::string> lastResults; // of the last snapshot that showed a hand number
    for (const Snapshot* shot : InFrameOrder(snapshots))
    {
        const std::string label = shot->Text(numberPath);
        if (label.empty() || label.rfind(prefix, 0) != 0)
            continue;
        const long number = long(LabelAmount(label.substr(prefix.size())));
        std::map<std::string, std::string> shown = resultsOf(*shot);
        if (seen != nullptr && !shown.empty())
            ++*seen;
        if (number > last && last >= 0)
            for (const auto& [path, text] : shown)
                if (const auto before = lastResults.find(path); before != lastResults.end() && before->second == text)
                    faults.push_back("frame " + std::to_string(shot->frame) + ": hand " + std::to_string(last) + "'s result \"" + text + "\" (" + path +
                                     ") still shows at hand " + std::to_string(number));
        last = std::max(last, number);
        lastResults = std::move(shown);
    }
    return faults;
}

// The pot's figure at a hand's result: in every snapshot where a win line shows (a shown text
// whose path matches winPattern) and a pot figure shows (potPattern), the pot figures together
// read what the dealer's record of the hand then on the screen (its number the text at numberPath
// after prefix) gathered into its pots. A badge that missed the last betting round read "200"
// beside a winner's "+1,000". Each fault names its frame; `seen` counts the snapshots judged.
inline std::vector<std::string> PotAtResultFaults(const std::vector<Snapshot>& snapshots, const std::string& numberPath, const std::string& prefix,
                                                  const std::regex& winPattern, const std::regex& potPattern,
                                                  const std::vector<gameserver::HandRecord>& hands, int* seen = nullptr)
{
    std::vector<std::string> faults;
    for (const Snapshot* shot : InFrameOrder(snapshots))
    {
        const std::string label = shot->Text(numberPath);
        if (label.empty() || label.rfind(prefix, 0) != 0)
            continue;
        const int64_t number = LabelAmount(label.substr(prefix.size()));
        bool win = false, pot = false;
        int64_t shown = 0;
        for (const auto& [path, text] : shot->texts)
        {
            if (text.empty() || shot->rects.count(path) == 0)
                continue;
            win = win || std::regex_match(path, winPattern);
            if (std::regex_match(path, potPattern))
            {
                pot = true;
                shown += std::max<int64_t>(LabelAmount(text), 0);
            }
        }
        const auto hand = std::find_if(hands.begin(), hands.end(), [&](const gameserver::HandRecord& h) { return h.handNumber == number; });
        if (!win || !pot || hand == hands.end())
            continue;
        if (seen != nullptr)
            ++*seen;
        const int64_t gathered = std::accumulate(hand->pots.begin(), hand->pots.end(), int64_t(0));
        if (shown != gathered)
            faults.push_back("frame " + std::to_string(shot->frame) + ": hand " + std::to_string(number) + "'s pot reads " + std::to_string(shown) +
                             " at its result, the dealer gathered " + std::to_string(gathered));
    }
    return faults;
}

// A hand's results stay until the next hand: over the snapshots in frame order, a result text
// (a shown text at one of `results`, full paths) seen at the hand whose number shows (the text at
// numberPath after prefix) still shows, whatever it reads, in every later snapshot of that hand.
// Each fault names its frame; `seen` counts the snapshots that showed a result.
inline std::vector<std::string> ResultGoneBeforeItsHandFaults(const std::vector<Snapshot>& snapshots, const std::string& numberPath, const std::string& prefix,
                                                              const std::vector<std::string>& results, int* seen = nullptr)
{
    std::vector<std::string> faults;
    long hand = -1;
    std::map<std::string, long> shownSince; // result path -> the frame it was first seen at this hand
    for (const Snapshot* shot : InFrameOrder(snapshots))
    {
        const std::string label = shot->Text(numberPath);
        if (label.empty() || label.rfind(prefix, 0) != 0)
            continue;
        const long number = long(LabelAmount(label.substr(prefix.size())));
        if (number != hand)
        {
            hand = number;
            shownSince.clear();
        }
        bool any = false;
        for (const std::string& path : results)
        {
            const bool shown = !shot->Text(path).empty();
            any = any || shown;
            const auto since = shownSince.find(path);
            if (shown && since == shownSince.end())
                shownSince[path] = shot->frame;
            else if (!shown && since != shownSince.end())
            {
                faults.push_back("frame " + std::to_string(shot->frame) + ": hand " + std::to_string(hand) + "'s result (" + path + "), shown at frame " +
                                 std::to_string(since->second) + ", went before the next hand");
                shownSince.erase(since);
            }
        }
        if (seen != nullptr && any)
            ++*seen;
    }
    return faults;
}

// No fault of ResultGoneBeforeItsHandFaults; the number of snapshots that showed a result.
inline int ExpectResultsKeptThroughTheirHand(const std::vector<Snapshot>& snapshots, const std::string& numberPath, const std::string& prefix,
                                             const std::vector<std::string>& results)
{
    int seen = 0;
    for (const std::string& fault : ResultGoneBeforeItsHandFaults(snapshots, numberPath, prefix, results, &seen))
        ADD_FAILURE() << fault;
    return seen;
}

// A table's snapshots against the hands its server dealt (its records, in order): every hand
// number shown is one the server dealt (a recorded hand's, the hand after the last, still in
// play, or 0 before the first), the number never falls back, and it moves on with the server's
// hands (more than one shows once the server recorded more than one); no seat shows cards with 0
// chips in a hand it put nothing into (an all-in seat has put its stack in; a busted seat is
// dealt no more hands); the
// hand-name banner shows only at the showdown of the hand whose number shows, over its board's
// cards (not over the next hand's, nor an empty board; at a table without a hand number, by its
// board alone); no hand's result outlives it (StaleResultFaults). Each fault names its frame; `numbered` counts the snapshots that showed a hand number, `dealt` the
// seats with chips shown holding cards in a recorded hand, `bannered` the snapshots that showed
// the banner.
inline std::vector<std::string> HandsShownFaults(const std::vector<Snapshot>& snapshots, const TableHandsShown& table,
                                                 const std::vector<gameserver::HandRecord>& hands, int* numbered = nullptr, int* dealt = nullptr,
                                                 int* bannered = nullptr)
{
    std::vector<std::string> faults;
    std::map<long, const gameserver::HandRecord*> byNumber;
    for (const gameserver::HandRecord& hand : hands)
        byNumber[hand.handNumber] = &hand;
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    int withNumber = 0;
    int seatsDealt = 0;
    int withBanner = 0;
    long last = -1;
    size_t distinct = 0;
    for (const Snapshot* shot : ordered)
    {
        const std::string frame = "frame " + std::to_string(shot->frame) + ": ";
        const bool banner = !table.banner.empty() && !shot->Text(table.banner).empty();
        const bool boardShown = std::any_of(shot->rects.begin(), shot->rects.end(), [&](const auto& entry) { return entry.first.rfind(table.board, 0) == 0; });
        withBanner += banner ? 1 : 0;
        // A table without a hand number judges its banner by its board alone.
        if (table.handNumber.empty())
        {
            if (banner && !boardShown)
                faults.push_back(frame + "the banner \"" + shot->Text(table.banner) + "\" shows over an empty board");
            continue;
        }
        const std::string label = shot->Text(table.handNumber);
        if (label.empty())
            continue;
        ++withNumber;
        const long number = label.rfind(table.numberPrefix, 0) == 0 ? long(LabelAmount(label.substr(table.numberPrefix.size()))) : -1;
        // Hand 0 is the table's count before its first hand (a table that deals from the player's
        // sit on shows it until then); the fall-back check keeps it from coming back later.
        if (number != 0 && byNumber.count(number) == 0 && !(!hands.empty() && number == hands.back().handNumber + 1))
            faults.push_back(frame + "the hand number \"" + label + "\" is no hand the server dealt");
        if (number < last)
            faults.push_back(frame + "the hand number fell back from " + std::to_string(last) + " to \"" + label + "\"");
        distinct += number > last ? 1 : 0;
        last = std::max(last, number);
        const auto hand = byNumber.find(number);
        if (banner)
        {
            if (hand == byNumber.end() || !EndedAtShowdown(*hand->second) || !boardShown)
                faults.push_back(frame + "the banner \"" + shot->Text(table.banner) + "\" shows over hand " + std::to_string(number) +
                                 (hand == byNumber.end() ? ", still in play" : !EndedAtShowdown(*hand->second) ? ", which ended without a showdown" : "") +
                                 (boardShown ? "" : ", over an empty board"));
        }
        if (hand == byNumber.end())
            continue;
        for (size_t seat = 0; seat < table.seats.size(); ++seat)
        {
            const SeatShown& shown = table.seats[seat];
            const auto card = std::find_if(shot->rects.begin(), shot->rects.end(), [&](const auto& entry) {
                return std::any_of(shown.cards.begin(), shown.cards.end(), [&](const std::string& root) { return entry.first.rfind(root, 0) == 0; });
            });
            seatsDealt += card != shot->rects.end() && LabelAmount(shot->Text(shown.chips)) > 0 ? 1 : 0;
            if (LabelAmount(shot->Text(shown.chips)) != 0)
                continue;
            const bool putIn = seat < hand->second->contributions.size() && hand->second->contributions[seat] > 0;
            if (card != shot->rects.end() && !putIn)
                faults.push_back(frame + "hand " + std::to_string(number) + ": seat " + std::to_string(seat) + " holds cards (" + card->first + ") with 0 chips");
        }
    }
    for (std::string& fault : StaleResultFaults(snapshots, table.handNumber, table.numberPrefix, table.results))
        faults.push_back(std::move(fault));
    if (!table.handNumber.empty() && hands.size() > 1 && distinct < 2)
        faults.push_back("the hand number stayed \"" + table.numberPrefix + std::to_string(last) + "\" while the server dealt " + std::to_string(hands.size()) +
                         " hands");
    if (numbered != nullptr)
        *numbered = withNumber;
    if (dealt != nullptr)
        *dealt = seatsDealt;
    if (bannered != nullptr)
        *bannered = withBanner;
    return faults;
}

// No fault of HandsShownFaults in a road's snapshots; a road none of whose snapshots showed the hand
// number, a seat with chips holding cards or the banner, of a table that has them, or a result
// over several hands, fails, as the check would pass on nothing.
inline void ExpectHandsAsServed(const std::vector<Snapshot>& snapshots, const TableHandsShown& table, const std::vector<gameserver::HandRecord>& hands)
{
    int numbered = 0, dealt = 0, bannered = 0;
    for (const std::string& fault : HandsShownFaults(snapshots, table, hands, &numbered, &dealt, &bannered))
        ADD_FAILURE() << fault;
    EXPECT_TRUE(table.handNumber.empty() || numbered > 0) << "no snapshot shows " << table.handNumber;
    EXPECT_TRUE(table.seats.empty() || dealt > 0) << "no snapshot shows a seat with chips holding cards";
    EXPECT_TRUE(table.banner.empty() || bannered > 0) << "no snapshot shows " << table.banner;
    // Over a road of several hands, the results the check watches were seen.
    int resulted = 0;
    StaleResultFaults(snapshots, table.handNumber, table.numberPrefix, table.results, &resulted);
    EXPECT_TRUE(table.results.empty() || hands.size() < 2 || resulted > 0) << "no snapshot shows a hand's result";
}

// The snapshots of boards run out with nobody able to bet: in a hand (its number), once a snapshot
// shows every seat in it (showing its cards, face up or down) but one at most with 0 chips,
// nobody can bet again; each later snapshot of that hand whose board shows more cards than then
// is visited with the board's count then, in frame order, once the board has shown its count for
// settleFrames (the street's cards land and the hands turn up over a moment: a slow run's
// snapshot catches them on their way). Returns how many were visited.
inline int ForEachRunOutSnapshot(const std::vector<Snapshot>& snapshots, const TableHandsShown& table,
                                 const std::function<void(const Snapshot& shot, size_t closedBoard, size_t board)>& visit, long settleFrames = 60)
{
    std::map<std::string, size_t> closedAt; // by the hand's label: the board's cards then
    std::map<std::string, std::pair<size_t, long>> grownAt; // by the hand's label: the board's count and its first frame
    int count = 0;
    auto shows = [](const Snapshot& shot, const std::string& root) {
        const auto at = shot.rects.lower_bound(root);
        return at != shot.rects.end() && at->first.rfind(root, 0) == 0;
    };
    for (const Snapshot* shot : InFrameOrder(snapshots))
    {
        const std::string hand = shot->Text(table.handNumber);
        if (hand.empty())
            continue;
        size_t board = 0;
        for (auto at = shot->rects.lower_bound(table.board); at != shot->rects.end() && at->first.rfind(table.board, 0) == 0; ++at)
            ++board;
        int inHand = 0, withChips = 0;
        for (const SeatShown& seat : table.seats)
        {
            if (std::none_of(seat.cards.begin(), seat.cards.end(), [&](const std::string& cards) { return shows(*shot, cards); }))
                continue;
            ++inHand;
            const std::string chips = shot->Text(seat.chips);
            withChips += chips.empty() || LabelAmount(chips) != 0 ? 1 : 0;
        }
        const auto closed = closedAt.find(hand);
        if (closed != closedAt.end() && board > closed->second)
        {
            auto [grown, added] = grownAt.try_emplace(hand, board, shot->frame);
            if (!added && grown->second.first != board)
                grown->second = { board, shot->frame };
            if (shot->frame - grown->second.second >= settleFrames)
            {
                ++count;
                visit(*shot, closed->second, board);
            }
        }
        if (closed == closedAt.end() && inHand >= 2 && withChips <= 1)
            closedAt[hand] = board;
    }
    return count;
}

// A board run out to hands face down: nobody can bet again (ForEachRunOutSnapshot) and the hands
// turn up before the next board card. A snapshot of such a board where a seat's card is face
// down (faceDown of the snapshot, the card root of the table's seats and each graphic under it)
// is a fault; each fault names its frame. `judged` counts the snapshots of a board that grew so.
inline std::vector<std::string>
FaceDownRunOutFaults(const std::vector<Snapshot>& snapshots, const TableHandsShown& table,
                     const std::function<bool(const Snapshot& shot, const std::string& root, const std::string& path, const std::array<int, 4>& rect)>& faceDown,
                     int* judged = nullptr)
{
    std::vector<std::string> faults;
    const int count = ForEachRunOutSnapshot(snapshots, table, [&](const Snapshot& shot, size_t closedBoard, size_t board) {
        std::string down;
        for (const SeatShown& seat : table.seats)
            for (const std::string& root : seat.cards)
                for (auto at = shot.rects.lower_bound(root); down.empty() && at != shot.rects.end() && at->first.rfind(root, 0) == 0; ++at)
                    if (faceDown(shot, root, at->first, at->second))
                        down = at->first;
        if (!down.empty())
            faults.push_back("frame " + std::to_string(shot.frame) + ": hand " + shot.Text(table.handNumber) + "'s board runs out to cards face down (" + down + "; " +
                             std::to_string(board) + " cards, nobody could bet at " + std::to_string(closedBoard) + ")");
    });
    if (judged != nullptr)
        *judged = count;
    return faults;
}

// The same, a card face down being one under a card root that ends with faceDown (a table that
// draws its backs as graphics of their own).
inline std::vector<std::string> FaceDownRunOutFaults(const std::vector<Snapshot>& snapshots, const TableHandsShown& table, const std::string& faceDown,
                                                     int* judged = nullptr)
{
    return FaceDownRunOutFaults(
        snapshots, table,
        [&faceDown](const Snapshot&, const std::string& root, const std::string&, const std::array<int, 4>&) {
            return root.size() >= faceDown.size() && root.compare(root.size() - faceDown.size(), faceDown.size(), faceDown) == 0;
        },
        judged);
}

// The share of a rectangle of a picture drawn in the card back's deep red: its lattice's ground
// (#9b1c28) or lines (#c2414c), each within 45 summed over the channels. A face's red suits
// (#c8102e) lie farther from both, dimmed or not; a card face down reads well above a quarter.
inline double CardBackShare(const imagecheck::Image& picture, const std::array<int, 4>& rect)
{
    static constexpr int kBack[2][3] = { { 0x9b, 0x1c, 0x28 }, { 0xc2, 0x41, 0x4c } };
    int back = 0, all = 0;
    for (int y = std::max(rect[1], 0); y < std::min(rect[3], picture.height); ++y)
        for (int x = std::max(rect[0], 0); x < std::min(rect[2], picture.width); ++x, ++all)
        {
            const uint8_t* p = picture.Pixel(x, y);
            for (const auto& colour : kBack)
                if (std::abs(p[0] - colour[0]) + std::abs(p[1] - colour[1]) + std::abs(p[2] - colour[2]) <= 45)
                {
                    ++back;
                    break;
                }
        }
    return all == 0 ? 0.0 : double(back) / double(all);
}

// A "face down?" test for tables whose seat cards keep one graphic, face up or down: the card's
// rectangle in the snapshot's picture reads as the card back (CardBackShare above a quarter).
// Each snapshot's picture is read once, on its first question.
inline std::function<bool(const Snapshot&, const std::string&, const std::string&, const std::array<int, 4>&)> CardBackPictured()
{
    auto pictures = std::make_shared<std::map<long, std::optional<imagecheck::Image>>>();
    return [pictures](const Snapshot& shot, const std::string&, const std::string&, const std::array<int, 4>& rect) {
        auto [at, added] = pictures->try_emplace(shot.frame);
        if (added)
        {
            imagecheck::Image picture;
            if (imagecheck::ReadPng(shot.picture, picture))
                at->second = std::move(picture);
        }
        return at->second.has_value() && CardBackShare(*at->second, rect) > 0.25;
    };
}

// The header's balance against the ledger's record of the account (every balance it held, in
// order): over the snapshots in frame order, the header's amount is one the ledger held, never one
// it held before the last the header showed (the header follows the ledger without going back to
// an older balance); and when the ledger held balances between its first and its last (a buy-in
// while seated), the header showed one of them rather than staying on the first. A figure between
// the last balance shown and the ledger's next is the header counting its way to the new balance,
// no fault. With leavesTheFirst (a line on screen while the ledger moves, as a table's own
// balance line is over the buy-in), a line that never left the ledger's first balance while the
// ledger held later ones is a fault too. Each fault names its frame.
inline std::vector<std::string> HeaderBalanceFaults(const std::vector<Snapshot>& snapshots, const std::vector<int64_t>& ledger,
                                                    const std::string& amountPath = "/Interface/Balance/Amount", bool leavesTheFirst = false)
{
    std::vector<std::string> faults;
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    size_t at = 0;
    bool between = false, shownAny = false, left = false;
    for (const Snapshot* shot : ordered)
    {
        const std::string text = shot->Text(amountPath);
        if (text.empty() || ledger.empty())
            continue;
        shownAny = true;
        const int64_t shown = LabelAmount(text.substr(0, text.find(' ')));
        const auto held = std::find(ledger.begin() + long(at), ledger.end(), shown);
        const bool counting = held == ledger.end() && at + 1 < ledger.size() && std::min(ledger[at], ledger[at + 1]) < shown &&
                              shown < std::max(ledger[at], ledger[at + 1]);
        if (counting)
            continue;
        if (held == ledger.end())
        {
            const bool older = std::find(ledger.begin(), ledger.begin() + long(at), shown) != ledger.begin() + long(at);
            faults.push_back("frame " + std::to_string(shot->frame) + ": the header shows \"" + text + "\", " +
                             (older ? "a balance the ledger held before " + std::to_string(ledger[at]) : std::string("a balance the ledger never held")));
            continue;
        }
        at = size_t(held - ledger.begin());
        left = left || at > 0;
        between = between || (at > 0 && at + 1 < ledger.size());
    }
    if (ledger.size() > 2 && !between)
        faults.push_back("the header never showed a balance the ledger held between " + std::to_string(ledger.front()) + " and " + std::to_string(ledger.back()));
    if (leavesTheFirst && ledger.size() > 1 && shownAny && !left)
        faults.push_back(amountPath + " stayed on " + std::to_string(ledger.front()) + " while the ledger went on to " + std::to_string(ledger.back()));
    return faults;
}
// What a room's own balance line shows while its player holds a seat, in order, for
// HeaderBalanceFaults: the account's balance before the seat (the room shows it as it opens),
// then for each settled round the seat's chips as it began, less its bet once placed (and less
// its side bet too, where the table takes one), and as it ended (the table's record of the
// account's seat in each of its rounds).
template <typename Round>
std::vector<int64_t> SeatLineHistory(int64_t before, const std::vector<Round>& rounds, const std::string& account)
{
    std::vector<int64_t> held = { before };
    for (const Round& round : rounds)
        for (const auto& seat : round.seats)
            if (seat.account == account)
            {
                held.insert(held.end(), { seat.chipsBefore, seat.chipsBefore - seat.bet });
                // A table with side bets takes the side bet with the bet.
                if constexpr (requires { seat.side; })
                    if (seat.side != 0)
                        held.push_back(seat.chipsBefore - seat.bet - seat.side);
                held.push_back(seat.chipsAfter);
            }
    return held;
}

// No fault of HeaderBalanceFaults; a table's own balance line (its path) is judged the same way.
inline void ExpectHeaderFollowsLedger(const std::vector<Snapshot>& snapshots, const std::vector<int64_t>& ledger,
                                      const std::string& amountPath = "/Interface/Balance/Amount", bool leavesTheFirst = false)
{
    for (const std::string& fault : HeaderBalanceFaults(snapshots, ledger, amountPath, leavesTheFirst))
        ADD_FAILURE() << fault;
}

// ---- A request's answer in a room ----
// A tap that sends a request shows the loading overlay until the answer comes, and the local
// server answers in real time while the Player's frames advance a fixed time each: on a busy
// machine an answer can take more frames than any fixed count allows. A road waits for it
// instead: the count stands still until the overlay has gone.

// A hold's text released once the loading overlay no longer shows.
inline std::string OverlayGoneText() { return std::string("!") + kLoadingLabel; }

// The holds that wait out the answer to a request tapped at the scene's frame tapFrame: the count
// stands in each of the four frames after the tap's until the overlay has gone, whichever of them
// the request goes in.
inline void WaitForAnswer(std::vector<std::string>& arguments, const std::string& scene, int tapFrame)
{
    for (int after : { 1, 2, 3, 4 })
        arguments.insert(arguments.end(), { "--hold", OverlayGoneText() + "@" + scene + "+" + std::to_string(tapFrame + after) });
}

// One wait of the Player's for the overlay to go, from its hold line: the frames held (the first
// and the last, as the run counts them) and how many.
struct OverlayWait
{
    long first = 0, last = 0, held = 0;
};

// The waits for the overlay to go that the Player's output reports.
inline std::vector<OverlayWait> OverlayWaits(const std::string& output)
{
    const std::string seen = "Player: --hold '" + OverlayGoneText() + "' seen after ";
    std::vector<OverlayWait> waits;
    for (size_t pos = output.find(seen); pos != std::string::npos; pos = output.find(seen, pos + 1))
    {
        long held = 0, goingOn = 0;
        if (std::sscanf(output.c_str() + pos + seen.size(), "%ld frames held, going on at frame %ld", &held, &goingOn) == 2)
            waits.push_back({ goingOn - held, goingOn - 1, held });
    }
    return waits;
}

// What the Player's output shows of a wait for the overlay not ended by an answer: one that ran
// out of real time with the overlay still up, or one that lasted the overlay's own time-out
// (counted in the game's time, which held frames advance), which took the overlay away unanswered.
inline std::vector<std::string> OverlayWaitFaults(const std::string& output)
{
    std::vector<std::string> faults;
    if (output.find("Player: --hold '" + OverlayGoneText() + "' not seen in") != std::string::npos)
        faults.push_back("an answer left the overlay over the room");
    for (const OverlayWait& wait : OverlayWaits(output))
        if (double(wait.held) * std::stod(kFrameTime) >= double(GameLiterals::Services::kOverlayTimeoutSeconds))
            faults.push_back("frame " + std::to_string(wait.last + 1) + ": the overlay went with its own time-out, not with an answer");
    return faults;
}

// No fault of OverlayWaitFaults; the waits.
inline std::vector<OverlayWait> ExpectOverlayWaitsEndedByAnswers(const std::string& output)
{
    for (const std::string& fault : OverlayWaitFaults(output))
        ADD_FAILURE() << fault << "\n" << output;
    return OverlayWaits(output);
}

// The snapshots, in frame order, in which the overlay stays over the room (roomShown, an object
// path whose text shows while the room is up) for a second snapshot running outside every wait.
inline std::vector<std::string> OverlayStayFaults(const std::vector<Snapshot>& snapshots, const std::vector<OverlayWait>& waits, const std::string& roomShown)
{
    auto inAWait = [&waits](long frame) {
        return std::any_of(waits.begin(), waits.end(), [frame](const OverlayWait& w) { return frame >= w.first && frame <= w.last; });
    };
    std::vector<std::string> faults;
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    for (size_t i = 1; i < ordered.size(); ++i)
        if (!ordered[i - 1]->Text(kLoadingLabel).empty() && !ordered[i]->Text(kLoadingLabel).empty() && !ordered[i]->Text(roomShown).empty() &&
            !inAWait(ordered[i]->frame))
            faults.push_back("frame " + std::to_string(ordered[i]->frame) + ": the loading overlay stayed over the room");
    return faults;
}

// The overlay goes with each answer: the waits for it ended with answers
// (ExpectOverlayWaitsEndedByAnswers), and outside them it never stays over the room.
inline void ExpectOverlayGoesWithAnswers(const std::vector<Snapshot>& snapshots, const std::string& output, const std::string& roomShown)
{
    for (const std::string& fault : OverlayStayFaults(snapshots, ExpectOverlayWaitsEndedByAnswers(output), roomShown))
        ADD_FAILURE() << fault;
}

// ---- The dealer tables' roads ----
// A dealer room's clocks run in real time, or on a clocked road the Player's game clock, and the
// Player's frames as fast as the machine draws them (4 times slower under the sanitizers), so a
// road plays each turn once the table shows it (its answer comes in real time either way):
// the frame count stands still until the turn's controls show, then the turn's taps follow at
// fixed frames after it (a road that taps on a fixed beat instead taps every kDealerActionEvery
// frames). A snapshot every kDealerSnapshotEvery frames; the run ends once the server has
// recorded what the road checks (its RoadDone), or at the latest after kDealerSeconds of real
// time (enough for several hands on a loaded machine) or kDealerFrames.
constexpr int kDealerSnapshotEvery = 20;
constexpr int kDealerActionEvery = 10;
constexpr int kDealerFrames = 20000;
constexpr const char* kDealerSeconds = "90";

// One tap of a turn: the frames after its controls showed, the screen point (640 x 480 from the
// top left) and, when not empty, the text (as a hold's TEXT) that must show in that frame for the
// tap to be made.
struct TurnTap
{
    int after = 1;
    std::string at;
    std::string when;
};
// One turn's taps and the frames it takes, up to the next turn's hold.
struct TurnPlay
{
    std::vector<TurnTap> taps;
    int frames = 12;
};

// Adds count turns to the Player's arguments, played by the plays in turn (cycled), the first held
// at the scene's frame `from` until turnShown shows; the frame after the last turn.
inline int AddTurnPlays(std::vector<std::string>& extra, const std::string& scene, const std::string& turnShown, const std::vector<TurnPlay>& plays,
                        int from, int count)
{
    int frame = from;
    for (int turn = 0; turn < count && !plays.empty(); ++turn)
    {
        const TurnPlay& play = plays[size_t(turn) % plays.size()];
        extra.insert(extra.end(), { "--hold", turnShown + "@" + scene + "+" + std::to_string(frame) });
        for (const TurnTap& tap : play.taps)
        {
            const std::string moment = tap.at + "@" + scene + "+" + std::to_string(frame + tap.after);
            if (tap.when.empty())
                extra.insert(extra.end(), { "--tap", moment });
            else
                extra.insert(extra.end(), { "--tap-if", tap.when + "@" + moment });
        }
        frame += play.frames;
    }
    return frame;
}

// A dealer room whose table deals no hands of itself (TableRules::dealsHands false) starts
// dealing once the player ("ANN") has sat: his first hand is the table's first, the seed's, and
// no hand of the bots alone comes before his sit, however long the road takes to get him there.
// His sit is seen as his buy-in leaving his balance; from then on the table deals `hands` hands,
// each when it is due (GameServer::DealHands). Held while the road runs.
class DealsOnceSeated
{
public:
    DealsOnceSeated(gameserver::GameServer& server, std::string room, int hands = 1000)
        : m_Server(server), m_Room(std::move(room)), m_Hands(hands), m_Before(server.Balance("ANN")), m_Thread([this] { Watch(); })
    {
    }
    ~DealsOnceSeated()
    {
        m_Stop = true;
        m_Thread.join();
    }
    DealsOnceSeated(const DealsOnceSeated&) = delete;
    DealsOnceSeated& operator=(const DealsOnceSeated&) = delete;

private:
    void Watch()
    {
        while (!m_Stop)
        {
            if (m_Server.Balance("ANN") < m_Before)
            {
                m_Server.DealHands(m_Room, m_Hands);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    gameserver::GameServer& m_Server;
    std::string m_Room;
    int m_Hands;
    int64_t m_Before;
    std::atomic<bool> m_Stop{ false };
    std::thread m_Thread;
};

// Once the Player has exited: waits until the road's server has seen each of the Player's links
// close and has handled everything read before each close (GameServer::WaitForClientsGone). The
// Player's last request (a stand-up, a leave) and its close can reach the server after the
// Player's process has ended, on a loaded machine well after: a road reads the server's records,
// balances and rounds only after this. Its real-time bound (a minute) only keeps a link that never
// closes from hanging the run.
inline void WaitForThePlayerHeard(const gameserver::GameServer& server)
{
    EXPECT_TRUE(server.WaitForClientsGone(std::chrono::minutes(1))) << "a link to the server stayed open a minute after the Player exited";
}

// Waits for the player ("ANN") to have left the dealer room's seat: a hand he was in gives his
// stack back once it has ended and the pause after it is over, a street a showdown pause when an
// all in deals the rest of its board. The wait is for his stand-up, the event itself; its
// real-time bound (a minute, however loaded the machine) only keeps a seat that never stands up
// from hanging the run. The Player that drove a clocked server's dealer clock is gone: the clock
// runs on in real time from where it left it (GameServer::ReleaseClock), or the hand would never end.
inline void WaitForTheSeatGiven(gameserver::GameServer& server, const std::string& room)
{
    server.ReleaseClock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (server.Seated(room, "ANN") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// A dealer table's road as run: the Player's run, the server's records of the player ("ANN") and
// of the room's hands, the room's chips with the player's balance before and after, and the
// snapshots.
struct DealerRoad
{
    RoadRun road;
    std::vector<gameserver::GameCommandRecord> requests;
    std::vector<gameserver::HandRecord> hands;
    int64_t chipsBefore = 0;
    int64_t chipsAfter = 0;
    std::vector<int64_t> balances; // every balance the player's account held in the ledger
    std::vector<Snapshot> snapshots;
};

// Runs the road against the started server, its snapshots in folder and a shot at each moment.
// The Player's sign-out leaves the table: a hand the player was in gives his stack back once it
// has ended and the pause after it is over, which the run waits for (his seat gone:
// WaitForTheSeatGiven) before it stops the server: the hand in play at the run's end is then recorded too.
inline DealerRoad RunDealerRoad(gameserver::GameServer& server, const std::string& room, const std::string& folder, std::vector<std::string> extra,
                                const std::vector<std::string>& moments, const gamewebservice::GameWebServiceOptions& webOptions, const RoadDone& done)
{
    DealerRoad run;
    std::filesystem::remove_all(folder);
    run.chipsBefore = server.TableChips(room) + server.Balance("ANN");
    extra.insert(extra.end(), { "--seconds", kDealerSeconds, "--snapshot-every", std::to_string(kDealerSnapshotEvery), folder });
    run.road = RunRoad(RoadContent(), kDealerFrames, moments, extra, nullptr, webOptions, done);
    WaitForThePlayerHeard(server);
    run.requests = server.GameRecords("ANN");
    WaitForTheSeatGiven(server, room);
    run.hands = server.TableHands(room);
    run.chipsAfter = server.TableChips(room);
    run.balances = server.BalanceHistory("ANN");
    server.Stop();
    if (std::filesystem::exists(folder))
        run.snapshots = ReadSnapshots(folder);
    return run;
}

// ---- The players' names ----

// The players' names of a snapshot that a player does not read as a name: every text at a path
// ending "/Name" (a seat's plate, the own seat's, a winner's banner, the info box) that carries
// "@" is a ledger account ("bot1@Dealer 1"), not a player's name. Each names its path and text.
inline std::vector<std::string> AccountNameFaults(const Snapshot& snapshot)
{
    std::vector<std::string> faults;
    for (const auto& [path, text] : snapshot.texts)
        if (path.size() >= 5 && path.compare(path.size() - 5, 5, "/Name") == 0 && text.find('@') != std::string::npos)
            faults.push_back(path + " \"" + text + "\"");
    return faults;
}

// Whether a road's snapshots must show a player's name for the names check to count: a road at
// a table shows its seats' names, so a check that judged none there passed on nothing. Optional
// is for a road whose snapshots can all fall before any name stands; its caller says why.
enum class NamesSeen { Required, Optional };

// No snapshot of the road shows a ledger account as a player's name (AccountNameFaults), each
// fault reported with its frame; with NamesSeen::Required at least one name must be judged.
// Answers how many names (texts at "/Name" paths) were judged.
inline size_t ExpectPlayerNamesPlain(const std::vector<Snapshot>& snapshots, NamesSeen seen = NamesSeen::Required)
{
    size_t judged = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        for (const auto& [path, text] : snapshot.texts)
            judged += path.size() >= 5 && path.compare(path.size() - 5, 5, "/Name") == 0 && !text.empty() ? 1 : 0;
        for (const std::string& fault : AccountNameFaults(snapshot))
            ADD_FAILURE() << "frame " << snapshot.frame << ": an account for a player's name: " << fault;
    }
    if (seen == NamesSeen::Required && judged == 0)
        ADD_FAILURE() << "none of the road's " << snapshots.size() << " snapshots shows a player's name: the names check judged nothing";
    return judged;
}

// The road reached the table and the player sat at the tapped seat (its name label, at namePath,
// showed "ANN" in a snapshot); no exception, and the snapshots' texts are sound, on the screen
// and show plain players' names.
inline ::testing::AssertionResult DealerRoadSeated(const DealerRoad& run, const std::string& namePath)
{
    if (run.road.run.status != 0 || run.road.run.output.find("Exception") != std::string::npos || run.snapshots.empty())
        return ::testing::AssertionFailure() << "status " << run.road.run.status << ", " << run.snapshots.size() << " snapshots\n" << run.road.run.output;
    ExpectSoundTexts(run.snapshots);
    ExpectTextsOnTheScreen(run.snapshots);
    ExpectPlayerNamesPlain(run.snapshots);
    for (const Snapshot& snapshot : run.snapshots)
        if (snapshot.Text(namePath) == "ANN")
            return ::testing::AssertionSuccess();
    std::string names;
    for (const std::string& name : gameserver::CommandNames(run.requests))
        names += name + " ";
    return ::testing::AssertionFailure() << "the player never sat at the tapped seat; his requests: " << names << "\n" << run.road.run.output;
}

// What the player's own taps played at a dealer table.
struct TappedHands
{
    int played = 0;
    int64_t lastStack = -1;                      // his stack after the last hand he was in
    std::map<gameserver::ActionKind, int> kinds; // his actions by kind
    std::vector<int64_t> raised;                 // the amounts of his bets, raises and all ins
    bool brokeEarly = false;                     // he ran out of chips before `wanted` hands
};

// Whether the action is the seat's own tap (its forced bets and timed-out turns left out).
inline bool IsOwnTap(const gameserver::HandAction& act, int seat)
{
    namespace gs = gameserver;
    return act.seat == seat && !act.timedOut && act.action != gs::ActionKind::SmallBlind && act.action != gs::ActionKind::BigBlind &&
           act.action != gs::ActionKind::Ante;
}
inline bool PlayedByOwnTaps(const gameserver::HandRecord& hand, int seat)
{
    return std::any_of(hand.actions.begin(), hand.actions.end(), [seat](const gameserver::HandAction& act) { return IsOwnTap(act, seat); });
}

// A dealer road's end (ExpectTappedHands' `wanted`): the room's server has recorded `wanted` hands
// the seat played by its own taps and a hand after the last of them.
inline RoadDone TappedHandsRecorded(gameserver::GameServer& server, const std::string& room, int ownSeat, int wanted)
{
    return [&server, room, ownSeat, wanted] {
        const std::vector<gameserver::HandRecord> hands = server.TableHands(room);
        int played = 0;
        for (size_t h = 0; h < hands.size(); ++h)
            if (PlayedByOwnTaps(hands[h], ownSeat) && ++played == wanted)
                return h + 1 < hands.size();
        return false;
    };
}

// The room's hands he played by his own taps (his forced bets and timed-out turns left out), the
// first `wanted` of them each checked: the hand's chips add up, his seat's stack label
// (stackPath) showed the stack the hand left in a snapshot, and a next hand followed (the run's
// last may be cut short by its end, or he went broke). He played `wanted` of them unless he went
// broke first.
inline TappedHands ExpectTappedHands(const DealerRoad& run, int ownSeat, const std::string& stackPath, int wanted)
{
    namespace gs = gameserver;
    TappedHands tapped;
    for (size_t h = 0; h < run.hands.size(); ++h)
    {
        const gs::HandRecord& hand = run.hands[h];
        const bool own = PlayedByOwnTaps(hand, ownSeat);
        for (const gs::HandAction& act : hand.actions)
            if (IsOwnTap(act, ownSeat))
            {
                ++tapped.kinds[act.action];
                if (act.action == gs::ActionKind::Bet || act.action == gs::ActionKind::Raise || act.action == gs::ActionKind::AllIn)
                    tapped.raised.push_back(act.amount);
            }
        const size_t seat = size_t(ownSeat);
        if (seat < hand.stacksAfter.size() && (own || hand.contributions[seat] > 0))
            tapped.lastStack = hand.stacksAfter[seat];
        if (!own || tapped.played >= wanted)
            continue;
        ++tapped.played;
        SCOPED_TRACE("hand " + std::to_string(hand.handNumber));
        dealertesting::ExpectHandChipsAddUp(hand);
        bool stackShown = false;
        for (const Snapshot& snapshot : run.snapshots)
            stackShown = stackShown || LabelAmount(snapshot.Text(stackPath)) == hand.stacksAfter[seat];
        EXPECT_TRUE(stackShown) << "the seat never showed the stack of " << hand.stacksAfter[seat] << " the hand left";
        EXPECT_TRUE(h + 1 < run.hands.size() || hand.stacksAfter[seat] == 0) << "no hand after it";
    }
    tapped.brokeEarly = tapped.lastStack == 0 && tapped.played < wanted;
    EXPECT_GE(tapped.played, tapped.brokeEarly ? 1 : wanted) << "hands ended with the player's own actions\n" << run.road.run.output;
    // The ledger: with the table's chips nothing was lost or made.
    EXPECT_EQ(run.chipsAfter, run.chipsBefore) << "the ledger lost or made chips";
    return tapped;
}

// The image with each rectangle (canvas centre x, y, width, height; y up) painted one colour, so
// that what a run draws at random there (chips thrown to random places, a countdown) is left out
// of a comparison with its reference, which is stored so painted.
inline imagecheck::Image Masked(imagecheck::Image image, const std::vector<std::array<float, 4>>& rects)
{
    for (const std::array<float, 4>& r : rects)
    {
        const int left = std::max(0, image.width / 2 + int(r[0] - r[2] / 2.0f)), right = std::min(image.width, image.width / 2 + int(r[0] + r[2] / 2.0f));
        const int top = std::max(0, image.height / 2 - int(r[1] + r[3] / 2.0f)), bottom = std::min(image.height, image.height / 2 - int(r[1] - r[3] / 2.0f));
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
            {
                uint8_t* pixel = image.Pixel(x, y);
                pixel[0] = 255;
                pixel[1] = 0;
                pixel[2] = 255;
            }
    }
    return image;
}

// ---- The room 5 road ----

// Whether a graphic's path lies under one of `roots` (a root names an object, its own graphic or
// those of its children).
inline bool UnderAnyRoot(const std::string& path, const std::vector<std::string>& roots)
{
    return std::any_of(roots.begin(), roots.end(), [&path](const std::string& root) { return path == root || path.rfind(root + "/", 0) == 0; });
}

// Every graphic under `roots` that a snapshot shows (each clone of a pool too) lies at least
// `margin` pixels inside the screen's edges: touching an edge, it read as cut by it. Answers how
// many graphics were judged.
inline size_t ExpectClearOfTheScreenEdges(const std::vector<Snapshot>& snapshots, const std::vector<std::string>& roots, int margin)
{
    size_t judged = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        const auto screen = std::find_if(snapshot.layout.begin(), snapshot.layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
        if (screen == snapshot.layout.end())
            continue;
        const long width = screen->rect.right, height = screen->rect.top;
        for (const auto& [path, r] : snapshot.graphics)
        {
            if (!UnderAnyRoot(path, roots))
                continue;
            ++judged;
            EXPECT_TRUE(r[0] >= margin && r[1] >= margin && r[2] <= width - margin && r[3] <= height - margin)
                << "frame " << snapshot.frame << ": " << path << " (" << RectText(r) << ") lies within " << margin << " of the screen's edge";
        }
    }
    return judged;
}

// ---- The room 3 and room 4 roads ----

// The value of a figure as a screen writes it: "1,000", "100", "0.1K", "1K", "2.5K" (thousands);
// nothing for a word that is no figure.
inline std::optional<double> FigureValue(const std::string& word)
{
    static const std::regex figure("([0-9][0-9,]*(\\.[0-9]+)?)(K?)");
    std::smatch parts;
    if (!std::regex_match(word, parts, figure))
        return std::nullopt;
    std::string digits;
    for (char c : parts[1].str())
        if (c != ',')
            digits += c;
    return std::strtod(digits.c_str(), nullptr) * (parts[3].length() != 0 ? 1000.0 : 1.0);
}

// One amount, one form on one screen: in every snapshot, each figure the texts under `linePaths`
// end with (the limit lines: "Minimum bet 0.1K") sets the form of its amount, and no word of the
// texts under `otherPaths` (a ticker) writes the same amount another way ("100" beside "0.1K").
// The number of snapshots judged (a limit line and another text shown together).
inline size_t ExpectOneFormPerAmount(const std::vector<Snapshot>& snapshots, const std::vector<std::string>& linePaths,
                                     const std::vector<std::string>& otherPaths)
{
    const auto words = [](const std::string& text) {
        std::vector<std::string> found;
        std::string word;
        for (char c : text + " ")
            if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == '(' || c == ')' || c == ':' || c == ';')
            {
                while (!word.empty() && (word.back() == '.' || word.back() == ','))
                    word.pop_back();
                if (!word.empty())
                    found.push_back(word);
                word.clear();
            }
            else
                word += c;
        return found;
    };
    size_t judged = 0;
    for (const Snapshot& shot : snapshots)
    {
        std::map<double, std::string> forms;
        for (const std::string& path : linePaths)
        {
            const std::vector<std::string> line = words(shot.Text(path));
            if (!line.empty())
                if (const std::optional<double> value = FigureValue(line.back()))
                    forms[*value] = line.back();
        }
        if (forms.empty())
            continue;
        bool other = false;
        for (const std::string& path : otherPaths)
            for (const std::string& word : words(shot.Text(path)))
            {
                other = true;
                const std::optional<double> value = FigureValue(word);
                const auto form = value ? forms.find(*value) : forms.end();
                EXPECT_TRUE(form == forms.end() || form->second == word)
                    << "frame " << shot.frame << ": " << path << " writes " << word << " where the screen writes " << form->second << " (\"" << shot.Text(path) << "\")";
            }
        judged += other ? 1 : 0;
    }
    return judged;
}

// A ticker's line (the text under `bubblePath`) runs from the right toward the left, its start
// first, as a player reads it: between snapshots taken in turn it moves left more often than
// right (a pass's restart jumps it back right once). Answers how many moves were seen.
inline size_t ExpectTickerRunsLeftward(const std::vector<Snapshot>& snapshots, const std::string& bubblePath)
{
    const std::string under = bubblePath + "/";
    size_t leftward = 0, rightward = 0;
    std::optional<int> last;
    for (const Snapshot* shot : InFrameOrder(snapshots))
    {
        const auto text = std::find_if(shot->rects.begin(), shot->rects.end(),
                                       [&](const auto& entry) { return entry.first.rfind(under, 0) == 0 && !shot->Text(entry.first).empty(); });
        if (text == shot->rects.end())
        {
            last.reset();
            continue;
        }
        if (last && text->second[0] < *last)
            ++leftward;
        else if (last && text->second[0] > *last)
            ++rightward;
        last = text->second[0];
    }
    EXPECT_GT(leftward, rightward) << bubblePath << ": its line ran left " << leftward << " times and right " << rightward << " times";
    return leftward + rightward;
}

// A ticker's field never stands empty: in every snapshot that shows the field (`fieldPath`), its
// line (`linePath`) says something and its words (DrawnTextRect: where the glyphs drew, which is
// wider than the text's box when the line overflows it) lie across the field by at least
// `inView` pixels. Answers how many fields were seen.
inline size_t ExpectTickerNeverEmpty(const std::vector<Snapshot>& snapshots, const std::string& fieldPath, const std::string& linePath, int inView)
{
    size_t seen = 0;
    for (const Snapshot& shot : snapshots)
    {
        const auto field = shot.rects.find(fieldPath);
        if (field == shot.rects.end())
            continue;
        ++seen;
        EXPECT_FALSE(shot.Text(linePath).empty()) << "frame " << shot.frame << ": the field " << fieldPath << " shows no text";
        const auto box = shot.rects.find(linePath);
        if (box == shot.rects.end())
            continue;
        const std::array<int, 4> words = DrawnTextRect(shot, linePath, box->second);
        const int within = std::min(field->second[2], words[2]) - std::max(field->second[0], words[0]);
        EXPECT_GE(within, inView) << "frame " << shot.frame << ": " << linePath << " (" << RectText(words) << ") lies outside its field ("
                                  << RectText(field->second) << "), which stands empty";
    }
    return seen;
}

// Nothing is drawn at a path matching one of `patterns` (whole paths) in any snapshot: a control
// that cannot act, a mark with nothing in it. Each fault names its frame and the rectangle.
inline void ExpectNothingDrawnAt(const std::vector<Snapshot>& snapshots, const std::vector<std::string>& patterns)
{
    std::vector<std::regex> matchers;
    for (const std::string& pattern : patterns)
        matchers.emplace_back(pattern);
    for (const Snapshot& snapshot : snapshots)
        for (const auto& graphic : snapshot.graphics)
        {
            const std::string& path = graphic.first;
            if (std::any_of(matchers.begin(), matchers.end(), [&path](const std::regex& m) { return std::regex_match(path, m); }))
                ADD_FAILURE() << "frame " << snapshot.frame << ": " << path << " drawn (" << RectText(graphic.second) << ")";
        }
}

// The player's own cards lie face up whenever her turn's buttons show: in every snapshot where
// the text at `shownPath` shows, each of `cards` (in their drawing order, each later one over the
// one before) is drawn, and the part of it no later card covers is mostly the face's white (a
// back is red all over). Answers how many snapshots were judged.
inline size_t ExpectCardsFaceUpWhile(const std::vector<Snapshot>& snapshots, const std::string& shownPath, const std::vector<std::string>& cards)
{
    size_t judged = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        if (snapshot.texts.count(shownPath) == 0)
            continue;
        ++judged;
        imagecheck::Image picture;
        if (!imagecheck::ReadPng(snapshot.picture, picture))
        {
            ADD_FAILURE() << "frame " << snapshot.frame << ": no picture at " << snapshot.picture;
            continue;
        }
        for (size_t k = 0; k < cards.size(); ++k)
        {
            const auto found = snapshot.rects.find(cards[k]);
            if (found == snapshot.rects.end())
            {
                ADD_FAILURE() << "frame " << snapshot.frame << ": " << shownPath << " shows with " << cards[k] << " not drawn";
                continue;
            }
            std::array<int, 4> seen = found->second;
            if (k + 1 < cards.size())
                if (const auto next = snapshot.rects.find(cards[k + 1]); next != snapshot.rects.end() && next->second[0] > seen[0])
                    seen[2] = std::min(seen[2], next->second[0]);
            int white = 0, all = 0;
            for (int y = std::max(0, seen[1] + 2); y < std::min(picture.height, seen[3] - 2); ++y)
                for (int x = std::max(0, seen[0] + 2); x < std::min(picture.width, seen[2] - 2); ++x, ++all)
                {
                    const uint8_t* px = picture.Pixel(x, y);
                    white += px[0] > 200 && px[1] > 200 && px[2] > 200 ? 1 : 0;
                }
            EXPECT_TRUE(all > 0 && white * 4 > all) << "frame " << snapshot.frame << ": " << shownPath << " shows with " << cards[k] << " face down ("
                                                    << white << " of " << all << " pixels white in " << RectText(seen) << ")";
        }
    }
    return judged;
}

// No caption shows without its figure: in every snapshot, each shown caption (the child
// "Caption", with a word) of a figure whose whole path matches `figures` stands after a figure
// that is written ("chips" under a plate with no number read as nothing). Answers how many
// captioned figures were read; a road that read none has not shown one.
inline size_t ExpectCaptionsWithFigures(const std::vector<Snapshot>& snapshots, const std::string& figures)
{
    const std::regex pattern(figures + "/Caption");
    size_t read = 0;
    for (const Snapshot& snapshot : snapshots)
        for (const auto& [path, text] : snapshot.texts)
        {
            if (text.empty() || !std::regex_match(path, pattern) || snapshot.rects.count(path) == 0)
                continue;
            const std::string figure = path.substr(0, path.size() - std::string("/Caption").size());
            ++read;
            EXPECT_FALSE(snapshot.Text(figure).empty()) << "frame " << snapshot.frame << ": " << path << " reads \"" << text << "\" with no figure before it";
        }
    return read;
}

// ---- Table B's road ----

// Over every snapshot, each seat's result (the texts under a path that starts with seatRoot and
// holds `part`, as "/Table1 Canvas/Table/Seat1/Winner/Win") shows at most one bare figure: two
// figures under one winner ("+100" over "50"), one of them uncaptioned, leave the player to guess
// which is what he took. Returns the snapshots that showed a result.
inline int ExpectOneFigurePerResult(const std::vector<Snapshot>& snapshots, const std::string& seatRoot, const std::string& part)
{
    const std::regex figure("[-+]?[0-9][0-9,.]*");
    int shown = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        std::map<std::string, std::vector<std::string>> figures; // by seat, the result's figures
        for (const auto& [path, text] : snapshot.texts)
        {
            const size_t at = path.find(part);
            if (path.rfind(seatRoot, 0) != 0 || at == std::string::npos || !std::regex_match(text, figure))
                continue;
            figures[path.substr(0, at)].push_back(path + " \"" + text + "\"");
        }
        shown += figures.empty() ? 0 : 1;
        for (const auto& [seat, lines] : figures)
        {
            std::string all;
            for (const std::string& line : lines)
                all += " " + line;
            EXPECT_EQ(lines.size(), 1u) << "frame " << snapshot.frame << ": " << seat << " shows" << all;
        }
    }
    return shown;
}


// ---- The banker table's road (table A) ----

// The toggles a snapshot shows with nothing to say what they do: each toggle's box (a graphic
// path ending in "/Box" under `root`) whose sibling label ("/Label") shows no text. Each fault
// names the toggle and where it lies.
inline std::vector<std::string> UnlabelledToggles(const Snapshot& snapshot, const std::string& root)
{
    std::vector<std::string> faults;
    constexpr char kBox[] = "/Box";
    for (const auto& [path, box] : snapshot.rects)
    {
        if (path.rfind(root, 0) != 0 || path.size() < sizeof(kBox) || path.compare(path.size() - (sizeof(kBox) - 1), sizeof(kBox) - 1, kBox) != 0)
            continue;
        const std::string toggle = path.substr(0, path.size() - (sizeof(kBox) - 1));
        if (snapshot.Text(toggle + "/Label").empty())
            faults.push_back("toggle " + toggle + " at " + RectText(box) + " shows no label");
    }
    return faults;
}

// The graphic paths of each seat's plate and two cards on a table's felt (`seatRoot` + "Seat<n>"),
// for the seats first to first + count - 1: what nothing else on the table may cover.
inline std::vector<std::string> SeatPlatesAndCards(const std::string& seatRoot, int first, int count)
{
    std::vector<std::string> paths;
    for (int i = first; i < first + count; ++i)
        for (const char* part : { "/Player", "/Player/Name", "/Player/Amount", "/Card1", "/Card2" })
            paths.push_back(seatRoot + "Seat" + std::to_string(i) + part);
    return paths;
}

// ---- The first card room's roads (room 1, over either client) ----

// The room's round line (the text at `path`) is the round's number, as the round reply and the
// snapshot write it ("Round 4") or as a new round writes it ("4"), and the upper right's seat line
// (`seatLine`, the own seat's chips the plate shows with their caption) is never drawn. At least
// one round line must be read, as the check would pass on nothing.
inline void ExpectRoundLineAndNoSeatLine(const std::vector<Snapshot>& snapshots, const std::string& path, const std::string& seatLine)
{
    const std::regex captioned("(Round )?[0-9]+");
    size_t read = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        if (const std::string round = snapshot.Text(path); !round.empty())
        {
            ++read;
            EXPECT_TRUE(std::regex_match(round, captioned)) << "frame " << snapshot.frame << ": the round line reads \"" << round << "\"";
        }
        EXPECT_EQ(snapshot.rects.count(seatLine), 0u) << "frame " << snapshot.frame << ": " << seatLine << " (\"" << snapshot.Text(seatLine) << "\") drawn";
    }
    EXPECT_GT(read, 0u) << "no round line read";
}

// ---- The dealer road: one check of graphics kept apart, one of captioned figures, and the texts
// of every road clear of each other and of the screen's edges ----

// How a check's group names the graphics it compares: each name a path (the graphic at it), a
// root (its own graphic and those of its children) or a pattern the whole path matches.
enum class PickBy { Path, Under, Pattern };

// What two groups of graphics kept apart are judged by: how the names pick the graphics, whether
// every graphic of a path counts (a pool's clones, which share one) or one per path, how many
// pixels each way an overlap may graze, whether a text with nothing written (which draws nothing)
// is left out, and whether a snapshot must show a pair (PairSeen).
struct Apart
{
    PickBy pick = PickBy::Path;
    bool eachClone = false;
    int grazing = 0;
    bool blankDrawsNothing = false;
    PairSeen seen = PairSeen::Required;
    Apart(PairSeen shown = PairSeen::Required) : seen(shown) {}
    Apart(PickBy by, bool clones, int graze, bool blank, PairSeen shown) : pick(by), eachClone(clones), grazing(graze), blankDrawsNothing(blank), seen(shown) {}
};
// The groups as roots, each clone of a pool too, not a pixel shared (a banner beside the seats).
inline Apart UnderRoots() { return Apart(PickBy::Under, true, 0, false, PairSeen::Optional); }
// The groups as patterns of whole paths (a seat's action word, "/Table Canvas/Seat[0-9]/Action/Text",
// over any seat's plate), a pixel's graze allowed, a blank text left out.
inline Apart Patterns() { return Apart(PickBy::Pattern, false, 1, true, PairSeen::Optional); }

// What a check of graphics apart saw: the pairs it compared, the snapshots that showed a graphic
// of the first group, and those with a fault.
struct ApartCount
{
    size_t compared = 0;
    int shown = 0;
    int faulty = 0;
};

// Over every snapshot, each graphic of the first group that overlaps one of the second (by more
// than the graze each way): each fault names its frame and both rectangles (window pixels, left
// top right bottom).
inline std::vector<std::string> ApartFaults(const std::vector<Snapshot>& snapshots, const std::vector<std::string>& first, const std::vector<std::string>& second,
                                            const Apart& how = {}, ApartCount* count = nullptr)
{
    const auto patterns = [&how](const std::vector<std::string>& names) {
        std::vector<std::regex> compiled;
        if (how.pick == PickBy::Pattern)
            for (const std::string& name : names)
                compiled.emplace_back(name);
        return compiled;
    };
    const std::vector<std::regex> firstPatterns = patterns(first), secondPatterns = patterns(second);
    const auto picked = [&how](const std::string& path, const std::vector<std::string>& names, const std::vector<std::regex>& compiled) {
        switch (how.pick)
        {
        case PickBy::Path:
            return std::find(names.begin(), names.end(), path) != names.end();
        case PickBy::Under:
            return UnderAnyRoot(path, names);
        case PickBy::Pattern:
            return std::any_of(compiled.begin(), compiled.end(), [&path](const std::regex& pattern) { return std::regex_match(path, pattern); });
        }
        return false;
    };
    using Graphic = std::pair<std::string, std::array<int, 4>>;
    std::vector<std::string> faults;
    ApartCount seen;
    for (const Snapshot& snapshot : snapshots)
    {
        std::vector<Graphic> shown = how.eachClone ? snapshot.graphics : std::vector<Graphic>(snapshot.rects.begin(), snapshot.rects.end());
        if (how.blankDrawsNothing)
            shown.erase(std::remove_if(shown.begin(), shown.end(),
                                       [&snapshot](const Graphic& g) {
                                           const auto text = snapshot.texts.find(g.first);
                                           return text != snapshot.texts.end() && text->second.empty();
                                       }),
                        shown.end());
        std::vector<const Graphic*> ones, others;
        for (const Graphic& graphic : shown)
        {
            if (picked(graphic.first, first, firstPatterns))
                ones.push_back(&graphic);
            if (picked(graphic.first, second, secondPatterns))
                others.push_back(&graphic);
        }
        seen.shown += ones.empty() ? 0 : 1;
        const size_t before = faults.size();
        for (const Graphic* one : ones)
            for (const Graphic* other : others)
            {
                if (one->first == other->first)
                    continue;
                ++seen.compared;
                const std::array<int, 4>& a = one->second;
                const std::array<int, 4>& b = other->second;
                if (std::min(a[2], b[2]) - std::max(a[0], b[0]) > how.grazing && std::min(a[3], b[3]) - std::max(a[1], b[1]) > how.grazing)
                    faults.push_back("frame " + std::to_string(snapshot.frame) + ": " + one->first + " (" + RectText(a) + ") over " + other->first + " (" + RectText(b) + ")");
            }
        seen.faulty += faults.size() > before ? 1 : 0;
    }
    if (count != nullptr)
        *count = seen;
    return faults;
}

// No fault of ApartFaults: no graphic of the first group covers one of the second in a snapshot
// that shows both; with PairSeen::Required at least one pair must be compared, as the check would
// pass on nothing.
inline ApartCount ExpectApart(const std::vector<Snapshot>& snapshots, const std::vector<std::string>& first, const std::vector<std::string>& second,
                              const Apart& how = {})
{
    ApartCount count;
    for (const std::string& fault : ApartFaults(snapshots, first, second, how, &count))
        ADD_FAILURE() << fault;
    if (how.seen == PairSeen::Required)
    {
        EXPECT_GT(count.compared, 0u) << "no snapshot shows both groups";
    }
    return count;
}

// The three-card screen's amount to call, over the turn's buttons, lies clear of every seat's
// plate, cards, words, win badge and bet in every snapshot that shows it: its box, the text
// right-aligned in it, reached left over the bottom seat's plate. What it saw is returned.
inline ApartCount ExpectThreeCardCallAmountClearOfTheSeats(const std::vector<Snapshot>& snapshots)
{
    return ExpectApart(snapshots, { "/ThreeCard Canvas/CallAmount" },
                       { "/ThreeCard Canvas/Table/Seat[1-6]/(Plate|Avatar|Name|Chips|Chips/Caption|Card[123]|Action/Text|Status/Text|Win|Win/Text|Bet(/.*)?)" },
                       Patterns());
}

// The three-card screen's amount to call lies clear of the open raise panel (its window and every
// control on it) in every snapshot that shows both: the panel opens over the turn's buttons, under
// the amount to call, which stays shown while the player chooses his raise. What it saw is
// returned.
inline ApartCount ExpectThreeCardCallAmountClearOfTheRaisePanel(const std::vector<Snapshot>& snapshots)
{
    return ExpectApart(snapshots, { "/ThreeCard Canvas/CallAmount" }, { "/ThreeCard Canvas/MyTurn/RaisePanel(/.*)?" }, Patterns());
}

// A figure's text path, its caption's path ("" for a figure the screen leaves uncaptioned) and,
// when not empty, the word the caption must read.
struct FigurePath
{
    std::string figure;
    std::string caption;
    std::string word;
};
// A table screen's balance figure (`canvas` + "/Balance") under its caption ("/BalanceCaption"),
// which reads "Balance".
inline FigurePath BalanceFigure(const std::string& canvas) { return { canvas + "/Balance", canvas + "/BalanceCaption", "Balance" }; }

// Which texts shown at a figure's path are judged: every one, or the bare figures alone (digits
// and commas, "0" too: a text with a word in it says what it is).
enum class FiguresJudged { EveryText, BareFigures };

// No figure shows bare: in every snapshot that shows a judged text at a figure's path, its
// caption shows (reading the figure's word, when it names one) and is drawn left of it, clear of
// its digits (DrawnTextRect). A figure with no word beside it meant nothing to the player.
// Answers how many texts were read shown; with PairSeen::Required at least one must be.
inline size_t ExpectFiguresCaptioned(const std::vector<Snapshot>& snapshots, const std::vector<FigurePath>& paths, FiguresJudged judged = FiguresJudged::EveryText,
                                     PairSeen seen = PairSeen::Required)
{
    size_t read = 0;
    for (const Snapshot& snapshot : snapshots)
        for (const FigurePath& path : paths)
        {
            const std::string text = snapshot.Text(path.figure);
            if (text.empty())
                continue;
            ++read;
            if (judged == FiguresJudged::BareFigures && LabelAmount(text) < 0)
                continue;
            const std::string caption = path.caption.empty() ? std::string() : snapshot.Text(path.caption);
            if (path.word.empty())
            {
                EXPECT_FALSE(caption.empty()) << "frame " << snapshot.frame << ": " << path.figure << " reads a bare \"" << text << "\"";
            }
            else
            {
                EXPECT_EQ(caption, path.word) << "frame " << snapshot.frame << ": " << path.figure << " (\"" << text << "\") shows bare";
            }
            const auto digits = snapshot.rects.find(path.figure);
            const auto label = path.caption.empty() ? snapshot.rects.end() : snapshot.rects.find(path.caption);
            if (digits != snapshot.rects.end() && label != snapshot.rects.end())
            {
                EXPECT_LE(DrawnTextRect(snapshot, path.caption, label->second)[2], DrawnTextRect(snapshot, path.figure, digits->second)[0])
                    << "frame " << snapshot.frame << ": " << path.caption << " runs into " << path.figure;
            }
        }
    if (seen == PairSeen::Required)
    {
        EXPECT_GT(read, 0u) << "no figure of the check showed";
    }
    return read;
}

// Two texts a screen draws one over the other on purpose, by patterns their whole paths match
// (in either order), with the reason.
struct TextsOverEachOther
{
    std::string one;
    std::string other;
    std::string why;
};

// Where each text a snapshot shows drew (its glyphs' layout line, y up from the lower left), cut
// to the masks over it (a "mask" line, or a scroll view a mask clips, on its path); a text a mask
// hides wholly is left out.
inline std::vector<std::pair<std::string, ScreenRect>> DrawnTexts(const Snapshot& snapshot)
{
    std::vector<std::pair<std::string, ScreenRect>> drawn;
    for (const LayoutLine& line : snapshot.layout)
    {
        if (line.kind != "glyphs" || snapshot.Text(line.path).empty())
            continue;
        ScreenRect shown = line.rect;
        for (const LayoutLine& mask : snapshot.layout)
            if ((mask.kind == "mask" || (mask.kind == "scroll" && mask.masked)) && line.path.rfind(mask.path + "/", 0) == 0)
                shown = { std::max(shown.left, mask.rect.left), std::max(shown.bottom, mask.rect.bottom), std::min(shown.right, mask.rect.right),
                          std::min(shown.top, mask.rect.top) };
        if (shown.left < shown.right && shown.bottom < shown.top)
            drawn.emplace_back(line.path, shown);
    }
    return drawn;
}

// The pairs every screen draws one over the other on purpose: the loading overlay's line stands
// over the whole screen, dimmed under it, while a request is out.
inline std::vector<TextsOverEachOther> OnPurposeOverEachOther()
{
    return { { "/Interface Overlay/Loading/.*", ".*", "the loading overlay's line is drawn over the dimmed screen while a request is out" } };
}
// The windows panels and dialogs open in, by the end of their paths (a dialog's "Window", a menu
// panel's "Frame", the popup's "Panel"): each is drawn over the screen and hides what of it lies
// under it, which the player does not see to read crowded.
inline std::vector<std::string> ModalWindows() { return { "/Window", "/Frame", "/Interface Overlay/Popup/Root/Panel" }; }

// What a road's texts are judged by (CrowdedTextFaults): the pairs a screen draws one over the
// other on purpose; the windows that hide what lies under them (ModalWindows); the roots of
// texts that slide in from the screen's edge (a menu caught mid-slide is not judged there); and
// the roots of texts that pop in larger than they settle (a seat's action word), judged only
// once at rest (TextLiesAtRest).
// The nodes that fly across a table between two rests (the dealer's button tweens from seat to
// seat in 0.3 s): a snapshot may catch one on its way over any seat, so a text under a node of
// one of these names is judged only at rest, like a settling text.
inline std::vector<std::string> FlyingMarkers() { return { "DealerButton", "DealerMarker", "Dealer" }; }

struct TextsCrowding
{
    std::vector<TextsOverEachOther> allowed = OnPurposeOverEachOther();
    std::vector<std::string> covering = ModalWindows();
    std::vector<std::string> sliding;
    std::vector<std::string> settling;
    std::vector<std::string> flying = FlyingMarkers(); // node names, anywhere in a text's path
};

// What a snapshot's texts show crowded: two texts whose glyphs overlap (by more than a pixel's
// graze each way), and a text whose glyphs the screen's edge cuts (a pixel of rounding allowed),
// but for what `how` excuses; the snapshot is ordered[at] (the snapshots in frame order), and a
// settling or flying text is judged only at rest there (TextLiesAtRest). Each fault names the
// texts, what they read and where they drew (y up).
inline std::vector<std::string> CrowdedTextFaults(const std::vector<const Snapshot*>& ordered, size_t at, const TextsCrowding& how = {})
{
    constexpr long kGrazing = 1;
    const Snapshot& snapshot = *ordered.at(at);
    std::vector<std::string> faults;
    const auto screen = std::find_if(snapshot.layout.begin(), snapshot.layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
    std::vector<std::pair<std::string, ScreenRect>> drawn = DrawnTexts(snapshot);
    // A text outside a window that lies under it is hidden by it.
    if (screen != snapshot.layout.end())
        for (const auto& [path, box] : snapshot.rects)
        {
            const bool window = std::any_of(how.covering.begin(), how.covering.end(), [&path = path](const std::string& end) {
                return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
            });
            if (!window)
                continue;
            const ScreenRect cover{ box[0], screen->rect.top - box[3], box[2], screen->rect.top - box[1] };
            const std::string& windowPath = path; // a structured binding is not captured by every compiler
            drawn.erase(std::remove_if(drawn.begin(), drawn.end(),
                                       [&](const auto& text) {
                                           return !UnderAnyRoot(text.first, { windowPath }) && std::min(cover.right, text.second.right) > std::max(cover.left, text.second.left) &&
                                                  std::min(cover.top, text.second.top) > std::max(cover.bottom, text.second.bottom);
                                       }),
                        drawn.end());
        }
    const auto underFlying = [&how](const std::string& path) {
        return std::any_of(how.flying.begin(), how.flying.end(), [&path](const std::string& name) {
            const std::string segment = "/" + name;
            for (size_t at = path.find(segment); at != std::string::npos; at = path.find(segment, at + 1))
            {
                const size_t end = at + segment.size();
                if (end == path.size() || path[end] == '/')
                    return true;
            }
            return false;
        });
    };
    drawn.erase(std::remove_if(drawn.begin(), drawn.end(),
                               [&](const auto& text) {
                                   return (UnderAnyRoot(text.first, how.settling) || underFlying(text.first)) && !TextLiesAtRest(ordered, at, text.first);
                               }),
                drawn.end());
    const auto named = [&snapshot](const std::pair<std::string, ScreenRect>& text) {
        return text.first + " (\"" + snapshot.Text(text.first) + "\" at " + text.second.Text() + ")";
    };
    const auto excused = [&how](const std::string& a, const std::string& b) {
        return std::any_of(how.allowed.begin(), how.allowed.end(), [&](const TextsOverEachOther& pair) {
            const std::regex one(pair.one), other(pair.other);
            return (std::regex_match(a, one) && std::regex_match(b, other)) || (std::regex_match(a, other) && std::regex_match(b, one));
        });
    };
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        const ScreenRect& a = drawn[i].second;
        if (screen != snapshot.layout.end() && !a.Within(screen->rect) && !UnderAnyRoot(drawn[i].first, how.sliding))
            faults.push_back("frame " + std::to_string(snapshot.frame) + ": " + named(drawn[i]) + " cut by the screen's edge " + screen->rect.Text());
        for (size_t j = i + 1; j < drawn.size(); ++j)
        {
            const ScreenRect& b = drawn[j].second;
            if (std::min(a.right, b.right) - std::max(a.left, b.left) > kGrazing && std::min(a.top, b.top) - std::max(a.bottom, b.bottom) > kGrazing &&
                !excused(drawn[i].first, drawn[j].first))
                faults.push_back("frame " + std::to_string(snapshot.frame) + ": " + named(drawn[i]) + " over " + named(drawn[j]));
        }
    }
    return faults;
}

// No fault of CrowdedTextFaults in any snapshot of a road (in frame order); a road none of whose
// snapshots drew a text fails, as the check would pass on nothing.
inline void ExpectTextsUncrowded(const std::vector<Snapshot>& snapshots, const TextsCrowding& how = {})
{
    size_t withTexts = 0;
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    for (size_t i = 0; i < ordered.size(); ++i)
    {
        withTexts += DrawnTexts(*ordered[i]).empty() ? 0 : 1;
        for (const std::string& fault : CrowdedTextFaults(ordered, i, how))
            ADD_FAILURE() << fault;
    }
    EXPECT_TRUE(snapshots.empty() || withTexts > 0) << "no snapshot drew a text";
}


// ---- Rooms 1 to 4 -----------------------------------------------------------------------------

// No seat's popup figure shows bare: in every snapshot, each text under a seat's popup (a path
// holding "/Seat<n>/" + popup + "/") that is a bare figure (digits and commas) shows its caption,
// its child "Caption", with a word ("2,000 won"). Answers how many figures were read; at least
// one must be.
inline size_t ExpectSeatPopupFiguresCaptioned(const std::vector<Snapshot>& snapshots, const std::string& popup)
{
    const std::regex under(".*/Seat[0-9]+/" + popup + "/.*");
    const std::regex bare("[0-9][0-9,]*");
    size_t read = 0;
    for (const Snapshot& snapshot : snapshots)
        for (const auto& [path, text] : snapshot.texts)
            if (std::regex_match(path, under) && std::regex_match(text, bare))
            {
                ++read;
                EXPECT_FALSE(snapshot.Text(path + "/Caption").empty()) << "frame " << snapshot.frame << ": " << path << " reads a bare \"" << text << "\"";
            }
    EXPECT_GT(read, 0u) << "no seat's " << popup << " figure showed";
    return read;
}

// No seat's word mark (its bust badge: a node named `mark` under "/Seat<n>/" holding a shown
// text) lies at rest over a card of that seat's rows (graphics under "/Seat<n>/" + a `rows`
// node): the word covered the cards it speaks of. A mark is judged at rest (LiesAtRest: it pops
// in scaled). Answers how many marks at rest were judged.
inline size_t ExpectSeatMarksOffOwnCards(const std::vector<Snapshot>& snapshots, const std::string& mark, const std::vector<std::string>& rows)
{
    const std::regex seatMark("(.*/Seat[0-9]+/)" + mark);
    size_t judged = 0;
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    for (size_t i = 0; i < ordered.size(); ++i)
    {
        const Snapshot* snapshot = ordered[i];
        for (const auto& [path, box] : snapshot->rects)
        {
            std::smatch parts;
            if (!std::regex_match(path, parts, seatMark) || snapshot->Text(path + "/Text").empty())
                continue;
            // The badge and its word both: a word changed on a badge in place is one just shown.
            if (!LiesAtRest(ordered, i, path, box) || !TextLiesAtRest(ordered, i, path + "/Text"))
                continue;
            ++judged;
            for (const auto& [card, rect] : snapshot->graphics)
                for (const std::string& row : rows)
                    if (card.rfind(parts[1].str() + row + "/", 0) == 0 && RectsOverlap(box, rect))
                        ADD_FAILURE() << "frame " << snapshot->frame << ": " << path << " (\"" << snapshot->Text(path + "/Text") << "\" at " << RectText(box)
                                      << ") lies over " << card << " (" << RectText(rect) << ")";
        }
    }
    return judged;
}

// ---- Tables A, B and C, the second table, the first table and three-card screens ----

// A text the player needs while a window is open (a round's count-down while the bet panel
// asks for the bet) is never drawn under the window (ModalWindows) unless it is the window's
// own: in every snapshot where the text at `path` is written, no open window it is not under
// overlaps its rectangle. Returns the snapshots that showed it with a window open beside it.
inline int ExpectTextClearOfWindows(const std::vector<Snapshot>& snapshots, const std::string& path)
{
    const std::vector<std::string> windows = ModalWindows();
    int withWindow = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        const auto text = snapshot.rects.find(path);
        if (text == snapshot.rects.end() || snapshot.Text(path).empty())
            continue;
        bool windowShown = false;
        for (const auto& [windowPath, box] : snapshot.rects)
        {
            const bool window = std::any_of(windows.begin(), windows.end(), [&windowPath = windowPath](const std::string& end) {
                return windowPath.size() >= end.size() && windowPath.compare(windowPath.size() - end.size(), end.size(), end) == 0;
            });
            if (!window || UnderAnyRoot(path, { windowPath }))
                continue;
            windowShown = true;
            const std::array<int, 4>& a = text->second;
            EXPECT_FALSE(RectsOverlap(a, box))
                << "frame " << snapshot.frame << ": " << path << " (\"" << snapshot.Text(path) << "\" at " << RectText(a) << ") under " << windowPath << " ("
                << RectText(box) << ")";
        }
        withWindow += windowShown ? 1 : 0;
    }
    return withWindow;
}

// A count-down (the text at `path`) as a player reads it in every snapshot: while it shows a
// number its clock (`path`/Clock) stands before the digits, clear of them (a bare number said
// nothing of what it counted), and the clock never stands alone, with no number. Returns the
// snapshots that showed a number.
inline int ExpectCountdownClocked(const std::vector<Snapshot>& snapshots, const std::string& path)
{
    int numbered = 0;
    for (const Snapshot& snapshot : snapshots)
    {
        const auto clock = snapshot.rects.find(path + "/Clock"), digits = snapshot.rects.find(path);
        if (snapshot.Text(path).empty())
        {
            EXPECT_TRUE(clock == snapshot.rects.end()) << "frame " << snapshot.frame << ": " << path << "'s clock with no number";
            continue;
        }
        ++numbered;
        EXPECT_TRUE(clock != snapshot.rects.end()) << "frame " << snapshot.frame << ": " << path << " \"" << snapshot.Text(path) << "\" without its clock";
        if (clock != snapshot.rects.end() && digits != snapshot.rects.end())
        {
            EXPECT_LE(clock->second[2], DrawnTextRect(snapshot, path, digits->second)[0]) << "frame " << snapshot.frame << ": " << path << "'s clock runs into its digits";
        }
    }
    return numbered;
}


// A seat's last action word, once at rest (TextLiesAtRest: it pops in larger than it settles),
// keeps off the seat's own cards where they show: the part of each card above the seat's plate,
// which the plate hides below its upper edge. Seats are `seatRoot` plus 1 to `seats`; the word, the cards and the plate are the paths under the seat `word`, `cards`
// and `plate` name. Says how many words it judged at rest beside shown cards and returns that
// count; a run that judged none fails, as the check would pass on nothing (the road holds
// kAtRestSnapshots snapshots at a word's rest: --snapshot-at).
inline int ExpectActionWordsOffOwnCards(const std::vector<Snapshot>& snapshots, const std::string& seatRoot, int seats, const std::string& word,
                                        const std::vector<std::string>& cards, const std::string& plate)
{
    int judged = 0;
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    for (size_t i = 0; i < ordered.size(); ++i)
    {
        const Snapshot* snapshot = ordered[i];
        const auto screen = std::find_if(snapshot->layout.begin(), snapshot->layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
        const std::vector<std::pair<std::string, ScreenRect>> drawn = DrawnTexts(*snapshot);
        if (screen == snapshot->layout.end())
            continue;
        for (int seat = 1; seat <= seats; ++seat)
        {
            const std::string at = seatRoot + std::to_string(seat);
            const auto text = std::find_if(drawn.begin(), drawn.end(), [&](const auto& t) { return t.first == at + word; });
            if (text == drawn.end())
                continue;
            const ScreenRect& a = text->second;
            const bool atRest = TextLiesAtRest(ordered, i, text->first);
            const auto plateAt = snapshot->rects.find(at + plate);
            // A word that vanished (scaled to nothing) is not one read.
            if (!atRest || plateAt == snapshot->rects.end() || a.right <= a.left || a.top <= a.bottom)
                continue;
            // Rectangles here are y down from the top: a card shows above the plate's top edge.
            const long top = screen->rect.top;
            bool besideCards = false;
            for (const std::string& card : cards)
            {
                const auto box = snapshot->rects.find(at + card);
                if (box == snapshot->rects.end())
                    continue;
                besideCards = true;
                const ScreenRect shown{ box->second[0], top - std::min(box->second[3], plateAt->second[1]), box->second[2], top - box->second[1] };
                EXPECT_FALSE(shown.bottom < shown.top && std::min(a.right, shown.right) - std::max(a.left, shown.left) > 1 &&
                             std::min(a.top, shown.top) - std::max(a.bottom, shown.bottom) > 1)
                    << "frame " << snapshot->frame << ": " << text->first << " (\"" << snapshot->Text(text->first) << "\" at " << a.Text() << ") over " << at + card
                    << " (" << shown.Text() << ")";
            }
            judged += besideCards ? 1 : 0;
        }
    }
    std::printf("ExpectActionWordsOffOwnCards (%s): %d words judged at rest beside their seat's cards\n", seatRoot.c_str(), judged);
    EXPECT_GT(judged, 0) << "no action word under " << seatRoot << " was caught at rest beside its seat's cards";
    return judged;
}

// ---- The first table screen and the three-card table ----

// The snapshot ordered[at] as it was, but with each graphic whose path matches `moving` kept only
// where it lies at rest (LiesAtRest), each clone judged by itself: a path none of whose graphics
// rests leaves the rectangles and texts too, and one some of whose do keeps a resting one's box.
// A pool's chips in the air (thrown, gathered) are left out, those landed beside them judged.
inline Snapshot AtRestOnly(const std::vector<const Snapshot*>& ordered, size_t at, const std::regex& moving, size_t restSnapshots = kAtRestSnapshots)
{
    Snapshot kept = *ordered[at];
    std::erase_if(kept.graphics, [&](const auto& graphic) { return std::regex_match(graphic.first, moving) && !LiesAtRest(ordered, at, graphic.first, graphic.second, restSnapshots); });
    for (auto rect = kept.rects.begin(); rect != kept.rects.end();)
    {
        if (!std::regex_match(rect->first, moving))
        {
            ++rect;
            continue;
        }
        const auto resting = std::find_if(kept.graphics.begin(), kept.graphics.end(), [&rect](const auto& graphic) { return graphic.first == rect->first; });
        if (resting == kept.graphics.end())
        {
            kept.texts.erase(rect->first);
            rect = kept.rects.erase(rect);
            continue;
        }
        rect->second = resting->second;
        ++rect;
    }
    return kept;
}

// The snapshots as they were, but without each graphic whose path matches `moving` where it does
// not lie at rest (LiesAtRest), its text too: a seat's action word pops in larger than it settles
// (at 2.3 times its size on the first table screen, over its neighbours for that second) and is
// judged where it settles. `restSnapshots` alike in a row make it at rest: a road whose
// snapshots come closer than the pop lasts asks for more of them.
inline std::vector<Snapshot> SettledOnly(const std::vector<Snapshot>& snapshots, const std::string& moving, size_t restSnapshots = kAtRestSnapshots)
{
    const std::regex picked(moving);
    std::vector<Snapshot> settled;
    const std::vector<const Snapshot*> ordered = InFrameOrder(snapshots);
    for (size_t i = 0; i < ordered.size(); ++i)
        settled.push_back(AtRestOnly(ordered, i, picked, restSnapshots));
    return settled;
}

// ---- A seat's name, legible ----

// How many pixel rows of the picture a text's letters cover within its glyphs' rectangle (a
// "glyphs" layout line, y up on a screen screenHeight high): the rows holding a pixel lit to
// seven tenths of the way from the rectangle's darkest to its lightest (the letters' strokes, not
// their smoothed rims), so a dimmed name counts as a bright one.
inline int LetterRows(const imagecheck::Image& picture, const ScreenRect& glyphs, long screenHeight)
{
    const auto light = [](const uint8_t* p) { return int(p[0]) * 3 + int(p[1]) * 6 + int(p[2]); };
    const int top = std::max(0, int(screenHeight - glyphs.top) - 1), bottom = std::min(picture.height, int(screenHeight - glyphs.bottom) + 1);
    const int left = std::max(0, int(glyphs.left)), right = std::min(picture.width, int(glyphs.right));
    int lightest = 0, darkest = 10 * 255;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            lightest = std::max(lightest, light(picture.Pixel(x, y)));
            darkest = std::min(darkest, light(picture.Pixel(x, y)));
        }
    int rows = 0;
    for (int y = top; y < bottom; ++y)
    {
        bool lettered = false;
        for (int x = left; x < right && !lettered; ++x)
            lettered = 10 * (light(picture.Pixel(x, y)) - darkest) > 7 * (lightest - darkest);
        rows += lettered ? 1 : 0;
    }
    return lightest - darkest < 10 * 40 ? 0 : rows;
}

// The rows of a 480-high screen a seat's name's letters cover at the least to read: a capital's
// height at the 9 points a name box shrinks to at the smallest.
constexpr int kLegibleNameRows = 6;

// Over every snapshot, each seat's drawn name (the paths the pattern matches) that another seat's
// matches in any case: the account "ANN" beside a scripted "ann" read as one player in two seats.
// `judged` counts the names read.
inline std::vector<std::string> SeatNamesAlikeFaults(const std::vector<Snapshot>& snapshots, const std::string& namePattern, size_t* judged)
{
    const std::regex names(namePattern);
    std::vector<std::string> faults;
    for (const Snapshot& snapshot : snapshots)
    {
        std::map<std::string, std::string> seatOf;
        for (const auto& [path, text] : snapshot.texts)
        {
            if (text.empty() || snapshot.rects.count(path) == 0 || !std::regex_match(path, names))
                continue;
            std::string folded = text;
            std::transform(folded.begin(), folded.end(), folded.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            ++*judged;
            const auto [at, added] = seatOf.emplace(folded, path);
            if (!added)
                faults.push_back("frame " + std::to_string(snapshot.frame) + ": " + path + " reads " + text + " and " + at->second + " " + snapshot.Text(at->second));
        }
    }
    return faults;
}

// Every seat's name (a text whose path matches namePattern) reads at a legible size in every
// snapshot: its letters cover at least floorRows rows of a 480-high screen (more on a larger one,
// in proportion): shrunk to fit its box, a bot's name ("bot1@Dealer 1") covered 5 of 480, too
// small to read. Answers how many names were judged.
inline int ExpectSeatNamesLegible(const std::vector<Snapshot>& snapshots, const std::string& namePattern, int floorRows)
{
    const std::regex names(namePattern);
    int judged = 0;
    for (const Snapshot* shot : InFrameOrder(snapshots))
    {
        const auto screen = std::find_if(shot->layout.begin(), shot->layout.end(), [](const LayoutLine& l) { return l.kind == "screen"; });
        if (screen == shot->layout.end())
            continue;
        std::optional<imagecheck::Image> picture;
        for (const LayoutLine& line : shot->layout)
        {
            if (line.kind != "glyphs" || shot->Text(line.path).empty() || !std::regex_match(line.path, names))
                continue;
            if (!picture)
            {
                picture.emplace();
                if (!imagecheck::ReadPng(shot->picture, *picture))
                {
                    ADD_FAILURE() << "frame " << shot->frame << ": cannot read " << shot->picture;
                    break;
                }
            }
            ++judged;
            const long height = screen->rect.top - screen->rect.bottom;
            const int rows = LetterRows(*picture, line.rect, height);
            EXPECT_GE(rows * 480, floorRows * height) << "frame " << shot->frame << ": " << line.path << " \"" << shot->Text(line.path) << "\" drawn " << rows
                                                     << " rows high of " << height;
        }
    }
    return judged;
}

// ---- A seat's hand name and its cards ----

// Whether a card's graphic, drawn in the window rectangle box (left, top, right, bottom, y down)
// of the picture, shows its face: a card's face is paper white where its back is the lattice's
// red (the band sampled, across the card's upper middle, misses the corner's rank, the back's
// white rim and its medallion).
inline bool ShowsCardFace(const imagecheck::Image& picture, const std::array<int, 4>& box)
{
    const int width = box[2] - box[0], height = box[3] - box[1];
    int sampled = 0, paper = 0;
    for (int y = box[1] + height * 12 / 100; y < box[1] + height * 35 / 100; ++y)
        for (int x = box[0] + width * 20 / 100; x < box[0] + width * 60 / 100; ++x)
        {
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                continue;
            const uint8_t* p = picture.Pixel(x, y);
            ++sampled;
            paper += std::min({ p[0], p[1], p[2] }) >= 200 ? 1 : 0;
        }
    return sampled > 0 && paper * 4 >= sampled;
}

// Whether a card drawn in box lies flat: a card mid-turn is narrower than a card's shape (72 by
// 100) for its height, edge-on at the turn's middle.
inline bool LiesFlat(const std::array<int, 4>& box) { return float(box[2] - box[0]) >= 0.9f * 0.72f * float(box[3] - box[1]); }

// The hand names (seatRoot + number + status, for the seats first .. first + count - 1) that a
// snapshot shows beside a seat whose cards (the seat's paths + each of cards that have a
// rectangle) still lie face down or mid-turn: a hand is named once its cards have turned. Counts
// the names judged in *judged.
inline std::vector<std::string> HandNamesBeforeTheirCardsFaults(const std::vector<Snapshot>& snapshots, const std::string& seatRoot, int first, int count,
                                                                const std::string& status, const std::vector<std::string>& cards, int* judged = nullptr)
{
    std::vector<std::string> faults;
    int names = 0;
    for (const Snapshot* shot : InFrameOrder(snapshots))
    {
        std::optional<imagecheck::Image> picture;
        for (int number = first; number < first + count; ++number)
        {
            const std::string seat = seatRoot + std::to_string(number);
            const std::string name = shot->Text(seat + status);
            if (name.empty() || shot->rects.count(seat + status) == 0)
                continue;
            if (!picture)
            {
                picture.emplace();
                if (!imagecheck::ReadPng(shot->picture, *picture))
                {
                    faults.push_back("frame " + std::to_string(shot->frame) + ": cannot read " + shot->picture);
                    break;
                }
            }
            ++names;
            for (const std::string& card : cards)
            {
                const auto box = shot->rects.find(seat + card);
                if (box == shot->rects.end())
                    continue;
                const char* how = !LiesFlat(box->second) ? "mid-turn" : !ShowsCardFace(*picture, box->second) ? "face down" : nullptr;
                if (how != nullptr)
                    faults.push_back("frame " + std::to_string(shot->frame) + ": " + seat + " names its hand \"" + name + "\" beside " + seat + card + " " + how + " at " +
                                     RectText(box->second));
            }
        }
    }
    if (judged != nullptr)
        *judged = names;
    return faults;
}

// ---- The first card room's seats (room 1, over either client) ----

// No seat's dealt cards lie over another seat's: in every snapshot, each card of the rows under
// seatRoot + "Seat<i>/" (both hands') is apart from every card of the other `count` seats' rows,
// a pixel's graze allowed (a hit at a lower seat landed over its neighbour's first card). Answers
// the pairs compared.
inline size_t ExpectSeatsCardsApart(const std::vector<Snapshot>& snapshots, const std::string& seatRoot, int count)
{
    size_t compared = 0;
    for (int s = 0; s < count; ++s)
    {
        std::string others;
        for (int o = 0; o < count; ++o)
            others += o == s ? "" : std::to_string(o);
        const std::string own = seatRoot + "Seat" + std::to_string(s) + "/Row[AB]/.*";
        const std::string rest = seatRoot + "Seat[" + others + "]/Row[AB]/.*";
        compared += ExpectApart(snapshots, { own }, { rest }, Patterns()).compared;
    }
    return compared;
}

} // namespace gamescreenstests
