#include "Runtime/Meshes/Renderers/SkinnedMeshRendererManager.h"

#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterSkinnedMeshRendererClass);

namespace skinnedhierarchycache_tests
{
// A small rig: rig / hip / spine / hand, rig / other, and the renderer's object rig / skin.
// The quad's left half (x = -1) follows bone 0, its right half (x = +1) bone 1.
class SkinnedHierarchyCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        m_Previous = GetMainGfxDevice();
        SetMainGfxDevice(&m_Device);
        rig = Make("rig", nullptr);
        hip = Make("hip", rig);
        spine = Make("spine", hip);
        hand = Make("hand", spine);
        other = Make("other", rig);
        skin = Make("skin", rig);
        hip->SetLocalPosition(Vector3f(0, 1, 0));
        spine->SetLocalPosition(Vector3f(0, 1, 0));
        spine->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0, 1.5707964f)));
        hand->SetLocalPosition(Vector3f(1, 0, 0));
        other->SetLocalPosition(Vector3f(-3, 0, 0));
        MakeQuad();
    }
    void TearDown() override
    {
        // The rig first: a case may have put it under one of the loose objects, whose
        // destruction would take the rig with it.
        DestroyObjectHighLevel(&rig->GetGameObject(), true);
        for (GameObject* o : m_Extra)
            if (o != nullptr)
                DestroyObjectHighLevel(o, true);
        m_Extra.clear();
        gfxtest::GiveBackMainDevice(&m_Device, m_Previous);
    }
    Transform* Make(const char* name, Transform* parent)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        Transform& t = go->GetTransform();
        if (parent != nullptr)
            t.SetParent(parent, kSetParentKeepLocal);
        return &t;
    }
    // An object outside the rig (destroyed by the fixture).
    Transform* MakeLoose(const char* name)
    {
        m_Extra.push_back(CreateGameObject(name, "Transform", nullptr));
        return &m_Extra.back()->GetTransform();
    }
    void MakeQuad()
    {
        Mesh& m = *mesh;
        meshtest::MakeTwoBoneQuad(m, false);
        // Bind poses that are not the identity, so that a wrong one shows.
        dynamic_array<Matrix4x4f>& bind = m.GetBindPosesForWrite();
        bind.resize_initialized(2, Matrix4x4f::identity);
        bind[0].SetTranslate(Vector3f(0, -1, 0));
        bind[1].SetTranslate(Vector3f(-1, -2, 0.5f));
    }
    SkinnedMeshRenderer* AddRenderer(Transform* on, std::vector<Transform*> bones, Transform* root)
    {
        SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(AddComponent(on->GetGameObject(), SkinnedMeshRenderer::GetTypeStatic()));
        r->SetMaterialCount(1);
        r->SetMesh(mesh.mesh);
        SetBones(*r, bones);
        r->SetRootBone(root);
        return r;
    }
    static void SetBones(SkinnedMeshRenderer& r, const std::vector<Transform*>& bones)
    {
        dynamic_array<PPtr<Transform>> list(kMemTempAlloc);
        for (Transform* b : bones)
            list.push_back(PPtr<Transform>(b));
        r.SetBones(list);
    }
    static SkinnedMeshRendererManager& Manager() { return *GetSkinnedMeshRendererManager(); }
    static const SkinnedHierarchyCache* CacheOf(const SkinnedMeshRenderer& r) { return Manager().GetUsableCache(r.GetManagerIndex()); }
    static int32_t Node(const Transform* t) { return static_cast<int32_t>(t->GetTransformAccess().index); }
    static Matrix4x4f RootInverse(const SkinnedMeshRenderer& r)
    {
        Vector3f position;
        Quaternionf rotation;
        r.GetActualRootBone()->GetPositionAndRotation(position, rotation);
        Matrix4x4f m;
        m.SetTranslationRotationInverse(position, rotation);
        return m;
    }
    // The skin matrices as the transforms give them, one bone at a time.
    std::vector<Matrix4x4f> ExpectedSkinMatrices(const SkinnedMeshRenderer& r) const
    {
        std::vector<Matrix4x4f> out;
        const Matrix4x4f inverse = RootInverse(r);
        for (size_t b = 0; b < r.GetBones().size(); ++b)
        {
            const Transform* bone = r.GetBones()[b];
            out.push_back(inverse * (bone != nullptr ? bone->GetLocalToWorldMatrix() : Matrix4x4f::identity) * mesh->GetBindPoses()[b]);
        }
        return out;
    }
    static void ExpectMatricesNear(const Matrix4x4f* got, const std::vector<Matrix4x4f>& expected)
    {
        for (size_t b = 0; b < expected.size(); ++b)
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(got[b][i], expected[b][i], 1e-4f) << "bone " << b << " element " << i;
    }
    // The quad's bounds when bone b's matrix moves its half: what off-screen bounds must be.
    AABB ExpectedWorldBounds(const SkinnedMeshRenderer& r)
    {
        const dynamic_array<MinMaxAABB>& boxes = mesh->GetCachedBoneBounds();
        MinMaxAABB total;
        for (size_t b = 0; b < boxes.size(); ++b)
        {
            const AABB moved = TransformAABB(boxes[b].ToAABB(), r.GetBones()[b]->GetLocalToWorldMatrix());
            total.Encapsulate(moved.GetMin());
            total.Encapsulate(moved.GetMax());
        }
        return total.ToAABB();
    }
    static void ExpectBoundsNear(const AABB& got, const AABB& expected)
    {
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(got.m_Center[i], expected.m_Center[i], 1e-4f) << "centre " << i;
            EXPECT_NEAR(got.m_Extent[i], expected.m_Extent[i], 1e-4f) << "extent " << i;
        }
    }

    meshtest::BufferDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    meshtest::MeshScope mesh;
    std::vector<GameObject*> m_Extra;
    Transform *rig = nullptr, *hip = nullptr, *spine = nullptr, *hand = nullptr, *other = nullptr, *skin = nullptr;
};
} // namespace skinnedhierarchycache_tests

using namespace skinnedhierarchycache_tests;

// The cache lists every transform between the bones and the tree's top once, parents first; its
// key is the lowest common ancestor of the root bone and the bones.
TEST_F(SkinnedHierarchyCacheTest, ListsTheTransformsUpToTheTopParentsFirstKeyedByTheCommonAncestor)
{
    struct Case
    {
        const char* name;
        std::vector<Transform*> bones;
        Transform* root; // null: the renderer's own transform
        Transform* key;
        uint32_t transforms; // with entry 0
    };
    const Case cases[] = {
        { "bones below the root", { hand, hip }, hip, hip, 5 },
        { "root below a bone", { hip, hand }, hand, hip, 5 },
        { "root is the only bone", { hand, hand }, hand, hand, 5 },
        { "the renderer's own transform as root", { hand, spine }, nullptr, rig, 5 },
        { "bones in two branches", { hip, other }, hip, rig, 4 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkinnedMeshRenderer* r = AddRenderer(skin, c.bones, c.root);
        Manager().RebuildDirtyCaches();
        const SkinnedHierarchyCache* cache = CacheOf(*r);
        ASSERT_NE(cache, nullptr);
        EXPECT_EQ(cache->key, c.key->GetGameObject().GetInstanceID());
        EXPECT_EQ(Manager().CountCachesForRoot(cache->key), 1);
        ASSERT_EQ(cache->GetTransformCount(), c.transforms);
        ASSERT_EQ(cache->GetBoneCount(), c.bones.size());
        const TransformHierarchy& h = *rig->GetTransformAccess().hierarchy;
        EXPECT_EQ(cache->hierarchy, &h);
        EXPECT_EQ(cache->parents[0], 0u);
        std::vector<bool> seen(h.capacity, false);
        for (uint32_t i = 1; i < cache->GetTransformCount(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_LT(cache->parents[i], i);
            const uint32_t node = cache->hierarchyIndices[i];
            EXPECT_FALSE(seen[node]) << "listed twice";
            seen[node] = true;
            const int32_t parent = h.parentIndices[node];
            if (parent < 0)
                EXPECT_EQ(cache->parents[i], 0u);
            else
                EXPECT_EQ(cache->hierarchyIndices[cache->parents[i]], uint32_t(parent));
        }
        for (size_t b = 0; b < c.bones.size(); ++b)
            EXPECT_EQ(cache->hierarchyIndices[cache->boneToEntry[b]], uint32_t(Node(c.bones[b])));
        DestroyObjectHighLevel(r, true);
    }
}

// Bone lists and hierarchies on either side of the stack temporaries' limit (499) build the same
// cache: every bone maps to its own transform, each listed after its parent.
TEST_F(SkinnedHierarchyCacheTest, LongBoneListsAndLargeHierarchiesBuildTheSameCache)
{
    std::vector<Transform*> chain;
    Transform* parent = rig;
    for (int i = 0; i < 520; ++i)
    {
        parent = Make("link", parent);
        chain.push_back(parent);
    }
    struct Case
    {
        size_t bones;
        size_t depth; // the deepest chain link named as a bone
    };
    const Case cases[] = { { 3, 3 }, { 3, 520 }, { 499, 499 }, { 500, 500 }, { 520, 520 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bones << " bones down to link " << c.depth);
        std::vector<Transform*> bones(chain.begin() + std::ptrdiff_t(c.depth - c.bones), chain.begin() + std::ptrdiff_t(c.depth));
        SkinnedMeshRenderer* r = AddRenderer(skin, bones, rig);
        Manager().RebuildDirtyCaches();
        const SkinnedHierarchyCache* cache = CacheOf(*r);
        ASSERT_NE(cache, nullptr);
        ASSERT_EQ(cache->GetBoneCount(), c.bones);
        EXPECT_EQ(cache->GetTransformCount(), c.depth + 2) << "the rig and every link down to the deepest bone, with entry 0";
        const TransformHierarchy& h = *rig->GetTransformAccess().hierarchy;
        for (uint32_t i = 1; i < cache->GetTransformCount(); ++i)
        {
            EXPECT_LT(cache->parents[i], i);
            const int32_t p = h.parentIndices[cache->hierarchyIndices[i]];
            if (cache->parents[i] != 0)
            {
                EXPECT_EQ(cache->hierarchyIndices[cache->parents[i]], uint32_t(p));
            }
        }
        for (size_t b = 0; b < c.bones; ++b)
            ASSERT_EQ(cache->hierarchyIndices[cache->boneToEntry[b]], uint32_t(Node(bones[b]))) << "bone " << b;
        DestroyObjectHighLevel(r, true);
    }
}

// Skin matrices composed from the cache equal those of the bones' own world matrices, through
// rotations, non-uniform and negative scales and a moved top, and equal the slow path's.
TEST_F(SkinnedHierarchyCacheTest, CachedSkinMatricesEqualTheTransformsWorldMatrices)
{
    SkinnedMeshRenderer* r = AddRenderer(skin, { hip, hand }, hip);
    Manager().RebuildDirtyCaches();
    struct Pose
    {
        const char* name;
        std::function<void()> apply;
    };
    const Pose poses[] = {
        { "as built", [] {} },
        { "the hand turned", [this] { hand->SetLocalRotation(EulerToQuaternion(Vector3f(0.3f, -1.1f, 0.7f))); } },
        { "the spine scaled unevenly", [this] { spine->SetLocalScale(Vector3f(2, 0.5f, 1.5f)); } },
        { "the hip mirrored", [this] { hip->SetLocalScale(Vector3f(-1, 1, 1)); } },
        { "the rig moved and turned", [this] {
             rig->SetLocalPosition(Vector3f(4, -2, 7));
             rig->SetLocalRotation(EulerToQuaternion(Vector3f(0.5f, 0.2f, -0.4f)));
         } },
        { "the root bone moved", [this] { hip->SetLocalPosition(Vector3f(3, 3, -1)); } },
    };
    for (const Pose& pose : poses)
    {
        SCOPED_TRACE(pose.name);
        pose.apply();
        ASSERT_NE(CacheOf(*r), nullptr) << "placements do not drop the cache";
        Matrix4x4f cached[2], slow[2];
        ASSERT_TRUE(r->CalculateSkinMatrices(RootInverse(*r), mesh->GetBindPoses().data(), cached, 2));
        ExpectMatricesNear(cached, ExpectedSkinMatrices(*r));
        r->MarkHierarchyCacheDirty();
        ASSERT_EQ(CacheOf(*r), nullptr);
        ASSERT_TRUE(r->CalculateSkinMatrices(RootInverse(*r), mesh->GetBindPoses().data(), slow, 2));
        ExpectMatricesNear(slow, ExpectedSkinMatrices(*r));
        Manager().RebuildDirtyCaches();
    }
    // More matrices than the cache has bones cannot be made.
    Matrix4x4f three[3];
    ASSERT_NE(CacheOf(*r), nullptr);
    EXPECT_FALSE(r->CalculateSkinMatrices(RootInverse(*r), nullptr, three, 3));
}

// Structural changes at or below the cache's root, and changes of what the cache was built
// from, drop it; placements and changes elsewhere in the tree keep it.
TEST_F(SkinnedHierarchyCacheTest, StructuralChangesDropTheCacheAndPlacementsKeepIt)
{
    struct Case
    {
        const char* name;
        std::function<void(SkinnedMeshRenderer&)> change;
        bool drops;
    };
    const Case cases[] = {
        { "a bone moved", [this](SkinnedMeshRenderer&) { hand->SetLocalPosition(Vector3f(0, 5, 0)); }, false },
        { "a sibling branch moved", [this](SkinnedMeshRenderer&) { other->SetLocalPosition(Vector3f(0, 9, 0)); }, false },
        { "a bone reparented", [this](SkinnedMeshRenderer&) { hand->SetParent(hip, kSetParentKeepLocal); }, true },
        { "a child added below a bone", [this](SkinnedMeshRenderer&) { Make("finger", hand); }, true },
        { "the root bone reparented", [this](SkinnedMeshRenderer&) { hip->SetParent(other, kSetParentKeepLocal); }, true },
        { "the rig put under another object", [this](SkinnedMeshRenderer&) { rig->SetParent(MakeLoose("world"), kSetParentKeepLocal); }, true },
        { "the renderer's object moved to another tree", [this](SkinnedMeshRenderer&) { skin->SetParent(MakeLoose("elsewhere"), kSetParentKeepLocal); }, true },
        // Rebuilt without it, the missing bone takes the root's matrix, as without a cache.
        { "a bone destroyed", [this](SkinnedMeshRenderer&) { DestroyObjectHighLevel(&hand->GetGameObject(), true); }, true },
        { "other bones", [this](SkinnedMeshRenderer& r) { SetBones(r, { hip, spine }); }, true },
        { "another root bone", [this](SkinnedMeshRenderer& r) { r.SetRootBone(spine); }, true },
        { "updated off screen", [](SkinnedMeshRenderer& r) { r.SetUpdateWhenOffscreen(true); }, true },
        { "another quality", [](SkinnedMeshRenderer& r) { r.SetQuality(4); }, true },
        { "the mesh modified", [this](SkinnedMeshRenderer&) { mesh->SetBoneWeights(nullptr, 0); }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SkinnedMeshRenderer* r = AddRenderer(skin, { hip, hand }, hip);
        Manager().RebuildDirtyCaches();
        ASSERT_NE(CacheOf(*r), nullptr);
        c.change(*r);
        EXPECT_EQ(CacheOf(*r) == nullptr, c.drops);
        EXPECT_EQ(Manager().IsDirty(r->GetManagerIndex()), c.drops);
        // Rebuilt from the new tree (when the renderer still shares it), the matrices follow it.
        Manager().RebuildDirtyCaches();
        EXPECT_EQ(CacheOf(*r) != nullptr, skin->GetTransformAccess().hierarchy == hip->GetTransformAccess().hierarchy);
        if (!mesh->GetMeshData().m_Skin.empty())
        {
            Matrix4x4f out[2];
            ASSERT_TRUE(r->CalculateSkinMatrices(RootInverse(*r), mesh->GetBindPoses().data(), out, 2));
            ExpectMatricesNear(out, ExpectedSkinMatrices(*r));
        }
    }
}

// Two renderers on one skeleton share a key: dropping one cache keeps the other and its root's
// watch; reparenting the skeleton's root drops both.
TEST_F(SkinnedHierarchyCacheTest, RenderersSharingASkeletonShareTheKeyUntilItsRootMoves)
{
    Transform* skin2 = Make("skin2", rig);
    SkinnedMeshRenderer* a = AddRenderer(skin, { hip, hand }, hip);
    SkinnedMeshRenderer* b = AddRenderer(skin2, { hip, hand }, hip);
    Manager().RebuildDirtyCaches();
    const int32_t key = hip->GetGameObject().GetInstanceID();
    ASSERT_EQ(Manager().CountCachesForRoot(key), 2);
    a->SetQuality(4);
    EXPECT_EQ(CacheOf(*a), nullptr);
    EXPECT_NE(CacheOf(*b), nullptr);
    EXPECT_EQ(Manager().CountCachesForRoot(key), 1);
    // The root still reports to the remaining cache.
    Make("finger", hand);
    EXPECT_EQ(CacheOf(*b), nullptr);
    EXPECT_EQ(Manager().CountCachesForRoot(key), 0);
    Manager().RebuildDirtyCaches();
    ASSERT_EQ(Manager().CountCachesForRoot(key), 2);
    hip->SetParent(other, kSetParentKeepLocal);
    EXPECT_EQ(CacheOf(*a), nullptr);
    EXPECT_EQ(CacheOf(*b), nullptr);
    EXPECT_EQ(Manager().CountCachesForRoot(key), 0);
    // Rebuilt in the new place, both follow it.
    Manager().RebuildDirtyCaches();
    EXPECT_EQ(Manager().CountCachesForRoot(key), 2);
    Matrix4x4f out[2];
    ASSERT_TRUE(b->CalculateSkinMatrices(RootInverse(*b), mesh->GetBindPoses().data(), out, 2));
    ExpectMatricesNear(out, ExpectedSkinMatrices(*b));
}

// A renderer's transform going away takes its renderer and cache with it: the renderer leaves
// the scene before its storage is freed, so its transform needs no report of its own for that,
// and the other renderer on the skeleton keeps its cache and right matrices.
TEST_F(SkinnedHierarchyCacheTest, ARenderersTransformGoingAwayLeavesTheOtherCacheOnTheSkeleton)
{
    struct Case
    {
        const char* name;
        bool throughParent; // the renderer's parent destroyed, not its own object
    };
    for (const Case& c : { Case{ "its own object", false }, Case{ "its parent", true } })
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Transform* body = Make("body", rig);
        Transform* skin2 = Make("skin2", body);
        SkinnedMeshRenderer* a = AddRenderer(skin2, { hip, hand }, hip);
        SkinnedMeshRenderer* b = AddRenderer(skin, { hip, hand }, hip);
        Manager().RebuildDirtyCaches();
        const int32_t key = hip->GetGameObject().GetInstanceID();
        ASSERT_EQ(Manager().CountCachesForRoot(key), 2);
        ASSERT_NE(CacheOf(*a), nullptr);
        DestroyObjectHighLevel(c.throughParent ? &body->GetGameObject() : &skin2->GetGameObject(), true);
        EXPECT_EQ(Manager().CountCachesForRoot(key), 1);
        ASSERT_NE(CacheOf(*b), nullptr);
        Manager().RebuildDirtyCaches();
        hand->SetLocalPosition(Vector3f(0, 3, 0));
        Matrix4x4f out[2];
        ASSERT_TRUE(b->CalculateSkinMatrices(RootInverse(*b), mesh->GetBindPoses().data(), out, 2));
        ExpectMatricesNear(out, ExpectedSkinMatrices(*b));
        // The root still reports to the remaining cache.
        Make("finger", hand);
        EXPECT_EQ(CacheOf(*b), nullptr);
    }
}

// A root bone or a bone in another tree than the renderer gives no cache; the slow path still
// gives the right matrices.
TEST_F(SkinnedHierarchyCacheTest, BonesOutsideTheRenderersTreeGetNoCacheButRightMatrices)
{
    Transform* loose = MakeLoose("loose");
    loose->SetLocalPosition(Vector3f(2, 0, 0));
    struct Case
    {
        const char* name;
        std::vector<Transform*> bones;
        Transform* root;
    };
    const Case cases[] = { { "root elsewhere", { hip, hand }, loose }, { "a bone elsewhere", { hip, loose }, hip } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkinnedMeshRenderer* r = AddRenderer(skin, c.bones, c.root);
        Manager().RebuildDirtyCaches();
        EXPECT_EQ(CacheOf(*r), nullptr);
        EXPECT_TRUE(Manager().IsDirty(r->GetManagerIndex()));
        Matrix4x4f out[2];
        ASSERT_TRUE(r->CalculateSkinMatrices(RootInverse(*r), mesh->GetBindPoses().data(), out, 2));
        ExpectMatricesNear(out, ExpectedSkinMatrices(*r));
        DestroyObjectHighLevel(r, true);
    }
}

// A renderer without bones whose mesh has no bind poses (so no animator drives it) still gets a
// cache, entry 0 alone and keyed by its own object, and its bounds follow its transform from it.
TEST_F(SkinnedHierarchyCacheTest, ARendererWithoutBonesOrAnimatorIsCachedByItsOwnTransform)
{
    // A plain quad: no bone weights, no bind poses.
    meshtest::MeshScope plain;
    const Vector3f p[4] = { Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 2, 0), Vector3f(-1, 2, 0) };
    plain->SetVertices(p, 4);
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    plain->SetSubMeshCount(1);
    plain->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    SkinnedMeshRenderer* r = AddRenderer(skin, {}, nullptr);
    r->SetMesh(plain.mesh);
    ASSERT_FALSE(r->IsAnimatorDriven());
    UpdateRendererSceneTransforms();
    const SkinnedHierarchyCache* cache = CacheOf(*r);
    ASSERT_NE(cache, nullptr);
    EXPECT_FALSE(Manager().IsDirty(r->GetManagerIndex()));
    EXPECT_EQ(cache->GetTransformCount(), 1u);
    EXPECT_EQ(cache->GetBoneCount(), 0u);
    EXPECT_FALSE(cache->hasBones);
    EXPECT_EQ(cache->key, skin->GetGameObject().GetInstanceID());
    rig->SetLocalPosition(Vector3f(5, -2, 1));
    rig->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0.4f, 0)));
    UpdateRendererSceneTransforms();
    ExpectBoundsNear(r->GetRendererData().worldAABB, TransformAABB(r->GetStoredAABB(), skin->GetLocalToWorldMatrix()));
    DestroyObjectHighLevel(r, true);
}

// A removed renderer's slot is taken by the next one, which starts without a cache.
TEST_F(SkinnedHierarchyCacheTest, FreedSlotsAreReusedAndStartDirty)
{
    SkinnedMeshRenderer* a = AddRenderer(skin, { hip, hand }, hip);
    Manager().RebuildDirtyCaches();
    const int32_t slot = a->GetManagerIndex();
    ASSERT_NE(CacheOf(*a), nullptr);
    DestroyObjectHighLevel(a, true);
    EXPECT_EQ(Manager().CountCachesForRoot(hip->GetGameObject().GetInstanceID()), 0);
    SkinnedMeshRenderer* b = AddRenderer(other, { other }, other);
    EXPECT_EQ(b->GetManagerIndex(), slot);
    EXPECT_TRUE(Manager().IsDirty(slot));
    EXPECT_EQ(CacheOf(*b), nullptr);
}

// Updated off screen, the bounds follow the bones every frame while the renderer is not
// visible: through the cache, or through the slow path when there is none; otherwise they stay
// where the stored bounds put them.
TEST_F(SkinnedHierarchyCacheTest, OffscreenBoundsFollowTheBonesEveryFrame)
{
    Transform* loose = MakeLoose("loose");
    struct Case
    {
        const char* name;
        bool offscreen;
        bool looseRoot; // the root bone in another tree: no cache
    };
    const Case cases[] = { { "cached", true, false }, { "without a cache", true, true }, { "not updated off screen", false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        hand->SetLocalPosition(Vector3f(1, 0, 0));
        SkinnedMeshRenderer* r = AddRenderer(skin, { hip, hand }, c.looseRoot ? loose : hip);
        r->SetUpdateWhenOffscreen(c.offscreen);
        ASSERT_TRUE(r->IsInScene());
        ASSERT_FALSE(r->IsVisible());
        UpdateRendererSceneTransforms();
        EXPECT_EQ(CacheOf(*r) != nullptr, !c.looseRoot);
        const AABB before = r->GetWorldBounds();
        ExpectBoundsNear(before, ExpectedWorldBounds(*r));
        // Only a bone moves: neither the renderer's transform nor its root.
        hand->SetLocalPosition(Vector3f(1, 6, 0));
        hand->SetLocalRotation(EulerToQuaternion(Vector3f(0, 0.6f, 0)));
        UpdateRendererSceneTransforms();
        const AABB after = r->GetRendererData().worldAABB;
        if (c.offscreen)
        {
            ExpectBoundsNear(after, ExpectedWorldBounds(*r));
            // The local bounds are the world bounds in the root's position and rotation.
            Vector3f position;
            Quaternionf rotation;
            r->GetActualRootBone()->GetPositionAndRotation(position, rotation);
            ExpectBoundsNear(r->GetRendererData().localAABB, InverseTransformAABBByPose(ExpectedWorldBounds(*r), position, rotation));
        }
        else
            ExpectBoundsNear(after, before);
        // Asked for on demand, on this thread, the bounds follow the bones too.
        hand->SetLocalPosition(Vector3f(-2, -7, 1));
        r->UpdateTransformInfo();
        ExpectBoundsNear(r->GetRendererData().worldAABB, c.offscreen ? ExpectedWorldBounds(*r) : before);
        DestroyObjectHighLevel(r, true);
    }
}

// Bounds that follow the bones are the frame's: the renderer's stored bounds (its serialized
// m_AABB) stay as the bones first gave them, with a cache or without, so that once the renderer
// stops following its bones it is bounded by them again.
TEST_F(SkinnedHierarchyCacheTest, FollowingTheBonesLeavesTheStoredBoundsAsTheyWere)
{
    Transform* loose = MakeLoose("loose");
    const bool looseRoots[] = { false, true };
    for (bool looseRoot : looseRoots)
    {
        SCOPED_TRACE(looseRoot ? "without a cache" : "cached");
        hand->SetLocalPosition(Vector3f(1, 0, 0));
        SkinnedMeshRenderer* r = AddRenderer(skin, { hip, hand }, looseRoot ? loose : hip);
        r->SetUpdateWhenOffscreen(true);
        const AABB stored = r->GetStoredAABB();
        UpdateRendererSceneTransforms();
        ASSERT_EQ(CacheOf(*r) != nullptr, !looseRoot);
        for (int frame = 1; frame <= 2; ++frame)
        {
            hand->SetLocalPosition(Vector3f(1, 4.0f * float(frame), 0));
            UpdateRendererSceneTransforms();
            ExpectBoundsNear(r->GetRendererData().worldAABB, ExpectedWorldBounds(*r));
            ExpectBoundsNear(r->GetStoredAABB(), stored);
        }
        r->SetUpdateWhenOffscreen(false);
        UpdateRendererSceneTransforms();
        Vector3f position;
        Quaternionf rotation;
        r->GetActualRootBone()->GetPositionAndRotation(position, rotation);
        Matrix4x4f pose;
        pose.SetTranslationRotation(position, rotation);
        ExpectBoundsNear(r->GetRendererData().worldAABB, TransformAABB(stored, pose));
        DestroyObjectHighLevel(r, true);
    }
}

namespace skinnedhierarchycache_tests
{
// With worker threads: many off-screen renderers, each on its own rig, follow their bones in
// the frame's transform jobs, which read the caches built before them.
class SkinnedHierarchyCacheThreads : public SkinnedHierarchyCacheTest
{
};
} // namespace skinnedhierarchycache_tests

TEST_F(SkinnedHierarchyCacheThreads, OffscreenRenderersFollowTheirBonesInTheTransformJobs)
{
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Skinned cache tests", "Worker Thread", 3);
    const int kRigs = 24;
    std::vector<SkinnedMeshRenderer*> renderers;
    std::vector<Transform*> hands;
    for (int i = 0; i < kRigs; ++i)
    {
        Transform* top = MakeLoose("rig");
        Transform* bone0 = Make("hip", top);
        Transform* bone1 = Make("hand", bone0);
        Transform* own = Make("skin", top);
        top->SetLocalPosition(Vector3f(float(i) * 10, 0, 0));
        SkinnedMeshRenderer* r = AddRenderer(own, { bone0, bone1 }, bone0);
        r->SetUpdateWhenOffscreen(true);
        renderers.push_back(r);
        hands.push_back(bone1);
    }
    UpdateRendererSceneTransforms();
    for (int frame = 1; frame <= 3; ++frame)
    {
        for (int i = 0; i < kRigs; ++i)
            hands[size_t(i)]->SetLocalPosition(Vector3f(1, float(frame * (i % 5)), 0));
        UpdateRendererSceneTransforms();
        for (int i = 0; i < kRigs; ++i)
        {
            SCOPED_TRACE(i);
            ASSERT_NE(CacheOf(*renderers[size_t(i)]), nullptr);
            ExpectBoundsNear(renderers[size_t(i)]->GetRendererData().worldAABB, ExpectedWorldBounds(*renderers[size_t(i)]));
        }
    }
    for (GameObject*& o : m_Extra)
    {
        DestroyObjectHighLevel(o, true);
        o = nullptr;
    }
    if (ownQueue)
        DestroyJobQueue();
}

namespace skinnedhierarchycache_tests
{
// The class's start registers the manager's two hierarchy-change systems with the dispatch the
// transform class made, before any renderer has built a cache.
TEST(SkinnedHierarchySystems, TheClassStartRegistersBothWithTheCurrentDispatch)
{
    LogCapture quiet;
    EnsureObjectModel();
    ASSERT_NE(nullptr, GetTransformHierarchyChangeDispatch());
    EXPECT_TRUE(AreSkinnedHierarchySystemsRegistered());
}
} // namespace skinnedhierarchycache_tests
