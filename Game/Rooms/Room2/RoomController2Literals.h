// The second room's texts: its reply commands (matched exactly, in this order), its requests and
// their keys, the hand category codes and their localisation keys, and the room's fixed names.
// Main thread.
#pragma once

#include <cstdint>

namespace Game::Room2Literals
{
// The 21 reply commands, in the order they are compared.
inline constexpr const char* kCommands[21] = {
    "SeatTaken",    "SeatLeft",     "BetsOpened",     "RoundReset",     "BetTimerStarted", "BetTimerStopped", "InitialDeal",
    "HandArranged", "HandsRevealed", "ActionsClosed", "SeatSettled",    "BankCollected",   "SeatInfoText",    "BetPlaced",
    "SideBetAccepted", "SideBetOffered", "RoomClosed", "RoundNumber", "LeftTable",       "ErrorMessage",    "RoomNotice",
};
inline constexpr int32_t kCommandCount = 21;

// The requests and their keys.
inline constexpr const char kSitRequest[] = "SitRequest";
inline constexpr const char kStandUp[] = "StandUp";
inline constexpr const char kRoomNotice[] = "RoomNotice";
inline constexpr const char kArrangementSubmitted[] = "ArrangementSubmitted";
inline constexpr const char kHandArranged[] = "HandArranged";
inline constexpr const char kKeyName[] = "name";
inline constexpr const char kKeySeat[] = "seat";
inline constexpr const char kKeySession[] = "session";
inline constexpr const char kKeyCards[] = "cards";

// The eleven row category codes and the localisation key of each (the code numbered 3 is its
// own key).
inline constexpr const char* kHandCodes[11] = { "r2_straight_flush", "r2_four", "r2_full_house", "room2_hand_flush", "r2_straight", "r2_three",
                                                "r2_two_pair",       "r2_pair", "r2_high_card",  "r2_royal",         "r2_dragon" };
inline constexpr const char* kHandKeys[11] = { "room2_hand_straight_flush", "room2_hand_four",      "room2_hand_full_house", "room2_hand_flush",
                                               "room2_hand_straight",       "room2_hand_three",     "room2_hand_two_pair",   "room2_hand_pair",
                                               "room2_hand_high_card",      "room2_hand_royal",     "room2_hand_dragon" };
inline constexpr const char kArrangedKey[] = "room2_arranged";
inline constexpr const char kWinKey[] = "room2_win";
inline constexpr const char kLoseKey[] = "room2_lose";
// The side-bets switch's word.
inline constexpr const char kAutoSideBetsKey[] = "room2_auto_side_bets";
inline constexpr const char kThirdOutcomeKey[] = "room2_draw";
inline constexpr const char kErrorKey[] = "room2_error";
inline constexpr const char kLeftTableKey[] = "room2_left_table";
// The scene's captions.
inline constexpr const char kSubmitKey[] = "room2_arrange_submit";
inline constexpr const char kSortRankKey[] = "room2_sort_rank";
inline constexpr const char kSortSuitKey[] = "room2_sort_suit";

// Empty seats in the server's name lists.
inline constexpr const char kEmptySeatA[] = "-";
inline constexpr const char kEmptySeatB[] = "null";
inline constexpr const char kRoundCaption[] = "Round ";
// The seat line's caption: the child of its text's node.
inline constexpr const char kSeatInfoCaptionChild[] = "Caption";
inline constexpr const char kZeroText[] = "0";
inline constexpr const char kNoticeLineEnd[] = "  ";
inline constexpr const char kSitLog[] = " sat down";
inline constexpr const char kStandLog[] = " stood up";
inline constexpr const char kResetLog[] = "RoomController2: table reset";
inline constexpr const char kChatSeparatorA[] = ": ";
inline constexpr const char kChatSeparatorB[] = " in room ";
inline constexpr const char kExitScene[] = "Lobby";
inline constexpr const char kLoadingScene[] = "Loading";
inline constexpr const char kFocusButton[] = "LeaveButton";
// The card faces: rank names by card mod 13, suit names by card div 13, the separator, and the
// banker's face-down card.
inline constexpr const char* kRankNames[13] = { "Ace", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten", "Jack", "Queen", "King" };
inline constexpr const char* kSuitNames[4] = { "Spades", "Hearts", "Clubs", "Diamonds" };
inline constexpr const char kFaceSeparator[] = "_";
inline constexpr const char kHiddenFace[] = "Back";
inline constexpr int32_t kNoCard = 52;

// Animator states and trigger.
inline constexpr const char kDealState[] = "Deal";
inline constexpr const char kRowState[] = "RowShow";
inline constexpr const char kResultState[] = "ResultShow";
// The row-name and result plates' animator controller (a resource), whose two states above fade
// a plate in.
inline constexpr const char kPlateController[] = "Animation/Room2Plates";
// The deal animation's controller (a resource), whose state kDealState plays the shuffle and the
// deal of its card backs to the seats.
inline constexpr const char kDealController[] = "Animation/Room2Deal";
inline constexpr const char kHideTrigger[] = "Hide";

// The tween kit's arrival methods on a seat view.
inline constexpr const char kChipArrivedMethod[] = "DestroyChip";
inline constexpr const char kChipPiledMethod[] = "PlaceChipOnPile";
inline constexpr const char kBubbleAlphaMethod[] = "SetBubbleAlpha";
inline constexpr const char kHideBubbleMethod[] = "StopAndHideBubble";

inline constexpr int32_t kBetPanel = 10;
inline constexpr int32_t kHistoryPanel = 12;
inline constexpr int32_t kClickSound = 1;
inline constexpr int32_t kHandSound = 9;
inline constexpr int32_t kBetSound = 10;
inline constexpr int32_t kMaxSnapshots = 5;
} // namespace Game::Room2Literals

// The rooms' card effects: the two board scenes with a gate, the deal's routine, the card
// sounds' name prefix and the flip's arrival methods.
namespace Game::RoomCardLiterals
{
inline constexpr const char kDealCoroutineName[] = "BoardCardDeal";
inline constexpr const char kCardSoundPrefix[] = "Sound";
inline constexpr const char kFlipInMethod[] = "TurnFaceIn";
inline constexpr const char kSettledMethod[] = "Settle";
inline constexpr float kBoardSlotX[5] = { -380.0f, -190.0f, 0.0f, 190.0f, 380.0f };
} // namespace Game::RoomCardLiterals

// The table buy-in view: its request, keys, texts and button names.
namespace Game::TableBuyInLiterals
{
inline constexpr const char kBuyInCommand[] = "tableBuyIn";
inline constexpr const char kParamBuyInCommand[] = "cmd";
inline constexpr const char kKeyChips[] = "chips";
inline constexpr const char kParamTableId[] = "table";
inline constexpr const char kParamSessionValue[] = "session";
inline constexpr const char kThousandsFormatKey[] = "tablebuyin_thousands";
inline constexpr const char kMillionsFormatKey[] = "tablebuyin_millions";
inline constexpr const char kBuyInMinCaptionKey[] = "tablebuyin_min_caption";
inline constexpr const char kBuyInMaxCaptionKey[] = "tablebuyin_max_caption";
inline constexpr const char kEmptyAmountMessageKey[] = "tablebuyin_empty_amount";
inline constexpr const char kBetLimitMessageKey[] = "tablebuyin_limits";
inline constexpr const char kLoadingTimeoutMessageKey[] = "tablebuyin_timeout";
inline constexpr const char kInfoLineBreak[] = "\n";
inline constexpr const char kWinnerSeparator[] = ": ";
inline constexpr const char kRangeSeparator[] = " - ";
inline constexpr const char kNoTableLogText[] = "TableBuyInView: no table to join";
inline constexpr const char kCancelButtonName[] = "CancelButton";
inline constexpr const char kConfirmButtonName[] = "ConfirmButton";
inline constexpr const char kRoomButtonOpenDialog[] = "OpenDialogButton";
inline constexpr int32_t kPanelId = 1;
inline constexpr float kOverlaySeconds = 5.0f;
} // namespace Game::TableBuyInLiterals
