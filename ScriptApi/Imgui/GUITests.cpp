// GUI's shared state and simplest controls: the values it starts with, the refusal of skin and
// control calls outside a GUI pass, the default skin taking the place of a null one (its font
// the styles' default, the skin-changed callbacks run), the box's control ID taken on every
// event but drawn on repaint only, control IDs kept from pass to pass, and the default event.
#include "ScriptApi/Imgui/GUI.h"

#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Imgui/Testing/GUITestSupport.h"
#include "ScriptApi/Rendering/TextGenerator.h"

#include <functional>
#include <set>

namespace guitests
{
using namespace scriptapitest;
using namespace guitest;

int& SkinChanges()
{
    static int changes = 0;
    return changes;
}
void CountSkinChange() { ++SkinChanges(); }

ScriptRef<api::GUISkin::SkinChangedDelegate> SkinListener()
{
    ScriptClass* game = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "GUITests", "SkinListeners", nullptr, int32_t(sizeof(ScriptObject)));
    ScriptMethod* method = api::EnsureScriptMethod<&CountSkinChange>(game, "OnSkinChanged", 0);
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(api::GUISkin::SkinChangedDelegate::GetScriptClass(), nullptr, method);
    return ScriptRef<api::GUISkin::SkinChangedDelegate>(static_cast<api::GUISkin::SkinChangedDelegate*>(d.Get()));
}

int32_t GetID(int32_t hint) { return api::GUIUtility::GetControlID(hint, api::FocusType::Passive); }
} // namespace guitests

using namespace guitests;

TEST(ScriptApiGUI, StartsWithItsScrollStepNoHotTextFieldDistinctSeedsAndTheStepTimeNow)
{
    ApiScope scope;
    const int64_t before = api::GUI::GetNow().get_Ticks();
    api::GUI::StaticConstructor();
    const int64_t after = api::GUI::GetNow().get_Ticks();
    EXPECT_EQ(10.0f, api::GUI::get_scrollStepSize());
    EXPECT_EQ(-1, api::GUI::get_hotTextField());
    EXPECT_LE(before, api::GUI::get_nextScrollStepTime().get_Ticks());
    EXPECT_GE(after, api::GUI::get_nextScrollStepTime().get_Ticks());
    EXPECT_EQ(api::DateTimeKind::Local, api::GUI::get_nextScrollStepTime().get_Kind());
    ASSERT_TRUE(api::GUI::get_scrollViewStates());
    EXPECT_EQ(0, api::GUI::get_scrollViewStates()->m_Size);
    std::set<int32_t> seeds;
    for (int32_t kind = 0; kind < api::kGUIControlKindCount; ++kind)
        seeds.insert(api::GUI::GetControlKindHash(api::GUIControlKind(kind)));
    EXPECT_EQ(size_t(api::kGUIControlKindCount), seeds.size()) << "each kind seeds its own IDs";
}

TEST(ScriptApiGUI, SkinAndControlsOutsideAGUIPassRaiseAndDoNothing)
{
    ApiScope scope;
    // The current skin outlives a pass by design: a test that ran a pass before this one in the
    // same process may have left its skin current.
    api::GUISkin::ResetCurrent();
    RecordStyleDraws draws;
    ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
    ScriptRef<api::GUIContent> content = api::GUIContent::New(Text("Pot").Get());
    const int32_t before = MakeUniqueGUIControlID();
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        { "get skin", [] { api::GUI::get_skin(); } },
        { "set skin", [] { api::GUI::set_skin(nullptr); } },
        { "label", [&] { api::GUI::Label(api::Rect(0, 0, 10, 10), content.Get(), style.Get()); } },
        { "box", [&] { api::GUI::Box(api::Rect(0, 0, 10, 10), content.Get(), style.Get()); } },
        { "slider", [&] { api::GUI::Slider(api::Rect(0, 0, 10, 10), 0, 1, 0, 10, style.Get(), style.Get(), true, 0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Raised raised = Catch(c.call);
        EXPECT_EQ("System.ArgumentException", raised.className);
        EXPECT_EQ("You can only call GUI functions from inside OnGUI.", raised.message);
    }
    EXPECT_TRUE(DrawnStyles().empty());
    EXPECT_FALSE(api::GUISkin::get_current()) << "no skin was made current";
    EXPECT_EQ(before + 1, MakeUniqueGUIControlID()) << "no control ID was taken";
}

TEST(ScriptApiGUI, ANullSkinInsideAPassInstallsTheDefaultSkinItsFontAndRunsTheCallbacks)
{
    ApiScope scope;
    fonttest::FontScope font;
    SkinChanges() = 0;
    ScriptRef<api::GUISkin::SkinChangedDelegate> listener = SkinListener();
    api::GUISkin::add_skinChanged(listener.Get());
    BehaviourGUIState state;
    {
        GUIPass pass(state, api::EventType::Layout);
        api::GUI::ClearSkin(); // as BeginGUI does
        // A control without a style of its own reads the skin first: with none current it gets
        // the default skin's style, where an empty skin read would be a null reference.
        EXPECT_EQ("", Catch([] { api::GUI::Label(api::Rect(0, 0, 40, 10), Text("Pot").Get()); }).className);
        ScriptRef<api::GUISkin> defaultSkin = api::GUIUtility::GetDefaultSkin();
        ASSERT_TRUE(defaultSkin);
        EXPECT_EQ(defaultSkin.Get(), api::GUIUtility::GetDefaultSkin().Get()) << "one default skin for the process";
        EXPECT_EQ(defaultSkin.Get(), api::GUI::get_skin().Get()) << "the first access after BeginGUI takes the default skin";
        EXPECT_EQ(1, SkinChanges());
        defaultSkin->set_font(static_cast<api::Font*>(GetOrCreateScriptingWrapper(font.object)));
        EXPECT_EQ(font.object, GetDefaultGUIFontSetting()) << "the current skin's font is the styles' default";

        api::GUI::set_skin(nullptr);
        EXPECT_EQ(defaultSkin.Get(), api::GUI::get_skin().Get());
        EXPECT_EQ(defaultSkin.Get(), api::GUISkin::get_current().Get());
        EXPECT_EQ(font.object, GetDefaultGUIFontSetting());
        EXPECT_EQ(2, SkinChanges());

        // A skin of the game's own replaces it, font and all; without a font the styles fall back
        // to the built-in one.
        ScriptRef<api::GUISkin> own = api::ScriptableObject::CreateInstance<api::GUISkin>();
        ASSERT_TRUE(own);
        api::GUI::set_skin(own.Get());
        EXPECT_EQ(own.Get(), api::GUISkin::get_current().Get());
        EXPECT_EQ(nullptr, GetDefaultGUIFontSetting());
        EXPECT_EQ(3, SkinChanges());
    }
    api::GUISkin::remove_skinChanged(listener.Get());
}

TEST(ScriptApiGUI, ABoxTakesItsControlIDOnEveryEventAndDrawsOnRepaintWithIt)
{
    ApiScope scope;
    RecordStyleDraws draws;
    ScriptRef<api::GUIStyle> style = api::GUIStyle::New();
    ScriptRef<api::GUIContent> content = api::GUIContent::New(Text("Pot").Get());
    BehaviourGUIState state;
    int32_t layoutID = 0;
    {
        GUIPass pass(state, api::EventType::Layout);
        api::GUI::Box(api::Rect(5, 6, 70, 20), content.Get(), style.Get());
        layoutID = GetID(api::GUI::GetControlKindHash(api::GUIControlKind::Box));
    }
    EXPECT_TRUE(DrawnStyles().empty()) << "nothing drawn for a layout event";
    {
        GUIPass pass(state, api::EventType::Repaint);
        api::GUI::Box(api::Rect(5, 6, 70, 20), content.Get(), style.Get());
        EXPECT_EQ(layoutID, GetID(api::GUI::GetControlKindHash(api::GUIControlKind::Box))) << "the box took its ID first";
    }
    ASSERT_EQ(1u, DrawnStyles().size());
    EXPECT_EQ(style->m_Ptr, DrawnStyles()[0].style);
    EXPECT_EQ(70.0f, DrawnStyles()[0].position.get_width());
    EXPECT_NE(0, DrawnStyles()[0].controlID);
    EXPECT_NE(layoutID, DrawnStyles()[0].controlID);
    {
        GUIPass pass(state, api::EventType::Repaint);
        EXPECT_EQ("System.NullReferenceException", Catch([&] { api::GUI::Label(api::Rect(0, 0, 1, 1), content.Get(), nullptr); }).className);
    }
}

TEST(ScriptApiGUI, ControlsKeepTheirIDsFromPassToPassWhileOthersComeAndGo)
{
    ApiScope scope;
    BehaviourGUIState state;
    const int32_t a = 101, b = 202, c = 303;
    int32_t first[3] = {};
    {
        GUIPass pass(state, api::EventType::Layout);
        first[0] = GetID(a);
        first[1] = GetID(b);
        first[2] = GetID(c);
    }
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[1], first[2]);
    // Each pass's hints with the ID expected of each: a first-pass ID, or 0 for a new one.
    const struct
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> controls;
    } passes[] = {
        { "all three again", { { a, first[0] }, { b, first[1] }, { c, first[2] } } },
        { "the middle one hidden", { { a, first[0] }, { c, first[2] } } },
        // Its record stayed in the list: it takes its ID back.
        { "the middle one back", { { a, first[0] }, { b, first[1] }, { c, first[2] } } },
    };
    for (const auto& p : passes)
    {
        SCOPED_TRACE(p.name);
        GUIPass pass(state, api::EventType::Repaint);
        for (const auto& [hint, expected] : p.controls)
        {
            const int32_t id = GetID(hint);
            if (expected != 0)
                EXPECT_EQ(expected, id);
            else
                EXPECT_TRUE(id != first[0] && id != first[1] && id != first[2]) << id;
        }
    }
    // Outside a pass and in a nested pass every request is a new control.
    EXPECT_NE(GetID(a), GetID(a));
    GUIPass outer(state, api::EventType::Repaint);
    BehaviourGUIState inner;
    GetGUIDisplayState(0).BeginObjectOnGUI(inner);
    EXPECT_NE(GetID(a), GetID(a));
    GetGUIDisplayState(0).EndObjectOnGUI();
}

TEST(ScriptApiGUI, TheDefaultEventIsAnIgnoredEventOfDisplayZero)
{
    ApiScope scope;
    ScriptRef<ScriptObject> object = ScriptObjectNew(api::ScriptClassOf<api::Event>());
    ScriptMethod* constructor = FindScriptingMethodByName(object->m_Class, ".ctor", kSearchParameterless);
    ASSERT_NE(nullptr, constructor);
    ScriptMethodCall call(constructor, object.Get());
    call.Invoke();
    auto* event = static_cast<api::Event*>(object.Get());
    ASSERT_NE(nullptr, event->m_Ptr);
    const GUIEvent& record = *static_cast<GUIEvent*>(event->m_Ptr);
    EXPECT_EQ(kGUIEventIgnore, record.type);
    EXPECT_EQ(0, record.displayIndex);
    EXPECT_EQ(0.0f, record.mousePosition.x);
    EXPECT_EQ(0, record.button);
    EXPECT_EQ(nullptr, record.commandName);
}
