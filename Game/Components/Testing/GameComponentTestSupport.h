// The shared components' tests: components added by class name, a scratch preferences store,
// the screen orientation the components ask for, and canvas buttons with an image and a text.
#pragma once

#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Platform/Foundation/UserDefaults.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Input/Input.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace gamecomponenttest
{
template<class T>
ScriptRef<T> Add(OrvexEngine::GameObject* go, const char* className)
{
    return componenttest::ComponentScope::AddGameComponent<T>(go, className);
}

// The player preferences in a folder of their own while alive.
class ScratchPreferences
{
public:
    ScratchPreferences()
    {
        char pattern[] = "/tmp/orvex-components-XXXXXX";
        m_Folder = mkdtemp(pattern) ? pattern : "/tmp";
        foundation::UserDefaults::Standard().SetFolder(m_Folder);
    }
    ~ScratchPreferences()
    {
        foundation::UserDefaults::Standard().SetFolder(m_Folder + "/unused");
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

private:
    std::string m_Folder;
};

// Every orientation asked of the engine while alive, in order.
class OrientationRequests
{
public:
    static constexpr const char* kCall = "OrvexEngine.Screen::set_orientation(OrvexEngine.ScreenOrientation)";
    using Slot = OrvexEngine::InternalCallSlot<"OrvexEngine.Screen::set_orientation(OrvexEngine.ScreenOrientation)", void(int32_t)>;

    OrientationRequests()
    {
        Asked().clear();
        m_Real = ScriptResolveInternalCall(kCall);
        scriptapitest::FakeNative(kCall, &Record);
        Slot::s_Function.store(nullptr);
    }
    ~OrientationRequests()
    {
        RegisterInternalCall(kCall, m_Real);
        Slot::s_Function.store(nullptr);
    }
    static std::vector<int32_t>& Asked()
    {
        static std::vector<int32_t> asked;
        return asked;
    }

private:
    static void Record(int32_t orientation) { Asked().push_back(orientation); }
    const void* m_Real = nullptr;
};

// A button object under the parent: an image, and a first child with a text.
inline ScriptRef<OrvexEngine::GameObject> MakeButton(componenttest::ComponentScope& scope, const char* name, OrvexEngine::GameObject* parent)
{
    ScriptRef<OrvexEngine::GameObject> button = scope.MakeRectObject(name, parent);
    button->AddComponent<OrvexEngine::UI::Image>();
    ScriptRef<OrvexEngine::GameObject> label = scope.MakeRectObject("Text", button.Get());
    label->AddComponent<OrvexEngine::UI::Text>();
    return button;
}
} // namespace gamecomponenttest
