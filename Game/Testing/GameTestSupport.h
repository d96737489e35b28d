// Helpers for the game's tests: a running script host with the script API's classes and the
// game's script classes registered, and the managed instance of a behaviour added to a game
// object. One scope per test.
#pragma once

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"
#include "UI/Core/UICore.h"
#include "UI/Graphics/Text.h"

namespace gametest
{
// A script class of the game's assembly, by name (global namespace); null when not registered.
inline ScriptClass* GameClass(const char* name)
{
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", name);
}

class GameScope : public scriptapitest::ApiScope
{
public:
    GameScope()
    {
        // The rows' labels are canvas texts: the UI library's classes come before the game's.
        OrvexEngine::UI::RegisterUILibraryClasses();
        RegisterGameScriptClasses();
    }

    // A canvas text holding the text, as a label reference (no game object: the rows only read it).
    static ScriptRef<OrvexEngine::UI::Text> Label(const char* text)
    {
        ScriptRef<OrvexEngine::UI::Text> label = OrvexEngine::NewScriptObject<OrvexEngine::UI::Text>();
        label->m_Text = ScriptStringNew(text);
        return label;
    }

    // A new game object with a behaviour of the class; its script instance as T.
    template<class T>
    T* AddScript(ScriptClass* klass, bool active = true, ::GameObject** outGameObject = nullptr)
    {
        ::MonoBehaviour* behaviour = Add(klass, active, outGameObject);
        return static_cast<T*>(behaviour->GetInstance());
    }
};

// While alive, a loaded scene of that name is the active scene (the lobby's scenes decide what
// a room join means).
class ActiveSceneNamed
{
public:
    explicit ActiveSceneNamed(const char* name)
    {
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        m_Previous = scenes.GetActiveScene();
        const std::string path = std::string("Assets/") + name + ".orvex";
        m_Scene = scenes.CreateSceneForLoading(path.c_str(), "", 0);
        m_Scene->SetLoadingState(OrvexScene::kLoaded);
        scenes.SetActiveScene(m_Scene);
    }
    ~ActiveSceneNamed()
    {
        RuntimeSceneManager& scenes = GetRuntimeSceneManager();
        if (m_Previous != nullptr)
            scenes.SetActiveScene(m_Previous);
        else
            scenes.ClearActiveScene();
        scenes.UnloadScene(m_Scene);
    }

private:
    OrvexScene* m_Previous = nullptr;
    OrvexScene* m_Scene = nullptr;
};

using scriptapitest::Text;
using scriptapitest::Utf8;
} // namespace gametest
