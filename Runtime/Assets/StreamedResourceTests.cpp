/*
 * Checks how a streamed range is laid out, stored and compared, by placing one inside a small test
 * object followed by a plain integer. The object is written once to memory, then read back
 * directly, from a byte-swapped copy and through its type tree, and each result is compared with
 * the source. The type tree test checks the flags and order of the fields, on which the byte
 * positions in the second test depend.
 */
#include "Runtime/Assets/StreamedResource.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace streamedresource_tests
{
// A clip-like object that keeps its data in an external file.
class StreamedResourceTestsClip : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(StreamedResourceTestsClip, Object)
public:
    explicit StreamedResourceTestsClip(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Resource, "m_Resource");
        // Comes right after the resource, so a wrong size or missing padding there would make this
        // field read the wrong bytes.
        transfer.Transfer(m_After, "m_After");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    StreamedResource m_Resource;
    int32_t m_After = 0;
};
ORVEX_DEFINE_OBJECT_CLASS(StreamedResourceTestsClip)

void RegisterStreamedResourceTestsClasses()
{
    RegisterObjectClass<StreamedResourceTestsClip>("StreamedResourceTestsClip", 94630);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterStreamedResourceTestsClasses);

// Gives a live object that the caller has to release with DestroyAndFree. Reading targets are made
// with an empty path and zero numbers, so a later match with the source clip can only come from
// the read.
StreamedResourceTestsClip* MakeClip(const char* source, uint64_t offset, uint64_t size)
{
    EnsureObjectModel();
    StreamedResourceTestsClip* clip = Object::Produce<StreamedResourceTestsClip>();
    clip->m_Resource.m_Source = source;
    clip->m_Resource.m_Offset = offset;
    clip->m_Resource.m_Size = size;
    clip->m_After = 0x11223344;
    return clip;
}

TEST(StreamedResource, TypeTreeMarksEveryFieldAndAlignsAfterTheSource)
{
    StreamedResourceTestsClip* clip = MakeClip("", 0, 0);
    TypeTree tree;
    GenerateTypeTree(*clip, tree, 0);
    std::vector<std::string> fields;
    // The object is level 0 and m_Resource level 1, so level 2 holds just the resource's own
    // fields; the nodes that make up the string lie deeper.
    for (const TypeTreeNode& node : tree.Nodes())
        if (node.m_Level == 2)
            fields.push_back(std::string(tree.GetString(node.m_TypeStrOffset)) + " " + tree.GetString(node.m_NameStrOffset) +
                             ((node.m_MetaFlag & 1) != 0 ? " hidden" : "") + ((node.m_MetaFlag & 0x4000) != 0 ? " aligned" : ""));
    EXPECT_EQ((std::vector<std::string>{ "string m_Source hidden aligned", "UInt64 m_Offset hidden", "UInt64 m_Size hidden" }), fields);
    Object::DestroyAndFree(clip);
}

TEST(StreamedResource, StreamedFormsRoundTripAndSwappedReadsReverseEachValue)
{
    // All eight bytes of the offset differ, so any mix-up in byte order changes the value.
    StreamedResourceTestsClip* clip = MakeClip("clip.resource", 0x0102030405060708ull, 5); // a 13-byte path: 3 pad bytes
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*clip, data, 0));
    // length, 13 bytes and 3 of padding, two 64-bit values, then the next field.
    ASSERT_EQ(4u + 16u + 8u + 8u + 4u, data.size());
    uint64_t offset = 0;
    // The offset begins at byte 20: 4 for the length, 13 for the path and 3 for padding. It is
    // copied out rather than read through a cast pointer, which would break the aliasing rules.
    std::memcpy(&offset, data.data() + 20, 8);
    EXPECT_EQ(0x0102030405060708ull, offset);

    StreamedResourceTestsClip* copy = MakeClip("", 0, 0);
    ASSERT_TRUE(ReadObjectFromVector(*copy, data, 0));
    EXPECT_TRUE(copy->m_Resource == clip->m_Resource);
    EXPECT_EQ(0x11223344, copy->m_After);

    // The same bytes written by a big-endian writer: every number reversed.
    dynamic_array<uint8_t> swapped(data);
    auto reverse = [&](size_t at, size_t width) { std::reverse(swapped.begin() + at, swapped.begin() + at + width); };
    // Length at 0, offset at 20, size at 28 and the trailing integer at 36. The path and its
    // padding are single bytes with no order to reverse, so they stay as they are.
    reverse(0, 4);
    reverse(20, 8);
    reverse(28, 8);
    reverse(36, 4);
    StreamedResourceTestsClip* fromSwapped = MakeClip("", 0, 0);
    // The last argument asks for swapping; without it the length 13 would be read as 0x0D000000.
    ASSERT_TRUE(ReadObjectFromVector(*fromSwapped, swapped, 0, true));
    EXPECT_TRUE(fromSwapped->m_Resource == clip->m_Resource);
    EXPECT_EQ(0x11223344, fromSwapped->m_After);

    // The safe read through the stored tree gives the same resource.
    TypeTree tree;
    // The tree has to describe the layout the bytes were written with, so it is generated from the
    // same clip.
    GenerateTypeTree(*clip, tree, 0);
    StreamedResourceTestsClip* safe = MakeClip("", 0, 0);
    MemoryCacheReader reader(data);
    ReadObjectSafe(*safe, tree, reader, 0, data.size(), 0);
    EXPECT_TRUE(safe->m_Resource == clip->m_Resource);
    EXPECT_EQ(0x11223344, safe->m_After);

    struct Case
    {
        const char* source;
        uint64_t offset;
        uint64_t size;
        bool equal;
    };
    // The first row equals the clip; each of the others changes one field by a single step, so a
    // comparison that left out a field would fail on its row.
    const Case cases[] = {
        { "clip.resource", 0x0102030405060708ull, 5, true },
        { "clip.resourcf", 0x0102030405060708ull, 5, false },
        { "clip.resource", 0x0102030405060709ull, 5, false },
        { "clip.resource", 0x0102030405060708ull, 6, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        StreamedResource other;
        other.m_Source = c.source;
        other.m_Offset = c.offset;
        other.m_Size = c.size;
        EXPECT_EQ(c.equal, other == clip->m_Resource);
    }
    for (Object* object : std::initializer_list<Object*>{ clip, copy, fromSwapped, safe })
        Object::DestroyAndFree(object);
}
} // namespace streamedresource_tests
