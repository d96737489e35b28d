// TextMeshGenerator: the one text layout engine. It lays one UTF-16 string out in one font into
// a caller's buffer of UI vertices (one quad per character), with 16-bit index lists per
// material, per-character cursors, advances and sizes, line records and bounds: alignment, word
// wrapping, vertical truncation, tabs, kerning, pixel rounding and rich-text formats. One
// generator per layout pass; main thread (the font rasterises).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/TextRendering/RichText.h"

class Font;

// The vertex of canvas and text geometry (76 bytes); the generator writes position, colour and
// uv0 only.
struct UIVertex
{
    Vector3f position;
    Vector3f normal;
    Color32 color;
    Vector2f uv0, uv1, uv2, uv3;
    Vector4f tangent;
};
static_assert(sizeof(UIVertex) == 76, "the canvas and the script side share this layout");

// The script side's UILineInfo (16 bytes).
struct TextLineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(TextLineInfo) == 16, "the script side's UILineInfo");

struct TextMeshSettings
{
    Color32 color = Color32(255, 255, 255, 255);
    int32_t fontSize = 0; // 0: the font's size
    float sizeRatio = 1.0f;
    Vector2f extents;     // maximum line width (0 or less: no wrapping) and text height
    bool richText = false;
    int32_t style = 0;
    float scaleFactor = 1.0f;
    float lineSpacing = 1.0f;
    float roundingDensity = 1.0f;
    int32_t alignment = 0; // 0 left, 1 centre, 2 right
    int32_t tabSize = 4;
    bool pixelRounding = false;
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

class TextMeshGenerator
{
public:
    enum { kMaxMaterials = 8, kMaxCharacters = 16382 };

    TextMeshGenerator(const uint16_t* text, int32_t length, Font& font, const TextMeshSettings& settings, UIVertex* vertices, size_t vertexCount);

    void Prepare();
    // True when everything fit; status collects the font's refusal bits.
    bool Layout(uint32_t* status = nullptr);
    Rectf GetTextRect() const;

    size_t GetVertexCount() const { return m_VertexCount; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    int32_t GetCharacterLimit() const { return m_Limit; }
    const dynamic_array<uint16_t>& GetIndices(int32_t material) const { return m_Indices[material]; }
    // Gives a material's index list storage of the caller's for capacity indices (after Prepare,
    // before Layout), so that laying out does not grow it on the heap; past the capacity it
    // moves into storage of its own. The storage must outlive every read of the list.
    void UseIndexStorage(int32_t material, uint16_t* storage, size_t capacity);
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_Cursor; }
    const dynamic_array<float>& GetAdvances() const { return m_Advance; }
    const dynamic_array<float>& GetCharacterSizes() const { return m_Size; }
    const dynamic_array<TextLineInfo>& GetLines() const { return m_Lines; }
    const dynamic_array<TextFormatChange>& GetFormatChanges() const { return m_Changes; }

private:
    struct Format
    {
        int32_t style;
        Color32 color;
        int32_t size;
        int32_t material;
        Rectf imageRect;
    };

    float Round(float value) const;
    const Format& Top() const { return m_Stack.back(); }
    bool ApplyFormatChanges(int32_t& i);
    bool PlaceImage(int32_t i);
    bool PlaceCharacter(uint16_t c, int32_t i, uint32_t* status);
    // After a glyph or image at i: a space run before it closes (the word starts here), the line
    // wraps when the pen passes the width, then the pen moves on; false when the wrap fails.
    bool AdvanceInWord(int32_t i, float advance, int32_t character);
    void PlaceSpace(int32_t i, uint32_t* status);
    bool PlaceTab(int32_t i);
    bool EndOfLine(int32_t i);
    bool Wrap(int32_t i);
    void AlignLine(int32_t first, int32_t lastVisible, int32_t last);
    bool EndLine(int32_t first, int32_t end, float& dy);
    void Move(int32_t first, int32_t last, float dx, float dy);
    void EmptyQuad(int32_t i, float x0, float x1, float y);
    void AddQuadIndices(int32_t i);

    dynamic_array<uint16_t> m_Text;
    Font& m_Font;
    TextMeshSettings m_Settings;
    UIVertex* m_Vertices;
    size_t m_VertexCapacity;

    dynamic_array<TextFormatChange> m_Changes;
    dynamic_array<Format> m_Stack;
    dynamic_array<uint16_t> m_Indices[kMaxMaterials];
    dynamic_array<Vector2f> m_Cursor;
    dynamic_array<float> m_Advance;
    dynamic_array<float> m_Size;
    dynamic_array<TextLineInfo> m_Lines;
    float m_MinY, m_MaxY, m_Widest;

    int32_t m_EffectiveSize = 0;
    int32_t m_Limit = 0;
    int32_t m_TabWidth = 0;
    size_t m_NextChange = 0;
    float m_PenX = 0.0f, m_PenY = 0.0f;
    int32_t m_Previous = -1;
    int32_t m_LineStart = 0, m_WordStart = 0, m_LastVisible = 0;
    float m_WordStartX = 0.0f;
    int32_t m_SpaceRun = 0;
    float m_LineWidth = 0.0f, m_WordWidth = 0.0f;
    float m_PreviousDescent = 0.0f;
    int32_t m_MaterialCount = 1;
    bool m_Fits = true;
    size_t m_VertexCount = 0;
};
