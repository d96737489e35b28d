// Vertex formats: every distinct channel layout interned once (MeshVertexFormatManager) as a
// VertexFormat that caches the device declarations its draws ask for, the layouts declared at
// static initialisation (StaticVertexFormat), the default streams that stand in for channels a
// shader needs and a mesh lacks, and MeshBuffers, what one draw binds. Interning runs on the
// main thread (and render jobs, under the manager's lock); declaration look-ups on any thread
// that draws, under each format's lock.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/PlayerLoop/LabelledStlAllocator.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class GfxDevice;
class VertexDeclaration;

// What one draw binds: the index buffer, up to four vertex streams and their declaration.
struct MeshBuffers
{
    enum { kMaxStreams = 4 };
    GfxBuffer* indexBuffer = nullptr;
    int streamCount = 0;
    VertexStreamBinding streams[kMaxStreams];
    VertexDeclaration* vertexDeclaration = nullptr;

    void Clear() { *this = MeshBuffers(); }
};

class VertexFormat
{
public:
    // A format for the given layout; useExecutingDevice marks the device's own formats, whose
    // declarations come from the executing (render-thread) device.
    VertexFormat(uint32_t identifier, const ChannelInfo channels[kShaderChannelCount], bool useExecutingDevice = false);
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    uint32_t GetIdentifier() const { return m_Identifier; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const ChannelInfo* GetChannels() const { return m_Layout.channels; }
    const VertexLayoutKey& GetLayout() const { return m_Layout; }
    bool UsesExecutingDevice() const { return m_UseExecutingDevice; }
    // 1 + the highest stream among the present channels; 1 without channels.
    uint32_t GetStreamCount() const;

    // The declaration that binds the requested channels, with another format's streams after
    // this one's (additional, or null) and the float layout of the default normal and tangent
    // streams when floatDefaults. Asks the main device (the executing one for the device's own
    // formats), or the given device.
    VertexDeclaration* GetVertexDeclaration(uint32_t channelMask, const VertexFormat* additional = nullptr, bool floatDefaults = false) const;
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t channelMask, const VertexFormat* additional = nullptr,
                                            bool floatDefaults = false) const;
    // The layout a declaration is made from (requested channels already restricted).
    void BuildDeclarationLayout(uint32_t requested, const VertexFormat* additional, bool floatDefaults, uint32_t requiredMask,
                                VertexLayoutKey& out) const;
    // The cache key of a request.
    uint64_t MakeDeclarationKey(uint32_t channelMask, const VertexFormat* additional, bool floatDefaults, uint32_t requiredMask) const;
    // Forgets the declarations a device made (it is going away).
    void ForgetDevice(const GfxDevice* device);
    size_t GetCachedDeclarationCount() const;

private:
    struct Declaration
    {
        uint64_t key;
        const GfxDevice* device;
        VertexDeclaration* declaration;
    };
    // Makes found the one the next look-up tries first (under the lock).
    void RememberFound(const Declaration& found) const;

    uint32_t m_Identifier;
    uint32_t m_ChannelMask = 0;
    VertexLayoutKey m_Layout;
    bool m_UseExecutingDevice;
    // Sorted by key; render jobs look up and insert at the same time.
    mutable std::mutex m_Mutex;
    mutable std::vector<Declaration> m_Declarations;
    // The declaration the last look-up found, read without the lock: a frame's draws of one
    // mesh ask for the same one again and again. Each record is made once per (key, device)
    // under the lock and never changes; a forgotten device's records are retired, not freed,
    // since a thread may still be reading one (they go with the format).
    mutable std::atomic<const Declaration*> m_LastFound{ nullptr };
    mutable std::vector<std::unique_ptr<Declaration>> m_FoundRecords;
    mutable std::vector<std::unique_ptr<Declaration>> m_RetiredRecords;
};

// The process-wide registry of layouts ("Managers" / "MeshVertexFormatManager"). Formats live
// until shutdown; their addresses stay stable.
class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager() = default;
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    // The interned format of the layout, made (with the next identifier, the first being 1)
    // when missing.
    VertexFormat* GetVertexFormat(const ChannelInfo channels[kShaderChannelCount]);
    void ForgetDevice(const GfxDevice* device);
    size_t GetFormatCount() const;

private:
    struct LayoutLess
    {
        bool operator()(const VertexLayoutKey& a, const VertexLayoutKey& b) const { return a < b; }
    };
    typedef std::pair<const VertexLayoutKey, VertexFormat> FormatEntry;
    mutable std::mutex m_Mutex;
    // Formats live in their nodes, which never move: the pointers handed out stay valid until the
    // manager goes.
    std::map<VertexLayoutKey, VertexFormat, LayoutLess, LabelledStlAllocator<FormatEntry, kMemGeometry>> m_Formats;
    uint32_t m_LastIdentifier = 0;

public:
    ~MeshVertexFormatManager();
};

MeshVertexFormatManager& GetMeshVertexFormatManager();
// Called by every device as it goes away (the manager may be gone already at shutdown).
void ForgetVertexDeclarationsOfDevice(const GfxDevice* device);

// A layout a translation unit declares at static initialisation: one packed stream 0 of the
// mask's channels in their default formats, made into its format by the engine's graphics
// start-up (right after the built-in resources load). A program that draws without that
// start-up (a test, a tool) has the format made at its first use instead.
class StaticVertexFormat
{
public:
    explicit StaticVertexFormat(uint32_t channelMask);
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    VertexFormat* GetVertexFormat() const;
    // Whether the format has been made (by ResolveStaticVertexFormats or a first use).
    bool IsResolved() const { return m_Format.load(std::memory_order_acquire) != nullptr; }

private:
    friend void ResolveStaticVertexFormats();
    VertexFormat* Resolve() const;
    uint32_t m_ChannelMask;
    // Interned by the format manager, so two threads making it at once store the same pointer.
    mutable std::atomic<VertexFormat*> m_Format{ nullptr };
    StaticVertexFormat* m_Next = nullptr;
};
// Makes every StaticVertexFormat's format, in construction order (the graphics start-up's step).
void ResolveStaticVertexFormats();

// Appends the device's default vertex streams for the channels that are requested, missing from
// present and always fed by the device; each kind of default stream once. False, with an error,
// when that would need a fifth stream (the draw is then skipped).
bool AddDefaultVertexStreams(GfxDevice& device, MeshBuffers& buffers, uint32_t vertexCount, uint32_t requested, uint32_t present);
