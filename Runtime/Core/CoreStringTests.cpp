#include "Runtime/Core/CoreString.h"
#include "Runtime/Memory/BaseAllocator.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Str(const core::string& s) { return std::string(s.data(), s.size()); }
}

TEST(CoreString, StorageStateFollowsLength)
{
    struct Case { size_t length; bool isInline; size_t capacity; };
    const Case cases[] = { { 0, true, 15 }, { 1, true, 15 }, { 15, true, 15 }, { 16, false, 16 }, { 100, false, 100 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        core::string s;
        s.assign(text.data(), text.size());
        EXPECT_EQ(c.isInline, s.is_inline());
        EXPECT_EQ(c.capacity, s.capacity());
        EXPECT_EQ(text, Str(s));
        EXPECT_EQ('\0', s.c_str()[c.length]);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(s.c_str()) % (s.is_inline() ? 1 : 16));
    }
}

TEST(CoreString, DefaultIsEmptyInlineUnderStringLabel)
{
    core::string s;
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.is_inline());
    EXPECT_STREQ("", s.c_str());
    EXPECT_EQ(kMemString, s.get_memory_label());
    EXPECT_EQ(kMemString, core::string("abc").get_memory_label());
    EXPECT_EQ(kMemTempAlloc, core::string("abc", kMemTempAlloc).get_memory_label());
}

TEST(CoreString, AppendGrowsGeometricallyAssignExactly)
{
    core::string s("0123456789");
    s.append("abcdefghij", 10);
    EXPECT_EQ(30u, s.capacity()); // max(2 * 15, 20)
    EXPECT_EQ("0123456789abcdefghij", Str(s));

    s.append(std::string(11, 'z').c_str(), 11); // 31 > 30: max(60, 31)
    EXPECT_EQ(60u, s.capacity());

    core::string t;
    t.assign(std::string(40, 'q').c_str(), 40);
    EXPECT_EQ(40u, t.capacity());
    t.assign("short", 5); // fits: the block is kept
    EXPECT_EQ(40u, t.capacity());
    EXPECT_EQ("short", Str(t));
}

TEST(CoreString, AppendPieceOfItself)
{
    struct Case { const char* text; size_t from; size_t count; const char* expected; };
    const Case cases[] = {
        { "abcdefgh", 2, 3, "abcdefghcde" },                 // stays inline
        { "abcdefghijklmno", 2, 3, "abcdefghijklmnocde" },   // inline to heap
        { "abcdefghijklmnop", 0, 16, "abcdefghijklmnopabcdefghijklmnop" }, // heap reallocates
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        core::string s(c.text);
        s.append(s.c_str() + c.from, c.count);
        EXPECT_EQ(c.expected, Str(s));
    }
}

TEST(CoreString, AssignPieceOfItselfClampsAndDoesNotAllocate)
{
    core::string s("abcdefgh");
    s.assign(s.c_str() + 3, 100);
    EXPECT_EQ("defgh", Str(s));
    EXPECT_TRUE(s.is_inline());

    core::string heap("0123456789abcdefghijklmnop");
    const char* block = heap.c_str();
    heap.assign(heap.c_str() + 20, 100);
    EXPECT_EQ("klmnop", Str(heap));
    EXPECT_EQ(block, heap.c_str());

    heap.assign(heap.c_str(), 3); // the whole-front case: no move
    EXPECT_EQ("klm", Str(heap));
}

TEST(CoreString, BorrowedCharactersAreSharedAndNeverWritten)
{
    const char storage[] = "borrowed text!!!and more"; // no NUL after the first 16
    core::string a;
    a.assign_borrowed(storage, 16);
    EXPECT_TRUE(a.is_borrowed());
    EXPECT_EQ(16u, a.capacity());

    core::string b;
    b = a;
    EXPECT_TRUE(b.is_borrowed());
    EXPECT_EQ(a.c_str(), b.c_str());

    core::string copy(a);
    EXPECT_EQ(a.c_str(), copy.c_str());

    *b.begin() = 'B';
    EXPECT_FALSE(b.is_borrowed());
    EXPECT_EQ("Borrowed text!!!", Str(b));
    EXPECT_STREQ("borrowed text!!!and more", storage);
    EXPECT_EQ("borrowed text!!!", Str(a));

    a.resize(4); // shortening takes the text into storage of its own first
    EXPECT_FALSE(a.is_borrowed());
    EXPECT_EQ("borr", Str(a));
    EXPECT_STREQ("borrowed text!!!and more", storage);

    core::string c;
    c.assign_borrowed(storage, 8);
    c.append("!", 1);
    EXPECT_EQ("borrowed!", Str(c));
    EXPECT_STREQ("borrowed text!!!and more", storage);
}

TEST(CoreString, LessIsUnsignedBytewiseThenShorter)
{
    struct Case { const char* a; const char* b; bool less; };
    const Case cases[] = {
        { "abc", "abd", true }, { "abd", "abc", false }, { "ab", "abc", true }, { "abc", "ab", false },
        { "", "a", true }, { "a", "", false }, { "abc", "abc", false }, { "", "", false },
        { "a", "\xE9", true }, // bytes compare unsigned
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.a) + " < " + c.b);
        EXPECT_EQ(c.less, core::string(c.a) < core::string(c.b));
    }
    EXPECT_TRUE(core::string("abc") == core::string("abc", kMemTempAlloc));
    EXPECT_FALSE(core::string("abc") == core::string("abcd"));
}

TEST(CoreString, SwapKeepsEachLabel)
{
    const std::string longA(20, 'a'), longB(30, 'b');
    struct Case { const char* a; const char* b; MemLabelIdentifier labelB; };
    const Case cases[] = {
        { "short", "other", kMemTempAlloc }, { longA.c_str(), "x", kMemTempAlloc },
        { longA.c_str(), longB.c_str(), kMemTempAlloc }, { longA.c_str(), longB.c_str(), kMemString },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a);
        core::string a(c.a);
        core::string b(c.b, c.labelB);
        a.swap(b);
        EXPECT_EQ(c.b, Str(a));
        EXPECT_EQ(c.a, Str(b));
        EXPECT_EQ(kMemString, a.get_memory_label());
        EXPECT_EQ(c.labelB, b.get_memory_label());
    }
}

TEST(CoreString, Searches)
{
    const core::string s("abcabc  ");
    const size_t npos = core::string::npos;
    struct Case { const char* what; size_t got; size_t expected; };
    const Case cases[] = {
        { "find bc", s.find("bc"), 1 },
        { "find bc from 2", s.find("bc", 2), 4 },
        { "find empty at position", s.find("", 3), 3 },
        { "find absent", s.find("cab!"), npos },
        { "find longer than string", core::string("ab").find("abc"), npos },
        { "rfind bc", s.rfind("bc"), 4 },
        { "rfind bc at or before 3", s.rfind("bc", 3), 1 },
        { "rfind empty", s.rfind("", 100), 8 },
        { "rfind longer than string", core::string("ab").rfind("abc"), npos },
        { "first not of a", s.find_first_not_of("a"), 1 },
        { "first not of empty set", s.find_first_not_of("", 2), 2 },
        { "first not of past end", s.find_first_not_of("x", 8), npos },
        { "first not of all", core::string("aaa").find_first_not_of("a"), npos },
        { "last not of blank", s.find_last_not_of(" "), 5 },
        { "last not of empty set", s.find_last_not_of("", 100), 7 },
        { "last not of on empty", core::string().find_last_not_of(" "), npos },
        { "last of ab", s.find_last_of("ab"), 4 },
        { "last of ab before 3", s.find_last_of("ab", 2), 1 },
        { "last of absent", s.find_last_of("xyz"), npos },
        { "first of cb", s.find_first_of("cb"), 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, c.got);
    }
}

TEST(CoreString, SubstrClampsAndKeepsLabel)
{
    const core::string s("hello world", kMemTempAlloc);
    EXPECT_EQ("world", Str(s.substr(6, 100)));
    EXPECT_EQ("", Str(s.substr(11)));
    EXPECT_EQ("", Str(s.substr(50)));
    EXPECT_EQ(kMemTempAlloc, s.substr(1, 2).get_memory_label());
}

TEST(CoreString, ConcatenationLabels)
{
    const core::string left("ab", kMemTempAlloc);
    const core::string right("cd", kMemUtility);
    struct Case { core::string result; const char* text; MemLabelIdentifier label; };
    const Case cases[] = {
        { left + right, "abcd", kMemTempAlloc },
        { left + "xy", "abxy", kMemTempAlloc },
        { "xy" + right, "xycd", kMemUtility },
        { core::ConcatWithDefaultLabel(left, "z"), "abz", kMemString },
        { core::ConcatWithDefaultLabel("p", "q"), "pq", kMemString },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, Str(c.result));
        EXPECT_EQ(c.label, c.result.get_memory_label());
    }
}

TEST(CoreString, ReserveResizeAndDeallocate)
{
    core::string s;
    s.reserve(15);
    EXPECT_TRUE(s.is_inline());
    s.reserve(40);
    EXPECT_EQ(40u, s.capacity());

    core::string t("abcdef");
    t.resize(2);
    EXPECT_STREQ("ab", t.c_str());
    t.resize(4); // characters past the old size are left as they were
    EXPECT_EQ(4u, t.size());
    EXPECT_EQ('\0', t.c_str()[4]);

    core::string heap(std::string(50, 'h').c_str());
    heap.deallocate();
    EXPECT_TRUE(heap.is_inline());
    EXPECT_TRUE(heap.empty());
    EXPECT_STREQ("", heap.c_str());
}

TEST(CoreString, EditingInTheMiddle)
{
    struct Case { const char* what; core::string result; const char* expected; };
    core::string self("abcdef");
    self.insert(2, self.c_str(), 4);
    core::string selfReplace("0123456789abcdefghij");
    selfReplace.replace(0, 2, selfReplace.c_str() + 10, 10);
    const Case cases[] = {
        { "insert", core::string("abef").insert(2, "cd"), "abcdef" },
        { "insert at end past size", core::string("ab").insert(9, "c"), "abc" },
        { "insert piece of itself", self, "ababcdcdef" },
        { "erase middle", core::string("abcdef").erase(1, 3), "aef" },
        { "erase to end", core::string("abcdef").erase(4), "abcd" },
        { "replace longer", core::string("abcdef").replace(1, 1, "XYZ"), "aXYZcdef" },
        { "replace shorter", core::string("abcdef").replace(1, 4, "X"), "aXf" },
        { "replace from itself", selfReplace, "abcdefghij23456789abcdefghij" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, Str(c.result));
        EXPECT_EQ('\0', c.result.c_str()[c.result.size()]);
    }
}

TEST(CoreString, MoveKeepsBlocksUnderTheirLabel)
{
    const std::string text(40, 'm');
    core::string source(text.c_str(), kMemTempAlloc);
    const char* block = source.c_str();
    core::string moved(std::move(source));
    EXPECT_EQ(block, moved.c_str());
    EXPECT_EQ(kMemTempAlloc, moved.get_memory_label());
    EXPECT_TRUE(source.empty());

    core::string other(kMemUtility);
    other = std::move(moved); // different label: copied into our own storage
    EXPECT_NE(block, other.c_str());
    EXPECT_EQ(kMemUtility, other.get_memory_label());
    EXPECT_EQ(text, Str(other));
}

TEST(CoreString, ToLowerFoldsAsciiOnly)
{
    const core::string lowered = ToLowerASCII(core::string("AbC-Z\xC9z", kMemTempAlloc));
    EXPECT_EQ("abc-z\xC9z", Str(lowered));
    EXPECT_EQ(kMemTempAlloc, lowered.get_memory_label());
}

TEST(CoreString, BlocksLiveUnderTheStringsLabelAndAreReturned)
{
    const MemLabelIdentifier labels[] = { kMemString, kMemTempAlloc, kMemUtility };
    for (MemLabelIdentifier label : labels)
    {
        SCOPED_TRACE(GetMemoryLabelName(label));
        BaseAllocator* allocator = GetMemoryManager().GetAllocator(label);
        ASSERT_NE(nullptr, allocator);
        const size_t before = allocator->GetAllocatedMemorySize();
        {
            core::string s("0123456789abcdef", label); // 16 characters: a block of 17 bytes
            EXPECT_TRUE(allocator->Contains(s.c_str()));
            EXPECT_GE(allocator->GetPtrSize(s.c_str()), 17u);
            EXPECT_GT(allocator->GetAllocatedMemorySize(), before);
            s.append(std::string(100, 'x').c_str(), 100); // reallocated under the same label
            EXPECT_TRUE(allocator->Contains(s.c_str()));
        }
        EXPECT_EQ(before, allocator->GetAllocatedMemorySize());
    }
}
