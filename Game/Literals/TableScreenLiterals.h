// The first table screen (newer game server): its commands, keys and texts, and its presenter's
// view events, requests, pre-actions and hand texts. Compiled by the game and the local game
// server's game extension, so the sides cannot drift. Header only; any thread.
#pragma once

#include <cstdint>

namespace GameLiterals
{
// ---- The first table screen (newer game server): commands, keys, texts ------------------------
namespace TableScreen
{
// Commands, in the reply dispatcher's order (index 0-25), then the keep-alive.
inline constexpr const char kCmdTableState[] = "table.state";
inline constexpr const char kCmdGetBalance[] = "table.balance";
inline constexpr const char kCmdSitDown[] = "table.sit";
inline constexpr const char kCmdStandUp[] = "table.stand";
inline constexpr const char kCmdPlayerChips[] = "table.chips";
inline constexpr const char kCmdRebuyOffer[] = "table.rebuyOffer";
inline constexpr const char kCmdRebuy[] = "table.rebuy";
inline constexpr const char kCmdClearTable[] = "table.clear";
inline constexpr const char kCmdHandStart[] = "table.handStart";
inline constexpr const char kCmdPlayerAction[] = "table.action";
inline constexpr const char kCmdTurnStart[] = "table.turn";
inline constexpr const char kCmdCollectPots[] = "table.pots";
inline constexpr const char kCmdBoardCards[] = "table.board";
inline constexpr const char kCmdSeatCards[] = "table.seatCards";
inline constexpr const char kCmdActionOptions[] = "table.options";
inline constexpr const char kCmdHandResult[] = "table.result";
inline constexpr const char kCmdBestHand[] = "table.bestHand";
inline constexpr const char kCmdAutoRebuy[] = "table.autoRebuy";
inline constexpr const char kCmdAutoRebuyState[] = "table.autoRebuyState";
inline constexpr const char kCmdNoticeA[] = "table.noticeA";
inline constexpr const char kCmdNoticeB[] = "table.noticeB";
inline constexpr const char kCmdChat[] = "table.chat";
inline constexpr const char kCmdTickerText[] = "table.ticker";
inline constexpr const char kCmdDealerSeat[] = "table.dealer";
inline constexpr const char kCmdSticker[] = "table.sticker";
inline constexpr const char kCmdSitBack[] = "table.sitBack";
inline constexpr const char kCmdKeepAlive[] = "table.keepAlive";
inline constexpr const char kCmdTopUp[] = "table.topUp";
// The reply envelope.
inline constexpr const char kKeyStatus[] = "status";
inline constexpr const char kKeyMessage[] = "message";
inline constexpr const char kKeyData[] = "data";
// Request and reply keys.
inline constexpr const char kKeyEnabled[] = "enabled";
inline constexpr const char kKeyAmount[] = "amount";
inline constexpr const char kKeyAction[] = "action";
inline constexpr const char kKeyActionAmount[] = "actionAmount";
inline constexpr const char kKeyChips[] = "chips";
inline constexpr const char kKeySeat[] = "seat";
inline constexpr const char kKeySticker[] = "sticker";
inline constexpr const char kKeyChatText[] = "text";
inline constexpr const char kKeyBalance[] = "balance";
inline constexpr const char kKeyUserName[] = "userName";
inline constexpr const char kKeyDisplayName[] = "displayName";
inline constexpr const char kKeyAvatar[] = "avatar";
inline constexpr const char kKeyPlayerName[] = "playerName";
inline constexpr const char kKeyRebuySeconds[] = "rebuySeconds";
inline constexpr const char kKeyHandNumber[] = "handNumber";
inline constexpr const char kKeyPots[] = "pots";
inline constexpr const char kKeyBoardCards[] = "board";
inline constexpr const char kKeyCards[] = "cards";
inline constexpr const char kKeyOptionType[] = "option";
inline constexpr const char kKeyRaiseMin[] = "raiseMin";
inline constexpr const char kKeyRaiseMax[] = "raiseMax";
inline constexpr const char kKeyHandRank[] = "handRank";
inline constexpr const char kKeyBestCards[] = "bestCards";
inline constexpr const char kKeyTickerText[] = "ticker";
inline constexpr const char kKeyNewDealerSeat[] = "dealerSeat";
inline constexpr const char kKeyTableName[] = "tableName";
inline constexpr const char kKeyTurnSeconds[] = "turnSeconds";
inline constexpr const char kKeySeatCount[] = "seatCount";
inline constexpr const char kKeyMinBuyIn[] = "minBuyIn";
inline constexpr const char kKeyMaxBuyIn[] = "maxBuyIn";
inline constexpr const char kKeyTitleValueA[] = "titleA";
inline constexpr const char kKeyTitleValueB[] = "titleB";
inline constexpr const char kKeyTitleValueC[] = "titleC";
inline constexpr const char kKeyDealerSeat[] = "dealer";
inline constexpr const char kKeyPlayers[] = "players";
inline constexpr const char kKeyBet[] = "bet";
inline constexpr const char kKeyPot[] = "pot";
inline constexpr const char kKeyPotAmount[] = "potAmount";
inline constexpr const char kTextWinners[] = "winners";
inline constexpr const char kKeyShownHands[] = "shown";
inline constexpr const char kKeyReturned[] = "returned";
inline constexpr const char kKeyWinAmount[] = "won";
inline constexpr const char kKeyWinChips[] = "winChips";
// The snapshot's two nested objects whose numbers the screen does not use.
inline constexpr const char kKeyLimits[] = "limits";
inline constexpr const char kKeyBlinds[] = "blinds";
// Action values of the player-action request.
inline constexpr const char kActionCall[] = "call";
inline constexpr const char kActionRaise[] = "raise";
inline constexpr const char kActionFold[] = "fold";
// Localisation keys.
inline constexpr const char kLocConnectionLost[] = "table_connection_lost";
inline constexpr const char kLocSitError4[] = "table_sit_error_4";
inline constexpr const char kLocError400[] = "table_error_400";
inline constexpr const char kLocSitError500[] = "table_sit_error_500";
inline constexpr const char kLocSitError501[] = "table_sit_error_501";
inline constexpr const char kLocSitError502[] = "table_sit_error_502";
inline constexpr const char kLocSitErrorOther[] = "table_sit_error_other";
inline constexpr const char kLocStandError500[] = "table_stand_error_500";
inline constexpr const char kLocStandErrorOther[] = "table_stand_error_other";
inline constexpr const char kLocRebuyFailed[] = "table_rebuy_failed";
// The keep-alive, invoked by name every 60 s, and the leave wait.
inline constexpr const char kInvokeKeepAlive[] = "KeepAlive";
inline constexpr float kKeepAliveSeconds = 60.0f;
inline constexpr float kLeaveTimeoutSeconds = 15.0f;
// The title: table name (upper case), three title values, minimum and maximum buy-in. The third
// value ({3}) comes with its separator, and not at all when it is 0 (a table without an ante).
inline constexpr const char kFmtTableTitle[] = "{0}  {1}/{2}{3}  {4}-{5}";
inline constexpr const char kTitleValueSeparator[] = "/";
// The compact amount units (thousand, million, milliard).
inline constexpr const char kUnitThousand[] = "K";
inline constexpr const char kUnitMillion[] = "M";
inline constexpr const char kUnitMilliard[] = "B";
// Log texts.
inline constexpr const char kUnknownCommandFormat[] = "TableNetView: unknown command {0}: {1}";
inline constexpr const char kMissingObjectFormat[] = "{0}: no {1} in the scene; the view stays disabled.";
inline constexpr const char kBadRankFormat[] = "Card code {1}: rank {0} is no card rank.";
inline constexpr const char kBadSuitFormat[] = "Card code {1}: suit {0} is no card suit.";
// The sticker set record's texts: the sent sticker is prefix + "_" + name.
inline constexpr const char kStickerSetPrefix[] = "stickers";
inline constexpr const char kStickerSetPath[] = "Stickers/Set1";
inline constexpr const char kFmtStickerSet[] = "{0} ({1})";
inline constexpr const char kFmtStickerName[] = "{0}_{1}";
inline constexpr const char kHandNumberPrefix[] = "#";
// The most seats a table screen lays out.
inline constexpr int32_t kMaxTableSeats = 10;
inline constexpr const char kTickerLineBreak[] = "<br>";
inline constexpr const char kSeatStateFormat[] = "{0} seat {1}: {2} ({3}) chips {4} bet {5} won {6}";
// The panels' notification suffixes (after the scene's prefix) and the raise presets.
inline constexpr const char kEvtSuffixSubmit[] = ".submit";
inline constexpr const char kCmdSuffixRaiseCancel[] = ".cancel";
inline constexpr const char kPresetMin[] = "min";
inline constexpr const char kPresetMax[] = "max";
inline constexpr const char kPresetHalfPot[] = "halfPot";
inline constexpr const char kPresetPot[] = "pot";
inline constexpr const char kPresetThreeQuarterPot[] = "threeQuarterPot";
// The sit-in dialog's texts.
inline constexpr const char kRangeFormat[] = "{0} {1} - {2}";
inline constexpr const char kInputAmountFormat[] = "{0}";
inline constexpr const char kLocRangeFirst[] = "table_range_first";
inline constexpr const char kLocRangeSecond[] = "table_range_second";
inline constexpr const char kTextSeparator[] = " ";
inline constexpr const char kSitInRequestFormat[] = "sit-in {0}-{1} balance {2} amount {3} confirm {4}";
inline constexpr const char kTextConfirmYes[] = "yes";
inline constexpr const char kTextConfirmNo[] = "no";
// The win banner hides itself by this name.
inline constexpr const char kInvokeHideBanner[] = "HideBanner";
// The table view's labels.
inline constexpr const char kChildButtonLabel[] = "Label";
inline constexpr const char kCallAmountFormat[] = "{0} {1}";
inline constexpr const char kPreActNameSuffix[] = ".preAction";
inline constexpr const char kNumberPrefix[] = "#";
inline constexpr const char kLocCheck[] = "table_check";
inline constexpr const char kLocCall[] = "table_call";
inline constexpr const char kLocRaise[] = "table_raise";
inline constexpr const char kLocBet[] = "table_bet";
inline constexpr const char kLocAllIn[] = "table_all_in";
inline constexpr const char kLocFold[] = "table_fold";
inline constexpr const char kLocCallAny[] = "table_call_any";
inline constexpr const char kLocCheckFold[] = "table_check_fold";
inline constexpr const char kLocCallAmount[] = "table_call_amount";
// The seat view's texts: the action words in rich-text colours, the result line, the pool of
// the folded cards' flights, the zero amount a count-up starts from.
inline constexpr const char kActionTextLiteral1[] = "<color=#9ad0ff>BLIND</color>";
inline constexpr const char kActionTextLiteral2[] = "<color=#9ad0ff>STRADDLE</color>";
inline constexpr const char kLabelStyleCall[] = "<color=#7fe07f>";
inline constexpr const char kLabelStyleCheck[] = "<color=#ffffff>";
inline constexpr const char kLabelStyleRaise[] = "<color=#ffd24d>";
inline constexpr const char kLabelStyleAllIn[] = "<color=#ff7a4d>";
inline constexpr const char kLabelStyleFold[] = "<color=#b0b0b0>";
inline constexpr const char kLabelStyleEnd[] = "</color>";
inline constexpr const char kLocActionType6[] = "table_action_type6";
inline constexpr const char kLocSittingOut[] = "table_sitting_out";
// The turn timer's seconds left beside its ring, with their unit ("14s"): bare, the figure meant
// nothing to the player.
inline constexpr const char kLocTurnSeconds[] = "table_turn_seconds";
// A seat's win line: what the hand paid it, then its stack, each named and on a line of its own
// ("20 won" over "2,005 chips"); bare, "20 / 2,005" read as a fraction, and named on one line it
// wrapped on the seats' narrow badges.
inline constexpr const char kWinTextMiddle[] = " won\n";
inline constexpr const char kWinTextEnd[] = " chips";
inline constexpr const char kPoolFoldCards[] = "FoldCards";
inline constexpr const char kTextZeroAmount[] = "0";
// The layout switchers' warning for a preset name they do not hold.
inline constexpr const char kPresetMissingFormat[] = "LayoutPresetSwitcher: no preset {0}.";
} // namespace TableScreen

// The first table screen's presenter: the view events its widgets raise, its request literals
// beside the network view's, the pre-action names, the hand texts and the hand-end method.
namespace TablePresenterTexts
{
// The view events, in the dispatcher's index order.
inline constexpr const char kTableEventReset[] = "table.reset";
inline constexpr const char kTableEventSeatClicked[] = "table.seatClicked";
inline constexpr const char kTableEventStandUp[] = "table.standUp";
inline constexpr const char kTableEventLeaveTable[] = "table.leave";
inline constexpr const char kTableEventCheckCall[] = "table.checkCall";
inline constexpr const char kTableEventOpenRaise[] = "table.openRaise";
// The panels that notify with a prefix and a suffix (the raise panel, the top-up offer, the
// chat line) have their events spelt as prefix + suffix, so the scene gives them the prefixes
// below and the presenter listens for the whole names.
inline constexpr const char kRaisePanelPrefix[] = "table.raise";
inline constexpr const char kTopUpPanelPrefix[] = "table.topUp";
inline constexpr const char kChatLinePrefix[] = "table.";
inline constexpr const char kTableEventRaise[] = "table.raise.submit";
inline constexpr const char kTableEventFold[] = "table.fold";
inline constexpr const char kTableEventAutoTopUp[] = "table.autoTopUp";
inline constexpr const char kTableEventSoundToggle[] = "table.sound";
inline constexpr const char kTableEventOpenSidePanel[] = "table.openSidePanel";
inline constexpr const char kTableEventSendChat[] = "table.chat";
inline constexpr const char kTableEventTopUp[] = "table.topUp.submit";
inline constexpr const char kTableEventOpenStream[] = "table.openStream";
inline constexpr const char kTableEventCancelStandUp[] = "table.cancelStandUp";
inline constexpr const char kTableEventSendSticker[] = "table.sendSticker";
inline constexpr const char kTableEventOpenStickers[] = "table.openStickers";
// The chat line's open button (the line itself is closed until asked for).
inline constexpr const char kTableEventOpenChat[] = "table.openChat";
// The pre-action options' names (before the view's pre-action suffix).
inline constexpr const char kAutoCheck[] = "autoCheck";
inline constexpr const char kAutoCheckFold[] = "autoCheckFold";
inline constexpr const char kAutoCallAny[] = "autoCallAny";
inline constexpr const char kAutoCallExact[] = "autoCallExact";
inline constexpr const char kAutoRaise[] = "autoRaise";
// The presenter operation run 1 s after a showdown.
inline constexpr const char kHandEndMethodName[] = "StartSeatedSidePanelSequence";
inline constexpr const char kTableExitSceneName[] = "Home";
inline constexpr const char kStreamAddressFormat[] = "{0}{1}{2}";
inline constexpr const char kStreamAddressSuffix[] = "/live.m3u8";
// Where the web server keeps the live streams, one folder a language under it.
inline constexpr const char kStreamFolder[] = "/stream/";
inline constexpr const char kInfoLineBreak[] = "\n";
inline constexpr const char kWinningHandFormat[] = "{0} {1}";
inline constexpr const char kAvatarAddressFormat[] = "{0}/{1}/{2}.png";
// The hand rank names' localisation keys, ranks 0 to 10.
inline constexpr const char kHandKey0[] = "hand_rank_0";
inline constexpr const char kHandKey1[] = "hand_rank_1";
inline constexpr const char kHandKey2[] = "hand_rank_2";
inline constexpr const char kHandKey3[] = "hand_rank_3";
inline constexpr const char kHandKey4[] = "hand_rank_4";
inline constexpr const char kHandKey5[] = "hand_rank_5";
inline constexpr const char kHandKey6[] = "hand_rank_6";
inline constexpr const char kHandKey7[] = "hand_rank_7";
inline constexpr const char kHandKey8[] = "hand_rank_8";
inline constexpr const char kHandKey9[] = "hand_rank_9";
inline constexpr const char kHandKey10[] = "hand_rank_10";
// The hand detail texts: the card rank names and the pieces between them.
inline constexpr const char kHandPiece1[] = "high";
inline constexpr const char kHandPiece2[] = "s";
// The plural piece after a rank name that ends in an x ("Sixes", not "Sixs").
inline constexpr const char kHandPiece2AfterX[] = "es";
inline constexpr const char kHandPiece3[] = " over ";
inline constexpr const char kHandFormatOneRank[] = "{0} {1}";
// A pair, three or four of a kind: the rank's name and its plural piece ("Threes").
inline constexpr const char kHandFormatOneRankSet[] = "{0}{1}";
inline constexpr const char kHandFormatTwoRanks[] = "{0}{1} and {2}{3}";
inline constexpr const char kHandFormatTwoRanksJoined[] = "{0}{1}{2}{3}{4}";
inline constexpr const char kHandLogPrefix[] = "Hand rank: ";
} // namespace TablePresenterTexts
} // namespace GameLiterals
