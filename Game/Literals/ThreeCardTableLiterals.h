// The three-card table: the hand strength meter, the table screen's notifications, commands and
// keys (those it shares with the first table screen through the alias TS), and the screen's scene.
// Compiled by the game and the local game server's game extension, so the sides cannot drift.
// Header only; any thread.
#pragma once

#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"

#include <cstdint>

namespace GameLiterals
{
// ---- Three-card table ----
namespace ThreeCardTable
{
// The hand names of the hand strength meter, strongest first.
inline constexpr const char kLocHandSameFaceTriple[] = "three_card_hand_same_face_triple";
inline constexpr const char kLocHandThreeFaces[] = "three_card_hand_three_faces";
inline constexpr const char kLocHandSmallTen[] = "three_card_hand_small_ten";
inline constexpr const char kLocHandTenPoints[] = "three_card_hand_ten_points";
inline constexpr const char kLocHandPoints[] = "three_card_hand_points";
// Between an ordinary hand's name and its points.
inline constexpr const char kTextSeparator[] = " ";
inline constexpr const char kHandStrengthLogPrefix[] = "HandStrengthMeter: rank ";
inline constexpr int32_t kHandRankCount = 13;
inline constexpr float kFillSeconds = 1.0f;

// ---- The three-card table screen ----
namespace TS = TableScreen;
// The screen's notifications, in the controller's dispatch order (0-15). The view is ready when
// the framework announces the loaded scene, with its own message.
inline constexpr const char* const kEvtViewReady = UIFramework::kSceneLoadedMessage;
inline constexpr const char kEvtSeatChosen[] = "threecard.seatChosen";
inline constexpr const char kEvtStandUp[] = "threecard.standUp";
inline constexpr const char kEvtLeaveTable[] = "threecard.leave";
inline constexpr const char kEvtCheckCall[] = "threecard.checkCall";
inline constexpr const char kEvtShowRaisePanel[] = "threecard.showRaise";
// The raise panel and the top-up offer notify their prefix with the submit suffix.
inline constexpr const char kEvtRaise[] = "threecard.raise.submit";
inline constexpr const char kEvtFold[] = "threecard.fold";
inline constexpr const char kEvtAutoRebuyChanged[] = "threecard.autoRebuy";
inline constexpr const char kEvtSoundToggled[] = "threecard.sound";
inline constexpr const char kEvtShowFadePanel[] = "threecard.showFadePanel";
inline constexpr const char kEvtSendChat[] = "threecard.chat";
inline constexpr const char kEvtTopUp[] = "threecard.topUpChoice.submit";
inline constexpr const char kEvtOpenHelp[] = "threecard.help";
inline constexpr const char kEvtSendSticker[] = "threecard.sticker";
inline constexpr const char kEvtShowStickers[] = "threecard.showStickers";
// Commands of the three-card table (requests and replies).
inline constexpr const char kCmdTableState[] = "threecard.state";
inline constexpr const char kCmdGetBalance[] = "threecard.balance";
inline constexpr const char kCmdSitDown[] = "threecard.sit";
inline constexpr const char kCmdStandUp[] = "threecard.stand";
inline constexpr const char kCmdPlayerAction[] = "threecard.action";
inline constexpr const char kCmdAutoRebuy[] = "threecard.autoRebuy";
inline constexpr const char kCmdChat[] = "threecard.chat";
inline constexpr const char kCmdTopUp[] = "threecard.topUp";
inline constexpr const char kCmdSticker[] = "threecard.sticker";
inline constexpr const char kCmdRebuy[] = "threecard.rebuy";
inline constexpr const char kCmdKeepAlive[] = "threecard.keepAlive";
inline constexpr const char kCmdRebuyOffer[] = "threecard.rebuyOffer";
inline constexpr const char kCmdHandStart[] = "threecard.handStart";
inline constexpr const char kCmdMyCards[] = "threecard.myCards";
inline constexpr const char kCmdThirdCard[] = "threecard.thirdCard";
inline constexpr const char kCmdTurnStart[] = "threecard.turn";
inline constexpr const char kCmdActionOptions[] = "threecard.options";
inline constexpr const char kCmdCollectBets[] = "threecard.collect";
inline constexpr const char kCmdRevealCards[] = "threecard.reveal";
inline constexpr const char kCmdWinners[] = "threecard.winners";
inline constexpr const char kCmdTicker[] = "threecard.ticker";
inline constexpr const char kCmdSeatChips[] = "threecard.chips";
// Request and reply keys: the first table's texts.
inline constexpr const char* kKeyAction = TS::kKeyAction;
inline constexpr const char* kKeyActionAmount = TS::kKeyActionAmount;
inline constexpr const char* kKeyEnabled = TS::kKeyEnabled;
inline constexpr const char* kKeyAmount = TS::kKeyAmount;
inline constexpr const char* kKeyChatText = TS::kKeyChatText;
inline constexpr const char* kKeyChips = TS::kKeyChips;
inline constexpr const char* kKeySticker = TS::kKeySticker;
inline constexpr const char* kKeySeat = TS::kKeySeat;
inline constexpr const char* kKeyBalance = TS::kKeyBalance;
inline constexpr const char* kKeyUserName = TS::kKeyUserName;
inline constexpr const char* kKeyDisplayName = TS::kKeyDisplayName;
inline constexpr const char* kKeyAvatar = TS::kKeyAvatar;
inline constexpr const char* kKeyBet = TS::kKeyBet;
inline constexpr const char* kKeyCards = TS::kKeyCards;
inline constexpr const char* kKeyPlayers = TS::kKeyPlayers;
inline constexpr const char* kKeySeatCount = TS::kKeySeatCount;
inline constexpr const char* kKeyMinBuyIn = TS::kKeyMinBuyIn;
inline constexpr const char* kKeyMaxBuyIn = TS::kKeyMaxBuyIn;
inline constexpr const char* kKeyTurnSeconds = TS::kKeyTurnSeconds;
inline constexpr const char* kKeyPot = TS::kKeyPot;
inline constexpr const char* kKeyPots = TS::kKeyPots;
inline constexpr const char* kKeyDealerSeat = TS::kKeyDealerSeat;
inline constexpr const char* kKeyHandNumber = TS::kKeyHandNumber;
inline constexpr const char* kKeyTickerText = TS::kKeyTickerText;
inline constexpr const char* kKeyRebuySeconds = TS::kKeyRebuySeconds;
inline constexpr const char* kKeyRaiseMin = TS::kKeyRaiseMin;
inline constexpr const char* kKeyRaiseMax = TS::kKeyRaiseMax;
inline constexpr const char* kKeyWinAmount = TS::kKeyWinAmount;
inline constexpr const char* kKeyStatus = TS::kKeyStatus;
inline constexpr const char* kKeyData = TS::kKeyData;
inline constexpr const char kKeyState[] = "state";
inline constexpr const char kKeyWon[] = "wonBefore";
inline constexpr const char kKeySeconds[] = "seconds";
inline constexpr const char kKeyType[] = "type";
inline constexpr const char kKeyStack[] = "stack";
inline constexpr const char kKeyToCall[] = "toCall";
inline constexpr const char kKeyTaken[] = "taken";
inline constexpr const char kKeySecondAmount[] = "second";
inline constexpr const char kKeyStepBase[] = "stepBase";
inline constexpr const char kKeyAutoRebuyAmounts[] = "autoRebuyAmounts";
inline constexpr const char kKeyHands[] = "hands";
inline constexpr const char* kActionCall = TS::kActionCall;
inline constexpr const char* kActionRaise = TS::kActionRaise;
inline constexpr const char* kActionFold = TS::kActionFold;
// Scenes the screen leaves to.
inline constexpr const char kSceneLobby[] = "Lobby";
inline constexpr const char kSceneHome[] = "Home";
// The help page: base, language code, suffix.
inline constexpr const char kHelpPageFormat[] = "{0}{1}{2}";
inline constexpr const char kHelpPageSuffix[] = "/threecard-help.html";
// The help pages' folder on the game's web server (the language's folder follows it).
inline constexpr const char kHelpPagePath[] = "/help/";
// The avatar picture: base, the name's first character, the name (both percent-encoded).
inline constexpr const char kAvatarUrlFormat[] = "{0}/{1}/{2}.png";
// The pre-action items' commands (the item's name and the view's suffix).
inline constexpr const char kPreActCheck[] = "check.preAction";
inline constexpr const char kPreActCheckFold[] = "checkFold.preAction";
inline constexpr const char kPreActCallAny[] = "callAny.preAction";
inline constexpr const char kPreActCallFixed[] = "callFixed.preAction";
inline constexpr const char kPreActOther[] = "other.preAction";
inline constexpr const char* kPreActNameSuffix = TS::kPreActNameSuffix;
// Log and warning texts.
inline constexpr const char kInvokeAfterFade[] = "AfterFade";
inline constexpr const char kErrFlagPrefix[] = "AltTableController: unexpected flag ";
inline constexpr const char kLogShowStickers[] = "AltTableController: the sticker panel opens";
inline constexpr const char kLogNoThirdCardSeat[] = "AltTableController: the third card has no seat view";
inline constexpr const char kLogDealRunning[] = "AltChipFlyer: a deal is already running";
inline constexpr const char kLogNoCardSlots[] = "AltSeatView: no card slots";
inline constexpr const char kLogCardSlotMissing[] = "AltSeatView: no card slot of that index";
inline constexpr const char kLogNoActionLabel[] = "AltSeatView: no action label";
inline constexpr const char kSeatCountWarning[] = "AltTableView: a seat count must be above 0.";
inline constexpr const char kUnknownCommandFormat[] = "AltTableNetView: unknown command {0}: {1}";
// The view's and seat views' texts: the first table's.
inline constexpr const char* kNumberPrefix = TS::kNumberPrefix;
inline constexpr const char* kCallAmountFormat = TS::kCallAmountFormat;
inline constexpr const char* kChildButtonLabel = TS::kChildButtonLabel;
// The sound switch's two speakers, one shown at a time: the sound on, and muted.
inline constexpr const char kChildSoundOn[] = "SoundOn";
inline constexpr const char kChildSoundOff[] = "SoundOff";
inline constexpr const char* kTextZeroAmount = TS::kTextZeroAmount;
inline constexpr const char* kWinTextMiddle = TS::kWinTextMiddle;
inline constexpr const char* kWinTextEnd = TS::kWinTextEnd;
inline constexpr const char* kLabelStyleCall = TS::kLabelStyleCall;
inline constexpr const char* kLabelStyleCheck = TS::kLabelStyleCheck;
inline constexpr const char* kLabelStyleRaise = TS::kLabelStyleRaise;
inline constexpr const char* kLabelStyleAllIn = TS::kLabelStyleAllIn;
inline constexpr const char* kLabelStyleFold = TS::kLabelStyleFold;
inline constexpr const char* kLabelStyleEnd = TS::kLabelStyleEnd;
inline constexpr const char* kLocActionType6 = TS::kLocActionType6;
inline constexpr const char* kLocCheck = TS::kLocCheck;
inline constexpr const char* kLocCall = TS::kLocCall;
inline constexpr const char* kLocRaise = TS::kLocRaise;
inline constexpr const char* kLocBet = TS::kLocBet;
inline constexpr const char* kLocAllIn = TS::kLocAllIn;
inline constexpr const char* kLocFold = TS::kLocFold;
inline constexpr const char* kLocCallAny = TS::kLocCallAny;
inline constexpr const char* kLocCheckFold = TS::kLocCheckFold;
// The caption of the amount to call over the action bar: the game's text for it ("Call amount");
// the first table's key holds the auto-rebuy caption.
inline constexpr const char kLocCallAmount[] = "table2_auto_call_amount";
inline constexpr const char* kAmountUnitA = TS::kUnitThousand;
inline constexpr const char* kAmountUnitB = TS::kUnitMillion;
inline constexpr const char* kAmountUnitC = TS::kUnitMilliard;
inline constexpr const char kInvokeKeepAlive[] = "KeepAlive";
inline constexpr float kKeepAliveSeconds = 60.0f;
inline constexpr float kLeaveTimeoutSeconds = 15.0f;
} // namespace ThreeCardTable

// ==== The three-card table screen's scene ======================================
namespace ThreeCardScene
{
// The scene's name, its events' prefix (the chat line's notification is this and its suffix:
// ThreeCardTable::kEvtSendChat), the stand-up button's and the chat line's texts.
inline constexpr const char kSceneName[] = "ThreeCardScreen";
// A newer-server room whose name begins so (in any letter case) is a three-card table's.
inline constexpr const char kRoomPrefix[] = "Three card";
inline constexpr const char kNotifyPrefix[] = "threecard.";
// The raise panel's and the top-up offer's events: ThreeCardTable::kEvtRaise and kEvtTopUp.
inline constexpr const char kRaisePanelPrefix[] = "threecard.raise";
inline constexpr const char kTopUpPanelPrefix[] = "threecard.topUpChoice";
inline constexpr const char kLocStandUp[] = "table_stand_up";
inline constexpr const char kLocChatPlaceholder[] = "table_chat";
// The seated player's note beside the seated bar.
inline constexpr const char kLocSeatedInfo[] = "table_seated_info";
// The caption over the three auto-rebuy switches: the game's texts hold "Auto rebuy" under this
// key.
inline constexpr const char kLocAutoRebuy[] = "table_call_amount";
// The caption beside the felt's count-up figure, the chips in the pots: "Pot".
inline constexpr const char kLocCountingCaption[] = "table_pot";
inline constexpr const char kCountingCaptionName[] = "CountingCaption";
} // namespace ThreeCardScene
} // namespace GameLiterals
