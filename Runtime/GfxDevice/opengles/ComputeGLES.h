// The compute side of the OpenGL ES device (ES 3.1, desktop 4.3): compute buffers addressed by
// ID with optional counters sharing one atomic-counter buffer, constant buffers for compute,
// random-write targets of graphics draws, compute programs, uniform setting with element-count
// checks, dispatch, and the memory-barrier bookkeeping draws and dispatches rely on. Owned by
// its GfxDeviceGLES and used on the device's thread only.
#pragma once

#include "Runtime/GfxDevice/ComputeProgramTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/MemoryBarrierGLES.h"

#include <map>
#include <vector>

class DataBufferGLES;
class GfxDeviceGLES;
class GLInterfaceGLES;

struct ComputeBufferGLES
{
    DataBufferGLES* data = nullptr;
    uint32_t count = 0;
    uint32_t stride = 0;
    uint32_t flags = 0; // bits 1 and 2: has a counter; bit 8: indirect arguments
    DataBufferGLES* counter = nullptr;
    int32_t counterBinding = -1;
    int32_t counterOffset = 0;
    int32_t sharedSlot = -1;
    uint64_t writeStamp = 0;
    uint64_t counterWriteStamp = 0;
    TextureID textureView = 0;
};

struct ComputeProgramGLES
{
    GLuint program = 0;
};

enum
{
    kSharedCounterSlots = 256,
    kRandomWriteTargetSlots = 8,
    kMaxComputeConstantsPerCall = 16,
    kNoBufferBinding = 0x7FFFFFFF,
};

class ComputeGLES
{
public:
    explicit ComputeGLES(GfxDeviceGLES& device);
    ~ComputeGLES();
    // The shared counter buffer and its table start empty; records stay.
    void Init();

    void CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags);
    void DestroyComputeBuffer(ComputeBufferID id);
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size);
    void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size);
    void SetComputeBufferCounter(ComputeBufferID id, uint32_t value);
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset);
    GLuint GetNativeComputeBuffer(ComputeBufferID id) const;

    void CreateComputeConstants(int count, const uint32_t* sizes, void** out);
    void DestroyComputeConstants(int count, void** constants);
    void WriteComputeConstants(int count, void** constants, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                               const int* bindPoints);
    void ApplyComputeResources(int textureCount, const TextureID* textures, const TextureDimension* dims, const int* units, const uint32_t* samplers,
                               int bufferCount, const ComputeBufferID* buffers, const int* bindings, const int64_t* counterBindings, int randomWriteCount,
                               const TextureID* randomWriteTextures, const ComputeBufferID* randomWriteBuffers, const int* randomWriteBindings,
                               const int64_t* randomWriteCounterBindings);

    void SetRandomWriteTargetTexture(int index, TextureID texture);
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer);
    void ClearRandomWriteTargets();
    bool HasActiveRandomWriteTarget() const { return m_HighestRandomWrite >= 0; }
    // Before every draw: random-write targets bound, pending barriers issued.
    void PrepareForDraw();

    ComputeProgramGLES* CreateComputeProgram(const char* source, size_t size);
    void DestroyComputeProgram(ComputeProgramGLES*& program);
    void BindComputeProgramResources(ComputeProgramGLES* program, ComputeProgramKernel* kernel, std::vector<ComputeConstantBufferDesc>* constantBuffers,
                                     std::vector<ComputeParameterDesc>* uniforms, bool merge);
    void SetComputeUniform(ComputeProgramGLES* program, const ComputeParameterDesc& parameter, size_t size, const void* data);
    void Dispatch(ComputeProgramGLES* program, uint32_t x, uint32_t y, uint32_t z);
    void DispatchIndirect(ComputeProgramGLES* program, ComputeBufferID args, uint32_t offset);
    // An indirect draw reads size bytes of arguments at offset: a read for the command barrier,
    // which the draw's mask then includes. The GL buffer, or 0 (no buffer, or they do not fit).
    GLuint PrepareIndirectDrawArguments(ComputeBufferID args, uint32_t offset, uint32_t size);

    // counterBinding: low half the GL atomic-counter binding, high half the byte offset in the
    // shared counter buffer; both non-negative means the buffer's counter is used.
    void BindComputeBuffer(ComputeBufferID id, int binding, int64_t counterBinding, bool markUsed, bool writes);
    void BindImageTexture(TextureID texture, int unit);

    MemoryBarrierGLES& Barriers() { return m_Barriers; }
    ComputeBufferGLES* FindBuffer(ComputeBufferID id) const;
    TextureID RandomWriteTexture(int slot) const { return m_RandomWrite[slot].texture; }
    ComputeBufferID RandomWriteBuffer(int slot) const { return m_RandomWrite[slot].buffer; }

private:
    GLInterfaceGLES& GL();
    // A slot holds a texture or a buffer, never both.
    void SetRandomWriteTarget(int index, TextureID texture, ComputeBufferID buffer);
    void ReleaseBuffers(ComputeBufferGLES& record);
    void EnsureSharedCounterBuffer();
    void SaveSharedSlot(int slot);

    GfxDeviceGLES& m_Device;
    MemoryBarrierGLES m_Barriers;
    std::map<ComputeBufferID, ComputeBufferGLES*> m_Buffers;
    GLuint m_SharedCounters = 0;
    ComputeBufferID m_SharedSlotOwner[kSharedCounterSlots] = {};
    std::map<uintptr_t, DataBufferGLES*> m_Constants;
    uintptr_t m_NextConstantID = 1;
    struct RandomWriteSlot
    {
        TextureID texture = 0;
        ComputeBufferID buffer = 0;
    } m_RandomWrite[kRandomWriteTargetSlots];
    int m_HighestRandomWrite = -1;
};
