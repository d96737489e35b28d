// GameObject: a named container of components with a layer, a tag and an active flag; its
// first component is its Transform, through which game objects form a hierarchy. Component
// lookups compare the type index cached in each pair; activity in the hierarchy is cached;
// active game objects sit in one of two process-wide lists (tagged, untagged).
// Main thread only.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/SharedString.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageHandler.h"

class Transform;

struct ComponentPair
{
    int32_t typeIndex; // 0 for a null reference right after reading, -1 once found missing
    Component* component;

    static ComponentPair FromComponent(Component* component);
    Component* GetComponentPtr() const { return component; }
    uint32_t GetTypeIndex() const { return static_cast<uint32_t>(typeIndex); }
};
ComponentPair MakeComponentPair(Component* component);

class GameObject;

// A node of an intrusive circular list with a sentinel head.
struct GameObjectListNode
{
    GameObjectListNode* next = nullptr;
    GameObjectListNode* prev = nullptr;
    GameObject* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList();
    void InsertAfter(GameObjectListNode& head); // at the front of head's list
};

struct GameObjectList
{
    GameObjectListNode head;
    GameObjectList()
    {
        head.next = &head;
        head.prev = &head;
    }
    template<class F>
    void ForEach(F&& f) const
    {
        for (GameObjectListNode* n = head.next; n != &head;)
        {
            GameObjectListNode* next = n->next;
            f(n->owner);
            n = next;
        }
    }
    size_t Count() const;
};

GameObjectList& GetActiveTaggedGameObjects();
GameObjectList& GetActiveUntaggedGameObjects();

class GameObject : public EditorExtension
{
    ORVEX_DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
public:
    // Activation state values.
    enum ActivationState : uint32_t
    {
        kIdle = 0,
        kActivating = 1,
        kActivatingComponents = 2,
        kDeactivating = 4,
        kDeactivatingComponents = 8,
        kBeingDestroyed = 16,
        kActivationInProgressMask = 0xF,
    };

    explicit GameObject(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~GameObject() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    // The fields: "m_Component" (the component references), "m_Layer", "m_Name", "m_Tag",
    // "m_IsActive"; installed with the back ends (Runtime/Objects/GameObjectTransfer.h).
    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);
    void ResetToDefaults() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(uint32_t flags) override;

    static void InitializeClass();
    static void CleanupClass();

    // Component list.
    size_t GetComponentCount() const { return m_Component.size(); }
    Component& GetComponentAtIndex(size_t i) const { return *m_Component[i].component; }
    Component* GetComponentPtrAtIndex(size_t i) const { return m_Component[i].component; }
    uint32_t GetComponentTypeIndexAtIndex(size_t i) const { return static_cast<uint32_t>(m_Component[i].typeIndex); }
    dynamic_array<ComponentPair>& GetComponentContainerInternal() { return m_Component; }
    void AddComponentInternal(Component* component);
    void AttachComponent(Component* component);
    void AppendComponentNoAwake(Component* component);
    void InsertComponentFirst(Component* component);
    void RemoveComponentAtIndex(size_t index);
    int32_t GetComponentIndex(const Component* component) const;
    Component* FindComponentOfType(const RuntimeTypeInfo* type) const;
    Component* QueryComponentExactType(const RuntimeTypeInfo* type) const;
    Transform* FindTransform() const;
    Transform& GetTransform() const { return *FindTransform(); }
    template<class T>
    T* QueryComponent() const { return static_cast<T*>(FindComponentOfType(T::GetTypeStatic())); }

    // Activation.
    bool IsActive() const;
    bool IsActiveIgnoringCache() const;
    bool IsSelfActive() const { return m_IsActive; }
    void SetSelfActiveInternal(bool active) { m_IsActive = active; }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int32_t operation = kNormalDeactivate);
    void ActivateAwakeRecursively(int32_t operation);
    void RefreshActivation();
    void WillDestroyGameObject();
    uint32_t GetActivationState() const { return m_ActivationState; }
    bool IsActivating() const { return (m_ActivationState & kActivationInProgressMask) != 0; }
    bool IsDestroying() const { return m_ActivationState == kBeingDestroyed; }

    // Layer, tag, messages.
    uint32_t GetLayer() const { return m_Layer; }
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint32_t tag);
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    // Recomputes the mask from the components, as after one was added (a script behaviour whose
    // methods changed after loading asks for it).
    void RefreshMessageMask() { RecomputeMessageMask(); }
    void SendMessage(const MessageIdentifier& message, MessageData& data);
    void SendMessage(const MessageIdentifier& message)
    {
        MessageData none;
        SendMessage(message, none);
    }
    bool WillHandleMessage(const MessageIdentifier& message);
    void CopyStateFrom(const GameObject& source);

    // Transforms.
    bool EnsureUniqueTransform(bool fixPersistent);
    void ReplaceTransform(Transform* newTransform);

    const SharedString& GetNameString() const { return m_Name; }
    const GameObjectListNode& GetActiveListNode() const { return m_ActiveGONode; }

private:
    int32_t EnsureUniqueTransformCounted(bool fixPersistent);
    void RecomputeMessageMask();
    void UpdateActiveGONode();
    void ActivateRecursivelyInternal(int32_t operation, dynamic_array<int32_t>& awakeQueue);

    dynamic_array<ComponentPair> m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    mutable uint8_t m_IsActiveCached;
    uint32_t m_ActivationState;
    uint32_t m_SupportedMessages;
    SharedString m_Name;
    GameObjectListNode m_ActiveGONode;
};

// Delivers a message to one object by its own type index.
void SendMessageToObject(Object* object, const MessageIdentifier& message, MessageData& data);
