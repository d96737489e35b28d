/*
 * Hands out one handler per service type and drives the started ones from the player loop. The
 * loop calls a free function that looks the manager up in its global slot, so frames reach it only
 * while it is set there. One map holds the handlers and their references, and a separate list
 * holds those to be updated, which handlers join and leave themselves.
 */
#include "Runtime/CloudServices/CloudWebServicesManager.h"

#include "Runtime/PlayerLoop/PlayerLoop.h"

#include <algorithm>

using namespace OrvexEngine::CloudWebService;

ORVEX_DEFINE_OBJECT_CLASS(CloudWebServicesManager)

CloudWebServicesManager::CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    GetPlayerLoopCallbacks()[kPlayerLoopCloudWebServicesUpdate] = &CloudWebServicesUpdate;
}

CloudServiceHandler* CloudWebServicesManager::GetCloudServiceHandler(int32_t type)
{
    // A lookup with find leaves no entry behind for a type that is refused below.
    const auto found = m_Handlers.find(type);
    if (found != m_Handlers.end())
        return found->second;
    if (type != kCloudServiceAnalytics && type != kCloudServiceEditor)
        return nullptr;
    CloudServiceHandler* handler = new CloudServiceHandler(type);
    m_Handlers[type] = handler;
    return handler;
}

void CloudWebServicesManager::Update()
{
    for (auto it = m_Active.begin(); it != m_Active.end();)
    {
        CloudServiceHandler* handler = *it;
        // A true result takes the handler out of the list but not out of the map, so it can be
        // found and started again.
        if (handler->Update())
            it = m_Active.erase(it);
        else
            ++it;
    }
}

void CloudWebServicesManager::AddActiveHandler(CloudServiceHandler* handler)
{
    // Joining at the front means that a handler added during Update is not visited in the same
    // walk.
    m_Active.push_front(handler);
}

void CloudWebServicesManager::RemoveActiveHandler(CloudServiceHandler* handler)
{
    m_Active.remove(handler);
}

void CloudWebServicesManager::ForgetHandler(CloudServiceHandler* handler)
{
    for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it)
        if (it->second == handler)
        {
            m_Handlers.erase(it);
            return;
        }
}

void CloudWebServicesManager::CleanupBeforeDestroy()
{
    // Over a copy: a release that destroys a handler removes it from the map.
    const std::map<int32_t, CloudServiceHandler*> handlers = m_Handlers;
    for (const auto& entry : handlers)
        entry.second->Release();
    m_Handlers.clear();
    m_Active.clear();
    // The entry is cleared only if it is still this function, so a callback installed by someone
    // else survives.
    if (GetPlayerLoopCallbacks()[kPlayerLoopCloudWebServicesUpdate] == &CloudWebServicesUpdate)
        GetPlayerLoopCallbacks()[kPlayerLoopCloudWebServicesUpdate] = nullptr;
    GlobalGameManager::CleanupBeforeDestroy();
}

CloudWebServicesManager* GetCloudWebServicesManager()
{
    return dynamic_pptr_cast<CloudWebServicesManager>(GetGameManager(kCloudWebServicesManagerSlot));
}

CloudServiceHandler* GetCloudServiceHandler(int32_t type)
{
    CloudWebServicesManager* manager = GetCloudWebServicesManager();
    return manager != nullptr ? manager->GetCloudServiceHandler(type) : nullptr;
}

void CloudWebServicesUpdate()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->Update();
}

void RegisterCloudServicesClasses()
{
    RegisterObjectClass<CloudWebServicesManager>("CloudWebServicesManager", CloudWebServicesManager::kClassID, ObjectClassOptions{ .isSealed = true });
}
