/*
 * Clones an animator's memories through the shared CloneBlob and registers alternative stored
 * names for controller fields.
 */
#include "Runtime/AnimationEvaluation/AnimatorMemory.h"

#include "Runtime/AnimationEvaluation/BlobTransfer.h"

namespace vudarav
{
AvatarMemory* CloneAvatarMemory(AvatarMemory& memory, memory::Allocator& allocator, size_t& length)
{
    return CloneBlob(memory, allocator, length);
}

ControllerMemory* CloneControllerMemory(ControllerMemory& memory, memory::Allocator& allocator, size_t& length)
{
    // State machine memories, layer weights and values hang off offset pointers that Transfer also
    // visits, so they travel in the same block.
    return CloneBlob(memory, allocator, length);
}

void RegisterControllerConstantRenames()
{
    RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
}
} // namespace vudarav
