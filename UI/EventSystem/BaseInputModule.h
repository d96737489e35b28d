// BaseInputModule: the base of the components that turn the engine's input into UI events. It
// registers with the event system on its game object while enabled, keeps the module's cached
// event records and its one reused raycast list, picks its input wrapper, tracks hover (pointer
// enter and exit along the hierarchy) and holds the helpers every module shares. Main thread,
// inside the event system's update.
#pragma once

#include "UI/EventSystem/BaseInput.h"
#include "UI/EventSystem/EventData.h"

namespace OrvexEngine::EventSystems
{
struct BaseInputModule;

struct BaseInputModuleOps : UIBehaviourOps
{
    void (*Process)(BaseInputModule* self);
    ScriptRef<AxisEventData> (*GetAxisEventData)(BaseInputModule* self, float x, float y, float moveDeadZone);
    ScriptRef<BaseEventData> (*GetBaseEventData)(BaseInputModule* self);
    bool (*IsPointerOverGameObject)(BaseInputModule* self, int32_t pointerId);
    bool (*ShouldActivateModule)(BaseInputModule* self);
    void (*DeactivateModule)(BaseInputModule* self);
    void (*ActivateModule)(BaseInputModule* self);
    void (*UpdateModule)(BaseInputModule* self);
    bool (*IsModuleSupported)(BaseInputModule* self);
    ScriptRef<ScriptString> (*ToString)(BaseInputModule* self);

    template<class T>
    static void Fill(BaseInputModuleOps& ops)
    {
        UIBehaviourOps::Fill<T>(ops);
        ops.Process = [](BaseInputModule* s) { static_cast<T*>(s)->ProcessImpl(); };
        ops.GetAxisEventData = [](BaseInputModule* s, float x, float y, float deadZone) {
            return static_cast<T*>(s)->GetAxisEventDataImpl(x, y, deadZone);
        };
        ops.GetBaseEventData = [](BaseInputModule* s) { return static_cast<T*>(s)->GetBaseEventDataImpl(); };
        ops.IsPointerOverGameObject = [](BaseInputModule* s, int32_t id) { return static_cast<T*>(s)->IsPointerOverGameObjectImpl(id); };
        ops.ShouldActivateModule = [](BaseInputModule* s) { return static_cast<T*>(s)->ShouldActivateModuleImpl(); };
        ops.DeactivateModule = [](BaseInputModule* s) { static_cast<T*>(s)->DeactivateModuleImpl(); };
        ops.ActivateModule = [](BaseInputModule* s) { static_cast<T*>(s)->ActivateModuleImpl(); };
        ops.UpdateModule = [](BaseInputModule* s) { static_cast<T*>(s)->UpdateModuleImpl(); };
        ops.IsModuleSupported = [](BaseInputModule* s) { return static_cast<T*>(s)->IsModuleSupportedImpl(); };
        ops.ToString = [](BaseInputModule* s) { return static_cast<T*>(s)->ToStringImpl(); };
    }
};

struct BaseInputModule : UIBehaviour
{
    using Ops = BaseInputModuleOps;

    // Not stored; reused for every raycast of the module and emptied after use.
    RaycastResultList m_RaycastResultCache;
    ScriptRef<AxisEventData> m_AxisEventData;
    ScriptRef<EventSystem> m_EventSystem;
    ScriptRef<BaseEventData> m_BaseEventData;
    ScriptRef<BaseInput> m_InputOverride;
    ScriptRef<BaseInput> m_DefaultInput;

    // The override when one is set, else the exact BaseInput of this game object (added once).
    ScriptRef<BaseInput> get_input();
    ScriptRef<EventSystem> get_eventSystem();

    // The overridable operations.
    void Process() { GetOpsAs<Ops>().Process(this); }
    ScriptRef<AxisEventData> GetAxisEventData(float x, float y, float moveDeadZone)
    {
        return GetOpsAs<Ops>().GetAxisEventData(this, x, y, moveDeadZone);
    }
    ScriptRef<BaseEventData> GetBaseEventData() { return GetOpsAs<Ops>().GetBaseEventData(this); }
    bool IsPointerOverGameObject(int32_t pointerId) { return GetOpsAs<Ops>().IsPointerOverGameObject(this, pointerId); }
    bool ShouldActivateModule() { return GetOpsAs<Ops>().ShouldActivateModule(this); }
    void DeactivateModule() { GetOpsAs<Ops>().DeactivateModule(this); }
    void ActivateModule() { GetOpsAs<Ops>().ActivateModule(this); }
    void UpdateModule() { GetOpsAs<Ops>().UpdateModule(this); }
    bool IsModuleSupported() { return GetOpsAs<Ops>().IsModuleSupported(this); }
    ScriptRef<ScriptString> ToString() { return GetOpsAs<Ops>().ToString(this); }

    ScriptRef<AxisEventData> GetAxisEventDataImpl(float x, float y, float moveDeadZone);
    ScriptRef<BaseEventData> GetBaseEventDataImpl();
    bool IsPointerOverGameObjectImpl(int32_t) { return false; }
    bool ShouldActivateModuleImpl();
    void DeactivateModuleImpl() {}
    void ActivateModuleImpl() {}
    void UpdateModuleImpl() {}
    bool IsModuleSupportedImpl() { return true; }
    ScriptRef<ScriptString> ToStringImpl();

    void OnEnable();
    void OnDisable();

    // The first hit with a game object (a destroyed one counts as none), else a default record.
    static RaycastResult FindFirstRaycast(const RaycastResultList& candidates);
    static MoveDirection DetermineMoveDirection(float x, float y) { return DetermineMoveDirection(x, y, 0.6f); }
    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone);
    // The first transform of g1's chain upwards that is in g2's chain, as its game object.
    static ScriptRef<GameObject> FindCommonRoot(GameObject* g1, GameObject* g2);
    // Exit below the common root on the old side, enter below it on the new side.
    void HandlePointerExitAndEnter(PointerEventData* currentPointerData, GameObject* newEnterTarget);
};

void RegisterBaseInputModuleClass();
} // namespace OrvexEngine::EventSystems
