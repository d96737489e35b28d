// The dynamic font texture: glyphs rasterised on demand are packed into square areas of the
// font's Texture2D (one 8-bit coverage channel); when one no longer fits, the texture is cleared,
// grown as far as the needed glyphs require, and refilled. The glyphs reach the texture either
// through its CPU image, applied after a batch of glyphs, or by sub-image uploads straight into
// the device texture, as the graphics capabilities choose.
#include "Runtime/TextRendering/Font.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/ReusedVector.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace TextRendering;

namespace
{
// Keeps the script callback to the outermost of nested rebuilds.
int s_RebuildDepth = 0;

// The smallest power of two not below n; 0 for n <= 0.
uint32_t NextPowerOfTwo(int64_t n)
{
    if (n <= 0)
        return 0;
    uint64_t p = 1;
    while (p < uint64_t(n))
        p <<= 1;
    return p > 0x80000000ull ? 0x80000000u : uint32_t(p);
}

int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetFrameCount() : 0;
}

uint32_t MaximumAtlasSize()
{
    return uint32_t(std::clamp(GetGraphicsCapabilities().maxTextureSize, 1, 4096));
}

// The device path needs a device to upload to; without one the CPU image is all there is.
GfxDevice* GlyphUploadDevice()
{
    return GetGraphicsCapabilities().updateFontTexturesThroughImage ? nullptr : GetMainGfxDevice();
}

// Renderers whose textures are re-made at every rebuild (their device copies do not survive a
// re-initialisation of the storage).
bool RebuildsDeviceTexture(int32_t renderer)
{
    return renderer == kRendererOpenGLES20 || renderer == kRendererOpenGLES3x || renderer == kRendererMetal || renderer == kRendererOpenGLCore;
}

void UploadGlyphRegion(GfxDevice& device, Texture2D& texture, const uint8_t* pixels, size_t bytes, int32_t x, int32_t y, int32_t width, int32_t rows)
{
    device.UploadTextureRegion2D(texture.GetTextureID(), pixels, bytes, 0, x, y, width, rows, kTexFormatAlpha8,
                                 static_cast<TextureColorSpace>(texture.GetActiveColorSpace()));
}
} // namespace

Texture2D* FontCore::GetGlyphTexture() const
{
    return dynamic_pptr_cast<Texture2D>(static_cast<Texture*>(PPtr<Texture>(m_Owner->GetTextureInstanceID())));
}

void FontCore::ResetPacking()
{
    m_PlacedRects.clear();
    m_FreePositions.clear();
    m_NextPosition = m_FreePositions.insert(PackingPosition{ 0, 0 }).first;
}

bool FontCore::ResetGlyphTexture()
{
    if (!IsDynamic())
        return true;
    const uint32_t maximum = MaximumAtlasSize();
    if (m_TextureWidth > maximum || m_TextureHeight > maximum)
    {
        ErrorStringObject(FormatString("Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture (max size %i). "
                                       "Try using less text or a smaller font size.",
                                       m_Owner->GetName(), int(maximum))
                              .c_str(),
                          m_Owner->GetInstanceID());
        m_TextureWidth = m_TextureHeight = maximum;
        return false;
    }
    m_CharacterRects.clear_dealloc();
    m_GlyphLookup.clear();
    Texture2D* texture = GetGlyphTexture();
    if (texture == nullptr)
        return false;
    GfxDevice* device = GlyphUploadDevice();
    // Glyphs written straight to the device exist nowhere else: the texture must never be
    // unloaded and reloaded from its (blank) CPU image.
    if (device != nullptr)
        texture->SetIsUnreloadable(true);
    else
        texture->SetIsReadable(true);
    const int32_t width = int32_t(m_TextureWidth), height = int32_t(m_TextureHeight);
    const bool sizeChanged = texture->GetDataWidth() != width || texture->GetDataHeight() != height;
    if (!texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1, -1, 0))
        return false;
    if (device != nullptr)
    {
        if (RebuildsDeviceTexture(device->GetRenderer()) || sizeChanged || !texture->IsUploaded())
            texture->Apply(false, false);
        // One upload of the cleared rectangle; small atlases clear from the stack.
        const size_t bytes = size_t(width) * size_t(height);
        uint8_t onStack[2000];
        dynamic_array<uint8_t> onHeap(kMemTempAlloc);
        uint8_t* zeros = onStack;
        if (bytes >= sizeof(onStack))
        {
            onHeap.resize_uninitialized(bytes);
            zeros = onHeap.data();
        }
        std::memset(zeros, 0, bytes);
        UploadGlyphRegion(*device, *texture, zeros, bytes, 0, 0, width, height);
    }
    else
    {
        ImageReference image;
        if (!texture->GetWriteImageReference(image, 0, 0))
            return false;
        for (int32_t y = 0; y < image.height; ++y)
            std::memset(image.GetRowPtr(y), 0, size_t(image.width));
        texture->Apply(false, false);
    }
    ResetPacking();
    m_AreaIndex = 0;
    m_AreaSize = std::min(m_TextureWidth, std::max(m_AreaSize, NextPowerOfTwo(8 * int64_t(m_Owner->m_FontSize))));
    return true;
}

void FontCore::GrowTexture(uint32_t glyphSize)
{
    if (m_TextureWidth < m_TextureHeight)
        m_TextureWidth *= 2;
    else
        m_TextureHeight *= 2;
    m_AreaSize = std::min(m_TextureWidth, std::max(m_AreaSize, NextPowerOfTwo(4 * int64_t(glyphSize))));
}

bool FontCore::IsAreaFree(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (x < 0 || y < 0 || int64_t(x) + width > int64_t(m_AreaSize) || int64_t(y) + height > int64_t(m_AreaSize))
        return false;
    for (const GlyphSlot& r : m_PlacedRects)
        if (int64_t(r.x) + r.width > x && int64_t(r.y) + r.height > y && r.x < int64_t(x) + width && r.y < int64_t(y) + height)
            return false;
    return true;
}

bool FontCore::AddGlyphToTexture(uint32_t code, int32_t size, uint32_t style, float scale)
{
    GlyphBitmap glyph = RenderGlyphBitmap(code, size, style | m_DefaultStyle, scale);
    if (glyph.pixels == nullptr && size_t(glyph.width) * glyph.rows != 0)
    {
        glyph.width = glyph.rows = 0;
        glyph.advance = 0.0f;
    }
    uint32_t width = glyph.width, rows = glyph.rows, pitch = glyph.pitch;
    const uint8_t* pixels = glyph.pixels;
    bool flipped = false;
    // Packed without row padding; wide glyphs are stored rotated so that slots stay tall.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    if (pixels != nullptr && width > rows)
    {
        buffer.resize_uninitialized(size_t(width) * rows);
        for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < width; ++x)
                buffer[size_t(width - 1 - x) * rows + (rows - 1 - y)] = pixels[size_t(y) * pitch + x];
        std::swap(width, rows);
        pitch = width;
        flipped = true;
        pixels = buffer.data();
    }
    else if (pixels != nullptr && pitch > width)
    {
        buffer.resize_uninitialized(size_t(width) * rows);
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(buffer.data() + size_t(y) * width, pixels + size_t(y) * pitch, width);
        pitch = width;
        pixels = buffer.data();
    }
    else if (width > rows)
    {
        std::swap(width, rows);
        flipped = true;
    }

    Rectf vert = glyph.vert;
    const float padding = float(m_CharacterPadding) / scale;
    vert.x -= padding;
    vert.y += padding;
    vert.width += 2.0f * padding;
    vert.height -= 2.0f * padding;

    // Slot sizes come from stored spacing and padding: a slot no area can hold never fits.
    const int64_t slotWidth = int64_t(width) + m_CharacterSpacing + 2 * int64_t(m_CharacterPadding);
    const int64_t slotHeight = int64_t(rows) + m_CharacterSpacing + 2 * int64_t(m_CharacterPadding);
    if (slotWidth > int64_t(m_AreaSize) || slotHeight > int64_t(m_AreaSize))
        return false;
    const int32_t w = int32_t(slotWidth), h = int32_t(slotHeight);

    auto position = m_NextPosition;
    bool walkedFromFirst = position == m_FreePositions.begin();
    for (;;)
    {
        if (position == m_FreePositions.end())
        {
            if (!walkedFromFirst)
            {
                position = m_FreePositions.begin();
                walkedFromFirst = true;
                continue;
            }
            const uint64_t areas = uint64_t(m_TextureHeight / m_AreaSize) * uint64_t(m_TextureWidth / m_AreaSize);
            if (uint64_t(m_AreaIndex) + 1 >= areas)
                return false;
            ++m_AreaIndex;
            ResetPacking();
            position = m_FreePositions.begin();
            continue;
        }
        if (IsAreaFree(position->x, position->y, w, h))
            break;
        ++position;
    }
    int32_t x = position->x, y = position->y;
    while (IsAreaFree(x - 1, y, w, h))
        --x;
    while (IsAreaFree(x, y - 1, w, h))
        --y;
    m_PlacedRects.push_back(GlyphSlot{ x, y, w, h });
    m_NextPosition = std::next(position);
    m_FreePositions.erase(position);
    if (int64_t(x) + w < int64_t(m_AreaSize))
        m_FreePositions.insert(PackingPosition{ x + w, y });
    if (int64_t(y) + h < int64_t(m_AreaSize))
        m_FreePositions.insert(PackingPosition{ x, y + h });

    const uint64_t origin = uint64_t(m_AreaSize) * m_AreaIndex;
    const int64_t tx = x + int64_t(origin % m_TextureWidth);
    const int64_t ty = y + int64_t(m_AreaSize) * int64_t(origin / m_TextureWidth);

    if (pixels != nullptr)
    {
        Texture2D* texture = GetGlyphTexture();
        ImageReference image;
        if (texture != nullptr)
        {
            if (GfxDevice* device = GlyphUploadDevice())
                UploadGlyphRegion(*device, *texture, pixels, size_t(rows) * pitch, int32_t(tx + m_CharacterPadding), int32_t(ty + m_CharacterPadding),
                                  int32_t(width), int32_t(rows));
            else if (texture->GetWriteImageReference(image, 0, 0))
            {
                ImageReference source(int32_t(width), int32_t(rows), int32_t(pitch), kTexFormatAlpha8, const_cast<uint8_t*>(pixels));
                image.BlitImageAt(source, int32_t(tx + m_CharacterPadding), int32_t(ty + m_CharacterPadding));
            }
        }
    }

    const float padded = 2.0f * float(m_CharacterPadding);
    CharacterInfo record;
    record.index = int32_t(code - uint32_t(m_AsciiStartOffset));
    record.uv = Rectf(float(tx) / float(m_TextureWidth), (float(ty) + float(rows) + padded) / float(m_TextureHeight),
                      (float(width) + padded) / float(m_TextureWidth), -(float(rows) + padded) / float(m_TextureHeight));
    record.vert = vert;
    record.advance = glyph.advance;
    record.size = size == 0 ? m_Owner->m_FontSize : size;
    record.style = int32_t(style);
    record.scale = scale;
    record.lastUsedFrame = CurrentFrame();
    record.flipped = flipped;
    AddCharacterInfo(record);
    return true;
}

bool Font::PrepareGlyphs(const uint16_t* text, int32_t count, int32_t size, uint32_t style, const dynamic_array<TextFormatChange>* changes, float scale)
{
    FontCore& core = *m_Core;
    if (!core.IsDynamic())
        return true;
    if (core.GetGlyphTexture() == nullptr && !core.ResetGlyphTexture())
        return false;

    // The glyphs the text needs, each key once in key order: collected, then sorted and made
    // unique, in a list the thread keeps between calls (a text is prepared each time it changes).
    ReusedVector<std::vector<CharacterInfo>> neededList;
    std::vector<CharacterInfo>& needed = neededList.Items();
    double sizeSquares = 0.0;
    int32_t largest = 0;
    auto need = [&](const CharacterInfo& key) { needed.push_back(key); };
    const auto makeUnique = [&] {
        const GlyphKeyLess less;
        std::sort(needed.begin(), needed.end(), less);
        needed.erase(std::unique(needed.begin(), needed.end(),
                                 [&](const CharacterInfo& a, const CharacterInfo& b) { return !less(a, b) && !less(b, a); }),
                     needed.end());
        sizeSquares = 0.0;
        largest = 0;
        for (const CharacterInfo& key : needed)
        {
            sizeSquares += double(key.size) * double(key.size);
            largest = std::max(largest, key.size);
        }
    };
    // The format stack of the markup: (size, style) in force; an opening change pushes, a
    // closing one pops.
    struct Format
    {
        int32_t size;
        uint32_t style;
    };
    dynamic_array<Format> stack(kMemTempAlloc);
    stack.push_back(Format{ size, style });
    size_t nextChange = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        while (changes != nullptr && nextChange < changes->size() && (*changes)[nextChange].start <= i)
        {
            const TextFormatChange& change = (*changes)[nextChange++];
            if ((change.flags & kFormatClosing) != 0)
            {
                if (stack.size() > 1)
                    stack.pop_back();
            }
            else
            {
                Format format = stack.back();
                format.style |= uint32_t(change.flags & (kFormatBold | kFormatItalic));
                if ((change.flags & kFormatSize) != 0)
                    format.size = change.size;
                stack.push_back(format);
            }
            i += std::max(change.length, 0);
        }
        if (i >= count)
            break;
        CharacterInfo key;
        key.index = core.MapCharacter(text[i]);
        key.size = std::min(stack.back().size != 0 ? stack.back().size : m_FontSize, kMaxGlyphSize);
        key.style = int32_t(stack.back().style);
        key.scale = scale;
        need(key);
    }
    makeUnique();

    const int32_t frame = CurrentFrame();
    const uint32_t maximum = MaximumAtlasSize();
    bool added = false, reset = false, failedBefore = false;
    for (auto it = needed.begin(); it != needed.end();)
    {
        const uint32_t code = uint16_t(uint32_t(it->index) + uint32_t(core.m_AsciiStartOffset));
        if (code <= 31 || core.TouchCharacter(code, it->size, uint32_t(it->style), nullptr, it->scale))
        {
            ++it;
            continue;
        }
        if (core.AddGlyphToTexture(code, it->size, uint32_t(it->style), it->scale))
        {
            added = true;
            ++it;
            continue;
        }
        // The largest needed size, read at each growth: the glyphs put back below may raise it.
        const auto glyphSize = [&] { return uint32_t(std::clamp(std::floor(float(largest) * scale + 0.5f), 0.0f, 65536.0f)); };
        if (!failedBefore)
        {
            failedBefore = true;
            // Glyphs this frame already used are put back right away.
            for (const CharacterInfo& glyph : core.m_GlyphLookup)
                if (glyph.lastUsedFrame == frame)
                    need(glyph);
            makeUnique();
            double total = 0.0;
            for (const CharacterInfo& glyph : core.m_GlyphLookup)
                total += double(glyph.size) * double(glyph.size);
            const double area = double(core.m_TextureWidth) * double(core.m_TextureHeight);
            const double density = total > 0.0 ? total / area : 2.0;
            double estimate = sizeSquares / density * 1.1 + 0.5;
            if (estimate < 0.0)
                estimate -= 0.99999994;
            estimate = std::trunc(estimate);
            // Past the maximum the reset below fails anyway: growing further changes nothing.
            while (estimate > double(core.m_TextureWidth) * double(core.m_TextureHeight) && core.m_TextureWidth <= maximum &&
                   core.m_TextureHeight <= maximum)
                core.GrowTexture(glyphSize());
        }
        else
            core.GrowTexture(glyphSize());
        if (!core.ResetGlyphTexture())
            return false;
        reset = true;
        it = needed.begin();
    }
    // Uploaded glyphs are on the device already; only the image path still has to apply them.
    if (added && GlyphUploadDevice() == nullptr)
        if (Texture2D* texture = core.GetGlyphTexture())
            texture->Apply(false, false);
    if (reset)
    {
        ++s_RebuildDepth;
        OnFontTexturesRebuilt();
        --s_RebuildDepth;
        if (s_RebuildDepth == 0)
            InvokeTextureRebuiltCallback();
    }
    return true;
}
