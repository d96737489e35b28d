/*
 * Checks the streamed writer and readers and the type tree generator against exact bytes, sizes,
 * flags and indices. WriteValue and ReadValue push a single value through a transfer over a memory
 * cache, while whole objects go through WriteObjectToVector and ReadObjectFromVector. The probe
 * classes are registered first, so that MakeObject can produce them once the object model is up.
 * Writing, reading and tree generation all follow a probe's one Transfer method, so the order of
 * calls there fixes both the byte layout and the order of the tree's nodes.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/Testing/SerializeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Its fields take 4 + 1 = 5 bytes in the stream, while the compiler usually rounds the struct up
// to 8 in memory. That gap lets a test tell a node size summed from fields from one taken with
// sizeof.
struct Pair4And1
{
    int32_t a = 0;
    uint8_t b = 0;
    static const char* GetTypeString() { return "Pair4And1"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
    }
};

// A class with one field of each kind the binary back ends handle.
class StreamedTransferProbe : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(StreamedTransferProbe, Object)
public:
    explicit StreamedTransferProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Object(label, mode), m_Strings(label), m_Bytes(label), m_Floats(label) {}

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_Flag, "m_Flag");
        // Pads after the single byte of m_Flag, so the string's count starts on a multiple of
        // four. The tree test looks for this call as kAlignAfter on m_Flag.
        transfer.Align();
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Strings, "m_Strings");
        transfer.Transfer(m_Bytes, "m_Bytes");
        // A byte array is not padded by the writer: with one element it takes 4 + 1 bytes, and
        // this call adds the 3 that bring the count of m_Floats back to a multiple of four.
        transfer.Align();
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Reference, "m_Reference");
        transfer.Transfer(m_Hash, "m_Hash");
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_Big, "m_Big");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    int32_t m_Int = 0;
    bool m_Flag = false;
    core::string m_Name;
    Vector3f m_Position = Vector3f(0, 0, 0);
    dynamic_array<core::string> m_Strings;
    dynamic_array<uint8_t> m_Bytes;
    dynamic_array<float> m_Floats;
    PPtr<Object> m_Reference;
    Hash128 m_Hash;
    AnimationCurve m_Curve;
    uint64_t m_Big = 0;
};
ORVEX_DEFINE_OBJECT_CLASS(StreamedTransferProbe)

class EmptyProbe : public Object
{
    ORVEX_DECLARE_OBJECT_CLASS(EmptyProbe, Object)
public:
    explicit EmptyProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode) {}
    // With no fields the tree is the root node alone, with byte size 0.
    template<class T>
    void Transfer(T&) {}
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
};
ORVEX_DEFINE_OBJECT_CLASS(EmptyProbe)

void RegisterStreamedTransferClasses()
{
    RegisterObjectClass<StreamedTransferProbe>("StreamedTransferProbe", 93101);
    RegisterObjectClass<EmptyProbe>("EmptyProbe", 93102);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterStreamedTransferClasses);

// Flags of 0 make a reference go out as its bare instance ID. The stream is ended before the bytes
// are copied out, so the result is taken from a finished stream.
template<class T>
std::vector<uint8_t> WriteValue(T& value)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data);
    StreamedWriteTransfer transfer(0);
    transfer.GetStream().Init(writer);
    transfer.Transfer(value, "value");
    transfer.GetStream().End();
    return ToVector(data);
}

// The caller names the reader class, plain or byte-swapped. What value held before the call is
// left in place, so a test can start from old contents and see them replaced. The result is what
// End returns, which the tests compare with the number of bytes consumed, padding included.
template<class Transfer, class T>
size_t ReadValue(const std::vector<uint8_t>& bytes, T& value)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    Transfer transfer(0, kMemTempAlloc);
    transfer.GetStream().Init(reader, 0, data.size());
    transfer.Transfer(value, "value");
    return transfer.GetStream().End();
}

template<class T>
T* MakeObject()
{
    {
        // The capture ends with this inner block, so messages logged while the object itself is
        // produced are not swallowed. The caller owns the object and frees it with
        // Object::DestroyAndFree.
        LogCapture quiet; // start-up notes of other test classes
        EnsureObjectModel();
    }
    return Object::Produce<T>();
}
} // namespace

TEST(StreamedWriteTransfer, StringsArePaddedToFour)
{
    struct Case { const char* text; std::vector<uint8_t> bytes; };
    // The three lengths cover one byte of padding, a count with nothing after it, and a text that
    // already ends on a multiple of four and gets no padding.
    const Case cases[] = {{"abc", {3, 0, 0, 0, 'a', 'b', 'c', 0}},
                          {"", {0, 0, 0, 0}},
                          {"abcd", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        core::string text(c.text);
        EXPECT_EQ(c.bytes, WriteValue(text));
        // Starts with other text, so the empty case passes only if the read clears it.
        core::string read("previous");
        EXPECT_EQ(c.bytes.size(), ReadValue<StreamedReadTransfer>(c.bytes, read));
        EXPECT_EQ(text, read);
    }
}

TEST(StreamedWriteTransfer, StreamingInfoAndStringVector)
{
    StreamingInfo info;
    info.offset = 16;
    info.size = 32;
    info.path = "a";
    // 4 bytes of offset, 4 of size, 4 of path length, 1 character and 3 of padding make 16.
    EXPECT_EQ((std::vector<uint8_t>{16, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0}), WriteValue(info));

    dynamic_array<core::string> strings(kMemTempAlloc);
    strings.push_back(core::string("ab"));
    strings.push_back(core::string("cde"));
    // Each string is padded on its own, not just the array's end: 4 + (4 + 2 + 2) + (4 + 3 + 1) =
    // 20 bytes.
    const std::vector<uint8_t> expected = {2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 3, 0, 0, 0, 'c', 'd', 'e', 0};
    EXPECT_EQ(expected, WriteValue(strings));
    dynamic_array<core::string> read(kMemTempAlloc);
    EXPECT_EQ(20u, ReadValue<StreamedReadTransfer>(expected, read));
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(core::string("cde"), read[1]);
}

TEST(StreamedReadTransfer, SwappedReaderReversesEveryValue)
{
    int32_t value = 0;
    EXPECT_EQ(4u, ReadValue<StreamedReadSwappedTransfer>({0, 0, 0, 1}, value));
    EXPECT_EQ(1, value);

    dynamic_array<uint16_t> shorts(kMemTempAlloc);
    // The count is swapped as one 4-byte number and each element as 2 bytes: 0x12, 0x34 gives
    // 0x1234. Swapping the elements as one block would also change their order.
    ReadValue<StreamedReadSwappedTransfer>({0, 0, 0, 2, 0x12, 0x34, 0xAB, 0xCD}, shorts);
    ASSERT_EQ(2u, shorts.size());
    EXPECT_EQ(0x1234, shorts[0]);
    EXPECT_EQ(0xABCD, shorts[1]);

    uint64_t big = 0;
    // All eight bytes are reversed together; swapping two 4-byte halves separately would give
    // 0x0506070801020304.
    ReadValue<StreamedReadSwappedTransfer>({1, 2, 3, 4, 5, 6, 7, 8}, big);
    EXPECT_EQ(0x0102030405060708ull, big);
}

TEST(StreamedReadTransfer, TypelessDataIsPaddedAndCanBeSkipped)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter writer(data);
        StreamedWriteTransfer transfer(0);
        transfer.GetStream().Init(writer);
        uint32_t size = 5;
        const uint8_t bytes[5] = {1, 2, 3, 4, 5};
        transfer.TransferTypelessData(&size);
        transfer.TransferTypelessDataBytes(size, bytes);
        int32_t after = 0x11223344;
        transfer.Transfer(after);
        transfer.GetStream().End();
    }
    // 4 bytes of size, 5 of data, 3 of padding and 4 for the number after them.
    ASSERT_EQ(16u, data.size());
    MemoryCacheReader reader(data);
    StreamedReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetStream().Init(reader, 0, data.size());
    uint32_t size = 0;
    transfer.TransferTypelessData(&size);
    EXPECT_EQ(5u, size);
    // A null target skips the data. The reader must still pass 5 + 3 bytes, or the next number
    // would be read from the wrong place.
    transfer.TransferTypelessDataBytes(size, nullptr);
    int32_t after = 0;
    transfer.Transfer(after);
    EXPECT_EQ(0x11223344, after);
    EXPECT_EQ(16u, transfer.GetStream().End());
}

TEST(StreamedReadTransfer, CorruptCountsAreRefusedBeforeAllocating)
{
    struct Case { const char* label; std::vector<uint8_t> bytes; };
    // The counts are 2147483647, -2 and 3, each followed by two bytes. A count of 3 is too large
    // even for one-byte characters, so the same cases serve both the float array and the string.
    const Case cases[] = {{"huge", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}},
                          {"negative", {0xFE, 0xFF, 0xFF, 0xFF, 1, 2}},
                          {"one past", {3, 0, 0, 0, 1, 2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LogCapture log;
        dynamic_array<float> floats(kMemTempAlloc);
        // One element beforehand, so an empty result shows that a refused count also clears the
        // old contents.
        floats.push_back(1.0f);
        ReadValue<StreamedReadTransfer>(c.bytes, floats);
        EXPECT_TRUE(floats.empty());
        core::string text("x");
        ReadValue<StreamedReadTransfer>(c.bytes, text);
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(log.Contains("[Position out of bounds!]"));
    }
}

TEST(StreamedTransfer, ObjectRoundTripsByteForByte)
{
    StreamedTransferProbe* probe = MakeObject<StreamedTransferProbe>();
    probe->m_Int = -7;
    probe->m_Flag = true;
    probe->m_Name = "probe";
    probe->m_Position = Vector3f(1, 2, 3);
    probe->m_Strings.push_back(core::string("x"));
    probe->m_Bytes.push_back(9);
    probe->m_Floats.push_back(0.5f);
    probe->m_Floats.push_back(-2.0f);
    // No object with this ID is needed: with flags of 0 only the number travels.
    probe->m_Reference = PPtr<Object>(1234);
    probe->m_Hash.u64[0] = 0x0102030405060708ull;
    probe->m_Curve.AddKey(Keyframe(0.0f, 1.0f));
    probe->m_Curve.AddKey(Keyframe(1.0f, 3.0f));
    probe->m_Big = 0xFEDCBA9876543210ull;
    dynamic_array<uint8_t> first(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*probe, first, 0));

    StreamedTransferProbe* copy = MakeObject<StreamedTransferProbe>();
    ASSERT_TRUE(ReadObjectFromVector(*copy, first, 0));
    EXPECT_EQ(-7, copy->m_Int);
    EXPECT_TRUE(copy->m_Flag);
    EXPECT_EQ(core::string("probe"), copy->m_Name);
    EXPECT_EQ(3.0f, copy->m_Position.z);
    ASSERT_EQ(2u, copy->m_Floats.size());
    EXPECT_EQ(-2.0f, copy->m_Floats[1]);
    EXPECT_EQ(1234, copy->m_Reference.GetInstanceID());
    EXPECT_EQ(probe->m_Hash, copy->m_Hash);
    EXPECT_EQ(2, copy->m_Curve.GetKeyCount());
    EXPECT_EQ(probe->m_Big, copy->m_Big);
    dynamic_array<uint8_t> second(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*copy, second, 0));
    // Comparing the second writing with the first also covers what is not checked field by field
    // above, such as m_Strings, m_Bytes and the values of the curve's keys.
    EXPECT_EQ(ToVector(first), ToVector(second));

    // A truncated copy reports the read error and does not crash.
    LogCapture log;
    dynamic_array<uint8_t> truncated(kMemTempAlloc);
    // Keeps the first half of the bytes, so the data runs out before the last fields.
    truncated.assign(first.begin(), first.begin() + first.size() / 2);
    EXPECT_FALSE(ReadObjectFromVector(*copy, truncated, 0));
    EXPECT_TRUE(log.Contains("Error while reading serialized data."));
    Object::DestroyAndFree(probe);
    Object::DestroyAndFree(copy);
}

TEST(StreamedTransfer, ReferencesWithoutRemappingCarryTheInstanceID)
{
    PPtr<Object> reference(42);
    EXPECT_EQ((std::vector<uint8_t>{42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), WriteValue(reference));
}

TEST(TypeTreeTransfer, NodesOfStringsStructsAndArrays)
{
    StreamedTransferProbe* probe = MakeObject<StreamedTransferProbe>();
    TypeTree tree;
    GenerateTypeTree(*probe, tree, 0);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("StreamedTransferProbe", root.Type());
    EXPECT_EQ(0, root.GetNode().m_Index);

    const TypeTreeIterator name = root.FindByPath("m_Name");
    ASSERT_FALSE(name.IsNull());
    EXPECT_STREQ("string", name.Type());
    // A string's length varies, so its node has no fixed size and holds -1. The padding flag sits
    // on the Array child, and the string node only notes that a child aligns.
    EXPECT_EQ(-1, name.GetNode().m_ByteSize);
    EXPECT_TRUE(name.GetNode().m_MetaFlag & kChildAligns);
    const TypeTreeIterator array = name.FirstChild();
    EXPECT_STREQ("Array", array.Name());
    EXPECT_EQ(1, array.GetNode().m_IsArray);
    EXPECT_TRUE(array.GetNode().m_MetaFlag & kAlignAfter);
    EXPECT_STREQ("size", array.FirstChild().Name());
    EXPECT_STREQ("char", array.FirstChild().NextSibling().Type());

    // "m_Flag" is the last child before the explicit Align.
    EXPECT_TRUE(root.FindByPath("m_Flag").GetNode().m_MetaFlag & kAlignAfter);
    EXPECT_EQ(12, root.FindByPath("m_Position").GetNode().m_ByteSize);
    EXPECT_STREQ("PPtr<Object>", root.FindByPath("m_Reference").Type());
    EXPECT_EQ(12, root.FindByPath("m_Reference").GetNode().m_ByteSize);
    // The tree keeps a version for the curve, which StreamedWrite leaves out of the bytes.
    EXPECT_EQ(2, root.FindByPath("m_Curve").GetNode().m_Version);
    // The first m_Curve is the probe's field and the second the curve's own; Array and data are
    // the nodes below it for the array and its element.
    EXPECT_STREQ("Keyframe", root.FindByPath("m_Curve.m_Curve.Array.data").Type());
    EXPECT_EQ(16, root.FindByPath("m_Hash").GetNode().m_ByteSize);

    // Byte offsets: fields inside the object have theirs; array elements have none.
    const int32_t intOffset = root.FindByPath("m_Int").GetByteOffset();
    // The expected offset is measured on the live probe, so it holds whatever the size of the base
    // class.
    EXPECT_EQ(static_cast<int32_t>(reinterpret_cast<uint8_t*>(&probe->m_Int) - reinterpret_cast<uint8_t*>(probe)), intOffset);
    EXPECT_EQ(-1, root.FindByPath("m_Floats.Array.data").GetByteOffset());

    // The generated tree equals itself and differs from another class's.
    TypeTree again;
    GenerateTypeTree(*probe, again, 0);
    EXPECT_TRUE(CompareTypeTrees(tree, again));
    EmptyProbe* empty = MakeObject<EmptyProbe>();
    TypeTree emptyTree;
    GenerateTypeTree(*empty, emptyTree, 0);
    ASSERT_EQ(1u, emptyTree.Nodes().size());
    EXPECT_EQ(0, emptyTree.NodeAt(0).m_ByteSize);
    EXPECT_EQ(0, emptyTree.NodeAt(0).m_Index);
    EXPECT_FALSE(CompareTypeTrees(tree, emptyTree));
    // A tree generated into again starts afresh: it holds the empty class's one node only.
    GenerateTypeTree(*empty, tree, 0);
    EXPECT_EQ(1u, tree.Nodes().size());
    EXPECT_TRUE(CompareTypeTrees(tree, emptyTree));
    Object::DestroyAndFree(probe);
    Object::DestroyAndFree(empty);
}

TEST(TypeTreeTransfer, FixedStructSizeAlignAndUnindexedNodes)
{
    TypeTree tree;
    TypeTreeTransfer transfer(tree, kOmitUnindexedNodeIndices, nullptr, 0);
    // Opens the root by hand, as no object is generated here; EndTransfer must close it before the
    // tree is examined.
    transfer.BeginTransfer("Base", "Holder", nullptr, 0);
    Pair4And1 pair;
    transfer.Transfer(pair, "m_Pair");
    int32_t hidden = 0;
    transfer.Transfer(hidden, "m_Hidden", kUnindexedNode);
    int32_t after = 0;
    transfer.Transfer(after, "m_After");
    transfer.EndTransfer();
    const TypeTreeIterator pairNode = tree.Root().FindByPath("m_Pair");
    // The sum of the fields, 4 + 1, without the struct's padding in memory.
    EXPECT_EQ(5, pairNode.GetNode().m_ByteSize);
    EXPECT_EQ(-1, tree.Root().FindByPath("m_Hidden").GetNode().m_Index);
    // Base is 0, m_Pair 1, a 2 and b 3. m_Hidden gets -1 and uses up no number, so m_After is 4
    // and not 5.
    EXPECT_EQ(4, tree.Root().FindByPath("m_After").GetNode().m_Index);
    EXPECT_EQ(-1, tree.Root().FindByPath("m_Pair").GetByteOffset());

    TypeTree aligned;
    TypeTreeTransfer second(aligned, 0, nullptr, 0);
    second.BeginTransfer("Base", "Pair4And1", nullptr, 0);
    // Calling the struct's own Transfer puts a and b directly under the root, with no node for the
    // pair between them.
    pair.Transfer(second);
    // Marks the last child, b, and leaves the root's size at 5 rather than rounding it up to 8.
    second.Align();
    second.EndTransfer();
    EXPECT_EQ(5, aligned.NodeAt(0).m_ByteSize);
    EXPECT_TRUE(aligned.Root().FindByPath("b").GetNode().m_MetaFlag & kAlignAfter);
}
