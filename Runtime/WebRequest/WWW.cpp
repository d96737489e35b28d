#include "Runtime/WebRequest/WWW.h"

#include "Runtime/Core/Version.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/PlatformLayer/iOS/StreamedBundleDownload.h"
#include "Runtime/PlatformLayer/iOS/TouchInput.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveFormat.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

namespace www_detail
{
// The longest archive signature with its terminator: fewer bytes cannot tell.
constexpr size_t kSignatureBytes = 13;

std::atomic<size_t> s_LiveCount{ 0 };

void CancelAndRelease(void* data)
{
    WWW* www = static_cast<WWW*>(data);
    www->Cancel();
    www->Release();
}

struct WaitRecord
{
    WWW* www;
    WWWResumeFunction resume;
    int32_t behaviourInstanceID;
    void* coroutine;
    WWWWaitCleanupFunction cleanup;
    bool resumed;
    bool running;   // inside the resume call
    bool cleanedUp; // the clean-up ran during the resume call
};

bool IsRecord(void* userData, void* record)
{
    return userData == record;
}

void FreeRecord(WaitRecord* record)
{
    record->~WaitRecord();
    FreeMemory(record, kMemWebRequest);
}

void WaitCleanup(void* data)
{
    WaitRecord* record = static_cast<WaitRecord*>(data);
    // A wait that ends without resuming was abandoned: its coroutine is gone, the download
    // with it.
    if (!record->resumed && !record->www->IsDone())
        record->www->Cancel();
    record->www->Release();
    if (record->cleanup != nullptr)
        record->cleanup(record->coroutine);
    if (record->running)
        record->cleanedUp = true; // the resume call frees the record when it returns
    else
        FreeRecord(record);
}
} // namespace www_detail

using namespace www_detail;

// ---- WWW --------------------------------------------------------------------------------------
WWW::WWW(bool useCache, uint64_t versionA, uint64_t versionB, uint32_t checksum)
    : m_Error(kMemWebRequest), m_UseCache(useCache ? 1 : 0), m_Version{ versionA, versionB }, m_Checksum(checksum)
{
    s_LiveCount.fetch_add(1, std::memory_order_relaxed);
}

WWW::~WWW()
{
    s_LiveCount.fetch_sub(1, std::memory_order_relaxed);
    if (StreamedBundleDownload* stream = m_ArchiveStream.exchange(nullptr))
        stream->Release();
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (CanDestroyNow())
    {
        delete this;
        return;
    }
    // The connection still runs: its end is waited for elsewhere, so the releasing thread (the
    // main thread, for a script) goes on at once. Nothing is cancelled.
    if (HasBackgroundWorker())
        GetBackgroundWorker().ScheduleJob(&DestroyOnJob, this);
    else
        std::thread(&DestroyOnJob, this).detach();
}

void WWW::DestroyOnJob(void* www)
{
    delete static_cast<WWW*>(www); // the destructor waits for the connection
}

// ---- iPhoneWWW ----------------------------------------------------------------------------------
void iPhoneWWWUploadHandler::OnBytesSent(int64_t totalBytesWritten)
{
    const uint64_t length = GetLength();
    if (length != 0)
        m_Owner->m_UploadProgress.store(static_cast<double>(static_cast<float>(totalBytesWritten) / static_cast<float>(length)),
                                        std::memory_order_release);
}

uint32_t iPhoneWWWDownloadBuffer::ReceiveData(const void* bytes, uint32_t length)
{
    m_Owner->m_ReceivingStarted.store(true, std::memory_order_release);
    DownloadHandlerBuffer::ReceiveData(bytes, length);
    const int32_t received = static_cast<int32_t>(GetDataSize());
    const int32_t expected = static_cast<int32_t>(GetContentLength());
    const double elapsed = std::max(GetElapsedSecondsSinceLaunch() - m_Owner->m_StartTime, 0.1);
    const double rate = static_cast<double>(received) / elapsed;
    const double remaining = static_cast<double>(std::max(expected - received, 0));
    // Nothing received yet (an empty chunk first): at a rate of nothing the rest never comes.
    m_Owner->m_TimeRemaining.store(rate > 0.0 ? remaining / rate : std::numeric_limits<double>::infinity(), std::memory_order_release);
    m_Owner->FeedArchiveStream(false);
    return length;
}

void iPhoneWWWDownloadBuffer::ReceiveContentLength(uint64_t length)
{
    if (length == 0)
        if (StreamedBundleDownload* stream = m_Owner->GetArchiveStream())
            length = stream->GetExpectedSize();
    m_ExpectedLength.store(length, std::memory_order_release);
    DownloadHandlerBuffer::ReceiveContentLength(length);
}

void iPhoneWWWDownloadBuffer::CompleteContent()
{
    // Called from the connection's last callback: the request cannot be destroyed before the
    // connection has ended, so no reference is needed to keep it alive here. Nor may one be
    // taken: when the last reference went while the connection ran, the count is already 0 and
    // a destruction is waiting for this callback to return; a reference taken and given back
    // here would destroy the request a second time.
    m_Owner->FeedArchiveStream(true);
    DownloadHandlerBuffer::CompleteContent();
}

iPhoneWWW::iPhoneWWW(const core::string& url, const void* postData, int32_t postLength, bool useCache, uint64_t versionA, uint64_t versionB,
                     uint32_t checksum)
    : WWW(useCache, versionA, versionB, checksum)
{
    m_StartTime = GetElapsedSecondsSinceLaunch();
    if (postData != nullptr && postLength > 0)
        m_Upload = new iPhoneWWWUploadHandler(this, postData, static_cast<uint64_t>(postLength));
    m_Response.url = url;
    m_Download = new iPhoneWWWDownloadBuffer(this);
}

void iPhoneWWW::Start(const WWWHeaders& headers)
{
    // Of names that differ only in letter case the first in byte order is kept.
    HeaderHelper requestHeaders;
    for (const auto& [name, value] : headers)
        if (requestHeaders.FindHeader(name) == nullptr)
            requestHeaders.SetHeaderUnchecked(name, value, true);
    m_Transport.Send(m_Response.url, TransportiPhone::kNoTimeout, m_Upload != nullptr ? 1 : 0, core::string(), &requestHeaders, m_Upload,
                     m_Download, &m_Response, false);
}

iPhoneWWW::~iPhoneWWW()
{
    m_Transport.WaitAndCancel();
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Download->Release();
    m_Transport.DestroyConnection();
}

double iPhoneWWW::GetTimeRemaining()
{
    return m_Download->IsDone() ? 0.0 : m_TimeRemaining.load(std::memory_order_acquire);
}

bool iPhoneWWW::IsDone()
{
    // An aborted request is done even when its archive stream never got its last block.
    StreamedBundleDownload* stream = GetArchiveStream();
    if (stream != nullptr && !m_Transport.IsAborted())
        return stream->IsDone();
    return IsDownloadingDone();
}

float iPhoneWWW::GetUploadProgress()
{
    return m_ReceivingStarted.load(std::memory_order_acquire) ? 1.0f : static_cast<float>(m_UploadProgress.load(std::memory_order_acquire));
}

core::string iPhoneWWW::GetError()
{
    const core::string transportError = m_Transport.GetErrorText();
    if (!transportError.empty())
        return transportError;
    Mutex::AutoLock lock(m_ErrorLock);
    if (m_Error.empty())
        if (StreamedBundleDownload* stream = GetArchiveStream(); stream != nullptr && stream->HasFailed())
        {
            m_Error = stream->GetError();
            m_Error += " URL: ";
            m_Error += m_Response.url;
        }
    return m_Error;
}

void iPhoneWWW::SetError(const core::string& text)
{
    Mutex::AutoLock lock(m_ErrorLock);
    m_Error = text;
}

core::string iPhoneWWW::GetResponseHeaders()
{
    // The headers are written once, before the response is marked received.
    if (!m_Download->HasResponseReceived())
        return core::string();
    return m_Response.headers.FormatHeaders();
}

void iPhoneWWW::BlockUntilDone()
{
    m_Transport.WaitForCompletion();
    if (StreamedBundleDownload* stream = GetArchiveStream())
        stream->WaitUntilComplete();
}

bool iPhoneWWW::GetArchiveResultFlag()
{
    StreamedBundleDownload* stream = GetArchiveStream();
    return stream != nullptr ? stream->GetResultFlag() : m_UseCache != 0;
}

void iPhoneWWW::SetPriority(int32_t priority)
{
    m_Priority.store(priority, std::memory_order_release);
    if (StreamedBundleDownload* stream = GetArchiveStream())
        stream->SetPriority(priority);
}

bool iPhoneWWW::IsDownloadingDone()
{
    if (m_Transport.IsAborted())
        return true;
    if (!m_Transport.IsDone())
        return false;
    return m_Download->IsDone();
}

namespace
{
// The downloaded bytes read as a file, as the archive code reads any archive: a read-only memory
// file over them (not copied), opened through an entry that owns the file but not the bytes.
bool DownloadStartsAnArchive(const uint8_t* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;
    FileSystemEntry entry = CreateMemoryFileEntry(kMemTempAlloc, kFileRead, const_cast<uint8_t*>(data), size, false);
    FileAccessor file;
    if (!file.Open(entry, kFileRead))
        return false;
    FileArchiveInput input(file);
    const bool archive = IsArchiveSignature(input);
    file.Close();
    return archive;
}
} // namespace

void iPhoneWWW::FeedArchiveStream(bool final)
{
    const size_t size = static_cast<size_t>(m_Download->GetDataSize());
    if (!m_ArchiveChecked)
    {
        // The first bytes alone decide; a first chunk too short to hold a signature waits for
        // the next.
        if (size < kSignatureBytes && !final)
            return;
        m_ArchiveChecked = true;
        if (DownloadStartsAnArchive(m_Download->GetData(), size))
        {
            StreamedBundleDownload* stream = ORVEX_NEW(StreamedBundleDownload, kMemFile)(
                m_Response.url.c_str(), static_cast<uint32_t>(m_Version[0]), static_cast<uint32_t>(m_Version[1]), GetPriority(), m_UseCache != 0, m_Checksum);
            m_ArchiveStream.store(stream, std::memory_order_release);
        }
    }
    if (StreamedBundleDownload* stream = GetArchiveStream())
    {
        stream->Feed(m_Download->GetData() + m_BytesFed, size - static_cast<size_t>(m_BytesFed), final);
        m_BytesFed = static_cast<int32_t>(size);
    }
}

// ---- Creation, destruction, waiting ---------------------------------------------------------------
WWW* CreateWWW(const core::string& url, const void* postData, int32_t postLength, const WWWHeaders& headers, bool useCache, uint64_t versionA,
               uint64_t versionB, uint32_t checksum)
{
    WWWHeaders sent = headers;
    if (url.size() >= 4 && std::strncmp(url.c_str(), "http", 4) == 0)
        sent[core::string("X-Orvex-Version")] = core::string(ORVEX_VERSION_TEXT);
    iPhoneWWW* www = new iPhoneWWW(url, postData, postLength, useCache, versionA, versionB, checksum);
    www->Start(sent);
    return www;
}

void DestroyWWW(WWW* www, bool cancel)
{
    if (www == nullptr)
        return;
    if (!cancel)
    {
        www->Release();
        return;
    }
    JobFence fence;
    ScheduleJob(fence, &CancelAndRelease, www);
}

int32_t WaitForWWWCallback(Object* behaviour, void* data)
{
    WaitRecord* record = static_cast<WaitRecord*>(data);
    const bool bound = static_cast<Coroutine*>(record->coroutine)->behaviour != nullptr;
    if (!bound)
        record->www->Cancel();
    if (!record->www->IsDone())
        return 0; // again next frame
    const int32_t instanceID = record->behaviourInstanceID;
    if (bound)
    {
        // The resumed code may stop this wait itself (its behaviour destroyed): the clean-up
        // then runs inside the call and leaves the record to be freed here.
        record->resumed = true;
        record->running = true;
        record->resume(behaviour, record->coroutine);
        record->running = false;
        if (record->cleanedUp)
        {
            FreeRecord(record);
            return 0;
        }
    }
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->CancelCallDelayed(instanceID, &WaitForWWWCallback, &IsRecord, record);
    return 0;
}

size_t GetLiveWWWCount()
{
    return s_LiveCount.load(std::memory_order_relaxed);
}

void WaitForWWW(WWW* www, WWWResumeFunction resume, MonoBehaviour& behaviour, void* coroutine, WWWWaitCleanupFunction cleanup)
{
    www->Retain();
    void* memory = AllocateMemory(sizeof(WaitRecord), alignof(WaitRecord), kMemWebRequest, 0, __FILE__, __LINE__);
    WaitRecord* record = new (memory) WaitRecord{ www, resume, behaviour.GetInstanceID(), coroutine, cleanup, false, false, false };
    // First on the next frame, then every frame (after-update runs, not before the next frame).
    GetDelayedCallManager().CallDelayed(&WaitForWWWCallback, record->behaviourInstanceID, record, &WaitCleanup,
                                        kDelayedCallAfterUpdate | kDelayedCallNextFrame, 0.0f, -1.0f);
}
