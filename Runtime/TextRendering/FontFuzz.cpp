// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, name-checked or
// name-checked byte-swapped under the current layout), the rest is read as a stored Font; then
// the font is used as loading and text do: its faces are opened from its data (FreeType parses
// the fuzzed bytes), its glyph lookup is built, glyphs are looked up and, for a dynamic font,
// rasterised.
#include "Runtime/TextRendering/Font.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/TextRendering/FontFaces.h"
#include "Runtime/Textures/Textures.h"

namespace fontfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed
} // namespace fontfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace fontfuzz_detail;
    static TypeTree* s_Tree = nullptr;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterTextureClasses);
        AddClassRegistrationFunction(&RegisterTextRenderingClasses);
        InitializeObjectModel(); // starts FreeType through the Font class
        RegisterBuiltinConverters();
        s_Tree = MakeDefaultsTypeTree(Font::GetTypeStatic());
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    Font* font = Object::Produce<Font>();
    ReadObjectWithFuzzedReaderOf4(*font, *s_Tree, bytes, data[0] % 4);

    FontCore& core = font->GetCore();
    core.LoadFontData();
    core.BuildGlyphLookup();
    static const uint16_t kText[] = { 'A', 'g', ' ', 0xE9, 0x4E2D, 10 };
    for (uint16_t code : kText)
    {
        Rectf vert, uv;
        bool flipped = false;
        uint32_t status = 0;
        font->GetCharacterQuad(code, 0, 0, vert, uv, flipped, &status, 1.0f);
        font->GetCharacterAdvance(code, 24, 1, &status, 1.0f);
        font->HasCharacter(code, 0, 0);
        // Rasterising reads the fuzzed rendering mode and sizes too; huge sizes are refused.
        if (core.IsDynamic() && font->GetFontSize() >= 0 && font->GetFontSize() <= 64)
            core.RenderGlyphBitmap(code, 0, core.m_DefaultStyle, 1.0f);
    }
    font->GetCharacterIndexAtWidth(kText, 6, 0, 0, 50.0f);
    Object::DestroyAndFree(font);
    return 0;
}
