// URL encoding and decoding of 1 MB of form text (words, spaces, punctuation and UTF-8
// letters), ours beside libcurl's escape and unescape of the same bytes.
#include "Benchmarks/Common/RatioReporter.h"
#include "ScriptApi/Web/UrlTranscoder.h"

#include <curl/curl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace urltranscoderbenchmarks_detail
{
namespace api = OrvexEngine;

std::vector<uint8_t> s_Plain;
// Each decoder is given its own encoder's output, since the two differ on spaces: libcurl writes
// %20 and its unescape leaves a plus sign as it is.
std::vector<uint8_t> s_OurEncoded;
std::string s_CurlEncoded;
CURL* s_Curl = nullptr;

void SetUp()
{
    // The words mix characters that need escaping with ones that do not, including a two-byte and
    // a three-byte UTF-8 letter. The 15 in the index below is the length of this array.
    const std::string words[] = { "player", "=", "ann", " ", "chips", "&", "1500", " ", "caf\xC3\xA9", "/", "table 7", "?", "a+b", "%", "\xE2\x99\xA0" };
    // A fixed seed gives the same text on every run, so times can be compared.
    uint32_t seed = 12345;
    while (s_Plain.size() < (1u << 20))
    {
        seed = seed * 1664525u + 1013904223u;
        // Takes the upper half of the seed, because the low bits of such a generator repeat after
        // short periods.
        const std::string& w = words[(seed >> 16) % 15];
        s_Plain.insert(s_Plain.end(), w.begin(), w.end());
    }
    // The last word may run up to 6 bytes past the end, so the text is cut to exactly 1 MB. The
    // cut can fall inside a word.
    s_Plain.resize(1u << 20);
    s_OurEncoded = api::UrlTranscoder::UrlEncode(s_Plain);
    s_Curl = curl_easy_init();
    // The length is passed because the vector has no terminating zero. The result belongs to
    // libcurl, so it is copied and then released with curl_free.
    char* escaped = curl_easy_escape(s_Curl, reinterpret_cast<const char*>(s_Plain.data()), int(s_Plain.size()));
    s_CurlEncoded = escaped;
    curl_free(escaped);
}

void TearDown()
{
    curl_easy_cleanup(s_Curl);
}

void BM_Encode_ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> out = api::UrlTranscoder::UrlEncode(s_Plain);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_Plain.size()));
}
BENCHMARK(BM_Encode_ours)->Unit(benchmark::kMillisecond);

void BM_Encode_peer(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Allocating and freeing the result is part of the measured time, as it is for the vector
        // in our version.
        char* out = curl_easy_escape(s_Curl, reinterpret_cast<const char*>(s_Plain.data()), int(s_Plain.size()));
        benchmark::DoNotOptimize(out);
        curl_free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_Plain.size()));
}
BENCHMARK(BM_Encode_peer)->Unit(benchmark::kMillisecond);

void BM_Decode_ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<uint8_t> out = api::UrlTranscoder::Decode(s_OurEncoded.data(), s_OurEncoded.size(), '%', '+');
        benchmark::DoNotOptimize(out.data());
    }
    // Counts decoded bytes, not the longer encoded input, so both decoders are rated on the same
    // amount of text.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_Plain.size()));
}
BENCHMARK(BM_Decode_ours)->Unit(benchmark::kMillisecond);

void BM_Decode_peer(benchmark::State& state)
{
    for (auto _ : state)
    {
        int length = 0;
        char* out = curl_easy_unescape(s_Curl, s_CurlEncoded.data(), int(s_CurlEncoded.size()), &length);
        benchmark::DoNotOptimize(out);
        curl_free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s_Plain.size()));
}
BENCHMARK(BM_Decode_peer)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster; target within 1.5x):\n");
    for (const char* name : { "Encode", "Decode" })
    {
        // The name is put together as, for example, BM_Encode_ours and has to match the registered
        // function exactly.
        const double ours = reporter.Time(std::string("BM_") + name + "_ours");
        const double peer = reporter.Time(std::string("BM_") + name + "_peer");
        if (ours > 0 && peer > 0)
            std::printf("%-8s %8.2f  (1 MB: ours %.3f ms, libcurl %.3f ms)\n", name, ours / peer, ours, peer);
    }
}
} // namespace urltranscoderbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &urltranscoderbenchmarks_detail::SetUp;
    options.afterRun = &urltranscoderbenchmarks_detail::TearDown;
    return RunBenchmarkProgram(argc, argv, urltranscoderbenchmarks_detail::PrintRatios, options);
}
