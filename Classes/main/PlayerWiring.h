// What the Player program installs before the shell's launch runs: the engine's shell services
// (graphics device creation, quit and stop), the device's creation hooks and GL glue, the frame
// count limit, and the window that presents what the engine renders.
#pragma once

#include "Platform/UIKit/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One --screenshot: the PNG written after the last frame, after a given frame, a number of
// frames after a scene loaded (the frame in which it loaded is frame 0 of the count), or a number
// of frames after a UI text first showed (the first frame that showed it is frame 0), so that a
// shot of a screen reached over the network is the same however long the replies took. A moment
// counted from a text catches what that text brought (a result's banner) at the same age on any
// machine: one counted from a scene or a hold catches it as late as the peer's pace made it.
struct PlayerScreenshot
{
    enum When
    {
        kLastFrame,
        kAfterFrame,
        kAfterScene,
        kAfterShown,
    };
    std::string path;
    When when = kLastFrame;
    long frame = 0;    // kAfterFrame: after this frame (1 the first); kAfterScene, kAfterShown: frames after the mark
    std::string scene; // kAfterScene: the scene's name; kAfterShown: the UI text's "/PATH" or "/PATH=PART", as a hold's
    // A --snapshot-at: at its moment a snapshot (picture, texts, rectangles) into the
    // --snapshot-every folder instead of a PNG of its own; `path` names it in the run's messages.
    bool snapshot = false;
};
// "FILE", "FILE@FRAME", "FILE@SCENE+N" or "FILE@/PATH+N": the text after the last '@' names the
// moment when it is a frame number above 0, or a scene name or a UI text's object path (one that
// begins with '/', optionally with "=PART", and holds no '@'), '+' and a count; anything else is
// part of the file name. False with the reason for a frame of 0 or a path left empty. Every
// option that takes a moment (taps, holds, typing, snapshots) reads it so.
bool ParsePlayerScreenshot(const std::string& text, PlayerScreenshot& out, std::string* why);
// One --snapshot-at: "FRAME", "SCENE+N" or "/PATH+N", a moment as a screenshot's, at which one snapshot more
// is taken, as --snapshot-every takes them. Moved on by holds as screenshots are, it catches what
// a hold waited for a fixed number of frames later (a word at rest after its pop), which a
// snapshot every N frames catches only as the run's pace allows. False with the reason for a
// text that names no moment.
bool ParsePlayerSnapshotAt(const std::string& text, PlayerScreenshot& out, std::string* why);

// One --hold: at its moment (a frame, or a number of frames after a scene loaded, as for
// screenshots) the Player's count stands still until the text has shown, in a message logged in
// the run or in an active UI text, or kPlayerHoldSeconds of real time have passed. Frames go on running
// meanwhile (the game answers its network in them); every tap, screenshot and hold still to come
// and the frame budget move on by the frames held, so that what a shot shows after a peer's
// answer does not depend on how fast the peer answered.
struct PlayerHold
{
    std::string text;
    PlayerScreenshot::When when = PlayerScreenshot::kAfterFrame;
    long frame = 0;
    std::string scene;
};
// A text that begins with '/' names a UI text by its object path, as the snapshots list them:
// "/Canvas/Button/Label" holds until that text is shown (active), "/Canvas/Label=Call" until it
// is shown holding "Call"; "!/Canvas/Button/Label" until that text is no longer shown (a turn's
// controls gone once the server has its answer). Only the screen releases such a hold, never a
// logged message, so a hold due each turn waits for that turn's controls and not for any earlier one's.
inline constexpr double kPlayerHoldSeconds = 60.0;
// "TEXT@FRAME" or "TEXT@SCENE+N" (the moment after the last '@', the text not empty). False with
// the reason otherwise.
bool ParsePlayerHold(const std::string& text, PlayerHold& out, std::string* why);

// One --type: at its moment (as for holds) the text field being edited gets the text, as if it
// had been typed into it (it replaces what the field held); with no field being edited the
// Player says so and goes on.
struct PlayerTyping
{
    std::string text;
    PlayerScreenshot::When when = PlayerScreenshot::kAfterFrame;
    long frame = 0;
    std::string scene;
};
// "TEXT@FRAME" or "TEXT@SCENE+N", as a hold's. False with the reason otherwise.
bool ParsePlayerTyping(const std::string& text, PlayerTyping& out, std::string* why);

// One --tap: a touch at (x, y), in the window's pixels from its upper left corner (as a
// screenshot shows them), begun before the frame of its moment runs and ended before the next
// one, so that frame sees it down; the moment is a frame (1 the first) or a number of frames
// after a scene loaded, as for screenshots.
struct PlayerTap
{
    float x = 0.0f;
    float y = 0.0f;
    PlayerScreenshot::When when = PlayerScreenshot::kAfterFrame;
    long frame = 0;
    std::string scene;
    // Not empty (--tap-if): the tap is made only when this text shows on the screen in its
    // frame, as a hold's text does (an active UI text holding it, or "/PATH" / "/PATH=PART").
    std::string condition;
    // Above 0 (--drag): the touch moves to (toX, toY) in that many equal steps, one a frame after
    // the frame it went down in, and lifts there the frame after the last step.
    int steps = 0;
    float toX = 0.0f;
    float toY = 0.0f;
};
// "X,Y@FRAME" or "X,Y@SCENE+N" (X and Y non-negative numbers). False with the reason otherwise.
bool ParsePlayerTap(const std::string& text, PlayerTap& out, std::string* why);
// --tap-if: "TEXT@X,Y@FRAME" or "TEXT@X,Y@SCENE+N", the text before the first '@' the condition.
bool ParsePlayerConditionalTap(const std::string& text, PlayerTap& out, std::string* why);
// --drag: "X,Y,X2,Y2,STEPS@FRAME" or "...@SCENE+N": down at (X, Y), STEPS moves (1 to 100) to
// (X2, Y2). A finger moving by whole steps makes a drag a list scrolls by exactly: a scroll view
// starts following at the first step past the drag threshold (5 pixels), so a drag of k + 1
// steps of the rows' pitch scrolls k rows.
bool ParsePlayerDrag(const std::string& text, PlayerTap& out, std::string* why);

// One --snapshot-every: after every `every` frames (frame N, 2N, ...) the picture shown, as
// <folder>/frame-<number>.png, and the UI texts of the active objects, as <folder>/frame-<number>.txt,
// one "<object path>\t<text>" a line in path order (a text's line breaks written as "\n"), so a run's
// look and its labels can be followed frame by frame; beside them <folder>/frame-<number>.rects,
// each active UI text's and image's window rectangle, "<object path>\t<left> <top> <right>
// <bottom>" in pixels from the upper left corner. The frame number has six digits or more.
struct PlayerSnapshots
{
    long every = 0; // 0: none
    std::string folder;
};
// The count (a whole number above 0) and the folder (not empty). False with the reason otherwise.
bool ParsePlayerSnapshots(const std::string& count, const std::string& folder, PlayerSnapshots& out, std::string* why);
// One --window: "WxH", the window's size in points, each a whole number from 64 to 8192.
// False with the reason otherwise (the sizes untouched).
bool ParsePlayerWindowSize(const std::string& text, int32_t& width, int32_t& height, std::string* why);
// --tap-space WxH: the taps' and drags' points were written for a window of fromWidth x
// fromHeight; each is moved to where the same spot of the interface lies in a window of
// toWidth x toHeight. The game's canvases scale their layout by the smaller of the two sides'
// ratios about the window's centre, so a window of the same shape maps every point exactly and
// one of another shape maps the centred layout.
void ScalePlayerTaps(std::vector<PlayerTap>& taps, int32_t fromWidth, int32_t fromHeight, int32_t toWidth, int32_t toHeight);
// A hold's or a typing's text as the Player's notes quote it: one line, a line break written "\n",
// so that the note stays one line for whoever reads the log line by line (the roads' stall check).
std::string PlayerNoteText(const std::string& text);
// The line --report-clock writes after framesRun frames of frameTime seconds each: the game
// clock's milliseconds since the first frame's, rounded to the nearest ("3000\n" after 30 of 0.1).
std::string PlayerClockLine(long framesRun, double frameTime);
// A snapshot's file name in its folder, without the extension: "frame-000120".
std::string PlayerSnapshotName(long frame);

struct PlayerWiringOptions
{
    std::string dataFolder;
    bool windowed = false;
    long frames = 0; // 0: until the window closes or the engine quits
    // > 0: the game clock advances this many seconds each frame, however long the frame took,
    // so that a run shows the same frames on any machine.
    double frameTime = 0.0;
    std::vector<PlayerScreenshot> screenshots;
    std::vector<PlayerTap> taps;
    PlayerSnapshots snapshots;
    // > 0: after that frame the application loses its activity, as when its window loses the
    // focus (the engine pauses), and regains it pauseSeconds later.
    long pauseAfterFrame = 0;
    double pauseSeconds = 0.0;
    // > 0: the run also ends with the first frame that begins this many seconds of real time
    // after the first frame began (what a real-time output, such as the WAV mix, needs).
    double seconds = 0.0;
    // Not empty: the run also ends with the frame after the one in which a logged message
    // holding one of these texts was dispatched (a run that waits on a peer ends once it is done,
    // the frame budget staying the limit).
    std::vector<std::string> quitOnTexts;
    // Not empty: the run also ends with the first frame that begins once this file exists
    // (a test that watches its own server ends the run once the server has what it checks).
    std::string quitWhenFile;
    // With a fixed frame time: a hold that has kept many frames out of the count makes each
    // further frame it holds last a share of the frame time in real time (a run that waits on a
    // server need not draw hundreds of frames a second meanwhile).
    bool paceHolds = false;
    // Not negative, with a fixed frame time: after every frame the game clock the next frame runs
    // at, in whole milliseconds from the first frame's, goes to this open descriptor as a line of
    // digits (PlayerClockLine), for a local server whose driven clock follows the Player's.
    int reportClockFd = -1;
    std::vector<PlayerHold> holds;
    std::vector<PlayerTyping> typing;
};

// The engine derives its data folder as <bundle>/Data; a folder given under another name is
// reached through a private bundle folder holding a "Data" link to it.
struct PlayerBundle
{
    std::string path;
    std::string linkToRemove;
    std::string folderToRemove;
    ~PlayerBundle();
};
bool MakePlayerBundle(const std::string& dataFolder, PlayerBundle& bundle);

void WirePlayer(const PlayerWiringOptions& options);
// Whether the Player's start-up can still run in this process: the engine's classes join the
// object model when it starts, which happens once a process, so once anything has started it
// (an earlier run, or a test that needed objects) the Player cannot start here.
bool PlayerCanStartInThisProcess();
struct ShellMainOptions;
// The window, the controller's quit handler (stop the run loop), and when the run loop ends the
// last frame's screenshots and the run's summary line.
void FillPlayerShellOptions(ShellMainOptions& shellOptions);
// The exit status: the shell's, or 1 when a screenshot asked for could not be written.
int FinishPlayer(int status);
// The run's one summary line: frames run, the main thread's CPU time a frame (mean and worst)
// and the screenshots written (and the snapshots, when there are any).
// The start's slowest frame (the first kStartFrames, where loading and first uses land) and the
// kKept slowest frames after it, each by its number from 0 and its main-thread CPU time.
struct PlayerSlowFrames
{
    static constexpr long kStartFrames = 60;
    static constexpr size_t kKept = 5;
    struct Frame
    {
        long frame = -1;
        double milliseconds = 0.0;
    };
    Frame startWorst;
    std::vector<Frame> after; // slowest first
    void Add(long frame, double milliseconds);
};
// "Player: slowest frames (main-thread CPU): the first 60, 812.0 ms at frame 0; after them: 41.0 ms
// at frame 130, ...", written to the log beside the summary.
std::string PlayerSlowFramesLine(const PlayerSlowFrames& slow);
std::string PlayerSummaryLine(long frames, double meanMilliseconds, double worstMilliseconds, const std::vector<std::string>& screenshots,
                              long snapshots = 0, const std::string& snapshotFolder = "");
