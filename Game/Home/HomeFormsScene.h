// The home screen's two web forms, laid out from the art kit and opened from the menu panel: the
// request form (a choice fetched from the web service, an amount and a reference; a sent request
// hides the form and reloads the header's balance) and the code form (a code kept in capitals and
// the account it is for). Each form sits on a dimmed dialog that a form host shows and hides; the
// service's answers show in the game's pop-up. Main thread.
#pragma once

namespace OrvexEngine
{
struct GameObject;
}

namespace Game
{
struct HomeScreen;

// The open buttons' row on the menu panel's frame (from its centre, y up), the request form's
// and the code form's open buttons on it, and the menu frame's centre on the canvas.
inline constexpr float kHomeFormsOpenY = -136.0f;
inline constexpr float kHomeRequestOpenX = -96.0f;
inline constexpr float kHomeCodeOpenX = 96.0f;
inline constexpr float kHomeMenuFrameY = -10.0f;
// The forms' windows (centred on the canvas) and, from a window's centre, their controls: the
// request form's choice, amount and reference, the code form's code and account, and each one's
// send and close buttons.
inline constexpr float kHomeRequestWindow[2] = { 440.0f, 300.0f };
inline constexpr float kHomeRequestChoice[2] = { 60.0f, 62.0f };
inline constexpr float kHomeRequestAmount[2] = { 60.0f, 14.0f };
inline constexpr float kHomeRequestReference[2] = { 60.0f, -34.0f };
inline constexpr float kHomeRequestSend[2] = { -90.0f, -106.0f };
inline constexpr float kHomeRequestClose[2] = { 90.0f, -106.0f };
inline constexpr float kHomeCodeWindow[2] = { 440.0f, 250.0f };
inline constexpr float kHomeCodeCode[2] = { 60.0f, 36.0f };
inline constexpr float kHomeCodeAccount[2] = { 60.0f, -12.0f };
inline constexpr float kHomeCodeSend[2] = { -90.0f, -82.0f };
inline constexpr float kHomeCodeClose[2] = { 90.0f, -82.0f };
// The dialogs' object names on the canvas.
inline constexpr const char kHomeRequestFormName[] = "RequestForm";
inline constexpr const char kHomeCodeFormName[] = "CodeForm";

// The two forms on the canvas (hidden) with their hosts, and their open buttons on the menu
// panel's frame.
void BuildHomeForms(OrvexEngine::GameObject* canvas, HomeScreen* screen);
} // namespace Game
