/*
 * Keeps a billboard's geometry in a reference-counted record and its material beside it, and moves
 * both through one templated Transfer. Code that changes the geometry first passes through
 * Unshare, so a record someone else holds is copied and never altered under them. Reads end by
 * checking the mesh and emptying it if its indices cannot be used. Users linked to the asset are
 * told when it has loaded and when it goes away.
 */
#include "Runtime/Renderers/BillboardAsset.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"

#include <algorithm>
#include <type_traits>

#include <new>

ORVEX_DEFINE_OBJECT_CLASS(BillboardAsset)

SharedBillboardData* SharedBillboardData::Create(MemLabelIdentifier label)
{
    void* block = AllocateMemory(sizeof(SharedBillboardData), alignof(SharedBillboardData), label, 0, __FILE__, __LINE__);
    return new (block) SharedBillboardData(label);
}

SharedBillboardData* SharedBillboardData::Unshare(SharedBillboardData* data)
{
    // A count of one means the caller's own reference is the only one, so the record can be
    // changed in place.
    if (data->GetRefCount() == 1)
        return data;
    SharedBillboardData* copy = Create(data->m_Label);
    copy->width = data->width;
    copy->height = data->height;
    copy->bottom = data->bottom;
    copy->imageTexCoords.assign(data->imageTexCoords.begin(), data->imageTexCoords.end());
    copy->vertices.assign(data->vertices.begin(), data->vertices.end());
    copy->indices.assign(data->indices.begin(), data->indices.end());
    // Released only after the copying: other holders may have let go meanwhile, making this the
    // last reference.
    data->Release();
    return copy;
}

// An empty index list passes here; IsDrawable tests for that separately.
const char* CheckBillboardGeometry(const SharedBillboardData& data)
{
    if (data.vertices.empty())
        return "has no vertices";
    if (data.vertices.size() > SharedBillboardData::kMaxVertices)
        return "has more than 65535 vertices";
    // With 4 vertices, index 3 passes and index 4 is refused.
    for (uint16_t index : data.indices)
        if (index >= data.vertices.size())
            return "has an index at or beyond its vertex count";
    return nullptr;
}

BillboardAsset::BillboardAsset(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Data(SharedBillboardData::Create(label))
{
    ResetToDefaults();
}

BillboardAsset::~BillboardAsset()
{
    // Empty after CleanupBeforeDestroy; an asset freed without it must not leave users linked to it.
    NotifyAndClearAssetUsers(m_Users, kAssetDeleted);
    if (m_Data != nullptr)
        m_Data->Release();
}

void BillboardAsset::CleanupBeforeDestroy()
{
    NotifyAndClearAssetUsers(m_Users, kAssetDeleted);
    NamedObject::CleanupBeforeDestroy();
}

void BillboardAsset::AwakeAfterLoad(int32_t awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    NotifyAssetUsers(m_Users, kAssetChanged);
}

void BillboardAsset::ResetToDefaults()
{
    SharedBillboardData& d = GetDataForWrite();
    d.width = d.height = d.bottom = 0.0f;
    d.imageTexCoords.clear();
    d.vertices.clear();
    d.indices.clear();
}

SharedBillboardData& BillboardAsset::GetDataForWrite()
{
    // The pointer must be stored back, since Unshare may have released the old record. References
    // from earlier calls may be stale afterwards.
    m_Data = SharedBillboardData::Unshare(m_Data);
    return *m_Data;
}

SharedBillboardData* BillboardAsset::AcquireSharedData()
{
    // The caller must Release this reference; while it is held, GetDataForWrite makes a copy.
    m_Data->Retain();
    return m_Data;
}

AABB BillboardAsset::GetBounds() const
{
    const SharedBillboardData& d = *m_Data;
    // Width 2, height 4 and bottom -1 give centre (0, 1, 0) and extent (1, 2, 1), so y runs from
    // -1 to 3. Half the width serves both x and z, which covers the card however it turns about
    // the vertical axis.
    return AABB(Vector3f(0, d.height * 0.5f + d.bottom, 0), Vector3f(d.width * 0.5f, d.height * 0.5f, d.width * 0.5f));
}

void BillboardAsset::DropInvalidGeometry()
{
    // A mesh the batches cannot index (no vertices divides by zero, more than 16 bits of
    // vertices or an index past the end reads outside the vertices) is not kept: its renderers
    // draw nothing.
    SharedBillboardData& d = *m_Data;
    // Clears the record in place, so it must already be unshared, as Transfer ensures when
    // reading. Sizes and image rectangles stay.
    if (const char* why = CheckBillboardGeometry(d))
    {
        ErrorStringObject(FormatString("Billboard asset '%s' %s: its geometry is dropped", GetName(), why).c_str(), GetInstanceID());
        d.vertices.clear();
        d.indices.clear();
    }
}

template<class TransferFunction>
void BillboardAsset::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    // Remapping visits the material alone and leaves the geometry shared.
    if constexpr (std::is_same_v<TransferFunction, transfer::RemapPPtr>)
    {
        transfer.Transfer(m_Material, "material");
        return;
    }
    TransferNamedObjectName(transfer, *this);
    constexpr bool reading = std::is_same_v<TransferFunction, transfer::SafeRead> || std::is_same_v<TransferFunction, transfer::StreamedRead> ||
                             std::is_same_v<TransferFunction, transfer::StreamedReadSwapped>;
    // Must precede the first field read, or holders on other threads would see the geometry
    // change. Writing leaves the record shared.
    if constexpr (reading)
        m_Data = SharedBillboardData::Unshare(m_Data);
    SharedBillboardData& d = *m_Data;
    transfer.Transfer(d.width, "width");
    transfer.Transfer(d.bottom, "bottom");
    transfer.Transfer(d.height, "height");
    transfer.Transfer(d.imageTexCoords, "imageTexCoords");
    bool oldRotation = false;
    // Only the SafeRead reader asks for the stored version; the others skip the conversion.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        oldRotation = transfer.StoredVersionAtMost(1);
    if (oldRotation)
    {
        // Version 1 kept the rotation flags apart; now a rotated image has negative z and w.
        dynamic_array<bool> rotated(kMemTempAlloc);
        transfer.Transfer(rotated, "rotated");
        // The two arrays are stored with separate lengths, so the shorter one sets the limit. A
        // flagged (0.5, 0.25, 0.1, 0.2) becomes (0.5, 0.25, -0.1, -0.2).
        for (size_t i = 0; i < std::min(rotated.size(), d.imageTexCoords.size()); ++i)
            if (rotated[i])
            {
                d.imageTexCoords[i].z = -d.imageTexCoords[i].z;
                d.imageTexCoords[i].w = -d.imageTexCoords[i].w;
            }
    }
    transfer.Transfer(d.vertices, "vertices");
    transfer.Transfer(d.indices, "indices");
    transfer.Align();
    transfer.Transfer(m_Material, "material");
    // Runs last because the check compares indices with the vertex count, so both arrays must be
    // read.
    if constexpr (reading)
        DropInvalidGeometry();
}

ORVEX_DEFINE_BINARY_TRANSFERS(BillboardAsset)

void RegisterBillboardClasses()
{
    RegisterObjectClass<BillboardAsset>("BillboardAsset", BillboardAsset::kClassID);
    RegisterBillboardRendererClasses();
}
