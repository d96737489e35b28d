// Helpers for the texture tests: a device that records texture uploads and native-texture
// adoption, installed as the main device for one scope with the capabilities restored after.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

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
    };
    std::vector<Upload> uploads;
    std::map<TextureID, void*> native;
    std::vector<TextureID> deleted;
    std::vector<char> events; // 'u' upload, 'd' delete, in call order

    void UploadTexture2D(TextureID id, TextureDimension, const uint8_t* data, size_t size, int width, int height, TextureFormat format, int mipCount,
                         uint32_t, int, TextureColorSpace) override
    {
        uploads.push_back(Upload{ id, width, height, format, mipCount, std::vector<uint8_t>(data, data + size) });
        events.push_back('u');
        native[id] = reinterpret_cast<void*>(uintptr_t(0x1000 + id));
    }
    void AdoptNativeTexture(TextureID id, void* handle, TextureDimension) override { native[id] = handle; }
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
};

// The recording device as the main device; the capabilities say which compressed formats exist.
class TextureDeviceScope
{
public:
    explicit TextureDeviceScope(std::initializer_list<int> supportedFormats = {}) : m_SavedCaps(GetGraphicsCapabilities()), m_Previous(GetMainGfxDevice())
    {
        GraphicsCapabilities& caps = GetGraphicsCapabilities();
        std::fill(std::begin(caps.textureFormatSupported), std::end(caps.textureFormatSupported), false);
        for (int f : supportedFormats)
            caps.textureFormatSupported[f] = true;
        SetMainGfxDevice(&device);
    }
    ~TextureDeviceScope()
    {
        SetMainGfxDevice(m_Previous);
        GetGraphicsCapabilities() = m_SavedCaps;
    }
    UploadRecordingDevice device;

private:
    GraphicsCapabilities m_SavedCaps;
    GfxDevice* m_Previous;
};

// A new texture destroyed with the scope.
class TextureScope
{
public:
    TextureScope()
    {
        EnsureObjectModel();
        texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemBaseObject);
        m_ID = texture ? texture->GetInstanceID() : 0;
    }
    ~TextureScope()
    {
        if (Object* object = Object::IDToPointer(m_ID))
            DestroyObjectHighLevel(object, true);
    }
    Texture2D* operator->() const { return texture; }
    Texture2D& operator*() const { return *texture; }
    Texture2D* texture;

private:
    int32_t m_ID = 0;
};
} // namespace texturetest
