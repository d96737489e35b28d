// Component: the base of everything that lives on a game object; knows its game object and
// defines the operations through which the game object talks to it (message mask,
// deactivation, the last call before destruction, the enabled flag). NamedObject: the base
// of assets that carry their own name. Main thread.
#pragma once

#include "Runtime/Core/SharedString.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

class GameObject;
class Transform;

// Deactivation modes passed to Component::Deactivate.
enum DeactivateOperation : int32_t
{
    kNormalDeactivate = 0,
    kComponentRemovedDeactivate = 1,
    kDestroyHierarchyDeactivate = 2, // a hierarchy being destroyed
};

// The field lists of game objects and components live above serialization: code there installs
// them per class, and the six transfer operations of GameObject and Component call the one
// installed for the object's class or its nearest base that has one.
struct InstalledTransferFunctions
{
    void (*streamedWrite)(Object&, transfer::StreamedWrite&) = nullptr;
    void (*streamedRead)(Object&, transfer::StreamedRead&) = nullptr;
    void (*remapPPtr)(Object&, transfer::RemapPPtr&) = nullptr;
    void (*typeTree)(Object&, transfer::TypeTree&) = nullptr;
    void (*streamedReadSwapped)(Object&, transfer::StreamedReadSwapped&) = nullptr;
    void (*safeRead)(Object&, transfer::SafeRead&) = nullptr;
};
void SetInstalledTransferFunctions(const RuntimeTypeInfo* type, const InstalledTransferFunctions& functions);
const InstalledTransferFunctions* FindInstalledTransferFunctions(const RuntimeTypeInfo* type);

// The six transfer operations of a class whose fields are installed from above.
#define ORVEX_DECLARE_INSTALLED_TRANSFERS()                                   \
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;             \
    void TransferStreamedRead(transfer::StreamedRead& t) override;               \
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;                     \
    void TransferTypeTree(transfer::TypeTree& t) override;                       \
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override; \
    void TransferSafeRead(transfer::SafeRead& t) override;
// The definitions that go with it, in the class's own source file.
#define ORVEX_COMPONENT_TRANSFER(Class, Slot, Member, Back)                                  \
    void Class::Slot(transfer::Back& t)                                                      \
    {                                                                                        \
        if (const InstalledTransferFunctions* f = FindInstalledTransferFunctions(GetRuntimeType())) \
            if (f->Member != nullptr)                                                        \
                f->Member(*this, t);                                                         \
    }
#define ORVEX_DEFINE_INSTALLED_TRANSFERS(Class)                                      \
    ORVEX_COMPONENT_TRANSFER(Class, TransferStreamedWrite, streamedWrite, StreamedWrite) \
    ORVEX_COMPONENT_TRANSFER(Class, TransferStreamedRead, streamedRead, StreamedRead)    \
    ORVEX_COMPONENT_TRANSFER(Class, TransferRemapPPtr, remapPPtr, RemapPPtr)             \
    ORVEX_COMPONENT_TRANSFER(Class, TransferTypeTree, typeTree, TypeTree)                \
    ORVEX_COMPONENT_TRANSFER(Class, TransferStreamedReadSwapped, streamedReadSwapped, StreamedReadSwapped) \
    ORVEX_COMPONENT_TRANSFER(Class, TransferSafeRead, safeRead, SafeRead)

class Component : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(Component, EditorExtension)
public:
    explicit Component(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Component() override;

    void AwakeAfterLoad(int32_t) override {}
    void CheckConsistency() override;
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    const char* GetName() const override;
    void SetName(const char* name) override;

    virtual uint32_t ComputeMessageMask() const { return 0; }
    virtual void ApplyMessageMask(uint32_t /*mask*/) {}
    virtual void BeforeComponentDestroyed() {}
    virtual void Deactivate(int32_t /*operation*/) {}
    virtual bool SupportsEnabledFlag() const { return false; }
    virtual bool GetEnabled() const { return true; }
    virtual void SetEnabled(bool enabled);

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    int32_t GetGameObjectInstanceID() const;
    // Active in the hierarchy: attached and its game object active.
    bool IsActive() const;
    Transform* GetTransformPtr() const;

    void SendMessage(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message)
    {
        MessageData none;
        SendMessage(message, none);
    }

    // Whether this component's own destruction has begun and is still running (a script
    // behaviour marks itself when told it is being destroyed); a second destroy must stop. A
    // plain flag, not an operation of its own: the operations keep the shared slot order.
    bool HasDestroyStarted() const { return m_DestroyStarted; }

protected:
    void MarkDestroyStarted() { m_DestroyStarted = true; }

private:
    GameObject* m_GameObject;
    bool m_DestroyStarted = false;
};

class NamedObject : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
public:
    explicit NamedObject(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : EditorExtension(label, mode) {}

    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;

protected:
    SharedString m_Name;
};
