/*
 * Exercises the script-object serializer through googletest: managed classes are registered by
 * hand, and behaviours of them are written, read back, remapped, cloned, converted to JSON or
 * stored in files before their fields are compared. C++ structs mirror the managed layouts, so
 * their offsets must agree with those given to AddField. Classes are registered once per process,
 * while SerializerScope gives a test its host and script assets. Where source and target classes
 * differ, the script reference at byte 4 of the data is overwritten so that the target keeps its
 * layout. StyleScope must be constructed before SerializerScope.
 */
#include "Runtime/Mono/ScriptSerializer.h"

#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Core/StaticInitialize.h"

#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Mono/ScriptValueTransfers.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingRuntimeForwards.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/PersistentTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace scriptserializertest
{
// Attribute flags AddField gives its fields. ReceiverClass combines them with
// kScriptFieldNotSerialized where a field has to be public and still stay out of the data.
const uint32_t kPublic = kScriptFieldPublic;

// A serializable class nested in the behaviours below.
struct Stats : ScriptObject
{
    // The fields start at 16 because the object header takes the first 16 bytes. Get registers
    // level, speed and title at 16, 20 and 24, so inserting or reordering a member here means
    // changing those numbers as well, or the registered fields would point at the wrong bytes.
    int32_t level;
    float speed;
    ScriptRef<ScriptString> title;
};

// The behaviour the round trips use: numbers, strings, a nested class, a list of references,
// value types and an array.
struct Player : ScriptingEngineObject
{
    // The margin numbers count from the start of the object, and AddPlayerFields repeats them, so
    // both places have to change together. The first field lies at 24, behind the part inherited
    // from ScriptingEngineObject.
    int32_t score;                      // 24
    // One byte in memory, followed by three unused ones so that lives is aligned at 32. The stream
    // pads on its own account, which ABoolThenAnIntPadsThreeZeroBytes checks byte by byte.
    uint8_t alive;                      // 28 bool
    int32_t lives;                      // 32
    ScriptRef<ScriptString> name;       // 40
    ScriptRef<ScriptObject> stats;      // 48 Stats
    ScriptRef<ScriptObject> friends;    // 56 List<Target>
    ScriptRef<ScriptObject> values;     // 64 int[]
    // Three value-type fields lie back to back: position takes bytes 72 to 83, tint32 84 to 87 and
    // tint 88 to 103, which puts level8 at 104. The reference after it needs 8-byte alignment,
    // hence tags at 112.
    float position[3];                  // 72 Vector3
    uint8_t tint32[4];                  // 84 Color32
    float tint[4];                      // 88 Color
    uint8_t level8;                     // 104 byte
    ScriptRef<ScriptObject> tags;       // 112 string[]
    ScriptRef<ScriptObject> best;       // 120 Target
};

// Handles to the managed classes the tests share. Get fills them once and returns a reference to
// that single instance, so a change made to a class by one test would still be there for the next
// test in the process.
struct Classes
{
    ScriptClass* target;
    ScriptClass* stats;
    ScriptClass* player;
    ScriptClass* cacheProbe;   // used by the cache test only: its cache starts empty
    ScriptClass* threadProbe;  // used by the thread test only
    ScriptClass* listOfTargets;
    MonoScript* playerScript;
};

// Adds a public field whose type is the plain class type. The offset counts the 16-byte object
// header, for value types too: the first field of a struct is added at 16, not at 0.
ScriptField* AddField(ScriptClass* klass, const char* name, ScriptClass* type, int32_t offset)
{
    return ScriptAddField(klass, name, ScriptTypeOf(type), kPublic, offset);
}

// Gives a class the layout of the Player struct. The player and both probe classes get it, so data
// written by one fits another once the script reference is exchanged. The stats, listOfTargets and
// target handles of x must already be set, since they become field types here.
void AddPlayerFields(ScriptClass* player, const Classes& x)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const EngineScriptClassTable& e = GetEngineScriptClassTable();
    // Fields are added in ascending offset. The padding test expects score, alive and lives at the
    // front of the script data in this order, so a new field belongs behind them or that test's
    // byte positions move.
    AddField(player, "score", c.int32, 24);
    AddField(player, "alive", c.boolean, 28);
    AddField(player, "lives", c.int32, 32);
    AddField(player, "name", c.string, 40);
    AddField(player, "stats", x.stats, 48);
    AddField(player, "friends", x.listOfTargets, 56);
    AddField(player, "values", ScriptArrayClassOf(c.int32), 64);
    AddField(player, "position", e.Vector3, 72);
    AddField(player, "tint32", e.Color32, 84);
    AddField(player, "tint", e.Color, 88);
    AddField(player, "level8", c.byte, 104);
    AddField(player, "tags", ScriptArrayClassOf(c.string), 112);
    AddField(player, "best", x.target, 120);
}

// Registered once per process, after the host has built the engine class table.
Classes& Get()
{
    // The static's initializer runs on the first call only, and the language makes concurrent
    // first calls wait for it. The handles start out null through the value-initialization of x
    // and are filled in dependency order: target and stats come before the list class and before
    // AddPlayerFields, which use them.
    static Classes t = [] {
        Classes x{};
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptImage* game = ScriptRegisterImage("Assembly-CSharp.dll");
        // The base class is looked up in the engine image, so a host must have been set up before
        // the first call of Get. SerializerScope ensures this by the order of its members.
        ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
        x.target = ScriptRegisterClass(game, "", "SerialTarget", monoBehaviour, int32_t(sizeof(ScriptingEngineObject)));
        x.stats = ScriptRegisterClass(game, "", "SerialStats", c.object, int32_t(sizeof(Stats)));
        // Marks the class as serializable, as the attribute does in a script. Its object then
        // travels inside the owner's data as a nested node with three children, and not as a
        // reference.
        x.stats->typeFlags |= kScriptTypeAttrSerializable;
        AddField(x.stats, "level", c.int32, 16);
        AddField(x.stats, "speed", c.single, 20);
        AddField(x.stats, "title", c.string, 24);
        // Builds the closed generic List<SerialTarget> from the open list class. The type tree
        // test expects a field of this class to appear as a vector of references.
        x.listOfTargets = ScriptClassInflate(c.list, { x.target });
        x.player = ScriptRegisterClass(game, "", "SerialPlayer", monoBehaviour, int32_t(sizeof(Player)));
        AddPlayerFields(x.player, x);
        x.cacheProbe = ScriptRegisterClass(game, "", "SerialCacheProbe", monoBehaviour, int32_t(sizeof(Player)));
        AddPlayerFields(x.cacheProbe, x);
        x.threadProbe = ScriptRegisterClass(game, "", "SerialThreadProbe", monoBehaviour, int32_t(sizeof(Player)));
        AddPlayerFields(x.threadProbe, x);
        return x;
    }();
    return t;
}

// A host with the classes and their script assets.
struct SerializerScope
{
    // Members are initialized in declaration order, so the host exists before Get runs for the
    // first time and looks up engine classes. Swapping these two members would break that.
    scripthosttest::ScriptHostScope host;
    Classes& classes = Get();

    SerializerScope()
    {
        // Each behaviour class needs a script asset known to this host's manager, and one is
        // created only if the lookup finds none. The stats class is left out because it is never
        // attached as a behaviour; it only appears nested in fields.
        for (ScriptClass* klass : { classes.target, classes.player, classes.cacheProbe, classes.threadProbe })
            if (FindMonoScriptForClass(host.Manager().GetScriptIDs(), klass) == nullptr)
                CreateMonoScriptForClass(klass);
    }

    MonoBehaviour* Add(ScriptClass* klass) { return host.Add(klass); }
};

// Views the managed instance as the C++ struct with the same layout. Nothing checks the match: T
// has to be the struct whose offsets were used to register the behaviour's class.
template<class T>
T* As(MonoBehaviour* behaviour)
{
    return reinterpret_cast<T*>(behaviour->GetInstance());
}

// Makes a managed int array from literal values. Callers pass the result's raw pointer to a new
// reference in the same expression, where the returned temporary still holds the array, so it
// cannot go away before the field takes it.
ScriptRef<ScriptArray> IntArray(std::initializer_list<int32_t> values)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().int32, values.size());
    size_t i = 0;
    for (int32_t v : values)
        array->At<int32_t>(i++) = v;
    return array;
}

// Searches direct children only and returns the first one with the name. When none matches the
// result is a default-constructed iterator, so callers test IsNull before they read the node.
const TypeTreeIterator FindChild(const TypeTreeIterator& parent, const char* name)
{
    for (TypeTreeIterator child = parent.FirstChild(); !child.IsNull(); child = child.NextSibling())
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    return TypeTreeIterator();
}

// Counts direct children, not all descendants: a vector node with one "Array" below it counts 1,
// whatever the array itself contains.
size_t ChildCount(const TypeTreeIterator& node)
{
    size_t n = 0;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        ++n;
    return n;
}
// Generates the type tree of an otherwise untouched player and compares selected nodes with a
// table. The tree is made from the class layout, so the field values play no part in the
// expectations.
TEST(ScriptSerializerValueTypes, TypeTreeNodesOfTheValueRows)
{
    SerializerScope scope;
    MonoBehaviour* behaviour = scope.Add(scope.classes.player);
    TypeTree tree;
    GenerateTypeTree(*behaviour, tree, 0);
    const TypeTreeIterator root = tree.Root();

    struct Case
    {
        // The name also labels a failure through SCOPED_TRACE, so that one table row can be told
        // from another in the log.
        const char* field;
        const char* type;
        uint32_t metaBit;   // must be set (0: none checked)
        uint32_t metaClear; // must be clear
        int16_t version;
        size_t children;
        const char* firstChild;
    };
    // Both one-byte fields are stored as UInt8, but only the bool asks for alignment after it. The
    // two colour types share the name ColorRGBA and differ by version: 2 has one packed child
    // "rgba", 1 has four components starting with "r".
    const Case cases[] = {
        { "alive", "UInt8", kTransferMetaAlignBytes, 0, 1, 0, nullptr },
        { "level8", "UInt8", 0, kTransferMetaAlignBytes, 1, 0, nullptr },
        { "tint32", "ColorRGBA", 0, 0, 2, 1, "rgba" },
        { "tint", "ColorRGBA", 0, 0, 1, 4, "r" },
        { "position", "Vector3f", 0, 0, 1, 3, "x" },
        { "stats", "SerialStats", 0, 0, 1, 3, "level" },
        { "friends", "vector", 0, 0, 1, 1, "Array" },
        { "best", "PPtr<$SerialTarget>", 0, 0, 1, 2, "m_FileID" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field);
        const TypeTreeIterator node = FindChild(root, c.field);
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(c.type, node.Type());
        // A row with metaBit 0 compares 0 with 0 and passes for any flag word. A set bit such as
        // kTransferMetaAlignBytes must be present, and the next check demands in the same way that
        // the metaClear bits are absent.
        EXPECT_EQ(c.metaBit, node.GetNode().m_MetaFlag & c.metaBit);
        EXPECT_EQ(0u, node.GetNode().m_MetaFlag & c.metaClear);
        EXPECT_EQ(c.version, node.GetNode().m_Version);
        EXPECT_EQ(c.children, ChildCount(node));
        if (c.firstChild != nullptr)
        {
            EXPECT_STREQ(c.firstChild, node.FirstChild().Name());
        }
    }
    // The byte colour is one 4-byte integer in the tree, not four separate bytes, which is why its
    // node had a single child above.
    const TypeTreeIterator rgba = FindChild(root, "tint32").FirstChild();
    EXPECT_STREQ("unsigned int", rgba.Type());
    EXPECT_EQ(4, rgba.GetNode().m_ByteSize);
    // A list of references: "vector", "Array", "data" of the element's reference type.
    const TypeTreeIterator data = FindChild(FindChild(FindChild(root, "friends"), "Array"), "data");
    // One check covers the whole chain: a missing "friends", "Array" or "data" is meant to show up
    // here as a null iterator before the type is read.
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ("PPtr<$SerialTarget>", data.Type());
}

// Compares raw bytes instead of reading back, because a reader and writer that agreed on wrong
// padding would still pass a round trip.
TEST(ScriptSerializerValueTypes, ABoolThenAnIntPadsThreeZeroBytes)
{
    SerializerScope scope;
    MonoBehaviour* behaviour = scope.Add(scope.classes.player);
    Player* player = As<Player>(behaviour);
    // Each byte of the two integers is different, so a wrong byte order or a shift by a single
    // position changes the comparison.
    player->score = 0x01020304;
    player->alive = 1;
    player->lives = 0x0A0B0C0D;
    dynamic_array<uint8_t> withBool(kMemTempAlloc);
    // Leaving out the owner reference keeps the part in front of the script fields at a known 20
    // bytes. With the reference included, all positions used below would move.
    ASSERT_TRUE(WriteObjectToVector(*behaviour, withBool, kSkipOwnerReference));
    // The behaviour's own part: "m_Enabled" (4 with padding), "m_Script" (12), "m_Name" (4).
    const size_t scriptStart = 4 + 12 + 4;
    // The size must exceed 20 + 12 = 32 bytes. The comparison reads exactly 12 bytes from position
    // 20, and the remaining player fields follow them, so a larger size is expected.
    ASSERT_GT(withBool.size(), scriptStart + 12);
    // Little-endian order: score 0x01020304 gives 04 03 02 01, the bool gives 01 and three zero
    // bytes, and lives 0x0A0B0C0D gives 0D 0C 0B 0A. Without the padding lives would start three
    // bytes earlier.
    const uint8_t expected[] = { 0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x0D, 0x0C, 0x0B, 0x0A };
    EXPECT_EQ(0, std::memcmp(expected, withBool.data() + scriptStart, sizeof(expected)));
}

// Reads three stored ints into targets that hold five, three or no elements. Identity of the array
// object matters here because a script may keep its own reference to the array, and it sees the
// new values only if the object is filled in place.
TEST(ScriptSerializerValueTypes, AnArrayIsReplacedOnlyWhenTheStoredCountDiffers)
{
    SerializerScope scope;
    MonoBehaviour* source = scope.Add(scope.classes.player);
    As<Player>(source)->values = ScriptRef<ScriptObject>(IntArray({ 1, 2, 3 }).Get());
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));

    struct Case
    {
        const char* name;
        int length; // -1: a null field
        bool sameArray;
    };
    const Case cases[] = {
        { "length 5 from 3 stored", 5, false },
        { "length 3 from 3 stored", 3, true },
        { "null field", -1, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* target = scope.Add(scope.classes.player);
        Player* player = As<Player>(target);
        // Stays null for the null-field case. The array found after the read is checked to be
        // non-null first, so comparing it with null then gives the expected "not the same".
        ScriptArray* before = nullptr;
        if (c.length >= 0)
        {
            ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().int32, size_t(c.length));
            // Only the raw address is kept for the comparison. The player's field takes its own
            // reference before the local one ends, so the array is still held when the read
            // starts.
            before = array.Get();
            player->values = ScriptRef<ScriptObject>(array.Get());
        }
        ASSERT_TRUE(ReadObjectFromVector(*target, data, kSkipOwnerReference));
        ScriptArray* after = static_cast<ScriptArray*>(player->values.Get());
        ASSERT_NE(nullptr, after);
        EXPECT_EQ(c.sameArray, after == before);
        // The length comes from the data in all three cases, not from what the target held. A
        // leftover length of 5 would mean that the old array had been reused without regard to the
        // stored count.
        ASSERT_EQ(3u, ScriptArrayLength(after));
        EXPECT_EQ(1, after->At<int32_t>(0));
        EXPECT_EQ(3, after->At<int32_t>(2));
    }
}

// Follows null fields through a write and a read. The format has no null for arrays, lists or
// nested objects: the first two come back empty, the last as an instance.
TEST(ScriptSerializerStreamed, NullArraysListsAndNestedObjects)
{
    SerializerScope scope;
    MonoBehaviour* source = scope.Add(scope.classes.player);
    Player* written = As<Player>(source);
    // Guards the later check: a freshly added player has no nested object yet, so the one found
    // after the write was made by the write.
    ASSERT_FALSE(written->stats);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
    // Writing leaves null arrays and lists null, but gives the nested class an instance.
    EXPECT_FALSE(written->values);
    EXPECT_FALSE(written->friends);
    EXPECT_TRUE(written->stats);

    MonoBehaviour* target = scope.Add(scope.classes.player);
    ASSERT_TRUE(ReadObjectFromVector(*target, data, kSkipOwnerReference));
    Player* read = As<Player>(target);
    ASSERT_TRUE(read->values);
    // A null array is stored like an array with count 0, so the reader leaves an array of length 0
    // and not null. Scripts therefore cannot tell the two apart after a round trip.
    EXPECT_EQ(0u, ScriptArrayLength(static_cast<ScriptArray*>(read->values.Get())));
    ASSERT_TRUE(read->friends);
    EXPECT_EQ(0, static_cast<ScriptList*>(read->friends.Get())->m_Size);
    EXPECT_TRUE(read->stats);
    EXPECT_EQ(0u, ScriptArrayLength(static_cast<ScriptArray*>(read->tags.Get())));
}

// A list whose count disagrees with its items array (a torn object, a script that set the count)
// is written with the items it has: never more than the array holds, never fewer than none.
TEST(ScriptSerializerStreamed, AListsCountIsClampedToItsItemsArray)
{
    struct Case
    {
        int32_t size;
        int32_t expected;
    };
    // The items array has two elements in each case. A count of 5 is cut to 2, a count of -3 is
    // raised to 0, and 1 is already in range and stays, so the second item is not written.
    for (const Case& c : { Case{ 5, 2 }, Case{ -3, 0 }, Case{ 1, 1 } })
    {
        SCOPED_TRACE(c.size);
        // Built inside the loop, so each case gets a fresh host that is torn down before the next
        // one begins.
        SerializerScope scope;
        MonoBehaviour* source = scope.Add(scope.classes.player);
        MonoBehaviour* member = scope.Add(scope.classes.target);
        ScriptRef<ScriptObject> friends = NewConstructedScriptingObject(scope.classes.listOfTargets);
        ScriptList* list = static_cast<ScriptList*>(friends.Get());
        // Both slots are filled, with the same object, so the number of references read back
        // depends on the count alone and not on where a null happens to lie.
        list->m_Items = ScriptArrayNew(scope.classes.target, 2);
        list->m_Items->At<ScriptRef<ScriptObject>>(0) = ScriptRef<ScriptObject>(member->GetInstance());
        list->m_Items->At<ScriptRef<ScriptObject>>(1) = ScriptRef<ScriptObject>(member->GetInstance());
        list->m_Size = c.size;
        As<Player>(source)->friends = friends;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
        MonoBehaviour* target = scope.Add(scope.classes.player);
        ASSERT_TRUE(ReadObjectFromVector(*target, data, kSkipOwnerReference));
        Player* read = As<Player>(target);
        ASSERT_TRUE(read->friends);
        const ScriptList* readList = static_cast<const ScriptList*>(read->friends.Get());
        // An assertion and not an expectation, because the loop below indexes the items up to the
        // expected count.
        ASSERT_EQ(c.expected, readList->m_Size);
        for (int32_t i = 0; i < c.expected; ++i)
            EXPECT_EQ(member->GetInstance(), readList->m_Items->At<ScriptRef<ScriptObject>>(size_t(i)).Get());
    }
}

// The accessor reads and writes a list's items through the list class's items field and an
// array's through the array field itself; what it stores reads back through the object.
TEST(ScriptSerializerStreamed, TheArrayAccessorGoesThroughTheItemsFieldOfListsAndTheFieldOfArrays)
{
    // Init resolves the field for the given owner, SetArray stores an array and GetArray fetches
    // it again. Both kinds of field run through the same steps, and only the expected items field
    // differs.
    SerializerScope scope;
    MonoBehaviour* behaviour = scope.Add(scope.classes.player);
    Player* player = As<Player>(behaviour);
    // The behaviour's instance is a separate managed object, so an object view is right: field
    // offsets are added straight to its address, without the embedded-value correction.
    const ScriptObjectView owner = MakeObjectView(behaviour->GetInstance(), scope.classes.player);
    struct Case
    {
        const char* field;
        ScriptField* expectedItems;
    };
    ScriptField* friendsField = ScriptClassGetField(scope.classes.player, "friends");
    ScriptField* valuesField = ScriptClassGetField(scope.classes.player, "values");
    ASSERT_NE(nullptr, friendsField);
    ASSERT_NE(nullptr, valuesField);
    // For "friends" the items field belongs to the list class, not to the player, while for
    // "values" it is the player's own field. Mixing the two up would put an array where the player
    // expects a list object.
    for (const Case& c : { Case{ "friends", GetListItemsField(scope.classes.listOfTargets) }, Case{ "values", valuesField } })
    {
        SCOPED_TRACE(c.field);
        ScriptArrayFieldAccessor accessor;
        accessor.Init(ScriptClassGetField(scope.classes.player, c.field), owner);
        ASSERT_NE(nullptr, c.expectedItems);
        EXPECT_EQ(c.expectedItems, accessor.itemsField);
        ScriptArrayRef stored;
        // The array is made from the element class that Init found, so the loop body needs no
        // knowledge of the case it is running.
        stored.array = NewScriptingArray(accessor.elementClass, 3);
        stored.length = 3;
        accessor.SetArray(stored);
        const ScriptArrayRef read = accessor.GetArray();
        EXPECT_EQ(stored.array.Get(), read.array.Get());
        EXPECT_EQ(3, read.length);
    }
    // The field was null before, so the list found here was made by the accessor and stored into
    // the player by SetArray. Its count and its items array have to agree at 3.
    ASSERT_TRUE(player->friends);
    const ScriptList* list = static_cast<const ScriptList*>(player->friends.Get());
    EXPECT_EQ(3, list->m_Size);
    ASSERT_TRUE(list->m_Items);
    EXPECT_EQ(3u, ScriptArrayLength(list->m_Items.Get()));
    ASSERT_TRUE(player->values);
    EXPECT_EQ(3u, ScriptArrayLength(static_cast<ScriptArray*>(player->values.Get())));
}

// One write and one read over a field of nearly every kind the player has. Values are chosen so
// that a lost sign, a truncated fraction or a missed byte is visible, and other is a live object
// the reference can lead back to.
TEST(ScriptSerializerStreamed, ValuesSurviveNativeAndSwappedOrder)
{
    SerializerScope scope;
    MonoBehaviour* source = scope.Add(scope.classes.player);
    MonoBehaviour* other = scope.Add(scope.classes.target);
    Player* p = As<Player>(source);
    p->score = 77;
    p->alive = 1;
    p->lives = -3;
    p->name = ScriptStringNew("Ann");
    p->position[0] = 1.5f;
    p->position[2] = -2.0f;
    // Copies the four bytes without the literal's terminator. They are all different, so a
    // reordering while the colour is packed into one integer and unpacked again would be noticed.
    std::memcpy(p->tint32, "\x10\x20\x30\x40", 4);
    p->tint[3] = 0.25f;
    // 200 does not fit a signed byte, so a read that treated the value as signed would give -56.
    p->level8 = 200;
    p->best = ScriptRef<ScriptObject>(other->GetInstance());
    ScriptRef<ScriptArray> tags = ScriptArrayNew(ScriptGetCorlibClasses().string, 2);
    tags->At<ScriptRef<ScriptString>>(0) = ScriptStringNew("x");
    p->tags = ScriptRef<ScriptObject>(tags.Get());

    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
    MonoBehaviour* target = scope.Add(scope.classes.player);
    ASSERT_TRUE(ReadObjectFromVector(*target, data, kSkipOwnerReference));
    Player* r = As<Player>(target);
    EXPECT_EQ(77, r->score);
    EXPECT_EQ(1, r->alive);
    EXPECT_EQ(-3, r->lives);
    EXPECT_EQ("Ann", ScriptStringToUtf8(r->name.Get()));
    EXPECT_EQ(1.5f, r->position[0]);
    EXPECT_EQ(-2.0f, r->position[2]);
    EXPECT_EQ(0, std::memcmp(r->tint32, "\x10\x20\x30\x40", 4));
    EXPECT_EQ(0.25f, r->tint[3]);
    EXPECT_EQ(200, r->level8);
    // Without file references the data carries the instance ID itself, so the reference leads back
    // to the same live object and pointers can be compared.
    EXPECT_EQ(other->GetInstance(), r->best.Get());
    ScriptArray* readTags = static_cast<ScriptArray*>(r->tags.Get());
    ASSERT_EQ(2u, ScriptArrayLength(readTags));
    EXPECT_EQ("x", ScriptStringToUtf8(readTags->At<ScriptRef<ScriptString>>(0).Get()));
    EXPECT_EQ("", ScriptStringToUtf8(readTags->At<ScriptRef<ScriptString>>(1).Get())); // a null element writes ""
}

// Reads the same data into two behaviours of one class and watches the build counter. The first
// read has to build the lists for all keys at once, the second has to find them ready.
TEST(ScriptSerializerCache, TheFirstReadBuildsEveryCachedListAndTheSecondNone)
{
    SerializerScope scope;
    MonoBehaviour* first = scope.Add(scope.classes.cacheProbe);
    MonoBehaviour* second = scope.Add(scope.classes.cacheProbe);
    // States the precondition: nothing may have transferred this class before. If another test
    // used cacheProbe, the lists might already exist and the counts below would be wrong.
    ASSERT_NE(nullptr, first->GetScriptCache());
    ASSERT_EQ(nullptr, first->GetScriptCache()->commandCache);
    // Data of the same layout written by another class, naming this class's script asset
    // (the instance ID stands in the reference's file ID without file references).
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*scope.Add(scope.classes.player), data, kSkipOwnerReference));
    // Four bytes of "m_Enabled" with its padding come first, so the script reference starts at
    // byte 4 with its 4-byte file ID. Replacing it makes the data name the probe's script, and the
    // matching field layout does the rest.
    const int32_t script = first->GetScriptReference();
    std::memcpy(data.data() + 4, &script, 4);

    ScriptSerializerCounters& counters = GetScriptSerializerCounters();
    // Taken after the player was written above, since that write may build lists for the player's
    // class. The difference below then counts the probe's lists only.
    const uint32_t before = counters.listsBuilt.load();
    ReadObjectFromVector(*first, data, kSkipOwnerReference);
    const ScriptClassCommandCache* cache = static_cast<const ScriptClassCommandCache*>(first->GetScriptCache()->commandCache);
    ASSERT_NE(nullptr, cache);
    // The order is the order in which slots were filled. 263 is 256 + 7, the references-only form
    // of the remapping key. Seven of the nine slots are used, which leaves two for lists that
    // registered builders add.
    const TransferCommandListKey expected[] = { 1, 3, 6, 263, 5, 9, 8 };
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), cache->count);
    for (uint32_t i = 0; i < cache->count; ++i)
        EXPECT_EQ(expected[i], cache->slots[i].key) << "slot " << i;
    EXPECT_EQ(7u, counters.listsBuilt.load() - before);
    // The JSON slots hold the built list like the others, and its translation for the JSON run.
    for (uint32_t i = 5; i < cache->count; ++i)
    {
        // Slots 5 and 6 are the JSON ones, keys 9 and 8. Each has one JSON command per transfer
        // command, so the sizes must match, and a size of 0 would make that comparison
        // meaningless.
        const ScriptClassCommandCache::Slot& slot = cache->slots[i];
        ASSERT_NE(nullptr, slot.jsonCommands) << "slot " << i;
        EXPECT_NE(0u, slot.commands.size()) << "slot " << i;
        EXPECT_EQ(slot.commands.size(), slot.jsonCommands->size()) << "slot " << i;
    }

    const uint32_t afterFirst = counters.listsBuilt.load();
    // The second behaviour shares the script cache of its class, so the read must leave the
    // counter alone and the cache pointer unchanged.
    ReadObjectFromVector(*second, data, kSkipOwnerReference);
    EXPECT_EQ(afterFirst, counters.listsBuilt.load());
    EXPECT_EQ(cache, second->GetScriptCache()->commandCache);
}

// Holds both builders until each has made its cache, so that both reach the publish.
struct TwoWayBarrier
{
    // Counts arrivals and is not reset, so an instance serves for one meeting. An atomic is needed
    // because two threads increment and poll it at once.
    std::atomic<int> arrived{ 0 };
    // Announces the caller and spins, yielding the processor, until both have arrived. With a
    // single caller it would not return, so the hook may be installed only while two threads are
    // sure to build a cache.
    void Wait()
    {
        arrived.fetch_add(1);
        while (arrived.load() < 2)
            std::this_thread::yield();
    }
};
// The publish hook is a plain function pointer without an argument, so the barrier has to be
// reached through a global. It is set before the hook is installed and cleared after the hook is
// removed.
TwoWayBarrier* s_Barrier = nullptr;
void MeetBeforePublishing()
{
    s_Barrier->Wait();
}

// Forces the race that is otherwise rare: both threads find no cache, both build one, and the
// barrier releases them only when both stand before the publish. One cache must win and the other
// must be dropped.
TEST(ScriptSerializerThreads, TwoFirstTransfersAtOnceEndWithOnePublishedCache)
{
    SerializerScope scope;
    MonoBehaviour* a = scope.Add(scope.classes.threadProbe);
    MonoBehaviour* b = scope.Add(scope.classes.threadProbe);
    MonoScriptCache* shared = a->GetScriptCache();
    ASSERT_EQ(shared, b->GetScriptCache());
    // Both behaviours share one script cache, and it must still be empty. With a published cache
    // neither thread would build another, and the hook would not bring them together.
    ASSERT_EQ(nullptr, shared->commandCache);

    ScriptSerializerCounters& counters = GetScriptSerializerCounters();
    // Baselines, because the counters belong to the process and other tests have moved them.
    const uint32_t created = counters.cachesCreated.load();
    const uint32_t discarded = counters.cachesDiscarded.load();
    TwoWayBarrier barrier;
    s_Barrier = &barrier;
    SetCommandCachePublishHook(&MeetBeforePublishing);
    const dynamic_array<TransferCommand>* lists[2] = {};
    // Each thread writes its own element of lists and has its own reported flag, so the test adds
    // no shared writes of its own besides the barrier.
    auto transfer = [&](int index) {
        uint8_t reported = 0;
        lists[index] = GetCachedTransferCommands(shared, kStreamedWriteTransferKey, reported);
    };
    std::thread first(transfer, 0);
    std::thread second(transfer, 1);
    // Both threads are joined before the hook is removed and before lists is read. That order
    // keeps the barrier alive while it is in use and makes the threads' results visible here.
    first.join();
    second.join();
    SetCommandCachePublishHook(nullptr);
    s_Barrier = nullptr;

    // Two caches made and one discarded leave one published. The thread that lost must return the
    // list of the winner's cache, since a pointer into its own would dangle once that cache is
    // destroyed.
    EXPECT_EQ(2u, counters.cachesCreated.load() - created);
    EXPECT_EQ(1u, counters.cachesDiscarded.load() - discarded);
    ASSERT_NE(nullptr, lists[0]);
    EXPECT_EQ(lists[0], lists[1]); // both read the published cache's list
    const ScriptClassCommandCache* cache = static_cast<const ScriptClassCommandCache*>(shared->commandCache);
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(&cache->Find(kStreamedWriteTransferKey)->commands, lists[0]);
}

// Converts a behaviour to text and fills a second one from it, then makes a plain serializable
// object from text alone.
TEST(ScriptSerializerJson, ABehavioursFieldsConvertToJsonAndBack)
{
    SerializerScope scope;
    MonoBehaviour* source = scope.Add(scope.classes.player);
    Player* p = As<Player>(source);
    p->score = 12;
    p->name = ScriptStringNew("Bo");
    p->values = ScriptRef<ScriptObject>(IntArray({ 4, 5 }).Get());
    const core::string text = ScriptObjectToJsonText(source->GetInstance(), false);
    // Looks for one member only, so the check does not depend on the order or the number of the
    // other fields in the text.
    EXPECT_NE(std::string::npos, std::string(text.c_str()).find("\"score\":12"));

    MonoBehaviour* target = scope.Add(scope.classes.player);
    core::string error;
    ASSERT_TRUE(OverwriteScriptObjectFromJsonText(text.c_str(), text.size(), target->GetInstance(), error)) << error.c_str();
    Player* r = As<Player>(target);
    EXPECT_EQ(12, r->score);
    EXPECT_EQ("Bo", ScriptStringToUtf8(r->name.Get()));
    ASSERT_TRUE(r->values);
    EXPECT_EQ(2u, ScriptArrayLength(static_cast<ScriptArray*>(r->values.Get())));

    // The text ends where the value should begin, so parsing fails: the result is null and the
    // error is filled.
    const char* broken = "{\"score\":";
    EXPECT_FALSE(ScriptObjectFromJsonText(broken, std::strlen(broken), scope.classes.stats, error));
    EXPECT_FALSE(error.empty());
    // "speed" is missing on purpose: the text need not name each field, and the conversion must
    // still succeed with the two it has.
    const char* stats = "{\"level\":3,\"title\":\"t\"}";
    ScriptRef<ScriptObject> made = ScriptObjectFromJsonText(stats, std::strlen(stats), scope.classes.stats, error);
    ASSERT_TRUE(made);
    EXPECT_EQ(3, static_cast<Stats*>(made.Get())->level);
    EXPECT_EQ("t", ScriptStringToUtf8(static_cast<Stats*>(made.Get())->title.Get()));
}
// Clones a whole game object and checks the binding of the copied behaviour: the class and the
// script reference match the original's, and a managed instance exists.
TEST(ScriptSerializerBinding, ACloneIsBoundToItsOriginalsScriptBeforeItsStateIsCopied)
{
    SerializerScope scope;
    GameObject* go = nullptr;
    // The last argument receives the game object the behaviour sits on. CloneObject is given that
    // object, so its components are cloned along with it.
    MonoBehaviour* original = scope.host.Add(scope.classes.player, true, &go);
    Object* clone = CloneObject(*go);
    ASSERT_NE(nullptr, clone);
    GameObject* copy = dynamic_pptr_cast<GameObject>(clone);
    ASSERT_NE(nullptr, copy);
    MonoBehaviour* behaviour = nullptr;
    // The component list can hold other kinds of component, so each one is cast and non-behaviours
    // are passed over. The original has one behaviour, which makes the last match the only one.
    for (size_t i = 0; i < copy->GetComponentCount(); ++i)
        if (MonoBehaviour* b = dynamic_pptr_cast<MonoBehaviour>(&copy->GetComponentAtIndex(i)))
            behaviour = b;
    ASSERT_NE(nullptr, behaviour);
    EXPECT_NE(original, behaviour);
    EXPECT_EQ(scope.classes.player, behaviour->GetClass());
    EXPECT_EQ(original->GetScriptReference(), behaviour->GetScriptReference());
    EXPECT_NE(nullptr, behaviour->GetInstance());
    // The copy is not tied to the original's lifetime, so it is destroyed here with its
    // components. The second clone test does the same for its copy.
    DestroyObjectHighLevel(copy, true);
}
// A clone starts from its original's script fields: values and nested objects are copied,
// references into the cloned hierarchy point at the clones, references outside it stay.
TEST(ScriptSerializerBinding, ACloneCopiesTheScriptFieldsAndRemapsReferencesIntoTheCopy)
{
    SerializerScope scope;
    GameObject* go = nullptr;
    MonoBehaviour* original = scope.host.Add(scope.classes.player, true, &go);
    // Placed on the same game object as the original, so it is cloned in the same pass and gets an
    // entry in the remap table. References to it have to change, those to outside have to stay.
    MonoBehaviour* sibling = static_cast<MonoBehaviour*>(AddComponent(*go, MonoBehaviour::GetTypeStatic()));
    sibling->SetScriptClass(scope.classes.target);
    MonoBehaviour* outside = scope.Add(scope.classes.target);
    Player* p = As<Player>(original);
    p->score = 77;
    p->name = ScriptStringNew("Ann");
    ScriptRef<ScriptObject> stats = NewConstructedScriptingObject(scope.classes.stats);
    // 9 differs from the value of a new instance, so finding it in the clone proves that the
    // nested object's contents were copied and not just constructed.
    static_cast<Stats*>(stats.Get())->level = 9;
    p->stats = stats;
    p->values = ScriptRef<ScriptObject>(IntArray({ 4, 5, 6 }).Get());
    p->best = ScriptRef<ScriptObject>(sibling->GetInstance());
    ScriptRef<ScriptObject> friends = NewConstructedScriptingObject(scope.classes.listOfTargets);
    ScriptList* list = static_cast<ScriptList*>(friends.Get());
    list->m_Items = ScriptArrayNew(scope.classes.target, 2);
    // One list holds a reference of each sort: item 0 leads outside the cloned hierarchy and item
    // 1 into it. Remapping must change the second without touching the first.
    list->m_Items->At<ScriptRef<ScriptObject>>(0) = ScriptRef<ScriptObject>(outside->GetInstance());
    list->m_Items->At<ScriptRef<ScriptObject>>(1) = ScriptRef<ScriptObject>(sibling->GetInstance());
    list->m_Size = 2;
    p->friends = friends;
    // Shows that the behaviour's own serialized part travels too, not only the script fields.
    original->SetEnabled(false);

    GameObject* copy = dynamic_pptr_cast<GameObject>(CloneObject(*go));
    ASSERT_NE(nullptr, copy);
    MonoBehaviour* clone = nullptr;
    MonoBehaviour* clonedSibling = nullptr;
    // Sorts the two copied behaviours by class, since they are told apart by nothing else here. A
    // component of another kind fails the cast and is skipped.
    for (size_t i = 0; i < copy->GetComponentCount(); ++i)
        if (MonoBehaviour* b = dynamic_pptr_cast<MonoBehaviour>(&copy->GetComponentAtIndex(i)))
            (b->GetClass() == scope.classes.player ? clone : clonedSibling) = b;
    ASSERT_NE(nullptr, clone);
    ASSERT_NE(nullptr, clonedSibling);
    // The state copy leaves the owner reference out, so the clone must still belong to the copied
    // game object it was created on.
    EXPECT_EQ(copy, clone->GetGameObjectPtr());
    EXPECT_FALSE(clone->GetEnabled());
    Player* c = As<Player>(clone);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(77, c->score);
    EXPECT_EQ("Ann", ScriptStringToUtf8(c->name.Get()));
    ASSERT_TRUE(c->stats);
    // A different address with equal contents means a deep copy. Sharing the object would let a
    // change in the clone show up in the original, which the last checks of this test rule out.
    EXPECT_NE(stats.Get(), c->stats.Get());
    EXPECT_EQ(9, static_cast<Stats*>(c->stats.Get())->level);
    ASSERT_TRUE(c->values);
    EXPECT_NE(p->values.Get(), c->values.Get());
    EXPECT_EQ(6, static_cast<ScriptArray*>(c->values.Get())->At<int32_t>(2));
    // The stored reference named the original sibling. After the remapping it names that sibling's
    // clone, both here and in item 1 of the list.
    EXPECT_EQ(clonedSibling->GetInstance(), c->best.Get());
    ASSERT_TRUE(c->friends);
    ScriptList* copiedList = static_cast<ScriptList*>(c->friends.Get());
    ASSERT_EQ(2, copiedList->m_Size);
    EXPECT_EQ(outside->GetInstance(), copiedList->m_Items->At<ScriptRef<ScriptObject>>(0).Get());
    EXPECT_EQ(clonedSibling->GetInstance(), copiedList->m_Items->At<ScriptRef<ScriptObject>>(1).Get());

    // The two are independent afterwards.
    c->score = 1;
    static_cast<Stats*>(c->stats.Get())->level = 2;
    EXPECT_EQ(77, p->score);
    EXPECT_EQ(9, static_cast<Stats*>(stats.Get())->level);
    DestroyObjectHighLevel(copy, true);
}
// Reads data by the names in a stored type tree instead of by position. Source and target have the
// same class, so each field must find its node and no conversion is involved.
TEST(ScriptSerializerSafeRead, AStoredTreeReadsBackEveryField)
{
    SerializerScope scope;
    MonoBehaviour* source = scope.Add(scope.classes.player);
    MonoBehaviour* other = scope.Add(scope.classes.target);
    Player* p = As<Player>(source);
    p->score = 41;
    p->alive = 1;
    p->name = ScriptStringNew("Cy");
    p->position[1] = 3.0f;
    p->best = ScriptRef<ScriptObject>(other->GetInstance());
    p->values = ScriptRef<ScriptObject>(IntArray({ 7, 8, 9, 10 }).Get());
    // A list of references: fixed-size stored elements, each placed in turn.
    MonoBehaviour* third = scope.Add(scope.classes.target);
    ScriptRef<ScriptObject> friends = NewConstructedScriptingObject(scope.classes.listOfTargets);
    ScriptList* list = static_cast<ScriptList*>(friends.Get());
    list->m_Items = ScriptArrayNew(scope.classes.target, 3);
    list->m_Items->At<ScriptRef<ScriptObject>>(0) = ScriptRef<ScriptObject>(third->GetInstance());
    // Item 1 stays null between two references. If the reader placed elements wrongly, the null
    // would move or item 2 would show the wrong object.
    list->m_Items->At<ScriptRef<ScriptObject>>(2) = ScriptRef<ScriptObject>(other->GetInstance());
    list->m_Size = 3;
    p->friends = friends;
    TypeTree tree;
    // The tree and the data must be made with the same flags. A tree that described the owner
    // reference would not match bytes written without it, and everything after it would be looked
    // for in the wrong place.
    GenerateTypeTree(*source, tree, kSkipOwnerReference);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));

    MonoBehaviour* target = scope.Add(scope.classes.player);
    MemoryCacheReader reader(data);
    ReadObjectSafe(*target, tree, reader, 0, data.size(), kSkipOwnerReference);
    Player* r = As<Player>(target);
    EXPECT_EQ(41, r->score);
    EXPECT_EQ(1, r->alive);
    EXPECT_EQ("Cy", ScriptStringToUtf8(r->name.Get()));
    EXPECT_EQ(3.0f, r->position[1]);
    EXPECT_EQ(other->GetInstance(), r->best.Get());
    ASSERT_TRUE(r->values);
    ScriptArray* values = static_cast<ScriptArray*>(r->values.Get());
    ASSERT_EQ(4u, ScriptArrayLength(values));
    EXPECT_EQ(10, values->At<int32_t>(3));
    // The source had no nested object, yet the target has one after the read, as with the streamed
    // read.
    EXPECT_TRUE(r->stats);
    ASSERT_TRUE(r->friends);
    ScriptList* readFriends = static_cast<ScriptList*>(r->friends.Get());
    ASSERT_EQ(3, readFriends->m_Size);
    EXPECT_EQ(third->GetInstance(), readFriends->m_Items->At<ScriptRef<ScriptObject>>(0).Get());
    EXPECT_FALSE(readFriends->m_Items->At<ScriptRef<ScriptObject>>(1));
    EXPECT_EQ(other->GetInstance(), readFriends->m_Items->At<ScriptRef<ScriptObject>>(2).Get());
}

// A behaviour with one array field "values" of the given element class, at +24.
ScriptClass* ValuesClass(const char* name, ScriptClass* element)
{
    // The image registration is repeated on each call, and the class found in that image by name
    // is reused. The element class counts only on the first call, so one name must go with one
    // element class throughout the process.
    ScriptImage* game = ScriptRegisterImage("Assembly-CSharp.dll");
    if (ScriptClass* existing = ScriptClassFromName(game, "", name))
        return existing;
    ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
    // 32 bytes: the inherited part up to 24 and one 8-byte reference. There is no C++ struct for
    // this layout, so the tests reach the field as instance + 24.
    ScriptClass* klass = ScriptRegisterClass(game, "", name, monoBehaviour, 32);
    AddField(klass, "values", ScriptArrayClassOf(element), 24);
    return klass;
}

// A Vector3[] read by name: stored as Vector3 (fixed-size elements read from their places),
// short and long, and stored as Vector2 (each element takes x and y; z stays 0).
TEST(ScriptSerializerSafeRead, AStoredArrayOfVectorsReadsElementByElement)
{
    SerializerScope scope;
    const EngineScriptClassTable& e = GetEngineScriptClassTable();
    struct Case
    {
        const char* className;
        ScriptClass* element;
        size_t components;
        size_t length;
    };
    // The length of 700 goes beyond the short cases so that a reader working in portions or
    // caching element positions is tested past its first elements. The Vector2 row stores two
    // components per element and has to be spread over three.
    const Case cases[] = {
        { "SerialVectors3", e.Vector3, 3, 1 },
        { "SerialVectors3", e.Vector3, 3, 700 },
        { "SerialVectors2", e.Vector2, 2, 5 },
    };
    // The target class is the same for all cases, and it is also the source class of the first
    // two. Only the last case needs a conversion of the element type.
    ScriptClass* targetClass = ValuesClass("SerialVectors3", e.Vector3);
    if (FindMonoScriptForClass(scope.host.Manager().GetScriptIDs(), targetClass) == nullptr)
        CreateMonoScriptForClass(targetClass);
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.className) + " x " + std::to_string(k.length));
        ScriptClass* klass = ValuesClass(k.className, k.element);
        if (FindMonoScriptForClass(scope.host.Manager().GetScriptIDs(), klass) == nullptr)
            CreateMonoScriptForClass(klass);
        MonoBehaviour* source = scope.Add(klass);
        ScriptRef<ScriptArray> stored = ScriptArrayNew(k.element, k.length);
        // The value names its place: element i, component j holds 10 * i + j + 1, so element 2 of
        // a Vector3 array is 21, 22, 23. The index steps by the stored component count, 2 or 3.
        for (size_t i = 0; i < k.length; ++i)
            for (size_t j = 0; j < k.components; ++j)
                reinterpret_cast<float*>(stored->Elements())[i * k.components + j] = float(i) * 10.0f + float(j + 1);
        // Assigns through a ScriptRef at the raw offset, so the field takes a proper reference to
        // the array. Copying the bare pointer would leave the array unheld once the local
        // reference ends.
        reinterpret_cast<ScriptRef<ScriptObject>*>(reinterpret_cast<uint8_t*>(source->GetInstance()) + 24)->operator=(
            ScriptRef<ScriptObject>(stored.Get()));
        TypeTree tree;
        GenerateTypeTree(*source, tree, kSkipOwnerReference);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
        MonoBehaviour* target = scope.Add(targetClass);
        // The data must name the script of the target. In the Vector2 case it names the source's
        // script, and without the exchange the behaviour would take on that class and its Vector2
        // layout.
        const int32_t targetScript = target->GetScriptReference();
        std::memcpy(data.data() + 4, &targetScript, 4);

        MemoryCacheReader reader(data);
        ReadObjectSafe(*target, tree, reader, 0, data.size(), kSkipOwnerReference);
        ScriptObject* read = reinterpret_cast<ScriptRef<ScriptObject>*>(reinterpret_cast<uint8_t*>(target->GetInstance()) + 24)->Get();
        ASSERT_NE(read, nullptr);
        ScriptArray* values = static_cast<ScriptArray*>(read);
        ASSERT_EQ(k.length, ScriptArrayLength(values));
        const float* v = reinterpret_cast<const float*>(values->Elements());
        for (size_t i = 0; i < k.length; ++i)
            for (size_t j = 0; j < 3; ++j)
            {
                // For Vector2 storage element 3 must read as 31, 32, 0: x and y from the data, z
                // zero. An element stride mistaken for 3 would already show in element 0, where z
                // would be 11.
                const float expected = j < k.components ? float(i) * 10.0f + float(j + 1) : 0.0f;
                if (v[i * 3 + j] != expected)
                {
                    ADD_FAILURE() << "element " << i << " component " << j << " is " << v[i * 3 + j];
                    // Ends the outer loop as well, so a systematic error gives one report and not
                    // two thousand.
                    i = k.length;
                    break;
                }
            }
    }
}

// A string field read by name takes a stored string; stored under a type that nothing converts
// to a string (an int), it keeps the text it had instead of turning empty.
TEST(ScriptSerializerSafeRead, AStringFieldTakesAStoredStringAndKeepsItsTextOverAnotherType)
{
    SerializerScope scope;
    RegisterBuiltinConverters(); // as the persistent manager does at start-up
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    struct Case
    {
        const char* className;
        ScriptClass* stored;
        const char* expected;
    };
    // The second case stores an int under the name of a string field. Since nothing converts it,
    // the field counts as not present in the data and its old text "Old" has to survive.
    const Case cases[] = { { "SerialNameAsString", c.string, "Stored" }, { "SerialNameAsInt", c.int32, "Old" } };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.className);
        ScriptImage* game = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* klass = ScriptClassFromName(game, "", k.className);
        // The class may have been registered by an earlier run of this test in the same process,
        // so it is created only when the lookup comes back empty.
        if (klass == nullptr)
        {
            ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
            klass = ScriptRegisterClass(game, "", k.className, monoBehaviour, 32);
            AddField(klass, "name", k.stored, 24);
        }
        if (FindMonoScriptForClass(scope.host.Manager().GetScriptIDs(), klass) == nullptr)
            CreateMonoScriptForClass(klass);
        MonoBehaviour* source = scope.Add(klass);
        // The field at 24 is a string reference in one case and an int in the other. The following
        // branch must use the type the class was registered with, because the raw address carries
        // none.
        uint8_t* fields = reinterpret_cast<uint8_t*>(source->GetInstance()) + 24;
        if (k.stored == c.string)
            reinterpret_cast<ScriptRef<ScriptString>*>(fields)->operator=(ScriptStringNew("Stored"));
        else
            *reinterpret_cast<int32_t*>(fields) = 1234;
        TypeTree tree;
        GenerateTypeTree(*source, tree, kSkipOwnerReference);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
        // The stored script reference is made the player's, so that the reader keeps the
        // player's layout: string "name".
        MonoBehaviour* target = scope.Add(scope.classes.player);
        // Only the script reference is exchanged. The tree still describes the source's single
        // "name" field, so the player's other fields have no node to be read from.
        const int32_t playerScript = target->GetScriptReference();
        std::memcpy(data.data() + 4, &playerScript, 4);
        Player* r = As<Player>(target);
        // Set before the read: this is the text the int case has to keep and the string case has
        // to replace with "Stored".
        r->name = ScriptStringNew("Old");

        MemoryCacheReader reader(data);
        ReadObjectSafe(*target, tree, reader, 0, data.size(), kSkipOwnerReference);
        ASSERT_TRUE(r->name);
        EXPECT_EQ(k.expected, ScriptStringToUtf8(r->name.Get()));
    }
}

// An int[] read by name from stored arrays: stored as int (the elements read in one go), and
// stored as 16-bit numbers (each element converted), short and long.
TEST(ScriptSerializerSafeRead, AStoredArrayOfNumbersReadsIntoAnIntArray)
{
    SerializerScope scope;
    RegisterBuiltinConverters(); // as the persistent manager does at start-up
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    struct Case
    {
        const char* className;
        ScriptClass* element;
        size_t length;
    };
    // Covers an empty array, a short and a long one for matching elements, and a short and a long
    // one for elements that need widening from 16 to 32 bits.
    const Case cases[] = {
        { "SerialValues32", c.int32, 0 },    { "SerialValues32", c.int32, 3 },    { "SerialValues32", c.int32, 5000 },
        { "SerialValues16", c.int16, 3 },    { "SerialValues16", c.int16, 5000 },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(std::string(k.className) + " x " + std::to_string(k.length));
        ScriptClass* klass = ValuesClass(k.className, k.element);
        if (FindMonoScriptForClass(scope.host.Manager().GetScriptIDs(), klass) == nullptr)
            CreateMonoScriptForClass(klass);
        MonoBehaviour* source = scope.Add(klass);
        ScriptRef<ScriptArray> stored = ScriptArrayNew(k.element, k.length);
        for (size_t i = 0; i < k.length; ++i)
        {
            // The values run from -1000 to 1999 and repeat after 3000 elements. All fit 16 bits,
            // so both element types hold the same numbers, and a conversion without sign extension
            // would turn -1000 into 64536.
            const int64_t v = int64_t(i % 3000) - 1000; // negatives too, within 16 bits
            if (k.element == c.int16)
                stored->At<int16_t>(i) = int16_t(v);
            else
                stored->At<int32_t>(i) = int32_t(v);
        }
        reinterpret_cast<ScriptRef<ScriptObject>*>(reinterpret_cast<uint8_t*>(source->GetInstance()) + 24)->operator=(
            ScriptRef<ScriptObject>(stored.Get()));
        TypeTree tree;
        GenerateTypeTree(*source, tree, kSkipOwnerReference);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
        // The stored script reference (after "m_Enabled" and its padding) is made the player's,
        // so that the reader keeps the target's layout: int[] "values".
        MonoBehaviour* target = scope.Add(scope.classes.player);
        int32_t storedScript = 0;
        std::memcpy(&storedScript, data.data() + 4, 4);
        // Confirms that byte 4 really holds the script reference before it is overwritten. A
        // change in the leading layout then fails here and not as a puzzling mismatch of the
        // array.
        ASSERT_EQ(source->GetScriptReference(), storedScript);
        const int32_t playerScript = target->GetScriptReference();
        std::memcpy(data.data() + 4, &playerScript, 4);

        MemoryCacheReader reader(data);
        ReadObjectSafe(*target, tree, reader, 0, data.size(), kSkipOwnerReference);
        Player* r = As<Player>(target);
        ASSERT_TRUE(r->values);
        ScriptArray* values = static_cast<ScriptArray*>(r->values.Get());
        ASSERT_EQ(k.length, ScriptArrayLength(values));
        for (size_t i = 0; i < k.length; ++i)
            if (values->At<int32_t>(i) != int32_t(i % 3000) - 1000)
            {
                ADD_FAILURE() << "element " << i << " is " << values->At<int32_t>(i);
                break;
            }
    }
}

// Arrays of 1- and 2-byte numbers align after their vector node; bool and byte arrays, read
// and written as byte arrays, align after their "Array" node as well.
TEST(ScriptSerializerValueTypes, ArraysOfNarrowNumbersAlignWhereTheirStreamsDo)
{
    // Compares the alignment flags of two nested nodes, the vector and the "Array" below it, for
    // six element types. A wrong flag would make a reader that follows the tree look for the next
    // field at an unpadded position.
    SerializerScope scope;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    struct Case
    {
        const char* className;
        ScriptClass* element;
        bool arrayAligns;
        bool vectorAligns;
    };
    // Bool and byte align at both nodes, sbyte, short and char at the outer node only. Int needs
    // no padding since its elements are 4 bytes wide. The int row reuses the class name of the
    // number-array test with the same element type.
    const Case cases[] = {
        { "SerialBools", c.boolean, true, true }, { "SerialBytes", c.byte, true, true },     { "SerialSBytes", c.sbyte, false, true },
        { "SerialShorts", c.int16, false, true }, { "SerialChars", c.charClass, false, true }, { "SerialValues32", c.int32, false, false },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.className);
        ScriptClass* klass = ValuesClass(k.className, k.element);
        if (FindMonoScriptForClass(scope.host.Manager().GetScriptIDs(), klass) == nullptr)
            CreateMonoScriptForClass(klass);
        MonoBehaviour* behaviour = scope.Add(klass);
        TypeTree tree;
        GenerateTypeTree(*behaviour, tree, kSkipOwnerReference);
        const TypeTreeIterator vector = FindChild(tree.Root(), "values");
        ASSERT_FALSE(vector.IsNull());
        const TypeTreeIterator array = FindChild(vector, "Array");
        ASSERT_FALSE(array.IsNull());
        EXPECT_EQ(k.vectorAligns, (vector.GetNode().m_MetaFlag & kAlignAfter) != 0);
        EXPECT_EQ(k.arrayAligns, (array.GetNode().m_MetaFlag & kAlignAfter) != 0);
    }
}

// Maps one instance ID to another and records every ID it is asked about.
class SwapFunctor : public GenerateIDFunctor
{
public:
    // With from 42 and to 7, an ID of 42 comes back as 7 and any other ID unchanged. The list in
    // seen keeps call order and repeats, so a test can check both which references were visited
    // and when.
    SwapFunctor(int32_t from, int32_t to) : m_From(from), m_To(to) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
    {
        seen.push_back(instanceID);
        return instanceID == m_From ? m_To : instanceID;
    }
    std::vector<int32_t> seen;

private:
    int32_t m_From;
    int32_t m_To;
};

// Runs the remapping once with and once without writing back. The functor must be asked in both
// cases, but only the first may change the behaviour.
TEST(ScriptSerializerRemap, ReferencesGoThroughTheFunctorAndAreStoredOnlyWhenWritingBack)
{
    SerializerScope scope;
    MonoBehaviour* from = scope.Add(scope.classes.target);
    MonoBehaviour* to = scope.Add(scope.classes.target);
    struct Case
    {
        const char* name;
        bool writeBack;
        bool expectSwapped;
        bool expectList; // a null List<Target> becomes an empty list
    };
    // Writing back also turns the null list into an empty one, while the read-only pass must leave
    // the object exactly as it was, null list included.
    const Case cases[] = {
        { "write back", true, true, true },
        { "read only", false, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* behaviour = scope.Add(scope.classes.player);
        Player* p = As<Player>(behaviour);
        p->best = ScriptRef<ScriptObject>(from->GetInstance());
        p->score = 5;
        SwapFunctor functor(from->GetInstanceID(), to->GetInstanceID());
        ReferenceRemapTransfer remap(kSkipOwnerReference, c.writeBack);
        remap.SetGenerateIDFunctor(&functor);
        behaviour->TransferRemapPPtr(remap);
        // Only a stored result can lead to the other object. In the read-only case the functor's
        // answer is dropped and the field keeps its first target.
        EXPECT_EQ(c.expectSwapped ? to->GetInstance() : from->GetInstance(), p->best.Get());
        EXPECT_EQ(c.expectList, bool(p->friends));
        EXPECT_EQ(5, p->score);
        // "m_Script" first, then the script field "best".
        ASSERT_EQ(2u, functor.seen.size());
        // The recorded ID is the one before the swap, since the functor notes its input. The int
        // field and the empty containers must not cause a call, which the count of two confirms.
        EXPECT_EQ(from->GetInstanceID(), functor.seen[1]);
    }
}

// A stand-in for the immediate-mode GUI module: it reports a style class whose after-load
// hook counts its calls.
int s_StyleHookCalls = 0;
ScriptClass* StyleClass()
{
    static ScriptClass* style = [] {
        ScriptClass* klass = ScriptRegisterClass(GetEngineScriptImage(), "OrvexEngine", "SerialGUIStyle", nullptr, 24);
        ScriptAddMethod(klass, "InternalOnAfterDeserialize", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void*, void**) {
            ++s_StyleHookCalls;
            return ScriptRef<ScriptObject>();
        });
        return klass;
    }();
    return style;
}
// A GUI module that only reports the style class.
struct StyleClassModule : IIMGUI
{
    // The tests of this module look at serialization only, so the drawing members do nothing and
    // report nothing handled.
    bool DoOnGUI(int32_t, BehaviourGUIState&, int32_t, int32_t, ScriptMethod*, void*, int32_t) override { return false; }
    void AddBehaviour(BehaviourListNode&) override {}
    ScriptClass* GetGUIStyleClass() override { return StyleClass(); }
    int32_t GetGUITargetDisplayMask(ScriptClass*) override { return 1; }
};

// Mirrors the class that StyleScope registers: one style at 24 and an array of styles at 32.
struct StyleHolder : ScriptingEngineObject
{
    ScriptRef<ScriptObject> style;  // 24
    ScriptRef<ScriptObject> styles; // 32
};

// The module is present for the scope's lifetime (the back ends are filled with its row).
struct StyleScope
{
    // The module lives inside the scope, and SetIMGUIModule stores its address. The scope must
    // therefore outlast all use of the module, which the destructor ends by restoring the previous
    // one.
    StyleClassModule module;
    IIMGUI* previous;
    ScriptClass* holder;
    // Tests construct this scope before SerializerScope, so the module is in place when the host's
    // back ends are filled, and it is removed only after the host has gone. In the opposite order
    // the back ends would be set up without the style class.
    StyleScope() : previous(GetIMGUIModule())
    {
        RegisterScriptHostTestPlaceholders();
        SetIMGUIModule(&module);
        // The holder class is registered once, while the module is installed anew for each scope.
        // The later assignment copies the shared handle into the scope.
        static ScriptClass* holderClass = [] {
            ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
            ScriptClass* klass = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "SerialStyleHolder", monoBehaviour,
                                                     int32_t(sizeof(StyleHolder)));
            AddField(klass, "style", StyleClass(), 24);
            AddField(klass, "styles", ScriptArrayClassOf(StyleClass()), 32);
            return klass;
        }();
        holder = holderClass;
    }
    ~StyleScope() { SetIMGUIModule(previous); }
};

// Reaches the native value behind a managed style and returns it by reference, so writes go
// straight into the style. The reference is of use only while the managed object is held.
GUIStyleValue& NativeStyle(const ScriptRef<ScriptObject>& style)
{
    return *NativeValueSlot<GUIStyleValue>(style.Get());
}

// Writes a style with one value changed in most groups of its fields, checks the byte count, reads
// it into a new behaviour and compares. The clip offset is set but must come back as zero.
TEST(ScriptSerializerGUIStyle, AStyleRoundTripsAlignedAndItsClipOffsetIsReset)
{
    StyleScope styles;
    SerializerScope scope;
    MonoBehaviour* source = scope.Add(styles.holder);
    StyleHolder* h = As<StyleHolder>(source);
    h->style = NewConstructedScriptingObject(StyleClass());
    GUIStyleValue& style = NativeStyle(h->style);
    style.name = "ab";
    style.states[1].background = 42;
    style.states[1].textColor = ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f);
    style.padding.m_Top = 3;
    style.fontSize = 14;
    style.alignment = 4;
    style.richText = false;
    style.contentOffset = Vector2f(1.0f, 2.0f);
    style.clipOffset = Vector2f(9.0f, 9.0f);
    style.stretchHeight = true;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));
    // The behaviour's part (20 bytes), the style (name 4 + 2 padded to 8; eight states of a
    // reference and a colour; four rect offsets; the font; three ints; two bools padded to 4;
    // two ints; a vector; two floats; two bools padded to 4), then the empty style array.
    const size_t styleBytes = 8 + 8 * (12 + 16) + 4 * 16 + 12 + 12 + 4 + 8 + 8 + 8 + 4;
    // The style adds up to 8 + 224 + 64 + 12 + 12 + 4 + 8 + 8 + 8 + 4 = 352 bytes. With 20 in
    // front and 4 for the count of the empty array the data has 376. Missing padding after the
    // name or the bools would change this sum.
    EXPECT_EQ(20 + styleBytes + 4, data.size());

    // The counter is shared by all style tests, so it is cleared right before the read whose calls
    // are to be counted.
    s_StyleHookCalls = 0;
    MonoBehaviour* target = scope.Add(styles.holder);
    ASSERT_TRUE(ReadObjectFromVector(*target, data, kSkipOwnerReference));
    StyleHolder* r = As<StyleHolder>(target);
    ASSERT_TRUE(r->style);
    const GUIStyleValue& read = NativeStyle(r->style);
    EXPECT_EQ(core::string("ab"), read.name);
    EXPECT_EQ(42, read.states[1].background);
    EXPECT_EQ(0.25f, read.states[1].textColor.g);
    EXPECT_EQ(3, read.padding.m_Top);
    EXPECT_EQ(14, read.fontSize);
    EXPECT_EQ(4, read.alignment);
    EXPECT_FALSE(read.richText);
    EXPECT_EQ(2.0f, read.contentOffset.y);
    EXPECT_TRUE(read.stretchHeight);
    EXPECT_EQ(0.0f, read.clipOffset.x);
    // One call for the one style field. The array has no elements and so adds none.
    EXPECT_EQ(1, s_StyleHookCalls);
}

TEST(ScriptSerializerGUIStyle, ANullStyleInAnArrayIsWrittenDefaultAndReadAsANewStyle)
{
    StyleScope styles;
    SerializerScope scope;
    MonoBehaviour* source = scope.Add(styles.holder);
    StyleHolder* h = As<StyleHolder>(source);
    // Only elements 0 and 2 are filled, so a null lies between two styles. If it were skipped
    // instead of written, element 2 with its font size of 30 would be read at position 1.
    ScriptRef<ScriptArray> array = ScriptArrayNew(StyleClass(), 3);
    array->At<ScriptRef<ScriptObject>>(0) = NewConstructedScriptingObject(StyleClass());
    array->At<ScriptRef<ScriptObject>>(2) = NewConstructedScriptingObject(StyleClass());
    NativeStyle(array->At<ScriptRef<ScriptObject>>(2)).fontSize = 30;
    h->styles = ScriptRef<ScriptObject>(array.Get());
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));

    s_StyleHookCalls = 0;
    MonoBehaviour* target = scope.Add(styles.holder);
    ASSERT_TRUE(ReadObjectFromVector(*target, data, kSkipOwnerReference));
    ScriptArray* read = static_cast<ScriptArray*>(As<StyleHolder>(target)->styles.Get());
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(3u, ScriptArrayLength(read));
    for (size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(read->At<ScriptRef<ScriptObject>>(i)) << i;
    EXPECT_EQ(0, NativeStyle(read->At<ScriptRef<ScriptObject>>(1)).fontSize);
    // A zeroed value would have false here, so this tells a default style from an all-zero one.
    EXPECT_TRUE(NativeStyle(read->At<ScriptRef<ScriptObject>>(1)).stretchWidth); // a default style
    EXPECT_EQ(30, NativeStyle(read->At<ScriptRef<ScriptObject>>(2)).fontSize);
    EXPECT_EQ(4, s_StyleHookCalls); // the single style field (a new one) and each of the three
}

TEST(ScriptSerializerGUIStyle, RemappingPassesTheStatesThenTheFontThroughTheFunctor)
{
    StyleScope styles;
    SerializerScope scope;
    MonoBehaviour* behaviour = scope.Add(styles.holder);
    StyleHolder* h = As<StyleHolder>(behaviour);
    h->style = NewConstructedScriptingObject(StyleClass());
    GUIStyleValue& style = NativeStyle(h->style);
    // The states get 100 to 107, then state 1 is changed to 42, the ID the functor replaces by 7.
    // Distinct numbers make the order of the visits readable from the functor's record.
    for (int i = 0; i < GUIStyleValue::kStateCount; ++i)
        style.states[i].background = 100 + i;
    style.states[1].background = 42;
    style.font = 77;
    SwapFunctor functor(42, 7);
    ReferenceRemapTransfer remap(kSkipOwnerReference, true);
    remap.SetGenerateIDFunctor(&functor);
    behaviour->TransferRemapPPtr(remap);
    const GUIStyleValue& after = NativeStyle(h->style);
    EXPECT_EQ(7, after.states[1].background);
    EXPECT_EQ(100, after.states[0].background);
    EXPECT_EQ(77, after.font);
    // "m_Script", then the eight states in order, then the font.
    const std::vector<int32_t> expected = { behaviour->GetScriptReference(), 100, 42, 102, 103, 104, 105, 106, 107, 77 };
    // Ten calls are expected: the script, eight states and the font. The 42 appears as it was
    // before replacement, and comparing the whole vector also rules out extra or repeated calls.
    EXPECT_EQ(expected, functor.seen);
}
// A behaviour's style holds its textures and font as instance IDs in the native style, with no
// managed reference to them: the unused-asset collection marks them through the behaviour's
// serialized data, so a texture named only there survives, while one nothing names goes.
TEST(ScriptSerializerGUIStyle, ATextureNamedOnlyInABehavioursStyleSurvivesAnUnusedAssetCollection)
{
    StyleScope styles;
    SerializerScope scope;
    MonoBehaviour* behaviour = scope.Add(styles.holder);
    // Without this flag the behaviour itself would be a candidate for collection, and then nothing
    // would name the two textures.
    behaviour->SetHideFlags(kDontUnloadUnusedAsset); // a root, as a scene behaviour is
    StyleHolder* h = As<StyleHolder>(behaviour);
    h->style = NewConstructedScriptingObject(StyleClass());
    Texture2D* background = Object::Produce<Texture2D>();
    Texture2D* onBackground = Object::Produce<Texture2D>();
    Texture2D* loose = Object::Produce<Texture2D>();
    GUIStyleValue& style = NativeStyle(h->style);
    // Two different states, 0 and 5, are used, so a collection that followed only the first state
    // would lose the second texture.
    style.states[0].background = background->GetInstanceID();
    style.states[5].background = onBackground->GetInstanceID();
    // The IDs are taken now because the loose texture should be gone after the collection, and its
    // pointer must not be used then. Looking up an ID is still valid and gives null for it.
    const int32_t backgroundID = background->GetInstanceID();
    const int32_t onBackgroundID = onBackground->GetInstanceID();
    const int32_t looseID = loose->GetInstanceID();
    {
        ConsoleCapture console;
        CollectUnusedAssets(false);
        // Objects may be deleted in batches after the collection call returns, so the lookup below
        // waits until those deletions are finished.
        WaitForBatchDeletesToComplete();
    }
    EXPECT_EQ(background, Object::IDToPointer(backgroundID));
    EXPECT_EQ(onBackground, Object::IDToPointer(onBackgroundID));
    EXPECT_EQ(nullptr, Object::IDToPointer(looseID));
    // The style stops naming the textures before they are destroyed, and the behaviour's flag is
    // cleared so that it is no longer kept as a root for later tests.
    style.states[0].background = 0;
    style.states[5].background = 0;
    behaviour->SetHideFlags(0);
    Object::DestroyAndFree(background);
    Object::DestroyAndFree(onBackground);
}

// JsonUtility's form of a style: its serialized fields with {"instanceID": n} references, read
// back into new styles whose after-load hook runs once each.
TEST(ScriptSerializerGUIStyle, AStyleConvertsToJsonAndBack)
{
    // Converts a holder with one style and an array of two, the second null, to text, and reads
    // the text into another holder.
    StyleScope styles;
    SerializerScope scope;
    MonoBehaviour* source = scope.Add(styles.holder);
    StyleHolder* h = As<StyleHolder>(source);
    h->style = NewConstructedScriptingObject(StyleClass());
    GUIStyleValue& style = NativeStyle(h->style);
    style.name = "ab";
    style.states[1].background = 42;
    style.fontSize = 14;
    ScriptRef<ScriptArray> array = ScriptArrayNew(StyleClass(), 2);
    array->At<ScriptRef<ScriptObject>>(0) = NewConstructedScriptingObject(StyleClass());
    NativeStyle(array->At<ScriptRef<ScriptObject>>(0)).alignment = 4;
    h->styles = ScriptRef<ScriptObject>(array.Get());

    const std::string text = ScriptObjectToJsonText(source->GetInstance(), false).c_str();
    // Checks pieces of the text and not the whole. They fix the names and order of neighbouring
    // members, the {"instanceID": n} form of references and the colour components, while leaving
    // the stretches between them open.
    for (const char* fragment : { "\"style\":{\"m_Name\":\"ab\",\"m_Normal\":{\"m_Background\":{\"instanceID\":0},",
                              "\"m_Hover\":{\"m_Background\":{\"instanceID\":42},\"m_TextColor\":{\"r\":0.0,\"g\":0.0,\"b\":0.0,\"a\":1.0}}",
                              "\"m_Font\":{\"instanceID\":0},\"m_FontSize\":14,\"m_FontStyle\":0,\"m_Alignment\":0,",
                              "\"m_StretchWidth\":true,\"m_StretchHeight\":false}", "\"styles\":[{\"m_Name\":\"\"" })
        EXPECT_NE(std::string::npos, text.find(fragment)) << fragment << "\n" << text;

    // Cleared after the source was built and converted, so that only the hooks of the following
    // read are counted.
    s_StyleHookCalls = 0;
    MonoBehaviour* target = scope.Add(styles.holder);
    core::string error;
    ASSERT_TRUE(OverwriteScriptObjectFromJsonText(text.c_str(), text.size(), target->GetInstance(), error)) << error.c_str();
    StyleHolder* r = As<StyleHolder>(target);
    ASSERT_TRUE(r->style);
    EXPECT_EQ(core::string("ab"), NativeStyle(r->style).name);
    EXPECT_EQ(42, NativeStyle(r->style).states[1].background);
    EXPECT_EQ(14, NativeStyle(r->style).fontSize);
    ScriptArray* read = static_cast<ScriptArray*>(r->styles.Get());
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(2u, ScriptArrayLength(read));
    ASSERT_TRUE(read->At<ScriptRef<ScriptObject>>(1)) << "a null element reads back as a new style";
    EXPECT_EQ(4, NativeStyle(read->At<ScriptRef<ScriptObject>>(0)).alignment);
    EXPECT_TRUE(NativeStyle(read->At<ScriptRef<ScriptObject>>(1)).stretchWidth);
    // One call for the style field and one for each of the two elements, including the element
    // that was null and became a new style.
    EXPECT_EQ(3, s_StyleHookCalls); // the style field and each element
}

// A behaviour implementing the serialization callbacks; its counters are not serialized.
struct Receiver : ScriptingEngineObject
{
    // Only value takes part in serialization. The counters share the object so that the callbacks
    // can reach them through self, and a test can read them from the instance afterwards.
    int32_t value;  // 24
    int32_t before; // 28
    int32_t after;  // 32
};

ScriptClass* ReceiverClass()
{
    static ScriptClass* receiver = [] {
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
        ScriptClass* klass = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "SerialReceiver", monoBehaviour,
                                                 int32_t(sizeof(Receiver)));
        // The interface has to be listed on the class, as having methods with the right names is a
        // matter of the class alone. The two methods added below then stand for its
        // implementation.
        klass->interfaces.push_back(ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "ISerializationCallbackReceiver"));
        AddField(klass, "value", c.int32, 24);
        // The counters are public but marked as not serialized. Otherwise a read would overwrite
        // the target's counters with the source's, and the expected counts would mix both objects.
        ScriptAddField(klass, "before", ScriptTypeOf(c.int32), kPublic | kScriptFieldNotSerialized, 28);
        ScriptAddField(klass, "after", ScriptTypeOf(c.int32), kPublic | kScriptFieldNotSerialized, 32);
        const ScriptType voidType = ScriptTypeOf(c.voidClass);
        ScriptAddMethod(klass, "OnBeforeSerialize", {}, voidType, kScriptMethodVirtual, [](void* self, void**) {
            ++static_cast<Receiver*>(self)->before;
            return ScriptRef<ScriptObject>();
        });
        // The counterpart of the method above: it counts on the object that was read, so one pass
        // raises before on the source and after on the target.
        ScriptAddMethod(klass, "OnAfterDeserialize", {}, voidType, kScriptMethodVirtual, [](void* self, void**) {
            ++static_cast<Receiver*>(self)->after;
            return ScriptRef<ScriptObject>();
        });
        return klass;
    }();
    return receiver;
}

// Runs the same write and read with and without the flag that suppresses callbacks. The value must
// arrive in both cases, as the flag affects the calls and not the data.
TEST(ScriptSerializerCallbacks, WritesCallBeforeAndReadsCallAfterUnlessSkipped)
{
    SerializerScope scope;
    struct Case
    {
        const char* name;
        uint32_t flags;
        int32_t expectBefore;
        int32_t expectAfter;
    };
    const Case cases[] = {
        { "callbacks", kSkipOwnerReference, 1, 1 },
        { "skipped", kSkipOwnerReference | kSkipSerializationCallbacks, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* source = scope.Add(ReceiverClass());
        MonoBehaviour* target = scope.Add(ReceiverClass());
        As<Receiver>(source)->value = 6;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*source, data, c.flags));
        ASSERT_TRUE(ReadObjectFromVector(*target, data, c.flags));
        EXPECT_EQ(c.expectBefore, As<Receiver>(source)->before);
        // The cross checks matter as much as the counts: writing must not call the after method,
        // and reading must not call the before method.
        EXPECT_EQ(0, As<Receiver>(source)->after);
        EXPECT_EQ(0, As<Receiver>(target)->before);
        EXPECT_EQ(c.expectAfter, As<Receiver>(target)->after);
        EXPECT_EQ(6, As<Receiver>(target)->value);
    }
}
// The copy's after-deserialize call comes once, after its references point at the clones:
// reading the copied state skips it, the remapping pass makes it.
TEST(ScriptSerializerCallbacks, ACloneHearsAfterDeserializeOnceAndItsOriginalBeforeSerializeOnce)
{
    SerializerScope scope;
    GameObject* go = nullptr;
    MonoBehaviour* original = scope.host.Add(ReceiverClass(), true, &go);
    As<Receiver>(original)->value = 4;
    // Adding the behaviour may already have serialized it, so the count is compared with this
    // starting value and not with 0.
    const int32_t beforeOriginal = As<Receiver>(original)->before;
    GameObject* copy = dynamic_pptr_cast<GameObject>(CloneObject(*go));
    ASSERT_NE(nullptr, copy);
    MonoBehaviour* behaviour = nullptr;
    for (size_t i = 0; i < copy->GetComponentCount(); ++i)
        if (MonoBehaviour* b = dynamic_pptr_cast<MonoBehaviour>(&copy->GetComponentAtIndex(i)))
            behaviour = b;
    ASSERT_NE(nullptr, behaviour);
    EXPECT_EQ(4, As<Receiver>(behaviour)->value);
    // Must be exactly 1: the read of the copied state passes kSkipSerializationCallbacks, and the
    // later remapping pass makes the call. A count of 2 would mean that the script also ran while
    // its references still pointed at the originals.
    EXPECT_EQ(1, As<Receiver>(behaviour)->after);
    EXPECT_EQ(beforeOriginal + 1, As<Receiver>(original)->before);
    DestroyObjectHighLevel(copy, true);
}
// Arrays of a serializable class and of a serializable struct, and a struct field.
struct Numbers
{
    // An embedded value has no header of its own: a lies at 0 and b at 4 inside the struct,
    // although they are registered at 16 and 20.
    int32_t a;
    float b;
};
struct Squad : ScriptingEngineObject
{
    // Covers the three ways a nested layout occurs: an array of objects held by reference, an
    // array of values stored in place, and a value embedded in the behaviour.
    ScriptRef<ScriptObject> members; // 24 Stats[]
    ScriptRef<ScriptObject> points;  // 32 Numbers[]
    Numbers single;                  // 40
};

struct SquadClasses
{
    ScriptClass* squad;
    ScriptClass* numbers;
};

// Registers the struct before the behaviour that uses it, and goes through Get for the Stats
// class. As there, a host must exist before the first call because MonoBehaviour is looked up in
// the engine image.
SquadClasses& Squads()
{
    static SquadClasses s = [] {
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptImage* game = ScriptRegisterImage("Assembly-CSharp.dll");
        SquadClasses x{};
        x.numbers = ScriptRegisterValueType(game, "", "SerialNumbers", int32_t(sizeof(Numbers)));
        x.numbers->typeFlags |= kScriptTypeAttrSerializable;
        // Field offsets of value types count the 16-byte header. For the field single at 40 the
        // address of a is base + 16 + (40 - 16) = base + 40, and that of b is base + 20 + 24 =
        // base + 44.
        AddField(x.numbers, "a", c.int32, 16);
        AddField(x.numbers, "b", c.single, 20);
        ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
        x.squad = ScriptRegisterClass(game, "", "SerialSquad", monoBehaviour, int32_t(sizeof(Squad)));
        AddField(x.squad, "members", ScriptArrayClassOf(Get().stats), 24);
        AddField(x.squad, "points", ScriptArrayClassOf(x.numbers), 32);
        AddField(x.squad, "single", x.numbers, 40);
        return x;
    }();
    return s;
}

// Each element gets an object of its own, with levels counting up from firstLevel: a count of 4
// and a first level of 1 give 1, 2, 3, 4. A bare new array of a class would hold only nulls.
ScriptRef<ScriptArray> StatsArray(size_t count, int32_t firstLevel)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(Get().stats, count);
    for (size_t i = 0; i < count; ++i)
    {
        ScriptRef<ScriptObject> stats = NewConstructedScriptingObject(Get().stats);
        static_cast<Stats*>(stats.Get())->level = firstLevel + int32_t(i);
        array->At<ScriptRef<ScriptObject>>(i) = stats;
    }
    return array;
}

// Reads four stored objects into targets that hold two or four, by position and by name. With the
// right count both the array and its objects are kept and refilled, otherwise both are replaced.
TEST(ScriptSerializerNested, ArraysOfNestedObjectsAreReusedOnlyWhenTheCountMatches)
{
    SerializerScope scope;
    ScriptClass* squad = Squads().squad;
    MonoBehaviour* source = scope.Add(squad);
    Squad* s = As<Squad>(source);
    s->members = ScriptRef<ScriptObject>(StatsArray(4, 1).Get());
    ScriptRef<ScriptArray> points = ScriptArrayNew(Squads().numbers, 3);
    // Gives {10, 0}, {11, 0.5} and {12, 1}, so a wrong element stride shows in either member.
    for (size_t i = 0; i < 3; ++i)
        points->At<Numbers>(i) = Numbers{ int32_t(10 + i), 0.5f * float(i) };
    s->points = ScriptRef<ScriptObject>(points.Get());
    s->single = Numbers{ 5, 1.5f };
    TypeTree tree;
    GenerateTypeTree(*source, tree, kSkipOwnerReference);
    // The element class is described once, under the field's node, "Array" and "data".
    const TypeTreeIterator membersNode = FindChild(tree.Root(), "members");
    ASSERT_FALSE(membersNode.IsNull());
    EXPECT_STREQ("SerialStats", membersNode.Type());
    const TypeTreeIterator element = FindChild(FindChild(membersNode, "Array"), "data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ("SerialStats", element.Type());
    EXPECT_EQ(3u, ChildCount(element));
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, kSkipOwnerReference));

    struct Case
    {
        const char* name;
        bool safeRead;
        size_t existing; // elements the target's Stats[] holds before the read
        bool sameArray;
    };
    const Case cases[] = {
        { "streamed, 2 held", false, 2, false },
        { "streamed, 4 held", false, 4, true },
        { "safe read, 2 held", true, 2, false },
        { "safe read, 4 held", true, 4, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MonoBehaviour* target = scope.Add(squad);
        Squad* t = As<Squad>(target);
        // The held objects start at level 100, far from the stored 1 to 4, so a level that was not
        // overwritten is recognizable. This reference also keeps the old array alive for the
        // comparison after the read.
        ScriptRef<ScriptArray> held = StatsArray(c.existing, 100);
        ScriptObject* heldFirst = held->At<ScriptRef<ScriptObject>>(0).Get();
        t->members = ScriptRef<ScriptObject>(held.Get());
        if (c.safeRead)
        {
            MemoryCacheReader reader(data);
            ReadObjectSafe(*target, tree, reader, 0, data.size(), kSkipOwnerReference);
        }
        else
            ASSERT_TRUE(ReadObjectFromVector(*target, data, kSkipOwnerReference));
        ScriptArray* members = static_cast<ScriptArray*>(t->members.Get());
        ASSERT_NE(nullptr, members);
        EXPECT_EQ(c.sameArray, members == held.Get());
        ASSERT_EQ(4u, ScriptArrayLength(members));
        for (size_t i = 0; i < 4; ++i)
        {
            ASSERT_TRUE(members->At<ScriptRef<ScriptObject>>(i));
            EXPECT_EQ(int32_t(1 + i), static_cast<Stats*>(members->At<ScriptRef<ScriptObject>>(i).Get())->level);
        }
        // Goes one level deeper than the array check: the objects inside must be reused or
        // replaced together with their array. Reuse keeps references that scripts hold to the
        // elements valid.
        EXPECT_EQ(c.sameArray, members->At<ScriptRef<ScriptObject>>(0).Get() == heldFirst);
        ScriptArray* readPoints = static_cast<ScriptArray*>(t->points.Get());
        ASSERT_NE(nullptr, readPoints);
        ASSERT_EQ(3u, ScriptArrayLength(readPoints));
        // The last element is 12 and 0.5 * 2 = 1. Reaching it correctly needs the right 8-byte
        // step for both writing and reading.
        EXPECT_EQ(12, readPoints->At<Numbers>(2).a);
        EXPECT_EQ(1.0f, readPoints->At<Numbers>(2).b);
        EXPECT_EQ(5, t->single.a);
        EXPECT_EQ(1.5f, t->single.b);
    }
}

// Saves behaviours together with their scripts to a file and loads them as new objects. Unlike the
// in-memory round trips, references here pass through file-local identifiers and must come out as
// the loaded objects.
TEST(ScriptSerializerFile, ABehaviourSavedToAFileLoadsBackWithItsValuesAndReferences)
{
    SerializerScope scope;
    PersistentTestScope persistent;
    ScopedTempFolder folder;
    MonoBehaviour* player = scope.Add(scope.classes.player);
    MonoBehaviour* first = scope.Add(scope.classes.target);
    MonoBehaviour* second = scope.Add(scope.classes.target);
    Player* p = As<Player>(player);
    p->score = 900;
    p->lives = 2;
    p->name = ScriptStringNew("Dee");
    ScriptRef<ScriptObject> stats = NewConstructedScriptingObject(scope.classes.stats);
    static_cast<Stats*>(stats.Get())->level = 4;
    static_cast<Stats*>(stats.Get())->speed = 2.5f;
    static_cast<Stats*>(stats.Get())->title = ScriptStringNew("pro");
    p->stats = stats;
    ScriptRef<ScriptObject> friends = NewConstructedScriptingObject(scope.classes.listOfTargets);
    ScriptList* list = static_cast<ScriptList*>(friends.Get());
    // The items array has room for four but the count is 2, as in a list that has grown. Only the
    // counted items may reach the file.
    list->m_Items = ScriptArrayNew(scope.classes.target, 4);
    list->m_Items->At<ScriptRef<ScriptObject>>(0) = ScriptRef<ScriptObject>(first->GetInstance());
    list->m_Items->At<ScriptRef<ScriptObject>>(1) = ScriptRef<ScriptObject>(second->GetInstance());
    list->m_Size = 2;
    p->friends = friends;
    p->best = ScriptRef<ScriptObject>(second->GetInstance());

    // A second script class in the same file, written after the player: each script class
    // keeps its own stored layout.
    if (FindMonoScriptForClass(scope.host.Manager().GetScriptIDs(), Squads().squad) == nullptr)
        CreateMonoScriptForClass(Squads().squad);
    MonoBehaviour* squad = scope.Add(Squads().squad);
    As<Squad>(squad)->single = Numbers{ 8, 0.75f };

    // The script assets come first (lowest identifiers), so that each behaviour finds its
    // script loaded; the player is stored before the targets of its references.
    ObjectFileWriter writer;
    writer.AddObject(*PPtr<MonoScript>::Dereference(player->GetScriptReference()), 1);
    writer.AddObject(*PPtr<MonoScript>::Dereference(first->GetScriptReference()), 2);
    writer.AddObject(*PPtr<MonoScript>::Dereference(squad->GetScriptReference()), 3);
    // The local identifiers given here are the ones looked up after loading: 4 for the player, 5
    // and 6 for the two targets, 7 for the squad. The player refers forward to 5 and 6, which are
    // not loaded before it.
    writer.AddObject(*player, 4);
    writer.AddObject(*first, 5);
    writer.AddObject(*second, 6);
    writer.AddObject(*squad, 7);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    const std::string path = folder.Write("behaviours", bytes);

    {
        LogCapture quiet;
        ASSERT_EQ(0, persistent.Manager().LoadFileCompletely(path.c_str()));
    }
    // Turns a local identifier of the file into the instance ID the manager assigned to it, and
    // then into the object. The result is null when nothing was loaded for it or when it is not a
    // behaviour.
    auto loaded = [&](int64_t local) {
        return dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(persistent.Manager().GetPersistentInstanceID(path.c_str(), local)));
    };
    MonoBehaviour* loadedPlayer = loaded(4);
    MonoBehaviour* loadedFirst = loaded(5);
    MonoBehaviour* loadedSecond = loaded(6);
    ASSERT_NE(nullptr, loadedPlayer);
    ASSERT_NE(nullptr, loadedFirst);
    ASSERT_NE(nullptr, loadedSecond);
    // The originals still exist, so this makes sure that the checks below look at a newly loaded
    // object and not at the one that was saved.
    ASSERT_NE(player, loadedPlayer);
    ASSERT_EQ(scope.classes.player, loadedPlayer->GetClass());
    Player* r = As<Player>(loadedPlayer);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(900, r->score);
    EXPECT_EQ(2, r->lives);
    EXPECT_EQ("Dee", ScriptStringToUtf8(r->name.Get()));
    ASSERT_TRUE(r->stats);
    EXPECT_EQ(4, static_cast<Stats*>(r->stats.Get())->level);
    EXPECT_EQ(2.5f, static_cast<Stats*>(r->stats.Get())->speed);
    EXPECT_EQ("pro", ScriptStringToUtf8(static_cast<Stats*>(r->stats.Get())->title.Get()));
    // References point at the loaded objects, not at the originals.
    ASSERT_TRUE(r->friends);
    ScriptList* readList = static_cast<ScriptList*>(r->friends.Get());
    ASSERT_EQ(2, readList->m_Size);
    EXPECT_EQ(loadedFirst->GetInstance(), readList->m_Items->At<ScriptRef<ScriptObject>>(0).Get());
    EXPECT_EQ(loadedSecond->GetInstance(), readList->m_Items->At<ScriptRef<ScriptObject>>(1).Get());
    EXPECT_EQ(loadedSecond->GetInstance(), r->best.Get());
    MonoBehaviour* loadedSquad = loaded(7);
    ASSERT_NE(nullptr, loadedSquad);
    ASSERT_NE(nullptr, loadedSquad->GetInstance());
    // The squad was stored after the player with a different set of fields. Its values come back
    // right only if it was read by its own layout.
    EXPECT_EQ(8, As<Squad>(loadedSquad)->single.a);
    EXPECT_EQ(0.75f, As<Squad>(loadedSquad)->single.b);
    for (MonoBehaviour* b : { loadedPlayer, loadedFirst, loadedSecond, loadedSquad })
        DestroyObjectHighLevel(b, true);
}
// A behaviour read back with another layout than it was stored with is reported under the
// class name of the script it loads with, when that script is known.
TEST(ScriptSerializerFile, ABehaviourStoredWithAnotherLayoutIsReportedByItsScriptsName)
{
    // Stores a player under the wrong script on purpose and checks the message that the load logs.
    // The text depends on whether the script can be found.
    SerializerScope scope;
    PersistentTestScope persistent;
    ScopedTempFolder folder;
    MonoBehaviour* player = scope.Add(scope.classes.player);
    MonoBehaviour* target = scope.Add(scope.classes.target);
    MonoScript* targetScript = PPtr<MonoScript>::Dereference(target->GetScriptReference());
    ASSERT_NE(nullptr, targetScript);
    struct Case
    {
        const char* file;
        bool scriptStored;
        const char* message;
    };
    // Both rows store the same fields. In the first the script reference leads to the target's
    // script, so its name can be given, and in the second it leads nowhere and the message has to
    // do without.
    const Case cases[] = {
        { "named", true, "A script behaviour (probably SerialTarget?) has a different serialization layout when loading." },
        { "unknown", false, "A script behaviour (script unknown or not yet loaded) has a different serialization layout when loading." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Stored with the player's fields but naming the target's script (or none), and without
        // type trees: the streamed read takes the layout of the script it finds, which has no
        // fields of its own.
        ObjectFileWriter writer(false);
        // The target's script is in the file in both cases, at identifier 1. Whether the behaviour
        // refers to it is decided only by the mapping in the next step.
        writer.AddObject(*targetScript, 1);
        if (c.scriptStored)
            writer.MapExternalObject(player->GetScriptReference(), 0, 1);
        writer.AddObject(*player, 2);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        const std::string path = folder.Write(c.file, bytes);
        LogCapture log;
        ASSERT_EQ(0, persistent.Manager().LoadFileCompletely(path.c_str()));
        EXPECT_TRUE(log.Contains(c.message));
        // The mismatch is reported, but an object may exist all the same, so it is looked up and
        // destroyed if present.
        if (Object* loaded = Object::IDToPointer(persistent.Manager().GetPersistentInstanceID(path.c_str(), 2)))
            DestroyObjectHighLevel(loaded, true);
    }
}

// The game object a loaded behaviour belongs to is the one its file names: here the game
// object comes from another file whose component list does not name the behaviour, so only
// the behaviour's own reference can link the two.
TEST(ScriptSerializerFile, ALoadedBehaviourBelongsToTheGameObjectItsFileNames)
{
    // Writes the game object and the behaviour into two separate files and loads the owner's file
    // first, so the reference from the second file finds its object.
    SerializerScope scope;
    PersistentTestScope persistent;
    InstallGameObjectTransfers();
    ScopedTempFolder folder;
    GameObject* owner = nullptr;
    MonoBehaviour* behaviour = scope.host.Add(scope.classes.target, true, &owner);

    ObjectFileWriter ownerWriter;
    ownerWriter.AddObject(*owner, 1);
    dynamic_array<uint8_t> ownerBytes(kMemTempAlloc);
    ownerWriter.Write(ownerBytes);
    const std::string ownerPath = folder.Write("owner", ownerBytes);

    ObjectFileWriter behaviourWriter;
    // The owner's file becomes the first external file of the behaviour's file, which is the 1
    // passed as file index in the next call. The second 1 there is the owner's identifier within
    // its own file.
    behaviourWriter.AddExternal(ownerPath.c_str());
    behaviourWriter.MapExternalObject(owner->GetInstanceID(), 1, 1);
    behaviourWriter.AddObject(*PPtr<MonoScript>::Dereference(behaviour->GetScriptReference()), 1);
    behaviourWriter.AddObject(*behaviour, 2);
    dynamic_array<uint8_t> behaviourBytes(kMemTempAlloc);
    behaviourWriter.Write(behaviourBytes);
    const std::string behaviourPath = folder.Write("behaviour", behaviourBytes);

    PersistentManager& pm = persistent.Manager();
    {
        LogCapture quiet;
        ASSERT_EQ(0, pm.LoadFileCompletely(ownerPath.c_str()));
        ASSERT_EQ(0, pm.LoadFileCompletely(behaviourPath.c_str()));
    }
    GameObject* loadedOwner = dynamic_pptr_cast<GameObject>(Object::IDToPointer(pm.GetPersistentInstanceID(ownerPath.c_str(), 1)));
    MonoBehaviour* loaded = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(pm.GetPersistentInstanceID(behaviourPath.c_str(), 2)));
    ASSERT_NE(nullptr, loadedOwner);
    ASSERT_NE(nullptr, loaded);
    // The original owner is still alive, so a reference that leaked through as a live instance ID
    // would point at it. The loaded owner must be a different object for the check below to mean
    // anything.
    ASSERT_NE(owner, loadedOwner);
    EXPECT_EQ(loadedOwner, loaded->GetGameObjectPtr());
    EXPECT_EQ(scope.classes.target, loaded->GetClass());
    // The loaded game object's list does not name the behaviour: each is destroyed on its own.
    loaded->SetGameObjectInternal(nullptr);
    DestroyObjectHighLevel(loaded, true);
    DestroyObjectHighLevel(loadedOwner, true);
}

// A plain global, because a builder is a function pointer and has no state of its own.
int s_BuilderCalls = 0;
// Adds no list to the cache. It only shows whether the builder is still registered when a cache is
// created.
void CountingBuilder(ScriptClass*, ScriptClassCommandCache&, uint8_t&)
{
    ++s_BuilderCalls;
}

// The back-end registry and the extra builders go with the engine's static clean-up; the next
// use makes them anew, empty. In a child: the clean-up pass ends the process's engine state.
TEST(ScriptSerializerRegistryDeathTest, TheStaticCleanUpReleasesTheRegistryAndTheBuilders)
{
    // In this style the child process starts the test program anew and runs just this test, so the
    // clean-up does not depend on threads or state left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child prints its findings to stderr, where the pattern is matched. The first cache calls
    // the builder once, the one after the clean-up leaves the count at 1 because the builder is
    // gone, and registering again brings it to 2. Leaving with _Exit skips static destructors and
    // exit handlers, which would otherwise run after the clean-up has already been done.
    EXPECT_EXIT(
        {
            static ScriptingTransferBackend backend;
            const TransferBackendKey key = 200;
            SetScriptingTransferBackend(key, &backend);
            RegisterExtraCommandListBuilder(&CountingBuilder);
            uint8_t reported = 0;
            DestroyScriptClassCommandCache(CreateScriptClassCommandCache(nullptr, reported));
            const int before = s_BuilderCalls;
            ExecuteStaticCleanups();
            const bool gone = GetScriptingTransferBackend(key) == nullptr;
            DestroyScriptClassCommandCache(CreateScriptClassCommandCache(nullptr, reported));
            const int afterCleanUp = s_BuilderCalls;
            RegisterExtraCommandListBuilder(&CountingBuilder);
            SetScriptingTransferBackend(key, &backend);
            DestroyScriptClassCommandCache(CreateScriptClassCommandCache(nullptr, reported));
            std::fprintf(stderr, "[calls %d %d %d gone %d back %d]", before, afterCleanUp, s_BuilderCalls, int(gone),
                         int(GetScriptingTransferBackend(key) == &backend));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[calls 1 1 2 gone 1 back 1\\]");
}
} // namespace scriptserializertest

namespace scriptserializertest
{
// Records the flags each transfer of its state was made with.
class CloneFlagsProbe : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(CloneFlagsProbe, NamedObject)
public:
    // Passes the creation mode on with a default, so the class can be produced both with and
    // without an explicit mode.
    explicit CloneFlagsProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : NamedObject(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Keeps the flags of the latest read and the latest write apart. A transfer that is
        // neither changes none of the two, so a pass after the read does not disturb what was
        // recorded.
        if (transfer.IsReading())
            readFlags = transfer.GetFlags();
        else if (transfer.IsWriting())
            writeFlags = transfer.GetFlags();
        // One ordinary value travels along, so the test can tell that data was really copied and
        // not just that the functions were called.
        transfer.Transfer(value, "m_Value");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
    int32_t value = 0;
    uint32_t readFlags = 0;
    uint32_t writeFlags = 0;
};
ORVEX_DEFINE_OBJECT_CLASS(CloneFlagsProbe)
void RegisterCloneFlagsProbe() { RegisterObjectClass<CloneFlagsProbe>("CloneFlagsProbe", 99711); }
ORVEX_TEST_CLASS_REGISTRATION(RegisterCloneFlagsProbe);
} // namespace scriptserializertest

using scriptserializertest::CloneFlagsProbe;

// A clone's state is written with references to the owner skipped (0x4000) and read with that,
// callbacks skipped (0x80) and the clone-read mark (0x10000000).
TEST(ScriptSerializerClone, TheStateCopyIsWrittenAndReadWithTheCloneFlags)
{
    {
        // Log output of setting up the object model is caught in this inner scope and does not mix
        // with that of the test. The model must exist before objects are produced.
        LogCapture quiet;
        EnsureObjectModel();
    }
    CloneFlagsProbe* original = Object::Produce<CloneFlagsProbe>();
    CloneFlagsProbe* clone = Object::Produce<CloneFlagsProbe>();
    original->value = 17;
    // An empty table maps no ID to a clone. The probe holds no references, so the remapping pass
    // has nothing to replace, and only the flags and the value are of interest.
    TempRemapTable remap(kMemTempAlloc);
    CopyClonedObjectState(*original, *clone, remap);
    EXPECT_EQ(clone->value, 17);
    EXPECT_EQ(original->writeFlags, 0x4000u);
    // 0x10000000 + 0x4000 + 0x80 gives 0x10004080. The write above has 0x4000 alone, so the
    // original's callbacks before serialization are not suppressed.
    EXPECT_EQ(clone->readFlags, 0x10004080u);
    Object::DestroyAndFree(original);
    Object::DestroyAndFree(clone);
}
