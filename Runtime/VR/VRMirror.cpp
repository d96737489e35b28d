#include "Runtime/VR/VRMirror.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/VR/VRDeviceContract.h"
#include "Runtime/VR/VREyeTextures.h"

#include "Runtime/Math/Vector.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"

#include <cmath>
#include <vector>

namespace vrmirror_detail
{
constexpr uint32_t kDistortionMaterialHideFlags = 125;
constexpr int32_t kGridVertices = VRDistortionResources::kGridSize * VRDistortionResources::kGridSize;
constexpr int32_t kGridIndices = (VRDistortionResources::kGridSize - 1) * (VRDistortionResources::kGridSize - 1) * 6;

template<class T>
T* Live(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

Matrix4x4f ScreenOrtho()
{
    Matrix4x4f m;
    m.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    return m;
}
} // namespace vrmirror_detail

VRDistortionResources::~VRDistortionResources()
{
    for (int32_t id : { m_MeshIDs[0], m_MeshIDs[1], m_MaterialID })
        if (Object* object = id != 0 ? Object::IDToPointer(id) : nullptr)
            DestroyObjectHighLevel(object, true);
}

Mesh* VRDistortionResources::GetMesh(int32_t eye) const { return eye == 0 || eye == 1 ? vrmirror_detail::Live<Mesh>(m_MeshIDs[eye]) : nullptr; }

Material* VRDistortionResources::GetMaterial() const { return vrmirror_detail::Live<Material>(m_MaterialID); }

void BuildVRDistortionMesh(const VRDeviceRuntime& runtime, int32_t eye, Mesh& mesh)
{
    using namespace vrmirror_detail;
    constexpr int32_t n = VRDistortionResources::kGridSize;
    std::vector<float> positions(kGridVertices * 2, 0.0f), coordinates(kGridVertices * 2, 0.0f);
    std::vector<uint16_t> indices(kGridIndices, 0);
    if (runtime.buildDistortionMesh != nullptr)
        runtime.buildDistortionMesh(eye, n, n, positions.data(), coordinates.data(), indices.data());
    mesh.SetName("DistortMesh");
    mesh.ResetToDefaults();
    mesh.AwakeAfterLoad(4);
    mesh.SetHideFlags(kHideAndDontSave);
    std::vector<Vector3f> vertices(kGridVertices);
    const float x0 = eye == 1 ? 0.5f : 0.0f;
    for (int32_t i = 0; i < kGridVertices; ++i)
        vertices[static_cast<size_t>(i)] = Vector3f(x0 + 0.5f * positions[static_cast<size_t>(i) * 2], positions[static_cast<size_t>(i) * 2 + 1], 0.0f);
    mesh.SetVertices(vertices.data(), kGridVertices);
    mesh.SetUVs(0, coordinates.data(), 2, kGridVertices);
    mesh.SetSubMeshCount(1, false);
    mesh.SetIndices(indices.data(), kGridIndices, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
}

void VRDistortionResources::Prepare(const VRDeviceRuntime& runtime)
{
    using namespace vrmirror_detail;
    if (!m_ShaderSearched)
    {
        ScriptMapper* mapper = GetScriptMapper();
        m_Shader = mapper != nullptr ? mapper->FindShader(core::string("Hidden/VR/Internal-VRDistortion")) : nullptr;
        m_ShaderSearched = true;
    }
    Material* material = GetMaterial();
    if (material == nullptr)
    {
        material = Material::CreateMaterial(m_Shader, kDistortionMaterialHideFlags);
        m_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    }
    const bool stale = runtime.distortionMeshesStale != nullptr && runtime.distortionMeshesStale(material);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Mesh* mesh = GetMesh(eye);
        if (mesh != nullptr && stale)
        {
            DestroyObjectHighLevel(mesh, true);
            mesh = nullptr;
        }
        if (mesh == nullptr)
        {
            mesh = Object::Produce<Mesh>(0, kMemBaseObject);
            m_MeshIDs[eye] = mesh != nullptr ? mesh->GetInstanceID() : 0;
            if (mesh != nullptr)
                BuildVRDistortionMesh(runtime, eye, *mesh);
        }
    }
}

void VRDistortionResources::Draw(Texture* eye0, Texture* eye1, RenderTexture* target)
{
    using namespace vrmirror_detail;
    Material* material = GetMaterial();
    if (material == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    RenderTexture::SetActive(target, 0, -1, 0);
    static const FastPropertyName kMainTex("_MainTex");
    const Matrix4x4f savedProjection = device.GetProjectionMatrix(), savedView = device.GetViewMatrix();
    Texture* textures[2] = { eye0, eye1 };
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Mesh* mesh = GetMesh(eye);
        if (mesh == nullptr)
            continue;
        material->SetTexture(kMainTex, textures[eye]);
        material->SetTextureScaleAndOffset(kMainTex, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        const int32_t channels = material->SetPass(0, GetGlobalShaderContext(), 0);
        device.SetProjectionMatrix(ScreenOrtho());
        device.SetViewMatrix(Matrix4x4f::identity);
        if (channels >= 0)
            DrawMeshNowWithMatrix(device, static_cast<uint32_t>(channels), *mesh, Matrix4x4f::identity, -1);
        material->SetTexture(kMainTex, nullptr);
    }
    device.SetProjectionMatrix(savedProjection);
    device.SetViewMatrix(savedView);
}

VRFittedRects FitVRRectangles(const Vector2f& textureSize, const Rectf& source, const Vector2f& screenSize, const Rectf& region, bool letterbox)
{
    float sw = source.width, sh = source.height, dw = region.width, dh = region.height;
    const float image = textureSize.x * sw / (textureSize.y * sh);
    const float target = screenSize.x * dw / (screenSize.y * dh);
    const float m = image / target;
    if (m <= 1.0f)
    {
        if (letterbox)
            dw *= m;
        else
            sh *= m;
    }
    else
    {
        if (letterbox)
            dh /= m;
        else
            sw /= m;
    }
    const Vector2f sourceCentre(source.x + source.width * 0.5f, source.y + source.height * 0.5f);
    const Vector2f regionCentre(region.x + region.width * 0.5f, region.y + region.height * 0.5f);
    VRFittedRects r;
    r.sourceMin = Vector2f(sourceCentre.x - sw * 0.5f, sourceCentre.y - sh * 0.5f);
    r.sourceMax = Vector2f(r.sourceMin.x + sw, r.sourceMin.y + sh);
    r.destinationMin = Vector2f(regionCentre.x - dw * 0.5f, regionCentre.y - dh * 0.5f);
    r.destinationMax = Vector2f(r.destinationMin.x + dw, r.destinationMin.y + dh);
    return r;
}

void DrawVRTexturedQuad(Texture* texture, const VRFittedRects& rects, RenderTexture* target, bool flipY, bool isArray)
{
    if (texture == nullptr || !IsGfxDeviceCreated())
        return;
    Material* material = GetBlitCopyMaterial(isArray);
    if (material == nullptr)
        return;
    GfxDevice& device = *GetMainGfxDevice();
    RenderTexture::SetActive(target, 0, -1, 0);
    const float width = target != nullptr ? static_cast<float>(target->GetGLWidth()) : static_cast<float>(device.GetViewport().width);
    const float height = target != nullptr ? static_cast<float>(target->GetGLHeight()) : static_cast<float>(device.GetViewport().height);
    const RectInt saved = device.GetViewport();
    RectInt region;
    region.x = static_cast<int32_t>(std::lround(rects.destinationMin.x * width));
    region.y = static_cast<int32_t>(std::lround(rects.destinationMin.y * height));
    region.width = static_cast<int32_t>(std::lround((rects.destinationMax.x - rects.destinationMin.x) * width));
    region.height = static_cast<int32_t>(std::lround((rects.destinationMax.y - rects.destinationMin.y) * height));
    device.SetViewport(region);
    // The copy samples the quad's texture coordinates scaled and offset: the source rectangle
    // (upside down when the eye textures are flipped). The blit scales eye textures by the
    // render viewport scale itself, which the source rectangle already holds.
    const float s = VRDeviceRendersStereo() && texture->GetAuxiliaryFlag() ? GetVRDevice()->GetRenderViewportScale() : 1.0f;
    const float k = s > 0.0f ? 1.0f / s : 1.0f;
    Vector2f scale(rects.sourceMax.x - rects.sourceMin.x, rects.sourceMax.y - rects.sourceMin.y);
    Vector2f offset(rects.sourceMin.x, rects.sourceMin.y);
    if (flipY)
    {
        scale.y = -scale.y;
        offset.y = rects.sourceMax.y;
    }
    Graphics::Blit(GetGlobalShaderContext(), texture, target, 0, *material, -1, MakeBlitFlags(kBlitSetMainTexture | kBlitKeepViewport, -1),
                   Vector2f(scale.x * k, scale.y * k), Vector2f(offset.x * k, offset.y * k));
    device.SetViewport(saved);
}

void MirrorVREyes(VREyeTextureManager& manager, const VRDeviceRuntime& runtime, const Rectf& left, const Rectf& right, RenderTexture* target)
{
    const int32_t layout = manager.GetCurrentLayout();
    if (layout == kVRLayoutNone)
        return;
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    const Vector2f screenSize(static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
    const bool wide = layout == kVRLayoutDoubleWide, isArray = layout == kVRLayoutArray;
    const Vector2f textureSize(static_cast<float>(runtime.eyeTextureWidth) * (wide ? 2.0f : 1.0f), static_cast<float>(runtime.eyeTextureHeight));
    const bool flipY = (runtime.eyeTextureFlags & kVREyeFlagNoFlag80) != 0;
    const bool letterbox = runtime.mirrorOption != 0;
    Texture* first = manager.GetEyeTexture(0);
    Texture* second = manager.GetEyeTexture(1);
    const Rectf whole{ 0.0f, 0.0f, 1.0f, 1.0f };
    switch (runtime.mirrorMode)
    {
        case 4:
        {
            if (GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr)
            {
                RenderTexture::SetActive(target, 0, -1, 0);
                const float black[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
                device->Clear(7, black, 1.0f, 0);
            }
            VRDistortionResources& distortion = manager.GetDistortion();
            distortion.Prepare(runtime);
            distortion.Draw(first, second, target);
            break;
        }
        case 1:
        case 2:
        {
            const bool leftEye = runtime.mirrorMode == 1;
            DrawVRTexturedQuad(leftEye || wide ? first : second, FitVRRectangles(textureSize, leftEye ? left : right, screenSize, whole, letterbox), target,
                               flipY, isArray);
            break;
        }
        case 3:
            DrawVRTexturedQuad(first, FitVRRectangles(textureSize, left, screenSize, Rectf{ 0.0f, 0.0f, 0.5f, 1.0f }, letterbox), target, flipY, isArray);
            DrawVRTexturedQuad(wide ? first : second, FitVRRectangles(textureSize, right, screenSize, Rectf{ 0.5f, 0.0f, 0.5f, 1.0f }, letterbox), target,
                               flipY, isArray);
            break;
        default: break;
    }
}
