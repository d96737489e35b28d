// Fuzz target: arbitrary bytes as a stored shader, material or shader variant collection, read by
// the streamed, byte-swapped or name-checked reader and then awoken (a shader is parsed into its
// runtime form on no device, a material builds its properties, a collection is warmed up on no
// device). The first byte picks: bit 0 the material, bits 1-2 the reader (0 streamed, 1 swapped,
// 2 name-checked against the class's own layout), bit 3 the collection (over bit 0).
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderVariantCollection.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/Textures/Textures.h"

namespace shaderassetfuzz_detail
{
bool Silence(const LogEntry&, void*) { return true; }
bool Quiet(int32_t, const char*, va_list) { return true; }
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
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    Object* object = collection ? static_cast<Object*>(Object::Produce<ShaderVariantCollection>())
                     : material ? static_cast<Object*>(Object::Produce<Material>())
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
    object->AwakeAfterLoad(0);
    if (collection)
        static_cast<ShaderVariantCollection*>(object)->WarmUp();
    Object::DestroyAndFree(object);
    return 0;
}
