/*
 * Draws a projector's material over the render nodes its frustum touches. For each registered
 * projector, AddProjectorRenderNodes reserves a node at the end of the queue, and
 * AddProjectorRenderNode fills it with matrices, a reference to the material's shared data and the
 * indices of the receiving nodes. When that node is drawn, DrawProjectorNode calls the receivers'
 * own draw callbacks again under the projector's passes; ReleaseProjectorNode later returns the
 * material reference. Receivers must therefore be queued before the projectors, and their indices
 * must stay valid until drawing ends.
 */
#include "Runtime/Lighting/Projector.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(Projector)

namespace projector_detail
{
constexpr float kMinClipSpan = 0.01f;
constexpr float kMinNearClip = 0.01f;
constexpr float kMinMagnitude = 0.00000001f;
// The geometry queue draws before the receivers it would cover.
constexpr int32_t kGeometryQueue = 2000;
constexpr int32_t kAfterGeometryQueue = 2501;

// A value too close to zero moves away from it on its own side; a stored NaN takes the positive limit.
float AwayFromZero(float value)
{
    if (std::fabs(value) >= kMinMagnitude)
        return value;
    // The sign bit is used because a comparison cannot tell the two zeros apart: -0.0f becomes
    // -kMinMagnitude and 0.0f becomes +kMinMagnitude.
    return std::signbit(value) && !std::isnan(value) ? -kMinMagnitude : kMinMagnitude;
}

// Scales the equation to a unit normal, so that evaluating it at a point gives a distance. A zero
// normal gives the all-zero plane instead of dividing by zero.
Plane NormalizedPlane(float a, float b, float c, float d)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
    return Plane(Vector3f(a * inverse, b * inverse, c * inverse), d * inverse);
}

// A point is inside when -w <= c <= w for each clip coordinate c, so row 3 plus row i and row 3
// minus row i are the two bounding planes, with normals facing inwards. For the identity matrix,
// planes[0] is (1, 0, 0, 1), which holds x >= -1, and planes[1] is (-1, 0, 0, 1), which holds x <=
// 1.
void FrustumPlanes(const Matrix4x4f& m, Plane planes[6])
{
    for (int i = 0; i < 3; ++i)
    {
        planes[i * 2] = NormalizedPlane(m.Get(3, 0) + m.Get(i, 0), m.Get(3, 1) + m.Get(i, 1), m.Get(3, 2) + m.Get(i, 2), m.Get(3, 3) + m.Get(i, 3));
        planes[i * 2 + 1] = NormalizedPlane(m.Get(3, 0) - m.Get(i, 0), m.Get(3, 1) - m.Get(i, 1), m.Get(3, 2) - m.Get(i, 2), m.Get(3, 3) - m.Get(i, 3));
    }
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// The identity whose first row picks the depth: x' = z.
Matrix4x4f DepthIntoX()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

// Cleanup callback that balances the AcquireSharedMaterialData call made when the node was filled.
// The render data itself belongs to the queue's allocator, so it is not freed here.
void ReleaseProjectorNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    const ProjectorRenderData* data = static_cast<const ProjectorRenderData*>(queue.GetNode(nodeIndex).customData);
    if (data != nullptr && data->material != nullptr)
        data->material->Release(kMemMaterial);
}

struct ProjectorBuiltins
{
    int projector = renderjob_detail::BuiltinMatrix("orvex_Projector");
    int distance = renderjob_detail::BuiltinMatrix("orvex_ProjectorDistance");
    int clip = renderjob_detail::BuiltinMatrix("orvex_ProjectorClip");
};
// Resolves the three names on first use and keeps the results for every later draw.
const ProjectorBuiltins& Builtins()
{
    static const ProjectorBuiltins s_Builtins;
    return s_Builtins;
}
} // namespace projector_detail

using namespace projector_detail;

Projector::Projector(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void Projector::ResetToDefaults()
{
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers = 0;
    m_Material = PPtr<Material>();
}

void Projector::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_Orthographic)
    {
        // An orthographic range may be negative or run backwards; only its width is enforced, on
        // the side where the far plane already lies. Near 5 with far 4.995 gives far 4.99, while
        // near 5 with far 5 gives 5.01. A NaN far plane fails the test and lands just above the
        // near plane.
        if (!(std::fabs(m_FarClipPlane - m_NearClipPlane) >= kMinClipSpan))
            m_FarClipPlane = m_FarClipPlane < m_NearClipPlane ? m_NearClipPlane - kMinClipSpan : m_NearClipPlane + kMinClipSpan;
    }
    else
    {
        // Written as what must hold, so that a stored NaN takes the limit too.
        if (!(m_NearClipPlane >= kMinNearClip))
            m_NearClipPlane = kMinNearClip;
        // Must follow the near plane's correction, since the limit depends on it: near -1 and far
        // 0 become 0.01 and then 0.02.
        if (!(m_FarClipPlane >= m_NearClipPlane + kMinClipSpan))
            m_FarClipPlane = m_NearClipPlane + kMinClipSpan;
    }
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
}

template<class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
    transfer.Transfer(m_FieldOfView, "m_FieldOfView");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    // Pads the stream after the single bool so that the following float starts aligned.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material");
    // The mask travels in a BitField wrapper. On reading, the transfer fills the wrapper and the
    // copy back stores the result; on writing, the copy back changes nothing.
    BitField ignore{ m_IgnoreLayers };
    transfer.Transfer(ignore, "m_IgnoreLayers");
    m_IgnoreLayers = ignore.m_Bits;
}
ORVEX_DEFINE_BINARY_TRANSFERS(Projector)

void Projector::InitializeClass()
{
    // Data stored under the first spelling fills the field with the second one when it is read by
    // name.
    RegisterFieldRename("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterFieldRename("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

int32_t Projector::GetRegistrationQueue() const
{
    const Material* material = m_Material;
    if (material == nullptr)
        return kAfterGeometryQueue;
    const int32_t queue = material->GetActualRenderQueue();
    // Only the exact value 2000 is moved, to 2501; a material at 2001 or 3000 keeps its own queue.
    return queue == kGeometryQueue ? kAfterGeometryQueue : queue;
}

void Projector::AddToManager()
{
    CameraManager& manager = GetCameraManager();
    // Removing first lets a repeated call move the projector to its present queue rather than
    // register it twice. The queue is read at this moment, so the entry does not follow a later
    // change of material by itself.
    manager.RemoveProjector(*this);
    manager.AddProjector(GetRegistrationQueue(), *this);
}

void Projector::RemoveFromManager() { GetCameraManager().RemoveProjector(*this); }

// The matrices all start from world space; drawing multiplies each receiver's world matrix onto
// the first three. They rely on the limits set by CheckConsistency, which keeps the clip span used
// as a divisor below from being zero.
Projector::Matrices Projector::CalculateMatrices() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
        projection.SetOrtho(-m_OrthographicSize * m_AspectRatio, m_OrthographicSize * m_AspectRatio, -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane,
                            m_FarClipPlane);
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    Matrix4x4f view;
    // Leaving the transform's scale out keeps distances in world units, as the clip planes are.
    // Without a transform the projector sits at the origin and looks along world +z.
    if (const Transform* transform = GetTransformPtr())
        view = transform->GetWorldToLocalMatrixNoScale();
    else
        view.SetIdentity();
    // The projector looks along its +z; the projection expects the view down -z.
    const Matrix4x4f flip = Scale(1, 1, -1);
    // The distance and clip matrices put a depth value into x, where a shader can use it as a
    // texture coordinate.
    const Matrix4x4f depth = DepthIntoX();
    Matrices out;
    // Maps the frustum to texture coordinates. Halving x and y and then adding half of w turns
    // -w..w into 0..w, which is 0..1 after the divide. The halving may come before the projection
    // because the projection scales x and y independently.
    out.projector = Translate(0.5f, 0.5f, 0) * projection * flip * Scale(0.5f, 0.5f, 1) * view;
    const float inverseFar = 1.0f / m_FarClipPlane;
    // x becomes z / far: with a far plane of 100, a point 25 units ahead gets 0.25.
    out.distance = depth * Scale(inverseFar, inverseFar, inverseFar) * view;
    const float inverseSpan = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    // x becomes (z - near) / (far - near). The translation stands to the right of the scale so
    // that near is subtracted first: with near 10 and far 110, depth 60 gives 0.5.
    out.clip = depth * Scale(inverseSpan, inverseSpan, inverseSpan) * Translate(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane) * view;
    // Leaves out the halving and offset, because FrustumPlanes needs plain clip coordinates.
    out.frustum = projection * flip * view;
    return out;
}

// ---- Render nodes ------------------------------------------------------------------------------
int32_t AddProjectorRenderNode(int32_t renderQueue, uint32_t nodeIndex, Projector& projector, RenderNodeQueue& queue, const Camera* camera,
                               bool replacementShader)
{
    // Each early return gives 0 and leaves the reserved node untouched, so the caller can drop it.
    // The material reference is taken after the last test that could reject the projector, so a
    // rejected one has nothing to release.
    Material* material = projector.m_Material;
    if (material == nullptr || camera == nullptr || replacementShader)
        return 0;
    const GameObject* gameObject = projector.GetGameObjectPtr();
    const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0u;
    // The mask on the layer keeps the shift below 32, where it is defined. A projector without a
    // game object counts as layer 0.
    if ((camera->GetCullingMask() & (1u << (layer & 31u))) == 0)
        return 0;
    Shader* shader = material->GetShader();
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return 0;

    const Projector::Matrices matrices = projector.CalculateMatrices();
    Plane planes[6];
    FrustumPlanes(matrices.frustum, planes);

    dynamic_array<uint32_t> receivers(kMemTempAlloc);
    // Only nodes queued before this one can receive, and the minimum keeps the scan inside the
    // queue.
    const uint32_t end = std::min<uint32_t>(nodeIndex, static_cast<uint32_t>(queue.GetNodeCount()));
    for (uint32_t n = 0; n < end; ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        if (node.reserved != 0)
            continue; // another projector's node
        if ((projector.m_IgnoreLayers & (1u << (node.layer & 31u))) != 0)
            continue;
        if (AABBInsidePlanes(node.worldAABB, planes, 6))
            receivers.push_back(n);
    }
    if (receivers.empty())
        return 0;

    SharedMaterialData* shared = material->AcquireSharedMaterialData();
    if (shared == nullptr)
        return 0;
    // Drawing happens after the temporary list is gone, so the indices are copied into memory
    // owned by the queue.
    uint32_t* list = static_cast<uint32_t*>(queue.AllocateRenderNodeData(receivers.size() * sizeof(uint32_t)));
    std::memcpy(list, receivers.data(), receivers.size() * sizeof(uint32_t));
    ProjectorRenderData* data = static_cast<ProjectorRenderData*>(queue.AllocateRenderNodeData(sizeof(ProjectorRenderData)));
    data->material = shared;
    // Copies, so a projector that moves or is destroyed before the draw does not affect this node.
    data->projector = matrices.projector;
    data->distance = matrices.distance;
    data->clip = matrices.clip;
    data->frustum = matrices.frustum;
    data->subShader = 0;
    data->passCount = runtime->GetSubShader(0)->GetPassCount();
    data->receiverCount = static_cast<uint32_t>(receivers.size());
    data->receivers = list;

    RenderNode& node = queue.GetNode(nodeIndex);
    std::memset(static_cast<void*>(&node), 0, sizeof(RenderNode));
    // Set after the clearing above. The mark makes the receiver scan of later projectors pass over
    // this node.
    node.reserved = 1;
    // On a projector node this field carries the queue number, not a layer. The scan tests the
    // mark first, so it never takes the number for a layer bit.
    node.layer = static_cast<uint32_t>(renderQueue);
    node.customData = data;
    node.drawCallback = &DrawProjectorNode;
    node.cleanupCallback = &ReleaseProjectorNode;
    return 1;
}

void AddProjectorRenderNodes(RenderNodeQueue& queue, const Camera* camera, bool replacementShader)
{
    // The set may change while a projector's material loads: walk a copy.
    const std::vector<std::pair<int32_t, Projector*>> projectors = GetCameraManager().GetProjectors();
    size_t added = 0;
    for (const auto& [renderQueue, projector] : projectors)
    {
        // The slot comes first because filling needs its index. A rejected projector's slot is
        // still the last one and is given back, which keeps projector nodes contiguous. With 10
        // nodes queued and three projectors of which the second reaches nothing, the others take
        // 10 and 11 and the count is 2.
        const uint32_t index = queue.ReserveNodes(1);
        if (AddProjectorRenderNode(renderQueue, index, *projector, queue, camera, replacementShader) == 0)
            queue.RemoveLastEmptyNode();
        else
            ++added;
    }
    queue.SetProjectorNodeCount(added);
}

void DrawProjectorNode(const BatchRunContext& context, int nodeIndex, uint32_t channelFlags, int subMesh)
{
    (void)channelFlags;
    (void)subMesh;
    if (context.device == nullptr || context.nodes == nullptr || context.shaderContext == nullptr)
        return;
    GfxDevice& device = *context.device;
    const RenderNode& self = context.nodes[nodeIndex];
    const ProjectorRenderData* data = static_cast<const ProjectorRenderData*>(self.customData);
    if (data == nullptr || data->material == nullptr)
        return;
    const SharedMaterialData& material = *data->material;
    Shader* shader = material.shader;
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The shader is fetched again at draw time, so the stored subshader index is checked against
    // what it has now, as the pass count is in the loop below.
    if (runtime == nullptr || data->subShader >= runtime->GetSubShaderCount())
        return;
    ShaderLab::SubShader* sub = runtime->GetSubShader(data->subShader);
    const ProjectorBuiltins& builtins = Builtins();

    // The loop replaces the world matrix for each receiver, and the receivers' callbacks draw
    // through the same device. Both matrices are put back at the end for whatever is drawn next.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    for (uint32_t r = 0; r < data->receiverCount; ++r)
    {
        // With the receiver's world matrix multiplied on, the stored matrices accept object-space
        // positions. They therefore differ per receiver and must be set before its passes are
        // applied.
        const uint32_t receiverIndex = data->receivers[r];
        const RenderNode& receiver = context.nodes[receiverIndex];
        if (receiver.drawCallback == nullptr)
            continue;
        // Straight into the built-in table: the passes applied below read them.
        renderjob_detail::SetBuiltinMatrix(device, builtins.projector, data->projector * receiver.worldMatrix);
        renderjob_detail::SetBuiltinMatrix(device, builtins.distance, data->distance * receiver.worldMatrix);
        renderjob_detail::SetBuiltinMatrix(device, builtins.clip, data->clip * receiver.worldMatrix);
        device.SetWorldMatrixAndType(receiver.worldMatrix, receiver.transformType);
        for (int32_t p = 0; p < data->passCount && p < sub->GetPassCount(); ++p)
        {
            const int32_t channels = renderjob_detail::ApplyMaterialPass(*sub->GetPass(p), material, shader, *context.shaderContext);
            // A negative result means there is nothing to draw with this pass; otherwise the value
            // is the set of vertex channels handed to the callback.
            if (channels < 0)
                continue;
            const uint32_t first = receiver.data.staticBatchFirstSubMesh;
            const uint32_t count = receiver.data.staticBatchSubMeshCount;
            for (int32_t i = 0; i < receiver.materialCount; ++i)
            {
                const SharedMaterialData* slot = receiver.materials != nullptr ? receiver.materials[i].shared : nullptr;
                const ShaderLab::RuntimeShader* slotShader =
                    slot != nullptr && slot->shader != nullptr ? slot->shader->GetRuntimeShader() : nullptr;
                // A receiver's material can opt out through its shader, and only that slot is
                // skipped. A slot without a material or shader has no such flag and is still
                // drawn.
                if (slotShader != nullptr && slotShader->ignoreProjector)
                    continue;
                // In a static batch, surplus materials repeat the last submesh: first 4, count 2
                // and three materials draw submeshes 4, 5 and 5. A count of 0 means no such limit,
                // so each material draws the submesh at its own index from first.
                const uint32_t offset = count != 0 ? std::min<uint32_t>(static_cast<uint32_t>(i), count - 1u) : static_cast<uint32_t>(i);
                receiver.drawCallback(context, static_cast<int>(receiverIndex), static_cast<uint32_t>(channels), static_cast<int>(first + offset));
            }
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void RegisterProjectorClass()
{
    // Passing InitializeClass here is what ties the field renames to the class's registration.
    RegisterObjectClass<Projector>("Projector", Projector::kClassID, ObjectClassOptions{ .initializeClass = &Projector::InitializeClass });
}
