/*
 * Turns the scene's light probes into a small 3D texture per volume and gives draws the index and
 * record they need to sample it. LightProbeProxyVolumeManager::Update drives a frame: it resets
 * the switch and the records, then has each volume renew its box, then its grid and, when a refill
 * is due, sample the probes in batched jobs and upload the result. Record i describes volume i,
 * and a renderer finds i through GetProxyVolumeIndex. Sampling positions and shader parameters
 * both come from GetSamplingBox and a pair of opposite matrices, so a change to one side needs the
 * same change on the other.
 */
#include "Runtime/Lighting/LightProbeProxyVolume.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/LightProbeContext.h"
#include "Runtime/Lighting/LightProbeInterpolation.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(LightProbeProxyVolume)

namespace proxyvolume_detail
{
// Made by InitializeProxyVolumes and deleted by CleanupProxyVolumes. Volumes can be added, removed
// or updated while it is null, so its users here test it first.
LightProbeProxyVolumeManager* s_Manager = nullptr;

// The index counts only when the lookup reports success; otherwise the result is -1, which
// SetupProbeVolumeShaderParams takes as nothing to write.
int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    return FindBuiltinVectorParam(name, &index) ? index : -1;
}
int BuiltinMatrixIndex(const char* name)
{
    int index = -1;
    return FindBuiltinMatrixParam(name, &index) ? index : -1;
}
int BuiltinTextureIndex(const char* name)
{
    int index = -1;
    return FindBuiltinTextureParam(name, &index) ? index : -1;
}

// SampleBatch's ranges and FillTexture's batch count both rest on this value. A full 32 x 32 x 32
// grid has 32768 points and so gives 512 batches.
constexpr int kSamplesPerBatch = 64;

// Recognises the inverted infinities a box starts with, before the first Grow has pulled its
// corners to a real point.
bool IsEmptyBox(const Vector3f& min, const Vector3f& max)
{
    return (min.x == INFINITY && min.y == INFINITY && min.z == INFINITY) || (max.x == -INFINITY && max.y == -INFINITY && max.z == -INFINITY);
}

void Grow(Vector3f& min, Vector3f& max, const Vector3f& p)
{
    min = Vector3f(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = Vector3f(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

// The proxy-volume renderers of a game object.
template<class Visit>
void ForEachProxyRenderer(const GameObject& go, Visit visit)
{
    if (!go.IsActive())
        return;
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        if (Renderer* renderer = dynamic_pptr_cast<Renderer>(go.GetComponentPtrAtIndex(i)))
            if (renderer->GetRendererData().node.GetLightProbeUsage() == kLightProbeUsageProxyVolume)
                visit(*renderer);
}

// One grid point: where it samples and its first texel.
struct Sample
{
    Vector3f position;
    size_t texel;
};

// Shared read-only by all batches of one fill. It holds bare pointers into the sample array and
// the texture's memory, so both must outlive the jobs.
struct FillJob
{
    LightProbeContext context;
    const Sample* samples;
    size_t count;
    size_t rowTexels; // X: the distance between a point's colour texels
    float* pixels;
    int32_t startHint;
    bool rotated; // texture format 6 unsupported: texels stored as (w, x, y, z)
};

void WriteTexel(float* texel, float x, float y, float z, float w, bool rotated)
{
    if (rotated)
    {
        texel[0] = w, texel[1] = x, texel[2] = y, texel[3] = z;
    }
    else
    {
        texel[0] = x, texel[1] = y, texel[2] = z, texel[3] = w;
    }
}

// Handles one run of at most 64 points. With 100 samples, batch 0 takes 0 to 63 and batch 1 takes
// 64 to 99. Every point has its own four texels, so batches write without locking.
void SampleBatch(void* userData, unsigned batch)
{
    const FillJob& job = *static_cast<const FillJob*>(userData);
    // Each batch reads its own copy of the context.
    const LightProbeContext context = job.context;
    const size_t first = static_cast<size_t>(batch) * kSamplesPerBatch;
    const size_t end = std::min(job.count, first + kSamplesPerBatch);
    // Each batch starts from the shared hint and not from its neighbour's last result, so batches
    // do not depend on the order they run in.
    int32_t hint = job.startHint;
    for (size_t i = first; i < end; ++i)
    {
        const Sample& sample = job.samples[i];
        LightProbeSample found;
        context.FindTetrahedron(sample.position, hint, found);
        // Consecutive samples are mostly neighbours along x, so the tetrahedron just found is a
        // good place to start the next search.
        hint = found.tetrahedronIndex;
        float sh[27];
        context.GetInterpolatedCoefficients(found, sh);
        // Starts at full visibility, which is what the texel keeps if the call below leaves the
        // array untouched.
        float occlusion[4] = { 1, 1, 1, 1 };
        context.GetInterpolatedOcclusion(found, occlusion);
        for (int c = 0; c < 3; ++c)
        {
            // One colour channel's run of coefficients. The texel takes the three linear terms in
            // x, y, z order and, in w, the constant term less k[6]; k[4], k[5], k[7] and k[8] are
            // not stored.
            const float* k = &sh[c * SphericalHarmonicsL2::kCoefficientCount];
            WriteTexel(job.pixels + 4 * (sample.texel + c * job.rowTexels), k[3], k[1], k[2], k[0] - k[6], job.rotated);
        }
        WriteTexel(job.pixels + 4 * (sample.texel + 3 * job.rowTexels), occlusion[0], occlusion[1], occlusion[2], occlusion[3], job.rotated);
    }
}

// The volume on a game object, by its instance ID; -1 when it has none.
int32_t VolumeIndexOnObject(int32_t gameObjectID)
{
    if (gameObjectID == 0)
        return -1;
    const GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(gameObjectID));
    if (go == nullptr)
        return -1;
    const LightProbeProxyVolume* volume = go->QueryComponent<LightProbeProxyVolume>();
    // A volume that was removed, or has not been through an update yet, reports -1 here, just like
    // an object without a volume.
    return volume != nullptr ? volume->GetRenderIndex() : -1;
}

int32_t QueryProxyVolumeIndex(const BaseRenderer& renderer) { return GetProxyVolumeIndex(s_Manager, renderer); }
} // namespace proxyvolume_detail

using namespace proxyvolume_detail;

// Finds the first power of two not below the rounded count, then picks the closer of it and its
// half. Size 20 at density 0.25 gives n = 5 and p = 8; 5 - 4 is less than 8 - 5, so the result is
// 4. With n = 6 the distances tie and 8 wins. The cap at kMaxResolution is applied by
// UpdateResolution.
uint32_t ComputeProxyVolumeResolution(float size, float probesPerUnit)
{
    const float density = std::min(std::max(probesPerUnit, 0.01f), 1.0f);
    const uint32_t n = static_cast<uint32_t>(size * density + 0.5f);
    uint32_t p = 1;
    while (p < n)
        p <<= 1;
    // For n = 0 the loop leaves p at 1 and p / 2 is 0, so the next line is what keeps the result
    // from being zero.
    const uint32_t result = n - p / 2 < p - n ? p / 2 : p;
    return result < 2 ? 1 : result;
}

bool IsLightProbeProxyVolumeSupported()
{
    // Without a device the answer is no, which keeps the manager switched off through
    // UpdateProxyVolumeSupport.
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return false;
    const int32_t renderer = static_cast<int32_t>(device->GetRenderer());
    switch (renderer)
    {
    case 2: case 13: case 14: case 16: case 17: case 18: case 21: break;
    default: return false;
    }
    // As the volume textures themselves decide: Metal makes them, the GL family when it reports them.
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool volumes = renderer == kRendererMetal || caps.gl.has3DTextures;
    return volumes && (caps.textureFormatSupported[kTexFormatARGBFloat] || caps.textureFormatSupported[kTexFormatRGBAFloat]);
}

LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager() { return s_Manager; }

void CopyProxyVolumeTable(dynamic_array<LightProbeProxyVolumeRenderData>& destination, const dynamic_array<LightProbeProxyVolumeRenderData>& source)
{
    destination.assign(source.begin(), source.end());
}

// ---- The volume ----

LightProbeProxyVolume::LightProbeProxyVolume(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void LightProbeProxyVolume::ResetToDefaults()
{
    m_BoundingBoxMode = 0;
    m_ResolutionMode = 0;
    m_RefreshMode = 0;
    m_ResolutionX = m_ResolutionY = m_ResolutionZ = 2;
    m_ResolutionProbesPerUnit = 0.25f;
    // An infinite size marks the custom box as unset, so InitCustomBox can fit it to the renderers
    // once custom mode is in use.
    m_BoundingBoxSize = Vector3f(INFINITY, INFINITY, INFINITY);
    m_BoundingBoxOrigin = Vector3f(0, 0, 0);
    m_ProbePositionMode = 0;
    m_Dirty = true;
}

void LightProbeProxyVolume::CheckConsistency()
{
    for (uint32_t* r : { &m_ResolutionX, &m_ResolutionY, &m_ResolutionZ })
        *r = std::min(std::max(*r, 1u), kMaxResolution);
    // Written as a negated comparison so that a NaN fails it too and becomes 0.01.
    if (!(m_ResolutionProbesPerUnit > 0.01f))
        m_ResolutionProbesPerUnit = 0.01f;
    if (!(m_ResolutionProbesPerUnit < 1.0f))
        m_ResolutionProbesPerUnit = 1.0f;
    InitCustomBox();
}

// The volume owns both textures, which were made with kHideAndDontSave, so they are destroyed
// along with it. Clearing the IDs keeps later lookups from using stale ones.
void LightProbeProxyVolume::CleanupBeforeDestroy()
{
    for (int32_t& id : m_Textures)
    {
        if (Object* texture = Object::IDToPointer(id))
            DestroyObjectHighLevel(texture, true);
        id = 0;
    }
    Behaviour::CleanupBeforeDestroy();
}

void LightProbeProxyVolume::AddToManager()
{
    if (s_Manager != nullptr)
        s_Manager->Add(*this);
}

void LightProbeProxyVolume::RemoveFromManager()
{
    // Cleared even without a manager, so GetProxyVolumeIndex stops sending renderers to this
    // volume at once.
    m_RenderIndex = -1;
    if (s_Manager != nullptr)
        s_Manager->Remove(*this);
}

// The streamed forms carry values in call order without names, so reordering, adding or dropping a
// call changes the layout of existing data.
template<class TransferFunction>
void LightProbeProxyVolume::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_BoundingBoxMode, "m_BoundingBoxMode");
    transfer.Transfer(m_ResolutionX, "m_ResolutionX");
    transfer.Transfer(m_ResolutionY, "m_ResolutionY");
    transfer.Transfer(m_ResolutionZ, "m_ResolutionZ");
    transfer.Transfer(m_ResolutionProbesPerUnit, "m_ResolutionProbesPerUnit");
    transfer.Transfer(m_BoundingBoxSize, "m_BoundingBoxSize");
    transfer.Transfer(m_BoundingBoxOrigin, "m_BoundingBoxOrigin");
    transfer.Transfer(m_ResolutionMode, "m_ResolutionMode");
    transfer.Transfer(m_ProbePositionMode, "m_ProbePositionMode");
    transfer.Transfer(m_RefreshMode, "m_RefreshMode");
}
ORVEX_DEFINE_BINARY_TRANSFERS(LightProbeProxyVolume)

Texture3D* LightProbeProxyVolume::GetCurrentTexture() const { return dynamic_pptr_cast<Texture3D>(Object::IDToPointer(m_Textures[m_CurrentTexture])); }

// Yields a box in world space, or in the volume's own local space. Without a transform the corners
// stay at inverted infinities, which callers can detect with IsEmptyBox.
void LightProbeProxyVolume::ComputeAutomaticBox(bool world, Vector3f& min, Vector3f& max) const
{
    min = Vector3f(INFINITY, INFINITY, INFINITY);
    max = Vector3f(-INFINITY, -INFINITY, -INFINITY);
    Transform* own = GetTransformPtr();
    if (own == nullptr)
        return;
    const Matrix4x4f worldToLocal = own->GetWorldToLocalMatrix();
    // Depth first from the volume's own game object; each level falls back to a unit box
    // around its transform when nothing has been found yet.
    auto visit = [&](auto& self, Transform& transform) -> void {
        GameObject* go = transform.GetGameObjectPtr();
        if (go != nullptr)
        {
            ForEachProxyRenderer(*go, [&](Renderer& renderer) {
                const RendererData& data = renderer.GetRendererData();
                if (world)
                {
                    // Renderers with practically no extent are skipped, so an empty one does not
                    // stretch the box to wherever it happens to sit.
                    if (SqrMagnitude(data.worldAABB.m_Extent) <= 1.1920929e-7f)
                        return;
                    Grow(min, max, data.worldAABB.GetMin());
                    Grow(min, max, data.worldAABB.GetMax());
                    return;
                }
                if (SqrMagnitude(data.localAABB.m_Extent) <= 1.1920929e-7f)
                    return;
                // Takes the renderer's local box straight into the volume's space. All eight
                // corners are needed, because after a rotation the old minimum and maximum corners
                // no longer bound the box.
                const Matrix4x4f toVolume = worldToLocal * data.worldMatrix;
                const Vector3f lo = data.localAABB.GetMin(), hi = data.localAABB.GetMax();
                for (int corner = 0; corner < 8; ++corner)
                    Grow(min, max, toVolume.MultiplyPoint3(Vector3f(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z)));
            });
            if (go->IsActive())
                for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
                    self(self, transform.GetChild(i));
        }
        // Tested after the children, so the first transform to finish with nothing found supplies
        // the unit box. If a volume and its only child at world (5, 0, 0) both lack renderers, the
        // child gives x from 4.5 to 5.5 in world mode, and the volume's object then adds nothing.
        if (IsEmptyBox(min, max))
        {
            const Vector3f centre = world ? transform.GetPosition() : Vector3f(0, 0, 0);
            Grow(min, max, centre - Vector3f(0.5f, 0.5f, 0.5f));
            Grow(min, max, centre + Vector3f(0.5f, 0.5f, 0.5f));
        }
    };
    visit(visit, *own);
}

// Runs its body only in custom mode while all three sizes are infinite. The size becomes finite
// here, so later calls leave the box alone and it does not follow the renderers afterwards.
void LightProbeProxyVolume::InitCustomBox()
{
    if (m_BoundingBoxMode != kCustom || m_BoundingBoxSize.x != INFINITY || m_BoundingBoxSize.y != INFINITY || m_BoundingBoxSize.z != INFINITY)
        return;
    Vector3f min, max;
    ComputeAutomaticBox(false, min, max);
    if (IsEmptyBox(min, max))
    {
        min = Vector3f(-0.5f, -0.5f, -0.5f);
        max = Vector3f(0.5f, 0.5f, 0.5f);
    }
    m_BoundingBoxSize = max - min;
    m_BoundingBoxOrigin = (min + max) * 0.5f;
}

// Custom boxes are kept centred on zero, so their origin goes into the matrix. GetWorldToVolume
// has to undo exactly this, or shaders would look up other places than those sampled.
bool LightProbeProxyVolume::GetSamplingToWorld(Matrix4x4f& out) const
{
    Transform* transform = GetTransformPtr();
    if (m_BoundingBoxMode == kAutomaticWorld || transform == nullptr)
    {
        out.SetIdentity();
        return false;
    }
    out = transform->GetLocalToWorldMatrix();
    if (m_BoundingBoxMode == kCustom)
        out.Translate(m_BoundingBoxOrigin);
    return true;
}

Matrix4x4f LightProbeProxyVolume::GetWorldToVolume() const
{
    Matrix4x4f result;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return result.SetIdentity();
    result = transform->GetWorldToLocalMatrix();
    if (m_BoundingBoxMode == kCustom)
    {
        Matrix4x4f back;
        back.SetTranslate(-m_BoundingBoxOrigin);
        // The origin is subtracted after the move into local space: with origin (0, 2, 0), local
        // point (0, 2, 0) becomes the volume's (0, 0, 0).
        result = back * result;
    }
    return result;
}

void LightProbeProxyVolume::UpdateBounds()
{
    // Must come before the box is read, since an unset size would give an infinite extent.
    InitCustomBox();
    if (m_BoundingBoxMode == kCustom)
    {
        m_BoxCentre = Vector3f(0, 0, 0);
        m_BoxExtent = m_BoundingBoxSize * 0.5f;
    }
    else
    {
        Vector3f min, max;
        ComputeAutomaticBox(m_BoundingBoxMode == kAutomaticWorld, min, max);
        m_BoxCentre = (min + max) * 0.5f;
        m_BoxExtent = (max - min) * 0.5f;
    }
    // The box is compared as a world-space bound of its eight corners, so moving the transform is
    // noticed even when the local box stays the same.
    Matrix4x4f toWorld;
    const bool transformed = GetSamplingToWorld(toWorld);
    Vector3f min(INFINITY, INFINITY, INFINITY), max(-INFINITY, -INFINITY, -INFINITY);
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f local(m_BoxCentre.x + (corner & 1 ? m_BoxExtent.x : -m_BoxExtent.x), m_BoxCentre.y + (corner & 2 ? m_BoxExtent.y : -m_BoxExtent.y),
                             m_BoxCentre.z + (corner & 4 ? m_BoxExtent.z : -m_BoxExtent.z));
        Grow(min, max, transformed ? toWorld.MultiplyPoint3(local) : local);
    }
    const float box[6] = { min.x, min.y, min.z, max.x, max.y, max.z };
    bool changed = false;
    for (int i = 0; i < 6; ++i)
        changed = changed || box[i] != m_LastWorldBox[i];
    // Only refresh mode 0 reacts to movement. The last box is stored in every mode, so the next
    // comparison is always with the previous update.
    if (m_RefreshMode == 0 && changed)
        m_Dirty = true;
    std::copy(box, box + 6, m_LastWorldBox);
}

// Reads m_BoxExtent, so UpdateBounds has to run first.
void LightProbeProxyVolume::UpdateResolution()
{
    Vector3f size = m_BoxExtent * 2.0f;
    if (m_BoundingBoxMode != kAutomaticWorld)
        if (Transform* transform = GetTransformPtr())
        {
            // Local boxes are scaled so that density counts probes per scaled unit, and the
            // absolute value keeps a mirrored axis positive. A box 8 wide with scale -2 has size
            // 16, which at density 0.25 gives 4 points.
            const Vector3f scale = transform->GetLocalScale();
            size = Scale(size, Vector3f(std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)));
        }
    uint32_t resolution[3];
    if (m_ResolutionMode != 0)
    {
        // The setters store values unchecked, and a zero here would later be a divisor in
        // FillTexture.
        resolution[0] = std::max(m_ResolutionX, 1u);
        resolution[1] = std::max(m_ResolutionY, 1u);
        resolution[2] = std::max(m_ResolutionZ, 1u);
    }
    else
    {
        resolution[0] = ComputeProxyVolumeResolution(size.x, m_ResolutionProbesPerUnit);
        resolution[1] = ComputeProxyVolumeResolution(size.y, m_ResolutionProbesPerUnit);
        resolution[2] = ComputeProxyVolumeResolution(size.z, m_ResolutionProbesPerUnit);
    }
    bool changed = false;
    for (int i = 0; i < 3; ++i)
    {
        // Limits both modes. An automatic axis of size 1000 at density 1 comes out as 1024 and is
        // cut to 32.
        resolution[i] = std::min(resolution[i], kMaxResolution);
        changed = changed || resolution[i] != m_EffectiveResolution[i];
        m_EffectiveResolution[i] = resolution[i];
    }
    if (m_RefreshMode == 0 && changed)
        m_Dirty = true;
}

// The box used both to place the points and to map shader positions into the texture.
void LightProbeProxyVolume::GetSamplingBox(Vector3f& centre, Vector3f& extent) const
{
    centre = m_BoxCentre;
    extent = m_BoxExtent;
    if (m_ProbePositionMode != 0)
        return;
    // Cell corners: the outermost points, at cell centres of the enlarged box, fall on the faces.
    float* axes[3] = { &extent.x, &extent.y, &extent.z };
    for (int i = 0; i < 3; ++i)
    {
        // With extent 3 and four points, the extent becomes 3 * 4 / 3 = 4. Cells are then 2 wide
        // and their centres lie at -3, -1, 1 and 3, so the end points meet the original faces. A
        // single point stays in the middle, which also avoids dividing by zero.
        const uint32_t n = m_EffectiveResolution[i];
        if (n > 1)
            *axes[i] *= static_cast<float>(n) / static_cast<float>(n - 1);
    }
}

void LightProbeProxyVolume::EnsureTextures()
{
    // Each row holds four blocks of X texels side by side: red, green, blue, then occlusion.
    const int32_t width = static_cast<int32_t>(4 * m_EffectiveResolution[0]);
    const int32_t height = static_cast<int32_t>(m_EffectiveResolution[1]);
    const int32_t depth = static_cast<int32_t>(m_EffectiveResolution[2]);
    for (int32_t& id : m_Textures)
    {
        Texture3D* texture = dynamic_pptr_cast<Texture3D>(Object::IDToPointer(id));
        // A texture cannot keep its storage when the grid changes, so one of the wrong size is
        // replaced. One that no longer exists is made anew in the same way.
        if (texture != nullptr && (texture->GetDataWidth() != width || texture->GetDataHeight() != height || texture->GetImageDepth() != depth))
        {
            DestroyObjectHighLevel(texture, true);
            texture = nullptr;
        }
        if (texture == nullptr)
        {
            texture = Object::Produce<Texture3D>();
            texture->SetHideFlags(kHideAndDontSave);
            texture->InitTexture(width, height, depth, kTexFormatARGBFloat, false);
            texture->SetName("LPPV_SHCoefficients");
            texture->SetFilterMode(1);
            texture->SetAnisoLevel(0);
            texture->SetWrapMode(1);
            texture->ApplySettings();
        }
        id = texture->GetInstanceID();
    }
}

// Borrows the probe hint of the first proxy-volume renderer, depth first, that has one, so the
// search starts near the lit objects. Returns -1 when none has a hint.
int32_t LightProbeProxyVolume::FindStartHint() const
{
    int32_t hint = -1;
    auto visit = [&](auto& self, Transform& transform) -> bool {
        GameObject* go = transform.GetGameObjectPtr();
        if (go == nullptr)
            return false;
        ForEachProxyRenderer(*go, [&](Renderer& renderer) {
            // The visitor cannot stop the loop over components, so later renderers are ignored
            // once a hint is held.
            if (hint == -1)
                hint = renderer.GetRendererData().node.lightProbeHint;
        });
        if (hint != -1)
            return true;
        if (go->IsActive())
            for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
                if (self(self, transform.GetChild(i)))
                    return true;
        return false;
    };
    if (Transform* own = GetTransformPtr())
        visit(visit, *own);
    return hint;
}

void LightProbeProxyVolume::FillTexture()
{
    // Flipped before the lookup, so the fill goes to the other texture and not to the one the
    // previous records referred to.
    m_CurrentTexture = 1 - m_CurrentTexture;
    Texture3D* texture = GetCurrentTexture();
    const uint32_t X = m_EffectiveResolution[0], Y = m_EffectiveResolution[1], Z = m_EffectiveResolution[2];
    // Four floats per texel, four texels per grid point.
    const uint64_t bytes = 16ull * 4 * X * Y * Z;
    float* pixels = texture != nullptr && texture->GetDataSize() >= bytes ? reinterpret_cast<float*>(texture->GetWritablePixelData()) : nullptr;
    if (pixels == nullptr)
        return; // the texture reported why it could not be made
    Vector3f centre, extent;
    GetSamplingBox(centre, extent);
    const Vector3f min = centre - extent, size = extent * 2.0f;
    Matrix4x4f toWorld;
    const bool transformed = GetSamplingToWorld(toWorld);

    dynamic_array<Sample> samples(kMemTempJobAlloc);
    samples.reserve(static_cast<size_t>(X) * Y * Z);
    for (uint32_t z = 0; z < Z; ++z)
        for (uint32_t y = 0; y < Y; ++y)
            for (uint32_t x = 0; x < X; ++x)
            {
                // Points sit at cell centres, matching the centres of the texels they are written
                // to.
                Vector3f p(min.x + ((x + 0.5f) * size.x) / X, min.y + ((y + 0.5f) * size.y) / Y, min.z + ((z + 0.5f) * size.z) / Z);
                if (transformed)
                    p = toWorld.MultiplyPoint3(p);
                // The texel of the red block; the other blocks follow at steps of X. For X = 2,
                // point (1, 1, 0) starts at 1 + 8 = 9 and uses texels 9, 11, 13 and 15.
                samples.push_back(Sample{ p, x + static_cast<size_t>(y) * 4 * X + static_cast<size_t>(z) * 4 * X * Y });
            }
    FillJob job;
    job.context.Init();
    job.samples = samples.data();
    job.count = samples.size();
    job.rowTexels = X;
    job.pixels = pixels;
    job.startHint = FindStartHint();
    job.rotated = !GetGraphicsCapabilities().textureFormatSupported[kTexFormatARGBFloat];
    JobFence fence;
    ScheduleJobForEach(fence, &SampleBatch, &job, static_cast<int>((samples.size() + kSamplesPerBatch - 1) / kSamplesPerBatch), nullptr);
    // The job record and samples are locals, and UpdateVolume uploads the pixels next, so the wait
    // cannot be left out or moved past the return.
    CompleteJobFence(fence);
}

// Index, box and grid are renewed even while the manager is off. The early return leaves m_Dirty
// set, so a refill that fell due in the meantime happens once the manager is on again.
void LightProbeProxyVolume::UpdateVolume(int32_t index)
{
    m_RenderIndex = static_cast<int16_t>(index);
    UpdateBounds();
    UpdateResolution();
    if (s_Manager == nullptr || !s_Manager->IsEnabled())
        return;
    // Mode 1 refills on every update; the other modes wait for the dirty flag.
    if (m_RefreshMode != 1 && !m_Dirty)
        return;
    EnsureTextures();
    FillTexture();
    if (Texture3D* texture = GetCurrentTexture())
        if (texture->GetPixelData() != nullptr)
            texture->Apply(false);
    m_Dirty = false;
}

void LightProbeProxyVolume::GetRenderData(LightProbeProxyVolumeRenderData& out) const
{
    Texture3D* texture = GetCurrentTexture();
    if (texture == nullptr)
    {
        out = LightProbeProxyVolumeRenderData();
        out.texture = GetDefaultTextureID(kTexDim3D);
        out.worldToVolume.SetIdentity();
        return;
    }
    out.texture = texture->GetTextureID();
    // Taken from the texture and not from m_EffectiveResolution, which can already have changed
    // while a volume that was not refilled still holds its old texture.
    out.texelWidth = 1.0f / static_cast<float>(texture->GetDataWidth());
    GetSamplingBox(out.boxCentre, out.boxExtent);
    out.worldToVolume = GetWorldToVolume();
    out.localSpace = m_BoundingBoxMode != kAutomaticWorld;
}

// ---- The manager ----

LightProbeProxyVolumeManager::LightProbeProxyVolumeManager() : m_Volumes(kMemRenderer), m_RenderData(kMemRenderer)
{
    m_DefaultRenderData.worldToVolume.SetIdentity();
    GetGlobalCallbacks().lightProbesChanged.Register(&LightProbeProxyVolumeManager::OnLightProbesUpdated);
}

LightProbeProxyVolumeManager::~LightProbeProxyVolumeManager()
{
    GetGlobalCallbacks().lightProbesChanged.Unregister(&LightProbeProxyVolumeManager::OnLightProbesUpdated);
}

void LightProbeProxyVolumeManager::Add(LightProbeProxyVolume& volume) { m_Volumes.push_back(&volume); }

void LightProbeProxyVolumeManager::Remove(LightProbeProxyVolume& volume)
{
    for (size_t i = 0; i < m_Volumes.size(); ++i)
        if (m_Volumes[i] == &volume)
        {
            // The records are not touched, so the moved volume's old index still names its own
            // record in the current table. It receives its new index at the next Update.
            m_Volumes[i] = m_Volumes.back();
            m_Volumes.pop_back();
            return;
        }
}

void UpdateProxyVolumeSupport(LightProbeProxyVolumeManager& registry)
{
    // The switch follows the settings even with no volume registered: a volume added later must
    // not find it still set from settings that have since changed.
    registry.m_RenderData.clear();
    const LightmapSettings* settings = GetLightmapSettings();
    const GraphicsSettings* graphics = GetGraphicsSettings();
    registry.m_Enabled = settings != nullptr && settings->HasLightProbes() && IsLightProbeProxyVolumeSupported() && graphics != nullptr &&
                         graphics->GetCurrentTierSettings().enableLPPV;
}

int32_t GetProxyVolumeIndex(const LightProbeProxyVolumeManager* registry, const BaseRenderer& renderer)
{
    // Volumes keep their indices while the registry is off; a draw samples none then.
    if (registry == nullptr || !registry->IsEnabled() || renderer.GetRendererData().node.GetLightProbeUsage() != kLightProbeUsageProxyVolume)
        return -1;
    // The component renderer kinds take the volume on their own game object; the override
    // object's volume stands in when that has none (and for every other kind).
    int32_t index = -1;
    const RendererType kind = renderer.GetRendererType();
    // The range test relies on the component renderer kinds having consecutive values.
    if (kind >= kRendererMesh && kind <= kRendererBillboard)
        index = VolumeIndexOnObject(renderer.GetOwnerGameObjectID());
    if (index == -1)
        index = VolumeIndexOnObject(renderer.GetLightProbeVolumeOverride());
    return index;
}

void LightProbeProxyVolumeManager::Update()
{
    UpdateProxyVolumeSupport(*this);
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        m_Volumes[i]->UpdateVolume(static_cast<int32_t>(i));
        // Read after UpdateVolume so that the record names the texture just filled. One is
        // appended for every volume, refilled or not, to keep the indices aligned.
        LightProbeProxyVolumeRenderData record;
        m_Volumes[i]->GetRenderData(record);
        m_RenderData.push_back(record);
    }
}

void LightProbeProxyVolumeManager::OnLightProbesUpdated()
{
    // The constructor registers this callback before InitializeProxyVolumes has stored the
    // pointer.
    if (s_Manager == nullptr)
        return;
    // Mode 1 refills anyway, and other modes keep their data until SetDirty is called on them.
    for (LightProbeProxyVolume* volume : s_Manager->m_Volumes)
        if (volume->GetRefreshMode() == 0)
            volume->SetDirty();
}

namespace proxyvolume_detail
{
void InitializeProxyVolumes()
{
    s_Manager = new LightProbeProxyVolumeManager();
    SetLightProbeProxyVolumeQuery(&QueryProxyVolumeIndex);
}

void CleanupProxyVolumes()
{
    // The query is withdrawn first, so renderers stop asking before the manager goes away.
    SetLightProbeProxyVolumeQuery(nullptr);
    delete s_Manager;
    s_Manager = nullptr;
}
} // namespace proxyvolume_detail

void RegisterLightProbeProxyVolumeClass()
{
    RegisterObjectClass<LightProbeProxyVolume>("LightProbeProxyVolume", LightProbeProxyVolume::kClassID,
                                               ObjectClassOptions{ .initializeClass = &InitializeProxyVolumes, .cleanupClass = &CleanupProxyVolumes });
}

LightProbeProxyVolumeRenderData LightProbeProxyVolumeManager::GetRenderDataOrDefault(int32_t index) const
{
    // Covers -1 as well as indices left over after the records were cleared.
    if (index >= 0 && static_cast<size_t>(index) < m_RenderData.size())
        return m_RenderData[static_cast<size_t>(index)];
    LightProbeProxyVolumeRenderData record = m_DefaultRenderData;
    // The default 3D texture is made after the manager: looked up when asked for.
    record.texture = GetDefaultTextureID(kTexDim3D);
    return record;
}

void SetupProbeVolumeShaderParams(GfxDevice& device, const LightProbeProxyVolumeRenderData& data, bool enabled)
{
    // Looked up once, on the first call, and kept for the rest of the run.
    static const int kMin = proxyvolume_detail::BuiltinVectorIndex("orvex_ProbeVolumeMin");
    static const int kSizeInv = proxyvolume_detail::BuiltinVectorIndex("orvex_ProbeVolumeSizeInv");
    static const int kParams = proxyvolume_detail::BuiltinVectorIndex("orvex_ProbeVolumeParams");
    static const int kWorldToObject = proxyvolume_detail::BuiltinMatrixIndex("orvex_ProbeVolumeWorldToObject");
    static const int kTexture = proxyvolume_detail::BuiltinTextureIndex("orvex_ProbeVolumeSH");
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Vector3f min = data.boxCentre - data.boxExtent;
    const Vector3f& e = data.boxExtent;
    auto set = [&values](int index, float x, float y, float z, float w) {
        if (index < 0)
            return;
        float* v = values.GetVector(index);
        v[0] = x, v[1] = y, v[2] = z, v[3] = w;
    };
    set(kMin, min.x, min.y, min.z, 0.0f);
    // An infinite or empty box samples the whole texture the same way.
    if (enabled && Dot(e, e) > 9.9999994e-11f)
        set(kSizeInv, 0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0.0f);
    else
        set(kSizeInv, 1.0f, 1.0f, 1.0f, 0.0f);
    if (kWorldToObject >= 0)
        values.GetMatrix(kWorldToObject) = data.worldToVolume;
    set(kParams, enabled ? 1.0f : 0.0f, data.localSpace ? 1.0f : 0.0f, data.texelWidth, 0.0f);
    if (kTexture >= 0)
        SetTextureBinding(values.textures[kTexture], data.texture, kTexDim3D, 0,
                          FastPropertyName(static_cast<int32_t>(FastPropertyName::kBuiltinTextureTag | static_cast<uint32_t>(kTexture))));
}
