// Streamed asset-bundle downloads: a web download whose data starts with an archive
// signature feeds each arriving block into a bundle stream load, so the bundle is decoded
// while it downloads. Every live download is on one process-wide list that the player loop
// finishes once per frame (UpdateStreamedBundleDownloads). Blocks arrive on the download's
// thread; finishing runs on the main thread; the list, its links and every reference count
// change only under the list's mutex.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class AssetBundle;
class AssetBundleLoadFromStreamAsyncOperation;

// The list's links; the list's head is a bare link.
struct StreamedBundleDownloadLink
{
    StreamedBundleDownloadLink* m_Previous = nullptr;
    StreamedBundleDownloadLink* m_Next = nullptr;
};

class StreamedBundleDownload : private StreamedBundleDownloadLink
{
public:
    // The creator holds one reference and the live list another. With useCache the bundle
    // goes into the cache folder the caching manager names after the URL and the versions.
    // A non-zero expectedCRC is the CRC-32 the bundle's uncompressed data must have: finishing
    // fails on a mismatch rather than loading data the caller did not ask for.
    StreamedBundleDownload(const char* url, uint32_t cacheVersionA, uint32_t cacheVersionB, int32_t priority, bool useCache,
                           uint32_t expectedCRC);
    StreamedBundleDownload(const StreamedBundleDownload&) = delete;
    StreamedBundleDownload& operator=(const StreamedBundleDownload&) = delete;

    void Retain();
    // The release that drops the count to 0 unlinks the download and destroys it.
    void Release();

    // Download thread: the next block; isLast ends the data (a last call may carry no bytes).
    void Feed(const void* data, size_t size, bool isLast);

    bool IsDone() const;
    bool HasBundle() const { return m_HasBundle.load(std::memory_order_acquire); }
    // Feeding, or the converter's own thread, found the data bad.
    bool HasFailed() const;
    // Download thread: the archive's whole size once its header has been read, else 0.
    uint64_t GetExpectedSize() const;
    // The result a legacy request reports for its archive: a bundle came of the data.
    bool GetResultFlag() const { return HasBundle() && !HasFailed(); }
    // Main thread: the bundle, made from the finished stream on first ask; null without one.
    AssetBundle* GetBundle();
    void SetPriority(int32_t priority);
    // The operation's error text once feeding or finishing failed.
    core::string GetError() const;
    uint64_t GetBytesFed() const { return m_BytesFed.load(std::memory_order_relaxed); }
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    bool IsListed() const;
    AssetBundleLoadFromStreamAsyncOperation* GetOperation() const { return m_Operation; }

    // Main thread: once the data is complete, marks the download finished and takes it off
    // the list (dropping the list's reference); a failed download leaves the list too.
    void FinishIfComplete();
    // Sleeps 1 ms at a time until the data is complete (or feeding failed), then finishes.
    void WaitUntilComplete();

private:
    friend struct StreamedBundleDownloadList;
    ~StreamedBundleDownload();

    int32_t m_RefCount = 1; // under the list's mutex

    std::atomic<bool> m_DataComplete{ false };
    std::atomic<bool> m_Finished{ false };
    std::atomic<bool> m_Failed{ false };
    std::atomic<bool> m_HasBundle{ false };
    core::string m_Error;
    AssetBundleLoadFromStreamAsyncOperation* m_Operation = nullptr;
    std::atomic<uint64_t> m_BytesFed{ 0 };
};

// The player-loop step: finishes every listed download whose data is complete.
void UpdateStreamedBundleDownloads();
// Number of downloads on the live list (diagnostics and tests).
size_t GetStreamedBundleDownloadCount();
