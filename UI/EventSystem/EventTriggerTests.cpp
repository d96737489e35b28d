#include "Runtime/Testing/LogCapture.h"
#include "UI/Testing/UITestSupport.h"

using namespace uitest;
using namespace OrvexEngine::EventSystems;
namespace api = OrvexEngine;

namespace eventtriggertests
{
// An entry of the kind whose event runs Heard on a new listener object of the name.
ScriptRef<EventTriggerEntry> EntryFor(UIScope& scope, EventTriggerType id, const char* listener)
{
    ScriptRef<api::GameObject> go = scope.MakeObject(listener);
    ScriptRef<Recorder> target = AddHandler(go.Get(), Handlers().hover);
    ScriptMethod* heard = nullptr;
    for (ScriptMethod* m : Handlers().hover->methods)
        if (m->name == "Heard")
            heard = m;
    ScriptRef<EventTriggerEntry> entry = EventTriggerEntry::New();
    entry->eventID = id;
    entry->callback->AddListener(api::EventCallback<BaseEventData*>::Create(target.Get(), heard).Get());
    return entry;
}
} // namespace eventtriggertests

using namespace eventtriggertests;

TEST(UIEventTrigger, ANewEntryListensToClicksWithAnEmptyEvent)
{
    UIScope scope;
    ScriptRef<EventTriggerEntry> entry = EventTriggerEntry::New();
    EXPECT_EQ(EventTriggerType::PointerClick, entry->eventID);
    ASSERT_TRUE(entry->callback);
    ScriptRef<PointerEventData> data = PointerEventData::New(nullptr);
    entry->callback->Invoke(data.Get());
    EXPECT_TRUE(Received().empty());
}

TEST(UIEventTrigger, EachHandlerRunsTheEntriesOfItsOwnTriggerKindInListOrder)
{
    UIScope scope;
    ScriptRef<api::GameObject> go = scope.MakeObject("Trigger");
    ScriptRef<EventTrigger> trigger = go->AddComponent<EventTrigger>();
    ScriptList* entries = trigger->get_triggers().Get();
    api::ListAdd(entries, EntryFor(scope, EventTriggerType::PointerClick, "ClickFirst").Get());
    api::ListAdd(entries, EntryFor(scope, EventTriggerType::Drag, "Drag").Get());
    api::ListAdd(entries, EntryFor(scope, EventTriggerType::Scroll, "Scroll").Get());
    api::ListAdd(entries, EntryFor(scope, EventTriggerType::PointerClick, "ClickSecond").Get());
    ScriptRef<EventTriggerEntry> silent = EntryFor(scope, EventTriggerType::PointerClick, "Silent");
    silent->callback.Reset();
    api::ListAdd(entries, silent.Get());

    ScriptRef<PointerEventData> pointer = PointerEventData::New(nullptr);
    ScriptRef<AxisEventData> axis = AxisEventData::New(nullptr);
    struct Case
    {
        const char* what;
        std::function<void()> send;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        { "click: both click entries, first first; the one without an event is skipped",
          [&] { ExecuteEvents::Execute<IPointerClickHandler>(go.Get(), pointer.Get(), ExecuteEvents::get_pointerClickHandler()); },
          { "ClickFirst.Heard", "ClickSecond.Heard" } },
        // Drag is kind 7 to the dispatcher but 5 to the trigger, and 7 is the trigger's scroll.
        { "drag", [&] { ExecuteEvents::Execute<IDragHandler>(go.Get(), pointer.Get(), ExecuteEvents::get_dragHandler()); }, { "Drag.Heard" } },
        { "scroll", [&] { ExecuteEvents::Execute<IScrollHandler>(go.Get(), pointer.Get(), ExecuteEvents::get_scrollHandler()); },
          { "Scroll.Heard" } },
        { "move: no entry", [&] { ExecuteEvents::Execute<IMoveHandler>(go.Get(), axis.Get(), ExecuteEvents::get_moveHandler()); }, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearReceived();
        c.send();
        EXPECT_EQ(c.heard, Received());
    }
}

TEST(UIEventTrigger, ATriggerWithoutEntriesStillTakesTheDragFromTheScrollViewAboveIt)
{
    UIScope scope;
    EventSystemRig rig(scope);
    ScriptRef<api::GameObject> view = scope.MakeObject("View");
    ScriptRef<api::GameObject> item = scope.MakeObject("Item", view.Get());
    AddHandler(view.Get(), Handlers().scrollView);
    item->AddComponent<EventTrigger>();
    rig.raycaster->Hit(item.Get(), 0, 0, 100, 100, 2);
    EXPECT_EQ(item.Get(), ExecuteEvents::GetEventHandler<IDragHandler>(item.Get()).Get());
    scope.MouseAt(Vector2(10, 10));
    scope.Frame(0.05);
    scope.Mouse(0, true);
    scope.Frame(0.05);
    scope.MouseAt(Vector2(40, 10));
    scope.Frame(0.05);
    scope.Mouse(0, false);
    scope.Frame(0.05);
    EXPECT_TRUE(ReceivedBy("View.").empty());
}

TEST(UIEventTrigger, EntriesAddedDuringAPassWaitAndEntriesRemovedEndItWithALoggedIndexError)
{
    UIScope scope;
    ScriptRef<api::GameObject> go = scope.MakeObject("Trigger");
    ScriptRef<EventTrigger> trigger = go->AddComponent<EventTrigger>();
    ScriptList* entries = trigger->get_triggers().Get();
    api::ListAdd(entries, EntryFor(scope, EventTriggerType::PointerClick, "First").Get());
    api::ListAdd(entries, EntryFor(scope, EventTriggerType::PointerClick, "Second").Get());
    ScriptRef<EventTriggerEntry> late = EntryFor(scope, EventTriggerType::PointerClick, "Late");
    ScriptRef<PointerEventData> pointer = PointerEventData::New(nullptr);

    OnReceive() = [&](const std::string& name, const char*, BaseEventData*) {
        if (name == "First")
            api::ListAdd(entries, late.Get());
    };
    ClearReceived();
    ExecuteEvents::Execute<IPointerClickHandler>(go.Get(), pointer.Get(), ExecuteEvents::get_pointerClickHandler());
    EXPECT_EQ((std::vector<std::string>{ "First.Heard", "Second.Heard" }), Received());

    // Now three entries; the first removes the last two.
    OnReceive() = [&](const std::string& name, const char*, BaseEventData*) {
        if (name == "First")
        {
            api::ListRemoveAt(entries, 2);
            api::ListRemoveAt(entries, 1);
        }
    };
    ClearReceived();
    LogCapture log;
    ExecuteEvents::Execute<IPointerClickHandler>(go.Get(), pointer.Get(), ExecuteEvents::get_pointerClickHandler());
    OnReceive() = nullptr;
    EXPECT_EQ(std::vector<std::string>{ "First.Heard" }, Received());
    EXPECT_TRUE(log.Contains("ArgumentOutOfRangeException"));
}
