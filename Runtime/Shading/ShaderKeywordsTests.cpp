/*
 * Checks the keyword registry and its text conversions, the hash of a keyword set, and the shader
 * tag registry. Both registries are process-wide, so names added by one test are still there for
 * the next; apart from the built-in names, keyword indexes are therefore checked relative to
 * GetCount. For the same reason the test that fills the keyword table cuts it back through
 * ForgetNamesFrom.
 */
#include "Runtime/Shading/ShaderKeywords.h"

#include "Runtime/Geometry/Hash.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

TEST(ShaderKeywords, BuiltinKeywordsHaveFixedIndexesAndNewOnesFollow)
{
    EXPECT_EQ(ShaderKeywordRegistry::FindOrAdd("SPOT"), 0);
    EXPECT_EQ(ShaderKeywordRegistry::FindOrAdd("FOG_LINEAR"), 16);
    EXPECT_EQ(ShaderKeywordRegistry::FindOrAdd("_EMISSION"), kKeywordEmission);
    EXPECT_EQ(ShaderKeywordRegistry::FindOrAdd("EDITOR_VISUALIZATION"), 31);
    // Indexes are dense and start at 0, so the count is also the next free index: with 40 names
    // registered, the new one gets 40 and asking again returns 40.
    const int32_t count = ShaderKeywordRegistry::GetCount();
    ASSERT_GE(count, 32);
    const int32_t added = ShaderKeywordRegistry::FindOrAdd("_KEYWORDS_TEST_NEW");
    EXPECT_EQ(added, count) << "a new name takes the next index";
    EXPECT_EQ(ShaderKeywordRegistry::FindOrAdd("_KEYWORDS_TEST_NEW"), added);
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(added), "_KEYWORDS_TEST_NEW");
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(3), "POINT");
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(300), "");
}

TEST(ShaderKeywords, TextsParseLenientlyAndSetsPrintSorted)
{
    struct Case
    {
        const char* text;
        const char* printed;
    };
    // In the third text B_KW is met before A_KW and so gets the lower index, yet A_KW prints
    // first: output follows the bytes of the names, not the bit order. The repeated B_KW sets the
    // same bit again and prints once.
    const Case cases[] = {
        { "", "" },
        { "    ", "" },
        { "  B_KW A_KW  B_KW ", "A_KW B_KW" },
        { "_EMISSION FOG_LINEAR", "FOG_LINEAR _EMISSION" },
        { "FOG_LINEAR\tX_KW", "FOG_LINEAR\tX_KW" }, // only blanks separate names
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ShaderKeywordSet set;
        set.Enable(200); // cleared by the parse
        ParseKeywordText(core::string(c.text), set);
        EXPECT_EQ(std::string(KeywordSetToText(set).c_str()), c.printed);
    }
    ShaderKeywordSet a, b;
    ParseKeywordText(core::string("  B_KW A_KW  B_KW "), a);
    EXPECT_EQ(a.Count(), 2);
    ParseKeywordText(core::string("A_KW B_KW"), b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.Hash(), b.Hash());
    b.Disable(ShaderKeywordRegistry::FindOrAdd("A_KW"));
    EXPECT_NE(a.Hash(), b.Hash());
    // A long text goes through a heap buffer and reads the same.
    std::string longText(2500, ' ');
    // The name comes after 2500 blanks, so a parser that stopped at a fixed buffer size would lose
    // it.
    longText += "A_KW";
    ShaderKeywordSet fromLong;
    ParseKeywordText(core::string(longText.c_str()), fromLong);
    EXPECT_EQ(std::string(KeywordSetToText(fromLong).c_str()), "A_KW");
}

// Fills the registry and leaves it as it found it: the indexes taken before (which callers keep
// in statics) still name the same keywords for the tests that follow in the process.
TEST(ShaderKeywords, TheRegistryRefusesThe257thNameOnceAndGivesTheLastBit)
{
    LogOnceScope once;
    // Taken before this test adds a name, so it is both the index the kept name gets and the count
    // to restore at the end.
    const int32_t before = ShaderKeywordRegistry::GetCount();
    const int32_t kept = ShaderKeywordRegistry::FindOrAdd("_KEPT_BEFORE_THE_FILL");
    // Ends on the count, not on a number of names, because earlier tests may have registered some.
    for (int i = 0; ShaderKeywordRegistry::GetCount() < kMaxShaderKeywords; ++i)
        ShaderKeywordRegistry::FindOrAdd(("_FILL_" + std::to_string(i)).c_str());
    std::string expected = "Maximum number (256) of shader keywords exceeded, keyword _ONE_TOO_MANY will be ignored.\n"
                           "You will have to delete some shaders or make them use less keywords.\n"
                           "Keywords used in project now:";
    // The message lists the names in byte order, which is also how this set sorts them.
    std::set<std::string> sorted;
    for (int32_t i = 0; i < kMaxShaderKeywords; ++i)
        sorted.insert(ShaderKeywordRegistry::GetName(i));
    for (const std::string& name : sorted)
        expected += " " + name;
    LogCapture log;
    EXPECT_EQ(ShaderKeywordRegistry::FindOrAdd("_ONE_TOO_MANY"), 255);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, expected);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeError);
    EXPECT_EQ(ShaderKeywordRegistry::FindOrAdd("_ONE_TOO_MANY"), 255);
    EXPECT_EQ(log.Entries().size(), 1u) << "the same text is logged once";
    EXPECT_EQ(ShaderKeywordRegistry::GetCount(), kMaxShaderKeywords);
    ShaderKeywordSet set;
    ParseKeywordText(core::string("_ONE_TOO_MANY"), set);
    // A refused name shares bit 255 with the last keyword that did get in, so a set cannot tell
    // the two apart.
    EXPECT_TRUE(set.IsEnabled(255));

    // With 40 names before, the kept one has index 40 and the fill took 41 to 255; cutting at 41
    // spares the kept name, and _FILL_0 then gets 41.
    ShaderKeywordRegistry::ForgetNamesFrom(before + 1);
    EXPECT_EQ(ShaderKeywordRegistry::GetCount(), before + 1);
    EXPECT_EQ(ShaderKeywordRegistry::FindOrAdd("_KEPT_BEFORE_THE_FILL"), kept);
    EXPECT_EQ(ShaderKeywordRegistry::FindOrAdd("_EMISSION"), kKeywordEmission);
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(before + 1), "") << "the fill's names are gone";
    EXPECT_EQ(ShaderKeywordRegistry::FindOrAdd("_FILL_0"), before + 1) << "and a new name takes the next index";
    ShaderKeywordRegistry::ForgetNamesFrom(before);
}

TEST(ShaderTags, TagsInternWithoutRegardToCaseAndKeepTheirFirstSpelling)
{
    EXPECT_EQ(GetShaderTagID("lightmode"), kShaderTagLightMode);
    EXPECT_EQ(std::string(GetShaderTagName(kShaderTagLightMode).c_str()), "LIGHTMODE");
    EXPECT_EQ(GetShaderTagID(""), 0);
    // This text is itself registered under 0, whereas the empty text returns 0 before any lookup.
    EXPECT_EQ(GetShaderTagID("<invalid>"), 0);
    EXPECT_TRUE(GetShaderTagName(0).empty());
    EXPECT_EQ(std::string(GetShaderTagName(1000000).c_str()), "<unknown tag>");
    EXPECT_EQ(GetShaderTagID("RenderPipeline"), kShaderTagRenderPipeline);
    struct Case
    {
        int32_t passType;
        ShaderTagID id;
    };
    // Pass type names are registered after the 18 built-in tags (0 to 17). ALWAYS is new and gets
    // 18, VERTEX matches the tag "Vertex" apart from case and reuses 4, and FORWARDBASE gets 19.
    // The shadow names reuse 2 and 3, so NEVEREXECUTED ends at 26.
    const Case cases[] = { { kPassAlways, 18 }, { kPassVertex, kShaderTagVertex }, { kPassVertexLMRGBM, kShaderTagVertexLMRGBM },
                           { kPassForwardBase, 19 }, { kPassShadowCaster, kShaderTagShadowCaster }, { kPassNeverExecuted, 26 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.passType);
        EXPECT_EQ(GetPassTypeTag(c.passType), c.id);
        EXPECT_EQ(FindPassTypeForLightMode(c.id), c.passType);
    }
    EXPECT_EQ(FindPassTypeForLightMode(GetShaderTagID("Foo")), kPassNeverExecuted);
    const ShaderTagID mixed = GetShaderTagID("TagsTest_MixedCase");
    EXPECT_EQ(GetShaderTagID("TAGSTEST_MIXEDCASE"), mixed);
    EXPECT_EQ(std::string(GetShaderTagName(mixed).c_str()), "TagsTest_MixedCase");
}

TEST(ShaderKeywordRegistryThreads, ConcurrentRegistrationsOfKeywordsAndTagsAgree)
{
    constexpr int kThreads = 4, kNames = 40;
    // One inner vector per thread, created up front, lets the threads append without a lock, since
    // none touches another's vector.
    std::vector<std::vector<int32_t>> keywords(kThreads), tags(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNames; ++i)
            {
                const std::string shared = "THREADS_SHARED_" + std::to_string(i);
                const std::string own = "THREADS_OWN_" + std::to_string(t) + "_" + std::to_string(i);
                keywords[static_cast<size_t>(t)].push_back(ShaderKeywordRegistry::FindOrAdd((i % 2 ? own : shared).c_str()));
                tags[static_cast<size_t>(t)].push_back(GetShaderTagID((i % 2 ? own : shared).c_str()));
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::set<int32_t> distinctTags;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kNames; ++i)
        {
            distinctTags.insert(tags[static_cast<size_t>(t)][static_cast<size_t>(i)]);
            if (i % 2 == 0)
            {
                EXPECT_EQ(tags[static_cast<size_t>(t)][static_cast<size_t>(i)], tags[0][static_cast<size_t>(i)]);
                EXPECT_EQ(keywords[static_cast<size_t>(t)][static_cast<size_t>(i)], keywords[0][static_cast<size_t>(i)]);
            }
        }
    // 20 shared names plus 4 times 20 own ones make 100 IDs; fewer would mean that two names got
    // one ID. Keyword indexes are not counted, as names past the 256th share 255.
    EXPECT_EQ(distinctTags.size(), static_cast<size_t>(kNames / 2 + kThreads * kNames / 2));
}

TEST(ShaderKeywords, ASetsHashIsTheXxHash32OfItsBytesWithTheEngineSeed)
{
    struct Case
    {
        const char* what;
        uint64_t words[4];
    };
    // The single bits reach different lanes: bit 0 of word 0 enters the first, while bit 63 lies
    // in the upper half of that word and enters the second.
    const Case cases[] = {
        { "empty", { 0, 0, 0, 0 } },
        { "one low bit", { 1, 0, 0, 0 } },
        { "a bit in each word", { 1ull << 63, 1ull << 1, 1ull << 32, 1ull << 17 } },
        { "all", { ~0ull, ~0ull, ~0ull, ~0ull } },
        { "mixed", { 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0x00FF00FF00FF00FFull, 0x8000000000000001ull } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ShaderKeywordSet set;
        std::memcpy(set.words, c.words, sizeof(set.words));
        EXPECT_EQ(set.Hash(), XxHash32(set.words, sizeof(set.words), kXxHash32EngineSeed));
    }
}
