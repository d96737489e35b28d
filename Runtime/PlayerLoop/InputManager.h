// The input manager (game manager 1): turns raw key, mouse and joystick state into named
// virtual axes and buttons ("Horizontal", "Fire1", "Submit" ...). The platform layer
// reports key changes, pointer movement and joystick values into it; once a frame
// (player-loop slot 24) every axis is updated from that state and the frame's delta time;
// at the end of the frame (slot 98) the per-frame state is cleared. Keys are named by a
// fixed table of 570 key codes. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicBitSet.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/LabelledStlAllocator.h"

#include <cstdint>
#include <vector>

enum { kKeyCodeCount = 570, kJoystickRowCount = 12, kJoystickAxisCount = 28 };

enum InputAxisType : int32_t
{
    kAxisKeyOrMouseButton = 0,
    kAxisMouseMovement = 1,
    kAxisJoystick = 2,
};

class InputManager;
struct InputTouch;

struct InputAxis
{
    core::string name;
    uint32_t nameHash = 0; // FNV-1a of the name
    core::string descriptiveName;
    core::string descriptiveNegativeName;
    int32_t positiveKey = 0; // key codes; 0 = none
    int32_t negativeKey = 0;
    int32_t altPositiveKey = 0;
    int32_t altNegativeKey = 0;
    int32_t joystickNumber = 0; // 0 = any joystick, 1 to 11 = that one
    int32_t type = kAxisKeyOrMouseButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0; // mouse quantity or joystick axis index
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

    InputAxis() = default;
    explicit InputAxis(const char* axisName) { SetName(axisName); }
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    static const char* GetTypeString() { return "InputAxis"; }

    // The per-frame update.
    virtual void Update(const InputManager& input, float deltaTime);
    void SetName(const char* axisName);

    // The stored fields, in stored order. The four buttons are stored as key names: each is
    // handed to the back end as text made from its code and turned back into a code after
    // (empty or unknown names: 0), which serves reading and writing alike.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(descriptiveName, "descriptiveName");
        transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
        TransferKey(transfer, negativeKey, "negativeButton");
        TransferKey(transfer, positiveKey, "positiveButton");
        TransferKey(transfer, altNegativeKey, "altNegativeButton");
        TransferKey(transfer, altPositiveKey, "altPositiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity");
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert");
        transfer.Align();
        transfer.Transfer(type, "type");
        transfer.Transfer(axis, "axis");
        transfer.Transfer(joystickNumber, "joyNum");
        SetName(name.c_str());
    }

private:
    template<class TransferFunction>
    static void TransferKey(TransferFunction& transfer, int32_t& key, const char* fieldName);
};

class InputManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 13;

    explicit InputManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    void CheckConsistency() override { ResetInputAxes(); }
    void AddInterfaceAxes();

    void SetKeyState(int32_t keyCode, bool down);
    bool GetKey(int32_t keyCode) const { return ValidKey(keyCode) && m_KeyHeld.Test(keyCode); }
    bool GetKeyDown(int32_t keyCode) const { return ValidKey(keyCode) && m_KeyDown.Test(keyCode); }
    bool GetKeyUp(int32_t keyCode) const { return ValidKey(keyCode) && m_KeyUp.Test(keyCode); }
    bool AnyKeyDown() const { return m_KeyDown.CountSet() != 0; }

    float GetAxis(const char* name) const;
    float GetAxisRaw(const char* name) const;
    bool GetButtonDown(const char* name) const;

    void SetJoystickAxis(int32_t row, int32_t axis, float value);
    float GetJoystickAxis(int32_t row, int32_t axis) const;
    // Named joysticks as controller sources report them: a joystick's number is its index plus
    // 1 (0 stands for every joystick together); a joystick, once added, keeps its index.
    int32_t FindJoystickByName(const core::string& name) const; // -1 when absent
    int32_t AddJoystick(const core::string& name);              // the new index
    void SetJoystickConnected(const core::string& name, bool connected);
    bool IsJoystickConnected(const core::string& name) const;
    int32_t GetJoystickCount() const { return static_cast<int32_t>(m_NamedJoysticks.size()); }
    // Pointer movement this frame and the two further pointer values; the pointer position.
    void SetPointerDelta(float x, float y, float further1 = 0.0f, float further2 = 0.0f);
    void SetPointerPosition(float x, float y);
    float GetPointerPositionX() const { return m_PointerPosition[0]; }
    float GetPointerPositionY() const { return m_PointerPosition[1]; }
    float GetPointerQuantity(int32_t axis) const { return axis >= 0 && axis < 4 ? m_PointerDelta[axis] : 0.0f; }

    // Slot 24 (delta time from the time manager's active holder); the axes over a given dt.
    void Update();
    void UpdateAxes(float deltaTime);
    // Slot 98.
    void EndFrame();
    void ResetInputAxes();
    // Touch emulation, once a frame from the platform layer: the first three touches drive
    // "mouse 0" to "mouse 2", their average position the pointer, and pointer and button
    // events go to the GUI event queue (y flipped against the screen height).
    void ProcessTouches(const InputTouch* touches, int32_t count, float screenHeight);

    core::string& GetInputString() { return m_InputString; }
    core::string& GetCompositionString() { return m_CompositionString; }
    bool GetResetRequested() const { return m_ResetRequested; }
    void SetResetRequested(bool requested) { m_ResetRequested = requested; }
    // The two quit requests. The script call that quits sets both; the frame driver ends the
    // application on the first (terminate) and only the engine's run on the second (quit); a
    // script that clears them while the quit message is sent cancels an unforced quit.
    void RequestQuit() { m_QuitRequested = m_QuitRequestedSecond = true; }
    bool GetTerminateRequested() const { return m_QuitRequested; }
    void SetTerminateRequested(bool requested) { m_QuitRequested = requested; }
    bool GetQuitRequested() const { return m_QuitRequestedSecond; }
    void SetQuitRequested(bool requested) { m_QuitRequestedSecond = requested; }
    // Set while an immediate-mode text field holds keyboard focus (each repaint clears it and the
    // focused field sets it again); the platform keyboard code reads it.
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    typedef std::vector<InputAxis, LabelledStlAllocator<InputAxis, kMemInput>> Axes;
    Axes& GetAxes() { return m_Axes; }

    static constexpr int32_t kSerializedVersion = 2;
    // "m_Axes" ("vector" of "InputAxis"), version 2.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;
    void TransferSafeRead(transfer::SafeRead& t) override;
    // After reading data of an older version: the interface axes were not stored before 2.
    void DidReadVersion(int32_t version)
    {
        if (version < kSerializedVersion)
            AddInterfaceAxes();
    }
    const Axes& GetAxes() const { return m_Axes; }

    static int32_t GetKeyCode(const char* name);
    static const char* GetKeyName(int32_t keyCode);
    static int32_t GetJoystickButtonCode(int32_t joystick, int32_t button);
    // The name-to-code map (the class's initialise and clean-up hooks); lookups make it
    // on first use when the hook has not run.
    static void InitializeClass();
    static void CleanupClass();

private:
    static bool ValidKey(int32_t keyCode) { return keyCode > 0 && keyCode < kKeyCodeCount; }
    void AddDefaultAxes();

    Axes m_Axes;
    DynamicBitSet m_KeyHeld;
    DynamicBitSet m_KeyDown;
    DynamicBitSet m_KeyUp;
    float m_PointerDelta[4] = {}; // x, y movement, then the two further values
    float m_PointerPosition[2] = {};
    float m_Joysticks[kJoystickRowCount][kJoystickAxisCount] = {};
    struct NamedJoystick
    {
        core::string name;
        bool connected = true;
    };
    std::vector<NamedJoystick, LabelledStlAllocator<NamedJoystick, kMemInput>> m_NamedJoysticks;
    core::string m_InputString;
    core::string m_CompositionString;
    bool m_ResetRequested = false;
    bool m_QuitRequested = false;
    bool m_QuitRequestedSecond = false;
    bool m_SimulateMouseWithTouches = true;
    bool m_TextFieldInput = false;
    float m_PreviousPointer[2] = {};
    bool m_PrimaryWasDown = false;
    bool m_SecondaryWasDown = false;
};

template<class TransferFunction>
void InputAxis::TransferKey(TransferFunction& transfer, int32_t& key, const char* fieldName)
{
    core::string keyName(InputManager::GetKeyName(key), kMemInput);
    transfer.Transfer(keyName, fieldName);
    key = InputManager::GetKeyCode(keyName.c_str());
}

InputManager& GetInputManager();
InputManager* GetInputManagerIfExists();
