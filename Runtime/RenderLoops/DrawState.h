// The draw state the render loops compare between consecutive draws to decide whether a new
// pass must be applied (and the pending batch flushed). Plain values; any thread.
#pragma once

#include <cstdint>

class SharedMaterialData;
class Shader;

// The subshader word: subshader index in bits 0-14, the node's odd negative scale in bit 15,
// level-of-detail fading active in bit 16 and negative in bit 17; loops may add bit 18 (the
// forward loop: the node receives shadows within the camera's shadow range while some shadow
// map is in use).
enum DrawStateSubShaderBits : uint32_t
{
    kDrawStateOddNegativeScale = 1u << 15,
    kDrawStateLodFadeActive = 1u << 16,
    kDrawStateLodFadeNegative = 1u << 17,
    kDrawStateBit18 = 1u << 18,
    kDrawStateInShadowRange = kDrawStateBit18,
};

struct DrawState
{
    const SharedMaterialData* material = nullptr; // the material slot's shared data
    const Shader* shader = nullptr; // carried for the pass; never compared
    int32_t pass = -1;
    uint32_t subShader = 0;
    // The baked lightmap index in the high half, the realtime one in the low half: one word, so
    // that the per-draw comparison reads what was written as it was written.
    uint32_t lightmapIndices = 0xFFFFFFFFu;

    void SetLightmapIndices(uint16_t baked, uint16_t realtime) { lightmapIndices = static_cast<uint32_t>(baked) << 16 | realtime; }
};

// Why b needs a state change after a: 0 none, 3 material, 4 pass, 5 odd negative scale, 6 bit 18,
// 1 another subshader difference, 15 lightmaps (only when the subshader words are equal).
enum DrawStateChange : int32_t
{
    kDrawStateSame = 0,
    kDrawStateSubShader = 1,
    kDrawStateMaterial = 3,
    kDrawStatePass = 4,
    kDrawStateNegativeScale = 5,
    kDrawStateSubShaderBit18 = 6,
    kDrawStateLightmap = 15,
};

DrawStateChange CompareDrawState(const DrawState& a, const DrawState& b);
