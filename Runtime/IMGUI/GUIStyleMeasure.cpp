/*
 * Works out how much room styled content needs and converts between character indices and points.
 * The size, height, width-range and cursor queries get their text layout from one function, which
 * fills in the cache settings and asks the text-rendering module for the mesh; they differ in the
 * wrap width, colour and scale they pass. Image sizes come from the texture's data dimensions, and
 * the style's image position decides how text and image combine. Sizes get the padding added at
 * the end, while cursor queries take it off the rectangle first.
 */
#include "Runtime/IMGUI/GUIStyleMeasure.h"

#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshCache.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>

namespace guistylemeasure_detail
{

// An image-only style counts as having no text even when the content carries a string, so no
// layout is requested for it.
bool HasText(const GUIStyleValue& style, const GUIContentView& content)
{
    return style.imagePosition != kGUIImageOnly && content.text != nullptr && content.length > 0;
}

Vector2f ImageSize(const GUIStyleValue& style, const GUIContentView& content)
{
    // A zero size stands for "no image" in the callers, which test it before they scale or divide.
    if (content.image == nullptr || style.imagePosition == kGUITextOnly)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(float(content.image->GetDataWidth()), float(content.image->GetDataHeight()));
}

Vector2f TextSize(const GUIStyleValue& style, const GUIDisplayState& state, const GUIContentView& content, float wrapWidth)
{
    if (!HasText(style, content))
        return Vector2f(0.0f, 0.0f);
    const TextMeshCacheEntry* layout = GetGUIStyleTextLayout(style, state, content, wrapWidth, GetGUIStyleMeasureColour(style, state));
    if (layout == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(layout->GetRect().width, layout->GetRect().height);
}

// A width limit shrinks the image to that width and scales its height by the same factor.
void LimitImageWidth(Vector2f& image, float width)
{
    // An image without width would make the factor a division by zero.
    if (image.x <= 0.0f)
        return;
    // A 200 x 100 image limited to 50 gets the factor 0.25 and becomes 50 x 25.
    const float factor = width / image.x;
    image.x = width;
    image.y *= factor;
}
} // namespace guistylemeasure_detail

using namespace guistylemeasure_detail;

ColorRGBA GetGUIStyleMeasureColour(const GUIStyleValue& style, const GUIDisplayState& state)
{
    ColorRGBA colour = MultiplyColors(MultiplyColors(state.color, state.contentColor), style.states[0].textColor);
    // Disabling touches alpha alone: 0.8 becomes 0.4 and the other channels stay.
    if (state.enabled == 0)
        colour.a *= 0.5f;
    return colour;
}

Rectf GetGUIStyleContentRect(const GUIStyleValue& style, const Rectf& r)
{
    const RectOffsetValue& p = style.padding;
    // With padding left 2, right 3, top 4 and bottom 5, the rectangle (10, 20, 100, 50) becomes
    // (12, 24, 95, 41). Nothing is clamped, so padding larger than the rectangle gives a negative
    // size.
    return Rectf(r.x + float(p.m_Left), r.y + float(p.m_Top), r.width - float(p.m_Left + p.m_Right), r.height - float(p.m_Top + p.m_Bottom));
}

TextMeshCacheEntry* GetGUIStyleTextLayout(const GUIStyleValue& style, const GUIDisplayState& state, const GUIContentView& content, float wrapWidth,
                                          const ColorRGBA& colour, bool pixelsPerPointOnly)
{
    TextRenderingModule* module = GetTextRenderingModule();
    if (module == nullptr || content.text == nullptr || content.length <= 0)
        return nullptr;
    Font* font = GetGUIStyleFont(style);
    if (font == nullptr)
        return nullptr;
    TextMeshCacheSettings settings;
    // A value outside 0 to 8 falls back to 0 before the remainder below is taken.
    const int32_t alignment = style.alignment >= 0 && style.alignment <= 8 ? style.alignment : 0;
    settings.anchor = alignment;
    // Anchors run in rows of three, so the remainder is the horizontal part: 5 gives 2 and 6 gives
    // 0.
    settings.alignment = alignment % 3;
    settings.richText = style.richText;
    settings.pixelCorrect = true;
    settings.color = ToColor32(colour);
    settings.fontSize = style.fontSize;
    settings.fontStyle = style.fontStyle;
    // Without word wrap the caller's width is dropped, so a wrap width has an effect only on
    // wrapping styles.
    settings.wrapWidth = style.wordWrap ? std::max(wrapWidth, 0.0f) : 0.0f;
    settings.tabSize = 16.0f;
    settings.lineSpacing = 1.0f;
    // Density follows the display and the current clip scale: 2 pixels per point under a clip
    // scale of 1.5 gives 3, or 2 when the caller asks for pixels per point only.
    const float scale = state.GetPixelsPerPoint() * (pixelsPerPointOnly ? 1.0f : state.GetClipStack().GetTopScale());
    settings.roundingDensity = scale > 0.0f ? scale : 1.0f;
    return module->GetTextMesh(content.text, content.length, *font, settings);
}

float GetGUIStyleLineHeight(const GUIStyleValue& style)
{
    Font* font = GetGUIStyleFont(style);
    if (font == nullptr)
        return 0.0f;
    const int32_t own = font->GetFontSize();
    // Size 24 on a font of size 12 with line spacing 15 gives 24 * 15 / 12 = 30. A style size of 0
    // means the font's own size, and a font size of 0 cannot be divided by; both use the unscaled
    // spacing.
    if (style.fontSize != 0 && own != 0)
        return float(std::min(style.fontSize, 500)) * font->GetLineSpacing() / float(own);
    return font->GetLineSpacing();
}

Vector2f CalcGUIStyleSize(const GUIStyleValue& style, const GUIDisplayState& state, const GUIContentView& content, float mw, float mh)
{
    // With both dimensions fixed the content cannot matter, so no layout is requested.
    if (style.fixedWidth != 0.0f && style.fixedHeight != 0.0f)
        return Vector2f(style.fixedWidth, style.fixedHeight);
    // Wrap width 0 measures the text unwrapped even for a wrapping style. The limits below shrink
    // images, not text, and are used only where the image sits left of or above the text.
    const Vector2f text = TextSize(style, state, content, 0.0f);
    Vector2f image = ImageSize(style, content);
    Vector2f size(0.0f, 0.0f);
    switch (style.imagePosition)
    {
        case kGUIImageLeft:
            if (image.x > 0.0f)
            {
                // Text 40 x 12 beside a 200 x 100 image with mh 50 and no mw: the image becomes
                // 100 x 50 and the total 140 x 50.
                if (mh > 0.0f && image.y > mh)
                {
                    // When both limits are exceeded, the smaller ratio decides. With mw 60 and mh
                    // 50 in the same example, 0.3 is below 0.5, so the image gets the 20 left by
                    // the text and becomes 20 x 10.
                    if (mw > 0.0f && text.x + image.x > mw && mw / image.x <= mh / image.y)
                        LimitImageWidth(image, mw - text.x);
                    else
                    {
                        // The width has to be scaled first, while image.y still holds the unscaled
                        // height.
                        image.x = image.x * mh / image.y;
                        image.y = mh;
                    }
                }
                else if (mw > 0.0f && mw < text.x + image.x)
                    LimitImageWidth(image, mw - text.x);
            }
            size = Vector2f(text.x + image.x, std::max(image.y, text.y));
            break;
        case kGUIImageAbove:
            if (image.y > 0.0f)
            {
                // Stacked content shares the height, so the image gets what the text leaves. Text
                // 40 x 20 under a 100 x 100 image with mh 80 leaves 60, giving a 60 x 60 image and
                // a total of 60 x 80.
                if (mh > 0.0f && text.y + image.y > mh)
                {
                    if (mw > 0.0f && image.x > mw && mw / image.x <= mh / image.y)
                        LimitImageWidth(image, mw);
                    else
                    {
                        image.x = image.x * (mh - text.y) / image.y;
                        image.y = mh - text.y;
                    }
                }
                else if (mw > 0.0f && mw < text.x)
                    LimitImageWidth(image, mw);
            }
            size = Vector2f(std::max(image.x, text.x), text.y + image.y);
            break;
        case kGUIImageOnly: size = image; break;
        case kGUITextOnly: size = text; break;
        default: break;
    }
    // Without this, content with neither text nor image would be only as high as its padding.
    if (style.imagePosition != kGUIImageOnly && !HasText(style, content) && image.x <= 0.0f && image.y <= 0.0f)
        size.y = GetGUIStyleLineHeight(style);
    // A fixed value replaces content and padding on its own axis; the other axis keeps its
    // measured size.
    size.x = style.fixedWidth != 0.0f ? style.fixedWidth : size.x + float(style.padding.m_Left + style.padding.m_Right);
    size.y = style.fixedHeight != 0.0f ? style.fixedHeight : size.y + float(style.padding.m_Top + style.padding.m_Bottom);
    return size;
}

float CalcGUIStyleHeight(const GUIStyleValue& style, const GUIDisplayState& state, const GUIContentView& content, float width)
{
    if (style.fixedHeight != 0.0f)
        return style.fixedHeight;
    // Only the width of this rectangle is used below, so the height of 1000 has no effect on the
    // result.
    const Rectf area = GetGUIStyleContentRect(style, Rectf(0.0f, 0.0f, width, 1000.0f));
    const Vector2f image = ImageSize(style, content);
    // An image on the left narrows the text: width 200, padding 5 + 5 and an image 40 wide leave
    // 150 to wrap in.
    const float wrap = style.imagePosition == kGUIImageLeft ? area.width - image.x : area.width;
    const float text = TextSize(style, state, content, wrap).y;
    float height = 0.0f;
    switch (style.imagePosition)
    {
        case kGUIImageLeft: height = std::max(image.y, text); break;
        case kGUIImageAbove: height = image.y + text; break;
        case kGUIImageOnly: height = image.y; break;
        case kGUITextOnly: height = text; break;
        default: break;
    }
    return height + float(style.padding.m_Top + style.padding.m_Bottom);
}

void CalcGUIStyleMinMaxWidth(const GUIStyleValue& style, const GUIDisplayState& state, const GUIContentView& content, float& minWidth,
                             float& maxWidth)
{
    // Tested before the module, so a fixed width is answered even when text cannot be measured.
    if (style.fixedWidth != 0.0f)
    {
        minWidth = maxWidth = style.fixedWidth;
        return;
    }
    if (GetTextRenderingModule() == nullptr)
        return;
    float maximum = 0.0f;
    // Measured unwrapped and without the clip scale, so the range does not depend on the scale of
    // the clip group it is asked from.
    if (HasText(style, content))
        if (const TextMeshCacheEntry* layout = GetGUIStyleTextLayout(style, state, content, 0.0f, ColorRGBA(1, 1, 1, 1), true))
            maximum = layout->GetRect().width;
    // A wrapping style may shrink to 32, or to its full text width if that is less: text 200 wide
    // gives 32, text 20 wide gives 20.
    float minimum = style.wordWrap ? std::min(maximum, 32.0f) : maximum;
    const float iw = ImageSize(style, content).x;
    if (iw > 0.0f)
    {
        if (style.imagePosition == kGUIImageOnly)
            minimum = maximum = iw;
        else if (style.imagePosition == kGUIImageAbove)
        {
            // Stacked, the wider part decides; side by side, the widths add up. A text range of 32
            // to 200 with an image 50 wide gives 50 to 200 above and 82 to 250 on the left.
            minimum = std::max(minimum, iw);
            maximum = std::max(maximum, iw);
        }
        else if (style.imagePosition == kGUIImageLeft)
        {
            minimum += iw;
            maximum += iw;
        }
    }
    const float padding = float(style.padding.m_Left + style.padding.m_Right);
    minWidth = minimum + padding;
    maxWidth = maximum + padding;
}

Vector2f GetGUIStyleCursorPixelPosition(const GUIStyleValue& style, const GUIDisplayState& state, const Rectf& position,
                                        const GUIContentView& content, int32_t index)
{
    const Rectf area = GetGUIStyleContentRect(style, position);
    TextMeshCacheEntry* layout = GetGUIStyleTextLayout(style, state, content, area.width, GetGUIStyleMeasureColour(style, state));
    TextRenderingModule* module = GetTextRenderingModule();
    if (layout == nullptr || module == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector2f p = module->GetCaretPosition(*layout, area, index);
    // The caret comes back in layout space, so the style's offsets are added afterwards: 50 with
    // offsets 3 and -10 becomes 43.
    return Vector2f(p.x + style.contentOffset.x + style.clipOffset.x, p.y + style.contentOffset.y + style.clipOffset.y);
}

int32_t GetGUIStyleCursorStringIndex(const GUIStyleValue& style, const GUIDisplayState& state, const Rectf& position,
                                     const GUIContentView& content, const Vector2f& point)
{
    const Rectf area = GetGUIStyleContentRect(style, position);
    TextMeshCacheEntry* layout = GetGUIStyleTextLayout(style, state, content, area.width, GetGUIStyleMeasureColour(style, state));
    TextRenderingModule* module = GetTextRenderingModule();
    if (layout == nullptr || module == nullptr)
        return 0;
    // The reverse of the cursor position query: the offsets come off before the lookup, so 43 with
    // offsets 3 and -10 is looked up at 50.
    const Vector2f local(point.x - style.contentOffset.x - style.clipOffset.x, point.y - style.contentOffset.y - style.clipOffset.y);
    return module->GetCaretIndex(*layout, area, local);
}

int32_t GetGUIStyleCharactersThatFit(const GUIStyleValue& style, const uint16_t* text, int32_t length, float width)
{
    TextRenderingModule* module = GetTextRenderingModule();
    Font* font = GetGUIStyleFont(style);
    if (module == nullptr || font == nullptr || text == nullptr || length <= 0)
        return 0;
    // The given width includes the padding, so the text is fitted into what remains. This asks the
    // module directly and needs no layout or display state.
    const float available = width - float(style.padding.m_Left + style.padding.m_Right);
    return module->GetCharacterIndexAtWidth(*font, text, length, style.fontSize, uint32_t(style.fontStyle), available);
}
