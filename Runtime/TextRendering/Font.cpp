/*
 * Loads and saves fonts, upgrades older stored layouts, and answers glyph queries by character,
 * size, style and scale. Transfer fills m_CharacterRects; AwakeAfterLoad then finishes what needs
 * the texture and copies the records into m_GlyphLookup, a sorted array that the queries search.
 * Each query builds its key in MakeKey, so case conversion, the start offset and the limits of
 * static fonts apply equally to lookups for quads, advances and usage marks. Records must be in
 * their final units before BuildGlyphLookup runs, because the lookup holds copies. Two
 * process-wide callbacks announce rebuilt textures.
 */
#include "Runtime/TextRendering/Font.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/TextRendering/FreeTypeSupport.h"
#include "Runtime/TextRendering/ScriptLookupTables.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

using namespace TextRendering;

ORVEX_DEFINE_OBJECT_CLASS(Font)

namespace
{
template<class TF>
constexpr bool kIsSafeRead = std::is_same_v<TF, transfer::SafeRead>;
// True for the transfers that fill the object from data. StreamedWrite and TypeTree give false, so
// steps that change the font in response to new data are compiled out of them.
template<class TF>
constexpr bool kIsReading = kIsSafeRead<TF> || std::is_same_v<TF, transfer::StreamedRead> || std::is_same_v<TF, transfer::StreamedReadSwapped>;

// An old grid font's per-character advance: pair(int code, float advance).
struct GridKerning
{
    static const char* GetTypeString() { return "pair"; }
    int32_t first = 0;
    float second = 0.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// A grid of more cells than this is corrupt data: no font has that many characters.
constexpr int64_t kMaxGridCells = 65536;

// Single slots, not lists: setting a callback replaces the one before, and null removes it. While
// this one is set, InvokeTextureRebuiltCallback calls it instead of the script method.
FontTextureRebuiltScriptCallback s_ScriptCallback = nullptr;
FontTexturesRebuiltListener s_RebuiltListener = nullptr;
} // namespace

// Converts without undefined behaviour, since a plain cast is undefined for NaN and for values
// outside the int range. 12.9 gives 12, -12.9 gives -12, and NaN gives 0.
int32_t TextRendering::TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    // As a float the constant rounds up to 2147483648, so the largest float that gets past this
    // test is 2147483520, which fits an int.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// ---- CharacterInfo -------------------------------------------------------------------------------

template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    // The data holds the index unsigned. An index of -1 travels as 4294967295 and comes back as
    // -1.
    uint32_t storedIndex = static_cast<uint32_t>(index);
    transfer.Transfer(storedIndex, "index");
    index = static_cast<int32_t>(storedIndex);
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Version 1 stored the advance as the quad's width.
    if constexpr (kIsSafeRead<TransferFunction>)
        if (!transfer.StoredVersionIs(2))
            advance = vert.width;
}

// Strict ordering of the lookup, which must be the same for inserting and searching. Characters
// compare unsigned, so negative indices come after the others; sizes and scales ascend, but styles
// descend: for one character and size, style 1 stands before style 0.
bool GlyphKeyLess::operator()(const CharacterInfo& a, const CharacterInfo& b) const
{
    if (a.index != b.index)
        return static_cast<uint32_t>(a.index) < static_cast<uint32_t>(b.index);
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return static_cast<uint32_t>(a.style) > static_cast<uint32_t>(b.style);
    return a.scale < b.scale;
}

// ---- FontCore ------------------------------------------------------------------------------------

FontCore::FontCore(Font& owner)
    : m_KerningValues(kMemFont), m_CharacterRects(kMemFont), m_GlyphLookup(kMemFont), m_Owner(&owner), m_FontData(kMemFont), m_FontNames(kMemFont),
      m_FallbackFonts(kMemFont), m_PlacedRects(kMemFont), m_FaceMap(new FontFaceMap())
{
    ResetPacking();
}

FontCore::~FontCore() { delete m_FaceMap; }

// ---- Font ----------------------------------------------------------------------------------------

Font::Font(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The core is built in place in memory taken under the font's own label, so the destructor has
    // to destroy it and free the memory as two separate steps.
    void* memory = AllocateMemory(sizeof(FontCore), alignof(FontCore), label, 0, __FILE__, __LINE__);
    m_Core = new (memory) FontCore(*this);
}

void Font::CleanupBeforeDestroy()
{
    // The faces are closed here, on the main thread: the font library's faces are shared state
    // of one library instance, which must not be used from two threads at once.
    if (!m_Core->m_FaceMap->empty())
    {
        delete m_Core->m_FaceMap;
        // An empty map takes the old one's place because ~FontCore deletes m_FaceMap again, and
        // other code here calls empty() on it without a null check.
        m_Core->m_FaceMap = new FontFaceMap();
    }
    NamedObject::CleanupBeforeDestroy();
}

Font::~Font()
{
    // The memory must be returned under the label it was allocated with in the constructor.
    const MemLabelIdentifier label = GetMemoryLabel();
    m_Core->~FontCore();
    FreeMemory(m_Core, label);
}

void Font::ResetToDefaults()
{
    m_LineSpacing = 0.1f;
    m_Core->m_Tracking = 1.0f;
    m_Core->m_AsciiStartOffset = 0;
    m_Core->m_ConvertCase = 0;
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    FontCore& core = *m_Core;
    transfer.SetVersion(kSerializeVersion);
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    // Only SafeRead can ask for the stored version, so upgrades live in its branches; the streamed
    // reads take the data as being in the current layout.
    if constexpr (kIsSafeRead<TransferFunction>)
        if (transfer.StoredVersionIs(1))
            m_LineSpacing += 1.0f;
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // An integer in memory, a float in the data.
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", 1);
    // Not done when writing: a float holds integers exactly only up to 16777216, so converting
    // back could alter the size in memory.
    if constexpr (kIsReading<TransferFunction>)
        m_FontSize = TruncateToInt(fontSize);
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Align();
    transfer.Transfer(core.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(core.m_Tracking, "m_Tracking");
    transfer.Transfer(core.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(core.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(core.m_ConvertCase, "m_ConvertCase");
    // Dynamic fonts never store glyphs: a written table is empty, a read one is dropped.
    if (core.IsDynamic())
    {
        // The local array keeps the field in its place in the data while m_CharacterRects stays
        // untouched.
        dynamic_array<CharacterInfo> stored(kMemTempAlloc);
        transfer.Transfer(stored, "m_CharacterRects");
    }
    else
        transfer.Transfer(core.m_CharacterRects, "m_CharacterRects");
    transfer.TransferSTLStyleArray(core.m_KerningValues, "m_KerningValues", "map", 1);
    transfer.Transfer(core.m_PixelScale, "m_PixelScale", 1);
    transfer.Align();
    // Faces opened from memory read the font data in place: data read anew gets new faces.
    if constexpr (kIsReading<TransferFunction>)
        if (!core.m_FaceMap->empty())
        {
            // Has to happen before m_FontData is transferred, while the bytes the open faces point
            // into are still there.
            delete core.m_FaceMap;
            core.m_FaceMap = new FontFaceMap();
        }
    transfer.Transfer(core.m_FontData, "m_FontData", 1);
    transfer.Align();
    transfer.Transfer(core.m_Ascent, "m_Ascent", 1);
    bool readDescent = true;
    if constexpr (kIsSafeRead<TransferFunction>)
        readDescent = !transfer.StoredVersionAtMost(4);
    if (readDescent)
        transfer.Transfer(core.m_Descent, "m_Descent", 1);
    else
        core.m_Descent = core.m_Ascent - m_LineSpacing;
    transfer.Transfer(core.m_DefaultStyle, "m_DefaultStyle", 1);
    transfer.Transfer(core.m_FontNames, "m_FontNames", 1);
    transfer.Transfer(core.m_FallbackFonts, "m_FallbackFonts", 1);
    transfer.Align();
    transfer.Transfer(core.m_FontRenderingMode, "m_FontRenderingMode");
    // Runs after m_CharacterRects, m_AsciiStartOffset and m_PixelScale are transferred, because it
    // appends to the first, uses the second and overwrites the third.
    if constexpr (kIsSafeRead<TransferFunction>)
        if (transfer.StoredVersionAtMost(3))
            TransferGridFont(transfer);
    transfer.Transfer(core.m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation", 1);
}

// Old data described fixed-width fonts as a grid of X x Y cells over the texture; each cell
// becomes a glyph record, sized in font pixels once the texture is known (AwakeAfterLoad).
void Font::TransferGridFont(transfer::SafeRead& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int32_t countX = 0, countY = 0;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    FontCore& core = *m_Core;
    // The negative sign marks a conversion still to be done: AwakeAfterLoad takes the column count
    // from here once it can reach the texture.
    core.m_PixelScale = -static_cast<float>(countX);
    dynamic_array<GridKerning> kerning(kMemTempAlloc);
    transfer.Transfer(kerning, "m_PerCharacterKerning");
    // Counted in 64 bits: the product of two stored ints overflows 32.
    const int64_t cells = int64_t(countX) * int64_t(countY);
    // In 32 bits a grid of 65536 x 65536 would wrap to 0 cells; here it is 4294967296 and is
    // caught by the limit below.
    if (cells < 1)
        return;
    if (cells > kMaxGridCells)
    {
        ErrorStringObject(FormatString("Font '%s' describes a grid of %lld cells (%d x %d); at most %lld are read, so the grid is dropped", GetName(),
                                       static_cast<long long>(cells), countX, countY, static_cast<long long>(kMaxGridCells))
                              .c_str(),
                          GetInstanceID());
        return;
    }
    core.m_CharacterRects.reserve(core.m_CharacterRects.size() + size_t(cells));
    for (int32_t i = 0; i < int32_t(cells); ++i)
    {
        // Cells are numbered along rows. With 16 x 8 cells, cell 35 is column 3, row 2, and its uv
        // starts at 3/16 and 1 - 3/8 = 0.625: row 0 has the highest v.
        const int32_t column = i % countX, row = i / countX;
        CharacterInfo record;
        // The index is the cell number, not the character code, because MapCharacter subtracts
        // m_AsciiStartOffset from the code before a lookup. With an offset of 32, code 65 finds
        // cell 33.
        record.index = i;
        record.uv = Rectf(float(column) / float(countX), 1.0f - float(row + 1) / float(countY), 1.0f / float(countX), 1.0f / float(countY));
        // Quad and advance are in cell units for now; a cell is one unit wide.
        record.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        record.advance = 1.0f;
        // Kerning pairs name character codes, so the offset is taken off to compare with the cell,
        // in 64 bits to avoid overflow. If a code occurs twice, the last pair wins.
        for (const GridKerning& pair : kerning)
            if (int64_t(pair.first) - core.m_AsciiStartOffset == i)
                record.advance = pair.second;
        core.m_CharacterRects.push_back(record);
    }
}

// Visits only the references to other objects, under the same names and flags as in Transfer. A
// reference added there needs a line here too.
void Font::TransferRemapPPtr(transfer::RemapPPtr& t)
{
    t.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    t.Transfer(m_Texture, "m_Texture", 1);
    t.Transfer(m_Core->m_FallbackFonts, "m_FallbackFonts", 1);
}
// The Transfer template is defined in this file, so these forwarders are what instantiate it for
// each kind of transfer.
void Font::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void Font::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void Font::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void Font::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
void Font::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }

// The font's own texture comes first, then the main texture of its default material; 0 means
// neither exists.
int32_t Font::GetTextureInstanceID() const
{
    if (Texture* texture = m_Texture)
        return texture->GetInstanceID();
    if (Material* material = m_DefaultMaterial)
    {
        static const FastPropertyName kMainTex("_MainTex");
        Texture* texture = material->GetTexture(kMainTex);
        return texture != nullptr ? texture->GetInstanceID() : 0;
    }
    return 0;
}

void Font::AwakeAfterLoad(int32_t mode)
{
    NamedObject::AwakeAfterLoad(mode);
    FontCore& core = *m_Core;
    // Finishes a grid font left by TransferGridFont. 16 columns on a texture 256 wide give a scale
    // of 16 / 256 = 0.0625, so a cell becomes 1 / 0.0625 = 16 pixels, and advances and line
    // spacing grow by the same factor. The scale is positive afterwards, so a second awake does
    // not convert again.
    if (core.m_PixelScale < 0.0f)
    {
        Texture* texture = PPtr<Texture>(GetTextureInstanceID());
        core.m_PixelScale = texture != nullptr ? -core.m_PixelScale / float(texture->GetDataWidth()) : 1.0f;
        for (CharacterInfo& record : core.m_CharacterRects)
        {
            record.vert = Rectf(0.0f, 0.0f, 1.0f / core.m_PixelScale, -1.0f / core.m_PixelScale);
            record.advance /= core.m_PixelScale;
        }
        m_LineSpacing /= core.m_PixelScale;
    }
    // Must follow the conversion above, or the lookup would hold copies still in cell units.
    core.BuildGlyphLookup();
    if (core.IsDynamic())
    {
        if (core.m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            core.m_FontNames.push_back(core::string("Arial"));
        }
        core.LoadFontData();
        core.ResetGlyphTexture();
        // For a dynamic font, mode 0 runs both this callback and the listener below, mode 1 only
        // this callback, and mode 2 only the listener.
        if (mode == 0 || (mode & 1) != 0)
            InvokeTextureRebuiltCallback();
    }
    if ((mode & 1) == 0)
        OnFontTexturesRebuilt();
}

// ---- Glyph lookup --------------------------------------------------------------------------------

int32_t FontCore::MapCharacter(uint32_t code) const
{
    int32_t mapped = static_cast<int32_t>(code);
    // Case conversion looks at the low byte alone and sign-extends the result; without conversion
    // the full code is kept. With m_ConvertCase 1 and an offset of 32, code 97 becomes 65 and then
    // index 33.
    const uint32_t low = code & 0xFF;
    if (m_ConvertCase == 2)
        mapped = static_cast<int8_t>(static_cast<uint8_t>(low >= 65 && low <= 90 ? low + 32 : low));
    else if (m_ConvertCase == 1)
        mapped = static_cast<int8_t>(static_cast<uint8_t>(low >= 97 && low <= 122 ? low - 32 : low));
    // Subtracted as unsigned so that extreme offsets wrap instead of overflowing a signed int.
    return static_cast<int32_t>(static_cast<uint32_t>(mapped) - static_cast<uint32_t>(m_AsciiStartOffset));
}

// A static font has just its own size and the plain style. With m_FontSize 16, a request for size
// 24 and style 1 comes out as 0 and 0 with both refusal bits set. The bits are added to status, so
// one variable can collect them over a whole text.
void FontCore::ClampToStaticFont(int32_t& size, uint32_t& style, uint32_t* status) const
{
    if (IsDynamic())
        return;
    if (size != m_Owner->m_FontSize)
    {
        size = 0;
        if (status != nullptr)
            *status |= kStatusSizeRefused;
    }
    if (style != 0)
    {
        style = 0;
        if (status != nullptr)
            *status |= kStatusStyleRefused;
    }
}

CharacterInfo FontCore::MakeKey(uint32_t code, int32_t size, uint32_t style, uint32_t* status, float scale) const
{
    CharacterInfo key;
    key.index = MapCharacter(code);
    // Size 0 asks for the font's own size. It is replaced before the clamp, which would otherwise
    // compare 0 with m_FontSize.
    if (size == 0)
        size = m_Owner->m_FontSize;
    size = std::min(size, kMaxGlyphSize);
    ClampToStaticFont(size, style, status);
    key.size = size;
    key.style = static_cast<int32_t>(style);
    key.scale = scale;
    return key;
}

const CharacterInfo* FontCore::FindGlyph(const CharacterInfo& key) const
{
    const CharacterInfo* found = std::lower_bound(m_GlyphLookup.begin(), m_GlyphLookup.end(), key, GlyphKeyLess());
    // lower_bound yields the first record not below the key, which may belong to another glyph;
    // the second comparison rules that out. The pointer leads into m_GlyphLookup and lasts only
    // until the lookup is next changed.
    return found != m_GlyphLookup.end() && !GlyphKeyLess()(key, *found) ? found : nullptr;
}

namespace
{
void InsertIntoLookup(dynamic_array<CharacterInfo>& lookup, const CharacterInfo& record)
{
    CharacterInfo* at = std::lower_bound(lookup.begin(), lookup.end(), record, GlyphKeyLess());
    if (at != lookup.end() && !GlyphKeyLess()(record, *at))
        return; // the record inserted first serves the key
    lookup.insert(at, record);
}
} // namespace

// Fills in missing keys in m_CharacterRects itself, not just in the copies: index -1 becomes the
// record's position, so the third record gets 2, and size 0 becomes the current m_FontSize. Later
// changes of m_FontSize do not reach sizes already filled in.
void FontCore::BuildGlyphLookup()
{
    m_GlyphLookup.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& record = m_CharacterRects[i];
        if (record.index == -1)
            record.index = static_cast<int32_t>(i);
        if (record.size == 0)
            record.size = m_Owner->m_FontSize;
        InsertIntoLookup(m_GlyphLookup, record);
    }
}

// The record needs its final index and size, as MakeKey would build them, since the defaults of
// BuildGlyphLookup are not applied here. For a key already present, the record is still appended
// to m_CharacterRects, but lookups go on finding the earlier one.
void FontCore::AddCharacterInfo(const CharacterInfo& record)
{
    m_CharacterRects.push_back(record);
    InsertIntoLookup(m_GlyphLookup, record);
}

bool FontCore::TouchCharacter(uint32_t code, int32_t size, uint32_t style, uint32_t* status, float scale)
{
    const CharacterInfo* found = FindGlyph(MakeKey(code, size, style, status, scale));
    if (found == nullptr)
        return false;
    TimeManager* time = GetTimeManagerIfExists();
    // Writing through the cast keeps the lookup sorted because lastUsedFrame is no part of the
    // key. The mark goes on the copy in m_GlyphLookup, not on the record in m_CharacterRects.
    const_cast<CharacterInfo*>(found)->lastUsedFrame = time != nullptr ? time->GetFrameCount() : 0;
    return true;
}

void Font::GetCharacterQuad(uint32_t code, int32_t size, uint32_t style, Rectf& vert, Rectf& uv, bool& flipped, uint32_t* status, float scale) const
{
    if (const CharacterInfo* found = m_Core->FindGlyph(m_Core->MakeKey(code, size, style, status, scale)))
    {
        vert = found->vert;
        uv = found->uv;
        flipped = found->flipped;
        return;
    }
    // A missing glyph gets an empty quad, so the caller's variables never keep values from an
    // earlier character.
    vert = Rectf();
    uv = Rectf();
    flipped = false;
}

bool Font::HasCharacter(uint32_t code, int32_t size, uint32_t style)
{
    // A dynamic font answers yes for everything but the control codes 0 to 31, without looking for
    // a glyph. A static font must have the record, and finding it also marks it as used.
    if (m_Core->IsDynamic())
        return code > 31;
    return m_Core->TouchCharacter(code, size, style, nullptr, 1.0f);
}

float Font::GetCharacterAdvance(uint32_t code, int32_t size, uint32_t style, uint32_t* status, float scale) const
{
    const CharacterInfo* found = m_Core->FindGlyph(m_Core->MakeKey(code, size, style, status, scale));
    return found != nullptr ? found->advance * m_Core->m_Tracking : 0.0f;
}

// Returns the index of the first character that no longer fits, or length if all do. Advances of
// 5, 5, 5 against width 12 sum to 5, 10, 15 and give 2; a sum equal to the width still fits.
int32_t Font::GetCharacterIndexAtWidth(const uint16_t* text, int32_t length, int32_t size, uint32_t style, float width)
{
    // The glyphs are prepared for the whole text first, because GetCharacterAdvance only looks
    // records up and gives 0 for a missing one.
    PrepareGlyphs(text, length, size, style, nullptr, 1.0f);
    float sum = 0.0f;
    for (int32_t i = 0; i < length; ++i)
    {
        const float advance = GetCharacterAdvance(text[i], size, style, nullptr, 1.0f);
        // A zero advance ends the measurement with -1, whether the glyph is missing or really has
        // no width.
        if (advance == 0.0f)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return length;
}

// ---- Notifications -------------------------------------------------------------------------------

void SetFontTextureRebuiltScriptCallback(FontTextureRebuiltScriptCallback callback) { s_ScriptCallback = callback; }
void SetFontTexturesRebuiltListener(FontTexturesRebuiltListener listener) { s_RebuiltListener = listener; }

void Font::InvokeTextureRebuiltCallback()
{
    if (s_ScriptCallback != nullptr)
    {
        s_ScriptCallback(*this);
        return;
    }
    ScriptMethod* method = GetTextModuleScriptClasses().fontInvokeTextureRebuilt;
    if (method == nullptr)
        return;
    ScriptObject* instance = GetOrCreateScriptingWrapper(this);
    if (instance == nullptr)
        return;
    ScriptMethodCall call(method);
    call.AddObject(instance);
    call.SetInstanceID(GetInstanceID());
    call.SetLogException(true);
    call.Invoke();
}

void OnFontTexturesRebuilt()
{
    if (s_RebuiltListener != nullptr)
        s_RebuiltListener();
}

void RebuildAllFontTextures()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    Object::FindObjectsOfType(Font::GetTypeStatic(), fonts);
    for (Object* font : fonts)
        static_cast<Font*>(font)->GetCore().ResetGlyphTexture();
    // The listener is told once, after every font has been reset, so it does not run while some
    // fonts still have their old textures. The per-font script callback is not called from here.
    OnFontTexturesRebuilt();
}

// ---- Class registration --------------------------------------------------------------------------

void Font::InitializeClass()
{
    CreateDefaultFamilyNames();
    StartFreeType();
    // Lets data that calls this field "width" be read into advance.
    RegisterFieldRename("CharacterInfo", "width", "advance");
}

void Font::CleanupClass()
{
    // Undoes InitializeClass in reverse: the library started last stops first, and the default
    // names created first go last.
    StopFreeType();
    SystemFontIndex::Destroy();
    DestroyDefaultFamilyNames();
}

void RegisterTextRenderingClasses()
{
    ObjectClassOptions options;
    options.classNamespace = "TextRendering";
    // Startup and shutdown of the font library hang on the registration of the Font class through
    // these two hooks.
    options.initializeClass = &Font::InitializeClass;
    options.cleanupClass = &Font::CleanupClass;
    RegisterObjectClass<Font>("Font", Font::kClassID, options);
    RegisterTextMeshAndGUITextClasses();
}
