// Helpers of the GUI text and text mesh tests: a static font whose glyphs are known exactly,
// with a material of one pass "text", kept by a GUI scene.
#pragma once

#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/TextRendering/Font.h"

namespace textelementtest
{
// Size 10, line spacing 12, pixel scale 0.1: "a" and "b" advance 5 with a glyph 4 wide half a
// unit inside each advance, so "ab" is a box 10 wide; " " advances 3.
inline Font* MakeStaticFont(guitest::GUIScene& scene)
{
    Font* font = scene.Keep(Object::Produce<Font>());
    font->ResetToDefaults();
    font->SetFontSize(10);
    font->SetLineSpacing(12.0f);
    FontCore& core = font->GetCore();
    core.m_Ascent = 8.0f;
    core.m_Descent = -2.0f;
    for (char c : { 'a', 'b', ' ' })
    {
        CharacterInfo glyph;
        glyph.index = c;
        glyph.advance = c == ' ' ? 3.0f : 5.0f;
        glyph.vert = c == ' ' ? Rectf() : Rectf(0.5f, 7.0f, 4.0f, -7.0f);
        glyph.uv = Rectf(0.1f, 0.2f, 0.3f, 0.4f);
        core.m_CharacterRects.push_back(glyph);
    }
    core.BuildGlyphLookup();
    Material* material = scene.shaders.MakeMaterial(guitest::MakeNamedPassShader(scene.shaders, "Test/Text", { "text" }));
    font->SetDefaultMaterial(PPtr<Material>(material));
    return font;
}
} // namespace textelementtest
