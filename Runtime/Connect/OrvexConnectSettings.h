// OrvexConnectSettings: the project-wide game manager (class 310, slot 22) carrying the build's
// settings for the online services: whether they are on, the test endpoints, and one record
// per service (crash reporting, purchasing, analytics, ads, performance reporting). Read from
// the player's settings data at start-up, read-only afterwards.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstdint>

// Declared ahead because a record points back to its manager, while the manager holds the records
// by value and so has to be defined after them.
class OrvexConnectSettings;

// What the records share: an enabled flag and the way back to the manager. The base transfers
// nothing itself; each record passes m_Enabled in its own Transfer, because its place among the
// fields differs.
class BaseConnectSettings
{
public:
    virtual ~BaseConnectSettings() {}
    virtual void SetOwner(OrvexConnectSettings* owner) { m_Owner = owner; }
    // A record that does not override this keeps its values through a reset, m_Enabled included.
    virtual void Reset() {}
    // Called from the manager's destructor while all records still exist. None of the records
    // below overrides it.
    virtual void Cleanup() {}
    OrvexConnectSettings* GetOwner() const { return m_Owner; }

    bool m_Enabled = false;

private:
    // Not owned and not transferred. Null until the manager's constructor sets it.
    OrvexConnectSettings* m_Owner = nullptr;
};

class CrashReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    // The event URL is kept through a reset.
    void Reset() override { m_Enabled = false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Here the URL comes before the flag, unlike in the other records. Binary data is read in
        // the order of these calls, so swapping them would misread existing data.
        transfer.Transfer(m_EventUrl, "m_EventUrl");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }
    core::string m_EventUrl;
};

class OrvexPurchasingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "OrvexPurchasingSettings"; }
    void Reset() override { m_Enabled = m_TestMode = false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_TestMode, "m_TestMode");
        // One alignment after both one-byte flags: they lie next to each other, and what follows
        // starts aligned again.
        transfer.Align();
    }
    bool m_TestMode = false;
};

class OrvexAnalyticsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "OrvexAnalyticsSettings"; }
    // Start-up initialisation goes back to on, not off, and the two test URLs are kept.
    void Reset() override
    {
        m_Enabled = m_TestMode = false;
        m_InitializeOnStartup = true;
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode");
        // Pads the three flags before the strings begin. The second Align does the same after the
        // strings, for the record that follows.
        transfer.Align();
        transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
        transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
        transfer.Align();
    }
    // The user id an older analytics store left in its "values" file; empty when there is none.
    static core::string GetLegacyAnalyticsUserId(const core::string& persistentDataPath, const core::string& cloudProjectId);

    // Stored data without this field leaves the value as it is, so this default has to agree with
    // the one in Reset.
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
};

class OrvexAdsSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "OrvexAdsSettings"; }
    // Unlike the analytics record, this one also clears its strings, so none of its transferred
    // values outlives a reset.
    void Reset() override
    {
        m_Enabled = m_TestMode = false;
        m_InitializeOnStartup = true;
        m_EnabledPlatforms = 0xFFFFFFFFu;
        m_IosGameId.clear();
        m_AndroidGameId.clear();
    }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode");
        // Without this the four-byte platform value would start right after three one-byte flags,
        // at an unaligned position.
        transfer.Align();
        transfer.Transfer(m_EnabledPlatforms, "m_EnabledPlatforms");
        transfer.Transfer(m_IosGameId, "m_IosGameId");
        transfer.Transfer(m_AndroidGameId, "m_AndroidGameId");
        transfer.Align();
    }
    bool m_InitializeOnStartup = true;
    bool m_TestMode = false;
    // The same default stands in Reset; change both together.
    uint32_t m_EnabledPlatforms = 0xFFFFFFFFu;
    core::string m_IosGameId;
    core::string m_AndroidGameId;
};

class PerformanceReportingSettings : public BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "PerformanceReportingSettings"; }
    void Reset() override { m_Enabled = false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }
};

// Holds the records twice: by value for typed access and serialization, and as base pointers for
// the loops over all of them. Those pointers lead into this very object, so the constructor sets
// them and they are not transferred.
class OrvexConnectSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(OrvexConnectSettings, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 310;
    // Has to match the number of record members and the list in the constructor, since it sizes
    // m_Records and bounds the loops.
    static constexpr int32_t kRecordCount = 5;

    explicit OrvexConnectSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~OrvexConnectSettings() override;

    void ResetToDefaults() override;
    // The manager's own fields come first, then the records. The records are stored under their
    // type names without the "m_" prefix, so data matched by name depends on these strings, not on
    // the member names. The cached cloud user id is left out and exists only at run time.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_TestMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
        transfer.Transfer(m_TestConfigUrl, "m_TestConfigUrl");
        transfer.Transfer(m_TestInitMode, "m_TestInitMode");
        transfer.Align();
        transfer.Transfer(m_CrashReportingSettings, "CrashReportingSettings");
        transfer.Transfer(m_OrvexPurchasingSettings, "OrvexPurchasingSettings");
        transfer.Transfer(m_OrvexAnalyticsSettings, "OrvexAnalyticsSettings");
        transfer.Transfer(m_OrvexAdsSettings, "OrvexAdsSettings");
        transfer.Transfer(m_PerformanceReportingSettings, "PerformanceReportingSettings");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    BaseConnectSettings* Record(int32_t index) const { return m_Records[index]; }
    // A writable reference, so callers can fill the cache in place. Neither a reset nor a transfer
    // touches it.
    core::string& CachedCloudUserId() { return m_CloudUserId; }

    bool m_Enabled = false;
    bool m_TestMode = false;
    core::string m_TestEventUrl;
    core::string m_TestConfigUrl;
    int32_t m_TestInitMode = 0;
    CrashReportingSettings m_CrashReportingSettings;
    OrvexPurchasingSettings m_OrvexPurchasingSettings;
    OrvexAnalyticsSettings m_OrvexAnalyticsSettings;
    OrvexAdsSettings m_OrvexAdsSettings;
    PerformanceReportingSettings m_PerformanceReportingSettings;

private:
    // Index order as listed in the constructor; the entries are null until its body runs.
    BaseConnectSettings* m_Records[kRecordCount] = {};
    core::string m_CloudUserId;
};

// Null when the slot holds no manager of this class, so callers have to check.
OrvexConnectSettings* GetOrvexConnectSettings();
// The records of the manager at slot 22; null without one.
CrashReportingSettings* GetCrashReportingSettings();
OrvexAnalyticsSettings* GetOrvexAnalyticsSettings();
OrvexAdsSettings* GetOrvexAdsSettings();
PerformanceReportingSettings* GetPerformanceReportingSettings();
void RegisterConnectSettingsClass();
// Hands the crash-reporting settings to the crash report manager below this library.
void InstallConnectCrashReportServices();
