/*
 * Chooses a camera's sky material and draws it on a mesh centred on the camera. RenderSkybox sets
 * the world matrix and, outside the stereo case, an infinite projection, then has
 * SetupSkyboxLighting write the constants the shaders read, and last draws the cube's faces or the
 * sphere. Both drawing paths go through EnsureMeshes, which uploads the two vertex buffers, then
 * apply a pass and issue a draw without indices. The buffers live in the shared s_Meshes until a
 * release or a device change drops them; the sphere's triangles stay in a static list, so a later
 * upload does not rebuild them.
 */
#include "Runtime/Shadows/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Lighting/ForwardLightSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <vector>

namespace skybox_detail
{
// The sky vertices carry position, white colour and texture coordinate 0 (channels 0, 2, 3).
struct CubeVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
// SkyDeclaration places the colour at byte 12 and the texture coordinate at byte 16, so the struct
// must have no padding: 12 + 4 + 8 = 24.
static_assert(sizeof(CubeVertex) == 24, "the cube's vertices are 24 bytes");

// Shares its first 16 bytes with CubeVertex. The texture coordinate has three components and
// repeats the position, which on a unit sphere is the direction from the centre.
struct SphereVertex
{
    float x, y, z;
    uint32_t color;
    float u, v, w;
};
static_assert(sizeof(SphereVertex) == 28, "the sphere's vertices are 28 bytes");

// With all four bytes at 255 the colour reads as 1 in each UNorm8 channel, whatever the byte
// order.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Faces z+, z-, x+, x-, y+, y-; each quad's corners take the texture coordinates (0, 1), (1, 1),
// (1, 0), (0, 0) and make the triangles 0, 1, 2 and 0, 2, 3.
constexpr float kFaceCorners[6][4][3] = {
    { { -1, 1, 1 }, { 1, 1, 1 }, { 1, -1, 1 }, { -1, -1, 1 } },
    { { 1, 1, -1 }, { -1, 1, -1 }, { -1, -1, -1 }, { 1, -1, -1 } },
    { { 1, 1, 1 }, { 1, 1, -1 }, { 1, -1, -1 }, { 1, -1, 1 } },
    { { -1, 1, -1 }, { -1, 1, 1 }, { -1, -1, 1 }, { -1, -1, -1 } },
    { { -1, 1, -1 }, { 1, 1, -1 }, { 1, 1, 1 }, { -1, 1, 1 } },
    { { -1, -1, 1 }, { 1, -1, 1 }, { 1, -1, -1 }, { -1, -1, -1 } },
};
constexpr float kCornerUV[4][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };

// The meshes of the device they were made on.
struct SkyMeshes
{
    // The owner of both buffers, compared by address; null before the first use and after a
    // release.
    GfxDevice* device = nullptr;
    GfxBuffer* cube = nullptr;
    GfxBuffer* sphere = nullptr;
    // Stays true through ReleaseSkyboxMeshes, so the destroying callback is not registered a
    // second time.
    bool releaseRegistered = false;
};
SkyMeshes s_Meshes;

struct Triangle
{
    Vector3f a, b, c;
};

std::vector<Triangle>& SphereTriangles()
{
    static std::vector<Triangle> s_Triangles;
    return s_Triangles;
}

void ReleaseBeforeDeviceGoes() { ReleaseSkyboxMeshes(); }

// The octahedron, subdivided three times, then two refinements of the triangles near the
// horizon (where a sky's gradient changes fastest).
void BuildSphere(std::vector<Triangle>& out)
{
    const Vector3f X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    // All eight triangles wind the same way seen from the centre. The splits below keep each
    // triangle's winding, so the finished sphere has one orientation throughout.
    std::vector<Triangle> tris = { { Y, -Z, X }, { Y, X, Z }, { Y, Z, -X }, { Y, -X, -Z }, { -Y, X, -Z }, { -Y, Z, X }, { -Y, -X, Z }, { -Y, -Z, -X } };
    // Normalising pushes the midpoint out to the unit sphere: between X and Y, (0.5, 0.5, 0)
    // becomes about (0.707, 0.707, 0).
    auto mid = [](const Vector3f& p, const Vector3f& q) { return Normalize((p + q) * 0.5f); };
    // Each level replaces a triangle by three corner ones and a middle one, so the count goes 8,
    // 32, 128, 512.
    for (int level = 0; level < 3; ++level)
    {
        std::vector<Triangle> next;
        next.reserve(tris.size() * 4);
        for (const Triangle& t : tris)
        {
            const Vector3f ab = mid(t.a, t.b), bc = mid(t.b, t.c), ca = mid(t.c, t.a);
            next.push_back({ t.a, ab, ca });
            next.push_back({ ab, t.b, bc });
            next.push_back({ bc, ca, ab });
            next.push_back({ t.c, ca, bc });
        }
        tris.swap(next);
    }
    // A triangle inside the band becomes three. The second round works on the result of the first,
    // so the region closest to the horizon is refined twice.
    for (float horizon : { 0.5f, 0.25f })
    {
        std::vector<Triangle> next;
        next.reserve(tris.size() * 2);
        for (const Triangle& t : tris)
        {
            // All three vertices must lie within the band. Heights 0.1, 0.2 and 0.3 pass for 0.5
            // but not for 0.25, where the triangle is copied unchanged.
            if (std::max({ std::fabs(t.a.y), std::fabs(t.b.y), std::fabs(t.c.y) }) > horizon)
            {
                next.push_back(t);
                continue;
            }
            // The base pair is the edge whose ends differ least in height; o is the third vertex,
            // kept so that (o, r, s) winds as the triangle does.
            const Vector3f v[3] = { t.a, t.b, t.c };
            int pair = 0;
            float best = std::fabs(v[0].y - v[1].y);
            // Heights 0, 0.1 and 0.12 give differences 0.1, 0.02 and 0.12, so pair becomes 1: r
            // and s are vertices 1 and 2, o is vertex 0. On a tie the earlier edge stays.
            for (int e = 1; e < 3; ++e)
                if (std::fabs(v[e].y - v[(e + 1) % 3].y) < best)
                {
                    best = std::fabs(v[e].y - v[(e + 1) % 3].y);
                    pair = e;
                }
            const Vector3f& r = v[pair];
            const Vector3f& s = v[(pair + 1) % 3];
            const Vector3f& o = v[(pair + 2) % 3];
            // Halving the two edges that meet at o cuts the triangle across its height and leaves
            // the base edge whole.
            const Vector3f m1 = mid(o, r), m2 = mid(o, s);
            next.push_back({ o, m1, m2 });
            // The quad (r, s, m2, m1) splits along its shorter diagonal.
            if (Magnitude(m2 - r) > Magnitude(m1 - s))
            {
                next.push_back({ m1, r, s });
                next.push_back({ m2, m1, s });
            }
            else
            {
                next.push_back({ m2, m1, r });
                next.push_back({ m2, r, s });
            }
        }
        tris.swap(next);
    }
    out.swap(tris);
}

const std::vector<Triangle>& SphereMesh()
{
    std::vector<Triangle>& tris = SphereTriangles();
    // Filled once and not changed afterwards, so counts and pointers taken from the list stay
    // valid. It needs no device.
    if (tris.empty())
        BuildSphere(tris);
    return tris;
}

// The meshes for the main device, made on first use (again after a release or a device change).
bool EnsureMeshes(GfxDevice& device)
{
    // The first call and the first one after a release come through here too, since the stored
    // device is then null.
    if (s_Meshes.device != &device)
    {
        // Another device: the old one's buffers went with it.
        s_Meshes.cube = s_Meshes.sphere = nullptr;
        s_Meshes.device = &device;
    }
    if (!s_Meshes.releaseRegistered)
    {
        g_GfxDeviceDestroyingCallbacks.Register(&ReleaseBeforeDeviceGoes);
        s_Meshes.releaseRegistered = true;
    }
    // Written out as 36 vertices, six for each face in face order, so that DrawSkyboxFace can
    // select a face by its vertex offset alone.
    if (s_Meshes.cube == nullptr)
    {
        CubeVertex vertices[36];
        int n = 0;
        for (int face = 0; face < 6; ++face)
            for (int corner : { 0, 1, 2, 0, 2, 3 })
            {
                const float* p = kFaceCorners[face][corner];
                vertices[n++] = CubeVertex{ p[0], p[1], p[2], kWhite, kCornerUV[corner][0], kCornerUV[corner][1] };
            }
        BufferDesc desc;
        desc.size = sizeof(vertices);
        desc.target = kGfxBufferTargetVertex;
        desc.updateMode = kGfxBufferModeImmutable;
        s_Meshes.cube = device.CreateBuffer(desc, vertices, 0);
    }
    // Tested apart from the cube: if just one creation returned null, the next call tries that one
    // again and keeps the other.
    if (s_Meshes.sphere == nullptr)
    {
        const std::vector<Triangle>& tris = SphereMesh();
        std::vector<SphereVertex> vertices;
        vertices.reserve(tris.size() * 3);
        for (const Triangle& t : tris)
            for (const Vector3f* p : { &t.a, &t.b, &t.c })
                vertices.push_back(SphereVertex{ p->x, p->y, p->z, kWhite, p->x, p->y, p->z });
        BufferDesc desc;
        desc.size = vertices.size() * sizeof(SphereVertex);
        desc.target = kGfxBufferTargetVertex;
        desc.updateMode = kGfxBufferModeImmutable;
        s_Meshes.sphere = device.CreateBuffer(desc, vertices.data(), 0);
    }
    // Either draw function needs both buffers, even though it binds one.
    return s_Meshes.cube != nullptr && s_Meshes.sphere != nullptr;
}

// One layout serves both meshes; uvDimension is the sole difference, 2 for the cube and 3 for the
// sphere.
VertexDeclaration* SkyDeclaration(GfxDevice& device, uint8_t uvDimension)
{
    VertexLayoutKey key = {};
    key.channels[0] = ChannelInfo{ 0, 0, kChannelFormatFloat, 3 };
    key.channels[2] = ChannelInfo{ 0, 12, kChannelFormatUNorm8, 4 };
    key.channels[3] = ChannelInfo{ 0, 16, kChannelFormatFloat, uvDimension };
    return device.GetVertexDeclaration(key);
}

// A material disables passes by the tag of their type, not by index, so one entry in its list
// switches off all the subshader's passes of that type.
bool PassDisabled(const Material& material, const ShaderLab::Pass& pass)
{
    if (pass.state.passType == kPassNeverExecuted)
        return true;
    const ShaderTagID tag = GetPassTypeTag(pass.state.passType);
    // A pass type whose tag is 0 matches no entry, not even a 0 in the list. Without shared data
    // nothing is disabled.
    if (const SharedMaterialData* shared = material.GetSharedMaterialData())
        for (ShaderTagID disabled : shared->disabledShaderPasses)
            if (disabled == tag && tag != 0)
                return true;
    return false;
}

// On success index holds the subshader's number, which the callers hand to SetPass so that the
// pass they inspected is the one applied. On null it must not be used, as it may be unset or out
// of range.
ShaderLab::SubShader* ActiveSubShader(Material& material, int32_t& index)
{
    Shader* shader = material.GetShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return nullptr;
    index = shader->GetActiveSubShaderIndex();
    if (index < 0 || index >= runtime->GetSubShaderCount())
        return nullptr;
    return runtime->GetSubShader(index);
}

// channels: the ones the pass reads (its SetPass answer); the device numbers the attributes by
// them.
void DrawRangeOf(GfxDevice& device, GfxBuffer* buffer, uint32_t stride, uint8_t uvDimension, int32_t firstVertex, int32_t vertexCount, uint32_t channels)
{
    // stride and uvDimension have to describe the same buffer: 24 bytes with 2 for the cube, 28
    // with 3 for the sphere. A mismatch would read attributes from the wrong bytes.
    VertexStreamBinding stream;
    stream.buffer = buffer;
    stream.stride = stride;
    DrawRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = firstVertex;
    range.vertexCount = vertexCount;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, SkyDeclaration(device, uvDimension), channels);
}
} // namespace skybox_detail

ORVEX_DEFINE_OBJECT_CLASS(Skybox)

using namespace skybox_detail;

// ---- The component ------------------------------------------------------------------------------

Skybox::Skybox(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
Skybox::~Skybox() = default;

template<class TransferFunction>
void Skybox::Transfer(TransferFunction& transfer)
{
    // The order of these steps is the stored layout: changing it, or dropping the alignment before
    // the material reference, would misread data already written.
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}
ORVEX_DEFINE_BINARY_TRANSFERS(Skybox)

Material* Skybox::GetMaterial() const { return m_CustomSkybox; }
void Skybox::SetMaterial(Material* material) { m_CustomSkybox = PPtr<Material>(material); }

void RegisterSkyboxClasses() { RegisterObjectClass<Skybox>("Skybox", Skybox::kClassID); }

Material* GetCameraSkyboxMaterial(const Camera& camera)
{
    // A missing or disabled component and an enabled one without a material all fall through to
    // the render settings. The result can still be null, which RenderSkybox accepts.
    if (const GameObject* go = camera.GetGameObjectPtr())
        if (const Skybox* sky = go->QueryComponent<Skybox>())
            if (sky->GetEnabled())
                if (Material* material = sky->GetMaterial())
                    return material;
    const RenderSettings* settings = GetRenderSettings();
    return settings != nullptr ? static_cast<Material*>(settings->m_SkyboxMaterial) : nullptr;
}

// ---- Drawing ------------------------------------------------------------------------------------

bool IsSingleMeshSkyShader(const Shader* shader)
{
    // A null shader, or one without a runtime shader, counts as not marked.
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const ShaderLab::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    return sub != nullptr && FindTagValue(sub->tags, GetShaderTagID("SkyboxMesh")) == GetShaderTagID("Sphere");
}

void DrawSkyboxFace(Material& material, int32_t face)
{
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    int32_t subShader = 0;
    ShaderLab::SubShader* sub = ActiveSubShader(material, subShader);
    // The order of the tests matters: sub is checked before its pass count is read, and
    // EnsureMeshes comes last so that a refused call creates no buffers.
    if (device == nullptr || sub == nullptr || face < 0 || face >= 6 || face >= sub->GetPassCount() || !EnsureMeshes(*device))
        return;
    if (PassDisabled(material, *sub->GetPass(face)))
        return;
    // A negative answer draws nothing; otherwise the value is the channel mask that the draw
    // needs.
    const int32_t channels = material.SetPass(face, GetGlobalShaderContext(), subShader);
    if (channels < 0)
        return;
    // Face 3, for example, draws vertices 18 to 23.
    DrawRangeOf(*device, s_Meshes.cube, sizeof(CubeVertex), 2, face * 6, 6, static_cast<uint32_t>(channels));
}

// Sets neither matrices nor lighting, and neither does DrawSkyboxFace: a caller other than
// RenderSkybox must have set both beforehand.
void DrawSkyboxSphere(Material& material)
{
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    int32_t subShader = 0;
    ShaderLab::SubShader* sub = ActiveSubShader(material, subShader);
    if (device == nullptr || sub == nullptr || !EnsureMeshes(*device))
        return;
    const int32_t vertexCount = static_cast<int32_t>(SphereMesh().size() * 3);
    for (int32_t p = 0; p < sub->GetPassCount(); ++p)
    {
        const ShaderLab::Pass& pass = *sub->GetPass(p);
        const int32_t type = pass.state.passType;
        // A pass that is left out does not end the loop: with a FORWARDADD pass between two
        // others, the one after it still draws.
        if ((type != kPassAlways && type != kPassVertex && type != kPassForwardBase) || PassDisabled(material, pass))
            continue;
        const int32_t channels = material.SetPass(p, GetGlobalShaderContext(), subShader);
        if (channels < 0)
            continue;
        DrawRangeOf(*device, s_Meshes.sphere, sizeof(SphereVertex), 3, 0, vertexCount, static_cast<uint32_t>(channels));
    }
}

void SetupSkyboxLighting(GfxDevice& device)
{
    using namespace renderjob_detail;
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    const RenderSettings* settings = GetRenderSettings();
    const Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    // What the shaders see without a sun: black light, and a direction along -z. The w of 0 marks
    // a direction, not a position.
    Vector4f color(0, 0, 0, 0), direction(0, 0, -1, 0);
    if (sun != nullptr)
    {
        const SharedLightData& data = sun->GetLightData();
        // While a reflection probe's camera renders, the sky shaders get no sun colour.
        if (GetReflectionProbeRenderCount() == 0)
        {
            const ColorRGBA& c = data.m_ShaderData.color;
            color = Vector4f(c.r, c.g, c.b, c.a);
        }
        // Negated to point towards the sun: one shining straight down, with forward (0, -1, 0),
        // gives (0, 1, 0, 0). The direction is set during probe rendering too; just the colour is
        // held back.
        const Vector3f forward = data.GetForward(); // the light shines along its +z
        direction = Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
    }
    SetBuiltinVector(device, BuiltinVector("_LightColor0"), color.x, color.y, color.z, color.w);
    SetBuiltinVector(device, BuiltinVector("_WorldSpaceLightPos0"), direction.x, direction.y, direction.z, direction.w);

    // Only the constants: the light keywords an empty set would clear are the draws' own.
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties(kMemTempAlloc);
    ForwardLightShaderState state{ builtins, keywords, properties };
    SetupVertexLights(0, nullptr, state);

    // An empty light set leaves the scene's ambient harmonics.
    float sh[27] = {};
    // Nine coefficients for each of three colour channels make the 27 floats. Without render
    // settings they stay zero, which means no ambient light.
    if (settings != nullptr)
        std::memcpy(sh, settings->GetAmbientProbeForRendering(), sizeof(sh));
    float vectors[7][4];
    SphericalHarmonicsToVectors(sh, vectors);
    DynamicPropertySheet sheet(&builtins, kMemTempAlloc);
    sheet.ReserveProperties(7);
    for (int i = 0; i < 7; ++i)
        sheet.SetVectorDeferred(FastPropertyName::IndexOf(kSHVectorNames[i]), vectors[i]);
    sheet.ApplyToExternalBlock();
}

void RenderSkybox(Material* material, const Camera& camera)
{
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (material == nullptr || device == nullptr)
        return;
    // Made before the first matrix is set, so that it has the caller's matrices to put back when
    // the function ends.
    GfxDeviceMatrixScope matrices(*device);
    const Transform* transform = camera.GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    Matrix4x4f translate, scale;
    translate.SetTranslate(position);
    const IVRDevice* vr = GetVRDevice();
    // This path leaves the projection alone, so the mesh must fit within the far plane. With far
    // at 1000, s is about 571.6 and a cube corner, sqrt(3) times as far out, lies 990 from the
    // camera.
    if (camera.IsRenderingStereo() && vr != nullptr && !vr->IsRenderStateValid())
    {
        // The cube's corners stay inside the far plane.
        const float s = camera.GetFar() * 0.99f * 0.57735026f;
        scale.SetScale(Vector3f(s, s, s));
        // The scale applies first, about the mesh's own centre, and the translation then moves
        // that centre to the camera.
        device->SetWorldMatrix(translate * scale);
    }
    else
    {
        // Ten times the far distance would be clipped by the camera's ordinary projection; the
        // infinite one set below is what allows it.
        const float s = camera.GetFar() * 10.0f;
        scale.SetScale(Vector3f(s, s, s));
        const float zNear = camera.GetNear() * 0.01f;
        Matrix4x4f projection = camera.GetSkyboxProjectionMatrix(zNear);
        // An orthographic view cannot reach infinity: its sky starts from the identity, which
        // made infinite below sees the sky around the view direction through a square
        // quarter-turn frustum.
        const bool orthographic = projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f && projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f;
        if (orthographic)
            projection.SetIdentity();
        // Under a perspective camera a point d ahead gets the depth 1 - e - zNear * (2 - e) / d:
        // -1 at d = zNear, and nearing 1 - e far out. The small e keeps that limit just inside 1,
        // so rounding does not clip the sky.
        const float e = 1e-6f * GetGraphicsCapabilities().infiniteProjectionEpsilon;
        projection.Get(2, 2) = e - 1.0f;
        projection.Get(2, 3) = zNear * (e - 2.0f);
        projection.Get(3, 2) = -1.0f;
        device->SetProjectionMatrix(projection);
        device->SetWorldMatrix(translate * scale);
    }
    SetupSkyboxLighting(*device);
    if (material->GetPassCount() == 6 && !IsSingleMeshSkyShader(material->GetShader()))
        for (int32_t face = 0; face < 6; ++face)
            DrawSkyboxFace(*material, face);
    else
        DrawSkyboxSphere(*material);
}

void ReleaseSkyboxMeshes()
{
    // The buffers are deleted only through a device that is still the main one. Otherwise the
    // pointers are merely forgotten, because calling into a device that is gone would be invalid.
    if (s_Meshes.device != nullptr && IsGfxDeviceCreated() && GetMainGfxDevice() == s_Meshes.device)
    {
        if (s_Meshes.cube != nullptr)
            s_Meshes.device->DeleteBuffer(s_Meshes.cube);
        if (s_Meshes.sphere != nullptr)
            s_Meshes.device->DeleteBuffer(s_Meshes.sphere);
    }
    s_Meshes.cube = s_Meshes.sphere = nullptr;
    s_Meshes.device = nullptr;
}

int32_t GetSkyboxSphereTriangleCount() { return static_cast<int32_t>(SphereMesh().size()); }

// Callers step through the triangles as a flat array, nine floats each, so Triangle must stay
// three tightly packed Vector3f.
const float* GetSkyboxSpherePositions() { return &SphereMesh().front().a.x; }
