/*
 * Hands a list of cameras to a script render pipeline in one script call.
 * RenderCamerasWithScriptablePipeline resolves the pipeline asset, builds a context on the stack,
 * wraps the cameras in a managed array and passes the asset, the array and the context's raw
 * address to the script method. The context gathers scratch pages, owned objects and temporary
 * textures; its destructor gives them back, so a script must not keep the address or a block from
 * it after the call.
 */
#include "Runtime/Meshes/Renderers/ScriptableRenderContext.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"

#include <algorithm>

namespace scriptablerendercontext_detail
{
constexpr size_t kReservedCommands = 128;

Object* PipelineAsset()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    return settings != nullptr ? Object::IDToPointer(settings->GetCustomRenderPipeline().GetInstanceID()) : nullptr;
}
} // namespace scriptablerendercontext_detail

using namespace scriptablerendercontext_detail;

ScriptableRenderContext::ScriptableRenderContext()
    : m_Allocator(kMemTempJobAlloc, "ScriptableRenderContext"), m_PageCursor(m_Allocator), m_Commands(kMemDynamicArray),
      m_TemporaryRenderTextures(kMemTempAlloc), m_OwnedObjects(kMemTempJobAlloc)
{
    m_Commands.reserve(kReservedCommands);
}

ScriptableRenderContext::~ScriptableRenderContext()
{
    // AddOwnedObject stores null entries too, so they are skipped here.
    for (Object* object : m_OwnedObjects)
        if (object != nullptr)
            DestroyObjectHighLevel(object, true);
    for (const TemporaryTexture& entry : m_TemporaryRenderTextures)
        GetTempRenderTextureManager().ReleaseTempBuffer(dynamic_pptr_cast<RenderTexture>(Object::IDToPointer(entry.texture)));
    m_OwnedObjects.clear();
    m_TemporaryRenderTextures.clear();
    m_Commands.clear();
    m_Allocator.FreeAll();
}

void* ScriptableRenderContext::Allocate(size_t size)
{
    // Rounds up to a multiple of 16: 20 becomes (20 + 15) & ~15 = 32, while 16 stays 16.
    const uint32_t rounded = static_cast<uint32_t>((size + 15) & ~size_t(15));
    // A block never spans two pages. One that does not fit in the rest of the current page starts
    // another of at least 32768 bytes; a request of 40000 asks for a page of 40000.
    if (m_PageCursor.data == nullptr || m_PageCursor.used + rounded > m_PageCursor.pageSize)
        m_PageCursor.AcquirePage(std::max<uint32_t>(rounded, 32768u));
    if (m_PageCursor.data == nullptr)
        return nullptr;
    void* block = m_PageCursor.data + m_PageCursor.used;
    m_PageCursor.used += rounded;
    return block;
}

void ScriptableRenderContext::AddTemporaryRenderTexture(RenderTexture* texture, int32_t nameID)
{
    // Keeps the instance ID, not the pointer; the destructor looks the texture up again, so it
    // follows no stale pointer if the texture was destroyed meanwhile.
    if (texture != nullptr)
        m_TemporaryRenderTextures.push_back(TemporaryTexture{ texture->GetInstanceID(), nameID, { 0, 0 } });
}

// Ownership passes to the context, which holds a raw pointer until its destructor: nothing else
// may destroy the object before then.
void ScriptableRenderContext::AddOwnedObject(Object* object) { m_OwnedObjects.push_back(object); }

bool IsScriptableRenderPipelineActive() { return GetGameManager(kMonoManagerSlot) != nullptr && PipelineAsset() != nullptr; }

ScriptRef<ScriptArray> MakeCameraArray(const std::vector<Camera*>& cameras)
{
    // The || binds tighter than the ?:, so either condition is enough to read the class table.
    ScriptClass* cameraClass = HasEngineScriptClassTable() || GetGameManager(kMonoManagerSlot) != nullptr ? GetEngineScriptClassTable().Camera : nullptr;
    if (cameraClass == nullptr)
        return ScriptRef<ScriptArray>();
    ScriptRef<ScriptArray> array = NewScriptingArray(cameraClass, cameras.size());
    // Detach leaves the wrapper's reference to the array slot instead of dropping it with the
    // temporary.
    for (size_t i = 0; i < cameras.size() && array; ++i)
        array->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(GetOrCreateScriptingWrapper(cameras[i])).Detach();
    return array;
}

void RenderCamerasWithScriptablePipeline(const std::vector<Camera*>& cameras)
{
    if (GetGameManager(kMonoManagerSlot) == nullptr)
        return;
    Object* asset = PipelineAsset();
    ScriptObject* assetObject = asset != nullptr ? GetOrCreateScriptingWrapper(asset) : nullptr;
    {
        ScriptableRenderContext context;
        ScriptMethod* method = GetEngineScriptClassTable().RenderPipelineManager_DoRenderLoop_Internal;
        if (method != nullptr)
        {
            ScriptRef<ScriptArray> array = MakeCameraArray(cameras);
            ScriptMethodCall call(method);
            call.AddObject(assetObject);
            call.AddArray(array.Get());
            call.AddRawPointer(&context);
            ScriptRef<ScriptException> exception;
            call.Invoke(&exception); // a script exception is logged by the call
        }
        // Outside the method check, so the cameras are cleaned up even when the script method was
        // not found.
        for (Camera* camera : cameras)
            if (camera != nullptr)
                CleanupCameraIntermediateRenderers(*camera);
    }
}
