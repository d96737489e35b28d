/*
 * Checks in which order a queue wakes its objects, which types land in which bucket, and what
 * happens to objects destroyed before their turn. The recorder classes append their instance ID to
 * a shared list when awakened, so a test fills a queue, runs one of the two awake calls and
 * compares that list with the expected IDs. Two script-host hooks, installed before each test and
 * reset after it, supply buckets and execution order for the recorder types. The shared lists and
 * pointers are file-level state, so each test has to start with them cleared.
 */
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/ScriptLoadingHooks.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
std::vector<int32_t> s_AwakeOrder;
// Destroyed by the next awake call (as an awake that removes another component would).
Object* s_DestroyedByNextAwake = nullptr;
// The objects the execution-order hook was asked about; a destroyed one is only compared.
std::vector<const Object*> s_OrderAskedOf;
// Holds the address of an object that has already been freed. It may be compared with other
// pointers but not dereferenced.
const Object* s_Destroyed = nullptr;

// Sits between an engine base class and the concrete test class, so one override serves managers,
// transforms, components and plain objects alike. The concrete class still declares its own
// runtime type, and that type is what the bucket choice looks at.
template<class Base>
class AwakeRecorder : public Base
{
public:
    explicit AwakeRecorder(MemLabelIdentifier label, ObjectCreationMode mode) : Base(label, mode) {}
    void AwakeAfterLoad(int32_t) override
    {
        // The ID is stored before anything is destroyed, so the list also holds the awake that
        // does the destroying.
        s_AwakeOrder.push_back(this->GetInstanceID());
        // The exchange empties the pointer as it reads it, so only one awake destroys the object;
        // later awakes find null and just record themselves.
        if (Object* doomed = std::exchange(s_DestroyedByNextAwake, nullptr))
        {
            // Noted before the memory is released, so the execution-order hook can recognise the
            // address and stay away from the object.
            s_Destroyed = doomed;
            Object::DestroyAndFree(doomed);
        }
    }
};

class RecordedManager : public AwakeRecorder<GameManager>
{
    ORVEX_DECLARE_OBJECT_CLASS(RecordedManager, GameManager)
public:
    explicit RecordedManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : AwakeRecorder(label, mode) {}
};
class RecordedTransform : public AwakeRecorder<Transform>
{
    ORVEX_DECLARE_OBJECT_CLASS(RecordedTransform, Transform)
public:
    explicit RecordedTransform(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : AwakeRecorder(label, mode) {}
};
class RecordedComponent : public AwakeRecorder<Component>
{
    ORVEX_DECLARE_OBJECT_CLASS(RecordedComponent, Component)
public:
    explicit RecordedComponent(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : AwakeRecorder(label, mode) {}
};
// Placed by the script host's table: one with the game objects, one with the behaviours,
// one (a component) with the textures.
class RecordedGameObjectLike : public AwakeRecorder<EditorExtension>
{
    ORVEX_DECLARE_OBJECT_CLASS(RecordedGameObjectLike, EditorExtension)
public:
    explicit RecordedGameObjectLike(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : AwakeRecorder(label, mode) {}
};
class RecordedBehaviour : public AwakeRecorder<Component>
{
    ORVEX_DECLARE_OBJECT_CLASS(RecordedBehaviour, Component)
public:
    explicit RecordedBehaviour(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : AwakeRecorder(label, mode) {}
    // The value the execution-order hook returns for this behaviour. Lower values wake earlier, so
    // -5 comes before the default 0.
    int32_t m_Order = 0;
};
class RecordedTextureLike : public AwakeRecorder<Component>
{
    ORVEX_DECLARE_OBJECT_CLASS(RecordedTextureLike, Component)
public:
    explicit RecordedTextureLike(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : AwakeRecorder(label, mode) {}
};
ORVEX_DEFINE_OBJECT_CLASS(RecordedManager)
ORVEX_DEFINE_OBJECT_CLASS(RecordedTransform)
ORVEX_DEFINE_OBJECT_CLASS(RecordedComponent)
ORVEX_DEFINE_OBJECT_CLASS(RecordedGameObjectLike)
ORVEX_DEFINE_OBJECT_CLASS(RecordedBehaviour)
ORVEX_DEFINE_OBJECT_CLASS(RecordedTextureLike)

void RegisterAwakeQueueClasses()
{
    RegisterObjectClass<RecordedManager>("RecordedManager", 93301);
    RegisterObjectClass<RecordedTransform>("RecordedTransform", 93302);
    RegisterObjectClass<RecordedComponent>("RecordedComponent", 93303);
    RegisterObjectClass<RecordedGameObjectLike>("RecordedGameObjectLike", 93304);
    RegisterObjectClass<RecordedBehaviour>("RecordedBehaviour", 93305);
    RegisterObjectClass<RecordedTextureLike>("RecordedTextureLike", 93306);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterAwakeQueueClasses);

// Compares exact type pointers, so a class derived from one of these three would not match. For
// any other type it returns kNoBucket (16), one past the last valid bucket, which leaves the
// choice to the queue's own rules: RecordedComponent gets no answer here and still ends up in
// bucket 12.
int32_t TestAwakeBucket(const RuntimeTypeInfo* type)
{
    if (type == RecordedGameObjectLike::GetTypeStatic())
        return 1;
    if (type == RecordedBehaviour::GetTypeStatic())
        return 15;
    if (type == RecordedTextureLike::GetTypeStatic())
        return 3;
    return AwakeFromLoadQueue::kNoBucket;
}
int32_t TestExecutionOrder(Object* object)
{
    // Recorded before the destroyed check, so a question about a freed object shows up in the list
    // instead of passing unnoticed.
    s_OrderAskedOf.push_back(object);
    // Has to come before the cast, which would need to read the object's type from freed memory.
    if (object == s_Destroyed)
        return 0;
    RecordedBehaviour* behaviour = dynamic_pptr_cast<RecordedBehaviour>(object);
    return behaviour != nullptr ? behaviour->m_Order : 0;
}

class AwakeFromLoadQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        {
            LogCapture quiet;
            EnsureObjectModel();
        }
        // Installed anew for each test, because TearDown puts back a default-constructed set.
        ScriptLoadingHooks hooks;
        hooks.getAwakeBucket = &TestAwakeBucket;
        hooks.getExecutionOrder = &TestExecutionOrder;
        SetScriptLoadingHooks(hooks);
        s_AwakeOrder.clear();
        s_OrderAskedOf.clear();
        // Pointers left by an earlier test could match a new object that happens to reuse the same
        // address.
        s_Destroyed = s_DestroyedByNextAwake = nullptr;
    }
    void TearDown() override
    {
        SetScriptLoadingHooks(ScriptLoadingHooks());
        // Frees whatever Make handed out. An object that a test destroys itself must therefore not
        // be in this list, or it would be freed twice.
        for (Object* o : m_Objects)
            Object::DestroyAndFree(o);
    }
    // For objects that live until the end of the test. Those meant to die earlier are created with
    // Object::Produce directly, which keeps them out of m_Objects.
    template<class T>
    T* Make()
    {
        T* object = Object::Produce<T>();
        m_Objects.push_back(object);
        return object;
    }
    std::vector<Object*> m_Objects;
};

TEST_F(AwakeFromLoadQueueTest, BucketsOfTheEngineClasses)
{
    struct Case
    {
        const RuntimeTypeInfo* type;
        int bucket;
    };
    // RecordedTextureLike is a Component, yet 3 is expected rather than the 12 of
    // RecordedComponent, so the hook's answer must win over the component rule. RectTransform and
    // RecordedTransform show that the transform rule covers derived classes.
    const Case cases[] = {
        { GameObject::GetTypeStatic(), 1 },
        { Transform::GetTypeStatic(), 2 },
        { RectTransform::GetTypeStatic(), 2 },
        { RecordedTransform::GetTypeStatic(), 2 },
        { RecordedComponent::GetTypeStatic(), 12 },
        { RecordedManager::GetTypeStatic(), 0 },
        { RecordedTextureLike::GetTypeStatic(), 3 },
        { NamedObject::GetTypeStatic(), 7 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type->className);
        EXPECT_EQ(c.bucket, AwakeFromLoadQueue::DetermineBucket(c.type));
    }
}

TEST_F(AwakeFromLoadQueueTest, LoadedObjectsWakeByBucketThenByInstanceID)
{
    RecordedBehaviour* behaviour = Make<RecordedBehaviour>();
    RecordedComponent* componentA = Make<RecordedComponent>();
    RecordedTransform* transform = Make<RecordedTransform>();
    RecordedComponent* componentB = Make<RecordedComponent>();
    RecordedGameObjectLike* gameObject = Make<RecordedGameObjectLike>();
    RecordedManager* manager = Make<RecordedManager>();
    // Made last, so it has the lowest ID of all, yet it is expected fourth: the bucket counts
    // before the ID.
    RecordedTextureLike* textureLike = Make<RecordedTextureLike>();

    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Added in a scrambled order; run-time IDs fall as objects are made.
    for (Object* o : std::vector<Object*>{ componentB, behaviour, manager, componentA, transform, textureLike, gameObject })
        queue.Add(o);
    queue.PersistentManagerAwakeFromLoad();
    const std::vector<int32_t> expected = { manager->GetInstanceID(),     gameObject->GetInstanceID(), transform->GetInstanceID(),
                                            textureLike->GetInstanceID(), componentB->GetInstanceID(), componentA->GetInstanceID(),
                                            behaviour->GetInstanceID() };
    EXPECT_EQ(expected, s_AwakeOrder);
    EXPECT_LT(componentB->GetInstanceID(), componentA->GetInstanceID()) << "lower IDs first within a bucket";
}

TEST_F(AwakeFromLoadQueueTest, ClonedBehavioursWakeInExecutionOrderThenCreationOrder)
{
    RecordedBehaviour* early = Make<RecordedBehaviour>();
    RecordedBehaviour* late = Make<RecordedBehaviour>();
    RecordedBehaviour* first = Make<RecordedBehaviour>();
    // The other two keep order 0 and so tie. The tie goes to the larger ID, which belongs to the
    // one made earlier, so early precedes late although late is added first.
    first->m_Order = -5;
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(late);
    queue.Add(first);
    queue.Add(early);
    queue.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad, false);
    EXPECT_EQ((std::vector<int32_t>{ first->GetInstanceID(), early->GetInstanceID(), late->GetInstanceID() }), s_AwakeOrder);
}

TEST_F(AwakeFromLoadQueueTest, DestroyedObjectsAreSkipped)
{
    RecordedComponent* kept = Make<RecordedComponent>();
    RecordedComponent* gone = Object::Produce<RecordedComponent>();
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(kept);
    queue.Add(gone);
    // Destroyed after being added, so the queue still holds an entry for an object that no longer
    // exists when awakening starts.
    Object::DestroyAndFree(gone);
    queue.PersistentManagerAwakeFromLoad();
    EXPECT_EQ(std::vector<int32_t>{ kept->GetInstanceID() }, s_AwakeOrder);
}
// A behaviour of a cloned batch destroyed by the awake of an earlier bucket (a game object's)
// is neither asked for its execution order nor woken.
TEST_F(AwakeFromLoadQueueTest, ClonedBehaviourDestroyedByAnEarlierBucketIsLeftOut)
{
    RecordedBehaviour* kept = Make<RecordedBehaviour>();
    RecordedBehaviour* doomed = Object::Produce<RecordedBehaviour>();
    RecordedGameObjectLike* destroyer = Make<RecordedGameObjectLike>();
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(kept);
    queue.Add(doomed);
    queue.Add(destroyer);
    // The destroyer is in bucket 1 and the behaviours in bucket 15, so the destroyer's awake is
    // the one that picks this up, although it was added last.
    s_DestroyedByNextAwake = doomed;
    queue.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad, false);
    EXPECT_EQ((std::vector<int32_t>{ destroyer->GetInstanceID(), kept->GetInstanceID() }), s_AwakeOrder);
    // The exact comparison fails if the freed object is asked about at all, and also if kept is
    // asked about more than once.
    EXPECT_EQ(std::vector<const Object*>{ kept }, s_OrderAskedOf);
}
} // namespace
