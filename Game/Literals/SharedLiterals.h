// The literals several screens share: the table screens' amount texts, the card dealers and deal
// effects of the tables and rooms, the tables' message records and the account notice. Compiled by
// the game only. Header only; any thread.
#pragma once

#include <cstdint>

namespace GameLiterals
{
// The table screens' amount texts: the short amount's unit formats, the text every short amount
// loses, and the display characters a typed amount loses before it is read.
namespace NumberTexts
{
inline constexpr const char kAbbrevThousandsFormat[] = "{0} K";
inline constexpr const char kAbbrevMillionsFormat[] = "{0} M";
inline constexpr const char kAbbrevThirdFormat[] = "{0} B";
inline constexpr const char kAbbrevTrimText[] = " ";
inline constexpr const char kNumberStripCharacters[] = ", $";
// Logged when an amount cannot be shown as a number; the screen shows "0" in its place.
inline constexpr const char kAmountNotFiniteLog[] = "Amount text: the amount is not a finite number; showing 0";
inline constexpr const char kAmountZeroText[] = "0";
} // namespace NumberTexts

// ---- The card dealers and deal effects of the tables and rooms ----
namespace DealEffects
{
// A card of a row's count n is named NameCountSeparator + n: counts 1 and 2 are the first and
// second cards' suffixes, 3 to 7 the markers below (each names one count, none holds another).
inline constexpr const char NameCountSeparator[] = "_deal";
inline constexpr const char NameMarkerCard3[] = "_deal3";
inline constexpr const char NameMarkerCard4[] = "_deal4";
inline constexpr const char NameMarkerCard5[] = "_deal5";
inline constexpr const char NameMarkerCard6[] = "_deal6";
inline constexpr const char NameMarkerCard7[] = "_deal7";
inline constexpr const char NamePlacedCardPrefix[] = "Placed";
inline constexpr const char NameIdleDealtCard[] = "IdleDealtCard";
inline constexpr const char ChildHiddenCardFace[] = "HiddenFace";
// A row's slot of count n is its laid card of that count (NamePlacedCardPrefix + n): a landing
// shows the card laid for it.
inline constexpr const char ChildFirstCardSlot[] = "Placed1";
inline constexpr const char ChildSecondCardSlot[] = "Placed2";
inline constexpr const char ChildCardSlot3[] = "Placed3";
inline constexpr const char ChildCardSlot4[] = "Placed4";
inline constexpr const char ChildCardSlot5[] = "Placed5";
inline constexpr const char ChildCardSlot6[] = "Placed6";
inline constexpr const char ChildCardSlot7[] = "Placed7";
inline constexpr const char TriggerPlay[] = "Play";
inline constexpr const char TriggerClose[] = "Close";
// The landing message the dealers' flights send to their dealer.
inline constexpr const char MethodCardLanded[] = "OnCardLanded";
} // namespace DealEffects

// The account notice: its panel, the notice's composite format (one argument: the account's
// two texts) and the text between them.
namespace AccountNotice
{
inline constexpr int32_t kNoticePanelId = 14;
inline constexpr const char kNoticeKey[] = "account_notice";
inline constexpr const char kNoticeJoin[] = " / ";
} // namespace AccountNotice

// The table's two message records' command and keys.
namespace TableMessages
{
inline constexpr const char kCmdKind2Request[] = "table.kind2";
inline constexpr int32_t kKind2RequestKind = 2;
inline constexpr const char kKeyMessageText[] = "text";
inline constexpr const char kKeySeatNumber[] = "seat";
inline constexpr const char kKeyMessageValue[] = "value";
inline constexpr const char kKeyPlayerName[] = "player";
inline constexpr const char kKeyReplyValue[] = "value";
inline constexpr const char kKeyReplyList[] = "list";
} // namespace TableMessages
} // namespace GameLiterals
