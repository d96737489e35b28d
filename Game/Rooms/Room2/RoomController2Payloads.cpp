/*
 * Describes the second room's reply payload structs to the script runtime, so that their fields
 * can be found by name, type and offset. One registration function first runs the registrations of
 * two other rooms, then adds this room's classes to the content image, all derived from a base
 * class it looks up there. A small template serves the payloads whose members are fixed arrays,
 * giving each element a field of its own.
 */
#include "Game/Rooms/Room2/RoomController2Payloads.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Rooms/Room1/RoomController1Payloads.h"
#include "Game/Rooms/Room5/RoomController5Payloads.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <string>

namespace Game
{
namespace room2payloads
{
// Numbered fields (prefix0, prefix1 …) at their places in a member array.
template<class T, class E, size_t N>
void NumberedFields(ScriptClass* klass, const char* prefix, ScriptClass* type, E (T::*member)[N])
{
    // The count N is deduced from the member, so resizing the array changes the number of fields.
    // With prefix "cards", i = 2 adds "cards2" at the array's offset plus two element sizes.
    // Nothing here ties the script type to E; the caller must pass the one that matches.
    for (size_t i = 0; i < N; ++i)
        ScriptAddField(klass, (prefix + std::to_string(i)).c_str(), ScriptTypeOf(type), kScriptFieldPublic, ScriptFieldOffset(member) + int32_t(i * sizeof(E)));
}
} // namespace room2payloads

void RegisterRoom2PayloadClasses()
{
    namespace P = room2payloads;
    RegisterRoom1PayloadClasses();
    Room5::RegisterPayloadClasses();
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // One class stands for the whole set: once it is in the image, a repeated call adds nothing
    // more here. The two calls above come before this test and so run every time.
    if (ScriptClassFromName(image, "", "ArrangeDealPayload") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Looked up, not created here, so it must already be in the image at this point.
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    ScriptClass* texts = ScriptArrayClassOf(c.string);
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);

    ScriptClass* reset = NewPayloadClass<ArrangeRoundResetPayload>(image, "ArrangeRoundResetPayload", base);
    AddPayloadField(reset, "names", texts, &ArrangeRoundResetPayload::names);
    AddPayloadField(reset, "amounts", doubles, &ArrangeRoundResetPayload::amounts);

    // Each numbered field is itself a list of integers, unlike the "info" fields below, which are
    // single doubles.
    P::NumberedFields(NewPayloadClass<ArrangeDealPayload>(image, "ArrangeDealPayload", base), "cards", ints, &ArrangeDealPayload::cards);

    ScriptClass* revealed = NewPayloadClass<HandsRevealedPayload>(image, "HandsRevealedPayload", base);
    AddPayloadField(revealed, "flags", ints, &HandsRevealedPayload::flags);
    AddPayloadField(revealed, "results", doubles, &HandsRevealedPayload::results);
    AddPayloadField(revealed, "secondResults", doubles, &HandsRevealedPayload::secondResults);
    AddPayloadField(revealed, "marks", texts, &HandsRevealedPayload::marks);
    AddPayloadField(revealed, "rows1", texts, &HandsRevealedPayload::rows1);
    AddPayloadField(revealed, "rows2", texts, &HandsRevealedPayload::rows2);
    AddPayloadField(revealed, "rows3", texts, &HandsRevealedPayload::rows3);

    P::NumberedFields(NewPayloadClass<ArrangeSeatInfoPayload>(image, "ArrangeSeatInfoPayload", base), "info", c.doubleClass, &ArrangeSeatInfoPayload::info);

    ScriptClass* accepted = NewPayloadClass<SideBetAcceptedPayload>(image, "SideBetAcceptedPayload", base);
    AddPayloadField(accepted, "pair", c.int32, &SideBetAcceptedPayload::pair);
    AddPayloadField(accepted, "amount", c.doubleClass, &SideBetAcceptedPayload::amount);

    ScriptClass* offered = NewPayloadClass<SideBetOfferedPayload>(image, "SideBetOfferedPayload", base);
    AddPayloadField(offered, "first", c.int32, &SideBetOfferedPayload::first);
    AddPayloadField(offered, "second", c.int32, &SideBetOfferedPayload::second);
    AddPayloadField(offered, "amount", c.doubleClass, &SideBetOfferedPayload::amount);

    // Mixes a single integer with a list of texts, so the two fields take different script types.
    ScriptClass* round = NewPayloadClass<ArrangeRoundNumberPayload>(image, "ArrangeRoundNumberPayload", base);
    AddPayloadField(round, "round", c.int32, &ArrangeRoundNumberPayload::round);
    AddPayloadField(round, "names", texts, &ArrangeRoundNumberPayload::names);
}
} // namespace Game
