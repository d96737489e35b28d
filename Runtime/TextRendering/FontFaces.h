// The FreeType faces of dynamic fonts: each font's map of open faces by (family, style), the
// process-wide index of installed system font files, the look-up of a face for a character
// through names, fallback fonts, the default families and the built-in font, font metrics from a
// face, and the FreeType load flags of the rendering modes. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Object.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <set>

class Font;

struct FontFaceKey
{
    core::string name;
    uint32_t style = 0;
    // By name byte-wise (a shorter name first on a common prefix), then style.
    bool operator<(const FontFaceKey& other) const;
};

class FontFaceMap
{
public:
    FontFaceMap() = default;
    ~FontFaceMap(); // closes every face
    FontFaceMap(const FontFaceMap&) = delete;
    FontFaceMap& operator=(const FontFaceMap&) = delete;

    typedef std::map<FontFaceKey, FT_Face> Map;
    Map& Faces() { return m_Faces; }
    bool empty() const { return m_Faces.empty(); }

    static FT_Face FindFace(FontFaceMap& map, const FontFaceKey& key, const dynamic_array<PPtr<Font>>& fallbacks);
    static FT_Face FindFaceWithCharacter(FontFaceMap& map, const FontFaceKey& key, const dynamic_array<PPtr<Font>>& fallbacks, uint32_t code);
    static FT_Face FindFaceForCharacter(FontFaceMap& map, const dynamic_array<core::string>& names, const dynamic_array<PPtr<Font>>& fallbacks,
                                        uint32_t style, uint32_t code);

private:
    Map m_Faces;
};

// What the platform's font look-up answers: an empty path when nothing was found.
struct SystemFontAnswer
{
    core::string path;
    core::string family;
    bool bold = false;
    bool italic = false;
};
// The platform services the font code asks (installed by the shell at start-up): a family with
// bold and italic traits, and the platform's fallback family list.
struct PlatformFontServices
{
    SystemFontAnswer (*findFont)(const char* family, bool bold, bool italic) = nullptr;
    void (*fallbackFamilies)(dynamic_array<core::string>& out) = nullptr;
};
void SetPlatformFontServices(const PlatformFontServices& services);
const PlatformFontServices& GetPlatformFontServices();

struct SystemFontLocation
{
    core::string path; // empty: the key is known to be missing
    int32_t faceIndex = 0;
};

class SystemFontIndex
{
public:
    static SystemFontIndex& Get();
    static void Destroy();

    FT_Face OpenFace(FontFaceMap& map, const FontFaceKey& key);
    void RegisterFontFile(const core::string& path);
    void AddLocation(const FontFaceKey& key, const SystemFontLocation& location); // the first one recorded stays
    void MarkMissing(const FontFaceKey& key);
    void AddAlias(const FontFaceKey& key, const SystemFontAnswer& answer);
    const SystemFontLocation* Find(const FontFaceKey& key) const;

private:
    std::map<FontFaceKey, SystemFontLocation> m_Locations;
    std::set<core::string> m_ScannedFiles;
};

struct FaceInfo
{
    core::string family, styleName;
    long styleFlags = 0, faceFlags = 0, faceCount = 0;
};
// False when the face does not open or has no family name. The face count is written whenever
// the face opens, named or not; the other fields only for a named face.
bool ReadFaceInfo(const char* path, int32_t faceIndex, FaceInfo& info);

bool ComputeFontMetrics(FontFaceMap& map, const dynamic_array<core::string>& names, int32_t pixelSize, const dynamic_array<PPtr<Font>>& fallbacks,
                        float& ascent, float& lineSpacing);

int32_t GetFreeTypeLoadFlags(int32_t renderingMode);
// FontStyle from FreeType's style flags and back: the two low bits exchanged.
inline uint32_t FontStyleFromFreeType(long flags) { return uint32_t(((flags & 1) << 1) | ((flags & 2) >> 1)); }

// Spreads a converted bitmap's grey levels over 0..255 in place: each byte v becomes
// 255 x v / (levels - 1), truncated. A bitmap claiming fewer than two levels is left as it is
// (there is no scale that maps one level or none).
void SpreadGreyLevels(uint8_t* bytes, size_t count, int levels);

// The built-in font "Arial.ttf" when the built-in resources have it; null otherwise.
Font* GetBuiltinFont();
// Releases the shared conversion bitmap (class clean-up).
void ReleaseSharedGlyphBitmap();
