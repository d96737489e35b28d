// A card row that keeps its cards' middles within a span of its own line (CardRowFit), for the
// card rooms whose dealers lay a seat's cards at fixed places along a row: cards spread wider
// than the span step closer, cards beyond one end move the row along. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

namespace Game
{
// On a seat's card row: keeps the middles of the row's cards between firstX and lastX from the
// row's place as the scene sets it (restX). Cards further left or right move the row along; cards
// spread wider step closer, the row squeezed along its line and each card widened back, so that
// every card keeps its size and the place its dealer gave it in the row. It follows the row's
// cards each frame, before the canvas lays them out.
struct CardRowFit : OrvexEngine::MonoBehaviour
{
    float restX;
    float firstX;
    float lastX;
    void LateUpdate();
};

void RegisterCardRowFitClass();
} // namespace Game
