// System.Collections.Generic.List`1 of references as the script API uses it: made for an element
// class, appended to, cleared, read and edited by index. The items array grows by doubling; the
// version goes up with every change. Same thread as the list's other users.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstddef>

namespace OrvexEngine
{
// A new empty List`1 of the element class.
ScriptRef<ScriptList> NewScriptList(ScriptClass* elementClass);
size_t ListCount(const ScriptList* list);
// Element i (no reference taken); the index must be below the count.
ScriptObject* ListAt(const ScriptList* list, size_t index);
void ListAdd(ScriptList* list, ScriptObject* item);
void ListClear(ScriptList* list);
void ListRemoveAt(ScriptList* list, size_t index);
// Removes every occurrence of the item (identity).
void ListRemoveAll(ScriptList* list, const ScriptObject* item);
} // namespace OrvexEngine
