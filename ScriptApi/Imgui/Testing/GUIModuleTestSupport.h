// Helpers for the immediate-mode GUI's dispatch tests: the GUI module running for the scope,
// behaviours whose OnGUI runs a test's action (with or without a display mask), events queued as
// the input manager queues them, and frames (the queued input, then one repaint per display).
#pragma once

#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUITargetAttribute.h"
#include "ScriptApi/Input/SendMouseEvents.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <functional>
#include <map>

namespace guimoduletest
{
namespace api = OrvexEngine;

// What each behaviour's OnGUI does, by the behaviour's instance ID.
inline std::map<int32_t, std::function<void()>>& Actions()
{
    static std::map<int32_t, std::function<void()>> actions;
    return actions;
}

inline void RunAction(void* target)
{
    const int32_t id = GetInstanceIDOfWrapper(static_cast<ScriptObject*>(target));
    const auto found = Actions().find(id);
    if (found != Actions().end() && found->second)
        found->second();
}

// A behaviour class whose OnGUI runs the instance's action; a mask other than -1 puts a
// GUITargetAttribute of it on OnGUI.
inline ScriptClass* DrawerClass(const char* name, int32_t displayMask = -1)
{
    ScriptImage* image = ScriptRegisterImage("Assembly-CSharp.dll");
    if (ScriptClass* existing = ScriptClassFromName(image, "GUIModuleTests", name))
        return existing;
    ScriptClass* klass = ScriptRegisterClass(image, "GUIModuleTests", name, api::ScriptClassOf<api::MonoBehaviour>(), int32_t(sizeof(api::MonoBehaviour)));
    ScriptMethod* onGUI = ScriptAddMethod(klass, "OnGUI", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void* target, void**) {
        RunAction(target);
        return ScriptRef<ScriptObject>();
    });
    if (displayMask != -1)
        api::GUITargetAttribute::ApplyTo(onGUI, api::GUITargetAttribute::New(displayMask).Get());
    return klass;
}

// The script API's host with the GUI module started for the scope (and an input manager, as the
// player has, unless one runs already).
class GUIModuleScope : public scriptapitest::ApiScope
{
public:
    GUIModuleScope()
    {
        if (GetInputManagerIfExists() == nullptr)
        {
            m_InputManager = Object::Produce<InputManager>();
            SetGameManager(kInputManagerSlot, m_InputManager);
        }
        InitializeIMGUIModule();
        GetGUIEventQueue().Clear();
        SetGUIHotControl(0);
        Actions().clear();
    }
    ~GUIModuleScope()
    {
        // The frame's mouse-event pass, as the player runs it after the GUI: a mouse event the GUI
        // used does not outlive the scope.
        api::SendMouseEvents::DoSendMouseEvents(1);
        GetGUIEventQueue().Clear();
        Actions().clear();
        CleanupIMGUIModule();
        SetGUIHotControl(0);
        if (m_InputManager != nullptr)
            Object::DestroyAndFree(m_InputManager);
    }

    // A behaviour of the class whose OnGUI runs the action.
    MonoBehaviour* AddDrawer(std::function<void()> action, ScriptClass* klass = nullptr)
    {
        MonoBehaviour* behaviour = Add(klass != nullptr ? klass : DrawerClass("Drawer"));
        Actions()[behaviour->GetInstanceID()] = std::move(action);
        return behaviour;
    }

    static void Queue(int64_t type, Vector2f mouse, int32_t display = 0, uint16_t character = 0, uint16_t keyCode = 0, int32_t clickCount = 1)
    {
        GUIEvent event(display);
        event.type = type;
        event.mousePosition = mouse;
        event.character = character;
        event.keyCode = keyCode;
        event.clickCount = clickCount;
        GetGUIEventQueue().Push(event);
    }
    // The frame's GUI: the queued input events, then the repaint of the display; the queue is
    // emptied as the end of a frame does.
    static void Frame(int32_t display = 0)
    {
        ProcessGUIInputEvents();
        GetGUIEventQueue().Clear();
        RepaintDisplay(display);
    }
    static GUIDisplaySlot& Slot(int32_t display = 0) { return GetGUIManager()->GetSlot(display); }

private:
    InputManager* m_InputManager = nullptr;
};

// The type of the event the running OnGUI sees (unfiltered).
inline api::EventType CurrentType() { return api::Event::get_current()->get_rawType(); }
} // namespace guimoduletest
