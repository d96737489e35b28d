// The device side of Mesh: formats the device cannot read, the lazy upload of vertex streams and
// indices, the release of the CPU copy of unreadable meshes, the buffers a draw binds, and the
// skinning inputs (bone weights for 4, 2 or 1 bones, their buffers, per-bone bounds).
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace meshdevicedata_detail
{
// Metal passes without a look at the capability flag; any other renderer depends on it.
bool DeviceReadsHalfVertices(const GfxDevice& device)
{
    return device.GetRenderer() == kRendererMetal || GetGraphicsCapabilities().gl.hasHalfFloatVertex;
}

// OpenGL ES binds signed bytes normalised; the in-memory Metal device has no signed byte formats.
bool DeviceReadsSignedByteVertices(const GfxDevice& device)
{
    return device.GetRenderer() != kRendererMetal;
}

// On this platform the device's colour order is the stored order.
bool DeviceWantsSwappedColors()
{
    return false;
}

// The slot indexes both m_BoneInfluenceBuffers and the size table in GetBoneInfluenceBuffer, so
// the three must keep the same order. Any other bone count gives -1, which callers must test
// before indexing.
int BoneBufferSlot(int bonesPerVertex)
{
    return bonesPerVertex == 4 ? 0 : bonesPerVertex == 2 ? 1 : bonesPerVertex == 1 ? 2 : -1;
}

// Every mesh lets go of its buffers while the device that made them can still free them: a mesh
// outlives its device (a text mesh kept in the text cache, an asset across a device restart), and
// a buffer of a device that is gone, later released through the next device, is freed memory.
// The mesh uploads again on the next device when it still has its CPU data.
void ReleaseEveryMeshsBuffers()
{
    dynamic_array<Object*> meshes(kMemTempAlloc);
    // Finds the meshes by type, so a mesh needs no registration of its own to have its buffers
    // released.
    Object::FindObjectsOfType(Mesh::GetTypeStatic(), meshes);
    for (Object* object : meshes)
        static_cast<Mesh*>(object)->ReleaseRenderingData();
}

// Registered when the first buffer of a mesh is made (meshes are registered by more than one
// class-registration path).
void ReleaseBuffersWithTheDevice()
{
    // Never reset: one registration serves every later device as well, and a second would run the
    // release twice.
    static bool registered = false;
    if (registered)
        return;
    g_GfxDeviceDestroyingCallbacks.Register(&ReleaseEveryMeshsBuffers);
    registered = true;
}
} // namespace meshdevicedata_detail

using namespace meshdevicedata_detail;

// Keeps the kColorsInDeviceOrder mark in step with the stored colours. Only byte colours have an
// order to speak of, so a mesh without colours, or with colours in another format, loses the mark.
void Mesh::SwizzleVertexColorsIfNeeded(bool /*convert*/)
{
    const ChannelInfo& color = m_SharedMeshData->m_VertexData.GetChannel(kShaderChannelColor);
    if (color.dimension == 0 || color.format != kChannelFormatUNorm8)
    {
        m_MeshFlags &= ~kColorsInDeviceOrder;
        return;
    }
    // Both orders hold the same bytes here: only the mark changes.
    const bool wanted = DeviceWantsSwappedColors();
    if (wanted != ((m_MeshFlags & kColorsInDeviceOrder) != 0))
        m_MeshFlags = wanted ? (m_MeshFlags | kColorsInDeviceOrder) : (m_MeshFlags & ~kColorsInDeviceOrder);
}

// Clearing the mark is enough, since the bytes are the same in both orders.
void Mesh::UnswizzleVertexColors(bool /*convert*/)
{
    m_MeshFlags &= ~kColorsInDeviceOrder;
}

// Rewrites the channels this device cannot read as floats, leaving the others in their format. It
// has to run before CreateDeviceBuffers, which uploads the vertex data as it stands. Without a
// device there is nothing to decide by, and the data stays unchanged.
void Mesh::ConvertUnsupportedVertexFormats()
{
    GfxDevice* device = GetMeshDevice();
    if (device == nullptr)
        return;
    const VertexData& v = m_SharedMeshData->m_VertexData;
    VertexChannelFormatPair formats[kShaderChannelCount];
    v.GetChannelFormats(formats);
    // One bit per channel to convert, numbered as in the channel mask: channel 1 alone gives 2.
    uint32_t convert = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (formats[c].dimension == 0)
            continue;
        const bool unreadable = (formats[c].format == kChannelFormatSNorm8 && !DeviceReadsSignedByteVertices(*device)) ||
                                (formats[c].format == kChannelFormatFloat16 && !DeviceReadsHalfVertices(*device));
        if (!unreadable)
            continue;
        convert |= 1u << c;
        formats[c].format = kChannelFormatFloat;
        // A normal goes to exactly three floats whatever its packed dimension was. Other channels
        // keep theirs, so two half floats become two floats.
        if (c == kShaderChannelNormal)
            formats[c].dimension = 3;
    }
    // The vertex count and the channel mask are passed unchanged: only the formats, and with them
    // the stream layout, differ afterwards.
    if (convert != 0)
        ResizeVertices(v.GetVertexCount(), v.GetChannelMask(), convert, formats, ChooseStreamLayout());
    SwizzleVertexColorsIfNeeded(true);
}

// Uploads whichever of the vertices and indices are marked dirty and then clears the marks. With
// no device it returns with the marks still set, which UploadMeshData takes as the sign to keep
// the CPU copy.
void Mesh::CreateDeviceBuffers()
{
    GfxDevice* device = GetMeshDevice();
    if (device == nullptr)
        return; // nothing to upload to: the data stays dirty for a later device
    ReleaseBuffersWithTheDevice();
    // The squared length adds up all three components, so one NaN or infinity anywhere makes it
    // non-finite and a single test covers them. A finite centre can fail too if its square
    // overflows: 1e20 squared is beyond a float.
    const float centre = SqrMagnitude(m_LocalAABB.m_Center);
    if (!std::isfinite(centre))
    {
        const Vector3f lo = m_LocalAABB.m_Center - m_LocalAABB.m_Extent, hi = m_LocalAABB.m_Center + m_LocalAABB.m_Extent;
        ErrorString(FormatString("Mesh '%s': abnormal mesh bounds - most likely it has some invalid vertices (+/-inifinity or NANs) due to errors "
                                 "exporting.\nMesh bounds min=(%.2f, %.2f, %.2f), max=(%.2f, %.2f, %.2f). Please make sure the mesh is exported "
                                 "without any errors.",
                                 GetName(), lo.x, lo.y, lo.z, hi.x, hi.y, hi.z)
                        .c_str());
        // Returning from here without an upload keeps the invalid vertices away from the device.
        // The bounds are zeroed so that the bad values do not stay behind.
        m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        Clear(true);
        return;
    }

    // Strip and quad submeshes get a triangle-list copy after the indices, built once per change.
    dynamic_array<uint16_t> triangulated(kMemTempAlloc);
    bool useTriangulated = false;
    // Only a change of the indices calls for a new triangle list; an upload of vertices alone
    // skips this.
    if ((m_MeshFlags & kIndicesDirty) && !m_SharedMeshData->m_IndexBuffer.empty())
    {
        bool any = false;
        for (const SubMesh& s : m_SharedMeshData->m_SubMeshes)
            any = any || s.topology == kPrimitiveTriangleStrip || s.topology == kPrimitiveQuads;
        if (any)
        {
            const uint16_t* indices = m_SharedMeshData->GetIndexData();
            // The original indices come first and unchanged, so the byte offsets of all submeshes
            // still hold in the larger buffer.
            triangulated.assign(indices, indices + m_SharedMeshData->GetIndexCount());
            SharedMeshData& d = WritableData();
            for (uint32_t i = 0; i < d.m_SubMeshes.size(); ++i)
            {
                SubMesh& s = d.m_SubMeshes[i];
                // A shorter submesh has no whole triangle or quad, so nothing is appended for it.
                const bool strip = s.topology == kPrimitiveTriangleStrip && s.indexCount >= 3;
                const bool quads = s.topology == kPrimitiveQuads && s.indexCount >= 4;
                if (!strip && !quads)
                    continue;
                dynamic_array<int32_t> list(kMemTempAlloc);
                AppendTriangles(list, i);
                // Taken before the list is appended, at two bytes per index. A mesh of one quad
                // has 4 indices, so its list starts at byte 8 and holds 6 indices for two
                // triangles.
                s.triangulatedFirstByte = static_cast<uint32_t>(triangulated.size() * 2);
                s.triangulatedIndexCount = static_cast<uint32_t>(list.size());
                for (int32_t index : list)
                    triangulated.push_back(static_cast<uint16_t>(index));
            }
            useTriangulated = true;
        }
    }

    // The device holds the CPU data until it has consumed the uploads recorded below.
    SharedMeshData* held = AcquireSharedMeshData();
    // The mesh needs a rendering record of its own before the buffers in it are replaced, or other
    // users of a shared record would see the change.
    UnshareRenderingData();
    SharedMeshRenderingData& r = *m_RenderingData;
    const VertexData& v = held->m_VertexData;
    const int32_t mode = (m_MeshFlags & kDynamic) ? kGfxBufferModeDynamic : kGfxBufferModeImmutable;
    const uint32_t descriptorWord = (m_MeshFlags & kTextMesh) ? 1u : 0u;
    if (m_MeshFlags & kVerticesDirty)
    {
        ReleaseBoneInfluenceBuffers();
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const VertexStreamInfo& stream = v.GetStream(s);
            const int slot = SharedMeshRenderingData::kFirstStreamSlot + s;
            SharedMeshRenderingData::Stream& target = r.vertexStreams[s];
            // A stream may be empty because the layout does not use it, because there are no
            // vertices, or because the CPU data is gone. Its slot is cleared, so a draw stops
            // before it.
            if (stream.channelMask == 0 || v.GetVertexCount() == 0 || v.GetDataPtr() == nullptr)
            {
                r.LetGoOfBuffer(*device, slot);
                target = SharedMeshRenderingData::Stream();
                continue;
            }
            BufferDesc desc;
            // Widened to 64 bits before the multiplication so that the product cannot wrap. A
            // stride of 24 with 100 vertices gives 2400 bytes.
            desc.size = uint64_t(stream.stride) * v.GetVertexCount();
            desc.target = kGfxBufferTargetVertex;
            desc.updateMode = mode;
            desc.flags = descriptorWord;
            const uint8_t* bytes = v.GetDataPtr() + stream.offset;
            // By reference: the held data lives until the device released it in order. A buffer
            // another record still holds keeps its contents for that record's draws.
            if (CanUpdateBufferInPlace(target.buffer, desc) && r.MakeBufferExclusive(slot))
                device->UpdateBuffer(target.buffer, bytes, 1);
            else
            {
                // The old buffer leaves the slot before the new one takes it, or this record's
                // hold on it would be lost.
                r.LetGoOfBuffer(*device, slot);
                target.buffer = device->CreateBuffer(desc, bytes, 1);
                if (target.buffer != nullptr)
                    device->SetBufferName(target.buffer, GetName());
            }
            // Set whether the buffer was updated or created: draws read the stride from this
            // record and not from the vertex data.
            target.stride = stream.stride;
        }
        // Also the sign that vertices were uploaded: GetMeshBuffersFromRecords refuses to draw a
        // record without a format.
        r.vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(v.GetChannels());
    }
    if (m_MeshFlags & kIndicesDirty)
    {
        if (held->m_IndexBuffer.empty())
            r.LetGoOfBuffer(*device, SharedMeshRenderingData::kIndexSlot);
        else
        {
            BufferDesc desc;
            desc.target = kGfxBufferTargetIndex;
            desc.updateMode = mode;
            desc.flags = descriptorWord;
            if (useTriangulated)
            {
                desc.size = triangulated.size() * 2;
                r.UpdateIndexBuffer(*device, desc, triangulated.data(), 0); // a temporary: copied
            }
            else
            {
                // This buffer is counted in bytes already, unlike the 16-bit list above. It
                // belongs to the held data, so it can be passed by reference like the vertex
                // bytes.
                desc.size = held->m_IndexBuffer.size();
                r.UpdateIndexBuffer(*device, desc, held->m_IndexBuffer.data(), 1);
            }
            if (r.indexBuffer != nullptr)
                device->SetBufferName(r.indexBuffer, GetName());
        }
    }
    // Has to follow the last upload that refers to the held data, because the device lets go of it
    // in the order of its commands.
    device->ReleaseSharedObject(held);
    m_MeshFlags &= ~(kVerticesDirty | kIndicesDirty);
    // Reached for an index-only upload too, so any upload drops the bone buffers.
    // GetBoneInfluenceBuffer relies on this order and makes them again when asked.
    ReleaseBoneInfluenceBuffers();
}

// Brings the device copy up to date and, for a mesh that is no longer readable, drops the CPU
// copy. The steps depend on their order: caches are cleared, formats converted, then the result
// uploaded, and only then may data be released.
void Mesh::UploadMeshData(bool releaseCPUCopy)
{
    // Works one way only: passing false does not make an unreadable mesh readable again.
    if (releaseCPUCopy)
        m_IsReadable = false;
    ClearSkinCaches();
    ConvertUnsupportedVertexFormats();
    if (m_MeshFlags & (kVerticesDirty | kIndicesDirty))
        CreateDeviceBuffers();
    // The CPU copy goes only once the device has it.
    const bool uploaded = (m_MeshFlags & (kVerticesDirty | kIndicesDirty)) == 0;
    // A skinned mesh keeps its CPU data even when unreadable. So does a mesh whose upload did not
    // happen, since this is then its only copy.
    if (m_IsReadable || !m_SharedMeshData->m_Skin.empty() || !uploaded)
        return;
    SharedMeshData& d = WritableData();
    if (!m_KeepVertices)
        d.m_VertexData.ReleaseData(); // the layout and vertex count stay for drawing
    // Vertices and indices are kept or dropped independently of each other.
    if (!m_KeepIndices)
        d.m_IndexBuffer.clear();
}

// Uploads pending changes of both meshes first, then collects the buffers from their records. The
// upload is tried only for a mesh that is readable or keeps its vertices: for others the CPU data
// may have been released, and an upload would find nothing to send.
bool Mesh::GetMeshBuffers(MeshBuffers& out, uint32_t requestedChannels, Mesh* additionalStreams, bool append)
{
    if ((m_IsReadable || m_KeepVertices) && (m_MeshFlags & (kVerticesDirty | kIndicesDirty)))
        CreateDeviceBuffers();
    if (additionalStreams != nullptr && (additionalStreams->m_IsReadable || additionalStreams->m_KeepVertices) &&
        (additionalStreams->m_MeshFlags & (kVerticesDirty | kIndicesDirty)))
        additionalStreams->CreateDeviceBuffers();
    return GetMeshBuffersFromRecords(out, requestedChannels, *m_SharedMeshData, *m_RenderingData,
                                     additionalStreams != nullptr ? additionalStreams->m_SharedMeshData : nullptr,
                                     additionalStreams != nullptr ? additionalStreams->m_RenderingData : nullptr, append);
}

// Fills `out` from records alone, without a Mesh. With `append`, streams are added to what `out`
// already holds, and its index buffer and vertex declaration are left as they were. Every return
// of false comes with an empty binding list, except an appended or plain call that simply ends
// with nothing bound.
bool GetMeshBuffersFromRecords(MeshBuffers& out, uint32_t requestedChannels, const SharedMeshData& data, const SharedMeshRenderingData& r,
                               const SharedMeshData* additionalData, const SharedMeshRenderingData* additionalRendering, bool append,
                               GfxBuffer* previousPositions, GfxBuffer* stream0Replacement)
{
    if (r.vertexFormat == nullptr || data.GetVertexCount() == 0)
    {
        out.Clear();
        return false;
    }
    if (!append)
    {
        out.indexBuffer = r.indexBuffer;
        out.streamCount = 0;
    }
    // Returns how many streams were added, or -1 when they do not fit. On -1 some may already be
    // in the list, so the caller has to clear it.
    const auto appendStreams = [&out](const SharedMeshRenderingData& streams) {
        int added = 0;
        // Stops at the first slot without a buffer: a stream behind a gap would not be bound.
        for (int s = 0; s < 4 && streams.vertexStreams[s].buffer != nullptr; ++s)
        {
            if (out.streamCount >= MeshBuffers::kMaxStreams)
                return -1;
            VertexStreamBinding& b = out.streams[out.streamCount++];
            b.buffer = streams.vertexStreams[s].buffer;
            b.offset = 0;
            b.stride = streams.vertexStreams[s].stride;
            ++added;
        }
        return added;
    };
    // Collects the channels that have a real source. It must be complete before the default
    // streams are added below, which fill in for requested channels that are missing here.
    uint32_t present = data.m_VertexData.GetChannelMask();
    const VertexFormat* additionalFormat = nullptr;
    bool fits = appendStreams(r) >= 0;
    if (fits && stream0Replacement != nullptr && !append)
    {
        // A skinned node draws stream 0 from its renderer's output, which has stream 0's layout;
        // it is bound even when the mesh itself kept no stream, before any stream that follows.
        if (out.streamCount == 0)
        {
            // The stride still comes from the record, which keeps it apart from the buffer itself.
            out.streams[0].stride = r.vertexStreams[0].stride;
            out.streamCount = 1;
        }
        out.streams[0].buffer = stream0Replacement;
        out.streams[0].offset = 0;
    }
    if (fits && additionalData != nullptr && additionalRendering != nullptr)
    {
        const int added = appendStreams(*additionalRendering);
        fits = added >= 0;
        // Streams that were not bound must not count as present, or their channels would get no
        // default either.
        if (added > 0)
        {
            present |= additionalData->m_VertexData.GetChannelMask();
            additionalFormat = additionalRendering->vertexFormat;
        }
    }
    // Needs stream 0 for its stride and a free slot. If either is missing, the previous positions
    // are left out and the draw goes on without an error.
    if (fits && previousPositions != nullptr && out.streamCount > 0 && out.streamCount < MeshBuffers::kMaxStreams)
    {
        // The previous positions lie where stream 0 keeps its positions; the motion-vector pass
        // reads them as its normal channel.
        VertexStreamBinding& b = out.streams[out.streamCount++];
        b.buffer = previousPositions;
        b.offset = 0;
        b.stride = out.streams[0].stride;
        // The normal must be both requested and present: requested so that the declaration
        // includes it, present so that no default stream replaces it.
        requestedChannels |= 1u << kShaderChannelNormal;
        present |= 1u << kShaderChannelNormal;
        additionalFormat = GetPreviousPositionVertexFormat();
    }
    if (!fits)
    {
        ErrorString("A draw needs more than four vertex streams: it is skipped");
        out.Clear();
        return false;
    }
    if (!append)
    {
        // The defaults need the vertex count, and the declaration is looked up last because it
        // depends on the final set of requested channels.
        GfxDevice* device = GetMeshDevice();
        if (device == nullptr || !AddDefaultVertexStreams(*device, out, data.GetVertexCount(), requestedChannels, present))
        {
            out.Clear();
            return false;
        }
        out.vertexDeclaration = r.vertexFormat->GetVertexDeclaration(*device, requestedChannels, additionalFormat, false);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

void Mesh::ReleaseRenderingData()
{
    // Comes first so that the release below works on this mesh's own record and leaves a shared
    // one as it is.
    UnshareRenderingData();
    if (GfxDevice* device = GetMeshDevice())
        m_RenderingData->ReleaseBuffers(*device);
    else
        m_RenderingData->ForgetBuffers(); // no device to delete them on (it is gone)
    ReleaseBoneInfluenceBuffers();
    // Marks everything for a new upload, so that the next draw or UploadMeshData can rebuild the
    // buffers from CPU data that is still there.
    m_MeshFlags |= kVerticesDirty | kIndicesDirty;
}

void Mesh::ReleaseBoneInfluenceBuffers()
{
    GfxDevice* device = GetMeshDevice();
    for (GfxBuffer*& b : m_BoneInfluenceBuffers)
    {
        // Without a device the pointers are only forgotten, as ReleaseRenderingData does for the
        // other buffers.
        if (b != nullptr && device != nullptr)
            device->DeleteBuffer(b);
        b = nullptr;
    }
}

// ---- Skinning inputs ------------------------------------------------------------------------------------

const void* Mesh::GetBoneWeights(int bonesPerVertex)
{
    SharedMeshData& d = *m_SharedMeshData;
    if (d.m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4: return d.m_Skin.data();
    case 2:
        // Only the size tells whether the cache is current. A change of weights that keeps the
        // vertex count therefore has to go through ClearSkinCaches.
        if (d.m_TwoBoneInfluences.size() != d.m_Skin.size())
        {
            d.m_TwoBoneInfluences.resize_initialized(d.m_Skin.size());
            for (size_t i = 0; i < d.m_Skin.size(); ++i)
            {
                const BoneInfluence& b = d.m_Skin[i];
                // The two weights are scaled to add up to one: 0.5 and 0.3 become 0.625 and 0.375.
                // When both are zero, the division is avoided and the first bone takes all.
                const float sum = b.weight[0] + b.weight[1];
                BoneInfluence2& two = d.m_TwoBoneInfluences[i];
                two.weight[0] = sum > 0.0f ? b.weight[0] / sum : 1.0f;
                two.weight[1] = sum > 0.0f ? b.weight[1] / sum : 0.0f;
                two.boneIndex[0] = b.boneIndex[0];
                two.boneIndex[1] = b.boneIndex[1];
            }
        }
        return d.m_TwoBoneInfluences.data();
    case 1:
        // Here the weight is implied to be one, so an index per vertex is all that is kept.
        if (d.m_OneBoneIndices.size() != d.m_Skin.size())
        {
            d.m_OneBoneIndices.resize_initialized(d.m_Skin.size());
            for (size_t i = 0; i < d.m_Skin.size(); ++i)
                d.m_OneBoneIndices[i] = d.m_Skin[i].boneIndex[0];
        }
        return d.m_OneBoneIndices.data();
    default: return nullptr;
    }
}

// Makes the buffer on first use and returns the same one until something releases it. Null means
// an unsupported bone count, no skin, no device, or indices that have no device buffer.
GfxBuffer* Mesh::GetBoneInfluenceBuffer(int bonesPerVertex)
{
    const int slot = BoneBufferSlot(bonesPerVertex);
    const void* weights = GetBoneWeights(bonesPerVertex);
    GfxDevice* device = GetMeshDevice();
    if (slot < 0 || weights == nullptr || device == nullptr)
        return nullptr;
    if (!m_SharedMeshData->m_IndexBuffer.empty() || m_RenderingData->indexBuffer != nullptr)
    {
        MeshBuffers buffers;
        // Must run before the slot is looked at: it may upload the mesh, and an upload releases
        // the bone buffers, so a pointer read earlier could be a deleted one.
        GetMeshBuffers(buffers, GetAvailableChannels());
        if (buffers.indexBuffer == nullptr)
            return nullptr;
    }
    if (m_BoneInfluenceBuffers[slot] != nullptr)
        return m_BoneInfluenceBuffers[slot];
    // Bytes per vertex by slot: four floats and four 32-bit indices make 32, two of each make 16,
    // and a single index takes 4. With two bones, 100 vertices need 1600 bytes.
    static const uint32_t kBytes[3] = { 32, 16, 4 };
    BufferDesc desc;
    desc.size = uint64_t(kBytes[slot]) * m_SharedMeshData->m_Skin.size();
    desc.target = kGfxBufferTargetVertex;
    desc.updateMode = kGfxBufferModeImmutable;
    ReleaseBuffersWithTheDevice();
    // Passed with 0, where the vertex upload passes 1 for data it holds for the device: nothing
    // keeps these weights alive after the call.
    m_BoneInfluenceBuffers[slot] = device->CreateBuffer(desc, weights, 0);
    return m_BoneInfluenceBuffers[slot];
}

// Scans the skin once and answers later calls from m_MaxBoneIndex: -1 means not scanned yet, -2
// that a negative index was found, and anything else is the largest index. A largest index of 10
// passes with 11 bones and fails with 10. Slots with zero weight are checked too.
bool Mesh::VerifyBoneIndices(int32_t boneCount)
{
    if (m_MaxBoneIndex == -1)
    {
        int32_t largest = -1;
        for (const BoneInfluence& b : m_SharedMeshData->m_Skin)
            for (int32_t index : b.boneIndex)
            {
                if (index < 0)
                {
                    m_MaxBoneIndex = -2;
                    return false;
                }
                largest = std::max(largest, index);
            }
        // An empty skin is recorded as 0, so it is not mistaken for one not yet scanned; it still
        // needs at least one bone to pass.
        m_MaxBoneIndex = std::max(largest, 0);
    }
    return m_MaxBoneIndex != -2 && m_MaxBoneIndex < boneCount;
}

// Gives each bone a box, in the bone's own space, around the vertices it influences. The boxes are
// kept until the bone count changes or ClearSkinCaches runs. The result is empty when the bone
// indices do not fit the bind poses.
const dynamic_array<MinMaxAABB>& Mesh::GetCachedBoneBounds()
{
    const SharedMeshData& d = *m_SharedMeshData;
    const size_t bones = d.m_BindPose.size();
    if (m_CachedBoneBounds.size() == bones && bones != 0)
        return m_CachedBoneBounds;
    m_CachedBoneBounds.clear();
    // The loop below indexes the poses and boxes by bone index without a test of its own, so this
    // check has to come first.
    if (!VerifyBoneIndices(static_cast<int32_t>(bones)))
    {
        ErrorStringObject("Bone influences index is not within the number of bones.", GetInstanceID());
        return m_CachedBoneBounds;
    }
    m_CachedBoneBounds.resize_initialized(bones);
    // Skin and vertices may differ in count; only vertices that have both are used.
    const uint32_t n = std::min<uint32_t>(GetVertexCount(), static_cast<uint32_t>(d.m_Skin.size()));
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    GetVertices(positions);
    if (positions.size() < n)
        return m_CachedBoneBounds;
    // With blend shapes every position spans the box its deltas can move it over.
    dynamic_array<MinMaxAABB> corners(kMemTempAlloc);
    if (!m_Shapes.vertices.empty())
    {
        corners.resize_initialized(n);
        // Each box starts at the undeformed position, so a vertex that no shape moves has a box of
        // a single point.
        for (uint32_t i = 0; i < n; ++i)
            corners[i].Encapsulate(positions[i]);
        // A vertex at x = 1 with deltas of +2 and -1 gets a box from 0 to 3. Entries for vertices
        // beyond the range are passed over.
        for (const BlendShapeVertex& v : m_Shapes.vertices)
            if (v.index < n)
                corners[v.index].Encapsulate(positions[v.index] + v.vertex);
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        const BoneInfluence& b = d.m_Skin[i];
        for (int k = 0; k < 4; ++k)
        {
            // Unused slots often name bone 0, whose box would otherwise grow around vertices it
            // does not move.
            if (b.weight[k] <= 0.0f)
                continue;
            const Matrix4x4f& pose = d.m_BindPose[static_cast<size_t>(b.boneIndex[k])];
            MinMaxAABB& box = m_CachedBoneBounds[static_cast<size_t>(b.boneIndex[k])];
            if (corners.empty())
                box.Encapsulate(pose.MultiplyPoint3(positions[i]));
            else
            {
                box.Encapsulate(pose.MultiplyPoint3(corners[i].m_Min));
                box.Encapsulate(pose.MultiplyPoint3(corners[i].m_Max));
            }
        }
    }
    return m_CachedBoneBounds;
}

// Drops everything derived from the skin: the bone boxes, the reduced influences, the largest
// index and the device buffers. It has to run after a change of the skin, since those caches
// cannot notice new values by themselves.
void Mesh::ClearSkinCaches()
{
    m_CachedBoneBounds.clear();
    // Tested first so that writable data is requested only when there is something to clear.
    if (!m_SharedMeshData->m_TwoBoneInfluences.empty() || !m_SharedMeshData->m_OneBoneIndices.empty())
    {
        SharedMeshData& d = WritableData();
        d.m_TwoBoneInfluences.clear();
        d.m_OneBoneIndices.clear();
    }
    // Makes the next VerifyBoneIndices scan the skin again.
    m_MaxBoneIndex = -1;
    ReleaseBoneInfluenceBuffers();
}
