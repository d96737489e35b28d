/*
 * Drives a real scrollbar through its setters and pointer, drag and move handlers, then checks the
 * value, the handle's anchors and the reports the listener recorded. ScrollbarRig builds the bar,
 * handle and event system that each test works on. Reports gather in a shared record as strings
 * such as "Bar:0.25", so tests clear it before the part they count. Most tests run a table of
 * cases, and where those share one rig, a case begins with what the previous one left unless it
 * sets the state itself.
 */
#include "UI/Testing/ControlsTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace scrollbartests
{
// A 200 x 20 bar centred on the screen point (500, 500), its handle in a stretched sliding area
// (the container: the screen's 400..600 across); listened to as "Bar".
struct ScrollbarRig
{
    explicit ScrollbarRig(UICoreScope& scope) : events(scope)
    {
        root = PlacedRect(scope, "Bar", Vector2(500, 500), Vector2(200, 20));
        // This area, not the bar's root, becomes the container, because it is the handle's parent.
        ScriptRef<api::GameObject> area = StretchedChild(scope, "Sliding Area", root.Get());
        handle = StretchedChild(scope, "Handle", area.Get());
        bar = root->AddComponent<Scrollbar>();
        // Assigned after the component is added, which makes the bar cache the container and place
        // the handle.
        bar->set_handleRect(RectOf(handle.Get()).Get());
        ListenToFloat(bar->get_onValueChanged().Get(), AddListener(root.Get()).Get());
        // Drops whatever the setup recorded, so a test starts with an empty record.
        ClearControlRecords();
    }
    // The height is fixed at the bar's middle, so only the position along a horizontal bar varies.
    ScriptRef<es::PointerEventData> Pointer(float x) { return PointerAt(events.system.Get(), Vector2(x, 500)); }
    Vector2 HandleMin() { return RectOf(handle.Get())->get_anchorMin(); }
    Vector2 HandleMax() { return RectOf(handle.Get())->get_anchorMax(); }

    EventSystemRig events;
    ScriptRef<api::GameObject> root;
    ScriptRef<api::GameObject> handle;
    ScriptRef<Scrollbar> bar;
};
} // namespace scrollbartests

using namespace scrollbartests;

TEST(UIScrollbar, StepsRoundHalfToEvenAndAStepBackToTheOldRawValueTellsNothing)
{
    UICoreScope scope;
    ScrollbarRig rig(scope);
    // Five steps allow 0, 0.25, 0.5, 0.75 and 1. The raw value is still 0 and lies on a step, so
    // this call reports nothing.
    rig.bar->set_numberOfSteps(5);
    struct Case
    {
        float input;
        // What m_Value holds after the call, against what get_value returns in the next field.
        float raw;
        float stepped;
        std::vector<std::string> heard;
    };
    // Each case starts where the one before left the bar.
    const Case cases[] = {
        { 0.3f, 0.3f, 0.25f, { "Bar:0.25" } },
        { 0.375f, 0.375f, 0.5f, { "Bar:0.5" } },  // 1.5 steps round to 2
        { 0.625f, 0.625f, 0.5f, { "Bar:0.5" } },  // 2.5 steps round to 2: the old raw value differs
        { 0.5f, 0.5f, 0.5f, { "Bar:0.5" } },
        // The old raw 0.5 equals the new stepped 0.5: nothing, though 0.45 is kept.
        { 0.45f, 0.45f, 0.5f, {} },
        { 1.5f, 1.0f, 1.0f, { "Bar:1" } },
        { -1.0f, 0.0f, 0.0f, { "Bar:0" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        // Only the reports are reset between cases; the old raw value is carried over on purpose,
        // since it decides whether a report is due.
        Heard().clear();
        rig.bar->set_value(c.input);
        EXPECT_EQ(c.raw, rig.bar->m_Value);
        // Exact comparison works because the expected quarters have exact float values.
        EXPECT_EQ(c.stepped, rig.bar->get_value());
        EXPECT_EQ(c.heard, Heard());
    }
}

TEST(UIScrollbar, TheHandleSpansSizeAlongTheAxisFromTheDirectionsStart)
{
    UICoreScope scope;
    ScrollbarRig rig(scope);
    rig.bar->set_size(0.2f);
    struct Case
    {
        Scrollbar::Direction direction;
        float value;
        Vector2 min, max;
    };
    // At size 0.2 the handle's start travels over 0.8, so value 0.5 begins at 0.4. The coordinate
    // across the bar stays at 0 and 1 in each case.
    const Case cases[] = {
        { Scrollbar::Direction::LeftToRight, 0.0f, Vector2(0, 0), Vector2(0.2f, 1) },
        { Scrollbar::Direction::RightToLeft, 0.0f, Vector2(0.8f, 0), Vector2(1, 1) },
        { Scrollbar::Direction::LeftToRight, 1.0f, Vector2(0.8f, 0), Vector2(1, 1) },
        { Scrollbar::Direction::RightToLeft, 1.0f, Vector2(0, 0), Vector2(0.2f, 1) },
        { Scrollbar::Direction::BottomToTop, 0.0f, Vector2(0, 0), Vector2(1, 0.2f) },
        { Scrollbar::Direction::TopToBottom, 0.0f, Vector2(0, 0.8f), Vector2(1, 1) },
        { Scrollbar::Direction::LeftToRight, 0.5f, Vector2(0.4f, 0), Vector2(0.6f, 1) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(int32_t(c.direction)) + " at " + std::to_string(c.value));
        rig.bar->set_direction(c.direction);
        rig.bar->set_value(c.value);
        // The reversed positions come from float subtractions such as 1 - 0 - 0.2, so a small
        // tolerance is allowed.
        EXPECT_NEAR(c.min.x, rig.HandleMin().x, 1e-6f);
        EXPECT_NEAR(c.min.y, rig.HandleMin().y, 1e-6f);
        EXPECT_NEAR(c.max.x, rig.HandleMax().x, 1e-6f);
        EXPECT_NEAR(c.max.y, rig.HandleMax().y, 1e-6f);
    }
    // Sizes above 1 are clamped.
    rig.bar->set_size(3.0f);
    EXPECT_EQ(1.0f, rig.bar->get_size());
}

TEST(UIScrollbar, ArrowsMoveByTheStepSizeAlongTheAxis)
{
    UICoreScope scope;
    ScrollbarRig rig(scope);
    struct Case
    {
        int32_t steps;
        Scrollbar::Direction direction;
        es::MoveDirection move;
        float value;
    };
    // Step counts 0 and 1 both mean continuous and move by 0.1; three steps move by 1 / 2, from
    // 0.5 to 1. In the reversed directions the same arrow changes the value the other way.
    const Case cases[] = {
        { 0, Scrollbar::Direction::LeftToRight, es::MoveDirection::Right, 0.6f },
        { 1, Scrollbar::Direction::LeftToRight, es::MoveDirection::Left, 0.4f },
        { 3, Scrollbar::Direction::LeftToRight, es::MoveDirection::Right, 1.0f },
        { 0, Scrollbar::Direction::RightToLeft, es::MoveDirection::Right, 0.4f },
        { 0, Scrollbar::Direction::BottomToTop, es::MoveDirection::Up, 0.6f },
        { 0, Scrollbar::Direction::TopToBottom, es::MoveDirection::Up, 0.4f },
        // Across the axis the move navigates (nowhere here).
        { 0, Scrollbar::Direction::LeftToRight, es::MoveDirection::Up, 0.5f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.steps) + " steps, direction " + std::to_string(int32_t(c.direction)) + ", move " +
                     std::to_string(int32_t(c.move)));
        rig.bar->set_numberOfSteps(c.steps);
        rig.bar->set_direction(c.direction);
        // Set after the step count and direction, so each case starts from 0.5 whatever the last
        // move did. With three steps 0.5 is itself a step and is not rounded away.
        rig.bar->set_value(0.5f);
        rig.bar->OnMove(MoveEvent(rig.events.system.Get(), c.move).Get());
        EXPECT_FLOAT_EQ(c.value, rig.bar->get_value());
    }
}

TEST(UIScrollbar, HoldingTheTrackPagesBySizeEveryFrameTowardsThePointer)
{
    UICoreScope scope;
    struct Case
    {
        const char* name;
        Scrollbar::Direction direction;
        float start;
        float pointerX;
        std::vector<std::string> heard;
    };
    // Worked through for the pointer at 490: at 0.6 the handle spans 496 to 536 and misses it, so
    // one more page follows; at 0.4 it spans 464 to 504 and the paging rests.
    const Case cases[] = {
        // The handle starts at 560..600; paging stops at 0.
        { "before the handle, to the end", Scrollbar::Direction::LeftToRight, 1.0f, 410, { "Bar:0.8", "Bar:0.6", "Bar:0.4", "Bar:0.2", "Bar:0" } },
        // ... or once the handle (464..504 at 0.4) is under the pointer.
        { "before the handle, until under the pointer", Scrollbar::Direction::LeftToRight, 1.0f, 490, { "Bar:0.8", "Bar:0.6", "Bar:0.4" } },
        // Right to left the same place raises the value: the handle still moves to the pointer.
        { "right to left", Scrollbar::Direction::RightToLeft, 0.0f, 410, { "Bar:0.2", "Bar:0.4", "Bar:0.6", "Bar:0.8", "Bar:1" } },
        { "behind the handle", Scrollbar::Direction::LeftToRight, 0.0f, 590, { "Bar:0.2", "Bar:0.4", "Bar:0.6", "Bar:0.8", "Bar:1" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so no repeat or value carries over.
        ScrollbarRig rig(scope);
        rig.bar->set_direction(c.direction);
        rig.bar->set_value(c.start);
        // Setting a start value of 1 is reported too and must not count as a page.
        Heard().clear();
        ScriptRef<es::PointerEventData> press = rig.Pointer(c.pointerX);
        rig.bar->OnPointerDown(press.Get());
        // More frames than the longest case has pages, so a page too many would show up in the
        // count.
        scope.Frames(8);
        // Stops the test on a mismatch, because the loop below reads both lists by the same index.
        ASSERT_EQ(c.heard.size(), Heard().size()) << ::testing::PrintToString(Heard());
        for (size_t i = 0; i < c.heard.size(); ++i)
        {
            // Skips the four characters of "Bar:" to reach the number.
            const float expected = std::stof(c.heard[i].substr(4));
            // Repeated steps of 0.2 gather rounding errors, so the numbers are compared with a
            // tolerance rather than as text.
            EXPECT_NEAR(expected, std::stof(Heard()[i].substr(4)), 1e-5f) << i;
        }
        rig.bar->OnPointerUp(press.Get());
        // Gives the repeat frames in which to see the release and end before its bar is destroyed.
        scope.Frames(2);
        // The scope is shared by the cases, so the bar and event system are removed here;
        // otherwise the next rig would be built on top of them.
        api::Object::DestroyImmediate(rig.root.Get());
        api::Object::DestroyImmediate(rig.events.root.Get());
    }
}

TEST(UIScrollbar, PagingEndsWithTheReleaseOrTheDragAndOnlyOneRepeatRuns)
{
    UICoreScope scope;
    ScrollbarRig rig(scope);
    rig.bar->set_value(1.0f);
    Heard().clear();
    ScriptRef<es::PointerEventData> press = rig.Pointer(410);
    rig.bar->OnPointerDown(press.Get());
    scope.Frame(0.02);
    // The exact number of pages doesn't matter here, only that there is at least one and that none
    // follow the release.
    const size_t pages = Heard().size();
    EXPECT_GE(pages, 1u);
    rig.bar->OnPointerUp(press.Get());
    scope.Frames(3);
    EXPECT_EQ(pages, Heard().size());

    // A drag that begins ends the paging too.
    rig.bar->set_value(1.0f);
    Heard().clear();
    rig.bar->OnPointerDown(press.Get());
    rig.bar->OnBeginDrag(press.Get());
    // Counted after the drag has begun, so a page made by the press itself is not held against it.
    const size_t beforeFrames = Heard().size();
    scope.Frames(3);
    EXPECT_EQ(beforeFrames, Heard().size());
    rig.bar->OnPointerUp(press.Get());

    // Two presses before a frame: one page per frame, not two.
    rig.bar->set_value(1.0f);
    rig.bar->OnPointerDown(press.Get());
    rig.bar->OnPointerDown(press.Get());
    // Taken after both presses, so the check covers just the one frame. Two running repeats would
    // lower the value by 0.4 instead of 0.2.
    const float afterPresses = rig.bar->get_value();
    scope.Frame(0.02);
    EXPECT_NEAR(afterPresses - 0.2f, rig.bar->get_value(), 1e-5f);
    rig.bar->OnPointerUp(press.Get());
}

TEST(UIScrollbar, ADragKeepsTheGrabPointOnTheHandleOrCentresTheHandleFromTheTrack)
{
    UICoreScope scope;
    ScrollbarRig rig(scope);
    // Size 0.2 at 0: the handle spans 400..440, its centre at 420.
    struct Case
    {
        const char* name;
        float begin;
        float to;
        float value;
    };
    // The divisor 160 is the handle's travel: a bar 200 long less a handle of 40. Beginning at 600
    // misses the handle, so the offset stays zero. Dragging to 900 puts the corner at 480, three
    // times the travel, and the value is clamped to 1.
    const Case cases[] = {
        // Grabbed 10 right of the centre: at 480 the handle's centre is 470, its corner 450.
        { "on the handle", 430, 480, 50.0f / 160.0f },
        // From the track the handle centres on the pointer: centre 520, corner 500.
        { "on the track", 600, 520, 100.0f / 160.0f },
        { "past the end", 600, 900, 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Returns the handle to 400..440, so the begin points mean the same in each case.
        rig.bar->set_value(0.0f);
        ScriptRef<es::PointerEventData> drag = rig.Pointer(c.begin);
        rig.bar->OnBeginDrag(drag.Get());
        // The same event data is moved, as in one continuous drag; the grab offset was already
        // taken at 430 or 600.
        drag->position = Vector2(c.to, 500);
        rig.bar->OnDrag(drag.Get());
        EXPECT_FLOAT_EQ(c.value, rig.bar->get_value());
    }
    ScriptRef<es::PointerEventData> potential = rig.Pointer(450);
    // Switched on first, so the check proves that the call turns it off.
    potential->useDragThreshold = true;
    rig.bar->OnInitializePotentialDrag(potential.Get());
    EXPECT_FALSE(potential->useDragThreshold);
}

TEST(UIScrollbar, WithoutAContainerTheValueStillChangesAndIsHeard)
{
    UICoreScope scope;
    ScrollbarRig rig(scope);
    ScriptRef<api::GameObject> loose = PlacedRect(scope, "Loose", Vector2(0, 0), Vector2(10, 10));
    // An anchor the bar would not write itself: at value 0.7 and size 0.2 it would place the start
    // at 0.56. Finding 0.3 afterwards shows the handle was left alone.
    RectOf(loose.Get())->set_anchorMin(Vector2(0.3f, 0.3f));
    rig.bar->set_handleRect(RectOf(loose.Get()).Get());
    rig.bar->set_value(0.7f);
    // The record was empty since the rig was built, so this also shows that changing the handle
    // reports nothing.
    EXPECT_EQ(std::vector<std::string>{ "Bar:0.7" }, Heard());
    EXPECT_EQ(Vector2(0.3f, 0.3f), RectOf(loose.Get())->get_anchorMin());
    // Dragging and paging do nothing.
    ScriptRef<es::PointerEventData> drag = rig.Pointer(450);
    rig.bar->OnBeginDrag(drag.Get());
    rig.bar->OnDrag(drag.Get());
    EXPECT_FLOAT_EQ(0.7f, rig.bar->get_value());
}

TEST(UIScrollbar, SetDirectionWithTheLayoutsTurnsOrMirrorsTheBarsOwnRect)
{
    UICoreScope scope;
    ScrollbarRig rig(scope);
    ScriptRef<api::RectTransform> rect = RectOf(rig.root.Get());
    // Off centre along the bar, so that mirroring and turning can be told apart by the pivot.
    rect->set_pivot(Vector2(0.25f, 0.5f));
    // Same axis, other direction: the pivot is mirrored from 0.25 to 0.75 and the size stays.
    rig.bar->SetDirection(Scrollbar::Direction::RightToLeft, true);
    EXPECT_EQ(Vector2(0.75f, 0.5f), rect->get_pivot());
    EXPECT_EQ(Vector2(200, 20), rect->get_sizeDelta());
    // Other axis, both directions reversed: width and height swap, as do the pivot's coordinates,
    // but nothing is mirrored.
    rig.bar->SetDirection(Scrollbar::Direction::TopToBottom, true);
    EXPECT_EQ(Vector2(20, 200), rect->get_sizeDelta());
    EXPECT_EQ(Vector2(0.5f, 0.75f), rect->get_pivot());
    // Without the layouts only the direction changes.
    rig.bar->SetDirection(Scrollbar::Direction::LeftToRight, false);
    // Turning the layout back would have restored 200 by 20.
    EXPECT_EQ(Vector2(20, 200), rect->get_sizeDelta());
    EXPECT_EQ(Scrollbar::Direction::LeftToRight, rig.bar->get_direction());
}
