/*
 * Finds the passes of one built-in shader by name, keeps them in a table filled on first use, and
 * draws video textures through them: conversions blit into a render texture, the composite emits a
 * quad into the active target. The table and the composite entry are bound separately but share
 * one material owned by s_Holder, so a property set for one draw is still there for the next. A
 * release destroys that material and resets both bindings. The CPU conversion of YCbCr planes uses
 * none of this state.
 */
#include "Runtime/Video/VideoDecode.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"

#include <algorithm>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace video
{
const char* const kVideoDecodeShaderName = "Hidden/VideoDecode";
// The order has to follow VideoDecodePassIndex, because BindTable puts the pass found for name i
// into entry i.
const char* const kVideoDecodePassNames[kVideoDecodeNamedPassCount] = {
    "YCbCr_TO_RGB1",         "YCbCrA_TO_RGBAFull",           "YCbCrA_TO_RGBA", "Flip_RGBA_To_RGBA", "Flip_RGBASplit_To_RGBA",
    "Flip_SemiPlanarYCbCr_To_RGB1", "Flip_SemiPlanarYCbCrA_To_RGBA",
};
const char* const kVideoCompositePassName = "Composite_RGBA_TO_RGBA";

namespace videodecode_detail
{
VideoDecodePass s_Table[kVideoDecodePassCount];
VideoDecodePass s_Composite;
// Records that binding was attempted, not that it succeeded: an entry whose pass was missing stays
// empty until a release resets the flag.
bool s_TableBound = false;
bool s_CompositeBound = false;
// Owns the decode material; s_Table and s_Composite borrow their pointers from it and have to be
// emptied when it goes.
ShaderMaterialHolder* s_Holder = nullptr;
bool s_HookRegistered = false;

struct PropertyNames
{
    FastPropertyName mainTex, secondTex, thirdTex, alphaParam;
};
const PropertyNames& Names()
{
    static std::once_flag once;
    static PropertyNames names;
    std::call_once(once, [] {
        names.mainTex.Init("_MainTex");
        names.secondTex.Init("_SecondTex");
        names.thirdTex.Init("_ThirdTex");
        names.alphaParam.Init("_AlphaParam");
    });
    return names;
}

void DeviceHook() { ClearVideoDecodeSpareEntries(); }

// The decode material, made once per binding; its failures are logged each time a binding asks.
Material* DecodeMaterial()
{
    // Tests the holder, not its material: after a failed creation, later calls return the same
    // null without searching for the shader again until a release drops the holder.
    if (s_Holder == nullptr)
    {
        s_Holder = VideoNew<ShaderMaterialHolder>();
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(kVideoDecodeShaderName)) : nullptr;
        s_Holder->shaderInstanceID = shader != nullptr ? shader->GetInstanceID() : 0;
        s_Holder->flag = 1;
        EnsureShaderMaterial(*s_Holder, 1);
    }
    return s_Holder->material;
}

// The material's errors, checked before its passes are walked; false when there is none.
bool CheckDecodeMaterial(Material* material)
{
    if (material == nullptr)
    {
        ErrorString(FormatString("Could not find material %s", kVideoDecodeShaderName).c_str());
        return false;
    }
    Shader* shader = material->GetShader();
    if (shader == nullptr)
    {
        ErrorString(FormatString("Material %s contains no shader.", kVideoDecodeShaderName).c_str());
        return false;
    }
    // Has to come before the runtime shader is asked for. BindPass relies on the result and uses
    // the runtime shader without another test.
    shader->ParseIfNeeded();
    if (shader->GetRuntimeShader() == nullptr)
    {
        ErrorString(FormatString("Shader %s in material %s contains no internal shader.", shader->GetName(), kVideoDecodeShaderName).c_str());
        return false;
    }
    return true;
}

// The first pass of the first subshader with the name (case does not matter).
void BindPass(Material* material, bool materialUsable, const char* passName, VideoDecodePass& entry)
{
    // Emptied first, so that a failure below leaves pass -1 and a null material together.
    entry = VideoDecodePass();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (materialUsable)
    {
        const ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
        // With no subshader this is null, the loop is skipped and the pass is reported as missing.
        const ShaderLab::SubShader* sub = runtime->GetSubShaderCount() > 0 ? runtime->GetSubShader(0) : nullptr;
        for (int32_t i = 0; sub != nullptr && i < sub->GetPassCount(); ++i)
            if (CompareStringsNoCase(sub->GetPass(i)->name.c_str(), passName) == 0)
            {
                // This is the position in the subshader, which can differ from the table index: if
                // the shader lists the passes in table order but lacks the fifth, entry 5 holds
                // pass 4.
                entry.pass = i;
                entry.material = material;
                return;
            }
    }
    // Also reached with an unusable material, so a missing shader gives the material's error and
    // then one line per name.
    ErrorString(FormatString("Could not find video decode shader pass %s in shader %s", passName, shader != nullptr ? shader->GetName() : "<not found>").c_str());
}

void BindTable()
{
    if (s_TableBound)
        return;
    // Set before the work, so that a failed binding is not repeated, and its errors not logged
    // again, at each lookup.
    s_TableBound = true;
    Material* material = DecodeMaterial();
    const bool usable = CheckDecodeMaterial(material);
    for (int32_t i = 0; i < kVideoDecodeNamedPassCount; ++i)
        BindPass(material, usable, kVideoDecodePassNames[i], s_Table[i]);
}

void BindComposite()
{
    if (s_CompositeBound)
        return;
    s_CompositeBound = true;
    // Either binding may come first; the second one gets the material already made.
    Material* material = DecodeMaterial();
    BindPass(material, CheckDecodeMaterial(material), kVideoCompositePassName, s_Composite);
}

void SetOptionalTexture(Material& material, FastPropertyName name, Texture* texture) { material.SetTexture(name, texture); }
} // namespace videodecode_detail

using namespace videodecode_detail;

void InitializeVideoDecodeResources()
{
    // Both calls return at once if a lookup or draw has already bound the entries. A lookup alone
    // does not register the hook below.
    BindTable();
    BindComposite();
    if (!s_HookRegistered)
    {
        s_HookRegistered = true;
        g_GfxDeviceDestroyingCallbacks.Register(&DeviceHook);
    }
}

void ReleaseVideoDecodeResources()
{
    if (s_Holder != nullptr)
    {
        // The material goes first, since it is reached through the holder; the entries still
        // pointing at it are emptied right after.
        if (s_Holder->material != nullptr)
            Object::DestroyAndFree(s_Holder->material);
        VideoDelete(s_Holder);
        s_Holder = nullptr;
    }
    for (VideoDecodePass& entry : s_Table)
        entry = VideoDecodePass();
    s_Composite = VideoDecodePass();
    s_TableBound = false;
    s_CompositeBound = false;
    if (s_HookRegistered)
    {
        // The flag pairs this with the registration: a release after mere lookups leaves the
        // callback list alone.
        g_GfxDeviceDestroyingCallbacks.Unregister(&DeviceHook);
        s_HookRegistered = false;
    }
}

void ClearVideoDecodeSpareEntries()
{
    s_Table[7] = VideoDecodePass();
    s_Table[8] = VideoDecodePass();
}

const VideoDecodePass& GetVideoDecodePass(int32_t index)
{
    BindTable();
    // Stands in for an index outside 0 to 10, so callers test one kind of empty entry. The
    // reference returned stays valid after the call, but a release empties the table entry behind
    // it.
    static const VideoDecodePass kNone;
    return index >= 0 && index < kVideoDecodePassCount ? s_Table[index] : kNone;
}

bool IsVideoDecodeAvailable() { return GetVideoDecodePass(0).material != nullptr; }

bool BlitWithVideoDecodePass(int32_t index, Texture* source, Texture* target, const Vector2f& scale, const Vector2f& offset)
{
    const VideoDecodePass& entry = GetVideoDecodePass(index);
    RenderTexture* destination = dynamic_pptr_cast<RenderTexture>(target);
    if (entry.material == nullptr || entry.pass < 0 || destination == nullptr)
        return false;
    // Set on each blit because the composite uses the same material and leaves its own alpha
    // there.
    entry.material->SetFloat(Names().alphaParam, 1.0f);
    // The blit leaves its target active; what was active before comes back.
    RenderTexture* previous = RenderTexture::GetActive();
    Graphics::Blit(GetGlobalShaderContext(), source, destination, 0, *entry.material, entry.pass, MakeBlitFlags(kBlitSetRenderTarget | kBlitSetMainTexture, -1),
                   scale, offset);
    RenderTexture::SetActive(previous);
    return true;
}

int32_t ChooseVideoConversionPass(bool planar, bool splitAlpha, int32_t mediaType)
{
    // The media type counts only with split alpha. Not planar, type 0 gives pass 1 and type 4
    // gives pass 6; planar, type 1 gives pass 2 and type 4 gives pass 1.
    if (!planar)
        return !splitAlpha ? kDecodeFlipSemiPlanarYCbCrToRGB1 : (mediaType == 0 ? kDecodeYCbCrAToRGBAFull : kDecodeFlipSemiPlanarYCbCrAToRGBA);
    if (!splitAlpha)
        return kDecodeYCbCrToRGB1;
    return mediaType == 1 ? kDecodeYCbCrAToRGBA : kDecodeYCbCrAToRGBAFull;
}

bool ConvertFrameToTexture(bool planar, bool splitAlpha, int32_t mediaType, Texture* firstPlane, Texture* secondPlane, Texture* thirdPlane, Texture* target)
{
    const int32_t pass = ChooseVideoConversionPass(planar, splitAlpha, mediaType);
    const VideoDecodePass& entry = GetVideoDecodePass(pass);
    if (entry.material != nullptr)
    {
        // Passes 0 to 2 get a third texture; for passes 5 and 6 thirdPlane is ignored.
        if (pass <= kDecodeYCbCrAToRGBA)
            SetOptionalTexture(*entry.material, Names().thirdTex, thirdPlane);
        SetOptionalTexture(*entry.material, Names().secondTex, secondPlane);
    }
    // The first plane goes in as the blit's source, after the others are on the material. An empty
    // entry is tested again in there and gives false.
    return BlitWithVideoDecodePass(pass, firstPlane, target, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

bool CompositeVideoFrame(Texture* texture, float xMin, float yMin, float xMax, float yMax, float depth, float uMin, float vMin, float uMax, float vMax,
                         float alpha)
{
    BindComposite();
    Material* material = s_Composite.material;
    GfxDevice* device = GetMainGfxDevice();
    // A skipped frame also returns true, so the result does not tell whether a quad was drawn.
    if (material == nullptr || s_Composite.pass < 0 || device == nullptr)
        return true;
    material->SetTexture(Names().mainTex, texture);
    material->SetFloat(Names().alphaParam, alpha);
    // The pass is set before the quad begins, since ImmBegin needs the channels it returns; a
    // negative result is passed on as 0.
    const int32_t channels = material->SetPassWithShader(s_Composite.pass, GetGlobalShaderContext(), material->GetShader(), 0);
    device->ImmBegin(kPrimitiveQuads, channels < 0 ? 0u : static_cast<uint32_t>(channels));
    device->ImmColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Each texture coordinate precedes its vertex. The corners go round the rectangle; a diagonal
    // order would make the quad cross itself.
    device->ImmTexCoordAll(uMin, vMin, 0.0f);
    device->ImmVertex(xMin, yMin, depth);
    device->ImmTexCoordAll(uMin, vMax, 0.0f);
    device->ImmVertex(xMin, yMax, depth);
    device->ImmTexCoordAll(uMax, vMax, 0.0f);
    device->ImmVertex(xMax, yMax, depth);
    device->ImmTexCoordAll(uMax, vMin, 0.0f);
    device->ImmVertex(xMax, yMin, depth);
    device->ImmEnd();
    // The material outlives this call and should not keep pointing at the caller's texture.
    material->SetTexture(Names().mainTex, nullptr);
    return true;
}

// ---- the CPU conversion ------------------------------------------------------------------------

namespace videodecode_detail
{
inline uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One pixel of a pair: the chroma terms are the pair's.
inline void StorePixel(uint8_t* out, int32_t y, int32_t rTerm, int32_t gTerm, int32_t bTerm, uint8_t a)
{
    // Sums are in 1/64 steps. With luma 235 and neutral chroma, 74 * 235 - 1184 = 16206, and 16206
    // >> 6 = 253. A negative sum stays negative through the shift and clamps to 0.
    const int32_t y74 = 74 * y;
    out[0] = Clamp255((y74 + rTerm) >> 6);
    out[1] = Clamp255((y74 + gTerm) >> 6);
    out[2] = Clamp255((y74 + bTerm) >> 6);
    out[3] = a;
}

#if defined(__SSE2__)
// Sixteen pixels of a row (eight chroma pairs) at once, with the scalar path's results: the
// terms fit 16 bits but for the blue sum, whose saturation lands at or above 255 after the
// shift as the exact sum does; the pack's unsigned saturation is the scalar clamp.
inline void StoreSixteenPixels(uint8_t* out, const uint8_t* y, const uint8_t* cb, const uint8_t* cr, const uint8_t* a)
{
    // Reads 16 bytes at y and at a (unless null), 8 each at cb and cr, and writes 64 at out. No
    // alignment is needed, but the caller must have that many left.
    const __m128i zero = _mm_setzero_si128();
    const __m128i cb16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero);
    const __m128i cr16 = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero);
    const __m128i rTerm = _mm_sub_epi16(_mm_mullo_epi16(cr16, _mm_set1_epi16(102)), _mm_set1_epi16(14240));
    const __m128i gTerm =
        _mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(8672), _mm_mullo_epi16(cb16, _mm_set1_epi16(25))), _mm_mullo_epi16(cr16, _mm_set1_epi16(52)));
    // 127 * 255 = 32385 still fits a signed 16-bit lane; a factor of 129 would give 32895 and
    // wrap.
    const __m128i bTerm = _mm_sub_epi16(_mm_mullo_epi16(cb16, _mm_set1_epi16(127)), _mm_set1_epi16(17440));
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    const __m128i y74[2] = { _mm_mullo_epi16(_mm_unpacklo_epi8(luma, zero), _mm_set1_epi16(74)),
                             _mm_mullo_epi16(_mm_unpackhi_epi8(luma, zero), _mm_set1_epi16(74)) };
    // Each chroma term serves the two pixels of its pair.
    auto channel = [&](__m128i term) {
        // For luma 255 and Cb 255 the blue sum is 18870 + 14945 = 33815, held at 32767, which
        // shifts to 511 and packs to 255. A wrapping add would go negative and pack to 0.
        const __m128i low = _mm_srai_epi16(_mm_adds_epi16(y74[0], _mm_unpacklo_epi16(term, term)), 6);
        const __m128i high = _mm_srai_epi16(_mm_adds_epi16(y74[1], _mm_unpackhi_epi16(term, term)), 6);
        return _mm_packus_epi16(low, high);
    };
    const __m128i r = channel(rTerm), g = channel(gTerm), b = channel(bTerm);
    const __m128i alpha = a != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(a)) : _mm_set1_epi8(static_cast<char>(0xFF));
    // Interleaving bytes gives RG and BA pairs; interleaving those as 16-bit units gives RGBA in
    // pixel order.
    const __m128i rgLow = _mm_unpacklo_epi8(r, g), rgHigh = _mm_unpackhi_epi8(r, g);
    const __m128i baLow = _mm_unpacklo_epi8(b, alpha), baHigh = _mm_unpackhi_epi8(b, alpha);
    __m128i* to = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(to + 0, _mm_unpacklo_epi16(rgLow, baLow));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(rgLow, baLow));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(rgHigh, baHigh));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(rgHigh, baHigh));
}
#endif
} // namespace videodecode_detail

void ConvertYCbCrToRGBA(YCbCrConverter& c, ImageReference& destination)
{
    // These fields are rewritten even when the test below ends the call, in which case no pixel is
    // written.
    c.destination = destination.pixels;
    c.width = destination.width;
    c.height = destination.height;
    c.rowBytes = destination.rowBytes;
    if (c.destination == nullptr || c.y == nullptr || c.cb == nullptr || c.cr == nullptr || c.width <= 0 || c.height <= 0)
        return;
    // With the low byte clear the high byte is ignored and each pixel gets alpha 255.
    const bool hasAlpha = (c.alphaMode & 0x00FF) != 0;
    const bool alphaPlane = hasAlpha && (c.alphaMode & 0xFF00) != 0 && c.alpha != nullptr;
    const int32_t width = c.width;
    for (int32_t row = 0; row < c.height; ++row)
    {
        // The offsets are computed in 64 bits, so that row times stride cannot overflow. Rows 4
        // and 5 both read chroma row 2; an odd height needs (height + 1) / 2 chroma rows.
        const uint8_t* yRow = c.y + static_cast<int64_t>(row) * c.yStride;
        const uint8_t* cbRow = c.cb + static_cast<int64_t>(row >> 1) * c.cbStride;
        const uint8_t* crRow = c.cr + static_cast<int64_t>(row >> 1) * c.crStride;
        const uint8_t* aRow = alphaPlane ? c.alpha + static_cast<int64_t>(row) * c.alphaStride : (hasAlpha ? yRow + width : nullptr);
        uint8_t* out = c.destination + static_cast<int64_t>(row) * c.rowBytes;
        // x runs on through the loops: with SSE2, width 37 takes two blocks up to 32, two pairs up
        // to 36, then pixel 36 alone with chroma sample 18.
        int32_t x = 0;
#if defined(__SSE2__)
        for (; x + 16 <= width; x += 16)
            StoreSixteenPixels(out + x * 4, yRow + x, cbRow + (x >> 1), crRow + (x >> 1), aRow != nullptr ? aRow + x : nullptr);
#endif
        for (; x + 1 < width; x += 2)
        {
            const int32_t cb = cbRow[x >> 1], cr = crRow[x >> 1];
            // The constants fold in the offsets of 16 for luma (74 * 16 = 1184) and 128 for
            // chroma: 14240 = 102 * 128 + 1184, 17440 = 127 * 128 + 1184, 8672 = 77 * 128 - 1184.
            const int32_t rTerm = 102 * cr - 14240, gTerm = 8672 - 25 * cb - 52 * cr, bTerm = 127 * cb - 17440;
            StorePixel(out + x * 4, yRow[x], rTerm, gTerm, bTerm, aRow != nullptr ? aRow[x] : 255);
            StorePixel(out + x * 4 + 4, yRow[x + 1], rTerm, gTerm, bTerm, aRow != nullptr ? aRow[x + 1] : 255);
        }
        if (x < width)
        {
            // An odd width: the last pixel alone, with the last chroma pair.
            const int32_t cb = cbRow[x >> 1], cr = crRow[x >> 1];
            StorePixel(out + x * 4, yRow[x], 102 * cr - 14240, 8672 - 25 * cb - 52 * cr, 127 * cb - 17440, aRow != nullptr ? aRow[x] : 255);
        }
    }
}
} // namespace video
