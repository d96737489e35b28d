// The billboard asset: a flat, camera-facing stand-in for a distant object (a small 2D mesh of
// corners and 16-bit indices, its world size, one atlas rectangle per viewing direction) and the
// material that draws it. Its geometry lives in a shared copy-on-write record, which render
// nodes and geometry jobs keep while the asset changes or goes away. Main thread; the shared
// record may be read and released on any thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/AssetUser.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Threads/ThreadSharedObject.h"

class Material;

class SharedBillboardData : public ThreadSharedObject
{
public:
    static SharedBillboardData* Create(MemLabelIdentifier label);
    // The record itself for its only holder; otherwise a copy, the caller's reference released.
    static SharedBillboardData* Unshare(SharedBillboardData* data);
    void Release() { ThreadSharedObject::Release(m_Label); }

    // At most this many vertices: every index of a batch must fit 16 bits.
    static constexpr size_t kMaxVertices = 65535;
    // Drawable: at least one vertex and one index, at most kMaxVertices vertices, every index
    // below the vertex count.
    bool IsDrawable() const { return !vertices.empty() && !indices.empty(); }

    float width = 0.0f;
    float height = 0.0f;
    float bottom = 0.0f;
    dynamic_array<Vector4f> imageTexCoords; // negative z and w: stored rotated in the atlas
    dynamic_array<Vector2f> vertices;
    dynamic_array<uint16_t> indices;

private:
    explicit SharedBillboardData(MemLabelIdentifier label) : imageTexCoords(label), vertices(label), indices(label), m_Label(label) {}
    ~SharedBillboardData() override = default;
    friend class ThreadSharedObject;
    MemLabelIdentifier m_Label;
};

// Why a stored billboard mesh cannot be drawn, or null when it can.
const char* CheckBillboardGeometry(const SharedBillboardData& data);

class BillboardAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(BillboardAsset, NamedObject)
public:
    static constexpr int32_t kClassID = 226;

    explicit BillboardAsset(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BillboardAsset() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;

    // Version 2; reads refuse geometry no batch can index (CheckBillboardGeometry).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    const SharedBillboardData& GetData() const { return *m_Data; }
    // The geometry for a change (a private copy when someone else holds it).
    SharedBillboardData& GetDataForWrite();
    // One reference for the caller.
    SharedBillboardData* AcquireSharedData();
    // Centre (0, height / 2 + bottom, 0), extent (width / 2, height / 2, width / 2).
    AABB GetBounds() const;
    int32_t GetMaterialID() const { return m_Material.GetInstanceID(); }
    void SetMaterialID(int32_t id) { m_Material.SetInstanceID(id); }

    // The renderers that draw the asset (their links).
    AssetUserList& GetUsers() { return m_Users; }

private:
    void DropInvalidGeometry();

    SharedBillboardData* m_Data;
    PPtr<Material> m_Material;
    AssetUserList m_Users;
};

void RegisterBillboardClasses();
