// TempRenderTextureManager: the process-wide pool of temporary render textures handed out for a
// frame's work (camera intermediates, image-effect and command-buffer temporaries, cubemap faces,
// stereo eyes): a request takes the oldest free texture of a matching description or makes one,
// a release returns it, and textures left free for more than a number of collections are
// destroyed. Made at engine start-up before the graphics device, destroyed at shut-down.
// Main thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>

class RenderTexture;

// What a temporary is made from (the same ten fields travel inside command buffer streams).
struct RenderTextureDesc
{
    int32_t width = 0;  // below 1: both sides from the current camera (-n: its side / n)
    int32_t height = 0; // likewise
    int32_t samples = 1;
    int32_t volumeDepth = 1;
    int32_t colorFormat = 0; // 7 and 9: the device's default and second default formats
    int32_t depthFormat = 0; // 0 none, 1 16-bit, 2 24-bit with stencil
    int32_t dimension = 2;
    int32_t depthSamplingMode = 2;
    int32_t vrUsage = 0;
    uint32_t flags = 0; // RenderTexture's flag word

    enum : uint32_t
    {
        kFlagSRGB = 1u << 2,
        kFlagCreatedLater = 1u << 5,
        // The flags a reused texture must agree on: sRGB, random write, the depth creation flag,
        // no resolved surface.
        kMatchedFlags = 0x154u,
    };

    // Every field but the depth sampling mode equal, and the matched flags.
    bool Matches(const RenderTextureDesc& other) const;
};

// A depth-buffer bit count (0, 16, 24 or more) as a depth format.
inline int32_t DepthFormatFromBits(int32_t bits) { return bits <= 0 ? 0 : bits <= 16 ? 1 : 2; }

// A texture's own description.
RenderTextureDesc DescribeRenderTexture(const RenderTexture& texture);

class TempRenderTextureManager
{
public:
    // The process-wide pool: made (when it is not yet) and freed; Destroy leaves the textures
    // alone (ReleaseAll has run before it).
    static void Create();
    static void Destroy();

    TempRenderTextureManager() = default;
    ~TempRenderTextureManager();
    TempRenderTextureManager(const TempRenderTextureManager&) = delete;
    TempRenderTextureManager& operator=(const TempRenderTextureManager&) = delete;

    // A temporary of that description, or null when the request cannot be met (a relative size
    // without a current camera, a cube with a bad size, anti-aliasing other than 1, 2, 4 or 8).
    // The description reads the resolved size and sRGB flag afterwards.
    RenderTexture* GetTempBuffer(RenderTextureDesc& desc);
    // Options: bit 0 cube, bit 1 created later, bit 2 the depth creation flag, bit 4 random
    // write, bit 5 2D array. readWrite 1 (linear) asks for no sRGB.
    RenderTexture* GetTempBuffer(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat, uint32_t options = 0, int32_t readWrite = 0,
                                 int32_t vrUsage = 0, int32_t antiAliasing = 1, int32_t volumeDepth = 1);
    // Back to the pool; a texture the pool did not hand out is refused with an error.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Counts a frame, then destroys the free textures released more than maxAge frames ago.
    void GarbageCollect(int32_t maxAge);
    // Destroys every texture of the pool, handed out or free.
    void ReleaseAll();

    int32_t GetTakenCount() const { return static_cast<int32_t>(m_HandedOut.size()); }
    int32_t GetFreeCount() const { return static_cast<int32_t>(m_Free.size()); }
    int32_t GetFrame() const { return m_Frame; }
    // How a stereo camera takes temporaries while it sets up and runs its image effects: 1 an
    // eye at a time, 2 both eyes in one pass; 0 outside a stereo camera's set-up.
    void SetStereoMode(int32_t mode) { m_StereoMode = mode; }
    int32_t GetStereoMode() const { return m_StereoMode; }

private:
    struct FreeEntry
    {
        int32_t releaseFrame;
        int32_t texture; // instance ID: a texture destroyed elsewhere stops matching
        RenderTextureDesc desc;
    };
    std::list<FreeEntry> m_Free; // oldest release first
    std::map<int32_t, RenderTextureDesc> m_HandedOut;
    int32_t m_Created = 0;
    int32_t m_Frame = 0;
    int32_t m_StereoMode = 0;
};

// The pool, or null before Create and after Destroy.
TempRenderTextureManager* GetTempRenderTextureManagerPtr();
// The pool, made on first use for callers that run without the player's start-up (tools, tests).
TempRenderTextureManager& GetTempRenderTextureManager();
