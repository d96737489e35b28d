// The seam to the asynchronous upload of streamed texture pixels: the request record a texture
// fills on the loading thread (what to read from which resource file, and how to convert and
// upload it) and the manager that reads and uploads it, installed by its owner. Without a
// manager, streamed textures get no pixels. The manager is thread-safe; a request belongs to its
// texture until the manager reports it done.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Texture;

// The packed flag word: bits 0-7 mip count, 8-13 anisotropy, 14-17 dimension, 18-21 usage mode,
// 22-24 filter, 25-26 wrap, 27-28 colour space; bit 29 conversion needed, bit 30 an unscaled copy,
// bit 31 has a mip chain.
enum : uint32_t
{
    kAsyncUploadConvert = 1u << 29,
    kAsyncUploadUnscaledCopy = 1u << 30,
    kAsyncUploadHasMipMap = 1u << 31,
};

struct AsyncUploadRequest
{
    // The texture's part.
    TextureID textureID = 0;
    core::string name;
    int32_t dataWidth = 0, dataHeight = 0;
    int32_t argumentA = 0, argumentB = 0;
    float mipBias = 0.0f;
    uint32_t flags = 0;
    Texture* owner = nullptr;
    // The class's part: where the pixels lie and what they are.
    int32_t format = 0;
    core::string path;
    uint32_t offset = 0;
    int32_t width = 0, height = 0, depth = 1;
    int32_t masterTextureLimit = 0;
    uint64_t dataSize = 0;
    uint64_t sliceSize = 0;
    int32_t imageCount = 1;
    int32_t mipCount = 1;
    // The converted sources of a texture the device cannot take as stored.
    int32_t scaledWidth = 0, scaledHeight = 0, scaledFormat = 0;
    uint64_t scaledSize = 0;
    int32_t paddedWidth = 0, paddedHeight = 0;
    uint64_t paddedSize = 0;
    TextureID unscaledTextureID = 0;
};

class AsyncUploadManager
{
public:
    virtual ~AsyncUploadManager() = default;
    virtual AsyncUploadRequest* AllocateRequest(int32_t argumentA, int32_t argumentB) = 0;
    // Returns the fence the request is done at.
    virtual uint32_t QueueRequest(AsyncUploadRequest* request) = 0;
    virtual bool IsRequestDone(const AsyncUploadRequest* request, uint32_t fence) = 0;
};

AsyncUploadManager* GetAsyncUploadManager();
void SetAsyncUploadManager(AsyncUploadManager* manager);
// The time budget of one forced completion (the quality level's async-upload budget, in ms).
void SetAsyncUploadTimeBudget(int32_t milliseconds);
int32_t GetAsyncUploadTimeBudget();
