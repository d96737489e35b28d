#include "Classes/main/PlayerWiring.h"

#include "Runtime/TextRendering/RichText.h"

#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/Orvex/DeviceInfo.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Classes/OrvexAppController.h"
#include "Classes/iPhone_Sensors.h"
#include "Classes/Orvex/PlatformHelpers.h"
#include "Classes/Orvex/VideoPlayer.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
// A hold's text may show on the screen (an active UI text).
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/ScrollRect.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/RectMask2D.h"
#include "UI/Graphics/Text.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Image.h"
#include "Plugins/CustomUrlScheme.h"
#include "Plugins/ImagePickerPlugin.h"
#include "Platform/ImagePicker/ImagePicker.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Assets/DataFolders.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Bindings/NativeMessageDelivery.h"
#include "Runtime/Bindings/ResourcePaths.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterials.h"
#include "ScriptApi/ScriptApi.h"
#include "UI/UI.h"
#include "Runtime/Bindings/PlatformInputServicesIOS.h"
#include "Classes/UI/KeyEvents.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/EAGL/EAGL.h"
#include "Platform/VRViewer/VRViewer.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/TextInput.h"
#include "Runtime/Connect/OnlineServices.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIModuleRegistration.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"
#include "Runtime/PlatformLayer/iOS/PlayerEngineServices.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/RenderGlue/Screenshot.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/Core/LaunchClock.h"
#include "Runtime/Serialize/ConnectRequestHolders.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Video/VideoManager.h"
#include "Runtime/Video/VideoTexture.h"
#include "Game/Helpers/GameUtility.h"
#include "ScriptApi/Core/Object.h"
#include "UI/Graphics/Text.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <unistd.h>

namespace playerwiring_detail
{
PlayerWiringOptions s_Options;
uikit::Window* s_Window = nullptr;
// Whether the frames go to the window through the context's present hook.
bool s_PresentsToWindow = false;
long s_FramesRun = 0;
bool s_InFrame = false;
bool s_EngineEndedRun = false;
std::vector<uint8_t> s_ReadBack;
std::chrono::steady_clock::time_point s_FirstFrameStart;
// Set from any thread that logs: one of the texts was seen.
std::atomic<bool> s_QuitTextSeen{ false };

bool WatchForQuitTexts(const LogEntry& entry, void*)
{
    if (entry.message != nullptr && !s_QuitTextSeen.load(std::memory_order_relaxed))
        for (const std::string& text : s_Options.quitOnTexts)
            if (std::strstr(entry.message, text.c_str()) != nullptr)
                s_QuitTextSeen.store(true, std::memory_order_relaxed);
    return true;
}

// The budget's last frame: the frame count, the real time, or a quit text or file seen in a frame
// before.
bool IsLastFrame()
{
    if (!s_Options.quitWhenFile.empty() && access(s_Options.quitWhenFile.c_str(), F_OK) == 0)
        s_QuitTextSeen.store(true, std::memory_order_relaxed);
    if (s_Options.frames > 0 && s_FramesRun + 1 >= s_Options.frames)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (s_FramesRun == 0)
        s_FirstFrameStart = now;
    else if (s_Options.seconds > 0.0 && std::chrono::duration<double>(now - s_FirstFrameStart).count() >= s_Options.seconds)
        return true;
    return s_QuitTextSeen.load(std::memory_order_relaxed);
}

// The main thread's CPU time of each frame: what the frame itself cost, without the waits of a
// paced window.
double s_FrameSecondsTotal = 0.0, s_FrameSecondsWorst = 0.0;
// Where the hitches are: the start's slowest frame and the slowest frames after it.
PlayerSlowFrames s_SlowFrames;
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The screenshots still to take (a scene's once it loaded: the frame after which it is due), and
// those written.
struct PendingShot
{
    PlayerScreenshot shot;
    long dueAfterFrame = -1;
    bool done = false;
};
std::vector<PendingShot> s_Shots;
std::vector<std::string> s_ShotsWritten;
long s_SnapshotsWritten = 0; // the --snapshot-every snapshots whose texts were written
bool s_ScreenshotFailed = false;
void TakeScreenshot(const std::string& path);
bool WritePNG(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height);

// The taps still to send: each its frame once known (a scene's once it loaded), begun before
// that frame and ended before the next.
struct PendingTap
{
    PlayerTap tap;
    long dueFrame = -1; // the frame (1 the first) the touch is down in
    bool began = false;
    bool ended = false;
};
std::vector<PendingTap> s_Taps;

// The holds still to come: each its frame once known (a scene's once it loaded); its text seen
// (in a logged message, noted from any thread that logs, or in an active UI text when its frame
// comes) or its real-time limit passed lets it go.
struct PendingHold
{
    PlayerHold hold;
    long dueFrame = -1; // the frame (1 the first) that waits for the text
    bool released = false;
    long framesHeld = 0;
    std::chrono::steady_clock::time_point heldSince;
};
std::vector<PendingHold> s_Holds;
std::unique_ptr<std::atomic<bool>[]> s_HoldTextSeen;

// The texts still to type: each its frame once known (a scene's once it loaded).
struct PendingTyping
{
    PlayerTyping typing;
    long dueFrame = -1;
    bool done = false;
};
std::vector<PendingTyping> s_Typing;

void NoteSceneLoaded()
{
    OrvexScene* scene = GetRuntimeSceneManager().GetActiveScene();
    if (scene == nullptr)
        return;
    // A load inside a frame counts from that frame; one before the first frame from frame 0.
    const long mark = s_FramesRun + (s_InFrame ? 1 : 0);
    // One console line per screen reached: what a run's quiet console shows of its road.
    std::fprintf(stderr, "Player: scene %s (frame %ld)\n", scene->GetName().c_str(), mark);
    for (PendingShot& pending : s_Shots)
        if (pending.shot.when == PlayerScreenshot::kAfterScene && pending.dueAfterFrame < 0 && pending.shot.scene == scene->GetName().c_str())
            pending.dueAfterFrame = std::max(1L, mark + pending.shot.frame);
    for (PendingTap& pending : s_Taps)
        if (pending.tap.when == PlayerScreenshot::kAfterScene && pending.dueFrame < 0 && pending.tap.scene == scene->GetName().c_str())
            pending.dueFrame = std::max(1L, mark + pending.tap.frame);
    for (PendingHold& pending : s_Holds)
        if (pending.hold.when == PlayerScreenshot::kAfterScene && pending.dueFrame < 0 && pending.hold.scene == scene->GetName().c_str())
            pending.dueFrame = std::max(1L, mark + pending.hold.frame);
    for (PendingTyping& pending : s_Typing)
        if (pending.typing.when == PlayerScreenshot::kAfterScene && pending.dueFrame < 0 && pending.typing.scene == scene->GetName().c_str())
            pending.dueFrame = std::max(1L, mark + pending.typing.frame);
}

// Calls visit(text, its text) for each active and enabled UI text, until it returns false.
template <typename Visit>
void VisitActiveTexts(Visit&& visit)
{
    ScriptRef<ScriptArray> texts = OrvexEngine::Object::FindObjectsOfType<OrvexEngine::UI::Text>();
    const size_t count = texts ? ScriptArrayLength(texts.Get()) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        auto* text = static_cast<OrvexEngine::UI::Text*>(texts->At<ScriptObject*>(i));
        if (!OrvexEngine::Object::op_Implicit(text) || !text->get_isActiveAndEnabled())
            continue;
        ScriptRef<ScriptString> value = text->get_text();
        if (!visit(text, value ? ScriptStringToUtf8(value.Get()) : std::string()))
            return;
    }
}

// A hold on an object path ("/path" or "/path=TEXT"), which only the screen releases; "!/path"
// (or "!/path=TEXT") is released once that text is no longer shown.
bool IsGoneHold(const std::string& wanted) { return wanted.size() > 1 && wanted[0] == '!' && wanted[1] == '/'; }
bool IsPathHold(const std::string& wanted) { return (!wanted.empty() && wanted[0] == '/') || IsGoneHold(wanted); }

// Whether an active UI text holds the text; for a path hold, whether the text at that path is
// shown (holding the part after '=').
bool ActiveTextHolds(const std::string& wanted)
{
    if (IsGoneHold(wanted))
        return !ActiveTextHolds(wanted.substr(1));
    bool found = false;
    if (IsPathHold(wanted))
    {
        const size_t equals = wanted.find('=');
        const std::string path = wanted.substr(0, equals);
        const std::string part = equals == std::string::npos ? std::string() : wanted.substr(equals + 1);
        VisitActiveTexts([&](OrvexEngine::UI::Text* text, const std::string& value) {
            found = Game::GameUtility::GetHierarchyPath(text) == path && value.find(part) != std::string::npos;
            return !found;
        });
        return found;
    }
    VisitActiveTexts([&](OrvexEngine::UI::Text*, const std::string& value) {
        found = value.find(wanted) != std::string::npos;
        return !found;
    });
    return found;
}

// After a frame ran: each moment counted from a UI text (kAfterShown) still waiting for it gets
// its frame once a frame has shown the text, that frame being frame 0 of its count. Only what
// the screen shows marks it, as for a path hold: a logged line of the same words is no mark.
void NoteShownMoments()
{
    std::map<std::string, bool> shown; // each text looked for once a frame
    const auto showing = [&shown](const std::string& text) {
        const auto found = shown.find(text);
        return found != shown.end() ? found->second : (shown[text] = ActiveTextHolds(text));
    };
    const long mark = s_FramesRun;
    for (PendingShot& pending : s_Shots)
        if (pending.shot.when == PlayerScreenshot::kAfterShown && pending.dueAfterFrame < 0 && showing(pending.shot.scene))
            pending.dueAfterFrame = mark + pending.shot.frame;
    // A tap, hold or typing due in the frame that showed the text comes with the next one.
    for (PendingTap& pending : s_Taps)
        if (pending.tap.when == PlayerScreenshot::kAfterShown && pending.dueFrame < 0 && showing(pending.tap.scene))
            pending.dueFrame = mark + std::max(1L, pending.tap.frame);
    for (PendingHold& pending : s_Holds)
        if (pending.hold.when == PlayerScreenshot::kAfterShown && pending.dueFrame < 0 && showing(pending.hold.scene))
            pending.dueFrame = mark + std::max(1L, pending.hold.frame);
    for (PendingTyping& pending : s_Typing)
        if (pending.typing.when == PlayerScreenshot::kAfterShown && pending.dueFrame < 0 && showing(pending.typing.scene))
            pending.dueFrame = mark + std::max(1L, pending.typing.frame);
}

bool WatchForHoldTexts(const LogEntry& entry, void*)
{
    if (entry.message != nullptr)
        for (size_t i = 0; i < s_Holds.size(); ++i)
            if (!IsPathHold(s_Holds[i].hold.text) && !s_HoldTextSeen[i].load(std::memory_order_relaxed) &&
                std::strstr(entry.message, s_Holds[i].hold.text.c_str()) != nullptr)
                s_HoldTextSeen[i].store(true, std::memory_order_relaxed);
    return true;
}


// Before a frame runs: a text due in it goes into the field being edited, where the engine's
// keyboard polling finds it as typed.
void TypeDueTexts()
{
    const long next = s_FramesRun + 1;
    for (PendingTyping& pending : s_Typing)
    {
        if (pending.done || pending.dueFrame != next)
            continue;
        pending.done = true;
        // A field edited through the on-screen keyboard reads the keyboard's editor each frame
        // (its own "active" waits for the system keyboard's notifications, which a headless run
        // never has: the editor the field opened is enough); a field edited in place, where no
        // on-screen keyboard is supported, takes the text itself.
        KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
        if (keyboard != nullptr && keyboard->InputView() != nullptr && keyboard->InputView()->IsFirstResponder())
        {
            keyboard->SetText(pending.typing.text);
            continue;
        }
        bool typed = false;
        ScriptRef<ScriptArray> fields = OrvexEngine::Object::FindObjectsOfType<OrvexEngine::UI::InputField>();
        const size_t count = fields ? ScriptArrayLength(fields.Get()) : 0;
        for (size_t i = 0; i < count && !typed; ++i)
        {
            auto* field = static_cast<OrvexEngine::UI::InputField*>(fields->At<ScriptObject*>(i));
            if (!OrvexEngine::Object::op_Implicit(field) || !field->get_isActiveAndEnabled() || !field->get_isFocused())
                continue;
            field->set_text(ScriptStringNew(pending.typing.text.c_str()).Get());
            typed = true;
        }
        if (!typed)
            std::fprintf(stderr, "Player: --type '%s': no text field is being edited at frame %ld\n", PlayerNoteText(pending.typing.text).c_str(), next);
    }
}

// A hold gives the game this many frames of its own before its frames are paced (PaceHeldFrame):
// at a road's step of 1/10 s, three seconds of the game clock, time for any of the game's own
// animations to end, so that what the hold still waits for comes from outside.
constexpr long kHeldFramesUnpaced = 30;

// Before a frame runs: a hold due in it whose text has not come keeps it out of the count, so
// everything still due from that frame on moves one frame later, the frame budget with it.
// Whether the frame is held longer than kHeldFramesUnpaced frames.
bool ApplyHolds()
{
    const long next = s_FramesRun + 1;
    bool holding = false, heldLong = false;
    for (size_t i = 0; i < s_Holds.size(); ++i)
    {
        PendingHold& pending = s_Holds[i];
        if (pending.released || pending.dueFrame != next)
            continue;
        const auto now = std::chrono::steady_clock::now();
        if (pending.framesHeld == 0)
            pending.heldSince = now;
        const bool seen = s_HoldTextSeen[i].load(std::memory_order_relaxed) || ActiveTextHolds(pending.hold.text);
        const double waited = std::chrono::duration<double>(now - pending.heldSince).count();
        if (seen || waited >= kPlayerHoldSeconds)
        {
            pending.released = true;
            if (!seen)
                std::fprintf(stderr, "Player: --hold '%s' not seen in %.0f s of real time (%ld frames held); going on\n", PlayerNoteText(pending.hold.text).c_str(),
                             kPlayerHoldSeconds, pending.framesHeld);
            else if (pending.framesHeld > 0)
                std::fprintf(stderr, "Player: --hold '%s' seen after %ld frames held, going on at frame %ld\n", PlayerNoteText(pending.hold.text).c_str(),
                             pending.framesHeld, next);
            continue;
        }
        ++pending.framesHeld;
        holding = true;
        heldLong = heldLong || pending.framesHeld > kHeldFramesUnpaced;
    }
    if (!holding)
        return false;
    for (PendingShot& pending : s_Shots)
    {
        if (pending.done)
            continue;
        if (pending.shot.when == PlayerScreenshot::kAfterFrame && pending.shot.frame >= next)
            ++pending.shot.frame;
        if (pending.shot.when != PlayerScreenshot::kAfterFrame && pending.dueAfterFrame >= next)
            ++pending.dueAfterFrame;
    }
    for (PendingTap& pending : s_Taps)
        if (!pending.began && pending.dueFrame >= next)
            ++pending.dueFrame;
    for (PendingHold& pending : s_Holds)
        if (!pending.released && pending.dueFrame >= next)
            ++pending.dueFrame;
    for (PendingTyping& pending : s_Typing)
        if (!pending.done && pending.dueFrame >= next)
            ++pending.dueFrame;
    if (s_Options.frames > 0)
        ++s_Options.frames;
    return heldLong;
}

// A long-held frame waits on something outside the Player (a server's answer, a peer) that comes
// in real time; drawing such frames as fast as the machine can only burns it, and on a small
// machine starves the very servers the hold waits for. With a fixed frame time, a long-held frame
// lasts at least this share of the clock step in real time (a quarter: the game clock still
// runs ahead of the real one, and a snapshot every N frames still comes every N/4 steps).
constexpr double kHeldFramePace = 0.25;
void PaceHeldFrame(std::chrono::steady_clock::time_point began)
{
    if (!s_Options.paceHolds || s_Options.frameTime <= 0.0)
        return;
    std::this_thread::sleep_until(began + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(s_Options.frameTime * kHeldFramePace)));
}

// Before the run: the holds' frames (a scene's once it loads) and the watch for their texts.
void WireHolds(const PlayerWiringOptions& options)
{
    s_Holds.clear();
    for (const PlayerHold& hold : options.holds)
        s_Holds.push_back(PendingHold{ hold, hold.when == PlayerScreenshot::kAfterFrame ? hold.frame : -1L, false, 0, {} });
    s_HoldTextSeen = std::make_unique<std::atomic<bool>[]>(s_Holds.size());
    if (s_Holds.empty())
        return;
    static bool s_HoldsWired = false;
    if (s_HoldsWired)
        return;
    s_HoldsWired = true;
    AddLogListener(&WatchForHoldTexts, nullptr);
}

// The size of the last picture shown: the touches' view, in pixels.
int32_t s_ShownWidth = 0, s_ShownHeight = 0;

// Each tap is a finger of its own (its entry's address names it): two taps due in one frame are
// two touches down together, as two fingers are. Under one finger the second tap's touch took
// the first one's place, and the first never reached what lay under it.
PlatformTouch TapTouch(const PendingTap& pending, int32_t phase, int step = 0)
{
    PlatformTouch touch;
    touch.identity = &pending;
    touch.phase = phase;
    const PlayerTap& tap = pending.tap;
    // A drag's point after that many of its steps (a tap stays where it went down).
    const auto at = [&tap](int done, int axis) {
        const float from = axis == 0 ? tap.x : tap.y, to = axis == 0 ? tap.toX : tap.toY;
        return tap.steps > 0 ? from + (to - from) * float(done) / float(tap.steps) : from;
    };
    touch.location[0] = at(step, 0);
    touch.location[1] = at(step, 1);
    touch.previousLocation[0] = at(step > 0 ? step - 1 : 0, 0);
    touch.previousLocation[1] = at(step > 0 ? step - 1 : 0, 1);
    touch.viewSize[0] = float(s_ShownWidth > 0 ? s_ShownWidth : 1);
    touch.viewSize[1] = float(s_ShownHeight > 0 ? s_ShownHeight : 1);
    touch.tapCount = 1;
    return touch;
}

// Before a frame runs: the touches of the taps due in it begin, those of the frame before end.
// Each event names every touch still down with it, so that none is taken for cancelled.
void SendDueTaps()
{
    const long next = s_FramesRun + 1;
    std::vector<PlatformTouch> ending, moving, beginning;
    std::vector<const void*> down;
    for (PendingTap& pending : s_Taps)
    {
        if (pending.dueFrame < 1)
            continue;
        if (pending.began && !pending.ended)
        {
            down.push_back(&pending);
            // A drag's steps, one a frame after the frame it went down in, then its lift.
            const long step = next - pending.dueFrame;
            if (step > 0 && step <= pending.tap.steps)
                moving.push_back(TapTouch(pending, kTouchMoved, int(step)));
            else if (step > 0)
            {
                pending.ended = true;
                ending.push_back(TapTouch(pending, kTouchEnded, pending.tap.steps));
            }
        }
    }
    if (!moving.empty())
        EngineSendTouchesMoved(moving.data(), int32_t(moving.size()), down.data(), int32_t(down.size()));
    if (!ending.empty())
        EngineSendTouchesEnded(ending.data(), int32_t(ending.size()), down.data(), int32_t(down.size()));
    down.clear();
    for (PendingTap& pending : s_Taps)
    {
        if (pending.dueFrame < 1)
            continue;
        if (!pending.began && next == pending.dueFrame)
        {
            pending.began = true;
            // A conditional tap whose text is not shown is not made at all.
            if (!pending.tap.condition.empty() && !ActiveTextHolds(pending.tap.condition))
            {
                pending.ended = true;
                continue;
            }
            beginning.push_back(TapTouch(pending, kTouchBegan));
        }
        if (pending.began && !pending.ended)
            down.push_back(&pending);
    }
    if (!beginning.empty())
        EngineSendTouchesBegan(beginning.data(), int32_t(beginning.size()), down.data(), int32_t(down.size()));
}

void WriteSnapshot();

void TakeDueScreenshots()
{
    for (PendingShot& pending : s_Shots)
    {
        const bool due = pending.shot.when == PlayerScreenshot::kAfterFrame ? pending.shot.frame == s_FramesRun
                         : pending.shot.when == PlayerScreenshot::kLastFrame  ? false
                                                                                : pending.dueAfterFrame == s_FramesRun;
        if (due && !pending.done)
        {
            pending.done = true;
            if (!pending.shot.snapshot)
                TakeScreenshot(pending.shot.path);
            // The periodic snapshot of this frame, when there is one, writes the same files.
            else if (s_Options.snapshots.every <= 0 || s_FramesRun % s_Options.snapshots.every != 0)
                WriteSnapshot();
        }
    }
}

// The text as a player reads it: with rich text on, without the tags of markup that nests (markup
// that does not is drawn as text, tags and all). Tags are ASCII, so the UTF-8 bytes are read as
// units one for one.
std::string ShownText(OrvexEngine::UI::Text* text, const std::string& value)
{
    if (!text->get_supportRichText() || value.find('<') == std::string::npos)
        return value;
    dynamic_array<uint16_t> units(kMemTempAlloc);
    for (char c : value)
        units.push_back(uint16_t(static_cast<unsigned char>(c)));
    dynamic_array<TextFormatChange> tags(kMemTempAlloc);
    ParseRichText(units.data(), int32_t(units.size()), tags);
    std::string shown;
    size_t at = 0;
    for (const TextFormatChange& tag : tags)
    {
        if (size_t(tag.start) < at)
            continue;
        shown.append(value, at, size_t(tag.start) - at);
        at = std::min(value.size(), size_t(tag.start) + size_t(std::max(tag.length, 0)));
    }
    return shown + value.substr(at);
}

// The UI texts of the active objects as shown, "<object path>\t<text>" a line, sorted by path
// (the engine's object order is no order to compare runs by).
std::string ActiveTextLines()
{
    std::vector<std::string> lines;
    VisitActiveTexts([&lines](OrvexEngine::UI::Text* text, const std::string& value) {
        std::string line = Game::GameUtility::GetHierarchyPath(text) + "\t";
        for (char c : ShownText(text, value))
            line += c == '\n' ? std::string("\\n") : std::string(1, c);
        lines.push_back(line);
        return true;
    });
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// The window rectangles of the active UI texts and images, "<object path>\t<left> <top> <right>
// <bottom>" a line (whole pixels from the window's upper left corner, as taps and pictures count
// them), sorted by path: what overlaps what, or lies off the window, in a run's snapshots. The
// screen canvases draw over the window point for point, so a graphic's world corners are its
// window pixels (from the lower left corner).
std::string ActiveRectLines()
{
    std::vector<std::string> lines;
    ScriptRef<ScriptArray> corners = ScriptArrayNew(OrvexEngine::ScriptClassOf<OrvexEngine::Vector3>(), 4);
    auto add = [&](OrvexEngine::UI::Graphic* graphic) {
        if (!OrvexEngine::Object::op_Implicit(graphic) || !graphic->get_isActiveAndEnabled())
            return;
        ScriptRef<OrvexEngine::RectTransform> rect = graphic->get_rectTransform();
        if (!rect)
            return;
        rect->GetWorldCorners(corners.Get());
        const auto* at = reinterpret_cast<const OrvexEngine::Vector3*>(corners->Elements());
        const float height = float(s_ShownHeight);
        char box[96];
        std::snprintf(box, sizeof(box), "\t%.0f %.0f %.0f %.0f", double(std::min(at[0].x, at[2].x)), double(height - std::max(at[0].y, at[2].y)),
                      double(std::max(at[0].x, at[2].x)), double(height - std::min(at[0].y, at[2].y)));
        lines.push_back(Game::GameUtility::GetHierarchyPath(graphic) + box);
    };
    VisitActiveTexts([&](OrvexEngine::UI::Text* text, const std::string&) {
        add(text);
        return true;
    });
    ScriptRef<ScriptArray> images = OrvexEngine::Object::FindObjectsOfType<OrvexEngine::UI::Image>();
    for (size_t i = 0, count = images ? ScriptArrayLength(images.Get()) : 0; i < count; ++i)
        add(static_cast<OrvexEngine::UI::Image*>(images->At<ScriptObject*>(i)));
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// The screen rectangle bounding the points at(0) .. at(count - 1), "left bottom right top" rounded
// to pixels.
template <typename PointAt>
std::string BoundsText(int32_t count, PointAt at)
{
    float left = 0.0f, bottom = 0.0f, right = 0.0f, top = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const OrvexEngine::Vector3 point = at(i);
        left = i == 0 ? point.x : std::min(left, point.x);
        right = i == 0 ? point.x : std::max(right, point.x);
        bottom = i == 0 ? point.y : std::min(bottom, point.y);
        top = i == 0 ? point.y : std::max(top, point.y);
    }
    char text[160];
    std::snprintf(text, sizeof(text), "%ld %ld %ld %ld", std::lround(left), std::lround(bottom), std::lround(right), std::lround(top));
    return text;
}

// A rect transform's rectangle on the screen (overlay canvases: world units are screen pixels,
// y up), "left bottom right top" rounded to pixels.
std::string ScreenRectText(OrvexEngine::RectTransform* rect)
{
    const OrvexEngine::Rect local = rect->get_rect();
    return BoundsText(4, [&](int32_t corner) {
        return rect->TransformPoint(OrvexEngine::Vector3(local.m_XMin + ((corner & 1) != 0 ? local.m_Width : 0.0f),
                                                         local.m_YMin + ((corner & 2) != 0 ? local.m_Height : 0.0f), 0.0f));
    });
}

// The screen rectangle of the glyphs a text drew (its mesh's quads, which run past its box when
// the text overflows it), "left bottom right top" rounded to pixels; empty when it drew none.
std::string DrawnGlyphsRectText(OrvexEngine::UI::Text* text)
{
    namespace api = OrvexEngine;
    ScriptRef<api::TextGenerator> generator = text->get_cachedTextGenerator();
    ScriptRef<ScriptList> verts = generator ? generator->get_vertices() : ScriptRef<ScriptList>();
    // The generator's last quad is never drawn, as the text's own mesh leaves it out.
    const int32_t count = verts ? verts->m_Size - 4 : 0;
    ScriptRef<api::RectTransform> rect = text->get_rectTransform();
    if (count <= 0 || !rect)
        return std::string();
    const float unitsPerPixel = 1.0f / text->get_pixelsPerUnit();
    return BoundsText(count, [&](int32_t i) {
        const api::UIVertex& vertex = api::ValueListAt<api::UIVertex>(verts.Get(), size_t(i));
        return rect->TransformPoint(api::Vector3(vertex.position.x * unitsPerPixel, vertex.position.y * unitsPerPixel, 0.0f));
    });
}

// Whether the object is a seat panel by the table scenes' naming: "Seat" and its number.
bool IsSeatPanelName(const std::string& name)
{
    return name.size() > 4 && name.compare(0, 4, "Seat") == 0 &&
           std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A "mask" layout line for each active mask of the kind: its path and the rectangle it lets its
// children show in.
template <typename MaskKind>
void AddMaskLines(std::vector<std::string>& lines)
{
    namespace api = OrvexEngine;
    ScriptRef<ScriptArray> masks = api::Object::FindObjectsOfType<MaskKind>();
    for (size_t i = 0, count = masks ? ScriptArrayLength(masks.Get()) : 0; i < count; ++i)
    {
        auto* mask = static_cast<MaskKind*>(masks->At<ScriptObject*>(i));
        if (!api::Object::op_Implicit(mask) || !mask->get_isActiveAndEnabled())
            continue;
        ScriptRef<api::RectTransform> area = mask->get_rectTransform();
        if (api::Object::op_Implicit(area.Get()))
            lines.push_back("mask\t" + Game::GameUtility::GetHierarchyPath(area.Get()) + "\t" + ScreenRectText(area.Get()));
    }
}

// The layout lines of the active objects, sorted: the screen's size ("screen"), each seat
// panel ("seat", its path and screen rectangle), each active mask ("mask", its path and the
// rectangle it lets its children show in), each scroll view ("scroll", its path, its viewport's
// rectangle and whether a mask clips it), each of its content's active children ("row", the
// scroll view's path, the row's path and rectangle) and each active text that drew glyphs
// ("glyphs", its path and the rectangle its glyphs cover).
std::string ActiveLayoutLines()
{
    namespace api = OrvexEngine;
    namespace ui = OrvexEngine::UI;
    std::vector<std::string> lines;
    ScriptRef<ScriptArray> rects = api::Object::FindObjectsOfType<api::RectTransform>();
    const size_t rectCount = rects ? ScriptArrayLength(rects.Get()) : 0;
    for (size_t i = 0; i < rectCount; ++i)
    {
        auto* rect = static_cast<api::RectTransform*>(rects->At<ScriptObject*>(i));
        if (!api::Object::op_Implicit(rect) || !rect->get_gameObject()->get_activeInHierarchy())
            continue;
        ScriptRef<ScriptString> name = rect->get_gameObject()->get_name();
        if (name && IsSeatPanelName(ScriptStringToUtf8(name.Get())))
            lines.push_back("seat\t" + Game::GameUtility::GetHierarchyPath(rect) + "\t" + ScreenRectText(rect));
    }
    // Where a text's glyphs lie, apart from its box: one that overflows its box draws past it.
    VisitActiveTexts([&lines](ui::Text* text, const std::string& value) {
        if (const std::string drawn = value.empty() ? std::string() : DrawnGlyphsRectText(text); !drawn.empty())
            lines.push_back("glyphs\t" + Game::GameUtility::GetHierarchyPath(text) + "\t" + drawn);
        return true;
    });
    // A text scrolled in from beyond a mask's edge (a ticker's line) shows only within it.
    AddMaskLines<ui::RectMask2D>(lines);
    AddMaskLines<ui::Mask>(lines);
    ScriptRef<ScriptArray> scrolls = api::Object::FindObjectsOfType<ui::ScrollRect>();
    const size_t scrollCount = scrolls ? ScriptArrayLength(scrolls.Get()) : 0;
    for (size_t i = 0; i < scrollCount; ++i)
    {
        auto* scroll = static_cast<ui::ScrollRect*>(scrolls->At<ScriptObject*>(i));
        if (!api::Object::op_Implicit(scroll) || !scroll->get_isActiveAndEnabled())
            continue;
        ScriptRef<api::RectTransform> viewport = scroll->get_viewport();
        if (!api::Object::op_Implicit(viewport.Get()))
            viewport = ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(scroll->get_transform().Get()));
        const auto clips = [](api::GameObject* object) {
            ScriptRef<ui::Mask> mask = object->GetComponent<ui::Mask>();
            ScriptRef<ui::RectMask2D> rectMask = object->GetComponent<ui::RectMask2D>();
            return (api::Object::op_Implicit(mask.Get()) && mask->get_isActiveAndEnabled()) ||
                   (api::Object::op_Implicit(rectMask.Get()) && rectMask->get_isActiveAndEnabled());
        };
        const bool masked = clips(viewport->get_gameObject().Get()) || clips(scroll->get_gameObject().Get());
        const std::string path = Game::GameUtility::GetHierarchyPath(scroll);
        lines.push_back("scroll\t" + path + "\t" + ScreenRectText(viewport.Get()) + (masked ? "\tmasked" : "\topen"));
        ScriptRef<api::RectTransform> content = scroll->get_content();
        if (!api::Object::op_Implicit(content.Get()) || !content->get_gameObject()->get_activeInHierarchy())
            continue;
        for (int32_t c = 0; c < content->get_childCount(); ++c)
        {
            ScriptRef<api::Transform> child = content->GetChild(c);
            if (!child->get_gameObject()->get_activeInHierarchy() || !ScriptClassIsSubclassOf(child->m_Class, api::ScriptClassOf<api::RectTransform>(), false))
                continue;
            auto* row = static_cast<api::RectTransform*>(child.Get());
            lines.push_back("row\t" + path + "\t" + Game::GameUtility::GetHierarchyPath(row) + "\t" + ScreenRectText(row));
        }
    }
    std::sort(lines.begin(), lines.end());
    std::string all = "screen\t\t0 0 " + std::to_string(api::Screen::get_width()) + " " + std::to_string(api::Screen::get_height()) + "\n";
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// Writes the text to the file whole; false when it could not.
bool WriteWholeFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return f != nullptr && std::fclose(f) == 0 && written;
}

// A snapshot of the frame just run: the picture shown (none before the first frame was shown),
// the texts, the graphics' rectangles and the layout of seats and scroll views.
void WriteSnapshot()
{
    const std::string base = s_Options.snapshots.folder + "/" + PlayerSnapshotName(s_FramesRun);
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    if (s_Window != nullptr && s_Window->ReadShownPixels(rgba, &w, &h) && !WritePNG(base + ".png", rgba, w, h))
    {
        std::fprintf(stderr, "Player: cannot write %s.png\n", base.c_str());
        s_ScreenshotFailed = true;
    }
    bool written = true;
    for (const auto& [extension, lines] : { std::pair{ ".txt", ActiveTextLines() }, std::pair{ ".rects", ActiveRectLines() },
                                            std::pair{ ".layout", ActiveLayoutLines() } })
    {
        if (!WriteWholeFile(base + extension, lines))
        {
            std::fprintf(stderr, "Player: cannot write %s%s\n", base.c_str(), extension);
            s_ScreenshotFailed = true;
            written = false;
        }
    }
    if (written)
        ++s_SnapshotsWritten;
}

// Every `every` frames, a snapshot (a --snapshot-at due in the same frame writes the same files).
void TakeDueSnapshot()
{
    const PlayerSnapshots& snapshots = s_Options.snapshots;
    if (snapshots.every <= 0 || s_FramesRun % snapshots.every != 0)
        return;
    WriteSnapshot();
}

// The stand-in headset viewer draws both eyes into the framebuffer the main display's frame is
// rendered into (the shell presents it from there); its size the viewer's display size.
void ShowViewerOnMainDisplay()
{
    DisplayConnection* display = DisplayManager::Instance().MainDisplay();
    // The viewer draws with OpenGL ES: a display rendered through Metal has no framebuffer for it.
    if (display == nullptr || display->Surface() == nullptr || display->Surface()->api == apiMetal)
        return;
    const OrvexDisplaySurfaceGLES* surface = display->SurfaceGLES();
    if (surface == nullptr)
        return;
    VRViewerSettings& viewer = GetVRViewerSettings();
    viewer.displayFramebuffer = FrameFramebufferGLES(*surface);
    viewer.displayWidth = static_cast<int32_t>(surface->targetWidth);
    viewer.displayHeight = static_cast<int32_t>(surface->targetHeight);
}

// --report-clock: the game clock the next frame runs at goes to the descriptor after each frame.
// A reader that has gone (or a descriptor that no longer takes lines) ends the reports, not the
// run: the clock that followed them stands where the last one left it.
void ReportClock()
{
    if (s_Options.reportClockFd < 0 || s_Options.frameTime <= 0.0)
        return;
    const std::string line = PlayerClockLine(s_FramesRun, s_Options.frameTime);
    size_t written = 0;
    while (written < line.size())
    {
        const ssize_t n = write(s_Options.reportClockFd, line.data() + written, line.size() - written);
        if (n > 0)
            written += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
        {
            std::fprintf(stderr, "Player: --report-clock: the clock's reader is gone (%s); no more reports\n", std::strerror(errno));
            s_Options.reportClockFd = -1;
            return;
        }
    }
}

void RunEngineFrame()
{
    // The last frame of the budget asks the engine to quit as a script's quit does: the engine
    // ends its run itself once that frame is done (cleanup, then the shell's quit).
    const auto began = std::chrono::steady_clock::now();
    const bool heldLong = ApplyHolds();
    const bool lastFrame = IsLastFrame();
    if (lastFrame)
        if (InputManager* input = GetInputManagerIfExists())
            input->RequestQuit();
    SendDueTaps();
    TypeDueTexts();
    ShowViewerOnMainDisplay();
    // "-batchmode" on the command line keeps the engine's batch mode; otherwise every frame
    // renders, with a window or without.
    const double cpuBefore = ThreadCpuSeconds();
    s_InFrame = true;
    EngineRunFrame(HasArgument("batchmode"));
    s_InFrame = false;
    const double cpu = ThreadCpuSeconds() - cpuBefore;
    s_FrameSecondsTotal += cpu;
    s_FrameSecondsWorst = std::max(s_FrameSecondsWorst, cpu);
    s_SlowFrames.Add(s_FramesRun, cpu * 1000.0);
    // The frame in which the engine ended its run still ran (and was shown).
    ++s_FramesRun;
    ReportClock();
    NoteShownMoments();
    TakeDueScreenshots();
    TakeDueSnapshot();
    if (s_EngineEndedRun)
        return;
    if (heldLong && !lastFrame)
        PaceHeldFrame(began);
    if (s_Options.pauseAfterFrame > 0 && s_FramesRun == s_Options.pauseAfterFrame && s_Window != nullptr)
        // Outside the frame: the shell's pause repaints.
        uikit::RunLoop::Main().DispatchAsync([] {
            s_Window->SetFocused(false);
            uikit::RunLoop::Main().PerformAfterDelay([] { s_Window->SetFocused(true); }, s_Options.pauseSeconds);
        });
    if (lastFrame)
    {
        // No input manager took the request: end the run the same way from here.
        s_EngineEndedRun = true;
        EngineCleanup();
        ShellQuitApplication();
    }
}

// The game clock of a run with a fixed frame time: the frames run so far, each that long.
double FrameClock() { return 1.0 + static_cast<double>(s_FramesRun) * s_Options.frameTime; }

bool CreateDevice()
{
    // Without a threading option on the command line ("-force-gfx-st", "-force-gfx-mt") the
    // device runs on the main thread; the OpenGL ES kinds take no client whatever the option.
    if (GetGfxDeviceSetupServices().createClientDevice == nullptr && GetGfxThreadingOption() == kGfxThreadingOptionAuto)
        SetGfxThreadingOption(kGfxThreadingOptionDirect);
    return CreateMainGfxDevice(0) != nullptr;
}

void QuitFromEngine()
{
    s_EngineEndedRun = true;
    ShellQuitApplication();
}

void StopFromEngine()
{
    s_EngineEndedRun = true;
    ShellDestroyDisplayLink();
    // Nothing drives frames any more: the program ends as if its window closed.
    uikit::RunLoop::Main().Stop();
}

bool PresentToWindow(EAGLContext*, const EAGLSystemFramebuffer* framebuffer, void*)
{
    if (s_Window == nullptr || framebuffer == nullptr || framebuffer->width <= 0 || framebuffer->height <= 0)
    {
        glFlush();
        return true;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->framebuffer);
    s_ReadBack.resize(static_cast<size_t>(framebuffer->width) * static_cast<size_t>(framebuffer->height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, framebuffer->width, framebuffer->height, GL_RGBA, GL_UNSIGNED_BYTE, s_ReadBack.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    s_Window->PresentPixels(s_ReadBack.data(), framebuffer->width, framebuffer->height, true);
    s_ShownWidth = framebuffer->width;
    s_ShownHeight = framebuffer->height;
    return true;
}

bool WritePNG(const std::string& path, const std::vector<uint8_t>& rgba, int32_t width, int32_t height)
{
    renderglue::Image image(width, height, renderglue::kImageFormatRGBA32);
    if (!image.IsValidImage() || rgba.size() < size_t(image.rowBytes) * size_t(height))
        return false;
    std::copy(rgba.begin(), rgba.begin() + ptrdiff_t(image.rowBytes) * height, image.pixels);
    image.ReformatImage(width, height, renderglue::kImageFormatRGB24);
    std::vector<uint8_t> bytes;
    if (!renderglue::EncodeImageToPNG(image, bytes))
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
void TakeScreenshot(const std::string& path)
{
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    if (s_Window == nullptr || !s_Window->ReadShownPixels(rgba, &w, &h))
    {
        std::fprintf(stderr, "Player: nothing was shown, no screenshot written\n");
        s_ScreenshotFailed = true;
    }
    else if (!WritePNG(path, rgba, w, h))
    {
        std::fprintf(stderr, "Player: cannot write %s\n", path.c_str());
        s_ScreenshotFailed = true;
    }
    else
        s_ShotsWritten.push_back(path);
}

// When the run loop ends: the last frame's screenshots, those whose moment never came (said so),
// and the summary line.
void FinishRun()
{
    for (PendingShot& pending : s_Shots)
    {
        if (pending.done)
            continue;
        pending.done = true;
        if (pending.shot.when == PlayerScreenshot::kLastFrame)
            TakeScreenshot(pending.shot.path);
        else if (pending.shot.snapshot)
            // One of a series the road reads as it came (a road that ends once its hands are
            // played may end before its last catch): said, not failed.
            std::fprintf(stderr, "Player: the run ended before the moment of %s; not taken\n", pending.shot.path.c_str());
        else
        {
            std::fprintf(stderr, "Player: the run ended before the moment of %s; not written\n", pending.shot.path.c_str());
            s_ScreenshotFailed = true;
        }
    }
    const double mean = s_FramesRun > 0 ? s_FrameSecondsTotal / double(s_FramesRun) : 0.0;
    const std::string line = PlayerSummaryLine(s_FramesRun, mean * 1000.0, s_FrameSecondsWorst * 1000.0, s_ShotsWritten, s_SnapshotsWritten,
                                               s_Options.snapshots.folder);
    if (s_FramesRun > 0)
        std::fprintf(stderr, "%s\n", PlayerSlowFramesLine(s_SlowFrames).c_str());
    std::fflush(stderr);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}
} // namespace playerwiring_detail

using namespace playerwiring_detail;

PlayerBundle::~PlayerBundle()
{
    std::error_code ignored;
    if (!linkToRemove.empty())
        std::filesystem::remove(linkToRemove, ignored);
    if (!folderToRemove.empty())
        std::filesystem::remove(folderToRemove, ignored);
}

namespace playerwiring_detail
{
// The engine ends the process itself on a start-up failure; the private bundle goes then too.
std::string s_BundleLink, s_BundleFolder;
void RemoveBundleAtExit()
{
    std::error_code ignored;
    if (!s_BundleLink.empty())
        std::filesystem::remove(s_BundleLink, ignored);
    if (!s_BundleFolder.empty())
        std::filesystem::remove(s_BundleFolder, ignored);
}
} // namespace playerwiring_detail

bool MakePlayerBundle(const std::string& dataFolder, PlayerBundle& bundle)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path folder = fs::absolute(dataFolder, error);
    if (error)
        folder = dataFolder;
    folder = folder.lexically_normal();
    if (folder.has_filename() == false)
        folder = folder.parent_path();
    if (folder.filename() == "Data")
    {
        bundle.path = folder.parent_path().string();
        return true;
    }
    char pattern[] = "/tmp/orvex-player-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
    {
        std::fprintf(stderr, "Player: cannot make a bundle folder for %s\n", dataFolder.c_str());
        return false;
    }
    bundle.path = pattern;
    bundle.folderToRemove = pattern;
    const fs::path link = fs::path(pattern) / "Data";
    fs::create_directory_symlink(folder, link, error);
    if (error)
    {
        std::fprintf(stderr, "Player: cannot link %s into %s: %s\n", folder.c_str(), pattern, error.message().c_str());
        return false;
    }
    bundle.linkToRemove = link.string();
    s_BundleLink = bundle.linkToRemove;
    s_BundleFolder = bundle.folderToRemove;
    std::atexit(&RemoveBundleAtExit);
    return true;
}

namespace playerwiring_detail
{
// The shell's answer to the advertising-identifier holder: the identifier's text (empty when
// the device has none) and whether tracking is allowed, ready at once.
bool FillAdsIdRequest(AdsIdRequest& request)
{
    const char* identifier = DeviceAdvertisingIdentifier();
    request.m_AdsId = identifier != nullptr ? identifier : "";
    request.m_TrackingEnabled = DeviceIsAdvertisingTrackingEnabled();
    return true;
}
} // namespace playerwiring_detail

void WirePlayer(const PlayerWiringOptions& options)
{
    s_Options = options;
    if (!options.quitOnTexts.empty())
        AddLogListener(&WatchForQuitTexts, nullptr);
    if (options.frameTime > 0.0)
        SetElapsedSecondsFunction(&FrameClock);
    InstallOnlineServices();
    SetAdsIdRequestPlatform(&FillAdsIdRequest, &GetElapsedSecondsSinceLaunch);
    InstallPlayerEngineServices();
    // "OrvexEngine.Resources::Load" returns once the generation it started has finished.
    SetProceduralGenerationWait(&WaitForProceduralGeneration);
    AddScriptClassRegistration(&RegisterScriptApiClasses);
    // The canvas UI library's classes derive from the script API's.
    AddScriptClassRegistration(&OrvexEngine::UI::RegisterUILibraryClasses);
    AddScriptClassRegistration(&RegisterEngineBindings);
    AddScriptClassRegistration(&RegisterContentScriptClasses);
    // The game's classes derive from the script API's and the UI library's.
    AddScriptClassRegistration(&RegisterGameScriptClasses);
    // The content's stages built on the game's classes.
    AddScriptClassRegistration(&RegisterContentGameScriptClasses);
    InstallEngineShellCalls();
    // The script API's screen density is the device's, from the shell's device table.
    ScreenShellServices screen = GetScreenShellServices();
    screen.screenDPI = &DeviceScreenDpi;
    SetScreenShellServices(screen);
    // The shell's natives that the game resolves by name.
    AddInternalCallRegistrationThunk(&RegisterClipboardInternalCalls);
    AddInternalCallRegistrationThunk(&RegisterPickerInternalCalls);
    // Picked photos are written where the player may read them back as file addresses (its
    // temporary cache), as the device's picker writes into the application's own folders.
    imagepicker::SetPickerOutputDirectory(GetTemporaryCacheFolder().c_str());
    // Native answers (the photo picker's) reach their objects' behaviours.
    InstallNativeMessageDelivery();
    InstallShellOverlays();
    // The desktop keyboard's presses reach the GUI (the canvas input field) as key events.
    InstallShellKeyEvents();
    InstallShellDisplayHooks();
    GetShellEngine().playerLoop = &RunEngineFrame;

    // The script API's screen, touch and keyboard calls: the engine's side, and the shell's
    // keyboard and display sizes; a keyboard a script makes shows before the next frame.
    ShellInputFunctions input;
    input.keyboard.setParams = &KeyboardSetParams;
    input.keyboard.show = &KeyboardShow;
    input.keyboard.hide = &KeyboardHide;
    input.keyboard.setText = &KeyboardSetText;
    input.keyboard.getText = &KeyboardGetText;
    input.keyboard.isActive = &KeyboardIsActive;
    input.keyboard.isDone = &KeyboardIsDone;
    input.keyboard.wasCanceled = &KeyboardWasCanceled;
    input.keyboard.setInputHidden = &KeyboardSetInputHidden;
    input.keyboard.exists = &KeyboardExists;
    input.keyboard.getSelection = &KeyboardGetSelection;
    input.displaySystemSize = [](void* d, int* w, int* h) { DisplaySystemSize(static_cast<uikit::DisplayScreen*>(d), w, h); };
    input.displayRenderingSize = [](void* d, int* w, int* h) { DisplayRenderingSize(static_cast<uikit::DisplayScreen*>(d), w, h); };
    input.clipboardText = [] { return uikit::SystemClipboardText().value_or(std::string()); };
    input.setClipboardText = [](const char* text) { uikit::SetSystemClipboardText(std::string(text)); };
    InstallPlatformInputServices(input);
    GetShellEngine().showRequestedKeyboard = &ShowRequestedKeyboard;

    EngineShellServices services;
    services.useDirectGraphicsThreading = [] { SetGfxThreadingOption(kGfxThreadingOptionDirect); };
    services.createMainGfxDevice = &CreateDevice;
    services.quitApplication = &QuitFromEngine;
    services.destroyDisplayLink = &StopFromEngine;
    services.releaseAllDisplays = &ReleaseDisplaysEngineSurfaces;
    services.displayCount = &DisplayCount;
    // Motion sensors start with graphics; each frame's input reads them and the controllers.
    services.startSensors = &StartMotionSensors;
    services.processInput = [] {
        ReportMotionSensors();
        ReportJoystickInput();
    };
    SetEngineShellServices(services);

    GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
    setup.selectedRenderingAPI = &OrvexSelectedRenderingAPI;
    setup.processorCount = [] { return static_cast<int>(std::thread::hardware_concurrency()); };
    setup.notifyGfxInited = &NotifyGraphicsInitialized;

    // The back ends device creation picks from: the OpenGL ES one is built in; the Metal one is
    // made when the shell selected Metal (over its display's device).
    RegisterMetalDeviceCreation();
    // The GL glue: the probe context is the engine's main context (every display's context
    // shares with it); the main display's context is the surface context.
    InstallGLESContextHooks();
    GLESShellDisplay& gl = GetGLESShellDisplay();
    if (gl.sharedContext == nullptr)
        gl.sharedContext = &ProbeEAGLContext;
    if (gl.surfaceContextFallback == nullptr)
        gl.surfaceContextFallback = &ProbeEAGLContext;
    if (gl.present == nullptr)
        gl.present = [](const GLESFrameStatistics&) { NotifyFramePresent(); };
    if (gl.linearColorSpace == nullptr)
        gl.linearColorSpace = &EngineSRGBRequested;
    // Both back ends' present statistics carry the player's frame timing.
    if (gl.frameTiming == nullptr)
        gl.frameTiming = &GetPlayerFrameTiming;
    if (GetMetalShellServices().frameTiming == nullptr)
        GetMetalShellServices().frameTiming = &GetPlayerFrameTiming;

    // Headless, the window keeps what it is given too, so that a screenshot can be taken.
    // Taps need the picture's size too.
    if (options.windowed || !options.screenshots.empty() || !options.taps.empty() || options.snapshots.every > 0)
    {
        EAGLSetPresentHook(&PresentToWindow, nullptr);
        s_PresentsToWindow = true;
    }
    if (options.snapshots.every > 0)
    {
        std::error_code failed;
        std::filesystem::create_directories(options.snapshots.folder, failed);
    }
    s_Shots.clear();
    for (const PlayerScreenshot& shot : options.screenshots)
        s_Shots.push_back(PendingShot{ shot });
    s_Taps.clear();
    for (const PlayerTap& tap : options.taps)
        s_Taps.push_back(PendingTap{ tap, tap.when == PlayerScreenshot::kAfterFrame ? tap.frame : -1L });
    WireHolds(options);
    s_Typing.clear();
    for (const PlayerTyping& typing : options.typing)
        s_Typing.push_back(PendingTyping{ typing, typing.when == PlayerScreenshot::kAfterFrame ? typing.frame : -1L });
    // The scene loading's own end-of-load hook, not an engine list: didLoadScene holds the
    // engine's registrants alone.
    SceneLoadingHooks sceneHooks = GetSceneLoadingHooks();
    sceneHooks.sceneLoadFinished = &NoteSceneLoaded;
    SetSceneLoadingHooks(sceneHooks);

    // Video playback lies above the engine's platform layer: its classes and module come from
    // here, with what it asks of the shell (the main display's context, the rendering API, the
    // camera capture layer). The media kit's turn drains the main dispatch queue every frame,
    // headless too, where the native playbacks' results arrive.
    InstallVideoPlayback();
    VideoShellServices video;
    video.mainDisplayEAGLContext = &GetMainDisplayEAGLContext;
    video.renderingAPI = [] { return static_cast<int32_t>(OrvexSelectedRenderingAPI()); };
    SetVideoShellServices(video);
    WebCamPlatform webcam;
    webcam.enumerateDevices = &CameraEnumerateDevices;
    webcam.startCapture = &CameraStartCapture;
    webcam.play = &CameraPlay;
    webcam.pause = &CameraPause;
    webcam.stop = &CameraStop;
    webcam.frameSize = &CameraFrameSize;
    webcam.readPixels = &CameraReadPixels;
    webcam.rotationAngle = &CameraRotationAngle;
    webcam.isMirrored = &CameraIsMirrored;
    SetWebCamPlatform(webcam);
    AttachMediaKitToMainRunLoop();

    // Realtime GI: its module starts with the engine's, and its worker share is taken of the
    // processors the shell reports.
    ForceLinkGIModule();
    SetGIProcessorCountQuery(&GetProcessorCount);
}

void FillPlayerShellOptions(ShellMainOptions& shellOptions)
{
    const bool windowed = s_Options.windowed;
    shellOptions.windowFactory = [windowed]() {
        auto window = std::make_unique<uikit::Window>(uikit::Screen::Main().Bounds());
        if (windowed)
        {
            std::string reason;
            if (window->OpenOnScreen("Orvex Player", &reason))
                uikit::RunLoop::Main().SetPacing(uikit::RunLoop::Pacing::Vsync60);
            else
                std::fprintf(stderr, "Player: no window (%s); running headless\n", reason.c_str());
        }
        s_Window = window.get();
        return window;
    };
    // The engine's quit ends the program through the run loop, so the screenshot and the
    // shell's termination still run.
    shellOptions.configureController = [](OrvexAppController& controller) { controller.setQuitHandler([] { uikit::RunLoop::Main().Stop(); }); };
    shellOptions.runLoopEnded = [](OrvexAppController&) {
        FinishRun();
        // The window goes with the shell's controller once the shell returns: a present after
        // that (a later display in the same process) must not reach it.
        s_Window = nullptr;
        if (s_PresentsToWindow)
            EAGLSetPresentHook(nullptr, nullptr);
        s_PresentsToWindow = false;
    };
}

int FinishPlayer(int status)
{
    return status == 0 && s_ScreenshotFailed ? 1 : status;
}

// The Player's start-up registers every class of the program: once per process, even after its
// shutdown has cleaned the object model up.
bool PlayerCanStartInThisProcess() { return !HasObjectModelRegisteredClasses(); }

bool ParsePlayerScreenshot(const std::string& text, PlayerScreenshot& out, std::string* why)
{
    out = PlayerScreenshot();
    out.path = text;
    const size_t at = text.rfind('@');
    const auto digits = [](const std::string& t) { return !t.empty() && t.size() < 10 && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c) != 0; }); };
    if (at != std::string::npos)
    {
        const std::string moment = text.substr(at + 1);
        const size_t plus = moment.rfind('+');
        if (digits(moment))
        {
            out.when = PlayerScreenshot::kAfterFrame;
            out.frame = std::atol(moment.c_str());
            if (out.frame < 1)
            {
                if (why)
                    *why = "a screenshot's frame counts from 1, not '" + moment + "'";
                return false;
            }
        }
        else if (plus != std::string::npos && plus > 0 && digits(moment.substr(plus + 1)))
        {
            // No scene's name begins with '/': one that does is a UI text's object path.
            out.when = moment[0] == '/' ? PlayerScreenshot::kAfterShown : PlayerScreenshot::kAfterScene;
            out.scene = moment.substr(0, plus);
            out.frame = std::atol(moment.c_str() + plus + 1);
        }
        if (out.when != PlayerScreenshot::kLastFrame)
            out.path = text.substr(0, at);
    }
    if (out.path.empty())
    {
        if (why)
            *why = "a screenshot needs a file name, not '" + text + "'";
        return false;
    }
    return true;
}

bool ParsePlayerSnapshotAt(const std::string& text, PlayerScreenshot& out, std::string* why)
{
    if (!ParsePlayerScreenshot("snapshot@" + text, out, why) || out.when == PlayerScreenshot::kLastFrame)
    {
        out = PlayerScreenshot();
        if (why)
            *why = "a snapshot's moment is a frame from 1, SCENE+N or /PATH+N, not '" + text + "'";
        return false;
    }
    out.path = "snapshot@" + text;
    out.snapshot = true;
    return true;
}

bool ParsePlayerTap(const std::string& text, PlayerTap& out, std::string* why)
{
    out = PlayerTap();
    PlayerScreenshot moment;
    const auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason + ", not '" + text + "'";
        return false;
    };
    if (!ParsePlayerScreenshot(text, moment, nullptr) || moment.when == PlayerScreenshot::kLastFrame)
        return fail("a tap takes X,Y@FRAME (from 1) or X,Y@SCENE+N");
    const std::string& point = moment.path;
    const size_t comma = point.find(',');
    if (comma == std::string::npos)
        return fail("a tap's point is X,Y");
    const std::string xText = point.substr(0, comma), yText = point.substr(comma + 1);
    char* end = nullptr;
    const double x = std::strtod(xText.c_str(), &end);
    const bool xRead = !xText.empty() && *end == '\0';
    const double y = std::strtod(yText.c_str(), &end);
    const bool yRead = !yText.empty() && *end == '\0';
    if (!xRead || !yRead || !(x >= 0.0 && x <= 100000.0) || !(y >= 0.0 && y <= 100000.0))
        return fail("a tap's X and Y are pixels from the upper left corner");
    out.x = float(x);
    out.y = float(y);
    out.when = moment.when;
    out.frame = moment.frame;
    out.scene = moment.scene;
    return true;
}

bool ParsePlayerConditionalTap(const std::string& text, PlayerTap& out, std::string* why)
{
    const size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || !ParsePlayerTap(text.substr(at + 1), out, why))
    {
        if (why && (at == std::string::npos || at == 0 || why->empty()))
            *why = "a conditional tap takes TEXT@X,Y@FRAME or TEXT@X,Y@SCENE+N, not '" + text + "'";
        return false;
    }
    out.condition = text.substr(0, at);
    return true;
}

bool ParsePlayerDrag(const std::string& text, PlayerTap& out, std::string* why)
{
    const auto fail = [&](const std::string& reason) {
        if (why)
            *why = reason + ", not '" + text + "'";
        return false;
    };
    const size_t at = text.find('@');
    if (at == std::string::npos)
        return fail("a drag takes X,Y,X2,Y2,STEPS@FRAME (from 1) or ...@SCENE+N");
    // The first point and the moment read as a tap's; then the end point and the steps.
    std::vector<std::string> fields;
    for (size_t from = 0;;)
    {
        const size_t comma = text.find(',', from);
        if (comma == std::string::npos || comma > at)
        {
            fields.push_back(text.substr(from, at - from));
            break;
        }
        fields.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    if (fields.size() != 5)
        return fail("a drag's points and steps are X,Y,X2,Y2,STEPS");
    if (!ParsePlayerTap(fields[0] + "," + fields[1] + text.substr(at), out, why))
        return false;
    PlayerTap end;
    if (!ParsePlayerTap(fields[2] + "," + fields[3] + text.substr(at), end, nullptr))
        return fail("a drag's X2 and Y2 are pixels from the upper left corner");
    char* stop = nullptr;
    const long steps = std::strtol(fields[4].c_str(), &stop, 10);
    if (fields[4].empty() || *stop != '\0' || steps < 1 || steps > 100)
        return fail("a drag's STEPS is 1 to 100");
    out.toX = end.x;
    out.toY = end.y;
    out.steps = int(steps);
    return true;
}

bool ParsePlayerSnapshots(const std::string& count, const std::string& folder, PlayerSnapshots& out, std::string* why)
{
    out = PlayerSnapshots();
    char* end = nullptr;
    const long every = std::strtol(count.c_str(), &end, 10);
    const bool whole = !count.empty() && std::isdigit(static_cast<unsigned char>(count[0])) != 0 && end != nullptr && *end == '\0';
    if (!whole || every < 1 || every > 1000000)
    {
        if (why != nullptr)
            *why = "snapshots come every N frames (a whole number from 1), not '" + count + "'";
        return false;
    }
    if (folder.empty())
    {
        if (why != nullptr)
            *why = "snapshots need a folder";
        return false;
    }
    out.every = every;
    out.folder = folder;
    return true;
}

bool ParsePlayerWindowSize(const std::string& text, int32_t& width, int32_t& height, std::string* why)
{
    const size_t x = text.find('x');
    const auto side = [](const std::string& part, int32_t& value) {
        if (part.empty() || part.size() > 4 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = int32_t(std::strtol(part.c_str(), nullptr, 10));
        return value >= 64 && value <= 8192;
    };
    int32_t w = 0, h = 0;
    if (x == std::string::npos || !side(text.substr(0, x), w) || !side(text.substr(x + 1), h))
    {
        if (why != nullptr)
            *why = "the window's size is WIDTHxHEIGHT, each from 64 to 8192 (640x480), not '" + text + "'";
        return false;
    }
    width = w;
    height = h;
    return true;
}

void ScalePlayerTaps(std::vector<PlayerTap>& taps, int32_t fromWidth, int32_t fromHeight, int32_t toWidth, int32_t toHeight)
{
    if (fromWidth <= 0 || fromHeight <= 0 || (fromWidth == toWidth && fromHeight == toHeight))
        return;
    const double scale = std::min(double(toWidth) / fromWidth, double(toHeight) / fromHeight);
    const auto move = [&](float& value, int32_t from, int32_t to) { value = float(to / 2.0 + (value - from / 2.0) * scale); };
    for (PlayerTap& tap : taps)
    {
        move(tap.x, fromWidth, toWidth);
        move(tap.y, fromHeight, toHeight);
        if (tap.steps > 0)
        {
            move(tap.toX, fromWidth, toWidth);
            move(tap.toY, fromHeight, toHeight);
        }
    }
}

std::string PlayerNoteText(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    for (char c : text)
    {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
    return line;
}

std::string PlayerClockLine(long framesRun, double frameTime)
{
    return std::to_string(std::llround(double(framesRun) * frameTime * 1000.0)) + "\n";
}

std::string PlayerSnapshotName(long frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld", frame);
    return name;
}

std::string PlayerSummaryLine(long frames, double meanMilliseconds, double worstMilliseconds, const std::vector<std::string>& screenshots,
                              long snapshots, const std::string& snapshotFolder)
{
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "Player: %ld frames, main-thread CPU a frame %.1f ms mean, %.1f ms worst; screenshots written: ", frames,
                  meanMilliseconds, worstMilliseconds);
    std::string line = numbers;
    if (screenshots.empty())
        line += "none";
    for (size_t i = 0; i < screenshots.size(); ++i)
        line += (i ? ", " : "") + screenshots[i];
    // A run that only took snapshots (the dealer road) says what it wrote rather than just "none".
    if (snapshots > 0)
        line += "; snapshots written: " + std::to_string(snapshots) + " in " + snapshotFolder;
    return line;
}

void PlayerSlowFrames::Add(long frame, double milliseconds)
{
    if (frame < kStartFrames)
    {
        if (milliseconds > startWorst.milliseconds)
            startWorst = {frame, milliseconds};
        return;
    }
    // A short list kept in descending order: the insert is a few compares a frame, no allocation
    // once full.
    if (after.size() == kKept && milliseconds <= after.back().milliseconds)
        return;
    auto at = std::find_if(after.begin(), after.end(), [&](const Frame& f) { return milliseconds > f.milliseconds; });
    after.insert(at, Frame{frame, milliseconds});
    if (after.size() > kKept)
        after.pop_back();
}

std::string PlayerSlowFramesLine(const PlayerSlowFrames& slow)
{
    char text[160];
    std::snprintf(text, sizeof text, "Player: slowest frames (main-thread CPU): the first %ld, %.1f ms at frame %ld; after them:",
                  PlayerSlowFrames::kStartFrames, slow.startWorst.milliseconds, slow.startWorst.frame);
    std::string line = text;
    if (slow.after.empty())
        line += " none";
    for (size_t i = 0; i < slow.after.size(); ++i)
    {
        std::snprintf(text, sizeof text, "%s %.1f ms at frame %ld", i ? "," : "", slow.after[i].milliseconds, slow.after[i].frame);
        line += text;
    }
    return line;
}

bool ParsePlayerHold(const std::string& text, PlayerHold& out, std::string* why)
{
    out = PlayerHold();
    PlayerScreenshot moment;
    if (!ParsePlayerScreenshot(text, moment, nullptr) || moment.when == PlayerScreenshot::kLastFrame)
    {
        if (why)
            *why = "a hold takes TEXT@FRAME (from 1) or TEXT@SCENE+N, not '" + text + "'";
        return false;
    }
    out.text = moment.path;
    out.when = moment.when;
    out.frame = moment.frame;
    out.scene = moment.scene;
    return true;
}

bool ParsePlayerTyping(const std::string& text, PlayerTyping& out, std::string* why)
{
    out = PlayerTyping();
    PlayerHold moment;
    if (!ParsePlayerHold(text, moment, nullptr))
    {
        if (why)
            *why = "a typing takes TEXT@FRAME (from 1) or TEXT@SCENE+N, not '" + text + "'";
        return false;
    }
    out.text = moment.text;
    out.when = moment.when;
    out.frame = moment.frame;
    out.scene = moment.scene;
    return true;
}
