#include "Runtime/Terrain/TreeRenderSet.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Terrain/PerlinNoise.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeCollection.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace treerenderset_detail
{
constexpr size_t kTreeLeafLimit = 500;
constexpr uint32_t kTreeNodeDisabled = 1u << 29;
constexpr float kTreePi = 3.14159265358979f;

struct TreeSheetNames
{
    FastPropertyName bend{ "_TerrainEngineBendTree" };
    FastPropertyName color{ "_TreeInstanceColor" };
    FastPropertyName scale{ "_TreeInstanceScale" };
    FastPropertyName squashNormal{ "_SquashPlaneNormal" };
    FastPropertyName squashAmount{ "_SquashAmount" };
    FastPropertyName wind{ "_Wind" };
    FastPropertyName lightDirections{ "_TerrainTreeLightDirections" };
    FastPropertyName lightColors{ "_TerrainTreeLightColors" };
};
const TreeSheetNames& TreeSheetPropertyNames()
{
    static const TreeSheetNames names;
    return names;
}

bool HasUsableTreePrototype(const TreeCollection& trees)
{
    for (const PreparedTreePrototype* prepared : trees.GetPreparedPrototypes())
        if (prepared != nullptr && prepared->kind != kTreeKindNone)
            return true;
    return false;
}

const PreparedTreePrototype* PreparedPrototypeOf(const TreeCollection& trees, const TreeInstance& instance)
{
    const auto& prepared = trees.GetPreparedPrototypes();
    return instance.index >= 0 && size_t(instance.index) < prepared.size() ? prepared[size_t(instance.index)] : nullptr;
}

bool IsMeshTree(const TreeCollection& trees, const TreeInstance& instance)
{
    const PreparedTreePrototype* prepared = PreparedPrototypeOf(trees, instance);
    return prepared != nullptr && prepared->kind == kTreeKindMesh;
}

// The instance's box: the prepared bounds scaled by its width and height at its place.
AABB TreeInstanceBox(const PreparedTreePrototype& prepared, const TreeInstance& instance, const Vector3f& world)
{
    const Vector3f s(instance.widthScale, instance.heightScale, instance.widthScale);
    return AABB(world + Scale(prepared.bounds.m_Center, s), Scale(prepared.bounds.m_Extent, s));
}

float CellHorizontalSqrDistance(const Vector3f& p, const MinMaxAABB& box)
{
    const float dx = std::max({ box.m_Min.x - p.x, 0.0f, p.x - box.m_Max.x });
    const float dz = std::max({ box.m_Min.z - p.z, 0.0f, p.z - box.m_Max.z });
    return dx * dx + dz * dz;
}

float TreeSmooth(float t) { return t * t * (3.0f - 2.0f * t); }

Quaternionf TreeAxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(0.5f * angle);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle));
}
} // namespace treerenderset_detail

// ---- Cells ------------------------------------------------------------------------------------

TreeCell::~TreeCell()
{
    if (left != nullptr)
        ORVEX_DELETE(left, kMemTerrain);
    if (right != nullptr)
        ORVEX_DELETE(right, kMemTerrain);
}

TreeCells::~TreeCells()
{
    if (m_Root != nullptr)
        ORVEX_DELETE(m_Root, kMemTerrain);
}

Vector3f TreeCells::WorldPosition(const TreeCollection& trees, uint32_t instance) const
{
    return Scale(trees.GetTreeInstances()[instance].position, m_TerrainSize) + m_TerrainPosition;
}

void TreeCells::Build(TreeCollection& trees, const Vector3f& terrainSize, const Vector3f& terrainPosition, size_t leafLimit)
{
    using namespace treerenderset_detail;
    if (m_Root != nullptr)
        ORVEX_DELETE(m_Root, kMemTerrain);
    m_Root = nullptr;
    m_TerrainSize = terrainSize;
    m_TerrainPosition = terrainPosition;
    const auto& instances = trees.GetTreeInstances();
    TreeCell* root = ORVEX_NEW(TreeCell, kMemTerrain)();
    for (size_t i = 0; i < instances.size(); ++i)
        if (IsMeshTree(trees, instances[i]))
            root->instances.push_back(uint32_t(i));
    if (root->instances.empty())
    {
        ORVEX_DELETE(root, kMemTerrain);
        return;
    }
    m_Root = root;
    Split(trees, *root, leafLimit);
}

void TreeCells::Split(TreeCollection& trees, TreeCell& cell, size_t leafLimit)
{
    using namespace treerenderset_detail;
    const auto& instances = trees.GetTreeInstances();
    cell.bounds.Init();
    MinMaxAABB positions;
    for (uint32_t i : cell.instances)
    {
        const Vector3f world = WorldPosition(trees, i);
        const AABB box = TreeInstanceBox(*PreparedPrototypeOf(trees, instances[i]), instances[i], world);
        cell.bounds.Encapsulate(box.GetMin());
        cell.bounds.Encapsulate(box.GetMax());
        positions.Encapsulate(world);
    }
    if (cell.instances.empty())
        cell.bounds = MinMaxAABB(m_TerrainPosition, m_TerrainPosition);
    if (cell.instances.size() <= leafLimit)
        return;
    const Vector3f half = positions.GetExtent();
    if (half.x <= 1e-6f && half.z <= 1e-6f)
        return; // all at one x and z: no plane separates them
    cell.splitNormal = half.x > half.z ? Vector3f(1, 0, 0) : Vector3f(0, 0, 1);
    cell.splitDistance = -Dot(cell.splitNormal, positions.GetCenter());
    TreeCell* left = ORVEX_NEW(TreeCell, kMemTerrain)();
    TreeCell* right = ORVEX_NEW(TreeCell, kMemTerrain)();
    for (uint32_t i : cell.instances)
        (Dot(cell.splitNormal, WorldPosition(trees, i)) + cell.splitDistance > 0.0f ? left : right)->instances.push_back(i);
    if (left->instances.empty() || right->instances.empty())
    {
        ORVEX_DELETE(left, kMemTerrain);
        ORVEX_DELETE(right, kMemTerrain);
        return;
    }
    cell.instances = dynamic_array<uint32_t>(kMemTerrain);
    cell.left = left;
    cell.right = right;
    Split(trees, *left, leafLimit);
    Split(trees, *right, leafLimit);
}

void TreeCells::Cull(TreeCollection& trees, const Vector3f& camera, const Plane planes[6], float fadeEndSq, float treeDistanceSq, TreeCullResult& out) const
{
    out.meshTrees.clear();
    out.singleBillboards.clear();
    out.billboardLeaves.clear();
    if (m_Root != nullptr)
        CullCell(trees, *m_Root, camera, planes, fadeEndSq, treeDistanceSq, out);
}

void TreeCells::CullCell(TreeCollection& trees, TreeCell& cell, const Vector3f& camera, const Plane planes[6], float fadeEndSq, float treeDistanceSq,
                         TreeCullResult& out) const
{
    using namespace treerenderset_detail;
    const float d2 = CellHorizontalSqrDistance(camera, cell.bounds);
    if (d2 > treeDistanceSq)
        return;
    if (!cell.IsLeaf())
    {
        // The far side first, so that what is drawn back to front needs no sort per leaf.
        const bool rightIsFar = Dot(cell.splitNormal, camera) + cell.splitDistance > 0.0f;
        CullCell(trees, rightIsFar ? *cell.right : *cell.left, camera, planes, fadeEndSq, treeDistanceSq, out);
        CullCell(trees, rightIsFar ? *cell.left : *cell.right, camera, planes, fadeEndSq, treeDistanceSq, out);
        return;
    }
    if (d2 > fadeEndSq)
    {
        if (AABBInsideFrustumPlanes(cell.bounds.ToAABB(), planes))
        {
            const int32_t column = camera.x <= cell.bounds.m_Min.x ? 0 : camera.x > cell.bounds.m_Max.x ? 2 : 1;
            const int32_t row = camera.z > cell.bounds.m_Max.z ? 0 : camera.z <= cell.bounds.m_Min.z ? 2 : 1;
            cell.sector = column + 3 * row;
            out.billboardLeaves.push_back(&cell);
        }
        return;
    }
    auto& instances = trees.GetTreeInstances();
    for (uint32_t i : cell.instances)
    {
        if (i >= instances.size())
            continue; // the trees changed and the cells are not built again yet
        TreeInstance& instance = instances[i];
        const Vector3f world = WorldPosition(trees, i);
        const float dx = world.x - camera.x, dz = world.z - camera.z;
        instance.sqrCameraDistance = dx * dx + dz * dz;
        if (!(instance.sqrCameraDistance < treeDistanceSq))
            continue;
        if (instance.sqrCameraDistance >= fadeEndSq && AABBInsideFrustumPlanes(TreeInstanceBox(*PreparedPrototypeOf(trees, instance), instance, world), planes))
            out.singleBillboards.push_back(i);
        else
            out.meshTrees.push_back(i);
    }
}

// ---- The mesh tree renderer -------------------------------------------------------------------

LegacyTreeInstanceRenderer::LegacyTreeInstanceRenderer(const TreeCollection& trees, Mesh* mesh, uint32_t instance)
    : m_Trees(trees), m_Mesh(mesh), m_Instance(instance)
{
    m_Sheet = ShaderPropertySheet::Create(kMemTerrain);
    SetCustomProperties(m_Sheet);
    m_Sheet->Release(m_Sheet->GetMemLabel()); // the renderer's reference is the only one
}

LegacyTreeInstanceRenderer::~LegacyTreeInstanceRenderer() = default;

const PreparedTreePrototype* LegacyTreeInstanceRenderer::GetPrototype() const
{
    const auto& instances = m_Trees.GetTreeInstances();
    return m_Instance < instances.size() ? treerenderset_detail::PreparedPrototypeOf(m_Trees, instances[m_Instance]) : nullptr;
}

int32_t LegacyTreeInstanceRenderer::GetMaterialCount() const
{
    const PreparedTreePrototype* prototype = GetPrototype();
    return prototype != nullptr ? int32_t(prototype->materials.size()) : 0;
}

int32_t LegacyTreeInstanceRenderer::GetMaterial(int32_t index) const
{
    const PreparedTreePrototype* prototype = GetPrototype();
    if (prototype == nullptr || index < 0 || size_t(index) >= prototype->materials.size())
        return 0;
    const Material* material = prototype->materials[size_t(index)];
    return material != nullptr ? material->GetInstanceID() : 0;
}

int32_t LegacyTreeInstanceRenderer::AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record)
{
    if (m_Mesh == nullptr)
        return -1;
    const int32_t index = FillMeshRenderNode(*this, nodes, record, *m_Mesh, nullptr, 0);
    if (index >= 0)
        nodes[index].drawFlags |= kRenderNodeMayBatch | kRenderNodeMayInstance;
    return index;
}

TreeViewParameters ComputeTreeViewParameters(float pitch)
{
    float a = pitch * (180.0f / treerenderset_detail::kTreePi);
    if (a > 90.0f)
        a -= 360.0f;
    TreeViewParameters out;
    out.pitchTerm = 1.0f - std::cos(a * (treerenderset_detail::kTreePi / 180.0f));
    float t = 0.0f;
    if (std::fabs(a) >= 40.0f)
    {
        t = std::clamp((std::fabs(a) - 40.0f) / 50.0f, 0.0f, 1.0f);
        t = treerenderset_detail::TreeSmooth(t);
    }
    out.value = t;
    out.squashFactor = t > 0.1f ? t : 0.1f;
    return out;
}

// ---- The render set ---------------------------------------------------------------------------

TreeRenderSet::TreeRenderSet(TreeCollection& trees, const Vector3f& terrainPosition) : m_Trees(trees), m_TerrainPosition(terrainPosition)
{
    using namespace treerenderset_detail;
    if (!HasUsableTreePrototype(trees))
        return;
    m_Collection = &trees;
    if (const TerrainData* data = trees.GetOwner())
        m_TerrainSize = data->GetHeightmap().GetSize();
    m_Cells.Build(trees, m_TerrainSize, m_TerrainPosition, kTreeLeafLimit);
    CreateRenderers();
}

TreeRenderSet::~TreeRenderSet() { DestroyRenderers(); }

void TreeRenderSet::RebuildCells()
{
    using namespace treerenderset_detail;
    if (m_Collection != nullptr)
    {
        if (const TerrainData* data = m_Collection->GetOwner())
            m_TerrainSize = data->GetHeightmap().GetSize();
        m_Cells.Build(*m_Collection, m_TerrainSize, m_TerrainPosition, kTreeLeafLimit);
    }
    m_Cull.meshTrees.clear();
    m_Cull.singleBillboards.clear();
    m_Cull.billboardLeaves.clear();
    m_RecreateRenderers = true;
}

void TreeRenderSet::CreateRenderers()
{
    using namespace treerenderset_detail;
    if (m_Collection == nullptr)
        return;
    const auto& instances = m_Collection->GetTreeInstances();
    m_InstanceNode.resize(instances.size(), -1);
    RefreshPrototypeMeshes();
    if (m_RendererPool == nullptr)
        m_RendererPool = ORVEX_NEW(PoolAllocator, kMemTerrain)(kMemTerrain, false, "TreeRenderers", uint32_t(sizeof(LegacyTreeInstanceRenderer)), 8192,
                                                                uint32_t(alignof(LegacyTreeInstanceRenderer)));
    for (size_t j = 0; j < instances.size(); ++j)
    {
        const TreeInstance& instance = instances[j];
        const PreparedTreePrototype* prepared = PreparedPrototypeOf(*m_Collection, instance);
        if (prepared == nullptr || prepared->kind != kTreeKindMesh)
            continue;
        Mesh* mesh = m_PrototypeMeshes[size_t(instance.index)];
        if (mesh == nullptr)
            continue;
        m_InstanceNode[j] = int32_t(m_LegacyNodes.size());
        const Vector3f world = m_Cells.WorldPosition(*m_Collection, uint32_t(j));
        Matrix4x4f matrix;
        matrix.SetTranslate(world);
        const Vector3f s(instance.widthScale, instance.heightScale, instance.widthScale);
        const AABB local(Scale(prepared->bounds.m_Center, s), Scale(prepared->bounds.m_Extent, s));
        LegacyTreeInstanceRenderer* renderer = new (m_RendererPool->Allocate()) LegacyTreeInstanceRenderer(*m_Collection, mesh, uint32_t(j));
        renderer->Initialize(matrix, local, renderer->GetMaterial(0), 0, 1, true);
        renderer->GetRendererData().node.SetLightProbeUsage(1);
        renderer->GetRendererData().node.SetReflectionProbeUsage(1);
        ApplyBakedProbe(*renderer);
        m_Renderers.push_back(renderer);
        SceneNode node;
        node.renderer = renderer;
        node.layer = renderer->GetLayer();
        node.flags = (instance.widthScale == 0.0f || instance.heightScale == 0.0f) ? kTreeNodeDisabled : 0u;
        node.SetCastShadows(renderer->GetRendererData().node.GetShadowCastingMode());
        m_LegacyNodes.push_back(node);
        m_LegacyBounds.push_back(AABB(local.m_Center + world, local.m_Extent));
    }
}

bool TreeRenderSet::RefreshPrototypeMeshes()
{
    const auto& prepared = m_Collection->GetPreparedPrototypes();
    bool changed = m_PrototypeMeshes.size() != prepared.size();
    m_PrototypeMeshes.resize(prepared.size(), nullptr);
    for (size_t p = 0; p < prepared.size(); ++p)
    {
        Mesh* mesh = prepared[p] != nullptr ? dynamic_pptr_cast<Mesh>(Object::IDToPointer(prepared[p]->mesh)) : nullptr;
        changed = changed || mesh != m_PrototypeMeshes[p];
        m_PrototypeMeshes[p] = mesh;
    }
    return changed;
}

void TreeRenderSet::DestroyRenderers()
{
    m_LegacyNodes.clear();
    m_LegacyBounds.clear();
    m_InstanceNode.clear();
    for (LegacyTreeInstanceRenderer* renderer : m_Renderers)
        renderer->~LegacyTreeInstanceRenderer();
    m_Renderers.clear();
    if (m_RendererPool != nullptr)
        ORVEX_DELETE(m_RendererPool, kMemTerrain);
    m_RendererPool = nullptr;
}

LegacyTreeInstanceRenderer* TreeRenderSet::GetRenderer(uint32_t instance) const
{
    const SceneNode* node = GetNode(instance);
    return node != nullptr ? static_cast<LegacyTreeInstanceRenderer*>(node->renderer) : nullptr;
}

const SceneNode* TreeRenderSet::GetNode(uint32_t instance) const
{
    if (instance >= m_InstanceNode.size() || m_InstanceNode[instance] < 0)
        return nullptr;
    return &m_LegacyNodes[size_t(m_InstanceNode[instance])];
}

void TreeRenderSet::ApplyBakedProbe(LegacyTreeInstanceRenderer& renderer) const
{
    RendererNodeBlock& node = renderer.GetRendererData().node;
    if (node.GetLightProbeUsage() == 0)
        return;
    if (m_BakedLightProbeFirst >= 0 && int64_t(renderer.GetInstance()) < int64_t(m_BakedLightProbeCount))
    {
        node.lightProbeHint = m_BakedLightProbeFirst + int32_t(renderer.GetInstance());
        node.flags |= kRendererOwnProbeSample;
    }
    else
    {
        node.lightProbeHint = -1;
        node.flags &= ~kRendererOwnProbeSample;
    }
}

void TreeRenderSet::SetBakedLightProbeRange(int32_t first, int32_t count)
{
    if (first == m_BakedLightProbeFirst && count == m_BakedLightProbeCount)
        return;
    m_BakedLightProbeFirst = first;
    m_BakedLightProbeCount = count;
    for (LegacyTreeInstanceRenderer* renderer : m_Renderers)
        ApplyBakedProbe(*renderer);
}

void TreeRenderSet::InjectTrees(Camera& camera, const dynamic_array<Light*>& directionalLights, int32_t, int32_t layer, float treeDistance,
                                float billboardDistance, float crossFadeLength)
{
    using namespace treerenderset_detail;
    if (m_Collection == nullptr)
        return;
    if (m_RecreateRenderers)
    {
        DestroyRenderers();
        CreateRenderers();
        m_RecreateRenderers = false;
    }
    else if (RefreshPrototypeMeshes())
        // A prototype's mesh that went away or changed reaches its renderers.
        for (LegacyTreeInstanceRenderer* renderer : m_Renderers)
        {
            const int32_t prototype = m_Collection->GetTreeInstances()[renderer->GetInstance()].index;
            renderer->SetMesh(m_PrototypeMeshes[size_t(prototype)]);
        }
    if (layer != m_Layer)
    {
        for (size_t i = 0; i < m_LegacyNodes.size(); ++i)
            static_cast<LegacyTreeInstanceRenderer*>(m_LegacyNodes[i].renderer)->SetTreeLayer(layer);
        m_Layer = layer;
    }
    Plane planes[6];
    ExtractProjectionPlanes(camera.GetWorldToClipMatrix(), planes);

    if (m_Cells.GetRoot() == nullptr)
    {
        m_Cull.meshTrees.clear();
        return;
    }
    const float billboardStart = std::min(treeDistance, billboardDistance);
    const float crossFade = crossFadeLength < 0.0f ? 0.0f : std::min(crossFadeLength, treeDistance - billboardStart);
    const float fadeEnd = billboardStart + crossFade;
    const Transform* eye = camera.GetGameObjectPtr() != nullptr ? camera.GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
    const Vector3f cameraPosition = eye != nullptr ? eye->GetPosition() : Vector3f(0, 0, 0);
    const Quaternionf cameraRotation = eye != nullptr ? eye->GetRotation() : Quaternionf(0, 0, 0, 1);
    const Vector3f cameraForward = eye != nullptr ? eye->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);

    m_Cells.Cull(*m_Collection, cameraPosition, planes, fadeEnd * fadeEnd, treeDistance * treeDistance, m_Cull);
    std::stable_sort(m_Cull.singleBillboards.begin(), m_Cull.singleBillboards.end(), [this](uint32_t a, uint32_t b) {
        const auto& instances = m_Collection->GetTreeInstances();
        return instances[a].sqrCameraDistance > instances[b].sqrCameraDistance;
    });

    // The first four directional lights of the terrain's layer light the trees.
    const TreeSheetNames& names = TreeSheetPropertyNames();
    if (ShaderPropertySheet* globals = FindGlobalPropertySheet())
    {
        Vector4f directions[4] = {}, colors[4] = {};
        for (size_t i = 0; i < std::min<size_t>(4, directionalLights.size()); ++i)
        {
            const Light* light = directionalLights[i];
            const Transform* t = light->GetGameObjectPtr() != nullptr ? light->GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
            const Vector3f forward = t != nullptr ? t->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
            directions[i] = Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
            const ColorRGBA c = light->GetColor();
            const float intensity = light->GetIntensity();
            colors[i] = Vector4f(c.r * intensity, c.g * intensity, c.b * intensity, c.a * intensity);
        }
        globals->SetArray(names.lightDirections, kShaderPropVector, directions, 4);
        globals->SetArray(names.lightColors, kShaderPropVector, colors, 4);
    }

    // Mesh trees beyond the band, or without a renderer, leave the list (order kept).
    const auto& instances = m_Collection->GetTreeInstances();
    const float fadeEndSq = fadeEnd * fadeEnd;
    auto& visible = m_Cull.meshTrees;
    visible.erase(std::remove_if(visible.begin(), visible.end(),
                                 [&](uint32_t i) { return i >= m_InstanceNode.size() || m_InstanceNode[i] < 0 || instances[i].sqrCameraDistance >= fadeEndSq; }),
                  visible.end());

    const TimeManager* time = GetTimeManagerIfExists();
    const float now = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    const float squashFactor = ComputeTreeViewParameters(QuaternionToEuler(cameraRotation, kOrderZXY).x).squashFactor;
    for (uint32_t i : visible)
    {
        const TreeInstance& instance = instances[i];
        const PreparedTreePrototype& p = *PreparedPrototypeOf(*m_Collection, instance);
        SceneNode& node = m_LegacyNodes[size_t(m_InstanceNode[i])];
        LegacyTreeInstanceRenderer& renderer = *static_cast<LegacyTreeInstanceRenderer*>(node.renderer);
        const Vector3f world = m_Cells.WorldPosition(*m_Collection, i);

        float w = 1.0f;
        if (std::fabs(crossFade) > 1e-6f)
            w = TreeSmooth(std::clamp((fadeEnd - std::sqrt(instance.sqrCameraDistance)) / crossFade, 0.0f, 1.0f));
        const auto channel = [](uint8_t c, uint8_t l) { return float((uint32_t(c) * (uint32_t(l) + 1u)) >> 8) / 255.0f; };
        const float color[4] = { channel(instance.color.r, instance.lightmapColor.r), channel(instance.color.g, instance.lightmapColor.g),
                                 channel(instance.color.b, instance.lightmapColor.b), channel(instance.color.a, instance.lightmapColor.a) };
        const Vector3f s(instance.widthScale, instance.heightScale, instance.widthScale);
        const Vector4f wind = ComputeWindZoneForce(GetWindZoneList(), AABB(world, Scale(p.bounds.m_Extent, s)));
        const float k = std::sqrt(wind.x * wind.x + wind.z * wind.z);

        // Bend: a sway from noise scaled by the turbulence, then a lean along the wind.
        const float bend = w * p.bendFactor;
        const float nx = PerlinNoise2D(world.x * 0.22f - now * 4.7f, world.x * 9.005f);
        const float nz = PerlinNoise2D(world.z * 0.22f - now * 4.3f, world.z * 9.005f);
        const float a = bend * (kTreePi / 180.0f) * wind.w;
        Quaternionf rotation = EulerToQuaternion(Vector3f((nx + 0.69f) / 1.483f * 0.7f * a, 0.0f, (nz + 0.69f) / 1.483f * 0.5f * a), kOrderZXY);
        if (k > 1e-5f)
            rotation = TreeAxisAngle(Vector3f(wind.z / k, 0.0f, -wind.x / k), bend * 7.0f * (kTreePi / 180.0f) * k) * rotation;
        Matrix4x4f bendMatrix;
        bendMatrix.SetTranslationRotationScale(Vector3f(0, 0, 0), rotation, Vector3f(1, 1, 1));

        ShaderPropertySheet& sheet = renderer.GetSheet();
        sheet.Clear(true);
        sheet.ReserveProperties(6);
        sheet.SetMatrix(names.bend, bendMatrix);
        sheet.SetVector(names.color, color, kSheetGammaColor);
        const float scale[4] = { instance.widthScale * p.scale.x, instance.heightScale * p.scale.y, instance.widthScale * p.scale.z, 1.0f };
        sheet.SetVector(names.scale, scale);
        const float squash[4] = { cameraForward.x, cameraForward.y, cameraForward.z, p.treeWidth * instance.widthScale * 0.5f * squashFactor };
        sheet.SetVector(names.squashNormal, squash);
        sheet.SetFloat(names.squashAmount, w + (1.0f - w) * 0.04f);
        const float windValue[4] = { wind.x, wind.y, wind.z, wind.w };
        sheet.SetVector(names.wind, windValue);
        sheet.ComputeHash();

        // Only trees at full weight cast and receive shadows.
        RendererNodeBlock& block = renderer.GetRendererData().node;
        const uint32_t casting = w >= 1.0f ? 1u : 0u;
        block.flags = (block.flags & ~(kRendererShadowCastingMask | kRendererReceiveShadows)) | (casting << kRendererShadowCastingShift) |
                      (w >= 1.0f ? kRendererReceiveShadows : 0u);
        node.SetCastShadows(casting);
        node.layer = layer;
    }
}

void TreeRenderSet::CollectCullingNodes(dynamic_array<SceneNode, 8>& nodes, dynamic_array<AABB>& bounds)
{
    nodes.reserve(nodes.size() + m_Cull.meshTrees.size());
    bounds.reserve(bounds.size() + m_Cull.meshTrees.size());
    for (uint32_t i : m_Cull.meshTrees)
    {
        const size_t at = size_t(m_InstanceNode[i]);
        nodes.push_back(m_LegacyNodes[at]);
        bounds.push_back(m_LegacyBounds[at]);
    }
}

// The LOD trees' wind is the part of the tree drawing this build leaves out: no scene node is
// prepared here.
void UpdateVisibleTreeWind(CullingOutput&, LightCullingData&, dynamic_array<uint8_t>&) {}
