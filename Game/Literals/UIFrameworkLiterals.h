// The game UI framework's fixed texts and numbers: the singletons' and collections' error lines,
// the messaging hub, the components' names, keys and formats, the tween presets and named paths,
// and the table pieces' sequence ids. Compiled by the game, the local game server and the game's
// web service stand-in, so the sides cannot drift. Header only; any thread.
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
    "Start", "Home", "Lobby", "LobbyTables", "Table", "Room1", "Room2", "CardRoom3", "CardRoom4", "Room5", "SecondTable",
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
} // namespace GameLiterals

namespace GameLiterals
{
// The caption before the header's balance line: that figure is the account's balance, not the
// chips a seat holds at a table nor a buy-in.
inline constexpr const char kHeaderBalanceCaption[] = "Balance";
// The text-table key of the caption before a seat's chip figure: those are the chips the player
// has at the table.
inline constexpr const char kSeatChipsCaptionKey[] = "table_seat_chips_caption";
} // namespace GameLiterals
