// The game road's screens as its content lays them out from the art kit
// (Game/UIFramework/Kit/ArtKit.h): the interface layer the UI manager owns across scenes (the
// player header, the version line, the dimming backdrop, the loading overlay and the game-wide
// pop-up), made by the start scene's sign-in stage on the content's two interface canvases.
// Main thread.
#pragma once

namespace Game
{
struct UIManager;
}

// The overlay canvases the start scene's content names: the header's, and the one over every
// screen (version, backdrop, loading overlay, pop-up).
inline constexpr const char* kContentInterfaceCanvasName = "Interface";
inline constexpr const char* kContentInterfaceOverlayCanvasName = "Interface Overlay";
// The height of the player header across the top of the screen.
inline constexpr float kContentHeaderHeight = 58.0f;
// The header's balance line (the coin and the account's chips), from the screen's upper left
// corner: its left edge, its top below the screen's top and its height. The rooms that show it
// lay their own top lines out around it.
inline constexpr float kContentHeaderBalanceLeft = 70.0f;
inline constexpr float kContentHeaderBalanceTop = 31.0f;
inline constexpr float kContentHeaderBalanceHeight = 20.0f;
// The width of the balance caption before the figure.
inline constexpr float kContentHeaderBalanceCaptionWidth = 56.0f;

// Makes the UI manager on the interface canvas and its objects from the kit; both canvases are
// kept across scene loads. Null (with an error line) when a canvas is missing; the manager the
// scene has when it has one already.
Game::UIManager* BuildContentInterfaceLayer();

// The login stage's number field: seconds the sign-in screen shows before its automatic sign-in
// starts (a setting of the demo run, so a person sees the screen; 0 starts it on the second frame).
inline constexpr const char* kContentLoginSignInAfterField = "signInAfter";
