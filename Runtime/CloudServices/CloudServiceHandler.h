// CloudServiceHandler: everything one cloud service needs, bundled: its folder on disk, a
// private worker (CloudJobScheduler), the event queue (DataProducer), the dispatcher with its
// REST client, a queue of file downloads run one at a time, and a listener told when downloads
// finish and asynchronous file reads complete. Reference-counted; its public operations run on
// the main thread, OnFileRead on the worker.
#pragma once

#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/CloudServices/DataDispatcher.h"
#include "Runtime/CloudServices/DataProducer.h"
#include "Runtime/CloudServices/RestClient.h"

#include <atomic>
#include <list>

namespace OrvexEngine
{
namespace CloudWebService
{
enum CloudServiceType : int32_t
{
    kCloudServiceUnknown = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2,
};
const char* GetCloudServiceTypeName(int32_t type);

// Start flags.
enum CloudServiceStartFlags : uint32_t
{
    kCloudServiceClearArchive = 1u << 0, // empty "ArchivedEvents"
    kCloudServiceClearFolder = 1u << 1,  // empty the whole service folder
};

class ICloudServiceHandlerListener
{
public:
    virtual void OnDownloadFinished(const core::string& name, const core::string& etag, bool modified, uint32_t responseCode) = 0;
    virtual void OnFileRead(const core::string& name, const core::string& data, bool succeeded) = 0;
    virtual ~ICloudServiceHandlerListener() {}
};

// An id names a folder that Start may delete with everything in it: only letters, digits, '.',
// '-' and '_', not empty, no leading '.' and no "..".
bool IsValidCloudServiceId(const core::string& id);
// The persistent data folder, or the temporary cache folder when there is none.
core::string GetCloudServiceDataFolder();

class CloudServiceHandler : public CloudServiceAllocated
{
public:
    explicit CloudServiceHandler(int32_t type);
    ~CloudServiceHandler();
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;

    void AddRef() { m_RefCount.fetch_add(1); }
    // The last release stops and destroys the handler.
    void Release();

    bool Start(const core::string& id, uint32_t flags);
    bool Stop();
    bool IsStarted() const { return m_Started; }
    void SetListener(ICloudServiceHandlerListener* listener) { m_Listener = listener; }

    bool StartSession(const core::string& header, int32_t maxEventsPerBlock, int32_t maxBlockSeconds);
    bool PauseSession(bool flush);
    bool StopSession();
    bool QueueEvent(CloudEventRecord* record);
    void SetConfig(const DataDispatcherConfig& config, const WWWRestHeaderMap& headers);
    bool PauseDispatch();
    void ResetRetryDelay();
    bool Flush();

    bool QueueDownload(const core::string& name, const core::string& url, const WWWRestHeaderMap* headers, const core::string& body);
    bool SaveFile(const core::string& name, const void* data, size_t length);
    bool ReadFile(const core::string& name, core::string& out);
    bool ReadFileAsync(const core::string& name);
    // Per frame; true when the handler leaves the active list.
    bool Update();

    int32_t GetType() const { return m_Type; }
    const core::string& GetId() const { return m_Id; }
    const core::string& GetServiceFolder() const { return m_ServiceFolder; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    DataProducer& GetProducer() { return m_Producer; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    WWWRestClient& GetRestClient() { return m_RestClient; }
    size_t GetDownloadCount() const { return m_Downloads.size(); }
    int32_t GetRefCount() const { return m_RefCount.load(); }

private:
    void PollDownloads();
    core::string FilePath(const core::string& name) const;

    int32_t m_Type;
    core::string m_Id{ kMemCloudService };
    core::string m_Name{ kMemCloudService };
    core::string m_ServiceFolder{ kMemCloudService };
    core::string m_ArchiveFolder{ kMemCloudService };
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    // The client before its dispatcher: members go in reverse order, and the dispatcher's
    // destructor still detaches its downloader from the client.
    WWWRestClient m_RestClient;
    DataDispatcher m_Dispatcher;
    char* m_ReadBuffer = nullptr;
    bool m_Started = false;
    std::atomic<bool> m_StartedForWorker{ false };
    std::atomic<int32_t> m_RefCount{ 1 };
    std::list<WebFileDownloader*> m_Downloads;
    ICloudServiceHandlerListener* m_Listener = nullptr;
};

static constexpr size_t kCloudServiceReadBufferSize = 2048;
} // namespace CloudWebService
} // namespace OrvexEngine
