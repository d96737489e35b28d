/*
 * Builds the table that says which arguments each tween kind accepts and what type of value each
 * one holds. Arguments are numbered: two parallel arrays give a number its name and type, and
 * KindNumbers lists the numbers of each kind by position. Build joins these into nested maps on
 * the first call to ByKind, which keeps the result in a static. Of and Lookup read that same table
 * and raise key-not-found for anything it lacks.
 */
#include "Game/UIFramework/Core/TweenArgSchema.h"

#include "Game/Network/GameErrors.h"
#include "Platform/GameKits/Tween/TableTween.h"

#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace Game
{
namespace
{
namespace A = GameKits::TableTweenArgs;
using T = TweenValueType;

// The 46 argument names by number (index 0 unused), and the value type of each outside name 18,
// whose type depends on the kind.
const char* const kNames[47] = { nullptr,
    A::kAudioSource, A::kVolume, A::kPitch, A::kDuration, A::kDelay, A::kEase, A::kLoop, A::kOnStart, A::kOnStartTarget, A::kOnStartArgument,
    A::kOnUpdate, A::kOnUpdateTarget, A::kOnUpdateArgument, A::kOnComplete, A::kOnCompleteTarget, A::kOnCompleteArgument, A::kRealTime,
    A::kAmount, A::kColour, A::kRed, A::kGreen, A::kBlue, A::kAlpha, A::kColourProperty, A::kWithChildren, A::kAlphaAmount, A::kLookAt,
    A::kLookAxis, A::kSpeed, A::kX, A::kY, A::kZ, A::kOrientToPath, A::kLookDuration, A::kSpace, A::kPosition, A::kPath, A::kMoveToPath,
    A::kLookAhead, A::kLocal, A::kPlanarPosition, A::kRotation, A::kScale, A::kAudioClip, A::kFrom, A::kTo };

// Parallel to kNames, so an entry added to one needs an entry at the same index in the other.
// Index 0 is filler that no kind refers to. Number 18 stands here as Vector3, which Build replaces
// with Float for four kinds.
const T kTypes[47] = { T::Text,
    T::AudioSource, T::Float, T::Float, T::Float, T::Float, T::Easing, T::LoopMode, T::Text, T::GameObject, T::Text,
    T::Text, T::GameObject, T::Text, T::Text, T::GameObject, T::Text, T::Boolean,
    T::Vector3, T::Colour, T::Float, T::Float, T::Float, T::Float, T::Text, T::Boolean, T::Float, T::VectorOrTransform,
    T::Text, T::Float, T::Float, T::Float, T::Float, T::Boolean, T::Float, T::Space, T::VectorOrTransform, T::Path, T::Boolean,
    T::Float, T::Boolean, T::VectorOrTransform, T::VectorOrTransform, T::VectorOrTransform, T::AudioClip, T::Float, T::Float };

using Numbers = std::vector<int>;

// Keeps repeats: a number present in two parts stays in the result twice and makes Build throw.
Numbers Join(std::initializer_list<Numbers> parts)
{
    Numbers all;
    for (const Numbers& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The argument numbers of each kind, in the order they are added.
std::vector<Numbers> KindNumbers()
{
    // Kinds 2, 7, 10, 13, 19, 27, 32 and 37 leave these out, and kind 36 takes 8 to 16 but not 17.
    const Numbers callbacks = { 8, 9, 10, 11, 12, 13, 14, 15, 16, 17 };
    const Numbers audio = Join({ { 1, 2, 3, 4, 5, 6, 7 }, callbacks });
    const Numbers screenFade = Join({ { 18, 4, 5, 6, 7 }, callbacks });
    const Numbers colour = Join({ { 19, 20, 21, 22, 23, 24, 25, 4, 5, 6, 7 }, callbacks });
    const Numbers fade = Join({ { 26, 18, 25, 4, 5, 6, 7 }, callbacks });
    const Numbers look = Join({ { 27, 28, 4, 29, 5, 6, 7 }, callbacks });
    const Numbers moveTo = Join({ { 36, 37, 38, 30, 31, 32, 33, 27, 34, 39, 28, 40, 4, 29, 5, 6, 7 }, callbacks });
    const Numbers rotateBy = Join({ { 18, 30, 31, 32, 35, 4, 29, 5, 6, 7 }, callbacks });
    const Numbers rotateTo = Join({ { 42, 30, 31, 32, 40, 4, 29, 5, 6, 7 }, callbacks });
    const Numbers scaleBy = Join({ { 18, 30, 31, 32, 4, 29, 5, 6, 7 }, callbacks });
    const Numbers scaleTo = Join({ { 43, 30, 31, 32, 4, 29, 5, 6, 7 }, callbacks });
    // Kind 18 takes what kind 17 takes, with 41 in place of 36. The copy skips one element to drop
    // 36, so 36 must stay first in moveTo.
    Numbers planar = { 41 };
    planar.insert(planar.end(), moveTo.begin() + 1, moveTo.end());
    // The position in this list is the kind: audio fills 0 and 1, and the last entry is 37. An
    // entry inserted in the middle renumbers the kinds after it, while presets store their kind as
    // a number. The list needs kTweenKindCount entries, since Build indexes it up to that count
    // unchecked.
    return {
        audio, audio, { 1, 2, 3, 4 }, screenFade, screenFade, colour, colour, { 19, 20, 21, 22, 23, 24, 25, 4 }, fade, fade, { 26, 25, 4 },
        look, look, { 27, 28, 4 },
        Join({ { 18, 30, 31, 32, 33, 27, 34, 28, 35, 4, 29, 5, 6, 7 }, callbacks }),
        Join({ { 4, 29, 5, 18, 30, 31, 32, 33, 27, 34, 28, 35, 6, 7 }, callbacks }),
        moveTo, moveTo, planar, { 36, 30, 31, 32, 33, 27, 34, 28, 40, 4 },
        Join({ { 36, 18, 30, 31, 32, 35, 27, 34, 28, 4, 5, 7 }, callbacks }),
        Join({ { 36, 18, 30, 31, 32, 35, 4, 5, 7 }, callbacks }),
        Join({ { 36, 18, 30, 31, 32, 4, 5, 7 }, callbacks }),
        rotateBy, rotateBy, rotateTo, rotateTo, { 42, 30, 31, 32, 40, 4 }, scaleBy, scaleBy, scaleTo, scaleTo, { 43, 30, 31, 32, 4 },
        Join({ { 18, 30, 31, 32, 35, 33, 27, 34, 28, 4, 5, 7 }, callbacks }),
        Join({ { 18, 30, 31, 32, 35, 4, 5, 7 }, callbacks }),
        Join({ { 18, 30, 31, 32, 4, 5, 7 }, callbacks }),
        { 44, 1, 2, 3, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16 },
        { 45, 46, 4 },
    };
}

TweenArgSchema::Schema Build()
{
    TweenArgSchema::Schema schema;
    const std::vector<Numbers> kinds = KindNumbers();
    for (int32_t kind = 0; kind < kTweenKindCount; ++kind)
    {
        if (!schema.emplace(kind, TweenArgSchema::KindMap()).second)
            throw std::logic_error("TweenArgSchema: a kind is added twice");
        for (int number : kinds[size_t(kind)])
        {
            T type = kTypes[number];
            // The amount is a vector for moves, rotations and scales, but a single number for
            // kinds 3, 4, 8 and 9, the fades.
            if (number == 18 && (kind == 3 || kind == 4 || kind == 8 || kind == 9))
                type = T::Float;
            if (!schema.at(kind).emplace(kNames[number], type).second)
                throw std::logic_error("TweenArgSchema: a name is added twice to a kind");
        }
    }
    return schema;
}
} // namespace

const TweenArgSchema::Schema& TweenArgSchema::ByKind()
{
    // Should Build throw, the static stays uninitialised and the next call runs Build again.
    static const Schema schema = Build(); // never released: lives for the run
    return schema;
}

const TweenArgSchema::KindMap& TweenArgSchema::Of(int32_t kind)
{
    const Schema& schema = ByKind();
    const auto found = schema.find(kind);
    if (found == schema.end())
        RaiseKeyNotFoundError(std::to_string(kind));
    return found->second;
}

TweenValueType TweenArgSchema::Lookup(int32_t kind, const std::string& name)
{
    // An unknown kind raises from Of with the number as text; an unknown name raises below with
    // the name.
    const KindMap& map = Of(kind);
    const auto found = map.find(name);
    if (found == map.end())
        RaiseKeyNotFoundError(name);
    return found->second;
}
} // namespace Game
