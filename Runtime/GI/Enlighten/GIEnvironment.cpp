/*
 * Turns the scene's environment into six cube faces of linear float RGBA, and condenses
 * environment, materials and lights into hashes that change with their inputs.
 * RenderEnvironmentCubemap chooses by ambient mode between capturing the sky material on the
 * graphics device, three ambient colours, and one flat colour. ComputeEnvironmentHash makes the
 * same choice, so the two must be changed together. The sky capture and the three-colour path
 * share ConvertFace for the step to linear values. Each hash is a chain in which one call's result
 * seeds the next, so the order and byte size of the steps are part of its value.
 */
#include "Runtime/GI/Enlighten/GIEnvironment.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderStateScope.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shadows/Skybox.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// For each face, the three rows of the view rotation. Face 0 has (-1, 0, 0) as its third row, so
// world +x lands on negative view z, in front of the camera; face 2 looks along +y in the same
// way. The three-colour path relies on this face order too.
const Vector3f kGICubeFaceBasis[6][3] = {
    { Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0) }, { Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0) },
    { Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0) },   { Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0) },
    { Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1) },  { Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1) },
};

namespace gienvironment_detail
{
// Shared by all captures and replaced as a whole by SetGISkyboxDraws. Either pointer may be null;
// CaptureSkybox then draws nothing and the face keeps its clear colour.
GISkyboxDraws s_SkyboxDraws{ &DrawSkyboxFace, &DrawSkyboxSphere };

// The state is both seed and result, so successive calls chain and swapping two of them gives
// another hash.
void HashInto(const void* data, size_t length, Hash128& state) { SpookyHash128(data, length, state); }

// Colour channels are hashed as the linear values the flat fill writes, with alpha left
// unconverted.
void HashLinearColour(const ColorRGBA& c, Hash128& state)
{
    const float value[4] = { GammaToLinear(c.r), GammaToLinear(c.g), GammaToLinear(c.b), c.a };
    HashInto(value, sizeof(value), state);
}

// Null when the stored ID does not lead to a Material. The cubemap and the environment hash both
// take that as having no sky and use the flat sky colour.
Material* SkyboxMaterial(const RenderSettings& settings) { return dynamic_pptr_cast<Material>(Object::IDToPointer(settings.m_SkyboxMaterial.GetInstanceID())); }

int32_t VectorIndex(const char* name, int32_t fallback)
{
    int index = fallback;
    // The lookup writes to a local, and the fallback is returned whenever it fails. A fallback of
    // -1 lets the caller detect a missing parameter.
    return FindBuiltinVectorParam(name, &index) ? index : fallback;
}

// One face image into the cube: float or byte channels, gamma or linear read-back.
void ConvertFace(const ImageReference& image, float scale, bool gamma, float* destination)
{
    // The destination is packed, with n * 4 floats a row and no padding, while the image is read
    // through GetRowPtr and so may have its own row stride.
    const int32_t n = image.width;
    for (int32_t y = 0; y < image.height; ++y)
    {
        const uint8_t* row = image.GetRowPtr(y);
        for (int32_t x = 0; x < n; ++x)
        {
            float c[3];
            if (image.format == kTexFormatARGBFloat)
            {
                float texel[4];
                std::memcpy(texel, row + static_cast<size_t>(x) * 16u, sizeof(texel));
                c[0] = texel[1], c[1] = texel[2], c[2] = texel[3]; // alpha first
            }
            else
            {
                const uint8_t* texel = row + static_cast<size_t>(x) * 4u;
                c[0] = texel[1] / 255.0f, c[1] = texel[2] / 255.0f, c[2] = texel[3] / 255.0f;
            }
            float* out = destination + (static_cast<size_t>(y) * n + x) * 4u;
            // The scale is applied to gamma values in both branches. With scale 2, a gamma
            // read-back of 0.25 becomes GammaToLinear(0.5); a linear read-back of
            // GammaToLinear(0.25) is first taken back to 0.25 and ends at the same value.
            for (int k = 0; k < 3; ++k)
                out[k] = gamma ? GammaToLinear(scale * c[k]) : GammaToLinear(scale * LinearToGamma(c[k]));
            out[3] = 1.0f;
        }
    }
}

bool CaptureSkybox(int32_t n, float* destination, Material& sky, const RenderSettings& settings)
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return false;
    // Remembers whether the frame was opened here, so that each exit closes only a frame this
    // function began and leaves a caller's frame open.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
    {
        device->BeginFrame();
        if (!device->IsValidState())
        {
            device->EndFrame();
            return false;
        }
    }
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    bool halfFloat = caps.renderTextureFormatSupported[2];
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    RenderTexture* target = halfFloat ? pool.GetTempBuffer(n, n, DepthFormatFromBits(24), 2, 0, 1) : nullptr;
    // A half-float target the pool cannot give falls back to the 8-bit one.
    if (target == nullptr)
    {
        // The flag must follow the fallback, because it also picks the pixel format of the
        // read-back image and with it the branch ConvertFace takes.
        halfFloat = false;
        target = pool.GetTempBuffer(n, n, DepthFormatFromBits(24), 0, 0, 1);
    }
    if (target == nullptr)
    {
        if (beganFrame)
            device->EndFrame();
        return false;
    }
    Image face(n, n, halfFloat ? kTexFormatARGBFloat : kTexFormatARGB32);
    {
        // The inner block ends this object's life before the target returns to the pool and the
        // frame is closed.
        RenderStateScope state(*device);
        RenderTexture::SetActive(target);
        device->SetInvertCulling(true);

        Matrix4x4f projection;
        // A 90 degree view with aspect 1 covers exactly one cube side, so the six views meet
        // without gap or overlap.
        projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
        device->SetProjectionMatrix(projection);
        const Vector3f sun = GetEnvironmentSunDirection();
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        // The zero in w marks a direction instead of a position. Sky shaders read the sun from
        // here, while the light colour is set to black.
        const float lightPos[4] = { sun.x, sun.y, sun.z, 0.0f }, lightColour[4] = { 0, 0, 0, 0 };
        // Both indices are looked up once and kept. The position has a built-in index to fall back
        // on; the colour has none, so its write is skipped when the index is negative.
        static const int32_t kLightPos = VectorIndex("_WorldSpaceLightPos0", kBuiltinVectorLightPosition0);
        static const int32_t kLightColour = VectorIndex("_LightColor0", -1);
        std::memcpy(builtins.GetVector(kLightPos), lightPos, sizeof(lightPos));
        if (kLightColour >= 0)
            std::memcpy(builtins.GetVector(kLightColour), lightColour, sizeof(lightColour));

        const bool gamma = target->GetSRGBReadWrite() || GetColorSpace() != 1;
        // Maps cube face to shader pass: faces 0 and 1 (x) use passes 2 and 3, faces 2 and 3 (y)
        // passes 4 and 5, and faces 4 and 5 (z) passes 0 and 1.
        static const int32_t kFacePass[6] = { 2, 3, 4, 5, 0, 1 };
        // The sky is drawn as the cameras draw it: face by face for a six-pass sky shader not
        // marked single-mesh, on the sphere otherwise; around the origin, unscaled.
        const bool sixPasses = sky.GetPassCount() == 6 && !IsSingleMeshSkyShader(sky.GetShader());
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);
        for (int32_t f = 0; f < 6; ++f)
        {
            Matrix4x4f view;
            view.SetIdentity();
            for (int32_t row = 0; row < 3; ++row)
            {
                const Vector3f& basis = kGICubeFaceBasis[f][row];
                // Only the rotation part is filled in. The translation stays zero from
                // SetIdentity, which keeps the camera at the origin.
                view.Get(row, 0) = basis.x, view.Get(row, 1) = basis.y, view.Get(row, 2) = basis.z;
            }
            device->SetViewMatrix(view);
            const float clearColour[4] = { 0, 0, 0, 0 };
            // All six faces reuse one target, so colour and depth of the previous face must go
            // before the next is drawn.
            device->Clear(7, clearColour, 1.0f, 0);
            if (sixPasses && s_SkyboxDraws.drawFace != nullptr)
                s_SkyboxDraws.drawFace(sky, kFacePass[f]);
            else if (!sixPasses && s_SkyboxDraws.drawSphere != nullptr)
                s_SkyboxDraws.drawSphere(sky);
            if (!device->ReadPixelsToImage(face, 0, 0, n, n, 0, 0))
                continue;
            if (caps.usesOpenGLTextureCoords)
                face.FlipImageY(); // bottom-up read-back
            // Faces follow one another without padding: for n = 64, face 2 starts at float 2 * 64
            // * 64 * 4 = 32768. Ambient intensity enters the result here.
            ConvertFace(face, settings.m_AmbientIntensity, gamma, destination + static_cast<size_t>(f) * n * n * 4u);
        }
    }
    pool.ReleaseTempBuffer(target);
    if (beganFrame)
        device->EndFrame();
    return true;
}
} // namespace gienvironment_detail

using namespace gienvironment_detail;

void SetGISkyboxDraws(const GISkyboxDraws& draws) { s_SkyboxDraws = draws; }
const GISkyboxDraws& GetGISkyboxDraws() { return s_SkyboxDraws; }

float GammaToLinear(float value) { return GammaToLinearSpace(value); }
float LinearToGamma(float value) { return LinearToGammaSpace(value); }

// The sun's local -z axis in world space, or plain -z without settings or sun. The capture and the
// environment hash both use it, so turning the sun changes the hash along with the picture.
Vector3f GetEnvironmentSunDirection()
{
    const RenderSettings* settings = GetRenderSettings();
    const Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    if (sun == nullptr)
        return Vector3f(0, 0, -1);
    return sun->GetLightData().m_LightToWorld.MultiplyVector3(Vector3f(0, 0, -1));
}

// The caller supplies room for 6 * n * n * 4 floats, which is 6144 for n = 16. Returns false for a
// null destination, a size of zero or less, or a sky capture that could not start.
bool RenderEnvironmentCubemap(int32_t n, float* destination)
{
    if (destination == nullptr || n <= 0)
        return false;
    const RenderSettings* settings = GetRenderSettings();
    // Without settings, mode 3 leads past both the sky and the three-colour branch to the flat
    // fill in black. It also means settings is never null inside the mode 1 branch.
    const int32_t mode = settings != nullptr ? settings->m_AmbientMode : 3;
    Material* sky = settings != nullptr && mode == 0 ? SkyboxMaterial(*settings) : nullptr;
    const size_t faceTexels = static_cast<size_t>(n) * static_cast<size_t>(n);
    if (sky != nullptr)
        return CaptureSkybox(n, destination, *sky, *settings);
    if (mode == 1)
    {
        // Ordered like the cube faces: sky colour up at index 2, ground colour down at index 3,
        // equator on the four sides.
        const ColorRGBA faces[6] = { settings->m_AmbientEquatorColor, settings->m_AmbientEquatorColor, settings->m_AmbientSkyColor,
                                     settings->m_AmbientGroundColor,  settings->m_AmbientEquatorColor, settings->m_AmbientEquatorColor };
        Image image(n, n, kTexFormatARGB32);
        for (int32_t f = 0; f < 6; ++f)
        {
            const ColorRGBA& c = faces[f];
            // Clamps and rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and values above
            // 1 become 255. The texel is stored alpha first, as ConvertFace reads it.
            const auto quantise = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
            const uint8_t texel[4] = { quantise(c.a), quantise(c.r), quantise(c.g), quantise(c.b) };
            for (int32_t y = 0; y < n; ++y)
                for (int32_t x = 0; x < n; ++x)
                    std::memcpy(image.GetRowPtr(y) + static_cast<size_t>(x) * 4u, texel, 4);
            // The ambient colours are gamma values, hence true. The scale of 1 leaves ambient
            // intensity out, and the hash for this mode leaves it out as well.
            ConvertFace(image, 1.0f, true, destination + static_cast<size_t>(f) * faceTexels * 4u);
        }
        return true;
    }
    // Reached by the remaining modes and by mode 0 without a sky material. These floats skip the
    // byte rounding of the three-colour path, so values above 1 survive, and alpha is copied from
    // the setting.
    const ColorRGBA sky0 = settings != nullptr ? settings->m_AmbientSkyColor : ColorRGBA(0, 0, 0, 1);
    const float texel[4] = { GammaToLinear(sky0.r), GammaToLinear(sky0.g), GammaToLinear(sky0.b), sky0.a };
    for (size_t i = 0; i < 6 * faceTexels; ++i)
        std::memcpy(destination + i * 4u, texel, sizeof(texel));
    return true;
}

// Hashes each saved property on its own, sorts those hashes and hashes the sorted list, so the
// order in which the sheet stores its properties has no effect. A null material gives the default
// hash.
Hash128 ComputeMaterialHash(Material* material)
{
    if (material == nullptr)
        return Hash128();
    std::vector<Hash128> properties;
    const OrvexPropertySheet& saved = material->GetSavedProperties();
    for (const auto& [name, env] : saved.m_TexEnvs)
    {
        // Each property needs a fresh state; carrying one over would make its hash depend on its
        // neighbours. The name goes in first, so equal values under different names stay distinct.
        Hash128 h;
        const char* text = name.GetName();
        HashInto(text, std::strlen(text), h);
        HashInto(&env.m_Scale, 8, h);
        HashInto(&env.m_Offset, 8, h);
        // A texture that cannot be found adds nothing, leaving name, scale and offset to stand for
        // the property.
        if (const Texture* texture = dynamic_pptr_cast<Texture>(Object::IDToPointer(env.m_Texture.GetInstanceID())))
        {
            const int32_t wrap = texture->GetWrapMode(), filter = texture->GetFilterMode();
            for (int i = 0; i < 3; ++i)
                HashInto(&wrap, 4, h);
            HashInto(&filter, 4, h);
        }
        properties.push_back(h);
    }
    for (const auto& [name, value] : saved.m_Floats)
    {
        Hash128 h;
        const char* text = name.GetName();
        HashInto(text, std::strlen(text), h);
        HashInto(&value, 4, h);
        properties.push_back(h);
    }
    for (const auto& [name, value] : saved.m_Colors)
    {
        Hash128 h;
        const char* text = name.GetName();
        HashInto(text, std::strlen(text), h);
        const float rgba[4] = { value.r, value.g, value.b, value.a };
        HashInto(rgba, 16, h);
        properties.push_back(h);
    }
    std::sort(properties.begin(), properties.end(), [](const Hash128& a, const Hash128& b) { return a < b; });
    // An empty list is still hashed (a message of no bytes moves the state off zero).
    Hash128 result;
    HashInto(properties.data(), properties.size() * sizeof(Hash128), result);
    const uint32_t flags = material->GetLightmapFlags();
    HashInto(&flags, 4, result);
    const core::string& keywords = material->GetShaderKeywordText();
    HashInto(keywords.data(), keywords.size(), result);
    // Colour space and albedo boost are global settings, so changing one alters the hash of every
    // material, not just this one.
    const int32_t colorSpace = GetColorSpace();
    HashInto(&colorSpace, 4, result);
    const float boost = GetGISettings().m_AlbedoBoost;
    HashInto(&boost, 4, result);
    return result;
}

Hash128 ComputeEnvironmentHash()
{
    Hash128 h;
    const RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return h;
    const int32_t mode = settings->m_AmbientMode;
    Material* sky = mode == 0 ? SkyboxMaterial(*settings) : nullptr;
    if (sky != nullptr)
    {
        const Hash128 material = ComputeMaterialHash(sky);
        const Vector3f d = GetEnvironmentSunDirection();
        // Rounding to thousandths hides tiny jitter in the sun's rotation: 0.7071 and 0.7074 both
        // give 707.
        const int32_t direction[3] = { static_cast<int32_t>(d.x * 1000.0f + 0.5f), static_cast<int32_t>(d.y * 1000.0f + 0.5f),
                                       static_cast<int32_t>(d.z * 1000.0f + 0.5f) };
        Hash128 directionHash;
        HashInto(direction, sizeof(direction), directionHash);
        Hash128 s = material;
        const uint8_t zeros[16] = {};
        HashInto(zeros, sizeof(zeros), s);
        HashInto(&directionHash, sizeof(directionHash), s);
        // Only this branch hashes the intensity, since only the sky capture scales by it.
        HashInto(&settings->m_AmbientIntensity, 4, s);
        h = s;
    }
    else if (mode == 1)
    {
        HashLinearColour(settings->m_AmbientSkyColor, h);
        HashLinearColour(settings->m_AmbientEquatorColor, h);
        HashLinearColour(settings->m_AmbientGroundColor, h);
    }
    else
    {
        const ColorRGBA& c = settings->m_AmbientSkyColor;
        // A black sky colour adds nothing, so the hash then rests on the mode and the constant
        // below.
        if (c.r != 0.0f || c.g != 0.0f || c.b != 0.0f)
            HashLinearColour(c, h);
    }
    // The mode is hashed as the four bytes of a float; hashing the integer would change every
    // environment hash. It keeps modes apart that end in the same flat colour.
    const float modeValue = static_cast<float>(mode);
    HashInto(&modeValue, 4, h);
    const uint32_t constant = 0x0C02D526u;
    HashInto(&constant, 4, h);
    return h;
}

uint32_t GetLightGIModeWord(const SharedLightData& light) { return static_cast<uint32_t>(GetLightmappingMask(light)); }

// Appends to lights without clearing it and returns how many were added, not the list's total. The
// pointers are borrowed, so they hold only while the lights exist.
uint32_t CollectRealtimeGILights(dynamic_array<Light*>& lights, uint32_t modeMask)
{
    // An empty mask cannot match a light, so the walk is skipped.
    if (modeMask == 0)
        return 0;
    uint32_t added = 0;
    ForEachLight([&](Light& light) {
        if (light.IsPersistent() || !light.GetEnabled() || !light.IsActive())
            return;
        const SharedLightData& data = light.GetLightData();
        // Written as a negated comparison so that a NaN intensity is rejected together with zero
        // and negative ones.
        if (!(data.m_Intensity > 0.0f) || (GetLightGIModeWord(data) & modeMask) == 0)
            return;
        lights.push_back(&light);
        ++added;
    });
    return added;
}

Hash128 ComputeLightHash(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    Hash128 h;
    HashInto(&data.m_Type, 4, h);

    // A copy, so clearing the position below does not touch the light. For a directional light
    // only the rotation and scale part counts, and moving it leaves the hash unchanged.
    Matrix4x4f world = data.m_LightToWorld;
    if (data.m_Type == kLightDirectional)
    {
        world.Get(0, 3) = 0.0f, world.Get(1, 3) = 0.0f, world.Get(2, 3) = 0.0f, world.Get(3, 3) = 1.0f;
    }
    int32_t quantised[16];
    // Thousandths again, so that noise in the transform does not count as a change: 1.2341 and
    // 1.2344 both give 1234.
    for (int i = 0; i < 16; ++i)
        quantised[i] = static_cast<int32_t>(world[i] * 1000.0f + 0.5f);
    Hash128 matrixHash;
    HashInto(quantised, sizeof(quantised), matrixHash);
    HashInto(&matrixHash, sizeof(matrixHash), h);

    // Area lights keep their range in a separate field; a change to the one not in use leaves the
    // hash alone.
    const float range = data.m_Type == kLightArea ? data.m_AreaLightRange : data.m_Range;
    HashInto(&range, 4, h);
    HashInto(&data.m_SpotAngle, 4, h);
    const float colour[4] = { data.m_Color.r, data.m_Color.g, data.m_Color.b, data.m_Color.a };
    HashInto(colour, 16, h);
    HashInto(&data.m_Intensity, 4, h);
    HashInto(&data.m_BounceIntensity, 4, h);
    HashInto(&data.m_Shadows.m_Type, 4, h);
    HashInto(&data.m_ColorTemperature, 4, h);
    const GraphicsSettings* graphics = GetGraphicsSettings();
    // These project-wide switches go into each light's hash, so flipping one changes them all.
    // Missing graphics settings count as both off.
    const uint8_t linear = graphics != nullptr && graphics->m_LightsUseLinearIntensity ? 1 : 0;
    const uint8_t temperature = graphics != nullptr && graphics->m_LightsUseColorTemperature ? 1 : 0;
    HashInto(&linear, 1, h);
    HashInto(&temperature, 1, h);
    return h;
}
