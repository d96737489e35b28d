// Fuzz target: bit 0 of the first byte picks Cubemap or CubemapArray, the rest of it the reader
// (streamed, byte-swapped streamed, or name-checked under the current layout); the other bytes
// are read as the stored texture. Then the texture is used the way scripts and an upload would
// (every face's pixels, an extract, mips rebuilt, an upload to a recording device that copies what
// the device would read).
#include "Runtime/Textures/Cubemap.h"

#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Testing/TextureFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_Trees[2] = {};
    static texturetest::UploadRecordingDevice* s_Device = nullptr;
    static const bool once = [] {
        texturefuzz::StartTextureFuzzing();
        s_Trees[0] = MakeDefaultsTypeTree(Cubemap::GetTypeStatic());
        s_Trees[1] = MakeDefaultsTypeTree(CubemapArray::GetTypeStatic());
        // Restricted NPOT support: a cube map's GPU side may differ from its data side.
        s_Device = &texturefuzz::InstallRecordingDevice(1);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const int reader = (data[0] >> 1) % 3;
    if ((data[0] & 1) == 0)
        texturefuzz::ReadAndUse<Cubemap>(bytes, reader, *s_Trees[0], [](Cubemap& cube) {
            // A readable streamed cube gets storage as large as its file part claims: rebuilding
            // gigabytes would only slow the search.
            if (size_t(cube.GetImageDataSize()) * 6 <= (size_t(1) << 20))
                cube.RebuildMipMap();
            texturefuzz::Exercise(static_cast<Texture2D&>(cube));
        });
    else
        texturefuzz::ReadAndUse<CubemapArray>(bytes, reader, *s_Trees[1], [](CubemapArray& cubes) {
            cubes.RebuildMipMaps();
            texturefuzz::Exercise(static_cast<Texture&>(cubes));
        });
    texturefuzz::ClearRecording(*s_Device);
    return 0;
}
