// The avatar screen (the UI manager's panel 6) laid out from the art kit in the account panel,
// under its first tab, which opens it with the ready-made avatars of the content: the current
// avatar's preview at the left, the choices three across (a tap selects one; the choices form
// one group, so one is selected at a time), the photo buttons (a picture from the photo picker,
// then its upload), the confirm button that sends the selected choice (or the picked photo) and
// the screen's own close at the upper right of its part of the panel (it closes the screen and
// leaves the account panel open, back at its tabs). Main thread.
#pragma once

namespace Game
{
struct HomeScreen;

// From the account panel's frame centre (y up): the preview, the first choice's centre and the
// steps between the choices as drawn, and the buttons: the photo's pick and upload, the confirm.
inline constexpr float kHomeAvatarPreview[2] = { -170.0f, -10.0f };
inline constexpr float kHomeAvatarFirstChoice[2] = { -40.0f, 15.0f };
inline constexpr float kHomeAvatarScale = 0.3f;
inline constexpr int kHomeAvatarColumns = 3;
inline constexpr float kHomeAvatarPickPhoto[2] = { -170.0f, -108.0f };
inline constexpr float kHomeAvatarUploadPhoto[2] = { -15.0f, -108.0f };
inline constexpr float kHomeAvatarConfirm[2] = { 150.0f, -108.0f };
// The close: right of the choices' third column, below the panel's tabs.
inline constexpr float kHomeAvatarClose[2] = { 232.0f, 54.0f };
inline constexpr float kHomeAvatarCloseSize = 30.0f;

// The screen in the account panel's frame, registered with the UI manager (hidden until the
// panel opens it).
void BuildHomeAvatarScreen(HomeScreen* screen);
} // namespace Game
