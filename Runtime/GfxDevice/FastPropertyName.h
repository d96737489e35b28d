// FastPropertyName: the 32-bit handle of a shader property, parameter or constant-buffer name,
// and the process-wide registry that hands handles out. -1 is "<noninit>"; the top two bits tag
// the device's built-in vectors (01), matrices (10) and textures (11), whose low 30 bits index the
// built-in tables (BuiltinShaderParams.h); every other name is a plain index into the registry's
// name array, "" always 0. Any thread: lookups share the registry's ReadWriteSpinLock, new names
// take it exclusively. Lives beside the device, which takes names in sheets and parameters.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>

struct FastPropertyName
{
    enum : uint32_t
    {
        kTagMask = 0xC0000000u,
        kBuiltinVectorTag = 0x40000000u,
        kBuiltinMatrixTag = 0x80000000u,
        kBuiltinTextureTag = 0xC0000000u,
        kIndexMask = 0x3FFFFFFFu,
    };

    int32_t index = -1;

    FastPropertyName() = default;
    constexpr explicit FastPropertyName(int32_t handle) : index(handle) {}
    explicit FastPropertyName(const char* name) { Init(name); }

    // Resolves the name into this handle (callers start from -1). Before the registry exists
    // (static construction) the request is queued and resolved when the registry starts.
    void Init(const char* name);
    // The handle of a name.
    static FastPropertyName IndexOf(const char* name);
    // "<noninit>" for -1 and for handles no table or registry entry covers.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (static_cast<uint32_t>(index) & kTagMask) != 0; }
    bool IsBuiltinVector() const { return (static_cast<uint32_t>(index) & kTagMask) == kBuiltinVectorTag; }
    bool IsBuiltinMatrix() const { return (static_cast<uint32_t>(index) & kTagMask) == kBuiltinMatrixTag; }
    bool IsBuiltinTexture() const { return index != -1 && (static_cast<uint32_t>(index) & kTagMask) == kBuiltinTextureTag; }
    int32_t BuiltinIndex() const { return static_cast<int32_t>(static_cast<uint32_t>(index) & kIndexMask); }

    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator!=(const FastPropertyName& o) const { return index != o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }

    // Stored as a structure with one string field "name".
    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        core::string text(GetName());
        transfer.Transfer(text, "name");
        if (transfer.IsReading())
        {
            index = -1;
            Init(text.c_str());
        }
    }
};

// CRC-32 (zlib's) of the text without its terminator, masked to 28 bits.
uint32_t ComputePropertyNameHash(const char* text);
// The handle of the last registered name (in byte order) with that hash; -1 when none has it.
FastPropertyName FindPropertyNameByHash(uint32_t hash);

// The registry's start-up (resolves every queued handle; also run on the first use after the
// memory manager is active) and shutdown (frees the names and the device's built-in tables).
void InitializePropertyNameRegistry();
void CleanupPropertyNameRegistry();
// Number of plain names registered (the name array's size); 0 without a registry.
int32_t GetPropertyNameCount();
