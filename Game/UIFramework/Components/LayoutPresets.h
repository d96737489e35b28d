// Orientation layout presets: a LayoutPreset on a canvas element keeps one snapshot of the
// element's rectangle and transform per screen layout, and the LayoutPresetManager works out the
// layout from the screen's orientation and the main camera's aspect every frame and applies a
// new one to every registered element. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Geometry.h"

#include <vector>

namespace Game
{
enum class ScreenLayout : int32_t
{
    None = -1,
    Landscape = 0,
    Portrait = 1,
    ExtremeLandscape = 2,
    ExtremePortrait = 3,
};

// One layout's captured element; stored in the scene.
struct LayoutSnapshot : ScriptObject
{
    int32_t Layout;
    OrvexEngine::Vector2 AnchorMin;
    OrvexEngine::Vector2 AnchorMax;
    OrvexEngine::Vector3 AnchoredPosition3D;
    OrvexEngine::Vector3 AnchoredPosition; // z not applied
    OrvexEngine::Vector2 SizeDelta;
    OrvexEngine::Vector2 Pivot;
    OrvexEngine::Vector2 OffsetMin;
    OrvexEngine::Vector2 OffsetMax;
    OrvexEngine::Vector3 Position;
    OrvexEngine::Vector3 LocalPosition;
    OrvexEngine::Vector3 EulerAngles;
    OrvexEngine::Vector3 LocalEulerAngles;
    OrvexEngine::Vector3 Right;
    OrvexEngine::Vector3 Up;
    OrvexEngine::Vector3 Forward;
    OrvexEngine::Quaternion Rotation;
    OrvexEngine::Quaternion LocalRotation;
    OrvexEngine::Vector3 LocalScale;

    // Reads / writes every property in the order above: later ones win over what earlier ones
    // implied (the local position and rotation over the world values).
    void Capture(OrvexEngine::RectTransform* element);
    void ApplyTo(OrvexEngine::RectTransform* element) const;
};

struct LayoutPreset : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptArray> Snapshots; // LayoutSnapshot[]; stored
    int32_t CurrentLayout;

    void OnEnable();
    void OnDisable();
    void OnDestroy();
    // The first snapshot of that layout, applied; without one nothing changes (CurrentLayout kept).
    void Apply(int32_t layout);
    // Captures the element into that layout's snapshot, appending one when there is none.
    void Save(int32_t layout);
    LayoutSnapshot* Find(int32_t layout);
};

struct LayoutPresetManager : OrvexEngine::MonoBehaviour
{
    static inline int32_t Current = 0;
    static std::vector<ScriptRef<LayoutPreset>>& Registered();

    // Null is ignored; a new preset is appended; either way it applies Current.
    static void Register(LayoutPreset* preset);
    static void Unregister(LayoutPreset* preset);
    // By the screen's orientation: portrait 1 (3 on an extreme aspect), landscape-left 0 (2),
    // anything else -1.
    static int32_t ComputeLayout();
    // A main camera whose aspect is at least 2 or at most 0.5.
    static bool IsExtremeAspect();

    void Start();
    void Update();
};

void RegisterLayoutPresetClasses();
} // namespace Game
