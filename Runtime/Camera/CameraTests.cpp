#include "Runtime/Camera/Camera.h"

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace cameratests
{
void RegisterTestCameraClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterCameraClasses();
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterTestCameraClasses);

Camera* MakeCamera(float depth, std::vector<GameObject*>& made)
{
    GameObject* go = CreateGameObject("Camera", "Transform", nullptr);
    made.push_back(go);
    Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
    camera->SetDepth(depth);
    return camera;
}
} // namespace cameratests

using namespace cameratests;

TEST(Camera, ClearFlagsGiveTheDeviceClears)
{
    struct Case
    {
        uint32_t clearFlags;
        uint32_t device;
    };
    // Skybox clears like a solid colour until there is a skybox to draw.
    const Case cases[] = { { kCameraClearSkybox, 7 }, { kCameraClearSolidColor, 7 }, { kCameraClearDepth, 6 }, { kCameraClearNothing, 0 }, { 99, 0 } };
    Camera camera(kMemDefault);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clearFlags);
        camera.SetClearFlags(c.clearFlags);
        EXPECT_EQ(camera.GetDeviceClearFlags(), c.device);
    }
}

TEST(Camera, EnabledCamerasAreOrderedByDepthAndLeaveWhenDisabled)
{
    {
        LogCapture quiet;
        EnsureObjectModel();
    }
    std::vector<GameObject*> made;
    Camera* front = MakeCamera(5, made);
    Camera* back = MakeCamera(-1, made);
    Camera* middle = MakeCamera(0, made);
    Camera* sameDepth = MakeCamera(0, made);
    EXPECT_EQ(GetEnabledCameras(), (std::vector<Camera*>{ back, middle, sameDepth, front }));
    middle->SetDepth(10);
    EXPECT_EQ(GetEnabledCameras(), (std::vector<Camera*>{ back, sameDepth, front, middle }));
    front->SetEnabled(false);
    EXPECT_EQ(GetEnabledCameras(), (std::vector<Camera*>{ back, sameDepth, middle }));
    made[1]->SetActive(false);
    EXPECT_EQ(GetEnabledCameras(), (std::vector<Camera*>{ sameDepth, middle }));
    for (GameObject* go : made)
        DestroyObjectHighLevel(go, true);
    EXPECT_TRUE(GetEnabledCameras().empty());
}
