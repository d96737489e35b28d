/*
 * Checks CompareDrawState with a table of states that each derive from one base state, where some
 * rows change two fields at once so that the expected result also fixes which difference wins.
 */
#include "Runtime/RenderLoops/DrawState.h"

#include <gtest/gtest.h>

TEST(DrawState, CompareGivesTheFirstDifferenceInItsOrder)
{
    // Only the addresses of materials and shaders are compared.
    const int storage[4] = {};
    const SharedMaterialData* materialA = reinterpret_cast<const SharedMaterialData*>(&storage[0]);
    const SharedMaterialData* materialB = reinterpret_cast<const SharedMaterialData*>(&storage[1]);
    const Shader* shaderB = reinterpret_cast<const Shader*>(&storage[3]);
    DrawState base;
    base.material = materialA;
    base.shader = reinterpret_cast<const Shader*>(&storage[2]);
    base.pass = 0;
    base.subShader = 2;
    // Packs to 0x0001FFFF: baked index 1 in the high half, 0xFFFF in the low half.
    base.SetLightmapIndices(1, 0xFFFF);
    // Each change works on a fresh copy, so a row differs from base in nothing but what its lambda
    // sets.
    auto with = [&](auto change) {
        DrawState s = base;
        change(s);
        return s;
    };

    struct Case
    {
        const char* name;
        DrawState other;
        DrawStateChange expected;
    };
    // The parentheses in a name give the second difference, which must not be reported. For bit
    // 18, 2 ^ (3 | 1 << 18) is 0x40001: the index differs too, but the bit is tested first.
    const Case cases[] = {
        { "same", base, kDrawStateSame },
        { "material (and pass)", with([&](DrawState& s) { s.material = materialB; s.pass = 1; }), kDrawStateMaterial },
        { "pass (and lightmap)", with([](DrawState& s) { s.pass = 1; s.SetLightmapIndices(2, 0xFFFF); }), kDrawStatePass },
        { "lightmap index", with([](DrawState& s) { s.SetLightmapIndices(2, 0xFFFF); }), kDrawStateLightmap },
        { "dynamic lightmap index", with([](DrawState& s) { s.SetLightmapIndices(1, 0); }), kDrawStateLightmap },
        { "bit 15 (and lightmap)", with([](DrawState& s) { s.subShader |= kDrawStateOddNegativeScale; s.SetLightmapIndices(2, 0xFFFF); }), kDrawStateNegativeScale },
        { "bit 18 (and index)", with([](DrawState& s) { s.subShader = 3 | kDrawStateBit18; }), kDrawStateSubShaderBit18 },
        { "subshader index", with([](DrawState& s) { s.subShader = 3; }), kDrawStateSubShader },
        { "lod fade bit", with([](DrawState& s) { s.subShader |= kDrawStateLodFadeActive; }), kDrawStateSubShader },
        { "shader only", with([&](DrawState& s) { s.shader = shaderB; }), kDrawStateSame },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompareDrawState(base, c.other), c.expected);
    }
}
