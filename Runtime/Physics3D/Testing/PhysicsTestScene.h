// The 3D physics tests' scene: the object model with the 3D classes, a physics manager in slot 9
// for the scene's life, game objects made with components (destroyed with the scene, which then
// checks that the kit scene is left without actors), fixed steps, and a component that records
// the physics messages and transform changes its game object receives.
#pragma once

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace physicstestscene
{
// An object of any stored layout: its fields, written by one generic function of the transfer,
// under a class version.
struct StoredFields
{
    int16_t version;
    std::function<void(transfer::TypeTree&)> tree;
    std::function<void(transfer::StreamedWrite&)> write;
    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(version);
        if constexpr (std::is_same_v<TF, transfer::TypeTree>)
            tree(t);
        else
            write(t);
    }
};
template<class Fields>
StoredFields Stored(int16_t version, Fields fields)
{
    return StoredFields{ version, fields, fields };
}

// Reads the stored fields by name into a new object of the class (the caller frees it).
inline Object* ReadStored(const char* className, StoredFields stored)
{
    TypeTree tree;
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    generator.BeginTransfer("Base", className, nullptr, 0);
    stored.Transfer(generator);
    generator.EndTransfer();
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    Object* object = Object::Produce(GetTypeRegistry().FindTypeByName(className));
    ReadObjectSafe(*object, tree, reader, 0, data.size(), 0);
    return object;
}

// Records, in order, the physics messages its game object receives.
class PhysicsMessageRecorder : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsMessageRecorder, Component)
public:
    explicit PhysicsMessageRecorder(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    // The masked physics messages it handles, as a script with those methods would.
    uint32_t ComputeMessageMask() const override
    {
        return Messages::kCollisionEnter.GetMaskBit() | Messages::kCollisionStay.GetMaskBit() | Messages::kCollisionExit.GetMaskBit() |
               Messages::kTriggerStay.GetMaskBit();
    }

    struct Received
    {
        std::string message;
        const void* argument;
        uint32_t events;     // collisions: the report's events
        int32_t side;        // collisions: the receiving side
        size_t contactCount; // collisions: the report's contact points
        bool onMainThread;
    };
    std::vector<Received> received;

    size_t Count(const std::string& message) const
    {
        size_t n = 0;
        for (const Received& r : received)
            n += r.message == message ? 1 : 0;
        return n;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Received& r : received)
            names.push_back(r.message);
        return names;
    }
    static void InitializeClass();
};

// Game objects whose transform changed, in order, while a test listens.
std::vector<int32_t>*& TransformChangeLog();

void RegisterPhysicsTestClasses();

class PhysicsTestScene
{
public:
    PhysicsTestScene()
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        InstallTransformTransfers();
        InstallGameObjectTransfers();
        manager = Object::Produce<PhysicsManager>();
        manager->ResetToDefaults();
        SetGameManager(kPhysicsManagerSlot, manager);
        manager->AwakeAfterLoad(0);
        // Meshes reach their collision data through the module.
        m_PreviousModule = GetPhysicsModule();
        SetPhysicsModule(&GetPhysics3DModule());
    }
    ~PhysicsTestScene()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(*it)))
                DestroyObjectHighLevel(go, true);
        // Every actor goes with its component.
        EXPECT_EQ(0u, GetPhysicsScene()->getNbActors(physx::PxActorTypeFlag::eRIGID_STATIC | physx::PxActorTypeFlag::eRIGID_DYNAMIC));
        SetPhysicsModule(m_PreviousModule);
        SetGameManager(kPhysicsManagerSlot, nullptr);
        Object::DestroyAndFree(manager);
        ClearLogMessageOnceSet();
    }
    PhysicsTestScene(const PhysicsTestScene&) = delete;
    PhysicsTestScene& operator=(const PhysicsTestScene&) = delete;

    GameObject* Make(const char* name, const Vector3f& position = Vector3f(0, 0, 0), GameObject* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->GetTransform().SetParent(&parent->GetTransform());
        go->GetTransform().SetPosition(position);
        return go;
    }
    template<class T>
    T* Add(GameObject* go)
    {
        return static_cast<T*>(AddComponent(*go, T::GetTypeStatic()));
    }
    // A static box of the size (no body).
    BoxCollider* StaticBox(const char* name, const Vector3f& position, const Vector3f& size, GameObject** made = nullptr)
    {
        GameObject* go = Make(name, position);
        BoxCollider* box = Add<BoxCollider>(go);
        box->SetSize(size);
        if (made != nullptr)
            *made = go;
        return box;
    }
    // A unit box body at the position under the parent, recording its messages.
    Rigidbody* BoxBody(const char* name, const Vector3f& position, GameObject* parent = nullptr, GameObject** made = nullptr)
    {
        GameObject* go = Make(name, position, parent);
        Rigidbody* body = Add<Rigidbody>(go);
        Add<BoxCollider>(go);
        Add<PhysicsMessageRecorder>(go);
        if (made != nullptr)
            *made = go;
        return body;
    }
    bool Step(int steps = 1, float dt = 1.0f / 60.0f)
    {
        bool stepped = false;
        for (int i = 0; i < steps; ++i)
            stepped |= manager->FixedUpdate(dt);
        return stepped;
    }

    PhysicsManager* manager = nullptr;

private:
    std::vector<int32_t> m_Made;
    PhysicsModule* m_PreviousModule = nullptr;
};
} // namespace physicstestscene
