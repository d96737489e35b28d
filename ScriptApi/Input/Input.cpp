/*
 * Passes script reads of input, cursor, device and screen state on to the engine through
 * ORVEX_ICALL, where a text signature picks the engine function and the C++ type beside it fixes
 * how it is called. Yes-or-no answers come back as int32_t and are compared with zero, while
 * vectors and touch records are written by the engine into a local that is then returned by value.
 * get_touches is the one reader built from others, get_touchCount and GetTouch.
 * RegisterInputClasses describes the classes and the touch layout to the script image, and
 * creating touch arrays relies on it having run.
 */
#include "ScriptApi/Input/Input.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/Time.h"

namespace OrvexEngine
{
namespace input_detail
{
using IntOfInt = int32_t(int32_t);
using BoolOfInt = int32_t(int32_t);
using BoolOfString = int32_t(ScriptString*);
using FloatOfString = float(ScriptString*);
using Bool = int32_t();
using Int = int32_t();
} // namespace input_detail

using namespace input_detail;

// The engine's entry is GetKeyInt, not GetKey, so the text must not be changed to match the C++
// name.
bool Input::GetKey(int32_t key) { return ORVEX_ICALL("OrvexEngine.Input::GetKeyInt(System.Int32)", BoolOfInt)(key) != 0; }
bool Input::GetKeyDown(int32_t key) { return ORVEX_ICALL("OrvexEngine.Input::GetKeyDownInt(System.Int32)", BoolOfInt)(key) != 0; }
float Input::GetAxis(ScriptString* axisName) { return ORVEX_ICALL("OrvexEngine.Input::GetAxis(System.String)", FloatOfString)(axisName); }
float Input::GetAxisRaw(ScriptString* axisName) { return ORVEX_ICALL("OrvexEngine.Input::GetAxisRaw(System.String)", FloatOfString)(axisName); }

bool Input::GetButtonDown(ScriptString* buttonName)
{
    return ORVEX_ICALL("OrvexEngine.Input::GetButtonDown(System.String)", BoolOfString)(buttonName) != 0;
}

bool Input::GetMouseButton(int32_t button) { return ORVEX_ICALL("OrvexEngine.Input::GetMouseButton(System.Int32)", BoolOfInt)(button) != 0; }

bool Input::GetMouseButtonDown(int32_t button)
{
    return ORVEX_ICALL("OrvexEngine.Input::GetMouseButtonDown(System.Int32)", BoolOfInt)(button) != 0;
}

bool Input::GetMouseButtonUp(int32_t button) { return ORVEX_ICALL("OrvexEngine.Input::GetMouseButtonUp(System.Int32)", BoolOfInt)(button) != 0; }

Vector3 Input::get_mousePosition()
{
    Vector3 value;
    // The ampersand in the signature marks a parameter passed by address, hence the pointer in the
    // C++ type and the void result.
    ORVEX_ICALL("OrvexEngine.Input::INTERNAL_get_mousePosition(OrvexEngine.Vector3&)", void(Vector3*))(&value);
    return value;
}

Vector2 Input::get_mouseScrollDelta()
{
    Vector2 value;
    ORVEX_ICALL("OrvexEngine.Input::INTERNAL_get_mouseScrollDelta(OrvexEngine.Vector2&)", void(Vector2*))(&value);
    return value;
}

bool Input::get_mousePresent() { return ORVEX_ICALL("OrvexEngine.Input::get_mousePresent()", Bool)() != 0; }
bool Input::get_anyKeyDown() { return ORVEX_ICALL("OrvexEngine.Input::get_anyKeyDown()", Bool)() != 0; }
int32_t Input::get_touchCount() { return ORVEX_ICALL("OrvexEngine.Input::get_touchCount()", Int)(); }

Touch Input::GetTouch(int32_t index)
{
    // The braces zero the record, so no field is indeterminate before the engine writes to it.
    Touch touch{};
    ORVEX_ICALL("OrvexEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,OrvexEngine.Touch&)", void(int32_t, Touch*))(index, &touch);
    return touch;
}

ScriptRef<ScriptArray> Input::get_touches()
{
    // Read once, so that the array's length and the loop's bound agree.
    const int32_t count = get_touchCount();
    // A negative count is clamped before the cast: -1 as size_t would ask for an enormous array.
    // The loop below then runs zero times.
    ScriptRef<ScriptArray> touches = ScriptArrayNew(ScriptClassOf<Touch>(), size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
        touches->At<Touch>(size_t(i)) = GetTouch(i);
    return touches;
}

bool Input::get_touchSupported() { return ORVEX_ICALL("OrvexEngine.Input::get_touchSupported()", Bool)() != 0; }
int32_t Input::get_imeCompositionMode() { return ORVEX_ICALL("OrvexEngine.Input::get_imeCompositionMode()", Int)(); }

void Input::set_imeCompositionMode(int32_t mode)
{
    ORVEX_ICALL("OrvexEngine.Input::set_imeCompositionMode(OrvexEngine.IMECompositionMode)", void(int32_t))(mode);
}

Vector2 Input::get_compositionCursorPos()
{
    Vector2 value;
    ORVEX_ICALL("OrvexEngine.Input::INTERNAL_get_compositionCursorPos(OrvexEngine.Vector2&)", void(Vector2*))(&value);
    return value;
}

void Input::set_compositionCursorPos(Vector2 position)
{
    // The engine gets the address of the by-value parameter, which is valid only until this method
    // returns.
    ORVEX_ICALL("OrvexEngine.Input::INTERNAL_set_compositionCursorPos(OrvexEngine.Vector2&)", void(const Vector2*))(&position);
}

ScriptRef<ScriptString> Input::get_compositionString()
{
    // The engine returns a raw string pointer; Adopt wraps it in the reference handed to the
    // caller.
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.Input::get_compositionString()", ScriptString*())());
}

int32_t Cursor::get_lockState() { return ORVEX_ICALL("OrvexEngine.Cursor::get_lockState()", Int)(); }
void Handheld::Vibrate() { ORVEX_ICALL("OrvexEngine.Handheld::Vibrate()", void())(); }
int32_t SystemInfo::get_operatingSystemFamily() { return ORVEX_ICALL("OrvexEngine.SystemInfo::get_operatingSystemFamily()", Int)(); }
bool SystemInfo::get_graphicsMultiThreaded() { return ORVEX_ICALL("OrvexEngine.SystemInfo::get_graphicsMultiThreaded()", Bool)() != 0; }

int32_t Screen::get_width() { return ORVEX_ICALL("OrvexEngine.Screen::get_width()", Int)(); }
int32_t Screen::get_height() { return ORVEX_ICALL("OrvexEngine.Screen::get_height()", Int)(); }
float Screen::get_dpi() { return ORVEX_ICALL("OrvexEngine.Screen::get_dpi()", float())(); }
int32_t Screen::get_orientation() { return ORVEX_ICALL("OrvexEngine.Screen::get_orientation()", Int)(); }

void Screen::set_orientation(int32_t orientation)
{
    ORVEX_ICALL("OrvexEngine.Screen::set_orientation(OrvexEngine.ScreenOrientation)", void(int32_t))(orientation);
}

void Screen::set_sleepTimeout(int32_t timeout) { ORVEX_ICALL("OrvexEngine.Screen::set_sleepTimeout(System.Int32)", void(int32_t))(timeout); }

void RegisterInputClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* touch = RegisterScriptValueTypeOf<Touch>(image, "OrvexEngine", "Touch");
    const ScriptType vector2 = ScriptTypeOf(ScriptClassOf<Vector2>());
    const ScriptType int32 = ScriptTypeOf(c.int32);
    const ScriptType single = ScriptTypeOf(c.single);
    // Offsets from the boxed start: the record follows the 16-byte header.
    struct FieldRow
    {
        const char* name;
        ScriptType type;
        // Counted from the start of the Touch record, without the header.
        int32_t offset;
    };
    // These offsets repeat the layout of Touch by hand and must change with it. A Vector2 takes 8
    // bytes, so m_Position at 4 is followed by m_RawPosition at 12; the last field, at 64, ends at
    // 68, the size Touch asserts.
    const FieldRow fields[] = {
        { "m_FingerId", int32, 0 },       { "m_Position", vector2, 4 }, { "m_RawPosition", vector2, 12 },
        { "m_PositionDelta", vector2, 20 }, { "m_TimeDelta", single, 28 }, { "m_TapCount", int32, 32 },
        { "m_Phase", int32, 36 },          { "m_Type", int32, 40 },      { "m_Pressure", single, 44 },
        { "m_maximumPossiblePressure", single, 48 }, { "m_Radius", single, 52 }, { "m_RadiusVariance", single, 56 },
        { "m_AltitudeAngle", single, 60 }, { "m_AzimuthAngle", single, 64 },
    };
    // For example, m_TapCount at 32 in the record is registered at 48.
    for (const FieldRow& f : fields)
        EnsureScriptField(touch, f.name, f.type, kScriptFieldPrivate, 16 + f.offset);
    RegisterStaticScriptClassOf<Input>(image, "OrvexEngine", "Input");
    RegisterStaticScriptClassOf<Cursor>(image, "OrvexEngine", "Cursor");
    RegisterStaticScriptClassOf<Handheld>(image, "OrvexEngine", "Handheld");
    RegisterStaticScriptClassOf<SystemInfo>(image, "OrvexEngine", "SystemInfo");
    RegisterStaticScriptClassOf<Screen>(image, "OrvexEngine", "Screen");
    RegisterStaticScriptClassOf<Time>(image, "OrvexEngine", "Time");
}
} // namespace OrvexEngine
