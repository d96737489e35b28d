// Three small components of the table screens: BubbleView (a one-line chat bubble whose text
// scrolls across a masked area a number of times and then hides the bubble), ToggleClickSound
// (the click sound on every change of a toggle) and SceneButton (loads one fixed scene). Main
// thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Input/RectTransform.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Text.h"

namespace Game
{
struct BubbleView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Component> root;          // stored: its object is the bubble
    ScriptRef<OrvexEngine::RectTransform> viewport;  // stored
    ScriptRef<OrvexEngine::RectTransform> textRect;  // stored
    ScriptRef<OrvexEngine::UI::Text> label;          // stored
    int32_t direction;                               // stored; 2: from the positive side to the negative
    float duration;                                  // stored; seconds of one pass, 10
    int32_t loops;                                   // stored; passes, 4
    // Set by a scene whose text's rectangle follows its text (a size fitter) and lies centred in
    // the viewport: a pass then runs in the viewport's own space from the text's leading edge
    // kInView inside the far edge to its trailing edge kInView inside the near one, so some of the
    // text always shows. Otherwise the pass is measured from the viewport's world position, which
    // on a screen-sized canvas lies hundreds of units from its middle: the text spent half of each
    // pass out of sight and the field stood empty between the scrolls.
    bool scrollsInView;
    static constexpr float kInView = 12.0f;

    void Construct();
    // The label shows the text; an empty one stops the scroll and hides the bubble, any other
    // starts a scroll (a second one while one runs: the running tween is only stopped by StopScroll).
    void SetText(ScriptString* text);
    ScriptRef<ScriptString> GetText();
    // Both need the text's rectangle, the label and the viewport.
    void StartScroll();
    void StopScroll();
    // Just outside the viewport on the side the text enters from / leaves by (kInView inside it
    // with scrollsInView); 0 without the text's rectangle or the viewport.
    float StartX();
    float EndX();

private:
    // Waits for the end of the frame (the layout has measured the text), then runs the passes.
    ScriptCoroutine Scroll();
    // From the start to the end, the passes restarting, then the empty text.
    void RunPasses();
};

struct ToggleClickSound : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Toggle> toggle; // stored; the object's own when missing

    void OnEnable();
    void OnDisable();
    // The click sound, whatever the new value.
    void OnToggleChanged(bool value);
};

struct SceneButton : OrvexEngine::MonoBehaviour
{
    // Starts loading GameLiterals::UIFramework::kSceneButtonScene.
    void Load();
};

void RegisterBubbleViewClasses();
} // namespace Game
