// DataDispatcher: carries finished event blocks from memory or the archive to the analytics
// service. It builds each request body (a JSON object with an event array, or lines), sets the
// batch headers, posts through the handler's REST client, retries with the configured
// back-off, pauses runs of back-to-back requests, drops expired sessions and reports folders
// it cannot delete. Block and file work runs as jobs on the handler's worker; Update and the
// request's end run on the main thread.
#pragma once

#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/CloudServices/EventDataBlock.h"
#include "Runtime/CloudServices/RestClient.h"
#include "Runtime/Core/DynamicArray.h"

#include <atomic>
#include <map>
#include <mutex>

namespace OrvexEngine
{
namespace CloudWebService
{
struct DataDispatcherConfig
{
    int32_t defaultFormat = 1; // 1: {"header":…,"events":[…]}; 2: lines
    uint32_t maxEventsPerRequest = 1;
    uint32_t archivedSessionExpiry = 2592000; // seconds; 0 = never
    uint32_t maxContinuousRequests = 20;
    uint32_t continuousRequestPause = 60;
    core::string headerKey{ "header", kMemCloudService };
    core::string commonKey{ "common", kMemCloudService };
    core::string eventsKey{ "events", kMemCloudService };
    core::string arrayUrl{ kMemCloudService };
    core::string lineUrl{ kMemCloudService };
    dynamic_array<int32_t> retryIntervals{ kMemCloudService };
};

class IDataProducerListener
{
public:
    virtual void OnDataBlockSaved(EventDataBlock* block) = 0;
    virtual void OnDataBlockReady(EventDataBlock* block) = 0;
    virtual ~IDataProducerListener() {}
};

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener, public CloudServiceAllocated
{
public:
    DataDispatcher() : m_Downloader(this) {}
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    bool Initialize(const core::string& archivePath, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler, IRestClient* client);
    bool Shutdown();
    // Takes copies of the configuration and the batch headers: the main thread may start again
    // (with a new configuration) while the worker's step reads the one before.
    bool Start(const DataDispatcherConfig& config, const WWWRestHeaderMap& headers);
    bool Pause();
    void ScheduleDispatch();
    void ResetRetryDelay();
    void Update();

    void OnDataBlockSaved(EventDataBlock* block) override;
    void OnDataBlockReady(EventDataBlock* block) override;
    void OnRestDownloaderDone(RestDownloader* downloader) override;

    int32_t GetState() const { return m_State.load(); }
    bool IsIdle() const { return m_Idle.load(); }
    uint32_t GetRetryWait() const { return m_RetryWait.load(); }
    uint32_t GetExpiredSessionCount() const { return m_ExpiredSessions.load(); }
    const std::map<core::string, int32_t>& FailedDeletions() const { return m_FailedDeletions; }

    // The worker's steps, public for the jobs that run them.
    EventDataBlock* TakeArchivedBlock();
    bool StartBlock(EventDataBlock* block);
    uint64_t SendNextBatch(EventDataBlock* block);
    void DispatchNext();
    void RetryPost();
    void OnPostComplete();

private:
    enum State : int32_t
    {
        kNotInitialised = 0,
        kRunning = 1,
        kPaused = 3,
    };

    // A copy of the configuration (false before the first start), for the main thread.
    bool CopyConfig(DataDispatcherConfig& config) const;
    // The worker's own copy of the configuration, taken again only after a start changed it;
    // null before the first start. Worker steps only.
    const DataDispatcherConfig* WorkerConfig();
    static int32_t FormatOf(const EventDataBlock& block, const DataDispatcherConfig& config);
    void PrepareRequest();
    void Post();
    bool FinishBlock(EventDataBlock* block);
    void SendDeleteFailedReport(EventDataBlock* block);
    bool SessionExpired(uint32_t creationTime); // worker
    template<void (DataDispatcher::*Step)()> void Schedule();

    std::atomic<int32_t> m_State{ kNotInitialised };
    mutable std::mutex m_ConfigMutex; // guards the four below
    DataDispatcherConfig m_Config;
    WWWRestHeaderMap m_Headers;
    bool m_HasConfig = false;
    std::atomic<uint32_t> m_ConfigVersion{ 0 }; // counts the starts; read without the lock
    // The worker's copies, of the version it last took (0: none yet).
    DataDispatcherConfig m_WorkerConfig;
    WWWRestHeaderMap m_WorkerHeaders;
    uint32_t m_WorkerConfigVersion = 0;
    // The version of the batch headers the client's request headers were last filled from:
    // only the dispatcher writes them, and every request sets the same seven headers over
    // them, so they are copied again only when the batch headers change.
    uint32_t m_ClientHeadersVersion = 0;
    core::string m_ArchivePath{ kMemCloudService };
    ICloudJobScheduler* m_Scheduler = nullptr;
    core::string m_ActiveFolder{ kMemCloudService };
    std::atomic<bool> m_Idle{ true };
    char* m_ReadBuffer = nullptr;
    size_t m_ReadBufferSize = 0;
    uint64_t m_EventsInRequest = 0, m_FlaggedInRequest = 0, m_InvalidSkipped = 0;
    uint64_t m_AttemptCount = 0;
    // Set on the main thread when a post fails, and by the worker when the continuous-request
    // limit pauses it; the main thread's Update reads them.
    std::atomic<uint64_t> m_RetryStep{ 0 };
    std::atomic<uint32_t> m_RetryStart{ 0 };
    std::atomic<uint32_t> m_RetryWait{ 0 };
    uint32_t m_ContinuousCount = 0;
    std::atomic<uint32_t> m_ExpiredSessions{ 0 }; // read by the main thread's diagnostics
    IRestClient* m_Client = nullptr;
    RestDownloader m_Downloader;
    core::string m_RequestBody{ kMemCloudService };
    core::string m_BlockIdText{ kMemCloudService }; // "data_block_id" of the request
    EventDataBlock* m_CurrentBlock = nullptr;
    EventDataBlock m_ArchiveBlock;
    std::map<core::string, int32_t> m_FailedDeletions;
};
} // namespace CloudWebService
} // namespace OrvexEngine
