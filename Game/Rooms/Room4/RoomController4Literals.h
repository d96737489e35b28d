// The fourth room's own command, its requests and their keys, its fixed names, keys, texts and
// numbers (the commands it shares with room 3 are RoomLiterals'). The game server's room-4 answers
// use the same texts. Main thread.
#pragma once

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"

#include <cstdint>

namespace Game::Room4Literals
{
// The room's own command: a seat shows its hand (sent by the local player, answered by the server).
inline constexpr const char kRoomCmdRevealSeatCards[] = "RevealSeatCards";

// The player's requests and their keys.
inline constexpr const char kRoomActSitDown[] = "SitDown";
inline constexpr const char kRoomActLeaveSeat[] = "LeaveSeat";
inline constexpr const char kRoomActBetOption[] = "BetOption";
inline constexpr const char kParamOptionChoice[] = "choice";
inline constexpr const char kParamActingSeat[] = "actingSeat";
inline constexpr const char kParamSessionProperty[] = "session";
inline constexpr const char kParamShowName[] = "showName";

// The chip pool the seats' chips come from and go back to (the older tables' room pool).
inline constexpr const char* kChipPoolName = GameLiterals::TableControllers::PoolTableCards;

// The room's texts and keys.
inline constexpr const char kRoomLabelText[] = "Room 4";
inline constexpr const char kRulesLine1Key[] = "room4_rules_1";
inline constexpr const char kRulesLine2Key[] = "room4_rules_2";
inline constexpr const char kRulesLine3Key[] = "room4_rules_3";
inline constexpr const char kRulesLine4Key[] = "room4_rules_4";
inline constexpr const char kRulesSeparator[] = "\n";
inline constexpr const char kResultLabelKey[] = "room4_result";
inline constexpr const char kNoticeKey[] = "room4_notice";
inline constexpr const char kRoomClosedKey[] = "room4_closed";
inline constexpr const char kToggleLabelName[] = "Label";
// The line break of the room family's one-line texts.
inline constexpr const char* kInfoLineBreak = Room3Literals::kInfoLineBreak;
inline constexpr const char kZeroAmountText[] = "0";
inline constexpr const char kCardImage1Name[] = "CardImage1";
inline constexpr const char kCardImage2Name[] = "CardImage2";
inline constexpr const char kCardPeekTrigger[] = "Peek";
// The room family's menu triggers, profile object and seat-button marker.
inline constexpr const char* kMenuOpenTrigger = Room1Literals::kMenuOpenTrigger;
inline constexpr const char* kMenuCloseTrigger = Room1Literals::kMenuCloseTrigger;
inline constexpr const char* kSeatButtonPrefix = Room1Literals::kSeatMarker;
inline constexpr const char* kProfileObject = Room1Literals::kProfileObject;
// The routed buttons: the room family's seven, then the room command and the three options.
inline constexpr const char* kButtonNames[11] = { Room1Literals::kButtonNames[0], Room1Literals::kButtonNames[1], Room1Literals::kButtonNames[2],
                                                  Room1Literals::kButtonNames[3], Room1Literals::kButtonNames[4], Room1Literals::kButtonNames[5],
                                                  Room1Literals::kButtonNames[6], "RoomCommandButton", "OptionButton1", "OptionButton2",
                                                  "OptionButton3" };
inline constexpr const char* kRoomButtonAvatar = Room1Literals::kButtonNames[3];
inline constexpr const char* kRoomButtonOpenDialog = Room1Literals::kButtonNames[0];
inline constexpr const char kUiChildHidden[] = "RoomHidden";

// Log lines.
inline constexpr const char kSeatLog[] = " takes a seat";
inline constexpr const char kLeaveLog[] = " leaves the seat";
inline constexpr const char kSeatInfoLog[] = "RoomController4: seat information";
inline constexpr const char kSelectedLog[] = "RoomController4: selected ";
inline constexpr const char kOptionLogPrefix[] = "RoomController4: option ";
inline constexpr const char kOptionLogMiddle[] = " of ";
inline constexpr const char kCaptureLogLine[] = "RoomController4: the hand's screen is captured";
inline constexpr const char kRoundOverLog[] = "RoomController4: round over";

// The option toggles' label colour once the player stood up (8-bit channels).
inline constexpr float kOptionLabelColour[3] = { 115.0f / 255.0f, 101.0f / 255.0f, 173.0f / 255.0f };

// Numbers.
inline constexpr int32_t kNoCard = GameLiterals::TableA::kNoCard;
inline constexpr int32_t kClickSound = 1;
inline constexpr int32_t kBetSound = 10;
inline constexpr int32_t kBetPanel = 9;
inline constexpr int32_t kBuyInPanel = 11;
inline constexpr int32_t kCapturePanel = 12;
inline constexpr int32_t kCaptureKeep = 5;
inline constexpr int32_t kNameLength = 8;
inline constexpr int32_t kSessionSetting = 1;
inline constexpr float kCollectSeconds = 0.35f;
inline constexpr float kMarkerSeconds = 0.3f;
inline constexpr float kCaptureDelay = 2.0f;
// The payout popup's captions (text keys): a seat's payout, the dealer seat's collected total.
inline constexpr const char* kPaidCaption = "room4_paid_caption";
inline constexpr const char* kCollectedCaption = "room4_collected_caption";
} // namespace Game::Room4Literals
