// The web pages and lists: the web service's list requests and records, the web login page and the
// lobby's account page. Compiled by the game and the game's web service stand-in, so the sides
// cannot drift. Header only; any thread.
#pragma once

#include "Game/Literals/ServicesLiterals.h"

namespace GameLiterals
{
// The web service's list requests and their text records.
namespace WebListTexts
{
inline constexpr const char kWebListPath[] = "lists?";
inline constexpr const char kWebListRequestKey[] = "list";
inline constexpr const char kParamKind[] = "kind";
inline constexpr const char kParamName[] = "name";
inline constexpr const char kParamCount[] = "count";
inline constexpr const char kParamExtra[] = "extra";
inline constexpr const char kParamAlt[] = "alt";
inline constexpr const char* const kSessionHeaderName = Services::kSessionHeaderName;
inline constexpr const char kQueryAssign[] = "=";
inline constexpr const char kQueryJoin[] = "&";
inline constexpr const char kRequestCancelledText[] = "Request cancelled";
inline constexpr const char kListParseErrorPrefix[] = "Table list: cannot read ";
inline constexpr const char kListParseErrorMid[] = ": ";
inline constexpr const char kResponseFormat[] = "success {0} code {1} message {2}";
inline constexpr const char kListResponseFormat[] = "code {0} message {1} kind {2} name {3} items [{4}]";
inline constexpr const char kRecordFormat[] = "#{0} {1} {2}/{3} marked {4} at {5}";
inline constexpr const char kRecordFormatFull[] = "{0} amounts {1}/{2} range {3}-{4} extra {5}";
inline constexpr const char kEndpointFormat[] = "{0}:{1} {2} ({3})";
inline constexpr const char kListJoin[] = "; ";
inline constexpr const char kUnknownKindWarning[] = "Table list: no record type for kind ";
inline constexpr const char kRecordFailurePrefix[] = "Table list: a record of kind ";
inline constexpr const char kRecordFailureMid[] = " was dropped: ";
inline constexpr const char kRecordIdWarning[] = "Table list: no id in record ";
inline constexpr const char kRecordFieldWarning[] = "Table list: unreadable ";
inline constexpr const char kNameMarkerA[] = "[*]";
inline constexpr const char kNameMarkerB[] = "[+]";
inline constexpr const char kNameStrip[] = "\"";
} // namespace WebListTexts

// The web login page: its view's object, the login message's path and argument keys, the page's
// language names (languages 0 to 7), the retry of a failed load and the screen-size log lines.
namespace WebLoginTexts
{
inline constexpr const char kWebViewObjectName[] = "WebLoginView";
inline constexpr const char kWebLoginPath[] = "login";
inline constexpr const char kWebArgUser[] = "user";
inline constexpr const char kWebArgPassword[] = "password";
inline constexpr const char kWebArgLanguage[] = "language";
inline constexpr const char kWebArgToken[] = "token";
inline constexpr const char* const kLanguageNames[8] = { "english", "chinese-traditional", "portuguese-brazil", "portuguese",
                                                         "chinese-simplified", "japanese", "korean", "thai" };
// A load that failed because the page's server could not be reached (the web view reports the
// transfer's own error text: "Couldn't resolve host name", "Couldn't connect to server"), which
// in the sign-in scene falls back to the home address.
inline constexpr const char kWebRetryMarker[] = "Couldn't";
inline constexpr const char* const kWebRetryScene = Services::kEntryScene;
inline constexpr const char kScreenHeightLog[] = "Screen height (points): ";
inline constexpr const char kScreenWidthLog[] = "Screen width (points): ";
} // namespace WebLoginTexts

// The lobby's account page: the page bases and the path request's addresses under the service
// (by game kind), the request's JSON keys and fixed value, its log lines.
namespace AccountPage
{
inline constexpr const char kAccountPageBase17[] = "account/17/";
inline constexpr const char kAccountPageBase21[] = "account/21/";
inline constexpr const char kAccountPageBase24[] = "account/24/";
inline constexpr const char kAccountRequestPath17[] = "account/page";
inline constexpr const char kAccountRequestPath21[] = "account/page21";
inline constexpr const char kAccountKeyA[] = "app";
inline constexpr const char kAccountValueA[] = "orvex";
inline constexpr const char kAccountKeyName[] = "name";
inline constexpr const char kAccountOpenLog[] = "Account page: opening.";
inline constexpr const char kAccountReplyLog[] = "Account page: path answer ";
inline constexpr const char kAccountErrorLog[] = "Account page: no path: ";
inline constexpr const char kAccountNoService[] = "no service address";
} // namespace AccountPage
} // namespace GameLiterals
