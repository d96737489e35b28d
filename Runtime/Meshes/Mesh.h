// Mesh: the engine's geometry asset. Vertex channels, 16-bit indices split into submeshes,
// bounds, bind poses, bone influences and blend shapes. The CPU data is a reference-counted
// SharedMeshData and the device buffers a SharedMeshRenderingData, so render jobs and the render
// thread keep a snapshot while the main thread edits a private copy (every edit unshares first).
// Uploads happen lazily; script-facing setters check what they are given and log refusals. The
// serialized form (compressed or not) and the skinning inputs are here too. Main thread, except
// the snapshots others hold.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/BlendShape.h"
#include "Runtime/Meshes/Data/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Objects/AssetUser.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectUserList.h"

#include <cstdint>

class GfxBuffer;
class GfxDevice;
class VertexFormat;
struct MeshBuffers;
class CompressedMesh;

// Notified when a mesh's bounds change (renderers that cache them).
class MeshBoundsListener
{
public:
    virtual ~MeshBoundsListener() = default;
    virtual void OnMeshBoundsChanged(class Mesh& mesh) = 0;
};

class Mesh : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Mesh, NamedObject)
public:
    static constexpr int32_t kClassID = 43;
    static constexpr uint32_t kMaxVertexCount = 65535;
    static constexpr int kSerializeVersion = 8;

    // meshFlags.
    enum : uint8_t
    {
        kVerticesDirty = 0x01,
        kIndicesDirty = 0x02,
        kDynamic = 0x04,
        kTextMesh = 0x08, // made by the text renderer: the fourth word of its buffer descriptors
        kColorsInDeviceOrder = 0x10,
    };
    // SetIndices flags.
    enum : uint32_t
    {
        kIndices16Bit = 0x01,
        kMarkCollisionDirty = 0x04,
        kNoIndexData = 0x08,
        kFirstSubMeshSpansAll = 0x10,
        kDontRecalculateSubMeshBounds = 0x20,
    };
    enum CollisionMeshKind
    {
        kCollisionTriangleMesh = 0,
        kCollisionConvexMesh = 1,
    };

    explicit Mesh(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Mesh() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void AwakeOnLoadingThread() override;
    bool QueryClassTrait() const override { return true; } // skipped by the unused-asset scan
    // The vertex, index, bind-pose and skin data the mesh holds beyond its object record.
    size_t GetExtraMemorySize() const override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // ---- Sharing
    void UnshareMeshData();
    void UnshareRenderingData();
    // One more reference on the CPU data, for render nodes and skinning jobs.
    SharedMeshData* AcquireSharedMeshData();
    const SharedMeshData& GetMeshData() const { return *m_SharedMeshData; }
    SharedMeshRenderingData& GetRenderingData() const { return *m_RenderingData; }
    void NotifyObjectUsers(const MessageIdentifier& message);
    ObjectUserList& GetObjectUsers() { return m_ObjectUsers; }
    // Users that are not objects (intermediate renderers): told when the mesh is cleaned up.
    AssetUserList& GetAssetUsers() { return m_AssetUsers; }
    void AddBoundsListener(MeshBoundsListener* listener);
    void RemoveBoundsListener(MeshBoundsListener* listener);
    void SetChannelsDirty(uint32_t channelMask, bool indicesChanged);

    // ---- Vertex channels (counts are vertex counts)
    void SetVertices(const Vector3f* positions, uint32_t count);
    void SetNormals(const Vector3f* normals, uint32_t count);
    void SetTangents(const Vector4f* tangents, uint32_t count);
    // uvSet 0..3, dimension 1..4 floats per vertex.
    void SetUVs(int uvSet, const float* values, int dimension, uint32_t count);
    void SetColors32(const Color32* colors, uint32_t count);
    void SetColors(const ColorRGBA* colors, uint32_t count);
    // The channel as the asked floats per vertex, whatever its stored format (empty when absent).
    void GetVertices(dynamic_array<Vector3f>& out) const;
    void GetNormals(dynamic_array<Vector3f>& out) const;
    void GetTangents(dynamic_array<Vector4f>& out) const;
    void GetUVs(int uvSet, int dimension, dynamic_array<float>& out) const;
    void GetColors(dynamic_array<ColorRGBA>& out) const;
    void GetColors32(dynamic_array<Color32>& out) const;
    // Channel 0-7 as dimension (1-4) floats per vertex into vertex-count entries; false, with out
    // untouched, when the mesh lacks the channel or the arguments are out of range.
    bool ExtractChannelFloats(int channel, int dimension, float* out) const;
    uint32_t GetVertexCount() const { return m_SharedMeshData->GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_SharedMeshData->m_VertexData.GetChannelMask(); }

    void ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels, uint32_t respecifiedChannels,
                        const VertexChannelFormatPair formats[kShaderChannelCount], const VertexStreamMasks& streams);
    VertexStreamMasks ChooseStreamLayout() const;
    void AddChannel(int channel);
    void AddChannel(int channel, uint8_t format, uint8_t dimension);
    void RemoveChannel(int channel);

    // ---- Indices and submeshes
    bool SetIndices(const void* indices, uint32_t count, uint32_t subMesh, int32_t topology, uint32_t flags);
    void SetSubMeshCount(uint32_t count, bool recalculateBounds = true);
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SharedMeshData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedMeshData->m_SubMeshes[index]; }
    void GetTriangles(dynamic_array<int32_t>& out, uint32_t subMesh) const;
    void GetTriangles(dynamic_array<int32_t>& out) const;
    void GetIndices(dynamic_array<int32_t>& out, uint32_t subMesh) const;
    const uint16_t* GetSubMeshIndexPointer(uint32_t subMesh) const;
    void UpdateSubMeshVertexRange(uint32_t subMesh);
    DrawRange GetSubMeshDrawRange(uint32_t subMesh, bool replaceStrips) const;
    uint32_t GetPrimitiveCount() const;
    void SwapIndexBufferEndianess();

    // ---- Bounds and normals
    void RecalculateBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);
    void SetBounds(const AABB& bounds);
    const AABB& GetBounds() const { return m_LocalAABB; }
    void RecalculateNormals();

    // ---- Whole mesh
    void Clear(bool keepVertexLayout);
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    void MarkDynamic();
    // The mesh made for the owner (its own instance, named "<name> Instance"), or this mesh.
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    // Asks every mesh collider of this mesh for a collision mesh cooked for that collider
    // alone instead of the mesh's shared one. Not stored; false for a new mesh.
    bool GetCookPerCollider() const { return m_CookPerCollider; }
    void SetCookPerCollider(bool perCollider) { m_CookPerCollider = perCollider; }
    uint8_t GetMeshFlags() const { return m_MeshFlags; }
    void SetTextMeshFlag(bool on) { m_MeshFlags = on ? (m_MeshFlags | kTextMesh) : (m_MeshFlags & ~kTextMesh); }
    uint32_t GetMeshID() const { return m_MeshID; }
    int32_t GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }

    // ---- Skinning data
    dynamic_array<Matrix4x4f>& GetBindPosesForWrite();
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_SharedMeshData->m_BindPose; }
    void SetBoneWeights(const BoneInfluence* influences, uint32_t count);
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    BlendShapeData& GetBlendShapeDataForWrite() { return m_Shapes; }
    dynamic_array<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    // 4: the stored influences; 2: two renormalised weights; 1: the first bone index; null
    // without influences or for any other count.
    const void* GetBoneWeights(int bonesPerVertex);
    GfxBuffer* GetBoneInfluenceBuffer(int bonesPerVertex);
    bool VerifyBoneIndices(int32_t boneCount);
    const dynamic_array<MinMaxAABB>& GetCachedBoneBounds();
    void ClearSkinCaches();

    // ---- Device data
    void ConvertUnsupportedVertexFormats();
    void CreateDeviceBuffers();
    void UploadMeshData(bool releaseCPUCopy);
    bool GetMeshBuffers(MeshBuffers& out, uint32_t requestedChannels, Mesh* additionalStreams = nullptr, bool append = false);
    void ReleaseRenderingData();
    void ReleaseBoneInfluenceBuffers();
    void SwizzleVertexColorsIfNeeded(bool convert);
    void UnswizzleVertexColors(bool convert);

    // ---- Collision meshes: the kit meshes every mesh collider of this mesh shares, cooked once
    // (or made from the baked bytes the mesh was loaded with) through the physics module, so that
    // meshes work without 3D physics. A change of vertices or indices marks them out of date; the
    // next collider that asks gets them cooked again from the new shape.
    void* GetTriangleCollisionMesh();
    void* GetConvexCollisionMesh();
    // The kit meshes the mesh's bake bits ask for (bit 2 triangle, bit 1 convex) that are not
    // there yet; run when the mesh finishes loading, on the loading thread.
    void PrebakeCollisionMeshes();
    bool IsCollisionDataOutOfDate() const { return m_CollisionData.outOfDate; }

    // Checks every submesh, index and blend shape range against the data after a read or a
    // decompression: bad submeshes are emptied, bad blend shapes cleared, one error logged.
    void ValidateLoadedRanges();

private:
    friend class CompressedMesh;
    SharedMeshData& WritableData();
    void RecalculateSubMeshBoundsNoNotify(uint32_t subMesh);
    void NotifyBoundsChanged();
    void MarkCollisionDataOutOfDate();
    void ReleaseCollisionMeshes();
    void* GetCollisionMesh(int kind);
    void SetChannelFromArray(int channel, uint8_t format, uint8_t dimension, const void* values, uint32_t count);
    void ExtractChannel(int channel, uint8_t dimension, void* out) const;
    void AppendTriangles(dynamic_array<int32_t>& out, uint32_t subMesh) const;
    template<class TransferFunction>
    void TransferGeometry(TransferFunction& transfer, uint8_t compression);

    SharedMeshData* m_SharedMeshData;
    // The contents clears of shared data left to their holders, still referenced here (oldest
    // first): once a record's holders have let go, a later such clear refills it (its vertex
    // block and arrays keeping their room) instead of making one. A mesh that several
    // renderers take snapshots of (one filled for each graphic in turn) needs one record per
    // holder and one more, and a spare or two while a holder has yet to let go of the contents
    // it is replacing; past kMaxSpareMeshData the oldest reference is dropped, and free records
    // past kMaxFreeSpareMeshData (besides the one a clear takes) are freed.
    static constexpr size_t kMaxSpareMeshData = 64;
    static constexpr size_t kMaxFreeSpareMeshData = 4;
    dynamic_array<SharedMeshData*> m_SpareMeshData;
    void ReleaseSpareMeshData();
    SharedMeshRenderingData* m_RenderingData;
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    bool m_CookPerCollider = false;
    uint8_t m_MeshFlags = kVerticesDirty | kIndicesDirty;
    AABB m_LocalAABB{ Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f) };
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes;
    dynamic_array<MinMaxAABB> m_CachedBoneBounds;
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    GfxBuffer* m_BoneInfluenceBuffers[3] = { nullptr, nullptr, nullptr };
    struct MeshCollisionData
    {
        void* meshes[2] = { nullptr, nullptr }; // by CollisionMeshKind
        bool outOfDate = false;
    };
    MeshCollisionData m_CollisionData;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshID = 0;
    ObjectUserList m_ObjectUsers;
    AssetUserList m_AssetUsers;
    dynamic_array<MeshBoundsListener*> m_Listeners;
    int32_t m_OwnerInstanceID = 0;
};

// Registers Mesh with the type registry and resolves the static vertex formats.
void RegisterMeshClasses();
// The device the meshes upload to (the main device; null in tools without one).
GfxDevice* GetMeshDevice();
// The stream set of a draw from a mesh's records as they are (nothing is uploaded): the mesh's
// streams, then the additional mesh's, default streams for requested channels neither has, and
// the declaration. False (out cleared) without device data or with more than four streams.
// previousPositions, a skinned renderer's last-frame output for its motion vectors, is bound as
// the normal channel (stream 0's stride) when fewer than four streams are in use.
// stream0Replacement, a skinned renderer's output, takes stream 0's place (stream 0's stride; at
// least one stream is then bound); it is not used when appending.
bool GetMeshBuffersFromRecords(MeshBuffers& out, uint32_t requestedChannels, const SharedMeshData& data, const SharedMeshRenderingData& rendering,
                               const SharedMeshData* additionalData, const SharedMeshRenderingData* additionalRendering, bool append,
                               GfxBuffer* previousPositions = nullptr, GfxBuffer* stream0Replacement = nullptr);
// The layout of those previous positions: the normal channel alone, in its default format.
const VertexFormat* GetPreviousPositionVertexFormat();
// A submesh's range: quads drawn as their triangles unless replaceStrips, strips drawn as their
// triangles when it is set. Filled in place and inline: every mesh draw of a frame asks it, and a
// range handed back through a temporary is copied wider than it was written.
inline void FillSubMeshDrawRange(const SubMesh& s, bool replaceStrips, DrawRange& r)
{
    const bool triangulated = (s.topology == kPrimitiveQuads && !replaceStrips) || (s.topology == kPrimitiveTriangleStrip && replaceStrips);
    r.topology = triangulated ? kPrimitiveTriangles : static_cast<PrimitiveTopology>(s.topology);
    r.firstIndexByte = static_cast<int32_t>(triangulated ? s.triangulatedFirstByte : s.firstByte);
    r.indexCount = static_cast<int32_t>(triangulated ? s.triangulatedIndexCount : s.indexCount);
    r.baseVertex = 0;
    r.firstVertex = static_cast<int32_t>(s.firstVertex);
    r.vertexCount = static_cast<int32_t>(s.vertexCount);
    r.instanceCount = 0;
}
inline DrawRange GetSubMeshDrawRange(const SubMesh& s, bool replaceStrips)
{
    DrawRange r;
    FillSubMeshDrawRange(s, replaceStrips, r);
    return r;
}
