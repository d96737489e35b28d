/*
 * Implements the parts of the kit that stand outside a scene's stepping: the process-wide
 * foundation, the physics object that makes and owns everything else, and a few maths, geometry,
 * filtering and contact helpers. A foundation must exist first, because error reports and Bullet's
 * memory both go through one global pointer to it; a physics object is then made against that
 * foundation. The physics object lists the materials, scenes and actors it makes, and takes down
 * what remains listed when it is destroyed. The group collision table and the extensions flag are
 * process-wide too, so they do not belong to any one physics object.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"

#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>

namespace physx
{
// ---- Maths ------------------------------------------------------------------------------------
float PxVec3::magnitude() const { return std::sqrt(x * x + y * y + z * z); }
bool PxVec3::isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
bool PxQuat::isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }

// fetch_sub returns the count before the decrement, so just the caller that sees 1 dropped the
// last reference and submits the task. With two references, the first call sees 2 and does
// nothing, the second sees 1. Without a task manager or a dispatcher the count still falls but
// nothing is submitted.
void PxLightCpuTask::removeReference()
{
    if (mRefCount.fetch_sub(1) == 1 && mTm != nullptr && mTm->getCpuDispatcher() != nullptr)
        mTm->getCpuDispatcher()->submitTask(*this);
}

// Builds a copy in place over whatever the holder had, picking the concrete type from the
// geometry's own type tag. Mesh and height field geometries copy just the pointer, so the holder
// does not keep the mesh alive.
void PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    static_assert(sizeof(PxTriangleMeshGeometry) <= sizeof(mStorage) && sizeof(PxHeightFieldGeometry) <= sizeof(mStorage));
    switch (geometry.getType())
    {
    case PxGeometryType::eSPHERE: new (&mStorage) PxSphereGeometry(static_cast<const PxSphereGeometry&>(geometry)); break;
    case PxGeometryType::eCAPSULE: new (&mStorage) PxCapsuleGeometry(static_cast<const PxCapsuleGeometry&>(geometry)); break;
    case PxGeometryType::eBOX: new (&mStorage) PxBoxGeometry(static_cast<const PxBoxGeometry&>(geometry)); break;
    case PxGeometryType::eCONVEXMESH: new (&mStorage) PxConvexMeshGeometry(static_cast<const PxConvexMeshGeometry&>(geometry)); break;
    case PxGeometryType::eTRIANGLEMESH: new (&mStorage) PxTriangleMeshGeometry(static_cast<const PxTriangleMeshGeometry&>(geometry)); break;
    case PxGeometryType::eHEIGHTFIELD: new (&mStorage) PxHeightFieldGeometry(static_cast<const PxHeightFieldGeometry&>(geometry)); break;
    // A type without a case, such as ePLANE or eINVALID, becomes a sphere of radius 0, so the
    // holder still contains a readable geometry.
    default: new (&mStorage) PxSphereGeometry(); break;
    }
}

float PxCombineMaterialValues(float a, PxCombineMode::Enum modeA, float b, PxCombineMode::Enum modeB)
{
    // The enum's numeric order is the precedence, so renumbering the modes would change results.
    // For 0.5 with eMIN and 0.4 with eMULTIPLY, the larger mode is eMULTIPLY and the result is
    // 0.2. The average is reached when both sides ask for it.
    switch (std::max(modeA, modeB))
    {
    case PxCombineMode::eMIN: return std::min(a, b);
    case PxCombineMode::eMULTIPLY: return a * b;
    case PxCombineMode::eMAX: return std::max(a, b);
    default: return (a + b) * 0.5f;
    }
}

PxU32 PxContactPair::extractContacts(PxContactPairPoint* buffer, PxU32 capacity) const
{
    // Points beyond the capacity are dropped and the return value is the number written, so a
    // capacity of 0 leaves the buffer untouched.
    const PxU32 n = std::min<PxU32>(contactCount, capacity);
    for (PxU32 i = 0; i < n; ++i)
        buffer[i] = points[i];
    return n;
}

PxSceneDesc::PxSceneDesc(const PxTolerancesScale& scale)
    : gravity(0.0f, 0.0f, 0.0f), bounceThresholdVelocity(0.2f * scale.speed), meshContactMargin(0.01f * scale.length),
      contactCorrelationDistance(0.025f * scale.length), frictionOffsetThreshold(0.04f * scale.length)
{
    // A quarter of the largest float each way keeps the box's full width, maximum minus minimum,
    // at half the float range; bounds at the full range would overflow to infinity when
    // subtracted.
    const float quarter = 3.4028235e38f * 0.25f;
    sanityBounds.minimum = PxVec3(-quarter, -quarter, -quarter);
    sanityBounds.maximum = PxVec3(quarter, quarter, quarter);
}

// A freshly constructed description fails here until a filter shader is set, since that pointer
// starts null. NaN thresholds fail too, because a comparison with NaN is false.
bool PxSceneDesc::isValid() const
{
    return filterShader != nullptr && gravity.isFinite() && bounceThresholdVelocity > 0.0f && solverBatchSize > 0 && ccdMaxPasses > 0 &&
           wakeCounterResetValue > 0.0f;
}

namespace kit
{
namespace
{
class KitFoundation final : public PxFoundation
{
public:
    KitFoundation(PxAllocatorCallback& allocator, PxErrorCallback& errors) : m_Allocator(allocator), m_Errors(errors) {}
    void release() override;
    void setErrorLevel(PxU32 mask) override { m_Level = mask; }
    PxU32 getErrorLevel() const override { return m_Level; }
    PxErrorCallback& getErrorCallback() const override { return m_Errors; }
    PxAllocatorCallback& getAllocatorCallback() const override { return m_Allocator; }

private:
    PxAllocatorCallback& m_Allocator;
    PxErrorCallback& m_Errors;
    PxU32 m_Level = PxU32(PxErrorCode::eMASK_ALL);
};

KitFoundation* g_Foundation = nullptr;
bool g_ExtensionsOpen = false;

// Bullet's blocks come from the allocator callback (16-byte aligned); each keeps the callback's
// block address just in front of the aligned pointer, so any alignment Bullet asks for works.
void* BulletAlignedAlloc(size_t size, int alignment)
{
    const size_t align = std::max<size_t>(16, size_t(alignment));
    // The extra align + 16 bytes cover the worst shift, 16 + align - 1. With raw at 0x1010 and an
    // alignment of 64, the sum 0x105F rounds down to 0x1040, and the raw address is stored in the
    // pointer-sized slot just below that.
    unsigned char* raw = static_cast<unsigned char*>(g_Foundation->getAllocatorCallback().allocate(size + align + 16, "Bullet", __FILE__, __LINE__));
    if (raw == nullptr)
        return nullptr;
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + 16 + align - 1) & ~(uintptr_t(align) - 1);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}
void BulletFree(void* ptr)
{
    // The slot before the pointer holds the block address, so ptr must have come from
    // BulletAlignedAlloc.
    if (ptr != nullptr && g_Foundation != nullptr)
        g_Foundation->getAllocatorCallback().deallocate(static_cast<void**>(ptr)[-1]);
}

void KitFoundation::release()
{
    // Bullet goes back to its default allocator before the global is cleared, because
    // BulletAlignedAlloc dereferences that global.
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    g_Foundation = nullptr;
    delete this;
}
} // namespace

// Filters by the foundation's level mask, then formats into a fixed buffer; longer messages are
// cut to 1023 characters. A code of eNO_ERROR has no bits set and so is never delivered.
void Report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    if (g_Foundation == nullptr || (g_Foundation->getErrorLevel() & PxU32(code)) == 0)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_Foundation->getErrorCallback().reportError(code, text, file, line);
}

// ---- Materials ----------------------------------------------------------------------------------
void KitMaterial::release()
{
    // The owner is null once the physics object has gone. Unlisting still writes to the material,
    // so it comes before the reference is dropped.
    if (owner != nullptr)
        owner->Unlist(this);
    DropRef();
}

// ---- The physics object -------------------------------------------------------------------------
KitPhysics::KitPhysics(const PxTolerancesScale& tolerances) : scale(tolerances)
{
    // Made first so that it sits at index 0 of the material list, where getMaterials promises the
    // default.
    KitMaterial* defaultMaterial = new KitMaterial();
    defaultMaterial->owner = this;
    materials.push_back(defaultMaterial);
}

KitPhysics::~KitPhysics()
{
    // Each of these loops ends only because release takes the object off its list. Joints go
    // before the actors they tie together, and scenes before the actors that may still be in them.
    while (!joints.empty())
        joints.back()->AsJoint().release();
    while (!cloths.empty())
        cloths.back()->release();
    while (!scenes.empty())
        scenes.back()->release();
    while (!actors.empty())
        actors.back()->AsActor()->release();
    // Calling release here would erase from the vector being walked, so the list's reference is
    // dropped directly. Clearing the owner first keeps a material that outlives this object from
    // calling back into it.
    for (KitMaterial* m : materials)
    {
        m->owner = nullptr;
        m->DropRef();
    }
}

void KitPhysics::release() { delete this; }

void KitPhysics::Unlist(KitMaterial* material)
{
    auto it = std::find(materials.begin(), materials.end(), material);
    if (it != materials.end())
        materials.erase(it);
    material->owner = nullptr;
}

PxMaterial* KitPhysics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    // The default material counts towards the limit. Releasing a material unlists it and frees a
    // place.
    if (materials.size() >= 65535)
    {
        PXKIT_ERROR(PxErrorCode::eOUT_OF_MEMORY, "createMaterial: the kit holds 65535 materials already");
        return nullptr;
    }
    KitMaterial* m = new KitMaterial();
    m->owner = this;
    m->staticFriction = staticFriction;
    m->dynamicFriction = dynamicFriction;
    m->restitution = restitution;
    materials.push_back(m);
    return m;
}

// Supports paging through start: with 5 materials, a size of 2 and a start of 4, one is written. A
// start past the end gives 0.
PxU32 KitPhysics::getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const
{
    PxU32 written = 0;
    for (size_t i = start; i < materials.size() && written < size; ++i)
        buffer[written++] = materials[i];
    return written;
}

PxScene* KitPhysics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "createScene: the scene description is not valid");
        return nullptr;
    }
    KitScene* scene = new KitScene(*this, desc);
    scenes.push_back(scene);
    return scene;
}

PxRigidStatic* KitPhysics::createRigidStatic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "createRigidStatic: the pose is not valid");
        return nullptr;
    }
    KitRigidStatic* actor = new KitRigidStatic();
    actor->pose = pose;
    actor->physics = this;
    actors.push_back(actor);
    return actor;
}

PxRigidDynamic* KitPhysics::createRigidDynamic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "createRigidDynamic: the pose is not valid");
        return nullptr;
    }
    KitRigidDynamic* actor = new KitRigidDynamic();
    actor->pose = pose;
    actor->physics = this;
    actors.push_back(actor);
    actor->body->setWorldTransform(ToBt(pose));
    // Bullet keeps the interpolation transform separately from the world transform, so both get
    // the starting pose and the body does not appear to have moved from elsewhere.
    actor->body->setInterpolationWorldTransform(ToBt(pose));
    return actor;
}

PxHeightField* KitPhysics::createHeightField(const PxHeightFieldDesc& desc)
{
    if (desc.nbRows < 2 || desc.nbColumns < 2 || desc.samples.data == nullptr)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "createHeightField: at least 2 x 2 samples are needed");
        return nullptr;
    }
    if (desc.samples.stride < sizeof(int16_t) || desc.format != PxHeightFieldFormat::eS16_TM)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "createHeightField: samples need the 16-bit format and a stride of at least 2 bytes");
        return nullptr;
    }
    KitHeightField* field = new KitHeightField();
    field->rows = desc.nbRows;
    field->columns = desc.nbColumns;
    // Widening to size_t before the multiplication keeps a large grid from wrapping in 32 bits
    // where size_t is wider. The heights are copied, so the caller's samples are not needed
    // afterwards.
    field->samples.resize(size_t(desc.nbRows) * desc.nbColumns);
    const uint8_t* bytes = static_cast<const uint8_t*>(desc.samples.data);
    auto sampleAt = [&](size_t index) {
        int16_t s;
        // memcpy reads the height at any byte offset, since the stride need not keep items aligned
        // to 2 bytes.
        std::memcpy(&s, bytes + index * desc.samples.stride, sizeof(s));
        return s;
    };
    // Seeded from a real sample, not zero, so a field lying wholly above or below zero gets its
    // true range.
    field->minimum = field->maximum = sampleAt(0);
    for (PxU32 x = 0; x < desc.nbRows; ++x)
        for (PxU32 z = 0; z < desc.nbColumns; ++z)
        {
            const int16_t s = sampleAt(size_t(x) * desc.nbColumns + z);
            // The order is transposed: input runs along z fastest, storage along x fastest. In a
            // field of 3 rows and 4 columns, sample (2, 1) is read from index 9 and stored at
            // index 5.
            field->samples[size_t(z) * desc.nbRows + x] = s;
            field->minimum = std::min(field->minimum, s);
            field->maximum = std::max(field->maximum, s);
        }
    return field;
}

// ---- Start-up -------------------------------------------------------------------------------------
} // namespace kit

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    if (version != PX_PHYSICS_VERSION)
    {
        // Reported straight to the caller's callback, because Report needs a foundation and there
        // may be none, or one with a different callback.
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER, "PxCreateFoundation: the version is not this kit's", __FILE__, __LINE__);
        return nullptr;
    }
    if (kit::g_Foundation != nullptr)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_OPERATION, "PxCreateFoundation: a foundation exists already", __FILE__, __LINE__);
        return nullptr;
    }
    kit::g_Foundation = new kit::KitFoundation(allocator, errorCallback);
    // Installed after the global is set, since Bullet's next allocation reads the callback through
    // it.
    btAlignedAllocSetCustomAligned(kit::BulletAlignedAlloc, kit::BulletFree);
    return kit::g_Foundation;
}

PxFoundation* PxGetFoundation() { return kit::g_Foundation; }

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool)
{
    // A wrong version or a foundation other than the current one gives null without a report.
    if (version != PX_PHYSICS_VERSION || &foundation != kit::g_Foundation)
        return nullptr;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(scale.length > 0.0f) || !(scale.mass > 0.0f) || !(scale.speed > 0.0f))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxCreatePhysics: the tolerance scale is not valid");
        return nullptr;
    }
    return new kit::KitPhysics(scale);
}

bool PxInitExtensions(PxPhysics&)
{
    kit::g_ExtensionsOpen = true;
    return true;
}
void PxCloseExtensions() { kit::g_ExtensionsOpen = false; }

namespace kit
{
// Bit g2 of row g1: groups g1 and g2 collide. Written by the main thread's set-up, read by the
// scenes' filtering.
std::atomic<PxU32> g_GroupCollision[32] = {};
std::once_flag g_GroupCollisionInit;
// Fills the table once, on first use by either the setter or the getter. Static storage starts at
// zero, which would mean that no groups collide, and a later fill would wipe out flags already
// set.
void InitGroupCollision()
{
    std::call_once(g_GroupCollisionInit, [] {
        for (std::atomic<PxU32>& row : g_GroupCollision)
            row.store(0xFFFFFFFFu, std::memory_order_relaxed);
    });
}
} // namespace kit

void PxSetGroupCollisionFlag(PxU32 group1, PxU32 group2, bool enable)
{
    if (group1 >= 32 || group2 >= 32)
        return;
    kit::InitGroupCollision();
    if (enable)
    {
        // Both halves are written so the table stays symmetric: for groups 3 and 5, bit 5 of row 3
        // and bit 3 of row 5. The getter reads one row only and relies on this. The two updates
        // are separate atomic operations, so a concurrent reader may see one before the other.
        kit::g_GroupCollision[group1].fetch_or(1u << group2);
        kit::g_GroupCollision[group2].fetch_or(1u << group1);
    }
    else
    {
        kit::g_GroupCollision[group1].fetch_and(~(1u << group2));
        kit::g_GroupCollision[group2].fetch_and(~(1u << group1));
    }
}

bool PxGetGroupCollisionFlag(PxU32 group1, PxU32 group2)
{
    if (group1 >= 32 || group2 >= 32)
        return false;
    kit::InitGroupCollision();
    return (kit::g_GroupCollision[group1].load() & (1u << group2)) != 0;
}

PxU32 PxDefaultSimulationFilterShader(PxU32 attributes0, PxFilterData data0, PxU32 attributes1, PxFilterData data1, PxU32& pairFlags)
{
    // Tested before the groups, so triggers report touches whatever the table says.
    if ((attributes0 & kPxFilterObjectTrigger) != 0 || (attributes1 & kPxFilterObjectTrigger) != 0)
    {
        pairFlags = PxPairFlag::eTRIGGER_DEFAULT;
        return PxFilterFlag::eDEFAULT;
    }
    // The mask keeps the group within the table: a word0 of 35 means group 3. On suppression
    // pairFlags is left as the caller passed it.
    if (!PxGetGroupCollisionFlag(data0.word0 & 31u, data1.word0 & 31u))
        return PxFilterFlag::eSUPPRESS;
    pairFlags = PxPairFlag::eCONTACT_DEFAULT;
    return PxFilterFlag::eDEFAULT;
}

PxFoundationSetAside::PxFoundationSetAside()
    : m_Foundation(kit::g_Foundation), m_ExtensionsOpen(kit::g_ExtensionsOpen)
{
    kit::g_Foundation = nullptr;
    kit::g_ExtensionsOpen = false;
}

PxFoundationSetAside::~PxFoundationSetAside()
{
    // The cast from void* is valid because the constructor stored a KitFoundation pointer, not a
    // base class pointer.
    kit::g_Foundation = static_cast<kit::KitFoundation*>(m_Foundation);
    kit::g_ExtensionsOpen = m_ExtensionsOpen;
    // A test's foundation, released, took Bullet's allocator with it.
    if (kit::g_Foundation != nullptr)
        btAlignedAllocSetCustomAligned(kit::BulletAlignedAlloc, kit::BulletFree);
}

} // namespace physx
