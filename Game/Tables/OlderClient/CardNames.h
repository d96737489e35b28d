// CardNames: the name of a card of the older-client tables from its rank and suit numbers (the
// board-card slots and the card library's faces are named so), and RoundedVector3, a vector kept
// to one decimal place. Plain values; main thread for the behaviour's registration.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Vector.h"

#include <cstdint>
#include <string>

namespace Game
{
struct CardNames : OrvexEngine::MonoBehaviour
{
    // The rank's text then the suit's; a rank or suit without a text adds nothing (1 and 14 are
    // both the ace).
    static std::string Build(int32_t rank, int32_t suit);
};

struct RoundedVector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    RoundedVector3() = default;
    // Each component rounded to one decimal place, ties to even (0.25 is 0.2, 0.75 is 0.8).
    RoundedVector3(float x, float y, float z);
    OrvexEngine::Vector3 ToVector3() const { return OrvexEngine::Vector3{ x, y, z }; }
};

void RegisterCardNamesClass();
} // namespace Game
