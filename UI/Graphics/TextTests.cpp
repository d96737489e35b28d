#include "Runtime/TextRendering/Testing/FontTestSupport.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "UI/Graphics/MeshEffects.h"
#include "UI/Graphics/Text.h"
#include "UI/Layout/LayoutGroup.h"
#include "UI/Layout/VertexHelper.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace texttests
{
// A text over a dynamic font on a 100 x 100 rect with its canvas renderer.
class UIText : public fonttest::DynamicFontFixture
{
protected:
    void SetUp() override
    {
        DynamicFontFixture::SetUp();
        Load(16);
        go = scope.MakeRectObject("Label");
        go->AddComponent<api::CanvasRenderer>();
        go->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(100.0f, 100.0f));
        text = go->AddComponent<Text>();
        text->set_font(static_cast<api::Font*>(GetOrCreateScriptingWrapper(font.object)));
    }
    int32_t BuiltVertices()
    {
        text->UpdateGeometry();
        return Graphic::SharedVertexHelper()->get_currentVertCount();
    }
    UICoreScope scope;
    ScriptRef<api::GameObject> go;
    ScriptRef<Text> text;
};
} // namespace texttests

using namespace texttests;

TEST_F(UIText, EachGlyphIsOneQuadAndTheGeneratorsLastQuadIsNeverDrawn)
{
    text->set_text(ScriptStringNew("I").Get());
    EXPECT_EQ(4, BuiltVertices());
    EXPECT_EQ(8, text->get_cachedTextGenerator()->get_vertices()->m_Size);
    text->set_text(ScriptStringNew("II").Get());
    EXPECT_EQ(8, BuiltVertices());
    // Nothing but the generator's own last quad: nothing drawn.
    text->set_text(nullptr);
    EXPECT_EQ(0, BuiltVertices());
    EXPECT_EQ(4, text->get_cachedTextGenerator()->get_vertices()->m_Size);
    // With an outline the glyph's quad becomes five: four copies and the glyph.
    text->set_text(ScriptStringNew("I").Get());
    go->AddComponent<Outline>();
    EXPECT_EQ(30, BuiltVertices());
}

TEST_F(UIText, LayoutAnswersAndSettings)
{
    text->set_text(ScriptStringNew("Hello").Get());
    EXPECT_GT(text->get_preferredWidth(), 0.0f);
    EXPECT_GT(text->get_preferredHeight(), 0.0f);
    // Without a canvas a text has one pixel per unit.
    EXPECT_EQ(1.0f, text->get_pixelsPerUnit());
    const api::TextGenerationSettings settings = text->GetGenerationSettings(api::Vector2(10.0f, 20.0f));
    EXPECT_EQ(14, settings.fontSize);
    EXPECT_EQ(api::Vector2(10.0f, 20.0f), settings.extents);
    EXPECT_EQ(api::Vector2(0.0f, 0.0f), Text::GetTextAnchorPivot(api::TextAnchor(9)));
    EXPECT_EQ(api::Vector2(0.5f, 0.0f), Text::GetTextAnchorPivot(api::TextAnchor::LowerCenter));
}

TEST_F(UIText, EmptyingATextLaysItsGroupOutAgain)
{
    // The label as the only child of a row that sizes its children to their preferred widths.
    ScriptRef<api::GameObject> row = scope.MakeRectObject("Row");
    row->GetComponent<api::RectTransform>()->set_sizeDelta(api::Vector2(400.0f, 100.0f));
    ScriptRef<HorizontalLayoutGroup> group = row->AddComponent<HorizontalLayoutGroup>();
    group->set_childForceExpandWidth(false);
    go->get_transform()->SetParent(row->get_transform().Get(), false);
    text->set_text(ScriptStringNew("Hello").Get());
    scope.RenderCanvases();
    ScriptRef<api::RectTransform> rect = go->GetComponent<api::RectTransform>();
    EXPECT_GT(rect->get_rect().m_Width, 0.0f);
    text->set_text(nullptr);
    scope.RenderCanvases();
    EXPECT_EQ(0.0f, rect->get_rect().m_Width);
}
