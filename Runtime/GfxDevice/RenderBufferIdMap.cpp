/*
 * Keeps one hash table behind a file-level pointer; creation and destruction set and clear that
 * pointer, and the set, erase and find calls test it first.
 */
#include "Runtime/GfxDevice/RenderBufferIdMap.h"

#include "Runtime/Core/DenseHashMap.h"

namespace renderbufferidmap_detail
{
typedef DenseHashMap<TextureID, RenderSurfaceBase*> RenderBufferIdMapTable;
RenderBufferIdMapTable* s_Table = nullptr;

// 0 is no texture, so no buffer either; -1 and -2 are the map's own keys.
bool IsReservedKey(TextureID id) { return id == 0 || id == -1 || id == -2; }
} // namespace renderbufferidmap_detail

void CreateRenderBufferIdMap()
{
    using namespace renderbufferidmap_detail;
    if (s_Table != nullptr)
        return;
    void* block = AllocateLabelled(sizeof(RenderBufferIdMapTable), kMemRenderer, alignof(RenderBufferIdMapTable), __FILE__, __LINE__);
    // Built in labelled memory, so DestroyRenderBufferIdMap runs the destructor by hand and frees
    // the block with the same label.
    s_Table = new (block) RenderBufferIdMapTable();
    // Both marker keys are set before the table can be filled; IsReservedKey must name the same
    // two values.
    s_Table->set_empty_key(-1);
    s_Table->set_deleted_key(-2);
}

void DestroyRenderBufferIdMap()
{
    using namespace renderbufferidmap_detail;
    if (s_Table == nullptr)
        return;
    s_Table->~RenderBufferIdMapTable();
    FreeLabelled(s_Table, kMemRenderer);
    // Null lets a later create build a new table and turns a second destroy into a no-op.
    s_Table = nullptr;
}

bool IsRenderBufferIdMapCreated() { return renderbufferidmap_detail::s_Table != nullptr; }

void SetRenderBufferSurface(TextureID id, RenderSurfaceBase* surface)
{
    using namespace renderbufferidmap_detail;
    if (s_Table == nullptr || IsReservedKey(id))
        return;
    (*s_Table)[id] = surface;
}

void EraseRenderBufferSurface(TextureID id)
{
    using namespace renderbufferidmap_detail;
    if (s_Table == nullptr || IsReservedKey(id))
        return;
    s_Table->erase(id);
}

RenderSurfaceBase* FindRenderBufferSurface(TextureID id)
{
    using namespace renderbufferidmap_detail;
    if (s_Table == nullptr || IsReservedKey(id))
        return nullptr;
    auto it = s_Table->find(id);
    // Null for an ID that has no entry.
    return it != s_Table->end() ? it->second : nullptr;
}
