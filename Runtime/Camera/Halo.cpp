/*
 * Keeps a list of glow records and draws the visible ones for the current camera as one triangle
 * strip. Halo components, and lights through installed hooks, add a record, update it by its
 * handle and delete it. Drawing writes camera-space positions into the list, copies the visible
 * records into chunks and starts geometry jobs that build the vertices from those copies, so the
 * jobs never read the list. The material pass and matrices are then set for the draw, and both
 * matrices are restored afterwards. Class initialisation has to run first, since it connects
 * transform messages and the light hooks.
 */
#include "Runtime/Camera/Halo.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderLoopLighting.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Renderers/LineRendererDrawCallbacks.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(Halo)
ORVEX_DEFINE_OBJECT_CLASS(HaloLayer)

namespace halo_detail
{
// The cast holds because InitializeClass registers this callback for the Halo type.
void OnTransformChangedMessage(void* receiver, int32_t, MessageData&) { static_cast<Halo*>(receiver)->RefreshRecord(); }

uint8_t ToLinearByte(uint8_t c) { return NormalizedFloatToByte(GammaToLinearSpace(c / 255.0f)); }

// Job entry point with the untyped signature that StartChunkGeometryJobs takes. The destination
// starts as null and is filled in by the device; if it is still null there is nowhere to write,
// and the chunk is left out.
void RunFillJob(void* data)
{
    HaloDrawChunk& chunk = *static_cast<HaloDrawChunk*>(data);
    if (chunk.vertexDestination != nullptr)
        FillHaloChunk(chunk, static_cast<HaloVertex*>(chunk.vertexDestination));
}

// Receives the last entry of the pointer array, which is the start of the whole block. The label
// must match the one used for the allocation in RenderHalos.
void FreeChunks(void* block) { FreeMemory(block, kMemTempJobAlloc); }

// The material is made once for the process (hide flags 61), like the other built-in ones.
PPtr<Material> s_HaloMaterial;
} // namespace halo_detail

// ---- The list ---------------------------------------------------------------------------------
HaloManager::HaloManager() : m_Records(kMemRenderer) {}

HaloManager& GetHaloManager()
{
    // Built on the first call, so it does not depend on the order in which global objects are
    // initialised.
    static HaloManager s_Manager;
    return s_Manager;
}

int32_t HaloManager::AddHalo()
{
    HaloRecord r;
    r.position = r.cameraPosition = Vector3f(0, 0, 0);
    r.color = Color32(0, 0, 0, 255);
    r.size = 1.0f;
    // Handles start at 1, which leaves 0 free for Halo to mean "not registered". Taking the last
    // handle plus one is unique because the list stays in rising order: after 1, 2, 3 and the
    // deletion of 2, the next is 4. After the deletion of 3 instead, 3 is given out again, so an
    // owner must forget its handle when it deletes the record.
    r.handle = m_Records.empty() ? 1 : m_Records.back().handle + 1;
    r.layerBit = 1;
    m_Records.push_back(r);
    return r.handle;
}

void HaloManager::UpdateHalo(int32_t handle, const Vector3f& position, const Color32& color, float size, uint32_t layerBit)
{
    // cameraPosition is left alone here, because each draw computes it anew from position.
    for (HaloRecord& r : m_Records)
        if (r.handle == handle)
        {
            r.position = position;
            r.color = color;
            r.size = size;
            r.layerBit = layerBit;
            return;
        }
}

void HaloManager::DeleteHalo(int32_t handle)
{
    for (size_t i = 0; i < m_Records.size(); ++i)
        if (m_Records[i].handle == handle)
        {
            // Erasing keeps the remaining records in order, which AddHalo relies on. Moving the
            // last record into the gap would turn 1, 2, 3 into 3, 2 and make the next handle a
            // second 3.
            m_Records.erase(m_Records.begin() + i);
            return;
        }
}

// ---- Chunks and vertices ----------------------------------------------------------------------
uint32_t BuildHaloChunks(HaloRecord* records, uint32_t count, const Matrix4x4f& worldToCamera, uint32_t cullingMask, const Vector3f& cameraPosition,
                         bool stereo, HaloDrawChunk* chunks)
{
    uint32_t chunkCount = 0;
    // The chunk being filled, or null when the next visible record has to start one. Opening it
    // only then means that no empty chunk is counted.
    HaloDrawChunk* open = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        HaloRecord& r = records[i];
        // Camera space looks along negative z, so a visible record has a negative depth. With size
        // 5, a record at z = -5 is kept and one at z = -4 is skipped.
        r.cameraPosition = worldToCamera.MultiplyPoint3(r.position);
        // Written so that a NaN depth or size is skipped too.
        if (!(r.cameraPosition.z <= -r.size) || (r.layerBit & cullingMask) == 0)
            continue;
        if (open == nullptr)
        {
            // The chunk memory comes straight from the allocator, so the header fields are set
            // here by hand; vertexCount follows with each record below.
            open = &chunks[chunkCount++];
            open->vertexDestination = open->indexDestination = nullptr;
            open->indexCount = 0;
            open->vertexStride = sizeof(HaloVertex);
            open->count = 0;
            open->cameraPosition = cameraPosition;
            open->stereo = stereo;
        }
        // Stored as a copy, so later changes to the list cannot reach a running job.
        open->records[open->count++] = r;
        // Kept current with each record, so a partly filled last chunk is right too: 3 records
        // give 63 vertices.
        open->vertexCount = open->count * kHaloVerticesPerHalo;
        // A full chunk is closed at once; the 65th visible record then opens the second one.
        if (open->count == kHalosPerChunk)
            open = nullptr;
    }
    return chunkCount;
}

Color32 FadeHaloColor(const Color32& color, float depth, float size)
{
    // Also keeps a size of 0 away from the division below, since a visible record of that size has
    // a depth of 0 or less and returns here.
    if (depth <= -2.0f * size)
        return color;
    // Between one and two sizes in front: k runs from 1 to 256.
    int32_t k = static_cast<int32_t>(std::floor(-255.0f * depth / size - 255.0f + 0.5f)) + 1;
    // With size 5, depth -5 gives k = 1 and practically black, depth -7.5 gives 129, which turns
    // 128 into 64, and depth -10 would give 256, the full colour. The limit of 256 also keeps the
    // scaled value within a byte.
    k = k < 1 ? 1 : (k > 256 ? 256 : k);
    auto scale = [k](uint8_t c) { return static_cast<uint8_t>(c * k / 256); };
    return Color32(scale(color.r), scale(color.g), scale(color.b), scale(color.a));
}

void FillHaloChunk(const HaloDrawChunk& chunk, HaloVertex* out)
{
    const bool linear = GetColorSpace() == 1;
    // Rim order of the fan: left, bottom-left, bottom, bottom-right, right, top-right, top, top-left.
    static const float kRim[8][2] = { { -1, 0 }, { -1, -1 }, { 0, -1 }, { 1, -1 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { -1, 1 } };
    for (uint32_t i = 0; i < chunk.count; ++i)
    {
        const HaloRecord& r = chunk.records[i];
        const float s = r.size;
        Color32 color = FadeHaloColor(r.color, r.cameraPosition.z, s);
        // Runs after the fade, so the fade works on the colour as stored. Alpha is not a colour
        // channel and stays unconverted.
        if (linear)
            color = Color32(halo_detail::ToLinearByte(color.r), halo_detail::ToLinearByte(color.g), halo_detail::ToLinearByte(color.b), color.a);
        Vector3f centre, right, up, rimOrigin;
        if (chunk.stereo)
        {
            // Faces the camera position in world space: the eyes each apply their own view.
            Vector3f toCamera = chunk.cameraPosition - r.position;
            const float distance = Magnitude(toCamera);
            // With the camera right at the halo there is no direction to normalise, so a fixed one
            // avoids dividing by zero.
            toCamera = distance > 1e-6f ? toCamera / distance : Vector3f(0, 0, 1);
            // The same handedness as camera space, so the fan winds the same way.
            Vector3f side = Cross(toCamera, Vector3f(0, 1, 0));
            // Seen from straight above or below, the direction is parallel to world up and the
            // cross product vanishes. The x axis then serves as the second vector, so that
            // Normalize gets a usable length.
            if (SqrMagnitude(side) < 1e-12f)
                side = Cross(toCamera, Vector3f(1, 0, 0));
            right = Normalize(side);
            up = Cross(right, toCamera);
            rimOrigin = r.position;
            // Lifts the centre a third of the size towards the camera, so the fan is a shallow
            // cone rather than a flat disc.
            centre = r.position + toCamera * (s * 0.333f);
        }
        else
        {
            // In camera space the axes already face the viewer, and towards the camera is plus z:
            // with size 5 at z = -10 the centre lands at -8.335.
            right = Vector3f(1, 0, 0);
            up = Vector3f(0, 1, 0);
            rimOrigin = r.cameraPosition;
            centre = Vector3f(r.cameraPosition.x, r.cameraPosition.y, r.cameraPosition.z + s * 0.333f);
        }
        HaloVertex centreVertex{ centre, color, 0.5f, 0.5f };
        // The place follows from the index alone, so each halo must write exactly 21 vertices; the
        // record at index 3 starts at vertex 63.
        HaloVertex* v = out + i * kHaloVerticesPerHalo;
        // C, C, then rim and centre alternately around the fan, closing on left, then C, C: the
        // doubled centres at both ends join every halo into one strip through degenerate triangles.
        *v++ = centreVertex;
        // Nine steps for eight rim points: k = 8 wraps to the first point and closes the fan. One
        // vertex before the loop, two in each step and two after it make 1 + 18 + 2 = 21.
        for (int32_t k = 0; k <= 8; ++k)
        {
            const float* rim = kRim[k % 8];
            *v++ = centreVertex;
            *v++ = HaloVertex{ rimOrigin + right * (rim[0] * s) + up * (rim[1] * s), color, (rim[0] + 1.0f) * 0.5f, (rim[1] + 1.0f) * 0.5f };
        }
        *v++ = centreVertex;
        *v++ = centreVertex;
    }
}

// ---- Drawing ----------------------------------------------------------------------------------
void HaloManager::RenderHalos(const CullResults& results, GlobalShaderContext& context, const Matrix4x4f& worldToCamera)
{
    if (m_Records.empty() || results.replacementShader != nullptr)
        return;
    GraphicsSettings* settings = GetGraphicsSettings();
    GfxDevice* device = GetMainGfxDevice();
    Camera* camera = GetCameraManager().GetCurrentCamera();
    if (settings == nullptr || device == nullptr || camera == nullptr)
        return;
    // Asks for at least one pass. The material is cached in s_HaloMaterial, so later draws reuse
    // it; a record without a shader gives null and no halos are drawn.
    Material* material = settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).CreateMaterial(halo_detail::s_HaloMaterial, 1);
    if (material == nullptr)
        return;
    const uint32_t count = static_cast<uint32_t>(m_Records.size());
    // Rounded up for the case that all records are visible: 64 records need one chunk, 65 need
    // two.
    const uint32_t capacity = (count + kHalosPerChunk - 1) / kHalosPerChunk;
    // One block: the chunks, then the pointers the device takes (one per chunk and the block
    // itself last, for the clean-up).
    const size_t chunkBytes = (sizeof(HaloDrawChunk) * capacity + 15) & ~size_t(15);
    // The chunk part is rounded up to a multiple of 16, so the pointers behind it are properly
    // aligned. The extra pointer is for the block itself.
    uint8_t* block = static_cast<uint8_t*>(AllocateMemory(chunkBytes + sizeof(void*) * (capacity + 1), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__));
    HaloDrawChunk* chunks = reinterpret_cast<HaloDrawChunk*>(block);
    void** pointers = reinterpret_cast<void**>(block + chunkBytes);
    Matrix4x4f cameraToWorld;
    Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
    const bool stereo = camera->GetStereoEnabled();
    const uint32_t chunkCount =
        BuildHaloChunks(m_Records.data(), count, worldToCamera, camera->GetCullingMask(), cameraToWorld.MultiplyPoint3(Vector3f(0, 0, 0)), stereo, chunks);
    // No job has been started yet, so FreeChunks will not be called and the block has to be freed
    // here.
    if (chunkCount == 0)
    {
        FreeMemory(block, kMemTempJobAlloc);
        return;
    }
    // Summed before the jobs start, because from then on the block belongs to them and FreeChunks
    // may release it at any time.
    uint32_t vertices = 0;
    for (uint32_t i = 0; i < chunkCount; ++i)
    {
        pointers[i] = &chunks[i];
        vertices += chunks[i].vertexCount;
    }
    pointers[chunkCount] = block;
    DynamicVBOChunkHandle chunk;
    device->StartChunkGeometryJobs(&halo_detail::RunFillJob, &halo_detail::FreeChunks, nullptr, pointers, chunkCount, kPrimitiveTriangleStrip, &chunk);

    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices already hold final positions, so no world transform may be applied again.
    SetWorldMatrixAndTypeOnDevice(identity, 0);
    // Without stereo the vertices are in camera space and the view is already contained in them.
    // In stereo they are in world space and still need the view.
    if (!stereo)
        device->SetViewMatrix(identity);
    const Shader* shader = material->GetShader();
    const int32_t channels = material->SetPass(0, context, shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
    // A missing vertex buffer or a negative result from SetPass skips only the draw; the matrices
    // below are restored either way.
    if (DynamicVBO* vbo = device->TryGetDynamicVBO(); vbo != nullptr && channels >= 0)
    {
        DynamicVBODrawRange range;
        range.stride = sizeof(HaloVertex);
        range.vertexCount = vertices;
        VertexDeclaration* declaration = GetDynamicGeometryVertexFormat()->GetVertexDeclaration(*device, kDynamicGeometryChannels);
        vbo->DrawChunk(chunk, static_cast<uint32_t>(channels), kDynamicGeometryChannels, declaration, &range, 1);
    }
    device->SetViewMatrix(savedView);
    SetWorldMatrixAndTypeOnDevice(savedWorld, 0);
}

// ---- The components ---------------------------------------------------------------------------
Halo::Halo(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
Halo::~Halo() = default;

template<class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so moving or inserting one changes how
    // existing data is read. m_Handle is left out because it is valid only while the object is
    // registered.
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_Size, "m_Size");
}
ORVEX_DEFINE_BINARY_TRANSFERS(Halo)

void Halo::ResetToDefaults()
{
    Behaviour::ResetToDefaults();
    m_Color = Color32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Brings freshly loaded colour and size into the record. It is skipped when the lowest bit of
    // awakeMode is set, and has no effect on an unregistered halo.
    if ((awakeMode & 1) == 0)
        RefreshRecord();
}

void Halo::AddToManager()
{
    m_Handle = GetHaloManager().AddHalo();
    // Without this the new record would stay black, of size 1 and at the origin until the next
    // change.
    RefreshRecord();
}

void Halo::RemoveFromManager()
{
    GetHaloManager().DeleteHalo(m_Handle);
    // Turns later refreshes into no-ops. This matters because the freed number may be given to
    // another owner, whose record would otherwise be overwritten.
    m_Handle = 0;
}

void Halo::RefreshRecord()
{
    const GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? GetTransformPtr() : nullptr;
    // Setters, transform messages and loading all come through here, registered or not, so a
    // missing handle or transform is a normal case and not an error.
    if (m_Handle == 0 || transform == nullptr)
        return;
    GetHaloManager().UpdateHalo(m_Handle, transform->GetPosition(), m_Color, m_Size, go->GetLayerMask());
}

void Halo::SetColor(const Color32& color)
{
    // The value is kept even when no record exists yet; AddToManager copies it into the record
    // later.
    m_Color = color;
    RefreshRecord();
}

void Halo::SetSize(float size)
{
    m_Size = size;
    RefreshRecord();
}

void Halo::InitializeClass()
{
    // Makes the record follow the object: a moved transform leads to RefreshRecord without any
    // polling.
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &halo_detail::OnTransformChangedMessage, &BuiltinTypes::Int);
    InstallLightHaloHooks();
}

HaloLayer::HaloLayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}
HaloLayer::~HaloLayer() = default;

template<class TransferFunction>
void HaloLayer::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
}
ORVEX_DEFINE_BINARY_TRANSFERS(HaloLayer)

void InstallLightHaloHooks()
{
    LightHaloFlareManagers& hooks = GetLightHaloFlareManagers();
    hooks.addHalo = [] { return GetHaloManager().AddHalo(); };
    // The hook takes the layer mask before the size, while UpdateHalo takes the size first. Both
    // are numbers that convert silently, so a mix-up here would still compile.
    hooks.updateHalo = [](int32_t handle, const Vector3f& position, const Color32& color, uint32_t layerMask, float size) {
        GetHaloManager().UpdateHalo(handle, position, color, size, layerMask);
    };
    hooks.removeHalo = [](int32_t handle) { GetHaloManager().DeleteHalo(handle); };
}

void RegisterHaloClasses()
{
    // Only Halo passes an initialiser, and it also installs the light hooks, so lights depend on
    // this registration for their halos.
    RegisterObjectClass<Halo>("Halo", Halo::kClassID, ObjectClassOptions{ .initializeClass = &Halo::InitializeClass });
    RegisterObjectClass<HaloLayer>("HaloLayer", HaloLayer::kClassID);
}
