// TextRow, a row of four texts, and TextRowList, the list behaviour that shows an array of them:
// one copy of its row template per row under its content object, the template's texts (in the
// order the template holds them, inactive ones included) showing the row's four texts. Setting
// the rows replaces every row shown before. Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Transform.h"

#include <string>
#include <vector>

namespace Game
{
struct TextRow
{
    std::string first, second, third, fourth;
    bool operator==(const TextRow&) const = default;
};

struct TextRowList : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> rowTemplate; // stored; stays as the scene has it
    ScriptRef<OrvexEngine::Transform> content;      // stored; the list's own transform when missing
    std::vector<TextRow> rows;
    std::vector<ScriptRef<OrvexEngine::GameObject>> rowObjects;

    // Destroys the rows shown so far and shows these, in order. Without a template the rows are
    // kept (GetRows) and nothing is shown. A template with fewer than four texts shows the
    // leading fields only.
    void SetRows(std::vector<TextRow> newRows);
    const std::vector<TextRow>& GetRows() const { return rows; }
    void OnDestroy();

private:
    void ClearRowObjects();
};

void RegisterTextRowListClass();
} // namespace Game
