// Small scene components of the game's screens: TwoStateElement (one of two placements and
// pictures of an element, by a screen switch's state), LocalizedText (a text shown in the current
// language by its key), FillBar (a filled image coloured by its fill through colour stops),
// AspectHeightFitter (a taller element on screens wider than its fitter's ratio) and RowStacker
// (children with a row marker stacked from the top, the others hidden), ToggleGroupEvents (the
// toggles that are on, announced on every change of a group's toggle) and PopEffect (a short
// punch of its object's width when it starts). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Core/Events.h"
#include "UI/Controls/Toggle.h"
#include "UI/Core/LayoutFitters.h"
#include "UI/Graphics/Image.h"

namespace Game
{
struct TwoStateElement : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptArray> Positions; // Vector2[]; stored
    ScriptRef<ScriptArray> Sizes;     // Vector2[]; stored
    bool UseSprites;                  // stored
    ScriptRef<ScriptArray> Sprites;   // Sprite[]; stored

    void Construct();
    // Index 0 for state 1, 1 for any other: the placement when both lists hold two or more, then
    // the picture when sprites are used and two or more are given.
    void SetState(int32_t state);
};

struct LocalizedText : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> Key; // stored; the text's own text when empty
    bool Started;

    void Start();
    // Refreshes once started (the first enable comes before the start).
    void OnEnable();
    void Refresh();
    // An empty text is ignored.
    void SetText(ScriptString* text);
};

struct FillBar : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Image> Fill; // stored; the object's own when missing
    ScriptRef<ScriptArray> Colors;          // Color[]; stored

    float GetFill();
    // Clamped to 0..1.
    void SetFill(float value);
    // Warns when the image is not filled.
    void Validate();
    // The colour of the fill through the stops, with the image's alpha kept.
    void UpdateColor();

private:
    OrvexEngine::UI::Image* Image();
};

struct AspectHeightFitter : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::AspectRatioFitter> Fitter;
    int32_t ReferenceWidth; // stored; 640

    void Construct();
    void Start();
    // On a screen wider than the fitter's ratio: height = ReferenceWidth / screen aspect (whole);
    // a transform that is no rectangle raises the invalid-cast error.
    void Fit();
};

struct RowStacker : OrvexEngine::MonoBehaviour
{
    int32_t Spacing; // stored
    float NextY;
    int32_t LaidOutCount;
    bool Reverse;
    bool LaidOut;

    void Layout(bool reverse);
    // Lays out again when the child count changed since a layout that placed a row.
    void Update();
};

// The first toggle on (or none); the toggles on, as a Toggle[].
using FirstToggleEvent = OrvexEngine::OrvexEvent<OrvexEngine::UI::Toggle*>;
using ActiveTogglesEvent = OrvexEngine::OrvexEvent<ScriptArray*>;

struct ToggleGroupEvents : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::ToggleGroup> Group; // stored; the object's own when missing
    ScriptRef<ScriptArray> Toggles;                // Toggle[]; stored
    ScriptRef<FirstToggleEvent> FirstActiveChanged; // stored
    ScriptRef<ActiveTogglesEvent> ActiveChanged;    // stored

    // Listen to / leave every live toggle of Toggles.
    void OnEnable();
    void OnDisable();
    void OnToggleChanged(bool value);
    // Only when the group allows all toggles off, or forced: the first toggle on and every toggle
    // on, in the group's order, to the events that are set.
    void Notify(bool force);
};

// Start-up: one table tween on its own object, a punch of the x scale by kPopAmount over
// kPopSeconds that sends kPopStartMessage and kPopEndMessage to the object (no receiver needed).
struct PopEffect : OrvexEngine::MonoBehaviour
{
    void Start();
};

void RegisterSmallUIComponentClasses();
} // namespace Game
