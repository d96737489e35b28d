// Input as script code reads it for the current frame: keys, mouse buttons, pointer and wheel,
// named axes and buttons, touches, text composition; the cursor lock, the vibration motor, a
// little system information and the screen. Every member forwards to the engine's internal
// calls; the script side only packs vectors and touch records passed by address and turns
// enumerations into integers. Main thread.
#pragma once

#include "ScriptApi/Math/Vector.h"

#include <cstdint>

namespace OrvexEngine
{
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

// The touch record the engine fills by address; fields, order and widths are the native side's.
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    int32_t m_Phase;
    int32_t m_Type;
    float m_Pressure;
    float m_MaximumPossiblePressure;
    float m_Radius;
    float m_RadiusVariance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    TouchPhase get_phase() const { return TouchPhase(m_Phase); }
    TouchType get_type() const { return TouchType(m_Type); }
};
static_assert(sizeof(Touch) == 68, "the engine writes 68 bytes without gaps");

struct Input
{
    static bool GetKey(int32_t key);
    static bool GetKeyDown(int32_t key);
    static float GetAxis(ScriptString* axisName);
    static float GetAxisRaw(ScriptString* axisName);
    static bool GetButtonDown(ScriptString* buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static bool get_anyKeyDown();
    static int32_t get_touchCount();
    // A zeroed record filled by the engine; an index outside 0 .. touchCount - 1 raises the
    // engine's argument error "Index out of bounds.".
    static Touch GetTouch(int32_t index);
    // A new array of every touch of this frame (empty, and still new, when there is none).
    static ScriptRef<ScriptArray> get_touches();
    static bool get_touchSupported();
    static int32_t get_imeCompositionMode();
    static void set_imeCompositionMode(int32_t mode);
    static Vector2 get_compositionCursorPos();
    static void set_compositionCursorPos(Vector2 position);
    static ScriptRef<ScriptString> get_compositionString();
};

struct Cursor
{
    // 0 none, 1 locked, 2 confined.
    static int32_t get_lockState();
};

struct Handheld
{
    static void Vibrate();
};

struct SystemInfo
{
    // 1, 2 and 3 are the desktop families; the engine here answers 0.
    static int32_t get_operatingSystemFamily();
    static bool get_graphicsMultiThreaded();
};

struct Screen
{
    static int32_t get_width();
    static int32_t get_height();
    static float get_dpi();
    static int32_t get_orientation();
    static void set_orientation(int32_t orientation);
    static void set_sleepTimeout(int32_t timeout);
};

void RegisterInputClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
