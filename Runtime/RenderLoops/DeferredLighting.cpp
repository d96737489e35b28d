/*
 * Shades a camera's G-buffer one light at a time and gathers its reflections, drawing each light
 * or probe as a volume mesh or a screen quad and using stencil bits to pick the pixels it touches.
 * PlanDeferredLight and PlanReflectionProbeBox choose culling, depth and stencil states without
 * touching the device; the render functions then carry those choices out. PrepareDeferredLights
 * fills the list that RenderDeferredLighting draws, and ReleaseDeferredLights gives back its
 * shadow jobs. RenderDeferredReflections fills a temporary texture that
 * CompositeDeferredReflections draws into the lit target. Device state, the global shader context
 * and the passed material are shared by these steps, so their order matters.
 */
#include "Runtime/RenderLoops/DeferredLighting.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/RenderLoops/ObjectShaderState.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shadows/CameraShadowMapCache.h"
#include "Runtime/Shadows/ForwardShadows.h"
#include "Runtime/Shadows/ShadowMaps.h"
#include "Runtime/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

using namespace renderjob_detail;
using namespace deferredstate;

namespace deferredlighting_detail
{

// Index i here belongs to index i of s_LightMeshes. PlanDeferredLight hands out the same strings
// and GetLightMesh compares them by text, so a name changed in one place only would leave its
// lights undrawn.
const char* const kLightMeshNames[3] = { "icosahedron.fbx", "icosphere.fbx", "pyramid.fbx" };
// IDs instead of pointers let LoadLightMeshes notice that a mesh has gone and fetch it again.
int32_t s_LightMeshes[3] = { 0, 0, 0 }; // instance IDs; 0 none
// While this is null, RenderDeferredReflections works with the probe list as it was constructed.
DeferredReflectionProbeQuery s_ProbeQuery = nullptr;
// The result of one cookie lookup, kept between lights by GetDeferredDefaultSpotCookie.
struct DefaultSpotCookie
{
    // True only when the lookup found a cookie; a lookup without one leaves it false, so the next
    // call asks again.
    bool lookedUp = false;
    int32_t settingsID = 0; // the render settings it was looked up in
    int32_t instanceID = 0; // 0 none
};
DefaultSpotCookie s_DefaultSpotCookie;
// Registers the function that empties the cookie cache, so that an ID found before the clean-up is
// not used after it.
const StaticInitCleanupRegistration s_DefaultSpotCookieCleanup(nullptr, &CleanupDeferredDefaultSpotCookie, 0);

// Front and back faces get the same test and operations, which the marking needs because it draws
// both. The last three arguments run pass, fail, depth fail; they share one type, so swapping them
// would compile without a word.
StencilStateDesc MakeStencil(uint8_t readMask, uint8_t writeMask, uint8_t compare, uint8_t pass, uint8_t fail, uint8_t depthFail)
{
    StencilStateDesc d;
    d.stencilEnable = 1;
    d.readMask = readMask;
    d.writeMask = writeMask;
    d.stencilFuncFront = d.stencilFuncBack = compare;
    d.stencilPassOpFront = d.stencilPassOpBack = pass;
    d.stencilFailOpFront = d.stencilFailOpBack = fail;
    d.stencilZFailOpFront = d.stencilZFailOpBack = depthFail;
    return d;
}

// Only the enable flag is set; the other fields keep the descriptor's defaults.
StencilStateDesc DisabledStencil()
{
    StencilStateDesc d;
    d.stencilEnable = 0;
    return d;
}

// The device's global reference bits are joined to the plan's. The stencil test masks both the
// reference and the stored value with the read mask, so added bits outside that mask do not change
// its outcome.
void ApplyStencil(GfxDevice& device, const LightStencil& stencil)
{
    device.SetStencilState(device.CreateStencilState(stencil.desc), stencil.reference | device.GetGlobalStencilRefBits());
}

// Depth writes stay off: the depth buffer describes the scene's surfaces, and a light volume
// written into it would spoil the test of every later light or probe.
void ApplyRasterAndDepth(GfxDevice& device, int32_t cullMode, uint8_t depthFunc)
{
    RasterStateDesc raster;
    raster.cullMode = cullMode;
    device.SetRasterState(device.CreateRasterState(raster));
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = depthFunc;
    device.SetDepthState(device.CreateDepthState(depth));
}

// Replaces the whole blend state with the defaults plus this mask, not only the mask. A material
// pass that needs its own blending therefore has to be set after this call.
void SetColourWrites(GfxDevice& device, uint8_t mask)
{
    BlendStateDesc blend;
    blend.renderTarget[0].writeMask = mask;
    device.SetBlendState(device.CreateBlendState(blend));
}

// The marking: no colour, no culling, LessEqual without writes, the stencil-write pass.
void SetupVolumeMarking(GfxDevice& device, GlobalShaderContext& context, const LightStencil& marking)
{
    if (Material* write = Material::GetStencilWriteMaterial()) // made once, kept for the process
        write->SetPass(0, context, 0);
    // The states come after SetPass so that they hold for the marking draw whatever the pass
    // itself set.
    SetColourWrites(device, 0);
    // With culling off both faces of the volume reach the stencil, and each depth failure inverts
    // the mark. A surface inside the volume fails only against the back face and is flipped once;
    // a surface in front fails against both and is flipped back; a surface behind fails against
    // neither. Only surfaces inside end up marked.
    ApplyRasterAndDepth(device, kCullOff, kCompareLessEqual);
    ApplyStencil(device, marking);
}

// 15 turns on all four colour channels, undoing the mask of 0 that SetupVolumeMarking leaves.
void RestoreColorWrites(GfxDevice& device) { SetColourWrites(device, 15); }

void DrawMesh(GfxDevice& device, Mesh* mesh, const Matrix4x4f& world)
{
    // A null mesh draws nothing; RenderDeferredReflections leans on this when the cube resource is
    // not found.
    if (mesh != nullptr)
        DrawMeshNowWithMatrix(device, 0xFFFFFFFFu, *mesh, world, -1);
}

// The light's own data decides where it exists; the type in the record is the fallback, so a plan
// can be made for a record without data.
int32_t RecordLightType(const ActiveLight& light) { return light.lightData != nullptr ? light.lightData->m_Type : light.type; }

// The light's shape: a sphere, a pyramid, or the quad over its screen rectangle.
void DrawLightShape(GfxDevice& device, Camera& camera, const ActiveLight& light, const DeferredLightPlan& plan)
{
    // Dereferenced unchecked: RenderDeferredLight has already returned for a light without data.
    const SharedLightData& data = *light.lightData;
    const int32_t type = data.m_Type;
    const float range = type == kLightArea ? data.m_AreaLightRange : data.m_Range;
    if (!plan.asQuad && type == kLightPoint)
    {
        Matrix4x4f world;
        // A light of range 5 gives a uniform scale of 5 about its position. Its rotation is left
        // out, since turning a sphere changes nothing.
        world.SetTranslationRotationScale(data.GetWorldPosition(), Quaternionf(0, 0, 0, 1), Vector3f(range, range, range));
        DrawMesh(device, GetLightMesh(plan.meshName), world);
        return;
    }
    if (!plan.asQuad && type == kLightSpot)
    {
        // Range divided by the cotangent is half the pyramid's width at its far end: range 10 and
        // cotangent 2 scale x and y by 5 and z by 10. A cotangent of 0 counts as 1 to avoid
        // dividing by zero.
        const float c = data.m_SpotCotangent != 0.0f ? data.m_SpotCotangent : 1.0f;
        Matrix4x4f world = data.m_LightToWorld;
        const float scale[3] = { range / c, range / c, range };
        // Scaling the first three columns equals multiplying by a scale matrix on the right. The
        // fourth column, the position, is untouched, so the shape stays anchored at the light.
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 4; ++row)
                world.Get(row, column) *= scale[column];
        DrawMesh(device, GetLightMesh(plan.meshName), world);
        return;
    }
    // A device that draws both eyes in one pass gets the quad of each eye's rectangle.
    const float z = camera.GetProjectionNear() * 1.001f;
    DrawLightQuad(device, camera, light.screenRects[0], z);
    if (device.GetStereoSinglePass() != 0)
        DrawLightQuad(device, camera, light.screenRects[1], z);
}

// The current quality level draws shadows.
bool DeferredShadowsOn()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    // Missing quality settings count as shadows off.
    return quality != nullptr && quality->GetCurrent().shadows != 0;
}

// The value stays in the global context after the draw, so code that needs another one, as with
// _LightAsQuad, has to set it again before its own pass.
void SetGlobalVector(GlobalShaderContext& context, const char* name, float x, float y, float z, float w)
{
    const float v[4] = { x, y, z, w };
    context.properties.SetVector(FastPropertyName::IndexOf(name), v);
}
} // namespace deferredlighting_detail

using namespace deferredlighting_detail;

// ---- Plans ---------------------------------------------------------------------------------------
float GetLightScreenSize(const ActiveLight& light) { return std::max(light.screenRects[0].width, light.screenRects[0].height); }

// Only the marking bit is writable, so inverting it cannot disturb the other bits the G-buffer
// left in the stencil. Without excluded layers the compare is Always and the reference plays no
// part.
LightStencil MakeVolumeMarkingStencil(uint32_t excludedLayerBits, int32_t referenceBase)
{
    LightStencil s;
    // Outside the lit layers the marks are not made: their pixels stay unlit.
    s.desc = MakeStencil(0xFF, kGBufferStencilMarking, excludedLayerBits != 0 ? kCompareNotEqual : kCompareAlways, kStencilKeep, kStencilKeep,
                         kStencilInvert);
    // Adding joins the bits only while the excluded ones do not overlap the base: base 0xC0 and
    // excluded 0x20 give 0xE0.
    s.reference = referenceBase + static_cast<int32_t>(excludedLayerBits);
    return s;
}

// Works from its arguments alone and touches no device state. The light's relation to the near and
// far planes picks the shape and the face that is drawn, and the lighting mode picks the passes
// and the stencil values.
DeferredLightPlan PlanDeferredLight(const ActiveLight& light, int32_t lightingMode, uint32_t excludedLayerBits, bool hdr)
{
    DeferredLightPlan plan;
    const int32_t type = RecordLightType(light);
    const bool local = type == kLightSpot || type == kLightPoint;
    const bool nearPlane = light.touchesNearPlane, farPlane = light.touchesFarPlane;
    // An area light has no volume mesh: its one shape is the screen quad, and it is lit as one.
    plan.asQuad = type == kLightDirectional || (nearPlane && farPlane) || !local;
    // Counting flips needs both faces of the volume, so a light that touches the near or far
    // plane, where a face may be clipped, goes without marks. A pass also clears the marks it
    // reads, so a second pass would find none.
    plan.volumeMarking = lightingMode == 0 && local && !nearPlane && !farPlane;
    // Excluded layer bits join the mask but not the reference, so a pixel carrying one of them
    // fails. In mode 0 with excluded bits 0x20 the mask is 0xA0 and the reference 0x80: a stored
    // 0x80 passes and 0xA0 is turned away.
    const uint8_t readMask = static_cast<uint8_t>((lightingMode == 1 ? 0xC0u : 0x80u) + excludedLayerBits);
    int32_t references[2] = { 128, 128 };
    if (lightingMode == 0)
        plan.passCount = 1;
    else if (lightingMode == 1)
    {
        plan.passCount = 1;
        references[0] = 192;
    }
    else
    {
        plan.passCount = 2;
        references[0] = 192;
        references[1] = 128;
    }
    for (int32_t i = 0; i < plan.passCount; ++i)
    {
        LightStencil& s = plan.passes[i];
        if (plan.volumeMarking)
        {
            // Drawing the light clears the marks it reads.
            s.desc = MakeStencil(static_cast<uint8_t>(readMask + kGBufferStencilMarking), kGBufferStencilMarking, kCompareEqual, kStencilZero, kStencilZero,
                                 kStencilZero);
            // A pixel has to carry the mark as well as the lit bit. The write mask is the marking
            // bit alone, so zeroing on pass, fail and depth fail clears the mark and leaves the
            // rest for the next light.
            s.reference = references[i] + static_cast<int32_t>(kGBufferStencilMarking);
        }
        else
        {
            // The write mask is open, but every operation is Keep, so this state tests and changes
            // nothing.
            s.desc = MakeStencil(readMask, 0xFF, kCompareEqual, kStencilKeep, kStencilKeep, kStencilKeep);
            s.reference = references[i];
        }
    }
    if (plan.volumeMarking)
        plan.marking = MakeVolumeMarkingStencil(excludedLayerBits, 0xC0);
    if (local && nearPlane && !farPlane)
    {
        // The near plane may cut the front faces away, so the back faces are drawn instead.
        // Greater then shades the pixels whose surface lies in front of the volume's far side.
        plan.cullMode = kCullFront;
        plan.depthFunc = kCompareGreater;
    }
    else
    {
        // Front faces with LessEqual shade surfaces at or behind the volume's near side. Touching
        // only the far plane does no harm here, since the faces it may clip are the culled ones.
        plan.cullMode = kCullBack;
        plan.depthFunc = kCompareLessEqual;
    }
    // RenderDeferredLight copies these to the material when it may set the blend.
    // CompositeDeferredReflections picks the same pairs from hdr, and the two have to stay in step
    // for lights and reflections to combine alike.
    plan.srcBlend = hdr ? 1.0f : 2.0f;
    plan.dstBlend = hdr ? 1.0f : 0.0f;
    // A point light whose rectangle is 0.3 wide and 0.1 high has size 0.3 and gets the icosphere;
    // at exactly 0.25 it gets the icosahedron. Directional and area lights are quads, so only spot
    // lights reach the pyramid.
    if (!plan.asQuad)
        plan.meshName = type == kLightPoint ? (GetLightScreenSize(light) > 0.25f ? "icosphere.fbx" : "icosahedron.fbx") : "pyramid.fbx";
    return plan;
}

// Treats the box as a sphere along the view direction. With near 0.3 and far 100, distance 5 and
// radius 2 span 3 to 7, which crosses neither plane, so the box is marked; distance 1 and radius 2
// span -1 to 3, which crosses the near one.
ProbeBoxPlan PlanReflectionProbeBox(float distanceAlongView, float radius, float nearPlane, float farPlane)
{
    ProbeBoxPlan plan;
    const float nearSide = distanceAlongView - radius, farSide = distanceAlongView + radius;
    // The far limit is drawn in slightly: with a far plane of 1000, a box reaching 999 already
    // counts as crossing.
    const bool crossesFar = farPlane * 0.999f <= farSide;
    plan.crossesNear = nearPlane >= nearSide;
    plan.fullScreen = crossesFar && plan.crossesNear;
    // The remaining fields keep their defaults here, so a caller has to check fullScreen before it
    // uses them.
    if (plan.fullScreen)
        return plan;
    plan.marking = !plan.crossesNear && !crossesFar;
    // A box that crosses only the far plane takes the lights' state, never what an earlier probe
    // or the default reflection left behind.
    plan.cullMode = plan.crossesNear ? kCullFront : kCullBack;
    plan.depthFunc = plan.crossesNear ? kCompareGreater : kCompareLessEqual;
    if (plan.marking)
    {
        // 144 is 0x90, so both bits must be set, and only 0x10 is cleared. That bit has to be the
        // kGBufferStencilMarking that the marking draw inverts, or the box would find no marks.
        plan.stencil.desc = MakeStencil(0x90, 0x10, kCompareEqual, kStencilZero, kStencilZero, kStencilZero);
        plan.stencil.reference = 144;
    }
    else
    {
        plan.stencil.desc = MakeStencil(0x80, 0xFF, kCompareEqual, kStencilKeep, kStencilKeep, kStencilKeep);
        plan.stencil.reference = 128;
    }
    return plan;
}

void SetDeferredReflectionProbeQuery(DeferredReflectionProbeQuery query) { s_ProbeQuery = query; }
DeferredReflectionProbeQuery GetDeferredReflectionProbeQuery() { return s_ProbeQuery; }

// Probes are drawn in list order and later ones blend over earlier ones, so the most important
// come last. Equal probes keep the order of the query because the sort is stable.
void SortDeferredReflectionProbes(dynamic_array<DeferredReflectionProbe>& probes)
{
    std::stable_sort(probes.begin(), probes.end(), [](const DeferredReflectionProbe& a, const DeferredReflectionProbe& b) {
        if (a.importance != b.importance)
            return a.importance < b.importance;
        // At equal importance the larger box goes first and a smaller one inside it stays visible:
        // extents (2, 1, 1) give 6 and go before (1, 1, 1) with 3. The comparison has to be
        // strict, as the sort requires.
        return Dot(a.extents, a.extents) > Dot(b.extents, b.extents);
    });
}

// ---- Meshes ----------------------------------------------------------------------------------
void LoadLightMeshes()
{
    for (int i = 0; i < 3; ++i)
    {
        // A mesh that is still alive is kept, one given to SetLightMesh included; only empty or
        // dead entries go to the resource lookup.
        if (s_LightMeshes[i] != 0 && Object::IDToPointer(s_LightMeshes[i]) != nullptr)
            continue;
        Object* found = FindBuiltinResource(GetBuiltinResources(), Mesh::GetTypeStatic(), core::string(kLightMeshNames[i]));
        // A failed lookup stores 0, so the next call tries again.
        s_LightMeshes[i] = found != nullptr ? found->GetInstanceID() : 0;
    }
}

Mesh* GetLightMesh(const char* name)
{
    // Quads have no mesh name, so null is an ordinary argument; an unknown name gives null as
    // well.
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < 3; ++i)
        if (std::string(kLightMeshNames[i]) == name)
            return PPtr<Mesh>::Dereference(s_LightMeshes[i]);
    return nullptr;
}

// An unknown name is ignored. A null mesh empties the entry, and the next LoadLightMeshes fills it
// with the built-in mesh again.
void SetLightMesh(const char* name, Mesh* mesh)
{
    for (int i = 0; i < 3; ++i)
        if (std::string(kLightMeshNames[i]) == name)
            s_LightMeshes[i] = mesh != nullptr ? mesh->GetInstanceID() : 0;
}

// ---- Drawing ---------------------------------------------------------------------------------
void DrawLightQuad(GfxDevice& device, Camera& camera, const Rectf& rect, float z)
{
    // The rectangle is in viewport units, (0, 0, 1, 1) being the whole view. The corners run
    // clockwise with y up; the quads are drawn with back faces culled, so the reverse order would
    // make them vanish.
    const Vector2f corners[4] = { { rect.x, rect.y }, { rect.x, rect.y + rect.height }, { rect.x + rect.width, rect.y + rect.height }, { rect.x + rect.width, rect.y } };
    device.ImmBegin(kPrimitiveQuads, 0xFFFFFFFFu);
    for (const Vector2f& c : corners)
    {
        // Each corner carries its camera-space point as the texture coordinate, so the
        // interpolated value gives the shader a view position for each pixel of the quad.
        const Vector3f p = camera.ViewportToCameraPoint(Vector3f(c.x, c.y, z));
        device.ImmTexCoord(0, p.x, p.y, p.z);
        // The orthographic matrices look down -z like the camera: a depth of z in front of it.
        device.ImmVertex(c.x, c.y, -z);
    }
    device.ImmEnd();
}

// Sets the light's matrix and constants, then its shadows, then binds the target, marks the volume
// and draws the passes. A shadow map may be drawn into a target of its own on the way, so the
// accumulation target has to be bound after that step.
void RenderDeferredLight(Camera& camera, const ActiveLight& light, Material& material, int32_t materialPass, const DeferredLightingTargets& targets,
                         const Vector4f& fade, const LayerStencilTable& table, bool setBlend, bool allowCullOverride, CullResults* shadowResults,
                         const PreparedLight* prepared, bool leftOverReceivers)
{
    if (light.lightData == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    GlobalShaderContext& context = GetGlobalShaderContext();
    const SharedLightData& data = *light.lightData;
    const int32_t mode = GetDeferredLightingMode(light);
    // A culling mask of 0 in the record counts as unset, and the mask of the light's data is used.
    const uint32_t excluded = ExcludedLayerStencilBits(table, light.cullingMask != 0 ? light.cullingMask : data.m_CullingMask);
    const DeferredLightPlan plan = PlanDeferredLight(light, mode, excluded, targets.hdr);
    if (!plan.asQuad && GetLightMesh(plan.meshName) == nullptr)
    {
        // A required mesh is missing from the resources: say so once, draw the others.
        static std::set<std::string> s_Reported;
        // insert reports true only the first time a name goes in, and the set is static, so each
        // missing mesh is logged once per process.
        if (s_Reported.insert(plan.meshName).second)
            ErrorString((std::string("The light mesh \"") + plan.meshName + "\" is missing; lights that need it are not drawn.").c_str());
        return;
    }

    // Light matrix: point lights their world-to-light, spot lights the cookie projection,
    // directional lights the cookie tiling; area lights keep the last one.
    static const int worldToLight = BuiltinMatrix("orvex_WorldToLight");
    const Matrix4x4f& w = data.m_WorldToLight;
    if (data.m_Type == kLightPoint)
        SetBuiltinMatrix(device, worldToLight, w);
    else if (data.m_Type == kLightSpot)
    {
        // The perspective's w is the negated depth ahead of the light: the flip by -0.5 then
        // puts the light's +x and +y at the cookie's +u and +v, and a point behind the light
        // has w > 0.
        Matrix4x4f bias, scale, perspective;
        bias.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        perspective.SetPerspectiveCotan(data.m_SpotCotangent, 0.0f, data.m_Range);
        // On the cone's +x edge x/w is -1, and -1 * -0.5 + 0.5 gives u = 1; on the axis u is 0.5.
        SetBuiltinMatrix(device, worldToLight, bias * scale * perspective * w);
    }
    else if (data.m_Type == kLightDirectional)
    {
        Matrix4x4f bias, scale;
        bias.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        // One tile is as wide as the cookie size, centred on the light: size 10 gives a scale of
        // 0.1, so a point 5 units to the side lands at 0.5 + 0.5 = 1. A size of 0 counts as 1. The
        // z scale of 0 drops the distance along the light.
        const float s = data.m_CookieSize != 0.0f ? 1.0f / data.m_CookieSize : 1.0f;
        scale.SetScale(Vector3f(s, s, 0.0f));
        SetBuiltinMatrix(device, worldToLight, bias * scale * w);
    }
    static const FastPropertyName cookie("_LightTexture0"), attenuation("_LightTextureB0"), srcBlend("_SrcBlend"), dstBlend("_DstBlend"),
        shadowMapTexture("_ShadowMapTexture");
    Texture* cookieTexture = data.m_HasCookie ? static_cast<Texture*>(data.m_Cookie) : nullptr;
    // A light of whatever type without a cookie gets the default one, which may itself be null. It
    // is set for each light because the shared material would otherwise keep the previous light's
    // cookie.
    if (cookieTexture == nullptr)
        cookieTexture = GetDeferredDefaultSpotCookie();
    material.SetTexture(cookie, cookieTexture);
    material.SetTexture(attenuation, GetAttenuationTexture());
    const Vector3f position = data.GetWorldPosition();
    const float range = data.m_Type == kLightArea ? data.m_AreaLightRange : data.m_Range;
    const Vector3f direction = data.GetForward();
    SetGlobalVector(context, "_LightAsQuad", plan.asQuad ? 1.0f : 0.0f, 0, 0, 0);
    // w is one over the squared range, so a squared distance times w reaches 1 at the range: range
    // 5 gives 0.04. A range of 0 sends 0 instead of dividing.
    SetGlobalVector(context, "_LightPos", position.x, position.y, position.z, range != 0.0f ? 1.0f / (range * range) : 0.0f);
    SetGlobalVector(context, "_LightDir", direction.x, direction.y, direction.z, 0.0f);
    const ColorRGBA& colour = data.m_FinalColor;
    SetGlobalVector(context, "_LightColor", colour.r, colour.g, colour.b, colour.a);
    // The light's shadow state when it has a map this render (its keywords, constants and the
    // global map: a directional light's mask or compared map, a spot light's compared map, a
    // point light's cube, read at the G-buffer's rebuilt positions); else none.
    bool shadowed = false;
    // A map drawn here for this light alone goes back to the pool after it.
    RenderTexture* drawnForThisLight = nullptr;
    // The prepared entry has to be the one for this very record, compared by address. A call
    // without results or without an entry draws the light unshadowed.
    if (shadowResults != nullptr && prepared != nullptr && prepared->light == &light && DeferredShadowsOn())
    {
        // The shadow step starts from the camera's view and no stencil test, whatever the light
        // before it left.
        device.SetViewMatrix(camera.GetWorldToCameraMatrix());
        LightStencil noStencil;
        noStencil.desc = DisabledStencil();
        ApplyStencil(device, noStencil);
        // A cached map wins; the job is used only when there is none, matching
        // PrepareDeferredLights, which starts a job only for a light the cache does not know.
        const CameraShadowMapRecord* record = prepared->cachedShadowMap;
        CameraShadowMapRecord drawn;
        if (record == nullptr && prepared->shadowJob != nullptr)
            device.ResetActiveSurfaceFlags();
        if (record == nullptr && prepared->shadowJob != nullptr &&
            RenderLightShadowMap(camera, *shadowResults, prepared->index, *prepared->shadowJob, context, drawn))
        {
            record = &drawn;
            // Kept for the forward loop of the left-overs (and a stereo camera's other eye); a
            // directional light's map without cascades is not, since the forward loop draws its
            // own there.
            const GraphicsSettings* graphics = GetGraphicsSettings();
            // Missing graphics settings count as no cascades.
            const bool cascades = graphics != nullptr && graphics->GetCurrentTierSettings().useCascadedShadowMaps;
            const bool keep = camera.GetStereoEnabled() || (leftOverReceivers && !(data.m_Type == kLightDirectional && !cascades));
            CameraShadowMapCache& cache = camera.GetShadowMapCache();
            // Either the cache holds the map or drawnForThisLight does, never both; otherwise the
            // map would go back to the pool while the cache still offered it. A refused insert
            // therefore falls to the else branch.
            if (keep && cache.Insert(prepared->index, drawn))
                record = cache.Find(prepared->index);
            else
                drawnForThisLight = drawn.shadowMap;
        }
        shadowed = SetupLightShadowsFromRecord(camera, *shadowResults, prepared->index, record, context);
        if (shadowed)
            material.SetTexture(shadowMapTexture, record->shadowMap);
        // The light's shapes draw with the camera's winding, whatever the last caster left.
        device.SetOddNegativeScale(false);
    }
    if (!shadowed)
    {
        // No shadow texture: neither the material nor the shader state keeps the map of a light
        // drawn before this one (the state goes back to its own default, the white texture).
        ClearShadowKeywords(context);
        material.SetTexture(shadowMapTexture, nullptr);
        context.properties.SetTexture(shadowMapTexture, GetWhiteTexture());
    }
    // The light's kind selects its program: the volume and quad shapes alone cannot tell a
    // directional light from a point light seen from inside.
    static const int32_t kindKeywords[3] = { ShaderKeywordRegistry::FindOrAdd("SPOT"), ShaderKeywordRegistry::FindOrAdd("DIRECTIONAL"),
                                             ShaderKeywordRegistry::FindOrAdd("POINT") };
    // The keywords live in the shared context, so all three are cleared before at most one is
    // enabled.
    for (int32_t k : kindKeywords)
        context.keywords.Disable(k);
    // The type indexes the array directly, so SPOT, DIRECTIONAL, POINT must stay in the order of
    // the light type values. An area light falls outside the range and enables none.
    if (data.m_Type >= kLightSpot && data.m_Type <= kLightPoint)
        context.keywords.Enable(kindKeywords[data.m_Type]);

    // The accumulation target with the depth surface (the camera target's when none is given);
    // skipped when they are already bound, unless batching is off (render jobs may have bound
    // others meanwhile).
    RenderSurfaceBase* colourSurface = targets.accumulation != nullptr ? targets.accumulation->GetColorSurface() : nullptr;
    if (colourSurface != nullptr)
    {
        RenderSurfaceBase* depth = targets.depth != nullptr ? targets.depth : deferredpath::CameraTargetDepth(camera, device);
        if (context.batchingOff || device.GetActiveColorTarget(0) != colourSurface || device.GetActiveDepthTarget() != depth)
        {
            SetRenderTargetsFromSurfaces(device, 1, &colourSurface, depth, 0, -1, 0, 0);
            device.SetViewport(RectInt{ 0, 0, targets.accumulation->GetDataWidth(), targets.accumulation->GetDataHeight() });
        }
    }

    std::unique_ptr<GfxDeviceMatrixScope> ortho;
    if (plan.asQuad)
    {
        // An inverted projection turns the quad's winding round, and the plan's back-face culling
        // would then drop it. Setting kCullUnknown after the passes lifts the override.
        if (allowCullOverride && device.GetInvertProjectionMatrix())
            device.SetCullModeOverride(kCullOff);
        // Held through a pointer because only quads need the scope and it has to end before the
        // function does, at the reset below.
        ortho.reset(new GfxDeviceMatrixScope(device));
        LoadOrthoMatrices(device, 0.0f, camera.GetProjectionFar());
    }
    if (plan.volumeMarking)
    {
        // The same shape is drawn twice, first to mark and then to shade what was marked, so both
        // draws have to use the same plan.
        SetupVolumeMarking(device, context, plan.marking);
        DrawLightShape(device, camera, light, plan);
        RestoreColorWrites(device);
    }
    static const int lightmapFade = BuiltinVector("orvex_LightmapFade"), shadowData = BuiltinVector("_LightShadowData");
    for (int32_t i = 0; i < plan.passCount; ++i)
    {
        // fade.z and fade.w go to only one of the two vectors: the first pass gets them in
        // _LightShadowData, a second pass in orvex_LightmapFade, with zeros in the other.
        const bool first = mode == 0 || i == 0;
        SetBuiltinVector(device, lightmapFade, fade.x, fade.y, first ? 0.0f : fade.z, first ? 0.0f : fade.w);
        // The strength is passed inverted: 0.75 arrives as 0.25.
        SetBuiltinVector(device, shadowData, 1.0f - data.m_Shadows.m_Strength, fade.y, first ? fade.z : 0.0f, first ? fade.w : 0.0f);
        if (setBlend)
        {
            material.SetFloat(srcBlend, plan.srcBlend);
            material.SetFloat(dstBlend, plan.dstBlend);
        }
        // The blend factors are set before SetPass so that this pass sees them; the stencil,
        // raster and depth states follow it so that the plan's states win over the pass's own.
        material.SetPass(materialPass, context, 0);
        ApplyStencil(device, plan.passes[i]);
        ApplyRasterAndDepth(device, plan.cullMode, plan.depthFunc);
        DrawLightShape(device, camera, light, plan);
    }
    ortho.reset();
    device.SetCullModeOverride(kCullUnknown);
    // Later passes use the same context and must not pick a variant by the last light's kind.
    for (int32_t k : kindKeywords)
        context.keywords.Disable(k);
    // Released only now because the passes above still read the map.
    if (drawnForThisLight != nullptr)
        GetTempRenderTextureManager().ReleaseTempBuffer(drawnForThisLight);
}

// The entries point into the active light list, so that list must not be changed or moved until
// the lights are drawn and released. Earlier contents of out are released first, so a list can be
// filled again without losing its jobs.
void PrepareDeferredLights(CullResults& results, CameraShadowMapCache& cache, const MinMaxAABB& receivers, PreparedLights& out)
{
    ReleaseDeferredLights(out);
    const ActiveLights& lights = results.activeLights;
    const bool shadows = DeferredShadowsOn();
    auto prepare = [&](size_t index, PreparedLight& prepared) {
        const ActiveLight& record = lights[index];
        prepared.light = &record;
        // This is the place in the full list, not in additional: the cache and the shadow calls go
        // by it, so skipping hidden lights must not shift it.
        prepared.index = static_cast<int32_t>(index);
        prepared.cachedShadowMap = cache.Find(prepared.index);
        // No job is started without a shadow slot, with shadows off in the quality level, or for a
        // map that is already cached.
        if (prepared.cachedShadowMap == nullptr && record.shadowSlot >= 0 && shadows && record.lightData != nullptr)
            prepared.shadowJob = BeginShadowMapJob(results, MakeShadowedLight(record), receivers);
    };
    // A main light sits at index 0 and is left out of the loop; it goes to out.main so that it can
    // be drawn last.
    const size_t first = lights.hasMainLight ? 1 : 0;
    out.additional.reserve(lights.size());
    for (size_t i = first; i < lights.size(); ++i)
    {
        const ActiveLight& record = lights[i];
        if (!record.visible || record.offScreen || record.lightData == nullptr)
            continue;
        out.additional.push_back(PreparedLight());
        prepare(i, out.additional.back());
    }
    if (lights.hasMainLight && lights.size() > 0 && lights[0].visible && !lights[0].offScreen && lights[0].lightData != nullptr)
        prepare(0, out.main);
}

// Emptying the entries after releasing them means that a second call has no jobs left to release.
void ReleaseDeferredLights(PreparedLights& lights)
{
    for (PreparedLight& light : lights.additional)
        if (light.shadowJob != nullptr)
            light.shadowJob->Release();
    lights.additional.clear();
    if (lights.main.shadowJob != nullptr)
        lights.main.shadowJob->Release();
    lights.main = PreparedLight();
}

int32_t RenderDeferredLighting(Camera& camera, CullResults& results, const PreparedLights& lights, Material& material, int32_t materialPass,
                               const DeferredLightingTargets& targets, const Vector4f& fade, const LayerStencilTable& table, bool leftOverReceivers,
                               bool setBlend, bool allowCullOverride, void (*beforeFirstLight)(void* user), void* user)
{
    if (!IsGfxDeviceCreated())
        return 0;
    GfxDevice& device = *GetMainGfxDevice();
    // Has to come before the first light, since RenderDeferredLight only looks meshes up and skips
    // a light whose mesh is missing.
    LoadLightMeshes();
    GlobalShaderContext& context = GetGlobalShaderContext();
    if (targets.normals != nullptr)
    {
        context.properties.SetTexture(FastPropertyName::IndexOf("_CameraNormalsTexture"), targets.normals);
        context.properties.SetTexture(FastPropertyName::IndexOf("_LastCameraNormalsTexture"), targets.normals);
    }
    // In wireframe the light shapes would shade only along their edges, so it is switched off here
    // and the earlier setting is put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetOddNegativeScale(false);
    // The lights start from no stencil test, whatever the pass before them left.
    LightStencil noStencil;
    noStencil.desc = DisabledStencil();
    ApplyStencil(device, noStencil);
    int32_t drawn = 0;
    {
        GfxDeviceMatrixScope matrices(device);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(identity);
        // Runs even when no light follows, unlike beforeFirstLight.
        RunCameraEvent(camera, kCameraEventBeforeLighting);
        // The additional lights in their order, the main light last.
        auto draw = [&](const PreparedLight& prepared) {
            if (prepared.light == nullptr)
                return;
            // The callback runs once at most, and not at all when there is nothing to draw.
            if (drawn == 0 && beforeFirstLight != nullptr)
                beforeFirstLight(user);
            RenderDeferredLight(camera, *prepared.light, material, materialPass, targets, fade, table, setBlend, allowCullOverride, &results, &prepared,
                                leftOverReceivers);
            // Counts the lights handed over, including one that RenderDeferredLight turned away
            // because its mesh is missing.
            ++drawn;
        };
        for (const PreparedLight& prepared : lights.additional)
            draw(prepared);
        // Without a main light this entry's light is null and draw returns at once.
        draw(lights.main);
    }
    ClearShadowKeywords(context);
    LightStencil disabled;
    disabled.desc = DisabledStencil();
    ApplyStencil(device, disabled);
    device.SetWireframe(wireframe);
    return drawn;
}

// ---- Reflections -------------------------------------------------------------------------------
namespace deferredlighting_detail
{
// Each vector goes to the sheet and to the device's built-in value of the same name, so the two
// cannot disagree. The texture goes to the sheet alone, and the caller still has to hand the sheet
// to the device.
void SetProbeValues(GfxDevice& device, ShaderPropertySheet& sheet, TextureID texture, const Vector4f& hdr, const Vector4f& boxMin, const Vector4f& boxMax,
                    const Vector4f& position0, const Vector4f& position1)
{
    static const FastPropertyName cube("orvex_SpecCube0");
    sheet.SetTextureID(cube, texture, kTexDimCube, 0);
    const struct
    {
        const char* name;
        const Vector4f* value;
    } values[] = { { "orvex_SpecCube0_HDR", &hdr }, { "orvex_SpecCube0_BoxMin", &boxMin }, { "orvex_SpecCube0_BoxMax", &boxMax },
                   { "orvex_SpecCube0_ProbePosition", &position0 }, { "orvex_SpecCube1_ProbePosition", &position1 } };
    for (const auto& v : values)
    {
        const float f[4] = { v.value->x, v.value->y, v.value->z, v.value->w };
        sheet.SetVector(FastPropertyName::IndexOf(v.name), f);
        SetBuiltinVector(device, BuiltinVector(v.name), f[0], f[1], f[2], f[3]);
    }
}
} // namespace deferredlighting_detail

// Returns null when there is no camera stack, device or buffer, and otherwise the filled buffer,
// which holds the clear colour where no reflection was drawn.
RenderTexture* RenderDeferredReflections(Camera& camera, CullResults& results, Material& material, bool hdr, const LightingEnvironment& lighting)
{
    CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack();
    if (stack == nullptr || !IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = *GetMainGfxDevice();
    GlobalShaderContext& context = GetGlobalShaderContext();
    Texture* target = camera.GetCurrentTargetTexture();
    RenderTexture* targetTexture = dynamic_pptr_cast<RenderTexture>(target);
    const int32_t width = target != nullptr ? target->GetDataWidth() : device.GetActiveTargetWidth();
    const int32_t height = target != nullptr ? target->GetDataHeight() : device.GetActiveTargetHeight();
    // As the G-buffer's colour targets: a linear project reads and writes it through sRGB (the
    // pool leaves the flag off the HDR format).
    const uint32_t flags = GetColorSpace() == 1 ? uint32_t(RenderTexture::kFlagSRGB) : 0u;
    RenderTexture* buffer = GetTemporaryBuiltinRenderTexture(*stack, 14, width, height, 0, ChooseCameraTargetFormat(hdr, true, false), flags, 1, 0);
    if (buffer == nullptr)
        return nullptr;
    buffer->SetName("Deferred Reflections");
    buffer->SetFilterMode(kTexFilterNearest);
    RenderTexture::EnsureCreated(buffer);
    RenderSurfaceBase* colour = buffer->GetColorSurface();
    // The camera target's own depth surface is bound, not a new one, because the draws below test
    // the stencil bits and depths that the G-buffer left there.
    RenderSurfaceBase* depth = targetTexture != nullptr ? targetTexture->GetDepthSurface() : device.GetBackBufferDepth();
    SetRenderTargetsFromSurfaces(device, 1, &colour, depth, 0, -1, 0, 0);
    device.SetViewport(RectInt{ 0, 0, width, height });
    const float clear[4] = { 0, 0, 0, 0 };
    device.Clear(1, clear, 1.0f, 0);
    device.SetOddNegativeScale(false);
    RunCameraEvent(camera, kCameraEventBeforeReflections);

    const float n = camera.GetProjectionNear() * 1.001f, f = camera.GetProjectionFar();
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    Vector3f forward = cameraToWorld.GetAxisZ();
    // The axis is normalised so that a scaled camera matrix does not stretch the probe distances
    // compared with the near and far planes. One shorter than 1e-5 becomes zero instead of being
    // divided.
    const float length = Magnitude(forward);
    forward = length > 1e-5f ? forward / length : Vector3f(0, 0, 0);
    // Camera space looks down -z: the view direction is the negated third column.
    forward = -forward;

    DeferredReflectionProbes probes;
    if (s_ProbeQuery != nullptr)
        s_ProbeQuery(results, probes);
    static const FastPropertyName srcBlend("_SrcBlend"), dstBlend("_DstBlend");
    ShaderPropertySheet sheet(kMemTempAlloc);
    // Without a default reflection the black cube is bound and the full-screen draw is skipped, so
    // the buffer keeps its cleared colour there.
    const bool missingDefault = probes.defaultReflection == 0;
    const float inf = std::numeric_limits<float>::infinity();
    // The default reflection has no bounds, hence the infinite box. The w of 0 in the first
    // position is what probes without box projection get below.
    SetProbeValues(device, sheet, missingDefault ? GetBlackCubeTextureID() : probes.defaultReflection, probes.defaultDecodeValues,
                   Vector4f(-inf, -inf, -inf, 1), Vector4f(inf, inf, inf, 1), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 1));
    device.SetShaderValuesByCopy(sheet);
    SetGlobalVector(context, "_LightAsQuad", 1, 0, 0, 0);
    material.SetFloat(srcBlend, 1.0f);
    material.SetFloat(dstBlend, 0.0f);
    // The reflections shade with the scene's ambient, not what the last G-buffer object left.
    SetLightingEnvironmentOnDevice(device, lighting);
    LightStencil disabled;
    disabled.desc = DisabledStencil();
    ApplyStencil(device, disabled);
    if (!missingDefault)
    {
        GfxDeviceMatrixScope scope(device);
        LoadOrthoMatrices(device, 0.0f, f);
        material.SetPass(0, context, 0);
        // Depth always passes; the stencil alone picks the pixels, those with bit 0x80 set.
        ApplyRasterAndDepth(device, kCullBack, kCompareAlways);
        LightStencil deferredOnly;
        deferredOnly.desc = MakeStencil(0x80, 0xFF, kCompareEqual, kStencilKeep, kStencilKeep, kStencilKeep);
        deferredOnly.reference = 128;
        ApplyStencil(device, deferredOnly);
        DrawLightQuad(device, camera, Rectf(0, 0, 1, 1), n);
    }

    SortDeferredReflectionProbes(probes.probes);
    // The new factors serve all probes: the material keeps them, and each SetPass in the loop
    // picks them up.
    material.SetFloat(srcBlend, 5.0f);
    material.SetFloat(dstBlend, 10.0f);
    Object* cubeObject = FindBuiltinResource(GetBuiltinResources(), Mesh::GetTypeStatic(), core::string("Cube.fbx"));
    Mesh* cube = dynamic_pptr_cast<Mesh>(cubeObject);
    for (const DeferredReflectionProbe& probe : probes.probes)
    {
        // Extents are half sizes, and the blend distance widens the drawn box on every side:
        // extents (2, 1, 2) with distance 0.5 give (2.5, 1.5, 2.5), drawn as 5 by 3 by 5.
        const Vector3f s = probe.extents + Vector3f(probe.blendDistance, probe.blendDistance, probe.blendDistance);
        Matrix4x4f world;
        world.SetTranslationRotationScale(probe.center, Quaternionf(0, 0, 0, 1), s * 2.0f);
        const Vector3f c = probe.center, e = probe.extents;
        // The shader gets the box without the blend distance: centre 10 and extent 2 give 8 to 12.
        // The distance itself is sent separately and is never below 0.001.
        SetProbeValues(device, sheet, probe.texture, probe.decodeValues, Vector4f(c.x - e.x, c.y - e.y, c.z - e.z, 1), Vector4f(c.x + e.x, c.y + e.y, c.z + e.z, 1),
                       Vector4f(probe.position.x, probe.position.y, probe.position.z, probe.boxProjection ? 1.0f : 0.0f),
                       Vector4f(0, 0, 0, std::max(probe.blendDistance, 0.001f)));
        device.SetShaderValuesByCopy(sheet);
        // Signed distance along the view, negative for a centre behind the camera.
        const float d = Dot(c - cameraPosition, forward);
        // The length of the half sizes is the radius of a sphere round the whole box: (2, 1, 2)
        // gives 3.
        const ProbeBoxPlan plan = PlanReflectionProbeBox(d, Magnitude(s), n, f);
        if (plan.fullScreen)
        {
            GfxDeviceMatrixScope scope(device);
            LoadOrthoMatrices(device, 0.0f, f);
            SetGlobalVector(context, "_LightAsQuad", 1, 0, 0, 0);
            if (device.GetInvertProjectionMatrix())
                device.SetCullModeOverride(kCullOff);
            material.SetPass(0, context, 0);
            DrawLightQuad(device, camera, Rectf(0, 0, 1, 1), n);
            device.SetCullModeOverride(kCullUnknown);
            continue;
        }
        // Takes back the 1 set by the default reflection or a full-screen probe, and has to
        // precede the SetPass below.
        SetGlobalVector(context, "_LightAsQuad", 0, 0, 0, 0);
        if (plan.marking)
        {
            // With no excluded layers the marking compares with Always, so the 128 does not
            // restrict it.
            SetupVolumeMarking(device, context, MakeVolumeMarkingStencil(0, 128));
            DrawMesh(device, cube, world);
            RestoreColorWrites(device);
        }
        material.SetPass(0, context, 0);
        ApplyRasterAndDepth(device, plan.cullMode, plan.depthFunc);
        ApplyStencil(device, plan.stencil);
        DrawMesh(device, cube, world);
    }
    // The last probe's stencil test must not reach the commands of the camera event.
    ApplyStencil(device, disabled);
    RunCameraEvent(camera, kCameraEventAfterReflections);
    return buffer;
}

void CompositeDeferredReflections(Camera& camera, Material& material, RenderTexture* reflections, RenderTexture* accumulation, RenderSurfaceBase* depth, bool hdr)
{
    const Shader* shader = material.GetShader();
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The composite is the second pass of the material's first subshader; a material without one
    // draws nothing and leaves the target unchanged.
    if (runtime == nullptr || runtime->GetSubShaderCount() < 1 || runtime->GetSubShader(0)->GetPassCount() <= 1 || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    GlobalShaderContext& context = GetGlobalShaderContext();
    static const FastPropertyName srcBlend("_SrcBlend"), dstBlend("_DstBlend");
    material.SetFloat(srcBlend, hdr ? 1.0f : 2.0f);
    material.SetFloat(dstBlend, hdr ? 1.0f : 0.0f);
    context.properties.SetTexture(FastPropertyName::IndexOf("_CameraReflectionsTexture"), reflections);
    SetGlobalVector(context, "_LightAsQuad", 1, 0, 0, 0);
    // With the depth buffer that holds the G-buffer's stencil: the composite reads it.
    if (accumulation != nullptr)
    {
        RenderSurfaceBase* colour = accumulation->GetColorSurface();
        deferredpath::BindSurfaces(device, 1, &colour, depth, 0, accumulation->GetDataWidth(), accumulation->GetDataHeight());
    }
    else
        ActivateCameraTarget(camera);
    GfxDeviceMatrixScope scope(device);
    LoadOrthoMatrices(device, 0.0f, camera.GetProjectionFar());
    // Pass 1 composites, while pass 0 of the material shades the probes.
    material.SetPass(1, context, 0);
    DrawLightQuad(device, camera, Rectf(0, 0, 1, 1), camera.GetProjectionNear() * 1.001f);
}

Texture* GetDeferredDefaultSpotCookie()
{
    using deferredlighting_detail::s_DefaultSpotCookie;
    // Kept while the render settings it came from are the scene's: a scene loaded with settings
    // of its own (or none) has the cookie looked up again, and settings without a cookie yet are
    // asked again by the next light.
    const RenderSettings* settings = GetRenderSettings();
    // Missing settings count as ID 0, so going from some settings to none also triggers a new
    // lookup.
    const int32_t settingsID = settings != nullptr ? settings->GetInstanceID() : 0;
    if (!s_DefaultSpotCookie.lookedUp || s_DefaultSpotCookie.settingsID != settingsID)
    {
        Texture* cookie = settings != nullptr ? settings->GetSpotCookie() : nullptr;
        s_DefaultSpotCookie.lookedUp = cookie != nullptr;
        s_DefaultSpotCookie.settingsID = settingsID;
        s_DefaultSpotCookie.instanceID = cookie != nullptr ? cookie->GetInstanceID() : 0;
    }
    // The texture is fetched from its ID on each call, so no pointer is kept between lights.
    return s_DefaultSpotCookie.instanceID != 0 ? PPtr<Texture>::Dereference(s_DefaultSpotCookie.instanceID) : nullptr;
}

// Back to the constructed state, so the next call looks the cookie up afresh. The argument exists
// only for the registration's signature.
void CleanupDeferredDefaultSpotCookie(void*) { deferredlighting_detail::s_DefaultSpotCookie = deferredlighting_detail::DefaultSpotCookie(); }
