/*
 * Draws the VR eye textures onto a flat target, as fitted quads or through distortion meshes.
 * Mirror picks the path by mode: modes 1 to 3 send each rectangle through FitRectangles and then
 * DrawTexturedQuad, while mode 4 clears the target and runs PrepareDistortion before
 * DrawDistortion. BlitEyesToTarget skips the fitting and covers the whole target, choosing its
 * quads by the current layout. The distortion material and meshes are held by instance ID and
 * looked up again at each use, so one destroyed elsewhere reads as null. The drawing functions
 * make the target active and leave it so.
 */
#include "Runtime/VR/VRMirror.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/RenderStateRoutines.h"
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
// 40 x 40 gives 1600 vertices, and 39 x 39 cells of two triangles give 9126 indices. Vertex
// numbers must fit the 16-bit indices the mesh uses, which a grid side above 256 would break.
constexpr int32_t kGridVertices = VRDistortionResources::kGridSize * VRDistortionResources::kGridSize;
constexpr int32_t kGridIndices = (VRDistortionResources::kGridSize - 1) * (VRDistortionResources::kGridSize - 1) * 6;

// Resolves the ID on each call instead of keeping a pointer, so an object destroyed meanwhile
// gives null and not a dangling pointer. ID 0 means none was made, and an object of another type
// also gives null.
template<class T>
T* Live(int32_t id)
{
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

const FastPropertyName& MainTex()
{
    static const FastPropertyName kMainTex("_MainTex");
    return kMainTex;
}
} // namespace vrmirror_detail

// Goes through the IDs, so a mesh or material already destroyed elsewhere is skipped. The shader
// was looked up, not made here, and is left alone.
VRDistortionResources::~VRDistortionResources()
{
    for (int32_t id : { m_MeshIDs[0], m_MeshIDs[1], m_MaterialID })
        if (Object* object = id != 0 ? Object::IDToPointer(id) : nullptr)
            DestroyObjectHighLevel(object, true);
}

// An eye other than 0 or 1 gives null before the array is indexed.
Mesh* VRDistortionResources::GetMesh(int32_t eye) const { return eye == 0 || eye == 1 ? vrmirror_detail::Live<Mesh>(m_MeshIDs[eye]) : nullptr; }

Material* VRDistortionResources::GetMaterial() const { return vrmirror_detail::Live<Material>(m_MaterialID); }

// The callback's x is squeezed into the eye's half of the target: x 0.5 lands at 0.25 for eye 0
// and at 0.75 for eye 1, while y passes through unchanged. Without a callback the arrays stay
// zero, all vertices fall on one point and the mesh covers no area.
void BuildDistortionMesh(const VRDeviceRuntime& runtime, int32_t eye, Mesh& mesh)
{
    using namespace vrmirror_detail;
    constexpr int32_t n = VRDistortionResources::kGridSize;
    // The callback receives only the grid size and bare pointers, so the arrays must already hold
    // two floats per vertex and six indices per cell.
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

void PrepareDistortion(VRDistortionResources& resources, const VRDeviceRuntime& runtime)
{
    using namespace vrmirror_detail;
    if (!resources.m_ShaderSearched)
    {
        ScriptMapper* mapper = GetScriptMapper();
        resources.m_Shader = mapper != nullptr ? mapper->FindShader(core::string("Hidden/VR/Internal-VRDistortion")) : nullptr;
        // Set even when the search fails, so a missing shader is not looked for again at every
        // call.
        resources.m_ShaderSearched = true;
    }
    Material* material = resources.GetMaterial();
    if (material == nullptr)
    {
        material = Material::CreateMaterial(resources.m_Shader, kDistortionMaterialHideFlags);
        // The ID stays 0 when creation fails, and the next call tries again.
        resources.m_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    }
    // Asked once, after the material step, because the callback takes the material and both eyes
    // must act on the same answer.
    const bool stale = runtime.distortionMeshesStale != nullptr && runtime.distortionMeshesStale(material);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Mesh* mesh = resources.GetMesh(eye);
        if (mesh != nullptr && stale)
        {
            DestroyObjectHighLevel(mesh, true);
            // Lets the next branch build the replacement within this same call.
            mesh = nullptr;
        }
        if (mesh == nullptr)
        {
            mesh = Object::Produce<Mesh>(0, kMemBaseObject);
            resources.m_MeshIDs[eye] = mesh != nullptr ? mesh->GetInstanceID() : 0;
            if (mesh != nullptr)
                BuildDistortionMesh(runtime, eye, *mesh);
        }
    }
}

// Expects PrepareDistortion to have run: without a material nothing is drawn, and an eye without a
// mesh is skipped. The vertices already place each eye in its own half, so both meshes are drawn
// with the identity matrix.
void DrawDistortion(VRDistortionResources& resources, Texture* eye0, Texture* eye1, RenderTexture* target)
{
    using namespace vrmirror_detail;
    Material* material = resources.GetMaterial();
    if (material == nullptr || !IsGfxDeviceCreated())
        return;
    GfxDevice& device = *GetMainGfxDevice();
    RenderTexture::SetActive(target, 0, -1, 0);
    GfxDeviceMatrixScope matrices(device);
    Texture* textures[2] = { eye0, eye1 };
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Mesh* mesh = resources.GetMesh(eye);
        if (mesh == nullptr)
            continue;
        material->SetTexture(MainTex(), textures[eye]);
        material->SetTextureScaleAndOffset(MainTex(), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        const int32_t channels = material->SetPass(0, GetGlobalShaderContext(), 0);
        LoadOrthoMatrices(device, -1.0f, 100.0f);
        // A negative result from SetPass is no channel mask, so the draw is skipped, though the
        // texture is still unbound below.
        if (channels >= 0)
            DrawMeshNowWithMatrix(device, static_cast<uint32_t>(channels), *mesh, Matrix4x4f::identity, -1);
        // Unbinds the eye texture, so the long-lived material does not keep pointing at a texture
        // that may be released before the next draw.
        material->SetTexture(MainTex(), nullptr);
    }
}

// Compares the image's proportions with the region's, both in pixels, and shrinks one side of one
// rectangle by their ratio m. A 1000 x 1000 texture shown whole on a 2000 x 1000 screen has image
// 1, target 2 and m 0.5: letterbox narrows the destination to x 0.25 to 0.75, while cropping cuts
// the source to y 0.25 to 0.75. The texture and source heights and the screen and region sizes end
// up as divisors, so they must not be zero.
void FitRectangles(const Vector2f& textureSize, const Rectf& source, const Vector2f& screenSize, const Rectf& region, bool letterbox, Vector2f& sourceMin,
                   Vector2f& sourceMax, Vector2f& destinationMin, Vector2f& destinationMax)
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
        // For an image wider than its region the other sides shrink: image 2 on target 1 gives m
        // 2, which halves the letterboxed height or the cropped width.
        if (letterbox)
            dh /= m;
        else
            sw /= m;
    }
    // The centres come from the rectangles as passed in, not from the shrunk sides, which spreads
    // the margin or the crop evenly over both edges.
    const Vector2f sourceCentre(source.x + source.width * 0.5f, source.y + source.height * 0.5f);
    const Vector2f regionCentre(region.x + region.width * 0.5f, region.y + region.height * 0.5f);
    sourceMin = Vector2f(sourceCentre.x - sw * 0.5f, sourceCentre.y - sh * 0.5f);
    sourceMax = Vector2f(sourceMin.x + sw, sourceMin.y + sh);
    destinationMin = Vector2f(regionCentre.x - dw * 0.5f, regionCentre.y - dh * 0.5f);
    destinationMax = Vector2f(destinationMin.x + dw, destinationMin.y + dh);
}

// Draws the same quad once for each usable pass of the copy material. The target becomes active
// before the material is looked up, so the active target changes even when no material is found.
void DrawTexturedQuad(Texture* texture, const Vector2f& sourceMin, const Vector2f& sourceMax, RenderTexture* target, const Vector2f& destinationMin,
                      const Vector2f& destinationMax, bool flipY, bool isArray)
{
    using namespace vrmirror_detail;
    if (!IsGfxDeviceCreated())
        return;
    RenderTexture::SetActive(target, 0, -1, 0);
    Material* material = GetBlitCopyMaterial(isArray);
    if (material == nullptr)
        return;
    GfxDevice& device = *GetMainGfxDevice();
    const bool hasMainTex = material->HasProperty(MainTex());
    if (hasMainTex)
    {
        material->SetTexture(MainTex(), texture);
        material->SetTextureScaleAndOffset(MainTex(), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    }
    {
        GfxDeviceMatrixScope matrices(device);
        LoadOrthoMatrices(device, -1.0f, 100.0f);
        // Swapping v turns the image over without moving the quad or changing its winding.
        const float v0 = flipY ? sourceMax.y : sourceMin.y, v1 = flipY ? sourceMin.y : sourceMax.y;
        const int32_t passes = material->GetPassCount();
        for (int32_t pass = 0; pass < passes; ++pass)
        {
            const int32_t channels = material->SetPass(pass, GetGlobalShaderContext(), 0);
            if (channels < 0)
                continue;
            device.ImmBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
            device.ImmColor(1.0f, 1.0f, 1.0f, 1.0f);
            // Immediate mode attaches the current texture coordinate to the vertex that follows,
            // so each coordinate comes before its vertex. The corners go round the quad in order;
            // mixing them up would twist it.
            device.ImmTexCoordAll(sourceMin.x, v0, 0.0f);
            device.ImmVertex(destinationMin.x, destinationMin.y, 0.1f);
            device.ImmTexCoordAll(sourceMin.x, v1, 0.0f);
            device.ImmVertex(destinationMin.x, destinationMax.y, 0.1f);
            device.ImmTexCoordAll(sourceMax.x, v1, 0.0f);
            device.ImmVertex(destinationMax.x, destinationMax.y, 0.1f);
            device.ImmTexCoordAll(sourceMax.x, v0, 0.0f);
            device.ImmVertex(destinationMax.x, destinationMin.y, 0.1f);
            device.ImmEnd();
        }
    }
    if (hasMainTex)
        material->SetTexture(MainTex(), nullptr);
}

// A null eye leaves its half of the target as it was, since nothing is cleared here. The flip
// follows the sign of each texture's own texel height, so the two eyes may differ.
void ComposeDoubleWide(Texture* eye0, Texture* eye1, RenderTexture* target)
{
    Texture* eyes[2] = { eye0, eye1 };
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        if (eyes[eye] == nullptr)
            continue;
        const float x = eye == 0 ? 0.0f : 0.5f;
        DrawTexturedQuad(eyes[eye], Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f), target, Vector2f(x, 0.0f), Vector2f(x + 0.5f, 1.0f),
                         eyes[eye]->GetTexelSizeY() < 0.0f, false);
    }
}

// Draws nothing when no set is current or eye 0 has no texture. A null eye 1 is tolerated in the
// last branch, because ComposeDoubleWide skips it.
void BlitEyesToTarget(const VREyeTextureManager& manager, RenderTexture* target)
{
    const int32_t layout = manager.GetCurrentLayout();
    RenderTexture* eye0 = manager.GetEyeTexture(0);
    if (layout == kVRLayoutNone || eye0 == nullptr)
        return;
    const Vector2f whole0(0.0f, 0.0f), whole1(1.0f, 1.0f);
    const bool flipY = eye0->GetTexelSizeY() < 0.0f;
    if (layout == kVRLayoutDoubleWide)
        DrawTexturedQuad(eye0, whole0, whole1, target, whole0, whole1, flipY, false);
    else if (layout == kVRLayoutArray)
    {
        // The blit takes no slice index: both halves show what the array variant samples.
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            const float x = eye == 0 ? 0.0f : 0.5f;
            DrawTexturedQuad(eye0, whole0, whole1, target, Vector2f(x, 0.0f), Vector2f(x + 0.5f, 1.0f), flipY, true);
        }
    }
    else
        ComposeDoubleWide(eye0, manager.GetEyeTexture(1), target);
}

void ClearTexture(RenderTexture* texture, uint32_t flags)
{
    if (texture == nullptr || !IsGfxDeviceCreated())
        return;
    RenderTexture::SetActive(texture, 0, -1, texture->GetDimension() == kTexDim2DArray ? -1 : 0);
    const float black[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    GetMainGfxDevice()->Clear(flags, black, 1.0f, 0);
}

// The left and right rectangles are in the texture's normalized coordinates. Only mode 4 clears
// the target; in modes 1 to 3 whatever the quads do not cover, such as letterbox margins, keeps
// its earlier content.
void Mirror(VREyeTextureManager& manager, const VRDeviceRuntime& runtime, int32_t mode, int32_t option, const Rectf& left, const Rectf& right,
            RenderTexture* target)
{
    const int32_t layout = manager.GetCurrentLayout();
    if (layout == kVRLayoutNone)
        return;
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    const Vector2f screenSize(static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
    const bool wide = layout == kVRLayoutDoubleWide, isArray = layout == kVRLayoutArray;
    // A double-wide texture has twice the eye's width, and the rectangles are measured against all
    // of it: a 1000 x 1000 eye given as x 0 to 0.5 counts 2000 * 0.5 = 1000 pixels and stays
    // square.
    const Vector2f textureSize(static_cast<float>(runtime.eyeTextureWidth) * (wide ? 2.0f : 1.0f), static_cast<float>(runtime.eyeTextureHeight));
    const bool flipY = (runtime.eyeTextureFlags & kVREyeFlagNoFlag80) != 0;
    const bool letterbox = option != 0;
    Texture* first = manager.GetEyeTexture(0);
    Texture* second = manager.GetEyeTexture(1);
    // One eye's rectangle fitted into a region of the screen and drawn there.
    auto show = [&](Texture* texture, const Rectf& source, const Rectf& region) {
        Vector2f sourceMin, sourceMax, destinationMin, destinationMax;
        FitRectangles(textureSize, source, screenSize, region, letterbox, sourceMin, sourceMax, destinationMin, destinationMax);
        DrawTexturedQuad(texture, sourceMin, sourceMax, target, destinationMin, destinationMax, flipY, isArray);
    };
    switch (mode)
    {
        case 4:
        {
            if (IsGfxDeviceCreated())
            {
                RenderTexture::SetActive(target, 0, -1, 0);
                const float black[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
                GetMainGfxDevice()->Clear(7, black, 1.0f, 0);
            }
            VRDistortionResources& distortion = manager.GetDistortion();
            PrepareDistortion(distortion, runtime);
            DrawDistortion(distortion, first, second, target);
            break;
        }
        case 1: show(first, left, Rectf{ 0.0f, 0.0f, 1.0f, 1.0f }); break;
        // In the double-wide layout the first texture holds both eyes, so the right rectangle
        // itself has to select the right eye's part.
        case 2: show(wide ? first : second, right, Rectf{ 0.0f, 0.0f, 1.0f, 1.0f }); break;
        case 3:
            // Each eye is fitted against half the screen: on a 2000 x 1000 screen both regions are
            // 1000 x 1000, so a square eye fills its half without margins or cropping.
            show(first, left, Rectf{ 0.0f, 0.0f, 0.5f, 1.0f });
            show(wide ? first : second, right, Rectf{ 0.5f, 0.0f, 0.5f, 1.0f });
            break;
        default: break;
    }
}
