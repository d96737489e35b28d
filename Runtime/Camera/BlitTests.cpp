// Graphics::Blit on a recording null device: the built-in copy material for each kind of
// source, pass selection and the invalid-pass message, the blit onto itself, the framebuffer
// grab, the restored keywords and matrices, and the quad itself; the image-effect chain, its
// temporaries and the cameras' effect lists with the script behaviours that fill them; the
// temporary render texture pool.
#include "Runtime/Camera/Blit.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Testing/BlitTestSupport.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/Testing/TestVRDevice.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace blittests
{
// One corner of an immediate-mode quad: its position and the texture coordinate that was current
// when the vertex was sent.
struct Vertex
{
    float x, y, z, u, v;
};

// Records what a blit asks of the device. Shader, clear, target, value and projection calls go on
// to ProgramDevice first, so its own state stays current; the immediate-mode and copy calls are
// recorded and go no further. Most lists grow until a test clears them, so a test empties the ones
// it is about to count.
class BlitDevice : public shadertest::ProgramDevice
{
public:
    BlitDevice() : ProgramDevice(kRendererNone) {}
    void SetShadersMainThread(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extra) override
    {
        ProgramDevice::SetShadersMainThread(pass, sheet, extra);
        // The sub-program pointer serves as the identity of the pass: tests compare these pointers
        // to learn which passes were applied and in what order.
        applied.push_back(pass.subPrograms[1]);
        // The address is kept, not the values. A test can therefore recognise a material by
        // comparing this with the address of its own property sheet.
        sheets.push_back(sheet);
    }
    void ImmBegin(PrimitiveTopology t, uint32_t) override
    {
        topology = t;
        // Emptied at the start of a primitive, so after several quads the list holds the corners
        // of the last one alone.
        vertices.clear();
    }
    // The coordinate is latched, as in immediate mode generally: it applies to the vertices that
    // follow, so it has to be sent before the vertex it belongs to. The third component is
    // dropped.
    void ImmTexCoordAll(float x, float y, float) override
    {
        u = x;
        v = y;
    }
    void ImmVertex(float x, float y, float z) override { vertices.push_back(Vertex{ x, y, z, u, v }); }
    void ImmEnd() override
    {
        ++quads;
        // The target is the first colour surface of the last recorded binding. It is null when no
        // binding was recorded since the test cleared the target list, even if the device still
        // has a target set.
        quadTargets.push_back(targets.empty() ? nullptr : targets.back().color[0]);
    }
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        ProgramDevice::Clear(flags, color, depth, stencil);
        // Pushed together with the flags below, so entry i of both lists describes the same clear
        // as long as a test empties them together.
        clearTargets.push_back(targets.empty() ? nullptr : targets.back().color[0]);
        clearFlags.push_back(flags);
    }
    void CopyTextureRegion(TextureID source, int, int, int x, int y, int w, int h, TextureID destination, int, int, int, int) override
    {
        // Keeps the two textures and the rectangle x, y, w, h; the other integers are not
        // recorded, so tests cannot check them.
        regionCopies.push_back(RegionCopy{ source, destination, RectInt{ x, y, w, h } });
    }
    void ApplyRenderTargets(const RenderTargetBinding& binding) override
    {
        ProgramDevice::ApplyRenderTargets(binding);
        // Appended after the base class has applied the binding; the last entry is what later
        // quads and clears are attributed to.
        targets.push_back(binding);
    }
    void CopyFramebufferToTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int w, int h) override
    {
        // The last grab wins. A test that wants to know whether a grab happened sets this back to
        // null beforehand and checks it afterwards.
        grabbedInto = color;
        grab = RectInt{ x, y, w, h };
    }
    // The scale and offset of each texture of the values a draw is given, by property name.
    void SetShaderValuesByCopy(const ShaderPropertySheet& sheet) override
    {
        ProgramDevice::SetShaderValuesByCopy(sheet);
        // Rebuilt for each sheet, so the map describes the last one handed over. A texture without
        // a companion gets no entry, which is how a test tells "no override" from an override of
        // scale 1 and offset 0.
        scaleOffsets.clear();
        for (int i = sheet.GetRangeBegin(kShaderPropTexture); i < sheet.GetRangeEnd(kShaderPropTexture); ++i)
            if (const float* st = sheet.GetTextureCompanion(i, 0))
                scaleOffsets[sheet.GetName(i).index] = std::vector<float>(st, st + 4);
    }
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        ProgramDevice::SetProjectionMatrix(m);
        // The history lets a test see a matrix that was set for the draw and then replaced again;
        // the current matrix alone would show just the restored one.
        projections.push_back(m);
    }

    std::vector<ShaderLab::SubProgram*> applied;
    std::vector<const ShaderPropertySheet*> sheets;
    std::vector<Vertex> vertices;
    std::vector<RenderTargetBinding> targets;
    std::vector<RenderSurfaceBase*> clearTargets, quadTargets;
    std::vector<Matrix4x4f> projections;
    struct RegionCopy
    {
        TextureID source, destination;
        RectInt region;
    };
    std::vector<RegionCopy> regionCopies;
    std::vector<uint32_t> clearFlags;
    // Keyed by the index of the property name; the four floats are scale x, scale y, offset x,
    // offset y.
    std::map<int32_t, std::vector<float>> scaleOffsets;
    PrimitiveTopology topology = kPrimitiveTriangles;
    float u = 0, v = 0;
    int quads = 0;
    RenderSurfaceBase* grabbedInto = nullptr;
    RectInt grab{};
};

// The built-in copy shaders in a script mapper, the recording device installed.
class BlitFixture : public testing::Test
{
protected:
    void SetUp() override { environment.reset(new blittest::BlitEnvironment(device, objects)); }
    // The environment was built on the device and the objects, so it is torn down here while both
    // still exist. The declaration order of the members below gives the same order on destruction.
    void TearDown() override { environment.reset(); }
    Shader* CopyShader(const char* name, int passes) { return blittest::CopyShader(objects, name, passes); }
    // Describes an 8 x 4 texture without creating it; tests that need it created beforehand call
    // Create themselves. The size matters to callers: the expected grab and copy rectangles of 0,
    // 0, 8, 4 come from it.
    RenderTexture* Target(int32_t format = RenderTexture::kFormatARGB32, int32_t dimension = kTexDim2D)
    {
        RenderTexture* texture = objects.Keep(Object::Produce<RenderTexture>());
        texture->SetWidth(8);
        texture->SetHeight(4);
        texture->SetColorFormat(format);
        texture->SetDimension(dimension);
        return texture;
    }
    GlobalShaderContext& Context() { return GetGlobalShaderContext(); }

    BlitDevice device;
    shadertest::Objects objects;
    std::unique_ptr<blittest::BlitEnvironment> environment;
};
} // namespace blittests

using namespace blittests;

TEST_F(BlitFixture, EachSourceKindTakesItsBuiltinCopyMaterial)
{
    struct Case
    {
        const char* what;
        int32_t format, dimension;
        // A function instead of a material, because the material must not be asked for while the
        // table is built: the blit should be the first to need it.
        Material* (*expected)();
    };
    const Case cases[] = {
        { "colour", RenderTexture::kFormatARGB32, kTexDim2D, [] { return GetBlitCopyMaterial(false); } },
        { "depth", RenderTexture::kFormatDepth, kTexDim2D, [] { return GetBlitCopyDepthMaterial(); } },
        { "shadow map", RenderTexture::kFormatShadowmap, kTexDim2D, [] { return GetBlitCopyDepthMaterial(); } },
        { "2D array", RenderTexture::kFormatARGB32, kTexDim2DArray, [] { return GetBlitCopyMaterial(true); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Cleared for each case so that the single sheet expected below is the one of this blit.
        device.sheets.clear();
        device.targets.clear();
        RenderTexture* source = Target(c.format, c.dimension);
        RenderTexture* destination = Target();
        Graphics::Blit(Context(), source, destination, 0, false);
        // Asked after the blit, so in the first case the blit itself had to make the material. The
        // getter then has to answer that same cached material, or the sheet addresses would
        // differ.
        Material* expected = c.expected();
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(expected->GetHideFlags(), static_cast<uint32_t>(kHideAndDontSave));
        ASSERT_EQ(device.sheets.size(), 1u);
        EXPECT_EQ(device.sheets[0], &expected->GetSharedMaterialData()->properties);
        // The destination became the target.
        ASSERT_FALSE(device.targets.empty());
        EXPECT_EQ(device.targets.back().color[0], destination->GetColorSurface());
    }
}

TEST_F(BlitFixture, AMissingCopyShaderIsReportedAndLookedForAgain)
{
    // Without the script mapper no shader can be found by name, which makes both copy shaders
    // count as missing.
    SetGameManager(kScriptMapperSlot, nullptr);
    {
        LogCapture log;
        EXPECT_EQ(GetBlitCopyMaterial(false), nullptr);
        EXPECT_EQ(GetBlitCopyMaterial(true), nullptr);
        EXPECT_TRUE(log.Contains(kBlitShaderNotInitialized));
        EXPECT_TRUE(log.Contains(kBlitFromArrayShaderNotInitialized));
        // With no copy material to draw with, the blit gives up without a quad.
        Graphics::Blit(Context(), Target(), Target(), 0, false);
        EXPECT_EQ(device.quads, 0);
    }
    // The failed lookups must not have been remembered: once the mapper is back, the same getter
    // finds the shader.
    SetGameManager(kScriptMapperSlot, environment->mapper->mapper);
    EXPECT_NE(GetBlitCopyMaterial(false), nullptr);
}

// The copy material follows the shader its name finds: once its shader is destroyed and another
// one takes the name, the next blit gets a material of the new shader, not the old material,
// which would draw with the error shader.
TEST_F(BlitFixture, TheCopyMaterialFollowsTheShaderItsNameFinds)
{
    Material* first = GetBlitCopyMaterial(false);
    ASSERT_NE(first, nullptr);
    // Taken now because the pointer may not be used once the material is destroyed; the ID can
    // still be looked up and then finds nothing.
    const int32_t firstID = first->GetInstanceID();
    EXPECT_EQ(GetBlitCopyMaterial(false), first) << "kept while its shader is the one found";

    // The material outlives its shader here. That is the state the getter has to notice: its
    // cached ID still finds a material, but the name no longer leads to that material's shader.
    DestroyObjectHighLevel(first->GetShader(), true);
    Shader* newer = CopyShader("Hidden/BlitCopy", 1);
    environment->mapper->mapper->AddShader(newer, core::string("Hidden/BlitCopy"));
    // This call does the replacing: it compares the shader found by name with the cached
    // material's, makes a new material and lets the old one go.
    Material* second = GetBlitCopyMaterial(false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetShader(), newer);
    EXPECT_EQ(Object::IDToPointer(firstID), nullptr) << "the old material is destroyed";
    EXPECT_EQ(GetBlitCopyMaterial(false), second);
}

TEST_F(BlitFixture, PassMinusOneDrawsEveryPassInOrderAndABadPassDrawsNothing)
{
    Material* three = objects.MakeMaterial(CopyShader("Test/Three", 3));
    Material* one = objects.MakeMaterial(CopyShader("Test/One", 1));
    // The names and pass counts appear in the expected messages, so each material gets a name of
    // its own.
    one->SetName("M");
    three->SetName("Three");
    RenderTexture* source = Target();
    RenderTexture* destination = Target();
    // Each pass alone names its program.
    std::vector<ShaderLab::SubProgram*> single;
    for (int pass = 0; pass < 3; ++pass)
    {
        Graphics::Blit(Context(), source, destination, 0, *three, pass, MakeBlitFlags(kBlitSetRenderTarget, -1));
        // The list is not cleared between these blits, so it must grow by exactly one each time: 1
        // after pass 0, 2 after pass 1, 3 after pass 2. A blit that drew extra passes would fail
        // here.
        ASSERT_EQ(device.applied.size(), static_cast<size_t>(pass + 1));
    }
    // Now holds the programs of passes 0, 1 and 2 in that order, the reference for the blit with
    // pass -1 below.
    single = device.applied;
    EXPECT_NE(single[0], single[1]);
    device.applied.clear();
    device.quads = 0;
    Graphics::Blit(Context(), source, destination, 0, *three, -1, MakeBlitFlags(kBlitSetRenderTarget, -1));
    EXPECT_EQ(device.applied, single);
    EXPECT_EQ(device.quads, 3);

    struct Case
    {
        Material* material;
        int32_t pass;
        const char* message;
    };
    // The valid range is 0 to count - 1, with -1 as the one special value. The cases sit just
    // outside it: 1 for one pass and 3 for three passes are one too high, and -2 shows that not
    // every negative number means "all passes".
    const Case cases[] = {
        { one, 1, "Invalid pass number (1) for Graphics.Blit (Material \"M\" with 1 passes)" },
        { one, -2, "Invalid pass number (-2) for Graphics.Blit (Material \"M\" with 1 passes)" },
        { three, 3, "Invalid pass number (3) for Graphics.Blit (Material \"Three\" with 3 passes)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        device.quads = 0;
        device.targets.clear();
        LogCapture log;
        Graphics::Blit(Context(), source, destination, 0, *c.material, c.pass, MakeBlitFlags(kBlitSetRenderTarget, -1));
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(device.quads, 0);
        // The flags ask for the destination to be made active, so an empty list shows that the
        // pass number is checked before any target is set.
        EXPECT_TRUE(device.targets.empty()) << "the device is left untouched";
    }
}

// With a VR device the eye textures a blit samples are scaled to the part the eyes render into:
// the source as "_MainTex" and the material's own eye textures; other textures keep theirs.
TEST_F(BlitFixture, EyeTexturesAreSampledAtTheVRViewportScale)
{
    // A one-pass shader with three textures, one for each rule: the blit's source, an eye texture
    // set on the material and an ordinary texture set on the material.
    SerializedShader parsed = shadertest::ShaderWith("Test/Eyes", { { shadertest::SimplePass("") } });
    for (const char* name : { "_MainTex", "_Eye", "_Plain" })
        shadertest::AddProperty(parsed, name, 4, 0);
    Material* material = objects.MakeMaterial(objects.MakeShader(parsed));
    RenderTexture* eye = Target();
    eye->SetVRUsage(1);
    RenderTexture* plain = Target();
    for (RenderTexture* t : { eye, plain })
        ASSERT_TRUE(t->Create());
    material->SetTexture(FastPropertyName::IndexOf("_Eye"), eye);
    material->SetTexture(FastPropertyName::IndexOf("_Plain"), plain);
    // Gives the plain texture values other than the defaults, so that it would show if the
    // viewport scale were applied to it.
    material->SetTextureScaleAndOffset(FastPropertyName::IndexOf("_Plain"), Vector2f(2, 2), Vector2f(0.5f, 0));
    RenderTexture* source = Target();
    source->SetVRUsage(1);
    // Stands in as the VR device until the end of the test; the viewport scale is read from it
    // when the blit runs, so it is set first.
    gfxtest::ScopedTestVRDevice vr;
    vr.device.renderViewportScale = 0.5f;
    Graphics::Blit(Context(), source, Target(), 0, *material, 0, MakeBlitFlags(kBlitSetRenderTarget, -1), Vector2f(1, 1), Vector2f(0.5f, 0));
    // Looks the name up with find, so a texture without an entry gives an empty vector and the map
    // is left unchanged.
    auto scaleOffset = [this](const char* name) {
        const auto it = device.scaleOffsets.find(FastPropertyName::IndexOf(name).index);
        return it != device.scaleOffsets.end() ? it->second : std::vector<float>();
    };
    // Scale and offset are both multiplied by the viewport scale: the scale passed in gives 1 x
    // 0.5 = 0.5, the offset 0.5 x 0.5 = 0.25.
    EXPECT_EQ(scaleOffset("_MainTex"), (std::vector<float>{ 0.5f, 0.5f, 0.25f, 0.0f }));
    // The material never set a scale for this texture, so the starting point is scale 1 and offset
    // 0, which gives 0.5 and 0.
    EXPECT_EQ(scaleOffset("_Eye"), (std::vector<float>{ 0.5f, 0.5f, 0.0f, 0.0f }));
    EXPECT_TRUE(scaleOffset("_Plain").empty()) << "the material's own values stand";
}

// After a multisampled stereo stack each eye's intermediate is copied into its eye texture (the
// right one not when it is the left's, nor when the last camera mirrors the headset on its own
// target), and then the last camera goes to the device.
TEST_F(BlitFixture, AMultisampledStereoStackResolvesItsEyesThenHandsTheLastCameraToTheDevice)
{
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    RenderTexture* left = Target();
    RenderTexture* right = Target();
    for (RenderTexture* t : { left, right })
        ASSERT_TRUE(t->Create());
    gfxtest::ScopedTestVRDevice vr;
    // The eye size equals the 8 x 4 of the two eye textures made above.
    vr.device.eyeWidth = 8;
    vr.device.eyeHeight = 4;
    struct Case
    {
        const char* name;
        bool mirror;
        bool sharedTexture;
        bool rightResolved;
    };
    const Case cases[] = {
        { "both eyes", false, false, true },
        { "the last camera mirrors the headset", true, false, false },
        { "one texture for both eyes", false, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The mirror mode is a setting of the camera, which is shared by the cases, so each case
        // sets it anew.
        camera.SetStereoMirrorMode(c.mirror);
        vr.device.eyeTextures[0] = left;
        vr.device.eyeTextures[1] = c.sharedTexture ? left : right;
        vr.device.rendered.clear();
        // The state is filled in by hand instead of by rendering a stack, so the submit can be
        // tested alone. First and last camera are the same one, held by instance ID.
        CameraStackRenderingState state;
        state.key.viewport = Rectf(0, 0, 1, 1);
        state.key.stereo = 1;
        state.targetMode = kCameraTargetStereoIntermediateMSAA;
        state.firstCamera = state.lastCamera = camera.GetInstanceID();
        // The stack's target is asked for before the submit, and the recorded quads are cleared
        // after it, so the list below holds the resolve copies and nothing that preceded them.
        ASSERT_NE(GetStackTargetTexture(state), nullptr);
        device.quadTargets.clear();
        SubmitStereoTargets(state);
        // The left eye is resolved in every case and comes first; the vector comparison checks the
        // order as well as the number of copies.
        std::vector<RenderSurfaceBase*> expected = { left->GetColorSurface() };
        if (c.rightResolved)
            expected.push_back(right->GetColorSurface());
        EXPECT_EQ(device.quadTargets, expected);
        EXPECT_EQ(vr.device.rendered, (std::vector<const Camera*>{ &camera }));
        // Gives back what the state holds before the next case starts with a fresh one.
        state.Release();
    }
    GetTempRenderTextureManager().ReleaseAll();
}

TEST_F(BlitFixture, ABlitOntoItselfDoesNothingAndANullSourceGrabsTheFramebuffer)
{
    RenderTexture* texture = Target();
    Graphics::Blit(Context(), texture, texture, 0, false);
    // Null to null also counts as source equal to destination. That check has to come ahead of the
    // null-source rule, or this call would try to grab the framebuffer with nowhere to put it.
    Graphics::Blit(Context(), nullptr, nullptr, 0, false);
    EXPECT_EQ(device.quads, 0);
    EXPECT_TRUE(device.targets.empty());
    EXPECT_EQ(device.grabbedInto, nullptr);

    // Without a current camera the whole texture is grabbed.
    Graphics::Blit(Context(), nullptr, texture, 0, false);
    // A grab is a device copy, not a draw, so the quad count stays at zero.
    EXPECT_EQ(device.quads, 0);
    EXPECT_EQ(device.grabbedInto, texture->GetColorSurface());
    EXPECT_EQ(device.grab, (RectInt{ 0, 0, 8, 4 }));
}

TEST_F(BlitFixture, TheBlitLeavesKeywordsMatricesAndTheTargetRuleAsItFoundThem)
{
    Material* material = objects.MakeMaterial(CopyShader("Test/Keyword", 1));
    material->EnableKeyword("ONLY_IN_BLIT");
    // A copy taken before the blit, so the comparison below is with the old words and not with the
    // live set.
    const ShaderKeywordSet before = Context().keywords;
    Matrix4x4f projection;
    // A projection that differs from the blit's own in its bounds, so that a blit which failed to
    // restore it could not pass unnoticed.
    projection.SetOrtho(-3, 3, -2, 2, 0.5f, 9);
    device.SetProjectionMatrix(projection);
    // Drops the entry made by the test's own call above; the two entries expected later then
    // belong to the blit.
    device.projections.clear();

    // Without the target bit the destination is not activated.
    Graphics::Blit(Context(), Target(), Target(), 0, *material, 0, MakeBlitFlags(0, -1));
    EXPECT_TRUE(device.targets.empty());
    EXPECT_EQ(device.quads, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Context().keywords.words[i], before.words[i]);
    // One entry sets the blit's orthographic matrix and one puts the caller's back. The first is
    // compared with 0..1, 0..1, -1..100, the device's current matrix with the one set above.
    ASSERT_EQ(device.projections.size(), 2u);
    Matrix4x4f blitOrtho;
    blitOrtho.SetOrtho(0, 1, 0, 1, -1, 100);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(device.projections[0].m_Data[i], blitOrtho.m_Data[i]);
        EXPECT_FLOAT_EQ(device.GetProjectionMatrix().m_Data[i], projection.m_Data[i]);
    }
}

TEST_F(BlitFixture, TheQuadCoversTheUnitSquareAndFlipsWithAnUpsideDownSource)
{
    struct Case
    {
        bool flipped;
        float bottomV, topV;
    };
    for (const Case& c : { Case{ false, 0.0f, 1.0f }, Case{ true, 1.0f, 0.0f } })
    {
        SCOPED_TRACE(c.flipped);
        DrawBlitQuad(device, 0, 0.0f, 0.0f, 1.0f, 1.0f, c.flipped);
        EXPECT_EQ(device.topology, kPrimitiveQuads);
        ASSERT_EQ(device.vertices.size(), 4u);
        // Each row is x, y, u, v, going bottom left, top left, top right, bottom right. Flipping
        // changes v alone: the bottom corners go from 0 to 1 and the top corners from 1 to 0,
        // while positions and u stay.
        const float expected[4][4] = { { 0, 0, 0, c.bottomV }, { 0, 1, 0, c.topV }, { 1, 1, 1, c.topV }, { 1, 0, 1, c.bottomV } };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(device.vertices[i].x, expected[i][0]);
            EXPECT_EQ(device.vertices[i].y, expected[i][1]);
            EXPECT_FLOAT_EQ(device.vertices[i].z, 0.1f);
            EXPECT_EQ(device.vertices[i].u, expected[i][2]);
            EXPECT_EQ(device.vertices[i].v, expected[i][3]);
        }
    }
}

namespace blittests
{
// What each effect of a chain was handed.
struct EffectCall
{
    int effect;
    RenderTexture* source;
    RenderTexture* destination;
    // -1 when the destination is null, which stands for the back buffer.
    int32_t destinationFormat;
    // Copied during the call, because the temporary is back in the pool by the time a test reads
    // the list.
    std::string destinationName;
};
// Shared by the tests because the effect callback is a plain function without access to the
// fixture. The entries are in the order the chain ran; the fixture's SetUp empties the list, and a
// test with several cases does so again for each.
std::vector<EffectCall> s_Calls;

// The effect's "component" is a texture whose instance ID numbers it.
void RecordEffect(Object* userData, Object* sourceObject, Object* destinationObject)
{
    RenderTexture* source = static_cast<RenderTexture*>(sourceObject);
    RenderTexture* destination = static_cast<RenderTexture*>(destinationObject);
    s_Calls.push_back(EffectCall{ userData->GetInstanceID(), source, destination, destination != nullptr ? destination->GetColorFormat() : -1,
                                  destination != nullptr ? destination->GetName() : "" });
}

// HDR allowed by the tier and ARGBHalf supported, so the chain's HDR flag picks the format.
class ImageFilterFixture : public BlitFixture
{
protected:
    // The base fixture is set up first, and the capabilities are saved after it, so TearDown can
    // undo just what is changed here before the base takes its part down.
    void SetUp() override
    {
        BlitFixture::SetUp();
        m_Caps = GetGraphicsCapabilities();
        GetGraphicsCapabilities().renderTextureFormatSupported[RenderTexture::kFormatARGBHalf] = true;
        // Non-power-of-two support is a condition for running the chain at all; a test below sets
        // it to 0 to see the chain do nothing.
        GetGraphicsCapabilities().gl.npotSupport = 2;
        m_PreviousSettings = GetGameManager(kGraphicsSettingsSlot);
        GraphicsSettings* settings = objects.Keep(Object::Produce<GraphicsSettings>());
        settings->ResetToDefaults();
        // Set on each of the three tiers, so the tests do not depend on which tier is active.
        for (int32_t tier = 0; tier < 3; ++tier)
            settings->GetTierSettingsForWrite(tier).useHDR = true;
        SetGameManager(kGraphicsSettingsSlot, settings);
        s_Calls.clear();
    }
    void TearDown() override
    {
        SetGameManager(kGraphicsSettingsSlot, m_PreviousSettings);
        GetGraphicsCapabilities() = m_Caps;
        BlitFixture::TearDown();
    }
    // Builds a chain with one effect per flag, in the order of the flags. Each effect gets a
    // component of its own, so the recorded instance IDs tell the effects apart.
    ImageFilterList Effects(std::initializer_list<bool> ldrFlags)
    {
        ImageFilterList list;
        for (bool ldr : ldrFlags)
        {
            ImageFilter filter;
            filter.component = objects.Keep(Object::Produce<RenderTexture>());
            filter.callback = &RecordEffect;
            filter.transformsToLDR = ldr;
            list.push_back(filter);
        }
        return list;
    }
    GraphicsCaps m_Caps;
    Object* m_PreviousSettings = nullptr;
};
} // namespace blittests

TEST_F(ImageFilterFixture, AnOpaqueChainOfOneWritesATemporaryAndCopiesItBack)
{
    RenderTexture* target = Target();
    const ImageFilterList effects = Effects({ false });
    // Source and destination are the same texture. The effect would have to read what it is
    // writing, so the chain puts a temporary in between and copies the result back.
    ImageFilters::DoRender(Context(), target, target, effects);
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0].source, target);
    ASSERT_NE(s_Calls[0].destination, nullptr);
    EXPECT_NE(s_Calls[0].destination, target);
    EXPECT_EQ(s_Calls[0].destinationName, kImageEffectsTempName);
    // The temporary went back into the target with one copy and back to the pool.
    EXPECT_EQ(device.quads, 1);
    ASSERT_FALSE(device.targets.empty());
    EXPECT_EQ(device.targets.back().color[0], target->GetColorSurface());
    EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0);
}

TEST_F(ImageFilterFixture, TheLDRFlagDecidesTheFormatOfEveryLaterTemporary)
{
    struct Case
    {
        const char* what;
        std::initializer_list<bool> ldr;
        std::vector<int32_t> formats; // of each effect's destination but the last
    };
    // Read from the device because the default format is resolved to the device's own when a
    // temporary is made; comparing with the symbolic default would fail.
    const int32_t kDeviceDefault = device.GetDefaultTargetFormat();
    // The flag already counts for the output of the effect that carries it. With false, true,
    // false the first effect still writes ARGBHalf and the second, which turns LDR, writes the
    // device default. Once turned, the chain does not go back to HDR.
    const Case cases[] = {
        { "HDR throughout", { false, false, false }, { RenderTexture::kFormatARGBHalf, RenderTexture::kFormatARGBHalf } },
        // The default format is stored as the device's own.
        { "the first turns LDR", { true, false, false }, { kDeviceDefault, kDeviceDefault } },
        { "the second turns LDR", { false, true, false }, { RenderTexture::kFormatARGBHalf, kDeviceDefault } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Calls.clear();
        RenderTexture* source = Target(RenderTexture::kFormatARGBHalf);
        RenderTexture* destination = Target();
        const ImageFilterList effects = Effects(c.ldr);
        ImageFilters::DoRender(Context(), source, destination, effects);
        ASSERT_EQ(s_Calls.size(), 3u);
        // Each effect must read exactly what the one before it wrote: the first gets the caller's
        // source, the last writes the caller's destination.
        EXPECT_EQ(s_Calls[0].source, source);
        EXPECT_EQ(s_Calls[1].source, s_Calls[0].destination);
        EXPECT_EQ(s_Calls[2].source, s_Calls[1].destination);
        EXPECT_EQ(s_Calls[2].destination, destination);
        EXPECT_EQ((std::vector<int32_t>{ s_Calls[0].destinationFormat, s_Calls[1].destinationFormat }), c.formats);
        // No copy: the last effect wrote the destination itself; every temporary is free again.
        EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0);
    }
}

TEST_F(ImageFilterFixture, WithoutEffectsTheChainCopiesUnlessSourceAndDestinationAreOne)
{
    RenderTexture* source = Target();
    ImageFilters::DoRender(Context(), source, source, ImageFilterList());
    EXPECT_EQ(device.quads, 0);
    ImageFilters::DoRender(Context(), source, Target(), ImageFilterList());
    EXPECT_EQ(device.quads, 1);
    // Without non-power-of-two render textures nothing happens at all.
    GetGraphicsCapabilities().gl.npotSupport = 0;
    // The same call with support would run the effect through a temporary, as in the test with a
    // chain of one; here the effect is not even called.
    ImageFilters::DoRender(Context(), source, source, Effects({ false }));
    EXPECT_TRUE(s_Calls.empty());
}

namespace blittests
{
// A callback for filters that are registered but never rendered; the list test looks at order and
// membership alone.
void NoEffect(Object*, Object*, Object*) {}

// Behaviours with an "OnRenderImage" (one of them marked to run after the opaque objects) that
// record which behaviour was called with which two textures. The engine assembly's texture and
// attribute classes they name come with the script API in the full program.
struct RenderImageCall
{
    ScriptObject* behaviour;
    Object* source;
    Object* destination;
};
// Filled by the script method, which has no access to the test. Each test empties it before the
// render it wants to look at.
std::vector<RenderImageCall> s_RenderImageCalls;

ScriptClass* ImageEffectScriptClass(bool opaque)
{
    // Registered once per process and reused: the classes live in the shared script images, so a
    // second test asking for them gets the same two. Index 0 is the final effect, index 1 the
    // opaque one.
    static const std::array<ScriptClass*, 2> classes = [] {
        scripthosttest::Classes();
        ScriptImage* engine = GetEngineScriptImage();
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptClass* object = ScriptClassFromName(engine, "OrvexEngine", "Object");
        // Base classes first: Texture needs Object as its parent, and RenderTexture needs Texture.
        ScriptClass* texture = placeholders_detail::Ensure(engine, "OrvexEngine", "Texture", object, 24);
        ScriptClass* renderTexture = placeholders_detail::Ensure(engine, "OrvexEngine", "RenderTexture", texture, 24);
        ScriptClass* opaqueAttribute = placeholders_detail::Ensure(engine, "OrvexEngine", "ImageEffectOpaque", c.attribute, 16);
        // Registered without keeping the result, since neither behaviour carries this attribute.
        placeholders_detail::Ensure(engine, "OrvexEngine", "ImageEffectTransformsToLDR", c.attribute, 16);
        ScriptClass* made[2];
        for (int i = 0; i < 2; ++i)
        {
            made[i] = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), i == 0 ? "FinalImageEffect" : "OpaqueImageEffect");
            // The name and the two RenderTexture parameters are what mark the method as an image
            // effect, so the parameter types must be the engine image's own classes made above.
            ScriptMethod* method = ScriptAddMethod(made[i], "OnRenderImage", { ScriptTypeOf(renderTexture), ScriptTypeOf(renderTexture) },
                                                   ScriptTypeOf(c.voidClass), 0, [](void* target, void** args) {
                                                       // The arguments arrive as script wrappers and are
                                                       // turned into native objects here, so tests can
                                                       // compare them with textures. The destination is
                                                       // null when the effect is to write the back buffer.
                                                       s_RenderImageCalls.push_back(RenderImageCall{
                                                           static_cast<ScriptObject*>(target),
                                                           GetNativeObjectOfWrapper(static_cast<ScriptObject*>(args[0])),
                                                           GetNativeObjectOfWrapper(static_cast<ScriptObject*>(args[1])) });
                                                       return ScriptRef<ScriptObject>();
                                                   });
            if (i == 1)
                method->attributes.push_back(opaqueAttribute);
        }
        return std::array<ScriptClass*, 2>{ made[0], made[1] };
    }();
    return classes[opaque ? 1 : 0];
}

MonoBehaviour* AddScript(Camera& camera, ScriptClass* klass)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(camera.GetGameObject(), MonoBehaviour::GetTypeStatic()));
    // The class is set after the component has been added, so the behaviour is already on the
    // camera's game object when it gets its method. Tests expect the effect to be registered on
    // return.
    behaviour->SetScriptClass(klass);
    return behaviour;
}

// The camera services the script host registers its behaviours' effects through, for a scope.
class CameraServicesScope
{
public:
    // Remembers the services in place before, so leaving the scope puts back those and not a
    // default. Copying is disabled because two copies would each restore them.
    CameraServicesScope() : m_Saved(GetCameraServices()) { SetCameraServices(GetCameraManagerScriptServices()); }
    ~CameraServicesScope() { SetCameraServices(m_Saved); }
    CameraServicesScope(const CameraServicesScope&) = delete;
    CameraServicesScope& operator=(const CameraServicesScope&) = delete;

private:
    const CameraModuleInterface* m_Saved;
};
} // namespace blittests

// A camera's effects sit in the order of their components on its game object, once each; the
// opaque flag picks the list, and removing takes an effect out of both.
TEST_F(ImageFilterFixture, ACamerasEffectsFollowTheComponentOrderOnceEach)
{
    scripthosttest::ScriptHostScope host;
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    Object* parts[3];
    // The loop variable is a reference to the array's pointer, so the assignment fills the array.
    // The three components are attached in the order 0, 1, 2, which is the order the effects must
    // end up in.
    for (Object*& part : parts)
        part = AddComponent(camera.GetGameObject(), MonoBehaviour::GetTypeStatic());
    auto effect = [](Object* component, bool opaque) {
        ImageFilter filter;
        filter.component = component;
        filter.callback = &NoEffect;
        filter.afterOpaque = opaque;
        return filter;
    };
    auto components = [](const ImageFilterList& list) {
        std::vector<Object*> out;
        for (const ImageFilter& f : list)
            out.push_back(f.component);
        return out;
    };
    RenderLoopHolder& holder = camera.GetRenderLoopHolder();
    // Added out of order and with part 1 twice. The list must still come out as 0, 1, 2, so adding
    // places an effect by its component and replaces an earlier entry of the same component.
    for (int i : { 2, 0, 1, 1 })
        camera.AddImageEffect(effect(parts[i], false));
    EXPECT_EQ(components(holder.m_FinalEffects), (std::vector<Object*>{ parts[0], parts[1], parts[2] }));
    // Adding the same component with the other flag moves it: it leaves the final list and appears
    // in the opaque one.
    camera.AddImageEffect(effect(parts[1], true));
    EXPECT_EQ(components(holder.m_FinalEffects), (std::vector<Object*>{ parts[0], parts[2] }));
    EXPECT_EQ(components(holder.m_OpaqueEffects), (std::vector<Object*>{ parts[1] }));
    // The filter passed here is not marked opaque although part 1 sits in the opaque list. Removal
    // goes by the component and searches both lists, whatever the flag says.
    camera.RemoveImageEffect(effect(parts[1], false));
    camera.RemoveImageEffect(effect(parts[2], false));
    EXPECT_TRUE(holder.m_OpaqueEffects.empty());
    EXPECT_EQ(components(holder.m_FinalEffects), (std::vector<Object*>{ parts[0] }));
    EXPECT_TRUE(camera.HasImageEffects());
}

// A behaviour with "OnRenderImage" on a camera registers its effect when enabled: the camera's
// stack then renders into an intermediate, the final effect gets it and writes the screen, an
// opaque one (marked by its attribute) runs in the opaque stage into a chain temporary that is
// copied back. Disabled, the effects are gone and the camera draws straight to the screen again.
TEST_F(ImageFilterFixture, AScriptsOnRenderImageRunsInItsCamerasRender)
{
    ScriptClass* finalEffect = ImageEffectScriptClass(false);
    ScriptClass* opaqueEffect = ImageEffectScriptClass(true);
    scripthosttest::ScriptHostScope host;
    BuildEngineScriptClassTable();
    CameraServicesScope services;
    cameratest::ScopedScreen screen(32, 16);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    // HDR could ask for an intermediate by itself; with it off, the intermediate seen below is due
    // to the effect.
    camera.SetHDR(false);
    RenderSurfaceBase* backBuffer = device.GetBackBufferColor();

    MonoBehaviour* last = AddScript(camera, finalEffect);
    ASSERT_TRUE(camera.HasImageEffects()) << "enabling the behaviour registered its effect";
    s_RenderImageCalls.clear();
    device.clearTargets.clear();
    device.quads = 0;
    GetCameraManager().RenderCameras(0);
    ASSERT_EQ(s_RenderImageCalls.size(), 1u);
    EXPECT_EQ(s_RenderImageCalls[0].behaviour, last->GetInstance());
    RenderTexture* intermediate = dynamic_pptr_cast<RenderTexture>(s_RenderImageCalls[0].source);
    ASSERT_NE(intermediate, nullptr);
    // The camera's clear is the first one recorded, so its target is the surface the scene was
    // drawn into.
    EXPECT_EQ(intermediate->GetColorSurface(), device.clearTargets.at(0)) << "the camera drew into what the effect read";
    EXPECT_EQ(s_RenderImageCalls[0].destination, nullptr) << "the back buffer";
    EXPECT_EQ(device.quads, 0) << "the effect, not a copy, filled the screen";

    // Added after the final effect, yet expected to run before it: the stage decides the order
    // between the two lists, the component order just the order within one.
    MonoBehaviour* first = AddScript(camera, opaqueEffect);
    s_RenderImageCalls.clear();
    device.quadTargets.clear();
    GetCameraManager().RenderCameras(0);
    ASSERT_EQ(s_RenderImageCalls.size(), 2u);
    EXPECT_EQ(s_RenderImageCalls[0].behaviour, first->GetInstance());
    RenderTexture* temporary = dynamic_pptr_cast<RenderTexture>(s_RenderImageCalls[0].destination);
    ASSERT_NE(temporary, nullptr);
    EXPECT_STREQ(temporary->GetName(), kImageEffectsTempName);
    // One quad in the whole frame: the copy of the opaque effect's temporary back into the
    // camera's image. The final effect writes the screen itself and adds none.
    ASSERT_EQ(device.quadTargets.size(), 1u);
    EXPECT_EQ(device.quadTargets[0], dynamic_pptr_cast<RenderTexture>(s_RenderImageCalls[0].source)->GetColorSurface())
        << "the temporary went back into the camera's image";
    EXPECT_EQ(s_RenderImageCalls[1].behaviour, last->GetInstance());
    EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0);

    first->SetEnabled(false);
    last->SetEnabled(false);
    EXPECT_FALSE(camera.HasImageEffects());
    s_RenderImageCalls.clear();
    device.clearTargets.clear();
    GetCameraManager().RenderCameras(0);
    EXPECT_TRUE(s_RenderImageCalls.empty());
    ASSERT_EQ(device.clearTargets.size(), 1u);
    EXPECT_EQ(device.clearTargets[0], backBuffer);
}

// A camera added from code to a game object whose effect script is already enabled takes that
// effect: the script found no camera when it registered.
TEST_F(ImageFilterFixture, ACameraAddedAfterItsEffectScriptTakesTheEffect)
{
    ScriptClass* finalEffect = ImageEffectScriptClass(false);
    scripthosttest::ScriptHostScope host;
    BuildEngineScriptClassTable();
    CameraServicesScope services;
    cameratest::ScopedScreen screen(32, 16);
    cameratest::CameraObjects cameras;
    Camera& first = cameras.Make(0);
    GameObject& go = first.GetGameObject();
    // The helper is used just to get a game object; its camera is removed again, so the script
    // below is enabled with no camera beside it. The game object stays, and so does the reference
    // to it.
    DestroyObjectHighLevel(&first, true);
    MonoBehaviour* effect = static_cast<MonoBehaviour*>(AddComponent(go, MonoBehaviour::GetTypeStatic()));
    effect->SetScriptClass(finalEffect);
    // Makes sure the behaviour really was enabled before the camera exists; otherwise it could
    // register in the usual way later and the test would show nothing.
    ASSERT_TRUE(effect->IsAddedToManager());
    Camera* camera = static_cast<Camera*>(AddComponent(go, Camera::GetTypeStatic()));
    camera->SetHDR(false);
    EXPECT_TRUE(camera->HasImageEffects());
    s_RenderImageCalls.clear();
    GetCameraManager().RenderCameras(0);
    ASSERT_EQ(s_RenderImageCalls.size(), 1u);
    EXPECT_EQ(s_RenderImageCalls[0].behaviour, effect->GetInstance());
}

TEST_F(ImageFilterFixture, AStackThatNeedsAnIntermediateRendersIntoItAndTheLastCameraCopiesItOut)
{
    cameratest::ScopedScreen screen(32, 16);
    struct Case
    {
        const char* what;
        bool force;
        int quads;
    };
    for (const Case& c : { Case{ "straight into the back buffer", false, 0 }, Case{ "through an intermediate", true, 1 } })
    {
        SCOPED_TRACE(c.what);
        cameratest::CameraObjects cameras;
        // HDR is allowed by the tier: only the cameras' own request may ask for an intermediate.
        for (int i = 0; i < 2; ++i)
        {
            Camera& camera = cameras.Make(static_cast<float>(i));
            camera.SetHDR(false);
            // One camera asks for the intermediate, yet both must draw into it: the choice is made
            // for the whole stack, not for each camera.
            camera.SetForceIntoRT(c.force && i == 0);
        }
        device.clearTargets.clear();
        device.quadTargets.clear();
        device.quads = 0;
        GetCameraManager().RenderCameras(0);
        ASSERT_EQ(device.clearTargets.size(), 2u);
        EXPECT_EQ(device.clearTargets[0], device.clearTargets[1]) << "both cameras of the stack draw into one place";
        RenderSurfaceBase* backBuffer = device.GetBackBufferColor();
        if (c.force)
        {
            ASSERT_NE(device.clearTargets[0], backBuffer);
            // The intermediate has the size of the 32 x 16 screen set up above.
            EXPECT_EQ(device.clearTargets[0]->width, 32);
            EXPECT_EQ(device.clearTargets[0]->height, 16);
        }
        else
            EXPECT_EQ(device.clearTargets[0], backBuffer);
        EXPECT_EQ(device.quads, c.quads);
        // Runs over nothing in the direct case, where no quad is drawn; with the intermediate it
        // checks the one resolving copy.
        for (RenderSurfaceBase* target : device.quadTargets)
            EXPECT_EQ(target, backBuffer) << "the resolve writes the real target";
        EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0) << "the stack gave its intermediate back";
    }
}

// A stack's first camera that keeps the image beneath it but draws into an intermediate starts
// from the final target's image: a render texture of its antialiasing is copied region to region,
// the back buffer is grabbed into a temporary that is blitted in. Clear flags 4 also clear depth
// and stencil there (3 does so itself); a camera that clears its colour copies nothing. A texture
// target needs HDR for an intermediate.
TEST_F(ImageFilterFixture, AFirstCameraThatDoesNotClearStartsFromTheFinalTargetsImage)
{
    cameratest::ScopedScreen screen(32, 16);
    struct Case
    {
        const char* what;
        bool texture;
        uint32_t clearFlags;
        // The expected number of region copies, 0 or 1. No case expects both a region copy and a
        // grab: which one is used depends on the final target.
        size_t regionCopies;
        bool grabbed;
        size_t depthStencilClears;
    };
    const Case cases[] = {
        { "a solid colour clear", false, kCameraClearSolidColor, 0, false, 0 },
        { "depth only over the back buffer", false, kCameraClearDepth, 0, true, 1 },
        { "nothing over a render texture", true, kCameraClearNothing, 1, false, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        cameratest::CameraObjects cameras;
        Camera& camera = cameras.Make(0);
        camera.SetHDR(c.texture);
        camera.SetForceIntoRT(true);
        camera.SetClearFlags(c.clearFlags);
        RenderTexture* target = c.texture ? Target() : nullptr;
        if (target != nullptr)
            camera.SetTargetTexture(target);
        device.regionCopies.clear();
        device.clearFlags.clear();
        device.grabbedInto = nullptr;
        // A camera with a target texture is rendered by the offscreen call and one without by the
        // screen call, so each case has to use its own.
        if (target != nullptr)
            GetCameraManager().RenderOffscreenCameras();
        else
            GetCameraManager().RenderCameras(0);
        ASSERT_EQ(device.regionCopies.size(), c.regionCopies);
        if (c.regionCopies != 0)
        {
            EXPECT_EQ(device.regionCopies[0].source, target->GetTextureID());
            // The copy goes from the final target into another texture, the intermediate, and not
            // the other way round.
            EXPECT_NE(device.regionCopies[0].destination, target->GetTextureID());
            EXPECT_EQ(device.regionCopies[0].region, (RectInt{ 0, 0, 8, 4 }));
        }
        EXPECT_EQ(device.grabbedInto != nullptr, c.grabbed);
        if (c.grabbed)
        {
            EXPECT_EQ(device.grab, (RectInt{ 0, 0, 32, 16 }));
        }
        // Counts the clears whose flags are exactly 6, depth and stencil without colour. The solid
        // colour case clears colour too, so its clear does not match and the count stays 0.
        EXPECT_EQ(static_cast<size_t>(std::count(device.clearFlags.begin(), device.clearFlags.end(), 6u)), c.depthStencilClears);
        EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0);
    }
}

TEST_F(ImageFilterFixture, AnOffscreenCameraClearsItsRenderTextureNotTheScreen)
{
    cameratest::ScopedScreen screen(32, 16);
    cameratest::CameraObjects cameras;
    RenderTexture* target = Target();
    Camera& offscreen = cameras.Make(0);
    offscreen.SetHDR(false);
    offscreen.SetTargetTexture(target);
    Camera& onscreen = cameras.Make(1);
    onscreen.SetHDR(false);
    // Cleared after the cameras are set up, so the two entries checked below come from the two
    // render calls, in the order they are made.
    device.clearTargets.clear();
    GetCameraManager().RenderOffscreenCameras();
    GetCameraManager().RenderCameras(0);
    ASSERT_EQ(device.clearTargets.size(), 2u);
    EXPECT_EQ(device.clearTargets[0], target->GetColorSurface());
    EXPECT_EQ(device.clearTargets[1], device.GetBackBufferColor()) << "the screen's camera makes the back buffer active again";
}

TEST_F(BlitFixture, ADeviceReloadMakesEveryCreatedRenderTextureAgain)
{
    // The device reaches the render textures through this service function, so the reload below
    // depends on its being installed.
    ASSERT_EQ(GetGfxDeviceServices().recreateAllRenderTextures, &RecreateAllRenderTextures);
    RenderTexture* created = Target();
    ASSERT_TRUE(created->Create());
    RenderTexture* notCreated = Target();
    // The active texture is the hard case: it has to be released and made again without the
    // message about releasing an active texture, and still be active afterwards.
    RenderTexture::SetActive(created);
    device.calls.clear();
    {
        LogCapture log;
        device.ReloadResources(1);
        EXPECT_FALSE(log.Contains("Releasing render texture that is set to be RenderTexture.active!"));
    }
    // One surface for two textures: a reload makes again what had been created and does not create
    // a texture that was merely described.
    EXPECT_EQ(device.Calls("CreateColorSurfaceOnDevice"), 1);
    EXPECT_TRUE(created->IsCreated());
    EXPECT_FALSE(notCreated->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), created);
}
