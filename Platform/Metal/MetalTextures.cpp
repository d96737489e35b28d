// Texture storage in memory: one byte block per (slice, level); views share it. A multisampled
// texture keeps one value per texel: nothing is rasterised, so its samples never differ.
#include "Platform/Metal/Metal.h"

#include <algorithm>
#include <cstring>

namespace mtl
{
// The count starts at 1 for the texture that creates the storage, and each view adds one. The
// texels therefore live until the last holder lets go, in whatever order textures and views are
// destroyed.
struct TextureStorage
{
    std::atomic<int> references{ 1 };
    PixelFormat format = PixelFormatInvalid;
    uint32_t width = 0, height = 0, depth = 1, levels = 1, slices = 1;
    // All levels of slice 0 come first, then those of slice 1. With 3 levels, slice 2 level 1 is
    // image 7. The stride is the storage's own level count, not that of a view.
    std::vector<std::vector<unsigned char>> images; // [slice * levels + level]
};

namespace metaltextures_detail
{
// The level is capped at 31 because shifting a 32-bit value by 32 or more is undefined. A size
// never drops below 1: 10 gives 5, 2, 1, 1.
uint32_t Mip(uint32_t size, uint32_t level) { return std::max(1u, size >> std::min(level, 31u)); }

void ReleaseStorage(TextureStorage* storage)
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder. The
    // acquire-release order makes other holders' earlier writes visible before the delete.
    if (storage != nullptr && storage->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete storage;
}

bool IsCube(TextureType type) { return type == TextureTypeCube || type == TextureTypeCubeArray; }
} // namespace metaltextures_detail

// A view holds both its own storage count and a retained parent, taken in NewTextureView, so both
// are given back here.
Texture::~Texture()
{
    metaltextures_detail::ReleaseStorage(m_Storage);
    SafeRelease(m_Parent);
}

// For cube types the array length counts whole cubes while slices count faces: a cube array of
// length 2 has 12 slices.
uint32_t Texture::SliceCount() const
{
    return m_ArrayLength * (metaltextures_detail::IsCube(m_Type) ? 6u : 1u);
}

// Levels are relative to this texture. In a view, m_Width is already the size of its first level,
// and halving from there gives the same sizes as halving from the storage's level 0.
uint32_t Texture::LevelWidth(uint32_t level) const { return metaltextures_detail::Mip(m_Width, level); }
uint32_t Texture::LevelHeight(uint32_t level) const { return metaltextures_detail::Mip(m_Height, level); }
uint32_t Texture::LevelDepth(uint32_t level) const
{
    // Only 3D textures have depth that shrinks per level; array layers and cube faces are slices
    // and keep their number.
    return m_Type == TextureType3D ? metaltextures_detail::Mip(m_Depth, level) : 1u;
}

unsigned char* Texture::LevelBytes(uint32_t level, uint32_t slice)
{
    return const_cast<unsigned char*>(static_cast<const Texture*>(this)->LevelBytes(level, slice));
}

// Returns null for a level or slice outside this texture, even if the shared storage has it, so a
// view cannot reach beyond its own window. CopyRegion turns that null into a copy of nothing.
const unsigned char* Texture::LevelBytes(uint32_t level, uint32_t slice) const
{
    if (m_Storage == nullptr || level >= m_Levels || slice >= SliceCount())
        return nullptr;
    // Moves from the view's numbering to the storage's. With 5 stored levels, a view starting at
    // level 2 and slice 6 finds its level 1, slice 0 in image 6 * 5 + 3 = 33.
    const uint32_t storageLevel = m_FirstLevel + level;
    const uint32_t storageSlice = m_FirstSlice + slice;
    return m_Storage->images[storageSlice * m_Storage->levels + storageLevel].data();
}

namespace metaltextures_detail
{
// The part of a region that lies inside a level, in whole blocks; false when nothing does.
struct BlockSpan
{
    // x0, y0, columns and rows count blocks, while z0 and planes count single depth planes.
    uint32_t x0, y0, z0, columns, rows, planes;
};

bool ClipRegion(const Texture& t, uint32_t level, const Region& region, const PixelFormatInfo& info, BlockSpan& span)
{
    const uint32_t w = t.LevelWidth(level), h = t.LevelHeight(level), d = t.LevelDepth(level);
    const Region& r = region;
    // On false the span is left unset, so callers must test the result before using it.
    if (r.origin.x >= w || r.origin.y >= h || r.origin.z >= d || r.size.width == 0 || r.size.height == 0 || r.size.depth == 0)
        return false;
    // The end is clipped to the level before rounding to blocks. In a level 10 wide with blocks 4
    // wide, x 4 and width 16 end at 10, giving x0 = 1 and columns = 13 / 4 - 1 = 2, the last block
    // being partly outside the level.
    const uint32_t x1 = std::min(w, r.origin.x + r.size.width);
    const uint32_t y1 = std::min(h, r.origin.y + r.size.height);
    const uint32_t z1 = std::min(d, r.origin.z + r.size.depth);
    span.x0 = r.origin.x / info.blockWidth;
    span.y0 = r.origin.y / info.blockHeight;
    span.z0 = r.origin.z;
    span.columns = (x1 + info.blockWidth - 1) / info.blockWidth - span.x0;
    span.rows = (y1 + info.blockHeight - 1) / info.blockHeight - span.y0;
    span.planes = z1 - r.origin.z;
    return true;
}
} // namespace metaltextures_detail

namespace metaltextures_detail
{
// Copies a region between a level of a texture and caller rows: into the texture or out of it.
void CopyRegion(const Texture& t, unsigned char* image, const Region& region, uint32_t level, unsigned char* rows, size_t bytesPerRow,
                size_t bytesPerImage, bool intoTexture)
{
    const PixelFormatInfo info = GetPixelFormatInfo(t.GetPixelFormat());
    BlockSpan span;
    if (image == nullptr || rows == nullptr || !ClipRegion(t, level, region, info, span))
        return;
    // The texture side is tightly packed: these two values are its row stride and its block rows
    // per plane, independent of the strides the caller passes.
    const size_t levelRow = BytesPerRow(t.GetPixelFormat(), t.LevelWidth(level));
    const size_t levelRows = (t.LevelHeight(level) + info.blockHeight - 1) / info.blockHeight;
    const size_t copy = static_cast<size_t>(span.columns) * info.bytesPerBlock;
    if (bytesPerRow == 0 && IsPVRTCFormat(t.GetPixelFormat()))
        bytesPerRow = copy; // PVRTC data comes without strides: its blocks follow each other
    // Must come after the PVRTC step, since it uses the row stride that step may have filled in.
    if (bytesPerImage == 0)
        bytesPerImage = bytesPerRow * span.rows;
    for (uint32_t z = 0; z < span.planes; ++z)
        for (uint32_t y = 0; y < span.rows; ++y)
        {
            // The offset skips whole planes, then block rows, then blocks within the row. Only the
            // span's bytes are copied, so padding in the caller's rows is neither read nor
            // written.
            unsigned char* texels = image + ((span.z0 + z) * levelRows + span.y0 + y) * levelRow + span.x0 * info.bytesPerBlock;
            unsigned char* row = rows + z * bytesPerImage + y * bytesPerRow;
            if (intoTexture)
                std::memcpy(texels, row, copy);
            else
                std::memcpy(row, texels, copy);
        }
}
} // namespace metaltextures_detail

void Texture::ReplaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow, size_t bytesPerImage)
{
    // The const_cast only fits the shared signature: with intoTexture true the caller's bytes are
    // just read.
    metaltextures_detail::CopyRegion(*this, LevelBytes(level, slice), region, level, const_cast<unsigned char*>(static_cast<const unsigned char*>(bytes)),
                                     bytesPerRow, bytesPerImage, true);
}

void Texture::GetBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, uint32_t level, uint32_t slice) const
{
    // Here the image is the side that is only read, so casting away its const does not change the
    // texture.
    metaltextures_detail::CopyRegion(*this, const_cast<unsigned char*>(LevelBytes(level, slice)), region, level, static_cast<unsigned char*>(bytes),
                                     bytesPerRow, bytesPerImage, false);
}

Texture* Texture::NewTextureView(PixelFormat format)
{
    // The ranges are relative to this texture, so calling this on a view covers that view's window
    // and not the whole storage.
    return NewTextureView(format, m_Type, 0, m_Levels, 0, SliceCount());
}

Texture* Texture::NewTextureView(PixelFormat format, TextureType type, uint32_t firstLevel, uint32_t levelCount, uint32_t firstSlice, uint32_t sliceCount)
{
    const PixelFormatInfo mine = GetPixelFormatInfo(m_Format);
    const PixelFormatInfo theirs = GetPixelFormatInfo(format);
    // A view reinterprets the same bytes without converting them, so its format needs the same
    // block size in bytes and the same block width.
    if (!theirs.known || theirs.bytesPerBlock != mine.bytesPerBlock || theirs.blockWidth != mine.blockWidth || levelCount == 0 ||
        sliceCount == 0 || firstLevel + levelCount > m_Levels || firstSlice + sliceCount > SliceCount())
        return nullptr;
    const bool cube = metaltextures_detail::IsCube(type);
    if (cube && sliceCount % 6 != 0)
        return nullptr;
    Texture* view = new Texture();
    view->m_Storage = m_Storage;
    // Relaxed order is enough: this texture already holds a count, so it cannot reach zero
    // meanwhile.
    m_Storage->references.fetch_add(1, std::memory_order_relaxed);
    view->m_Parent = Retained(this);
    view->m_Type = type;
    view->m_Format = format;
    // The view's base size is that of its first level: a texture 64 wide viewed from level 2 is 16
    // wide, and its level 1 is 8.
    view->m_Width = LevelWidth(firstLevel);
    view->m_Height = LevelHeight(firstLevel);
    view->m_Depth = LevelDepth(firstLevel);
    view->m_Levels = levelCount;
    // The inverse of SliceCount: 12 slices seen as cubes give length 2. The check above ensures
    // the division leaves no remainder.
    view->m_ArrayLength = cube ? sliceCount / 6 : sliceCount;
    view->m_SampleCount = m_SampleCount;
    view->m_Usage = m_Usage;
    // Offsets add up, so a view of a view addresses the storage directly: starting at 1 within a
    // view that starts at 2 gives stored level 3.
    view->m_FirstLevel = m_FirstLevel + firstLevel;
    view->m_FirstSlice = m_FirstSlice + firstSlice;
    return view;
}

Texture* Device::NewTextureWithDescriptor(const TextureDescriptor& d)
{
    const PixelFormatInfo info = GetPixelFormatInfo(d.pixelFormat);
    if (!info.known || d.width == 0 || d.height == 0 || d.depth == 0 || d.mipmapLevelCount == 0 || d.sampleCount == 0 ||
        d.arrayLength == 0)
        return nullptr;
    const bool cube = metaltextures_detail::IsCube(d.textureType);
    const bool is3D = d.textureType == TextureType3D;
    uint32_t maxLevels = 1;
    // Counts the halvings of the largest side down to 1, plus the base level: 256 x 64 gives 8
    // halvings and 9 levels. Depth takes part only for 3D textures.
    for (uint32_t size = std::max({ d.width, d.height, is3D ? d.depth : 1u }); size > 1; size >>= 1)
        ++maxLevels;
    if (d.mipmapLevelCount > maxLevels)
    {
        ReportValidationError("texture descriptor asks for more mip levels than its size has");
        return nullptr;
    }
    auto* storage = new TextureStorage();
    storage->format = d.pixelFormat;
    storage->width = d.width;
    storage->height = d.height;
    storage->depth = is3D ? d.depth : 1;
    storage->levels = d.mipmapLevelCount;
    const bool arrayed = d.textureType == TextureType2DArray || d.textureType == TextureType1DArray || d.textureType == TextureTypeCubeArray;
    // Types that are not arrays get length 1 whatever the descriptor asks, though a length of 0
    // was already refused above.
    const uint32_t arrayLength = arrayed ? d.arrayLength : 1;
    storage->slices = arrayLength * (cube ? 6 : 1);
    storage->images.resize(static_cast<size_t>(storage->slices) * storage->levels);
    for (uint32_t slice = 0; slice < storage->slices; ++slice)
        for (uint32_t level = 0; level < storage->levels; ++level)
        {
            const uint32_t w = metaltextures_detail::Mip(d.width, level), h = metaltextures_detail::Mip(d.height, level);
            const uint32_t depth = is3D ? metaltextures_detail::Mip(d.depth, level) : 1;
            const size_t rows = (h + info.blockHeight - 1) / info.blockHeight;
            // Every image starts as zeros. A 3D level keeps all its depth planes in one block, and
            // partial block rows round up: height 10 with blocks 4 high needs 3 rows.
            storage->images[slice * storage->levels + level].assign(BytesPerRow(d.pixelFormat, w) * rows * depth, 0);
        }
    Texture* t = new Texture();
    // The texture takes over the count of 1 the storage was born with, so nothing is added here.
    t->m_Storage = storage;
    t->m_Type = d.textureType;
    t->m_Format = d.pixelFormat;
    t->m_Width = d.width;
    t->m_Height = d.height;
    t->m_Depth = storage->depth;
    t->m_Levels = d.mipmapLevelCount;
    t->m_ArrayLength = arrayLength;
    t->m_SampleCount = d.sampleCount;
    t->m_Usage = d.usage;
    return t;
}
} // namespace mtl
