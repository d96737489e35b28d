/*
 * Finds the operations table an object dispatches through, and registers the abstract base class
 * with its engine messages and two script methods. IsActive reaches the class's own implementation
 * through GetOps, which looks the table up by the object's script class once and keeps it in
 * m_Ops. Tables must therefore be registered before the first such call on an object.
 */
#include "UI/EventSystem/UIBehaviour.h"

#include <cassert>

namespace OrvexEngine::EventSystems
{
const UIBehaviourOps& UIBehaviour::GetOps()
{
    // The stored pointer is untyped, so the cast holds only while UIBehaviourOps sits at the start
    // of every derived table.
    if (m_Ops == nullptr)
        m_Ops = static_cast<const UIBehaviourOps*>(FindClassOps(m_Class));
    assert(m_Ops != nullptr && "every concrete UI class registers its operations");
    return *m_Ops;
}

void RegisterUIBehaviourClass(ScriptClass* monoBehaviour)
{
    // An abstract class gets no table here, so a look-up that climbs this far without a match
    // finds nothing.
    ScriptClass* klass = RegisterAbstractUIClass<UIBehaviour>("OrvexEngine.EventSystems", "UIBehaviour", monoBehaviour);
    AddMessage<UIBehaviour, &UIBehaviour::Awake>(klass, "Awake");
    AddMessage<UIBehaviour, &UIBehaviour::OnEnable>(klass, "OnEnable");
    AddMessage<UIBehaviour, &UIBehaviour::Start>(klass, "Start");
    AddMessage<UIBehaviour, &UIBehaviour::OnDisable>(klass, "OnDisable");
    AddMessage<UIBehaviour, &UIBehaviour::OnDestroy>(klass, "OnDestroy");
    AddMessage<UIBehaviour, &UIBehaviour::OnRectTransformDimensionsChange>(klass, "OnRectTransformDimensionsChange");
    AddMessage<UIBehaviour, &UIBehaviour::OnBeforeTransformParentChanged>(klass, "OnBeforeTransformParentChanged");
    AddMessage<UIBehaviour, &UIBehaviour::OnTransformParentChanged>(klass, "OnTransformParentChanged");
    AddMessage<UIBehaviour, &UIBehaviour::OnDidApplyAnimationProperties>(klass, "OnDidApplyAnimationProperties");
    AddMessage<UIBehaviour, &UIBehaviour::OnCanvasGroupChanged>(klass, "OnCanvasGroupChanged");
    AddMessage<UIBehaviour, &UIBehaviour::OnCanvasHierarchyChanged>(klass, "OnCanvasHierarchyChanged");
    EnsureScriptMethod<&UIBehaviour::IsActive>(klass, "IsActive", 0);
    EnsureScriptMethod<&UIBehaviour::IsDestroyed>(klass, "IsDestroyed", 0);
}
} // namespace OrvexEngine::EventSystems
