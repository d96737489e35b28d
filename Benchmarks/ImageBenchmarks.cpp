// The images library beside plain peers: 2048 x 2048 PNG and JPEG decodes through the engine's
// decoders (as texture loads run them: bottom-up rows, RGBA32 and RGB24) against libpng's
// simplified reader (png_image_finish_read) and TurboJPEG's tjDecompress2 on the same bytes,
// CreateMipMap of a 2048 x 2048 RGBA32 chain against a plain 2 x 2 box-filter loop, and the blit's
// ARGB32 to RGB24 conversion and bilinear half-size scale of 2048 x 2048 against pixman
// (megapixels of the source per second).
#include "Runtime/Images/ImageDecoder.h"
#include "Runtime/Images/ImageEncoder.h"
#include "Runtime/Images/MipMap.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <pixman.h>
#include <png.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace imagebenchmarks_detail
{
const int kSide = 2048;

// A picture with smooth areas, edges and some noise, so both codecs do typical work.
const Image& Picture()
{
    static Image picture(kSide, kSide, kTexFormatRGBA32);
    static bool made = false;
    if (!made)
    {
        std::mt19937 random(5);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                uint8_t* p = picture.GetRowPtr(y) + x * 4;
                const int noise = int(random() % 16);
                p[0] = uint8_t((x / 8 + noise) & 255);
                p[1] = uint8_t(((y / 8) ^ (x / 64)) + noise);
                p[2] = uint8_t(((x + y) / 16) * 3 + noise);
                p[3] = uint8_t(255 - ((x / 256) * 16));
            }
        made = true;
    }
    return picture;
}

const ImageByteBuffer& PngBytes()
{
    static ImageByteBuffer bytes(kMemTempAlloc);
    if (bytes.empty())
        EncodePNG(Picture().pixels, kSide, kSide, Picture().rowBytes, kTexFormatRGBA32, bytes, &AppendBytes);
    return bytes;
}

const ImageByteBuffer& JpegBytes()
{
    static ImageByteBuffer bytes(kMemTempAlloc);
    if (bytes.empty())
        EncodeJPG(Picture(), bytes, 90);
    return bytes;
}

// The last stored row first, as texture loads decode (rows bottom-up).
void DecodeOurs(ImageDecoder& decoder, const ImageByteBuffer& bytes, std::vector<uint8_t>& out, int bpp, int format)
{
    ImageMemorySource source{ bytes.data(), bytes.size() };
    decoder.Open(&source, &MemorySourceRead);
    decoder.Decode(out.data(), kSide * bpp, true, format);
}

// Levels 1 and up of a square power-of-two RGBA32 chain, each texel the 2 x 2 average the way the
// bilinear blit makes it: each row's pair averaged, then the two rows, the half dropped each time.
void BoxFilterChain(uint8_t* chain, int side)
{
    uint8_t* level = chain;
    for (int s = side; s > 1; s /= 2)
    {
        const int n = s / 2;
        uint8_t* next = level + size_t(s) * size_t(s) * 4;
        for (int y = 0; y < n; ++y)
        {
            const uint8_t* r0 = level + size_t(2 * y) * size_t(s) * 4;
            const uint8_t* r1 = r0 + size_t(s) * 4;
            uint8_t* d = next + size_t(y) * size_t(n) * 4;
            for (int x = 0; x < n; ++x)
                for (int c = 0; c < 4; ++c)
                    d[x * 4 + c] = uint8_t((((r0[x * 8 + c] + r0[x * 8 + 4 + c]) >> 1) + ((r1[x * 8 + c] + r1[x * 8 + 4 + c]) >> 1)) >> 1);
        }
        level = next;
    }
}

std::vector<uint8_t>& Chain()
{
    static std::vector<uint8_t> chain;
    if (chain.empty())
    {
        chain.resize(size_t(CalculateMipChainSize(kSide, kSide, kTexFormatRGBA32)));
        std::memcpy(chain.data(), Picture().pixels, size_t(kSide) * kSide * 4);
    }
    return chain;
}
} // namespace imagebenchmarks_detail

using namespace imagebenchmarks_detail;

static void BM_PngDecode(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        PngDecoder decoder;
        DecodeOurs(decoder, PngBytes(), out, 4, kTexFormatRGBA32);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_PngDecode)->Name("PngDecode2048/ours")->Unit(benchmark::kMillisecond);

static void BM_PngDecodePeer(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state)
    {
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, PngBytes().data(), PngBytes().size());
        image.format = PNG_FORMAT_RGBA;
        // A negative stride writes the rows bottom-up.
        png_image_finish_read(&image, nullptr, out.data(), -png_int_32(kSide * 4), nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_PngDecodePeer)->Name("PngDecode2048/peer")->Unit(benchmark::kMillisecond);

static void BM_JpegDecode(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kSide) * kSide * 3);
    for (auto _ : state)
    {
        JpegDecoder decoder;
        DecodeOurs(decoder, JpegBytes(), out, 3, kTexFormatRGB24);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_JpegDecode)->Name("JpegDecode2048/ours")->Unit(benchmark::kMillisecond);

static void BM_JpegDecodePeer(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kSide) * kSide * 3);
    for (auto _ : state)
    {
        tjhandle handle = tjInitDecompress();
        tjDecompress2(handle, JpegBytes().data(), static_cast<unsigned long>(JpegBytes().size()), out.data(), kSide, kSide * 3, kSide, TJPF_RGB,
                      TJFLAG_BOTTOMUP);
        tjDestroy(handle);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_JpegDecodePeer)->Name("JpegDecode2048/peer")->Unit(benchmark::kMillisecond);

static void BM_CreateMipMap(benchmark::State& state)
{
    std::vector<uint8_t>& chain = Chain();
    for (auto _ : state)
    {
        CreateMipMap(chain.data(), kSide, kSide, 1, kTexFormatRGBA32);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_CreateMipMap)->Name("MipChain2048/ours")->Unit(benchmark::kMillisecond);

static void BM_BoxFilterPeer(benchmark::State& state)
{
    std::vector<uint8_t>& chain = Chain();
    for (auto _ : state)
    {
        BoxFilterChain(chain.data(), kSide);
        benchmark::DoNotOptimize(chain.data());
    }
}
BENCHMARK(BM_BoxFilterPeer)->Name("MipChain2048/peer")->Unit(benchmark::kMillisecond);

namespace imagebenchmarks_detail
{
// The picture in the blit's ARGB32 (bytes A, R, G, B: pixman's b8g8r8a8 on this machine).
const Image& ArgbPicture()
{
    static Image argb(kSide, kSide, kTexFormatARGB32);
    static bool made = false;
    if (!made)
    {
        argb.BlitImage(Picture());
        made = true;
    }
    return argb;
}

void CountSourceMegapixels(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
}

pixman_image_t* Wrap(pixman_format_code_t format, const ImageReference& image)
{
    return pixman_image_create_bits_no_clear(format, image.width, image.height, reinterpret_cast<uint32_t*>(image.pixels), image.rowBytes);
}
} // namespace imagebenchmarks_detail

static void BM_ConvertToRGB24(benchmark::State& state)
{
    Image out(kSide, kSide, kTexFormatRGB24);
    for (auto _ : state)
    {
        out.BlitImage(ArgbPicture(), kBlitCopy);
        benchmark::DoNotOptimize(out.pixels);
    }
    CountSourceMegapixels(state);
}
BENCHMARK(BM_ConvertToRGB24)->Name("ARGB32ToRGB24/ours")->Unit(benchmark::kMillisecond);

static void BM_ConvertToRGB24Peer(benchmark::State& state)
{
    // Pixman rows are 4-byte aligned: 2048 x 3 bytes already are.
    Image out(kSide, kSide, kTexFormatRGB24);
    pixman_image_t* source = Wrap(PIXMAN_b8g8r8a8, ArgbPicture());
    pixman_image_t* destination = Wrap(PIXMAN_b8g8r8, out);
    for (auto _ : state)
    {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(out.pixels);
    }
    pixman_image_unref(destination);
    pixman_image_unref(source);
    CountSourceMegapixels(state);
}
BENCHMARK(BM_ConvertToRGB24Peer)->Name("ARGB32ToRGB24/peer")->Unit(benchmark::kMillisecond);

static void BM_BilinearHalf(benchmark::State& state)
{
    Image out(kSide / 2, kSide / 2, kTexFormatARGB32);
    for (auto _ : state)
    {
        out.BlitImage(ArgbPicture(), kBlitBilinear);
        benchmark::DoNotOptimize(out.pixels);
    }
    CountSourceMegapixels(state);
}
BENCHMARK(BM_BilinearHalf)->Name("BilinearHalf2048/ours")->Unit(benchmark::kMillisecond);

static void BM_BilinearHalfPeer(benchmark::State& state)
{
    // a8r8g8b8, the layout of pixman's own bilinear fast paths; four byte channels either way.
    Image out(kSide / 2, kSide / 2, kTexFormatARGB32);
    pixman_image_t* source = Wrap(PIXMAN_a8r8g8b8, ArgbPicture());
    pixman_image_t* destination = Wrap(PIXMAN_a8r8g8b8, out);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(2.0), pixman_double_to_fixed(2.0));
    pixman_image_set_transform(source, &scale);
    pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    for (auto _ : state)
    {
        pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, destination, 0, 0, 0, 0, 0, 0, kSide / 2, kSide / 2);
        benchmark::DoNotOptimize(out.pixels);
    }
    pixman_image_unref(destination);
    pixman_image_unref(source);
    CountSourceMegapixels(state);
}
BENCHMARK(BM_BilinearHalfPeer)->Name("BilinearHalf2048/peer")->Unit(benchmark::kMillisecond);

namespace imagebenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    for (const char* name : { "PngDecode2048", "JpegDecode2048", "MipChain2048", "ARGB32ToRGB24", "BilinearHalf2048" })
    {
        const double ours = reporter.Time(std::string(name) + "/ours"), peer = reporter.Time(std::string(name) + "/peer");
        if (ours > 0 && peer > 0)
            std::printf("%-16s %8.2f\n", name, ours / peer);
    }
    // The two builders must agree byte for byte, or the ratio compares different work.
    std::vector<uint8_t> boxed = Chain();
    BoxFilterChain(boxed.data(), kSide);
    CreateMipMap(Chain().data(), kSide, kSide, 1, kTexFormatRGBA32);
    std::printf("mip chains equal: %s\n", boxed == Chain() ? "yes" : "NO");
}
} // namespace imagebenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, imagebenchmarks_detail::PrintRatios);
}
