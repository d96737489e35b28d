// What table A2's handler files share: its seat at a server's seat number (a number outside the
// seats is the runtime's index failure), and the checked show, text and amount steps (a missing
// object is the null-reference failure). Main thread.
#pragma once

#include "Game/Tables/Shared/PotView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct GameObject;
struct Component;
namespace UI
{
struct Text;
}
} // namespace OrvexEngine

class LegacyDataObject;

namespace Game
{
struct SeatView;
struct TableControllerA2;

namespace tablea2
{
SeatView* Seat(const TableControllerA2& table, int32_t number);
// The runtime's index failure (a list position outside the list).
[[noreturn]] void RaiseIndexFailure();
void ShowObject(OrvexEngine::GameObject* object, bool shown);
void ShowComponent(OrvexEngine::Component* component, bool shown);
void WriteText(OrvexEngine::UI::Text* text, const std::string& value);
std::string ReadText(OrvexEngine::UI::Text* text);
// A seat's name at the name's size, kept on one line within its plate (drawn smaller when long).
void WriteSeatName(SeatView* seat, const std::string& name);
// The amount a label shows (an empty label counts as the empty amount).
double ShownAmount(OrvexEngine::UI::Text* text);
// The picture of a server-given address onto the seat's avatar (web addresses only).
void DownloadAvatar(TableControllerA2& table, int32_t seat, const std::string& address);
// The chips under a holder that the table's chip pool has not taken back go back to it.
void ReturnPooledChips(OrvexEngine::GameObject* holder);
// The pot view that shows pot p: the one holding it, else the free view at list index p (which
// takes it); none when that view holds another pot. Past the views is the index failure.
PotView* PotFor(std::vector<ScriptRef<PotView>>& views, int32_t pot);
// The pot views of tables A and A2: one per child of the pot area, in child order, each with its
// "Amount" text and "Chips" holder (else the child's first text, and the child itself), whose
// chips come from the pool named.
void CollectTablePotViews(OrvexEngine::GameObject* area, const char* chipPool, std::vector<ScriptRef<PotView>>& views);
// Each seat's frame is drawn round a taken seat or a free seat's sit button; an empty seat with
// no button (the local player sits) draws none: a bare frame read as a blank, unlabelled plate.
void ShowSeatFrames(TableControllerA2& table);
// A seat's answer ends its turn: a frame in the own or the other turn's look goes back to the
// normal one (the local player's action mark stays). A seat without a frame is passed over.
void EndTurnLook(TableControllerA2& table, int32_t seat);
// Whether the reply holds a value under the key.
bool Has(const LegacyDataObject& data, const std::string& key);
} // namespace tablea2
} // namespace Game
