/*
 * Checks the update pass from outside by queueing recording elements, rendering the canvases and
 * comparing the ordered list of callbacks they received. ElementAtDepth builds the elements, each
 * event reads as the object's name, a dot and the operation, and Only narrows the list to matching
 * events. A hook set through OnReceive lets a test call the registry from inside a callback, which
 * is how re-entrant use is exercised. Stages 0 to 2 belong to layout and stages 3 and 4 to
 * graphics. The last test goes through the engine's own will-render call instead of the scope's
 * shortcut.
 */
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/ScriptLookupTables.h"
#include "Runtime/UI/CanvasFrameHooks.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace canvasupdateregistrytests
{
// An element on an object at the depth (the number of its ancestors) under a fresh chain.
ScriptRef<RecordingElement> ElementAtDepth(UIScope& scope, const std::string& name, int depth)
{
    ScriptRef<api::GameObject> parent;
    // For the name Three and depth 3 this makes ThreeParent0, ThreeParent1 and ThreeParent2, each
    // under the one before. Depth 0 skips the loop and leaves the parent null, so the element's
    // object is a root.
    for (int i = 0; i < depth; ++i)
        parent = scope.MakeObject((name + "Parent" + std::to_string(i)).c_str(), parent.Get());
    ScriptRef<api::GameObject> go = scope.MakeObject(name.c_str(), parent.Get());
    return AddElement(go.Get());
}

// Matches the text anywhere in an event and keeps the order, so callers include the dot, as in
// "Next.", to tie the match to an object's name.
std::vector<std::string> Only(const std::string& text)
{
    std::vector<std::string> kept;
    for (const std::string& event : Received())
        if (event.find(text) != std::string::npos)
            kept.push_back(event);
    return kept;
}
} // namespace canvasupdateregistrytests

using namespace canvasupdateregistrytests;

TEST(UICanvasUpdateRegistry, LayoutStagesRunShallowestFirstAndTheWholePassInStageOrder)
{
    UICoreScope scope;
    ScriptRef<RecordingElement> deep = ElementAtDepth(scope, "Three", 3);
    ScriptRef<RecordingElement> shallow = ElementAtDepth(scope, "One", 1);
    ScriptRef<RecordingElement> middle = ElementAtDepth(scope, "Two", 2);
    ScriptRef<RecordingElement> drawn = ElementAtDepth(scope, "Drawn", 0);
    // Queued as depths 3, 1, 2, so the expected order 1, 2, 3 can only come from the sort and not
    // from the order of registration.
    for (RecordingElement* e : { deep.Get(), shallow.Get(), middle.Get() })
        EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(e));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(middle.Get())) << "queued once";
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(drawn.Get()));
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(drawn.Get()));

    scope.RenderCanvases();
    // Every layout element finishes a stage before the next one starts, the LayoutComplete calls
    // follow stage 2, and the graphic stages come after all of them.
    const std::vector<std::string> expected = {
        "One.Rebuild:0", "Two.Rebuild:0", "Three.Rebuild:0", "One.Rebuild:1", "Two.Rebuild:1", "Three.Rebuild:1",
        "One.Rebuild:2", "Two.Rebuild:2", "Three.Rebuild:2", "One.LayoutComplete", "Two.LayoutComplete", "Three.LayoutComplete",
        "Drawn.Rebuild:3", "Drawn.Rebuild:4", "Drawn.GraphicUpdateComplete",
    };
    EXPECT_EQ(expected, Received());
    ClearReceived();
    scope.RenderCanvases();
    EXPECT_TRUE(Received().empty()) << "the queues are empty after a pass";
}

TEST(UICanvasUpdateRegistry, AGraphicRegistrationFromInsideTheGraphicStagesIsRefusedWithALoggedError)
{
    UICoreScope scope;
    ScriptRef<RecordingElement> element = ElementAtDepth(scope, "Drawn", 0);
    // Starts as true so that the test also fails if the hook never runs.
    bool accepted = true;
    // Asks for a graphic rebuild of the element from within its own first graphic stage, while it
    // is still queued.
    OnReceive() = [&](const std::string&, const char* operation, es::BaseEventData*) {
        if (std::string(operation) == "Rebuild:3")
            accepted = CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(element.Get());
    };
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element.Get());
    LogCapture log;
    scope.RenderCanvases();
    // The hook refers to locals of this test and must be gone before they are; clearing it here
    // also keeps it out of the second render.
    OnReceive() = nullptr;
    EXPECT_FALSE(accepted);
    // An assertion rather than an expectation, because the next checks read the first entry.
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_EQ(kLogTypeError, log.Entries()[0].type);
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("Drawn")) << "the error names the element";
    EXPECT_EQ((std::vector<std::string>{ "Drawn.Rebuild:3", "Drawn.Rebuild:4" }), Only("Rebuild")) << "no second rebuild";
    ClearReceived();
    scope.RenderCanvases();
    EXPECT_TRUE(Received().empty()) << "nor in the next pass";
}

TEST(UICanvasUpdateRegistry, AnElementThatFailsStageZeroStillGetsTheLaterStagesAndTheOthersRun)
{
    UICoreScope scope;
    // Depth 0 against depth 1 fixes the order: Failing is rebuilt first, so Other's events prove
    // that the stage went on after the exception.
    ScriptRef<RecordingElement> failing = ElementAtDepth(scope, "Failing", 0);
    ScriptRef<RecordingElement> other = ElementAtDepth(scope, "Other", 1);
    // Raises in stage 0 only, so the single log entry belongs to that one failure and stages 1 and
    // 2 run normally.
    OnReceive() = [&](const std::string& name, const char* operation, es::BaseEventData*) {
        if (name == "Failing" && std::string(operation) == "Rebuild:0")
            ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "layout went wrong", nullptr));
    };
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(failing.Get());
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(other.Get());
    LogCapture log;
    scope.RenderCanvases();
    OnReceive() = nullptr;
    const std::vector<std::string> expected = { "Failing.Rebuild:0", "Other.Rebuild:0", "Failing.Rebuild:1", "Other.Rebuild:1",
                                                "Failing.Rebuild:2", "Other.Rebuild:2", "Failing.LayoutComplete", "Other.LayoutComplete" };
    EXPECT_EQ(expected, Received());
    ASSERT_EQ(1u, log.Entries().size());
    EXPECT_NE(std::string::npos, log.Entries()[0].message.find("layout went wrong"));
    EXPECT_EQ(failing->get_transform()->GetInstanceID(), log.Entries()[0].instanceID) << "logged with the element's transform";
    // The failure is caught inside the stage loop, so the pass still reaches the point where it
    // resets its flag.
    EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
}

TEST(UICanvasUpdateRegistry, ElementsQueuedDuringAPassJoinTheStagesStillToCome)
{
    UICoreScope scope;
    ScriptRef<RecordingElement> first = ElementAtDepth(scope, "First", 0);
    ScriptRef<RecordingElement> late = ElementAtDepth(scope, "Late", 5);
    ScriptRef<RecordingElement> drawn = ElementAtDepth(scope, "Drawn", 0);
    ScriptRef<RecordingElement> next = ElementAtDepth(scope, "Next", 0);
    // Two requests come from layout stage 1 and one from graphic stage 3. Late joins the layout
    // queue while stage 1 is still walking it, and so misses only stage 0. Drawn enters the
    // graphic queue before its stages begin. Next reaches a layout queue that this pass has
    // already finished with.
    OnReceive() = [&](const std::string& name, const char* operation, es::BaseEventData*) {
        const std::string stage = operation;
        if (name == "First" && stage == "Rebuild:1")
        {
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(late.Get());
            CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(drawn.Get());
        }
        if (name == "Drawn" && stage == "Rebuild:3")
            CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(next.Get());
    };
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(first.Get());
    scope.RenderCanvases();
    EXPECT_EQ((std::vector<std::string>{ "Late.Rebuild:1", "Late.Rebuild:2" }), Only("Late.Rebuild")) << "from the current stage on";
    EXPECT_EQ((std::vector<std::string>{ "Drawn.Rebuild:3", "Drawn.Rebuild:4" }), Only("Drawn.Rebuild")) << "in the same pass";
    EXPECT_TRUE(Only("Next.").empty()) << "a layout request from the graphic stages waits";
    // Clears the first pass's events, so the last check sees just the pass that serves Next, now
    // with all three layout stages.
    ClearReceived();
    OnReceive() = nullptr;
    scope.RenderCanvases();
    EXPECT_EQ((std::vector<std::string>{ "Next.Rebuild:0", "Next.Rebuild:1", "Next.Rebuild:2", "Next.LayoutComplete" }), Received());
}

TEST(UICanvasUpdateRegistry, ADestroyedElementIsNeverRebuiltButToldItLeftTheQueue)
{
    UICoreScope scope;
    ScriptRef<RecordingElement> gone = ElementAtDepth(scope, "Gone", 0);
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(gone.Get());
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(gone.Get());
    // Destroys the native object while the test's reference keeps the script object, which can
    // therefore still receive its completion callbacks.
    DestroyObjectHighLevel(static_cast<::Object*>(gone->get_nativeObject()), true);
    ASSERT_TRUE(gone->IsDestroyed());
    scope.RenderCanvases();
    // Both callbacks come from the clean-up at the start of the pass, which goes through the
    // layout queue before the graphic one; no Rebuild appears.
    EXPECT_EQ((std::vector<std::string>{ "Gone.LayoutComplete", "Gone.GraphicUpdateComplete" }), Received());
}

TEST(UICanvasUpdateRegistry, UnregisteringDuringTheLayoutStagesIsRefusedForLayoutOnly)
{
    UICoreScope scope;
    ScriptRef<RecordingElement> element = ElementAtDepth(scope, "Element", 0);
    // Unregisters in the middle of stage 0, when only the layout flag is set.
    OnReceive() = [&](const std::string&, const char* operation, es::BaseEventData*) {
        if (std::string(operation) == "Rebuild:0")
            CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(element.Get());
    };
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(element.Get());
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element.Get());
    LogCapture log;
    scope.RenderCanvases();
    OnReceive() = nullptr;
    EXPECT_EQ(1u, log.Count("Element")) << "one refusal, naming the element";
    // GraphicUpdateComplete falls between stages 0 and 1 because leaving the graphic queue takes
    // effect inside the callback. The refused layout removal leaves the element queued for stages
    // 1 and 2.
    const std::vector<std::string> expected = { "Element.Rebuild:0", "Element.GraphicUpdateComplete", "Element.Rebuild:1",
                                                "Element.Rebuild:2", "Element.LayoutComplete" };
    EXPECT_EQ(expected, Received()) << "still rebuilt for layout, gone from the graphic queue";
}

namespace canvasupdateregistrytests
{
// A will-render callback that raises.
struct RaisingRenderProbe : es::UIBehaviour
{
    void WillRender() { ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "render went wrong", nullptr)); }
};

ScriptClass* RaisingRenderProbeClass()
{
    // A function-local static, so the script class is registered once however often the function
    // is called.
    static ScriptClass* klass = [] {
        ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* c = ScriptRegisterClass(image, "UITests", "RaisingRenderProbe", api::ScriptClassOf<es::UIBehaviour>(),
                                             int32_t(sizeof(RaisingRenderProbe)));
        ScriptBindNativeClass<RaisingRenderProbe>(c);
        es::RegisterClassOps(c, es::ClassOpsOf<RaisingRenderProbe>());
        // Registered by name so that the test can find the method and build a delegate from it.
        api::AddScriptMethod<&RaisingRenderProbe::WillRender>(c, "WillRender");
        return c;
    }();
    return klass;
}
} // namespace canvasupdateregistrytests

// Covers the route from the engine to the registry, and shows that a raising subscriber ends up in
// the log rather than in the engine's caller.
TEST(UICanvasUpdateRegistry, TheEnginesWillRenderCallRunsTheQueuedRebuildsAndLogsACallbackThatRaises)
{
    UICoreScope scope;
    ScriptRef<RecordingElement> element = ElementAtDepth(scope, "Drawn", 0);
    ScriptRef<api::GameObject> probeObject = scope.MakeObject("Probe");
    ScriptRef<RaisingRenderProbe> probe = AddComponentOf<RaisingRenderProbe>(probeObject.Get(), RaisingRenderProbeClass());
    ScriptRef<api::Canvas::WillRenderCanvases> raising =
        api::Canvas::WillRenderCanvases::Create(probe.Get(), api::FindOwnMethod(RaisingRenderProbeClass(), "WillRender", 0));
    // After the registry's own callback, which the scope made.
    api::Canvas::add_willRenderCanvases(raising.Get());
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(element.Get());
    // The engine's own call, as the player installs it: the script method through the lookup table.
    ::UI::SetWillRenderCanvasesScriptCall(&CallSendWillRenderCanvases);
    LogCapture log;
    // The exception must not leave the engine's call; the single log entry checked below is where
    // it shows up.
    EXPECT_NO_THROW(::UI::WillRenderCanvases());
    ::UI::SetWillRenderCanvasesScriptCall(nullptr);
    // The event outlives this test, so the probe is unsubscribed to keep it from raising in later
    // renders.
    api::Canvas::remove_willRenderCanvases(raising.Get());
    EXPECT_EQ((std::vector<std::string>{ "Drawn.Rebuild:3", "Drawn.Rebuild:4", "Drawn.GraphicUpdateComplete" }), Received());
    EXPECT_EQ(1u, log.Count("render went wrong"));
}
