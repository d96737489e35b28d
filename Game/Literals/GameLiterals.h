// Every fixed text and number of the game code that more than one place must agree on: class
// and object names, command names and parameter keys, default settings, log and error texts.
// Compiled by the game, by the local game server's game extension and by the game's web service
// stand-in, so the sides cannot drift. Header only, no dependencies; any thread.
//
// Layout: one namespace per subsystem, each opened by a banner line, sections inside it. Add
// new lines at the end of a section, and new sections at the end of a subsystem, so that appends
// by several people merge without conflicts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace GameLiterals
{
// ==== Game UI framework ========================================================
namespace UIFramework
{
// The game object a persistent singleton creates is named prefix + type name + suffix.
inline constexpr const char kPersistentObjectPrefix[] = "[";
inline constexpr const char kPersistentObjectSuffix[] = " Singleton]";
// Error lines of the scene singleton's two lookups; the type name follows directly.
inline constexpr const char kSceneSingletonMissing[] = "SceneSingleton: no registered instance of ";
inline constexpr const char kSceneSingletonHasNone[] = "SceneSingleton: HasInstance found no instance of ";

// ---- Indexed collection ----
inline constexpr const char kCollectionNoText[] = "IndexedCollection: the text to load is null or empty.";
inline constexpr const char kCollectionAssetParameter[] = "textAsset";
inline constexpr const char kCollectionNoPath[] = "IndexedCollection: the resource path is null or empty.";
// The path follows directly.
inline constexpr const char kCollectionNoResource[] = "IndexedCollection: no text asset at the resource path ";
// BuildIndex on an empty collection: first text, field name, second text, collection name.
inline constexpr const char kCollectionEmptyIndexFirst[] = "IndexedCollection: no index built on ";
inline constexpr const char kCollectionEmptyIndexSecond[] = ", the collection is empty: ";
// BuildIndex on a field the item type lacks: first text, field name, second text.
inline constexpr const char kCollectionNoFieldFirst[] = "IndexedCollection: the item type has no public field ";
inline constexpr const char kCollectionNoFieldSecond[] = " to index.";
inline constexpr const char kCollectionFindAllNoName[] = "IndexedCollection: FindAll needs an index name.";
inline constexpr const char kCollectionFindAllUnknown[] = "IndexedCollection: FindAll on no index named ";
inline constexpr const char kCollectionFindFirstNoName[] = "IndexedCollection: FindFirst needs an index name.";
inline constexpr const char kCollectionFindFirstUnknown[] = "IndexedCollection: FindFirst on no index named ";
inline constexpr const char kCollectionLookupAllWrongKey[] = "IndexedCollection: the index is not keyed by the type FindAll asks for.";
inline constexpr const char kCollectionLookupFirstWrongKey[] = "IndexedCollection: the index is not keyed by the type FindFirst asks for.";
inline constexpr const char kCollectionFieldNotKey[] = "IndexedCollection: a field value is not of the index's key type.";

// ---- Generic data helpers ----
// LoadTable's error line: first text, the table's name, second text, the error.
inline constexpr const char kLoadTableFailedFirst[] = "LoadTable: loading the table ";
inline constexpr const char kLoadTableFailedSecond[] = " failed: ";
// DeepCopy of a value the copy cannot reproduce (the class name follows).
inline constexpr const char kDeepCopyUnsupported[] = "DeepCopy: a field of this kind cannot be copied, in type ";

// ---- Messaging behaviours and the message hub ----
// MessagingBehaviour.Log: the runtime type's name, this separator, the text.
inline constexpr const char kMessagingLogSeparator[] = ": ";
// The hub's broadcast line (name, first text, sender, second text), written at this level.
inline constexpr int32_t kBroadcastLogLevel = 6;
inline constexpr const char kBroadcastLogFrom[] = " from ";
inline constexpr const char kBroadcastLogEnd[] = " broadcast";
// Sent on every scene load with the active scene's name and build index.
inline constexpr const char kSceneLoadedMessage[] = "SceneLoaded";

// ---- UI event sources: message suffixes (the message is the source's prefix + the suffix) ----
inline constexpr const char kPointerPressSuffix[] = "Press";
inline constexpr const char kPointerClickSuffix[] = "Click";
inline constexpr const char kPointerReleaseSuffix[] = "Release";
inline constexpr const char kPointerEnterSuffix[] = "Enter";
inline constexpr const char kPointerExitSuffix[] = "Exit";
inline constexpr const char kPointerHeldSuffix[] = "Held";
inline constexpr const char kDragBeginSuffix[] = "BeginDrag";
inline constexpr const char kDragSuffix[] = "Drag";
inline constexpr const char kDragEndSuffix[] = "EndDrag";
// Shared by the button, slider and toggle sources.
inline constexpr const char kControlChangedSuffix[] = "Changed";
inline constexpr const char kForwardSuffix[] = "Forward";
// The dragged copy's object name, and the key that cancels a drag (escape, the device back key).
inline constexpr const char kDragIconName[] = "DragIcon";
inline constexpr int32_t kDragCancelKey = 27;
// The slider label's default number format.
inline constexpr const char kSliderValueFormat[] = "F0";

// ---- Global settings and scene return ----
// GlobalSettings.Awake's warning for a second object of a kept name: first text, name, second.
inline constexpr const char kDuplicateSettingsFirst[] = "GlobalSettings: an object named ";
inline constexpr const char kDuplicateSettingsSecond[] = " is kept already; this one is destroyed.";
// The scenes SceneReturn goes back to (anything else in returnScene loads nothing).
inline constexpr const char kReturnSceneNames[][16] = {
    "Start", "Login", "Home", "Lobby", "LobbyTables", "Table", "Room1", "Room2", "CardRoom3", "CardRoom4", "Room5", "SecondTable",
};
// The game kinds GlobalSettings.IsSpecialGameKind answers true for, and the lobby's two room
// modes IsRoomMode11Or12 looks for.
inline constexpr int32_t kSpecialGameKinds[] = { 17, 21, 24 };
inline constexpr int32_t kRoomModeA = 11;
inline constexpr int32_t kRoomModeB = 12;

// ---- Cards and hand patterns ----
// CardEntry.ToString: "<rank> of <suit>".
inline constexpr const char kCardNameJoin[] = " of ";
inline constexpr const char kCardSuitNames[][10] = { "Clubs", "Diamonds", "Hearts", "Spades" };
inline constexpr const char kCardRankNames[][6] = { "Two", "Three", "Four", "Five", "Six", "Seven", "Eight",
                                                    "Nine", "Ten", "Jack", "Queen", "King", "Ace" };
// The hand names are the patterns' type names; the base's is the name of no hand (an empty list).
inline constexpr const char kHandNameNone[] = "HandPattern";
inline constexpr const char kHandNameStraightFlush[] = "StraightFlushPattern";
inline constexpr const char kHandNameFourOfAKind[] = "FourOfAKindPattern";
inline constexpr const char kHandNameFullHouse[] = "FullHousePattern";
inline constexpr const char kHandNameFlush[] = "FlushPattern";
inline constexpr const char kHandNameStraight[] = "StraightPattern";
inline constexpr const char kHandNameThreeOfAKind[] = "ThreeOfAKindPattern";
inline constexpr const char kHandNameTwoPair[] = "TwoPairPattern";
inline constexpr const char kHandNameOnePair[] = "OnePairPattern";
inline constexpr const char kHandNameHighCard[] = "HighCardPattern";
// ---- Components: clipboard, utility components ----
// The shell's native clipboard pair, registered by name for the game to resolve (the names of
// the C entries, as a platform invoke into the program itself names them).
inline constexpr const char kClipboardSetterCall[] = "SetClipboardString";
inline constexpr const char kClipboardGetterCall[] = "GetClipboardString";
// FpsDisplay: the line logged when its object has no text, the text it shows (the rate with two
// decimals follows the first part), and the scene in which it shows nothing.
inline constexpr const char kFpsDisplayNoText[] = "FpsDisplay: no Text component on this object; the display is disabled.";
inline constexpr const char kFpsDisplayFormatFirst[] = "";
inline constexpr const char kFpsDisplayFormatSecond[] = " FPS";
inline constexpr const char kFpsDisplayHiddenScene[] = "Loading";
// InputTextKeeper's first change, made before it has a field: its last text starts empty.
inline constexpr const char kInputTextKeeperStartText[] = "";
// PoolLogHooks: the leading texts of its three lines (the object's name and the closing text
// follow) and the pool whose own instantiate hook it joins.
inline constexpr const char kPoolLogInstantiate[] = "PoolLogHooks: instantiating ";
inline constexpr const char kPoolLogPoolInstantiate[] = "PoolLogHooks: the pool instantiates ";
inline constexpr const char kPoolLogDestroy[] = "PoolLogHooks: destroying ";
inline constexpr const char kPoolLogClosing[] = ".";
inline constexpr const char kPoolLogHooksPoolName[] = "Chips";
// AmountConfirmDialog: its command to the room extension (older protocol, JSON), the keys of the
// choice (KC) and the amount (KA), and the separator of its log line (choice, separator, amount).
inline constexpr const char kAmountConfirmCommand[] = "confirmAmount";
inline constexpr const char kAmountConfirmChoiceKey[] = "ch";
inline constexpr const char kAmountConfirmAmountKey[] = "am";
inline constexpr const char kAmountConfirmLogSeparator[] = " / ";
// BuyInPanel: its command to the zone extension (older protocol, JSON) with the keys of the
// player's name, the table and the amount; the error line of a buy without a table; the
// localisation keys of its two messages and of the abbreviation formats ({0}: the scaled amount).
inline constexpr const char kBuyInCommand[] = "buyIn";
inline constexpr const char kBuyInNameKey[] = "un";
inline constexpr const char kBuyInTableKey[] = "tid";
inline constexpr const char kBuyInAmountKey[] = "am";
inline constexpr const char kBuyInNoTableError[] = "BuyInPanel: no table to buy in to";
inline constexpr const char kBuyInInvalidAmountKey[] = "buyin_invalid_amount";
inline constexpr const char kBuyInTimeoutKey[] = "buyin_timeout";
inline constexpr const char kAmountThousandsKey[] = "amount_thousands";
inline constexpr const char kAmountMillionsKey[] = "amount_millions";
// SceneButton's scene: the lobby, where a table screen's button leads.
inline constexpr const char kSceneButtonScene[] = "Lobby";
// FillBar.Validate's warning; RowStacker's marker child that makes a child a row; the
// invalid-cast text of a component that needs a rectangle transform.
inline constexpr const char kFillBarNotFilled[] = "FillBar: the image is not of the filled type; its fill amount shows nothing.";
inline constexpr const char kRowStackerMarker[] = "RowMarker";
inline constexpr const char kNotARectTransform[] = "Specified cast is not valid: the component's transform is not a RectTransform.";
// ---- Panels and the pop-up ----
// UIPanel: the view prefab's resource folder, the default anchor path inside the view, the
// default open and close preset names, the unload routine's name, the preset argument holding
// the duration (and the duration without one), and the log lines.
inline constexpr const char kPanelResourcePrefix[] = "UI/Panels/";
inline constexpr const char kPanelDefaultAnchorPath[] = "Anchor";
inline constexpr const char kPanelOpenPreset[] = "Open";
inline constexpr const char kPanelClosePreset[] = "Close";
inline constexpr const char kPanelUnloadRoutine[] = "UnloadRoutine";
inline constexpr const char kPanelDurationArg[] = "duration";
inline constexpr float kPanelDefaultPresetSeconds = 2.0f;
inline constexpr float kPanelDefaultUnloadDelay = 120.0f;
inline constexpr int32_t kPanelTopLayer = 15;
inline constexpr int32_t kPanelPresetOnPanelKind = 37;
inline constexpr const char kPanelLoadFailedFirst[] = "UIPanel: loading the view of ";
inline constexpr const char kPanelLoadFailedSecond[] = " failed: ";
inline constexpr const char kPanelLoadViewFailed[] = "UIPanel.LoadView: ";
inline constexpr const char kPanelNotLoaded[] = "UIPanel: the view is not loaded; the panel stays closed.";
inline constexpr const char kPanelAlreadyOpen[] = "UIPanel: the panel is opening or open already; its open sequence runs again.";
// UIManager: the error lines of an unknown panel id and of a panel that did not open (the id
// follows).
inline constexpr const char kManagerNoPanel[] = "UIManager: no panel with id ";
inline constexpr const char kManagerOpenFailed[] = "UIManager: the panel did not open, id ";
// PopupPanel: the button objects (prefix + 1..3) and their label child, the log line's prefix
// and separator, the most requests kept, and the labels of the button codes 1 to 7.
inline constexpr const char kPopupButtonPrefix[] = "Button";
inline constexpr const char kPopupButtonLabel[] = "Label";
inline constexpr const char kPopupLogPrefix[] = "Popup: ";
inline constexpr const char kPopupLogSeparator[] = " - ";
inline constexpr size_t kPopupMostPending = 3;
inline constexpr const char kPopupLabels[][10] = { "OK", "Cancel", "Yes", "No", "Retry", "Confirm", "Later" };
// ---- Components: server switcher ----
// The switch command (its number under the number key; the reply's error-flag key is false on
// success), the keep-alive sent every 60 seconds while signed in, and the scene a successful
// switch loads.
inline constexpr const char kSwitchCommand[] = "switchServer";
inline constexpr const char kSwitchKeepAliveCommand[] = "switchKeepAlive";
inline constexpr const char kSwitchNumberKey[] = "id";
inline constexpr const char kSwitchErrorFlagKey[] = "error";
inline constexpr const char kSwitchScene[] = "Table";
inline constexpr float kSwitchKeepAliveSeconds = 60.0f;
// Its lines and messages: "{0}" the switcher's type, "{1}" the manager's.
inline constexpr const char kSwitchNoManagerFormat[] = "{0}: no {1} in the loaded scenes; the component is disabled.";
inline constexpr const char kSwitchNoSource[] = "ServerSwitcher: no SwitchRequestSource on this object.";
inline constexpr const char kSwitchMessageTitle[] = "Game server";
inline constexpr const char kSwitchConnectFailedMessage[] = "Could not connect to the game server.";
inline constexpr const char kSwitchLoginFailedMessage[] = "Could not sign in to the game server.";
inline constexpr const char kSwitchInvalidRequestMessage[] = "The server switch request is not valid.";
inline constexpr const char kSwitchConnectFailedLine[] = "ServerSwitcher: not connected to the game server.";
inline constexpr const char kSwitchLoginFailedLine[] = "ServerSwitcher: not signed in to the game server.";
inline constexpr const char kSwitchSendLine[] = "ServerSwitcher: switching on {0}:{1}, zone {2}, user {3}, number {4}.";
inline constexpr const char kSwitchWaitLine[] = "ServerSwitcher: waiting for the switch reply.";
// ---- Components: web download ----
// The error text of a download that was cancelled.
inline constexpr const char kDownloadCancelledError[] = "The download was cancelled.";
// ---- Components: image picker bridge ----
// The shell's native picker and its availability check, registered by name; the bridge object
// it answers and the bridge's two methods; the fallback's message (logged and sent to the bridge
// when no native picker is there).
inline constexpr const char kPickerCall[] = "Picker";
inline constexpr const char kPickerAvailableCall[] = "PickerIsAvailable";
inline constexpr const char kPickerBridgeObject[] = "ImagePickerBridge";
inline constexpr const char kPickerPickedMethod[] = "OnPicked";
inline constexpr const char kPickerFailedMethod[] = "OnFailed";
inline constexpr const char kPickerFallbackMessage[] = "No photo picker on this device.";
// The picked-image loader: the picker's title and output file name, the largest side it asks
// for, the address prefix of the picked file and the line logged (followed by the address) when
// the picked file gives no image.
inline constexpr const char kPickedImageTitle[] = "Choose a picture";
inline constexpr const char kPickedImageFileName[] = "picked.png";
inline constexpr int32_t kPickedImageMaxSize = 1024;
inline constexpr const char kPickedImageScheme[] = "file://";
inline constexpr const char kPickedImageLoadFailed[] = "The picked image could not be loaded: ";
// ---- Components: web page panel ----
// The page it shows, the scene object its web view lives on, and its lines.
inline constexpr const char kWebPageAddress[] = "http://127.0.0.1/news.html";
inline constexpr const char kWebPageObjectName[] = "WebPageView";
inline constexpr float kWebPageAnimationSeconds = 0.4f;
inline constexpr const char kWebPageShownLine[] = "WebPagePanel: the page is shown.";
inline constexpr const char kWebPageHiddenLine[] = "WebPagePanel: the page is hidden.";
inline constexpr const char kWebPageNotLoadedLine[] = "WebPagePanel: the page has not loaded; loading it again.";
inline constexpr const char kWebPageLoadFailedLine[] = "WebPagePanel: the page failed to load: ";
// ---- Components: browser panel ----
// The scene object of the browser's web view, its seconds of show and hide, and its lines.
inline constexpr const char kBrowserObjectName[] = "BrowserView";
inline constexpr float kBrowserAnimationSeconds = 0.4f;
inline constexpr const char kBrowserScreenHeightLine[] = "BrowserHost: screen height ";
inline constexpr const char kBrowserScreenWidthLine[] = "BrowserHost: screen width ";
// ---- Components: media player logger and required text ----
// MediaEventLogger's lines: seven without an argument, then the three followed by the state
// number, the position and the error text; RequiredTextCheck's warning.
inline constexpr const char kMediaOpenedLine[] = "MediaEventLogger: media opened";
inline constexpr const char kMediaReadyLine[] = "MediaEventLogger: media ready";
inline constexpr const char kMediaStartedLine[] = "MediaEventLogger: playback started";
inline constexpr const char kMediaPausedLine[] = "MediaEventLogger: playback paused";
inline constexpr const char kMediaStoppedLine[] = "MediaEventLogger: playback stopped";
inline constexpr const char kMediaEndedLine[] = "MediaEventLogger: playback ended";
inline constexpr const char kMediaFirstFrameLine[] = "MediaEventLogger: first frame shown";
inline constexpr const char kMediaStateLine[] = "MediaEventLogger: state ";
inline constexpr const char kMediaPositionLine[] = "MediaEventLogger: position ";
inline constexpr const char kMediaErrorLine[] = "MediaEventLogger: error ";
inline constexpr const char kRequiredTextMissing[] = "RequiredTextCheck: a required text is empty.";
// ---- Components: game list ----
// The twelve slots' name keys (slots 0 and 7 share one), their codes, the entry's label child and
// the status of a playable game in the server's list.
inline constexpr const char* kGameListNameKeys[12] = { "game_holdem",  "game_omaha",   "game_stud",   "game_draw",
                                                       "game_shootout", "game_sitgo",  "game_turbo",  "game_holdem",
                                                       "game_pineapple", "game_short", "game_razz",   "game_badugi" };
inline constexpr const char* kGameListCodes[12] = { "HOLDEM", "OMAHA", "STUD", "DRAW", "SHOOTOUT", "SITGO",
                                                    "TURBO", "HOLDEM2", "PINEAPPLE", "SHORT", "RAZZ", "BADUGI" };
inline constexpr const char kGameListLabelChild[] = "Label";
inline constexpr const char kGameListOpenStatus[] = "open";
// ---- Components: gallery and tab views ----
// The gallery's panel; the tab bar's five tabs and their pages (the default tab is the second),
// and its two commands.
inline constexpr int32_t kGalleryPanelId = 12;
inline constexpr const char kNotAPictureSet[] = "The gallery's data is not a picture set.";
inline constexpr const char* kTabNames[5] = { "Profile", "Records", "Friends", "Mail", "Settings" };
inline constexpr const char* kTabPages[5] = { "ProfilePage", "RecordsPage", "FriendsPage", "MailPage", "SettingsPage" };
inline constexpr const char kTabOpenCommand[] = "openTabs";
inline constexpr const char kTabCloseCommand[] = "closeTabs";
// ---- Components: option menu demo ----
// The three entries' first labels, then the three more the options give them.
inline constexpr const char* kOptionMenuLabels[6] = { "Classic", "Modern", "Compact", "Classic *", "Modern *", "Compact *" };
// ---- Components: pop effect ----
// The table tween's keys and values: a punch of the x scale, two message names sent to the
// object when the pop starts and ends (no receiver needed), and its seconds.
inline constexpr float kPopAmount = 0.25f;
inline constexpr const char kPopStartMessage[] = "OnPopStarted";
inline constexpr const char kPopEndMessage[] = "OnPopEnded";
inline constexpr float kPopSeconds = 0.4f;
// ---- Components: web record lists, record board and history lists ----
// A record the readers refuse: the line (or field) follows.
inline constexpr const char kRecordTooFewFields[] = "A record has fewer fields than its list needs: ";
inline constexpr const char kRecordAmountNotANumber[] = "A record's amount is not a number: ";
// The board's tabs (A, B, C), their lists' paths after the request path, its two commands, the
// nine section codes and the keys of sections 0 to 4 (sections 5 to 8 are keyed by their code).
inline constexpr const char* kBoardTabNames[3] = { "Weekly", "Monthly", "AllTime" };
inline constexpr const char kBoardPathPrefix[] = "records/";
inline constexpr const char* kBoardPaths[3] = { "weekly.txt", "monthly.txt", "alltime.txt" };
inline constexpr const char kBoardOpenCommand[] = "openRecords";
inline constexpr const char kBoardCloseCommand[] = "closeRecords";
inline constexpr const char* kBoardSectionCodes[9] = { "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9" };
inline constexpr const char* kBoardSectionKeys[5] = { "record_section_1", "record_section_2", "record_section_3", "record_section_4",
                                                      "record_section_5" };
inline constexpr int32_t kRankedRecordPanelId = 5;
inline constexpr const char kNotBoardRecords[] = "The ranked panel's data is not a record array.";
// The history queries: A and C put the record key after their path, B the view's object name
// between its two texts; every query carries the stored credential in one header (never logged).
inline constexpr const char kHistoryPathA[] = "history/games.txt?key=";
inline constexpr const char kHistoryPathC[] = "history/search.txt?key=";
inline constexpr const char kHistoryPathBFirst[] = "history/table.txt?name=";
inline constexpr const char kHistoryPathBSecond[] = "&rows=all";
inline constexpr const char kHistoryHeaderName[] = "X-Orvex-Credential";
inline constexpr const char kHistoryTitleSeparator[] = " - ";
inline constexpr const char kHistoryTitleKeyA[] = "history_title_games";
inline constexpr const char kHistoryTitleKeyC[] = "history_title_search";
inline constexpr const char* kHistoryRowChildren[3] = { "Game", "Result", "Amount" };
inline constexpr const char kHistoryTotalChild[] = "Total";
inline constexpr const char* kHistoryHiddenMarkers[2] = { "[hidden]", "[void]" };
inline constexpr const char* kHistoryLossCodes[2] = { "L", "F" };
// The result codes and their keys (code 2's word is shown capitalised; codes 11 and 12 are their
// own keys).
inline constexpr const char* kHistoryCodes[13] = { "W", "L", "D", "F", "C", "R", "B", "S", "A", "T", "P", "ALLIN", "BUST" };
inline constexpr const char* kHistoryCodeKeys[13] = { "result_win", "result_loss", "result_draw", "result_fold", "result_call", "result_raise",
                                                      "result_bet", "result_sit", "result_absent", "result_timeout", "result_pass", "ALLIN",
                                                      "BUST" };
inline constexpr const char kHistoryTotalsMarker[] = "TOTAL";
inline constexpr const char kHistoryListTitleKey[] = "history_list_title";
inline constexpr const char kHistoryListTitleText[] = "all";
} // namespace UIFramework

// ==== Game network layer =======================================================
namespace Network
{
// ---- Connection manager defaults ----
inline constexpr const char kDefaultHost[] = "127.0.0.1";
inline constexpr int32_t kDefaultPort = 9339;
inline constexpr const char kDefaultZone[] = "Poker";
inline constexpr const char kNoClientVersion[] = "no client";
// Seconds of fixed-step time for each wait of the connect-and-login sequence.
inline constexpr float kConnectWaitSeconds = 15.0f;

// ---- Connection kinds ----
inline constexpr int32_t kConnectionKindLegacy = 0;
inline constexpr int32_t kConnectionKindServerClient = 1;

// ---- Log texts ----
// ReadNumber's warning: the failure's message follows.
inline constexpr const char kReadNumberWarning[] = "RequestParameters.ReadNumber: ";
// Debug lines start with the manager's type name.
inline constexpr const char kConnectionManagerName[] = "ConnectionManager";

// ---- The older client's session ----
// The lobby room's server extension (the default of SessionManager.ExtensionName).
inline constexpr const char kLegacyExtensionName[] = "pokerZone";
// The lobby room, entered after every reconnection; joined room names are compared with it.
inline constexpr const char kLobbyRoomName[] = "Lobby";
// The scenes in which a joined room counts as the lobby's join (NetworkEvents).
inline constexpr const char kLobbySceneName[] = "Lobby";
inline constexpr const char kLobbyTablesSceneName[] = "LobbyTables";

// ---- NetworkEvents log texts ----
inline constexpr const char kRoomNumberLine[] = "NetworkEvents: room left: ";
inline constexpr const char kRoomJoinErrorLine[] = "NetworkEvents: room join error: ";
inline constexpr const char kRoomJoinErrorKey[] = "room_join_error";
inline constexpr const char kRoomListFailure[] = "NetworkEvents: room list failed: ";
inline constexpr const char kRoomListSeparator[] = " | ";
inline constexpr const char kSelectionMissing[] = "NetworkEvents: no table for the selection ";
inline constexpr const char kSelectByNameTrace[] = "NetworkEvents: selecting by name ";
inline constexpr const char kJoinedKindLines[][48] = {
    "NetworkEvents: joined a kind-1 room",  "NetworkEvents: joined a kind-2/3 room", "NetworkEvents: joined a kind-4 room",
    "NetworkEvents: joined a kind-5 room",  "NetworkEvents: joined a kind-6 room",   "NetworkEvents: joined a kind-7 room",
};

// The typed data helpers' warning: the failure's message follows.
inline constexpr const char kTypedDataWarning[] = "TypedDataHelpers: ";

// ---- The older client's adapter ----
// The key under which the session token travels in every extension message.
inline constexpr const char kLegacyTokenKey[] = "tk";
// The room-join error of a refusal without a text.
inline constexpr const char kLegacyJoinErrorText[] = "The room could not be joined";

// ---- Room-join flows: name normalisation (rules A to E and the kind-1 suffix rule) ----
inline constexpr const char kRuleAFind[] = "hold'em";
inline constexpr const char kRuleAReplace[] = "holdem";
inline constexpr const char kRuleBFind[] = "-";
inline constexpr const char kRuleBReplace[] = " ";
inline constexpr const char kRuleCFind[] = "sit & go";
inline constexpr const char kRuleCReplace[] = "sitgo";
inline constexpr const char kRuleDWhen[] = "table";
inline constexpr const char kRuleDFind[] = "  ";
inline constexpr const char kRuleDReplace[] = " ";
inline constexpr const char kRuleEWhen[] = "poker";
inline constexpr const char kKind1SuffixKind[] = "VIP";
inline constexpr const char kKind1DisplaySuffix[] = " VIP";
inline constexpr const char kKind1NameSuffix[] = "_vip";

// ---- Room-join flows: announce commands and their keys ----
inline constexpr const char kAnnounceCommandA[] = "enterRoom";
inline constexpr const char kAnnounceCommandB[] = "playerInfo";
inline constexpr const char kAnnounceKeyVersion[] = "ver";  // K1: the tenth session property
inline constexpr const char kAnnounceKeyPlayer[] = "name";  // K2: the local player's name

// ---- Room-join flows: log texts ----
inline constexpr const char kJoinWarnPrefix[] = "RoomJoinFlow: ";
inline constexpr const char kJoinReconnectWarnPrefix[] = "RoomJoinFlow reconnected: ";
// Kind 4: the stakes label's thousands marker ("1K/2K") and the table scene a row on the newer
// client loads: the first table screen's. Its own name: "Table4", kind 4's table scene over the
// older client, is table C's (docs/game-tables.md).
inline constexpr const char kThousandsMarker[] = "K";
inline constexpr const char kKind4TableScene[] = "TableScreen";
inline constexpr const char kJoinLogPrefix[] = "RoomJoinFlow join: ";
inline constexpr const char kReconnectedLine[] = "RoomJoinFlow: connected again, signing in";
inline constexpr const char kHostPortSeparator[] = ":";

// ---- Kind-0 table join: commands, keys and texts ----
inline constexpr const char kJoinTableCommand[] = "joinTable";
inline constexpr const char kSessionStartCommand[] = "startSession";
inline constexpr const char kTableListCommand[] = "tableList";
inline constexpr const char kKeyTable[] = "t";       // KT
inline constexpr const char kKeyPassword[] = "pw";   // KP
inline constexpr const char kKeySessionKey[] = "sk"; // KU
inline constexpr const char kKeyPlatform[] = "pf";   // KS
inline constexpr const char kKeyCommand[] = "c";     // KC
inline constexpr const char kKeyClient[] = "x";      // KX
inline constexpr const char kClientValue[] = "orvex";
inline constexpr const char kTableWarnPrefix[] = "RoomJoinFlow0 table: ";
inline constexpr const char kTableLabelNotANumber[] = "RoomJoinFlow0: the table label is not a number: ";
inline constexpr const char kEmptyPasswordKey[] = "password_empty";

// ---- Pending calls of the newer client ----
inline constexpr const char kPendingCallRequestParam[] = "request";
inline constexpr const char kPendingCallFailedFormat[] = "PendingCall: the callback of the failed request {0} raised an error";
inline constexpr const char kPendingCallFailedNoRequest[] = "PendingCall: the callback of a failed call without a request raised an error";
inline constexpr const char kReplyHandlerFailed[] = "ReplyHandler: the reply could not be handed to its callback";
inline constexpr const char kRequestParametersFormat[] = "Request {0}: {1}";
inline constexpr const char kSendNoFacade[] = "The newer game-server client is not set up.";
inline constexpr const char kSendNotConnected[] = "The newer game-server client is not connected.";
inline constexpr const char kCreateInitializedFormat[] = "CreateInitialized<{0}>: {1}";

// ---- Connection monitors: settings and log formats ----
// The monitors' sign-in name and password come from the environment, never from the repository;
// without the name variable the default name is used, without the password variable none.
inline constexpr const char kMonitorUserVariable[] = "ORVEX_MONITOR_USER";
inline constexpr const char kMonitorPasswordVariable[] = "ORVEX_MONITOR_PASSWORD";
inline constexpr const char kMonitorUserName[] = "monitor";
inline constexpr const char kMonitorRoomName[] = "Lobby";
inline constexpr const char kMonitorExtensionName[] = "pokerZone";
inline constexpr const char kMonitorLegacyCommand[] = "hello";
inline constexpr const char kMonitorCommandKey[] = "cmd";
inline constexpr const char kMonitorValuesKey[] = "values";
inline constexpr const char kMonitorResultKey[] = "_cmd";
inline constexpr const char kMonitorErrorKey[] = "err";
inline constexpr const char kMonitorSuccessWord[] = "logOK";
inline constexpr const char kMonitorFailureWord[] = "logKO";
inline constexpr const char kMonitorServerCommand[] = "hello";
inline constexpr const char kMonitorServerKey[] = "n";
inline constexpr int32_t kMonitorServerValue = 290;
inline constexpr const char kMonitorConnectionLine[] = "Monitor connection: ";
inline constexpr const char kMonitorConnectionLostLine[] = "Monitor connection lost: ";
inline constexpr const char kMonitorLoginLine[] = "Monitor sign-in: ";
inline constexpr const char kMonitorTokenLine[] = "Monitor session token: ";
inline constexpr const char kMonitorRoomJoinLine[] = "Monitor room join: ";
inline constexpr const char kMonitorJsonLine[] = "Monitor JSON reply: ";
inline constexpr const char kMonitorObjectLine[] = "Monitor data-object reply: ";
inline constexpr const char kMonitorTextLine[] = "Monitor text reply: ";
inline constexpr const char kMonitorExtensionLine[] = "Monitor extension reply: ";
inline constexpr const char kMonitorValueSeparator[] = ", ";
} // namespace Network

// ==== The local game server's game extension ===================================================
namespace Server
{
inline constexpr const char kReplyCommandKey[] = "_cmd";
inline constexpr const char kReplyUserKey[] = "name";
inline constexpr const char kReplyErrorKey[] = "err";
inline constexpr const char kSignInSuccessCommand[] = "logOK";
inline constexpr const char kSignInFailureWord[] = "logKO";
} // namespace Server

// ==== Game application flow =====================================================
namespace Services
{
// Localization's answer for a key it does not know: the prefix and the key.
inline constexpr const char kUnknownTextPrefix[] = "#";
// Localization's answer while no table is loaded, the escape sequence in a cell and the line
// break it stands for, and the language codes (languages 3 and 4 share one; 0 and any number
// outside 1 to 7 give the default).
inline constexpr const char kTextPlaceholder[] = "...";
inline constexpr const char kTextEscapedLineBreak[] = "\\n";
inline constexpr const char kTextLineBreak[] = "\n";
inline constexpr const char kLanguageCodeDefault[] = "en";
inline constexpr const char* kLanguageCodes[8] = {kLanguageCodeDefault, "zh-TW", "zh-CN", "pt", "pt", "ja", "ko", "th"};
inline constexpr int32_t kLanguageCount = 8;
// The languages' names, as the saved language preference stores them.
inline constexpr const char* kLanguageNames[8] = {"English",   "ChineseTraditional", "ChineseSimplified", "PortugueseBrazil",
                                                  "Portuguese", "Japanese",           "Korean",            "Thai"};
// The saved preferences: the six slots' keys (stored names: never change them), their default
// texts, the boolean texts, and the sign-out value stored in slot 3.
inline constexpr const char* kPreferenceKeys[6] = {"EffectsOn", "MusicOn", "Option2", "Option3", "Option4", "Language"};
inline constexpr const char kTrueText[] = "True";
inline constexpr const char kFalseText[] = "False";
inline constexpr const char kSignOutValue[] = "False";
// The localisation table's resource name.
inline constexpr const char kLocalizationResource[] = "Text/Localization";
// The scene loader's game-kind scene until the application flow's table of kinds lands.
inline constexpr const char kGameKindDefaultScene[] = "Lobby";

// ---- The game's web services: paths, the session header, the version answer ----
// Every web address is the chosen server's base, the request path, then the path of the answer.
inline constexpr const char kWebRequestPath[] = "/api/";
// The web services' base address until the version check picks a server: the local web
// service's default address. The server texts' numbers run from 1 to 8.
inline constexpr const char kBuiltInBaseUrl[] = "http://127.0.0.1:8090";
inline constexpr const char kSettingNumberError[] = "a server text's number is 1 to 8";
inline constexpr const char kVersionPath[] = "version.json";
// The version answer's session header (H) and the two fragments taken out of its value (R1,
// then R2) before trimming, which leaves the session key.
inline constexpr const char kSessionHeaderName[] = "X-Orvex-Session";
inline constexpr const char kSessionFragment1[] = "session=";
inline constexpr const char kSessionFragment2[] = "; Path=/";
// The version answer's members; the zone record's second text member is the zone.
inline constexpr const char kVersionMemberVersion[] = "version";
inline constexpr const char kVersionMemberZoneRecord[] = "zoneRecord";
inline constexpr const char kZoneRecordMemberLabel[] = "label";
inline constexpr const char kZoneRecordMemberZone[] = "zone";
inline constexpr const char kVersionMemberStopFlag[] = "stopFlag";
inline constexpr const char kVersionMemberImageBase[] = "imageBase";
inline constexpr const char kVersionMemberAppId[] = "appId";
inline constexpr const char kVersionMemberSharedValue[] = "sharedValue";
inline constexpr const char kVersionMemberPageText[] = "pageText";

// ---- Session manager: the version check, the poll and the configuration values ----
// The default entry scene (the start-up flow and the sign-in screen run there; the failure
// dialogs return to it), and the entry scenes of the game kinds that have their own: A (kind 8),
// B (13), C (10), D (9 and 19), E (17, 21 and 24).
inline constexpr const char kEntryScene[] = "Start";
inline constexpr const char kEntrySceneA[] = "StartClub";
inline constexpr const char kEntrySceneB[] = "StartArena";
inline constexpr const char kEntrySceneC[] = "StartLive";
inline constexpr const char kEntrySceneD[] = "StartClassic";
inline constexpr const char kEntrySceneE[] = "StartSpecial";
// A failed request's error text picks the message: key A by default, B when it holds marker 1
// (the service is too slow to answer), C when it holds marker 2 (no server could be reached);
// both are parts of the platform's own error texts.
inline constexpr const char kWebFailureMarker1[] = "timed out";
inline constexpr const char kWebFailureMarker2[] = "connect to";
inline constexpr const char kWebFailureKeyA[] = "web_request_failed";
inline constexpr const char kWebFailureKeyB[] = "web_request_timed_out";
inline constexpr const char kWebFailureKeyC[] = "web_server_unreachable";
// The version check's log line: the prefix and the address.
inline constexpr const char kVersionCheckLine[] = "SessionManager: version check at ";
// The version answer's dialogs: the stop text (key A), the update text (key B) followed by the
// version in its format ({0} is the version).
inline constexpr const char kVersionStopKey[] = "version_stopped";
inline constexpr const char kVersionUpdateKey[] = "version_update";
inline constexpr const char kVersionFormat[] = " ({0})";
// An avatar image base that does not start with the prefix is wrapped in the head and the tail.
inline constexpr const char kImageBasePrefix[] = "http";
inline constexpr const char kImageBaseHead[] = "http://";
inline constexpr const char kImageBaseTail[] = "/";
inline constexpr const char kPageTextLine[] = "SessionManager: page text ";
// The game kinds whose zone the version answer leaves alone.
inline constexpr int32_t kZoneKeepingGameKinds[] = {0, 12, 14, 16, 18, 22, 23};
// The configuration keys K0 to K11 of the poll's entries; K10 is retired and only warned about
// (the format's {0} is the key).
// No key holds another (the profile answer's settings find their key by a substring test).
inline constexpr const char* kConfigKeys[12] = {"cfg_a", "cfg_b", "cfg_c", "cfg_d", "cfg_e", "cfg_f",
                                                "cfg_g", "cfg_h", "cfg_i", "cfg_j", "cfg_k", "cfg_l"};
inline constexpr const char kRetiredConfigKeyWarning[] = "SessionManager: the configuration key {0} is retired";
// The poll: its path after the request path ({0} is the variant), the two variants (1 without
// the poll flag, 2 with it), the account parameter, and the key of the entry the poll appends.
inline constexpr const char kPollPath[] = "poll/{0}.json";
inline constexpr const char kPollVariant1[] = "guest";
inline constexpr const char kPollVariant2[] = "member";
inline constexpr const char kPollAccountParameter[] = "account";
inline constexpr const char kPollAppendedEntryKey[] = "registry";
// The poll answer's members: the data record, its members, and the entries' members.
inline constexpr const char kPollMemberData[] = "data";
inline constexpr const char kPollMemberAccountText[] = "accountText";
inline constexpr const char kPollMemberAccountInteger[] = "accountInteger";
inline constexpr const char kPollMemberEntries[] = "entries";
inline constexpr const char kPollMemberAccountNumber[] = "accountNumber";
inline constexpr const char kPollMemberBalance[] = "balance";
inline constexpr const char kPollMemberRegistryText1[] = "registryText1";
inline constexpr const char kPollMemberRegistryText4[] = "registryText4";
inline constexpr const char kPollMemberRegistryText2[] = "registryText2";
inline constexpr const char kPollMemberSharedText[] = "sharedText";
inline constexpr const char kPollMemberRegistryText3[] = "registryText3";
inline constexpr const char kPollEntryMemberKey[] = "key";
inline constexpr const char kPollEntryMemberValue[] = "value";
inline constexpr const char kPollEntryMemberPosition[] = "position";
// The network check's address path (after the request path) and the text its page's head holds.
inline constexpr const char kNetworkCheckPath[] = "network-check";
inline constexpr const char kNetworkCheckMarker[] = "network-ok";
// The connection-loss dialogs: the popup marker that turns a loss into the clearing sign-out
// (key A), the sign-out text (key B) and the no-network text.
inline constexpr const char kSignedOutMarker[] = "[signed-out]";
inline constexpr const char kConnectionLostKeyA[] = "connection_lost_signed_out";
inline constexpr const char kConnectionLostKeyB[] = "connection_lost";
inline constexpr const char kNoNetworkKey[] = "no_network";
inline constexpr const char kConnectionLostLine[] = "SessionManager: the connection to the game server was lost";
// The connection result's lines: an accepted connection, and a refused one (before the client's
// error text).
inline constexpr const char kConnectedLine[] = "SessionManager: connected";
inline constexpr const char kConnectFailedLine[] = "SessionManager: the connection failed: ";
inline constexpr const char kNetworkCheckLineSeparator[] = " | ";
// The account profile request: its two paths after the request path (the special account's
// first; the user name follows), the answer's field and settings separators, and the separator
// appended to the image base.
inline constexpr const char kProfilePath[] = "profile/";
inline constexpr const char kSpecialProfilePath[] = "profile-special/";
inline constexpr char kProfileFieldSeparator = ',';
inline constexpr char kProfileSettingSeparator = '-';
inline constexpr char kProfileSettingValueMark = ':';
inline constexpr const char kProfileImageBaseSeparator[] = "/";
// The game kind whose profile answer leaves the image base alone.
inline constexpr int32_t kProfileKeepsImageBaseKind = 15;
// The avatar address: the image base, the name's first character, the separator, the name, the
// suffix, then the tick count of the current time (so no cache answers it).
inline constexpr const char kAvatarSeparator[] = "/";
inline constexpr const char kAvatarSuffix[] = ".png?t=";
// The player registry's log lines: a duplicate name (the name follows), an empty name, and a
// missing view (first text, the name, second text, the number of players).
inline constexpr const char kDuplicatePlayerLine[] = "PlayerRegistry: a player of this name is already known: ";
inline constexpr const char kEmptyPlayerNameLine[] = "PlayerRegistry: a player was asked for without a name";
inline constexpr const char kMissingViewFirst[] = "PlayerRegistry: no view for the player ";
inline constexpr const char kMissingViewSecond[] = " among the players: ";
// The loading overlay's time-out and the localisation key of its message.
inline constexpr float kOverlayTimeoutSeconds = 20.0f;
inline constexpr const char kOverlayTimeoutKey[] = "loading_timed_out";
// The version line: the localised label of its key, separator 1, the application version,
// separator 2, the build number ("Version 1.4.2.318").
inline constexpr const char kVersionKey[] = "version_label";
inline constexpr const char kVersionSeparator1[] = " ";
inline constexpr const char kVersionSeparator2[] = ".";
// The header's balance line. Label X is the game's own currency (the plain line: the formatted
// amount and S7); label Y is the points currency, whose line leaves its label out. S1 is the
// version line's first separator.
inline constexpr const char kCurrencyLabelNative[] = "CHIPS"; // X
inline constexpr const char kCurrencyLabelPoints[] = "PTS";   // Y
inline constexpr const char* kBalanceSeparator1 = kVersionSeparator1; // S1
inline constexpr const char kBalanceSeparator2[] = " (";               // S2
inline constexpr const char kBalanceClosing3[] = " chips)";            // S3
inline constexpr const char kBalanceClosing4[] = " pts";               // S4
inline constexpr const char kBalanceSeparator5[] = " pts (";           // S5
inline constexpr const char kBalanceClosing6[] = " chips)";            // S6
inline constexpr const char kBalanceSuffix7[] = " chips";              // S7
// The keep-alive pair the session sends every 60 seconds: two extension messages whose
// parameters carry the command again and the server's token.
inline constexpr const char kKeepAliveCommand1[] = "keepAlive";
inline constexpr const char kKeepAliveCommand2[] = "keepAliveConfirm";
// The web request routine's query separators.
inline constexpr const char kQueryEquals[] = "=";
inline constexpr const char kQueryPairSeparator[] = "&";
// The ping display: prefix, the ping address, separator, the time in milliseconds, suffix
// ("Ping 127.0.0.1: 12 ms"), refreshed once a second after each ping.
inline constexpr const char kPingTextPrefix[] = "Ping ";
inline constexpr const char kPingTextSeparator[] = ": ";
inline constexpr const char kPingTextSuffix[] = " ms";
inline constexpr float kPingPauseSeconds = 1.0f;
// The older client's login routine: the web notice before it connects (a form post of the two
// fields after the request path), the pause after the sign-in, and the scene it loads then
// (the lobby's).
inline constexpr const char kLoginNoticePath[] = "login-notice";
inline constexpr const char kLoginNoticeNameField[] = "name";
inline constexpr const char kLoginNoticeCredentialField[] = "credential";
inline constexpr float kLoginPauseSeconds = 3.0f;
// The update dialog's store page: on the phone (platform 8) prefix, the escaped application
// identifier, suffix; on the other handheld platform (11) the identifier and its own suffix;
// elsewhere nothing is opened (the empty address, which the opener refuses).
inline constexpr int32_t kPlatformPhone = 8;
inline constexpr int32_t kPlatformOtherHandheld = 11;
inline constexpr const char kStorePagePrefix[] = "https://apps.orvex.example/app/id";
inline constexpr const char kStorePageSuffix[] = "?action=update";
inline constexpr const char kStorePageOtherSuffix[] = "&action=update";
// The player registry's view prefab (a resource path) for the table views' players.
inline constexpr const char kPlayerViewResource[] = "Players/PlayerView";
// The touch effect spawned at a tap in the lobby (a resource path).
inline constexpr const char kTouchEffectResource[] = "Effects/TouchEffect";
// The aspect ratios beyond which the screen counts as extreme (width over height).
inline constexpr float kExtremeAspectWide = 2.0f;
inline constexpr float kExtremeAspectTall = 0.5f;
} // namespace Services

// ==== Game rooms and shared utilities ===========================================
namespace Rooms
{
// ResourceUtil.LoadTextAsset's error line: first text, path, second text, the error's message.
inline constexpr const char kTextAssetLoadFailedFirst[] = "ResourceUtil: loading the text asset ";
inline constexpr const char kTextAssetLoadFailedSecond[] = " failed: ";
// ResourceUtil.LoadLocalization's warning before it loads.
inline constexpr const char kLoadLocalizationLine[] = "ResourceUtil: loading the localisation table";
// The error lines of ResourceUtil.LoadGameObject (path follows; on a failure the separator
// above and the message) and of LoadTypedAsset.
inline constexpr const char kGameObjectLoadFailed[] = "ResourceUtil: no prefab could be loaded from ";
inline constexpr const char kTypedAssetLoadFailed[] = "ResourceUtil: loading the texture ";
} // namespace Rooms

// ==== Game application flow: shared components ================================
namespace Components
{
// The covering panels' open and close commands (their buttons' texts in the scene).
inline constexpr const char kInfoPanelOpenCommand[] = "openInfo";
inline constexpr const char kInfoPanelCloseCommand[] = "closeInfo";
inline constexpr const char kDownloadListOpenCommand[] = "openList";
inline constexpr const char kDownloadListCloseCommand[] = "closeList";
// LanguageSelector's player preference: the chosen language's number (absent: 0).
inline constexpr const char kLanguageIndexKey[] = "LanguageIndex";
// OrientationSwitcher.Start's line; the saved orientation (1 portrait, 0 landscape) follows.
inline constexpr const char kOrientationStartLine[] = "OrientationSwitcher: saved orientation ";
// ClipboardService.Copy's line (the copied text is never logged).
inline constexpr const char kClipboardCopyLine[] = "ClipboardService: text copied";
// The shared web view's object and the separator between the streaming-assets folder and a page.
inline constexpr const char kSharedWebViewObjectName[] = "SharedWebView";
inline constexpr const char kPathSeparator[] = "/";
inline constexpr float kWebViewShowSeconds = 0.4f;
// TableTweenStarter.Run: a short punch of the scale, its start and end announced by message.
inline constexpr const char kTweenStartMessage[] = "OnTableTweenStart";
inline constexpr const char kTweenCompleteMessage[] = "OnTableTweenComplete";
inline constexpr float kTweenSeconds = 0.1f;
// Downloaded lists ('#' between rows, ',' between fields): a first field equal to the no-date
// marker is shown as it is; any other is a moment shown 10 hours later as a one-day range.
inline constexpr const char kNoDateMarker[] = "-";
inline constexpr const char kRangeSeparator[] = " ~ ";
inline constexpr const char kRangeSuffix[] = " (UTC+10)";
// The line logged for a row of fewer than four fields, which is left out; its index follows.
// InfoTabPanel: the four optional tabs (shown by switches 6, 3, 4 and 8), the fixed tab and its
// caption's key, the five link keys (3 to 5 are tab names) and their pages.
inline constexpr const char* kInfoOptionalTabs[4] = { "RulesTab", "EventsTab", "RanksTab", "HelpTab" };
inline constexpr int32_t kInfoOptionalSwitches[4] = { 6, 3, 4, 8 };
inline constexpr const char kInfoFixedTab[] = "AboutTab";
inline constexpr const char kInfoFixedKey[] = "info_about";
inline constexpr const char* kInfoLinkKeys[5] = { "RulesLink", "EventsLink", "RanksTab", "HelpTab", "AboutTab" };
inline constexpr const char* kInfoLinkPages[5] = { "http://127.0.0.1/pages/rules.html", "http://127.0.0.1/pages/events.html",
                                                   "http://127.0.0.1/pages/ranks.html", "http://127.0.0.1/pages/help.html",
                                                   "http://127.0.0.1/pages/about.html" };
// The downloaded list's path after the session's base (the home screen's schedule too).
inline constexpr const char kDownloadListPath[] = "schedule.txt";
inline constexpr const char kShortRowSkippedLine[] = "Downloaded list: a row of fewer than four fields is left out, index ";
// CountdownLabel: its repeated method and the label's text around the remaining seconds.
inline constexpr const char kCountdownTickMethod[] = "Tick";
inline constexpr const char kCountdownPrefix[] = "Starting in ";
inline constexpr const char kCountdownSuffix[] = " s";
// The text list asset's presets, in order.
inline constexpr const char* kTextListPresets[] = {
    "Hello!", "Good luck!", "Nice hand!", "Well played.", "Thanks!", "Hurry up, please.", "All in!",
    "I fold.", "Unlucky.", "Good game.", "See you at the table.", "One more round?", "Wow!", "Bye!",
};
// The embedded page: its address is the page path, the separator and the language code; its web
// view lives on an object of its own; the two lines logged with the screen size in points.
inline constexpr const char kEmbeddedPageLanguageSeparator[] = "?lang=";
inline constexpr const char kEmbeddedPageHostName[] = "EmbeddedPageHost";
inline constexpr const char kEmbeddedPageHeightLine[] = "EmbeddedPageView: screen height ";
inline constexpr const char kEmbeddedPageWidthLine[] = "EmbeddedPageView: screen width ";
inline constexpr const char kEmbeddedPageAddressLine[] = "EmbeddedPageView: page ";
} // namespace Components
// ==== Game application flow: the newer client's login flow and the tables ====================
namespace Services
{
// ---- Login flow: defaults and log texts (the password never goes into a line) ----
inline constexpr const char kLoginDefaultHost[] = "127.0.0.1";
inline constexpr int32_t kLoginDefaultPort = 9933;
inline constexpr const char kLoginDefaultZone[] = "Poker";
inline constexpr const char kLoginConnected[] = "LoginFlow: connected";
inline constexpr const char kLoginSigningInFormat[] = "LoginFlow: signing in {0} to {1}";
inline constexpr const char kLoginConnectFailed[] = "LoginFlow: the connection failed";
inline constexpr const char kLoginConnectionLost[] = "LoginFlow: connection lost: ";
inline constexpr const char kLoginSignedInFormat[] = "LoginFlow: signed in as {0}";
inline constexpr const char kLoginSignInError[] = "LoginFlow: sign-in refused: ";
inline constexpr const char kLoginSignedOut[] = "LoginFlow: signed out";
inline constexpr const char kLoginRoomJoined[] = "LoginFlow: room joined: ";
inline constexpr const char kLoginRoomJoinError[] = "LoginFlow: room join refused: ";
inline constexpr const char kLoginCommandFormat[] = "LoginFlow: command {0} {1}";
inline constexpr const char kLoginNamedCommandRoom[] = "LoginFlow: to room ";
inline constexpr const char kLoginDeliverFailedFormat[] = "LoginFlow: the reply to {0} could not be delivered";
inline constexpr const char kLoginReplyReadFailedFormat[] = "LoginFlow: the reply {0} could not be read";
inline constexpr const char kLoginReplyHandleFailedFormat[] = "LoginFlow: the reply {0} could not be applied";
inline constexpr const char kLoginDispatchFailed[] = "LoginFlow: a reply could not be dispatched";
// ---- Sound controller: resource paths and log texts ----
// Effect clips load from kSoundClipFolder + name, music from kMusicClipFolder + name; a clip's
// name is its identifier's text (kSoundClipPrefix / kMusicClipPrefix followed by the number).
inline constexpr const char kSoundClipFolder[] = "Sounds/";
inline constexpr const char kMusicClipFolder[] = "Music/";
inline constexpr const char kSoundClipPrefix[] = "Sound";
inline constexpr const char kMusicClipPrefix[] = "Music";
inline constexpr const char kEffectsPlayerPrefab[] = "Prefabs/EffectsPlayer";
inline constexpr const char kMusicPlayerPrefab[] = "Prefabs/MusicPlayer";
inline constexpr const char kSoundClipMissing[] = "SoundController: no audio clip at ";
inline constexpr const char kSoundClipDestroyed[] = "SoundController: the cached clip was destroyed: ";
inline constexpr const char kSoundPlayerPrefabMissing[] = "SoundController: no player prefab (a game object) at ";
inline constexpr const char kMusicPlayerCreating[] = "SoundController: creating the music player";
// Pre-indexing: the clip files under the data folder + kEffectClipFiles / kMusicClipFiles (all
// levels); a file's resource path is what follows kClipFolderMarker and its separator, without the
// extension. A clip outside its own folder (Sounds/ or Music/) is named "<parent>/<file>", the
// name the clip's own lookup (folder + name) finds it under.
inline constexpr const char kEffectClipFiles[] = "/Resources/Sounds";
inline constexpr const char kMusicClipFiles[] = "/Resources/Music";
inline constexpr const char kClipFolderMarker[] = "Resources";
inline constexpr const char* kEffectClipExtensions[3] = {".wav", ".ogg", ".mp3"};
inline constexpr const char* kMusicClipExtensions[2] = {".ogg", ".mp3"};
inline constexpr const char kWindowsPathSeparator[] = "\\";
inline constexpr const char kClipNameSeparator[] = "/";
inline constexpr const char kSoundIndexedLine[] = "SoundController: indexed ";
// ---- Pooled effect spawners and pool loggers ----
inline constexpr const char kWatchedPoolName[] = "Effects";
inline constexpr const char kPoolCreatedLine[] = "Pool created: ";
inline constexpr const char kPoolSpawnedFormat[] = "{0} spawned by pool {1}";
inline constexpr const char kPoolDespawnedFormat[] = "{0} despawned by pool {1}";
} // namespace Services

namespace Tables
{
// ---- Table command payloads: wire keys (the seat and sender keys are shared with the screens'
// own replies) ----
inline constexpr const char kRoomKeyKey[] = "rk";
inline constexpr const char kMessageKey[] = "msg";
inline constexpr const char kSeatKey[] = "seat";
inline constexpr const char kBetAmountKey[] = "amt";
inline constexpr const char kSitSeatKey[] = "sitSeat";
inline constexpr const char kSitAmountKey[] = "sitAmt";
inline constexpr const char kSenderKey[] = "sender";
inline constexpr const char kBalanceAmountKey[] = "balance";
inline constexpr const char kBalanceExtraKey[] = "balanceId";
inline constexpr const char kBalanceNoticeKey[] = "notice";
// ---- Reply kinds of the newer client: the command names of its unsolicited replies ----
inline constexpr const char kChatReplyName[] = "ChatLine";
inline constexpr const char kSignInReplyName[] = "WebSignIn";
inline constexpr const char kBalanceReplyName[] = "Balance";
// ---- Bet panel: the zero-amount text and the preset buttons' literals ----
inline constexpr const char kBetZeroAmount[] = "0";
inline constexpr const char kBetPresetMinimum[] = "min";
inline constexpr const char kBetPresetMaximum[] = "max";
inline constexpr const char kBetPresetHalfPot[] = "halfPot";
inline constexpr const char kBetPresetPot[] = "pot";
inline constexpr const char kBetPresetThreeQuarterPot[] = "threeQuarterPot";
inline constexpr const char kBetPresetRoomMultiple[] = "threeStake";
// ---- Chip pile: the scenes that choose a chip pool, the pools, the label ----
inline constexpr const char kChipPileScene1[] = "Table1";
inline constexpr const char kChipPileScene2[] = "Table2";
inline constexpr const char kChipPileScene3[] = "Table3";
inline constexpr const char kChipPileScene4[] = "Table4";
inline constexpr const char kChipPileScene5[] = "Table5";
inline constexpr const char kChipPool1[] = "ChipsA";
inline constexpr const char kChipPool2[] = "ChipsB";
inline constexpr const char kChipPool3[] = "ChipsC";
inline constexpr const char kChipPool4[] = "ChipsD";
inline constexpr const char kChipPoolDefault[] = "Chips";
// The scene whose piles make and destroy their chips, and the one that pools released chips.
inline constexpr const char kChipPileInstantiateScene[] = "Showcase";
inline constexpr const char kChipPileReleaseScene[] = "Table5";
inline constexpr const char kChipPileLabel[] = "Label";
// ---- The local server's balance answer to a sit-down or a bet ----
inline constexpr const char kServerBalanceNotice[] = "balance updated";
} // namespace Tables
// ==== Game UI framework: tween presets and named paths ============================
namespace TweenPresets
{
// The type tags of the two polymorphic value types.
inline constexpr const char kVectorTag[] = "VECTOR";
inline constexpr const char kTransformTag[] = "TRANSFORM";
inline constexpr const char kPathNameTag[] = "PATH-NAME";
// The callbacks a number tween (kind 37) calls by name on its target.
inline constexpr const char kValueUpdateCallback[] = "OnTweenValue";
inline constexpr const char kValueCompleteCallback[] = "OnTweenValueDone";
// TweenPreset.Find's error: first text, the name, second text, the owner's name, third text.
inline constexpr const char kFindFirst[] = "No tween preset named \"";
inline constexpr const char kFindSecond[] = "\" on the game object \"";
inline constexpr const char kFindThird[] = "\".";
inline constexpr const char kUnknownKind[] = "Unknown tween kind: ";
inline constexpr const char kReportError[] = "TweenPreset: the tween could not be played.";
inline constexpr const char kPathNotFound[] = "TweenPath: no path is registered under the name ";
inline constexpr const char kDuplicatePath[] = "An item with the same key has already been added. Key: ";
} // namespace TweenPresets
// ==== Game UI framework: table pieces ============================================
namespace Table
{
// The identifier of a chip stack's amount sequence.
inline constexpr const char kChipSequenceId[] = "ChipStack.Amount";
// The text an amount label counts from when its text is no number.
inline constexpr const char kAmountStartText[] = "0";
} // namespace Table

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

// The tables' exit dialogs and seat commands.
namespace TableExits
{
inline constexpr const char kStandUpCommand[] = "standUp";
inline constexpr const char kLeaveCommand[] = "leaveTable";
inline constexpr const char kTableCommand[] = "tableCommand";
inline constexpr const char kKeySeat[] = "seat";
inline constexpr const char kKeySessionKey[] = "sk";
inline constexpr const char kKeyName[] = "name";
inline constexpr const char kKeyToken[] = "tk";
inline constexpr const char kKeyAmountText[] = "bal";
inline constexpr const char kFocusName[] = "ExitFocus";
inline constexpr const char kCloseFocusName[] = "CloseFocus";
inline constexpr const char kButtonTextName[] = "Text";
inline constexpr const char kHintPreferenceKey[] = "exitHintSeen";
inline constexpr const char kNewerLeaveLog[] = "TableExitButtons: leaving table ";
inline constexpr int32_t kLargeFontLanguage = 5;
inline constexpr int32_t kLargeFontSize = 35;
} // namespace TableExits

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
inline constexpr const char kWebAnsweredLog[] = "FixedAccountSignIn: the web service answered";
inline constexpr const char kReplyFormatLog[] = "FixedAccountSignIn: reply in ";
inline constexpr const char kSignInConfirmedLog[] = "FixedAccountSignIn: signed in";
inline constexpr const char kReplyCommandLog[] = "FixedAccountSignIn: command ";
inline constexpr const char kTableJoinLog[] = "FixedAccountSignIn: table joined";
inline constexpr const char kConnectingLog[] = "FixedAccountSignIn: connected, signing in";
inline constexpr const char kUsersLog[] = "FixedAccountSignIn: users in the room: ";
inline constexpr const char kUserFlagLog[] = "FixedAccountSignIn: flag ";
} // namespace FixedAccount

// The live-room viewer: its run-time configuration's names and defaults, the replies its handler
// reads besides the fixed account's, and its log texts.
namespace Viewer
{
// The run-time configuration, read as the fixed account's is.
inline constexpr const char kConfigVariable[] = "ORVEX_VIEWER_FILE";
inline constexpr const char kConfigUser[] = "user";
inline constexpr const char kConfigPassword[] = "password";
inline constexpr const char kConfigHost[] = "host";
inline constexpr const char kConfigPort[] = "port";
inline constexpr const char kConfigZone[] = "zone";
inline constexpr const char kConfigExtension[] = "extension";
inline constexpr const char kConfigRoom[] = "room";
inline constexpr const char kConfigMedia[] = "media";
inline constexpr const char kConfigReturnScene[] = "returnScene";
inline constexpr const char kDefaultHost[] = "127.0.0.1";
inline constexpr int32_t kDefaultPort = 9339;
inline constexpr const char kDefaultZone[] = "Poker";
inline constexpr const char kDefaultRoom[] = "Live";
inline constexpr const char kDefaultReturnScene[] = "Lobby";
inline constexpr const char kSettingsName[] = "Live table";
// The JSON replies: the command member of the envelope, and the notice command.
inline constexpr const char kJsonCommandKey[] = "_cmd";
inline constexpr const char kNoticeCommand[] = "notice";
// The balance update's text entry (its amount is the lobby's balance reply's).
inline constexpr const char kBalanceTextKey[] = "text";
// Log texts.
inline constexpr const char kNotConfiguredLog[] = "LiveRoomBootstrap: no configuration in ORVEX_VIEWER_FILE";
inline constexpr const char kJsonCommandLog[] = "LiveRoomBootstrap: JSON command ";
inline constexpr const char kObjectCommandLog[] = "LiveRoomBootstrap: command ";
inline constexpr const char kTableJoinLog[] = "LiveRoomBootstrap: table joined";
inline constexpr const char kPlayingLog[] = "LiveRoomBootstrap: room joined, playing ";
inline constexpr const char kVideoSizeLog[] = "LiveRoomBootstrap: video ";
inline constexpr const char kMessageLogPrefix[] = "MessageLogger: ";
} // namespace Viewer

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
inline constexpr const char kSettingsPanelParameter[] = "settings";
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
inline constexpr const char LocBestHandsTitle[] = "best_hands";
inline constexpr const char LocHand9[] = "hand_9";
inline constexpr const char LocHand8[] = "hand_8";
inline constexpr const char LocHand7[] = "hand_7";
inline constexpr const char LocHand6[] = "hand_6";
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
// ==== Lobby ======================================================================
namespace Lobby
{
// Categories and filter values: "all" of each filter group, the seat-count default, the custom
// rooms view's create mode.
inline constexpr const char kFilterAllA[] = "all";
inline constexpr const char kFilterAllB[] = "any";
inline constexpr const char kFilterAllC[] = "every";
inline constexpr const char kKey6[] = "6";
inline constexpr const char kCustomModeCreate[] = "create";
// The repeating jackpot count-up, run by name.
inline constexpr const char kAnimateJackpotMethod[] = "AnimateJackpot";
inline constexpr float kAnimateJackpotSeconds = 60.0f;
// The account text for which the lobby hides its name-match object.
inline constexpr const char kHideForAccount[] = "guest";
// Object names of the lobby scene and the shared header.
inline constexpr const char kHeaderBadge[] = "HeaderBadge";
inline constexpr const char kDefaultCategoryTab[] = "AllTab";
inline constexpr const char kTabLabel[] = "TabLabel";
// The filter buttons' labels: a prefix, then the localised word for players.
inline constexpr const char kPlayerNameKey[] = "lobby_players";
inline constexpr const char kFilterLabelPrefix1[] = "2 ";
inline constexpr const char kFilterLabelPrefix2[] = "6 ";
inline constexpr const char kFilterLabelPrefix3[] = "9 ";
inline constexpr const char kFilterLabelPrefix4[] = "5 ";
inline constexpr const char kSignedOutWarning[] = "LobbyController: signed out of the game server";
// Older-server requests and keys of the lobby.
inline constexpr const char kLobbyListCommand[] = "lobbyList";
inline constexpr const char kTableRefKey[] = "tr";
inline constexpr const char kLobbyScene[] = "Lobby";
// The language whose texts need smaller title and name fonts.
inline constexpr int32_t kSmallFontLanguage = 5;
inline constexpr int32_t kSmallTitleFontSize = 65;
inline constexpr int32_t kSmallNameFontSize = 30;
// The account refresh: the path (the account text follows, escaped) for ordinary and special
// accounts, its failure line, and the reply's fields.
inline constexpr const char kAccountInfoPathA[] = "account/";
inline constexpr const char kAccountInfoPathB[] = "account-special/";
inline constexpr const char kAccountInfoErrorLog[] = "LobbyController: the account information request failed";
inline constexpr char kAccountInfoSeparator = ',';
inline constexpr size_t kAccountNumberField = 4;
inline constexpr size_t kAccountAmountField = 5;
inline constexpr size_t kAccountJackpotField = 9;
// The preference holding the signed-in account text (the sign-in writes it).
inline constexpr const char kAccountPreference[] = "SavedUserName";
// The room rows: between a pair's values (and list 0's players and seats), between players and
// seats in lists 1 to 6, the name markers of lists 1 and 0, the status labels' keys, and the
// fixed seat count list 1 shows.
inline constexpr const char kPairSeparator[] = "/";
inline constexpr const char kCountSeparator[] = "/";
inline constexpr const char kNameMarkA[] = "[9]";
inline constexpr const char kNameMarkB[] = "[*]";
// Markers the refill removes: C in lists 5 and 6 (the name is then trimmed), D in list 0.
inline constexpr const char kNameMarkC[] = "[+]";
inline constexpr const char kNameMarkD[] = "[~]";
inline constexpr const char kStatusOpenKey[] = "lobby_status_open";
inline constexpr const char kStatusOpenBKey[] = "lobby_status_open_b";
inline constexpr const char kStatusFullKey[] = "lobby_status_full";
inline constexpr const char kStatusFlaggedKey[] = "lobby_status_flagged";
inline constexpr int32_t kList1Seats = 6;
// Room-list loading: the addresses (after the service base: the kind part, the game kind's
// name, the category part, the category escaped, one of the two ends; or one of the custom-rooms
// view's fixed addresses), the tab of the category alias, the messages, and the log line of a
// kind-4 room on the default port (name and host between the parts).
inline constexpr const char kListUrlKindPart[] = "rooms/";
inline constexpr const char kListUrlCategoryPart[] = "/";
inline constexpr const char kListUrlEndA[] = "/list2.txt";
inline constexpr const char kListUrlEndB[] = "/list.txt";
inline constexpr const char kListUrlFixedA[] = "rooms/custom/list2.txt";
inline constexpr const char kListUrlFixedB[] = "rooms/custom/list.txt";
inline constexpr const char kCategoryAlias[] = "hot";
inline constexpr const char kCategoryAliasTab[] = "HotTab";
inline constexpr const char kListLoadFailedKey[] = "lobby_list_failed";
inline constexpr const char kNoRoomsKey[] = "lobby_no_rooms";
inline constexpr const char kPortLogA[] = "LobbyController: room ";
inline constexpr const char kPortLogB[] = " is on the default port of ";
inline constexpr int32_t kDefaultRoomPort = 9933;
inline constexpr float kMarkValueMarked = 9.0f;
inline constexpr float kMarkValuePlain = 20.0f;
// The game kinds' member names, which the addresses carry (0 to 8); another kind is written as
// its number.
// The lobby's refresh requests to the older server and their keys.
inline constexpr const char kRoomListJsonCommand[] = "roomListJson";
inline constexpr const char kBalanceJsonCommand[] = "balanceJson";
inline constexpr const char kLobbyStatusCommand[] = "lobbyStatus";
inline constexpr const char kReplyToKey[] = "rt";
inline constexpr const char kRequestFlagKey[] = "rf";
inline constexpr const char kRequestFlagValue[] = "1";
inline constexpr const char kLobbyListLog[] = "LobbyController: asking for the lobby list";
// The older server's data-object replies in the lobby: commands, reply-to values and keys.
inline constexpr const char kNoticeCommand[] = "notice";
inline constexpr const char kJackpotCommand[] = "jackpot";
inline constexpr const char kRoomPlayersCommand[] = "roomPlayers";
inline constexpr const char kReplySessionFlag[] = "sessionFlag";
inline constexpr const char kBalanceUpdate[] = "balanceUpdate";
inline constexpr const char kReplyIgnoredA[] = "tableStart";
inline constexpr const char kReplyIgnoredB[] = "ignored";
inline constexpr const char kJoinReply[] = "joinReply";
inline constexpr const char kKey2[] = "2";
inline constexpr const char kKey3[] = "3";
inline constexpr const char kKey4[] = "4";
inline constexpr const char kBalanceAmountKey[] = "ba";
inline constexpr const char kBalanceTextKey[] = "bt";
inline constexpr const char kRoomListKey[] = "rl";
inline constexpr const char kRankAliasTarget[] = "pl";
inline constexpr const char kRoomTextStart[] = "[";
inline constexpr const char kRoomTextSeparator[] = "|";
inline constexpr const char kRoomTextEnd[] = "]";
inline constexpr int32_t kPlayerGroupSize = 23;
inline constexpr size_t kKind8RoomFields = 13;
inline constexpr const char kTable0Scene[] = "Table";
inline constexpr const char kLoadingScene[] = "Loading";
inline constexpr const char* kGameKindNames[9] = { "Banker", "Holdem", "Omaha", "Stud", "ThreeCard", "SitAndGo", "Tournament", "Private", "Headers" };
// The older server's JSON replies in the lobby: the room details of a room being joined, the
// jackpot that completes a kind 1 to 3 entry, the table scenes of the kinds 1 to 7 (index = kind)
// and kind 4's balance log line.
inline constexpr const char kResetTableCommand[] = "resetTable";
inline constexpr const char kJackpotAmountCommand[] = "jackpotAmount";
inline constexpr const char* kTableScenes[8] = { "Table", "Table1", "Table2", "Table3", "Table4", "Table5", "Table6", "Table7" };
inline constexpr const char kBalanceLog[] = "LobbyController: balance updated";
// The tab groups: group A's child-count log line of list 0.
inline constexpr const char kFilterCountLog[] = "LobbyController: filter tabs ";
// The separator the search takes out of room names before matching.
inline constexpr const char kResultSeparator[] = "-";
// The custom-rooms view's modes (also its two mode tabs' names) and the form's messages.
inline constexpr const char kCustomModeList[] = "list";
inline constexpr const char kCreateNameMissingKey[] = "lobby_create_name_missing";
inline constexpr const char kCreateNameTooShortKey[] = "lobby_create_name_short";
inline constexpr const char kCreateCodeTooShortKey[] = "lobby_create_code_short";
// The room creation request: the web service's create address and its parts around the form's
// values (name, seats, option B, code, option C, the session's account value), its refusal
// markers and their messages.
inline constexpr const auto& kCreateUrlPath = Home::kCreateAddress1;
inline constexpr const auto& kCreateUrlSeatsPart = Home::kCreateAddress2;
inline constexpr const auto& kCreateUrlOptionBPart = Home::kCreateAddress3;
inline constexpr const auto& kCreateUrlCodePart = Home::kCreateAddress4;
inline constexpr const auto& kCreateUrlOptionCPart = Home::kCreateAddress5;
inline constexpr const auto& kCreateUrlAccountPart = Home::kCreateAddress6;
inline constexpr const char kCreateReplyErrorA[] = "NAME_TAKEN";
inline constexpr const char kCreateReplyErrorB[] = "LIMIT_REACHED";
inline constexpr const char kCreateFailedAKey[] = "lobby_create_failed_name";
inline constexpr const char kCreateFailedBKey[] = "lobby_create_failed_limit";
inline constexpr const char kCreateRequestLog[] = "LobbyController: room creation at ";
// Quick join: the web service's address (after the service base: the path, the account value,
// then the parts before the game kind's name, group A's value, the language's name, group G's
// value and the seat count), its refusal marker and message, and its log line.
inline constexpr const char kQuickJoinPath[] = "rooms/quick.txt?account=";
inline constexpr const char kQuickJoinKindPart[] = "&kind=";
inline constexpr const char kQuickJoinFilterAPart[] = "&filter=";
inline constexpr const char kQuickJoinLanguagePart[] = "&language=";
inline constexpr const char kUrlFilterGPart[] = "&group=";
inline constexpr const char kQuickJoinSeatsPart[] = "&seats=";
inline constexpr const char kQuickJoinReplyError[] = "NO_TABLE";
inline constexpr const char kQuickJoinFailedKey[] = "lobby_quick_join_failed";
inline constexpr const char kQuickJoinLog[] = "LobbyController: quick join at ";
// The room-name rules of a join by name: R1 replaces From1 by To1; else R2 replaces From2 by
// group B's "all" value; kind 1's mark upper-cases the first letter.
inline constexpr const char kRoomNameFrom1[] = "_tbl";
inline constexpr const char kRoomNameTo1[] = " Table";
inline constexpr const char kRoomNameFrom2[] = "_any";
inline constexpr const char kRoomNameCapitalMark[] = "*";
inline constexpr const char kJoinLogKind1[] = "LobbyController: joining room ";
inline constexpr const char kJoinLogKind2[] = "LobbyController: joining table ";
inline constexpr const char kJoinLogKind5[] = "LobbyController: joining tournament ";
// The table entry: the game's extension, the join request's keys, and the two requests the
// table screens expect once the table room is joined.
inline constexpr const auto& kGameExtension = Network::kLegacyExtensionName;
inline constexpr const char kRoomIdKey[] = "id";
inline constexpr const char kPlayerRefKey[] = "pr";
inline constexpr const char kRoomCodeKey[] = "code";
inline constexpr const char kTableJoinSessionCommand[] = "tableJoinSession";
inline constexpr const char kSessionValueKey[] = "sv";
inline constexpr const char kTableJoinPlayerCommand[] = "tableJoinPlayer";
inline constexpr const char kJoinPlayerNameKey[] = "name";
// The server switch's log lines, and the line of an address that names no usable server.
inline constexpr const char kReconnectedLog[] = "LobbyController: connected to the room's server";
inline constexpr const char kRejoinedLog[] = "LobbyController: joined the lobby room of the room's server";
inline constexpr const char kJoinByIdLog[] = "LobbyController: joining room ";
inline constexpr const char kBadServerAddressLog[] = "LobbyController: the room's server address is not host:port ";
// The sign-in scene the lobby's ways out lead to, and the wait before leaving.
inline constexpr const char kLoginScene[] = "Start";
inline constexpr float kLeaveLobbySeconds = 0.7f;
// A seat entry of a text room row holding this mark is no player.
inline constexpr const char kSeatSkipMark[] = "empty";
// The way in from home: how long (scaled seconds) the connection to the older game server, and
// then its sign-in, may take before the lobby opens without it.
inline constexpr float kEntrySignInSeconds = 3.0f;
} // namespace Lobby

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
// The title: table name (upper case), three title values, minimum and maximum buy-in.
inline constexpr const char kFmtTableTitle[] = "{0}  {1}/{2}/{3}  {4}-{5}";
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
inline constexpr const char kWinTextMiddle[] = " / ";
inline constexpr const char kWinTextEnd[] = "";
inline constexpr const char kPoolFoldCards[] = "FoldCards";
inline constexpr const char kTextZeroAmount[] = "0";
// The layout switchers' warning for a preset name they do not hold.
inline constexpr const char kPresetMissingFormat[] = "LayoutPresetSwitcher: no preset {0}.";
} // namespace TableScreen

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
inline constexpr int32_t kBuyInPanel = 1;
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
inline constexpr const char LitWinnerSeparator[] = " ";
inline constexpr const char LitPotMissingLog[] = "No pot view shows pot ";
inline constexpr const char LitHandNamePrefix[] = "hand_rank_";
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
inline constexpr const char LitWinnerSeparator[] = " ";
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
// The start menu's game carousel: the games' names, zones, extensions and rooms.
namespace Carousel
{
// Two games are named as the tables' chip pools are (one text for both).
inline constexpr const char* LitChipPool = TableA2::LitChipPool;
inline constexpr const char* LitTablePool = TableA::LitTablePool;
inline constexpr const char LitGameKind0B[] = "HoldemB";
inline constexpr const char LitGameKind1[] = "Omaha";
inline constexpr const char LitGameKind3[] = "Stud";
inline constexpr const char LitGameKind4[] = "ThreeCard";
inline constexpr const char LitGameKind5[] = "SitAndGo";
inline constexpr const char LitGameKind6[] = "Tournament";
inline constexpr const char LitGameKind7[] = "Private";
inline constexpr const char LitGameKind11[] = "Kind11";
inline constexpr const char LitGameKind12[] = "Kind12";
inline constexpr const char LitGameNone[] = "None";
inline constexpr const char* LitZoneMain = Network::kDefaultZone;
inline constexpr const char LitZoneKind1[] = "Omaha";
inline constexpr const char LitZoneKind3[] = "Stud";
inline constexpr const char LitZoneKind4[] = "ThreeCard";
inline constexpr const char LitZoneKind5[] = "SitAndGo";
inline constexpr const char LitZoneKind6[] = "Tournament";
inline constexpr const char LitZoneKind7[] = "Private";
inline constexpr const char* ExtGame = Network::kLegacyExtensionName;
inline constexpr const char ExtKind1[] = "omahaExt";
inline constexpr const char ExtKind2[] = "bankerExt";
inline constexpr const char* LitRoomKind0 = Network::kLobbyRoomName;
inline constexpr const char LitRoomKind1[] = "LobbyOmaha";
inline constexpr const char LitRoomKind2[] = "LobbyBanker";
inline constexpr const char LitRoomKind3[] = "LobbyStud";
inline constexpr const char LitRoomKind4[] = "LobbyThreeCard";
inline constexpr const char LitRoomKind6[] = "LobbyTournament";
inline constexpr const char LitRoomKind7[] = "LobbyPrivate";
inline constexpr const char* SceneLobby = Lobby::kLobbyScene;
inline constexpr const char* SceneLoading = Lobby::kLoadingScene;
inline constexpr const char LitLaunchMethod[] = "Launch";
inline constexpr float kDefaultSpacingDivisor = 2.0f;
inline constexpr float kKind10SpacingDivisor = 1.2f;
inline constexpr float kExtremeAspectScaleFactor = 0.03f;
} // namespace Carousel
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

// The carousel item's direct connect (Game/Carousel/GameCarouselConnect.cpp): its log lines, the
// second room, its JSON replies, the notice marks and the default room record; the replies'
// keys and commands are the lobby's texts of the same older server.
namespace CarouselConnect
{
inline constexpr const char LitHostLog[] = "GameCarouselItem: connecting to ";
inline constexpr const char LitSessionHostLog[] = "GameCarouselItem: session host ";
inline constexpr const char LitPortLog[] = "GameCarouselItem: session port ";
inline constexpr const char LitSettingsLog[] = "GameCarouselItem: settings value ";
inline constexpr const char LitReconnectedLog[] = "GameCarouselItem: connected";
inline constexpr const char LitSignedInLog[] = "GameCarouselItem: signed in";
inline constexpr const char LitJoinReplyLog[] = "GameCarouselItem: join reply";
inline constexpr const char LitReplyLogPrefix[] = "GameCarouselItem: reply ";
inline constexpr const char LitReplyToLogPrefix[] = "GameCarouselItem: reply to ";
inline constexpr const char LitRoomSecond[] = "Tables";
inline constexpr const char* LitFormatJson = TableA::LitFormatJson;
inline constexpr const char CmdJsonLobbyList[] = "lobbyList";
inline constexpr const char CmdJsonLogged[] = "logged";
// A notice holding the first mark shows the fixed text; one holding the second shows itself.
inline constexpr const char LitErrorMarkA[] = "account_blocked";
inline constexpr const char LitErrorMarkB[] = "error_";
inline constexpr const char TextErrorA[] = "carousel_account_blocked";
inline constexpr const char* LitEmptyAmount = Server::kReplyCommandKey;
inline constexpr const char* KeyReplyTo = Lobby::kReplyToKey;
inline constexpr const char* CmdNotice = Lobby::kNoticeCommand;
inline constexpr const char* CmdReplySessionFlag = Lobby::kReplySessionFlag;
inline constexpr const char* CmdLobbyList = Lobby::kLobbyListCommand;
inline constexpr const char* CmdJoinReply = Lobby::kJoinReply;
inline constexpr const char* CmdRoomPlayers = Lobby::kRoomPlayersCommand;
inline constexpr const char* CmdReplyIgnoredA = Lobby::kReplyIgnoredA;
inline constexpr const char* LitRankAliasTarget = Lobby::kRankAliasTarget;
inline constexpr int32_t kPlayerFields = Lobby::kPlayerGroupSize;
inline constexpr const char* Key2 = Lobby::kKey2;
inline constexpr const char Key5[] = "5";
inline constexpr const char KeyExtraText1[] = "x1";
inline constexpr const char KeyExtraText2[] = "x2";
inline constexpr const char* CmdTableJoinSession = Lobby::kTableJoinSessionCommand;
inline constexpr const char* KeySessionValue = Lobby::kSessionValueKey;
inline constexpr const char* CmdTableJoinPlayer = Lobby::kTableJoinPlayerCommand;
inline constexpr const char* KeyJoinPlayerName = Lobby::kJoinPlayerNameKey;
// The table start of a direct join opens the hold'em table.
inline constexpr const char* SceneJoinTarget = Lobby::kTable0Scene;
inline constexpr const char LitDefaultRoomName[] = "Quick table";
inline constexpr const char LitDefaultRoomHost[] = "127.0.0.1";
} // namespace CarouselConnect
} // namespace GameLiterals

namespace GameLiterals
{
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
inline constexpr const char kHandPiece3[] = " over ";
inline constexpr const char kHandFormatOneRank[] = "{0} {1}";
inline constexpr const char kHandFormatTwoRanks[] = "{0}{1} and {2}{3}";
inline constexpr const char kHandFormatTwoRanksJoined[] = "{0}{1}{2}{3}{4}";
inline constexpr const char kHandLogPrefix[] = "Hand rank: ";
inline constexpr const char* const kRankNames[13] = { "Ace", "Two", "Three", "Four", "Five", "Six", "Seven",
                                                      "Eight", "Nine", "Ten", "Jack", "Queen", "King" };
} // namespace TablePresenterTexts
} // namespace GameLiterals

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
} // namespace GameLiterals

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
} // namespace GameLiterals

namespace GameLiterals
{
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
inline constexpr const char kWebRetryMarker[] = "-1009";
inline constexpr const char kWebRetryScene[] = "Login";
inline constexpr const char kScreenHeightLog[] = "Screen height (points): ";
inline constexpr const char kScreenWidthLog[] = "Screen width (points): ";
} // namespace WebLoginTexts
} // namespace GameLiterals

namespace GameLiterals
{
// The text input overlay: its panel's name, the line when it is missing, a password's mask.
namespace InputOverlay
{
inline constexpr const char kOverlayPanelName[] = "InputOverlayPanel";
inline constexpr const char kOverlayPanelMissing[] = "TextInputOverlay: no panel named InputOverlayPanel.";
inline constexpr const char kMaskCharacter[] = "*";
} // namespace InputOverlay
} // namespace GameLiterals

namespace GameLiterals
{
// The code form: its two refusals, the address parts around its two values, its log line.
namespace CodeForm
{
inline constexpr const char kFormMissingFirst[] = "Please enter the code.";
inline constexpr const char kFormMissingSecond[] = "Please enter the account number.";
inline constexpr const char kFormPathPart1[] = "code/";
inline constexpr const char kFormPathPart2[] = "/";
inline constexpr const char kFormSendLog[] = "CodeSubmitForm: sending to ";
} // namespace CodeForm
} // namespace GameLiterals

namespace GameLiterals
{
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

namespace GameLiterals
{
// Small helpers: the text entry's event suffix and the ping indicator's texts.
namespace SmallHelpers
{
inline constexpr const char kSubmitEventSuffix[] = ".submit";
inline constexpr const char kPingPrefixGood[] = "<color=#7fe07f>";
inline constexpr const char kPingPrefixFair[] = "<color=#ffd24d>";
inline constexpr const char kPingPrefixPoor[] = "<color=#ff7a4d>";
inline constexpr const char kPingSuffix[] = " ms</color>";
} // namespace SmallHelpers
} // namespace GameLiterals

namespace GameLiterals
{
// The prefab instance pool's log texts.
namespace PrefabPool
{
inline constexpr const char kPoolDuplicateWarning[] = "PrefabInstancePool: a second pool replaces the first.";
inline constexpr const char kPoolMissingPrefix[] = "PrefabInstancePool: nothing preloaded for ";
inline constexpr const char kPoolUnloadMissingPrefix[] = "PrefabInstancePool: nothing to unload for ";
inline constexpr const char kPoolIdPrefix[] = " (id ";
inline constexpr const char kPoolMissingSuffix[] = ").";
} // namespace PrefabPool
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
} // namespace GameLiterals

namespace GameLiterals
{
// The chip stack flight's landing message, sent to the flight's object with the landed chip: the
// flight itself has no receiver (its chips stay where they landed until the stack hides); a
// component beside it may take it.
namespace ChipFlight
{
inline constexpr const char kChipArrivedMethod[] = "OnChipArrived";
} // namespace ChipFlight
// ---- The data-table registry ----
namespace DataTables
{
// EnsureLocalization's table: its name, its resource, and its error line's prefix (the message
// follows).
inline constexpr const char kEnsuredTableName[] = "Localization";
inline constexpr const char kEnsuredTableResource[] = "Text/Localization";
inline constexpr const char kEnsureFailedPrefix[] = "DataTableRegistry: the localisation table could not be loaded: ";
} // namespace DataTables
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
// The information line: NAME | stake  buy-in min - max (the separator also closes the rules line).
inline constexpr const char kInfoSeparator[] = " | ";
inline constexpr const char kInfoBuyIn[] = "  BUY-IN ";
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
// event is the name and the screens' submit suffix).
inline constexpr const char kPreActionCall[] = "table2.autoCall";
inline constexpr const char kPreActionFold[] = "table2.autoFold";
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
inline constexpr const char kEvtTopUp[] = "table2.topUp.submit";
inline constexpr const char kMenuNoButton[] = "Table2SlidingMenu: the toggle has no button; the menu stays closed.";
// The announcement banner: a 0.3 s shake of 10 vibrations, hidden 2.5 s after it.
inline constexpr float kBannerShakeSeconds = 0.3f;
inline constexpr int32_t kBannerShakeVibrato = 10;
inline constexpr float kBannerHideSeconds = 2.5f;
inline constexpr const char kInvokeBannerHide[] = "Hide";
// The raise panel: the names its preset buttons pass, and its cancel event's suffix (its
// confirmation takes the table screens' submit suffix, as the top-up panel's choice does).
inline constexpr const char kPresetMinimum[] = "min";
inline constexpr const char kPresetMaximum[] = "max";
inline constexpr const char kPresetHalfPot[] = "halfPot";
inline constexpr const char kPresetPot[] = "pot";
inline constexpr const char kPresetThreeQuarterPot[] = "threeQuarterPot";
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
inline constexpr const char kSeatNoCardTarget[] = "Table2PlayerSeatView: no card target; the seat itself is used";
inline constexpr const char kSeatNoResultPanel[] = "Table2PlayerSeatView: no result panel";
inline constexpr const char kSeatNoNameLabel[] = "Table2PlayerSeatView: no name label";
inline constexpr const char kSeatNoStackLabel[] = "Table2PlayerSeatView: no stack label";
inline constexpr const char kSeatNoCards[] = "Table2PlayerSeatView: no card views";
inline constexpr const char kSeatNoSuchSlot[] = "Table2PlayerSeatView: no such card slot";
inline constexpr const char kSeatStackFallback[] = "0";
inline constexpr float kSeatStackSeconds = 0.3f;
inline constexpr const char kSeatResultSeparator[] = " / ";
inline constexpr const char kSeatResultClose[] = "";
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
inline constexpr const char kScreenNumberPrefix[] = "#";
inline constexpr const char kScreenTextSeparator[] = " ";
inline constexpr const char kScreenActionEventSuffix[] = ".submit";
inline constexpr const char kScreenPlayerCountWarning[] = "Table2Screen: a player count must be above 0";
inline constexpr const char kNoticeLineBreak[] = "   ";
inline constexpr const char kEvtJackpot[] = "table2.jackpot";
inline constexpr const char kEvtRaisePanel[] = "table2.raisePanel";
inline constexpr const char kEvtMenu[] = "table2.menu";
inline constexpr const char kEvtStickerPicker[] = "table2.stickers";
} // namespace TableViews
} // namespace GameLiterals

namespace GameLiterals
{
// The particle restart's coroutine, started by its name.
namespace MotionBehaviours
{
inline constexpr const char kRestartCoroutineName[] = "Restart";
} // namespace MotionBehaviours
} // namespace GameLiterals

namespace GameLiterals
{
// The account notice: its panel, the notice's composite format (one argument: the account's
// two texts) and the text between them.
namespace AccountNotice
{
inline constexpr int32_t kNoticePanelId = 14;
inline constexpr const char kNoticeKey[] = "account_notice";
inline constexpr const char kNoticeJoin[] = " / ";
} // namespace AccountNotice
// ---- The shared table buy-in panel ----
namespace SharedPanels
{
// The labels' formats ({0}: the amount) and the refusals' messages.
inline constexpr const char kBalanceFormatKey[] = "tablebuyin_balance";
inline constexpr const char kMaximumFormatKey[] = "tablebuyin_maximum";
inline constexpr const char kEmptyAmountKey[] = "tablebuyin_empty";
inline constexpr const char kAboveMaximumKey[] = "tablebuyin_above_maximum";
inline constexpr const char kBelowLowerLimitKey[] = "tablebuyin_below_minimum";
inline constexpr const char kNoTableError[] = "TableBuyInPanel: no table to buy in to";
// The request: its command, its parameters' keys, the session setting it carries, and the one
// scene it is sent from.
inline constexpr const char kBuyInCommand[] = "tableBuyIn";
inline constexpr const char kCommandKey[] = "cmd";
inline constexpr const char kAmountKey[] = "am";
inline constexpr const char kTableKey[] = "tid";
inline constexpr const char kSessionKey[] = "sk";
inline constexpr int32_t kSessionSetting = 1;
inline constexpr const char kSendScene[] = "TableB";
} // namespace SharedPanels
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
// The screen's notifications, in the controller's dispatch order (0-15).
inline constexpr const char kEvtViewReady[] = "threecard.viewReady";
inline constexpr const char kEvtSeatChosen[] = "threecard.seatChosen";
inline constexpr const char kEvtStandUp[] = "threecard.standUp";
inline constexpr const char kEvtLeaveTable[] = "threecard.leave";
inline constexpr const char kEvtCheckCall[] = "threecard.checkCall";
inline constexpr const char kEvtShowRaisePanel[] = "threecard.showRaise";
inline constexpr const char kEvtRaise[] = "threecard.raise";
inline constexpr const char kEvtFold[] = "threecard.fold";
inline constexpr const char kEvtAutoRebuyChanged[] = "threecard.autoRebuy";
inline constexpr const char kEvtSoundToggled[] = "threecard.sound";
inline constexpr const char kEvtShowFadePanel[] = "threecard.showFadePanel";
inline constexpr const char kEvtSendChat[] = "threecard.chat";
inline constexpr const char kEvtTopUp[] = "threecard.topUp";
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
inline constexpr const char* kLocCallAmount = TS::kLocCallAmount;
inline constexpr const char* kAmountUnitA = TS::kUnitThousand;
inline constexpr const char* kAmountUnitB = TS::kUnitMillion;
inline constexpr const char* kAmountUnitC = TS::kUnitMilliard;
inline constexpr const char kInvokeKeepAlive[] = "KeepAlive";
inline constexpr float kKeepAliveSeconds = 60.0f;
inline constexpr float kLeaveTimeoutSeconds = 15.0f;
} // namespace ThreeCardTable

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
// ==== Shared screens and utilities =============================================
namespace SharedScreens
{
// The web page test screen: its page (a file of the streaming-assets folder), the web view's
// object, the page's two actions and the add action's argument keys, and the result's texts.
inline constexpr const char kTestPageFile[] = "webtest.html";
inline constexpr const char kStreamingAssetsJoin[] = "/";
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
} // namespace GameLiterals
// ==== Table periphery: scene behaviours, settings, web page, list cells, chat and stickers ====
namespace GameLiterals
{
namespace TablePeriphery
{
// The saved screen orientation (1 portrait, 0 landscape) and the line logged when it applies.
inline constexpr const char kPrefOrientationPortrait[] = "OrientationPortrait";
inline constexpr const char kLogOrientationValue[] = "OrientationSetting: saved orientation ";
// The table settings panel's choice buttons (named by the choice) and its panel buttons.
inline constexpr const char kMusicChoiceOn[] = "MusicOn";
inline constexpr const char kMusicChoiceOff[] = "MusicOff";
inline constexpr const char kVibrateChoiceOn[] = "VibrateOn";
inline constexpr const char kVibrateChoiceOff[] = "VibrateOff";
inline constexpr const char kButtonOpenPanel[] = "OpenSettings";
inline constexpr const char kButtonClosePanel[] = "CloseSettings";
inline constexpr const char kButtonAskLeave[] = "AskLeave";
inline constexpr const char kButtonShowExtra[] = "ShowExtra";
inline constexpr const char kTextConfirmYes[] = "Yes";
inline constexpr const char kTextConfirmNo[] = "No";
inline constexpr const char kLogMusicOn[] = "TableSettingsPanel: music on ";
// The web page view's page in the streaming-assets folder, its web view's object and the notice
// shown when script is run with no page open.
inline constexpr const char kPageFileDefault[] = "tablepage.html";
inline constexpr const char kObjectWebView[] = "TablePageWebView";
inline constexpr const char kNoticeNoWebView[] = "No web page is open";
inline constexpr float kPageShowSeconds = 0.4f;
// The link panel's texts and the provider's page it opens.
inline constexpr const char kLinkTitle[] = "More games";
inline constexpr const char kLinkCaption[] = "Visit our site:";
inline constexpr const char kLinkAddress[] = "https://www.example.com/";
// The list cells' names: the prefix and the index; the palette handed on by index.
inline constexpr const char kCellNamePrefix[] = "Cell ";
inline constexpr float kValuePalette[3] = { 0.25f, 0.5f, 1.0f };
// The chat line's notification: the scene's prefix ("threecard.") followed by this gives the
// three-card table's chat event, ThreeCardTable::kEvtSendChat.
inline constexpr const char kEvtSuffixSubmit[] = "chat";
} // namespace TablePeriphery
} // namespace GameLiterals

namespace GameLiterals
{
// The picker box's part names, the three paths whose presence means the parts were built before,
// its arrow glyph and row names, the refusal of an unknown item kind and the built-in font.
namespace PickerBoxTexts
{
inline constexpr const char kPickerButtonGroupName[] = "ButtonGroup";
inline constexpr const char kPickerMainButtonName[] = "MainButton";
inline constexpr const char kPickerArrowName[] = "Arrow";
inline constexpr const char kPickerImageName[] = "Image";
inline constexpr const char kPickerTextName[] = "Text";
inline constexpr const char kPickerOverlayName[] = "PickerOverlay";
inline constexpr const char kPickerScrollPanelName[] = "ScrollPanel";
inline constexpr const char kPickerItemsName[] = "Items";
inline constexpr const char kPickerScrollbarName[] = "Scrollbar";
inline constexpr const char kPickerSlidingAreaName[] = "SlidingArea";
inline constexpr const char kPickerHandleName[] = "Handle";
inline constexpr const char kPickerArrowText[] = "\xE2\x96\xBC";
inline constexpr const char kPickerItemNamePrefix[] = "Item";
inline constexpr const char kPickerBadItemMessage[] = "Picker items must be texts, sprites or picker items.";
inline constexpr const char kBuiltinFontName[] = "Arial.ttf";
inline constexpr const char kPickerCheckPathA[] = "ButtonGroup/MainButton/Image";
inline constexpr const char kPickerCheckPathB[] = "ButtonGroup/MainButton/Text";
inline constexpr const char kPickerCheckPathC[] = "ButtonGroup/Arrow";
} // namespace PickerBoxTexts
} // namespace GameLiterals

namespace GameLiterals
{
// The controls scene: its canvas, the picker's node and the picker's item captions.
namespace ControlsSceneTexts
{
inline constexpr const char kControlsCanvasName[] = "Controls Canvas";
inline constexpr const char kControlsPickerName[] = "Picker";
inline constexpr const char* const kControlsPickerItems[] = { "Hold'em", "Omaha", "Short deck", "Three card", "Banker", "Five card" };
} // namespace ControlsSceneTexts
} // namespace GameLiterals

namespace GameLiterals
{
// The room screens' small scene components: the particle check's coroutine name.
namespace RoomSceneComponents
{
inline constexpr const char kAutoDestroyRoutine[] = "CheckIfAlive";
} // namespace RoomSceneComponents
} // namespace GameLiterals

namespace GameLiterals
{
// ==== The three-card table screen's scene ======================================
namespace ThreeCardScene
{
// The scene's name, its events' prefix (the chat line's notification is this and its suffix:
// ThreeCardTable::kEvtSendChat), the stand-up button's and the chat line's texts.
inline constexpr const char kSceneName[] = "ThreeCardScreen";
// A newer-server room whose name begins so (in any letter case) is a three-card table's.
inline constexpr const char kRoomPrefix[] = "Three card";
inline constexpr const char kNotifyPrefix[] = "threecard.";
inline constexpr const char kLocStandUp[] = "table_stand_up";
inline constexpr const char kLocChatPlaceholder[] = "table_chat";
} // namespace ThreeCardScene
} // namespace GameLiterals

namespace GameLiterals
{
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
} // namespace GameLiterals

namespace GameLiterals
{
// The tween demonstration: the offset both objects go by each play, and a play's length.
namespace TweenDemoTexts
{
inline constexpr float kOffsetX = -2.0f;
inline constexpr float kOffsetY = 2.0f;
inline constexpr float kSeconds = 1.0f;
} // namespace TweenDemoTexts
} // namespace GameLiterals

namespace GameLiterals
{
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
// The linked text's inline pictures.
namespace TextPicTexts
{
inline constexpr const char kUnknownSpriteWarning[] = "TextPic: no picture named ";
inline constexpr const char kSpriteChildName[] = "Picture ";
// The controls scene's line of text with the kit's coin and star in it.
inline constexpr const char kControlsLineName[] = "Pictured Line";
inline constexpr const char kControlsLineText[] = "<sprite name=Coin size=32> 1,500 chips <sprite name=Star size=32>";
} // namespace TextPicTexts
} // namespace GameLiterals

namespace GameLiterals
{
namespace TableViews
{
// The sound of the cards a hand shows.
inline constexpr int32_t kShowCardsSound = 11;
} // namespace TableViews
// The first room over the newer protocol on the local game server: the room it plays in and the
// name the house's dealer seat carries in the room's state.
namespace FirstRoomNewer
{
// Written as the kind-4 lobby's join writes a name (first letter capital, the rest lower case), and
// apart from the older server's "Card room 1": the lobby lists both.
inline constexpr const char kRoomName[] = "First room newer";
inline constexpr const char kDealerName[] = "Dealer";
} // namespace FirstRoomNewer
} // namespace GameLiterals

namespace GameLiterals
{
// ==== Balances and placed screens ====
// The caption before the header's balance line: that figure is the account's balance, not the
// chips a seat holds at a table nor a buy-in.
inline constexpr const char kHeaderBalanceCaption[] = "Balance";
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
