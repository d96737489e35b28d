// The fifth room's table: the texts it shares with the older game server (commands, keys), the
// localisation keys of its labels, its pool and animator names, and its log lines.
#pragma once

#include "Game/Literals/GameLiterals.h"

#include <cstdint>

namespace GameLiterals
{
namespace FifthRoom
{
// The four action commands (seat key and session key, JSON format). The check and call commands
// are also the localisation keys of the check/call button's label.
inline constexpr const char kCheckCommand[] = "check";
inline constexpr const char kCallCommand[] = "call";
inline constexpr const char kExtraActionCommand[] = "allIn";
inline constexpr const char kFoldCommand[] = "fold";
inline constexpr const char kAllInLabelKey[] = "allin";
// The seat command that takes a seat at the table (the server answers with a turn for it).
inline constexpr const char kSitCommand[] = "sitDown";

// The bet panel's room command: the seat form (its zone) and the token form.
inline constexpr const char kSeatFormZone[] = "seatZone";
inline constexpr const char kSeatFormBetCommand[] = "seatBet";
inline constexpr const char kTokenFormBetCommand[] = "raise";
inline constexpr const char kKeyAmountSeatForm[] = "amt";
inline constexpr const char kKeyAmountTokenForm[] = "bet";
inline constexpr const char kKeyCommand[] = "c";
inline constexpr const char kKeyFlag[] = "f";
inline constexpr const char kFlagValue[] = "1";

// The server's commands to the table: the reply command key's values, and their fields.
inline constexpr const char kRoundStartCommand[] = "roundStart";
inline constexpr const char kTableClearCommand[] = "tableClear";
inline constexpr const char kTurnCommand[] = "turn";
inline constexpr const char kActedCommand[] = "acted";
inline constexpr const char kPotCommand[] = "pot";
inline constexpr const char kLeaveHandCommand[] = "muck";
inline constexpr const char kHandEndCommand[] = "handEnd";
inline constexpr const char kArriveCommand[] = "arrive"; // a player took a seat: p, name
inline constexpr const char kKeyPlayer[] = "p";      // one-based player number
inline constexpr const char kKeyCall[] = "call";
inline constexpr const char kKeyMinRaise[] = "min";
inline constexpr const char kKeyMaxRaise[] = "max";
inline constexpr const char kKeyChips[] = "chips";
inline constexpr const char kKeyPotIndex[] = "i";    // 0 to the last pot view
inline constexpr const char kKeyAmount[] = "amt";
inline constexpr const char kKeyBanner[] = "text";
inline constexpr const char kKeyTurnTime[] = "tt";
inline constexpr const char kKeyName[] = "name";

// The table pool (chips and cards), the card slots' default names, the suffix of cut names.
inline constexpr const char* kTablePool = TableControllers::PoolTableCards;
inline constexpr const char* kCardNames[4] = { "Card0", "Card1", "Card2", "Card3" };
inline constexpr const char kTruncateSuffix[] = "..";
inline constexpr const char kZeroAmount[] = "0";
// The object selected on a keyboard after a player's info view opens.
inline constexpr const char kInfoFocusName[] = "SeatInfoClose";

// Animator states and triggers.
inline constexpr const char kPressState[] = "Pressed";
inline constexpr const char kPressTrigger[] = "Press";
inline constexpr const char kMenuOpenTrigger[] = "Open";
inline constexpr const char kMenuCloseTrigger[] = "Close";

// Panels opened by the table.
inline constexpr int32_t kBuyInPanel = 8;
inline constexpr int32_t kCapturesPanel = 12;
inline constexpr int32_t kCaptureHistory = 5;
inline constexpr int32_t kTurnSound = 9;
inline constexpr int32_t kHandEndSound = 7;

// Log lines.
inline constexpr const char kFirstDecisionAmountsLog[] = "RoomController5: call ";
inline constexpr const char kFirstDecisionChipsLog[] = " chips ";
inline constexpr const char kFirstDecisionLabelLog[] = "RoomController5: label ";
inline constexpr const char kAllInWarningLog[] = "RoomController5: the call takes all chips: ";
inline constexpr const char kCanRaiseLog[] = "RoomController5: raise limits ";
inline constexpr const char kNobodyToRaiseLog[] = "RoomController5: nobody left to raise against";
inline constexpr const char kRaiseAllowedLog[] = "RoomController5: raise allowed";
inline constexpr const char kPreActionLog[] = "RoomController5: the local player's turn";
inline constexpr const char kPreActionFoldLog[] = "RoomController5: pre-selected fold";
inline constexpr const char kPreActionCheckLog[] = "RoomController5: pre-selected check";
inline constexpr const char kPreActionCallLog[] = "RoomController5: pre-selected call";
inline constexpr const char kTurnLog[] = "RoomController5: turn of ";
inline constexpr const char kRoundResetLog[] = "RoomController5: round reset";
inline constexpr const char kSeatInfoLog[] = "RoomController5: seat info ";
inline constexpr const char kCaptureLog[] = "RoomController5: capture";
inline constexpr const char kBadCommandLog[] = "RoomController5: ignored server command ";
} // namespace FifthRoom
} // namespace GameLiterals
