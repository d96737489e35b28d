// Helpers for the texture tests: a device that records texture uploads (2D, array, volume, cube,
// cube array), sampler settings, native-texture adoption, read-backs and the release of texture
// data it was lent, installed as the main device for one scope with the capabilities restored
// after; and a texture's stored form written and read back.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/Images/PixelFormatConversion.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

namespace texturetest
{
class UploadRecordingDevice : public gfxtest::NullGfxDeviceBase
{
public:
    struct Upload
    {
        TextureID id;
        int width, height, format, mipCount;
        std::vector<uint8_t> bytes;
        int depth = 1;          // layers of an array, slices of a volume, faces of a cube (array)
        char kind = '2';        // '2' 2D, 'a' array, '3' volume, 'c' cube, 'C' cube array
        size_t elementSize = 0; // one layer of an array, one face of a cube (array)
        uint32_t flags = 0;
    };
    struct Sampling
    {
        TextureID id;
        TextureDimension dim;
        TextureFilterMode filter;
        TextureWrapMode wrap;
        int aniso;
        float mipBias;
        bool hasMipMap;
        int compareMode;
    };
    struct Read
    {
        int left, bottom, width, height, destX, destY;
    };
    std::vector<Upload> uploads;
    std::vector<Sampling> samplings;
    std::vector<Read> reads;
    std::map<TextureID, void*> native;
    std::vector<TextureID> deleted;
    std::vector<TextureID> releasedNative;
    std::vector<char> events; // 'u' upload, 'd' delete, 'r' texture data released, in call order
    // Texture data the device was lent and still holds (released by ReleaseHeldData).
    std::vector<ThreadSharedObject*> held;
    bool holdTextureData = false;
    // Read-backs write this colour into every pixel they cover.
    ColorRGBA readColour = ColorRGBA(0.2f, 0.4f, 0.6f, 0.8f);

    // Sub-image uploads, in call order.
    struct Region
    {
        TextureID id;
        int mip, x, y, width, height, format;
        std::vector<uint8_t> bytes;
    };
    std::vector<Region> regions;
    void UploadTextureRegion2D(TextureID id, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height, TextureFormat format,
                               TextureColorSpace) override
    {
        regions.push_back(Region{ id, mip, x, y, width, height, format, std::vector<uint8_t>(data, data + size) });
    }
    void UploadTexture2D(TextureID id, TextureDimension, const uint8_t* data, size_t size, int width, int height, TextureFormat format, int mipCount,
                         uint32_t flags, int, TextureColorSpace) override
    {
        Upload upload{ id, width, height, format, mipCount, std::vector<uint8_t>(data, data + size) };
        upload.flags = flags;
        Record(std::move(upload));
    }
    void UploadTexture2DArray(TextureID id, const uint8_t* data, size_t elementSize, int width, int height, int depth, TextureFormat format,
                              int mipCount, uint32_t flags, TextureColorSpace) override
    {
        Upload upload{ id, width, height, format, mipCount, std::vector<uint8_t>(data, data + elementSize * size_t(depth)) };
        upload.depth = depth;
        upload.kind = 'a';
        upload.elementSize = elementSize;
        upload.flags = flags;
        Record(std::move(upload));
    }
    void UploadTexture3D(TextureID id, const uint8_t* data, size_t size, int width, int height, int depth, TextureFormat format, int mipCount,
                         uint32_t flags) override
    {
        Upload upload{ id, width, height, format, mipCount, std::vector<uint8_t>(data, data + size) };
        upload.depth = depth;
        upload.kind = '3';
        upload.flags = flags;
        Record(std::move(upload));
    }
    void UploadTextureCube(TextureID id, const uint8_t* data, size_t faceDataSize, size_t size, int width, TextureFormat format, int mipCount,
                           uint32_t flags, TextureColorSpace) override
    {
        Upload upload{ id, width, width, format, mipCount, std::vector<uint8_t>(data, data + size) };
        upload.depth = 6;
        upload.kind = 'c';
        upload.elementSize = faceDataSize;
        upload.flags = flags;
        Record(std::move(upload));
    }
    void UploadTextureCubeArray(TextureID id, const uint8_t* data, size_t faceDataSize, int width, int cubeCount, TextureFormat format, int mipCount,
                                uint32_t flags, TextureColorSpace) override
    {
        Upload upload{ id, width, width, format, mipCount, std::vector<uint8_t>(data, data + faceDataSize * size_t(cubeCount) * 6) };
        upload.depth = cubeCount * 6;
        upload.kind = 'C';
        upload.elementSize = faceDataSize;
        upload.flags = flags;
        Record(std::move(upload));
    }
    void SetTextureSampling(TextureID id, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrapU, TextureWrapMode, TextureWrapMode, int aniso,
                            float mipBias, bool hasMipMap, TextureColorSpace, int compareMode) override
    {
        samplings.push_back(Sampling{ id, dim, filter, wrapU, aniso, mipBias, hasMipMap, compareMode });
    }
    bool ReadPixelsToImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override
    {
        reads.push_back(Read{ left, bottom, width, height, destX, destY });
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetImagePixel(image, destX + x, destY + y, true, readColour);
        return true;
    }
    void ReleaseTextureDataRef(ThreadSharedObject* object) override
    {
        if (object == nullptr)
            return;
        if (holdTextureData)
            held.push_back(object);
        else
            GfxDevice::ReleaseTextureDataRef(object);
        events.push_back('r');
    }
    void ReleaseHeldData()
    {
        for (ThreadSharedObject* object : held)
            GfxDevice::ReleaseTextureDataRef(object);
        held.clear();
    }
    ~UploadRecordingDevice() override { ReleaseHeldData(); }
    void AdoptNativeTexture(TextureID id, void* handle, TextureDimension) override { native[id] = handle; }
    void ReleaseNativeTexture(TextureID id) override
    {
        releasedNative.push_back(id);
        native.erase(id);
    }
    void* GetNativeTextureHandle(TextureID id) override
    {
        auto it = native.find(id);
        return it == native.end() ? nullptr : it->second;
    }
    void DeleteTexture(TextureID id) override
    {
        deleted.push_back(id);
        events.push_back('d');
        native.erase(id);
    }
    void SetRendererKind(RendererKind renderer) { m_Renderer = renderer; }
    // The last sampler settings sent for a texture; null when none were.
    const Sampling* LastSampling(TextureID id) const
    {
        for (auto it = samplings.rbegin(); it != samplings.rend(); ++it)
            if (it->id == id)
                return &*it;
        return nullptr;
    }

private:
    void Record(Upload&& upload)
    {
        native[upload.id] = reinterpret_cast<void*>(uintptr_t(0x1000 + upload.id));
        uploads.push_back(std::move(upload));
        events.push_back('u');
    }
};

inline void ExpectColor(const ColorRGBA& expected, const ColorRGBA& actual, float tolerance = 0.003f)
{
    EXPECT_NEAR(expected.r, actual.r, tolerance);
    EXPECT_NEAR(expected.g, actual.g, tolerance);
    EXPECT_NEAR(expected.b, actual.b, tolerance);
    EXPECT_NEAR(expected.a, actual.a, tolerance);
}

// The recording device as the main device; the capabilities say which compressed formats exist.
class TextureDeviceScope
{
public:
    // npotSupport: 0 none, 1 restricted, 2 full.
    explicit TextureDeviceScope(std::initializer_list<int> supportedFormats = {}, int npotSupport = 2)
        : m_SavedCaps(GetGraphicsCapabilities()), m_Previous(GetMainGfxDevice())
    {
        GraphicsCapabilities& caps = GetGraphicsCapabilities();
        std::fill(std::begin(caps.textureFormatSupported), std::end(caps.textureFormatSupported), false);
        for (int f : supportedFormats)
            caps.textureFormatSupported[f] = true;
        caps.gl.npotSupport = npotSupport;
        SetMainGfxDevice(&device);
    }
    // While it holds the main device's place, what holds objects of the main device (the
    // temporary render texture pool, every render texture's surfaces) lets go of them as it does
    // when the main device is destroyed: the device's surface records go with the scope, and a
    // later device that met them (recreating every render texture after a lost context, say)
    // would release records it never made.
    ~TextureDeviceScope()
    {
        gfxtest::GiveBackMainDevice(&device, m_Previous);
        GetGraphicsCapabilities() = m_SavedCaps;
    }
    UploadRecordingDevice device;

private:
    GraphicsCapabilities m_SavedCaps;
    GfxDevice* m_Previous;
};

// A new texture of class T, made as engine code makes one, destroyed with the scope.
template<class T>
class TextureScopeOf
{
public:
    TextureScopeOf()
    {
        EnsureObjectModel();
        texture = Object::Produce<T>(0, kMemBaseObject);
        if (texture != nullptr)
        {
            texture->ResetToDefaults();
            texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        }
        m_ID = texture ? texture->GetInstanceID() : 0;
    }
    ~TextureScopeOf()
    {
        if (Object* object = Object::IDToPointer(m_ID))
            DestroyObjectHighLevel(object, true);
    }
    TextureScopeOf(const TextureScopeOf&) = delete;
    TextureScopeOf& operator=(const TextureScopeOf&) = delete;
    T* operator->() const { return texture; }
    T& operator*() const { return *texture; }
    T* texture;

private:
    int32_t m_ID = 0;
};
using TextureScope = TextureScopeOf<Texture2D>;

// The texture's stored (streamed) form, and a read of one into a texture.
template<class T>
std::vector<uint8_t> WriteTexture(T& texture)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    EXPECT_TRUE(WriteObjectToVector(texture, data, 0));
    return std::vector<uint8_t>(data.begin(), data.end());
}

template<class T>
void ReadTexture(T& texture, const std::vector<uint8_t>& bytes)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    EXPECT_TRUE(ReadObjectFromVector(texture, data, 0));
}

} // namespace texturetest
