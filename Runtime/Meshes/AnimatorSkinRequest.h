// What a skinned mesh renderer without bones of its own asks of the animation module: the
// matrices of its mesh's bones taken from an animator's skeleton. A plain record, below the
// renderers, so that the animation module (which does not link the renderers) can read it.
//
// The renderer makes a request (Runtime/Meshes/Renderers/Skinning.h); the module's skinning
// callback (VudaravAnimation::SkinningCallback) writes boneCount matrices to output:
// - plainBoneMatrices: each bone's world matrix;
// - otherwise skin matrices: inverse(anchor position, rotation) x bone pose x bind pose, the
//   anchor being the skeleton node rootIndex and the bind poses those of sharedMeshData (none:
//   without the bind pose).
// The callback only writes the matrices; the request stays the renderer's (it frees on-demand
// requests once the callback has run, and a hierarchy cache frees the one it keeps).
#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class Component;
class SharedMeshData;

struct AnimatorSkinRequest
{
    Component* animator = nullptr;
    const uint16_t* boneIndices = nullptr; // the mesh's bones as skeleton nodes (in the request's block)
    uint32_t rootIndex = 0;                // the skeleton node of the renderer's root
    uint32_t boneCount = 0;
    SharedMeshData* sharedMeshData = nullptr; // one reference (for the bind poses), or null
    bool plainBoneMatrices = false;
    bool onDemand = false; // clear for the request a hierarchy cache keeps
    Matrix4x4f* output = nullptr;
};
