// GUIEvent: the value record that carries one input event to the immediate-mode GUI. The
// input manager's touch emulation fills and queues copies of it, the GUI copies each into
// the current event of its display, script Event objects own one each. A record owns its
// command name privately (copies duplicate it). Main thread only.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstdint>

// The event types (0 to 16, 20 and 21).
enum GUIEventType : int64_t
{
    kGUIEventMouseDown = 0,
    kGUIEventMouseUp = 1,
    kGUIEventMouseMove = 2,
    kGUIEventMouseDrag = 3,
    kGUIEventKeyDown = 4,
    kGUIEventKeyUp = 5,
    kGUIEventScrollWheel = 6,
    kGUIEventRepaint = 7,
    kGUIEventLayout = 8,
    kGUIEventDragUpdated = 9,
    kGUIEventDragPerform = 10,
    kGUIEventIgnore = 11,
    kGUIEventUsed = 12,
    kGUIEventValidateCommand = 13,
    kGUIEventExecuteCommand = 14,
    kGUIEventDragExited = 15,
    kGUIEventContextClick = 16,
    kGUIEventMouseEnterWindow = 20,
    kGUIEventMouseLeaveWindow = 21,
};

struct GUIEvent
{
    int64_t type;             // the whole 64-bit value is written and compared
    Vector2f mousePosition;
    Vector2f delta;           // pointer movement since the previous event
    int32_t button;           // 0 primary, 1 secondary
    uint32_t modifiers;
    float pressure;
    int32_t clickCount;
    uint16_t character;       // UTF-16 code unit
    uint16_t keyCode;
    int32_t displayIndex;     // 0 to 7
    char* commandName;        // owned; null or NUL-terminated
    bool trailingFlag;

    explicit GUIEvent(int32_t displayIndex = 0);
    GUIEvent(const GUIEvent& other);
    GUIEvent& operator=(const GUIEvent& other);
    ~GUIEvent();

    // Stores a private copy of name (null clears it).
    void SetCommandName(const char* name);
    bool IsUsed() const { return type == kGUIEventUsed; }
    void Use() { type = kGUIEventUsed; }
};
