// The GUI element that shows one texture as a flat screen rectangle: tinted by a colour sent in
// every vertex, with optional fixed-size borders (corners keep their pixel size, edges and centre
// stretch). Its place comes from its transform (normalized screen position and scale) plus a
// pixel inset. Also the process-wide GUI-texture material and the rule that binds a texture as
// _MainTex with the scale that undoes a device's padding of a non-power-of-two texture, which
// the screen-space texture draw shares. Main thread only.
#pragma once

#include "Runtime/GUIElements/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/Object.h"

#include <cstdint>

class Material;
class Shader;
class ShaderPropertySheet;
class Texture;

class GUITexture : public GUIElement
{
    ORVEX_DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
public:
    static constexpr int32_t kClassID = 131;

    explicit GUITexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~GUITexture() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void RenderGUIElement(const Rectf& cameraRect, GlobalShaderContext& passContext) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom);
    int32_t GetLeftBorder() const { return m_LeftBorder; }
    int32_t GetRightBorder() const { return m_RightBorder; }
    int32_t GetTopBorder() const { return m_TopBorder; }
    int32_t GetBottomBorder() const { return m_BottomBorder; }

    // The element's own sheet (_MainTex and its scale), null before a texture was seen.
    const ShaderPropertySheet* GetPropertySheet() const { return m_Sheet; }
    int32_t GetCachedTextureWidth() const { return m_TextureWidth; }
    int32_t GetCachedTextureHeight() const { return m_TextureHeight; }
    int32_t GetCachedTextureMipLimit() const { return m_TextureMipLimit; }

    static void InitializeClass() {}
    // Forgets the shared material and shader (nothing is destroyed).
    static void CleanupClass();

private:
    void RebuildPropertySheet();
    void DrawElement(const Rectf& rect, GlobalShaderContext& passContext);

    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBA m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset = Rectf(0, 0, 0, 0);
    ShaderPropertySheet* m_Sheet = nullptr;
    int32_t m_TextureWidth = 0;
    int32_t m_TextureHeight = 0;
    int32_t m_TextureMipLimit = 0;
};

// Makes the shared GUI-texture material ("Hidden/Internal-GUITexture", hide flags 61) when it
// does not exist; its shader is the material's (the error shader when the name was not found).
void InitGUITextureMaterial();
Material* GetGUITextureMaterial();
Shader* GetGUITextureShader();
// Binds the texture as _MainTex of the sheet with scale (1, 1), or, for a padded 2D texture of
// a non-power-of-two size the device cannot sample as such, the scale from its GL size to its
// data size. width and height are the size the power-of-two test uses.
void SetGUITextureProperties(ShaderPropertySheet& sheet, Texture& texture, int32_t width, int32_t height);
// floor(v + 0.5): how the GUI snaps rectangle edges to pixels.
float RoundGUICoordinate(float v);

// The 16-vertex, 54-index nine-slice layout the element and the screen-space draw share.
struct GUITextureVertex
{
    float x, y, z;
    Color32 color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24, "the GUI vertex is 24 bytes");
constexpr uint32_t kGUITextureChannels = 0x0D; // position, colour, texture coordinate 0
// The nine quads' indices in row order (a, a+4, a+1, a+1, a+4, a+5 for each lower-left vertex a).
void WriteNineSliceIndices(uint16_t* indices);

// GUIElement, GUILayer and GUITexture; does nothing when they are registered already.
void RegisterGUIElementClasses();
