/*
 * Lets a user step through a list of effect prefabs and spawn the current one, by clicking the
 * ground or on a repeating timer. Three browsers share the prefab index, interval, repeat and
 * slow-motion state of EffectBrowserBase, while each supplies its own Spawn, which the shared
 * templates call. Clicks run through PointerHit and SpawnAt; repeats run through SetRepeating,
 * RepeatSpawn and NextRepeatPlace. The second and third browsers also track what they spawn, so it
 * can be cleared, and sweep out entries whose objects are gone. Coroutines, added behaviours and
 * button messages are found by name, so RegisterEffectBrowserClasses must run before any of it is
 * used.
 */
#include "Game/Helpers/EffectBrowsers.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/EffectBrowserLiterals.h"
#include "Game/Helpers/MotionBehaviours.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Imgui/GUILayout.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Physics/Physics.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/GUILayer.h"
#include "ScriptApi/Rendering/ParticleSystem.h"
#include "ScriptApi/Rendering/Texture.h"

#include <cmath>
#include <cstdlib>
#include <regex>

namespace Game
{
namespace effectbrowsers
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::EffectBrowsers;

constexpr int32_t kKeyLeft = 276;
constexpr int32_t kKeyRight = 275;
constexpr int32_t kKeyDelete = 127;
constexpr float kSlowTimeScale = 0.33f;
constexpr float kRayLength = 9999.0f;
constexpr float kCleanupSeconds = 5.0f;

ScriptRef<ScriptString> Text(const std::string& text)
{
    return ScriptStringNew(text.c_str());
}

// Whether the object's particle system loops (read through the system's own loop property: the
// settings module is not part of the script API).
bool Loops(api::GameObject* instance)
{
    // An object without a living particle system counts as not looping, so Track adds no
    // behaviours to it.
    ScriptRef<api::ParticleSystem> system = instance->GetComponent<api::ParticleSystem>();
    if (!IsAlive(system.Get()))
        return false;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return system->get_loop();
#pragma GCC diagnostic pop
}

// A behaviour of the game's classes added by its name; nothing for an unknown name.
void AddByName(api::GameObject* instance, const char* kind)
{
    // The class must already be registered in the content assembly. The timed stops are registered
    // under the same literals that Track passes here, which keeps both sides in step.
    if (ScriptClass* klass = ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", kind))
        instance->AddComponent(ScriptClassGetTypeObject(klass));
}

// The instance of the browser's current prefab at (0, height, 0), active; its direct children too
// when asked. None without prefabs.
ScriptRef<api::GameObject> Instance(EffectBrowserBase& browser, float height, bool children, bool ownHeight)
{
    api::GameObject* prefab = browser.CurrentPrefab();
    if (!IsAlive(prefab))
        return {};
    // The copy of a game object is itself a game object, which is what makes the cast below valid.
    ScriptRef<api::Object> made = api::Object::Instantiate(prefab);
    ScriptRef<api::GameObject> instance(static_cast<api::GameObject*>(made.Get()));
    ScriptRef<api::Transform> transform = instance->get_transform();
    // Either the prefab's own height is kept or the caller's is used; x and z are cleared in both
    // cases so that a ground point can be added later. A prefab at (3, 2, 5) comes out at (0, 2,
    // 0) with its own height, or at (0, 0.15, 0) with a height of 0.15.
    const float y = ownHeight ? transform->get_position().y : height;
    transform->set_position(api::Vector3(0.0f, y, 0.0f));
    instance->SetActive(true);
    // Activating the instance does not change its children's own active flags, so children saved
    // as inactive need this loop. It goes one level deep; grandchildren keep their state.
    if (children)
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            transform->GetChild(i)->get_gameObject()->SetActive(true);
    return instance;
}

// A looping effect gets the browser's timed stop and the automatic destroy; the instance joins
// the spawned list.
void Track(EffectBrowserBase& browser, api::GameObject* instance, const char* stopKind)
{
    if (Loops(instance))
    {
        AddByName(instance, stopKind);
        AddByName(instance, lit::kLoopAddKindCommon);
    }
    // Looping or not, the instance is listed, so ClearSpawned removes both kinds.
    browser.Spawned.emplace_back(instance);
}

// The spawn placed at the point (its own spawn place added).
template<class Browser>
void SpawnAt(Browser& browser, api::Vector3 point)
{
    ScriptRef<api::GameObject> instance = browser.Spawn();
    if (!instance)
        return;
    ScriptRef<api::Transform> transform = instance->get_transform();
    // The instance still stands at its spawn place, which holds the height. A click at (3, 0, 4)
    // with a spawn place of (0, 1.5, 0) gives (3, 1.5, 4).
    transform->set_position(point + transform->get_position());
}

// Spawns at once and then after every wait, with no end of its own: SetRepeating(false) stops it
// by name. The reference is taken by value so that the browser object stays valid while the
// coroutine is suspended.
template<class Browser>
ScriptCoroutine Repeat(ScriptRef<Browser> browser)
{
    for (;;)
    {
        ScriptRef<api::GameObject> instance = browser->Spawn();
        // Without a prefab nothing is placed, but the loop goes on waiting and tries again next
        // round.
        if (instance)
        {
            ScriptRef<api::Transform> transform = instance->get_transform();
            transform->set_position(browser->NextRepeatPlace(transform->get_position().y));
        }
        // The interval is read anew each round, so an edited text takes effect once the current
        // wait is over. A text that is not a number raises an error here, after the spawn has been
        // made.
        co_yield NewWaitForSeconds(browser->Interval());
    }
}

// Previous, next and (where the browser clears) delete, from the keys pressed this frame.
template<class Browser>
void Keys(Browser& browser, bool withDelete)
{
    // One action at most is taken per frame; left wins over right, and both win over delete.
    if (api::Input::GetKeyDown(kKeyLeft))
        browser.Previous();
    else if (api::Input::GetKeyDown(kKeyRight))
        browser.Next();
    else if (withDelete && api::Input::GetKeyDown(kKeyDelete))
        browser.ClearSpawned();
}

// The interval field: the typed text with the filter's matches removed.
ScriptRef<ScriptString> IntervalField(ScriptString* text, float width)
{
    const api::GUILayoutOptions options{ api::GUILayout::Width(width) };
    // The field takes up to 10 characters.
    ScriptRef<ScriptString> edited = api::GUILayout::TextField(text, 10, &options);
    // Static, so the pattern is compiled once and not on each interface pass.
    static const std::regex filter(lit::kIntervalFilterPattern);
    // "1a.5s" becomes "1.5". The filter works on single characters, so "1.2.3" passes and is left
    // for Interval to refuse.
    return Text(std::regex_replace(edited ? ScriptStringToUtf8(edited.Get()) : std::string(), filter, ""));
}

// Draws a button and tells whether it was clicked in this pass. A width of zero or less means no
// width option, which leaves the size to the layout.
bool Button(const std::string& caption, float width)
{
    if (width <= 0.0f)
        return api::GUILayout::Button(Text(caption).Get());
    const api::GUILayoutOptions options{ api::GUILayout::Width(width) };
    return api::GUILayout::Button(Text(caption).Get(), &options);
}

// Follows the same width rule as Button: zero or less lets the layout choose.
void Label(const std::string& text, float width)
{
    if (width <= 0.0f)
    {
        api::GUILayout::Label(Text(text).Get());
        return;
    }
    const api::GUILayoutOptions options{ api::GUILayout::Width(width) };
    api::GUILayout::Label(Text(text).Get(), &options);
}

// The camera's orbit switch, the repeat switch and the interval field, as both bars show them.
template<class Browser>
void RepeatControls(Browser& browser, float orbitWidth)
{
    // The caption shows the present state, not what a click would do. The switch is a static of
    // OrbitAroundTarget, so browsers share it.
    if (Button(OrbitAroundTarget::OrbitEnabled ? lit::kOrbitOnLabel : lit::kOrbitOffLabel, orbitWidth))
        OrbitAroundTarget::OrbitEnabled = !OrbitAroundTarget::OrbitEnabled;
    if (Button(browser.Repeating ? lit::kRepeatOnLabel : lit::kRepeatOffLabel, 140.0f))
        browser.SetRepeating(!browser.Repeating);
    // The immediate-mode field keeps no text of its own, so the edited text has to be stored and
    // handed back on the next pass.
    browser.IntervalText = IntervalField(browser.IntervalText.Get(), 42.0f);
}

void GroundAndSlowControls(EffectBrowserBase& browser, api::Renderer* ground)
{
    const bool shown = IsAlive(ground) && ground->get_enabled();
    // Button comes before the second IsAlive check so that it is drawn even without a ground.
    // Immediate-mode layout expects the same controls in each pass of a frame.
    if (Button(shown ? lit::kGroundOnLabel : lit::kGroundOffLabel, 90.0f) && IsAlive(ground))
        ground->set_enabled(!shown);
    if (Button(browser.SlowMotion ? lit::kSlowOnLabel : lit::kSlowOffLabel, 100.0f))
        browser.ToggleSlowMotion();
}

// The entries whose objects are gone leave the list, last first.
void DropGone(std::vector<ScriptRef<api::GameObject>>& spawned)
{
    // Going backwards, an erase moves only entries that have already been checked, so none is
    // skipped. The decrement inside the condition ends the unsigned loop at zero without wrapping.
    for (size_t i = spawned.size(); i-- > 0;)
        if (!IsAlive(spawned[i].Get()))
            spawned.erase(spawned.begin() + std::ptrdiff_t(i));
}

// The rectangle a GUI texture covers on the screen as the main camera sees it, or a default one
// when the object has no living texture.
api::Rect ScreenRectOf(api::Component* self)
{
    ScriptRef<api::GUITexture> texture = self->GetComponent<api::GUITexture>();
    ScriptRef<api::Camera> camera = api::Camera::get_main();
    return IsAlive(texture.Get()) ? texture->GetScreenRect(camera.Get()) : api::Rect();
}

api::Vector2 Pointer()
{
    const api::Vector3 at = api::Input::get_mousePosition();
    return api::Vector2(at.x, at.y);
}
} // namespace effectbrowsers

// ---- What the browsers share ----

void EffectBrowserBase::Construct()
{
    // Registered as the constructor of the browser classes, so the interval field has a readable
    // number before it is first drawn.
    IntervalText = ScriptStringNew(GameLiterals::EffectBrowsers::kDefaultIntervalText);
}

int32_t EffectBrowserBase::PrefabCount() const
{
    // A missing array counts as empty, which lets callers do without a null check of their own.
    return Prefabs ? int32_t(ScriptArrayLength(Prefabs.Get())) : 0;
}

// Gives null for an index outside the array, which also covers an empty list. A slot may still
// hold an object that has been destroyed, so callers test the result with IsAlive.
OrvexEngine::GameObject* EffectBrowserBase::CurrentPrefab() const
{
    if (Index < 0 || Index >= PrefabCount())
        return nullptr;
    return static_cast<OrvexEngine::GameObject*>(Prefabs->At<ScriptObject*>(size_t(Index)));
}

std::string EffectBrowserBase::CurrentName() const
{
    OrvexEngine::GameObject* prefab = CurrentPrefab();
    return IsAlive(prefab) ? ScriptStringToUtf8(prefab->get_name().Get()) : std::string();
}

// Moves the index and wraps it at both ends. With 5 prefabs, a step of -1 from 0 gives -1 % 5 =
// -1, then -1 + 5 = 4; a step of 1 from 4 gives 0. The second addition is needed because % keeps
// the sign of a negative left side.
void EffectBrowserBase::StepIndex(int32_t step)
{
    const int32_t count = PrefabCount();
    // Also keeps the remainder below from dividing by zero.
    if (count == 0)
        return;
    Index = ((Index + step) % count + count) % count;
}

// Replaces the prefab list with the browser's own child objects, in hierarchy order. The second
// and third browsers call it first thing in Start, since the index, name and counter all depend on
// this list.
void EffectBrowserBase::CollectChildren()
{
    ScriptRef<OrvexEngine::Transform> self = get_transform();
    const int32_t count = self->get_childCount();
    Prefabs = ScriptArrayNew(OrvexEngine::ScriptClassOf<OrvexEngine::GameObject>(), size_t(count));
    // The array slot takes over one counted reference, so Detach gives it up without releasing it.
    for (int32_t i = 0; i < count; ++i)
        Prefabs->At<ScriptObject*>(size_t(i)) = ScriptRef<ScriptObject>(self->GetChild(i)->get_gameObject().Get()).Detach();
}

// Destroys what is still alive and empties the list. Entries whose objects went away by themselves
// are dropped without a Destroy call.
void EffectBrowserBase::ClearSpawned()
{
    for (size_t i = Spawned.size(); i-- > 0;)
    {
        if (IsAlive(Spawned[i].Get()))
            OrvexEngine::Object::Destroy(Spawned[i].Get());
        Spawned.erase(Spawned.begin() + std::ptrdiff_t(i));
    }
}

void EffectBrowserBase::ToggleSlowMotion()
{
    SlowMotion = !SlowMotion;
    // The time scale is global: slow motion affects everything that runs on scaled time, not just
    // the spawned effects. Switching it off sets 1, whatever the scale was before.
    OrvexEngine::Time::set_timeScale(SlowMotion ? effectbrowsers::kSlowTimeScale : 1.0f);
}

// Picks the place of the next repeated spawn, relative to the browser's own position, and in line
// mode also moves the cursor on. The given height is added to the browser's height.
OrvexEngine::Vector3 EffectBrowserBase::NextRepeatPlace(float height)
{
    const OrvexEngine::Vector3 origin = get_transform()->get_position();
    if (!LineMode)
    {
        // Outside line mode the place is random within a square reaching SpreadRange to each side.
        const float x = OrvexEngine::Random::Range(-SpreadRange, SpreadRange);
        const float z = OrvexEngine::Random::Range(-SpreadRange, SpreadRange);
        return origin + OrvexEngine::Vector3(x, height, z);
    }
    // The place is taken before the cursor moves. With a range of 10, a step of 4 and the cursor
    // at 10, the offsets run 10, 6, 2, -2, -6, -10; the next value, -14, is past the edge, so the
    // cursor returns to 10.
    const OrvexEngine::Vector3 place = origin + OrvexEngine::Vector3(LineCursor, height, 0.0f);
    LineCursor -= LineStep;
    if (LineCursor < -SpreadRange)
        LineCursor = SpreadRange;
    return place;
}

// Reads the interval text as seconds and raises a format error unless the whole text is one finite
// number.
float EffectBrowserBase::Interval() const
{
    const std::string text = IntervalText ? ScriptStringToUtf8(IntervalText.Get()) : std::string();
    const char* begin = text.c_str();
    char* end = nullptr;
    const float seconds = std::strtof(begin, &end);
    // strtof stops at the first character it cannot use, so for "1.2.3" the end pointer falls
    // short of the text's end. An empty text would pass that comparison and needs its own test;
    // the finite check refuses overflow and words such as "inf", which strtof accepts.
    if (text.empty() || end != begin + text.size() || !std::isfinite(seconds))
        RaiseFormatError("Input string was not in a correct format.");
    return seconds;
}

// Starts or stops the repeat by name; StopCoroutine with a name works on coroutines that were
// started by name. Callers pass the opposite of Repeating, since two calls with true would start
// two loops.
void EffectBrowserBase::SetRepeating(bool on)
{
    Repeating = on;
    ScriptRef<ScriptString> name = ScriptStringNew(GameLiterals::EffectBrowsers::kRepeatCoroutineName);
    if (on)
        StartCoroutine(name.Get());
    else
        StopCoroutine(name.Get());
}

// Sweeps the spawned list at a fixed interval for as long as the browser runs. Objects destroyed
// by anything other than ClearSpawned leave their entries behind, and without this sweep the list
// would keep growing.
ScriptCoroutine EffectBrowserBase::CleanupSpawned()
{
    // Holds the browser object across the waits.
    ScriptRef<EffectBrowserBase> self(this);
    for (;;)
    {
        co_yield NewWaitForSeconds(effectbrowsers::kCleanupSeconds);
        effectbrowsers::DropGone(self->Spawned);
    }
}

// Casts a ray from the main camera through the mouse against this one collider, so other objects
// in front do not block it. The point is written on a hit and left untouched otherwise.
bool EffectBrowserBase::PointerHit(OrvexEngine::Collider* collider, OrvexEngine::Vector3& point)
{
    ScriptRef<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
    if (!IsAlive(collider) || !IsAlive(camera.Get()))
        return false;
    OrvexEngine::RaycastHit hit;
    if (!collider->Raycast(camera->ScreenPointToRay(OrvexEngine::Input::get_mousePosition()), hit, effectbrowsers::kRayLength))
        return false;
    point = hit.get_point();
    return true;
}

// ---- The first browser ----

EffectBrowserA::EffectBrowserA()
{
    namespace lit = GameLiterals::EffectBrowsers;
    // The count must match the two literal arrays, whose entries pair up by position. Their order
    // is kept because HeightOf takes the first match.
    for (size_t i = 0; i < 24; ++i)
        HeightTable.emplace_back(lit::kHeightKeys[i], lit::kHeightValues[i]);
}

// Finds the spawn height by the start of the effect's name: "BurstRed" matches "Burst" and gives
// 1.5, and a name with no match gives 0. A key that begins with another key would have to stand
// before it in the table to be reached.
float EffectBrowserA::HeightOf(const std::string& name) const
{
    for (const auto& entry : HeightTable)
        if (name.compare(0, entry.first.size(), entry.first) == 0)
            return entry.second;
    return 0.0f;
}

void EffectBrowserA::Update()
{
    // No delete key here: this browser does not track its spawns, so there is nothing to clear.
    effectbrowsers::Keys(*this, false);
}

void EffectBrowserA::OnMouseDown()
{
    OrvexEngine::Vector3 point;
    // The browser sits on the ground object itself, so its own collider is the one tested.
    if (PointerHit(GetComponent<OrvexEngine::Collider>().Get(), point))
        effectbrowsers::SpawnAt(*this, point);
}

void EffectBrowserA::Previous()
{
    StepIndex(-1);
    // Must follow the step, because the material is chosen from the new current name.
    ApplyGroundMaterial();
}

void EffectBrowserA::Next()
{
    StepIndex(1);
    ApplyGroundMaterial();
}

void EffectBrowserA::ApplyGroundMaterial()
{
    namespace lit = GameLiterals::EffectBrowsers;
    const std::string name = CurrentName();
    // The first name may stand anywhere in the effect's name, while the other two must be the
    // whole name: "DeepWater" takes the alternative material and "IceSpike" does not.
    const bool alternative = name.find(lit::kAltGroundNameA) != std::string::npos || name == lit::kAltGroundNameB || name == lit::kAltGroundNameC;
    ScriptRef<OrvexEngine::Renderer> renderer = GetComponent<OrvexEngine::Renderer>();
    if (IsAlive(renderer.Get()))
        renderer->set_material(alternative ? AltGroundMaterial.Get() : GroundMaterial.Get());
}

ScriptRef<OrvexEngine::GameObject> EffectBrowserA::Spawn()
{
    // The height comes from the table and not from the prefab, and the direct children are
    // switched on.
    return effectbrowsers::Instance(*this, HeightOf(CurrentName()), true, false);
}

ScriptCoroutine EffectBrowserA::RepeatSpawn()
{
    return effectbrowsers::Repeat(ScriptRef<EffectBrowserA>(this));
}

// Draws the control bar and acts on clicks in the same pass, so the name drawn after the previous
// button already shows the new choice. Each Begin call needs its matching End in reverse order.
void EffectBrowserA::OnGUI()
{
    namespace api = OrvexEngine;
    namespace eb = effectbrowsers;
    namespace lit = GameLiterals::EffectBrowsers;
    // Leaves 5 pixels free on each side: a screen 1280 wide gives a bar of 1270.
    api::GUILayout::BeginArea(api::Rect(5.0f, 20.0f, float(api::Screen::get_width()) - 10.0f, 30.0f));
    api::GUILayout::BeginHorizontal();
    eb::Label(lit::kBrowserTitle, 50.0f);
    if (eb::Button(lit::kPreviousLabel, 20.0f))
        Previous();
    eb::Label(CurrentName(), 190.0f);
    if (eb::Button(lit::kNextLabel, 20.0f))
        Next();
    eb::Label(lit::kBrowserHint, 0.0f);
    eb::RepeatControls(*this, 140.0f);
    eb::GroundAndSlowControls(*this, GetComponent<api::Renderer>().Get());
    api::GUILayout::EndHorizontal();
    api::GUILayout::EndArea();
}

// ---- The second browser ----

void EffectBrowserB::Start()
{
    // The list comes from the child objects, replacing whatever was assigned to Prefabs before.
    CollectChildren();
    StartCoroutine(ScriptStringNew(GameLiterals::EffectBrowsers::kCleanupCoroutineName).Get());
}

void EffectBrowserB::Update()
{
    effectbrowsers::Keys(*this, true);
    // Any of the three mouse buttons spawns, and the break keeps it to one spawn when several go
    // down in the same frame.
    for (int32_t button = 0; button < 3; ++button)
        if (OrvexEngine::Input::GetMouseButtonDown(button))
        {
            OrvexEngine::Vector3 point;
            if (PointerHit(ClickCollider.Get(), point))
                effectbrowsers::SpawnAt(*this, point);
            break;
        }
}

ScriptRef<OrvexEngine::GameObject> EffectBrowserB::Spawn()
{
    // The prefab's own height is kept here, as this browser has no height table.
    ScriptRef<OrvexEngine::GameObject> instance = effectbrowsers::Instance(*this, 0.0f, true, true);
    if (instance)
        effectbrowsers::Track(*this, instance.Get(), GameLiterals::EffectBrowsers::kLoopAddKindB);
    return instance;
}

ScriptCoroutine EffectBrowserB::RepeatSpawn()
{
    return effectbrowsers::Repeat(ScriptRef<EffectBrowserB>(this));
}

void EffectBrowserB::OnGUI()
{
    namespace api = OrvexEngine;
    namespace eb = effectbrowsers;
    namespace lit = GameLiterals::EffectBrowsers;
    const float width = float(api::Screen::get_width()) - 10.0f;
    api::GUILayout::BeginArea(api::Rect(5.0f, 20.0f, width, 60.0f));
    api::GUILayout::BeginHorizontal();
    eb::Label(lit::kBrowserTitle, 50.0f);
    if (eb::Button(lit::kPreviousLabel, 25.0f))
        Previous();
    eb::Label(CurrentName(), 265.0f);
    if (eb::Button(lit::kNextLabel, 25.0f))
        Next();
    api::GUILayout::Space(80.0f);
    eb::RepeatControls(*this, 0.0f);
    eb::GroundAndSlowControls(*this, GroundRenderer.Get());
    api::GUILayout::EndHorizontal();
    api::GUILayout::EndArea();
    // The hints get an area of their own, starting 30 pixels below the controls.
    api::GUILayout::BeginArea(api::Rect(5.0f, 50.0f, width, 60.0f));
    api::GUILayout::BeginHorizontal();
    eb::Label(lit::kBrowserHint, 0.0f);
    // Takes up the free width, which pushes the second hint to the right edge.
    api::GUILayout::FlexibleSpace();
    eb::Label(lit::kBrowserHint2, 0.0f);
    api::GUILayout::EndHorizontal();
    api::GUILayout::EndArea();
}

// ---- The third browser ----

void EffectBrowserC::Start()
{
    // Collected before UpdateLabels, which shows the name and the count taken from this list.
    CollectChildren();
    if (ScriptRef<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main(); IsAlive(camera.Get()))
    {
        // The starting pose is kept so that the middle mouse button can bring the camera back to
        // it.
        CameraStartPosition = camera->get_transform()->get_position();
        CameraStartRotation = camera->get_transform()->get_rotation();
    }
    StartCoroutine(ScriptStringNew(GameLiterals::EffectBrowsers::kCleanupCoroutineName).Get());
    UpdateLabels();
}

void EffectBrowserC::Update()
{
    namespace api = OrvexEngine;
    effectbrowsers::Keys(*this, true);
    if (api::Input::GetMouseButtonDown(0))
    {
        api::Vector3 point;
        if (PointerHit(ClickCollider.Get(), point))
            effectbrowsers::SpawnAt(*this, point);
    }
    ScriptRef<api::Camera> camera = api::Camera::get_main();
    // The rest moves the camera, so without one the frame ends here; keys have already been
    // handled.
    if (!IsAlive(camera.Get()))
        return;
    ScriptRef<api::Transform> view = camera->get_transform();
    const float scroll = api::Input::GetAxis(ScriptStringNew(GameLiterals::EffectBrowsers::kScrollAxisName).Get());
    // Only the direction of the scroll counts: each frame with scrolling moves the camera one unit
    // along its view, however far the wheel turned.
    if (scroll != 0.0f)
        view->set_position(view->get_position() + view->get_forward() * (scroll > 0.0f ? 1.0f : -1.0f));
    // Comes after the scroll step, so a reset in the same frame wins.
    if (api::Input::GetMouseButtonDown(2))
    {
        view->set_position(CameraStartPosition);
        view->set_rotation(CameraStartRotation);
    }
}

void EffectBrowserC::Previous()
{
    StepIndex(-1);
    // The labels are set on change and not every frame, so each step of the index has to refresh
    // them.
    UpdateLabels();
}

void EffectBrowserC::Next()
{
    StepIndex(1);
    UpdateLabels();
}

void EffectBrowserC::ToggleGround()
{
    if (IsAlive(GroundRenderer.Get()))
        GroundRenderer->set_enabled(!GroundRenderer->get_enabled());
}

void EffectBrowserC::ToggleOrbit()
{
    OrbitAroundTarget::OrbitEnabled = !OrbitAroundTarget::OrbitEnabled;
}

std::string EffectBrowserC::CounterText() const
{
    // The index counts from 0 and the display from 1: index 0 of 12 reads "1 / 12".
    return FormatComposite(GameLiterals::EffectBrowsers::kCounterFormat, { std::to_string(Index + 1), std::to_string(PrefabCount()) });
}

void EffectBrowserC::UpdateLabels()
{
    // Each label is optional and is skipped on its own when it is absent.
    if (IsAlive(NameLabel.Get()))
        NameLabel->set_text(ScriptStringNew(CurrentName().c_str()).Get());
    if (IsAlive(CounterLabel.Get()))
        CounterLabel->set_text(ScriptStringNew(CounterText().c_str()).Get());
}

ScriptRef<OrvexEngine::GameObject> EffectBrowserC::Spawn()
{
    // Unlike the second browser, this one leaves the children's active flags as the prefab has
    // them.
    ScriptRef<OrvexEngine::GameObject> instance = effectbrowsers::Instance(*this, 0.0f, false, true);
    if (instance)
        effectbrowsers::Track(*this, instance.Get(), GameLiterals::EffectBrowsers::kLoopAddKindC);
    return instance;
}

ScriptCoroutine EffectBrowserC::RepeatSpawn()
{
    return effectbrowsers::Repeat(ScriptRef<EffectBrowserC>(this));
}

// ---- The texture buttons and the timed stops ----

bool ScreenRectContains(const OrvexEngine::Rect& rect, OrvexEngine::Vector2 point)
{
    // The left and bottom edges belong to the rectangle and the far ones do not: x = 10 with width
    // 20 holds 10 but not 30. Two touching buttons therefore never both claim a point, and a
    // rectangle of zero width holds none.
    return point.x >= rect.get_x() && point.x < rect.get_x() + rect.get_width() && point.y >= rect.get_y() && point.y < rect.get_y() + rect.get_height();
}

void HoverTextureButton::Start()
{
    // Measured once; Update compares the pointer with this stored rectangle.
    ScreenRect = effectbrowsers::ScreenRectOf(this);
}

void HoverTextureButton::Update()
{
    ScriptRef<OrvexEngine::GUITexture> texture = GetComponent<OrvexEngine::GUITexture>();
    const bool inside = ScreenRectContains(ScreenRect, effectbrowsers::Pointer());
    if (IsAlive(texture.Get()))
        texture->set_color(inside ? HoverColor : NormalColor);
    // The message goes out on the press, not the release, and is skipped when the target is gone.
    if (inside && OrvexEngine::Input::GetMouseButtonDown(0) && IsAlive(Target.Get()))
        Target->SendMessage(MessageName.Get());
}

void ToggleTextureButton::Start()
{
    ScreenRect = effectbrowsers::ScreenRectOf(this);
    Label = GetComponentInChildren<OrvexEngine::GUIText>();
    // Gives the button its look from the stored IsOn before the first Update.
    Apply();
}

void ToggleTextureButton::Update()
{
    Hovered = ScreenRectContains(ScreenRect, effectbrowsers::Pointer());
    if (Hovered && OrvexEngine::Input::GetMouseButtonDown(0))
    {
        // Flipped before the message is sent, so a receiver that reads IsOn sees the new state. It
        // flips even without a target.
        IsOn = !IsOn;
        if (IsAlive(Target.Get()))
            Target->SendMessage(MessageName.Get());
    }
    // Runs last so that a click shows in the same frame.
    Apply();
}

// The texture tells whether the pointer is over the button and the colour tells on from off, so
// the two states show independently.
void ToggleTextureButton::Apply()
{
    const OrvexEngine::Color colour = IsOn ? OnColor : OffColor;
    if (ScriptRef<OrvexEngine::GUITexture> texture = GetComponent<OrvexEngine::GUITexture>(); IsAlive(texture.Get()))
    {
        texture->set_texture(Hovered ? HoverTexture.Get() : OnTexture.Get());
        texture->set_color(colour);
    }
    if (IsAlive(Label.Get()))
        Label->set_color(OrvexEngine::Color(colour.r * 1.75f, colour.g * 1.75f, colour.b * 1.75f, colour.a * 1.75f));
}

// Counts Remaining down and, on the frame it reaches zero, stops the particles and disables the
// named companion behaviour. With 0.05 left and frames of 0.02 it goes 0.03, 0.01, -0.01 and acts
// on the third frame.
void TimedEffectStop::StepStop(const char* companionKind)
{
    // Once the time has run out, later frames leave here, so the stop happens once per countdown.
    if (!(Remaining > 0.0f))
        return;
    Remaining -= OrvexEngine::Time::get_deltaTime();
    if (Remaining > 0.0f)
        return;
    if (ScriptRef<OrvexEngine::ParticleSystem> system = GetComponent<OrvexEngine::ParticleSystem>(); IsAlive(system.Get()))
        system->Stop(true);
    if (ScriptClass* klass = ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", companionKind))
        if (ScriptRef<OrvexEngine::Component> companion = get_gameObject()->GetComponent(ScriptClassGetTypeObject(klass)); IsAlive(companion.Get()))
            static_cast<OrvexEngine::Behaviour*>(companion.Get())->set_enabled(false);
}

void TimedEffectStopA::Update()
{
    StepStop(GameLiterals::EffectBrowsers::kStopCompanionKindA);
}

void TimedEffectStopB::Update()
{
    StepStop(GameLiterals::EffectBrowsers::kStopCompanionKindB);
}

namespace effectbrowsers
{
using GameKits::ScriptFieldOffset;

void AddField(ScriptClass* klass, const char* name, ScriptClass* type, int32_t offset)
{
    ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, offset);
}

// The fields and messages every browser has.
template<class Browser>
void AddBrowserMembers(ScriptClass* klass)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Offsets are taken through the concrete browser type, so they are right for the object that
    // the class describes.
    AddField(klass, "LineMode", c.boolean, ScriptFieldOffset(&Browser::LineMode));
    AddField(klass, "LineStep", c.single, ScriptFieldOffset(&Browser::LineStep));
    AddField(klass, "SpreadRange", c.single, ScriptFieldOffset(&Browser::SpreadRange));
    AddField(klass, "LineCursor", c.single, ScriptFieldOffset(&Browser::LineCursor));
    AddField(klass, "Prefabs", ScriptArrayClassOf(api::ScriptClassOf<api::GameObject>()), ScriptFieldOffset(&Browser::Prefabs));
    AddField(klass, "Index", c.int32, ScriptFieldOffset(&Browser::Index));
    AddField(klass, "IntervalText", c.string, ScriptFieldOffset(&Browser::IntervalText));
    AddField(klass, "Repeating", c.boolean, ScriptFieldOffset(&Browser::Repeating));
    AddField(klass, "SlowMotion", c.boolean, ScriptFieldOffset(&Browser::SlowMotion));
    ScriptAddVoidMethod<EffectBrowserBase, &EffectBrowserBase::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<Browser, &Browser::Update>(klass, "Update");
    ScriptAddVoidMethod<Browser, &Browser::Previous>(klass, "Previous");
    ScriptAddVoidMethod<Browser, &Browser::Next>(klass, "Next");
    ScriptAddVoidMethod<EffectBrowserBase, &EffectBrowserBase::ToggleSlowMotion>(klass, "ToggleSlowMotion");
    // The same literal is used by SetRepeating, so the repeat is found under this name.
    ScriptAddCoroutineMethod<Browser, &Browser::RepeatSpawn>(klass, lit::kRepeatCoroutineName);
}
} // namespace effectbrowsers

void RegisterEffectBrowserClasses()
{
    namespace api = OrvexEngine;
    namespace eb = effectbrowsers;
    using GameKits::ScriptFieldOffset;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // One class stands for the whole group, because they are all registered together below.
    if (ScriptClassFromName(image, "", "EffectBrowserA") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();

    ScriptClass* a = api::RegisterScriptClassOf<EffectBrowserA>(image, "", "EffectBrowserA", behaviour);
    eb::AddBrowserMembers<EffectBrowserA>(a);
    eb::AddField(a, "GroundMaterial", api::ScriptClassOf<api::Material>(), ScriptFieldOffset(&EffectBrowserA::GroundMaterial));
    eb::AddField(a, "AltGroundMaterial", api::ScriptClassOf<api::Material>(), ScriptFieldOffset(&EffectBrowserA::AltGroundMaterial));
    ScriptAddVoidMethod<EffectBrowserA, &EffectBrowserA::OnMouseDown>(a, "OnMouseDown");
    ScriptAddVoidMethod<EffectBrowserA, &EffectBrowserA::OnGUI>(a, "OnGUI");

    ScriptClass* b = api::RegisterScriptClassOf<EffectBrowserB>(image, "", "EffectBrowserB", behaviour);
    eb::AddBrowserMembers<EffectBrowserB>(b);
    eb::AddField(b, "GroundRenderer", api::ScriptClassOf<api::Renderer>(), ScriptFieldOffset(&EffectBrowserB::GroundRenderer));
    eb::AddField(b, "ClickCollider", api::ScriptClassOf<api::Collider>(), ScriptFieldOffset(&EffectBrowserB::ClickCollider));
    ScriptAddVoidMethod<EffectBrowserB, &EffectBrowserB::Start>(b, "Start");
    ScriptAddVoidMethod<EffectBrowserB, &EffectBrowserB::OnGUI>(b, "OnGUI");
    ScriptAddVoidMethod<EffectBrowserBase, &EffectBrowserBase::ClearSpawned>(b, "ClearSpawned");
    // Start looks this coroutine up by the same literal; without the entry the sweep would not be
    // found.
    ScriptAddCoroutineMethod<EffectBrowserBase, &EffectBrowserBase::CleanupSpawned>(b, eb::lit::kCleanupCoroutineName);

    ScriptClass* cls = api::RegisterScriptClassOf<EffectBrowserC>(image, "", "EffectBrowserC", behaviour);
    eb::AddBrowserMembers<EffectBrowserC>(cls);
    eb::AddField(cls, "NameLabel", api::ScriptClassOf<api::GUIText>(), ScriptFieldOffset(&EffectBrowserC::NameLabel));
    eb::AddField(cls, "CounterLabel", api::ScriptClassOf<api::GUIText>(), ScriptFieldOffset(&EffectBrowserC::CounterLabel));
    eb::AddField(cls, "GroundRenderer", api::ScriptClassOf<api::Renderer>(), ScriptFieldOffset(&EffectBrowserC::GroundRenderer));
    eb::AddField(cls, "ClickCollider", api::ScriptClassOf<api::Collider>(), ScriptFieldOffset(&EffectBrowserC::ClickCollider));
    ScriptAddVoidMethod<EffectBrowserC, &EffectBrowserC::Start>(cls, "Start");
    ScriptAddVoidMethod<EffectBrowserBase, &EffectBrowserBase::ClearSpawned>(cls, "ClearSpawned");
    // This browser draws no bar of its own. Its actions are registered by name so that messages,
    // such as those the texture buttons send to their target, can reach them.
    ScriptAddVoidMethod<EffectBrowserC, &EffectBrowserC::ToggleGround>(cls, "ToggleGround");
    ScriptAddVoidMethod<EffectBrowserC, &EffectBrowserC::ToggleOrbit>(cls, "ToggleOrbit");
    ScriptAddCoroutineMethod<EffectBrowserBase, &EffectBrowserBase::CleanupSpawned>(cls, eb::lit::kCleanupCoroutineName);

    ScriptClass* colour = api::ScriptClassOf<api::Color>();
    ScriptClass* hover = api::RegisterScriptClassOf<HoverTextureButton>(image, "", "HoverTextureButton", behaviour);
    eb::AddField(hover, "NormalColor", colour, ScriptFieldOffset(&HoverTextureButton::NormalColor));
    eb::AddField(hover, "HoverColor", colour, ScriptFieldOffset(&HoverTextureButton::HoverColor));
    eb::AddField(hover, "MessageName", c.string, ScriptFieldOffset(&HoverTextureButton::MessageName));
    eb::AddField(hover, "Target", api::ScriptClassOf<api::GameObject>(), ScriptFieldOffset(&HoverTextureButton::Target));
    ScriptAddVoidMethod<HoverTextureButton, &HoverTextureButton::Start>(hover, "Start");
    ScriptAddVoidMethod<HoverTextureButton, &HoverTextureButton::Update>(hover, "Update");

    ScriptClass* toggle = api::RegisterScriptClassOf<ToggleTextureButton>(image, "", "ToggleTextureButton", behaviour);
    eb::AddField(toggle, "OnTexture", api::ScriptClassOf<api::Texture>(), ScriptFieldOffset(&ToggleTextureButton::OnTexture));
    eb::AddField(toggle, "HoverTexture", api::ScriptClassOf<api::Texture>(), ScriptFieldOffset(&ToggleTextureButton::HoverTexture));
    eb::AddField(toggle, "OnColor", colour, ScriptFieldOffset(&ToggleTextureButton::OnColor));
    eb::AddField(toggle, "OffColor", colour, ScriptFieldOffset(&ToggleTextureButton::OffColor));
    eb::AddField(toggle, "IsOn", c.boolean, ScriptFieldOffset(&ToggleTextureButton::IsOn));
    eb::AddField(toggle, "MessageName", c.string, ScriptFieldOffset(&ToggleTextureButton::MessageName));
    eb::AddField(toggle, "Target", api::ScriptClassOf<api::GameObject>(), ScriptFieldOffset(&ToggleTextureButton::Target));
    ScriptAddVoidMethod<ToggleTextureButton, &ToggleTextureButton::Start>(toggle, "Start");
    ScriptAddVoidMethod<ToggleTextureButton, &ToggleTextureButton::Update>(toggle, "Update");

    // These names come from the literals and not from typed strings, because Track adds the stops
    // by exactly these names.
    ScriptClass* stopA = api::RegisterScriptClassOf<TimedEffectStopA>(image, "", eb::lit::kLoopAddKindB, behaviour);
    ScriptClass* stopB = api::RegisterScriptClassOf<TimedEffectStopB>(image, "", eb::lit::kLoopAddKindC, behaviour);
    // Both stops share the fields and Start of TimedEffectStop; they differ in Update, which names
    // the companion to disable.
    for (ScriptClass* stop : { stopA, stopB })
    {
        eb::AddField(stop, "Delay", c.single, ScriptFieldOffset(&TimedEffectStop::Delay));
        eb::AddField(stop, "Remaining", c.single, ScriptFieldOffset(&TimedEffectStop::Remaining));
        ScriptAddVoidMethod<TimedEffectStop, &TimedEffectStop::Start>(stop, "Start");
    }
    ScriptAddVoidMethod<TimedEffectStopA, &TimedEffectStopA::Update>(stopA, "Update");
    ScriptAddVoidMethod<TimedEffectStopB, &TimedEffectStopB::Update>(stopB, "Update");
}
} // namespace Game
