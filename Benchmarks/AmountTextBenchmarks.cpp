// FormatNumber and ParseNumber of the game utility beside a peer doing the same work on the same
// values in one run: std::to_chars of the rounded value plus a grouping pass, and
// std::regex_replace of the strip pattern plus std::from_chars. 1,000 amounts from 0 to about
// 10^9 with two decimals, visited in turn. Target: within 2x of the peer.
#include "Benchmarks/Common/RatioReporter.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/GameUtilityLiterals.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace amounttextbenchmarks_detail
{
// Filled once by SetUp and only read afterwards. s_Texts[i] is the text of s_Values[i], so the
// format and parse runs cover the same amounts.
std::vector<double> s_Values;
std::vector<std::string> s_Texts; // FormatAmount's texts of the values ("1,234,567.89")

void SetUp()
{
    // A fixed seed, so repeated runs of one build time the same amounts.
    std::mt19937 random(11);
    // Drawing the exponent rather than the value spreads the amounts evenly over the magnitudes; a
    // uniform draw up to 10^9 would give almost only nine-digit numbers.
    std::uniform_real_distribution<double> exponent(0.0, 9.0);
    for (int i = 0; i < 1000; ++i)
    {
        // Rounds to two decimals: 1234.5678 becomes 123457 hundredths, then 1234.57.
        const double value = std::round(std::pow(10.0, exponent(random)) * 100.0) / 100.0;
        s_Values.push_back(i % 7 == 0 ? -value : value);
        s_Texts.push_back(Game::GameUtility::FormatAmount(s_Values.back()));
    }
}

std::string PeerFormat(double value)
{
    // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot run out
    // of room.
    char digits[32];
    // llround takes halves away from zero (-2.5 gives -3). to_chars writes no terminator, so r.ptr
    // is the only mark of the end.
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, std::llround(value));
    const bool negative = digits[0] == '-';
    const char* begin = digits + (negative ? 1 : 0);
    const size_t count = size_t(r.ptr - begin);
    std::string out;
    // Room for digits, commas and a sign: -1234567 reserves 7 + 2 + 1 = 10, the length of
    // "-1,234,567".
    out.reserve(count + count / 3 + 1);
    if (negative)
        out += '-';
    for (size_t i = 0; i < count; ++i)
    {
        // A comma goes where a multiple of three digits remains: with 7 digits, before i = 1 and i
        // = 4. The i > 0 test keeps 123456 from starting with one.
        if (i > 0 && (count - i) % 3 == 0)
            out += ',';
        out += begin[i];
    }
    return out;
}

double PeerParse(const std::string& text)
{
    // Static, so the pattern is compiled on the first call only and not for each text.
    static const std::regex strip(GameLiterals::GameUtility::kNumberStripPattern, std::regex::ECMAScript);
    const std::string plain = std::regex_replace(text, strip, "");
    double value = 0.0;
    // from_chars stops at a comma, reading 1 from "1,234.57", hence the strip first. Text that
    // does not parse leaves 0.0.
    std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return value;
}

void BM_FormatNumber_ours(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Game::GameUtility::FormatNumber(s_Values[i]));
        // Wraps from the last index to 0 by a comparison, which keeps a division out of the timed
        // loop.
        i = i + 1 == s_Values.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FormatNumber_ours);

void BM_FormatNumber_peer(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PeerFormat(s_Values[i]));
        i = i + 1 == s_Values.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FormatNumber_peer);

void BM_ParseNumber_ours(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Game::GameUtility::ParseNumber(s_Texts[i]));
        i = i + 1 == s_Texts.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ParseNumber_ours);

void BM_ParseNumber_peer(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(PeerParse(s_Texts[i]));
        i = i + 1 == s_Texts.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ParseNumber_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    for (const char* name : { "FormatNumber", "ParseNumber" })
    {
        // BENCHMARK names a run after its function, so these strings must follow any renaming of
        // the four functions above.
        const double ours = reporter.Time(std::string("BM_") + name + "_ours");
        const double peer = reporter.Time(std::string("BM_") + name + "_peer");
        if (ours > 0 && peer > 0)
            std::printf("%-14s %8.2f  (%.1f ns a call; peer %.1f ns; target within 2x)\n", name, ours / peer, ours, peer);
    }
}
} // namespace amounttextbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    // The loops read element 0 without testing for empty vectors, so SetUp has to run before them.
    options.beforeRun = &amounttextbenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, &amounttextbenchmarks_detail::PrintRatios, options);
}
