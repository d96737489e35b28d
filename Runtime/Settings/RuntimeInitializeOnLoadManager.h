// RuntimeInitializeOnLoadManager: the global game manager (slot 19, class 300) listing the
// static script methods run at start-up, before the first scene's objects wake and after the
// first scene has loaded: the engine's own methods first, then the game's, each list in its
// stored order. Methods are found and called through the script host, which installs
// RuntimeInitializeOnLoadServices at start-up. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/TransferUtility.h"

// What the manager asks of the script host.
struct RuntimeInitializeOnLoadServices
{
    // Calls the parameterless static method; false when the class or the method is not found
    // (skipped silently). Exceptions are the host's to log; they must not propagate.
    bool (*callStaticMethod)(const char* assembly, const char* nameSpace, const char* className, const char* method) = nullptr;
};
void SetRuntimeInitializeOnLoadServices(const RuntimeInitializeOnLoadServices& services);
const RuntimeInitializeOnLoadServices& GetRuntimeInitializeOnLoadServices();

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 300;

    // Phases of ExecuteInitializeOnLoad.
    enum Phase : int32_t
    {
        kAfterSceneLoaded = 0,
        kBeforeSceneAwake = 1,
    };

    struct ClassInfo
    {
        int32_t m_AssemblyNameIndex = 0;
        int32_t m_NamespaceIndex = 0;
        core::string m_ClassName;
        int32_t m_NumOfMethods = 0;
        int32_t m_MethodIndex = 0;
        bool m_IsOrvexClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
            transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
            transfer.Align();
            transfer.Transfer(m_ClassName, "m_ClassName");
            transfer.Align();
            transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
            transfer.Transfer(m_MethodIndex, "m_MethodIndex");
            transfer.Align();
            transfer.Transfer(m_IsOrvexClass, "m_IsOrvexClass");
            transfer.Align();
        }
    };

    struct ClassMethodInfo
    {
        int32_t m_ClassIndex = 0;
        core::string m_MethodName;
        int32_t m_OrderNumber = 0;

        static const char* GetTypeString() { return "ClassMethodInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_ClassIndex, "m_ClassIndex");
            transfer.Transfer(m_MethodName, "m_MethodName");
            transfer.Align();
            transfer.Transfer(m_OrderNumber, "m_OrderNumber");
            transfer.Align();
        }
    };

    explicit RuntimeInitializeOnLoadManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
        transfer.Align();
        transfer.Transfer(m_ClassInfos, "m_ClassInfos");
        transfer.Align();
        transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
        transfer.Align();
        transfer.Transfer(m_BeforeOrvexMethodExecutionOrders, "m_BeforeOrvexMethodExecutionOrders");
        transfer.Transfer(m_AfterOrvexMethodExecutionOrders, "m_AfterOrvexMethodExecutionOrders");
        transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
        transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
        transfer.Align();
        transfer.Align();
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    // Runs the engine list, then the game's list, of the phase.
    void ExecuteInitializeOnLoad(int32_t phase);
    // Runs the methods of one order list in list order; an index outside the tables is
    // skipped (bad data must not index past them).
    void ExecuteMethods(const dynamic_array<int32_t>& order);

    static void InitializeClass();
    static void CleanupClass();

    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<core::string> m_NamespaceNames;
    dynamic_array<ClassInfo> m_ClassInfos;
    dynamic_array<ClassMethodInfo> m_ClassMethodInfos;
    dynamic_array<int32_t> m_BeforeOrvexMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterOrvexMethodExecutionOrders;
    dynamic_array<int32_t> m_BeforeMethodExecutionOrders;
    dynamic_array<int32_t> m_AfterMethodExecutionOrders;
};

// The manager at slot 19, or null while none is loaded.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager();

// The after-load run for a scene integrated in load mode 2 (the first scene) or 4.
void RuntimeInitializeAfterSceneLoad(int32_t loadMode);

void RegisterRuntimeInitializeOnLoadManagerClass();
