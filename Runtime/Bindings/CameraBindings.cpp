// OrvexEngine.Camera: projection values, viewport, colours and masks, the renders a script asks
// for (on its own, with a replacement shader, into a cubemap), the coordinate conversions, the
// main camera, the camera list, and the raycasts behind touch and mouse events. A null or destroyed receiver raises NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture.h"

#include <limits>

namespace camera_bindings
{
Camera& Self(const ScriptObject* self) { return *RequireNative<Camera>(self); }

float get_fieldOfView(ScriptObject* self) { return Self(self).GetFieldOfView(); }
void set_fieldOfView(ScriptObject* self, float value) { Self(self).SetFieldOfView(value); }
float get_nearClipPlane(ScriptObject* self) { return Self(self).GetNear(); }
void set_nearClipPlane(ScriptObject* self, float value) { Self(self).SetNear(value); }
float get_farClipPlane(ScriptObject* self) { return Self(self).GetFar(); }
void set_farClipPlane(ScriptObject* self, float value) { Self(self).SetFar(value); }
float get_orthographicSize(ScriptObject* self) { return Self(self).GetOrthographicSize(); }
void set_orthographicSize(ScriptObject* self, float value) { Self(self).SetOrthographicSize(value); }
float get_aspect(ScriptObject* self) { return Self(self).GetAspect(); }
void set_aspect(ScriptObject* self, float value) { Self(self).SetAspect(value); }
int32_t get_orthographic(ScriptObject* self) { return ReturnBool(Self(self).GetOrthographic()); }
float get_depth(ScriptObject* self) { return Self(self).GetDepth(); }
int32_t get_cullingMask(ScriptObject* self) { return int32_t(Self(self).GetCullingMask()); }
int32_t get_eventMask(ScriptObject* self) { return int32_t(Self(self).GetEventMask()); }
int32_t get_clearFlags(ScriptObject* self) { return int32_t(Self(self).GetClearFlags()); }
int32_t get_targetDisplay(ScriptObject* self) { return Self(self).GetTargetDisplay(); }
// A script's explicit render of the camera, and the same with a replacement shader and tag (the
// shader must be there; a missing one raises as every required object argument does).
void Render(ScriptObject* self) { Self(self).StandaloneRender(0, nullptr, core::string()); }
void RenderWithShader(ScriptObject* self, ScriptObject* shader, ScriptString* replacementTag)
{
    Camera& camera = Self(self);
    Shader* replacement = RequireNativeObjectOf<Shader>(shader);
    camera.RenderWithShader(replacement, ScriptingStringToCore(replacementTag));
}
// A script's render of the camera into the faces of the mask of a cubemap or a cube render
// texture; false, with the reason logged, for a target that cannot take them (null included).
int32_t RenderToCubemap(ScriptObject* self, ScriptObject* target, int32_t faceMask)
{
    Camera& camera = Self(self);
    return ReturnBool(RenderCameraToCubemap(camera, OptionalNative<Texture>(target), faceMask));
}
void INTERNAL_get_backgroundColor(ScriptObject* self, ColorRGBA* out) { *out = Self(self).GetBackgroundColor(); }
void INTERNAL_set_backgroundColor(ScriptObject* self, const ColorRGBA* value) { Self(self).SetBackgroundColor(*value); }
void INTERNAL_get_rect(ScriptObject* self, Rectf* out) { *out = Self(self).GetNormalizedViewportRect(); }
void INTERNAL_set_rect(ScriptObject* self, const Rectf* value) { Self(self).SetNormalizedViewportRect(*value); }
void INTERNAL_get_pixelRect(ScriptObject* self, Rectf* out) { *out = Self(self).GetPixelRect(); }
void INTERNAL_set_pixelRect(ScriptObject* self, const Rectf* value) { Self(self).SetPixelRect(*value); }
ScriptObject* get_targetTexture(ScriptObject* self) { return ReturnObject(Self(self).GetTargetTexture()); }
// The size of the pixel rectangle as the camera's viewport rounds it.
int32_t get_pixelWidth(ScriptObject* self) { return RoundRectToRectInt(Self(self).GetPixelRect()).width; }
int32_t get_pixelHeight(ScriptObject* self) { return RoundRectToRectInt(Self(self).GetPixelRect()).height; }

void INTERNAL_CALL_WorldToScreenPoint(ScriptObject* self, const Vector3f* point, Vector3f* out) { *out = Self(self).WorldToScreenPoint(*point); }
void INTERNAL_CALL_ScreenToWorldPoint(ScriptObject* self, const Vector3f* point, Vector3f* out) { *out = Self(self).ScreenToWorldPoint(*point); }
void INTERNAL_CALL_ScreenToViewportPoint(ScriptObject* self, const Vector3f* point, Vector3f* out)
{
    *out = Self(self).ScreenToViewportPoint(*point);
}
void INTERNAL_CALL_ScreenPointToRay(ScriptObject* self, const Vector3f* point, Ray* out)
{
    *out = Self(self).ScreenPointToRay(Vector2f(point->x, point->y));
}

ScriptObject* get_main() { return ReturnObject(Camera::GetMain()); }
int32_t get_allCamerasCount() { return GetCameraManager().GetAllCamerasCount(); }

// On-screen cameras first, then off-screen ones; elements past them keep what they held.
int32_t GetAllCameras(ScriptArray* cameras)
{
    CheckNullReference(cameras);
    const CameraManager& manager = GetCameraManager();
    const int32_t count = manager.GetAllCamerasCount();
    if (int64_t(GetScriptingArrayLength(cameras)) < count)
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.");
    // A scene's few cameras fit on the stack (this runs every frame for the mouse events).
    constexpr int32_t kStackCameras = 16;
    Camera* onStack[kStackCameras] = {};
    std::vector<Camera*> onHeap;
    Camera** found = onStack;
    if (count > kStackCameras)
    {
        onHeap.assign(size_t(count), nullptr);
        found = onHeap.data();
    }
    int32_t written = 0;
    manager.GetAllCameras(found, count, written);
    for (int32_t i = 0; i < written; ++i)
        SetScriptingArrayElement(cameras, size_t(i), GetOrCreateScriptingWrapper(found[i]));
    return written;
}

// The layer that ignores raycasts never takes events.
constexpr uint32_t kIgnoreRaycastLayerBit = 1u << 2;

// A unit direction, or false for a ray too short to have one (or a distance too small to hit).
bool PrepareRay(const Ray& ray, float distance, Vector3f& direction)
{
    if (!(distance >= std::numeric_limits<float>::epsilon()))
        return false;
    const float length = Magnitude(ray.direction);
    if (!(length > 1e-5f))
        return false;
    direction = ray.direction / length;
    return true;
}

uint32_t EventLayerMask(const Camera& camera) { return camera.GetCullingMask() & camera.GetEventMask() & ~kIgnoreRaycastLayerBit; }

// The layer mask argument is not used: the camera's own masks decide.
ScriptObject* INTERNAL_CALL_RaycastTry(ScriptObject* self, const Ray* ray, float distance, int32_t)
{
    Camera& camera = Self(self);
    PhysicsRaycast* physics = GetPhysXRaycast();
    Vector3f direction;
    if (physics == nullptr || !PrepareRay(*ray, distance, direction))
        return nullptr;
    RaycastHit hit{};
    if (!physics->Raycast(ray->origin, direction, distance, EventLayerMask(camera), 0, hit))
        return nullptr;
    return ReturnObject(physics->GetHitGameObject(hit));
}

ScriptObject* INTERNAL_CALL_RaycastTry2D(ScriptObject* self, const Ray* ray, float distance, int32_t)
{
    Camera& camera = Self(self);
    IPhysics2D* physics = GetPhysics2DManager();
    Vector3f direction;
    if (physics == nullptr || !PrepareRay(*ray, distance, direction))
        return nullptr;
    RaycastHit2D hit{};
    if (!physics->RayHitsAny(ray->origin, direction, distance, int32_t(EventLayerMask(camera)), hit))
        return nullptr;
    return ReturnObject(physics->GetHitGameObject(hit));
}
} // namespace camera_bindings

void RegisterCameraBindings()
{
    using namespace camera_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Camera::get_fieldOfView", get_fieldOfView),
        BINDING("OrvexEngine.Camera::Render", Render),
        BINDING("OrvexEngine.Camera::RenderWithShader", RenderWithShader),
        BINDING("OrvexEngine.Camera::RenderToCubemap", RenderToCubemap),
        BINDING("OrvexEngine.Camera::set_fieldOfView", set_fieldOfView),
        BINDING("OrvexEngine.Camera::get_nearClipPlane", get_nearClipPlane),
        BINDING("OrvexEngine.Camera::set_nearClipPlane", set_nearClipPlane),
        BINDING("OrvexEngine.Camera::get_farClipPlane", get_farClipPlane),
        BINDING("OrvexEngine.Camera::set_farClipPlane", set_farClipPlane),
        BINDING("OrvexEngine.Camera::get_orthographicSize", get_orthographicSize),
        BINDING("OrvexEngine.Camera::set_orthographicSize", set_orthographicSize),
        BINDING("OrvexEngine.Camera::get_aspect", get_aspect),
        BINDING("OrvexEngine.Camera::set_aspect", set_aspect),
        BINDING("OrvexEngine.Camera::get_orthographic", get_orthographic),
        BINDING("OrvexEngine.Camera::get_depth", get_depth),
        BINDING("OrvexEngine.Camera::get_cullingMask", get_cullingMask),
        BINDING("OrvexEngine.Camera::get_eventMask", get_eventMask),
        BINDING("OrvexEngine.Camera::get_clearFlags", get_clearFlags),
        BINDING("OrvexEngine.Camera::get_targetDisplay", get_targetDisplay),
        BINDING("OrvexEngine.Camera::INTERNAL_get_backgroundColor", INTERNAL_get_backgroundColor),
        BINDING("OrvexEngine.Camera::INTERNAL_set_backgroundColor", INTERNAL_set_backgroundColor),
        BINDING("OrvexEngine.Camera::INTERNAL_get_rect", INTERNAL_get_rect),
        BINDING("OrvexEngine.Camera::INTERNAL_set_rect", INTERNAL_set_rect),
        BINDING("OrvexEngine.Camera::INTERNAL_get_pixelRect", INTERNAL_get_pixelRect),
        BINDING("OrvexEngine.Camera::INTERNAL_set_pixelRect", INTERNAL_set_pixelRect),
        BINDING("OrvexEngine.Camera::get_targetTexture", get_targetTexture),
        BINDING("OrvexEngine.Camera::get_pixelWidth", get_pixelWidth),
        BINDING("OrvexEngine.Camera::get_pixelHeight", get_pixelHeight),
        BINDING("OrvexEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", INTERNAL_CALL_WorldToScreenPoint),
        BINDING("OrvexEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint", INTERNAL_CALL_ScreenToWorldPoint),
        BINDING("OrvexEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", INTERNAL_CALL_ScreenToViewportPoint),
        BINDING("OrvexEngine.Camera::INTERNAL_CALL_ScreenPointToRay", INTERNAL_CALL_ScreenPointToRay),
        BINDING("OrvexEngine.Camera::get_main", get_main),
        BINDING("OrvexEngine.Camera::get_allCamerasCount", get_allCamerasCount),
        BINDING("OrvexEngine.Camera::GetAllCameras", GetAllCameras),
        BINDING("OrvexEngine.Camera::INTERNAL_CALL_RaycastTry", INTERNAL_CALL_RaycastTry),
        BINDING("OrvexEngine.Camera::INTERNAL_CALL_RaycastTry2D", INTERNAL_CALL_RaycastTry2D),
    };
    RegisterBindingTable(entries);
}
