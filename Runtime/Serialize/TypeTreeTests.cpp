/*
 * Checks the stored-tree reader and writer, the tree iterators and the built-in name table against
 * small inputs. RecursiveBlob assembles the recursive layout field by field, and Chain and Wide
 * use it to reach the depth and child limits; flat blobs come from WriteBlob or from literal
 * bytes. Rejection shows in ReadBlob's result and, where a LogCapture is set up, in the logged
 * message. The last test swaps the table installed in SharedString, so it saves the previous one
 * and puts it back.
 */
#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/Core/SharedString.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kHeaderInvalid = "Fatal error while reading file. Header is invalid!";

// Builds recursive-layout blobs (format versions below 10 and 11).
struct RecursiveBlob
{
    std::vector<uint8_t> bytes;
    // Decides which optional fields Node emits, so it must also be the version the blob is read
    // with.
    int32_t version;

    // The + 1 keeps the terminating zero, which is what marks the end of a string here, as no
    // length is stored.
    void Str(const char* s) { bytes.insert(bytes.end(), s, s + std::strlen(s) + 1); }
    // Copies the value in host byte order, which agrees with the swapped = false in
    // ReadRecursiveBlob on a little-endian host.
    void I32(int32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    // Emits one node without its children. The caller must append exactly that many child subtrees
    // right after it, depth first. A version 6 node "int", "x" takes 4 + 2 bytes of text and six
    // integers, 30 bytes in all; version 2 has one integer more and version 3 two fewer.
    void Node(const char* type, const char* name, int32_t size, int32_t children)
    {
        Str(type);
        Str(name);
        I32(size);
        if (version == 2)
            I32(0);
        // This 7 is expected back as m_Index and the 0x10 below as m_MetaFlag; version 3 stores
        // neither.
        if (version != 3)
            I32(7);
        I32(0);
        I32(1);
        if (version != 3)
            I32(0x10);
        I32(children);
    }
};

// The cursor is local, so callers learn whether the read succeeded but not where it stopped.
bool ReadRecursiveBlob(TypeTree& tree, const RecursiveBlob& blob)
{
    const uint8_t* cursor = blob.bytes.data();
    return tree.ReadBlob(blob.version, false, &cursor, blob.bytes.data() + blob.bytes.size());
}

// levels counts nodes, so the deepest one sits at depth levels - 1; it is given no children, which
// ends the chain.
RecursiveBlob Chain(int levels)
{
    RecursiveBlob blob{{}, 6};
    for (int i = 0; i < levels; ++i)
        blob.Node("Level", "m_Level", -1, i + 1 < levels ? 1 : 0);
    return blob;
}

// Writes as many leaves as the root announces, so a rejection is due to the count and not to short
// data.
RecursiveBlob Wide(int32_t children)
{
    RecursiveBlob blob{{}, 6};
    blob.Node("Base", "Base", -1, children);
    for (int32_t i = 0; i < children; ++i)
        blob.Node("int", "x", 4, 0);
    return blob;
}
} // namespace

TEST(CommonStringTable, OffsetsAreFixedByTheNameOrder)
{
    struct Case { const char* name; int32_t offset; };
    // Each offset is the sum of the names before it with their zeros: "Gradient" at 1042 plus 8
    // characters and a zero puts "Type*" at 1051. Inserting or reordering a name would change the
    // meaning of offsets in stored files.
    const Case cases[] = {{"AABB", 0}, {"Base", 55}, {"int", 222}, {"m_Name", 427}, {"PPtr<GameObject>", 564},
                          {"string", 840}, {"m_ScriptingClassIdentifier", 1015}, {"Gradient", 1042}, {"Type*", 1051},
                          {"m_Layer", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.offset, CommonStringTable::FindOffset(c.name));
    }
    // "Type*" ends at 1051 + 5 + 1 = 1057, and one further zero there makes 1058 bytes.
    EXPECT_EQ(1058u, CommonStringTable::GetBufferSize());
    EXPECT_EQ(0, CommonStringTable::GetBuffer()[1057]);
}

TEST(TypeTree, SetNodeStringUsesCommonTableThenLocalBufferOnce)
{
    TypeTree tree;
    int32_t reference = 0;
    tree.SetNodeString(reference, "m_Name");
    // The high bit tells an offset into the common table from one into the tree's own buffer.
    EXPECT_EQ(static_cast<int32_t>(427u | 0x80000000u), reference);
    // The expected result is 0, so starting from another value proves that the call wrote the
    // reference.
    int32_t first = -5;
    int32_t second = -5;
    tree.SetNodeString(first, "m_Layer");
    tree.SetNodeString(second, "m_Layer");
    EXPECT_EQ(0, first);
    EXPECT_EQ(first, second);
    // Seven characters and a zero: the second call reused the text instead of appending it again.
    EXPECT_EQ(8u, tree.StringBuffer().size());
    EXPECT_STREQ("m_Layer", tree.GetString(first));
    EXPECT_STREQ("m_Name", tree.GetString(reference));
}

TEST(TypeTree, RecursiveReaderLimitsChildrenAndDepth)
{
    struct Case { const char* label; RecursiveBlob blob; bool accepted; };
    const Case cases[] = {{"5000 children", Wide(5000), true},  {"5001 children", Wide(5001), false},
                          {"50 levels", Chain(50), true},       {"51 levels", Chain(51), false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LogCapture log;
        TypeTree tree;
        EXPECT_EQ(c.accepted, ReadRecursiveBlob(tree, c.blob));
        // A failure found 51 levels down must be logged once, not again by each level on the way
        // out.
        EXPECT_EQ(c.accepted ? 0u : 1u, log.Count(kHeaderInvalid));
    }
}

TEST(TypeTree, RecursiveReaderRejectsNegativeChildCountAndTruncation)
{
    LogCapture log;
    RecursiveBlob negative{{}, 6};
    negative.Node("Base", "Base", -1, -1);
    TypeTree tree;
    EXPECT_FALSE(ReadRecursiveBlob(tree, negative));
    EXPECT_TRUE(log.Contains(kHeaderInvalid));

    RecursiveBlob blob = Wide(3);
    // Wide(3) is 34 + 3 * 30 = 124 bytes, and its last field is a leaf's child count, so every
    // shorter length from 0 to 123 must fail.
    for (size_t cut = 0; cut < blob.bytes.size(); ++cut)
    {
        RecursiveBlob truncated{std::vector<uint8_t>(blob.bytes.begin(), blob.bytes.begin() + cut), 6};
        TypeTree partial;
        EXPECT_FALSE(ReadRecursiveBlob(partial, truncated)) << cut;
    }
}

TEST(TypeTree, RecursiveVersionsAndTypeNameCanonicalisation)
{
    struct Case { int32_t version; int32_t index; uint32_t meta; };
    // Version 3 carries no index or flags, so the reader has to supply -1 and 0.
    const Case cases[] = {{2, 7, 0x10}, {3, -1, 0}, {6, 7, 0x10}, {11, 7, 0x10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        RecursiveBlob blob{{}, c.version};
        blob.Node("Base", "Base", 8, 2);
        blob.Node("SInt32", "m_A", 4, 0);
        blob.Node("UInt32", "m_B", 4, 0);
        TypeTree tree;
        ASSERT_TRUE(ReadRecursiveBlob(tree, blob));
        ASSERT_EQ(3u, tree.Nodes().size());
        // "SInt32" is renamed to "int" on reading, which is at offset 222 of the common table.
        EXPECT_EQ(static_cast<int32_t>(222u | 0x80000000u), tree.NodeAt(1).m_TypeStrOffset);
        EXPECT_STREQ("unsigned int", tree.Root().FirstChild().NextSibling().Type());
        EXPECT_EQ(c.index, tree.NodeAt(1).m_Index);
        EXPECT_EQ(c.meta, tree.NodeAt(1).m_MetaFlag);
        EXPECT_EQ(1, tree.NodeAt(2).m_Level);
    }
}

TEST(TypeTree, FlatLayoutBounds)
{
    TypeTree source;
    // A new tree already holds its root at position 0. Nodes are addressed by position each time
    // because adding one may move the array.
    source.SetNodeString(source.NodeAt(0).m_TypeStrOffset, "MyClass");
    source.SetNodeString(source.NodeAt(0).m_NameStrOffset, "Base");
    TypeTreeIterator child = source.AddChildNode(source.Root());
    source.SetNodeString(source.NodeAt(child.GetPosition()).m_NameStrOffset, "m_Value");
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    source.WriteBlob(blob);

    TypeTree read;
    const uint8_t* cursor = blob.data();
    ASSERT_TRUE(read.ReadBlob(17, false, &cursor, blob.data() + blob.size()));
    // The cursor must stop exactly behind the tree, since a caller goes on reading from there.
    EXPECT_EQ(blob.data() + blob.size(), cursor);
    EXPECT_TRUE(CompareTypeTrees(source, read));
    EXPECT_STREQ("m_Value", read.Root().FirstChild().Name());

    TypeTree shortRead;
    cursor = blob.data();
    EXPECT_FALSE(shortRead.ReadBlob(17, false, &cursor, blob.data() + blob.size() - 1));

    // Zero nodes and zero string bytes are a valid read that leaves no root either, so callers
    // must check Nodes() before using Root().
    const uint8_t empty[8] = {0};
    TypeTree none;
    cursor = empty;
    ASSERT_TRUE(none.ReadBlob(12, false, &cursor, empty + 8));
    EXPECT_TRUE(none.Nodes().empty());
}

TEST(TypeTree, FlatLayoutRejectsNodesOutOfDepthOrder)
{
    TypeTree source;
    source.AddChildNode(source.Root());
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    source.WriteBlob(blob);
    // The two counts take 8 bytes, the root 24 and the child's m_Version 2, which puts its m_Level
    // at byte 34.
    blob[8 + 24 + 2] = 5; // the child claims level 5 under a level-0 root
    TypeTree read;
    const uint8_t* cursor = blob.data();
    EXPECT_FALSE(read.ReadBlob(17, false, &cursor, blob.data() + blob.size()));
}

TEST(TypeTree, BigEndianFlatNodesAreSwapped)
{
    std::vector<uint8_t> blob = {0, 0, 0, 1, 0, 0, 0, 0};
    // Both string references are 0x80000037, the common-table bit with offset 55, "Base". The
    // single bytes m_Level and m_IsArray stay in place when the wider fields are swapped.
    const uint8_t node[24] = {0, 2, 0, 0, 0x80, 0, 0, 55, 0x80, 0, 0, 55, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0x40, 0};
    blob.insert(blob.end(), node, node + 24);
    TypeTree tree;
    const uint8_t* cursor = blob.data();
    ASSERT_TRUE(tree.ReadBlob(17, true, &cursor, blob.data() + blob.size()));
    EXPECT_EQ(2, tree.NodeAt(0).m_Version);
    EXPECT_EQ(4, tree.NodeAt(0).m_ByteSize);
    EXPECT_EQ(0x4000u, tree.NodeAt(0).m_MetaFlag);
    EXPECT_STREQ("Base", tree.Root().Name());
}

TEST(TypeTree, IteratorsAndComparison)
{
    TypeTree tree;
    // Nodes are added in depth-first order, giving root 0, a 1, inner 2 and b 3, so iterators
    // taken earlier keep pointing at their nodes.
    TypeTreeIterator a = tree.AddChildNode(tree.Root());
    tree.SetNodeString(tree.NodeAt(a.GetPosition()).m_NameStrOffset, "a");
    TypeTreeIterator inner = tree.AddChildNode(a);
    tree.SetNodeString(tree.NodeAt(inner.GetPosition()).m_NameStrOffset, "inner");
    TypeTreeIterator b = tree.AddChildNode(tree.Root());
    tree.SetNodeString(tree.NodeAt(b.GetPosition()).m_NameStrOffset, "b");
    EXPECT_EQ(b, a.NextSibling());
    EXPECT_EQ(b, tree.Root().LastChild());
    EXPECT_EQ(a, inner.Parent());
    EXPECT_TRUE(inner.NextSibling().IsNull());
    EXPECT_EQ(inner, tree.Root().FindByPath("a.inner"));
    EXPECT_TRUE(tree.Root().FindByPath("a.missing").IsNull());

    TypeTree copy;
    copy.CopyFrom(tree);
    EXPECT_TRUE(CompareTypeTrees(tree, copy));
    // 0x4000 is the align-after bit, the one flag the comparison looks at.
    copy.NodeAt(2).m_MetaFlag |= 0x4000;
    EXPECT_FALSE(CompareTypeTrees(tree, copy));
    copy.NodeAt(2).m_MetaFlag = 0x1234; // other bits and the index are not compared
    copy.NodeAt(2).m_Index = 99;
    EXPECT_TRUE(CompareTypeTrees(tree, copy));
}

TEST(CommonStringIndex, FindsTheTablesOwnCopiesAndSharedStringsPointIntoTheTable)
{
    const CommonStringIndex index;
    const char* table = CommonStringTable::GetBuffer();
    size_t names = 0;
    for (uint32_t bucket = 0; bucket < CommonStringIndex::kBucketCount; ++bucket)
        names += index.BucketSize(bucket);
    EXPECT_EQ(names, 101u);
    // With no characters the result is the FNV offset basis itself.
    EXPECT_EQ(CommonStringIndex::Hash("", 0), 0x811C9DC5u);
    EXPECT_EQ(CommonStringIndex::Hash("a", 1), 0xE40C292Cu);
    struct Case
    {
        const char* text;
        bool found;
    };
    // The misses are a prefix of a name, a name with a suffix and one with a trailing space, so
    // only whole names may match.
    const Case cases[] = { { "m_Name", true }, { "PPtr<GameObject>", true }, { "Type*", true }, { "m_Nam", false }, { "m_Name2", false }, { "AABB ", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string copy(c.text); // not the literal the table was built from
        const char* found = index.Find(copy.c_str());
        ASSERT_EQ(found != nullptr, c.found);
        if (found != nullptr)
        {
            EXPECT_STREQ(found, c.text);
            EXPECT_EQ(table + CommonStringTable::FindOffset(c.text), found);
            EXPECT_EQ(index.Find(found), found) << "a table pointer comes back as it is";
        }
    }
    EXPECT_EQ(index.Find(nullptr), nullptr);
    EXPECT_EQ(index.Find(""), table + CommonStringTable::GetBufferSize() - 1);

    const CommonStringTableInstall saved = GetCommonStringTableInstall();
    InstallCommonStringIndex();
    {
        // These strings point into the table, so the block destroys them before the table is
        // withdrawn.
        SharedString common("m_Name", kMemTempAlloc);
        EXPECT_EQ(common.c_str(), table + CommonStringTable::FindOffset("m_Name"));
        // Text in the table is not counted; a string with its own storage, as below, counts its
        // sharers.
        EXPECT_EQ(common.RefCount(), 0);
        SharedString other("not a built-in name", kMemTempAlloc);
        SharedString shared;
        shared.Assign(other);
        EXPECT_EQ(other.RefCount(), 2);
        shared.Clear();
        EXPECT_EQ(shared.c_str(), table + CommonStringTable::GetBufferSize() - 1) << "the empty text ends the table";
        EXPECT_EQ(other.RefCount(), 1);
    }
    RemoveCommonStringIndex();
    // Has to follow the removal, which would otherwise clear the restored table.
    SetCommonStringTable(saved.begin, saved.end, saved.lookup);
}
