// The managed classes and methods that the text module, the canvas and the immediate-mode GUI
// call into, looked up by name in the engine assembly on first use and again every time the
// script domain is set up (the clear step frees a table when the domain goes). Text module
// classes are optional (null without a message); every other row is required: a missing class
// logs "Unable to find type [...]", a missing method the script host's message, and the row
// stays null. Main thread.
#pragma once

struct ScriptClass;
struct ScriptMethod;

struct TextModuleScriptClasses
{
    ScriptClass* characterInfo;
    ScriptMethod* fontInvokeTextureRebuilt; // Font.InvokeTextureRebuilt_Internal(Font), required
    ScriptClass* textGenerator;
    ScriptClass* uiCharInfo;
    ScriptClass* uiLineInfo;
    ScriptClass* uiVertex;
};

struct CanvasScriptMethods
{
    ScriptMethod* sendWillRenderCanvases; // static Canvas.SendWillRenderCanvases()
};

struct GUIScriptClasses
{
    ScriptMethod* eventMakeMasterEventCurrent;
    ScriptMethod* callWindowDelegate;
    ScriptClass* guiSkin;
    ScriptClass* guiStyle;
    ScriptMethod* getGUITargetAttrValue;
    ScriptMethod* endContainerGUIFromException;
    ScriptMethod* endGUIFromException;
    ScriptMethod* processEvent;
    ScriptMethod* beginGUI;
    ScriptMethod* endGUI;
    ScriptClass* sliderState;
};

const TextModuleScriptClasses& GetTextModuleScriptClasses();
const CanvasScriptMethods& GetCanvasScriptMethods();
const GUIScriptClasses& GetGUIScriptClasses();

// The canvas's script call: Canvas.SendWillRenderCanvases when the script side has it.
void CallSendWillRenderCanvases();
