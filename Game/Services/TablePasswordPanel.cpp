/*
 * Registers the panel's script class under the content assembly and binds Awake and OnDestroy, the
 * two messages through which the scene's instance enters and leaves the singleton.
 */
#include "Game/Services/TablePasswordPanel.h"

#include "Content/Scripts/ContentScripts.h"

namespace Game
{
void RegisterTablePasswordPanelClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call finds the class and adds nothing.
    if (ScriptClassFromName(image, "", "TablePasswordPanel") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<TablePasswordPanel>(image, "", "TablePasswordPanel", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<TablePasswordPanel, &TablePasswordPanel::Awake>(klass, "Awake");
    ScriptAddVoidMethod<TablePasswordPanel, &TablePasswordPanel::OnDestroy>(klass, "OnDestroy");
}
} // namespace Game
