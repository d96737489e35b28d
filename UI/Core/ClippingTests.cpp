/*
 * Tests the clipping arithmetic on plain rectangles first, then real rect masks in a canvas
 * hierarchy. The table-driven cases feed Clipping directly, using FixedMask in place of a
 * component. The last test builds nested RectMask2D objects with AddMask, renders once so that the
 * registry culls them, and reads back the clip rects.
 */
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
using OrvexEngine::Rect;

namespace clippingtests
{
// Supplies just the get_canvasRect that FindCullAndClipWorldRect asks of its mask type.
struct FixedMask
{
    Rect rect;
    Rect get_canvasRect() const { return rect; }
};
} // namespace clippingtests

using namespace clippingtests;

TEST(UIClipping, RectIntersectKeepsAnEdgeContactAndDropsADisjointPair)
{
    struct Case
    {
        const char* what;
        Rect a, b, expected;
    };
    const Case cases[] = {
        { "overlapping", Rect(0, 0, 10, 10), Rect(5, 2, 10, 4), Rect(5, 2, 5, 4) },
        { "one inside the other", Rect(0, 0, 10, 10), Rect(2, 3, 1, 1), Rect(2, 3, 1, 1) },
        { "touching along an edge", Rect(0, 0, 10, 10), Rect(10, 2, 5, 5), Rect(10, 2, 0, 5) },
        { "touching at a corner", Rect(0, 0, 10, 10), Rect(10, 10, 5, 5), Rect(10, 10, 0, 0) },
        { "disjoint", Rect(0, 0, 10, 10), Rect(11, 0, 5, 5), Rect(0, 0, 0, 0) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, Clipping::RectIntersect(c.a, c.b));
        // Swapped arguments must give the same rect, since the intersection does not depend on
        // order.
        EXPECT_EQ(c.expected, Clipping::RectIntersect(c.b, c.a));
    }
}

TEST(UIClipping, TheCullRectIsTheIntersectionOfEveryMaskAndInvalidWhenEmpty)
{
    struct Case
    {
        const char* what;
        std::vector<Rect> masks;
        bool valid;
        Rect expected;
    };
    // For the nested masks, x runs from max(0, 10, 20) = 20 to min(100, 60, 120) = 60 and y from
    // 10 to min(100, 30, 25) = 25, which gives (20, 10, 40, 15).
    const Case cases[] = {
        { "no masks", {}, false, Rect() },
        { "one mask", { Rect(1, 2, 3, 4) }, true, Rect(1, 2, 3, 4) },
        { "nested masks", { Rect(0, 0, 100, 100), Rect(10, 10, 50, 20), Rect(20, 0, 100, 25) }, true, Rect(20, 10, 40, 15) },
        { "disjoint masks", { Rect(0, 0, 10, 10), Rect(20, 20, 10, 10) }, false, Rect() },
        { "masks meeting only along an edge", { Rect(0, 0, 10, 10), Rect(10, 0, 10, 10) }, false, Rect() },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<FixedMask> masks;
        for (const Rect& r : c.masks)
            masks.push_back({ r });
        // Pointers are taken only after the vector is full, because a push_back may move its
        // elements.
        std::vector<FixedMask*> pointers;
        for (FixedMask& m : masks)
            pointers.push_back(&m);
        // Starts as the opposite of the expected value, so the call has to write the flag in each
        // case.
        bool valid = !c.valid;
        EXPECT_EQ(c.expected, Clipping::FindCullAndClipWorldRect(pointers, valid));
        EXPECT_EQ(c.valid, valid);
    }
}

namespace clippingtests
{
namespace api = OrvexEngine;

// A rect of the size at the position, centred on its parent's centre.
ScriptRef<RectMask2D> AddMask(UICoreScope& scope, const char* name, api::GameObject* parent, api::Vector2 at, api::Vector2 size)
{
    ScriptRef<api::GameObject> go = scope.MakeRectObject(name, parent);
    auto* rect = static_cast<api::RectTransform*>(go->get_transform().Get());
    // With both anchors at one point, sizeDelta is the size itself; with the pivot centred too,
    // anchoredPosition is the offset between the two centres.
    rect->set_anchorMin(api::Vector2(0.5f, 0.5f));
    rect->set_anchorMax(api::Vector2(0.5f, 0.5f));
    rect->set_pivot(api::Vector2(0.5f, 0.5f));
    rect->set_sizeDelta(size);
    rect->set_anchoredPosition(at);
    return go->AddComponent<RectMask2D>();
}
} // namespace clippingtests

TEST(UIClipping, ARectMaskClipsToItselfCutByTheActiveMasksAboveItInCanvasSpace)
{
    // The canvas sits away from the world origin, so a rect left in world space would be off by
    // its position.
    struct Case
    {
        const char* what;
        api::Vector2 innerAt;
        bool outerEnabled;
        bool valid;
        Rect inner;
    };
    // The outer mask spans x -100 to 100 and y -50 to 50. An inner mask 50 wide at 80 spans x 55
    // to 105, cut to 55 to 100, so its width is 45, and its height of 400 is cut to 100. With the
    // outer mask disabled the full 50 by 400 remains. At 300 it starts at x 275, beyond the outer
    // edge, and nothing is left.
    const Case cases[] = {
        { "overlapping the outer mask", api::Vector2(80, 0), true, true, Rect(55, -50, 45, 100) },
        { "the outer mask disabled", api::Vector2(80, 0), false, true, Rect(55, -200, 50, 400) },
        { "outside the outer mask", api::Vector2(300, 0), true, false, Rect() },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        UICoreScope scope;
        // The registry is shared by the whole process, so the test compares against the count at
        // the start rather than against zero.
        const int32_t before = ClipperRegistry::instance().Count();
        ScriptRef<api::GameObject> root = scope.MakeRectObject("Canvas");
        root->get_transform()->set_position(api::Vector3(1000, 500, 0));
        root->AddComponent<api::Canvas>();
        ScriptRef<RectMask2D> outer = AddMask(scope, "Outer", root.Get(), api::Vector2(0, 0), api::Vector2(200, 100));
        ScriptRef<RectMask2D> inner = AddMask(scope, "Inner", outer->get_gameObject().Get(), c.innerAt, api::Vector2(50, 400));
        EXPECT_EQ(before + 2, ClipperRegistry::instance().Count());
        if (!c.outerEnabled)
        {
            outer->set_enabled(false);
            EXPECT_EQ(before + 1, ClipperRegistry::instance().Count()) << "a disabled mask leaves the registry";
        }
        // The clip rects read below are those left by the culling step of this pass.
        scope.RenderCanvases();
        EXPECT_EQ(c.valid, inner->get_clipRectValid());
        EXPECT_EQ(c.inner, inner->get_clipRect());
        if (c.outerEnabled)
        {
            EXPECT_TRUE(outer->get_clipRectValid());
            EXPECT_EQ(Rect(-100, -50, 200, 100), outer->get_clipRect());
        }
    }
}
