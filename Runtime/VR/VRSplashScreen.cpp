/*
 * Shows a splash quad in front of a camera around the loading of the first scene, then hands over
 * to that scene. Successive Update calls step through start, display, fade, waiting for the load
 * and the switch, keeping their place in m_Started, m_Showing and the times set by the first call;
 * false means the splash is over. Show and BuildQuad put the quad under a root object, which
 * FollowHead turns after the camera, and FadeOut darkens the quad and the background. With
 * m_AsyncLoad the scene loads behind the quad but may not activate until the quad is hidden;
 * otherwise loading starts at the switch.
 */
#include "Runtime/VR/VRSplashScreen.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/LaunchClock.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/ApplicationInfo.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Serialize/AsyncOperation.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vrsplash_detail
{
constexpr int32_t kEscapeKey = 27;
constexpr uint32_t kClearSolidColor = 2;
constexpr float kPi = 3.14159265358979323846f;
// The lazy follow: below this angle the quad slows down, above it it speeds up.
constexpr float kFollowAngle = 7.5f;
// Bounds two things: the follow rate, and the share of the remaining turn made in one call.
constexpr float kFollowLimit = 0.05f;

// Shared by all splash screens; null means the time since launch.
double (*s_Clock)() = nullptr;

// The slot is checked first because the settings manager may not exist; callers have to handle
// null.
const PlayerSettings* Settings() { return GameManagerExists(kPlayerSettingsSlot) ? &GetPlayerSettings() : nullptr; }

// Null when there are no settings, no assigned object or one that is not a texture; the callers
// then use their own defaults.
Texture* SettingsSplashTexture()
{
    const PlayerSettings* settings = Settings();
    Object* object = settings != nullptr ? Object::IDToPointer(settings->GetSplashScreenSettings().m_VirtualRealitySplashScreen.GetInstanceID()) : nullptr;
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    return m.MultiplyVector3(v);
}

// Writes one value to red, green, blue and alpha of every vertex, so a fade lowers alpha together
// with brightness.
void SetMeshColor(Mesh& mesh, float c)
{
    std::vector<ColorRGBA> colors(mesh.GetVertexCount(), ColorRGBA(c, c, c, c));
    mesh.SetColors(colors.data(), static_cast<uint32_t>(colors.size()));
}

Transform* TransformOf(GameObject* object) { return object != nullptr ? object->QueryComponent<Transform>() : nullptr; }
Camera* CameraOf(GameObject* object) { return object != nullptr ? object->QueryComponent<Camera>() : nullptr; }

// Game objects the splash made may be destroyed by a scene load at any time: a reference is
// read through its instance ID.
GameObject* Live(GameObject* object, int32_t id)
{
    // The saved pointer is only compared, not followed, until the ID proves it still names that
    // object.
    return object != nullptr && Object::IDToPointer(id) == object ? object : nullptr;
}
} // namespace vrsplash_detail

// Mode 1 is the one value the constructor takes as following the head, so 0 leaves the root where
// it was placed. With fadeTime 0 the quad keeps its full brightness until it is hidden.
VRSplashParams DefaultVRSplashParams(bool noHeadLockedSplash)
{
    VRSplashParams params{};
    params.followMode = noHeadLockedSplash ? 0 : 1;
    params.asyncLoad = true;
    params.displayTime = 4.5f;
    params.background[0] = params.background[1] = params.background[2] = 0.302f;
    params.background[3] = 1.0f;
    params.distance = 1.0f;
    params.fadeTime = 0.0f;
    params.skipOnEscape = false;
    return params;
}

void VRSplashScreen::SetClock(double (*clock)()) { vrsplash_detail::s_Clock = clock; }

double VRSplashScreen::Now() { return vrsplash_detail::s_Clock != nullptr ? vrsplash_detail::s_Clock() : GetElapsedSecondsSinceLaunch(); }

// Makes only the camera and an empty root at the same position. The quad, the timing and the load
// wait for the first Update.
VRSplashScreen::VRSplashScreen(const VRSplashParams& params)
{
    using namespace vrsplash_detail;
    // The component names are a variadic list that has to end with nullptr.
    m_Camera = CreateGameObject("camera", "Transform", "Camera", nullptr);
    const Vector3f position(params.cameraPosition[0], params.cameraPosition[1], params.cameraPosition[2]);
    if (Transform* transform = TransformOf(m_Camera))
        transform->SetPosition(position);
    // Kept apart from the camera because FadeOut scales these originals each time; scaling the
    // camera's already darkened colour would compound the fade.
    for (int i = 0; i < 4; ++i)
        m_Background[i] = params.background[i];
    // A project splash texture brings its own look: the camera clears to transparent black.
    if (SettingsSplashTexture() != nullptr)
        m_Background[0] = m_Background[1] = m_Background[2] = m_Background[3] = 0.0f;
    if (Camera* camera = CameraOf(m_Camera))
    {
        camera->SetClearFlags(kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(m_Background[0], m_Background[1], m_Background[2], m_Background[3]));
    }
    m_Root = CreateGameObject("SplashRootObject", "Transform", nullptr);
    if (Transform* root = TransformOf(m_Root))
        root->SetPosition(position);
    m_AsyncLoad = params.asyncLoad;
    m_DisplayTime = params.displayTime;
    m_FadeTime = params.fadeTime;
    m_Distance = params.distance;
    m_FollowHead = params.followMode == 1;
    m_SkipOnEscape = params.skipOnEscape;
    m_CameraID = m_Camera != nullptr ? m_Camera->GetInstanceID() : 0;
    m_RootID = m_Root != nullptr ? m_Root->GetInstanceID() : 0;
}

// Update releases the operation and clears the pointer when it finishes, so this releases only one
// left from a splash that ended early.
VRSplashScreen::~VRSplashScreen()
{
    if (m_LoadOperation != nullptr)
        m_LoadOperation->Release();
}

bool VRSplashScreen::Update()
{
    using namespace vrsplash_detail;
    if (m_SkipOnEscape)
        if (InputManager* input = GetInputManagerIfExists(); input != nullptr && (input->GetKey(kEscapeKey) || input->GetKeyDown(kEscapeKey)))
        {
            input->RequestQuit();
            return false;
        }
    // Comes before either object is used, since a scene load may have destroyed them after the
    // last call. A lost camera ends the splash, while a lost root only skips the work on the quad.
    m_Camera = Live(m_Camera, m_CameraID);
    m_Root = Live(m_Root, m_RootID);
    if (m_Camera == nullptr)
        return false;
    const double now = Now();
    if (!m_Started)
    {
        Show(0, 1.0f);
        if (m_AsyncLoad)
        {
            m_LoadOperation = static_cast<AsyncOperation*>(PlayerLoadFirstScene(true));
            // Set straight after the load starts, so that the scene cannot take over while the
            // quad is still showing.
            if (m_LoadOperation != nullptr)
                m_LoadOperation->SetAllowSceneActivation(false);
        }
        m_StartTime = now;
        // The fade is part of the display time, not added to it: with 4.5 seconds of display and 1
        // of fade it runs from 3.5 to 4.5. The start time was read before Show and the load call,
        // so time spent in them counts as display time.
        m_FadeStart = m_StartTime + m_DisplayTime - m_FadeTime;
        m_End = m_FadeStart + m_FadeTime;
        m_Started = true;
        return true;
    }
    if (now < m_FadeStart)
    {
        // Following stops when the fade begins, and the quad then stays in its last place.
        if (m_Showing && m_FollowHead)
            FollowHead();
        return true;
    }
    if (m_Showing)
    {
        // The check also avoids dividing by a zero fade time. With the end at 4.5 and a fade of 1
        // second, t is 0.5 at time 4.0. Past the end t exceeds 1, and control falls through to the
        // load check with the last fade left in place.
        if (m_FadeTime > 0.0)
        {
            const double t = 1.0 - (m_End - now) / m_FadeTime;
            if (t <= 1.0)
            {
                FadeOut(static_cast<float>(t));
                return true;
            }
        }
        // Ready: loaded up to the activation the splash holds back.
        const bool ready = m_LoadOperation == nullptr || m_LoadOperation->IsDone() || m_LoadOperation->GetProgress() >= 0.9f;
        // An unfinished load keeps the quad up beyond its display time. Hiding takes one call and
        // the switch a later one, so the root is already inactive when the scene may activate.
        if (!m_AsyncLoad || ready)
        {
            if (m_Root != nullptr)
                m_Root->Deactivate();
            m_Showing = false;
        }
        return true;
    }
    IVRDevice* vr = GetVRDevice();
    if (m_AsyncLoad)
    {
        if (m_LoadOperation != nullptr)
            m_LoadOperation->SetAllowSceneActivation(true);
        // Once activation is allowed, the operation may need further calls to finish, and Update
        // returns true until then. A null operation counts as finished, so a load that gave none
        // cannot hold the splash open forever.
        if (m_LoadOperation == nullptr || m_LoadOperation->IsDone())
        {
            m_Camera = m_Root = nullptr;
            if (vr != nullptr)
                vr->HideSplashQuad();
            if (m_LoadOperation != nullptr)
                m_LoadOperation->Release();
            // Cleared after the release so that the destructor does not release it a second time.
            m_LoadOperation = nullptr;
        }
    }
    else
    {
        m_Camera = m_Root = nullptr;
        if (vr != nullptr)
            vr->HideSplashQuad();
        // The splash's own scene goes before the first scene is read in its place.
        UnloadAllSceneObjects();
        PlayerLoadFirstScene(false);
    }
    // The camera pointer doubles as the finished flag: both branches set it to null once the
    // hand-over is complete.
    return m_Camera != nullptr;
}

// Tries the given ID, then the project's texture, then the built-in one; Update passes 0 and so
// starts at the second. The longer side becomes scale and the shorter keeps the proportions: at
// scale 1, 2048 x 1024 gives 1 x 0.5 and 512 x 1024 gives 0.5 x 1.
void VRSplashScreen::Show(int32_t textureID, float scale)
{
    using namespace vrsplash_detail;
    Object* given = textureID != 0 ? Object::IDToPointer(textureID) : nullptr;
    Texture* texture = given != nullptr && given->Is<Texture>() ? static_cast<Texture*>(given) : nullptr;
    if (texture == nullptr)
        texture = SettingsSplashTexture();
    if (texture == nullptr)
        texture = static_cast<Texture*>(FindBuiltinResource(GetBuiltinResources(), Texture2D::GetTypeStatic(), core::string("OrvexSplash-cube.png")));
    Transform* root = TransformOf(m_Root);
    if (texture == nullptr || root == nullptr)
        return;
    const float aspect = static_cast<float>(texture->GetDataWidth()) / static_cast<float>(texture->GetDataHeight());
    const float x = (aspect > 1.0f ? 1.0f : aspect) * scale;
    const float y = (aspect > 1.0f ? 1.0f / aspect : 1.0f) * scale;
    IVRDevice* vr = GetVRDevice();
    // The scene quad is built whether or not the device takes its own. If it does, the scene quad
    // gets half the width and the camera's target eye is set to 0.
    if (vr != nullptr && vr->ShowSplashQuad(texture, Vector3f(0.0f, 0.0f, 3.0f), Vector3f(x, y, 1.0f)))
    {
        BuildQuad(*root, texture, Vector3f(0.0f, 0.0f, m_Distance), Vector3f(x * 0.5f, y, 1.0f));
        if (Camera* camera = CameraOf(m_Camera))
            camera->SetTargetEye(0);
    }
    else
        BuildQuad(*root, texture, Vector3f(0.0f, 0.0f, m_Distance), Vector3f(x, y, 1.0f));
}

void VRSplashScreen::BuildQuad(Transform& parent, Texture* texture, const Vector3f& localPosition, const Vector3f& localScale)
{
    using namespace vrsplash_detail;
    GameObject* quad = CreateGameObject("Quad", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    if (quad == nullptr)
        return;
    Mesh* mesh = static_cast<Mesh*>(FindBuiltinResource(GetBuiltinResources(), Mesh::GetTypeStatic(), core::string("Quad.fbx")));
    if (MeshFilter* filter = quad->QueryComponent<MeshFilter>(); filter != nullptr && mesh != nullptr)
    {
        filter->SetSharedMesh(mesh);
        // 0.5 is the unfaded value; FadeOut scales down from the same number, so the two must be
        // changed together.
        SetMeshColor(*mesh, 0.5f);
    }
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string("Hidden/Internal-GUITexture")) : nullptr;
    if (Material* material = Material::CreateMaterial(shader, ::kHideAndDontSave))
    {
        material->SetTexture(FastPropertyName("_MainTex"), texture);
        if (MeshRenderer* renderer = quad->QueryComponent<MeshRenderer>())
            renderer->SetMaterial(material, 0);
    }
    if (Transform* transform = TransformOf(quad))
    {
        // Parented first, because the position and scale set next are relative to the root.
        transform->SetParent(&parent);
        transform->SetLocalPosition(localPosition);
        transform->SetLocalScale(localScale);
    }
}

// Takes t from 0 (unfaded) to 1 (black and transparent); at t 0.25 the quad's colour is 0.375. The
// quad is found by the name BuildQuad gives it, so renaming it there would stop its fade.
void VRSplashScreen::FadeOut(float t)
{
    using namespace vrsplash_detail;
    if (GameObject* quad = FindGameObject("Quad"))
        if (MeshFilter* filter = quad->QueryComponent<MeshFilter>(); filter != nullptr && filter->GetSharedMesh() != nullptr)
            SetMeshColor(*filter->GetSharedMesh(), 0.5f * (1.0f - t));
    if (Camera* camera = CameraOf(m_Camera))
    {
        const float k = 1.0f - t;
        camera->SetClearFlags(kClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(m_Background[0] * k, m_Background[1] * k, m_Background[2] * k, m_Background[3] * k));
    }
}

// Turns the root towards the camera with a lag that builds up and dies down, instead of locking it
// to the head. The first call takes the camera's direction at once and only records the time, so
// its dt, which has no earlier call to measure from, goes unused.
void VRSplashScreen::FollowHead()
{
    using namespace vrsplash_detail;
    Transform* camera = TransformOf(m_Camera);
    Transform* root = TransformOf(m_Root);
    if (camera == nullptr || root == nullptr)
        return;
    const double now = Now();
    const float dt = static_cast<float>(now - m_LastFollowTime);
    m_LastFollowTime = now;
    const Quaternionf cameraRotation = camera->GetRotation();
    Quaternionf rotation = cameraRotation;
    if (m_FollowStarted)
    {
        const Quaternionf rootRotation = root->GetRotation();
        const Vector3f a = Rotate(rootRotation, Vector3f(0.0f, 0.0f, 1.0f)), b = Rotate(cameraRotation, Vector3f(0.0f, 0.0f, 1.0f));
        // Rounding can push the dot product of two unit vectors just past 1, where acos would
        // return NaN.
        const float dot = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0f, 1.0f);
        const float angle = std::acos(dot) * 180.0f / kPi;
        // With dt 0.02 and an angle of 20 degrees the rate grows by 0.001 a call and reaches its
        // cap of 0.05 after 50 calls, or one second. At 4 degrees it drops by 0.004 a call, so the
        // turn eases off near the target instead of stopping dead.
        m_FollowRate = std::clamp(m_FollowRate + dt * (angle < kFollowAngle ? -kFollowLimit * angle : kFollowLimit), -kFollowLimit, kFollowLimit);
        m_FollowProgress += dt * m_FollowRate;
        // The rate is reset along with the progress; a leftover negative rate would delay the next
        // turn.
        if (m_FollowProgress < 0.0f)
            m_FollowProgress = m_FollowRate = 0.0f;
        else if (m_FollowProgress > kFollowLimit)
            m_FollowProgress = kFollowLimit;
        // The progress is the share of the remaining angle covered in this call, at most a
        // twentieth, so the steps shrink as the root closes in.
        rotation = Slerp(rootRotation, cameraRotation, m_FollowProgress);
    }
    else
        m_FollowStarted = true;
    // No roll: the quad stays level whatever the head does.
    Vector3f euler = QuaternionToEuler(Normalize(rotation), kOrderZXY);
    euler.z = 0.0f;
    rotation = EulerToQuaternion(euler, kOrderZXY);
    // The position uses the camera's current place, so only the direction lags: moving the head
    // carries the root along at once.
    root->SetPosition(camera->GetPosition() + Rotate(rotation, Vector3f(0.0f, 0.0f, m_Distance)));
    root->SetRotation(rotation);
}
