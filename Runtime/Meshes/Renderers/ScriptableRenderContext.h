// The hand-off of cameras to a scriptable render pipeline: when the graphics settings name a
// custom pipeline asset, the camera manager and stand-alone camera renders give their cameras
// to the script pipeline ("RenderPipelineManager.DoRenderLoop_Internal") with a native
// ScriptableRenderContext instead of rendering them. The context offers scripts no native
// operations here; it only carries its scratch storage through the call. Main thread.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/GroupAllocation.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>
#include <vector>

class Camera;
class Object;
class RenderTexture;

class ScriptableRenderContext
{
public:
    struct Command
    {
        uint8_t bytes[16];
    };
    struct TemporaryTexture
    {
        int32_t texture; // instance ID
        int32_t nameID;
        int32_t reserved[2];
    };

    ScriptableRenderContext();
    // Destroys the owned objects, gives the temporaries back to the pool, frees every page.
    ~ScriptableRenderContext();
    ScriptableRenderContext(const ScriptableRenderContext&) = delete;
    ScriptableRenderContext& operator=(const ScriptableRenderContext&) = delete;

    void* Allocate(size_t size);
    void AddTemporaryRenderTexture(RenderTexture* texture, int32_t nameID);
    void AddOwnedObject(Object* object);
    size_t GetCommandCapacity() const { return m_Commands.capacity(); }

private:
    PageAllocator m_Allocator;
    PageBuffer m_PageCursor;
    dynamic_array<Command> m_Commands;
    dynamic_array<TemporaryTexture> m_TemporaryRenderTextures;
    dynamic_array<Object*> m_OwnedObjects;
    [[maybe_unused]] int32_t m_Counters[3] = {};
};
static_assert(sizeof(ScriptableRenderContext::Command) == 16, "a command entry is 16 bytes");
static_assert(sizeof(ScriptableRenderContext::TemporaryTexture) == 16, "a temporary entry is 16 bytes");

// A script manager exists and the graphics settings' custom pipeline asset resolves.
bool IsScriptableRenderPipelineActive();
// One script call with the asset, the cameras and the context; then each camera's intermediate
// renderers are cleared, also when the call threw.
void RenderCamerasWithScriptablePipeline(const std::vector<Camera*>& cameras);
// A managed Camera[] of the cameras' script wrappers.
ScriptRef<ScriptArray> MakeCameraArray(const std::vector<Camera*>& cameras);
