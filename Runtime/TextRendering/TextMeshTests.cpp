// The text mesh component: the owned mesh laid out about the anchor and scaled by character
// size, its z offset, the renderer it hooks into and the material it gives an empty slot, the
// re-layout after a font texture rebuild, its destruction with the component, and the stored form.
#include "Runtime/TextRendering/TextMesh.h"

#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/TextRendering/Testing/TextElementTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

static const bool s_TextMeshTestsClasses = (guitest::RegisterGUITestClasses(), renderlooptest::RegisterRenderLoopTestClasses(),
                                            AddClassRegistrationFunction(&RegisterTextRenderingClasses), true);

namespace textmeshtests
{
TextMesh& MakeTextMesh(guitest::GUIScene& scene, Font* font, const char* text, bool withRenderer = true)
{
    GameObject* go = scene.Keep(CreateGameObject("Text", "Transform", nullptr));
    if (withRenderer)
        static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()))->SetMaterialCount(1);
    TextMesh* mesh = static_cast<TextMesh*>(AddComponent(*go, TextMesh::GetTypeStatic()));
    mesh->SetFont(font);
    mesh->SetText(core::string(text));
    mesh->UpdateMesh();
    return *mesh;
}

std::vector<Vector3f> Positions(TextMesh& text)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc);
    text.GetMesh()->GetVertices(vertices);
    return std::vector<Vector3f>(vertices.begin(), vertices.end());
}
} // namespace textmeshtests

using namespace textmeshtests;

// Character size 2 doubles every position about the anchor point (the origin); the z offset
// moves every vertex to that z; the text box starts at the origin for the upper-left anchor.
TEST(TextMesh, CharacterSizeScalesAboutTheAnchorAndOffsetZSetsEveryVertexDepth)
{
    guitest::GUIScene scene;
    TextMesh& text = MakeTextMesh(scene, textelementtest::MakeStaticFont(scene), "ab");
    const std::vector<Vector3f> unit = Positions(text);
    ASSERT_FALSE(unit.empty());
    float minX = 1e9f, maxX = -1e9f;
    for (const Vector3f& p : unit)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_FLOAT_EQ(0.05f, minX) << "half a unit of 0.1 from the box's left edge";
    text.SetCharacterSize(2);
    text.SetOffsetZ(-3);
    text.UpdateMesh();
    const std::vector<Vector3f> doubled = Positions(text);
    ASSERT_EQ(unit.size(), doubled.size());
    for (size_t i = 0; i < unit.size(); ++i)
    {
        EXPECT_FLOAT_EQ(2 * unit[i].x, doubled[i].x);
        EXPECT_FLOAT_EQ(2 * unit[i].y, doubled[i].y);
        EXPECT_EQ(-3.0f, doubled[i].z);
    }
    // The bounds moved and grew with the vertices: every one lies inside them.
    const AABB& bounds = text.GetMesh()->GetBounds();
    for (const Vector3f& p : doubled)
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_LE(bounds.GetMin()[axis], p[axis] + 1e-5f);
            EXPECT_GE(bounds.GetMax()[axis], p[axis] - 1e-5f);
        }
    EXPECT_NEAR(2 * maxX, bounds.GetMax().x, 1e-5f);
    EXPECT_FLOAT_EQ(-3.0f, bounds.m_Center.z);
}

// The text is read as the engine's UTF-8 converter reads it: a text ending inside a sequence
// keeps what came before, and a character beyond the Basic Multilingual Plane is one
// replacement character.
TEST(TextMesh, TextIsLaidOutAsTheEngineConverterReadsIt)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* laidOutAs;
    };
    const Case cases[] = {
        { "a text cut inside a sequence keeps its whole characters", "a\xC3", "a" },
        { "a four-byte character is one replacement character", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD" },
    };
    guitest::GUIScene scene;
    Font* font = textelementtest::MakeStaticFont(scene);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<Vector3f> actual = Positions(MakeTextMesh(scene, font, c.text));
        const std::vector<Vector3f> expected = Positions(MakeTextMesh(scene, font, c.laidOutAs));
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(expected[i], actual[i]) << "vertex " << i;
    }
}

// Anchor 4 centres the box on the origin whatever the alignment: the same vertices, moved by
// half the box from those of the upper-left anchor.
TEST(TextMesh, TheMiddleCentreAnchorCentresTheBoxOnTheOriginForEveryAlignment)
{
    guitest::GUIScene scene;
    Font* font = textelementtest::MakeStaticFont(scene);
    TextMesh& reference = MakeTextMesh(scene, font, "ab");
    const std::vector<Vector3f> upperLeft = Positions(reference);
    const std::u16string units = u"ab";
    TextMeshCacheSettings settings;
    settings.richText = true;
    const Rectf box = TextMeshCache::GetTextMesh(reinterpret_cast<const uint16_t*>(units.data()), 2, font, settings)->GetRect();
    for (int32_t alignment : { 0, 1, 2 })
    {
        SCOPED_TRACE(alignment);
        TextMesh& text = MakeTextMesh(scene, font, "ab");
        text.SetAnchor(4);
        text.SetAlignment(alignment);
        text.UpdateMesh();
        const std::vector<Vector3f> centred = Positions(text);
        ASSERT_EQ(upperLeft.size(), centred.size());
        for (size_t i = 0; i < centred.size(); ++i)
        {
            EXPECT_NEAR(upperLeft[i].x - box.width * 0.05f, centred[i].x, 1e-6f);
            EXPECT_NEAR(upperLeft[i].y + box.height * 0.05f, centred[i].y, 1e-6f);
        }
    }
}

// Beside a mesh renderer whose slot is empty, the text mesh gives it the font's material and its
// mesh; a slot with a material keeps it.
TEST(TextMesh, ItHooksItsMeshIntoTheRendererAndFillsAnEmptyMaterialSlot)
{
    guitest::GUIScene scene;
    Font* font = textelementtest::MakeStaticFont(scene);
    TextMesh& text = MakeTextMesh(scene, font, "ab");
    MeshRenderer* renderer = text.GetGameObject().QueryComponent<MeshRenderer>();
    EXPECT_EQ(text.GetMeshInstanceID(), renderer->GetSharedMeshID());
    // The font was set after the component was added (when the built-in font, which this
    // program lacks, stood in): set up again, the empty slot takes the font's material.
    renderer->SetMaterial(nullptr, 0);
    text.SetupMeshRenderer();
    EXPECT_EQ(font->GetDefaultMaterial().GetInstanceID(), renderer->GetMaterial(0));

    Material* own = scene.shaders.MakeMaterial(guitest::MakeNamedPassShader(scene.shaders, "Test/Own", { "own" }));
    renderer->SetMaterial(own, 0);
    text.SetupMeshRenderer();
    EXPECT_EQ(own->GetInstanceID(), renderer->GetMaterial(0));

    // On a bare game object the text mesh brings its renderer, which draws its mesh.
    TextMesh& bare = MakeTextMesh(scene, font, "a", false);
    MeshRenderer* brought = bare.GetGameObject().QueryComponent<MeshRenderer>();
    ASSERT_NE(nullptr, brought);
    EXPECT_EQ(bare.GetMeshInstanceID(), brought->GetSharedMeshID());
}

// A rebuilt font texture empties the cache and lays every text mesh out again.
TEST(TextMesh, ARebuiltFontTextureLaysEveryTextMeshOutAgain)
{
    guitest::GUIScene scene;
    Font* font = textelementtest::MakeStaticFont(scene);
    TextMesh& first = MakeTextMesh(scene, font, "a");
    TextMesh& second = MakeTextMesh(scene, font, "b");
    first.SetText(core::string("ab"));
    second.SetText(core::string("bab"));
    // A quad per character and one past the last.
    EXPECT_EQ(8u, first.GetMesh()->GetVertexCount()) << "not laid out yet";
    RefreshTextAfterFontTexturesRebuilt();
    EXPECT_EQ(12u, first.GetMesh()->GetVertexCount());
    EXPECT_EQ(16u, second.GetMesh()->GetVertexCount());
    EXPECT_EQ(2, TextMeshCache::GetEntryCount()) << "only the texts laid out again";
}

TEST(TextMesh, DestroyingTheComponentDestroysItsMesh)
{
    guitest::GUIScene scene;
    TextMesh& text = MakeTextMesh(scene, textelementtest::MakeStaticFont(scene), "ab");
    const int32_t mesh = text.GetMeshInstanceID();
    ASSERT_NE(nullptr, Object::IDToPointer(mesh));
    EXPECT_EQ(61u, Object::IDToPointer(mesh)->GetHideFlags());
    DestroyObjectHighLevel(&text, true);
    EXPECT_EQ(nullptr, Object::IDToPointer(mesh));
}

TEST(TextMesh, StoresItsFieldsInOrder)
{
    guitest::GUIScene scene;
    Font* font = textelementtest::MakeStaticFont(scene);
    TextMesh& text = MakeTextMesh(scene, font, "ab", false);
    text.SetCharacterSize(3);
    text.SetOffsetZ(2);
    text.SetAnchor(5);
    text.SetAlignment(1);
    text.SetColor(Color32(9, 8, 7, 6));
    TypeTree tree;
    GenerateTypeTree(text, tree, 0);
    EXPECT_EQ(3, tree.Root().GetNode().m_Version);
    std::vector<std::string> fields;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        fields.push_back(std::string(it.Name()) + " " + it.Type());
    EXPECT_EQ((std::vector<std::string>{ "m_GameObject PPtr<GameObject>", "m_Text string", "m_OffsetZ float", "m_CharacterSize float", "m_LineSpacing float",
                                         "m_Anchor SInt16", "m_Alignment SInt16", "m_TabSize float", "m_FontSize int", "m_FontStyle int", "m_RichText bool",
                                         "m_Font PPtr<Font>", "m_Color ColorRGBA" }),
              fields);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(text, bytes, 0));
    TextMesh& copy = MakeTextMesh(scene, nullptr, "", false);
    ASSERT_TRUE(ReadObjectFromVector(copy, bytes, 0));
    EXPECT_EQ(core::string("ab"), copy.GetText());
    EXPECT_EQ(3.0f, copy.GetCharacterSize());
    EXPECT_EQ(2.0f, copy.GetOffsetZ());
    EXPECT_EQ(5, copy.GetAnchor());
    EXPECT_EQ(1, copy.GetAlignment());
    EXPECT_EQ(Color32(9, 8, 7, 6), copy.GetColor());
    EXPECT_EQ(font, copy.GetFont());
    copy.ResetToDefaults();
    EXPECT_EQ(1.0f, copy.GetCharacterSize());
    EXPECT_EQ(0, copy.GetAnchor());
}
