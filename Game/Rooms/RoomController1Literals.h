// The first room's texts: its reply commands (matched exactly, in this order), the room's fixed
// names and its localisation keys. Main thread.
#pragma once

#include <cstdint>

namespace Game::Room1Literals
{
// The 28 reply commands, in the order they are compared.
inline constexpr const char* kCommands[28] = {
    "SeatTaken",    "SeatLeft",     "BetsOpened",    "RoundReset",    "BetTimerStarted", "BetTimerStopped", "InitialDeal",
    "BankerCardShown", "ActionsClosed", "SeatSettled", "BankCollected", "SeatInfoText",  "BetPlaced",       "ActionShownA",
    "TurnChanged",  "CardDealt",    "ActionShownB",  "ActionAckB",    "ActionShownC",    "DoubledDown",     "InsuranceTaken",
    "RoomClosed",   "RoundNumber",  "BalanceChanged", "TableCleared", "WinnerShown",     "ErrorMessage",    "LeftTable",
};
inline constexpr int32_t kCommandCount = 28;

inline constexpr const char kBadgeTrigger[] = "Play";
inline constexpr const char kCardObjectName[] = "Card";
inline constexpr const char kCardNamePrefix[] = "HandCard";
inline constexpr const char kBannerTextChild[] = "WinnerText";
inline constexpr const char kWinnerSeparator[] = "  +";
inline constexpr const char kRoundCaption[] = "Round ";
inline constexpr const char kZeroText[] = "0";
inline constexpr const char kErrorKey[] = "room1_error";
inline constexpr const char kLeftTableKey[] = "room1_left_table";
inline constexpr const char kCountdownKey[] = "room1_countdown";
inline constexpr const char kExitScene[] = "Lobby";
inline constexpr const char kLoadingScene[] = "Loading";
// ShowServerError: the keys of codes 301 to 303, the general key, the fixed texts of 305 and 306.
inline constexpr const char* kErrorKeys[3] = { "room1_error_301", "room1_error_302", "room1_error_303" };
inline constexpr const char kGeneralErrorKey[] = "room1_error";
inline constexpr const char kError305[] = "The table is closing.";
inline constexpr const char kError306[] = "The table is full.";
// SeatPlayer's log line: name, first text, name, second text, the local player's name.
inline constexpr const char kSeatLogFirst[] = " sat down; ";
inline constexpr const char kSeatLogSecond[] = " compared with the local player ";
inline constexpr const char kLeaveLog[] = " left the table";
inline constexpr const char kResetLog[] = "RoomController1: table reset";
inline constexpr const char kDealLog[] = "RoomController1: card dealt";
// ShowChatMessage's log line: message, separator, sender.
inline constexpr const char kChatLogSeparator[] = " from ";
// A notice's line ends are shown as this.
inline constexpr const char kNoticeLineEnd[] = "  ";
inline constexpr float kDealerSettleRise = 150.0f;
inline constexpr float kDealerSettleSeconds = 0.75f;
inline constexpr int32_t kBetPanel = 9;
inline constexpr int32_t kTurnSound = 9;
inline constexpr int32_t kBetSound = 10;
inline constexpr float kBadgeSeconds = 0.75f;
inline constexpr float kResultSeconds = 3.0f;
inline constexpr float kBankTweenSeconds = 0.35f;
} // namespace Game::Room1Literals
