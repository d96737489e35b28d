// The panel state machine against the script host: loading the view, the open and close
// sequences with their presets (played through a recording double of the kit) and the view's
// hooks, a later open or close winning, the unload after closing, the remembered active flags,
// the layer, and the UI manager's panel stack.
#include "Game/UIFramework/Core/UIPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/TextResources.h"
#include "Game/UIFramework/Core/TweenPreset.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace uipaneltests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;

// The list is a function-local static, so it outlives the views and panels that write to it. The
// PanelFixture constructor clears it, which is why a case sees only the hooks of its own panel;
// compare it before building another fixture.
std::vector<std::string>& Hooks()
{
    static std::vector<std::string> hooks;
    return hooks;
}

std::string ArgumentText(ScriptObject* argument)
{
    // A null argument becomes "-", so an Open(nullptr) is recorded as "OnShow -" and stays
    // distinct from an empty text. Anything else is cast unchecked, so tests using this view must
    // pass a ScriptString or null.
    if (argument == nullptr)
        return "-";
    return Utf8(static_cast<ScriptString*>(argument));
}

// Records every hook with its argument (a text, or "-" for none).
struct RecordingView : ViewBehaviour
{
    // These methods hide the base's non-virtual ones and override nothing in C++ terms; the panel
    // reaches them only through the names registered in RecordingViewClass. A call through a
    // ViewBehaviour pointer would run the empty base version.
    void OnShow(ScriptObject* argument) { Hooks().push_back("OnShow " + ArgumentText(argument)); }
    void OnShown() { Hooks().push_back("OnShown"); }
    void OnHide(ScriptObject* argument) { Hooks().push_back("OnHide " + ArgumentText(argument)); }
    // The flag is true when the view is going to be unloaded later, so closeMode 1 gives "OnHidden
    // unloading" and the other closes in these cases give plain "OnHidden".
    void OnHidden(bool unloading) { Hooks().push_back(unloading ? "OnHidden unloading" : "OnHidden"); }
};

// Registers the class on the first call and finds it by name afterwards, because a new fixture
// asks for it in every case and a class should be registered once per image and name.
ScriptClass* RecordingViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "RecordingPanelView"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<RecordingView>(image, "", "RecordingPanelView", ViewBehaviourClass());
    // The names must match those of the base's hooks exactly and carry kScriptMethodVirtual, or
    // the runtime lookup would not reach the recorder. OnInit is not registered, so loading a view
    // leaves no entry in the list.
    api::AddScriptMethod<&RecordingView::OnShow>(klass, "OnShow", kScriptMethodVirtual);
    api::AddScriptMethod<&RecordingView::OnShown>(klass, "OnShown", kScriptMethodVirtual);
    api::AddScriptMethod<&RecordingView::OnHide>(klass, "OnHide", kScriptMethodVirtual);
    api::AddScriptMethod<&RecordingView::OnHidden>(klass, "OnHidden", kScriptMethodVirtual);
    return klass;
}

// The kit's operations replaced by a recorder of the targets, while alive.
struct RecordingKit
{
    // Kind index and target of the operations played, in order. The targets are plain pointers
    // that hold nothing, meant only for comparing with objects the test keeps alive.
    std::vector<std::pair<int, api::GameObject*>> calls;
    TweenPresetKit previous;
    RecordingKit()
    {
        TweenPresetKit kit;
        // Fills the slot of every kind, so no real tween runs whichever kind a preset has. The
        // lambdas capture this, so the recorder must stay at its address while the kit is
        // installed; i is captured by value so that each slot reports its own kind.
        for (int i = 0; i < kTweenKindCount; ++i)
            kit.operations[size_t(i)] = [this, i](api::GameObject* target, const GameKits::TweenArgs&) { calls.emplace_back(i, target); };
        previous = ReplaceTweenPresetKit(kit);
    }
    // Puts back the kit that was in place before, since the installed one points into this object
    // and would dangle after it.
    ~RecordingKit() { ReplaceTweenPresetKit(previous); }
};

// With frames of 0.02 s the open takes 25 frames and the close 15. The frame counts in the cases
// below are chosen against these numbers, so changing one of the three constants means checking
// them again.
constexpr float kOpenSeconds = 0.5f;
constexpr float kCloseSeconds = 0.3f;
constexpr double kFrame = 0.02;

// A panel with a recording view and an open and a close preset of known durations, whose view
// prefab (a root with an "Anchor" child) is stored under "UI/Panels/TestView".
struct PanelFixture
{
    // Declared first and therefore destroyed last: the references, the recording kit and the
    // stored resources go away while the scope they were made in still exists.
    GameScope scope;
    TextResources resources;
    RecordingKit kit;
    ScriptRef<api::GameObject> prefab;
    ScriptRef<api::GameObject> panelObject;
    UIPanel* panel = nullptr;

    PanelFixture()
    {
        // Must come before the view can receive a hook, so that entries of an earlier fixture do
        // not count for this one.
        Hooks().clear();
        prefab = scope.MakeObject("ViewPrefab");
        scope.MakeObject("Anchor", static_cast<::GameObject*>(prefab->get_nativeObject()));
        // The panel is given only "TestView" as its resourceName below, while the prefab is stored
        // under the full path; the folder part is added when the view is loaded.
        resources.AddObject("UI/Panels/TestView", static_cast<::GameObject*>(prefab->get_nativeObject()));
        ::GameObject* native = nullptr;
        panel = scope.AddScript<UIPanel>(UIPanelClass(), true, &native);
        panelObject = ScriptRef<api::GameObject>(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(native)));
        panel->resourceName = ScriptStringNew("TestView");
        // The view behaviour sits on the panel's own object and not on the prefab, so it is there
        // before a view is loaded and survives the view's unloading.
        bindingstest::AddScript(*native, RecordingViewClass());
        // The constructor's two presets are the first on the object. Since PlayPreset takes the
        // first match, a preset of the same name added later by a test never replaces them.
        AddPreset(GameLiterals::UIFramework::kPanelOpenPreset, 17, kOpenSeconds);
        AddPreset(GameLiterals::UIFramework::kPanelClosePreset, 17, kCloseSeconds);
    }

    // Adds a preset to the panel's own object, where PlayPreset looks. A negative seconds leaves
    // the duration argument out altogether, which is how a test gets the 2 s fallback; zero would
    // still be stored as a duration.
    TweenPreset* AddPreset(const char* name, int32_t kind, float seconds)
    {
        auto* preset = static_cast<TweenPreset*>(bindingstest::AddScript(*static_cast<::GameObject*>(panelObject->get_nativeObject()),
                                                                         api::ScriptClassOf<TweenPreset>())
                                                     ->GetInstance());
        preset->presetName = ScriptStringNew(name);
        preset->kind = kind;
        auto args = std::make_shared<GameKits::TweenArgs>();
        if (seconds >= 0.0f)
            args->Set(GameLiterals::UIFramework::kPanelDurationArg, GameKits::BoxFloat(seconds).Get());
        preset->SetArgs(args);
        return preset;
    }

    // Enough frames for a sequence of that many seconds (and the frame after it).
    void Wait(float seconds) { scope.Frames(int(seconds / kFrame) + 3, kFrame); }
    PanelState State() const { return panel->GetState(); }
    // The returned reference is a temporary at the call sites and lives until the end of the full
    // expression, which covers the Open or Close call. The routines take their argument as a
    // ScriptRef, so it stays held over their waits.
    ScriptRef<ScriptString> Arg(const char* text) { return ScriptStringNew(text); }
};
} // namespace uipaneltests

using namespace uipaneltests;

TEST(UIPanel, StateMachineCases)
{
    // A case drives a fresh panel through run, then its whole hook list and its final state are
    // compared. Comparing the complete list also catches a hook that is called twice or in the
    // wrong order.
    struct Case
    {
        const char* name;
        std::function<void(PanelFixture&)> run; // checks of its own inside
        std::vector<std::string> hooks;
        PanelState end;
    } cases[] = {
        { "a missing view prefab: false, stays Unloaded",
          [](PanelFixture& f) {
              // The name is changed before the first Open, as the view is loaded then and not when
              // the panel is created.
              f.panel->resourceName = ScriptStringNew("NoSuchView");
              LogCapture log;
              EXPECT_FALSE(f.panel->Open(nullptr));
              EXPECT_TRUE(log.Contains(GameLiterals::UIFramework::kPanelLoadViewFailed));
              EXPECT_TRUE(log.Contains(GameLiterals::UIFramework::kPanelNotLoaded));
              // Lets the time of an open sequence pass, so a routine started in spite of the
              // failure would show in the hooks or in the end state.
              f.Wait(kOpenSeconds);
              EXPECT_FALSE(f.panel->view);
          },
          {},
          PanelState::Unloaded },
        { "a full open then close",
          [](PanelFixture& f) {
              EXPECT_TRUE(f.panel->Open(f.Arg("a").Get()));
              EXPECT_EQ(f.State(), PanelState::Opening);
              EXPECT_EQ(Utf8(f.panel->view->get_name()), "TestView");
              EXPECT_TRUE(f.panel->anchor) << "the anchor is found under the view";
              // 25 frames less 5 are 20, or 0.4 s of the 0.5 s, so the routine must still be
              // waiting here.
              f.scope.Frames(int(kOpenSeconds / kFrame) - 5, kFrame);
              EXPECT_EQ(f.State(), PanelState::Opening) << "waits the open preset's duration";
              f.Wait(kOpenSeconds);
              EXPECT_EQ(f.State(), PanelState::Open);
              f.panel->Close(f.Arg("b").Get());
              EXPECT_EQ(f.State(), PanelState::Closing);
              f.Wait(kCloseSeconds);
              EXPECT_FALSE(f.panel->view->get_activeSelf());
          },
          { "OnShow a", "OnShown", "OnHide b", "OnHidden" },
          PanelState::Closed },
        { "a close before the open routine ends: OnShown once, from the close",
          [](PanelFixture& f) {
              f.panel->Open(f.Arg("a").Get());
              // Three frames are 0.06 s, well inside the open preset's 0.5 s, so the close finds
              // the panel Opening and has to run OnOpened itself.
              f.scope.Frames(3, kFrame);
              f.panel->Close(f.Arg("b").Get());
              EXPECT_EQ(f.State(), PanelState::Closing);
              // 0.8 s gives 40 + 3 = 43 frames, beyond the moment when the overtaken open routine
              // wakes. If that routine did not re-read the state, a second OnShown would be
              // recorded.
              f.Wait(kOpenSeconds + kCloseSeconds);
          },
          { "OnShow a", "OnShown", "OnHide b", "OnHidden" },
          PanelState::Closed },
        { "an open during Closing: OnHidden, then the open; the overtaken close does nothing more",
          [](PanelFixture& f) {
              f.panel->Open(f.Arg("a").Get());
              f.Wait(kOpenSeconds);
              f.panel->Close(f.Arg("b").Get());
              // Only 0.04 s of the 0.3 s close have passed, so the close routine is still waiting
              // when the panel is opened again. The open delivers the pending OnHidden itself,
              // before OnShow.
              f.scope.Frames(2, kFrame);
              EXPECT_TRUE(f.panel->Open(f.Arg("c").Get()));
              EXPECT_EQ(f.State(), PanelState::Opening);
              // Long enough for the old close routine to wake as well; had it gone on, the view
              // would be inactive and the state Closed.
              f.Wait(kOpenSeconds + kCloseSeconds);
              EXPECT_TRUE(f.panel->view->get_activeSelf());
          },
          { "OnShow a", "OnShown", "OnHide b", "OnHidden", "OnShow c", "OnShown" },
          PanelState::Open },
        { "opening an open panel plays the open again without a second OnShown",
          [](PanelFixture& f) {
              f.panel->Open(nullptr);
              f.Wait(kOpenSeconds);
              LogCapture log;
              EXPECT_TRUE(f.panel->Open(nullptr));
              EXPECT_TRUE(log.Contains(GameLiterals::UIFramework::kPanelAlreadyOpen));
              f.Wait(kOpenSeconds);
          },
          { "OnShow -", "OnShown", "OnShow -" },
          PanelState::Open },
        { "closing a panel that is not open does nothing",
          [](PanelFixture& f) {
              // Tried first in Unloaded and again in Loaded, the two states before a first open;
              // neither may record a hook or change the state.
              f.panel->Close(nullptr);
              f.panel->Load();
              EXPECT_EQ(f.State(), PanelState::Loaded);
              f.panel->Close(nullptr);
              f.Wait(kCloseSeconds);
          },
          {},
          PanelState::Loaded },
        { "closeMode 1: re-opened within the unload delay, the same view",
          [](PanelFixture& f) {
              f.panel->closeMode = 1;
              f.panel->unloadDelay = 1.0f;
              f.panel->Open(nullptr);
              f.Wait(kOpenSeconds);
              api::GameObject* first = f.panel->view.Get();
              f.panel->Close(nullptr);
              f.Wait(kCloseSeconds);
              EXPECT_EQ(f.State(), PanelState::Closed);
              // The close wait was 18 frames, 0.36 s, of which 0.3 s was the animation. With these
              // 10 frames the panel is roughly a quarter of a second into its 1 s unload delay.
              f.scope.Frames(10, kFrame);
              f.panel->Open(nullptr);
              // 103 frames, about 2 s, run past the time the unload was due, so an unload that was
              // still pending would have destroyed the view by now.
              f.Wait(2.0f);
              EXPECT_EQ(f.panel->view.Get(), first) << "the unload was cancelled";
          },
          { "OnShow -", "OnShown", "OnHide -", "OnHidden unloading", "OnShow -", "OnShown" },
          PanelState::Open },
        { "closeMode 1: without a re-open the view is destroyed and the next open makes a new one",
          [](PanelFixture& f) {
              f.panel->closeMode = 1;
              f.panel->unloadDelay = 1.0f;
              f.panel->Open(nullptr);
              f.Wait(kOpenSeconds);
              // Held by reference, unlike in the case above, because the view is destroyed: the
              // wrapper must stay alive for the checks, and the new view's wrapper then cannot
              // reuse its address.
              ScriptRef<api::GameObject> first = f.panel->view;
              f.panel->Close(nullptr);
              // 1.5 s gives 78 frames, 1.56 s, more than the 0.3 s close and the 1 s delay
              // together.
              f.Wait(kCloseSeconds + 1.2f);
              EXPECT_EQ(f.State(), PanelState::Unloaded);
              // The wrapper itself is not null; op_Implicit asks whether the engine object behind
              // it still exists.
              EXPECT_FALSE(api::Object::op_Implicit(first.Get()));
              EXPECT_TRUE(f.panel->Open(nullptr));
              EXPECT_TRUE(api::Object::op_Implicit(f.panel->view.Get()));
              EXPECT_NE(f.panel->view.Get(), first.Get());
              f.Wait(kOpenSeconds);
          },
          { "OnShow -", "OnShown", "OnHide -", "OnHidden unloading", "OnShow -", "OnShown" },
          PanelState::Open },
        { "HideNow: Closing at once, the view hidden, no hooks",
          [](PanelFixture& f) {
              f.panel->Load();
              // No frame runs after this, so the expected end state is the one HideNow leaves at
              // once, Closing and not Closed.
              f.panel->HideNow();
              EXPECT_FALSE(f.panel->view->get_activeSelf());
          },
          {},
          PanelState::Closing },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built inside the loop so that state, view, presets and pending coroutines of one case
        // cannot reach the next.
        PanelFixture f;
        c.run(f);
        EXPECT_EQ(Hooks(), c.hooks);
        EXPECT_EQ(f.State(), c.end);
    }
}

TEST(UIPanel, PresetsGiveTheSequenceItsDurationAndTarget)
{
    PanelFixture f;
    f.AddPreset("OnPanel", GameLiterals::UIFramework::kPanelPresetOnPanelKind, 0.25f);
    f.AddPreset("NoDuration", 17, -1.0f);
    f.AddPreset("Open", 17, 9.0f); // a second preset of the name: the first one wins
    // The anchor exists only once the view is loaded, and the check of the animated target below
    // needs it.
    f.panel->Load();
    EXPECT_FLOAT_EQ(f.panel->PlayPreset(ScriptStringNew("Open").Get()), kOpenSeconds);
    // An assertion that ends the test, because back() on an empty vector is undefined.
    ASSERT_FALSE(f.kit.calls.empty());
    EXPECT_EQ(f.kit.calls.back().second, f.panel->anchor.Get()) << "the anchor is animated";
    EXPECT_FLOAT_EQ(f.panel->PlayPreset(ScriptStringNew("OnPanel").Get()), 0.25f);
    EXPECT_EQ(f.kit.calls.back().second, f.panelObject.Get()) << "kind 37 animates the panel itself";
    EXPECT_FLOAT_EQ(f.panel->PlayPreset(ScriptStringNew("NoDuration").Get()), 2.0f);
    // Taken before the three lookups that must find nothing, so the count shows that no tween was
    // started as well as that the duration is 0.
    const size_t played = f.kit.calls.size();
    EXPECT_FLOAT_EQ(f.panel->PlayPreset(ScriptStringNew("open").Get()), 0.0f) << "names compare exactly";
    EXPECT_FLOAT_EQ(f.panel->PlayPreset(ScriptStringNew("").Get()), 0.0f);
    EXPECT_FLOAT_EQ(f.panel->PlayPreset(nullptr), 0.0f);
    EXPECT_EQ(f.kit.calls.size(), played);

    TweenPreset* wrong = f.AddPreset("Wrong", 17, -1.0f);
    auto args = std::make_shared<GameKits::TweenArgs>();
    // The argument is present but boxed as a double. Only a missing argument falls back to 2 s; a
    // wrong type raises, even where the number itself would be usable.
    args->Set(GameLiterals::UIFramework::kPanelDurationArg, GameKits::BoxDouble(1.0).Get());
    wrong->args = args;
    EXPECT_EQ(bindingstest::Catch([&] { f.panel->PlayPreset(ScriptStringNew("Wrong").Get()); }).className, "System.InvalidCastException");

    // No preset of the open name: the open sequence only yields a frame.
    f.panel->openPresetName = ScriptStringNew("Absent");
    f.panel->Open(nullptr);
    // A duration of 0 makes the routine wait for a frame only, so three frames are enough where
    // the usual preset would need 25.
    f.scope.Frames(3, kFrame);
    EXPECT_EQ(f.State(), PanelState::Open);
}

TEST(UIPanel, ReopeningRestoresTheFlagsSeenAtClosing)
{
    PanelFixture f;
    f.panel->Load(); // the view is the first child, which the open sequence hides for its delay
    ScriptRef<api::GameObject> extra = f.scope.MakeObject("Extra", static_cast<::GameObject*>(f.panelObject->get_nativeObject()));
    extra->SetActive(false);
    // No close has happened yet, so activeStates is null and there is nothing to restore; extra
    // keeps the inactive flag set above.
    f.panel->Open(nullptr);
    EXPECT_FALSE(extra->get_activeSelf()) << "first open: the prefab's flags stay";
    f.Wait(kOpenSeconds);
    // The flag is switched on before the close and off again after it. The two values differ so
    // that the check can tell the remembered flag from the one the object had just before
    // re-opening.
    extra->SetActive(true);
    f.panel->Close(nullptr);
    f.Wait(kCloseSeconds);
    extra->SetActive(false);
    f.panel->Open(nullptr);
    // Checked without running a frame: the flags are restored inside Open, not later by its
    // routine.
    EXPECT_TRUE(extra->get_activeSelf()) << "the flag seen at closing comes back";
    f.Wait(kOpenSeconds);
    EXPECT_TRUE(f.panel->view->get_activeSelf());
}

TEST(UIPanel, SetLayerClampsAndPlacesTheTarget)
{
    struct Case
    {
        int32_t layer;
        int32_t stored;
        // The formula is -10 x layer - 20 on the clamped layer: 3 gives -50, and 20 is stored as
        // 15 and gives -170. A negative layer is stored unchanged, yet its target goes to -170,
        // the same depth as layer 15.
        float z;
    } cases[] = { { 0, 0, -20.0f }, { 3, 3, -50.0f }, { 20, 15, -170.0f }, { -2, -2, -170.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        PanelFixture f;
        ScriptRef<api::GameObject> target = f.scope.MakeObject("Target");
        // x and y get values of their own so the test can show that only z is replaced.
        target->get_transform()->set_localPosition(api::Vector3(4.0f, 5.0f, 6.0f));
        f.panel->layer = c.layer;
        f.panel->SetLayer(target.Get());
        EXPECT_EQ(f.panel->layer, c.stored);
        const api::Vector3 at = target->get_transform()->get_localPosition();
        EXPECT_FLOAT_EQ(at.x, 4.0f);
        EXPECT_FLOAT_EQ(at.y, 5.0f);
        EXPECT_FLOAT_EQ(at.z, c.z);
    }
}

TEST(UIManager, OpensAndClosesPanelsById)
{
    PanelFixture f;
    UIManager* manager = UIManager::GetInstance();
    // The manager is a shared instance, so both lists are emptied first to keep the size checks
    // independent of earlier tests.
    manager->panels.clear();
    manager->openPanels.clear();
    manager->RegisterPanel(f.panel);
    manager->RegisterPanel(f.panel);
    EXPECT_EQ(manager->panels.size(), 1u);
    // Set after registering, and the panel is still found as 7 below: the manager compares the
    // panel's current id and keeps no copy from registration.
    f.panel->panelId = 7;
    {
        LogCapture log;
        manager->OpenPanel(8, nullptr);
        EXPECT_TRUE(log.Contains(std::string(GameLiterals::UIFramework::kManagerNoPanel) + "8"));
    }
    manager->OpenPanel(7, nullptr);
    manager->OpenPanel(7, nullptr);
    ASSERT_EQ(manager->openPanels.size(), 1u) << "a panel is on the stack once";
    f.Wait(kOpenSeconds);
    ScriptRef<OrvexEngine::GameObject> backdrop = f.scope.MakeObject("Backdrop");
    ScriptRef<OrvexEngine::GameObject> avatar = f.scope.MakeObject("Avatar");
    manager->backdrop = backdrop;
    manager->secondaryObject = avatar;
    manager->ClosePanel(7, nullptr);
    // The panel leaves the stack as soon as its close begins; it is still Closing here and its
    // animation has not finished.
    EXPECT_TRUE(manager->openPanels.empty());
    EXPECT_FALSE(backdrop->get_activeSelf()) << "closing a panel hides the backdrop";
    EXPECT_TRUE(avatar->get_activeSelf()) << "and leaves the header's avatar holder";
    // Clears the references to this test's objects, which the shared manager would otherwise keep
    // after the fixture is gone.
    manager->backdrop = nullptr;
    manager->secondaryObject = nullptr;
    EXPECT_EQ(f.State(), PanelState::Closing);
    f.Wait(kCloseSeconds);

    f.panel->resourceName = ScriptStringNew("NoSuchView");
    // Put back by hand so that the next open has to load a view again, and with the name set above
    // that load fails.
    f.panel->state = int32_t(PanelState::Unloaded);
    {
        LogCapture log;
        manager->OpenPanel(7, nullptr);
        EXPECT_TRUE(log.Contains(std::string(GameLiterals::UIFramework::kManagerOpenFailed) + "7"));
    }
    EXPECT_TRUE(manager->openPanels.empty()) << "a panel that did not open is not pushed";
    // The panel belongs to the fixture and goes away with it, so it must not stay registered in
    // the shared manager.
    manager->panels.clear();
}
