// Scene content for the scene tests and benchmarks: a stored node object with a stored
// transform (parent, ordered children, position), a generator that writes a hierarchy of
// them as a level file with the engine's writer, and a recorder of awake calls.
// One .cpp per program says ORVEX_DEFINE_SCENE_TEST_CLASSES() once.
#pragma once

#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

#include <cstdio>
#include <string>
#include <vector>

// Instance IDs in the order their AwakeAfterLoad ran (null: not recorded).
inline std::vector<int32_t>*& SceneTestAwakeSink()
{
    static std::vector<int32_t>* sink = nullptr;
    return sink;
}
inline void RecordSceneTestAwake(int32_t id)
{
    if (SceneTestAwakeSink() != nullptr)
        SceneTestAwakeSink()->push_back(id);
}

// Stands for a game object: a name and its transform.
class SceneNodeObject : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(SceneNodeObject, EditorExtension)
public:
    static constexpr int32_t kClassID = 93501;
    explicit SceneNodeObject(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : EditorExtension(label, mode) {}

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Transform, "m_Transform", kStrongReference);
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
    void AwakeAfterLoad(int32_t) override { RecordSceneTestAwake(GetInstanceID()); }
    const char* GetName() const override { return m_Name.c_str(); }

    core::string m_Name;
    PPtr<Object> m_Transform;
};

// A transform whose links are stored: linked up when it wakes.
class SceneNodeTransform : public Transform
{
    ORVEX_DECLARE_OBJECT_CLASS(SceneNodeTransform, Transform)
public:
    static constexpr int32_t kClassID = 93502;
    explicit SceneNodeTransform(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Transform(label, mode) {}

    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_Owner, "m_GameObject");
        transfer.Transfer(m_FatherRef, "m_Father");
        transfer.Transfer(m_ChildRefs, "m_Children", kStrongReference);
        transfer.Transfer(m_Position, "m_LocalPosition");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
    void AwakeAfterLoad(int32_t) override
    {
        RecordSceneTestAwake(GetInstanceID());
        SetParentInternal(dynamic_pptr_cast<Transform>(DereferenceInstanceID(m_FatherRef.GetInstanceID())));
        GetChildrenInternal().clear();
        for (const PPtr<Object>& child : m_ChildRefs)
            if (Transform* t = dynamic_pptr_cast<Transform>(DereferenceInstanceID(child.GetInstanceID())))
                GetChildrenInternal().push_back(t);
    }

    PPtr<Object> m_Owner;
    PPtr<Object> m_FatherRef;
    dynamic_array<PPtr<Object>> m_ChildRefs;
    Vector3f m_Position{ 0, 0, 0 };
};

#define ORVEX_DEFINE_SCENE_TEST_CLASSES()                                                                  \
    ORVEX_DEFINE_OBJECT_CLASS(SceneNodeObject)                                                             \
    ORVEX_DEFINE_OBJECT_CLASS(SceneNodeTransform)                                                          \
    static void RegisterSceneTestClasses()                                                                 \
    {                                                                                                      \
        RegisterObjectClass<SceneNodeObject>("SceneNodeObject", SceneNodeObject::kClassID);               \
        RegisterObjectClass<SceneNodeTransform>("SceneNodeTransform", SceneNodeTransform::kClassID);      \
    }                                                                                                      \
    static const bool s_SceneTestClassesRegistered = (AddClassRegistrationFunction(&RegisterSceneTestClasses), true);

// The node objects wake with the game objects.
inline int32_t SceneTestAwakeBucket(const RuntimeTypeInfo* type)
{
    return type == SceneNodeObject::GetTypeStatic() ? 1 : AwakeFromLoadQueue::kNoBucket;
}
inline void InstallSceneTestHooks()
{
    ScriptLoadingHooks hooks;
    hooks.getAwakeBucket = &SceneTestAwakeBucket;
    SetScriptLoadingHooks(hooks);
}

// Node i: object at local identifier 2i+1, transform at 2i+2; parent of node i (i > 0) is
// node (i-1)/fanout, so the hierarchy has one root.
struct SceneHierarchySpec
{
    int32_t count;
    int32_t fanout;
    static int64_t ObjectLocal(int32_t i) { return 2 * static_cast<int64_t>(i) + 1; }
    static int64_t TransformLocal(int32_t i) { return 2 * static_cast<int64_t>(i) + 2; }
    int32_t Parent(int32_t i) const { return i == 0 ? -1 : (i - 1) / fanout; }
};

inline void WriteSceneHierarchy(const SceneHierarchySpec& shape, dynamic_array<uint8_t>& out)
{
    std::vector<SceneNodeObject*> objects;
    std::vector<SceneNodeTransform*> transforms;
    for (int32_t i = 0; i < shape.count; ++i)
    {
        SceneNodeObject* object = Object::Produce<SceneNodeObject>();
        SceneNodeTransform* transform = Object::Produce<SceneNodeTransform>();
        char name[32];
        std::snprintf(name, sizeof(name), "Node%d", i);
        object->m_Name = name;
        object->m_Transform = PPtr<Object>(transform);
        transform->m_Owner = PPtr<Object>(object);
        transform->m_Position = Vector3f(static_cast<float>(i), static_cast<float>(i % 7), -1.0f);
        objects.push_back(object);
        transforms.push_back(transform);
    }
    for (int32_t i = 1; i < shape.count; ++i)
    {
        transforms[i]->m_FatherRef = PPtr<Object>(transforms[shape.Parent(i)]);
        transforms[shape.Parent(i)]->m_ChildRefs.push_back(PPtr<Object>(transforms[i]));
    }
    ObjectFileWriter writer;
    for (int32_t i = 0; i < shape.count; ++i)
    {
        writer.AddObject(*objects[i], SceneHierarchySpec::ObjectLocal(i));
        writer.AddObject(*transforms[i], SceneHierarchySpec::TransformLocal(i));
    }
    writer.Write(out);
    for (int32_t i = 0; i < shape.count; ++i)
    {
        Object::DestroyAndFree(objects[i]);
        Object::DestroyAndFree(transforms[i]);
    }
}

// Destroys every node object and transform still alive.
inline void DestroySceneTestObjects()
{
    for (const RuntimeTypeInfo* type : { SceneNodeTransform::GetTypeStatic(), SceneNodeObject::GetTypeStatic() })
    {
        dynamic_array<Object*> found(kMemTempAlloc);
        Object::FindObjectsOfType(type, found);
        std::vector<int32_t> ids;
        for (Object* o : found)
            ids.push_back(o->GetInstanceID());
        for (int32_t id : ids)
            if (Object* o = Object::IDToPointer(id))
                Object::DestroyAndFree(o);
    }
}
