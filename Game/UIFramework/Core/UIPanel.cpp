/*
 * Runs the life of a panel: loading its view, opening and closing it with tween presets, and
 * unloading it after a delay. The state field drives everything: Open and Close check and change
 * it, and the coroutines they start test it again after each animation wait, so a call made
 * meanwhile takes over. Overridable steps go through the Call methods, which look up the script
 * method and dispatch virtually. The base steps pass each event on to a ViewBehaviour on the
 * panel's object. Active flags recorded on closing are put back by the next Open.
 */
#include "Game/UIFramework/Core/UIPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/TweenPreset.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Input.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/EventSystem.h"

#include <algorithm>

namespace Game
{
namespace lit = GameLiterals::UIFramework;
using OrvexEngine::GameObject;
using OrvexEngine::Transform;

namespace
{
// The engine's own test, false for null and for an object that has been destroyed while its script
// wrapper is still referenced; a plain pointer test would miss the second case.
bool Alive(const OrvexEngine::Object* object)
{
    return OrvexEngine::Object::op_Implicit(object);
}

// Null becomes an empty string, so callers can join or compare names without a null check.
std::string TextOf(const ScriptString* text)
{
    return text != nullptr ? ScriptStringToUtf8(text) : std::string();
}

void LogLine(void (*log)(ScriptObject*), const std::string& line)
{
    log(ScriptStringNew(line.c_str()).Get());
}

// Finds a method by name and parameter count on the class itself. A name that does not match the
// registration at the end of this file raises a null reference here, not later in the virtual
// call.
ScriptMethod* OwnMethod(ScriptClass* klass, const char* name, int parameters)
{
    ScriptMethod* method = OrvexEngine::FindOwnMethod(klass, name, parameters);
    if (method == nullptr)
        ScriptRaiseNullReference();
    return method;
}

// Every object of the hierarchy under root, root first, inactive ones included.
std::vector<ScriptRef<GameObject>> HierarchyOf(GameObject* root)
{
    // Passing true includes inactive objects. The result holds references, so callers can switch
    // objects on and off while walking it.
    std::vector<ScriptRef<GameObject>> objects;
    ScriptRef<ScriptArray> transforms = root->GetComponentsInChildren<Transform>(true);
    const size_t count = transforms ? ScriptArrayLength(transforms.Get()) : 0;
    objects.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (auto* at = transforms->At<Transform*>(i); at != nullptr)
            objects.push_back(at->get_gameObject());
    return objects;
}
} // namespace

// No value means there is no live event system or nothing is selected; an empty string means that
// something is selected but has no name text.
std::optional<std::string> SelectedControlName()
{
    ScriptRef<OrvexEngine::EventSystems::EventSystem> events = OrvexEngine::EventSystems::EventSystem::get_current();
    if (!OrvexEngine::Object::op_Implicit(events.Get()))
        return std::nullopt;
    ScriptRef<GameObject> selected = events->get_currentSelectedGameObject();
    if (!OrvexEngine::Object::op_Implicit(selected.Get()))
        return std::nullopt;
    const ScriptRef<ScriptString> name = selected->get_name();
    return name ? ScriptStringToUtf8(name.Get()) : std::string();
}

// True when a key went down this frame and none of the listed keys did. A listed key wins: pressed
// in the same frame as another key, it still gives false.
bool OtherKeyWentDown()
{
    for (int32_t key : { 273, 274, 276, 275, 319, 13, 27 })
        if (OrvexEngine::Input::GetKeyDown(key))
            return false;
    return OrvexEngine::Input::get_anyKeyDown();
}

// ---- ViewBehaviour ---------------------------------------------------------------------------------
void ViewBehaviour::TurnOffKeyboardNavigation()
{
    if (GlobalSettings::inputFlag)
        return;
    ScriptRef<ScriptArray> selectables = GetComponentsInChildren<OrvexEngine::UI::Selectable>(false);
    const size_t count = selectables ? ScriptArrayLength(selectables.Get()) : 0;
    OrvexEngine::UI::Navigation none{};
    none.m_Mode = OrvexEngine::UI::Navigation::Mode::None;
    for (size_t i = 0; i < count; ++i)
        if (auto* selectable = selectables->At<OrvexEngine::UI::Selectable*>(i); selectable != nullptr)
            selectable->set_navigation(none);
}

// Gives the panel found on this object or above it, else this behaviour. CloseRoutine deactivates
// the view and not the panel's own object, so a routine hosted by the panel is not stopped by
// that.
OrvexEngine::MonoBehaviour* ViewBehaviour::RoutineHost()
{
    ScriptRef<UIPanel> panel = GetComponentInParent<UIPanel>();
    if (Alive(panel.Get()))
        return panel.Get();
    return this;
}

// Dispatches by script method, so an override of OnInit in a derived script class runs.
void ViewBehaviour::Init()
{
    OrvexEngine::CallVirtualMethod(this, OwnMethod(ViewBehaviourClass(), "OnInit", 0));
}

// ---- UIPanel -------------------------------------------------------------------------------------
void UIPanel::Construct()
{
    panelId = 0;
    resourceName = ScriptStringNew("");
    anchorPath = ScriptStringNew(lit::kPanelDefaultAnchorPath);
    layer = 0;
    closeMode = 0;
    unloadDelay = lit::kPanelDefaultUnloadDelay;
    openDelay = 0.0f;
    openPresetName = ScriptStringNew(lit::kPanelOpenPreset);
    closePresetName = ScriptStringNew(lit::kPanelClosePreset);
    reservedFlag1 = true;
    state = int32_t(PanelState::Unloaded);
    resetAnchorOnOpen = false;
    anchorPosition = OrvexEngine::Vector2(0.0f, 0.0f);
    reservedFlag2 = true;
}

// Does nothing when a view is already loaded. It returns false just when the load step throws; a
// step that returns no view gives true but leaves the state Unloaded, so Open decides by the state
// and not by this result.
bool UIPanel::Load()
{
    if (state > int32_t(PanelState::Unloaded))
        return true;
    state = int32_t(PanelState::Unloaded);
    try
    {
        view = CallLoadView();
    }
    catch (...)
    {
        // The base LoadView catches its own failures, so what arrives here comes from an override
        // or from the dispatch itself.
        LogLine(OrvexEngine::Debug::LogError, std::string(lit::kPanelLoadFailedFirst) + ScriptClassGetFullName(m_Class) + lit::kPanelLoadFailedSecond +
                                                  CurrentFailureMessage());
        return false;
    }
    if (Alive(view.Get()))
        state = int32_t(PanelState::Loaded);
    return true;
}

// Loads the resource under the panel's transform and names the object after it. A failure at any
// step is logged and turned into null, which Load then treats as no view.
ScriptRef<GameObject> UIPanel::LoadView()
{
    try
    {
        ScriptRef<Transform> own = get_transform();
        ScriptRef<GameObject> made = ResourceUtil::LoadUnder(own.Get(), lit::kPanelResourcePrefix + TextOf(resourceName.Get()));
        if (!made)
            ScriptRaiseNullReference();
        made->set_name(resourceName.Get());
        // The path is resolved from the loaded view. When it is not found, anchor keeps the value
        // it had.
        if (ScriptRef<Transform> found = made->get_transform()->Find(anchorPath.Get()); Alive(found.Get()))
            anchor = found->get_gameObject();
        // Looked up on the panel's own object, not on the view just loaded.
        viewBehaviour = GetComponent<ViewBehaviour>();
        return made;
    }
    catch (...)
    {
        LogLine(OrvexEngine::Debug::LogError, lit::kPanelLoadViewFailed + CurrentFailureMessage());
        return nullptr;
    }
}

// Loads on demand, then acts on the state. Returns false when there is still no loaded view;
// otherwise an open routine has been started.
bool UIPanel::Open(ScriptObject* argument)
{
    if (state == int32_t(PanelState::Unloaded))
        Load();
    // A panel with close mode 1 may be waiting to unload. Stopping that wait keeps the view for
    // this opening; it works by name because CloseRoutine starts the routine by the same name.
    StopCoroutine(ScriptStringNew(lit::kPanelUnloadRoutine).Get());
    switch (PanelState(state))
    {
    // A close still in progress is finished on the spot, so OnClosed comes before the new opening.
    // The waiting CloseRoutine later finds the state changed and ends without a second call.
    case PanelState::Closing:
        CallOnClosed(closeMode == 1);
        state = int32_t(PanelState::Closed);
        [[fallthrough]];
    case PanelState::Loaded:
    case PanelState::Closed:
        state = int32_t(PanelState::Opening);
        // Must come before the routine starts, because the routine hides the first child for the
        // delay and this call would show it again.
        SetVisible(true);
        StartCoroutine(OpenRoutine(ScriptRef<ScriptObject>(argument)));
        return true;
    // The animation is played again with the new argument. OnOpened is not repeated for a panel
    // that is already Open, since the routine calls it just from Opening.
    case PanelState::Opening:
    case PanelState::Open:
        StartCoroutine(OpenRoutine(ScriptRef<ScriptObject>(argument)));
        LogLine(OrvexEngine::Debug::LogWarning, lit::kPanelAlreadyOpen);
        return true;
    default:
        LogLine(OrvexEngine::Debug::LogWarning, lit::kPanelNotLoaded);
        return false;
    }
}

ScriptCoroutine UIPanel::OpenRoutine(ScriptRef<ScriptObject> argument)
{
    // The first child (the view's frame) stays hidden for the open delay.
    ScriptRef<GameObject> first;
    if (ScriptRef<Transform> own = get_transform(); own->get_childCount() > 0)
        first = own->GetChild(0)->get_gameObject();
    if (first)
        first->SetActive(false);
    co_yield NewWaitForSeconds(openDelay);
    // The object may have been destroyed during the wait, hence the check for life and not just
    // for null.
    if (Alive(first.Get()))
        first->SetActive(true);
    if (resetAnchorOnOpen && Alive(anchor.Get()))
        anchor->get_transform()->set_localPosition(OrvexEngine::Vector3(anchorPosition.x, anchorPosition.y, 0.0f));
    const float duration = CallPlayOpen(argument.Get());
    // Without an animation the routine still yields once, so OnOpened is never called in the same
    // step as PlayOpen.
    if (duration > 0.0f)
        co_yield NewWaitForSeconds(duration);
    else
        co_yield ScriptRef<ScriptObject>();
    // Close may have been called during the wait. It then has already called OnOpened itself and
    // moved the state on, so nothing is left to do here.
    if (state == int32_t(PanelState::Opening))
    {
        CallOnOpened();
        state = int32_t(PanelState::Open);
    }
}

// Works from Open or Opening; in any other state, or on a destroyed panel, it does nothing, so a
// repeated call starts no second close.
void UIPanel::Close(ScriptObject* argument)
{
    if (!Alive(this))
        return;
    switch (PanelState(state))
    {
    case PanelState::Open:
        break;
    // Closing in the middle of an opening completes the opening first, so the view gets OnOpened
    // before OnClosed.
    case PanelState::Opening:
        CallOnOpened();
        state = int32_t(PanelState::Open);
        break;
    default:
        return;
    }
    state = int32_t(PanelState::Closing);
    // The flags are recorded before the routine can deactivate the view, so the view is remembered
    // as it was while shown.
    RememberActiveStates();
    StartCoroutine(CloseRoutine(ScriptRef<ScriptObject>(argument)));
}

ScriptCoroutine UIPanel::CloseRoutine(ScriptRef<ScriptObject> argument)
{
    const float duration = CallPlayClose(argument.Get());
    if (duration > 0.0f)
        co_yield NewWaitForSeconds(duration);
    else
        co_yield ScriptRef<ScriptObject>();
    // Open or another call changed the state during the animation and has taken over, so the view
    // must not be hidden now.
    if (state != int32_t(PanelState::Closing))
        co_return;
    CallOnClosed(closeMode == 1);
    // Modes 0 and 1 go on to hide the view. Any other value stops after OnClosed, with the view
    // still active and the state still Closing.
    if (closeMode != 0 && closeMode != 1)
        co_return;
    if (Alive(view.Get()))
        view->SetActive(false);
    state = int32_t(PanelState::Closed);
    // Started by name so that Open can stop it by name during the delay.
    if (closeMode == 1)
        StartCoroutine(ScriptStringNew(lit::kPanelUnloadRoutine).Get());
}

// Destroys the view after unloadDelay seconds and returns to Unloaded, so the next Open loads
// again. Open may stop it while it waits.
ScriptCoroutine UIPanel::UnloadRoutine()
{
    co_yield NewWaitForSeconds(unloadDelay);
    if (Alive(view.Get()))
        OrvexEngine::Object::Destroy(view.Get());
    view = nullptr;
    state = int32_t(PanelState::Unloaded);
}

// Hides at once, without animation or callback. The state is left at Closing, so it is the next
// Open that calls OnClosed before it shows the panel again.
void UIPanel::HideNow()
{
    state = int32_t(PanelState::Closing);
    RememberActiveStates();
    if (Alive(view.Get()))
        view->SetActive(false);
}

// Tells the view behaviour first, then starts the preset. The result is the number of seconds
// OpenRoutine waits before it calls OnOpened.
float UIPanel::PlayOpen(ScriptObject* argument)
{
    if (Alive(viewBehaviour.Get()))
        OrvexEngine::CallVirtualMethod(viewBehaviour.Get(), OwnMethod(ViewBehaviourClass(), "OnShow", 1), argument);
    return PlayPreset(openPresetName.Get());
}

float UIPanel::PlayClose(ScriptObject* argument)
{
    if (Alive(viewBehaviour.Get()))
        OrvexEngine::CallVirtualMethod(viewBehaviour.Get(), OwnMethod(ViewBehaviourClass(), "OnHide", 1), argument);
    return PlayPreset(closePresetName.Get());
}

void UIPanel::OnOpened()
{
    if (Alive(viewBehaviour.Get()))
        OrvexEngine::CallVirtualMethod(viewBehaviour.Get(), OwnMethod(ViewBehaviourClass(), "OnShown", 0));
}

void UIPanel::OnClosed(bool unloading)
{
    if (Alive(viewBehaviour.Get()))
        OrvexEngine::CallVirtualMethod(viewBehaviour.Get(), OwnMethod(ViewBehaviourClass(), "OnHidden", 1), unloading);
}

// This and the four Call methods below look the method up on UIPanel's class and call it
// virtually, so a derived script class can replace the step. Calling LoadView or PlayOpen directly
// would pass such an override by.
ScriptRef<GameObject> UIPanel::CallLoadView()
{
    return OrvexEngine::CallVirtualMethod<ScriptRef<GameObject>>(this, OwnMethod(UIPanelClass(), "LoadView", 0));
}

float UIPanel::CallPlayOpen(ScriptObject* argument)
{
    return OrvexEngine::CallVirtualMethod<float>(this, OwnMethod(UIPanelClass(), "PlayOpen", 1), argument);
}

void UIPanel::CallOnOpened()
{
    OrvexEngine::CallVirtualMethod(this, OwnMethod(UIPanelClass(), "OnOpened", 0));
}

float UIPanel::CallPlayClose(ScriptObject* argument)
{
    return OrvexEngine::CallVirtualMethod<float>(this, OwnMethod(UIPanelClass(), "PlayClose", 1), argument);
}

void UIPanel::CallOnClosed(bool unloading)
{
    OrvexEngine::CallVirtualMethod(this, OwnMethod(UIPanelClass(), "OnClosed", 1), unloading);
}

// Plays the first preset on this object whose name matches and returns its length in seconds. An
// empty name or no match gives 0, which the routines turn into a single yield.
float UIPanel::PlayPreset(ScriptString* name)
{
    const std::string wanted = TextOf(name);
    if (wanted.empty())
        return 0.0f;
    ScriptRef<ScriptArray> presets = GetComponents<TweenPreset>();
    const size_t count = presets ? ScriptArrayLength(presets.Get()) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        TweenPreset* preset = presets->At<TweenPreset*>(i);
        if (preset == nullptr || TextOf(preset->presetName.Get()) != wanted)
            continue;
        // The preset's kind decides whether it moves the whole panel or just the anchor found by
        // LoadView, and the target has to be set before Play.
        preset->SetTarget(preset->kind == lit::kPanelPresetOnPanelKind ? get_gameObject().Get() : anchor.Get());
        preset->Play();
        std::shared_ptr<GameKits::TweenArgs> args = preset->GetArgs();
        // A preset that names no duration is given a default one, so the caller still waits for
        // it.
        if (!args->Has(lit::kPanelDurationArg))
            return lit::kPanelDefaultPresetSeconds;
        ScriptObject* value = args->Get(lit::kPanelDurationArg);
        if (value == nullptr)
            RaiseNullReferenceError();
        // Unboxing reads raw memory as a float, so the type is checked first. A boxed integer
        // raises an invalid cast instead of being converted.
        if (value->m_Class != ScriptGetCorlibClasses().single)
            RaiseInvalidCastError("Specified cast is not valid.");
        return *static_cast<const float*>(ScriptObjectUnbox(value));
    }
    return 0.0f;
}

// Records the active flag of each object in the hierarchy, the panel's own object included,
// replacing the earlier record. Without a live view the earlier record stays.
void UIPanel::RememberActiveStates()
{
    if (!Alive(view.Get()))
        return;
    if (!activeStates)
        activeStates = std::make_unique<ActiveStates>();
    activeStates->clear();
    for (ScriptRef<GameObject>& object : HierarchyOf(get_gameObject().Get()))
    {
        const bool active = object->get_activeSelf();
        // The key is taken before the reference is moved into the map, as the moved-from reference
        // would no longer give it. The stored reference keeps the wrapper alive, so the raw
        // pointer stays valid as a key.
        const GameObject* key = object.Get();
        activeStates->insert_or_assign(key, ActiveFlag{ std::move(object), active });
    }
}

// Puts back the recorded flags. Before the first record this does nothing, so a freshly loaded
// view appears as its resource defines it. Objects that joined the hierarchy after the record take
// the fallback, which Open passes as true.
void UIPanel::SetVisible(bool fallback)
{
    if (!Alive(this) || !activeStates)
        return;
    ScriptRef<GameObject> own = get_gameObject();
    if (auto found = activeStates->find(own.Get()); found != activeStates->end())
        own->SetActive(found->second.active);
    for (const ScriptRef<GameObject>& object : HierarchyOf(own.Get()))
    {
        auto found = activeStates->find(object.Get());
        object->SetActive(found != activeStates->end() ? found->second.active : fallback);
    }
}

// Caps the stored layer at the top layer, moves the target in depth and orders the panel among its
// siblings. The z value is -10 times the layer minus 20: layer 0 gives -20 and an uncapped layer 2
// gives -40. A negative layer gets the depth of the top layer.
void UIPanel::SetLayer(GameObject* target)
{
    if (target == nullptr)
        return;
    layer = std::min(layer, lit::kPanelTopLayer);
    ScriptRef<Transform> at = target->get_transform();
    OrvexEngine::Vector3 position = at->get_localPosition();
    position.z = layer < 0 ? -10.0f * float(lit::kPanelTopLayer) - 20.0f : -10.0f * float(layer) - 20.0f;
    at->set_localPosition(position);
    get_transform()->SetSiblingIndex(layer);
}

// ---- Registration ----------------------------------------------------------------------------------
ScriptClass* ViewBehaviourClass()
{
    RegisterPanelClasses();
    return OrvexEngine::ScriptClassOf<ViewBehaviour>();
}

ScriptClass* UIPanelClass()
{
    RegisterPanelClasses();
    return OrvexEngine::ScriptClassOf<UIPanel>();
}

// Runs once: the class getters call it each time, and the name check ends later calls. The method
// names given here must match those passed to OwnMethod above.
void RegisterPanelClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "UIPanel") != nullptr)
        return;
    using OrvexEngine::AddScriptMethod;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Registered before the panel, because the type of the panel's viewBehaviour field needs this
    // class.
    ScriptClass* viewClass = OrvexEngine::RegisterScriptClassOf<ViewBehaviour>(image, "", "ViewBehaviour", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    AddScriptMethod<&ViewBehaviour::Init>(viewClass, "Init");
    AddScriptMethod<&ViewBehaviour::OnInit>(viewClass, "OnInit", kScriptMethodVirtual);
    AddScriptMethod<&ViewBehaviour::OnShow>(viewClass, "OnShow", kScriptMethodVirtual);
    AddScriptMethod<&ViewBehaviour::OnShown>(viewClass, "OnShown", kScriptMethodVirtual);
    AddScriptMethod<&ViewBehaviour::OnHide>(viewClass, "OnHide", kScriptMethodVirtual);
    AddScriptMethod<&ViewBehaviour::OnHidden>(viewClass, "OnHidden", kScriptMethodVirtual);

    ScriptClass* panel = OrvexEngine::RegisterScriptClassOf<UIPanel>(image, "", "UIPanel", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<UIPanel, &UIPanel::Construct>(panel, ".ctor");
    ScriptClass* gameObject = OrvexEngine::ScriptClassOf<GameObject>();
    ScriptAddField(panel, "panelId", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::panelId));
    ScriptAddField(panel, "resourceName", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::resourceName));
    ScriptAddField(panel, "anchorPath", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::anchorPath));
    ScriptAddField(panel, "layer", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::layer));
    ScriptAddField(panel, "closeMode", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::closeMode));
    ScriptAddField(panel, "unloadDelay", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::unloadDelay));
    ScriptAddField(panel, "openDelay", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::openDelay));
    ScriptAddField(panel, "openPresetName", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::openPresetName));
    ScriptAddField(panel, "closePresetName", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::closePresetName));
    ScriptAddField(panel, "reservedFlag1", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::reservedFlag1));
    // State, like the view references below, belongs to the running panel and is kept out of
    // serialization.
    ScriptAddField(panel, "state", ScriptTypeOf(c.int32), kScriptFieldPublic | kScriptFieldNotSerialized, ScriptFieldOffset(&UIPanel::state));
    ScriptAddField(panel, "resetAnchorOnOpen", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::resetAnchorOnOpen));
    ScriptAddField(panel, "anchorPosition", ScriptTypeOf(OrvexEngine::ScriptClassOf<OrvexEngine::Vector2>()), kScriptFieldPublic,
                   ScriptFieldOffset(&UIPanel::anchorPosition));
    ScriptAddField(panel, "reservedFlag2", ScriptTypeOf(c.boolean), kScriptFieldPublic, ScriptFieldOffset(&UIPanel::reservedFlag2));
    ScriptAddField(panel, "view", ScriptTypeOf(gameObject), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&UIPanel::view));
    ScriptAddField(panel, "anchor", ScriptTypeOf(gameObject), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&UIPanel::anchor));
    ScriptAddField(panel, "viewBehaviour", ScriptTypeOf(viewClass), kScriptFieldPrivate | kScriptFieldNotSerialized,
                   ScriptFieldOffset(&UIPanel::viewBehaviour));
    AddScriptMethod<&UIPanel::LoadView>(panel, "LoadView", kScriptMethodVirtual);
    AddScriptMethod<&UIPanel::PlayOpen>(panel, "PlayOpen", kScriptMethodVirtual);
    AddScriptMethod<&UIPanel::OnOpened>(panel, "OnOpened", kScriptMethodVirtual);
    AddScriptMethod<&UIPanel::PlayClose>(panel, "PlayClose", kScriptMethodVirtual);
    AddScriptMethod<&UIPanel::OnClosed>(panel, "OnClosed", kScriptMethodVirtual);
    // Registered under the same literal that Open and CloseRoutine use, since both reach this
    // routine by name.
    ScriptAddCoroutineMethod<UIPanel, &UIPanel::UnloadRoutine>(panel, lit::kPanelUnloadRoutine);
}
} // namespace Game
