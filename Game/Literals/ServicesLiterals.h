// The game application flow's fixed texts and numbers: scenes, settings keys and defaults, web
// service paths and headers, sound and screen figures, the newer client's login flow. Compiled by
// the game, the local game server and the game's web service stand-in, so the sides cannot drift.
// Header only; any thread.
#pragma once

#include <cstdint>

namespace GameLiterals
{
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
// The localisation table's resource name, which is also the name the table gives itself when
// made: the one constant for both, so the two cannot drift apart.
inline constexpr const char kTableResourceName[] = "Text/Localization";
// The table's look-up of a key it has no row for, and of an empty key.
inline constexpr const char kMissingKeyPrefix[] = "Localization table: no row for the key ";
inline constexpr const char kMissingEmptyKey[] = "Localization table: no row for an empty key.";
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
} // namespace GameLiterals
