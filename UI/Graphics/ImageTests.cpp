/*
 * Checks the meshes, property rules, layout sizes and hit filter of the image, and how a graphic
 * fails when it has no canvas renderer. An image object is set up through its setters, then Build
 * regenerates its geometry and copies the positions out of the vertex helper that all graphics
 * share, so what the helper holds lasts until the next build. Positions are measured from the
 * pivot: a corner pivot gives 0 to size, a centred one gives minus half to plus half the size.
 * Each test makes its UICoreScope first, because the rect objects come from it.
 */
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "UI/Graphics/Image.h"
#include "UI/Layout/VertexHelper.h"
#include "UI/Testing/UICoreTestSupport.h"

#include <cmath>
#include <limits>

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace imagetests
{
struct Vert
{
    float x, y;
};

// The shared helper's positions after the graphic's geometry update.
std::vector<Vert> BuiltPositions()
{
    // The helper holds the mesh of whichever graphic was updated last, so this has to run straight
    // after the update of the image under test. The positions are copied, which lets a result
    // outlive later builds.
    VertexHelper* vh = Graphic::SharedVertexHelper();
    std::vector<Vert> out;
    for (int32_t i = 0; i < vh->get_currentVertCount(); ++i)
    {
        api::UIVertex v;
        vh->PopulateUIVertex(v, i);
        out.push_back({ v.position.x, v.position.y });
    }
    return out;
}

// An image on a rect object with a canvas renderer; pivot and size as given, anchored at a point.
struct ImageObject
{
    ImageObject(UICoreScope& scope, api::Vector2 size, api::Vector2 pivot = api::Vector2(0.0f, 0.0f))
    {
        go = scope.MakeRectObject("Image");
        // The renderer goes on before the image: a graphic that has none fails with a null
        // reference when its canvas is rendered, as a test below shows.
        go->AddComponent<api::CanvasRenderer>();
        rect = go->GetComponent<api::RectTransform>();
        rect->set_pivot(pivot);
        // With the anchors at one point the size delta is the rect's size itself, so tests can
        // state sizes directly, a negative or NaN width included.
        rect->set_sizeDelta(size);
        image = go->AddComponent<ui::Image>();
    }
    std::vector<Vert> Build()
    {
        image->UpdateGeometry();
        return BuiltPositions();
    }
    ScriptRef<api::GameObject> go;
    ScriptRef<api::RectTransform> rect;
    ScriptRef<ui::Image> image;
};

// The texture has the sprite's own size, so the sprite covers all of it. At 100 pixels per unit,
// against a canvas reference that also falls back to 100, one sprite pixel takes one canvas unit.
// The border is given as left, bottom, right, top.
ScriptRef<api::Sprite> MakeSprite(float width, float height, api::Vector4 border = api::Vector4())
{
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(int32_t(width), int32_t(height));
    return api::Sprite::Create(texture.Get(), api::Rect(0.0f, 0.0f, width, height), api::Vector2(0.5f, 0.5f), 100.0f, 0, api::FullRect, border);
}

float MinX(const std::vector<Vert>& v)
{
    // An empty list returns this start value, so callers have to rule out an empty mesh before
    // they compare bounds.
    float m = std::numeric_limits<float>::max();
    for (const Vert& p : v)
        m = std::min(m, p.x);
    return m;
}
float MaxX(const std::vector<Vert>& v)
{
    // The start is the negated maximum because numeric_limits<float>::min() is the smallest
    // positive normal value, which would win over bounds that are negative or zero.
    float m = -std::numeric_limits<float>::max();
    for (const Vert& p : v)
        m = std::max(m, p.x);
    return m;
}
float MinY(const std::vector<Vert>& v)
{
    float m = std::numeric_limits<float>::max();
    for (const Vert& p : v)
        m = std::min(m, p.y);
    return m;
}
float MaxY(const std::vector<Vert>& v)
{
    float m = -std::numeric_limits<float>::max();
    for (const Vert& p : v)
        m = std::max(m, p.y);
    return m;
}
} // namespace imagetests

using namespace imagetests;

// No sprite is set, so this is the plain quad with texture coordinates 0 to 1. Its corners run
// from the bottom left up the left side and round to the bottom right.
TEST(UIGraphicRebuild, TheDefaultQuadCoversTheRectInTheGraphicsColourAndAnInvalidRectDrawsNothing)
{
    UICoreScope scope;
    ImageObject o(scope, api::Vector2(100.0f, 50.0f));
    o.image->set_color(api::Color(1.0f, 0.0f, 1.0f, 1.0f));
    std::vector<Vert> built = o.Build();
    ASSERT_EQ(4u, built.size());
    VertexHelper* vh = Graphic::SharedVertexHelper();
    const Vert positions[] = { { 0, 0 }, { 0, 50 }, { 100, 50 }, { 100, 0 } };
    const api::Vector2 uvs[] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
    for (int32_t i = 0; i < 4; ++i)
    {
        api::UIVertex v;
        vh->PopulateUIVertex(v, i);
        EXPECT_EQ(positions[i].x, v.position.x) << i;
        EXPECT_EQ(positions[i].y, v.position.y) << i;
        EXPECT_EQ(uvs[i].x, v.uv0.x) << i;
        EXPECT_EQ(uvs[i].y, v.uv0.y) << i;
        EXPECT_EQ(api::Color32(255, 0, 255, 255), v.color) << i;
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const int32_t indices[] = { 0, 1, 2, 2, 3, 0 };
    ASSERT_EQ(6, vh->get_currentIndexCount());
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], api::ValueListAt<int32_t>(vh->m_Indices.Get(), size_t(i)));

    struct Case
    {
        float width;
        size_t vertices;
    };
    // A width of zero still emits four vertices, while a negative or NaN width empties the mesh.
    const Case cases[] = { { 0.0f, 4u }, { -1.0f, 0u }, { std::numeric_limits<float>::quiet_NaN(), 0u } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        o.rect->set_sizeDelta(api::Vector2(c.width, 50.0f));
        EXPECT_EQ(c.vertices, o.Build().size());
    }
}

TEST(UIGraphicRebuild, AGraphicWithoutACanvasRendererFailsWithANullReferenceThatTheRegistryLogs)
{
    UICoreScope scope;
    ScriptRef<api::GameObject> go = scope.MakeRectObject("Bare");
    ScriptRef<ui::Image> image = go->AddComponent<ui::Image>();
    // Capturing starts after the component is added, so the exception found in the log comes from
    // rendering the canvases and not from the setup.
    LogCapture log;
    scope.RenderCanvases();
    EXPECT_TRUE(log.Contains("NullReferenceException")) << log.Entries().size();
}

TEST(UIImageMesh, DrawingTypesAndFillsBuildTheirGeometry)
{
    UICoreScope scope;
    struct Case
    {
        const char* name;
        api::Vector2 spriteSize;
        api::Vector2 rectSize;
        ui::Image::Type type;
        bool preserveAspect;
        ui::Image::FillMethod method;
        float amount;
        int32_t origin;
        size_t vertices;
        // Bounds of what is drawn (when anything is).
        float minX, maxX, minY, maxY;
    };
    // Bounds follow from a 100 x 100 rect around its centre. A 200 x 100 sprite that keeps its
    // aspect is 100 wide and 50 high, so y runs from -25 to 25. A horizontal fill of 0.001 leaves
    // a strip 100 * 0.001 = 0.1 wide, from -50 to -49.9, and 0.0009 draws nothing. Half a fill
    // from the right covers 0 to 50, and a quarter of the full circle from origin 0 covers the
    // lower left quadrant.
    const Case cases[] = {
        { "simple, preserve aspect", { 200, 100 }, { 100, 100 }, ui::Image::Type::Simple, true, ui::Image::FillMethod::Radial360, 1.0f, 0, 4u, -50, 50, -25, 25 },
        { "filled below the threshold", { 100, 100 }, { 100, 100 }, ui::Image::Type::Filled, false, ui::Image::FillMethod::Horizontal, 0.0009f, 0, 0u, 0, 0, 0, 0 },
        { "filled at the threshold", { 100, 100 }, { 100, 100 }, ui::Image::Type::Filled, false, ui::Image::FillMethod::Horizontal, 0.001f, 0, 4u, -50, -49.9f, -50, 50 },
        { "horizontal from the right", { 100, 100 }, { 100, 100 }, ui::Image::Type::Filled, false, ui::Image::FillMethod::Horizontal, 0.5f, 1, 4u, 0, 50, -50, 50 },
        { "radial 360 quarter", { 100, 100 }, { 100, 100 }, ui::Image::Type::Filled, false, ui::Image::FillMethod::Radial360, 0.25f, 0, 4u, -50, 0, -50, 0 },
        // Origins that name no corner wrap into 0..3: -4 draws as 0.
        { "radial 360 origin -4", { 100, 100 }, { 100, 100 }, ui::Image::Type::Filled, false, ui::Image::FillMethod::Radial360, 0.25f, -4, 4u, -50, 0, -50, 0 },
        { "radial 180 origin -4", { 100, 100 }, { 100, 100 }, ui::Image::Type::Filled, false, ui::Image::FillMethod::Radial180, 0.5f, -4, 4u, -50, 0, -50, 50 },
        { "radial 90 origin 7", { 100, 100 }, { 100, 100 }, ui::Image::Type::Filled, false, ui::Image::FillMethod::Radial90, 1.0f, 7, 4u, -50, 50, -50, 50 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageObject o(scope, c.rectSize, api::Vector2(0.5f, 0.5f));
        o.image->set_sprite(MakeSprite(c.spriteSize.x, c.spriteSize.y).Get());
        o.image->set_type(c.type);
        o.image->set_preserveAspect(c.preserveAspect);
        o.image->set_fillMethod(c.method);
        o.image->set_fillAmount(c.amount);
        // The origin is set after the method, since changing the method puts it back to 0. In the
        // other order the horizontal case would lose its origin 1 and fill from the left.
        o.image->set_fillOrigin(c.origin);
        const std::vector<Vert> built = o.Build();
        ASSERT_EQ(c.vertices, built.size());
        // The bounds of an empty mesh would be the extreme start values of the helpers, not the
        // zeros in the table.
        if (built.empty())
            continue;
        // The tolerance of 0.001 is a hundredth of the thinnest strip in the table, so it can't
        // hide a strip that is missing or twice as wide.
        EXPECT_NEAR(c.minX, MinX(built), 1e-3f);
        EXPECT_NEAR(c.maxX, MaxX(built), 1e-3f);
        EXPECT_NEAR(c.minY, MinY(built), 1e-3f);
        EXPECT_NEAR(c.maxY, MaxY(built), 1e-3f);
    }
}

TEST(UIImageMesh, SlicedImagesEmitNineQuadsWhoseBordersShrinkToMeetInANarrowRect)
{
    UICoreScope scope;
    ImageObject o(scope, api::Vector2(20.0f, 100.0f));
    // Left and right borders want 10 + 30 = 40 units of a width of 20, so both are scaled by 20 /
    // 40. Bottom and top need 20 of 100 and keep their size.
    o.image->set_sprite(MakeSprite(64.0f, 64.0f, api::Vector4(10.0f, 10.0f, 30.0f, 10.0f)).Get());
    o.image->set_type(ui::Image::Type::Sliced);
    std::vector<Vert> built = o.Build();
    ASSERT_EQ(36u, built.size());
    // Borders 10 + 30 in a 20-wide rect shrink to 5 and 15: the centre column has no width.
    for (size_t quad = 3; quad < 6; ++quad)
    {
        EXPECT_FLOAT_EQ(5.0f, built[quad * 4].x);
        EXPECT_FLOAT_EQ(5.0f, built[quad * 4 + 2].x);
    }
    // Without the centre one quad drops out: 8 * 4 = 32 vertices.
    o.image->set_fillCenter(false);
    EXPECT_EQ(32u, o.Build().size());
}

TEST(UIImageMesh, TooManyTilesAreLoggedAndTheTilesGrowToStayWithinTheVertexLimit)
{
    UICoreScope scope;
    ImageObject o(scope, api::Vector2(1000.0f, 1000.0f));
    // A 3-pixel sprite with 1-pixel borders at one pixel per unit: 998 centre tiles a side.
    o.image->set_sprite(MakeSprite(3.0f, 3.0f, api::Vector4(1.0f, 1.0f, 1.0f, 1.0f)).Get());
    // One quad for each of 998 x 998 centre tiles would take almost four million vertices. At 125
    // a side each tile covers about 8 units instead of 1, and the mesh comes to 16129 quads or
    // 64516 vertices.
    o.image->set_type(ui::Image::Type::Tiled);
    LogCapture log;
    // The tiles shrink to 125 a side: 125 x 125 centre quads, 4 x 125 edge quads, 4 corners.
    EXPECT_EQ(size_t(4 * (125 * 125 + 4 * 125 + 4)), o.Build().size());
    EXPECT_TRUE(log.Contains("Too many sprite tiles on Image \"Image\""));

    o.rect->set_sizeDelta(api::Vector2(10.5f, 3.0f));
    // The warning from the large rect has to go, or the check that the small one logs nothing
    // would find it.
    log.Clear();
    // 8.5 centre units: 9 tiles a row, the last one cut to half a tile.
    const std::vector<Vert> built = o.Build();
    // The height of 3 less two borders leaves one row: 9 centre quads, 2 at the sides, 18 along
    // bottom and top and 4 corners make 33 quads, or 132 vertices.
    EXPECT_EQ(size_t(4 * (9 * 1 + 2 * 1 + 2 * 9 + 4)), built.size());
    EXPECT_FALSE(log.Contains("Too many"));
    // Centre quads come first, so index 8 is the ninth tile and its vertex 2 the upper right
    // corner. It ends at 1 + 8.5 = 9.5, where the right border begins, and not at 10, where a
    // whole tile would end.
    EXPECT_FLOAT_EQ(9.5f, built[8 * 4 + 2].x);
}

TEST(UIImage, PropertiesClampRepairAndRefuse)
{
    UICoreScope scope;
    ImageObject o(scope, api::Vector2(100.0f, 100.0f));
    ui::Image* image = o.image.Get();
    EXPECT_EQ(ui::Image::Type::Simple, image->get_type());
    EXPECT_TRUE(image->get_fillCenter());
    EXPECT_EQ(ui::Image::FillMethod::Radial360, image->get_fillMethod());
    EXPECT_EQ(1.0f, image->get_fillAmount());
    image->set_fillAmount(1.5f);
    EXPECT_EQ(1.0f, image->get_fillAmount());
    image->set_fillAmount(-0.2f);
    EXPECT_EQ(0.0f, image->get_fillAmount());
    // Origin 3 is valid for the default method, so the 0 read back comes from the change of method
    // alone.
    image->set_fillOrigin(3);
    image->set_fillMethod(ui::Image::FillMethod::Radial90);
    EXPECT_EQ(0, image->get_fillOrigin());

    struct Case
    {
        ui::Image::FillMethod method;
        int32_t origin;
        float amount;
        int32_t repairedOrigin;
        float repairedAmount;
    };
    // Horizontal has two origins, so 2 falls back to 0, while the radial methods accept 0 to 3. An
    // origin out of range becomes 0 and isn't clamped to the nearest valid one: 4 gives 0, not 3.
    const Case cases[] = {
        { ui::Image::FillMethod::Horizontal, 2, 7.0f, 0, 1.0f },
        { ui::Image::FillMethod::Radial90, 3, 0.5f, 3, 0.5f },
        { ui::Image::FillMethod::Radial360, -1, -3.0f, 0, 0.0f },
        { ui::Image::FillMethod::Radial180, 4, 0.25f, 0, 0.25f },
    };
    for (const Case& c : cases)
    {
        // The fields are written directly, as loading would leave them. Through the setters the
        // amount 7 would already be 1 before the repair runs.
        image->m_FillMethod = c.method;
        image->m_FillOrigin = c.origin;
        image->m_FillAmount = c.amount;
        image->OnAfterDeserialize();
        EXPECT_EQ(c.repairedOrigin, image->m_FillOrigin) << int32_t(c.method);
        EXPECT_EQ(c.repairedAmount, image->m_FillAmount) << int32_t(c.method);
    }

    image->set_sprite(MakeSprite(100.0f, 100.0f).Get());
    // No alpha reaches 1.01, so the point is refused. At threshold 0 a point at x = 5000 passes
    // for an image 100 wide: the filter itself doesn't keep hits inside the rect.
    image->set_alphaHitTestMinimumThreshold(1.01f);
    EXPECT_FALSE(image->IsRaycastLocationValid(api::Vector2(50.0f, 50.0f), nullptr));
    image->set_alphaHitTestMinimumThreshold(0.0f);
    EXPECT_TRUE(image->IsRaycastLocationValid(api::Vector2(5000.0f, 50.0f), nullptr));
}

TEST(UIImage, LayoutAnswersComeFromTheSpriteOverThePixelsPerUnit)
{
    UICoreScope scope;
    ImageObject o(scope, api::Vector2(10.0f, 10.0f));
    EXPECT_EQ(0.0f, o.image->get_preferredWidth());
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(100, 40);
    // 200 pixels per unit over the reference of 100 gives 2, so 100 x 40 pixels prefer 50 x 20
    // units. Once sliced, the width counts just the left and right borders: (10 + 6) / 2 = 8.
    o.image->set_sprite(api::Sprite::Create(texture.Get(), api::Rect(0, 0, 100, 40), api::Vector2(0.5f, 0.5f), 200.0f, 0, api::FullRect,
                                            api::Vector4(10.0f, 4.0f, 6.0f, 2.0f))
                            .Get());
    EXPECT_FLOAT_EQ(2.0f, o.image->get_pixelsPerUnit());
    EXPECT_FLOAT_EQ(50.0f, o.image->get_preferredWidth());
    EXPECT_FLOAT_EQ(20.0f, o.image->get_preferredHeight());
    o.image->set_type(ui::Image::Type::Sliced);
    EXPECT_FLOAT_EQ(8.0f, o.image->get_preferredWidth());
    // The type is still sliced here, yet the native size comes from the whole sprite, 100 / 2 =
    // 50, and not from its borders.
    o.image->SetNativeSize();
    EXPECT_FLOAT_EQ(50.0f, o.rect->get_sizeDelta().x);
}
