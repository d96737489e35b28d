// The GUI text element: nothing for an empty text, the middle-centre anchor centring the text box
// in the camera for every alignment, the scaled placement of text that is not pixel correct, the
// stand-ins for a missing font or material, and the stored form.
#include "Runtime/TextRendering/GUIText.h"

#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/TextRendering/Testing/TextElementTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The comma expression runs the three registrations in order during static initialisation, before
// a test body creates its first object. The closing true is just a value to store.
static const bool s_GUITextTestsClasses = (guitest::RegisterGUITestClasses(), renderlooptest::RegisterRenderLoopTestClasses(),
                                           AddClassRegistrationFunction(&RegisterTextRenderingClasses), true);

namespace guitexttests
{
// Builds a game object with a transform, kept by the scene, and adds the text element to it.
// Fields not set here keep their class defaults, such as anchor 0 and pixel correction on. A null
// font is allowed and leads to the built-in font lookup.
GUIText& MakeText(guitest::GUIScene& scene, Font* font, const char* text, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
{
    GameObject* go = scene.Keep(CreateGameObject("Text", "Transform", nullptr));
    go->GetTransform().SetLocalPosition(position);
    go->GetTransform().SetLocalScale(scale);
    GUIText* element = static_cast<GUIText*>(AddComponent(*go, GUIText::GetTypeStatic()));
    element->SetFont(font);
    element->SetText(core::string(text));
    return *element;
}

// The drawn mesh's vertices through the view matrix of the last applied pass.
std::vector<Vector3f> DrawnPositions(guitest::GUIScene& scene, const Mesh& mesh)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    mesh.GetVertices(vertices);
    std::vector<Vector3f> out;
    // There must be at least one applied pass, as back() on an empty list is undefined. The
    // callers assert that one pass was applied before they come here.
    for (const Vector3f& v : vertices)
        out.push_back(scene.device.applied.back().view.MultiplyPoint3(v));
    return out;
}

// Asks the cache for the text's mesh with settings copied from the element, so the vertices can be
// compared with what was drawn. Anchor, alignment and pixel correction must be set on the element
// before this call; settings not named here stay at their defaults.
Mesh* EntryMesh(GUIText& text, Font* font)
{
    // Each byte becomes one UTF-16 unit, which is correct for ASCII text such as "ab" but not for
    // longer UTF-8 sequences.
    const std::u16string units(text.GetText().begin(), text.GetText().end());
    TextMeshCacheSettings settings;
    settings.anchor = text.GetAnchor();
    settings.alignment = text.GetAlignment();
    settings.richText = true;
    settings.pixelCorrect = text.GetPixelCorrect();
    return TextMeshCache::GetTextMesh(reinterpret_cast<const uint16_t*>(units.data()), int32_t(units.size()), font, settings)->GetMesh();
}
} // namespace guitexttests

using namespace guitexttests;

TEST(GUIText, AnEmptyTextDrawsNothingAndReportsNoRectangle)
{
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer();
    GUIText& text = MakeText(scene, textelementtest::MakeStaticFont(scene), "", Vector3f(0.5f, 0.5f, 0));
    scene.Render(layer);
    // The element has a font, so the empty text alone must stop the drawing.
    EXPECT_TRUE(scene.device.applied.empty());
    EXPECT_EQ(Rectf(0, 0, 0, 0), text.GetScreenRect(scene.CameraOf(layer).GetPixelRect()));
}

// A text ending inside a UTF-8 sequence shows the characters before it, as the engine's
// converter reads it.
TEST(GUIText, ATextCutInsideASequenceShowsItsWholeCharacters)
{
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer();
    Font* font = textelementtest::MakeStaticFont(scene);
    const Rectf pixels = scene.CameraOf(layer).GetPixelRect();
    // The last byte opens a two-byte sequence that never ends, so three bytes must give the two
    // units of "ab".
    const Rectf cut = MakeText(scene, font, "ab\xC3", Vector3f(0.5f, 0.5f, 0)).GetScreenRect(pixels);
    const Rectf whole = MakeText(scene, font, "ab", Vector3f(0.5f, 0.5f, 0)).GetScreenRect(pixels);
    // Without this check two empty rectangles would also pass as equal.
    EXPECT_GT(whole.width, 0.0f);
    EXPECT_EQ(whole, cut);
}

// Anchor 4 at (0.5, 0.5), pixel correct: the 10-wide box is reported and drawn centred on the
// 800 x 600 camera whatever the alignment, on whole pixels.
TEST(GUIText, TheMiddleCentreAnchorCentresTheTextInTheCameraForEveryAlignment)
{
    // Outlives the loop so that the later alignments can be compared with the first; alignment 0
    // must therefore stay first in the list.
    std::vector<Vector3f> leftAligned;
    for (int32_t alignment : { 0, 1, 2 })
    {
        SCOPED_TRACE(alignment);
        // A new scene for each alignment keeps the applied passes and draws of one round out of
        // the next.
        guitest::GUIScene scene;
        GUILayer& layer = scene.MakeLayer();
        Font* font = textelementtest::MakeStaticFont(scene);
        GUIText& text = MakeText(scene, font, "ab", Vector3f(0.5f, 0.5f, 0));
        text.SetAnchor(4);
        text.SetAlignment(alignment);
        const Rectf rect = text.GetScreenRect(scene.CameraOf(layer).GetPixelRect());
        // The box runs from 395 to 405, so its centre is 395 + 5 = 400. Exact comparison works
        // because the edges lie on whole pixels.
        EXPECT_EQ(10.0f, rect.width);
        EXPECT_EQ(400.0f, rect.x + rect.width / 2);
        EXPECT_EQ(300.0f, rect.y + rect.height / 2);

        scene.Render(layer);
        // An assertion that ends the test here, because the lines below index the first applied
        // pass and DrawnPositions reads the last.
        ASSERT_EQ(1u, scene.device.applied.size());
        EXPECT_EQ("text", scene.device.applied[0].pass);
        Matrix4x4f pixels;
        // The projection maps one unit to one pixel of the 800 x 600 camera, so drawn positions
        // can be compared with the reported rectangle directly.
        pixels.SetOrtho(0, 800, 0, 600, -1, 100);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(pixels.m_Data[i], scene.device.applied[0].projection.m_Data[i]);
        EXPECT_FALSE(scene.device.bufferDraws.empty()) << "the entry's mesh is drawn";
        const std::vector<Vector3f> drawn = DrawnPositions(scene, *EntryMesh(text, font));
        ASSERT_FALSE(drawn.empty());
        float minX = 1e9f, maxX = -1e9f;
        for (const Vector3f& p : drawn)
        {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            // Both the view matrix and the rectangle have y pointing up, so the vertices must lie
            // between the rectangle's lower and upper edge.
            EXPECT_GE(p.y, rect.y);
            EXPECT_LE(p.y, rect.y + rect.height);
        }
        // Inside the reported box on whole pixels, the same for every alignment.
        EXPECT_LE(rect.x, minX);
        EXPECT_GE(rect.x + rect.width, maxX);
        EXPECT_EQ(std::floor(minX), minX);
        if (alignment == 0)
            leftAligned = drawn;
        else
            EXPECT_EQ(leftAligned.size(), drawn.size());
        // The size check above does not stop the test, so the loop runs to the shorter length to
        // stay inside both lists. For alignment 0 the list is compared with itself.
        for (size_t i = 0; i < std::min(leftAligned.size(), drawn.size()); ++i)
        {
            EXPECT_EQ(leftAligned[i].x, drawn[i].x);
            EXPECT_EQ(leftAligned[i].y, drawn[i].y);
        }
    }
}

// Without pixel correction the text is placed in viewport units: scale 1 and the font's pixel
// scale 0.1 make 0.005 of the viewport a text unit; the reported rectangle is in screen pixels.
TEST(GUIText, TextThatIsNotPixelCorrectScalesWithTheTransformInViewportUnits)
{
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer();
    Font* font = textelementtest::MakeStaticFont(scene);
    // The x scale of 2 gives 2 * 0.1 * 0.05 = 0.01 of the viewport per text unit across, while the
    // y scale of 1 gives half that.
    GUIText& text = MakeText(scene, font, "ab", Vector3f(0.25f, 0.75f, 0), Vector3f(2, 1, 1));
    text.SetPixelCorrect(false);
    const Rectf rect = text.GetScreenRect(scene.CameraOf(layer).GetPixelRect());
    // Anchor 0 adds no offset, so the left edge is the element's position: 0.25 * 800 = 200.
    EXPECT_FLOAT_EQ(200.0f, rect.x);
    // The box is 10 text units wide, which makes 10 * 0.01 * 800 = 80 pixels.
    EXPECT_FLOAT_EQ(10.0f * 0.01f * 800.0f, rect.width);
    // The top edge is 0.75 * 600 = 450. Its height was negative before GetScreenRect turned the
    // box over, so this also checks that step.
    EXPECT_FLOAT_EQ(450.0f, rect.y + rect.height) << "the box hangs from the element's position";
    scene.Render(layer);
    ASSERT_EQ(1u, scene.device.applied.size());
    Matrix4x4f unit;
    unit.SetOrtho(0, 1, 0, 1, -1, 100);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(unit.m_Data[i], scene.device.applied[0].projection.m_Data[i]);
    // Pixel correction is already off, so EntryMesh asks for the mesh laid out without it.
    const std::vector<Vector3f> drawn = DrawnPositions(scene, *EntryMesh(text, font));
    float minX = 1e9f, maxY = -1e9f;
    for (const Vector3f& p : drawn)
    {
        minX = std::min(minX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // The leftmost vertex lies half a text unit inside the box: 0.25 + 0.005 = 0.255 of the
    // viewport.
    EXPECT_FLOAT_EQ(0.25f + 0.5f * 0.01f, minX);
    EXPECT_LE(maxY, 0.75f);
}

// A font without a material draws with the font's material; no font and no built-in font: a
// message and nothing drawn.
TEST(GUIText, MissingFontsAndMaterialsFallBackOrAreReported)
{
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer();
    GUIText& withFont = MakeText(scene, textelementtest::MakeStaticFont(scene), "ab", Vector3f(0.5f, 0.5f, 0));
    Font* font = nullptr;
    Material* material = nullptr;
    // The element has no material of its own, so the one returned must be the font's default,
    // which the next line checks.
    ASSERT_TRUE(withFont.GetFontAndMaterial(font, material));
    EXPECT_EQ(withFont.GetFont()->GetDefaultMaterial(), PPtr<Material>(material));
    scene.Render(layer);
    EXPECT_EQ(1u, scene.device.applied.size());

    // Both elements are in the same scene; the first would otherwise draw again and the final
    // check for no passes would fail.
    withFont.SetEnabled(false);
    GUIText& without = MakeText(scene, nullptr, "ab", Vector3f(0.5f, 0.5f, 0));
    // Drops the pass recorded by the first render, so that the last check sees just the second
    // one.
    scene.device.applied.clear();
    LogCapture log;
    // No built-in font is found in this test, so the lookup fails and the call sets both outputs
    // back to null.
    EXPECT_FALSE(without.GetFontAndMaterial(font, material));
    EXPECT_TRUE(log.Contains("Couldn't load default font!"));
    scene.Render(layer);
    EXPECT_TRUE(scene.device.applied.empty());
}

// The stored fields after the behaviour's, in order, with the offset's flag; a streamed copy.
TEST(GUIText, StoresItsFieldsInOrder)
{
    guitest::GUIScene scene;
    Font* font = textelementtest::MakeStaticFont(scene);
    // The accented letter takes two bytes, so the round trip also covers text that is not plain
    // ASCII.
    GUIText& text = MakeText(scene, font, "héllo", Vector3f(0, 0, 0));
    text.SetAnchor(7);
    text.SetAlignment(2);
    text.SetPixelOffset(Vector2f(3, -4));
    text.SetColor(Color32(1, 2, 3, 4));
    text.SetPixelCorrect(false);
    text.SetLineSpacing(1.5f);
    TypeTree tree;
    GenerateTypeTree(text, tree, 0);
    // This is kSerializeVersion, which Transfer sets; raising it there means changing the number
    // here.
    EXPECT_EQ(3, tree.Root().GetNode().m_Version);
    std::vector<std::string> fields;
    uint32_t offsetFlags = 0;
    // Walks the direct children of the root, so the parts inside a field, such as those of the
    // vector, are not listed.
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
    {
        fields.push_back(std::string(it.Name()) + " " + it.Type());
        if (std::string(it.Name()) == "m_PixelOffset")
            offsetFlags = it.GetNode().m_MetaFlag;
    }
    // The first two entries come from the component and behaviour base; the rest must follow the
    // order of the calls in GUIText::Transfer.
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject PPtr<GameObject>", "m_Enabled UInt8", "m_Text string", "m_Anchor SInt16", "m_Alignment SInt16",
                                         "m_PixelOffset Vector2f", "m_LineSpacing float", "m_TabSize float", "m_Font PPtr<Font>", "m_Material PPtr<Material>",
                                         "m_FontSize int", "m_FontStyle int", "m_Color ColorRGBA", "m_PixelCorrect bool", "m_RichText bool" }),
              fields);
    EXPECT_NE(0u, offsetFlags & 0x200000u);

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(text, bytes, 0));
    // The copy starts with no font and an empty text, so the values checked below can come only
    // from the bytes read.
    GUIText& copy = MakeText(scene, nullptr, "", Vector3f(0, 0, 0));
    ASSERT_TRUE(ReadObjectFromVector(copy, bytes, 0));
    EXPECT_EQ(core::string("héllo"), copy.GetText());
    EXPECT_EQ(7, copy.GetAnchor());
    EXPECT_EQ(2, copy.GetAlignment());
    EXPECT_EQ(Vector2f(3, -4), copy.GetPixelOffset());
    EXPECT_EQ(Color32(1, 2, 3, 4), copy.GetColor());
    EXPECT_FALSE(copy.GetPixelCorrect());
    EXPECT_EQ(font, copy.GetFont());
    // The values read above differ from the defaults (anchor 7, pixel correction off, offset 3,
    // -4), so each check below shows that the reset changed something.
    copy.ResetToDefaults();
    EXPECT_EQ(0, copy.GetAnchor());
    EXPECT_TRUE(copy.GetPixelCorrect());
    EXPECT_EQ(Vector2f(0, 0), copy.GetPixelOffset());
}
