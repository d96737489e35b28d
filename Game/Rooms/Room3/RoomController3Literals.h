// The card rooms' shared reply commands (rooms 3 and 4 and the game server agree on them), room
// 3's fixed names, keys and numbers, and the bet panel's. Main thread.
#pragma once

#include "Game/Rooms/Shared/CardRoomsLiterals.h"

#include <cstdint>

namespace Game::RoomLiterals
{
// The reply commands, in the order room 3's handler compares them.
inline constexpr const char kRoomCmdPlayerSeated[] = "PlayerSeated";
inline constexpr const char kRoomCmdPlayerLeftSeat[] = "PlayerLeftSeat";
inline constexpr const char kRoomCmdBetsCommitted[] = "BetsCommitted";
inline constexpr const char kRoomCmdNewRound[] = "NewRound";
inline constexpr const char kRoomCmdBetCountdown[] = "BetCountdown";
inline constexpr const char kRoomCmdWaitCountdown[] = "WaitCountdown";
inline constexpr const char kRoomCmdDealCards[] = "DealCards";
inline constexpr const char kRoomCmdSeatTurn[] = "SeatTurn";
inline constexpr const char kRoomCmdTurnsDone[] = "TurnsDone";
inline constexpr const char kRoomCmdSeatPaid[] = "SeatPaid";
inline constexpr const char kRoomCmdSeatCollected[] = "SeatCollected";
inline constexpr const char kRoomCmdBalances[] = "Balances";
inline constexpr const char kRoomCmdPlayerBet[] = "PlayerBet";
inline constexpr const char kRoomCmdSeatAnimation1[] = "SeatAnimation1";
inline constexpr const char kRoomCmdNextTurn[] = "NextTurn";
inline constexpr const char kRoomCmdCardDealt[] = "CardDealt";
inline constexpr const char kRoomCmdSeatAnimation2[] = "SeatAnimation2";
inline constexpr const char kRoomCmdSeatAnimation4[] = "SeatAnimation4";
inline constexpr const char kRoomCmdSeatAnimation3[] = "SeatAnimation3";
inline constexpr const char kRoomCmdTurnAfterAction[] = "TurnAfterAction";
inline constexpr const char kRoomCmdLeaveRoom[] = "LeaveRoom";
inline constexpr const char kRoomCmdRoundNumber[] = "RoundNumber";
inline constexpr const char kRoomCmdPotTotal[] = "PotTotal";
inline constexpr const char kRoomCmdRoundOver[] = "RoundOver";
inline constexpr const char kRoomCmdWinner[] = "Winner";
inline constexpr const char kRoomCmdNotice[] = "Notice";
inline constexpr const char kRoomCmdRoomClosed[] = "RoomClosed";
inline constexpr const char kRoomCmdInfoText[] = "InfoText";

// The player's requests and their keys.
inline constexpr const char kRoomActPlaceBet[] = "PlaceBet";
inline constexpr const char kParamBetAmount[] = "amount";
inline constexpr const char kParamSideBetAmount[] = "sideAmount";
inline constexpr const char kParamPlayerName[] = "name";
inline constexpr const char kParamSeatNumber[] = "seat";
inline constexpr const char kRoomActSitDown[] = "TakeSeat";
inline constexpr const char kRoomActLeaveSeat[] = "LeaveSeat";
inline constexpr const char kRoomActTurnAction[] = "TurnAction";
inline constexpr const char kParamActingSeat[] = "actingSeat";
inline constexpr const char kParamSessionProperty[] = "session";
} // namespace Game::RoomLiterals

namespace Game::Room3Literals
{
inline constexpr const char kLogPrefix[] = "RoomController3: ";
inline constexpr const char kSeatLog[] = " takes a seat";
inline constexpr const char kSeatLocalLog[] = " compared with the local player ";
inline constexpr const char kLeaveLog[] = " leaves the seat";
inline constexpr const char kBetPanelLog[] = "RoomController3: bet panel shown ";
inline constexpr const char kRoundOverLog[] = "RoomController3: round over";
inline constexpr const char kSeatAnimShowTrigger[] = "Show";
inline constexpr const char kSeatAnimHideTrigger[] = "Hide";
inline constexpr const char kRoundTextPrefix[] = "Round ";
inline constexpr const char kWinnerSeparator[] = "  +";
inline constexpr const char kWinnerTextChild[] = "WinnerText";
inline constexpr const char kInfoLineBreak[] = "  ";
inline constexpr const char kCountdownKey[] = "room3_countdown";
inline constexpr const char kNoticeKey[] = "room3_notice";
inline constexpr const char kRoomClosedKey[] = "room3_closed";
inline constexpr const char kLobbySceneName[] = "Lobby";
inline constexpr const char kRoomExitSceneName[] = "Loading";
// The kind-4 rooms this room plays over the older client: their names begin so (the lobby's
// join writes a name's first letter capital, the rest lower case); and the room's scene.
inline constexpr const char kRoomNamePrefix[] = "Dealer room";
inline constexpr const char kSceneName[] = "CardRoom3";
inline constexpr const char kRoomButtonOpenDialog[] = "DialogButton";
inline constexpr const char kUiChildHidden[] = "RoomHidden";
inline constexpr int32_t kTurnSound = 9;
inline constexpr int32_t kBetSound = 10;
inline constexpr float kAnimatorHideSeconds = 0.75f;
inline constexpr float kPopupSeconds = 3.0f;
inline constexpr float kCollectSeconds = 0.35f;
inline constexpr float kWinnerDelay = 4.0f;
inline constexpr float kWinnerTime = 1.0f;

// The bet panel's chip templates (prefix, value in thousands, suffix) and its message.
inline constexpr const char kChipNamePrefix[] = "Chip";
inline constexpr const char kChipNameSuffix[] = "K";
inline constexpr const char kBetLimitMessageKey[] = "room3_bet_limits";
inline constexpr const char kZeroAmountText[] = "0";
inline constexpr const char kNoAreaLog[] = "RoomBetPanel: no bet area is selected";
// The side pile's figure: the side amount stacked so far, captioned ({0}).
inline constexpr const char kSideFigureKey[] = "room3_side_bet";
// The caption of a seat's side stack, before its figure ("Pair 1,000").
inline constexpr const char kSideStackCaptionKey[] = "room3_side_stack";
inline constexpr float kChipRise = 5.0f;

// The table restore: the bust marker of a seat, the history lines' end, the placed cards' name
// prefix, the limit texts' keys (in thousands); the card code of no card.
inline constexpr const char kSeatBustMarker[] = "bust";
inline constexpr const char kHistoryLineEnd[] = "\n";
inline constexpr const char kCardObjectPrefix[] = "Card";
inline constexpr const char kMinBetKey[] = "room3_min_bet";
inline constexpr const char kMaxBetKey[] = "room3_max_bet";
inline constexpr int32_t kNoCard = 52;
inline constexpr int32_t kClickSound = 1;
// The session property the leave request carries.
inline constexpr int32_t kSessionSetting = 1;
} // namespace Game::Room3Literals

namespace Game::BetViewLiterals
{
// The scenes the bet amount view tells apart by name (rooms 3, 4, 2, 1 and 5: the names the rooms'
// scenes bear, so rooms 1, 5 and 2 take theirs from the lobby's card rooms), the limit message's
// thousands suffix, the newer client's bet request (its kind, name and keys) and the view's log
// line.
inline constexpr const char* kBetSceneA = Room3Literals::kSceneName;
inline constexpr const char kBetSceneB[] = "CardRoom4";
inline constexpr const char* kBetSceneC = GameLiterals::CardRooms::kRooms[2].scene;
inline constexpr const char* kBetSceneD = GameLiterals::CardRooms::kRooms[0].scene;
inline constexpr const char* kBetSceneE = GameLiterals::CardRooms::kRooms[1].scene;
inline constexpr const char kThousandsSuffix[] = "K";
inline constexpr int32_t kNewerBetKind = 4;
inline constexpr const char kNewerBetCommand[] = "R1Bet";
inline constexpr const char kNewerBetAmountKey[] = "amount";
inline constexpr const char kNewerBetSeatKey[] = "seat";
inline constexpr const char kKeyLog[] = "BetAmountView: key on ";
} // namespace Game::BetViewLiterals

namespace Game::AmountPanelLiterals
{
// The amount pop-up's send: its command and keys; the scene the panel closer returns to.
inline constexpr const char kRoomCmdSendAmount[] = "SendAmount";
inline constexpr const char kSendKeyPartyA[] = "partyA";
inline constexpr const char kSendKeyPartyB[] = "partyB";
inline constexpr const char kSendKeyAmount[] = "amount";
inline constexpr const char kReturnSceneName[] = "Lobby";
inline constexpr int32_t kClickSound = 1;
} // namespace Game::AmountPanelLiterals
