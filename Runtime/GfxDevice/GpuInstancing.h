// GPU instancing: the per-pass instancing layout built from a pass's programs, the packing of
// per-instance values into array properties of instance sheets, and the instanced draw paths
// (render-queue nodes, sprites, a command buffer's draw with explicit matrices). Sheets hold at
// most maxInstances instances; one sheet serves several draw runs, the base-instance value
// moving the shader's window inside its arrays. Runs on the thread that records draws, against
// the device it is given.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <vector>

class GfxDevice;
class ProgramParamLayout;
class ShaderPropertySheet;
class VertexDeclaration;

enum InstancedPropertyKind : int32_t
{
    kInstancedPerDraw = 0,
    kInstancedFloat = 1,  // 4 bytes an instance
    kInstancedVector = 2, // 16
    kInstancedMatrix = 3, // 64
};

// The built-in names, resolved once.
struct InstancingPropertyNames
{
    int32_t drawCallInfo, baseInstanceID, objectToWorldArray, worldToObjectArray, lodFadeArray, spriteRendererColorArray, spriteFlipArray;
};
const InstancingPropertyNames& GetInstancingPropertyNames();

struct InstancingLayout
{
    struct Prop
    {
        int32_t nameID;
        InstancedPropertyKind kind;
    };
    int32_t maxInstances = 0;
    bool useObjectToWorld = false, useWorldToObject = false, useLODFade = false, useSpriteFlip = false, useSpriteColor = false;
    const ShaderPropertySheet* defaults = nullptr;
    std::vector<Prop> props; // sorted by name, one entry a name
    int32_t instancedCount = 0;
    int32_t bytesPerInstance = 0;

    // From the pass's six programs (null where a stage has none).
    void Build(const ProgramParamLayout* const programs[kShaderTypeCount]);
    void Clear();
    bool IsEmpty() const { return maxInstances == 0; }
    // Whether an object with its own values can join this pass's instanced batches.
    bool IsPropertyBlockCompatible(const ShaderPropertySheet* sheet) const;
    const Prop* FindProp(int32_t nameID) const;
};

// The level-of-detail fade as the instancing arrays carry it: sixteen steps for a fade in,
// the magnitude for a fade out.
float PackLODFade(float fade);

// What a draw needs of a mesh: buffers, declaration and the sub-mesh's range.
struct InstancedMeshBuffers
{
    GfxBuffer* indices = nullptr;
    VertexStreamBinding streams[4];
    int streamCount = 0;
    VertexDeclaration* declaration = nullptr;
    DrawRange range;
};

struct InstancedDrawItem
{
    int32_t nodeIndex;
    int32_t subMeshIndex;
};

struct InstancedDrawParams
{
    // Prepares the buffers of a node's mesh for a sub-mesh; false when it has none on the GPU.
    bool (*prepareMesh)(const RenderNode& node, int subMesh, InstancedMeshBuffers& out, void* userData) = nullptr;
    void* userData = nullptr;
    uint32_t channels = 0;
};

// Render-queue nodes share a draw while their mesh record's mesh and submesh stay the same;
// sprites (whose custom data starts with a RenderNodeSpriteRecord) while their sprite mesh and
// placement do.
void DrawInstancedRenderNodes(GfxDevice& device, const InstancingLayout& layout, const RenderNode* nodes, const InstancedDrawItem* items,
                              int count, const InstancedDrawParams& params);
void DrawInstancedSprites(GfxDevice& device, const InstancingLayout& layout, const RenderNode* nodes, const InstancedDrawItem* items,
                          int count, const InstancedDrawParams& params);
// A command buffer's instanced draw: the instances are the block's "orvex_ObjectToWorldArray".
void DrawMeshInstancedWithProperties(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& block,
                                     const InstancedMeshBuffers& mesh, uint32_t channels);

class PoolAllocator;

// The two named pools of intermediate renderers (352-byte objects, 16-byte aligned). They exist
// from static initialisation to shutdown; null outside that span. Nothing takes objects from
// them yet.
PoolAllocator* GetInstancedMeshIntermediateRendererPool();
PoolAllocator* GetIndirectMeshIntermediateRendererPool();

// Whether the render loops must compute each instance's world-to-object matrix: a copy of the
// capability, taken every time the capabilities are finished, so a device that lacks it clears
// it and one that has it sets it. False before the first device and after shutdown.
bool InstancingNeedsWorldToObjectArray();

// This file's static initialisation and cleanup (registered with the engine's static
// initialisation table): the pools and the capability callback. Both may run again.
void InitializeGpuInstancingStatics(void* userData);
void CleanupGpuInstancingStatics(void* userData);
