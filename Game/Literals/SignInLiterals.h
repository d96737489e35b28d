// The sign-in panels, the fixed-account sign-in (its configuration, web posts and replies) and the
// newer client's web sign-in with the start-up form post. Compiled by the game and the game's web
// service stand-in, so the sides cannot drift. Header only; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace GameLiterals
{
// The fixed-account sign-in: its configuration's names and defaults, its web posts' fields and
// the replies it reads.
namespace FixedAccount
{
// The run-time configuration: a file outside the repository named by this variable, holding
// name=value pairs separated by '&' or line breaks.
inline constexpr const char kConfigVariable[] = "ORVEX_FIXED_ACCOUNT_FILE";
inline constexpr const char kConfigUser[] = "user";
inline constexpr const char kConfigWebPassword[] = "webPassword";
inline constexpr const char kConfigServerPassword[] = "serverPassword";
inline constexpr const char kConfigCode[] = "code";
inline constexpr const char kConfigHost[] = "host";
inline constexpr const char kConfigPort[] = "port";
inline constexpr const char kConfigRoom[] = "room";
inline constexpr const char kConfigScene[] = "scene";
// The web service's base address, for a run that has none from a version check.
inline constexpr const char kConfigWeb[] = "web";
inline constexpr const char kDefaultHost[] = "127.0.0.1";
inline constexpr int32_t kDefaultPort = 4455;
inline constexpr const char kDefaultRoom[] = "Fixed";
inline constexpr const char kDefaultScene[] = "Lobby";
inline constexpr const char kZone[] = "Poker";
inline constexpr const char kExtensionName[] = "fixedExt";
// The web sign-in: one path, two posts (the account, then the code).
inline constexpr const char kWebPath[] = "signin/fixed.txt";
inline constexpr const char kFieldUser[] = "user";
inline constexpr const char kFieldPassword[] = "password";
inline constexpr const char kFieldCode[] = "code";
// The extension's replies.
inline constexpr const char kStatusKey[] = "st";
inline constexpr const char kStatusError[] = "error";
inline constexpr const char kStatusSuccess[] = "ok";
inline constexpr const char kMessageKey[] = "msg";
inline constexpr const char kPlayersKey[] = "players";
// The table-join answer's room entry: a list whose first two texts are the profile values.
inline constexpr const char kRoomEntryKey[] = "room";
inline constexpr const char kReturnCommand[] = "returnLobby";
inline constexpr const char kErrorFragment1[] = "already";
inline constexpr const char kErrorFragment2[] = "closed";
inline constexpr const char kFragment1MessageKey[] = "signin_already";
inline constexpr const char kSettingsName[] = "Fixed table";
// Log texts.
inline constexpr const char kNotConfiguredLog[] = "FixedAccountSignIn: no configuration in ORVEX_FIXED_ACCOUNT_FILE";
inline constexpr const char kWebFailedLog[] = "FixedAccountSignIn: the web sign-in failed: ";
inline constexpr const char kReplyFormatLog[] = "FixedAccountSignIn: reply in ";
inline constexpr const char kSignInConfirmedLog[] = "FixedAccountSignIn: signed in";
inline constexpr const char kReplyCommandLog[] = "FixedAccountSignIn: command ";
inline constexpr const char kTableJoinLog[] = "FixedAccountSignIn: table joined";
inline constexpr const char kConnectingLog[] = "FixedAccountSignIn: connected, signing in";
inline constexpr const char kUsersLog[] = "FixedAccountSignIn: users in the room: ";
inline constexpr const char kUserFlagLog[] = "FixedAccountSignIn: flag ";
} // namespace FixedAccount

// The newer client's web sign-in and the start-up form post: the address after the session's
// base (its two placeholders the escaped sign-in values), the answer's three names, the next
// scene, the form post's field and path, and the log texts.
namespace HttpSignIn
{
inline constexpr const char kAddressFormat[] = "signin/newer.txt?name={0}&key={1}";
// The format's path and its two query names, as the web service reads them.
inline constexpr const char kAddressPath[] = "signin/newer.txt";
inline constexpr const char kAddressFirstName[] = "name";
inline constexpr const char kAddressSecondName[] = "key";
inline constexpr const char kAnswerUserName[] = "user";
inline constexpr const char kAnswerPassword[] = "password";
inline constexpr const char kAnswerRoomKey[] = "roomKey";
inline constexpr const char kNextScene[] = "Lobby";
inline constexpr int32_t kGameMode = 4;
inline constexpr const char kFailedLog[] = "HttpSignIn: the sign-in request failed: ";
inline constexpr const char kStartupField[] = "mode";
inline constexpr int32_t kStartupValue = 4;
inline constexpr const char kStartupPath[] = "startup.txt";
inline constexpr const char kStartupFailedLog[] = "StartupFormPost: the post failed: ";
inline constexpr const char kStartupAnsweredLog[] = "StartupFormPost: ";
} // namespace HttpSignIn

// ==== Sign-in panels ============================================================================
namespace SignIn
{
// RequiredValuePanel: its three controls' object names, the two mode texts (B shows the free-text
// field; mode 2's decimal text), the separator between a number's groups of three, the request's
// address after the session's base and its three form fields, the scene after an accepted value,
// its log texts and localisation keys.
inline constexpr const char kToggleControl[] = "ToggleButton";
inline constexpr const char kSubmitControl[] = "SubmitButton";
inline constexpr const char kBackControl[] = "BackButton";
inline constexpr const char kModeA[] = "1";
inline constexpr const char kModeB[] = "2";
inline constexpr const char kGroupSeparator[] = "-";
inline constexpr const char kRequiredValuePath[] = "required_value.txt";
inline constexpr const char kNameField[] = "name";
inline constexpr const char kValueField[] = "value";
inline constexpr const char kModeField[] = "mode";
inline constexpr const char kNextScene[] = "Home";
inline constexpr const char kGroupedLine[] = "RequiredValuePanel: number grouped, characters ";
inline constexpr const char kSendingLine[] = "RequiredValuePanel: sending to ";
inline constexpr const char kModeLine[] = "RequiredValuePanel: value sent, mode ";
inline constexpr const char kSelectedLine[] = "RequiredValuePanel: key on ";
inline constexpr const char kInvalidValueKey[] = "required_value_invalid";
inline constexpr const char kRequestErrorKey[] = "required_value_request_failed";
// AccountInputPanel and its request: the submit and back controls' object names; the two request
// paths after the session's base (T: the optional form sets the value, F: the required step
// checks it), the separator between the player's name and the value (both escaped); the answer
// texts; the lobby scene (the home scene); the log and refusal texts; the localisation keys.
inline constexpr const char kAccountSubmitControl[] = "AccountSubmitButton";
inline constexpr const char kAccountBackControl[] = "AccountBackButton";
inline constexpr const char kAccountSetPath[] = "account_input_set.txt?name=";
inline constexpr const char kAccountCheckPath[] = "account_input_check.txt?name=";
inline constexpr const char kAccountSetServicePath[] = "account_input_set.txt";
inline constexpr const char kAccountCheckServicePath[] = "account_input_check.txt";
inline constexpr const char kAccountNameParameter[] = "name";
inline constexpr const char kAccountValueParameter[] = "value";
inline constexpr const char kAccountSeparator[] = "&value=";
inline constexpr const char kAccountSuccess[] = "OK";
inline constexpr const char kAccountCountMarker[] = "COUNT:";
inline constexpr const char kAccountCountFragment1[] = "COUNT:";
inline constexpr const char kAccountCountFragment2[] = "left";
inline constexpr const char kAccountLocked[] = "LOCKED";
inline constexpr const char kAccountLobbyScene[] = "Home";
inline constexpr const char kAccountSendingLine[] = "AccountInputPanel: setting the value at ";
inline constexpr const char kAccountRefusedPrefix[] = "AccountInputPanel: refused: ";
inline constexpr const char kAccountRefusedText[] = "The value was not accepted.";
inline constexpr const char kAccountCountJoiner[] = " ";
inline constexpr const char kAccountRequestErrorKey[] = "account_input_request_failed";
inline constexpr const char kAccountSetSuccessKey[] = "account_input_set";
inline constexpr const char kAccountCountKey[] = "account_input_count";
inline constexpr const char kAccountCountSuffixKey[] = "account_input_count_suffix";
inline constexpr const char kAccountLockedKey[] = "account_input_locked";
inline constexpr const char kAccountOptionalCaptionKey[] = "account_input_optional";
inline constexpr const char kAccountRequiredCaptionKey[] = "account_input_required";
inline constexpr const char kAccountTooShortKey[] = "account_input_too_short";
// The sign-in screen and the account web flow. Every account request goes to the session's base
// followed by the account path, whose {0} is the action; the web flow writes the same address
// with its values after fixed separators, so both reach the same service paths. The password
// query key is also the opened address's password key, so a link and a sign-in agree.
inline constexpr const char kAccountPathFormat[] = "account_{0}.txt";
inline constexpr const char kSignInAction[] = "signin";
inline constexpr const char kSpecialSignInAction[] = "signin_special";
inline constexpr const char kFollowUpAction[] = "followup";
inline constexpr const char kSpecialFollowUpAction[] = "followup_special";
inline constexpr const char kImageAction[] = "image";
inline constexpr const char kVersionQueryKey[] = "v";
inline constexpr int32_t kSignInVersion = 51;
inline constexpr const char kUserQueryKey[] = "user";
inline constexpr const char kPasswordQueryKey[] = "password";
inline constexpr const char kClientQueryKey[] = "client";
inline constexpr const char kTimeQueryKey[] = "t";
inline constexpr const char kFlowSignInPath[] = "account_signin.txt?user=";
inline constexpr const char kFlowSpecialSignInPath[] = "account_signin_special.txt?user=";
inline constexpr const char kFlowFollowUpPath[] = "account_followup.txt?user=";
inline constexpr const char kFlowSpecialFollowUpPath[] = "account_followup_special.txt?user=";
inline constexpr const char kFlowPasswordSeparator[] = "&password=";
inline constexpr const char kFlowTagSeparator[] = "&client=";
// The client tag every sign-in request carries.
inline constexpr const char kClientTagText[] = "orvex-poker";
// The opened address: its marker and the user-name key (the password key is kPasswordQueryKey).
inline constexpr const char kOpenedUrlMarker[] = "://signin";
inline constexpr const char kOpenedUserKey[] = "user";
// The shell's opened-address getter in the script runtime's internal-call table.
inline constexpr const char kOpenedUrlCall[] = "GetOpenedUrlString";
// The saved user name (a player preference) and its default.
inline constexpr const char kSavedUserNameKey[] = "SavedUserName";
inline constexpr const char kSavedUserNameDefault[] = "";
// A user name holding the special-account marker signs in by the special paths with the typed
// password; a password holding the forbidden text is refused before anything is sent.
inline constexpr const char kSpecialAccountMarker[] = "@";
inline constexpr const char kForbiddenPasswordText[] = "'";
// The sign-in answer: at least kCredentialAnswerLength UTF-16 units is a credential answer
// ("credential,status,account"); a shorter one holding the message marker is "code,text".
inline constexpr size_t kCredentialAnswerLength = 16;
inline constexpr const char kMessageMarker[] = ",";
inline constexpr const char kDefaultStatus[] = "play";
inline constexpr const char kFollowUpStatus[] = "followup";
inline constexpr const char kPanelStatus[] = "panel";
// The follow-up answer: '#' between its fields; holding the panel marker opens panel 3 with true.
inline constexpr char kFollowUpSeparator = '#';
inline constexpr const char kPanelMarker[] = "[panel]";
inline constexpr int32_t kFollowUpPanel = 3;
inline constexpr int32_t kStatusPanel = 4;
// A failed request whose error text holds the error marker (no server could be reached) shows
// the marked-error text, any other failure the general one.
inline constexpr const char kErrorMarker[] = "connect to";
inline constexpr const char kCredentialsKey[] = "signin_credentials";
inline constexpr const char kSecondCodeKey[] = "signin_code_2";
inline constexpr const char kThirdCodeKey[] = "signin_code_3";
inline constexpr const char kGeneralCodeKey[] = "signin_code"; // a format: {0} is the answer
inline constexpr const char kMarkedErrorKey[] = "signin_unreachable";
inline constexpr const char kGeneralErrorKey[] = "signin_failed";
inline constexpr const char kRequestFailedKey[] = "signin_request_failed";
inline constexpr const char kFifthCodePrefix[] = "Account closed: ";
inline constexpr const char kFifthCodeSuffix[] = ". Please contact support.";
inline constexpr const char kSixthCodePrefix[] = "Notice: ";
// Where a signed-in player goes (the home scene), and the start scene whose screen image the
// web flow's messages bring back.
inline constexpr const char kSignedInScene[] = "Home";
inline constexpr const char kImageScene[] = "StartProfile";
inline constexpr float kLobbyWaitSeconds = 20.0f;
// The game kinds that send the typed password (trimmed) instead of its digest, and those whose
// automatic sign-in keeps the user-name field as it is.
inline constexpr int32_t kPlainPasswordKinds[] = { 12, 14, 16, 17, 18, 21, 22, 23, 24 };
inline constexpr int32_t kOwnNameKinds[] = { 17, 21, 24 };
// The extension reply the screen watches, its status key and the status that clears its flag.
inline constexpr const char kWatchedCommand[] = "accountState";
inline constexpr const char kWatchedStatusKey[] = "status";
inline constexpr const char kWatchedStatus[] = "ready";
// The screen image's animator flag, the name of the object holding the input module.
inline constexpr const char kShowFlagParameter[] = "show";
inline constexpr const char kInputModuleObject[] = "EventSystem";
// Log texts: none holds a password, its digest, a credential or an address past the base.
inline constexpr const char kSignInLine[] = "LoginScreen: signing in as ";
inline constexpr const char kSignInFailedLine[] = "LoginScreen: the sign-in request failed: ";
inline constexpr const char kImageFailedLine[] = "LoginScreen: the screen image request failed: ";
inline constexpr const char kReplyLine[] = "LoginScreen: reply ";
inline constexpr const char kPlainPasswordLine[] = "AccountWebFlow: the password goes as typed";
inline constexpr const char kPanelStatusLine[] = "AccountWebFlow: the account asks for a panel";
inline constexpr const char kFollowUpFieldsLine[] = "AccountWebFlow: the follow-up answer holds no account code";
inline constexpr const char kFollowUpFailedLine[] = "AccountWebFlow: the follow-up request failed: ";
inline constexpr const char kFlowSignInFailedLine[] = "AccountWebFlow: the sign-in request failed: ";
inline constexpr const char kProfileFailedLine[] = "AccountWebFlow: the profile request failed: ";
inline constexpr const char kProfileRefusedLine[] = "AccountWebFlow: the profile answer was not accepted";
// The second sign-in screen: its image address (the time follows) and its log texts.
inline constexpr const char kProfileImagePath[] = "account_image.txt?t=";
inline constexpr const char kProfileImageFailedLine[] = "ProfileLoginScreen: the screen image request failed: ";
inline constexpr const char kProfileReplyLine[] = "ProfileLoginScreen: reply ";
inline constexpr const char kProfileReadyLine[] = "ProfileLoginScreen: the account is ready";
} // namespace SignIn
} // namespace GameLiterals
