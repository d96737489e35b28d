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

// Makes the UI manager on the interface canvas and its objects from the kit; both canvases are
// kept across scene loads. Null (with an error line) when a canvas is missing; the manager the
// scene has when it has one already.
Game::UIManager* BuildContentInterfaceLayer();

// The login stage's number field: seconds the sign-in screen shows before its automatic sign-in
// starts (a setting of the demo run, so a person sees the screen; 0 starts it on the second frame).
inline constexpr const char* kContentLoginSignInAfterField = "signInAfter";
