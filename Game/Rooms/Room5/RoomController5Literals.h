// The fifth room's table: the texts it shares with the older game server (commands, keys), the
// localisation keys of its labels, its pool and animator names, and its log lines.
#pragma once

#include "Game/Literals/OlderTablesLiterals.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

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
// The seat command that takes a seat at the table.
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

// Keys of table commands read as fields (the table-command reader's fuzz target probes them).
inline constexpr const char kKeyPlayer[] = "p";      // one-based player number
inline constexpr const char kKeyCall[] = "call";
inline constexpr const char kKeyMinRaise[] = "min";
inline constexpr const char kKeyMaxRaise[] = "max";
inline constexpr const char kKeyPotIndex[] = "i";
inline constexpr const char kKeyAmount[] = "amt";

// The table pool (chips and cards), the card slots' default names, the suffix of cut names.
inline constexpr const char* kTablePool = TableControllers::PoolTableCards;
inline constexpr const char* kCardNames[4] = { "Card0", "Card1", "Card2", "Card3" };
inline constexpr const char kTruncateSuffix[] = "..";
inline constexpr const char kZeroAmount[] = "0";
// The object selected on a keyboard after a player's info view opens: the close button of the
// seat info popup the scene places.
inline constexpr const char* kInfoFocusName = TableControllers::ChildFocusTargetA;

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

// The server's replies to the table: their commands, compared in this order.
inline constexpr const char* kReplyCommands[] = {
    "SeatTaken",     "SeatLeft",      "RoomClosed",      "RoundNumber",     "BalanceChanged", "RoundStarted",    "RoundReset",
    "TableCleared",  "BetsOpened",    "InitialDeal",     "FinalDeal",       "PotCollected",   "BetBadgeShown",   "BetPlaced",
    "CallBadgeShown", "CallPlaced",   "CheckBadgeShown", "CheckBadgeEcho",  "CheckPlaced",    "FoldBadgeShown",  "FoldPlaced",
    "AllInBadgeShown", "AllInPlaced", "WinnerShown",     "Showdown",        "RoomNotice",
};
inline constexpr int32_t kReplyCommandCount = int32_t(sizeof(kReplyCommands) / sizeof(kReplyCommands[0]));
inline constexpr const char* kSeatTakenReply = kReplyCommands[0];
inline constexpr const char* kBetsOpenedReply = kReplyCommands[8];
inline constexpr const char* kInitialDealReply = kReplyCommands[9];
// The action labels' keys (the action commands' texts and the all-in key), prefixes and suffix.
inline constexpr const char kBetLabelKey[] = "BetPlaced";
inline constexpr const char kCallLabelKey[] = "CallPlaced";
inline constexpr const char kCheckLabelKey[] = "CheckPlaced";
inline constexpr const char kFoldLabelKey[] = "FoldPlaced";
inline constexpr const char kAllInActionKey[] = "room5_allin";
inline constexpr const char kBetLabelPrefix[] = "+ ";
inline constexpr const char kActionLabelPrefix[] = "";
inline constexpr const char kActionLabelSuffix[] = "";
// The round caption, the local bet note's key and separator, the winner's separator, the fold
// status of a showdown, the card code that is no card, a notice's line end.
inline constexpr const char kRoundCaption[] = "Round ";
inline constexpr const char kLocalBetKey[] = "room5_your_bet";
// The captions under a hand's two values: the points of its first two cards (its front) and of
// the rest (its back).
inline constexpr const char kFrontValueCaptionKey[] = "room5_front_caption";
inline constexpr const char kBackValueCaptionKey[] = "room5_back_caption";
// The word after a pot's figure ("150 pot").
inline constexpr const char kPotCaptionKey[] = "room5_pot_caption";
inline constexpr const char kLocalBetSeparator[] = ": ";
inline constexpr const char kWinnerSeparator[] = "  +";
inline constexpr const char kWinnerTextChild[] = "WinnerText";
inline constexpr const char kFoldStatus[] = "fold";
inline constexpr int32_t kNoCardCode = 28;
inline constexpr const char kNoticeLineEnd[] = " ";
inline constexpr const char kBadgeTrigger[] = "Play";
// Where a closed room leads: the scene after the loading scene, and the loading scene.
inline constexpr const char kClosedRoomNextScene[] = "Lobby";
inline constexpr const char kClosedRoomLoadingScene[] = "Loading";
// The button selected under the navigation root after the local player stood up.
inline constexpr const char kStandUpFocusButton[] = "SitButton";
inline constexpr int32_t kChipSound = 10;
inline constexpr int32_t kFoldSound = 8;
// Log lines of the replies.
inline constexpr const char kReplyLog[] = "RoomController5: reply ";
inline constexpr const char kActionLog[] = "RoomController5: call base ";
inline constexpr const char kSeatTakenLog[] = " took a seat";
inline constexpr const char kSeatLeftLog[] = " left the seat";
inline constexpr const char kBetsOpenedLog[] = "RoomController5: bets opened";
inline constexpr const char kCallLog[] = "RoomController5: call by ";
inline constexpr const char kCheckLog[] = "RoomController5: check by ";
inline constexpr const char kShownBetLog[] = " shows ";
inline constexpr const char kFoldLog[] = "RoomController5: fold by ";
inline constexpr const char kAllInLog[] = "RoomController5: all in by ";

// The buy-in panel: the seat request's amount key (the seat and name keys are the seat commands'),
// its localisation keys, its log line, and the buttons named for the navigation keys.
inline constexpr const char kKeyBuyInAmount[] = "amount";
inline constexpr const char kBuyInEmptyKey[] = "room5_buyin_empty";
inline constexpr const char kBuyInRangeKey[] = "room5_buyin_range";
inline constexpr const char kBuyInTimeoutKey[] = "room5_buyin_timeout";
inline constexpr const char kBuyInNoSeatLog[] = "Room5BuyInPanel: no seat chosen";
inline constexpr const char kBuyInConfirmButton[] = "BuyInConfirm";
inline constexpr const char kBuyInCloseButton[] = "BuyInClose";
inline constexpr const char kBuyInCancelFocus[] = "SitButton";
inline constexpr float kBuyInTimeoutSeconds = 5.0f;

// The requests of the table's lifecycle: the room notice (answered with the notice reply) and the
// pre-selected action (its kind: 1 to 3 for the first to third toggle, 0 for none), the child of
// a toggle that shows its amount; the room message's log line.
inline constexpr const char kRoomNoticeRequest[] = "RoomNotice";
inline constexpr const char kAutoActionRequest[] = "autoAction";
inline constexpr const char kKeyAutoAction[] = "kind";
inline constexpr const char kAutoActionAmountChild[] = "Amount";
inline constexpr const char kRoomMessageLogFrom[] = " from ";
inline constexpr const char kRoomMessageLogRoom[] = " in room ";

// The table's opening: the players' status texts the restore labels (the action commands' own
// texts, the bet's, and the showdown's fold status), the legend's four keys and its separator, the caption, and the turn's
// seconds without a room state.
inline constexpr const char kBetStatus[] = "bet";
inline constexpr const char* kAllInStatus = kExtraActionCommand;
inline constexpr const char* kCallStatus = kCallCommand;
inline constexpr const char* kCheckStatus = kCheckCommand;
inline constexpr const char* kLegendKeys[4] = { "room5_legend_bet", "room5_legend_call", "room5_legend_check", "room5_legend_fold" };
inline constexpr const char kLegendSeparator[] = "  ·  ";
inline constexpr const char kCaption[] = "Six seats · three cards, then four";
// The caption as the room lays it in the strip left of the top seat, too narrow for it on one
// line: the seats on the first line, the cards on the second, broken after the separator rather
// than wherever the strip ends ("three cards," left over "then four").
inline constexpr const char kCaptionLines[] = "Six seats ·\nthree cards, then four";
static_assert(
    [] {
        const std::string_view caption = kCaption, lines = kCaptionLines;
        if (caption.size() != lines.size())
            return false;
        for (size_t i = 0; i < caption.size(); ++i)
            if (caption[i] != lines[i] && !(caption[i] == ' ' && lines[i] == '\n'))
                return false;
        return true;
    }(),
    "the laid caption is the caption with a line break for a space");
inline constexpr float kDefaultTurnSeconds = 14.0f;
} // namespace FifthRoom
} // namespace GameLiterals
