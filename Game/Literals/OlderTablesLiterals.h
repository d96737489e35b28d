// The older client's poker tables: the table controllers' shared commands, keys, pools and texts
// (TableControllers), hold'em table A2 (data-object replies), banker tables A (JSON replies) and C.
// Tables A and A2 name the controllers' texts through the alias TC. Compiled by the game and the
// local game server's game extension, so the sides cannot drift. Header only; any thread.
#pragma once

#include "Game/Literals/LobbyLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/TablesLiterals.h"

#include <cstddef>
#include <cstdint>

namespace GameLiterals
{
// ==== Poker table controller variants: the older-client tables B and C ==========
namespace TableControllers
{
// ---- Card names (CardNames.Build): rank texts, then suit texts. The rank texts 2 to 9 are also
// table B's parameter keys, CardRank13 is also the turn prompt's thousands suffix, and
// ActionCall (suit 2) is also table B's call action ----
inline constexpr const char CardRankAce[] = "A";
inline constexpr const char CardRank2[] = "2";
inline constexpr const char CardRank3[] = "3";
inline constexpr const char CardRank4[] = "4";
inline constexpr const char CardRank5[] = "5";
inline constexpr const char CardRank6[] = "6";
inline constexpr const char CardRank7[] = "7";
inline constexpr const char CardRank8[] = "8";
inline constexpr const char CardRank9[] = "9";
inline constexpr const char CardRank10[] = "10";
inline constexpr const char CardRank11[] = "J";
inline constexpr const char CardRank12[] = "Q";
inline constexpr const char CardRank13[] = "K";
inline constexpr const char CardSuit0[] = "s";
inline constexpr const char CardSuit1[] = "h";
inline constexpr const char ActionCall[] = "c";
inline constexpr const char CardSuit3[] = "d";
// ---- Scenes and pools the seat view chooses by the active scene's name. The table scenes are
// the chip pile's scenes and their chip pools the pile's pools (one scene, one name); the pool of
// every other scene is the fifth room's table pool ----
inline constexpr const char* SceneTableA = Tables::kChipPileScene1;
inline constexpr const char* SceneTableB1 = Tables::kChipPileScene2;
inline constexpr const char* SceneTableB2 = Tables::kChipPileScene3;
inline constexpr const char* SceneTableC = Tables::kChipPileScene4;
inline constexpr const char* SceneTableD = Tables::kChipPileScene5;
inline constexpr const char SceneTableB3[] = "TableB3";
inline constexpr const char SceneTableE[] = "TableE";
inline constexpr const char SceneTableF[] = "TableF";
inline constexpr const char* PoolChipsA = Tables::kChipPool1;
inline constexpr const char* PoolChipsB = Tables::kChipPool2;
inline constexpr const char* PoolDealtCards = Tables::kChipPool3;
inline constexpr const char* PoolChipsD = Tables::kChipPool4;
inline constexpr const char PoolTableCards[] = "FifthRoomTable";
// ---- Seat view: the fold label's style marks and key, its tween messages ----
inline constexpr const char LabelStyleFold[] = "<color=#9a9a9a>";
inline constexpr const char LabelStyleEnd[] = "</color>";
inline constexpr const char LocFold[] = "fold";
inline constexpr const char MethodChipArrived[] = "ReleaseChip";
inline constexpr const char MethodChipsArrived[] = "OnChipLanded";
inline constexpr const char MethodDenominationChipLanded[] = "OnDenominationChipLanded";
inline constexpr const char MethodCountdownFill[] = "OnCountdownFill";
inline constexpr const char MethodCountdownGreen[] = "OnCountdownGreen";
inline constexpr const char MethodCountdownRed[] = "OnCountdownRed";
inline constexpr const char MethodBubbleAlpha[] = "SetBubbleAlpha";
inline constexpr const char MethodHideBubble[] = "HideBubble";
// ---- Table B: the reply's data-object format, its three selector keys and their kinds ----
inline constexpr const char* ExtMessageFormat = "xml";
inline constexpr const char KeyCommand[] = "kind";
inline constexpr const char KeyEvent[] = "event";
inline constexpr const char KeyBubbleText[] = "bubble";
inline constexpr const char KeySeatNumber[] = "seat";
inline constexpr const char TextZeroAmount[] = "0";     // the command key, and the zero amount
inline constexpr const char TextSeparator[] = "\n";
inline constexpr const char CmdIgnoredNotice[] = "ignored";
inline constexpr const char CmdBubbleText[] = "bubbleText";
inline constexpr const char CmdTableSnapshot[] = "tableSnapshot";
inline constexpr const char CmdTopUpResult[] = "topUpResult";
inline constexpr const char CmdSeatLeft[] = "seatLeft";
inline constexpr const char CmdBuyInInfo[] = "buyInInfo";
// ---- Table B: its 21 commands, in the order of their case numbers. The bet, fold and call
// commands are also the localisation keys of the seat's labels of those actions ----
inline constexpr const char CmdBalance[] = "balance";
inline constexpr const char CmdTopUpReady[] = "topUpReady";
inline constexpr const char CmdNewHand[] = "newHand";
inline constexpr const char CmdBetLevel[] = "betLevel";
inline constexpr const char CmdTurn[] = "turn";
inline constexpr const char CmdPlayerBet[] = "playerBet";
inline constexpr const char CmdSeatCharge[] = "seatCharge";
inline constexpr const char CmdOwnCards[] = "ownCards";
inline constexpr const char CmdActionLimits[] = "actionLimits";
inline constexpr const char LocBet[] = "bet";
// LocFold: the seat view's fold label key above.
inline constexpr const char CmdHandWon[] = "handWon";
inline constexpr const char LocCall[] = "call";
inline constexpr const char CmdAllIn[] = "allIn";
inline constexpr const char CmdPots[] = "pots";
inline constexpr const char CmdFlop[] = "flop";
inline constexpr const char CmdTurnCard[] = "turnCard";
inline constexpr const char CmdRiverCard[] = "riverCard";
inline constexpr const char TextWinners[] = "winners";
inline constexpr const char CmdNotice[] = "notice";
inline constexpr const char CmdRevealHands[] = "revealHands";
// ---- Seat view: the denomination templates' names, largest first ----
inline constexpr const char ChildChip100k[] = "Chip100k";
inline constexpr const char ChildChip50k[] = "Chip50k";
inline constexpr const char ChildChip10k[] = "Chip10k";
inline constexpr const char ChildChip5k[] = "Chip5k";
inline constexpr const char ChildChip1k[] = "Chip1k";
// ---- Table view B: the control the popup's close focuses when no seat takes the focus ----
inline constexpr const char ChildFocusTargetB[] = "SeatInfoCloseB";
// The older tables' seat buy-in (the UI manager's panel 1) and the controllers' click handler
// of its close button.
inline constexpr int32_t kSeatBuyInPanel = 1;
inline constexpr const char kBuyInCloseMethod[] = "OnBuyInCloseClicked";
// ---- Table B's hole-card deal: the flying cards' name suffixes by round, the landed card's name ----
// (The dealers name a further card of a row by NameCountSeparator and its count: the first and
// second cards' suffixes are that name of counts 1 and 2, so a dealt card's count is its slot.)
inline constexpr const char NameSuffixFirstCard[] = "_deal1";
inline constexpr const char NameSuffixSecondCard[] = "_deal2";
inline constexpr const char NameIdleCardB[] = "IdleCard";
// ---- The raise panel's modes (which quick-raise buttons show) ----
inline constexpr const char PanelModeTurn[] = "turn";
inline constexpr const char PanelModeAllPot[] = "allPot";
inline constexpr const char PanelModeUpToThreeQuarter[] = "upToThreeQuarter";
inline constexpr const char PanelModeHalfOnly[] = "halfOnly";
// ---- Table B's requests: extensions, commands, keys and action codes ----
inline constexpr const char CmdSitDown2[] = "sitDown";
inline constexpr const char ExtJoinNotice[] = "tableNotices";
inline constexpr const char CmdJoinNotice[] = "joinTable";
inline constexpr const char CmdAutoTopUp[] = "autoTopUp";
inline constexpr const char KeyAction[] = "action";
inline constexpr const char KeyTableRef[] = "tr";
inline constexpr const char KeyBetAmount[] = "amount";
inline constexpr const char KeyActionCode[] = "code";
inline constexpr const char KeyPlayerId[] = "player";
inline constexpr const char KeyTopUpOn[] = "topUpOn";
inline constexpr const char KeyTopUpAmount[] = "topUpAmount";
inline constexpr const char ActionFold[] = "f";
inline constexpr const char ActionAutoTopUp[] = "t";
// ---- Table B's start-up: the event system's object, the info lines and their keys ----
inline constexpr const char* ChildEventSystem = SignIn::kInputModuleObject;
inline constexpr const char TextLineSep[] = "\n";
inline constexpr const char TextStakeSep[] = " / ";
// The caption beside table B's stakes (a scene element of its own), the lobby's word for its
// blinds column.
inline constexpr const char LocStakesCaption[] = "lobby_col_blinds";
// The caption of table B's top-up amounts, the game's word for the automatic top-up.
inline constexpr const char LocTopUpCaption[] = "table_call_amount";
inline constexpr const char LocBestHandsTitle[] = "best_hands";
// The info line's best hands by the keys every hand name on the tables uses, one text per hand.
inline constexpr const char* LocHand9 = TablePresenterTexts::kHandKey9;
inline constexpr const char* LocHand8 = TablePresenterTexts::kHandKey8;
inline constexpr const char* LocHand7 = TablePresenterTexts::kHandKey7;
inline constexpr const char* LocHand6 = TablePresenterTexts::kHandKey6;
inline constexpr const char ChildLabel[] = "Label";
// ---- Table B's seat labels of the actions and its charge notice ----
inline constexpr const char LabelStyleRaise[] = "<color=#f2c14e>";
inline constexpr const char LabelStyleCall[] = "<color=#5ec8f2>";
inline constexpr const char LabelStyleCheck[] = "<color=#8fd16a>";
inline constexpr const char LabelStyleAllIn[] = "<color=#e8584f>";
inline constexpr const char LocCheck[] = "check";
inline constexpr const char LocAllIn[] = "allin";
inline constexpr const char LocSeatCharge[] = "seat_charge";
// ---- Table B's reset: the card objects' and board slots' names ----
inline constexpr const char NameHoleCard1[] = "HoleCard1";
inline constexpr const char NameHoleCard2[] = "HoleCard2";
inline constexpr const char NameShowCard1[] = "ShowCard1";
inline constexpr const char NameShowCard2[] = "ShowCard2";
inline constexpr const char NamePrefixBoardCard[] = "Board";
inline constexpr const char LogBetLevel[] = "Table B: bet level ";
inline constexpr const char LogNoRaiseLimit[] = "Table B: the action limits carry no maximum raise";
inline constexpr const char LogActionLimits[] = "Table B: action limits ";
inline constexpr const char ChildPotAmount[] = "Amount";
inline constexpr const char ChildPotChips[] = "Chips";
// ---- Table B's cards: the library's face names, the rank alias, the hand number's prefix ----
inline constexpr const char NameRankSuitSeparator[] = "_";
inline constexpr const char EnumNoneName[] = "None";
inline constexpr const char RankAliasFrom[] = "14";
inline constexpr const char RankAliasTo[] = "Ace";
inline constexpr const char NumberPrefix[] = "#";
inline constexpr const char MethodDelayedReset[] = "InvokeDelayedReset";
// ---- Table B's seating, snapshot and top-up replies ----
inline constexpr const char CmdPlayerSat[] = "playerSat";
inline constexpr const char CmdSnapshotBoard[] = "snapshotBoard";
inline constexpr const char CmdSnapshotPots[] = "snapshotPots";
inline constexpr const char KeyTopUpLevels[] = "topUpLevels";
inline constexpr char TopUpLevelSeparator = '*';
inline constexpr const char KeyErrorCode[] = "error";
inline constexpr const char KeyChips[] = "chips";
inline constexpr const char LocSeatNotice[] = "seat_notice";
inline constexpr const char LocTopUpNotice[] = "top_up_notice";
inline constexpr const char LocActionNotice[] = "action_notice";
inline constexpr const char LogTopUpResult[] = "Table B: top-up result";
inline constexpr const char LogTopUpError[] = "Table B: top-up refused, code ";
// ---- Table B's controls: the away answer, the focus target of a seat's popup, the way back,
// the log lines of the chat panel and of the raise check ----
inline constexpr const char CmdAwayAction[] = "awayAction";
inline constexpr const char ChildFocusTargetA[] = "SeatInfoCloseA";
inline constexpr const char SceneTransit[] = "Loading";
inline constexpr const char LogChatPanelToggle[] = "Table B: chat panel";
inline constexpr const char TextLogSep1[] = " .. ";
inline constexpr const char TextLogSep2[] = " call ";
inline constexpr const char LogRoundComplete[] = "Table B: no raise left, the call reaches the maximum";
// ---- Table B's hand results: the win text, the showdown's keys, the bonus line ----
inline constexpr const char WinPrefix[] = "+";
inline constexpr const char WinSuffix[] = "";
inline constexpr const char KeyHandText[] = "handText";
inline constexpr const char KeyWonAmount[] = "won";
inline constexpr const char KeyBonusAmount[] = "bonus";
inline constexpr const char ChildBonusText[] = "BonusText";
inline constexpr const char TextNameAmountSep[] = " +";
inline constexpr const char LogPotNotShown[] = "Table B: no shown pot view for pot ";
// The characters of a player's name a seat shows.
inline constexpr size_t kSeatNameLength = 8;
} // namespace TableControllers

// ==== Table A2, the older server's hold'em table (data-object replies) ==========================
// The reply keys 2 to 9 are the card names' rank texts, the command key is the zero amount and
// the format is the data-object format, as table B has them (one server, one text each). Commands
// table B also has are its texts.
namespace TableA2
{
namespace TC = TableControllers;
inline constexpr const char* LitFormatDataObject = TC::ExtMessageFormat;
inline constexpr const char* LitEmptyAmount = TC::TextZeroAmount;
inline constexpr const char* Key2 = TC::CardRank2;
inline constexpr const char* Key3 = TC::CardRank3;
inline constexpr const char* Key4 = TC::CardRank4;
inline constexpr const char* Key5 = TC::CardRank5;
inline constexpr const char* Key6 = TC::CardRank6;
inline constexpr const char* Key7 = TC::CardRank7;
inline constexpr const char* Key8 = TC::CardRank8;
inline constexpr const char* Key9 = TC::CardRank9;
// The three routing families: the request a reply answers, seat events, the table command.
inline constexpr const char KeyReplyTo[] = "replyTo";
inline constexpr const char KeySeatEvent[] = "seatEvent";
inline constexpr const char CmdReplyIgnoredA[] = "ack";
inline constexpr const char CmdReplyIgnoredB[] = "ackTopUp";
inline constexpr const char CmdTableState[] = "tableState";
inline constexpr const char CmdSitDownReply[] = "sitDown";
inline constexpr const char CmdStandUp[] = "standUp";
inline constexpr const char CmdSeated[] = "seated";
inline constexpr const char KeyBuyInOptions[] = "buyIns";
inline constexpr const char KeyTableRef[] = "tableRef";
inline constexpr const char TextSitRefused[] = "sit_refused";
// The 21 table commands, in the order of their case numbers.
inline constexpr const char CmdJackpot[] = "jackpot";
inline constexpr const char CmdTopUpArmed[] = "topUpArmed";
inline constexpr const char* CmdNewHand = TC::CmdNewHand;
inline constexpr const char CmdRequiredAmount[] = "requiredAmount";
inline constexpr const char* CmdTurn = TC::CmdTurn;
inline constexpr const char* CmdBet = TC::LocBet;
inline constexpr const char CmdDeduct[] = "deduct";
inline constexpr const char CmdHoleCards[] = "holeCards";
inline constexpr const char CmdBetLimits[] = "betLimits";
inline constexpr const char CmdBetPlaced[] = "betPlaced";
inline constexpr const char* CmdFold = TC::LocFold;
inline constexpr const char CmdRoundEnd[] = "roundEnd";
inline constexpr const char* CmdCall = TC::LocCall;
inline constexpr const char* CmdAllIn = TC::CmdAllIn;
inline constexpr const char* CmdPots = TC::CmdPots;
inline constexpr const char* CmdFlop = TC::CmdFlop;
inline constexpr const char* CmdTurnCard = TC::CmdTurnCard;
inline constexpr const char CmdRiver[] = "river";
inline constexpr const char CmdWinner[] = "winner";
inline constexpr const char* CmdNotice = TC::CmdNotice;
inline constexpr const char CmdShowdown[] = "showdown";
inline constexpr const char* CmdBalance = TC::CmdBalance;
// The table-state reply's commands.
inline constexpr const char CmdStateBoard[] = "stateBoard";
inline constexpr const char CmdStatePots[] = "statePots";
// Objects, texts and names of the table.
inline constexpr const char ObjEventSystem[] = "EventSystem";
inline constexpr const char ObjToggleLabel[] = "Label";
inline constexpr const char LitDelayedCall[] = "DelayedReset";
inline constexpr const char LitStandLogSuffix[] = " stood up";
inline constexpr const char LitInfoSeparator[] = " ";
inline constexpr const char LitCountSeparator[] = "/";
inline constexpr const char LitRoundPrefix[] = "#";
// The pool the shared seat stacks its chips from in this table's scene.
inline constexpr const char* LitChipPool = TC::PoolTableCards;
inline constexpr const char LitCardNameSeparator[] = "";
inline constexpr const char LitCard1ObjectName[] = "Card1";
inline constexpr const char LitCard2ObjectName[] = "Card2";
inline constexpr const char LitCard3ObjectName[] = "Card3";
inline constexpr const char LitCard4ObjectName[] = "Card4";
inline constexpr const char LitBoardCardNamePrefix[] = "Board";
inline constexpr const char TextJackpotHandsHeading[] = "jackpot_hands";
inline constexpr const char TextHandRank9[] = "hand_rank_9";
inline constexpr const char TextHandRank8[] = "hand_rank_8";
inline constexpr const char TextHandRank7[] = "hand_rank_7";
inline constexpr const char TextHandRank6[] = "hand_rank_6";
inline constexpr const char* SceneLoading = Lobby::kLoadingScene;
// The scene the lobby enters for this table.
inline constexpr const char* SceneTable0 = Lobby::kTable0Scene;
inline constexpr float kDelayedCallSeconds = 5.0f;
inline constexpr int32_t kNameLength = 8;
inline constexpr int32_t kNameFontSize = 25;
inline constexpr int32_t kBuyInPanel = TC::kSeatBuyInPanel;
// Cards: the rank text read as another, the action words' marks and keys.
inline constexpr const char LitRankAlias[] = "1";
inline constexpr const char LitRankAliasTarget[] = "14";
inline constexpr const char LitMarkClose[] = "</color>";
inline constexpr const char LitBetMarkOpen[] = "<color=#ffd200>";
inline constexpr const char LitFoldMarkOpen[] = "<color=#9a9a9a>";
inline constexpr const char LitCallMarkOpen[] = "<color=#5ad25a>";
inline constexpr const char LitCheckMarkOpen[] = "<color=#7ec8ff>";
inline constexpr const char LitAllInMarkOpen[] = "<color=#ff5a5a>";
inline constexpr const char TextCheck[] = "check";
inline constexpr const char TextAllIn[] = "all_in";
inline constexpr const char TextResultPrefix[] = "result_taken";
inline constexpr const char LitResultSeparator[] = " ";
inline constexpr int32_t kActionFontSize = 35;
inline constexpr int32_t kSoundFold = 8;
inline constexpr int32_t kSoundChips = 10;
inline constexpr int32_t kFirstDealSound = 2; // the deal sounds are 2 to 5
// The local player's answers: the action request's keys and codes, the auto action.
inline constexpr const char* KeyCommand = TC::KeyCommand;
inline constexpr const char KeyAction[] = "action";
inline constexpr const char KeyBetAmount[] = "amount";
inline constexpr const char KeyActionCode[] = "code";
inline constexpr const char* ActionCall = TC::ActionCall;
inline constexpr const char ActionFold[] = "f";
inline constexpr const char KeyPlayerId[] = "player";
inline constexpr const char* KeyPlayerRef = KeyPlayerId;
inline constexpr const char CmdAutoAction[] = "autoAction";
inline constexpr const char* LitRank13 = TC::CardRank13;
inline constexpr const char* LitBetPanelTurnState = TC::PanelModeTurn;
inline constexpr int32_t kSoundTurn = 9;
inline constexpr int32_t kSoundClick = 1;
// Results: the winner reply's keys, the win marks, the notices.
inline constexpr const char KeyWinAmount[] = "won";
inline constexpr const char KeyJackpotWin[] = "jackpotWon";
inline constexpr const char KeyBestCards[] = "best";
inline constexpr const char LitWinMarkOpen[] = "+";
inline constexpr const char LitWinMarkClose[] = "";
// The line under the win: the hand's net result for the seat, after its caption.
inline constexpr const char LitWinnerSeparator[] = " ";
inline constexpr const char LitPotMissingLog[] = "No pot view shows pot ";
inline constexpr const char ObjWinnerText[] = "WinnerText";
inline constexpr const char TextTopUpPrompt[] = "top_up_prompt";
inline constexpr const char TextNoticeWithAction[] = "notice_with_action";
inline constexpr int32_t kSoundWinner = 7;
// The table's controls: the menu's triggers, the media switch's captions.
inline constexpr const char TriggerMenuOpen[] = "Open";
inline constexpr const char TriggerMenuClose[] = "Close";
inline constexpr const char TextMediaOn[] = "Live";
inline constexpr const char TextMediaOff[] = "Off";
} // namespace TableA2

// Table A, the banker table of the older server (JSON replies).
namespace TableA
{
namespace TC = TableControllers;
inline constexpr const char LitFormatJson[] = "json";
inline constexpr const char* LitEmptyAmount = TC::TextZeroAmount;
inline constexpr const char LitReplyLogPrefix[] = "TableControllerA: reply ";
// The commands of the replies: eight wrapped (their fields under "data"), the rest flat.
inline constexpr const char CmdCountdownStart[] = "countdownStart";
inline constexpr const char CmdShowCard[] = "showCard";
inline constexpr const char CmdPotToWinners[] = "potToWinners";
inline constexpr const char CmdCountdownEnd[] = "countdownEnd";
inline constexpr const char CmdIgnored[] = "keepAlive";
inline constexpr const char CmdFixedBet[] = "fixedBet";
inline constexpr const char CmdSitDownWrapped[] = "seatTaken";
inline constexpr const char CmdLeaveSeatWrapped[] = "seatFreed";
inline constexpr const char CmdSitDown[] = "sitDown";
inline constexpr const char CmdLeaveSeat[] = "standUp";
inline constexpr const char CmdDealStart[] = "dealStart";
inline constexpr const char CmdNewRound[] = "newRound";
inline constexpr const char CmdDealCards[] = "dealCards";
inline constexpr const char CmdBetCountdown[] = "betCountdown";
inline constexpr const char CmdCountdownTick[] = "countdownTick";
inline constexpr const char CmdRevealCards[] = "revealCards";
inline constexpr const char CmdRevealAll[] = "revealAll";
inline constexpr const char CmdBankerPays[] = "bankerPays";
inline constexpr const char CmdBankerCollects[] = "bankerCollects";
inline constexpr const char CmdBalances[] = "balances";
inline constexpr const char CmdBetPlaced[] = "betPlaced";
inline constexpr const char CmdLeaveTable[] = "leaveTable";
inline constexpr const char CmdRoundNumber[] = "roundNumber";
inline constexpr const char CmdJackpotAmount[] = "jackpotAmount";
inline constexpr const char CmdResetTable[] = "resetTable";
inline constexpr const char CmdWinnerBanner[] = "winnerBanner";
inline constexpr const char CmdServerMessage[] = "serverMessage";
inline constexpr const char CmdSeatRefused[] = "seatRefused";
// Requests and their keys.
inline constexpr const char CmdLeaveSeatRequest[] = "leaveSeat";
inline constexpr const char CmdTakeSeat[] = "takeSeat";
inline constexpr const char CmdAutoOption[] = "autoOption";
inline constexpr const char KeySeat[] = "seat";
inline constexpr const char KeySessionValue[] = "session";
inline constexpr const char KeyPlayerName[] = "name";
inline constexpr const char KeySeatNumber[] = "seatNumber";
inline constexpr const char KeyAutoOption[] = "option";
inline constexpr const char KeyRevealPlayer[] = "player";
// Scene objects.
inline constexpr const char ObjEventSystem[] = "EventSystem";
inline constexpr const char ObjWinnerText[] = "WinnerText";
inline constexpr const char ObjToggleLabel[] = "Label";
inline constexpr const char ObjDialogButton[] = "DialogButton";
inline constexpr const char ObjSoundButton[] = "SoundButton";
inline constexpr const char ObjInertButton[] = "InertButton";
inline constexpr const char ObjInfoCloseButton[] = "InfoCloseButton";
inline constexpr const char ObjDialogCloseButton[] = "DialogCloseButton";
inline constexpr const char ObjDialogConfirmButton[] = "DialogConfirmButton";
inline constexpr const char ObjDialogAltButton[] = "DialogAltButton";
inline constexpr const char ObjRoomCommandButton[] = "RoomCommandButton";
inline constexpr const char ObjAutoOption1Button[] = "AutoOption1Button";
inline constexpr const char ObjAutoOption2Button[] = "AutoOption2Button";
inline constexpr const char ObjAutoOption3Button[] = "AutoOption3Button";
inline constexpr const char ObjPlayerInfoView[] = "PlayerInfoView";
inline constexpr const char ObjSeatPrefix[] = "Seat";
// Texts, log lines and names.
inline constexpr const char TextInfoLine1[] = "banker_info_1";
inline constexpr const char TextInfoLine2[] = "banker_info_2";
inline constexpr const char TextInfoLine3[] = "banker_info_3";
inline constexpr const char TextInfoLine4[] = "banker_info_4";
inline constexpr const char TextSeatRefused[] = "seat_refused";
inline constexpr const char TextResultPrefix[] = "banker_result";
inline constexpr const char TextServerMessage[] = "server_message";
inline constexpr const char LitInfoSeparator[] = "\n";
inline constexpr const char LitInfoCaption[] = "Info";
inline constexpr const char LitResultSeparator[] = " ";
// The winner banner's word between the name and the win: bare, "ANN 500" said nothing.
inline constexpr const char LitWinnerSeparator[] = " won ";
// The winner banner stands at full opacity this long, then fades out over the second time (game
// seconds); the local server's banker rooms keep the next round back until it has gone.
inline constexpr float kWinnerBannerSeconds = 4.0f;
inline constexpr float kWinnerBannerFadeSeconds = 1.0f;
inline constexpr const char LitRoundPrefix[] = "Round ";
inline constexpr const char LitSitLogSuffix[] = " sat down";
inline constexpr const char LitStandLogSuffix[] = " stood up";
inline constexpr const char LitChatLogSep1[] = " from ";
inline constexpr const char LitChatLogSep2[] = " in room ";
inline constexpr const char LitResetLog[] = "TableControllerA: table reset";
inline constexpr const char LitLogSeatOccupied[] = "TableControllerA: seat taken";
inline constexpr const char LitAutoOptionLog1[] = "TableControllerA: auto option ";
inline constexpr const char LitAutoOptionLog2[] = " amount ";
inline constexpr const char LitCountdownTickMethod[] = "CountdownTick";
inline constexpr const char LitCard1ObjectName[] = "Card1";
inline constexpr const char LitCard2ObjectName[] = "Card2";
inline constexpr const char LitMediaOnLabel[] = "Live";
inline constexpr const char LitMediaOffLabel[] = "Off";
inline constexpr const char AnimSlidePanelShow[] = "Show";
inline constexpr const char AnimSlidePanelHide[] = "Hide";
inline constexpr const char AnimCardFlip[] = "Flip";
// The pool of this table's chips: the thrown ones and the seats' stacks (the shared seat's pool
// in this table's scene).
inline constexpr const char* LitTablePool = TC::PoolChipsB;
inline constexpr const char LitDespawnChipMethod[] = "DespawnChip";
inline constexpr const char* SceneLobby = Lobby::kLobbyScene;
inline constexpr const char* SceneLoading = Lobby::kLoadingScene;
// The scene the lobby enters for this table (kind 2).
inline constexpr const char* SceneTable2 = Lobby::kTableScenes[2];
inline constexpr int32_t kBettingPanel = 9;
inline constexpr int32_t kNoCard = 28;
inline constexpr int32_t kNameLength = 8;
inline constexpr int32_t kSoundClick = 1;
inline constexpr int32_t kSoundChips = 10;
inline constexpr double kFixedBet = 2000.0;
} // namespace TableA

// ==== Table C, the banker table ==================================================
namespace TableC
{
inline constexpr const char FormatJson[] = "json";
inline constexpr const char LogCommand[] = "Table C: command ";
inline constexpr const char LogSeated[] = " sat at table C";
inline constexpr const char LogLeft[] = " left table C";
inline constexpr const char LogRoundOver[] = "Table C: the round is over";
inline constexpr const char LogSeatInfo[] = "Table C: seat information";
inline constexpr const char LogChatSep1[] = " from ";
inline constexpr const char LogChatSep2[] = " in room ";
inline constexpr const char TextInfoPrefix[] = "#";
// The 19 commands in the order they are tested; LocBet is also the bet's localisation key.
inline constexpr const char CmdSeatTaken[] = "seatTaken";
inline constexpr const char CmdPlayerLeft[] = "playerLeft";
inline constexpr const char CmdBetsPlaced[] = "betsPlaced";
inline constexpr const char CmdNewRound[] = "newRound";
inline constexpr const char CmdMyCards[] = "myCards";
inline constexpr const char CmdBetCountdown[] = "betCountdown";
inline constexpr const char CmdCountdown[] = "countdown";
inline constexpr const char CmdShowCards[] = "showCards";
inline constexpr const char CmdRevealAll[] = "revealAll";
inline constexpr const char CmdPayout[] = "payout";
inline constexpr const char CmdCollect[] = "collect";
inline constexpr const char CmdBankerStack[] = "bankerStack";
inline constexpr const char* LocBet = TableControllers::LocBet;
inline constexpr const char CmdLeaveTable[] = "leaveTable";
inline constexpr const char CmdTableInfo[] = "tableInfo";
inline constexpr const char CmdIgnored[] = "ignored";
inline constexpr const char CmdRoundOver[] = "roundOver";
inline constexpr const char CmdMessage[] = "message";
inline constexpr const char CmdRemoved[] = "removed";
inline constexpr const char LocNotice[] = "table_notice";
inline constexpr const char LocRemoved[] = "table_removed";
// The payloads' keys.
inline constexpr const char KeySeat[] = "seat";
inline constexpr const char KeyAmount[] = "amount";
inline constexpr const char KeyAmounts[] = "amounts";
inline constexpr const char KeyName[] = "name";
inline constexpr const char KeyNames[] = "names";
inline constexpr const char KeyAvatar[] = "avatar";
inline constexpr const char KeyValue[] = "value";
inline constexpr const char KeyCards1[] = "cards1";
inline constexpr const char KeyCards2[] = "cards2";
inline constexpr const char KeyCards3[] = "cards3";
inline constexpr const char KeyCard1[] = "card1";
inline constexpr const char KeyCard2[] = "card2";
inline constexpr const char KeyCard3[] = "card3";
inline constexpr const char KeyScores[] = "scores";
// The requests.
inline constexpr const char CmdTakeSeat[] = "takeSeat";
inline constexpr const char CmdSeatRequest[] = "seatRequest";
inline constexpr const char KeyChosenSeat[] = "chosenSeat";
inline constexpr const char KeySeatNo[] = "seatNo";
inline constexpr const char KeyRoomKey[] = "roomKey";
inline constexpr const char KeyShowName[] = "showName";
// The remote control's named actions and the seat buttons' name prefix.
inline constexpr const char* ChildFocusTargetA = TableControllers::ChildFocusTargetA;
inline constexpr const char* ChildFocusTargetB = TableControllers::ChildFocusTargetB;
inline constexpr const char ChildSoundButton[] = "SoundButton";
inline constexpr const char ChildNoAction[] = "NoAction";
inline constexpr const char ChildDialogClose[] = "DialogClose";
inline constexpr const char ChildDialogFirst[] = "DialogFirst";
inline constexpr const char ChildDialogSecond[] = "DialogSecond";
inline constexpr const char ChildRoomCommand[] = "RoomCommand";
inline constexpr const char ObjectPlayerInfo[] = "PlayerInfo";
inline constexpr const char SeatButtonPrefix[] = "SeatButton";
inline constexpr const char ChildHeaderItem[] = "HeaderItem";
inline constexpr const char MethodDealOpeningCards[] = "DealOpeningCards";
inline constexpr int32_t kBetPanel = 9;
inline constexpr int32_t kBetSound = 10;
inline constexpr int32_t kClickSound = 1;
} // namespace TableC
} // namespace GameLiterals
