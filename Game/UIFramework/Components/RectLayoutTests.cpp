/*
 * Checks the rectangle operations on a real 100 by 40 element under a panel, comparing exact
 * sizes, offsets and positions with values worked out by hand. Tables of cases vary the pivot,
 * since both resizing and corner placement depend on it. The last test covers plain transforms,
 * destroyed objects and null arguments.
 */
#include "Game/UIFramework/Components/RectLayout.h"

#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"

#include <gtest/gtest.h>

namespace rectlayouttests
{
using namespace Game;
namespace api = OrvexEngine;
using api::Vector2;
using api::Vector3;

// The members are built in declaration order, and each needs the one before it: the scope makes
// the panel, the panel is the element's parent, and the element supplies the transform.
struct RectFixture
{
    componenttest::ComponentScope scope;
    ScriptRef<api::GameObject> parent = scope.MakeRectObject("Panel");
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Element", parent.Get());
    ScriptRef<api::RectTransform> rect = RectLayout::GetRectTransform(go.Get());

    RectFixture()
    {
        // With both anchors on one point the parent's size adds nothing, so sizeDelta is the
        // element's size itself.
        rect->set_anchorMin(Vector2(0.5f, 0.5f));
        rect->set_anchorMax(Vector2(0.5f, 0.5f));
        rect->set_sizeDelta(Vector2(100, 40));
        // The z of 7 is there to be kept: a setter that wrote 0 would fail the position checks.
        rect->set_localPosition(Vector3(0, 0, 7));
    }
};

TEST(RectLayout, SetSizeKeepsThePivotWhereItIs)
{
    RectFixture f;
    ASSERT_TRUE(f.rect);
    struct Case
    {
        Vector2 pivot;
        Vector2 size;
        Vector2 offsetMinChange;
        Vector2 offsetMaxChange;
    };
    // In the last row the width shrinks by 20 with the pivot on the right edge, so the left edge
    // alone moves, by +20. The height grows by 40 with a quarter of it below the pivot: 10 down
    // and 30 up.
    const Case cases[] = {
        { Vector2(0.5f, 0.5f), Vector2(100, 40), Vector2(0, 0), Vector2(0, 0) },
        { Vector2(0.5f, 0.5f), Vector2(120, 60), Vector2(-10, -10), Vector2(10, 10) },
        { Vector2(0, 0), Vector2(130, 50), Vector2(0, 0), Vector2(30, 10) },
        { Vector2(1, 0.25f), Vector2(80, 80), Vector2(20, -10), Vector2(0, 30) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pivot " << c.pivot.x << "," << c.pivot.y);
        f.rect->set_pivot(c.pivot);
        // The case before left its own size behind, so each one starts again from 100 by 40.
        f.rect->set_sizeDelta(Vector2(100, 40));
        // Read after the pivot and size are in place, so the differences below come from SetSize
        // alone.
        const Vector2 min = f.rect->get_offsetMin(), max = f.rect->get_offsetMax();
        RectLayout::SetSize(f.rect.Get(), c.size.x, c.size.y);
        EXPECT_EQ(RectLayout::GetSize(f.rect.Get()), c.size);
        EXPECT_EQ(f.rect->get_offsetMin(), Vector2(min.x + c.offsetMinChange.x, min.y + c.offsetMinChange.y));
        EXPECT_EQ(f.rect->get_offsetMax(), Vector2(max.x + c.offsetMaxChange.x, max.y + c.offsetMaxChange.y));
    }
    // The last case left the element at 80 by 80, which is where the untouched height of 80 comes
    // from.
    RectLayout::SetWidth(f.rect.Get(), 70);
    EXPECT_EQ(RectLayout::GetSize(f.rect.Get()), Vector2(70, 80));
    RectLayout::SetHeight(f.rect.Get(), 20);
    EXPECT_EQ(RectLayout::GetWidth(f.rect.Get()), 70);
    EXPECT_EQ(RectLayout::GetHeight(f.rect.Get()), 20);
}

TEST(RectLayout, PlacesAnElementByItsCornersAndKeepsZ)
{
    RectFixture f;
    using Place = void (*)(api::RectTransform*, float, float);
    struct Case
    {
        const char* name;
        Place place;
        Vector2 pivot;
        Vector3 expected;
    };
    // Every row puts the corner at (10, 20). For the last one, x is 10 + (0.25 - 1) * 100 = -65
    // and y is 20 + (0.75 - 1) * 40 = 10.
    const Case cases[] = {
        { "left bottom, pivot at it", &RectLayout::SetLeftBottomPosition, Vector2(0, 0), Vector3(10, 20, 7) },
        { "right top, pivot at it", &RectLayout::SetRightTopPosition, Vector2(1, 1), Vector3(10, 20, 7) },
        { "left bottom", &RectLayout::SetLeftBottomPosition, Vector2(0.5f, 0.5f), Vector3(60, 40, 7) },
        { "left top", &RectLayout::SetLeftTopPosition, Vector2(0.5f, 0.5f), Vector3(60, 0, 7) },
        { "right bottom", &RectLayout::SetRightBottomPosition, Vector2(0.5f, 0.5f), Vector3(-40, 40, 7) },
        { "right top", &RectLayout::SetRightTopPosition, Vector2(0.25f, 0.75f), Vector3(-65, 10, 7) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        f.rect->set_pivot(c.pivot);
        c.place(f.rect.Get(), 10, 20);
        EXPECT_EQ(f.rect->get_localPosition(), c.expected);
    }
    // The pivot is still (0.25, 0.75) here, yet the coordinates arrive unchanged, because this
    // setter places the pivot and not a corner.
    RectLayout::SetPivotPosition(f.rect.Get(), -3, 4);
    EXPECT_EQ(f.rect->get_localPosition(), Vector3(-3, 4, 7));

    RectLayout::SetPivotAndAnchors(f.rect.Get(), Vector2(0.2f, 0.8f));
    EXPECT_EQ(f.rect->get_pivot(), Vector2(0.2f, 0.8f));
    EXPECT_EQ(f.rect->get_anchorMin(), Vector2(0.2f, 0.8f));
    EXPECT_EQ(f.rect->get_anchorMax(), Vector2(0.2f, 0.8f));
    RectLayout::SetZeroScale(f.rect.Get());
    EXPECT_EQ(f.rect->get_localScale(), Vector3(0, 0, 0));
}

TEST(RectLayout, RecoversRectangleTransformsOnlyWhereThereAreSome)
{
    RectFixture f;
    ScriptRef<api::GameObject> plain = f.scope.MakeObject("Plain");
    EXPECT_FALSE(RectLayout::AsRectTransform(plain->get_transform().Get()));
    EXPECT_FALSE(RectLayout::GetRectTransform(plain.Get()));
    EXPECT_FALSE(RectLayout::AsRectTransform(nullptr));
    EXPECT_FALSE(RectLayout::GetRectTransform(nullptr));
    // The same object must come back, not merely an equal one.
    EXPECT_EQ(RectLayout::AsRectTransform(f.go->get_transform().Get()).Get(), f.rect.Get());

    // This object does have a rectangle transform, so only its destruction can make the result
    // null.
    ScriptRef<api::GameObject> doomed = f.scope.MakeRectObject("Doomed");
    api::Object::DestroyImmediate(doomed.Get());
    EXPECT_FALSE(RectLayout::GetRectTransform(doomed.Get()));

    // A missing element is the caller's error.
    EXPECT_EQ(bindingstest::Catch([] { RectLayout::GetSize(nullptr); }).className, "System.NullReferenceException");
    // SetSize raises from the GetSize call it starts with, before it writes an offset.
    EXPECT_EQ(bindingstest::Catch([] { RectLayout::SetSize(nullptr, 1, 1); }).className, "System.NullReferenceException");
}
} // namespace rectlayouttests
