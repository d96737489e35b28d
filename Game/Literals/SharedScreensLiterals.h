// The shared screens and utilities: the shared table buy-in panel, the data-table registry, the
// tween demonstration, the avatar screen and the home menu's two page screens. Compiled by the
// game and the game's web service stand-in, so the sides cannot drift. Header only; any thread.
#pragma once

#include <cstdint>

namespace GameLiterals
{
// ---- The data-table registry ----
namespace DataTables
{
// EnsureLocalization's table: its name, its resource, and its error line's prefix (the message
// follows).
inline constexpr const char kEnsuredTableName[] = "Localization";
inline constexpr const char kEnsuredTableResource[] = "Text/Localization";
inline constexpr const char kEnsureFailedPrefix[] = "DataTableRegistry: the localisation table could not be loaded: ";
} // namespace DataTables

// ---- The shared table buy-in panel ----
namespace SharedPanels
{
// The labels' formats ({0}: the amount) and the refusals' messages.
inline constexpr const char kBalanceFormatKey[] = "tablebuyin_balance";
inline constexpr const char kMaximumFormatKey[] = "tablebuyin_maximum";
// A table's least buy-in on the lower limit's line, when the table names one.
inline constexpr const char kMinimumFormatKey[] = "tablebuyin_minimum";
inline constexpr const char kEmptyAmountKey[] = "tablebuyin_empty";
inline constexpr const char kAboveMaximumKey[] = "tablebuyin_above_maximum";
inline constexpr const char kBelowLowerLimitKey[] = "tablebuyin_below_minimum";
inline constexpr const char kNoTableError[] = "TableBuyInPanel: no table to buy in to";
// The request: its command, its parameters' keys, the session setting it carries, and the one
// scene it is sent from (the hold'em table B's, which opens the panel; a name no scene has would
// leave every confirmation waiting under the loading overlay with nothing sent).
inline constexpr const char kBuyInCommand[] = "tableBuyIn";
inline constexpr const char kCommandKey[] = "cmd";
inline constexpr const char kAmountKey[] = "am";
inline constexpr const char kTableKey[] = "tid";
inline constexpr const char kSessionKey[] = "sk";
inline constexpr int32_t kSessionSetting = 1;
inline constexpr const char kSendScene[] = "Table1";
} // namespace SharedPanels

// ==== Shared screens and utilities =============================================
namespace SharedScreens
{
// The web page test screen: its page (a file of the streaming-assets folder), the web view's
// object, the page's two actions and the add action's argument keys, and the result's texts.
inline constexpr const char kTestPageFile[] = "webtest.html";
inline constexpr const char kTestWebViewObject[] = "WebPageTestView";
inline constexpr const char kActionClose[] = "close";
inline constexpr const char kActionAdd[] = "add";
inline constexpr const char kArgumentA[] = "a";
inline constexpr const char kArgumentB[] = "b";
inline constexpr const char kPlusText[] = " + ";
inline constexpr const char kEqualsText[] = " = ";
inline constexpr const char kInvalidInputText[] = "Invalid input";
inline constexpr float kShowSeconds = 0.4f;
// The web request form: the choices' path, the submission's query texts (the three values
// follow them, percent-encoded), the refusals of empty fields, the amount's typed group
// separator (dropped), the answers' field separator and the log lines (no value of the player's
// in them).
inline constexpr const char kFormOptionsPath[] = "form/options";
inline constexpr const char kFormQueryChoice[] = "form/submit?choice=";
inline constexpr const char kFormQueryAmount[] = "&amount=";
inline constexpr const char kFormQueryReference[] = "&reference=";
inline constexpr const char kFormMissingAmount[] = "Please enter an amount.";
inline constexpr const char kFormMissingReference[] = "Please enter a reference.";
inline constexpr const char kFormAmountSequence[] = ",";
inline constexpr const char kFormAmountReplacement[] = "";
inline constexpr char kFormAnswerSeparator = '#';
inline constexpr char kFormOptionSeparator = ',';
inline constexpr const char kFormOptionsLog[] = "WebRequestForm: choices ";
inline constexpr const char kFormSubmitLog[] = "WebRequestForm: submitting to ";
inline constexpr const char kFormShortAnswer[] = "WebRequestForm: an answer without its message field: ";
} // namespace SharedScreens

// The tween demonstration: the offset both objects go by each play, and a play's length.
namespace TweenDemoTexts
{
inline constexpr float kOffsetX = -2.0f;
inline constexpr float kOffsetY = 2.0f;
inline constexpr float kSeconds = 1.0f;
} // namespace TweenDemoTexts

// The avatar screen: its layout steps, the picker's request, the web service's paths, fields and
// markers, and its log texts.
namespace AvatarScreenTexts
{
inline constexpr int32_t kClickSound = 1;
inline constexpr float kColumnStep = 300.0f;
inline constexpr float kRowStep = 210.0f;
inline constexpr const char kPickerTitle[] = "Choose a photo";
inline constexpr const char kPickerOutputName[] = "avatar_photo";
inline constexpr int32_t kPickerMaxSize = 512;
inline constexpr int32_t kSessionSetting = 1;
inline constexpr const char kChoosePath[] = "avatar/choose/";
inline constexpr const char kUploadPath[] = "avatar/upload/";
inline constexpr const char kQuerySession[] = "?session=";
inline constexpr const char kQueryCredential[] = "&key=";
inline constexpr const char kAvatarField[] = "avatar";
inline constexpr const char kFrameField[] = "frame";
inline constexpr const char kPhotoField[] = "photo";
inline constexpr const char kPhotoSuffix[] = "_avatar.png";
inline constexpr const char kPhotoFallbackName[] = "player";
inline constexpr const char kPhotoMediaType[] = "image/png";
inline constexpr const char kChosenMarker[] = "avatar_ok";
inline constexpr const char kUploadedMarker[] = "photo_ok";
inline constexpr const char kUploadRefusedMarker[] = "photo_refused";
inline constexpr const char kUploadRefusedMessage[] = "The photo could not be used.";
inline constexpr int32_t kPhotoWidth = 300;
inline constexpr int32_t kPhotoHeight = 400;
inline constexpr const char kPickedLog[] = "AvatarScreen: picked ";
inline constexpr const char kLoadFailedLog[] = "AvatarScreen: no picture at ";
inline constexpr const char kChooseLog[] = "AvatarScreen: choosing at ";
inline constexpr const char kUploadLog[] = "AvatarScreen: uploading to ";
inline constexpr const char kAnswerLog[] = "AvatarScreen: answer ";
} // namespace AvatarScreenTexts
} // namespace GameLiterals

namespace GameLiterals
{
// ---- The home menu's page screens ----
// The home menu's panel of the two streaming-assets screens: its titles, the load status line
// ("Loaded webtest.html", "webtest.html did not load: ..."), the localisation keys of the menu's
// two buttons and of the panel's close, and the menu buttons' object names.
inline constexpr const char kWebPageTestTitle[] = "Web page test";
inline constexpr const char kLocalPageTitle[] = "Local page";
inline constexpr const char kPageLoadingText[] = "Loading...";
inline constexpr const char kPageLoadedPrefix[] = "Loaded ";
inline constexpr const char kPageNotLoadedJoin[] = " did not load: ";
inline constexpr const char kPageNoErrorText[] = "no reason given";
inline constexpr const char kWebPageTestKey[] = "home_web_page_test";
inline constexpr const char kLocalPageKey[] = "home_local_page";
inline constexpr const char kWebPageCloseKey[] = "home_web_page_close";
inline constexpr const char kWebPageTestButton[] = "WebPageTest";
inline constexpr const char kLocalPageButton[] = "LocalPage";
inline constexpr const char kStreamingPagesPanelName[] = "StreamingPagesPanel";
} // namespace GameLiterals
