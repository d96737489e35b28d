// Fuzz target: the terrain classes read from outside data. Byte 0 picks the class (of the list
// below), byte 1 the reader (bits 0-1: 0 streamed, 1 streamed byte-swapped, 2 name-checked
// against the class's own type tree, 3 name-checked with the data's byte order swapped); the
// rest is the object's stored bytes. What is read is used the way a loaded scene uses it: a
// terrain data is checked (its heightmap repaired, its trees validated, its detail store
// checked against its counts), sampled, its patches built and selected for a camera, its detail
// prototypes prepared and its first and last detail patches meshed; a terrain component is read
// onto a live game object with a small data of its own, woken as loaded and drawn once; a wind
// zone is read onto a live game object, enabled and evaluated; a tree-wind asset is woken (it
// joins the tree-wind manager), steered, advanced and written into both sheet layouts; a tree
// component is read onto a game object with a mesh renderer and asked for its renderer's wind.
//
// A heightmap that asks for more than 6 levels (over 1025 samples a side) is legitimate data
// that costs a fuzz run hundreds of megabytes: it is read, not checked or used.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/BillboardAsset.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/SpeedTreeWindManager.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

namespace terrainfuzz
{
// New classes join at the end: a corpus file names its class by index.
const char* const kClasses[] = { "TerrainData", "Terrain", "WindZone", "SpeedTreeWindAsset", "Tree" };
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);
constexpr int32_t kMaxCheckedLevels = 6;

const RuntimeTypeInfo* s_Types[kClassCount] = {};
TypeTree* s_Trees[kClassCount] = {};
TerrainManager* s_Manager = nullptr;
TerrainData* s_SmallData = nullptr;
Camera* s_Camera = nullptr;

bool Silence(const LogEntry&, void*) { return false; }
bool SwallowConsole(int32_t, const char*, va_list) { return false; }

// What a loaded terrain data goes through: its samples, normals and patches, and one camera's
// selection and restriction of its quad tree.
void UseTerrainData(TerrainData& data)
{
    Heightmap& heightmap = data.GetHeightmap();
    for (float u : { 0.0f, 0.3f, 1.0f })
    {
        heightmap.GetInterpolatedHeight(u, 1.0f - u);
        heightmap.GetInterpolatedNormal(u, u);
    }
    float vertices[289 * 8];
    heightmap.FillPatchVertices(0, 0, 0, vertices, 32, vertices + 3, 32, vertices + 6, 32, nullptr);
    heightmap.FillPatchVertices(0, 0, heightmap.GetLevels(), vertices, 32, vertices + 3, 32, vertices + 6, 32, nullptr);
    TerrainRenderer renderer(data.GetInstanceID(), Vector3f(0, 0, 0));
    TerrainLODCamera view;
    view.position = Vector3f(3, 5, 7);
    view.pixelHeight = 480;
    renderer.UpdateLOD(view, 0, 5.0f, 50.0f);
    renderer.RestrictLODDifference(renderer.GetRoot());
    data.UpdateUsers(kHeightmapChanged);
    DetailDatabase& details = data.GetDetailDatabase();
    details.PreparePrototypes();
    const int32_t last = std::max(details.GetPatchCount(), 1) - 1;
    for (int mode = 0; mode < 3; ++mode)
        for (int32_t patch : { 0, last })
            if (Mesh* mesh = details.BuildPatchMesh(patch, patch, heightmap.GetSize(), DetailDrawMode(mode), 1.0f))
                Object::DestroyAndFree(mesh);
}
} // namespace terrainfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace terrainfuzz;
    static const bool once = [] {
        AddLogListener(&Silence, nullptr);
        SetConsoleHook(&SwallowConsole);
        for (ClassRegistrationFunction f : { &RegisterPlayerLoopClasses, &RegisterTextureClasses, &RegisterShadingClasses, &RegisterMeshClasses,
                                             &RegisterCameraClasses, &RegisterRendererClasses, &RegisterMeshRendererClasses, &RegisterLODGroupClasses,
                                             &RegisterBillboardClasses, &RegisterTerrainClasses })
            AddClassRegistrationFunction(f);
        InitializeObjectModel();
        RegisterBuiltinConverters();
        InstallTransformTransfers();
        InstallGameObjectTransfers();
        InitializeIntermediateRendererPools(nullptr);
        InitializeQuadTreeNodeRendererPool(nullptr);
        s_Manager = new TerrainManager();
        SetTerrainManager(s_Manager);
        for (size_t i = 0; i < kClassCount; ++i)
        {
            s_Types[i] = GetTypeRegistry().FindTypeByName(kClasses[i]);
            s_Trees[i] = MakeDefaultsTypeTree(s_Types[i]);
        }
        // The data a read terrain component is given (its stored reference names another file's).
        s_SmallData = Object::Produce<TerrainData>();
        s_SmallData->GetHeightmap().SetResolutionFields(0, 0, 1);
        s_SmallData->CheckConsistency();
        GameObject* eye = CreateGameObject("Camera", "Transform", nullptr);
        eye->GetTransform().SetPosition(Vector3f(5, 10, -5));
        s_Camera = static_cast<Camera*>(AddComponent(*eye, Camera::GetTypeStatic()));
        return true;
    }();
    (void)once;
    if (size < 2)
        return 0;
    const size_t index = data[0] % kClassCount;
    const int reader = data[1] & 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 2, data + size);

    if (s_Types[index] == TerrainData::GetTypeStatic())
    {
        TerrainData* terrainData = Object::Produce<TerrainData>();
        terrainData->ResetToDefaults();
        ReadObjectWithFuzzedReaderOf4(*terrainData, *s_Trees[index], bytes, reader);
        const int32_t levels = terrainData->GetHeightmap().GetLevels();
        if (levels < 0 || levels > Heightmap::kMaxLevels || levels <= kMaxCheckedLevels)
        {
            terrainData->CheckConsistency();
            UseTerrainData(*terrainData);
        }
        Object::DestroyAndFree(terrainData);
    }
    else if (s_Types[index] == SpeedTreeWindAsset::GetTypeStatic())
    {
        SpeedTreeWindAsset* asset = Object::Produce<SpeedTreeWindAsset>();
        ReadObjectWithFuzzedReaderOf4(*asset, *s_Trees[index], bytes, reader);
        asset->AwakeAfterLoad(kDefaultAwakeFromLoad);
        SpeedTreeWind& wind = asset->GetWind();
        for (double t : { 0.5, 1.0, 7.25 })
        {
            wind.SetWindTarget(Vector3f(0, 0, 1), float(t) * 0.25f);
            wind.Simulate(true, t);
        }
        wind.SetWindTarget(Vector3f(0, 0, -1), 0.0f);
        wind.Simulate(true, 9.0);
        wind.Simulate(false, 10.0);
        RendererWindState state;
        ShaderPropertySheet sheet(kMemShader);
        for (bool simple : { false, true })
        {
            SetupSpeedTreeWindProperties(sheet, simple);
            WriteSpeedTreeWindProperties(sheet, simple, &wind, state);
            WriteSpeedTreeWindProperties(sheet, simple, nullptr, state);
        }
        asset->CleanupBeforeDestroy();
        Object::DestroyAndFree(asset);
        if (GetSpeedTreeWindManager().GetRegisteredCount() != 0)
            abort();
    }
    else
    {
        GameObject* go = CreateGameObject("Fuzzed Terrain", "Transform", nullptr);
        Component* component = AddComponent(*go, s_Types[index]);
        if (WindZone* zone = dynamic_pptr_cast<WindZone>(component))
        {
            ReadObjectWithFuzzedReaderOf4(*zone, *s_Trees[index], bytes, reader);
            zone->SetGameObjectInternal(go);
            zone->CheckConsistency();
            zone->AwakeAfterLoad(kDefaultAwakeFromLoad);
            zone->AddToManager();
            const AABB bounds(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
            ComputeSpeedTreeZoneWind(bounds, 0);
            ComputeSpeedTreeZoneWind(bounds, 1);
            ComputeWindZoneForce(GetWindZoneList(), bounds);
            zone->RemoveFromManager();
        }
        if (Terrain* terrain = dynamic_pptr_cast<Terrain>(component))
        {
            ReadObjectWithFuzzedReaderOf4(*terrain, *s_Trees[index], bytes, reader);
            terrain->SetGameObjectInternal(go);
            terrain->SetTerrainData(s_SmallData);
            terrain->CheckConsistency();
            terrain->AwakeAfterLoad(kDefaultAwakeFromLoad);
            CameraCullingParameters parameters;
            s_Manager->CullAllTerrains(*s_Camera, parameters);
            s_Camera->GetIntermediateRenderers().Clear(0);
            terrain->GetWorldBounds();
            terrain->GetLightmapScaleOffset(1);
            go->SetActive(false);
            go->SetActive(true);
        }
        if (Tree* tree = dynamic_pptr_cast<Tree>(component))
        {
            AddComponent(*go, MeshRenderer::GetTypeStatic());
            ReadObjectWithFuzzedReaderOf4(*tree, *s_Trees[index], bytes, reader);
            tree->SetGameObjectInternal(go);
            tree->AwakeAfterLoad(kDefaultAwakeFromLoad);
            tree->OnBecameVisible();
            tree->OnWillRenderObject();
        }
        DestroyObjectHighLevel(go, true);
    }
    if (!s_Manager->GetActiveTerrains()->empty() || GetWindZoneList().next != &GetWindZoneList())
        abort();
    return 0;
}
