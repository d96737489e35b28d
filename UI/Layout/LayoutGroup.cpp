/*
 * Arranges the child rects of a group in a row, a column or a grid. A pass gathers the children
 * and totals the horizontal sizes, places along x, then does the same for y, and each step reads
 * what the earlier ones left in m_RectChildren, the totals and the group's own rect. The shared
 * base class supplies the child list, padding, alignment and the calls that drive a child, while
 * the line and grid groups supply the arithmetic. Changes outside a pass go through SetDirty,
 * which schedules a new one.
 */
#include "UI/Layout/LayoutGroup.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Math/Mathf.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/EventSystem/ObjectPool.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Layout/LayoutUtility.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace OrvexEngine::UI
{
namespace layoutgroup_detail
{
// Which rect-transform properties a group drives (the tracker's masks).
constexpr int32_t kDrivenPositionX = 0x0F02;
constexpr int32_t kDrivenPositionY = 0x0F04;
// The sized masks add one bit per axis to the position masks, 0x1000 for x and 0x2000 for y. The
// cell mask is the union of both: 0x1F02 | 0x2F04 = 0x3F06.
constexpr int32_t kDrivenPositionAndSizeX = 0x1F02;
constexpr int32_t kDrivenPositionAndSizeY = 0x2F04;
constexpr int32_t kDrivenCell = 0x3F06;

bool LayoutIsRectTransform(Transform* transform)
{
    // The null test runs first because m_Class is read next; by engine equality it also turns away
    // a destroyed transform.
    return !Object::CompareObjects(transform, nullptr) && ScriptClassIsSubclassOf(transform->m_Class, ScriptClassOf<RectTransform>(), false);
}

float AxisOf(Vector2 v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// Counts from float quotients: rounded as asked, saturating, NaN as 0.
int32_t LayoutCeil(double value)
{
    // No children with a constraint count of 0 gives 0/0, a NaN, which becomes a count of 0.
    if (std::isnan(value))
        return 0;
    value = std::ceil(value);
    // Converting a double outside the int32 range is undefined in C++, so the limits are tested
    // before the cast. Five children over a count of 0 give infinity and end here as INT32_MAX.
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    if (value <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(value);
}
int32_t LayoutFloor(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::floor(value);
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    if (value <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(value);
}
// With lo above hi the low bound would win for small values, so callers keep hi at 1 or more when
// lo is 1.
int32_t LayoutClampInt(int32_t value, int32_t lo, int32_t hi) { return value < lo ? lo : (value > hi ? hi : value); }
} // namespace layoutgroup_detail

using namespace layoutgroup_detail;

// ---- LayoutGroup ------------------------------------------------------------------------------------

void LayoutGroup::Construct()
{
    m_Padding = RectOffset::New();
    m_ChildAlignment = TextAnchor::UpperLeft;
    // The list lives as long as the group and is cleared and refilled on each horizontal input
    // pass.
    m_RectChildren = NewScriptList(ScriptClassOf<RectTransform>());
}

void LayoutGroup::set_padding(RectOffset* value)
{
    // Compared by identity, not by content: assigning the same RectOffset again marks nothing,
    // even if its numbers were edited meanwhile.
    if (m_Padding.Get() == value)
        return;
    m_Padding = ScriptRef<RectOffset>(value);
    SetDirty();
}

void LayoutGroup::set_childAlignment(TextAnchor value) { SetProperty(m_ChildAlignment, value); }

ScriptRef<RectTransform> LayoutGroup::get_rectTransform()
{
    // Looked up on first use and kept. Engine equality makes a destroyed rect count as null, so it
    // is looked up again.
    if (Object::CompareObjects(m_Rect.Get(), nullptr))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

int32_t LayoutGroup::RectChildCount() const { return int32_t(ListCount(m_RectChildren.Get())); }
// The cast holds because CalculateLayoutInputHorizontal adds only children that passed the
// RectTransform test. The index must lie below RectChildCount.
RectTransform* LayoutGroup::RectChild(int32_t i) const { return static_cast<RectTransform*>(ListAt(m_RectChildren.Get(), size_t(i))); }

// Rebuilds the list of children taking part. It must run before the vertical input and both
// placing steps, which use the list as it stands and never gather it themselves.
void LayoutGroup::CalculateLayoutInputHorizontal()
{
    ListClear(m_RectChildren.Get());
    EventSystems::PooledList components(EventSystems::ListPool<Component>::s_ListPool());
    ScriptRef<RectTransform> rect = get_rectTransform();
    const int32_t count = rect->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptRef<Transform> child = rect->GetChild(i);
        // Inactive children leave no gap: they are not in the list, so they get neither size nor
        // spacing.
        if (!LayoutIsRectTransform(child.Get()) || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        child->GetComponents<Component>(components.Get());
        bool hasIgnorer = false;
        bool takesPart = false;
        // One ignorer that answers false is enough to keep the child, so the loop stops there. A
        // child with two ignorers answering true and false takes part; one whose ignorers all
        // answer true is left out.
        for (size_t c = 0; c < components.Count() && !takesPart; ++c)
        {
            ScriptObject* component = components.At(c);
            const ILayoutIgnorer::Ops* ignorer = EventSystems::InterfaceOpsFor<ILayoutIgnorer>(component);
            if (ignorer == nullptr)
                continue;
            hasIgnorer = true;
            takesPart = !ignorer->get_ignoreLayout(component);
        }
        // A child with no ignorer at all takes part by default.
        if (!hasIgnorer || takesPart)
            ListAdd(m_RectChildren.Get(), child.Get());
    }
    // Drops what the last pass drove, so a child that left the list is no longer held; the placing
    // steps add the current ones again.
    m_Tracker.Clear();
}

// Stores the three totals of one axis and leaves the other axis untouched. The placing step later
// reads them back, so they must come from the same pass.
void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    (axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y) = totalMin;
    (axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y) = totalPreferred;
    (axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y) = totalFlexible;
}

float LayoutGroup::GetAlignmentOnAxis(int32_t axis) const
{
    // The alignment value is read as a 3 by 3 table, column by remainder and row by quotient.
    // Value 5 gives 5 % 3 = 2, so 1.0 on x, and 5 / 3 = 1, so 0.5 on y.
    const int32_t alignment = int32_t(m_ChildAlignment);
    return axis == 0 ? float(alignment % 3) * 0.5f : float(alignment / 3) * 0.5f;
}

float LayoutGroup::PaddingSum(int32_t axis) const { return float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical()); }

// Returns where content starts, measured from the left or top edge. The caller passes the space
// without padding, as it is added here. For a width of 200, paddings of 10 and 10, content of 100
// and centre alignment, the surplus is 80 and the result 10 + 40 = 50. Content too large makes the
// surplus negative, and any alignment but 0 then moves the start towards or past the edge.
float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float requiredSpace = requiredSpaceWithoutPadding + PaddingSum(axis);
    const float availableSpace = AxisOf(get_rectTransform()->get_rect().get_size(), axis);
    const float surplusSpace = availableSpace - requiredSpace;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    return float(axis == 0 ? m_Padding->get_left() : m_Padding->get_top()) + surplusSpace * alignmentOnAxis;
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos)
{
    if (Object::CompareObjects(rect, nullptr))
        return;
    m_Tracker.Add(this, rect, axis == 0 ? kDrivenPositionX : kDrivenPositionY);
    // This overload moves the child but keeps its size by passing the current sizeDelta back in,
    // which is why only the position is tracked as driven.
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Left : RectTransform::Top, pos, AxisOf(rect->get_sizeDelta(), axis));
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size)
{
    if (Object::CompareObjects(rect, nullptr))
        return;
    // The size is driven too here, so the wider mask is recorded before the rect is changed.
    m_Tracker.Add(this, rect, axis == 0 ? kDrivenPositionAndSizeX : kDrivenPositionAndSizeY);
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Left : RectTransform::Top, pos, size);
}

// Tells whether the direct parent has no layout group component. Only one level is looked at, and
// a disabled group on the parent counts as well, since no enabled state is tested.
bool LayoutGroup::get_isRootLayoutGroup()
{
    ScriptRef<Transform> parent = get_transform()->get_parent();
    if (Object::CompareObjects(parent.Get(), nullptr))
        return true;
    EventSystems::PooledList components(EventSystems::ListPool<Component>::s_ListPool());
    parent->GetComponents<Component>(components.Get());
    for (size_t i = 0; i < components.Count(); ++i)
        if (components.At(i) != nullptr && ScriptClassIsSubclassOf(components.At(i)->m_Class, ScriptClassOf<ILayoutGroup>(), true))
            return false;
    return true;
}

void LayoutGroup::SetDirty()
{
    if (!IsActive())
        return;
    // While layouts are being rebuilt the mark is put off through a coroutine instead of being
    // made in the middle of the pass.
    if (!CanvasUpdateRegistry::IsRebuildingLayout())
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    else
        StartCoroutine(DelayedSetDirty(get_rectTransform()));
}

// The rect is taken by value so that the coroutine frame holds its own reference across the
// suspension; a reference to the caller's temporary would dangle by then.
ScriptCoroutine LayoutGroup::DelayedSetDirty(ScriptRef<RectTransform> rectTransform)
{
    // Suspends once, so the mark below is made only when the coroutine is resumed.
    co_yield ScriptRef<ScriptObject>();
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform.Get());
}

void LayoutGroup::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

void LayoutGroup::OnDisable()
{
    m_Tracker.Clear();
    // Marks directly rather than through SetDirty, so neither the IsActive test nor the coroutine
    // delay can hold this last mark back.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    UIBehaviour::OnDisable();
}

void LayoutGroup::OnRectTransformDimensionsChange()
{
    // A group directly under another group skips this, because the parent's pass is what resizes
    // it and each placement would otherwise ask for another rebuild.
    if (get_isRootLayoutGroup())
        SetDirty();
}

// ---- HorizontalOrVerticalLayoutGroup ----------------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::Construct()
{
    LayoutGroup::Construct();
    m_Spacing = 0.0f;
    m_ChildForceExpandWidth = true;
    m_ChildForceExpandHeight = true;
    m_ChildControlWidth = true;
    m_ChildControlHeight = true;
}

// Gives the three sizes of one child. Both the totalling and the placing call it with the same
// flags, which keeps the totals in step with what is handed out.
void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int32_t axis, bool controlSize, bool childForceExpand, float& min,
                                                    float& preferred, float& flexible)
{
    if (!controlSize)
    {
        // A child whose size is not controlled reports its present size as both min and preferred,
        // so it can neither shrink nor grow by itself.
        min = AxisOf(child->get_sizeDelta(), axis);
        preferred = min;
        flexible = 0.0f;
    }
    else
    {
        min = LayoutUtility::GetMinSize(child, axis);
        preferred = LayoutUtility::GetPreferredSize(child, axis);
        flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    // Raises the share to at least 1: 0 becomes 1, while 3 stays 3. For an uncontrolled child only
    // its cell grows, and the child is aligned inside it.
    if (childForceExpand)
        flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int32_t axis, bool isVertical)
{
    const float combinedPadding = PaddingSum(axis);
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool childForceExpandSize = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0.0f;
    // True when the axis runs across the stacking direction: a vertical group on axis 0 or a
    // horizontal one on axis 1.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const int32_t count = RectChildCount();
    for (int32_t i = 0; i < count; ++i)
    {
        float min, preferred, flexible;
        GetChildSizes(RectChild(i), axis, controlSize, childForceExpandSize, min, preferred, flexible);
        if (alongOtherAxis)
        {
            // Across the line the children lie side by side, so the largest one decides. Padding
            // is added inside the max because the totals already start from it.
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + m_Spacing;
            totalPreferred += preferred + m_Spacing;
            totalFlexible += flexible;
        }
    }
    // The loop adds a spacing after every child, one too many. Three children of 50 with spacing
    // 10 and padding 20 give 20 + 180 - 10 = 190. An empty group skips this and stays at its
    // padding.
    if (!alongOtherAxis && count > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // Keeps preferred at or above min, so the interpolation while placing never divides by a
    // negative range.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int32_t axis, bool isVertical)
{
    // The group's own size on this axis must be final by now, as all the room to share out is
    // derived from it.
    const float size = AxisOf(get_rectTransform()->get_rect().get_size(), axis);
    const bool controlSize = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool childForceExpandSize = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const float alignmentOnAxis = GetAlignmentOnAxis(axis);
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const int32_t count = RectChildCount();
    if (alongOtherAxis)
    {
        const float innerSize = size - PaddingSum(axis);
        for (int32_t i = 0; i < count; ++i)
        {
            RectTransform* child = RectChild(i);
            float min, preferred, flexible;
            GetChildSizes(child, axis, controlSize, childForceExpandSize, min, preferred, flexible);
            // A flexible child may fill the inner size; any other stops at its preferred size. The
            // min wins over both: with an inner size of 80, min 30 and preferred 50 the child gets
            // 50, or 80 if flexible, and with an inner size of 20 it gets 30.
            const float upper = flexible > 0.0f ? size : preferred;
            const float requiredSpace = innerSize < min ? min : (innerSize > upper ? upper : innerSize);
            const float startOffset = GetStartOffset(axis, requiredSpace);
            if (controlSize)
                SetChildAlongAxis(child, axis, startOffset, requiredSpace);
            else
            {
                // The child keeps its size and is aligned within its cell: a cell of 80, a child
                // of 50 and alignment 0.5 shift it by 15.
                const float offsetInCell = (requiredSpace - AxisOf(child->get_sizeDelta(), axis)) * alignmentOnAxis;
                SetChildAlongAxis(child, axis, startOffset + offsetInCell);
            }
        }
        return;
    }
    float pos = float(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
    // Only when no child takes the spare room is the line aligned as a block. The stored total
    // includes padding, which GetStartOffset adds again, so it is taken off first.
    if (GetTotalFlexibleSize(axis) == 0.0f && GetTotalPreferredSize(axis) < size)
        pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - PaddingSum(axis));
    float minMaxLerp = 0.0f;
    // How far the children get from min to preferred. A size of 150 between totals of 100 and 200
    // gives 0.5, so a child with min 20 and preferred 60 gets 40. Equal totals would divide by 0
    // and leave the factor at 0.
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp = Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    float itemFlexibleMultiplier = 0.0f;
    // Room beyond the preferred total is split by flexible share: 100 spare over a total of 4
    // gives 25 per unit, added on top of the child's interpolated size.
    if (size > GetTotalPreferredSize(axis) && GetTotalFlexibleSize(axis) > 0.0f)
        itemFlexibleMultiplier = (size - GetTotalPreferredSize(axis)) / GetTotalFlexibleSize(axis);
    for (int32_t i = 0; i < count; ++i)
    {
        RectTransform* child = RectChild(i);
        float min, preferred, flexible;
        GetChildSizes(child, axis, controlSize, childForceExpandSize, min, preferred, flexible);
        const float childSize = Mathf::Lerp(min, preferred, minMaxLerp) + flexible * itemFlexibleMultiplier;
        if (controlSize)
            SetChildAlongAxis(child, axis, pos, childSize);
        else
        {
            const float offsetInCell = (childSize - AxisOf(child->get_sizeDelta(), axis)) * alignmentOnAxis;
            SetChildAlongAxis(child, axis, pos + offsetInCell);
        }
        // Advances by the cell and not by the child's own size, so an uncontrolled child smaller
        // than its cell does not pull the next one closer.
        pos += childSize + m_Spacing;
    }
}

// ---- GridLayoutGroup --------------------------------------------------------------------------------

void GridLayoutGroup::Construct()
{
    LayoutGroup::Construct();
    m_StartCorner = Corner::UpperLeft;
    m_StartAxis = Axis::Horizontal;
    m_CellSize = Vector2(100.0f, 100.0f);
    m_Spacing = Vector2(0.0f, 0.0f);
    m_Constraint = Constraint::Flexible;
    // The layout arithmetic below reads this count only under the two fixed constraints.
    m_ConstraintCount = 2;
}

void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    // The base call fills the child list, so it must come before the count is taken.
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int32_t n = RectChildCount();
    int32_t minColumns;
    int32_t preferredColumns;
    // A fixed row count derives the columns from the children: 7 over 3 rows is 2.333, rounded up
    // to 3. The 0.001 taken off keeps an exact quotient such as 6 / 3 from being rounded up to 3
    // by float error.
    if (m_Constraint == Constraint::FixedColumnCount)
        minColumns = preferredColumns = m_ConstraintCount;
    else if (m_Constraint == Constraint::FixedRowCount)
        minColumns = preferredColumns = LayoutCeil(double(float(n) / float(m_ConstraintCount) - 0.001f));
    else
    {
        minColumns = 1;
        // Prefers a roughly square grid: 10 children give 3.16, so 4 columns.
        preferredColumns = LayoutCeil(std::sqrt(double(n)));
    }
    const float padding = PaddingSum(0);
    // Every column counts one spacing and the last one is taken off again: 3 columns of 100 with
    // spacing 10 and padding 20 need 20 + 330 - 10 = 340. The flexible size is -1, so the grid
    // claims no share of spare room.
    SetLayoutInputForAxis(padding + (m_CellSize.x + m_Spacing.x) * float(minColumns) - m_Spacing.x,
                          padding + (m_CellSize.x + m_Spacing.x) * float(preferredColumns) - m_Spacing.x, -1.0f, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int32_t n = RectChildCount();
    int32_t minRows;
    if (m_Constraint == Constraint::FixedColumnCount)
        minRows = LayoutCeil(double(float(n) / float(m_ConstraintCount) - 0.001f));
    else if (m_Constraint == Constraint::FixedRowCount)
        minRows = m_ConstraintCount;
    else
    {
        // The row count depends on the width the group really has, so the horizontal placing must
        // be done before this runs.
        const float width = get_rectTransform()->get_rect().m_Width;
        // A cell of no width fits without bound: the quotient saturates.
        const int32_t cellCountX = std::max(1, LayoutFloor(double((width - PaddingSum(0) + m_Spacing.x + 0.001f) / (m_CellSize.x + m_Spacing.x))));
        // With cells of 100, spacing 10, padding 20 and a width of 350, the quotient is 340 / 110,
        // so 3 columns fit and 7 children need 3 rows.
        minRows = LayoutCeil(double(n) / double(cellCountX));
    }
    const float minSpace = PaddingSum(1) + (m_CellSize.y + m_Spacing.y) * float(minRows) - m_Spacing.y;
    // Min and preferred are the same, since the number of rows is already settled.
    SetLayoutInputForAxis(minSpace, minSpace, -1.0f, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int32_t axis)
{
    const int32_t n = RectChildCount();
    if (axis == 0)
    {
        // The horizontal pass only sizes; the vertical one places on both axes.
        for (int32_t i = 0; i < n; ++i)
        {
            RectTransform* rect = RectChild(i);
            m_Tracker.Add(this, rect, kDrivenCell);
            // With both anchors on the upper left point, sizeDelta is the cell's size itself and
            // does not vary with the parent.
            rect->set_anchorMin(Vector2(0.0f, 1.0f));
            rect->set_anchorMax(Vector2(0.0f, 1.0f));
            rect->set_sizeDelta(m_CellSize);
        }
        return;
    }
    const Vector2 size = get_rectTransform()->get_rect().get_size();
    int32_t cellCountX = 1;
    int32_t cellCountY = 1;
    if (m_Constraint == Constraint::FixedColumnCount)
    {
        cellCountX = m_ConstraintCount;
        cellCountY = LayoutCeil(double(float(n) / float(cellCountX) - 0.001f));
    }
    else if (m_Constraint == Constraint::FixedRowCount)
    {
        cellCountY = m_ConstraintCount;
        cellCountX = LayoutCeil(double(float(n) / float(cellCountY) - 0.001f));
    }
    else
    {
        // A step of zero or less has no usable quotient, so the count is set to the maximum; the
        // clamps below bring the used count down to the number of children.
        if (m_CellSize.x + m_Spacing.x <= 0.0f)
            cellCountX = INT32_MAX;
        else
            cellCountX = std::max(1, LayoutFloor(double((size.x - PaddingSum(0) + m_Spacing.x + 0.001f) / (m_CellSize.x + m_Spacing.x))));
        if (m_CellSize.y + m_Spacing.y <= 0.0f)
            cellCountY = INT32_MAX;
        else
            cellCountY = std::max(1, LayoutFloor(double((size.y - PaddingSum(1) + m_Spacing.y + 0.001f) / (m_CellSize.y + m_Spacing.y))));
    }
    // Splits the corner value into a column side and a row side: 3 gives 1 and 1, which mirrors
    // both axes below.
    const int32_t cornerX = int32_t(m_StartCorner) % 2;
    const int32_t cornerY = int32_t(m_StartCorner) / 2;
    int32_t cellsPerMainAxis, actualCellCountX, actualCellCountY;
    // A fixed count far above the children leaves no cell on the main axis: one at least, so the
    // placement below never divides by 0.
    if (m_StartAxis == Axis::Horizontal)
    {
        cellsPerMainAxis = std::max(1, cellCountX);
        // Counts only cells that are used, so that alignment acts on the filled block: room for 10
        // columns with 3 children counts as 3.
        actualCellCountX = LayoutClampInt(cellCountX, 1, std::max(1, n));
        actualCellCountY = LayoutClampInt(cellCountY, 1, std::max(1, LayoutCeil(double(n) / double(cellsPerMainAxis))));
    }
    else
    {
        cellsPerMainAxis = std::max(1, cellCountY);
        actualCellCountY = LayoutClampInt(cellCountY, 1, std::max(1, n));
        actualCellCountX = LayoutClampInt(cellCountX, 1, std::max(1, LayoutCeil(double(n) / double(cellsPerMainAxis))));
    }
    // Leaves padding out, as GetStartOffset expects: 3 columns of 100 with spacing 10 take 320.
    const Vector2 requiredSpace(float(actualCellCountX) * m_CellSize.x + float(actualCellCountX - 1) * m_Spacing.x,
                                float(actualCellCountY) * m_CellSize.y + float(actualCellCountY - 1) * m_Spacing.y);
    const Vector2 startOffset(GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y));
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t positionX, positionY;
        if (m_StartAxis == Axis::Horizontal)
        {
            // With 3 cells per row, child 5 lands in column 2 of row 1. The other start axis swaps
            // the two roles.
            positionX = i % cellsPerMainAxis;
            positionY = i / cellsPerMainAxis;
        }
        else
        {
            positionX = i / cellsPerMainAxis;
            positionY = i % cellsPerMainAxis;
        }
        // Mirrors within the used cells: column 2 of 3 becomes column 0. Using the number that
        // would fit instead could push children out of the aligned block.
        if (cornerX == 1)
            positionX = actualCellCountX - 1 - positionX;
        if (cornerY == 1)
            positionY = actualCellCountY - 1 - positionY;
        SetChildAlongAxis(RectChild(i), 0, startOffset.x + (m_CellSize.x + m_Spacing.x) * float(positionX), m_CellSize.x);
        SetChildAlongAxis(RectChild(i), 1, startOffset.y + (m_CellSize.y + m_Spacing.y) * float(positionY), m_CellSize.y);
    }
}

// ---- Registration -----------------------------------------------------------------------------------

namespace layoutgroup_detail
{
// Instantiated with each concrete class, so the interface calls resolve against that type; the two
// abstract classes below do not get it.
template<class T>
void ImplementLayoutGroupInterfaces(ScriptClass* klass)
{
    using namespace EventSystems;
    ImplementInterface<ILayoutElement, T>(klass);
    ImplementInterface<ILayoutGroup, T>(klass);
    ImplementInterface<ILayoutController, T>(klass);
}
} // namespace layoutgroup_detail

void RegisterLayoutGroupClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    // These fields are caches or results that a layout pass fills again, so they are registered
    // but not serialized.
    const FieldStorage state = FieldStorage::kNotSerialized;
    // Enum fields are registered under the int32 type, so their stored form is the number and
    // renumbering an enum would change the meaning of saved data.
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);

    ScriptClass* group = RegisterAbstractUIClass<LayoutGroup>(ns, "LayoutGroup", ScriptClassOf<UIBehaviour>());
    AddUIField(group, "m_Padding", &LayoutGroup::m_Padding, stored, ScriptTypeOf(ScriptClassOf<RectOffset>()));
    AddUIField(group, "m_ChildAlignment", &LayoutGroup::m_ChildAlignment, stored, int32);
    AddUIField(group, "m_Rect", &LayoutGroup::m_Rect, state, ScriptTypeOf(ScriptClassOf<RectTransform>()));
    AddUIField(group, "m_TotalMinSize", &LayoutGroup::m_TotalMinSize, state);
    AddUIField(group, "m_TotalPreferredSize", &LayoutGroup::m_TotalPreferredSize, state);
    AddUIField(group, "m_TotalFlexibleSize", &LayoutGroup::m_TotalFlexibleSize, state);
    AddUIField(group, "m_RectChildren", &LayoutGroup::m_RectChildren, state, ScriptTypeOf(ScriptGetCorlibClasses().list));
    // Ties the old field name to the current one, so renaming the field again needs another entry
    // here.
    RegisterFormerFieldName(group, "m_Alignment", "m_ChildAlignment");
    AddMessage<LayoutGroup, &LayoutGroup::OnEnable>(group, "OnEnable");
    AddMessage<LayoutGroup, &LayoutGroup::OnDisable>(group, "OnDisable");
    AddMessage<LayoutGroup, &LayoutGroup::OnDidApplyAnimationProperties>(group, "OnDidApplyAnimationProperties");
    AddMessage<LayoutGroup, &LayoutGroup::OnRectTransformDimensionsChange>(group, "OnRectTransformDimensionsChange");
    AddMessage<LayoutGroup, &LayoutGroup::OnTransformChildrenChanged>(group, "OnTransformChildrenChanged");

    // Parents are registered before the classes derived from them, because each call needs the
    // parent's ScriptClass.
    ScriptClass* line = RegisterAbstractUIClass<HorizontalOrVerticalLayoutGroup>(ns, "HorizontalOrVerticalLayoutGroup", group);
    AddUIField(line, "m_Spacing", &HorizontalOrVerticalLayoutGroup::m_Spacing, stored);
    AddUIField(line, "m_ChildForceExpandWidth", &HorizontalOrVerticalLayoutGroup::m_ChildForceExpandWidth, stored);
    AddUIField(line, "m_ChildForceExpandHeight", &HorizontalOrVerticalLayoutGroup::m_ChildForceExpandHeight, stored);
    AddUIField(line, "m_ChildControlWidth", &HorizontalOrVerticalLayoutGroup::m_ChildControlWidth, stored);
    AddUIField(line, "m_ChildControlHeight", &HorizontalOrVerticalLayoutGroup::m_ChildControlHeight, stored);

    ScriptClass* horizontal = RegisterUIClass<HorizontalLayoutGroup>(ns, "HorizontalLayoutGroup", line);
    AddConstructor<HorizontalLayoutGroup, &HorizontalLayoutGroup::Construct>(horizontal);
    ImplementLayoutGroupInterfaces<HorizontalLayoutGroup>(horizontal);
    AddComponentMenu(horizontal, "Layout/Horizontal Layout Group");
    ScriptClass* vertical = RegisterUIClass<VerticalLayoutGroup>(ns, "VerticalLayoutGroup", line);
    AddConstructor<VerticalLayoutGroup, &VerticalLayoutGroup::Construct>(vertical);
    ImplementLayoutGroupInterfaces<VerticalLayoutGroup>(vertical);
    AddComponentMenu(vertical, "Layout/Vertical Layout Group");

    ScriptClass* grid = RegisterUIClass<GridLayoutGroup>(ns, "GridLayoutGroup", group);
    AddUIField(grid, "m_StartCorner", &GridLayoutGroup::m_StartCorner, stored, int32);
    AddUIField(grid, "m_StartAxis", &GridLayoutGroup::m_StartAxis, stored, int32);
    AddUIField(grid, "m_CellSize", &GridLayoutGroup::m_CellSize, stored);
    AddUIField(grid, "m_Spacing", &GridLayoutGroup::m_Spacing, stored);
    AddUIField(grid, "m_Constraint", &GridLayoutGroup::m_Constraint, stored, int32);
    AddUIField(grid, "m_ConstraintCount", &GridLayoutGroup::m_ConstraintCount, stored);
    AddConstructor<GridLayoutGroup, &GridLayoutGroup::Construct>(grid);
    ImplementLayoutGroupInterfaces<GridLayoutGroup>(grid);
    AddComponentMenu(grid, "Layout/Grid Layout Group");
}
} // namespace OrvexEngine::UI
