/*
 * Describes the lobby's JSON replies to the script runtime as payload classes and reads reply
 * texts into objects of them. A read looks its class up by name, which registers the whole set on
 * first use, and then lets PayloadReader fill the fields. The callers take list entries out
 * through the small accessors at the end, which share one bounds check. A missing list counts as
 * empty, and an index past the end raises a script exception instead of reading beyond the array.
 */
#include "Game/Lobby/LobbyPayloads.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace Game
{
namespace lobbypayloads
{
// Raises the script runtime's own out-of-range exception with a fixed message, so the index does
// not appear in it. As the function never returns, CheckedList can go on to its return without
// another branch.
[[noreturn]] void RaiseListIndex(size_t index)
{
    (void)index;
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentOutOfRangeException,
                                   "Index was out of range. Must be non-negative and less than the size of the collection.", nullptr));
}

// The one bounds check behind the text, int and double accessors. A null list fails for every
// index, 0 included, and a negative index converted to size_t is huge and fails too. The element
// type is not checked, so the caller has to read with the type the list was registered with.
ScriptArray* CheckedList(const ScriptRef<ScriptArray>& list, size_t index)
{
    if (!list || index >= ScriptArrayLength(list.Get()))
        RaiseListIndex(index);
    return list.Get();
}
} // namespace lobbypayloads

// Can be called any number of times; only the first call registers. The order inside matters,
// since a parent class has to exist before it is passed to the classes derived from it.
void RegisterLobbyPayloadClasses()
{
    namespace lp = lobbypayloads;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The first class registered below serves as the mark that the set is there. If another class
    // is moved in front of it, this name still has to be one that is registered on every run.
    if (ScriptClassFromName(image, "", "JsonRoomList1") != nullptr)
        return;
    // Has to run before PayloadBase is looked up, because every class below has it as parent,
    // directly or through another class.
    RegisterPayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    // The element class fixes how entries are read later: texts are object references, while the
    // int and double arrays hold plain values.
    ScriptClass* texts = ScriptArrayClassOf(c.string);
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);

    ScriptClass* list1 = NewPayloadClass<JsonRoomList1>(image, "JsonRoomList1", base);
    // The name given here is the key in the JSON reply, and the member pointer says where its
    // value goes. Renaming the C++ member alone changes nothing for the reply; changing the string
    // does.
    AddPayloadField(list1, "count", c.int32, &JsonRoomList1::count);
    AddPayloadField(list1, "amountsA", texts, &JsonRoomList1::amountsA);
    AddPayloadField(list1, "amountsB", texts, &JsonRoomList1::amountsB);
    AddPayloadField(list1, "amountsC", texts, &JsonRoomList1::amountsC);
    // Kind 1's list sends its player counts as texts such as "-2", whereas JsonRoomListB has them
    // as an int array.
    AddPayloadField(list1, "playersTexts", texts, &JsonRoomList1::playersTexts);
    AddPayloadField(list1, "names", texts, &JsonRoomList1::names);

    ScriptClass* listB = NewPayloadClass<JsonRoomListB>(image, "JsonRoomListB", base);
    AddPayloadField(listB, "count", c.int32, &JsonRoomListB::count);
    AddPayloadField(listB, "players", ints, &JsonRoomListB::players);
    AddPayloadField(listB, "maxPlayers", texts, &JsonRoomListB::maxPlayers);
    AddPayloadField(listB, "amountsA", texts, &JsonRoomListB::amountsA);
    AddPayloadField(listB, "amountsB", texts, &JsonRoomListB::amountsB);
    AddPayloadField(listB, "amountsC", texts, &JsonRoomListB::amountsC);
    AddPayloadField(listB, "names", texts, &JsonRoomListB::names);
    // The C and D lists add no fields of their own. They inherit those of JsonRoomListB, so a
    // field added there is read for all three.
    NewPayloadClass<JsonRoomListC>(image, "JsonRoomListC", listB);
    NewPayloadClass<JsonRoomListD>(image, "JsonRoomListD", listB);

    // Parent of the details classes that carry players. Its four lists are parallel, with one
    // entry per seat in each.
    ScriptClass* players = NewPayloadClass<JsonRoomPlayers>(image, "JsonRoomPlayers", base);
    AddPayloadField(players, "playerNames", texts, &JsonRoomPlayers::playerNames);
    AddPayloadField(players, "playerTextsA", texts, &JsonRoomPlayers::playerTextsA);
    AddPayloadField(players, "playerTextsB", texts, &JsonRoomPlayers::playerTextsB);
    AddPayloadField(players, "playerAmounts", doubles, &JsonRoomPlayers::playerAmounts);

    ScriptClass* details1 = NewPayloadClass<JsonRoomDetails1>(image, "JsonRoomDetails1", players);
    AddPayloadField(details1, "valueA", c.doubleClass, &JsonRoomDetails1::valueA);
    AddPayloadField(details1, "valueB", c.doubleClass, &JsonRoomDetails1::valueB);
    AddPayloadField(details1, "valueC", c.doubleClass, &JsonRoomDetails1::valueC);
    AddPayloadField(details1, "valueD", c.doubleClass, &JsonRoomDetails1::valueD);
    AddPayloadField(details1, "amountA", c.doubleClass, &JsonRoomDetails1::amountA);
    AddPayloadField(details1, "amountB", c.doubleClass, &JsonRoomDetails1::amountB);
    AddPayloadField(details1, "amountC", c.doubleClass, &JsonRoomDetails1::amountC);
    AddPayloadField(details1, "markValue", c.int32, &JsonRoomDetails1::markValue);

    // Has three more values than JsonRoomDetails1 and the seat number, but neither amountC nor
    // markValue.
    ScriptClass* details2 = NewPayloadClass<JsonRoomDetails2>(image, "JsonRoomDetails2", players);
    AddPayloadField(details2, "valueA", c.doubleClass, &JsonRoomDetails2::valueA);
    AddPayloadField(details2, "valueB", c.doubleClass, &JsonRoomDetails2::valueB);
    AddPayloadField(details2, "valueC", c.doubleClass, &JsonRoomDetails2::valueC);
    AddPayloadField(details2, "valueD", c.doubleClass, &JsonRoomDetails2::valueD);
    AddPayloadField(details2, "valueE", c.doubleClass, &JsonRoomDetails2::valueE);
    AddPayloadField(details2, "valueF", c.doubleClass, &JsonRoomDetails2::valueF);
    AddPayloadField(details2, "valueG", c.doubleClass, &JsonRoomDetails2::valueG);
    AddPayloadField(details2, "amountA", c.doubleClass, &JsonRoomDetails2::amountA);
    AddPayloadField(details2, "amountB", c.doubleClass, &JsonRoomDetails2::amountB);
    AddPayloadField(details2, "seatNumber", c.int32, &JsonRoomDetails2::seatNumber);

    ScriptClass* details4 = NewPayloadClass<JsonRoomDetails4>(image, "JsonRoomDetails4", players);
    AddPayloadField(details4, "amountA", c.doubleClass, &JsonRoomDetails4::amountA);
    AddPayloadField(details4, "amountB", c.doubleClass, &JsonRoomDetails4::amountB);
    AddPayloadField(details4, "baseValue", c.doubleClass, &JsonRoomDetails4::baseValue);
    AddPayloadField(details4, "optionFlag", c.boolean, &JsonRoomDetails4::optionFlag);
    // The member pointers and the names are paired by index, so both arrays must keep the same
    // order: entry 7 is settingH in each. A new setting needs an entry in both and a larger loop
    // bound.
    double JsonRoomDetails4::*settings[8] = { &JsonRoomDetails4::settingA, &JsonRoomDetails4::settingB, &JsonRoomDetails4::settingC,
                                              &JsonRoomDetails4::settingD, &JsonRoomDetails4::settingE, &JsonRoomDetails4::settingF,
                                              &JsonRoomDetails4::settingG, &JsonRoomDetails4::settingH };
    const char* settingNames[8] = { "settingA", "settingB", "settingC", "settingD", "settingE", "settingF", "settingG", "settingH" };
    for (int i = 0; i < 8; ++i)
        AddPayloadField(details4, settingNames[i], c.doubleClass, settings[i]);
    AddPayloadField(details4, "settingText", c.string, &JsonRoomDetails4::settingText);

    // Derives from the base and not from JsonRoomPlayers, because its player amounts are texts
    // such as "1,000" in playerAmountTexts. The other three player lists are therefore repeated
    // here, and the object cannot be handled as a JsonRoomPlayers.
    ScriptClass* details5 = NewPayloadClass<JsonRoomDetails5>(image, "JsonRoomDetails5", base);
    AddPayloadField(details5, "playerNames", texts, &JsonRoomDetails5::playerNames);
    AddPayloadField(details5, "playerTextsA", texts, &JsonRoomDetails5::playerTextsA);
    AddPayloadField(details5, "playerTextsB", texts, &JsonRoomDetails5::playerTextsB);
    AddPayloadField(details5, "playerAmountTexts", texts, &JsonRoomDetails5::playerAmountTexts);
    AddPayloadField(details5, "amountA", c.doubleClass, &JsonRoomDetails5::amountA);
    AddPayloadField(details5, "amountB", c.doubleClass, &JsonRoomDetails5::amountB);
    AddPayloadField(details5, "extraAmount", c.doubleClass, &JsonRoomDetails5::extraAmount);
    AddPayloadField(details5, "settingList", texts, &JsonRoomDetails5::settingList);

    ScriptClass* details7 = NewPayloadClass<JsonRoomDetails7>(image, "JsonRoomDetails7", players);
    // Paired by index with the names below, in the same way as the settings of JsonRoomDetails4;
    // the last entry, 8, is valueI.
    double JsonRoomDetails7::*values[9] = { &JsonRoomDetails7::valueA, &JsonRoomDetails7::valueB, &JsonRoomDetails7::valueC,
                                            &JsonRoomDetails7::valueD, &JsonRoomDetails7::valueE, &JsonRoomDetails7::valueF,
                                            &JsonRoomDetails7::valueG, &JsonRoomDetails7::valueH, &JsonRoomDetails7::valueI };
    const char* valueNames[9] = { "valueA", "valueB", "valueC", "valueD", "valueE", "valueF", "valueG", "valueH", "valueI" };
    for (int i = 0; i < 9; ++i)
        AddPayloadField(details7, valueNames[i], c.doubleClass, values[i]);
    AddPayloadField(details7, "amountA", c.doubleClass, &JsonRoomDetails7::amountA);
    AddPayloadField(details7, "amountB", c.doubleClass, &JsonRoomDetails7::amountB);

    ScriptClass* jackpot = NewPayloadClass<JsonJackpotReply>(image, "JsonJackpotReply", base);
    // Kept as text because the reply writes it with group separators, as in "12,500". Turning it
    // into a number is left to the reader of the field.
    AddPayloadField(jackpot, "jackpot", c.string, &JsonJackpotReply::jackpot);

    ScriptClass* balance = NewPayloadClass<JsonBalanceReply>(image, "JsonBalanceReply", base);
    AddPayloadField(balance, "amount", c.string, &JsonBalanceReply::amount);
    AddPayloadField(balance, "accountValueA", c.doubleClass, &JsonBalanceReply::accountValueA);
    AddPayloadField(balance, "accountValueB", c.doubleClass, &JsonBalanceReply::accountValueB);
    AddPayloadField(balance, "accountValueC", c.doubleClass, &JsonBalanceReply::accountValueC);
    AddPayloadField(balance, "infoPairs", texts, &JsonBalanceReply::infoPairs);
}

// Registers on demand, so no caller has to set the classes up before its first read.
ScriptClass* LobbyPayloadClass(const char* name)
{
    RegisterLobbyPayloadClasses();
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", name);
}

// Reads a reply into the named class. A null result from the reader is turned into a serialization
// error that names the class, so the callers need no null check of their own.
ScriptRef<ScriptObject> ReadLobbyPayloadObject(const std::string& json, const char* className)
{
    ScriptRef<ScriptObject> object = PayloadReader::FromJson(json, LobbyPayloadClass(className));
    if (!object)
        RaiseSerializationError(std::string("the reply does not read as ") + className);
    return object;
}

size_t PayloadListLength(const ScriptRef<ScriptArray>& list) { return list ? ScriptArrayLength(list.Get()) : 0; }

// A null entry in the list reads as an empty string, but an index past the end still raises. The
// cast is unchecked, so this must only be used on a list of texts.
std::string PayloadText(const ScriptRef<ScriptArray>& list, size_t index)
{
    ScriptObject* text = lobbypayloads::CheckedList(list, index)->At<ScriptObject*>(index);
    return text != nullptr ? ScriptStringToUtf8(static_cast<ScriptString*>(text)) : std::string();
}

int32_t PayloadInt(const ScriptRef<ScriptArray>& list, size_t index) { return lobbypayloads::CheckedList(list, index)->At<int32_t>(index); }

double PayloadDouble(const ScriptRef<ScriptArray>& list, size_t index) { return lobbypayloads::CheckedList(list, index)->At<double>(index); }

// Copies the list entry by entry and keeps the positions: a null entry becomes "" and is not
// skipped, so ["x", null, "y"] gives three texts. A null list gives an empty vector and raises
// nothing.
std::vector<std::string> PayloadTexts(const ScriptRef<ScriptArray>& list)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < PayloadListLength(list); ++i)
        texts.push_back(PayloadText(list, i));
    return texts;
}
} // namespace Game
