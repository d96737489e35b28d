// The project's own game scripts for the built content: script classes registered with the
// script runtime under the game's assembly, written as the game's code is (plain members,
// methods found by name). The content builder stores references to them; the player registers
// them before the managers look their classes up. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScriptObject;
struct ScriptImage;

// The game's assembly and the frame counter's class, as the script assets name them.
inline constexpr const char* kContentAssemblyName = "Assembly-CSharp.dll";
inline constexpr const char* kFrameCounterNamespace = "";
inline constexpr const char* kFrameCounterClassName = "FrameCounter";
// What a frame counter's one line begins with, logged at its kFrameCounterLoggedFrame-th update
// with the scene time that frame advanced (and nothing after).
inline constexpr const char* kFrameCounterFirstLine = "FrameCounter: the scene runs";
inline constexpr int32_t kFrameCounterLoggedFrame = 10;
// Paints the main camera's background (1, 0.5, 0, 1) on its first update; same namespace.
inline constexpr const char* kMainCameraPainterClassName = "MainCameraPainter";
// Carries its object along +x at kTrailMoverSpeed units a second for kTrailMoverSeconds seconds
// of the scene, then stops (a trail line's mover); same namespace.
inline constexpr const char* kTrailMoverClassName = "TrailMover";
inline constexpr float kTrailMoverSpeed = 1.0f;
inline constexpr float kTrailMoverSeconds = 2.0f;
// The behaviour that paints the canvas renderer of its game object when it starts.
inline constexpr const char* kCanvasPainterClassName = "CanvasPainter";

// What a canvas painter draws, its serialized fields. A quad fills the renderer's rectangle
// with a uniform texture of the colour; a glyph is the character's mesh in the built-in font
// "Arial.ttf" at the size, in the colour, its quad centred in the rectangle. Both are drawn
// with the canvas's "Default UI Material".
enum : int32_t
{
    kCanvasPaintQuad = 0,
    kCanvasPaintGlyph = 1,
};
struct CanvasPaint
{
    int32_t shape = kCanvasPaintQuad;
    int32_t character = 0; // a glyph's UTF-16 unit
    int32_t fontSize = 0;  // a glyph's size in canvas pixels
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
};

// Gives the overlay canvas named kContentButtonStageCanvasName its raycaster when it starts, makes
// the event system with its standalone input module, and puts a default button of
// kContentButtonStageSize canvas pixels in the canvas's centre, pressed colour
// kContentButtonStagePressed, no fade, no navigation; each click counts and paints the caption
// kContentButtonStageCaption. Same namespace; registered only where the script-side engine API
// is (the player, the content builder).
inline constexpr const char* kContentButtonStageClassName = "ButtonStage";
inline constexpr const char* kContentButtonStageCanvasName = "Stage Canvas";
inline constexpr float kContentButtonStageSize[2] = { 40.0f, 20.0f };
inline constexpr float kContentButtonStagePressed[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
inline constexpr float kContentButtonStageCaption[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
// The button's clicks, the frame (Time.frameCount) of the last one, the colour its image's canvas
// renderer holds (the colour block's tint) and its caption's colour (zero before the stage made
// the button).
struct ContentButtonState
{
    int32_t clicks = 0;
    int32_t lastClickFrame = -1;
    int32_t buttonID = 0;
    float imageColour[4] = { 0, 0, 0, 0 };
    float captionColour[4] = { 0, 0, 0, 0 };
};
ContentButtonState GetContentButtonState();
void RegisterContentButtonStageClass(ScriptImage* image);

// Gives the overlay canvas named kContentSignInStageCanvasName its raycaster and event system
// when it starts, and builds the sign-in screen in the canvas's centre (canvas pixels), moved by
// its centreX and centreY fields as the panel stage is (kContentPanelStageCentreXField): a scroll
// view of kContentSignInViewSize, vertical only and without coasting, whose content
// (kContentSignInContentHeight tall) holds, centred across it and their centres the given
// distances below its top, a name field (content type Name) and a password field of
// kContentSignInFieldSize, two toggles of kContentSignInToggleSize in a group that keeps one on
// (the first on; check marks kContentSignInCheckmark) and a button of kContentSignInButtonSize.
// None takes part in navigation. The fields'
// end-of-edit strings and the button's clicks are recorded. Same namespace; registered only
// where the script-side engine API is.
inline constexpr const char* kContentSignInStageClassName = "SignInStage";
inline constexpr const char* kContentSignInStageCanvasName = "Sign-in Canvas";
inline constexpr float kContentSignInViewSize[2] = { 400.0f, 300.0f };
inline constexpr float kContentSignInContentHeight = 500.0f;
inline constexpr float kContentSignInNameDown = 100.0f;
inline constexpr float kContentSignInPasswordDown = 150.0f;
inline constexpr float kContentSignInToggleDown[2] = { 195.0f, 225.0f };
inline constexpr float kContentSignInButtonDown = 270.0f;
inline constexpr float kContentSignInFieldSize[2] = { 240.0f, 30.0f };
inline constexpr float kContentSignInToggleSize[2] = { 160.0f, 20.0f };
inline constexpr float kContentSignInButtonSize[2] = { 160.0f, 30.0f };
inline constexpr float kContentSignInCheckmark[4] = { 0.1f, 0.6f, 0.2f, 1.0f };
// The stage's number field (seconds; a content line sets it): > 0, the screen is built at the
// first update that long into the scene instead of when the stage starts.
inline constexpr const char* kContentStageShowAfterField = "showAfter";
// A rect on the display in pixels from its bottom left.
struct ContentScreenRect
{
    float x = 0, y = 0, width = 0, height = 0;
};
// The sign-in screen as it stands: what the listeners heard, and where things are now.
struct ContentSignInState
{
    bool started = false;
    int32_t nameEndEdits = 0, passwordEndEdits = 0;
    std::string nameEnded, passwordEnded;
    int32_t clicks = 0;
    int32_t lastClickFrame = -1;
    struct Field
    {
        ContentScreenRect rect, textRect; // the field, its text component
        std::string text, label;          // the field's string, what its text component shows
        bool focused = false;
    };
    Field name, password;
    struct ToggleState
    {
        ContentScreenRect rect, checkmark;
        bool on = false;
    };
    ToggleState toggles[2];
    ContentScreenRect viewport, content, button;
};
ContentSignInState GetContentSignInState();
void RegisterContentSignInStageClass(ScriptImage* image);
// The start scene's sign-in screen, laid out from the art kit (Content/Scripts/ContentGameScreens.h):
// on the overlay canvas named kContentLoginStageCanvasName, the game's LoginScreen with its user
// name and password fields, sign-in button and language list; it starts the screen's automatic
// sign-in. The session's web servers are the program's configured ones, in the configuration
// record the program's start gave the session (nothing is built without them). Same namespace.
inline constexpr const char* kContentLoginStageClassName = "LoginScreenStage";
inline constexpr const char* kContentLoginStageCanvasName = "Login Canvas";
inline constexpr const char* kContentLoginAppVersion = "1.0.0";
inline constexpr const char* kContentLoginBuildNumber = "1";
inline constexpr const char* kContentLoginStageIdleLine = "LoginScreenStage: no web servers configured; the sign-in screen is not built";
void RegisterContentLoginStageClass(ScriptImage* image);
// The reference for the fields' drawing: hides each field's text component and puts a plain
// text in its rect, of its font, size, style, alignment, overflow and colour, showing the string
// given for it. False before the stage started.
bool ShowContentSignInReferenceTexts(const char* name, const char* password);

// The immediate-mode GUI stage: in OnGUI it draws a GUI.Button of kContentGUIButtonSize GUI
// pixels, its upper left corner at the stage's left and top fields (GUI pixels from the screen's
// upper left corner), with no content and a style whose normal background is a 1 x 1 texture of
// kContentGUIButtonColour (made at the first OnGUI); each click counts. A clip width above 0
// puts the button in a GUI group of the clip width and height at the screen's upper left corner
// and gives it the caption kContentGUIClipCaption in white, kContentGUIClipCaptionSize high,
// at its upper left. Same namespace; registered only where the script-side engine API is.
inline constexpr const char* kContentGUIButtonStageClassName = "GUIButtonStage";
inline constexpr float kContentGUIButtonSize = 64.0f;
inline constexpr float kContentGUIButtonColour[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
inline constexpr const char* kContentGUIButtonLeftField = "left";
inline constexpr const char* kContentGUIButtonTopField = "top";
inline constexpr const char* kContentGUIButtonClipWidthField = "clipWidth";
inline constexpr const char* kContentGUIButtonClipHeightField = "clipHeight";
inline constexpr const char* kContentGUIClipCaption = "MMMM";
inline constexpr int32_t kContentGUIClipCaptionSize = 24;
// The stage's clicks, the frame (Time.frameCount) of the last one and the repaints it drew.
struct ContentGUIButtonState
{
    int32_t clicks = 0;
    int32_t lastClickFrame = -1;
    int32_t repaints = 0;
};
ContentGUIButtonState GetContentGUIButtonState();
void RegisterContentGUIButtonStageClass(ScriptImage* image);

// Registers the content's script classes (idempotent); call after the engine's script classes.
void RegisterContentScriptClasses();

// The panel stage, the game's UI framework put together: gives the overlay canvas named
// kContentPanelStageCanvasName its raycaster and event system when it starts, puts the message
// hub and a receiver on the canvas, a default button of kContentPanelStageButtonSize at
// kContentPanelStageButtonOffset from the canvas's centre with a ButtonEventSource whose prefix is
// kContentPanelStagePrefix, and an empty panel object at the centre: a UIPanel of id
// kContentPanelStagePanelId (its view, made in code when it loads, an image of
// kContentPanelStageViewSize at kContentPanelStageViewOffset in kContentPanelStageViewColour, made at
// kContentPanelStageViewStartScale about its centre), a
// recording view behaviour, and its open and close presets (kind kContentPanelStagePresetKind, a
// scale of the view to one over kContentPanelStagePresetSeconds), registered with the UI manager. The receiver
// records every message and opens the panel through the UI manager on the button's. Same
// namespace; registered by RegisterContentGameScriptClasses, where the game's classes are.
inline constexpr const char* kContentPanelStageClassName = "PanelStage";
inline constexpr const char* kContentPanelStageCanvasName = "Panel Canvas";
inline constexpr const char* kContentPanelStagePrefix = "Stage";
inline constexpr int32_t kContentPanelStagePanelId = 7;
inline constexpr int32_t kContentPanelStagePresetKind = 31;
inline constexpr float kContentPanelStagePresetSeconds = 0.5f;
inline constexpr float kContentPanelStageButtonOffset[2] = { -30.0f, -20.0f };
inline constexpr float kContentPanelStageButtonSize[2] = { 44.0f, 20.0f };
// The button's caption: a button shows what it does (the default controls' "Button" cut to its
// first letter in a small button said nothing).
inline constexpr const char* kContentPanelStageButtonCaption = "Open";
inline constexpr float kContentPanelStageViewOffset[2] = { 12.0f, 12.0f };
inline constexpr float kContentPanelStageViewSize[2] = { 24.0f, 24.0f };
inline constexpr float kContentPanelStageViewColour[4] = { 0.2f, 0.8f, 0.4f, 1.0f };
inline constexpr float kContentPanelStageViewStartScale = 0.5f;
// The stage's number fields (a content line sets them): the stage's centre in canvas pixels from
// the canvas's centre (the offsets above are from it), and, > 0, the seconds into the scene after
// which the stage taps its own button (its click handler with the event system's pointer data).
inline constexpr const char* kContentPanelStageCentreXField = "centreX";
inline constexpr const char* kContentPanelStageCentreYField = "centreY";
inline constexpr const char* kContentPanelStagePressAfterField = "pressAfter";
// What the stage heard and its view did: the messages in order, the view's hooks with the scene
// time (Time.time) and frame of each, the view's instance ID (0 before it loaded) and whether it
// is active in the hierarchy, and the panel's PanelState (-1 before the stage started).
struct ContentPanelState
{
    struct Hook
    {
        std::string name;
        float time = 0;
        int32_t frame = 0;
    };
    bool started = false;
    std::vector<std::string> messages;
    std::vector<Hook> hooks;
    int32_t viewID = 0;
    bool viewActive = false;
    int32_t panelState = -1;
};
ContentPanelState GetContentPanelState();
// Closes the stage's panel through the UI manager; false before the stage started.
bool CloseContentPanelStage();
// Registers the content's script classes derived from the game's (idempotent); call after
// RegisterGameScriptClasses. Does nothing where the game's classes are not registered.
void RegisterContentGameScriptClasses();

// Gives a canvas painter instance its paint (the content builder, before the scene is written);
// false when the object is not a canvas painter.
bool SetCanvasPaint(ScriptObject* painter, const CanvasPaint& paint);

// Frames counted by every frame counter since start-up (for tests).
int32_t GetContentFramesCounted();

// At its "at" field's scene time (seconds since the level loaded) plays the resource clip
// kContentClickStageSound once on the main camera's audio source (AudioSource.PlayOneShot) and
// sets the trigger kContentClickStageTrigger by name on the Animator of the game object
// kContentClickStageTarget (Animator.SetTrigger); same namespace, registered only where the
// script-side engine API is.
inline constexpr const char* kContentClickStageClassName = "ClickStage";
inline constexpr const char* kContentClickStageAtField = "at";
inline constexpr const char* kContentClickStageSound = "Sounds/Click";
inline constexpr const char* kContentClickStageSource = "Main Camera";
inline constexpr const char* kContentClickStageTarget = "Animated Cube";
inline constexpr const char* kContentClickStageTrigger = "Back";
void RegisterContentClickStageClass(ScriptImage* image);
