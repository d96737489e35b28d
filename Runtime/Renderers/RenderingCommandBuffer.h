// Rendering command buffers: RenderingCommandBuffer, a recorded stream of rendering commands
// (render-target switches, clears, blits, copies, global shader values, plug-in events) replayed
// at a fixed point of a camera's or a light's rendering; RenderEventCommandBuffers, the per-event
// lists through which cameras (23 events) and lights (6) hold buffers; and the replay
// (ExecuteCommandBuffer). Stands on the temporary render texture pool, render textures, the
// blits, the global shader state and the device. Main thread, except the atomic reference count.
//
// The stream format is the whole contract between recorders and the replay: a sequence of
// commands, each at a 4-byte aligned offset, a 32-bit kind then its arguments (RenderingCommands.def
// gives every kind's size). Pointer-carrying kinds hold raw native pointers, so only recorders
// inside the process write streams; never a file or the network.
//
// Done here: the object, copies, the event lists, the walk with its bound check, target
// resolution, the draws (DrawRenderer, DrawMesh, DrawMeshInstanced and DrawMeshInstancedIndirect
// each in a render-node slot reserved before the walk; DrawProcedural and
// DrawProceduralIndirect), the compute kinds (values, textures and buffers of a compute shader,
// dispatches, counter copies), SetRenderTarget, SetMultipleRenderTargets, SetViewport,
// CopyTexture, Blit, ClearRenderTarget, GetTemporaryRT, the SetGlobal kinds, SetViewProjection,
// SetShadowSamplingMode, SetGlobalDepthBias, SetShaderKeyword, IssuePluginEvent, the markers, and
// the restore step.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/GrowableByteBuffer.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstddef>
#include <cstdint>

class Camera;
class RenderNodeQueue;
class RenderTexture;
class ShaderPropertySheet;
class SharedMaterialData;
struct GlobalShaderContext;

enum RenderingCommandKind : uint32_t
{
#define ORVEX_RENDERING_COMMAND(kind, name, size, countOffset, elementSize, pointerKind) kRenderingCommand##name = kind,
#include "Runtime/Renderers/RenderingCommands.def"
#undef ORVEX_RENDERING_COMMAND
    kRenderingCommandKindCount = 33,
};

// The name of a kind ("Blit"), or null above the last one.
const char* GetRenderingCommandName(uint32_t kind);
// Bytes a command of the kind occupies when it starts at stream offset `at` (pointer kinds
// depend on it); counted kinds pass their count. -1 for an unknown kind or a negative count.
int64_t GetRenderingCommandSize(uint32_t kind, size_t at, int32_t count);

// ---- Stream records ------------------------------------------------------------------------------
// Built-in types of a target reference: 0 (and 20 and above) the temporary name, else the
// instance ID; 1 the current render target; 2 the camera's target (null: the back buffer);
// 3-19 the table the current camera publishes.
enum RenderTargetBuiltinType : int32_t
{
    kRenderTargetNone = 0,
    kRenderTargetCurrentActive = 1,
    kRenderTargetCameraTarget = 2,
    kRenderTargetBuiltinCount = 20,
};

struct RenderTargetRef
{
    int32_t textureID = 0;
    int32_t builtinType = 0;
    int32_t tempName = -1; // property name index of a temporary, -1 = none
};
static_assert(sizeof(RenderTargetRef) == 12, "RenderTargetRef is 12 bytes in the stream");

// The kinds with a plain record start with their kind word; the offsets are the stream's.
struct DrawRendererCommand
{
    uint32_t kind;
    int32_t renderer;
    int32_t material;
    uint32_t subMeshAndPass; // low 16 bits the submesh (signed), high 16 the pass (0xFFFF: every pass)
};
static_assert(sizeof(DrawRendererCommand) == 16 && offsetof(DrawRendererCommand, subMeshAndPass) == 12, "DrawRenderer layout");

struct DrawMeshCommand
{
    uint32_t kind;
    float matrix[16];
    int32_t mesh;
    int32_t material;
    int16_t subMesh;
    int16_t pass; // -1: every pass
    int32_t propertyBlock; // -1: none
};
static_assert(sizeof(DrawMeshCommand) == 84 && offsetof(DrawMeshCommand, mesh) == 68 && offsetof(DrawMeshCommand, subMesh) == 76 &&
                  offsetof(DrawMeshCommand, pass) == 78 && offsetof(DrawMeshCommand, propertyBlock) == 80,
              "DrawMesh layout");

struct DrawMeshInstancedCommand
{
    uint32_t kind;
    int32_t mesh;
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t propertyBlock; // required: it carries the instances
};
static_assert(sizeof(DrawMeshInstancedCommand) == 20 && offsetof(DrawMeshInstancedCommand, subMesh) == 12 &&
                  offsetof(DrawMeshInstancedCommand, propertyBlock) == 16,
              "DrawMeshInstanced layout");

struct DrawMeshInstancedIndirectCommand
{
    uint32_t kind;
    int32_t mesh;
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    uint32_t argumentBuffer, argumentOffset;
    int32_t propertyBlock;
};
static_assert(sizeof(DrawMeshInstancedIndirectCommand) == 28 && offsetof(DrawMeshInstancedIndirectCommand, argumentBuffer) == 16 &&
                  offsetof(DrawMeshInstancedIndirectCommand, propertyBlock) == 24,
              "DrawMeshInstancedIndirect layout");

struct DrawProceduralCommand
{
    uint32_t kind;
    float matrix[16];
    int32_t material;
    int32_t pass; // -1: every pass
    int32_t topology;
    int32_t vertexCount, instanceCount;
    int32_t propertyBlock; // -1: none
};
static_assert(sizeof(DrawProceduralCommand) == 92 && offsetof(DrawProceduralCommand, material) == 68 && offsetof(DrawProceduralCommand, propertyBlock) == 88,
              "DrawProcedural layout");

struct DrawProceduralIndirectCommand
{
    uint32_t kind;
    float matrix[16];
    int32_t material;
    int32_t pass;
    int32_t topology;
    uint32_t argumentBuffer, argumentOffset;
    int32_t propertyBlock;
};
static_assert(sizeof(DrawProceduralIndirectCommand) == 92 && offsetof(DrawProceduralIndirectCommand, argumentBuffer) == 80,
              "DrawProceduralIndirect layout");

// Followed by byteCount bytes of the value.
struct SetComputeParamBytesCommand
{
    uint32_t kind;
    int32_t shader; // compute shader instance ID
    int32_t name;
    int32_t byteCount;
};
static_assert(sizeof(SetComputeParamBytesCommand) == 16 && offsetof(SetComputeParamBytesCommand, byteCount) == 12, "SetComputeParamBytes layout");

struct SetComputeTextureParamCommand
{
    uint32_t kind;
    int32_t shader;
    int32_t kernel;
    int32_t name;
    RenderTargetRef texture;
};
static_assert(sizeof(SetComputeTextureParamCommand) == 28 && offsetof(SetComputeTextureParamCommand, texture) == 16, "SetComputeTextureParam layout");

struct SetComputeBufferParamCommand
{
    uint32_t kind;
    int32_t shader;
    int32_t kernel;
    int32_t name;
    uint32_t buffer; // device compute buffer ID
};
static_assert(sizeof(SetComputeBufferParamCommand) == 20 && offsetof(SetComputeBufferParamCommand, buffer) == 16, "SetComputeBufferParam layout");

struct DispatchComputeCommand
{
    uint32_t kind;
    int32_t shader;
    int32_t kernel;
    uint32_t x, y, z;
    uint32_t argumentBuffer; // 0: a direct dispatch
    uint32_t argumentOffset;
};
static_assert(sizeof(DispatchComputeCommand) == 32 && offsetof(DispatchComputeCommand, argumentBuffer) == 24, "DispatchCompute layout");

// CopyCounterValue's record at P.
class ComputeBuffer;
struct CopyCounterValueRecord
{
    const ComputeBuffer* source;
    const ComputeBuffer* destination;
    uint32_t destinationOffset;
    uint32_t padding;
};
static_assert(sizeof(CopyCounterValueRecord) == 24 && offsetof(CopyCounterValueRecord, destinationOffset) == 16, "CopyCounterValue's tail is 24 bytes");

struct SetRenderTargetCommand
{
    uint32_t kind;
    RenderTargetRef target;
    int32_t mipLevel, cubeFace, depthSlice;
};
static_assert(sizeof(SetRenderTargetCommand) == 28 && offsetof(SetRenderTargetCommand, mipLevel) == 16, "SetRenderTarget layout");

struct SetMultipleRenderTargetsCommand
{
    uint32_t kind;
    int32_t colorCount;
    int32_t colorIDs[8];
    int32_t colorBuiltinTypes[8];
    int32_t colorTempNames[8];
    RenderTargetRef depth;
    int32_t mipLevel, cubeFace, depthSlice;
};
static_assert(sizeof(SetMultipleRenderTargetsCommand) == 128 && offsetof(SetMultipleRenderTargetsCommand, colorBuiltinTypes) == 40 &&
                  offsetof(SetMultipleRenderTargetsCommand, colorTempNames) == 72 && offsetof(SetMultipleRenderTargetsCommand, depth) == 104 &&
                  offsetof(SetMultipleRenderTargetsCommand, mipLevel) == 116,
              "SetMultipleRenderTargets layout");

struct SetViewportCommand
{
    uint32_t kind;
    int32_t x, y, width, height;
};
static_assert(sizeof(SetViewportCommand) == 20, "SetViewport layout");

struct CopyTextureCommand
{
    uint32_t kind;
    RenderTargetRef source;
    int32_t sourceElement, sourceMip, sourceX, sourceY, width, height;
    RenderTargetRef destination;
    int32_t destinationElement, destinationMip, destinationX, destinationY;
    int32_t mode; // 1 whole, 2 one element, 3 one element and mip, 4 a region
};
static_assert(sizeof(CopyTextureCommand) == 72 && offsetof(CopyTextureCommand, destination) == 40 && offsetof(CopyTextureCommand, mode) == 68,
              "CopyTexture layout");

struct BlitCommand
{
    uint32_t kind;
    RenderTargetRef source;
    RenderTargetRef destination;
    int32_t material; // instance ID, 0 = plain copy
    int16_t pass;
    uint16_t padding;
};
static_assert(sizeof(BlitCommand) == 36 && offsetof(BlitCommand, material) == 28 && offsetof(BlitCommand, pass) == 32, "Blit layout");

struct ClearRenderTargetCommand
{
    uint32_t kind;
    float color[4];
    uint32_t flags; // 1 colour, 2 depth, 4 stencil
    float depth;
    uint32_t stencil;
};
static_assert(sizeof(ClearRenderTargetCommand) == 32 && offsetof(ClearRenderTargetCommand, flags) == 20, "ClearRenderTarget layout");

// The temporary pool's description as the stream carries it (40 bytes, the pool's field order).
struct StreamRenderTextureDesc
{
    int32_t width, height, samples, volumeDepth, colorFormat, depthFormat, dimension, depthSamplingMode, vrUsage;
    uint32_t flags;
};
static_assert(sizeof(StreamRenderTextureDesc) == 40, "the pool's description is 40 bytes in the stream");

struct GetTemporaryRTCommand
{
    uint32_t kind;
    int32_t name;
    StreamRenderTextureDesc desc;
    int32_t filterMode;
    uint8_t defaultVRUsage;
    uint8_t padding[3];
};
static_assert(sizeof(GetTemporaryRTCommand) == 56 && offsetof(GetTemporaryRTCommand, filterMode) == 48 && offsetof(GetTemporaryRTCommand, defaultVRUsage) == 52,
              "GetTemporaryRT layout");

struct SetGlobalFloatCommand
{
    uint32_t kind;
    int32_t name;
    float value;
};
static_assert(sizeof(SetGlobalFloatCommand) == 12, "SetGlobalFloat layout");

struct SetGlobalVectorCommand
{
    uint32_t kind;
    int32_t name;
    float value[4];
};
static_assert(sizeof(SetGlobalVectorCommand) == 24, "SetGlobalVector layout");

struct SetGlobalMatrixCommand
{
    uint32_t kind;
    int32_t name;
    float value[16];
};
static_assert(sizeof(SetGlobalMatrixCommand) == 72, "SetGlobalMatrix layout");

struct SetGlobalTextureCommand
{
    uint32_t kind;
    int32_t name;
    RenderTargetRef texture; // built-in type -1: the instance ID alone
};
static_assert(sizeof(SetGlobalTextureCommand) == 20, "SetGlobalTexture layout");

struct SetGlobalBufferCommand
{
    uint32_t kind;
    int32_t name;
    uint32_t buffer;
};
static_assert(sizeof(SetGlobalBufferCommand) == 12, "SetGlobalBuffer layout");

// Followed by count floats, vectors or matrices.
struct SetGlobalArrayCommand
{
    uint32_t kind;
    int32_t name;
    int32_t count;
};
static_assert(sizeof(SetGlobalArrayCommand) == 12, "SetGlobal array layout");

struct SetViewProjectionCommand
{
    uint32_t kind;
    float projection[16];
    float view[16];
    uint8_t setProjection, setView;
    uint8_t padding[2];
};
static_assert(sizeof(SetViewProjectionCommand) == 136 && offsetof(SetViewProjectionCommand, view) == 68 &&
                  offsetof(SetViewProjectionCommand, setProjection) == 132,
              "SetViewProjection layout");

struct SetShadowSamplingModeCommand
{
    uint32_t kind;
    RenderTargetRef shadowMap;
    int32_t mode;
};
static_assert(sizeof(SetShadowSamplingModeCommand) == 20 && offsetof(SetShadowSamplingModeCommand, mode) == 16, "SetShadowSamplingMode layout");

struct SetGlobalDepthBiasCommand
{
    uint32_t kind;
    float bias, slopeBias;
};
static_assert(sizeof(SetGlobalDepthBiasCommand) == 12, "SetGlobalDepthBias layout");

struct SetShaderKeywordCommand
{
    uint32_t kind;
    int32_t keyword;
    uint8_t enable;
    uint8_t padding[3];
};
static_assert(sizeof(SetShaderKeywordCommand) == 12, "SetShaderKeyword layout");

// IssuePluginEvent's record at P.
struct PluginEventRecord
{
    void (*callback)(int);
    uint32_t eventID;
    uint32_t padding;
};
static_assert(sizeof(PluginEventRecord) == 16, "IssuePluginEvent's tail is 16 bytes");

// ---- The buffer ----------------------------------------------------------------------------------
struct TempRenderTextureEntry
{
    int32_t name;
    RenderTexture* texture;
};
typedef dynamic_array<TempRenderTextureEntry> TempRenderTextureList;

class RenderingCommandBuffer : public ThreadSharedObject
{
public:
    // Count 1, under the renderer label; released with Release().
    static RenderingCommandBuffer* Create(const char* name);
    // A byte-for-byte copy of the stream with the same node count, blocks (one more reference
    // each) and name; nothing of a replay comes along.
    static RenderingCommandBuffer* CreateCopy(const RenderingCommandBuffer& source);
    void Release() { ThreadSharedObject::Release(kMemRenderer); }

    GrowableByteBuffer& GetStream() { return m_Stream; }
    const GrowableByteBuffer& GetStream() const { return m_Stream; }
    uint32_t GetRenderNodeCount() const { return m_RenderNodeCount; }
    void AddRenderNodeCount(uint32_t count) { m_RenderNodeCount += count; }
    // Takes a reference to the block; returns its index for draw commands.
    int32_t AddPropertyBlock(ShaderPropertySheet* block);
    size_t GetPropertyBlockCount() const { return m_PropertyBlocks.size(); }
    ShaderPropertySheet* GetPropertyBlock(size_t index) const { return m_PropertyBlocks[index]; }
    const core::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }

    // The texture of the first temporary of that name in the active list; outside a replay an
    // error, and null.
    RenderTexture* FindTempRT(int32_t name) const;
    // Temporaries back to the pool, material references released, the active list forgotten.
    void ReleaseExecutionState();

    // Replay state (the replay writes it; tests read it).
    RenderTexture* m_BuiltinTextures[kRenderTargetBuiltinCount] = {};
    TempRenderTextureList m_TempRTs{ kMemRenderer };
    TempRenderTextureList* m_ActiveTempRTs = nullptr;
    dynamic_array<SharedMaterialData*> m_MaterialsInUse{ kMemRenderer };

private:
    explicit RenderingCommandBuffer(const char* name);
    RenderingCommandBuffer(const RenderingCommandBuffer& source);
    ~RenderingCommandBuffer() override;
    friend class ThreadSharedObject;

    GrowableByteBuffer m_Stream{ kMemRenderer };
    uint32_t m_RenderNodeCount = 0;
    dynamic_array<ShaderPropertySheet*> m_PropertyBlocks{ kMemRenderer };
    core::string m_Name;
};

// Flags of ExecuteCommandBuffer.
enum : uint32_t
{
    kCommandBufferKeepState = 1u << 0, // no restore step
};

// Replays the whole stream (see the Done list above). The temporary list, when given, is the one
// FindTempRT searches; null: the buffer's own.
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, GlobalShaderContext& passState, RenderNodeQueue* queue, uint32_t flags,
                          TempRenderTextureList* tempList = nullptr);

// Resolves a target reference's built-in type and temporary name; `texture` holds the texture
// found by instance ID (or null) on entry and the result on return. False (with a warning once
// per text) when the built-in entry or the temporary is missing.
bool ResolveRenderTarget(RenderingCommandBuffer& buffer, int32_t builtinType, int32_t tempName, const char* label, RenderTexture*& texture);

// ---- Event lists ---------------------------------------------------------------------------------
enum CameraEvent : int32_t
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture,
    kCameraEventBeforeDepthNormalsTexture,
    kCameraEventAfterDepthNormalsTexture,
    kCameraEventBeforeGBuffer,
    kCameraEventAfterGBuffer,
    kCameraEventBeforeLighting,
    kCameraEventAfterLighting,
    kCameraEventBeforeFinalPass,
    kCameraEventAfterFinalPass,
    kCameraEventBeforeForwardOpaque,
    kCameraEventAfterForwardOpaque,
    kCameraEventBeforeImageEffectsOpaque,
    kCameraEventAfterImageEffectsOpaque,
    kCameraEventBeforeSkybox,
    kCameraEventAfterSkybox,
    kCameraEventBeforeForwardAlpha,
    kCameraEventAfterForwardAlpha,
    kCameraEventBeforeImageEffects,
    kCameraEventAfterImageEffects,
    kCameraEventAfterEverything,
    kCameraEventBeforeReflections,
    kCameraEventAfterReflections,
    kCameraEventCount,
};
enum { kLightEventCount = 6 };

class RenderEventCommandBuffers
{
public:
    explicit RenderEventCommandBuffers(int32_t eventCount);
    // The copy takes the very buffers (and masks) the source held; the source's entries become
    // fresh copies of them.
    RenderEventCommandBuffers(RenderEventCommandBuffers& source);
    RenderEventCommandBuffers& operator=(const RenderEventCommandBuffers&) = delete;
    ~RenderEventCommandBuffers();

    int32_t GetEventCount() const { return m_EventCount; }
    // Adds one reference and the mask; an event out of range does nothing.
    void AddCommandBuffer(int32_t event, RenderingCommandBuffer* buffer, uint32_t mask = 0xFFFFFFFFu);
    // Every entry of that buffer in the event (one reference each).
    void RemoveCommandBuffer(int32_t event, RenderingCommandBuffer* buffer);
    void RemoveEvent(int32_t event);
    void RemoveAll();
    size_t GetCount(int32_t event) const;
    RenderingCommandBuffer* GetBuffer(int32_t event, size_t index) const;
    size_t TotalCount() const;
    // Replays, in order, each buffer of the event whose mask shares a bit with mask.
    void ExecuteEvent(int32_t event, uint32_t mask, GlobalShaderContext& passState, RenderNodeQueue* queue);
    void ReleaseExecutionState();

private:
    struct Entry
    {
        RenderingCommandBuffer* buffer;
        uint32_t mask;
    };
    int32_t m_EventCount;
    dynamic_array<Entry>* m_Events; // m_EventCount lists
};

// ---- Cameras -------------------------------------------------------------------------------------
// The camera's replay of one event at its place in the camera's render (mask -1, the global
// shader state, the camera's render node queue).
void ExecuteCameraCommandBuffers(Camera& camera, int32_t event);
// After the camera has rendered: its buffers, and those of the lights that took part (through
// the hook lights install), return to idle.
void ReleaseCameraCommandBuffers(Camera& camera);
typedef void (*LightCommandBuffersRelease)();
void SetLightCommandBuffersRelease(LightCommandBuffersRelease release);
