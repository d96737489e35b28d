/*
 * Hands PreloadData's registration function to the class registration list while static
 * initialisers run.
 */
#include "Runtime/Serialize/PreloadData.h"

ORVEX_DEFINE_OBJECT_CLASS(PreloadData)

void RegisterPreloadDataClass()
{
    RegisterObjectClass<PreloadData>("PreloadData", PreloadData::kClassID);
}

namespace preloaddata_detail
{
const bool s_Registered = (AddClassRegistrationFunction(&RegisterPreloadDataClass), true);
}
