/*
 * Stores a particle system's drawing settings and derives from them the accepted meshes, the
 * vertex layout and the bounds that drawing uses. Loading runs Transfer, which fills m_Settings
 * and refreshes the mirrored members, then AwakeAfterLoad, which resolves the mesh references.
 * UpdateVertexLayout reads the accepted meshes, so ResolveMeshes has to run before it whenever the
 * references change. It compares the stored stream list and custom flag with the applied copies,
 * which lets it skip work when nothing changed; other code forces a rebuild by making the two
 * flags differ. Bounds come in through SetParticleBounds and reach the node in
 * ApplyTransformUpdate, while the node callbacks registered by InitializeClass turn m_Node into
 * render nodes.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Meshes/Data/ChannelLayout.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleVertexStreams.h"
#include "Runtime/Renderers/DynamicGeometryNodes.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(ParticleSystemRenderer)

namespace particlerenderer_detail
{
// The streams each bit of the mask older data stored appends, in bit order.
struct MaskStreams
{
    // How many entries of streams are used. The unused ones are zero, and 0 is itself a stream
    // identifier, so reads have to stop at count.
    uint8_t count;
    uint8_t streams[3];
};
// The index is the bit number, so the order of the entries is part of the old data format. All
// fourteen groups together give 23 streams, which fits the 39 a list can hold.
constexpr MaskStreams kMaskStreams[14] = {
    { 1, { 0 } },      { 1, { 1 } },      { 1, { 2 } },      { 1, { 3 } },      { 2, { 4, 5 } },   { 3, { 5, 8, 9 } }, { 2, { 10, 11 } },
    { 2, { 14, 12 } }, { 2, { 16, 15 } }, { 2, { 19, 31 } }, { 2, { 21, 22 } }, { 1, { 34 } },     { 1, { 38 } },      { 2, { 25, 27 } },
};

void DefaultStreams(uint8_t* list)
{
    // The whole array is filled with the end marker first, so the four defaults are followed by a
    // marker without writing one separately.
    std::memset(list, ParticleVertexStream::StreamListEnd, kParticleStreamListSize);
    const uint8_t defaults[4] = { ParticleVertexStream::Position, ParticleVertexStream::Normal, ParticleVertexStream::Color, ParticleVertexStream::UV0 };
    std::memcpy(list, defaults, 4);
}

void OnMeshDeleteMessage(void* receiver, int32_t, MessageData& data)
{
    // The receiver can be cast without a check because InitializeClass registers this callback for
    // the ParticleSystemRenderer type, with Mesh as the type of the message's data.
    ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(receiver);
    renderer.OnMeshDeleted(data.GetPointer<Mesh>());
}
} // namespace particlerenderer_detail

ParticleRenderSettings::ParticleRenderSettings()
{
    particlerenderer_detail::DefaultStreams(vertexStreams);
    // An applied list of nothing but end markers differs from any stored list that has a stream,
    // so the comparison in UpdateVertexLayout sees custom streams as not yet built.
    std::memset(appliedStreams, ParticleVertexStream::StreamListEnd, sizeof(appliedStreams));
}

// The mirrored members start with the values ParticleRenderSettings gives their sources
// (billboard, 0, 2 and a zero pivot), so both agree before the first SyncMirrors. Each mesh link
// is bound to this renderer.
ParticleSystemRenderer::ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererParticleSystem), m_RenderMode(ParticleRenderMode::Billboard), m_VelocityScale(0.0f), m_LengthScale(2.0f),
      m_Pivot(0.0f, 0.0f, 0.0f), m_MeshExtent(0.0f), m_ParticleBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0)),
      m_MeshLinks{ ObjectUserLink(this), ObjectUserLink(this), ObjectUserLink(this), ObjectUserLink(this) }
{
    m_Node.meshMatrix.SetIdentity();
    m_Node.trailChunk.chunkIndex = 0xFFFFFFFFu;
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::ResetRendererDefaults()
{
    // New settings have appliedCustomStreams true and useCustomVertexStreams false. That mismatch
    // makes the next UpdateVertexLayout build the layout again.
    m_Settings = ParticleRenderSettings();
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_ParticleBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Has to follow the assignment of m_Settings, or the mirrors would keep the values from before
    // the reset.
    SyncMirrors();
}

void ParticleSystemRenderer::SyncMirrors()
{
    // The mirrors are plain copies, so code that writes one of these four settings directly has to
    // call this afterwards.
    m_RenderMode = m_Settings.renderMode;
    m_VelocityScale = m_Settings.velocityScale;
    m_LengthScale = m_Settings.lengthScale;
    m_Pivot = m_Settings.pivot;
}

void ParticleSystemRenderer::ResetToDefaults()
{
    Renderer::ResetToDefaults();
    ResetRendererDefaults();
}

void ParticleSystemRenderer::ResetFromContext()
{
    Renderer::ResetFromContext();
    ResetRendererDefaults();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    ParticleRenderSettings& s = m_Settings;
    // The negated comparison also catches NaN, which fails every comparison and so becomes 0 here,
    // as a negative size does.
    if (!(s.minParticleSize > 0.0f))
        s.minParticleSize = 0.0f;
    // Runs after the minimum is settled, because the minimum is the lower limit here. With a
    // minimum of 0.3 and a maximum of 0.1, the maximum becomes 0.3; a NaN maximum also takes the
    // minimum.
    if (!(s.maxParticleSize > s.minParticleSize))
        s.maxParticleSize = s.minParticleSize;
    // Clamps to the range 0 to 1. NaN fails the first test and gives 0.
    s.normalDirection = s.normalDirection > 0.0f ? std::min(s.normalDirection, 1.0f) : 0.0f;
}

void ParticleSystemRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // The second material draws the trails.
    if (GetMaterialCount() <= 1)
        SetMaterialCount(2);
    // Loading can have changed the mesh references, so the accepted meshes, their links and the
    // strip copies are derived again from m_Mesh.
    ResolveMeshes();
}

void ParticleSystemRenderer::CleanupBeforeDestroy()
{
    // The links sit in user lists that belong to the meshes, so they are taken out before the base
    // class cleans up and this object goes away.
    for (int i = 0; i < kParticleMaxMeshes; ++i)
        m_MeshLinks[i].Unlink();
    Renderer::CleanupBeforeDestroy();
}

void ParticleSystemRenderer::GetVertexStreams(dynamic_array<uint8_t>& out) const
{
    // Stops at the first end marker or after 39 entries, so the marker itself is not part of the
    // result.
    out.clear();
    for (int i = 0; i < kParticleMaxStreams && m_Settings.vertexStreams[i] != ParticleVertexStream::StreamListEnd; ++i)
        out.push_back(m_Settings.vertexStreams[i]);
}

void ParticleSystemRenderer::SetVertexStreams(const uint8_t* streams, size_t count)
{
    // The inline list holds 39 identifiers: a longer list keeps its first 39.
    const size_t n = std::min(count, static_cast<size_t>(kParticleMaxStreams));
    // Clearing all 40 bytes leaves no remains of a longer previous list behind the new one.
    // UpdateVertexLayout compares and hashes the full array, so such remains would make equal
    // lists look different. It also keeps a marker in the last byte, even with 39 streams.
    std::memset(m_Settings.vertexStreams, ParticleVertexStream::StreamListEnd, kParticleStreamListSize);
    // An empty list may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (n != 0)
        std::memcpy(m_Settings.vertexStreams, streams, n);
}

template<class TransferFunction>
void ParticleSystemRenderer::TransferVertexStreams(TransferFunction& transfer)
{
    // The inline array is stored as a list of variable length, without the end marker. The
    // temporary list is filled from the settings first, which is what a writing transfer needs;
    // the reading transfers then copy it back through SetVertexStreams, which cuts it to 39 and
    // restores the padding.
    dynamic_array<uint8_t> list(kMemTempAlloc);
    GetVertexStreams(list);
    transfer.Transfer(list, "m_VertexStreams");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead> || std::is_same_v<TransferFunction, transfer::StreamedRead> ||
                  std::is_same_v<TransferFunction, transfer::StreamedReadSwapped>)
        SetVertexStreams(list.data(), list.size());
}

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    ParticleRenderSettings& s = m_Settings;
    // Taken before the fields are read so that a changed render mode can be recognised at the end.
    const uint16_t modeBefore = s.renderMode;
    transfer.Transfer(s.renderMode, "m_RenderMode");
    transfer.Transfer(s.sortMode, "m_SortMode");
    transfer.Transfer(s.minParticleSize, "m_MinParticleSize");
    transfer.Transfer(s.maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(s.cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(s.velocityScale, "m_VelocityScale");
    transfer.Transfer(s.lengthScale, "m_LengthScale");
    transfer.Transfer(s.sortingFudge, "m_SortingFudge");
    transfer.Transfer(s.normalDirection, "m_NormalDirection");
    transfer.Transfer(s.renderAlignment, "m_RenderAlignment");
    transfer.Transfer(s.pivot, "m_Pivot", kTransferAsArrayEntryNameInMetaFiles);
    transfer.Transfer(s.useCustomVertexStreams, "m_UseCustomVertexStreams", 0x800000u);
    // Follows the one-byte flag, so that the stream list starts on an aligned position. The order
    // of the fields and these alignments shape the streamed data, so changing either changes the
    // stored format.
    transfer.Align();
    TransferVertexStreams(transfer);
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");

    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        // Older data stored the streams as a mask of groups.
        if (transfer.StoredVersionAtMost(2))
        {
            // 27 is binary 11011, so bits 0, 1, 3 and 4 are set. Through kMaskStreams they give
            // the list 0, 1, 3, 4, 5.
            int32_t mask = 27;
            transfer.Transfer(mask, "m_VertexStreamMask");
            uint8_t list[kParticleStreamListSize];
            int n = 0;
            for (int bit = 0; bit < 14; ++bit)
                if ((static_cast<uint32_t>(mask) >> bit) & 1u)
                    for (int k = 0; k < particlerenderer_detail::kMaskStreams[bit].count && n < kParticleMaxStreams; ++k)
                        list[n++] = particlerenderer_detail::kMaskStreams[bit].streams[k];
            // Replaces whatever TransferVertexStreams put into the settings a few steps earlier,
            // so this has to run after it.
            SetVertexStreams(list, static_cast<size_t>(n));
            // For stored version 1 or lower, a mask other than 27 is what turns custom streams on;
            // version 2 keeps the flag that was read above.
            if (transfer.StoredVersionAtMost(1) && mask != 27)
                s.useCustomVertexStreams = true;
        }
    }
    // The transfers that can alter the fields of this object. The others leave the settings alone,
    // so they need neither the mode check nor new mirrors.
    constexpr bool kChanges = std::is_same_v<TransferFunction, transfer::SafeRead> || std::is_same_v<TransferFunction, transfer::StreamedRead> ||
                              std::is_same_v<TransferFunction, transfer::StreamedReadSwapped> || std::is_same_v<TransferFunction, transfer::RemapPPtr>;
    if constexpr (kChanges)
    {
        // A new render mode rebuilds the layout on the next frame.
        if (s.renderMode != modeBefore)
            s.appliedCustomStreams = !s.useCustomVertexStreams;
        SyncMirrors();
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(ParticleSystemRenderer)

// ---- Meshes --------------------------------------------------------------------------------------

void ParticleSystemRenderer::UnlinkMesh(int i)
{
    // The link, the strip copy and the pointer are dropped together, so an entry is either
    // complete or empty.
    m_MeshLinks[i].Unlink();
    m_StripIndices[i].clear();
    m_AcceptedMeshes[i] = nullptr;
}

void ParticleSystemRenderer::ResolveMeshes()
{
    m_MeshExtent = 0.0f;
    // Accepted meshes are packed to the front: with references of null, A, null, B the result is
    // A, B, null, null. An index into the accepted meshes is therefore not always the index into
    // m_Mesh.
    Mesh* accepted[kParticleMaxMeshes] = {};
    int n = 0;
    dynamic_array<uint16_t> lists[kParticleMaxMeshes];
    for (int i = 0; i < kParticleMaxMeshes; ++i)
    {
        Mesh* mesh = m_Mesh[i];
        // One sub-mesh, and few enough vertices for 16-bit indices within a batch.
        if (mesh == nullptr || mesh->GetSubMeshCount() != 1 || mesh->GetVertexCount() > Mesh::kMaxVertexCount)
            continue;
        const SubMesh& sub = mesh->GetSubMesh(0);
        if (sub.topology == kPrimitiveTriangleStrip)
        {
            const uint16_t* strip = mesh->GetSubMeshIndexPointer(0);
            // The label is set before the list is filled because the array is later swapped into
            // m_StripIndices and outlives this function.
            lists[n].set_memory_label(kMemParticles);
            if (strip != nullptr)
                Destripify(strip, sub.indexCount, lists[n]);
        }
        // The count only advances here, after all the checks, so lists[n] above belongs to the
        // same mesh as accepted[n].
        accepted[n++] = mesh;
        // The length of the bounds' extent vector, kept as the maximum over the accepted meshes.
        // It stays 0 when none is accepted.
        m_MeshExtent = std::max(m_MeshExtent, Magnitude(mesh->GetBounds().m_Extent));
    }
    for (int i = 0; i < kParticleMaxMeshes; ++i)
    {
        Mesh* mesh = accepted[i];
        if (mesh == nullptr)
        {
            UnlinkMesh(i);
            continue;
        }
        // A link that is already in this mesh's user list is left there. Otherwise it has to leave
        // the old list before it can join the new one.
        if (m_MeshLinks[i].GetList() != &mesh->GetObjectUsers())
        {
            m_MeshLinks[i].Unlink();
            mesh->GetObjectUsers().AddUser(m_MeshLinks[i]);
        }
        m_AcceptedMeshes[i] = mesh;
        // For a mesh that is not a strip the new list is empty, so the swap also removes indices
        // left by an earlier strip mesh. The old contents are released with the local array.
        m_StripIndices[i].swap(lists[i]);
    }
}

int ParticleSystemRenderer::GetAcceptedMeshCount() const
{
    int n = 0;
    // Counts the entries up to the first empty one.
    while (n < kParticleMaxMeshes && m_AcceptedMeshes[n] != nullptr)
        ++n;
    return n;
}

void ParticleSystemRenderer::OnMeshDeleted(const Mesh* mesh)
{
    // Goes through all entries instead of stopping at the first match, because the same mesh can
    // be assigned to more than one slot.
    for (int i = 0; i < kParticleMaxMeshes; ++i)
        if (m_AcceptedMeshes[i] == mesh)
            UnlinkMesh(i);
}

// ---- Vertex layout -------------------------------------------------------------------------------

void BuildParticleVertexLayout(const uint8_t* streams, ParticleVertexLayout& out)
{
    // Starts from an empty layout, then walks the list once. Position, normal, tangent and colour
    // have channels of their own; the floats of every other stream are packed one after another
    // into texture channels of four.
    out = ParticleVertexLayout();
    uint32_t fixedBytes = 0, extra = 0;
    int open = 0;     // floats in the open texture channel
    int channel = 0;  // texture channels closed so far
    auto closeChannel = [&](int floats) {
        // The clamp to 3 keeps the write within the four texture channels.
        const int c = kShaderChannelTexCoord0 + std::min(channel, 3);
        out.words[c] = static_cast<uint16_t>(kChannelFormatFloat | (floats << 8));
        out.channelMask |= 1u << c;
        ++channel;
    };
    for (int i = 0; i < kParticleMaxStreams && streams[i] != ParticleVertexStream::StreamListEnd; ++i)
    {
        const uint8_t id = streams[i];
        switch (id)
        {
        case ParticleVertexStream::Position:
        case ParticleVertexStream::Normal:
            fixedBytes += 12;
            // The identifier serves directly as the channel index here, so Position and Normal
            // must keep the same numbers as their shader channels.
            out.words[id] = static_cast<uint16_t>(kChannelFormatFloat | (3 << 8));
            out.channelMask |= 1u << id;
            continue;
        case ParticleVertexStream::Tangent:
            fixedBytes += 16;
            out.words[kShaderChannelTangent] = static_cast<uint16_t>(kChannelFormatFloat | (4 << 8));
            out.channelMask |= 1u << kShaderChannelTangent;
            continue;
        case ParticleVertexStream::Color:
            fixedBytes += 4;
            out.words[kShaderChannelColor] = static_cast<uint16_t>(kChannelFormatUNorm8 | (4 << 8));
            out.channelMask |= 1u << kShaderChannelColor;
            continue;
        // Only streams without a channel of their own reach the code below the switch; the cases
        // above continue the loop.
        default:
            break;
        }
        const int components = GetParticleStreamComponents(id);
        // An identifier without components is logged and adds nothing to the stride, so the rest
        // of the list is still laid out.
        if (components == 0)
        {
            LogMessage(FormatString("Unexpected Particle System vertex stream (%d)", id).c_str(), 0, __FILE__, __LINE__, kLogModeError);
            continue;
        }
        if (id >= ParticleVertexStream::UV0 && id <= ParticleVertexStream::UV3)
            ++out.uvStreamCount;
        extra += 4u * static_cast<uint32_t>(components);
        open += components;
        // A stream may straddle two channels. After streams of 2 and 3 components, open is 5: one
        // channel of four floats is closed and 1 float stays open for the next. Closing a single
        // channel per stream is enough as long as no stream has more than four components.
        if (open >= 4)
        {
            closeChannel(4);
            open -= 4;
        }
    }
    // The last channel takes just the floats that are left, so it can hold one to three.
    if (open > 0)
        closeChannel(open);
    // The generators write a position into every vertex: a list without one still has it.
    if ((out.channelMask & 1u) == 0)
    {
        fixedBytes += 12;
        out.words[kShaderChannelVertex] = static_cast<uint16_t>(kChannelFormatFloat | (3 << 8));
        out.channelMask |= 1u;
    }
    out.extraBytes = static_cast<uint16_t>(extra);
    out.stride = static_cast<uint16_t>(fixedBytes + extra);
}

void ParticleSystemRenderer::UpdateVertexLayout()
{
    ParticleRenderSettings& s = m_Settings;
    const bool meshMode = s.renderMode == ParticleRenderMode::Mesh;
    // Resets and render mode changes request a rebuild through this mismatch, without touching the
    // streams.
    bool rebuild = s.appliedCustomStreams != s.useCustomVertexStreams;
    // With custom streams the list decides. Without them the list is not compared; mesh mode
    // rebuilds on every call because its default layout depends on the first accepted mesh, which
    // may have changed.
    if (s.useCustomVertexStreams)
        rebuild = rebuild || std::memcmp(s.appliedStreams, s.vertexStreams, kParticleStreamListSize) != 0;
    else
        rebuild = rebuild || meshMode;
    if (!rebuild)
        return;
    // Both applied values are recorded before the layout is built, so the next call compares
    // against this state. Without custom streams the list copied here is replaced below.
    std::memcpy(s.appliedStreams, s.vertexStreams, kParticleStreamListSize);
    s.appliedCustomStreams = s.useCustomVertexStreams;
    Mesh* firstMesh = m_AcceptedMeshes[0];
    uint32_t meshChannels = 0;
    if (!s.useCustomVertexStreams)
    {
        uint8_t* list = s.appliedStreams;
        std::memset(list, ParticleVertexStream::StreamListEnd, kParticleStreamListSize);
        if (meshMode && firstMesh != nullptr)
        {
            // The default mesh layout follows the channels of the first accepted mesh only;
            // normals and tangents are included if that mesh has them. Its texture coordinates are
            // not put in the list but added to the layout further down.
            meshChannels = firstMesh->GetAvailableChannels();
            int n = 0;
            list[n++] = ParticleVertexStream::Position;
            if (meshChannels & (1u << kShaderChannelNormal))
                list[n++] = ParticleVertexStream::Normal;
            list[n++] = ParticleVertexStream::Color;
            if (meshChannels & (1u << kShaderChannelTangent))
                list[n++] = ParticleVertexStream::Tangent;
        }
        else if (meshMode)
            std::memcpy(list, s.vertexStreams, kParticleStreamListSize);
        else
            particlerenderer_detail::DefaultStreams(list);
    }
    ParticleVertexLayout layout;
    BuildParticleVertexLayout(s.appliedStreams, layout);
    if (meshMode && !s.useCustomVertexStreams && firstMesh != nullptr)
    {
        // One more than the highest texture channel the mesh has. Gaps below it are filled: a mesh
        // with only the third channel gives 3, and all three get a place in the vertex.
        int h = 0;
        for (int c = 0; c < 4; ++c)
            if (meshChannels & (1u << (kShaderChannelTexCoord0 + c)))
                h = c + 1;
        for (int c = 0; c < h; ++c)
        {
            // The second texture channel is given four floats, the others two.
            const int floats = c == 1 ? 4 : 2;
            layout.words[kShaderChannelTexCoord0 + c] = static_cast<uint16_t>(kChannelFormatFloat | (floats << 8));
            layout.channelMask |= 1u << (kShaderChannelTexCoord0 + c);
        }
        // Each channel counts 8 bytes, and the second one 8 more for its four floats. For a mesh
        // with normals, two texture channels and no tangents, the list gives 12 + 12 + 4 = 28
        // bytes; h is 2 and adds 16 + 8 = 24, for a stride of 52.
        layout.stride = static_cast<uint16_t>(layout.stride + 8 * h + (h >= 2 ? 8 : 0));
        layout.uvStreamCount = static_cast<uint16_t>(h);
    }
    s.vertexStride = layout.stride;
    s.extraBytes = layout.extraBytes;
    s.uvStreamCount = layout.uvStreamCount;
    ChannelInfo channels[kShaderChannelCount];
    BuildChannelLayout(layout.channelMask, layout.words, channels);
    m_VertexFormat = GetMeshVertexFormatManager().GetVertexFormat(channels);
    // The hash covers the full padded array, so equal custom lists get equal keys. All default
    // layouts use 0.
    m_LayoutKey = s.useCustomVertexStreams ? XxHash32(s.appliedStreams, kParticleStreamListSize, kXxHash32EngineSeed) : 0u;
}

// ---- Renderer --------------------------------------------------------------------------------------

ParticleSystem* ParticleSystemRenderer::GetSystem() const
{
    const GameObject* go = GetGameObjectPtr();
    // Null without a game object or without a particle system on it, so callers have to test the
    // result.
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

void ParticleSystemRenderer::NotifyVisible()
{
    Renderer::NotifyVisible();
    if (ParticleSystem* system = GetSystem())
        system->OnBecameVisible();
}

void ParticleSystemRenderer::NotifyInvisible()
{
    Renderer::NotifyInvisible();
    if (ParticleSystem* system = GetSystem())
        system->OnBecameInvisible();
}

void ParticleSystemRenderer::SetParticleBounds(const AABB& worldBox)
{
    m_ParticleBounds = worldBox;
    // The world box is written at once, so it is current before the next transform update. In a
    // scene the renderer is also marked dirty, which lets ApplyTransformUpdate derive the local
    // box and the node's bounds from m_ParticleBounds.
    m_RendererData.worldAABB = worldBox;
    if (IsInScene())
        GetRendererKindUpdateTable().MarkTransformDirty(*this);
}

void ParticleSystemRenderer::ApplyTransformUpdate(const RendererUpdateData& data)
{
    const Matrix4x4f world = GetRenderWorldMatrix();
    ApplyWorldMatrix(world, data.frame);
    const ParticleSystem* system = GetSystem();
    if (system == nullptr)
    {
        // Without a system the bounds collapse to the transform's position.
        SetWorldAndLocalBounds(AABB(world.GetPosition(), Vector3f(0, 0, 0)), world);
        StoreNodeBounds(data);
        return;
    }
    // The particles' box is already in world space. A system that does not take its hierarchy's
    // scale is not shrunk by it either when its box is brought back into the local space.
    const Transform* transform = GetRenderTransform();
    // The null test is part of the flag, so the transform is only dereferenced when it exists. For
    // a world box 4 units wide under a uniform scale of 2, the full matrix gives a local width of
    // 2 and the matrix without scale keeps 4.
    const bool unscaled = system->GetSettings().scalingMode != kParticleScalingHierarchy && transform != nullptr;
    SetWorldAndLocalBounds(m_ParticleBounds, unscaled ? transform->GetLocalToWorldMatrixNoScale() : world);
    // Comes last because it passes on the bounds that were just set.
    StoreNodeBounds(data);
}

namespace particlerenderer_detail
{
// A renderer's node copies what its last preparation left (the chunk ranges and the batch plan),
// which job threads may read as the main thread does; one with nothing prepared has no node.
void PrepareNodes(RenderNodePrepareContext& context, bool onJob)
{
    // The first function selects renderers with particles or trail vertices, so one that draws
    // only trails still gets a node. The second adds the node to the nodes of this context.
    PrepareDynamicGeometryNodes<ParticleSystemRenderer>(
        context, kRendererParticleSystem, onJob,
        [](const ParticleSystemRenderer& renderer) { return renderer.GetNodeData().particleCount != 0 || renderer.GetNodeData().trailVertexCount != 0; },
        [&](ParticleSystemRenderer& renderer, const VisibleRendererRecord& record) { return renderer.AddAsRenderNode(context.nodes, record); });
}
void PrepareNodesMainThread(RenderNodePrepareContext& context) { PrepareNodes(context, false); }
void PrepareNodesJob(RenderNodePrepareContext& context) { PrepareNodes(context, true); }
} // namespace particlerenderer_detail

void ParticleSystemRenderer::InitializeClass()
{
    // The Mesh type at the end limits the callback to messages about deleted meshes, which
    // OnMeshDeleteMessage relies on when it reads the pointer.
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyMeshDelete, &particlerenderer_detail::OnMeshDeleteMessage,
                                                Mesh::GetTypeStatic());
    RegisterRenderNodeKindCallbacks(kRendererParticleSystem, &particlerenderer_detail::PrepareNodesMainThread, &particlerenderer_detail::PrepareNodesJob);
}

// Registering null for both functions removes the callbacks set by InitializeClass.
void ParticleSystemRenderer::CleanupClass() { RegisterRenderNodeKindCallbacks(kRendererParticleSystem, nullptr, nullptr); }
