/*
 * Keeps three tables of script handles behind one template, instantiated once for each table
 * struct and its fill function, so each table has its own pointer and callbacks. The first getter
 * call registers Build and Clear with the scripting class callbacks and then fills the table;
 * after that the callbacks free and refill it as script domains change. A returned reference is
 * good only until the next Clear or Build, so callers should fetch the table again instead of
 * keeping it.
 */
#include "Runtime/TextRendering/ScriptLookupTables.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <cstring>

namespace scriptlookuptables_detail
{
// The assembly name includes its extension, and lookup messages show it that way, as in
// "[OrvexEngine.dll]OrvexEngine.Canvas".
const char* const kAssembly = "OrvexEngine.dll";
const char* const kNamespace = "OrvexEngine";

// One table: made on first use, freed by the domain's clear, made again by its build.
template<class Table, void (*Fill)(Table&)>
struct LazyTable
{
    // Null means not built, or cleared with no rebuild yet.
    static inline Table* s_Table = nullptr;

    static void Clear()
    {
        if (s_Table != nullptr)
            FreeMemory(s_Table, kMemScriptManager);
        s_Table = nullptr;
    }
    static void Build()
    {
        // Frees the previous table when a build arrives without a clear before it.
        Clear();
        Table* table = static_cast<Table*>(AllocateMemory(sizeof(Table), alignof(Table), kMemScriptManager, 0, __FILE__, __LINE__));
        // The memory is raw and no constructor or destructor runs, so a table may hold only plain
        // pointers. A field that its fill function does not assign stays null.
        std::memset(table, 0, sizeof(Table));
        Fill(*table);
        // Stored only after Fill, so the pointer never refers to a half-filled table.
        s_Table = table;
    }
    static const Table& Get()
    {
        if (s_Table == nullptr)
        {
            RegisterScriptingClassCallbacks(&Build, &Clear);
            Build();
        }
        return *s_Table;
    }
};

void FillText(TextModuleScriptClasses& t)
{
    t.characterInfo = FindScriptingClass(kAssembly, kNamespace, "CharacterInfo");
    t.fontInvokeTextureRebuilt = FindRequiredScriptingMethod(kAssembly, kNamespace, "Font", "InvokeTextureRebuilt_Internal");
    t.textGenerator = FindScriptingClass(kAssembly, kNamespace, "TextGenerator");
    t.uiCharInfo = FindScriptingClass(kAssembly, kNamespace, "UICharInfo");
    t.uiLineInfo = FindScriptingClass(kAssembly, kNamespace, "UILineInfo");
    t.uiVertex = FindScriptingClass(kAssembly, kNamespace, "UIVertex");
}

void FillCanvas(CanvasScriptMethods& t)
{
    t.sendWillRenderCanvases = FindRequiredScriptingMethod(kAssembly, kNamespace, "Canvas", "SendWillRenderCanvases");
}

// Lookups go by the strings, which can differ from the field names, as in the first row. A new
// field needs its own line here.
void FillGUI(GUIScriptClasses& t)
{
    t.eventMakeMasterEventCurrent = FindRequiredScriptingMethod(kAssembly, kNamespace, "Event", "Internal_MakeMasterEventCurrent");
    t.callWindowDelegate = FindRequiredScriptingMethod(kAssembly, kNamespace, "GUI", "CallWindowDelegate");
    t.guiSkin = FindRequiredScriptingClass(kAssembly, kNamespace, "GUISkin");
    t.guiStyle = FindRequiredScriptingClass(kAssembly, kNamespace, "GUIStyle");
    t.getGUITargetAttrValue = FindRequiredScriptingMethod(kAssembly, kNamespace, "GUITargetAttribute", "GetGUITargetAttrValue");
    t.endContainerGUIFromException = FindRequiredScriptingMethod(kAssembly, kNamespace, "GUIUtility", "EndContainerGUIFromException");
    t.endGUIFromException = FindRequiredScriptingMethod(kAssembly, kNamespace, "GUIUtility", "EndGUIFromException");
    t.processEvent = FindRequiredScriptingMethod(kAssembly, kNamespace, "GUIUtility", "ProcessEvent");
    t.beginGUI = FindRequiredScriptingMethod(kAssembly, kNamespace, "GUIUtility", "BeginGUI");
    t.endGUI = FindRequiredScriptingMethod(kAssembly, kNamespace, "GUIUtility", "EndGUI");
    t.sliderState = FindRequiredScriptingClass(kAssembly, kNamespace, "SliderState");
}
} // namespace scriptlookuptables_detail

const TextModuleScriptClasses& GetTextModuleScriptClasses() { return scriptlookuptables_detail::LazyTable<TextModuleScriptClasses, &scriptlookuptables_detail::FillText>::Get(); }
const CanvasScriptMethods& GetCanvasScriptMethods() { return scriptlookuptables_detail::LazyTable<CanvasScriptMethods, &scriptlookuptables_detail::FillCanvas>::Get(); }
const GUIScriptClasses& GetGUIScriptClasses() { return scriptlookuptables_detail::LazyTable<GUIScriptClasses, &scriptlookuptables_detail::FillGUI>::Get(); }

void CallSendWillRenderCanvases()
{
    // Fetched on every call, so the method belongs to the current domain's table.
    ScriptMethod* method = GetCanvasScriptMethods().sendWillRenderCanvases;
    // The row is null when the lookup found no such method, and the call is then skipped.
    if (method == nullptr)
        return;
    ScriptMethodCall call(method);
    call.SetLogException(true);
    call.Invoke();
}
