// Fixtures of the terrain tests: the classes the terrain stands on, terrain data made in code
// (a heightmap of a level count filled from a function of the sample), a scope that installs a
// terrain manager and destroys what the test made, cameras, and stored layouts read by name.
#pragma once

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/BillboardAsset.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Shading/Shading.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Textures.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <functional>
#include <vector>

namespace terraintest
{
// The classes are handed in, not called, so each registers once however many files name them.
inline void RegisterTerrainTestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterTextureClasses);
    AddClassRegistrationFunction(&RegisterShadingClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
    AddClassRegistrationFunction(&RegisterCameraClasses);
    AddClassRegistrationFunction(&RegisterRendererClasses);
    AddClassRegistrationFunction(&RegisterMeshRendererClasses);
    AddClassRegistrationFunction(&RegisterLODGroupClasses);
    AddClassRegistrationFunction(&RegisterBillboardClasses);
    AddClassRegistrationFunction(&RegisterTerrainClasses);
}

typedef std::function<int16_t(int32_t x, int32_t z)> SampleFunction;

// Fills a heightmap of the level count with the samples (all 0 without a function) and makes
// its tables.
inline void FillHeightmap(Heightmap& heightmap, int32_t levels, const Vector3f& scale, const SampleFunction& sample = nullptr)
{
    const int32_t r = 16 * (1 << levels) + 1;
    heightmap.SetResolutionFields(r, r, levels);
    heightmap.SetScale(scale);
    heightmap.GetHeights().resize(size_t(r) * size_t(r), int16_t(0));
    if (sample)
        for (int32_t x = 0; x < r; ++x)
            for (int32_t z = 0; z < r; ++z)
                heightmap.GetHeights()[size_t(x) * size_t(r) + size_t(z)] = sample(x, z);
    heightmap.CheckConsistency();
    heightmap.RecomputeRegion(0, 0, r, r);
}

// The object model with the terrain's classes and a terrain manager installed for the scope;
// what the test makes through it is destroyed with it.
class TerrainScope
{
public:
    TerrainScope() : m_Previous(GetTerrainManager())
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        InstallTransformTransfers();
        InstallGameObjectTransfers();
        InitializeIntermediateRendererPools(nullptr);
        m_MadePool = GetQuadTreeNodeRendererPool() == nullptr;
        InitializeQuadTreeNodeRendererPool(nullptr);
        SetTerrainManager(&manager);
    }
    ~TerrainScope()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        GetCameraManager().Clear();
        SetTerrainManager(m_Previous);
        if (m_MadePool)
            CleanupQuadTreeNodeRendererPool(nullptr);
        ClearLogMessageOnceSet();
    }
    TerrainScope(const TerrainScope&) = delete;
    TerrainScope& operator=(const TerrainScope&) = delete;

    template<class T>
    T* Keep(T* object)
    {
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    TerrainData* MakeData(int32_t levels, const Vector3f& scale = Vector3f(1, 1, 1), const SampleFunction& sample = nullptr)
    {
        TerrainData* data = Keep(Object::Produce<TerrainData>());
        data->SetName("Test Terrain");
        FillHeightmap(data->GetHeightmap(), levels, scale, sample);
        return data;
    }
    GameObject* MakeObject(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = Keep(CreateGameObject(name, "Transform", nullptr));
        go->GetTransform().SetPosition(position);
        return go;
    }
    // A game object with a Terrain of the data, active and enabled (registered).
    Terrain* MakeTerrain(TerrainData* data, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = MakeObject("Terrain", position);
        Terrain* terrain = static_cast<Terrain*>(AddComponent(*go, Terrain::GetTypeStatic()));
        terrain->SetTerrainData(data);
        return terrain;
    }
    // A camera looking along +z from the position (near plane 0.3, 60 degrees).
    Camera* MakeCamera(const Vector3f& position)
    {
        GameObject* go = MakeObject("Camera", position);
        Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
        camera->SetNear(0.3f);
        camera->SetFieldOfView(60.0f);
        return camera;
    }

    TerrainManager manager;

private:
    ITerrainManager* m_Previous;
    std::vector<int32_t> m_Made;
    bool m_MadePool = false;
};

// Reads the stored value's fields, under the class's name, by name into a new object of the
// class (the caller frees it).
template<class Stored>
Object* ReadStored(const char* className, Stored& stored)
{
    return transfertest::ReadStoredObject(className, stored);
}
// The four values of a sheet's vector property (empty when the sheet has none of that name).
inline std::vector<float> SheetVector(const ShaderPropertySheet& sheet, const char* name)
{
    const int index = sheet.FindPropertyIndex(FastPropertyName(name), kShaderPropVector);
    if (index < 0)
        return {};
    float v[4];
    sheet.GetVector(index, v);
    return std::vector<float>(v, v + 4);
}
} // namespace terraintest
