// Helpers for the bindings' tests: a running script host with every binding registered, calls
// resolved by name with their parameter lists as script-side wrappers resolve them, managed
// exceptions caught with their class and text, and managed objects of native ones.
#pragma once

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace bindingstest
{
// Resolves "OrvexEngine.Class::Method(Parameter types)" the way a script-side wrapper does.
template<class Signature>
Signature* Resolve(const char* nameWithParameters)
{
    const void* function = ResolveInternalCall(nameWithParameters);
    EXPECT_NE(function, nullptr) << nameWithParameters;
    return reinterpret_cast<Signature*>(const_cast<void*>(function));
}

struct Raised
{
    bool raised = false;
    std::string className; // "System.NullReferenceException"
    std::string message;
};

template<class F>
Raised Catch(F&& f)
{
    Raised r;
    try
    {
        f();
    }
    catch (const ScriptExceptionError& error)
    {
        const ScriptException* e = error.GetException().Get();
        r.raised = true;
        r.className = e->m_Class->nameSpace + "." + e->m_Class->name;
        r.message = ScriptStringToUtf8(e->m_Message.Get());
    }
    return r;
}

// A managed result with the caller's reference taken over.
inline ScriptRef<ScriptObject> Adopt(ScriptObject* object)
{
    return ScriptRef<ScriptObject>::Adopt(object);
}
inline std::string AdoptString(ScriptString* string)
{
    ScriptRef<ScriptString> held = ScriptRef<ScriptString>::Adopt(string);
    return held ? ScriptStringToUtf8(held.Get()) : std::string("<null>");
}

inline ScriptObject* Managed(Object* object)
{
    return GetOrCreateScriptingWrapper(object);
}

inline ScriptObject* TypeOf(ScriptClass* klass)
{
    return ScriptClassGetTypeObject(klass);
}

inline ScriptClass* EngineClass(const char* name)
{
    return ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", name);
}

// A script behaviour of the class on the game object.
inline MonoBehaviour* AddScript(GameObject& go, ScriptClass* klass)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(go, MonoBehaviour::GetTypeStatic()));
    behaviour->SetScriptClass(klass);
    return behaviour;
}

struct RegisterFirst
{
    RegisterFirst() { RegisterEngineBindings(); }
};

// The script host of the host's tests, with the bindings and their classes registered first.
class BindingsScope : private RegisterFirst, public scripthosttest::ScriptHostScope
{
public:
    // A game object with a transform, destroyed with the scope.
    GameObject* Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->FindTransform()->SetParent(parent->FindTransform(), kSetParentLocalValues);
        return go;
    }

    ~BindingsScope()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }

private:
    std::vector<int32_t> m_Made;
};
} // namespace bindingstest
