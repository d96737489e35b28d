/*
 * Exercises LoadTable and DeepCopy on small types made for the purpose. The table tests load an
 * EntryTable from texts held by the fixture, then read the result back through Localization's
 * registry and current-table slot; both are static and outlive a test, so the fixture clears them
 * before and after. The copy tests build graphs of CopyNode objects, whose script classes register
 * their fields by offset, so a class's registrations decide which fields a copy has to follow.
 * Each test opens a GameScope, directly or through the fixture, before it creates script objects.
 */
#include "Game/UIFramework/Core/DataHelpers.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Network/PayloadReader.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/TextResources.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace datahelperstests
{
using namespace Game;
using bindingstest::Catch;

struct Entry
{
    std::string key;
    std::string text;
    static std::vector<GameKits::DelimitedColumn<Entry>> DelimitedColumns()
    {
        // The columns follow the order of the values in a line, and the texts have no header line:
        // "ok,OK" gives key ok and text OK.
        return { GameKits::Column("key", &Entry::key), GameKits::Column("text", &Entry::text) };
    }
};

class EntryTable : public IndexedCollection<Entry>
{
public:
    int loads = 0;
    // A counter rather than a flag, so a test can tell one call per batch from one call per
    // resource.
    void OnLoaded() override { ++loads; }
};

// Each test starts with no table registered.
struct DataTableFixture
{
    // Members are destroyed after the destructor's body has run, so the tables are let go while
    // the scope and the resources still exist.
    gametest::GameScope scope;
    gametest::TextResources resources;
    DataTableFixture()
    {
        // The registry and the slot each share ownership of a table, so both have to be emptied
        // before a table left by an earlier test goes away.
        Localization::Registry().clear();
        Localization::CurrentTable.reset();
    }
    ~DataTableFixture()
    {
        Localization::Registry().clear();
        Localization::CurrentTable.reset();
    }
    // Null when the slot is empty or holds another type of table, which is why the tests assert it
    // before reading through it.
    EntryTable* Current() const { return dynamic_cast<EntryTable*>(Localization::CurrentTable.get()); }
};

// A structure held inline by a node: a count and a reference.
struct CopyPair
{
    int32_t count;
    ScriptRef<ScriptObject> held;
};

// A graph node of the copy tests: a number, a text, a reference to another object, and (on the
// class registered with them) an array and a structure.
struct CopyNode : ScriptObject
{
    int32_t number;
    double share;
    ScriptRef<ScriptString> label;
    ScriptRef<ScriptObject> next;
    ScriptRef<ScriptObject> items; // registered only on CopyNodeWithArray
    CopyPair pair;                 // registered only on CopyNodeWithArray
};

// A class registered by an earlier call is found by name and returned, so several tests in one
// process can ask for it without registering it twice.
ScriptClass* CopyPairClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "DeepCopyPair"))
        return existing;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = ScriptRegisterValueType(image, "", "DeepCopyPair", int32_t(sizeof(CopyPair)));
    const int32_t boxed = int32_t(sizeof(ScriptObject)); // a structure's field offsets count from its boxed start
    // With count as the first member its own offset is 0, so it is registered exactly at the boxed
    // start; held adds its offset within CopyPair to the same base.
    ScriptAddField(klass, "count", ScriptTypeOf(c.int32), kScriptFieldPublic, boxed + int32_t(offsetof(CopyPair, count)));
    ScriptAddField(klass, "held", ScriptTypeOf(c.object), kScriptFieldPublic, boxed + int32_t(offsetof(CopyPair, held)));
    return klass;
}

// Both script classes describe the same C++ type. The name tells them apart, so a plain node and a
// node with an array can exist in one test, each class registered once.
ScriptClass* CopyNodeClass(bool withArray)
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    const char* name = withArray ? "DeepCopyNodeWithArray" : "DeepCopyNode";
    if (ScriptClass* existing = ScriptClassFromName(image, "", name))
        return existing;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<CopyNode>(image, "", name, c.object);
    ScriptAddField(klass, "number", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&CopyNode::number));
    // Registered as private on purpose: it shows that a copy does not stop at public fields.
    ScriptAddField(klass, "share", ScriptTypeOf(c.doubleClass), kScriptFieldPrivate, ScriptFieldOffset(&CopyNode::share));
    ScriptAddField(klass, "label", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&CopyNode::label));
    ScriptAddField(klass, "next", ScriptTypeOf(c.object), kScriptFieldPublic, ScriptFieldOffset(&CopyNode::next));
    // On the plain class these two members exist in memory but not in the script class, so a walk
    // over its fields does not meet them.
    if (withArray)
    {
        ScriptAddField(klass, "items", ScriptType{ kScriptTypeSzArray, c.array }, kScriptFieldPublic, ScriptFieldOffset(&CopyNode::items));
        ScriptAddField(klass, "pair", ScriptTypeOf(CopyPairClass()), kScriptFieldPublic, ScriptFieldOffset(&CopyNode::pair));
    }
    return klass;
}

// The share is derived from the number, so node 1 carries 0.5 and node 2 carries 1.0, and a test
// can check both fields from one argument.
ScriptRef<CopyNode> NewNode(int32_t number, const char* label, bool withArray = false)
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(CopyNodeClass(withArray));
    auto* node = static_cast<CopyNode*>(object.Get());
    node->number = number;
    node->share = number * 0.5;
    node->label = ScriptStringNew(label);
    // The returned reference takes its own count on the node before the local one is released, so
    // the node survives the return.
    return ScriptRef<CopyNode>(node);
}
} // namespace datahelperstests

using namespace datahelperstests;

TEST(DataHelpers, LoadTableFillsOneBatchFromEveryNameAndRegistersIt)
{
    DataTableFixture f;
    f.resources.Add("Text/Common", "ok,OK\n");
    f.resources.Add("Text/Lobby", "join,Join\nleave,Leave\n");
    LogCapture log;
    LoadTable<EntryTable>(Localization::CurrentTable, { "Text/Common", "Text/Lobby" });
    ASSERT_NE(f.Current(), nullptr);
    // One row from the first text and two from the second: 1 + 2 = 3, all in the same table.
    EXPECT_EQ(f.Current()->Count(), 3);
    EXPECT_TRUE(f.Current()->IsLoaded());
    EXPECT_EQ(f.Current()->loads, 1) << "the hook runs once, at the end of the batch";
    EXPECT_EQ(Localization::Registry().size(), 2u);
    // Compares the pointers: the name must lead to the very table in the slot, not to an equal
    // one.
    EXPECT_EQ(Localization::Registry().at("Text/Lobby"), Localization::CurrentTable);
    EXPECT_TRUE(log.Entries().empty());
}

// Both cases stop LoadTable inside its loop, so the row counts show how far it got. A text is
// loaded before its name is registered: the repeated name has added its row a second time when
// registering fails, giving 1 + 1 = 2, while the malformed text adds none and leaves the 1 row of
// the text before it.
TEST(DataHelpers, LoadTableLogsAFailureAndKeepsTheNewTableInTheSlot)
{
    DataTableFixture f;
    f.resources.Add("Text/Common", "ok,OK\n");
    f.resources.Add("Text/Broken", "bad,\"unterminated\n");
    struct Case
    {
        const char* name;
        std::vector<std::string> names;
        int32_t count;
    } cases[] = {
        { "a name registered before", { "Text/Common", "Text/Common" }, 2 },
        { "a malformed text", { "Text/Common", "Text/Broken" }, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Text/Common was registered by the case before; without this the second case would fail
        // on that name and never reach the malformed text.
        Localization::Registry().clear();
        LogCapture log;
        LoadTable<EntryTable>(Localization::CurrentTable, c.names);
        ASSERT_NE(f.Current(), nullptr) << "the slot keeps the table made first";
        EXPECT_EQ(f.Current()->Count(), c.count);
        // The failure skips EndLoad, so the batch stays open.
        EXPECT_FALSE(f.Current()->IsLoaded());
        EXPECT_EQ(log.Count("EntryTable"), 1u) << "one error line with the table's name";
        EXPECT_EQ(log.Entries().size(), 1u);
    }
}

TEST(DataHelpers, DeepCopyClonesTheGraphWithItsSharedReferencesAndCycles)
{
    gametest::GameScope scope;
    EXPECT_EQ(DeepCopy<CopyNode>(nullptr).Get(), nullptr);
    ScriptRef<CopyNode> first = NewNode(1, "one");
    ScriptRef<CopyNode> second = NewNode(2, "two");
    // Both directions are linked, so a copy that did not remember the objects already visited
    // would never finish.
    first->next = ScriptRef<ScriptObject>(second.Get());
    second->next = ScriptRef<ScriptObject>(first.Get()); // a cycle
    ScriptRef<CopyNode> copy = DeepCopy(first.Get());
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_NE(copy.Get(), first.Get());
    // The copy takes the object's own script class; the template argument only sets the type of
    // the returned reference.
    EXPECT_EQ(copy->m_Class, first->m_Class);
    EXPECT_EQ(copy->number, 1);
    EXPECT_DOUBLE_EQ(copy->share, 0.5) << "private fields are copied too";
    EXPECT_EQ(gametest::Utf8(copy->label), "one");
    auto* copiedSecond = static_cast<CopyNode*>(copy->next.Get());
    ASSERT_NE(copiedSecond, nullptr);
    EXPECT_NE(copiedSecond, second.Get());
    EXPECT_EQ(copiedSecond->number, 2);
    EXPECT_EQ(copiedSecond->next.Get(), copy.Get()) << "the cycle closes on the copy";
    // Changing the copy and reading the source shows that they are separate objects, which equal
    // values alone would not.
    copiedSecond->number = 20;
    EXPECT_EQ(second->number, 2) << "the copy is independent";

    // A payload read from a reply, with its nested payload.
    ScriptClass* replyClass = ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "SignInReplyPayload");
    // A real payload class with a nested object: this checks the copy on registered content
    // classes as well as on the test's own.
    ScriptRef<SignInReplyPayload> reply =
        PayloadReader::FromJson<SignInReplyPayload>(R"({"name":"ann","balance":40,"lastTable":{"t":3,"name":"T3"}})", replyClass);
    ASSERT_NE(reply.Get(), nullptr);
    ScriptRef<SignInReplyPayload> replyCopy = DeepCopy(reply.Get());
    EXPECT_EQ(replyCopy->balance, 40);
    ASSERT_NE(replyCopy->lastTable.Get(), nullptr);
    EXPECT_NE(replyCopy->lastTable.Get(), reply->lastTable.Get());
    EXPECT_EQ(replyCopy->lastTable->t, 3);
}

// Arrays (of references and of numbers) and structures are copied too: each array and each
// object inside them once, the numbers by value, so the copy shares nothing with the source.
TEST(DataHelpers, DeepCopyClonesArraysAndStructures)
{
    gametest::GameScope scope;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptRef<CopyNode> node = NewNode(1, "one", true);
    ScriptRef<CopyNode> other = NewNode(2, "two");
    ScriptRef<ScriptArray> numbers = ScriptArrayNew(c.int32, 3);
    // Fills the array with 10, 20 and 30, so the first and last elements can be checked by
    // distinct values.
    for (int32_t i = 0; i < 3; ++i)
        numbers->At<int32_t>(size_t(i)) = 10 * (i + 1);
    // The slots become other, numbers, null, node, other: element 2 is left unset to cover a null
    // inside an array.
    ScriptRef<ScriptArray> items = ScriptArrayNew(c.object, 5);
    items->At<ScriptRef<ScriptObject>>(0) = ScriptRef<ScriptObject>(other.Get());
    items->At<ScriptRef<ScriptObject>>(1) = ScriptRef<ScriptObject>(numbers.Get());
    items->At<ScriptRef<ScriptObject>>(3) = ScriptRef<ScriptObject>(node.Get()); // back to the node
    items->At<ScriptRef<ScriptObject>>(4) = ScriptRef<ScriptObject>(other.Get()); // shared with element 0
    node->items = ScriptRef<ScriptObject>(items.Get());
    node->pair.count = 7;
    // The number array is now reached twice, through element 1 and through the structure, so the
    // copy must recognise it across two kinds of holder.
    node->pair.held = ScriptRef<ScriptObject>(numbers.Get());

    ScriptRef<CopyNode> copy = DeepCopy(node.Get());
    ASSERT_NE(copy.Get(), nullptr);
    auto* copiedItems = static_cast<ScriptArray*>(copy->items.Get());
    ASSERT_NE(copiedItems, nullptr);
    EXPECT_NE(copiedItems, items.Get());
    EXPECT_EQ(copiedItems->m_Class, items->m_Class);
    ASSERT_EQ(ScriptArrayLength(copiedItems), 5u);
    auto* copiedOther = static_cast<CopyNode*>(copiedItems->At<ScriptRef<ScriptObject>>(0).Get());
    ASSERT_NE(copiedOther, nullptr);
    EXPECT_NE(copiedOther, other.Get());
    EXPECT_EQ(copiedOther->number, 2);
    EXPECT_EQ(copiedItems->At<ScriptRef<ScriptObject>>(4).Get(), copiedOther) << "a shared element stays shared";
    EXPECT_EQ(copiedItems->At<ScriptRef<ScriptObject>>(2).Get(), nullptr);
    EXPECT_EQ(copiedItems->At<ScriptRef<ScriptObject>>(3).Get(), copy.Get()) << "the cycle closes on the copy";
    auto* copiedNumbers = static_cast<ScriptArray*>(copiedItems->At<ScriptRef<ScriptObject>>(1).Get());
    ASSERT_NE(copiedNumbers, nullptr);
    EXPECT_NE(copiedNumbers, numbers.Get());
    ASSERT_EQ(ScriptArrayLength(copiedNumbers), 3u);
    EXPECT_EQ(copiedNumbers->At<int32_t>(0), 10);
    EXPECT_EQ(copiedNumbers->At<int32_t>(2), 30);
    EXPECT_EQ(copy->pair.count, 7);
    EXPECT_EQ(copy->pair.held.Get(), copiedNumbers) << "the structure's reference is to the copied array";
    copiedNumbers->At<int32_t>(0) = 99;
    EXPECT_EQ(numbers->At<int32_t>(0), 10) << "the copy is independent";
    // The three are the local handle, element 1 of the source items and the structure's held
    // reference. A copy still pointing at the source array would make it four or more.
    EXPECT_EQ(numbers->GetRefCount(), 3u) << "the source's array keeps only its own references";
}

TEST(DataHelpers, DeepCopyRaisesOnWhatItCannotReproduce)
{
    gametest::GameScope scope;
    ScriptRef<CopyNode> toEngineObject = NewNode(2, "two");
    ScriptRef<OrvexEngine::GameObject> go = scope.MakeObject("Target");
    // The field is declared as a plain object, so the engine object fits it; what stops the copy
    // is the object found there, not the field's type.
    toEngineObject->next = ScriptRef<ScriptObject>(go.Get());
    EXPECT_EQ(Catch([&] { DeepCopy(toEngineObject.Get()); }).className, "System.Runtime.Serialization.SerializationException");
}
