// The banker table C's scene, made in code and laid out from the art kit (the built player's
// content names one behaviour a line): the background and the felt, six seats round it (each a
// SeatView with its player plate, free-seat button, three cards, hand value, bet, chips and
// marks; the banker's at the top), the bet spots before the seats, the room's texts, the
// count-down, the player's own line and its three cards shown large, the bet panel, the chat, and
// the hidden parts the controller copies from (the card library, the chip looks, the dealt
// card); then table C's controller and its deal effect wired to them. The scene is "Table4", the
// table of game kind 4 over the older client. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
struct TableControllerC;

inline constexpr const char kTableCCanvasName[] = "Table4 Canvas";
inline constexpr int32_t kTableCSeatCount = 6;
// The caption before the information line's round number: its text's key and its width (the line
// starts after it).
inline constexpr const char kTableCRoundCaptionKey[] = "table_round_caption";
inline constexpr float kTableCInfoCaptionWidth = 40.0f;
// The seats' places from the canvas's centre: index 0 at the bottom, then clockwise; the banker's
// (TableControllerC::BankerSeat, 3) at the top.
inline constexpr float kTableCSeatPlaces[kTableCSeatCount][2] = { { 0.0f, -150.0f }, { -236.0f, -96.0f }, { -236.0f, 96.0f },
                                                                  { 0.0f, 150.0f },  { 236.0f, 96.0f },   { 236.0f, -96.0f } };
// The player's own three cards shown large at the bottom right corner: centred kTableCOwnCardX[i] from
// the right edge's anchor, each kTableCOwnCard in size.
inline constexpr float kTableCOwnCardX[3] = { -150.0f, -100.0f, -50.0f };
inline constexpr float kTableCOwnCardY = 42.0f;
inline constexpr float kTableCOwnCard[2] = { 46.0f, 64.0f };

// Builds the objects on the canvas (it may be root itself), makes the table's pools under root,
// and adds the controller wired to them on root (it starts with the next frame while root is
// active).
TableControllerC* BuildTableCScreen(OrvexEngine::GameObject* root, OrvexEngine::GameObject* canvas);

// The scene's behaviour: builds its screen on its content's canvas at Start.
struct TableCScene : OrvexEngine::MonoBehaviour
{
    TableControllerC* table;
    void Start();
};

void RegisterTableCSceneClass();
} // namespace Game
