// The home screen and its account panels: room creation, the server switch, the password prompt,
// the screen's web addresses, keys, texts and log lines. Compiled by the game, the local game
// server and the game's web service stand-in, so the sides cannot drift. Header only; any thread.
#pragma once

#include <cstdint>

namespace GameLiterals
{
// The home screens: room creation, the server switch and the password prompt.
namespace Home
{
// Room creation over the web service: the create address is the session's web address followed
// by these six parts around the form's values (entry, option 3, option 1, password, option 2,
// the session's web text).
inline constexpr const char kCreateRoomPath[] = "rooms/create.txt";
inline constexpr const char kCreateAddress1[] = "rooms/create.txt?entry=";
inline constexpr const char kCreateAddress2[] = "&size=";
inline constexpr const char kCreateAddress3[] = "&kind=";
inline constexpr const char kCreateAddress4[] = "&password=";
inline constexpr const char kCreateAddress5[] = "&speed=";
inline constexpr const char kCreateAddress6[] = "&web=";
// The form's option rows: their default values and the alternative value of row 4.
inline constexpr const char kOption1Default[] = "holdem";
inline constexpr const char kOption2Default[] = "normal";
inline constexpr const char kOption3Default[] = "6";
inline constexpr const char kOption4Default[] = "public";
inline constexpr const char kOption4Alternative[] = "private";
// The form's own extension (a direct entry on the current server goes to it).
inline constexpr const char kFormExtensionName[] = "roomsExt";
// The table-entry commands of the older protocol and their keys.
inline constexpr const char kBalanceRequestCommand[] = "getBalance";
inline constexpr const char kBalanceExtraKey[] = "src";
inline constexpr const char kBalanceExtraValue[] = "table";
inline constexpr const char kTableReadyCommand[] = "tableReady";
inline constexpr const char kTableJoinCommand[] = "enterTable";
inline constexpr const char kKeyCommand[] = "c";
inline constexpr const char kKeyToken[] = "tk";
inline constexpr const char kKeyRoom[] = "room";
inline constexpr const char kKeyPassword[] = "pw";
inline constexpr const char kKeyBalanceText[] = "bal";
// The server's replies to them (the reply command under GameLiterals::Server::kReplyCommandKey).
inline constexpr const char kBalanceReplyCommand[] = "balance";
inline constexpr const char kBalanceReplyAmountKey[] = "amount";
inline constexpr const char kTableReadyReplyCommand[] = "tableReadyOK";
inline constexpr const char kTableJoinedReplyCommand[] = "tableJoined";
inline constexpr const char kTableJoinedPlayersKey[] = "players";
// The switch's log texts.
inline constexpr const char kSwitchConnectedLog[] = "ServerSwitch: connected";
inline constexpr const char kSwitchJoinedLog[] = "ServerSwitch: joined the lobby room";
inline constexpr const char kSwitchBalanceLog[] = "ServerSwitch: balance received";
inline constexpr const char kSwitchTableJoinLog[] = "ServerSwitch: table join ";
inline constexpr const char kSwitchPromptStartLog[] = "ServerSwitch: password room ";
inline constexpr const char kSwitchBadRoomLog[] = "ServerSwitch: the room number is not an integer: ";
inline constexpr const char kCreateBadAnswerLog[] = "RoomCreationForm: the create answer has no room";
} // namespace Home

// ==== Home screen and account panels ============================================================
namespace Home
{
// AccountSettingsPanel: the two tabs (also the tab buttons' names), UI panel 6's parameter, the
// second start-up text that asks for no tabs, and the show and hide commands.
inline constexpr const char kPanelTab[] = "PanelTab";
inline constexpr const char kPasswordTab[] = "PasswordTab";
inline constexpr int32_t kSettingsPanelId = 6;
// AccountSettingsPanel.ShowOrHide's commands.
inline constexpr const char kSettingsShowCommand[] = "showSettings";
inline constexpr const char kSettingsHideCommand[] = "hideSettings";
inline constexpr int32_t kCheckPanelId = 3;
inline constexpr const char kNoTabsText[] = "single";
inline constexpr const char kShowCommand[] = "show";
inline constexpr const char kHideCommand[] = "hide";
// The password change: after the session's base, the three passwords, each escaped, follow the
// three address parts; the answer's '#'-separated parts are searched for the four markers.
inline constexpr const char kPasswordAddress1[] = "password.txt?old=";
inline constexpr const char kPasswordAddress2[] = "&new=";
inline constexpr const char kPasswordAddress3[] = "&confirm=";
inline constexpr const char kPasswordPath[] = "password.txt";
inline constexpr const char kPasswordOldParameter[] = "old";
inline constexpr const char kPasswordNewParameter[] = "new";
inline constexpr const char kPasswordConfirmParameter[] = "confirm";
inline constexpr const char kPasswordMarkers[4][16] = { "PW_OLD_WRONG", "PW_CHANGED", "PW_MISMATCH", "PW_REFUSED" };
inline constexpr const char kPasswordAnswerPrefix[] = "AccountSettingsPanel: password answer ";
// The localised messages: the three empty fields, the mismatch, then one per marker.
inline constexpr const char* kPasswordKeys[8] = { "password_old_empty", "password_new_empty",   "password_confirm_empty", "password_mismatch",
                                                  "password_old_wrong", "password_changed",     "password_confirm_wrong", "password_refused" };
// The check question: its path, the positive answer, and the log texts.
inline constexpr const char kCheckPath[] = "check.txt";
inline constexpr const char kCheckPositive[] = "yes";
inline constexpr const char kCheckSentLine[] = " <- account check";
inline constexpr const char kCheckAnswerPrefix[] = "AccountSettingsPanel: check answer ";
// The server-list reply: its three nested objects (keys "0", "1", ...), the value that marks an
// entry instead of numbering it, and the log texts.
inline constexpr const char kServerNamesKey[] = "names";
inline constexpr const char kServerAddressesKey[] = "addresses";
inline constexpr const char kServerValuesKey[] = "values";
inline constexpr const char kServerMarker[] = "-";
inline constexpr const char kServerNumberLine[] = "ServerList: number ";
inline constexpr const char kServerUnnamedLine[] = "ServerList: no server name for index ";
inline constexpr const char kServerBadValueLine[] = "ServerList: a value that is no number, index ";
// The notices' read flags: the account prefix, this text and the notice's first text.
inline constexpr const char kNoticeReadFlag[] = "notice_read_";
// The notices answer: its third member holds the list (its unread state and items); each item's
// members.
inline constexpr const char kNoticesMember[] = "notices";
inline constexpr const char kNoticesUnreadMember[] = "unreadState";
inline constexpr const char kNoticesItemsMember[] = "items";
inline constexpr const char kNoticeText1Member[] = "text1";
inline constexpr const char kNoticeText2Member[] = "text2";
inline constexpr const char kNoticeValueMember[] = "value";
inline constexpr const char kNoticeText3Member[] = "text3";
inline constexpr const char kNoticeReadMember[] = "read";
} // namespace Home

namespace Home
{
// ---- HomeScreen ----
// Start-up: the first start-up text that shows object Y instead of object X (not in game kind 24).
inline constexpr const char kHomeStartupText[] = "home-alt";
inline constexpr int32_t kHomeStartupExcludedKind = 24;
// The two switches' button names (each a child of its switch container).
inline constexpr const char kSoundOnButton[] = "SoundOn";
inline constexpr const char kSoundOffButton[] = "SoundOff";
inline constexpr const char kOptionOnButton[] = "OptionOn";
inline constexpr const char kOptionOffButton[] = "OptionOff";
// The texts the slider switches store (CredentialStore.ReadBool reads them as true and false).
inline constexpr const char kSwitchOnText[] = "True";
inline constexpr const char kSwitchOffText[] = "False";
// The timed repeats: A at once and every 60 s, B after 5 s and every 5 s.
inline constexpr const char kRepeatAMethod[] = "Refresh";
inline constexpr const char kRepeatBMethod[] = "UpdateNoticeBadge";
inline constexpr float kRepeatASeconds = 60.0f;
inline constexpr float kRepeatBSeconds = 5.0f;
// The carousel: the centre's reach and one step of a scroll.
inline constexpr float kCarouselCentreReach = 0.2f;
inline constexpr float kCarouselStep = -3.5f;
inline constexpr int32_t kVersionPanelId = 14;
inline constexpr int32_t kSharedPanelId = 6;
// The shared panel's choices: the avatars' folder in the streaming-assets folder.
inline constexpr const char kAvatarChoicesFolder[] = "Avatars";
// The replies of the older game server the home screen handles: the XML commands (under
// GameLiterals::Server::kReplyCommandKey) and their keys, the JSON amount-levels command and
// the amount-levels record's members.
inline constexpr const char kHomeSignInReplyCommand[] = "homeSignedIn";
inline constexpr const char kBalanceUpdateCommand[] = "balanceUpdate";
inline constexpr const char kServerListCommand[] = "serverList";
inline constexpr const char kUpdateAmountKey[] = "amount";
inline constexpr const char kUpdateTextKey[] = "text";
inline constexpr const char kAmountLevelsCommand[] = "amountLevels";
inline constexpr const char kAmountLevelsAmountMember[] = "amount";
inline constexpr const char kAmountLevelsLevelMembers[3][8] = { "level1", "level2", "level3" };
// The web downloads: the balance line (the saved user name follows), the special account's, the
// notices (the language code fills the placeholder) with the content type their answer must
// carry (the schedule is the downloaded list's path).
inline constexpr const char kBalancePath[] = "balance/";
inline constexpr const char kSpecialBalancePath[] = "balance-special/";
inline constexpr const char kNoticesPath[] = "notices/{0}.json";
inline constexpr const char kNoticesPathPrefix[] = "notices/";
inline constexpr const char kNoticesContentType[] = "application/json; charset=utf-8";
inline constexpr const char kContentTypeHeader[] = "Content-Type";
// The player preference of the saved user name (the sign-in screen writes it).
inline constexpr const char kSavedUserNameKey[] = "SavedUserName";
// The panels' open names N1-N8 and close names C1-C9 (C1-C6 are N1-N6; C7-C9 of their own).
inline constexpr const char* kOpenNames[8] = { "About", "Account", "Schedule", "Events", "Ranks", "Help", "Mail", "Menu" };
inline constexpr const char* kCloseNames[9] = { "About", "Account", "Schedule", "Events", "Ranks", "Help", "MailClose", "Panel4", "Panel5" };
inline constexpr const char kAboutSeparator[] = " ";
// The tab names: T2, T6, T7, T8 chosen on opening, K1-K5 the content sections' names.
inline constexpr const char kTabT2[] = "AccountShared";
inline constexpr const char kTabT6[] = "RanksDay";
inline constexpr const char kTabT7[] = "EventsOpen";
inline constexpr const char kTabT8[] = "MailInbox";
inline constexpr const char kTabK1[] = "AccountShared";
inline constexpr const char kTabK2[] = "AccountOwn";
inline constexpr const char kTabK3[] = "HelpRules";
inline constexpr const char kTabK4[] = "HelpFaq";
inline constexpr const char kTabK5[] = "HelpContact";
// The selected tab's text is on its child of this name (tab row 1).
inline constexpr const char kSelectedTabTextChild[] = "SelectedText";
inline constexpr const char kMenuEntry[] = "Exit";
inline constexpr const char kMenuClose[] = "Close";
inline constexpr const char kFocusObjectName[] = "FocusTarget";
// The log lines.
inline constexpr const char kSignedOutLog[] = "HomeScreen: signed out";
inline constexpr const char kSoundChoiceLog[] = "HomeScreen: effects on ";
inline constexpr const char kSidePanelLog[] = "HomeScreen: side panel";
inline constexpr const char kReplyFormatLog[] = "HomeScreen: reply format ";
inline constexpr const char kJsonCommandLog[] = "HomeScreen: JSON reply ";
inline constexpr const char kXmlCommandLog[] = "HomeScreen: reply ";
inline constexpr const char kSignInReplyLog[] = "HomeScreen: signed in";
inline constexpr const char kAmountLevelsBadLog[] = "HomeScreen: the amount-levels reply is no record";
inline constexpr const char kBalanceFailedLog[] = "HomeScreen: the balance download failed";
inline constexpr const char kScheduleAnswerLog[] = "HomeScreen: schedule ";
// The notice detail: the format's five places (label 1, the third text, label 2, the second
// text, the value), the text removed from it, and the line mark with its replacement.
inline constexpr const char kNoticeFormat[] = "{0}: {1}\n{2}: {3}\n{4}";
inline constexpr const char kNoticeLabelKey1[] = "notice_title";
inline constexpr const char kNoticeLabelKey2[] = "notice_date";
inline constexpr const char kNoticeStrip[] = "\r";
inline constexpr const char kNoticeLine[] = "<br>";
inline constexpr const char kNoticeLineReplacement[] = "\n";
} // namespace Home
} // namespace GameLiterals
