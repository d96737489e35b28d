// The immediate-mode GUI's calls into script code beside the method table it shares with the
// text module (GetGUIScriptClasses, Runtime/TextRendering/ScriptLookupTables.h): offering an
// exception to GUIUtility.EndGUIFromException, and the native style behind a script GUIStyle.
// Main thread.
#pragma once

struct ScriptObject;
struct GUIStyleValue;

// Calls GUIUtility.EndGUIFromException; true only when it answered true without throwing.
bool EndGUIFromException(ScriptObject* exception);

// The native style of a script GUIStyle (its handle at +16); null for null.
GUIStyleValue* GetNativeGUIStyle(const ScriptObject* style);
