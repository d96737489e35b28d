// DefaultControls: ready-made control hierarchies (panel, button, text, image, raw image, slider,
// scrollbar, toggle, input field, dropdown, scroll view) built from plain game objects, rect
// transforms and the library's components with the library's default sizes, colours and layout.
// Each builder returns the new control's root, not parented. Every graphic gets its canvas
// renderer first, since the engine adds no component a behaviour needs by itself. Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Rendering/Texture.h"

namespace OrvexEngine::UI
{
struct Selectable;

struct DefaultControls
{
    // The sprites the controls show; any may be null.
    struct Resources
    {
        ScriptRef<Sprite> standard;   // the general control background
        ScriptRef<Sprite> background; // panels, tracks, scroll views
        ScriptRef<Sprite> inputField;
        ScriptRef<Sprite> knob;
        ScriptRef<Sprite> checkmark;
        ScriptRef<Sprite> dropdown;   // the dropdown's arrow
        ScriptRef<Sprite> mask;       // the viewport's mask
    };

    static constexpr float kWidth = 160.0f;
    static constexpr float kThickHeight = 30.0f;
    static constexpr float kThinHeight = 20.0f;
    static constexpr float kImageSize = 100.0f;
    static Vector2 ThickElementSize() { return Vector2(kWidth, kThickHeight); }
    static Vector2 ThinElementSize() { return Vector2(kWidth, kThinHeight); }
    static Vector2 ImageElementSize() { return Vector2(kImageSize, kImageSize); }
    static Color DefaultSelectableColor() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    static Color PanelColor() { return Color(1.0f, 1.0f, 1.0f, 0.392f); }
    static Color TextColor() { return Color(50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f); }

    static ScriptRef<GameObject> CreatePanel(const Resources& resources);
    static ScriptRef<GameObject> CreateButton(const Resources& resources);
    static ScriptRef<GameObject> CreateText(const Resources& resources);
    static ScriptRef<GameObject> CreateImage(const Resources& resources);
    static ScriptRef<GameObject> CreateRawImage(const Resources& resources);
    static ScriptRef<GameObject> CreateSlider(const Resources& resources);
    static ScriptRef<GameObject> CreateScrollbar(const Resources& resources);
    static ScriptRef<GameObject> CreateToggle(const Resources& resources);
    static ScriptRef<GameObject> CreateInputField(const Resources& resources);
    static ScriptRef<GameObject> CreateDropdown(const Resources& resources);
    static ScriptRef<GameObject> CreateScrollView(const Resources& resources);

    // Parents the child without keeping its world position and gives it and all its descendants
    // the parent's layer; a null or destroyed parent changes nothing.
    static void SetParentAndAlign(GameObject* child, GameObject* parent);
    // The greys of the states a control shows over its normal colour: highlighted, pressed and
    // disabled, in that order.
    static void SetDefaultColorTransitionValues(Selectable* selectable);
};
} // namespace OrvexEngine::UI
