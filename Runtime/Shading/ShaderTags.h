// Shader tags: the process-wide, ASCII case-insensitive registry that turns tag texts (names such
// as "LIGHTMODE" and values such as "SHADOWCASTER") into small ShaderTagIDs, the fixed built-in
// IDs it registers first, and the light-mode table of pass types. Tag maps of subshaders and
// passes hold IDs. Any thread (a ReadWriteSpinLock).
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <map>

typedef int32_t ShaderTagID;
// Tag name ID to tag value ID.
typedef std::map<ShaderTagID, ShaderTagID> ShaderTagMap;

// Registered in this order when the registry starts, so their IDs are fixed.
enum BuiltinShaderTag : ShaderTagID
{
    kShaderTagInvalid = 0,
    kShaderTagLightMode = 1,
    kShaderTagShadowCaster = 2,
    kShaderTagShadowCollector = 3,
    kShaderTagVertex = 4,
    kShaderTagVertexLM = 5,
    kShaderTagVertexLMRGBM = 6,
    kShaderTagTrue = 7,
    kShaderTagQueue = 8,
    kShaderTagRequireOptions = 9,
    kShaderTagForceNoShadowCasting = 10,
    kShaderTagIgnoreProjector = 11,
    kShaderTagShadowSupport = 12,
    kShaderTagPassFlags = 13,
    kShaderTagRenderType = 14,
    kShaderTagDisableBatching = 15,
    kShaderTagLodFading = 16,
    kShaderTagRenderPipeline = 17,
};

// Pass types: the index of a "LIGHTMODE" value in the light-mode table.
enum ShaderPassType : int32_t
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassPrePassBase = 6,
    kPassPrePassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassMeta = 11,
    kPassMotionVectors = 12,
    kPassNeverExecuted = 13,
    kPassTypeCount = 14,
};

// Get-or-register; the empty text is 0.
ShaderTagID GetShaderTagID(const char* text);
inline ShaderTagID GetShaderTagID(const core::string& text) { return GetShaderTagID(text.c_str()); }
// The text in the case of its first registration; "" for 0, "<unknown tag>" for an ID never given.
core::string GetShaderTagName(ShaderTagID id);
// The tag ID of a light-mode table entry.
ShaderTagID GetPassTypeTag(int32_t passType);
// The pass type of a "LIGHTMODE" value ID; kPassNeverExecuted when the table lacks it.
int32_t FindPassTypeForLightMode(ShaderTagID value);

void InitializeShaderTags();
void CleanupShaderTags();

// The value ID of a tag in a map, 0 when absent.
inline ShaderTagID FindTagValue(const ShaderTagMap& tags, ShaderTagID name)
{
    const auto it = tags.find(name);
    return it != tags.end() ? it->second : kShaderTagInvalid;
}
