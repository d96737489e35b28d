/*
 * Drives a VR device through a fake runtime whose callbacks serve nodes and controllers from the
 * fixture's Reports. A test fills the reports, runs the device or its tracking manager, and checks
 * the resulting poses, view matrices and joysticks. The callbacks reach the reports through a
 * global pointer, which is set only between SetUp and TearDown.
 */
#include "Runtime/VR/VRTrackingManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/Testing/TestVRDefinition.h"
#include "Runtime/VR/VRDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vrtracking_tests
{
using vrtest::VRFixture;

// What the runtime reports: the tracked nodes and the controllers, settable per test.
struct Reports
{
    std::vector<VRTrackedNode> nodes;
    std::vector<VRControllerState> controllers;
    // Counts the trackingReset calls.
    int32_t resets = 0;
};
// The runtime's callbacks take no context argument, so they find the running test's reports here.
Reports* s_Reports = nullptr;

VRTrackedNode MakeNode(const char* name, Vector3f position, Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f))
{
    VRTrackedNode node{};
    SetVRNameField(node.name, name);
    node.position[0] = position.x;
    node.position[1] = position.y;
    node.position[2] = position.z;
    // Copied by index in x, y, z, w order, the order in which UpdateNodes reads them back.
    for (int i = 0; i < 4; ++i)
        node.rotation[i] = rotation[i];
    return node;
}

// Reports one button and at most one axis. The rest hold the not-reported values, 255 for axes and
// -1 for buttons, so the manager leaves them alone; a negative axis sets none.
VRControllerState MakeController(const char* name, int32_t button, int8_t state, int32_t axis = -1, float value = 0.0f)
{
    VRControllerState controller{};
    SetVRNameField(controller.name, name);
    for (float& a : controller.axes)
        a = 255.0f;
    std::memset(controller.buttons, -1, sizeof(controller.buttons));
    controller.buttons[button] = state;
    if (axis >= 0)
        controller.axes[axis] = value;
    return controller;
}

bool GetNode(int32_t index, VRTrackedNode* node)
{
    // False past the last node is what ends the loop in UpdateNodes.
    if (index < 0 || static_cast<size_t>(index) >= s_Reports->nodes.size())
        return false;
    *node = s_Reports->nodes[static_cast<size_t>(index)];
    return true;
}

void GetControllers(VRControllerState* states, int32_t capacity)
{
    // Entries past the last controller stay as the manager prepared them, and their empty name
    // stops its loop.
    for (size_t i = 0; i < s_Reports->controllers.size() && static_cast<int32_t>(i) < capacity; ++i)
        states[i] = s_Reports->controllers[i];
}

void TrackingReset() { ++s_Reports->resets; }

class VRTracking : public VRFixture
{
protected:
    void SetUp() override
    {
        VRFixture::SetUp();
        s_Reports = &reports;
        // Set before a test makes its device; the last test sets it back to 0 to get a device
        // without a tracking manager.
        state.runtime.providesTrackedNodes = 1;
        state.runtime.getTrackedNode = &GetNode;
        state.runtime.getControllerStates = &GetControllers;
        state.runtime.trackingReset = &TrackingReset;
        m_WasPlaying = IsWorldPlayingThisFrame();
        // UpdateCameraNodes moves no camera unless the world plays. The old value is kept for
        // TearDown because the flag is not the fixture's own.
        SetIsWorldPlayingThisFrame(true);
    }
    void TearDown() override
    {
        SetIsWorldPlayingThisFrame(m_WasPlaying);
        VRFixture::TearDown();
        // Cleared last, so that a callback run during the base teardown would still find the
        // reports.
        s_Reports = nullptr;
    }
    void ReportEyes(Vector3f left, Vector3f right, Quaternionf leftRotation, Quaternionf rightRotation)
    {
        // Replaces the whole list, so nodes reported earlier are gone at the next update.
        reports.nodes = { MakeNode(VRTrackingManager::kLeftEye, left, leftRotation), MakeNode(VRTrackingManager::kRightEye, right, rightRotation) };
    }

    Reports reports;
    cameratest::CameraObjects cameras;

private:
    bool m_WasPlaying = false;
};

TEST_F(VRTracking, TheCentreEyeIsTheMeanOfTheEyes)
{
    // The sine and cosine of 45 degrees, which makes the turned quaternion a rotation of 90
    // degrees about y.
    const float h = 0.70710678f;
    const Quaternionf identity(0.0f, 0.0f, 0.0f, 1.0f), turned(0.0f, h, 0.0f, h);
    struct Case
    {
        const char* name;
        Vector3f left, right;
        Quaternionf leftRotation, rightRotation;
        Vector3f centre;
        Quaternionf centreRotation;
        float distance;
    };
    // In the second case the eyes are 0.064 apart along world x, but with both turned 90 degrees
    // that offset lies on their own z axis, so the distance is 0. The third case sets them apart
    // along world z, which is their own x axis, and gets 0.064.
    const Case cases[] = {
        { "eyes either side of the origin", { -0.032f, 0.0f, 0.0f }, { 0.032f, 0.0f, 0.0f }, identity, identity, { 0.0f, 0.0f, 0.0f }, identity, 0.064f },
        { "q and -q are one rotation", { -0.032f, 1.0f, 0.0f }, { 0.032f, 1.0f, 0.0f }, turned, -turned, { 0.0f, 1.0f, 0.0f }, turned, 0.0f },
        { "eye distance in the eyes' own frames", { 0.0f, 0.0f, 0.032f }, { 0.0f, 0.0f, -0.032f }, turned, turned, { 0.0f, 0.0f, 0.0f }, turned, 0.064f },
    };
    VRDevice& device = MakeActiveDevice();
    VRTrackingManager* tracking = device.GetTrackingManager();
    ASSERT_NE(tracking, nullptr) << "runtime byte 162 asks for tracking";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReportEyes(c.left, c.right, c.leftRotation, c.rightRotation);
        tracking->UpdateNodes();
        // ID 0 names no transform, so the node's own pose comes back without a camera's placement.
        const Vector3f centre = tracking->NodePosition(VRTrackingManager::kCenterEye, 0);
        EXPECT_NEAR(centre.x, c.centre.x, 1e-6f);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-6f);
        EXPECT_NEAR(centre.z, c.centre.z, 1e-6f);
        const Quaternionf rotation = tracking->NodeRotation(VRTrackingManager::kCenterEye, 0);
        // Comparing component by component works although q and -q are one rotation, because the
        // centre takes the sign of the left eye.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(rotation[i], c.centreRotation[i], 1e-6f) << i;
        EXPECT_NEAR(tracking->EyeDistance(), c.distance, 1e-6f);
        EXPECT_NEAR(device.GetStereoSeparation(), c.distance, 1e-6f) << "the separation is the tracked eye distance";
    }
}

TEST_F(VRTracking, NodesTheRuntimeStopsReportingGoButTheEyesStay)
{
    VRDevice& device = MakeActiveDevice();
    VRTrackingManager& tracking = *device.GetTrackingManager();
    reports.nodes = { MakeNode("HMD1_LeftHand", { 1.0f, 2.0f, 3.0f }) };
    tracking.UpdateNodes();
    EXPECT_TRUE(tracking.HasNode("HMD1_LeftHand"));
    // The hand plus the left, right and centre eyes, which UpdateNodes creates even though only
    // the hand was reported.
    EXPECT_EQ(tracking.GetNodeCount(), 4u);
    reports.nodes.clear();
    tracking.UpdateNodes();
    EXPECT_FALSE(tracking.HasNode("HMD1_LeftHand"));
    for (const char* eye : { VRTrackingManager::kLeftEye, VRTrackingManager::kRightEye, VRTrackingManager::kCenterEye })
        EXPECT_TRUE(tracking.HasNode(eye)) << eye;
    // Compared against the count so far, so resets made before this point do not matter.
    const int32_t resets = reports.resets;
    tracking.Reset();
    EXPECT_EQ(reports.resets, resets + 1) << "a reset tells the runtime";
    EXPECT_EQ(tracking.GetNodeCount(), 3u);
}

TEST_F(VRTracking, ATrackedCameraFollowsTheCentreEyeAndReturnsWhenTrackingEnds)
{
    VRDevice& device = MakeActiveDevice();
    Camera& camera = cameras.Make(0.0f);
    Transform& transform = *camera.GetTransformPtr();
    camera.SetTargetEye(0); // the new camera was tracked where it was made; placed anew below
    transform.SetLocalPosition(Vector3f(0.0f, 1.6f, 0.0f));
    camera.SetTargetEye(3);
    ASSERT_TRUE(device.GetTrackingManager()->IsTracked(transform.GetInstanceID())) << "a stereo target eye adds the camera";

    // The mean of the eyes is (0, 0, 0.1). Added to the placed (0, 1.6, 0), it puts the camera at
    // (0, 1.6, 0.1).
    ReportEyes({ -0.032f, 0.0f, 0.1f }, { 0.032f, 0.0f, 0.1f }, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    device.BeginFrame();
    Vector3f position = transform.GetLocalPosition();
    EXPECT_NEAR(position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(position.y, 1.6f, 1e-6f);
    EXPECT_NEAR(position.z, 0.1f, 1e-6f);

    // The left eye's view: the camera's placed pose, then the eye 0.032 to the left and 0.1 ahead.
    const Matrix4x4f view = device.GetEyeViewMatrix(camera, 0);
    // Undoing the placed pose turns this point into (-0.032, 0, 0.1), which is exactly the left
    // eye's position, so subtracting the eye leaves zero.
    const Vector3f eyeInView = view.MultiplyPoint3(Vector3f(-0.032f, 1.6f, 0.1f));
    EXPECT_NEAR(eyeInView.x, 0.0f, 1e-5f);
    EXPECT_NEAR(eyeInView.y, 0.0f, 1e-5f);
    EXPECT_NEAR(eyeInView.z, 0.0f, 1e-5f) << "the left eye's position is the view's origin";
    // One unit further along z than the eye. The offset of +1 becomes -1 through the view's z
    // flip.
    EXPECT_NEAR(view.MultiplyPoint3(Vector3f(-0.032f, 1.6f, 1.1f)).z, -1.0f, 1e-5f) << "looking down -z";

    // With its tracking flag cleared the camera keeps where it is while the eyes move on.
    camera.SetStereoTracking(false);
    ReportEyes({ -0.032f, 0.0f, 0.5f }, { 0.032f, 0.0f, 0.5f }, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    device.BeginFrame();
    EXPECT_NEAR(transform.GetLocalPosition().z, 0.1f, 1e-6f) << "a camera that does not track keeps its pose";
    camera.SetStereoTracking(true);
    device.BeginFrame();
    // The result is 0.5 and not 0.6: each pass starts from the placed pose, never from where the
    // last one left the camera.
    EXPECT_NEAR(transform.GetLocalPosition().z, 0.5f, 1e-6f) << "tracking again follows the centre eye";

    camera.SetTargetEye(0);
    position = transform.GetLocalPosition();
    EXPECT_NEAR(position.y, 1.6f, 1e-6f);
    // The placed z was 0, so the 0.5 from the centre eye is gone while the height of 1.6 remains.
    EXPECT_NEAR(position.z, 0.0f, 1e-6f) << "removing the tracking puts the camera back";
}

TEST_F(VRTracking, ControllersBecomeJoysticksAndDisconnectWhenNoLongerReported)
{
    InputManager input(kMemDefault);
    SetGameManager(kInputManagerSlot, &input);
    VRDevice& device = MakeActiveDevice();
    // Controller A holds button 2 down and reports 0.25 on axis 5, and nothing else.
    reports.controllers = { MakeController("A", 2, 1, 5, 0.25f) };
    device.Update();
    ASSERT_EQ(input.FindJoystickByName("A"), 0) << "the first controller gets a new joystick";
    EXPECT_TRUE(input.IsJoystickConnected("A"));
    EXPECT_TRUE(input.GetKey(InputManager::GetJoystickButtonCode(1, 2))) << "joystick 1 is index 0 plus 1";
    EXPECT_FLOAT_EQ(input.GetJoystickAxis(1, 5), 0.25f);
    EXPECT_FLOAT_EQ(input.GetJoystickAxis(1, 4), 0.0f) << "an axis of 255 is not reported";

    reports.controllers.clear();
    device.Update();
    EXPECT_FALSE(input.IsJoystickConnected("A"));
    // Disconnecting leaves the joystick in the list, which is why the returning controller finds
    // its old one by name.
    EXPECT_EQ(input.GetJoystickCount(), 1);
    // State 0 reports the button as released. With -1 the manager would not touch the key at all.
    reports.controllers = { MakeController("A", 2, 0) };
    device.Update();
    EXPECT_EQ(input.GetJoystickCount(), 1) << "a controller seen again keeps its joystick";
    EXPECT_TRUE(input.IsJoystickConnected("A"));
    EXPECT_FALSE(input.GetKey(InputManager::GetJoystickButtonCode(1, 2)));
    // The input manager is local to this test, so the slot is emptied before it goes out of scope.
    SetGameManager(kInputManagerSlot, nullptr);
}

TEST_F(VRTracking, WithoutTrackedNodesTheDeviceHasNoTrackingManager)
{
    // Overrides the fixture's 1 and has to come before the device is made.
    state.runtime.providesTrackedNodes = 0;
    VRDevice& device = MakeActiveDevice();
    EXPECT_EQ(device.GetTrackingManager(), nullptr);
    // There are no eye nodes to measure here, so this value does not come from EyeDistance.
    EXPECT_FLOAT_EQ(device.GetStereoSeparation(), 0.064f);
}
} // namespace vrtracking_tests
