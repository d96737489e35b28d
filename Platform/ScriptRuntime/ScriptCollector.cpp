#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptRuntimeState.h"

#include <algorithm>
#include <unordered_map>

namespace scriptcollector_detail
{
struct Entry
{
    ScriptObject* object;
    uint32_t count;    // the reference count when the collector looked
    uint32_t internal; // how many of those references come from registered fields of tracked objects
    bool live;
};

// Finds the objects no root reaches. A reference the registered fields of tracked objects do not
// explain (a handle, a static, a ScriptRef in native code or on a native stack) makes its target
// a root; what the roots reach through registered fields is live; the rest holds only
// references of each other.
void FindGarbage(std::vector<ScriptObject*>& garbage, std::vector<uint32_t>& counts)
{
    std::vector<Entry> entries;
    std::unordered_map<ScriptObject*, size_t> index;
    ScriptForEachTrackedObject([&](ScriptObject* object) {
        const uint64_t word = object->m_CountAndFlags.load(std::memory_order_acquire);
        const uint32_t count = uint32_t(word & ScriptObject::kCountMask);
        if (count == 0)
            return; // being destroyed on another thread; what it holds still counts for its targets
        index.emplace(object, entries.size());
        entries.push_back({ object, count, 0, (word & ScriptObject::kFlagImmortal) != 0 });
    });
    std::vector<ScriptObject**> scratch;
    for (const Entry& e : entries)
        ScriptForEachDistinctReferenceSlot(e.object, scratch, [&](ScriptObject** slot) {
            auto it = index.find(*slot);
            if (it != index.end())
                ++entries[it->second].internal;
        });

    std::vector<size_t> stack;
    for (size_t i = 0; i < entries.size(); ++i)
        // More references from fields than counted ones means a field holds an uncounted
        // pointer: nothing about that object can be trusted, so it stays.
        if (entries[i].live || entries[i].count != entries[i].internal)
        {
            entries[i].live = true;
            stack.push_back(i);
        }
    while (!stack.empty())
    {
        const size_t i = stack.back();
        stack.pop_back();
        ScriptForEachDistinctReferenceSlot(entries[i].object, scratch, [&](ScriptObject** slot) {
            auto it = index.find(*slot);
            if (it != index.end() && !entries[it->second].live)
            {
                entries[it->second].live = true;
                stack.push_back(it->second);
            }
        });
    }
    for (const Entry& e : entries)
        if (!e.live)
        {
            garbage.push_back(e.object);
            counts.push_back(e.count);
        }
}

bool CountsAre(const std::vector<ScriptObject*>& objects, const std::vector<uint32_t>& counts, uint32_t extra)
{
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i]->GetRefCount() != counts[i] + extra)
            return false;
    return true;
}

void FreeGarbage(const std::vector<ScriptObject*>& garbage, const std::vector<uint32_t>& counts)
{
    // Weak handles to the garbage read null from here on, and each object is held once more, so
    // that neither a finalizer nor the clearing below frees one while others still point at it.
    if (!ScriptHandlesDetachGarbage(garbage, counts))
        return; // a weak read revived one of them: the next collection looks again

    // Finalizers first, all of them, while every object is still whole.
    for (ScriptObject* object : garbage)
        if (ScriptFinalizer finalizer = ScriptClassFindFinalizer(object->m_Class))
            if ((object->m_CountAndFlags.fetch_or(ScriptObject::kFlagFinalized, std::memory_order_relaxed) &
                 ScriptObject::kFlagFinalized) == 0)
                finalizer(object);

    // A finalizer that stored a reference to one of them revived the whole group (it may reach
    // the others): keep them; they are finalized now, and freed once unreachable again.
    std::vector<ScriptObject**> scratch;
    if (CountsAre(garbage, counts, 1))
        for (ScriptObject* object : garbage)
            ScriptForEachDistinctReferenceSlot(object, scratch, [](ScriptObject** slot) {
                ScriptObject* child = *slot;
                *slot = nullptr;
                if (child)
                    child->Release();
            });
    // Dropping the hold frees each object whose fields were cleared (their references into the
    // group are gone), through the ordinary destruction.
    for (ScriptObject* object : garbage)
        object->Release();
}
} // namespace scriptcollector_detail

// A slot counted twice would make its target look less referenced from outside than it is.
void ScriptForEachDistinctReferenceSlot(ScriptObject* object, std::vector<ScriptObject**>& scratch,
                                        const std::function<void(ScriptObject**)>& visit)
{
    scratch.clear();
    const bool isArray = object->m_Class->elementClass != nullptr;
    char* begin = reinterpret_cast<char*>(object);
    char* end = begin + object->m_Class->instanceSize;
    ScriptForEachReferenceSlot(object, [&](ScriptObject** slot) {
        char* at = reinterpret_cast<char*>(slot);
        if (isArray || (at >= begin + sizeof(ScriptObject) && at + sizeof(ScriptObject*) <= end))
            scratch.push_back(slot);
    });
    std::sort(scratch.begin(), scratch.end());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    for (ScriptObject** slot : scratch)
        visit(slot);
}

void CollectScriptGarbage()
{
    std::vector<ScriptObject*> garbage;
    std::vector<uint32_t> counts;
    scriptcollector_detail::FindGarbage(garbage, counts);
    if (!garbage.empty())
        scriptcollector_detail::FreeGarbage(garbage, counts);
    ScriptHandlesCompact();
}
