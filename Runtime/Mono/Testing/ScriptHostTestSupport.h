// Helpers for the script host's tests: a running host over the real player loop on a fake clock,
// script classes written as the game's code is (behaviours that record their calls), and game
// objects carrying them. One host per test; the runtime and the script classes are set up once
// per process.
#pragma once

#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Mono/Testing/ScriptHostPlaceholders.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Testing/LogCapture.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace scripthosttest
{
// Every call a test script receives, as "Class.Method".
inline std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}
// Runs inside each recorded call (after recording it): a test's way to act from script code.
inline std::function<void(ScriptObject* self, const char* method)>& Hook()
{
    static std::function<void(ScriptObject*, const char*)> hook;
    return hook;
}

struct Recorder : ScriptingEngineObject
{
    int32_t calls;
};

// The calls of one script instance, by method name.
inline std::map<const void*, std::vector<std::string>>& Calls()
{
    static std::map<const void*, std::vector<std::string>> calls;
    return calls;
}

inline void Record(void* self, const char* className, const char* method)
{
    Events().push_back(std::string(className) + "." + method);
    Calls()[self].push_back(method);
    if (Hook())
        Hook()(static_cast<ScriptObject*>(self), method);
}

// A parameterless method that records itself.
inline ScriptMethod* AddRecordingMethod(ScriptClass* klass, const char* name, ScriptType result = ScriptType{})
{
    std::string className = klass->name;
    std::string method = name;
    if (result.klass == nullptr)
        result = ScriptTypeOf(ScriptGetCorlibClasses().voidClass);
    return ScriptAddMethod(klass, name, {}, result, 0, [className, method](void* target, void**) {
        ++static_cast<Recorder*>(target)->calls;
        Record(target, className.c_str(), method.c_str());
        return ScriptRef<ScriptObject>();
    });
}

// Each step records "Class.Name:<step>" and yields what the test's list gives, in order.
inline std::function<ScriptRef<ScriptObject>(int step)>& YieldPlan()
{
    static std::function<ScriptRef<ScriptObject>(int)> plan;
    return plan;
}

inline ScriptCoroutine PlannedRoutine(std::string label, int steps)
{
    for (int i = 0; i < steps; ++i)
    {
        Events().push_back(label + ":" + std::to_string(i));
        // No conditional expression as a co_yield operand: g++ 12 evaluates both arms there.
        ScriptRef<ScriptObject> value;
        if (YieldPlan())
            value = YieldPlan()(i);
        co_yield value;
    }
    Events().push_back(label + ":end");
}

inline ScriptMethod* AddCoroutineMethod(ScriptClass* klass, const char* name, int steps)
{
    std::string label = klass->name + "." + name;
    return ScriptAddMethod(klass, name, {}, ScriptTypeOf(ScriptGetCorlibClasses().ienumerator), 0, [label, steps](void* target, void**) {
        ++static_cast<Recorder*>(target)->calls;
        Record(target, label.c_str(), "call");
        return ScriptRef<ScriptObject>(PlannedRoutine(label, steps).ToEnumerator().Get());
    });
}

struct TestClasses
{
    ScriptImage* image;
    ScriptClass* monoBehaviour;
    ScriptClass* lifecycle;   // Awake OnEnable Start Update LateUpdate FixedUpdate OnDisable OnDestroy Ping Pong
    ScriptClass* guiOnly;     // OnGUI
    ScriptClass* routine;     // Start is a coroutine of two steps
    ScriptClass* plain;       // no methods
};

inline ScriptClass* RegisterBehaviourClass(const TestClasses& t, const char* name, ScriptClass* parent = nullptr)
{
    ScriptClass* klass = ScriptRegisterClass(t.image, "", name, parent ? parent : t.monoBehaviour, int32_t(sizeof(Recorder)));
    return klass;
}

inline TestClasses& Classes()
{
    static TestClasses t = [] {
        TestClasses x{};
        RegisterScriptHostTestPlaceholders();
        x.image = ScriptRegisterImage("Assembly-CSharp.dll");
        x.monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
        x.lifecycle = RegisterBehaviourClass(x, "Lifecycle");
        for (const char* m : { "Awake", "OnEnable", "Start", "Update", "LateUpdate", "FixedUpdate", "OnDisable", "OnDestroy", "Ping", "Pong" })
            AddRecordingMethod(x.lifecycle, m);
        x.guiOnly = RegisterBehaviourClass(x, "GuiOnly");
        AddRecordingMethod(x.guiOnly, "OnGUI");
        x.routine = RegisterBehaviourClass(x, "Routine");
        AddCoroutineMethod(x.routine, "Start", 2);
        AddRecordingMethod(x.routine, "Update");
        x.plain = RegisterBehaviourClass(x, "Plain");
        return x;
    }();
    return t;
}

inline double& Clock()
{
    static double clock = 0.0;
    return clock;
}

// A started host: the script manager with the engine and game assemblies, the time and
// delayed-call managers, the update managers, and the player loop's core slots.
class ScriptHostScope
{
    static void EnsureObjectModelQuietly()
    {
        LogCapture quiet;
        EnsureObjectModel();
    }

public:
    // The object model comes up before the frame's table is saved: its classes fill entries of
    // that table (the canvas's hooks) that must outlive the scope.
    ScriptHostScope()
        : m_Saved((EnsureObjectModelQuietly(), GetPlayerLoopCallbacks())),
          m_Time((SetElapsedSecondsFunction([] { return Clock(); }), Clock() = 1.0, kMemDefault)), m_Calls(kMemDefault)
    {
        static const bool started = [] {
            Classes();
            InstallScriptingObjectInterface();
            return StartScriptRuntime("Managed", "Managed", 0, nullptr);
        }();
        (void)started;
        // Tests of the loader replace its hooks; each host starts with the host's own.
        InstallScriptLoadingHooks();
        m_Time.ResetToDefaults();
        SetGameManager(kTimeManagerSlot, &m_Time);
        SetGameManager(kDelayedCallManagerSlot, &m_Calls);
        if (GetBehaviourManager() == nullptr)
        {
            Behaviour::InitializeClass();
            m_OwnsManagers = true;
        }
        m_Manager = Object::Produce<MonoManager>(); // with a new instance ID
        m_Manager->GetAssemblyNames().push_back(core::string("OrvexEngine.dll"));
        m_Manager->GetAssemblyNames().push_back(core::string("Assembly-CSharp.dll"));
        m_Manager->AwakeAfterLoad(0);
        GetPlayerLoopCallbacks().Clear();
        RegisterCorePlayerLoopCallbacks();
        GetPlayerLoopCallbacks()[kPlayerLoopMemoryFrameMaintenance] = nullptr;
        SetIsRenderingFrame(true);
        Events().clear();
        Calls().clear();
        Hook() = nullptr;
        YieldPlan() = nullptr;
        // Two frames so that the clock and the fixed steps are running.
        Frame(0.0);
        Frame(0.02);
    }

    ~ScriptHostScope()
    {
        Hook() = nullptr;
        YieldPlan() = nullptr;
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object::IDToPointer(*it) != nullptr)
                DestroyObjectHighLevel(Object::IDToPointer(*it), true);
        m_Calls.ClearAll();
        // Script assets made for classes added from code go with the host.
        dynamic_array<Object*> scripts(kMemTempAlloc);
        Object::FindObjectsOfType(MonoScript::GetTypeStatic(), scripts);
        for (Object* script : scripts)
            Object::DestroyAndFree(script);
        Object::DestroyAndFree(m_Manager);
        if (m_OwnsManagers)
            Behaviour::CleanupClass();
        GetPlayerLoopCallbacks() = m_Saved;
        SetGameManager(kTimeManagerSlot, nullptr);
        SetGameManager(kDelayedCallManagerSlot, nullptr);
        SetElapsedSecondsFunction(nullptr);
    }

    void Frame(double seconds)
    {
        Clock() += seconds;
        PlayerLoop();
    }
    void Frames(int count, double seconds = 0.02)
    {
        for (int i = 0; i < count; ++i)
            Frame(seconds);
    }

    // A game object with a behaviour of the class (active unless told otherwise).
    MonoBehaviour* Add(ScriptClass* klass, bool active = true, GameObject** outGameObject = nullptr)
    {
        GameObject* go = CreateGameObject("Scripted", "Transform", nullptr);
        m_Objects.push_back(go->GetInstanceID());
        if (!active)
            go->SetActive(false);
        const RuntimeTypeInfo* type = MonoBehaviour::GetTypeStatic();
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(*go, type));
        behaviour->SetScriptClass(klass);
        if (outGameObject)
            *outGameObject = go;
        return behaviour;
    }

    // The instance ID of the game object Add made last: a behaviour may destroy its own object
    // while it wakes, and the object's pointer is no longer read then.
    int32_t LastAddedObjectID() const { return m_Objects.empty() ? 0 : m_Objects.back(); }
    MonoManager& Manager() { return *m_Manager; }
    DelayedCallManager& DelayedCalls() { return m_Calls; }

private:
    PlayerLoopCallbacks m_Saved;
    TimeManager m_Time;
    DelayedCallManager m_Calls;
    MonoManager* m_Manager = nullptr;
    bool m_OwnsManagers = false;
    std::vector<int32_t> m_Objects;
};

// The recorded calls of the behaviour's script instance.
inline const std::vector<std::string>& CallsOf(const MonoBehaviour* behaviour)
{
    return Calls()[behaviour->GetInstance()];
}

inline size_t CountOf(const MonoBehaviour* behaviour, const std::string& method)
{
    size_t n = 0;
    for (const std::string& m : CallsOf(behaviour))
        n += m == method;
    return n;
}

inline size_t Count(const std::string& event)
{
    size_t n = 0;
    for (const std::string& e : Events())
        n += e == event;
    return n;
}
} // namespace scripthosttest
