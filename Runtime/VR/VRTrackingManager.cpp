/*
 * Keeps two tables: node poses by name, and the local poses cameras had when tracking began, by
 * transform ID. UpdateNodes fills the first from the runtime; UpdateCameraNodes then writes onto
 * each transform its placed pose combined with the centre-eye node, so it works from the latest
 * UpdateNodes. The placed pose has to be stored before the first such write, because Reset and
 * RemoveTrackedCamera restore from it and the view matrices build on it. UpdateControllers is a
 * separate path from controller reports to the input manager, and keeps its own names and button
 * states between calls.
 */
#include "Runtime/VR/VRTrackingManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/VRDeviceContract.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace vrtracking_detail
{
// Marks a button that no controller reported. It fits one byte, so memset can fill an array with
// it, and it stays distinct from the 0 and 1 of a reported button.
constexpr uint8_t kNotReported = 255;

Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    return m.MultiplyVector3(v);
}

// A live transform by instance ID; null for an ID that names nothing loaded or no transform.
Transform* ResolveTransform(int32_t id)
{
    // ID 0 is turned away before the lookup. Callers resolve again on each use rather than keep
    // the pointer, so a transform destroyed while tracked comes back as null here.
    Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
    return object != nullptr && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}
} // namespace vrtracking_detail

VRTrackingManager::VRTrackingManager(VRDeviceRuntime& runtime) : m_Runtime(runtime)
{
    std::memset(m_LastCombinedButtons, vrtracking_detail::kNotReported, sizeof(m_LastCombinedButtons));
}

VRTrackingManager::~VRTrackingManager() = default;

const char* VRTrackingManager::EyeNodeName(int32_t eye)
{
    // Indices 2 and 3 both name the centre eye, and 4 and 5 the hands. The strings are static, so
    // the caller never frees them.
    static const char* const kNames[] = { kLeftEye, kRightEye, kCenterEye, kCenterEye, "HMD1_LeftHand", "HMD1_Righthand" };
    return eye >= 0 && eye < 6 ? kNames[eye] : "";
}

void VRTrackingManager::Reset()
{
    // The poses go back before the table is cleared, since the table holds the only copy of them.
    // An entry whose transform is gone is just dropped.
    for (const auto& [id, camera] : m_Cameras)
        if (Transform* transform = vrtracking_detail::ResolveTransform(id))
        {
            transform->SetLocalPosition(camera.position);
            transform->SetLocalRotation(camera.rotation);
        }
    m_Cameras.clear();
    m_Nodes.clear();
    // Clearing the nodes left both eye pointers dangling, so they are pointed at fresh entries at
    // once. They stay valid while other nodes are inserted, because std::map never moves its
    // elements.
    m_LeftEye = &Node(kLeftEye);
    m_RightEye = &Node(kRightEye);
    Node(kCenterEye);
    if (m_Runtime.trackingReset != nullptr)
        m_Runtime.trackingReset();
}

void VRTrackingManager::UpdateNodes()
{
    if (m_Runtime.getTrackedNode == nullptr)
        return;
    VRTrackedNode record{};
    // The runtime ends the list by returning false for the first index past it. A name seen for
    // the first time gets an entry, and of two records with one name the later wins.
    for (int32_t index = 0; m_Runtime.getTrackedNode(index, &record); ++index)
    {
        TrackedNode& node = Node(VRNameText(record.name));
        node.position = Vector3f(record.position[0], record.position[1], record.position[2]);
        node.rotation = Quaternionf(record.rotation[0], record.rotation[1], record.rotation[2], record.rotation[3]);
        node.updated = true;
        // Wiped so that a field the runtime leaves unset in the next record reads as zero and not
        // as this node's value.
        record = VRTrackedNode{};
    }
    // An eye that was not reported keeps its last pose, or starts at the origin if it is new.
    // Marking both as updated spares them from the sweep below, which would otherwise leave these
    // pointers dangling.
    m_LeftEye = &Node(kLeftEye);
    m_RightEye = &Node(kRightEye);
    m_LeftEye->updated = m_RightEye->updated = true;

    // The centre eye: the mean pose. q and -q are one rotation, so the right eye's is flipped
    // into the left one's hemisphere before averaging.
    TrackedNode& center = Node(kCenterEye);
    // Written after the runtime's records, so the mean replaces a centre-eye pose the runtime may
    // have reported itself.
    center.position = (m_LeftEye->position + m_RightEye->position) * 0.5f;
    Quaternionf right = m_RightEye->rotation;
    if (Dot(m_LeftEye->rotation, right) < 0.0f)
        right = -right;
    // Without the flip, q plus -q would sum to zero and leave nothing to normalise.
    center.rotation = Normalize((m_LeftEye->rotation + right) * 0.5f);
    center.updated = true;

    // Sweeps out the nodes nobody marked in this call and clears the mark on the rest, ready for
    // the next one.
    for (auto it = m_Nodes.begin(); it != m_Nodes.end();)
    {
        if (!it->second.updated)
            it = m_Nodes.erase(it);
        else
        {
            it->second.updated = false;
            ++it;
        }
    }
}

// Measures along the eyes' own x axes: each position is turned by the inverse of its eye's
// rotation before the x values are compared. With both eyes turned 90 degrees about y and placed
// at z 0.032 and -0.032, the x values become -0.032 and 0.032, giving 0.064. Zero until the eye
// nodes exist.
float VRTrackingManager::EyeDistance() const
{
    if (m_LeftEye == nullptr || m_RightEye == nullptr)
        return 0.0f;
    const Vector3f left = vrtracking_detail::Rotate(Conjugate(Normalize(m_LeftEye->rotation)), m_LeftEye->position);
    const Vector3f right = vrtracking_detail::Rotate(Conjugate(Normalize(m_RightEye->rotation)), m_RightEye->position);
    return std::fabs(left.x - right.x);
}

// The pointer leads into the map and is good only until that camera is removed or the manager is
// reset.
const VRTrackingManager::TrackedCamera* VRTrackingManager::FindCamera(int32_t transformID) const
{
    const auto it = m_Cameras.find(transformID);
    return it != m_Cameras.end() ? &it->second : nullptr;
}

void VRTrackingManager::AddTrackedCamera(int32_t transformID)
{
    Transform* transform = vrtracking_detail::ResolveTransform(transformID);
    // A repeated call must change nothing: UpdateCameraNode calls this on every pass, and storing
    // the pose again would take the already driven pose as the placed one, adding the head's
    // offset anew each time.
    if (transform == nullptr || IsTracked(transformID))
        return;
    TrackedCamera& camera = m_Cameras[transformID];
    camera.position = transform->GetLocalPosition();
    camera.rotation = transform->GetLocalRotation();
    // Kept for NodeViewMatrix, and valid because the stored pose does not change while the entry
    // lives.
    camera.inverse.SetTranslationRotationInverse(camera.position, camera.rotation);
    if (m_Runtime.trackedCameraAdded != nullptr)
    {
        const float position[3] = { camera.position.x, camera.position.y, camera.position.z };
        const float rotation[4] = { camera.rotation.x, camera.rotation.y, camera.rotation.z, camera.rotation.w };
        m_Runtime.trackedCameraAdded(transformID, position, rotation);
    }
}

void VRTrackingManager::RemoveTrackedCamera(int32_t transformID)
{
    const auto it = m_Cameras.find(transformID);
    if (it == m_Cameras.end())
        return;
    // The entry is erased even when the transform no longer exists; only the restoring is skipped.
    if (Transform* transform = vrtracking_detail::ResolveTransform(transformID))
    {
        transform->SetLocalPosition(it->second.position);
        transform->SetLocalRotation(it->second.rotation);
    }
    m_Cameras.erase(it);
}

Vector3f VRTrackingManager::NodePosition(const core::string& name, int32_t transformID) const
{
    const auto node = m_Nodes.find(name);
    if (node == m_Nodes.end())
        return Vector3f(0.0f, 0.0f, 0.0f);
    // An ID that names no live transform asks for the raw node pose. A live but untracked
    // transform gets the same numbers by way of the identity pose below. For a camera placed at
    // height 1.6 and a node at (0, 0, 0.1), the result is (0, 1.6, 0.1).
    if (vrtracking_detail::ResolveTransform(transformID) == nullptr)
        return node->second.position;
    const TrackedCamera* camera = FindCamera(transformID);
    const TrackedCamera none;
    const TrackedCamera& placed = camera != nullptr ? *camera : none;
    return placed.position + vrtracking_detail::Rotate(placed.rotation, node->second.position);
}

Quaternionf VRTrackingManager::NodeRotation(const core::string& name, int32_t transformID) const
{
    const auto node = m_Nodes.find(name);
    if (node == m_Nodes.end())
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    if (vrtracking_detail::ResolveTransform(transformID) == nullptr)
        return node->second.rotation;
    const TrackedCamera* camera = FindCamera(transformID);
    const Quaternionf placed = camera != nullptr ? camera->rotation : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    // The node's rotation applies first and the placed one on top, matching how NodePosition turns
    // the node's offset by the placed rotation.
    return placed * node->second.rotation;
}

Matrix4x4f VRTrackingManager::NodeViewMatrix(const core::string& name, int32_t transformID) const
{
    // The engine's cameras look down -z in view space.
    Matrix4x4f view;
    // Each further factor is multiplied on the right, so a point meets them in reverse order and
    // this z flip comes last.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    if (const auto node = m_Nodes.find(name); node != m_Nodes.end())
    {
        Matrix4x4f rotation;
        // The conjugate is the inverse only for a unit quaternion, hence the Normalize.
        QuaternionToMatrix(Conjugate(Normalize(node->second.rotation)), rotation);
        view.MultiplyInPlace(rotation);
        view.Translate(-node->second.position);
    }
    if (const Transform* transform = vrtracking_detail::ResolveTransform(transformID))
    {
        const TrackedCamera* camera = FindCamera(transformID);
        // Uses the placed pose and not the transform's current one, which already contains the
        // centre eye and would count the head's movement twice.
        view.MultiplyInPlace(camera != nullptr ? camera->inverse : Matrix4x4f::identity);
        if (const Transform* parent = transform->GetParent())
        {
            const Vector3f scale = parent->GetLossyScale();
            view.Get(0, 3) *= scale.x;
            view.Get(1, 3) *= scale.y;
            view.Get(2, 3) *= scale.z;
            Matrix4x4f rotationScale = parent->GetLocalToWorldMatrix();
            rotationScale.Get(0, 3) = rotationScale.Get(1, 3) = rotationScale.Get(2, 3) = 0.0f;
            view.MultiplyInPlace(rotationScale);
        }
    }
    return view;
}

void VRTrackingManager::UpdateCameraNode(Camera& camera)
{
    Transform* transform = camera.GetTransformPtr();
    if (transform == nullptr)
        return;
    const int32_t id = transform->GetInstanceID();
    // Has to come before the two writes, which overwrite the pose it stores.
    AddTrackedCamera(id);
    transform->SetLocalPosition(NodePosition(kCenterEye, id));
    transform->SetLocalRotation(NodeRotation(kCenterEye, id));
}

void VRTrackingManager::UpdateCameraNodes()
{
    if (!IsWorldPlayingThisFrame())
        return;
    CameraManager& manager = GetCameraManager();
    std::vector<Camera*> cameras(static_cast<size_t>(manager.GetAllCamerasCount()));
    int32_t written = 0;
    if (!manager.GetAllCameras(cameras.data(), static_cast<int32_t>(cameras.size()), written))
        return;
    for (int32_t i = 0; i < written; ++i)
    {
        Camera* camera = cameras[static_cast<size_t>(i)];
        // Target eye 0 means the camera is not stereo. A camera with tracking switched off is
        // passed over but stays in the table, so its placed pose survives.
        if (camera != nullptr && camera->GetTargetEye() != 0 && camera->GetStereoTracking())
            UpdateCameraNode(*camera);
    }
}

void VRTrackingManager::UpdateControllers()
{
    InputManager* input = GetInputManagerIfExists();
    if (m_Runtime.getControllerStates == nullptr || input == nullptr)
        return;
    constexpr int32_t kButtons = kVRControllerButtonCount;
    bool before[kButtons];
    // Joystick 0 is read before this call sets any key, to know what was held on entry.
    for (int32_t b = 0; b < kButtons; ++b)
        before[b] = input->GetKey(InputManager::GetJoystickButtonCode(0, b));

    // The runtime returns no count, so each entry starts as not reported: an empty name, axes at
    // 255 and buttons at -1. Whatever the runtime leaves alone is then ignored below.
    VRControllerState states[kVRControllerCapacity];
    for (VRControllerState& state : states)
    {
        std::memset(state.name, 0, sizeof(state.name));
        for (float& axis : state.axes)
            axis = 255.0f;
        std::memset(state.buttons, -1, sizeof(state.buttons));
    }
    m_Runtime.getControllerStates(states, kVRControllerCapacity);

    for (auto& [name, seen] : m_ControllerNames)
        seen = false;
    uint8_t combined[kButtons];
    std::memset(combined, vrtracking_detail::kNotReported, sizeof(combined));
    for (const VRControllerState& state : states)
    {
        const core::string name = VRNameText(state.name);
        // The first empty name ends the list.
        if (name.empty())
            break;
        int32_t index = input->FindJoystickByName(name);
        if (index < 0)
            index = input->AddJoystick(name);
        // Number 0 is the combined joystick, so the one at index 0 is addressed as 1.
        const int32_t joystick = index + 1;
        m_ControllerNames[name] = true;
        for (int32_t b = 0; b < kButtons; ++b)
        {
            if (state.buttons[b] == -1)
                continue;
            const bool pressed = state.buttons[b] != 0;
            input->SetKeyState(InputManager::GetJoystickButtonCode(joystick, b), pressed);
            // The first report replaces the 255 marker, and later ones are ORed in, so 1 from one
            // controller and 0 from another give 1. ORing into the marker itself would leave it at
            // 255.
            combined[b] = combined[b] == vrtracking_detail::kNotReported ? (pressed ? 1 : 0) : static_cast<uint8_t>(combined[b] | (pressed ? 1 : 0));
        }
        for (int32_t a = 0; a < kVRControllerAxisCount; ++a)
            if (state.axes[a] < 255.0f)
                input->SetJoystickAxis(joystick, a, state.axes[a]);
    }

    // The combined joystick also carries what other sources pressed: a button that kept its
    // controller state keeps whatever else holds it; one the controllers changed follows them.
    for (int32_t b = 0; b < kButtons; ++b)
    {
        // A button no controller reported leaves joystick 0 as it is.
        if (combined[b] == vrtracking_detail::kNotReported)
            continue;
        const bool now = combined[b] != 0;
        const bool last = m_LastCombinedButtons[b] != 0;
        const bool state = now == last ? (before[b] || now) : (now && before[b]);
        input->SetKeyState(InputManager::GetJoystickButtonCode(0, b), state);
    }
    // The size is that of the local array, so kVRControllerButtonCount must not exceed the 20
    // entries of the member.
    std::memcpy(m_LastCombinedButtons, combined, sizeof(combined));
    // Names are never dropped from this table, so a controller that has gone is reported as
    // disconnected on each call until it returns.
    for (const auto& [name, seen] : m_ControllerNames)
        input->SetJoystickConnected(name, seen);
}
