// Archive reading: a 64 MiB archive of 128 KiB LZ4 blocks and one of 128 KiB LZMA blocks read
// front to back through ArchiveStorageReader (1 MiB reads, block cache, copy out), in MB/s
// of uncompressed data, beside the bare decoders (liblz4's LZ4_decompress_safe and the LZMA
// SDK's LzmaDecode) decoding the same blocks into one buffer.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/Testing/ArchiveReaderFixture.h"

#include <lz4.h>
#include <lzma/LzmaDec.h>

#include <cstdio>
#include <memory>

namespace archivebenchmarks_detail
{
constexpr size_t kBlockSize = 131072;
// Must stay a multiple of both the block size and the 1 MiB read size: 67108864 / 131072 gives 512
// whole blocks, and the reader takes 64 full reads.
constexpr size_t kTotal = 64u << 20;

// The positions in blocks are offsets into the archive bytes held by built, so the two belong
// together.
struct Source
{
    archivetest::BuiltArchive built;
    std::vector<std::pair<size_t, size_t>> blocks; // stored position and size of each block in the archive
};

// Builds the archive for a kind on first use and returns the same one afterwards, so the reader
// and the bare decoder work on identical bytes. Both benchmarks call it before their timed loop,
// which keeps the building out of the measurement. Any kind other than LZ4 maps to slot 2, so a
// third kind would need a slot of its own.
const Source& GetSource(uint32_t kind)
{
    static std::unique_ptr<Source> sources[3];
    const int slot = kind == kCompressionLz4 ? 1 : 2;
    if (!sources[slot])
    {
        sources[slot] = std::make_unique<Source>();
        std::vector<archivetest::BlockLayout> layouts(kTotal / kBlockSize, archivetest::BlockLayout{ kind, false, kBlockSize });
        sources[slot]->built = archivetest::BuildArchive(layouts, { { "CAB-bench", 0, kTotal, 4 } });
        // The blocks follow the header and block info: walk them by their stored sizes.
        MemoryArchiveInput input(sources[slot]->built.archive.data(), sources[slot]->built.archive.size());
        ArchiveDirectory directory;
        ParseArchiveDirectory(input, 0, directory);
        // Blocks lie back to back from dataOffset. With an offset of 100 and stored sizes 70000
        // and 60000, the entries are (100, 70000) and (70100, 60000).
        size_t at = directory.dataOffset;
        for (const StorageBlock& block : directory.blocks.m_Blocks)
        {
            sources[slot]->blocks.emplace_back(at, block.m_CompressedSize);
            at += block.m_CompressedSize;
        }
    }
    return *sources[slot];
}

void* LzmaAlloc(void*, size_t size) { return std::malloc(size); }
void LzmaFree(void*, void* p) { std::free(p); }
// LzmaDecode takes its working memory through this pair of callbacks, so the bare LZMA time
// includes an allocation and a release per block.
ISzAlloc s_LzmaAllocator = { LzmaAlloc, LzmaFree };
}

using namespace archivebenchmarks_detail;

static void BM_ArchiveReader(benchmark::State& state)
{
    const uint32_t kind = static_cast<uint32_t>(state.range(0));
    const Source& source = GetSource(kind);
    // Created outside the timed loop, so one reader serves all iterations and its construction is
    // not measured.
    archivetest::ReaderFixture reader(source.built.archive);
    std::vector<uint8_t> out(1u << 20);
    for (auto _ : state)
    {
        for (size_t at = 0; at < kTotal; at += out.size())
        {
            uint64_t count = 0;
            // A short read counts as a failure too, since each 1 MiB request lies wholly inside
            // the archive's data.
            if (!reader->Read(at, out.size(), out.data(), &count) || count != out.size())
                state.SkipWithError("archive read failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
// PrintRatios finds results by these names, so a rename must be made in both places. It also
// treats the times as milliseconds, which ties it to the unit chosen here.
BENCHMARK(BM_ArchiveReader)->Name("ArchiveRead/reader/lz4")->Arg(kCompressionLz4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveReader)->Name("ArchiveRead/reader/lzma")->Arg(kCompressionLzma)->Unit(benchmark::kMillisecond);

static void BM_BareDecoder(benchmark::State& state)
{
    const uint32_t kind = static_cast<uint32_t>(state.range(0));
    const Source& source = GetSource(kind);
    const uint8_t* archive = source.built.archive.data();
    // Holds a single block and is overwritten by each decode, so the decoded data is never
    // gathered into a larger buffer.
    std::vector<uint8_t> out(kBlockSize);
    for (auto _ : state)
    {
        for (const auto& [position, size] : source.blocks)
        {
            if (kind == kCompressionLz4)
            {
                const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(archive + position), reinterpret_cast<char*>(out.data()), int(size),
                                                  int(out.size()));
                // LZ4_decompress_safe returns the decoded size, or a negative number on bad input,
                // so one comparison catches both errors and short output.
                if (n != int(kBlockSize))
                    state.SkipWithError("lz4 decode failed");
            }
            else
            {
                // Both lengths are in-out arguments that LzmaDecode overwrites, so they are set
                // afresh for each block.
                SizeT outLength = out.size();
                // A stored LZMA block starts with its 5 property bytes, and the stream follows: a
                // stored size of 70000 leaves 69995 bytes of input.
                SizeT inLength = size - LZMA_PROPS_SIZE;
                ELzmaStatus status;
                // LZMA_FINISH_ANY lets decoding stop at the output limit without an end mark, so
                // the output length is compared as well as the result code.
                if (LzmaDecode(out.data(), &outLength, archive + position + LZMA_PROPS_SIZE, &inLength, archive + position, LZMA_PROPS_SIZE, LZMA_FINISH_ANY,
                               &status, &s_LzmaAllocator)
                        != SZ_OK
                    || outLength != kBlockSize)
                    state.SkipWithError("lzma decode failed");
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_BareDecoder)->Name("ArchiveRead/decoder/lz4")->Arg(kCompressionLz4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDecoder)->Name("ArchiveRead/decoder/lzma")->Arg(kCompressionLzma)->Unit(benchmark::kMillisecond);

namespace archivebenchmarks_detail
{
// The rates use decimal megabytes: 64 MiB is 64 * 1.048576 = 67.1 MB, so a pass of 50 ms prints as
// 1342 MB/s. The suffixes 2 and 1 must equal the values of the compression constants given to Arg,
// or the lookups would not match the registered names.
void PrintRatios(const RatioReporter& reporter)
{
    // The names carry the compression kind as their argument.
    for (const char* kind : { "lz4/2", "lzma/1" })
    {
        const double ours = reporter.Time(std::string("ArchiveRead/reader/") + kind);
        const double peer = reporter.Time(std::string("ArchiveRead/decoder/") + kind);
        if (ours > 0 && peer > 0)
            std::printf("\n%s: reader %.0f MB/s, bare decoder %.0f MB/s, reader time / decoder time (target within 1.2): %.2f", kind,
                        64.0 * 1.048576 / (ours / 1000.0), 64.0 * 1.048576 / (peer / 1000.0), ours / peer);
    }
    std::printf("\n");
}
}

int main(int argc, char** argv)
{
    // No setup hook is needed, since GetSource builds each archive when a benchmark first asks for
    // it.
    return RunBenchmarkProgram(argc, argv, archivebenchmarks_detail::PrintRatios);
}
