/*
 * Listens to the global log callbacks and turns exceptions into JSON posts, with one map of
 * reports behind one lock. A log callback lands in OnLogMessage, which posts an unknown exception
 * immediately and only counts a known one; Flush later posts those counts and empties the map.
 * Session events reach the manager through its slot, and the manager creates, flushes or deletes
 * the reporter accordingly. Deleting the reporter runs Shutdown, so the callbacks are gone and the
 * pending counts posted before its memory is freed.
 */
#include "Runtime/WebRequest/CrashReportManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/WebRequest/OrvexWebRequest.h"
#include "Runtime/WebRequest/UploadHandler.h"

ORVEX_DEFINE_OBJECT_CLASS(CrashReportManager)

namespace
{
// The callback lists hand back the pointer given at registration as const void*. The constructor
// registered a non-const this, so casting the const away is valid here and in the function below.
void FlushReporter(const void* reporter)
{
    static_cast<CrashReporter*>(const_cast<void*>(reporter))->Flush();
}

void ReporterLogMessage(const void* reporter, const core::string& message, const core::string& stackTrace, LogType type, bool)
{
    static_cast<CrashReporter*>(const_cast<void*>(reporter))->OnLogMessage(message, stackTrace, type);
}

// Puts the reporter's log entry back into the log list when it is no longer there.
void ResubscribeReporterLog(const void* reporter)
{
    CallbackList<const core::string&, const core::string&, LogType, bool>& log = GetGlobalCallbacks().logMessageReceived;
    // Both halves have to match: two reporters alive at once share the function and differ only in
    // userData.
    for (uint32_t i = 0; i < log.GetCount(); ++i)
        if (log.GetEntry(i).userData == reporter && log.GetEntry(i).function == reinterpret_cast<CallbackListBase::GenericFunction>(&ReporterLogMessage))
            return;
    log.Register(nullptr, &ReporterLogMessage, reporter);
}
} // namespace

CrashReporter::CrashReporter(const core::string& eventUrl, const core::string& projectId, uint64_t sessionId)
    : m_ServiceUrl(FormatString("%s/%s", eventUrl.c_str(), projectId.c_str())), m_ProjectId(projectId), m_SessionId(sessionId)
{
    // From here on callbacks can reach this object, so the fields they read are already set by the
    // initializer list and the member defaults.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The reports go out when the application quits and when play ends; the module's spare
    // list entry puts the log entry back.
    callbacks.willQuit.Register(nullptr, &FlushReporter, this);
    callbacks.spareHook34.Register(nullptr, &FlushReporter, this);
    callbacks.logMessageReceived.Register(nullptr, &ReporterLogMessage, this);
    callbacks.spareModuleHook1.Register(nullptr, &ResubscribeReporterLog, this);
}

CrashReporter::~CrashReporter()
{
    Shutdown();
}

void CrashReporter::Shutdown()
{
    // The exchange lets exactly one caller through, so an explicit Shutdown followed by the
    // destructor's does the work once. It also makes OnLogMessage ignore new exceptions before the
    // final Flush.
    if (!m_Active.exchange(false))
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The resubscribing entry goes first; if it ran after the log entry had been removed, it would
    // register this reporter again.
    callbacks.spareModuleHook1.Unregister(&ResubscribeReporterLog, this);
    callbacks.willQuit.Unregister(&FlushReporter, this);
    callbacks.spareHook34.Unregister(&FlushReporter, this);
    callbacks.logMessageReceived.Unregister(&ReporterLogMessage, this);
    Flush();
}

size_t CrashReporter::GetStoredCount()
{
    Mutex::AutoLock lock(m_ReportLock);
    return m_Reports.size();
}

int32_t CrashReporter::Flush()
{
    Mutex::AutoLock lock(m_ReportLock);
    int32_t posted = 0;
    // The lock is held across the posts, so an exception logged on another thread waits until the
    // map is empty and then counts as a first occurrence.
    for (auto& entry : m_Reports)
    {
        // A count of zero means the exception did not recur after its first post, so there is
        // nothing new to tell.
        if (entry.second.counter == 0)
            continue;
        posted += PostReport(m_ServiceUrl, entry.second);
        entry.second.counter = 0;
    }
    m_Reports.clear();
    return posted;
}

void CrashReporter::OnLogMessage(const core::string& message, const core::string& stackTrace, LogType type)
{
    // Errors, warnings and plain logs stop here; only exceptions are reported.
    if (type != kLogTypeException || !m_Active.load() || !m_Enabled)
        return;
    // The key is built from the full texts, before the lock is taken, so the hashing holds up no
    // other thread.
    const std::pair<uint64_t, uint64_t> key = ExceptionReport::ReportKey(message, stackTrace);
    bool repeatedTooOften = false;
    size_t stored = 0;
    {
        Mutex::AutoLock lock(m_ReportLock);
        auto found = m_Reports.find(key);
        if (found == m_Reports.end())
        {
            ExceptionReport report(m_ProjectId, m_SessionId, message, stackTrace);
            PostReport(m_ServiceUrl, report);
            // The post above already carried this occurrence, so the stored copy counts only later
            // ones. Three identical exceptions give one post with counter 1 and leave 2 for the
            // flush.
            report.counter = 0;
            m_Reports.emplace(key, report);
        }
        else
            repeatedTooOften = ++found->second.counter > kMaxRepeats;
        // Read under the lock and tested after it. The 101st distinct exception makes this 101,
        // above kMaxReports, and ends reporting; so does the 10001st repeat of one exception.
        stored = m_Reports.size();
    }
    // Shutdown calls Flush, which takes m_ReportLock itself, so this waits until the scope above
    // has released it.
    if (repeatedTooOften || stored > kMaxReports)
        Shutdown();
}

// Returns 1 on both paths, so the sum in Flush counts reports handled, not reports delivered.
int32_t CrashReporter::PostReport(const core::string& url, const ExceptionReport& report)
{
    const core::string json = report.ToJson();
    UploadHandlerRaw* upload = new UploadHandlerRaw(json.c_str(), json.size());
    upload->SetContentType(core::string("application/json"));
    OrvexWebRequest* request = CreateWebRequest();
    if (request == nullptr)
    {
        // The early return has to give up the upload handler here, as the release further down is
        // not reached.
        upload->Release();
        return 1;
    }
    if (request->GetState() == kWebRequestCreated)
    {
        request->SetUrl(url);
        request->SetMethod(kWebRequestMethodPOST);
        request->SetRequestHeader(core::string("Content-Type"), core::string("application/json"));
        request->SetUploadHandler(upload);
    }
    upload->Release();
    // The request finishes on its own; its outcome is not looked at.
    request->Begin();
    request->Release();
    return 1;
}

CrashReportManager::CrashReportManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // The callback is static and carries no pointer to this manager; it finds its target through
    // the manager slot, so only the manager installed there reacts.
    GetGlobalCallbacks().sessionStateChanged.Register(&CrashReportManager::OnCloudSessionEvent);
}

CrashReportManager::~CrashReportManager()
{
    // Unregistering comes before the delete, so no later session event is directed at a manager
    // whose reporter is gone.
    GetGlobalCallbacks().sessionStateChanged.Unregister(&CrashReportManager::OnCloudSessionEvent);
    delete m_Reporter;
}

void CrashReportManager::OnCloudSessionEvent(int32_t state, uint64_t sessionId, uint64_t)
{
    if (CrashReportManager* manager = GetCrashReportManager())
        manager->HandleSessionState(state, sessionId);
}

void CrashReportManager::HandleSessionState(int32_t state, uint64_t sessionId)
{
    switch (state)
    {
    case 0:
        // The reporter's destructor posts the pending counts, so ending a session loses none of
        // them. Deleting null is harmless when no reporter was made.
        delete m_Reporter;
        m_Reporter = nullptr;
        break;
    case 1:
    {
        const CrashReportServices& services = GetCrashReportServices();
        PlayerSettings* settings = FindPlayerSettings();
        // The service callback wins over the player settings whenever it is set, even if it
        // returns an empty id; the settings are consulted only without a callback.
        const core::string projectId = services.cloudProjectId != nullptr ? services.cloudProjectId()
                                       : settings != nullptr              ? settings->cloudProjectId
                                                                          : core::string();
        const bool enabled = services.crashReportingEnabled != nullptr && services.crashReportingEnabled();
        // A second start while a reporter exists keeps that reporter, along with its session id
        // and its counts.
        if (!projectId.empty() && enabled && m_Reporter == nullptr)
            m_Reporter = new CrashReporter(services.crashReportingEventUrl != nullptr ? services.crashReportingEventUrl() : core::string(),
                                           projectId, sessionId);
        break;
    }
    case 2:
        // Pausing posts the counts but leaves the reporter listening; an exception seen before the
        // pause is then posted as new if it happens again.
        if (m_Reporter != nullptr)
            m_Reporter->Flush();
        break;
    default:
        break;
    }
}

CrashReportManager* GetCrashReportManager()
{
    return dynamic_pptr_cast<CrashReportManager>(GetGameManager(kCrashReportManagerSlot));
}

void RegisterCrashReportManagerClass()
{
    RegisterObjectClass<CrashReportManager>("CrashReportManager", CrashReportManager::kClassID, ObjectClassOptions{ .isSealed = true });
}
