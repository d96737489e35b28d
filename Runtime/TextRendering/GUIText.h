// The legacy screen-space text element: a GUI element whose transform's x and y place it in
// viewport space (0 to 1 across the camera's pixel rectangle). It draws, and reports its
// rectangle for hit tests, from the text mesh cache; pixel-correct text is placed on whole
// pixels, other text is scaled with the transform and the font's pixel scale. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class Font;
class Material;
class TextMeshCacheEntry;

class GUIText : public GUIElement
{
    ORVEX_DECLARE_OBJECT_CLASS(GUIText, GUIElement)
public:
    static constexpr int32_t kClassID = 132;
    static constexpr int kSerializeVersion = 3;

    explicit GUIText(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~GUIText() override;

    void ResetToDefaults() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void RenderGUIElement(const Rectf& cameraRect, GlobalShaderContext& passContext) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // The font and material the text draws with (the built-in font and its material standing
    // in for missing ones); false, with a message, when nothing can be drawn.
    bool GetFontAndMaterial(Font*& font, Material*& material);

    const core::string& GetText() const { return m_Text; }
    void SetText(const core::string& text) { m_Text = text; }
    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    Font* GetFont() const;
    void SetFont(Font* font);
    Color32 GetColor() const { return m_Color; }
    void SetColor(const Color32& color) { m_Color = color; }
    int32_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int32_t anchor) { m_Anchor = static_cast<int16_t>(anchor); }
    int32_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int32_t alignment) { m_Alignment = static_cast<int16_t>(alignment); }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool on) { m_PixelCorrect = on; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    void SetFontStyle(int32_t style) { m_FontStyle = style; }
    void SetRichText(bool on) { m_RichText = on; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetTabSize(float size) { m_TabSize = size; }

private:
    // The cache entry of the text with the font, and the offset of its box from the element's
    // position (the anchor's edges; alignment not undone).
    TextMeshCacheEntry* GetEntry(Font& font, Vector2f& offset);

    core::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset = Vector2f(0, 0);
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    Color32 m_Color = Color32(255, 255, 255, 255);
    bool m_PixelCorrect = true;
    bool m_RichText = true;
};

// The built-in font ("Arial.ttf"), looked up once and kept; null when the resources lack it.
Font* GetDefaultGUIFont();
