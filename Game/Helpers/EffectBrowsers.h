// The effect browsers: viewer behaviours that browse a set of effect prefabs in a scene, spawn the
// current one where the pointer clicks (or over and over, along a line or scattered), slow time
// down and switch the ground and the camera's orbit. The first two draw an immediate-mode control
// bar; the third shows its state in two legacy GUI texts and is driven by the legacy GUI-texture
// buttons, which call it by message name. The timed stops end a spawned looping effect after a
// delay. Key codes are the engine's (276 left, 275 right, 127 delete). Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace OrvexEngine
{
struct Collider;
struct GUIText;
struct Material;
struct Renderer;
struct Texture;
} // namespace OrvexEngine

namespace Game
{
// What the three browsers share: the prefabs, the current index and the spawned instances.
struct EffectBrowserBase : OrvexEngine::MonoBehaviour
{
    bool LineMode = true;
    float LineStep = 1.0f;
    float SpreadRange = 5.0f;
    float LineCursor = -5.0f;
    ScriptRef<ScriptArray> Prefabs; // GameObject[]
    int32_t Index = 0;
    ScriptRef<ScriptString> IntervalText; // the interval as typed, a scene value
    bool Repeating = false;
    bool SlowMotion = false;
    std::vector<ScriptRef<OrvexEngine::GameObject>> Spawned;

    // The script-level initialiser: the default interval text.
    void Construct();
    int32_t PrefabCount() const;
    OrvexEngine::GameObject* CurrentPrefab() const;
    std::string CurrentName() const;
    // Index minus one (0 wraps to the last) or plus one (the last wraps to 0).
    void StepIndex(int32_t step);
    // The browser's children become the prefabs, in order.
    void CollectChildren();
    // Every spawned instance that still exists destroyed, last first; the list ends empty.
    void ClearSpawned();
    // Flips the slow motion: time runs at 0.33 while it is on, at 1 when it goes off.
    void ToggleSlowMotion();
    // The next repeat place, from the browser's position: in line mode at the line cursor, which
    // then steps down and wraps to the spread range below minus the range; otherwise scattered in
    // the range on x and z.
    OrvexEngine::Vector3 NextRepeatPlace(float height);
    // The typed interval in seconds; a text that is no number raises the format error.
    float Interval() const;
    // Repeat spawning on (the repeat coroutine started by its name) or off (stopped by it).
    void SetRepeating(bool on);
    // Forever: every 5 s the entries whose objects are gone leave the spawned list.
    ScriptCoroutine CleanupSpawned();
    // The hit of a ray from the main camera through the pointer against the collider.
    static bool PointerHit(OrvexEngine::Collider* collider, OrvexEngine::Vector3& point);
};

struct EffectBrowserA : EffectBrowserBase
{
    ScriptRef<OrvexEngine::Material> GroundMaterial;
    ScriptRef<OrvexEngine::Material> AltGroundMaterial;
    std::vector<std::pair<std::string, float>> HeightTable;

    // The height table's 24 entries.
    EffectBrowserA();
    void Update();
    void OnMouseDown();
    void OnGUI();
    void Previous();
    void Next();
    // Activates the instance and its direct children; height from the table (0 for no prefix).
    ScriptRef<OrvexEngine::GameObject> Spawn();
    // Forever: the spawn, placed by NextRepeatPlace, then the interval (started by its name).
    ScriptCoroutine RepeatSpawn();
    float HeightOf(const std::string& name) const;
    // The second material for the three named effects, the first for the others, on the
    // browser's renderer.
    void ApplyGroundMaterial();
};

struct EffectBrowserB : EffectBrowserBase
{
    ScriptRef<OrvexEngine::Renderer> GroundRenderer;
    ScriptRef<OrvexEngine::Collider> ClickCollider;

    void Start();
    void Update();
    void OnGUI();
    void Previous() { StepIndex(-1); }
    void Next() { StepIndex(1); }
    // Activates the instance and its direct children; a looping effect gets its timed stop and
    // the automatic destroy; the instance joins the spawned list.
    ScriptRef<OrvexEngine::GameObject> Spawn();
    // Forever: the spawn, placed by NextRepeatPlace, then the interval (started by its name).
    ScriptCoroutine RepeatSpawn();
};

struct EffectBrowserC : EffectBrowserBase
{
    ScriptRef<OrvexEngine::GUIText> NameLabel;
    ScriptRef<OrvexEngine::GUIText> CounterLabel;
    ScriptRef<OrvexEngine::Renderer> GroundRenderer;
    ScriptRef<OrvexEngine::Collider> ClickCollider;
    OrvexEngine::Vector3 CameraStartPosition;
    OrvexEngine::Quaternion CameraStartRotation;

    void Start();
    void Update();
    void Previous();
    void Next();
    void ToggleGround();
    void ToggleOrbit();
    void UpdateLabels();
    // The counter label's text: the position (from 1) and the count.
    std::string CounterText() const;
    // Activates the root only; a looping effect gets its timed stop and the automatic destroy;
    // the instance joins the spawned list.
    ScriptRef<OrvexEngine::GameObject> Spawn();
    // Forever: the spawn, placed by NextRepeatPlace, then the interval (started by its name).
    ScriptCoroutine RepeatSpawn();
};

// A legacy GUI texture that takes its hover colour under the pointer and sends its message to the
// target on a left click there.
struct HoverTextureButton : OrvexEngine::MonoBehaviour
{
    OrvexEngine::Color NormalColor{ 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f };
    OrvexEngine::Color HoverColor{ 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f };
    ScriptRef<ScriptString> MessageName;
    ScriptRef<OrvexEngine::GameObject> Target;
    OrvexEngine::Rect ScreenRect;

    void Start();
    void Update();
};

// A legacy GUI texture that flips on a left click under the pointer and sends its message; its
// texture shows the hover, its colour (and its label's, 1.75 times brighter) the state.
struct ToggleTextureButton : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Texture> OnTexture;
    ScriptRef<OrvexEngine::Texture> HoverTexture;
    OrvexEngine::Color OnColor{ 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f };
    OrvexEngine::Color OffColor{ 128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 48.0f / 255.0f };
    bool IsOn = true;
    bool Hovered = false;
    ScriptRef<ScriptString> MessageName;
    ScriptRef<OrvexEngine::GameObject> Target;
    OrvexEngine::Rect ScreenRect;
    ScriptRef<OrvexEngine::GUIText> Label;

    void Start();
    void Update();
    void Apply();
};

// Stops the object's particle system (children too) once its delay has passed, and disables the
// light behaviour beside it.
struct TimedEffectStop : OrvexEngine::MonoBehaviour
{
    float Delay = 2.5f;
    float Remaining = 0.0f;

    void Start() { Remaining = Delay; }
    void StepStop(const char* companionKind);
};
struct TimedEffectStopA : TimedEffectStop
{
    void Update();
};
struct TimedEffectStopB : TimedEffectStop
{
    void Update();
};

// The screen rectangle's test: left and bottom edges in, right and top out.
bool ScreenRectContains(const OrvexEngine::Rect& rect, OrvexEngine::Vector2 point);

void RegisterEffectBrowserClasses();
} // namespace Game
