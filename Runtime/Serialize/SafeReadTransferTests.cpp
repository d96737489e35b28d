/*
 * Writes small structs to a type tree plus streamed bytes, then reads the bytes back through
 * SafeReadTransfer into fields that may differ in name, order or type. Most tests go through Store
 * and then Load; both run the struct's own Transfer method, so that one method decides what is
 * described, written and asked for. Several tests change the bytes between the two calls, or use a
 * struct that behaves differently when the transfer is the reading one. Fields start with values
 * the stored data does not hold, so an untouched field can be told from one that was read.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/Testing/SerializeTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// Stores a value type as a class root: its tree and its streamed bytes.
template<class T>
void Store(T& value, TypeTree& tree, dynamic_array<uint8_t>& data)
{
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    generator.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), nullptr, 0);
    value.Transfer(generator);
    generator.EndTransfer();
    MemoryCacheWriter writer(data);
    // The same Transfer runs a second time, so the bytes follow exactly the field order that the
    // tree has just recorded.
    StreamedWriteTransfer transfer(0);
    transfer.GetStream().Init(writer);
    value.Transfer(transfer);
    transfer.GetStream().End();
}

// Reads data by the stored tree, not by the layout of T. When BeginTransfer answers 0 for the
// root, value keeps what it had and EndTransfer is skipped, since it may only close a node that
// was opened.
template<class T>
size_t Load(T& value, const TypeTree& tree, dynamic_array<uint8_t>& data, uint32_t flags = 0)
{
    MemoryCacheReader reader(data);
    SafeReadTransfer transfer;
    transfer.SetupRead(tree.Root(), 0, data.size(), flags, kMemTempAlloc).Init(reader, 0, data.size());
    if (transfer.BeginTransfer("Base", SerializeTraits<T>::GetTypeString(), nullptr, true) != 0)
    {
        value.Transfer(transfer);
        transfer.EndTransfer();
    }
    return transfer.GetStream().End();
}

// The stored side. The order in Transfer decides the stream, not the order of declaration: i is
// written before f.
struct Before
{
    int32_t a = 0;
    core::string removed;
    dynamic_array<core::string> names{kMemTempAlloc};
    int32_t b = 0;
    float f = 0;
    int32_t i = 0;
    static const char* GetTypeString() { return "Layout"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(a, "a");
        t.Transfer(removed, "removed");
        t.Transfer(names, "names");
        t.Transfer(b, "b");
        t.Transfer(i, "i");
        t.Transfer(f, "f");
    }
};

// The reading side of the same data. It shares the type string "Layout" with Before, so the root
// matches by name and type and the differences are met field by field.
struct After
{
    int32_t b = -1;
    int32_t a = -1;
    int32_t added = 77;
    dynamic_array<core::string> names{kMemTempAlloc};
    float i = -1; // stored as "int"
    int32_t f = -1; // stored as "float": no converter
    static const char* GetTypeString() { return "Layout"; }
    template<class T>
    void Transfer(T& t)
    {
        t.Transfer(b, "b");
        t.Transfer(a, "a");
        t.Transfer(added, "added");
        t.Transfer(names, "names");
        t.Transfer(i, "i");
        t.Transfer(f, "f");
    }
};

// Stores one type and asks for another under the same field name: the tree generator and the
// writer see stored, the safe read sees wanted. One object can therefore serve both halves of a
// test.
template<class Stored, class Wanted>
struct Scalar
{
    Stored stored{};
    Wanted wanted{};
    bool write = true;
    static const char* GetTypeString() { return "Scalar"; }
    template<class T>
    void Transfer(T& t)
    {
        if constexpr (std::is_same_v<T, transfer::SafeRead>)
            t.Transfer(wanted, "m_Value");
        else
            t.Transfer(stored, "m_Value");
    }
};

struct Clip
{
    uint8_t value = 0;
    // A member and not a literal, so that a test can store the field under one name and request it
    // under another.
    const char* name = "m_UseCompression";
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(value, name); }
};
// Puts the Clip one level below the root, so a rename has to be looked up by the type of the node
// that holds the field, "AnimationClip", and not by the root's "Holder".
struct ClipHolder
{
    Clip clip;
    static const char* GetTypeString() { return "Holder"; }
    template<class T>
    void Transfer(T& t) { t.Transfer(clip, "m_Clip"); }
};

} // namespace

class SafeReadTransferTest : public ::testing::Test
{
protected:
    // Runs before each test, because the conversions looked up during a read depend on this
    // registration.
    void SetUp() override { RegisterBuiltinConverters(); }
};

TEST_F(SafeReadTransferTest, FieldsAreFoundByNameSkippedOrConverted)
{
    Before before;
    before.a = 10;
    // Non-empty text puts bytes between a and names that After never requests; names reads
    // correctly only if they are stepped over.
    before.removed = "gone";
    before.names.push_back(core::string("one"));
    before.names.push_back(core::string("three"));
    before.b = 20;
    before.i = 5;
    before.f = 2.5f;
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    Store(before, tree, data);

    After after;
    Load(after, tree, data);
    EXPECT_EQ(10, after.a);
    EXPECT_EQ(20, after.b);      // requested before "a": found by the second pass
    EXPECT_EQ(77, after.added);  // absent: keeps its default
    ASSERT_EQ(2u, after.names.size());
    EXPECT_EQ(core::string("three"), after.names[1]);
    EXPECT_EQ(5.0f, after.i);    // "int" -> "float"
    EXPECT_EQ(-1, after.f);      // "float" -> "int": no converter
}

TEST_F(SafeReadTransferTest, IntegerConversionsWidenBySignThenCut)
{
    {
        // The stored byte 0xFF is widened with its sign to sixteen F digits; widening without the
        // sign would give 255.
        Scalar<int8_t, uint64_t> s;
        s.stored = -1;
        TypeTree tree;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        Store(s, tree, data);
        Load(s, tree, data);
        EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, s.wanted);
    }
    {
        // 255 widens to 0xFF without a sign, and the cut to 8 bits keeps 0xFF, which is -1 as
        // int8_t.
        Scalar<uint8_t, int8_t> s;
        s.stored = 255;
        TypeTree tree;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        Store(s, tree, data);
        Load(s, tree, data);
        EXPECT_EQ(-1, s.wanted);
    }
    {
        Scalar<uint16_t, bool> s;
        s.stored = 0;
        // Starts as true, so that a false afterwards shows the conversion really wrote the field.
        s.wanted = true;
        TypeTree tree;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        Store(s, tree, data);
        Load(s, tree, data);
        EXPECT_FALSE(s.wanted);
    }
    {
        Scalar<int64_t, int32_t> s; // a stored "SInt64" has no converter
        s.stored = 5;
        s.wanted = 9;
        TypeTree tree;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        Store(s, tree, data);
        Load(s, tree, data);
        EXPECT_EQ(9, s.wanted);
    }
}

TEST_F(SafeReadTransferTest, BigEndianValuesAreSwapped)
{
    Scalar<int32_t, int32_t> s;
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    Store(s, tree, data);
    // The single field starts at offset 0, so these four bytes replace it. Swapped they read as 1;
    // taken as they stand on a little-endian machine they would give 16777216.
    const uint8_t bigEndianOne[4] = {0, 0, 0, 1};
    std::memcpy(data.data(), bigEndianOne, 4);
    Load(s, tree, data, kByteSwapped);
    EXPECT_EQ(1, s.wanted);
}

TEST_F(SafeReadTransferTest, RenamedFieldIsFoundUnderItsFormerName)
{
    // The arguments are class, former name, new name. The tree holds only the former name, while
    // the read below asks for the new one.
    RegisterFieldRename("AnimationClip", "m_UseCompression", "m_Compressed");
    ClipHolder stored;
    stored.clip.value = 1;
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    Store(stored, tree, data);
    ClipHolder read;
    read.clip.name = "m_Compressed";
    Load(read, tree, data);
    EXPECT_EQ(1, read.clip.value);
}

TEST_F(SafeReadTransferTest, CorruptStoredCountsStayInsideTheData)
{
    Before before;
    before.names.push_back(core::string("x"));
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    Store(before, tree, data);
    // Every 4-byte word made huge in turn: the read must neither crash nor read outside.
    for (size_t at = 0; at + 4 <= data.size(); at += 4)
    {
        SCOPED_TRACE(at);
        dynamic_array<uint8_t> bad(kMemTempAlloc);
        // A fresh copy for each step, so that just one word is damaged at a time.
        bad.assign(data.begin(), data.end());
        // Still positive as a signed 32-bit number, so a check for negative counts alone would not
        // stop it.
        const uint32_t huge = 0x7FFFFFF0u;
        std::memcpy(bad.data() + at, &huge, 4);
        LogCapture log;
        After after;
        Load(after, tree, bad);
        // Each stored string takes up at least one byte, so a larger count could not have come
        // from the data.
        EXPECT_LE(after.names.size(), bad.size());
    }
}

namespace
{
// Writes a plain number under "m_Type" and reads the same field back as a type pointer.
template<class Stored>
struct StoredClassID
{
    Stored id{};
    // Null is a valid result for an unknown ID, so the marker has to be something else. It is only
    // compared, never dereferenced.
    TypePointer type = reinterpret_cast<TypePointer>(uintptr_t(1)); // "untouched" marker
    static const char* GetTypeString() { return "ClassRef"; }
    template<class T>
    void Transfer(T& t)
    {
        if constexpr (std::is_same_v<T, transfer::SafeRead>)
            t.TransferTypePointer(type, "m_Type");
        else
            t.Transfer(id, "m_Type");
    }
};

// Gives the class for a known ID, null for an ID without one, and the marker when the read left
// the field alone.
template<class Stored>
TypePointer ReadClassID(Stored id)
{
    StoredClassID<Stored> value;
    value.id = id;
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    Store(value, tree, data);
    Load(value, tree, data);
    return value.type;
}
} // namespace

TEST_F(SafeReadTransferTest, StoredClassIDsBecomeTypePointers)
{
    EnsureObjectModel();
    const RuntimeTypeInfo* gameObject = GetTypeRegistry().FindTypeByName("GameObject");
    ASSERT_NE(gameObject, nullptr);
    const int32_t id = gameObject->persistentTypeID;
    EXPECT_EQ(ReadClassID<int32_t>(id), gameObject);
    EXPECT_EQ(ReadClassID<uint32_t>(static_cast<uint32_t>(id)), gameObject);
    EXPECT_EQ(ReadClassID<int16_t>(static_cast<int16_t>(id)), gameObject);
    EXPECT_EQ(ReadClassID<uint16_t>(static_cast<uint16_t>(id)), gameObject);
    EXPECT_EQ(ReadClassID<int32_t>(-1), nullptr);
    // 65535 is -1 cut to 16 bits, and it ends as null just as -1 does.
    EXPECT_EQ(ReadClassID<uint16_t>(65535), nullptr);
    EXPECT_EQ(ReadClassID<int32_t>(987654), nullptr); // no class of that ID
    // A stored type with no converter leaves the pointer alone.
    EXPECT_EQ(ReadClassID<float>(1.0f), reinterpret_cast<TypePointer>(uintptr_t(1)));
}

TEST_F(SafeReadTransferTest, ACopyingRenameRegistryOwnsItsNames)
{
    FieldRenameRegistry own(true);
    {
        std::string className = "AnimationClip", oldName = "m_UseCompression", newName = "m_Compressed";
        own.Add(className.c_str(), oldName.c_str(), newName.c_str());
        own.Add(className.c_str(), oldName.c_str(), newName.c_str()); // listed once
        // Overwriting the text and then leaving the block means a registry that had kept the
        // caller's pointers would no longer find "AnimationClip" below.
        className.assign(20, 'x'); // the caller's text changes and goes
        oldName.assign(20, 'y');
    }
    const FieldNameSet* former = own.Find("AnimationClip", "m_Compressed");
    ASSERT_NE(former, nullptr);
    ASSERT_EQ(former->size(), 1u);
    EXPECT_STREQ(*former->begin(), "m_UseCompression");

    // The per-reader registry serves the name-checked read.
    ClipHolder stored;
    stored.clip.value = 1;
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    Store(stored, tree, data);
    ClipHolder read;
    read.clip.name = "m_Compressed";
    MemoryCacheReader reader(data);
    SafeReadTransfer transfer;
    // Load creates its own transfer, so the steps are spelled out here to hand over the registry
    // before the read begins. The registry is declared first and so outlives the transfer that
    // points to it.
    transfer.SetFieldRenames(&own);
    transfer.SetupRead(tree.Root(), 0, data.size(), 0, kMemTempAlloc).Init(reader, 0, data.size());
    ASSERT_NE(transfer.BeginTransfer("Base", "Holder", nullptr, true), 0);
    read.Transfer(transfer);
    transfer.EndTransfer();
    EXPECT_EQ(1, read.clip.value);
    own.Clear();
    EXPECT_EQ(own.Find("AnimationClip", "m_Compressed"), nullptr);
}
