// ArchiveTool: lists an archive's header, blocks and nodes, or builds an "OrvexFS" archive
// from files (the engine's own writer, as the content builder uses it).
//   ArchiveTool dump <archive>
//   ArchiveTool build <out> [--stored | --lz4] [--block BYTES] <file>[=<node path>]...
// Nodes without an extension, or with "assets" / "sharedAssets", are marked as serialized files.
#include "Runtime/Core/FileSystem.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace archivetool
{
// Both commands and every option they accept (--help prints it; a bad call prints it on the
// error stream).
void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: ArchiveTool dump <archive>\n"
                      "       ArchiveTool build <out> [--stored | --lz4] [--block BYTES] <file>[=<node path>]...\n"
                      "       ArchiveTool --help\n"
                      "  --stored       blocks stored as they are\n"
                      "  --lz4          blocks compressed with LZ4 (the default)\n"
                      "  --block BYTES  the block size before compression (131072; above 0)\n"
                      "  -h, --help     this text\n");
}

// Returns 2 for a bad call, so a script can tell it from the 1 that Dump and Build return when the
// work itself fails. The reason is optional, and the usage text follows in either case.
int Usage(const char* why = nullptr)
{
    if (why != nullptr)
        std::fprintf(stderr, "ArchiveTool: %s\n", why);
    PrintUsage(stderr);
    return 2;
}

// The reader is released on both ways out, after a failed open as well as at the end, so a new
// early return must release it too.
int Dump(const char* path)
{
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    const int result = reader->InitializeFromPath(path, 0);
    if (result != 0)
    {
        std::fprintf(stderr, "%s: not a readable archive (%d)\n", path, result);
        reader->Release();
        return 1;
    }
    if (!reader->IsDirectoryReady())
    {
        // The older web form keeps its node list at the start of its stream.
        std::vector<uint8_t> start(65536);
        // The bytes and the count are thrown away. The read is made for its effect on the reader,
        // which fills its header, blocks and nodes from the start of the stream before they are
        // printed below.
        uint64_t count = 0;
        reader->Read(0, start.size(), start.data(), &count);
    }
    const ArchiveHeader& header = reader->GetHeader();
    std::printf("signature %s, version %u, player %s, engine %s\n", header.m_Signature.c_str(), header.m_FormatVersion,
                header.m_PlayerVersion.c_str(), header.m_EngineVersion.c_str());
    std::printf("size %llu, block info %u/%u bytes, flags 0x%X\n", (unsigned long long)header.m_Size, header.m_CompressedBlocksInfoSize,
                header.m_UncompressedBlocksInfoSize, header.m_Flags);
    const std::vector<StorageBlock>& blocks = reader->GetBlocksInfo().m_Blocks;
    std::printf("%zu blocks\n", blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        std::printf("  %4zu: %10u -> %10u bytes, kind %u%s\n", i, blocks[i].m_CompressedSize, blocks[i].m_UncompressedSize,
                    blocks[i].GetCompression(), blocks[i].IsStreamed() ? ", streamed" : "");
    const std::vector<StorageNode>& nodes = reader->GetNodes();
    std::printf("%zu nodes\n", nodes.size());
    for (const StorageNode& node : nodes)
        std::printf("  %12llu %10llu  flags %u  %s\n", (unsigned long long)node.m_Offset, (unsigned long long)node.m_Size, node.m_Flags,
                    node.m_Path.c_str());
    reader->CloseFile();
    reader->Release();
    return 0;
}

// Appends to out rather than replacing its content, so the caller passes an empty vector.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    uint8_t buffer[65536];
    size_t n = 0;
    // fread returns 0 both at the end of the file and on an error, so the loop cannot tell them
    // apart and ferror decides afterwards. An empty file is a success with no bytes.
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// Expects argv[0] to be the output path; main passes its arguments shifted by two. Options and
// files may be mixed, and if both --stored and --lz4 appear the later one wins.
int Build(int argc, char** argv)
{
    const char* out = argv[0];
    uint32_t compression = kCompressionLz4;
    uint32_t blockSize = 131072;
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--stored") == 0)
            compression = kCompressionNone;
        else if (std::strcmp(argv[i], "--lz4") == 0)
            compression = kCompressionLz4;
        else if (std::strcmp(argv[i], "--block") == 0 && i + 1 < argc)
        {
            // The whole value must be a count that fits: "12x" or "-1" is no block size.
            char* end = nullptr;
            const char* text = argv[++i];
            const unsigned long long value = std::strtoull(text, &end, 10);
            // strtoull accepts a minus sign and wraps the number, hence the test of the first
            // character. A number too large for it comes back as the largest value and fails the
            // upper bound, which leaves 0xFFFFFFFF free for the stored case below.
            if (end == text || *end != '\0' || text[0] == '-' || value == 0 || value > 0xFFFFFFFEull)
                return Usage((std::string("--block takes a count of bytes above 0, not '") + text + "'").c_str());
            blockSize = static_cast<uint32_t>(value);
        }
        else if (std::strncmp(argv[i], "--", 2) == 0)
            // An option misspelt or without its value would otherwise be taken for a file's name.
            return Usage((std::string("unknown option or missing value: '") + argv[i] + "'").c_str());
        else
        {
            std::string arg = argv[i];
            // The first '=' splits the argument: "a.bin=data/b" reads a.bin and names the node
            // data/b. Without one, "dir/a.bin" gives the node a.bin.
            const size_t eq = arg.find('=');
            if (eq == std::string::npos)
                files.emplace_back(arg, GetLastPathComponent(arg).c_str());
            else
                files.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        }
    }
    if (files.empty())
        return Usage("build needs at least one file");
    ArchiveStorageWriter writer;
    // All files go into one run of data started here. Stored data gets the largest block size, so
    // --block has an effect only with LZ4.
    if (!writer.Begin(out) || !writer.BeginBlock(compression == kCompressionNone, compression, 1, compression == kCompressionNone ? 0xFFFFFFFFu : blockSize))
        return 1;
    // Counts uncompressed bytes, since nodes are placed in the unpacked stream. Files of 100 and
    // 50 bytes give nodes at offsets 0 and 100, whatever the blocks shrink to.
    uint64_t offset = 0;
    for (const auto& [path, nodePath] : files)
    {
        std::vector<uint8_t> bytes;
        if (!ReadWhole(path, bytes))
        {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        // An empty file adds no data but still gets its node, with size 0 and the offset at which
        // the next file begins.
        if (!bytes.empty() && !writer.AddData(bytes.data(), bytes.size()))
            return 1;
        // The flag follows the name inside the archive, not the name on disk, so renaming a file
        // with '=' can change it.
        const uint32_t flags = IsLegacySerializedFilePath(nodePath.c_str()) ? uint32_t(kNodeSerializedFile) : 0u;
        if (!writer.AddNode(nodePath.c_str(), flags, offset, bytes.size()))
            return 1;
        offset += bytes.size();
    }
    uint32_t crc = 0;
    return writer.Finish(&crc) ? 0 : 1;
}
}

int main(int argc, char** argv)
{
    // Thread and memory set-up come before the commands, because Dump takes its reader from the
    // engine's allocator through ORVEX_NEW.
    SetCurrentThreadAsMainThread();
    InitializeMemoryManager();
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        archivetool::PrintUsage(stdout);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "dump") == 0)
        return archivetool::Dump(argv[2]);
    // build needs an output and at least one more argument, so argc is 4 or more. After the shift
    // by two, Build sees the output path at index 0.
    if (argc >= 4 && std::strcmp(argv[1], "build") == 0)
        return archivetool::Build(argc - 2, argv + 2);
    return archivetool::Usage();
}
