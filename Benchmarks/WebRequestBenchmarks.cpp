// Web requests: 200 GETs of 64 KiB from the local HTTP server, 16 in flight, through
// OrvexWebRequest (steps on the background worker's 16 threads, the shell's connection over
// libcurl, completions on the main thread), beside libcurl's multi interface with 16 transfers
// in flight on one thread. Both talk to the same server; wall time per batch of 200.
#include "Benchmarks/Common/RatioReporter.h"

#include "Classes/OrvexAppController.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/WebRequest/OrvexWebRequest.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace webrequestbenchmarks_detail
{
constexpr int kRequests = 200;
// Only the libcurl side reads this. The other side's limit comes from the background worker, so
// changing the value here alone makes the two runs unequal.
constexpr int kInFlight = 16;
constexpr size_t kBodyBytes = 64 * 1024;

// Start creates the server and Stop deletes it. BodyUrl dereferences the pointer unchecked, so the
// benchmarks may run only between the two.
testing_http::HttpFixture* s_Server = nullptr;

std::string BodyUrl()
{
    return s_Server->Url("/bytes/" + std::to_string(kBodyBytes));
}

void OrvexWebRequests(benchmark::State& state)
{
    const std::string url = BodyUrl();
    for (auto _ : state)
    {
        // The background worker runs 16 requests at once; the rest wait in its queue.
        std::vector<OrvexWebRequest*> requests;
        // Kept beside the requests at the same index, so that the size check and the release below
        // can reach each buffer.
        std::vector<DownloadHandlerBuffer*> buffers;
        for (int i = 0; i < kRequests; ++i)
        {
            OrvexWebRequest* request = CreateWebRequest();
            DownloadHandlerBuffer* buffer = new DownloadHandlerBuffer();
            request->SetUrl(url.c_str());
            request->SetDownloadHandler(buffer);
            request->Begin();
            requests.push_back(request);
            buffers.push_back(buffer);
        }
        // Completions run on the main thread, so the waiting thread has to run them itself.
        // Waiting on one request also serves the others, and a request that is already done costs
        // just one check.
        for (OrvexWebRequest* request : requests)
            while (!request->IsDone())
            {
                GetBackgroundWorker().RunMainThreadCallbacks();
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        // Size and error are read before the references are dropped. A failure does not leave the
        // loop, so the rest of the batch is still released.
        for (int i = 0; i < kRequests; ++i)
        {
            if (buffers[i]->GetDataSize() != kBodyBytes || requests[i]->GetErrorCode() != kWebErrorOK)
                state.SkipWithError("a request failed");
            buffers[i]->Release();
            requests[i]->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// libcurl may deliver one body in many pieces, without a terminating zero, hence the append by
// length. Returning any count other than the one received would make it abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

void CurlMulti(benchmark::State& state)
{
    const std::string url = BodyUrl();
    for (auto _ : state)
    {
        CURLM* multi = curl_multi_init();
        // Sized in full up front because each transfer keeps a pointer to its own string; growing
        // the vector later would move the strings under running transfers.
        std::vector<std::string> bodies(kRequests);
        int started = 0, finished = 0, running = 0;
        // The current value of started picks the body's slot, so it may be incremented only after
        // the handle is set up.
        auto add = [&] {
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &AppendBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bodies[started]);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_multi_add_handle(multi, easy);
            ++started;
        };
        while (started < kInFlight)
            add();
        while (finished < kRequests)
        {
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE)
                {
                    curl_multi_remove_handle(multi, message->easy_handle);
                    curl_easy_cleanup(message->easy_handle);
                    ++finished;
                    // Each finished transfer makes room for one new one, which holds 16 in flight
                    // until the 184th finish starts the 200th; the remaining 16 then drain. Failed
                    // transfers count as finished too, and the size check after the loop catches a
                    // short body.
                    if (started < kRequests)
                        add();
                }
            // Sleeps until a socket is ready or 100 ms pass, instead of spinning on
            // curl_multi_perform; skipped after the last transfer, when nothing is left to wait
            // for.
            if (finished < kRequests)
                curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        curl_multi_cleanup(multi);
        for (const std::string& body : bodies)
            if (body.size() != kBodyBytes)
                state.SkipWithError("a transfer failed");
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void Start()
{
    // libcurl's global setup comes first, before anything here creates a handle or starts web
    // requests.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    s_Server = new testing_http::HttpFixture();
    // Fills just the web connection and transport tables, the part of the shell that these
    // requests need.
    InstallWebConnectionCalls();
    InitializeWebRequestModule();
}

void Stop()
{
    // The module is shut down while the server still exists, so it does not outlive the server it
    // talks to.
    CleanupWebRequestModule();
    delete s_Server;
    s_Server = nullptr;
}

void PrintRatios(const RatioReporter& reporter)
{
    // Google Benchmark appends "/real_time" to names registered with UseRealTime, so the lookup
    // must include it.
    const double ours = reporter.Time("Get200x64KiB/orvexwebrequest/real_time");
    const double peer = reporter.Time("Get200x64KiB/curlmulti/real_time");
    if (ours > 0 && peer > 0)
        std::printf("\n200 GETs of 64 KiB, 16 in flight: OrvexWebRequest %.1f ms, libcurl multi %.1f ms, ratio (target within 1.5): %.2f\n",
                    ours, peer, ours / peer);
}
} // namespace webrequestbenchmarks_detail

using namespace webrequestbenchmarks_detail;

// Wall time is the fair measure because the main thread mostly sleeps while other threads do the
// work; its CPU time would leave most of that out.
BENCHMARK(OrvexWebRequests)->Name("Get200x64KiB/orvexwebrequest")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CurlMulti)->Name("Get200x64KiB/curlmulti")->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &Start;
    options.afterRun = &Stop;
    return RunBenchmarkProgram(argc, argv, &PrintRatios, options);
}
