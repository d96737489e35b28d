/*
 * Builds one atlas texture out of many inputs. BuildTextureAtlas removes nulls and duplicates and
 * hands the distinct textures to FillTextureAtlas, which limits their sizes, decides whether
 * blocks can be copied, and asks PackAtlasRectangles for a layout. That function tries one atlas
 * size after another through TryPack, which inserts the images into a fresh tree of AtlasPackNode.
 * The winning positions, in pixels, then drive both the normalised rectangles and the pixel copy.
 * Sizes and the compressed flag may change during packing, so the atlas format is chosen only
 * afterwards.
 */
#include "Runtime/Geometry/TextureAtlas.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace textureatlas_detail
{
// Smallest power of two not below v: 90 gives 128, 64 stays 64, and zero or negative input gives
// 1.
int32_t NextPowerOfTwo(int32_t v)
{
    int32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

bool IsCompressedFormat(int32_t f)
{
    // The two block formats that FillTextureAtlas can choose, 10 and 12, both fall in the first
    // range, which is what makes BuildTextureAtlas skip the mip rebuild for them.
    return (f >= 10 && f <= 12) || (f >= 24 && f <= 36) || (f >= 41 && f <= 59);
}

int32_t BlockBytes(int32_t format)
{
    return format == kAtlasFormatDXT1 ? 8 : 16;
}

// Bytes of one level of a 4x4-block format (whole blocks).
size_t BlockImageBytes(int32_t width, int32_t height, int32_t format)
{
    // Partial blocks count as whole ones: a 5x1 level takes 2x1 blocks, and a 1x1 level still
    // takes one.
    const size_t bw = static_cast<size_t>((width + 3) / 4), bh = static_cast<size_t>((height + 3) / 4);
    return bw * bh * static_cast<size_t>(BlockBytes(format));
}

// Copies whole block rows of a source level into a wider destination; DXT1 blocks going into a
// DXT5 atlas get an opaque alpha half.
void CopyBlocks(int32_t sourceFormat, int32_t atlasFormat, const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
    int32_t destinationWidth)
{
    const int32_t blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const int32_t destinationBlocksX = (destinationWidth + 3) / 4;
    const int32_t sourceBytes = BlockBytes(sourceFormat), destinationBytes = BlockBytes(atlasFormat);
    for (int32_t by = 0; by < blocksY; ++by)
    {
        // Source rows are packed tightly at the source's own width, while destination rows advance
        // by the full atlas width, so the two strides must be computed separately.
        const uint8_t* src = source + static_cast<size_t>(by) * blocksX * sourceBytes;
        uint8_t* dst = destination + static_cast<size_t>(by) * destinationBlocksX * destinationBytes;
        if (sourceBytes == destinationBytes)
        {
            std::memcpy(dst, src, static_cast<size_t>(blocksX) * sourceBytes);
            continue;
        }
        // Block sizes differ only for DXT1 going into DXT5, because the atlas is DXT1 only when
        // every source is.
        for (int32_t bx = 0; bx < blocksX; ++bx)
        {
            // A DXT5 block is 8 bytes of alpha followed by 8 bytes of colour. With all alpha bits
            // set, both end points are 255 and every index is 7, which decodes to 255.
            std::memset(dst + bx * 16, 0xFF, 8);
            std::memcpy(dst + bx * 16 + 8, src + bx * 8, 8);
        }
    }
}

// Tries to place all images in one fixed atlas size. Positions are meaningful only when it returns
// true, since a failed attempt leaves some of them written; order then holds the sequence that
// worked.
bool TryPack(int32_t atlasW, int32_t atlasH, int32_t count, const int32_t* widths, const int32_t* heights, int32_t padding,
    bool alignTo4, float* px, float* py, int32_t* order)
{
    // The tree never moves an image once placed, so the insertion order decides what fits. The
    // attempts sort by area, then by width, then by height, largest first, with the other side
    // breaking ties in the last two.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        for (int32_t i = 0; i < count; ++i)
            order[i] = i;
        std::sort(order, order + count, [&](int32_t a, int32_t b) {
            switch (attempt)
            {
            case 0: return int64_t(widths[a]) * heights[a] > int64_t(widths[b]) * heights[b];
            case 1: return widths[a] != widths[b] ? widths[a] > widths[b] : heights[a] > heights[b];
            default: return heights[a] != heights[b] ? heights[a] > heights[b] : widths[a] > widths[b];
            }
        });
        // Each attempt starts from an empty tree whose root touches all four atlas edges (flags
        // 15); its destructor frees the nodes before the next attempt.
        AtlasPackNode root(0.0f, 0.0f, float(atlasW), float(atlasH), 15);
        bool all = true;
        for (int32_t k = 0; k < count && all; ++k)
        {
            const int32_t i = order[k];
            AtlasPackNode* leaf = root.Insert(widths[i], heights[i], alignTo4, float(padding), float(padding));
            if (leaf == nullptr)
                all = false;
            else
            {
                px[i] = leaf->x;
                py[i] = leaf->y;
            }
        }
        if (all)
            return true;
    }
    return false;
}
} // namespace textureatlas_detail

AtlasPackNode::AtlasPackNode(float inX, float inY, float inWidth, float inHeight, int32_t flags)
    : x(inX), y(inY), width(inWidth), height(inHeight), borderFlags(flags)
{
}

// Each node owns its two children, so deleting them frees the whole subtree. Pointers returned by
// Insert die with the root.
AtlasPackNode::~AtlasPackNode()
{
    delete first;
    delete second;
}

AtlasPackNode* AtlasPackNode::Insert(int32_t imageWidth, int32_t imageHeight, bool alignTo4, float px, float py)
{
    // Children are created in pairs, so a non-null first means second exists too. An inner node
    // holds no image itself and just passes the request down.
    if (first)
    {
        if (AtlasPackNode* leaf = first->Insert(imageWidth, imageHeight, alignTo4, px, py))
            return leaf;
        return second->Insert(imageWidth, imageHeight, alignTo4, px, py);
    }
    if (used)
        return nullptr;
    const float w = float(imageWidth), h = float(imageHeight);
    if (w > width - px + 0.5f)
    {
        // At the far atlas edge the padding shrinks to the space left. A 64 wide image in a 64
        // wide node with padding 2 gets px = 0 instead of being refused.
        if ((borderFlags & 2) && w <= width)
            px = width - w; // no padding needed against the atlas edge
        else
            return nullptr;
    }
    if (h > height - py + 0.5f)
    {
        if ((borderFlags & 8) && h <= height)
            py = height - h;
        else
            return nullptr;
    }
    const float leftoverW = width - w, leftoverH = height - h;
    // The node is taken whole when the rest is at most two paddings on both axes, or under one
    // block when aligning. A 30 wide image in a 32 wide node with padding 2 leaves 2, within the
    // limit of 4. The tiny floor lets exact fits pass when padding is 0.
    if ((leftoverW <= std::max(2.0f * px, 0.00001f) && leftoverH <= std::max(2.0f * py, 0.00001f))
        || (alignTo4 && leftoverW < 4.0f && leftoverH < 4.0f))
    {
        used = true;
        return this;
    }
    // Split positions rounded up to multiples of 4 keep every node origin on a block boundary,
    // which the block copy relies on: 29 + 2 = 31 becomes 32.
    auto align = [alignTo4](float s) { return alignTo4 ? std::ceil(s / 4.0f) * 4.0f : s; };
    // Cutting along the axis with more space left keeps the larger remainder in one piece for
    // later images.
    if (leftoverW > leftoverH)
    {
        const float s = align(px + w);
        // The first part no longer touches the far edge, so it loses that bit and must keep its
        // padding; the second part keeps it.
        first = new AtlasPackNode(x, y, s, height, borderFlags & (4 | 8 | 1));
        second = new AtlasPackNode(x + s, y, width - s, height, borderFlags & (4 | 8 | 2));
    }
    else
    {
        const float s = align(py + h);
        first = new AtlasPackNode(x, y, width, s, borderFlags & (1 | 2 | 4));
        second = new AtlasPackNode(x, y + s, width, height - s, borderFlags & (1 | 2 | 8));
    }
    return first->Insert(imageWidth, imageHeight, alignTo4, px, py);
}

bool PackAtlasRectangles(int32_t maxSize, int32_t count, int32_t* widths, int32_t* heights, int32_t padding, bool& compressed,
    int32_t& atlasWidth, int32_t& atlasHeight, float* positionsX, float* positionsY, int32_t* order)
{
    using namespace textureatlas_detail;
    int64_t area = 0;
    int32_t widest = 0, tallest = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        area += int64_t(widths[i]) * heights[i];
        widest = std::max(widest, widths[i]);
        tallest = std::max(tallest, heights[i]);
    }
    // Starts near a square of the total area, but no smaller than the largest side. Two 64x64
    // images have area 8192, root 90, so the width is 128 and the height 8192 / 128 = 64.
    atlasWidth = std::min(maxSize, NextPowerOfTwo(std::max(widest, static_cast<int32_t>(std::sqrt(double(area))))));
    atlasHeight = std::min(maxSize, NextPowerOfTwo(std::max(tallest, static_cast<int32_t>(area / std::max(atlasWidth, 1)))));
    int retries = 0;
    for (;;)
    {
        if (TryPack(atlasWidth, atlasHeight, count, widths, heights, padding, compressed, positionsX, positionsY, order))
            return true;
        // Doubling reaches maxSize exactly only because both sides and maxSize are powers of two.
        // Below the maximum the shorter side grows, or the height when they are equal.
        if (atlasWidth == maxSize && atlasHeight == maxSize)
        {
            if (++retries > 100)
                return false;
            // Images with a side of 4 or less keep their size. The others lose a quarter per step,
            // rounded down, and the atlas stays at its maximum.
            for (int32_t i = 0; i < count; ++i)
                if (widths[i] > 4 && heights[i] > 4)
                {
                    widths[i] = widths[i] * 3 / 4;
                    heights[i] = heights[i] * 3 / 4;
                }
            // Shrunken images must be resampled, which copying blocks cannot do.
            compressed = false;
        }
        else if (atlasWidth == maxSize)
            atlasHeight *= 2;
        else if (atlasHeight == maxSize)
            atlasWidth *= 2;
        else if (atlasWidth < atlasHeight)
            atlasWidth *= 2;
        else
            atlasHeight *= 2;
    }
}

bool FillTextureAtlas(AtlasTexture& atlas, int32_t maxAtlasSize, int32_t count, AtlasTexture* const* textures, AtlasRect* outRects,
    int32_t padding, const AtlasDeviceCaps& caps)
{
    using namespace textureatlas_detail;
    const int32_t maxSize = NextPowerOfTwo(std::max(std::min(maxAtlasSize, caps.maxTextureSize), 8));
    dynamic_array<int32_t> widths(count, kMemTempAlloc), heights(count, kMemTempAlloc), order(count, kMemTempAlloc);
    dynamic_array<float> px(count, kMemTempAlloc), py(count, kMemTempAlloc);
    bool reduced = false, allDXT1 = true, allBlock = true, anyDXT5 = false, anyMips = false, allMips = true, all4444 = true;
    for (int32_t i = 0; i < count; ++i)
    {
        AtlasTexture& t = *textures[i];
        widths[i] = t.GetDataWidth();
        heights[i] = t.GetDataHeight();
        // Each side is halved on its own, so 512x128 under a limit of 256 becomes 256x128 and is
        // scaled when blitted.
        while (widths[i] > maxSize)
        {
            widths[i] /= 2;
            reduced = true;
        }
        while (heights[i] > maxSize)
        {
            heights[i] /= 2;
            reduced = true;
        }
        const int32_t f = t.GetTextureFormat();
        allDXT1 &= f == kAtlasFormatDXT1;
        allBlock &= f == kAtlasFormatDXT1 || f == kAtlasFormatDXT5;
        anyDXT5 |= f == kAtlasFormatDXT5;
        all4444 &= f == kAtlasFormatARGB4444 || f == kAtlasFormatRGBA4444;
        anyMips |= t.HasMipMap();
        allMips &= t.HasMipMap();
    }
    // Block copying needs DXT1 and DXT5 inputs at their original size, and mip maps on all of them
    // or none, since it cannot generate a missing level.
    bool compressed = (allDXT1 || (allBlock && anyDXT5)) && !reduced && (allMips || !anyMips);
    int32_t atlasW, atlasH;
    if (!PackAtlasRectangles(maxSize, count, widths.data(), heights.data(), padding, compressed, atlasW, atlasH, px.data(),
            py.data(), order.data()))
        return false;

    int32_t format = kAtlasFormatRGBA32;
    if (compressed)
        format = allDXT1 ? kAtlasFormatDXT1 : kAtlasFormatDXT5;
    else if (all4444 && caps.supportsFormat2)
        format = kAtlasFormatARGB4444;
    else if (all4444 && caps.supportsFormat13)
        format = kAtlasFormatRGBA4444;

    for (int32_t i = 0; i < count; ++i)
    {
        // Rectangles cover the image without its padding, at the size left after any shrinking.
        const float x0 = px[i] / atlasW, y0 = py[i] / atlasH;
        outRects[i] = AtlasRect{ x0, y0, (px[i] + widths[i]) / atlasW - x0, (py[i] + heights[i]) / atlasH - y0 };
    }

    if (!atlas.InitTexture(atlasW, atlasH, format, anyMips))
    {
        ErrorString("Unable to init atlas texture");
        return false;
    }
    // Must come before the writes below, so that they go to storage belonging to this atlas alone.
    atlas.UnshareTextureData();
    if (uint8_t* data = atlas.GetRawImageData())
        std::memset(data, 0, atlas.GetRawImageDataSize());

    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t i = order[k];
        AtlasTexture& t = *textures[i];
        int32_t x = static_cast<int32_t>(px[i]), y = static_cast<int32_t>(py[i]);
        int32_t w = widths[i], h = heights[i];
        if (compressed)
        {
            const uint8_t* source = t.GetRawImageData();
            if (source == nullptr)
            {
                ErrorString(FormatString("Could not read texture data for texture '%s'. Make sure that Read/Write access is enabled in the texture importer advanced settings\n",
                    t.GetName()).c_str());
                // The unreadable texture keeps its rectangle, its area stays zero, and the build
                // still succeeds.
                continue;
            }
            uint8_t* atlasLevel = atlas.GetRawImageData();
            if (atlasLevel == nullptr)
                continue;
            const int32_t sourceFormat = t.GetTextureFormat();
            int32_t aw = atlasW, ah = atlasH;
            for (int32_t level = 0;; ++level)
            {
                // Byte offset of the block at x, y: whole block rows of this atlas level first,
                // then the blocks within the row.
                uint8_t* at = atlasLevel + (static_cast<size_t>(y / 4) * ((aw + 3) / 4) + static_cast<size_t>(x / 4)) * BlockBytes(format);
                CopyBlocks(sourceFormat, format, source, w, h, at, aw);
                const bool more = level + 1 < t.GetMipCount() && level + 1 < atlas.GetMipCount();
                // The next level must still hold a whole block and start on a block boundary. With
                // x = 8, level 1 starts at 4 and is copied, but level 2 would start at 2, so
                // copying ends.
                if (!more || w < 8 || h < 8 || (x / 2) % 4 != 0 || (y / 2) % 4 != 0)
                    break;
                // Levels lie one after another in memory, so both pointers skip the level just
                // copied before the sizes are halved.
                source += BlockImageBytes(w, h, sourceFormat);
                atlasLevel += BlockImageBytes(aw, ah, format);
                x /= 2;
                y /= 2;
                w = std::max(w / 2, 4);
                h = std::max(h / 2, 4);
                aw = std::max(aw / 2, 1);
                ah = std::max(ah / 2, 1);
            }
            continue;
        }
        // Without mip maps a texture fills level 0 only; positions and sizes are shifted down per
        // level, with sizes kept at 1 or more.
        const int32_t levels = std::min(t.HasMipMap() ? t.GetMipCount() : 1, anyMips ? atlas.GetMipCount() : 1);
        for (int32_t level = 0; level < levels; ++level)
            atlas.BlitLevel(level, x >> level, y >> level, std::max(w >> level, 1), std::max(h >> level, 1), t, level);
    }
    return true;
}

bool BuildTextureAtlas(AtlasTexture& atlas, int32_t maxAtlasSize, int32_t textureCount, AtlasTexture* const* textures, AtlasRect* outRects,
    int32_t padding, bool finish, const AtlasDeviceCaps& caps)
{
    dynamic_array<AtlasTexture*> distinct(kMemTempAlloc);
    dynamic_array<int32_t> slot(textureCount, -1, kMemTempAlloc);
    for (int32_t i = 0; i < textureCount; ++i)
    {
        if (textures[i] == nullptr)
            continue;
        const auto found = std::find(distinct.begin(), distinct.end(), textures[i]);
        // The index is taken before push_back, when a new texture's position equals the current
        // size. Null entries keep -1.
        slot[i] = static_cast<int32_t>(found - distinct.begin());
        if (found == distinct.end())
            distinct.push_back(textures[i]);
    }
    if (distinct.empty())
    {
        for (int32_t i = 0; i < textureCount; ++i)
            outRects[i] = AtlasRect{ 0, 0, 0, 0 };
        return true;
    }
    // Results go to a temporary array first, so outRects stays untouched when filling fails.
    dynamic_array<AtlasRect> rects(distinct.size(), kMemTempAlloc);
    if (!FillTextureAtlas(atlas, maxAtlasSize, static_cast<int32_t>(distinct.size()), distinct.data(), rects.data(), padding, caps))
        return false;
    for (int32_t i = 0; i < textureCount; ++i)
        outRects[i] = slot[i] < 0 ? AtlasRect{ 0, 0, 0, 0 } : rects[slot[i]];
    if (finish)
    {
        if (!textureatlas_detail::IsCompressedFormat(atlas.GetTextureFormat()))
            atlas.RebuildMipMap();
        atlas.AwakeAfterLoad();
    }
    return true;
}
