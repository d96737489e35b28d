/*
 * Checks the layout's two modes on real objects with exact expected positions. Each case builds a
 * fresh fixture, creates children at a marker position, sets the layout's fields and calls Arrange
 * directly. RowHeight and TopMargin are left at their defaults of 50 and 30, on which the expected
 * numbers rest.
 */
#include "Game/UIFramework/Components/ChildListLayout.h"

#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace childlistlayouttests
{
using namespace Game;
namespace api = OrvexEngine;
using api::Vector2;
using api::Vector3;

// The members are initialised in order and build on each other: the scope makes the objects, and
// the layout is added to the container. The viewport is not assigned to the layout until
// SetViewportHeight is called.
struct ListFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> viewport = scope.MakeRectObject("Viewport");
    ScriptRef<api::GameObject> container = scope.MakeRectObject("Content");
    ScriptRef<ChildListLayout> layout = componenttest::ComponentScope::AddGameComponent<ChildListLayout>(container.Get(), "ChildListLayout");
    std::vector<ScriptRef<api::GameObject>> children;

    // Children in order; false marks an inactive one. Each starts at (-1, -1, 5).
    void MakeChildren(std::initializer_list<bool> active, ScriptRef<api::GameObject> parent = {})
    {
        for (bool on : active)
        {
            ScriptRef<api::GameObject> child = scope.MakeRectObject("Row", parent ? parent.Get() : container.Get());
            // No layout result in these tests equals this position, so an untouched child can be
            // recognised. The z of 5 tells the modes apart: the column keeps it, the grid writes
            // 0.
            child->get_transform()->set_localPosition(Vector3(-1, -1, 5));
            child->SetActive(on);
            children.push_back(child);
        }
    }
    void SetViewportHeight(float height)
    {
        layout->Viewport = ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(viewport->get_transform().Get()));
        layout->Viewport->set_sizeDelta(Vector2(200, height));
    }
    Vector3 At(size_t i) { return children[i]->get_transform()->get_localPosition(); }
    api::RectTransform* Container() { return static_cast<api::RectTransform*>(container->get_transform().Get()); }
};

// No viewport is set, as the grid does not need one. In the second case floor(50 / 100) is 0 cells
// a row, so the first child already sits one row down, at y -50.
TEST(ChildListLayout, GridPlacesEveryChildCellByCell)
{
    struct Case
    {
        const char* name;
        float availableWidth;
        std::vector<Vector3> expected;
    };
    const Case cases[] = {
        { "three cells a row", 300, { { 0, 0, 0 }, { 100, 0, 0 }, { 200, 0, 0 }, { 0, -50, 0 }, { 100, -50, 0 }, { 200, -50, 0 }, { 0, -100, 0 } } },
        { "narrower than a cell: a row each", 50, { { 0, -50, 0 }, { 0, -100, 0 }, { 0, -150, 0 }, { 0, -200, 0 }, { 0, -250, 0 }, { 0, -300, 0 }, { 0, -350, 0 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.MakeChildren({ true, true, false, true, true, true, true }); // inactive children take their cell too
        f.layout->CellWidth = 100;
        f.layout->AvailableWidth = c.availableWidth;
        f.layout->Arrange();
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(f.At(i), c.expected[i]) << "child " << i;
    }
}

// Row tops follow from the container's height: 400 - 30 = 370 for the first active child and 320
// for the next, with no gap left for the inactive one between them. Centred rows start at half the
// viewport (200 - 30 = 170), or at half the content (250 - 30 = 220) when that is longer.
TEST(ChildListLayout, ColumnPlacesTheActiveChildrenRowByRow)
{
    struct Case
    {
        const char* name;
        bool centred;
        std::initializer_list<bool> active;
        float viewportHeight;
        float containerHeight;
        std::vector<float> rowTops; // y of each child, NAN for one left where it was
    };
    const float kept = NAN;
    const Case cases[] = {
        { "from the top, inactive ones skipped", false, { true, false, true, false, true }, 400, 400, { 370, kept, 320, kept, 270 } },
        { "no active child", false, { false, false }, 400, 400, { kept, kept } },
        { "longer than the viewport", false, { true, true, true, true, true, true, true, true, true, true }, 300, 500,
          { 470, 420, 370, 320, 270, 220, 170, 120, 70, 20 } },
        { "centred in the viewport", true, { true, true, true }, 400, 400, { 170, 120, 70 } },
        { "centred, longer than the viewport", true, { true, true, true, true, true, true, true, true, true, true }, 300, 500,
          { 220, 170, 120, 70, 20, -30, -80, -130, -180, -230 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ListFixture f;
        f.MakeChildren(c.active);
        f.SetViewportHeight(c.viewportHeight);
        // The width of 180 must survive the layout, while the height of 10 must be replaced.
        f.Container()->set_sizeDelta(Vector2(180, 10));
        f.layout->LeftOffset = 12;
        f.layout->Centred = c.centred;
        f.layout->Arrange();
        EXPECT_EQ(f.Container()->get_sizeDelta(), Vector2(180, c.containerHeight));
        for (size_t i = 0; i < c.rowTops.size(); ++i)
        {
            // NaN compares unequal even to itself, so the marker has to be recognised with isnan.
            const Vector3 expected = std::isnan(c.rowTops[i]) ? Vector3(-1, -1, 5) : Vector3(12, c.rowTops[i], 5);
            EXPECT_EQ(f.At(i), expected) << "child " << i;
        }
        // Repeats the layout's own choice: content longer than the viewport is centred through the
        // local position, for example -250 for 10 rows; otherwise the world y is the negative
        // content height, such as -150 for 3 rows.
        const float content = 50.0f * float(std::count(c.active.begin(), c.active.end(), true));
        if (c.centred && content > c.viewportHeight)
        {
            EXPECT_EQ(f.Container()->get_localPosition(), Vector3(0, -content / 2, 0));
        }
        else
        {
            EXPECT_EQ(f.Container()->get_position().y, -content);
        }
    }
}

TEST(ChildListLayout, ColumnModeNeedsARectangleTransform)
{
    ListFixture f;
    ScriptRef<api::GameObject> plain = f.scope.MakeObject("Plain list");
    ScriptRef<ChildListLayout> layout = componenttest::ComponentScope::AddGameComponent<ChildListLayout>(plain.Get(), "ChildListLayout");
    // With the viewport set, the error caught below can only come from the plain transform.
    layout->Viewport = ScriptRef<api::RectTransform>(static_cast<api::RectTransform*>(f.viewport->get_transform().Get()));
    f.MakeChildren({ true, true }, plain);
    EXPECT_EQ(bindingstest::Catch([&] { layout->Arrange(); }).className, "System.InvalidCastException");
    // The same object works as a grid: floor(100 / 40) = 2 cells fit in a row, so the second child
    // takes column 1 of row 0, at x 40.
    layout->CellWidth = 40;
    layout->AvailableWidth = 100;
    layout->Arrange();
    EXPECT_EQ(f.At(1), Vector3(40, 0, 0));
}
} // namespace childlistlayouttests
