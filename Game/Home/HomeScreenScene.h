// HomeScreenScene: the home scene's objects for a HomeScreen, made in code and laid out from the
// art kit for a scene that has nothing else (the built player's content names one behaviour a
// line): the background, the game tiles of each game kind, the play button and the menu buttons
// the home screen drives, the wallet with its refresh button and the notice badge, and the ten
// panels (each a framed dialog with its title and close button; five carry a row of tabs) with the
// content sections, the switches, sliders, schedule list and the notice panel with its row pool,
// row template and detail box; then the HomeScreen over them. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct HomeScreen;

// Builds the objects on the canvases (the screen on `canvas`, the buttons over the header on `top`;
// either may be root itself) and adds a HomeScreen wired to them on root (it starts with the next
// frame while root is active). The scene's behaviour does so at its Start.
HomeScreen* BuildHomeScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas, OrvexEngine::GameObject* top);
inline HomeScreen* BuildHomeScreen(OrvexEngine::GameObject* root) { return BuildHomeScreen(root, root, root); }

// The pool the built notice panel takes its rows from.
inline constexpr const char kHomeNoticePoolName[] = "HomeNoticeRows";
// The scene's canvases, as its content names them; without them the screen is built under the
// behaviour's own object.
inline constexpr const char kHomeCanvasName[] = "Home Canvas";
inline constexpr const char kHomeTopCanvasName[] = "Home Top";
// The game kinds that have a tile, and each one's name key.
// The tiles of the kinds with table lists (11 and 12), left and right of the play button, at
// its height on the 640 x 480 canvas (from its centre, y up).
inline constexpr int32_t kHomeTableListKinds[2] = { 11, 12 };
inline constexpr float kHomeTableListTileX = 215.0f;
inline constexpr float kHomeTableListTileY = -118.0f;
inline constexpr int32_t kHomeTileCount = 8;
inline constexpr const char* kHomeGameKindKeys[kHomeTileCount] = { "game_kind_0", "game_kind_1", "game_kind_2", "game_kind_3",
                                                                  "game_kind_4", "game_kind_5", "game_kind_6", "game_kind_7" };

struct HomeScreenScene : OrvexEngine::MonoBehaviour
{
    // A setting of a demo run (a content line sets it): > 0, the refresh button of the balance is
    // pressed that many seconds in, so the screen shows the downloaded balance.
    float refreshAfter;
    bool refreshed;
    HomeScreen* screen; // on the same object, made by Start

    void Start();
    void Update();
};

void RegisterHomeScreenSceneClass();
} // namespace Game
