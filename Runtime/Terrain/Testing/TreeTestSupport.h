// Fixtures of the tree drawing tests: a terrain data with mesh-tree prototypes prepared by hand,
// trees placed at world positions, a camera, and the billboard shader in the script mapper.
#pragma once

#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Terrain/Testing/TerrainTestSupport.h"
#include "Runtime/Terrain/TreeCollection.h"

namespace terraintest
{
constexpr const char* kBillboardTreeShader = "Hidden/TerrainEngine/BillboardTree";

// A terrain data of size 1024 x 100 x 1024 (positions exact in floats) with one mesh-tree
// prototype (a 1 x 2 x 1 box standing on the ground) prepared by hand, and a camera at (0, 1, 512)
// looking along +x. The mapper holds "Diffuse" and, unless told otherwise, the billboard shader.
struct TreeSetFixture
{
    TerrainScope scope;
    shadertest::Objects objects;
    shadertest::MapperScope mapper{ objects };
    TerrainData* data = nullptr;
    Camera* camera = nullptr;
    Mesh* mesh = nullptr;

    explicit TreeSetFixture(bool billboardShader = true)
    {
        AddShader("Diffuse");
        if (billboardShader)
            AddShader(kBillboardTreeShader);
        data = scope.MakeData(0, Vector3f(64.0f, 100.0f, 64.0f));
        mesh = scope.Keep(Object::Produce<Mesh>());
        const Vector3f corners[3] = { Vector3f(-0.5f, 0, -0.5f), Vector3f(0.5f, 2, 0.5f), Vector3f(0, 1, 0) };
        mesh->SetVertices(corners, 3);
        AddPrototype(1.0f);
        camera = scope.MakeCamera(Vector3f(0, 1, 512));
        camera->GetGameObject().GetTransform().SetLocalEulerAngles(Vector3f(0, 90, 0));
        camera->SetFar(2000.0f);
    }
    Shader* AddShader(const char* name)
    {
        SerializedShader parsed = shadertest::ShaderWith(name, { { shadertest::SimplePass("") } });
        shadertest::AddProperty(parsed, "_MainTex", kSerializedPropertyTexture, 0);
        Shader* shader = objects.MakeShader(parsed);
        mapper.mapper->AddShader(shader, core::string(name));
        return shader;
    }
    // Another mesh-tree prototype of the box mesh with the given aspect (width over height).
    PreparedTreePrototype& AddPrototype(float aspect)
    {
        TreeCollection& trees = data->GetTreeDatabase();
        PreparedTreePrototype* prepared = ORVEX_NEW(PreparedTreePrototype, kMemTerrain)();
        prepared->kind = kTreeKindMesh;
        prepared->mesh = mesh->GetInstanceID();
        prepared->bounds = AABB(Vector3f(0, 1, 0), Vector3f(0.5f, 1, 0.5f));
        prepared->treeWidth = 1.0f;
        prepared->treeAspect = aspect;
        prepared->bendFactor = 1.0f;
        trees.GetPreparedPrototypes().push_back(prepared);
        trees.GetTreePrototypes().push_back(TreePrototype());
        return *prepared;
    }
    // A tree at world (x, 0, z).
    TreeInstance& Add(float x, float z, float widthScale = 1.0f, int32_t prototype = 0)
    {
        TreeInstance instance;
        instance.position = Vector3f(x / 1024.0f, 0, z / 1024.0f);
        instance.widthScale = widthScale;
        instance.heightScale = 1.0f;
        instance.color = Color32(255, 255, 255, 255);
        instance.lightmapColor = Color32(255, 255, 255, 255);
        instance.index = prototype;
        data->GetTreeDatabase().GetTreeInstances().push_back(instance);
        return data->GetTreeDatabase().GetTreeInstances().back();
    }
    TreeCollection& Trees() { return data->GetTreeDatabase(); }
};
} // namespace terraintest
