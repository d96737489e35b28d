// The web download over the engine's legacy request, answered by a stand-in web connection so
// that the test decides when the answer is done: completion in the first step, progress while it
// runs, cancellation before and during the request, and a missing runner.
#include "Game/UIFramework/Components/WebDownload.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/WebRequest/Testing/FakeWebConnection.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace webdownloadtests
{
using namespace gametest;

// It adds nothing to the base, because the tests only need a concrete script class whose instance
// can carry the download's coroutine.
struct DownloadRunner : OrvexEngine::MonoBehaviour
{
};

// Each fixture calls this, so the class is looked up first and registered only when the image does
// not have it yet.
ScriptClass* RunnerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "DownloadRunner"))
        return existing;
    return OrvexEngine::RegisterScriptClassOf<DownloadRunner>(image, "", "DownloadRunner", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
}

// One download with a runner to carry it and one prepared answer for whatever it requests. Members
// go in reverse order of declaration: the download first, then the fake connection, then the
// module and the scope it was built in. The completion callback captures this, so a fixture has to
// stay where it was constructed.
struct DownloadFixture
{
    GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    webrequesttest::FakeWebConnection web;
    OrvexEngine::MonoBehaviour* runner = nullptr;
    int completions = 0;
    std::shared_ptr<Game::WebDownload> download;

    explicit DownloadFixture(webrequesttest::FakeAnswer answer)
        : web([answer](const webrequesttest::FakeRequest&) { return answer; })
    {
        runner = scope.AddScript<OrvexEngine::MonoBehaviour>(RunnerClass());
        download = Game::WebDownload::Create("http://127.0.0.1:9/list", [this](Game::WebDownload&) { ++completions; });
    }

    // Every answer under way delivered, then one frame.
    void Frame()
    {
        // The answers are delivered before the frame, so the coroutine step run by that frame
        // already sees them.
        webrequesttest::PumpUntilSettled();
        scope.Frame(0.02);
    }
    // One frame while the answer waits at its hold: nothing is under way to wait for.
    void HeldFrame() { scope.Frame(0.02); }
};

// Cuts the text after four characters so the answer arrives in two chunks: "a,b,1234,S1#" becomes
// "a,b," and "1234,S1#". The text therefore needs at least four characters. A hold of 1 stops
// between the two chunks, and a hold of 0 stops before anything has arrived.
webrequesttest::FakeAnswer Body(const char* text, int holdBeforeChunk = -1)
{
    webrequesttest::FakeAnswer answer;
    answer.chunks = { std::string(text, 4), std::string(text + 4) };
    answer.holdBeforeChunk = holdBeforeChunk;
    return answer;
}
} // namespace webdownloadtests

using namespace webdownloadtests;

TEST(WebDownload, EndsWithTheBodyOnceAndKeepsTheProgressOfTheStepsBefore)
{
    DownloadFixture f(Body("a,b,1234,S1#", 1));
    f.download->Start(f.runner);
    // The first chunk is in once the answer waits before the second.
    ASSERT_TRUE(f.web.WaitUntilHeld());
    // Progress is only polled in a coroutine step, so a few frames may pass before the first chunk
    // shows. The limit makes a progress stuck at zero fail the checks below instead of looping on.
    for (int i = 0; i < 5 && f.download->GetProgress() == 0.0f; ++i)
        f.HeldFrame();
    EXPECT_EQ(f.completions, 0);
    EXPECT_FALSE(f.download->GetError().has_value());
    const float during = f.download->GetProgress();
    // Four of the twelve characters are in, so the progress lies strictly between its two ends.
    EXPECT_GT(during, 0.0f);
    EXPECT_LT(during, 1.0f);
    f.web.Release();
    for (int i = 0; i < 50 && f.completions == 0; ++i)
        f.Frame();
    ASSERT_EQ(f.completions, 1);
    EXPECT_EQ(f.download->GetBodyText().value_or(""), "a,b,1234,S1#");
    EXPECT_TRUE(f.download->GetError().value_or("").empty());
    EXPECT_EQ(f.download->GetProgress(), during) << "the step that sees the end does not poll the progress";
    // One more frame after the end shows that the callback is not called a second time.
    f.Frame();
    EXPECT_EQ(f.completions, 1);
}

// Both cases end in the same state, but they reach it on different steps: one inside Start itself,
// the other in the first frame after Cancel.
TEST(WebDownload, CancellationIsReportedThroughTheCallbackWithTheCancellationText)
{
    struct Case
    {
        const char* name;
        bool beforeStart;
    } cases[] = { { "cancelled before the start: seen in the first step", true }, { "cancelled while running", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The hold before chunk 0 keeps the whole body back, so no body text can exist when the
        // cancellation is seen.
        DownloadFixture f(Body("held body", 0));
        if (c.beforeStart)
            f.download->Cancel();
        f.download->Start(f.runner);
        if (!c.beforeStart)
        {
            ASSERT_TRUE(f.web.WaitUntilHeld());
            // A frame without a cancellation must leave the download running, otherwise the
            // completion counted below would prove nothing.
            f.HeldFrame();
            EXPECT_EQ(f.completions, 0);
            f.download->Cancel();
            f.HeldFrame();
        }
        EXPECT_EQ(f.completions, 1);
        EXPECT_EQ(f.download->GetError().value_or(""), GameLiterals::UIFramework::kDownloadCancelledError);
        EXPECT_FALSE(f.download->GetBodyText().has_value());
        // Finish has taken the request back, so the flag is down again once the callback has run.
        EXPECT_FALSE(f.download->IsCancelRequested());
        // The answer is let go only after the cancelled download has ended, to show that it causes
        // no second completion.
        f.web.Release();
        f.Frame();
        EXPECT_EQ(f.completions, 1);
    }
}

TEST(WebDownload, AFailedRequestEndsWithItsErrorAndAMissingRunnerFailsBeforeAnyRequest)
{
    webrequesttest::FakeAnswer refused;
    refused.errorNumber = 61;
    refused.errorText = "Connection refused";
    DownloadFixture f(refused);
    // The null runner comes first, while the request list is still empty, so the next check can
    // tell that nothing was sent. The same download is then started properly, which shows that the
    // failed start did not use it up.
    EXPECT_EQ(bindingstest::Catch([&] { f.download->Start(nullptr); }).className, "System.NullReferenceException");
    EXPECT_TRUE(f.web.Requests().empty());
    f.download->Start(f.runner);
    for (int i = 0; i < 50 && f.completions == 0; ++i)
        f.Frame();
    ASSERT_EQ(f.completions, 1);
    EXPECT_FALSE(f.download->GetError().value_or("").empty());
    // A failed request must be distinguishable from a cancelled one by its error text alone.
    EXPECT_NE(f.download->GetError().value_or(""), GameLiterals::UIFramework::kDownloadCancelledError);
}
