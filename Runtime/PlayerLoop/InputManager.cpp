/*
 * Keeps the key, pointer and joystick state of the frame and works out axis values from it.
 * Setters and ProcessTouches record input first, Update then advances the axes from that record,
 * and EndFrame drops what lasts a single frame, so a press is lost to the axes if EndFrame runs
 * before Update. Axis queries search the list by name and let the strongest of several equally
 * named axes win. Keys are bound by code, and a fixed name table with a map built from it
 * translates between codes and the names used in the default axes and in stored data.
 */
#include "Runtime/PlayerLoop/InputManager.h"

#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

ORVEX_DEFINE_OBJECT_CLASS(InputManager)

namespace inputmanager_detail
{
enum { kKeyNameLength = 24 };

// The fixed names of the 570 key codes; codes without a name have the empty text.
struct KeyNameTable
{
    char names[kKeyCodeCount][kKeyNameLength];

    // The zero fill leaves unnamed codes as empty text and also terminates the names written as a
    // single character.
    KeyNameTable() : names()
    {
        Set(8, "backspace");
        Set(9, "tab");
        Set(12, "clear");
        Set(13, "return");
        Set(19, "pause");
        Set(27, "escape");
        Set(32, "space");
        Set(127, "delete");
        // These codes are named by their own character. Capitals are skipped, so the letter keys
        // have lower-case names only: "a" is 97, while "A" is not found.
        for (int code = 33; code <= 122; ++code)
        {
            if (code == 37 || (code >= 65 && code <= 90))
                continue;
            names[code][0] = static_cast<char>(code);
        }
        for (int i = 0; i < 96; ++i)
            std::snprintf(names[160 + i], kKeyNameLength, "world %d", i);
        for (int i = 0; i < 10; ++i)
            std::snprintf(names[256 + i], kKeyNameLength, "[%d]", i);
        const char* const keypad[] = { "[.]", "[/]", "[*]", "[-]", "[+]" };
        for (int i = 0; i < 5; ++i)
            Set(266 + i, keypad[i]);
        const char* const navigation[] = { "enter", "equals", "up", "down", "right", "left", "insert", "home", "end", "page up", "page down" };
        for (int i = 0; i < 11; ++i)
            Set(271 + i, navigation[i]);
        for (int i = 0; i < 15; ++i)
            std::snprintf(names[282 + i], kKeyNameLength, "f%d", i + 1);
        const char* const modifiers[] = { "numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
                                          "left ctrl", "right alt", "left alt", "right cmd", "left cmd", "left super",
                                          "right super", "alt gr", "compose", "help", "print screen", "sys req", "break",
                                          "menu", "power", "euro", "undo" };
        for (int i = 0; i < 23; ++i)
            Set(300 + i, modifiers[i]);
        for (int i = 0; i < 7; ++i)
            std::snprintf(names[323 + i], kKeyNameLength, "mouse %d", i);
        for (int i = 0; i < 20; ++i)
            std::snprintf(names[330 + i], kKeyNameLength, "joystick button %d", i);
        // Twenty codes per joystick: joystick 2 button 3 is 350 + 20 + 3 = 373, and joystick 11
        // button 19 is 569, the last code of the table. The longest name takes 21 characters and
        // its terminator, which fits in kKeyNameLength.
        for (int joystick = 1; joystick <= 11; ++joystick)
            for (int button = 0; button < 20; ++button)
                std::snprintf(names[350 + 20 * (joystick - 1) + button], kKeyNameLength, "joystick %d button %d", joystick, button);
    }
    void Set(int code, const char* name) { std::snprintf(names[code], kKeyNameLength, "%s", name); }
};

const KeyNameTable& KeyNames()
{
    // Built on the first call and kept until the program ends. The key map's views and the
    // pointers from GetKeyName point into it.
    static const KeyNameTable s_Table;
    return s_Table;
}

// The keys are views that own no text; they stay valid because the name table is never freed or
// changed.
typedef std::map<std::string_view, int32_t, std::less<>, LabelledStlAllocator<std::pair<const std::string_view, int32_t>, kMemResource>>
    KeyCodeMap;
// Null means not built yet, or cleaned up; the next lookup then builds it.
KeyCodeMap* s_KeyCodes = nullptr;

const KeyCodeMap& KeyCodes()
{
    if (s_KeyCodes == nullptr)
        InputManager::InitializeClass();
    return *s_KeyCodes;
}

uint32_t HashAxisName(const char* name)
{
    uint32_t hash = 0x811C9DC5u;
    // Reading bytes as unsigned gives the same hash whether or not plain char is signed. The name
    // must not be null.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p)
        hash = (hash ^ *p) * 16777619u;
    return hash;
}

// Stops at zero instead of crossing it: 0.5 with step 0.2 gives 0.3, and 0.1 with step 0.2 gives
// 0. The step is expected not to be negative.
float MoveTowardZero(float value, float step)
{
    if (value > 0.0f)
        return value - step > 0.0f ? value - step : 0.0f;
    if (value < 0.0f)
        return value + step < 0.0f ? value + step : 0.0f;
    return 0.0f;
}

// The tables below fill these fields by position, so a change of order here has to be made in each
// row too.
struct AxisRow
{
    const char* name;
    int32_t type;
    const char* positive;
    const char* negative;
    const char* altPositive;
    const char* altNegative;
    int32_t axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};

// A name may appear twice, once for keys and once for a joystick; GetAxis picks between them. With
// sensitivity 3 a held key takes a third of a second to reach 1, while 1000 gets there in one
// ordinary frame (0.016 * 1000 = 16, clamped to 1), so those axes act as switches.
const AxisRow kDefaultAxes[] = {
    { "Horizontal", 0, "right", "left", "d", "a", 0, 3, 0.001f, 3, true, false },
    { "Vertical", 0, "up", "down", "w", "s", 0, 3, 0.001f, 3, true, false },
    { "Fire1", 0, "left ctrl", "", "mouse 0", "", 0, 1000, 0.001f, 1000, false, false },
    { "Fire2", 0, "left alt", "", "mouse 1", "", 0, 1000, 0.001f, 1000, false, false },
    { "Fire3", 0, "left shift", "", "mouse 2", "", 0, 1000, 0.001f, 1000, false, false },
    { "Jump", 0, "space", "", "", "", 0, 1000, 0.001f, 1000, false, false },
    { "Mouse X", 1, "", "", "", "", 0, 0, 0, 0.1f, false, false },
    { "Mouse Y", 1, "", "", "", "", 1, 0, 0, 0.1f, false, false },
    { "Mouse ScrollWheel", 1, "", "", "", "", 2, 0, 0, 0.1f, false, false },
    { "Horizontal", 2, "", "", "", "", 0, 0, 0.19f, 1, false, false },
    { "Vertical", 2, "", "", "", "", 1, 0, 0.19f, 1, false, true },
    { "Fire1", 0, "joystick button 0", "", "", "", 0, 1000, 0.001f, 1000, false, false },
    { "Fire2", 0, "joystick button 1", "", "", "", 0, 1000, 0.001f, 1000, false, false },
    { "Fire3", 0, "joystick button 2", "", "", "", 0, 1000, 0.001f, 1000, false, false },
    { "Jump", 0, "joystick button 3", "", "", "", 0, 1000, 0.001f, 1000, false, false },
};

// Kept apart from the defaults because stored data of an older version needs just these rows
// added.
const AxisRow kInterfaceAxes[] = {
    { "Submit", 0, "return", "", "joystick button 0", "", 0, 1000, 0.001f, 1000, false, false },
    { "Submit", 0, "enter", "", "space", "", 0, 1000, 0.001f, 1000, false, false },
    { "Cancel", 0, "escape", "", "joystick button 1", "", 0, 1000, 0.001f, 1000, false, false },
};

// An empty key name becomes code 0, which the key queries reject, so an unused binding never
// counts as pressed. The joystick number keeps its default 0, meaning any joystick.
InputAxis MakeAxis(const AxisRow& row)
{
    InputAxis axis(row.name);
    axis.type = row.type;
    axis.positiveKey = InputManager::GetKeyCode(row.positive);
    axis.negativeKey = InputManager::GetKeyCode(row.negative);
    axis.altPositiveKey = InputManager::GetKeyCode(row.altPositive);
    axis.altNegativeKey = InputManager::GetKeyCode(row.altNegative);
    axis.axis = row.axis;
    axis.gravity = row.gravity;
    axis.dead = row.dead;
    axis.sensitivity = row.sensitivity;
    axis.snap = row.snap;
    axis.invert = row.invert;
    return axis;
}

// The down bits are tested as well so that a key pressed and released before the update still
// moves the axis: its held bit is gone by then, but its down bit lasts until EndFrame.
bool Pressed(const InputManager& input, int32_t key, int32_t altKey)
{
    return input.GetKey(key) || input.GetKeyDown(key) || input.GetKey(altKey) || input.GetKeyDown(altKey);
}
} // namespace inputmanager_detail

using namespace inputmanager_detail;

// Name and hash have to change together, since the lookups compare the hash first and would miss
// an axis whose hash is stale.
void InputAxis::SetName(const char* axisName)
{
    name = axisName;
    nameHash = HashAxisName(axisName);
}

void InputAxis::Update(const InputManager& input, float dt)
{
    // The key branch continues from the previous value, so it needs it in the uninverted sense;
    // the other two branches overwrite it.
    if (invert)
        value = -value; // undo last frame's inversion

    if (type == kAxisJoystick)
    {
        const float table = input.GetJoystickAxis(joystickNumber, axis);
        const float v = table * sensitivity;
        rawValue = table;
        // Rescales what lies beyond the dead zone so the output starts at 0 instead of jumping:
        // with dead 0.19, an input of 0.595 gives 0.405 / 0.81 = 0.5, and 1 still gives 1.
        const float magnitude = std::fabs(v);
        if (magnitude > 1.0f)
            value = v > 0.0f ? 1.0f : -1.0f;
        else if (magnitude < dead)
            value = 0.0f;
        else
            value = (v > 0.0f ? 1.0f : -1.0f) * (magnitude - dead) / (1.0f - dead);
    }
    else if (type == kAxisMouseMovement)
    {
        // Movement is already an amount per frame, so it is neither multiplied by dt nor clamped
        // to 1.
        rawValue = input.GetPointerQuantity(axis);
        value = rawValue * sensitivity;
    }
    else
    {
        const bool positive = Pressed(input, positiveKey, altPositiveKey);
        const bool negative = Pressed(input, negativeKey, altNegativeKey);
        // Stays 0 when neither side is pressed; the value then falls back to zero at the rate of
        // gravity, or keeps its place when gravity is 0.
        rawValue = 0.0f;
        // Opposite keys together freeze the value where it is, and gravity does not act.
        if (positive && negative)
        {
        }
        else if (positive)
        {
            // Snapping spends this frame on the jump to 0; the value starts to rise in the next
            // one.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                value += dt * sensitivity;
                // Until the value has crossed zero, gravity helps the turn: from -0.9 with both
                // rates 3 and dt 0.1 it goes to -0.6 and then to -0.3 in the same frame.
                if (value < 0.0f)
                    value += dt * gravity;
            }
            value = value < 1.0f ? value : 1.0f;
            rawValue = 1.0f;
        }
        else if (negative)
        {
            // Mirrors the positive case with the signs swapped.
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= dt * sensitivity;
                if (value > 0.0f)
                    value -= dt * gravity;
            }
            value = value > -1.0f ? value : -1.0f;
            rawValue = -1.0f;
        }
        else if (gravity != 0.0f)
            value = MoveTowardZero(value, dt * gravity);
    }

    // The raw value is computed afresh each frame, so it needs no undoing at the start.
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

InputManager::InputManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_KeyHeld(kKeyCodeCount, false, kMemInput), m_KeyDown(kKeyCodeCount, false, kMemInput),
      m_KeyUp(kKeyCodeCount, false, kMemInput), m_InputString(kMemInput), m_CompositionString(kMemInput)
{
    // The interface axes are left out here. Older data without an axis list keeps this starting
    // list and then gets them appended, so adding them here would double them.
    AddDefaultAxes();
}

void InputManager::AddDefaultAxes()
{
    for (const AxisRow& row : kDefaultAxes)
        m_Axes.push_back(MakeAxis(row));
}

// Rebuilds the list as the 15 default axes followed by the 3 interface axes. Key, pointer and
// joystick state is left alone.
void InputManager::ResetToDefaults()
{
    m_Axes.clear();
    m_CompositionString.clear();
    AddDefaultAxes();
    AddInterfaceAxes();
}

void InputManager::AddInterfaceAxes()
{
    for (const AxisRow& row : kInterfaceAxes)
        m_Axes.push_back(MakeAxis(row));
}

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    // Reading goes into a temporary list, so m_Axes stays untouched until the read is known to
    // have found one.
    dynamic_array<InputAxis> axes(kMemInput);
    if (!transfer.IsReading())
        axes.assign(m_Axes.begin(), m_Axes.end());
    transfer.Transfer(axes, "m_Axes");
    if (!transfer.IsReading())
        return;
    // A name-checked read that found no axis list keeps the list it started with.
    if constexpr (requires { transfer.DidReadLastProperty(); })
        if (!transfer.DidReadLastProperty())
            return;
    m_Axes.assign(axes.begin(), axes.end());
}

void InputManager::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void InputManager::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void InputManager::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void InputManager::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
void InputManager::TransferSafeRead(transfer::SafeRead& t)
{
    // Data older than the current version has no interface axes; it gets them after its own.
    const bool older = t.StoredVersionAtMost(kSerializedVersion - 1);
    // Has to run before the interface axes are added, because a successful read replaces the whole
    // list and would drop them.
    Transfer(t);
    DidReadVersion(older ? kSerializedVersion - 1 : kSerializedVersion);
}

// Records both the held state and the change. A repeated down for a held key sets no new down bit,
// and an up for a key that isn't held sets no up bit. Press and release within one frame leave
// both change bits set.
void InputManager::SetKeyState(int32_t keyCode, bool down)
{
    if (!ValidKey(keyCode))
        return;
    if (down)
    {
        // The old held state must be tested before it is overwritten below.
        if (!m_KeyHeld.Test(keyCode))
            m_KeyDown.Set(keyCode);
        m_KeyHeld.Set(keyCode);
    }
    else
    {
        if (m_KeyHeld.Test(keyCode))
            m_KeyUp.Set(keyCode);
        m_KeyHeld.Reset(keyCode);
    }
}

float InputManager::GetAxis(const char* name) const
{
    const uint32_t hash = HashAxisName(name);
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
        if (axis.nameHash == hash && axis.name == name && std::fabs(axis.value) > std::fabs(best))
            best = axis.value;
    return best;
}

float InputManager::GetAxisRaw(const char* name) const
{
    const uint32_t hash = HashAxisName(name);
    float best = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.nameHash != hash || !(axis.name == name))
            continue;
        // Only key axes report their unsmoothed value here; mouse and joystick axes report the
        // scaled one, dead zone included.
        const float value = axis.type == kAxisKeyOrMouseButton ? axis.rawValue : axis.value;
        if (std::fabs(value) > std::fabs(best))
            best = value;
    }
    return best;
}

// Looks at the down bits of the four bound keys, not at the axis value, so it is true as soon as a
// press is recorded and until EndFrame. Mouse and joystick axes never count as buttons.
bool InputManager::GetButtonDown(const char* name) const
{
    const uint32_t hash = HashAxisName(name);
    for (const InputAxis& axis : m_Axes)
        if (axis.nameHash == hash && axis.name == name && axis.type == kAxisKeyOrMouseButton &&
            (GetKeyDown(axis.positiveKey) || GetKeyDown(axis.negativeKey) || GetKeyDown(axis.altPositiveKey) ||
             GetKeyDown(axis.altNegativeKey)))
            return true;
    return false;
}

void InputManager::SetJoystickAxis(int32_t row, int32_t axis, float value)
{
    // Indices out of range are ignored. Row 0 is recomputed by UpdateAxes, so a value written
    // there lasts only until then.
    if (row >= 0 && row < kJoystickRowCount && axis >= 0 && axis < kJoystickAxisCount)
        m_Joysticks[row][axis] = value;
}

float InputManager::GetJoystickAxis(int32_t row, int32_t axis) const
{
    return row >= 0 && row < kJoystickRowCount && axis >= 0 && axis < kJoystickAxisCount ? m_Joysticks[row][axis] : 0.0f;
}

int32_t InputManager::FindJoystickByName(const core::string& name) const
{
    for (size_t i = 0; i < m_NamedJoysticks.size(); ++i)
        if (m_NamedJoysticks[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

// Does not look for an existing entry. A name added twice has two entries, and the lookups by name
// reach the first.
int32_t InputManager::AddJoystick(const core::string& name)
{
    m_NamedJoysticks.push_back(NamedJoystick{ name, true });
    return static_cast<int32_t>(m_NamedJoysticks.size()) - 1;
}

// Disconnecting only clears a flag; removing the entry would shift the numbers of the joysticks
// after it.
void InputManager::SetJoystickConnected(const core::string& name, bool connected)
{
    if (const int32_t index = FindJoystickByName(name); index >= 0)
        m_NamedJoysticks[static_cast<size_t>(index)].connected = connected;
}

bool InputManager::IsJoystickConnected(const core::string& name) const
{
    const int32_t index = FindJoystickByName(name);
    return index >= 0 && m_NamedJoysticks[static_cast<size_t>(index)].connected;
}

// Replaces the movement stored so far instead of adding to it; leaving out the last two arguments
// sets them to 0.
void InputManager::SetPointerDelta(float x, float y, float further1, float further2)
{
    m_PointerDelta[0] = x;
    m_PointerDelta[1] = y;
    m_PointerDelta[2] = further1;
    m_PointerDelta[3] = further2;
}

// Changes neither the delta nor the point ProcessTouches measures from, so the next touch movement
// is still relative to the last touch average.
void InputManager::SetPointerPosition(float x, float y)
{
    m_PointerPosition[0] = x;
    m_PointerPosition[1] = y;
}

void InputManager::Update()
{
    const TimeManager* time = GetTimeManagerIfExists();
    // With a delta of 0 the key axes don't ramp, though snapping still works; mouse and joystick
    // axes don't depend on time.
    UpdateAxes(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

// Row 0 has to be ready before the axes run, because an axis with joystick number 0 reads it.
// Joysticks at 0.2 and -0.7 give -0.7 there, sign kept.
void InputManager::UpdateAxes(float deltaTime)
{
    // Row 0 (any joystick): per axis the value of largest magnitude over the joysticks.
    for (int32_t column = 0; column < kJoystickAxisCount; ++column)
    {
        float best = 0.0f;
        for (int32_t row = 1; row < kJoystickRowCount; ++row)
            if (std::fabs(m_Joysticks[row][column]) > std::fabs(best))
                best = m_Joysticks[row][column];
        m_Joysticks[0][column] = best;
    }
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Held keys, the pointer position and the joystick values carry over to the next frame.
void InputManager::EndFrame()
{
    m_KeyDown.ClearAll();
    m_KeyUp.ClearAll();
    for (float& value : m_PointerDelta)
        value = 0.0f;
    m_InputString.clear();
}

// Held keys are dropped without an up bit, and the next down report for such a key counts as a new
// press. The pointer position and the button memory of the touch emulation stay as they are.
void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.value = axis.rawValue = 0.0f;
    m_KeyHeld.ClearAll();
    m_KeyDown.ClearAll();
    m_KeyUp.ClearAll();
    for (auto& row : m_Joysticks)
        for (float& value : row)
            value = 0.0f;
    for (float& value : m_PointerDelta)
        value = 0.0f;
}

void InputManager::ProcessTouches(const InputTouch* touches, int32_t count, float screenHeight)
{
    // The code that the name table gives to "mouse 0"; the next two are "mouse 1" and "mouse 2".
    constexpr int32_t kMouse0 = 323;
    // Two touches hold mouse 0 and 1 and release mouse 2. Switching the simulation off stops only
    // these key changes; the pointer and the GUI events below still follow the touches.
    if (m_SimulateMouseWithTouches)
        for (int32_t i = 0; i < 3; ++i)
            SetKeyState(kMouse0 + i, i < count);

    float sumX = 0.0f;
    float sumY = 0.0f;
    int32_t counted = 0;
    int32_t highestTapCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Taken before the phase test, so a touch left out of the average still counts towards the
        // clicks.
        if (touches[i].tapCount > highestTapCount)
            highestTapCount = touches[i].tapCount;
        if (touches[i].phase == 1)
            continue;
        sumX += touches[i].x;
        sumY += touches[i].y;
        ++counted;
    }
    // Without a counted touch the position and delta keep their values, which also avoids a
    // division by zero.
    if (counted > 0)
    {
        m_PointerPosition[0] = sumX / static_cast<float>(counted);
        m_PointerPosition[1] = sumY / static_cast<float>(counted);
        // Measured from the previous average, so adding or lifting a finger moves the pointer too:
        // a touch at x 100 joined by one at 200 shifts it to 150, a delta of 50.
        SetPointerDelta(m_PointerPosition[0] - m_PreviousPointer[0], m_PointerPosition[1] - m_PreviousPointer[1]);
        m_PreviousPointer[0] = m_PointerPosition[0];
        m_PreviousPointer[1] = m_PointerPosition[1];
    }

    GUIEvent event(0);
    event.mousePosition = Vector2f(m_PointerPosition[0], screenHeight - m_PointerPosition[1]);
    event.delta = Vector2f(m_PointerDelta[0], m_PointerDelta[1]);
    event.pressure = 1.0f;
    // Never below 1, even when no tap count was reported.
    event.clickCount = highestTapCount > 1 ? highestTapCount : 1;
    GUIEventQueue& queue = GetGUIEventQueue();

    const bool primaryDown = count >= 1;
    const bool secondaryDown = count >= 2;
    const float moved = m_PointerDelta[0] * m_PointerDelta[0] + m_PointerDelta[1] * m_PointerDelta[1] +
                        m_PointerDelta[2] * m_PointerDelta[2] + m_PointerDelta[3] * m_PointerDelta[3];
    // Compares a squared length, so the limit is a movement of about 0.001; the two further
    // pointer values count as well.
    if (moved > 0.000001f)
    {
        event.type = kGUIEventMouseMove;
        event.button = 0;
        // A drag needs the button down in this call and in the previous one. A first touch away
        // from the old position therefore gives a move and then a down. With two touches held, the
        // secondary button takes over the event.
        if (primaryDown && m_PrimaryWasDown)
            event.type = kGUIEventMouseDrag;
        if (secondaryDown && m_SecondaryWasDown)
        {
            event.type = kGUIEventMouseDrag;
            event.button = 1;
        }
        queue.Push(event);
    }
    // Button changes are queued after the movement, so the GUI has the pointer in place when a
    // press arrives. The pointers let the loop update the two members it compares with.
    const bool down[2] = { primaryDown, secondaryDown };
    bool* const wasDown[2] = { &m_PrimaryWasDown, &m_SecondaryWasDown };
    for (int32_t button = 0; button < 2; ++button)
    {
        if (down[button] == *wasDown[button])
            continue;
        event.button = button;
        event.type = down[button] ? kGUIEventMouseDown : kGUIEventMouseUp;
        queue.Push(event);
        if (!down[button])
        {
            // Moves the released pointer off every control.
            GUIEvent away(event);
            // The copy is still a mouse-up of the same button; only its position differs.
            away.mousePosition = Vector2f(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
            queue.Push(away);
        }
        *wasDown[button] = down[button];
    }
}

// Returns 0 for null, empty and unknown names alike. The match is exact, including case.
int32_t InputManager::GetKeyCode(const char* name)
{
    if (name == nullptr || *name == 0)
        return 0;
    const KeyCodeMap& codes = KeyCodes();
    const auto found = codes.find(std::string_view(name));
    return found != codes.end() ? found->second : 0;
}

// Gives empty text, never null, for a code that is out of range or has no name. The text belongs
// to the static table and must not be freed.
const char* InputManager::GetKeyName(int32_t keyCode)
{
    return keyCode >= 0 && keyCode < kKeyCodeCount ? KeyNames().names[keyCode] : "";
}

// Goes through the name table instead of repeating its arithmetic, so a joystick or button it
// doesn't list, such as button 20, gives 0.
int32_t InputManager::GetJoystickButtonCode(int32_t joystick, int32_t button)
{
    char name[100];
    if (joystick == 0)
        std::snprintf(name, sizeof(name), "joystick button %d", button);
    else
        std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    return GetKeyCode(name);
}

void InputManager::InitializeClass()
{
    // Makes a second call harmless, whether the class hook or a first lookup came earlier.
    if (s_KeyCodes != nullptr)
        return;
    s_KeyCodes = ORVEX_NEW(KeyCodeMap, kMemResource)();
    const KeyNameTable& names = KeyNames();
    // Codes without a name are skipped, otherwise the empty text would become a key of the map.
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        if (names.names[code][0] != 0)
            (*s_KeyCodes)[std::string_view(names.names[code])] = code; // a later equal name wins
}

void InputManager::CleanupClass()
{
    ORVEX_DELETE(s_KeyCodes, kMemResource);
    // Lets a later lookup build the map again instead of using freed memory.
    s_KeyCodes = nullptr;
}

// Null while the slot has no manager, as Update allows for with the time manager.
InputManager* GetInputManagerIfExists() { return static_cast<InputManager*>(GetGameManager(kInputManagerSlot)); }

// For callers that run once the global managers exist; earlier code has to use
// GetInputManagerIfExists and test the result.
InputManager& GetInputManager()
{
    InputManager* manager = GetInputManagerIfExists();
    assert(manager != nullptr && "the input manager is made with the global game managers");
    return *manager;
}
