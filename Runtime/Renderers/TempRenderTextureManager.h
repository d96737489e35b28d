// TempRenderTextureManager: the pool of temporary render textures handed out for a frame's work
// (image-effect temporaries, camera intermediates, cubemap faces): a request takes a free
// texture of the same description or makes one, a release returns it, and textures left unused
// for a number of frames are destroyed. Main thread.
#pragma once

#include <cstdint>
#include <vector>

class RenderTexture;

// What a temporary is made from.
struct RenderTextureDesc
{
    int32_t width = 0;  // -1: the current camera's pixel width (the screen's without one)
    int32_t height = 0; // -1: likewise
    int32_t samples = 1;
    int32_t volumeDepth = 1;
    int32_t colorFormat = 0;
    int32_t depthBufferBits = 0;
    int32_t dimension = 2;
    int32_t shadowSamplingMode = 0;
    int32_t vrUsage = 0;
    uint32_t flags = 0; // bit 2: sRGB read and write

    enum : uint32_t
    {
        kFlagSRGB = 1u << 2,
    };

    bool operator==(const RenderTextureDesc& other) const;
};

// A texture's own description.
RenderTextureDesc DescribeRenderTexture(const RenderTexture& texture);

class TempRenderTextureManager
{
public:
    TempRenderTextureManager() = default;
    ~TempRenderTextureManager();
    TempRenderTextureManager(const TempRenderTextureManager&) = delete;
    TempRenderTextureManager& operator=(const TempRenderTextureManager&) = delete;

    // A created temporary of that description, or null when none can be made.
    RenderTexture* GetTempBuffer(const RenderTextureDesc& desc);
    RenderTexture* GetTempBuffer(int32_t width, int32_t height, int32_t depthBits, int32_t colorFormat);
    // Back to the pool; a texture the pool did not hand out is left alone.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Destroys free textures last released more than frameLimit frames ago, then counts a frame.
    void GarbageCollect(int32_t frameLimit);
    // Destroys every texture of the pool, taken or not (shut-down and tests).
    void Cleanup();

    int32_t GetTakenCount() const;
    int32_t GetFreeCount() const;

private:
    struct Entry
    {
        int32_t texture = 0; // instance ID
        RenderTextureDesc desc;
        bool taken = false;
        uint32_t releasedFrame = 0;
    };
    std::vector<Entry> m_Entries;
    uint32_t m_Frame = 0;
};

TempRenderTextureManager& GetTempRenderTextureManager();
