// Helpers for the animation asset tests: the object model with the animation classes, round
// trips of whole objects through the streamed and safe back ends, stored layouts of older data
// written with the same machinery, and a user object that counts the animation messages it
// receives. One test at a time; objects made here are destroyed by the test.
#pragma once

#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"

#include <functional>

namespace animationtest
{
// Receives the animation messages through a users list of its own (linked to a clip or a
// controller) and counts them; a test hook runs inside each delivery.
class AnimationUserProbe : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimationUserProbe, NamedObject)
public:
    static constexpr int32_t kClassID = 100901;
    explicit AnimationUserProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : NamedObject(label, mode), m_Users(this, label)
    {
    }

    ObjectUserList m_Users;
    int modifiedMotion = 0;
    int deletedMotion = 0;
    int modifiedController = 0;
    std::function<void(AnimationUserProbe&)> onMessage;

    static void InitializeClass()
    {
        auto count = [](void* receiver, int32_t messageIndex, MessageData&) {
            AnimationUserProbe& probe = *static_cast<AnimationUserProbe*>(receiver);
            if (messageIndex == Messages::kDidModifyMotion.messageID)
                ++probe.modifiedMotion;
            else if (messageIndex == Messages::kDidDeleteMotion.messageID)
                ++probe.deletedMotion;
            else if (messageIndex == Messages::kDidModifyAnimatorController.messageID)
                ++probe.modifiedController;
            if (probe.onMessage)
                probe.onMessage(probe);
        };
        for (const MessageIdentifier* message : { &Messages::kDidModifyMotion, &Messages::kDidDeleteMotion, &Messages::kDidModifyAnimatorController })
            GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), *message, count, nullptr);
    }
};

// Registered beside RegisterAnimationClasses (both through ORVEX_TEST_CLASS_REGISTRATION in
// one test file, which also defines the probe's type record).
inline void RegisterAnimationTestClasses()
{
    RegisterObjectClass<AnimationUserProbe>("AnimationUserProbe", AnimationUserProbe::kClassID,
                                            ObjectClassOptions{ .initializeClass = &AnimationUserProbe::InitializeClass });
}

template<class T>
T* Make()
{
    EnsureObjectModel();
    return Object::Produce<T>();
}

// Destroys the objects of a test in reverse order of making.
class ObjectScope
{
public:
    ~ObjectScope()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                Object::DestroyAndFree(object);
    }
    template<class T>
    T* Make()
    {
        T* object = animationtest::Make<T>();
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // Runs the engine's destruction of one object now.
    void Destroy(Object* object)
    {
        object->CleanupBeforeDestroy();
        Object::DestroyAndFree(object);
    }

private:
    std::vector<int32_t> m_Objects;
};

inline dynamic_array<uint8_t> WriteStreamed(Object& object, uint32_t flags = 0)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToVector(object, data, flags);
    return data;
}

inline bool ReadStreamed(Object& object, dynamic_array<uint8_t>& data, uint32_t flags = 0)
{
    return ReadObjectFromVector(object, data, flags);
}

// Writes the object's stream and type tree and reads both back by name into another object.
inline void ReadSafeFromObject(Object& into, Object& from, uint32_t flags = 0)
{
    TypeTree tree;
    GenerateTypeTree(from, tree, flags);
    dynamic_array<uint8_t> data = WriteStreamed(from, flags);
    MemoryCacheReader reader(data);
    ReadObjectSafe(into, tree, reader, 0, data.size(), flags);
}

// A stored layout (a struct with GetTypeString naming the class, kSerializeVersion and a
// Transfer member) read by name into an object.
template<class Stored>
void ReadSafeFromLayout(Object& into, Stored& stored, uint32_t flags = 0)
{
    TypeTree tree;
    {
        TypeTreeTransfer generator(tree, flags, nullptr, 0);
        generator.Transfer(stored, "Base");
    }
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter writer(data);
        StreamedWriteTransfer transfer(flags);
        transfer.GetStream().Init(writer);
        stored.Transfer(transfer);
        transfer.GetStream().End();
    }
    MemoryCacheReader reader(data);
    ReadObjectSafe(into, tree, reader, 0, data.size(), flags);
}
} // namespace animationtest
