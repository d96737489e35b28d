#include "Runtime/Shading/Passes/ShaderProgram.h"

#include "Runtime/Shading/Passes/PassState.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

namespace shaderprogramtests_detail
{
using namespace shadertest;

// A program of variants for the keyword texts, their code from the table (none: "").
ShaderLab::Program* MakeProgram(const std::vector<const char*>& variants, const std::vector<const char*>& codes = {})
{
    static dynamic_array<int32_t> s_UsedNames(kMemShader);
    ShaderLab::Program* program = ORVEX_NEW(ShaderLab::Program, kMemShader)(static_cast<int32_t>(variants.size()), 1);
    for (size_t i = 0; i < variants.size(); ++i)
    {
        const char* code = i < codes.size() ? codes[i] : "";
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + std::strlen(code));
        program->AddSubProgram(ORVEX_NEW(ShaderLab::SubProgram, kMemShader)(core::string("Test"), 0, bytes, &s_UsedNames, Keywords(variants[i])));
    }
    return program;
}
} // namespace shaderprogramtests_detail

using namespace shaderprogramtests_detail;

TEST(ShaderProgram, TheBestVariantMatchesMostKeywordsAndEachExtraOneCostsSixteen)
{
    ShaderDeviceScope scope;
    struct Case
    {
        const char* what;
        std::vector<const char*> variants;
        const char* requested;
        int expected;
    };
    const Case cases[] = {
        { "the exact set wins", { "", "PA_A", "PA_A PA_B" }, "PA_A PA_B", 2 },
        { "missing keywords cost nothing, extra ones 16", { "", "PA_A PA_C" }, "PA_A PA_B", 0 },
        { "equal scores: the first added", { "PA_A", "PA_B" }, "PA_A PA_B", 0 },
        { "a variant with extras is still taken when it is the only one", { "PA_C PA_D" }, "", 0 },
        { "no variants", {}, "PA_A", -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderLab::Program* program = MakeProgram(c.variants);
        EXPECT_EQ(program->FindBestMatch(Keywords(c.requested)), c.expected);
        program->Release(kMemShader);
    }
}

TEST(ShaderProgram, ChoicesAreCachedAndARemovalEmptiesTheCache)
{
    ShaderDeviceScope scope;
    ShaderLab::Program* program = MakeProgram({ "", "PA_A" });
    int32_t status = -1;
    ShaderLab::SubProgram* chosen = program->FindSubProgram(Keywords("PA_A"), nullptr, &status);
    EXPECT_EQ(status, ShaderLab::kVariantUsable);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetKeywords(), Keywords("PA_A"));
    EXPECT_NE(chosen->GetGpuProgram(), nullptr) << "the GPU program is made when a variant is first chosen";
    EXPECT_EQ(program->GetCachedVariantCount(), 1u);
    EXPECT_EQ(program->FindSubProgram(Keywords("PA_A"), nullptr, &status), chosen);
    dynamic_array<ShaderKeywordSet> list(kMemTempAlloc);
    list.push_back(Keywords("PA_A"));
    EXPECT_TRUE(program->HasVariantIn(list));
    program->RemoveVariantsIn(list);
    EXPECT_EQ(program->GetCachedVariantCount(), 0u);
    EXPECT_EQ(program->GetSubProgramCount(), 1);
    EXPECT_EQ(program->FindSubProgram(Keywords("PA_A"), nullptr, &status)->GetKeywords(), Keywords(""));
    program->Release(kMemShader);
}

TEST(ShaderProgram, ARefusedVariantIsListedAndOnlyTheNullDeviceNeverRefuses)
{
    struct Case
    {
        RendererKind renderer;
        bool refused;
    };
    for (const Case c : { Case{ kRendererOpenGLES3x, true }, Case{ kRendererNone, false } })
    {
        SCOPED_TRACE(c.renderer);
        ShaderDeviceScope scope(c.renderer);
        ShaderLab::Program* program = MakeProgram({ "PA_A" }, { "unsupported" });
        ShaderKeywordSet refused;
        int32_t status = -1;
        ShaderLab::SubProgram* chosen = program->FindSubProgram(Keywords("PA_A PA_B"), &refused, &status);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(status, c.refused ? ShaderLab::kVariantUnsupported : ShaderLab::kVariantUsable);
        if (c.refused)
        {
            EXPECT_EQ(refused, Keywords("PA_A"));
            EXPECT_EQ(program->GetCachedVariantCount(), 0u) << "a refusal is not cached";
            // Listed now, the only variant is skipped: the absence is answered and cached.
            EXPECT_EQ(program->FindSubProgram(Keywords("PA_A"), nullptr, &status), nullptr);
            EXPECT_EQ(status, ShaderLab::kVariantUsable);
            EXPECT_EQ(program->GetCachedVariantCount(), 1u);
        }
        program->Release(kMemShader);
    }
}

TEST(ShaderProgram, AProgramWithoutVariantsMarksItsPassUnsupportedAndIsNotKept)
{
    ShaderDeviceScope scope;
    ShaderLab::PassState state;
    ShaderLab::Program* empty = MakeProgram({});
    state.SetStageProgram(1, empty);
    EXPECT_TRUE(state.IsUnsupported());
    EXPECT_EQ(state.GetProgram(1), nullptr);
    EXPECT_EQ(empty->GetRefCount(), 1) << "no reference was taken";
    empty->Release(kMemShader);
    ShaderLab::Program* shadows = MakeProgram({ "SHADOWS_DEPTH" });
    state.SetStageProgram(2, shadows);
    EXPECT_EQ(shadows->GetRefCount(), 2);
    EXPECT_TRUE(shadows->HasShadowKeywords());
    shadows->Release(kMemShader);
}
