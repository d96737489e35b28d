#include "Runtime/Terrain/TerrainDetailRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace terraindetailrenderer_detail
{
const char* const kShaderNames[TerrainDetailRenderer::kModeCount] = {
    "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
    "Hidden/TerrainEngine/Details/Vertexlit",
    "Hidden/TerrainEngine/Details/WavingDoublePass",
};

struct PropertyNames
{
    FastPropertyName cutoff{ "_Cutoff" }, mainTex{ "_MainTex" }, maxDistanceSqr{ "_maxDistanceSqr" }, cameraPosition{ "_CameraPosition" },
        waveAndDistance{ "_WaveAndDistance" }, wavingTint{ "_WavingTint" }, cameraRight{ "_CameraRight" }, cameraUp{ "_CameraUp" };
};

const PropertyNames& Names()
{
    static const PropertyNames names;
    return names;
}

// Zero for a vector too short to have a direction.
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 1e-5f ? v * (1.0f / length) : Vector3f(0, 0, 0);
}

Vector3f Cross(const Vector3f& a, const Vector3f& b) { return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }

void DestroyEntryMesh(DetailPatchMeshEntry& entry)
{
    if (entry.mesh != nullptr)
        Object::DestroyAndFree(entry.mesh);
    entry.mesh = nullptr;
}

template<class Predicate>
void EraseEntries(std::map<uint32_t, DetailPatchMeshEntry>* maps, Predicate erase)
{
    for (int mode = 0; mode < TerrainDetailRenderer::kModeCount; ++mode)
        for (auto it = maps[mode].begin(); it != maps[mode].end();)
        {
            if (!erase(it->second))
            {
                ++it;
                continue;
            }
            DestroyEntryMesh(it->second);
            it = maps[mode].erase(it);
        }
}
} // namespace terraindetailrenderer_detail

namespace tdr = terraindetailrenderer_detail;

TerrainDetailRenderer::TerrainDetailRenderer(int32_t terrainDataInstanceID, const Vector3f& terrainPosition)
    : m_TerrainData(terrainDataInstanceID), m_TerrainPosition(terrainPosition)
{
    bool missing = false;
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = FindMappedShader(tdr::kShaderNames[mode]);
        if (shader == nullptr)
        {
            shader = FindMappedShader("Diffuse");
            missing = true;
        }
        m_Materials[mode] = Material::CreateMaterial(shader, kHideAndDontSave);
        if (m_Materials[mode] != nullptr)
            m_Materials[mode]->SetFloat(tdr::Names().cutoff, 0.375f);
    }
    if (missing)
        LogMessageOnce(core::string("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings."),
            kLogModeError, 0);
}

TerrainDetailRenderer::~TerrainDetailRenderer() { Cleanup(); }

void TerrainDetailRenderer::Cleanup()
{
    for (Material*& material : m_Materials)
    {
        if (material != nullptr)
            Object::DestroyAndFree(material);
        material = nullptr;
    }
    for (auto& map : m_PatchMeshes)
        for (auto& [key, entry] : map)
        {
            tdr::DestroyEntryMesh(entry);
            entry.initialized = false;
        }
}

TerrainData* TerrainDetailRenderer::GetTerrainData() const { return PPtr<TerrainData>(m_TerrainData); }

DetailPatchMeshEntry& TerrainDetailRenderer::GetPatchMesh(int32_t x, int32_t y, int mode, float density)
{
    TerrainData* data = GetTerrainData();
    const uint32_t n = data != nullptr ? uint32_t(data->GetDetailDatabase().GetPatchCount()) : 0;
    DetailPatchMeshEntry& entry = m_PatchMeshes[mode][uint32_t(x) + uint32_t(y) * n];
    if (!entry.initialized && data != nullptr)
    {
        entry.mesh = data->GetDetailDatabase().BuildPatchMesh(x, y, m_TerrainSize, DetailDrawMode(mode), density);
        entry.empty = entry.mesh == nullptr;
        entry.x = x;
        entry.y = y;
        entry.initialized = true;
    }
    entry.lastUsedFrame = m_FrameCounter;
    return entry;
}

void TerrainDetailRenderer::RemoveDirtyPatchMeshes()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    const auto& patches = details.GetPatches();
    const int64_t n = details.GetPatchCount();
    tdr::EraseEntries(m_PatchMeshes, [&](const DetailPatchMeshEntry& entry) {
        const int64_t index = int64_t(entry.x) + int64_t(entry.y) * n;
        return index >= 0 && index < int64_t(patches.size()) && patches[size_t(index)].dirty;
    });
}

void TerrainDetailRenderer::FlushPatchMeshes()
{
    tdr::EraseEntries(m_PatchMeshes, [](const DetailPatchMeshEntry&) { return true; });
}

void TerrainDetailRenderer::Render(Camera& camera, int32_t layer, bool releaseUnused, float distance, float density)
{
    const float d = std::min(std::max(density, 0.0f), 1.0f);
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    DetailDatabase& details = data->GetDetailDatabase();
    const TimeManager* time = GetTimeManagerIfExists();
    if (IsWorldPlayingThisFrame() && time != nullptr)
        m_WaveTime += time->GetDeltaTime() * details.GetWavingGrassStrength() * 0.05f;
    ++m_FrameCounter;
    m_TerrainSize = data->GetHeightmap().GetSize();
    const int32_t N = details.GetPatchCount();
    if (N <= 0)
        return;
    if (details.ArePrototypesDirty())
        details.PreparePrototypes();
    for (Material* material : m_Materials)
        if (material != nullptr && material->HasProperty(tdr::Names().mainTex))
            material->SetTexture(tdr::Names().mainTex, details.GetAtlasTexture());

    const Transform& cameraTransform = camera.GetGameObject().GetTransform();
    const Vector3f rel = cameraTransform.GetPosition() - m_TerrainPosition;
    const Vector3f& size = m_TerrainSize;
    const auto clampPatch = [N](int64_t i) { return int32_t(std::min<int64_t>(std::max<int64_t>(i, 0), N - 1)); };
    // Sizes of 0 put the camera at an infinite patch: the window clamps to the edge.
    const auto window = [&](float offset, float extent, int32_t& lo, int32_t& hi) {
        const double centre = std::floor(double(N) * offset / extent + 0.5);
        const double radius = std::ceil(double(N) * distance / extent) + 1;
        const auto toPatch = [](double v) { return v != v ? int64_t(0) : int64_t(std::min(std::max(v, -1e9), 1e9)); };
        lo = clampPatch(toPatch(centre - radius));
        hi = clampPatch(toPatch(centre + radius));
    };
    int32_t xLo, xHi, zLo, zHi;
    window(rel.x, size.x, xLo, xHi);
    window(rel.z, size.z, zLo, zHi);

    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);
    const bool billboardUsable = m_Materials[kDetailBillboard] != nullptr && m_Materials[kDetailBillboard]->GetShader() != nullptr &&
                                 m_Materials[kDetailBillboard]->GetShader()->IsSupported();
    const float distanceSqr = distance * distance;
    const auto& patches = details.GetPatches();
    const auto visit = [&](int32_t x, int32_t z, bool inWindow) {
        const size_t index = size_t(x) + size_t(z) * size_t(N);
        if (index >= patches.size() || patches[index].numberOfObjects.empty())
            return;
        for (int k = billboardUsable ? 0 : 1; k < kModeCount; ++k)
        {
            DetailPatchMeshEntry& entry = GetPatchMesh(x, z, k, d);
            entry.visible = false;
            if (entry.mesh == nullptr || !inWindow)
                continue;
            const AABB& bounds = entry.mesh->GetBounds();
            if (PointToAABBSqrDistance(rel, bounds) > distanceSqr)
                continue;
            entry.visible = AABBInsideFrustumPlanes(AABB(bounds.m_Center + m_TerrainPosition, bounds.m_Extent), planes);
        }
    };
    if (releaseUnused)
    {
        for (int32_t z = zLo; z <= zHi; ++z)
            for (int32_t x = xLo; x <= xHi; ++x)
                visit(x, z, true);
    }
    else
    {
        for (int32_t z = 0; z < N; ++z)
            for (int32_t x = 0; x < N; ++x)
                visit(x, z, x <= xHi && z <= zHi);
    }

    // The camera's up and right in the plane facing it; a camera looking straight up or down
    // has neither.
    const Vector3f localUp = cameraTransform.InverseTransformDirection(Vector3f(0, 1, 0));
    const Vector3f U = tdr::NormalizeOrZero(cameraTransform.TransformDirection(Vector3f(localUp.x, localUp.y, 0)));
    const Vector3f B = cameraTransform.TransformDirection(Vector3f(0, 0, -1));
    const Vector3f R = tdr::NormalizeOrZero(tdr::Cross(B, U));
    const ColorRGBA& tint = details.GetWavingGrassTint();
    const float tintValue[4] = { tint.r, tint.g, tint.b, tint.a };

    Matrix4x4f world;
    world.SetTranslate(m_TerrainPosition);
    const tdr::PropertyNames& names = tdr::Names();
    ShaderPropertySheet sheet(kMemTempAlloc);
    for (int k = 0; k < kModeCount; ++k)
    {
        sheet.Clear(true);
        sheet.ReserveProperties(6);
        sheet.SetFloat(names.maxDistanceSqr, distanceSqr);
        const float cameraPosition[4] = { rel.x, rel.y, rel.z, 1.0f / distanceSqr };
        sheet.SetVector(names.cameraPosition, cameraPosition);
        const float wave[4] = { m_WaveTime, details.GetWavingGrassSpeed() * 0.4f, k == kDetailVertexLit ? 0.0f : details.GetWavingGrassAmount() * 6.0f,
            distanceSqr };
        sheet.SetVector(names.waveAndDistance, wave);
        sheet.SetVector(names.wavingTint, tintValue, kSheetGammaColor);
        const float right[4] = { R.x, R.y, R.z, 0 }, up[4] = { U.x, U.y, U.z, 0 };
        sheet.SetVector(names.cameraRight, right);
        sheet.SetVector(names.cameraUp, up);
        sheet.ComputeHash();
        const int32_t materialID = m_Materials[k] != nullptr ? m_Materials[k]->GetInstanceID() : 0;
        for (auto& [key, entry] : m_PatchMeshes[k])
        {
            if (!entry.visible || entry.mesh == nullptr)
                continue;
            MeshIntermediateRenderer* renderer =
                MeshIntermediateRenderer::Create(world, entry.mesh, materialID, layer, 0, true, 0, &camera.GetIntermediateRenderers());
            if (renderer == nullptr)
                continue;
            renderer->SetPropertyBlock(sheet);
            const uint32_t staticIndex = m_LightmapIndices & 0xFFFFu, dynamicIndex = m_LightmapIndices >> 16;
            renderer->SetLightmapIndex(staticIndex == 0xFFFFu ? -1 : int32_t(staticIndex), 0);
            renderer->SetLightmapIndex(dynamicIndex == 0xFFFFu ? -1 : int32_t(dynamicIndex), 1);
            renderer->SetLightmapScaleOffset(0, m_LightmapScaleOffset[0]);
            renderer->SetLightmapScaleOffset(1, m_LightmapScaleOffset[1]);
        }
    }
    if (releaseUnused)
        tdr::EraseEntries(m_PatchMeshes, [this](const DetailPatchMeshEntry& entry) { return entry.lastUsedFrame < m_FrameCounter; });
}
