// The lobby scene's objects, made in code and laid out from the art kit for a scene that has
// nothing else (the built player's content names one behaviour a line): the background, the
// title with the game kind's emblem and the jackpot, the category tabs, one framed panel per room
// list (its sortable column header, its rows' parent, its hide-full switch and search buttons),
// the row prefabs (each with its list's join flow), the filter groups, the custom-rooms view with
// its creation form, a protected table's password prompt, and the bottom bar (leave, custom
// rooms, search, quick join), the open games' tiles at the header's right (a GameListScreen);
// then the LobbyController wired to them.
// Also the loading scene's behaviour and the home screen's way into the lobby. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <string>

namespace Game
{
struct LobbyController;

// The scene's canvas, as its content names it; without it the screen is built under the
// behaviour's own object.
inline constexpr const char kLobbyCanvasName[] = "Lobby Canvas";
// The parts of the built screen tests and the road look for.
inline constexpr const char kLobbyListPanelPrefix[] = "List";  // "List0" ... "List6"
inline constexpr const char kLobbyRowsName[] = "Rows";          // a panel's rows' parent
inline constexpr const char kLobbyRowsViewName[] = "View";      // its masked scroll view
inline constexpr const char kLobbyPasswordPromptName[] = "PasswordPrompt"; // a protected table's prompt
inline constexpr const char kLobbyGameListName[] = "GameList";             // the open games' tiles in the header
inline constexpr float kLobbyRowHeight = 30.0f;
inline constexpr float kLobbyRowSpacing = 3.0f;
// The rows' view in its panel: its top below the panel's top, and its height (six rows, down to
// the footer's top).
inline constexpr float kLobbyRowsViewTop = 40.0f;
inline constexpr float kLobbyRowsViewHeight = 196.0f;

// Builds the objects on the canvas (it may be root itself) and adds a LobbyController wired to
// them on root (it starts with the next frame while root is active).
LobbyController* BuildLobbyScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

struct LobbyScreenScene : OrvexEngine::MonoBehaviour
{
    // A setting of a demo run (a content line sets it): > 0, the current kind's room list is
    // asked for that many seconds in, as the older server's lobby-list reply would ask for it
    // (a road without that server has no such reply).
    float listAfter;
    bool listed;
    LobbyController* lobby; // on the same object, made by Start

    void Start();
    void Update();
};

// The loading scene's one behaviour: the background, the kit's spinner and the waiting text;
// holdSeconds (scaled) after it starts, the scene GlobalSettings::nextScene names is loaded (none
// when it names none).
struct LoadingScreenScene : OrvexEngine::MonoBehaviour
{
    float holdSeconds;
    bool loaded;
    ScriptRef<OrvexEngine::GameObject> spinner;

    void Start();
    void Update();
};

// The home scene's way into the lobby: once the home screen's game tiles exist, each tile that
// has no button of its own gets one that makes its game kind current, signs in to the older game
// server and loads the kind's lobby (the table browser for the kinds with table lists).
struct LobbyEntry : OrvexEngine::MonoBehaviour
{
    bool wired;

    void Update();
    // Makes the kind (a tile's decimal number, 0 to 9, 11 or 12) current, then signs the session
    // in to the older game server (when it is not yet) and loads the kind's lobby.
    void EnterLobby(ScriptString* kindText);
    ScriptCoroutine SignInAndEnter();
};

// The one sign-in on the way into the lobby (the home tiles' and the carousel's): connects the
// session to the older game server when it is not (the run configuration's game server, when set,
// replaces the stored host and port), signs in with the local player's name and the login
// credential, and attaches the network layer's room events once signed in. A refused connection,
// none within kEntrySignInSeconds or no completed sign-in by twice that goes on without it. Then
// loads `scene`, no sooner than `leadSeconds` after the routine began.
ScriptCoroutine SignInToGameServerThenLoad(std::string scene, float leadSeconds);

void RegisterLobbyScreenClasses();
} // namespace Game
