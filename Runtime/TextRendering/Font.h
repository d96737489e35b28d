// The font asset (class `Font`, ID 128): static fonts with a finished glyph table over a prepared
// texture, dynamic fonts that rasterise glyphs over FreeType into their own texture. The font
// keeps four fields itself; everything else lives in the FontCore it owns. Stands on the object
// model, serialization, textures and materials; FreeType is reached only from FontFaces.cpp.
// Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/TextRendering/RichText.h"

#include <set>

class Material;
class Texture;
class Texture2D;
class Font;
class FontFaceMap;

namespace TextRendering
{
// Bit set of a glyph request.
enum FontStyle : uint32_t
{
    kStyleNormal = 0,
    kStyleBold = 1,
    kStyleItalic = 2,
};
// Glyph requests above this size are made at it.
constexpr int32_t kMaxGlyphSize = 500;
// A dynamic font's m_ConvertCase; every dynamic-only path tests exactly this value.
constexpr int32_t kDynamicFont = -2;
// A float from data truncated toward zero; values no int holds (and NaN) are clamped.
int32_t TruncateToInt(float value);
// Status bits of a glyph request made of a static font.
enum : uint32_t
{
    kStatusSizeRefused = 1,
    kStatusStyleRefused = 2,
};
} // namespace TextRendering

// One glyph. Only index, uv, vert, advance and flipped are stored.
struct CharacterInfo
{
    static constexpr int kSerializeVersion = 2;
    static const char* GetTypeString() { return "CharacterInfo"; }

    int32_t index = -1; // -1 in stored data: the record's position in the table
    Rectf uv;           // dynamic glyphs: negative height (y is the top edge)
    Rectf vert;         // relative to the pen on the base line, up positive; negative height
    float advance = 0.0f;
    int32_t size = 0;  // 0 in stored data: the font size
    int32_t style = 0; // FontStyle
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false; // stored rotated in the texture

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The glyph key (index, size, style, scale): index unsigned ascending, size ascending, style
// descending, scale ascending.
struct GlyphKeyLess
{
    bool operator()(const CharacterInfo& a, const CharacterInfo& b) const;
};

// One kerning entry, stored as pair(pair(UInt16 left, UInt16 right), float).
struct KerningCodes
{
    static const char* GetTypeString() { return "pair"; }
    uint16_t left = 0;
    uint16_t right = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(left, "first");
        transfer.Transfer(right, "second");
    }
};
struct KerningEntry
{
    static const char* GetTypeString() { return "pair"; }
    KerningCodes codes;
    float value = 0.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(codes, "first");
        transfer.Transfer(value, "second");
    }
};

// A texel rectangle and a candidate position of the glyph packing.
struct GlyphSlot
{
    int32_t x, y, width, height;
};
struct PackingPosition
{
    int32_t x, y;
};
// x + y ascending, ties by x ascending.
struct PackingPositionLess
{
    bool operator()(const PackingPosition& a, const PackingPosition& b) const
    {
        const int64_t sa = int64_t(a.x) + a.y, sb = int64_t(b.x) + b.y;
        return sa != sb ? sa < sb : a.x < b.x;
    }
};

// The outputs of one rasterised glyph (all zero on failure). The pixels belong to FreeType's
// glyph slot or to the shared conversion bitmap and stay valid until the next rasterisation.
struct GlyphBitmap
{
    const uint8_t* pixels = nullptr;
    uint32_t width = 0, rows = 0, pitch = 0;
    Rectf vert;
    float advance = 0.0f;
};

// Everything of a font but its four own fields, and its run-time state.
class FontCore
{
public:
    explicit FontCore(Font& owner);
    ~FontCore();
    FontCore(const FontCore&) = delete;
    FontCore& operator=(const FontCore&) = delete;

    bool IsDynamic() const { return m_ConvertCase == TextRendering::kDynamicFont; }

    // ---- Glyph lookup
    int32_t MapCharacter(uint32_t code) const;
    void ClampToStaticFont(int32_t& size, uint32_t& style, uint32_t* status) const;
    // The key of a request: mapped index, size (0: the font size, at most 500), clamped style.
    CharacterInfo MakeKey(uint32_t code, int32_t size, uint32_t style, uint32_t* status, float scale) const;
    const CharacterInfo* FindGlyph(const CharacterInfo& key) const;
    void BuildGlyphLookup();
    void AddCharacterInfo(const CharacterInfo& record);
    bool TouchCharacter(uint32_t code, int32_t size, uint32_t style, uint32_t* status, float scale);

    // ---- Faces (FontFaces.cpp)
    void LoadFontData();
    GlyphBitmap RenderGlyphBitmap(uint32_t code, int32_t size, uint32_t style, float scale);

    // ---- The glyph texture (FontTexture.cpp)
    bool ResetGlyphTexture();
    void GrowTexture(uint32_t glyphSize);
    bool AddGlyphToTexture(uint32_t code, int32_t size, uint32_t style, float scale);
    bool IsAreaFree(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void ResetPacking();
    // The Texture2D the font rasterises into; null when its texture resolves to nothing or to
    // another class.
    Texture2D* GetGlyphTexture() const;

    // Stored fields, in declared order.
    dynamic_array<KerningEntry> m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    bool m_UseLegacyBoundsCalculation = false;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    dynamic_array<CharacterInfo> m_GlyphLookup; // sorted by GlyphKeyLess, one record per key
    Font* m_Owner;
    dynamic_array<char> m_FontData; // stored as an array of "char"
    dynamic_array<core::string> m_FontNames;
    dynamic_array<PPtr<Font>> m_FallbackFonts;
    // Packing of the current area.
    dynamic_array<GlyphSlot> m_PlacedRects;
    std::set<PackingPosition, PackingPositionLess> m_FreePositions;
    std::set<PackingPosition, PackingPositionLess>::iterator m_NextPosition;
    uint32_t m_TextureWidth = 256;
    uint32_t m_TextureHeight = 256;
    uint32_t m_AreaSize = 1;
    uint32_t m_AreaIndex = 0;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;
    FontFaceMap* m_FaceMap;
};

class Font : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Font, NamedObject)
public:
    static constexpr int32_t kClassID = 128;
    static constexpr int kSerializeVersion = 5;

    explicit Font(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Font() override;
    void CleanupBeforeDestroy() override;

    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void TransferSafeRead(transfer::SafeRead& t) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

    FontCore& GetCore() { return *m_Core; }
    const FontCore& GetCore() const { return *m_Core; }
    PPtr<Material> GetDefaultMaterial() const { return m_DefaultMaterial; }
    void SetDefaultMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    int32_t GetTextureInstanceID() const;
    float GetAscent() const { return m_Core->m_Ascent; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }

    // ---- Glyph queries (size 0: the font size)
    void GetCharacterQuad(uint32_t code, int32_t size, uint32_t style, Rectf& vert, Rectf& uv, bool& flipped, uint32_t* status, float scale) const;
    bool HasCharacter(uint32_t code, int32_t size, uint32_t style);
    float GetCharacterAdvance(uint32_t code, int32_t size, uint32_t style, uint32_t* status, float scale) const;
    int32_t GetCharacterIndexAtWidth(const uint16_t* text, int32_t length, int32_t size, uint32_t style, float width);

    // ---- The dynamic glyph texture (FontTexture.cpp)
    // Rasterises what the text needs at the sizes and styles its format changes (rich-text
    // markup, or none) ask for; the tags themselves are not rasterised. False only when the
    // texture could not be (re)made.
    bool PrepareGlyphs(const uint16_t* text, int32_t count, int32_t size, uint32_t style, const dynamic_array<TextFormatChange>* changes,
                       float scale);
    void InvokeTextureRebuiltCallback();

private:
    void TransferGridFont(transfer::SafeRead& transfer);

    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    FontCore* m_Core;
    friend class FontCore;
};

// After a rebuild of any font texture: texts that cached glyph geometry are told to rebuild.
void OnFontTexturesRebuilt();
// Resets the glyph texture of every loaded font, then OnFontTexturesRebuilt once.
void RebuildAllFontTextures();
// Hooks the script side installs: the callback of Font::InvokeTextureRebuiltCallback and the
// listeners of OnFontTexturesRebuilt (text mesh cache, text meshes). Null: nothing.
typedef void (*FontTextureRebuiltScriptCallback)(Font& font);
void SetFontTextureRebuiltScriptCallback(FontTextureRebuiltScriptCallback callback);
typedef void (*FontTexturesRebuiltListener)();
void SetFontTexturesRebuiltListener(FontTexturesRebuiltListener listener);

// Registers the Font class record (then, once they exist, the GUI text and text mesh records).
void RegisterTextRenderingClasses();
