/*
 * Holds the process-wide GUI event queue, joystick name registry and cursor state, and the
 * accessors that reach them. The queue and the registry sit behind lazy globals and are reached
 * through their Get functions, while the cursor state is a plain pointer that SetDefaultCursor
 * fills on its first call. Events leave the queue from the front, but lookups by display run from
 * the back.
 */
#include "Runtime/PlayerLoop/InputEvents.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Objects/Object.h"

#include <cstring>

namespace inputevents_detail
{
StaticLazyGlobal<GUIEventQueue> s_GUIEvents(kMemInput, 16, "GUIEventManager", "Input", kStaticLazyGlobalDeferred);
StaticLazyGlobal<JoystickNames> s_JoystickNames(kMemInput, 16, "JoystickNames", "Input", kStaticLazyGlobalDeferred);
CursorState* s_Cursor = nullptr;
} // namespace inputevents_detail

using namespace inputevents_detail;

bool GUIEventQueue::Pop(GUIEvent& event)
{
    if (m_Events.empty())
        return false;
    // The copy has to come before pop_front, which destroys the element that front() refers to.
    event = m_Events.front();
    m_Events.pop_front();
    return true;
}

void GUIEventQueue::Erase(int32_t index)
{
    if (index >= 0 && index < Count())
        m_Events.erase(m_Events.begin() + index);
}

const GUIEvent* GUIEventQueue::FindLastOfDisplay(int32_t displayIndex) const
{
    // Testing before decrementing keeps the unsigned index from wrapping: size 3 visits 2, 1, 0,
    // and an empty queue visits nothing.
    for (size_t i = m_Events.size(); i-- > 0;)
        if (m_Events[i].displayIndex == displayIndex)
            return &m_Events[i];
    return nullptr;
}

GUIEventQueue& GetGUIEventQueue() { return s_GUIEvents.Get(); }

int32_t JoystickNames::Find(const char* name, bool add)
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].name == name)
            return static_cast<int32_t>(i);
    if (!add)
        return -1;
    m_Entries.push_back(Entry{ core::string(name, kMemInput), false });
    return static_cast<int32_t>(m_Entries.size() - 1);
}

void JoystickNames::SetConnected(const char* name, bool connected)
{
    for (Entry& entry : m_Entries)
        if (entry.name == name)
            entry.connected = connected;
}

JoystickNames& GetJoystickNames() { return s_JoystickNames.Get(); }

CursorState& SetDefaultCursor(const Object* texture, float hotspotX, float hotspotY)
{
    if (s_Cursor == nullptr)
        s_Cursor = ORVEX_NEW(CursorState, kMemInput)();
    if (texture != nullptr)
    {
        s_Cursor->defaultCursor = CursorData{ 0, texture->GetInstanceID(), hotspotX, hotspotY };
        s_Cursor->currentCursor = s_Cursor->defaultCursor;
        // Raised on each call with a texture, even when it is the one already set.
        s_Cursor->cursorChanged = true;
    }
    return *s_Cursor;
}
