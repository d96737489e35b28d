#include "Runtime/Mono/ScriptHostModules.h"

namespace scripthostmodules_detail
{
const AudioModuleInterface* s_Audio = nullptr;
const CameraModuleInterface* s_Camera = nullptr;
const PhysicsModuleInterface* s_Physics = nullptr;
const PhysicsModuleInterface* s_Physics2D = nullptr;
const WebRequestModuleInterface* s_WebRequest = nullptr;
} // namespace scripthostmodules_detail

#define ORVEX_MODULE_ACCESSORS(Type, Get, Set, Variable)                          \
    const Type* Get() { return scripthostmodules_detail::Variable; }            \
    void Set(const Type* module) { scripthostmodules_detail::Variable = module; }
ORVEX_MODULE_ACCESSORS(AudioModuleInterface, GetAudioServices, SetAudioServices, s_Audio)
ORVEX_MODULE_ACCESSORS(CameraModuleInterface, GetCameraServices, SetCameraServices, s_Camera)
ORVEX_MODULE_ACCESSORS(PhysicsModuleInterface, GetPhysicsServices, SetPhysicsServices, s_Physics)
ORVEX_MODULE_ACCESSORS(PhysicsModuleInterface, GetPhysics2DServices, SetPhysics2DServices, s_Physics2D)
ORVEX_MODULE_ACCESSORS(WebRequestModuleInterface, GetWebRequestServices, SetWebRequestServices, s_WebRequest)
#undef ORVEX_MODULE_ACCESSORS
