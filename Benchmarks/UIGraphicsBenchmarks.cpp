// Canvas graphics rebuild: 1,000 sliced images (a 64 x 64 sprite with 16-pixel borders on
// 100 x 40 rects) and 200 texts of 40 characters, all marked vertex-dirty and rebuilt by the
// update pass (the registry's graphic stage: each graphic's mesh built through the shared
// vertex helper, its mesh modifiers asked, the shared mesh filled and handed to its canvas
// renderer), beside a plain loop that writes the same geometry (nine quads per image from its
// rect and the sprite's borders, the generator's glyph quads per text) into value lists and
// fills the same mesh and renderers. Target: within 3x of the plain loop.
#include "Benchmarks/Common/CanvasBenchmarkSetup.h"
#include "Benchmarks/Common/RatioReporter.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"
#include "UI/Testing/UICoreTestSupport.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace uigraphicsbench
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
using api::NewScriptValueList;
using api::ValueListAdd;
using api::ValueListAt;
using api::ValueListClear;

using canvasbench::Font;

constexpr int kImages = 1000;
constexpr int kTexts = 200;
// In sprite pixels. The peer converts it to rect units and to texture coordinates separately.
constexpr float kBorder = 16.0f;

// Everything both benchmarks share, built once by SetUp. Members are destroyed in reverse order of
// declaration, so the script references and the font go before the scope.
struct Scene
{
    std::unique_ptr<uitest::UICoreScope> scope;
    std::unique_ptr<Font> font;
    ScriptRef<api::Sprite> sprite;
    std::vector<ScriptRef<ui::Image>> images;
    std::vector<ScriptRef<ui::Text>> texts;
    std::vector<ScriptRef<api::CanvasRenderer>> imageRenderers;
    std::vector<ScriptRef<api::CanvasRenderer>> textRenderers;
    // Index i here, in images and in imageRenderers belongs to the same image.
    std::vector<api::Rect> imageRects;
    // The plain loop's lists and mesh.
    ScriptRef<ScriptList> positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices;
    ScriptRef<api::Mesh> mesh;
};
// Set only between SetUp and TearDown. Object and both benchmarks reach the scene through it.
Scene* s_Scene = nullptr;

// Makes a rect object that already has its canvas renderer, so that SetUp can fetch the renderer
// with GetComponent after adding the graphic.
ScriptRef<api::GameObject> Object(const char* name, api::Vector2 size)
{
    ScriptRef<api::GameObject> go = s_Scene->scope->MakeRectObject(name);
    go->AddComponent<api::CanvasRenderer>();
    go->GetComponent<api::RectTransform>()->set_sizeDelta(size);
    return go;
}

void SetUp()
{
    // Assigned before the scope is made because Object reads s_Scene, not a parameter.
    s_Scene = new Scene();
    Scene& s = *s_Scene;
    s.scope = std::make_unique<uitest::UICoreScope>();
    s.font = std::make_unique<Font>();
    s.font->Start();
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(64, 64);
    // The sprite covers the whole 64 x 64 texture at 100 pixels per unit, with the same border on
    // all four sides. The peer's border sizes and texture coordinates are worked out from these
    // numbers and must change with them.
    s.sprite = api::Sprite::Create(texture.Get(), api::Rect(0.0f, 0.0f, 64.0f, 64.0f), api::Vector2(0.5f, 0.5f), 100.0f, 0,
                                   api::FullRect, api::Vector4(kBorder, kBorder, kBorder, kBorder));
    api::Font* font = static_cast<api::Font*>(GetOrCreateScriptingWrapper(s.font->Native()));
    for (int i = 0; i < kImages; ++i)
    {
        ScriptRef<api::GameObject> go = Object("Image", api::Vector2(100.0f, 40.0f));
        ScriptRef<ui::Image> image = go->AddComponent<ui::Image>();
        image->set_sprite(s.sprite.Get());
        image->set_type(ui::Image::Type::Sliced);
        s.images.push_back(image);
        s.imageRenderers.push_back(go->GetComponent<api::CanvasRenderer>());
        // Read once here, so the peer's loop does not pay for computing rects. A later change of
        // size would not reach it.
        s.imageRects.push_back(go->GetComponent<api::RectTransform>()->get_rect());
    }
    for (int i = 0; i < kTexts; ++i)
    {
        ScriptRef<api::GameObject> go = Object("Label", api::Vector2(600.0f, 40.0f));
        ScriptRef<ui::Text> text = go->AddComponent<ui::Text>();
        text->set_font(font);
        text->set_text(ScriptStringNew("Score 0123456789 abcdefghij KLMNOPQRS tu").Get());
        s.texts.push_back(text);
        s.textRenderers.push_back(go->GetComponent<api::CanvasRenderer>());
    }
    // An untimed first pass. It gets the one-time work of new graphics out of the way and has the
    // texts laid out before the peer reads their generators' vertices.
    s.scope->RenderCanvases();

    // Each list is created with the element type that Vert or Quad adds to it, so the two sides
    // must be changed together.
    s.positions = NewScriptValueList(api::ScriptClassOf<api::Vector3>());
    s.colors = NewScriptValueList(api::ScriptClassOf<api::Color32>());
    s.uv0 = NewScriptValueList(api::ScriptClassOf<api::Vector2>());
    s.uv1 = NewScriptValueList(api::ScriptClassOf<api::Vector2>());
    s.uv2 = NewScriptValueList(api::ScriptClassOf<api::Vector2>());
    s.uv3 = NewScriptValueList(api::ScriptClassOf<api::Vector2>());
    s.normals = NewScriptValueList(api::ScriptClassOf<api::Vector3>());
    s.tangents = NewScriptValueList(api::ScriptClassOf<api::Vector4>());
    s.indices = NewScriptValueList(api::ScriptClassOf<int32_t>());
    s.mesh = api::Mesh::New();
}

void TearDown()
{
    // The scope destroys the objects; the engine's objects outlive nothing else here.
    delete s_Scene;
    s_Scene = nullptr;
}

void BM_Rebuild_ours(benchmark::State& state)
{
    Scene& s = *s_Scene;
    for (auto _ : state)
    {
        // Only the vertices are marked, so layout and material changes are not asked for. Without
        // the marks RenderCanvases would have no meshes to rebuild.
        for (const ScriptRef<ui::Image>& image : s.images)
            image->SetVerticesDirty();
        for (const ScriptRef<ui::Text>& text : s.texts)
            text->SetVerticesDirty();
        s.scope->RenderCanvases();
    }
    // The vertex helper is shared by all graphics and holds just the last mesh built, so this
    // check can notice an empty last graphic but not an empty earlier one.
    if (ui::Graphic::SharedVertexHelper()->get_currentVertCount() == 0)
        state.SkipWithError("the last text built nothing");
    // One item is one graphic, 1,200 per iteration, the same count as in the peer.
    state.SetItemsProcessed(state.iterations() * (kImages + kTexts));
}
BENCHMARK(BM_Rebuild_ours);

// Adds one entry to each of the eight vertex lists, so they stay equally long and one index means
// the same vertex in all of them. The unused uv sets, the normal and the tangent get constants, so
// the peer writes as many streams as Fill hands over.
void Vert(Scene& s, api::Vector3 position, api::Color32 color, api::Vector2 uv)
{
    ValueListAdd(s.positions.Get(), position);
    ValueListAdd(s.colors.Get(), color);
    ValueListAdd(s.uv0.Get(), uv);
    ValueListAdd(s.uv1.Get(), api::Vector2(0.0f, 0.0f));
    ValueListAdd(s.uv2.Get(), api::Vector2(0.0f, 0.0f));
    ValueListAdd(s.uv3.Get(), api::Vector2(0.0f, 0.0f));
    ValueListAdd(s.normals.Get(), api::Vector3(0.0f, 0.0f, -1.0f));
    ValueListAdd(s.tangents.Get(), api::Vector4(1.0f, 0.0f, 0.0f, -1.0f));
}

// Two triangles over four vertices added in order round the quad. With first = 4 the indices are
// 4, 5, 6 and 6, 7, 4.
void Quad(Scene& s, int32_t first)
{
    for (int32_t index : { first, first + 1, first + 2, first + 2, first + 3, first })
        ValueListAdd(s.indices.Get(), index);
}

// All nine lists are emptied together. One left out would keep the previous graphic's entries and
// fall out of step with the others.
void Clear(Scene& s)
{
    for (ScriptList* list : { s.positions.Get(), s.colors.Get(), s.uv0.Get(), s.uv1.Get(), s.uv2.Get(), s.uv3.Get(), s.normals.Get(),
                              s.tangents.Get(), s.indices.Get() })
        ValueListClear(list);
}

// Loads the lists into the one reused mesh and hands it to the renderer. The vertices go in before
// the triangles, because the indices refer to them, and the bounds are computed once the positions
// are there.
void Fill(Scene& s, api::CanvasRenderer* renderer)
{
    api::Mesh* mesh = s.mesh.Get();
    mesh->Clear(true);
    mesh->SetVertices(s.positions.Get());
    mesh->SetColors(s.colors.Get());
    mesh->SetUVs(0, s.uv0.Get());
    mesh->SetUVs(1, s.uv1.Get());
    mesh->SetUVs(2, s.uv2.Get());
    mesh->SetUVs(3, s.uv3.Get());
    mesh->SetNormals(s.normals.Get());
    mesh->SetTangents(s.tangents.Get());
    mesh->SetTriangles(s.indices.Get(), 0);
    mesh->RecalculateBounds();
    renderer->SetMesh(mesh);
}

void BM_Rebuild_peer(benchmark::State& state)
{
    Scene& s = *s_Scene;
    const api::Color32 white(255, 255, 255, 255);
    // The border in the rect's units (100 pixels per unit) and in the texture's.
    const float border = kBorder / 100.0f;
    // 16 / 64 = 0.25 of the texture, while the border above is 16 / 100 = 0.16 rect units.
    const float uvBorder = kBorder / 64.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kImages; ++i)
        {
            const api::Rect r = s.imageRects[size_t(i)];
            // The four cut lines across the rect. For a width of 100 they lie 0, 0.16, 99.84 and
            // 100 from the left edge, so the corners keep their size and the middle column
            // stretches.
            const float xs[4] = { r.m_XMin, r.m_XMin + border, r.m_XMin + r.m_Width - border, r.m_XMin + r.m_Width };
            const float ys[4] = { r.m_YMin, r.m_YMin + border, r.m_YMin + r.m_Height - border, r.m_YMin + r.m_Height };
            // 0, 0.25, 0.75 and 1. The same array serves for v as well as u because the texture is
            // square and its borders are equal.
            const float us[4] = { 0.0f, uvBorder, 1.0f - uvBorder, 1.0f };
            Clear(s);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3; ++x)
                {
                    // Taken before the four vertices are added, so it is the index of the first of
                    // them. It runs 0, 4, 8 up to 32, which makes 36 vertices and 54 indices per
                    // image.
                    const int32_t first = s.positions->m_Size;
                    // The corners go bottom left, top left, top right, bottom right, the order
                    // round the edge that Quad expects.
                    Vert(s, api::Vector3(xs[x], ys[y], 0.0f), white, api::Vector2(us[x], us[y]));
                    Vert(s, api::Vector3(xs[x], ys[y + 1], 0.0f), white, api::Vector2(us[x], us[y + 1]));
                    Vert(s, api::Vector3(xs[x + 1], ys[y + 1], 0.0f), white, api::Vector2(us[x + 1], us[y + 1]));
                    Vert(s, api::Vector3(xs[x + 1], ys[y], 0.0f), white, api::Vector2(us[x + 1], us[y]));
                    Quad(s, first);
                }
            Fill(s, s.imageRenderers[size_t(i)].Get());
        }
        for (int i = 0; i < kTexts; ++i)
        {
            // Reads the glyph vertices the generator already holds. The peer does not lay the text
            // out again, it only copies the result.
            ScriptRef<ScriptList> verts = s.texts[size_t(i)]->get_cachedTextGenerator()->get_vertices();
            Clear(s);
            // The generator's last four vertices are left out. With four or fewer in the list the
            // count is zero or negative and the loop below does not run.
            const int32_t count = verts->m_Size - 4;
            for (int32_t v = 0; v < count; ++v)
            {
                const api::UIVertex& vertex = ValueListAt<api::UIVertex>(verts.Get(), size_t(v));
                Vert(s, vertex.position, vertex.color, vertex.uv0);
                // Every fourth vertex completes a quad: at v = 7 the quad starts at 4. The value v
                // - 3 is a valid index because the lists were just cleared and each v adds exactly
                // one vertex.
                if ((v & 3) == 3)
                    Quad(s, v - 3);
            }
            Fill(s, s.textRenderers[size_t(i)].Get());
        }
        benchmark::DoNotOptimize(s.positions->m_Size);
    }
    state.SetItemsProcessed(state.iterations() * (kImages + kTexts));
}
BENCHMARK(BM_Rebuild_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double ours = reporter.Time("BM_Rebuild_ours");
    const double peer = reporter.Time("BM_Rebuild_peer");
    // Both times cover a whole iteration, so they are divided by 1,200 graphics. They are in
    // nanoseconds, the library's default unit, and the further 1000 gives microseconds: 2,400,000
    // ns is 2 us per graphic.
    const double graphics = double(kImages + kTexts);
    if (ours > 0 && peer > 0)
        std::printf("%-16s %8.2f  (rebuilding %d sliced images and %d texts %.3f us per graphic; the plain loop %.3f us; target within 3x)\n",
                    "GraphicRebuild", ours / peer, kImages, kTexts, ours / graphics / 1000.0, peer / graphics / 1000.0);
}
} // namespace uigraphicsbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    // SetUp has to come before the benchmarks, which use s_Scene without checking it.
    options.beforeRun = &uigraphicsbench::SetUp;
    options.afterRun = &uigraphicsbench::TearDown;
    return RunBenchmarkProgram(argc, argv, uigraphicsbench::PrintRatios, options);
}
