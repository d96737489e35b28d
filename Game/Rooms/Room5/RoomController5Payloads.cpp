/*
 * Describes the fifth room's reply structs to the script runtime: each struct gets a script class,
 * and each of its members a public field that ties a JSON key to a type and a place in the struct.
 * RegisterPayloadClasses does all of it in one pass, after the first room's payload classes, whose
 * registration it triggers itself. The reply handler calls it before each read, so it has to be
 * cheap and harmless when repeated. A struct member, its key and the class named for it must
 * change together, because the field is reached through the offset taken here.
 */
#include "Game/Rooms/Room5/RoomController5Payloads.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Rooms/Room1/RoomController1Payloads.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <string>

namespace Game::Room5
{
namespace room5payloads
{
constexpr const char kNamespace[] = "Room5";

// The numbered card lists: cards1, cards2 … at their places in the member array.
template<class T, size_t N>
void CardFields(ScriptClass* klass, ScriptClass* ints, ScriptRef<ScriptArray> (T::*member)[N])
{
    // Names count from 1 while places count from 0: for i = 2 the field is "cards3" and lies two
    // references past the array's start. N comes from the member's own type, so a struct with
    // three lists gets three fields and one with four gets four.
    for (size_t i = 0; i < N; ++i)
        ScriptAddField(klass, ("cards" + std::to_string(i + 1)).c_str(), ScriptTypeOf(ints), kScriptFieldPublic,
                       ScriptFieldOffset(member) + int32_t(i * sizeof(ScriptRef<ScriptArray>)));
}

// Puts the class in the namespace that the guard in RegisterPayloadClasses searches; registered
// under another one, the classes would not be found and would be registered again.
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
    // The first class registered below stands for the whole set: once it is found, the call
    // returns without adding anything. It has to stay among the classes registered here.
    if (ScriptClassFromName(image, P::kNamespace, "RoundStartPayload") != nullptr)
        return;
    RegisterRoom1PayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The common base is looked up by name after the first room's registration, and every class
    // below is given it.
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    // The element class has to match the type the handler reads with: bets and stacks as double,
    // card codes and hand values as int32, names and statuses as text.
    ScriptClass* texts = ScriptArrayClassOf(c.string);
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);

    ScriptClass* start = P::NewClass<RoundStartPayload>(image, "RoundStartPayload", base);
    AddPayloadField(start, "next", c.int32, &RoundStartPayload::next);
    AddPayloadField(start, "pot", c.doubleClass, &RoundStartPayload::pot);
    AddPayloadField(start, "bets", doubles, &RoundStartPayload::bets);
    AddPayloadField(start, "stacks", doubles, &RoundStartPayload::stacks);
    AddPayloadField(start, "names", texts, &RoundStartPayload::names);

    ScriptClass* stacks = P::NewClass<StacksPayload>(image, "StacksPayload", base);
    AddPayloadField(stacks, "names", texts, &StacksPayload::names);
    AddPayloadField(stacks, "stacks", doubles, &StacksPayload::stacks);

    ScriptClass* three = P::NewClass<ThreeCardDealPayload>(image, "ThreeCardDealPayload", base);
    AddPayloadField(three, "callBase", c.doubleClass, &ThreeCardDealPayload::callBase);
    AddPayloadField(three, "raise", c.doubleClass, &ThreeCardDealPayload::raise);
    AddPayloadField(three, "firstValues", ints, &ThreeCardDealPayload::firstValues);
    AddPayloadField(three, "secondValues", ints, &ThreeCardDealPayload::secondValues);
    P::CardFields(three, ints, &ThreeCardDealPayload::cards);
    AddPayloadField(three, "stacks", doubles, &ThreeCardDealPayload::stacks);
    AddPayloadField(three, "bets", doubles, &ThreeCardDealPayload::bets);
    AddPayloadField(three, "names", texts, &ThreeCardDealPayload::names);

    ScriptClass* four = P::NewClass<FourCardDealPayload>(image, "FourCardDealPayload", base);
    AddPayloadField(four, "pot", c.doubleClass, &FourCardDealPayload::pot);
    AddPayloadField(four, "firstValues", ints, &FourCardDealPayload::firstValues);
    AddPayloadField(four, "secondValues", ints, &FourCardDealPayload::secondValues);
    P::CardFields(four, ints, &FourCardDealPayload::cards);
    AddPayloadField(four, "names", texts, &FourCardDealPayload::names);

    AddPayloadField(P::NewClass<PotPayload>(image, "PotPayload", base), "amount", c.doubleClass, &PotPayload::amount);

    ScriptClass* action = P::NewClass<ActionPayload>(image, "ActionPayload", base);
    AddPayloadField(action, "next", c.int32, &ActionPayload::next);
    AddPayloadField(action, "actor", c.int32, &ActionPayload::actor);
    AddPayloadField(action, "callBase", c.doubleClass, &ActionPayload::callBase);
    AddPayloadField(action, "raise", c.doubleClass, &ActionPayload::raise);
    AddPayloadField(action, "bets", doubles, &ActionPayload::bets);
    AddPayloadField(action, "stacks", doubles, &ActionPayload::stacks);

    ScriptClass* showdown = P::NewClass<ShowdownPayload>(image, "ShowdownPayload", base);
    AddPayloadField(showdown, "winner", c.int32, &ShowdownPayload::winner);
    AddPayloadField(showdown, "noReveal", c.boolean, &ShowdownPayload::noReveal);
    AddPayloadField(showdown, "pot", c.doubleClass, &ShowdownPayload::pot);
    // The win amount is registered as text, not as a number; the Showdown reply parses it itself
    // and raises a format error when it is not one.
    AddPayloadField(showdown, "winAmount", c.string, &ShowdownPayload::winAmount);
    AddPayloadField(showdown, "firstValues", ints, &ShowdownPayload::firstValues);
    AddPayloadField(showdown, "secondValues", ints, &ShowdownPayload::secondValues);
    P::CardFields(showdown, ints, &ShowdownPayload::cards);
    AddPayloadField(showdown, "statuses", texts, &ShowdownPayload::statuses);
    AddPayloadField(showdown, "names", texts, &ShowdownPayload::names);

    AddPayloadField(P::NewClass<RoomNoticePayload>(image, "RoomNoticePayload", base), "text", c.string, &RoomNoticePayload::text);
}
} // namespace Game::Room5
