/*
 * Checks how events reach handler components: which objects and components are chosen, what the
 * dispatch answers, and what is logged when a call fails. The tests build objects inside a
 * UIScope, attach prepared handlers and dispatch through ExecuteEvents. They then compare the
 * deliveries recorded by Received(), the captured log or the returned object. The record of
 * deliveries is shared, so a test that runs several dispatches in a row empties it between them.
 */
#include "Runtime/Testing/LogCapture.h"
#include "UI/Testing/UITestSupport.h"

using namespace uitest;
using namespace OrvexEngine::EventSystems;
namespace api = OrvexEngine;

TEST(UIExecuteEvents, AFailingHandlerIsLoggedTheOthersStillRunAndTheAnswerIsTrue)
{
    UIScope scope;
    ScriptRef<api::GameObject> target = scope.MakeObject("Target");
    AddHandler(target.Get(), Handlers().hover);
    AddHandler(target.Get(), Handlers().hover);
    int calls = 0;
    // The callback refers to the local counter, so it has to be removed before the test returns; a
    // later delivery would otherwise write to a variable that is gone.
    OnReceive() = [&](const std::string&, const char*, BaseEventData*) {
        // The counter goes up before the raise, so the failed delivery counts too: one failed and
        // one completed call give 2.
        if (++calls == 1)
            ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "the first handler fails", nullptr));
    };
    ScriptRef<PointerEventData> data = PointerEventData::New(nullptr);
    LogCapture log;
    // Execute catches inside its loop, per handler, and answers by the number of handlers
    // collected. The exception therefore neither ends the loop nor turns the answer to false.
    const bool handled = ExecuteEvents::Execute<IPointerEnterHandler>(target.Get(), data.Get(), ExecuteEvents::get_pointerEnterHandler());
    OnReceive() = nullptr;
    EXPECT_TRUE(handled);
    EXPECT_EQ(2, calls) << "the second handler runs after the first failed";
    EXPECT_TRUE(log.Contains("the first handler fails"));
}

TEST(UIExecuteEvents, OnlyActiveObjectsAndEnabledHandlersOfTheKindAreCalled)
{
    UIScope scope;
    // The object is made by a function so that it is created while its own case runs, in the scope
    // the cases share. The expected number of calls is kept apart from the answer because true
    // says no more than "at least one".
    struct Case
    {
        const char* what;
        std::function<ScriptRef<api::GameObject>(UIScope&)> make;
        bool handled;
        size_t calls;
    };
    const Case cases[] = {
        { "no object", [](UIScope&) { return ScriptRef<api::GameObject>(); }, false, 0 },
        { "no handler of the kind",
          [](UIScope& s) {
              ScriptRef<api::GameObject> go = s.MakeObject("Target");
              AddHandler(go.Get(), Handlers().dropTarget);
              return go;
          },
          false, 0 },
        { "an inactive object",
          [](UIScope& s) {
              ScriptRef<api::GameObject> go = s.MakeObject("Target");
              AddHandler(go.Get(), Handlers().button);
              // GetEventList returns for an inactive object before it looks at the components, so
              // the button is not collected although it is itself enabled.
              go->SetActive(false);
              return go;
          },
          false, 0 },
        { "a disabled handler beside an enabled one",
          [](UIScope& s) {
              ScriptRef<api::GameObject> go = s.MakeObject("Target");
              // ShouldSendToComponent drops the disabled behaviour while the list is built. The
              // enabled one remains, which gives true with 1 call, not 2.
              AddHandler(go.Get(), Handlers().button)->set_enabled(false);
              AddHandler(go.Get(), Handlers().button);
              return go;
          },
          true, 1 },
        { "handlers of every kind and of clicks",
          [](UIScope& s) {
              ScriptRef<api::GameObject> go = s.MakeObject("Target");
              AddHandler(go.Get(), Handlers().all);
              AddHandler(go.Get(), Handlers().button);
              return go;
          },
          true, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptRef<api::GameObject> target = c.make(scope);
        // Without this the deliveries of an earlier case would be added to the size checked below.
        ClearReceived();
        ScriptRef<PointerEventData> data = PointerEventData::New(nullptr);
        EXPECT_EQ(c.handled, ExecuteEvents::Execute<IPointerClickHandler>(target.Get(), data.Get(), ExecuteEvents::get_pointerClickHandler()));
        EXPECT_EQ(c.calls, Received().size());
        // CanHandleEvent collects with the same GetEventList as Execute, so the two answers have
        // to agree, also for a null object.
        EXPECT_EQ(c.handled, ExecuteEvents::CanHandleEvent<IPointerClickHandler>(target.Get()));
    }
}

TEST(UIExecuteEvents, ARecordOfTheWrongTypeIsLoggedAsAnArgumentErrorNamingBothTypes)
{
    UIScope scope;
    ScriptRef<api::GameObject> target = scope.MakeObject("Target");
    AddHandler(target.Get(), Handlers().button);
    ScriptRef<BaseEventData> plain = BaseEventData::New(nullptr);
    LogCapture log;
    // The answer is true although no handler operation ran: one handler was collected, and the
    // type check fails later, inside the call for that handler.
    EXPECT_TRUE(ExecuteEvents::Execute<IPointerClickHandler>(target.Get(), plain.Get(), ExecuteEvents::get_pointerClickHandler()));
    EXPECT_TRUE(Received().empty());
    // An assertion that ends the test, because the first entry is read right after it.
    ASSERT_EQ(1u, log.Entries().size());
    const std::string& message = log.Entries()[0].message;
    EXPECT_NE(std::string::npos, message.find("ArgumentException")) << message;
    EXPECT_NE(std::string::npos, message.find("OrvexEngine.EventSystems.BaseEventData")) << message;
    EXPECT_NE(std::string::npos, message.find("OrvexEngine.EventSystems.PointerEventData")) << message;
}

TEST(UIExecuteEvents, NoRecordAtAllIsLoggedAsANullReferenceAndTheHandlerIsNotCalled)
{
    UIScope scope;
    ScriptRef<api::GameObject> target = scope.MakeObject("Target");
    AddHandler(target.Get(), Handlers().button);
    ClearReceived();
    LogCapture log;
    // A null record does not stop the collecting of handlers. The error arises in the call itself,
    // is caught there and logged, and the answer stays true.
    EXPECT_TRUE(ExecuteEvents::Execute<IPointerClickHandler>(target.Get(), nullptr, ExecuteEvents::get_pointerClickHandler()));
    EXPECT_TRUE(Received().empty());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("NullReferenceException")) << log.Entries()[0].message;
}

TEST(UIExecuteEvents, HierarchyDispatchStopsAtTheFirstObjectUpwardsThatHandlesTheKind)
{
    UIScope scope;
    ScriptRef<api::GameObject> top = scope.MakeObject("Top");
    ScriptRef<api::GameObject> middle = scope.MakeObject("Middle", top.Get());
    ScriptRef<api::GameObject> leaf = scope.MakeObject("Leaf", middle.Get());
    AddHandler(top.Get(), Handlers().dropTarget);
    AddHandler(middle.Get(), Handlers().dropTarget);
    // The leaf gets a handler of another kind, so the drop has to pass over an object that does
    // have handlers.
    AddHandler(leaf.Get(), Handlers().hover);
    ScriptRef<PointerEventData> data = PointerEventData::New(nullptr);

    ScriptRef<api::GameObject> handledBy = ExecuteEvents::ExecuteHierarchy<IDropHandler>(leaf.Get(), data.Get(), ExecuteEvents::get_dropHandler());
    EXPECT_EQ(middle.Get(), handledBy.Get());
    // One delivery in total: the walk goes Leaf, Middle and ends there, so Top gets nothing
    // although it could take the drop.
    EXPECT_EQ(std::vector<std::string>{ "Middle.OnDrop" }, Received());
    EXPECT_EQ(middle.Get(), ExecuteEvents::GetEventHandler<IDropHandler>(leaf.Get()).Get());
    // The search includes the object it starts from, so the leaf is its own answer here.
    EXPECT_EQ(leaf.Get(), ExecuteEvents::GetEventHandler<IPointerExitHandler>(leaf.Get()).Get());
    EXPECT_FALSE(ExecuteEvents::GetEventHandler<IScrollHandler>(leaf.Get()));
    // With no scroll handler on Leaf, Middle or Top the walk runs off the top and the result is a
    // null reference.
    EXPECT_FALSE(ExecuteEvents::ExecuteHierarchy<IScrollHandler>(leaf.Get(), data.Get(), ExecuteEvents::get_scrollHandler()));
}

TEST(UIExecuteEvents, ANullResultListIsAnArgumentError)
{
    UIScope scope;
    ScriptRef<api::GameObject> go = scope.MakeObject("Target");
    // The list is checked before the object, and outside the try block of Execute, so the error
    // reaches the caller instead of the log.
    const scriptapitest::Raised raised = scriptapitest::Catch([&] { ExecuteEvents::GetEventList<IDropHandler>(go.Get(), nullptr); });
    EXPECT_EQ("System.ArgumentNullException", raised.className);
}
