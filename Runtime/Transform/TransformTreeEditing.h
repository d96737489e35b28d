// Edits and queries of the shape of transform trees: re-parenting, sibling order, removal of
// a subtree being destroyed, root, depth, ancestry, lookup by path and path names. Every
// structural change keeps the transforms' links, the hierarchy storage and the notifications
// in step. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Transform/Transform.h"

class GameObject;
struct RemapPair;

bool SetParent(Transform& transform, Transform* father, uint32_t options);
void SetSiblingIndex(Transform& transform, int32_t index, bool notify);
int32_t GetSiblingIndex(const Transform& transform);
void RemoveFromParentForDestroy(Transform& transform, bool removeNodes);
// For a subtree that is about to be destroyed: takes it out of its father's storage (or frees
// the storage of a whole tree) and detaches every transform of it from the storage.
void ReleaseSubtreeForDestroy(Transform& transform);
Transform* GetRoot(Transform& transform);
int32_t GetDepth(const Transform& transform);
uint32_t CountSubtree(const Transform& transform);
bool IsChildOf(const Transform& transform, const Transform& candidate);
size_t FindChildEntry(const Transform& father, const Transform& child);
OrvexScene* GetOwningScene(const Transform& transform);
Transform* FindByPath(Transform& transform, const char* path, bool activeOnly);
Transform* FindGameObjectByPath(const char* path);
core::string GetPathName(const Transform& transform, const Transform* stop);
// Cloning: links the transforms placed in the hierarchy from the run at firstNode. source[n]
// is the original of the transform at node n; remap turns an original's node into its copy's.
void RebuildLinksFromHierarchy(TransformHierarchy& hierarchy, Transform* const* sourceByNode, const int32_t* nodeRemap, uint32_t firstNode);
// Recomputes the node's local values so that its world placement is the given one under its
// current father; answers whether anything changed.
bool SetWorldPlacement(TransformHierarchy& hierarchy, uint32_t node, const Vector3f& position, const Quaternionf& rotation,
                       const Matrix3x3f& worldScale);
