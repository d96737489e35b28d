/*
 * Drives a scroll view by calling its handlers and setters directly, stepping time by hand, and
 * checks where the content ends up and what velocity is left. Each test opens its own core scope;
 * all but one build the same small rig, whose content's anchored y reads as the distance scrolled.
 * Some effects show inside the call itself, such as a drag, a scroll or a set position. Others,
 * such as coasting, the spring, the scrollbar's value and the change event, appear only after a
 * frame is stepped, so the place of the frame calls between steps is part of what is tested.
 */
#include "ScriptApi/Input/Time.h"
#include "UI/Testing/ControlsTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace scrollrecttests
{
// A 400 x 400 scroll view centred on the screen point (500, 500), its own rect the view, with a
// content of the size hung from its top edge (pivot and anchors at the top centre).
struct ScrollRig
{
    // The top-centre anchors and pivot make the anchored y count upwards from the top edge: with a
    // content 1000 tall in the 400 view, y is 0 at the top and 600 at the bottom. The numbers in
    // the tests rest on this. No viewport is set, so the view uses its own rect. Movement type,
    // inertia and sensitivity keep their defaults unless a test sets them.
    ScrollRig(UICoreScope& scope, Vector2 contentSize) : events(scope)
    {
        root = PlacedRect(scope, "View", Vector2(500, 500), Vector2(400, 400));
        content = scope.MakeRectObject("Content", root.Get());
        ScriptRef<api::RectTransform> rect = RectOf(content.Get());
        rect->set_anchorMin(Vector2(0.5f, 1));
        rect->set_anchorMax(Vector2(0.5f, 1));
        rect->set_pivot(Vector2(0.5f, 1));
        rect->set_sizeDelta(contentSize);
        rect->set_anchoredPosition(Vector2(0, 0));
        view = root->AddComponent<ScrollRect>();
        view->set_content(rect.Get());
        // Leaves the vertical axis alone to move; a test of the horizontal axis must turn it on
        // again.
        view->set_horizontal(false);
    }
    // A rising y means the content moves up, towards its bottom end.
    Vector2 Position() { return RectOf(content.Get())->get_anchoredPosition(); }
    ScriptRef<es::PointerEventData> Pointer(Vector2 at) { return PointerAt(events.system.Get(), at); }

    // Declared first so that the event system exists before the constructor body builds the view;
    // Pointer needs it for its event data.
    EventSystemRig events;
    ScriptRef<api::GameObject> root;
    ScriptRef<api::GameObject> content;
    ScriptRef<ScrollRect> view;
};

// Pauses game time for its lifetime.
struct PausedGame
{
    // The scale ends at 1, not at the value found, so an inner instance would end the pause of an
    // outer one.
    PausedGame() { api::Time::set_timeScale(0.0f); }
    ~PausedGame() { api::Time::set_timeScale(1.0f); }
};
} // namespace scrollrecttests

using namespace scrollrecttests;

// The speed decays by time, not by frame count: ten frames of 0.1 s leave 135 of 1000, which is a
// rate of 0.135 per second. The paused case must give the same numbers, which it can only do on
// unscaled time.
TEST(UIScrollRect, InertiaLeavesTheDecelerationRateAfterASecondAndStopsBelowOneUnitPaused)
{
    UICoreScope scope;
    struct Case
    {
        const char* name;
        bool paused;
    };
    const Case cases[] = { { "running", false }, { "time scale 0", true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Tall enough that no edge is met: the coast covers a few hundred of the 99600 hidden
        // units, so neither spring nor clamp disturbs the decay.
        ScrollRig rig(scope, Vector2(400, 100000));
        // Held by pointer so that the pause can be optional and can end before the objects are
        // destroyed; deleting the null of the running case does nothing.
        PausedGame* paused = c.paused ? new PausedGame() : nullptr;
        scope.Frames(2, 0.1);
        const float start = rig.Position().y;
        rig.view->set_velocity(Vector2(0, 1000));
        scope.Frames(10, 0.1);
        EXPECT_NEAR(135.0f, rig.view->get_velocity().y, 0.05f);
        // A smooth decay from 1000 to 135 in one second covers about 432 units; the looser bound
        // of 300 leaves room for the coarse steps of 0.1 s.
        EXPECT_GT(rig.Position().y, start + 300.0f);
        // Four more seconds would bring 135 down to about 0.04, well under the one unit at which
        // the speed is cut to exactly 0. Without that cut the exact comparisons below would fail.
        scope.Frames(40, 0.1);
        EXPECT_EQ(0.0f, rig.view->get_velocity().y);
        const float stopped = rig.Position().y;
        scope.Frames(3, 0.1);
        EXPECT_EQ(stopped, rig.Position().y);
        delete paused;
        // Both cases share one scope, so the view and the event system are removed before the next
        // pass builds its own.
        api::Object::DestroyImmediate(rig.root.Get());
        api::Object::DestroyImmediate(rig.events.root.Get());
    }
}

TEST(UIScrollRect, AFrameOfNoTimeChangesNeitherVelocityNorPosition)
{
    UICoreScope scope;
    ScrollRig rig(scope, Vector2(400, 100000));
    scope.Frames(2, 0.1);
    // Coasting.
    rig.view->set_velocity(Vector2(0, 1000));
    // One real frame first, so the values compared come from a coast already under way.
    scope.Frame(0.1);
    Vector2 velocity = rig.view->get_velocity();
    Vector2 position = rig.Position();
    scope.Frame(0.0);
    // Proves the premise: the comparisons mean something only if the frame really had no time.
    ASSERT_EQ(0.0f, api::Time::get_unscaledDeltaTime());
    EXPECT_EQ(velocity, rig.view->get_velocity());
    EXPECT_EQ(position, rig.Position());

    // Dragging: the content moved by the drag in a frame of no time.
    ScriptRef<es::PointerEventData> drag = rig.Pointer(Vector2(500, 500));
    rig.view->OnBeginDrag(drag.Get());
    // The content moves 60 units between two frames. A speed measured as 60 over a frame time of 0
    // would not be finite, and it would then spread into the position.
    drag->position = Vector2(500, 560);
    rig.view->OnDrag(drag.Get());
    velocity = rig.view->get_velocity();
    position = rig.Position();
    scope.Frame(0.0);
    EXPECT_TRUE(std::isfinite(rig.view->get_velocity().y));
    EXPECT_EQ(velocity, rig.view->get_velocity());
    EXPECT_EQ(position, rig.Position());
    // The next real frame measures a finite speed, and the release coasts on it.
    scope.Frame(0.1);
    EXPECT_TRUE(std::isfinite(rig.view->get_velocity().y));
    rig.view->OnEndDrag(drag.Get());
    scope.Frame(0.1);
    EXPECT_TRUE(std::isfinite(rig.Position().y));
}

// The y component is negated first, then x replaces it if its size is larger, and the sensitivity
// of 2 scales the result. For (-5, 4) the y becomes -4, the 5 outweighs the 4, and -5 times 2
// gives -10.
TEST(UIScrollRect, AVerticalOnlyViewTakesTheLargerScrollComponent)
{
    UICoreScope scope;
    ScrollRig rig(scope, Vector2(400, 1000));
    rig.view->set_scrollSensitivity(2.0f);
    // The cases add up on one rig and take y through 6, 4, -4 and -14. Past the top edge, a
    // clamped view would hold the content and break the expected steps.
    rig.view->set_movementType(ScrollRect::MovementType::Unrestricted);
    struct Case
    {
        Vector2 delta;
        float dy;
    };
    const Case cases[] = {
        { Vector2(3, 1), 6.0f },   // the horizontal 3 replaces the negated vertical 1
        { Vector2(0, 1), -2.0f },  // the wheel's up moves the content down
        { Vector2(-1, 4), -8.0f },
        { Vector2(-5, 4), -10.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.delta.x) + "," + ::testing::PrintToString(c.delta.y));
        const Vector2 before = rig.Position();
        ScriptRef<es::PointerEventData> scroll = rig.Pointer(Vector2(500, 500));
        scroll->scrollDelta = c.delta;
        rig.view->OnScroll(scroll.Get());
        EXPECT_FLOAT_EQ(before.y + c.dy, rig.Position().y);
        EXPECT_EQ(before.x, rig.Position().x);
    }
}

TEST(UIScrollRect, DraggingPastAnEdgeMeetsTheRubberBandAndClampedStopsAtIt)
{
    UICoreScope scope;
    struct Case
    {
        ScrollRect::MovementType type;
        float expected; // the content's anchored y after dragging it 100 down from the top
    };
    // The elastic value by numbers: 100 * 0.55 / 400 is 0.1375, 1 - 1 / 1.1375 is about 0.1209,
    // and 400 times that is 48.35. So a pull of 100 shows as roughly half.
    const Case cases[] = {
        { ScrollRect::MovementType::Elastic, -400.0f * (1.0f - 1.0f / (100.0f * 0.55f / 400.0f + 1.0f)) },
        { ScrollRect::MovementType::Clamped, 0.0f },
        { ScrollRect::MovementType::Unrestricted, -100.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int32_t(c.type));
        ScrollRig rig(scope, Vector2(400, 1000));
        rig.view->set_movementType(c.type);
        ScriptRef<es::PointerEventData> drag = rig.Pointer(Vector2(500, 500));
        rig.view->OnBeginDrag(drag.Get());
        drag->position = Vector2(500, 400);
        rig.view->OnDrag(drag.Get());
        EXPECT_NEAR(c.expected, rig.Position().y, 1e-3f);
        rig.view->OnEndDrag(drag.Get());
        api::Object::DestroyImmediate(rig.root.Get());
        api::Object::DestroyImmediate(rig.events.root.Get());
    }
    // The band alone, without a view: the sign of the overstretch carries over, so both edges
    // resist equally.
    EXPECT_NEAR(48.35f, ScrollRect::RubberDelta(100.0f, 400.0f), 0.01f);
    EXPECT_NEAR(-48.35f, ScrollRect::RubberDelta(-100.0f, 400.0f), 0.01f);
}

TEST(UIScrollRect, AfterAnElasticReleaseTheSpringPullsTheContentBack)
{
    UICoreScope scope;
    ScrollRig rig(scope, Vector2(400, 1000));
    // With inertia off there is no coasting, so the way back is the spring's work alone.
    rig.view->set_inertia(false);
    scope.Frames(2, 0.02);
    ScriptRef<es::PointerEventData> drag = rig.Pointer(Vector2(500, 500));
    rig.view->OnBeginDrag(drag.Get());
    drag->position = Vector2(500, 400);
    rig.view->OnDrag(drag.Get());
    rig.view->OnEndDrag(drag.Get());
    const float released = rig.Position().y;
    // The drag should leave about -48.35; without a real overstretch the checks that follow would
    // prove nothing.
    ASSERT_LT(released, -40.0f);
    scope.Frame(0.02);
    EXPECT_GT(rig.Position().y, released);
    scope.Frames(100, 0.02);
    EXPECT_NEAR(0.0f, rig.Position().y, 0.5f);
    // The velocity must be exactly zero after two seconds, not merely small, or the view would
    // never come to rest.
    EXPECT_EQ(Vector2(0, 0), rig.view->get_velocity());
}

// Here the position is 1 - y / 600, so 0.5 is y 300 and 0 is y 600. Setting the value it already
// has must not count as a move, and the velocity shows the difference: it survives the repeat and
// is cleared by the real move. No frame runs in between, so the setter alone is responsible.
TEST(UIScrollRect, SettingTheNormalizedPositionTwiceMovesOnce)
{
    UICoreScope scope;
    ScrollRig rig(scope, Vector2(400, 1000));
    scope.Frames(2, 0.02);
    EXPECT_FLOAT_EQ(1.0f, rig.view->get_verticalNormalizedPosition());
    rig.view->set_verticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(300.0f, rig.Position().y); // half of the 600 hidden
    EXPECT_NEAR(0.5f, rig.view->get_verticalNormalizedPosition(), 1e-6f);
    rig.view->set_velocity(Vector2(0, 50));
    rig.view->set_verticalNormalizedPosition(0.5f);
    EXPECT_EQ(50.0f, rig.view->get_velocity().y);
    rig.view->set_verticalNormalizedPosition(0.0f);
    EXPECT_FLOAT_EQ(600.0f, rig.Position().y);
    EXPECT_EQ(0.0f, rig.view->get_velocity().y);
}

TEST(UIScrollRect, TheVerticalScrollbarFollowsTheContentAndMovesIt)
{
    UICoreScope scope;
    ScrollRig rig(scope, Vector2(400, 1000));
    ScriptRef<api::GameObject> barObject = PlacedRect(scope, "Bar", Vector2(710, 500), Vector2(20, 400));
    ScriptRef<api::GameObject> area = StretchedChild(scope, "Sliding Area", barObject.Get());
    ScriptRef<api::GameObject> handle = StretchedChild(scope, "Handle", area.Get());
    ScriptRef<Scrollbar> bar = barObject->AddComponent<Scrollbar>();
    bar->set_handleRect(RectOf(handle.Get()).Get());
    // Matches the view's direction: value 1 is the top for both.
    bar->set_direction(Scrollbar::Direction::BottomToTop);
    rig.view->set_verticalScrollbar(bar.Get());
    scope.Frames(2, 0.02);
    // The handle's size is the visible share, 400 of 1000.
    EXPECT_FLOAT_EQ(0.4f, bar->get_size());
    EXPECT_FLOAT_EQ(1.0f, bar->get_value());
    // The content scrolled: the bar follows in the late update.
    rig.view->set_verticalNormalizedPosition(0.25f);
    scope.Frame(0.02);
    EXPECT_NEAR(0.25f, bar->get_value(), 1e-5f);
    // The bar moved: the content follows at once.
    bar->set_value(0.75f);
    // A value of 0.75 leaves a quarter of the 600 hidden units scrolled, which is 150. No frame is
    // stepped, so the listener must do it.
    EXPECT_NEAR(150.0f, rig.Position().y, 1e-3f);
    // Off the view's listeners: the bar no longer moves the content.
    rig.view->set_verticalScrollbar(nullptr);
    // Were the listener still attached, this would send the content to 600.
    bar->set_value(0.0f);
    EXPECT_NEAR(150.0f, rig.Position().y, 1e-3f);
}

TEST(UIScrollRect, OnlyTheNeededBarShowsAndTheViewportGivesItsRoomToIt)
{
    UICoreScope scope;
    EventSystemRig events(scope);
    ScriptRef<api::GameObject> root = PlacedRect(scope, "View", Vector2(500, 500), Vector2(400, 400));
    ScriptRef<api::GameObject> viewport = StretchedChild(scope, "Viewport", root.Get());
    ScriptRef<api::GameObject> content = scope.MakeRectObject("Content", viewport.Get());
    ScriptRef<api::RectTransform> contentRect = RectOf(content.Get());
    contentRect->set_anchorMin(Vector2(0.5f, 1));
    contentRect->set_anchorMax(Vector2(0.5f, 1));
    contentRect->set_pivot(Vector2(0.5f, 1));
    contentRect->set_sizeDelta(Vector2(300, 1000)); // taller than the view, narrower
    auto makeBar = [&](const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 sizeDelta, Scrollbar::Direction direction) {
        ScriptRef<api::GameObject> go = scope.MakeRectObject(name, root.Get());
        ScriptRef<api::RectTransform> rect = RectOf(go.Get());
        rect->set_anchorMin(anchorMin);
        rect->set_anchorMax(anchorMax);
        rect->set_pivot(pivot);
        rect->set_sizeDelta(sizeDelta);
        rect->set_anchoredPosition(Vector2(0, 0));
        ScriptRef<api::GameObject> handle = StretchedChild(scope, (std::string(name) + " Handle").c_str(), go.Get());
        ScriptRef<Scrollbar> bar = go->AddComponent<Scrollbar>();
        bar->set_handleRect(RectOf(handle.Get()).Get());
        bar->set_direction(direction);
        return bar;
    };
    // Stretched along the right edge, so the size delta means 20 wide and as tall as the view; the
    // horizontal bar lies likewise along the bottom.
    ScriptRef<Scrollbar> vertical = makeBar("Vertical", Vector2(1, 0), Vector2(1, 1), Vector2(1, 1), Vector2(20, 0), Scrollbar::Direction::BottomToTop);
    ScriptRef<Scrollbar> horizontal = makeBar("Horizontal", Vector2(0, 0), Vector2(1, 0), Vector2(0, 0), Vector2(0, 20), Scrollbar::Direction::LeftToRight);
    ScriptRef<ScrollRect> view = root->AddComponent<ScrollRect>();
    view->set_content(contentRect.Get());
    view->set_viewport(RectOf(viewport.Get()).Get());
    view->set_horizontalScrollbar(horizontal.Get());
    view->set_verticalScrollbar(vertical.Get());
    view->set_horizontalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    view->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
    view->set_verticalScrollbarSpacing(-3.0f);
    // Which bars are needed depends on the viewport's size, and that size on which bars show, so
    // layout and late update take turns a few times before the result is read.
    for (int i = 0; i < 3; ++i)
    {
        scope.RenderCanvases();
        scope.Frame(0.02);
    }
    EXPECT_TRUE(vertical->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(horizontal->get_gameObject()->get_activeSelf());
    // The bar's 20 plus the spacing of -3 takes 17 from the width. The remaining 383 still holds
    // the content's 300, so the horizontal bar stays hidden.
    EXPECT_EQ(Vector2(-17, 0), RectOf(viewport.Get())->get_sizeDelta());
    // Even while hidden, the horizontal bar is shortened by the same 17 to leave the corner to the
    // vertical one.
    EXPECT_EQ(-17.0f, RectOf(horizontal->get_gameObject().Get())->get_sizeDelta().x);

    // Permanent shows the horizontal bar while its axis is on, needed or not.
    view->set_horizontalScrollbarVisibility(ScrollRect::ScrollbarVisibility::Permanent);
    scope.Frame(0.02);
    EXPECT_TRUE(horizontal->get_gameObject()->get_activeSelf());
    view->set_horizontal(false);
    scope.Frame(0.02);
    EXPECT_FALSE(horizontal->get_gameObject()->get_activeSelf());
}

TEST(UIScrollRect, TheValueChangeIsHeardOncePerFrameAndOnlyOnAChange)
{
    UICoreScope scope;
    ScrollRig rig(scope, Vector2(400, 1000));
    ListenToPosition(rig.view->get_onValueChanged().Get(), AddListener(rig.root.Get()).Get());
    scope.Frames(2, 0.02);
    // Reports from the first frames, while the view settles, are not what is tested.
    Heard().clear();
    scope.Frames(2, 0.02);
    EXPECT_TRUE(Heard().empty());
    // Two scrolls in one frame: one report, of where the content ended.
    ScriptRef<es::PointerEventData> scroll = rig.Pointer(Vector2(500, 500));
    // Each scroll moves the content up 150, so two reach 300 of 600, reported as 0.5. A report per
    // scroll would also have given 0.75.
    scroll->scrollDelta = Vector2(0, -150);
    rig.view->OnScroll(scroll.Get());
    rig.view->OnScroll(scroll.Get());
    EXPECT_TRUE(Heard().empty());
    rig.view->set_inertia(false);
    scope.Frame(0.02);
    EXPECT_EQ(std::vector<std::string>{ "View:(0, 0.5)" }, Heard());
    scope.Frame(0.02);
    EXPECT_EQ(1u, Heard().size());
}

TEST(UIScrollRect, AClampedViewStopsScrollsAndCoastingAtItsEdges)
{
    UICoreScope scope;
    ScrollRig rig(scope, Vector2(400, 1000));
    rig.view->set_movementType(ScrollRect::MovementType::Clamped);
    scope.Frames(2, 0.02);
    ScriptRef<es::PointerEventData> scroll = rig.Pointer(Vector2(500, 500));
    // Up past the top: held at the top.
    scroll->scrollDelta = Vector2(0, 50);
    rig.view->OnScroll(scroll.Get());
    EXPECT_EQ(0.0f, rig.Position().y);
    // Down past the bottom: held at the 600 hidden.
    scroll->scrollDelta = Vector2(0, -5000);
    rig.view->OnScroll(scroll.Get());
    EXPECT_FLOAT_EQ(600.0f, rig.Position().y);
    // Coasting back up past the top stops there.
    rig.view->set_velocity(Vector2(0, -100000));
    // The first frame alone would carry the content 2000 units, far beyond the 600 available.
    scope.Frames(3, 0.02);
    EXPECT_FLOAT_EQ(0.0f, rig.Position().y);
}

TEST(UIScrollRect, AutoHideHidesTheBarOfAContentThatJustFits)
{
    UICoreScope scope;
    struct Case
    {
        float contentWidth;
        bool shown;
    };
    // An excess of 0.005 still counts as fitting, so rounding in the layout cannot make the bar
    // flicker; half a unit does not.
    const Case cases[] = { { 400.0f, false }, { 400.005f, false }, { 400.5f, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.contentWidth);
        ScrollRig rig(scope, Vector2(c.contentWidth, 1000));
        // Needed because a bar whose axis is off is hidden whatever the content's width, which
        // would spoil the last case.
        rig.view->set_horizontal(true);
        ScriptRef<api::GameObject> barObject = PlacedRect(scope, "Bar", Vector2(500, 290), Vector2(400, 20));
        ScriptRef<Scrollbar> bar = barObject->AddComponent<Scrollbar>();
        rig.view->set_horizontalScrollbar(bar.Get());
        rig.view->set_horizontalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHide);
        scope.Frames(2, 0.02);
        EXPECT_EQ(c.shown, barObject->get_activeSelf());
        // The bar was placed outside the view's hierarchy, so destroying the view would leave it
        // behind.
        api::Object::DestroyImmediate(barObject.Get());
        api::Object::DestroyImmediate(rig.root.Get());
        api::Object::DestroyImmediate(rig.events.root.Get());
    }
}
