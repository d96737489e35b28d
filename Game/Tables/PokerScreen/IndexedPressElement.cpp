/*
 * Registers the numbered press element as a script class derived from PointerEventSource, so it
 * inherits the press handling and adds one field, the index.
 */
#include "Game/Tables/PokerScreen/IndexedPressElement.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace Game::TableViews
{
ScriptClass* IndexedPressElementClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call returns the class found by name, so the field is added once.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2IndexedPressElement"))
        return existing;
    // The press behaviour (its pointer interfaces and messages) comes with the parent class.
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<IndexedPressElement>(image, "", "Table2IndexedPressElement",
                                                                                 ScriptClassFromName(image, "", "PointerEventSource"));
    ScriptAddField(klass, "index", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, ScriptFieldOffset(&IndexedPressElement::index));
    return klass;
}
} // namespace Game::TableViews
