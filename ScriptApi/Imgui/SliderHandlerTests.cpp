// The slider handler over real styles and GUI passes on a test clock: trough paging at the press,
// 250 ms later and every 30 ms on repaints only, stopping when the thumb reaches the pointer;
// dragging and jumping without paging, clamped; the thumb rectangle of every orientation; the
// widened hit area of a thin thumb; the reversed slider's paging; the empty slider.
#include "ScriptApi/Imgui/SliderHandler.h"

#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Imgui/Testing/GUITestSupport.h"
#include "ScriptApi/Input/RectTransform.h"

namespace sliderhandlertests
{
using namespace scriptapitest;
using namespace guitest;

constexpr int64_t kBaseTicks = 638000000000000000LL;
int64_t& ClockMilliseconds()
{
    static int64_t ms = 0;
    return ms;
}
// The platform answers that troughs page; a test may say they do not.
int32_t NoPaging() { return 0; }
void UsePaging(bool paging)
{
    if (paging)
    {
        RegisterGUIBindings();
        api::ForgetBoundInternalCalls();
    }
    else
        FakeNative("OrvexEngine.GUI::get_usePageScrollbars", &NoPaging);
}

api::DateTime TestNow() { return api::DateTime::FromTicks(kBaseTicks + ClockMilliseconds() * 10000, api::DateTimeKind::Local); }

constexpr int32_t kID = 77;

// A horizontal trough of 110 pixels over 0..100 with a 10-pixel thumb of size 10: one pixel
// per value, the thumb 20 pixels wide.
class SliderScope : public ApiScope
{
public:
    SliderScope() : slider(api::GUIStyle::New()), thumb(api::GUIStyle::New())
    {
        thumb->set_fixedWidth(10.0f);
        thumb->set_fixedHeight(10.0f);
        ClockMilliseconds() = 0;
        api::DateTime::SetNowSource(&TestNow);
        SetGUIHotControl(0);
        api::GUI::set_scrollTroughSide(0);
    }
    ~SliderScope()
    {
        api::DateTime::SetNowSource(nullptr);
        UsePaging(true);
        SetGUIHotControl(0);
    }

    // The slider's answer to one event with the pointer at x (y inside the trough).
    float Run(api::EventType type, float x, float value, float start = 0.0f, float end = 100.0f, float size = 10.0f)
    {
        GUIPass pass(state, type, api::Vector2(x, 10.0f));
        return api::GUI::Slider(position, value, size, start, end, slider.Get(), thumb.Get(), true, kID);
    }
    api::SliderHandler Handler(api::Rect r, float value, float start, float end, float size, bool horiz)
    {
        return api::SliderHandler(r, value, size, start, end, slider.Get(), thumb.Get(), horiz, kID);
    }
    ScriptRef<api::SliderState> State() { return api::GUIStateObjects::GetStateObjectOf<api::SliderState>(kID); }

    RecordStyleDraws draws;
    BehaviourGUIState state;
    api::Rect position = api::Rect(0.0f, 0.0f, 110.0f, 20.0f);
    ScriptRef<api::GUIStyle> slider;
    ScriptRef<api::GUIStyle> thumb;
};

void ExpectRect(const api::Rect& expected, const api::Rect& actual)
{
    EXPECT_FLOAT_EQ(expected.get_x(), actual.get_x());
    EXPECT_FLOAT_EQ(expected.get_y(), actual.get_y());
    EXPECT_FLOAT_EQ(expected.get_width(), actual.get_width());
    EXPECT_FLOAT_EQ(expected.get_height(), actual.get_height());
}
} // namespace sliderhandlertests

using namespace sliderhandlertests;

TEST(ScriptApiSliderHandler, AHeldTroughPressPagesAtThePressAfter250MsThenEvery30MsOnRepaintsOnly)
{
    SliderScope s;
    const struct
    {
        int64_t ms;
        api::EventType type;
        float expected;
    } steps[] = {
        { 0, api::EventType::MouseDown, 9.0f }, // one page toward the pointer at once
        { 0, api::EventType::Repaint, 9.0f },
        { 100, api::EventType::Repaint, 9.0f },
        { 249, api::EventType::Repaint, 9.0f },
        { 250, api::EventType::MouseDrag, 9.0f }, // not a repaint: no step, no drag either
        { 250, api::EventType::Layout, 9.0f },
        { 250, api::EventType::Repaint, 18.0f },
        { 270, api::EventType::Repaint, 18.0f },
        { 280, api::EventType::Repaint, 27.0f },
        { 309, api::EventType::Repaint, 27.0f },
        { 310, api::EventType::Repaint, 36.0f },
        { 330, api::EventType::MouseUp, 36.0f },
        { 400, api::EventType::Repaint, 36.0f }, // let go: no more pages
    };
    float value = 0.0f;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.ms);
        SCOPED_TRACE(int(step.type));
        ClockMilliseconds() = step.ms;
        value = s.Run(step.type, 80.0f, value);
        EXPECT_FLOAT_EQ(step.expected, value);
        if (step.type == api::EventType::MouseDown)
        {
            EXPECT_EQ(kID, api::GUIUtility::get_hotControl());
            EXPECT_EQ(1, api::GUI::get_scrollTroughSide());
            EXPECT_TRUE(api::GUI::get_changed());
            EXPECT_EQ(api::EventType::Used, api::Event::get_current()->get_rawType()) << "the press is the slider's";
        }
    }
    EXPECT_EQ(0, api::GUIUtility::get_hotControl());
}

TEST(ScriptApiSliderHandler, PagingStopsWhenTheThumbReachesThePointer)
{
    SliderScope s;
    float value = s.Run(api::EventType::MouseDown, 80.0f, 55.0f); // thumb 55..75, the pointer past it
    EXPECT_FLOAT_EQ(64.0f, value);
    ClockMilliseconds() = 250;
    EXPECT_FLOAT_EQ(64.0f, s.Run(api::EventType::Repaint, 80.0f, value)) << "the thumb, 64..84, is under the pointer";
    EXPECT_EQ(0, api::GUIUtility::get_hotControl());
}

TEST(ScriptApiSliderHandler, WithoutPagingATroughPressJumpsToThePointerAndDragsClamped)
{
    SliderScope s;
    UsePaging(false);
    // The thumb centred under the pointer: 80 - 20 / 2 pixels, less half the size.
    float value = s.Run(api::EventType::MouseDown, 80.0f, 0.0f);
    EXPECT_FLOAT_EQ(65.0f, value);
    EXPECT_TRUE(s.State()->isDragging);
    EXPECT_FLOAT_EQ(80.0f, s.State()->dragStartPos);
    value = s.Run(api::EventType::MouseDrag, 90.0f, value);
    EXPECT_FLOAT_EQ(75.0f, value);
    value = s.Run(api::EventType::MouseDrag, 500.0f, value);
    EXPECT_FLOAT_EQ(90.0f, value) << "the upper limit is the end less the size";
    value = s.Run(api::EventType::MouseUp, 500.0f, value);
    EXPECT_EQ(0, api::GUIUtility::get_hotControl());
    EXPECT_FLOAT_EQ(90.0f, s.Run(api::EventType::MouseDrag, 10.0f, value)) << "no drag once let go";
    // A value beyond the range comes back clamped from a trough press (the thumb drawn at 90).
    EXPECT_FLOAT_EQ(0.0f, s.Run(api::EventType::MouseDown, 1.0f, 150.0f));
}

TEST(ScriptApiSliderHandler, AThinThumbIsGrabbedWithinTwelvePixelsAndDragsFromWhereItWasTaken)
{
    SliderScope s;
    s.thumb->set_fixedWidth(4.0f);
    // Size 0: (110 - 4) / 100 pixels per value; at 50 the thumb is 53..57, centred on 55.
    const float value = s.Run(api::EventType::MouseDown, 60.0f, 50.0f, 0.0f, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ(50.0f, value) << "grabbed, not paged";
    EXPECT_TRUE(s.State()->isDragging);
    EXPECT_FLOAT_EQ(50.0f, s.State()->dragStartValue);
    EXPECT_NEAR(60.0f, s.Run(api::EventType::MouseDrag, 70.6f, value, 0.0f, 100.0f, 0.0f), 1e-4f);
    api::SliderHandler handler = s.Handler(s.position, 50.0f, 0.0f, 100.0f, 0.0f, true);
    ExpectRect(api::Rect(49.0f, 0.0f, 12.0f, 20.0f), handler.ThumbHitRect());
}

TEST(ScriptApiSliderHandler, AReversedSliderPagesTowardThePointersSide)
{
    SliderScope s;
    // 10..0 with size 2: -10 pixels per value, at 5 the thumb spans 30..60.
    EXPECT_FLOAT_EQ(3.2f, s.Run(api::EventType::MouseDown, 90.0f, 5.0f, 10.0f, 0.0f, 2.0f));
    SetGUIHotControl(0);
    EXPECT_FLOAT_EQ(6.8f, s.Run(api::EventType::MouseDown, 10.0f, 5.0f, 10.0f, 0.0f, 2.0f));
}

TEST(ScriptApiSliderHandler, AnEmptySliderIgnoresPressesAndDrawsNoThumb)
{
    SliderScope s;
    EXPECT_FLOAT_EQ(5.0f, s.Run(api::EventType::MouseDown, 50.0f, 5.0f, 5.0f, 5.0f));
    EXPECT_EQ(0, api::GUIUtility::get_hotControl());
    EXPECT_NE(api::EventType::Used, api::Event::get_current() ? api::Event::get_current()->get_rawType() : api::EventType::Ignore);
    s.Run(api::EventType::Repaint, 50.0f, 5.0f, 5.0f, 5.0f);
    ASSERT_EQ(1u, DrawnStyles().size()) << "the trough only";
    EXPECT_EQ(s.slider->m_Ptr, DrawnStyles()[0].style);
    DrawnStyles().clear();
    s.Run(api::EventType::Repaint, 50.0f, 5.0f);
    ASSERT_EQ(2u, DrawnStyles().size());
    EXPECT_EQ(s.thumb->m_Ptr, DrawnStyles()[1].style);
    EXPECT_EQ(kID, DrawnStyles()[1].controlID);
    EXPECT_FLOAT_EQ(5.0f, DrawnStyles()[1].position.get_x());
    // Without a style the value comes back untouched.
    GUIPass pass(s.state, api::EventType::MouseDown, api::Vector2(50.0f, 10.0f));
    EXPECT_FLOAT_EQ(150.0f, api::GUI::Slider(s.position, 150.0f, 10.0f, 0.0f, 100.0f, nullptr, s.thumb.Get(), true, kID));
}

TEST(ScriptApiSliderHandler, TheThumbRectangleOfEachOrientationAndDirection)
{
    SliderScope s;
    ScriptRef<api::RectOffset> pad = s.slider->get_padding();
    pad->set_left(2);
    pad->set_right(3);
    pad->set_top(4);
    pad->set_bottom(5);
    const api::Rect wide(10.0f, 20.0f, 115.0f, 30.0f), tall(10.0f, 20.0f, 30.0f, 119.0f);
    const struct
    {
        const char* name;
        api::Rect position;
        float start, end;
        bool horiz;
        api::Rect expected;
    } cases[] = {
        { "horizontal", wide, 0.0f, 100.0f, true, api::Rect(42.0f, 24.0f, 20.0f, 21.0f) },
        { "horizontal reversed", wide, 100.0f, 0.0f, true, api::Rect(72.0f, 20.0f, 20.0f, 30.0f) },
        { "vertical", tall, 0.0f, 100.0f, false, api::Rect(12.0f, 54.0f, 25.0f, 20.0f) },
        { "vertical reversed", tall, 100.0f, 0.0f, false, api::Rect(12.0f, 84.0f, 25.0f, 20.0f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUIPass pass(s.state, api::EventType::Layout);
        ExpectRect(c.expected, s.Handler(c.position, 30.0f, c.start, c.end, 10.0f, c.horiz).ThumbRect());
    }
    // A thumb without a fixed size takes its padding's sum along the axis.
    s.thumb->set_fixedWidth(0.0f);
    s.thumb->get_padding()->set_left(6);
    s.thumb->get_padding()->set_right(1);
    EXPECT_FLOAT_EQ(7.0f, s.Handler(wide, 30.0f, 0.0f, 100.0f, 10.0f, true).ThumbExtent());
}
