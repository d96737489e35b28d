// Fuzz target: the first byte picks the reader (streamed, byte-swapped streamed, or
// name-checked under the current layout), the rest is read as a stored Camera on a game object;
// then the camera is used as the camera manager and scripts would (consistency, validity,
// matrices, rectangles, conversions, the render decisions, a stack over it).
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"

#include <vector>

namespace camerafuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; } // false: not printed

void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterCameraClasses();
}

void ScreenSize(int32_t& width, int32_t& height)
{
    width = 640;
    height = 480;
}

void Exercise(Camera& camera)
{
    camera.CheckConsistency();
    camera.IsValidToRender();
    camera.CalculateRenderingPath();
    camera.CalculateTransparencySortMode();
    camera.ResetAspect();
    camera.GetWorldToClipMatrix();
    camera.GetProjectionNear();
    camera.GetProjectionFar();
    camera.GetSkyboxProjectionMatrix(0.1f);
    camera.GetStereoEnabled();
    camera.GetTargetTexture();
    const Rectf pixels = camera.GetPixelRect();
    RoundRectToRectInt(pixels);
    camera.ScreenPointToRay(Vector2f(pixels.x + pixels.width * 0.5f, pixels.y + pixels.height * 0.5f));
    camera.WorldToViewportPoint(Vector3f(1.0f, 2.0f, 3.0f));
    camera.ViewportToCameraPoint(Vector3f(0.5f, 0.5f, camera.GetNear()));
    Plane planes[6];
    camera.CalculateFrustumPlanes(planes);
    std::vector<CameraStack> stacks;
    BuildCameraStacks(std::vector<int32_t>{ camera.GetInstanceID() }, stacks);
    if (!stacks.empty())
    {
        CameraStackRenderingState state;
        state.Init(stacks[0], true);
        GetStackTargetTexture(state);
    }
}
} // namespace camerafuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace camerafuzz_detail;
    static TypeTree* s_Tree = nullptr;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterClasses);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        CameraScreenServices screen;
        screen.screenSize = &ScreenSize;
        SetCameraScreenServices(screen);
        Camera* camera = Object::Produce<Camera>();
        s_Tree = new TypeTree();
        GenerateTypeTree(*camera, *s_Tree, 0);
        Object::DestroyAndFree(camera);
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
    Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
    ReadObjectWithFuzzedReader(*camera, bytes, data[0], *s_Tree);
    Exercise(*camera);
    DestroyObjectHighLevel(go, true);
    GetCameraManager().Clear();
    return 0;
}
