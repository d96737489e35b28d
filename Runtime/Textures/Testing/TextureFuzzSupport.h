// What the texture fuzz targets share: their start, the texture used the way scripts and an upload would
// (the pixels of every level, a scaled extract, a re-upload) after a read by one of the readers,
// and a recording device without
// full NPOT support that takes arrays, volumes and cube-map arrays, installed once as the main
// device. Header only; the fuzz thread.
#pragma once

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Textures.h"

#include <algorithm>
#include <vector>

namespace texturefuzz
{
inline bool Silence(const LogEntry&, void*) { return false; } // false: not printed

// Once per process: messages silenced, the texture classes registered, the object model started.
inline void StartTextureFuzzing()
{
    AddLogListener(&Silence, nullptr);
    // A readable texture without inline pixels gets zeroed storage of the size it claims, up to
    // 2 GiB: real data may, but a run held to 2 GB of memory (scripts/fuzz-run.sh) cannot. The
    // claims past 64 MiB are taken for corrupt data here, which the same checks then drop.
    Texture2D::SetLargestStoredPixelBytes(64ull << 20);
    AddClassRegistrationFunction(&RegisterTextureClasses);
    InitializeObjectModel();
    RegisterBuiltinConverters();
}

inline void Exercise(Texture2D& texture)
{
    for (int32_t mip = 0; mip < texture.GetMipCount(); ++mip)
    {
        const int32_t w = std::max(texture.GetDataWidth() >> mip, 1), h = std::max(texture.GetDataHeight() >> mip, 1);
        if (size_t(w) * size_t(h) > (1u << 20))
            break;
        std::vector<Color32> pixels(size_t(w) * size_t(h) + 64);
        texture.GetPixels32(mip, pixels.data(), pixels.size());
    }
    // The count is read from the input: a few images show the reads, billions only spend time.
    for (int32_t image = 0; image < std::min(texture.GetImageCount(), 64); ++image)
        texture.GetPixelBilinear(image, 0.3f, 0.7f);
    Image small(4, 4, kTexFormatRGBA32);
    texture.ExtractImage(small, kBlitBilinear, 0);
    texture.UploadToGfxDevice();
}

inline void Exercise(Texture& texture)
{
    Image small(4, 4, kTexFormatRGBA32);
    texture.ExtractImage(small, kBlitCopy, 0);
    texture.UploadToGfxDevice();
}

// npotSupport: 0 none (uploads scale and pad), 1 restricted.
inline texturetest::UploadRecordingDevice& InstallRecordingDevice(int npotSupport)
{
    texturetest::UploadRecordingDevice* device = new texturetest::UploadRecordingDevice();
    GraphicsCaps& caps = GetGraphicsCapabilities();
    caps.gl.npotSupport = npotSupport;
    caps.gl.has2DArrayTextures = caps.gl.has3DTextures = caps.gl.hasCubeArrayTextures = true;
    caps.maxTextureArrayLayers = 64;
    caps.maxTextureSize = 2048;
    SetMainGfxDevice(device);
    return *device;
}

// A new T read from the bytes with the reader (FuzzReadSupport's choice), used, destroyed.
template<class T, class Use>
void ReadAndUse(dynamic_array<uint8_t>& bytes, int reader, const TypeTree& tree, Use use)
{
    T* texture = Object::Produce<T>();
    ReadObjectWithFuzzedReader(*texture, bytes, reader, tree);
    use(*texture);
    Object::DestroyAndFree(texture);
}

// Forgets what one input recorded.
inline void ClearRecording(texturetest::UploadRecordingDevice& device)
{
    device.uploads.clear();
    device.samplings.clear();
    device.deleted.clear();
    device.events.clear();
}
} // namespace texturefuzz
