// The wallet history's rows of HistoryListView: one row per entry with localised status and
// type texts and a formatted amount.
#include "Game/UIFramework/Components/HistoryLists.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"

namespace Game
{
namespace historyentryrows
{
// Leaves out a cell whose text component is absent, so a row with fewer texts still shows its
// other cells.
void Show(OrvexEngine::UI::Text* text, const std::string& value)
{
    if (OrvexEngine::Object::op_Implicit(text))
        text->set_text(ScriptStringNew(value.c_str()).Get());
}
} // namespace historyentryrows

// A missing code and an unknown one both give an empty text, so the status cell stays blank
// instead of showing a raw code.
std::string HistoryListView::StatusText(const std::optional<std::string>& code)
{
    namespace lit = GameLiterals::HistoryEntries;
    if (!code)
        return std::string();
    if (*code == lit::kStatusCodeA)
        return Localization::Get(lit::kStatusTextKeyA);
    if (*code == lit::kStatusCodeB)
        return Localization::Get(lit::kStatusTextKeyB);
    return std::string();
}

// Unlike the status, an unknown type code is returned as it came: "swap" shows as "swap". Only a
// missing code gives none, which BuildRows turns into an empty cell. Two of the known codes share
// one text.
std::optional<std::string> HistoryListView::TypeText(const std::optional<std::string>& code)
{
    namespace lit = GameLiterals::HistoryEntries;
    if (!code)
        return std::nullopt;
    if (*code == lit::kTypeCodeA || *code == lit::kTypeCodeB)
        return Localization::Get(lit::kTypeTextKeyAB);
    if (*code == lit::kTypeCodeC)
        return Localization::Get(lit::kTypeTextKeyC);
    return code;
}

// Builds all rows anew from entries; rowContainer and rowPrefab must be set. The old rows go
// before the list is looked at, so a missing list leaves an empty container and an error line, and
// an empty list leaves it empty without one.
void HistoryListView::BuildRows()
{
    namespace api = OrvexEngine;
    ResourceUtil::DestroyChildren(rowContainer->get_gameObject().Get());
    if (!entries)
    {
        api::Debug::LogError(ScriptStringNew(GameLiterals::HistoryEntries::kHistoryMissingError).Get());
        return;
    }
    for (size_t i = 0; i < entries->size(); ++i)
    {
        const HistoryEntry& entry = (*entries)[i];
        ScriptRef<api::GameObject> made = ResourceUtil::InstantiateUnder(rowContainer->get_transform().Get(), rowPrefab.Get());
        ScriptRef<HistoryRow> row = made ? made->GetComponent<HistoryRow>() : ScriptRef<HistoryRow>();
        if (!api::Object::op_Implicit(row.Get()))
            continue; // a prefab without its row component makes no row
        // The row takes the prefab's own local position, so its offset under the container does
        // not depend on how it was instantiated.
        made->get_transform()->set_localPosition(rowPrefab->get_transform()->get_localPosition());
        // Rows 1, 3, 5 and so on lose their background image, which gives the list its stripes.
        if (i % 2 == 1 && api::Object::op_Implicit(row->image.Get()))
            row->image->set_enabled(false);
        made->set_name(ScriptStringNew(std::to_string(i).c_str()).Get());
        historyentryrows::Show(row->TextAt(0), entry.entryText);
        historyentryrows::Show(row->TextAt(1), StatusText(entry.statusCode));
        // The service's text is read as a number and written again in display form: "1234.6"
        // becomes "1,235".
        historyentryrows::Show(row->TextAt(2), GameUtility::FormatNumber(GameUtility::ParseNumber(entry.amountText)));
        historyentryrows::Show(row->TextAt(3), TypeText(entry.typeCode).value_or(std::string()));
        // Comes last, so that a row made from an inactive prefab appears only when its cells are
        // filled.
        made->SetActive(true);
    }
}
} // namespace Game
