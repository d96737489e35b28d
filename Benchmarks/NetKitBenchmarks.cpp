// The peer kit's bit stream: 1,000,000 mixed fields (1, 14 and 32 bits in turn) written into
// one stream and read back, beside a plain shift-and-mask loop doing the same packing into a
// byte array (MSB first) and the same unpacking. Target: within 2x.
#include "Platform/NetKit/BitStream.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace netkitbenchmarks_detail
{
constexpr int kFields = 1000000;
constexpr int kWidths[3] = { 1, 14, 32 };

std::vector<uint32_t> MakeValues()
{
    std::vector<uint32_t> values(kFields);
    uint32_t x = 12345;
    for (int i = 0; i < kFields; ++i)
    {
        x = x * 1664525u + 1013904223u;
        const int width = kWidths[i % 3];
        values[size_t(i)] = width == 32 ? x : x & ((1u << width) - 1);
    }
    return values;
}
const std::vector<uint32_t>& Values()
{
    static const std::vector<uint32_t> s_Values = MakeValues();
    return s_Values;
}

void BM_WriteRead_ours(benchmark::State& state)
{
    const std::vector<uint32_t>& values = Values();
    for (auto _ : state)
    {
        netkit::BitStream stream;
        for (int i = 0; i < kFields; ++i)
            stream.WriteBits(values[size_t(i)], kWidths[i % 3]);
        uint64_t sum = 0;
        for (int i = 0; i < kFields; ++i)
        {
            uint64_t v = 0;
            stream.ReadBits(v, kWidths[i % 3]);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WriteRead_ours)->Unit(benchmark::kMillisecond);

// The plain loop: a 64-bit accumulator flushed a byte at a time into a growing byte array,
// and the reverse.
void BM_WriteRead_peer(benchmark::State& state)
{
    const std::vector<uint32_t>& values = Values();
    for (auto _ : state)
    {
        std::vector<uint8_t> bytes;
        uint64_t acc = 0;
        int bits = 0;
        for (int i = 0; i < kFields; ++i)
        {
            const int width = kWidths[i % 3];
            acc = (acc << width) | values[size_t(i)];
            bits += width;
            while (bits >= 8)
            {
                bits -= 8;
                bytes.push_back(uint8_t(acc >> bits));
            }
        }
        if (bits > 0)
            bytes.push_back(uint8_t(acc << (8 - bits)));
        uint64_t sum = 0;
        size_t bit = 0;
        for (int i = 0; i < kFields; ++i)
        {
            const int width = kWidths[i % 3];
            uint64_t v = 0;
            for (int left = width; left > 0;)
            {
                const int used = int(bit & 7);
                const int take = left < 8 - used ? left : 8 - used;
                v = (v << take) | ((bytes[bit >> 3] >> (8 - used - take)) & ((1u << take) - 1));
                bit += size_t(take);
                left -= take;
            }
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_WriteRead_peer)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("BM_WriteRead_ours");
    const double peer = reporter.Time("BM_WriteRead_peer");
    if (peer > 0)
        std::printf("\nbit stream write+read of 1,000,000 mixed fields: our time / peer time %.2f (target within 2)\n", ours / peer);
}
} // namespace netkitbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, netkitbenchmarks_detail::PrintRatios);
}
