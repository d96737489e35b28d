// Fuzz target: arbitrary bytes as a stored shader, material, shader variant collection or compute
// shader, read by the streamed, byte-swapped or name-checked reader and then awoken (a shader is
// parsed into its runtime form on no device, a material builds its properties, a collection is
// warmed up on no device, a compute shader builds its kernels on a device that accepts every
// program and is then given values and buffers by the names it lists and dispatched). The first
// byte picks: bit 0 the material, bits 1-2 the reader (0 streamed, 1 swapped, 2 name-checked
// against the class's own layout), bit 3 the collection (over bit 0), bit 4 the compute shader
// (over both), whose device bits 5-6 pick: 0 none, 1 the first variant's renderer and level, 2 the
// last variant's, 3 a renderer no variant names.
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderVariantCollection.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/Textures/Textures.h"

namespace shaderassetfuzz_detail
{
bool Silence(const LogEntry&, void*) { return true; }
bool Quiet(int32_t, const char*, va_list) { return true; }

// Every program and constant buffer made (each its own allocation, so a double or missing
// release shows under the sanitizers); no resolve changes the lists.
class ComputeFuzzDevice : public gfxtest::NullGfxDeviceBase
{
public:
    explicit ComputeFuzzDevice(RendererKind kind) { m_Renderer = kind; }
    ComputeProgramHandle CreateComputeProgram(const uint8_t*, size_t) override { return new int(0); }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        delete static_cast<int*>(program);
        program = nullptr;
    }
    void CreateComputeConstants(int count, const uint32_t*, ConstantBufferHandle* out) override
    {
        for (int i = 0; i < count; ++i)
            out[i] = new int(0);
    }
    void DestroyComputeConstants(int count, ConstantBufferHandle* constants) override
    {
        for (int i = 0; i < count; ++i)
        {
            delete static_cast<int*>(constants[i]);
            constants[i] = nullptr;
        }
    }
};

// Values of every listed parameter at several sizes, every listed texture and buffer of every
// kernel set by name, then each kernel (and one past the last) dispatched directly and indirectly.
void Exercise(ComputeShader& shader)
{
    static const uint8_t zeros[256] = {};
    const dynamic_array<ComputeShaderVariant> variants = shader.GetVariants();
    for (const ComputeShaderVariant& v : variants)
    {
        for (const ComputeShaderCB& cb : v.constantBuffers)
            for (const ComputeShaderParam& p : cb.params)
                for (int32_t bytes : { -1, 0, 4, 64, 256 })
                    shader.SetValueParam(p.name, bytes, zeros);
        for (uint32_t k = 0; k < v.kernels.size(); ++k)
        {
            const ComputeShaderKernel& kernel = v.kernels[k];
            for (const ComputeShaderResource& r : kernel.textures)
                shader.SetTextureParam(k, r.name, 7, kTexDim2D);
            for (const ComputeShaderResource& r : kernel.outBuffers)
            {
                shader.SetTextureParam(k, r.name, 8, kTexDim3D);
                shader.SetBufferParam(k, r.name, 9);
            }
            for (const ComputeShaderResource& r : kernel.inBuffers)
                shader.SetBufferParam(k, r.name, 10);
        }
    }
    for (int32_t k = 0; k <= shader.GetKernelCount(); ++k)
    {
        shader.Dispatch(static_cast<uint32_t>(k), 1, 2, 3);
        shader.DispatchIndirect(static_cast<uint32_t>(k), 11, 12);
    }
}
} // namespace shaderassetfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace shaderassetfuzz_detail;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        SetConsoleHook(&Quiet);
        AddClassRegistrationFunction(&RegisterTextureClasses);
        AddClassRegistrationFunction(&RegisterShadingClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    const bool material = (data[0] & 1) != 0;
    const int reader = (data[0] >> 1) & 3;
    const bool collection = (data[0] & 8) != 0;
    const bool compute = (data[0] & 16) != 0;
    const int computeDevice = (data[0] >> 5) & 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    Object* object = compute      ? static_cast<Object*>(Object::Produce<ComputeShader>())
                     : collection ? static_cast<Object*>(Object::Produce<ShaderVariantCollection>())
                     : material   ? static_cast<Object*>(Object::Produce<Material>())
                                  : static_cast<Object*>(Object::Produce<Shader>());
    if (reader == 2)
    {
        TypeTree tree;
        GenerateTypeTree(*object, tree, 0);
        MemoryCacheReader cache(bytes);
        ReadObjectSafe(*object, tree, cache, 0, bytes.size(), 0);
    }
    else
        ReadObjectFromVector(*object, bytes, 0, reader == 1);
    if (compute && computeDevice != 0)
    {
        ComputeShader& shader = *static_cast<ComputeShader*>(object);
        const dynamic_array<ComputeShaderVariant>& variants = shader.GetVariants();
        RendererKind renderer = static_cast<RendererKind>(-7);
        int32_t level = 0;
        if (computeDevice != 3 && !variants.empty())
        {
            const ComputeShaderVariant& v = computeDevice == 1 ? variants.front() : variants.back();
            renderer = static_cast<RendererKind>(v.targetRenderer);
            level = v.targetLevel;
        }
        ComputeFuzzDevice device(renderer);
        const GraphicsCaps caps = GetGraphicsCapabilities();
        GfxDevice* previous = GetMainGfxDevice();
        GetGraphicsCapabilities().hasComputeShaders = true;
        GetGraphicsCapabilities().gl.glLevel = level;
        SetMainGfxDevice(&device);
        object->AwakeAfterLoad(0);
        Exercise(shader);
        Object::DestroyAndFree(object); // the kernels go back to the device that made them
        SetMainGfxDevice(previous);
        GetGraphicsCapabilities() = caps;
        return 0;
    }
    object->AwakeAfterLoad(0);
    if (compute)
        Exercise(*static_cast<ComputeShader*>(object));
    else if (collection)
        static_cast<ShaderVariantCollection*>(object)->WarmUp();
    Object::DestroyAndFree(object);
    return 0;
}
