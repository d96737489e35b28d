// The Player program: starts the engine on a data folder through the shell's launch sequence
// and drives it with the frame driver, in an SDL2 window when a display is present, otherwise
// headless (surfaceless OpenGL ES).
//
//   Player --data <folder> [--headless] [--frames N] [--seconds S] [--quit-on TEXT]... [--quit-when FILE] [--frame-time S] [--pace-holds] [--report-clock FD]
//          [--screenshot <file.png>[@<when>]]... [--tap X,Y@<when>]... [--audio-wav <file.wav>] [--pause N,S]
//          [--picture-folder <folder>] [--web-servers <address,...>] [--connectivity-url <address>] [--game-server <host:port>] [--open-url <address>]
//          [--newer-game-port <port>] [--window WxH] [--tap-space WxH] [--snapshot-every N <folder>] [--snapshot-at <when>]... [--hold TEXT@<when>]... [--type TEXT@<when>]...
//          [--verbose] [engine options]
//   Player --help
//
// --frames N runs N frames and quits with status 0; --seconds S ends the run with the first frame
// that begins S seconds of real time after the first one; --quit-on TEXT ends it with the frame
// after a logged message holds TEXT (it may be repeated), --quit-when FILE with the first frame once
// FILE exists (whichever limit comes first ends the run); --frame-time S advances the game clock S
// seconds each frame, however long it took (a run that shows the same on any machine), and with
// it --pace-holds makes a hold that has kept 30 frames out of the count wait a quarter of S of
// real time in each further frame it holds; --report-clock FD (with --frame-time) writes, after
// every frame, the game clock the next frame runs at to that open file descriptor, in whole
// milliseconds from the first frame's, one line of digits each (what a local server's driven
// clock follows, so that its pauses last the same frames at any speed);
// --screenshot writes what the window shows after the last frame, with @N after frame N, with
// @SCENE+N N frames after the scene of that name loaded, or with @/PATH+N N frames after the
// frame in which the UI text at that object path (as the snapshots list them; "/PATH=PART" while
// it holds PART) first showed, however late a peer's pace brought it (it may be repeated; every
// option's moment may be any of these); --tap touches the
// window at X,Y (pixels from its upper left corner) down during the frame of that moment (the
// same moments, a frame number or SCENE+N; it may be repeated); --audio-wav sends
// the audio kit's mix to that WAV file (32-bit float stereo, written in real time) in place of
// any output; --pause N,S takes the application's activity away after frame N for S seconds, as its
// window losing the focus does (the engine pauses, then resumes); --picture-folder is where the
// photo picker takes its picture from (without it, the game's fallback answers); --web-servers
// is the game web servers' list the sign-in asks (base addresses, comma-separated);
// --connectivity-url the page the network check reads (the game's fixed address without it; local
// runs name their web service's check page); --game-server
// the older game server the way into the lobby signs in to (the session's own without it);
// --open-url is the address the application was opened with, as the shell's URL hand-over
// reports it (the sign-in screen takes the user name and password from it); --newer-game-port is
// the port whose lobby rows join over the newer game-server client (9933 without it);
// --window WxH gives the window (or the headless surface) that size in points, 640x480 without it;
// the window can still be resized where the window system allows; --tap-space WxH says the taps'
// and drags' points were written for a window of that size: each goes where the same spot of the
// interface lies in this run's window (a road written for 640x480 plays in any window);
// --snapshot-every N DIR writes, after every N frames, what the window shows (DIR/frame-<number>.png)
// the active objects' UI texts by object path (DIR/frame-<number>.txt) and the screen rectangles
// of the seat panels, scroll views and their rows and of the texts' drawn glyphs
// (DIR/frame-<number>.layout). The run ends with one summary line: frames, the main thread's CPU
// time a frame, the screenshots written. Every other argument with a single dash ("-batchmode",
// "-force-gfx-direct", ...) goes to the engine's command line; one with two dashes that is none of
// these is refused (a misspelt option would otherwise be passed on and ignored).
//
// The console is quiet by default: the server clients' console lines below warnings (their
// packet dumps and message trees) stay off it and the older client's console lines are said once
// each; --verbose writes them all. Each scene that loads is said in one line.
//
// --hold TEXT@<when> (it may be repeated): at that moment the Player's count of frames stands
// still until TEXT has shown (in a message logged in the run, or in an active UI text), or a
// minute of real time has passed; frames go on running meanwhile, and the taps, screenshots and frame budget
// after it move on by the frames held (a shot of a peer's answer waits for that answer). A TEXT
// that begins with '/' is a UI text's object path (as the snapshots list them), optionally with
// "=PART": the hold waits until that text is shown (holding PART), whatever was logged.
// --type TEXT@<when> puts TEXT into the text field being edited at that moment, as typed.
// --tap-if TEXT@X,Y@<when> is a tap made only when TEXT shows in its frame (as a hold's TEXT:
// an active UI text holding it, or a UI text's object path with an optional "=PART").
#include "Classes/OrvexAppController.h"
#include "Classes/main/PlayerWiring.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/ImagePicker/ImagePicker.h"
#include "Platform/UIKit/Window.h"
#include "Platform/VRViewer/VRViewer.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Network/RoomJoinFlows.h"
#include "Game/SignIn/SignInConfiguration.h"
#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Legacy/LegacyXml.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace playermain_detail
{
struct Options
{
    std::string data;
    bool headless = false;
    long frames = 0;
    double frameTime = 0.0;
    std::vector<PlayerScreenshot> screenshots;
    std::vector<PlayerTap> taps;
    PlayerSnapshots snapshots;
    std::vector<PlayerHold> holds;
    std::vector<PlayerTyping> typing;
    std::string audioWav;
    std::string pictureFolder;
    std::string webServers;
    std::string connectivityUrl;
    std::string gameServer;
    int32_t newerGamePort = 0; // 0: the game's own
    std::string openUrl;
    bool openUrlGiven = false;
    long pauseAfterFrame = 0;
    double pauseSeconds = 0.0;
    double seconds = 0.0;
    std::vector<std::string> quitOnTexts;
    std::string quitWhenFile;
    bool paceHolds = false;
    int reportClockFd = -1;
    std::vector<const char*> engineArguments;
    bool help = false;
    bool verbose = false;
    int32_t windowWidth = 0, windowHeight = 0; // 0: the screen's own size
    int32_t tapSpaceWidth = 0, tapSpaceHeight = 0; // 0: the taps are in the window's own pixels
    bool randomSeedGiven = false;
    uint32_t randomSeed = 0;
};

// Every option ParseOptions accepts, one line each.
void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
                 "usage: Player --data <folder> [OPTION]... [engine options]\n"
                 "  --data <folder>               the data folder to run (required)\n"
                 "  --headless                    no window, even with a display\n"
                 "  --frames N                    quit after N frames\n"
                 "  --seconds S                   quit with the first frame S seconds of real time in (up to 3600)\n"
                 "  --quit-on TEXT                quit the frame after a logged message holds TEXT (may be repeated)\n"
                 "  --quit-when <file>            quit with the first frame once that file exists\n"
                 "  --frame-time S                advance the game clock S seconds a frame (above 0, at most 1)\n"
                 "  --pace-holds                  with --frame-time, a long hold's frames last S/4 of real time each\n"
                 "  --report-clock FD             with --frame-time, after every frame the game clock's milliseconds, a line each, to open descriptor FD\n"
                 "  --random-seed N               the engine's random numbers from seed N instead of the clock\n"
                 "  --screenshot <file.png>[@N|@SCENE+N|@/PATH+N]  write what is shown: after the last frame, after frame N,\n"
                 "                                N frames after SCENE loaded or N frames after the UI text at object path /PATH\n"
                 "                                (/PATH=PART: holding PART) first showed (may be repeated); every option's\n"
                 "                                moment below (N|SCENE+N) may be /PATH+N too\n"
                 "  --tap X,Y@N|X,Y@SCENE+N       touch the window at X,Y in that frame (may be repeated)\n"
                 "  --tap-if TEXT@X,Y@N|...       the same tap, made only when TEXT shows then (as a hold's TEXT)\n"
                 "  --drag X,Y,X2,Y2,STEPS@N|...  a touch down at X,Y that moves to X2,Y2 in STEPS steps, one a frame, then lifts\n"
                 "  --hold TEXT@N|TEXT@SCENE+N    stand the frame count still there until TEXT shows (may be repeated);\n"
                 "                                a TEXT of /PATH or /PATH=PART waits for the UI text at that object path,\n"
                 "                                !/PATH or !/PATH=PART until it is no longer shown\n"
                 "  --type TEXT@N|TEXT@SCENE+N    put TEXT into the text field being edited then (may be repeated)\n"
                 "  --snapshot-every N <folder>   every N frames, the picture and the UI texts into the folder\n"
                 "  --snapshot-at N|SCENE+N|/PATH+N  one snapshot more into that folder then (moved on by holds; may be repeated)\n"
                 "  --audio-wav <file.wav>        the audio mix into a WAV file instead of any output\n"
                 "  --pause N,S                   take the application's activity away after frame N for S seconds\n"
                 "  --picture-folder <folder>     where the photo picker takes its picture from\n"
                 "  --web-servers <address,...>   the game web servers the sign-in asks\n"
                 "  --connectivity-url <address>  the page the network check reads (the game's fixed one)\n"
                 "  --game-server <host:port>     the older game server the way into the lobby signs in to\n"
                 "  --open-url <address>          the address the application was opened with\n"
                 "  --newer-game-port <port>      the port whose lobby rows join over the newer client (9933)\n"
                 "  --window WxH                  the window's (or headless surface's) size, 64 to 8192 a side\n"
                 "  --tap-space WxH               the taps' and drags' points are written for a WxH window (moved to this one)\n"
                 "  --verbose                     every console line: packet dumps, message trees, repeats\n"
                 "  -h, --help                    this text\n"
                 "Arguments with one dash (-batchmode, -force-gfx-direct, ...) go to the engine.\n");
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    options.engineArguments.push_back(argv[0]);
    for (int i = 1; i < argc; ++i)
    {
        const char* a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
            options.help = true;
        else if (std::strcmp(a, "--verbose") == 0)
            options.verbose = true;
        else if (std::strcmp(a, "--data") == 0 && hasValue)
            options.data = argv[++i];
        else if (std::strcmp(a, "--headless") == 0)
            options.headless = true;
        else if (std::strcmp(a, "--pace-holds") == 0)
            options.paceHolds = true;
        else if (std::strcmp(a, "--frames") == 0 && hasValue)
        {
            char* end = nullptr;
            options.frames = std::strtol(argv[++i], &end, 10);
            if (end == nullptr || *end != '\0' || options.frames < 0)
            {
                std::fprintf(stderr, "Player: --frames takes a count of frames, not '%s'\n", argv[i]);
                return false;
            }
        }
        else if (std::strcmp(a, "--seconds") == 0 && hasValue)
        {
            char* end = nullptr;
            options.seconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(options.seconds > 0.0 && options.seconds <= 3600.0))
            {
                std::fprintf(stderr, "Player: --seconds takes seconds above 0, at most 3600, not '%s'\n", argv[i]);
                return false;
            }
        }
        else if (std::strcmp(a, "--quit-on") == 0 && hasValue)
        {
            if (argv[++i][0] == '\0')
            {
                std::fprintf(stderr, "Player: --quit-on takes a text that is not empty\n");
                return false;
            }
            options.quitOnTexts.push_back(argv[i]);
        }
        else if (std::strcmp(a, "--quit-when") == 0 && hasValue)
        {
            if (argv[++i][0] == '\0')
            {
                std::fprintf(stderr, "Player: --quit-when takes a file name that is not empty\n");
                return false;
            }
            options.quitWhenFile = argv[i];
        }
        else if (std::strcmp(a, "--report-clock") == 0 && hasValue)
        {
            char* end = nullptr;
            const long fd = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || fd < 0 || fd > 1023 || fcntl(int(fd), F_GETFD) < 0)
            {
                std::fprintf(stderr, "Player: --report-clock takes an open file descriptor, not '%s'\n", argv[i]);
                return false;
            }
            options.reportClockFd = int(fd);
        }
        else if (std::strcmp(a, "--random-seed") == 0 && hasValue)
        {
            char* end = nullptr;
            const unsigned long long seed = std::strtoull(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || argv[i][0] == '-' || seed > 0xFFFFFFFFull)
            {
                std::fprintf(stderr, "Player: --random-seed takes a whole number from 0 to 4294967295, not '%s'\n", argv[i]);
                return false;
            }
            options.randomSeedGiven = true;
            options.randomSeed = uint32_t(seed);
        }
        else if (std::strcmp(a, "--frame-time") == 0 && hasValue)
        {
            char* end = nullptr;
            options.frameTime = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != '\0' || !(options.frameTime > 0.0 && options.frameTime <= 1.0))
            {
                std::fprintf(stderr, "Player: --frame-time takes seconds above 0, at most 1, not '%s'\n", argv[i]);
                return false;
            }
        }
        else if (std::strcmp(a, "--screenshot") == 0 && hasValue)
        {
            PlayerScreenshot shot;
            std::string why;
            if (!ParsePlayerScreenshot(argv[++i], shot, &why))
            {
                std::fprintf(stderr, "Player: --screenshot: %s\n", why.c_str());
                return false;
            }
            options.screenshots.push_back(shot);
        }
        else if (std::strcmp(a, "--snapshot-at") == 0 && hasValue)
        {
            PlayerScreenshot shot;
            std::string why;
            if (!ParsePlayerSnapshotAt(argv[++i], shot, &why))
            {
                std::fprintf(stderr, "Player: --snapshot-at: %s\n", why.c_str());
                return false;
            }
            options.screenshots.push_back(shot);
        }
        else if (std::strcmp(a, "--window") == 0 && hasValue)
        {
            std::string why;
            if (!ParsePlayerWindowSize(argv[++i], options.windowWidth, options.windowHeight, &why))
            {
                std::fprintf(stderr, "Player: --window: %s\n", why.c_str());
                return false;
            }
        }
        else if (std::strcmp(a, "--tap-space") == 0 && hasValue)
        {
            std::string why;
            if (!ParsePlayerWindowSize(argv[++i], options.tapSpaceWidth, options.tapSpaceHeight, &why))
            {
                std::fprintf(stderr, "Player: --tap-space: %s\n", why.c_str());
                return false;
            }
        }
        else if (std::strcmp(a, "--tap") == 0 && hasValue)
        {
            PlayerTap tap;
            std::string why;
            if (!ParsePlayerTap(argv[++i], tap, &why))
            {
                std::fprintf(stderr, "Player: --tap: %s\n", why.c_str());
                return false;
            }
            options.taps.push_back(tap);
        }
        else if (std::strcmp(a, "--drag") == 0 && hasValue)
        {
            PlayerTap drag;
            std::string why;
            if (!ParsePlayerDrag(argv[++i], drag, &why))
            {
                std::fprintf(stderr, "Player: --drag: %s\n", why.c_str());
                return false;
            }
            options.taps.push_back(drag);
        }
        else if (std::strcmp(a, "--tap-if") == 0 && hasValue)
        {
            PlayerTap tap;
            std::string why;
            if (!ParsePlayerConditionalTap(argv[++i], tap, &why))
            {
                std::fprintf(stderr, "Player: --tap-if: %s\n", why.c_str());
                return false;
            }
            options.taps.push_back(tap);
        }
        else if (std::strcmp(a, "--snapshot-every") == 0 && i + 2 < argc)
        {
            std::string why;
            if (!ParsePlayerSnapshots(argv[i + 1], argv[i + 2], options.snapshots, &why))
            {
                std::fprintf(stderr, "Player: --snapshot-every: %s\n", why.c_str());
                return false;
            }
            i += 2;
        }
        else if (std::strcmp(a, "--audio-wav") == 0 && hasValue)
            options.audioWav = argv[++i];
        else if (std::strcmp(a, "--picture-folder") == 0 && hasValue)
            options.pictureFolder = argv[++i];
        else if (std::strcmp(a, "--web-servers") == 0 && hasValue)
            options.webServers = argv[++i];
        else if (std::strcmp(a, "--connectivity-url") == 0 && hasValue)
            options.connectivityUrl = argv[++i];
        else if (std::strcmp(a, "--game-server") == 0 && hasValue)
        {
            options.gameServer = argv[++i];
            Game::SignInRunConfiguration::GameServerAddress address;
            if (!Game::SignInRunConfiguration::ParseGameServer(options.gameServer, address))
            {
                std::fprintf(stderr, "Player: --game-server takes <host>:<port of 1 to 65535>, not '%s'\n", options.gameServer.c_str());
                return false;
            }
        }
        else if (std::strcmp(a, "--newer-game-port") == 0 && hasValue)
        {
            if (!Game::RoomJoinFlow4::ParsePort(argv[++i], options.newerGamePort))
            {
                std::fprintf(stderr, "Player: --newer-game-port takes a port of 1 to 65535, not '%s'\n", argv[i]);
                return false;
            }
        }
        else if (std::strcmp(a, "--open-url") == 0 && hasValue)
        {
            options.openUrl = argv[++i];
            options.openUrlGiven = true;
        }
        else if (std::strcmp(a, "--pause") == 0 && hasValue)
        {
            char* end = nullptr;
            options.pauseAfterFrame = std::strtol(argv[++i], &end, 10);
            const bool frameRead = end != argv[i] && *end == ',' && options.pauseAfterFrame > 0;
            const char* seconds = frameRead ? end + 1 : nullptr;
            if (frameRead)
                options.pauseSeconds = std::strtod(seconds, &end);
            if (!frameRead || end == seconds || *end != '\0' || !(options.pauseSeconds >= 0.0 && options.pauseSeconds <= 60.0))
            {
                std::fprintf(stderr, "Player: --pause takes <frame above 0>,<seconds up to 60>, not '%s'\n", argv[i]);
                return false;
            }
        }
        else if (std::strcmp(a, "--hold") == 0 && hasValue)
        {
            PlayerHold hold;
            std::string why;
            if (!ParsePlayerHold(argv[++i], hold, &why))
            {
                std::fprintf(stderr, "Player: --hold: %s\n", why.c_str());
                return false;
            }
            options.holds.push_back(hold);
        }
        else if (std::strcmp(a, "--type") == 0 && hasValue)
        {
            PlayerTyping typing;
            std::string why;
            if (!ParsePlayerTyping(argv[++i], typing, &why))
            {
                std::fprintf(stderr, "Player: --type: %s\n", why.c_str());
                return false;
            }
            options.typing.push_back(typing);
        }
        else if (std::strcmp(a, "--hold") == 0)
        {
            std::fprintf(stderr, "Player: --hold needs a value\n");
            return false;
        }
        else if (std::strcmp(a, "--data") == 0 || std::strcmp(a, "--frames") == 0 || std::strcmp(a, "--seconds") == 0 ||
                 std::strcmp(a, "--quit-on") == 0 || std::strcmp(a, "--quit-when") == 0 || std::strcmp(a, "--frame-time") == 0 || std::strcmp(a, "--report-clock") == 0 || std::strcmp(a, "--random-seed") == 0 || std::strcmp(a, "--type") == 0 || std::strcmp(a, "--tap-if") == 0 || std::strcmp(a, "--drag") == 0 ||
                 std::strcmp(a, "--screenshot") == 0 || std::strcmp(a, "--snapshot-at") == 0 || std::strcmp(a, "--tap") == 0 || std::strcmp(a, "--audio-wav") == 0 || std::strcmp(a, "--pause") == 0 ||
                 std::strcmp(a, "--picture-folder") == 0 || std::strcmp(a, "--web-servers") == 0 || std::strcmp(a, "--open-url") == 0 ||
                 std::strcmp(a, "--connectivity-url") == 0 ||
                 std::strcmp(a, "--game-server") == 0 || std::strcmp(a, "--newer-game-port") == 0 || std::strcmp(a, "--window") == 0 ||
                 std::strcmp(a, "--tap-space") == 0)
        {
            std::fprintf(stderr, "Player: %s needs a value\n", a);
            return false;
        }
        else if (std::strcmp(a, "--snapshot-every") == 0)
        {
            std::fprintf(stderr, "Player: --snapshot-every needs a count of frames and a folder\n");
            return false;
        }
        else if (std::strncmp(a, "--", 2) == 0)
        {
            std::fprintf(stderr, "Player: unknown option '%s'\n", a);
            PrintUsage(stderr);
            return false;
        }
        else
            options.engineArguments.push_back(a);
    }
    if (options.data.empty() && !options.help)
    {
        PrintUsage(stderr);
        return false;
    }
    // The clock reported is the fixed step's: a run on real time has no game clock to follow.
    if (options.reportClockFd >= 0 && options.frameTime <= 0.0 && !options.help)
    {
        std::fprintf(stderr, "Player: --report-clock needs --frame-time\n");
        return false;
    }
    // A moment's snapshot goes into the folder of the periodic ones: without it there is nowhere.
    if (options.snapshots.every <= 0 &&
        std::any_of(options.screenshots.begin(), options.screenshots.end(), [](const PlayerScreenshot& shot) { return shot.snapshot; }))
    {
        std::fprintf(stderr, "Player: --snapshot-at needs --snapshot-every's folder\n");
        return false;
    }
    return true;
}

// Without --verbose: the older client's console lines once each (its "no subscriber" notes
// repeat for every event the game does not take).
void QuietenConsole()
{
    ServerLogger::SetConsoleLevel(static_cast<int32_t>(ServerLogLevel::Warn));
    auto seen = std::make_shared<std::set<std::string>>();
    LegacyConsole::SetSink([seen](bool error, const std::string& line) {
        // LegacyConsole calls its sink under its own lock.
        if (!seen->insert(line).second)
            return;
        std::FILE* stream = error ? stderr : stdout;
        std::fprintf(stream, "%s\n", line.c_str());
        std::fflush(stream);
    });
}
} // namespace playermain_detail

int main(int argc, char** argv)
{
    using namespace playermain_detail;
    // The thread that runs the player loop: code that belongs to it (the sound layer) checks it.
    SetCurrentThreadAsMainThread();
    InitializeMemoryManager();
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        // The last line of a refused start says where the options are listed: a script that
        // passes the Player's options on (scripts/run-player.sh) shows its lines, not its usage.
        std::fprintf(stderr, "Player: options refused; 'Player --help' lists the options it takes\n");
        return 2;
    }
    if (options.help)
    {
        PrintUsage(stdout);
        return 0;
    }
    if (!options.verbose)
        QuietenConsole();

    // The window (or the headless surface) takes the screen's size; the canvases scale to it.
    if (options.windowWidth != 0)
        uikit::Screen::Main().SetBounds(uikit::Rect{ 0, 0, double(options.windowWidth), double(options.windowHeight) });
    PlayerWiringOptions wiring;
    wiring.dataFolder = options.data;
    wiring.windowed = !options.headless && uikit::HasVideoDisplay();
    if (!options.headless && !wiring.windowed)
        std::fprintf(stderr, "Player: no display reachable (DISPLAY or WAYLAND_DISPLAY unset, or refused); running headless\n");
    // Headless, the audio kit opens no device: its no-sound output mixes in its place.
    AudioKit::SetHeadless(!wiring.windowed);
    if (!options.audioWav.empty())
        AudioKit::SetWavOutputPath(options.audioWav.c_str());
    imagepicker::SetPickerFolder(options.pictureFolder);
    Game::SignInRunConfiguration::WebServers() = Game::SignInRunConfiguration::ParseWebServers(options.webServers);
    Game::GameUtility::connectivityUrl = options.connectivityUrl;
    if (!options.gameServer.empty())
        Game::SignInRunConfiguration::ParseGameServer(options.gameServer, Game::SignInRunConfiguration::GameServer());
    if (options.newerGamePort != 0)
        Game::RoomJoinFlow4::NewerClientPort = options.newerGamePort;
    if (options.randomSeedGiven)
        SetFixedGlobalRandomSeed(options.randomSeed);
    wiring.frames = options.frames;
    wiring.frameTime = options.frameTime;
    wiring.screenshots = options.screenshots;
    wiring.taps = options.taps;
    const uikit::Rect window = uikit::Screen::Main().Bounds();
    ScalePlayerTaps(wiring.taps, options.tapSpaceWidth, options.tapSpaceHeight, int32_t(window.width), int32_t(window.height));
    wiring.snapshots = options.snapshots;
    wiring.pauseAfterFrame = options.pauseAfterFrame;
    wiring.pauseSeconds = options.pauseSeconds;
    wiring.seconds = options.seconds;
    wiring.quitOnTexts = options.quitOnTexts;
    wiring.quitWhenFile = options.quitWhenFile;
    wiring.paceHolds = options.paceHolds;
    wiring.reportClockFd = options.reportClockFd;
    wiring.holds = options.holds;
    wiring.typing = options.typing;
    PlayerBundle bundle;
    if (!MakePlayerBundle(options.data, bundle))
        return 1;
    WirePlayer(wiring);
    // The Player carries the stand-in headset viewer: a build that enables the "cardboard" device
    // finds its integration class.
    VRViewerRegisterIntegration();

    ShellMainOptions shellOptions;
    shellOptions.bundlePath = bundle.path.c_str();
    FillPlayerShellOptions(shellOptions);
    // The application is opened with the URL: its delegate (the URL-scheme plugin) keeps it.
    if (options.openUrlGiven)
        shellOptions.openedUrl = options.openUrl.c_str();
    const int status = OrvexShellMain(static_cast<int>(options.engineArguments.size()), options.engineArguments.data(), shellOptions);
    return FinishPlayer(status);
}
