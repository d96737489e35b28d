/*
 * Tests the property name registry through its public calls: replay of early requests, built-in
 * tags, plain indexes, hash lookup and concurrent registration. A static object asks for its
 * handles while the program's statics are constructed, and the first test checks what the registry
 * later wrote into them. The tests share one process-wide registry and none of them cleans it up,
 * so names stay registered from test to test. Counts are therefore compared with a value taken
 * inside the test, after a lookup that has made sure the registry exists.
 */
#include "Runtime/GfxDevice/FastPropertyName.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fastpropertynametests_detail
{
// Handles initialised during static construction, before the memory manager (and so the registry)
// exists: more than the 500 requests the queue once held without a check.
struct QueuedAtStart
{
    static constexpr int kCount = 600;
    char names[kCount][24];
    FastPropertyName handles[kCount];
    bool allWaited = true;
    QueuedAtStart()
    {
        for (int i = 0; i < kCount; ++i)
        {
            std::snprintf(names[i], sizeof(names[i]), "_QueuedAtStart%d", i);
            handles[i].Init(names[i]);
            // Noted here because the handles stop holding -1 once the registry has started; the
            // first test asserts it.
            allWaited = allWaited && handles[i].index == -1;
        }
        // Queues the same handle a second time, after _QueuedAtStart599. Replay keeps the order of
        // the requests and each one overwrites the handle, so the later name wins.
        handles[kCount - 1].Init("orvex_MatrixV"); // a built-in queued too
    }
};
// Needs static storage: the queue keeps the addresses of the handles and of the name texts, not
// copies, and uses them again at every start of the registry.
QueuedAtStart s_QueuedAtStart;
} // namespace fastpropertynametests_detail

TEST(PropertyNameRegistry, HandlesQueuedBeforeTheRegistryAreAllResolvedWhenItStarts)
{
    using fastpropertynametests_detail::s_QueuedAtStart;
    EXPECT_TRUE(s_QueuedAtStart.allWaited) << "before the registry a handle holds -1";
    EXPECT_EQ(FastPropertyName::IndexOf("").index, 0) << "the queue is replayed after the empty name";
    // Stops one short, since the last handle ends up with the built-in name.
    for (int i = 0; i < fastpropertynametests_detail::QueuedAtStart::kCount - 1; ++i)
    {
        SCOPED_TRACE(s_QueuedAtStart.names[i]);
        ASSERT_NE(s_QueuedAtStart.handles[i].index, -1);
        EXPECT_EQ(s_QueuedAtStart.handles[i], FastPropertyName::IndexOf(s_QueuedAtStart.names[i]));
        EXPECT_STREQ(s_QueuedAtStart.handles[i].GetName(), s_QueuedAtStart.names[i]);
    }
    // Matrix tag 0x80000000 with table index 1.
    EXPECT_EQ(static_cast<uint32_t>(s_QueuedAtStart.handles[fastpropertynametests_detail::QueuedAtStart::kCount - 1].index), 0x80000001u);
}

TEST(PropertyNameRegistry, SpecialNamesAndBuiltinTablesResolveWithoutGrowingTheNameList)
{
    EXPECT_EQ(FastPropertyName::IndexOf("").index, 0) << "the empty name is always plain index 0";
    const int32_t before = GetPropertyNameCount();
    struct Case
    {
        const char* name;
        uint32_t expected;
    };
    // Unsigned, because tags 10 and 11 set the sign bit of the 32-bit handle. For example
    // 0xC0000008 is the texture tag with table index 8.
    const Case cases[] = {
        { "<noninit>", 0xFFFFFFFFu },
        { "orvex_MatrixV", 0x80000001u },
        { "glstate_matrix_projection", 0x80000000u },
        { "_World2Shadow1", 0x80000007u }, // an alias gives the index it stands for
        { "_Time", 0x40000000u | 73u },
        { "orvex_LightColor", 0x40000000u },
        { "white", 0xC0000000u },
        { "blackCube", 0xC0000008u },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FastPropertyName name = FastPropertyName::IndexOf(c.name);
        EXPECT_EQ(static_cast<uint32_t>(name.index), c.expected);
        EXPECT_EQ(FastPropertyName::IndexOf(c.name), name) << "a second lookup finds the same handle";
    }
    EXPECT_EQ(GetPropertyNameCount(), before) << "built-in names never enter the name list";
    EXPECT_STREQ(FastPropertyName(-1).GetName(), "<noninit>");
    EXPECT_STREQ(FastPropertyName::IndexOf("orvex_MatrixV").GetName(), "orvex_MatrixV");
    // The handle keeps only the table index, so an alias comes back under the table's own name.
    EXPECT_STREQ(FastPropertyName::IndexOf("_World2Shadow1").GetName(), "orvex_WorldToShadow1");
    EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(0x80000000u | 19u)).GetName(), "<noninit>") << "past the matrix table";
    EXPECT_STREQ(FastPropertyName(static_cast<int32_t>(0xC0000000u | 23u)).GetName(), "<noninit>") << "past the texture table";
    // The tag bits are 00, so this takes the plain path and fails the bounds check against the
    // name array.
    EXPECT_STREQ(FastPropertyName(0x3FFFFFFF).GetName(), "<noninit>") << "a plain index nobody holds";
}

TEST(PropertyNameRegistry, ANewNameGetsOnePlainIndexAndNamesDifferByByte)
{
    EXPECT_EQ(FastPropertyName::IndexOf("").index, 0); // the first lookup makes the registry
    const int32_t before = GetPropertyNameCount();
    const FastPropertyName first = FastPropertyName::IndexOf("_RegistryNewName");
    EXPECT_FALSE(first.IsBuiltin());
    // The next index and the name array grow together, so the old count is the new index. This
    // holds only while the name has not been registered earlier in the process.
    EXPECT_EQ(first.index, before);
    EXPECT_EQ(FastPropertyName::IndexOf("_RegistryNewName"), first);
    EXPECT_EQ(GetPropertyNameCount(), before + 1) << "the second lookup does not advance the counter";
    EXPECT_STREQ(first.GetName(), "_RegistryNewName");
    EXPECT_NE(FastPropertyName::IndexOf("_RegistryColor"), FastPropertyName::IndexOf("_Registrycolor"));
    FastPropertyName viaInit;
    viaInit.Init("_RegistryNewName");
    EXPECT_EQ(viaInit, first);
    FastPropertyName reused(first.index);
    reused.Init("<noninit>");
    EXPECT_EQ(reused.index, -1) << "Init replaces whatever the handle held";
}

TEST(PropertyNameRegistry, NameHashesAreZlibsCrcIn28BitsAndFindOnlyRegisteredNames)
{
    const char* const names[] = { "_MainTex", "_Color", "", "orvex_MatrixV" };
    for (const char* text : names)
    {
        SCOPED_TRACE(text);
        const uint32_t expected = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text)))) & 0x0FFFFFFFu;
        EXPECT_EQ(ComputePropertyNameHash(text), expected);
        // Must come before the search by hash, which scans registered names and adds none.
        const FastPropertyName handle = FastPropertyName::IndexOf(text);
        EXPECT_EQ(FindPropertyNameByHash(ComputePropertyNameHash(text)), handle);
    }
    EXPECT_EQ(FindPropertyNameByHash(ComputePropertyNameHash("_AHashOfANameNeverRegistered")).index, -1);
}

// Registrations from several threads at once: every thread gets the same handle for a name,
// distinct names get distinct indexes, and the name list stays whole.
TEST(PropertyNameRegistryThreads, ConcurrentRegistrationsAgree)
{
    constexpr int kThreads = 4, kNames = 200;
    std::vector<std::vector<int32_t>> seen(kThreads, std::vector<int32_t>(kNames));
    std::atomic<int> ready{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread spins until all four have arrived, so that their registrations overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
            {
            }
            for (int i = 0; i < kNames; ++i)
            {
                // Half the names are shared by every thread, half are the thread's own.
                const std::string name = i % 2 == 0 ? "_Shared" + std::to_string(i) : "_Own" + std::to_string(t) + "_" + std::to_string(i);
                // Each thread writes only its own preallocated row, so the table needs no lock; it
                // is compared after the joins.
                seen[static_cast<size_t>(t)][static_cast<size_t>(i)] = FastPropertyName::IndexOf(name.c_str()).index;
                EXPECT_STREQ(FastPropertyName(seen[static_cast<size_t>(t)][static_cast<size_t>(i)]).GetName(), name.c_str());
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::set<int32_t> distinct;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kNames; ++i)
        {
            if (i % 2 == 0)
            {
                EXPECT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(i)], seen[0][static_cast<size_t>(i)]);
            }
            distinct.insert(seen[static_cast<size_t>(t)][static_cast<size_t>(i)]);
        }
    // 100 shared names count once and 4 * 100 own names separately, 500 in all; two names given
    // one index would make the set smaller.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kNames / 2 + kThreads * kNames / 2));
}
