#include "Game/Lobby/LobbyPayloads.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "ScriptApi/Core/ScriptBinding.h"

namespace Game
{
namespace lobbypayloads
{
// Adds the named fields of one type (all of one class T).
template<class T, class M>
void AddPayloadField(ScriptClass* klass, const char* name, ScriptClass* type, M T::*member)
{
    ScriptAddField(klass, name, ScriptTypeOf(type), kScriptFieldPublic, ScriptFieldOffset(member));
}

template<class T>
ScriptClass* NewPayloadClass(ScriptImage* image, const char* name, ScriptClass* parent)
{
    return OrvexEngine::RegisterScriptClassOf<T>(image, "", name, parent);
}

[[noreturn]] void RaiseListIndex(size_t index)
{
    (void)index;
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().argumentOutOfRangeException,
                                   "Index was out of range. Must be non-negative and less than the size of the collection.", nullptr));
}

ScriptArray* CheckedList(const ScriptRef<ScriptArray>& list, size_t index)
{
    if (!list || index >= ScriptArrayLength(list.Get()))
        RaiseListIndex(index);
    return list.Get();
}
} // namespace lobbypayloads

void RegisterLobbyPayloadClasses()
{
    namespace lp = lobbypayloads;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "JsonRoomList1") != nullptr)
        return;
    RegisterPayloadClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* base = ScriptClassFromName(image, "", "PayloadBase");
    ScriptClass* texts = ScriptArrayClassOf(c.string);
    ScriptClass* ints = ScriptArrayClassOf(c.int32);
    ScriptClass* doubles = ScriptArrayClassOf(c.doubleClass);

    ScriptClass* list1 = lp::NewPayloadClass<JsonRoomList1>(image, "JsonRoomList1", base);
    lp::AddPayloadField(list1, "count", c.int32, &JsonRoomList1::count);
    lp::AddPayloadField(list1, "amountsA", texts, &JsonRoomList1::amountsA);
    lp::AddPayloadField(list1, "amountsB", texts, &JsonRoomList1::amountsB);
    lp::AddPayloadField(list1, "amountsC", texts, &JsonRoomList1::amountsC);
    lp::AddPayloadField(list1, "playersTexts", texts, &JsonRoomList1::playersTexts);
    lp::AddPayloadField(list1, "names", texts, &JsonRoomList1::names);

    ScriptClass* listB = lp::NewPayloadClass<JsonRoomListB>(image, "JsonRoomListB", base);
    lp::AddPayloadField(listB, "count", c.int32, &JsonRoomListB::count);
    lp::AddPayloadField(listB, "players", ints, &JsonRoomListB::players);
    lp::AddPayloadField(listB, "maxPlayers", texts, &JsonRoomListB::maxPlayers);
    lp::AddPayloadField(listB, "amountsA", texts, &JsonRoomListB::amountsA);
    lp::AddPayloadField(listB, "amountsB", texts, &JsonRoomListB::amountsB);
    lp::AddPayloadField(listB, "amountsC", texts, &JsonRoomListB::amountsC);
    lp::AddPayloadField(listB, "names", texts, &JsonRoomListB::names);
    lp::NewPayloadClass<JsonRoomListC>(image, "JsonRoomListC", listB);
    lp::NewPayloadClass<JsonRoomListD>(image, "JsonRoomListD", listB);

    ScriptClass* players = lp::NewPayloadClass<JsonRoomPlayers>(image, "JsonRoomPlayers", base);
    lp::AddPayloadField(players, "playerNames", texts, &JsonRoomPlayers::playerNames);
    lp::AddPayloadField(players, "playerTextsA", texts, &JsonRoomPlayers::playerTextsA);
    lp::AddPayloadField(players, "playerTextsB", texts, &JsonRoomPlayers::playerTextsB);
    lp::AddPayloadField(players, "playerAmounts", doubles, &JsonRoomPlayers::playerAmounts);

    ScriptClass* details1 = lp::NewPayloadClass<JsonRoomDetails1>(image, "JsonRoomDetails1", players);
    lp::AddPayloadField(details1, "valueA", c.doubleClass, &JsonRoomDetails1::valueA);
    lp::AddPayloadField(details1, "valueB", c.doubleClass, &JsonRoomDetails1::valueB);
    lp::AddPayloadField(details1, "valueC", c.doubleClass, &JsonRoomDetails1::valueC);
    lp::AddPayloadField(details1, "valueD", c.doubleClass, &JsonRoomDetails1::valueD);
    lp::AddPayloadField(details1, "amountA", c.doubleClass, &JsonRoomDetails1::amountA);
    lp::AddPayloadField(details1, "amountB", c.doubleClass, &JsonRoomDetails1::amountB);
    lp::AddPayloadField(details1, "amountC", c.doubleClass, &JsonRoomDetails1::amountC);
    lp::AddPayloadField(details1, "markValue", c.int32, &JsonRoomDetails1::markValue);

    ScriptClass* details2 = lp::NewPayloadClass<JsonRoomDetails2>(image, "JsonRoomDetails2", players);
    lp::AddPayloadField(details2, "valueA", c.doubleClass, &JsonRoomDetails2::valueA);
    lp::AddPayloadField(details2, "valueB", c.doubleClass, &JsonRoomDetails2::valueB);
    lp::AddPayloadField(details2, "valueC", c.doubleClass, &JsonRoomDetails2::valueC);
    lp::AddPayloadField(details2, "valueD", c.doubleClass, &JsonRoomDetails2::valueD);
    lp::AddPayloadField(details2, "valueE", c.doubleClass, &JsonRoomDetails2::valueE);
    lp::AddPayloadField(details2, "valueF", c.doubleClass, &JsonRoomDetails2::valueF);
    lp::AddPayloadField(details2, "valueG", c.doubleClass, &JsonRoomDetails2::valueG);
    lp::AddPayloadField(details2, "amountA", c.doubleClass, &JsonRoomDetails2::amountA);
    lp::AddPayloadField(details2, "amountB", c.doubleClass, &JsonRoomDetails2::amountB);
    lp::AddPayloadField(details2, "seatNumber", c.int32, &JsonRoomDetails2::seatNumber);

    ScriptClass* details4 = lp::NewPayloadClass<JsonRoomDetails4>(image, "JsonRoomDetails4", players);
    lp::AddPayloadField(details4, "amountA", c.doubleClass, &JsonRoomDetails4::amountA);
    lp::AddPayloadField(details4, "amountB", c.doubleClass, &JsonRoomDetails4::amountB);
    lp::AddPayloadField(details4, "baseValue", c.doubleClass, &JsonRoomDetails4::baseValue);
    lp::AddPayloadField(details4, "optionFlag", c.boolean, &JsonRoomDetails4::optionFlag);
    double JsonRoomDetails4::*settings[8] = { &JsonRoomDetails4::settingA, &JsonRoomDetails4::settingB, &JsonRoomDetails4::settingC,
                                              &JsonRoomDetails4::settingD, &JsonRoomDetails4::settingE, &JsonRoomDetails4::settingF,
                                              &JsonRoomDetails4::settingG, &JsonRoomDetails4::settingH };
    const char* settingNames[8] = { "settingA", "settingB", "settingC", "settingD", "settingE", "settingF", "settingG", "settingH" };
    for (int i = 0; i < 8; ++i)
        lp::AddPayloadField(details4, settingNames[i], c.doubleClass, settings[i]);
    lp::AddPayloadField(details4, "settingText", c.string, &JsonRoomDetails4::settingText);

    ScriptClass* details5 = lp::NewPayloadClass<JsonRoomDetails5>(image, "JsonRoomDetails5", base);
    lp::AddPayloadField(details5, "playerNames", texts, &JsonRoomDetails5::playerNames);
    lp::AddPayloadField(details5, "playerTextsA", texts, &JsonRoomDetails5::playerTextsA);
    lp::AddPayloadField(details5, "playerTextsB", texts, &JsonRoomDetails5::playerTextsB);
    lp::AddPayloadField(details5, "playerAmountTexts", texts, &JsonRoomDetails5::playerAmountTexts);
    lp::AddPayloadField(details5, "amountA", c.doubleClass, &JsonRoomDetails5::amountA);
    lp::AddPayloadField(details5, "amountB", c.doubleClass, &JsonRoomDetails5::amountB);
    lp::AddPayloadField(details5, "extraAmount", c.doubleClass, &JsonRoomDetails5::extraAmount);
    lp::AddPayloadField(details5, "settingList", texts, &JsonRoomDetails5::settingList);

    ScriptClass* details7 = lp::NewPayloadClass<JsonRoomDetails7>(image, "JsonRoomDetails7", players);
    double JsonRoomDetails7::*values[9] = { &JsonRoomDetails7::valueA, &JsonRoomDetails7::valueB, &JsonRoomDetails7::valueC,
                                            &JsonRoomDetails7::valueD, &JsonRoomDetails7::valueE, &JsonRoomDetails7::valueF,
                                            &JsonRoomDetails7::valueG, &JsonRoomDetails7::valueH, &JsonRoomDetails7::valueI };
    const char* valueNames[9] = { "valueA", "valueB", "valueC", "valueD", "valueE", "valueF", "valueG", "valueH", "valueI" };
    for (int i = 0; i < 9; ++i)
        lp::AddPayloadField(details7, valueNames[i], c.doubleClass, values[i]);
    lp::AddPayloadField(details7, "amountA", c.doubleClass, &JsonRoomDetails7::amountA);
    lp::AddPayloadField(details7, "amountB", c.doubleClass, &JsonRoomDetails7::amountB);

    ScriptClass* jackpot = lp::NewPayloadClass<JsonJackpotReply>(image, "JsonJackpotReply", base);
    lp::AddPayloadField(jackpot, "jackpot", c.string, &JsonJackpotReply::jackpot);

    ScriptClass* balance = lp::NewPayloadClass<JsonBalanceReply>(image, "JsonBalanceReply", base);
    lp::AddPayloadField(balance, "amount", c.string, &JsonBalanceReply::amount);
    lp::AddPayloadField(balance, "accountValueA", c.doubleClass, &JsonBalanceReply::accountValueA);
    lp::AddPayloadField(balance, "accountValueB", c.doubleClass, &JsonBalanceReply::accountValueB);
    lp::AddPayloadField(balance, "accountValueC", c.doubleClass, &JsonBalanceReply::accountValueC);
    lp::AddPayloadField(balance, "infoPairs", texts, &JsonBalanceReply::infoPairs);
}

ScriptClass* LobbyPayloadClass(const char* name)
{
    RegisterLobbyPayloadClasses();
    return ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", name);
}

ScriptRef<ScriptObject> ReadLobbyPayloadObject(const std::string& json, const char* className)
{
    ScriptRef<ScriptObject> object = PayloadReader::FromJson(json, LobbyPayloadClass(className));
    if (!object)
        RaiseSerializationError(std::string("the reply does not read as ") + className);
    return object;
}

size_t PayloadListLength(const ScriptRef<ScriptArray>& list) { return list ? ScriptArrayLength(list.Get()) : 0; }

std::string PayloadText(const ScriptRef<ScriptArray>& list, size_t index)
{
    ScriptObject* text = lobbypayloads::CheckedList(list, index)->At<ScriptObject*>(index);
    return text != nullptr ? ScriptStringToUtf8(static_cast<ScriptString*>(text)) : std::string();
}

int32_t PayloadInt(const ScriptRef<ScriptArray>& list, size_t index) { return lobbypayloads::CheckedList(list, index)->At<int32_t>(index); }

double PayloadDouble(const ScriptRef<ScriptArray>& list, size_t index) { return lobbypayloads::CheckedList(list, index)->At<double>(index); }

std::vector<std::string> PayloadTexts(const ScriptRef<ScriptArray>& list)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < PayloadListLength(list); ++i)
        texts.push_back(PayloadText(list, i));
    return texts;
}
} // namespace Game
