// The input manager's process-wide companions: the GUI input event queue (filled by the
// touch emulation, consumed in order by the immediate-mode GUI, emptied at the end of every
// frame), the registry of joystick names and the cursor state. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/PlayerLoop/GUIEvent.h"
#include "Runtime/PlayerLoop/LabelledStlAllocator.h"

#include <cstdint>
#include <deque>
#include <vector>

class Object;

class GUIEventQueue
{
public:
    void Push(const GUIEvent& event) { m_Events.push_back(event); } // a copy goes in
    // Assigns the front event into the caller's record; false when empty.
    bool Pop(GUIEvent& event);
    int32_t Count() const { return static_cast<int32_t>(m_Events.size()); }
    const GUIEvent& Get(int32_t index) const { return m_Events[static_cast<size_t>(index)]; }
    // Removes the event at the position; the others keep their order.
    void Erase(int32_t index);
    // The most recent queued event of the display (searched from the back); null when none.
    const GUIEvent* FindLastOfDisplay(int32_t displayIndex) const;
    void Clear() { m_Events.clear(); }

private:
    std::deque<GUIEvent, LabelledStlAllocator<GUIEvent, kMemInput>> m_Events;
};

// Created on first use (memory label Input, named "GUIEventManager").
GUIEventQueue& GetGUIEventQueue();

class JoystickNames
{
public:
    // The entry's index; -1 when absent, unless add is set (then appended, not connected).
    int32_t Find(const char* name, bool add);
    void SetConnected(const char* name, bool connected);
    int32_t Count() const { return static_cast<int32_t>(m_Entries.size()); }
    const char* GetName(int32_t index) const { return m_Entries[static_cast<size_t>(index)].name.c_str(); }
    bool IsConnected(int32_t index) const { return m_Entries[static_cast<size_t>(index)].connected; }

private:
    struct Entry
    {
        core::string name;
        bool connected;
    };
    std::vector<Entry, LabelledStlAllocator<Entry, kMemInput>> m_Entries;
};

JoystickNames& GetJoystickNames();

struct CursorData
{
    int32_t mode = 0;
    int32_t textureInstanceID = 0;
    float hotspotX = 0.0f;
    float hotspotY = 0.0f;
};
struct CursorState
{
    CursorData defaultCursor;
    CursorData currentCursor;
    bool cursorChanged = false;
};

// Creates the state when needed; with a texture the default and current cursor become
// (mode 0, the texture, the hotspot) and the change is flagged; with null only the state
// is returned.
CursorState& SetDefaultCursor(const Object* texture, float hotspotX, float hotspotY);

// One touch as the platform layer reports it; phase 1 leaves it out of the pointer average.
struct InputTouch
{
    float x = 0.0f;
    float y = 0.0f;
    int32_t phase = 0;
    int32_t tapCount = 0;
};
