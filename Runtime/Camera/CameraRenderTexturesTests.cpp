// The camera's render textures on a recording null device: the render into a cubemap (its
// refusals, the faces of the mask, what it restores), the cached built-in temporaries, the depth
// texture decision and the cube operations (their refusals, the quads they draw into cube and
// flat textures).
#include "Runtime/Camera/CameraRenderTextures.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Camera/Testing/BlitTestSupport.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Textures/Cubemap.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/TestVRDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace camerarendertexturestests
{
class TargetRecordingDevice : public shadertest::ProgramDevice
{
public:
    TargetRecordingDevice() : ProgramDevice(kRendererNone) {}
    // Changes the renderer kind the device reports while it goes on recording in the same way, so
    // code that branches on the kind can be run for OpenGL or Metal without such a device.
    void SetRenderer(RendererKind kind) { m_Renderer = kind; }
    // Does not call the base method, so the call is counted by hand here. The whole binding is
    // stored before the face is filed, because ResetActiveSurfaceFlags and the target tests read
    // `bound` for the latest binding.
    void ApplyRenderTargets(const RenderTargetBinding& binding) override
    {
        Count("ApplyRenderTargets");
        bound = binding;
        faces.push_back(binding.cubemapFace);
    }
    void ImmEnd() override { Count("ImmEnd"); }
    // Files the face of the latest binding and not an argument, which ties the two calls together:
    // a reset issued before its face was bound would be filed under the earlier face, and the
    // comparison with the expected faces would fail.
    void ResetActiveSurfaceFlags() override { resetFaces.push_back(bound.cubemapFace); }
    std::vector<int32_t> resetFaces; // the bound face at each reset of the surface flags
    // One entry is added per corner, so a quad adds four and the tests expect quads * 4 entries.
    void ImmTexCoordAll(float x, float y, float z) override { coordinates.push_back({ x, y, z }); }
    // The base method runs first so that Calls("Clear") still counts the call. Flags and colour
    // are flattened into one vector of five floats, which lets a test compare a whole clear in one
    // expression; depth and stencil are not kept.
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        ProgramDevice::Clear(flags, color, depth, stencil);
        clears.push_back({ static_cast<float>(flags), color[0], color[1], color[2], color[3] });
    }
    std::vector<std::vector<float>> clears; // flags, then the colour
    // The value is -1 for a binding that names no cube face, such as a flat texture's, so tests
    // about cube faces drop the negative entries first.
    std::vector<int32_t> faces;
    std::vector<std::vector<float>> coordinates; // of every quad corner drawn
};

// Shares the recording device, the kept objects and the blit environment between the tests. The
// environment is built over the device and the objects, so it is declared after them and torn down
// explicitly before any member goes.
class CameraRenderTexturesFixture : public testing::Test
{
protected:
    void SetUp() override { environment.reset(new blittest::BlitEnvironment(device, objects)); }
    void TearDown() override { environment.reset(); }
    // Gives a 16 x 16 render texture, kept by `objects`, whose surfaces are not created yet. The
    // size matters to the cube tests: 16, 8, 4, 2, 1 makes five levels, and their expected quad
    // counts are worked out from that. The method's name hides the class Texture inside the tests,
    // so they must write ::Texture for the type.
    RenderTexture* Texture(int32_t dimension)
    {
        RenderTexture* texture = objects.Keep(Object::Produce<RenderTexture>());
        texture->SetWidth(16);
        texture->SetHeight(16);
        texture->SetDimension(dimension);
        return texture;
    }

    TargetRecordingDevice device;
    shadertest::Objects objects;
    std::unique_ptr<blittest::BlitEnvironment> environment;
    cameratest::CameraObjects cameras;
};
} // namespace camerarendertexturestests

using namespace camerarendertexturestests;

// Pairs each unusable target with the message it must log, then checks a usable cube on a device
// without cube rendering, where the refusal is expressed through the return value.
TEST_F(CameraRenderTexturesFixture, RenderToCubemapRefusesTargetsThatCannotTakeFaces)
{
    Camera& camera = cameras.Make(0);
    Cubemap* unreadable = objects.Keep(Object::Produce<Cubemap>());
    // Size and format are ones the render could take, so clearing the readable flag on the next
    // line is the one reason left for a refusal.
    ASSERT_TRUE(unreadable->InitTexture(8, 8, kTexFormatRGBA32, 0));
    unreadable->SetIsReadable(false);
    Cubemap* wrongFormat = objects.Keep(Object::Produce<Cubemap>());
    ASSERT_TRUE(wrongFormat->InitTexture(8, 8, kTexFormatRGB565, 0));
    Texture2D* plain = objects.Keep(Object::Produce<Texture2D>());
    struct Case
    {
        const char* what;
        ::Texture* target;
        const char* message;
    };
    const Case cases[] = {
        { "unreadable cubemap", unreadable, kCubemapNotReadable },
        { "cubemap of another format", wrongFormat, kCubemapUnsupportedFormat },
        { "2D render texture", Texture(kTexDim2D), kRenderTextureNotCube },
        { "2D texture", plain, kNoValidCubemapTarget },
        { "nothing", nullptr, kNoValidCubemapTarget },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        device.calls.clear();
        // Constructed inside the loop so that a message logged for an earlier case cannot satisfy
        // the check of a later one; the last two cases even expect the same text.
        LogCapture log;
        EXPECT_FALSE(RenderCameraToCubemap(camera, c.target, 0x3F));
        EXPECT_TRUE(log.Contains(c.message));
        // The render clears once per face it draws, so no Clear means the refusal came before any
        // face was started.
        EXPECT_EQ(device.Calls("Clear"), 0);
    }

    // A device that cannot render into cube faces refuses a valid target quietly.
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // The capabilities are global to the process, so the flag is kept here and put back at the end
    // for the tests that follow.
    const bool renderToCubemap = caps.hasRenderToCubemap;
    caps.hasRenderToCubemap = false;
    device.calls.clear();
    EXPECT_FALSE(RenderCameraToCubemap(camera, Texture(kTexDimCube), 0x3F));
    EXPECT_EQ(device.Calls("Clear"), 0);
    // A count above 0 would mean that a temporary was taken for the faces and not given back on
    // the refusal path.
    EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0);
    caps.hasRenderToCubemap = renderToCubemap;
}

// Bit n of the mask stands for face n: 0x05 is binary 101 and gives faces 0 and 2, 0x20 gives face
// 5. A mask of 0 is still a success that draws nothing. After each render the camera must look as
// it did before.
TEST_F(CameraRenderTexturesFixture, RenderToCubemapDrawsTheFacesOfTheMaskAndRestoresTheCamera)
{
    // A 64 x 32 screen gives the camera an implicit aspect of 64 / 32 = 2.0. That differs from the
    // 1.0 of a square cube face, so an aspect left over from the faces would show up in the check
    // below.
    cameratest::ScopedScreen screen(64, 32);
    Camera& camera = cameras.Make(0);
    camera.SetFieldOfView(40.0f);
    RenderTexture* cube = Texture(kTexDimCube);
    struct Case
    {
        int32_t mask;
        std::vector<int32_t> faces;
    };
    for (const Case& c : { Case{ 0, {} }, Case{ 0x05, { 0, 2 } }, Case{ 0x20, { 5 } } })
    {
        SCOPED_TRACE(c.mask);
        // Three records are emptied per case: the call counts for Clear, the bound faces and the
        // reset faces. Leaving one out would compare the sum of several cases with the faces of
        // one.
        device.calls.clear();
        device.faces.clear();
        device.resetFaces.clear();
        ASSERT_TRUE(RenderCameraToCubemap(camera, cube, c.mask));
        EXPECT_EQ(device.Calls("Clear"), static_cast<int>(c.faces.size()));
        // Faces bound, and the faces whose surface flags were reset.
        std::vector<int32_t> blitFaces, resetFaces;
        // Bindings without a face, recorded as -1, also happen during the render. They are left
        // out so that what remains is the sequence of copies into the cube, in order.
        for (int32_t face : device.faces)
            if (face >= 0)
                blitFaces.push_back(face);
        for (int32_t face : device.resetFaces)
            if (face >= 0)
                resetFaces.push_back(face);
        EXPECT_EQ(resetFaces, c.faces) << "each face's surface flags are reset before the copy into it";
        EXPECT_EQ(blitFaces, c.faces) << "each face is copied into its own face";
        EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 40.0f);
        EXPECT_FLOAT_EQ(camera.GetAspect(), 2.0f);
        EXPECT_EQ(camera.GetTargetTexture(), nullptr);
        // The value 2.0 alone would not prove this: a camera given an explicit aspect of 2.0 would
        // pass the check above and yet stop following its target's size.
        EXPECT_TRUE(camera.IsImplicitAspect());
        EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0);
    }
}

// A cube render texture that was never drawn into is created by the render, even of no faces.
TEST_F(CameraRenderTexturesFixture, RenderToCubemapCreatesTheRenderTextureItDrawsInto)
{
    Camera& camera = cameras.Make(0);
    RenderTexture* cube = Texture(kTexDimCube);
    ASSERT_FALSE(cube->IsCreated());
    // With a mask of 0 no face is drawn, so the creation seen on the next line cannot be a side
    // effect of binding a face.
    ASSERT_TRUE(RenderCameraToCubemap(camera, cube, 0));
    EXPECT_TRUE(cube->IsCreated());
}

namespace camerarendertexturestests
{
// What each face's render finds of the camera's field of view and its kept-aside value.
std::vector<std::pair<float, float>> s_FaceFieldsOfView;
// Registered below as a plain function with nothing but the camera passed in, hence the list at
// namespace scope. The second value is the field of view kept aside, with -1 standing for none.
void RecordFieldOfView(Camera& camera) { s_FaceFieldsOfView.emplace_back(camera.GetFieldOfView(), camera.GetSavedFieldOfView()); }
// Registers the recorder for one scope. The destructor unregisters it also when an ASSERT leaves
// the test early, so later tests that render a camera do not append to the list.
struct ScopedFieldOfViewRecorder
{
    ScopedFieldOfViewRecorder()
    {
        // Emptied before the registration, so the list holds renders made during this scope and
        // nothing older.
        s_FaceFieldsOfView.clear();
        GetGlobalCallbacks().cameraWillRender.Register(&RecordFieldOfView);
    }
    ~ScopedFieldOfViewRecorder()
    {
        GetGlobalCallbacks().cameraWillRender.Unregister(&RecordFieldOfView);
        s_FaceFieldsOfView.clear();
    }
};
} // namespace camerarendertexturestests

// The faces draw at 90 degrees with no field of view kept aside for a VR device; the camera gets
// both its own value and the kept one back, so a device letting go later still restores it.
TEST_F(CameraRenderTexturesFixture, RenderToCubemapDrawsItsFacesAtNinetyDegreesAndKeepsTheSavedFieldOfView)
{
    cameratest::ScopedScreen screen(64, 32);
    Camera& camera = cameras.Make(0);
    // The camera's own value (40), the one kept aside (55) and the one for the faces (90) all
    // differ, so a mix-up between any two of them fails a check.
    camera.SetFieldOfView(40.0f);
    camera.SetSavedFieldOfView(55.0f);
    RenderTexture* cube = Texture(kTexDimCube);
    ScopedFieldOfViewRecorder recorder;
    ASSERT_TRUE(RenderCameraToCubemap(camera, cube, 0x03));
    // Mask 0x03 picks faces 0 and 1, so the callback runs twice and two equal records are
    // expected. The second shows that the first face did not bring the camera's own values back
    // too early.
    EXPECT_EQ(s_FaceFieldsOfView, (std::vector<std::pair<float, float>>{ { 90.0f, -1.0f }, { 90.0f, -1.0f } }));
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 40.0f);
    EXPECT_FLOAT_EQ(camera.GetSavedFieldOfView(), 55.0f);
    // Plays the part of a VR device letting go after the render: the kept value of 55 must still
    // be there to replace the 40.
    camera.RestoreFieldOfView();
    EXPECT_FLOAT_EQ(camera.GetFieldOfView(), 55.0f);
}

// A forward camera with a shadowed light in view renders a depth texture for the screen-space
// shadow mask, unless it draws with a replacement shader that lights nothing.
TEST_F(CameraRenderTexturesFixture, AnUnlitReplacementShaderTakesAwayTheDepthTextureForScreenSpaceShadows)
{
    cameratest::ScopedScreen screen(64, 32);
    GraphicsSettings* settings = objects.Keep(Object::Produce<GraphicsSettings>());
    settings->ResetToDefaults();
    Shader* screenSpaceShadows = objects.MakeShader(shadertest::ShaderWith("Test/ScreenSpaceShadows", { { shadertest::SimplePass("") } }));
    // The screen-space shadow shader and the cascaded shadow setting below make the forward camera
    // want a screen-space mask, which is the reason for the depth texture here. The setting is
    // written to all three tiers so the result does not depend on the active one.
    settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderScreenSpaceShadows).m_Shader = PPtr<Shader>(screenSpaceShadows);
    for (int32_t tier = 0; tier < 3; ++tier)
        settings->GetTierSettingsForWrite(tier).useCascadedShadowMaps = true;
    QualitySettings* quality = objects.Keep(Object::Produce<QualitySettings>());
    quality->ResetToDefaults();
    quality->SetShadowDistance(40.0f);
    // Puts the global state back when the test leaves, including by the skip or an ASSERT below.
    // The members take their values at construction, so the object must exist before the managers
    // and capabilities are changed; the destructor then clears the current camera last.
    struct Slots
    {
        Object* previousSettings = GetGameManager(kGraphicsSettingsSlot);
        Object* previousQuality = GetGameManager(kQualitySettingsSlot);
        GraphicsCaps savedCaps = GetGraphicsCapabilities();
        ~Slots()
        {
            GetGraphicsCapabilities() = savedCaps;
            SetGameManager(kQualitySettingsSlot, previousQuality);
            SetGameManager(kGraphicsSettingsSlot, previousSettings);
            GetCameraManager().SetCurrentCamera(nullptr);
        }
    } slots;
    SetGameManager(kGraphicsSettingsSlot, settings);
    SetGameManager(kQualitySettingsSlot, quality);
    // The quality level's shadow switch decides whether a shadowed light asks for a depth texture,
    // so with it at 0 the two cases that expect one could not hold.
    if (quality->GetCurrent().shadows == 0)
        GTEST_SKIP() << "the default quality level casts no shadows";
    GraphicsCaps& caps = GetGraphicsCapabilities();
    caps.hasNativeShadowMap = true;
    caps.renderTextureFormatSupported[RenderTexture::kFormatDepth] = true;
    // The two replacement shaders differ in their pass's light mode: "FORWARDBASE" makes the first
    // one lit, while the second names none and counts as unlit.
    Shader* lit = objects.MakeShader(shadertest::ShaderWith("Test/LitReplacement", { { shadertest::SimplePass("", "FORWARDBASE") } }));
    Shader* unlit = objects.MakeShader(shadertest::ShaderWith("Test/UnlitReplacement", { { shadertest::SimplePass("") } }));
    Camera& camera = cameras.Make(0);
    camera.SetRenderingPath(kRenderPathForward);
    // The camera asks for no depth texture itself, so one that appears can come only from the
    // shadow mask.
    camera.SetDepthTextureMode(0);
    GetCameraManager().SetCurrentCamera(&camera);
    struct Case
    {
        const char* what;
        Shader* replacement;
        bool depth;
    };
    const Case cases[] = {
        { "no replacement", nullptr, true },
        { "a lit replacement", lit, true },
        { "an unlit replacement", unlit, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CullResults results;
        SharedLightData* light = ORVEX_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
        light->m_Shadows.m_Type = 1;
        ActiveLight record;
        record.lightData = light;
        record.castsShadows = true;
        results.activeLights.records.push_back(record);
        results.replacementShader = c.replacement;
        // Goes through the camera, which has to derive the request from the cull's lights and
        // replacement shader. The decision test further down passes a ready-made request and so
        // does not cover that step.
        camera.UpdateDepthTextures(results);
        EXPECT_EQ(GetCameraDepthTexture(camera) != nullptr, c.depth);
        // Released within the loop because the check is for a non-null pointer: a texture left
        // from the lit case would make the unlit case look as if it had rendered one.
        ReleaseCameraDepthTextures(camera);
    }
}

// The cache goes by type alone. The size and formats count at the first request for a type; later
// requests get the stored result, which may be a null from a failed creation.
TEST_F(CameraRenderTexturesFixture, ABuiltinTemporaryIsCachedPerStackEvenWhenItFails)
{
    CameraStackRenderingState state;
    {
        LogCapture log;
        // A width of 0 makes the creation fail, and the expected message repeats the type, size
        // and formats passed in.
        EXPECT_EQ(GetTemporaryBuiltinRenderTexture(state, 3, 0, 8, 0, 0, 0, 1, 0), nullptr);
        EXPECT_TRUE(log.Contains("Failed to create temporary builtin render texture (type 3 size 0x8 color format 0 depth format 0)"));
        log.Clear();
        // The size is valid this time, so a null can come only from the stored failure; the empty
        // log shows that no second attempt was made.
        EXPECT_EQ(GetTemporaryBuiltinRenderTexture(state, 3, 16, 8, 0, 0, 0, 1, 0), nullptr) << "the failure is cached";
        EXPECT_TRUE(log.Entries().empty());
    }
    RenderTexture* made = GetTemporaryBuiltinRenderTexture(state, 4, 16, 8, 24, 0, 0, 1, 0);
    ASSERT_NE(made, nullptr);
    // Asks for 32 x 32 without depth and must still get the 16 x 8 texture of the first request,
    // because both are of type 4.
    EXPECT_EQ(GetTemporaryBuiltinRenderTexture(state, 4, 32, 32, 0, 0, 0, 1, 0), made);
    EXPECT_EQ(GetTemporaryBuiltinRenderTexture(state, kBuiltinRenderTextureCurrentActive, 1, 1, 0, 0, 0, 1, 0), RenderTexture::GetActive());
    // One texture is taken: type 4. The failed type 3 holds none, and the active render texture
    // was passed through without entering the cache.
    EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 1);
    state.Release();
    EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0);
}

// Checks the decision by itself, with requests written by hand and no textures rendered. The
// results are bit masks compared for equality, so an extra bit fails a case just as a missing one
// does.
TEST_F(CameraRenderTexturesFixture, ADepthTextureIsAddedForScreenSpaceShadowsAndDroppedWhenTheGBufferHasIt)
{
    GraphicsSettings* settings = objects.Keep(Object::Produce<GraphicsSettings>());
    settings->ResetToDefaults();
    Shader* screenSpaceShadows = objects.MakeShader(shadertest::ShaderWith("Test/ScreenSpaceShadows", { { shadertest::SimplePass("") } }));
    settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderScreenSpaceShadows).m_Shader = PPtr<Shader>(screenSpaceShadows);
    for (int32_t tier = 0; tier < 3; ++tier)
        settings->GetTierSettingsForWrite(tier).useCascadedShadowMaps = true;
    Object* previousSettings = GetGameManager(kGraphicsSettingsSlot);
    SetGameManager(kGraphicsSettingsSlot, settings);
    QualitySettings* quality = objects.Keep(Object::Produce<QualitySettings>());
    quality->ResetToDefaults();
    Object* previousQuality = GetGameManager(kQualitySettingsSlot);
    SetGameManager(kQualitySettingsSlot, quality);
    ASSERT_FALSE(quality->m_QualitySettings.empty());
    // Makes level 0 current, since the loop writes each case's shadow switch into entry 0; with
    // another level current the switch would have no effect on the decision.
    quality->m_CurrentQuality = 0;
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // A copy, whereas `caps` is a reference to the global capabilities. It has to be taken before
    // the changes below to be of use for restoring them.
    const GraphicsCaps savedCaps = caps;
    caps.hasRenderingPath3 = true;
    caps.hasRenderTextures = true;
    caps.npotRenderTextureSupport = 2;

    Camera& camera = cameras.Make(0);
    struct Case
    {
        const char* what;
        int32_t path, mode;
        // The braces in the table fill this in declaration order: shadowed light, suppressed by
        // the replacement, depth from the G-buffer. So { true, true, false } is a shadowed light
        // whose mask the replacement shader does not read.
        DepthTextureRequest request;
        bool nativeShadowMaps;
        float shadowDistance;
        int32_t qualityShadows;
        // The mask may differ from the mode asked for. Depth-normals (2) asked of a deferred
        // camera gives the depth bit (1) alone, and depth (1) asked where the G-buffer supplies it
        // gives 0.
        int32_t expected;
    };
    // Of the shadow settings only the quality level's switch decides: a shadow distance of 0 or
    // a device without comparison sampling still gets the depth texture.
    const Case cases[] = {
        { "forward, no request, a shadowed light", kRenderPathForward, 0, { true, false, false }, true, 40.0f, 2, kDepthTextureDepth },
        { "forward, a shadowed light, shadow distance 0", kRenderPathForward, 0, { true, false, false }, true, 0.0f, 2, kDepthTextureDepth },
        { "forward, a shadowed light, no comparison sampling", kRenderPathForward, 0, { true, false, false }, false, 40.0f, 2, kDepthTextureDepth },
        { "forward, a shadowed light, the quality level casts no shadows", kRenderPathForward, 0, { true, false, false }, true, 40.0f, 0, 0 },
        { "forward, no request, no shadowed light", kRenderPathForward, 0, { false, false, false }, true, 40.0f, 2, 0 },
        { "forward, a replacement shader suppresses it", kRenderPathForward, 0, { true, true, false }, true, 40.0f, 2, 0 },
        { "forward, depth-normals asked", kRenderPathForward, kDepthTextureDepthNormals, { false, false, false }, true, 40.0f, 2, kDepthTextureDepthNormals },
        { "deferred, depth-normals asked", kRenderPathDeferred, kDepthTextureDepthNormals, { false, false, false }, true, 40.0f, 2, kDepthTextureDepth },
        { "deferred, the G-buffer gives depth", kRenderPathDeferred, kDepthTextureDepth, { false, false, true }, true, 40.0f, 2, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        caps.hasNativeShadowMap = c.nativeShadowMaps;
        quality->SetShadowDistance(c.shadowDistance);
        quality->m_QualitySettings[0].shadows = c.qualityShadows;
        camera.SetRenderingPath(c.path);
        camera.SetDepthTextureMode(c.mode);
        EXPECT_EQ(CalculateCameraDepthTextures(camera, c.request), c.expected);
    }
    caps = savedCaps;
    SetGameManager(kQualitySettingsSlot, previousQuality);
    SetGameManager(kGraphicsSettingsSlot, previousSettings);
}

// The camera's render asks the device whether its deferred G-buffer gives the depth: where it
// does, a deferred camera renders no depth texture of its own, even when it asks for one.
TEST_F(CameraRenderTexturesFixture, ADeferredCameraLeavesTheDepthTextureToAGBufferThatGivesIt)
{
    cameratest::ScopedScreen screen(64, 32);
    // Restores through a destructor because the ASSERT on the rendering path below can leave the
    // test early. The copy of the capabilities is made as the object is constructed, ahead of the
    // changes.
    struct Restore
    {
        GraphicsCaps savedCaps = GetGraphicsCapabilities();
        ~Restore()
        {
            GetGraphicsCapabilities() = savedCaps;
            GetCameraManager().SetCurrentCamera(nullptr);
        }
    } restore;
    GraphicsCaps& caps = GetGraphicsCapabilities();
    EXPECT_FALSE(caps.gbufferSuppliesDepth) << "no back end here has such a G-buffer";
    caps.hasRenderingPath3 = true;
    caps.renderTextureFormatSupported[RenderTexture::kFormatDepth] = true;
    Camera& camera = cameras.Make(0);
    camera.SetRenderingPath(kRenderPathDeferred);
    GetCameraManager().SetCurrentCamera(&camera);
    // The table holds for a deferred camera only. Had the camera fallen back to another path,
    // "nothing asked" would expect a depth texture for the wrong reason, so the test stops here.
    ASSERT_EQ(camera.CalculateRenderingPath(), kRenderPathDeferred);
    struct Case
    {
        const char* what;
        int32_t mode;
        bool gbufferSuppliesDepth;
        bool depth;
    };
    const Case cases[] = {
        { "nothing asked, the camera's own depth", 0, false, true },
        { "depth asked, the camera's own depth", kDepthTextureDepth, false, true },
        { "nothing asked, the G-buffer gives it", 0, true, false },
        { "depth asked, the G-buffer gives it", kDepthTextureDepth, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set on the device's capabilities and not in a request, because the camera's own update
        // has to read it from there. The mode is varied alongside to show that asking for depth
        // does not override the G-buffer.
        caps.gbufferSuppliesDepth = c.gbufferSuppliesDepth;
        camera.SetDepthTextureMode(c.mode);
        CullResults results;
        camera.UpdateDepthTextures(results);
        EXPECT_EQ(GetCameraDepthTexture(camera) != nullptr, c.depth);
        ReleaseCameraDepthTextures(camera);
    }
}

// After the depth textures an OpenGL device has the camera's own target bound again; other
// devices keep the last depth texture bound until the camera's set-up binds its target.
// A camera target takes a floating-point format for HDR, except on OpenGL ES 2 along the
// deferred path, which cannot take it there.
TEST_F(CameraRenderTexturesFixture, AnOpenGLES2DeviceRefusesHDROnlyAlongTheDeferredPath)
{
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const GraphicsCaps savedCaps = caps;
    caps.renderTextureFormatSupported[RenderTexture::kFormatARGBHalf] = true;
    Object* previousSettings = GetGameManager(kGraphicsSettingsSlot);
    // Not handed to `objects`, so the test owns the settings and frees them itself at the end.
    GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
    settings->ResetToDefaults();
    // Written to all three tiers so that the chosen format does not depend on which tier is
    // active.
    for (int32_t tier = 0; tier < 3; ++tier)
    {
        settings->GetTierSettingsForWrite(tier).useHDR = true;
        settings->GetTierSettingsForWrite(tier).hdrMode = 1;
    }
    SetGameManager(kGraphicsSettingsSlot, settings);
    struct Case
    {
        RendererKind kind;
        bool deferred;
        RenderTextureFormat format;
    };
    const Case cases[] = {
        { kRendererOpenGLES20, true, RenderTexture::kFormatDefault },
        { kRendererOpenGLES20, false, RenderTexture::kFormatARGBHalf },
        { kRendererOpenGLES3x, true, RenderTexture::kFormatARGBHalf },
        { kRendererMetal, true, RenderTexture::kFormatARGBHalf },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "renderer " << c.kind << " deferred " << c.deferred);
        device.SetRenderer(c.kind);
        EXPECT_EQ(ChooseCameraTargetFormat(true, c.deferred, true), c.format);
    }
    device.SetRenderer(kRendererNone);
    // The slot gets its earlier manager back before the settings are destroyed; in the other order
    // it would point at a freed object in between.
    SetGameManager(kGraphicsSettingsSlot, previousSettings);
    Object::DestroyAndFree(settings);
    caps = savedCaps;
}

TEST_F(CameraRenderTexturesFixture, OpenGLDevicesBindTheCamerasTargetAgainAfterItsDepthTexture)
{
    cameratest::ScopedScreen screen(64, 32);
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const GraphicsCaps savedCaps = caps;
    caps.renderTextureFormatSupported[RenderTexture::kFormatDepth] = true;
    Camera& camera = cameras.Make(0);
    camera.SetDepthTextureMode(kDepthTextureDepth);
    GetCameraManager().SetCurrentCamera(&camera); // the depth textures take the current camera's size
    RenderTexture* target = Texture(kTexDim2D);
    struct Case
    {
        RendererKind kind;
        bool targetBound;
    };
    const Case cases[] = { { kRendererOpenGLES20, true }, { kRendererOpenGLES3x, true }, { kRendererOpenGLCore, true }, { kRendererNone, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        device.SetRenderer(c.kind);
        // The current target is what an OpenGL device must have bound again. Clearing the active
        // render texture on the next line keeps the binding of the previous case from passing for
        // this one's result.
        camera.SetCurrentTargetTexture(target);
        RenderTexture::SetActive(nullptr);
        CullResults results;
        // The default request has no shadowed light and no G-buffer depth, so the depth texture
        // comes from the camera's own mode alone.
        UpdateCameraDepthTextures(camera, results, DepthTextureRequest());
        RenderTexture* depth = GetCameraDepthTexture(camera);
        ASSERT_NE(depth, nullptr);
        // Without this a target that was never created would have a null colour surface, and the
        // comparison below could succeed on two nulls.
        ASSERT_NE(target->GetColorSurface(), nullptr);
        // The device remembers its last binding, so colour surface 0 tells which texture was bound
        // last: the camera's target on the three OpenGL kinds, the depth texture on the other.
        if (c.targetBound)
            EXPECT_EQ(device.bound.color[0], target->GetColorSurface());
        else
            EXPECT_EQ(device.bound.color[0], depth->GetColorSurface());
    }
    ReleaseCameraDepthTextures(camera);
    GetCameraManager().SetCurrentCamera(nullptr);
    device.SetRenderer(kRendererNone);
    caps = savedCaps;
}

// The depth-normals texture takes the headset's depth precision; the depth texture always has 24 bits.
TEST_F(CameraRenderTexturesFixture, TheDepthNormalsTextureTakesTheHeadsetsDepthPrecision)
{
    cameratest::ScopedScreen screen(64, 32);
    GraphicsSettings* settings = objects.Keep(Object::Produce<GraphicsSettings>());
    settings->ResetToDefaults();
    Shader* depthNormals = objects.MakeShader(shadertest::ShaderWith("Test/DepthNormals", { { shadertest::SimplePass("") } }));
    // Without a shader here there would be no depth-normals texture to look at, since its pass
    // draws with this shader as the replacement.
    BuiltinShaderSettings& builtin = settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderDepthNormals);
    builtin.m_Mode = 1;
    builtin.m_Shader = PPtr<Shader>(depthNormals);
    Object* previousSettings = GetGameManager(kGraphicsSettingsSlot);
    SetGameManager(kGraphicsSettingsSlot, settings);
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const GraphicsCaps savedCaps = caps;
    caps.renderTextureFormatSupported[RenderTexture::kFormatDepth] = true;
    Camera& camera = cameras.Make(0);
    camera.SetRenderingPath(kRenderPathForward);
    // Both textures are asked for in one update, so a headset precision wrongly applied to the
    // depth texture as well would be seen in the same case.
    camera.SetDepthTextureMode(kDepthTextureDepth | kDepthTextureDepthNormals);
    GetCameraManager().SetCurrentCamera(&camera);
    struct Case
    {
        const char* what;
        bool vr;
        int32_t headsetDepth;
        int32_t expected;
    };
    const Case cases[] = {
        { "no headset", false, 0, kDepthFormat24 },
        { "a 16-bit headset", true, kDepthFormat16, kDepthFormat16 },
        { "a headset without depth", true, kDepthFormatNone, kDepthFormatNone },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An optional lets the first case run with no VR device at all. Being local to the loop
        // body, it removes the test device at the end of each case, so one case's headset never
        // reaches the next.
        std::optional<gfxtest::ScopedTestVRDevice> vr;
        if (c.vr)
        {
            vr.emplace();
            vr->device.eyeTextureDepthFormat = c.headsetDepth;
        }
        CullResults results;
        UpdateCameraDepthTextures(camera, results, DepthTextureRequest());
        RenderTexture* normals = GetCameraDepthNormalsTexture(camera);
        RenderTexture* depth = GetCameraDepthTexture(camera);
        ASSERT_NE(normals, nullptr);
        ASSERT_NE(depth, nullptr);
        EXPECT_EQ(normals->GetDepthFormat(), c.expected);
        EXPECT_EQ(depth->GetDepthFormat(), kDepthFormat24);
        ReleaseCameraDepthTextures(camera);
    }
    GetCameraManager().SetCurrentCamera(nullptr);
    caps = savedCaps;
    SetGameManager(kGraphicsSettingsSlot, previousSettings);
}

TEST_F(CameraRenderTexturesFixture, CubeOperationsRefuseWithoutTheirShadersAndASizeOneBlurCopiesNothing)
{
    RenderTexture* cube = Texture(kTexDimCube);
    // No cube shader has been added to the mapper yet, so both operations refuse: false from the
    // blend, -1 from the blur.
    EXPECT_FALSE(CubeBlend(cube, cube, cube, 0.5f));
    EXPECT_EQ(CubeBlur(cube, cube, 0, 0x3F, 0, 8, true), -1);
    // The blur worked with below was refused a moment ago, so the earlier failed lookup must not
    // be remembered; the shaders count from the moment they are added.
    for (const char* name : { "Hidden/CubeBlur", "Hidden/CubeCopy" })
        environment->mapper->mapper->AddShader(objects.MakeShader(shadertest::ShaderWith(name, { { shadertest::SimplePass("") } })), core::string(name));
    RenderTexture* one = objects.Keep(Object::Produce<RenderTexture>());
    one->SetWidth(1);
    one->SetHeight(1);
    one->SetDimension(kTexDimCube);
    // A 1 x 1 texture has no level below its top, so there is nothing to blur. That is a result of
    // 0, with no quad drawn, and not the -1 of a refusal.
    EXPECT_EQ(CubeBlur(one, cube, 0, 0x3F, 0, 8, true), 0);
    EXPECT_EQ(device.Calls("ImmEnd"), 0);
    // The shaders are present by now, so the null source alone accounts for the -1.
    EXPECT_EQ(CubeBlur(nullptr, cube, 0, 0x3F, 0, 8, true), -1);
}

// The blur and the blend take a pair of cubes or a pair of flat textures (a card probe's): a
// flat texture is one face, drawn once per level with its own coordinates, and its chain
// finishes without a face 5. Counts are quads over 16 x 16 textures: levels 1 to 4 below the
// top, per face.
TEST_F(CameraRenderTexturesFixture, CubeOperationsDrawEveryFaceOfACubeAndTheOneFaceOfAFlatTexture)
{
    for (const char* name : { "Hidden/CubeBlend", "Hidden/CubeBlur", "Hidden/CubeCopy", "Hidden/CardBlend", "Hidden/CardBlur", "Hidden/CardCopy" })
        environment->mapper->mapper->AddShader(objects.MakeShader(shadertest::ShaderWith(name, { { shadertest::SimplePass("") } })), core::string(name));
    struct Case
    {
        const char* name;
        int32_t dimension;
        uint32_t faceMask;
        int32_t firstLevel, lastLevel;
        bool finish;
        // The result is 1 when the chain was finished and 0 when it was not. Per face the finish
        // takes 1 copy, 3 blurs, 4 gathers and 4 roughness levels, 12 quads: 6 * 12 = 72 for a
        // cube, 12 for a flat texture. Mask 0x1F lacks face 5 and gives 5 * 12 = 60 with result 0.
        // Stopping at level 3 takes 1 copy, 2 blurs and 1 copy back: 6 * 4 = 24.
        int32_t quads, result;
    };
    const int32_t kAll = std::numeric_limits<int32_t>::max();
    // The first convolution blurs level 1 and copies it back; the finish copies level 1 over,
    // blurs 2 to 4, gathers levels 0, 1, 2 and 4 and draws the roughness chain into 1 to 4.
    const Case cases[] = {
        { "cube, first convolution", kTexDimCube, 0x3F, 1, 1, false, 12, 0 },
        { "flat, first convolution", kTexDim2D, 0x3F, 1, 1, false, 2, 0 },
        { "cube, finish", kTexDimCube, 0x3F, 2, kAll, true, 72, 1 },
        { "cube, finish without face 5", kTexDimCube, 0x1F, 2, kAll, true, 60, 0 },
        // Stopped at level 4 (1 x 1) the chain is done; stopped at level 3 (2 x 2) it is not, even
        // though the next level would be 1 x 1: level 1 is copied over, 2 and 3 blurred, and 3
        // copied back, with no finish.
        { "cube, finish asked with the chain stopped at its 1 x 1 level", kTexDimCube, 0x3F, 2, 4, true, 72, 1 },
        { "cube, finish asked with the chain stopped above its 1 x 1 level", kTexDimCube, 0x3F, 2, 3, true, 24, 0 },
        { "flat, finish", kTexDim2D, 0x3F, 2, kAll, true, 12, 1 },
        { "flat, no face asked for", kTexDim2D, 0, 2, kAll, true, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The textures have no mipmaps switched on, yet levels 1 to 4 are drawn: the blur takes
        // its levels from the size, 16 halving to 1 in four steps.
        RenderTexture* first = Texture(c.dimension);
        RenderTexture* second = Texture(c.dimension);
        device.faces.clear();
        device.coordinates.clear();
        EXPECT_EQ(CubeBlur(first, second, 0, c.faceMask, c.firstLevel, c.lastLevel, c.finish), c.result);
        // An ASSERT, because the corner checks below rely on the list being made of whole quads,
        // four entries each, when they use i % 4.
        ASSERT_EQ(device.coordinates.size(), static_cast<size_t>(c.quads) * 4u);
        for (size_t i = 0; i < device.coordinates.size(); ++i)
        {
            const std::vector<float>& t = device.coordinates[i];
            // A point on the surface of the cube from -1 to 1 has at least one coordinate of
            // magnitude 1 and none above it, so the largest magnitude is 1 whichever face the
            // corner belongs to.
            if (c.dimension == kTexDimCube)
                EXPECT_FLOAT_EQ(std::max({ std::fabs(t[0]), std::fabs(t[1]), std::fabs(t[2]) }), 1.0f) << "a direction onto a face, corner " << i;
            else
            {
                // The corners (0, 0), (0, 1), (1, 1), (1, 0) of the texture itself.
                const float expected[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
                EXPECT_EQ(t[0], expected[i % 4][0]) << "corner " << i;
                EXPECT_EQ(t[1], expected[i % 4][1]) << "corner " << i;
                EXPECT_EQ(t[2], 0.0f);
            }
        }
        if (c.dimension == kTexDim2D)
        {
            for (int32_t face : device.faces)
                EXPECT_EQ(face, -1) << "a flat target is bound without a face";
        }
    }

    // A cube and a flat texture are never mixed: each would be bound to a sampler of the other kind.
    RenderTexture* cube = Texture(kTexDimCube);
    RenderTexture* flat = Texture(kTexDim2D);
    device.coordinates.clear();
    EXPECT_EQ(CubeBlur(cube, flat, 0, 0x3F, 1, 1, false), -1);
    EXPECT_EQ(CubeBlur(flat, cube, 0, 0x3F, 1, 1, false), -1);
    // The two sources match here and the destination is the odd one out, so the kind of the
    // destination is checked as well.
    EXPECT_FALSE(CubeBlend(cube, cube, flat, 1.0f));
    EXPECT_FALSE(CubeBlend(flat, flat, cube, 1.0f));
    // The refusals have to come before any drawing; checked once, over all four calls.
    EXPECT_TRUE(device.coordinates.empty());
    // A blend draws every level of its destination: one quad per level of a flat texture with
    // mips, six of a cube's.
    flat->SetUseMipMap(true);
    EXPECT_TRUE(CubeBlend(flat, flat, flat, 1.0f));
    // The blend goes by the levels its destination has, unlike the blur: with mipmaps on, 16 x 16
    // has five levels, so a flat texture takes 5 quads of 4 corners, 20 entries.
    EXPECT_EQ(device.coordinates.size(), 5u * 4u);
    device.coordinates.clear();
    cube->SetUseMipMap(true);
    EXPECT_TRUE(CubeBlend(cube, cube, cube, 1.0f));
    // Five levels of six faces are 30 quads and 120 corners; the list was emptied after the flat
    // blend, whose 20 entries would otherwise be counted too.
    EXPECT_EQ(device.coordinates.size(), 5u * 6u * 4u);
}

// Where the device asks tiled GPUs to clear what they would load, each face quad of a cube
// operation first clears its face to (1, 0, 0, 0), colour only; elsewhere nothing is cleared.
TEST_F(CameraRenderTexturesFixture, CubeFaceQuadsClearTheirFaceFirstWhereTheDeviceAsks)
{
    environment->mapper->mapper->AddShader(objects.MakeShader(shadertest::ShaderWith("Hidden/CubeBlend", { { shadertest::SimplePass("") } })),
                                           core::string("Hidden/CubeBlend"));
    GraphicsCapabilities::GL& gl = GetGraphicsCapabilities().gl;
    // Copies just the GL part of the capabilities, the one part this test changes.
    const GraphicsCapabilities::GL saved = gl;
    struct Case
    {
        const char* name;
        bool adreno, tiled;
        size_t clears;
    };
    const Case cases[] = {
        { "neither", false, false, 0u },
        { "invalidating on load", true, false, 6u },
        { "clearing on load", false, true, 6u },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Either of the two flags is enough to ask for the clear, so each is switched on by
        // itself, and the first case has both off.
        gl.needsAdrenoTargetWorkaround = c.adreno;
        gl.needsTiledGPUClearWorkaround = c.tiled;
        RenderTexture* cube = Texture(kTexDimCube);
        device.clears.clear();
        device.coordinates.clear();
        EXPECT_TRUE(CubeBlend(cube, cube, cube, 1.0f));
        // This cube has no mipmaps, so the blend draws one level: six quads, 24 corners. The
        // number of quads is the same in all three cases, which shows that the flags add clears
        // and leave the drawing alone.
        EXPECT_EQ(device.coordinates.size(), 6u * 4u);
        ASSERT_EQ(device.clears.size(), c.clears);
        // The first of the five floats holds the clear flags, where 1 is colour alone; a clear
        // that also took depth or stencil would have a different value there.
        for (const std::vector<float>& clear : device.clears)
            EXPECT_EQ(clear, (std::vector<float>{ 1.0f, 1.0f, 0.0f, 0.0f, 0.0f })) << "colour only, (1, 0, 0, 0)";
    }
    gl = saved;
}
