/*
 * Ties a service's folder, worker, producer, dispatcher and downloads to one started state. Start
 * derives the folders from the id, starts the worker and hands it to the producer and the
 * dispatcher, which also listens to the producer; Stop shuts those two down before the worker they
 * use. While started, Update advances the downloads, the producer and the dispatcher in that
 * order. Files are read either on the caller's thread or as a job on the worker, which consults an
 * atomic copy of the started flag.
 */
#include "Runtime/CloudServices/CloudServiceHandler.h"

#include "Runtime/Assets/DataFolders.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

namespace OrvexEngine
{
namespace CloudWebService
{
namespace
{
// Carries one asynchronous read to the worker, which deletes it. The listener is the one set when
// the read was requested, so a later SetListener does not affect reads already queued. The handler
// is held without a reference; it outlives the job because its destructor calls Stop, which drains
// the worker.
struct FileReadRequest : CloudServiceAllocated
{
    core::string name{ kMemCloudService };
    CloudServiceHandler* handler;
    const std::atomic<bool>* started;
    ICloudServiceHandlerListener* listener;
};

// The whole file; false for an empty file or a failed open or read.
bool ReadWholeFile(const core::string& path, core::string& out)
{
    File file;
    if (!file.Open(path, kFileRead))
        return false;
    const uint64_t size = file.GetLength();
    out.resize(static_cast<size_t>(size));
    // A short read counts as a failure, but the output has already been resized by then, so
    // callers must go by the return value.
    const bool read = size != 0 && file.Read(out.data(), size) == size;
    file.Close();
    return read;
}
} // namespace

const char* GetCloudServiceTypeName(int32_t type)
{
    switch (type)
    {
    case kCloudServiceAnalytics:
        return "Analytics";
    case kCloudServiceEditor:
        return "Editor";
    default:
        return "UnknownType";
    }
}

bool IsValidCloudServiceId(const core::string& id)
{
    // "game.v1-a" passes; ".game" and "a..b" are refused here, and "a/b" by the loop below.
    if (id.empty() || id[0] == '.' || id.find("..") != core::string::npos)
        return false;
    for (size_t i = 0; i < id.size(); ++i)
    {
        const char c = id[i];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!allowed)
            return false;
    }
    return true;
}

core::string GetCloudServiceDataFolder()
{
    core::string folder = GetPersistentDataFolder();
    return folder.empty() ? GetTemporaryCacheFolder() : folder;
}

CloudServiceHandler::CloudServiceHandler(int32_t type) : m_Type(type), m_Name(GetCloudServiceTypeName(type), kMemCloudService)
{
}

CloudServiceHandler::~CloudServiceHandler()
{
    Stop();
}

void CloudServiceHandler::Release()
{
    // fetch_sub returns the count before the subtraction: with two references the first release
    // sees 2 and leaves, the second sees 1 and destroys the handler.
    if (m_RefCount.fetch_sub(1) != 1)
        return;
    // Stopping takes the handler off the manager's active list before the manager forgets it. The
    // destructor's own Stop then finds nothing to do.
    Stop();
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->ForgetHandler(this);
    delete this;
}

bool CloudServiceHandler::Start(const core::string& id, uint32_t flags)
{
    if (m_Started)
        return false;
    // The id names a folder that may be deleted with everything in it.
    if (!IsValidCloudServiceId(id))
    {
        ErrorString(FormatString("Cloud service '%s' not started: the project id '%s' cannot name a folder", m_Name.c_str(), id.c_str()).c_str());
        return false;
    }
    m_Id = id;
    const core::string dataFolder = GetCloudServiceDataFolder();
    // With data folder "/data" and id "game1", an analytics service gets
    // "/data/Orvex/game1/Analytics", and its archive lies inside that folder.
    m_ServiceFolder = FormatString("%s%c%s%c%s%c%s", dataFolder.c_str(), '/', "Orvex", '/', id.c_str(), '/', m_Name.c_str());
    if ((flags & kCloudServiceClearFolder) != 0)
        DeletePathRecursive(m_ServiceFolder);
    m_ArchiveFolder = m_ServiceFolder;
    m_ArchiveFolder += "/ArchivedEvents";
    if ((flags & kCloudServiceClearArchive) != 0)
        DeletePathRecursive(m_ArchiveFolder);
    // Comes after both deletions, since clearing the service folder removes the archive within it
    // too.
    if (!IsDirectoryCreated(m_ArchiveFolder))
        CreateDirectoryRecursive(m_ArchiveFolder);
    // The worker and the read buffer must exist before the next calls hand them to the producer
    // and the dispatcher.
    m_Scheduler.Start();
    m_ReadBuffer = static_cast<char*>(AllocateMemory(kCloudServiceReadBufferSize, 16, kMemCloudService, kAllocateOptionNone, __FILE__, __LINE__));
    m_Producer.Initialize(m_ArchiveFolder, &m_Scheduler);
    m_Dispatcher.Initialize(m_ArchiveFolder, m_ReadBuffer, kCloudServiceReadBufferSize, &m_Scheduler, &m_RestClient);
    m_Producer.SetListener(&m_Dispatcher);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->AddActiveHandler(this);
    m_Started = true;
    m_StartedForWorker.store(true);
    return true;
}

bool CloudServiceHandler::Stop()
{
    if (!m_Started)
        return false;
    m_Started = false;
    // Reads still waiting on the worker now skip the file and the listener, but their jobs still
    // run and free their requests.
    m_StartedForWorker.store(false);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->RemoveActiveHandler(this);
    m_Producer.Shutdown();
    m_Dispatcher.Shutdown();
    // Returns once the queue is drained and the worker joined, so the buffer handed to the
    // dispatcher is freed only after the last job has run.
    m_Scheduler.Stop();
    FreeMemory(m_ReadBuffer, kMemCloudService);
    m_ReadBuffer = nullptr;
    // Unfinished downloads are dropped without a call to the listener.
    for (WebFileDownloader* downloader : m_Downloads)
    {
        downloader->Client().Abort();
        delete downloader;
    }
    m_Downloads.clear();
    return true;
}

bool CloudServiceHandler::StartSession(const core::string& header, int32_t maxEventsPerBlock, int32_t maxBlockSeconds)
{
    return m_Producer.StartSession(header, maxEventsPerBlock, maxBlockSeconds);
}

bool CloudServiceHandler::PauseSession(bool flush)
{
    return m_Producer.Pause(flush);
}

bool CloudServiceHandler::StopSession()
{
    return m_Producer.Stop();
}

bool CloudServiceHandler::QueueEvent(CloudEventRecord* record)
{
    return m_Producer.QueueEvent(record);
}

void CloudServiceHandler::SetConfig(const DataDispatcherConfig& config, const WWWRestHeaderMap& headers)
{
    // The dispatcher keeps its own copies: its worker may be sending a batch with the ones before.
    m_Dispatcher.Start(config, headers);
}

bool CloudServiceHandler::PauseDispatch()
{
    return m_Dispatcher.Pause();
}

void CloudServiceHandler::ResetRetryDelay()
{
    m_Dispatcher.ResetRetryDelay();
}

bool CloudServiceHandler::Flush()
{
    if (!m_Started)
        return false;
    m_Dispatcher.ScheduleDispatch();
    m_Producer.ScheduleFlush();
    // True says only that the handler was started; the outcome of the two calls is not reported.
    return true;
}

core::string CloudServiceHandler::FilePath(const core::string& name) const
{
    core::string path(m_ServiceFolder, kMemCloudService);
    path += '/';
    path += name;
    return path;
}

bool CloudServiceHandler::QueueDownload(const core::string& name, const core::string& url, const WWWRestHeaderMap* headers, const core::string& body)
{
    if (!m_Started)
        return false;
    WebFileDownloader* downloader = new WebFileDownloader();
    downloader->Client().SetUrl(url);
    downloader->name = name;
    // Opened before it joins the queue, so a target that cannot be opened leaves the queue as it
    // was.
    if (!downloader->Open(FilePath(name)))
    {
        delete downloader;
        return false;
    }
    if (headers != nullptr)
        downloader->Client().RequestHeaders() = *headers;
    downloader->body = body;
    m_Downloads.push_back(downloader);
    // Only the front download runs. In an empty queue the new one is the front and starts now;
    // behind another the size is 2, and PollDownloads starts it when its turn comes.
    if (m_Downloads.size() == 1)
        downloader->Start();
    return true;
}

void CloudServiceHandler::PollDownloads()
{
    if (m_Downloads.empty())
        return;
    WebFileDownloader* downloader = m_Downloads.front();
    downloader->Client().Poll();
    if (!downloader->IsDone())
        return;
    downloader->CheckETag();
    if (m_Listener != nullptr)
        m_Listener->OnDownloadFinished(downloader->name, downloader->GetETag(), downloader->IsModified(), downloader->Client().GetResponseCode());
    // Removed only after the listener has returned. A download queued from inside that callback
    // therefore sees a size of at least 2 and does not start itself; the check below starts it if
    // it is next.
    m_Downloads.pop_front();
    delete downloader;
    if (!m_Downloads.empty())
        m_Downloads.front()->Start();
}

bool CloudServiceHandler::SaveFile(const core::string& name, const void* data, size_t length)
{
    if (!m_Started)
        return false;
    RestFileDownloader file;
    if (!file.Open(FilePath(name)))
        return false;
    // The comma expression calls OnSuccess and yields true, but only when every byte was taken;
    // after a short write OnSuccess is not called and the result is false.
    return file.OnReceiveData(data, length) == length && (file.OnSuccess(), true);
}

bool CloudServiceHandler::ReadFile(const core::string& name, core::string& out)
{
    return m_Started && ReadWholeFile(FilePath(name), out);
}

bool CloudServiceHandler::ReadFileAsync(const core::string& name)
{
    if (!m_Started)
        return false;
    FileReadRequest* request = new FileReadRequest();
    request->name = name;
    request->handler = this;
    request->started = &m_StartedForWorker;
    request->listener = m_Listener;
    m_Scheduler.ScheduleJob(
        [](void* data) {
            FileReadRequest* request = static_cast<FileReadRequest*>(data);
            // Checked when the job runs, not when it was queued, as Stop may have come in between.
            if (request->started->load())
            {
                core::string contents(kMemCloudService);
                const bool read = ReadWholeFile(request->handler->FilePath(request->name), contents);
                if (request->listener != nullptr)
                    request->listener->OnFileRead(request->name, contents, read);
            }
            delete request;
        },
        request);
    // True means the read was queued. A file that is empty or cannot be read is reported later,
    // through OnFileRead with succeeded false.
    return true;
}

bool CloudServiceHandler::Update()
{
    // An editor service answers true even while started, so this method never advances its
    // producer or dispatcher.
    if (!m_Started || m_Type == kCloudServiceEditor)
        return true;
    PollDownloads();
    m_Producer.Update();
    m_Dispatcher.Update();
    return false;
}
} // namespace CloudWebService
} // namespace OrvexEngine
