/*
 * Creates and edits the runtime's managed lists from C++, working directly on their backing array,
 * size and version. Reference lists hold one counted reference per non-null entry, which adding
 * takes and removing or clearing gives back. Value lists store their elements inline and go
 * through the separate append and clear functions, which touch no reference counts. Both kinds
 * double a full array, and each edit raises the version.
 */
#include "ScriptApi/Core/ScriptCollections.h"

#include <cstring>

namespace OrvexEngine
{
ScriptRef<ScriptList> NewScriptList(ScriptClass* elementClass)
{
    ScriptClass* listClass = ScriptClassInflate(ScriptGetCorlibClasses().list, { elementClass });
    ScriptRef<ScriptObject> object = ScriptObjectNew(listClass);
    return ScriptRef<ScriptList>(static_cast<ScriptList*>(object.Get()));
}

size_t ListCount(const ScriptList* list)
{
    if (list == nullptr)
        ScriptRaiseNullReference();
    return size_t(list->m_Size);
}

// The result is borrowed: no reference is added for the caller. A negative index converted to
// size_t becomes huge, so the one comparison rejects it too.
ScriptObject* ListAt(const ScriptList* list, size_t index)
{
    if (list == nullptr)
        ScriptRaiseNullReference();
    if (index >= size_t(list->m_Size))
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentOutOfRangeException,
                                       "Index was out of range. Must be non-negative and less than the size of the collection.", nullptr));
    return list->m_Items->At<ScriptObject*>(index);
}

void ListAdd(ScriptList* list, ScriptObject* item)
{
    if (list == nullptr)
        ScriptRaiseNullReference();
    const size_t size = size_t(list->m_Size);
    // A list without a backing array counts as capacity 0, so the first add allocates 4 slots, and
    // the fifth grows them to 8.
    const size_t capacity = list->m_Items ? ScriptArrayLength(list->m_Items.Get()) : 0;
    if (size == capacity)
    {
        ScriptClass* element = list->m_Class->genericArguments.empty() ? ScriptGetCorlibClasses().object : list->m_Class->genericArguments[0];
        ScriptRef<ScriptArray> grown = ScriptArrayNew(element, capacity == 0 ? 4 : capacity * 2);
        // The references move to the new array: the old one gives them up.
        if (list->m_Items)
        {
            std::memcpy(grown->Elements(), list->m_Items->Elements(), size * sizeof(ScriptObject*));
            std::memset(list->m_Items->Elements(), 0, size * sizeof(ScriptObject*));
        }
        list->m_Items = std::move(grown);
    }
    if (item != nullptr)
        item->Retain();
    list->m_Items->At<ScriptObject*>(size) = item;
    list->m_Size = int32_t(size + 1);
    ++list->m_Version;
}

void ListClear(ScriptList* list)
{
    if (list == nullptr)
        ScriptRaiseNullReference();
    for (size_t i = 0; i < size_t(list->m_Size); ++i)
    {
        ScriptObject*& slot = list->m_Items->At<ScriptObject*>(i);
        ScriptObject* item = slot;
        // The slot is emptied before the release, so the array no longer points at an object that
        // the release may destroy.
        slot = nullptr;
        if (item != nullptr)
            item->Release();
    }
    list->m_Size = 0;
    ++list->m_Version;
}

void ListRemoveAt(ScriptList* list, size_t index)
{
    // ListAt also does the null and range checks, so size is at least 1 below.
    ScriptObject* item = ListAt(list, index);
    const size_t size = size_t(list->m_Size);
    char* elements = list->m_Items->Elements();
    std::memmove(elements + index * sizeof(ScriptObject*), elements + (index + 1) * sizeof(ScriptObject*),
                 (size - index - 1) * sizeof(ScriptObject*));
    // With size 4 and index 1, two pointers move down and slot 3 still repeats slot 2; clearing it
    // keeps one reference per entry.
    list->m_Items->At<ScriptObject*>(size - 1) = nullptr;
    list->m_Size = int32_t(size - 1);
    ++list->m_Version;
    if (item != nullptr)
        item->Release();
}

void ListRemoveAll(ScriptList* list, const ScriptObject* item)
{
    // Walking from the end means a removal shifts only entries already checked. Matching is by
    // identity, and a null item removes the null entries.
    for (size_t i = ListCount(list); i-- > 0;)
        if (list->m_Items->At<ScriptObject*>(i) == item)
            ListRemoveAt(list, i);
}
ScriptRef<ScriptList> NewScriptValueList(ScriptClass* valueClass, size_t capacity)
{
    ScriptRef<ScriptList> list = NewScriptList(valueClass);
    list->m_Items = ScriptArrayNew(valueClass, capacity);
    return list;
}

// Returns the new element's address inside the array for the caller to fill; a later append that
// grows the array makes it stale.
void* ValueListAppend(ScriptList* list)
{
    if (list == nullptr)
        ScriptRaiseNullReference();
    ScriptClass* element = list->m_Class->genericArguments.empty() ? ScriptGetCorlibClasses().object : list->m_Class->genericArguments[0];
    const size_t elementSize = size_t(ScriptClassElementSize(element));
    const size_t size = size_t(list->m_Size);
    const size_t capacity = list->m_Items ? ScriptArrayLength(list->m_Items.Get()) : 0;
    if (size == capacity)
    {
        ScriptRef<ScriptArray> grown = ScriptArrayNew(element, capacity == 0 ? 4 : capacity * 2);
        if (list->m_Items && size != 0)
            std::memcpy(grown->Elements(), list->m_Items->Elements(), size * elementSize);
        list->m_Items = std::move(grown);
    }
    void* slot = list->m_Items->Elements() + size * elementSize;
    // ValueListClear resets only the size, so a reused slot can still hold old bytes.
    std::memset(slot, 0, elementSize);
    list->m_Size = int32_t(size + 1);
    ++list->m_Version;
    return slot;
}

void ValueListClear(ScriptList* list)
{
    if (list == nullptr)
        ScriptRaiseNullReference();
    list->m_Size = 0;
    ++list->m_Version;
}
} // namespace OrvexEngine
