// The table browser's list: TableListView fills the rows under its content from a list of table
// records, reusing the rows it has and spawning the missing ones from the object pool, and hides
// the rows the list no longer needs (rows are never destroyed). TableListRow shows one record
// (name, amounts, players, marks, status, alternating colour) and, pressed, asks the browser to
// select it. Main thread.
#pragma once

#include "Game/Tables/PokerScreen/TableBrowser.h"
#include "ScriptApi/Math/Geometry.h"

namespace OrvexEngine
{
struct GameObject;
struct Transform;
namespace UI
{
struct Graphic;
struct Image;
struct Text;
} // namespace UI
} // namespace OrvexEngine

namespace GameKits
{
struct SpawnPool;
}

namespace Game::TableViews
{
struct TableListView : OrvexEngine::MonoBehaviour
{
    // ---- Fields (the scene sets them) ----
    ScriptRef<OrvexEngine::Component> content;
    ScriptRef<OrvexEngine::Transform> rowPrefab;
    std::string poolName;

    // Starts the fill as a coroutine of the list view (it finishes in its first step).
    void Show(std::vector<TableInfoPtr> list);
    GameKits::SpawnPool* GetPool();
    ScriptCoroutine FillRows(std::vector<TableInfoPtr> list);
};

struct TableListRow : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order ----
    TableInfoPtr table;
    ScriptRef<TableBrowser> browser;
    ScriptRef<OrvexEngine::UI::Text> nameText;
    ScriptRef<OrvexEngine::UI::Text> firstAmountsText;
    ScriptRef<OrvexEngine::UI::Text> secondAmountsText;
    ScriptRef<OrvexEngine::UI::Text> playersText;
    ScriptRef<OrvexEngine::GameObject> markA;
    ScriptRef<OrvexEngine::Object> unusedA;
    ScriptRef<OrvexEngine::UI::Text> statusText;
    ScriptRef<OrvexEngine::Object> unusedB;
    ScriptRef<OrvexEngine::GameObject> markB;
    ScriptRef<OrvexEngine::UI::Graphic> rowGraphic;
    OrvexEngine::Color evenColor{ 1.0f, 1.0f, 1.0f, 1.0f };
    OrvexEngine::Color oddColor{ 1.0f, 1.0f, 1.0f, 1.0f };
    ScriptRef<OrvexEngine::UI::Image> statusImage;
    ScriptRef<OrvexEngine::Sprite> fullSprite;
    ScriptRef<OrvexEngine::Sprite> openSprite;

    const TableInfoPtr& GetTable() const { return table; }
    void SetTableField(const TableInfoPtr& value) { table = value; }
    // position counts from 0; a null record only forgets the old one.
    void SetTable(int32_t position, const TableInfoPtr& record);
    void OnClick();
    // Below 1,000 the plain number; thousands and millions through their formats; NaN empty.
    static std::string FormatCompact(double x);
};

ScriptClass* TableListViewClass();
ScriptClass* TableListRowClass();
} // namespace Game::TableViews
