/*
 * Copies a texture to a render target by drawing one quad through the passes of a material. The
 * short Blit handles framebuffer grabs and picks a built-in copy material; the longer one brings
 * the material's shared data up to date and hands over to DrawBlitPasses, which sets target,
 * matrices and keywords and draws each pass. Per-blit values go into a temporary property sheet,
 * so the material itself is not modified. Built-in materials are cached by instance ID and looked
 * up again on each use, and the global shader keywords are put back when the draw ends.
 */
#include "Runtime/Camera/Blit.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"

#include <cmath>

const char* const kBlitShaderNotInitialized = "Unable to use Blit. Shader is not yet initialized!";
const char* const kBlitFromArrayShaderNotInitialized = "Unable to use Blit from Texture Array. Shader is not yet initialized!";

namespace blit_detail
{
// Instance IDs rather than pointers: a material destroyed elsewhere resolves to null in
// CachedShaderMaterial and is made anew, where a kept pointer would dangle.
int32_t s_BlitCopy = 0;
int32_t s_BlitCopyFromTexArray = 0;
int32_t s_BlitCopyDepth = 0;

Material* BuiltinCopyMaterial(int32_t& cached, const char* shaderName, const char* missing)
{
    Material* material = CachedShaderMaterial(cached, shaderName);
    if (material == nullptr)
        ErrorString(missing);
    return material;
}

// Puts the global keywords back on scope exit, so the material's keywords cannot affect later
// draws whichever way the function ends.
struct KeywordRestore
{
    GlobalShaderContext& context;
    ShaderKeywordSet saved;
    ~KeywordRestore() { context.keywords = saved; }
};

bool KeepsDepthSlice(int32_t dimension) { return dimension == kTexDim2DArray || dimension == kTexDim3D || dimension == kTexDimCubeArray; }

// Leaves the current target alone unless the caller asked for a change, the active texture is
// multisampled or a random write target is bound; the last two force a SetActive even without the
// flag.
void SetBlitRenderTarget(GfxDevice& device, RenderTexture* destination, uint32_t flags, int32_t face, int32_t depthSlice)
{
    const RenderTexture* active = RenderTexture::GetActive();
    const bool activeMultisampled = active != nullptr && active->GetAntiAliasing() > 1;
    if ((flags & kBlitSetRenderTarget) == 0 && !activeMultisampled && !device.HasActiveRandomWriteTarget())
        return;
    // The slice counts only for array, 3D and cube array targets. A depthSlice of 3 on a plain 2D
    // texture, or with no destination, becomes 0.
    const int32_t slice = destination != nullptr && KeepsDepthSlice(destination->GetDimension()) ? depthSlice : 0;
    const uint32_t activation = ((flags & kBlitKeepViewport) != 0 ? 1u : 0u) | (activeMultisampled ? 2u : 0u);
    RenderTexture::SetActive(destination, 0, face, slice, activation);
}

void SetBlitTextureScaleOffset(ShaderPropertySheet& sheet, const ShaderPropertySheet& materialProperties, Texture* source, uint32_t flags,
                               const Vector2f& scale, const Vector2f& offset)
{
    // With stereo rendering the eyes may fill only part of their textures. At a viewport scale of
    // 0.7, a source flagged as an eye texture has scale 1 turned into 0.7 and offset 0.5 into
    // 0.35, so the blit reads just the rendered part. Without stereo the factor is 1 and nothing
    // changes.
    const float s = VRDeviceRendersStereo() ? GetVRDevice()->GetRenderViewportScale() : 1.0f;
    if ((flags & kBlitSetMainTexture) != 0)
    {
        const bool vrSource = source != nullptr && source->GetAuxiliaryFlag();
        const float sc[2] = { scale.x * (vrSource ? s : 1.0f), scale.y * (vrSource ? s : 1.0f) };
        const float of[2] = { offset.x * (vrSource ? s : 1.0f), offset.y * (vrSource ? s : 1.0f) };
        sheet.SetTextureScaleOffset(FastPropertyName::IndexOf("_MainTex"), sc, of);
    }
    // The material's textures that are eye textures sample the part the eyes render into; the
    // temporary sheet takes the texture with that scale.
    const float eyeScale[2] = { s, s }, noOffset[2] = { 0.0f, 0.0f };
    for (int i = materialProperties.GetRangeBegin(kShaderPropTexture), end = materialProperties.GetRangeEnd(kShaderPropTexture); i < end; ++i)
    {
        const SheetTextureValue& value = materialProperties.GetTextureValue(i);
        const Texture* texture = value.scaleOffsetIndex >= 0 ? Texture::FindTextureByID(value.binding.textureID) : nullptr;
        const FastPropertyName name = materialProperties.GetName(i);
        // Skipping "_MainTex" keeps the scale and offset set above for the source from being
        // overwritten by the material's own entry. If the main texture flag is not set, the
        // material's "_MainTex" is treated like any other texture.
        if (texture == nullptr || !texture->GetAuxiliaryFlag() || ((flags & kBlitSetMainTexture) != 0 && name == FastPropertyName::IndexOf("_MainTex")))
            continue; // the source is the blit's "_MainTex"
        sheet.CopyTextureProperty(materialProperties, name);
        sheet.SetTextureScaleOffset(name, eyeScale, noOffset);
    }
    // Set for each blit, even at scale 1, so a shader that samples these camera textures does not
    // pick up a scale left from elsewhere.
    const float st[4] = { s, s, 0.0f, 0.0f };
    for (const char* name : { "_CameraDepthTexture_ST", "_CameraDepthNormalsTexture_ST", "_LastCameraDepthTexture_ST", "_LastCameraDepthNormalsTexture_ST" })
        sheet.SetVector(FastPropertyName::IndexOf(name), st);
}
} // namespace blit_detail

using namespace blit_detail;

Material* GetBlitCopyMaterial(bool fromTextureArray)
{
    return fromTextureArray ? BuiltinCopyMaterial(s_BlitCopyFromTexArray, "Hidden/VR/BlitCopyFromTexArray", kBlitFromArrayShaderNotInitialized)
                            : BuiltinCopyMaterial(s_BlitCopy, "Hidden/BlitCopy", kBlitShaderNotInitialized);
}

Material* GetBlitCopyDepthMaterial() { return BuiltinCopyMaterial(s_BlitCopyDepth, "Hidden/BlitCopyDepth", kBlitShaderNotInitialized); }

void CleanupBlitMaterials() { s_BlitCopy = s_BlitCopyFromTexArray = s_BlitCopyDepth = 0; }

// Returns the cached material only while it still uses the shader now found under that name. After
// the shader is replaced, the old material is destroyed and a new one made; if the shader is not
// found, the old one is destroyed as well, the ID becomes 0 and null is returned. Callers should
// therefore ask again for each use instead of keeping the pointer.
Material* CachedShaderMaterial(int32_t& cachedID, const char* shaderName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(shaderName)) : nullptr;
    Material* material = dynamic_pptr_cast<Material>(Object::IDToPointer(cachedID));
    if (material != nullptr && shader != nullptr && material->GetShader() == shader)
        return material;
    if (material != nullptr)
        DestroyObjectHighLevel(material, true);
    material = shader != nullptr ? Material::CreateMaterial(shader, kHideAndDontSave) : nullptr;
    cachedID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

Material* EnsureShaderMaterial(ShaderMaterialHolder& holder, int32_t minimumPasses)
{
    Shader* shader = dynamic_pptr_cast<Shader>(Object::IDToPointer(holder.shaderInstanceID));
    int32_t passes = 0;
    if (shader != nullptr)
    {
        // Parsing comes first because the pass count is read from the runtime shader. The count is
        // that of subshader 0, not of the active one that DrawBlitPasses uses.
        shader->ParseIfNeeded();
        const ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
        if (runtime != nullptr && runtime->GetSubShaderCount() > 0)
            passes = runtime->GetSubShader(0)->GetPassCount();
    }
    if (shader == nullptr || passes < minimumPasses)
    {
        ErrorString(FormatString("This custom render path shader needs to have at least %i passes.", minimumPasses).c_str());
        // The holder is left untouched on failure, so the result may be null or a material that
        // still uses an earlier shader.
        return holder.material;
    }
    // An existing material is pointed at the new shader instead of being replaced, so pointers to
    // it stay valid and the holder keeps a single material.
    if (holder.material == nullptr)
        holder.material = Material::CreateMaterial(shader, kHideAndDontSave);
    else if (holder.material->GetShader() != shader)
        holder.material->SetShader(shader);
    return holder.material;
}

void LoadBlitOrthoMatrices(GfxDevice& device) { LoadOrthoMatrices(device, -1.0f, 100.0f); }

void DrawBlitQuad(GfxDevice& device, uint32_t channelMask, float x, float y, float w, float h, bool flipped)
{
    // A flipped source swaps the two vertical coordinates: with y 0 and h 0.75, the bottom edge
    // samples 0.75 and the top edge 0. The corners always span the unit square, which the matrices
    // from LoadBlitOrthoMatrices are there to map onto the target.
    const float v0 = flipped ? y + h : y, v1 = flipped ? y : y + h;
    device.ImmBegin(kPrimitiveQuads, channelMask);
    device.ImmColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmTexCoordAll(x, v0, 0.0f);
    device.ImmVertex(0.0f, 0.0f, 0.1f);
    device.ImmTexCoordAll(x, v1, 0.0f);
    device.ImmVertex(0.0f, 1.0f, 0.1f);
    device.ImmTexCoordAll(x + w, v1, 0.0f);
    device.ImmVertex(1.0f, 1.0f, 0.1f);
    device.ImmTexCoordAll(x + w, v0, 0.0f);
    device.ImmVertex(1.0f, 0.0f, 0.1f);
    device.ImmEnd();
}

void Graphics::Blit(GlobalShaderContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice, bool keepViewport)
{
    if (source == nullptr && destination != nullptr)
    {
        // Grab the framebuffer: the current camera's render rectangle, else the whole texture.
        const Camera* camera = GetCameraManager().GetCurrentCamera();
        const Rectf rect = camera != nullptr ? camera->GetRenderRectangle()
                                             : Rectf(0.0f, 0.0f, static_cast<float>(destination->GetDataWidth()), static_cast<float>(destination->GetDataHeight()));
        // Edges are rounded, not the size, so rectangles that share an edge still meet without a
        // gap or overlap. For x 0.4 and width 100.3 the edges are 0 and 101, giving 101 pixels,
        // where rounding the width alone would give 100.
        const int32_t x = static_cast<int32_t>(std::lround(rect.x)), y = static_cast<int32_t>(std::lround(rect.y));
        const int32_t right = static_cast<int32_t>(std::lround(rect.x + rect.width)), top = static_cast<int32_t>(std::lround(rect.y + rect.height));
        destination->GrabPixels(x, y, right - x, top - y);
        return;
    }
    // Besides a copy onto itself, this catches source and destination both null. From here on
    // source is not null, which the material choice below relies on.
    if (static_cast<Texture*>(destination) == source)
        return;
    const RenderTexture* sourceRT = dynamic_pptr_cast<RenderTexture>(source);
    Material* material = sourceRT != nullptr && sourceRT->IsDepthFormat() ? GetBlitCopyDepthMaterial()
                                                                           : GetBlitCopyMaterial(source->GetDimension() == kTexDim2DArray);
    if (material == nullptr)
        return;
    Blit(context, source, destination, depthSlice, *material, -1, MakeBlitFlags(keepViewport ? 5u : 1u, -1));
}

void Graphics::Blit(GlobalShaderContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice, Material& material, int32_t pass,
                    uint64_t flagsWithFace, const Vector2f& scale, const Vector2f& offset)
{
    // The shared data is read directly from here on, so pending property changes have to be built
    // and stale hashes renewed first, or the passes would be applied with old values.
    material.EnsurePropertiesBuilt();
    if (material.GetSharedMaterialData()->flags & SharedMaterialData::kHashesOutOfDate)
        material.UpdateHashes();
    Shader* shader = material.GetShader(); // the error shader when it has none
    uint32_t flags = static_cast<uint32_t>(flagsWithFace);
    // A material that has a "_MainTex" property gets the source bound to it even if the caller did
    // not ask. Only the low 32 bits hold flags; the high 32 carry the cube face and are merged
    // back unchanged below.
    if ((flags & kBlitSetMainTexture) == 0 && material.HasProperty(FastPropertyName::IndexOf("_MainTex")))
        flags |= kBlitSetMainTexture;
    DrawBlitPasses(context, source, destination, depthSlice, *material.GetSharedMaterialData(), material.GetName(), shader, pass,
                   (flagsWithFace & 0xFFFFFFFF00000000ull) | flags, scale, offset);
}

void Graphics::DrawBlitPasses(GlobalShaderContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice,
                              const SharedMaterialData& material, const char* materialName, Shader* shader, int32_t pass, uint64_t flagsWithFace,
                              const Vector2f& scale, const Vector2f& offset)
{
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    ShaderLab::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    const int32_t passCount = sub != nullptr ? sub->GetPassCount() : 0;
    // Pass -1 draws them all: with 3 passes the range is 0 to 2. Pass 1 gives 1 to 1, and pass 3
    // is logged and nothing is drawn. The check comes before any device state is touched.
    int32_t first = 0, last = passCount - 1;
    if (pass != -1)
    {
        if (pass < 0 || pass >= passCount)
        {
            ErrorString(FormatString("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)", pass, materialName, passCount).c_str());
            return;
        }
        first = last = pass;
    }
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (device == nullptr || sub == nullptr)
        return;
    const uint32_t flags = static_cast<uint32_t>(flagsWithFace);
    // The face travels as an unsigned word, so 0xFFFFFFFF in the high half reads back as -1.
    const int32_t face = static_cast<int32_t>(static_cast<uint32_t>(flagsWithFace >> 32));

    GfxDeviceMatrixScope matrices(*device);
    SRGBWriteScope sRGBWrite(*device);
    LoadBlitOrthoMatrices(*device);
    SetBlitRenderTarget(*device, destination, flags, face, depthSlice);

    float w = 1.0f, h = 1.0f;
    bool flipped = false;
    if (source != nullptr)
    {
        // A padded texture holds its image in one corner of a larger allocation, so the quad must
        // stop at the image's edge. A 100 x 60 image in a 128 x 64 texture gives w 0.78125 and h
        // 0.9375. The size tests prevent a division by zero.
        if (source->GetUsageMode() == Texture::kUsageAlwaysPadded && source->GetGLWidth() > 0 && source->GetGLHeight() > 0)
        {
            w = static_cast<float>(source->GetDataWidth()) / static_cast<float>(source->GetGLWidth());
            h = static_cast<float>(source->GetDataHeight()) / static_cast<float>(source->GetGLHeight());
        }
        flipped = source->GetTexelSizeY() < 0.0f;
    }

    // The saved copy has to be taken before the union below, or the restore would put back the
    // enlarged set.
    KeywordRestore keywords{ context, context.keywords };
    context.keywords.Union(material.keywords);

    ShaderPropertySheet sheet(kMemTempAlloc);
    if ((flags & kBlitSetMainTexture) != 0)
        sheet.SetTexture(FastPropertyName::IndexOf("_MainTex"), source);
    SetBlitTextureScaleOffset(sheet, material.properties, source, flags, scale, offset);

    for (int32_t p = first; p <= last; ++p)
    {
        ShaderLab::SubProgram* chosen[ShaderLab::kStageCount];
        const int32_t channels = sub->GetPass(p)->ApplyPass(material.stateKey, &material.properties, context, shader, nullptr, chosen);
        // The temporary sheet is applied after ApplyPass, so its source texture and scales win
        // over the material's values of the same name. It is applied again for each pass because
        // ApplyPass sets the material's properties each time.
        device->SetShaderValuesByCopy(sheet);
        // ApplyPass's result serves as the mask of vertex channels for the quad; a negative result
        // is turned into an empty mask instead of being cast to a huge one.
        DrawBlitQuad(*device, channels < 0 ? 0u : static_cast<uint32_t>(channels), 0.0f, 0.0f, w, h, flipped);
    }
}
