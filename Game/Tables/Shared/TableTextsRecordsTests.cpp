// The table texts' records: the request's command and kind with no parameters, and the reply's
// reading order of its five keys, a missing key, a value of another kind and no data object.
#include "Game/Tables/Shared/TableTextsRecords.h"

#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "ServerClient/Data/ServerErrors.h"

#include <gtest/gtest.h>

namespace tabletextsrecordstests
{
namespace T = Game::TableTexts;

TEST(TableTextsRecords, TheRequestNamesItsCommandWithKindZeroAndWritesNothing)
{
    Game::TableTextsRequest request;
    EXPECT_EQ(std::any_cast<std::string>(request.GetCommand()), T::kCommand);
    EXPECT_EQ(request.GetKind(), 0);
    TypedObjectRef data = TypedObject::NewInstance();
    request.Write(*data);
    EXPECT_TRUE(data->Entries().empty());
}

TEST(TableTextsRecords, TheReplyReadsItsKeysIntoTheTextsInItsOrder)
{
    TypedObjectRef data = TypedObject::NewInstance();
    for (int k = 0; k < 5; ++k)
        data->PutText(T::kKeys[k], std::string("v") + std::to_string(k + 1));
    Game::TableTextsReply reply(7);
    reply.Parse(data.get());
    EXPECT_EQ(reply.GetValue(), 7);
    // The third key fills t4, the fourth t5, the fifth t3.
    EXPECT_EQ(reply.t1.value_or(""), "v1");
    EXPECT_EQ(reply.t2.value_or(""), "v2");
    EXPECT_EQ(reply.t3.value_or(""), "v5");
    EXPECT_EQ(reply.t4.value_or(""), "v3");
    EXPECT_EQ(reply.t5.value_or(""), "v4");

    TypedObjectRef partial = TypedObject::NewInstance();
    partial->PutText(T::kKeys[4], std::string("only"));
    Game::TableTextsReply missing(1);
    missing.Parse(partial.get());
    EXPECT_FALSE(missing.t1.has_value());
    EXPECT_FALSE(missing.t4.has_value());
    EXPECT_EQ(missing.t3.value_or(""), "only");
}

TEST(TableTextsRecords, TheReplyRefusesAValueOfAnotherKindAndNoObject)
{
    TypedObjectRef data = TypedObject::NewInstance();
    data->PutInt(T::kKeys[1], 5);
    Game::TableTextsReply reply(1);
    EXPECT_THROW(reply.Parse(data.get()), InvalidCastError);
    EXPECT_EQ(bindingstest::Catch([&] { reply.Parse(nullptr); }).className, "System.NullReferenceException");
}
} // namespace tabletextsrecordstests
