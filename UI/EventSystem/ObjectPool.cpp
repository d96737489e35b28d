/*
 * Keeps the process-wide table of list pools, one for each element class asked for, and picks the
 * way a pool makes and empties its lists by whether the elements are values or references.
 */
#include "UI/EventSystem/ObjectPool.h"

#include "ScriptApi/Core/Logging.h"

#include <unordered_map>

namespace OrvexEngine::EventSystems
{
namespace objectpool_detail
{
void ReportDoubleRelease()
{
    Debug::LogError(ScriptStringNew("Released an object that is already back in its pool; the second release is ignored.").Get());
}

ObjectPool<ScriptRef<ScriptList>>& ListPoolFor(ScriptClass* elementClass)
{
    // The table holds pointers, so a pool keeps its address when the table grows; a PooledList
    // holds a reference to its pool.
    static auto* pools = new std::unordered_map<ScriptClass*, ObjectPool<ScriptRef<ScriptList>>*>();
    // Looking up an unknown class inserts a null entry, which is the sign to build the pool below.
    ObjectPool<ScriptRef<ScriptList>>*& pool = (*pools)[elementClass];
    if (pool == nullptr)
    {
        // Lists of values (vertices, vectors) keep their items array and only drop the count.
        if (elementClass->isValueType)
            pool = new ObjectPool<ScriptRef<ScriptList>>(
                nullptr, [](ScriptRef<ScriptList>& list) { ValueListClear(list.Get()); },
                [](const void* element) { return NewScriptValueList(static_cast<ScriptClass*>(const_cast<void*>(element))); },
                elementClass);
        else
            pool = new ObjectPool<ScriptRef<ScriptList>>(
                nullptr, [](ScriptRef<ScriptList>& list) { ListClear(list.Get()); },
                [](const void* element) { return NewScriptList(static_cast<ScriptClass*>(const_cast<void*>(element))); }, elementClass);
    }
    return *pool;
}
} // namespace objectpool_detail
} // namespace OrvexEngine::EventSystems
