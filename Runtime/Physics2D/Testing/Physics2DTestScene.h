// The 2D components' test scene: the object model with the 2D classes, the manager, game objects
// made with components (destroyed with the scene, which then checks that the world is left
// with its ground body only), fixed steps, and a component that records the 2D messages its
// game object receives.
#pragma once

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2D.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace physics2dtestscene
{
inline void RegisterPhysics2DTestClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterPhysics2DClasses();
}

class Physics2DTestScene
{
public:
    Physics2DTestScene()
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        InstallTransformTransfers();
        InstallGameObjectTransfers();
        CreatePhysics2DWorldState();
        CreatePhysics2DManager();
        manager = GetPhysics2DManagerInstance();
        world = GetPhysics2DWorld();
        PushPhysics2DTuningValues(Physics2DSettingsValues());
    }
    ~Physics2DTestScene()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(*it)))
                DestroyObjectHighLevel(go, true);
        // Every body, fixture and joint goes with its component.
        EXPECT_EQ(1, world->GetBodyCount());
        EXPECT_EQ(0, world->GetJointCount());
        EXPECT_EQ(0, GetPhysics2DWorldState()->groundBody->GetFixtureCount());
    }
    Physics2DTestScene(const Physics2DTestScene&) = delete;
    Physics2DTestScene& operator=(const Physics2DTestScene&) = delete;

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
    void Step(int steps = 1, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < steps; ++i)
            manager->Step(dt);
    }

    Physics2DManager* manager = nullptr;
    b2World* world = nullptr;

private:
    std::vector<int32_t> m_Made;
};

// A settings object in the manager slot for the test's scope.
struct ScopedPhysics2DSettings
{
    ScopedPhysics2DSettings()
    {
        settings = Object::Produce<Physics2DSettings>();
        settings->ResetToDefaults();
        SetGameManager(kPhysics2DSettingsSlot, settings);
    }
    ~ScopedPhysics2DSettings()
    {
        SetGameManager(kPhysics2DSettingsSlot, nullptr);
        Object::DestroyAndFree(settings);
        PushPhysics2DTuningValues(Physics2DSettingsValues());
    }
    ScopedPhysics2DSettings(const ScopedPhysics2DSettings&) = delete;
    ScopedPhysics2DSettings& operator=(const ScopedPhysics2DSettings&) = delete;
    Physics2DSettingsValues& Values() { return settings->GetValuesForWrite(); }
    Physics2DSettings* settings;
};

// Records, by name, every 2D message its game object receives, with what each carried.
class Physics2DMessageRecorder : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Physics2DMessageRecorder, Component)
public:
    explicit Physics2DMessageRecorder(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}

    struct Received
    {
        std::string message;
        const void* argument;
        int32_t contactCount; // collisions: the record's contact points
    };
    std::vector<Received> received;
    // Called from within the message (e.g. to destroy something in a break handler).
    void (*onMessage)(Physics2DMessageRecorder& self, const Received& message) = nullptr;

    size_t Count(const std::string& message) const
    {
        size_t n = 0;
        for (const Received& r : received)
            n += r.message == message ? 1 : 0;
        return n;
    }
    static void InitializeClass();
};

// A circle collider whose geometry fails after it has made its shape, as a kind does when a later
// piece of its geometry is unusable; it keeps the addresses of the shapes of its last build.
class Physics2DFailingCollider : public CircleCollider2D
{
    ORVEX_DECLARE_OBJECT_CLASS(Physics2DFailingCollider, CircleCollider2D)
public:
    explicit Physics2DFailingCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : CircleCollider2D(label, mode)
    {
    }

    bool GenerateShapes(ShapeList2D& shapes, const Matrix4x4f& relativeMatrix) override
    {
        CircleCollider2D::GenerateShapes(shapes, relativeMatrix);
        made.assign(shapes.begin(), shapes.end());
        return false;
    }
    std::vector<const void*> made;
};
} // namespace physics2dtestscene
