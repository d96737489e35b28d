// The screen orientation setting where the game keeps it: on the interface layer's overlay canvas
// (the version line, the backdrop, the loading overlay and the game-wide pop-up), the persistent
// object that carries the canvas scaler the setting drives. The scaler matches the width in a
// wide window and the height in a tall one, each with its own reference size, so the overlay's
// pop-up and texts keep a readable size when the window is turned upright. Main thread.
#pragma once

#include "Game/Components/OrientationSwitcher.h"
#include "Game/Tables/OlderClient/OrientationSetting.h"

namespace Game
{
// The overlay's reference sizes: wide, the screens' 640 x 480 layout (so a 640 x 480 window
// draws it point for point, as before); tall, the same turned upright.
inline constexpr float kOrientationWideReference[2] = { 640.0f, 480.0f };
inline constexpr float kOrientationTallReference[2] = { 480.0f, 640.0f };

// Applies the stored orientation (the start-up entry), turns the canvas's scaler to matching its
// width or height and adds the setting to the canvas, its images the pop-up's panel and the
// backdrop (the kit has one picture of each for both shapes). Null without a scaler on the
// canvas.
ScriptRef<OrientationSetting> PlaceOrientationSetting(OrvexEngine::GameObject* canvas);
// The layout switcher beside the setting on the same canvas: over the same scaler with the same
// two references (so both give every window shape the same layout), saving nothing (the setting
// keeps the orientation choice). It becomes the UI manager's layout adapter, refreshed after every
// panel opening, and the one the table screens turn to landscape with as they leave. Null without
// a scaler on the canvas.
ScriptRef<OrientationSwitcher> PlaceLayoutSwitcher(OrvexEngine::GameObject* canvas);
} // namespace Game
