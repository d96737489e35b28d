// The scene the mesh filter and mesh renderer fuzz targets read into: a game object with both
// components and a mesh of four submeshes the filter names; the engine started once with the
// classes they stand on and every message silenced.
#pragma once

#include "Runtime/Core/Logging.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <vector>

namespace meshrendererfuzz
{
inline bool Silence(const LogEntry&, void*) { return false; } // false: not printed

inline void RegisterClasses()
{
    RegisterPlayerLoopClasses();
    RegisterMeshClasses();
    RegisterRendererClasses();
    RegisterMeshRendererClasses();
}

// Starts the object model once and answers the stored tree of T.
template<class T>
TypeTree* StartFuzzEngine()
{
    AddLogListener(&Silence, nullptr);
    AddClassRegistrationFunction(&RegisterClasses);
    InitializeObjectModel();
    RegisterBuiltinConverters();
    T* object = Object::Produce<T>();
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(*object, *tree, 0);
    Object::DestroyAndFree(object);
    return tree;
}

struct FuzzScene
{
    GameObject* go = nullptr;
    Mesh* mesh = nullptr;
    MeshFilter* filter = nullptr;
    MeshRenderer* renderer = nullptr;

    FuzzScene()
    {
        mesh = Object::Produce<Mesh>();
        std::vector<Vector3f> p;
        for (int s = 0; s < 4; ++s)
            for (int v = 0; v < 3; ++v)
                p.push_back(Vector3f(10.0f * s + v, static_cast<float>(s), 0.0f));
        mesh->SetVertices(p.data(), static_cast<uint32_t>(p.size()));
        mesh->SetSubMeshCount(4);
        for (uint32_t s = 0; s < 4; ++s)
        {
            const uint16_t indices[3] = { uint16_t(s * 3), uint16_t(s * 3 + 1), uint16_t(s * 3 + 2) };
            mesh->SetIndices(indices, 3, s, kPrimitiveTriangles, Mesh::kIndices16Bit);
        }
        go = CreateGameObject("Fuzzed", "Transform", nullptr);
        filter = static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()));
        filter->SetSharedMesh(mesh);
        renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        meshID = mesh->GetInstanceID();
    }
    ~FuzzScene()
    {
        DestroyObjectHighLevel(go, true);
        // The filter's own instance (GetInstantiatedMesh) goes with its owner; the mesh made here
        // goes now.
        if (Object* made = Object::IDToPointer(meshID))
            DestroyObjectHighLevel(made, true);
        if (Object* instance = Object::IDToPointer(instanceID); instance != nullptr && instanceID != meshID)
            DestroyObjectHighLevel(instance, true);
    }
    FuzzScene(const FuzzScene&) = delete;
    FuzzScene& operator=(const FuzzScene&) = delete;

    void Exercise()
    {
        renderer->UpdateCachedMesh();
        renderer->UpdateLocalAABB();
        renderer->GetStaticBatchIndex();
        for (int32_t i = 0; i < renderer->GetMaterialCount() && i < 64; ++i)
            renderer->GetSubsetIndex(i);
        renderer->GetSortingLayer();
        renderer->GetSortingOrder();
        renderer->UpdateTransformInfo();
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        filter->BeforeComponentDestroyed();
    }

    int32_t meshID = 0;
    int32_t instanceID = 0; // a mesh instance the filter made for the script member
};

// Reads the input (after its first byte, which picks one of the four readers) into the scene's
// filter or renderer, awakes it as loading does, takes the script member's mesh instance for a
// filter and exercises the scene.
inline void ReadAndExercise(const uint8_t* data, size_t size, const TypeTree& tree, bool intoFilter)
{
    if (size < 1)
        return;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    FuzzScene scene;
    Object& target = intoFilter ? static_cast<Object&>(*scene.filter) : static_cast<Object&>(*scene.renderer);
    ReadObjectWithFuzzedReaderOf4(target, tree, bytes, data[0] % 4);
    target.AwakeAfterLoad(0);
    if (intoFilter)
        if (Mesh* instance = scene.filter->GetInstantiatedMesh())
            scene.instanceID = instance->GetInstanceID();
    scene.Exercise();
}
} // namespace meshrendererfuzz
