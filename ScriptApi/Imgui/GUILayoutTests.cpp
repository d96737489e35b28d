// The automatic layout: a size option list sets an entry's limits and weights, groups measure
// their children and place them (interpolation between the limits, stretch shares, spacing,
// whole units with ties to even), a behaviour's laid-out rectangles come back in the events after
// the layout event, a used event gets the placeholder, a scroll view leaves room for its bar,
// a wheel over a scroll view scrolls it from the next pass on, and a word-wrapped entry measures
// only the limits it was not given.
#include "ScriptApi/Imgui/GUILayoutUtility.h"

#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUILayout.h"
#include "ScriptApi/Imgui/GUISkin.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Imgui/Testing/GUIModuleTestSupport.h"
#include "ScriptApi/Imgui/Testing/GUITestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace guilayouttests
{
using namespace scriptapitest;
using namespace guimoduletest;

// Each coordinate is cut to a whole number, so 10.5 reads as "10" and a fraction left in a
// rectangle does not show in the comparison.
std::string Str(const api::Rect& r)
{
    return "(" + std::to_string(int(r.m_XMin)) + ", " + std::to_string(int(r.m_YMin)) + ", " + std::to_string(int(r.m_Width)) + ", " +
           std::to_string(int(r.m_Height)) + ")";
}

// The tables below fill the members by position: { 10, 30, 20, 20, 1 } is 10 to 30 wide, exactly
// 20 high, with stretch weight 1.
struct EntryShape
{
    float minWidth, maxWidth, minHeight, maxHeight;
    int32_t stretchWidth;
};

// The style's measures of any content: 12 to 80 wide, 40 high.
void MeasuredMinMaxWidth(void*, ScriptObject*, float* minWidth, float* maxWidth)
{
    *minWidth = 12.0f;
    *maxWidth = 80.0f;
}
float MeasuredHeight(void*, ScriptObject*, float) { return 40.0f; }

std::shared_ptr<api::GUILayoutEntry> MakeEntry(const EntryShape& shape)
{
    auto entry = std::make_shared<api::GUILayoutEntry>(shape.minWidth, shape.maxWidth, shape.minHeight, shape.maxHeight, api::GUIStyle::get_none().Get());
    // Set after construction, which takes the weight from the style first: the none style
    // stretches in width, so a shape with weight 0 would otherwise still stretch.
    entry->stretchWidth = shape.stretchWidth;
    return entry;
}
} // namespace guilayouttests

using namespace guilayouttests;

TEST(ScriptApiGUILayout, SizeOptionsSetAnEntrysLimitsAndWeights)
{
    ApiScope scope;
    using L = api::GUILayout;
    struct Case
    {
        const char* name;
        api::GUILayoutOptions options;
        float minWidth, maxWidth;
        int32_t stretchWidth;
    };
    // Options apply in list order. Width sets both limits and clears the weight, so
    // ExpandWidth(true) after it leaves 1 and before it leaves 0. MinWidth and MaxWidth move the
    // other limit when they would cross it: after MinWidth(20), MaxWidth(10) pulls the minimum
    // down to 10.
    const Case cases[] = {
        { "Width(50), ExpandWidth(true)", { L::Width(50.0f), L::ExpandWidth(true) }, 50.0f, 50.0f, 1 },
        { "ExpandWidth(true), Width(50)", { L::ExpandWidth(true), L::Width(50.0f) }, 50.0f, 50.0f, 0 },
        { "MinWidth(20), MaxWidth(10)", { L::MinWidth(20.0f), L::MaxWidth(10.0f) }, 10.0f, 10.0f, 0 },
        { "MaxWidth(10), MinWidth(20)", { L::MaxWidth(10.0f), L::MinWidth(20.0f) }, 20.0f, 20.0f, 0 },
        { "MinWidth(70): the style's stretching stays", { L::MinWidth(70.0f) }, 70.0f, 70.0f, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The entry starts 0 to 60 wide, so MinWidth(70) has to lift the maximum to 70 as well.
        api::GUILayoutEntry entry(0.0f, 60.0f, 0.0f, 20.0f, api::GUIStyle::get_none().Get(), &c.options);
        EXPECT_FLOAT_EQ(c.minWidth, entry.minWidth);
        EXPECT_FLOAT_EQ(c.maxWidth, entry.maxWidth);
        EXPECT_EQ(c.stretchWidth, entry.stretchWidth);
    }
}

TEST(ScriptApiGUILayout, GroupsMeasureAndPlaceTheirChildren)
{
    ApiScope scope;
    struct Case
    {
        const char* name;
        bool vertical;
        float spacing;
        std::vector<EntryShape> children;
        float width, height;
        std::vector<std::string> rects;
    };
    // In the first row the minimums 20 and 10 leave 70 of the 100, and the one child with a weight
    // gets 10 + 70 = 80. In the second, 40 lies halfway between the summed limits 20 and 60, so
    // both children get 10 + 0.5 * 20 = 20. With spacing, the second child starts at 20 + 5 = 25.
    const Case cases[] = {
        { "a stretching child takes the room left", false, 0.0f, { { 20, 20, 10, 10, 0 }, { 10, 10, 10, 10, 1 } }, 100, 10,
          { "(0, 0, 20, 10)", "(20, 0, 80, 10)" } },
        { "between the limits alike", false, 0.0f, { { 10, 30, 10, 10, 0 }, { 10, 30, 10, 10, 0 } }, 40, 10, { "(0, 0, 20, 10)", "(20, 0, 20, 10)" } },
        { "spacing between children", false, 5.0f, { { 20, 20, 10, 10, 0 }, { 20, 20, 10, 10, 0 } }, 45, 10, { "(0, 0, 20, 10)", "(25, 0, 20, 10)" } },
        { "whole units, ties to even", false, 0.0f, { { 10.5f, 10.5f, 10, 10, 0 }, { 11.5f, 11.5f, 10, 10, 0 } }, 22, 10,
          { "(0, 0, 10, 10)", "(10, 0, 12, 10)" } },
        { "a column clamps widths and stacks heights", true, 0.0f, { { 10, 30, 20, 20, 0 }, { 50, 50, 10, 10, 0 } }, 100, 30,
          { "(0, 0, 30, 20)", "(0, 20, 50, 10)" } },
        { "a stretching row in a column spans it", true, 0.0f, { { 10, 30, 20, 20, 1 } }, 100, 20, { "(0, 0, 100, 20)" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        api::GUILayoutGroup group;
        group.isVertical = c.vertical;
        group.spacing = c.spacing;
        for (const EntryShape& shape : c.children)
            group.Add(MakeEntry(shape));
        // The widths must be settled before CalcHeight, since an entry's height may depend on the
        // width it was placed at, as a word-wrapped one's does.
        group.CalcWidth();
        group.SetHorizontal(0.0f, c.width);
        group.CalcHeight();
        group.SetVertical(0.0f, c.height);
        ASSERT_EQ(c.rects.size(), group.entries.size());
        // In the tie case 10.5 becomes 10 and 11.5 becomes 12. In a column a child without a
        // weight stops at its own maximum, 30 of the 100 offered, while one with weight 1 takes
        // all 100.
        for (size_t i = 0; i < c.rects.size(); ++i)
            EXPECT_EQ(c.rects[i], Str(group.entries[i]->rect)) << "child " << i;
    }
    // Measuring: a row's width limits add up, a column's take the widest.
    api::GUILayoutGroup row;
    // A group is a column by default, which the second group below relies on. The row adds up to
    // 15 and 80; the column takes its minimum 10 from one child and its maximum 50 from the other.
    row.isVertical = false;
    row.Add(MakeEntry({ 10, 30, 10, 10, 0 }));
    row.Add(MakeEntry({ 5, 50, 10, 10, 0 }));
    row.CalcWidth();
    EXPECT_FLOAT_EQ(15.0f, row.minWidth);
    EXPECT_FLOAT_EQ(80.0f, row.maxWidth);
    api::GUILayoutGroup column;
    column.Add(MakeEntry({ 10, 30, 10, 10, 0 }));
    column.Add(MakeEntry({ 5, 50, 10, 10, 0 }));
    column.CalcWidth();
    EXPECT_FLOAT_EQ(10.0f, column.minWidth);
    EXPECT_FLOAT_EQ(50.0f, column.maxWidth);

    // The text form names each entry by its own type.
    const std::string text = column.ToString();
    EXPECT_NE(text.find(" GUILayoutGroup ("), std::string::npos) << text;
    EXPECT_NE(text.find(" GUILayoutEntry ("), std::string::npos) << text;
    api::GUILayoutScrollGroup scroll;
    EXPECT_NE(scroll.ToString().find(" GUILayoutScrollGroup ("), std::string::npos) << scroll.ToString();
    // A group's line carries the indentation before its entry's own: a group nested in a group
    // starts 8 spaces further in than the outer one (4 for the level, 4 of the entry's), as its
    // child does, and its closer 4.
    auto inner = std::make_shared<api::GUILayoutGroup>();
    inner->Add(MakeEntry({ 1, 2, 1, 2, 0 }));
    api::GUILayoutGroup outer;
    outer.Add(inner);
    std::vector<std::string> lines;
    std::istringstream in(outer.ToString());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The five lines are the outer group, the inner group, its entry, the inner closer and the
    // outer closer; the indices below depend on this count.
    ASSERT_EQ(lines.size(), 5u) << outer.ToString();
    const auto lead = [](const std::string& line) { return line.find_first_not_of(' '); };
    EXPECT_EQ(lead(lines[1]), lead(lines[0]) + 8) << lines[1];
    EXPECT_EQ(lead(lines[2]), lead(lines[0]) + 8) << lines[2];
    EXPECT_EQ(lines[3], "    }");
    EXPECT_EQ(lines[4], "}");
}

TEST(ScriptApiGUILayout, TheLaidOutRectanglesComeBackAfterTheLayoutEvent)
{
    GUIModuleScope scope;
    std::vector<std::string> rects;
    // A stretching child takes the whole width of its column, and the row below needs 30 + 25 =
    // 55, so with a stretching style the first rectangle would be wider than 40.
    ScriptRef<api::GUIStyle> fixed = api::GUIStyle::New();
    fixed->set_stretchWidth(false);
    scope.AddDrawer([&] {
        api::GUIStyle* none = api::GUIStyle::get_none().Get();
        // The layout and the repaint event must make the same calls in the same order, as
        // rectangles are matched to calls by order alone.
        const api::Rect a = api::GUILayoutUtility::GetRect(40.0f, 20.0f, fixed.Get(), nullptr);
        api::GUILayout::BeginHorizontal();
        const api::Rect b = api::GUILayoutUtility::GetRect(30.0f, 10.0f, none, nullptr);
        const api::Rect c = api::GUILayoutUtility::GetRect(25.0f, 15.0f, none, nullptr);
        api::GUILayout::EndHorizontal();
        if (CurrentType() == api::EventType::Layout)
            rects.push_back("layout " + Str(a) + " " + Str(b) + " " + Str(c));
        else if (CurrentType() == api::EventType::Repaint)
            rects.push_back("repaint " + Str(a) + " " + Str(b) + " " + Str(c));
    });
    scope.Frame();
    // The layout event only records sizes, hence the 1 by 1 rectangles. In the repaint the row
    // starts below the first rectangle, at y 20.
    const std::vector<std::string> expected = {
        "layout (0, 0, 1, 1) (0, 0, 1, 1) (0, 0, 1, 1)",
        "repaint (0, 0, 40, 20) (0, 20, 30, 10) (30, 20, 25, 15)",
    };
    EXPECT_EQ(expected, rects);
}

TEST(ScriptApiGUILayout, AUsedEventGetsThePlaceholderRectangle)
{
    ApiScope scope;
    BehaviourGUIState state;
    guitest::GUIPass pass(state, api::EventType::Used);
    // Begin makes a new tree in a layout event only, so cache 1 has just its empty top group here;
    // both overloads must return before asking that group for a next entry.
    api::GUILayoutUtility::Begin(1);
    EXPECT_EQ("(0, 0, 1, 1)", Str(api::GUILayoutUtility::GetRect(40.0f, 20.0f, api::GUIStyle::get_none().Get(), nullptr)));
    EXPECT_EQ("(0, 0, 1, 1)", Str(api::GUILayoutUtility::GetRect(api::GUIContent::get_none().Get(), api::GUIStyle::get_none().Get(), nullptr)));
}

TEST(ScriptApiGUILayout, AScrollViewTallerThanItsRectangleClipsBesideItsBar)
{
    GUIModuleScope scope;
    LogCapture log; // the empty default skin warns about its scrollbar parts
    std::vector<std::string> clips;
    scope.AddDrawer([&] {
        ScriptRef<api::GUISkin> skin = api::GUI::get_skin();
        ScriptRef<api::GUIStyle> vertical = skin->get_verticalScrollbar(), horizontal = skin->get_horizontalScrollbar();
        // Content 300 high in a rectangle of 100 needs the vertical bar, which takes 15 of the 200
        // units of width. The 180 wide content still fits in the 185 left, so no horizontal bar
        // cuts into the height.
        vertical->set_fixedWidth(15.0f);
        horizontal->set_fixedHeight(15.0f);
        api::GUI::BeginScrollView(api::Rect(0.0f, 0.0f, 200.0f, 100.0f), api::Vector2(0.0f, 0.0f), api::Rect(0.0f, 0.0f, 180.0f, 300.0f), false, false,
                                  horizontal.Get(), vertical.Get(), api::GUIStyle::get_none().Get());
        if (CurrentType() == api::EventType::Repaint)
        {
            // The view's clip is on the stack only until EndScrollView, so it has to be read here.
            const GUIClipRecord* top = GetGUIDisplayState(0).GetClipStack().GetTop();
            clips.push_back(top != nullptr ? Str(api::Rect(top->visibleRect.x, top->visibleRect.y, top->visibleRect.width, top->visibleRect.height))
                                           : std::string("none"));
        }
        api::GUI::EndScrollView(true);
    });
    scope.Frame();
    ASSERT_EQ(1u, clips.size());
    EXPECT_EQ("(0, 0, 185, 100)", clips[0]) << "the view is narrower than the rectangle, so only the vertical bar shows";
}

TEST(ScriptApiGUILayout, AWheelOverAScrollViewScrollsItTwentyPointsANotchFromTheNextPassOn)
{
    GUIModuleScope scope;
    LogCapture log; // the empty default skin warns about its scrollbar parts
    // Held outside the drawer so that the position lasts from event to event; the cases below also
    // build on one another through it.
    api::Vector2 scroll(0.0f, 0.0f);
    std::vector<std::string> repaints;
    scope.AddDrawer([&] {
        ScriptRef<api::GUIStyle> none = api::GUIStyle::get_none();
        // As script code keeps it: the position the view hands back is the next pass's.
        scroll = api::GUI::BeginScrollView(api::Rect(0.0f, 0.0f, 200.0f, 100.0f), scroll, api::Rect(0.0f, 0.0f, 200.0f, 300.0f), false, false, none.Get(),
                                           none.Get(), none.Get());
        if (CurrentType() == api::EventType::Repaint)
        {
            const GUIClipRecord* top = GetGUIDisplayState(0).GetClipStack().GetTop();
            repaints.push_back(std::to_string(int(scroll.y)) + " " + std::to_string(int(top->scrollOffset.y)));
        }
        api::GUI::EndScrollView(true);
    });
    scope.Frame();
    struct Case
    {
        Vector2f mouse;
        float notches;
        const char* repainted; // the scroll position and the clip's scroll offset
    };
    // 1.5 notches give 1.5 * 20 = 30. A mouse at x 250 is outside the 200 wide view, so the 30
    // stays. 100 notches ask for 2000 more but stop at 300 - 100 = 200, and -100 notches stop at
    // 0.
    const Case cases[] = {
        { Vector2f(50.0f, 50.0f), 1.5f, "30 -30" },
        { Vector2f(250.0f, 50.0f), 1.0f, "30 -30" }, // beside the view: nothing moves
        { Vector2f(50.0f, 50.0f), 100.0f, "200 -200" }, // capped where the content's end shows
        { Vector2f(50.0f, 50.0f), -100.0f, "0 0" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.repainted);
        GUIEvent wheel(0);
        wheel.type = kGUIEventScrollWheel;
        wheel.mousePosition = c.mouse;
        wheel.delta = Vector2f(0.0f, c.notches);
        GetGUIEventQueue().Push(wheel);
        scope.Frame();
        EXPECT_EQ(c.repainted, repaints.back());
    }
}

TEST(ScriptApiGUILayout, AWordWrappedEntryMeasuresOnlyTheLimitsNotGivenIt)
{
    ApiScope scope;
    FakeNative("OrvexEngine.GUIStyle::Internal_CalcMinMaxWidth", &MeasuredMinMaxWidth);
    FakeNative("OrvexEngine.GUIStyle::Internal_CalcHeight", &MeasuredHeight);
    struct Case
    {
        const char* name;
        float minWidth, maxWidth, forcedMinHeight, forcedMaxHeight;
        float minWidthAfter, maxWidthAfter, minHeightAfter, maxHeightAfter;
    };
    // A limit of 0 counts as not given. In the second case 30 and 18 stay and only the maximums
    // are measured, as 80 and 40. In the third nothing is measured, so the heights remain 0.
    const Case cases[] = {
        { "nothing given", 0.0f, 0.0f, 0.0f, 0.0f, 12.0f, 80.0f, 40.0f, 40.0f },
        { "a minimum width and a forced minimum height", 30.0f, 0.0f, 18.0f, 0.0f, 30.0f, 80.0f, 18.0f, 40.0f },
        { "both widths and both heights given", 30.0f, 50.0f, 18.0f, 60.0f, 30.0f, 50.0f, 0.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        api::GUIWordWrapEntry entry(api::GUIStyle::New().Get(), api::GUIContent::New().Get(), nullptr);
        entry.minWidth = c.minWidth;
        entry.maxWidth = c.maxWidth;
        entry.forcedMinHeight = c.forcedMinHeight;
        entry.forcedMaxHeight = c.forcedMaxHeight;
        entry.CalcWidth();
        // In a layout pass the parent group would have placed this width; CalcHeight works from
        // it, so it is set by hand first.
        entry.rect.m_Width = 50.0f;
        entry.CalcHeight();
        EXPECT_EQ(c.minWidthAfter, entry.minWidth);
        EXPECT_EQ(c.maxWidthAfter, entry.maxWidth);
        EXPECT_EQ(c.minHeightAfter, entry.minHeight); // both forced: the pass leaves the heights alone
        EXPECT_EQ(c.maxHeightAfter, entry.maxHeight);
    }
}
