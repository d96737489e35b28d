// Measuring with a GUI style: the line height of a size override (capped at 500), content sizes
// with fixed sizes and padding, an empty content's height, and the word-wrapped minimum width.
#include "Runtime/IMGUI/GUIStyleMeasure.h"

#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/TextRendering/Testing/TextElementTestSupport.h"

#include <gtest/gtest.h>

#include <string>

// Initialising this constant registers the classes the scenes and fonts need before the tests run;
// the comma expression ends in true so that there is a value to store.
static const bool s_GUIStyleMeasureTestsClasses = (guitest::RegisterGUITestClasses(), renderlooptest::RegisterRenderLoopTestClasses(),
                                                   AddClassRegistrationFunction(&RegisterTextRenderingClasses), true);

namespace guistylemeasuretests
{
// The text module for the scope (when none is running yet).
struct TextModuleScope
{
    // Remembers whether a module was already running, so that the destructor shuts down only one
    // that this scope started.
    TextModuleScope() : had(GetTextRenderingModule() != nullptr)
    {
        if (!had)
            TextRendering::InitializeTextRenderingModule();
    }
    ~TextModuleScope()
    {
        if (!had)
            TextRendering::CleanupTextRenderingModule();
    }
    bool had;
};
} // namespace guistylemeasuretests

using namespace guistylemeasuretests;

// Needs no text module, since the line height is read from the font and the style alone.
TEST(GUIStyleMeasure, TheLineHeightScalesTheFontsByTheSizeCappedAt500)
{
    guitest::GUIScene scene;
    Font* font = textelementtest::MakeStaticFont(scene);
    font->SetFontSize(16);
    font->SetLineSpacing(20.0f);
    GUIStyleValue style;
    style.font = font->GetInstanceID();
    struct Case
    {
        int32_t fontSize;
        float lineHeight;
    };
    // The font has size 16 and spacing 20: size 0 keeps 20, size 32 gives 32 * 20 / 16 = 40, and
    // 800 is capped to 500, giving 500 * 20 / 16 = 625.
    const Case cases[] = { { 0, 20.0f }, { 32, 40.0f }, { 800, 625.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fontSize);
        style.fontSize = c.fontSize;
        EXPECT_FLOAT_EQ(c.lineHeight, GetGUIStyleLineHeight(style));
    }
}

TEST(GUIStyleMeasure, SizesAddThePaddingUnlessAFixedSizeReplacesIt)
{
    // Declared before the scene so that it is destroyed after it, keeping the module alive while
    // the font goes away.
    TextModuleScope module;
    guitest::GUIScene scene;
    Font* font = textelementtest::MakeStaticFont(scene); // size 10, line height 12
    GUIStyleValue style;
    style.font = font->GetInstanceID();
    // In the order left, right, top, bottom: 5 across and 9 down.
    style.padding = RectOffsetValue{ 2, 3, 4, 5 };
    const GUIDisplayState& state = GetGUIDisplayState(0);
    const std::u16string text = u"ab";
    GUIContentView content;
    content.text = reinterpret_cast<const uint16_t*>(text.data());
    content.length = int32_t(text.size());
    const Vector2f natural = CalcGUIStyleSize(style, state, content);
    // The padding alone is 5 wide, so anything above that comes from the text.
    EXPECT_GT(natural.x, 5.0f);
    // No text and no image: width 0 + 5, height 12 + 9 = 21.
    EXPECT_EQ(Vector2f(5.0f, 21.0f), CalcGUIStyleSize(style, state, GUIContentView())) << "empty: one line's height and the padding";
    style.fixedWidth = 100.0f;
    EXPECT_EQ(Vector2f(100.0f, natural.y), CalcGUIStyleSize(style, state, content)) << "a fixed width keeps the padded height";
    style.fixedHeight = 7.0f;
    EXPECT_EQ(Vector2f(100.0f, 7.0f), CalcGUIStyleSize(style, state, content));
    // The fixed width has to be cleared, or the width range below would simply answer 100 for both
    // ends.
    style.fixedWidth = style.fixedHeight = 0.0f;

    // The function leaves its outputs alone without a module, so -1 would show that nothing was
    // measured.
    float minWidth = -1.0f, maxWidth = -1.0f;
    CalcGUIStyleMinMaxWidth(style, state, content, minWidth, maxWidth);
    // Without word wrap both ends of the range are the unwrapped text width plus padding, the same
    // as the natural size.
    EXPECT_FLOAT_EQ(natural.x, maxWidth);
    EXPECT_FLOAT_EQ(natural.x, minWidth);
    // Sixty letters are wider than 32, so the minimum takes the cap and not the text width.
    const std::u16string longText(60, u'a');
    content.text = reinterpret_cast<const uint16_t*>(longText.data());
    content.length = int32_t(longText.size());
    style.wordWrap = true;
    CalcGUIStyleMinMaxWidth(style, state, content, minWidth, maxWidth);
    EXPECT_FLOAT_EQ(32.0f + 5.0f, minWidth) << "a wrapping style needs at most 32 plus its padding";
    EXPECT_GT(maxWidth, 37.0f);
}
