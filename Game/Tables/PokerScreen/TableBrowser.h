// The table browser of the second table variant: the list of open tables of one game kind.
// TableBrowser asks the web service for a kind's tables in a category (the pressed object's
// name), reports empty and failed lists in the pop-up, keeps the last list and on demand
// filters, orders and de-duplicates it for the list view; a picked row becomes the game
// selection's table and goes to the TableSelected listeners. TableBrowserFilters is its filter
// panel on the same object (category toggles, hide-full toggle, search field, the kind's header).
// TableBrowserJoin is the road's listener: it signs in on the picked table's server, joins its
// room and loads the table scene. Main thread.
#pragma once

#include "Game/Helpers/TableListResponse.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct Sprite;
namespace UI
{
struct InputField;
struct Toggle;
} // namespace UI
} // namespace OrvexEngine

namespace Game
{
struct ToggleGroupEvents;
}

namespace Game::TableViews
{
struct TableListView;
struct TableBrowserFilters;

// The list service's records under the names the browser reads them by: the single-amount
// record carries its first three amounts (amount A, amount B, the range's low end), the range
// record four (the same and the range's high end), in their field order.
using TableInfo = WebLists::TableRecord;
using TableInfoPtr = std::shared_ptr<TableInfo>;
using SingleAmountTableInfo = WebLists::TableRecordA;
using RangeAmountTableInfo = WebLists::TableRecordB;

// The browser's sort keys and filters (stateless).
struct TableBrowserKeys
{
    static int32_t ByPlayers(const TableInfo& table) { return table.players; }
    // The name followed by the mark suffix (A when marked, else B).
    static std::string ByNameAndMark(const TableInfo& table);
    static bool IsNotFull(const TableInfo& table) { return !table.IsFull(); }
    static double BySingleFirstAmount(const TableInfo& table);
    static double BySingleThirdAmount(const TableInfo& table);
    static double ByRangeFirstAmount(const TableInfo& table);
    static double ByRangeThirdAmount(const TableInfo& table);
    static std::string ByText(const TableInfo& table) { return table.ToString(); }
    // The search predicate: the name holds the text, letter case aside (root locale).
    static bool NameMatches(const TableInfo& table, const std::string& search);
};

// The small components the browser adds for game kinds 11 and 12, one class each over a common
// base: the kind's fixed text.
struct TableKindNote : OrvexEngine::MonoBehaviour
{
    std::string text;
};
struct TableKindNote11 : TableKindNote
{
};
struct TableKindNote12 : TableKindNote
{
};

struct TableBrowser : OrvexEngine::MonoBehaviour
{
    using SelectedListener = std::function<void(const TableInfoPtr&)>;

    // ---- Fields ----
    ScriptRef<TableBrowserFilters> filters;
    // The TableSelected event: its listeners hear the selected table.
    std::vector<SelectedListener> tableSelected;

    // Engine messages: Start runs Setup, OnEnable UpdateFiltersVisibility, OnDisable StopRoutines.
    void Start() { Setup(); }
    void OnEnable() { UpdateFiltersVisibility(); }
    void OnDisable() { StopRoutines(); }

    void Setup();
    void UpdateFiltersVisibility();
    TableBrowserFilters* GetFilters();
    void StopRoutines() { StopAllCoroutines(); }
    // sender: the pressed object; its name (lower-cased) is the category.
    void RequestTables(OrvexEngine::Object* sender);
    void OnTablesReceived(WebLists::TableListResponse* result);
    void ApplyFilter(const std::vector<std::string>* categories, bool hideFull, const std::string& search);
    // A null table is the argument error; a table without a usable server changes nothing.
    void SelectTable(const TableInfoPtr& table);
    bool IsShown();
    // The last list received (null before the first result and while a request is out).
    std::shared_ptr<std::vector<TableInfoPtr>> GetTables() const;

private:
    std::shared_ptr<std::vector<TableInfoPtr>> tables;
};

// One game kind's header entry.
struct GameKindEntry
{
    int32_t kind = 0;
    std::string titleKey;
    ScriptRef<OrvexEngine::Sprite> icon;
};

struct TableBrowserFilters : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order (the scene sets them) ----
    ScriptRef<TableBrowser> browser;
    ScriptRef<OrvexEngine::Object> unusedA;
    ScriptRef<OrvexEngine::Object> unusedB;
    ScriptRef<TableListView> listView;
    ScriptRef<ToggleGroupEvents> categorySelector;
    ScriptRef<OrvexEngine::UI::Toggle> hideFullToggle;
    ScriptRef<OrvexEngine::UI::InputField> searchField;
    std::vector<GameKindEntry> kindEntries;
    ScriptRef<OrvexEngine::Component> kindHeader;
    std::vector<ScriptRef<OrvexEngine::Component>> hiddenWhileShown;

    // Engine messages: enabling subscribes, disabling unsubscribes.
    void OnEnable() { Subscribe(); }
    void OnDisable() { Unsubscribe(); }

    void Show(bool shown);
    void ShowKindHeader(int32_t kind);
    // The names of the category toggles that are on, in the group's order; one empty text when
    // none is on.
    std::vector<std::string> GetSelectedCategories();
    bool IsHideFullOn();
    std::string GetSearchText();
    void SetSearchText(const std::string& text);
    TableBrowser* GetBrowser();
    void Subscribe();
    void Unsubscribe();
    void OnCategoryChanged(ScriptArray*) { ApplyFilters(); }
    void OnHideFullChanged(bool) { ApplyFilters(); }
    void OnSearchChanged(ScriptString*) { ApplyFilters(); }
    void ApplyFilters();
};

// The road's listener of the browser's TableSelected event (on the browser's object): it signs
// in on the table's server as the local player, joins the table's room, hands the connection to
// the table scene's connection manager and loads the table scene.
struct TableBrowserJoin : OrvexEngine::MonoBehaviour
{
    void Start();
    void OnTableSelected(const TableInfoPtr& table);
    ScriptCoroutine Join(std::string host, int32_t port, std::string room);
    // The joined room's reply: hand over and load the table scene.
    void OnRoomJoined();

    bool joining = false;
};

ScriptClass* TableBrowserClass();
ScriptClass* TableBrowserFiltersClass();
ScriptClass* TableKindNoteClass();
ScriptClass* TableBrowserJoinClass();
// Every class of the browser and its list (idempotent).
void RegisterTableBrowserClasses();
} // namespace Game::TableViews
