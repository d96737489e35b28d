// Fuzz target: the first four bytes pick the layout settings (alignment, wrapping width,
// rounding, tab size, geometry alignment, out-of-bounds lines, vertical room), the rest is
// UTF-16 text (pairs of bytes, little-endian) with rich-text markup. The markup's changes must
// lie in the text and nest; the layout runs over a static font with glyphs, kerning and an
// inline-image-friendly size, into a buffer exactly as long as the text needs.
#include "Runtime/TextRendering/TextMeshGenerator.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Textures.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace textlayoutfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

Font* MakeFont()
{
    Font* font = Object::Produce<Font>();
    font->SetFontSize(12);
    font->SetLineSpacing(14.0f);
    FontCore& core = font->GetCore();
    core.m_Ascent = 10.0f;
    core.m_Descent = -3.0f;
    for (uint16_t code = 32; code < 128; ++code)
    {
        CharacterInfo glyph;
        glyph.index = code;
        glyph.advance = code == 32 ? 3.0f : float(4 + code % 5) + 0.25f;
        glyph.vert = code == 32 ? Rectf() : Rectf(0.3f, 9.0f - float(code % 3), 4.0f + float(code % 4), -10.0f);
        glyph.uv = Rectf(float(code % 16) / 16.0f, float(code / 16) / 8.0f, 1.0f / 16.0f, 1.0f / 8.0f);
        glyph.flipped = code % 7 == 0;
        core.m_CharacterRects.push_back(glyph);
    }
    core.m_KerningValues.push_back(KerningEntry{ KerningCodes{ 'A', 'V' }, -1.5f });
    core.m_KerningValues.push_back(KerningEntry{ KerningCodes{ 'T', 'o' }, -1.0f });
    core.BuildGlyphLookup();
    return font;
}
} // namespace textlayoutfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace textlayoutfuzz_detail;
    static Font* s_Font = nullptr;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterTextureClasses);
        AddClassRegistrationFunction(&RegisterTextRenderingClasses);
        InitializeObjectModel();
        s_Font = MakeFont();
        return true;
    }();
    (void)once;
    if (size < 4)
        return 0;
    std::vector<uint16_t> text((size - 4) / 2);
    if (!text.empty())
        std::memcpy(text.data(), data + 4, text.size() * 2);
    const int32_t length = int32_t(text.size());

    dynamic_array<TextFormatChange> changes(kMemTempAlloc);
    ParseRichText(text.data(), length, changes);
    for (const TextFormatChange& change : changes)
        if (change.start < 0 || change.start >= length || change.length < 0 || int64_t(change.start) + change.length > int64_t(length) + 1)
            std::abort();
    if (!ValidateTagNesting(changes))
        std::abort();

    TextMeshSettings settings;
    settings.alignment = data[0] % 4;
    settings.extents = Vector2f(float(data[1]), data[2] == 0 ? 1e9f : float(data[2]) * 4.0f);
    settings.richText = (data[3] & 1) != 0;
    settings.pixelRounding = (data[3] & 2) != 0;
    settings.roundingDensity = (data[3] & 4) != 0 ? 2.0f : 1.0f;
    settings.alignByGeometry = (data[3] & 8) != 0;
    settings.generateOutOfBounds = (data[3] & 16) != 0;
    settings.tabSize = (data[3] >> 5) % 5;
    settings.scaleFactor = (data[3] & 128) != 0 ? 1.5f : 1.0f;
    std::vector<UIVertex> vertices(4 * size_t(length + 1));
    TextMeshGenerator generator(text.data(), length, *s_Font, settings, vertices.data(), vertices.size());
    generator.Prepare();
    generator.Layout();
    generator.GetTextRect();
    if (generator.GetVertexCount() > vertices.size())
        std::abort();
    for (int32_t m = 0; m < TextMeshGenerator::kMaxMaterials; ++m)
        for (uint16_t index : generator.GetIndices(m))
            if (index >= generator.GetVertexCount() && index >= vertices.size())
                std::abort();
    return 0;
}
