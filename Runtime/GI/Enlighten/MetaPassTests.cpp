// The albedo and emission renders of the GI systems: the device check, the choice of the META
// pass per material (own, the last of several, "Standard"'s), which materials emission draws,
// the state each draw sees, and the image steps after the read-back (dilation inside charts,
// 2 x 2 downsampling).
#include "Runtime/GI/Enlighten/MetaPass.h"

#include "Runtime/Camera/Testing/BlitTestSupport.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/RenderGlue/MetaPassReadback.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using cameratest::RegisterTestCameraClasses;
// Both registrations are needed: the draw tests build game objects with MeshFilter and
// MeshRenderer components next to the camera test classes.
ORVEX_TEST_CLASS_REGISTRATION(RegisterTestCameraClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterMeshRendererClasses);

namespace metapass_gi_tests
{
using Texel = std::array<uint8_t, 4>;

// Copies the bytes in memory order, as the image code sees them. On a little-endian machine opaque
// red becomes 0xFF0000FF, with alpha in the top byte.
uint32_t Pack(const Texel& t)
{
    uint32_t v = 0;
    std::memcpy(&v, t.data(), 4);
    return v;
}

// The inverse of Pack. Comparing texels instead of words makes a failed expectation print the
// single channels.
Texel Unpack(uint32_t v)
{
    Texel t{};
    std::memcpy(t.data(), &v, 4);
    return t;
}

// A property that does not exist comes back as -1 in all components, which keeps "not set" apart
// from "set to zero". The test of the cleared controls depends on that difference.
std::array<float, 4> GlobalVector(const char* name)
{
    std::array<float, 4> value{ -1, -1, -1, -1 };
    const ShaderPropertySheet& sheet = GetGlobalShaderContext().properties;
    const int index = sheet.FindPropertyIndex(FastPropertyName(name), kShaderPropVector);
    if (index >= 0)
        sheet.GetVector(index, value.data());
    return value;
}

// Draws are kept with the fragment variant that was set and the state a META pass reads.
class MetaDevice : public shadertest::ProgramDevice
{
public:
    // Any renderer kind except kRendererNone would count as usable; this one fixes which shader
    // variants the test programs are made for.
    MetaDevice() : ProgramDevice(kRendererOpenGLES3x) {}
    struct MeshBuffer : GfxBuffer
    {
    };
    class Declaration : public VertexDeclaration
    {
    };
    // The device owns the buffers and hands out plain pointers. The contents are dropped, because
    // the tests look at state and not at geometry.
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void*, uint32_t) override
    {
        buffers.push_back(std::make_unique<MeshBuffer>());
        buffers.back()->m_Desc = desc;
        return buffers.back().get();
    }
    void UpdateBuffer(GfxBuffer*, const void*, uint32_t) override {}
    // An unknown pointer is ignored. The return right after the erase matters, since erasing
    // invalidates the iterator.
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        for (auto it = buffers.begin(); it != buffers.end(); ++it)
            if (it->get() == buffer)
            {
                buffers.erase(it);
                return;
            }
    }
    // Every vertex layout gets the same declaration; only a non-null result is of use here.
    VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey&) override { return &declaration; }

    struct Draw
    {
        ShaderLab::SubProgram* fragment;
        std::array<float, 4> lightmapST, dynamicLightmapST, fragmentControl, vertexControl;
    };
    // The state has to be copied at the moment of the draw: RenderMetaPassObjects zeroes the
    // controls before it returns, and the next object overwrites the rectangle.
    void DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int, const DrawRange*, int, VertexDeclaration*, uint32_t) override
    {
        Draw draw{};
        // Slot 2 is the fragment program, the same index FragmentOf uses, so the two pointers can
        // be compared.
        draw.fragment = lastPass.subPrograms[2];
        // 64 and 65 are the fallback indices RenderMetaPassObjects uses for the two lightmap
        // vectors; 16 bytes are four floats.
        std::memcpy(draw.lightmapST.data(), GetBuiltinParamValues().GetVector(64), 16);
        std::memcpy(draw.dynamicLightmapST.data(), GetBuiltinParamValues().GetVector(65), 16);
        draw.fragmentControl = GlobalVector("orvex_MetaFragmentControl");
        draw.vertexControl = GlobalVector("orvex_MetaVertexControl");
        draws.push_back(draw);
    }
    std::vector<std::unique_ptr<MeshBuffer>> buffers;
    Declaration declaration;
    std::vector<Draw> draws;
};

// "Standard" lives for the process: the fallback material made from it is kept between renders.
Shader* StandardShader()
{
    // Built once inside the initialiser of a function static. The parsed form must be filled in
    // before Parse turns it into passes. The META pass comes second, so finding it gives index 1.
    static Shader* s_Standard = [] {
        shadertest::EnsureShading();
        Shader* shader = Object::Produce<Shader>();
        *shader->GetParsedForm() =
            shadertest::ShaderWith("Standard", { { shadertest::SimplePass("FORWARD", "ForwardBase"), shadertest::SimplePass("META", "Meta") } });
        shader->Parse();
        return shader;
    }();
    return s_Standard;
}

// The fragment program a draw with this material is expected to use, or null when its active
// subshader has no META pass.
ShaderLab::SubProgram* FragmentOf(Material& material)
{
    int32_t index = -1;
    ShaderLab::Pass* pass = FindMetaPass(material, index);
    return pass != nullptr ? pass->state.GetProgram(2)->GetSubProgram(0) : nullptr;
}

// Calls the draw step directly, without the render driver or any image, and looks at what reached
// the device.
class GIMetaPassDraws : public testing::Test
{
protected:
    void SetUp() override
    {
        // The environment works on the device and the object store, so it is built after them and
        // taken down in TearDown while both still exist.
        environment.reset(new blittest::BlitEnvironment(device, objects));
        // The shader must be known to the mapper before the first render; otherwise the fallback
        // material would be made from the error shader and then kept for later tests.
        environment->mapper->mapper->AddShader(StandardShader(), core::string("Standard"));
        const Vector3f p[4] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } };
        mesh->SetVertices(p, 4);
        // Two triangles that share the diagonal from corner 0 to corner 2.
        const uint16_t quad[6] = { 0, 1, 2, 0, 2, 3 };
        mesh->SetIndices(quad, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    }
    void TearDown() override { environment.reset(); }

    // All passes go into a single subshader. The default flags of 1 let the material through the
    // emission filter, so a test only passes flags when they are its subject.
    Material* MaterialWith(const std::vector<SerializedPass>& passes, uint32_t lightmapFlags = 1)
    {
        Material* material = objects.MakeMaterial(objects.MakeShader(shadertest::ShaderWith("Tests/Meta", { passes })));
        material->SetLightmapFlags(lightmapFlags);
        return material;
    }
    MeshRenderer* RendererWith(const std::vector<Material*>& materials)
    {
        GameObject* go = CreateGameObject("lit", "Transform", nullptr);
        objects.Keep(go);
        // The renderer takes its mesh from the filter on the same object; without it the object
        // would be skipped and no draw recorded.
        static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(mesh.mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        // The slots must exist before they can be filled. The same material may stand in several
        // of them.
        renderer->SetMaterialCount(static_cast<int32_t>(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(materials[i], static_cast<int32_t>(i));
        return renderer;
    }
    // The object lives on the stack, which is enough because the draw step has finished with the
    // list when it returns. Without a rectangle the object covers the whole image (scale 1, offset
    // 0).
    void Render(MeshRenderer* renderer, int32_t kind, const float st[4] = nullptr)
    {
        MetaPassObject object{};
        object.m_InstanceID = renderer->GetInstanceID();
        const float identity[4] = { 1, 1, 0, 0 };
        std::memcpy(object.m_LightmapST, st != nullptr ? st : identity, sizeof(object.m_LightmapST));
        // Leaves only the draws of this call, so tests that render several times can count from
        // zero.
        device.draws.clear();
        RenderMetaPassObjects(0, MetaPassObjectList{ &object, 1 }, kind);
    }

    // Members are destroyed in reverse order, so the mesh and the objects are gone before the
    // device that owns their buffers.
    MetaDevice device;
    shadertest::Objects objects;
    std::unique_ptr<blittest::BlitEnvironment> environment;
    meshtest::MeshScope mesh;
};

// The read-back of a render: serves the pool, hands the draw step through and writes the
// prepared texels (in the device's byte order) into the image.
class ReadbackServices : public renderglue::MetaPassServices
{
public:
    std::vector<uint32_t> texels; // RGBA, as the GI side sees them
    // Makes the pool return no render target, which is how the tests cause a failed render.
    bool poolEmpty = false;
    int draws = 0;
    int token = 0;
    // The address of token is only a non-null handle; nothing is stored behind it.
    void* GetTempBuffer(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return poolEmpty ? nullptr : &token; }
    void ReleaseTempBuffer(void*) override {}
    void SetActiveRenderTarget(void*, int32_t, int32_t, int32_t, uint32_t) override {}
    // Reports an open frame, so that the driver has no reason to begin one of its own.
    bool IsInsideFrame() const override { return true; }
    void BeginFrame() override {}
    void EndFrame() override {}
    bool GetSRGBWrite() const override { return false; }
    void SetSRGBWrite(bool) override {}
    void Clear(uint32_t, const ColorRGBA&, float, uint32_t) override {}
    Matrix4x4f GetWorldMatrix() const override { return Matrix4x4f::identity; }
    Matrix4x4f GetViewMatrix() const override { return Matrix4x4f::identity; }
    Matrix4x4f GetProjectionMatrix() const override { return Matrix4x4f::identity; }
    void SetWorldMatrix(const Matrix4x4f&) override {}
    void SetViewMatrix(const Matrix4x4f&) override {}
    void SetProjectionMatrix(const Matrix4x4f&) override {}
    void SetInvertProjectionMatrix(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWireframe(bool) override {}
    // Ignores the source and target offsets and fills the image from its origin. texels must hold
    // at least width x height entries.
    bool ReadbackImage(Image& image, int32_t, int32_t, int32_t width, int32_t height, int32_t, int32_t) override
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const Texel t = Unpack(texels[static_cast<size_t>(y) * width + x]);
                // Alpha is put first, as the device delivers it. The tests expect R, G, B, A in
                // the destination, so they also cover the reordering between the read-back and the
                // GI side.
                const uint8_t device[4] = { t[3], t[0], t[1], t[2] };
                std::memcpy(image.GetRowPtr(y) + x * 4, device, 4);
            }
        return true;
    }
    // Counts the calls without drawing; the count shows whether a render got as far as its draw
    // step.
    void RenderMetaPassObjects(uint32_t, const void*, int32_t) override { ++draws; }
};

// Puts the earlier services back when the scope ends, also when an assertion leaves the test
// early, so the fake does not remain installed after its lifetime.
class ServicesScope
{
public:
    explicit ServicesScope(renderglue::MetaPassServices* services) : m_Previous(renderglue::GetMetaPassServices())
    {
        renderglue::SetMetaPassServices(services);
    }
    ~ServicesScope() { renderglue::SetMetaPassServices(m_Previous); }

private:
    renderglue::MetaPassServices* m_Previous;
};

// kGap has alpha 0, and that alone makes it uncovered; its black colour plays no part.
const Texel kRed{ 255, 0, 0, 255 }, kBlue{ 0, 0, 255, 255 }, kGap{ 0, 0, 0, 0 };

// 3 x 3: a red column, an uncovered column, a blue column.
std::vector<uint32_t> RedGapBlue()
{
    std::vector<uint32_t> texels;
    for (int y = 0; y < 3; ++y)
        for (const Texel& t : { kRed, kGap, kBlue })
            texels.push_back(Pack(t));
    return texels;
}
} // namespace metapass_gi_tests

using namespace metapass_gi_tests;

// Covers both ways of having no usable device. Each must log the error once, start no draw and
// leave the destination bytes alone.
TEST(GIMetaPass, AlbedoWithoutAUsableDeviceIsRefusedAndLeavesTheDestination)
{
    struct Case
    {
        const char* what;
        bool withDevice;
    };
    const Case cases[] = { { "no device", false }, { "a device that renders nothing", true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        shadertest::ShaderDeviceScope scope(kRendererNone);
        // The scope has installed a device of kind kRendererNone; this case removes even that.
        if (!c.withDevice)
            SetMainGfxDevice(nullptr);
        ReadbackServices services;
        services.texels = RedGapBlue();
        ServicesScope installed(&services);
        // 3 x 3 texels of 4 bytes, filled with a value that any write would be likely to change.
        std::vector<uint8_t> destination(36, 0xAB);
        LogCapture log;
        // The empty list is enough, as the refusal comes before the list is looked at.
        EXPECT_FALSE(RenderGIAlbedo(3, 3, MetaPassObjectList{ nullptr, 0 }, destination.data(), 0, 1, kMetaPassFlagAlbedo, true, nullptr));
        EXPECT_EQ(log.Count("Error: Global Illumination requires a graphics device to render albedo."), 1u);
        EXPECT_EQ(services.draws, 0);
        EXPECT_EQ(destination, std::vector<uint8_t>(36, 0xAB));
    }
}

TEST(GIMetaPass, TheReadBackImageIsDilatedDownsampledOrHandedOverAsRendered)
{
    struct Case
    {
        const char* what;
        int32_t kind;
        bool postProcess, poolEmpty, result;
        Texel middle; // the gap column in the destination
    };
    // With one dilation pass the gap lies between opaque red and opaque blue. The middle row
    // averages three of each, 3 x 65025 / 1530 = 127 after truncation, and the outer rows two of
    // each with the same result. Without post-processing the gap arrives unfilled.
    const Case cases[] = {
        { "albedo, dilated", kMetaPassKindAlbedo, true, false, true, { 127, 0, 127, 255 } },
        { "emission, dilated", kMetaPassKindEmission, true, false, true, { 127, 0, 127, 255 } },
        { "as rendered", kMetaPassKindAlbedo, false, false, true, kGap },
        { "no render target", kMetaPassKindAlbedo, true, true, false, { 0xAB, 0xAB, 0xAB, 0xAB } },
    };
    // A real renderer kind, so that the albedo render passes its device check and the fake
    // services are reached.
    shadertest::ShaderDeviceScope scope(kRendererOpenGLES3x);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ReadbackServices services;
        services.texels = RedGapBlue();
        services.poolEmpty = c.poolEmpty;
        ServicesScope installed(&services);
        // The fill pattern is what the failed render must leave behind, hence the 0xAB texel
        // expected in the last case.
        std::vector<uint32_t> destination(9, 0xABABABABu);
        const MetaPassObjectList none{ nullptr, 0 };
        const bool result = c.kind == kMetaPassKindAlbedo
                                ? RenderGIAlbedo(3, 3, none, reinterpret_cast<uint8_t*>(destination.data()), 0, 1, kMetaPassFlagAlbedo, c.postProcess, nullptr)
                                : RenderGIEmission(3, 3, none, reinterpret_cast<uint8_t*>(destination.data()), 0, 1, kMetaPassFlagRealtimeEmission,
                                                   c.postProcess, nullptr);
        EXPECT_EQ(result, c.result);
        for (int y = 0; y < 3; ++y)
        {
            SCOPED_TRACE(y);
            EXPECT_EQ(Unpack(destination[y * 3 + 1]), c.middle);
            // The outer columns are covered and must come through unchanged, dilated or not. After
            // a failure they still hold the fill pattern.
            if (c.result)
            {
                EXPECT_EQ(Unpack(destination[y * 3 + 0]), kRed);
                EXPECT_EQ(Unpack(destination[y * 3 + 2]), kBlue);
            }
        }
    }
}

TEST(GIMetaPass, DilationFillsGapsFromCoveredNeighboursWeightedByAlpha)
{
    // The target starts with a recognisable value, to tell a kept texel from one that was written
    // as zero.
    const uint32_t kUntouched = 0x12345678u;
    struct Case
    {
        const char* what;
        std::vector<Texel> source; // 3 x 3
        Texel centre;              // the result at (1, 1)
    };
    const Texel halfRed{ 255, 0, 0, 128 };
    // Only the centre is compared, as it is the one texel of a 3 x 3 image with all eight
    // neighbours. In the first case the weight cancels out: 255 x 128 / 128 is 255 again, and the
    // mean alpha of one texel is its own 128.
    const Case cases[] = {
        { "a single half-covered neighbour is copied", { kGap, kGap, kGap, halfRed, kGap, kGap, kGap, kGap, kGap }, halfRed },
        { "red beside blue", { kRed, kGap, kBlue, kRed, kGap, kBlue, kRed, kGap, kBlue }, { 127, 0, 127, 255 } },
        // (255 x 255 + 255 x 128) / 638, 255 x 255 / 638 and 638 / 3, truncated.
        { "the colour is weighted by alpha, the alpha is the mean", { kRed, halfRed, kGap, kGap, kGap, kGap, kGap, kGap, kBlue }, { 153, 0, 101, 212 } },
        { "a covered texel is copied", { kGap, kGap, kGap, kGap, kBlue, kGap, kGap, kGap, kGap }, kBlue },
        { "no covered neighbour keeps the target", std::vector<Texel>(9, kGap), Unpack(kUntouched) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> source, target(9, kUntouched);
        for (const Texel& t : c.source)
            source.push_back(Pack(t));
        DilationPass(source.data(), target.data(), 3, 3, nullptr);
        EXPECT_EQ(Unpack(target[4]), c.centre);
    }
}

TEST(GIMetaPass, WithATexelIdentifierGridAGapFillsOnlyFromItsOwnChart)
{
    // Left column and the top of the gap are chart 1, the rest chart 2.
    uint32_t ids[9] = { 1, 1, 2, 1, 2, 2, 1, 2, 2 };
    // In index order the charts are 1 1 2, 1 2 2, 1 2 2. Texel 1 may use only the red texels 0 and
    // 3; texel 4 may use only the blue texels 2, 5 and 8.
    TexelIdGrid grid{};
    grid.m_Width = 3;
    grid.m_Height = 3;
    grid.m_Data = ids;
    const std::vector<uint32_t> source = RedGapBlue();
    std::vector<uint32_t> target(9, 0u);
    DilationPass(source.data(), target.data(), 3, 3, &grid);
    EXPECT_EQ(Unpack(target[1]), kRed) << "the top of the gap belongs to the red chart";
    EXPECT_EQ(Unpack(target[4]), kBlue);
    EXPECT_EQ(Unpack(target[7]), kBlue);

    // 9 x 1 has the same number of texels as 3 x 3, so a check of the total alone would accept it.
    // Width and height must both match.
    TexelIdGrid wrongSize = grid;
    wrongSize.m_Width = 9;
    wrongSize.m_Height = 1;
    DilationPass(source.data(), target.data(), 3, 3, &wrongSize);
    // Without the grid the same texel sees two red and two blue neighbours and mixes them.
    EXPECT_EQ(Unpack(target[1]), (Texel{ 127, 0, 127, 255 })) << "a grid of another size is not used";
}

// The image steps' passes equal dilation passes that start from a cleared second buffer, gaps
// out of every covered texel's reach included; so do a single row and a single column.
TEST(GIMetaPass, DilationPassesOfTheImageStepsStartFromAClearedBuffer)
{
    // The first size takes the path in which the first pass writes its own zeros; the other two
    // have no proper rows or columns and take the path with a cleared buffer.
    for (const auto& [w, h] : { std::pair<int32_t, int32_t>{ 7, 5 }, { 6, 1 }, { 1, 4 } })
    {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        Image image(w, h, kTexFormatARGB32);
        std::vector<uint32_t> reference(static_cast<size_t>(w) * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                // One covered texel at the origin; gaps carry colour bits but no alpha.
                const uint8_t texel[4] = { 200, 100, static_cast<uint8_t>(x + y), static_cast<uint8_t>(x == 0 && y == 0 ? 255 : 0) };
                std::memcpy(image.GetRowPtr(y) + x * 4, texel, 4);
                std::memcpy(&reference[static_cast<size_t>(y) * w + x], texel, 4);
            }
        // Odd and even counts end in different buffers. From the second pass on, a gap out of
        // reach keeps what its target held two steps earlier, so with two passes the original
        // colour bits reappear with alpha 0. The reference has to reproduce that too.
        for (int32_t passes : { 1, 2, 3 })
        {
            SCOPED_TRACE(passes);
            // The reference starts with the second buffer at zero, which is the behaviour
            // DilateAndDownsample has to match without clearing it.
            std::vector<uint32_t> a = reference, b(reference.size(), 0u);
            for (int32_t pass = 0; pass < passes; ++pass)
            {
                DilationPass(a.data(), b.data(), w, h, nullptr);
                std::swap(a, b);
            }
            // The temporary memory the steps take was dirtied by an earlier request of the same size.
            {
                // Twice the texel count covers both working buffers. Without this, temporary
                // memory that happens to be zero could hide texels the first pass failed to write.
                dynamic_array<uint32_t> dirty(kMemTempAlloc);
                dirty.resize_initialized(reference.size() * 2, 0xA5A5A5A5u);
            }
            std::vector<uint32_t> destination(reference.size());
            // No downsampling, so the destination has the size of the image and can be compared
            // whole.
            DilateAndDownsample(image, 0, passes, reinterpret_cast<uint8_t*>(destination.data()), nullptr);
            EXPECT_EQ(destination, a);
        }
    }
}

// Checks truncation, the alpha of partly covered blocks and the size of what is written, for one
// and for two halvings.
TEST(GIMetaPass, DownsamplingAveragesEachTwoByTwoBlock)
{
    struct Case
    {
        int32_t downsampleCount, dilationPasses;
        std::vector<Texel> expected;
    };
    // 4 x 4: each 2 x 2 block holds 10, 20, 30 and 41 in one channel; the bottom-right block is uncovered.
    Image image(4, 4, kTexFormatARGB32);
    // The sum is 101, so the average 25.25 must be cut to 25. The second channel holds the halves
    // 5, 10, 15 and 20, which give 50 / 4 = 12.
    const uint8_t values[4] = { 10, 20, 30, 41 };
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            const uint8_t v = values[(y % 2) * 2 + (x % 2)];
            // The uncovered block keeps its colours and lacks only alpha, which shows that the
            // downsampling does not weight colour by coverage.
            const bool covered = !(x >= 2 && y >= 2);
            const uint8_t texel[4] = { v, static_cast<uint8_t>(v / 2), 0, static_cast<uint8_t>(covered ? 255 : 0) };
            std::memcpy(image.GetRowPtr(y) + x * 4, texel, 4);
        }
    // The second case halves 4 x 4 to 2 x 2 and then to one texel: the colours stay 25 and 12, and
    // alpha becomes (3 x 255 + 0) / 4 = 191.
    const Case cases[] = {
        { 1, 0, { { 25, 12, 0, 255 }, { 25, 12, 0, 255 }, { 25, 12, 0, 255 }, { 25, 12, 0, 0 } } },
        { 2, 0, { { 25, 12, 0, 191 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.downsampleCount);
        // One texel more than expected, as a guard against writing past the end.
        std::vector<uint32_t> destination(c.expected.size() + 1, 0xEEEEEEEEu);
        DilateAndDownsample(image, c.downsampleCount, c.dilationPasses, reinterpret_cast<uint8_t*>(destination.data()), nullptr);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(Unpack(destination[i]), c.expected[i]) << i;
        EXPECT_EQ(destination.back(), 0xEEEEEEEEu) << "nothing past the downsampled image";
    }
    // The first texel would be 25 if the halving had worked in the image's own memory.
    const uint8_t* first = image.GetRowPtr(0);
    EXPECT_EQ(first[0], 10) << "the source image is left alone";
}

TEST_F(GIMetaPassDraws, EachMaterialDrawsItsLastMetaPassOrStandards)
{
    // Three materials for the three choices: one META pass behind a forward pass, two META passes,
    // and none at all.
    Material* own = MaterialWith({ shadertest::SimplePass("FORWARD", "ForwardBase"), shadertest::SimplePass("META", "Meta") });
    Material* twoMeta = MaterialWith({ shadertest::SimplePass("META", "Meta"), shadertest::SimplePass("META2", "Meta") });
    Material* none = MaterialWith({ shadertest::SimplePass("FORWARD", "ForwardBase") });
    ASSERT_NE(FragmentOf(*own), nullptr);

    int32_t index = -1;
    // The second pass is named "META2" but carries the same light mode, so the tag must be what
    // identifies it.
    ASSERT_NE(FindMetaPass(*twoMeta, index), nullptr);
    EXPECT_EQ(index, 1) << "the last META pass";
    EXPECT_EQ(FindMetaPass(*none, index), nullptr);
    EXPECT_EQ(index, -1);

    // A separate material made from the same shader as the fallback. Both lead to the same
    // fragment program, so the pointer can be compared without access to the fallback itself.
    Material* standard = objects.MakeMaterial(StandardShader());
    struct Case
    {
        const char* what;
        Material* material;
        ShaderLab::SubProgram* expected;
    };
    const Case cases[] = {
        { "its own META pass", own, FragmentOf(*own) },
        { "the last of two", twoMeta, FragmentOf(*twoMeta) },
        { "without one: Standard's", none, FragmentOf(*standard) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MeshRenderer* renderer = RendererWith({ c.material });
        // Without a mesh the renderer would be skipped silently, and the missing draw would look
        // like a wrong pass choice.
        ASSERT_NE(renderer->GetCachedMesh(), nullptr);
        Render(renderer, kMetaPassKindAlbedo);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].fragment, c.expected);
    }
}

TEST_F(GIMetaPassDraws, EmissionDrawsOnlyMaterialsWithRealtimeEmission)
{
    struct Case
    {
        uint32_t lightmapFlags;
        size_t emissionDraws;
    };
    // Only 1 and 3 have bit 0 set and bit 2 clear. 5 has both bits set and must be refused,
    // although bit 0 alone would let it through.
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 2, 0 }, { 3, 1 }, { 4, 0 }, { 5, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lightmapFlags);
        MeshRenderer* renderer = RendererWith({ MaterialWith({ shadertest::SimplePass("META", "Meta") }, c.lightmapFlags) });
        Render(renderer, kMetaPassKindEmission);
        EXPECT_EQ(device.draws.size(), c.emissionDraws);
        // The same renderer drawn as albedo shows that a missing emission draw comes from the
        // flags and not from a broken setup.
        Render(renderer, kMetaPassKindAlbedo);
        EXPECT_EQ(device.draws.size(), 1u) << "albedo draws every material";
    }
}

TEST_F(GIMetaPassDraws, EachDrawSeesItsLightmapRectangleAndTheKindAndTheControlsAreClearedAfter)
{
    Material* material = MaterialWith({ shadertest::SimplePass("META", "Meta") });
    // The same material in both slots: each slot must still give its own draw.
    MeshRenderer* renderer = RendererWith({ material, material });
    // Four different values, so that swapped components or a mix-up of scale and offset would be
    // noticed.
    const float st[4] = { 0.25f, 0.5f, 0.125f, 0.75f };
    struct Case
    {
        int32_t kind;
        std::array<float, 4> fragmentControl;
    };
    const Case cases[] = { { kMetaPassKindAlbedo, { 1, 0, 0, 0 } }, { kMetaPassKindEmission, { 0, 1, 0, 0 } } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Render(renderer, c.kind, st);
        // An ASSERT, because with no draws the loop below would check nothing and pass.
        ASSERT_EQ(device.draws.size(), 2u) << "one draw per material slot";
        for (const MetaDevice::Draw& draw : device.draws)
        {
            EXPECT_EQ(draw.lightmapST, (std::array<float, 4>{ 0.25f, 0.5f, 0.125f, 0.75f }));
            EXPECT_EQ(draw.dynamicLightmapST, draw.lightmapST);
            EXPECT_EQ(draw.fragmentControl, c.fragmentControl);
            EXPECT_EQ(draw.vertexControl, (std::array<float, 4>{ 0, 1, 0, 0 }));
        }
        // Zero and not -1: the properties must still exist and have been reset after the draws.
        EXPECT_EQ(GlobalVector("orvex_MetaFragmentControl"), (std::array<float, 4>{ 0, 0, 0, 0 }));
        EXPECT_EQ(GlobalVector("orvex_MetaVertexControl"), (std::array<float, 4>{ 0, 0, 0, 0 }));
    }
}
