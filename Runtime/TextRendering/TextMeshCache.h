// TextMeshCache: laid-out strings kept as ready meshes with their text rectangle and caret
// positions, keyed by every setting that changes the layout, for GUI text, text meshes and
// immediate-mode GUI text. Entries nobody asked for in the last five frames are destroyed by the
// per-frame expiry. Main thread only; an entry is valid until the next expiry or clear.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class VertexFormat;

class Font;
class Mesh;

// What a text is laid out with. An anchor of 9 matches any anchor and alignment on look-up;
// an alignment of 3 follows the anchor's column.
struct TextMeshCacheSettings
{
    int32_t anchor = 0;    // 3 x row + column
    int32_t alignment = 0; // 0 left, 1 centre, 2 right
    bool richText = false;
    bool pixelCorrect = false;
    Color32 color = Color32(255, 255, 255, 255);
    int32_t fontSize = 0; // 0: the font's own size
    float wrapWidth = 0.0f;
    float tabSize = 4.0f;
    float lineSpacing = 1.0f;
    float roundingDensity = 1.0f;
    int32_t fontStyle = 0;
};

class TextMeshCacheEntry
{
public:
    TextMeshCacheEntry() = default;
    ~TextMeshCacheEntry();
    TextMeshCacheEntry(const TextMeshCacheEntry&) = delete;
    TextMeshCacheEntry& operator=(const TextMeshCacheEntry&) = delete;

    Vector2f GetOffsetInRect(const Rectf& rect) const;
    Vector2f GetCaretPosition(const Rectf& rect, int32_t index) const;
    int32_t GetCaretIndex(const Rectf& rect, const Vector2f& point) const;

    Mesh* GetMesh() const;
    const Rectf& GetRect() const { return m_Rect; }
    int32_t GetSizeKey() const { return m_SizeKey; }
    int32_t GetLastUsedFrame() const { return m_LastUsed; }
    const dynamic_array<Vector2f>& GetCaretPositions() const { return m_Carets; }

private:
    friend class TextMeshCacheAccess;
    void Generate(Font& font);
    bool Matches(int32_t fontID, const TextMeshCacheSettings& s, int32_t sizeKey, const uint16_t* text, int32_t length) const;

    int32_t m_MeshID = 0; // the mesh is owned; its instance ID survives a foreign destroy
    int32_t m_Font = 0;
    Rectf m_Rect;
    TextMeshCacheSettings m_Settings;
    int32_t m_SizeKey = 0;
    dynamic_array<uint16_t> m_Text;
    dynamic_array<Vector2f> m_Carets;
    int32_t m_LastUsed = 0;
};

namespace TextMeshCache
{
// Finds or builds the entry; never null. A null font is the built-in "Arial.ttf", and with no
// built-in font either the entry is empty.
TextMeshCacheEntry* GetTextMesh(const uint16_t* text, int32_t length, Font* font, const TextMeshCacheSettings& settings);
// Destroys entries last used more than five frames before the current frame.
void ExpireUnused();
// Destroys every entry; the (empty) list stays until the static clean-up.
void Clear();
// The static initialisation table's pair: the list is made at start-up, and the clean-up
// destroys whatever entries remain with the list.
void InitializeStatics(void*);
void CleanupStatics(void*);
bool HasEntryList();
int32_t GetEntryCount();
// The vertex format of the cached meshes (position, colour, uv0: channel mask 13), made at
// static initialisation; null until the engine's static vertex formats are resolved.
const VertexFormat* GetVertexFormat();
} // namespace TextMeshCache
