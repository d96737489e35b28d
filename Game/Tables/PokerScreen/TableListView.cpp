/*
 * Binds each table record to a row of the list by index and lets a pressed row hand its record on.
 * Show starts FillRows, which pairs record i with child i of the content, so the child order is
 * the one link between list and rows. SetTable stores the record in the row before writing its
 * widgets, and OnClick later passes that stored record to the browser. The two functions at the
 * end register both behaviours with the script runtime, looking the name up first so that a
 * repeated call returns the class already there.
 */
#include "Game/Tables/PokerScreen/TableListView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Services/Localization.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <cmath>

namespace Game::TableViews
{
namespace tablelistview_detail
{
// A label that is not set is skipped, so a row lacking one widget still fills the others.
void SetLabel(OrvexEngine::UI::Text* label, const std::string& text)
{
    if (IsAlive(label))
        label->set_text(ScriptStringNew(text.c_str()).Get());
}

void SetShown(OrvexEngine::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}

// With "3" and "9" this gives "3/9".
std::string Pair(const std::string& a, const std::string& b) { return FormatComposite(GameLiterals::TableBrowserTexts::kPairFormat, { a, b }); }
} // namespace tablelistview_detail

// ---- TableListView ------------------------------------------------------------------------------

void TableListView::Show(std::vector<TableInfoPtr> list) { StartCoroutine(FillRows(std::move(list))); }

// Looked up by name on each call, so the pool must be registered under poolName before the first
// row is spawned.
GameKits::SpawnPool* TableListView::GetPool() { return GameKits::PoolRegistry::Get(poolName); }

// The list is taken by value: the coroutine frame then owns its records and does not depend on the
// caller's vector.
ScriptCoroutine TableListView::FillRows(std::vector<TableInfoPtr> list)
{
    namespace api = OrvexEngine;
    if (!IsAlive(content.Get()))
        co_return;
    ScriptRef<api::Transform> parent = content->get_transform();
    // Read once, before any spawn, so that both loops mean the old rows. With 5 records over 2
    // rows, positions 2 to 4 are spawned and the hiding loop does not run; with 3 over 5, rows 3
    // and 4 are hidden.
    const int32_t existing = parent->get_childCount();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const int32_t position = int32_t(i);
        ScriptRef<api::Transform> row = position < existing ? parent->GetChild(position) : ScriptRef<api::Transform>();
        // Positions past the old rows arrive here with an empty reference and take the same path.
        if (!IsAlive(row.Get()))
        {
            row = GetPool()->Spawn(rowPrefab.Get(), parent.Get());
            // Set after the row has its parent, because these values are relative to it.
            row->set_localPosition(api::Vector3(0.0f, 0.0f, 0.0f));
            row->set_localScale(api::Vector3(1.0f, 1.0f, 1.0f));
            row->set_localRotation(api::Quaternion::get_identity());
        }
        ScriptRef<TableListRow> shown = row->GetComponent<TableListRow>();
        // A child without the row component still uses up its position: it is switched on, but its
        // record is not shown.
        if (IsAlive(shown.Get()))
            shown->SetTable(position, list[i]);
        // A reused row may have been hidden by an earlier, shorter list. It is switched on after
        // its texts are set.
        row->get_gameObject()->SetActive(true);
    }
    for (int32_t i = int32_t(list.size()); i < existing; ++i)
        parent->GetChild(i)->get_gameObject()->SetActive(false);
    co_return;
}

// ---- TableListRow -------------------------------------------------------------------------------

void TableListRow::SetTable(int32_t position, const TableInfoPtr& record)
{
    namespace d = tablelistview_detail;
    namespace lit = GameLiterals::TableBrowserTexts;
    // Stored ahead of the null test, so that after a null record a press no longer selects the
    // previous table.
    table = record;
    if (!record)
        return;
    d::SetLabel(nameText.Get(), record->name);
    d::SetLabel(playersText.Get(), d::Pair(std::to_string(record->players), std::to_string(record->maxPlayers)));
    d::SetShown(markA.Get(), record->marked);
    d::SetShown(markB.Get(), record->statusFlag);
    if (IsAlive(rowGraphic.Get()))
        rowGraphic->set_color(position % 2 == 0 ? evenColor : oddColor);
    const bool full = record->IsFull();
    // The flag wins over full, and full over open. The image below looks at full alone, so a
    // flagged 6/6 table shows the flag's text with the full sprite.
    const std::string status = record->statusFlag ? Localization::Get(lit::kTablesStatusKey) : full ? Localization::Get(lit::kTablesFullKey) : Localization::Get(lit::kTablesOpenKey);
    d::SetLabel(statusText.Get(), status);
    if (IsAlive(statusImage.Get()))
        statusImage->set_sprite(full ? fullSprite.Get() : openSprite.Get());
    const TableInfo& shown = *record;
    // Compares the exact dynamic class, which makes the static_cast valid. A record of another
    // class, even one derived from these two, matches neither branch and both amount labels keep
    // their text.
    if (typeid(shown) == typeid(SingleAmountTableInfo))
    {
        const auto& single = static_cast<const SingleAmountTableInfo&>(shown);
        d::SetLabel(firstAmountsText.Get(), d::Pair(FormatCompact(single.amountA), FormatCompact(single.amountB)));
        d::SetLabel(secondAmountsText.Get(), FormatComposite(lit::kSingleFormat, { FormatCompact(single.rangeLow) }));
    }
    else if (typeid(shown) == typeid(RangeAmountTableInfo))
    {
        const auto& range = static_cast<const RangeAmountTableInfo&>(shown);
        d::SetLabel(firstAmountsText.Get(), d::Pair(FormatCompact(range.amountA), FormatCompact(range.amountB)));
        d::SetLabel(secondAmountsText.Get(), d::Pair(FormatCompact(range.rangeLow), FormatCompact(range.rangeHigh)));
    }
}

void TableListRow::OnClick()
{
    // Only the browser is tested; the record is passed as it is, null included.
    if (IsAlive(browser.Get()))
        browser->SelectTable(table);
}

std::string TableListRow::FormatCompact(double x)
{
    namespace lit = GameLiterals::TableBrowserTexts;
    // NaN compares false with everything, so without this test it would fall through to the
    // millions format.
    if (std::isnan(x))
        return std::string();
    // The sign is not removed, so every negative amount ends here: -5000 stays "-5000".
    if (x < 1000.0)
        return PlainNumberText(x);
    // The unit is chosen before dividing, with no rounding up to the next one: 999999 becomes
    // "999.999K", not "1M".
    if (x < 1000000.0)
        return FormatComposite(lit::kThousandsFormat, { PlainNumberText(x / 1000.0) });
    return FormatComposite(lit::kMillionsFormat, { PlainNumberText(x / 1000000.0) });
}

// ---- Classes ------------------------------------------------------------------------------------

ScriptClass* TableListViewClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2ListView"))
        return existing;
    return api::RegisterScriptClassOf<TableListView>(image, "", "Table2ListView", api::ScriptClassOf<api::MonoBehaviour>());
}

ScriptClass* TableListRowClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2ListRow"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<TableListRow>(image, "", "Table2ListRow", api::ScriptClassOf<api::MonoBehaviour>());
    // Bound by name so that the script runtime can call the handler.
    ScriptAddVoidMethod<TableListRow, &TableListRow::OnClick>(klass, "OnClick");
    return klass;
}
} // namespace Game::TableViews
