// Localization.Get over a table of 1,000 keys beside a plain std::unordered_map from key to text
// (find and copy the text out, as Get returns it), in one run. The keys are looked up in a
// shuffled order so neither side walks memory in table order. Target: within 3x of the map.
#include "Benchmarks/Common/RatioReporter.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LocalizationTable.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace localizationbenchmarks_detail
{
constexpr int kKeys = 1000;
std::vector<std::string> s_Keys;      // lookup order
std::unordered_map<std::string, std::string> s_Peer;

std::string TextOf(int i, int language)
{
    return "Text number " + std::to_string(i) + " in language " + std::to_string(language);
}

void SetUp()
{
    std::string table;
    for (int i = 0; i < kKeys; ++i)
    {
        const std::string key = "screen_label_" + std::to_string(i);
        table += key;
        for (int language = 0; language < 8; ++language)
            table += "," + TextOf(i, language);
        table += "\n";
        s_Keys.push_back(key);
        s_Peer.emplace(key, TextOf(i, 0));
    }
    auto loaded = std::make_shared<Game::LocalizationTable>();
    loaded->LoadText(table);
    Game::Localization::CurrentTable = loaded;
    std::shuffle(s_Keys.begin(), s_Keys.end(), std::mt19937(7));
}

void BM_LocalizationGet_ours(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Game::Localization::Get(s_Keys[i]));
        i = i + 1 == s_Keys.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LocalizationGet_ours);

void BM_LocalizationGet_peer(benchmark::State& state)
{
    size_t i = 0;
    for (auto _ : state)
    {
        auto found = s_Peer.find(s_Keys[i]);
        std::string text = found == s_Peer.end() ? std::string() : found->second;
        benchmark::DoNotOptimize(text);
        i = i + 1 == s_Keys.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LocalizationGet_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    const double ours = reporter.Time("BM_LocalizationGet_ours");
    const double peer = reporter.Time("BM_LocalizationGet_peer");
    if (ours > 0 && peer > 0)
        std::printf("%-20s %8.2f  (%.1f ns a lookup, %.1f M lookups/s; unordered_map %.1f ns; target within 3x)\n", "Localization.Get",
                    ours / peer, ours, 1000.0 / ours, peer);
}
} // namespace localizationbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &localizationbenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, &localizationbenchmarks_detail::PrintRatios, options);
}
