// The immediate-mode GUI's internal calls: every one of the eight classes' calls resolves as a
// script-side wrapper resolves it, a call on an object without its native record raises
// NullReferenceException "GetRef", copying a style from nothing raises the same and leaks
// nothing, style states and offsets are copied into the right record, and the copy buffer is the
// process's own string.
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "Runtime/Bindings/PlatformInputServices.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/PlayerLoop/InputEvents.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace bindingstest;

namespace guibindingstests
{
// A script object of a handle class: its record pointer at +16, null until set.
ScriptRef<ScriptObject> HandleObject()
{
    // Static, so the class is registered on the first call and shared by all later handle objects.
    // An instance is the object header plus one pointer, just enough for the field that the handle
    // calls read and write.
    static ScriptClass* klass = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "GUIBindingsTests", "Handle", nullptr,
                                                    int32_t(sizeof(ScriptObject) + sizeof(void*)));
    return ScriptObjectNew(klass);
}
} // namespace guibindingstests

using namespace guibindingstests;

// Every name carries its full parameter list, as a wrapper would ask for it. The counts per class
// and in total guard the table itself: without them, a row lost from it would leave the test
// passing while it checked less.
TEST(GUIBindings, EveryCallOfTheEightGUIClassesResolves)
{
    BindingsScope host;
    struct Case
    {
        const char* className;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        { "Event",
          { "Init(System.Int32)", "Cleanup()", "get_rawType()", "get_type()", "set_type(OrvexEngine.EventType)", "GetTypeForControl(System.Int32)",
            "Internal_GetMousePosition(OrvexEngine.Vector2&)", "Internal_GetMouseDelta(OrvexEngine.Vector2&)", "get_modifiers()",
            "set_modifiers(OrvexEngine.EventModifiers)", "get_clickCount()", "get_character()", "set_character(System.Char)", "get_keyCode()",
            "set_keyCode(OrvexEngine.KeyCode)", "set_displayIndex(System.Int32)", "get_commandName()", "Internal_SetNativeEvent(System.IntPtr)",
            "Internal_Use()", "PopEvent(OrvexEngine.Event)" } },
        { "GUI",
          { "INTERNAL_set_contentColor(OrvexEngine.Color&)", "set_changed(System.Boolean)",
            "INTERNAL_CALL_DoLabel(OrvexEngine.Rect&,OrvexEngine.GUIContent,System.IntPtr)",
            "INTERNAL_CALL_DoButton(OrvexEngine.Rect&,OrvexEngine.GUIContent,System.IntPtr)", "get_usePageScrollbars()",
            "InternalRepaintEditorWindow()",
            "INTERNAL_CALL_Internal_DoWindow(System.Int32,System.Int32,OrvexEngine.Rect&,OrvexEngine.GUI/WindowFunction,OrvexEngine.GUIContent,"
            "OrvexEngine.GUIStyle,OrvexEngine.GUISkin,System.Boolean,OrvexEngine.Rect&)" } },
        { "GUILayoutUtility",
          { "INTERNAL_CALL_Internal_GetWindowRect(System.Int32,OrvexEngine.Rect&)", "INTERNAL_CALL_Internal_MoveWindow(System.Int32,OrvexEngine.Rect&)" } },
        { "GUISettings", { "Internal_GetCursorFlashSpeed()" } },
        { "GUIStyleState",
          { "Init()", "Cleanup()", "SetBackgroundInternal(OrvexEngine.Texture2D)", "GetBackgroundInternalFromDeserialization()",
            "GetBackgroundInternal()", "INTERNAL_set_textColor(OrvexEngine.Color&)" } },
        { "GUIStyle",
          { "Init()",
            "InitCopy(OrvexEngine.GUIStyle)",
            "Cleanup()",
            "get_name()",
            "set_name(System.String)",
            "INTERNAL_CALL_GetStyleStatePtr(OrvexEngine.GUIStyle,System.Int32,System.IntPtr&)",
            "AssignStyleState(System.Int32,System.IntPtr)",
            "INTERNAL_CALL_GetRectOffsetPtr(OrvexEngine.GUIStyle,System.Int32,System.IntPtr&)",
            "AssignRectOffset(System.Int32,System.IntPtr)",
            "get_imagePosition()",
            "set_imagePosition(OrvexEngine.ImagePosition)",
            "get_alignment()",
            "set_alignment(OrvexEngine.TextAnchor)",
            "get_wordWrap()",
            "set_wordWrap(System.Boolean)",
            "get_clipping()",
            "set_clipping(OrvexEngine.TextClipping)",
            "INTERNAL_get_contentOffset(OrvexEngine.Vector2&)",
            "INTERNAL_set_contentOffset(OrvexEngine.Vector2&)",
            "INTERNAL_get_Internal_clipOffset(OrvexEngine.Vector2&)",
            "INTERNAL_set_Internal_clipOffset(OrvexEngine.Vector2&)",
            "get_fixedWidth()",
            "set_fixedWidth(System.Single)",
            "get_fixedHeight()",
            "set_fixedHeight(System.Single)",
            "get_stretchWidth()",
            "set_stretchWidth(System.Boolean)",
            "get_stretchHeight()",
            "set_stretchHeight(System.Boolean)",
            "Internal_GetLineHeight(System.IntPtr)",
            "SetFontInternal(OrvexEngine.Font)",
            "GetFontInternalDuringLoadingThread()",
            "GetFontInternal()",
            "get_fontSize()",
            "set_fontSize(System.Int32)",
            "get_fontStyle()",
            "set_fontStyle(OrvexEngine.FontStyle)",
            "get_richText()",
            "set_richText(System.Boolean)",
            "Internal_Draw(OrvexEngine.GUIContent,OrvexEngine.Internal_DrawArguments&)",
            "INTERNAL_CALL_Internal_Draw2(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,System.Int32,System.Boolean)",
            "INTERNAL_CALL_SetMouseTooltip(OrvexEngine.GUIStyle,System.String,OrvexEngine.Rect&)",
            "INTERNAL_CALL_Internal_DrawPrefixLabel(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,System.Int32,System.Boolean)",
            "Internal_GetCursorFlashOffset()",
            "INTERNAL_CALL_Internal_DrawCursor(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,System.Int32,OrvexEngine.Color&)",
            "Internal_DrawWithTextSelection(OrvexEngine.GUIContent,OrvexEngine.Internal_DrawWithTextSelectionArguments&)",
            "SetDefaultFont(OrvexEngine.Font)",
            "INTERNAL_CALL_Internal_GetCursorPixelPosition(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,System.Int32,OrvexEngine.Vector2&)",
            "INTERNAL_CALL_Internal_GetCursorStringIndex(System.IntPtr,OrvexEngine.Rect&,OrvexEngine.GUIContent,OrvexEngine.Vector2&)",
            "Internal_GetNumCharactersThatFitWithinWidth(System.IntPtr,System.String,System.Single)",
            "Internal_CalcSize(System.IntPtr,OrvexEngine.GUIContent,OrvexEngine.Vector2&)",
            "INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,OrvexEngine.GUIContent,OrvexEngine.Vector2&,OrvexEngine.Vector2&)",
            "Internal_CalcHeight(System.IntPtr,OrvexEngine.GUIContent,System.Single)",
            "Internal_CalcMinMaxWidth(System.IntPtr,OrvexEngine.GUIContent,System.Single&,System.Single&)" } },
        { "GUIUtility",
          { "Internal_GetPixelsPerPoint()", "GetControlID(System.Int32,OrvexEngine.FocusType)",
            "INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,OrvexEngine.FocusType,OrvexEngine.Rect&)", "Internal_GetHotControl()",
            "Internal_SetHotControl(System.Int32)", "Internal_GetKeyboardControl()", "Internal_SetKeyboardControl(System.Int32)",
            "get_systemCopyBuffer()", "set_systemCopyBuffer(System.String)", "Internal_GetDefaultSkin(System.Int32)", "Internal_ExitGUI()",
            "Internal_GetGUIDepth()", "set_mouseUsed(System.Boolean)", "set_textFieldInput(System.Boolean)" } },
        { "GUIClip",
          { "INTERNAL_CALL_Internal_Push(OrvexEngine.Rect&,OrvexEngine.Vector2&,OrvexEngine.Vector2&,System.Boolean)", "Internal_Pop()" } },
    };
    // In the order of the table above, and 20 + 7 + 2 + 1 + 6 + 54 + 14 + 2 gives the 106 checked
    // at the end. Adding a name to the table means raising both its class's count and the total.
    const size_t expected[] = { 20, 7, 2, 1, 6, 54, 14, 2 };
    size_t total = 0;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.className);
        EXPECT_EQ(expected[i], c.names.size());
        for (const char* name : c.names)
        {
            // The first row gives "OrvexEngine.Event::Init(System.Int32)".
            const std::string full = std::string("OrvexEngine.") + c.className + "::" + name;
            SCOPED_TRACE(full);
            EXPECT_NE(nullptr, ResolveInternalCall(full.c_str()));
        }
        total += c.names.size();
    }
    EXPECT_EQ(106u, total);
}

// The object itself exists in every row and only its record pointer is null, so the raise must
// come from the absent record and not from a null receiver.
TEST(GUIBindings, ACallOnAnObjectWithoutItsRecordRaisesGetRef)
{
    BindingsScope host;
    ScriptRef<ScriptObject> bare = HandleObject();
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    // In the PopEvent row the record is looked up as the argument of the queue's Pop, so the raise
    // comes before Pop runs and no event leaves the queue.
    const Case cases[] = {
        { "an event whose Init never ran", [&] { Resolve<int32_t(ScriptObject*)>("OrvexEngine.Event::get_rawType()")(bare.Get()); } },
        { "PopEvent into an event without its record", [&] { Resolve<int32_t(ScriptObject*)>("OrvexEngine.Event::PopEvent(OrvexEngine.Event)")(bare.Get()); } },
        { "a style without its record", [&] { Resolve<float(ScriptObject*)>("OrvexEngine.GUIStyle::get_fixedWidth()")(bare.Get()); } },
        { "a style state without its record",
          [&] {
              // A valid colour, so that the receiver's record is the only thing the call can
              // object to.
              const ColorRGBA red(1, 0, 0, 1);
              Resolve<void(ScriptObject*, const ColorRGBA*)>("OrvexEngine.GUIStyleState::INTERNAL_set_textColor(OrvexEngine.Color&)")(bare.Get(), &red);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Raised r = Catch(c.call);
        EXPECT_TRUE(r.raised);
        EXPECT_EQ("System.NullReferenceException", r.className);
        EXPECT_EQ("GetRef", r.message);
    }
    // Cleanup of an object without a record does nothing.
    Resolve<void(ScriptObject*)>("OrvexEngine.Event::Cleanup()")(bare.Get());
}

// Making a record current puts it on the GUI state of the record's own display.
TEST(GUIBindings, ANativeEventBecomesCurrentOnItsOwnDisplay)
{
    // The receiver has its record on display 0 and the record handed over belongs to display 1. If
    // the call chose the display by its receiver, the record would turn up on display 0, which the
    // last two checks rule out.
    BindingsScope host;
    auto init = Resolve<void(ScriptObject*, int32_t)>("OrvexEngine.Event::Init(System.Int32)");
    auto cleanup = Resolve<void(ScriptObject*)>("OrvexEngine.Event::Cleanup()");
    auto setNative = Resolve<void(ScriptObject*, void*)>("OrvexEngine.Event::Internal_SetNativeEvent(System.IntPtr)");
    ScriptRef<ScriptObject> onFirst = HandleObject();
    ScriptRef<ScriptObject> onSecond = HandleObject();
    init(onFirst.Get(), 0);
    init(onSecond.Get(), 1);
    // Read from the script object's pointer field, where Init stored it. This raw address, not the
    // script object, is what the call takes as its System.IntPtr.
    GUIEvent* second = static_cast<GUIEvent*>(GetNativePointerField(onSecond.Get()));
    // The two labels must have different allocators, or the Contains check below could not tell
    // the GUI's memory from that of kMemNewDelete.
    ASSERT_NE(GetMemoryManager().GetAllocator(kMemEditorGui), GetMemoryManager().GetAllocator(kMemNewDelete));
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemEditorGui)->Contains(second)) << "the record is the GUI's memory";
    // Init asks for a block aligned to 16 bytes.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(second) % 16);
    setNative(onFirst.Get(), second);
    EXPECT_EQ(second, &GetGUIDisplayState(1).GetCurrentEvent());
    EXPECT_NE(second, &GetGUIDisplayState(0).GetCurrentEvent());
    cleanup(onFirst.Get());
    // The record is still current on display 1 here. Cleanup takes it off every display that
    // points at it before freeing it, so no display is left with a dead event.
    cleanup(onSecond.Get());
}

// The steps build on one source record: defaults after Init, a copy, a refused copy, assignment by
// index, the layout of the offsets, and clean-up. Later checks rely on values set or left alone
// earlier, so the steps can't be reordered freely.
TEST(GUIBindings, StylesCopyFieldByFieldAndCopyingNothingRaisesWithoutALeak)
{
    BindingsScope host;
    auto init = Resolve<void(ScriptObject*)>("OrvexEngine.GUIStyle::Init()");
    auto initCopy = Resolve<void(ScriptObject*, ScriptObject*)>("OrvexEngine.GUIStyle::InitCopy(OrvexEngine.GUIStyle)");
    auto cleanup = Resolve<void(ScriptObject*)>("OrvexEngine.GUIStyle::Cleanup()");
    ScriptRef<ScriptObject> source = HandleObject();
    init(source.Get());
    // A reference to the record itself, so the checks below see what the calls write into it. It
    // must not be used after the source is cleaned up.
    GUIStyleValue& original = *static_cast<GUIStyleValue*>(GetNativePointerField(source.Get()));
    EXPECT_TRUE(original.richText);
    EXPECT_TRUE(original.stretchWidth);
    EXPECT_FALSE(original.stretchHeight);
    // Opaque black is the text colour a new style starts with. The check on state 0 further down
    // relies on the same default.
    EXPECT_EQ(ColorRGBA(0, 0, 0, 1), original.states[5].textColor);
    // Name and size are set before the copy, so finding "pot" in it shows that current values are
    // taken and not the defaults.
    original.name = "pot";
    original.fontSize = 14;
    ScriptRef<ScriptObject> copy = HandleObject();
    initCopy(copy.Get(), source.Get());
    GUIStyleValue& copied = *static_cast<GUIStyleValue*>(GetNativePointerField(copy.Get()));
    EXPECT_EQ(core::string("pot"), copied.name);
    // Changing the copy must leave the source at 14; a record shared by both would read 20.
    copied.fontSize = 20;
    EXPECT_EQ(14, original.fontSize) << "the copy is its own record";

    ScriptRef<ScriptObject> target = HandleObject();
    // The raise has to come before the target gets a record. One made first and stored in the
    // target would show as a non-null pointer in the check that follows.
    const Raised r = Catch([&] { initCopy(target.Get(), nullptr); });
    EXPECT_EQ("GetRef", r.message);
    EXPECT_EQ(nullptr, GetNativePointerField(target.Get())) << "nothing was made";

    // A state record copied into state 3 (focused) and an offset into offset 2 (padding).
    auto stateInit = Resolve<void(ScriptObject*)>("OrvexEngine.GUIStyleState::Init()");
    auto setColour = Resolve<void(ScriptObject*, const ColorRGBA*)>("OrvexEngine.GUIStyleState::INTERNAL_set_textColor(OrvexEngine.Color&)");
    ScriptRef<ScriptObject> state = HandleObject();
    stateInit(state.Get());
    const ColorRGBA green(0, 1, 0, 1);
    setColour(state.Get(), &green);
    // The script side passes the state's record as a bare address. The values are copied into the
    // style, so the state object keeps its own record and has to free it itself below. State 0
    // staying black shows that only the state at the index was written.
    Resolve<void(ScriptObject*, int32_t, void*)>("OrvexEngine.GUIStyle::AssignStyleState(System.Int32,System.IntPtr)")(source.Get(), 3,
                                                                                                                        GetNativePointerField(state.Get()));
    EXPECT_EQ(green, original.states[3].textColor);
    EXPECT_EQ(ColorRGBA(0, 0, 0, 1), original.states[0].textColor);
    // Four different values, so that a mixed-up field would show: the third one is the top, which
    // the check below expects as 3. A local will do, as the call copies the values and does not
    // keep the address.
    RectOffsetValue offset{ 1, 2, 3, 4 };
    Resolve<void(ScriptObject*, int32_t, void*)>("OrvexEngine.GUIStyle::AssignRectOffset(System.Int32,System.IntPtr)")(source.Get(), 2, &offset);
    EXPECT_EQ(3, original.padding.m_Top);
    EXPECT_EQ(0, original.margin.m_Top) << "index 1 is the margin, 2 the padding";
    void* pointer = nullptr;
    Resolve<void(ScriptObject*, int32_t, void**)>("OrvexEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(OrvexEngine.GUIStyle,System.Int32,System.IntPtr&)")(
        source.Get(), 3, &pointer);
    // The call gives the address of the field inside the live record, not of a copy, so a write
    // through it changes the style.
    EXPECT_EQ(&original.overflow, pointer);
    // The four offsets lie in the record in index order, border, margin, padding, overflow, 16 bytes each.
    const char* at[4] = {};
    // The addresses are kept as char pointers so that the differences below count bytes. The
    // distances from the border must be 16, 32 and 48.
    for (int32_t index = 0; index < 4; ++index)
    {
        Resolve<void(ScriptObject*, int32_t, void**)>("OrvexEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(OrvexEngine.GUIStyle,System.Int32,System.IntPtr&)")(
            source.Get(), index, &pointer);
        at[index] = static_cast<const char*>(pointer);
    }
    EXPECT_EQ(16, at[1] - at[0]) << "the margin follows the border";
    EXPECT_EQ(32, at[2] - at[0]) << "then the padding";
    EXPECT_EQ(48, at[3] - at[0]) << "then the overflow";

    // Freed through its own class's call, since the local cleanup is the one for GUIStyle.
    Resolve<void(ScriptObject*)>("OrvexEngine.GUIStyleState::Cleanup()")(state.Get());
    cleanup(copy.Get());
    cleanup(source.Get());
    // Cleaning up must also null the pointer field, because that null is what tells the second
    // call that the record is gone.
    EXPECT_EQ(nullptr, GetNativePointerField(source.Get()));
    cleanup(source.Get()); // a second clean-up finds nothing to free
}

// The tooltip is set through a style but stored in the GUI state, so the test reads it back from
// the state.
TEST(GUIBindings, AStylesMouseTooltipKeepsItsTextAndScreenRectangle)
{
    BindingsScope host;
    auto init = Resolve<void(ScriptObject*)>("OrvexEngine.GUIStyle::Init()");
    auto cleanup = Resolve<void(ScriptObject*)>("OrvexEngine.GUIStyle::Cleanup()");
    auto setTooltip = Resolve<void(ScriptObject*, ScriptString*, const Rectf*)>(
        "OrvexEngine.GUIStyle::INTERNAL_CALL_SetMouseTooltip(OrvexEngine.GUIStyle,System.String,OrvexEngine.Rect&)");
    ScriptRef<ScriptObject> style = HandleObject();
    init(style.Get());
    GUIDisplayState& state = GetGUIState();
    ScriptRef<ScriptString> text = ScriptStringNew("raise");
    const Rectf rect(12.0f, 30.0f, 80.0f, 24.0f);
    setTooltip(style.Get(), text.Get(), &rect);
    // Compared by pointer and length as UTF-16, so the check does not depend on a terminator.
    EXPECT_EQ(std::u16string(u"raise"), std::u16string(state.mouseTooltip.text, size_t(state.mouseTooltip.length)));
    EXPECT_EQ(rect, state.mouseTooltipRect);
    // No text clears the tooltip and still takes the rectangle.
    const Rectf other(1.0f, 2.0f, 3.0f, 4.0f);
    // The rectangle differs from the first one, or a value left from the call before would pass
    // for the new one.
    setTooltip(style.Get(), nullptr, &other);
    EXPECT_EQ(0, state.mouseTooltip.length);
    EXPECT_EQ(other, state.mouseTooltipRect);
    // The tooltip belongs to the GUI state and not to the style, so it is cleared here by itself
    // instead of relying on the style's clean-up.
    state.SetMouseTooltip(nullptr, 0, Rectf());
    cleanup(style.Get());
}

// Without the built-in game skin in the resources, the default skin is an empty skin made once
// and kept (every skin mode gets the same one), not null: every OnGUI reading a style from
// GUI.skin would raise otherwise. In a child: the skin class is registered for the process.
TEST(GUIBindingsDeathTest, WithoutTheBuiltinSkinTheDefaultSkinIsOneEmptySkin)
{
    // In this style the child runs the test program anew instead of going on from a fork of the
    // parent, so it does not inherit what earlier tests set up in the process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code and its error stream, since a failed check inside it
    // would not be counted by the parent. It asks for the skin with modes 0 and 1 and prints
    // whether the first is a GUISkin and whether both are one object; the pattern demands 1 for
    // each.
    EXPECT_EXIT(
        {
            BindingsScope host;
            ScriptClass* skin = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "GUISkin");
            if (skin == nullptr)
            {
                // Registered only when the image has no such class yet. It derives from
                // ScriptableObject, and its instances are given the size of the test support's
                // Recorder.
                skin = ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngine", "GUISkin", EngineClass("ScriptableObject"),
                                           int32_t(sizeof(scripthosttest::Recorder)));
                // Done before the default skin is first asked for, so that the class already has
                // its script by then.
                CreateMonoScriptForClass(skin);
            }
            auto getDefault = Resolve<ScriptObject*(int32_t)>("OrvexEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)");
            ScriptRef<ScriptObject> first = Adopt(getDefault(0));
            ScriptRef<ScriptObject> again = Adopt(getDefault(1));
            const bool made = first && ScriptClassIsSubclassOf(first->m_Class, skin, true);
            std::fprintf(stderr, "[made %d same %d]", int(made), int(first.Get() == again.Get()));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[made 1 same 1\\]");
}

// Puts in clipboard functions that only count their calls, sends "dealer" through the setter and
// getter, and expects a count of 0. The last checks cover three fixed answers: 1 pixel per point,
// a cursor flash speed of 2, and page scrollbars on.
TEST(GUIBindings, TheCopyBufferRoundTripsWithoutEverTouchingTheShellsClipboard)
{
    BindingsScope host;
    // The buffer and the input services are process-wide, so both are saved here and put back at
    // the end, or later tests would meet this test's values.
    const core::string before = GetSystemCopyBuffer();
    const PlatformInputServices saved = GetPlatformInputServices();
    // Static, so that the lambdas below can reach it without a capture. The initialiser runs once
    // per process, hence the separate reset, which a repeated run of the test needs.
    static int clipboardCalls = 0;
    clipboardCalls = 0;
    // Starts from the saved services, so only the two clipboard entries differ.
    PlatformInputServices withShell = saved;
    // Returns a text other than "dealer", so a getter that read the shell's clipboard would fail
    // the comparison of the text as well as the count.
    withShell.clipboardText = [] {
        ++clipboardCalls;
        return core::string("the desktop's");
    };
    withShell.setClipboardText = [](const core::string&) { ++clipboardCalls; };
    SetPlatformInputServices(withShell);
    ScriptRef<ScriptString> text = ScriptStringNew("dealer");
    Resolve<void(ScriptString*)>("OrvexEngine.GUIUtility::set_systemCopyBuffer(System.String)")(text.Get());
    EXPECT_EQ("dealer", AdoptString(Resolve<ScriptString*()>("OrvexEngine.GUIUtility::get_systemCopyBuffer()")()));
    EXPECT_EQ(0, clipboardCalls);
    EXPECT_EQ(1.0f, Resolve<float()>("OrvexEngine.GUIUtility::Internal_GetPixelsPerPoint()")());
    EXPECT_EQ(2.0f, Resolve<float()>("OrvexEngine.GUISettings::Internal_GetCursorFlashSpeed()")());
    EXPECT_EQ(1, Resolve<int32_t()>("OrvexEngine.GUI::get_usePageScrollbars()")());
    SetPlatformInputServices(saved);
    SetSystemCopyBuffer(before);
}
