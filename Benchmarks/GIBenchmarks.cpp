// Realtime GI: reading a 4 MiB GI data file through the kit stream over an engine file
// (OrvexGeoStream, 4096-byte page cache) in 4- and 16-byte elements, as the block readers read,
// beside buffered fread of the same elements; and the albedo image steps (one dilation pass
// and 2 x 2 downsampling) on a 2048 x 2048 render beside a plain loop doing the same
// arithmetic without chart grids or edge tables.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Core/FileSystem.h"
#include "Runtime/GI/Enlighten/MetaPass.h"
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"
#include "Runtime/Images/Image.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace gibenchmarks_detail
{
// The read loops step through the file by element size without a remainder case, so a size has to
// divide this exactly: 4-byte elements make 1048576 reads and 16-byte ones 262144.
constexpr uint64_t kFileBytes = 4u << 20;
constexpr int32_t kSide = 2048;

// The file is made by the static's initialiser on the first call and later calls return the same
// path, so both read benchmarks see the same bytes. PrintRatios removes it.
const std::string& TestFile()
{
    static const std::string s_Path = [] {
        // A writable array, because mkstemp puts the name it chose over the X characters in place.
        char path[] = "/tmp/orvex-gi-bench-XXXXXX";
        const int fd = mkstemp(path);
        std::vector<uint8_t> bytes(kFileBytes);
        // Each byte is bits 24 to 31 of the product, so the content is the same in every run: i =
        // 1 gives 0x9E and i = 2 gives 0x3C.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        if (fd >= 0)
        {
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                std::fprintf(stderr, "cannot write %s\n", path);
            close(fd);
        }
        return std::string(path);
    }();
    return s_Path;
}

// A render with every third column uncovered, so that dilation has gaps to fill.
const Image& Render()
{
    static Image s_Image(kSide, kSide, kTexFormatARGB32);
    // The fill hangs on a second static, so it happens once, after s_Image is constructed, and
    // both image benchmarks work on the same texels.
    static const bool s_Filled = [] {
        for (int32_t y = 0; y < kSide; ++y)
        {
            uint8_t* row = s_Image.GetRowPtr(y);
            for (int32_t x = 0; x < kSide; ++x)
            {
                uint8_t* t = row + x * 4;
                t[0] = static_cast<uint8_t>(x);
                t[1] = static_cast<uint8_t>(y);
                t[2] = static_cast<uint8_t>(x + y);
                // Byte 3 is what PlainDilate reads as t >> 24 on a little-endian machine. Columns
                // 0, 3, 6 and so on are gaps one texel wide, each beside a covered column, so a
                // single pass fills them all.
                t[3] = x % 3 == 0 ? 0 : 255;
            }
        }
        return true;
    }();
    (void)s_Filled;
    return s_Image;
}

// The peer's dilation: the same alpha-weighted mean of the covered texels among the 3 x 3
// neighbours, written as a plain loop with bounds tests.
void PlainDilate(const uint32_t* source, uint32_t* target, int32_t w, int32_t h)
{
    // Source and target must be different buffers: in place, a texel just filled would count as
    // covered for the neighbours visited after it.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const uint32_t centre = source[y * w + x];
            if ((centre >> 24) != 0)
            {
                target[y * w + x] = centre;
                continue;
            }
            uint32_t n = 0, alpha = 0, sums[3] = { 0, 0, 0 };
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    const int32_t sx = x + dx, sy = y + dy;
                    // Neighbours outside the image are left out, not clamped, so a corner texel
                    // has three candidates and not eight.
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    const uint32_t t = source[sy * w + sx];
                    const uint32_t a = t >> 24;
                    // This also drops the centre itself, which is known to have zero alpha here.
                    if (a == 0)
                        continue;
                    ++n;
                    // The sums cannot overflow: eight neighbours at most give 8 * 255 * 255 =
                    // 520200 a channel.
                    alpha += a;
                    for (int c = 0; c < 3; ++c)
                        sums[c] += ((t >> (8 * c)) & 0xFFu) * a;
                }
            // With no covered neighbour the target keeps what it held, so the caller has to clear
            // it first. Past this test alpha is at least 1, which makes the divisions below valid.
            if (n == 0)
                continue;
            // For x = 3, y = 10 the six covered neighbours lie in columns 2 and 4, so n = 6 and
            // alpha = 1530. Channel 0 is 4590 / 1530 = 3, channel 1 is 15300 / 1530 = 10, and the
            // new alpha is 1530 / 6 = 255. Means of bytes stay within 255, so the channels need no
            // masking before they are joined.
            target[y * w + x] = (sums[0] / alpha) | ((sums[1] / alpha) << 8) | ((sums[2] / alpha) << 16) | ((alpha / n) << 24);
        }
}

// Works in place and leaves the result packed at the front of the buffer with rows of w / 2
// texels. The forward order matters: a write never lands on a texel that a later step still reads.
// With w = 2048, output (1, 1) reads texels 4098, 4099, 6146 and 6147 and writes texel 1025.
void PlainDownsample(uint32_t* pixels, int32_t w, int32_t h)
{
    uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels);
    for (int32_t y = 0; y < h / 2; ++y)
        for (int32_t x = 0; x < w / 2; ++x)
        {
            const uint8_t* a = bytes + (static_cast<size_t>(2 * y) * w + 2 * x) * 4;
            const uint8_t* c = a + static_cast<size_t>(w) * 4;
            uint8_t* out = bytes + (static_cast<size_t>(y) * (w / 2) + x) * 4;
            // The bytes are added as int, so four times 255 does not wrap, and the shift rounds
            // down: 255, 255, 255 and 254 give 254.
            for (int k = 0; k < 4; ++k)
                out[k] = static_cast<uint8_t>((a[k] + a[k + 4] + c[k] + c[k + 4]) >> 2);
        }
}
} // namespace gibenchmarks_detail

using namespace gibenchmarks_detail;

static void BM_GeoStreamRead(benchmark::State& state)
{
    const uint64_t element = static_cast<uint64_t>(state.range(0));
    std::vector<uint8_t> value(element);
    for (auto _ : state)
    {
        // File and stream are made anew in each iteration, so every pass starts at the beginning
        // of the file, and opening and closing are part of the time, as they are for fread.
        FileAccessor file;
        if (!file.Open(TestFile().c_str(), kFileRead))
        {
            state.SkipWithError("cannot open the file");
            break;
        }
        OrvexGeoStream stream(file);
        uint64_t sum = 0;
        for (uint64_t at = 0; at < kFileBytes; at += element)
        {
            if (stream.Read(value.data(), element, 1) != 1)
            {
                state.SkipWithError("short read");
                break;
            }
            sum += value[0];
        }
        benchmark::DoNotOptimize(sum);
        file.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}
// The argument is appended to the name, giving "GIFileRead/stream/4", the form PrintRatios looks
// up. A changed name or argument has to be changed there too.
BENCHMARK(BM_GeoStreamRead)->Name("GIFileRead/stream")->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

static void BM_FreadRead(benchmark::State& state)
{
    const size_t element = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> value(element);
    for (auto _ : state)
    {
        FILE* file = std::fopen(TestFile().c_str(), "rb");
        if (file == nullptr)
        {
            state.SkipWithError("cannot open the file");
            break;
        }
        uint64_t sum = 0;
        for (uint64_t at = 0; at < kFileBytes; at += element)
        {
            // One item of `element` bytes is asked for, so a partial element at the end of the
            // file returns 0 and counts as short.
            if (std::fread(value.data(), element, 1, file) != 1)
            {
                state.SkipWithError("short read");
                break;
            }
            sum += value[0];
        }
        benchmark::DoNotOptimize(sum);
        std::fclose(file);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_FreadRead)->Name("GIFileRead/fread")->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

static void BM_DilateAndDownsample(benchmark::State& state)
{
    const Image& image = Render();
    // Room for the 1024 x 1024 result at 4 bytes a texel, allocated outside the timed loop.
    std::vector<uint8_t> out(static_cast<size_t>(kSide / 2) * (kSide / 2) * 4);
    for (auto _ : state)
    {
        DilateAndDownsample(image, 1, 1, out.data(), nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DilateAndDownsample)->Name("GIAlbedoSteps/engine")->Unit(benchmark::kMillisecond);

static void BM_PlainDilateAndDownsample(benchmark::State& state)
{
    const Image& image = Render();
    const size_t texels = static_cast<size_t>(kSide) * kSide;
    std::vector<uint32_t> first(texels), second(texels);
    std::vector<uint8_t> out(static_cast<size_t>(kSide / 2) * (kSide / 2) * 4);
    for (auto _ : state)
    {
        // The same copy in, one pass, one halving and the copy out as the engine's steps.
        for (int32_t y = 0; y < kSide; ++y)
            std::memcpy(first.data() + static_cast<size_t>(y) * kSide, image.GetRowPtr(y), static_cast<size_t>(kSide) * 4);
        // Needed in each iteration: `second` still holds the last halved image, and PlainDilate
        // does not write texels without covered neighbours.
        std::fill(second.begin(), second.end(), 0u);
        PlainDilate(first.data(), second.data(), kSide, kSide);
        PlainDownsample(second.data(), kSide, kSide);
        // Only the first quarter of `second` is copied, where PlainDownsample packed its result.
        std::memcpy(out.data(), second.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainDilateAndDownsample)->Name("GIAlbedoSteps/plain")->Unit(benchmark::kMillisecond);

namespace gibenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    for (const char* element : { "4", "16" })
    {
        const double ours = reporter.Time(std::string("GIFileRead/stream/") + element);
        const double peer = reporter.Time(std::string("GIFileRead/fread/") + element);
        // Both times must be above zero, which also keeps the division defined.
        if (ours > 0 && peer > 0)
            std::printf("\n%s-byte reads of 4 MiB: stream %.2f ms, fread %.2f ms, stream / fread (target within 1.5): %.2f", element, ours, peer,
                        ours / peer);
    }
    const double ours = reporter.Time("GIAlbedoSteps/engine");
    const double peer = reporter.Time("GIAlbedoSteps/plain");
    if (ours > 0 && peer > 0)
        std::printf("\ndilation and 2x2 downsampling of 2048 x 2048: engine %.2f ms, plain loop %.2f ms, engine / plain (target at most 1.0): %.2f",
                    ours, peer, ours / peer);
    std::printf("\n");
    // This is the last use of the file. If no read benchmark ran, the call creates the file and it
    // is removed at once.
    unlink(TestFile().c_str());
}
} // namespace gibenchmarks_detail

int main(int argc, char** argv) { return RunBenchmarkProgram(argc, argv, gibenchmarks_detail::PrintRatios); }
