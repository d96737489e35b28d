// The video module's CPU conversion beside libswscale: ConvertYCbCrToRGBA of a 1280 x 720 frame
// (planar 4:2:0, studio range, BT.601, as the VP8 media hands it over when the GPU may not
// convert) against sws_scale's YUV420P-to-RGBA of the same planes, both on one thread (the
// scaler's context with one thread and point sampling: no scaling, one integer pass per pixel),
// frames per second. After the run, how far the two pictures lie apart.
#include "Runtime/Video/VideoDecode.h"

#include "Benchmarks/Common/RatioReporter.h"

// The FFmpeg headers are plain C and carry no C++ linkage guard of their own, so without this
// block the calls would be compiled with mangled names and fail to link.
extern "C"
{
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace videobenchmarks_detail
{
// Both sizes are even, so halving them gives the exact 640 x 360 chroma planes; an odd size would
// be cut by the integer division.
const int kWidth = 1280, kHeight = 720;

struct Planes
{
    std::vector<uint8_t> y, cb, cr;
};

// Smooth gradients with some noise, in the studio range.
const Planes& Frame()
{
    static Planes planes;
    // The first call fills the planes and later calls return them unchanged, so both converters
    // read the same pixels.
    if (planes.y.empty())
    {
        // The fixed seed gives the same noise on each run. All three planes draw from this one
        // sequence, so reordering the loops changes the picture.
        std::mt19937 random(7);
        planes.y.resize(size_t(kWidth) * kHeight);
        planes.cb.resize(size_t(kWidth / 2) * (kHeight / 2));
        planes.cr.resize(planes.cb.size());
        // At the far corner (1279 + 719) / 12 is 166, plus at most 7 of noise makes 173, so luma
        // here spans at most 16 to 189. The remainder by 220 caps it at 235 should the frame grow.
        for (int row = 0; row < kHeight; ++row)
            for (int x = 0; x < kWidth; ++x)
                planes.y[size_t(row) * kWidth + x] = uint8_t(16 + ((x + row) / 12 + int(random() % 8)) % 220);
        for (int row = 0; row < kHeight / 2; ++row)
            for (int x = 0; x < kWidth / 2; ++x)
            {
                // Cb follows the column and Cr the row, so the frame pairs many values of one with
                // many of the other. Cb reaches at most 16 + 213 + 3 = 232, and the remainder by
                // 225 holds both planes to 240.
                planes.cb[size_t(row) * (kWidth / 2) + x] = uint8_t(16 + (x / 3 + int(random() % 4)) % 225);
                planes.cr[size_t(row) * (kWidth / 2) + x] = uint8_t(16 + (row / 2 + int(random() % 4)) % 225);
            }
    }
    return planes;
}

void ConvertOurs(std::vector<uint8_t>& out)
{
    const Planes& p = Frame();
    video::YCbCrConverter converter;
    converter.y = p.y.data();
    converter.yStride = kWidth;
    converter.cb = p.cb.data();
    converter.cbStride = kWidth / 2;
    converter.cr = p.cr.data();
    converter.crStride = kWidth / 2;
    // Rows are packed, 1280 * 4 = 5120 bytes each, so the caller's vector must already hold 5120 *
    // 720 = 3,686,400 bytes; nothing here resizes it.
    ImageReference destination(kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, out.data());
    video::ConvertYCbCrToRGBA(converter, destination);
}

SwsContext* PeerContext()
{
    // Built once, on the first call, and reused for each later frame, so the setup is not repeated
    // per conversion.
    static SwsContext* context = [] {
        SwsContext* c = sws_alloc_context();
        // The options have to be in place before sws_init_context, which prepares the conversion
        // from them. No colour matrix or range is set, so libswscale's defaults apply.
        av_opt_set_int(c, "srcw", kWidth, 0);
        av_opt_set_int(c, "srch", kHeight, 0);
        av_opt_set_int(c, "src_format", AV_PIX_FMT_YUV420P, 0);
        av_opt_set_int(c, "dstw", kWidth, 0);
        av_opt_set_int(c, "dsth", kHeight, 0);
        av_opt_set_int(c, "dst_format", AV_PIX_FMT_RGBA, 0);
        av_opt_set_int(c, "sws_flags", SWS_POINT, 0);
        av_opt_set_int(c, "threads", 1, 0);
        if (sws_init_context(c, nullptr, nullptr) < 0)
        {
            std::fprintf(stderr, "libswscale refused the conversion\n");
            std::abort();
        }
        return c;
    }();
    return context;
}

void ConvertPeer(std::vector<uint8_t>& out)
{
    const Planes& p = Frame();
    const uint8_t* const source[3] = { p.y.data(), p.cb.data(), p.cr.data() };
    const int sourceStrides[3] = { kWidth, kWidth / 2, kWidth / 2 };
    uint8_t* const destination[1] = { out.data() };
    const int destinationStrides[1] = { kWidth * 4 };
    // The slice starts at row 0 and is kHeight rows tall, so this one call converts the whole
    // frame.
    sws_scale(PeerContext(), source, sourceStrides, 0, kHeight, destination, destinationStrides);
}
} // namespace videobenchmarks_detail

using namespace videobenchmarks_detail;

static void BM_ConvertYCbCr(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        ConvertOurs(out);
        // The pixels are not read inside the loop; these two calls make the compiler treat the
        // stores as observed, so it cannot drop the conversion.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// PrintRatios looks the time up by this exact name, so the two have to change together.
BENCHMARK(BM_ConvertYCbCr)->Name("YCbCrToRGBA720p/ours")->Unit(benchmark::kMillisecond);

static void BM_ConvertYCbCrPeer(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        ConvertPeer(out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertYCbCrPeer)->Name("YCbCrToRGBA720p/peer")->Unit(benchmark::kMillisecond);

namespace videobenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster; target within 2):\n");
    const double ours = reporter.Time("YCbCrToRGBA720p/ours"), peer = reporter.Time("YCbCrToRGBA720p/peer");
    // Requiring both times to be positive also keeps the division away from zero.
    if (ours > 0 && peer > 0)
        std::printf("%-16s %8.2f\n", "YCbCrToRGBA720p", ours / peer);
    // The same planes through both: how far apart the pictures are (rounding and coefficients).
    std::vector<uint8_t> a(size_t(kWidth) * kHeight * 4), b(a.size());
    // Both pictures are converted afresh here, outside the timed loops, so the colour difference
    // is printed even when no ratio is.
    ConvertOurs(a);
    ConvertPeer(b);
    int largest = 0;
    double sum = 0;
    // Each fourth byte is alpha and stays out of the comparison, which leaves 3,686,400 / 4 * 3 =
    // 2,764,800 colour samples for the mean.
    for (size_t i = 0; i < a.size(); ++i)
        if (i % 4 != 3)
        {
            const int d = std::abs(int(a[i]) - int(b[i]));
            largest = d > largest ? d : largest;
            sum += d;
        }
    std::printf("colour difference: mean %.2f, largest %d (of 255)\n", sum / double(a.size() / 4 * 3), largest);
}
} // namespace videobenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, videobenchmarks_detail::PrintRatios);
}
