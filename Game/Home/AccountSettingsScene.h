// The home screen's account settings panel, laid out from the art kit: a bar at the foot of the
// screen with its two tabs (the avatar panel, UI panel 6, which shows in the home's account panel
// above the bar, and the password form of three fields over that panel), the check button and the
// close button; the home's account panel carries the button that opens it. Main thread.
#pragma once

namespace OrvexEngine
{
struct GameObject;
}

namespace Game
{
struct HomeScreen;

// The dialog's and the open button's object names (the button on the account panel's frame).
inline constexpr const char kAccountSettingsName[] = "AccountSettings";
inline constexpr const char kAccountSettingsOpenName[] = "SettingsButton";
// The panel's bar at the foot of the canvas (its centre and size), which leaves the account
// panel above it free for the avatar panel of the panel tab; on the bar, from its centre, the two
// tabs, the check button and the close button. The password tab's form over the account panel
// (its centre and size) and, from its centre, the three fields and the send button. The open
// button on the account panel's frame, right of its tab row (its top right corner from the
// frame's, and its size).
inline constexpr float kAccountSettingsBar[4] = { 0.0f, -206.0f, 560.0f, 54.0f };
inline constexpr float kAccountSettingsTabX[2] = { -200.0f, -70.0f };
inline constexpr float kAccountSettingsCheck[2] = { 80.0f, 0.0f };
inline constexpr float kAccountSettingsClose[2] = { 210.0f, 0.0f };
inline constexpr float kAccountSettingsForm[4] = { 0.0f, -10.0f, 520.0f, 330.0f };
inline constexpr float kAccountSettingsFieldsY[3] = { 62.0f, 16.0f, -30.0f };
inline constexpr float kAccountSettingsSend[2] = { 0.0f, -86.0f };
inline constexpr float kAccountSettingsOpen[3] = { -12.0f, -52.0f, 34.0f };
// The orientation switch on the bar, between the tabs and the check button (its centre and side).
inline constexpr const char kAccountSettingsOrientationName[] = "Orientation";
inline constexpr float kAccountSettingsOrientation[3] = { 5.0f, 0.0f, 28.0f };

// The panel's dialog on the canvas (hidden) and its open button on the home's account panel
// (panel 2). Opening shows the saved tab; the panel tab opens the avatar panel. The bar's
// orientation switch toggles the interface layer's layout switcher (the UI manager's layout
// adapter) between its landscape and portrait layouts; without one the bar has no switch.
void BuildAccountSettingsPanel(OrvexEngine::GameObject* canvas, HomeScreen* screen);
} // namespace Game
