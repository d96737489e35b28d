// The game's JSON codec beside RapidJSON on the same 100 KB document, in one run: JsonCodec's
// read into its plain values against RapidJSON's DOM parse, and its writer against RapidJSON's
// writer of that DOM, both in MB/s of the document's text (target within 4x).
#include "Benchmarks/Common/RatioReporter.h"
#include "Game/UIFramework/Components/JsonCodec.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <string>

namespace gamejsonbenchmarks_detail
{
using namespace Game;

// A lobby-like reply: rows of tables with numbers, words, short texts (some escaped) and a
// nested list each, about 100 KB of text.
std::string MakeDocument()
{
    std::string text = "{\"cmd\":\"tableList\",\"zone\":\"Poker\",\"rows\":[";
    // The size is tested before a row is added, so the text passes 102400 bytes by less than one
    // row and the closing brackets. Row 7 has players 7, locked false, minBuyIn 1007.5, blinds
    // [7,14] and server game3.
    for (int i = 0; text.size() < 100 * 1024; ++i)
    {
        // The comma goes before every row but the first, so the array has no trailing comma, which
        // JSON forbids.
        if (i > 0)
            text += ',';
        // The doubled escaping leaves \" in the text itself, so the readers have to unescape each
        // name and the writers to escape it again.
        text += "{\"t\":" + std::to_string(i) + ",\"name\":\"Table " + std::to_string(i) + " \\\"high\\\" stakes\"";
        text += ",\"players\":" + std::to_string(i % 10) + ",\"seats\":9,\"locked\":" + (i % 3 == 0 ? "true" : "false");
        text += ",\"minBuyIn\":" + std::to_string(1000 + i) + ".5,\"owner\":null,\"blinds\":[" + std::to_string(i % 50) + "," +
                std::to_string(2 * (i % 50)) + "],\"server\":\"game" + std::to_string(i % 4) + ".example.net:9339\"}";
    }
    text += "]}";
    return text;
}

const std::string& Document()
{
    // Built once and shared, so both codecs work on the same bytes and the size used for the
    // throughput stays fixed.
    static const std::string text = MakeDocument();
    return text;
}

void BM_Decode_ours(benchmark::State& state)
{
    // Fetched before the loop, which keeps the making of the text out of the timing.
    const std::string& text = Document();
    for (auto _ : state)
    {
        // The value is destroyed at the end of each iteration, so freeing it is timed too, as it
        // is for the DOM of the peer.
        JsonValue value = JsonCodec::DecodeText(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Decode_ours);

void BM_Decode_peer(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Decode_peer);

void BM_Encode_ours(benchmark::State& state)
{
    // Decoded once outside the loop, so only the writing is timed.
    const JsonValue value = JsonCodec::DecodeText(Document());
    for (auto _ : state)
    {
        std::optional<std::string> text = JsonCodec::EncodeValue(value);
        benchmark::DoNotOptimize(text);
    }
    // The count is the source text's size, not that of the text written. The peer uses the same
    // figure, so the two rates compare by time alone even if the outputs differ in length.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_Encode_ours);

void BM_Encode_peer(benchmark::State& state)
{
    rapidjson::Document document;
    document.Parse(Document().data(), Document().size());
    for (auto _ : state)
    {
        // A new buffer for each iteration, so its growth is timed, just as EncodeValue hands back
        // a new string each time.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Document().size()));
}
BENCHMARK(BM_Encode_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster; %zu bytes of text):\n", Document().size());
    // Each row holds a label and the two registered names, which must match the function names
    // above for the lookups to find them.
    const char* names[][3] = { { "decode", "BM_Decode_ours", "BM_Decode_peer" }, { "encode", "BM_Encode_ours", "BM_Encode_peer" } };
    for (const auto& row : names)
    {
        const double ours = reporter.Time(row[1]);
        const double peer = reporter.Time(row[2]);
        // The ratio is of times, so 2.00 means half the peer's rate. The rates come from the
        // counter that SetBytesProcessed fills and are in units of 1e6 bytes, not MiB.
        if (ours > 0 && peer > 0)
            std::printf("%-8s %8.2f  (%.1f MB/s against %.1f MB/s; target within 4x)\n", row[0], ours / peer,
                        reporter.Counter(row[1], "bytes_per_second") / 1e6, reporter.Counter(row[2], "bytes_per_second") / 1e6);
    }
}
} // namespace gamejsonbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, &gamejsonbenchmarks_detail::PrintRatios);
}
