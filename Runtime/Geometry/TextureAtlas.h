// Rectangle atlas packing: finds a power-of-two atlas size and a place for every texture with
// a binary split tree, fills the atlas level by level (compressed blocks copied, other formats
// blitted) and returns each texture's rectangle in normalised atlas coordinates. Texture
// storage, pixel access and blits are services of the texture classes, reached through
// AtlasTexture. Main thread (it creates and uploads a texture).
#pragma once

#include <cstddef>
#include <cstdint>

struct AtlasRect
{
    float x, y, width, height;
    friend bool operator==(const AtlasRect& a, const AtlasRect& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

// What the atlas builder uses of a Texture2D.
class AtlasTexture
{
public:
    virtual ~AtlasTexture() = default;
    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;
    virtual int32_t GetTextureFormat() const = 0;
    virtual bool HasMipMap() const = 0;
    virtual int32_t GetMipCount() const = 0;
    virtual const char* GetName() const = 0;
    // The pixel bytes of its shared data, null when not readable.
    virtual uint8_t* GetRawImageData() = 0;
    virtual size_t GetRawImageDataSize() const = 0;
    // The atlas side: create storage, make it its own, finish it.
    virtual bool InitTexture(int32_t width, int32_t height, int32_t format, bool mipMaps) = 0;
    virtual void UnshareTextureData() = 0;
    virtual void RebuildMipMap() = 0;
    virtual void AwakeAfterLoad() = 0;
    // Writes level sourceLevel of source into the rectangle of this texture's level atlasLevel:
    // a copy when the sizes match, scaled otherwise, decoding compressed sources first.
    virtual bool BlitLevel(int32_t atlasLevel, int32_t x, int32_t y, int32_t width, int32_t height, AtlasTexture& source,
        int32_t sourceLevel) = 0;
};

struct AtlasDeviceCaps
{
    int32_t maxTextureSize = 4096;
    bool supportsFormat2 = true;  // 16-bit 4444
    bool supportsFormat13 = true; // the other 16-bit 4444
};

// Texture formats the builder tells apart.
enum AtlasTextureFormat : int32_t
{
    kAtlasFormatARGB4444 = 2,
    kAtlasFormatRGBA4444 = 13,
    kAtlasFormatRGBA32 = 5,
    kAtlasFormatDXT1 = 10,
    kAtlasFormatDXT5 = 12,
};

class AtlasPackNode
{
public:
    AtlasPackNode(float x, float y, float width, float height, int32_t borderFlags);
    ~AtlasPackNode();
    AtlasPackNode(const AtlasPackNode&) = delete;
    AtlasPackNode& operator=(const AtlasPackNode&) = delete;

    // The leaf that receives the image, or null.
    AtlasPackNode* Insert(int32_t width, int32_t height, bool alignTo4, float paddingX, float paddingY);

    AtlasPackNode* first = nullptr;
    AtlasPackNode* second = nullptr;
    float x, y, width, height;
    bool used = false;
    int32_t borderFlags; // 1 min x, 2 max x, 4 min y, 8 max y
};

// Layout only, for a maximum already rounded to a power of two: sizes (scaled in place on
// retries), the atlas size, each texture's position and the packing order that succeeded.
// A retry switches compressed off. False after 100 shrink steps without a layout.
bool PackAtlasRectangles(int32_t maxSize, int32_t count, int32_t* widths, int32_t* heights, int32_t padding,
    bool& compressed, int32_t& atlasWidth, int32_t& atlasHeight, float* positionsX, float* positionsY, int32_t* order);

bool BuildTextureAtlas(AtlasTexture& atlas, int32_t maxAtlasSize, int32_t textureCount, AtlasTexture* const* textures,
    AtlasRect* outRects, int32_t padding, bool finish, const AtlasDeviceCaps& caps);
bool FillTextureAtlas(AtlasTexture& atlas, int32_t maxAtlasSize, int32_t textureCount, AtlasTexture* const* textures,
    AtlasRect* outRects, int32_t padding, const AtlasDeviceCaps& caps);
