#include "Runtime/Camera/SharedRendererScene.h"

#include "Runtime/Renderers/SortingGroup.h"

#include <new>

SharedRendererScene* SharedRendererScene::Create(BaseRenderer* const* visible, const float* lodFades, size_t count)
{
    void* block = AllocateLabelled(sizeof(SharedRendererScene), kMemTempJobAlloc, alignof(SharedRendererScene), __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    SharedRendererScene* scene = new (block) SharedRendererScene();
    scene->m_Queue.AddVisibleRenderers(visible, lodFades, count);
    if (const SortingGroupManager* groups = GetSortingGroupManager())
        groups->CopySortData(scene->m_SortingGroups);
    return scene;
}
