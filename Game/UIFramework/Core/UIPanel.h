// UI panels and their views. A UIPanel is the behaviour of one full-screen panel: it loads its
// view prefab on first use, runs an open and a close sequence animated by the TweenPresets on
// its own object, remembers which objects of its hierarchy were active when it closed so that
// re-opening restores them, and (closeMode 1) unloads its view a while after closing. The
// ViewBehaviour on the panel's object receives the hooks as the panel opens and closes, with the
// argument given to Open or Close. The UI manager finds panels by id and keeps the open ones.
//
// The sequences are coroutines of the panel; each re-reads the state after its wait and acts only
// when the state is still the one it started from, so a later open or close wins. The panel's
// five overridable operations and the view's hooks are called through the runtime's virtual
// lookup: a script class derived from UIPanel or ViewBehaviour registers its overrides under the
// same names as virtual methods (OrvexEngine::AddScriptMethod with kScriptMethodVirtual). Main
// thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace Game
{
enum class PanelState : int32_t
{
    Unloaded = 0,
    Loaded = 1,
    Opening = 2,
    Open = 3,
    Closing = 4,
    Closed = 5,
};

// The keyboard-driven views' two questions. The name of the control the event system has
// selected (none without an event system or a selection), and whether a key other than the
// arrows, backspace, Enter and Escape went down this frame (the views' "any other key" press:
// those keys move the focus or answer the view themselves).
std::optional<std::string> SelectedControlName();
bool OtherKeyWentDown();

struct ViewBehaviour : OrvexEngine::MonoBehaviour
{
    // Calls OnInit.
    void Init();
    // Without the game's input flag: no active selectable under the view navigates to another
    // (arrow keys and gamepads move no focus). With it: nothing.
    void TurnOffKeyboardNavigation();
    // The behaviour the view's routines run on: the panel that shows the view (its object stays
    // active while the view hides, so a routine that closes every panel and then waits goes on to
    // its end), or the view itself when no panel holds it.
    OrvexEngine::MonoBehaviour* RoutineHost();
    // The hooks; the base's do nothing. Overrides call the base first.
    void OnInit() {}
    void OnShow(ScriptObject*) {}
    void OnShown() {}
    void OnHide(ScriptObject*) {}
    void OnHidden(bool) {}
};

struct UIPanel : OrvexEngine::MonoBehaviour
{
    // An object's remembered active flag, with the object held.
    struct ActiveFlag
    {
        ScriptRef<OrvexEngine::GameObject> object;
        bool active;
    };
    using ActiveStates = std::unordered_map<const OrvexEngine::GameObject*, ActiveFlag>;

    int32_t panelId;
    ScriptRef<ScriptString> resourceName;
    ScriptRef<ScriptString> anchorPath;
    int32_t layer;
    int32_t closeMode;   // 1: unload the view unloadDelay seconds after closing
    float unloadDelay;   // 120
    float openDelay;
    ScriptRef<ScriptString> openPresetName;
    ScriptRef<ScriptString> closePresetName;
    bool reservedFlag1;
    std::unique_ptr<ActiveStates> activeStates; // null until the first close
    int32_t state;                              // PanelState
    bool resetAnchorOnOpen;
    OrvexEngine::Vector2 anchorPosition;
    bool reservedFlag2;
    ScriptRef<OrvexEngine::GameObject> view;
    ScriptRef<OrvexEngine::GameObject> anchor;
    ScriptRef<ViewBehaviour> viewBehaviour;

    void Construct();

    PanelState GetState() const { return PanelState(state); }

    // Opens the panel (loading the view first when none is loaded); false when there is still no
    // view. Opening a panel that is opening or open runs its open sequence again.
    bool Open(ScriptObject* argument);
    // Closes a panel that is opening (its OnOpened runs first) or open; anything else does nothing.
    void Close(ScriptObject* argument);
    // Closing at once: Closing, flags remembered, the view deactivated; no animation, no hooks.
    void HideNow();
    // Loads the view unless one is loaded; false only when LoadView raised.
    bool Load();
    // Plays the first preset on the panel's own object named exactly name; its duration argument
    // (2 s without one; a value of another type than float raises invalid-cast), 0 for no preset.
    float PlayPreset(ScriptString* name);
    // Clamps layer to 15, puts the target at z = -10 x layer - 20 (-170 for a negative layer) and
    // the panel at sibling index layer.
    void SetLayer(OrvexEngine::GameObject* target);
    ViewBehaviour* GetViewBehaviour() { return viewBehaviour.Get(); }
    void RememberActiveStates();
    void SetVisible(bool fallback);

    // The overridable operations (defaults); callers go through the Call* forms below.
    ScriptRef<OrvexEngine::GameObject> LoadView();
    float PlayOpen(ScriptObject* argument);
    void OnOpened();
    float PlayClose(ScriptObject* argument);
    void OnClosed(bool unloading);

    ScriptRef<OrvexEngine::GameObject> CallLoadView();
    float CallPlayOpen(ScriptObject* argument);
    void CallOnOpened();
    float CallPlayClose(ScriptObject* argument);
    void CallOnClosed(bool unloading);

    ScriptCoroutine OpenRoutine(ScriptRef<ScriptObject> argument);
    ScriptCoroutine CloseRoutine(ScriptRef<ScriptObject> argument);
    ScriptCoroutine UnloadRoutine();
};

ScriptClass* ViewBehaviourClass();
ScriptClass* UIPanelClass();

void RegisterPanelClasses();
} // namespace Game
