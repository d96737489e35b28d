#include "Runtime/Objects/AnimationModuleInterface.h"

#include <atomic>
#include <vector>

namespace animationmoduleinterface_detail
{
// Read from any thread (skinning jobs ask for the callback) while written only at start-up
// and shutdown: an atomic keeps the pointer read whole without a lock.
std::atomic<VudaravAnimation*> s_Module{ nullptr };
std::atomic<VudaravAnimation::SkinningCallback> s_SkinnedPoseProvider{ nullptr };

std::vector<AnimationBindingRegistration>& Registrations()
{
    static std::vector<AnimationBindingRegistration> registrations;
    return registrations;
}
} // namespace animationmoduleinterface_detail

using namespace animationmoduleinterface_detail;

VudaravAnimation* GetVudaravAnimation() { return s_Module.load(std::memory_order_acquire); }

VudaravAnimation::SkinningCallback GetSkinnedPoseProvider() { return s_SkinnedPoseProvider.load(std::memory_order_acquire); }
void SetSkinnedPoseProvider(VudaravAnimation::SkinningCallback provider) { s_SkinnedPoseProvider.store(provider, std::memory_order_release); }

void SetVudaravAnimation(VudaravAnimation* module)
{
    s_Module.store(module, std::memory_order_release);
}

void RunAnimationBindingRegistrations()
{
    if (GetVudaravAnimation() == nullptr)
        return;
    // A registration may add or remove others: walk a copy.
    const std::vector<AnimationBindingRegistration> registrations = Registrations();
    for (AnimationBindingRegistration registration : registrations)
        registration();
}

void AddAnimationBindingRegistration(AnimationBindingRegistration registration)
{
    if (registration == nullptr)
        return;
    for (AnimationBindingRegistration r : Registrations())
        if (r == registration)
            return;
    Registrations().push_back(registration);
    if (GetVudaravAnimation() != nullptr)
        registration();
}

void RemoveAnimationBindingRegistration(AnimationBindingRegistration registration)
{
    std::vector<AnimationBindingRegistration>& list = Registrations();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == registration)
        {
            list.erase(list.begin() + std::ptrdiff_t(i));
            return;
        }
}
