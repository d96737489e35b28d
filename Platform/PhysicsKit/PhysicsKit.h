// The physics kit: rigid-body scenes, shapes, materials, scene queries and mesh cooking, the
// kit the 3D physics is written against. Over Bullet (single precision); nothing of Bullet
// shows here. A scene simulates on the caller's CPU dispatcher (one task per step) and
// delivers every contact and trigger callback inside the blocking fetchResults, on the thread
// that calls it. Everything else: one thread at a time, never during a step.
//
// Done here: static and dynamic actors (kinematic targets, damping, sleeping, CCD, solver
// counts), exclusive shapes of six geometries with flags, filter data and offsets, materials
// with combine modes, a per-shape-pair filter shader, touch found / persists / lost from a
// per-step diff, trigger found / lost, raycast / sweep / overlap with pre- and post-filter
// and any-hit, cooking of triangle and convex meshes to streams, height fields.
// Joints (fixed, revolute, distance, six-DoF) over Bullet constraints, breaking on impulse, the
// character controller manager with capsule controllers (our sweep and slide), batched ray casts
// and no-drive vehicles (ours), position-based cloth (ours) in scenes of its own.
// Not done here: articulations, particles, GPU work; the visual debugger receives cameras only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace physx
{
typedef float PxReal;
typedef uint32_t PxU32;

// ---- Maths -----------------------------------------------------------------------------------
struct PxVec3
{
    float x, y, z;
    PxVec3() : x(0.0f), y(0.0f), z(0.0f) {}
    PxVec3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    PxVec3 operator+(const PxVec3& o) const { return PxVec3(x + o.x, y + o.y, z + o.z); }
    PxVec3 operator-(const PxVec3& o) const { return PxVec3(x - o.x, y - o.y, z - o.z); }
    PxVec3 operator-() const { return PxVec3(-x, -y, -z); }
    PxVec3 operator*(float s) const { return PxVec3(x * s, y * s, z * s); }
    float dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const { return PxVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x); }
    float magnitude() const;
    bool isFinite() const;
};

struct PxQuat
{
    float x, y, z, w;
    PxQuat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    PxQuat(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    PxQuat operator*(const PxQuat& q) const
    {
        return PxQuat(w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z, w * q.z + z * q.w + x * q.y - y * q.x,
                      w * q.w - x * q.x - y * q.y - z * q.z);
    }
    PxQuat getConjugate() const { return PxQuat(-x, -y, -z, w); }
    // Inline: every query and pose product turns vectors, often several times a shape.
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 u(x, y, z);
        const PxVec3 t = u.cross(v) * 2.0f;
        return v + t * w + u.cross(t);
    }
    PxVec3 rotateInv(const PxVec3& v) const { return getConjugate().rotate(v); }
    bool isFinite() const;
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    PxTransform() {}
    explicit PxTransform(const PxVec3& position) : p(position) {}
    PxTransform(const PxVec3& position, const PxQuat& rotation) : q(rotation), p(position) {}
    PxTransform operator*(const PxTransform& x) const { return PxTransform(q.rotate(x.p) + p, q * x.q); }
    PxTransform getInverse() const { return PxTransform(q.rotateInv(-p), q.getConjugate()); }
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    bool isValid() const { return p.isFinite() && q.isFinite(); }
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
};

// ---- Errors, memory, tasks -----------------------------------------------------------------
namespace PxErrorCode
{
enum Enum
{
    eNO_ERROR = 0,
    eDEBUG_INFO = 1,
    eDEBUG_WARNING = 2,
    eINVALID_PARAMETER = 4,
    eINVALID_OPERATION = 8,
    eOUT_OF_MEMORY = 16,
    eINTERNAL_ERROR = 32,
    eABORT = 64,
    ePERF_WARNING = 128,
    eMASK_ALL = -1
};
}

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

// Every block the kit and Bullet use comes from here; blocks are 16-byte aligned.
class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxTaskManager;
// A unit of kit work. The dispatcher runs it, then calls release().
class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void release() = 0;
    virtual void addReference() {}
    virtual void removeReference() {}
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
};

class PxCpuDispatcher
{
public:
    virtual ~PxCpuDispatcher() = default;
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
};

class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : mDispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return mDispatcher; }
    void setCpuDispatcher(PxCpuDispatcher* dispatcher) { mDispatcher = dispatcher; }

private:
    PxCpuDispatcher* mDispatcher;
};

// A task submitted when its last reference goes; on release it drops its continuation's. The
// continuation is atomic: a task that signals its waiter from run may be bound again by that
// waiter while its release still reads the old binding.
class PxLightCpuTask : public PxBaseTask
{
public:
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
    {
        mTm = &tm;
        mRefCount.store(1);
        mCont.store(continuation);
        if (continuation != nullptr)
            continuation->addReference();
    }
    PxBaseTask* getContinuation() const { return mCont.load(); }
    void addReference() override { mRefCount.fetch_add(1); }
    void removeReference() override;
    int32_t getReference() const { return mRefCount.load(); }
    void release() override
    {
        if (PxBaseTask* continuation = mCont.load())
            continuation->removeReference();
    }

protected:
    std::atomic<PxBaseTask*> mCont{ nullptr };
    std::atomic<int32_t> mRefCount{ 0 };
};

// ---- Streams --------------------------------------------------------------------------------
class PxInputStream
{
public:
    virtual ~PxInputStream() = default;
    // Copies up to count bytes; returns how many it copied.
    virtual PxU32 read(void* dest, PxU32 count) = 0;
};
class PxOutputStream
{
public:
    virtual ~PxOutputStream() = default;
    virtual PxU32 write(const void* src, PxU32 count) = 0;
};

// ---- Filtering ------------------------------------------------------------------------------
struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
};

namespace PxPairFlag
{
enum Enum : PxU32
{
    eSOLVE_CONTACT = 1,
    eMODIFY_CONTACTS = 2,
    eNOTIFY_TOUCH_FOUND = 4,
    eNOTIFY_TOUCH_PERSISTS = 8,
    eNOTIFY_TOUCH_LOST = 16,
    eNOTIFY_TOUCH_CCD = 32,
    eNOTIFY_CONTACT_POINTS = 0x200,
    eDETECT_DISCRETE_CONTACT = 0x400,
    eDETECT_CCD_CONTACT = 0x800,
    eCONTACT_DEFAULT = eSOLVE_CONTACT | eDETECT_DISCRETE_CONTACT,
    eTRIGGER_DEFAULT = eNOTIFY_TOUCH_FOUND | eNOTIFY_TOUCH_LOST | eDETECT_DISCRETE_CONTACT,
};
}
namespace PxFilterFlag
{
enum Enum : PxU32
{
    eDEFAULT = 0,
    eKILL = 1,
    eSUPPRESS = 2,
};
}
// Attributes the kit hands the filter shader: bit 0 the shape is a trigger.
enum : PxU32
{
    kPxFilterObjectTrigger = 1
};
// Decides a shape pair: returns filter flags (eKILL / eSUPPRESS drop the pair), fills pairFlags.
typedef PxU32 (*PxSimulationFilterShader)(PxU32 attributes0, PxFilterData data0, PxU32 attributes1, PxFilterData data1, PxU32& pairFlags);

// The extensions' filter shader, by collision group: a pair with a trigger reports touches
// (eTRIGGER_DEFAULT); any other pair collides (eCONTACT_DEFAULT) unless the group collision
// table says its two groups do not, which suppresses it. A shape's group is bits 0-4 of its
// simulation filter data's word0; the table is process-wide and starts all true.
PxU32 PxDefaultSimulationFilterShader(PxU32 attributes0, PxFilterData data0, PxU32 attributes1, PxFilterData data1, PxU32& pairFlags);
void PxSetGroupCollisionFlag(PxU32 group1, PxU32 group2, bool enable);
bool PxGetGroupCollisionFlag(PxU32 group1, PxU32 group2);

// ---- Materials and geometry -----------------------------------------------------------------
namespace PxCombineMode
{
enum Enum
{
    eAVERAGE = 0,
    eMIN = 1,
    eMULTIPLY = 2,
    eMAX = 3
};
}

class PxMaterial
{
public:
    virtual void release() = 0;
    virtual void setDynamicFriction(float value) = 0;
    virtual void setStaticFriction(float value) = 0;
    virtual void setRestitution(float value) = 0;
    virtual void setFrictionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual void setRestitutionCombineMode(PxCombineMode::Enum mode) = 0;
    virtual float getDynamicFriction() const = 0;
    virtual float getStaticFriction() const = 0;
    virtual float getRestitution() const = 0;
    virtual PxCombineMode::Enum getFrictionCombineMode() const = 0;
    virtual PxCombineMode::Enum getRestitutionCombineMode() const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxMaterial() = default;
};

// Combines two values the way a pair of materials asks (the larger mode of the two wins).
float PxCombineMaterialValues(float a, PxCombineMode::Enum modeA, float b, PxCombineMode::Enum modeB);

// What every kit mesh and height field is: released through one call whatever its kind.
class PxBase
{
public:
    virtual void release() = 0;

protected:
    virtual ~PxBase() = default;
};

class PxConvexMesh : public PxBase
{
public:
    virtual PxU32 getNbVertices() const = 0;
    virtual const PxVec3* getVertices() const = 0;

protected:
    virtual ~PxConvexMesh() = default;
};
class PxTriangleMesh : public PxBase
{
public:
    virtual PxU32 getNbVertices() const = 0;
    virtual PxU32 getNbTriangles() const = 0;
    // For each triangle of the kit mesh, the index of the triangle it was cooked from.
    virtual const PxU32* getTrianglesRemap() const = 0;

protected:
    virtual ~PxTriangleMesh() = default;
};
namespace PxHeightFieldFormat
{
enum Enum
{
    // A 32-bit sample: the signed 16-bit height, then the material index with the tessellation
    // bit (0x80) and a second material byte; the kit keeps the heights only.
    eS16_TM = 1
};
}
// Items stride bytes apart from data.
struct PxStridedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
};
struct PxHeightFieldDesc
{
    PxU32 nbRows = 0;    // samples along x
    PxU32 nbColumns = 0; // samples along z
    PxHeightFieldFormat::Enum format = PxHeightFieldFormat::eS16_TM;
    // Row-major (x * nbColumns + z); each item starts with its signed 16-bit height (a stride
    // of 2 packs bare heights). The thickness and the convex edge threshold are kept but not
    // modelled; no flags are defined.
    PxStridedData samples;
    float thickness = -1.0f;
    float convexEdgeThreshold = 0.0f;
    PxU32 flags = 0;
};
class PxHeightField : public PxBase
{
public:
    virtual PxU32 getNbRows() const = 0;
    virtual PxU32 getNbColumns() const = 0;
    virtual int16_t getSample(PxU32 row, PxU32 column) const = 0;

protected:
    virtual ~PxHeightField() = default;
};

namespace PxGeometryType
{
enum Enum
{
    eSPHERE = 0,
    ePLANE = 1,
    eCAPSULE = 2,
    eBOX = 3,
    eCONVEXMESH = 4,
    eTRIANGLEMESH = 5,
    eHEIGHTFIELD = 6,
    eINVALID = -1
};
}

struct PxMeshScale
{
    PxVec3 scale{ 1.0f, 1.0f, 1.0f };
    PxQuat rotation;
    PxMeshScale() = default;
    PxMeshScale(const PxVec3& s, const PxQuat& r) : scale(s), rotation(r) {}
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType::Enum type) : mType(type) {}
    PxGeometryType::Enum mType;
};
class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(float r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    float radius = 0.0f;
};
// Along the local X axis: two half spheres halfHeight either side of the centre.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(float r, float h) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(h) {}
    float radius = 0.0f;
    float halfHeight = 0.0f;
};
class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& h) : PxGeometry(PxGeometryType::eBOX), halfExtents(h) {}
    PxVec3 halfExtents;
};
class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    PxConvexMeshGeometry(PxConvexMesh* mesh, const PxMeshScale& s) : PxGeometry(PxGeometryType::eCONVEXMESH), scale(s), convexMesh(mesh) {}
    PxMeshScale scale;
    PxConvexMesh* convexMesh = nullptr;
};
class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    PxTriangleMeshGeometry(PxTriangleMesh* mesh, const PxMeshScale& s) : PxGeometry(PxGeometryType::eTRIANGLEMESH), scale(s), triangleMesh(mesh) {}
    PxMeshScale scale;
    PxU32 meshFlags = 0;
    PxTriangleMesh* triangleMesh = nullptr;
};
// Sample (row, column) lies at (row x rowScale, sample x heightScale, column x columnScale) in
// the shape's frame; each cell is split along its (row, column)-(row+1, column+1) diagonal.
class PxHeightFieldGeometry : public PxGeometry
{
public:
    PxHeightFieldGeometry() : PxGeometry(PxGeometryType::eHEIGHTFIELD) {}
    PxHeightField* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
};

// Any one geometry by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() {}
    explicit PxGeometryHolder(const PxGeometry& geometry) { storeAny(geometry); }
    PxGeometryType::Enum getType() const { return any().getType(); }
    const PxGeometry& any() const { return *reinterpret_cast<const PxGeometry*>(&mStorage); }
    PxSphereGeometry& sphere() { return *reinterpret_cast<PxSphereGeometry*>(&mStorage); }
    PxCapsuleGeometry& capsule() { return *reinterpret_cast<PxCapsuleGeometry*>(&mStorage); }
    PxBoxGeometry& box() { return *reinterpret_cast<PxBoxGeometry*>(&mStorage); }
    PxConvexMeshGeometry& convexMesh() { return *reinterpret_cast<PxConvexMeshGeometry*>(&mStorage); }
    PxTriangleMeshGeometry& triangleMesh() { return *reinterpret_cast<PxTriangleMeshGeometry*>(&mStorage); }
    PxHeightFieldGeometry& heightField() { return *reinterpret_cast<PxHeightFieldGeometry*>(&mStorage); }
    const PxSphereGeometry& sphere() const { return *reinterpret_cast<const PxSphereGeometry*>(&mStorage); }
    const PxCapsuleGeometry& capsule() const { return *reinterpret_cast<const PxCapsuleGeometry*>(&mStorage); }
    const PxBoxGeometry& box() const { return *reinterpret_cast<const PxBoxGeometry*>(&mStorage); }
    const PxConvexMeshGeometry& convexMesh() const { return *reinterpret_cast<const PxConvexMeshGeometry*>(&mStorage); }
    const PxTriangleMeshGeometry& triangleMesh() const { return *reinterpret_cast<const PxTriangleMeshGeometry*>(&mStorage); }
    const PxHeightFieldGeometry& heightField() const { return *reinterpret_cast<const PxHeightFieldGeometry*>(&mStorage); }
    // Copies by the geometry's own type. Kept out of line: inlined where the caller's static type
    // is known, the compiler judges the other types' copies (never taken) as reads past the object.
    [[gnu::noinline]] void storeAny(const PxGeometry& geometry);

private:
    alignas(8) unsigned char mStorage[64] = {};
};

// ---- Actors and shapes ----------------------------------------------------------------------
namespace PxShapeFlag
{
enum Enum : PxU32
{
    eSIMULATION_SHAPE = 1,
    eSCENE_QUERY_SHAPE = 2,
    eTRIGGER_SHAPE = 4,
    eVISUALIZATION = 8,
};
}
namespace PxActorType
{
enum Enum
{
    eRIGID_STATIC = 0,
    eRIGID_DYNAMIC = 1,
    eCLOTH = 5,
};
}
namespace PxActorTypeFlag
{
enum Enum : PxU32
{
    eRIGID_STATIC = 1,
    eRIGID_DYNAMIC = 2,
    eCLOTH = 32,
};
}
namespace PxActorFlag
{
enum Enum : PxU32
{
    eDISABLE_GRAVITY = 2,
};
}
namespace PxRigidBodyFlag
{
enum Enum : PxU32
{
    eKINEMATIC = 1,
    eENABLE_CCD = 4,
};
}
namespace PxForceMode
{
enum Enum
{
    eFORCE = 0,
    eIMPULSE = 1,
    eVELOCITY_CHANGE = 2,
    eACCELERATION = 3,
};
}

class PxScene;
class PxPhysics;
class PxRigidActor;

class PxShape
{
public:
    virtual PxRigidActor* getActor() const = 0;
    virtual PxU32 getFlags() const = 0;
    virtual void setFlags(PxU32 flags) = 0;
    virtual PxFilterData getSimulationFilterData() const = 0;
    // Setting it (even to the same value) makes the kit filter the shape's pairs again.
    virtual void setSimulationFilterData(const PxFilterData& data) = 0;
    virtual PxFilterData getQueryFilterData() const = 0;
    virtual void setQueryFilterData(const PxFilterData& data) = 0;
    virtual PxGeometryType::Enum getGeometryType() const = 0;
    virtual PxGeometryHolder getGeometry() const = 0;
    virtual bool getBoxGeometry(PxBoxGeometry& out) const = 0;
    virtual bool getSphereGeometry(PxSphereGeometry& out) const = 0;
    virtual bool getCapsuleGeometry(PxCapsuleGeometry& out) const = 0;
    virtual bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const = 0;
    virtual bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const = 0;
    // The same geometry type only.
    virtual void setGeometry(const PxGeometry& geometry) = 0;
    virtual PxTransform getLocalPose() const = 0;
    virtual void setLocalPose(const PxTransform& pose) = 0;
    virtual void setMaterials(PxMaterial* const* materials, uint16_t count) = 0;
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const = 0;
    virtual void setContactOffset(float offset) = 0;
    virtual float getContactOffset() const = 0;
    virtual void setRestOffset(float offset) = 0;
    virtual float getRestOffset() const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxShape() = default;
};

class PxActor
{
public:
    virtual PxActorType::Enum getType() const = 0;
    virtual PxScene* getScene() const = 0;
    // Removes the actor from its scene and frees it with its shapes.
    virtual void release() = 0;
    void* userData = nullptr;

protected:
    virtual ~PxActor() = default;
};

class PxRigidActor : public PxActor
{
public:
    virtual PxTransform getGlobalPose() const = 0;
    virtual void setGlobalPose(const PxTransform& pose, bool autowake = true) = 0;
    // An exclusive shape; null when the geometry is not valid.
    virtual PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, uint16_t materialCount, PxU32 flags) = 0;
    virtual void detachShape(PxShape& shape, bool wakeOnLostTouch = true) = 0;
    virtual PxU32 getNbShapes() const = 0;
    virtual PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start = 0) const = 0;
};

class PxRigidStatic : public PxRigidActor
{
};

class PxRigidBody : public PxRigidActor
{
public:
    virtual void setMass(float mass) = 0;
    virtual float getMass() const = 0;
    virtual void setMassSpaceInertiaTensor(const PxVec3& inertia) = 0;
    virtual PxVec3 getMassSpaceInertiaTensor() const = 0;
    virtual void setCMassLocalPose(const PxTransform& pose) = 0;
    virtual PxTransform getCMassLocalPose() const = 0;
    virtual PxVec3 getLinearVelocity() const = 0;
    virtual void setLinearVelocity(const PxVec3& v, bool autowake = true) = 0;
    virtual PxVec3 getAngularVelocity() const = 0;
    virtual void setAngularVelocity(const PxVec3& w, bool autowake = true) = 0;
    virtual void setLinearDamping(float damping) = 0;
    virtual float getLinearDamping() const = 0;
    virtual void setAngularDamping(float damping) = 0;
    virtual float getAngularDamping() const = 0;
    virtual void setMaxAngularVelocity(float value) = 0;
    virtual float getMaxAngularVelocity() const = 0;
    virtual void setMaxDepenetrationVelocity(float value) = 0;
    virtual float getMaxDepenetrationVelocity() const = 0;
    virtual void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) = 0;
    virtual void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) = 0;
    virtual PxU32 getRigidBodyFlags() const = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual PxU32 getActorFlags() const = 0;
};

class PxRigidDynamic : public PxRigidBody
{
public:
    virtual bool isSleeping() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
    virtual void setSleepThreshold(float threshold) = 0;
    virtual float getSleepThreshold() const = 0;
    virtual void setSolverIterationCounts(PxU32 position, PxU32 velocity = 1) = 0;
    virtual void getSolverIterationCounts(PxU32& position, PxU32& velocity) const = 0;
    virtual void setKinematicTarget(const PxTransform& target) = 0;
    virtual bool getKinematicTarget(PxTransform& target) const = 0;
};

namespace PxRigidBodyExt
{
// Mass, centre of mass (computed unless a local position is given) and inertia from the body's
// shapes that simulate (all shapes when includeNonSimShapes), densities equal.
bool setMassAndUpdateInertia(PxRigidBody& body, float mass, const PxVec3* massLocalPose = nullptr, bool includeNonSimShapes = false);
void addLocalForceAtLocalPos(PxRigidBody& body, const PxVec3& force, const PxVec3& position, PxForceMode::Enum mode = PxForceMode::eFORCE,
                             bool wakeup = true);
} // namespace PxRigidBodyExt

// ---- Simulation events ----------------------------------------------------------------------
struct PxContactPairPoint
{
    PxVec3 position;
    float separation;
    PxVec3 normal; // points from the second shape towards the first
    PxU32 internalFaceIndex0, internalFaceIndex1;
    PxVec3 impulse;
};

namespace PxContactPairFlag
{
enum Enum : uint16_t
{
    eREMOVED_SHAPE_0 = 1,
    eREMOVED_SHAPE_1 = 2,
    eINTERNAL_HAS_IMPULSES = 4,
};
}
namespace PxContactPairHeaderFlag
{
enum Enum : uint16_t
{
    eREMOVED_ACTOR_0 = 1,
    eREMOVED_ACTOR_1 = 2,
};
}
struct PxContactPair
{
    PxShape* shapes[2] = { nullptr, nullptr };
    const PxContactPairPoint* points = nullptr;
    uint16_t contactCount = 0;
    uint16_t flags = 0;
    PxU32 events = 0; // PxPairFlag touch bits
    PxU32 extractContacts(PxContactPairPoint* buffer, PxU32 capacity) const;
};
struct PxContactPairHeader
{
    PxRigidActor* actors[2] = { nullptr, nullptr };
    uint16_t flags = 0;
};

namespace PxTriggerPairFlag
{
enum Enum : uint8_t
{
    eREMOVED_SHAPE_TRIGGER = 1,
    eREMOVED_SHAPE_OTHER = 2,
};
}
// A removed shape is a key only: the kit never touches it again, neither may the receiver.
struct PxTriggerPair
{
    PxShape* triggerShape = nullptr;
    PxShape* otherShape = nullptr;
    PxU32 status = 0; // eNOTIFY_TOUCH_FOUND or eNOTIFY_TOUCH_LOST
    uint8_t flags = 0;
};

// A broken joint as the event callback receives it: externalReference is the joint's userData.
struct PxConstraintInfo
{
    void* externalReference = nullptr;
};

class PxSimulationEventCallback
{
public:
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual ~PxSimulationEventCallback() = default;
};

// ---- Queries --------------------------------------------------------------------------------
namespace PxHitFlag
{
enum Enum : PxU32
{
    ePOSITION = 1,
    eNORMAL = 2,
    eDISTANCE = 4,
    eUV = 8,
    eMESH_BOTH_SIDES = 0x80,
    eDEFAULT = ePOSITION | eNORMAL | eDISTANCE,
};
}
namespace PxQueryFlag
{
enum Enum : PxU32
{
    eSTATIC = 1,
    eDYNAMIC = 2,
    ePREFILTER = 4,
    ePOSTFILTER = 8,
    eANY_HIT = 16,
    eNO_BLOCK = 32,
};
}
namespace PxQueryHitType
{
enum Enum
{
    eNONE = 0,
    eTOUCH = 1,
    eBLOCK = 2,
};
}

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    PxU32 faceIndex = 0xFFFFFFFFu;
};
struct PxLocationHit : PxQueryHit
{
    PxU32 flags = 0;
    PxVec3 position;
    PxVec3 normal;
    float distance = 0.0f;
};
struct PxRaycastHit : PxLocationHit
{
    float u = 0.0f, v = 0.0f;
};
typedef PxLocationHit PxSweepHit;
typedef PxQueryHit PxOverlapHit;

struct PxQueryFilterData
{
    PxFilterData data;
    PxU32 flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& d, PxU32 f) : data(d), flags(f) {}
    explicit PxQueryFilterData(PxU32 f) : flags(f) {}
};

class PxQueryFilterCallback
{
public:
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor, PxU32& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() = default;
};

// Receives a query's hits: the closest blocking hit, and touches in batches of the buffer's
// size (processTouches returns false to stop the query).
template<class HitType>
struct PxHitCallback
{
    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
    PxHitCallback(HitType* buffer, PxU32 size) : touches(buffer), maxNbTouches(size) {}
    virtual ~PxHitCallback() = default;
    virtual bool processTouches(const HitType* buffer, PxU32 count) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }
};
template<class HitType, PxU32 N = 1>
struct PxHitBuffer : PxHitCallback<HitType>
{
    HitType storage[N];
    PxHitBuffer() : PxHitCallback<HitType>(storage, N) {}
    bool processTouches(const HitType*, PxU32) override { return false; }
};
typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxSweepHit> PxSweepCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxSweepHit> PxSweepBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

namespace PxGeometryQuery
{
// The world box of a geometry at a pose, its extents scaled by inflation.
PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, float inflation = 1.01f);
// The ray against one geometry; returns the number of hits written (0 or 1).
PxU32 raycast(const PxVec3& origin, const PxVec3& unitDir, const PxGeometry& geometry, const PxTransform& pose, float maxDist, PxU32 hitFlags,
              PxU32 maxHits, PxRaycastHit* rayHits, bool anyHit = false);
} // namespace PxGeometryQuery


// ---- Joints ---------------------------------------------------------------------------------
// A joint ties actor 0 to actor 1 (null: the world) at two local frames (relative to each
// actor's pose, or to the world for a null actor). It simulates while each non-null actor is a
// dynamic actor in a scene with simulating shapes or a static actor. After every step whose
// impulse exceeds the break force (or torque) x the step, the kit flags it eBROKEN, stops
// simulating it and reports it to the scene's event callback inside fetchResults. Releasing an
// actor takes it out of its joints' slots; such a joint stays inert until new actors are set.
namespace PxJointActorIndex
{
enum Enum
{
    eACTOR0 = 0,
    eACTOR1 = 1,
};
}
namespace PxConstraintFlag
{
enum Enum : PxU32
{
    eBROKEN = 1,
    ePROJECT_TO_ACTOR0 = 2,
    ePROJECT_TO_ACTOR1 = 4,
    ePROJECTION = 6,
    eCOLLISION_ENABLED = 8,
    eVISUALIZATION = 32,
    eDISABLE_PREPROCESSING = 512,
};
}

class PxConstraint
{
public:
    // The force and torque of the last step (its impulse over the step), on actor 0.
    virtual void getForce(PxVec3& linear, PxVec3& angular) const = 0;
    virtual PxU32 getFlags() const = 0;
    virtual void setMinResponseThreshold(float threshold) = 0;
    virtual float getMinResponseThreshold() const = 0;

protected:
    virtual ~PxConstraint() = default;
};

class PxJoint
{
public:
    virtual void release() = 0;
    virtual void setActors(PxRigidActor* actor0, PxRigidActor* actor1) = 0;
    virtual void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const = 0;
    virtual void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose) = 0;
    virtual PxTransform getLocalPose(PxJointActorIndex::Enum actor) const = 0;
    virtual void setBreakForce(float force, float torque) = 0;
    virtual void getBreakForce(float& force, float& torque) const = 0;
    virtual void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) = 0;
    virtual PxU32 getConstraintFlags() const = 0;
    virtual PxConstraint* getConstraint() const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxJoint() = default;
};

struct PxJointLimitParameters
{
    float restitution = 0.0f;
    float bounceThreshold = 0.0f;
    float stiffness = 0.0f;
    float damping = 0.0f;
    float contactDistance = 0.0f;
};
struct PxJointLinearLimit : PxJointLimitParameters
{
    float value = 3.4028235e38f;
    PxJointLinearLimit() = default;
    PxJointLinearLimit(float extent, float distance) : value(extent) { contactDistance = distance; }
};
struct PxJointAngularLimitPair : PxJointLimitParameters
{
    float upper = 1.5707964f, lower = -1.5707964f;
    PxJointAngularLimitPair() = default;
    PxJointAngularLimitPair(float lowerLimit, float upperLimit, float distance = -1.0f) : upper(upperLimit), lower(lowerLimit)
    {
        contactDistance = distance >= 0.0f ? distance : 0.01f;
    }
};
struct PxJointLimitCone : PxJointLimitParameters
{
    float yAngle = 1.5707964f, zAngle = 1.5707964f;
    PxJointLimitCone() = default;
    PxJointLimitCone(float y, float z, float distance = -1.0f) : yAngle(y), zAngle(z) { contactDistance = distance >= 0.0f ? distance : 0.01f; }
};

class PxFixedJoint : public PxJoint
{
};

namespace PxRevoluteJointFlag
{
enum Enum : PxU32
{
    eLIMIT_ENABLED = 1,
    eDRIVE_ENABLED = 2,
    eDRIVE_FREESPIN = 4,
};
}
// Turns about the x axis of the frames.
class PxRevoluteJoint : public PxJoint
{
public:
    virtual void setLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getLimit() const = 0;
    virtual void setDriveVelocity(float velocity) = 0;
    virtual float getDriveVelocity() const = 0;
    virtual void setDriveForceLimit(float limit) = 0;
    virtual float getDriveForceLimit() const = 0;
    virtual void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) = 0;
    virtual PxU32 getRevoluteJointFlags() const = 0;
};

namespace PxDistanceJointFlag
{
enum Enum : PxU32
{
    eMAX_DISTANCE_ENABLED = 2,
    eMIN_DISTANCE_ENABLED = 4,
    eSPRING_ENABLED = 8,
};
}
class PxDistanceJoint : public PxJoint
{
public:
    virtual void setMinDistance(float distance) = 0;
    virtual float getMinDistance() const = 0;
    virtual void setMaxDistance(float distance) = 0;
    virtual float getMaxDistance() const = 0;
    virtual void setStiffness(float stiffness) = 0;
    virtual float getStiffness() const = 0;
    virtual void setDamping(float damping) = 0;
    virtual float getDamping() const = 0;
    virtual void setTolerance(float tolerance) = 0;
    virtual float getTolerance() const = 0;
    virtual void setDistanceJointFlags(PxU32 flags) = 0;
    virtual PxU32 getDistanceJointFlags() const = 0;
};

namespace PxD6Axis
{
enum Enum
{
    eX = 0,
    eY = 1,
    eZ = 2,
    eTWIST = 3,
    eSWING1 = 4,
    eSWING2 = 5,
    eCOUNT = 6
};
}
namespace PxD6Motion
{
enum Enum
{
    eLOCKED = 0,
    eLIMITED = 1,
    eFREE = 2,
};
}
namespace PxD6Drive
{
enum Enum
{
    eX = 0,
    eY = 1,
    eZ = 2,
    eSWING = 3,
    eTWIST = 4,
    eSLERP = 5,
    eCOUNT = 6
};
}
struct PxD6JointDrive
{
    float stiffness = 0.0f;
    float damping = 0.0f;
    float forceLimit = 3.4028235e38f;
    PxU32 flags = 0;
    PxD6JointDrive() = default;
    PxD6JointDrive(float s, float d, float limit, PxU32 f = 0) : stiffness(s), damping(d), forceLimit(limit), flags(f) {}
};
// All six motions locked when made.
class PxD6Joint : public PxJoint
{
public:
    virtual void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) = 0;
    virtual PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const = 0;
    virtual void setLinearLimit(const PxJointLinearLimit& limit) = 0;
    virtual PxJointLinearLimit getLinearLimit() const = 0;
    virtual void setTwistLimit(const PxJointAngularLimitPair& limit) = 0;
    virtual PxJointAngularLimitPair getTwistLimit() const = 0;
    virtual void setSwingLimit(const PxJointLimitCone& limit) = 0;
    virtual PxJointLimitCone getSwingLimit() const = 0;
    virtual void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) = 0;
    virtual PxD6JointDrive getDrive(PxD6Drive::Enum index) const = 0;
    virtual void setDrivePosition(const PxTransform& pose) = 0;
    virtual PxTransform getDrivePosition() const = 0;
    virtual void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) = 0;
    virtual void getDriveVelocity(PxVec3& linear, PxVec3& angular) const = 0;
    virtual void setProjectionLinearTolerance(float tolerance) = 0;
    virtual float getProjectionLinearTolerance() const = 0;
    virtual void setProjectionAngularTolerance(float tolerance) = 0;
    virtual float getProjectionAngularTolerance() const = 0;
};

// Null (with an error) when both actors are null or an actor belongs to another physics object.
PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                                 const PxTransform& frame1);
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                                       const PxTransform& frame1);
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                                       const PxTransform& frame1);
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1, const PxTransform& frame1);


// Count items of stride bytes each from data (cloth meshes, cooking).
struct PxBoundedData
{
    const void* data = nullptr;
    PxU32 stride = 0;
    PxU32 count = 0;
};

// ---- Cloth ------------------------------------------------------------------------------------------
// Position-based cloth in the cloth's own frame (its global pose): particles with inverse weights
// (0 fixed), the fabric's distance phases, tethers to the fixed particles, motion constraints
// (stay inside a sphere), separation constraints (stay outside one), collision spheres and
// capsules (with virtual particles on the triangles), damping, friction, inertia scale towards
// the target pose, gravity and an external acceleration, sleeping below a speed. A scene steps
// its cloth actors after its rigid bodies, in solver-frequency sub-steps; cloth and rigid bodies
// never touch each other.
struct PxClothParticle
{
    PxVec3 pos;
    float invWeight = 0.0f;
    PxClothParticle() = default;
    PxClothParticle(const PxVec3& p, float w) : pos(p), invWeight(w) {}
};
struct PxClothParticleMotionConstraint
{
    PxVec3 pos;
    float radius = 0.0f;
};
struct PxClothParticleSeparationConstraint
{
    PxVec3 pos;
    float radius = 0.0f;
};
struct PxClothCollisionSphere
{
    PxVec3 pos;
    float radius = 0.0f;
};
namespace PxClothFabricPhaseType
{
enum Enum
{
    eINVALID = 0,
    eVERTICAL = 1,
    eHORIZONTAL = 2,
    eBENDING = 3,
    eSHEARING = 4,
    eCOUNT = 5
};
}
namespace PxClothFlag
{
enum Enum : PxU32
{
    eGPU = 1,
    eSWEPT_CONTACT = 2,
    eSCENE_COLLISION = 4,
};
}
struct PxClothStretchConfig
{
    float stiffness = 1.0f, stiffnessMultiplier = 1.0f, compressionLimit = 1.0f, stretchLimit = 1.0f;
};
struct PxClothTetherConfig
{
    float stiffness = 1.0f, stretchLimit = 1.0f;
    PxClothTetherConfig() = default;
    PxClothTetherConfig(float s, float limit) : stiffness(s), stretchLimit(limit) {}
};
struct PxClothMeshDesc
{
    PxBoundedData points;    // PxVec3 at the stride
    PxBoundedData invMasses; // float at the stride
    PxBoundedData triangles; // three indices at the stride
    PxBoundedData quads;
    PxU32 flags = 0; // PxMeshFlag::e16_BIT_INDICES for 16-bit indices
};
// Distance constraints by phase: stretch along gravity (vertical), across it (horizontal), and
// bending between the far corners of triangles sharing an edge; tethers from each free particle
// to its nearest fixed one.
class PxClothFabric
{
public:
    virtual void release() = 0;
    virtual PxU32 getNbParticles() const = 0;
    virtual PxU32 getNbPhases() const = 0;
    virtual PxClothFabricPhaseType::Enum getPhaseType(PxU32 phase) const = 0;
    virtual PxU32 getNbConstraints(PxU32 phase) const = 0;
    virtual PxU32 getNbTethers() const = 0;

protected:
    virtual ~PxClothFabric() = default;
};
// Null for a description without points or with an index out of range.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDirection, bool useGeodesicTether);

class PxClothParticleData
{
public:
    PxClothParticle* particles = nullptr;
    PxClothParticle* previousParticles = nullptr;
    virtual void unlock() = 0;

protected:
    virtual ~PxClothParticleData() = default;
};

class PxCloth : public PxActor
{
public:
    virtual PxClothFabric* getFabric() const = 0;
    virtual PxU32 getNbParticles() const = 0;
    virtual void setParticles(const PxClothParticle* current, const PxClothParticle* previous) = 0;
    // Null when the data is locked already.
    virtual PxClothParticleData* lockParticleData() = 0;
    virtual void setMotionConstraints(const PxClothParticleMotionConstraint* constraints) = 0;
    virtual bool getMotionConstraints(PxClothParticleMotionConstraint* out) const = 0;
    virtual PxU32 getNbMotionConstraints() const = 0;
    virtual void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints) = 0;
    virtual PxU32 getNbSeparationConstraints() const = 0;
    // Copies the constraints set (getNbSeparationConstraints of them); false when none are set.
    virtual bool getSeparationConstraints(PxClothParticleSeparationConstraint* constraints) const = 0;
    virtual void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count) = 0;
    virtual PxU32 getNbCollisionSpheres() const = 0;
    virtual void addCollisionCapsule(PxU32 first, PxU32 second) = 0;
    virtual PxU32 getNbCollisionCapsules() const = 0;
    // Each virtual particle: three particle indices and a weight-table index.
    virtual void setVirtualParticles(PxU32 count, const PxU32* indices, PxU32 weightCount, const PxVec3* weights) = 0;
    virtual PxU32 getNbVirtualParticles() const = 0;
    virtual void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) = 0;
    virtual PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const = 0;
    virtual void setTetherConfig(const PxClothTetherConfig& config) = 0;
    virtual PxClothTetherConfig getTetherConfig() const = 0;
    virtual void setDampingCoefficient(const PxVec3& damping) = 0;
    virtual PxVec3 getDampingCoefficient() const = 0;
    virtual void setFrictionCoefficient(float friction) = 0;
    virtual float getFrictionCoefficient() const = 0;
    virtual void setCollisionMassScale(float scale) = 0;
    virtual float getCollisionMassScale() const = 0;
    virtual void setLinearInertiaScale(const PxVec3& scale) = 0;
    virtual void setAngularInertiaScale(const PxVec3& scale) = 0;
    virtual void setExternalAcceleration(const PxVec3& acceleration) = 0;
    virtual PxVec3 getExternalAcceleration() const = 0;
    virtual void setSolverFrequency(float frequency) = 0;
    virtual float getSolverFrequency() const = 0;
    virtual void setSleepLinearVelocity(float threshold) = 0;
    virtual float getSleepLinearVelocity() const = 0;
    virtual bool isSleeping() const = 0;
    virtual void wakeUp() = 0;
    virtual void putToSleep() = 0;
    virtual void setClothFlag(PxClothFlag::Enum flag, bool value) = 0;
    virtual PxU32 getClothFlags() const = 0;
    virtual void setActorFlag(PxActorFlag::Enum flag, bool value) = 0;
    virtual PxU32 getActorFlags() const = 0;
    virtual void setGlobalPose(const PxTransform& pose) = 0;
    virtual PxTransform getGlobalPose() const = 0;
    // The pose the cloth's frame moves to over the next step.
    virtual void setTargetPose(const PxTransform& pose) = 0;
    virtual void clearInterpolation() = 0;
    virtual PxBounds3 getWorldBounds(float inflation = 1.01f) const = 0;
};

// ---- Scene ----------------------------------------------------------------------------------
namespace PxSceneFlag
{
enum Enum : PxU32
{
    eENABLE_CCD = 1,
    eADAPTIVE_FORCE = 2,
    eENABLE_PCM = 4,
};
}

// How contact friction is solved: one anchor per contact patch (the default) or per point.
namespace PxFrictionType
{
enum Enum : PxU32
{
    ePATCH = 0,
    eONE_DIRECTIONAL = 1,
    eTWO_DIRECTIONAL = 2,
};
}

// The structure a scene keeps its static or its dynamic shapes in for the broad phase and the
// queries.
namespace PxPruningStructureType
{
enum Enum : PxU32
{
    eNONE = 0,
    eDYNAMIC_AABB_TREE = 1,
    eSTATIC_AABB_TREE = 2,
};
}

struct PxTolerancesScale
{
    float length = 1.0f;
    float mass = 1000.0f;
    float speed = 10.0f;
};

struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale);
    PxVec3 gravity;
    PxSimulationFilterShader filterShader = nullptr;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    PxU32 flags = 0;
    float bounceThresholdVelocity;
    float meshContactMargin;
    float contactCorrelationDistance;
    float frictionOffsetThreshold;
    PxFrictionType::Enum frictionType = PxFrictionType::ePATCH;
    PxPruningStructureType::Enum staticStructure = PxPruningStructureType::eDYNAMIC_AABB_TREE;
    PxPruningStructureType::Enum dynamicStructure = PxPruningStructureType::eDYNAMIC_AABB_TREE;
    PxU32 dynamicTreeRebuildRateHint = 100; // steps over which a dynamic tree is rebuilt
    PxU32 solverBatchSize = 32;
    PxU32 maxNbContactDataBlocks = 65536;
    PxU32 contactReportStreamBufferSize = 8192;
    PxU32 ccdMaxPasses = 1;
    float wakeCounterResetValue = 0.4f;
    PxBounds3 sanityBounds;
    bool isValid() const;
};

struct PxSimulationStatistics
{
    PxU32 nbDynamicBodies = 0; // rigid dynamic actors in the scene, kinematic ones too
    PxU32 nbStaticBodies = 0;
};

class PxScene
{
public:
    virtual void release() = 0;
    virtual void addActor(PxActor& actor) = 0;
    virtual void removeActor(PxActor& actor, bool wakeOnLostTouch = true) = 0;
    virtual void setGravity(const PxVec3& gravity) = 0;
    virtual PxVec3 getGravity() const = 0;
    virtual void setBounceThresholdVelocity(float velocity) = 0;
    virtual float getBounceThresholdVelocity() const = 0;
    virtual void setSimulationEventCallback(PxSimulationEventCallback* callback) = 0;
    virtual PxSimulationEventCallback* getSimulationEventCallback() const = 0;
    virtual PxU32 getNbActors(PxU32 typeFlags) const = 0;
    // The actors of the types, in the order they were added (rigid actors first).
    virtual PxU32 getActors(PxU32 typeFlags, PxActor** buffer, PxU32 size, PxU32 start = 0) const = 0;
    virtual void getSimulationStatistics(PxSimulationStatistics& stats) const = 0;
    virtual PxU32 getFlags() const = 0;
    // The description's solver and pruning choices, as the scene was made with them. (The
    // broad phase here is always a dynamic tree; the choices are kept for those who ask.)
    virtual PxFrictionType::Enum getFrictionType() const = 0;
    virtual PxPruningStructureType::Enum getStaticStructure() const = 0;
    virtual PxPruningStructureType::Enum getDynamicStructure() const = 0;
    virtual PxU32 getDynamicTreeRebuildRateHint() const = 0;
    // Starts one step of dt on the dispatcher; the completion task (may be null) is the step's
    // continuation.
    virtual void simulate(float dt, PxBaseTask* completionTask = nullptr) = 0;
    // Waits for the step (block) and delivers its contact and trigger callbacks on this thread;
    // false when no step has finished (not blocking) or none was started.
    virtual bool fetchResults(bool block = false) = 0;
    virtual PxTaskManager* getTaskManager() const = 0;
    virtual bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hitCall, PxU32 hitFlags,
                         const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall = nullptr) const = 0;
    virtual bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance, PxSweepCallback& hitCall,
                       PxU32 hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall = nullptr,
                       float inflation = 0.0f) const = 0;
    virtual bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall, const PxQueryFilterData& filterData,
                         PxQueryFilterCallback* filterCall = nullptr) const = 0;
    // Asks the filter shader again about every pair of the actor's shapes (after their filter
    // data changed from outside the kit's knowledge): the verdicts kept for them are dropped and
    // the actor's objects are rebuilt. An actor of another scene is left alone.
    virtual void resetFiltering(PxActor& actor) = 0;
    // The filter shader the scene was made with.
    virtual PxSimulationFilterShader getFilterShader() const = 0;
    void* userData = nullptr;

protected:
    virtual ~PxScene() = default;
};


// ---- Character controllers --------------------------------------------------------------------
// A controller is a kinematic actor with one capsule (upright) in the manager's scene, moved only
// by move(): a sweep and slide in three passes (up by the step offset and any upward motion,
// sideways, down by the step taken and any downward motion). A hit whose normal is steeper than
// the slope limit blocks like a wall and is never climbed. Hits reach the report callback during
// the move, in the order found.
struct PxExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
    PxExtendedVec3() = default;
    PxExtendedVec3(double inX, double inY, double inZ) : x(inX), y(inY), z(inZ) {}
};
namespace PxControllerCollisionFlag
{
enum Enum : PxU32
{
    eCOLLISION_SIDES = 1,
    eCOLLISION_UP = 2,
    eCOLLISION_DOWN = 4,
};
}
namespace PxControllerShapeType
{
enum Enum
{
    eBOX = 0,
    eCAPSULE = 1,
    eFORCE_DWORD = 0x7fffffff
};
}
namespace PxControllerNonWalkableMode
{
enum Enum
{
    ePREVENT_CLIMBING = 0,
    ePREVENT_CLIMBING_AND_FORCE_SLIDING = 1,
};
}
namespace PxCapsuleClimbingMode
{
enum Enum
{
    eEASY = 0,
    eCONSTRAINED = 1,
};
}

class PxController;
struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    PxVec3 dir;
    float length = 0.0f;
};
struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xFFFFFFFFu;
};
struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};
struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};
class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

protected:
    virtual ~PxUserControllerHitReport() = default;
};
// Asked for two controllers that meet: false lets them pass through each other.
class PxControllerFilterCallback
{
public:
    virtual bool filter(const PxController& a, const PxController& b) = 0;
    virtual ~PxControllerFilterCallback() = default;
};
struct PxControllerFilters
{
    const PxFilterData* mFilterData = nullptr;
    PxQueryFilterCallback* mFilterCallback = nullptr;
    PxU32 mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    PxControllerFilterCallback* mCCTFilterCallback = nullptr;
    PxControllerFilters() = default;
    PxControllerFilters(const PxFilterData* data, PxQueryFilterCallback* callback, PxControllerFilterCallback* cct)
        : mFilterData(data), mFilterCallback(callback), mCCTFilterCallback(cct)
    {
    }
};
class PxObstacleContext;

class PxControllerDesc
{
public:
    PxExtendedVec3 position;
    PxVec3 upDirection{ 0.0f, 1.0f, 0.0f };
    float slopeLimit = 0.707f; // cosine of the steepest walkable slope
    float invisibleWallHeight = 0.0f;
    float maxJumpHeight = 0.0f;
    float contactOffset = 0.1f;
    float stepOffset = 0.5f;
    float density = 10.0f;
    float scaleCoeff = 0.8f;
    float volumeGrowth = 1.5f;
    PxUserControllerHitReport* reportCallback = nullptr;
    PxUserControllerHitReport* callback = nullptr; // deprecated: moved into reportCallback
    void* behaviorCallback = nullptr;
    PxControllerNonWalkableMode::Enum nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    PxMaterial* material = nullptr;
    bool registerDeletionListener = true;
    void* userData = nullptr;
    PxControllerShapeType::Enum getType() const { return mType; }
    virtual bool isValid() const;
    virtual ~PxControllerDesc() = default;

protected:
    explicit PxControllerDesc(PxControllerShapeType::Enum type) : mType(type) {}
    PxControllerShapeType::Enum mType;
};
class PxCapsuleControllerDesc : public PxControllerDesc
{
public:
    PxCapsuleControllerDesc() : PxControllerDesc(PxControllerShapeType::eCAPSULE) {}
    float radius = 0.0f;
    float height = 0.0f; // between the two cap centres
    PxCapsuleClimbingMode::Enum climbingMode = PxCapsuleClimbingMode::eEASY;
    bool isValid() const override;
};

class PxController
{
public:
    virtual void release() = 0;
    virtual PxControllerShapeType::Enum getType() const = 0;
    // Returns the collision flags of the move.
    virtual PxU32 move(const PxVec3& disp, float minDist, float elapsedTime, const PxControllerFilters& filters,
                       const PxObstacleContext* obstacles = nullptr) = 0;
    virtual bool setPosition(const PxExtendedVec3& position) = 0;
    virtual const PxExtendedVec3& getPosition() const = 0;
    virtual PxRigidDynamic* getActor() const = 0;
    virtual void setStepOffset(float offset) = 0;
    virtual float getStepOffset() const = 0;
    virtual float getContactOffset() const = 0;
    virtual float getSlopeLimit() const = 0;
    virtual void invalidateCache() = 0;
    void* userData = nullptr;

protected:
    virtual ~PxController() = default;
};
class PxCapsuleController : public PxController
{
public:
    virtual float getRadius() const = 0;
    virtual bool setRadius(float radius) = 0;
    virtual float getHeight() const = 0;
    virtual bool setHeight(float height) = 0;
};
// Owns the controllers it makes; releasing it releases them.
class PxControllerManager
{
public:
    virtual void release() = 0;
    virtual PxScene& getScene() const = 0;
    virtual PxU32 getNbControllers() const = 0;
    virtual PxController* getController(PxU32 index) = 0;
    // Null (with an error) for a descriptor that is not valid.
    virtual PxController* createController(const PxControllerDesc& desc) = 0;

protected:
    virtual ~PxControllerManager() = default;
};
PxControllerManager* PxCreateControllerManager(PxScene& scene);


// ---- Batched ray casts ----------------------------------------------------------------------------
struct PxRaycastQueryResult
{
    PxRaycastHit block;
    bool hasBlock = false;
    PxU32 nbTouches = 0;
};
// Decides a hit from the ray's filter data (query) and the shape's query filter data (object).
typedef PxQueryHitType::Enum (*PxBatchQueryPreFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData, const void* constantBlock,
                                                            PxU32 constantBlockSize, PxU32& hitFlags);
struct PxBatchQueryDesc
{
    PxU32 maxRaycasts = 0;
    PxRaycastQueryResult* raycastResults = nullptr; // maxRaycasts records
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
};
// Rays queued by raycast() run against the scene's query shapes at execute(), each result in
// the order queued; rays beyond maxRaycasts are refused with an error.
class PxBatchQuery
{
public:
    virtual void release() = 0;
    virtual void raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, const PxFilterData& filterData) = 0;
    virtual void execute() = 0;
    virtual PxU32 getNbQueued() const = 0;

protected:
    virtual ~PxBatchQuery() = default;
};
PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc);

// ---- Vehicles --------------------------------------------------------------------------------------
// A no-drive vehicle on a dynamic actor: per wheel a suspension ray (from the wheel centre at
// full compression along the travel direction), a spring carrying the wheel's sprung mass, and
// a tire whose forces come from the vehicle's tire-force shader; the wheels spin under the tire
// torque and their damping. Drive and brake torques and steer angles are zero at rest.
struct PxVehicleWheelData
{
    float mRadius = 0.0f, mWidth = 0.0f, mMass = 20.0f, mMOI = 0.0f, mDampingRate = 0.25f;
    float mMaxBrakeTorque = 1500.0f, mMaxHandBrakeTorque = 0.0f, mMaxSteer = 0.0f, mToeAngle = 0.0f;
};
struct PxVehicleSuspensionData
{
    float mSpringStrength = 0.0f, mSpringDamperRate = 0.0f, mMaxCompression = 0.3f, mMaxDroop = 0.1f, mSprungMass = 0.0f;
    float mCamberAtRest = 0.0f, mCamberAtMaxCompression = 0.0f, mCamberAtMaxDroop = 0.0f;
};
struct PxVehicleTireData
{
    float mLatStiffX = 2.0f, mLatStiffY = 17.95f, mLongitudinalStiffnessPerUnitGravity = 1000.0f, mCamberStiffnessPerUnitGravity = 5.72958f;
    float mFrictionVsSlipGraph[3][2] = { { 0.0f, 1.0f }, { 0.1f, 1.0f }, { 1.0f, 1.0f } };
    PxU32 mType = 0;
};
struct PxVehicleTireLoadFilterData
{
    float mMinNormalisedLoad = 0.0f, mMinFilteredNormalisedLoad = 0.2308f, mMaxNormalisedLoad = 3.0f, mMaxFilteredNormalisedLoad = 3.0f;
};
// One wheel's tire forces: wheel torque, longitudinal and lateral force, aligning moment.
typedef void (*PxVehicleComputeTireForce)(const void* shaderData, float tireFriction, float longSlip, float latSlip, float camber, float wheelOmega,
                                          float wheelRadius, float recipWheelRadius, float restTireLoad, float normalisedTireLoad, float tireLoad,
                                          float gravity, float recipGravity, float& wheelTorque, float& tireLongForceMag, float& tireLatForceMag,
                                          float& tireAlignMoment);

class PxVehicleWheelsSimData
{
public:
    static PxVehicleWheelsSimData* allocate(PxU32 nbWheels);
    void free();
    PxU32 getNbWheels() const { return mNbWheels; }
    void setWheelData(PxU32 i, const PxVehicleWheelData& d);
    const PxVehicleWheelData& getWheelData(PxU32 i) const;
    void setSuspensionData(PxU32 i, const PxVehicleSuspensionData& d);
    const PxVehicleSuspensionData& getSuspensionData(PxU32 i) const;
    void setTireData(PxU32 i, const PxVehicleTireData& d);
    const PxVehicleTireData& getTireData(PxU32 i) const;
    void setSuspTravelDirection(PxU32 i, const PxVec3& d);
    const PxVec3& getSuspTravelDirection(PxU32 i) const;
    void setWheelCentreOffset(PxU32 i, const PxVec3& o);
    const PxVec3& getWheelCentreOffset(PxU32 i) const;
    void setSuspForceAppPointOffset(PxU32 i, const PxVec3& o);
    const PxVec3& getSuspForceAppPointOffset(PxU32 i) const;
    void setTireForceAppPointOffset(PxU32 i, const PxVec3& o);
    const PxVec3& getTireForceAppPointOffset(PxU32 i) const;
    void setSceneQueryFilterData(PxU32 i, const PxFilterData& d);
    const PxFilterData& getSceneQueryFilterData(PxU32 i) const;
    void setWheelShapeMapping(PxU32 i, int32_t shape);
    void enableWheel(PxU32 i);
    void disableWheel(PxU32 i);
    bool getIsWheelDisabled(PxU32 i) const;
    void setSubStepCount(float thresholdLongitudinalSpeed, PxU32 lowForwardSpeedSubStepCount, PxU32 highForwardSpeedSubStepCount);
    void setMinLongSlipDenominator(float denominator) { mMinLongSlipDenominator = denominator; }
    float getMinLongSlipDenominator() const { return mMinLongSlipDenominator; }
    void setTireLoadFilterData(const PxVehicleTireLoadFilterData& d) { mTireLoadFilter = d; }
    const PxVehicleTireLoadFilterData& getTireLoadFilterData() const { return mTireLoadFilter; }
    // Wheel srcWheel of src into wheel: wheel, suspension and tire data, direction, offsets.
    void copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 wheel);

    struct Wheel
    {
        PxVehicleWheelData wheel;
        PxVehicleSuspensionData suspension;
        PxVehicleTireData tire;
        PxVec3 travel{ 0.0f, -1.0f, 0.0f }, centre, suspensionForcePoint, tireForcePoint;
        PxFilterData queryFilter;
        int32_t shapeMapping = -1;
        bool disabled = false;
    };
    Wheel* mWheels = nullptr;
    PxU32 mNbWheels = 0;
    float mSubStepThreshold = 5.0f;
    PxU32 mLowSubSteps = 3, mHighSubSteps = 1;
    float mMinLongSlipDenominator = 4.0f;
    PxVehicleTireLoadFilterData mTireLoadFilter;
};

class PxVehicleWheelsDynData
{
public:
    void setWheelRotationSpeed(PxU32 i, float speed);
    float getWheelRotationSpeed(PxU32 i) const;
    void setWheelRotationAngle(PxU32 i, float angle);
    float getWheelRotationAngle(PxU32 i) const;
    void setTireForceShaderData(PxU32 i, const void* data);
    const void* getTireForceShaderData(PxU32 i) const;
    void setTireForceShaderFunction(PxVehicleComputeTireForce shader) { mShader = shader; }
    PxVehicleComputeTireForce getTireForceShaderFunction() const { return mShader; }
    void setUserData(PxU32 i, void* data);
    void* getUserData(PxU32 i) const;

    struct Wheel
    {
        float speed = 0.0f, angle = 0.0f, jounce = 0.0f;
        bool hadJounce = false;
        const void* shaderData = nullptr;
        void* userData = nullptr;
        float drive = 0.0f, brake = 0.0f, steer = 0.0f;
        // The last suspension ray's blocking hit.
        bool hit = false;
        PxRaycastHit rayHit;
        PxVec3 rayStart, rayDir;
        float rayLength = 0.0f;
    };
    Wheel* mWheels = nullptr;
    PxU32 mNbWheels = 0;
    PxVehicleComputeTireForce mShader = nullptr;
};

class PxVehicleWheels
{
public:
    PxRigidDynamic* getRigidDynamicActor() const { return mActor; }
    PxU32 getNbWheels() const { return mWheelsSimData.getNbWheels(); }
    PxVehicleWheelsSimData mWheelsSimData;
    PxVehicleWheelsDynData mWheelsDynData;

protected:
    PxRigidDynamic* mActor = nullptr;
};

class PxVehicleNoDrive : public PxVehicleWheels
{
public:
    static PxVehicleNoDrive* allocate(PxU32 nbWheels);
    void free();
    void setup(PxPhysics* physics, PxRigidDynamic* actor, const PxVehicleWheelsSimData& wheelsData);
    // Torques and steer zero, wheels still, and the actor at rest unless it is kinematic.
    void setToRestState();
    void setDriveTorque(PxU32 i, float torque);
    void setBrakeTorque(PxU32 i, float torque);
    void setSteerAngle(PxU32 i, float angle);
    float getDriveTorque(PxU32 i) const;
    float getBrakeTorque(PxU32 i) const;
    float getSteerAngle(PxU32 i) const;
};

struct PxWheelQueryResult
{
    PxVec3 suspLineStart, suspLineDir;
    float suspLineLength = 0.0f;
    bool isInAir = true;
    PxRigidActor* tireContactActor = nullptr;
    PxShape* tireContactShape = nullptr;
    const PxMaterial* tireSurfaceMaterial = nullptr;
    PxU32 tireSurfaceType = 0xFFFFFFFFu;
    PxVec3 tireContactPoint, tireContactNormal;
    float tireFriction = 0.0f, suspJounce = 0.0f, suspSpringForce = 0.0f;
    PxVec3 tireLongitudinalDir, tireLateralDir;
    float longitudinalSlip = 0.0f, lateralSlip = 0.0f, steerAngle = 0.0f;
    PxTransform localPose;
};
struct PxVehicleWheelQueryResult
{
    PxWheelQueryResult* wheelQueryResults = nullptr;
    PxU32 nbWheelQueryResults = 0;
};

// One tire type and one surface type is all this kit needs: the friction is handed to the
// tire-force shader.
class PxVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 nbTireTypes, PxU32 nbSurfaceTypes);
    void setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes, const PxMaterial** materials, const PxU32* surfaceTypes);
    void release();
    float getTypePairFriction(PxU32, PxU32) const { return 1.0f; }
    PxU32 mNbTireTypes = 0, mNbSurfaceTypes = 0;
};

bool PxInitVehicleSDK(PxPhysics& physics);
void PxCloseVehicleSDK();
// One ray per enabled wheel of the vehicles, in order, through the batch (results: the
// batch's result array of nbSceneQueryResults records).
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles, PxU32 nbSceneQueryResults,
                                 PxRaycastQueryResult* results);
// Suspension, tire and wheel-spin update of the vehicles from their last rays.
void PxVehicleUpdates(float timestep, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, PxU32 nbVehicles,
                      PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* wheelQueryResults);
// Masses at the coordinates (relative to the centre of mass) that sum to the total and balance
// about the centre of mass in the plane across the gravity axis (0 x, 1 y, 2 z).
void PxVehicleComputeSprungMasses(PxU32 nbSprungMasses, const PxVec3* sprungMassCoordinates, const PxVec3& centreOfMass, float totalMass,
                                  PxU32 gravityDirection, float* sprungMasses);

// ---- Cooking --------------------------------------------------------------------------------
namespace PxConvexFlag
{
enum Enum : PxU32
{
    eCOMPUTE_CONVEX = 2,
    eINFLATE_CONVEX = 8,
};
}
namespace PxMeshFlag
{
enum Enum : PxU32
{
    eFLIPNORMALS = 2,
    e16_BIT_INDICES = 4,
};
}
struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxU32 flags = 0;
    uint16_t vertexLimit = 256;
};
// Triangles are clockwise seen from their front, as the engine's meshes are.
struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxU32 flags = 0;
    float convexEdgeThreshold = 0.001f;
};
struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& scale) : scale(scale) {}
    PxTolerancesScale scale;
    float skinWidth = 0.025f;
    float meshSizePerformanceTradeOff = 0.55f;
    PxU32 targetPlatform = 0;
};
class PxCooking
{
public:
    virtual void release() = 0;
    virtual bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream) const = 0;
    virtual bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream) const = 0;
    virtual const PxCookingParams& getParams() const = 0;
    virtual void setParams(const PxCookingParams& params) = 0;

protected:
    virtual ~PxCooking() = default;
};

// ---- The physics object ---------------------------------------------------------------------
class PxFoundation
{
public:
    virtual void release() = 0;
    virtual void setErrorLevel(PxU32 mask) = 0;
    virtual PxU32 getErrorLevel() const = 0;
    virtual PxErrorCallback& getErrorCallback() const = 0;
    virtual PxAllocatorCallback& getAllocatorCallback() const = 0;

protected:
    virtual ~PxFoundation() = default;
};

// ---- Visual debugger ------------------------------------------------------------------------
// A development aid: a connection to a debugger (a host on a TCP port, or a file) that receives
// one text line per record. Only the camera records are sent here:
// "camera <name> <origin x y z> <up x y z> <target x y z>".
namespace PxVisualDebuggerConnectionFlag
{
enum Enum : PxU32
{
    eDEBUG = 1 << 0,
};
}
namespace PxVisualDebuggerFlag
{
enum Enum : PxU32
{
    eTRANSMIT_CONTACTS = 1 << 0,
    eTRANSMIT_SCENEQUERIES = 1 << 1,
    eTRANSMIT_CONSTRAINTS = 1 << 2,
};
}
class PxVisualDebuggerConnection
{
public:
    virtual void release() = 0;
    virtual bool isConnected() const = 0;
    // PxVisualDebuggerFlag bits, switched on together.
    virtual void setVisualDebuggerFlags(PxU32 flags) = 0;
    virtual PxU32 getVisualDebuggerFlags() const = 0;
    virtual void updateCamera(const char* name, const PxVec3& origin, const PxVec3& up, const PxVec3& target) = 0;

protected:
    virtual ~PxVisualDebuggerConnection() = default;
};
class PxVisualDebuggerConnectionManager
{
public:
    // Null when nothing accepts the connection within the timeout (milliseconds).
    virtual PxVisualDebuggerConnection* connect(const char* host, int port, PxU32 timeoutMs, PxU32 connectionFlags) = 0;
    // Null when the file cannot be created.
    virtual PxVisualDebuggerConnection* connectFile(const char* path, PxU32 connectionFlags) = 0;

protected:
    virtual ~PxVisualDebuggerConnectionManager() = default;
};

class PxPhysics
{
public:
    virtual void release() = 0;
    // The debugger connection manager, null when the kit offers none.
    virtual PxVisualDebuggerConnectionManager* getVisualDebuggerConnectionManager() { return nullptr; }
    virtual PxScene* createScene(const PxSceneDesc& desc) = 0;
    virtual PxRigidStatic* createRigidStatic(const PxTransform& pose) = 0;
    virtual PxRigidDynamic* createRigidDynamic(const PxTransform& pose) = 0;
    // Null once 65535 materials exist.
    virtual PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution) = 0;
    virtual PxU32 getNbMaterials() const = 0;
    // Materials in creation order; the first is the kit's default, made with the physics object.
    virtual PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start = 0) const = 0;
    // Null when the stream is not a valid cooked mesh (reported through the error callback).
    virtual PxTriangleMesh* createTriangleMesh(PxInputStream& stream) = 0;
    virtual PxConvexMesh* createConvexMesh(PxInputStream& stream) = 0;
    virtual PxHeightField* createHeightField(const PxHeightFieldDesc& desc) = 0;
    virtual const PxTolerancesScale& getTolerancesScale() const = 0;
    virtual bool registerHeightFields() = 0;
    // Turns the cloth feature on; until then createCloth refuses.
    virtual bool registerCloth() = 0;
    // A cloth of the fabric's particles at the pose (its frame); flags PxClothFlag. Null before
    // registerCloth.
    virtual PxCloth* createCloth(const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles, PxU32 flags) = 0;

protected:
    virtual ~PxPhysics() = default;
};

const PxU32 PX_PHYSICS_VERSION = (3u << 24) | (3u << 16) | (3u << 8);

// One foundation at a time; null when one exists or the version is not this kit's.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback);
PxFoundation* PxGetFoundation();
PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool trackOutstandingAllocations = false);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();

// For the kit's own tests in a program whose engine already holds the process's one
// foundation: while alive, the kit has no foundation (a test makes and releases its own);
// afterwards the engine's is back, with Bullet's blocks coming from its allocator again and the
// extensions as they were. Nothing of the engine's may run meanwhile.
class PxFoundationSetAside
{
public:
    PxFoundationSetAside();
    ~PxFoundationSetAside();
    PxFoundationSetAside(const PxFoundationSetAside&) = delete;
    PxFoundationSetAside& operator=(const PxFoundationSetAside&) = delete;

private:
    void* m_Foundation;
    bool m_ExtensionsOpen;
};
PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

} // namespace physx
