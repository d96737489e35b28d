// OrvexAdsManager: the global game manager (class 292, slot 17) of the ads service. It gives the
// manager table and the player's settings data their entry for the service and carries nothing
// of its own: the ads settings live in the connect settings, which the connect client reads.
#pragma once

#include "Runtime/Objects/GameManager.h"

class OrvexAdsManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(OrvexAdsManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 292;

    explicit OrvexAdsManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : GlobalGameManager(label, mode) {}
};

void RegisterAdsManagerClass();
