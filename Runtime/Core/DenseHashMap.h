// DenseHashMap: the engine's open-addressing hash table. Keys and values live together in
// one flat bucket array (memory label "STL"); free buckets hold a reserved empty key, erased
// ones a reserved deleted key; the bucket count is a power of two, at least 32, and the load
// never exceeds one half. Probing is triangular from the home bucket. Stands on the memory
// manager. Not synchronised: each map belongs to one thread at a time or to its owner's lock.
//
// Use: construct, set_empty_key once (allocates the table), set_deleted_key before erasing.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

// Robert Jenkins' 32-bit integer hash.
inline uint32_t JenkinsIntegerHash(uint32_t k)
{
    k = (k + 0x7ED55D16u) + (k << 12);
    k = (k ^ 0xC761C23Cu) ^ (k >> 19);
    k = (k + 0x165667B1u) + (k << 5);
    k = (k + 0xD3A2646Cu) ^ (k << 9);
    k = (k + 0xFD7046C5u) + (k << 3);
    k = (k ^ 0xB55A4F09u) ^ (k >> 16);
    return k;
}

// The hash of the instance-ID map and of other 32-bit integer keys.
struct IntegerHashFunction
{
    size_t operator()(uint32_t k) const { return JenkinsIntegerHash(k); }
};

// Integers of up to 32 bits hash with the Jenkins hash; wider integers and pointers fold
// their halves into it first; anything else uses std::hash.
template<class Key, class Enable = void>
struct DenseHashMapDefaultHash : std::hash<Key>
{
};
template<class Key>
struct DenseHashMapDefaultHash<Key, std::enable_if_t<(std::is_integral_v<Key> || std::is_enum_v<Key>) && sizeof(Key) <= 4>>
{
    size_t operator()(Key k) const { return JenkinsIntegerHash(static_cast<uint32_t>(k)); }
};
template<class Key>
struct DenseHashMapDefaultHash<Key, std::enable_if_t<(std::is_integral_v<Key> || std::is_enum_v<Key>) && sizeof(Key) == 8>>
{
    size_t operator()(Key k) const
    {
        const uint64_t v = static_cast<uint64_t>(k);
        return JenkinsIntegerHash(static_cast<uint32_t>(v ^ (v >> 32)));
    }
};
template<class T>
struct DenseHashMapDefaultHash<T*, void>
{
    size_t operator()(const T* p) const
    {
        const uint64_t v = reinterpret_cast<uintptr_t>(p) >> 4;
        return JenkinsIntegerHash(static_cast<uint32_t>(v ^ (v >> 32)));
    }
};

template<class Key, class Value, class HashFn = DenseHashMapDefaultHash<Key>, class EqualKey = std::equal_to<Key>>
class DenseHashMap
{
public:
    typedef Key key_type;
    typedef Value mapped_type;
    typedef std::pair<Key, Value> value_type; // one bucket
    typedef size_t size_type;

    static constexpr size_t kMinBuckets = 32;

    template<bool Const>
    class IteratorT
    {
    public:
        typedef std::pair<Key, Value> BucketType;
        typedef std::conditional_t<Const, const BucketType, BucketType> Bucket;
        typedef std::forward_iterator_tag iterator_category;
        typedef BucketType value_type;
        typedef ptrdiff_t difference_type;
        typedef Bucket* pointer;
        typedef Bucket& reference;

        IteratorT() : m_map(nullptr), m_pos(nullptr), m_end(nullptr) {}
        IteratorT(const DenseHashMap* map, Bucket* pos, Bucket* end, bool skip) : m_map(map), m_pos(pos), m_end(end)
        {
            if (skip)
                SkipEmptyAndDeleted();
        }
        operator IteratorT<true>() const { return IteratorT<true>(m_map, m_pos, m_end, false); }

        Bucket& operator*() const { return *m_pos; }
        Bucket* operator->() const { return m_pos; }
        IteratorT& operator++()
        {
            ++m_pos;
            SkipEmptyAndDeleted();
            return *this;
        }
        IteratorT operator++(int)
        {
            IteratorT old = *this;
            ++*this;
            return old;
        }
        bool operator==(const IteratorT& other) const { return m_pos == other.m_pos; }
        bool operator!=(const IteratorT& other) const { return m_pos != other.m_pos; }

        // Moves past buckets holding the empty key, or the deleted key while deleted buckets exist.
        void SkipEmptyAndDeleted()
        {
            while (m_pos != m_end && m_map->IsEmptyOrDeleted(m_pos->first))
                ++m_pos;
        }

    private:
        const DenseHashMap* m_map;
        Bucket* m_pos;
        Bucket* m_end;
    };
    typedef IteratorT<false> Iterator;
    typedef IteratorT<true> ConstIterator;
    typedef Iterator iterator;
    typedef ConstIterator const_iterator;

    // expected: the number of elements to size for; the bucket count becomes the smallest
    // power of two that is at least 32 and at least expected. No table until set_empty_key.
    explicit DenseHashMap(size_t expected = 0)
        : m_numDeleted(0), m_useDeleted(false), m_useEmpty(false), m_deletedBucket(), m_emptyBucket(), m_table(nullptr),
          m_numBuckets(RoundUpBuckets(expected)), m_numElements(0), m_considerShrink(false)
    {
        ResetThresholds();
    }
    DenseHashMap(const DenseHashMap& other) : DenseHashMap(other, 0) {}
    DenseHashMap(DenseHashMap&& other) noexcept : DenseHashMap() { swap(other); }
    DenseHashMap& operator=(const DenseHashMap& other)
    {
        if (this != &other)
        {
            DenseHashMap copy(other);
            swap(copy);
        }
        return *this;
    }
    DenseHashMap& operator=(DenseHashMap&& other) noexcept
    {
        if (this != &other)
        {
            DenseHashMap taken(std::move(other));
            swap(taken);
        }
        return *this;
    }
    ~DenseHashMap() { FreeTable(m_table, m_numBuckets); }

    // Must be called once before any other use: allocates the table of empty buckets.
    void set_empty_key(const Key& key)
    {
        assert(!m_useEmpty && "the empty key is set once");
        m_useEmpty = true;
        m_emptyBucket = value_type(key, Value());
        m_table = AllocateTable(m_numBuckets);
    }
    void set_deleted_key(const Key& key)
    {
        assert(m_useEmpty && "the empty key is set first");
        // No bucket may keep a stale deleted key: rebuild without deleted buckets first.
        if (m_numDeleted != 0)
        {
            DenseHashMap copy(*this, m_numBuckets);
            swap(copy);
        }
        m_useDeleted = true;
        m_deletedBucket = value_type(key, Value());
    }
    const Key& empty_key() const { return m_emptyBucket.first; }
    const Key& deleted_key() const { return m_deletedBucket.first; }

    Iterator Find(const Key& key)
    {
        const size_t b = FindBucket(key);
        return b == kNotFound ? end() : Iterator(this, m_table + b, m_table + m_numBuckets, false);
    }
    ConstIterator Find(const Key& key) const
    {
        const size_t b = FindBucket(key);
        return b == kNotFound ? end() : ConstIterator(this, m_table + b, m_table + m_numBuckets, false);
    }
    Iterator find(const Key& key) { return Find(key); }
    ConstIterator find(const Key& key) const { return Find(key); }
    size_t count(const Key& key) const { return FindBucket(key) == kNotFound ? 0 : 1; }
    bool contains(const Key& key) const { return FindBucket(key) != kNotFound; }

    // An existing key is left unchanged and returned with false.
    std::pair<Iterator, bool> insert(const value_type& bucket)
    {
        assert(!IsReservedKey(bucket.first) && "the empty and deleted keys cannot be inserted");
        ResizeDelta(1, 0);
        const Position p = FindPosition(bucket.first);
        if (p.found != kNotFound)
            return { Iterator(this, m_table + p.found, m_table + m_numBuckets, false), false };
        InsertAt(p.insertAt, bucket);
        return { Iterator(this, m_table + p.insertAt, m_table + m_numBuckets, false), true };
    }
    std::pair<Iterator, bool> insert(const Key& key, const Value& value) { return insert(value_type(key, value)); }
    Value& operator[](const Key& key)
    {
        const size_t b = FindBucket(key);
        if (b != kNotFound)
            return m_table[b].second;
        return insert(value_type(key, Value())).first->second;
    }

    size_t erase(const Key& key)
    {
        assert(m_useDeleted && "set_deleted_key comes before erase");
        const size_t b = FindBucket(key);
        if (b == kNotFound)
            return 0;
        EraseBucket(b);
        return 1;
    }
    void erase(Iterator it)
    {
        assert(m_useDeleted && "set_deleted_key comes before erase");
        EraseBucket(static_cast<size_t>(it.operator->() - m_table));
    }

    void clear()
    {
        if (!m_useEmpty)
            return;
        FreeTable(m_table, m_numBuckets);
        m_numBuckets = kMinBuckets;
        m_table = AllocateTable(m_numBuckets);
        m_numElements = 0;
        m_numDeleted = 0;
        m_considerShrink = false;
        ResetThresholds();
    }

    // Sizes the table for n elements at once (a rebuild when it must grow).
    void reserve(size_t n) { ResizeDelta(n > m_numElements ? n - m_numElements : 0, 0); }

    void swap(DenseHashMap& other) noexcept
    {
        std::swap(m_numDeleted, other.m_numDeleted);
        std::swap(m_useDeleted, other.m_useDeleted);
        std::swap(m_useEmpty, other.m_useEmpty);
        std::swap(m_deletedBucket, other.m_deletedBucket);
        std::swap(m_emptyBucket, other.m_emptyBucket);
        std::swap(m_table, other.m_table);
        std::swap(m_numBuckets, other.m_numBuckets);
        std::swap(m_numElements, other.m_numElements);
        ResetThresholds();
        other.ResetThresholds();
        m_considerShrink = false;
        other.m_considerShrink = false;
    }

    Iterator begin() { return Iterator(this, m_table, m_table + m_numBuckets, true); }
    Iterator end() { return Iterator(this, m_table + m_numBuckets, m_table + m_numBuckets, false); }
    ConstIterator begin() const { return ConstIterator(this, m_table, m_table + m_numBuckets, true); }
    ConstIterator end() const { return ConstIterator(this, m_table + m_numBuckets, m_table + m_numBuckets, false); }

    size_t size() const { return m_numElements - m_numDeleted; }
    bool empty() const { return size() == 0; }
    size_t bucket_count() const { return m_numBuckets; }
    size_t deleted_count() const { return m_numDeleted; }
    size_t enlarge_threshold() const { return m_enlargeThreshold; }
    size_t shrink_threshold() const { return m_shrinkThreshold; }

private:
    static constexpr size_t kNotFound = ~size_t(0);
    static constexpr float kEnlargeFactor = 0.5f;
    static constexpr float kShrinkFactor = 0.2f;

    struct Position
    {
        size_t found;
        size_t insertAt;
    };

    // The copy used by every rebuild: live buckets only, at least minBuckets buckets.
    DenseHashMap(const DenseHashMap& source, size_t minBuckets)
        : m_hash(source.m_hash), m_equal(source.m_equal), m_numDeleted(0), m_useDeleted(source.m_useDeleted),
          m_useEmpty(source.m_useEmpty), m_deletedBucket(source.m_deletedBucket), m_emptyBucket(source.m_emptyBucket),
          m_table(nullptr), m_numBuckets(kMinBuckets), m_numElements(0), m_considerShrink(false)
    {
        const size_t live = source.size();
        size_t required = kMinBuckets;
        while (required < minBuckets || static_cast<float>(live) >= static_cast<float>(required) * kEnlargeFactor)
            required *= 2;
        m_numBuckets = required;
        ResetThresholds();
        if (!m_useEmpty)
            return;
        m_table = AllocateTable(m_numBuckets);
        const size_t mask = m_numBuckets - 1;
        for (const value_type& bucket : source)
        {
            // Keys are unique: the first empty bucket on the probe path is the place.
            size_t b = m_hash(bucket.first) & mask;
            for (size_t i = 1; !IsEmptyKey(m_table[b].first); ++i)
                b = (b + i) & mask;
            m_table[b] = bucket;
            ++m_numElements;
        }
    }

    static size_t RoundUpBuckets(size_t n)
    {
        size_t s = kMinBuckets;
        while (s < n)
            s *= 2;
        return s;
    }
    // Smallest power of two >= 32 and >= minBuckets that keeps needed under half the buckets.
    static size_t BucketsFor(size_t needed, size_t minBuckets)
    {
        size_t s = kMinBuckets;
        while (s < minBuckets || static_cast<float>(needed) >= static_cast<float>(s) * kEnlargeFactor)
            s *= 2;
        return s;
    }
    void ResetThresholds()
    {
        m_enlargeThreshold = static_cast<size_t>(static_cast<float>(m_numBuckets) * kEnlargeFactor);
        m_shrinkThreshold = static_cast<size_t>(static_cast<float>(m_numBuckets) * kShrinkFactor);
    }

    bool IsEmptyKey(const Key& key) const { return m_equal(key, m_emptyBucket.first); }
    bool IsDeletedBucketKey(const Key& key) const { return m_useDeleted && m_numDeleted != 0 && m_equal(key, m_deletedBucket.first); }
    bool IsEmptyOrDeleted(const Key& key) const { return IsEmptyKey(key) || IsDeletedBucketKey(key); }
    bool IsReservedKey(const Key& key) const { return IsEmptyKey(key) || (m_useDeleted && m_equal(key, m_deletedBucket.first)); }

    // The hot path: deleted buckets never equal a real key, so they need no test of their own
    // (a lookup of a reserved key itself finds nothing).
    size_t FindBucket(const Key& key) const
    {
        if (m_numElements == m_numDeleted)
            return kNotFound;
        const size_t mask = m_numBuckets - 1;
        size_t b = m_hash(key) & mask;
        for (size_t i = 1;; ++i)
        {
            const Key& k = m_table[b].first;
            if (IsEmptyKey(k))
                return kNotFound;
            if (m_equal(k, key))
                return m_useDeleted && m_equal(key, m_deletedBucket.first) ? kNotFound : b;
            b = (b + i) & mask;
        }
    }

    Position FindPosition(const Key& key) const
    {
        const size_t mask = m_numBuckets - 1;
        size_t b = m_hash(key) & mask;
        size_t firstDeleted = kNotFound;
        for (size_t i = 1;; ++i)
        {
            const Key& k = m_table[b].first;
            if (IsEmptyKey(k))
                return { kNotFound, firstDeleted != kNotFound ? firstDeleted : b };
            if (IsDeletedBucketKey(k))
            {
                if (firstDeleted == kNotFound)
                    firstDeleted = b;
            }
            else if (m_equal(k, key))
                return { b, kNotFound };
            b = (b + i) & mask;
        }
    }

    void InsertAt(size_t b, const value_type& bucket)
    {
        if (IsDeletedBucketKey(m_table[b].first))
            --m_numDeleted;
        else
            ++m_numElements;
        m_table[b] = bucket;
    }

    void EraseBucket(size_t b)
    {
        m_table[b] = m_deletedBucket;
        ++m_numDeleted;
        m_considerShrink = true;
    }

    // Run before every insert: a considered shrink, then growth when needed.
    void ResizeDelta(size_t delta, size_t minBuckets)
    {
        if (m_considerShrink)
            MaybeShrink();
        const size_t needed = m_numElements + delta;
        if (m_numBuckets > minBuckets && needed <= m_enlargeThreshold)
            return;
        const size_t sized = BucketsFor(needed, minBuckets);
        if (m_numBuckets >= sized)
            return;
        // Deleted buckets disappear in the rebuild, so the target may be smaller.
        const size_t target = BucketsFor(needed - m_numDeleted, minBuckets);
        DenseHashMap copy(*this, target);
        swap(copy);
    }

    void MaybeShrink()
    {
        const size_t live = size();
        if (live < m_shrinkThreshold && m_numBuckets > kMinBuckets)
        {
            size_t s = m_numBuckets / 2;
            while (s > kMinBuckets && static_cast<float>(live) < static_cast<float>(s) * kShrinkFactor)
                s /= 2;
            DenseHashMap copy(*this, s);
            swap(copy);
        }
        m_considerShrink = false;
    }

    value_type* AllocateTable(size_t n) const
    {
        constexpr size_t align = alignof(value_type) > 16 ? alignof(value_type) : 16;
        value_type* table = static_cast<value_type*>(AllocateMemory(n * sizeof(value_type), align, kMemSTL, kAllocateOptionNone, __FILE__, __LINE__));
        for (size_t i = 0; i < n; ++i)
            new (table + i) value_type(m_emptyBucket);
        return table;
    }
    static void FreeTable(value_type* table, size_t n)
    {
        if (table == nullptr)
            return;
        if constexpr (!std::is_trivially_destructible_v<value_type>)
            for (size_t i = 0; i < n; ++i)
                table[i].~value_type();
        FreeMemory(table, kMemSTL);
    }

    [[no_unique_address]] HashFn m_hash;
    [[no_unique_address]] EqualKey m_equal;
    size_t m_numDeleted;
    bool m_useDeleted;
    bool m_useEmpty;
    value_type m_deletedBucket;
    value_type m_emptyBucket;
    value_type* m_table;
    size_t m_numBuckets;
    size_t m_numElements;
    size_t m_shrinkThreshold;
    size_t m_enlargeThreshold;
    bool m_considerShrink;
};
