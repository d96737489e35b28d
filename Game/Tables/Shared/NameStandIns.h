// A seat's name and the words and badges that stand in its place on the plate (an action word,
// the sitting-out word, a bust or 21 badge): the name hides while any of them shows and reads
// again only once none does, whoever shows or hides them and in whatever order. The count lives
// on the name's own object, so every view and badge that takes that name's place shares it and
// dies with it. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <vector>

namespace Game::tableparts
{
// On the name's object, added as something first stands in its place: who stands there now, each
// once, by instance id (a holder is the view or behaviour that shows its word, which outlives a
// word's node that may go while it shows).
struct NameStandIns : OrvexEngine::MonoBehaviour
{
    std::vector<int32_t> holders;
};
void RegisterNameStandInClasses();

// The holder's word or badge takes the name's place: the name hides. A holder already standing
// there counts once, so one give-back from it is enough. A dead name or holder: nothing.
void StandInForName(OrvexEngine::GameObject* name, const OrvexEngine::Object* holder);
void StandInForName(OrvexEngine::Component* name, const OrvexEngine::Object* holder);
// The holder gives the place back: the name shows again once nothing stands in it (also after a
// holder that never stood there, and where no holder ever stood: the name is then shown).
void GiveBackName(OrvexEngine::GameObject* name, const OrvexEngine::Object* holder);
void GiveBackName(OrvexEngine::Component* name, const OrvexEngine::Object* holder);
// How many stand in the name's place now.
int32_t NameStandInCount(OrvexEngine::GameObject* name);
} // namespace Game::tableparts
