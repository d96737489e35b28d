// Fuzz target: the first byte picks the class and the reader, the rest is read as a stored
// Texture2D, Texture2DArray or Texture3D (streamed, byte-swapped streamed, or name-checked
// under the current layout); then the texture is used the way scripts and an upload would (the
// pixels of every level, a scaled extract, a re-upload to a recording device).
#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/Textures.h"

#include <vector>

namespace texturefuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

template<class T>
TypeTree* TreeOf()
{
    T* object = Object::Produce<T>();
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(*object, *tree, 0);
    Object::DestroyAndFree(object);
    return tree;
}

void Exercise(Texture2D& texture)
{
    for (int32_t mip = 0; mip < texture.GetMipCount(); ++mip)
    {
        const int32_t w = std::max(texture.GetDataWidth() >> mip, 1), h = std::max(texture.GetDataHeight() >> mip, 1);
        if (size_t(w) * size_t(h) > (1u << 20))
            break;
        std::vector<Color32> pixels(size_t(w) * size_t(h) + 64);
        texture.GetPixels32(mip, pixels.data(), pixels.size());
    }
    for (int32_t image = 0; image < texture.GetImageCount(); ++image)
        texture.GetPixelBilinear(image, 0.3f, 0.7f);
    Image small(4, 4, kTexFormatRGBA32);
    texture.ExtractImage(small, kBlitBilinear, 0);
    texture.UploadToGfxDevice();
}

void Exercise(Texture& texture)
{
    Image small(4, 4, kTexFormatRGBA32);
    texture.ExtractImage(small, kBlitCopy, 0);
    texture.UploadToGfxDevice();
}
} // namespace texturefuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace texturefuzz_detail;
    static TypeTree* s_Trees[3] = {};
    static texturetest::UploadRecordingDevice* s_Device = nullptr;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterTextureClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        s_Trees[0] = TreeOf<Texture2D>();
        s_Trees[1] = TreeOf<Texture2DArray>();
        s_Trees[2] = TreeOf<Texture3D>();
        // A device without NPOT support that takes arrays and volumes: uploads scale and pad.
        s_Device = new texturetest::UploadRecordingDevice();
        GraphicsCaps& caps = GetGraphicsCapabilities();
        caps.gl.npotSupport = 0;
        caps.gl.has2DArrayTextures = caps.gl.has3DTextures = true;
        caps.maxTextureArrayLayers = 64;
        caps.maxTextureSize = 2048;
        SetMainGfxDevice(s_Device);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const int kind = (data[0] / 3) % 3, reader = data[0] % 3;
    if (kind == 0)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        ReadObjectWithFuzzedReader(*texture, bytes, reader, *s_Trees[0]);
        Exercise(*texture);
        Object::DestroyAndFree(texture);
    }
    else if (kind == 1)
    {
        Texture2DArray* texture = Object::Produce<Texture2DArray>();
        ReadObjectWithFuzzedReader(*texture, bytes, reader, *s_Trees[1]);
        Exercise(*texture);
        Object::DestroyAndFree(texture);
    }
    else
    {
        Texture3D* texture = Object::Produce<Texture3D>();
        ReadObjectWithFuzzedReader(*texture, bytes, reader, *s_Trees[2]);
        Exercise(*texture);
        Object::DestroyAndFree(texture);
    }
    s_Device->uploads.clear();
    s_Device->samplings.clear();
    s_Device->deleted.clear();
    s_Device->events.clear();
    return 0;
}
