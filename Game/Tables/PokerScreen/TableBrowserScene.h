// The table browser's scene, made in code and laid out from the art kit: the background, the
// kind's header, the request buttons (each named after the category it asks for), the filter
// panel (order toggles, the hide-full switch, the search field), the framed list with its rows and
// the row prefab's pool; then the browser, its filters and the road's join on the scene's object.
// Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game::TableViews
{
struct TableBrowser;

// The scene's canvas, as its content names it; without it the screen is built under the
// behaviour's own object.
inline constexpr const char kTableBrowserCanvasName[] = "LobbyTables Canvas";
// The parts of the built screen tests and the road look for.
inline constexpr const char kTableBrowserRowsName[] = "Rows";
inline constexpr const char kTableBrowserRequestsName[] = "Requests";
inline constexpr int32_t kTableBrowserRows = 7;

// Builds the screen on the canvas (it may be root itself) and adds the browser, its filter panel
// and the join to root.
TableBrowser* BuildTableBrowserScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

// A request button's press: the browser asks for the tables of the button's category.
struct TableCategoryButton : OrvexEngine::MonoBehaviour
{
    ScriptRef<TableBrowser> browser;

    void Press();
};

struct TableBrowserScene : OrvexEngine::MonoBehaviour
{
    TableBrowser* browser; // on the same object, made by Awake

    void Awake();
};

void RegisterTableBrowserSceneClasses();
} // namespace Game::TableViews
