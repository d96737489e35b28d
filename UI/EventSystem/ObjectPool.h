// ObjectPool<T>: a stack of idle objects handed out again in last-released, first-handed-out
// order, with optional actions run on every object handed out and taken back; ListPool<T>: one
// process-wide pool of List`1<T> per element type, whose lists come back empty with their
// capacity kept. Together they keep the UI's per-frame work (event dispatch, component walks,
// mesh building) free of allocation once warm. Main thread; no pool is guarded.
#pragma once

#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptCollections.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace OrvexEngine::EventSystems
{
namespace objectpool_detail
{
// Logs the double release through the debug log.
void ReportDoubleRelease();

template<class T>
const void* Identity(const T& element)
{
    if constexpr (IsScriptRef<T>::value)
        return element.Get();
    else
        return element;
}
} // namespace objectpool_detail

// T is the handle of the pooled objects: ScriptRef<U> for a script object U (made by U::New()),
// or a pointer to a plain C++ type (made by its default constructor and never freed).
template<class T>
class ObjectPool
{
public:
    using Action = void (*)(T& element);
    // Makes a new object from the pool's context (by default U::New() or a default construction).
    using Factory = T (*)(const void* context);

    explicit ObjectPool(Action actionOnGet = nullptr, Action actionOnRelease = nullptr, Factory create = nullptr,
                        const void* context = nullptr)
        : m_ActionOnGet(actionOnGet), m_ActionOnRelease(actionOnRelease), m_Create(create), m_Context(context)
    {
    }
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    int32_t get_countAll() const { return countAll; }
    int32_t get_countActive() const { return countAll - get_countInactive(); }
    int32_t get_countInactive() const { return int32_t(m_Stack.size()); }

    T Get()
    {
        T element;
        if (m_Stack.empty())
        {
            element = Create();
            ++countAll;
        }
        else
        {
            element = std::move(m_Stack.back());
            m_Stack.pop_back();
        }
        if (m_ActionOnGet != nullptr)
            m_ActionOnGet(element);
        return element;
    }

    // The object that is already on top of the stack is a double release: it is logged and not
    // pushed again, so that two later Gets never hand one object to two borrowers.
    void Release(T element)
    {
        if (!m_Stack.empty() && objectpool_detail::Identity(m_Stack.back()) == objectpool_detail::Identity(element))
        {
            objectpool_detail::ReportDoubleRelease();
            return;
        }
        if (m_ActionOnRelease != nullptr)
            m_ActionOnRelease(element);
        m_Stack.push_back(std::move(element));
    }

private:
    T Create()
    {
        if (m_Create != nullptr)
            return m_Create(m_Context);
        if constexpr (IsScriptRef<T>::value)
        {
            // A class without New() (lists, say) is pooled with a factory.
            if constexpr (requires { IsScriptRef<T>::Element::New(); })
                return IsScriptRef<T>::Element::New();
            else
                return T();
        }
        else
            return new std::remove_pointer_t<T>();
    }

    std::vector<T> m_Stack;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
    Factory m_Create;
    const void* m_Context;
    int32_t countAll = 0;
};

namespace objectpool_detail
{
// One pool per element class; made at first use and never freed.
ObjectPool<ScriptRef<ScriptList>>& ListPoolFor(ScriptClass* elementClass);
} // namespace objectpool_detail

// Lists of references to T. The pools of value element types join here when their lists do.
template<class T>
struct ListPool
{
    static ObjectPool<ScriptRef<ScriptList>>& s_ListPool() { return objectpool_detail::ListPoolFor(ScriptClassOf<T>()); }
    // An empty list, new or reused.
    static ScriptRef<ScriptList> Get() { return s_ListPool().Get(); }
    // Emptied and kept.
    static void Release(ScriptRef<ScriptList> toRelease) { s_ListPool().Release(std::move(toRelease)); }
};

// A list from a pool for the length of a scope.
class PooledList
{
public:
    explicit PooledList(ObjectPool<ScriptRef<ScriptList>>& pool) : m_Pool(pool), m_List(pool.Get()) {}
    ~PooledList() { m_Pool.Release(std::move(m_List)); }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;
    ScriptList* Get() const { return m_List.Get(); }
    size_t Count() const { return ListCount(m_List.Get()); }
    ScriptObject* At(size_t index) const { return ListAt(m_List.Get(), index); }

private:
    ObjectPool<ScriptRef<ScriptList>>& m_Pool;
    ScriptRef<ScriptList> m_List;
};
} // namespace OrvexEngine::EventSystems
