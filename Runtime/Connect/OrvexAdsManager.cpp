/*
 * Defines the ads manager's object class and registers it by name and class id.
 */
#include "Runtime/Connect/OrvexAdsManager.h"

ORVEX_DEFINE_OBJECT_CLASS(OrvexAdsManager)

void RegisterAdsManagerClass()
{
    RegisterObjectClass<OrvexAdsManager>("OrvexAdsManager", OrvexAdsManager::kClassID);
}
