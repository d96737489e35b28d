/*
 * Passes the blocks of a downloading archive to a stream load operation and keeps the download on
 * a live list until it completes or fails. Feed runs on the download thread and publishes its
 * outcome through atomic flags; the main thread reads them in FinishIfComplete, which unlinks the
 * download and drops the list's reference. GetBundle then makes the bundle from the operation.
 * Links and reference counts share one mutex, which nested calls lock again on the same thread, so
 * it has to be recursive.
 */
#include "Runtime/PlatformLayer/iOS/StreamedBundleDownload.h"

#include "Runtime/AssetBundles/AssetBundleLoad.h"
#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Threads/Mutex.h"

#include <chrono>
#include <thread>
#include <vector>

// The live list: a circular list through a head link, with the program image.
struct StreamedBundleDownloadList
{
    Mutex mutex;
    StreamedBundleDownloadLink head;

    // An empty list is a head that points at itself, so Append and Unlink need no case for an
    // empty list or for its ends.
    StreamedBundleDownloadList() { head.m_Previous = head.m_Next = &head; }

    // Valid only for links that are part of a download. The head is a bare link, so loops must
    // stop before casting it.
    static StreamedBundleDownload* Of(StreamedBundleDownloadLink* link) { return static_cast<StreamedBundleDownload*>(link); }
    static StreamedBundleDownloadLink* LinkOf(StreamedBundleDownload* download) { return download; }

    // Caller holds the mutex.
    void Append(StreamedBundleDownload* download)
    {
        StreamedBundleDownloadLink* link = LinkOf(download);
        link->m_Previous = head.m_Previous;
        link->m_Next = &head;
        // The old tail is reached through head.m_Previous, so this must come before the next line
        // overwrites it.
        head.m_Previous->m_Next = link;
        head.m_Previous = link;
    }
    static bool IsLinked(StreamedBundleDownload* download) { return LinkOf(download)->m_Next != nullptr; }
    static void Unlink(StreamedBundleDownload* download)
    {
        StreamedBundleDownloadLink* link = LinkOf(download);
        // A null m_Next means not linked. FinishIfComplete unlinks before its Release, which may
        // unlink again at count 0; that second call ends here.
        if (link->m_Next == nullptr)
            return;
        link->m_Previous->m_Next = link->m_Next;
        link->m_Next->m_Previous = link->m_Previous;
        link->m_Previous = nullptr;
        link->m_Next = nullptr;
    }
    // Matches ORVEX_NEW with kMemFile: a download has to be allocated that way, since its memory
    // is returned under that label.
    static void Destroy(StreamedBundleDownload* download)
    {
        download->~StreamedBundleDownload();
        FreeMemory(download, kMemFile);
    }
    static int32_t& Count(StreamedBundleDownload* download) { return download->m_RefCount; }
};

namespace streamedbundledownload_detail
{
StreamedBundleDownloadList s_List;

// At exit: the whole list is moved aside, every download loses the list's reference, and
// the ones still held elsewhere are left unlinked.
void CleanupLiveList(void*)
{
    std::vector<StreamedBundleDownload*> remaining;
    Mutex::AutoLock lock(s_List.mutex);
    for (StreamedBundleDownloadLink* link = s_List.head.m_Next; link != &s_List.head; link = link->m_Next)
        remaining.push_back(StreamedBundleDownloadList::Of(link));
    // The head is emptied and the links cleared before any release. Release can then destroy a
    // download without its Unlink touching neighbours that are already gone.
    s_List.head.m_Previous = s_List.head.m_Next = &s_List.head;
    for (StreamedBundleDownload* download : remaining)
    {
        StreamedBundleDownloadList::LinkOf(download)->m_Previous = nullptr;
        StreamedBundleDownloadList::LinkOf(download)->m_Next = nullptr;
    }
    for (StreamedBundleDownload* download : remaining)
        download->Release();
}

const StaticInitCleanupRegistration s_ListCleanup(nullptr, &CleanupLiveList, 0);
} // namespace streamedbundledownload_detail

using namespace streamedbundledownload_detail;

StreamedBundleDownload::StreamedBundleDownload(const char* url, uint32_t cacheVersionA, uint32_t cacheVersionB, int32_t priority, bool useCache,
                                               uint32_t expectedCRC)
{
    const core::string address(url != nullptr ? url : "");
    m_Operation = new AssetBundleLoadFromStreamAsyncOperation(address);
    if (useCache)
        m_Operation->m_CachePath = GetCachedFileName(address, Hash128(cacheVersionA, cacheVersionB));
    m_Operation->m_ExpectedCRC = expectedCRC;
    m_Operation->m_ConvertInBackground = true;
    m_Operation->SetPriority(priority);
    // Listing comes last: from here the main thread's update can see the download, so the
    // operation must be fully set up. The count goes from 1 to 2, one for the creator and one for
    // the list.
    Mutex::AutoLock lock(s_List.mutex);
    ++m_RefCount;
    s_List.Append(this);
}

StreamedBundleDownload::~StreamedBundleDownload()
{
    if (m_Operation != nullptr)
    {
        // The creator's two references: the converter's worker is joined with the last.
        m_Operation->Release();
        m_Operation->Release();
        m_Operation = nullptr;
    }
}

void StreamedBundleDownload::Retain()
{
    Mutex::AutoLock lock(s_List.mutex);
    ++m_RefCount;
}

// Destroys the object while the lock is held. That works because the mutex belongs to the list,
// not to the download, and no member is touched afterwards.
void StreamedBundleDownload::Release()
{
    Mutex::AutoLock lock(s_List.mutex);
    if (--m_RefCount != 0)
        return;
    StreamedBundleDownloadList::Unlink(this);
    StreamedBundleDownloadList::Destroy(this);
}

bool StreamedBundleDownload::IsListed() const
{
    Mutex::AutoLock lock(s_List.mutex);
    return m_Next != nullptr;
}

void StreamedBundleDownload::Feed(const void* data, size_t size, bool isLast)
{
    // Counted before the operation sees the block, so refused blocks and those arriving after a
    // failure are included.
    m_BytesFed.fetch_add(size, std::memory_order_relaxed);
    if (!m_Failed.load(std::memory_order_acquire) && !m_Operation->FeedData(data, size))
    {
        // The text is written before the release store of m_Failed, so a thread that sees the flag
        // set also sees the whole text. Later feeds skip the operation and leave it alone.
        m_Error = m_Operation->GetErrorMessage();
        m_Failed.store(true, std::memory_order_release);
    }
    if (isLast && !m_Failed.load(std::memory_order_acquire))
    {
        if (m_Operation->FinishData())
            m_HasBundle.store(m_Operation->HasArchive() || m_Operation->GetAssetBundleInstanceID() != 0, std::memory_order_release);
        else
        {
            m_Error = m_Operation->GetErrorMessage();
            m_Failed.store(true, std::memory_order_release);
        }
    }
    // Stored last, so whoever sees the data complete also sees the final m_HasBundle and m_Failed.
    // It is set after a failure too.
    if (isLast)
        m_DataComplete.store(true, std::memory_order_release);
}

bool StreamedBundleDownload::HasFailed() const
{
    // The converter's worker records a failure of the data on the operation before any feed
    // is refused: that counts as failed already.
    return m_Failed.load(std::memory_order_acquire) || (m_Operation != nullptr && m_Operation->GetResult() != kAssetBundleLoadSuccess);
}

uint64_t StreamedBundleDownload::GetExpectedSize() const
{
    return m_Operation != nullptr ? m_Operation->GetExpectedArchiveSize() : 0;
}

// A failure counts as done at once; success also needs m_Finished, which only the main thread's
// FinishIfComplete sets.
bool StreamedBundleDownload::IsDone() const
{
    return HasFailed() || (m_DataComplete.load(std::memory_order_acquire) && m_Finished.load(std::memory_order_acquire));
}

core::string StreamedBundleDownload::GetError() const
{
    if (m_Failed.load(std::memory_order_acquire))
        return m_Error;
    return HasFailed() ? m_Operation->GetErrorMessage() : core::string();
}

AssetBundle* StreamedBundleDownload::GetBundle()
{
    if (m_Operation == nullptr)
        return nullptr;
    // No one queues the stream load: its main-thread step runs here, once, when asked.
    if (HasBundle() && m_Operation->HasArchive() && m_Operation->GetAssetBundleInstanceID() == 0)
    {
        // An instance ID of 0 with an archive present means this step has not run yet; later calls
        // skip it and return the same bundle.
        m_Operation->IntegrateMainThread();
        m_Operation->SetState(PreloadManagerOperation::kDone);
    }
    return m_Operation->GetAssetBundle();
}

void StreamedBundleDownload::SetPriority(int32_t priority)
{
    if (m_Operation != nullptr)
        m_Operation->SetPriority(priority);
}

void StreamedBundleDownload::FinishIfComplete()
{
    // A failed download skips m_Finished, so IsFinished stays false for it although it leaves the
    // list.
    const bool failed = HasFailed();
    if (!failed)
    {
        if (m_Operation == nullptr || !m_DataComplete.load(std::memory_order_acquire))
            return;
        m_Finished.store(true, std::memory_order_release);
    }
    // A failed download leaves the list as well: kept, it would live until the process ends.
    Mutex::AutoLock lock(s_List.mutex);
    // Already unlinked means the list's reference is gone; without this check a second call would
    // drop the creator's.
    if (m_Next == nullptr)
        return;
    StreamedBundleDownloadList::Unlink(this);
    // May destroy this download, so nothing may follow that uses it. Callers that go on using it
    // need a reference of their own.
    Release();
}

void StreamedBundleDownload::WaitUntilComplete()
{
    // Failure ends the wait as well, because the last block may never come.
    while (!m_DataComplete.load(std::memory_order_acquire) && !HasFailed())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    FinishIfComplete();
}

void UpdateStreamedBundleDownloads()
{
    // Held for the whole walk, so no other thread can append or unlink and the saved successor
    // stays valid.
    Mutex::AutoLock lock(s_List.mutex);
    for (StreamedBundleDownloadLink* link = s_List.head.m_Next; link != &s_List.head;)
    {
        // Finishing may unlink and destroy it: its successor is taken first.
        StreamedBundleDownloadLink* next = link->m_Next;
        StreamedBundleDownloadList::Of(link)->FinishIfComplete();
        link = next;
    }
}

size_t GetStreamedBundleDownloadCount()
{
    Mutex::AutoLock lock(s_List.mutex);
    size_t count = 0;
    for (StreamedBundleDownloadLink* link = s_List.head.m_Next; link != &s_List.head; link = link->m_Next)
        ++count;
    return count;
}
