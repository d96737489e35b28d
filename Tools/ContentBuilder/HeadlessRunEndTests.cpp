// The end of a headless run: what the run started on a thread of its own and still had work for,
// the cloud services' worker (the dispatcher lists the event archive as soon as the first scene
// is in), must be gone once the run has ended. A worker still running after it meets the
// process's exit, with the file system and the allocators it uses torn down under it.
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/ThreadNames.h"
#include "Tools/ContentBuilder/Testing/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <string>

// A run whose cloud services started (the connect client starts its analytics handler when the
// first scene is in) ends with the cloud services' worker joined. The job system's workers, which
// carry the same name, stay: the engine stays started for the process.
TEST(HeadlessPlayerRunEnd, TheRunsEndLeavesNoCloudServicesWorkerRunning)
{
    HEADLESS_PLAYER_REQUIRE_RUN();
    headlessplayer::Bundle bundle;
    std::string error;
    {
        LogCapture quiet;
        ASSERT_TRUE(bundle.Build(std::string("camera \"Main Camera\" clear=solid background=0,0,0,1 depth=-1 position=0,0,-3 tag=MainCamera\n"), &error))
            << error;
    }
    LogCapture log;
    headlessplayer::Launch(bundle.Path());
    headlessplayer::Frames(3);
    const OrvexEngine::CloudWebService::CloudServiceHandler* handler = GetCloudServiceHandler(OrvexEngine::CloudWebService::kCloudServiceAnalytics);
    ASSERT_TRUE(handler != nullptr && handler->IsStarted()) << "the run's cloud services did not start";
    const size_t during = CountThreadsNamed("Worker Thread");
    ASSERT_GE(during, 1u);
    headlessplayer::EndRun();
    EXPECT_EQ(nullptr, GetCloudWebServicesManager());
    EXPECT_EQ(during - 1, CountThreadsNamed("Worker Thread")) << "the cloud services' worker outlived the run";
}
