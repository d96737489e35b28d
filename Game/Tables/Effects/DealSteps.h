// The steps the card dealers and deal effects of the tables and rooms share: the landing record a
// flight hands its dealer, the face of a card code, a card turned towards its seat, the flights
// by the argument-table tween and the sequence kit, the flying card's fade. Main thread.
#pragma once

#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Geometry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Game
{
// What a dealer's flight hands its landing message: the flying card, the row it flies to, the
// seat, the hand value to show and whether row A is used.
struct CardDealLanding : ScriptObject
{
    ScriptRef<OrvexEngine::GameObject> card;
    ScriptRef<OrvexEngine::GameObject> row;
    int32_t seatIndex;
    int32_t handValue;
    bool rowA;

    static ScriptRef<CardDealLanding> New(OrvexEngine::GameObject* card, OrvexEngine::GameObject* row, int32_t seatIndex, int32_t handValue,
                                          bool rowA);
};

namespace dealsteps
{
inline constexpr int32_t kDealSound = 11;
inline constexpr float kFlightSeconds = 0.3f;
inline constexpr float kFadeSeconds = 0.25f;

// The object, or the null-reference error when it is gone.
OrvexEngine::GameObject* Need(OrvexEngine::GameObject* object);
void Show(OrvexEngine::GameObject* object, bool shown);
// Child i of the object (the engine's index error past its children).
OrvexEngine::GameObject* ChildAt(OrvexEngine::GameObject* object, int32_t index);
// The named direct child (the null-reference error when there is none).
OrvexEngine::GameObject* NamedChild(OrvexEngine::GameObject* object, const char* name);
int32_t ActiveChildCount(OrvexEngine::Transform* parent);
bool NameHas(OrvexEngine::GameObject* object, const char* part);
void AppendToName(OrvexEngine::GameObject* object, const std::string& suffix);
void Rename(OrvexEngine::GameObject* object, const char* name);

// Entry index of a list given by the server (the index error past its end).
int32_t ValueAt(const std::vector<int32_t>& values, int32_t index);
// The seat's animator shown and its play trigger set (the null-reference error without one).
void PlayAnimator(OrvexEngine::Animator* animator);

// The face of a card code (rank code mod 13, suit code div 13, both counted from 0) under the
// card library; null when it has none of that name.
std::string DealtFaceName(int32_t code);
// The dealt name of the art kit's card (suit 1 to 4, rank 1 the two to 13 the ace): the rooms that
// deal these codes count a suit's ranks from the ace (code mod 13 = 0) to the king (12), so the
// kit's ace is its suit's first code and its two the second.
std::string KitCardDealtName(int32_t kitSuit, int32_t kitRank);
OrvexEngine::GameObject* FindFace(OrvexEngine::GameObject* library, const std::string& name);
// The sprite of the face's image onto the card's image.
void TakeFace(OrvexEngine::GameObject* card, OrvexEngine::GameObject* face);

// The card's world rotation turned about z by the angle between up and the way to the target
// (from the card when it lies right of the target, else towards the card).
void TurnTowards(OrvexEngine::Transform* card, OrvexEngine::Vector3 target);
// Sound 11 of the sound list.
void PlayDealSound();

// The dealers' flight: a local move to the point in 0.3 s on the sine ease-out curve that sends
// the landing message with the record to the receiver, and a local turn back to no rotation on
// the kit's default (1 s, exponential ease-out).
void FlyWithLandingMessage(OrvexEngine::GameObject* card, OrvexEngine::Vector3 target, OrvexEngine::GameObject* receiver, CardDealLanding* landing);
// The deal effects' flight: a local move to the point in 0.3 s on the sequence kit's default
// curve, no snapping, that calls the landing when it ends.
void FlyWithLandingCall(OrvexEngine::GameObject* card, OrvexEngine::Vector3 target, std::function<void()> landed);
// The card's image from white to clear over 0.25 s.
void FadeOut(OrvexEngine::GameObject* card);

// Which slot of its row a landing card reveals: the first or second card's slot by their
// suffixes, else every further slot (3 to 7) whose marker the card's name holds.
enum class DealtSlot
{
    First,
    Second,
    Further,
};
DealtSlot RevealSlot(OrvexEngine::GameObject* card, OrvexEngine::GameObject* row);

// The landing record of a landing message's parameter; data of any other kind is the invalid-cast
// error, a record without its card or row the null-reference error.
CardDealLanding& ReadLanding(ScriptObject* parameters);

// Registers the landing record's class (idempotent).
void RegisterLandingClass();

// Registers the landing message (an object parameter) on a dealer's class.
template<class T, void (T::*Method)(ScriptObject*)>
void AddLandingMessage(ScriptClass* klass, const char* name)
{
    ScriptAddMethod(klass, name, { ScriptTypeOf(ScriptGetCorlibClasses().object) }, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                    [](void* target, void** args) {
                        (static_cast<T*>(target)->*Method)(static_cast<ScriptObject*>(args[0]));
                        return ScriptRef<ScriptObject>();
                    });
}
} // namespace dealsteps
} // namespace Game
