#pragma once
// An animation module stand-in that keeps the custom bindings the engine's modules hand it, by
// binding type, so that a test can see what a module registered and when it took it back.
#include "Runtime/Objects/AnimationModuleInterface.h"

#include <cstdint>
#include <map>

struct RecordingAnimation : VudaravAnimation
{
    std::map<int32_t, IAnimationBinding*> bindings;
    void RegisterCustomBinding(const RuntimeTypeInfo*, int32_t type, IAnimationBinding* binding) override { bindings[type] = binding; }
    void UnregisterCustomBinding(int32_t type) override { bindings.erase(type); }
};
