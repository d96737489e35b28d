// Fuzz target: the first byte picks the class and the reader, the rest is read as a stored
// Texture2D, Texture2DArray or Texture3D (streamed, byte-swapped streamed, or name-checked
// under the current layout); then the texture is used the way scripts and an upload would (the
// pixels of every level, a scaled extract, a re-upload to a recording device).
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Testing/TextureFuzzSupport.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

namespace texturefuzz_detail
{
template<class T>
TypeTree* TreeOf()
{
    T* object = Object::Produce<T>();
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(*object, *tree, 0);
    Object::DestroyAndFree(object);
    return tree;
}
} // namespace texturefuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace texturefuzz_detail;
    using texturefuzz::Exercise;
    static TypeTree* s_Trees[3] = {};
    static texturetest::UploadRecordingDevice* s_Device = nullptr;
    static const bool once = [] {
        texturefuzz::StartTextureFuzzing();
        s_Trees[0] = TreeOf<Texture2D>();
        s_Trees[1] = TreeOf<Texture2DArray>();
        s_Trees[2] = TreeOf<Texture3D>();
        // A device without NPOT support that takes arrays and volumes: uploads scale and pad.
        s_Device = &texturefuzz::InstallRecordingDevice(0);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const int kind = (data[0] / 3) % 3, reader = data[0] % 3;
    const auto exercise2D = [](Texture2D& t) { Exercise(t); };
    const auto exercise = [](Texture& t) { Exercise(t); };
    if (kind == 0)
        texturefuzz::ReadAndUse<Texture2D>(bytes, reader, *s_Trees[0], exercise2D);
    else if (kind == 1)
        texturefuzz::ReadAndUse<Texture2DArray>(bytes, reader, *s_Trees[1], exercise);
    else
        texturefuzz::ReadAndUse<Texture3D>(bytes, reader, *s_Trees[2], exercise);
    texturefuzz::ClearRecording(*s_Device);
    return 0;
}
