// The text mesh component: turns its text into a mesh in the game object's local space, which
// the game object's mesh renderer draws like any other mesh. It owns one hidden mesh, filled
// from the text mesh cache, scaled to world units by the font's pixel scale and the character
// size and flipped so that y points up. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Component.h"

#include <cstdint>

class Font;
class Mesh;

class TextMesh : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(TextMesh, Component)
public:
    static constexpr int32_t kClassID = 102;
    static constexpr int kSerializeVersion = 3;

    explicit TextMesh(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TextMesh() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The owned mesh, made on first use (hidden and never saved).
    Mesh* GetMesh();
    // The font, or the built-in "Arial.ttf" without one.
    Font* GetFont() const;
    // Makes the game object's mesh renderer draw the owned mesh, and gives an unresolvable first
    // material slot the font's material.
    void SetupMeshRenderer();
    // Lays the text out again and refills the owned mesh.
    void UpdateMesh();

    const core::string& GetText() const { return m_Text; }
    void SetText(const core::string& text) { m_Text = text; }
    void SetFont(Font* font);
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    void SetOffsetZ(float z) { m_OffsetZ = z; }
    void SetAnchor(int32_t anchor) { m_Anchor = static_cast<int16_t>(anchor); }
    void SetAlignment(int32_t alignment) { m_Alignment = static_cast<int16_t>(alignment); }
    void SetColor(const Color32& color) { m_Color = color; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetTabSize(float size) { m_TabSize = size; }
    void SetFontSize(int32_t size) { m_FontSize = size; }
    void SetFontStyle(int32_t style) { m_FontStyle = style; }
    void SetRichText(bool on) { m_RichText = on; }
    float GetCharacterSize() const { return m_CharacterSize; }
    float GetOffsetZ() const { return m_OffsetZ; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetAlignment() const { return m_Alignment; }
    Color32 GetColor() const { return m_Color; }
    int32_t GetMeshInstanceID() const { return m_MeshID; }

    static void InitializeClass();

private:
    core::string m_Text;
    float m_OffsetZ = 0.0f;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_RichText = true;
    PPtr<Font> m_Font;
    Color32 m_Color = Color32(255, 255, 255, 255);
    int32_t m_MeshID = 0; // not stored
};

// What a rebuilt font texture means for laid-out text: the cache is emptied and every text mesh
// lays its text out again.
void RefreshTextAfterFontTexturesRebuilt();
void RegisterTextMeshAndGUITextClasses();
