// The second poker table variant (TableViews): its views, commands, keys, texts and sounds, and its
// table browser, list rows and the road's join from it. Compiled by the game and the local game
// server's game extension, so the sides cannot drift. Header only; any thread.
#pragma once

#include "Game/Literals/TableScreenLiterals.h"

#include <cstdint>

namespace GameLiterals
{
// ==== The second poker table variant ===========================================
namespace TableViews
{
// The table protocol's 24 commands, in the order of the controller's handler table (replies
// carry their request's name; the others are pushed by the server).
inline constexpr const char kCmdTableState[] = "t2.state";
inline constexpr const char kCmdSeatRequest[] = "t2.seatRequest";
inline constexpr const char kCmdSitDown[] = "t2.sitDown";
inline constexpr const char kCmdStandUp[] = "t2.standUp";
inline constexpr const char kCmdStackChanged[] = "t2.stack";
inline constexpr const char kCmdBuyChips[] = "t2.buyChips";
inline constexpr const char kCmdRequestRefused[] = "t2.refused";
inline constexpr const char kCmdNewHand[] = "t2.newHand";
inline constexpr const char kCmdTableNumber[] = "t2.number";
inline constexpr const char kCmdDeal[] = "t2.deal";
inline constexpr const char kCmdPlayerAction[] = "t2.action";
inline constexpr const char kCmdTurn[] = "t2.turn";
inline constexpr const char kCmdPots[] = "t2.pots";
inline constexpr const char kCmdCardsShown[] = "t2.cardsShown";
inline constexpr const char kCmdYourOptions[] = "t2.options";
inline constexpr const char kCmdShowdown[] = "t2.showdown";
inline constexpr const char kCmdJackpotChoice[] = "t2.jackpot";
inline constexpr const char kCmdLabelledAmount[] = "t2.labelledAmount";
inline constexpr const char kCmdAnnouncement[] = "t2.announcement";
inline constexpr const char kCmdCounterAmount[] = "t2.counter";
inline constexpr const char kCmdChat[] = "t2.chat";
inline constexpr const char kCmdTableNotice[] = "t2.notice";
inline constexpr const char kCmdDealerMoved[] = "t2.dealer";
inline constexpr const char kCmdSticker[] = "t2.sticker";
// Requests without a reply of their own.
inline constexpr const char kCmdKeepAlive[] = "t2.keepAlive";
inline constexpr const char kCmdAmountRequest[] = "t2.amountRequest";
// Request keys.
inline constexpr const char kKeyJackpotFlag[] = "jackpot";
inline constexpr const char kKeyAmount[] = "amount";
inline constexpr const char kKeyAction[] = "action";
inline constexpr const char kKeyActionAmount[] = "actionAmount";
inline constexpr const char kKeyChips[] = "chips";
inline constexpr const char kKeySeat[] = "seat";
inline constexpr const char kKeyChatText[] = "text";
inline constexpr const char kKeySticker[] = "sticker";
// The three action texts of the player-action request.
inline constexpr const char kActionCall[] = "call";
inline constexpr const char kActionRaise[] = "raise";
inline constexpr const char kActionFold[] = "fold";
// Common reply keys: the envelope of the tables' replies (status, message, data).
inline constexpr const char kKeyResultCode[] = "status";
inline constexpr const char kKeyMessage[] = "message";
inline constexpr const char kKeyReplyData[] = "data";
// The controller's timings: the keep-alive repeats every 60 s; a leave falls back to the lobby
// 15 s of fixed time after it started.
inline constexpr float kKeepAliveSeconds = 60.0f;
inline constexpr float kLeaveTimeoutSeconds = 15.0f;
inline constexpr const char kInvokeKeepAlive[] = "SendKeepAlive";
// Card codes: suit x 100000 + rank; rank 14 is the ace (1).
inline constexpr int32_t kCardSuitFactor = 100000;
// Log formats ({0}, {1}: the two values).
inline constexpr const char kMissingComponentFormat[] = "{0}: no {1} in the scene; the table link stays off.";
inline constexpr const char kUnknownCommandFormat[] = "Table2: unknown command {0}: {1}";
inline constexpr const char kInvalidRankFormat[] = "Table2: card rank {0} out of range in code {1}";
inline constexpr const char kInvalidSuitFormat[] = "Table2: card suit {0} out of range in code {1}";
// Localisation keys.
inline constexpr const char kLocConnectionLost[] = "table2_connection_lost";
inline constexpr const char kLocRequestRefused[] = "table2_request_refused";
// The record's text form: type, seat, player, display name, stack, bet, winnings.
inline constexpr const char kSeatModelFormat[] = "{0}(seat {1}, {2}, {3}, stack {4}, bet {5}, won {6})";
// Reply keys of the pushed table events and the replies (the seat, amount, action, action
// amount, chips, chat and sticker keys above are shared with the requests).
inline constexpr const char kKeyBalance[] = "balance";
inline constexpr const char kKeyUserName[] = "user";
inline constexpr const char kKeyPlayerName[] = "name";
inline constexpr const char kKeyDisplayName[] = "displayName";
inline constexpr const char kKeyAvatar[] = "avatar";
inline constexpr const char kKeyStatus[] = "status";
inline constexpr const char kKeyExtraA[] = "extraA";
inline constexpr const char kKeyExtraB[] = "extraB";
inline constexpr const char kKeyCards[] = "cards";
inline constexpr const char kKeyTableName[] = "tableName";
inline constexpr const char kKeyTurnTime[] = "turnTime";
inline constexpr const char kKeySeatCount[] = "seats";
inline constexpr const char kKeyTableNumber[] = "number";
inline constexpr const char kKeyTableFlag[] = "flag";
inline constexpr const char kKeyMinBuyIn[] = "minBuyIn";
inline constexpr const char kKeyMaxBuyIn[] = "maxBuyIn";
inline constexpr const char kKeyStake[] = "stake";
inline constexpr const char kKeyDealerSeat[] = "dealer";
inline constexpr const char kKeyPlayers[] = "players";
inline constexpr const char kKeyJackpots[] = "jackpots";
inline constexpr const char kKeyJackpotA[] = "jackpotA";
inline constexpr const char kKeyJackpotB[] = "jackpotB";
inline constexpr const char kKeyJackpotC[] = "jackpotC";
inline constexpr const char kKeyLimits[] = "limits";
inline constexpr const char kKeyLimitA[] = "limitA";
inline constexpr const char kKeyLimitB[] = "limitB";
inline constexpr const char kKeyLimitC[] = "limitC";
inline constexpr const char kKeyLimitD[] = "limitD";
inline constexpr const char kKeyOffer[] = "offer";
inline constexpr const char kKeyNoteA[] = "noteA";
inline constexpr const char kKeyNoteB[] = "noteB";
inline constexpr const char kKeyPots[] = "pots";
inline constexpr const char kKeyOption[] = "option";
inline constexpr const char kKeyRaiseLimitA[] = "raiseMin";
inline constexpr const char kKeyRaiseLimitB[] = "raiseMax";
inline constexpr const char kKeyPotIndex[] = "pot";
inline constexpr const char kKeyPotTaken[] = "taken";
inline constexpr const char kKeyPotRest[] = "rest";
inline constexpr const char kKeyWinners[] = "winners";
inline constexpr const char kKeyHands[] = "hands";
inline constexpr const char kKeyHandRank[] = "rank";
inline constexpr const char kKeyNoAward[] = "noAward";
inline constexpr const char kKeyWon[] = "won";
inline constexpr const char kKeyResultAmount[] = "result";
inline constexpr const char kKeyHandText[] = "handText";
inline constexpr const char kKeyBestCards[] = "best";
inline constexpr const char kKeyKickers[] = "kickers";
inline constexpr const char kKeyAnnouncementKind[] = "kind";
inline constexpr const char kKeyNotice[] = "notice";
// The sticker text is "set_name": the second of its underscore-separated parts names it.
inline constexpr char kStickerSeparator = '_';
// The information line: NAME, the stake, the buy-in's least and most, each figure with its
// label ("SECOND TABLE   20 STAKE   BUY-IN 1K - 5K": a bare figure reads as nothing). The stake's
// label follows it, so the separator after the name is the plain gap, the same gap that closes
// the rules line, where a visible mark or a label would dangle at the line's end ("5,000 |").
inline constexpr const char kInfoSeparator[] = "   ";
inline constexpr const char kInfoBuyIn[] = " STAKE   BUY-IN ";
inline constexpr const char kInfoBuyInTo[] = " - ";
inline constexpr const char kInfoClose[] = "";
inline constexpr const char kRulesA[] = "LIMITS ";
inline constexpr const char kRulesB[] = " / ";
inline constexpr const char kRulesC[] = " / ";
inline constexpr const char kRulesD[] = " / ";
// The result codes of the sit-down reply with their own texts; any other code the last key's.
inline constexpr const char kLocSitDown4[] = "table2_sitdown_4";
inline constexpr const char kLocSitDown400[] = "table2_sitdown_400";
inline constexpr const char kLocSitDown500[] = "table2_sitdown_500";
inline constexpr const char kLocSitDown501[] = "table2_sitdown_501";
inline constexpr const char kLocSitDown502[] = "table2_sitdown_502";
inline constexpr const char kLocSitDownOther[] = "table2_sitdown_other";
// A reply a handler cannot use ({0} the command, {1} what is wrong): one line, command skipped.
inline constexpr const char kRejectedReplyFormat[] = "Table2: {0} skipped: {1}";
inline constexpr const char kRejectNoData[] = "no reply data";
inline constexpr const char kRejectSeat[] = "seat outside the table";
inline constexpr const char kRejectSticker[] = "sticker text without a set";
inline constexpr const char kRejectNumber[] = "a number outside the integer range";
inline constexpr const char kRejectPot[] = "pot outside the table's pots";
// The delay between the end of a hand and the next hand's step.
inline constexpr float kNextHandDelaySeconds = 1.0f;
inline constexpr const char kInvokeNextHand[] = "NextHand";
// The sound of a pot paid to a seat.
inline constexpr int32_t kWinSound = 7;
// The table's UI events the view turns into requests (an amount argument is a boxed double, a
// text one a string). The top-up panel's choice arrives as its element name and the submit
// suffix.
// A free seat's press element sends its click under this prefix: the seat event is that click.
inline constexpr const char kSeatPressPrefix[] = "table2.seat";
inline constexpr const char kEvtSeat[] = "table2.seatClick";
// The pre-selected automatic actions: the element names of the screen's action toggles (their
// event is the name and the screens' submit suffix): a call of whatever is to call, a fold, and a
// call of the amount the options name (rounded down).
inline constexpr const char kPreActionCall[] = "table2.autoCall";
inline constexpr const char kPreActionFold[] = "table2.autoFold";
inline constexpr const char kPreActionCallAmount[] = "table2.autoCallAmount";
// The third one's caption.
inline constexpr const char kLocPreActionCallAmount[] = "table2_auto_call_amount";
// The top-up strip's caption before its three amounts.
inline constexpr const char kLocTopUpCaption[] = "table_top_up";
inline constexpr const char kEvtStandUp[] = "table2.standUp";
inline constexpr const char kEvtLeave[] = "table2.leave";
inline constexpr const char kEvtCall[] = "table2.call";
// The raise panel's element name: its confirmation is the raise event (the name and the table
// screens' submit suffix).
inline constexpr const char kRaisePanelElement[] = "table2.raise";
inline constexpr const char kEvtRaise[] = "table2.raise.submit";
inline constexpr const char kEvtFold[] = "table2.fold";
inline constexpr const char kEvtChat[] = "table2.chat";
inline constexpr const char kEvtAmount[] = "table2.amount";
inline constexpr const char kEvtSticker[] = "table2.sticker";
inline constexpr const char kEvtBuyIn[] = "table2.buyIn";
inline constexpr const char kEvtBuyChips[] = "table2.buyChips";
// The top-up panel's element name: its choice is the top-up event (the name and the submit suffix).
inline constexpr const char kTopUpPanelElement[] = "table2.topUp";
inline constexpr const char kEvtTopUp[] = "table2.topUp.submit";
inline constexpr const char kMenuNoButton[] = "Table2SlidingMenu: the toggle has no button; the menu stays closed.";
// The announcement banner: a 0.3 s shake of 10 vibrations, hidden 2.5 s after it.
inline constexpr float kBannerShakeSeconds = 0.3f;
inline constexpr int32_t kBannerShakeVibrato = 10;
inline constexpr float kBannerShakeRandomness = 90.0f;
inline constexpr float kBannerHideSeconds = 2.5f;
inline constexpr const char kInvokeBannerHide[] = "Hide";
// The raise panel: the names its preset buttons pass, and its cancel event's suffix (its
// confirmation takes the table screens' submit suffix, as the top-up panel's choice does).
inline constexpr const char kPresetMinimum[] = "min";
inline constexpr const char kPresetMaximum[] = "max";
inline constexpr const char kPresetHalfPot[] = "halfPot";
inline constexpr const char kPresetPot[] = "pot";
inline constexpr const char kPresetThreeQuarterPot[] = "threeQuarterPot";
// The raise panel's preset labels: the minimum, the maximum and the pot fractions.
inline constexpr const char kLocRaiseMinimum[] = "table2_raise_min";
inline constexpr const char kLocRaiseMaximum[] = "table2_raise_max";
inline constexpr const char kLocRaiseHalfPot[] = "table_half_pot";
inline constexpr const char kLocRaiseThreeQuarterPot[] = "table_three_quarter_pot";
inline constexpr const char kLocRaisePot[] = "table_pot";
inline constexpr const char kEvtSuffixCancel[] = ".cancel";
// The card row's warnings and its card move.
inline constexpr const char kRowNoPrefab[] = "Table2CardRowView: no card prefab";
inline constexpr const char kRowNoContainer[] = "Table2CardRowView: no container";
inline constexpr const char kRowNoCard[] = "Table2CardRowView: no card";
inline constexpr const char kRowNoCardView[] = "Table2CardRowView: the card has no card view";
inline constexpr const char kRowTooFewCards[] = "Table2CardRowView: fewer than two cards shown";
inline constexpr const char kRowNoChildren[] = "Table2CardRowView: the container has no cards";
inline constexpr float kRowMoveSeconds = 0.6f;
// The seat view: its card backs' pool, its warnings, the stack's count and the result's text.
inline constexpr const char kSeatCardPool[] = "table2CardBacks";
// The pool of the seats' bet chips.
inline constexpr const char kSeatChipPool[] = "table2BetChips";
inline constexpr const char kSeatNoCardTarget[] = "Table2PlayerSeatView: no card target; the seat itself is used";
inline constexpr const char kSeatNoResultPanel[] = "Table2PlayerSeatView: no result panel";
inline constexpr const char kSeatNoNameLabel[] = "Table2PlayerSeatView: no name label";
inline constexpr const char kSeatNoStackLabel[] = "Table2PlayerSeatView: no stack label";
inline constexpr const char kSeatNoCards[] = "Table2PlayerSeatView: no card views";
inline constexpr const char kSeatNoSuchSlot[] = "Table2PlayerSeatView: no such card slot";
inline constexpr const char kSeatStackFallback[] = "0";
inline constexpr float kSeatStackSeconds = 0.3f;
// A won pot's result names its two figures on lines of their own, the hand's win over the seat's
// stack ("620 won" over "5,580 chips"), as the first table screen's seats write it; bare,
// "620 / 5,580" read as a fraction.
inline constexpr const char* kSeatResultSeparator = TableScreen::kWinTextMiddle;
inline constexpr const char* kSeatResultClose = TableScreen::kWinTextEnd;
// The seat's effects: the action bubble's words (prefix + localised word + suffix), the chat
// balloon's fade, the turn ring and its warning, the warnings of missing parts.
inline constexpr const char kBubblePrefixCheck[] = "";   // kinds 6 and 8
inline constexpr const char kBubblePrefixRaise[] = "";   // kinds 9 and 10
inline constexpr const char kBubblePrefixFold[] = "";    // kind 7
inline constexpr const char kBubblePrefixAllIn[] = "";   // kind 11
inline constexpr const char kBubblePrefixShow[] = "";    // kind 12
inline constexpr const char kBubbleSuffix[] = "";
inline constexpr const char kLocBubbleCheck[] = "table2_check";  // kind 6
inline constexpr const char kLocBubbleFold[] = "table2_fold";    // kind 7
inline constexpr const char kLocBubbleRaise[] = "table2_raise";  // kind 9
inline constexpr const char kLocBubbleAllIn[] = "table2_all_in"; // kind 11
inline constexpr const char kLocBubbleShow[] = "table2_show";    // kind 12
inline constexpr const char kSeatNoBubble[] = "Table2PlayerSeatView: no action bubble or no text in it";
inline constexpr const char kSeatNoChipMover[] = "Table2PlayerSeatView: no chip mover";
inline constexpr float kBubbleStartScale = 2.3f;
inline constexpr float kBubbleSeconds = 1.0f;
inline constexpr float kChatFadeInSeconds = 0.15f;
inline constexpr float kChatHoldSeconds = 5.0f;
inline constexpr float kChatFadeOutSeconds = 1.0f;
inline constexpr float kCountdownStartFill = 0.75f;
inline constexpr float kCountdownWarningFill = 0.32f;
inline constexpr int32_t kCountdownWarningSound = 0;
inline constexpr int32_t kSeatChipCount = 2;
inline constexpr float kFoldGapSeconds = 0.1f;
inline constexpr float kFoldFlightSeconds = 0.5f;
// A seat grows to this scale at its turn (and back to 1), in this many seconds.
inline constexpr float kSeatTurnScale = 1.3f;
inline constexpr float kSeatTurnSeconds = 0.2f;
// The card dealer.
inline constexpr const char kDealerNoSeats[] = "Table2CardDealer: no seat views to deal to";
inline constexpr const char kDealerNoPoint[] = "Table2CardDealer: no dealer point or card prefab";
inline constexpr const char kDealerNoPrefab[] = "Table2CardDealer: no card prefab to spawn";
inline constexpr const char kDealerBusy[] = "Table2CardDealer: a hole-card deal is running; this one is refused";
inline constexpr const char kDealerNoSeatView[] = "Table2CardDealer: a dealt card names no seat view";
inline constexpr float kDealFlightSeconds = 0.3f;
inline constexpr float kDealGapSeconds = 0.1f;
inline constexpr float kDealRoundEndSeconds = 0.3f;
// The table screen: its scene, the result widgets' label child, the texts it writes.
// The second table's scene (the banker table's scene holds the name Table2), its canvas and the
// pool of the dealer's flying cards.
inline constexpr const char kSceneTable2[] = "SecondTable";
inline constexpr const char kSceneTable2Canvas[] = "SecondTable Canvas";
inline constexpr const char kDealerCardPool[] = "table2DealtCards";
inline constexpr const char kScreenResultLabelChild[] = "Label";
inline constexpr const char kLocScreenResultDefault[] = "table2_check";
inline constexpr const char kLocScreenAmountLabel[] = "table_call";
inline constexpr const char kLocScreenAllIn[] = "table2_all_in";
inline constexpr const char kLocScreenRaise[] = "table2_raise";
inline constexpr const char kLocScreenBet[] = "table_bet";
inline constexpr const char kLocScreenLabelledAmount[] = "table2_players_amount";
inline constexpr const char kScreenLabelledFormat[] = "{0} {1}";
// The number the screen shows at its upper left is the hand the table plays: a bare "#1" read
// as nothing, so it carries its word.
inline constexpr const char kScreenNumberPrefix[] = "Hand #";
inline constexpr const char kScreenTextSeparator[] = " ";
inline constexpr const char kScreenActionEventSuffix[] = ".submit";
inline constexpr const char kScreenPlayerCountWarning[] = "Table2Screen: a player count must be above 0";
inline constexpr const char kNoticeLineBreak[] = "   ";
inline constexpr const char kEvtJackpot[] = "table2.jackpot";
inline constexpr const char kEvtRaisePanel[] = "table2.raisePanel";
inline constexpr const char kEvtMenu[] = "table2.menu";
inline constexpr const char kEvtStickerPicker[] = "table2.stickers";
} // namespace TableViews

// The second table variant's table browser, its list rows and the road's join from it.
namespace TableBrowserTexts
{
// Appended to a table's name for the name order: marked tables after the others of one name.
inline constexpr const char kMarkSuffixA[] = "~1";
inline constexpr const char kMarkSuffixB[] = "~0";
// Categories (the category toggles' object names): the default order, by name, by the first
// amount, by the third amount.
inline constexpr const char kCategoryDefault[] = "all";
inline constexpr const char kCategoryName[] = "name";
inline constexpr const char kCategoryFirst[] = "stake";
inline constexpr const char kCategoryThird[] = "buyin";
inline constexpr const char kEmptyTitle[] = "Tables";
inline constexpr const char kErrorTitle[] = "Tables";
inline constexpr const char kTablesEmptyKey[] = "tables_list_empty";
inline constexpr const char kUnknownKindMessage[] = "TableBrowser: the list's records carry no amounts to order by";
inline constexpr const char kKind11Text[] = "Cash tables";
inline constexpr const char kKind12Text[] = "Tournament tables";
inline constexpr const char kTableParameter[] = "table";
// The list rows: a pair, a single amount, thousands and millions, the status keys.
inline constexpr const char kPairFormat[] = "{0}/{1}";
inline constexpr const char kSingleFormat[] = "{0}";
inline constexpr const char kThousandsFormat[] = "{0}K";
inline constexpr const char kMillionsFormat[] = "{0}M";
inline constexpr const char kTablesStatusKey[] = "tables_status_running";
inline constexpr const char kTablesFullKey[] = "tables_status_full";
inline constexpr const char kTablesOpenKey[] = "tables_status_open";
// The scene of the second table variant the join loads.
inline constexpr const char* const kTableSceneName = TableViews::kSceneTable2;
inline constexpr const char kJoinStartLine[] = "TableBrowserJoin: joining ";
inline constexpr const char kJoinBusyLine[] = "TableBrowserJoin: a join is already under way";
inline constexpr const char kJoinNoFlowLine[] = "TableBrowserJoin: no login flow in the scene";
// The browser's scene: its title, the kinds' titles, the request buttons (named after the
// categories they ask for), the order switches, the hide-full switch, the search field and the
// rows' pool.
inline constexpr const char kTablesTitleKey[] = "tables_title";
inline constexpr const char* const kKindTitleKeys[2] = { "tables_kind_11", "tables_kind_12" };
inline constexpr const char* const kRequestCategories[3] = { "All", "Low", "High" };
inline constexpr const char* const kRequestKeys[3] = { "tables_request_all", "tables_request_low", "tables_request_high" };
inline constexpr const char* const kOrderKeys[3] = { "tables_order_name", "tables_order_stake", "tables_order_buyin" };
inline constexpr const char kTablesHideFullKey[] = "tables_hide_full";
inline constexpr const char kTablesSearchKey[] = "tables_search";
inline constexpr const char kRowPoolName[] = "Table2Rows";
} // namespace TableBrowserTexts

namespace TableViews
{
// The sound of the cards a hand shows.
inline constexpr int32_t kShowCardsSound = 11;
// The sound of the round's bets gathered into a pot.
inline constexpr int32_t kGatherBetsSound = 7;
// A player's action: a fold, and an action that puts chips in.
inline constexpr int32_t kFoldSound = 8;
inline constexpr int32_t kChipsSound = 10;
// The deal of no seat is the board's: the shared cards the hand turns up, each street's new ones.
inline constexpr int32_t kBoardSeat = 0;
// The pot's badge on the felt: its caption and the pots' total.
inline constexpr const char kLocScreenPot[] = "table_pot";
inline constexpr const char kScreenPotFormat[] = "{0} {1}";
} // namespace TableViews
} // namespace GameLiterals
