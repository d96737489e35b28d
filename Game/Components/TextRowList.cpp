#include "Game/Components/TextRowList.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "UI/Graphics/Text.h"

#include <algorithm>

namespace Game
{
namespace api = OrvexEngine;

void TextRowList::ClearRowObjects()
{
    for (ScriptRef<api::GameObject>& row : rowObjects)
        if (IsAlive(row.Get()))
        {
            // Out of sight at once; the engine removes it at the end of the frame.
            row->SetActive(false);
            api::Object::Destroy(row.Get());
        }
    rowObjects.clear();
}

void TextRowList::SetRows(std::vector<TextRow> newRows)
{
    ClearRowObjects();
    rows = std::move(newRows);
    if (!IsAlive(rowTemplate.Get()))
        return;
    ScriptRef<api::Transform> parent = IsAlive(content.Get()) ? content : get_transform();
    for (const TextRow& row : rows)
    {
        ScriptRef<api::GameObject> copy = api::CastResult<api::GameObject>(api::Object::Instantiate(rowTemplate.Get(), parent.Get()));
        copy->SetActive(true);
        rowObjects.push_back(copy);
        ScriptRef<ScriptArray> texts = copy->GetComponentsInChildren<api::UI::Text>(true);
        const std::string* fields[] = { &row.first, &row.second, &row.third, &row.fourth };
        const size_t shown = std::min<size_t>(4, texts ? ScriptArrayLength(texts.Get()) : 0);
        for (size_t i = 0; i < shown; ++i)
            if (auto* text = static_cast<api::UI::Text*>(texts->At<ScriptObject*>(i))) // a null slot keeps its field's place
                text->set_text(ScriptStringNew(fields[i]->c_str()).Get());
    }
}

void TextRowList::OnDestroy() { rowObjects.clear(); }

void RegisterTextRowListClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "TextRowList") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<TextRowList>(image, "", "TextRowList", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "rowTemplate", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic,
                   ScriptFieldOffset(&TextRowList::rowTemplate));
    ScriptAddField(klass, "content", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), kScriptFieldPublic, ScriptFieldOffset(&TextRowList::content));
    ScriptAddVoidMethod<TextRowList, &TextRowList::OnDestroy>(klass, "OnDestroy");
}
} // namespace Game
