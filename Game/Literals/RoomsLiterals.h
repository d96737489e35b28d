// The game rooms: resource loading texts, the room screens' small scene components, and the first
// room over the newer protocol on the local game server. Compiled by the game, the local game
// server and the game's web service stand-in, so the sides cannot drift. Header only; any thread.
#pragma once

namespace GameLiterals
{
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

// The room screens' small scene components: the particle check's coroutine name.
namespace RoomSceneComponents
{
inline constexpr const char kAutoDestroyRoutine[] = "CheckIfAlive";
} // namespace RoomSceneComponents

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
