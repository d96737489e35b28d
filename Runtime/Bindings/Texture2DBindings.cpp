// OrvexEngine.Texture2D: textures made by scripts, and their pixels. Every call that reads or
// writes pixels first checks that the texture is readable from scripts and raises
// OrvexException otherwise; the pixel formats and conversions are the texture's.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace texture2d_bindings
{
// AwakeAfterLoad's mode for objects made by scripts.
constexpr int32_t kAwakeFromScript = 4;

// For the calls that need the texture object but not its pixels. RequireNative raises for a null
// or destroyed script object, so the reference returned is to a live texture.
Texture2D& Self(const ScriptObject* self) { return *RequireNative<Texture2D>(self); }

// The gate in front of every pixel call. Self runs first, so a null receiver raises its own
// exception before readability is asked. RaiseOrvexException has to leave the function, because
// the texture is returned right after it.
Texture2D& Readable(const ScriptObject* self)
{
    Texture2D& texture = Self(self);
    if (!texture.IsReadable())
        RaiseOrvexException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the "
                            "Texture Import Settings.",
                            texture.GetName());
    return texture;
}

// Allocated, given an ID and reset first; a refused size or format destroys the half-made
// texture before raising, so a failed creation leaves no object behind.
void Internal_Create(ScriptObject* managed, int32_t width, int32_t height, int32_t format, int32_t mipmap, int32_t linear, void* nativeTexture)
{
    // Checked before anything is made: a null script object raises here while there is still no
    // texture to clean up.
    CheckNullReference(managed);
    Texture2D* texture = Object::Produce<Texture2D>(0, kMemBaseObject);
    texture->ResetToDefaults();
    const uint32_t flags = ArgBool(mipmap) ? Texture2D::kInitMipmaps : 0u;
    if (!texture->InitTexture(width, height, format, flags, 1, -1, reinterpret_cast<intptr_t>(nativeTexture)))
    {
        // The order matters: raising leaves the function, so a texture not destroyed by then would
        // stay behind with no script object to own it.
        Object::DestroyAndFree(texture);
        RaiseOrvexException("Failed to create texture because of invalid parameters.");
    }
    // The colour space is stored before AwakeAfterLoad, so the texture already has it when it
    // wakes. A non-zero argument picks linear, 0 picks sRGB.
    texture->SetStoredColorSpace(ArgBool(linear) ? kTexColorSpaceLinear : kTexColorSpaceSRGB);
    // Bound only once InitTexture has succeeded; after a refused creation the script object has no
    // native texture.
    BindScriptingWrapper(managed, texture);
    texture->AwakeAfterLoad(kAwakeFromScript);
}

// Uses Self and not Readable, since only the graphics handle changes and no pixels are read. The
// texture keeps its own texture ID and the device puts the native texture behind it. Without a
// device the call does nothing.
void UpdateExternalTexture(ScriptObject* self, void* nativeTexture)
{
    Texture2D& texture = Self(self);
    if (GfxDevice* device = GetMainGfxDevice())
        device->AdoptNativeTexture(texture.GetTextureID(), nativeTexture, kTexDim2D);
}

ScriptObject* get_whiteTexture() { return ReturnObject(GetWhiteTexture()); }

// The colour comes by pointer and the coordinates are passed on as given; the readable check is
// the only one made here.
void INTERNAL_CALL_SetPixel(ScriptObject* self, int32_t x, int32_t y, const ColorRGBA* color) { Readable(self).SetPixel(0, x, y, *color); }
void INTERNAL_CALL_GetPixelBilinear(ScriptObject* self, float u, float v, ColorRGBA* out) { *out = Readable(self).GetPixelBilinear(0, u, v); }

void SetPixels(ScriptObject* self, int32_t x, int32_t y, int32_t width, int32_t height, ScriptArray* colors, int32_t mipLevel)
{
    Texture2D& texture = Readable(self);
    // The whole length of the array is passed with the block's size, so the texture can compare
    // the two: a block of 4 by 2 takes 8 colours. An empty array is passed as a null pointer with
    // a count of 0.
    const size_t count = GetScriptingArrayLength(colors);
    texture.SetPixels(x, y, width, height, count, count != 0 ? reinterpret_cast<const ColorRGBA*>(colors->Elements()) : nullptr, mipLevel);
}

void SetAllPixels32(ScriptObject* self, ScriptArray* colors, int32_t mipLevel)
{
    Texture2D& texture = Readable(self);
    // The pixels' own levels: the upload size may have more (padded to a power of two).
    const int32_t mipCount = texture.GetMipmapCountForPixels();
    // A bad level logs an error against this texture and returns without touching the pixels,
    // where an unreadable texture raises. The check comes before the array is looked at.
    if (mipLevel < 0 || mipLevel >= mipCount)
    {
        BINDING_ERROR(FormatString("SetPixels32 failed: invalid miplevel, must be between 0 and %d", int(mipCount)).c_str(), texture.GetInstanceID());
        return;
    }
    const size_t count = GetScriptingArrayLength(colors);
    texture.SetPixels32(mipLevel, count != 0 ? reinterpret_cast<const Color32*>(colors->Elements()) : nullptr, count);
}

void Apply(ScriptObject* self, int32_t updateMipmaps, int32_t makeNoLongerReadable)
{
    Readable(self).Apply(ArgBool(updateMipmaps), ArgBool(makeNoLongerReadable));
}

void INTERNAL_CALL_ReadPixels(ScriptObject* self, const ScriptRect* rect, int32_t destinationX, int32_t destinationY, int32_t recalculateMipmaps)
{
    Texture2D& texture = Readable(self);
    // Targets the device draws upside down are read back flipped.
    GfxDevice* device = GetMainGfxDevice();
    // Without a device there is nothing to ask, and the read is not flipped.
    const bool flip = device != nullptr && device->GetInvertProjectionMatrix();
    // The rectangle holds floats and the casts drop the fraction: an x of 10.9 reads from 10, and
    // a width of 15.7 reads 15 pixels.
    texture.ReadPixels(0, int32_t(rect->x), int32_t(rect->y), int32_t(rect->width), int32_t(rect->height), destinationX, destinationY, flip,
                       ArgBool(recalculateMipmaps));
}

ScriptObject* EncodeToPNG(ScriptObject* self)
{
    Texture2D& texture = Readable(self);
    // The encoded bytes stay in this temporary buffer until ReturnByteArray makes the script's
    // array from them; the buffer is released on return. A failed encoding answers null and raises
    // nothing.
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    if (!texture.EncodeTo(buffer, Texture2D::kEncodePNG, 0))
        return nullptr;
    return ReturnByteArray(buffer.data(), buffer.size());
}
} // namespace texture2d_bindings

void RegisterTexture2DBindings()
{
    using namespace texture2d_bindings;
    // Each name has to match the script class and method it serves. The table is static, so it
    // stays in memory after registration.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Texture2D::Internal_Create", Internal_Create),
        BINDING("OrvexEngine.Texture2D::UpdateExternalTexture", UpdateExternalTexture),
        BINDING("OrvexEngine.Texture2D::get_whiteTexture", get_whiteTexture),
        BINDING("OrvexEngine.Texture2D::INTERNAL_CALL_SetPixel", INTERNAL_CALL_SetPixel),
        BINDING("OrvexEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear", INTERNAL_CALL_GetPixelBilinear),
        BINDING("OrvexEngine.Texture2D::SetPixels", SetPixels),
        BINDING("OrvexEngine.Texture2D::SetAllPixels32", SetAllPixels32),
        BINDING("OrvexEngine.Texture2D::Apply", Apply),
        BINDING("OrvexEngine.Texture2D::INTERNAL_CALL_ReadPixels", INTERNAL_CALL_ReadPixels),
        BINDING("OrvexEngine.Texture2D::EncodeToPNG", EncodeToPNG),
    };
    RegisterBindingTable(entries);
}
