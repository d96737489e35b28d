/*
 * Finds the game object under the pointer through each camera and turns the differences between
 * frames into mouse messages. DoSendMouseEvents empties the current hits, lets EventPosition and
 * HitTestCamera refill them camera by camera, then runs SendHitEvents for each channel. That step
 * compares the fresh hit with the pressed and last hits, which stay in one process-wide state
 * between calls, so it relies on one call per frame. SetMouseMoved raises a flag that makes the
 * next call skip the cameras, and that call lowers it again.
 */
#include "ScriptApi/Input/SendMouseEvents.h"

#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/GUILayer.h"
#include "ScriptApi/Rendering/Texture.h"

#include <cmath>

namespace OrvexEngine
{
const char kMouseEnterMessage[] = "OnMouseEnter";
const char kMouseOverMessage[] = "OnMouseOver";
const char kMouseExitMessage[] = "OnMouseExit";
const char kMouseDownMessage[] = "OnMouseDown";
const char kMouseUpMessage[] = "OnMouseUp";
const char kMouseUpAsButtonMessage[] = "OnMouseUpAsButton";
const char kMouseDragMessage[] = "OnMouseDrag";

namespace sendmouseevents_detail
{
// Sizes the hit arrays and bounds the sending loop. The channel constants 0, 1 and 2 index those
// arrays, so a further channel needs this raised with it.
constexpr int kChannelCount = 3;

struct MouseEventState
{
    bool mouseUsed = false;
    SendMouseEvents::HitInfo lastHit[kChannelCount];
    // Set when the button goes down over something and kept until the release, so drag and up go
    // to this object and not to the one now under the pointer.
    SendMouseEvents::HitInfo mouseDownHit[kChannelCount];
    SendMouseEvents::HitInfo currentHit[kChannelCount];
    ScriptRef<ScriptArray> cameras; // of Camera, reused while the count stays
};

// For the whole run; never destroyed, so no handle is released after the runtime is gone.
MouseEventState& State()
{
    static MouseEventState* state = new MouseEventState();
    return *state;
}

// Asks the engine, as a handle can be non-null while its object is already destroyed.
bool Live(const Object* object) { return Object::op_Implicit(object); }

// The button messages go out before the hover messages, so a press on the frame of entry gives
// down, enter, over.
void SendHitEvents(int channel, const SendMouseEvents::HitInfo& hit)
{
    MouseEventState& s = State();
    const bool down = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    SendMouseEvents::HitInfo& pressed = s.mouseDownHit[channel];
    if (down)
    {
        // A press over nothing records no object, so moving onto one later with the button still
        // held starts no drag.
        if (hit)
        {
            pressed = hit;
            pressed.SendMessage(kMouseDownMessage);
        }
    }
    else if (!held)
    {
        // The first frame with the button up after a press is the release; emptying the record
        // makes it fire once. A pressed object destroyed meanwhile tests false and gets no up.
        if (pressed)
        {
            // The camera counts too: releasing over the same object seen through another camera
            // sends up without the button message.
            if (SendMouseEvents::HitInfo::Compare(hit, pressed))
                pressed.SendMessage(kMouseUpAsButtonMessage);
            pressed.SendMessage(kMouseUpMessage);
            pressed = SendMouseEvents::HitInfo();
        }
    }
    else if (pressed)
        pressed.SendMessage(kMouseDragMessage);

    SendMouseEvents::HitInfo& last = s.lastHit[channel];
    // A change of camera alone also lands here, and the same object then gets exit followed by
    // enter.
    if (!SendMouseEvents::HitInfo::Compare(hit, last))
    {
        if (last)
            last.SendMessage(kMouseExitMessage);
        if (hit)
        {
            hit.SendMessage(kMouseEnterMessage);
            hit.SendMessage(kMouseOverMessage);
        }
    }
    else if (hit)
        hit.SendMessage(kMouseOverMessage);
    // Stored for a miss as well, so that returning to the same object counts as a new entry.
    last = hit;
}

// Where the pointer meets the camera, or false when the camera is skipped.
bool EventPosition(Camera& camera, Vector3 mouse, Vector3& position)
{
    const int32_t display = camera.get_targetDisplay();
    const Vector3 relative = Display::RelativeMouseAt(mouse);
    // A zero vector means there is no per-display position to use; the camera's pixel rectangle
    // then decides.
    if (Vector3::op_Inequality(relative, Vector3(0.0f, 0.0f, 0.0f)))
    {
        // z holds the index of the display under the pointer, so a camera drawing to another
        // display is skipped.
        if (int32_t(relative.z) != display)
            return false;
        // The screen size serves display 0 and an index past the end of the displays array; other
        // displays are measured by their own system size.
        float width = float(Screen::get_width()), height = float(Screen::get_height());
        ScriptRef<ScriptArray> displays = Display::displays.ref;
        if (display > 0 && displays && size_t(display) < ScriptArrayLength(displays.Get()))
        {
            Display* d = static_cast<Display*>(displays->At<ScriptObject*>(size_t(display)));
            width = float(d->get_systemWidth());
            height = float(d->get_systemHeight());
        }
        const float x = relative.x / width, y = relative.y / height;
        // Both edges count as inside here: x = 1920 on a width of 1920 gives 1.0 and passes. The
        // negated form also rejects the NaN that 0 / 0 gives, which the opposite comparisons would
        // let through.
        if (!(x >= 0.0f && x <= 1.0f && y >= 0.0f && y <= 1.0f))
            return false;
        position = relative;
        return true;
    }
    // The rectangle's right and top edges are outside it.
    const Rect rect = camera.get_pixelRect();
    if (!(mouse.x >= rect.m_XMin && mouse.x < rect.m_XMin + rect.m_Width && mouse.y >= rect.m_YMin && mouse.y < rect.m_YMin + rect.m_Height))
        return false;
    position = mouse;
    return true;
}

// Cameras are visited in array order and write to the same records, so the last one to hit wins a
// channel.
void HitTestCamera(Camera* camera, Vector3 position)
{
    MouseEventState& s = State();
    // A live layer settles the GUI channel either way, since its miss erases an earlier camera's
    // element. Without a layer the earlier result stays.
    if (ScriptRef<GUILayer> layer = camera->GetComponent<GUILayer>(); Live(layer.Get()))
    {
        ScriptRef<GUIElement> element = layer->HitTest(position);
        if (Live(element.Get()))
            s.currentHit[SendMouseEvents::kGuiChannel] = SendMouseEvents::HitInfo{ element->get_gameObject(), ScriptRef<Camera>(camera) };
        else
            s.currentHit[SendMouseEvents::kGuiChannel] = SendMouseEvents::HitInfo();
    }
    // A zero mask ends the work after the GUI test and leaves earlier ray hits standing, even if
    // this camera clears its background.
    const int32_t eventMask = camera->get_eventMask();
    if (eventMask == 0)
        return;
    const Ray ray = camera->ScreenPointToRay(position);
    const float dirZ = ray.get_direction().z;
    // The clip depth is divided by the direction's z so that a slanted ray still covers it: a
    // depth of 100 with z = 0.5 gives a length of 200. A z near 0 would blow up the division, so
    // such a ray gets infinite length.
    const float distance =
        Mathf::Approximately(0.0f, dirZ) ? Mathf::Infinity : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dirZ);
    const int32_t mask = camera->get_cullingMask() & eventMask;
    // A camera that clears its background hides what earlier cameras found behind it.
    const int32_t clearFlags = camera->get_clearFlags();
    // With other values a miss leaves the earlier camera's hit in place.
    const bool clears = clearFlags == 1 || clearFlags == 2;
    struct RayChannel
    {
        int channel;
        ScriptRef<GameObject> (Camera::*cast)(Ray, float, int32_t);
    };
    for (const RayChannel& r : { RayChannel{ SendMouseEvents::k3DChannel, &Camera::RaycastTry }, RayChannel{ SendMouseEvents::k2DChannel, &Camera::RaycastTry2D } })
    {
        ScriptRef<GameObject> hit = (camera->*r.cast)(ray, distance, mask);
        if (hit)
            s.currentHit[r.channel] = SendMouseEvents::HitInfo{ hit, ScriptRef<Camera>(camera) };
        else if (clears)
            s.currentHit[r.channel] = SendMouseEvents::HitInfo();
    }
}
} // namespace sendmouseevents_detail

using namespace sendmouseevents_detail;

// Both halves count, so a hit ends with its camera even while the target lives on.
SendMouseEvents::HitInfo::operator bool() const { return Live(target.Get()) && Live(camera.Get()); }

bool SendMouseEvents::HitInfo::Compare(const HitInfo& lhs, const HitInfo& rhs)
{
    return Object::op_Equality(lhs.target.Get(), rhs.target.Get()) && Object::op_Equality(lhs.camera.Get(), rhs.camera.Get());
}

void SendMouseEvents::HitInfo::SendMessage(const char* name) const
{
    // Tested before liveness, which would otherwise swallow an empty record silently as if its
    // target had been destroyed.
    if (!target)
        ScriptRaiseNullReference();
    // A receiver destroyed by an earlier message of this frame gets no more of them.
    if (!Live(target.Get()))
        return;
    target->SendMessage(ScriptStringNew(name).Get(), nullptr, DontRequireReceiver);
}

void SendMouseEvents::SetMouseMoved() { State().mouseUsed = true; }

void SendMouseEvents::DoSendMouseEvents(int32_t skipRenderTextureCameras)
{
    MouseEventState& s = State();
    const Vector3 mouse = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    // A new array is made only when the camera count changes, so a steady scene allocates none per
    // frame.
    if (!s.cameras || ScriptArrayLength(s.cameras.Get()) != size_t(count))
        s.cameras = ScriptArrayNew(ScriptClassOf<Camera>(), size_t(count));
    Camera::GetAllCameras(s.cameras.Get());
    // Emptied before the flag is tested, so a used mouse event reaches the senders as a miss and
    // not as last frame's hit.
    for (HitInfo& hit : s.currentHit)
        hit = HitInfo();
    if (!s.mouseUsed)
    {
        // The array stays alive while its cameras are visited, even if a message replaced it.
        ScriptRef<ScriptArray> cameras = s.cameras;
        for (size_t i = 0; i < ScriptArrayLength(cameras.Get()); ++i)
        {
            Camera* camera = static_cast<Camera*>(cameras->At<ScriptObject*>(i));
            if (!Live(camera))
                continue;
            if (skipRenderTextureCameras != 0 && Live(camera->get_targetTexture().Get()))
                continue;
            Vector3 position;
            if (EventPosition(*camera, mouse, position))
                HitTestCamera(camera, position);
        }
    }
    // Runs for a used event too: a pressed object still gets its drag or up, and the object last
    // under the pointer gets its exit.
    for (int channel = 0; channel < kChannelCount; ++channel)
        SendHitEvents(channel, s.currentHit[channel]);
    s.mouseUsed = false;
}

// Makes both entry points findable by name in the script runtime, which is how a caller without
// the C++ type reaches them.
void RegisterSendMouseEventsClass(ScriptImage* image)
{
    ScriptClass* klass = RegisterStaticScriptClassOf<SendMouseEvents>(image, "OrvexEngine", "SendMouseEvents");
    EnsureScriptMethod<&SendMouseEvents::DoSendMouseEvents>(klass, "DoSendMouseEvents", 1);
    EnsureScriptMethod<&SendMouseEvents::SetMouseMoved>(klass, "SetMouseMoved", 0);
}
} // namespace OrvexEngine
