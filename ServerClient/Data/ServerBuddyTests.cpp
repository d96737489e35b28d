/*
 * Checks buddy decoding, the buddy manager's table and own variables, the parts of an invitation,
 * and how match expressions are chained, converted and printed. BuddyWire supplies buddy arrays
 * cut at different lengths, so the required and optional elements can be tested apart. The manager
 * tests run as sequences in which each step relies on the state left by the one before, so their
 * order matters. The expression tests compare both the array that is sent and its text form.
 */
#include "ServerClient/Data/ServerBuddy.h"

#include "ServerClient/Data/MatchExpression.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerInvitation.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <gtest/gtest.h>

namespace
{
TypedArrayRef BuddyWire(int elements)
{
    auto array = TypedArray::NewInstance();
    array->AddInt(8);
    array->AddText("carol");
    array->AddBool(true);
    // Length 3 omits the required variable list, 4 is the shortest valid form, and 5 adds the
    // provisional flag. The two variables differ in their "$" prefix, which decides whether
    // clearing keeps them.
    if (elements > 3)
    {
        auto variables = TypedArray::NewInstance();
        variables->AddArray(BuddyVariable("$age", int32_t{ 30 }).ToTypedArray());
        variables->AddArray(BuddyVariable("mood", std::string("happy")).ToTypedArray());
        array->AddArray(variables);
    }
    if (elements > 4)
        array->AddBool(true);
    return array;
}
}

TEST(ServerBuddy, FromTypedArray)
{
    ServerBuddyRef four = ServerBuddy::FromTypedArray(*BuddyWire(4));
    EXPECT_EQ(8, four->Id());
    EXPECT_EQ("carol", four->Name());
    EXPECT_TRUE(four->BlockFlag());
    // With 4 elements there is no provisional flag, and the default is false.
    EXPECT_FALSE(four->IsProvisional());
    EXPECT_EQ(2u, four->VariableList().size());
    EXPECT_TRUE(ServerBuddy::FromTypedArray(*BuddyWire(5))->IsProvisional());
    EXPECT_THROW(ServerBuddy::FromTypedArray(*BuddyWire(3)), NullValueError);
}

TEST(ServerBuddy, TransientVariablesAreCleared)
{
    ServerBuddyRef buddy = ServerBuddy::FromTypedArray(*BuddyWire(4));
    // An empty name has no first character to compare with the prefix, so it must count as
    // transient.
    buddy->SetVariable(std::make_shared<BuddyVariable>("", int32_t{ 1 }));
    buddy->SetVariable(std::make_shared<BuddyVariable>("$kept", std::monostate{}));
    EXPECT_EQ(4u, buddy->VariableList().size()); // a Null variable is stored, not removed
    buddy->ClearTransientVariables();
    std::vector<std::string> names;
    for (const auto& v : buddy->VariableList())
        names.push_back(v->Name());
    // Of "", "$age", "$kept" and "mood", only the two prefixed names remain, in the map's name
    // order. "$kept" shows that the name decides, not the value.
    EXPECT_EQ((std::vector<std::string>{ "$age", "$kept" }), names);
    EXPECT_TRUE(buddy->RemoveVariable("$age"));
    // The second removal finds nothing and reports that without raising.
    EXPECT_FALSE(buddy->RemoveVariable("$age"));
}

TEST(BuddyManager, TableOperations)
{
    BuddyManager manager;
    auto carol = std::make_shared<ServerBuddy>(8, "carol", false, false);
    manager.AddBuddy(carol);
    // The name makes the duplicate even though the id is 9; the next line shows that the buddy
    // with id 8 was not replaced.
    EXPECT_THROW(manager.AddBuddy(std::make_shared<ServerBuddy>(9, "carol", false, false)), DuplicateKeyError);
    EXPECT_EQ(8, manager.GetBuddyByName("carol")->Id());
    EXPECT_EQ(carol, manager.GetBuddyById(8));
    EXPECT_EQ(nullptr, manager.GetBuddyById(-1));
    EXPECT_EQ(nullptr, manager.GetBuddyById(9));
    EXPECT_TRUE(manager.ContainsBuddy("carol"));
    EXPECT_EQ(nullptr, manager.RemoveBuddyByName("dave"));
    EXPECT_EQ(carol, manager.RemoveBuddyByName("carol"));
    EXPECT_TRUE(manager.BuddyList().empty());

    manager.AddBuddy(carol);
    manager.SetMyVariable(std::make_shared<BuddyVariable>("x", int32_t{ 1 }));
    manager.SetInited(true);
    manager.SetBuddyStates(std::vector<std::string>{ "Available", "Away" });
    // Clearing touches the buddies alone: the own variable, the initialised flag and the two
    // states set above must survive.
    manager.ClearAll();
    EXPECT_TRUE(manager.BuddyList().empty());
    EXPECT_EQ(1u, manager.MyVariables().size());
    EXPECT_TRUE(manager.Inited());
    EXPECT_EQ(2u, manager.BuddyStates()->size());
}

TEST(BuddyManager, OnlineStateFollowsTheReservedVariable)
{
    BuddyManager manager;
    // Before initialisation the answer is false; afterwards a missing variable means online, so
    // the flag alone changes the result here.
    EXPECT_FALSE(manager.MyOnlineState());
    manager.SetInited(true);
    EXPECT_TRUE(manager.MyOnlineState());
    manager.SetMyOnlineState(false);
    EXPECT_FALSE(manager.MyOnlineState());
    // The online state is an ordinary own variable of kind Bool, so it can also be set through
    // SetMyVariables, as done below.
    BuddyVariableRef state = manager.GetMyVariable(ReservedBuddyVariableNames[0]);
    ASSERT_TRUE(state);
    EXPECT_EQ(static_cast<int32_t>(VariableKind::Bool), state->Kind());
    manager.SetMyVariables({ std::make_shared<BuddyVariable>(ReservedBuddyVariableNames[0], true) });
    EXPECT_TRUE(manager.MyOnlineState());
    // Own variables of kind Null are stored, not removed.
    manager.SetMyVariable(std::make_shared<BuddyVariable>("n", std::monostate{}));
    EXPECT_TRUE(manager.GetMyVariable("n"));
}

TEST(ServerInvitation, KeepsItsParts)
{
    auto inviter = std::make_shared<ServerUser>(1, "a");
    auto invitee = std::make_shared<ServerUser>(2, "b");
    auto parameters = TypedObject::NewInstance();
    ServerInvitation invitation(inviter, invitee, 30, parameters);
    invitation.SetId(77);
    EXPECT_EQ(77, invitation.Id());
    EXPECT_EQ(inviter, invitation.Inviter());
    // The invitation hands back the very objects it was given, so these checks compare pointers,
    // not contents.
    EXPECT_EQ(invitee, invitation.Invitee());
    EXPECT_EQ(30, invitation.SecondsToAnswer());
    EXPECT_EQ(parameters, invitation.Parameters());
}

TEST(MatchExpression, ChainArrayIsTheSameFromAnyMember)
{
    MatchExpressionRef first = MatchExpression::Create("rank", MatchConditions::NumberGreater, int32_t{ 5 });
    // Append returns the new node, not the start of the chain, so the next Append has to be called
    // on second to keep the order.
    MatchExpressionRef second = first->Append(ExpressionJoin::First, "country", MatchConditions::TextEquals, std::string("NL"));
    MatchExpressionRef third = second->Append(ExpressionJoin::Second, "vip", MatchConditions::BoolEquals, true);
    EXPECT_TRUE(first->HasNext());
    EXPECT_FALSE(third->HasNext());
    EXPECT_EQ(first, third->Root());

    std::string text = first->ToText();
    // Any node can stand for the whole chain: the array and the text start from the root whichever
    // member is asked.
    for (const MatchExpressionRef& member : { first, second, third })
    {
        TypedArrayRef chain = member->ToTypedArray();
        ASSERT_EQ(3, chain->Size());
        TypedArrayRef head = chain->GetArray(0);
        ASSERT_EQ(5, head->Size());
        // The join is stored on the later of two nodes, so the head has none and its element 0 is
        // null, while node 1 carries First's id there.
        EXPECT_TRUE(head->IsNull(0));
        EXPECT_EQ("rank", head->GetText(1));
        EXPECT_EQ(1, head->GetByte(2));
        EXPECT_EQ(">", head->GetText(3));
        // The condition was given the integer 5, but a number condition sends a double.
        EXPECT_EQ(5.0, head->GetDouble(4));
        EXPECT_EQ(ExpressionJoin::First.Id(), chain->GetArray(1)->GetText(0));
        EXPECT_EQ("NL", chain->GetArray(1)->GetText(4));
        EXPECT_TRUE(chain->GetArray(2)->GetBool(4));
        EXPECT_EQ(text, member->ToText());
    }
    // Nodes are printed in chain order, each in its own brackets, with text values quoted and no
    // brackets added around joined pairs.
    EXPECT_EQ("(rank > 5) && (country == \"NL\") || (vip == true)", text);
}

TEST(MatchExpression, ValuesConvertByConditionKind)
{
    struct Case
    {
        const char* name;
        // The condition, not the type of the given value, decides the kind that is sent.
        MatchCondition condition;
        AnyValue value;
        TypedValueKind sentKind;
        std::string sentText; // ValueToText of what is sent
    };
    // Each row pairs a condition with a value of another type. For instance the int 5 under a
    // number condition goes out as a Double that prints as "5", and the int 0 under a bool
    // condition goes out as false.
    const Case cases[] = {
        { "number from int", MatchConditions::NumberEquals, int32_t{ 5 }, TypedValueKind::Double, "5" },
        { "number from text", MatchConditions::NumberLess, std::string("2.5"), TypedValueKind::Double, "2.5" },
        { "text from int", MatchConditions::TextEquals, int32_t{ 5 }, TypedValueKind::Text, "5" },
        { "bool from text", MatchConditions::BoolEquals, std::string("True"), TypedValueKind::Bool, "true" },
        { "bool from int", MatchConditions::BoolNotEquals, int32_t{ 0 }, TypedValueKind::Bool, "false" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TypedArrayRef node = MatchExpression::Create("v", c.condition, c.value)->NodeToTypedArray();
        // Element 4 of a node is its value; checking the kind as well as the text tells a Double 5
        // from the text "5", which print alike.
        EXPECT_EQ(static_cast<int32_t>(c.sentKind), node->GetValueAt(4).Kind());
        EXPECT_EQ(c.sentText, ValueToText(node->GetElementAt(4)));
    }
    // Text that is not a number cannot be converted for a number condition and raises instead of
    // being sent as text.
    EXPECT_THROW(MatchExpression::Create("v", MatchConditions::NumberEquals, std::string("many"))->NodeToTypedArray(),
                 FormatError);
}
