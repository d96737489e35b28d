#include "Runtime/Mono/ScriptSerializer.h"

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptValueTransfers.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace scriptserializertest
{
const uint32_t kPublic = kScriptFieldPublic;

// A serializable class nested in the behaviours below.
struct Stats : ScriptObject
{
    int32_t level;
    float speed;
    ScriptRef<ScriptString> title;
};

// The behaviour the round trips use: numbers, strings, a nested class, a list of references,
// value types and an array.
struct Player : ScriptingEngineObject
{
    int32_t score;                      // 24
    uint8_t alive;                      // 28 bool
    int32_t lives;                      // 32
    ScriptRef<ScriptString> name;       // 40
    ScriptRef<ScriptObject> stats;      // 48 Stats
    ScriptRef<ScriptObject> friends;    // 56 List<Target>
    ScriptRef<ScriptObject> values;     // 64 int[]
    float position[3];                  // 72 Vector3
    uint8_t tint32[4];                  // 84 Color32
    float tint[4];                      // 88 Color
    uint8_t level8;                     // 104 byte
    ScriptRef<ScriptObject> tags;       // 112 string[]
    ScriptRef<ScriptObject> best;       // 120 Target
};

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

ScriptField* AddField(ScriptClass* klass, const char* name, ScriptClass* type, int32_t offset)
{
    return ScriptAddField(klass, name, ScriptTypeOf(type), kPublic, offset);
}

void AddPlayerFields(ScriptClass* player, const Classes& x)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const EngineScriptClassTable& e = GetEngineScriptClassTable();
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
    static Classes t = [] {
        Classes x{};
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptImage* game = ScriptRegisterImage("Assembly-CSharp.dll");
        ScriptClass* monoBehaviour = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "MonoBehaviour");
        x.target = ScriptRegisterClass(game, "", "SerialTarget", monoBehaviour, int32_t(sizeof(ScriptingEngineObject)));
        x.stats = ScriptRegisterClass(game, "", "SerialStats", c.object, int32_t(sizeof(Stats)));
        x.stats->typeFlags |= kScriptTypeAttrSerializable;
        AddField(x.stats, "level", c.int32, 16);
        AddField(x.stats, "speed", c.single, 20);
        AddField(x.stats, "title", c.string, 24);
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
    scripthosttest::ScriptHostScope host;
    Classes& classes = Get();

    SerializerScope()
    {
        for (ScriptClass* klass : { classes.target, classes.player, classes.cacheProbe, classes.threadProbe })
            if (FindMonoScriptForClass(host.Manager().GetScriptIDs(), klass) == nullptr)
                CreateMonoScriptForClass(klass);
    }

    MonoBehaviour* Add(ScriptClass* klass) { return host.Add(klass); }
};

template<class T>
T* As(MonoBehaviour* behaviour)
{
    return reinterpret_cast<T*>(behaviour->GetInstance());
}

ScriptRef<ScriptArray> IntArray(std::initializer_list<int32_t> values)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().int32, values.size());
    size_t i = 0;
    for (int32_t v : values)
        array->At<int32_t>(i++) = v;
    return array;
}

const TypeTreeIterator FindChild(const TypeTreeIterator& parent, const char* name)
{
    for (TypeTreeIterator child = parent.FirstChild(); !child.IsNull(); child = child.NextSibling())
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    return TypeTreeIterator();
}

size_t ChildCount(const TypeTreeIterator& node)
{
    size_t n = 0;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        ++n;
    return n;
}
TEST(ScriptSerializerValueTypes, TypeTreeNodesOfTheValueRows)
{
    SerializerScope scope;
    MonoBehaviour* behaviour = scope.Add(scope.classes.player);
    TypeTree tree;
    GenerateTypeTree(*behaviour, tree, 0);
    const TypeTreeIterator root = tree.Root();

    struct Case
    {
        const char* field;
        const char* type;
        uint32_t metaBit;   // must be set (0: none checked)
        uint32_t metaClear; // must be clear
        int16_t version;
        size_t children;
        const char* firstChild;
    };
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
        EXPECT_EQ(c.metaBit, node.GetNode().m_MetaFlag & c.metaBit);
        EXPECT_EQ(0u, node.GetNode().m_MetaFlag & c.metaClear);
        EXPECT_EQ(c.version, node.GetNode().m_Version);
        EXPECT_EQ(c.children, ChildCount(node));
        if (c.firstChild != nullptr)
        {
            EXPECT_STREQ(c.firstChild, node.FirstChild().Name());
        }
    }
    const TypeTreeIterator rgba = FindChild(root, "tint32").FirstChild();
    EXPECT_STREQ("unsigned int", rgba.Type());
    EXPECT_EQ(4, rgba.GetNode().m_ByteSize);
    // A list of references: "vector", "Array", "data" of the element's reference type.
    const TypeTreeIterator data = FindChild(FindChild(FindChild(root, "friends"), "Array"), "data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ("PPtr<$SerialTarget>", data.Type());
}

TEST(ScriptSerializerValueTypes, ABoolThenAnIntPadsThreeZeroBytes)
{
    SerializerScope scope;
    MonoBehaviour* behaviour = scope.Add(scope.classes.player);
    Player* player = As<Player>(behaviour);
    player->score = 0x01020304;
    player->alive = 1;
    player->lives = 0x0A0B0C0D;
    dynamic_array<uint8_t> withBool(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*behaviour, withBool, kSkipOwnerReference));
    // The behaviour's own part: "m_Enabled" (4 with padding), "m_Script" (12), "m_Name" (4).
    const size_t scriptStart = 4 + 12 + 4;
    ASSERT_GT(withBool.size(), scriptStart + 12);
    const uint8_t expected[] = { 0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00, 0x0D, 0x0C, 0x0B, 0x0A };
    EXPECT_EQ(0, std::memcmp(expected, withBool.data() + scriptStart, sizeof(expected)));
}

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
        ScriptArray* before = nullptr;
        if (c.length >= 0)
        {
            ScriptRef<ScriptArray> array = ScriptArrayNew(ScriptGetCorlibClasses().int32, size_t(c.length));
            before = array.Get();
            player->values = ScriptRef<ScriptObject>(array.Get());
        }
        ASSERT_TRUE(ReadObjectFromVector(*target, data, kSkipOwnerReference));
        ScriptArray* after = static_cast<ScriptArray*>(player->values.Get());
        ASSERT_NE(nullptr, after);
        EXPECT_EQ(c.sameArray, after == before);
        ASSERT_EQ(3u, ScriptArrayLength(after));
        EXPECT_EQ(1, after->At<int32_t>(0));
        EXPECT_EQ(3, after->At<int32_t>(2));
    }
}

TEST(ScriptSerializerStreamed, NullArraysListsAndNestedObjects)
{
    SerializerScope scope;
    MonoBehaviour* source = scope.Add(scope.classes.player);
    Player* written = As<Player>(source);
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
    EXPECT_EQ(0u, ScriptArrayLength(static_cast<ScriptArray*>(read->values.Get())));
    ASSERT_TRUE(read->friends);
    EXPECT_EQ(0, static_cast<ScriptList*>(read->friends.Get())->m_Size);
    EXPECT_TRUE(read->stats);
    EXPECT_EQ(0u, ScriptArrayLength(static_cast<ScriptArray*>(read->tags.Get())));
}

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
    std::memcpy(p->tint32, "\x10\x20\x30\x40", 4);
    p->tint[3] = 0.25f;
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
    EXPECT_EQ(other->GetInstance(), r->best.Get());
    ScriptArray* readTags = static_cast<ScriptArray*>(r->tags.Get());
    ASSERT_EQ(2u, ScriptArrayLength(readTags));
    EXPECT_EQ("x", ScriptStringToUtf8(readTags->At<ScriptRef<ScriptString>>(0).Get()));
    EXPECT_EQ("", ScriptStringToUtf8(readTags->At<ScriptRef<ScriptString>>(1).Get())); // a null element writes ""
}

TEST(ScriptSerializerCache, TheFirstReadBuildsEveryCachedListAndTheSecondNone)
{
    SerializerScope scope;
    MonoBehaviour* first = scope.Add(scope.classes.cacheProbe);
    MonoBehaviour* second = scope.Add(scope.classes.cacheProbe);
    ASSERT_NE(nullptr, first->GetScriptCache());
    ASSERT_EQ(nullptr, first->GetScriptCache()->commandCache);
    // Data of the same layout written by another class, naming this class's script asset
    // (the instance ID stands in the reference's file ID without file references).
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*scope.Add(scope.classes.player), data, kSkipOwnerReference));
    const int32_t script = first->GetScriptReference();
    std::memcpy(data.data() + 4, &script, 4);

    ScriptSerializerCounters& counters = GetScriptSerializerCounters();
    const uint32_t before = counters.listsBuilt.load();
    ReadObjectFromVector(*first, data, kSkipOwnerReference);
    const ScriptClassCommandCache* cache = static_cast<const ScriptClassCommandCache*>(first->GetScriptCache()->commandCache);
    ASSERT_NE(nullptr, cache);
    const TransferCommandListKey expected[] = { 1, 3, 6, 263, 5, 9, 8 };
    ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), cache->count);
    for (uint32_t i = 0; i < cache->count; ++i)
        EXPECT_EQ(expected[i], cache->slots[i].key) << "slot " << i;
    EXPECT_EQ(7u, counters.listsBuilt.load() - before);

    const uint32_t afterFirst = counters.listsBuilt.load();
    ReadObjectFromVector(*second, data, kSkipOwnerReference);
    EXPECT_EQ(afterFirst, counters.listsBuilt.load());
    EXPECT_EQ(cache, second->GetScriptCache()->commandCache);
}

// Holds both builders until each has made its cache, so that both reach the publish.
struct TwoWayBarrier
{
    std::atomic<int> arrived{ 0 };
    void Wait()
    {
        arrived.fetch_add(1);
        while (arrived.load() < 2)
            std::this_thread::yield();
    }
};
TwoWayBarrier* s_Barrier = nullptr;
void MeetBeforePublishing()
{
    s_Barrier->Wait();
}

TEST(ScriptSerializerThreads, TwoFirstTransfersAtOnceEndWithOnePublishedCache)
{
    SerializerScope scope;
    MonoBehaviour* a = scope.Add(scope.classes.threadProbe);
    MonoBehaviour* b = scope.Add(scope.classes.threadProbe);
    MonoScriptCache* shared = a->GetScriptCache();
    ASSERT_EQ(shared, b->GetScriptCache());
    ASSERT_EQ(nullptr, shared->commandCache);

    ScriptSerializerCounters& counters = GetScriptSerializerCounters();
    const uint32_t created = counters.cachesCreated.load();
    const uint32_t discarded = counters.cachesDiscarded.load();
    TwoWayBarrier barrier;
    s_Barrier = &barrier;
    SetCommandCachePublishHook(&MeetBeforePublishing);
    const dynamic_array<TransferCommand>* lists[2] = {};
    auto transfer = [&](int index) {
        uint8_t reported = 0;
        lists[index] = GetCachedTransferCommands(shared, kStreamedWriteTransferKey, reported);
    };
    std::thread first(transfer, 0);
    std::thread second(transfer, 1);
    first.join();
    second.join();
    SetCommandCachePublishHook(nullptr);
    s_Barrier = nullptr;

    EXPECT_EQ(2u, counters.cachesCreated.load() - created);
    EXPECT_EQ(1u, counters.cachesDiscarded.load() - discarded);
    ASSERT_NE(nullptr, lists[0]);
    EXPECT_EQ(lists[0], lists[1]); // both read the published cache's list
    const ScriptClassCommandCache* cache = static_cast<const ScriptClassCommandCache*>(shared->commandCache);
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(&cache->Find(kStreamedWriteTransferKey)->commands, lists[0]);
}

TEST(ScriptSerializerJson, ABehavioursFieldsConvertToJsonAndBack)
{
    SerializerScope scope;
    MonoBehaviour* source = scope.Add(scope.classes.player);
    Player* p = As<Player>(source);
    p->score = 12;
    p->name = ScriptStringNew("Bo");
    p->values = ScriptRef<ScriptObject>(IntArray({ 4, 5 }).Get());
    const core::string text = ScriptObjectToJsonText(source->GetInstance(), false);
    EXPECT_NE(std::string::npos, std::string(text.c_str()).find("\"score\":12"));

    MonoBehaviour* target = scope.Add(scope.classes.player);
    core::string error;
    ASSERT_TRUE(OverwriteScriptObjectFromJsonText(text.c_str(), text.size(), target->GetInstance(), error)) << error.c_str();
    Player* r = As<Player>(target);
    EXPECT_EQ(12, r->score);
    EXPECT_EQ("Bo", ScriptStringToUtf8(r->name.Get()));
    ASSERT_TRUE(r->values);
    EXPECT_EQ(2u, ScriptArrayLength(static_cast<ScriptArray*>(r->values.Get())));

    const char* broken = "{\"score\":";
    EXPECT_FALSE(ScriptObjectFromJsonText(broken, std::strlen(broken), scope.classes.stats, error));
    EXPECT_FALSE(error.empty());
    const char* stats = "{\"level\":3,\"title\":\"t\"}";
    ScriptRef<ScriptObject> made = ScriptObjectFromJsonText(stats, std::strlen(stats), scope.classes.stats, error);
    ASSERT_TRUE(made);
    EXPECT_EQ(3, static_cast<Stats*>(made.Get())->level);
    EXPECT_EQ("t", ScriptStringToUtf8(static_cast<Stats*>(made.Get())->title.Get()));
}
TEST(ScriptSerializerBinding, ACloneIsBoundToItsOriginalsScriptBeforeItsStateIsCopied)
{
    SerializerScope scope;
    GameObject* go = nullptr;
    MonoBehaviour* original = scope.host.Add(scope.classes.player, true, &go);
    Object* clone = CloneObject(*go);
    ASSERT_NE(nullptr, clone);
    GameObject* copy = dynamic_pptr_cast<GameObject>(clone);
    ASSERT_NE(nullptr, copy);
    MonoBehaviour* behaviour = nullptr;
    for (size_t i = 0; i < copy->GetComponentCount(); ++i)
        if (MonoBehaviour* b = dynamic_pptr_cast<MonoBehaviour>(&copy->GetComponentAtIndex(i)))
            behaviour = b;
    ASSERT_NE(nullptr, behaviour);
    EXPECT_NE(original, behaviour);
    EXPECT_EQ(scope.classes.player, behaviour->GetClass());
    EXPECT_EQ(original->GetScriptReference(), behaviour->GetScriptReference());
    EXPECT_NE(nullptr, behaviour->GetInstance());
    DestroyObjectHighLevel(copy, true);
}
} // namespace scriptserializertest
