/*
 * Describes the payload structs of this room to the script runtime, so that their C++ members are
 * also script fields with a name, a type and an offset. RegisterPayloadClasses does the work in
 * one pass and returns at once when it has run before. It has the first room's payloads
 * registered, looks up the common base class and the array classes, then creates each class and
 * adds its fields. The templates above it work out the offsets from member pointers.
 */
#include "Game/Tables/RoomController5Payloads.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Rooms/RoomController1Payloads.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <string>

namespace Game::Room5
{
namespace room5payloads
{
// Registration and the check for an earlier run both use this namespace; PayloadBase is looked up
// in the empty one.
constexpr const char kNamespace[] = "Room5";

template<class T, class M>
void Field(ScriptClass* klass, const char* name, ScriptClass* type, M T::*member)
{
    ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, ScriptFieldOffset(member));
}

// The numbered card lists: cards1, cards2 … at their places in the member array.
template<class T, size_t N>
void CardFields(ScriptClass* klass, ScriptClass* ints, ScriptRef<ScriptArray> (T::*member)[N])
{
    // Names count from 1 but places from 0: for i = 2 the field is cards3, two references past the
    // start of the array. N is deduced from the member, so a longer array gets more fields without
    // a change here.
    for (size_t i = 0; i < N; ++i)
        ScriptAddField(klass, ("cards" + std::to_string(i + 1)).c_str(), ScriptTypeOf(ints), kScriptFieldPublic,
                       ScriptFieldOffset(member) + int32_t(i * sizeof(ScriptRef<ScriptArray>)));
}

template<class T>
ScriptClass* NewClass(ScriptImage* image, const char* name, ScriptClass* base)
{
    return OrvexEngine::RegisterScriptClassOf<T>(image, kNamespace, name, base);
}
} // namespace room5payloads

void RegisterPayloadClasses()
{
    namespace P = room5payloads;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // One class stands for the whole set: if RoundStartPayload is known, the others are taken as
    // registered too.
    if (ScriptClassFromName(image, P::kNamespace, "RoundStartPayload") != nullptr)
        return;
    // Has to stay ahead of the PayloadBase lookup, so that a class registered by this call can be
    // found by name.
    RegisterRoom1PayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    // These three array classes serve all the list fields below; the element type is part of the
    // class, so texts, ints and doubles are not interchangeable.
    ScriptClass* texts = ScriptArrayClassOf(c.string);
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);

    // The class must exist before its fields can be added. The strings repeat the member names by
    // hand, so renaming a member leaves the script name as it was until the string is changed too.
    ScriptClass* start = P::NewClass<RoundStartPayload>(image, "RoundStartPayload", base);
    P::Field(start, "next", c.int32, &RoundStartPayload::next);
    P::Field(start, "pot", c.doubleClass, &RoundStartPayload::pot);
    P::Field(start, "bets", doubles, &RoundStartPayload::bets);
    P::Field(start, "stacks", doubles, &RoundStartPayload::stacks);
    P::Field(start, "names", texts, &RoundStartPayload::names);

    ScriptClass* stacks = P::NewClass<StacksPayload>(image, "StacksPayload", base);
    P::Field(stacks, "names", texts, &StacksPayload::names);
    P::Field(stacks, "stacks", doubles, &StacksPayload::stacks);

    ScriptClass* three = P::NewClass<ThreeCardDealPayload>(image, "ThreeCardDealPayload", base);
    P::Field(three, "callBase", c.doubleClass, &ThreeCardDealPayload::callBase);
    P::Field(three, "raise", c.doubleClass, &ThreeCardDealPayload::raise);
    P::Field(three, "firstValues", ints, &ThreeCardDealPayload::firstValues);
    P::Field(three, "secondValues", ints, &ThreeCardDealPayload::secondValues);
    // The single call adds one numbered field for each element of the cards member; an array of
    // three would give cards1, cards2 and cards3.
    P::CardFields(three, ints, &ThreeCardDealPayload::cards);
    P::Field(three, "stacks", doubles, &ThreeCardDealPayload::stacks);
    P::Field(three, "bets", doubles, &ThreeCardDealPayload::bets);
    P::Field(three, "names", texts, &ThreeCardDealPayload::names);

    ScriptClass* four = P::NewClass<FourCardDealPayload>(image, "FourCardDealPayload", base);
    P::Field(four, "pot", c.doubleClass, &FourCardDealPayload::pot);
    P::Field(four, "firstValues", ints, &FourCardDealPayload::firstValues);
    P::Field(four, "secondValues", ints, &FourCardDealPayload::secondValues);
    P::CardFields(four, ints, &FourCardDealPayload::cards);
    P::Field(four, "names", texts, &FourCardDealPayload::names);

    // With a single field no local is needed: the new class goes straight into Field.
    P::Field(P::NewClass<PotPayload>(image, "PotPayload", base), "amount", c.doubleClass, &PotPayload::amount);

    ScriptClass* action = P::NewClass<ActionPayload>(image, "ActionPayload", base);
    P::Field(action, "next", c.int32, &ActionPayload::next);
    P::Field(action, "actor", c.int32, &ActionPayload::actor);
    P::Field(action, "callBase", c.doubleClass, &ActionPayload::callBase);
    P::Field(action, "raise", c.doubleClass, &ActionPayload::raise);
    P::Field(action, "bets", doubles, &ActionPayload::bets);
    P::Field(action, "stacks", doubles, &ActionPayload::stacks);

    ScriptClass* showdown = P::NewClass<ShowdownPayload>(image, "ShowdownPayload", base);
    P::Field(showdown, "winner", c.int32, &ShowdownPayload::winner);
    P::Field(showdown, "noReveal", c.boolean, &ShowdownPayload::noReveal);
    P::Field(showdown, "pot", c.doubleClass, &ShowdownPayload::pot);
    // Registered as a string although pot is a double, so a reader that wants a number has to
    // parse it.
    P::Field(showdown, "winAmount", c.string, &ShowdownPayload::winAmount);
    P::Field(showdown, "firstValues", ints, &ShowdownPayload::firstValues);
    P::Field(showdown, "secondValues", ints, &ShowdownPayload::secondValues);
    P::CardFields(showdown, ints, &ShowdownPayload::cards);
    P::Field(showdown, "statuses", texts, &ShowdownPayload::statuses);
    P::Field(showdown, "names", texts, &ShowdownPayload::names);

    P::Field(P::NewClass<RoomNoticePayload>(image, "RoomNoticePayload", base), "text", c.string, &RoomNoticePayload::text);
}
} // namespace Game::Room5
