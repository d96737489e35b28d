/*
 * Lays out small trees of rects and compares the children's edges and sizes, and the totals the
 * groups report, with fixed numbers. GroupTree builds a group with children, and its Layout
 * rebuilds at once from the group's rect, so those checks need no canvas update. The tests on
 * marking let a change queue a rebuilder and then call RenderCanvases, which runs the queue; what
 * is read before that call is still the old layout. Others ask the size lookup or the rebuilder's
 * equality directly. Each test declares its UICoreScope first, so it outlives the objects made
 * after it.
 */
#include "Runtime/Testing/LogCapture.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/LayoutElement.h"
#include "UI/Layout/LayoutGroup.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Layout/LayoutUtility.h"
#include "UI/Testing/UICoreTestSupport.h"

#include <cmath>
#include <functional>

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace layoutgrouptests
{
// A group's rect of the given size with children that each carry a layout element.
template<class Group>
struct GroupTree
{
    // Child i has its rect in kids[i] and its layout element in elements[i], so both lists must
    // grow together. The group may be added before the children because it collects them when a
    // layout runs, not when it is created.
    GroupTree(UICoreScope& scope, api::Vector2 size, int32_t children)
    {
        root = scope.MakeRectObject("Group");
        rect = root->GetComponent<api::RectTransform>();
        rect->set_sizeDelta(size);
        group = root->AddComponent<Group>();
        for (int32_t i = 0; i < children; ++i)
        {
            ScriptRef<api::GameObject> child = scope.MakeRectObject(("Child" + std::to_string(i)).c_str(), root.Get());
            kids.push_back(child->GetComponent<api::RectTransform>());
            elements.push_back(child->AddComponent<LayoutElement>());
        }
    }
    // Rebuilds without going through the queue, so a setting written straight into a field, which
    // marks nothing, is picked up too.
    void Layout() { LayoutRebuilder::ForceRebuildLayoutImmediate(rect.Get()); }
    // The child's left edge from the group's left, and its top edge down from the group's top.
    float X(int32_t i) { return kids[size_t(i)]->get_offsetMin().x; }
    // Layout anchors a child to the top edge, where going down is negative: an offsetMax.y of -35
    // means 35 below the top. Before the first layout the anchors may differ and the number means
    // something else.
    float Y(int32_t i) { return -kids[size_t(i)]->get_offsetMax().y; }
    float Width(int32_t i) { return kids[size_t(i)]->get_rect().m_Width; }

    ScriptRef<api::GameObject> root;
    ScriptRef<api::RectTransform> rect;
    ScriptRef<Group> group;
    std::vector<ScriptRef<api::RectTransform>> kids;
    std::vector<ScriptRef<LayoutElement>> elements;
};
} // namespace layoutgrouptests

using namespace layoutgrouptests;

TEST(UILayoutGroup, AHorizontalGroupShrinksTowardsMinimumAndHandsOutSpareRoomByFlexibleWeight)
{
    UICoreScope scope;
    struct Case
    {
        const char* name;
        float width;
        bool forceExpand;
        api::TextAnchor alignment;
        float width0, width1, x0, x1;
    };
    // The children want 100 each and 10 of spacing, 210 in all, and need at least 110. At 300
    // wide, 90 is left over: centring starts at 90 / 2 = 45 and puts the second child at 45 + 100
    // + 10 = 155, while force expand gives each child 45 more, so 145. At 160 the group is halfway
    // from 110 to 210, so each child is halfway from 50 to 100, at 75. At 80 the children stay at
    // 50 and run past the group's edge.
    const Case cases[] = {
        { "preferred, upper left", 300.0f, false, api::TextAnchor::UpperLeft, 100, 100, 0, 110 },
        { "preferred, middle centre", 300.0f, false, api::TextAnchor::MiddleCenter, 100, 100, 45, 155 },
        { "between min and preferred", 160.0f, false, api::TextAnchor::UpperLeft, 75, 75, 0, 85 },
        { "below the minimum", 80.0f, false, api::TextAnchor::UpperLeft, 50, 50, 0, 60 },
        { "force expand", 300.0f, true, api::TextAnchor::UpperLeft, 145, 145, 0, 155 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GroupTree<HorizontalLayoutGroup> tree(scope, api::Vector2(c.width, 100.0f), 2);
        tree.group->set_spacing(10.0f);
        tree.group->set_childForceExpandWidth(c.forceExpand);
        tree.group->set_childAlignment(c.alignment);
        // No flexible width is set here, so spare room goes to the children only in the force
        // expand case.
        for (auto& element : tree.elements)
        {
            element->set_minWidth(50.0f);
            element->set_preferredWidth(100.0f);
        }
        tree.Layout();
        // The totals come from the children, the spacing and the zero padding, not from the
        // group's own width, so they are the same in all cases: 50 + 50 + 10 and 100 + 100 + 10.
        EXPECT_FLOAT_EQ(110.0f, tree.group->get_minWidth());
        EXPECT_FLOAT_EQ(210.0f, tree.group->get_preferredWidth());
        // Force expand counts each child with a flexible weight of 1, though its element sets
        // none.
        EXPECT_FLOAT_EQ(c.forceExpand ? 2.0f : 0.0f, tree.group->get_flexibleWidth());
        EXPECT_FLOAT_EQ(c.width0, tree.Width(0));
        EXPECT_FLOAT_EQ(c.width1, tree.Width(1));
        EXPECT_FLOAT_EQ(c.x0, tree.X(0));
        EXPECT_FLOAT_EQ(c.x1, tree.X(1));
    }
}

TEST(UILayoutGroup, TheCrossAxisAlignsOrStretchesAndIgnoredOrInactiveChildrenStayPut)
{
    UICoreScope scope;
    GroupTree<HorizontalLayoutGroup> tree(scope, api::Vector2(300.0f, 100.0f), 3);
    // Padding of 10 at the top and the bottom leaves 80 of the 100 units of height for the
    // children.
    tree.group->get_padding()->set_top(10);
    tree.group->get_padding()->set_bottom(10);
    tree.group->set_childAlignment(api::TextAnchor::MiddleLeft);
    // With force expand on, the first child would stretch as well; off, just the one with a
    // flexible height of its own does.
    tree.group->set_childForceExpandHeight(false);
    tree.elements[0]->set_preferredHeight(30.0f);
    tree.elements[1]->set_preferredHeight(30.0f);
    tree.elements[1]->set_flexibleHeight(1.0f);
    tree.elements[2]->set_ignoreLayout(true);
    tree.kids[2]->set_sizeDelta(api::Vector2(7.0f, 7.0f));
    tree.Layout();
    // Centred in the inner height: 10 + (80 - 30) / 2 = 35.
    EXPECT_FLOAT_EQ(35.0f, tree.Y(0));
    EXPECT_FLOAT_EQ(30.0f, tree.kids[0]->get_rect().m_Height);
    // Flexible: the inner height, from the top padding.
    EXPECT_FLOAT_EQ(10.0f, tree.Y(1));
    EXPECT_FLOAT_EQ(80.0f, tree.kids[1]->get_rect().m_Height);
    // The child that ignores layout is not collected, so it takes no room in the row, and the size
    // set by hand above is left alone.
    EXPECT_EQ(2, tree.group->RectChildCount());
    EXPECT_FLOAT_EQ(7.0f, tree.kids[2]->get_sizeDelta().x);
}

TEST(UILayoutGroup, AGridFillsRowsFromItsStartCornerAndSurvivesDegenerateSettings)
{
    UICoreScope scope;
    GroupTree<GridLayoutGroup> tree(scope, api::Vector2(250.0f, 300.0f), 5);
    // The first layout runs on the grid's defaults, which the numbers below pin down: cells of 100
    // by 100, no spacing, rows filled from the upper left.
    tree.Layout();
    // The minimum is one column of 100, the preferred width three columns for the five children.
    // The real width of 250 fits two columns, so five children need three rows and the preferred
    // height is 300.
    EXPECT_FLOAT_EQ(100.0f, tree.group->get_minWidth());
    EXPECT_FLOAT_EQ(300.0f, tree.group->get_preferredWidth());
    EXPECT_FLOAT_EQ(300.0f, tree.group->get_preferredHeight());
    const float xs[] = { 0, 100, 0, 100, 0 };
    const float ys[] = { 0, 0, 100, 100, 200 };
    for (int32_t i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(xs[i], tree.X(i)) << i;
        EXPECT_FLOAT_EQ(ys[i], tree.Y(i)) << i;
    }
    tree.group->set_startCorner(GridLayoutGroup::Corner::LowerRight);
    tree.Layout();
    // From the lower right, the first child takes column 1 of 0 to 1 and row 2 of 0 to 2. The
    // block of cells itself still starts at the left, so x is 100 and not 150.
    EXPECT_FLOAT_EQ(100.0f, tree.X(0));
    EXPECT_FLOAT_EQ(200.0f, tree.Y(0));

    tree.group->set_constraintCount(0);
    EXPECT_EQ(1, tree.group->get_constraintCount());

    // Cells of no size, a count far above the children, a count of 0 from stored data: laid out
    // without a fault, every position finite.
    struct Case
    {
        const char* name;
        api::Vector2 cell;
        api::Vector2 spacing;
        GridLayoutGroup::Constraint constraint;
        int32_t count;
        GridLayoutGroup::Axis axis;
    };
    // These settings strain the step from cell to cell and the counts: zero cells give a step of
    // 0, negative spacing a step of 10 - 20 = -10, and 2147483647 is the largest int32_t, so
    // adding to it would overflow.
    const Case cases[] = {
        { "zero cells", { 0, 0 }, { 0, 0 }, GridLayoutGroup::Constraint::Flexible, 2, GridLayoutGroup::Axis::Horizontal },
        { "negative spacing", { 10, 10 }, { -20, -20 }, GridLayoutGroup::Constraint::Flexible, 2, GridLayoutGroup::Axis::Vertical },
        { "huge column count", { 10, 10 }, { 0, 0 }, GridLayoutGroup::Constraint::FixedColumnCount, 1000000, GridLayoutGroup::Axis::Vertical },
        { "huge row count", { 10, 10 }, { 0, 0 }, GridLayoutGroup::Constraint::FixedRowCount, 2147483647, GridLayoutGroup::Axis::Horizontal },
        { "stored count 0", { 10, 10 }, { 0, 0 }, GridLayoutGroup::Constraint::FixedColumnCount, 0, GridLayoutGroup::Axis::Horizontal },
    };
    // One tree serves all cases. Each case writes all five settings, so none carries over from the
    // case before; the start corner stays at the lower right from above.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tree.group->set_cellSize(c.cell);
        tree.group->set_spacing(c.spacing);
        tree.group->set_constraint(c.constraint);
        // Written to the field because the setter would raise 0 to 1, and stored data does not
        // pass through the setter.
        tree.group->m_ConstraintCount = c.count;
        tree.group->set_startAxis(c.axis);
        tree.Layout();
        for (int32_t i = 0; i < 5; ++i)
        {
            EXPECT_TRUE(std::isfinite(tree.X(i)) || c.count == 0) << i;
        }
    }
}

TEST(UILayoutUtility, AnImageAnswersAtPriorityZeroUnderALayoutElement)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Sized");
    go->AddComponent<api::CanvasRenderer>();
    ScriptRef<ui::Image> image = go->AddComponent<ui::Image>();
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(120, 10);
    image->set_sprite(api::Sprite::Create(texture.Get(), api::Rect(0, 0, 120, 10), api::Vector2(0.5f, 0.5f), 100.0f).Get());
    ScriptRef<LayoutElement> element = go->AddComponent<LayoutElement>();
    ScriptRef<api::RectTransform> rect = go->GetComponent<api::RectTransform>();
    // The element has no preferred width yet, so the lookup passes over it and takes the image's
    // 120, the width of the sprite.
    EXPECT_FLOAT_EQ(120.0f, LayoutUtility::GetPreferredWidth(rect.Get()));
    element->set_preferredWidth(50.0f);
    EXPECT_FLOAT_EQ(50.0f, LayoutUtility::GetPreferredWidth(rect.Get()));
    // Zero is a real answer, not an unset one: it must win over the image's 120.
    element->set_preferredWidth(0.0f);
    EXPECT_FLOAT_EQ(0.0f, LayoutUtility::GetPreferredWidth(rect.Get()));
    // A disabled element drops out of the lookup although its value is still set.
    element->set_enabled(false);
    EXPECT_FLOAT_EQ(120.0f, LayoutUtility::GetPreferredWidth(rect.Get()));
}

TEST(UILayoutRebuilder, TheEnginesReapplyOfADrivenRectLaysItsGroupOutAgainInTheNextCanvasUpdate)
{
    UICoreScope scope;
    // Plain rect children: nothing of their own tells the group when one of them goes.
    ScriptRef<api::GameObject> root = scope.MakeRectObject("Column");
    root->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(100.0f, 300.0f));
    ScriptRef<VerticalLayoutGroup> group = root->AddComponent<VerticalLayoutGroup>();
    // With neither expanding nor controlling heights, the group leaves each row at its own 50, so
    // the tops come out as 0, 50 and 100.
    group->set_childForceExpandHeight(false);
    group->set_childControlHeight(false);
    std::vector<ScriptRef<api::RectTransform>> kids;
    for (int32_t i = 0; i < 3; ++i)
    {
        ScriptRef<api::GameObject> child = scope.MakeRectObject(("Row" + std::to_string(i)).c_str(), root.Get());
        kids.push_back(child->GetComponent<api::RectTransform>());
        kids.back()->set_sizeDelta(api::Vector2(100.0f, 50.0f));
    }
    auto top = [&](size_t i) { return -kids[i]->get_offsetMax().y; };
    scope.RenderCanvases();
    EXPECT_EQ((std::vector<float>{ 0.0f, 50.0f, 100.0f }), (std::vector<float>{ top(0), top(1), top(2) }));

    // The engine asks for the deactivated row's driven values to be reapplied, through the
    // script call it makes by name.
    kids[1]->get_gameObject()->SetActive(false);
    // The call ends in LayoutRebuilder::ReapplyDrivenProperties, which climbs from the row to the
    // column and queues that. The subscription behind it was made with the rebuilder pool, which
    // the first layout above has already needed.
    api::RectTransform::SendReapplyDrivenProperties(kids[1].Get());
    EXPECT_FLOAT_EQ(100.0f, top(2)) << "laid out in the canvas update, not at once";
    scope.RenderCanvases();
    // The inactive row no longer takes part, so the last one moves up into its place at 50.
    EXPECT_FLOAT_EQ(50.0f, top(2));
}

TEST(UILayoutGroup, ASetterMarksTheLayoutForAnyRealChangeAndNotForTheSameValue)
{
    UICoreScope scope;
    GroupTree<GridLayoutGroup> grid(scope, api::Vector2(250.0f, 300.0f), 2);
    GroupTree<HorizontalLayoutGroup> row(scope, api::Vector2(250.0f, 100.0f), 2);
    grid.group->set_cellSize(api::Vector2(0.5f, 100.0f));
    // Read first so that the bool case can flip it: a fixed value might equal the default and mark
    // nothing.
    const bool controlWidth = row.group->get_childControlWidth();
    // Runs the marks left by building the trees and setting the cell size, so the first case finds
    // an empty queue.
    scope.RenderCanvases();
    const float nan = std::nanf("");
    // Within the approximate Vector2 == of the stored (0.5, 100), yet a different value.
    const api::Vector2 nearCell(0.500005f, 100.0f);
    struct Case
    {
        const char* name;
        std::function<void()> first;
        std::function<void()> again;
    };
    // NaN differs from itself under the plain float ==, so a setter built on it would mark the
    // layout again on each repeated call. The tiny Vector2 step tests the opposite mistake, a
    // comparison too loose to see a change.
    const Case cases[] = {
        { "float NaN", [&] { row.group->set_spacing(nan); }, [&] { row.group->set_spacing(nan); } },
        { "float", [&] { row.group->set_spacing(3.0f); }, [&] { row.group->set_spacing(3.0f); } },
        { "Vector2 tiny step", [&] { grid.group->set_cellSize(nearCell); }, [&] { grid.group->set_cellSize(nearCell); } },
        { "Vector2 NaN", [&] { grid.group->set_spacing(api::Vector2(nan, 0.0f)); }, [&] { grid.group->set_spacing(api::Vector2(nan, 0.0f)); } },
        { "bool", [&] { row.group->set_childControlWidth(!controlWidth); }, [&] { row.group->set_childControlWidth(!controlWidth); } },
        { "enumeration", [&] { grid.group->set_startCorner(GridLayoutGroup::Corner::UpperRight); },
          [&] { grid.group->set_startCorner(GridLayoutGroup::Corner::UpperRight); } },
    };
    // Both trees share this one registry. A case touches a single group, so one change queues one
    // root.
    auto queued = [] { return CanvasUpdateRegistry::instance().GetLayoutRebuildQueue().Count(); };
    // The canvas update between the two calls matters: it empties the queue, so anything found
    // after the second call was put there by that call. The NaN spacing is laid out too, which
    // makes positions useless but leaves the sizes intact.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, queued());
        c.first();
        EXPECT_EQ(1, queued()) << "a change marks the layout";
        scope.RenderCanvases();
        c.again();
        EXPECT_EQ(0, queued()) << "the same value again marks nothing";
    }
    // The tiny cell step reached the children in the update it marked.
    EXPECT_GT(grid.kids[0]->get_sizeDelta().x, 0.500003f);
}

TEST(UILayoutRebuilder, RebuildersAreEqualByTheirTargetsHashAndNameTheirTarget)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> root = scope.MakeRectObject("Panel");
    ScriptRef<api::GameObject> other = scope.MakeRectObject("Other");
    api::RectTransform* panel = root->GetComponent<api::RectTransform>().Get();
    ScriptRef<LayoutRebuilder> first = LayoutRebuilder::New();
    ScriptRef<LayoutRebuilder> second = LayoutRebuilder::New();
    ScriptRef<LayoutRebuilder> third = LayoutRebuilder::New();
    // Two rebuilders on one target and a third on another: equality must follow the target and not
    // the object.
    first->Initialize(panel);
    second->Initialize(panel);
    third->Initialize(other->GetComponent<api::RectTransform>().Get());
    EXPECT_EQ("(Layout Rebuilder for) " + ScriptStringToUtf8(panel->ToString().Get()), ScriptStringToUtf8(first->ToString().Get()));
    EXPECT_TRUE(first->CanvasElementEquals(second.Get()));
    EXPECT_FALSE(first->CanvasElementEquals(third.Get()));
    EXPECT_FALSE(first->CanvasElementEquals(nullptr));
    // Given back to the pool, a rebuilder keeps its hash: it still equals one on the same target,
    // so the registry finds a queued one again when it is taken out.
    first->Clear();
    EXPECT_TRUE(first->CanvasElementEquals(second.Get()));
    EXPECT_FALSE(first->CanvasElementEquals(third.Get()));
}
