/*
 * Replays recorded command bytes with fresh shader values. Each patch names a place in the bytes
 * and a source, either the built-in block or a property sheet. The values are copied straight into
 * the bytes by ApplyPatchValues, or sent through a command stream by WritePatchValues and put in
 * place by ReadPatchValues. The stream carries no sizes or tags for them, so both ends must walk
 * equal patch tables in the same order and with the same record sizes.
 */
#include "Runtime/GfxDevice/ThreadedDisplayList.h"

#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include <algorithm>
#include <cstring>

namespace threadeddisplaylist_detail
{
// The built-in block is laid out as all vectors (16 bytes each), then all matrices (64 bytes
// each), then the texture entries.
constexpr size_t kVectorBlock = kBuiltinVectorCount * 16;
constexpr size_t kMatrixBlock = kBuiltinMatrixCount * 64;
constexpr size_t kTextureEntrySize = sizeof(BuiltinTextureEntry);

// The top two bits of a name ID tell a built-in from a sheet property. -1 has both bits set, so it
// has to be excluded by itself.
bool IsBuiltin(int32_t nameID) { return nameID != -1 && (static_cast<uint32_t>(nameID) & 0xC0000000u) != 0; }
uint32_t BuiltinTag(int32_t nameID) { return static_cast<uint32_t>(nameID) >> 30; }
uint32_t BuiltinIndex(int32_t nameID) { return static_cast<uint32_t>(nameID) & 0x3FFFFFFFu; }

// Where a built-in's values start inside the built-in block (vectors, matrices, textures).
size_t BuiltinOffset(int32_t nameID)
{
    const uint32_t index = BuiltinIndex(nameID);
    // For example, 0x40000005 has tag 1 and index 5, giving byte 80; 0x80000002 has tag 2 and
    // index 2, giving kVectorBlock + 128.
    switch (BuiltinTag(nameID))
    {
    case 1: return static_cast<size_t>(index) * 16;
    case 2: return kVectorBlock + static_cast<size_t>(index) * 64;
    default: return kVectorBlock + kMatrixBlock + static_cast<size_t>(index) * kTextureEntrySize;
    }
}

const uint8_t* BuiltinBytes(const BuiltinShaderParamValues& builtins) { return reinterpret_cast<const uint8_t*>(&builtins); }

// Gives the elements from index from up to count a default, so a value that is missing or too
// short never leaves stale bytes behind: zero, or the identity for a matrix.
void FillRest(uint8_t* destination, DisplayListPatchKind kind, int from, int count)
{
    const uint32_t element = DisplayListPatchElementSize(kind);
    for (int i = from; i < count; ++i)
    {
        uint8_t* slot = destination + static_cast<size_t>(i) * element;
        std::memset(slot, 0, element);
        if (kind == kPatchMatrix)
        {
            float* m = reinterpret_cast<float*>(slot);
            m[0] = m[5] = m[10] = m[15] = 1.0f;
        }
    }
}
} // namespace threadeddisplaylist_detail

using namespace threadeddisplaylist_detail;

void DisplayListPatchTables::Add(DisplayListPatchKind kind, const DisplayListPatch& patch)
{
    patches[kind].push_back(patch);
    // Totals count elements, not patches. BlockBytes sizes the stream block from them, so they
    // must stay in step with the lists.
    totals[kind] += patch.count;
}

void DisplayListPatchTables::Clear()
{
    for (int k = 0; k < kPatchKindCount; ++k)
    {
        patches[k].clear();
        totals[k] = 0;
    }
}

bool DisplayListPatchTables::Empty() const
{
    for (const auto& p : patches)
        if (!p.empty())
            return false;
    return true;
}

uint32_t DisplayListPatchElementSize(DisplayListPatchKind kind)
{
    // Indexed by kind, so the order must follow the enum. The texture size must equal
    // sizeof(DeviceTextureSlot), which FetchTexturePatch writes, because the stream position
    // advances by the size given here.
    static const uint32_t sizes[kPatchKindCount] = { 4, 16, 64, 12, 4 };
    return sizes[kind];
}

// Writes exactly count elements to destination, which must have room for them, and returns how
// many came from a real source; the rest are defaults.
int FetchPatchValue(const DisplayListPatch& patch, uint8_t* destination, DisplayListPatchKind kind, const BuiltinShaderParamValues& builtins,
                    const ShaderPropertySheet* sheet)
{
    const uint32_t element = DisplayListPatchElementSize(kind);
    const int count = patch.count;
    const int32_t nameID = patch.NameID();
    int copied = 0;
    if (IsBuiltin(nameID))
    {
        // Bounded by the block: a count running past the built-ins gets the fill below.
        const size_t start = BuiltinOffset(nameID);
        const size_t wanted = static_cast<size_t>(count) * element;
        const size_t available = start < sizeof(builtins) ? sizeof(builtins) - start : 0;
        // Rounds down to whole elements: with 16-byte elements, a count of 4 and 40 bytes left, 32
        // bytes are copied and two elements are filled.
        const size_t bytes = std::min(wanted, available - available % element);
        if (bytes > 0)
            std::memcpy(destination, BuiltinBytes(builtins) + start, bytes);
        copied = static_cast<int>(bytes / element);
    }
    else if (sheet != nullptr)
    {
        size_t offset = 0;
        int elements = 0;
        // A negative offset means the property is looked up by name in this sheet. Otherwise the
        // recorded offset and array size are used with no lookup, so they only suit a sheet laid
        // out as the recorded one was.
        if (patch.SheetOffset() < 0)
        {
            const int index = sheet->FindPropertyIndex(FastPropertyName(nameID), static_cast<PropertyValueKind>(kind));
            if (index >= 0)
            {
                offset = GetDescriptorOffset(sheet->GetDescriptor(index));
                elements = std::min<int>(sheet->GetArraySize(index), count);
            }
        }
        else
        {
            offset = static_cast<size_t>(patch.SheetOffset());
            elements = std::min<int>(patch.recordedArraySize, count);
        }
        // Never past the sheet's values.
        const size_t size = sheet->GetValueByteCount();
        // Tested first because the unsigned subtraction below would wrap. With 100 bytes, offset
        // 72 and 16-byte elements, 28 bytes remain and one element is copied.
        if (offset > size)
            elements = 0;
        else
            elements = std::min<int>(elements, static_cast<int>((size - offset) / element));
        if (elements > 0)
            std::memcpy(destination, sheet->GetValueBytes() + offset, static_cast<size_t>(elements) * element);
        copied = elements;
    }
    FillRest(destination, kind, copied, count);
    return copied;
}

// Unlike the plain values, a sheet texture is found by its recorded offset alone; a negative one
// gives a zeroed slot, as does a missing sheet or an entry that does not fit.
void FetchTexturePatch(const DisplayListPatch& patch, uint8_t* destination, const BuiltinShaderParamValues& builtins, const ShaderPropertySheet* sheet)
{
    const int32_t nameID = patch.NameID();
    const uint8_t* source = nullptr;
    if (IsBuiltin(nameID))
    {
        const size_t start = kVectorBlock + kMatrixBlock + static_cast<size_t>(BuiltinIndex(nameID)) * kTextureEntrySize;
        if (start + kTextureEntrySize <= sizeof(builtins))
            source = BuiltinBytes(builtins) + start;
    }
    else if (sheet != nullptr && patch.SheetOffset() >= 0 && static_cast<size_t>(patch.SheetOffset()) + sizeof(TextureBinding) <= sheet->GetValueByteCount())
        source = sheet->GetValueBytes() + patch.SheetOffset();
    if (source == nullptr)
    {
        std::memset(destination, 0, sizeof(DeviceTextureSlot));
        return;
    }
    TextureBinding binding;
    // Copied to a local because the source is a plain byte position with no promise of alignment.
    // A built-in entry is read as a TextureBinding too, so it must begin with one.
    std::memcpy(&binding, source, sizeof(binding));
    DeviceTextureSlot slot;
    MakeDeviceTextureSlot(binding, static_cast<int32_t>(patch.textureSelector), patch.textureSelector2, slot);
    std::memcpy(destination, &slot, sizeof(slot));
}

// Copies a 4-byte value from the sheet, searching by name when no offset was recorded. Built-ins
// are not consulted, and anything not found or out of range becomes zero.
void FetchBufferPatch(const DisplayListPatch& patch, uint8_t* destination, const ShaderPropertySheet* sheet)
{
    int offset = patch.SheetOffset();
    if (offset < 0 && sheet != nullptr)
        offset = sheet->FindBufferOffset(FastPropertyName(patch.NameID()));
    if (sheet == nullptr || offset < 0 || static_cast<size_t>(offset) + 4 > sheet->GetValueByteCount())
    {
        std::memset(destination, 0, 4);
        return;
    }
    std::memcpy(destination, sheet->GetValueBytes() + offset, 4);
}

namespace threadeddisplaylist_detail
{
uint32_t RecordBytes(DisplayListPatchKind kind, const DisplayListPatch& patch)
{
    // Textures and buffers take one element whatever their count says, while values take count
    // elements: a vector patch with count 3 is 48 bytes, a texture patch 12.
    return kind >= kPatchTexture ? DisplayListPatchElementSize(kind) : DisplayListPatchElementSize(kind) * patch.count;
}

// Must equal the sum of RecordBytes over the kind's patches. Vector patches with counts 3 and 1
// total 4 elements, so 64 bytes, which is 48 + 16.
uint64_t BlockBytes(DisplayListPatchKind kind, const DisplayListPatchTables& t)
{
    if (kind >= kPatchTexture)
        return static_cast<uint64_t>(t.patches[kind].size()) * DisplayListPatchElementSize(kind);
    return t.totals[kind] * DisplayListPatchElementSize(kind);
}

void FetchOne(DisplayListPatchKind kind, const DisplayListPatch& p, uint8_t* destination, const BuiltinShaderParamValues& builtins,
              const ShaderPropertySheet* sheet)
{
    if (kind == kPatchTexture)
        FetchTexturePatch(p, destination, builtins, sheet);
    else if (kind == kPatchBuffer)
        FetchBufferPatch(p, destination, sheet);
    else
        FetchPatchValue(p, destination, kind, builtins, sheet);
}
} // namespace threadeddisplaylist_detail

// The recorded bytes are copied, so patching changes this object's own copy and not the caller's
// buffer.
DisplayListPatches::DisplayListPatches(const void* bytes, size_t size, const DisplayListPatchTables& tables)
    : m_Data(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size), m_Tables(tables)
{
}

// Subtracting from the size, rather than adding to the offset, keeps a huge offset or length from
// wrapping past the check.
uint8_t* DisplayListPatches::Target(const DisplayListPatch& patch, size_t bytes)
{
    // A patch outside the recorded bytes is never written.
    if (patch.offset > m_Data.size() || bytes > m_Data.size() - patch.offset)
        return nullptr;
    return m_Data.data() + patch.offset;
}

void DisplayListPatches::WritePatchValues(GfxCommandWriter& writer, const BuiltinShaderParamValues& builtins, const ShaderPropertySheet* sheet) const
{
    for (int k = 0; k < kPatchKindCount; ++k)
    {
        const auto kind = static_cast<DisplayListPatchKind>(k);
        // ReadPatchValues skips empty kinds in the same way, so nothing is reserved for them at
        // either end.
        if (m_Tables.patches[k].empty())
            continue;
        const uint64_t block = BlockBytes(kind, m_Tables);
        // One reservation covers the whole kind, packed with alignment 1; each record then starts
        // where the one before it ended.
        uint8_t* out = static_cast<uint8_t*>(writer.Stream().WriteReserve(static_cast<uint32_t>(block), 1));
        if (out == nullptr)
            continue;
        for (const DisplayListPatch& p : m_Tables.patches[k])
        {
            FetchOne(kind, p, out, builtins, sheet);
            out += RecordBytes(kind, p);
        }
    }
}

void DisplayListPatches::ApplyPatchValues(const BuiltinShaderParamValues& builtins, const ShaderPropertySheet* sheet)
{
    // Values are fetched into this scratch buffer first, because the fetch functions write a full
    // record and know nothing of the bounds that Target checks.
    std::vector<uint8_t> value;
    for (int k = 0; k < kPatchKindCount; ++k)
    {
        const auto kind = static_cast<DisplayListPatchKind>(k);
        for (const DisplayListPatch& p : m_Tables.patches[k])
        {
            const uint32_t bytes = RecordBytes(kind, p);
            value.resize(bytes);
            FetchOne(kind, p, value.data(), builtins, sheet);
            if (uint8_t* target = Target(p, bytes))
                std::memcpy(target, value.data(), bytes);
        }
    }
}

void DisplayListPatches::ReadPatchValues(GfxCommandReader& reader)
{
    for (int k = 0; k < kPatchKindCount; ++k)
    {
        const auto kind = static_cast<DisplayListPatchKind>(k);
        if (m_Tables.patches[k].empty())
            continue;
        const uint64_t block = BlockBytes(kind, m_Tables);
        const uint8_t* in = static_cast<const uint8_t*>(reader.Stream().ReadReserve(static_cast<uint32_t>(block), 1));
        if (in == nullptr)
            continue;
        for (const DisplayListPatch& p : m_Tables.patches[k])
        {
            const uint32_t bytes = RecordBytes(kind, p);
            // A patch with no valid target is not written, but its bytes are still stepped over so
            // that the following patches read their own values.
            if (uint8_t* target = Target(p, bytes))
                std::memcpy(target, in, bytes);
            in += bytes;
        }
    }
}

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient* client, const void* bytes, size_t size, const DisplayListPatchTables& tables)
    : m_Patches(bytes, size, tables), m_Client(client)
{
}

void ThreadedDisplayList::Call(const ShaderPropertySheet* sheet)
{
    // Without a client the call does nothing.
    if (m_Client != nullptr)
        m_Client->CallDisplayList(*this, sheet);
}
