/*
 * Sends blocks of recorded events as HTTP posts, one block at a time and split into batches, and
 * takes further blocks from an archive folder when none is in hand. DispatchNext finds a block,
 * StartBlock claims it and SendNextBatch builds and posts a body. The end of the request leads
 * either to OnPostComplete, which drops the sent events and goes on, or to a wait that Update ends
 * by scheduling RetryPost. Configuration reaches these steps as a versioned copy taken under a
 * mutex, while state, idle flag and retry values are atomics. Initialize has to come before Start,
 * which supplies the configuration.
 */
#include "Runtime/CloudServices/DataDispatcher.h"

#include "Runtime/CloudServices/CloudServiceEvent.h"
#include "Runtime/Core/ChunkedTextWriter.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Geometry/Hash.h"

#include <cstdlib>
#include <cstring>
#include <set>

namespace OrvexEngine
{
namespace CloudWebService
{
namespace
{
// Looks at the first and last character and does not parse: "{open" and "not json" are refused,
// while other faults between the braces pass.
bool IsValidEventText(const core::string& text)
{
    return !text.empty() && text[0] == '{' && text[text.size() - 1] == '}';
}

// The key is written as it stands, without escaping, so configured keys must not contain quotes or
// backslashes.
void AppendKey(ChunkedTextWriter& writer, const core::string& key)
{
    writer.Append("\"", 1).Append(key).Append("\":", 2);
}

// Everything before the first event: format 1 opens the object with the header member and the
// event array; other formats start with the header line.
void OpenBody(ChunkedTextWriter& body, int32_t format, const core::string& header, const DataDispatcherConfig& config)
{
    // The header is inserted as raw JSON. With the keys "header" and "events" and the header
    // {"sessionid":1}, format 1 gives {"header":{"sessionid":1},"events":[ and the caller has to
    // close the array and the object.
    const bool withHeader = !header.empty();
    if (format == 1)
    {
        body.Append("{", 1);
        if (withHeader)
        {
            AppendKey(body, config.headerKey);
            body.Append(header).Append(",", 1);
        }
        AppendKey(body, config.eventsKey);
        body.Append("[", 1);
    }
    else if (withHeader)
    {
        body.Append("{", 1);
        AppendKey(body, config.commonKey);
        body.Append(header).Append("}\n", 2);
    }
}

core::string Join(const core::string& folder, const core::string& name)
{
    core::string path(folder, kMemCloudService);
    path += '/';
    path += name;
    return path;
}

// Into `out`, whose storage is kept from one request to the next.
void Hex128(const core::string& body, core::string& out)
{
    uint64_t halves[2] = { 0, 0 };
    SpookyHash128(body.c_str(), body.size(), &halves[0], &halves[1]);
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(halves);
    char text[33];
    // Bytes are taken in memory order, high digit first: 0x3f becomes "3f". The 16 bytes fill 32
    // characters, and assign is given that length, so no terminator is needed.
    for (int i = 0; i < 16; ++i)
    {
        text[i * 2] = kDigits[bytes[i] >> 4];
        text[i * 2 + 1] = kDigits[bytes[i] & 15];
    }
    out.assign(text, 32);
}

// A header name or value that points at its literal: no storage per request.
core::string Literal(const char* text)
{
    core::string literal(kMemCloudService);
    // The string borrows the characters, so the text must outlive each use of the result, as a
    // string literal does.
    literal.assign_borrowed(text, std::strlen(text));
    return literal;
}
} // namespace

// The step is a template argument, so the job needs no captures and fits a plain function with one
// pointer. That pointer is the dispatcher itself, which must still exist when the job runs.
// Without a scheduler, as after Shutdown, nothing is queued.
template<void (DataDispatcher::*Step)()> void DataDispatcher::Schedule()
{
    if (m_Scheduler != nullptr)
        m_Scheduler->ScheduleJob([](void* dispatcher) { (static_cast<DataDispatcher*>(dispatcher)->*Step)(); }, this);
}

DataDispatcher::~DataDispatcher()
{
    // The client was given a pointer to a member of this object, so it has to let go before the
    // member is destroyed. The client must therefore still exist here.
    if (m_Client != nullptr)
        m_Client->SetDownloader(nullptr);
}

bool DataDispatcher::Initialize(const core::string& archivePath, char* buffer, size_t bufferSize, ICloudJobScheduler* scheduler, IRestClient* client)
{
    if (m_State.load() != kNotInitialised)
        return false;
    m_ArchivePath = archivePath;
    m_ReadBuffer = buffer;
    m_ReadBufferSize = bufferSize;
    m_Scheduler = scheduler;
    m_Client = client;
    // Version 0 stands for no configuration, so the first PrepareRequest after this finds a
    // difference and gives the client its headers.
    m_ClientHeadersVersion = 0;
    m_CurrentBlock = nullptr;
    m_ArchiveBlock.Reset();
    m_ActiveFolder.clear();
    m_ArchiveBlock.archiveFolder = archivePath;
    if (m_Client != nullptr)
        m_Client->SetDownloader(&m_Downloader);
    // The state changes last: Start and Pause test it first, so the fields above are filled in
    // before either gets past its check.
    m_State.store(kPaused);
    return true;
}

bool DataDispatcher::Shutdown()
{
    if (m_State.load() == kNotInitialised)
        return false;
    m_State.store(kNotInitialised);
    m_Scheduler = nullptr;
    return true;
}

bool DataDispatcher::Start(const DataDispatcherConfig& config, const WWWRestHeaderMap& headers)
{
    const int32_t state = m_State.load();
    if (state == kNotInitialised)
        return false;
    {
        // The version is raised under the same lock as the copy, so WorkerConfig cannot pair a new
        // version with old contents. A running dispatcher needs nothing more: it picks the change
        // up when it next asks for its configuration.
        std::lock_guard<std::mutex> lock(m_ConfigMutex);
        m_Config = config;
        m_Headers = headers;
        m_HasConfig = true;
        m_ConfigVersion.fetch_add(1);
    }
    if (state == kRunning)
        return true;
    m_State.store(kRunning);
    if (m_CurrentBlock == nullptr)
        Schedule<&DataDispatcher::DispatchNext>();
    return true;
}

bool DataDispatcher::CopyConfig(DataDispatcherConfig& config) const
{
    std::lock_guard<std::mutex> lock(m_ConfigMutex);
    if (m_HasConfig)
        config = m_Config;
    return m_HasConfig;
}

// Gives the dispatch steps a private copy they can read without holding the lock; it is refreshed
// only when the version has moved. The pointer refers to that copy, so a later call may change
// what it points to. Null means that no configuration has been taken yet.
const DataDispatcherConfig* DataDispatcher::WorkerConfig()
{
    if (m_ConfigVersion.load() != m_WorkerConfigVersion)
    {
        std::lock_guard<std::mutex> lock(m_ConfigMutex);
        m_WorkerConfig = m_Config;
        m_WorkerHeaders = m_Headers;
        m_WorkerConfigVersion = m_ConfigVersion.load();
    }
    return m_WorkerConfigVersion != 0 ? &m_WorkerConfig : nullptr;
}

bool DataDispatcher::Pause()
{
    int32_t running = kRunning;
    // The exchange succeeds only from running, so pausing cannot turn a dispatcher that was shut
    // down into an initialised one.
    return m_State.compare_exchange_strong(running, kPaused);
}

void DataDispatcher::ScheduleDispatch()
{
    if (m_State.load() != kNotInitialised)
        Schedule<&DataDispatcher::DispatchNext>();
}

void DataDispatcher::ResetRetryDelay()
{
    m_RetryStep.store(0);
    // A wait in progress is replaced, not cancelled, and its start is left alone. With intervals 5
    // and 30, a 30-second wait that began 10 seconds ago becomes one of 5 and is over at the next
    // Update. An empty list gives 60.
    if (m_RetryWait.load() != 0)
    {
        std::lock_guard<std::mutex> lock(m_ConfigMutex);
        m_RetryWait.store(m_HasConfig && !m_Config.retryIntervals.empty() ? static_cast<uint32_t>(m_Config.retryIntervals[0]) : 60);
    }
}

void DataDispatcher::Update()
{
    if (m_State.load() != kRunning)
        return;
    if (m_Client != nullptr && m_Client->NeedsPolling())
        m_Client->Poll();
    const uint32_t wait = m_RetryWait.load();
    if (wait != 0 && GetSecondsSinceLaunch() - m_RetryStart.load() >= wait)
    {
        // Zero means that no wait is armed. Clearing it before scheduling keeps the next frame
        // from queueing a second retry.
        m_RetryWait.store(0);
        if (m_State.load() != kNotInitialised)
            Schedule<&DataDispatcher::RetryPost>();
    }
}

void DataDispatcher::OnDataBlockSaved(EventDataBlock* block)
{
    // TakeArchivedBlock stops at this folder, so a block that is still being filled is not loaded
    // from disk and sent as well.
    m_ActiveFolder = block->folderName;
}

void DataDispatcher::OnDataBlockReady(EventDataBlock* block)
{
    m_ActiveFolder.clear();
    // While another block is in hand this one is not started; with the folder name cleared, a
    // later pass over the archive can reach it.
    if (m_Idle.load())
        StartBlock(block);
}

void DataDispatcher::OnRestDownloaderDone(RestDownloader* downloader)
{
    if (m_State.load() != kRunning)
        return;
    const uint32_t code = m_Client != nullptr ? m_Client->GetResponseCode() : 0;
    // A 4xx means that the server has refused the batch, and sending the same body again would not
    // change that, so it is handled like a delivery. Other errors keep the block and arm a wait.
    if (downloader->HasError() && !(code >= 400 && code <= 499))
    {
        DataDispatcherConfig config;
        if (!CopyConfig(config))
            return;
        const dynamic_array<int32_t>& intervals = config.retryIntervals;
        uint64_t step = m_RetryStep.load();
        // The step moves before it is read: with intervals 5 and 30 the first failure goes to step
        // 1 and waits 30, and later failures stay there because 2 is not below 2. A list with one
        // entry stays at step 0.
        if (step + 1 < intervals.size())
            m_RetryStep.store(++step);
        // The start is stored before the wait. Update reads the wait first, so a wait it sees as
        // armed already has its new start.
        m_RetryStart.store(GetSecondsSinceLaunch());
        m_RetryWait.store(intervals.empty() ? 60u : static_cast<uint32_t>(intervals[step]));
        return;
    }
    // Delivered, or refused with a 4xx: the batch is not sent again.
    m_RetryWait.store(0);
    m_RetryStep.store(0);
    Schedule<&DataDispatcher::OnPostComplete>();
}

bool DataDispatcher::SessionExpired(uint32_t creationTime)
{
    const uint64_t now = GetWallClockSeconds();
    const DataDispatcherConfig* config = WorkerConfig();
    const uint32_t expiry = config != nullptr ? config->archivedSessionExpiry : 0;
    // A creation time of 0 or in the future does not expire, and an expiry of 0 turns the check
    // off. The test for the future also keeps the unsigned subtraction from wrapping. An age equal
    // to the expiry counts as expired.
    return creationTime > 0 && creationTime <= now && expiry != 0 && now - creationTime >= expiry;
}

EventDataBlock* DataDispatcher::TakeArchivedBlock()
{
    // The first folder that loads is returned. A second pass is made when the first one only
    // deleted, which retries failed deletions and finds folders added meanwhile; the limit keeps a
    // folder that cannot be deleted from holding the loop forever.
    for (int pass = 0; pass < 2 && m_State.load() == kRunning; ++pass)
    {
        // The archive holds only block folders: files in it are not listed. The names are all
        // that is used, so the listing asks for no times (each would be a status query).
        const uint32_t foldersOnly = kEnumerateDropFiles | kEnumerateDropHiddenFiles | kEnumerateWithoutTimes;
        std::set<core::string> entries;
        if (!GetFolderContentsAtPath(m_ArchivePath, entries, kFolderNamingRelativeToBase, m_ArchivePath, foldersOnly) || entries.empty())
            return nullptr;
        for (const core::string& name : entries)
        {
            const core::string path = Join(m_ArchivePath, name);
            if (name == m_ActiveFolder)
                return nullptr;
            bool remove = m_FailedDeletions.count(name) != 0;
            if (!remove)
            {
                // The number at the start of the name is the creation time in seconds times
                // 100000, and parsing stops at the first character that is not a digit.
                // 170000000000000 gives 1700000000, while "1.00000000" gives 0, which does not
                // expire.
                const uint32_t created = static_cast<uint32_t>(std::strtoull(name.c_str(), nullptr, 10) / 100000);
                if (SessionExpired(created))
                {
                    ++m_ExpiredSessions;
                    remove = true;
                }
                else if (IsFileCreated(Join(path, core::string("d"))))
                    remove = true;
                else
                {
                    m_ArchiveBlock.Reset();
                    if (LoadBlock(m_ArchiveBlock, name, m_ReadBuffer, m_ReadBufferSize))
                        return &m_ArchiveBlock;
                    remove = true;
                }
            }
            // A folder whose deletion fails is remembered, so the next visit goes straight to
            // deleting it and its events are not loaded and sent again.
            if (DeleteBlockFolder(m_ArchiveBlock, name))
                m_FailedDeletions.erase(name);
            else
                ++m_FailedDeletions[name];
        }
    }
    return nullptr;
}

bool DataDispatcher::StartBlock(EventDataBlock* block)
{
    if (m_State.load() != kRunning)
        return false;
    m_Idle.store(false);
    block->inUse = 1;
    block->heldByDispatcher = 1;
    m_CurrentBlock = block;
    // Zero means that the block held nothing worth sending, so its folder goes and the dispatcher
    // is free again. The caller then decides whether to look for another block.
    if (SendNextBatch(block) != 0)
        return true;
    DeleteBlockFolder(*block, block->folderName);
    block->Reset();
    m_CurrentBlock = nullptr;
    m_Idle.store(true);
    return false;
}

int32_t DataDispatcher::FormatOf(const EventDataBlock& block, const DataDispatcherConfig& config)
{
    // The group key holds the format as decimal text. A key that does not begin with a number
    // gives 0, which selects the line format.
    if (block.groupKey.empty())
        return config.defaultFormat;
    return std::atoi(block.groupKey.c_str());
}

uint64_t DataDispatcher::SendNextBatch(EventDataBlock* block)
{
    const DataDispatcherConfig* current = WorkerConfig();
    if (current == nullptr)
        return 0;
    const DataDispatcherConfig& config = *current;
    for (;;)
    {
        size_t n = block->events.size();
        // A limit of 0 means no limit. With a limit of 100 and 250 events, the batches take 100,
        // 100 and 50.
        if (config.maxEventsPerRequest != 0 && config.maxEventsPerRequest < n)
            n = config.maxEventsPerRequest;
        if (n == 0)
            return 0;
        const int32_t format = FormatOf(*block, config);
        ChunkedTextWriter body(kMemTempAlloc);
        // Skipped and sent events add up to n. OnPostComplete relies on this sum to remove exactly
        // the events that this batch covered.
        m_InvalidSkipped = m_FlaggedInRequest = m_EventsInRequest = 0;
        OpenBody(body, format, block->sessionHeader, config);
        for (size_t i = 0; i < n; ++i)
        {
            const CloudEventRecord* record = block->events[i];
            if (!IsValidEventText(record->text))
            {
                ++m_InvalidSkipped;
                continue;
            }
            if (format == 1 && m_EventsInRequest != 0)
                body.Append(",", 1);
            body.Append(record->text);
            if (format != 1)
                body.Append("\n", 1);
            ++m_EventsInRequest;
            if ((record->flags & kCloudEventSendNow) != 0)
                ++m_FlaggedInRequest;
        }
        // A batch made up of invalid events is dropped without a request and the loop tries the
        // next ones; each turn removes n events, so it ends.
        if (m_EventsInRequest == 0)
        {
            RemoveFirstEvents(*block, n);
            continue;
        }
        if (format == 1)
            body.Append("]}", 2);
        body.CopyTo(m_RequestBody);
        m_Client->SetUrl(format == 1 ? config.arrayUrl : config.lineUrl);
        PrepareRequest();
        ++m_ContinuousCount;
        if (config.maxContinuousRequests != 0 && m_ContinuousCount > config.maxContinuousRequests && config.continuousRequestPause != 0)
        {
            m_RetryWait.store(config.continuousRequestPause);
            m_ContinuousCount = 1;
            return m_EventsInRequest;
        }
        Post();
        return m_EventsInRequest;
    }
}

void DataDispatcher::PrepareRequest()
{
    m_AttemptCount = 0;
    WorkerConfig();
    if (m_ClientHeadersVersion != m_WorkerConfigVersion)
    {
        // The whole map is replaced, which drops headers that the earlier configuration had and
        // the new one lacks. The batch's own headers are set afterwards, so they win over
        // configured ones of the same name.
        m_Client->RequestHeaders() = m_WorkerHeaders;
        m_ClientHeadersVersion = m_WorkerConfigVersion;
    }
    m_Client->SetRequestHeader(Literal("Accept"), Literal("*/*"));
    m_Client->SetRequestHeader(Literal("Content-Type"), Literal("application/json"));
    m_Client->SetRequestHeader(Literal("event_count"), FormatUInt(static_cast<uint32_t>(m_EventsInRequest)));
    m_Client->SetPostData(m_RequestBody.c_str(), m_RequestBody.size());
    Hex128(m_RequestBody, m_BlockIdText);
    m_Client->SetRequestHeader(Literal("data_block_id"), m_BlockIdText);
    // The count goes out with this request and starts again from 0; sessions that expire later are
    // reported by the next one prepared.
    m_Client->SetRequestHeader(Literal("expired_session_dropped"), FormatUInt(m_ExpiredSessions.load()));
    m_ExpiredSessions.store(0);
}

void DataDispatcher::Post()
{
    // The two headers set here are the ones that belong to an attempt. The body and the other
    // headers stay in place from PrepareRequest, so a retry only needs this call.
    ++m_AttemptCount;
    m_Client->SetRequestHeader(Literal("data_retry_count"), FormatUInt(static_cast<uint32_t>(m_AttemptCount)));
    m_Client->SetRequestHeader(Literal("continuous_request"), FormatUInt(m_ContinuousCount));
    m_Client->Post();
}

void DataDispatcher::RetryPost()
{
    if (m_CurrentBlock == nullptr || m_State.load() != kRunning)
        return;
    if (!SessionExpired(m_CurrentBlock->creationTime))
    {
        Post();
        return;
    }
    // A block that became too old while it waited is given up rather than posted. If its folder
    // cannot be deleted, FinishBlock has already sent a report, and the next block has to wait for
    // that answer.
    ++m_ExpiredSessions;
    if (FinishBlock(m_CurrentBlock))
        DispatchNext();
}

void DataDispatcher::OnPostComplete()
{
    // No block is in hand when the answer belongs to a report about a failed deletion; then the
    // search for the next block starts directly.
    if (EventDataBlock* block = m_CurrentBlock)
    {
        RemoveFirstEvents(*block, static_cast<size_t>(m_EventsInRequest + m_InvalidSkipped));
        if (m_State.load() != kRunning)
        {
            // Events not yet sent are saved so that a later run can load them. An emptied block
            // loses its folder, as otherwise its delivered events would be sent again.
            if (!block->events.empty())
                SaveBlockEvents(*block);
            else
                DeleteBlockFolder(*block, block->folderName);
            block->Reset();
            m_CurrentBlock = nullptr;
            m_Idle.store(true);
            return;
        }
        if (SendNextBatch(block) != 0)
            return;
        if (!FinishBlock(block))
            return;
    }
    DispatchNext();
}

bool DataDispatcher::FinishBlock(EventDataBlock* block)
{
    if (DeleteBlockFolder(*block, block->folderName))
    {
        block->Reset();
        m_CurrentBlock = nullptr;
        m_Idle.store(true);
        return true;
    }
    // The mark that this block is sent: created like every archive file, out of device backups.
    const core::string mark = Join(block->FolderPath(), core::string("d"));
    if (CreateFileIfMissing(mark))
        FileSystemEntry(ToAbsolutePath(mark).c_str()).SetFlags(10, 10);
    SendDeleteFailedReport(block);
    return false;
}

void DataDispatcher::SendDeleteFailedReport(EventDataBlock* block)
{
    m_FailedDeletions[block->folderName] = 1;
    m_FlaggedInRequest = m_InvalidSkipped = 0;
    DataErrorEvent report;
    report.params.path = block->archiveFolder;
    report.params.folder = block->folderName;
    report.params.files[0].name = "e";
    report.params.files[0].result = block->eventsGone;
    report.params.files[0].locked = block->eventsLocked;
    report.params.files[1].name = "s";
    report.params.files[1].result = block->headerGone;
    report.params.files[1].locked = block->headerLocked;
    core::string text(kMemCloudService);
    // The report is turned into text, and the body is built with the block's header and format,
    // before the block is reset further down; after that its names and results are gone.
    SerializeEvent(report, text, 0, nullptr);

    const DataDispatcherConfig& config = *WorkerConfig(); // set: a block is sent only after a start
    const int32_t format = FormatOf(*block, config);
    ChunkedTextWriter body(kMemTempAlloc);
    OpenBody(body, format, block->sessionHeader, config);
    body.Append(text);
    if (format == 1)
        body.Append("]}", 2);
    m_Client->SetUrl(format == 1 ? config.arrayUrl : config.lineUrl);
    // The report is the one event in this request, which makes the event_count header 1 even
    // though no block stands behind it.
    m_EventsInRequest = 1;
    body.CopyTo(m_RequestBody);
    block->Reset();
    m_CurrentBlock = nullptr;
    m_Idle.store(true);
    PrepareRequest();
    Post();
}

void DataDispatcher::DispatchNext()
{
    // StartBlock leaves no current block when there was nothing to send, so the loop moves on to
    // the next folder. It ends once a batch is under way or the archive has nothing left, and in
    // the latter case the run of continuous requests is over too.
    while (m_CurrentBlock == nullptr)
    {
        EventDataBlock* block = m_State.load() == kRunning ? TakeArchivedBlock() : nullptr;
        if (block == nullptr)
        {
            m_Idle.store(true);
            m_ContinuousCount = 0;
            return;
        }
        StartBlock(block);
    }
}
} // namespace CloudWebService
} // namespace OrvexEngine
