#include "Game/Services/Localization.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/LocalizationTable.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "Runtime/Core/Logging.h"
#include "ScriptApi/Core/Object.h"

#include <typeinfo>

namespace Game
{
namespace L = GameLiterals::Services;

// ---- LocalizationTable ----

std::vector<GameKits::DelimitedColumn<LocalizationRow>> LocalizationRow::DelimitedColumns()
{
    std::vector<GameKits::DelimitedColumn<LocalizationRow>> columns{GameKits::Column("key", &LocalizationRow::key)};
    static const char* const names[8] = {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"};
    for (size_t i = 0; i < 8; ++i)
        columns.push_back({names[i], [i](LocalizationRow& row, const std::string& text) { row.cells[i] = text; },
                           [i](const LocalizationRow& row) { return std::any(row.cells[i]); }});
    return columns;
}

const std::string& LocalizationRow::CellFor(int32_t language) const
{
    // Languages 2, 3 and 4 do not take the cells in numeric order.
    static constexpr int kCellOfLanguage[8] = {0, 1, 4, 2, 3, 5, 6, 7};
    return cells[language >= 0 && language < 8 ? kCellOfLanguage[language] : 0];
}

LocalizationTable::LocalizationTable() : IndexedCollection<LocalizationRow>(GameLiterals::Services::kTableResourceName) {}

const std::string& LocalizationTable::KeyIndex()
{
    static const std::string name = "key";
    return name;
}

void LocalizationTable::OnLoaded()
{
    // A load replaces the rows: the index over the old ones goes, and one over the new rows is
    // built (none over no rows: there is nothing to find).
    DropIndex(KeyIndex());
    if (!IsEmpty())
        BuildIndex<std::string>(KeyIndex());
}

const LocalizationRow* LocalizationTable::Find(const std::string& key, MissingKey missing) const
{
    // The index's own hold: the row is read at once, so the lookup takes no count on it.
    const Item* found = FindFirstHeld<std::string>(KeyIndex(), key);
    const LocalizationRow* row = found != nullptr ? found->get() : nullptr;
    if (row == nullptr && missing == MissingKey::Logged && IndexNamed(KeyIndex()) != nullptr)
        IndexedCollectionDetail::LogError(key.empty() ? std::string(L::kMissingEmptyKey) : L::kMissingKeyPrefix + key);
    return row;
}

// ---- Localization ----

std::string Localization::Get(const std::string& key)
{
    // The table's own class is tested first: the general cast, which also takes a class derived
    // from it, cost as much as the row's search.
    const IndexedCollectionBase* current = CurrentTable.get();
    const auto* table = current != nullptr && typeid(*current) == typeid(LocalizationTable) ? static_cast<const LocalizationTable*>(current)
                                                                                             : dynamic_cast<const LocalizationTable*>(current);
    if (table == nullptr || !table->IsLoaded())
        return L::kTextPlaceholder;
    // A key without a row shows its unknown form and is not logged.
    const LocalizationRow* row = table->Find(key, LocalizationTable::MissingKey::Quiet);
    if (row == nullptr)
        return std::string(L::kUnknownTextPrefix) + key;
    const std::string& cell = row->CellFor(CurrentLanguage);
    std::string_view text = cell;
    while (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    // Quotes are taken off after the line breaks are put in; an escape never holds a quote,
    // so the order does not change the result.
    const std::string_view escape = L::kTextEscapedLineBreak;
    if (text.find(escape) == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    for (size_t at = text.find(escape); at != std::string_view::npos; at = text.find(escape, start))
    {
        out.append(text.substr(start, at - start));
        out += L::kTextLineBreak;
        start = at + escape.size();
    }
    out.append(text.substr(start));
    return out;
}

void Localization::SetLanguage(int32_t language)
{
    CurrentLanguage = language;
    ScriptClass* labelClass = ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "LocalizedText");
    if (labelClass == nullptr)
        return;
    ScriptRef<ScriptArray> labels = OrvexEngine::Object::FindObjectsOfType(ScriptClassGetTypeObject(labelClass));
    const size_t count = labels ? ScriptArrayLength(labels.Get()) : 0;
    for (size_t i = 0; i < count; ++i)
        if (auto* label = static_cast<LocalizedText*>(labels->At<ScriptObject*>(i)))
            label->Refresh();
}

std::string Localization::GetLanguageCode()
{
    return CurrentLanguage >= 1 && CurrentLanguage < L::kLanguageCount ? L::kLanguageCodes[CurrentLanguage] : L::kLanguageCodeDefault;
}

void Localization::RegisterTable(const std::string& name, std::shared_ptr<IndexedCollectionBase> table)
{
    if (!Registry().emplace(name, std::move(table)).second)
        IndexedCollectionDetail::RaiseDuplicateKey(name);
}
} // namespace Game
