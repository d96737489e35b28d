/*
 * Checks the stored forms of masks, colours, bounding boxes, gradients, curves and object
 * references by writing values in one form and reading them back in another. The helpers work as a
 * chain: one packs a value's fields into bytes, one builds the type tree describing that layout,
 * and two read bytes back, either by name through a tree or blindly in listing order. Old layouts
 * are imitated by small structs that reuse the current type name but list different fields. Bytes
 * and tree must come from the same layout, because the name-checked read finds its fields in the
 * bytes through the tree.
 */
#include "Runtime/Serialize/SerializedValueTypes.h"

#include "Runtime/Serialize/Testing/JsonTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/Testing/ValueTypeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
} // namespace

namespace
{
// Puts the value one level down, under "m_Value", so it goes through the transfer's own Transfer
// call as a class member would. The stream and tree helpers alone start at the value's fields.
template<class T>
struct Holder
{
    T value{};
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
    }
};

// A mask as layouts before version 2 stored it: "BitField" version 1.
struct OldBitField
{
    // No SetVersion call and no kSerializeVersion here: the tree built from this struct has to say
    // version 1, which is what BitField's reading code looks for before it fills the upper bits.
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// An 8-bit colour whose "rgba" a layout stored under another type.
template<class Stored>
struct ColorStoredAs
{
    // The type string stays "ColorRGBA", as the real 8-bit colour reports, so the stored and
    // expected layouts differ at the "rgba" field and not at the root.
    Stored rgba{};
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};

// Packs only the fields, with no name, version or size in front: a BitField gives exactly four
// bytes. The value is a non-const reference because the same Transfer functions serve reading and
// writing. The bytes are copied out only after End() has finished the stream.
template<class T>
std::vector<uint8_t> StreamOf(T& value)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter writer(data);
    StreamedWriteTransfer transfer(0);
    transfer.GetStream().Init(writer);
    TransferFields(value, transfer);
    transfer.GetStream().End();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// TransferFields visits the members but makes no node for the value itself, so the root is opened
// and closed by hand. The version is set while the root is the open node and before its fields are
// listed; for a type such as the float colour, whose Transfer never calls SetVersion, this is the
// only place the root gets it.
template<class T>
void TreeOf(T& value, TypeTree& tree)
{
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    generator.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), nullptr, 0);
    generator.SetVersion(SerializeTraits<T>::GetVersion());
    TransferFields(value, generator);
    generator.EndTransfer();
}

// Reads by name: the tree says what the bytes hold, T says what is wanted. The root is entered
// with the same "Base" name that TreeOf gives it. If BeginTransfer returns 0 the fields are never
// visited and the value keeps what the caller put there, which the tests on absent data count on.
// Passing kByteSwapped in flags makes the reader treat the bytes as being in the opposite order.
template<class T>
void SafeReadOf(T& value, const TypeTree& tree, std::vector<uint8_t> bytes, uint32_t flags)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    SafeReadTransfer transfer;
    transfer.SetupRead(tree.Root(), 0, data.size(), flags, kMemTempAlloc).Init(reader, 0, data.size());
    if (transfer.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), nullptr, true) != 0)
    {
        transfer.SetVersion(SerializeTraits<T>::GetVersion());
        TransferFields(value, transfer);
        transfer.EndTransfer();
    }
}

// Reads in listing order with no tree, so nothing checks that the bytes were written from T's
// layout; the caller has to pass matching ones.
template<class T, bool kSwapped>
void StreamedReadOf(T& value, std::vector<uint8_t> bytes)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    // The base template is used directly instead of StreamedReadSwapped. The 8-bit colour still
    // recognises the swapped reader, since std::is_base_of also holds for a class and itself.
    transfer::StreamedReadBase<kSwapped> transfer(0, kMemTempAlloc);
    transfer.GetStream().Init(reader, 0, data.size());
    TransferFields(value, transfer);
}
} // namespace

// A streamed string read into a string with no block of its own allocates under the read's
// label, as an array does; one that has its own block keeps it.
TEST(SerializedValueTypes, AStreamedStringTakesTheReadsLabel)
{
    // The stream is a little-endian count of 40 followed by 40 characters. That length is a
    // multiple of four, so no padding bytes are needed after the text.
    const std::string text(40, 'x');
    std::vector<uint8_t> bytes = { 40, 0, 0, 0 };
    bytes.insert(bytes.end(), text.begin(), text.end());
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    for (const bool owned : { false, true })
    {
        SCOPED_TRACE(owned ? "a string with its own block" : "a fresh string");
        core::string read;
        // Long enough to give the string a block of its own. TransferString changes the label only
        // while is_inline() is true, so this case takes the other branch.
        if (owned)
            read.assign(std::string(64, 'y').c_str());
        // Taken before the read, because the check for the owned string is that the read did not
        // change it.
        const MemLabelIdentifier before = read.get_memory_label();
        MemoryCacheReader reader(data);
        transfer::StreamedReadBase<false> transfer(0, kMemTempAlloc);
        transfer.GetStream().Init(reader, 0, data.size());
        transfer.TransferString(read);
        EXPECT_EQ(std::string(read.c_str()), text);
        EXPECT_EQ(read.get_memory_label(), owned ? before : MemLabelIdentifier(kMemTempAlloc));
    }
}

TEST(SerializedValueTypes, TreesAndStreamedLayouts)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> actual;
        std::vector<uint8_t> expected;
        std::string tree;
        std::string expectedTree;
    };
    // Turns a tree into one line per node: a space per level, then type, name, version and byte
    // size. The mask's root becomes "BitField Base v2 4", and its field is indented by one space.
    auto describe = [](const TypeTree& tree) {
        std::string text;
        for (size_t i = 0; i < tree.Nodes().size(); ++i)
        {
            const TypeTreeIterator node(&tree, i);
            text += std::string(static_cast<size_t>(node.GetNode().m_Level), ' ') + node.Type() + " " + node.Name() + " v" +
                    std::to_string(node.GetNode().m_Version) + " " + std::to_string(node.GetNode().m_ByteSize) + "\n";
        }
        return text;
    };
    BitField mask;
    // Four different bytes make the order visible: the word 0x01020304 is streamed low byte first,
    // as 4, 3, 2, 1.
    mask.m_Bits = 0x01020304;
    TestColorRGBA color{1, 0, 0, 0.5f};
    TestColor32 color32{0x11, 0x22, 0x33, 0x44};
    TestAABB box{Vector3f(1, 0, 0), Vector3f(0, 0, 2)};
    TypeTree maskTree, colorTree, color32Tree, boxTree;
    TreeOf(mask, maskTree);
    TreeOf(color, colorTree);
    TreeOf(color32, color32Tree);
    TreeOf(box, boxTree);
    // The float bytes are little-endian IEEE values: 1.0 is 0x3F800000 and gives 0, 0, 0x80, 0x3f;
    // 0.5 is 0x3F000000; 2.0 is 0x40000000. The 8-bit colour appears in channel order although its
    // tree calls it one "unsigned int".
    const Case cases[] = {
        {"BitField", StreamOf(mask), {4, 3, 2, 1}, describe(maskTree), "BitField Base v2 4\n unsigned int m_Bits v1 4\n"},
        {"float colour", StreamOf(color), {0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x3f},
         describe(colorTree), "ColorRGBA Base v1 16\n float r v1 4\n float g v1 4\n float b v1 4\n float a v1 4\n"},
        {"8-bit colour", StreamOf(color32), {0x11, 0x22, 0x33, 0x44}, describe(color32Tree),
         "ColorRGBA Base v2 4\n unsigned int rgba v1 4\n"},
        {"AABB", StreamOf(box), {0, 0, 0x80, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40},
         describe(boxTree),
         "AABB Base v1 24\n Vector3f m_Center v1 12\n  float x v1 4\n  float y v1 4\n  float z v1 4\n"
         " Vector3f m_Extent v1 12\n  float x v1 4\n  float y v1 4\n  float z v1 4\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, c.expected);
        EXPECT_EQ(c.tree, c.expectedTree);
    }
    // Node 0 is the root, so node 1 is the first field, "r".
    EXPECT_EQ(colorTree.Nodes()[1].m_MetaFlag & kHideInEditorMask, kHideInEditorMask);
    // Compared whole, unlike the masked check above, so a flag gained or lost on "m_Bits" fails
    // here.
    EXPECT_EQ(maskTree.Nodes()[1].m_MetaFlag, 0x400001u);
}

TEST(SerializedValueTypes, MasksStoredBeforeVersionTwoGainTheirUpperBits)
{
    struct Case
    {
        uint32_t stored;
        bool oldLayout;
        uint32_t expected;
    };
    // Bit 5 is 0x20. 0xFF21 contains it, so the old layout gives 0xFF21 | 0xFFFF0000 = 0xFFFFFF21,
    // while the same bits under version 2 stay as stored. 0x10 lacks the bit and is unchanged even
    // in the old layout; 0x20 is the bit alone.
    const Case cases[] = {
        {0xFF21, true, 0xFFFFFF21u}, {0xFF21, false, 0xFF21u}, {0x10, true, 0x10u}, {0x20, true, 0xFFFF0020u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        TypeTree tree;
        std::vector<uint8_t> bytes;
        if (c.oldLayout)
        {
            OldBitField old;
            old.m_Bits = c.stored;
            TreeOf(old, tree);
            bytes = StreamOf(old);
        }
        else
        {
            BitField current;
            current.m_Bits = c.stored;
            TreeOf(current, tree);
            bytes = StreamOf(current);
        }
        BitField read;
        SafeReadOf(read, tree, bytes, 0);
        EXPECT_EQ(read.m_Bits, c.expected);
        BitField streamed; // the streamed path reads the current layout as it is
        // The streamed reader has no StoredVersionIs, so the helper of that name answers false and
        // even an old mask with bit 5 set is not widened.
        StreamedReadOf<BitField, false>(streamed, bytes);
        EXPECT_EQ(streamed.m_Bits, c.stored);
    }
}

TEST(SerializedValueTypes, EightBitColourKeepsItsByteOrderInEitherByteOrder)
{
    const std::vector<uint8_t> bytes = {0x11, 0x22, 0x33, 0x44};
    // Only the layout of this value matters; its zero channels never reach the reads.
    TestColor32 model{};
    TypeTree tree;
    TreeOf(model, tree);
    struct Case
    {
        const char* what;
        TestColor32 read;
    };
    TestColor32 native{}, swapped{}, safeNative{}, safeSwapped{};
    StreamedReadOf<TestColor32, false>(native, bytes);
    // On a little-endian machine the word loads as 0x44332211, the reader reverses it to
    // 0x11223344, and the colour's own code reverses it again before copying it out. Without that
    // second reversal the channels would come back as 0x44, 0x33, 0x22, 0x11.
    StreamedReadOf<TestColor32, true>(swapped, bytes);
    SafeReadOf(safeNative, tree, bytes, 0);
    SafeReadOf(safeSwapped, tree, bytes, kByteSwapped);
    for (const Case& c : {Case{"streamed", native}, Case{"streamed swapped", swapped}, Case{"safe", safeNative},
                          Case{"safe swapped", safeSwapped}})
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.read.r, 0x11);
        EXPECT_EQ(c.read.g, 0x22);
        EXPECT_EQ(c.read.b, 0x33);
        EXPECT_EQ(c.read.a, 0x44);
    }
    // Absent from the stored layout: the colour stays as it was.
    TestColor32 kept{1, 2, 3, 4};
    // This tree has an "m_Bits" field and no "rgba". The starting channels are nonzero, so a read
    // that cleared the colour would show as well as one that copied the bytes.
    TypeTree other;
    OldBitField unrelated;
    TreeOf(unrelated, other);
    SafeReadOf(kept, other, bytes, 0);
    EXPECT_EQ(kept.r, 1);
    EXPECT_EQ(kept.a, 4);
}

TEST(SerializedValueTypes, EightBitColourStoredUnderAnotherTypeIsConvertedOrLeftAlone)
{
    // Has to come before the reads: the "int" cases rely on a registered conversion to the
    // unsigned word.
    RegisterBuiltinConverters(); // as the persistent manager does at start-up
    const std::vector<uint8_t> bytes = {0x11, 0x22, 0x33, 0x44};
    TypeTree asFloat, asInt;
    ColorStoredAs<float> floatModel;
    ColorStoredAs<int32_t> intModel;
    TreeOf(floatModel, asFloat);
    TreeOf(intModel, asInt);
    struct Case
    {
        const char* what;
        const TypeTree& tree;
        uint32_t flags;
        // For the "float" rows this is the starting colour. In the swapped one, reversing the word
        // after the failed read would have given 4, 3, 2, 1, which is why the colour's Transfer
        // returns before the reversal.
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Nothing converts a "float" into the word: the colour keeps its bytes in either order.
        {"float, native", asFloat, 0, {1, 2, 3, 4}},
        {"float, swapped", asFloat, kByteSwapped, {1, 2, 3, 4}},
        // An "int" converts, and on swapped data keeps the stored byte order as a read in place does.
        {"int, native", asInt, 0, {0x11, 0x22, 0x33, 0x44}},
        {"int, swapped", asInt, kByteSwapped, {0x11, 0x22, 0x33, 0x44}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made afresh for each case, so a converted result cannot carry over into a row that
        // expects the colour to be left alone.
        TestColor32 color{1, 2, 3, 4};
        SafeReadOf(color, c.tree, bytes, c.flags);
        EXPECT_EQ((std::vector<int>{color.r, color.g, color.b, color.a}), c.expected);
    }
}

TEST(SerializedValueTypes, JsonFormsReadBack)
{
    Holder<TestColor32> color32;
    color32.value = {255, 1, 2, 3};
    Holder<TestColorRGBA> color;
    // These fractions are exact in binary, so the value read back can be compared with EXPECT_EQ
    // and needs no tolerance.
    color.value = {0.25f, 0.5f, 0.75f, 1};
    Holder<TestAABB> box;
    box.value = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    Holder<TestColor32> color32Copy;
    Holder<TestColorRGBA> colorCopy;
    Holder<TestAABB> boxCopy;
    // ASSERT rather than EXPECT: after a failed read the checks below would be looking at
    // default-made copies.
    ASSERT_EQ(ReadJsonText(WriteJsonText(color32), color32Copy), "");
    ASSERT_EQ(ReadJsonText(WriteJsonText(color), colorCopy), "");
    ASSERT_EQ(ReadJsonText(WriteJsonText(box), boxCopy), "");
    EXPECT_EQ(color32Copy.value.r, 255);
    EXPECT_EQ(color32Copy.value.a, 3);
    EXPECT_EQ(colorCopy.value.b, 0.75f);
    EXPECT_EQ(boxCopy.value.m_Extent.z, 6.0f);
}

TEST(SerializedValueTypes, EngineColourAndBoundsTypesUseTheSharedForms)
{
    // The engine's own types, not the Test ones used above, so this exercises the specialisations
    // at the end of the header.
    ColorRGBA color(1, 0.5f, 0, 1);
    TypeTree tree;
    TreeOf(color, tree);
    // The root and one node for each of the four channels.
    ASSERT_EQ(tree.Nodes().size(), 5u);
    EXPECT_EQ(tree.Nodes()[1].m_MetaFlag & kHideInEditorMask, kHideInEditorMask);
    Color32 bytes(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(StreamOf(bytes), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    Holder<AABB> box;
    box.value = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    EXPECT_EQ(WriteJsonText(box), "{\"m_Value\":{\"m_Center\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},"
                                  "\"m_Extent\":{\"x\":4.0,\"y\":5.0,\"z\":6.0}}}");
    Holder<Color32> color32;
    color32.value = bytes;
    // The channels are written as separate decimal numbers, 0x11 as 17 up to 0x44 as 68, and
    // without a "serializedVersion", unlike the single word of the binary form.
    EXPECT_EQ(WriteJsonText(color32), "{\"m_Value\":{\"r\":17,\"g\":34,\"b\":51,\"a\":68}}");
}

TEST(SerializedValueTypes, JsonGradientsOfBothVersions)
{
    Holder<Gradient> written;
    const std::string text = WriteJsonText(written);
    // rfind with position 0 can match only at the start, so this tests a prefix: the version must
    // come before the keys, and "key0" must hold float channels.
    EXPECT_EQ(text.rfind("{\"m_Value\":{\"serializedVersion\":\"2\",\"key0\":{\"r\":1.0,", 0), 0u) << text;

    struct Case
    {
        const char* what;
        const char* text;
        float key0Green;
        float key1Red;
    };
    // Text without "serializedVersion" is read as bytes: 51 / 255 = 0.2. A key the text leaves out
    // keeps the default gradient's value of 1, as key 1 does in the first two rows and key 0 in
    // the last. The last row also shows that a key present with zeros is stored and not mistaken
    // for an absent one.
    const Case cases[] = {
        {"version 1: bytes over 255", "{\"m_Value\":{\"key0\":{\"r\":255,\"g\":51,\"b\":0,\"a\":255},\"m_NumColorKeys\":2}}", 0.2f, 1.0f},
        {"version 2: floats", "{\"m_Value\":{\"serializedVersion\":\"2\",\"key0\":{\"r\":1,\"g\":0.5,\"b\":0,\"a\":1}}}", 0.5f, 1.0f},
        {"version 1, second key present", "{\"m_Value\":{\"key1\":{\"r\":0,\"g\":0,\"b\":0,\"a\":0}}}", 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Holder<Gradient> read;
        ASSERT_EQ(ReadJsonText(c.text, read), "");
        // The byte keys come from a division by 255, so the comparison allows for rounding.
        EXPECT_FLOAT_EQ(read.value.m_Keys[0].g, c.key0Green);
        EXPECT_FLOAT_EQ(read.value.m_Keys[1].r, c.key1Red);
    }
    Holder<Gradient> roundTrip;
    ASSERT_EQ(ReadJsonText(text, roundTrip), "");
    // Comparing the whole text also covers the times, mode and key counts, which the cases above
    // do not look at.
    EXPECT_EQ(WriteJsonText(roundTrip), text);
}

TEST(SerializedValueTypes, CurveFieldsAreHiddenAndEveryReadEmptiesTheCaches)
{
    AnimationCurve curve;
    TypeTree tree;
    TreeOf(curve, tree);
    for (const char* field : {"m_Curve", "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"})
    {
        SCOPED_TRACE(field);
        const TypeTreeIterator node = tree.Root().FindByPath(field);
        ASSERT_FALSE(node.IsNull());
        EXPECT_EQ(node.GetNode().m_MetaFlag & kHideInEditorMask, kHideInEditorMask);
    }
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    EXPECT_STREQ(tree.Root().FindByPath("m_Curve.Array.data").Type(), "Keyframe");

    const std::vector<uint8_t> empty = StreamOf(curve);
    EXPECT_EQ(empty.size(), 16u); // the key count and the three modes

    // Both cases read the same native bytes. A key count of zero is the same in either byte order,
    // so the swapped read also gets an empty curve; the three modes are not compared, as their
    // words would be reversed.
    struct Case
    {
        const char* what;
        bool swapped;
    };
    for (const Case& c : {Case{"native", false}, Case{"swapped", true}})
    {
        SCOPED_TRACE(c.what);
        AnimationCurve read;
        const Keyframe keys[] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 1.0f)};
        read.Assign(keys, keys + 2);
        // Fills the evaluation cache, and the ASSERT after it proves that it did. Otherwise the
        // checks after the read would pass on a cache that had never been used.
        read.Evaluate(0.5f);
        ASSERT_NE(read.GetEvaluationCache().time, std::numeric_limits<float>::infinity());
        if (c.swapped)
            StreamedReadOf<AnimationCurve, true>(read, empty);
        else
            StreamedReadOf<AnimationCurve, false>(read, empty);
        EXPECT_EQ(read.GetKeyCount(), 0);
        EXPECT_EQ(read.GetEvaluationCache().index, 0);
        // An infinite time marks a cache as empty. Were the old entry to survive, it would
        // describe keys that the read has just removed.
        EXPECT_EQ(read.GetEvaluationCache().time, std::numeric_limits<float>::infinity());
        EXPECT_EQ(read.GetClampCache().time, std::numeric_limits<float>::infinity());
    }
}

// The keys come back whole from both byte orders: the streamed form is the count, the keys as
// four floats each, then the three modes, every one a 32-bit word.
TEST(SerializedValueTypes, CurveKeysReadBackFromBothByteOrders)
{
    AnimationCurve curve;
    // The numbers are exact in binary and the last slope is infinite, so EXPECT_EQ shows that each
    // word came through bit for bit, infinity included.
    const Keyframe keys[] = {Keyframe(0.25f, -1.5f, 2.0f, -3.0f), Keyframe(1.0f, 4.5f, 0.125f, std::numeric_limits<float>::infinity())};
    curve.Assign(keys, keys + 2);
    const std::vector<uint8_t> native = StreamOf(curve);
    // 4 bytes of count, 2 keys of 16 bytes and 12 bytes of modes make 48. The assertion also
    // guards the loop below, which steps by four and would run past the end if the size were not a
    // multiple of four.
    ASSERT_EQ(native.size(), 4u + 2u * 16u + 12u);
    std::vector<uint8_t> swapped = native;
    // Reversing each group of four gives the big-endian form only because every field here is a
    // 32-bit word; a string or a 64-bit field would need different handling.
    for (size_t i = 0; i < swapped.size(); i += 4)
        std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(i), swapped.begin() + static_cast<std::ptrdiff_t>(i) + 4);
    struct Case
    {
        const char* what;
        bool swapped;
    };
    for (const Case& c : {Case{"native", false}, Case{"swapped", true}})
    {
        SCOPED_TRACE(c.what);
        AnimationCurve read;
        if (c.swapped)
            StreamedReadOf<AnimationCurve, true>(read, swapped);
        else
            StreamedReadOf<AnimationCurve, false>(read, native);
        ASSERT_EQ(read.GetKeyCount(), 2);
        for (int k = 0; k < 2; ++k)
        {
            EXPECT_EQ(read.GetKey(k).time, keys[k].time);
            EXPECT_EQ(read.GetKey(k).value, keys[k].value);
            EXPECT_EQ(read.GetKey(k).inSlope, keys[k].inSlope);
            EXPECT_EQ(read.GetKey(k).outSlope, keys[k].outSlope);
        }
    }
}

namespace
{
// A reference as a stored layout might hold it without its file ID.
struct PathOnlyReference
{
    // The type string is the one used for a reference to Object, so the missing "m_FileID" is what
    // sets this layout apart.
    int64_t m_PathID = 0;
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathID, "m_PathID");
    }
};
} // namespace

TEST(SerializedValueTypes, ANameCheckedReferenceWithoutItsFileIDKeepsItsInstanceID)
{
    Holder<PathOnlyReference> stored;
    // Differs from the 77 set below, so a path ID wrongly taken as the instance ID would show.
    stored.value.m_PathID = 9;
    TypeTree tree;
    TreeOf(stored, tree);
    Holder<PPtr<Object>> read;
    read.value.SetInstanceID(77);
    SafeReadOf(read, tree, StreamOf(stored), 0);
    EXPECT_EQ(read.value.GetInstanceID(), 77);

    Holder<PPtr<Object>> written;
    written.value.SetInstanceID(5);
    TypeTree fullTree;
    TreeOf(written, fullTree);
    // Reads into the same holder, which still has 77, so the result must come from the data. With
    // flags 0 there is no kTransferFileReferences, and the file ID stands for the instance ID
    // directly instead of being looked up together with the path ID.
    SafeReadOf(read, fullTree, StreamOf(written), 0);
    EXPECT_EQ(read.value.GetInstanceID(), 5) << "a stored file ID is the instance ID";
}
