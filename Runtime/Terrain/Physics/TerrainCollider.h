// The terrain physics library (OrvexTerrainPhysics, over the terrain and 3D physics libraries):
// the terrain collider and the terrain physics module. Main thread.
//
// TerrainCollider (class 154): a Collider whose shape is the kit height field of its terrain
// data's heightmap and, while the world plays with tree colliders enabled, static actors that
// carry one sphere, box or capsule per collider of each tree prototype, placed at every tree,
// about 64 trees to an actor on a grid over the terrain. Its shapes are never rotated or scaled
// with its game object: only the Transform's position counts. It links itself into the
// heightmap's collider list while it has a shape, so a rebuilt height field rebuilds it, and
// lets go of everything when its data reports that it is being destroyed.
#pragma once

#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Terrain/Heightmap.h"

#include <cstdint>

class TerrainData;

class TerrainCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(TerrainCollider, Collider)
public:
    static constexpr int32_t kClassID = 154;

    explicit TerrainCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TerrainCollider() override;

    // The old name of the tree switch and the "OnTerrainChanged" handler.
    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    void ResetToDefaults() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    // The Collider fields without the trigger switch, aligned, then "m_TerrainData" and
    // "m_EnableTreeColliders".
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool SupportsIsTrigger() const override { return false; }
    // Terrain colliders are never triggers: true logs a warning and changes nothing.
    void SetIsTrigger(bool trigger) override;
    void Create(const Rigidbody* ignoreBody) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void TransformChanged(uint32_t mask) override;
    void FetchPoseFromTransform() override;
    void GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const override;
    // Asks the kit to filter the collider's actor's pairs again.
    void ResetFiltering();

    TerrainData* GetTerrainData() const;
    int32_t GetTerrainDataInstanceID() const { return m_TerrainData; }
    void SetTerrainData(TerrainData* data);
    bool GetEnableTreeColliders() const { return m_EnableTreeColliders; }
    void SetEnableTreeColliders(bool enable) { m_EnableTreeColliders = enable; }
    const dynamic_array<physx::PxRigidStatic*>& GetTreeActors() const { return m_TreeActors; }
    bool IsLinkedToHeightmap() const { return m_HeightmapLink.IsLinked(); }

private:
    static void RebuildFromHeightmap(void* collider);
    void CreateTreeColliders();
    void ReleaseTreeActors();

    int32_t m_TerrainData = 0;
    bool m_EnableTreeColliders = true;
    HeightmapColliderNode m_HeightmapLink;
    dynamic_array<physx::PxRigidStatic*> m_TreeActors; // one slot per grid cell, null where no tree stands
};

// The terrain physics module: the one ITerrainPhysics, installed by the module's initialise.
void RegisterTerrainPhysicsClasses();
void RegisterTerrainPhysicsModule();
void InstallTerrainPhysicsModule();
void UninstallTerrainPhysicsModule();
