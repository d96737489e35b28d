#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptRuntimeState.h"

#include <cassert>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace scriptreachability_detail
{
// One pass at a time, on the main thread, while no script code runs: the walk reads fields
// without taking references.
struct Pass
{
    bool active = false;
    ScriptClass* filter = nullptr;
    ScriptReachabilityCallback callback = nullptr;
    void* userData = nullptr;
    std::unordered_set<ScriptObject*> visited;
};

Pass& GetPass()
{
    static Pass pass;
    return pass;
}

void Walk(Pass& pass, ScriptObject* start)
{
    if (start == nullptr)
        return;
    std::vector<ScriptObject*> stack{ start };
    while (!stack.empty())
    {
        ScriptObject* object = stack.back();
        stack.pop_back();
        if (object == nullptr || !pass.visited.insert(object).second)
            continue;
        if (pass.filter == nullptr || ScriptClassIsSubclassOf(object->m_Class, pass.filter, true))
            pass.callback(object, pass.userData);
        ScriptForEachReferenceSlot(object, [&](ScriptObject** slot) {
            if (*slot && pass.visited.find(*slot) == pass.visited.end())
                stack.push_back(*slot);
        });
    }
}
} // namespace scriptreachability_detail

void ScriptReachabilityBegin(ScriptClass* filter, ScriptReachabilityCallback callback, void* userData)
{
    scriptreachability_detail::Pass& pass = scriptreachability_detail::GetPass();
    assert(!pass.active && "a reachability pass is already running");
    assert(callback && "a reachability pass needs a callback");
    pass.active = true;
    pass.filter = filter;
    pass.callback = callback;
    pass.userData = userData;
    pass.visited.clear();
}

void ScriptReachabilityFromRoots()
{
    scriptreachability_detail::Pass& pass = scriptreachability_detail::GetPass();
    if (!pass.active)
        return;
    for (const ScriptRef<ScriptObject>& root : ScriptHandlesStrongTargets())
        scriptreachability_detail::Walk(pass, root.Get());
}

void ScriptReachabilityFromStatics()
{
    scriptreachability_detail::Pass& pass = scriptreachability_detail::GetPass();
    if (!pass.active)
        return;
    ScriptRuntimeState& s = GetScriptRuntimeState();
    std::vector<ScriptObject*> roots;
    {
        std::lock_guard<std::mutex> lock(s.metadataMutex);
        for (const auto& field : s.fields)
        {
            if ((field->flags & kScriptFieldStatic) == 0 || field->staticAddress == nullptr)
                continue;
            if (ScriptTypeIsReference(field->type))
                roots.push_back(*static_cast<ScriptObject**>(field->staticAddress));
            else if (field->type.klass && field->type.klass->isValueType)
                ScriptForEachReferenceSlotOfClass(field->type.klass,
                                                  static_cast<char*>(field->staticAddress) - sizeof(ScriptObject),
                                                  [&](ScriptObject** slot) { roots.push_back(*slot); });
        }
    }
    for (ScriptObject* root : roots)
        scriptreachability_detail::Walk(pass, root);
}

void ScriptReachabilityFromHeldObjects(const ScriptReachabilityHold* discounted, size_t count)
{
    scriptreachability_detail::Pass& pass = scriptreachability_detail::GetPass();
    if (!pass.active)
        return;
    std::vector<ScriptObject*> tracked;
    ScriptForEachTrackedObject([&](ScriptObject* object) { tracked.push_back(object); });
    // The references each object's count is explained by: the registered fields of tracked
    // objects, and the holds the caller discounts.
    std::unordered_map<ScriptObject*, uint32_t> explained;
    std::vector<ScriptObject**> scratch;
    for (ScriptObject* object : tracked)
        if (object->GetRefCount() != 0) // one being destroyed elsewhere still holds its targets
            ScriptForEachDistinctReferenceSlot(object, scratch, [&](ScriptObject** slot) {
                if (*slot != nullptr)
                    ++explained[*slot];
            });
    for (size_t i = 0; i < count; ++i)
        if (discounted[i].object != nullptr)
            explained[discounted[i].object] += discounted[i].count;

    std::unordered_set<ScriptObject*> examined;
    std::vector<ScriptObject*> roots;
    auto examine = [&](ScriptObject* object) {
        if (object == nullptr || !examined.insert(object).second)
            return;
        const uint64_t word = object->m_CountAndFlags.load(std::memory_order_acquire);
        const uint32_t references = uint32_t(word & ScriptObject::kCountMask);
        if (references == 0)
            return;
        const auto found = explained.find(object);
        const uint32_t known = found != explained.end() ? found->second : 0;
        if ((word & ScriptObject::kFlagImmortal) != 0 || references > known)
            roots.push_back(object);
    };
    for (ScriptObject* object : tracked)
        examine(object);
    for (size_t i = 0; i < count; ++i)
        examine(discounted[i].object);
    for (ScriptObject* root : roots)
        scriptreachability_detail::Walk(pass, root);
}

void ScriptReachabilityFromObject(ScriptObject* root)
{
    scriptreachability_detail::Pass& pass = scriptreachability_detail::GetPass();
    if (pass.active)
        scriptreachability_detail::Walk(pass, root);
}

void ScriptReachabilityEnd()
{
    scriptreachability_detail::Pass& pass = scriptreachability_detail::GetPass();
    pass.active = false;
    pass.callback = nullptr;
    pass.visited.clear();
}
