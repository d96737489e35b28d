// Shader keywords: the process-wide registry that gives every keyword name a fixed index (the 32
// built-in keywords first, then in order of first use, at most 256), the 256-bit ShaderKeywordSet
// over those indexes, and the conversions between a set and its text (names in byte order,
// single spaces). The registry serves any thread (a ReadWriteSpinLock); sets are plain values
// whose owners protect them.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

enum
{
    kMaxShaderKeywords = 256,
    kBuiltinShaderKeywordCount = 32,
};

// Indexes of built-in keywords the engine tests.
enum BuiltinShaderKeyword : int32_t
{
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
    kKeywordEmission = 19,
    kKeywordInstancingOn = 25,
};

struct ShaderKeywordSet
{
    uint64_t words[4] = {};

    void Enable(int32_t index) { words[Word(index)] |= Bit(index); }
    void Disable(int32_t index) { words[Word(index)] &= ~Bit(index); }
    bool IsEnabled(int32_t index) const { return (words[Word(index)] & Bit(index)) != 0; }
    void Clear() { words[0] = words[1] = words[2] = words[3] = 0; }
    void Union(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < 4; ++i)
            words[i] |= other.words[i];
    }
    int Count() const
    {
        return __builtin_popcountll(words[0]) + __builtin_popcountll(words[1]) + __builtin_popcountll(words[2]) + __builtin_popcountll(words[3]);
    }
    bool IsEmpty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    // xxHash32 of the 32 bytes, seed 0x8F37154B: the key of the variant caches. Written out for
    // this one length (two stripes, no tail), since every variant lookup hashes a set.
    uint32_t Hash() const
    {
        constexpr uint32_t kP1 = 2654435761u, kP2 = 2246822519u, kP3 = 3266489917u, kSeed = 0x8F37154Bu;
        auto round = [](uint32_t acc, uint64_t word, int half) { return Rotl(acc + static_cast<uint32_t>(word >> (32 * half)) * kP2, 13) * kP1; };
        // Each 16-byte stripe feeds the four lanes one little-endian 32-bit word each.
        const uint32_t v0 = round(round(kSeed + kP1 + kP2, words[0], 0), words[2], 0);
        const uint32_t v1 = round(round(kSeed + kP2, words[0], 1), words[2], 1);
        const uint32_t v2 = round(round(kSeed, words[1], 0), words[3], 0);
        const uint32_t v3 = round(round(kSeed - kP1, words[1], 1), words[3], 1);
        uint32_t h = Rotl(v0, 1) + Rotl(v1, 7) + Rotl(v2, 12) + Rotl(v3, 18) + 32u;
        h ^= h >> 15;
        h *= kP2;
        h ^= h >> 13;
        h *= kP3;
        h ^= h >> 16;
        return h;
    }

    bool operator==(const ShaderKeywordSet& o) const
    {
        return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2] && words[3] == o.words[3];
    }
    bool operator!=(const ShaderKeywordSet& o) const { return !(*this == o); }

private:
    static uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
    static int Word(int32_t index) { return (index >> 6) & 3; }
    static uint64_t Bit(int32_t index) { return uint64_t(1) << (index & 63); }
};
static_assert(sizeof(ShaderKeywordSet) == 32, "a keyword set is four 64-bit words");

class ShaderKeywordRegistry
{
public:
    // Creates the registry with the built-in names (also on first use); frees it.
    static void Initialize();
    static void Cleanup();
    // The name's index, registered when new; 255 (logged once) when all 256 are taken.
    static int32_t FindOrAdd(const char* name);
    // The name of an index, "" when no name has it; valid until Cleanup.
    static const char* GetName(int32_t index);
    static int32_t GetCount();
    // For tests that fill the registry: forgets the names registered at that index or later
    // (never the built-in ones), so the indexes handed out before, which callers keep (in
    // statics too), stay what they were. No other thread may use the registry meanwhile.
    static void ForgetNamesFrom(int32_t count);
};

// Fills the set from a keyword text (names split at spaces, registered when new).
void ParseKeywordText(const core::string& text, ShaderKeywordSet& out);
// The names of the set's bits, sorted by bytes.
void GetKeywordNames(const ShaderKeywordSet& set, dynamic_array<core::string>& out);
// The names joined by single spaces.
void JoinKeywordNames(const dynamic_array<core::string>& names, core::string& out);
// GetKeywordNames followed by JoinKeywordNames.
core::string KeywordSetToText(const ShaderKeywordSet& set);
