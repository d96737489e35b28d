// Helpers for the mesh tests: a device that keeps the buffers made from it in memory (bytes,
// descriptors, the calls made) and hands out one declaration, installed as the main device for
// one scope; a new mesh destroyed with its scope.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace meshtest
{
class BufferDevice : public gfxtest::NullGfxDeviceBase
{
public:
    struct Buffer : GfxBuffer
    {
        std::vector<uint8_t> bytes;
        int serial = 0;
    };
    std::vector<std::unique_ptr<Buffer>> live;
    int created = 0, updated = 0, written = 0, deleted = 0;
    std::vector<VertexLayoutKey> declarationKeys;
    std::vector<ThreadSharedObject*> released;

    ~BufferDevice() override
    {
        for (GfxBuffer*& b : m_DefaultVertexBuffers)
            b = nullptr; // ours, freed with live
    }
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void* data, uint32_t) override
    {
        auto b = std::make_unique<Buffer>();
        b->m_Desc = desc;
        b->serial = ++created;
        if (data != nullptr)
            b->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + desc.size);
        live.push_back(std::move(b));
        return live.back().get();
    }
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        ++updated;
        Buffer* b = static_cast<Buffer*>(buffer);
        if (data != nullptr)
            b->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + b->m_Desc.size);
    }
    // A mapped write lands straight in the buffer's bytes; each finished write counts once.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        Buffer* b = static_cast<Buffer*>(buffer);
        if (b->bytes.size() < offset + size)
            b->bytes.resize(offset + size);
        return b->bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer*, size_t) override { ++written; }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        ++deleted;
        live.erase(std::remove_if(live.begin(), live.end(), [buffer](const std::unique_ptr<Buffer>& b) { return b.get() == buffer; }), live.end());
    }
    VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey& key) override
    {
        declarationKeys.push_back(key);
        return &m_Declaration;
    }
    void ReleaseSharedObject(ThreadSharedObject* object) override
    {
        released.push_back(object);
        GfxDevice::ReleaseSharedObject(object);
    }
    const Buffer* Find(const GfxBuffer* buffer) const
    {
        for (const auto& b : live)
            if (b.get() == buffer)
                return b.get();
        return nullptr;
    }

private:
    class Declaration : public VertexDeclaration
    {
    };
    Declaration m_Declaration;
};

// The buffer device as the main device for one scope.
class MeshDeviceScope
{
public:
    MeshDeviceScope() : m_Previous(GetMainGfxDevice()) { SetMainGfxDevice(&device); }
    ~MeshDeviceScope() { gfxtest::GiveBackMainDevice(&device, m_Previous); }
    BufferDevice device;

private:
    GfxDevice* m_Previous;
};

// The buffer device, main for its own scope, that reads at each draw what the bound index
// buffer and first stream hold (the stream's positions at its stride), or that they are no
// longer on the device: what a render node held over a change of its mesh draws.
class DrawReadingDevice : public BufferDevice
{
public:
    struct Read
    {
        const GfxBuffer* vertexBuffer = nullptr;
        const GfxBuffer* indexBuffer = nullptr;
        bool vertexBufferLive = false, indexBufferLive = false;
        int vertexSerial = 0; // which buffer made on the device, whatever address it reuses
        std::vector<Vector3f> positions;
        std::vector<uint16_t> indices;
    };
    std::vector<Read> reads;

    DrawReadingDevice() : m_Previous(GetMainGfxDevice()) { SetMainGfxDevice(this); }
    ~DrawReadingDevice() override { gfxtest::GiveBackMainDevice(this, m_Previous); }

    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange*, int, VertexDeclaration*,
                     uint32_t) override
    {
        Read r;
        r.vertexBuffer = streamCount > 0 ? streams[0].buffer : nullptr;
        r.indexBuffer = indices;
        if (const Buffer* v = Find(r.vertexBuffer))
        {
            r.vertexBufferLive = true;
            r.vertexSerial = v->serial;
            const size_t stride = streams[0].stride;
            for (size_t at = 0; stride >= sizeof(Vector3f) && at + stride <= v->bytes.size(); at += stride)
            {
                Vector3f position;
                std::memcpy(&position, v->bytes.data() + at, sizeof(position));
                r.positions.push_back(position);
            }
        }
        if (const Buffer* i = Find(r.indexBuffer))
        {
            r.indexBufferLive = true;
            r.indices.resize(i->bytes.size() / 2);
            std::memcpy(r.indices.data(), i->bytes.data(), r.indices.size() * 2);
        }
        reads.push_back(r);
    }

private:
    GfxDevice* m_Previous;
};

// Two position lists equal component by component.
inline bool SamePositions(const std::vector<Vector3f>& a, const std::vector<Vector3f>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
            return false;
    return true;
}

// A new mesh, destroyed with the scope.
class MeshScope
{
public:
    MeshScope()
    {
        EnsureObjectModel();
        mesh = Object::Produce<Mesh>();
        m_ID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    }
    ~MeshScope()
    {
        if (Object* object = Object::IDToPointer(m_ID))
            DestroyObjectHighLevel(object, true);
    }
    Mesh* operator->() const { return mesh; }
    Mesh& operator*() const { return *mesh; }
    Mesh* mesh;

private:
    int32_t m_ID = 0;
};
// A quad at x, y = +-1 in one triangle-list submesh whose vertices at x > 0 follow bone
// rightBone and the others bone 0, each with its full weight (normals along +z when asked).
// Bind poses are the caller's.
inline void MakeTwoBoneQuad(Mesh& mesh, bool withNormals, int32_t rightBone = 1)
{
    const Vector3f p[4] = { Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0) };
    mesh.SetVertices(p, 4);
    if (withNormals)
    {
        const Vector3f n[4] = { Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1) };
        mesh.SetNormals(n, 4);
    }
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    mesh.SetSubMeshCount(1);
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    BoneInfluence w[4];
    for (int v = 0; v < 4; ++v)
        w[v] = BoneInfluence{ { 1, 0, 0, 0 }, { p[v].x > 0 ? rightBone : 0, 0, 0, 0 } };
    mesh.SetBoneWeights(w, 4);
}
} // namespace meshtest
