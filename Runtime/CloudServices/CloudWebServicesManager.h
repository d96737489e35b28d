// CloudWebServicesManager: the global game manager (class 301, slot 20) that owns the engine's
// cloud service handlers, creates them on demand (service types 1 "Analytics" and 2 "Editor"),
// updates every started handler once per frame from player-loop slot 9 and releases them when
// it is destroyed. Main thread.
#pragma once

#include "Runtime/CloudServices/CloudServiceHandler.h"
#include "Runtime/Objects/GameManager.h"

#include <list>
#include <map>

class CloudWebServicesManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(CloudWebServicesManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 301;

    explicit CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    // The handler of that type, made (not started, one reference) on first request; null for
    // types other than 1 and 2.
    OrvexEngine::CloudWebService::CloudServiceHandler* GetCloudServiceHandler(int32_t type);
    void Update();

    // Handlers call these.
    void AddActiveHandler(OrvexEngine::CloudWebService::CloudServiceHandler* handler);
    void RemoveActiveHandler(OrvexEngine::CloudWebService::CloudServiceHandler* handler);
    void ForgetHandler(OrvexEngine::CloudWebService::CloudServiceHandler* handler);
    size_t GetActiveHandlerCount() const { return m_Active.size(); }

    // Releases every handler once.
    void CleanupBeforeDestroy() override;

private:
    std::map<int32_t, OrvexEngine::CloudWebService::CloudServiceHandler*> m_Handlers;
    std::list<OrvexEngine::CloudWebService::CloudServiceHandler*> m_Active;
};

CloudWebServicesManager* GetCloudWebServicesManager();
// The handler through the manager in slot 20; null without one.
OrvexEngine::CloudWebService::CloudServiceHandler* GetCloudServiceHandler(int32_t type);
// The player-loop entry of slot 9.
void CloudWebServicesUpdate();
void RegisterCloudServicesClasses();
