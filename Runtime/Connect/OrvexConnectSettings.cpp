/*
 * Builds and resets the connect settings manager, finds the user id an older analytics store left
 * on disk, and gives the engine access to the separate records. The constructor gathers the five
 * record members into one array of base pointers, and the destructor and the reset walk that
 * array. The record getters look the manager up on each call and answer null without one. The
 * crash report callbacks use those getters, so they too follow whichever manager is present when
 * they run.
 */
#include "Runtime/Connect/OrvexConnectSettings.h"

#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/Connect/OrvexConnectClient.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/OutsideJson.h"
#include "Runtime/WebRequest/ExceptionReport.h"

ORVEX_DEFINE_OBJECT_CLASS(OrvexConnectSettings)

OrvexConnectSettings::OrvexConnectSettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // This order decides what Record(index) returns, from 0 for crash reporting to 4 for
    // performance reporting. The list must stay as long as kRecordCount: a missing entry would be
    // a null pointer that the loop below dereferences.
    BaseConnectSettings* records[kRecordCount] = { &m_CrashReportingSettings, &m_OrvexPurchasingSettings, &m_OrvexAnalyticsSettings,
                                                   &m_OrvexAdsSettings, &m_PerformanceReportingSettings };
    for (int32_t i = 0; i < kRecordCount; ++i)
    {
        m_Records[i] = records[i];
        m_Records[i]->SetOwner(this);
    }
    OrvexEngine::Connect::GetConnectClient()->SetConnectSettingsExist(true);
}

OrvexConnectSettings::~OrvexConnectSettings()
{
    // The array does not own the records. They are members, still whole in this body and destroyed
    // after it, so they are cleaned up here but not deleted.
    for (BaseConnectSettings* record : m_Records)
        record->Cleanup();
}

// The test URLs and the cached cloud user id stay as they are. Each record decides in its own
// Reset what it gives up.
void OrvexConnectSettings::ResetToDefaults()
{
    m_Enabled = false;
    m_TestMode = false;
    m_TestInitMode = 0;
    for (BaseConnectSettings* record : m_Records)
        record->Reset();
}

core::string OrvexAnalyticsSettings::GetLegacyAnalyticsUserId(const core::string& persistentDataPath, const core::string& cloudProjectId)
{
    // The project id becomes a path component: one that could climb out of the folder is
    // not looked up.
    if (!OrvexEngine::CloudWebService::IsValidCloudServiceId(cloudProjectId))
        return core::string();
    // Tried in this order. For the folder "/data" and the project "p1" the first file is
    // "/data/Orvex/p1/Analytics/values", the second "/data/Orvex/p1/Cloud/Analytics/values".
    const char* const layouts[] = { "%s/Orvex/%s/Analytics", "%s/Orvex/%s/Cloud/Analytics" };
    for (const char* layout : layouts)
    {
        core::string path = FormatString(layout, persistentDataPath.c_str(), cloudProjectId.c_str());
        if (path.empty() || path[path.size() - 1] != '/')
            path += '/';
        path += "values";
        File file;
        // Only a file that cannot be opened leads on to the next layout. Once one opens, every
        // path below returns, even when no id is found in it.
        if (!file.Open(path, kFileRead))
            continue;
        // The file is outside data (another store left it): like every outside JSON text it is
        // not read at all past the outside size bound, so its length never decides what is
        // allocated.
        const uint64_t size = file.GetLength();
        if (size > kOutsideJsonSizeLimit)
        {
            file.Close();
            WarningString(FormatString("Legacy analytics values: the file holds %llu bytes, more than %zu; it is not read (%s)",
                                       static_cast<unsigned long long>(size), kOutsideJsonSizeLimit, path.c_str())
                              .c_str());
            return core::string();
        }
        core::string text;
        text.resize(static_cast<size_t>(size));
        // An empty file and a short read both count as not read, and the result is then empty.
        const bool read = size != 0 && file.Read(text.data(), size) == size;
        file.Close();
        if (!read)
            return core::string();
        // Matched as plain text, not parsed as JSON: a space after the colon is enough for the key
        // not to be found.
        const char kKey[] = "\"userid\":\"";
        const size_t start = text.find(kKey);
        if (start == core::string::npos)
            return core::string();
        // sizeof counts the terminating zero, hence the minus one. In {"userid":"abc"} the key
        // starts at 1 and is 10 characters long, so from is 11, the closing quote is at 14 and the
        // id is 3 characters.
        const size_t from = start + sizeof(kKey) - 1;
        const size_t end = text.find('"', from);
        return end == core::string::npos ? core::string() : core::string(text.c_str() + from, end - from);
    }
    return core::string();
}

OrvexConnectSettings* GetOrvexConnectSettings()
{
    return dynamic_pptr_cast<OrvexConnectSettings>(GetGameManager(kConnectSettingsSlot));
}

// The pointer leads into the manager itself, so it is valid only as long as the manager lives. The
// three getters below work the same way.
CrashReportingSettings* GetCrashReportingSettings()
{
    OrvexConnectSettings* settings = GetOrvexConnectSettings();
    return settings != nullptr ? &settings->m_CrashReportingSettings : nullptr;
}

OrvexAnalyticsSettings* GetOrvexAnalyticsSettings()
{
    OrvexConnectSettings* settings = GetOrvexConnectSettings();
    return settings != nullptr ? &settings->m_OrvexAnalyticsSettings : nullptr;
}

OrvexAdsSettings* GetOrvexAdsSettings()
{
    OrvexConnectSettings* settings = GetOrvexConnectSettings();
    return settings != nullptr ? &settings->m_OrvexAdsSettings : nullptr;
}

PerformanceReportingSettings* GetPerformanceReportingSettings()
{
    OrvexConnectSettings* settings = GetOrvexConnectSettings();
    return settings != nullptr ? &settings->m_PerformanceReportingSettings : nullptr;
}

void RegisterConnectSettingsClass()
{
    RegisterObjectClass<OrvexConnectSettings>("OrvexConnectSettings", OrvexConnectSettings::kClassID);
}

void InstallConnectCrashReportServices()
{
    // Starts from the services already set and replaces two entries, so the others pass through
    // unchanged.
    CrashReportServices services = GetCrashReportServices();
    // The settings are looked up inside the callback, not captured, so this may be installed
    // before a manager exists. Until then reporting counts as off.
    services.crashReportingEnabled = [] {
        const CrashReportingSettings* settings = GetCrashReportingSettings();
        return settings != nullptr && settings->m_Enabled;
    };
    // Returns a copy of the URL, and does so whether or not crash reporting is enabled.
    services.crashReportingEventUrl = [] {
        const CrashReportingSettings* settings = GetCrashReportingSettings();
        return settings != nullptr ? settings->m_EventUrl : core::string();
    };
    SetCrashReportServices(services);
}
