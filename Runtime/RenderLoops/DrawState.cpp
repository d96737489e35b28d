/*
 * Compares two draw states field by field and returns the first difference in a fixed order.
 */
#include "Runtime/RenderLoops/DrawState.h"

DrawStateChange CompareDrawState(const DrawState& a, const DrawState& b)
{
    if (a.material != b.material)
        return kDrawStateMaterial;
    if (a.pass != b.pass)
        return kDrawStatePass;
    // XOR keeps just the changed bits: 2 against 0x8002 leaves 0x8000, which is bit 15.
    const uint32_t differs = a.subShader ^ b.subShader;
    if (differs == 0)
    {
        return a.lightmapIndices == b.lightmapIndices ? kDrawStateSame : kDrawStateLightmap;
    }
    if (differs & kDrawStateOddNegativeScale)
        return kDrawStateNegativeScale;
    if (differs & kDrawStateBit18)
        return kDrawStateSubShaderBit18;
    return kDrawStateSubShader;
}
