// Scene content for the scene tests and benchmarks: a generator that writes a hierarchy of
// game objects with transforms (and, if asked, a recording component each) as a level file
// with the engine's writer, and the recorder of the awake calls of those components.
// One .cpp per program says ORVEX_DEFINE_SCENE_TEST_CLASSES() once.
#pragma once

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <cstdio>
#include <string>
#include <vector>

// One recorded awake: the node's name and what stood when its component woke.
struct SceneTestAwake
{
    std::string name;
    bool transformHasStorage;
    bool transformLinked; // its game object and, below the root, its father are set
};

// The awake calls of the recording components in the order they ran (null: not recorded).
inline std::vector<SceneTestAwake>*& SceneTestAwakeSink()
{
    static std::vector<SceneTestAwake>* sink = nullptr;
    return sink;
}

// A plain component on each node that records its awake: components wake after every game
// object and transform of the load.
class SceneAwakeRecorder : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(SceneAwakeRecorder, Component)
public:
    static constexpr int32_t kClassID = 93503;
    explicit SceneAwakeRecorder(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}

    void AwakeAfterLoad(int32_t mode) override
    {
        Component::AwakeAfterLoad(mode);
        if (SceneTestAwakeSink() == nullptr)
            return;
        GameObject* go = GetGameObjectPtr();
        Transform* t = go != nullptr ? go->FindTransform() : nullptr;
        const bool isRoot = go != nullptr && std::string(go->GetName()) == "Node0";
        SceneTestAwakeSink()->push_back(SceneTestAwake{ go != nullptr ? go->GetName() : "", t != nullptr && t->HasHierarchy(),
                                                        t != nullptr && t->GetGameObjectPtr() == go && (isRoot || t->GetParent() != nullptr) });
    }
};

#define ORVEX_DEFINE_SCENE_TEST_CLASSES()                                                                  \
    ORVEX_DEFINE_OBJECT_CLASS(SceneAwakeRecorder)                                                          \
    static void RegisterSceneTestClasses()                                                                 \
    {                                                                                                      \
        RegisterObjectClass<SceneAwakeRecorder>("SceneAwakeRecorder", SceneAwakeRecorder::kClassID);      \
    }                                                                                                      \
    static const bool s_SceneTestClassesRegistered = (AddClassRegistrationFunction(&RegisterSceneTestClasses), true);

// Game objects and transforms read and write their fields; no script hooks.
inline void InstallSceneTestHooks()
{
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    SetScriptLoadingHooks(ScriptLoadingHooks());
}

// Node i ("Node<i>"): game object at local identifier k*i+1, transform at k*i+2 and, with
// recorders, the recorder at k*i+3 (k = 2 or 3); the parent of node i (i > 0) is node
// (i-1)/fanout, so the hierarchy has one root. Node i lies at (i, i % 7, -1) in its father.
struct SceneHierarchyShape
{
    int32_t count;
    int32_t fanout;
    bool recorders = true;
    int64_t Stride() const { return recorders ? 3 : 2; }
    int64_t ObjectLocal(int32_t i) const { return Stride() * i + 1; }
    int64_t TransformLocal(int32_t i) const { return Stride() * i + 2; }
    int32_t Parent(int32_t i) const { return i == 0 ? -1 : (i - 1) / fanout; }
    static Vector3f Position(int32_t i) { return Vector3f(static_cast<float>(i), static_cast<float>(i % 7), -1.0f); }
};

inline void WriteSceneHierarchy(const SceneHierarchyShape& shape, dynamic_array<uint8_t>& out)
{
    std::vector<GameObject*> nodes;
    for (int32_t i = 0; i < shape.count; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "Node%d", i);
        GameObject* go = shape.recorders ? CreateGameObject(name, "Transform", "SceneAwakeRecorder", nullptr)
                                         : CreateGameObject(name, "Transform", nullptr);
        if (i > 0)
            go->FindTransform()->SetParent(nodes[shape.Parent(i)]->FindTransform(), kSetParentKeepLocal);
        go->FindTransform()->SetLocalPosition(SceneHierarchyShape::Position(i));
        nodes.push_back(go);
    }
    ObjectFileWriter writer;
    for (int32_t i = 0; i < shape.count; ++i)
    {
        writer.AddObject(*nodes[i], shape.ObjectLocal(i));
        writer.AddObject(*nodes[i]->FindTransform(), shape.TransformLocal(i));
        if (shape.recorders)
            writer.AddObject(nodes[i]->GetComponentAtIndex(1), shape.TransformLocal(i) + 1);
    }
    writer.Write(out);
    DestroyObjectHighLevel(nodes[0], true);
}

// The first live game object of that name, or null.
inline GameObject* FindGameObjectNamed(const char* name)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), found);
    for (Object* o : found)
        if (std::string(static_cast<GameObject*>(o)->GetName()) == name)
            return static_cast<GameObject*>(o);
    return nullptr;
}

// Destroys every game object of a loaded test hierarchy still alive (the roots, with their
// subtrees): the nodes are the game objects named "Node<i>".
inline void DestroySceneTestObjects()
{
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), found);
    std::vector<int32_t> roots;
    for (Object* o : found)
    {
        GameObject* go = static_cast<GameObject*>(o);
        Transform* t = go->FindTransform();
        if (std::string(go->GetName()).rfind("Node", 0) == 0 && (t == nullptr || t->GetParent() == nullptr))
            roots.push_back(go->GetInstanceID());
    }
    for (int32_t id : roots)
        if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
            DestroyObjectHighLevel(go, true);
}
