// One stage of a pass (ShaderLab::Program) and its compiled variants (ShaderLab::SubProgram): the
// choice of the variant that best serves a keyword set (matched keywords count, extra ones cost
// 16), the per-program cache of those choices, the lazy creation of a variant's GPU program and
// the bookkeeping of variants the device refuses. Programs are built on the thread that parses;
// variants are chosen there and by render jobs side by side: the unsupported-keyword lists are
// guarded by a ReadWriteSpinLock, the cache is read with no lock (VariantCache below).
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class GfxDevice;

namespace ShaderLab
{
// A pass's sorted, duplicate-free list of the plain property names its programs read.
void InsertSortedName(dynamic_array<int32_t>& names, int32_t name);
bool ContainsSortedName(const dynamic_array<int32_t>& names, int32_t name);

// The device programs belong to: the executing device on its own thread, else the main device.
GfxDevice* GetProgramDevice();
// Whether the main device is the null device (every program counts as supported there).
bool IsNullDeviceRunning();

class SubProgram
{
public:
    enum
    {
        kChannelCount = 8
    };

    SubProgram(const core::string& name, int32_t programType, const dynamic_array<uint8_t>& code, dynamic_array<int32_t>* usedNames,
               const ShaderKeywordSet& keywords);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Makes the GPU program once (the device may refuse it); a concurrent creation keeps the first.
    // A variant whose program exists, the case of every warm look-up, costs a load and a test.
    void CreateGpuProgram()
    {
        if (GetGpuProgram() == nullptr)
            MakeGpuProgram();
    }
    GpuProgram* GetGpuProgram() const { return m_GpuProgram.load(std::memory_order_acquire); }
    // Gives the program back to the device it was made on; the next CreateGpuProgram makes it anew.
    void ReleaseGpuProgram(GfxDevice* device);
    // The device the program was made on.
    GfxDevice* GetDeviceOfProgram() const { return m_ProgramDevice.load(std::memory_order_relaxed); }
    // Whether the variant can be drawn with: its program exists and is supported, or the device is
    // the null device.
    bool IsUsable() const;

    ProgramParamLayout& GetParameters() { return m_Parameters; }
    const ProgramParamLayout& GetParameters() const { return m_Parameters; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    int32_t GetProgramType() const { return m_ProgramType; }
    uint32_t GetVertexChannelMask() const { return m_VertexChannelMask; }
    void SetVertexChannelMask(uint32_t mask) { m_VertexChannelMask = mask; }
    int32_t* GetChannelMap() { return m_ChannelMap; }
    const int32_t* GetChannelMap() const { return m_ChannelMap; }
    dynamic_array<int32_t>* GetUsedNames() const { return m_UsedNames; }
    // Kept while the variant lives, for the program of each device.
    const dynamic_array<uint8_t>& GetCode() const { return m_Code; }

private:
    // Out of line: with no device it answers at once; MakeGpuProgramOn holds the device's work.
    [[gnu::noinline]] void MakeGpuProgram();
    [[gnu::noinline]] void MakeGpuProgramOn(GfxDevice* device);

    ProgramParamLayout m_Parameters;
    uint32_t m_VertexChannelMask = 1;
    std::atomic<GpuProgram*> m_GpuProgram{ nullptr };
    std::atomic<GfxDevice*> m_ProgramDevice{ nullptr };
    int32_t m_ChannelMap[kChannelCount];
    ShaderKeywordSet m_Keywords;
    int32_t m_ProgramType;
    dynamic_array<uint8_t> m_Code;
    core::string m_Name;
    dynamic_array<int32_t>* m_UsedNames;
};

// Every variant's program goes back to the main device, which is about to go (done as the device is
// destroyed); the variants make theirs again on the next device.
void ReleaseAllGpuPrograms();

// Frees a variant at once (the device's release calls it through the installed destroyer).
void DestroySubProgram(SubProgram* subProgram);
// Hands a variant to the device for destruction after the commands that may still use it.
void ReleaseSubProgramToDevice(SubProgram* subProgram);

// A program's cache of chosen variants: requested keyword set -> variant (null: none to be had).
// Render jobs look variants up side by side, nearly always a hit, so a look-up takes no lock and
// writes nothing shared: entries are only ever added (the cache is emptied as a whole), and a
// bucket once filled never changes. An insertion, one at a time under the insertion lock, writes
// the bucket's key and answer and then publishes it with a release store of its tag; a reader
// that loads the tag with acquire reads a whole entry, and one that finds it empty has a miss.
// Open addressing: a power-of-two bucket count, at least 32, filled at most half; the home
// bucket is hash & (count - 1), probing triangular. Growth and emptying build a new table and
// publish it with one pointer store; the table replaced stays allocated, since a reader may
// still be probing it, until the cache itself goes. The tables a growth replaced add up to less
// than the one that replaced them, but an emptying keeps the whole chain before it, which can be
// larger than the table in use: the program empties a cache that holds an entry on every
// removal, so the chain grows with the removals its pass makes (each takes a refused variant).
class VariantCache
{
public:
    VariantCache();
    ~VariantCache();
    VariantCache(const VariantCache&) = delete;
    VariantCache& operator=(const VariantCache&) = delete;

    // Whether the set is cached (hash: its ShaderKeywordSet::Hash), and its answer.
    bool Find(const ShaderKeywordSet& set, uint32_t hash, SubProgram*& answer) const
    {
        const Table* table = m_Table.load(std::memory_order_acquire);
        const uint64_t tag = TagOf(hash);
        // A table never changes its size or place, so both are read once.
        const size_t mask = table->mask;
        const Bucket* const buckets = table->buckets;
        size_t b = hash & mask;
        for (size_t step = 1;; ++step)
        {
            const Bucket& bucket = buckets[b];
            const uint64_t seen = bucket.tag.load(std::memory_order_acquire);
            if (seen == tag && bucket.set == set)
            {
                answer = bucket.answer;
                return true;
            }
            if (seen == kEmptyTag)
                return false;
            b = (b + step) & mask;
        }
    }
    // Caches the answer unless the set is cached already, and returns the cached one: of two
    // callers inserting the same set, the first one's answer holds for both.
    SubProgram* Insert(const ShaderKeywordSet& set, uint32_t hash, SubProgram* answer);
    // Empties the cache back to 32 buckets.
    void Clear();
    size_t Size() const { return m_Count.load(std::memory_order_relaxed); }
    size_t BucketCount() const { return m_Table.load(std::memory_order_acquire)->mask + 1; }

private:
    static constexpr uint64_t kEmptyTag = 0;
    static constexpr size_t kMinBuckets = 32;
    // The key's hash with bit 32 set, so that no filled bucket's tag is that of an empty one.
    static uint64_t TagOf(uint32_t hash) { return uint64_t(hash) | (uint64_t(1) << 32); }

    struct Bucket
    {
        ShaderKeywordSet set;
        SubProgram* answer;
        std::atomic<uint64_t> tag; // kEmptyTag until the set and answer above are written
    };
    struct Table
    {
        size_t mask;     // the bucket count less one
        Table* replaced; // the table this one took over from, kept for readers still probing it
        Bucket* buckets; // right after the table in the same block
    };
    static Table* MakeTable(size_t bucketCount, Table* replaced);
    // The bucket holding the set, else the empty one where it goes (the inserter's own probe).
    static Bucket& Place(Table& table, const ShaderKeywordSet& set, uint64_t tag, uint32_t hash);

    std::atomic<Table*> m_Table;
    std::atomic<size_t> m_Count{ 0 };
    ReadWriteSpinLock m_InsertLock; // taken for writing only: one insertion or emptying at a time
};

enum VariantStatus : int32_t
{
    kVariantUsable = 0,
    kVariantUnsupported = 2,
};

class Program : public ThreadSharedObject
{
public:
    Program(int32_t expectedVariants, int32_t stage);
    ~Program() override;

    // Takes the variant, or destroys it at once when its GPU program exists and the device
    // refused it (listing its keywords as unsupported).
    void AddSubProgram(SubProgram* subProgram);
    // The variant for a keyword set, cached; status kVariantUnsupported (and the variant, not
    // cached) when the chosen one cannot be used.
    // Inline: every pass applied looks a variant up for each of its stages, nearly always a hit.
    SubProgram* FindSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet* refused, int32_t* status)
    {
        if (status != nullptr)
            *status = kVariantUsable;
        if (m_SubPrograms.empty() && m_PassProgramID == -1)
            return nullptr;
        const uint32_t hash = requested.Hash();
        SubProgram* answer;
        if (!m_Cache.Find(requested, hash, answer))
            return ChooseVariant(requested, hash, refused, status);
        // A device that went took the variant's program with it: the current one makes it again
        // (the creation tolerates a concurrent one of the same variant).
        if (answer != nullptr)
            answer->CreateGpuProgram();
        return answer;
    }
    int FindBestMatch(const ShaderKeywordSet& requested) const;
    void AddUnsupportedKeywords(const ShaderKeywordSet& keywords);
    bool HasVariantIn(const dynamic_array<ShaderKeywordSet>& list) const;
    void RemoveVariantsIn(const dynamic_array<ShaderKeywordSet>& list);

    int32_t GetSubProgramCount() const { return static_cast<int32_t>(m_SubPrograms.size()); }
    SubProgram* GetSubProgram(int32_t index) const { return m_SubPrograms[static_cast<size_t>(index)]; }
    bool HasVariants() const { return m_HasVariants; }
    int32_t GetStage() const { return m_Stage; }
    void SetPassProgramID(int32_t id) { m_PassProgramID = id; }
    bool HasShadowKeywords() const { return m_HasShadowKeywords; }
    void SetHasShadowKeywords(bool value) { m_HasShadowKeywords = value; }
    // A copy of the unsupported keyword sets, taken under the lock.
    void CopyUnsupportedKeywords(dynamic_array<ShaderKeywordSet>& out) const;
    size_t GetCachedVariantCount() const { return m_Cache.Size(); }
    size_t GetCacheBucketCount() const { return m_Cache.BucketCount(); }

private:
    bool IsListedUnsupported(const ShaderKeywordSet& set) const;
    // The miss path of FindSubProgram, kept apart so a cache hit stays a short call that keeps
    // its values in registers.
    [[gnu::noinline]] SubProgram* ChooseVariant(const ShaderKeywordSet& requested, uint32_t hash, ShaderKeywordSet* refused, int32_t* status);

    dynamic_array<SubProgram*> m_SubPrograms;
    dynamic_array<ShaderKeywordSet> m_VariantKeywords;
    VariantCache m_Cache;
    dynamic_array<ShaderKeywordSet> m_UnsupportedKeywords;
    mutable ReadWriteSpinLock m_UnsupportedLock;
    int32_t m_Stage;
    int32_t m_PassProgramID = -1;
    bool m_HasVariants = false;
    bool m_HasShadowKeywords = false;
};
} // namespace ShaderLab
