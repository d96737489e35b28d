/*
 * Turns a texture, a tint, an inset and four borders into a nine-slice mesh and draws it with a
 * material and shader shared by all elements. Each element owns a property sheet with its texture
 * binding, rebuilt after loading, by the texture and colour setters, and when a render finds the
 * texture's size or mip limit changed. A render makes that check, computes the screen rectangle
 * and passes it to DrawElement, which snaps the edges, fills a dynamic chunk and draws it for each
 * pass that applies. The shared material is made on first need, and again after the cleanup hook
 * has dropped it.
 */
#include "Runtime/GUIElements/GUITexture.h"

#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/GUIElements/GUILayer.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(GUITexture)

namespace guitexture_detail
{
// These two are set and cleared as a pair; the validity of the material alone decides whether both
// are made anew.
PPtr<Material> s_Material;
PPtr<Shader> s_Shader;
FastPropertyName MainTex()
{
    // A function-local static looks the name up on the first call, not during static
    // initialisation.
    static const FastPropertyName s_Name = FastPropertyName::IndexOf("_MainTex");
    return s_Name;
}
StaticVertexFormat s_VertexFormat(kGUITextureChannels);

// Clearing the lowest set bit leaves 0 for a power of two: 64 & 63 is 0, but 100 & 99 is 96. Zero
// passes too, so a size that was never recorded counts as a power of two.
bool IsPowerOfTwo(int32_t n) { return (n & (n - 1)) == 0; }

// The clamp comes first because converting an out-of-range float to a byte is undefined. Adding a
// half rounds to nearest: 0.25 gives 64.25 and so 64, 0.5 gives 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// The global limit drops levels only from a texture that has a mip chain; a single-level texture
// stays at 0.
int32_t MipLimitFor(const Texture& texture) { return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0; }
} // namespace guitexture_detail

// ---- The shared material and the texture binding ----------------------------------------------
void InitGUITextureMaterial()
{
    if (guitexture_detail::s_Material.IsValid())
        return;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string("Hidden/Internal-GUITexture")) : nullptr;
    Material* material = Material::CreateMaterial(shader, 61);
    guitexture_detail::s_Material = PPtr<Material>(material);
    // Taken from the material and not from the lookup, so that sheets and passes match the
    // material even when the lookup gave null.
    guitexture_detail::s_Shader = PPtr<Shader>(material != nullptr ? material->GetShader() : nullptr);
}

Material* GetGUITextureMaterial() { return guitexture_detail::s_Material; }
Shader* GetGUITextureShader() { return guitexture_detail::s_Shader; }

void SetGUITextureProperties(ShaderPropertySheet& sheet, Texture& texture, int32_t width, int32_t height)
{
    const FastPropertyName mainTex = guitexture_detail::MainTex();
    sheet.SetTexture(mainTex, &texture);
    // A negative offset means the sheet has no place for a scale, so only the texture is bound.
    if (sheet.FindTextureOffset(mainTex) < 0)
        return;
    // One side that is no power of two is enough: 64 x 60 qualifies as well as 100 x 60.
    const bool needsScale = texture.GetDimension() == kTexDim2D && !(guitexture_detail::IsPowerOfTwo(width) && guitexture_detail::IsPowerOfTwo(height)) &&
                            !texture.SupportsNPOTUpload() && texture.GetUsageMode() != 6;
    const float offset[2] = { 0.0f, 0.0f };
    if (!needsScale)
    {
        const float one[2] = { 1.0f, 1.0f };
        sheet.SetTextureScaleOffset(mainTex, one, offset);
        return;
    }
    // Both sizes are shifted before dividing because the shift drops fractions: 101 padded to 128
    // gives 50 / 64 at limit 1, not 101 / 128.
    const int32_t limit = guitexture_detail::MipLimitFor(texture);
    const int32_t glW = texture.GetGLWidth() >> limit, glH = texture.GetGLHeight() >> limit;
    // A small padded size can shift down to 0, as 4 does at limit 3; the scale then stays 1
    // instead of dividing by zero.
    const float scale[2] = { glW >= 1 ? static_cast<float>(texture.GetDataWidth() >> limit) / static_cast<float>(glW) : 1.0f,
                             glH >= 1 ? static_cast<float>(texture.GetDataHeight() >> limit) / static_cast<float>(glH) : 1.0f };
    sheet.SetTextureWithScaleOffset(mainTex, &texture, scale, offset);
}

float RoundGUICoordinate(float v)
{
    // Written as floor: the truncation of v + 0.5 - 0.99999994 in single precision would take
    // -10.5 to -11, since -10.99999994 is no float and rounds to -11.
    return std::floor(v + 0.5f);
}

// Vertices are numbered four to a row, so a + 1 is the right neighbour and a + 4 the vertex above.
// 3, 7 and 11 are left out because they end a row, and 12 to 15 because no row lies above them.
// Vertex 5 gives 5, 9, 6, 6, 9, 10. The caller must provide room for 54 indices.
void WriteNineSliceIndices(uint16_t* indices)
{
    static const uint16_t kCorners[9] = { 0, 1, 2, 4, 5, 6, 8, 9, 10 };
    for (uint16_t a : kCorners)
    {
        const uint16_t quad[6] = { a, uint16_t(a + 4), uint16_t(a + 1), uint16_t(a + 1), uint16_t(a + 4), uint16_t(a + 5) };
        indices = std::copy(quad, quad + 6, indices);
    }
}

// ---- The component ----------------------------------------------------------------------------
GUITexture::GUITexture(MemLabelIdentifier label, ObjectCreationMode mode) : GUIElement(label, mode), m_TextureMipLimit(Texture::GetMasterTextureLimit()) {}

GUITexture::~GUITexture()
{
    // The sheet was created with this object's memory label and is released with the same one.
    if (m_Sheet != nullptr)
        m_Sheet->Release(GetMemoryLabel());
}

template<class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so moving one changes the format. The sheet
    // and the cached size and limit are not stored.
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    // Pads after the one-byte enabled flag, before the wider fields follow.
    transfer.Align();
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
ORVEX_DEFINE_BINARY_TRANSFERS(GUITexture)

void GUITexture::AwakeAfterLoad(int32_t awakeMode)
{
    GUIElement::AwakeAfterLoad(awakeMode);
    // A newly created element still has a cached size of 0 x 0 here, which passes as a power of
    // two and gets scale 1. Its first render sees the real size and rebuilds the sheet.
    RebuildPropertySheet();
}

void GUITexture::ResetToDefaults()
{
    GUIElement::ResetToDefaults();
    // These values repeat the member initialisers in the header, so change both together.
    m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_PixelInset = Rectf(0, 0, 0, 0);
}

Texture* GUITexture::GetTexture() const { return m_Texture; }

// The size and limit are recorded before the rebuild, which reads the size; the next render then
// finds nothing changed. With null, the old size and sheet stay, and rendering stops at the
// missing texture.
void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    if (texture != nullptr)
    {
        m_TextureWidth = texture->GetDataWidth();
        m_TextureHeight = texture->GetDataHeight();
        m_TextureMipLimit = guitexture_detail::MipLimitFor(*texture);
    }
    else
        m_TextureMipLimit = Texture::GetMasterTextureLimit();
    RebuildPropertySheet();
}

void GUITexture::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    RebuildPropertySheet();
}

void GUITexture::SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // Borders only shape the vertices, which are computed at each draw, so the sheet needs no
    // rebuild.
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::RebuildPropertySheet()
{
    InitGUITextureMaterial();
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    // The old sheet goes only once a texture is known to exist, and m_Sheet is assigned again
    // right after, so it does not keep pointing at a released sheet.
    if (m_Sheet != nullptr)
        m_Sheet->Release(GetMemoryLabel());
    Shader* shader = GetGUITextureShader();
    m_Sheet = shader != nullptr ? shader->CreatePropertySheetFromDefaults(GetMemoryLabel()) : nullptr;
    // A shader without a parsed form has no defaults: the sheet starts empty.
    if (m_Sheet == nullptr)
        m_Sheet = ShaderPropertySheet::Create(GetMemoryLabel());
    SetGUITextureProperties(*m_Sheet, *texture, m_TextureWidth, m_TextureHeight);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetTransformPtr() : nullptr;
    const Vector3f pos = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
    const Rectf& inset = m_PixelInset;
    // Position and scale are fractions of the camera's size, and the inset is added in pixels. On
    // a width of 800 with position 0.5, scale 0 and inset x -32, width 64, the edges are 368 and
    // 432. The camera rectangle's own x and y are not used: the result is relative to its corner,
    // as is the pixel matrix in RenderGUIElement.
    const float xMin = (pos.x - s.x * 0.5f) * cameraRect.width + inset.x;
    const float xMax = (pos.x + s.x * 0.5f) * cameraRect.width + inset.x + inset.width;
    const float yMin = (pos.y - s.y * 0.5f) * cameraRect.height + inset.y;
    const float yMax = (pos.y + s.y * 0.5f) * cameraRect.height + inset.y + inset.height;
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect, GlobalShaderContext& passContext)
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    const int32_t w = texture->GetDataWidth(), h = texture->GetDataHeight(), limit = guitexture_detail::MipLimitFor(*texture);
    // Comparing at each render picks up a resized texture or a new mip limit without rebuilding
    // the sheet every time.
    if (w != m_TextureWidth || h != m_TextureHeight || limit != m_TextureMipLimit)
    {
        m_TextureWidth = w;
        m_TextureHeight = h;
        m_TextureMipLimit = limit;
        RebuildPropertySheet();
    }
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (device == nullptr)
        return;
    // Opened before the pixel matrix is loaded and kept until the draw is done, so the change
    // stays confined to this element.
    GfxDeviceMatrixScope matrices(*device);
    // The world matrix stays as the camera set it.
    LoadPixelMatrix(*device, Rectf(0, 0, cameraRect.width, cameraRect.height), true);
    DrawElement(GetScreenRect(cameraRect), passContext);
}

void GUITexture::DrawElement(const Rectf& rect, GlobalShaderContext& passContext)
{
    InitGUITextureMaterial();
    Texture* texture = m_Texture;
    GfxDevice* device = GetMainGfxDevice();
    DynamicVBO* vbo = device != nullptr ? device->TryGetDynamicVBO() : nullptr;
    // Checked before a chunk is requested, so these exits leave none open.
    if (texture == nullptr || vbo == nullptr || m_Sheet == nullptr)
        return;
    using guitexture_detail::ToByte;
    const Color32 colour(ToByte(m_Color.r), ToByte(m_Color.g), ToByte(m_Color.b), ToByte(m_Color.a));
    const float texW = static_cast<float>(texture->GetDataWidth()), texH = static_cast<float>(texture->GetDataHeight());
    // The far edge is rounded from the sum, not from a rounded width, so that adjoining rectangles
    // meet on the same pixel. With x 0.4 and width 10.2 the edges are 0 and 11; rounding the width
    // separately would give 10.
    const float x0 = RoundGUICoordinate(rect.x), x3 = RoundGUICoordinate(rect.x + rect.width);
    const float y0 = RoundGUICoordinate(rect.y), y3 = RoundGUICoordinate(rect.y + rect.height);
    // Borders are counted from the snapped edges and so stay whole pixels: x 10, width 100 and
    // borders of 8 give 10, 18, 102, 110. A border of 0 collapses its column to no width.
    const float xs[4] = { x0, x0 + static_cast<float>(m_LeftBorder), x3 - static_cast<float>(m_RightBorder), x3 };
    // Rows run from the bottom up, so the bottom border comes first.
    const float ys[4] = { y0, y0 + static_cast<float>(m_BottomBorder), y3 - static_cast<float>(m_TopBorder), y3 };
    // The same border numbers are read as texels here: 8 of 32 gives 0.25 and 0.75, one texel for
    // each border pixel.
    const float us[4] = { 0.0f, static_cast<float>(m_LeftBorder) / texW, 1.0f - static_cast<float>(m_RightBorder) / texW, 1.0f };
    const float vs[4] = { 0.0f, static_cast<float>(m_BottomBorder) / texH, 1.0f - static_cast<float>(m_TopBorder) / texH, 1.0f };

    DynamicVBOChunkHandle chunk;
    // Sixteen vertices form the 4 x 4 grid, and nine quads take six indices each. The release and
    // the draw range below repeat these counts and must agree with them.
    if (!vbo->GetChunk(sizeof(GUITextureVertex), 16, 54, kPrimitiveTriangles, &chunk) || chunk.vertexData == nullptr || chunk.indexData == nullptr)
        return;
    GUITextureVertex* vertices = static_cast<GUITextureVertex*>(chunk.vertexData);
    // The row-major order has to match WriteNineSliceIndices: row 1, column 2 lands at vertex 6,
    // one row above vertex 2.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[row * 4 + column] = GUITextureVertex{ xs[column], ys[row], 0.0f, colour, us[column], vs[row] };
    WriteNineSliceIndices(static_cast<uint16_t*>(chunk.indexData));
    // Writing ends here, before any draw uses the chunk; the later return for a missing material
    // or subshader therefore leaves nothing open.
    vbo->ReleaseChunk(&chunk, 16, 54);

    Material* material = GetGUITextureMaterial();
    Shader* shader = GetGUITextureShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    ShaderLab::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    if (material == nullptr || sub == nullptr)
        return;
    // Properties are built and outdated hashes refreshed before the state key is read, because
    // every pass below is applied with that key.
    material->EnsurePropertiesBuilt();
    if (material->GetSharedMaterialData()->flags & SharedMaterialData::kHashesOutOfDate)
        material->UpdateHashes();
    const uint32_t stateKey = material->GetSharedMaterialData()->stateKey;
    DynamicVBODrawRange range;
    range.stride = sizeof(GUITextureVertex);
    range.vertexCount = 16;
    range.indexCount = 54;
    for (int32_t p = 0; p < sub->GetPassCount(); ++p)
    {
        ShaderLab::SubProgram* chosen[ShaderLab::kStageCount];
        const int32_t channels = sub->GetPass(p)->ApplyPass(stateKey, m_Sheet, passContext, shader, nullptr, chosen);
        // A negative result skips just this pass; the remaining ones are still tried.
        if (channels < 0)
            continue;
        // The declaration depends on the channels this pass returned, so it is fetched inside the
        // loop, while the same chunk and range serve every pass.
        VertexFormat* format = guitexture_detail::s_VertexFormat.GetVertexFormat();
        VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(*device, static_cast<uint32_t>(channels)) : nullptr;
        vbo->DrawChunk(chunk, static_cast<uint32_t>(channels), kGUITextureChannels, declaration, &range, 1);
    }
}

void GUITexture::CleanupClass()
{
    guitexture_detail::s_Material = PPtr<Material>();
    guitexture_detail::s_Shader = PPtr<Shader>();
}

void RegisterGUIElementClasses()
{
    // The text classes register their base through here too; once is enough.
    if (GetTypeRegistry().FindTypeByClassID(GUIElement::kClassID) != nullptr)
        return;
    // The base is registered ahead of the classes derived from it, and its presence is what the
    // test above looks for.
    RegisterObjectClass<GUIElement>("GUIElement", GUIElement::kClassID, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<GUILayer>("GUILayer", GUILayer::kClassID,
                                  ObjectClassOptions{ .initializeClass = &GUILayer::InitializeClass, .cleanupClass = &GUILayer::CleanupClass });
    // There is no initialise hook because the material is made on demand.
    RegisterObjectClass<GUITexture>("GUITexture", GUITexture::kClassID, ObjectClassOptions{ .cleanupClass = &GUITexture::CleanupClass });
}
