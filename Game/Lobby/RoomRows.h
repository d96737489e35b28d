// The rows of the lobby's seven room lists: one script component class per list (RoomRow0 to
// RoomRow6) on the root of the list's row prefab. They share one field set (each list uses the
// part its builder writes); the texts, images and the badge are serialized fields, so a row made
// from the prefab refers to its own children. host, port, roomId and roomName are copied from the
// room record by the builders and refills for the row's own buttons. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <string>

namespace OrvexEngine::UI
{
struct Text;
struct Image;
} // namespace OrvexEngine::UI

namespace Game
{
struct RoomRow : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> idText;
    ScriptRef<OrvexEngine::UI::Text> nameText;
    ScriptRef<OrvexEngine::UI::Text> pairText;
    ScriptRef<OrvexEngine::UI::Text> secondPairText;
    ScriptRef<OrvexEngine::UI::Text> amountBText;
    ScriptRef<OrvexEngine::UI::Text> amountCText;
    ScriptRef<OrvexEngine::UI::Text> playersText;
    ScriptRef<OrvexEngine::UI::Text> markValueText;
    ScriptRef<OrvexEngine::UI::Image> statusImage; // its first child holds the status label
    ScriptRef<OrvexEngine::GameObject> markBadge;
    ScriptRef<OrvexEngine::GameObject> alternateBadge; // list 0: shown on an open room of the custom view
    bool alternateOpen = false;                         // list 0: set with that badge, never cleared by a refill
    std::string host;
    int32_t port = 0;
    int32_t roomId = 0;
    std::string roomName;
};

struct RoomRow0 : RoomRow {};
struct RoomRow1 : RoomRow {};
struct RoomRow2 : RoomRow {};
struct RoomRow3 : RoomRow {};
struct RoomRow4 : RoomRow {};
struct RoomRow5 : RoomRow {};
struct RoomRow6 : RoomRow {};

void RegisterRoomRowClasses();
} // namespace Game
