// The table settings panel laid out from the art kit for a table scene: the gear button at the
// lower left opens it; the panel holds the music and vibration choices, the extra
// row (the player's line) and the leave-table confirmation. Main thread.
#pragma once

#include "Game/Tables/OlderClient/TableSettingsPanel.h"

namespace Game
{
// Where the gear sits: its lower left corner's offset from the canvas's, right of the own plate
// (the top bar lies under the player header the UI manager shows over the table).
inline constexpr float kTableSettingsOpenPlace[4] = { 210.0f, 13.0f, 34.0f, 34.0f };
// The panel's window (from the canvas's centre) and, from the window's centre, its buttons: the
// choices' on and off, the more, leave and close buttons, and the confirmation's yes and no.
inline constexpr float kTableSettingsWindow[2] = { 380.0f, 300.0f };
inline constexpr float kTableSettingsMusicY = 72.0f;
inline constexpr float kTableSettingsVibrateY = 28.0f;
inline constexpr float kTableSettingsChoiceX[2] = { 40.0f, 130.0f };
inline constexpr float kTableSettingsMore[2] = { 0.0f, -20.0f };
inline constexpr float kTableSettingsLeave[2] = { -90.0f, -112.0f };
inline constexpr float kTableSettingsClose[2] = { 90.0f, -112.0f };
inline constexpr float kTableSettingsConfirmYes[2] = { -70.0f, -30.0f };
inline constexpr float kTableSettingsConfirmNo[2] = { 70.0f, -30.0f };

// The panel on the canvas (hidden until its gear is tapped), its gear on the canvas.
ScriptRef<TableSettingsPanel> BuildTableSettingsPanel(OrvexEngine::GameObject* canvas);
} // namespace Game
