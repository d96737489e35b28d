/*
 * Builds a fixed set of small textures in code, such as plain colours, lookup tables and dither
 * patterns, and hands them out by name. Initialization runs a pixel generator or copies ready
 * bytes for each texture, uploads it and records its name and instance ID in one shared list. From
 * that list it fills the device's built-in texture properties, while the default texture of each
 * dimension is set as it is made. Later lookups search the same list, so they find nothing before
 * initialization or after cleanup. Cleanup undoes the bindings before it destroys the textures,
 * after which initialization can run again.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Math/Color.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace builtintextures_detail
{
constexpr float kPi = 3.14159265358979323846f;
constexpr int32_t kFormatR16 = 9;

// Keeps the name pointer without copying the text, so a name must outlive the list; the callers
// pass string literals. The texture is held by instance ID and resolved again on each lookup.
struct Entry
{
    const char* name;
    int32_t instanceID;
};
std::vector<Entry> s_Textures;
// Set at the start of initialization and cleared at the end of cleanup, so a second initialization
// in between does nothing.
bool s_Initialized = false;

// Accepts null and ignores it, so a failed texture leaves no entry. Cleanup destroys only what is
// recorded here.
void Remember(const char* name, Texture* texture)
{
    if (texture != nullptr)
        s_Textures.push_back(Entry{ name, texture->GetInstanceID() });
}

// Compares names one by one from the oldest entry and stops at the first match, so with a
// duplicate name the earlier texture would win.
Texture* Find(const char* name)
{
    for (const Entry& entry : s_Textures)
        if (std::strcmp(entry.name, name) == 0)
            return dynamic_pptr_cast<Texture>(Object::IDToPointer(entry.instanceID));
    return nullptr;
}

// The generators write one pixel of level 0 at (x, y).
typedef void (*Generator)(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* pixel, void* user);


// 8-bit formats get bytes, format 9 a 16-bit value.
void StoreScalar(uint8_t* pixel, int32_t format, float value)
{
    if (format == kFormatR16)
    {
        const uint16_t v = uint16_t(std::floor(value * 65535.0f + 0.5f));
        std::memcpy(pixel, &v, 2);
    }
    else
        pixel[0] = uint8_t(std::floor(value * 255.0f + 0.5f));
}

// Returns null when the object or its storage cannot be made, and records the texture only after
// its upload. The generator runs solely inside this call, so user may point to a local of the
// caller.
Texture2D* Build(const char* name, int32_t width, int32_t height, int32_t format, int32_t colorSpace, bool mips, Generator generator, void* user)
{
    Texture2D* texture = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(125);
    if (!texture->InitTexture(width, height, format, mips ? Texture2D::kInitMipmaps : 0u, 1, -1, 0))
    {
        DestroyObjectHighLevel(texture, true);
        return nullptr;
    }
    texture->SetStoredColorSpace(colorSpace != 0 ? 1 : 0);
    texture->SetName(name);
    texture->SetAnisoLevel(0);
    uint8_t* pixels = texture->GetRawImageData(0);
    const int32_t bpp = GetBytesFromTextureFormat(format);
    // Pixels are visited row by row with x fastest, packed without row padding. A generator that
    // carries state, like RandomRotation, depends on this order to give the same texture each
    // time.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            generator(x, y, width, height, pixels + (size_t(y) * size_t(width) + size_t(x)) * size_t(bpp), user);
    if (mips)
        texture->UpdateImageData();
    else
        texture->UploadTexture();
    Remember(name, texture);
    return texture;
}

// Copies exactly four bytes, so it fits only 4-byte formats and user must point to at least four
// bytes.
void Fill(int32_t, int32_t, int32_t, int32_t, uint8_t* pixel, void* user)
{
    std::memcpy(pixel, user, 4);
}

// xorshift128, seeded with 0 and each further word the previous * 1812433253 + 1.
struct XorShift
{
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

void RandomRotation(int32_t, int32_t, int32_t, int32_t, uint8_t* pixel, void* user)
{
    XorShift& random = *static_cast<XorShift*>(user);
    // The low 23 bits divided by 2^23 give a fraction from 0 to just under 1, so theta covers one
    // full turn without reaching 2 pi.
    const float theta = float(random.Next() & 0x7FFFFF) * (1.0f / 8388608.0f) * 2.0f * kPi;
    // The four channels hold the rotation matrix cos, -sin, sin, cos, each moved from -1..1 to
    // 0..1. A shader gets the entry back as value * 2 - 1; theta 0 stores about 1, 0.5, 0.5, 1.
    pixel[0] = NormalizedFloatToByte(std::cos(theta) * 0.5f + 0.5f);
    pixel[1] = NormalizedFloatToByte(0.5f - std::sin(theta) * 0.5f);
    pixel[2] = NormalizedFloatToByte(std::sin(theta) * 0.5f + 0.5f);
    pixel[3] = pixel[0];
}

void Ramp(int32_t x, int32_t, int32_t, int32_t, uint8_t* pixel, void*)
{
    // All four channels take the column number, which fits a byte because the ramp is built 256
    // wide: column 0 is 0, column 255 is 255.
    std::memset(pixel, x, 4);
}

void Halo(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* pixel, void*)
{
    const int32_t cx = width / 2, cy = height / 2;
    // The half-pixel offset measures from pixel centres, which keeps the disc symmetric. At width
    // 64, columns 31 and 32 give -0.5/32 and +0.5/32.
    const float dx = (float(x - cx) + 0.5f) / float(cx), dy = (float(y - cy) + 0.5f) / float(cy);
    const float d = dx * dx + dy * dy;
    // Brightness falls with the squared distance, and the cap at 1 keeps corners from going
    // negative. In a 64 x 64 texture the corner has d of about 1.94 and stores 0, while the centre
    // stores 255.
    pixel[0] = uint8_t(std::floor((1.0f - (d < 1.0f ? d : 1.0f)) * 255.0f + 0.5f));
}

void Attenuation(int32_t x, int32_t, int32_t width, int32_t, uint8_t* pixel, void* user)
{
    const int32_t format = *static_cast<int32_t*>(user);
    float a = 0.0f;
    // The last texel stays exactly 0, so a lookup clamped at the far end yields no light.
    if (x < width - 1)
    {
        const float d = float(x) / float(width);
        a = 1.0f / (1.0f + 25.0f * d);
        // From 0.64 on, a linear factor pulls the curve down towards zero at d = 1, because 1 / (1
        // + 25d) alone would still be about 0.04 there. At d = 0.82 the factor is 0.5.
        if (d >= 0.64f)
            a *= 1.0f - (d - 0.64f) / 0.36f;
    }
    StoreScalar(pixel, format, a);
}

// Applies the standard sRGB curve, linear near black and a power above it; inputs of 1 or more
// give 1.
float LinearToSRGB(float s)
{
    if (s <= 0.0031308f)
        return s * 12.92f;
    if (s < 1.0f)
        return 1.055f * std::pow(s, 1.0f / 2.4f) - 0.055f;
    return 1.0f;
}

// Tabulates a normalized specular power lobe, with the highlight cosine along x and roughness
// along y.
void NHxRoughness(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* pixel, void* user)
{
    const int32_t format = *static_cast<int32_t*>(user);
    // The column stores the fourth power of the cosine, so the root recovers it. This spends more
    // columns near 1, where the lobe is sharp: the middle column already stands for about 0.84.
    const float nh = std::pow(float(x) / float(width - 1), 0.25f);
    // Subtracting half a row keeps r below 1: with 64 rows the last is 63 / 63.5, about 0.992.
    const float r = float(y) / (float(height) - 0.5f);
    // The argument stays between 0.03 and 0.998, so the logarithm is finite and never zero and the
    // divisions by p below are valid. At r = 0 the exponent n runs into the millions; in the last
    // row it is about 1.1.
    const float p = std::log2((1.0f - r) * 0.968f + 0.03f);
    const float n = (10.0f / p) * (10.0f / p) * 0.25f;
    float s = std::pow(nh, n) * (n + 2.0f) / (2.0f * kPi) / 445.72195f;
    // Needed before the sRGB step and StoreScalar: in the last column of the smoothest row, s is
    // over 1000.
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    float v = LinearToSRGB(s);
    // Fades the peak of the smoothest rows. With 64 rows this touches rows 0 to 3: row 0 becomes
    // 0, and row 3 is scaled by about 0.94.
    if (x == width - 1 && r <= 0.05f)
        v *= r / 0.05f;
    StoreScalar(pixel, format, v);
}

// Sixteen 4 x 4 layers: layer i (0-7) lit where the threshold is below i, layer 15 - i where it
// is at least i.
void DitherLayers(uint8_t layers[256])
{
    // The eight entries of 9 exceed every i, so they light only in the upper layers. Layer 0 is
    // empty, layer 3 has three lit texels, layer 7 seven, layer 8 nine and layer 15 all sixteen.
    static const uint8_t kThreshold[16] = { 0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5 };
    for (int i = 0; i < 8; ++i)
        for (int p = 0; p < 16; ++p)
        {
            layers[i * 16 + p] = kThreshold[p] < i ? 255 : 0;
            layers[(15 - i) * 16 + p] = kThreshold[p] >= i ? 255 : 0;
        }
}

// A texture of class T made from code for the built-in set, under its name.
template<class T>
T* MakeHidden(const char* name)
{
    T* texture = Object::Produce<T>(0, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(kHideAndDontSave);
    texture->SetName(name);
    texture->SetStoredColorSpace(1);
    return texture;
}

// A 1 x 1 RGBA32 cube map of one colour on every face.
Cubemap* MakeCube(const char* name, const uint8_t colour[4])
{
    Cubemap* cube = MakeHidden<Cubemap>(name);
    if (cube == nullptr)
        return nullptr;
    if (!cube->InitTexture(1, 1, kTexFormatRGBA32, 0))
    {
        DestroyObjectHighLevel(cube, true);
        return nullptr;
    }
    for (int32_t face = 0; face < Cubemap::kFaceCount; ++face)
        std::memcpy(cube->GetRawImageData(face), colour, 4);
    cube->SetWrapMode(kTexWrapClamp);
    cube->UploadTexture();
    Remember(name, cube);
    return cube;
}

// A volume, array or cube-map array whose block is filled with bytes, uploaded without rebuilding
// its mips; null when it cannot be made.
template<class T, class Init>
T* MakeBlock(const char* name, Init init, const uint8_t* bytes, size_t count)
{
    T* texture = MakeHidden<T>(name);
    if (texture == nullptr)
        return nullptr;
    // Pixel data is requested only after init succeeds; failure of either step destroys the
    // half-made object.
    uint8_t* pixels = init(*texture) ? texture->GetWritablePixelData() : nullptr;
    if (pixels == nullptr)
    {
        DestroyObjectHighLevel(texture, true);
        return nullptr;
    }
    // Repeats the pattern through the block, so a 4-byte colour fills 24 bytes in six copies. A
    // tail shorter than count is left unwritten, and count must be above zero or the loop would
    // not advance.
    for (size_t at = 0; at + count <= size_t(texture->GetDataSize()); at += count)
        std::memcpy(pixels + at, bytes, count);
    texture->Apply(false);
    Remember(name, texture);
    return texture;
}

// The device is tested first so that capabilities are read only when one exists. Without a device
// or 16-bit support, the lookup tables fall back to 8 bits.
int32_t ScalarFormat()
{
    const bool device = GetMainGfxDevice() != nullptr;
    return device && GetGraphicsCapabilities().textureFormatSupported[kFormatR16] ? kFormatR16 : kTexFormatAlpha8;
}
// The texture of each built-in texture property k (the device's built-in name list); entries
// 21 and 22 (the second reflection probe, the probe volume) are bound by the lighting code.
const char* const kPropertyTextures[] = {
    "OrvexWhite",          "OrvexBlack",          "OrvexRed",          "OrvexGrey",          "OrvexGrey",          "OrvexGrayscaleRamp",
    "OrvexGrayscaleRamp",  "OrvexNormalMap",      "OrvexBlackCube",    "OrvexBlack",         "OrvexBlack",         "OrvexBlack",
    "OrvexWhite",          "OrvexBlack",          "OrvexBlack",        "OrvexBlack",         "OrvexDitherMask3D",  "OrvexDitherMask2D",
    "OrvexRandomRotation", "OrvexNHxRoughness",   "OrvexBlackCube",
};
static_assert(sizeof(kPropertyTextures) / sizeof(kPropertyTextures[0]) <= kBuiltinTextureCount, "one texture per built-in name at most");

// Binds each property to its texture (ID 0, dimension 0 where the texture does not exist), or
// empties the entries again.
void BindBuiltinTextureProperties(bool bind)
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return;
    BuiltinTextureEntry* entries = device->GetBuiltinParamValues().textures;
    int32_t k = 0;
    for (const char* name : kPropertyTextures)
    {
        Texture* texture = bind ? Find(name) : nullptr;
        // The position in the name list selects both the entry and the property name, so
        // reordering the list rebinds properties. Unbinding passes through the same call with
        // zeros.
        SetTextureBinding(entries[k], texture != nullptr ? texture->GetTextureID() : 0, texture != nullptr ? texture->GetDimension() : 0, 0,
                          FastPropertyName(int32_t(FastPropertyName::kBuiltinTextureTag | uint32_t(k))));
        ++k;
    }
}
} // namespace builtintextures_detail

void InitializeBuiltinTextures()
{
    using namespace builtintextures_detail;
    if (s_Initialized)
        return;
    // Set before any texture is built, so a failure part way is not retried until cleanup has run.
    s_Initialized = true;
    uint8_t normal[4] = { 127, 127, 255, 127 }, white[4] = { 255, 255, 255, 255 }, black[4] = { 0, 0, 0, 0 }, red[4] = { 255, 0, 0, 0 },
            grey[4] = { 127, 127, 127, 127 }, mid[4] = { 128, 128, 128, 128 };
    Build("OrvexNormalMap", 4, 4, kTexFormatRGBA32, 0, false, &Fill, normal);
    Build("OrvexWhite", 4, 4, kTexFormatRGBA32, 1, false, &Fill, white);
    Build("OrvexBlack", 4, 4, kTexFormatRGBA32, 1, false, &Fill, black);
    XorShift random;
    Build("OrvexRandomRotation", 16, 16, kTexFormatRGBA32, 0, false, &RandomRotation, &random);
    Build("OrvexRed", 4, 4, kTexFormatRGBA32, 1, true, &Fill, red);
    Build("OrvexGrey", 4, 4, kTexFormatRGBA32, 1, false, &Fill, grey);
    Texture2D* ramp = Build("OrvexGrayscaleRamp", 256, 2, kTexFormatRGBA32, 0, false, &Ramp, nullptr);
    Texture2D* halo = Build("OrvexHalo", 64, 64, kTexFormatAlpha8, 0, false, &Halo, nullptr);
    int32_t scalar = ScalarFormat();
    // The format goes in twice: by value for the storage, and by address so the generator writes
    // texels of the same size.
    Texture2D* attenuation = Build("OrvexAttenuation", 1024, 1, scalar, 0, false, &Attenuation, &scalar);
    for (Texture2D* clamped : { ramp, halo, attenuation })
        if (clamped != nullptr)
        {
            // With wrapping, a filtered lookup at one edge could mix in the opposite one; the
            // attenuation row starts at 1 and ends at 0.
            clamped->SetWrapMode(kTexWrapClamp);
            clamped->ApplySettings();
        }

    // The defaults of every dimension; the optional kinds only where the device has them.
    MakeCube("OrvexBlackCube", black);
    const auto setDefault = [](TextureDimension dimension, Texture* texture) {
        // A texture that could not be made leaves the current default of its dimension alone.
        if (texture != nullptr)
            SetDefaultTextureID(dimension, texture->GetTextureID());
    };
    setDefault(kTexDim2D, Build("OrvexDefault2D", 16, 16, kTexFormatRGBA32, 1, false, &Fill, mid));
    if (Texture3D::IsSupported())
        setDefault(kTexDim3D, MakeBlock<Texture3D>(
                                  "OrvexDefault3D", [](Texture3D& t) { return t.InitTexture(1, 1, 1, kTexFormatRGBA32, false); }, mid, 4));
    if (Texture2DArray::IsSupported())
        setDefault(kTexDim2DArray, MakeBlock<Texture2DArray>(
                                       "OrvexDefault2DArray", [](Texture2DArray& t) { return t.InitTexture(1, 1, 1, kTexFormatRGBA32, false); }, mid, 4));
    if (CubemapArray::IsSupported())
        setDefault(kTexDimCubeArray, MakeBlock<CubemapArray>(
                                         "OrvexDefaultCubeArray", [](CubemapArray& t) { return t.InitTexture(1, 1, 1, kTexFormatRGBA32, false); }, mid, 4));
    setDefault(kTexDimCube, MakeCube("OrvexDefaultCube", mid));
    BindDefaultTextures(FastPropertyName("default TexEnvs"));

    uint8_t layers[256];
    DitherLayers(layers);
    if (Texture2D* dither = CreateTexture2DObject(kInstantiateOrCreateFromCodeAwakeFromLoad, kMemTexture))
    {
        // The sixteen layers are stacked downwards in one 4 x 64 image, so layer k fills rows 4k
        // to 4k + 3 and layer 5 starts at row 20. One byte per texel makes this exactly the 256
        // bytes of layers.
        if (dither->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, 0))
        {
            dither->SetHideFlags(kHideAndDontSave);
            dither->SetName("OrvexDitherMask2D");
            // Linear filtering would blend lit and unlit texels, and neighbouring layers at their
            // shared edges.
            dither->SetFilterMode(kTexFilterNearest);
            dither->SetAnisoLevel(0);
            std::memcpy(dither->GetRawImageData(0), layers, sizeof(layers));
            dither->UploadTexture();
            Remember("OrvexDitherMask2D", dither);
        }
        else
            DestroyObjectHighLevel(dither, true);
    }
    // Layer k is slice k: a volume's level 0 holds its slices one after another.
    if (Texture3D::IsSupported())
        MakeBlock<Texture3D>(
            "OrvexDitherMask3D",
            [](Texture3D& t) {
                // Replaces the colour space 1 that MakeHidden set, as these bytes are coverage
                // values and not colours.
                t.SetStoredColorSpaceNoDirty(0);
                t.SetFilterMode(kTexFilterNearest);
                t.SetAnisoLevel(0);
                return t.InitTexture(4, 4, 16, kTexFormatAlpha8, false);
            },
            layers, sizeof(layers));
    Build("OrvexNHxRoughness", 256, 64, scalar, 0, false, &NHxRoughness, &scalar);
    if (Texture2D* roughness = GetBuiltinTexture("OrvexNHxRoughness"))
    {
        roughness->SetWrapMode(kTexWrapClamp);
        roughness->ApplySettings();
    }

    // Copies the 2D default, so it must come after that one is set.
    SetDefaultTextureID(kTexDimAny, GetDefaultTextureID(kTexDim2D));
    // Runs after all the textures are built, because a name not yet in the list would be bound as
    // 0.
    BindBuiltinTextureProperties(true);
    // A device that lost its resources (a lost context) asks for the textures again through this.
    GetGfxDeviceServices().reloadAllTextures = &Texture::ReloadAll;
}

void CleanupBuiltinTextures()
{
    using namespace builtintextures_detail;
    // Clears the hook only if it still holds the function installed by initialization, leaving
    // another handler in place.
    if (GetGfxDeviceServices().reloadAllTextures == &Texture::ReloadAll)
        GetGfxDeviceServices().reloadAllTextures = nullptr;
    // Properties and defaults are emptied while the textures still exist, so neither keeps the ID
    // of a destroyed texture.
    BindBuiltinTextureProperties(false);
    ClearDefaultTextureIDs();
    for (const Entry& entry : s_Textures)
        if (Object* object = Object::IDToPointer(entry.instanceID))
            DestroyObjectHighLevel(object, true);
    s_Textures.clear();
    s_Initialized = false;
}

// Serves the 2D textures only; cube maps, arrays and volumes go through FindBuiltinTexture, which
// returns the base type.
Texture2D* GetBuiltinTexture(const char* name)
{
    return dynamic_pptr_cast<Texture2D>(builtintextures_detail::Find(name));
}

Texture* FindBuiltinTexture(const char* name)
{
    return builtintextures_detail::Find(name);
}

// These accessors cache nothing and search by name on each call, so a result should not be kept
// across cleanup. Callers must be ready for null.
Texture2D* GetWhiteTexture() { return GetBuiltinTexture("OrvexWhite"); }
Texture2D* GetBlackTexture() { return GetBuiltinTexture("OrvexBlack"); }
Texture2D* GetRedTexture() { return GetBuiltinTexture("OrvexRed"); }
Texture2D* GetGreyTexture() { return GetBuiltinTexture("OrvexGrey"); }
Texture2D* GetNormalMapTexture() { return GetBuiltinTexture("OrvexNormalMap"); }
Texture2D* GetAttenuationTexture() { return GetBuiltinTexture("OrvexAttenuation"); }
Texture2D* GetHaloTexture() { return GetBuiltinTexture("OrvexHalo"); }
Texture2D* GetDefault2DTexture() { return GetBuiltinTexture("OrvexDefault2D"); }

TextureID GetBlackTextureID()
{
    Texture2D* black = GetBlackTexture();
    // Zero stands for no texture, the same value an empty property binding gets.
    return black != nullptr ? black->GetTextureID() : 0;
}

Cubemap* GetBlackCubeTexture()
{
    return dynamic_pptr_cast<Cubemap>(builtintextures_detail::Find("OrvexBlackCube"));
}

TextureID GetBlackCubeTextureID()
{
    Cubemap* cube = GetBlackCubeTexture();
    return cube != nullptr ? cube->GetTextureID() : 0;
}
