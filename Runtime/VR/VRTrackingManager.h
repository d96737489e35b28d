// VRTrackingManager: the head and controller poses of a device runtime that reports tracked
// nodes. Each frame it reads the named nodes, derives the centre eye from the two eyes, moves
// the tracked stereo cameras to the centre-eye pose relative to where the scene placed them,
// builds the eyes' view matrices, and turns controller reports into joysticks of the input
// manager. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>
#include <map>

struct VRDeviceRuntime;
class Camera;

class VRTrackingManager
{
public:
    struct TrackedNode
    {
        Vector3f position{ 0.0f, 0.0f, 0.0f };
        Quaternionf rotation{ 0.0f, 0.0f, 0.0f, 1.0f };
        bool updated = false;
    };
    // A camera transform's local pose when tracking started, restored when it ends.
    struct TrackedCamera
    {
        Vector3f position{ 0.0f, 0.0f, 0.0f };
        Quaternionf rotation{ 0.0f, 0.0f, 0.0f, 1.0f };
        Matrix4x4f inverse = Matrix4x4f::identity;
    };

    static constexpr const char* kLeftEye = "HMD1_LeftEye";
    static constexpr const char* kRightEye = "HMD1_RightEye";
    static constexpr const char* kCenterEye = "HMD1_CenterEye";

    explicit VRTrackingManager(VRDeviceRuntime& runtime);
    ~VRTrackingManager();
    VRTrackingManager(const VRTrackingManager&) = delete;
    VRTrackingManager& operator=(const VRTrackingManager&) = delete;

    // Puts every tracked camera back, forgets cameras and nodes, recreates the three eye nodes
    // at the origin and tells the runtime.
    void Reset();
    void UpdateNodes();
    void UpdateControllers();
    // Drives every enabled stereo camera of the camera manager from the centre eye (while the
    // world plays).
    void UpdateCameraNodes();
    void UpdateCameraNode(Camera& camera);

    void AddTrackedCamera(int32_t transformID);
    void RemoveTrackedCamera(int32_t transformID);
    bool IsTracked(int32_t transformID) const { return m_Cameras.count(transformID) != 0; }

    Vector3f NodePosition(const core::string& name, int32_t transformID) const;
    Quaternionf NodeRotation(const core::string& name, int32_t transformID) const;
    Matrix4x4f NodeViewMatrix(const core::string& name, int32_t transformID) const;
    float EyeDistance() const;
    bool HasNode(const core::string& name) const { return m_Nodes.count(name) != 0; }
    size_t GetNodeCount() const { return m_Nodes.size(); }

    // The node tracking each eye index names (empty past the table).
    static const char* EyeNodeName(int32_t eye);

private:
    TrackedNode& Node(const core::string& name) { return m_Nodes[name]; }
    const TrackedCamera* FindCamera(int32_t transformID) const;

    VRDeviceRuntime& m_Runtime;
    std::map<int32_t, TrackedCamera> m_Cameras;
    std::map<core::string, TrackedNode> m_Nodes;
    TrackedNode* m_LeftEye = nullptr;
    TrackedNode* m_RightEye = nullptr;
    std::map<core::string, bool> m_ControllerNames;
    uint8_t m_LastCombinedButtons[20];
};
