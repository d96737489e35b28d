// OrientationSwitcher: keeps a canvas in its portrait or its landscape layout. Applying a layout
// sets the canvas scaler's reference resolution and match (portrait matches the height,
// landscape the width) and tells every two-state element below it which variant to show
// (TwoStateElement.SetState: 1 landscape, 0 portrait). It follows the main camera's shape each
// frame until a landscape rotation for a table screen completes, switches on request, asks the
// engine for the matching screen orientation and keeps the choice (1 portrait, 0 landscape) in
// the player preferences under its key, when saving is on and the key is not empty. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"

#include <functional>

namespace Game
{
struct OrientationSwitcher : OrvexEngine::MonoBehaviour
{
    enum : int32_t
    {
        kPortraitLayout = 0,
        kLandscapeLayout = 1,
        kNoLayout = 2,
    };
    // Screen orientations asked of the engine.
    static constexpr int32_t kScreenPortrait = 1;
    static constexpr int32_t kScreenLandscapeLeft = 3;

    ScriptRef<ScriptArray> elements; // TwoStateElement[]; none until collected
    OrvexEngine::Vector2 portraitResolution;  // stored
    OrvexEngine::Vector2 landscapeResolution; // stored
    int32_t layoutMode;                       // stored; kNoLayout from the start
    bool savePreference;                      // stored
    ScriptRef<ScriptString> preferenceKey;    // stored
    bool followScreen;
    bool landscapeRequested;

    void Construct();
    // The object's two-state elements and its children's, inactive ones included; on awake, on
    // enable, and by the UI manager around a panel opening.
    void Awake();
    void OnEnable();
    void CollectElements();
    void ReleaseElements();
    void ReapplyElements();
    // 1 landscape; any other value portrait.
    void ApplyToElements(int32_t layout);
    // Follows the screen from now on; asks the engine for the saved orientation (saving 0 first
    // when there is none yet) and logs it.
    void Start();
    void Update();
    // The layout that matches the main camera's aspect (at most 1.0 is portrait), saved, and a
    // refresh of the screen adapters asked for; nothing while it already matches.
    void FollowScreenShape();
    // Asks the engine for the other orientation than the applied layout's.
    void FlipOrientation();
    // Landscape, portrait, landscape, ... by the flag it flips (a layout already applied is kept).
    void Toggle();
    // Asks for landscape left, then, once the camera is wider than high (or after 5 seconds of
    // frame time) and a further 0.5 seconds, calls back, stops following the screen and saves
    // the orientation the layout had before.
    void RotateToLandscape(std::function<void()> callback);

    // Stores the orientation under the key and writes the store, when saving is on.
    void Save(int32_t orientation);

private:
    void ApplyLayout(int32_t layout);
    bool Saving() const;
};

void RegisterOrientationSwitcherClass();
} // namespace Game
