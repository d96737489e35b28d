/*
 * BakeContentGI turns a list of quads into three outputs that have to agree: the scene mapping in
 * the lightmap settings, the data files in the GI folder, and the positions and set of the light
 * probes. One loop gives quad i the system i, the renderer entry i, the atlas column i and the
 * probe i, so the index ties everything together. Hashes made from the quad's name link the
 * mapping to the files, so names must differ between quads. The probe data is filled after the
 * loop, from the same records that went to the probe-set file.
 */
#include "Tools/ContentBuilder/ContentGI.h"

#include "Tools/ContentBuilder/ContentText.h"

#include "Runtime/Geometry/Hash.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIBakedData.h"
#include "Runtime/GI/Enlighten/Hash128Containers.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/LightmapSettings.h"

#include <cstring>

using contenttext::Fail;

// The header declares both constants extern; without that declaration in sight, const at namespace
// scope would give them internal linkage.
const Hash128 kContentGIAtlasHash(0x6174'6C61'7330'0001ull, 0x436F'6E74'656E'7447ull);
const Hash128 kContentGIProbeSetHash(0x7072'6F62'6573'0001ull, 0x436F'6E74'656E'7447ull);

namespace contentgi_detail
{
// The salt seeds the hash, so one quad name gives a different value for each purpose. The same
// name and salt give the same value on every bake, which lets a reader find the files again from
// the name alone.
Hash128 NameHash(const std::string& name, uint64_t salt)
{
    Hash128 h(salt, 0);
    SpookyHash128(name.data(), name.size(), h);
    return h;
}
} // namespace contentgi_detail

using namespace contentgi_detail;

int32_t GetContentGIAtlasSize(size_t quadCount)
{
    // Systems side by side in one row, the atlas the next power of two that holds them.
    int32_t size = kContentGISystemSide;
    // Counts the systems that fit in one row. One quad keeps size 8, two give 16, and three give
    // 32, because 16 / 8 = 2 is still too few. Zero quads also give 8.
    while (static_cast<size_t>(size / kContentGISystemSide) < quadCount)
        size *= 2;
    return size;
}

Hash128 GetContentGISystemHash(const std::string& quadName) { return NameHash(quadName, 0x5359'5354'454D'0001ull); }
Hash128 GetContentGIInputHash(const std::string& quadName) { return NameHash(quadName, 0x494E'5055'5453'0001ull); }

bool BakeContentGI(const std::vector<ContentGIQuad>& quads, const std::string& dataFolder, const std::string& scenePath, LightmapSettings& settings,
                   LightProbes& probes, std::string* error)
{
    // With no quads this succeeds without touching the settings, the probes or the disk.
    if (quads.empty())
        return true;
    const core::string folder =
        JoinPath(std::string_view(dataFolder.data(), dataFolder.size()), MakeSceneGIFolder(core::string(scenePath.c_str())).view());
    if (!CreateDirectoryRecursive(folder))
        return Fail(error, std::string("cannot create the GI folder ") + folder.c_str());

    const int32_t atlasSize = GetContentGIAtlasSize(quads.size());
    EnlightenSceneMapping& mapping = settings.GetSceneMapping();
    // Drops the mapping of an earlier bake, since the loop below only appends and relies on
    // indices starting at 0.
    mapping.Clear();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = atlasSize;
    atlas.atlasHash = kContentGIAtlasHash;
    atlas.firstSystemId = 0;
    mapping.m_SystemAtlases.push_back(atlas);

    LightProbeData& probeData = probes.GetDataForWrite();
    GIProbeSetBakeInput probeSet;
    probeSet.probeSetHash = kContentGIProbeSetHash;
    probeSet.guid = ToGeoGuid(kContentGIProbeSetHash);

    for (size_t i = 0; i < quads.size(); ++i)
    {
        const ContentGIQuad& quad = quads[i];
        // Checked before this quad adds anything, though earlier quads have already changed the
        // mapping, their renderers and the folder when this returns false.
        if (quad.renderer == nullptr)
            return Fail(error, "the GI quad " + quad.name + " has no renderer");
        const int32_t offsetX = static_cast<int32_t>(i) * kContentGISystemSide;

        EnlightenRendererInformation renderer;
        renderer.renderer = PPtr<Object>(quad.renderer);
        // Index into m_Systems, as rendererIndex below is an index into m_Renderers. Both hold
        // only because each pass appends exactly one entry to each list.
        renderer.systemId = static_cast<int32_t>(i);
        renderer.instanceHash = NameHash(quad.name, 0x494E'5354'414E'0001ull);
        mapping.m_Renderers.push_back(renderer);
        EnlightenSystemInformation system;
        system.rendererIndex = static_cast<uint32_t>(i);
        system.rendererSize = 1;
        system.atlasIndex = 0;
        system.atlasOffsetX = offsetX;
        system.atlasOffsetY = 0;
        system.inputSystemHash = GetContentGIInputHash(quad.name);
        system.radiositySystemHash = GetContentGISystemHash(quad.name);
        mapping.m_Systems.push_back(system);

        // The renderer samples its rectangle of the atlas, realtime lightmap 0.
        const float side = static_cast<float>(kContentGISystemSide) / static_cast<float>(atlasSize);
        // The second argument 1 selects the realtime lightmap slot. With two quads the atlas side
        // is 16, so the scale is 0.5 and the offsets are 0 and 0.5.
        quad.renderer->SetLightmapIndex(0, 1);
        quad.renderer->SetLightmapScaleOffset(1, Vector4f(side, side, static_cast<float>(offsetX) / static_cast<float>(atlasSize), 0.0f));

        GISystemBakeInput input;
        // The radiosity hash is what the files are looked up by, while the input hash is stored
        // inside as the guid; both must match the mapping entry above.
        input.systemHash = system.radiositySystemHash;
        input.guid = ToGeoGuid(system.inputSystemHash);
        input.outputWidth = input.outputHeight = kContentGISystemSide;
        input.albedoWidth = input.albedoHeight = kContentGISystemSide;
        input.materialIds.push_back(NameHash(quad.name, 0x4D41'5445'5249'0001ull));
        // All 64 points share the quad's position and differ only in their texel, so points and
        // rgbx each end up with one entry per output texel.
        for (int32_t t = 0; t < kContentGISystemSide * kContentGISystemSide; ++t)
        {
            Enlighten::InputPoint point{};
            point.m_Position[0] = quad.position[0];
            point.m_Position[1] = quad.position[1];
            point.m_Position[2] = quad.position[2];
            point.m_Position[3] = 1.0f;
            point.m_Normal[2] = -1.0f; // towards the camera
            point.m_Texel = static_cast<uint32_t>(t);
            input.points.push_back(point);
            input.rgbx.push_back(0xFF000000u | (static_cast<uint32_t>(i + 1) * 0x404040u));
        }
        if (!WriteGISystemFiles(folder, input))
            return Fail(error, "cannot write the GI files of " + quad.name);

        // Its probe stands half a unit in front of it.
        ProbePositionRecord record{ { quad.position[0], quad.position[1], quad.position[2] - 0.5f, 1.0f } };
        probeSet.positions.push_back(record);
    }
    mapping.m_Probesets.push_back(kContentGIProbeSetHash);
    // Runs after the loop because the lookup is built from the finished renderer list.
    mapping.RebuildRendererLookup();
    if (!WriteGIProbeSetFiles(folder, probeSet))
        return Fail(error, "cannot write the GI probe-set files");

    probeData = LightProbeData();
    for (const ProbePositionRecord& record : probeSet.positions)
        probeData.m_Positions.push_back(Vector3f(record.m_Values[0], record.m_Values[1], record.m_Values[2]));
    ProbeSetIndex set;
    set.m_Hash = kContentGIProbeSetHash;
    set.m_Offset = 0;
    set.m_Size = static_cast<int32_t>(probeSet.positions.size());
    probeData.m_ProbeSets.push_back(set);
    ProbeSetMapEntry entry;
    entry.first = kContentGIProbeSetHash;
    // Index of the set in m_ProbeSets, where it is the only entry.
    entry.second = 0;
    probeData.m_NonTetrahedralizedProbeSetIndexMap.push_back(entry);
    // Coefficients and occlusion need one element per position before CheckAndRepair looks at the
    // arrays together.
    probes.GetBakedCoefficientsForWrite().resize_initialized(probeData.m_Positions.size(), SphericalHarmonicsL2());
    probes.GetBakedLightOcclusionForWrite().resize_initialized(probeData.m_Positions.size(), LightProbeOcclusion());
    if (!probes.CheckAndRepair())
        return Fail(error, "the GI light probes do not check");
    settings.SetLightProbesID(probes.GetInstanceID());

    GISettings& gi = settings.GetGISettingsForWrite();
    gi.m_EnableRealtimeLightmaps = true;
    gi.m_EnvironmentLightingMode = 0;
    return true;
}
