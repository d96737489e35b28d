/*
 * Hands the online services to the engine at start-up in two parts: one function registers their
 * object classes, the other puts their module callbacks on the engine's lists.
 * InstallOnlineServices passes on pointers to both and calls neither itself. The module callbacks
 * are empty, so the table holding them settles which lists they join and in what order, and they
 * do no work when run.
 */
#include "Runtime/Connect/OnlineServices.h"

#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Connect/OrvexAdsManager.h"
#include "Runtime/Connect/OrvexAnalytics.h"
#include "Runtime/Connect/OrvexConnectSettings.h"
#include "Runtime/Connect/PerformanceReporting.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Objects/RuntimeTypeInfo.h"
#include "Runtime/WebRequest/CrashReportManager.h"

void RegisterOnlineServicesClasses()
{
    RegisterCloudServicesClasses();
    RegisterAdsManagerClass();
    RegisterAnalyticsManagerClass();
    RegisterConnectSettingsClass();
    RegisterCrashReportManagerClass();
    RegisterPerformanceReportingClass();
}

namespace onlineservices_detail
{
// Each class's module: its types are registered with the classes, and it makes nothing at
// initialisation and frees nothing at cleanup.
void ConnectSettingsModuleTypes() {}
void ConnectSettingsModuleInitialize() {}
void ConnectSettingsModuleCleanup() {}
void AdsModuleTypes() {}
void AdsModuleInitialize() {}
void AdsModuleCleanup() {}
void AnalyticsModuleTypes() {}
void AnalyticsModuleInitialize() {}
void AnalyticsModuleCleanup() {}
void CrashReportingModuleTypes() {}
void CrashReportingModuleInitialize() {}
void CrashReportingModuleCleanup() {}
void PerformanceReportingModuleTypes() {}
void PerformanceReportingModuleInitialize() {}
void PerformanceReportingModuleCleanup() {}
} // namespace onlineservices_detail

void RegisterOnlineServicesModuleHooks()
{
    using namespace onlineservices_detail;
    // The three members share one signature, so a swapped pair in a table row would still compile
    // and put a callback on the wrong list.
    struct ModuleHooks
    {
        void (*types)();
        void (*initialize)();
        void (*cleanup)();
    };
    // Row order is registration order on each of the three lists, from the connect settings to
    // performance reporting.
    static const ModuleHooks modules[] = {
        { &ConnectSettingsModuleTypes, &ConnectSettingsModuleInitialize, &ConnectSettingsModuleCleanup },
        { &AdsModuleTypes, &AdsModuleInitialize, &AdsModuleCleanup },
        { &AnalyticsModuleTypes, &AnalyticsModuleInitialize, &AnalyticsModuleCleanup },
        { &CrashReportingModuleTypes, &CrashReportingModuleInitialize, &CrashReportingModuleCleanup },
        { &PerformanceReportingModuleTypes, &PerformanceReportingModuleInitialize, &PerformanceReportingModuleCleanup },
    };
    EngineCallbacks& callbacks = GetEngineCallbacks();
    for (const ModuleHooks& module : modules)
    {
        callbacks.moduleTypeRegistration.Register(module.types);
        callbacks.initializeModules.Register(module.initialize);
        callbacks.cleanupModules.Register(module.cleanup);
    }
}

void InstallOnlineServices()
{
    // Lasts for the whole process. It is set before anything is handed over, so a second call
    // returns without adding either function again.
    static bool s_Installed = false;
    if (s_Installed)
        return;
    s_Installed = true;
    AddClassRegistrationFunction(&RegisterOnlineServicesClasses);
    AddEngineModule(&RegisterOnlineServicesModuleHooks);
    InstallConnectCrashReportServices();
}
