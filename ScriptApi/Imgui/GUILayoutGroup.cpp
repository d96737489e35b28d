/*
 * Lays out a run of child entries axis by axis: a Calc pass gathers the children's limits, then a
 * Set pass shares out the room granted. The Calc pass leaves its totals and collapsed margins in
 * the group for the Set pass of that axis, so it must run first. Widths must be placed before
 * heights are measured, because wrapped content takes its height from its placed width and a
 * scroll group decides on its horizontal bar while placing the width. Scroll groups wrap the same
 * passes, reporting small limits outward and giving the content its real minimum when room is
 * short.
 */
#include "ScriptApi/Imgui/GUILayoutGroup.h"

#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUILayoutUtility.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Mathf.h"

#include <algorithm>
#include <cmath>

namespace OrvexEngine
{
namespace guilayoutgroup_detail
{
// Nearest integer, ties to the even one (the default rounding mode).
float RoundToEven(float value) { return std::nearbyint(value); }
// The minimum is tested first: below it gives it, otherwise above the maximum gives that.
float ClampChildSize(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }
float LerpClamped(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

// Reads the four paddings into plain integers so the passes can compare them with child margins.
// The style must not be null.
GUILayoutMargin StylePadding(GUIStyle* style)
{
    GUILayoutMargin padding;
    ScriptRef<RectOffset> offset = style->get_padding();
    padding.left = offset->get_left();
    padding.right = offset->get_right();
    padding.top = offset->get_top();
    padding.bottom = offset->get_bottom();
    return padding;
}

// Compares object identity, not content: a different style with the same values still counts as a
// styled group and takes the padding path.
bool IsGroupNoneStyle(GUIStyle* style) { return style == GUIStyle::get_none().Get(); }
} // namespace guilayoutgroup_detail

using namespace guilayoutgroup_detail;

bool IsGUILayoutSpace(const GUILayoutEntry& entry)
{
    // The space style can be null here. Without the null test, an entry with a null style would
    // then pass for a spacer.
    GUIStyle* space = GUILayoutUtility::PeekSpaceStyle();
    return space != nullptr && entry.get_style() == space;
}

// Zero limits matter: the Calc passes read a maximum of 0 as "none given" and then derive it,
// together with the stretch, from the children.
GUILayoutGroup::GUILayoutGroup() : GUILayoutEntry(0.0f, 0.0f, 0.0f, 0.0f, GUIStyle::get_none().Get()) {}

GUILayoutEntry* GUILayoutGroup::GetNext()
{
    // The group keeps ownership of the returned entry. With two entries the cursor goes 0, 1, 2; a
    // third call raises, names control 2 and leaves the cursor where it is.
    if (m_Cursor < int32_t(entries.size()))
        return entries[size_t(m_Cursor++)].get();
    // There may be no current event, in which case the message says "nothing" in place of the
    // event type.
    ScriptRef<Event> current = Event::get_current();
    const std::string message = "Getting control " + std::to_string(m_Cursor) + "'s position in a group with only " + std::to_string(entries.size()) +
                                " controls when doing " + (current ? std::to_string(int32_t(current->get_rawType())) : std::string("nothing")) +
                                "\nAborting";
    RaiseScriptException(ScriptGetCorlibClasses().argumentException, message.c_str());
}

void GUILayoutGroup::ApplyStyleSettings(GUIStyle* style)
{
    // GetMargin answers from m_Margin, not from the style, so the style's margins are copied here.
    // For a group with the none style, the Calc passes may later replace them with the children's
    // collapsed margins.
    GUILayoutEntry::ApplyStyleSettings(style);
    ScriptRef<RectOffset> margin = style->get_margin();
    m_Margin.left = margin->get_left();
    m_Margin.right = margin->get_right();
    m_Margin.top = margin->get_top();
    m_Margin.bottom = margin->get_bottom();
}

void GUILayoutGroup::ApplyOptions(const GUILayoutOptions* options)
{
    if (options == nullptr)
        return;
    // The base applies the size limits themselves; the loop below adds what a group needs, namely
    // which axes the caller constrained and the spacing.
    GUILayoutEntry::ApplyOptions(options);
    for (const GUILayoutOption& option : *options)
        switch (option.type)
        {
            case GUILayoutOption::fixedWidth:
            case GUILayoutOption::minWidth:
            case GUILayoutOption::maxWidth: userSpecifiedWidth = true; break;
            case GUILayoutOption::fixedHeight:
            case GUILayoutOption::minHeight:
            case GUILayoutOption::maxHeight: userSpecifiedHeight = true; break;
            // AsInt raises for an option that boxes a float. If spacing is given more than once,
            // the last one wins.
            case GUILayoutOption::spacing: spacing = float(option.AsInt()); break;
            default: break;
        }
}

// The virtual passes forward to the Group functions, which the scroll group calls directly from
// its own overrides with the limits exchanged around them.
void GUILayoutGroup::CalcWidth() { GroupCalcWidth(); }
void GUILayoutGroup::CalcHeight() { GroupCalcHeight(); }
void GUILayoutGroup::SetHorizontal(float x, float width) { GroupSetHorizontal(x, width); }
void GUILayoutGroup::SetVertical(float y, float height) { GroupSetVertical(y, height); }

// Turns the children's widths into this group's minWidth, maxWidth and stretchWidth. A vertical
// group takes the widest child, a horizontal one adds the children up.
void GUILayoutGroup::GroupCalcWidth()
{
    GUIStyle* style = get_style();
    if (entries.empty())
    {
        // An empty group is exactly as wide as its padding. Limits set earlier are overwritten,
        // and the child totals keep their previous values.
        maxWidth = minWidth = float(StylePadding(style).horizontal());
        return;
    }
    childMinWidth = childMaxWidth = 0.0f;
    stretchableCountX = 0;
    int32_t leftMargin = 0, rightMargin = 0;
    bool first = true;
    if (isVertical)
    {
        for (const std::shared_ptr<GUILayoutEntry>& child : entries)
        {
            // The child must be measured before its margin is read: a nested group with the none
            // style works out its margin during this call.
            child->CalcWidth();
            const GUILayoutMargin m = child->GetMargin();
            if (!IsGUILayoutSpace(*child))
            {
                // The first child sets the margins outright; starting the minimum from 0 would
                // always give 0.
                if (first)
                {
                    leftMargin = m.left;
                    rightMargin = m.right;
                    first = false;
                }
                else
                {
                    leftMargin = std::min(m.left, leftMargin);
                    rightMargin = std::min(m.right, rightMargin);
                }
                // Example: widths 50 and 40 with side margins of 4 and 10 need 58 and 60. The
                // wider is 60, and taking off the smallest margins, 4 + 4, leaves 52. The second
                // child then sits 6 units in from both edges.
                childMinWidth = std::max(child->minWidth + float(m.horizontal()), childMinWidth);
                childMaxWidth = std::max(child->maxWidth + float(m.horizontal()), childMaxWidth);
            }
            // Spacers add no width in a vertical group, but their stretch weight still counts.
            stretchableCountX += child->stretchWidth;
        }
        childMinWidth -= float(leftMargin + rightMargin);
        childMaxWidth -= float(leftMargin + rightMargin);
    }
    else
    {
        int32_t trailing = 0;
        for (const std::shared_ptr<GUILayoutEntry>& child : entries)
        {
            child->CalcWidth();
            const GUILayoutMargin m = child->GetMargin();
            if (!IsGUILayoutSpace(*child))
            {
                // Neighbouring margins collapse to the larger: a right margin of 6 followed by a
                // left margin of 4 gives 6. The first child gets no gap, since its left margin is
                // accounted for outside the run. A spacer leaves trailing alone, so margins
                // collapse across it.
                const int32_t gap = first ? 0 : (trailing > m.left ? trailing : m.left);
                childMinWidth += child->minWidth + spacing + float(gap);
                childMaxWidth += child->maxWidth + spacing + float(gap);
                trailing = m.right;
                first = false;
            }
            else
            {
                childMinWidth += child->minWidth;
                childMaxWidth += child->maxWidth;
            }
            stretchableCountX += child->stretchWidth;
        }
        // Spacing was added once per child that is not a spacer, so the one after the last is
        // taken back.
        childMinWidth -= spacing;
        childMaxWidth -= spacing;
        leftMargin = entries.front()->GetMargin().left;
        rightMargin = trailing;
    }
    float leftPadding = 0.0f, rightPadding = 0.0f;
    // With the none style and no height option, the children's margins become the group's own and
    // collapse further with its neighbours. Otherwise they stay inside as padding, the larger of
    // the two counting: padding 10 and margin 4 give 10.
    if (!IsGroupNoneStyle(style) || userSpecifiedHeight)
    {
        const GUILayoutMargin padding = StylePadding(style);
        leftPadding = float(std::max(padding.left, leftMargin));
        rightPadding = float(std::max(padding.right, rightMargin));
    }
    else
    {
        m_Margin.left = leftMargin;
        m_Margin.right = rightMargin;
    }
    minWidth = std::max(minWidth, childMinWidth + leftPadding + rightPadding);
    // A maximum of 0 means none was given. Any other value turns stretching off, so measuring
    // again after this pass has filled maxWidth would lose the stretch. The scroll group avoids
    // that on a scrolling axis by zeroing the limits first.
    if (maxWidth == 0.0f)
    {
        stretchWidth += stretchableCountX + (style->get_stretchWidth() ? 1 : 0);
        maxWidth = childMaxWidth + leftPadding + rightPadding;
    }
    else
        stretchWidth = 0;
    // The minimum wins a conflict: a minimum of 80 with a maximum of 50 gives 80 for both.
    maxWidth = std::max(maxWidth, minWidth);
    // A fixed width in the style overrides options and children alike; 0 means there is none.
    if (style->get_fixedWidth() != 0.0f)
    {
        maxWidth = minWidth = style->get_fixedWidth();
        stretchWidth = 0;
    }
}

// The width pass with the axes exchanged: a vertical group adds heights up, a horizontal one takes
// the tallest child. The children's widths must already be placed.
void GUILayoutGroup::GroupCalcHeight()
{
    GUIStyle* style = get_style();
    if (entries.empty())
    {
        maxHeight = minHeight = float(StylePadding(style).vertical());
        return;
    }
    childMinHeight = childMaxHeight = 0.0f;
    stretchableCountY = 0;
    int32_t topMargin = 0, bottomMargin = 0;
    bool first = true;
    if (isVertical)
    {
        int32_t trailing = 0;
        for (const std::shared_ptr<GUILayoutEntry>& child : entries)
        {
            // Measured before GetMargin for the same reason as in the width pass: a nested group
            // may set its top and bottom margins here.
            child->CalcHeight();
            const GUILayoutMargin m = child->GetMargin();
            if (!IsGUILayoutSpace(*child))
            {
                const int32_t gap = first ? 0 : (trailing > m.top ? trailing : m.top);
                childMinHeight += child->minHeight + spacing + float(gap);
                childMaxHeight += child->maxHeight + spacing + float(gap);
                trailing = m.bottom;
                first = false;
            }
            else
            {
                childMinHeight += child->minHeight;
                childMaxHeight += child->maxHeight;
            }
            stretchableCountY += child->stretchHeight;
        }
        childMinHeight -= spacing;
        childMaxHeight -= spacing;
        topMargin = entries.front()->GetMargin().top;
        bottomMargin = trailing;
    }
    else
    {
        for (const std::shared_ptr<GUILayoutEntry>& child : entries)
        {
            child->CalcHeight();
            const GUILayoutMargin m = child->GetMargin();
            if (!IsGUILayoutSpace(*child))
            {
                if (first)
                {
                    topMargin = m.top;
                    bottomMargin = m.bottom;
                    first = false;
                }
                else
                {
                    topMargin = std::min(m.top, topMargin);
                    bottomMargin = std::min(m.bottom, bottomMargin);
                }
                // The bare heights are compared, without margins: children 20 and 30 high give 30,
                // whatever their margins.
                childMinHeight = std::max(child->minHeight, childMinHeight);
                childMaxHeight = std::max(child->maxHeight, childMaxHeight);
            }
            stretchableCountY += child->stretchHeight;
        }
    }
    float topPadding = 0.0f, bottomPadding = 0.0f;
    // Here it is a width option that keeps the margins inside a group with the none style.
    if (!IsGroupNoneStyle(style) || userSpecifiedWidth)
    {
        const GUILayoutMargin padding = StylePadding(style);
        topPadding = float(std::max(padding.top, topMargin));
        bottomPadding = float(std::max(padding.bottom, bottomMargin));
    }
    else
    {
        m_Margin.top = topMargin;
        m_Margin.bottom = bottomMargin;
    }
    minHeight = std::max(minHeight, childMinHeight + topPadding + bottomPadding);
    // As for the width, 0 means no maximum was given and anything else disables vertical
    // stretching.
    if (maxHeight == 0.0f)
    {
        stretchHeight += stretchableCountY + (style->get_stretchHeight() ? 1 : 0);
        maxHeight = childMaxHeight + topPadding + bottomPadding;
    }
    else
        stretchHeight = 0;
    maxHeight = std::max(maxHeight, minHeight);
    if (style->get_fixedHeight() != 0.0f)
    {
        maxHeight = minHeight = style->get_fixedHeight();
        stretchHeight = 0;
    }
}

void GUILayoutGroup::GroupSetHorizontal(float x, float width)
{
    // Called before x is reset, so the group itself gets the x it was given while its children are
    // placed from 0.
    GUILayoutEntry::SetHorizontal(x, width);
    if (resetCoords)
        x = 0.0f;
    GUIStyle* style = get_style();
    if (isVertical)
    {
        if (IsGroupNoneStyle(style))
        {
            // The collapsed margins were moved out to the group, so the area is widened by them
            // again before each child takes off its own. With margins 4 + 4 and width 52 this
            // gives 60, and a child with margins of 10 gets 40.
            const float x2 = x - float(m_Margin.left), w2 = width + float(m_Margin.horizontal());
            for (const std::shared_ptr<GUILayoutEntry>& child : entries)
            {
                const GUILayoutMargin m = child->GetMargin();
                const float w = w2 - float(m.horizontal());
                // A stretching child takes the whole width, even past its maximum; others are held
                // between their limits.
                if (child->stretchWidth != 0)
                    child->SetHorizontal(x2 + float(m.left), w);
                else
                    child->SetHorizontal(x2 + float(m.left), ClampChildSize(w, child->minWidth, child->maxWidth));
            }
        }
        else
        {
            const GUILayoutMargin padding = StylePadding(style);
            for (const std::shared_ptr<GUILayoutEntry>& child : entries)
            {
                const GUILayoutMargin m = child->GetMargin();
                // The inset is chosen per child as the larger of its margin and the padding, so
                // the two never add up.
                const float left = float(std::max(m.left, padding.left));
                const float cx = x + left;
                const float cw = width - float(std::max(m.right, padding.right)) - left;
                if (child->stretchWidth != 0)
                    child->SetHorizontal(cx, cw);
                else
                    child->SetHorizontal(cx, ClampChildSize(cw, child->minWidth, child->maxWidth));
            }
        }
        return;
    }
    if (!IsGroupNoneStyle(style))
    {
        const GUILayoutMargin padding = StylePadding(style);
        float left = float(padding.left), right = float(padding.right);
        // front and back need at least one entry; an empty horizontal group is inset by its
        // padding alone.
        if (!entries.empty())
        {
            left = std::max(left, float(entries.front()->GetMargin().left));
            right = std::max(right, float(entries.back()->GetMargin().right));
        }
        x += left;
        width -= left + right;
    }
    const float free = width - spacing * float(int32_t(entries.size()) - 1);
    float t = 0.0f;
    // The test avoids dividing by zero when the children have no slack. Example without spacing or
    // margins: limits 40-80 and 60-120 total 100-200, so 150 units give t = 0.5 and widths of 60
    // and 90.
    if (childMinWidth != childMaxWidth)
        t = std::clamp((free - childMinWidth) / (childMaxWidth - childMinWidth), 0.0f, 1.0f);
    float share = 0.0f;
    // Room beyond all the maximums is split by stretch weight: 260 units against a maximum of 200
    // with weights 1 and 2 give a share of 20, so the children gain 20 and 40.
    if (free > childMaxWidth && stretchableCountX > 0)
        share = (free - childMaxWidth) / float(stretchableCountX);
    int32_t last = 0;
    bool first = true;
    for (const std::shared_ptr<GUILayoutEntry>& child : entries)
    {
        const float w = LerpClamped(child->minWidth, child->maxWidth, t) + share * float(child->stretchWidth);
        if (!IsGUILayoutSpace(*child))
        {
            const GUILayoutMargin m = child->GetMargin();
            const int32_t gap = first ? 0 : m.left;
            x += float(std::max(last, gap));
            last = m.right;
            first = false;
        }
        // Rounding applies to the values handed over, while x runs on unrounded so that errors do
        // not build up: widths of 33.3 start at 0, 33 and 67.
        child->SetHorizontal(RoundToEven(x), RoundToEven(w));
        x += w + spacing;
    }
}

void GUILayoutGroup::GroupSetVertical(float y, float height)
{
    GUILayoutEntry::SetVertical(y, height);
    // Leaves after the group's own rectangle is set; front and back below need at least one entry.
    if (entries.empty())
        return;
    if (resetCoords)
        y = 0.0f;
    GUIStyle* style = get_style();
    if (isVertical)
    {
        if (!IsGroupNoneStyle(style))
        {
            const GUILayoutMargin padding = StylePadding(style);
            const float top = std::max(float(padding.top), float(entries.front()->GetMargin().top));
            const float bottom = std::max(float(padding.bottom), float(entries.back()->GetMargin().bottom));
            y += top;
            height -= top + bottom;
        }
        const float free = height - spacing * float(int32_t(entries.size()) - 1);
        float t = 0.0f;
        // The clamp keeps children at their minimum when the height is too small, so they run past
        // the group's end instead of shrinking further.
        if (childMinHeight != childMaxHeight)
            t = std::clamp((free - childMinHeight) / (childMaxHeight - childMinHeight), 0.0f, 1.0f);
        float share = 0.0f;
        if (free > childMaxHeight && stretchableCountY > 0)
            share = (free - childMaxHeight) / float(stretchableCountY);
        int32_t last = 0;
        bool first = true;
        for (const std::shared_ptr<GUILayoutEntry>& child : entries)
        {
            const float h = LerpClamped(child->minHeight, child->maxHeight, t) + share * float(child->stretchHeight);
            if (!IsGUILayoutSpace(*child))
            {
                const GUILayoutMargin m = child->GetMargin();
                const int32_t gap = first ? 0 : m.top;
                // The same collapsed gap as in the height pass: the larger of the previous bottom
                // margin and this top margin.
                y += float(std::max(last, gap));
                last = m.bottom;
                first = false;
            }
            child->SetVertical(RoundToEven(y), RoundToEven(h));
            y += h + spacing;
        }
        return;
    }
    if (IsGroupNoneStyle(style))
    {
        // The cross-axis rule of GroupSetHorizontal, applied to heights: widen by the collapsed
        // margins, then let each child take off its own.
        const float y2 = y - float(m_Margin.top), h2 = height + float(m_Margin.vertical());
        for (const std::shared_ptr<GUILayoutEntry>& child : entries)
        {
            const GUILayoutMargin m = child->GetMargin();
            const float h = h2 - float(m.vertical());
            if (child->stretchHeight != 0)
                child->SetVertical(y2 + float(m.top), h);
            else
                child->SetVertical(y2 + float(m.top), ClampChildSize(h, child->minHeight, child->maxHeight));
        }
    }
    else
    {
        const GUILayoutMargin padding = StylePadding(style);
        for (const std::shared_ptr<GUILayoutEntry>& child : entries)
        {
            const GUILayoutMargin m = child->GetMargin();
            const float top = float(std::max(m.top, padding.top));
            const float cy = y + top;
            const float ch = height - float(std::max(m.bottom, padding.bottom)) - top;
            if (child->stretchHeight != 0)
                child->SetVertical(cy, ch);
            else
                child->SetVertical(cy, ClampChildSize(ch, child->minHeight, child->maxHeight));
        }
    }
}

std::string GUILayoutGroup::ToString() const
{
    // A negative count would turn into a huge size_t, so it is held at 0.
    const std::string indentation(size_t(std::max(s_IndentationSpaces, 0)), ' ');
    std::string text = indentation + GUILayoutEntry::ToString() + " Group (childMinHeight " + std::to_string(childMinHeight) + ") {\n";
    // The indentation is static and shared by nested groups; it is raised for the children and
    // lowered by the same amount afterwards, so siblings line up.
    s_IndentationSpaces += 4;
    for (const std::shared_ptr<GUILayoutEntry>& child : entries)
        text += child->ToString() + "\n";
    text += indentation + "}";
    s_IndentationSpaces -= 4;
    return text;
}

// ---- Scroll groups ---------------------------------------------------------------------------------

float GUILayoutScrollGroup::HorizontalBarSize() const
{
    // Without a style for the bar, no room is reserved.
    if (!horizontalScrollbar)
        return 0.0f;
    // A horizontal bar costs height: its fixed height plus the margin above it, so 15 and 1 take
    // 16 units.
    return horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top());
}

float GUILayoutScrollGroup::VerticalBarSize() const
{
    if (!verticalScrollbar)
        return 0.0f;
    return verticalScrollbar->get_fixedWidth() + float(verticalScrollbar->get_margin()->get_left());
}

void GUILayoutScrollGroup::CalcWidth()
{
    // Limits given by options are set aside and zeroed, so that the group pass measures the
    // content alone. The result is kept in calcMinWidth and calcMaxWidth for SetHorizontal.
    const float rememberedMin = minWidth, rememberedMax = maxWidth;
    if (allowHorizontalScroll)
        minWidth = maxWidth = 0.0f;
    GroupCalcWidth();
    calcMinWidth = minWidth;
    calcMaxWidth = maxWidth;
    if (allowHorizontalScroll)
    {
        // Without a given minimum, at most 32 is reported: content 500 wide asks for 32, content
        // 20 wide for 20. This lets the parent grant less than the content needs.
        minWidth = rememberedMin != 0.0f ? rememberedMin : std::min(minWidth, 32.0f);
        if (rememberedMax != 0.0f)
        {
            maxWidth = rememberedMax;
            stretchWidth = 0;
        }
    }
}

void GUILayoutScrollGroup::SetHorizontal(float x, float width)
{
    // A vertical bar that is already wanted takes its room before the fit is tested: 200 units
    // with a bar of 16 leave 184.
    const float cw = needsVerticalScrollbar ? width - VerticalBarSize() : width;
    if (allowHorizontalScroll && cw < calcMinWidth)
    {
        // CalcHeight and SetVertical read this flag to make room for the bar, so the width must be
        // placed before either runs.
        needsHorizontalScrollbar = true;
        minWidth = calcMinWidth;
        maxWidth = calcMaxWidth;
        GroupSetHorizontal(x, calcMinWidth);
        // rect holds the visible width and clientWidth the content's: 200 units of room for
        // content needing 300 give 200 and 300.
        rect.m_Width = width;
        clientWidth = calcMinWidth;
    }
    else
    {
        needsHorizontalScrollbar = false;
        if (allowHorizontalScroll)
        {
            minWidth = calcMinWidth;
            maxWidth = calcMaxWidth;
        }
        GroupSetHorizontal(x, cw);
        rect.m_Width = width;
        clientWidth = cw;
    }
}

void GUILayoutScrollGroup::CalcHeight()
{
    const float rememberedMin = minHeight, rememberedMax = maxHeight;
    if (allowVerticalScroll)
        minHeight = maxHeight = 0.0f;
    GroupCalcHeight();
    // Recorded before the bar is added, so these are content heights; SetVertical compares them
    // with a height that has the bar taken off.
    calcMinHeight = minHeight;
    calcMaxHeight = maxHeight;
    if (needsHorizontalScrollbar)
    {
        const float bar = HorizontalBarSize();
        minHeight += bar;
        maxHeight += bar;
    }
    if (allowVerticalScroll)
    {
        // When SetVertical runs this pass again, the remembered values are those reported the
        // first time, so the outward limits hold still while the content heights are renewed.
        minHeight = rememberedMin != 0.0f ? rememberedMin : std::min(minHeight, 32.0f);
        if (rememberedMax != 0.0f)
        {
            maxHeight = rememberedMax;
            stretchHeight = 0;
        }
    }
}

void GUILayoutScrollGroup::SetVertical(float y, float height)
{
    const float ch = needsHorizontalScrollbar ? height - HorizontalBarSize() : height;
    if (allowVerticalScroll && ch < calcMinHeight)
    {
        // The vertical bar is needed now: the width is placed again with its room taken off
        // (needsVerticalScrollbar stays the scroll view's always-show flag).
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            // Not letting the width fall below calcMinWidth keeps SetHorizontal from turning on
            // the horizontal bar at this point. With 200 units, a bar of 16 and a content minimum
            // of 190, the content gets 190.
            clientWidth = std::max(rect.m_Width - VerticalBarSize(), calcMinWidth);
            const float width = rect.m_Width;
            SetHorizontal(rect.m_XMin, clientWidth);
            // Narrower content may wrap to more lines, so calcMinHeight has to be renewed before
            // it is used below.
            CalcHeight();
            // SetHorizontal left the narrowed width in rect; the visible width includes the bar.
            rect.m_Width = width;
        }
        // The content's limits apply during placement alone; the outward ones are put back
        // afterwards.
        const float rememberedMin = minHeight, rememberedMax = maxHeight;
        minHeight = calcMinHeight;
        maxHeight = calcMaxHeight;
        GroupSetVertical(y, calcMinHeight);
        minHeight = rememberedMin;
        maxHeight = rememberedMax;
        // As with the width, rect keeps the visible height while clientHeight records the full
        // content height.
        rect.m_Height = height;
        clientHeight = calcMinHeight;
    }
    else
    {
        if (allowVerticalScroll)
        {
            minHeight = calcMinHeight;
            maxHeight = calcMaxHeight;
        }
        GroupSetVertical(y, ch);
        rect.m_Height = height;
        // The content fits, so it gets the visible height less any horizontal bar.
        clientHeight = ch;
    }
}
} // namespace OrvexEngine
