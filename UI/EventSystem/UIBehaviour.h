// UIBehaviour: the behaviour base of every canvas UI component. The engine's behaviour messages
// are empty operations here that subclasses replace (the engine finds the most derived one by
// name); IsActive is an overridable operation dispatched through the class's operations table
// (UIClassRegistration.h). Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "UI/EventSystem/UIClassRegistration.h"

namespace OrvexEngine::EventSystems
{
struct UIBehaviour;

struct UIBehaviourOps
{
    bool (*IsActive)(UIBehaviour* self);

    template<class T>
    static void Fill(UIBehaviourOps& ops)
    {
        ops.IsActive = [](UIBehaviour* self) { return static_cast<T*>(self)->IsActiveImpl(); };
    }
};

struct UIBehaviour : MonoBehaviour
{
    using Ops = UIBehaviourOps;

    // Not stored: the operations of this object's class, found at first use.
    const UIBehaviourOps* m_Ops;

    // The behaviour messages.
    void Awake() {}
    void OnEnable() {}
    void Start() {}
    void OnDisable() {}
    void OnDestroy() {}
    void OnRectTransformDimensionsChange() {}
    void OnBeforeTransformParentChanged() {}
    void OnTransformParentChanged() {}
    void OnDidApplyAnimationProperties() {}
    void OnCanvasGroupChanged() {}
    void OnCanvasHierarchyChanged() {}

    // Enabled and on a game object active in the hierarchy (overridable).
    bool IsActive() { return GetOps().IsActive(this); }
    bool IsActiveImpl() { return get_isActiveAndEnabled(); }
    // The component's engine object no longer exists.
    bool IsDestroyed() const { return Object::CompareObjects(this, nullptr); }

    const UIBehaviourOps& GetOps();
    // The table of a derived hierarchy level; the object must belong to it.
    template<class O>
    const O& GetOpsAs()
    {
        return static_cast<const O&>(GetOps());
    }
};

void RegisterUIBehaviourClass(ScriptClass* monoBehaviour);

// The game object of a component, or null for a null or destroyed component.
template<class C>
ScriptRef<GameObject> GameObjectOf(C* component)
{
    if (component == nullptr || !component->IsNativeObjectAlive())
        return nullptr;
    return component->get_gameObject();
}
} // namespace OrvexEngine::EventSystems
