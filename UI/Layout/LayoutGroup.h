// The layout groups: components that size and place the child rects of their own rect in the
// layout pass. LayoutGroup collects the children that take part (active, not ignoring layout),
// keeps the padding, the child alignment and the totals its subclass computes (which it reports
// as a layout element of priority 0), and places one child along one axis. The horizontal and
// vertical groups line the children up in a row or a column, shrinking them from preferred
// towards minimum and handing out spare room by flexible weight; the grid gives every child one
// cell size and fills rows or columns from a corner. Axis 0 is horizontal, 1 vertical; positions
// are measured from the left and the top edge. Float-to-integer conversions saturate (NaN gives
// 0) and no count divides by zero. Main thread.
#pragma once

#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "UI/EventSystem/UIBehaviour.h"

#include <type_traits>

namespace OrvexEngine::UI
{
struct LayoutGroup : EventSystems::UIBehaviour
{
    using Ops = EventSystems::UIBehaviourOps;

    // Stored (older data names the alignment "m_Alignment").
    ScriptRef<RectOffset> m_Padding;
    TextAnchor m_ChildAlignment;
    // Not stored.
    ScriptRef<RectTransform> m_Rect;
    RectDriveTracker m_Tracker;
    Vector2 m_TotalMinSize;
    Vector2 m_TotalPreferredSize;
    Vector2 m_TotalFlexibleSize;
    ScriptRef<ScriptList> m_RectChildren; // RectTransform

    void Construct();

    ScriptRef<RectOffset> get_padding() const { return m_Padding; }
    void set_padding(RectOffset* value);
    TextAnchor get_childAlignment() const { return m_ChildAlignment; }
    void set_childAlignment(TextAnchor value);
    ScriptRef<RectTransform> get_rectTransform();
    ScriptList* get_rectChildren() { return m_RectChildren.Get(); }
    int32_t RectChildCount() const;
    RectTransform* RectChild(int32_t i) const;

    // Collects the children that take part; subclasses call it first in their own.
    void CalculateLayoutInputHorizontal();

    // ILayoutElement, from the totals.
    float get_minWidth() { return GetTotalMinSize(0); }
    float get_preferredWidth() { return GetTotalPreferredSize(0); }
    float get_flexibleWidth() { return GetTotalFlexibleSize(0); }
    float get_minHeight() { return GetTotalMinSize(1); }
    float get_preferredHeight() { return GetTotalPreferredSize(1); }
    float get_flexibleHeight() { return GetTotalFlexibleSize(1); }
    int32_t get_layoutPriority() { return 0; }

    float GetTotalMinSize(int32_t axis) const { return axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y; }
    float GetTotalPreferredSize(int32_t axis) const { return axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y; }
    float GetTotalFlexibleSize(int32_t axis) const { return axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y; }
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    // 0, 0.5 or 1 from the alignment's column (axis 0) or row (axis 1).
    float GetAlignmentOnAxis(int32_t axis) const;
    // Where content of that size starts: the near padding plus the aligned share of the surplus.
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    // Anchors the child to the left (axis 0) or top (axis 1) edge at the position; the size is
    // kept when not given.
    void SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos);
    void SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size);
    // No parent, or a parent without any layout group.
    bool get_isRootLayoutGroup();

    // Marks the layout, or, while the layout pass runs, marks it the next frame.
    void SetDirty();

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void OnDidApplyAnimationProperties() { SetDirty(); }
    void OnRectTransformDimensionsChange();
    void OnTransformChildrenChanged() { SetDirty(); }

protected:
    // A change marks the layout. "Same" is the value's own equality: a float NaN equals NaN, a
    // Vector2 compares its components exactly (not the approximate ==), so a tiny real change
    // still lays the group out again.
    template<class T>
    void SetProperty(T& currentValue, T newValue)
    {
        if (SameLayoutValue(currentValue, newValue))
            return;
        currentValue = newValue;
        SetDirty();
    }
    template<class T>
    static bool SameLayoutValue(const T& a, const T& b)
    {
        if constexpr (std::is_same_v<T, float>)
            return FloatEqualsExact(a, b);
        else if constexpr (std::is_same_v<T, Vector2>)
            return FloatEqualsExact(a.x, b.x) && FloatEqualsExact(a.y, b.y);
        else
            return a == b;
    }
    float PaddingSum(int32_t axis) const;

private:
    ScriptCoroutine DelayedSetDirty(ScriptRef<RectTransform> rectTransform);
};

struct HorizontalOrVerticalLayoutGroup : LayoutGroup
{
    // Stored.
    float m_Spacing;
    bool m_ChildForceExpandWidth;
    bool m_ChildForceExpandHeight;
    bool m_ChildControlWidth;
    bool m_ChildControlHeight;

    void Construct();

    float get_spacing() const { return m_Spacing; }
    void set_spacing(float value) { SetProperty(m_Spacing, value); }
    bool get_childForceExpandWidth() const { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value) { SetProperty(m_ChildForceExpandWidth, value); }
    bool get_childForceExpandHeight() const { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value) { SetProperty(m_ChildForceExpandHeight, value); }
    bool get_childControlWidth() const { return m_ChildControlWidth; }
    void set_childControlWidth(bool value) { SetProperty(m_ChildControlWidth, value); }
    bool get_childControlHeight() const { return m_ChildControlHeight; }
    void set_childControlHeight(bool value) { SetProperty(m_ChildControlHeight, value); }

    // The group's totals on the axis from its children's sizes.
    void CalcAlongAxis(int32_t axis, bool isVertical);
    // Sizes (when controlled) and places every child on the axis.
    void SetChildrenAlongAxis(int32_t axis, bool isVertical);

private:
    void GetChildSizes(RectTransform* child, int32_t axis, bool controlSize, bool childForceExpand, float& min, float& preferred,
                       float& flexible);
};

struct HorizontalLayoutGroup : HorizontalOrVerticalLayoutGroup
{
    void Construct() { HorizontalOrVerticalLayoutGroup::Construct(); }
    void CalculateLayoutInputHorizontal()
    {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, false);
    }
    void CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() { SetChildrenAlongAxis(1, false); }
};

struct VerticalLayoutGroup : HorizontalOrVerticalLayoutGroup
{
    void Construct() { HorizontalOrVerticalLayoutGroup::Construct(); }
    void CalculateLayoutInputHorizontal()
    {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, true);
    }
    void CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() { SetChildrenAlongAxis(1, true); }
};

struct GridLayoutGroup : LayoutGroup
{
    enum class Corner : int32_t
    {
        UpperLeft = 0,
        UpperRight = 1,
        LowerLeft = 2,
        LowerRight = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    enum class Constraint : int32_t
    {
        Flexible = 0,
        FixedColumnCount = 1,
        FixedRowCount = 2,
    };

    // Stored.
    Corner m_StartCorner;
    Axis m_StartAxis;
    Vector2 m_CellSize;
    Vector2 m_Spacing;
    Constraint m_Constraint;
    int32_t m_ConstraintCount;

    void Construct();

    Corner get_startCorner() const { return m_StartCorner; }
    void set_startCorner(Corner value) { SetProperty(m_StartCorner, value); }
    Axis get_startAxis() const { return m_StartAxis; }
    void set_startAxis(Axis value) { SetProperty(m_StartAxis, value); }
    Vector2 get_cellSize() const { return m_CellSize; }
    void set_cellSize(Vector2 value) { SetProperty(m_CellSize, value); }
    Vector2 get_spacing() const { return m_Spacing; }
    void set_spacing(Vector2 value) { SetProperty(m_Spacing, value); }
    Constraint get_constraint() const { return m_Constraint; }
    void set_constraint(Constraint value) { SetProperty(m_Constraint, value); }
    int32_t get_constraintCount() const { return m_ConstraintCount; }
    // At least 1.
    void set_constraintCount(int32_t value) { SetProperty(m_ConstraintCount, value < 1 ? 1 : value); }

    void CalculateLayoutInputHorizontal();
    void CalculateLayoutInputVertical();
    void SetLayoutHorizontal() { SetCellsAlongAxis(0); }
    void SetLayoutVertical() { SetCellsAlongAxis(1); }

private:
    void SetCellsAlongAxis(int32_t axis);
};

void RegisterLayoutGroupClasses();
} // namespace OrvexEngine::UI
