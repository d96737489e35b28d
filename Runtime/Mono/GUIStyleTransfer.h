// The immediate-mode GUI's managed style class as the script serializer meets it: the class the
// module reports and the managed after-load hook. The native style value and its serialized
// layout (one field list for every back end, the JSON form included) live with the other
// wrapped values in ScriptNativeValues.h; the managed style owns one from its first field, and
// the style row exists only while the immediate-mode GUI module reports its style class.
// Main thread or a loading thread, like every script transfer.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Mono/ScriptValueTransfers.h"

// The style class the immediate-mode GUI module reports, or null without the module.
ScriptClass* GetGUIStyleScriptClass();
// Calls the managed style's "InternalOnAfterDeserialize" (base classes searched); an
// exception it throws is logged and goes no further. Nothing for null.
void CallGUIStyleAfterDeserialize(ScriptObject* style);
// Gives a style class without a native style of its own one made by its constructor.
void InstallGUIStyleWrapperClass(ScriptClass* styleClass);
