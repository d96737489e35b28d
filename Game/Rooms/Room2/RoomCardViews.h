// Two card effects of the rooms' tables: a board card that shows its back, waits and then flips
// in place or slides from the first board position to its own, turning face up on the way
// (BoardCardView); and a card that turns over with one of four card sounds (FlipCardView). Both
// expect the card image to show the face to reveal when they start. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "UI/Graphics/Image.h"

#include <cstdint>

namespace Game
{
struct BoardCardView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Image> backImage;
    float delay = 0.0f;
    bool slides = false;
    int32_t slot = 0; // 0 to 4
    ScriptRef<OrvexEngine::Sprite> faceSprite;
    ScriptRef<OrvexEngine::UI::Image> cardImage;
    float targetX = 0.0f;
    float rotationZ = 0.0f;

    void Start();
    // A sliding card waits off the board at (0, 300, 0), upright, with its slot's x.
    void ResetPosition();
    void Deal();
    void ShowFaceNow();
    void FlipOut();
    void FlipIn();
    ScriptCoroutine BoardCardDeal();
};

struct FlipCardView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Image> backImage;
    float delay = 0.0f;
    ScriptRef<OrvexEngine::Sprite> faceSprite;
    ScriptRef<OrvexEngine::UI::Image> cardImage;

    void Start();
    void Play();
    void ShowFace();
    void TurnEdgeOn();
    void TurnFaceIn();
    void Settle();
    ScriptCoroutine FlipCardSequence();
};

// The sound number a card sound's name stands for; -1 for a name of no sound.
int32_t CardSoundNumber(const std::string& name);

void RegisterRoomCardViewClasses(ScriptImage* image, ScriptClass* behaviour);
} // namespace Game
