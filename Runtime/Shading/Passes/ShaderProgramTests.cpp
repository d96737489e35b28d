#include "Runtime/Shading/Passes/ShaderProgram.h"

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/GfxDevice/Testing/NullGfxDeviceBase.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/PassState.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// The keyword texts of every combination of six keywords, the empty one first.
std::vector<std::string> SixKeywordCombinations()
{
    std::vector<std::string> texts;
    for (int v = 0; v < 64; ++v)
    {
        std::string text;
        for (int k = 0; k < 6; ++k)
            if (v & (1 << k))
                text += (text.empty() ? "VC_K" : " VC_K") + std::to_string(k);
        texts.push_back(text);
    }
    return texts;
}

// A program of the 64 variants of SixKeywordCombinations, in that order, their programs made.
ShaderLab::Program* MakeSixKeywordProgram()
{
    const std::vector<std::string> texts = SixKeywordCombinations();
    std::vector<const char*> variants;
    for (const std::string& text : texts)
        variants.push_back(text.c_str());
    ShaderLab::Program* program = MakeProgram(variants);
    for (int i = 0; i < program->GetSubProgramCount(); ++i)
        program->GetSubProgram(i)->CreateGpuProgram();
    return program;
}

// A device whose program creation waits, once closed, until the test opens it again.
class GatedProgramDevice : public ProgramDevice
{
public:
    GatedProgramDevice() : ProgramDevice(kRendererNone) {}
    GpuProgram* CreateGpuProgram(int type, const GpuProgramSource& source, CreateGpuProgramOutput& output) override
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Waiting = !m_Open;
            m_Changed.notify_all();
            m_Changed.wait(lock, [this] { return m_Open; });
            m_Waiting = false;
        }
        return ProgramDevice::CreateGpuProgram(type, source, output);
    }
    void SetOpen(bool open)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Open = open;
        m_Changed.notify_all();
    }
    void WaitUntilACreationWaits()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Waiting; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Open = true;
    bool m_Waiting = false;
};

// A device whose program creations each wait, in the order they arrive, until the test lets that
// many through. Every program reports parameters of its own, as a device that reflects its
// programs does: four textures named after the creation.
class ReportingGatedDevice : public gfxtest::NullGfxDeviceBase
{
public:
    struct Made : GpuProgram
    {
        int creation = 0;
        ProgramParamLayout reported;
    };
    ReportingGatedDevice() { m_Renderer = kRendererOpenGLES3x; }
    GpuProgram* CreateGpuProgram(int, const GpuProgramSource&, CreateGpuProgramOutput& output) override
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const int creation = ++m_Arrived;
        handed.push_back(output.parameters);
        m_Changed.notify_all();
        m_Changed.wait(lock, [&] { return m_LetThrough >= creation; });
        Made* program = new Made();
        program->creation = creation;
        for (int k = 0; k < 4; ++k)
            program->reported.AddTextureParam(TextureName(creation, k).c_str(), k, k, 2, nullptr);
        output.params = &program->reported;
        return program;
    }
    void DestroyGpuProgram(GpuProgram* program) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        destroyed.push_back(static_cast<Made*>(program)->creation);
        delete program;
    }
    static std::string TextureName(int creation, int k) { return "_Made" + std::to_string(creation) + "Texture" + std::to_string(k); }
    void WaitUntilArrived(int count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Changed.wait(lock, [&] { return m_Arrived >= count; });
    }
    void LetThrough(int count)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_LetThrough = count;
        m_Changed.notify_all();
    }
    // Read once the creations are done.
    std::vector<ProgramParamLayout> handed;
    std::vector<int> destroyed;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    int m_Arrived = 0;
    int m_LetThrough = 0;
};

// A device that keeps the variants handed to it for destruction until it goes, so that what a
// removal of variants allocates can be read apart from what the variants free.
class KeepingReleasedDevice : public ProgramDevice
{
public:
    KeepingReleasedDevice() : ProgramDevice(kRendererNone) {}
    ~KeepingReleasedDevice() override
    {
        for (ShaderLab::SubProgram* subProgram : kept)
            ShaderLab::DestroySubProgram(subProgram);
    }
    void ReleaseSubProgram(ShaderLab::SubProgram* subProgram) override { kept.push_back(subProgram); }
    std::vector<ShaderLab::SubProgram*> kept;
};

size_t ShaderMemoryInUse() { return GetMemoryManager().GetAllocator(kMemShader)->GetAllocatedMemorySize(); }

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

// The cache is never more than half full: it grows to the smallest power of two of buckets (at
// least 32) that keeps its entries within half, and a removal of variants empties it back to 32.
TEST(ShaderProgram, TheCacheGrowsToStayAtMostHalfFullAndARemovalResetsItToThirtyTwoBuckets)
{
    ShaderDeviceScope scope;
    struct Case
    {
        int cached;
        size_t buckets;
    };
    const std::vector<std::string> texts = SixKeywordCombinations();
    for (const Case c : { Case{ 1, 32 }, Case{ 16, 32 }, Case{ 17, 64 }, Case{ 32, 64 }, Case{ 33, 128 }, Case{ 64, 128 } })
    {
        SCOPED_TRACE(c.cached);
        // The second variant's extra keyword costs 16: every request is answered by the first.
        ShaderLab::Program* program = MakeProgram({ "", "VC_GONE" });
        for (int i = 0; i < c.cached; ++i)
            EXPECT_EQ(program->FindSubProgram(Keywords(texts[static_cast<size_t>(i)].c_str()), nullptr, nullptr), program->GetSubProgram(0));
        EXPECT_EQ(program->GetCachedVariantCount(), static_cast<size_t>(c.cached));
        EXPECT_EQ(program->GetCacheBucketCount(), c.buckets);
        for (int i = 0; i < c.cached; ++i)
            EXPECT_EQ(program->FindSubProgram(Keywords(texts[static_cast<size_t>(i)].c_str()), nullptr, nullptr), program->GetSubProgram(0))
                << "still cached after growing";
        EXPECT_EQ(program->GetCachedVariantCount(), static_cast<size_t>(c.cached));
        dynamic_array<ShaderKeywordSet> gone(kMemTempAlloc);
        gone.push_back(Keywords("VC_GONE"));
        program->RemoveVariantsIn(gone);
        EXPECT_EQ(program->GetSubProgramCount(), 1);
        EXPECT_EQ(program->GetCachedVariantCount(), 0u);
        EXPECT_EQ(program->GetCacheBucketCount(), 32u);
        program->Release(kMemShader);
    }
}

// A removal empties the cache whether or not it takes a variant; every emptying keeps the table
// it replaces until the program goes, so one from an empty cache makes no table.
TEST(ShaderProgram, ARemovalEmptiesTheCacheAndFromAnEmptyCacheMakesNoTable)
{
    struct Case
    {
        const char* what;
        int cached;
        const char* removed;
        int variantsLeft;
        size_t cachedAfter;
        size_t bucketsAfter;
        bool tableMade;
    };
    const Case cases[] = {
        { "no variant matches, the cache holding entries", 17, "VC_NOT_A_VARIANT", 2, 0, 32, true },
        { "no variant matches, the cache empty", 0, "VC_NOT_A_VARIANT", 2, 0, 32, false },
        { "a variant goes, the cache empty", 0, "VC_GONE", 1, 0, 32, false },
        { "a variant goes, the cache holding entries", 17, "VC_GONE", 1, 0, 32, true },
    };
    const std::vector<std::string> texts = SixKeywordCombinations();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gfxtest::MainDeviceScope<KeepingReleasedDevice> scope;
        ShaderLab::Program* program = MakeProgram({ "", "VC_GONE" });
        for (int i = 0; i < c.cached; ++i)
            program->FindSubProgram(Keywords(texts[static_cast<size_t>(i)].c_str()), nullptr, nullptr);
        dynamic_array<ShaderKeywordSet> list(kMemTempAlloc);
        list.push_back(Keywords(c.removed));
        const size_t before = ShaderMemoryInUse();
        program->RemoveVariantsIn(list);
        const size_t after = ShaderMemoryInUse();
        EXPECT_EQ(program->GetSubProgramCount(), c.variantsLeft);
        EXPECT_EQ(program->GetCachedVariantCount(), c.cachedAfter);
        EXPECT_EQ(program->GetCacheBucketCount(), c.bucketsAfter);
        if (c.tableMade)
            EXPECT_GT(after, before) << "the emptied cache's new table";
        else
            EXPECT_EQ(after, before) << "no new table";
        for (int i = 0; i < c.cached; ++i)
            EXPECT_EQ(program->FindSubProgram(Keywords(texts[static_cast<size_t>(i)].c_str()), nullptr, nullptr), program->GetSubProgram(0));
        program->Release(kMemShader);
    }
}

// Render jobs look variants up side by side while others choose and cache new keyword sets, the
// cache growing from 32 buckets to 256 meanwhile: every look-up answers the variant its keywords
// choose, and each set is cached once. Requests 64-127 add a keyword no variant has, which costs
// nothing, so request r is answered by variant r % 64.
TEST(ShaderProgram, LookUpsBesideInsertionsAndGrowthAnswerTheVariantOfEverySet)
{
    ShaderDeviceScope scope;
    ShaderLab::Program* program = MakeSixKeywordProgram();
    const std::vector<std::string> texts = SixKeywordCombinations();
    std::vector<ShaderKeywordSet> requests;
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& text : texts)
            requests.push_back(Keywords((pass == 0 ? text : text + " VC_EXTRA").c_str()));
    const int count = static_cast<int>(requests.size());
    auto expected = [&](int r) { return program->GetSubProgram(r % 64); };

    std::atomic<int> cached{ 0 };
    std::atomic<bool> done{ false };
    std::atomic<int> wrong{ 0 };
    std::atomic<int> looked{ 0 };
    auto lookUp = [&](int r) {
        if (program->FindSubProgram(requests[static_cast<size_t>(r)], nullptr, nullptr) != expected(r))
            ++wrong;
        ++looked;
    };
    std::vector<std::thread> jobs;
    for (int j = 0; j < 3; ++j)
        jobs.emplace_back([&, j] {
            // Each job walks what is cached so far and the set just past it, which it may be first to insert.
            bool last = false;
            while (!last)
            {
                last = done.load(std::memory_order_acquire);
                const int upTo = std::min(cached.load(std::memory_order_acquire) + 1 + j, count);
                for (int r = 0; r < upTo; ++r)
                    lookUp(r);
            }
        });
    for (int r = 0; r < count; ++r)
    {
        lookUp(r);
        cached.store(r + 1, std::memory_order_release);
    }
    done.store(true, std::memory_order_release);
    for (std::thread& job : jobs)
        job.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << looked.load() << " look-ups";
    EXPECT_EQ(program->GetCachedVariantCount(), static_cast<size_t>(count));
    EXPECT_EQ(program->GetCacheBucketCount(), 256u);
    for (int r = 0; r < count; ++r)
        EXPECT_EQ(program->FindSubProgram(requests[static_cast<size_t>(r)], nullptr, nullptr), expected(r));
    program->Release(kMemShader);
}

// A variant's program is made with no lock of the cache held: while one job waits on the device
// making the program of the variant it chose, another job's choice of a different variant is
// answered and cached.
TEST(ShaderProgram, AVariantsProgramBeingMadeDoesNotHoldUpTheChoiceOfAnother)
{
    gfxtest::MainDeviceScope<GatedProgramDevice> scope;
    GatedProgramDevice& device = scope.device;
    ShaderLab::Program* program = MakeProgram({ "", "PA_A", "PA_B" });
    ShaderLab::SubProgram* variantA = program->GetSubProgram(1);
    ShaderLab::SubProgram* variantB = program->GetSubProgram(2);
    variantB->CreateGpuProgram();
    ASSERT_NE(variantB->GetGpuProgram(), nullptr);
    ASSERT_EQ(variantA->GetGpuProgram(), nullptr);

    device.SetOpen(false);
    ShaderLab::SubProgram* chosenA = nullptr;
    std::thread job([&] { chosenA = program->FindSubProgram(Keywords("PA_A"), nullptr, nullptr); });
    device.WaitUntilACreationWaits();
    // The job waits inside the device, in the middle of its choice.
    EXPECT_EQ(program->FindSubProgram(Keywords("PA_B"), nullptr, nullptr), variantB);
    EXPECT_EQ(program->GetCachedVariantCount(), 1u);
    device.SetOpen(true);
    job.join();
    EXPECT_EQ(chosenA, variantA);
    EXPECT_NE(variantA->GetGpuProgram(), nullptr);
    EXPECT_EQ(program->GetCachedVariantCount(), 2u);
    program->Release(kMemShader);
}

// Two jobs choose the same variant before its program exists, and both have the device make one,
// each handed a copy of the variant's loaded parameters. The first to finish publishes its program
// and the parameters the device reported with it; the second's program goes back to the device.
// Both jobs answer the variant with the first program, whose parameters the variant holds whole.
TEST(ShaderProgram, TwoJobsMakingTheSameVariantsProgramBothGetTheOneProgramAndItsParameters)
{
    gfxtest::MainDeviceScope<ReportingGatedDevice> scope;
    ReportingGatedDevice& device = scope.device;
    ShaderLab::Program* program = MakeProgram({ "", "PA_A" });
    ShaderLab::SubProgram* variantA = program->GetSubProgram(1);
    variantA->GetParameters().AddTextureParam("_LoadedTexture", 0, 0, 2, nullptr);
    ASSERT_EQ(variantA->GetGpuProgram(), nullptr);

    struct Answer
    {
        ShaderLab::SubProgram* variant = nullptr;
        const GpuProgram* program = nullptr;
        int32_t status = -1;
    };
    Answer first, second;
    auto choose = [&](Answer& answer) {
        answer.variant = program->FindSubProgram(Keywords("PA_A"), nullptr, &answer.status);
        answer.program = answer.variant != nullptr ? answer.variant->GetGpuProgram() : nullptr;
    };
    std::thread firstJob(choose, std::ref(first));
    device.WaitUntilArrived(1);
    std::thread secondJob(choose, std::ref(second));
    // Both jobs are inside the device now, the variant still without a program.
    device.WaitUntilArrived(2);
    device.LetThrough(1);
    firstJob.join();
    device.LetThrough(2);
    secondJob.join();

    const int32_t loaded = FastPropertyName::IndexOf("_LoadedTexture").index;
    ASSERT_EQ(device.handed.size(), 2u);
    for (const ProgramParamLayout& handed : device.handed)
    {
        ASSERT_EQ(handed.m_Textures.size(), 1u) << "each creation is handed the loaded parameters whole";
        EXPECT_EQ(handed.m_Textures[0].nameID, loaded);
    }
    const GpuProgram* made = variantA->GetGpuProgram();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<const ReportingGatedDevice::Made*>(made)->creation, 1);
    EXPECT_EQ(device.destroyed, std::vector<int>({ 2 })) << "the second creation's program went back";
    for (const Answer* answer : { &first, &second })
    {
        EXPECT_EQ(answer->variant, variantA);
        EXPECT_EQ(answer->program, made);
        EXPECT_EQ(answer->status, ShaderLab::kVariantUsable);
    }
    const ProgramParamLayout& parameters = variantA->GetParameters();
    ASSERT_EQ(parameters.m_Textures.size(), 4u) << "the first creation's reported parameters";
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(parameters.m_Textures[static_cast<size_t>(k)].nameID, FastPropertyName::IndexOf(ReportingGatedDevice::TextureName(1, k).c_str()).index);
        EXPECT_EQ(parameters.m_Textures[static_cast<size_t>(k)].index, k);
    }
    EXPECT_EQ(program->GetCachedVariantCount(), 1u);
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

// The device is handed the variant's parameters and channel map with its code and an empty list
// for the names the program reads; the names it reports join the pass's sorted list once each,
// though it made no parameters of its own (the variant then keeps those it was loaded with).
TEST(ShaderProgram, TheDeviceIsHandedTheVariantsParametersAndChannelMapAndTheNamesItReportsJoinThePass)
{
    ShaderDeviceScope scope(kRendererOpenGLES3x);
    const int32_t loadedTexture = FastPropertyName::IndexOf("_ProgramLoadedTexture").index;
    const int32_t alreadyUsed = FastPropertyName::IndexOf("_ProgramAlreadyUsed").index;
    const int32_t reportedA = FastPropertyName::IndexOf("_ProgramReportedA").index;
    const int32_t reportedB = FastPropertyName::IndexOf("_ProgramReportedB").index;
    dynamic_array<int32_t> used(kMemTempAlloc);
    ShaderLab::InsertSortedName(used, alreadyUsed);
    const char* code = "reads: _ProgramReportedB _ProgramAlreadyUsed _ProgramReportedA _ProgramReportedB";
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + std::strlen(code));
    ShaderLab::SubProgram variant(core::string("Test"), 0, bytes, &used, Keywords(""));
    variant.GetParameters().AddTextureParam("_ProgramLoadedTexture", 0, 0, 2, nullptr);
    variant.GetChannelMap()[0] = 3;
    variant.GetChannelMap()[2] = 5;
    variant.CreateGpuProgram();
    ASSERT_NE(variant.GetGpuProgram(), nullptr);

    ASSERT_EQ(scope.device.handed.size(), 1u);
    const ProgramDevice::Handed& handed = scope.device.handed[0];
    ASSERT_EQ(handed.parameters.m_Textures.size(), 1u);
    EXPECT_EQ(handed.parameters.m_Textures[0].nameID, loadedTexture);
    const std::vector<int32_t> channels(std::begin(handed.channelMap), std::end(handed.channelMap));
    EXPECT_EQ(channels, std::vector<int32_t>({ 3, -1, 5, -1, -1, -1, -1, -1 }));
    EXPECT_TRUE(handed.noNamesYet);

    std::vector<int32_t> expected = { alreadyUsed, reportedA, reportedB };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<int32_t>(used.begin(), used.end()), expected);
    ASSERT_EQ(variant.GetParameters().m_Textures.size(), 1u) << "the device made no parameters: the loaded ones stay";
    EXPECT_EQ(variant.GetParameters().m_Textures[0].nameID, loadedTexture);
}

// A device that goes takes its programs with it. A material drawn on one device, which then goes,
// is drawn on the next device with programs that device made from the variants' code, which stays
// with the variants for it; the first device got back every program it made.
TEST(ShaderProgram, AVariantDrawnAgainAfterItsDeviceWentHasAProgramOfTheNextDevice)
{
    Objects objects;
    Material* material = nullptr;
    {
        ShaderDeviceScope first(kRendererOpenGLES3x);
        Shader* shader = objects.MakeShader(
            ShaderWith("Test/TwoDevices", { { NormalPass("P", { Variant("", "vertex for two devices") }, { Variant("", "fragment for two devices") }) } }));
        ASSERT_TRUE(shader->IsSupported());
        material = objects.MakeMaterial(shader);
        material->SetPass(0, GetGlobalShaderContext(), 0);
        for (int stage : { 1, 2 })
        {
            SCOPED_TRACE(stage);
            ASSERT_NE(first.device.lastPass.subPrograms[stage], nullptr);
            EXPECT_TRUE(first.device.Holds(first.device.lastPass.subPrograms[stage]->GetGpuProgram()));
        }
        // The first device goes: its list runs as DestroyMainGfxDevice runs it.
        g_GfxDeviceDestroyingCallbacks.Invoke();
        EXPECT_TRUE(first.device.made.empty()) << "every program went back to the device that made it";
    }
    ShaderDeviceScope next(kRendererOpenGLES3x);
    material->SetPass(0, GetGlobalShaderContext(), 0);
    for (int stage : { 1, 2 })
    {
        SCOPED_TRACE(stage);
        const ShaderLab::SubProgram* drawn = next.device.lastPass.subPrograms[stage];
        ASSERT_NE(drawn, nullptr);
        EXPECT_TRUE(next.device.Holds(drawn->GetGpuProgram())) << "the program applied is the next device's own";
    }
    EXPECT_EQ(std::count(next.device.sources.begin(), next.device.sources.end(), std::string("vertex for two devices")), 1);
    EXPECT_EQ(std::count(next.device.sources.begin(), next.device.sources.end(), std::string("fragment for two devices")), 1);
}

// The stages' values for a recording device: one buffer, each chosen stage's values from a
// 16-byte boundary and exactly what that stage alone would write, found from the draw's sheet
// and the global one; stages without a program have no entries.
TEST(StageParameterBuffers, EachChosenStageHasItsOwnValuesInOneBuffer)
{
    const dynamic_array<uint8_t> code(kMemTempAlloc);
    ShaderLab::SubProgram vertex(core::string("vertex"), 0, code, nullptr, Keywords(""));
    ShaderLab::SubProgram fragment(core::string("fragment"), 0, code, nullptr, Keywords(""));
    vertex.GetParameters().AddValueParam("_StageScale", 0, 0, kShaderParamFloat, 1, -1, nullptr);
    fragment.GetParameters().AddValueParam("_StageTint", 0, 0, kShaderParamFloat, 4, -1, nullptr);
    ShaderPropertySheet sheet(kMemTempAlloc), global(kMemTempAlloc);
    sheet.SetFloat(FastPropertyName::IndexOf("_StageScale"), 2.5f);
    const float tint[4] = { 1.0f, 2.0f, 3.0f, 4.0f };
    global.SetVector(FastPropertyName::IndexOf("_StageTint"), tint);

    auto prepare = [&](bool withVertex, bool withFragment, ShaderLab::StageParameterBuffers& out) {
        ShaderLab::SubProgram* selected[ShaderLab::kStageCount] = {};
        selected[1] = withVertex ? &vertex : nullptr;
        selected[2] = withFragment ? &fragment : nullptr;
        ShaderLab::PrepareStageParameterBuffers(selected, &sheet, &global, out);
    };
    auto contains = [](const uint8_t* begin, const uint8_t* end, const void* value, size_t size) {
        return std::search(begin, end, static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size) != end;
    };
    ShaderLab::StageParameterBuffers both, vertexOnly, fragmentOnly;
    prepare(true, true, both);
    prepare(true, false, vertexOnly);
    prepare(false, true, fragmentOnly);
    for (int s : { 0, 3, 4, 5 })
    {
        EXPECT_EQ(both.values[s], nullptr);
        EXPECT_EQ(both.parameters[s], nullptr);
    }
    ASSERT_NE(both.values[1], nullptr);
    ASSERT_NE(both.values[2], nullptr);
    EXPECT_EQ(both.parameters[1], &vertex.GetParameters());
    EXPECT_EQ(both.parameters[2], &fragment.GetParameters());
    const uint8_t* begin = both.buffer.data();
    const uint8_t* end = begin + both.buffer.size();
    EXPECT_EQ(both.values[1], begin);
    EXPECT_GT(both.values[2], both.values[1]);
    EXPECT_LT(both.values[2], end);
    EXPECT_EQ((both.values[2] - begin) % 16, 0);

    const std::vector<uint8_t> fragmentAlone(fragmentOnly.values[2], static_cast<const uint8_t*>(fragmentOnly.buffer.data()) + fragmentOnly.buffer.size());
    EXPECT_EQ(std::vector<uint8_t>(both.values[2], end), fragmentAlone);
    const std::vector<uint8_t> vertexAlone(vertexOnly.values[1], static_cast<const uint8_t*>(vertexOnly.buffer.data()) + vertexOnly.buffer.size());
    ASSERT_LE(vertexAlone.size(), static_cast<size_t>(both.values[2] - both.values[1]));
    EXPECT_EQ(std::vector<uint8_t>(both.values[1], both.values[1] + vertexAlone.size()), vertexAlone);
    const float scale = 2.5f;
    EXPECT_TRUE(contains(both.values[1], both.values[2], &scale, sizeof(scale))) << "the draw's value in the vertex stage";
    EXPECT_TRUE(contains(both.values[2], end, tint, sizeof(tint))) << "the global value in the fragment stage";
    EXPECT_FALSE(contains(both.values[2], end, &scale, sizeof(scale)));
}
