// The live-room viewer: its run-time configuration's names and defaults, the replies its handler
// reads besides the fixed account's, and its log texts. Compiled by the game and the local game
// server's game extension, so the sides cannot drift. Header only; any thread.
#pragma once

#include <cstdint>

namespace GameLiterals
{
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
} // namespace GameLiterals
