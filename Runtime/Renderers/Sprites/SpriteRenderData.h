// SpriteRenderData: a sprite's drawable mesh in world units (positions and the first texture
// coordinates, 16-bit indices, one submesh) with the texture references, the atlas placement
// and the GPU buffers built from it. The CPU mesh and the GPU buffers are reference-counted
// records shared copy-on-write with render nodes and mesh jobs: a writer makes its record
// exclusive first, so a holder never sees it change. Written on the main thread; records read
// anywhere through a reference.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class Texture2D;
struct MeshBuffers;

// Bits of settingsRaw.
enum SpriteSettingsBits : uint32_t
{
    kSpritePacked = 1u << 0,
    kSpritePackingModeRect = 1u << 1,
    kSpritePackingRotationShift = 2,
    kSpritePackingRotationMask = 0xFu << 2,
    kSpriteMeshTypeTight = 1u << 6,
};

class SpriteRenderData
{
public:
    explicit SpriteRenderData(MemLabelIdentifier label = kMemSprites);
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    // Version 2; older data ("vertices" and "indices" arrays) is converted by the safe reader.
    // Every read with the copy option (0x4000) marks the texture coordinates and buffers stale.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The mesh with one more reference (the caller releases it); inside a RetainBatch taken
    // from the thread's reserve.
    SharedMeshData* AcquireReadOnly() const;
    // The mesh made exclusive first, with one more reference.
    SharedMeshData* AcquireWritable();
    // The mesh made exclusive, without an extra reference (main-thread edits).
    SharedMeshData& GetWritableMesh();
    const SharedMeshData& GetMesh() const { return *m_Mesh; }
    SharedMeshRenderingData* GetGPUData() const { return m_GPUData; }

    // The 4-vertex rectangle of rect around the pivot offset, in units.
    void GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float pixelsToUnits);
    // Texture coordinates from uvTransform and the packing rotation; runs when stale or forced
    // and only when the texture resolves.
    void UpdateUVs(bool force, const Vector2f& pivot, const Rectf& spriteRect);
    // Rebuilds the GPU buffers from the mesh when they are stale (main thread, main device).
    void UpdateGPUBuffers();
    // Frees the GPU buffers (a shared record is replaced by a fresh one first) and marks both
    // the coordinates and the buffers stale.
    void ReleaseGPUBuffers();
    // Drops both records (what destruction does; the render data is unusable afterwards until
    // re-created by the owner).
    void DropRecords();

    // Checks a mesh as read from a file: an even number of index bytes, every index below the
    // vertex count, each submesh inside the index buffer and the vertices, the streams inside
    // the vertex block, positions as three floats and first texture coordinates as two. False
    // (with the submeshes cleared, so nothing draws) when any check fails.
    bool ValidateMesh();

    // The texture coordinates of a mesh position for a texture of tw x th texels, by the packing
    // rotation (above 4: false, nothing mapped).
    bool MapToUV(const Vector2f& position, float tw, float th, const Vector2f& pivot, const Rectf& spriteRect, Vector2f& uv) const;

    bool NeedsUVUpdate() const { return m_NeedsUVUpdate; }
    bool NeedsBufferUpdate() const { return m_NeedsBufferUpdate; }
    void MarkDirty()
    {
        m_NeedsUVUpdate = true;
        m_NeedsBufferUpdate = true;
    }
    void SetNeedsBufferUpdate() { m_NeedsBufferUpdate = true; }
    void ClearNeedsUVUpdate() { m_NeedsUVUpdate = false; }

    uint32_t GetPackingRotation() const { return (settingsRaw & kSpritePackingRotationMask) >> kSpritePackingRotationShift; }
    bool IsPacked() const { return (settingsRaw & kSpritePacked) != 0; }
    bool IsRectPacked() const { return (settingsRaw & kSpritePackingModeRect) != 0; }
    uint32_t GetMeshType() const { return (settingsRaw & kSpriteMeshTypeTight) != 0 ? 1u : 0u; }
    void SetMeshType(uint32_t type) { settingsRaw = (settingsRaw & ~kSpriteMeshTypeTight) | ((type & 1u) != 0 ? kSpriteMeshTypeTight : 0u); }

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect{ 0, 0, 0, 0 };
    Vector2f textureRectOffset{ 0, 0 };
    Vector2f atlasRectOffset{ -1, -1 };
    Vector4f uvTransform{ 1, 0, 1, 0 };
    uint32_t settingsRaw = 0;

private:
    void MakeGPUDataExclusive();

    MemLabelIdentifier m_Label;
    SharedMeshData* m_Mesh;
    SharedMeshRenderingData* m_GPUData;
    bool m_NeedsUVUpdate = true;
    bool m_NeedsBufferUpdate = true;
};

// Positions as three floats and first texture coordinates as two: what drawing and the
// coordinate update read.
bool HasSpriteVertexLayout(const VertexData& vertices);
// Every stream's vertices inside the vertex block.
bool StreamsInsideVertexData(const VertexData& vertices);

// The vertex layout every generated sprite mesh has: positions and first texture coordinates
// in one stream. Resizes the mesh's vertices to count with exactly those channels.
void ResizeSpriteVertices(SharedMeshData& mesh, uint32_t vertexCount);

// What an instanced draw binds for a node's sprite: the index buffer, the vertex streams up to
// the first empty slot, one default stream for each kind of channel the shader wants and the
// mesh lacks, and the declaration. False (with out cleared) without GPU format or vertices.
bool GetSpriteDrawBuffers(const SharedMeshRenderingData& gpu, const SharedMeshData& mesh, uint32_t wantedChannels, MeshBuffers& out);
