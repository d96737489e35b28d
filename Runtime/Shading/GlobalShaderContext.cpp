/*
 * Resolves a shader property name to a pointer, an array size and a source tag, and manages the
 * one process-wide context that holds the global sheet. Float, vector and matrix lookups share one
 * search: a tagged built-in name goes straight to the device's values, while other names try the
 * first sheet, the second, then a static default. Buffers skip the built-ins, and textures add a
 * dimension test and a default name stored with the sheet's value. Results refer to existing
 * storage, so they are valid only as long as it is. The time writer fills device slots that later
 * lookups read.
 */
#include "Runtime/Shading/GlobalShaderContext.h"

#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace globalshadercontext_detail
{
GlobalShaderContext* s_Context = nullptr;

// Registered as a callback, so each query sees the current context, or null before creation and
// after destruction.
ShaderPropertySheet* GlobalSheet() { return s_Context != nullptr ? &s_Context->properties : nullptr; }

// Defaults need static storage because a lookup returns their address, not a copy.
const float kZeros[16] = {};
const float kIdentity[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
const uint32_t kNoBuffer = 0;
// The default texture of each dimension, refreshed on every lookup that needs it.
thread_local TextureBinding t_DefaultTextures[7];

const BuiltinShaderParamValues& Builtins()
{
    // Stands in while there is no main device; being static, it outlives the pointers lookups take
    // into it.
    static const BuiltinShaderParamValues s_None;
    GfxDevice* device = GetMainGfxDevice();
    return device != nullptr ? device->GetBuiltinParamValues() : s_None;
}

PropertyValueRef Make(const void* value, uint32_t offset, int32_t arraySize, int32_t source) { return PropertyValueRef{ value, offset, arraySize, source }; }

// A tagged name reaches its built-in slot directly: the tag picks the block.
bool LookupBuiltin(FastPropertyName name, PropertyValueRef& out)
{
    // The kind the caller asked for plays no part here, so a float lookup of "_Time" gets the
    // vector slot and reads its first component. An index beyond its block returns false, which
    // lets the caller go on to the sheets.
    if (!name.IsBuiltin())
        return false;
    const BuiltinShaderParamValues& b = Builtins();
    const int32_t index = name.BuiltinIndex();
    if (name.IsBuiltinVector() && index < kBuiltinVectorCount)
        out = Make(b.vectors[index], static_cast<uint32_t>(index), GetBuiltinVectorArraySize(index), kPropertyFromBuiltin);
    else if (name.IsBuiltinMatrix() && index < kBuiltinMatrixCount)
        out = Make(b.matrices[index].GetPtr(), static_cast<uint32_t>(index), GetBuiltinMatrixArraySize(index), kPropertyFromBuiltin);
    else if (name.IsBuiltinTexture() && index < kBuiltinTextureCount)
        out = Make(&b.textures[index], static_cast<uint32_t>(index), 1, kPropertyFromBuiltin);
    else
        return false;
    return true;
}

PropertyValueRef LookupPlain(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name, PropertyValueKind kind,
                             const void* fallback)
{
    // Tested before the tag is examined, so an unset name reports its own source and never
    // searches a sheet.
    if (name.index == -1)
        return Make(fallback, 0xFFFFFFFFu, 1, kPropertyNameNone);
    PropertyValueRef builtin;
    if (LookupBuiltin(name, builtin))
        return builtin;
    const ShaderPropertySheet* sheets[2] = { first, second };
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int index = sheets[s]->FindPropertyIndex(name, kind);
        // The loop index doubles as the source: 0 is kPropertyFromFirstSheet and 1 is
        // kPropertyFromSecondSheet, so the enum values and the array order must stay in step.
        if (index >= 0)
            return Make(sheets[s]->GetValuePointer(index), GetDescriptorOffset(sheets[s]->GetDescriptor(index)), sheets[s]->GetArraySize(index), s);
    }
    return Make(fallback, 0xFFFFFFFFu, 1, kPropertyDefault);
}

bool Matches(int32_t boundDimension, int32_t wanted) { return wanted == kTexDimAny || boundDimension == wanted; }

// The device's built-in texture of a tagged name, when it holds a texture of the dimension.
bool BuiltinTexture(FastPropertyName name, int32_t dimension, PropertyValueRef& out)
{
    // Stricter than the plain built-in lookup: a slot with no texture or one of another dimension
    // counts as not found, so the caller can try its next candidate.
    if (!name.IsBuiltinTexture() || name.BuiltinIndex() >= kBuiltinTextureCount)
        return false;
    const TextureBinding& entry = Builtins().textures[name.BuiltinIndex()];
    if (entry.textureID == 0 || !Matches(entry.dimension, dimension))
        return false;
    out = Make(&entry, static_cast<uint32_t>(name.BuiltinIndex()), 1, kPropertyFromBuiltin);
    return true;
}
} // namespace globalshadercontext_detail

using namespace globalshadercontext_detail;

void GlobalShaderContext::CopyTo(GlobalShaderContext& destination) const
{
    // Copied field by field because the class deletes its copy operations; a new field reaches
    // snapshots only if it gets a line here.
    destination.carriedValue = carriedValue;
    destination.keywords = keywords;
    destination.properties.CopyFrom(properties);
    destination.stencilEnabled = stencilEnabled;
    destination.jobifiedRendering = jobifiedRendering;
    destination.batchingOff = batchingOff;
    destination.commandBufferInShadowPass = commandBufferInShadowPass;
    destination.lightingDone = lightingDone;
}

void CreateGlobalShaderContext()
{
    // Calling this again keeps the existing context and its contents, and merely registers the
    // query once more.
    if (s_Context == nullptr)
        s_Context = ORVEX_NEW(GlobalShaderContext, kMemShader)();
    SetGlobalPropertySheetQuery(&GlobalSheet);
}

void DestroyGlobalShaderContext()
{
    // The query goes first, so it can't hand out a sheet inside a context being deleted. Clearing
    // the pointer afterwards lets a later use create a new context.
    SetGlobalPropertySheetQuery(nullptr);
    ORVEX_DELETE(s_Context, kMemShader);
    s_Context = nullptr;
}

GlobalShaderContext& GetGlobalShaderContext()
{
    if (s_Context == nullptr)
        CreateGlobalShaderContext();
    return *s_Context;
}

PropertyValueRef LookupFloatProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name)
{
    return LookupPlain(first, second, name, kShaderPropFloat, kZeros);
}

PropertyValueRef LookupVectorProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name)
{
    return LookupPlain(first, second, name, kShaderPropVector, kZeros);
}

PropertyValueRef LookupMatrixProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name)
{
    return LookupPlain(first, second, name, kShaderPropMatrix, kIdentity);
}

PropertyValueRef LookupBufferProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name)
{
    if (name.index == -1)
        return Make(&kNoBuffer, 0xFFFFFFFFu, 1, kPropertyNameNone);
    const ShaderPropertySheet* sheets[2] = { first, second };
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr)
            continue;
        const int index = sheets[s]->FindPropertyIndex(name, kShaderPropBuffer);
        // A handle of zero counts as unset even though the property exists, so an empty entry in
        // the first sheet does not hide a real buffer in the second.
        if (index >= 0 && *sheets[s]->GetValues<uint32_t>(index) != 0)
            return Make(sheets[s]->GetValuePointer(index), GetDescriptorOffset(sheets[s]->GetDescriptor(index)), sheets[s]->GetArraySize(index), s);
    }
    return Make(&kNoBuffer, 0xFFFFFFFFu, 1, kPropertyDefault);
}

PropertyValueRef LookupTextureProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name, int32_t dimension)
{
    PropertyValueRef found;
    // A name that is itself a built-in texture wins over both sheets when its slot fits the wanted
    // dimension.
    if (BuiltinTexture(name, dimension, found))
        return found;
    const ShaderPropertySheet* sheets[2] = { first, second };
    for (int s = 0; s < 2; ++s)
    {
        if (sheets[s] == nullptr || name.index == -1)
            continue;
        const int index = sheets[s]->FindPropertyIndex(name, kShaderPropTexture);
        if (index < 0)
            continue;
        const SheetTextureValue& value = sheets[s]->GetTextureValue(index);
        if (value.binding.textureID != 0 && Matches(value.binding.dimension, dimension))
            return Make(&value.binding, GetDescriptorOffset(sheets[s]->GetDescriptor(index)), 1, s);
        // Reached when the sheet has the property but its texture is missing or of another
        // dimension. The default name stored with it is tried before the next sheet: a cube map
        // bound to a property defaulting to "white" gives the white texture when 2D is wanted.
        if (BuiltinTexture(value.GetDefaultName(), dimension, found))
            return found;
    }
    // Dimensions outside 0 to 6 use slot 0, which keeps the array access in range. The result
    // points into this thread's array, and a later fallback for the same slot on the same thread
    // rewrites it.
    const int32_t d = dimension >= 0 && dimension < 7 ? dimension : 0;
    t_DefaultTextures[d] = TextureBinding{ GetDefaultTextureID(d), d, kTexDimAny, 0, -1 };
    return Make(&t_DefaultTextures[d], 0xFFFFFFFFu, 1, kPropertyDefault);
}

void SetBuiltinTimeValues(float time)
{
    GfxDevice* device = GetMainGfxDevice();
    if (device == nullptr)
        return;
    TimeManager* timeManager = GetTimeManagerIfExists();
    float t = time;
    float dt = 0.0f, sdt = 0.0f;
    if (timeManager != nullptr)
    {
        // Only a negative argument asks for the level time; zero and above are used as given. With
        // no time manager a negative time becomes 0.
        if (t < 0.0f)
            t = static_cast<float>(timeManager->GetTimeSinceLevelLoad());
        dt = timeManager->GetDeltaTime();
        sdt = timeManager->GetSmoothDeltaTime();
    }
    else if (t < 0.0f)
        t = 0.0f;
    // The bounds keep the reciprocals below finite, between 5 and 200: a delta of 0 is stored as
    // 0.005 with 200 beside it, and a half-second frame as 0.2 with 5.
    dt = std::clamp(dt, 0.005f, 0.2f);
    sdt = std::clamp(sdt, 0.005f, 0.2f);
    const float pi = 3.1415927f;
    // Written at every camera set-up: by the vectors' fixed indices, not looked up by name.
    static constexpr int kIndices[] = { kBuiltinVectorTime, kBuiltinVectorSinTime, kBuiltinVectorCosTime, kBuiltinVectorPiTime,
                                        kBuiltinVectorDeltaTime };
    // Row i goes to kIndices[i], so both lists must keep the same order; the assertion below
    // checks only their lengths. For t = 2 the first row is 0.1, 2, 4, 6, and the last value of
    // the fourth is 8 modulo pi, about 1.717.
    const float values[][4] = {
        { t / 20.0f, t, 2.0f * t, 3.0f * t },
        { std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t) },
        { std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t) },
        { std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi), std::fmod(4.0f * t, pi) },
        { dt, 1.0f / dt, sdt, 1.0f / sdt },
    };
    static_assert(std::extent_v<decltype(kIndices)> == std::extent_v<decltype(values)>);
    BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
    for (size_t i = 0; i < std::extent_v<decltype(values)>; ++i)
        std::copy(values[i], values[i] + 4, builtins.GetVector(kIndices[i]));
}
