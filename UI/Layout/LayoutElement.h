// LayoutElement: overrides the sizes its rect reports to the parent layout group (any value of
// 0 or more wins over the graphics and groups on the same rect, at priority 1; a negative value
// leaves the property to them), or takes the rect out of the parent's layout. Main thread.
#pragma once

#include "ScriptApi/Input/RectTransform.h"
#include "UI/EventSystem/UIBehaviour.h"

namespace OrvexEngine::UI
{
struct LayoutElement : EventSystems::UIBehaviour
{
    using Ops = EventSystems::UIBehaviourOps;

    // Stored; -1 is unset.
    bool m_IgnoreLayout;
    float m_MinWidth;
    float m_MinHeight;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_FlexibleWidth;
    float m_FlexibleHeight;

    void Construct();

    bool get_ignoreLayout() const { return m_IgnoreLayout; }
    void set_ignoreLayout(bool value);
    float get_minWidth() const { return m_MinWidth; }
    void set_minWidth(float value);
    float get_minHeight() const { return m_MinHeight; }
    void set_minHeight(float value);
    float get_preferredWidth() const { return m_PreferredWidth; }
    void set_preferredWidth(float value);
    float get_preferredHeight() const { return m_PreferredHeight; }
    void set_preferredHeight(float value);
    float get_flexibleWidth() const { return m_FlexibleWidth; }
    void set_flexibleWidth(float value);
    float get_flexibleHeight() const { return m_FlexibleHeight; }
    void set_flexibleHeight(float value);
    int32_t get_layoutPriority() const { return 1; }
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}

    // Marks its rect's layout while active.
    void SetDirty();

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged() { SetDirty(); }
    void OnBeforeTransformParentChanged() { SetDirty(); }
    void OnDidApplyAnimationProperties() { SetDirty(); }
};

void RegisterLayoutElementClass();
} // namespace OrvexEngine::UI
