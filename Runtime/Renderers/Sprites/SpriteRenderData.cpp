/*
 * Keeps a sprite's geometry in two reference-counted records, one for the mesh in memory and one
 * for its GPU buffers, so that render nodes can go on drawing from a record while the sprite
 * changes. Changes never touch a record with another holder: the mesh is copied first, and the
 * buffer record is replaced by an empty one. The mesh comes from GenerateQuadMesh or from
 * Transfer, and ValidateMesh tests its indices, ranges and layout. UpdateUVs then has to run
 * before UpdateGPUBuffers, because it writes the texture coordinates that get uploaded.
 * GetSpriteDrawBuffers works from the two records alone, without the SpriteRenderData.
 */
#include "Runtime/Renderers/Sprites/SpriteRenderData.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/RetainBatch.h"

#include <algorithm>

namespace spriterenderdata_detail
{
// A vertex of the layout before version 2: a position, and texture coordinates only in the
// vertex type's version 1.
struct SpriteVertex
{
    Vector3f pos{ 0, 0, 0 };
    Vector2f uv{ 0, 0 };

    static const char* GetTypeString() { return "SpriteVertex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        // Compiled for SafeRead alone. For a stored version other than 1 the coordinates keep
        // their zeros.
        if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
            if (transfer.StoredVersionIs(1))
                transfer.Transfer(uv, "uv");
    }
};

constexpr uint32_t kSpriteChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
} // namespace spriterenderdata_detail

// The code here copies raw floats in and out of these two channels, three per position and two per
// coordinate, so another format or dimension would be misread.
bool HasSpriteVertexLayout(const VertexData& v)
{
    const ChannelInfo& position = v.GetChannel(kShaderChannelVertex);
    const ChannelInfo& uv = v.GetChannel(kShaderChannelTexCoord0);
    return position.format == kChannelFormatFloat && position.dimension == 3 && uv.format == kChannelFormatFloat && uv.dimension == 2;
}

// Tests that each stream in use ends within the data block. With stride 20 and 4 vertices a stream
// at offset 0 needs 80 bytes, and 79 fail. The sum is made in 64 bits so that large stored values
// cannot wrap round and pass. A mesh without vertices passes, even with no data.
bool StreamsInsideVertexData(const VertexData& v)
{
    const uint32_t vertexCount = v.GetVertexCount();
    for (int s = 0; vertexCount != 0 && s < kMaxVertexStreams; ++s)
    {
        const VertexStreamInfo& stream = v.GetStream(s);
        if (stream.channelMask != 0 &&
            (v.GetDataPtr() == nullptr || static_cast<uint64_t>(stream.offset) + static_cast<uint64_t>(stream.stride) * vertexCount > v.GetDataSize()))
            return false;
    }
    return true;
}

void ResizeSpriteVertices(SharedMeshData& mesh, uint32_t vertexCount)
{
    using spriterenderdata_detail::kSpriteChannels;
    VertexData& v = mesh.m_VertexData;
    // The two masks are the channels still missing and the ones too many. A mesh with positions
    // and normals gets texture coordinates added and its normals removed.
    v.Resize(vertexCount, kSpriteChannels & ~v.GetChannelMask(), v.GetChannelMask() & ~kSpriteChannels, kSingleStreamLayout, GetDefaultChannelFormats());
}

SpriteRenderData::SpriteRenderData(MemLabelIdentifier label)
    : m_Label(label), m_Mesh(ORVEX_NEW(SharedMeshData, kMemSprites)(kMemSprites)),
      m_GPUData(ORVEX_NEW(SharedMeshRenderingData, kMemVertexData)(kMemVertexData))
{
}

SpriteRenderData::~SpriteRenderData() { DropRecords(); }

// Both pointers end up null, so a second call does nothing. The other methods use the records
// without a null test and must not run after this.
void SpriteRenderData::DropRecords()
{
    if (m_Mesh != nullptr)
        m_Mesh->Release();
    m_Mesh = nullptr;
    if (m_GPUData != nullptr)
    {
        // The last holder frees the buffers with the record.
        if (m_GPUData->GetRefCount() == 1)
            if (GfxDevice* device = GetMainGfxDevice())
                m_GPUData->ReleaseBuffers(*device);
        m_GPUData->Release();
    }
    m_GPUData = nullptr;
}

// The caller owns the added reference and must release it. While it is held the count is above 1,
// so GetWritableMesh makes a copy and the caller's view stays unchanged.
SharedMeshData* SpriteRenderData::AcquireReadOnly() const
{
    RetainBatch::Retain(*m_Mesh, m_Mesh->GetMemoryLabel());
    return m_Mesh;
}

// Copy on write: with a node also holding the mesh the count is 2, so this object moves to a copy
// and the node keeps the old record. Pointers into the mesh taken before this call may then belong
// to the old record, so fetch channel pointers after it.
SharedMeshData& SpriteRenderData::GetWritableMesh()
{
    if (m_Mesh->GetRefCount() != 1)
    {
        SharedMeshData* copy = ORVEX_NEW(SharedMeshData, kMemSprites)(*m_Mesh, kMemSprites);
        m_Mesh->Release();
        m_Mesh = copy;
    }
    return *m_Mesh;
}

// The added reference itself makes the mesh shared. Until the caller releases it, the next
// GetWritableMesh moves this object to a copy, and later writes by the caller no longer reach it.
SharedMeshData* SpriteRenderData::AcquireWritable()
{
    SharedMeshData& mesh = GetWritableMesh();
    mesh.Retain();
    return &mesh;
}

void SpriteRenderData::MakeGPUDataExclusive()
{
    if (m_GPUData->GetRefCount() == 1)
        return;
    // Holders keep drawing from their buffers; the new record starts empty.
    m_GPUData->Release();
    m_GPUData = ORVEX_NEW(SharedMeshRenderingData, kMemVertexData)(kMemVertexData);
}

// Builds a rectangle in units, centred on the pivot when offset is zero, together with the
// transform that leads from a position back to texels. For rect (0, 0, 32, 32), no offset and ppu
// 32 the corners lie at ±0.5 and uvTransform is (32, 16, 32, 16), so x = -0.5 gives texel 0 and x
// = 0.5 gives texel 32. An offset moves the corners and the transform by opposite amounts, so the
// texels stay the same.
void SpriteRenderData::GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float ppu)
{
    const float w = rect.width, h = rect.height;
    uvTransform = Vector4f(ppu, w / 2 + rect.x + offset.x, ppu, h / 2 + rect.y + offset.y);
    SharedMeshData& mesh = GetWritableMesh();
    ResizeSpriteVertices(mesh, 4);
    const Vector3f positions[4] = { Vector3f((-w / 2 - offset.x) / ppu, (h / 2 - offset.y) / ppu, 0),
                                    Vector3f((w / 2 - offset.x) / ppu, (h / 2 - offset.y) / ppu, 0),
                                    Vector3f((-w / 2 - offset.x) / ppu, (-h / 2 - offset.y) / ppu, 0),
                                    Vector3f((w / 2 - offset.x) / ppu, (-h / 2 - offset.y) / ppu, 0) };
    uint32_t posStride = 0, uvStride = 0;
    uint8_t* pos = mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
    uint8_t* uv = mesh.m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
    for (int i = 0; i < 4; ++i)
    {
        std::memcpy(pos + i * posStride, &positions[i], sizeof(Vector3f));
        // The coordinates stay zero until UpdateUVs knows the texture's size.
        std::memset(uv + i * uvStride, 0, sizeof(Vector2f));
    }
    // The corners run top left, top right, bottom left, bottom right. The two triangles share the
    // edge from 1 to 2 and have the same winding.
    const uint16_t indices[6] = { 0, 1, 2, 2, 1, 3 };
    mesh.m_IndexBuffer.resize_uninitialized(sizeof(indices));
    std::memcpy(mesh.m_IndexBuffer.data(), indices, sizeof(indices));
    mesh.m_SubMeshes.clear();
    SubMesh sub;
    sub.indexCount = 6;
    sub.vertexCount = 4;
    mesh.m_SubMeshes.push_back(sub);
    MarkDirty();
}

// Recomputes the coordinates from the positions through MapToUV, for a pending update or when
// forced.
void SpriteRenderData::UpdateUVs(bool force, const Vector2f& pivot, const Rectf& spriteRect)
{
    if (!m_NeedsUVUpdate && !force)
        return;
    const Texture2D* tex = texture;
    // Without a texture there is no size to divide by. The pending flag stays set, so a later call
    // tries again.
    if (tex == nullptr)
        return;
    // The lower bound of 1 keeps a texture of size zero from causing a division by zero.
    const float tw = static_cast<float>(std::max(tex->GetGLWidth(), 1)), th = static_cast<float>(std::max(tex->GetGLHeight(), 1));
    const uint32_t rotation = GetPackingRotation();
    SharedMeshData& mesh = GetWritableMesh();
    VertexData& v = mesh.m_VertexData;
    uint32_t posStride = 0, uvStride = 0;
    const uint8_t* pos = v.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
    uint8_t* uv = v.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
    // A mesh with another layout, or with streams outside its data, keeps its coordinates as they
    // are. So does one with a packing rotation above 4.
    const bool layout = HasSpriteVertexLayout(v) && StreamsInsideVertexData(v);
    for (uint32_t i = 0; layout && rotation <= 4 && pos != nullptr && uv != nullptr && i < v.GetVertexCount(); ++i)
    {
        float p[2];
        std::memcpy(p, pos + static_cast<size_t>(i) * posStride, sizeof(p));
        Vector2f out;
        MapToUV(Vector2f(p[0], p[1]), tw, th, pivot, spriteRect, out);
        std::memcpy(uv + static_cast<size_t>(i) * uvStride, &out, sizeof(out));
    }
    m_NeedsUVUpdate = false;
    // The coordinates now differ from the ones on the GPU, so the buffers have to be uploaded
    // again.
    m_NeedsBufferUpdate = true;
}

// Turns a position in units into a texture coordinate: scale and shift to texels, then divide by
// the texture size. With uvTransform (32, 16, 32, 16) and a 64 texel texture, x = 0.5 gives (16 +
// 16) / 64 = 0.5. Rotation 1 mirrors u, 2 mirrors v, 3 mirrors both and 4 swaps the axes. Above 4
// it returns false and leaves uv untouched.
bool SpriteRenderData::MapToUV(const Vector2f& p, float tw, float th, const Vector2f& pivot, const Rectf& spriteRect, Vector2f& uv) const
{
    const uint32_t rotation = GetPackingRotation();
    if (rotation > 4)
        return false;
    const Vector4f& t = uvTransform;
    if (rotation == 4)
    {
        // u comes from y and v from x, yet each keeps the scale and shift of its own texture axis.
        uv = Vector2f((p.y * t.x + t.y) / tw, (p.x * t.z + t.w) / th);
        return true;
    }
    float u = (p.x * t.x + t.y) / tw, v = (p.y * t.z + t.w) / th;
    // The mirrors reflect about the packed rectangle's centre.
    if (rotation == 1 || rotation == 3)
        u = (2 * (textureRectOffset.x + t.y - spriteRect.width * pivot.x) + textureRect.width) / tw - u;
    if (rotation == 2 || rotation == 3)
        v = (2 * (textureRectOffset.y + t.w - spriteRect.height * pivot.y) + textureRect.height) / th - v;
    uv = Vector2f(u, v);
    return true;
}

// Replaces the buffers as a whole and never writes into existing ones. The record is made
// exclusive first, so the release that follows can only hit buffers that no other holder draws
// from.
void SpriteRenderData::UpdateGPUBuffers()
{
    if (!m_NeedsBufferUpdate)
        return;
    MakeGPUDataExclusive();
    GfxDevice* device = GetMainGfxDevice();
    SharedMeshRenderingData& gpu = *m_GPUData;
    if (device != nullptr)
        gpu.ReleaseBuffers(*device);
    // The reference keeps the mesh alive during the upload and is given back below.
    SharedMeshData* mesh = AcquireReadOnly();
    const VertexData& v = mesh->m_VertexData;
    const uint32_t vertexCount = v.GetVertexCount();
    // A mesh whose streams lie outside its data (refused when it was read) uploads nothing.
    if (device != nullptr && StreamsInsideVertexData(v))
    {
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const VertexStreamInfo& stream = v.GetStream(s);
            if (vertexCount == 0 || stream.channelMask == 0 || v.GetDataPtr() == nullptr)
                continue;
            BufferDesc desc;
            // One buffer per stream, starting at the stream's own offset, which is why drawing
            // binds it with offset 0. A quad with stride 20 takes 80 bytes.
            desc.size = static_cast<uint64_t>(stream.stride) * vertexCount;
            desc.target = kGfxBufferTargetVertex;
            gpu.vertexStreams[s].buffer = device->CreateBuffer(desc, v.GetDataPtr() + stream.offset, 0);
            gpu.vertexStreams[s].stride = stream.stride;
            if (gpu.vertexStreams[s].buffer != nullptr)
                device->SetBufferName(gpu.vertexStreams[s].buffer, "Sprite-Mesh-VB");
        }
        // Indices are 16 bits wide and stored as bytes, so the 12 bytes of a quad count as 6.
        const uint32_t indexCount = static_cast<uint32_t>(mesh->m_IndexBuffer.size() / 2);
        if (indexCount != 0)
        {
            BufferDesc desc;
            desc.size = static_cast<uint64_t>(indexCount) * 2;
            desc.target = kGfxBufferTargetIndex;
            gpu.indexBuffer = device->CreateBuffer(desc, mesh->m_IndexBuffer.data(), 0);
            if (gpu.indexBuffer != nullptr)
                device->SetBufferName(gpu.indexBuffer, "Sprite-Mesh-IB");
        }
    }
    gpu.vertexFormat = GetMeshVertexFormatManager().GetVertexFormat(v.GetChannels());
    mesh->Release();
    m_NeedsBufferUpdate = false;
}

// If nodes share the record, it is swapped for an empty one and they keep their buffers; otherwise
// the buffers are released here. Marking the data dirty lets a later update build them again.
void SpriteRenderData::ReleaseGPUBuffers()
{
    MakeGPUDataExclusive();
    if (GfxDevice* device = GetMainGfxDevice())
        m_GPUData->ReleaseBuffers(*device);
    MarkDirty();
}

// Checks what was read before it is used for drawing. It takes the mesh as writable because a
// failure clears the submeshes, which must not happen to a mesh that a node still holds.
bool SpriteRenderData::ValidateMesh()
{
    SharedMeshData& mesh = GetWritableMesh();
    const VertexData& v = mesh.m_VertexData;
    const uint32_t vertexCount = v.GetVertexCount();
    bool ok = (mesh.m_IndexBuffer.size() & 1u) == 0;
    const uint16_t* indices = mesh.GetIndexData();
    const uint32_t indexCount = mesh.GetIndexCount();
    // With 4 vertices the highest index allowed is 3. The first bad one ends the loop.
    for (uint32_t i = 0; ok && i < indexCount; ++i)
        ok = indices[i] < vertexCount;
    for (const SubMesh& s : mesh.m_SubMeshes)
        ok = ok && (s.firstByte & 1u) == 0 && static_cast<uint64_t>(s.firstByte) + static_cast<uint64_t>(s.indexCount) * 2 <= mesh.m_IndexBuffer.size() &&
             static_cast<uint64_t>(s.firstVertex) + s.vertexCount <= vertexCount;
    // Drawing and the coordinate update read positions and coordinates as floats.
    if (ok && vertexCount != 0)
        ok = StreamsInsideVertexData(v) && HasSpriteVertexLayout(v);
    // The node fill takes only render data with exactly one submesh, so an empty list keeps a
    // refused mesh from being drawn.
    if (!ok)
        mesh.m_SubMeshes.clear();
    return ok;
}

// One body serves reading, writing and type description, so the order of the calls is the stored
// order and must stay the same for all of them.
template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Reading changes the mesh and so needs an unshared one; the other uses work on the shared
    // record without a copy.
    SharedMeshData& mesh = transfer.IsReading() ? GetWritableMesh() : *m_Mesh;
    transfer.Transfer(mesh.m_SubMeshes, "m_SubMeshes");
    bool oldLayout = false;
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        oldLayout = transfer.StoredVersionAtMost(1) && !transfer.DidReadLastProperty();
    if (oldLayout)
    {
        using spriterenderdata_detail::SpriteVertex;
        dynamic_array<SpriteVertex> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        if (!vertices.empty() && !indices.empty())
        {
            mesh.m_IndexBuffer.resize_uninitialized(indices.size() * 2);
            std::memcpy(mesh.m_IndexBuffer.data(), indices.data(), indices.size() * 2);
            const uint32_t n = static_cast<uint32_t>(vertices.size());
            ResizeSpriteVertices(mesh, n);
            uint32_t posStride = 0, uvStride = 0;
            uint8_t* pos = mesh.m_VertexData.GetChannelPointer(kShaderChannelVertex, 0, &posStride);
            uint8_t* uv = mesh.m_VertexData.GetChannelPointer(kShaderChannelTexCoord0, 0, &uvStride);
            for (uint32_t i = 0; pos != nullptr && uv != nullptr && i < n; ++i)
            {
                std::memcpy(pos + static_cast<size_t>(i) * posStride, &vertices[i].pos, sizeof(Vector3f));
                std::memcpy(uv + static_cast<size_t>(i) * uvStride, &vertices[i].uv, sizeof(Vector2f));
            }
            mesh.m_SubMeshes.clear();
            // The old layout stored no submeshes, so a single one covers all indices and vertices.
            SubMesh sub;
            sub.indexCount = static_cast<uint32_t>(indices.size());
            sub.vertexCount = n;
            mesh.m_SubMeshes.push_back(sub);
        }
    }
    else
    {
        transfer.Transfer(mesh.m_IndexBuffer, "m_IndexBuffer");
        transfer.Align();
        // The buffer is transferred as single bytes, so a byte-swapping reader leaves the two
        // halves of each index in the wrong order. Here 00 01 becomes 01 00. The bound i + 1 skips
        // the last byte of an odd length and copes with an empty buffer.
        if (transfer.IsReading() && IsSwappedRead(transfer))
        {
            uint8_t* bytes = mesh.m_IndexBuffer.data();
            for (size_t i = 0; i + 1 < mesh.m_IndexBuffer.size(); i += 2)
                std::swap(bytes[i], bytes[i + 1]);
        }
        transfer.Transfer(mesh.m_VertexData, "m_VertexData");
        transfer.Align();
    }
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(atlasRectOffset, "atlasRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
    if (transfer.IsReading() && transfer.GetFlags() == 0x4000)
        MarkDirty();
}

// The template body is visible in this source alone, so each transfer type used elsewhere needs
// its line here, or linking fails.
template void SpriteRenderData::Transfer(transfer::SafeRead&);
template void SpriteRenderData::Transfer(transfer::StreamedReadBase<false>&);
template void SpriteRenderData::Transfer(transfer::StreamedReadBase<true>&);
template void SpriteRenderData::Transfer(transfer::StreamedWrite&);
template void SpriteRenderData::Transfer(transfer::TypeTree&);
template void SpriteRenderData::Transfer(transfer::RemapPPtr&);

// Collects the bindings for one draw. It returns true with out filled, or false with out cleared,
// so a caller never sees half a set.
bool GetSpriteDrawBuffers(const SharedMeshRenderingData& gpu, const SharedMeshData& mesh, uint32_t wantedChannels, MeshBuffers& out)
{
    out.Clear();
    const uint32_t vertexCount = mesh.GetVertexCount();
    GfxDevice* device = GetMainGfxDevice();
    if (gpu.vertexFormat != nullptr && vertexCount != 0 && device != nullptr)
    {
        out.indexBuffer = gpu.indexBuffer;
        // Binding stops at the first stream without a buffer. The single-stream layout made by
        // ResizeSpriteVertices fills just one slot.
        for (int s = 0; s < 4 && gpu.vertexStreams[s].buffer != nullptr; ++s)
        {
            VertexStreamBinding& b = out.streams[out.streamCount++];
            b.buffer = gpu.vertexStreams[s].buffer;
            b.offset = 0;
            b.stride = gpu.vertexStreams[s].stride;
        }
        const uint32_t present = gpu.vertexFormat->GetChannelMask();
        // The mask of present channels tells which wanted ones the mesh has itself. If the rest
        // cannot be supplied, the streams already added are dropped too.
        if (!AddDefaultVertexStreams(*device, out, vertexCount, wantedChannels, present))
        {
            out.Clear();
            return false;
        }
        out.vertexDeclaration = gpu.vertexFormat->GetVertexDeclaration(*device, wantedChannels);
        if (out.streamCount != 0 || out.indexBuffer != nullptr)
            return true;
    }
    out.Clear();
    return false;
}
