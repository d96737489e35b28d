// The steps the card rooms over the older client share (rooms 1 and 3): their requests to the
// active room, the chat fields, the name-routed buttons and seat buttons, the menu, the limit
// texts, the seat refreshes and the table restore's card chain and payout check. Main thread.
#pragma once

#include "ScriptApi/Animation/Animator.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Text.h"

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>


namespace Game
{
struct RoomDialog;
struct SeatView;

namespace roomsteps
{
// An extension reply of the older client: only JSON replies, their command and text handed to
// handle; data that is no JSON object, or any failure of handle, ends with one logged error.
void DispatchJsonReply(const std::any& data, const std::string& format, const std::function<void(const std::string&, const std::string&)>& handle);

// The winner a winner reply names (the first entry with a name and an amount other than 0;
// nothing when none) on the banner's named text child as name, separator, amount; the banner
// then fades through fade (its alpha from 1 to 0) after delay seconds over time seconds.
void ShowWinner(OrvexEngine::GameObject* banner, const char* textChild, const ScriptRef<ScriptArray>& names, const ScriptRef<ScriptArray>& amounts,
                const char* separator, const std::function<void(OrvexEngine::UI::Text*, float)>& fade, float delay, float time);
// One step of the banner's fade: the banner's and the text's alpha; at 0.05 or below the banner's
// tweens stop and it hides.
void FadeBanner(OrvexEngine::GameObject* banner, OrvexEngine::UI::Text* text, float value);
// The banner's line for a new result, fully opaque: the last result's fade left the text at the
// alpha it hid at, and the banner's show restores only the banner's own graphic.
void SetBannerLine(OrvexEngine::UI::Text* text, const std::string& line);

inline constexpr int32_t kEditorPlatform = 0;
inline constexpr int32_t kDesktopPlatform = 2;
// The chat's Return path runs on the desktop player and the editor only.
bool OnDesktop();

// An extension message of the session's extension to the active room, in the JSON format.
void SendExtension(const char* command, const LegacyTable& parameters);
// A bet's parameters: the amount, the side amount when given (null for none), the local player's name and his
// seat number (his number + 1).
LegacyTable BetParameters(double amount, const LegacyValue* sideAmount);
// A room chat line to the active room.
void SendRoomChat(const std::string& text);

std::string FieldText(OrvexEngine::UI::InputField* field);
void ClearField(OrvexEngine::UI::InputField* field);
// Typing goes on at once: the field takes a pointer click and the selection.
void Focus(OrvexEngine::UI::InputField* field);

// The rooms' name-routed buttons: the action number (0 to 6) of a button's name, or nothing.
std::optional<int32_t> ButtonAction(const std::string& name);
// The number a seat button's name carries after the seat marker (every marker taken out);
// nothing when the name has no marker or the rest is no whole number.
std::optional<int32_t> SeatButtonNumber(const std::string& name);

// Runs the named button: the dialog's open, close and two commands, the sound switch, the
// profile's avatar (actions 0 to 6), or sit with a seat button's number; any other name nothing.
void RunNamedButton(const std::string& name, RoomDialog* dialog, const std::function<void()>& toggleSound, const std::function<void(int32_t)>& sit);

// Flips the menu flag and fires the close trigger (it was open) or shows the menu and fires the
// open trigger.
void ToggleMenu(bool& menuOpen, OrvexEngine::Animator* menu);

// The localised format with each "{i}" replaced by argument i.
std::string FormatWith(const std::string& format, const std::vector<std::string>& arguments);
// A bet limit in thousands in the localised one-argument format, as the number's plain text
// ("0.1" for a limit of 100, "2.5" for 2,500, "1000" for a million): no grouping, no rounding.
std::string ThousandsLimitText(const std::string& format, double limit);
// A whole decimal number; anything else (an empty text too) is the format error.
int32_t ParseWhole(const std::string& text);

// Each registered player but the local one whose first option is not set gets his seat's name
// again (cut to 8); then the local player's own seat likewise when he is seated.
void RefreshSeatNames(const std::function<SeatView&(int32_t)>& seatAt);
// The seat's bet stack counts to bet (a zero bet shows "0", hides the stack and clears its chips
// by clearChips), its amount to chips; the registered player of the seat keeps chips as his
// table amount. Empty texts count from "0".
void UpdateSeatStakes(SeatView& seat, int32_t seatIndex, double bet, double chips, const std::function<void()>& clearChips);

// A restored seat's cards from the seven seat-indexed lists (an empty list counts as missing):
// none unless the second card is one (52: no card); then the first and second, and each further
// one while the last placement answered true, up to the first 52. Whether any was placed.
bool PlaceSeatCards(const std::vector<std::vector<int32_t>>& cards, int32_t seat, const std::function<bool(int32_t)>& place);
// Whether the seat's restored total beats the dealer's: both parsed (the index error past the
// list, the format error for no number), the seat's not 52, above the dealer's, the dealer's 21
// or less.
bool OutscoresDealer(const std::vector<std::string>& totals, int32_t dealerSeat, int32_t seat);
} // namespace roomsteps
} // namespace Game
