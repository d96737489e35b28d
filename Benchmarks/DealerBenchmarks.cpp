// The table dealer's hand ranking: 1,000,000 seeded seven-card hands through the evaluator
// beside the plain reference that ranks all 21 fives of each (target at least 5x faster); the
// set-up checks the two agree on every hand. And one whole six-bot hand, shuffle to payout, in
// us; the same hand with both table speakers turning every event into six watchers' replies and
// encoding them (the newer protocol's binary body, the older one's data-object XML) beside
// encoding those same replies alone (target within 3x).
#include "Benchmarks/Common/RatioReporter.h"
#include "Tools/GameServer/Dealer/HandEvaluator.h"
#include "Tools/GameServer/Dealer/ReferenceEvaluator.h"
#include "Tools/GameServer/Dealer/TableDealer.h"
#include "ServerClient/Data/TypedBinaryCodec.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Legacy/LegacyXml.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/TableA2Speaker.h"
#include "Tools/GameServer/TableScreenSpeaker.h"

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

// Six bots, and six watchers of the table: three on each protocol.
const std::vector<std::string> kNewerWatchers = { "w1", "w2", "w3" };
const std::vector<std::string> kOlderWatchers = { "w4", "w5", "w6" };

struct SpokenHand
{
    std::vector<gameserver::SpokenReply> newer;
    std::vector<gameserver::LegacySpokenReply> older;
};

// One six-bot hand of the seed, every event spoken by both speakers.
SpokenHand SpeakHand(uint64_t seed, const gameserver::Ledger& ledger)
{
    gameserver::TableRules rules;
    rules.botDelayMs = 0;
    rules.seed = seed;
    gameserver::TableDealer dealer(rules);
    for (int i = 0; i < 6; ++i)
        dealer.Sit("bot" + std::to_string(i), 1000, true, 0);
    dealer.Advance(0);
    gameserver::TableScreenSpeaker newer;
    gameserver::TableA2Speaker older(rules, &ledger);
    SpokenHand hand;
    for (const gameserver::DealerEvent& e : dealer.TakeEvents())
    {
        for (gameserver::SpokenReply& r : newer.Speak(e, kNewerWatchers))
            hand.newer.push_back(std::move(r));
        for (gameserver::LegacySpokenReply& r : older.Speak(e, kOlderWatchers))
            hand.older.push_back(std::move(r));
    }
    return hand;
}

size_t Encode(const SpokenHand& hand)
{
    size_t bytes = 0;
    for (const gameserver::SpokenReply& r : hand.newer)
        bytes += size_t(TypedBinaryCodec::Instance().EncodeObject(*r.params).Length());
    for (const gameserver::LegacySpokenReply& r : hand.older)
        bytes += LegacyObjectSerializer::Instance().Serialize(r.reply).size();
    return bytes;
}

void BM_SixBotHandSpoken(benchmark::State& state)
{
    const gameserver::Ledger ledger;
    uint64_t seed = 1;
    size_t replies = 0;
    for (auto _ : state)
    {
        const SpokenHand hand = SpeakHand(seed++, ledger);
        replies += hand.newer.size() + hand.older.size();
        benchmark::DoNotOptimize(Encode(hand));
    }
    state.counters["replies"] = double(replies) / double(state.iterations());
}
BENCHMARK(BM_SixBotHandSpoken)->Unit(benchmark::kMicrosecond);

// The replies of 64 hands made beforehand, encoded one hand at a time.
void BM_SixBotHandEncodeOnly(benchmark::State& state)
{
    const gameserver::Ledger ledger;
    std::vector<SpokenHand> hands;
    for (uint64_t seed = 1; seed <= 64; ++seed)
        hands.push_back(SpeakHand(seed, ledger));
    size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Encode(hands[next++ % hands.size()]));
}
BENCHMARK(BM_SixBotHandEncodeOnly)->Unit(benchmark::kMicrosecond);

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
    const double spoken = reporter.Time("BM_SixBotHandSpoken");
    const double encoded = reporter.Time("BM_SixBotHandEncodeOnly");
    if (spoken > 0 && encoded > 0)
        std::printf("%-22s %8.2fx the encoding alone (%.1f us against %.1f us a hand, %.0f replies; target within 3x)\n", "spoken hand/encoding",
                    spoken / encoded, spoken, encoded, reporter.Counter("BM_SixBotHandSpoken", "replies"));
}
} // namespace dealerbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &dealerbenchmarks_detail::SetUp;
    return RunBenchmarkProgram(argc, argv, &dealerbenchmarks_detail::PrintRatios, options);
}
