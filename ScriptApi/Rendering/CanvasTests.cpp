// The canvas's static will-render list: the engine's looked-up call reaches the listeners in the
// order they joined, a listener that left is not called, the forced update runs the same list,
// and a listener's exception stops the later ones and leaves through the call.
#include "ScriptApi/Rendering/Canvas.h"

#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/ScriptLookupTables.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace canvasapitests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// The record shared by all listeners, in the order they ran. It outlives a single test, so each
// test clears it before the calls it checks.
std::vector<std::string>& WillRenderCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Builds a static script method that records its label when it runs, and wraps it in a delegate.
// Methods are found again by label, and the raises flag is captured when the method is first
// added: a later request for the same label with another flag gets the earlier behaviour.
ScriptRef<api::Canvas::WillRenderCanvases> Listener(const char* label, bool raises = false)
{
    ScriptClass* k = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "WillRenderListeners", nullptr, 16);
    ScriptMethod* method = nullptr;
    for (ScriptMethod* m : k->methods)
        if (m->name == label)
            method = m;
    if (method == nullptr)
    {
        std::string name = label;
        // The lambda captures a std::string copy of the label, since it runs long after this
        // function has returned.
        method = ScriptAddMethod(k, label, {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic, [name, raises](void*, void**) {
            WillRenderCalls().push_back(name);
            // The label is recorded before the raise, so a failing listener still appears in the
            // record.
            if (raises)
                RaiseInvalidOperationException("rebuild failed");
            return ScriptRef<ScriptObject>();
        });
    }
    // The target is null because the method is static.
    return api::Canvas::WillRenderCanvases::Create(nullptr, method);
}

// What the engine does on a script domain's start: drop the old handles, look them up again.
void NewScriptDomain()
{
    GetScriptingClassCallbackLists().clear.Invoke();
    GetScriptingClassCallbackLists().build.Invoke();
}
} // namespace canvasapitests

using namespace canvasapitests;

TEST(ScriptApiCanvas, TheEnginesCallReachesTheListenersThatAreSubscribed)
{
    ApiScope scope;
    LogCapture log;
    NewScriptDomain();
    // The call used below goes through this handle, so the test stops here if the lookup did not
    // find it.
    ASSERT_NE(GetCanvasScriptMethods().sendWillRenderCanvases, nullptr);
    EXPECT_FALSE(log.Contains("Unable to find method SendWillRenderCanvases"));

    ScriptRef<api::Canvas::WillRenderCanvases> layout = Listener("layout");
    ScriptRef<api::Canvas::WillRenderCanvases> graphics = Listener("graphics");
    WillRenderCalls().clear();
    CallSendWillRenderCanvases(); // no listener: nothing runs
    EXPECT_TRUE(WillRenderCalls().empty());

    api::Canvas::add_willRenderCanvases(layout.Get());
    api::Canvas::add_willRenderCanvases(graphics.Get());
    CallSendWillRenderCanvases();
    api::Canvas::ForceUpdateCanvases();
    // Two names for the engine's call, then the same two for the forced update, each time in the
    // order of joining.
    EXPECT_EQ(WillRenderCalls(), (std::vector<std::string>{ "layout", "graphics", "layout", "graphics" }));

    WillRenderCalls().clear();
    api::Canvas::remove_willRenderCanvases(layout.Get());
    CallSendWillRenderCanvases();
    EXPECT_EQ(WillRenderCalls(), (std::vector<std::string>{ "graphics" }));
    // The callback list is static, so a listener left in it would also run in the tests that
    // follow.
    api::Canvas::remove_willRenderCanvases(graphics.Get());
    WillRenderCalls().clear();
    CallSendWillRenderCanvases();
    EXPECT_TRUE(WillRenderCalls().empty());
}

TEST(ScriptApiCanvas, AListenersExceptionStopsTheLaterOnesAndLeavesTheForcedUpdate)
{
    ApiScope scope;
    ScriptRef<api::Canvas::WillRenderCanvases> failing = Listener("failing", true);
    ScriptRef<api::Canvas::WillRenderCanvases> later = Listener("later");
    api::Canvas::add_willRenderCanvases(failing.Get());
    api::Canvas::add_willRenderCanvases(later.Get());
    WillRenderCalls().clear();
    // Catch holds the exception, so the two removals below still run and the failing listener does
    // not stay in the static list.
    Raised r = Catch([] { api::Canvas::ForceUpdateCanvases(); });
    api::Canvas::remove_willRenderCanvases(failing.Get());
    api::Canvas::remove_willRenderCanvases(later.Get());
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.className, "System.InvalidOperationException");
    // The later listener had joined but is missing from the record: the chain ended at the
    // exception.
    EXPECT_EQ(WillRenderCalls(), (std::vector<std::string>{ "failing" }));
}

TEST(ScriptApiCanvas, AListenerOfAnotherDelegateTypeIsRefused)
{
    ApiScope scope;
    // This delegate type also takes no arguments and returns nothing, so the refusal can only rest
    // on the type itself and not on the signature.
    ScriptClass* other = ScriptRegisterDelegateType(ScriptRegisterImage("Assembly-CSharp.dll"), "", "OtherCallback", {},
                                                    ScriptTypeOf(ScriptGetCorlibClasses().voidClass), nullptr);
    ScriptRef<api::Canvas::WillRenderCanvases> listener = Listener("stranger");
    // The method of a valid listener is reused, which leaves the delegate's class as the only
    // difference.
    ScriptRef<ScriptDelegate> stranger = ScriptDelegateCreate(other, nullptr, listener->m_Method);
    // The cast only satisfies the C++ parameter type. The object keeps its own script class, which
    // the add checks at run time.
    Raised r = Catch([&] { api::Canvas::add_willRenderCanvases(static_cast<api::Canvas::WillRenderCanvases*>(stranger.Get())); });
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.className, "System.InvalidCastException");
    WillRenderCalls().clear();
    // No listener runs, so the refused delegate did not enter the chain.
    api::Canvas::SendWillRenderCanvases();
    EXPECT_TRUE(WillRenderCalls().empty());
}
