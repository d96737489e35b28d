// CrashReportManager: the global game manager (slot 23) that reports script exceptions to the
// crash-reporting service while a cloud session runs. Its CrashReporter posts the first
// occurrence of each distinct exception at once and counts repeats, posting the counts when it
// is flushed (shutdown, a paused session, or its limits). Session events arrive on the thread
// the connect client raises them on; log messages on any thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/WebRequest/ExceptionReport.h"

#include <atomic>
#include <map>
#include <utility>

class CrashReporter
{
public:
    static constexpr size_t kMaxReports = 100;
    static constexpr int32_t kMaxRepeats = 10000;

    CrashReporter(const core::string& eventUrl, const core::string& projectId, uint64_t sessionId);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    // Stops listening and posts the pending counts; only the first call acts.
    void Shutdown();
    // Posts every stored report with a count not yet posted, then forgets them all.
    int32_t Flush();
    void OnLogMessage(const core::string& message, const core::string& stackTrace, LogType type);
    bool IsActive() const { return m_Active.load(); }
    const core::string& GetServiceUrl() const { return m_ServiceUrl; }
    size_t GetStoredCount();

private:
    static int32_t PostReport(const core::string& url, const ExceptionReport& report);

    std::atomic<bool> m_Active{ true };
    bool m_Enabled = true;
    core::string m_ServiceUrl;
    core::string m_ProjectId;
    uint64_t m_SessionId;
    Mutex m_ReportLock;
    std::map<std::pair<uint64_t, uint64_t>, ExceptionReport> m_Reports;
};

class CrashReportManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(CrashReportManager, GlobalGameManager)
public:
    // Beside the other online-service managers (301-310); made by the registry, never read
    // from a file.
    static constexpr int32_t kClassID = 306;

    explicit CrashReportManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CrashReportManager() override;

    // The session-state list's entry: 0 ends the session, 1 starts it, 2 (paused) flushes.
    static void OnCloudSessionEvent(int32_t state, uint64_t sessionId, uint64_t elapsed);
    void HandleSessionState(int32_t state, uint64_t sessionId);
    CrashReporter* GetReporter() const { return m_Reporter; }

private:
    CrashReporter* m_Reporter = nullptr;
};

CrashReportManager* GetCrashReportManager();
void RegisterCrashReportManagerClass();
