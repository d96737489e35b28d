/*
 * Turns the camera by mouse drags, with Update as a two-state machine stepped once per frame.
 * hasLastMousePosition is the state: idle until button 0 goes down, then dragging until it is no
 * longer held. During a drag the distance from the stored pointer position is added to pitch and
 * yaw, and the camera's rotation is built anew from these two. Start has to find the camera before
 * the first turn.
 */
#include "Game/Tables/Effects/CameraDragRotate.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Rendering/Camera.h"

#include <cmath>

namespace Game
{
namespace cameradragrotate
{
namespace api = OrvexEngine;

// Whole pixels, truncated toward zero: a move that stays inside a pixel is no move.
bool SamePixel(api::Vector2 stored, api::Vector3 pointer)
{
    // From a stored 100, a pointer at 100.9 is still the same pixel and 101.2 is not. Around zero
    // the pixel is two wide, as -0.9 and 0.9 both truncate to 0.
    return std::trunc(stored.x) == std::trunc(pointer.x) && std::trunc(stored.y) == std::trunc(pointer.y);
}
} // namespace cameradragrotate

void CameraDragRotate::Construct()
{
    speed = 4.0f;
}

void CameraDragRotate::Start()
{
    ScriptRef<OrvexEngine::Camera> camera = OrvexEngine::Camera::get_main();
    // cameraTransform stays unset when this raises; a later press can still be recorded, and the
    // error comes again at the first turn.
    if (!IsAlive(camera.Get()))
        RaiseNullReferenceError();
    cameraTransform = camera->get_transform();
}

void CameraDragRotate::Update()
{
    namespace api = OrvexEngine;
    if (!hasLastMousePosition)
    {
        // The button's first frame only records where the drag starts.
        if (api::Input::GetMouseButtonDown(0))
        {
            const api::Vector3 pointer = api::Input::get_mousePosition();
            lastMousePosition = api::Vector2(pointer.x, pointer.y);
            hasLastMousePosition = true;
        }
        return;
    }
    // Tested before the pointer is read, so a move in the release frame turns nothing. pitch and
    // yaw are kept, and the next drag goes on from them.
    if (!api::Input::GetMouseButton(0))
    {
        hasLastMousePosition = false;
        return;
    }
    const api::Vector3 pointer = api::Input::get_mousePosition();
    // Returns without storing the pointer, so slow moves are not lost: from 100, frames at 100.6
    // and 100.9 do nothing, and 101.2 then turns by the whole 1.2.
    if (cameradragrotate::SamePixel(lastMousePosition, pointer))
        return;
    const float deltaTime = api::Time::get_deltaTime();
    // The difference is stored minus current. With speed 4 and a 0.02 s frame, 10 pixels up change
    // the pitch by 4 * (0.02 * -10) = -0.8 degrees, and 10 pixels to the right raise the yaw by
    // 0.8 because of its minus sign.
    pitch += speed * (deltaTime * (lastMousePosition.y - pointer.y));
    yaw -= speed * (deltaTime * (lastMousePosition.x - pointer.x));
    if (!IsAlive(cameraTransform.Get()))
        RaiseNullReferenceError();
    // Sets the whole rotation with no roll, so whatever direction the camera had before the first
    // turn is replaced, not added to.
    cameraTransform->set_rotation(api::Quaternion::Euler(pitch, yaw, 0.0f));
    lastMousePosition = api::Vector2(pointer.x, pointer.y);
}

void RegisterCameraDragRotateClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "CameraDragRotate") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<CameraDragRotate>(image, "", "CameraDragRotate", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "cameraTransform", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), kScriptFieldPublic,
                   ScriptFieldOffset(&CameraDragRotate::cameraTransform));
    ScriptAddField(klass, "pitch", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&CameraDragRotate::pitch));
    ScriptAddField(klass, "yaw", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&CameraDragRotate::yaw));
    ScriptAddField(klass, "speed", ScriptTypeOf(c.single), kScriptFieldPublic, ScriptFieldOffset(&CameraDragRotate::speed));
    ScriptAddVoidMethod<CameraDragRotate, &CameraDragRotate::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<CameraDragRotate, &CameraDragRotate::Start>(klass, "Start");
    ScriptAddVoidMethod<CameraDragRotate, &CameraDragRotate::Update>(klass, "Update");
}
} // namespace Game
