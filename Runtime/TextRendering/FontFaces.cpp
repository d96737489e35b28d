/*
 * Turns a character request into pixels: picks a FreeType face by family name and style, opens it
 * on demand, and renders one glyph from it. A look-up goes from the font's own face map to its
 * fallback fonts' maps and then to the system index, which asks the platform and remembers the
 * answer, misses included. Opened faces belong to the map of the font that asked, while the index
 * holds just file paths and face numbers. LoadFontData should run first for a font with embedded
 * data, since it files that data's face under the name that rendering looks up.
 */
#include "Runtime/TextRendering/FontFaces.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FreeTypeSupport.h"

#include FT_BITMAP_H
#include FT_GLYPH_H

#include <cmath>
#include <cstring>

using namespace TextRendering;

bool FontFaceKey::operator<(const FontFaceKey& other) const
{
    const size_t common = std::min(name.size(), other.name.size());
    const int order = common != 0 ? std::memcmp(name.data(), other.name.data(), common) : 0;
    if (order != 0)
        return order < 0;
    if (name.size() != other.name.size())
        return name.size() < other.name.size();
    return style < other.style;
}

// Null entries stand for files that failed to open. The FreeType library must still be alive here,
// because shutting it down frees the faces it opened.
FontFaceMap::~FontFaceMap()
{
    for (auto& entry : m_Faces)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
}

namespace
{
PlatformFontServices s_PlatformFonts;
SystemFontIndex* s_SystemFontIndex = nullptr;
// One conversion target reused for glyphs that are not 8-bit grey, so the next conversion
// overwrites pixels handed out from it.
FT_Bitmap s_SharedBitmap;
bool s_SharedBitmapReady = false;

FT_Face FaceHavingCharacter(FT_Face face, uint32_t code)
{
    // Glyph index 0 is FreeType's answer for a character the face does not map.
    return face != nullptr && FT_Get_Char_Index(face, code) != 0 ? face : nullptr;
}

// The first occurrence of word removed; true when there was one.
bool RemoveWord(core::string& name, const char* word)
{
    const size_t at = name.find(word);
    if (at == core::string::npos)
        return false;
    name.erase(at, std::strlen(word));
    return true;
}
} // namespace

void SetPlatformFontServices(const PlatformFontServices& services) { s_PlatformFonts = services; }
const PlatformFontServices& GetPlatformFontServices() { return s_PlatformFonts; }

// ---- Face look-up -------------------------------------------------------------------------------

FT_Face FontFaceMap::FindFace(FontFaceMap& map, const FontFaceKey& key, const dynamic_array<PPtr<Font>>& fallbacks)
{
    // An entry counts as found even when its face is null, so a file that failed to open ends the
    // look-up here, before the fallbacks.
    auto found = map.m_Faces.find(key);
    if (found != map.m_Faces.end())
        return found->second;
    // Fallback fonts stand in under the same key only: their names and fallbacks are not followed.
    for (const PPtr<Font>& reference : fallbacks)
    {
        Font* fallback = reference;
        if (fallback == nullptr)
            continue;
        // A face found here is borrowed: the fallback font's map owns and closes it, so it must
        // not be added to this map as well.
        Map& faces = fallback->GetCore().m_FaceMap->m_Faces;
        auto entry = faces.find(key);
        if (entry != faces.end())
            return entry->second;
    }
    return SystemFontIndex::Get().OpenFace(map, key);
}

FT_Face FontFaceMap::FindFaceWithCharacter(FontFaceMap& map, const FontFaceKey& key, const dynamic_array<PPtr<Font>>& fallbacks, uint32_t code)
{
    if (FT_Face face = FaceHavingCharacter(FindFace(map, key, fallbacks), code))
        return face;
    // Any styled request drops straight to regular: style 3 (bold italic) tries 0 next, not 1 or
    // 2. RenderGlyphBitmap then makes up the traits the face lacks.
    if (key.style != 0)
        return FaceHavingCharacter(FindFace(map, FontFaceKey{ key.name, 0 }, fallbacks), code);
    return nullptr;
}

FT_Face FontFaceMap::FindFaceForCharacter(FontFaceMap& map, const dynamic_array<core::string>& names, const dynamic_array<PPtr<Font>>& fallbacks,
                                          uint32_t style, uint32_t code)
{
    // Name order is priority. A name is tried as written before its style words are split off, so
    // a family really called "X Bold" wins over the bold style of "X".
    for (const core::string& name : names)
    {
        if (FT_Face face = FindFaceWithCharacter(map, FontFaceKey{ name, style }, fallbacks, code))
            return face;
        // "Family Bold Italic" names a style of "Family".
        core::string folded(name);
        // With style 0, "Arial Bold Italic" becomes the key ("Arial", 3). The words add to the
        // requested style and do not replace it.
        uint32_t foldedStyle = style;
        if (RemoveWord(folded, " Bold"))
            foldedStyle |= kStyleBold;
        if (RemoveWord(folded, " Italic"))
            foldedStyle |= kStyleItalic;
        if (FT_Face face = FindFaceWithCharacter(map, FontFaceKey{ folded, foldedStyle }, fallbacks, code))
            return face;
    }
    for (const core::string& name : GetDefaultFamilyNames())
        if (FT_Face face = FindFaceWithCharacter(map, FontFaceKey{ name, style }, fallbacks, code))
            return face;
    return nullptr;
}

// ---- System fonts -------------------------------------------------------------------------------

SystemFontIndex& SystemFontIndex::Get()
{
    if (s_SystemFontIndex == nullptr)
        s_SystemFontIndex = new SystemFontIndex();
    return *s_SystemFontIndex;
}

// Faces already opened stay valid, as the font maps own them. A later Get starts with an empty
// index and asks the platform again.
void SystemFontIndex::Destroy()
{
    delete s_SystemFontIndex;
    s_SystemFontIndex = nullptr;
}

const SystemFontLocation* SystemFontIndex::Find(const FontFaceKey& key) const
{
    // Three outcomes: null means the key was not asked for yet, an empty path means it is known to
    // be missing, and a filled path can be opened.
    auto found = m_Locations.find(key);
    return found != m_Locations.end() ? &found->second : nullptr;
}

void SystemFontIndex::AddLocation(const FontFaceKey& key, const SystemFontLocation& location) { m_Locations.emplace(key, location); }

// emplace leaves an existing record alone, so marking a key missing cannot wipe out a location
// found earlier.
void SystemFontIndex::MarkMissing(const FontFaceKey& key) { m_Locations.emplace(key, SystemFontLocation()); }

// Files a requested key under the face the platform offered instead: if "Helvetica" is answered
// with family "Arial", the Helvetica key gets a copy of Arial's location. The answered file must
// have been registered before this call, or the search below finds nothing and both keys are
// recorded as missing.
void SystemFontIndex::AddAlias(const FontFaceKey& key, const SystemFontAnswer& answer)
{
    const FontFaceKey answered{ answer.family, (answer.bold ? uint32_t(kStyleBold) : 0u) | (answer.italic ? uint32_t(kStyleItalic) : 0u) };
    if (const SystemFontLocation* location = Find(answered))
    {
        const SystemFontLocation copy = *location;
        AddLocation(key, copy);
        return;
    }
    MarkMissing(answered);
    MarkMissing(key);
}

void SystemFontIndex::RegisterFontFile(const core::string& path)
{
    long faceCount = 1;
    // The bound changes inside the loop: it starts at 1, and opening face 0 of a three-face
    // collection raises it to 3.
    for (long i = 0; i < faceCount; ++i)
    {
        // A face that opens gives the file's face count even when it has no family name, so a
        // collection whose first face is unnamed still has its later faces registered. A face
        // that does not open leaves the count as it was.
        FaceInfo info;
        info.faceCount = faceCount;
        const bool named = ReadFaceInfo(path.c_str(), int32_t(i), info);
        faceCount = info.faceCount;
        if (!named)
            continue;
        // Bitmap-only faces are left out. The key knows just bold and italic, so two weights of a
        // family with equal flags share one key and the first in the file stays.
        if ((info.faceFlags & FT_FACE_FLAG_SCALABLE) != 0)
            AddLocation(FontFaceKey{ info.family, FontStyleFromFreeType(info.styleFlags) }, SystemFontLocation{ path, int32_t(i) });
    }
}

// Resolves the key to a file once, then opens that file into the caller's map. Each branch of the
// search leaves a record for the key, so the platform is not asked about it twice.
FT_Face SystemFontIndex::OpenFace(FontFaceMap& map, const FontFaceKey& key)
{
    const SystemFontLocation* location = Find(key);
    if (location == nullptr)
    {
        SystemFontAnswer answer;
        if (s_PlatformFonts.findFont != nullptr)
            answer = s_PlatformFonts.findFont(key.name.c_str(), (key.style & kStyleBold) != 0, (key.style & kStyleItalic) != 0);
        if (answer.path.empty())
            MarkMissing(key);
        else if (m_ScannedFiles.insert(answer.path).second)
        {
            RegisterFontFile(answer.path);
            // The file was just scanned, so if it carries the right family but the key is still
            // absent, it has no scalable face in that style.
            if (answer.family == key.name)
            {
                if (Find(key) == nullptr)
                    MarkMissing(key);
            }
            else
                AddAlias(key, answer);
        }
        else if (answer.family == key.name)
            MarkMissing(key);
        else
            AddAlias(key, answer);
        location = Find(key);
    }
    // Nothing is written to the face map on this path, so the next request passes through the
    // fallback fonts again and may find a face there.
    if (location == nullptr || location->path.empty() || GetFreeTypeLibrary() == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(GetFreeTypeLibrary(), location->path.c_str(), location->faceIndex, &face) != 0)
        face = nullptr;
    // A face that failed to open stays recorded without one: the key is not searched again.
    map.Faces()[key] = face;
    return face;
}

bool ReadFaceInfo(const char* path, int32_t faceIndex, FaceInfo& info)
{
    FT_Face face = nullptr;
    if (GetFreeTypeLibrary() == nullptr || FT_New_Face(GetFreeTypeLibrary(), path, faceIndex, &face) != 0)
        return false;
    const bool named = face->family_name != nullptr;
    info.faceCount = face->num_faces;
    if (named)
    {
        // These strings belong to the face and vanish with FT_Done_Face, so they are taken over
        // before it is closed.
        info.family = face->family_name;
        info.styleName = face->style_name != nullptr ? face->style_name : "";
        info.styleFlags = face->style_flags;
        info.faceFlags = face->face_flags;
    }
    FT_Done_Face(face);
    return named;
}

// ---- Metrics and loading ------------------------------------------------------------------------

bool ComputeFontMetrics(FontFaceMap& map, const dynamic_array<core::string>& names, int32_t pixelSize, const dynamic_array<PPtr<Font>>& fallbacks,
                        float& ascent, float& lineSpacing)
{
    // The first name that yields a face decides. When none does, both outputs keep their values,
    // which lets LoadFontData try another source.
    for (const core::string& name : names)
    {
        FT_Face face = FontFaceMap::FindFace(map, FontFaceKey{ name, 0 }, fallbacks);
        if (face == nullptr)
            continue;
        FT_Set_Pixel_Sizes(face, FT_UInt(pixelSize), 0);
        const float perEm = face->size != nullptr ? float(face->size->metrics.y_ppem) : 0.0f;
        // Converts design units to pixels: with 2048 units per em at 16 pixels, an ascender of
        // 1536 gives 1536 x 16 / 2048 = 12. The 1 avoids dividing by zero for faces that report no
        // units.
        const float units = face->units_per_EM != 0 ? float(face->units_per_EM) : 1.0f;
        ascent = float(face->ascender) * perEm / units;
        lineSpacing = float(face->height) * perEm / units;
        return true;
    }
    return false;
}

Font* GetBuiltinFont()
{
    BuiltinResourceTable& table = GetBuiltinResources();
    if (Font::GetTypeStatic() == nullptr || table.FindInstanceID(Font::GetTypeStatic(), core::string("Arial.ttf")) == 0)
        return nullptr;
    return dynamic_pptr_cast<Font>(FindBuiltinResource(table, Font::GetTypeStatic(), core::string("Arial.ttf")));
}

// Opens the embedded font data, then fills in the metrics. FreeType reads the bytes in place and
// makes no copy, so m_FontData must not be changed or freed while faces from it are open.
void FontCore::LoadFontData()
{
    FT_Library library = GetFreeTypeLibrary();
    // A map with any entry skips this block, so repeated calls do not open the data again.
    if (!m_FontData.empty() && m_FaceMap->empty())
    {
        FT_Face face = nullptr;
        if (library == nullptr || FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(m_FontData.data()), FT_Long(m_FontData.size()), 0, &face) != 0)
            ErrorString("Failed to load font from memory");
        else
        {
            const core::string family(face->family_name != nullptr ? face->family_name : "Unreadeable font name.");
            // Putting the embedded family first makes name look-ups reach this face before any
            // other listed font.
            if (m_FontNames.empty() || m_FontNames[0] != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const uint32_t style = FontStyleFromFreeType(face->style_flags);
            m_FaceMap->Faces()[FontFaceKey{ family, style }] = face;
            // A bold or italic face also answers for the family's regular style.
            FT_Face regular = nullptr;
            // A second face is opened on the same bytes instead of storing the first pointer
            // twice, because the map's destructor closes every non-null entry.
            if (style != 0 && FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(m_FontData.data()), FT_Long(m_FontData.size()), 0, &regular) == 0)
            {
                FT_Face& slot = m_FaceMap->Faces()[FontFaceKey{ family, 0 }];
                if (slot != nullptr)
                    FT_Done_Face(slot);
                slot = regular;
            }
        }
    }
    // Zero means not measured yet. If every source fails it stays zero and the next call tries
    // again.
    if (m_Ascent == 0.0f)
    {
        if (!ComputeFontMetrics(*m_FaceMap, m_FontNames, m_Owner->m_FontSize, m_FallbackFonts, m_Ascent, m_Owner->m_LineSpacing) &&
            !ComputeFontMetrics(*m_FaceMap, GetDefaultFamilyNames(), m_Owner->m_FontSize, m_FallbackFonts, m_Ascent, m_Owner->m_LineSpacing))
        {
            Font* builtin = GetBuiltinFont();
            // The built-in font can itself be the one loading, and then has nothing to borrow from
            // itself.
            if (builtin != nullptr && builtin != m_Owner)
            {
                m_Ascent = builtin->GetCore().m_Ascent;
                m_Owner->m_LineSpacing = builtin->m_LineSpacing;
            }
        }
    }
}

// ---- Rasterisation ------------------------------------------------------------------------------

int32_t GetFreeTypeLoadFlags(int32_t renderingMode)
{
    switch (renderingMode)
    {
    case 0: return FT_LOAD_NO_HINTING;
    case 1: return FT_LOAD_DEFAULT;
    case 2: return FT_LOAD_TARGET_MONO;
    case 3: return FT_LOAD_NO_HINTING;
    default: ErrorString("Unknown font rendering mode."); return FT_LOAD_NO_HINTING;
    }
}

// Must run before the FreeType library goes, since the buffer is freed through it. Clearing the
// flag makes the next conversion initialise the bitmap afresh.
void ReleaseSharedGlyphBitmap()
{
    if (s_SharedBitmapReady && GetFreeTypeLibrary() != nullptr)
        FT_Bitmap_Done(GetFreeTypeLibrary(), &s_SharedBitmap);
    s_SharedBitmapReady = false;
}

void SpreadGreyLevels(uint8_t* bytes, size_t count, int levels)
{
    if (levels <= 1 || levels == 256)
        return;
    // With 2 levels, 0 and 1 become 0 and 255; with 5 levels, 2 becomes 127. Input bytes must be
    // below levels to fit the result in a byte.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t((1.0f / float(levels - 1)) * 255.0f * float(bytes[i]));
}

// Finds a face, sets its transform and size, loads and renders the glyph, converts it to 8-bit
// grey if needed, and reports measures with scale divided out. Each early return hands back the
// zeroed result.
GlyphBitmap FontCore::RenderGlyphBitmap(uint32_t code, int32_t size, uint32_t style, float scale)
{
    GlyphBitmap out;
    FT_Library library = GetFreeTypeLibrary();
    // Written as a negated comparison so that a NaN scale is refused too.
    if (library == nullptr || !(scale > 0.0f))
        return out;
    if (size == 0)
        size = m_Owner->m_FontSize;
    FT_Face face = FontFaceMap::FindFaceForCharacter(*m_FaceMap, m_FontNames, m_FallbackFonts, style, code);
    if (face == nullptr)
    {
        Font* builtin = GetBuiltinFont();
        if (builtin != nullptr && builtin != m_Owner)
        {
            FontCore& core = builtin->GetCore();
            face = FontFaceMap::FindFaceForCharacter(*core.m_FaceMap, core.m_FontNames, core.m_FallbackFonts, style, code);
        }
        if (face == nullptr)
            return out;
    }
    // Styles the face lacks are made up: bold 1.25 times wider, italic a 0.25 shear.
    FT_Matrix matrix;
    matrix.xx = (style & kStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0 ? 0x14000 : 0x10000;
    matrix.xy = (style & kStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0 ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // The transform stays on the face, which other styles and fonts may share, so it is set even
    // when it is the identity.
    FT_Set_Transform(face, &matrix, nullptr);
    // 26.6 fixed point: size 16 at scale 2 gives 2048, which is 32 pixels because 72 dpi makes a
    // point one pixel. The range check below also stops NaN before the cast.
    const double height = double(size) * double(scale) * 64.0;
    if (!(height >= 1.0 && height < 2147483647.0))
        return out;
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(height), 72, 72) != 0)
        return out;
    const FT_UInt glyph = FT_Get_Char_Index(face, code);
    if (glyph == 0)
        return out;
    const int32_t loadFlags = GetFreeTypeLoadFlags(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyph, loadFlags) != 0)
        return out;
    FT_GlyphSlot slot = face->glyph;
    // The render mode sits in bits 16 to 19 of the load flags: FT_LOAD_TARGET_MONO yields 2
    // (monochrome), the other modes 0 (normal grey). A glyph that loads as an embedded bitmap
    // needs no rendering.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_Render_Mode((loadFlags >> 16) & 15)) != 0)
        return out;
    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        // Initialise once: doing it again would drop the buffer the bitmap holds from earlier
        // conversions.
        if (!s_SharedBitmapReady)
        {
            FT_Bitmap_Init(&s_SharedBitmap);
            s_SharedBitmapReady = true;
        }
        // Rows are padded to 4 bytes, so a glyph 5 pixels wide has a pitch of 8; readers must step
        // by pitch, not width.
        if (FT_Bitmap_Convert(library, bitmap, &s_SharedBitmap, 4) != 0)
            return out;
        if (s_SharedBitmap.num_grays != 256)
            SpreadGreyLevels(s_SharedBitmap.buffer, size_t(s_SharedBitmap.rows) * size_t(std::abs(s_SharedBitmap.pitch)), s_SharedBitmap.num_grays);
        bitmap = &s_SharedBitmap;
    }
    // Undoes the scale: a bitmap 20 pixels wide rendered at scale 2 is reported as 10 wide.
    const float k = 1.0f / scale;
    out.width = bitmap->width;
    out.rows = bitmap->rows;
    out.pitch = uint32_t(std::abs(bitmap->pitch));
    out.vert = Rectf(float(slot->bitmap_left) * k, float(slot->bitmap_top) * k, float(bitmap->width) * k, -(float(bitmap->rows) * k));
    // horiAdvance is in 1/64 pixel: 1312 at scale 2 is 10.25, which rounds to 10.
    out.advance = std::floor(k * float(slot->metrics.horiAdvance) / 64.0f + 0.5f);
    // A blank glyph such as a space has null pixels but a valid advance, so null pixels alone do
    // not mean failure.
    out.pixels = size_t(bitmap->rows) * bitmap->width != 0 ? bitmap->buffer : nullptr;
    return out;
}
