// Fuzz target: archive bytes as they arrive from a download. The directory is parsed, the
// reader opened over the bytes, and every node read (bounded), so that block and node sizes
// and offsets are exercised against the real buffer.
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    IsArchiveSignature(data, size);
    MemoryArchiveInput input(data, size);
    ArchiveDirectory directory;
    ParseArchiveDirectory(input, 0, directory);

    SingleBlockMemoryFileData* bytes = ORVEX_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, const_cast<uint8_t*>(data), size, false);
    MemoryFile* file = ORVEX_NEW(MemoryFile, kMemFile)(kMemFile, bytes, kFileRead);
    bytes->ReleaseData();
    ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    if (reader->InitializeFromFile(file, 0) == 0)
    {
        std::vector<uint8_t> buffer(65536);
        uint64_t count = 0;
        // The start of the stream first: an "OrvexWeb" directory is parsed from it.
        reader->Read(0, buffer.size(), buffer.data(), &count);
        size_t budget = 4u << 20;
        for (const StorageNode& node : std::vector<StorageNode>(reader->GetNodes()))
        {
            const uint64_t length = node.m_Size < buffer.size() ? node.m_Size : buffer.size();
            reader->Read(node.m_Offset, length, buffer.data(), &count);
            if (node.m_Size > length)
                reader->Read(node.m_Offset + node.m_Size - length, length, buffer.data(), &count);
            if (budget < 2 * length)
                break;
            budget -= 2 * length;
        }
        const uint64_t total = reader->GetTotalUncompressedSize();
        if (total > 0)
            reader->Read(total - 1, 1, buffer.data(), &count);
        reader->CloseFile();
    }
    reader->Release();
    ORVEX_DELETE(file, kMemFile);
    return 0;
}
