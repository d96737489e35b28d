// The three singleton bases through which the game reaches its services: PersistentSingleton
// (a behaviour found in the loaded scenes or created and kept across scene loads),
// LazySingleton (a plain object made on first use) and SceneSingleton (a behaviour of one scene
// that registers itself when it wakes). A service derives from the base over itself. State is
// per type argument; the bases have no instance fields. Main thread (the persistent lookup also
// serialises other threads through its lock).
#pragma once

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Object.h"

#include <mutex>
#include <string>

namespace Game
{
// The managed class name of a script class (the "type name" the bases use in names and lines).
std::string ScriptTypeName(const ScriptClass* klass);
// One error line through the script-side error log.
void LogScriptError(const std::string& text);

template<class T>
class PersistentSingleton : public OrvexEngine::MonoBehaviour
{
public:
    // Finds or creates the instance; never null in normal operation.
    static T* GetInstance()
    {
        std::lock_guard<std::recursive_mutex> guard(s_Lock);
        if (OrvexEngine::Object::op_Equality(s_Instance.ref.Get(), nullptr))
        {
            ScriptClass* klass = OrvexEngine::ScriptClassOf<T>();
            ScriptTypeObject* type = ScriptClassGetTypeObject(klass);
            s_Instance.ref = OrvexEngine::CastResult<T>(OrvexEngine::Object::FindObjectOfType(type));
            ScriptRef<ScriptArray> all = OrvexEngine::Object::FindObjectsOfType(type);
            if ((all.Get() == nullptr || ScriptArrayLength(all.Get()) == 0) && OrvexEngine::Object::op_Equality(s_Instance.ref.Get(), nullptr))
            {
                const std::string name =
                    std::string(GameLiterals::UIFramework::kPersistentObjectPrefix) + ScriptTypeName(klass) + GameLiterals::UIFramework::kPersistentObjectSuffix;
                ScriptRef<OrvexEngine::GameObject> go = OrvexEngine::GameObject::New(ScriptStringNew(name.c_str()).Get());
                s_Instance.ref = go->AddComponent<T>();
                OrvexEngine::Object::DontDestroyOnLoad(s_Instance.ref.Get());
            }
        }
        return s_Instance.ref.Get();
    }

    // True when the stored instance is a live object; takes no lock, creates nothing.
    static bool HasInstance() { return OrvexEngine::Object::op_Inequality(s_Instance.ref.Get(), nullptr); }

    // Names this component's game object after T (registered as an engine message of T).
    void NameObjectAfterType()
    {
        ScriptRef<OrvexEngine::GameObject> go = get_gameObject();
        if (go)
            go->set_name(ScriptStringNew(ScriptTypeName(OrvexEngine::ScriptClassOf<T>()).c_str()).Get());
    }

private:
    static inline ScriptStatic<T> s_Instance; // never released at exit: the runtime may be gone
    static inline std::recursive_mutex s_Lock;
};

// Registers the engine message that names a persistent singleton's object after its type
// ("Reset", the message a component receives when it is first added in the editor).
template<class T>
void AddPersistentSingletonMessages(ScriptClass* klass)
{
    ScriptAddVoidMethod<PersistentSingleton<T>, &PersistentSingleton<T>::NameObjectAfterType>(klass, "Reset");
}

template<class T>
class LazySingleton
{
public:
    static T* GetInstance()
    {
        if (s_Instance == nullptr)
            s_Instance = new T();
        return s_Instance;
    }

private:
    static inline T* s_Instance = nullptr; // never released: lives for the run
};

template<class T>
class SceneSingleton : public OrvexEngine::MonoBehaviour
{
public:
    // The registered instance, or null with one error line.
    static T* GetInstance()
    {
        if (OrvexEngine::Object::op_Equality(s_Instance.ref.Get(), nullptr))
            LogScriptError(GameLiterals::UIFramework::kSceneSingletonMissing + ScriptTypeName(OrvexEngine::ScriptClassOf<T>()));
        return s_Instance.ref.Get();
    }

    // The registered instance or null, without a line (teardown paths).
    static T* FindInstance()
    {
        return OrvexEngine::Object::op_Equality(s_Instance.ref.Get(), nullptr) ? nullptr : s_Instance.ref.Get();
    }

    static bool HasInstance()
    {
        if (OrvexEngine::Object::op_Equality(s_Instance.ref.Get(), nullptr))
        {
            LogScriptError(GameLiterals::UIFramework::kSceneSingletonHasNone + ScriptTypeName(OrvexEngine::ScriptClassOf<T>()));
            return false;
        }
        return true;
    }

    // When the component wakes: the first live object of T becomes the instance; later ones are
    // ignored. An object that is not a T raises the invalid-cast error.
    void RegisterInstance()
    {
        ScriptClass* wanted = OrvexEngine::ScriptClassOf<T>();
        if (!ScriptClassIsSubclassOf(m_Class, wanted, true))
            OrvexEngine::RaiseInvalidCast(m_Class, wanted);
        if (OrvexEngine::Object::op_Equality(s_Instance.ref.Get(), nullptr))
            s_Instance.ref = ScriptRef<T>(static_cast<T*>(this));
    }

    // When the component is destroyed: forgets it only when it is the instance.
    void ClearInstance()
    {
        if (s_Instance.ref.Get() == static_cast<T*>(this))
            s_Instance.ref = nullptr;
    }

private:
    static inline ScriptStatic<T> s_Instance; // never released at exit: the runtime may be gone
};
} // namespace Game
