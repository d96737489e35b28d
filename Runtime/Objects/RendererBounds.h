// World bounds of a game object's renderer: read from the renderer, or computed from its local
// bounds and matrices. The renderer classes sit above the object model and install what is
// read of them with SetRendererBoundsServices. Main thread.
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class Component;
class GameObject;
struct RuntimeTypeInfo;
class Transform;

struct RendererBoundsServices
{
    const RuntimeTypeInfo* rendererType = nullptr; // found with GameObject::FindComponentOfType
    // World bounds after the renderer's cached transform data is brought up to date.
    AABB (*getWorldAABB)(Component& renderer) = nullptr;
    // The renderer's own matrix and its local bounds.
    void (*getTransformInfo)(Component& renderer, Matrix4x4f& matrix, AABB& localAABB) = nullptr;
    // The transform of its game object or of its registered scene node.
    Transform* (*getTransform)(Component& renderer) = nullptr;
};

void SetRendererBoundsServices(const RendererBoundsServices& services);
const RendererBoundsServices& GetRendererBoundsServices();

// True with the renderer's world bounds when the object has a renderer whose bounds are not
// flat in all three axes; otherwise false with AABBZero.
bool GetRendererWorldAABB(const GameObject& gameObject, AABB& out);
// The same with the bounds computed: local bounds through local-to-world times the renderer's
// own matrix.
bool ComputeRendererWorldAABB(const GameObject& gameObject, AABB& out);
// The renderer's bounds in the game object's own (local) space: true with centre and extents
// when the object has a renderer whose bounds are not flat in all three axes; otherwise false
// with both zero. The 2D colliders fit themselves to it.
bool GetLocalRendererBounds(const GameObject& gameObject, Vector3f& centre, Vector3f& extents);
