// GUIUtility's shared control state: the hot control set from script is the engine's shared GUI
// state's, which the events' filter reads, and each control's state object is made with zero fields on first request, kept
// for later requests of its type and replaced by a request of another type.
#include "ScriptApi/Imgui/GUIUtility.h"

#include "Runtime/Bindings/PlatformInputServices.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace guiutilitytests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// A state class of two 32-bit fields after the object header.
ScriptClass* StateClass(const char* name)
{
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    if (ScriptClass* existing = ScriptClassFromName(image, "GUITests", name))
        return existing;
    return ScriptRegisterClass(image, "GUITests", name, nullptr, 24);
}

int32_t FieldAt(const ScriptObject* object, int32_t offset) { return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(object) + offset); }
} // namespace guiutilitytests

using namespace guiutilitytests;

TEST(ScriptApiGUIUtility, TheHotControlIsTheSharedGUIStates)
{
    ApiScope scope;
    EXPECT_EQ(0, api::GUIUtility::get_hotControl());
    api::GUIUtility::set_hotControl(17);
    EXPECT_EQ(17, GetGUIHotControl());
    EXPECT_EQ(17, api::GUIUtility::get_hotControl());
    // The events' filter sees it: on a disabled GUI a command event is ignored, unless a control
    // holds the pointer, when the controls get it as it is.
    ScriptRef<api::Event> event = api::Event::New(1);
    static_cast<GUIEvent*>(event->m_Ptr)->type = int32_t(api::EventType::ValidateCommand);
    GUIDisplayState& display = GetGUIDisplayState(1);
    display.enabled = 0;
    EXPECT_EQ(api::EventType::ValidateCommand, event->GetTypeForControl(3));
    SetGUIHotControl(0);
    EXPECT_EQ(api::EventType::Ignore, event->GetTypeForControl(3));
    display.enabled = 1;
    EXPECT_EQ(0, api::GUIUtility::get_hotControl());
}

TEST(ScriptApiGUIUtility, AControlsStateObjectIsMadeZeroOnceAndReplacedForAnotherType)
{
    ApiScope scope;
    ScriptTypeObject* drag = ScriptClassGetTypeObject(StateClass("DragState"));
    ScriptTypeObject* other = ScriptClassGetTypeObject(StateClass("OtherState"));
    EXPECT_FALSE(api::GUIStateObjects::QueryStateObject(drag, 41)) << "nothing before the first request";

    ScriptRef<ScriptObject> first = api::GUIStateObjects::GetStateObject(drag, 41);
    ASSERT_TRUE(first);
    EXPECT_EQ(0, FieldAt(first.Get(), 16));
    EXPECT_EQ(0, FieldAt(first.Get(), 20));
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(first.Get()) + 16) = 5;
    EXPECT_EQ(first.Get(), api::GUIStateObjects::GetStateObject(drag, 41).Get()) << "kept for the control";
    EXPECT_EQ(first.Get(), api::GUIStateObjects::QueryStateObject(drag, 41).Get());
    EXPECT_NE(first.Get(), api::GUIStateObjects::GetStateObject(drag, 42).Get()) << "one object per control";

    ScriptRef<ScriptObject> replaced = api::GUIStateObjects::GetStateObject(other, 41);
    ASSERT_TRUE(replaced);
    EXPECT_NE(first.Get(), replaced.Get());
    EXPECT_EQ(0, FieldAt(replaced.Get(), 16));
    EXPECT_FALSE(api::GUIStateObjects::QueryStateObject(drag, 41)) << "the control's object is of the other type now";

    bool raised = false;
    try
    {
        api::GUIStateObjects::GetStateObject(nullptr, 41);
    }
    catch (const ScriptExceptionError& error)
    {
        raised = error.GetException()->m_Class == ScriptGetCorlibClasses().argumentNullException;
    }
    EXPECT_TRUE(raised);
}

// The copy buffer is the process's own string: a shell clipboard, when one is installed, is never
// read or written through it.
TEST(ScriptApiGUIUtility, TheCopyBufferIsTheProcessStringAndNeverTheShellsClipboard)
{
    ApiScope scope;
    const core::string before = GetSystemCopyBuffer();
    const PlatformInputServices saved = GetPlatformInputServices();
    static std::string shell;
    shell = "on the desktop";
    PlatformInputServices withShell = saved;
    withShell.clipboardText = [] { return core::string(shell.c_str()); };
    withShell.setClipboardText = [](const core::string& text) { shell = text.c_str(); };
    SetPlatformInputServices(withShell);
    api::GUIUtility::set_systemCopyBuffer(ScriptStringNew("k\xC3\xA4se").Get());
    EXPECT_EQ("k\xC3\xA4se", Utf8(api::GUIUtility::get_systemCopyBuffer().Get()));
    EXPECT_EQ("k\xC3\xA4se", std::string(GetSystemCopyBuffer().c_str()));
    EXPECT_EQ("on the desktop", shell) << "the clipboard never changes";
    api::GUIUtility::set_systemCopyBuffer(nullptr);
    EXPECT_EQ("", Utf8(api::GUIUtility::get_systemCopyBuffer().Get())) << "null stores the empty text";
    SetPlatformInputServices(saved);
    SetSystemCopyBuffer(before);
}

TEST(ScriptApiGUIUtility, PopEventTakesTheQueuedKeyEventsInOrderWithTheirFields)
{
    ApiScope scope;
    GetGUIEventQueue().Clear();
    GUIEvent key;
    key.type = int32_t(api::EventType::KeyDown);
    key.keyCode = 97;
    key.character = u'\u00e4';
    key.modifiers = 3;
    GetGUIEventQueue().Push(key);
    GUIEvent command;
    command.type = int32_t(api::EventType::ExecuteCommand);
    command.SetCommandName("SelectAll");
    GetGUIEventQueue().Push(command);

    ScriptRef<api::Event> event = api::Event::New();
    ASSERT_TRUE(api::Event::PopEvent(event.Get()));
    EXPECT_EQ(api::EventType::KeyDown, event->get_rawType());
    EXPECT_EQ(97, event->get_keyCode());
    EXPECT_EQ(u'\u00e4', event->get_character());
    EXPECT_EQ(3, event->get_modifiers());
    EXPECT_EQ("", Utf8(event->get_commandName().Get()));
    ASSERT_TRUE(api::Event::PopEvent(event.Get()));
    EXPECT_EQ(api::EventType::ExecuteCommand, event->get_rawType());
    EXPECT_EQ("SelectAll", Utf8(event->get_commandName().Get()));
    EXPECT_FALSE(api::Event::PopEvent(event.Get()));
    EXPECT_EQ("SelectAll", Utf8(event->get_commandName().Get())) << "an empty queue leaves the event as it was";
}
