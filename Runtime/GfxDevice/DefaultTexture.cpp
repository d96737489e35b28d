/*
 * Holds one default texture ID and one ready-made binding per texture dimension, and works out
 * texture bindings and HDR decode vectors. IDs are stored first with SetDefaultTextureID;
 * BindDefaultTextures then copies them into g_DefaultBindings through SetTextureBinding. The IDs
 * are atomic because threads share them, while the bindings are plain data that must not be
 * rewritten while another thread reads them.
 */
#include "Runtime/GfxDevice/DefaultTexture.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Math/ColorUtility.h"

#include <atomic>

namespace defaulttexture_detail
{
constexpr int32_t kDimensionCount = 7;
// Read by the render thread while the main thread may (re)create the built-in textures.
std::atomic<TextureID> g_DefaultTextureIDs[kDimensionCount] = {};
// Declared as accepting any dimension, so BindDefaultTextures can bind each dimension over it
// without setting off the mismatch error.
constexpr TextureBinding kEmptyBinding = { 0, 0, kTexDimAny, 0, -1 };
// Written once when graphics start (main thread), read by the device afterwards.
TextureBinding g_DefaultBindings[kDimensionCount] = { kEmptyBinding, kEmptyBinding, kEmptyBinding, kEmptyBinding,
                                                      kEmptyBinding, kEmptyBinding, kEmptyBinding };

void Set(float out[4], float x, float y, float z, float w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}
} // namespace defaulttexture_detail

TextureID GetDefaultTextureID(int32_t dimension)
{
    using namespace defaulttexture_detail;
    return dimension >= 0 && dimension < kDimensionCount ? g_DefaultTextureIDs[dimension].load(std::memory_order_acquire) : 0;
}

void SetDefaultTextureID(int32_t dimension, TextureID id)
{
    using namespace defaulttexture_detail;
    if (dimension >= 0 && dimension < kDimensionCount)
        g_DefaultTextureIDs[dimension].store(id, std::memory_order_release);
}

void ClearDefaultTextureIDs()
{
    using namespace defaulttexture_detail;
    for (int32_t d = 0; d < kDimensionCount; ++d)
    {
        SetDefaultTextureID(d, 0);
        g_DefaultBindings[d] = kEmptyBinding;
    }
}

const TextureBinding& GetDefaultTextureBinding(int32_t dimension)
{
    using namespace defaulttexture_detail;
    return dimension >= 0 && dimension < kDimensionCount ? g_DefaultBindings[dimension] : kEmptyBinding;
}

void BindDefaultTextures(FastPropertyName name)
{
    using namespace defaulttexture_detail;
    // Copies the IDs as they are now: a default ID changed later reaches the bindings only with
    // another call.
    for (int32_t d = 0; d < kDimensionCount; ++d)
        SetTextureBinding(g_DefaultBindings[d], GetDefaultTextureID(d), d, 0, name);
}

const char* GetTextureDimensionName(int32_t dimension)
{
    static const char* const kNames[] = { "NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray" };
    return dimension >= 0 && dimension < defaulttexture_detail::kDimensionCount ? kNames[dimension] : "unknown";
}

void SetTextureBinding(TextureBinding& binding, TextureID id, int32_t dimension, uint32_t samplerWord, FastPropertyName name)
{
    binding.textureID = id;
    binding.dimension = dimension;
    // Clearing a property with ID 0 and dimension 0 is exempt from the check. A cubemap (4) put on
    // a property declared 2D (2) is reported after the binding has already taken it.
    if ((id != 0 || dimension != 0) && binding.declaredDimension != kTexDimAny && binding.declaredDimension != dimension)
    {
        const core::string message = FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                                                  GetTextureDimensionName(dimension), GetTextureDimensionName(binding.declaredDimension), name.GetName());
        ErrorString(message.c_str());
    }
    binding.samplerWord = samplerWord;
}

void GetTextureDecodeValues(int32_t usageMode, bool linear, float out[4])
{
    using defaulttexture_detail::Set;
    switch (usageMode)
    {
    case 1:
    // The linear values are the gamma-space ones raised to the power 2.2: 2 becomes 4.594794 and,
    // in the case below, 5 becomes 34.493244.
    case 7: linear ? Set(out, 4.594794f, 1.0f, 0.0f, 0.0f) : Set(out, 2.0f, 1.0f, 0.0f, 0.0f); break;
    case 2:
    case 5: linear ? Set(out, 34.493244f, 2.2f, 0.0f, 1.0f) : Set(out, 5.0f, 1.0f, 0.0f, 1.0f); break;
    case 4: Set(out, 2.0f, 1.0f, -1.0f, 0.0f); break;
    default: Set(out, 1.0f, 1.0f, 0.0f, 0.0f); break;
    }
}

void GetTextureDecodeValuesWithIntensity(int32_t usageMode, bool linear, bool projectLinear, float intensity, float out[4])
{
    using defaulttexture_detail::Set;
    // k follows the project's colour space, while the cases below that test linear follow the
    // texture's own flag.
    const float k = projectLinear ? GammaToLinearSpace(intensity) : intensity;
    switch (usageMode)
    {
    case 0: Set(out, k, 1.0f, 0.0f, 0.0f); break;
    case 1:
    // The doubling happens before the conversion to linear space, so it is converted along with
    // the intensity. An intensity of 1.5 gives 3 when linear is false.
    case 7: Set(out, linear ? GammaToLinearSpace(2.0f * intensity) : 2.0f * intensity, 1.0f, 0.0f, 0.0f); break;
    case 2:
    case 5: linear ? Set(out, GammaToLinearSpace(intensity) * 34.493244f, 2.2f, 0.0f, 1.0f) : Set(out, k * 5.0f, 1.0f, 0.0f, 1.0f); break;
    // Normal maps and unlisted modes ignore the intensity.
    case 4: Set(out, 2.0f, 1.0f, -1.0f, 0.0f); break;
    default: Set(out, 1.0f, 1.0f, 0.0f, 0.0f); break;
    }
}
