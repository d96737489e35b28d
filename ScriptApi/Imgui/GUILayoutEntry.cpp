/*
 * Holds the size limits, stretch weights and style of one element in a layout, and measures text
 * that may wrap. The style is applied first and the options after it, so that options override the
 * style's stretch. For wrapped text a limit of zero is still to be measured, and the order is
 * CalcWidth, SetHorizontal, CalcHeight, because the height depends on the width finally given.
 */
#include "ScriptApi/Imgui/GUILayoutEntry.h"

#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Input/RectTransform.h"

#include <cstdio>

namespace OrvexEngine
{
namespace guilayoutentry_detail
{
[[noreturn]] void RaiseInvalidCastOfOption()
{
    RaiseScriptException(ScriptGetCorlibClasses().invalidCastException, "Specified cast is not valid.");
}

std::string LayoutNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}
} // namespace guilayoutentry_detail

using namespace guilayoutentry_detail;

int32_t GUILayoutEntry::s_IndentationSpaces = 0;

float GUILayoutOption::AsFloat() const
{
    // The two kinds are not converted into each other: an integer option read as a float raises,
    // whatever its value.
    if (isInt)
        RaiseInvalidCastOfOption();
    return floatValue;
}

int32_t GUILayoutOption::AsInt() const
{
    if (!isInt)
        RaiseInvalidCastOfOption();
    return intValue;
}

GUILayoutEntry::GUILayoutEntry(float minW, float maxW, float minH, float maxH, GUIStyle* style)
    : minWidth(minW), maxWidth(maxW), minHeight(minH), maxHeight(maxH)
{
    if (style == nullptr)
        style = GUIStyle::get_none().Get();
    set_style(style);
}

GUILayoutEntry::GUILayoutEntry(float minW, float maxW, float minH, float maxH, GUIStyle* style, const GUILayoutOptions* options)
    : minWidth(minW), maxWidth(maxW), minHeight(minH), maxHeight(maxH)
{
    // Unlike the constructor above, this one raises on a null style. The options come second
    // because set_style recomputes both stretch values.
    set_style(style);
    ApplyOptions(options);
}

GUILayoutEntry::~GUILayoutEntry() = default;

void GUILayoutEntry::set_style(GUIStyle* style)
{
    m_Style = ScriptRef<GUIStyle>(style);
    ApplyStyleSettings(style);
}

GUILayoutMargin GUILayoutEntry::GetMargin() const
{
    GUILayoutMargin margin;
    if (!m_Style)
        ScriptRaiseNullReference();
    ScriptRef<RectOffset> offset = m_Style->get_margin();
    margin.left = offset->get_left();
    margin.right = offset->get_right();
    margin.top = offset->get_top();
    margin.bottom = offset->get_bottom();
    return margin;
}

void GUILayoutEntry::SetHorizontal(float x, float width)
{
    rect.m_XMin = x;
    rect.m_Width = width;
}

void GUILayoutEntry::SetVertical(float y, float height)
{
    rect.m_YMin = y;
    rect.m_Height = height;
}

void GUILayoutEntry::ApplyStyleSettings(GUIStyle* style)
{
    if (style == nullptr)
        ScriptRaiseNullReference();
    // A fixed size of 0 means none; a style with a fixed size does not stretch in that direction.
    stretchWidth = style->get_fixedWidth() == 0.0f && style->get_stretchWidth() ? 1 : 0;
    stretchHeight = style->get_fixedHeight() == 0.0f && style->get_stretchHeight() ? 1 : 0;
    m_Style = ScriptRef<GUIStyle>(style);
}

void GUILayoutEntry::ApplyOptions(const GUILayoutOptions* options)
{
    if (options == nullptr)
        return;
    // Options apply in order, and a later one wins a conflict. From zero limits, MinWidth(100)
    // then MaxWidth(50) ends with both at 50, while the reverse order ends with both at 100.
    for (const GUILayoutOption& option : *options)
    {
        switch (option.type)
        {
            case GUILayoutOption::fixedWidth:
                minWidth = maxWidth = option.AsFloat();
                stretchWidth = 0;
                break;
            case GUILayoutOption::fixedHeight:
                minHeight = maxHeight = option.AsFloat();
                stretchHeight = 0;
                break;
            case GUILayoutOption::minWidth:
                minWidth = option.AsFloat();
                if (maxWidth < minWidth)
                    maxWidth = minWidth;
                break;
            case GUILayoutOption::maxWidth:
                maxWidth = option.AsFloat();
                if (minWidth > maxWidth)
                    minWidth = maxWidth;
                // A maximum also ends stretching, so ExpandWidth(true) has to come after it to
                // take effect.
                stretchWidth = 0;
                break;
            case GUILayoutOption::minHeight:
                minHeight = option.AsFloat();
                if (maxHeight < minHeight)
                    maxHeight = minHeight;
                break;
            case GUILayoutOption::maxHeight:
                maxHeight = option.AsFloat();
                if (minHeight > maxHeight)
                    minHeight = maxHeight;
                stretchHeight = 0;
                break;
            case GUILayoutOption::stretchWidth: stretchWidth = option.AsInt(); break;
            case GUILayoutOption::stretchHeight: stretchHeight = option.AsInt(); break;
            default: break;
        }
    }
    // Mends limits that were already crossed before the options, such as a minimum of 80 with a
    // maximum of 40, which becomes 80. A maximum of 0 is left alone as unset.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

std::string GUILayoutEntry::ToString() const
{
    std::string text(size_t(s_IndentationSpaces > 0 ? s_IndentationSpaces : 0), ' ');
    text += m_Style ? ScriptStringToUtf8(m_Style->get_name().Get()) : std::string("NULL");
    // Prints edges, not sizes: x 10 with width 90 appears as 10,100.
    text += std::string(" ") + TypeName() + " (" + LayoutNumber(rect.m_XMin) + "," + LayoutNumber(rect.m_XMin + rect.m_Width) + "|" + LayoutNumber(rect.m_YMin) + "," + LayoutNumber(rect.m_YMin + rect.m_Height) + ")";
    text += "   -   W: " + LayoutNumber(minWidth) + "-" + LayoutNumber(maxWidth) + (stretchWidth != 0 ? "+" : "");
    text += ", H: " + LayoutNumber(minHeight) + "-" + LayoutNumber(maxHeight) + (stretchHeight != 0 ? "+" : "");
    return text;
}

GUIWordWrapEntry::GUIWordWrapEntry(GUIStyle* style, GUIContent* source, const GUILayoutOptions* options) : GUILayoutEntry(0.0f, 0.0f, 0.0f, 0.0f, style)
{
    // Copied because the source may be a shared temporary that the next control refills.
    content = GUIContent::NewCopy(source);
    ApplyOptions(options);
    // Kept apart because CalcHeight overwrites minHeight and maxHeight; a second run would
    // otherwise take the first measurement for a requested height.
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

void GUIWordWrapEntry::CalcWidth()
{
    // Width(120) sets both limits, so nothing is measured. MaxWidth(200) alone leaves the minimum
    // at 0, and just the minimum is filled in.
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float measuredMin = 0.0f, measuredMax = 0.0f;
    m_Style->CalcMinMaxWidth(content.Get(), measuredMin, measuredMax);
    if (minWidth == 0.0f)
        minWidth = measuredMin;
    if (maxWidth == 0.0f)
        maxWidth = measuredMax;
}

void GUIWordWrapEntry::CalcHeight()
{
    if (forcedMinHeight != 0.0f && forcedMaxHeight != 0.0f)
        return;
    // Reads the width that SetHorizontal stored, so a narrower rectangle can give a taller result
    // when the text wraps.
    const float h = m_Style->CalcHeight(content.Get(), rect.m_Width);
    minHeight = forcedMinHeight != 0.0f ? forcedMinHeight : h;
    maxHeight = forcedMaxHeight != 0.0f ? forcedMaxHeight : h;
}
} // namespace OrvexEngine
