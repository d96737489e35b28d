/*
 * Keeps seven stored layout overrides and asks for a rebuild of its rect's layout whenever one
 * really changes. Each setter passes its value through SetPropertyUtility, and a change leads to
 * SetDirty, which hands the RectTransform to LayoutRebuilder. The enable, disable, reparent and
 * animation messages reach the same SetDirty. Nothing is computed here: the layout system reads
 * the values through the interfaces that the registration at the end attaches.
 */
#include "UI/Layout/LayoutElement.h"

#include "UI/Helpers/SetPropertyUtility.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Layout/LayoutUtility.h"

namespace OrvexEngine::UI
{
void LayoutElement::Construct()
{
    m_IgnoreLayout = false;
    m_MinWidth = -1.0f;
    m_MinHeight = -1.0f;
    m_PreferredWidth = -1.0f;
    m_PreferredHeight = -1.0f;
    m_FlexibleWidth = -1.0f;
    m_FlexibleHeight = -1.0f;
}

void LayoutElement::set_ignoreLayout(bool value)
{
    // SetStruct stores the value and returns true only for a change, so writing the same value
    // again costs no rebuild. NaN over NaN also counts as no change in the float setters below.
    if (SetPropertyUtility::SetStruct(m_IgnoreLayout, value))
        SetDirty();
}
void LayoutElement::set_minWidth(float value)
{
    if (SetPropertyUtility::SetStruct(m_MinWidth, value))
        SetDirty();
}
void LayoutElement::set_minHeight(float value)
{
    if (SetPropertyUtility::SetStruct(m_MinHeight, value))
        SetDirty();
}
void LayoutElement::set_preferredWidth(float value)
{
    if (SetPropertyUtility::SetStruct(m_PreferredWidth, value))
        SetDirty();
}
void LayoutElement::set_preferredHeight(float value)
{
    if (SetPropertyUtility::SetStruct(m_PreferredHeight, value))
        SetDirty();
}
void LayoutElement::set_flexibleWidth(float value)
{
    if (SetPropertyUtility::SetStruct(m_FlexibleWidth, value))
        SetDirty();
}
void LayoutElement::set_flexibleHeight(float value)
{
    if (SetPropertyUtility::SetStruct(m_FlexibleHeight, value))
        SetDirty();
}

void LayoutElement::SetDirty()
{
    // Values set while inactive are stored without a mark; OnEnable makes the mark later.
    if (!IsActive())
        return;
    ScriptRef<Transform> transform = get_transform();
    // This test is what makes the static_cast below valid: an object with a plain Transform has no
    // rect to lay out and is skipped.
    if (!ScriptClassIsSubclassOf(transform->m_Class, ScriptClassOf<RectTransform>(), false))
        return;
    LayoutRebuilder::MarkLayoutForRebuild(static_cast<RectTransform*>(transform.Get()));
}

void LayoutElement::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

void LayoutElement::OnDisable()
{
    // The mark comes before the base class handles the disable.
    SetDirty();
    UIBehaviour::OnDisable();
}

void RegisterLayoutElementClass()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    // The base class must be registered before this call, since its ScriptClass is passed as the
    // parent.
    ScriptClass* element = RegisterUIClass<LayoutElement>(ns, "LayoutElement", ScriptClassOf<UIBehaviour>());
    AddUIField(element, "m_IgnoreLayout", &LayoutElement::m_IgnoreLayout, stored);
    AddUIField(element, "m_MinWidth", &LayoutElement::m_MinWidth, stored);
    AddUIField(element, "m_MinHeight", &LayoutElement::m_MinHeight, stored);
    AddUIField(element, "m_PreferredWidth", &LayoutElement::m_PreferredWidth, stored);
    AddUIField(element, "m_PreferredHeight", &LayoutElement::m_PreferredHeight, stored);
    AddUIField(element, "m_FlexibleWidth", &LayoutElement::m_FlexibleWidth, stored);
    AddUIField(element, "m_FlexibleHeight", &LayoutElement::m_FlexibleHeight, stored);
    AddConstructor<LayoutElement, &LayoutElement::Construct>(element);
    AddMessage<LayoutElement, &LayoutElement::OnEnable>(element, "OnEnable");
    AddMessage<LayoutElement, &LayoutElement::OnDisable>(element, "OnDisable");
    AddMessage<LayoutElement, &LayoutElement::OnTransformParentChanged>(element, "OnTransformParentChanged");
    AddMessage<LayoutElement, &LayoutElement::OnBeforeTransformParentChanged>(element, "OnBeforeTransformParentChanged");
    AddMessage<LayoutElement, &LayoutElement::OnDidApplyAnimationProperties>(element, "OnDidApplyAnimationProperties");
    ImplementInterface<ILayoutElement, LayoutElement>(element);
    ImplementInterface<ILayoutIgnorer, LayoutElement>(element);
}
} // namespace OrvexEngine::UI
