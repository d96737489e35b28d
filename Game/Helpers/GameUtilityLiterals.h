// The game utility helpers' literals: amount patterns, messages, colour and path texts, log pieces.
#pragma once

#include "Game/Literals/ServicesLiterals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"

namespace GameLiterals
{
// ==== Game utility helpers =====================================================
// The amount patterns and the display characters a typed amount loses (the table screens' number
// texts use the same three), the shortened name's suffix, the helpers' error and log texts, the
// colour texts' prefix and digit formats, the hierarchy path's separator.
namespace GameUtility
{
inline constexpr const char kNumberFormat[] = "#,##0";
inline constexpr const char kAmountFormat[] = "#,##0.##";
// The chip labels' second amount format: up to two decimals, no groups.
inline constexpr const char kPlainAmountFormat[] = "0.##";
inline constexpr const char kNumberStripPattern[] = "[,\\s$]";
// The seats' cut names end as the fifth room's do: one suffix for every name label.
inline constexpr const char* kTruncateSuffix = FifthRoom::kTruncateSuffix;
inline constexpr const char kEmptyTextMessage[] = "The text is empty.";
inline constexpr const char kOccurrenceMessage[] = "The occurrence must be 1 or more.";
inline constexpr const char kHexColorPrefix[] = "#";
inline constexpr const char kHexByteFormat[] = "X2";
inline constexpr const char kHexIntFormat[] = "X6";
inline constexpr const char kPathSeparator[] = "/";
inline constexpr const char kDateParseLog1[] = "Could not read the date '";
inline constexpr const char kNameStrip[] = "' with '";
inline constexpr const char kDateParseLog3[] = "': ";
inline constexpr const char kSameDayLog1[] = "Same day check";
inline constexpr const char kSameDayLog2[] = "first ";
inline constexpr const char kSameDayLog3[] = " second ";
inline constexpr const char kSameDayLog4[] = "year ";
inline constexpr const char kSameDayLog5[] = " month ";
inline constexpr const char kSameDayLog6[] = " day ";
inline constexpr int kDateFallbackYear = 1990;
inline constexpr int kDateFallbackMonth = 5;
inline constexpr int kDateFallbackDay = 3;
// The page the connectivity check reads and the text its head must hold: the local web service's
// check page at its built-in address (GameUtilityTests checks that it is), which answers the
// marker. A run whose web service listens elsewhere points the check at it
// (GameUtility::connectivityUrl, the Player's --connectivity-url).
inline constexpr const char kConnectivityUrl[] = "http://127.0.0.1:8090/api/network-check";
inline constexpr const char* kConnectivityMarker = Services::kNetworkCheckMarker;
// The web service's reply head is read with these limits (seconds).
inline constexpr long kUrlHeadConnectSeconds = 5;
inline constexpr long kUrlHeadTotalSeconds = 10;
// The module's two name tables: the first two names (0 and 1) in both, the third (2) in the second.
inline constexpr const char kChoiceName0[] = "none";
inline constexpr const char kChoiceName1[] = "some";
inline constexpr const char kChoiceName2[] = "all";
} // namespace GameUtility
} // namespace GameLiterals

namespace GameLiterals
{
// The screen capture and upload's form fields, file type and log pieces.
namespace GameCapture
{
inline constexpr const char kUploadFrameField[] = "frame";
inline constexpr const char kUploadImageField[] = "image";
inline constexpr const char kPngExtension[] = ".png";
inline constexpr const char kPngMediaType[] = "image/png";
inline constexpr const char kCaptureLog[] = "Capturing the screen rectangle ";
inline constexpr const char kCaptureErrorLog[] = "Screen capture failed: ";
inline constexpr const char kUploadStartLog[] = "Uploading the picture to ";
inline constexpr const char kUploadDoneLog[] = "Picture uploaded: ";
inline constexpr const char kUploadErrorLog[] = "Picture upload failed: ";
inline constexpr const char kCaptureUploadStartLog[] = "Capturing the screen for upload";
inline constexpr const char kCaptureUploadOkLog[] = "Screen captured; uploading";
inline constexpr const char kPngSavedLog[] = "Picture saved to ";
} // namespace GameCapture
} // namespace GameLiterals

namespace GameLiterals
{
// The wallet history rows: the missing-list error, the status and type codes with their
// localisation keys.
namespace HistoryEntries
{
inline constexpr const char kHistoryMissingError[] = "The history list has no entries to show.";
inline constexpr const char kStatusCodeA[] = "1";
inline constexpr const char kStatusCodeB[] = "0";
inline constexpr const char kStatusTextKeyA[] = "wallet_status_done";
inline constexpr const char kStatusTextKeyB[] = "wallet_status_pending";
inline constexpr const char kTypeCodeA[] = "in";
inline constexpr const char kTypeCodeB[] = "bonus";
inline constexpr const char kTypeCodeC[] = "out";
inline constexpr const char kTypeTextKeyAB[] = "wallet_type_in";
inline constexpr const char kTypeTextKeyC[] = "wallet_type_out";
} // namespace HistoryEntries
} // namespace GameLiterals
