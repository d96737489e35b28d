// Module interface pointers: each optional engine module (animation, audio, physics, GUI,
// video, VR ...) exposes itself through one process-wide pointer. The module's initialise
// callback allocates its interface object (alignment 16, under the module's label) and
// stores it; its cleanup frees it and stores null. Core code asks the getter and does
// nothing on null, so a build without the module just has a null pointer. Written on the
// main thread at start-up and shutdown; read from any thread while the engine runs.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Objects/Object.h"

#include <cstddef>
#include <cstdint>

struct BehaviourGUIState;
struct ScriptMethod;
struct ScriptObject;
class Collider;
class Component;
class GameObject;
class Matrix4x4f;
class Material;
class Mesh;
class ShaderPropertySheet;
class Rigidbody;

// The interfaces hold virtual operations only; each module's own code lists its operations
// after the destructor, in the order core code and module agree on. The animation module's
// lives with the object model (Runtime/Objects/AnimationModuleInterface.h).
// One animation state as networking packs it: enabled flag, the state's first float and its
// time.
struct AnimationStateNetworkRecord
{
    bool enabled;
    float value;
    float time;
};
class Component;
// The animation module's network provider, its operations in slot order; null when the build
// has no animation. The records follow the animation's state order.
class AnimationStateNetworkProvider
{
public:
    virtual ~AnimationStateNetworkProvider() = default;
    virtual int32_t GetNetworkStateCount(Component& animation) = 0;
    virtual void GetNetworkStates(Component& animation, AnimationStateNetworkRecord* records, int32_t count) = 0;
    // Setting the time also recomputes the state's wrapped time.
    virtual void SetNetworkStates(Component& animation, const AnimationStateNetworkRecord* records, int32_t count) = 0;
};
// The audio module's interface, its operations in slot order. Each default answers as a build
// without audio would (nothing done, no driver, audio disabled).
class AudioClip;
class AudioCustomFilter;
class AudioDownloadStream;
class MonoBehaviour;
struct FMOD_GUID;
namespace FMOD
{
class DSP;
}
class AudioModule
{
public:
    virtual ~AudioModule() = default;
    virtual void SetListenerPause(bool /*pause*/) {}
    virtual void SetPlayerPause(bool /*pause*/) {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void StopVideoTextures() {}
    virtual void UpdateVideoTextures() {}
    virtual void PauseVideoTextures() {}
    virtual void NotifyVideoTexturesA() {}
    virtual void NotifyVideoTexturesB() {}
    // A clip over a download stream; null (the stream destroyed) when the clip refuses it.
    virtual AudioClip* CreateAudioClipFromStream(AudioDownloadStream* /*stream*/, const char* /*url*/, bool /*realtime*/, bool /*compressed*/,
                                                 int32_t /*audioType*/)
    {
        return nullptr;
    }
    virtual bool IsStreamableAudioFormat(const char* /*extension*/) { return false; }
    virtual FMOD::DSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* /*filter*/) { return nullptr; }
    virtual AudioCustomFilter* CreateCustomFilter(MonoBehaviour& /*behaviour*/) { return nullptr; }
    virtual void DestroyCustomFilter(AudioCustomFilter* /*filter*/) {}
    virtual FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter* /*filter*/) { return nullptr; }
    virtual int32_t SetDSPBypass(FMOD::DSP* /*dsp*/, bool /*bypass*/) { return 0; }
    virtual void ApplyAudioSettings(int32_t /*awakeMode*/) {}
    virtual bool SetOutputDriver(const FMOD_GUID* /*driver*/) { return false; }
    virtual void SetSecondaryDeviceID(const FMOD_GUID* /*identifier*/) {}
    virtual int32_t GetNumOutputDrivers() { return 0; }
    virtual bool IsAudioDisabled() { return true; }
};
// The cloth module: the hooks through which the 3D physics (around its kit scene's life) and the
// skinned mesh renderer (per frame) reach the cloth. Operations in slot order.
namespace Orvex
{
class Cloth;
}
namespace physx
{
class PxScene;
}
class ClothModule
{
public:
    // The scene of every cloth actor, made on first request.
    virtual physx::PxScene* GetScene() { return nullptr; }
    virtual void SetGravity(const Vector3f& /*gravity*/) {}
    // Positions and normals (or null) in the cloth frame, one per mesh vertex at the stride;
    // finishNow writes the simulated vertices back at once.
    virtual void SetSkinnedVertices(Orvex::Cloth& /*cloth*/, void* /*positions*/, void* /*normals*/, void* /*tangents*/, int32_t /*stride*/,
                                    bool /*finishNow*/)
    {
    }
    virtual bool RecreateIfMeshChanged(Orvex::Cloth& /*cloth*/, Component& /*renderer*/) { return false; }
    virtual void EndClothFrame() {}
    virtual void UpdateCollisionSpheres(Orvex::Cloth& /*cloth*/) {}
    virtual void Initialize() {}
    // The 3D physics made a new kit scene: cloth made for the old one is forgotten.
    virtual void ForgetScene() {}
    virtual void ReleaseScene() {}

protected:
    // The operations are the whole table, GetScene first: the module lives for the program and
    // is never destroyed through the interface, which therefore has no destructor of its own.
    ~ClothModule() = default;
};
// The immediate-mode GUI module (Runtime/IMGUI), reached by the script host: its operations in
// their fixed order.
struct BehaviourListNode;
struct ScriptClass;
class IIMGUI
{
public:
    IIMGUI() = default;
    IIMGUI(const IIMGUI&) = delete;
    IIMGUI& operator=(const IIMGUI&) = delete;
    virtual ~IIMGUI() = default;

    // Runs one behaviour's OnGUI for the display's current event; true when the event ended used.
    virtual bool DoOnGUI(int32_t displayIndex, BehaviourGUIState& objectState, int32_t layoutFlag, int32_t mode, ScriptMethod* method,
                         void* methodData, int32_t instanceID) = 0;
    // Appends a behaviour's list node to the GUI's behaviour list (unlinked first when linked).
    virtual void AddBehaviour(BehaviourListNode& node) = 0;
    // The script class GUIStyle (the serializer finds style fields by it); null without one.
    virtual ScriptClass* GetGUIStyleClass() = 0;
    virtual void* Reserved3(void* argument) { return argument; }
    virtual void* Reserved4(void* argument) { return argument; }
    virtual int32_t Reserved5() { return 0; }
    // The bit mask of the displays a behaviour class's OnGUI runs on (1 when it names none).
    virtual int32_t GetGUITargetDisplayMask(ScriptClass* scriptClass) = 0;
};
class Camera;
class BaseRenderer;
class ParticlesModule
{
public:
    virtual ~ParticlesModule() = default;
    // Completes every active particle system's update work (not the renderer's jobs): the
    // camera manager calls it before it renders the cameras.
    virtual void SyncAllParticleSystems() = 0;
};
// A body's kinematic state as networking reads and writes it.
struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

// A collider described for code outside the physics: kind 0 mesh, 1 box, 2 sphere, 3 capsule.
struct ColliderShapeData
{
    int32_t kind;
    Vector3f position;
    Quaternionf rotation;
    Vector3f size;
    Mesh* mesh;
};

// A kit height field: rows (along x) x columns (along z) sample words in x * columns + z
// order, sampleStride bytes apart, each holding its signed 16-bit height in its low two bytes
// (format 1: the material index and tessellation bit in the third byte, the fourth 0). The
// thickness (negative: below the surface) and the convex edge threshold are the kit's to
// honour; no flags are defined.
struct HeightFieldDescription
{
    int32_t rows;
    int32_t columns;
    int32_t format;
    int32_t sampleStride;
    const void* samples;
    float thickness;
    float convexEdgeThreshold;
    uint32_t flags;
};

// One overlap found by OverlapBoxVisit: its collider and the kit hit's face index (0xFFFFFFFF
// when the shape has no faces to name).
struct ColliderOverlapHit
{
    Collider* collider;
    uint32_t faceIndex;
};
// Visits one collider found by OverlapBoxVisit with its hit; the collider's owner decides what
// to keep.
typedef void (*OverlapColliderVisitor)(Collider& collider, const ColliderOverlapHit& hit, void* userData);

// The 3D physics module: how meshes, audio, particles, terrain, networking and scripting reach
// the 3D physics without linking it. Collision meshes (kind 0 triangle mesh, 1 convex mesh)
// are the physics kit's objects behind opaque handles; null: none could be made. The
// defaults answer "nothing" so a build without 3D physics runs. Main thread, except
// CreateCollisionMesh and CreateMeshFromBakedData, which a mesh also calls on the
// loading thread.
class PhysicsModule
{
public:
    virtual ~PhysicsModule() = default;
    // Every collider of static and dynamic bodies overlapping the box goes to the visitor.
    virtual void OverlapBoxVisit(const Vector3f& /*center*/, const Vector3f& /*halfExtents*/, const Quaternionf& /*rotation*/,
                                 uint32_t /*layerMask*/, int32_t /*triggerInteraction*/, OverlapColliderVisitor /*visitor*/,
                                 void* /*userData*/) {}
    virtual bool GetColliderShapeData(const Collider& /*collider*/, ColliderShapeData& /*out*/) { return false; }
    // Bit 0 of includeInactive: inactive game objects too; bit 0 of includeDisabled: disabled
    // colliders too.
    virtual void GetCollidersInChildren(GameObject& /*gameObject*/, int32_t /*includeInactive*/, int32_t /*includeDisabled*/,
                                        dynamic_array<Collider*>& /*out*/) {}
    virtual void SetRigidbodyState(Rigidbody& /*body*/, const RigidbodyState& /*state*/) {}
    virtual void GetRigidbodyState(const Rigidbody& /*body*/, RigidbodyState& /*state*/) {}
    virtual Vector3f GetRigidbodyVelocity(const Rigidbody& /*body*/) { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Vector3f GetGravity() { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual bool IsRigidbodyKinematic(const Rigidbody& /*body*/) { return false; }
    virtual void SetCapsuleHeight(Collider& /*capsule*/, float /*height*/) {}
    // The script Collision object of a collision report handed to a message receiver.
    virtual ScriptObject* ConvertCollisionToScript(void* /*collision*/) { return nullptr; }
    virtual int32_t GetColliderMaterialID(const Collider& /*collider*/) { return 0; }
    virtual int32_t GetMeshColliderMeshID(const Collider& /*collider*/) { return 0; }
    // Cooks the mesh: its vertices transformed by the matrix when transformType is non-zero
    // (bit 2: an odd number of negative scale axes), a convex hull inflated by skinWidth when
    // asked.
    virtual void* CreateCollisionMesh(Mesh& /*mesh*/, bool /*convex*/, bool /*inflate*/, const Matrix4x4f* /*transform*/,
                                      int32_t /*transformType*/, float /*skinWidth*/) { return nullptr; }
    // The cooked bytes a mesh keeps to skip cooking when it loads; false and empty on failure.
    virtual bool CookCollisionMesh(Mesh& /*mesh*/, bool /*convex*/, bool /*inflate*/, bool /*target*/, dynamic_array<uint8_t>& out)
    {
        out.clear();
        return false;
    }
    virtual void ReleaseKitObject(void* /*object*/) {}
    virtual void* CreateHeightField(const HeightFieldDescription& /*description*/) { return nullptr; }
    virtual void ReleaseTriangleMesh(void* /*handle*/) {}
    virtual void ReleaseConvexMesh(void* /*handle*/) {}
    // A convex mesh (convex set) or a triangle mesh from bytes CookCollisionMesh made; the bytes
    // are checked, a bad block logs an error naming the mesh and yields null.
    virtual void* CreateMeshFromBakedData(bool /*convex*/, const uint8_t* /*bytes*/, size_t /*size*/, const char* /*meshName*/)
    {
        return nullptr;
    }
    virtual void FreeBakedData(void* /*block*/) {}

    // The mesh's shared collision mesh of a kind: no transform, no inflation.
    void* CreateCollisionMesh(Mesh& mesh, int kind) { return CreateCollisionMesh(mesh, kind == 1, false, nullptr, 0, 0.0f); }
};
class TerrainData;
// The terrain physics module: gives a terrain game object its collider for a terrain data (may
// be null), as the terrain manager's CreateTerrainGameObject asks. Main thread.
class ITerrainPhysics
{
public:
    virtual ~ITerrainPhysics() = default;
    virtual void CreateTerrainCollider(GameObject& gameObject, TerrainData* terrainData) = 0;
};
// Text rendering, as the immediate-mode GUI reaches it: cached text meshes and their carets,
// and text measuring.
class Font;
class TextMeshCacheEntry;
struct TextMeshCacheSettings;
class TextRenderingModule
{
public:
    virtual ~TextRenderingModule() = default;
    virtual TextMeshCacheEntry* GetTextMesh(const uint16_t* /*text*/, int32_t /*length*/, Font& /*font*/, const TextMeshCacheSettings& /*settings*/)
    {
        return nullptr;
    }
    virtual Vector2f GetCaretPosition(const TextMeshCacheEntry& /*entry*/, const Rectf& /*rect*/, int32_t /*index*/) { return Vector2f(0.0f, 0.0f); }
    virtual int32_t GetCaretIndex(const TextMeshCacheEntry& /*entry*/, const Rectf& /*rect*/, const Vector2f& /*point*/) { return 0; }
    virtual void ClearTextMeshCache() {}
    virtual int32_t GetCharacterIndexAtWidth(Font& /*font*/, const uint16_t* /*text*/, int32_t /*length*/, int32_t /*size*/, uint32_t /*style*/,
                                             float /*width*/)
    {
        return 0;
    }
};
// The occlusion culling module: every use of the occlusion kit goes through these operations,
// in this slot order (the occlusion data asset, the portals, the culling scene, the camera and
// light culls call them). The data is a loaded tome of the kit; visibilities, portal states and
// shadow-caster blocks are made here and handed back here. Operations 12, 13, 15-18 run in
// culling jobs on worker threads, each on its own visibility, range or block.
struct AABB;
struct OcclusionCullingContext;
struct OcclusionCullingRange;
struct SceneCullingParameters;
namespace OcclusionKit
{
struct IndexList;
struct ShadowLight;
struct Tome;
struct Visibility;
} // namespace OcclusionKit
// The one module instance is handed out by pointer, never copied.
class UmbraModule : public NonCopyable
{
public:
    virtual ~UmbraModule() = default;
    // Null for no bytes; null with an error for data the kit refuses.
    virtual const OcclusionKit::Tome* LoadOcclusionData(const uint8_t* bytes, size_t size) = 0;
    virtual void UnloadOcclusionData(const OcclusionKit::Tome* data) = 0;
    virtual size_t GetOcclusionDataSize(const OcclusionKit::Tome* data) = 0;
    // The first that many renderers of the scene's static list are the baked ones.
    virtual int32_t GetStaticObjectCount(const OcclusionKit::Tome* data) = 0;
    virtual int32_t GetStaticObjectUserId(const OcclusionKit::Tome* data, int32_t index) = 0;
    virtual void* CreateShadowCasterVisibility() = 0;
    virtual void DestroyShadowCasterVisibility(void* block) = 0;
    virtual const void* GetOcclusionBuffer(const OcclusionKit::Visibility* visibility) = 0;
    // Without an array the object indices come from the temporary job label.
    virtual OcclusionKit::Visibility* CreateVisibility(const OcclusionKit::Tome* data, int32_t* objectIndices, MemLabelIdentifier label) = 0;
    virtual void DestroyVisibility(OcclusionKit::Visibility* visibility, bool freeObjectIndices, MemLabelIdentifier label) = 0;
    virtual void SetPortalOpen(const OcclusionKit::Tome* data, uint32_t* portalStates, int32_t portalIndex, bool open) = 0;
    virtual uint32_t* CreatePortalStates(const OcclusionKit::Tome* data) = 0;
    virtual void CullRenderersWithOcclusion(const OcclusionCullingContext& context, OcclusionCullingRange& range) = 0;
    virtual int32_t CullObjectRange(const OcclusionCullingContext& context, const OcclusionCullingRange& range, int32_t jobIndex) = 0;
    virtual void MergeVisibilities(SceneCullingParameters& parameters, const OcclusionKit::Tome* data, OcclusionKit::Visibility* const* visibilities,
                                   int32_t count) = 0;
    // True when the query failed (the kit's code 5): the camera culls without occlusion.
    virtual bool QueryCameraVisibility(OcclusionKit::Visibility* visibility, const SceneCullingParameters& parameters, uint32_t queryFlags,
                                       int32_t jobIndex, int32_t jobCount) = 0;
    // pointPairs: the receivers' (minimum, maximum) corners.
    virtual void QueryShadowCasters(void* shadowCasters, const OcclusionKit::Visibility* cameraVisibility, const SceneCullingParameters& parameters,
                                    const OcclusionKit::ShadowLight& light, const Vector3f* pointPairs, int32_t pairCount) = 0;
    // buffer: an occlusion buffer, or a shadow-caster block (then the casters that can shadow a
    // visible receiver are kept).
    virtual void CullIndexList(const AABB* boxes, const void* buffer, OcclusionKit::IndexList& list) = 0;
    // Spheres are (centre, radius).
    virtual void MarkVisibleSpheres(const Vector4f* spheres, const void* buffer, int32_t first, int32_t end, uint8_t* flags, uint8_t mask,
                                    bool clear) = 0;
};
// The wheel vehicles module, as the 3D physics calls it: around its kit scene's life, each fixed
// step, and when a body's shapes or mass change.
class VehiclesModule
{
public:
    virtual ~VehiclesModule() = default;
    virtual void Initialize() {}
    virtual void Shutdown() {}
    virtual void CreateSceneResources() {}
    virtual void ReleaseSceneResources() {}
    // True when some vehicle must be stepped although no other body is dynamic.
    virtual bool HasWork() { return false; }
    virtual void Update(float /*deltaTime*/) {}
    virtual void OnShapesChanged(Rigidbody& /*body*/) {}
    virtual void OnShapeDestroyed(Collider& /*collider*/) {}
    // The wheel collider in one of the body's 20 wheel slots, null for a free slot.
    virtual Collider* GetWheelCollider(Rigidbody& /*body*/, int32_t /*slot*/) { return nullptr; }
    virtual void UpdateSprungMasses(Rigidbody& /*body*/) {}
};

// The 2D physics module (the 2D physics manager implements it), through which the player loop,
// the particle system's collision, the camera's 2D ray test and the script host reach the 2D
// world. Operations in slot order after the destructors.
class Collider2D;
class GameObject;
class Rigidbody2D;
struct ParticleBlock2D;
struct ParticleIntersectionList2D;
struct ParticleSegments2D;
struct RaycastHit2D;
struct ScriptObject;
struct Vector2f;
struct Vector3f;
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // The fixed step (player-loop slot 42) and the per-frame pose interpolation (slot 48).
    virtual void FixedUpdate() = 0;
    virtual void InterpolatePoses() = 0;
    // The script object of one delivered collision record (the message argument of the
    // "OnCollision...2D" messages); null when the script side has no Collision2D class.
    virtual ScriptObject* CreateCollision2D(const void* collisionRecord) = 0;
    // A 3D ray into the 2D world: true with the hit when it hits exactly one collider first.
    virtual bool RayHitsAny(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask, RaycastHit2D& hit) = 0;
    // The hit collider's attached body's game object, else the collider's own.
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
    // The particle system's swept test of 4-lane particle blocks against the 2D world.
    virtual void QueryParticleIntersections(const ParticleBlock2D* blocks, size_t blockCount, int32_t particleCount, int32_t layerMask,
                                            int32_t candidateLimit, ParticleIntersectionList2D& records) = 0;
    // The first Collider2D of each loaded object's game object, in order; the number written.
    virtual int32_t GetCollidersFromInstanceIDs(const int32_t* instanceIDs, int32_t count, Collider2D** colliders) = 0;
    // Marks each particle whose segment starts in or crosses one of the colliders.
    virtual void TestParticleCollisions(ParticleSegments2D* groups, size_t groupCount, Collider2D* const* colliders, int32_t count) = 0;
    virtual Vector2f GetRigidbodyVelocity(const Rigidbody2D& body) = 0;
    virtual bool IsRigidbodyKinematic(const Rigidbody2D& body) = 0;
};

// The optional frame hook consulted by the time update: never provided in this program.
class OptionalFrameHook
{
public:
    virtual bool ShouldContinueFrame() = 0;        // true = continue
    virtual bool ShouldRunTimeUpdateAnyway() = 0;  // false = skip the rest of the time update
    virtual ~OptionalFrameHook() = default;
};
// Consulted by the pause handling and one rendering path: never provided in this program.
class PauseHandler
{
public:
    virtual ~PauseHandler() = default;
};

// Managers owned by their modules; defined there.
class PhysicsRaycast;
class Object;
class Renderer;

// The realtime GI runtime, as scene loading, the lightmap settings and material animation
// reach it; present only when the GI module runs. Operations in slot order; the runtime is
// never destroyed through this interface.
class IEnlighten
{
public:
    // Sets the renderer's emissive colour (gamma space) in its system without rendering; false
    // when the renderer has no realtime GI system.
    virtual bool UpdateEmissiveColor(Renderer* renderer, const ColorRGBA& color) = 0;
    // Queues the renderer's system for a new albedo and emission render; false without one.
    virtual bool RequestAlbedoUpdate(int32_t rendererInstanceID) = 0;
    // Loads the GI data of the scene from the folder derived from its path.
    virtual void SceneLoaded(int32_t sceneHandle) = 0;
    // Makes the loaded data, the solver and the realtime lightmaps match the open scenes; an
    // empty folder reads nothing new (a scene was unloaded).
    virtual void UpdateSceneGIData(const core::string& folder) = 0;
    virtual void RequestAlbedoUpdateForAllSystems() = 0;

protected:
    ~IEnlighten() = default;
};

// The terrain module's manager (docs/terrain.md): how camera culling, lightmapping, global
// illumination, reflection probes, navigation and the terrain collider reach terrains without
// linking the terrain module. The terrain module's TerrainManager implements it and installs it
// with SetTerrainManager. The operations are listed in slot order (the order is the contract
// with the callers); the defaults answer as a build without terrains. Main thread.
class Heightmap;
class Terrain;
class TerrainData;
class TerrainList;
class SharedMeshData;
class LODGroupManager;
class AwakeFromLoadQueue;
struct CameraCullingParameters;
struct SceneNode;
class ITerrainManager
{
public:
    virtual ~ITerrainManager() = default;
    // The heightmap's kit height field (a physics module handle), built first when it has none;
    // null when none could be made.
    virtual void* GetPhysicsHeightField(Heightmap& /*heightmap*/) { return nullptr; }
    // (scale.x * (width - 1), scale.y, scale.z * (height - 1)).
    virtual Vector3f GetHeightmapSize(const Heightmap& /*heightmap*/) const { return Vector3f(0.0f, 0.0f, 0.0f); }
    // The height at point of the terrain whose data object is terrainData, placed at
    // terrainPosition: false without data, when it is not terrain data, or when point's x or z
    // lies outside the terrain's rectangle; otherwise the terrain position's y plus the
    // terrain's interpolated height there.
    virtual bool SampleHeight(Object* terrainData, const Vector3f& terrainPosition, const Vector3f& point, float& height) const = 0;
    // The finest patches of the data as standalone meshes (the caller owns them); false for an
    // object that is not terrain data.
    virtual bool CreatePatchMeshes(Object* /*terrainData*/, const Vector3f& /*position*/, dynamic_array<Mesh*>& /*out*/) { return false; }
    // The finest patches whose world bounds overlap the box, as position-only mesh records
    // (one reference each passes to the caller); false for an object that is not terrain data.
    virtual bool CollectPatchMeshData(Object* /*terrainData*/, const Vector3f& /*position*/, dynamic_array<SharedMeshData*>& /*out*/,
                                      const AABB& /*box*/)
    {
        return false;
    }
    // A camera's cull: every terrain the camera sees selects, stitches and queues its patches
    // (then its details and trees) into the camera's intermediate renderers.
    virtual void CullAllTerrains(Camera& /*camera*/, const CameraCullingParameters& /*parameters*/) {}
    virtual void ResetLightmaps() {}
    virtual void AddTerrain(Terrain& /*terrain*/) {}
    virtual void RemoveTerrain(Terrain& /*terrain*/) {}
    virtual Terrain* GetFirstActiveTerrain() { return nullptr; }
    // The active terrains in the order they were added; null without a terrain module.
    virtual const TerrainList* GetActiveTerrains() const { return nullptr; }
    virtual void ReleaseRendererBuffers() {}
    virtual void NoOperation() {}
    // What the global-illumination meta pass draws of a terrain component: its base-map
    // material (null when none), the property whose scale and offset it sets, its world bounds
    // and its quad mesh. Reflection probes choose a terrain anchor's probes by GetProbeBounds.
    virtual Material* GetBaseMapMaterial(Object& /*terrain*/) { return nullptr; }
    virtual const char* GetMainTexPropertyName() const { return "_MainTex"; }
    virtual AABB GetWorldBounds(Object& /*terrain*/) { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    virtual AABB GetProbeBounds(const Object& /*terrain*/) const { return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); }
    virtual TerrainData* GetTerrainData(Object& /*terrain*/) { return nullptr; }
    virtual Vector3f GetTerrainPosition(Object& /*terrain*/) { return Vector3f(0.0f, 0.0f, 0.0f); }
    virtual Mesh* GetQuadMesh(Object& /*terrain*/) { return nullptr; }
    // The cull's set-up: the culling nodes and bounds of the terrains' trees for the camera
    // join the arrays (the node record is the culling scene's, 8-aligned).
    virtual void CollectTreeSceneNodes(Camera& /*camera*/, dynamic_array<SceneNode, 8>& /*nodes*/, dynamic_array<AABB>& /*bounds*/) {}
    // LOD selection: each tree render set's own LOD group manager is stored at its source index
    // of the array (of length entries).
    virtual void CollectTreeLODGroups(Camera& /*camera*/, LODGroupManager** /*managers*/, int32_t /*length*/) {}
    // Lightmap merging of an additively loaded scene: the baked (static) and realtime (dynamic)
    // lightmap indices of its terrains below 0xFFFE are moved by the offsets.
    virtual void OffsetLightmapIndices(const AwakeFromLoadQueue& /*sceneObjects*/, int32_t /*staticOffset*/, int32_t /*dynamicOffset*/) {}
    // Lightmap removal of an unloaded scene: each packed shift holds the threshold in its low and
    // the delta in its high 32 bits; indices in [threshold, 0xFFFD] move by the delta.
    virtual void ShiftLightmapIndices(uint64_t /*staticShift*/, uint64_t /*dynamicShift*/) {}
    // A new active game object named "Terrain" with a Terrain (and, with the terrain physics
    // module, a TerrainCollider) for the data (may be null).
    virtual GameObject* CreateTerrainGameObject(TerrainData* /*terrainData*/) { return nullptr; }

    // What realtime GI draws and inspects of a terrain (the Terrain component of that instance
    // ID). The defaults answer as a build without terrains: no terrain, nothing to draw.
    virtual bool IsTerrain(int32_t /*instanceID*/) const { return false; }
    // The terrain module's scale and offset of the terrain for GI drawing (scale x, y, offset x, y).
    virtual Vector4f GetGIScaleOffset(Object& /*terrain*/) { return Vector4f(1.0f, 1.0f, 0.0f, 0.0f); }
    // The terrain's own shader property overrides; null when none.
    virtual ShaderPropertySheet* GetPropertyOverrides(Object& /*terrain*/) { return nullptr; }
    // The terrain's static (which 0) or realtime (which 1) lightmap scale and offset.
    virtual Vector4f GetLightmapScaleOffset(Object& /*terrain*/, int32_t /*which*/) { return Vector4f(1.0f, 1.0f, 0.0f, 0.0f); }
};
// The video module's manager as core code reaches it: the render-texture pass before the frame
// renders, the application's pause and resume, and the playbacks' per-frame step. Video players
// add and remove their cameras' callbacks themselves (Camera::AddCameraCallback, stages 0, 1, 2).
class IVideo
{
public:
    virtual void RenderToTargetTextures() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void StepPlaybacks() = 0;
    virtual ~IVideo() = default;
};
class IVRDevice;
class NetworkModule;

AnimationStateNetworkProvider* GetAnimationStateNetworkProvider();
void SetAnimationStateNetworkProvider(AnimationStateNetworkProvider* provider);
OptionalFrameHook* GetOptionalFrameHook();
AudioModule* GetAudioModule();
void SetAudioModule(AudioModule* module);
ClothModule* GetClothModule();
void SetClothModule(ClothModule* module);
PauseHandler* GetPauseHandler();
IEnlighten* GetGIRuntimeManager();
void SetGIRuntimeManager(IEnlighten* manager);
IIMGUI* GetIMGUIModule();
void SetIMGUIModule(IIMGUI* module);
void SetNetworkModule(NetworkModule* module);
ParticlesModule* GetParticlesModule();
void SetParticlesModule(ParticlesModule* module);
PhysicsModule* GetPhysicsModule();
void SetPhysicsModule(PhysicsModule* module);
IPhysics2D* GetPhysics2DManager();
void SetPhysics2DManager(IPhysics2D* manager);
PhysicsRaycast* GetPhysXRaycast();
void SetPhysXRaycast(PhysicsRaycast* raycast);
ITerrainManager* GetTerrainManager();
void SetTerrainManager(ITerrainManager* manager);
ITerrainPhysics* GetTerrainPhysicsModule();
void SetTerrainPhysicsModule(ITerrainPhysics* module);
TextRenderingModule* GetTextRenderingModule();
void SetTextRenderingModule(TextRenderingModule* module);
UmbraModule* GetUmbraModule();
void SetUmbraModule(UmbraModule* module);
IVRDevice* GetVRDevice();
void SetVRDevice(IVRDevice* device);
// The VR layer's shut-down: runs the installed hook (the render textures' clean-up while the
// graphics device exists), then uninstalls the device.
void ShutdownVRDevice();
void SetVRDeviceShutdownHook(void (*hook)());
VehiclesModule* GetVehiclesModule();
void SetVehiclesModule(VehiclesModule* module);
IVideo* GetVideoManager();
void SetVideoManager(IVideo* manager);

// A ray, sweep or particle hit, the same 48 bytes on the native and the script side: face ID
// -1 unless a triangle mesh was hit; uv the barycentric coordinates of the hit.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;
    float distance;
    float u, v;
    Collider* collider;
};
static_assert(sizeof(RaycastHit) == 48, "RaycastHit is shared with script code");

// Particles in blocks of four lanes (structure of arrays), as the particle systems hand them
// to the raycast interface.
struct ParticleSweepBlock
{
    int32_t index[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
};
// One particle's hit: contact = hit point + normal x (radius + 1e-6).
struct ParticleCollisionHit
{
    int32_t particleIndex;
    Vector3f start;
    Vector3f direction;
    Vector3f normal;
    Vector3f contact;
    int32_t colliderInstanceID;
    int32_t bodyOrColliderInstanceID;
};
struct ParticleSweepQuery
{
    int32_t indexBound;          // lanes with index at or above it are skipped
    uint32_t layerMask;
    int32_t triggerInteraction;  // 0 the physics setting, 1 ignore triggers, 2 hit them
    int32_t maxCandidates;
    bool includeDynamic;
    bool hitsStartingInside;
};

// The engine's 3D raycast interface: camera picking, particles and scripts. Directions are unit
// length; trigger interaction 0 follows the physics setting, 1 ignores triggers, 2 hits them.
// Main thread only: the physics keeps one set of query buffers.
class PhysicsRaycast
{
public:
    virtual ~PhysicsRaycast() = default;
    virtual void SweepParticleSpheres(const ParticleSweepBlock* /*blocks*/, int32_t /*blockCount*/, const ParticleSweepQuery& /*query*/,
                                      dynamic_array<ParticleCollisionHit>& /*hits*/) {}
    // Writes 1 into a lane's result at the particle's first hit among the colliders, else 0.
    virtual void TestParticlesInColliders(const ParticleSweepBlock* /*blocks*/, int32_t /*blockCount*/, int32_t* /*laneResults*/,
                                          Collider* const* /*colliders*/, int32_t /*colliderCount*/) {}
    virtual bool Raycast(const Vector3f& /*origin*/, const Vector3f& /*direction*/, float /*maxDistance*/, uint32_t /*layerMask*/,
                         int32_t /*triggerInteraction*/, RaycastHit& /*hit*/) { return false; }
    virtual void RaycastAll(const Vector3f& /*origin*/, const Vector3f& /*direction*/, float /*maxDistance*/, uint32_t /*layerMask*/,
                            int32_t /*triggerInteraction*/, dynamic_array<RaycastHit>& hits) { hits.clear(); }
    // The game object of the hit collider's body, else of the collider; null without one.
    virtual GameObject* GetHitGameObject(const RaycastHit& /*hit*/) { return nullptr; }
};

// The physics raycast interface's box test: four boxes in structure-of-arrays form against
// a list of count boxes (centre x, y, z, half-extent x, y, z each). True when some listed
// box overlaps one of the four: on every axis |centre difference| <= sum of half-extents
// (touching counts). count 0 answers false.
struct BoxesSoA4
{
    float centerX[4], centerY[4], centerZ[4];
    float extentX[4], extentY[4], extentZ[4];
};
bool AnyBoxOverlapsFour(const BoxesSoA4& four, const float* boxes, int32_t count);
