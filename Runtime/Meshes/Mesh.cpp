/*
 * Keeps mesh content in a reference-counted record that renderers may go on holding while the mesh
 * changes. Setters first make that record the mesh's own through UnshareMeshData or WritableData,
 * then fit the vertex layout with ResizeVertices, write their data and message the object users.
 * Dirty flags gather vertex and index changes, while cooked collision shapes and cached bone
 * bounds are invalidated and rebuilt on later demand. Indices are 16-bit, and submeshes are byte
 * ranges laid end to end in one index buffer. ValidateLoadedRanges drops loaded ranges that fall
 * outside that data.
 */
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Meshes/TriangleStrip.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/RetainBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(Mesh)

namespace mesh_detail
{
const VertexChannelFormatPair* Defaults()
{
    return GetDefaultChannelFormats();
}

// The device's colour order for 8-bit vertex colours: on this platform the stored order.
bool DeviceColorOrderIsSwapped()
{
    return false;
}

// Motion vectors of skinned meshes bind the previous positions as a normal-only stream.
StaticVertexFormat s_PreviousPositionFormat(1u << kShaderChannelNormal);
} // namespace mesh_detail

using namespace mesh_detail;

const VertexFormat* GetPreviousPositionVertexFormat()
{
    return s_PreviousPositionFormat.GetVertexFormat();
}

GfxDevice* GetMeshDevice()
{
    return GetMainGfxDevice();
}

void RegisterMeshClasses()
{
    RegisterObjectClass<Mesh>("Mesh", Mesh::kClassID);
}

// ---- Construction and sharing ------------------------------------------------------------------------

Mesh::Mesh(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SpareMeshData(label), m_Shapes(label), m_BoneNameHashes(label), m_CachedBoneBounds(label), m_ObjectUsers(this, label), m_Listeners(label)
{
    // Both records exist from construction on, so the other methods dereference them without a
    // null test. A reference count of one means that only this mesh holds the record.
    m_SharedMeshData = ORVEX_NEW(SharedMeshData, label)(label);
    m_RenderingData = ORVEX_NEW(SharedMeshRenderingData, label)(label);
    // A new mesh has one empty submesh, so SetIndices on submesh 0 passes its bounds check without
    // a prior SetSubMeshCount. Clear restores the same state.
    m_SharedMeshData->m_SubMeshes.push_back(SubMesh());
}

// Drops the mesh's own references only: a record still held by a renderer or a frame outlives the
// mesh. After CleanupBeforeDestroy this runs on the empty records created there, not on the old
// contents.
Mesh::~Mesh()
{
    NotifyAndClearAssetUsers(m_AssetUsers, kAssetDeleted);
    ReleaseCollisionMeshes();
    if (m_SharedMeshData != nullptr)
        m_SharedMeshData->Release();
    ReleaseSpareMeshData();
    if (m_RenderingData != nullptr)
        m_RenderingData->Release();
}

// Each spare carries one reference belonging to this mesh, kept when Clear moved the record into
// the list, so one Release per entry balances it.
void Mesh::ReleaseSpareMeshData()
{
    for (SharedMeshData* spare : m_SpareMeshData)
        spare->Release();
    m_SpareMeshData.clear_dealloc();
}

// Takes the mesh out of use while leaving the object itself valid: users are told, caches and
// buffers go, and the content is replaced by empty records. The base class cleanup comes last,
// after everything that still needs the mesh's own members.
void Mesh::CleanupBeforeDestroy()
{
    // The message carries the mesh's address as an integer, so receivers can tell which mesh is
    // going away. It has to be sent before Clear empties the user list, or nobody would get it.
    MessageData self(GetTypeStatic(), reinterpret_cast<intptr_t>(this));
    m_ObjectUsers.SendMessageToUsers(Messages::kDidModifyMeshDelete, self);
    m_ObjectUsers.Clear();
    NotifyAndClearAssetUsers(m_AssetUsers, kAssetDeleted);
    m_Listeners.clear();
    ReleaseCollisionMeshes();
    ReleaseRenderingData();
    if (m_SharedMeshData != nullptr)
        m_SharedMeshData->Release();
    ReleaseSpareMeshData();
    // Fresh empty records replace the released ones, so a later call or the destructor never
    // follows a pointer to freed data.
    m_SharedMeshData = ORVEX_NEW(SharedMeshData, GetMemoryLabel())(GetMemoryLabel());
    if (m_RenderingData != nullptr)
        m_RenderingData->Release();
    m_RenderingData = ORVEX_NEW(SharedMeshRenderingData, GetMemoryLabel())(GetMemoryLabel());
    // Zero stands for no ID. Resetting the field after Free keeps a second cleanup from freeing
    // the same ID twice, and lets AwakeAfterLoad allocate a new one.
    if (m_MeshID != 0)
        GetUniqueIDGenerator().Free(m_MeshID);
    m_MeshID = 0;
    NamedObject::CleanupBeforeDestroy();
}

// Can run more than once on one mesh, as GetInstantiatedMesh calls it too, so an ID is allocated
// only when none is held. The upload is passed true for a mesh that is not readable.
void Mesh::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    UploadMeshData(!m_IsReadable);
    if (m_MeshID == 0)
        m_MeshID = GetUniqueIDGenerator().Allocate() & UniqueIDGenerator::kIndexMask;
}

void Mesh::AwakeOnLoadingThread() { PrebakeCollisionMeshes(); }

// The copy half of copy-on-write: with other holders present, the mesh moves to a private copy and
// the others keep the old record unchanged. Pointers and references taken from m_SharedMeshData
// before this call may then point to the old record, so take them again afterwards.
void Mesh::UnshareMeshData()
{
    if (m_SharedMeshData->GetRefCount() == 1)
        return;
    // The copy is made before the release, since the release gives up this mesh's claim on the
    // record being copied.
    SharedMeshData* copy = ORVEX_NEW(SharedMeshData, GetMemoryLabel())(*m_SharedMeshData, GetMemoryLabel());
    m_SharedMeshData->Release();
    m_SharedMeshData = copy;
}

void Mesh::UnshareRenderingData()
{
    if (m_RenderingData->GetRefCount() == 1)
        return;
    // The other holders (a frame's render nodes) keep the buffers they hold, with their contents,
    // until the last of them lets go; the upload or release that follows leaves them alone.
    SharedMeshRenderingData* copy = ORVEX_NEW(SharedMeshRenderingData, GetMemoryLabel())(*m_RenderingData, GetMemoryLabel(), GetMeshDevice());
    m_RenderingData->Release();
    m_RenderingData = copy;
}

// Hands out the current record with a reference added for the caller, who has to release it. While
// that reference is held the next write copies the record first, so the caller keeps seeing the
// contents as they were here.
SharedMeshData* Mesh::AcquireSharedMeshData()
{
    RetainBatch::Retain(*m_SharedMeshData, m_SharedMeshData->GetMemoryLabel());
    return m_SharedMeshData;
}

// The way to get data for writing. Going through m_SharedMeshData directly is right only after an
// unshare in the same method, otherwise other holders would see the change. When the record is
// already the mesh's own, the call costs one count comparison.
SharedMeshData& Mesh::WritableData()
{
    UnshareMeshData();
    return *m_SharedMeshData;
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    m_ObjectUsers.SendMessageToUsers(message);
}

// Null and already registered listeners are ignored, so a listener added twice is called once per
// change and a single remove takes it off.
void Mesh::AddBoundsListener(MeshBoundsListener* listener)
{
    if (listener != nullptr && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void Mesh::RemoveBoundsListener(MeshBoundsListener* listener)
{
    auto it = std::find(m_Listeners.begin(), m_Listeners.end(), listener);
    if (it != m_Listeners.end())
        m_Listeners.erase(it);
}

// Object users get the message first, then the listeners are called directly. The size is read
// again each round and entries are reached by index, so a listener added by a callback is reached
// too, even if the array had to grow.
void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(Messages::kDidModifyMeshBounds);
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->OnMeshBoundsChanged(*this);
}

// Only sets a flag, and only if something has been cooked: the costly cooking waits until
// GetCollisionMesh is next called. Many edits in a row thus lead to one rebuild at most.
void Mesh::MarkCollisionDataOutOfDate()
{
    if (m_CollisionData.meshes[0] != nullptr || m_CollisionData.meshes[1] != nullptr)
        m_CollisionData.outOfDate = true;
}

// Shared ending for edits: records what the next upload has to cover and tells the users. A zero
// mask with indicesChanged false sets no flag but still sends the message.
void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_MeshFlags |= kVerticesDirty;
    if (indicesChanged)
        m_MeshFlags |= kIndicesDirty;
    // Collision shapes and bone bounds depend on positions and triangles, so a change to normals
    // or texture coordinates alone leaves them valid.
    if (indicesChanged || (channelMask & (1u << kShaderChannelVertex)) != 0)
    {
        MarkCollisionDataOutOfDate();
        m_CachedBoneBounds.clear();
    }
    NotifyObjectUsers(Messages::kDidModifyMesh);
}

// ---- Vertex channels ------------------------------------------------------------------------------------

VertexStreamMasks Mesh::ChooseStreamLayout() const
{
    // Skinned and blend-shaped meshes share one fixed layout, whatever streams their channels use
    // now. The skin and shapes must therefore be in place before this is asked for a layout.
    if (!m_SharedMeshData->m_Skin.empty() || !m_Shapes.channels.empty())
        return kSplitStreamLayout;
    VertexStreamMasks masks = m_SharedMeshData->m_VertexData.GetStreamChannelMasks();
    // Stream 0 takes every channel that streams 1 to 3 do not claim, including channels the mesh
    // lacks so far. If stream 1 has mask 0b1000 and streams 2 and 3 are empty, stream 0 gets all
    // bits but 0b1000, so a channel added later has a place to go.
    masks.masks[0] |= ~(masks.masks[1] | masks.masks[2] | masks.masks[3]) & kShaderChannelsAll;
    return masks;
}

// Central step for changes of vertex count, channel set or channel format. wantedChannels is the
// full set afterwards; respecifiedChannels names those to lay out anew from formats even if they
// exist already. Without the latter, a pure format change would look like no change and return
// early.
void Mesh::ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels, uint32_t respecifiedChannels,
                          const VertexChannelFormatPair formats[kShaderChannelCount], const VertexStreamMasks& streams)
{
    const VertexData& current = m_SharedMeshData->m_VertexData;
    // Copied by value before WritableData, which may release this mesh's hold on the record that
    // current refers to.
    const uint32_t currentChannels = current.GetChannelMask();
    if (vertexCount == current.GetVertexCount() && wantedChannels == currentChannels && respecifiedChannels == 0)
        return;
    SharedMeshData& data = WritableData();
    const uint32_t colorBit = 1u << kShaderChannelColor;
    // Device order concerns 8-bit colours, so the colours are put back in plain order before the
    // channel turns into another format. Done after the resize, the swap would act on data of the
    // wrong format.
    if ((respecifiedChannels & colorBit) != 0 && formats[kShaderChannelColor].format != kChannelFormatUNorm8)
        UnswizzleVertexColors(true);
    // The two masks are the channels to lay out and the channels to drop. With current 0b0011,
    // wanted 0b0110 and nothing respecified, 0b0100 is added, 0b0001 is dropped and 0b0010 stays.
    data.m_VertexData.Resize(vertexCount, respecifiedChannels | (wantedChannels & ~currentChannels), currentChannels & ~wantedChannels, streams,
                             formats);
    // Keeps the rule that the skin is either empty or has one entry per vertex.
    if (!data.m_Skin.empty())
        data.m_Skin.resize_initialized(vertexCount);
    m_MeshFlags |= kVerticesDirty;
}

void Mesh::AddChannel(int channel)
{
    AddChannel(channel, Defaults()[channel].format, Defaults()[channel].dimension);
}

// Does nothing if the channel already has this exact format and dimension; otherwise it is added
// or converted. The other channels keep their formats, because the table starts from the present
// ones and only one entry is replaced.
void Mesh::AddChannel(int channel, uint8_t format, uint8_t dimension)
{
    const VertexData& v = m_SharedMeshData->m_VertexData;
    const ChannelInfo& have = v.GetChannel(channel);
    if (have.dimension == dimension && have.format == format)
        return;
    VertexChannelFormatPair formats[kShaderChannelCount];
    v.GetChannelFormats(formats);
    formats[channel] = VertexChannelFormatPair{ format, dimension };
    const uint32_t bit = 1u << channel;
    ResizeVertices(v.GetVertexCount(), v.GetChannelMask() | bit, bit, formats, ChooseStreamLayout());
}

// A missing channel is left alone, so the setters may call this for empty input without checking
// first.
void Mesh::RemoveChannel(int channel)
{
    const VertexData& v = m_SharedMeshData->m_VertexData;
    if (!v.HasChannel(channel))
        return;
    VertexChannelFormatPair formats[kShaderChannelCount];
    v.GetChannelFormats(formats);
    ResizeVertices(v.GetVertexCount(), v.GetChannelMask() & ~(1u << channel), 0, formats, ChooseStreamLayout());
}

// Gives the channel the requested format, then wraps the caller's array as a one-channel vertex
// block and lets CopyChannels handle the strides. The const_cast only satisfies InitSingleChannel:
// the array serves as the source here.
void Mesh::SetChannelFromArray(int channel, uint8_t format, uint8_t dimension, const void* values, uint32_t count)
{
    AddChannel(channel, format, dimension);
    VertexData source;
    source.InitSingleChannel(const_cast<void*>(values), count, channel, format, dimension);
    SharedMeshData& data = WritableData();
    // The smaller count bounds the copy on both sides, so it neither reads past the input nor
    // writes past the mesh.
    VertexData::CopyChannels(std::min(count, data.GetVertexCount()), 1u << channel, source, data.m_VertexData);
}

// Writes dimension floats for each vertex, converting from the stored format. The buffer behind
// out must hold that many, 300 floats for 100 vertices at dimension 3, and the channel has to
// exist; both are up to the caller.
void Mesh::ExtractChannel(int channel, uint8_t dimension, void* out) const
{
    const VertexData& v = m_SharedMeshData->m_VertexData;
    VertexData destination;
    destination.InitSingleChannel(out, v.GetVertexCount(), channel, kChannelFormatFloat, dimension);
    VertexData::CopyChannels(v.GetVertexCount(), 1u << channel, v, destination);
}

// Checked entry to ExtractChannel. The channel range is tested before HasChannel, so a bad number
// never reaches the lookup. On false, out is untouched.
bool Mesh::ExtractChannelFloats(int channel, int dimension, float* out) const
{
    if (channel < 0 || channel >= kShaderChannelCount || dimension < 1 || dimension > 4 || !m_SharedMeshData->m_VertexData.HasChannel(channel))
        return false;
    ExtractChannel(channel, static_cast<uint8_t>(dimension), out);
    return true;
}

// Sets the vertex count as well as the positions, so it comes before the other channel setters,
// which demand arrays of exactly this count. Null positions with a nonzero count only change the
// size.
void Mesh::SetVertices(const Vector3f* positions, uint32_t count)
{
    if (count > kMaxVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return;
    }
    const uint32_t oldCount = GetVertexCount();
    // Shrinking must not leave triangles pointing at removed vertices. For a quad with indices 0,
    // 1, 2, 0, 2, 3, a count of 3 is refused because of index 3, and the mesh stays as it was. Set
    // smaller triangles or clear the mesh first.
    if (count < oldCount)
    {
        const SharedMeshData& d = *m_SharedMeshData;
        const uint16_t* indices = d.GetIndexData();
        for (uint32_t i = 0; i < d.GetIndexCount(); ++i)
            if (indices[i] >= count)
            {
                ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.",
                                  GetInstanceID());
                return;
            }
    }
    UnshareMeshData();
    const uint32_t vertexBit = 1u << kShaderChannelVertex;
    if (count != oldCount)
    {
        VertexChannelFormatPair formats[kShaderChannelCount];
        std::memcpy(formats, Defaults(), sizeof(formats));
        const uint32_t channels = GetAvailableChannels();
        ResizeVertices(count, channels | vertexBit, 0, formats, ChooseStreamLayout());
        const uint32_t others = channels & ~vertexBit;
        // When a mesh with vertices grows, the new tail has no normals, colours or other values of
        // its own, so those channels get defaults there. Going from 4 to 6 vertices fills entries
        // 4 and 5. Positions are left out, as they are copied below.
        if (oldCount != 0 && count > oldCount && others != 0)
            m_SharedMeshData->m_VertexData.FillDefaultValues(oldCount, count - oldCount, others);
    }
    // Also brings an existing position channel of another format to the default one, even if the
    // count has not changed.
    AddChannel(kShaderChannelVertex);
    if (positions != nullptr && count != 0)
    {
        VertexData source;
        source.InitSingleChannel(const_cast<Vector3f*>(positions), count, kShaderChannelVertex, kChannelFormatFloat, 3);
        VertexData::CopyChannels(std::min(count, GetVertexCount()), vertexBit, source, WritableData().m_VertexData);
    }
    m_MeshFlags |= kVerticesDirty;
    MarkCollisionDataOutOfDate();
    m_CachedBoneBounds.clear();
    NotifyObjectUsers(Messages::kDidModifyMesh);
    // Bounds follow only a change of count. After moving vertices at the same count, the caller
    // has to call RecalculateBounds for the boxes to match.
    if (count != oldCount)
        RecalculateBounds();
}

namespace mesh_detail
{
// Shared by the normal, tangent, texture coordinate and colour setters. On false they return
// before touching the channel, having sent no message.
bool CheckChannelCount(uint32_t count, uint32_t vertexCount, int channel)
{
    if (count == vertexCount)
        return true;
    ErrorString(FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                             GetShaderChannelScriptName(channel))
                    .c_str());
    return false;
}
} // namespace mesh_detail

// Null or empty input removes the channel instead of failing. The vertex count must already be
// right, so SetVertices comes first.
void Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    UnshareMeshData();
    if (normals == nullptr || count == 0)
        RemoveChannel(kShaderChannelNormal);
    else
    {
        if (!CheckChannelCount(count, GetVertexCount(), kShaderChannelNormal))
            return;
        SetChannelFromArray(kShaderChannelNormal, kChannelFormatFloat, 3, normals, count);
    }
    m_MeshFlags |= kVerticesDirty;
    NotifyObjectUsers(Messages::kDidModifyMesh);
}

// Works like SetNormals, with four floats per vertex.
void Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    UnshareMeshData();
    if (tangents == nullptr || count == 0)
        RemoveChannel(kShaderChannelTangent);
    else
    {
        if (!CheckChannelCount(count, GetVertexCount(), kShaderChannelTangent))
            return;
        SetChannelFromArray(kShaderChannelTangent, kChannelFormatFloat, 4, tangents, count);
    }
    m_MeshFlags |= kVerticesDirty;
    NotifyObjectUsers(Messages::kDidModifyMesh);
}

// values is a flat float array of count times dimension entries: 50 vertices with dimension 2 need
// 100 floats. count is in vertices, which is what the size check compares. A set outside 0 to 3 or
// a dimension outside 1 to 4 is ignored silently.
void Mesh::SetUVs(int uvSet, const float* values, int dimension, uint32_t count)
{
    if (uvSet < 0 || uvSet > 3 || dimension < 1 || dimension > 4)
        return;
    UnshareMeshData();
    const int channel = kShaderChannelTexCoord0 + uvSet;
    if (values == nullptr || count == 0)
        RemoveChannel(channel);
    else
    {
        if (!CheckChannelCount(count, GetVertexCount(), channel))
            return;
        SetChannelFromArray(channel, kChannelFormatFloat, static_cast<uint8_t>(dimension), values, count);
    }
    SetChannelsDirty(1u << channel, false);
}

// Stores colours as four bytes per vertex. The kColorsInDeviceOrder flag describes the byte order
// of the stored colours, so it has to change together with the channel: it is cleared on removal
// and otherwise follows DeviceColorOrderIsSwapped.
void Mesh::SetColors32(const Color32* colors, uint32_t count)
{
    UnshareMeshData();
    if (colors == nullptr || count == 0)
    {
        RemoveChannel(kShaderChannelColor);
        m_MeshFlags &= ~kColorsInDeviceOrder;
    }
    else
    {
        if (!CheckChannelCount(count, GetVertexCount(), kShaderChannelColor))
            return;
        SetChannelFromArray(kShaderChannelColor, kChannelFormatUNorm8, 4, colors, count);
        m_MeshFlags = DeviceColorOrderIsSwapped() ? (m_MeshFlags | kColorsInDeviceOrder) : (m_MeshFlags & ~kColorsInDeviceOrder);
    }
    m_MeshFlags |= kVerticesDirty;
    NotifyObjectUsers(Messages::kDidModifyMesh);
}

// Stores four floats per vertex. Float colours are never in device order, so the flag is cleared
// whether the channel is set or removed; left on, it would describe bytes that are no longer
// there.
void Mesh::SetColors(const ColorRGBA* colors, uint32_t count)
{
    UnshareMeshData();
    if (colors == nullptr || count == 0)
    {
        RemoveChannel(kShaderChannelColor);
        m_MeshFlags &= ~kColorsInDeviceOrder;
    }
    else
    {
        if (!CheckChannelCount(count, GetVertexCount(), kShaderChannelColor))
            return;
        SetChannelFromArray(kShaderChannelColor, kChannelFormatFloat, 4, colors, count);
        m_MeshFlags &= ~kColorsInDeviceOrder;
    }
    m_MeshFlags |= kVerticesDirty;
    NotifyObjectUsers(Messages::kDidModifyMesh);
}

// Replaces the contents of out. A missing channel gives an empty array, which tells callers it is
// absent, with no error reported. The getters below follow the same pattern.
void Mesh::GetVertices(dynamic_array<Vector3f>& out) const
{
    out.clear();
    if (!m_SharedMeshData->m_VertexData.HasChannel(kShaderChannelVertex))
        return;
    out.resize_initialized(GetVertexCount());
    ExtractChannel(kShaderChannelVertex, 3, out.data());
}

void Mesh::GetNormals(dynamic_array<Vector3f>& out) const
{
    out.clear();
    if (!m_SharedMeshData->m_VertexData.HasChannel(kShaderChannelNormal))
        return;
    out.resize_initialized(GetVertexCount());
    ExtractChannel(kShaderChannelNormal, 3, out.data());
}

void Mesh::GetTangents(dynamic_array<Vector4f>& out) const
{
    out.clear();
    if (!m_SharedMeshData->m_VertexData.HasChannel(kShaderChannelTangent))
        return;
    out.resize_initialized(GetVertexCount());
    ExtractChannel(kShaderChannelTangent, 4, out.data());
}

// The result is flat, with dimension floats per vertex, and the requested dimension need not be
// the stored one. The multiplication is done in size_t.
void Mesh::GetUVs(int uvSet, int dimension, dynamic_array<float>& out) const
{
    out.clear();
    if (uvSet < 0 || uvSet > 3 || dimension < 1 || dimension > 4 || !m_SharedMeshData->m_VertexData.HasChannel(kShaderChannelTexCoord0 + uvSet))
        return;
    out.resize_initialized(size_t(GetVertexCount()) * size_t(dimension));
    ExtractChannel(kShaderChannelTexCoord0 + uvSet, static_cast<uint8_t>(dimension), out.data());
}

void Mesh::GetColors(dynamic_array<ColorRGBA>& out) const
{
    out.clear();
    if (!m_SharedMeshData->m_VertexData.HasChannel(kShaderChannelColor))
        return;
    out.resize_initialized(GetVertexCount());
    ExtractChannel(kShaderChannelColor, 4, out.data());
}

void Mesh::GetColors32(dynamic_array<Color32>& out) const
{
    out.clear();
    const VertexData& v = m_SharedMeshData->m_VertexData;
    if (!v.HasChannel(kShaderChannelColor))
        return;
    out.resize_initialized(GetVertexCount());
    // ExtractChannel always delivers floats, so the byte version wraps out as an 8-bit channel
    // itself and lets CopyChannels convert.
    VertexData destination;
    destination.InitSingleChannel(out.data(), v.GetVertexCount(), kShaderChannelColor, kChannelFormatUNorm8, 4);
    VertexData::CopyChannels(v.GetVertexCount(), 1u << kShaderChannelColor, v, destination);
}

// ---- Indices and submeshes ------------------------------------------------------------------------------

bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t flags)
{
    // Checks everything before changing anything, so a false return leaves indices and submeshes
    // as they were. Input may be 16-bit or 32-bit according to flags, but storage is 16-bit.
    UnshareMeshData();
    SharedMeshData& d = *m_SharedMeshData;
    const bool noData = (flags & kNoIndexData) != 0;
    if (indices == nullptr && count != 0 && !noData)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh >= d.m_SubMeshes.size())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", GetInstanceID());
        return false;
    }
    const bool sixteen = (flags & kIndices16Bit) != 0;
    const auto indexAt = [&](uint32_t i) -> uint32_t {
        return sixteen ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
    };
    // Checking against the vertex count also makes the narrowing below lossless, since SetVertices
    // keeps that count within kMaxVertexCount. Without index data there is nothing to read, and
    // zeros are written instead.
    if (!noData)
    {
        const uint32_t vertexCount = d.GetVertexCount();
        for (uint32_t i = 0; i < count; ++i)
            if (indexAt(i) >= vertexCount)
            {
                ErrorStringObject(FormatString("Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d",
                                               int(count), int(vertexCount))
                                      .c_str(),
                                  GetInstanceID());
                return false;
            }
    }

    // Replace the submesh's byte range; later submeshes follow on contiguously.
    SubMesh& s = d.m_SubMeshes[subMesh];
    const size_t size = d.m_IndexBuffer.size();
    // Start and end are clamped to the buffer, so a submesh range reaching past it cannot make the
    // copies read outside or the size computation below go negative.
    const size_t begin = std::min<size_t>(s.firstByte, size);
    const size_t end = std::min<size_t>(begin + size_t(s.indexCount) * 2, size);
    const size_t newBytes = size_t(count) * 2;
    dynamic_array<uint8_t> buffer(kMemVertexData);
    // Example with submeshes of 6 and 3 indices, 18 bytes in all: giving submesh 0 three indices
    // makes begin 0, end 12 and newBytes 6, so the new buffer has 18 - 12 + 6 = 12 bytes. The last
    // 6 old bytes land at offset 6, which is also the new firstByte of submesh 1.
    buffer.resize_uninitialized(size - (end - begin) + newBytes);
    if (begin != 0)
        std::memcpy(buffer.data(), d.m_IndexBuffer.data(), begin);
    uint16_t* written = reinterpret_cast<uint16_t*>(buffer.data() + begin);
    // With kNoIndexData and a count of zero control reaches the loop instead, which then runs no
    // rounds, so the null indices pointer is not read.
    if (noData && newBytes != 0)
        std::memset(written, 0, newBytes);
    else
        for (uint32_t i = 0; i < count; ++i)
            written[i] = static_cast<uint16_t>(indexAt(i));
    if (size != end)
        std::memcpy(buffer.data() + begin + newBytes, d.m_IndexBuffer.data() + end, size - end);
    d.m_IndexBuffer.swap(buffer);
    s.firstByte = static_cast<uint32_t>(begin);
    s.indexCount = count;
    s.topology = topology;
    // Each start is computed from the submesh before it, so the order has to be ascending.
    for (size_t i = subMesh + 1; i < d.m_SubMeshes.size(); ++i)
        d.m_SubMeshes[i].firstByte = d.m_SubMeshes[i - 1].firstByte + 2 * d.m_SubMeshes[i - 1].indexCount;

    // The caller declares that submesh 0 uses all vertices, which saves the scans for vertex range
    // and bounds; the box is taken from the whole mesh.
    if (flags & kFirstSubMeshSpansAll)
    {
        SubMesh& first = d.m_SubMeshes[0];
        first.firstVertex = 0;
        first.vertexCount = d.GetVertexCount();
        first.localAABB = m_LocalAABB;
    }
    else
    {
        UpdateSubMeshVertexRange(subMesh);
        if ((flags & kDontRecalculateSubMeshBounds) == 0)
            RecalculateSubMeshBounds(subMesh);
    }
    m_MeshFlags |= kIndicesDirty;
    MarkCollisionDataOutOfDate();
    m_CachedBoneBounds.clear();
    NotifyObjectUsers(Messages::kDidModifyMesh);
    return true;
}

// Shrinking drops the last submeshes with their indices, growing adds empty ones, and an equal
// count changes nothing. It relies on submeshes lying in order in the index buffer.
void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds)
{
    SharedMeshData& d = WritableData();
    const uint32_t current = static_cast<uint32_t>(d.m_SubMeshes.size());
    if (count == 0)
    {
        d.m_IndexBuffer.clear();
        d.m_SubMeshes.clear();
    }
    else if (count < current)
    {
        // The first dropped submesh marks where the kept indices end. With 6 and 3 indices, going
        // down to one submesh cuts the buffer from 18 to 12 bytes.
        d.m_IndexBuffer.resize_uninitialized(std::min<size_t>(d.m_SubMeshes[count].firstByte, d.m_IndexBuffer.size()));
        d.m_SubMeshes.resize_initialized(count);
    }
    else if (count > current)
    {
        SubMesh added;
        // New submeshes are empty and start at the end of the buffer, so SetIndices on the first
        // of them appends.
        added.firstByte = static_cast<uint32_t>(d.m_IndexBuffer.size());
        d.m_SubMeshes.resize_initialized(count, added);
        if (recalculateBounds)
            RecalculateBounds();
    }
}

// Turns one submesh into a triangle list appended to out, without clearing it. Lines and points
// have no triangles: an error is reported and nothing is added. The caller checks the submesh
// index.
void Mesh::AppendTriangles(dynamic_array<int32_t>& out, uint32_t subMesh) const
{
    const SubMesh& s = GetSubMesh(subMesh);
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    const uint32_t n = indices != nullptr ? s.indexCount : 0;
    switch (s.topology)
    {
    case kPrimitiveTriangles:
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(indices[i]);
        break;
    case kPrimitiveTriangleStrip:
    {
        dynamic_array<uint32_t> list(kMemTempAlloc);
        Destripify32(indices, n, list);
        for (uint32_t i : list)
            out.push_back(static_cast<int32_t>(i));
        break;
    }
    case kPrimitiveQuads:
        // A quad 0, 1, 2, 3 becomes 0, 1, 2 and 0, 2, 3, which keeps its winding. Up to three
        // indices left over at the end are ignored; writing the test as q + 3 < n avoids
        // subtracting from a small unsigned n.
        for (uint32_t q = 0; q + 3 < n; q += 4)
        {
            const int32_t a = indices[q], b = indices[q + 1], c = indices[q + 2], e = indices[q + 3];
            for (int32_t i : { a, b, c, a, c, e })
                out.push_back(i);
        }
        break;
    default: ErrorStringObject("Failed getting triangles. Submesh topology is lines or points.", GetInstanceID()); break;
    }
}

// Appends to what out already holds, while the overload without a submesh clears it first.
void Mesh::GetTriangles(dynamic_array<int32_t>& out, uint32_t subMesh) const
{
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    AppendTriangles(out, subMesh);
}

void Mesh::GetTriangles(dynamic_array<int32_t>& out) const
{
    out.clear();
    for (uint32_t s = 0; s < GetSubMeshCount(); ++s)
        AppendTriangles(out, s);
}

// Returns the stored indices without expanding strips or quads, so their meaning depends on the
// submesh's topology. Use GetTriangles for a plain triangle list.
void Mesh::GetIndices(dynamic_array<int32_t>& out, uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    if (indices == nullptr)
        return;
    const uint32_t n = GetSubMesh(subMesh).indexCount;
    out.resize_uninitialized(n);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = indices[i];
}

// Null means there is nothing to read: no indices at all, a bad submesh, or one starting at the
// end of the buffer, as a newly added submesh does. The pointer goes stale once the index buffer
// is replaced or the data unshared.
const uint16_t* Mesh::GetSubMeshIndexPointer(uint32_t subMesh) const
{
    const SharedMeshData& d = *m_SharedMeshData;
    if (d.m_IndexBuffer.empty() || subMesh >= d.m_SubMeshes.size() || d.m_SubMeshes[subMesh].firstByte >= d.m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(d.m_IndexBuffer.data() + d.m_SubMeshes[subMesh].firstByte);
}

// Finds the span of vertices a submesh touches. Indices 4, 7, 5 give firstVertex 4 and vertexCount
// 7 - 4 + 1 = 4, counting vertex 6 although it is unused. An empty submesh gets 0 and 0.
void Mesh::UpdateSubMeshVertexRange(uint32_t subMesh)
{
    SharedMeshData& d = WritableData();
    SubMesh& s = d.m_SubMeshes[subMesh];
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    if (indices == nullptr || s.indexCount == 0)
    {
        s.firstVertex = 0;
        s.vertexCount = 0;
        return;
    }
    // The starting low is the largest 16-bit value, so the first index always replaces or equals
    // it.
    uint32_t lo = 0xFFFF, hi = 0;
    for (uint32_t i = 0; i < s.indexCount; ++i)
    {
        lo = std::min<uint32_t>(lo, indices[i]);
        hi = std::max<uint32_t>(hi, indices[i]);
    }
    s.firstVertex = lo;
    s.vertexCount = hi - lo + 1;
}

// The leading :: picks the free function; without it the name would resolve to this member.
DrawRange Mesh::GetSubMeshDrawRange(uint32_t subMesh, bool replaceStrips) const { return ::GetSubMeshDrawRange(GetSubMesh(subMesh), replaceStrips); }


uint32_t Mesh::GetPrimitiveCount() const
{
    uint32_t n = 0;
    for (const SubMesh& s : m_SharedMeshData->m_SubMeshes)
        n += ::GetPrimitiveCount(s.indexCount, static_cast<PrimitiveTopology>(s.topology));
    return n;
}

// Swaps the two bytes of each index in place, 0x1234 becoming 0x3412. A second call restores the
// original order.
void Mesh::SwapIndexBufferEndianess()
{
    SharedMeshData& d = WritableData();
    uint16_t* indices = d.GetIndexData();
    for (uint32_t i = 0; i < d.GetIndexCount(); ++i)
        indices[i] = __builtin_bswap16(indices[i]);
}

// ---- Bounds and normals ---------------------------------------------------------------------------------

namespace mesh_detail
{
// The positions as floats, without a copy when they are stored as three or more floats.
struct PositionReader
{
    // base points either into the vertex data or into converted, so a reader must not outlive the
    // vertex data and must not be copied apart from its own array.
    const uint8_t* base = nullptr;
    uint32_t stride = 0;
    dynamic_array<Vector3f> converted = dynamic_array<Vector3f>(kMemTempAlloc);
    uint32_t count = 0;

    explicit PositionReader(const VertexData& v)
    {
        count = v.GetVertexCount();
        const ChannelInfo& c = v.GetChannel(kShaderChannelVertex);
        // A count of zero makes callers' loops skip everything, so base stays null without being
        // read.
        if (c.dimension == 0 || v.GetDataPtr() == nullptr)
        {
            count = 0;
            return;
        }
        if (c.format == kChannelFormatFloat && c.dimension >= 3)
        {
            base = v.GetChannelPointer(kShaderChannelVertex, 0, &stride);
            return;
        }
        // Any other format is converted, so every mesh gets its bounds.
        converted.resize_initialized(count);
        VertexData destination;
        destination.InitSingleChannel(converted.data(), count, kShaderChannelVertex, kChannelFormatFloat, 3);
        VertexData::CopyChannels(count, 1u << kShaderChannelVertex, v, destination);
        base = reinterpret_cast<const uint8_t*>(converted.data());
        stride = sizeof(Vector3f);
    }
    // The memcpy makes the read valid at any stride and alignment, and takes the first three
    // floats when four are stored. The index is not checked, so callers compare it with count
    // first.
    Vector3f operator[](uint32_t i) const
    {
        Vector3f p;
        std::memcpy(&p, base + size_t(i) * stride, sizeof(p));
        return p;
    }
};

// With no point added, a box of zero size at the origin is returned in place of a conversion of an
// empty MinMaxAABB.
AABB BoxOf(const MinMaxAABB& box, bool any)
{
    return any ? box.ToAABB() : AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}
} // namespace mesh_detail

// Leaves the messages to its callers, so RecalculateBounds can go through all submeshes and notify
// once. WritableData comes first because the index pointer has to belong to the same record as the
// submesh being written.
void Mesh::RecalculateSubMeshBoundsNoNotify(uint32_t subMesh)
{
    SharedMeshData& d = WritableData();
    SubMesh& s = d.m_SubMeshes[subMesh];
    const PositionReader positions(d.m_VertexData);
    const uint16_t* indices = GetSubMeshIndexPointer(subMesh);
    MinMaxAABB box;
    bool any = false;
    // Clamped to the indices really in the buffer: 10 bytes with firstByte 4 and an indexCount of
    // 6 leave (10 - 4) / 2 = 3. The subtraction cannot go below zero, as a non-null pointer
    // implies that firstByte lies inside the buffer.
    const uint32_t available = indices != nullptr ? static_cast<uint32_t>(std::min<size_t>(s.indexCount, (d.m_IndexBuffer.size() - s.firstByte) / 2)) : 0;
    for (uint32_t i = 0; i < available; ++i)
        if (indices[i] < positions.count)
        {
            box.Encapsulate(positions[indices[i]]);
            any = true;
        }
    s.localAABB = BoxOf(box, any);
}

// Rebuilds the mesh box from every vertex, used by an index or not, and then each submesh box from
// the vertices its indices name.
void Mesh::RecalculateBounds()
{
    SharedMeshData& d = WritableData();
    const PositionReader positions(d.m_VertexData);
    MinMaxAABB box;
    bool any = false;
    for (uint32_t i = 0; i < positions.count; ++i)
    {
        box.Encapsulate(positions[i]);
        any = true;
    }
    // Blend shapes count at full weight.
    for (const BlendShapeVertex& v : m_Shapes.vertices)
        if (v.index < positions.count)
            box.Encapsulate(positions[v.index] + v.vertex);
    // The shape loop above needs no change to any: it adds a point only for a valid vertex index,
    // and then the first loop has already set it.
    m_LocalAABB = BoxOf(box, any);
    for (uint32_t s = 0; s < d.m_SubMeshes.size(); ++s)
        RecalculateSubMeshBoundsNoNotify(s);
    NotifyBoundsChanged();
}

void Mesh::RecalculateSubMeshBounds(uint32_t subMesh)
{
    if (subMesh >= GetSubMeshCount())
        return;
    RecalculateSubMeshBoundsNoNotify(subMesh);
    NotifyBoundsChanged();
}

// Takes the box as given and leaves the submesh boxes alone. A later RecalculateBounds overwrites
// it.
void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    NotifyBoundsChanged();
}

// Gives each vertex the normalized sum of the normals of the triangles using it. Vertices at the
// same place but with different indices are not joined, so hard edges made of split vertices stay
// hard. Without vertices only the flag and message remain.
void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t n = GetVertexCount();
    if (n != 0)
    {
        // Both channels are respecified in their default formats, because the loops below read and
        // write Vector3f directly in memory. Pointers are fetched after the resize, which may move
        // the data.
        const uint32_t bits = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
        VertexChannelFormatPair formats[kShaderChannelCount];
        m_SharedMeshData->m_VertexData.GetChannelFormats(formats);
        formats[kShaderChannelVertex] = Defaults()[kShaderChannelVertex];
        formats[kShaderChannelNormal] = Defaults()[kShaderChannelNormal];
        ResizeVertices(n, GetAvailableChannels() | bits, bits, formats, ChooseStreamLayout());
        dynamic_array<int32_t> triangles(kMemTempAlloc);
        GetTriangles(triangles);
        VertexData& v = m_SharedMeshData->m_VertexData;
        uint32_t stride = 0, normalStride = 0;
        const uint8_t* p = v.GetChannelPointer(kShaderChannelVertex, 0, &stride);
        uint8_t* normals = v.GetChannelPointer(kShaderChannelNormal, 0, &normalStride);
        if (p != nullptr && normals != nullptr)
        {
            dynamic_array<Vector3f> sums(n, Vector3f(0.0f, 0.0f, 0.0f), kMemTempAlloc);
            const auto at = [&](int32_t i) {
                Vector3f q;
                std::memcpy(&q, p + size_t(i) * stride, sizeof(q));
                return q;
            };
            for (size_t t = 0; t + 2 < triangles.size(); t += 3)
            {
                const int32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
                if (uint32_t(a) >= n || uint32_t(b) >= n || uint32_t(c) >= n)
                    continue;
                // The cross product is left at full length, twice the triangle's area, so large
                // faces weigh more. A right triangle with legs of 1 adds a vector of length 1, one
                // with legs of 2 adds length 4.
                const Vector3f face = Cross(at(b) - at(a), at(c) - at(a));
                sums[size_t(a)] += face;
                sums[size_t(b)] += face;
                sums[size_t(c)] += face;
            }
            for (uint32_t i = 0; i < n; ++i)
            {
                const float length = Magnitude(sums[i]);
                // A vertex used by no triangle, or whose faces cancel out, keeps a zero normal
                // instead of causing a division by zero.
                const Vector3f normal = length > 0.0f ? sums[i] / length : sums[i];
                std::memcpy(normals + size_t(i) * normalStride, &normal, sizeof(normal));
            }
        }
    }
    m_MeshFlags |= kVerticesDirty;
    NotifyObjectUsers(Messages::kDidModifyMesh);
}

// ---- Whole mesh ----------------------------------------------------------------------------------------

void Mesh::Clear(bool keepVertexLayout)
{
    // Remembered before anything is emptied, since the final SetChannelsDirty has to name the
    // channels the mesh had, not those left over.
    const uint32_t oldChannels = GetAvailableChannels();
    if (m_SharedMeshData->GetRefCount() != 1)
    {
        // Still shared (a renderer holds the last contents, as a canvas renderer holds the mesh a
        // graphic refills every frame): fresh data instead of a copy of everything about to be
        // cleared, with what a clear keeps carried over (the bind poses and their influences,
        // and the vertex layout where the vertices go but it stays). The fresh data is a spare
        // record whose holders have all let go of it (a count of one is the mesh's own
        // reference), so that a mesh refilled again and again cycles through a few records;
        // the old contents become a spare, the mesh keeping its reference.
        const SharedMeshData& old = *m_SharedMeshData;
        // Without vertices the layout stays even if keepVertexLayout is false, matching the path
        // for unshared data below, which touches the vertex block only if it holds vertices.
        const bool layoutStays = old.GetVertexCount() == 0 || keepVertexLayout;
        VertexChannelFormatPair formats[kShaderChannelCount];
        old.m_VertexData.GetChannelFormats(formats);
        const VertexStreamMasks streams = old.m_VertexData.GetStreamChannelMasks();
        SharedMeshData* fresh = nullptr;
        size_t freeKept = 0;
        for (size_t i = 0; i < m_SpareMeshData.size(); ++i)
        {
            // Records in use elsewhere are skipped. The first free one becomes fresh, up to
            // kMaxFreeSpareMeshData more stay for later, and further free ones are released.
            // freeKept counts only once fresh is found, because of the short-circuit.
            if (m_SpareMeshData[i]->GetRefCount() != 1 || (fresh != nullptr && ++freeKept <= kMaxFreeSpareMeshData))
                continue;
            if (fresh == nullptr)
                fresh = m_SpareMeshData[i];
            else
                m_SpareMeshData[i]->Release(); // more free records than a refill pattern needs
            m_SpareMeshData.erase(m_SpareMeshData.begin() + i);
            // Steps back so the entry that moved into the erased slot is looked at too. At i = 0
            // the unsigned value wraps and the loop's increment brings it back to 0.
            --i;
        }
        if (fresh != nullptr)
        {
            // Emptied as a fresh record is, the vertex block kept aside for the refill.
            const uint32_t keptChannels = layoutStays ? oldChannels : 0;
            fresh->m_VertexData.Resize(0, keptChannels, kShaderChannelsAll & ~keptChannels, streams, formats, true);
            fresh->m_IndexBuffer.clear();
            fresh->m_SubMeshes.clear();
            fresh->m_Skin.clear();
        }
        else
        {
            // At the limit the front entry is given up. If something still holds that record, it
            // lives on through that holder's own reference.
            if (m_SpareMeshData.size() >= kMaxSpareMeshData)
            {
                m_SpareMeshData.front()->Release();
                m_SpareMeshData.erase(m_SpareMeshData.begin());
            }
            fresh = ORVEX_NEW(SharedMeshData, GetMemoryLabel())(GetMemoryLabel());
        }
        fresh->m_BindPose = old.m_BindPose;
        fresh->m_TwoBoneInfluences = old.m_TwoBoneInfluences;
        fresh->m_OneBoneIndices = old.m_OneBoneIndices;
        // No Release here: the mesh's reference to the old contents moves into the spare list
        // along with the pointer.
        m_SpareMeshData.push_back(m_SharedMeshData);
        m_SharedMeshData = fresh;
        // A newly created record has no channels yet and gets the old layout here. A reused one
        // was given it above, so ResizeVertices finds nothing to do.
        if (layoutStays && oldChannels != 0)
            ResizeVertices(0, oldChannels, 0, formats, streams);
        m_MeshFlags |= kVerticesDirty;
    }
    // After the swap above the record is held by this mesh alone, so this makes no copy.
    SharedMeshData& d = WritableData();
    d.m_SubMeshes.clear();
    d.m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    d.m_IndexBuffer.clear();
    if (GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            VertexChannelFormatPair formats[kShaderChannelCount];
            d.m_VertexData.GetChannelFormats(formats);
            ResizeVertices(0, oldChannels, 0, formats, d.m_VertexData.GetStreamChannelMasks());
        }
        else
        {
            VertexData empty(GetMemoryLabel());
            d.m_VertexData.Swap(empty);
            m_MeshFlags |= kVerticesDirty;
        }
    }
    d.m_Skin.clear();
    m_MeshFlags &= ~kColorsInDeviceOrder;
    ClearSkinCaches();
    SetChannelsDirty(oldChannels, true);
}

// Takes over the source's content with positions, normals and tangents transformed on the way. The
// vertex work is done on a separate copy and swapped in at the end, so the source's vertices stay
// as they are.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    SharedMeshData& d = WritableData();
    const SharedMeshData& s = *source.m_SharedMeshData;
    VertexData copy(s.m_VertexData, s.m_VertexData.GetChannelMask(), GetMemoryLabel());
    Matrix3x3f normalMatrix(matrix);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Scaling x by 2
    // turns the edge (1, -1, 0) into (2, -1, 0); the normal (1, 1, 0) becomes (0.5, 1, 0), and
    // their dot product is 1 - 1 = 0. Tangents lie in the surface and use the plain matrix.
    normalMatrix.InvertTranspose();
    const Matrix3x3f rotation(matrix);
    const uint32_t n = copy.GetVertexCount();
    // The loops below copy a Vector3f straight from memory, which is valid only for channels
    // stored as at least three floats.
    const auto isFloat = [&](int c, int dimension) {
        const ChannelInfo& ch = copy.GetChannel(c);
        return ch.format == kChannelFormatFloat && ch.dimension >= dimension;
    };
    uint32_t stride = 0;
    if (uint8_t* p = isFloat(kShaderChannelVertex, 3) ? copy.GetChannelPointer(kShaderChannelVertex, 0, &stride) : nullptr)
        for (uint32_t i = 0; i < n; ++i, p += stride)
        {
            Vector3f v;
            std::memcpy(&v, p, sizeof(v));
            v = matrix.MultiplyPoint3(v);
            std::memcpy(p, &v, sizeof(v));
        }
    if (uint8_t* p = isFloat(kShaderChannelNormal, 3) ? copy.GetChannelPointer(kShaderChannelNormal, 0, &stride) : nullptr)
        for (uint32_t i = 0; i < n; ++i, p += stride)
        {
            Vector3f v;
            std::memcpy(&v, p, sizeof(v));
            v = normalMatrix.MultiplyVector3(v);
            const float length = Magnitude(v);
            if (length > 0.0f)
                v = v / length;
            std::memcpy(p, &v, sizeof(v));
        }
    if (uint8_t* p = isFloat(kShaderChannelTangent, 3) ? copy.GetChannelPointer(kShaderChannelTangent, 0, &stride) : nullptr)
        for (uint32_t i = 0; i < n; ++i, p += stride)
        {
            Vector3f v;
            std::memcpy(&v, p, sizeof(v));
            // Only the first three floats are rewritten, so a fourth component keeps its value.
            v = rotation.MultiplyVector3(v);
            const float length = Magnitude(v);
            if (length > 0.0f)
                v = v / length;
            std::memcpy(p, &v, sizeof(v));
        }
    d.m_VertexData.Swap(copy);
    d.m_IndexBuffer = s.m_IndexBuffer;
    d.m_SubMeshes = s.m_SubMeshes;
    d.m_Skin = s.m_Skin;
    // The colour bytes came over unchanged, so the flag describing their order has to come from
    // the source as well. The other flags remain this mesh's own.
    m_MeshFlags = (m_MeshFlags & ~kColorsInDeviceOrder) | (source.m_MeshFlags & kColorsInDeviceOrder);
    m_LocalAABB = source.m_LocalAABB;
    MarkCollisionDataOutOfDate();
    SetChannelsDirty(s.m_VertexData.GetChannelMask(), true);
    ClearSkinCaches();
}

// Takes effect once; repeated calls return at once. The first marks all data dirty, which also
// puts cooked collision shapes out of date.
void Mesh::MarkDynamic()
{
    if (m_MeshFlags & kDynamic)
        return;
    m_MeshFlags |= kDynamic;
    SetChannelsDirty(GetAvailableChannels(), true);
}

// Returns a mesh that owner may change freely. One it already owns comes back as it is, so
// repeated calls do not pile up copies; one with vertex data is copied; one without is reset and
// adopted in place; null yields a new mesh.
Mesh* Mesh::GetInstantiatedMesh(Mesh* mesh, Object& owner)
{
    if (mesh != nullptr && mesh->m_OwnerInstanceID == owner.GetInstanceID())
        return mesh;
    if (!IsWorldPlaying())
        ErrorStringObject("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please use MeshFilter.sharedMesh instead.",
                          owner.GetInstanceID());
    if (mesh != nullptr && mesh->m_SharedMeshData->m_VertexData.GetDataPtr() != nullptr)
    {
        // Every serialized field of the shared mesh, read into a fresh mesh of its own.
        Mesh* copy = Object::Produce<Mesh>();
        if (copy == nullptr)
            return mesh;
        CopySerialized(*mesh, *copy);
        const core::string name = core::string(mesh->GetName()) + " Instance";
        copy->SetName(name.c_str());
        // This is the mark the test at the top looks for, so the next call with this copy and the
        // same owner returns it directly.
        copy->m_OwnerInstanceID = owner.GetInstanceID();
        return copy;
    }
    Mesh* target = mesh != nullptr ? mesh : Object::Produce<Mesh>();
    if (target == nullptr)
        return nullptr;
    target->ResetToDefaults();
    target->SetName(owner.GetName());
    target->m_OwnerInstanceID = owner.GetInstanceID();
    target->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return target;
}

// ---- Skinning data --------------------------------------------------------------------------------------

dynamic_array<Matrix4x4f>& Mesh::GetBindPosesForWrite()
{
    // Bone bounds are dropped up front because writes through the returned reference cannot be
    // noticed. Ask for a new reference for each round of edits: once the data is shared again,
    // writing through an old one would reach the other holders.
    m_CachedBoneBounds.clear();
    return WritableData().m_BindPose;
}

void Mesh::SetBoneWeights(const BoneInfluence* influences, uint32_t count)
{
    SharedMeshData& d = WritableData();
    if (influences == nullptr || count == 0)
        d.m_Skin.clear();
    else
        d.m_Skin.assign(influences, influences + std::min(count, d.GetVertexCount()));
    if (!d.m_Skin.empty() && d.m_Skin.size() < d.GetVertexCount())
        d.m_Skin.resize_initialized(d.GetVertexCount());
    // The skinned output stands in for stream 0 and receives only positions, normals and
    // tangents: channels given before the weights (texture coordinates, colours) move out of
    // stream 0 into the layout every skinned mesh has, their values kept.
    VertexData& v = d.m_VertexData;
    const uint32_t channels = v.GetChannelMask();
    // ChooseStreamLayout looks at the skin, so it is called only after the weights are stored.
    const VertexStreamMasks now = v.GetStreamChannelMasks(), split = ChooseStreamLayout();
    if (!d.m_Skin.empty() && (now.masks[0] != (channels & split.masks[0]) || now.masks[1] != (channels & split.masks[1])))
    {
        VertexChannelFormatPair formats[kShaderChannelCount];
        v.GetChannelFormats(formats);
        // Called on the vertex data directly because count and channels do not change, and
        // ResizeVertices would return early without moving anything.
        v.Resize(v.GetVertexCount(), 0, 0, split, formats);
    }
    ClearSkinCaches();
    m_MeshFlags |= kVerticesDirty;
    NotifyObjectUsers(Messages::kDidModifyMesh);
}

// ---- Collision meshes -----------------------------------------------------------------------------------

void* Mesh::GetCollisionMesh(int kind)
{
    // Kit meshes cooked from the old shape would keep colliders on it: they go, and the shape the
    // mesh has now is cooked. The shapes already built hold their own references.
    if (m_CollisionData.outOfDate)
        ReleaseCollisionMeshes();
    void*& cached = m_CollisionData.meshes[kind];
    if (cached == nullptr)
        if (PhysicsModule* physics = GetPhysicsModule())
            cached = physics->CreateCollisionMesh(*this, kind);
    return cached;
}

void* Mesh::GetTriangleCollisionMesh() { return GetCollisionMesh(kCollisionTriangleMesh); }

void* Mesh::GetConvexCollisionMesh() { return GetCollisionMesh(kCollisionConvexMesh); }

// Cooks ahead of use, on the loading thread, the kinds the usage flags ask for: bit 4 the triangle
// mesh, bit 2 the convex one. Kinds already present are kept, and GetCollisionMesh later finds
// them cached.
void Mesh::PrebakeCollisionMeshes()
{
    PhysicsModule* physics = GetPhysicsModule();
    if (physics == nullptr)
        return;
    void** meshes = m_CollisionData.meshes;
    if ((m_MeshUsageFlags & 4) != 0 && meshes[kCollisionTriangleMesh] == nullptr)
        meshes[kCollisionTriangleMesh] = physics->CreateCollisionMesh(*this, kCollisionTriangleMesh);
    if ((m_MeshUsageFlags & 2) != 0 && meshes[kCollisionConvexMesh] == nullptr)
        meshes[kCollisionConvexMesh] = physics->CreateCollisionMesh(*this, kCollisionConvexMesh);
}

// The two kinds have separate release calls, so each pointer must stay in its own slot. Clearing
// pointers and flag makes repeated calls harmless and lets the next request cook again.
void Mesh::ReleaseCollisionMeshes()
{
    void** meshes = m_CollisionData.meshes;
    if (PhysicsModule* physics = GetPhysicsModule())
    {
        if (meshes[kCollisionTriangleMesh] != nullptr)
            physics->ReleaseTriangleMesh(meshes[kCollisionTriangleMesh]);
        if (meshes[kCollisionConvexMesh] != nullptr)
            physics->ReleaseConvexMesh(meshes[kCollisionConvexMesh]);
    }
    meshes[0] = meshes[1] = nullptr;
    m_CollisionData.outOfDate = false;
}

// ---- Load checks ----------------------------------------------------------------------------------------

namespace mesh_detail
{
// The largest of n 16-bit indices, eight at a time: a load checks every index it read.
uint32_t LargestIndex(const uint16_t* indices, uint32_t n)
{
    // Each vector holds eight indices, and comparison and selection work lane by lane. For n = 20
    // the first loop covers 16 indices and the last loop the other 4. For n = 0 the result is 0,
    // which looks like a real index, so the caller tests for an empty range itself.
    typedef uint16_t Lanes __attribute__((vector_size(16)));
    Lanes a = {}, b = {};
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16)
    {
        Lanes x, y;
        // memcpy loads the lanes without requiring 16-byte alignment, which a submesh start does
        // not guarantee.
        std::memcpy(&x, indices + i, sizeof(x));
        std::memcpy(&y, indices + i + 8, sizeof(y));
        a = x > a ? x : a;
        b = y > b ? y : b;
    }
    a = b > a ? b : a;
    uint32_t result = 0;
    for (int lane = 0; lane < 8; ++lane)
        result = a[lane] > result ? a[lane] : result;
    for (; i < n; ++i)
        result = indices[i] > result ? indices[i] : result;
    return result;
}
} // namespace mesh_detail

// Drops what does not fit instead of rejecting the whole mesh, so that later code can rely on the
// ranges. One error message covers everything dropped.
void Mesh::ValidateLoadedRanges()
{
    SharedMeshData& d = WritableData();
    const uint32_t vertexCount = d.GetVertexCount();
    const bool haveVertices = d.m_VertexData.GetDataPtr() != nullptr;
    bool bad = false;
    for (SubMesh& s : d.m_SubMeshes)
    {
        // Computed in 64 bits so that large values cannot wrap into range: firstByte 0xFFFFFFF0
        // with 16 indices would end at 16 in 32-bit arithmetic and pass.
        const uint64_t end = uint64_t(s.firstByte) + uint64_t(s.indexCount) * 2;
        bool ok = (s.firstByte & 1) == 0 && end <= d.m_IndexBuffer.size();
        if (ok && haveVertices)
        {
            const uint16_t* indices = reinterpret_cast<const uint16_t*>(d.m_IndexBuffer.data() + s.firstByte);
            const uint32_t largest = LargestIndex(indices, s.indexCount);
            // Reached only when the byte range is good, since LargestIndex reads the buffer.
            // Without vertex data in memory, the vertex checks are left out and the byte range
            // alone decides.
            ok = uint64_t(s.firstVertex) + s.vertexCount <= vertexCount && (s.indexCount == 0 || largest < vertexCount);
        }
        if (!ok)
        {
            // An empty submesh draws nothing and reads nothing.
            const uint32_t firstByte = static_cast<uint32_t>(std::min<uint64_t>(s.firstByte & ~1u, d.m_IndexBuffer.size()));
            s = SubMesh();
            s.firstByte = firstByte;
            bad = true;
        }
    }
    // A skin of the wrong length is removed whole, keeping the rule of no entries or one per
    // vertex.
    if (!d.m_Skin.empty() && d.m_Skin.size() != vertexCount)
    {
        d.m_Skin.clear();
        bad = true;
    }
    if (!m_Shapes.Empty() && !m_Shapes.RangesAreValid(haveVertices ? vertexCount : 0xFFFFFFFFu))
    {
        m_Shapes.Clear();
        bad = true;
    }
    if (bad)
        ErrorStringObject(FormatString("Mesh '%s' holds index, submesh or blend shape ranges outside its data: those parts are dropped", GetName()).c_str(),
                          GetInstanceID());
}

// Adds up used sizes rather than reserved capacity. A record shared with other holders is counted
// in full.
size_t Mesh::GetExtraMemorySize() const
{
    size_t size = NamedObject::GetExtraMemorySize();
    if (m_SharedMeshData == nullptr)
        return size;
    const SharedMeshData& data = *m_SharedMeshData;
    size += static_cast<size_t>(data.m_VertexData.GetDataSize()) + data.m_IndexBuffer.size();
    size += data.m_BindPose.size() * sizeof(Matrix4x4f) + data.m_Skin.size() * sizeof(BoneInfluence);
    size += data.m_TwoBoneInfluences.size() * sizeof(BoneInfluence2) + data.m_OneBoneIndices.size() * sizeof(int32_t);
    return size;
}
