/*
 * Checks counting through RefCount and sharing through the address that c_str returns, for
 * allocated texts, table texts and copies made on several threads. The table test installs a small
 * table of its own through a scope object, which puts the previous one back.
 */
#include "Runtime/Core/SharedString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
// "Base" lies at offset 0 and "m_Name" at 5. The literal adds a NUL of its own, so sizeof is 13
// and the walk below stops at offset 12 without meeting an entry of length zero.
const char kTable[] = "Base\0m_Name\0";
const char* LookupInTable(const char* text, size_t length)
{
    for (const char* p = kTable; p < kTable + sizeof(kTable) - 1; p += std::strlen(p) + 1)
        if (std::strlen(p) == length && std::memcmp(p, text, length) == 0)
            return p;
    return nullptr;
}

struct CommonTableScope
{
    // The member initialiser reads the old installation before the body replaces it.
    CommonTableScope() : saved(GetCommonStringTableInstall()) { SetCommonStringTable(kTable, kTable + sizeof(kTable), &LookupInTable); }
    ~CommonTableScope() { SetCommonStringTable(saved.begin, saved.end, saved.lookup); }
    CommonStringTableInstall saved;
};
}

TEST(SharedString, CountsSharedBlocksAndFreesAtZero)
{
    SharedString a("a name that is not common", kMemTempAlloc);
    EXPECT_EQ(1, a.RefCount());
    {
        SharedString b(a);
        EXPECT_EQ(a.c_str(), b.c_str());
        EXPECT_EQ(2, a.RefCount());
    }
    EXPECT_EQ(1, a.RefCount());
    // The label is stored in the block header, 4 bytes before the text.
    int32_t label;
    std::memcpy(&label, a.c_str() - 4, 4);
    EXPECT_EQ(kMemTempAlloc, label);

    SharedString c("other", kMemTempAlloc);
    c = a; // the old block of c is freed, a's is shared
    EXPECT_EQ(2, a.RefCount());
    a.Clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(1, c.RefCount());
    EXPECT_STREQ("a name that is not common", c.c_str());
}

TEST(SharedString, SelfCopyOfLastReferenceKeepsText)
{
    SharedString a("only one owner", kMemTempAlloc);
    SharedString& alias = a;
    // Both sides hold the same pointer, so Assign returns before it touches the count.
    a = alias;
    EXPECT_STREQ("only one owner", a.c_str());
    EXPECT_EQ(1, a.RefCount());
}

TEST(SharedString, CommonTableTextsAreNeverCounted)
{
    // Declared first so that it is destroyed last: the strings below find out from the table's
    // range that they have no header, and must be released while that range is installed.
    CommonTableScope scope;
    SharedString a("m_Name", kMemTempAlloc);
    EXPECT_EQ(kTable + 5, a.c_str());
    EXPECT_EQ(0, a.RefCount());
    SharedString b(a);
    EXPECT_EQ(a.c_str(), b.c_str());
    b.Clear();
    EXPECT_STREQ("m_Name", a.c_str());

    // This lookup has no entry of length zero, so the string takes the built-in fallback text,
    // which is uncounted too.
    SharedString empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(0, empty.RefCount());
}

TEST(SharedString, CopiesAndReleasesFromManyThreadsKeepTheCount)
{
    SharedString name("a name shared across threads", kMemUtility);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&name] {
            for (int i = 0; i < 2000; ++i)
            {
                // Each round adds two references and drops both, so the threads together make 4 *
                // 2000 * 2 = 16000 counted copies, and only the reference of name may remain.
                SharedString copy(name);
                SharedString other;
                other = copy;
            }
        });
    // The threads hold name by reference, so they must end before it is read for the last time and
    // destroyed.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, name.RefCount());
    EXPECT_STREQ("a name shared across threads", name.c_str());
}
