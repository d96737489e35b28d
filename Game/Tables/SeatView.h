// A seat of the card tables: its labels, cards, markers, bet label, chip stack, state marks, sit
// button and occupied marker, avatar and the player-info view it opens; and the countdown ring
// that runs while its player is to act. Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <string>

namespace Game
{
// The view a touched occupied seat opens: the player's name, balance and picture.
struct SeatInfoView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> nameText;
    ScriptRef<OrvexEngine::UI::Text> amountText;
    ScriptRef<OrvexEngine::UI::RawImage> picture;
    ScriptRef<OrvexEngine::Texture> defaultPicture;
};

struct SeatView : OrvexEngine::MonoBehaviour
{
    std::string storedName;
    ScriptRef<OrvexEngine::UI::Text> nameLabel;
    ScriptRef<OrvexEngine::UI::Text> amountLabel;
    ScriptRef<OrvexEngine::GameObject> cards[4];
    // Markers with a text on their first child (dealer and blind, say).
    ScriptRef<OrvexEngine::GameObject> labelledMarkers[2];
    // Further markers; the third one's local position is where the cards start when they fly.
    ScriptRef<OrvexEngine::GameObject> markers[3];
    ScriptRef<OrvexEngine::GameObject> betLabel;      // a text on its first child
    ScriptRef<OrvexEngine::GameObject> chipStack;     // children: pooled chips; parent: the chip anchor
    bool marks[3] = { false, false, false };          // the first is the action mark
    ScriptRef<OrvexEngine::GameObject> sitButton;     // shown while the seat is free
    ScriptRef<OrvexEngine::GameObject> occupiedMarker;
    ScriptRef<OrvexEngine::UI::RawImage> avatar;
    ScriptRef<OrvexEngine::Texture> defaultAvatar;
    ScriptRef<SeatInfoView> infoView;
    ScriptRef<OrvexEngine::UI::Image> timerRing;      // filled by the countdown
    OrvexEngine::Color timerColour{ 0.0f, 1.0f, 0.0f, 1.0f };
    float timerSeconds = 0.0f;                        // the running countdown's length; 0: stopped
    float timerLeft = 0.0f;

    bool& ActionMark() { return marks[0]; }
    // Empties the seat: texts, stored name, default avatar, empty look, chips, timer, cards.
    void ResetSeat();
    // The ring's fill 0 and its colour back; the countdown stops.
    void ResetTimer();
    // The ring runs down from full over the seconds.
    void StartTimer(float seconds);
    void Update();
};

struct TableViewB
{
    // The two texts and the picture of the view (its default picture without a texture).
    static void SetSeatInfo(SeatInfoView* view, const std::string& name, const std::string& amount, OrvexEngine::Texture* texture);
};

// The first child's text of a marker or bet label (null when it has none).
ScriptRef<OrvexEngine::UI::Text> FirstChildText(OrvexEngine::GameObject* object);

void RegisterSeatViewClasses();
} // namespace Game
