// ComputeShader: the asset of compiled GPU compute programs, one variant per target graphics API.
// At load the variant for the running device is chosen, one device program is made per kernel,
// the variant's constant buffers are laid out in one CPU-side block and each kernel gets its
// binding tables; callers then set values, textures and buffers by property name and dispatch
// kernels by index (in this program the rendering command buffers do). The runtime tables hold 16
// entries of each kind: data with more is refused at load (the shader then has no kernels).
// Main thread; every device call goes to the main device (recorded when a render thread runs).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/ComputeProgramTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>
#include <vector>

enum { kComputeShaderTableSize = 16 };

// The hidden counter binding of an append or counter buffer.
struct ComputeBufferCounter
{
    int32_t bindpoint = 0;
    int32_t offset = 0;

    // The form the device takes: the binding in the low half, the byte offset in the high half,
    // -1 for no counter.
    int64_t Packed() const { return bindpoint < 0 ? -1 : static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(offset)) << 32) | static_cast<uint32_t>(bindpoint)); }
    static const char* GetTypeString() { return "ComputeBufferCounter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(ComputeBufferCounter) == 8, "a counter binding travels as one 8-byte value");

struct ComputeShaderResource
{
    FastPropertyName name;
    FastPropertyName generatedName; // stored and kept, never read
    int32_t bindPoint = 0;
    ComputeBufferCounter counter;

    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0; // the device's sampler-state word
    int32_t bindPoint = 0;

    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderParam
{
    FastPropertyName name;
    int32_t type = 0;      // value-type code, the device's to interpret
    int32_t offset = 0;    // bytes inside its constant buffer
    int32_t arraySize = 0; // 0: not an array
    int32_t rowCount = 0;  // above 1 for matrices
    int32_t colCount = 0;

    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderCB
{
    FastPropertyName name;
    int32_t byteSize = 0;
    dynamic_array<ComputeShaderParam> params = dynamic_array<ComputeShaderParam>(kMemShader);

    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderKernel
{
    FastPropertyName name;
    dynamic_array<ComputeShaderResource> cbs = dynamic_array<ComputeShaderResource>(kMemShader);
    dynamic_array<ComputeShaderResource> textures = dynamic_array<ComputeShaderResource>(kMemShader);
    dynamic_array<ComputeShaderBuiltinSampler> builtinSamplers = dynamic_array<ComputeShaderBuiltinSampler>(kMemShader);
    dynamic_array<ComputeShaderResource> inBuffers = dynamic_array<ComputeShaderResource>(kMemShader);
    dynamic_array<ComputeShaderResource> outBuffers = dynamic_array<ComputeShaderResource>(kMemShader);
    dynamic_array<uint8_t> code = dynamic_array<uint8_t>(kMemShader);
    uint32_t threadGroupSize[3] = { 0, 0, 0 };

    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ComputeShaderVariant
{
    int32_t targetRenderer = 0; // the device's renderer kind
    int32_t targetLevel = 0;    // the OpenGL feature level on the OpenGL renderers, else 0
    dynamic_array<ComputeShaderKernel> kernels = dynamic_array<ComputeShaderKernel>(kMemShader);
    dynamic_array<ComputeShaderCB> constantBuffers = dynamic_array<ComputeShaderCB>(kMemShader);
    bool resourcesResolved = false;

    static const char* GetTypeString() { return "ComputeShaderVariant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// One kernel of the active variant as the device binds it. Texture dimensions are those of
// Texture::GetDimension (2 the default). An output's bind point carries the top bit while a
// texture rather than a buffer is bound there.
struct ComputeKernelRuntime
{
    ComputeProgramHandle program = nullptr;
    int32_t cbBindPoints[kComputeShaderTableSize]; // by the variant's constant-buffer index; -1 unbound

    int32_t textureCount = 0;
    int32_t textureBindPoints[kComputeShaderTableSize] = {};
    TextureID textureIDs[kComputeShaderTableSize] = {};
    TextureDimension textureDimensions[kComputeShaderTableSize] = {};

    int32_t samplerCount = 0;
    uint32_t samplers[kComputeShaderTableSize] = {}; // sampler << 16 | bind point

    int32_t inCount = 0;
    int32_t inBindPoints[kComputeShaderTableSize] = {};
    ComputeBufferCounter inCounters[kComputeShaderTableSize] = {};
    ComputeBufferID inBuffers[kComputeShaderTableSize] = {};

    int32_t outCount = 0;
    uint32_t outBindPoints[kComputeShaderTableSize] = {};
    ComputeBufferCounter outCounters[kComputeShaderTableSize] = {};
    ComputeBufferID outBuffers[kComputeShaderTableSize] = {};
    TextureID outTextures[kComputeShaderTableSize] = {};
    TextureDimension outDimensions[kComputeShaderTableSize] = {};

    // Value parameters outside any constant buffer, as the device reported them.
    std::vector<ComputeParameterDesc> looseParams;

    ComputeKernelRuntime();
};

class ComputeShader : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(ComputeShader, NamedObject)
public:
    static constexpr int32_t kClassID = 72;
    enum : uint32_t { kOutputTextureBit = 0x80000000u };

    explicit ComputeShader(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ComputeShader() override;

    void AwakeAfterLoad(int32_t mode) override;
    void CleanupBeforeDestroy() override;

    // The variant for the main device; appends an empty one when the list has none for it.
    ComputeShaderVariant& GetActiveVariant();

    // Always true; values that no buffer or loose parameter declares change nothing.
    bool SetValueParam(FastPropertyName name, int32_t byteCount, const void* bytes);
    // False (without a message) for a kernel index out of range.
    bool SetTextureParam(uint32_t kernel, FastPropertyName name, TextureID texture, TextureDimension dimension);
    // False with "Kernel index (%i) out of range" for a kernel index out of range.
    bool SetBufferParam(uint32_t kernel, FastPropertyName name, ComputeBufferID buffer);
    // True when dispatched; otherwise an error names why.
    bool Dispatch(uint32_t kernel, uint32_t x, uint32_t y, uint32_t z);
    bool DispatchIndirect(uint32_t kernel, ComputeBufferID arguments, uint32_t offset);

    dynamic_array<ComputeShaderVariant>& GetVariants() { return m_Variants; }
    const dynamic_array<ComputeShaderVariant>& GetVariants() const { return m_Variants; }

    // The runtime state of the last load (tests and the command buffers' replay read it).
    int32_t GetKernelCount() const { return static_cast<int32_t>(m_Kernels.size()); }
    const ComputeKernelRuntime& GetKernel(int32_t index) const { return m_Kernels[static_cast<size_t>(index)]; }
    int32_t GetConstantBufferCount() const { return m_ConstantBufferCount; }
    uint32_t GetConstantBufferOffset(int32_t index) const { return m_CBOffsets[index]; }
    uint32_t GetConstantBufferSize(int32_t index) const { return m_CBSizes[index]; }
    const uint8_t* GetConstantBlock() const { return m_Block.data(); }
    uint32_t GetConstantBlockSize() const { return static_cast<uint32_t>(m_Block.size()); }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

private:
    void CreateKernels();
    void ReleaseKernels();
    void FreeKernels();
    bool PrepareDispatch(uint32_t kernel);
    void ClearBoundDirtyBits(const ComputeKernelRuntime& kernel);
    // The variant the runtime state was built from; null when none was (no device, refused data).
    ComputeShaderVariant* BuiltVariant();

    dynamic_array<ComputeShaderVariant> m_Variants = dynamic_array<ComputeShaderVariant>(kMemShader);

    dynamic_array<ComputeKernelRuntime> m_Kernels = dynamic_array<ComputeKernelRuntime>(kMemShader);
    int32_t m_BuiltVariant = -1;
    int32_t m_ConstantBufferCount = 0;
    dynamic_array<uint8_t> m_Block = dynamic_array<uint8_t>(kMemShader);
    uint32_t m_DirtyMask = 0;
    uint32_t m_CBOffsets[kComputeShaderTableSize] = {};
    uint32_t m_CBSizes[kComputeShaderTableSize] = {};
    ConstantBufferHandle m_CBHandles[kComputeShaderTableSize] = {};
};

void RegisterComputeShaderClass();
