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
// The cards the room lays itself are named like the card dealer's laid cards (its placed-card
// prefix and number), so that the dealer's face-down card has one name whichever laid it.
inline constexpr const char kCardNamePrefix[] = "Placed";
inline constexpr const char kBannerTextChild[] = "WinnerText";
inline constexpr const char kWinnerSeparator[] = "  +";
inline constexpr const char kRoundCaption[] = "Round ";
// The round line's caption beside it (its text's child): shown while the line is a bare number.
inline constexpr const char kRoundLineCaption[] = "Caption";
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
// The dealer's face-down card, named by its place in the dealer's hand as the card dealer's
// opening deal and the room snapshot (the newer client) name a laid card. The older client's
// deal lays it first (the dealer shows its second card); the newer client's lays the one card it
// is sent first and the face-down card second.
inline constexpr const char kHiddenCardName[] = "Placed1";
inline constexpr const char kHiddenCardNameNewer[] = "Placed2";
// The dialog's button selected when a navigated player stands up.
inline constexpr const char kDialogFocusButton[] = "LeaveButton";
inline constexpr const char kInitialDealLog[] = "RoomController1: initial cards ";

// Entering the room.
inline constexpr const char kSnapshotTimeoutKey[] = "room1_snapshot_timeout";
inline constexpr const char kMinBetKey[] = "room1_min_bet";
inline constexpr const char kMaxBetKey[] = "room1_max_bet";
inline constexpr const char kInfoLineEnd[] = "\n";
// A hand value shown as none, and the result text of a bust hand.
inline constexpr const char kEmptyValueA[] = "";
inline constexpr const char kEmptyValueB[] = "0";
inline constexpr const char kBustText[] = "bust";
inline constexpr float kSnapshotSeconds = 15.0f;

// The player's input: the menu triggers, the sound slots' texts, the routed buttons (by index),
// the profile object, the seat buttons' marker.
inline constexpr const char kMenuOpenTrigger[] = "Open";
inline constexpr const char kMenuCloseTrigger[] = "Close";
inline constexpr const char* kButtonNames[7] = { "DialogButton", "SoundButton", "MenuSpacer", "ProfileButton",
                                                 "DialogCloseButton", "DialogFirstButton", "DialogSecondButton" };
inline constexpr const char kProfileObject[] = "ProfileView";
inline constexpr const char kSeatMarker[] = "SeatButton";
inline constexpr int32_t kClickSound = 1;

// The older client's requests of the room: the sit command and its keys, the seat request and
// the three actions with texts of their own (A, B and double down reuse their reply texts).
namespace Requests
{
inline constexpr const char kSitDown[] = "SitDown";
inline constexpr const char kSeatRequest[] = "SeatRequest";
inline constexpr const char kActionC[] = "ActionC";
inline constexpr const char kActionD[] = "ActionD";
inline constexpr const char kActionE[] = "ActionE";
inline constexpr const char kKeyName[] = "name";
inline constexpr const char kKeySeatNumber[] = "seat";
} // namespace Requests

// The newer client's request kinds of the room.
namespace RequestKinds
{
inline constexpr int32_t kSitDown = 0;
inline constexpr int32_t kActionB = 1;
inline constexpr int32_t kChat = 3;
inline constexpr int32_t kActionA = 5;
inline constexpr int32_t kActionC = 6;
inline constexpr int32_t kDoubleDown = 7;
inline constexpr int32_t kActionE = 8;
inline constexpr int32_t kActionD = 9;
// The request kinds' names on the wire, by kind (the kinds the room does not send have none).
inline constexpr const char* kNames[10] = { "R1SitDown", "R1ActionB", nullptr,   "R1Chat",       nullptr,
                                            "R1ActionA", "R1ActionC", "R1DoubleDown", "R1ActionE", "R1ActionD" };
} // namespace RequestKinds

// The newer client's message kinds of the room (the login flow's reply-table keys), by kind.
// Kept here with the keys: the local game server answers with them without the game's library.
inline constexpr int32_t kMessageKindCount = 21;
inline constexpr const char* kMessageKinds[kMessageKindCount] = {
    "R1CardLogged", "R1ServerError", "R1CardDealt",   "R1Insurance",    "R1PlayerList",  "R1PlayerSeated", "R1HandSplit",
    "R1ActionAck",  "R1SeatCleared", "R1RoomState",   "R1DealerCard",   "R1BetTimerStop", "R1BetPlaced",   "R1RoundStart",
    "R1InitialCards", "R1DoubleDown", "R1BetTimerStart", "R1SettledA",  "R1SettledB",    "R1WaitList",     "R1SeatList",
};

// The newer client's payload keys of the room's messages.
namespace Keys
{
inline constexpr const char kSeat[] = "seat";
inline constexpr const char kCard[] = "card";
inline constexpr const char kHandValue[] = "value";
inline constexpr const char kHandIndex[] = "hand";
inline constexpr const char kTurnSeat[] = "turn";
inline constexpr const char kErrorCode[] = "code";
inline constexpr const char kSplitCard[] = "splitCard";
inline constexpr const char kSplitValue[] = "splitValue";
inline constexpr const char kChips[] = "chips";
inline constexpr const char kInsurance[] = "insurance";
inline constexpr const char kListA[] = "listA";
inline constexpr const char kListB[] = "listB";
inline constexpr const char kPlayerName[] = "name";
inline constexpr const char kNames[] = "names";
inline constexpr const char kHandValues[] = "values";
inline constexpr const char kSplitValues[] = "splitValues";
inline constexpr const char kSeconds[] = "seconds";
inline constexpr const char kBet[] = "bet";
inline constexpr const char kRound[] = "round";
inline constexpr const char kDealerAmount[] = "dealerAmount";
inline constexpr const char kWin[] = "win";
inline constexpr const char kResult[] = "result";
inline constexpr const char kThirdLimit[] = "limit";
inline constexpr const char kBuyIn[] = "buyIn";
inline constexpr const char kMinBet[] = "minBet";
inline constexpr const char kMaxBet[] = "maxBet";
inline constexpr const char kChatText[] = "text";
inline constexpr const char kPlayer[] = "player";
inline constexpr const char kFurther[] = "extra";
} // namespace Keys
} // namespace Game::Room1Literals
