// Compute shader test helpers: a test device of a chosen renderer kind that records what the
// compute calls hand it (programs by their code text, the resolve step through a hook the test
// sets, constant uploads, resource bindings, dispatches, counter copies), a scope that installs it
// as the main device with compute support and an OpenGL level, and builders of the stored records.
// One thread.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace computetest
{
// Overrides append what they receive to public lists that a test reads afterwards. Arrays are
// copied, so a record stays valid after the caller's buffers are gone, and programs are recorded
// by code text, so it also outlives the program.
class ComputeDevice : public shadertest::ProgramDevice
{
public:
    // What a ComputeProgramHandle of this device points to; the code text doubles as the program's
    // identity in the records.
    struct Program
    {
        std::string code;
    };
    // One WriteComputeConstants call, with one bind point per buffer and a single block holding
    // the data of all the buffers.
    struct Upload
    {
        uint32_t dirtyMask;
        std::vector<int> bindPoints;
        std::vector<uint8_t> block;
    };
    // One ApplyComputeResources call. The vectors form three parallel groups: textures with their
    // dimensions, units and samplers; input buffers with bindings and counters; and random-write
    // slots, where outTextures and outBuffers have equal length and share an index.
    struct Resources
    {
        std::vector<TextureID> textures;
        std::vector<int> textureDimensions, textureUnits;
        std::vector<uint32_t> samplers;
        std::vector<ComputeBufferID> inBuffers;
        std::vector<int> inBindings;
        std::vector<int64_t> inCounters;
        std::vector<TextureID> outTextures;
        std::vector<ComputeBufferID> outBuffers;
        std::vector<int> outBindings;
        std::vector<int64_t> outCounters;
    };
    // Holds both kinds of dispatch: a direct one fills x, y and z, an indirect one leaves them 0
    // and fills arguments and offset.
    struct Dispatch
    {
        std::string code;
        uint32_t x, y, z;
        ComputeBufferID arguments; // 0: a direct dispatch
        uint32_t offset;
    };
    struct Uniform
    {
        std::string code;
        int32_t nameID;
        size_t size;
    };
    struct Copy
    {
        ComputeBufferID source, destination;
        uint32_t offset;
    };
    // Stands in for the resolve step: it may edit the kernel and both description lists in place,
    // and the flag is the merge argument of the call.
    typedef std::function<void(ComputeProgramKernel&, std::vector<ComputeConstantBufferDesc>&, std::vector<ComputeParameterDesc>&, bool)> Resolver;

    explicit ComputeDevice(RendererKind kind) : ProgramDevice(kind) {}

    // A null handle gives "(none)", so unbinding a program leaves a record as well.
    static std::string CodeOf(ComputeProgramHandle program) { return program != nullptr ? static_cast<Program*>(program)->code : std::string("(none)"); }

    // A program for every code text but "refuse".
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        // Built from pointer and size, since the code bytes need not end in a zero.
        const std::string text(reinterpret_cast<const char*>(code), size);
        created.push_back(text);
        // The text is recorded before the decision, so a refused program still appears in the
        // created list.
        return text == "refuse" ? nullptr : new Program{ text };
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        // The text has to be read before the delete. A null handle is recorded as "(none)", and
        // deleting null does nothing.
        destroyed.push_back(CodeOf(program));
        delete static_cast<Program*>(program);
        program = nullptr;
    }
    void BindComputeProgramResources(ComputeProgramHandle, const ComputeProgramKernel* kernel, const void* constantBuffers, const void* uniforms,
                                     bool merge) override
    {
        resolveFlags.push_back(merge);
        // The flag above is recorded even when no hook is set. With a hook, the two void pointers
        // must really point to vectors of the types named here, and the kernel must not be null
        // because it is dereferenced.
        if (resolve)
            resolve(*const_cast<ComputeProgramKernel*>(kernel),
                    *static_cast<std::vector<ComputeConstantBufferDesc>*>(const_cast<void*>(constantBuffers)),
                    *static_cast<std::vector<ComputeParameterDesc>*>(const_cast<void*>(uniforms)), merge);
    }
    void CreateComputeConstants(int count, const uint32_t* sizes, ConstantBufferHandle* out) override
    {
        // Replaced on each call, so it shows the sizes of the latest creation only.
        constantSizes.assign(sizes, sizes + count);
        for (int i = 0; i < count; ++i)
            out[i] = reinterpret_cast<ConstantBufferHandle>(++m_NextConstant);
        liveConstants += count;
    }
    void DestroyComputeConstants(int count, ConstantBufferHandle* constants) override
    {
        for (int i = 0; i < count; ++i)
            if (constants[i] != nullptr)
            {
                --liveConstants;
                constants[i] = nullptr;
            }
    }
    void SetComputeUniform(ComputeProgramHandle program, const ComputeParameterDesc& parameter, size_t size, const void*) override
    {
        uniformsSet.push_back(Uniform{ CodeOf(program), parameter.nameID, size });
    }
    void SetComputeProgram(ComputeProgramHandle program) override { programsSet.push_back(CodeOf(program)); }
    void WriteComputeConstants(int count, ConstantBufferHandle*, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                               const uint32_t* offsets, const int* bindPoints) override
    {
        Upload u{ dirtyMask, std::vector<int>(bindPoints, bindPoints + count), {} };
        size_t total = 0;
        for (int i = 0; i < count; ++i)
            total = std::max<size_t>(total, size_t(offsets[i]) + sizes[i]);
        u.block.assign(data, data + total);
        uploads.push_back(u);
    }
    void ApplyComputeResources(int textureCount, const TextureID* textures, const TextureDimension* dims, const int* units, const uint32_t* samplers,
                               int bufferCount, const ComputeBufferID* buffers, const int* bindings, const int64_t* counterBindings, int randomWriteCount,
                               const TextureID* randomWriteTextures, const ComputeBufferID* randomWriteBuffers, const int* randomWriteBindings,
                               const int64_t* randomWriteCounterBindings) override
    {
        Resources r;
        r.textures.assign(textures, textures + textureCount);
        r.textureDimensions.assign(dims, dims + textureCount);
        r.textureUnits.assign(units, units + textureCount);
        r.samplers.assign(samplers, samplers + textureCount);
        r.inBuffers.assign(buffers, buffers + bufferCount);
        r.inBindings.assign(bindings, bindings + bufferCount);
        r.inCounters.assign(counterBindings, counterBindings + bufferCount);
        r.outTextures.assign(randomWriteTextures, randomWriteTextures + randomWriteCount);
        r.outBuffers.assign(randomWriteBuffers, randomWriteBuffers + randomWriteCount);
        r.outBindings.assign(randomWriteBindings, randomWriteBindings + randomWriteCount);
        r.outCounters.assign(randomWriteCounterBindings, randomWriteCounterBindings + randomWriteCount);
        resources.push_back(r);
    }
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override
    {
        // Zeroes in the last two fields mark a direct dispatch.
        dispatches.push_back(Dispatch{ CodeOf(program), x, y, z, 0, 0 });
    }
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID args, uint32_t offset) override
    {
        dispatches.push_back(Dispatch{ CodeOf(program), 0, 0, 0, args, offset });
    }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override
    {
        copies.push_back(Copy{ source, destination, offset });
    }

    // Empty unless the test sets it; resource binding then only records its merge flag.
    Resolver resolve;
    std::vector<std::string> created, destroyed;
    std::vector<bool> resolveFlags;
    std::vector<uint32_t> constantSizes;
    int liveConstants = 0;
    std::vector<Uniform> uniformsSet;
    std::vector<std::string> programsSet;
    std::vector<Upload> uploads;
    std::vector<Resources> resources;
    std::vector<Dispatch> dispatches;
    std::vector<Copy> copies;

private:
    uintptr_t m_NextConstant = 0x100;
};

// The device installed as the main one, compute support and the OpenGL level set; both restored.
class ComputeDeviceScope
{
public:
    // The capabilities are copied in the initialiser list, before the body changes them. Passing
    // false for compute gives a device without compute support.
    explicit ComputeDeviceScope(RendererKind kind, int32_t glLevel = 0, bool compute = true)
        : device(kind), m_Previous(GetMainGfxDevice()), m_Caps(GetGraphicsCapabilities())
    {
        shadertest::EnsureShading();
        GetGraphicsCapabilities().hasComputeShaders = compute;
        GetGraphicsCapabilities().gl.glLevel = glLevel;
        SetMainGfxDevice(&device);
    }
    ~ComputeDeviceScope()
    {
        // The device member is still alive here, so it can be handed over before it is destroyed.
        gfxtest::GiveBackMainDevice(&device, m_Previous);
        GetGraphicsCapabilities() = m_Caps;
    }
    // A copy would restore the previous device and capabilities a second time.
    ComputeDeviceScope(const ComputeDeviceScope&) = delete;
    ComputeDeviceScope& operator=(const ComputeDeviceScope&) = delete;
    ComputeDevice device;

private:
    GfxDevice* m_Previous;
    GraphicsCaps m_Caps;
};

// Names go through FastPropertyName, so equal texts give equal IDs in the record and in the test's
// expectations.
inline ComputeShaderResource Resource(const char* name, int32_t bindPoint, int32_t counterBindpoint = 0, int32_t counterOffset = 0)
{
    ComputeShaderResource r;
    r.name = FastPropertyName::IndexOf(name);
    r.bindPoint = bindPoint;
    r.counter.bindpoint = counterBindpoint;
    r.counter.offset = counterOffset;
    return r;
}

// The defaults describe a single vector of 1 row and 4 columns, with array size 0.
inline ComputeShaderParam Param(const char* name, int32_t offset, int32_t arraySize = 0, int32_t rows = 1, int32_t columns = 4)
{
    ComputeShaderParam p;
    p.name = FastPropertyName::IndexOf(name);
    p.offset = offset;
    p.arraySize = arraySize;
    p.rowCount = rows;
    p.colCount = columns;
    return p;
}

inline ComputeShaderCB ConstantBuffer(const char* name, int32_t size, std::initializer_list<ComputeShaderParam> params = {})
{
    ComputeShaderCB cb;
    cb.name = FastPropertyName::IndexOf(name);
    // The size is taken as given, not worked out from the parameters, so the caller must choose
    // offsets that fit inside it.
    cb.byteSize = size;
    for (const ComputeShaderParam& p : params)
        cb.params.push_back(p);
    return cb;
}

inline ComputeShaderKernel Kernel(const char* name, const char* code)
{
    ComputeShaderKernel k;
    k.name = FastPropertyName::IndexOf(name);
    // The terminating zero is not stored, so the text compares equal in CreateComputeProgram:
    // "refuse" arrives as exactly 6 bytes and is turned down.
    k.code.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + std::strlen(code));
    return k;
}

// Starts without kernels or constant buffers of the caller's; the test adds those to the returned
// record.
inline ComputeShaderVariant Variant(int32_t renderer, int32_t level = 0)
{
    ComputeShaderVariant v;
    v.targetRenderer = renderer;
    v.targetLevel = level;
    return v;
}
} // namespace computetest
