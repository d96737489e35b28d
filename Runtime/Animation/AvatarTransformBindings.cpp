/*
 * Binds scene transforms to an avatar's skeleton nodes by path hash. A depth-first walk turns the
 * hierarchy into a flat list of entries, and the two create functions filter that list into either
 * one slot per skeleton node or a compact array of exposed children. Both register a destroy
 * callback on the transforms they kept, with the bindings object as user data, so that object must
 * stay at its address until DestroyAvatarTransformBindings has removed the callbacks. Creation and
 * destruction must use the same allocator.
 */
#include "Runtime/Animation/AvatarTransformBindings.h"

#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/AnimationEvaluation/Skeleton.h"
#include "Runtime/Animation/AnimationValueConversions.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"

#include <vector>

namespace avatartransformbindings_detail
{
// Carries the unfinished CRC state down the recursion, so a child extends its parent's path by one
// name instead of hashing the whole path again. Only the copy stored in the entry is finished.
void Collect(Transform& t, uint32_t state, const vudarav::AvatarConstant* avatar, TransformPathMatch match, dynamic_array<TransformPathEntry>& out)
{
    const uint32_t hash = vudarav::FinishCRC32(state);
    int32_t index = -1;
    if (avatar != nullptr)
    {
        // The meaning of the index depends on the mode: a skeleton node here, a position in
        // m_SkeletonNameIDArray in the other branch.
        if (match == kMatchSkeletonIDs)
            index = FindSkeletonNode(avatar, hash);
        else
            for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
                if (avatar->m_SkeletonNameIDArray[i] == hash)
                {
                    index = int32_t(i);
                    break;
                }
    }
    // Pushed before the children are visited. CreateAvatarTransformBindings relies on this order
    // when two transforms share a hash: the earlier one gets the slot.
    out.push_back(TransformPathEntry{ hash, &t, index });
    for (size_t c = 0; c < t.GetChildrenCount(); ++c)
    {
        Transform& child = t.GetChild(c);
        const GameObject* go = child.GetGameObjectPtr();
        Collect(child, vudarav::AppendPathCRC32(state, go != nullptr ? go->GetName() : ""), avatar, match, out);
    }
}

// Empties the slot of a destroyed transform but keeps the slot itself, so node indices and counts
// stay valid. Readers of either array must therefore expect null transforms.
void OnBoundTransformEvent(void* userData, Object* object, int32_t kind)
{
    if (kind != kObjectEventDestroy)
        return;
    AvatarTransformBindings& bindings = *static_cast<AvatarTransformBindings*>(userData);
    for (uint32_t i = 0; i < bindings.nodeCount; ++i)
        if (bindings.nodeTransforms[i] == object)
            bindings.nodeTransforms[i] = nullptr;
    for (uint32_t i = 0; i < bindings.exposedCount; ++i)
        if (bindings.exposed[i].transform == object)
            bindings.exposed[i].transform = nullptr;
}

void Watch(AvatarTransformBindings& bindings, Transform* t)
{
    // The HasEvent check keeps one registration per transform and bindings object, which the
    // single RemoveEvent at destruction then undoes.
    if (t != nullptr && !Object::HasEvent(t, &OnBoundTransformEvent, &bindings))
        Object::AddEvent(t, &OnBoundTransformEvent, &bindings);
}

void WatchAll(AvatarTransformBindings& bindings)
{
    for (uint32_t i = 0; i < bindings.nodeCount; ++i)
        Watch(bindings, bindings.nodeTransforms[i]);
    for (uint32_t i = 0; i < bindings.exposedCount; ++i)
        Watch(bindings, bindings.exposed[i].transform);
}
} // namespace avatartransformbindings_detail

using namespace avatartransformbindings_detail;

int32_t FindSkeletonNode(const vudarav::AvatarConstant* avatar, uint32_t id)
{
    if (avatar == nullptr || avatar->m_AvatarSkeleton.IsNull())
        return -1;
    return vudarav::SkeletonFindNode(*avatar->m_AvatarSkeleton, id);
}

void CollectTransformPaths(Transform& root, const vudarav::AvatarConstant* avatar, TransformPathMatch match,
                           dynamic_array<TransformPathEntry>& out)
{
    // The root's own name is not hashed, so renaming the root leaves the path hashes below it
    // unchanged.
    Collect(root, vudarav::kCRC32InitialState, avatar, match, out);
}

AvatarTransformBindings* CreateAvatarTransformBindings(Transform& root, const vudarav::AvatarConstant& avatar,
                                                       vudarav::memory::Allocator& allocator)
{
    dynamic_array<TransformPathEntry> entries(kMemTempAlloc);
    CollectTransformPaths(root, &avatar, kMatchSkeletonIDs, entries);
    AvatarTransformBindings* bindings = allocator.Construct<AvatarTransformBindings>();
    const vudarav::Skeleton* skeleton = avatar.m_AvatarSkeleton.IsNull() ? nullptr : avatar.m_AvatarSkeleton.Get();
    bindings->nodeCount = skeleton != nullptr ? skeleton->m_Count : 0;
    bindings->rootInstanceID = root.GetGameObjectPtr() != nullptr ? root.GetGameObjectPtr()->GetInstanceID() : 0;
    // Without skeleton nodes the result is still a valid object, with null arrays, no pose and no
    // callbacks.
    if (bindings->nodeCount == 0)
        return bindings;
    bindings->nodeTransforms = allocator.ConstructArray<Transform*>(bindings->nodeCount);
    // Null marks an unbound node, and the binding loop below tests for it to let the first match
    // win.
    for (uint32_t i = 0; i < bindings->nodeCount; ++i)
        bindings->nodeTransforms[i] = nullptr;
    bindings->defaultPose = vudarav::CreateSkeletonPose(*skeleton, allocator);
    // The nodes wanted: human bone 0 with its ancestors, and every human bone's node.
    std::vector<uint8_t> wanted(bindings->nodeCount, 0);
    if (avatar.m_HumanSkeletonIndexCount > 0)
    {
        // Climbs from bone 0 until the parent index leaves the range. With bone 0 at node 3 and
        // parents 3 to 1 to 0 to -1, nodes 3, 1 and 0 are marked.
        for (int32_t node = avatar.m_HumanSkeletonIndexArray[0]; node >= 0 && uint32_t(node) < bindings->nodeCount;
             node = skeleton->m_Node[node].m_ParentId)
            wanted[size_t(node)] = 1;
        for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexCount; ++i)
        {
            // A human bone without a skeleton node has a negative index and is skipped.
            const int32_t node = avatar.m_HumanSkeletonIndexArray[i];
            if (node >= 0 && uint32_t(node) < bindings->nodeCount)
                wanted[size_t(node)] = 1;
        }
    }
    for (const TransformPathEntry& entry : entries)
        if (entry.skeletonIndex >= 0 && wanted[size_t(entry.skeletonIndex)] != 0 && bindings->nodeTransforms[entry.skeletonIndex] == nullptr)
        {
            bindings->nodeTransforms[entry.skeletonIndex] = entry.transform;
            // Stays 0 when no transform was bound.
            bindings->changedChannelMask = 3;
        }
    for (uint32_t i = 0; i < bindings->nodeCount; ++i)
        if (Transform* t = bindings->nodeTransforms[i])
        {
            // Only bound nodes take the scene's position and rotation. Their scale is set to one
            // whatever the transform's own scale is.
            vudarav::xform& x = bindings->defaultPose->m_X[i];
            x.t = ToFloat4(t->GetLocalPosition());
            x.q = ToFloat4(t->GetLocalRotation());
            x.s = vudarav::float4(1.0f, 1.0f, 1.0f, 1.0f);
        }
    WatchAll(*bindings);
    return bindings;
}

AvatarTransformBindings* CreateExposedTransformBindings(Transform& root, const vudarav::AvatarConstant& avatar,
                                                        vudarav::memory::Allocator& allocator)
{
    dynamic_array<TransformPathEntry> entries(kMemTempAlloc);
    CollectTransformPaths(root, &avatar, kMatchSkeletonNames, entries);
    AvatarTransformBindings* bindings = allocator.Construct<AvatarTransformBindings>();
    std::vector<ExposedNode> kept;
    for (const TransformPathEntry& entry : entries)
    {
        // The walk covers the whole hierarchy, but only direct children of the root can be
        // exposed. This also drops the root's own entry.
        if (entry.transform->GetParent() != &root)
            continue;
        ExposedNode node{ entry.transform, -1, -1 };
        if (entry.skeletonIndex != -1)
            node.skeletonIndex = node.sourceIndex = entry.skeletonIndex;
        // A skinned mesh follows its mesh's root bone rather than the node its own path matched. A
        // child matched at index 4 whose root bone is node 7 gets skeletonIndex 4 and sourceIndex
        // 7; an unmatched one gets -1 and 7 and is still kept.
        if (GameObject* go = entry.transform->GetGameObjectPtr())
            if (SkinnedMeshRenderer* skin = go->QueryComponent<SkinnedMeshRenderer>())
                if (Mesh* mesh = skin->GetCachedMesh(); mesh != nullptr && mesh->GetRootBoneNameHash() != 0)
                    if (const int32_t source = FindSkeletonNode(&avatar, mesh->GetRootBoneNameHash()); source != -1)
                        node.sourceIndex = source;
        if (node.sourceIndex != -1)
            kept.push_back(node);
    }
    bindings->exposedCount = uint32_t(kept.size());
    if (!kept.empty())
    {
        bindings->exposed = allocator.ConstructArray<ExposedNode>(kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            bindings->exposed[i] = kept[i];
    }
    WatchAll(*bindings);
    return bindings;
}

void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, vudarav::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // The callbacks go first, because they hold a pointer to the bindings freed below. Slots
    // emptied by a destroyed transform are skipped.
    for (uint32_t i = 0; i < bindings->nodeCount; ++i)
        if (Transform* t = bindings->nodeTransforms[i])
            Object::RemoveEvent(t, &OnBoundTransformEvent, bindings);
    for (uint32_t i = 0; i < bindings->exposedCount; ++i)
        if (Transform* t = bindings->exposed[i].transform)
            Object::RemoveEvent(t, &OnBoundTransformEvent, bindings);
    allocator.Deallocate(bindings->nodeTransforms);
    allocator.Deallocate(bindings->exposed);
    vudarav::DestroySkeletonPose(bindings->defaultPose, allocator);
    allocator.Deallocate(bindings);
}
