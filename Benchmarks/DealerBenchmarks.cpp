// The table dealer's hand ranking: 1,000,000 seeded seven-card hands through the evaluator
// beside the plain reference that ranks all 21 fives of each (target at least 5x faster); the
// set-up checks the two agree on every hand. And one whole six-bot hand, shuffle to payout, in
// us.
#include "Benchmarks/Common/RatioReporter.h"
#include "Tools/GameServer/Dealer/HandEvaluator.h"
#include "Tools/GameServer/Dealer/ReferenceEvaluator.h"
#include "Tools/GameServer/Dealer/TableDealer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace dealerbenchmarks_detail
{
constexpr int kHands = 1000000;
std::vector<gameserver::Card> s_Cards; // kHands x 7
int s_Differ = -1;

void SetUp()
{
    gameserver::Deck deck(20261220);
    s_Cards.reserve(size_t(kHands) * 7);
    for (int h = 0; h < kHands; ++h)
    {
        deck.Shuffle();
        for (int c = 0; c < 7; ++c)
            s_Cards.push_back(deck.Next());
    }
    s_Differ = 0;
    for (int h = 0; h < kHands; ++h)
    {
        const gameserver::Card* seven = &s_Cards[size_t(h) * 7];
        s_Differ += gameserver::HandEvaluator::Evaluate(seven, 7) != gameserver::ReferenceEvaluator::Evaluate(seven, 7);
    }
}

void BM_Evaluate_ours(benchmark::State& state)
{
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (int h = 0; h < kHands; ++h)
            sum += gameserver::HandEvaluator::Evaluate(&s_Cards[size_t(h) * 7], 7);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHands);
}
BENCHMARK(BM_Evaluate_ours)->Unit(benchmark::kMillisecond);

void BM_Evaluate_reference(benchmark::State& state)
{
    for (auto _ : state)
    {
        uint64_t sum = 0;
        for (int h = 0; h < kHands; ++h)
            sum += gameserver::ReferenceEvaluator::Evaluate(&s_Cards[size_t(h) * 7], 7);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kHands);
}
BENCHMARK(BM_Evaluate_reference)->Unit(benchmark::kMillisecond);

// One hand of six bots with no bot delay: sit-downs, the shuffle, every action, the showdown
// and the payouts, with the events taken.
void BM_SixBotHand(benchmark::State& state)
{
    uint64_t seed = 1;
    size_t events = 0;
    for (auto _ : state)
    {
        gameserver::TableRules rules;
        rules.botDelayMs = 0;
        rules.seed = seed++;
        gameserver::TableDealer dealer(rules);
        for (int i = 0; i < 6; ++i)
            dealer.Sit("bot" + std::to_string(i), 1000, true, 0);
        dealer.Advance(0);
        events += dealer.TakeEvents().size();
        benchmark::DoNotOptimize(dealer.TakeRecords());
    }
    state.counters["events"] = double(events) / double(state.iterations());
}
BENCHMARK(BM_SixBotHand)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("BM_Evaluate_ours");
    const double reference = reporter.Time("BM_Evaluate_reference");
    std::printf("\nhands where the evaluator and the reference differ: %d of %d\n", s_Differ, kHands);
    if (ours > 0 && reference > 0)
        std::printf("%-22s %8.2fx faster (%.1f ms against %.1f ms for 1,000,000 hands; target at least 5x)\n", "evaluator/reference", reference / ours, ours, reference);
    const double hand = reporter.Time("BM_SixBotHand");
    if (hand > 0)
        std::printf("%-22s %8.1f us a hand (%.0f events)\n", "six-bot hand", hand, reporter.Counter("BM_SixBotHand", "events"));
}
} // namespace dealerbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &dealerbenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, &dealerbenchmarks_detail::PrintRatios, options);
}
