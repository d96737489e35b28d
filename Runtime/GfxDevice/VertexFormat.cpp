/*
 * Turns a mesh's channel layout into the device declaration a draw binds. The manager interns each
 * layout once and gives its format an identifier; the format then reduces a draw's request to a
 * 64-bit key, searches its known declarations by key and device, and asks the device only on a
 * miss. Channels the mesh lacks come from a lower texture coordinate or from the device's default
 * streams, which AddDefaultVertexStreams appends to the draw's buffers. Interned formats can
 * outlive a device, so a device going away must be forgotten here.
 */
#include "Runtime/GfxDevice/VertexFormat.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

namespace vertexformat_detail
{
StaticLazyGlobal<MeshVertexFormatManager> s_Manager(kMemGeometry, 16, "MeshVertexFormatManager", "Managers", kStaticLazyGlobalDeferred);
// Plain pointers with constant initial values are null before any static constructor runs, so
// StaticVertexFormat objects in other translation units can link themselves in whatever the order
// of initialisation.
StaticVertexFormat* s_StaticFormats = nullptr;
StaticVertexFormat* s_LastStaticFormat = nullptr;

bool IsTexCoordChannel(int c)
{
    return c >= kShaderChannelTexCoord0 && c <= kShaderChannelTexCoord3;
}

uint32_t RequiredChannelMask()
{
    return GetGraphicsCapabilities().defaultChannelMask;
}

GfxDevice* DeviceFor(const VertexFormat& format)
{
    return format.UsesExecutingDevice() ? GetExecutingGfxDevice() : GetMainGfxDevice();
}
} // namespace vertexformat_detail

using namespace vertexformat_detail;

// ---- VertexFormat ---------------------------------------------------------------------------------

VertexFormat::VertexFormat(uint32_t identifier, const ChannelInfo channels[kShaderChannelCount], bool useExecutingDevice)
    : m_Identifier(identifier), m_UseExecutingDevice(useExecutingDevice)
{
    std::memcpy(m_Layout.channels, channels, sizeof(m_Layout.channels));
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (channels[i].dimension != 0)
            m_ChannelMask |= 1u << i;
}

uint32_t VertexFormat::GetStreamCount() const
{
    uint32_t count = 1;
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= m_ChannelMask; ++i)
        if (m_Layout.channels[i].dimension != 0)
            count = std::max<uint32_t>(count, m_Layout.channels[i].stream + 1u);
    return count;
}

// Bits 0 to 7 hold the restricted channels, bit 24 the float defaults, bits 32 and up the
// additional format's identifier. A channel that is neither in this format, nor required, nor a
// texture coordinate is dropped: with format mask 0x01 and required mask 0x04, requests 0x01 and
// 0x03 both give 0x01 and share an entry. This format's own identifier is left out because the
// cache belongs to one format.
uint64_t VertexFormat::MakeDeclarationKey(uint32_t channelMask, const VertexFormat* additional, bool floatDefaults, uint32_t requiredMask) const
{
    // Texture coordinates stay requestable: a missing one is served by a lower one.
    const uint32_t restricted = channelMask & (m_ChannelMask | requiredMask | kShaderChannelsTexCoords);
    uint64_t key = restricted | (uint64_t(floatDefaults ? 1 : 0) << 24);
    if (additional != nullptr)
        key |= uint64_t(additional->GetIdentifier()) << 32;
    return key;
}

// Gives each requested channel the first source that has it: the additional format, this format, a
// lower texture coordinate, then a default stream if the device requires the channel. One with no
// source keeps dimension 0, which means absent. Streams are numbered in this order: own,
// additional, defaults.
void VertexFormat::BuildDeclarationLayout(uint32_t requested, const VertexFormat* additional, bool floatDefaults, uint32_t requiredMask,
                                          VertexLayoutKey& out) const
{
    uint32_t nextStream = GetStreamCount();
    ChannelInfo extra[kShaderChannelCount] = {};
    if (additional != nullptr)
    {
        std::memcpy(extra, additional->GetChannels(), sizeof(extra));
        for (ChannelInfo& c : extra)
            if (c.dimension != 0)
                c.stream = static_cast<uint8_t>(c.stream + nextStream);
        nextStream += additional->GetStreamCount();
    }
    std::memset(&out, 0, sizeof(out));
    // One stream number per kind of default data, taken when a channel first needs it: slot 1 for
    // normal and tangent as bytes, slot 2 for both as floats, slot 0 for the rest. For an empty
    // format and request 0x86, all required, the normal gets stream 1, the colour stream 2, and
    // the tangent shares stream 1.
    int defaultSlots[3] = { -1, -1, -1 };
    const ChannelInfo* lastTexCoord = nullptr;
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= requested; ++i)
    {
        const uint32_t bit = 1u << i;
        const ChannelInfo* source = &m_Layout.channels[i];
        if (additional != nullptr && extra[i].dimension != 0)
            source = &extra[i];
        // Noted before the request is tested, so a coordinate nobody asked for can still serve: a
        // format with coordinates 0 and 1, asked for coordinate 3, gives coordinate 1's entry.
        if (IsTexCoordChannel(i) && source->dimension != 0)
            lastTexCoord = source;
        if ((requested & bit) == 0)
            continue;
        if (source->dimension != 0)
            out.channels[i] = *source;
        else if (IsTexCoordChannel(i) && lastTexCoord != nullptr)
            out.channels[i] = *lastTexCoord; // a shader reading a missing coordinate reads the last one present
        else if (requiredMask & bit)
        {
            const bool normalOrTangent = i == kShaderChannelNormal || i == kShaderChannelTangent;
            const int slot = normalOrTangent ? (floatDefaults ? 2 : 1) : 0;
            if (defaultSlots[slot] < 0)
                defaultSlots[slot] = static_cast<int>(nextStream++);
            // Offset 4 suits a byte tangent, which follows the four-byte normal, and stays for
            // position and texture coordinates. A float normal takes 12 bytes, so the float
            // tangent starts at 12.
            ChannelInfo c{ static_cast<uint8_t>(defaultSlots[slot]), 4, kChannelFormatUNorm8, 4 };
            if (i == kShaderChannelNormal)
            {
                c.offset = 0;
                if (floatDefaults)
                {
                    c.format = kChannelFormatFloat;
                    c.dimension = 3;
                }
            }
            else if (i == kShaderChannelColor)
                c.offset = 0;
            else if (i == kShaderChannelTangent && floatDefaults)
            {
                c.offset = 12;
                c.format = kChannelFormatFloat;
            }
            out.channels[i] = c;
        }
    }
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(uint32_t channelMask, const VertexFormat* additional, bool floatDefaults) const
{
    GfxDevice* device = DeviceFor(*this);
    return device != nullptr ? GetVertexDeclaration(*device, channelMask, additional, floatDefaults) : nullptr;
}

// Tries the last declaration found without a lock, then the sorted list under the lock. The device
// is called with the lock held, so its GetVertexDeclaration must not come back to this format:
// std::mutex cannot be locked twice by one thread.
VertexDeclaration* VertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t channelMask, const VertexFormat* additional,
                                                      bool floatDefaults) const
{
    const uint32_t required = RequiredChannelMask();
    const uint64_t key = MakeDeclarationKey(channelMask, additional, floatDefaults, required);
    // The acquire pairs with the release store in RememberFound, so the record's fields are
    // complete when read. The device is compared too, because two devices can have entries under
    // the same key.
    if (const Declaration* last = m_LastFound.load(std::memory_order_acquire); last != nullptr && last->key == key && last->device == &device)
        return last->declaration;
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto at = std::lower_bound(m_Declarations.begin(), m_Declarations.end(), key,
                               [](const Declaration& d, uint64_t k) { return d.key < k; });
    // A stored null (a device that made no declaration for the layout) is a hit too: the device is
    // not asked again and no second entry is made for it.
    VertexDeclaration* declaration = nullptr;
    bool found = false;
    for (auto it = at; it != m_Declarations.end() && it->key == key; ++it)
        if (it->device == &device)
        {
            declaration = it->declaration;
            found = true;
            break;
        }
    if (!found)
    {
        VertexLayoutKey layout;
        BuildDeclarationLayout(static_cast<uint32_t>(key & 0xFF), additional, floatDefaults, required, layout);
        declaration = device.GetVertexDeclaration(layout);
        m_Declarations.insert(at, Declaration{ key, &device, declaration });
    }
    RememberFound(Declaration{ key, &device, declaration });
    return declaration;
}

// The caller holds m_Mutex. Existing records are searched first, so two requests in turn switch
// m_LastFound between two records instead of adding one at each look-up.
void VertexFormat::RememberFound(const Declaration& found) const
{
    const Declaration* record = nullptr;
    for (const std::unique_ptr<Declaration>& r : m_FoundRecords)
        if (r->key == found.key && r->device == found.device && r->declaration == found.declaration)
        {
            record = r.get();
            break;
        }
    if (record == nullptr)
    {
        m_FoundRecords.push_back(std::make_unique<Declaration>(found));
        record = m_FoundRecords.back().get();
    }
    m_LastFound.store(record, std::memory_order_release);
}

void VertexFormat::ForgetDevice(const GfxDevice* device)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Declarations.erase(std::remove_if(m_Declarations.begin(), m_Declarations.end(), [device](const Declaration& d) { return d.device == device; }),
                         m_Declarations.end());
    // A device made later at the same address must not find this one's declarations.
    if (const Declaration* last = m_LastFound.load(std::memory_order_relaxed); last != nullptr && last->device == device)
        m_LastFound.store(nullptr, std::memory_order_release);
    for (std::unique_ptr<Declaration>& r : m_FoundRecords)
        if (r->device == device)
            m_RetiredRecords.push_back(std::move(r));
    m_FoundRecords.erase(std::remove(m_FoundRecords.begin(), m_FoundRecords.end(), nullptr), m_FoundRecords.end());
}

size_t VertexFormat::GetCachedDeclarationCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Declarations.size();
}

// ---- MeshVertexFormatManager -------------------------------------------------------------------------

MeshVertexFormatManager::~MeshVertexFormatManager() = default;

VertexFormat* MeshVertexFormatManager::GetVertexFormat(const ChannelInfo channels[kShaderChannelCount])
{
    VertexLayoutKey key;
    std::memcpy(key.channels, channels, sizeof(key.channels));
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto found = m_Formats.find(key);
    if (found != m_Formats.end())
        return &found->second;
    // try_emplace builds the format inside its map node, as a VertexFormat can be neither copied
    // nor moved. Identifiers given here start at 1, so 0 in the upper half of a declaration key
    // means no additional format.
    return &m_Formats.try_emplace(key, ++m_LastIdentifier, channels).first->second;
}

// Takes the manager's lock and then each format's. Code holding a format's lock must not call the
// manager, or the two orders could deadlock.
void MeshVertexFormatManager::ForgetDevice(const GfxDevice* device)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto& entry : m_Formats)
        entry.second.ForgetDevice(device);
}

size_t MeshVertexFormatManager::GetFormatCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Formats.size();
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    return s_Manager.Get();
}

void ForgetVertexDeclarationsOfDevice(const GfxDevice* device)
{
    if (s_Manager.IsCreated())
        s_Manager->ForgetDevice(device);
}

// ---- Static formats --------------------------------------------------------------------------------

StaticVertexFormat::StaticVertexFormat(uint32_t channelMask) : m_ChannelMask(channelMask)
{
    // Appends at the tail, which gives ResolveStaticVertexFormats its construction order. The list
    // holds bare addresses and nothing unlinks them, so an object must live as long as the list
    // may be walked.
    if (s_LastStaticFormat != nullptr)
        s_LastStaticFormat->m_Next = this;
    else
        s_StaticFormats = this;
    s_LastStaticFormat = this;
}

VertexFormat* StaticVertexFormat::Resolve() const
{
    ChannelInfo channels[kShaderChannelCount];
    BuildSingleStreamChannels(m_ChannelMask, GetDefaultChannelFormats(), channels);
    VertexFormat* format = GetMeshVertexFormatManager().GetVertexFormat(channels);
    m_Format.store(format, std::memory_order_release);
    return format;
}

VertexFormat* StaticVertexFormat::GetVertexFormat() const
{
    VertexFormat* format = m_Format.load(std::memory_order_acquire);
    return format != nullptr ? format : Resolve();
}

void ResolveStaticVertexFormats()
{
    for (StaticVertexFormat* f = s_StaticFormats; f != nullptr; f = f->m_Next)
        f->Resolve();
}

// ---- Default streams ----------------------------------------------------------------------------------

bool AddDefaultVertexStreams(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requested, uint32_t present)
{
    const uint32_t required = RequiredChannelMask();
    // With request 0x87, present 0x01 and required 0x87 this is 0x86: the normal adds the second
    // kind, the colour the first, and the tangent finds its kind already added, so one stream
    // becomes three.
    const uint32_t wanted = requested & ~present & required;
    bool added[2] = { false, false };
    for (int i = 0; i < kShaderChannelCount && (1u << i) <= wanted; ++i)
    {
        if ((wanted & (1u << i)) == 0)
            continue;
        const int kind = i == kShaderChannelNormal || i == kShaderChannelTangent ? 1 : 0;
        if (added[kind])
            continue;
        // Tested for each stream to be added, so on failure those appended earlier in the loop
        // stay in buffers.
        if (buffers.streamCount >= MeshBuffers::kMaxStreams)
        {
            ErrorString("A draw needs more than four vertex streams: it is skipped");
            return false;
        }
        int stride = 0;
        GfxBuffer* buffer = device.GetDefaultVertexBuffer(kind, static_cast<int>(vertexCount), &stride);
        VertexStreamBinding& stream = buffers.streams[buffers.streamCount++];
        stream.buffer = buffer;
        stream.offset = 0;
        stream.stride = static_cast<uint32_t>(stride);
        added[kind] = true;
    }
    return true;
}
