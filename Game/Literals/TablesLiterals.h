// The tables' shared names (chip pile scenes, chip pools), the local server's balance answer, and
// the tables' exit dialogs and seat commands. Compiled by the game and the local game server's game
// extension, so the sides cannot drift. Header only; any thread.
#pragma once

#include <cstdint>

namespace GameLiterals
{
namespace Tables
{
// ---- Table command payloads: wire keys (the seat and sender keys are shared with the screens'
// own replies) ----
inline constexpr const char kRoomKeyKey[] = "rk";
inline constexpr const char kMessageKey[] = "msg";
inline constexpr const char kSeatKey[] = "seat";
inline constexpr const char kBetAmountKey[] = "amt";
inline constexpr const char kSitSeatKey[] = "sitSeat";
inline constexpr const char kSitAmountKey[] = "sitAmt";
// A chat line's sender goes under the key the screens' player replies read a player's name under:
// one text for a player's name on this wire.
inline constexpr const char kSenderKey[] = "name";
inline constexpr const char kBalanceAmountKey[] = "balance";
inline constexpr const char kBalanceExtraKey[] = "balanceId";
inline constexpr const char kBalanceNoticeKey[] = "notice";
// ---- Reply kinds of the newer client: the command names of its unsolicited replies ----
inline constexpr const char kChatReplyName[] = "ChatLine";
inline constexpr const char kSignInReplyName[] = "WebSignIn";
inline constexpr const char kBalanceReplyName[] = "Balance";
// ---- Bet panel: the zero-amount text and the preset buttons' literals ----
inline constexpr const char kBetZeroAmount[] = "0";
inline constexpr const char kBetPresetMinimum[] = "min";
inline constexpr const char kBetPresetMaximum[] = "max";
inline constexpr const char kBetPresetHalfPot[] = "halfPot";
inline constexpr const char kBetPresetPot[] = "pot";
inline constexpr const char kBetPresetThreeQuarterPot[] = "threeQuarterPot";
inline constexpr const char kBetPresetRoomMultiple[] = "threeStake";
// ---- Chip pile: the scenes that choose a chip pool, the pools, the label ----
inline constexpr const char kChipPileScene1[] = "Table1";
inline constexpr const char kChipPileScene2[] = "Table2";
inline constexpr const char kChipPileScene3[] = "Table3";
inline constexpr const char kChipPileScene4[] = "Table4";
inline constexpr const char kChipPileScene5[] = "Table5";
inline constexpr const char kChipPool1[] = "ChipsA";
inline constexpr const char kChipPool2[] = "ChipsB";
inline constexpr const char kChipPool3[] = "ChipsC";
inline constexpr const char kChipPool4[] = "ChipsD";
inline constexpr const char kChipPoolDefault[] = "Chips";
// The scene whose piles make and destroy their chips, and the one that pools released chips.
inline constexpr const char kChipPileInstantiateScene[] = "Showcase";
inline constexpr const char kChipPileReleaseScene[] = "Table5";
inline constexpr const char kChipPileLabel[] = "Label";
// ---- The local server's balance answer to a sit-down or a bet ----
inline constexpr const char kServerBalanceNotice[] = "balance updated";
} // namespace Tables

// The tables' exit dialogs and seat commands.
namespace TableExits
{
inline constexpr const char kStandUpCommand[] = "standUp";
inline constexpr const char kLeaveCommand[] = "leaveTable";
inline constexpr const char kTableCommand[] = "tableCommand";
inline constexpr const char kKeySeat[] = "seat";
inline constexpr const char kKeySessionKey[] = "sk";
inline constexpr const char kKeyName[] = "name";
inline constexpr const char kKeyToken[] = "tk";
inline constexpr const char kKeyAmountText[] = "bal";
inline constexpr const char kFocusName[] = "ExitFocus";
inline constexpr const char kCloseFocusName[] = "CloseFocus";
inline constexpr const char kButtonTextName[] = "Text";
inline constexpr const char kHintPreferenceKey[] = "exitHintSeen";
inline constexpr const char kNewerLeaveLog[] = "TableExitButtons: leaving table ";
inline constexpr int32_t kLargeFontLanguage = 5;
inline constexpr int32_t kLargeFontSize = 35;
} // namespace TableExits
} // namespace GameLiterals
