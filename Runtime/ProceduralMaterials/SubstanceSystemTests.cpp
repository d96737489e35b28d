// The generation system and its thread: requests folded into a waiting command, results of at
// most 40 materials per update, results of a destroyed material freed, the CPU fence after the
// last uploads, loading that waits for generation, and the kit's errors reported on the main
// thread.
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/ProceduralMaterials/Testing/ProceduralTestSupport.h"
#include "Runtime/SceneManager/AsyncOperation.h"
#include "Runtime/SceneManager/PreloadManager.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace substancesystem_tests
{
using namespace proceduraltest;

// A device that counts its CPU fences; the generation thread waits on them.
class FencingDevice : public texturetest::UploadRecordingDevice
{
public:
    // Fences are numbered from 1 in the order they are added, so a waited value still at 0 matches
    // none of them.
    CPUFence AddCpuFence() override { return CPUFence(++added); }
    // Keeps the number of the latest fence waited for, not a count. It is atomic because the
    // generation thread writes it while the test reads it.
    void WaitForCpuFence(CPUFence fence) override { waited.store(int32_t(fence)); }
    std::atomic<int32_t> added{ 0 };
    std::atomic<int32_t> waited{ 0 };
};

// Installs the counting device as the main device for the scope's lifetime. The device is declared
// before m_Previous, so it is fully built when the constructor body installs it, and it is handed
// back before it is destroyed.
class FencingDeviceScope
{
public:
    FencingDeviceScope() : m_Previous(GetMainGfxDevice()) { SetMainGfxDevice(&device); }
    ~FencingDeviceScope() { gfxtest::GiveBackMainDevice(&device, m_Previous); }
    FencingDevice device;

private:
    GfxDevice* m_Previous;
};

// Member order is the teardown rule. Members are destroyed in reverse, so the objects go while the
// system still exists, then SystemScope waits for the remaining work while the fencing device is
// still installed.
class SubstanceSystemFixture : public testing::Test
{
protected:
    texturetest::TextureDeviceScope caps;
    FencingDeviceScope device;
    SystemScope scope;
    Objects objects;
};

TEST_F(SubstanceSystemFixture, ASecondRequestRefreshesTheWaitingCommand)
{
    ProceduralMaterial* material = objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, AtLoad, 0, FlatInputs());
    scope.system.WaitForAll();
    ASSERT_NE(nullptr, material->GetData().GetKitHandle());
    material->Regenerate();
    ASSERT_EQ(1u, scope.system.GetIncoming().Size());
    const float blue[4] = { 0, 0, 1, 1 };
    material->SetInput("colour", blue, 0);
    material->Regenerate();
    ASSERT_EQ(1u, scope.system.GetIncoming().Size());
    // The reference points into the incoming list, so it is read before WaitForAll lets the list
    // be consumed.
    const SubstanceCommand& command = scope.system.GetIncoming()[0];
    EXPECT_EQ(SubstanceCommand::kGenerate, command.kind);
    // Input 2 of FlatInputs is the colour and its component 2 is blue, which was 0 before
    // SetInput. Finding 1 here shows that the second request refreshed the waiting snapshot.
    EXPECT_EQ(1.0f, command.first.snapshot->m_Inputs[2].value.scalar[2]);
    EXPECT_EQ(1, scope.system.GetPendingCommands());
    scope.system.WaitForAll();
    // Blue (0, 0, 1, 1) gives the bytes 00 00 FF FF for the first RGBA32 pixel, so the job ran
    // with the refreshed colour and not with the yellow of FlatInputs.
    EXPECT_EQ(0, std::memcmp(device.device.uploads.back().bytes.data(), "\x00\x00\xFF\xFF", 4));
}

TEST_F(SubstanceSystemFixture, ResultsOfFortyOneMaterialsApplyOverTwoUpdates)
{
    const int64_t blocks = SubstanceSystem::GetLiveKitBlocks();
    // Results for materials that are gone: their buffers are freed when they are applied.
    for (int32_t m = 0; m < 41; ++m)
    {
        SubstanceCommand result;
        result.kind = SubstanceCommand::kResult;
        // Gives 41 different material numbers, 1000001 to 1000081, so each result counts as a
        // material of its own against the limit per update.
        result.first.number = 1000001 + 2 * m;
        result.value = 7;
        // Allocated through the kit's allocator so that the live block count rises with each
        // result; its return to the starting value further down shows that every buffer was freed.
        result.second.result.pixels = SubstanceSystem::OnMalloc(64, 16);
        scope.system.PostToMain(result, true);
    }
    const int32_t fences = device.device.added.load();
    scope.system.Update(false);
    EXPECT_EQ(1u, scope.system.GetResultsToApplyCount());
    EXPECT_EQ(1, scope.system.GetPendingResults());
    EXPECT_EQ(fences, device.device.added.load()); // no fence while results wait
    scope.system.Update(false);
    EXPECT_EQ(0u, scope.system.GetResultsToApplyCount());
    EXPECT_EQ(0, scope.system.GetPendingResults());
    EXPECT_EQ(fences + 1, device.device.added.load());
    EXPECT_EQ(blocks, SubstanceSystem::GetLiveKitBlocks());
    scope.system.WaitForAll();
}

TEST_F(SubstanceSystemFixture, AMaterialDestroyedWhileItsJobRunsHasItsResultsFreed)
{
    // Taken before the material exists, so the closing comparison covers kit blocks from both of
    // its generations.
    const int64_t blocks = SubstanceSystem::GetLiveKitBlocks();
    ProceduralTexture* texture = objects.Texture(10);
    ProceduralMaterial* material = objects.Material(objects.Archive(PackageOf({ FlatGraph("Flat", 1, 1, 0, 1, 8) })), { texture }, AtLoad, 0, FlatInputs());
    scope.system.WaitForAll();
    const size_t uploads = device.device.uploads.size();
    material->Regenerate();
    scope.system.Update(false); // the job goes to the thread
    // From here the material pointer is dangling. The upload count was read after the first
    // generation, so it would rise if the second job's result were still applied.
    DestroyObjectHighLevel(material, true);
    scope.system.WaitForAll();
    EXPECT_EQ(uploads, device.device.uploads.size());
    EXPECT_EQ(0, scope.system.GetPendingResults());
    EXPECT_EQ(blocks, SubstanceSystem::GetLiveKitBlocks());
}

TEST_F(SubstanceSystemFixture, WaitForAllEndsAfterTheThreadWaitedForTheLastUploadsFence)
{
    objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, AtLoad, 0, FlatInputs());
    objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, AtLoad, 0, FlatInputs());
    scope.system.WaitForAll();
    EXPECT_FALSE(scope.system.HasPendingWork());
    EXPECT_GT(device.device.added.load(), 0);
    // Fence numbers run upward, so equality means that the thread's last wait was for the newest
    // fence, not merely that it waited at some time.
    EXPECT_EQ(device.device.added.load(), device.device.waited.load());
    EXPECT_EQ(0, scope.system.GetPendingFences());
}

// A load performed on the preload thread counts in the system's loading counter, and its
// main-thread step waits, frame after frame, until generation is no longer busy.
TEST_F(SubstanceSystemFixture, ALoadIsCountedAndCompletesOnlyOnceGenerationIsDone)
{
    PersistentTestScope persistent;
    const ProceduralGenerationHooks saved = GetProceduralGenerationHooks();
    // First without the generation step: its results then stay pending for certain.
    ProceduralGenerationHooks hooks;
    hooks.hasPendingWork = &HasPendingProceduralWork;
    hooks.incrementLoadingCounter = &CountProceduralLoad;
    SetProceduralGenerationHooks(hooks);
    ProceduralTexture* texture = objects.Texture(10);
    objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { texture }, AtLoad, 0, FlatInputs());
    ASSERT_TRUE(scope.system.HasPendingWork());
    EXPECT_EQ(0, scope.system.GetLoadingCount());

    PreloadManager manager;
    LoadOperation* load = new LoadOperation();
    manager.AddToQueue(load);
    // The preload thread performs the load while this loop steps the manager. The sleeps give it
    // time, and the limit of 2000 frames turns a hang into a failed assertion.
    for (int frame = 0; frame < 2000 && load->GetState() != PreloadManagerOperation::kPerformed; ++frame)
    {
        manager.UpdatePreloadingSingleStep(PreloadManager::kNormalFrame, 4);
        SleepSeconds(0.001);
    }
    ASSERT_EQ(PreloadManagerOperation::kPerformed, load->GetState());
    EXPECT_EQ(1, scope.system.GetLoadingCount());
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(manager.UpdatePreloadingSingleStep(PreloadManager::kNormalFrame, 4));
    EXPECT_EQ(PreloadManagerOperation::kPerformed, load->GetState()) << "completed while generation was busy";
    EXPECT_FALSE(load->IsDone());

    // The loading manager's steps run the generation while it is pending, then complete the load.
    hooks.update = &StepProceduralGeneration;
    SetProceduralGenerationHooks(hooks);
    for (int step = 0; step < 100000 && !load->IsDone(); ++step)
    {
        manager.UpdatePreloadingSingleStep(PreloadManager::kNormalFrame, 4);
        SleepSeconds(0.0001);
    }
    EXPECT_TRUE(load->IsDone());
    EXPECT_FALSE(scope.system.HasPendingWork());
    EXPECT_EQ(kUploadGenerated, texture->GetUploadState());
    load->Release();
    manager.Stop();
    SetProceduralGenerationHooks(saved);
}

TEST_F(SubstanceSystemFixture, KitErrorsAreLoggedOnTheMainThreadWithTheMaterial)
{
    ProceduralMaterial* material = objects.Material(objects.Archive(PackageOf({ FlatGraph() })), { objects.Texture(10) }, OnDemand, 0, FlatInputs());
    struct Case
    {
        int32_t material;
        const char* text;
        int32_t context;
    };
    // The second case uses a number that belongs to no object, so the message names INVALID and
    // the log context falls back to 0 rather than to the unknown number.
    const Case cases[] = {
        { material->GetInstanceID(), "Failed to start substance computation Material(Procedural) Error Code (7)", material->GetInstanceID() },
        { 1234567, "Failed to start substance computation Material(INVALID) Error Code (7)", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        LogCapture log;
        scope.system.PostError(c.material, 7, "Failed to start substance computation");
        // PostError only queues the error: nothing is logged until the update on the main thread.
        EXPECT_EQ(0u, log.Count("Error Code"));
        scope.system.Update(false);
        ASSERT_EQ(1u, log.Count(c.text));
        for (const CapturedLog& entry : log.Entries())
            if (entry.message == c.text)
            {
                EXPECT_EQ(c.context, entry.instanceID);
            }
    }
}

TEST_F(SubstanceSystemFixture, CommandListsKeepSmallStorage)
{
    SubstanceCommandList list;
    for (int i = 0; i < 5; ++i)
        list.Append(SubstanceCommand());
    EXPECT_EQ(8u, list.Capacity());
    list.Clear();
    EXPECT_EQ(8u, list.Capacity());
    for (int i = 0; i < 33; ++i)
        list.Append(SubstanceCommand());
    // Appending past 32 entries moves the storage to 64, and Clear then frees it entirely, while
    // the 8 slots of the first round survived Clear. A large burst thus does not keep its memory.
    EXPECT_EQ(64u, list.Capacity());
    list.Clear();
    EXPECT_EQ(0u, list.Capacity());
}
} // namespace substancesystem_tests
