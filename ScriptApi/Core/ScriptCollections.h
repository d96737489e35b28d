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

// ---- List`1 of values (vertices, vectors, indices) -------------------------------------------------
// A new empty List`1 of the value class with room for capacity elements.
ScriptRef<ScriptList> NewScriptValueList(ScriptClass* valueClass, size_t capacity = 0);
// Room for one more element at the end (the items grow by doubling); its bytes are zero.
void* ValueListAppend(ScriptList* list);
// Count 0; the items are kept.
void ValueListClear(ScriptList* list);
// Element i of a list of T; the index must be below the count.
template<class T>
T& ValueListAt(ScriptList* list, size_t index)
{
    if (list == nullptr)
        ScriptRaiseNullReference();
    if (index >= size_t(list->m_Size))
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentOutOfRangeException,
                                       "Index was out of range. Must be non-negative and less than the size of the collection.", nullptr));
    return list->m_Items->At<T>(index);
}
template<class T>
void ValueListAdd(ScriptList* list, const T& value)
{
    *static_cast<T*>(ValueListAppend(list)) = value;
}
} // namespace OrvexEngine
