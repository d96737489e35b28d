#include "Runtime/Testing/LogCapture.h"
#include "UI/Testing/UITestSupport.h"

#include <algorithm>

using namespace uitest;
using namespace OrvexEngine::EventSystems;
namespace api = OrvexEngine;

namespace eventsystemtests
{
ScriptRef<StandaloneInputModule> AddSystem(UIScope& scope, const char* name, ScriptRef<EventSystem>& system)
{
    ScriptRef<api::GameObject> go = scope.MakeObject(name);
    system = go->AddComponent<EventSystem>();
    ScriptRef<StandaloneInputModule> module = go->AddComponent<StandaloneInputModule>();
    module->set_forceModuleActive(true);
    return module;
}

RaycastResult Hit(RectRaycaster* module, int32_t sortingOrder, int32_t depth, float distance, float index)
{
    RaycastResult hit;
    hit.module = ScriptRef<BaseRaycaster>(module);
    hit.sortingOrder = sortingOrder;
    hit.depth = depth;
    hit.distance = distance;
    hit.index = index;
    return hit;
}

int32_t Sign(int32_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }
} // namespace eventsystemtests

using namespace eventsystemtests;

TEST(UIEventSystem, TheFirstEnabledSystemStaysCurrentAndASecondProcessesNothingUntilEnabledAgain)
{
    UIScope scope;
    ScriptRef<EventSystem> first;
    ScriptRef<EventSystem> second;
    AddSystem(scope, "First", first);
    AddSystem(scope, "Second", second);
    // The second system would select this object as soon as its module activated, and then send
    // it update-selected every frame it processes.
    ScriptRef<api::GameObject> watched = scope.MakeObject("Watched");
    AddHandler(watched.Get(), Handlers().selectable);
    second->set_firstSelectedGameObject(watched.Get());

    scope.Frames(3);
    EXPECT_EQ(first.Get(), EventSystem::get_current().Get());
    EXPECT_FALSE(second->get_currentInputModule());
    EXPECT_TRUE(ReceivedBy("Watched.").empty());

    // Disabling the current one leaves no current system: the second still waits.
    first->set_enabled(false);
    scope.Frames(2);
    EXPECT_FALSE(EventSystem::get_current());
    EXPECT_TRUE(ReceivedBy("Watched.").empty());

    second->set_enabled(false);
    second->set_enabled(true);
    scope.Frames(3);
    EXPECT_EQ(second.Get(), EventSystem::get_current().Get());
    const std::vector<std::string> expected = { "Watched.OnSelect", "Watched.OnUpdateSelected", "Watched.OnUpdateSelected" };
    EXPECT_EQ(expected, ReceivedBy("Watched."));
}

TEST(UIEventSystem, ASelectionChangeFromASelectHandlerIsRefusedAndTheOuterChangeCompletes)
{
    UIScope scope;
    EventSystemRig rig(scope);
    ScriptRef<api::GameObject> x = scope.MakeObject("X");
    ScriptRef<api::GameObject> y = scope.MakeObject("Y");
    AddHandler(x.Get(), Handlers().selectable);
    AddHandler(y.Get(), Handlers().selectable);
    bool guardSeen = false;
    OnReceive() = [&](const std::string& name, const char* operation, BaseEventData*) {
        if (name == "X" && std::string(operation) == "OnSelect")
        {
            guardSeen = rig.system->get_alreadySelecting();
            rig.system->SetSelectedGameObject(y.Get());
        }
    };
    LogCapture log;
    rig.system->SetSelectedGameObject(x.Get());
    OnReceive() = nullptr;

    EXPECT_TRUE(guardSeen);
    EXPECT_TRUE(log.Contains("while already selecting")) << "the refused change is logged as an error";
    EXPECT_EQ(x.Get(), rig.system->get_currentSelectedGameObject().Get());
    EXPECT_TRUE(ReceivedBy("Y.").empty());
    EXPECT_FALSE(rig.system->get_alreadySelecting());

    // The guard is down again: the next change goes through.
    ClearReceived();
    rig.system->SetSelectedGameObject(y.Get());
    const std::vector<std::string> expected = { "X.OnDeselect", "Y.OnSelect" };
    EXPECT_EQ(expected, Received());
}

TEST(UIEventSystem, TheComparerOrdersByRaycasterPriorityThenByTheRecords)
{
    UIScope scope;
    ScriptRef<api::GameObject> go = scope.MakeObject("Raycasters");
    ScriptRef<RectRaycaster> high = AddRaycaster(go.Get(), 2, 0);
    ScriptRef<RectRaycaster> low = AddRaycaster(go.Get(), 1, 0);
    ScriptRef<RectRaycaster> lateRender = AddRaycaster(go.Get(), 1, 5);
    struct Case
    {
        const char* what;
        RaycastResult lhs;
        RaycastResult rhs;
        int32_t sign; // negative: lhs first
    };
    const Case cases[] = {
        { "higher sort-order priority first, whatever the records", Hit(high.Get(), 0, 0, 9, 9), Hit(low.Get(), 9, 9, 0, 0), -1 },
        { "same sort order: higher render order first", Hit(low.Get(), 9, 0, 0, 0), Hit(lateRender.Get(), 0, 0, 0, 0), 1 },
        { "one raycaster: higher sorting order first", Hit(low.Get(), 5, 0, 0, 0), Hit(low.Get(), 1, 9, 0, 0), -1 },
        { "then greater depth first", Hit(low.Get(), 0, 1, 0, 0), Hit(low.Get(), 0, 4, 0, 0), 1 },
        { "then nearer first", Hit(low.Get(), 0, 0, 1, 5), Hit(low.Get(), 0, 0, 2, 0), -1 },
        { "then earlier appended first", Hit(low.Get(), 0, 0, 0, 3), Hit(low.Get(), 0, 0, 0, 2), 1 },
        { "all equal: a tie", Hit(low.Get(), 1, 1, 1, 1), Hit(low.Get(), 1, 1, 1, 1), 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.sign, Sign(EventSystem::RaycastComparer(c.lhs, c.rhs)));
        EXPECT_EQ(-c.sign, Sign(EventSystem::RaycastComparer(c.rhs, c.lhs)));
    }
}

TEST(UIEventSystem, RaycastAllReplacesTheListWithTheHitsOfActiveRaycastersInOrder)
{
    UIScope scope;
    EventSystemRig rig(scope);
    rig.raycaster->set_enabled(false);
    ScriptRef<api::GameObject> behind = scope.MakeObject("Behind");
    ScriptRef<api::GameObject> front = scope.MakeObject("Front");
    ScriptRef<api::GameObject> inside = scope.MakeObject("Inside");
    ScriptRef<api::GameObject> hidden = scope.MakeObject("Hidden");
    // Enabled first but of lower priority; within one raycaster the deeper hit comes first.
    ScriptRef<RectRaycaster> back = AddRaycaster(scope.MakeObject("BackCanvas").Get(), 0, 0);
    back->Hit(behind.Get(), 0, 0, 10, 10, 1);
    ScriptRef<RectRaycaster> top = AddRaycaster(scope.MakeObject("TopCanvas").Get(), 3, 0);
    top->Hit(front.Get(), 0, 0, 10, 10, 1);
    top->Hit(inside.Get(), 0, 0, 10, 10, 2);
    ScriptRef<RectRaycaster> off = AddRaycaster(scope.MakeObject("OffCanvas").Get(), 9, 0);
    off->Hit(hidden.Get(), 0, 0, 10, 10, 1);
    off->set_enabled(false);

    ScriptRef<PointerEventData> pointer = PointerEventData::New(rig.system.Get());
    pointer->position = Vector2(5, 5);
    RaycastResultList results(3); // stale entries go
    rig.system->RaycastAll(pointer.Get(), results);
    std::vector<api::GameObject*> order;
    for (const RaycastResult& hit : results)
        order.push_back(hit.get_gameObject());
    const std::vector<api::GameObject*> expected = { inside.Get(), front.Get(), behind.Get() };
    EXPECT_EQ(expected, order);
}

TEST(UIEventSystem, SortingWithAnInconsistentComparisonKeepsEveryRecordExactlyOnce)
{
    UIScope scope;
    // The comparison of hits from different raycasters need not be a consistent order (camera
    // depth, priorities and the records' own keys are compared in turn); a sort must still stay
    // inside the list and lose nothing.
    for (const int32_t size : { 3, 8, 9, 200 })
    {
        SCOPED_TRACE(size);
        RaycastResultList results;
        for (int32_t i = 0; i < size; ++i)
        {
            RaycastResult hit;
            hit.index = float(i);
            results.push_back(hit);
        }
        SortRaycastResults(results, [](const RaycastResult&, const RaycastResult&) { return -1; });
        std::vector<float> indices;
        for (const RaycastResult& hit : results)
            indices.push_back(hit.index);
        std::sort(indices.begin(), indices.end());
        for (int32_t i = 0; i < size; ++i)
            EXPECT_EQ(float(i), indices[size_t(i)]);
    }
}

TEST(UIEventSystem, SortingIsStableForTies)
{
    UIScope scope;
    RaycastResultList results;
    for (int32_t i = 0; i < 40; ++i)
    {
        RaycastResult hit;
        hit.depth = i % 3;
        hit.distance = float(i); // the original position, untouched by the comparison below
        results.push_back(hit);
    }
    SortRaycastResults(results, [](const RaycastResult& lhs, const RaycastResult& rhs) { return rhs.depth - lhs.depth; });
    for (size_t i = 1; i < results.size(); ++i)
    {
        ASSERT_GE(results[i - 1].depth, results[i].depth);
        if (results[i - 1].depth == results[i].depth)
        {
            EXPECT_LT(results[i - 1].distance, results[i].distance);
        }
    }
}
