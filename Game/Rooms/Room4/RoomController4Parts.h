// Room controller 4's shared steps (its reply handler and its actions use them): the payload
// read, seat presence, the panels it hides and the option toggles' labels. Main thread.
#pragma once

#include "Game/Network/GameErrors.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Rooms/Room3/RoomController3Payloads.h"
#include "Game/Rooms/Room4/RoomController4Payloads.h"
#include "Game/Rooms/Shared/RoomFamily.h"
#include "Game/Tables/Shared/SeatView.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "UI/Controls/Toggle.h"
#include "UI/Graphics/Text.h"

#include <vector>

namespace Game::room4parts
{
// The reply read into the payload class (room 3's or room 4's); the null-reference error for
// data that is no JSON object.
template<class T>
ScriptRef<T> Read(const std::string& json)
{
    RegisterRoom3PayloadClasses();
    RegisterRoom4PayloadClasses();
    return roomfamily::ReadPayload<T>(json);
}

// A seat index the list has a live view for (a pruned seat is absent).
inline bool Present(const std::vector<ScriptRef<SeatView>>& seats, int32_t index)
{
    return index >= 0 && size_t(index) < seats.size() && IsAlive(seats[size_t(index)].Get());
}

// The chips of the room's pool under the container go back to it (its other children stay).
void DespawnChips(OrvexEngine::GameObject* container);
// The amount a label shows; an empty label counts as 0 (a text that is no number is the format
// error).
double ShownNumber(OrvexEngine::UI::Text* label);
// A registered panel closed (and taken off the open panels); a layout without it skips it.
void HidePanel(int32_t panelId);
// The option toggle's amount label: the text of its child named kToggleLabelName.
OrvexEngine::UI::Text* ToggleLabel(OrvexEngine::UI::Toggle* toggle);
} // namespace Game::room4parts
