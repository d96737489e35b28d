/*
 * Turns a small description of a realtime GI system or probe set into kit objects in memory and
 * writes each object to its own file. The build step fills the objects block by block with
 * MakeDataBlock, zeroing whatever the description does not supply. The write step hands each
 * object to a writer through an untyped pointer, then frees everything whether or not the writes
 * succeeded. A failure at any step makes the later steps do nothing, so cleanup sits in one place
 * at the end.
 */
#include "Runtime/GI/Enlighten/GIBakedData.h"

#include "Runtime/GI/Enlighten/GIDataBlocks.h"

#include <cstring>

namespace gibakeddata_detail
{
// Copies the four bytes in the machine's own byte order, so the offset needs no alignment. The
// caller guarantees that offset + 4 bytes exist behind the pointer.
void PutInt(uint8_t* header, size_t offset, int32_t value) { std::memcpy(header + offset, &value, 4); }

// A null object fails here, before a file name is made or a file written.
bool WriteObjectFile(const core::string& folder, const Hash128& hash, GIFileKind kind, GIFileWriter writer, const void* object)
{
    return object != nullptr && WriteGIFile(folder, MakeGIFileName(hash, kind, -1), writer, object);
}

// The writer callback receives a single pointer, so the raw visibility buffer and its length
// travel together in this pair.
struct VisibilityFile
{
    const void* data;
    int32_t length;
};
} // namespace gibakeddata_detail

using namespace gibakeddata_detail;

bool BuildGISystemObjects(const GISystemBakeInput& input, GISystemObjects& out)
{
    // Whatever out held before is overwritten, not freed, so the caller passes an empty or already
    // released set.
    out = GISystemObjects();
    // Widened before multiplying: 65536 x 65536 gives 4294967296 here, where 32-bit arithmetic
    // would overflow.
    const int64_t albedoTexels = static_cast<int64_t>(input.albedoWidth) * input.albedoHeight;
    const int64_t outputTexels = static_cast<int64_t>(input.outputWidth) * input.outputHeight;
    // An empty array means "use the default" and skips its size check. For a 4 x 2 albedo size,
    // texelMaterials must hold 8 entries and chartIds 32. Nothing is allocated yet, so a refusal
    // can return directly.
    if (input.outputWidth < 0 || input.outputHeight < 0 || input.albedoWidth < 0 || input.albedoHeight < 0 ||
        (!input.texelMaterials.empty() && static_cast<int64_t>(input.texelMaterials.size()) != albedoTexels) ||
        (!input.chartIds.empty() && static_cast<int64_t>(input.chartIds.size()) != albedoTexels * 4) ||
        (!input.rgbx.empty() && static_cast<int64_t>(input.rgbx.size()) != outputTexels))
        return false;

    // Input workspace: the system's identifier, then {albedo size, point count} and the points.
    out.workspace = static_cast<Enlighten::InputWorkspace*>(Geo::AlignedMalloc(sizeof(Enlighten::InputWorkspace), 16, "InputWorkspace"));
    if (out.workspace == nullptr)
        return false;
    // Leaves the optional blocks with null data and length 0, so the writer stores only their
    // headers and a release after a later failure finds no stray pointers.
    std::memset(static_cast<void*>(out.workspace), 0, sizeof(Enlighten::InputWorkspace));
    std::memcpy(out.workspace->m_Identifier, &input.guid, 16);
    const int32_t pointCount = static_cast<int32_t>(input.points.size());
    // The first 16 bytes hold three integers at offsets 0, 4 and 8; bytes 12 to 15 stay zero
    // because MakeDataBlock clears a block made without source data. The points follow at offset
    // 16.
    const size_t mainBytes = 16 + input.points.size() * sizeof(Enlighten::InputPoint);
    bool ok = MakeDataBlock(out.workspace->m_Main, nullptr, static_cast<int32_t>(mainBytes), 1, 5);
    if (ok)
    {
        uint8_t* main = static_cast<uint8_t*>(out.workspace->m_Main.m_Data);
        PutInt(main, 0, input.albedoWidth);
        PutInt(main, 4, input.albedoHeight);
        PutInt(main, 8, pointCount);
        if (pointCount != 0)
            std::memcpy(main + 16, input.points.data(), input.points.size() * sizeof(Enlighten::InputPoint));
    }

    // A size of zero or less still gets 16 bytes, so a null pointer can only mean that an earlier
    // step or this allocation failed.
    out.visibility = ok ? Geo::AlignedMalloc(static_cast<size_t>(input.visibilityBytes > 0 ? input.visibilityBytes : 16), 16, "VisibilityData") : nullptr;
    ok = ok && out.visibility != nullptr;
    if (ok)
        std::memset(out.visibility, 0, static_cast<size_t>(input.visibilityBytes > 0 ? input.visibilityBytes : 16));

    // System core: identifier, output and albedo sizes; one small main and one optional block.
    out.core = ok ? static_cast<Enlighten::RadSystemCore*>(Geo::AlignedMalloc(sizeof(Enlighten::RadSystemCore), 16, "RadSystemCore")) : nullptr;
    ok = ok && out.core != nullptr;
    if (ok)
    {
        Enlighten::InitialiseRadSystemCore(*out.core);
        std::memcpy(out.core->m_Header, &input.guid, 16);
        // The identifier fills bytes 0 to 15 of the header, so the four sizes follow at 16, 20, 24
        // and 28.
        PutInt(out.core->m_Header, 16, input.outputWidth);
        PutInt(out.core->m_Header, 20, input.outputHeight);
        PutInt(out.core->m_Header, 24, input.albedoWidth);
        PutInt(out.core->m_Header, 28, input.albedoHeight);
        // Optional block 1 is the one that ReadRadSystemCore loads for mask bit 0x4.
        ok = MakeDataBlock(out.core->m_Main, nullptr, 32, 2, 5) && MakeDataBlock(out.core->m_Optional[1], nullptr, 16, 3, 5);
    }

    // Material data: the identifiers, then each albedo texel's material.
    out.materials = ok ? static_cast<Enlighten::ClusterAlbedoWorkspaceMaterialData*>(
                             Geo::AlignedMalloc(sizeof(Enlighten::ClusterAlbedoWorkspaceMaterialData), 16, "ClusterAlbedoWorkspaceMaterialData"))
                       : nullptr;
    ok = ok && out.materials != nullptr;
    if (ok)
    {
        std::memset(static_cast<void*>(out.materials), 0, sizeof(Enlighten::ClusterAlbedoWorkspaceMaterialData));
        // 16 bytes per identifier: three materials make a 48-byte block. With no materials the
        // block stays empty, which MakeDataBlock counts as success.
        const int32_t idBytes = static_cast<int32_t>(input.materialIds.size() * 16);
        ok = MakeDataBlock(out.materials->m_Blocks[0], input.materialIds.data(), idBytes, 4, 0) &&
             MakeDataBlock(out.materials->m_Blocks[1], nullptr, static_cast<int32_t>(albedoTexels * 4), 5, 0);
        if (ok && albedoTexels != 0)
        {
            uint32_t* texels = static_cast<uint32_t*>(out.materials->m_Blocks[1].m_Data);
            // Without a per-texel table, each texel gets index 0 if there is at least one
            // material, otherwise 0xFFFFFFFF for none.
            for (int64_t i = 0; i < albedoTexels; ++i)
                texels[i] = input.texelMaterials.empty() ? (input.materialIds.empty() ? 0xFFFFFFFFu : 0u) : input.texelMaterials[static_cast<size_t>(i)];
        }
    }

    out.rgbx = ok ? Geo::GeoRGBXTexture::Create() : nullptr;
    ok = ok && out.rgbx != nullptr && out.rgbx->SetSize(input.outputWidth, input.outputHeight);
    // The size check at the top guarantees one 4-byte entry per output texel, so the copy matches
    // the size just set.
    if (ok && !input.rgbx.empty())
        std::memcpy(out.rgbx->GetData(), input.rgbx.data(), input.rgbx.size() * 4);

    // The grid is twice the albedo size in both directions, hence four ids per albedo texel: 4 x 2
    // becomes 8 x 4, or 32 ids.
    out.texelIds = ok ? CreateTexelIdGrid(input.albedoWidth * 2, input.albedoHeight * 2) : nullptr;
    ok = ok && out.texelIds != nullptr;
    if (ok && out.texelIds->m_Data != nullptr)
    {
        for (int64_t i = 0; i < albedoTexels * 4; ++i)
            out.texelIds->m_Data[i] = input.chartIds.empty() ? 0u : input.chartIds[static_cast<size_t>(i)];
    }
    // Also resets out, so after a false return the caller has nothing to free.
    if (!ok)
        ReleaseGISystemObjects(out);
    return ok;
}

// Resets the struct at the end, so a second call sees only null pointers. The texture needs its
// own null test because it is released through a member call.
void ReleaseGISystemObjects(GISystemObjects& objects)
{
    FreeInputWorkspace(objects.workspace);
    FreeVisibilityData(objects.visibility);
    FreeRadSystemCore(objects.core);
    FreeClusterAlbedoWorkspaceMaterialData(objects.materials);
    if (objects.rgbx != nullptr)
        objects.rgbx->Release();
    DestroyTexelIdGrid(objects.texelIds);
    objects = GISystemObjects();
}

bool WriteGISystemFiles(const core::string& folder, const GISystemBakeInput& input)
{
    GISystemObjects objects;
    if (!BuildGISystemObjects(input, objects))
        return false;
    const Hash128& hash = input.systemHash;
    // The stored length is clamped to 0 even though the buffer then has 16 bytes:
    // ReadVisibilityData refuses a negative length.
    const VisibilityFile visibility{ objects.visibility, input.visibilityBytes > 0 ? input.visibilityBytes : 0 };
    // The chain stops at the first failed write, and files written before it are not removed here.
    // Each lambda casts back to the type of the object passed beside it; the compiler cannot check
    // that pairing, so change both together.
    const bool ok =
        WriteObjectFile(folder, hash, kGIFileInputWorkspace,
                        [](Geo::IGeoStream& s, const void* o) { return WriteInputWorkspace(s, *static_cast<const Enlighten::InputWorkspace*>(o)); }, objects.workspace) &&
        WriteObjectFile(folder, hash, kGIFileVisibility,
                        [](Geo::IGeoStream& s, const void* o) {
                            const VisibilityFile& v = *static_cast<const VisibilityFile*>(o);
                            return WriteVisibilityData(s, v.data, v.length);
                        },
                        &visibility) &&
        WriteObjectFile(folder, hash, kGIFileRadSystemCore,
                        [](Geo::IGeoStream& s, const void* o) { return WriteRadSystemCore(s, *static_cast<const Enlighten::RadSystemCore*>(o)); }, objects.core) &&
        WriteObjectFile(folder, hash, kGIFileRGBXTexture, [](Geo::IGeoStream& s, const void* o) { return static_cast<const Geo::GeoRGBXTexture*>(o)->Save(s); },
                        objects.rgbx) &&
        WriteObjectFile(folder, hash, kGIFileTexelIds, [](Geo::IGeoStream& s, const void* o) { return WriteTexelIdGrid(s, *static_cast<const TexelIdGrid*>(o)); },
                        objects.texelIds) &&
        WriteObjectFile(folder, hash, kGIFileMaterialData,
                        [](Geo::IGeoStream& s, const void* o) {
                            return WriteClusterAlbedoWorkspaceMaterialData(s, *static_cast<const Enlighten::ClusterAlbedoWorkspaceMaterialData*>(o));
                        },
                        objects.materials);
    ReleaseGISystemObjects(objects);
    return ok;
}

// The caller owns the result and frees it with FreeRadProbeSetCore. The probe count goes right
// after the 16-byte identifier in the header.
Enlighten::RadProbeSetCore* BuildRadProbeSetCore(const Geo::GeoGuid& guid, int32_t probeCount)
{
    Enlighten::RadProbeSetCore* core =
        static_cast<Enlighten::RadProbeSetCore*>(Geo::AlignedMalloc(sizeof(Enlighten::RadProbeSetCore), alignof(Enlighten::RadProbeSetCore), "RadProbeSetCore"));
    if (core == nullptr)
        return nullptr;
    Enlighten::InitialiseRadProbeSetCore(*core);
    std::memcpy(core->m_Header, &guid, 16);
    PutInt(core->m_Header, 16, probeCount);
    // Only block 0 gets data, 16 zero bytes; the other blocks stay as the initialiser left them.
    if (!MakeDataBlock(core->m_Blocks[0], nullptr, 16, 6, 5))
    {
        FreeRadProbeSetCore(core);
        return nullptr;
    }
    return core;
}

bool WriteGIProbeSetFiles(const core::string& folder, const GIProbeSetBakeInput& input)
{
    Enlighten::RadProbeSetCore* core = BuildRadProbeSetCore(input.guid, static_cast<int32_t>(input.positions.size()));
    ProbeSetPositions* positions = CreateProbeSetPositions();
    // Both objects are requested before either is tested, so the two frees at the end cover every
    // outcome, including one null and one valid pointer.
    bool ok = core != nullptr && positions != nullptr;
    if (ok)
    {
        positions->m_Positions.assign(input.positions.begin(), input.positions.end());
        ok = WriteObjectFile(folder, input.probeSetHash, kGIFileRadProbeSetCore,
                             [](Geo::IGeoStream& s, const void* o) { return WriteRadProbeSetCore(s, *static_cast<const Enlighten::RadProbeSetCore*>(o)); }, core) &&
             WriteObjectFile(folder, input.probeSetHash, kGIFileProbePositions,
                             [](Geo::IGeoStream& s, const void* o) { return WriteProbeSetPositions(s, *static_cast<const ProbeSetPositions*>(o)); }, positions);
    }
    FreeRadProbeSetCore(core);
    DestroyProbeSetPositions(positions);
    return ok;
}
