// Game requests, the put helpers and ReadNumber: the shared empty parameter object, chaining,
// and the tolerant numeric read with its one warning.
#include "Game/Network/GameRequest.h"

#include "Game/Testing/GameTestSupport.h"
#include "ServerClient/Data/TypedObject.h"

#include <gtest/gtest.h>

using namespace Game;
using namespace gametest;

TEST(GameRequest, RequestsWithoutParametersShareOneEmptyObjectThatRefusesPuts)
{
    GameScope scope;
    auto a = GameRequest::Create(std::string("a"));
    auto b = GameRequest::Create(std::string("b"), nullptr);
    EXPECT_EQ(a->Parameters, b->Parameters);
    EXPECT_FALSE(a->RoomId.has_value());
    EXPECT_FALSE(a->UseDatagram);
    auto raised = bindingstest::Catch([&] { RequestParameters::WithInt(a->Parameters.get(), "k", 1); });
    EXPECT_EQ(raised.className, "System.InvalidOperationException");
    EXPECT_EQ(GameRequest::SharedEmptyParameters()->Size(), 0);
    EXPECT_TRUE(GameRequest::Create(std::nullopt)->InRoom(0).RoomId.has_value()) << "room 0 is a room";
}

TEST(GameRequest, PutHelpersChainAndReplace)
{
    GameScope scope;
    TypedObjectRef target = TypedObject::NewInstance();
    TypedObject& same = RequestParameters::WithInt(&RequestParameters::WithBool(target.get(), "k", true), "k", 5);
    EXPECT_EQ(&same, target.get());
    ASSERT_EQ(target->Size(), 1);
    EXPECT_EQ(target->GetValue("k").Kind(), int32_t(TypedValueKind::Int));
    EXPECT_EQ(target->GetInt("k"), 5);
    RequestParameters::WithLongText(target.get(), "t", std::string("long"));
    EXPECT_EQ(target->GetValue("t").Kind(), int32_t(TypedValueKind::LongText));
    auto raised = bindingstest::Catch([] { RequestParameters::WithBool(nullptr, "k", true); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
}

TEST(GameRequest, ReadNumberOfEachStoredKind)
{
    GameScope scope;
    TypedObjectRef source = TypedObject::NewInstance();
    source->PutInt("int", 7);
    source->PutText("half", std::string("2.5"));
    source->PutText("word", std::string("abc"));
    source->PutBool("flag", true);
    source->PutByte("byte", 200);
    source->PutLong("long", -9);
    source->PutFloat("float", 0.25f);
    source->PutText("none", std::nullopt);
    struct Case
    {
        const char* key;
        double expected;
        size_t warnings;
    } cases[] = {
        { "int", 7.0, 0 },   { "half", 2.5, 0 }, { "word", 0.0, 1 }, { "flag", 0.0, 0 }, { "missing", 0.0, 0 },
        { "byte", 200.0, 0 }, { "long", -9.0, 0 },   { "float", 0.25, 0 }, { "none", 0.0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        LogCapture log;
        EXPECT_EQ(RequestParameters::ReadNumber(std::any(source), c.key), c.expected);
        EXPECT_EQ(log.Count("RequestParameters.ReadNumber"), c.warnings);
    }
}

TEST(GameRequest, ReadNumberRefusesWhatIsNoTypedObject)
{
    GameScope scope;
    EXPECT_EQ(bindingstest::Catch([] { RequestParameters::ReadNumber(std::any(), "k"); }).className, "System.NullReferenceException");
    EXPECT_EQ(bindingstest::Catch([] { RequestParameters::ReadNumber(std::any(std::string("x")), "k"); }).className, "System.InvalidCastException");
    auto json = TypedObject::FromJson("{\"n\": 3}");
    EXPECT_EQ(RequestParameters::ReadNumber(std::any(json), "n"), 3.0);
}

// The enumeration read takes ReadNumber's value toward zero; a value no int32 holds is the
// overflow error, never a wrapped or saturated code.
TEST(GameRequest, EnumFromValueTruncatesAndRefusesWhatNoInt32Holds)
{
    GameScope scope;
    TypedObjectRef source = TypedObject::NewInstance();
    source->PutInt("int", 501);
    source->PutDouble("up", 2.9);
    source->PutDouble("down", -2.9);
    source->PutText("text", std::string(" 12 "));
    source->PutText("word", std::string("abc"));
    source->PutDouble("big", 3e9);
    source->PutDouble("low", -2147483649.0);
    source->PutDouble("edge", 2147483647.0);
    struct Case
    {
        const char* key;
        int32_t expected;
        bool overflows;
    } cases[] = {
        { "int", 501, false }, { "up", 2, false },    { "down", -2, false }, { "text", 12, false },         { "word", 0, false },
        { "missing", 0, false }, { "big", 0, true }, { "low", 0, true },    { "edge", 2147483647, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        int32_t value = -1;
        auto raised = bindingstest::Catch([&] { value = RequestParameters::EnumFromValue(source.get(), c.key); });
        if (c.overflows)
        {
            EXPECT_EQ(raised.className, "System.OverflowException");
            continue;
        }
        EXPECT_TRUE(raised.className.empty()) << raised.className;
        EXPECT_EQ(value, c.expected);
    }
}
