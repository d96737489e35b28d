/*
 * Drives a slider through its setters, pointer and move events and the animation message, then
 * checks the stored value, the anchors of fill and handle, and what the listener heard. Each test
 * builds its own SliderRig, which wires the rects and the listener and then clears the records.
 * The tables run their rows on one slider, so a row can start from what the row before it left.
 * Where clamping or the getter would get in the way, m_Value is used directly.
 */
#include "UI/Testing/ControlsTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace slidertests
{
// A 200 x 20 slider centred on the screen point (500, 500): its fill in a stretched fill area,
// its 20-wide handle in a stretched slide area; listened to as "S".
struct SliderRig
{
    // The range is left at its default of 0 to 1. The track covers screen x 400 to 600, so a point
    // x stands for (x - 400) / 200.
    explicit SliderRig(UICoreScope& scope) : events(scope)
    {
        root = PlacedRect(scope, "S", Vector2(500, 500), Vector2(200, 20));
        ScriptRef<api::GameObject> fillArea = StretchedChild(scope, "Fill Area", root.Get());
        fill = StretchedChild(scope, "Fill", fillArea.Get());
        ScriptRef<api::GameObject> slideArea = StretchedChild(scope, "Handle Slide Area", root.Get());
        handle = StretchedChild(scope, "Handle", slideArea.Get());
        // The slider collapses the handle's anchors to a point along its axis, so this 20 becomes
        // the whole width there; the 0 keeps the height stretched.
        RectOf(handle.Get())->set_sizeDelta(Vector2(20, 0));
        slider = root->AddComponent<Slider>();
        slider->set_fillRect(RectOf(fill.Get()).Get());
        slider->set_handleRect(RectOf(handle.Get()).Get());
        ListenToFloat(slider->get_onValueChanged().Get(), AddListener(root.Get()).Get());
        ClearControlRecords();
    }
    ScriptRef<es::PointerEventData> Pointer(float x) { return PointerAt(events.system.Get(), Vector2(x, 500)); }
    Vector2 FillMin() { return RectOf(fill.Get())->get_anchorMin(); }
    Vector2 FillMax() { return RectOf(fill.Get())->get_anchorMax(); }
    Vector2 HandleMin() { return RectOf(handle.Get())->get_anchorMin(); }
    Vector2 HandleMax() { return RectOf(handle.Get())->get_anchorMax(); }

    EventSystemRig events;
    ScriptRef<api::GameObject> root;
    ScriptRef<api::GameObject> fill;
    ScriptRef<api::GameObject> handle;
    ScriptRef<Slider> slider;
};
} // namespace slidertests

using namespace slidertests;

TEST(UISlider, WholeNumbersRoundHalfToEvenAndClampAndOnlyChangesAreHeard)
{
    UICoreScope scope;
    SliderRig rig(scope);
    rig.slider->set_maxValue(10.0f);
    rig.slider->set_wholeNumbers(true);
    ClearControlRecords();
    struct Case
    {
        float input;
        float stored;
        std::vector<std::string> heard;
    };
    // Order matters, as each row starts from the value stored by the row above. 2.5 goes to the
    // even 2 and 3.5 to the even 4; 4.4 then rounds to the 4 already held, so nothing is heard.
    const Case cases[] = {
        { 2.5f, 2.0f, { "S:2" } },   { 3.5f, 4.0f, { "S:4" } },  { 4.4f, 4.0f, {} },
        { 12.0f, 10.0f, { "S:10" } }, { 10.0f, 10.0f, {} },      { -3.0f, 0.0f, { "S:0" } },
        { -2.5f, 0.0f, {} },          { 7.5f, 8.0f, { "S:8" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        Heard().clear();
        rig.slider->set_value(c.input);
        EXPECT_EQ(c.stored, rig.slider->get_value());
        // get_value rounds by itself, so the field is read as well to prove that the rounded
        // number was stored.
        EXPECT_EQ(c.stored, rig.slider->m_Value);
        EXPECT_EQ(c.heard, Heard());
    }
    EXPECT_EQ(1.0f, rig.slider->StepSize());
}

TEST(UISlider, TurningWholeNumbersOnRoundsTheStoredValueAndTellsOnce)
{
    UICoreScope scope;
    SliderRig rig(scope);
    rig.slider->set_maxValue(10.0f);
    rig.slider->set_value(3.7f);
    EXPECT_FLOAT_EQ(0.1f * 10.0f, rig.slider->StepSize());
    ClearControlRecords();
    rig.slider->set_wholeNumbers(true);
    // Setting the same flag again must not report a second time.
    rig.slider->set_wholeNumbers(true);
    EXPECT_EQ(4.0f, rig.slider->m_Value);
    EXPECT_EQ(std::vector<std::string>{ "S:4" }, Heard());
}

TEST(UISlider, AnEmptyRangeShowsNothingFilled)
{
    UICoreScope scope;
    SliderRig rig(scope);
    // Raising the maximum first keeps the minimum from passing it; raising the minimum then lifts
    // the value from 0 to 5.
    rig.slider->set_maxValue(5.0f);
    rig.slider->set_minValue(5.0f);
    EXPECT_EQ(5.0f, rig.slider->get_value());
    // (5 - 5) / (5 - 5) has no result, so an empty range counts as 0 and the fill shrinks to zero
    // width.
    EXPECT_EQ(0.0f, rig.slider->get_normalizedValue());
    EXPECT_EQ(Vector2(0, 0), rig.FillMin());
    EXPECT_EQ(Vector2(0, 1), rig.FillMax());
}

TEST(UISlider, TheFillAndTheHandleFollowTheValueInEachDirection)
{
    UICoreScope scope;
    SliderRig rig(scope);
    rig.slider->set_maxValue(4.0f);
    rig.slider->set_value(1.0f); // a quarter of the range
    struct Case
    {
        Slider::Direction direction;
        Vector2 fillMin, fillMax, handleMin, handleMax;
    };
    // 1 in the range 0 to 4 is 0.25. Reversed directions measure from the far end, so the fill
    // runs from 1 - 0.25 = 0.75 to 1. The cross axis must read 0 to 1 for the fill in each row, so
    // going from horizontal to vertical also has to reset the axis left behind.
    const Case cases[] = {
        { Slider::Direction::LeftToRight, Vector2(0, 0), Vector2(0.25f, 1), Vector2(0.25f, 0), Vector2(0.25f, 1) },
        { Slider::Direction::RightToLeft, Vector2(0.75f, 0), Vector2(1, 1), Vector2(0.75f, 0), Vector2(0.75f, 1) },
        { Slider::Direction::BottomToTop, Vector2(0, 0), Vector2(1, 0.25f), Vector2(0, 0.25f), Vector2(1, 0.25f) },
        { Slider::Direction::TopToBottom, Vector2(0, 0.75f), Vector2(1, 1), Vector2(0, 0.75f), Vector2(1, 0.75f) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int32_t(c.direction));
        rig.slider->set_direction(c.direction);
        EXPECT_EQ(c.fillMin, rig.FillMin());
        EXPECT_EQ(c.fillMax, rig.FillMax());
        EXPECT_EQ(c.handleMin, rig.HandleMin());
        EXPECT_EQ(c.handleMax, rig.HandleMax());
    }
}

TEST(UISlider, AFilledFillImageShowsTheValueAsItsAmountAndStaysStretched)
{
    UICoreScope scope;
    SliderRig rig(scope);
    rig.fill->AddComponent<api::CanvasRenderer>();
    ScriptRef<ui::Image> image = rig.fill->AddComponent<ui::Image>();
    image->set_type(ui::Image::Type::Filled);
    // The image was added after the rig handed over the rect. Clearing the rect and setting it
    // again makes the slider look for the image anew.
    rig.slider->set_fillRect(nullptr);
    rig.slider->set_fillRect(RectOf(rig.fill.Get()).Get());
    rig.slider->set_value(0.3f);
    EXPECT_FLOAT_EQ(0.3f, image->get_fillAmount());
    // The fill amount carries the value here, so the anchors stay at the full 0 to 1 instead of
    // ending at 0.3.
    EXPECT_EQ(Vector2(0, 0), rig.FillMin());
    EXPECT_EQ(Vector2(1, 1), rig.FillMax());
}

TEST(UISlider, EnablingReclampsTheStoredValueSilently)
{
    UICoreScope scope;
    SliderRig rig(scope);
    rig.slider->set_enabled(false);
    // Writing the field goes round Set, so nothing clamps or reports the 5 before the slider is
    // enabled.
    rig.slider->m_Value = 5.0f; // as stored data may hold it
    rig.slider->set_enabled(true);
    EXPECT_EQ(1.0f, rig.slider->m_Value);
    EXPECT_TRUE(Heard().empty());
    EXPECT_EQ(Vector2(1, 1), rig.FillMax());
}

TEST(UISlider, APressOnTheHandleKeepsTheValueADragFollowsAndAPressOnTheTrackJumps)
{
    UICoreScope scope;
    SliderRig rig(scope);
    rig.slider->set_value(0.5f); // the handle spans the screen's 490..510
    ClearControlRecords();
    ScriptRef<es::PointerEventData> press = rig.Pointer(505);
    rig.slider->OnPointerDown(press.Get());
    EXPECT_EQ(0.5f, rig.slider->get_value());
    EXPECT_TRUE(Heard().empty());
    // 40 points of travel along 200 of track.
    press->position = Vector2(545, 500);
    // The press was 5 points right of the handle's centre, and that offset comes off first: 545 -
    // 5 = 540, and (540 - 400) / 200 = 0.7. Without it the value would be 0.725.
    rig.slider->OnDrag(press.Get());
    EXPECT_FLOAT_EQ(0.7f, rig.slider->get_value());
    rig.slider->OnPointerUp(press.Get());

    ScriptRef<es::PointerEventData> track = rig.Pointer(420);
    // The handle now spans 530 to 550, so 420 is bare track and the value jumps to (420 - 400) /
    // 200 = 0.1.
    rig.slider->OnPointerDown(track.Get());
    EXPECT_FLOAT_EQ(0.1f, rig.slider->get_value());
    // Past the end clamps.
    track->position = Vector2(900, 500);
    rig.slider->OnDrag(track.Get());
    EXPECT_EQ(1.0f, rig.slider->get_value());
    // 0.7, 0.1 and 1: one report for each change, none for the press on the handle.
    EXPECT_EQ(3u, Heard().size());

    // Not the left button, or not interactable: nothing moves.
    ScriptRef<es::PointerEventData> right = PointerAt(rig.events.system.Get(), Vector2(420, 500), es::PointerEventData::InputButton::Right);
    // If this press or the next were taken, 420 would bring the value down from 1 to 0.1.
    rig.slider->OnPointerDown(right.Get());
    rig.slider->set_interactable(false);
    rig.slider->OnPointerDown(rig.Pointer(420).Get());
    EXPECT_EQ(1.0f, rig.slider->get_value());

    ScriptRef<es::PointerEventData> potential = rig.Pointer(420);
    // Set to true first, so that the false below has to come from the call.
    potential->useDragThreshold = true;
    rig.slider->OnInitializePotentialDrag(potential.Get());
    EXPECT_FALSE(potential->useDragThreshold);
}

TEST(UISlider, ArrowsAlongTheAxisStepTheValueUnlessAnExplicitNeighbourTakesTheMove)
{
    UICoreScope scope;
    SliderRig rig(scope);
    ScriptRef<api::GameObject> neighbourObject = PlacedRect(scope, "Neighbour", Vector2(800, 500), Vector2(50, 50));
    ScriptRef<Selectable> neighbour = neighbourObject->AddComponent<Selectable>();
    rig.slider->set_value(0.5f);
    struct Case
    {
        const char* name;
        Slider::Direction direction;
        OrvexEngine::UI::Navigation::Mode mode;
        es::MoveDirection move;
        float value;
        bool selectsNeighbour;
    };
    using Mode = OrvexEngine::UI::Navigation::Mode;
    // The step is a tenth of 0 to 1, so 0.5 becomes 0.6 or 0.4. Up on a horizontal slider goes to
    // plain navigation, which finds nothing above, so value and selection both stay.
    const Case cases[] = {
        // Automatic navigation never leaves along the axis, though the neighbour is right there.
        { "right", Slider::Direction::LeftToRight, Mode::Automatic, es::MoveDirection::Right, 0.6f, false },
        { "left", Slider::Direction::LeftToRight, Mode::Automatic, es::MoveDirection::Left, 0.4f, false },
        { "right, reversed", Slider::Direction::RightToLeft, Mode::Automatic, es::MoveDirection::Right, 0.4f, false },
        { "up on a horizontal slider navigates", Slider::Direction::LeftToRight, Mode::Automatic, es::MoveDirection::Up, 0.5f, false },
        { "up, vertical", Slider::Direction::BottomToTop, Mode::Automatic, es::MoveDirection::Up, 0.6f, false },
        { "down, top to bottom: the value grows downwards", Slider::Direction::TopToBottom, Mode::Automatic, es::MoveDirection::Down, 0.6f, false },
        { "right to an explicit neighbour", Slider::Direction::LeftToRight, Mode::Explicit, es::MoveDirection::Right, 0.5f, true },
        { "left without an explicit neighbour", Slider::Direction::LeftToRight, Mode::Explicit, es::MoveDirection::Left, 0.4f, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rig.slider->set_value(0.5f);
        rig.slider->set_direction(c.direction);
        OrvexEngine::UI::Navigation nav = OrvexEngine::UI::Navigation::get_defaultNavigation();
        nav.m_Mode = c.mode;
        nav.m_SelectOnRight = neighbour;
        rig.slider->set_navigation(nav);
        // An earlier row may have moved the selection to the neighbour, so it is put back before
        // each move.
        rig.events.system->SetSelectedGameObject(rig.root.Get());
        rig.slider->OnMove(MoveEvent(rig.events.system.Get(), c.move).Get());
        EXPECT_FLOAT_EQ(c.value, rig.slider->get_value());
        EXPECT_EQ(c.selectsNeighbour ? neighbourObject.Get() : rig.root.Get(), rig.events.system->get_currentSelectedGameObject().Get());
    }
}

TEST(UISlider, AValueWrittenByAnAnimationIsClampedShownAndHeardOnceWhatItShowsChanged)
{
    UICoreScope scope;
    SliderRig rig(scope);
    rig.slider->set_value(0.2f);
    ClearControlRecords();
    struct Case
    {
        float written;
        float stored;
        std::vector<std::string> heard;
    };
    // The fill shows 0.2 at the start. The first row moves it to 0.7, the second writes the same
    // number, and the third is clamped from 3 to 1 before it is shown and reported.
    const Case cases[] = {
        { 0.7f, 0.7f, { "S:0.7" } },
        { 0.7f, 0.7f, {} }, // the fill already shows it
        { 3.0f, 1.0f, { "S:1" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.written);
        Heard().clear();
        rig.slider->m_Value = c.written;
        // The write above has already replaced the old value, so what the fill shows is the record
        // left to compare with.
        rig.slider->OnDidApplyAnimationProperties();
        EXPECT_EQ(c.stored, rig.slider->m_Value);
        EXPECT_FLOAT_EQ(c.stored, rig.FillMax().x);
        EXPECT_EQ(c.heard, Heard());
    }
}
