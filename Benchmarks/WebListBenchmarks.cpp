// The web service's table list: TableListResponse's read of a 1,000-record list into records
// beside a std::string_view split loop over the same text that reads the same numbers
// (std::from_chars), in one run (target within 3x: the read is that split plus number reads).
#include "Benchmarks/Common/RatioReporter.h"
#include "Game/Helpers/TableListResponse.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace weblistbenchmarks_detail
{
// For i = 57 the record starts 58,Table 57,7.5,1,22/257,3/9 and ends with a host name and port.
// Each record closes with '#', the last one too.
std::string MakeList()
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += std::to_string(i + 1) + ",Table " + std::to_string(i) + "," + std::to_string(i % 50) + ".5," + std::to_string(i % 7) + "," +
                std::to_string(20 + i % 5) + "/" + std::to_string(200 + i) + "," + std::to_string(i % 9) + "/9,game" + std::to_string(i % 4) +
                ".example.net:9339#";
    return text;
}

// Built once and shared, so both parsers and the byte counts work on the same text.
const std::string& List()
{
    static const std::string text = MakeList();
    return text;
}

void BM_Parse_ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        // A new response for each iteration keeps one pass's items out of the next; its
        // construction and destruction are part of the measured time.
        Game::WebLists::TableListResponse response(Game::WebLists::kKindTablesB);
        response.Parse(std::nullopt, List());
        benchmark::DoNotOptimize(response.items.size());
    }
    // This produces the bytes_per_second counter that PrintRatios reads back.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(List().size()));
}
BENCHMARK(BM_Parse_ours);

void BM_Parse_peer(benchmark::State& state)
{
    // std::from_chars leaves the value untouched when the text does not start with a number, so a
    // field such as "Table 57" adds 0.
    auto number = [](std::string_view text) {
        double value = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    for (auto _ : state)
    {
        double sum = 0.0;
        std::string_view rest = List();
        while (!rest.empty())
        {
            const size_t end = rest.find('#');
            std::string_view record = rest.substr(0, end);
            // The npos test has to come first: npos + 1 wraps to 0 and would hand back the same
            // text forever. After the closing '#' of the last record the remainder is empty and
            // the loop ends.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            // The bound admits at == size, so an empty field after a trailing comma is still
            // visited; substr accepts that position and returns an empty view.
            for (size_t at = 0; at <= record.size();)
            {
                const size_t comma = record.find(',', at);
                const std::string_view field = record.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
                for (size_t part = 0; part <= field.size();)
                {
                    // Splitting on both marks turns "22/257" into 22 and 257, and separates the
                    // port from the host name, which itself adds 0.
                    const size_t slash = field.find_first_of("/:", part);
                    sum += number(field.substr(part, slash == std::string_view::npos ? std::string_view::npos : slash - part));
                    if (slash == std::string_view::npos)
                        break;
                    part = slash + 1;
                }
                if (comma == std::string_view::npos)
                    break;
                at = comma + 1;
            }
        }
        // Using the sum keeps the compiler from removing the whole split loop as dead code.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(List().size()));
}
BENCHMARK(BM_Parse_peer);

void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("BM_Parse_ours");
    const double peer = reporter.Time("BM_Parse_peer");
    std::printf("\nour time / peer time (below 1 is faster; %zu bytes, 1,000 records):\n", List().size());
    // The ratio compares times, while the two speeds come from the byte counters, in megabytes of
    // 1,000,000 bytes.
    if (ours > 0 && peer > 0)
        std::printf("%-8s %8.2f  (%.1f MB/s against %.1f MB/s; target within 3x)\n", "parse", ours / peer,
                    reporter.Counter("BM_Parse_ours", "bytes_per_second") / 1e6, reporter.Counter("BM_Parse_peer", "bytes_per_second") / 1e6);
}
} // namespace weblistbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, &weblistbenchmarks_detail::PrintRatios);
}
