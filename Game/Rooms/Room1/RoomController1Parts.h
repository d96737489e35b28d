// The first room's shared steps (used by its reply handler, lifecycle, snapshot and input files):
// checked element access, texts, the scene's services, the local player. Main thread.
#pragma once

#include "Game/Network/GameErrors.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Rooms/Shared/RoomFamily.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <optional>
#include <string>
#include <vector>

namespace Game::roomcontroller1
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

ScriptRef<ScriptString> Text(const std::string& text);
std::string TextOf(const ScriptString* text);
std::string TextOf(const ScriptRef<ScriptString>& text);

// The element or the null-reference error when it is gone.
template<class T>
T* Need(const ScriptRef<T>& object)
{
    if (!IsAlive(object.Get()))
        RaiseNullReferenceError();
    return object.Get();
}

void SetText(ui::Text* label, const std::string& text);
// The room's round line: its text, and the caption beside it (its child kRoundLineCaption) shown
// exactly while the text is the round's bare number (as a new round writes it; "Round 4" names
// itself).
void SetRoundLine(ui::Text* line, const std::string& text);
std::string LabelText(ui::Text* label);
void Show(api::GameObject* object, bool shown);
// A seat's result popup with its figure: the popup shows, and the badge (the figure's parent,
// which holds the figure and its caption) only with a figure, as a bare badge or caption read as
// nothing (a finished round restored shows the popup with no figure).
void ShowFigureBadge(api::GameObject* popup, ui::Text* figure, const std::string& text);
// A seat's result popup with its figure, which takes the place below the plate from the seat's
// bust and 21 badges (they stand there while the hand plays).
void ShowSeatResult(SeatView& seat, const std::string& figure);
// Over the older client: a seat plate's chips moved by a bet, an insurance or a payout (a plate
// with no figure stays as it is); and a seat's bet as its bet label shows it (0 before any).
void MovePlateChips(ui::Text* plate, double by);
double ShownBet(api::GameObject* betObject);
void Interactable(const ScriptRef<ui::Selectable>& button, bool on);
// Badges are the seat's decoration: a seat without one (a layout that has none) skips it.
void HideBadge(api::Animator* badge);

// A payload list's element: the index error past its end, the null-reference error without a list.
template<class T>
T ListAt(const ScriptRef<ScriptArray>& list, int32_t index)
{
    if (!list)
        RaiseNullReferenceError();
    if (index < 0 || size_t(index) >= ScriptArrayLength(list.Get()))
        RaiseIndexError();
    return list->At<T>(size_t(index));
}
std::string TextAt(const ScriptRef<ScriptArray>& list, int32_t index);
// The winner a winner reply names: the first index with a name and an amount other than 0
// (nothing when there is none).
std::optional<int32_t> FirstWinner(const ScriptRef<ScriptArray>& names, const ScriptRef<ScriptArray>& amounts);
// A list's length, 0 without a list.
size_t Length(const ScriptRef<ScriptArray>& list);
// The length of a list the reply must carry: the null-reference error without it.
size_t RequiredLength(const ScriptRef<ScriptArray>& list);
std::vector<int32_t> Ints(const ScriptRef<ScriptArray>& list);

// The text under an object's first child's first child (the bet node's label).
ui::Text* BetText(api::GameObject* betObject);
// The text on an object's first child (the hand-value labels).
ui::Text* LabelOn(api::GameObject* object);

// The scene's services: a scene without them ends the command with the null-reference error.
template<class T>
T& Service()
{
    T* service = T::GetInstance();
    if (service == nullptr)
        RaiseNullReferenceError();
    return *service;
}
UIManager& Ui();
void PlaySound(int32_t sound);

LocalPlayerInfo* Local();
bool LocalSeated();
void HideLoadingWhenSeated();

// A reply's payload of class T (its classes registered first); a reply of another class is the
// null-reference error.
template<class T>
ScriptRef<T> ReadPayload(const std::string& json, void (*registerClasses)())
{
    registerClasses();
    return roomfamily::ReadPayload<T>(json);
}
template<class T>
ScriptRef<T> Read(const std::string& json)
{
    return ReadPayload<T>(json, &RegisterRoom1PayloadClasses);
}

void LogPlain(const std::string& line);

// A pooled card of the prefab put into the hand with a clean local transform, named with the
// card-name prefix and the hand's active cards (itself included), 40 units apart: the next slot.
api::Transform* SpawnCardInto(api::GameObject* prefab, api::GameObject* hand);
} // namespace Game::roomcontroller1
