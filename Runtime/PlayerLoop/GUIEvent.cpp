/*
 * Creates, copies and frees event records, whose one owned resource is the command text. Copying
 * and assignment pass the plain fields through one helper and duplicate the text through another,
 * so no two records share a block. Each release uses delete[] to match the new[] of the
 * duplicating helper.
 */
#include "Runtime/PlayerLoop/GUIEvent.h"

#include <cstring>

namespace guievent_detail
{
// The global array allocator, so the block is exactly the text and its terminator.
char* DuplicateCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t size = std::strlen(name) + 1;
    char* copy = new char[size];
    std::memcpy(copy, name, size);
    return copy;
}

// Leaves out commandName, which needs a copy of its own. A new field must be added here too, or
// copy construction would leave it uninitialised.
void CopyFields(GUIEvent& to, const GUIEvent& from)
{
    to.type = from.type;
    to.mousePosition = from.mousePosition;
    to.delta = from.delta;
    to.button = from.button;
    to.modifiers = from.modifiers;
    to.pressure = from.pressure;
    to.clickCount = from.clickCount;
    to.character = from.character;
    to.keyCode = from.keyCode;
    to.displayIndex = from.displayIndex;
    to.trailingFlag = from.trailingFlag;
}
} // namespace guievent_detail

GUIEvent::GUIEvent(int32_t display)
    : type(kGUIEventIgnore), mousePosition(0.0f, 0.0f), delta(0.0f, 0.0f), button(0), modifiers(0), pressure(0.0f),
      clickCount(0), character(0), keyCode(0), displayIndex(display), commandName(nullptr), trailingFlag(false)
{
}

GUIEvent::GUIEvent(const GUIEvent& other) : commandName(nullptr)
{
    guievent_detail::CopyFields(*this, other);
    commandName = guievent_detail::DuplicateCommandName(other.commandName);
}

GUIEvent& GUIEvent::operator=(const GUIEvent& other)
{
    if (this == &other)
        return *this; // releasing first would lose the text we are about to copy
    guievent_detail::CopyFields(*this, other);
    delete[] commandName;
    commandName = guievent_detail::DuplicateCommandName(other.commandName);
    return *this;
}

GUIEvent::~GUIEvent() { delete[] commandName; }

void GUIEvent::SetCommandName(const char* name)
{
    // Copied before the old block is released, so name may point into this event's own text.
    char* copy = guievent_detail::DuplicateCommandName(name);
    delete[] commandName;
    commandName = copy;
}
