// A reader over archive bytes held in memory for the reader's lifetime (tests only).
#pragma once

#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"
#include "Runtime/VirtualFileSystem/Testing/ArchiveTestBuilder.h"

namespace archivetest
{
// A reader over archive bytes kept in memory for the reader's lifetime.
class ReaderFixture
{
public:
    // The data object points into m_Bytes, this fixture's own copy, so the caller's vector may go
    // away. A failed open does not throw: tests look at Result().
    explicit ReaderFixture(const Bytes& bytes) : m_Bytes(bytes)
    {
        SingleBlockMemoryFileData* data = ORVEX_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, m_Bytes.data(), m_Bytes.size(), false);
        m_File = ORVEX_NEW(MemoryFile, kMemFile)(kMemFile, data, kFileRead);
        data->ReleaseData();
        m_Reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
        m_Result = m_Reader->InitializeFromFile(m_File, 0);
    }
    // The destructor frees raw pointers, so a copy would free them twice.
    ReaderFixture(const ReaderFixture&) = delete;
    ReaderFixture& operator=(const ReaderFixture&) = delete;
    // Teardown runs against construction: the reader goes before the file it reads, and m_Bytes
    // follows after this body. CloseFile is called only for a reader whose initialization returned
    // 0.
    ~ReaderFixture()
    {
        if (m_Result == 0)
            m_Reader->CloseFile();
        m_Reader->Release();
        ORVEX_DELETE(m_File, kMemFile);
    }
    ArchiveStorageReader& operator*() { return *m_Reader; }
    ArchiveStorageReader* Get() { return m_Reader; }
    ArchiveStorageReader* operator->() { return m_Reader; }
    int Result() const { return m_Result; }

    // The result is cut to the count the reader reports, so a short read yields fewer bytes than
    // asked for.
    Bytes Read(uint64_t offset, uint64_t size, bool* ok = nullptr)
    {
        Bytes out(size);
        uint64_t count = 0;
        const bool result = m_Reader->Read(offset, size, out.data(), &count);
        if (ok != nullptr)
            *ok = result;
        out.resize(count);
        return out;
    }

private:
    Bytes m_Bytes;
    MemoryFile* m_File = nullptr;
    ArchiveStorageReader* m_Reader = nullptr;
    int m_Result = -2;
};

}
