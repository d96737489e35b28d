// The player's history lists. WebHistoryView asks the game's web service itself (three queries,
// each a POST with the stored credential in one header, answered as a plain record list) and
// shows query A's or C's answer as rows with a totals line in its first list, query B's as rows
// in its second; HistoryListView shows history records other game code hands it. Both build one
// row per record from a row prefab and colour alternate rows; TranslateCode turns the service's
// short result codes into localised words. Main thread.
#pragma once

#include "Game/Helpers/HistoryEntry.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "UI/Controls/InputField.h"
#include "UI/Controls/Selectable.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <optional>
#include <string>
#include <vector>

namespace Game
{
// The holder of query A's and C's list: rows, their container, the totals row.
struct HistoryListHolderA : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> rowPrefab;
    ScriptRef<OrvexEngine::GameObject> rowContainer;
    ScriptRef<OrvexEngine::GameObject> totalsRow;
};

// The holder of query B's list.
struct HistoryListHolderB : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> rowContainer;
    ScriptRef<OrvexEngine::GameObject> rowPrefab;
};

// A row of the history lists: its background image, three selectable controls and its texts in
// order (a HistoryListView row uses the first four, a query B row nine), and its tag.
struct HistoryRow : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Image> image;
    ScriptRef<ScriptArray> selectables; // Selectable[3]
    ScriptRef<ScriptArray> texts;       // Text[]
    ScriptRef<ScriptString> tag;

    OrvexEngine::UI::Text* TextAt(size_t index) const;
};

struct WebHistoryView : OrvexEngine::MonoBehaviour
{
    ScriptRef<HistoryListHolderA> listA;
    ScriptRef<HistoryListHolderB> listB;
    ScriptRef<OrvexEngine::UI::Text> titleText;
    ScriptRef<OrvexEngine::UI::InputField> queryInput;
    ScriptRef<ScriptString> recordKey;

    void StartQueryA();
    void StartQueryB();
    void StartQueryC();
    // The localised word of a result code; a code outside the table (or none) as it is.
    static std::optional<std::string> TranslateCode(const std::optional<std::string>& code);
    // The address of a query: A and C with the record key, B with the object's name, each
    // percent-encoded (a name holding "&" or " " cannot add or cut a parameter).
    std::string QueryAddress(char query);

private:
    ScriptCoroutine Query(char query);
    void ShowSummary(char query, const std::string& answer);
    void ShowTable(const std::string& answer);
};

// One history record: a kind and three numbers written as text.
struct HistoryRecord
{
    std::string kind;
    std::string value1;
    std::string value2;
    std::string value3;
};

struct HistoryListView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> hiddenA;
    ScriptRef<OrvexEngine::GameObject> hiddenB;
    ScriptRef<OrvexEngine::Component> rowContainer;
    ScriptRef<OrvexEngine::GameObject> rowPrefab;
    ScriptRef<OrvexEngine::UI::Text> titleText;
    ScriptRef<OrvexEngine::UI::Text> totalA;
    ScriptRef<OrvexEngine::UI::Text> totalB;
    ScriptRef<OrvexEngine::UI::Text> totalC;
    std::optional<std::vector<HistoryRecord>> records;

    void SetRecords(std::vector<HistoryRecord> value) { records = std::move(value); }
    // Rows of every record but the totals line, which fills the three totals; a number that does
    // not parse raises the format error there (the rows made so far stay).
    void Refresh();
    // Click sound, then the view's object hides.
    void Close();

    // The wallet's history entries, one row each (Game/Helpers/HistoryEntryRows.cpp).
    std::optional<std::vector<HistoryEntry>> entries;
    void SetEntries(std::vector<HistoryEntry> value) { entries = std::move(value); }
    // The old rows removed; without entries one error line; else a row per entry at the
    // prefab's local position, named by its index, odd rows without their background, texts:
    // entry, status, amount (FormatNumber), type.
    void BuildRows();
    // The localised status of a code; "" for none and for an unknown code.
    static std::string StatusText(const std::optional<std::string>& code);
    // The localised type of a code; an unknown code as it is, none as none.
    static std::optional<std::string> TypeText(const std::optional<std::string>& code);
};

void RegisterHistoryListClasses();
} // namespace Game
