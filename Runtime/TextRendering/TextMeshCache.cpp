#include "Runtime/TextRendering/TextMeshCache.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

// Gives the cache's functions the entry's private parts without widening its interface.
class TextMeshCacheAccess
{
public:
    static void Generate(TextMeshCacheEntry& entry, Font& font) { entry.Generate(font); }
    static bool Matches(const TextMeshCacheEntry& entry, int32_t fontID, const TextMeshCacheSettings& s, int32_t sizeKey, const uint16_t* text,
                        int32_t length)
    {
        return entry.Matches(fontID, s, sizeKey, text, length);
    }
    static void Init(TextMeshCacheEntry& entry, int32_t fontID, const TextMeshCacheSettings& s, int32_t sizeKey, const uint16_t* text, int32_t length)
    {
        entry.m_Font = fontID;
        entry.m_Settings = s;
        entry.m_SizeKey = sizeKey;
        entry.m_Text.assign(text, text + length);
    }
    static void Touch(TextMeshCacheEntry& entry, int32_t frame) { entry.m_LastUsed = frame; }
};

namespace
{
// Material 0's index scratch stays on the stack below this many bytes.
constexpr size_t kStackIndexBytes = 2000;
// The cached meshes' channels, registered before anything draws them.
StaticVertexFormat s_TextMeshVertexFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0));
// Made by the static initialisation and destroyed by the static clean-up; Clear only empties it.
dynamic_array<TextMeshCacheEntry*>* s_Entries = nullptr;
// The built-in font stands in for a null font for the rest of the run.
int32_t s_CacheDefaultFontID = 0;

// A program that looks a text up before the static initialisation ran still gets a list.
dynamic_array<TextMeshCacheEntry*>& CacheEntries()
{
    if (s_Entries == nullptr)
    {
        void* memory = AllocateMemory(sizeof(dynamic_array<TextMeshCacheEntry*>), alignof(dynamic_array<TextMeshCacheEntry*>), kMemFont, 0, __FILE__,
                                      __LINE__);
        s_Entries = new (memory) dynamic_array<TextMeshCacheEntry*>(kMemFont);
    }
    return *s_Entries;
}

void DestroyCacheEntry(TextMeshCacheEntry* entry)
{
    entry->~TextMeshCacheEntry();
    FreeMemory(entry, kMemFont);
}

int32_t CacheFrame()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float RoundWhenPixelCorrect(bool on, float v) { return on ? std::floor(v + 0.5f) : v; }
} // namespace

TextMeshCacheEntry::~TextMeshCacheEntry()
{
    if (Object* mesh = Object::IDToPointer(m_MeshID))
        DestroyObjectHighLevel(mesh, true);
}

Mesh* TextMeshCacheEntry::GetMesh() const { return dynamic_pptr_cast<Mesh>(Object::IDToPointer(m_MeshID)); }

bool TextMeshCacheEntry::Matches(int32_t fontID, const TextMeshCacheSettings& s, int32_t sizeKey, const uint16_t* text, int32_t length) const
{
    const TextMeshCacheSettings& m = m_Settings;
    if (m_Font != fontID)
        return false;
    if (s.anchor != 9 && (m.anchor != s.anchor || m.alignment != s.alignment))
        return false;
    if (m.wrapWidth != s.wrapWidth || m.tabSize != s.tabSize || m.lineSpacing != s.lineSpacing)
        return false;
    if (m_SizeKey != sizeKey || m.roundingDensity != s.roundingDensity || m.fontStyle != s.fontStyle || m.richText != s.richText ||
        m.pixelCorrect != s.pixelCorrect)
        return false;
    if (m.color.r != s.color.r || m.color.g != s.color.g || m.color.b != s.color.b || m.color.a != s.color.a)
        return false;
    return m_Text.size() == size_t(length) && (length == 0 || std::memcmp(m_Text.data(), text, size_t(length) * sizeof(uint16_t)) == 0);
}

void TextMeshCacheEntry::Generate(Font& font)
{
    const int32_t length = int32_t(m_Text.size());
    // Every vertex the layout hands on is written by it, so the scratch is not initialised.
    dynamic_array<UIVertex> vertices(kMemTempAlloc);
    vertices.resize_uninitialized(4 * size_t(length) + 4);

    TextMeshSettings settings;
    settings.color = m_Settings.color;
    settings.fontSize = m_SizeKey;
    settings.extents = Vector2f(m_Settings.wrapWidth, FLT_MAX);
    settings.richText = m_Settings.richText;
    settings.style = m_Settings.fontStyle;
    settings.lineSpacing = m_Settings.lineSpacing;
    settings.roundingDensity = m_Settings.roundingDensity;
    settings.alignment = m_Settings.alignment;
    settings.tabSize = TextRendering::TruncateToInt(m_Settings.tabSize);
    settings.pixelRounding = m_Settings.pixelCorrect;
    TextMeshGenerator generator(m_Text.data(), length, font, settings, vertices.data(), vertices.size());
    generator.Prepare();
    // Material 0's indices (six per character) go to scratch storage, on the stack for short
    // texts: laying out does not grow a heap list glyph by glyph.
    const size_t indexCapacity = 6 * size_t(std::max(generator.GetCharacterLimit(), 0));
    uint16_t stackIndices[kStackIndexBytes / sizeof(uint16_t)];
    dynamic_array<uint16_t> tempIndices(kMemTempAlloc);
    uint16_t* indexScratch = stackIndices;
    if (indexCapacity * sizeof(uint16_t) >= kStackIndexBytes)
    {
        tempIndices.resize_uninitialized(indexCapacity);
        indexScratch = tempIndices.data();
    }
    generator.UseIndexStorage(0, indexScratch, indexCapacity);
    generator.Layout();
    m_Rect = generator.GetTextRect();

    Mesh* mesh = GetMesh();
    if (mesh != nullptr)
        mesh->Clear(true);
    else
    {
        mesh = Object::Produce<Mesh>();
        mesh->ResetToDefaults();
        mesh->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        mesh->SetHideFlags(kHideAndDontSave);
        mesh->SetTextMeshFlag(true);
        m_MeshID = mesh->GetInstanceID();
    }
    // The layout's own count, not the scratch's: only what it wrote is copied.
    const uint32_t count = uint32_t(std::min<size_t>(generator.GetVertexCount(), 65532));
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<Color32> colors(kMemTempAlloc);
    dynamic_array<Vector2f> uvs(kMemTempAlloc);
    positions.resize_uninitialized(count);
    colors.resize_uninitialized(count);
    uvs.resize_uninitialized(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        positions[i] = vertices[i].position;
        colors[i] = vertices[i].color;
        uvs[i] = vertices[i].uv0;
    }
    mesh->SetVertices(positions.data(), count);
    mesh->SetColors32(colors.data(), count);
    mesh->SetUVs(0, reinterpret_cast<const float*>(uvs.data()), 2, count);
    const int32_t materials = generator.GetMaterialCount();
    mesh->SetSubMeshCount(uint32_t(materials), false);
    for (int32_t m = 0; m < materials; ++m)
    {
        const dynamic_array<uint16_t>& indices = generator.GetIndices(m);
        if (!indices.empty())
            mesh->SetIndices(indices.data(), uint32_t(indices.size()), uint32_t(m), kPrimitiveTriangles,
                             Mesh::kIndices16Bit | Mesh::kDontRecalculateSubMeshBounds);
    }
    const Rectf& r = m_Rect;
    mesh->SetBounds(AABB(Vector3f((r.x + (r.x + r.width)) * 0.5f, (r.y + (r.y + r.height)) * 0.5f, 0.0f), Vector3f(r.width * 0.5f, r.height * 0.5f, 0.0f)));
    const dynamic_array<Vector2f>& carets = generator.GetCursorPositions();
    m_Carets.assign(carets.begin(), carets.end());
}

Vector2f TextMeshCacheEntry::GetOffsetInRect(const Rectf& rect) const
{
    const int32_t anchor = m_Settings.anchor;
    if (anchor < 0 || anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const int32_t row = anchor / 3, column = anchor % 3;
    const float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width / 2.0f : rect.x + rect.width;
    const float y = row == 0 ? rect.y : row == 1 ? (rect.y + (rect.y + rect.height) - m_Rect.height) / 2.0f : rect.y + rect.height - m_Rect.height;
    return Vector2f(RoundWhenPixelCorrect(m_Settings.pixelCorrect, x), RoundWhenPixelCorrect(m_Settings.pixelCorrect, y));
}

Vector2f TextMeshCacheEntry::GetCaretPosition(const Rectf& rect, int32_t index) const
{
    int32_t i = index < 0 ? 0 : std::min(index, int32_t(m_Text.size()));
    if (4 * int64_t(i) + 4 > 65535)
        i = 16382;
    const Vector2f offset = GetOffsetInRect(rect);
    // A layout cut short records fewer carets than characters: the last one stands for the rest.
    if (m_Carets.empty())
        return offset;
    const Vector2f& caret = m_Carets[std::min<size_t>(size_t(i), m_Carets.size() - 1)];
    return Vector2f(caret.x + offset.x, caret.y + offset.y);
}

int32_t TextMeshCacheEntry::GetCaretIndex(const Rectf& rect, const Vector2f& point) const
{
    const int32_t n = int32_t(m_Carets.size());
    if (n == 0)
        return 0;
    const Vector2f offset = GetOffsetInRect(rect);
    const float dx = point.x - offset.x, dy = point.y - offset.y;
    float h = 0.0f;
    if (Font* font = dynamic_pptr_cast<Font>(Object::IDToPointer(m_Font)))
    {
        h = font->GetLineSpacing();
        const int32_t size = std::min(m_SizeKey, 500);
        if (size != 0 && font->GetFontSize() != 0)
            h *= float(size) / float(font->GetFontSize());
    }
    h = RoundWhenPixelCorrect(m_Settings.pixelCorrect, h);
    int32_t lo = 0, hi = n - 1;
    while (lo <= hi)
    {
        const int32_t mid = (lo + hi) >> 1;
        const Vector2f& c = m_Carets[mid];
        if (c.y <= dy - h)
            lo = mid + 1;
        else if (c.y > dy)
            hi = mid - 1;
        else
        {
            const int32_t right = mid == n - 1 ? mid : mid + 1;
            const float rightX = m_Carets[right].y == c.y ? m_Carets[right].x : 10000.0f;
            if ((c.x + rightX) / 2.0f < dx)
            {
                lo = mid + 1;
                continue;
            }
            const int32_t left = mid == 0 ? 0 : mid - 1;
            const float leftX = m_Carets[left].y == c.y ? m_Carets[left].x : -10000.0f;
            if ((c.x + leftX) / 2.0f <= dx)
                return mid;
            hi = mid - 1;
        }
    }
    return std::max(hi, 0);
}

TextMeshCacheEntry* TextMeshCache::GetTextMesh(const uint16_t* text, int32_t length, Font* font, const TextMeshCacheSettings& requested)
{
    if (font == nullptr)
    {
        if (s_CacheDefaultFontID == 0)
            if (Font* builtin = GetBuiltinFont())
                s_CacheDefaultFontID = builtin->GetInstanceID();
        font = dynamic_pptr_cast<Font>(Object::IDToPointer(s_CacheDefaultFontID));
    }
    length = text == nullptr ? 0 : std::max(length, 0);
    TextMeshCacheSettings s = requested;
    const bool dynamic = font != nullptr && font->GetCore().IsDynamic();
    const bool overridden = s.fontSize != 0 || s.fontStyle != 0;
    if (!dynamic)
    {
        s.fontSize = 0;
        s.fontStyle = 0;
    }
    if (s.anchor >= 0 && s.anchor <= 8 && s.alignment == 3)
        s.alignment = s.anchor % 3;
    const int32_t sizeKey = dynamic ? std::min(s.fontSize, TextRendering::kMaxGlyphSize) : 0;
    const int32_t fontID = font != nullptr ? font->GetInstanceID() : 0;

    for (TextMeshCacheEntry* entry : CacheEntries())
        if (TextMeshCacheAccess::Matches(*entry, fontID, s, sizeKey, text, length))
        {
            TextMeshCacheAccess::Touch(*entry, CacheFrame());
            return entry;
        }

    if (!dynamic && overridden)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");
    if (s.anchor == 9)
        s.anchor = 0;
    void* memory = AllocateMemory(sizeof(TextMeshCacheEntry), alignof(TextMeshCacheEntry), kMemFont, 0, __FILE__, __LINE__);
    TextMeshCacheEntry* entry = new (memory) TextMeshCacheEntry();
    TextMeshCacheAccess::Init(*entry, fontID, s, sizeKey, text, length);
    // Rasterising may rebuild the glyph texture, which clears the cache: the list is looked up
    // again after the layout, and the new entry, not yet in it, survives.
    if (font != nullptr)
        TextMeshCacheAccess::Generate(*entry, *font);
    TextMeshCacheAccess::Touch(*entry, CacheFrame());
    CacheEntries().push_back(entry);
    return entry;
}

void TextMeshCache::ExpireUnused()
{
    if (s_Entries == nullptr)
        return;
    const int32_t frame = CacheFrame();
    dynamic_array<TextMeshCacheEntry*>& entries = *s_Entries;
    for (size_t i = entries.size(); i-- > 0;)
        if (frame - entries[i]->GetLastUsedFrame() > 5)
        {
            DestroyCacheEntry(entries[i]);
            entries.erase(entries.begin() + i);
        }
}

void TextMeshCache::Clear()
{
    if (s_Entries == nullptr)
        return;
    // Detached first: destroying a mesh may reach code that asks the cache again.
    dynamic_array<TextMeshCacheEntry*> entries(kMemFont);
    entries.swap(*s_Entries);
    for (TextMeshCacheEntry* entry : entries)
        DestroyCacheEntry(entry);
}

void TextMeshCache::InitializeStatics(void*) { CacheEntries(); }

void TextMeshCache::CleanupStatics(void*)
{
    Clear();
    if (s_Entries == nullptr)
        return;
    dynamic_array<TextMeshCacheEntry*>* entries = s_Entries;
    s_Entries = nullptr;
    entries->~dynamic_array<TextMeshCacheEntry*>();
    FreeMemory(entries, kMemFont);
}

bool TextMeshCache::HasEntryList() { return s_Entries != nullptr; }

namespace
{
const StaticInitCleanupRegistration s_TextMeshCacheStatics(&TextMeshCache::InitializeStatics, &TextMeshCache::CleanupStatics, 0);
}

const VertexFormat* TextMeshCache::GetVertexFormat() { return s_TextMeshVertexFormat.GetVertexFormat(); }

int32_t TextMeshCache::GetEntryCount() { return s_Entries == nullptr ? 0 : int32_t(s_Entries->size()); }
