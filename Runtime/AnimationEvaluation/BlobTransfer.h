// BlobTransfer: one field list per blob type, run over every back end: the type tree, the
// safe read with conversion, the streamed reads (native and byte-swapped), the streamed write,
// reference remapping (which visits nothing: blobs hold no object references), the blob
// writer that clones memories into one block, that writer's size pass, the pass that finds a
// type's fewest streamed bytes (which bounds the element counts read from data), and the pass
// that finds whether a record's stored form is its memory image (BlobImagePass). It
// carries the allocator that reads (and writes, which complete null pointers) take blob
// storage from, and the name of the asset it reads for its messages.
// Header only; one transfer at a time per BlobTransfer.
//
// A blob type lists its fields in a member template `Transfer(BlobTransfer<TF>&)` and names
// itself with `static const char* GetTypeString()` (and `kSerializeVersion` when not 1):
//   t.Transfer(m_Scalar, "m_Scalar");              bool, int32, uint32, float
//   t.Transfer(m_Float4, "m_Float4");              "float4"
//   t.Transfer(m_Vector2, "m_Vector2");            "Vector2f"
//   t.TransferFloat3(m_Position, "m_Position");    "float3" in a float4 slot
//   t.Transfer(m_X, "m_X");                        "xform"
//   t.Transfer(m_Record, "m_Record");              another blob type in place
//   t.Transfer(m_Pointer, "m_Pointer");            "OffsetPtr" with "data" (null gets a target)
//   t.TransferArray(m_Count, m_Data, "m_Data");    "vector": count member, then OffsetPtr member
//   t.TransferStaticArray(m_Table, "m_Table");     "staticvector" of a fixed-capacity array
//   t.TransferRun(*this, m_First, [&] { ... });    fields the native streamed read may copy
//                                                  in one piece (see TransferRun)
//
// The streamed reads take runs of bytes in one piece where the stored form allows: arrays of
// 4-byte values, "float4"s and "Vector2f"s (lanes swapped in one loop for the other byte
// order), "float3" arrays (spread from 12 to 16 bytes), and records whose fields are 4-byte
// values and "float4"s back to back from the first byte to the last (BlobImagePass), alone or
// in arrays. Such a record is copied without running its field list, so a field list does
// nothing but list fields (version repairs run on the safe read only). Runs of fields that
// a field list groups with TransferRun are copied the same way where their stored form is
// the record's memory image (bools included, made 0 or 1 after the copy).
#pragma once

#include "Runtime/AnimationEvaluation/Blob.h"
#include "Runtime/AnimationEvaluation/Xform.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Serialize/BlobWrite.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <type_traits>

namespace vudarav
{
// The blob writer's size pass: the same field walk with the same alignments, no data.
class BlobSizePass
{
public:
    void Add(size_t size, size_t alignment)
    {
        m_Size = memory::AlignAddress(m_Size, alignment) + size;
    }
    void AlignTo(size_t alignment) { m_Size = memory::AlignAddress(m_Size, alignment); }
    size_t GetSize() const { return m_Size; }

private:
    size_t m_Size = 0;
};

// The fewest bytes a type takes in the streams: every count 4 bytes with no elements, no
// alignment padding. A count read from data claims at least count times this many bytes.
class BlobStreamSizePass
{
public:
    void Add(size_t size) { m_Size += size; }
    size_t GetSize() const { return m_Size; }

private:
    size_t m_Size = 0;
};

// Whether a record's stored form is its memory image: 4-byte values (no bools) and "float4"s
// that follow one another from the record's first byte to its last. The streamed reads copy
// such a record (and an array of them) in one piece instead of field by field.
class BlobImagePass
{
public:
    explicit BlobImagePass(const void* record) : m_Record(static_cast<const uint8_t*>(record)) {}
    void Add(const void* field, size_t size, bool plain)
    {
        m_Image = m_Image && plain && static_cast<const uint8_t*>(field) == m_Record + m_Size;
        m_Size += size;
    }
    void Fail() { m_Image = false; }
    bool IsImageOf(size_t recordSize) const { return m_Image && m_Size == recordSize; }

private:
    const uint8_t* m_Record;
    size_t m_Size = 0;
    bool m_Image = true;
};

// Whether a run of fields (BlobTransfer::TransferRun) is stored as the memory image of its
// record from its first field on: 4-byte values, "float4"s, "Vector2f"s and bools back to
// back, where the stream's 4-byte alignment lands on the record's own padding. It follows
// the run that starts at runOffset in the record and records which of its bytes are fields
// and which are bools.
class BlobRunPass
{
public:
    static constexpr size_t kMaxRun = 64;

    BlobRunPass(const void* record, size_t recordSize, size_t runOffset)
        : m_Record(static_cast<const uint8_t*>(record)), m_RecordSize(recordSize), m_Offset(runOffset), m_Position(runOffset) {}
    void BeginRun(const void* first)
    {
        if (!m_Started && static_cast<const uint8_t*>(first) == m_Record + m_Offset)
            m_Started = m_Armed = true;
    }
    void EndRun() { m_Armed = false; }
    void Add(const void* field, size_t size, bool isBool)
    {
        if (!m_Armed)
            return;
        const uint8_t* at = static_cast<const uint8_t*>(field);
        if (at != m_Record + m_Position || m_Position + size > m_RecordSize || m_Position + size > m_Offset + kMaxRun)
        {
            m_Failed = true;
            return;
        }
        for (size_t i = 0; i < size; ++i)
            m_Fields |= uint64_t(1) << (m_Position - m_Offset + i);
        if (isBool)
            m_Bools |= uint64_t(1) << (m_Position - m_Offset);
        m_Position += size;
    }
    // The stream aligns as the record does: the run starts at a stream position with the
    // first field's offset modulo 4.
    void Align()
    {
        if (m_Armed)
            m_Position = memory::AlignAddress(m_Position, 4);
    }
    void Fail()
    {
        if (m_Armed)
            m_Failed = true;
    }

    // The run's stored length (0 when it is no image or was not met) and its masks.
    size_t GetLength() const
    {
        return m_Started && !m_Failed && m_Position <= m_RecordSize && m_Position - m_Offset <= kMaxRun ? m_Position - m_Offset : 0;
    }
    uint64_t GetFieldMask() const { return m_Fields; }
    uint64_t GetBoolMask() const { return m_Bools; }

private:
    const uint8_t* m_Record;
    size_t m_RecordSize;
    size_t m_Offset;
    size_t m_Position;
    uint64_t m_Fields = 0;
    uint64_t m_Bools = 0;
    bool m_Started = false;
    bool m_Armed = false;
    bool m_Failed = false;
};

// A run a native streamed read copies in one piece: its stored length (0: read field by
// field), its first field's offset modulo 4 and its bools (bit i: byte i of the run).
struct BlobRun
{
    uint32_t length = 0;
    uint32_t alignment = 0;
    uint64_t bools = 0;
    uint32_t offset = 0; // from the record's start
};

namespace blobtransfer_detail
{
template<class T, class = void> struct HasVersion : std::false_type {};
template<class T> struct HasVersion<T, std::void_t<decltype(T::kSerializeVersion)>> : std::true_type {};

template<class T>
int16_t VersionOf()
{
    if constexpr (HasVersion<T>::value)
        return static_cast<int16_t>(T::kSerializeVersion);
    else
        return 1;
}

template<class T> struct IsOffsetPtr : std::false_type {};
template<class T> struct IsOffsetPtr<OffsetPtr<T>> : std::true_type {};

template<class T> inline constexpr bool kIsScalar = std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
                                                  std::is_same_v<T, float> || std::is_same_v<T, uint8_t> || std::is_same_v<T, char>;

// Element types whose stored form is their memory image: streamed reads copy them as one block.
template<class T, bool kFloat3>
inline constexpr bool kIsBlockElement = !kFloat3 && ((kIsScalar<T> && sizeof(T) == 4) || std::is_same_v<T, float4> ||
                                                     std::is_same_v<T, Vector2f> || std::is_same_v<T, bool>);

// Answers null: the passes that need an allocator for their signature allocate nothing.
class NoAllocator : public memory::Allocator
{
public:
    void* Allocate(size_t, size_t) override { return nullptr; }
    void Deallocate(void*) override {}
};

inline const uint8_t kNoBytes[1] = {0};
} // namespace blobtransfer_detail

constexpr uint32_t kVectorMathMeta = kTransferAsArrayEntryNameInMetaFiles; // 0x200000

template<class TF>
class BlobTransfer
{
public:
    static constexpr bool kTypeTree = std::is_same_v<TF, transfer::TypeTree>;
    static constexpr bool kSafeRead = std::is_same_v<TF, transfer::SafeRead>;
    static constexpr bool kStreamedRead = std::is_same_v<TF, transfer::StreamedRead> || std::is_same_v<TF, transfer::StreamedReadSwapped>;
    static constexpr bool kSwapped = std::is_same_v<TF, transfer::StreamedReadSwapped>;
    static constexpr bool kStreamedWrite = std::is_same_v<TF, transfer::StreamedWrite>;
    static constexpr bool kRemap = std::is_same_v<TF, transfer::RemapPPtr>;
    static constexpr bool kBlobWrite = std::is_same_v<TF, OffsetPtrBlobWriter>;
    static constexpr bool kSizePass = std::is_same_v<TF, BlobSizePass>;
    static constexpr bool kStreamSizePass = std::is_same_v<TF, BlobStreamSizePass>;
    static constexpr bool kImagePass = std::is_same_v<TF, BlobImagePass>;
    static constexpr bool kRunPass = std::is_same_v<TF, BlobRunPass>;
    static constexpr bool kReading = kSafeRead || kStreamedRead;
    static_assert(kTypeTree || kSafeRead || kStreamedRead || kStreamedWrite || kRemap || kBlobWrite || kSizePass || kStreamSizePass ||
                      kImagePass || kRunPass,
                  "unknown back end");

    // ownerName: the asset being read, named by the message about a count the data cannot hold.
    BlobTransfer(TF& backend, memory::Allocator& allocator, const char* ownerName = nullptr)
        : m_Backend(backend), m_Allocator(allocator), m_OwnerName(ownerName) {}

    TF& Backend() { return m_Backend; }
    memory::Allocator& GetAllocator() { return m_Allocator; }
    bool IsReading() const { return kReading; }
    bool IsSafeRead() const { return kSafeRead; }
    // Whether a count read so far claimed more than the data holds (it read as empty).
    bool HadBadCount() const { return m_ReportedBadCount; }

    // Version repairs run on the safe read only, inside the type's own field list.
    bool StoredVersionAtMost(int16_t version)
    {
        if constexpr (kSafeRead)
            return m_Backend.StoredVersionAtMost(version);
        else
            return false;
    }
    bool StoredVersionIs(int16_t version)
    {
        if constexpr (kSafeRead)
            return m_Backend.StoredVersionIs(version);
        else
            return false;
    }

    // The fewest streamed bytes of one element of a blob array of T.
    template<class T, bool kFloat3 = false>
    static size_t StreamedElementSize()
    {
        using namespace blobtransfer_detail;
        if constexpr (kFloat3)
            return 12;
        else if constexpr (kIsScalar<T>)
            return sizeof(T);
        else if constexpr (std::is_same_v<T, float4>)
            return 16;
        else if constexpr (std::is_same_v<T, Vector2f>)
            return 8;
        else if constexpr (std::is_same_v<T, xform>)
            return 40;
        else if constexpr (IsOffsetPtr<T>::value)
            return StreamedElementSize<typename T::value_type>();
        else
        {
            static const size_t size = [] {
                BlobStreamSizePass pass;
                NoAllocator none;
                BlobTransfer<BlobStreamSizePass> sizer(pass, none);
                T element{};
                element.Transfer(sizer);
                return std::max<size_t>(pass.GetSize(), 1);
            }();
            return size;
        }
    }

    // Whether the streamed form of a record T is its memory image (see BlobImagePass). Found
    // once during start-up, so that the reads test it without a guard; before that it
    // answers false, which only makes a read go field by field.
    template<class T>
    static bool IsImageRecord()
    {
        return kImageRecord<T>;
    }

    // Whether the streamed read writes every byte of a fresh element of a blob array of T
    // whatever the data holds (zeros past the range), so that its storage needs no defaults:
    // pointers (each is set to its target), 4-byte values, "float4", "Vector2f" and bool
    // (read whole or lane by lane), and image records (every byte is one of their 4-byte
    // fields). Not "float3" (its fourth lane keeps the default) nor other records (their
    // pointers must be null before the read, their fixed-capacity arrays keep defaults).
    template<class T, bool kFloat3>
    static bool IsOverwrittenWhole()
    {
        using namespace blobtransfer_detail;
        if constexpr (IsOffsetPtr<T>::value || kIsBlockElement<T, kFloat3>)
            return true;
        else if constexpr (std::is_class_v<T> && !kFloat3 && !std::is_same_v<T, xform>)
            return IsImageRecord<T>();
        else
            return false;
    }

    // 4-byte stream alignment after a run of bytes.
    void Align()
    {
        if constexpr (kTypeTree || kStreamedRead || kStreamedWrite || kRunPass)
            m_Backend.Align();
    }

    // A run of fields of record, from first on, listed by fields(). The native streamed read
    // copies it in one piece where its stored form is the record's memory image (BlobRunPass)
    // and it lies in the held block at the stream alignment the image assumes, then makes
    // its bools 0 or 1; elsewhere, and in every other back end, fields() transfers them one
    // by one.
    template<class T, class F, class Fields>
    [[gnu::always_inline]] inline void TransferRun(T& record, F& first, Fields&& fields)
    {
        if constexpr (kStreamedRead && !kSwapped)
        {
            static const BlobRun run =
                PlanRun<T>(static_cast<size_t>(reinterpret_cast<uint8_t*>(&first) - reinterpret_cast<uint8_t*>(&record)));
            // The run spans several fields: it is addressed from the record, whose bytes it
            // copies, by the offset the plan keeps (the optimiser, given the first field's
            // address, would judge the copy as overflowing that one field).
            uint8_t* destination = reinterpret_cast<uint8_t*>(&record) + run.offset;
            if (run.length != 0 && ReadRun(destination, run))
                return;
        }
        else if constexpr (kRunPass)
        {
            m_Backend.BeginRun(&first);
            fields();
            m_Backend.EndRun();
            return;
        }
        fields();
    }

    // The run of T that starts at offset: read in one piece when its stored form is the
    // record's image and every byte of it no field covers is padding (no constructor sets it).
    template<class T>
    static BlobRun PlanRun(size_t offset)
    {
        BlobRun run;
        T record{};
        BlobRunPass pass(&record, sizeof(T), offset);
        blobtransfer_detail::NoAllocator none;
        BlobTransfer<BlobRunPass> probe(pass, none);
        record.Transfer(probe);
        const size_t length = pass.GetLength();
        if (length == 0)
            return run;
        alignas(T) uint8_t zeros[sizeof(T)];
        alignas(T) uint8_t ones[sizeof(T)];
        std::memset(zeros, 0x00, sizeof(T));
        std::memset(ones, 0xFF, sizeof(T));
        new (zeros) T;
        new (ones) T;
        for (size_t i = 0; i < length; ++i)
            if ((pass.GetFieldMask() >> i & 1) == 0 && zeros[offset + i] == ones[offset + i])
                return run;
        if (length < 4)
            return run; // a lone bool: nothing to gain (CopyRun copies 4 bytes at least)
        run.length = static_cast<uint32_t>(length);
        run.offset = static_cast<uint32_t>(offset);
        run.alignment = static_cast<uint32_t>(offset & 3);
        run.bools = pass.GetBoolMask();
        return run;
    }

    // --- Scalars and vector math values ------------------------------------------------

    template<class T>
    [[gnu::always_inline]] inline void Transfer(T& value, const char* name)
    {
        using namespace blobtransfer_detail;
        if constexpr (kRemap)
            return;
        else if constexpr (kIsScalar<T>)
            TransferScalar(value, name);
        else if constexpr (std::is_same_v<T, float4>)
            TransferVector(value, name, "float4", 4);
        else if constexpr (std::is_same_v<T, Vector2f>)
            TransferVector2(value, name);
        else if constexpr (std::is_same_v<T, xform>)
            TransferXform(value, name);
        else if constexpr (IsOffsetPtr<T>::value)
            TransferPointer(value, name);
        else
            TransferRecord(value, name);
    }

    void TransferFloat3(float4& value, const char* name)
    {
        if constexpr (!kRemap)
            TransferVector(value, name, "float3", 3);
    }

    // --- Arrays ------------------------------------------------------------------------

    // A blob array: the count member, then the pointer member.
    template<class T>
    [[gnu::always_inline]] inline void TransferArray(uint32_t& count, OffsetPtr<T>& data, const char* name)
    {
        TransferArrayImpl<T, false, false>(count, data, name);
    }
    [[gnu::always_inline]] inline void TransferFloat3Array(uint32_t& count, OffsetPtr<float4>& data, const char* name)
    {
        TransferArrayImpl<float4, true, false>(count, data, name);
    }
    // A second array over a count member an earlier array already transferred: its own
    // "vector" in the streams, no count in the blob; after a read the count is the smaller
    // of the two stored counts, so that both arrays hold at least count elements.
    template<class T>
    [[gnu::always_inline]] inline void TransferArraySharingCount(uint32_t& count, OffsetPtr<T>& data, const char* name)
    {
        TransferArrayImpl<T, false, true>(count, data, name);
    }

    // A fixed-capacity array held in place; answers the stored count (-1 when the safe read
    // finds no such field). Stored entries beyond the capacity are passed over.
    template<class T, size_t N>
    int32_t TransferStaticArray(T (&array)[N], const char* name)
    {
        return TransferStaticArrayImpl<T, N, false>(array, name);
    }
    template<size_t N>
    int32_t TransferStaticFloat3Array(float4 (&array)[N], const char* name)
    {
        return TransferStaticArrayImpl<float4, N, true>(array, name);
    }

private:
    template<class T>
    [[gnu::always_inline]] inline void TransferScalar(T& value, const char* name)
    {
        if constexpr (kTypeTree || kSafeRead)
            m_Backend.Transfer(value, name);
        else if constexpr (kStreamedRead || kStreamedWrite)
            m_Backend.TransferBasic(value);
        else if constexpr (kBlobWrite)
            m_Backend.WriteValue(value);
        else if constexpr (kSizePass)
            m_Backend.Add(sizeof(T), alignof(T));
        else if constexpr (kStreamSizePass)
            m_Backend.Add(sizeof(T));
        else if constexpr (kImagePass)
            m_Backend.Add(&value, sizeof(T), sizeof(T) == 4 && !std::is_same_v<T, bool>);
        else if constexpr (kRunPass)
            m_Backend.Add(&value, sizeof(T), std::is_same_v<T, bool>);
    }

    void TransferVector2(Vector2f& value, const char* name)
    {
        if constexpr (kTypeTree)
        {
            m_Backend.BeginTransfer(name, "Vector2f", &value, kVectorMathMeta);
            m_Backend.TransferBasic(value.x, "x", 0);
            m_Backend.TransferBasic(value.y, "y", 0);
            m_Backend.EndTransfer();
        }
        else if constexpr (kSafeRead)
        {
            if (m_Backend.BeginTransfer(name, "Vector2f", nullptr, true) == 0)
                return;
            m_Backend.TransferBasic(value.x, "x");
            m_Backend.TransferBasic(value.y, "y");
            m_Backend.EndTransfer();
        }
        else if constexpr (kStreamedRead || kStreamedWrite)
        {
            m_Backend.TransferBasic(value.x);
            m_Backend.TransferBasic(value.y);
        }
        else if constexpr (kBlobWrite)
            m_Backend.WriteBytes(&value, sizeof(Vector2f), alignof(Vector2f), false);
        else if constexpr (kSizePass)
            m_Backend.Add(sizeof(Vector2f), alignof(Vector2f));
        else if constexpr (kStreamSizePass)
            m_Backend.Add(8);
        else if constexpr (kImagePass)
            m_Backend.Add(&value, sizeof(Vector2f), true);
        else if constexpr (kRunPass)
            m_Backend.Add(&value, sizeof(Vector2f), false);
    }

    void TransferVector(float4& value, const char* name, const char* typeName, int lanes)
    {
        static const char* const kLaneNames[4] = {"x", "y", "z", "w"};
        if constexpr (kTypeTree)
        {
            m_Backend.BeginTransfer(name, typeName, &value, kVectorMathMeta);
            for (int i = 0; i < lanes; ++i)
                m_Backend.TransferBasic(value[i], kLaneNames[i], 0);
            m_Backend.EndTransfer();
        }
        else if constexpr (kSafeRead)
        {
            if (m_Backend.BeginTransfer(name, typeName, nullptr, true) == 0)
                return;
            for (int i = 0; i < lanes; ++i)
                m_Backend.TransferBasic(value[i], kLaneNames[i]);
            m_Backend.EndTransfer();
        }
        else if constexpr (kStreamedRead || kStreamedWrite)
        {
            for (int i = 0; i < lanes; ++i)
                m_Backend.TransferBasic(value[i]);
        }
        else if constexpr (kBlobWrite)
            m_Backend.WriteBytes(&value, sizeof(float4), alignof(float4), false);
        else if constexpr (kSizePass)
            m_Backend.Add(sizeof(float4), alignof(float4));
        else if constexpr (kStreamSizePass)
            m_Backend.Add(4 * static_cast<size_t>(lanes));
        else if constexpr (kImagePass)
            m_Backend.Add(&value, sizeof(float4), lanes == 4);
        else if constexpr (kRunPass)
        {
            if (lanes == 4)
                m_Backend.Add(&value, sizeof(float4), false);
            else
                m_Backend.Fail(); // 12 bytes stored in a 16-byte slot
        }
    }

    void TransferXform(xform& value, const char* name)
    {
        if constexpr (kTypeTree)
        {
            m_Backend.BeginTransfer(name, "xform", &value, 0);
            TransferVector(value.t, "t", "float3", 3);
            TransferVector(value.q, "q", "float4", 4);
            TransferVector(value.s, "s", "float3", 3);
            m_Backend.EndTransfer();
        }
        else if constexpr (kSafeRead)
        {
            if (m_Backend.BeginTransfer(name, "xform", nullptr, true) == 0)
                return;
            TransferVector(value.t, "t", "float3", 3);
            TransferVector(value.q, "q", "float4", 4);
            TransferVector(value.s, "s", "float3", 3);
            m_Backend.EndTransfer();
        }
        else
        {
            TransferVector(value.t, "t", "float3", 3);
            TransferVector(value.q, "q", "float4", 4);
            TransferVector(value.s, "s", "float3", 3);
        }
    }

    // In the blob writer and its size pass a record sits at its own alignment and takes its
    // whole size, so that the field walk meets every member at its place in the structure.
    void AlignRecord(size_t alignment)
    {
        if constexpr (kBlobWrite)
            m_Backend.WriteBytes(blobtransfer_detail::kNoBytes, 0, alignment, false);
        else if constexpr (kSizePass)
            m_Backend.AlignTo(alignment);
    }

    template<class T>
    void TransferRecord(T& value, const char* name)
    {
        if constexpr (kTypeTree)
        {
            m_Backend.BeginTransfer(name, T::GetTypeString(), &value, 0);
            m_Backend.SetVersion(blobtransfer_detail::VersionOf<T>());
            value.Transfer(*this);
            m_Backend.EndTransfer();
        }
        else if constexpr (kSafeRead)
        {
            if (m_Backend.BeginTransfer(name, T::GetTypeString(), nullptr, true) == 0)
                return;
            m_Backend.SetVersion(blobtransfer_detail::VersionOf<T>());
            value.Transfer(*this);
            m_Backend.EndTransfer();
        }
        else if constexpr (kBlobWrite || kSizePass)
        {
            AlignRecord(alignof(T));
            value.Transfer(*this);
            AlignRecord(alignof(T));
        }
        else if constexpr (kStreamedRead)
        {
            if (!IsImageRecord<T>() || !ReadImages(&value, 1))
                value.Transfer(*this);
        }
        else if constexpr (kRunPass)
            m_Backend.Fail();
        else
            value.Transfer(*this);
    }

    // Reads count elements whose stored form is their memory image (4-byte lanes) in one
    // piece, swapping the lanes for the other byte order. Only when the bytes lie in the held
    // block or inside the checked range and the source, where field-by-field reads would
    // return the same bytes; answers false (nothing read) otherwise.
    template<class T>
    bool ReadImages(T* elements, size_t count)
    {
        static_assert(sizeof(T) % 4 == 0, "image elements are made of 4-byte lanes");
        BlockStreamReader& stream = m_Backend.GetStream();
        // Most arrays are short and lie in the held block: copies of a known size, no call.
        if (const uint8_t* source = stream.TakeInBlock(sizeof(T) * count))
            for (size_t i = 0; i < count; ++i)
                std::memcpy(static_cast<void*>(elements + i), source + sizeof(T) * i, sizeof(T));
        else if (stream.Holds(sizeof(T) * count))
            stream.Read(elements, sizeof(T) * count);
        else
            return false;
        if constexpr (kSwapped)
            SwapLanes(elements, sizeof(T) / 4 * count);
        return true;
    }

    // A run planned by PlanRun: only at the stream alignment its image assumes and inside the
    // held block, where field-by-field reads return the same bytes; answers false (nothing
    // read) otherwise. A stored bool byte other than 0 or 1 reads as true.
    [[gnu::always_inline]] inline bool ReadRun(uint8_t* destination, const BlobRun& run)
    {
        BlockStreamReader& stream = m_Backend.GetStream();
        if ((stream.GetPosition() & 3) != run.alignment)
            return false;
        const uint8_t* source = stream.TakeInBlock(run.length);
        if (source == nullptr)
            return false;
        CopyRun(destination, source, run.length);
        for (uint64_t bools = run.bools; bools != 0; bools &= bools - 1)
        {
            const int i = __builtin_ctzll(bools);
            destination[i] = destination[i] != 0 ? 1 : 0;
        }
        return true;
    }

    // A run of 4 to BlobRunPass::kMaxRun bytes: two copies of a known size that overlap in
    // the middle, without a call.
    [[gnu::always_inline]] static inline void CopyRun(uint8_t* destination, const uint8_t* source, size_t length)
    {
        static_assert(BlobRunPass::kMaxRun == 64, "two 32-byte copies cover the longest run");
        if (length >= 32)
        {
            std::memcpy(destination, source, 32);
            std::memcpy(destination + length - 32, source + length - 32, 32);
        }
        else if (length >= 16)
        {
            std::memcpy(destination, source, 16);
            std::memcpy(destination + length - 16, source + length - 16, 16);
        }
        else if (length >= 8)
        {
            std::memcpy(destination, source, 8);
            std::memcpy(destination + length - 8, source + length - 8, 8);
        }
        else
        {
            std::memcpy(destination, source, 4);
            std::memcpy(destination + length - 4, source + length - 4, 4);
        }
    }

    static void SwapLanes(void* lanes, size_t count)
    {
        uint8_t* bytes = static_cast<uint8_t*>(lanes);
        for (size_t i = 0; i < count; ++i)
        {
            uint32_t lane;
            std::memcpy(&lane, bytes + 4 * i, 4);
            lane = __builtin_bswap32(lane);
            std::memcpy(bytes + 4 * i, &lane, 4);
        }
    }

    // A "float3" array: the stored 12-byte elements in one piece into the front of the
    // storage, then spread to 16 bytes from the last element down (each move lands at or
    // above its source, past every source not yet moved), the fourth lane zero. Answers false
    // (nothing read) where ReadImages would.
    bool ReadFloat3s(float4* elements, size_t count)
    {
        BlockStreamReader& stream = m_Backend.GetStream();
        if (const uint8_t* source = stream.TakeInBlock(12 * count))
        {
            for (size_t i = 0; i < count; ++i)
            {
                uint32_t lanes[3];
                std::memcpy(lanes, source + 12 * i, 12);
                if constexpr (kSwapped)
                    for (uint32_t& lane : lanes)
                        lane = __builtin_bswap32(lane);
                float values[3];
                std::memcpy(values, lanes, 12);
                elements[i] = float4(values[0], values[1], values[2], 0.0f);
            }
            return true;
        }
        if (!stream.Holds(12 * count))
            return false;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
        stream.Read(bytes, 12 * count);
        if constexpr (kSwapped)
            SwapLanes(bytes, 3 * count);
        for (size_t i = count; i-- > 0;)
        {
            float lanes[3];
            std::memcpy(lanes, bytes + 12 * i, 12);
            elements[i] = float4(lanes[0], lanes[1], lanes[2], 0.0f);
        }
        return true;
    }

    // The length the blob writer reserves for a record: its size pass.
    template<class T>
    static size_t RecordSize(T& value, memory::Allocator& allocator)
    {
        BlobSizePass pass;
        BlobTransfer<BlobSizePass> sizer(pass, allocator);
        sizer.template TransferElement<T, false>(value, nullptr);
        return pass.GetSize();
    }

    // The target of a pointer in the blob writer: appended at the buffer's end at its own
    // alignment, written, and merged with an identical earlier run when merging is on.
    template<class T, bool kFloat3>
    void WriteTarget(T* elements, uint32_t count)
    {
        ReduceCopyRecord record;
        const bool nonNull = elements != nullptr && count != 0;
        m_Backend.WriteOffsetPtr(nonNull, record, alignof(T));
        if (!nonNull)
            return;
        const size_t size = count == 1 && !kFloat3 ? RecordSize(*elements, m_Allocator) : sizeof(T) * count;
        m_Backend.Push(size, elements, alignof(T));
        for (uint32_t i = 0; i < count; ++i)
        {
            AlignRecord(alignof(T));
            TransferElement<T, kFloat3>(elements[i], "data");
        }
        m_Backend.Pop();
        m_Backend.ReduceCopy(record, alignof(T));
    }

    template<class T>
    [[gnu::always_inline]] inline void TransferPointer(OffsetPtr<T>& pointer, const char* name)
    {
        if constexpr (kTypeTree)
        {
            m_Backend.BeginTransfer(name, "OffsetPtr", &pointer, 0);
            T target{};
            TransferElement<T, false>(target, "data");
            m_Backend.EndTransfer();
        }
        else if constexpr (kSafeRead)
        {
            if (m_Backend.BeginTransfer(name, "OffsetPtr", nullptr, true) == 0)
                return;
            if (T* target = GetOrCreate(pointer, m_Allocator))
                TransferElement<T, false>(*target, "data");
            m_Backend.EndTransfer();
        }
        else if constexpr (kStreamedRead || kStreamedWrite)
        {
            // Written blobs are complete: a null pointer gains a default target first. The
            // new target is known not to be null: its offset is set without Set's test.
            T* target = pointer.Get();
            if (target == nullptr)
            {
                target = m_Allocator.template Construct<T>();
                assert(target != nullptr && "the blob allocator has no room for a target");
                if (target == nullptr)
                    return;
                pointer.SetOffset(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(&pointer));
            }
            TransferElement<T, false>(*target, nullptr);
        }
        else if constexpr (kBlobWrite)
            WriteTarget<T, false>(pointer.Get(), 1);
        else if constexpr (kSizePass)
            m_Backend.Add(sizeof(OffsetPtr<T>), alignof(OffsetPtr<T>));
        else if constexpr (kStreamSizePass)
            m_Backend.Add(StreamedElementSize<T>());
        else if constexpr (kImagePass || kRunPass)
            m_Backend.Fail();
    }

    template<class T, bool kFloat3>
    [[gnu::always_inline]] inline void TransferElement(T& element, const char* name)
    {
        if constexpr (kFloat3)
            TransferVector(element, name, "float3", 3);
        else
            Transfer(element, name);
    }

    // The type tree of an array: the node, its "Array" with "size", and one element "data".
    template<class T, bool kFloat3>
    void DescribeArray(const char* name, const char* typeName, const void* data)
    {
        m_Backend.BeginTransfer(name, typeName, data, 0);
        int32_t size = 0;
        m_Backend.BeginArrayTransfer("Array", "Array", &size, 0);
        T element{};
        TransferElement<T, kFloat3>(element, "data");
        m_Backend.EndArrayTransfer();
        m_Backend.EndTransfer();
    }

    template<class T, bool kFloat3, bool kSharedCount>
    [[gnu::always_inline]] inline void TransferArrayImpl(uint32_t& count, OffsetPtr<T>& data, const char* name)
    {
        if constexpr (kStreamedRead)
        {
            // Most arrays are empty: their count is read in line, the elements out of line.
            const uint32_t stored = StreamedReadCount(StreamedElementSize<T, kFloat3>());
            if (stored == 0)
            {
                data.Set(nullptr);
                count = 0;
            }
            else
                ReadArrayElements<T, kFloat3, kSharedCount>(count, data, stored);
        }
        else
            TransferArrayOtherwise<T, kFloat3, kSharedCount>(count, data, name);
    }

    // The streamed read of a blob array's elements after a count of stored (not 0).
    template<class T, bool kFloat3, bool kSharedCount>
    [[gnu::noinline]] void ReadArrayElements(uint32_t& count, OffsetPtr<T>& data, uint32_t wanted)
    {
        using namespace blobtransfer_detail;
        uint32_t stored = 0;
        if (IsOverwrittenWhole<T, kFloat3>())
        {
            // Every element is set below (a pointer) or read whole (a value or an image
            // record, zeros past the range): the storage needs no defaults first.
            if (void* elements = m_Allocator.AllocateInline(sizeof(T) * wanted, alignof(T)))
            {
                data.Set(static_cast<T*>(elements));
                stored = wanted;
            }
            else
                data.Set(nullptr);
        }
        else
            ResizeBlobArray(stored, data, wanted, m_Allocator);
        bool done = stored == 0;
        if constexpr (IsOffsetPtr<T>::value)
        {
            // The elements' targets in one block: one allocation, not one per element.
            typedef typename T::value_type Target;
            Target* targets = nullptr;
            if (stored != 0)
            {
                if (IsOverwrittenWhole<Target, false>())
                    targets = static_cast<Target*>(m_Allocator.AllocateInline(sizeof(Target) * stored, alignof(Target)));
                else
                    targets = m_Allocator.template ConstructArray<Target>(stored);
            }
            // Without the block each element gains its own target in the element loop.
            T* pointers = data.Get();
            if (targets != nullptr)
                for (uint32_t i = 0; i < stored; ++i)
                    (new (pointers + i) T())->SetOffset(reinterpret_cast<intptr_t>(targets + i) - reinterpret_cast<intptr_t>(pointers + i));
            else
                for (uint32_t i = 0; i < stored; ++i)
                    new (pointers + i) T();
            if (targets != nullptr)
            {
                if constexpr (std::is_class_v<Target> && !std::is_same_v<Target, float4> && !std::is_same_v<Target, Vector2f> &&
                              !std::is_same_v<Target, xform> && !IsOffsetPtr<Target>::value)
                    done = IsImageRecord<Target>() && ReadImages(targets, stored);
                // The targets are known: read them in place, not through each pointer.
                if (!done)
                    for (uint32_t i = 0; i < stored; ++i)
                        TransferElement<Target, false>(targets[i], nullptr);
                done = true;
            }
        }
        else if constexpr (std::is_same_v<T, bool> && !kSwapped)
        {
            m_Backend.ReadDirect(data.Get(), stored);
            // A stored byte other than 0 and 1 must not stand in a bool.
            uint8_t* bytes = reinterpret_cast<uint8_t*>(data.Get());
            for (uint32_t i = 0; i < stored; ++i)
                bytes[i] = bytes[i] != 0 ? 1 : 0;
            done = true;
        }
        else if constexpr (kIsBlockElement<T, kFloat3> && !std::is_same_v<T, bool>)
        {
            done = done || ReadImages(data.Get(), stored);
            // In the file's byte order the elements are copied whatever the bounds say:
            // past the range the stream gives zeros.
            if (!done && !kSwapped)
            {
                m_Backend.ReadDirect(data.Get(), sizeof(T) * stored);
                done = true;
            }
        }
        else if constexpr (kFloat3)
            done = done || ReadFloat3s(data.Get(), stored);
        else if constexpr (std::is_class_v<T> && !std::is_same_v<T, xform>)
            done = done || (IsImageRecord<T>() && ReadImages(data.Get(), stored));
        if (!done)
            for (uint32_t i = 0; i < stored; ++i)
                TransferElement<T, kFloat3>(data[i], nullptr);
        count = kSharedCount ? std::min(count, stored) : stored;
    }

    template<class T, bool kFloat3, bool kSharedCount>
    void TransferArrayOtherwise(uint32_t& count, OffsetPtr<T>& data, const char* name)
    {
        using namespace blobtransfer_detail;
        if constexpr (kRemap)
            return;
        else if constexpr (kTypeTree)
            DescribeArray<T, kFloat3>(name, "vector", kSharedCount ? static_cast<const void*>(&data) : &count);
        else if constexpr (kSafeRead)
        {
            if (m_Backend.BeginTransfer(name, "vector", nullptr, true) == 0)
                return;
            int32_t size = 0;
            if (m_Backend.BeginArrayTransfer("Array", "Array", size))
            {
                uint32_t stored = 0;
                ResizeBlobArray(stored, data, SafeReadCount(size, StreamedElementSize<T, kFloat3>()), m_Allocator);
                for (uint32_t i = 0; i < stored; ++i)
                {
                    // Every element of a pointer array has a target, whatever the data holds.
                    if constexpr (IsOffsetPtr<T>::value)
                        GetOrCreate(data[i], m_Allocator);
                    TransferElement<T, kFloat3>(data[i], "data");
                }
                m_Backend.EndArrayTransfer();
                count = kSharedCount ? std::min(count, stored) : stored;
            }
            m_Backend.EndTransfer();
        }
        else if constexpr (kStreamedWrite)
        {
            const uint32_t stored = data.IsNull() ? 0 : count;
            m_Backend.TransferBasic(static_cast<int32_t>(stored));
            if constexpr (kIsScalar<T> && sizeof(T) == 4)
                m_Backend.WriteDirect(data.Get(), sizeof(T) * stored);
            else
                for (uint32_t i = 0; i < stored; ++i)
                    TransferElement<T, kFloat3>(data[i], nullptr);
        }
        else if constexpr (kBlobWrite)
        {
            if constexpr (!kSharedCount)
                m_Backend.WriteValue(count);
            WriteTarget<T, kFloat3>(data.Get(), count);
        }
        else if constexpr (kSizePass)
        {
            if constexpr (!kSharedCount)
                m_Backend.Add(sizeof(uint32_t), alignof(uint32_t));
            m_Backend.Add(sizeof(OffsetPtr<T>), alignof(OffsetPtr<T>));
        }
        else if constexpr (kStreamSizePass)
            m_Backend.Add(4);
        else if constexpr (kImagePass || kRunPass)
            m_Backend.Fail();
    }

    // A count the data cannot hold is reported once per transfer and read as 0.
    [[gnu::noinline]] void ReportBadCount()
    {
        if (m_ReportedBadCount)
            return;
        m_ReportedBadCount = true;
        ErrorString(FormatString("The animation data of '%s' holds an array count larger than the data left; the array is read as empty.",
                                 m_OwnerName != nullptr ? m_OwnerName : "").c_str());
    }

    uint32_t SafeReadCount(int32_t size, size_t elementSize)
    {
        if (size == 0)
            return 0;
        if (size < 0 || static_cast<uint64_t>(size) * elementSize > 0x7FFFFFFFu ||
            m_Backend.BoundCount(static_cast<int32_t>(static_cast<uint64_t>(size) * elementSize)) == 0)
        {
            ReportBadCount();
            return 0;
        }
        return static_cast<uint32_t>(size);
    }

    [[gnu::always_inline]] inline uint32_t StreamedReadCount(size_t elementSize)
    {
        // The stream reports a count past its range as corruption of the file and reads 0.
        bool rejected = false;
        const int32_t count = m_Backend.ReadCount(elementSize, &rejected);
        if (__builtin_expect(rejected, 0))
            ReportBadCount();
        return static_cast<uint32_t>(count);
    }

    template<class T, size_t N, bool kFloat3>
    int32_t TransferStaticArrayImpl(T (&array)[N], const char* name)
    {
        using namespace blobtransfer_detail;
        if constexpr (kRemap)
            return static_cast<int32_t>(N);
        else if constexpr (kTypeTree)
        {
            DescribeArray<T, kFloat3>(name, "staticvector", &array);
            return static_cast<int32_t>(N);
        }
        else if constexpr (kSafeRead)
        {
            if (m_Backend.BeginTransfer(name, "staticvector", nullptr, true) == 0)
                return -1;
            int32_t size = 0;
            int32_t stored = -1;
            if (m_Backend.BeginArrayTransfer("Array", "Array", size))
            {
                stored = static_cast<int32_t>(SafeReadCount(size, StreamedElementSize<T, kFloat3>()));
                const int32_t kept = std::min<int32_t>(stored, static_cast<int32_t>(N));
                for (int32_t i = 0; i < kept; ++i)
                    TransferElement<T, kFloat3>(array[i], "data");
                m_Backend.EndArrayTransfer();
            }
            m_Backend.EndTransfer();
            return stored;
        }
        else if constexpr (kStreamedRead)
        {
            const int32_t stored = static_cast<int32_t>(StreamedReadCount(StreamedElementSize<T, kFloat3>()));
            for (int32_t i = 0; i < stored; ++i)
            {
                if (static_cast<size_t>(i) < N)
                    TransferElement<T, kFloat3>(array[i], nullptr);
                else
                {
                    // The streams cannot skip an element without reading it.
                    T surplus{};
                    TransferElement<T, kFloat3>(surplus, nullptr);
                }
            }
            return stored;
        }
        else if constexpr (kStreamedWrite)
        {
            m_Backend.TransferBasic(static_cast<int32_t>(N));
            for (size_t i = 0; i < N; ++i)
                TransferElement<T, kFloat3>(array[i], nullptr);
            return static_cast<int32_t>(N);
        }
        else if constexpr (kStreamSizePass)
        {
            m_Backend.Add(4);
            return static_cast<int32_t>(N);
        }
        else if constexpr (kImagePass || kRunPass)
        {
            m_Backend.Fail();
            return static_cast<int32_t>(N);
        }
        else
        {
            for (size_t i = 0; i < N; ++i)
                TransferElement<T, kFloat3>(array[i], nullptr);
            return static_cast<int32_t>(N);
        }
    }

    template<class T>
    static bool FindImageRecord()
    {
        T record{};
        BlobImagePass pass(&record);
        blobtransfer_detail::NoAllocator none;
        BlobTransfer<BlobImagePass> probe(pass, none);
        record.Transfer(probe);
        return pass.IsImageOf(sizeof(T));
    }
    template<class T> static inline const bool kImageRecord = FindImageRecord<T>();

    template<class> friend class BlobTransfer;

    TF& m_Backend;
    memory::Allocator& m_Allocator;
    const char* m_OwnerName;
    bool m_ReportedBadCount = false;
};

// Transfers a blob record as a field (or as the root named "Base") over a back end of the
// serialization framework; reads take blob storage from the allocator. Answers false when a
// count read from the data claimed more than the data holds (reported, read as empty).
template<class TF, class T>
bool TransferBlob(TF& backend, T& value, const char* name, memory::Allocator& allocator, const char* ownerName = nullptr)
{
    if constexpr (!std::is_same_v<TF, transfer::RemapPPtr>)
    {
        BlobTransfer<TF> transfer(backend, allocator, ownerName);
        transfer.Transfer(value, name);
        return !transfer.HadBadCount();
    }
    else
        return true;
}

// Clones a blob into one buffer with the blob writer (64-bit native offsets, merging as asked):
// the root record first, every target appended after it at its own alignment.
template<class T>
void WriteBlob(T& root, dynamic_array<uint8_t>& buffer, bool mergeIdenticalArrays, memory::Allocator& allocator)
{
    OffsetPtrBlobWriter writer(buffer, 0, -2);
    writer.SetReduceCopy(mergeIdenticalArrays);
    BlobSizePass pass;
    BlobTransfer<BlobSizePass> sizer(pass, allocator);
    sizer.Transfer(root, nullptr);
    writer.Push(pass.GetSize(), &root, alignof(T));
    BlobTransfer<OffsetPtrBlobWriter> transfer(writer, allocator);
    transfer.Transfer(root, nullptr);
    writer.Pop();
}

// A byte copy of the written blob in a new block (alignment 16) from the allocator.
template<class T>
T* CloneBlob(T& root, memory::Allocator& allocator, size_t& length)
{
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    WriteBlob(root, buffer, false, allocator);
    length = buffer.size();
    void* block = allocator.Allocate(length, 16);
    if (block == nullptr)
    {
        length = 0;
        return nullptr;
    }
    std::memcpy(block, buffer.data(), length);
    return static_cast<T*>(block);
}
} // namespace vudarav
