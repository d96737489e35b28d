// The global shader state (GlobalShaderContext: the keyword set and the property sheet every draw
// sees, the stencil and jobified-rendering flags) and the lookup by which render states and
// program parameters find a value for a property name: the draw's sheet, then the global sheet,
// then the device's built-in values, then a fixed default. Also the per-frame time built-ins.
// The context is written on the main thread; work elsewhere uses snapshots (CopyTo).
#pragma once

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shading/ShaderKeywords.h"

#include <cstdint>

struct GlobalShaderContext
{
    GlobalShaderContext() : properties(kMemShader) {}
    GlobalShaderContext(const GlobalShaderContext&) = delete;
    GlobalShaderContext& operator=(const GlobalShaderContext&) = delete;

    int32_t carriedValue = 0; // copied along by snapshots, read by nobody here
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    bool stencilEnabled = true;    // false: passes leave the stencil state alone
    bool jobifiedRendering = false; // render jobs on workers: unsupported variants are only listed
    // No dynamic batching and no combining of draws, and the deferred lights bind their target
    // again before each light (something else may have bound another meanwhile).
    bool batchingOff = false;
    bool executingCommandBuffer = false; // set while a command buffer replays
    bool commandBufferInShadowPass = false; // set while a light's shadow-pass command buffers replay
    // Cleared by a deferred path before its objects are drawn, set once its lights are: whether
    // the current camera's deferred lighting is complete.
    bool lightingDone = false;

    void CopyTo(GlobalShaderContext& destination) const;
};

// Made by engine initialisation (or the first use), destroyed at shutdown.
void CreateGlobalShaderContext();
void DestroyGlobalShaderContext();
GlobalShaderContext& GetGlobalShaderContext();

enum PropertyValueSource : int32_t
{
    kPropertyFromFirstSheet = 0,
    kPropertyFromSecondSheet = 1,
    kPropertyFromBuiltin = 2,
    kPropertyNameNone = 3,
    kPropertyDefault = 4,
};

// A found value (never a null pointer: the default when nothing was found).
struct PropertyValueRef
{
    const void* value;
    uint32_t offset; // in the sheet it came from, the built-in index, or 0xFFFFFFFF
    int32_t arraySize;
    int32_t source;

    float AsFloat() const { return *static_cast<const float*>(value); }
};

PropertyValueRef LookupFloatProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name);
PropertyValueRef LookupVectorProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name);
PropertyValueRef LookupMatrixProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name);
// The value is a TextureBinding (the head of a sheet's texture value or a built-in entry).
PropertyValueRef LookupTextureProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name, int32_t dimension);
PropertyValueRef LookupBufferProperty(const ShaderPropertySheet* first, const ShaderPropertySheet* second, FastPropertyName name);

// Writes "_Time", "_SinTime", "_CosTime", "_PiTime" and "orvex_DeltaTime" into the main device's
// built-in values; a negative time means the time since the level was loaded.
void SetBuiltinTimeValues(float time);
