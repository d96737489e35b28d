// The animation module: its registration among the engine's modules (three engine callbacks,
// and the start-up and shutdown pairs of the director and the binding registry in the static
// initialisation table), its start-up and shutdown, and the published interface
// (VudaravAnimation, Runtime/Objects/AnimationModuleInterface.h): custom bindings into the
// registry, skeleton lookups of skinned renderers and the animator's job fence) and the
// skinned-pose provider beside it. Main thread, except the skinned-pose provider (job threads).
#pragma once

#include "Runtime/Objects/AnimationModuleInterface.h"

namespace vudarav
{
struct ControllerConstant;
namespace memory
{
class Allocator;
}
} // namespace vudarav

class alignas(16) AnimationModule : public VudaravAnimation
{
public:
    bool MapBonesToSkeleton(Component& animator, const uint32_t* boneHashes, uint32_t count, uint16_t* indices) override;
    void RegisterCustomBinding(const RuntimeTypeInfo* type, int32_t bindingType, IAnimationBinding* binding) override;
    JobFence* GetAnimatorJobFence(Component& animator) override;
    void UnregisterCustomBinding(int32_t bindingType) override;
    bool MapRootToSkeleton(Component& animator, uint32_t rootHash, uint32_t& skeletonIndex) override;
};

// The module's entry for the engine's module table: registers the initialise and cleanup
// callbacks and the static start-up pairs (director, binding registry).
void RegisterAnimationModule();
// Fills the tables, publishes the interface (the other modules' bindings register then),
// registers the behaviour methods of script method slots 22-28 and the script class marks.
void AnimationModuleStartup();
void AnimationModuleShutdown();

// Frees, through the allocator it was built with, a controller constant made at run time of one
// layer and one state machine holding one state playing one blend tree: the tree, the state and
// the state machine with their arrays, the layer, the default values, the value constant, then
// the constant with its two arrays. Null does nothing.
void DestroyRuntimeControllerConstant(vudarav::ControllerConstant* constant, vudarav::memory::Allocator& allocator);
