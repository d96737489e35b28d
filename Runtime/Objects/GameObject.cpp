/*
 * Implements the game object: its ordered component list, its active state, the messages sent to
 * its components and the repair of its list. Activity combines the object's own flag with that of
 * its parents and is cached; a change walks the transform hierarchy, turns components off at once
 * and queues those to be turned on for one common awake. Active objects are linked into one of two
 * process-wide lists, by whether they have a tag. The transform is found through the type index in
 * the component list, so list entries have to agree with the components they name.
 */
#include "Runtime/Objects/GameObject.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/RectTransform.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(GameObject)

namespace gameobject_detail
{
struct ActiveLists
{
    GameObjectList tagged;
    GameObjectList untagged;
};
ActiveLists* s_Lists = nullptr;

ActiveLists& Lists()
{
    if (s_Lists == nullptr)
        GameObject::InitializeClass();
    return *s_Lists;
}

bool IsTransformType(uint32_t typeIndex) { return IsDerivedFromIndex(typeIndex, Transform::GetTypeStatic()); }

// The game object at the root of a transform's hierarchy.
GameObject* RootGameObject(Transform* transform)
{
    return transform != nullptr ? transform->GetRoot()->GetGameObjectPtr() : nullptr;
}

// Moves A's place, children and (with values) local pose onto B.
void MergeTransform(Transform& a, Transform& b, bool withValues)
{
    a.EnsureHierarchy();
    b.EnsureHierarchy();
    const Vector3f position = a.GetLocalPosition();
    const Quaternionf rotation = a.GetLocalRotation();
    const Vector3f scale = a.GetLocalScale();
    if (a.GetParent() == nullptr && b.GetParent() == nullptr)
        b.TakeSceneRootPlaceOf(a); // a root stays where it was in its scene
    if (Transform* parent = a.GetParent())
    {
        // B takes A's exact position among the siblings when it has no parent yet; with a parent
        // of its own it stays there and A is just taken out.
        dynamic_array<Transform*>& siblings = parent->GetChildrenInternal();
        auto it = std::find(siblings.begin(), siblings.end(), &a);
        if (b.GetParent() == nullptr && it != siblings.end())
        {
            *it = &b;
            b.SetParentInternal(parent);
        }
        else if (it != siblings.end())
            siblings.erase(it);
        a.SetParentInternal(nullptr);
    }
    dynamic_array<Transform*>& bChildren = b.GetChildrenInternal();
    for (Transform* child : a.GetChildrenInternal())
    {
        // A child listed by both is kept once: B with [x, y] and A with [y, z] ends as [x, y, z].
        if (std::find(bChildren.begin(), bChildren.end(), child) == bChildren.end())
            bChildren.push_back(child);
        child->SetParentInternal(&b);
    }
    a.GetChildrenInternal().clear();
    // Comes after A's child list is emptied and each of those children points to B, so that the
    // rebuild sees the finished links.
    b.RebuildHierarchy();
    if (withValues)
    {
        b.SetLocalPosition(position);
        b.SetLocalRotation(rotation);
        b.SetLocalScale(scale);
        if (RectTransform* rect = dynamic_pptr_cast<RectTransform>(&b))
        {
            rect->m_AnchoredPosition[0] = position.x;
            rect->m_AnchoredPosition[1] = position.y;
        }
    }
}
} // namespace gameobject_detail

using namespace gameobject_detail;

void GameObjectListNode::RemoveFromList()
{
    // A null next marks a node that is in no list, which makes a second removal do nothing.
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    next = prev = nullptr;
}

void GameObjectListNode::InsertAfter(GameObjectListNode& head)
{
    // The node must be unlinked. The old first node is reached through head.next, so that pointer
    // is changed last: with A in the list, inserting B gives head, B, A.
    next = head.next;
    prev = &head;
    head.next->prev = this;
    head.next = this;
}

size_t GameObjectList::Count() const
{
    size_t n = 0;
    for (GameObjectListNode* node = head.next; node != &head; node = node->next)
        ++n;
    return n;
}

GameObjectList& GetActiveTaggedGameObjects() { return Lists().tagged; }
GameObjectList& GetActiveUntaggedGameObjects() { return Lists().untagged; }

void GameObject::InitializeClass()
{
    if (s_Lists == nullptr)
        s_Lists = ORVEX_NEW(ActiveLists, kMemBaseObject)();
}

void GameObject::CleanupClass()
{
    if (s_Lists != nullptr)
        ORVEX_DELETE(s_Lists, kMemBaseObject);
    s_Lists = nullptr;
}

ComponentPair ComponentPair::FromComponent(Component* component)
{
    return component != nullptr ? ComponentPair{ static_cast<int32_t>(component->GetRuntimeTypeIndex()), component } : ComponentPair{ -1, nullptr };
}

ComponentPair MakeComponentPair(Component* component) { return ComponentPair::FromComponent(component); }

// Starts inactive with no cached answer: 255 means unknown, 0 and 1 are the cached states.
GameObject::GameObject(MemLabelIdentifier label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(label), m_Layer(0), m_Tag(0), m_IsActive(false), m_IsActiveCached(255),
      m_ActivationState(kIdle), m_SupportedMessages(0)
{
    m_ActiveGONode.owner = this;
}

GameObject::~GameObject()
{
    // Does nothing when WillDestroyGameObject has already unlinked the node, so a destructor on
    // another thread leaves the lists alone.
    m_ActiveGONode.RemoveFromList();
    m_Name.Clear();
    m_Component.clear_dealloc();
}

void GameObject::ResetToDefaults()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name) { m_Name.Assign(name, GetMemoryLabel()); }

void GameObject::SetHideFlags(uint32_t flags)
{
    StoreHideFlags(flags);
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr)
            pair.component->SetHideFlags(flags);
}

void GameObject::AddComponentInternal(Component* component)
{
    m_Component.push_back(MakeComponentPair(component));
    AttachComponent(component);
}

void GameObject::AttachComponent(Component* component)
{
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    RecomputeMessageMask();
    // Awake comes last: by then the component has its game object and hide flags, and the message
    // mask has been recomputed with it in the list. Only an active object gives the activating
    // mode.
    component->AwakeAfterLoad(IsActive() ? kActivateAwakeFromLoad : kDefaultAwakeFromLoad);
}

// Only the entry and the back reference are set. Hide flags, message mask and awake are left to
// the caller.
void GameObject::AppendComponentNoAwake(Component* component)
{
    m_Component.push_back(MakeComponentPair(component));
    component->SetGameObjectInternal(this);
}

void GameObject::InsertComponentFirst(Component* component)
{
    m_Component.insert(m_Component.begin(), MakeComponentPair(component));
    AttachComponent(component);
}

// Takes the component out of the list without destroying it; the caller still has to deal with the
// object. An index past the end is ignored.
void GameObject::RemoveComponentAtIndex(size_t index)
{
    if (index >= m_Component.size())
        return;
    Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
    {
        component->SetGameObjectInternal(nullptr);
        // The component has left the list, so the message goes to the remaining ones only; the
        // pointer travels in the data.
        MessageData data(Component::GetTypeStatic(), reinterpret_cast<intptr_t>(component));
        SendMessage(Messages::kDidRemoveComponent, data);
    }
    RecomputeMessageMask();
}

int32_t GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return static_cast<int32_t>(i);
    return -1;
}

Component* GameObject::FindComponentOfType(const RuntimeTypeInfo* type) const
{
    for (const ComponentPair& pair : m_Component)
        if (IsDerivedFromIndex(static_cast<uint32_t>(pair.typeIndex), type))
            return pair.component;
    return nullptr;
}

Component* GameObject::QueryComponentExactType(const RuntimeTypeInfo* type) const
{
    for (const ComponentPair& pair : m_Component)
        if (static_cast<uint32_t>(pair.typeIndex) == type->runtimeTypeIndex)
            return pair.component;
    return nullptr;
}

Transform* GameObject::FindTransform() const { return static_cast<Transform*>(FindComponentOfType(Transform::GetTypeStatic())); }

bool GameObject::IsActive() const
{
    if (m_IsActiveCached != 255)
        return m_IsActiveCached != 0;
    bool result = m_IsActive && !IsPersistent();
    // The object's own answer is stored before the parents are asked; if the parent chain led back
    // here, the query would end on this value instead of recursing on.
    m_IsActiveCached = result ? 1 : 0;
    Transform* transform = FindTransform();
    // Parents answer through their own caches, so the question climbs only to the first one that
    // knows. An object whose own flag is set still gives false under an inactive parent.
    if (transform != nullptr && transform->GetParent() != nullptr && transform->GetParent()->GetGameObjectPtr() != nullptr)
        result = result && transform->GetParent()->GetGameObjectPtr()->IsActive();
    m_IsActiveCached = result ? 1 : 0;
    return result;
}

// Walks the flags up to the root and reads no cache. Unlike IsActive it does not look at
// IsPersistent. A parent transform without a game object ends the walk with true, all flags so far
// being set.
bool GameObject::IsActiveIgnoringCache() const
{
    const GameObject* go = this;
    while (true)
    {
        Transform* transform = go->FindTransform();
        if (transform == nullptr || transform->GetParent() == nullptr)
            return go->m_IsActive;
        if (!go->m_IsActive)
            return false;
        go = transform->GetParent()->GetGameObjectPtr();
        if (go == nullptr)
            return true;
    }
}

void GameObject::RecomputeMessageMask()
{
    const uint32_t old = m_SupportedMessages;
    m_SupportedMessages = 0;
    if (IsDestroying())
        return;
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr)
            m_SupportedMessages |= pair.component->ComputeMessageMask();
    if (m_SupportedMessages != old)
        for (const ComponentPair& pair : m_Component)
            if (pair.component != nullptr)
                pair.component->ApplyMessageMask(m_SupportedMessages);
}

void GameObject::UpdateActiveGONode()
{
    m_ActiveGONode.RemoveFromList();
    if (IsActive())
        m_ActiveGONode.InsertAfter(m_Tag != 0 ? Lists().tagged.head : Lists().untagged.head);
}

// Brings the object and everything below it to its new state. With parent P and child C active,
// turning P off recomputes P to 0, then C to 0 from P; C's components are deactivated before P's.
// A child whose own flag was already off stays at 0, so its components are not told again.
// Components to be turned on are only queued here.
void GameObject::ActivateRecursivelyInternal(int32_t operation, dynamic_array<int32_t>& awakeQueue)
{
    // A nested call on an object whose walk is still running is refused and logged; the state goes
    // back to kIdle only at the end.
    if (IsActivating())
    {
        LogMessage("GameObject is already being activated or deactivated.", 0, "", __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    bool changed;
    if (m_IsActiveCached == 255)
        changed = true;
    else
    {
        const bool old = m_IsActiveCached != 0;
        // Forgetting the cache makes IsActive ask the parent, whose cache the walk has already
        // refreshed: parents are recomputed before their children.
        m_IsActiveCached = 255;
        changed = old != IsActive();
    }
    const bool active = IsActive();
    m_ActivationState = active ? kActivating : kDeactivating;

    if (Transform* transform = FindTransform())
    {
        // Children may be re-parented by script code during the walk: walk a copy.
        dynamic_array<Transform*> children(kMemTempAlloc);
        children.assign(transform->GetChildrenInternal().begin(), transform->GetChildrenInternal().end());
        for (Transform* child : children)
            if (GameObject* go = child->GetGameObjectPtr())
                go->ActivateRecursivelyInternal(operation, awakeQueue);
    }

    if (changed)
    {
        m_ActivationState = active ? kActivatingComponents : kDeactivatingComponents;
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (active)
            {
                component->SetGameObjectInternal(this);
                awakeQueue.push_back(component->GetInstanceID());
            }
            else
                component->Deactivate(operation);
        }
        if (active)
            UpdateActiveGONode();
        else
            m_ActiveGONode.RemoveFromList();
    }
    m_ActivationState = kIdle;
}

void GameObject::ActivateAwakeRecursively(int32_t operation)
{
    // Queued by instance ID: an awake call may destroy components queued after it. The
    // components turned on wake together through the awake queue, as a load's objects do:
    // native components first, script behaviours last in their scripts' execution order.
    dynamic_array<int32_t> queue(kMemTempAlloc);
    ActivateRecursivelyInternal(operation, queue);
    // Runs after the whole walk, so the components wake when the hierarchy's objects have already
    // been switched.
    AwakeObjectsAsBatch(queue.data(), queue.size(), kActivateAwakeFromLoad);
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kNormalDeactivate);
}

void GameObject::Activate()
{
    if (IsActive())
        return;
    if (IsDestroying())
    {
        LogMessage("GameObjects can not be made active when they are being destroyed.", 0, "", __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // Under an inactive parent only the flag changes: the recomputed state is still 0, nothing is
    // queued, and the object comes on when its parent does.
    m_IsActive = true;
    ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::Deactivate(int32_t operation)
{
    if (IsActive())
    {
        m_IsActive = false;
        ActivateAwakeRecursively(operation);
    }
    else
        m_IsActive = false;
}

// Recomputes the state against the present parents. A cache of 255 is skipped, as no state has
// been worked out yet that could be out of date.
void GameObject::RefreshActivation()
{
    if (m_IsActiveCached != 255)
        ActivateAwakeRecursively(kNormalDeactivate);
}

void GameObject::WillDestroyGameObject()
{
    m_ActivationState = kBeingDestroyed;
    // The lists belong to the main thread; the object may be freed on another.
    m_ActiveGONode.RemoveFromList();
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component)
            component->BeforeComponentDestroyed();
}

void GameObject::AwakeAfterLoad(int32_t awakeMode)
{
    // Drops an answer cached earlier, so the list update below works from the present flags and
    // parents.
    if (awakeMode == kDidLoadThreaded)
        m_IsActiveCached = 255;
    RecomputeMessageMask();
    UpdateActiveGONode();
}

void GameObject::SetLayer(uint32_t layer)
{
    if (layer >= 32)
    {
        LogMessage("A game object can only be in one layer. The layer needs to be in the range [0...31]", 0, "", __LINE__, kLogModeError);
        return;
    }
    m_Layer = layer;
    SendMessage(Messages::kLayersChanged);
}

void GameObject::SetTag(uint32_t tag)
{
    m_Tag = static_cast<uint16_t>(tag);
    // The node moves to the list that fits the new tag, 0 meaning untagged, before components hear
    // of the change.
    UpdateActiveGONode();
    SendMessage(Messages::kLayersChanged);
}

void GameObject::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = GetMessageHandler();
    // By index: a handler may add or remove components. A handler may also destroy this game
    // object: the object is then asked for by its instance ID, never touched again.
    const int32_t self = GetInstanceID();
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // A copy, since a handler may change the list and so move or free the entry.
        const ComponentPair pair = m_Component[i];
        if (pair.component == nullptr || !handler.HasMessageCallback(static_cast<uint32_t>(pair.typeIndex), message))
            continue;
        handler.HandleMessage(static_cast<uint32_t>(pair.typeIndex), pair.component, message.messageID, data);
        if (Object::IDToPointer(self) != this)
            return;
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    const MessageHandler& handler = GetMessageHandler();
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr && handler.HasMessageCallback(static_cast<uint32_t>(pair.typeIndex), message) &&
            handler.WillHandleMessage(pair.component, static_cast<uint32_t>(pair.typeIndex), message))
            return true;
    return false;
}

void SendMessageToObject(Object* object, const MessageIdentifier& message, MessageData& data)
{
    if (object == nullptr)
        return;
    const MessageHandler& handler = GetMessageHandler();
    if (handler.HasMessageCallback(object->GetRuntimeTypeIndex(), message))
        handler.HandleMessage(object->GetRuntimeTypeIndex(), object, message.messageID, data);
}

void GameObject::CopyStateFrom(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_IsActiveCached = 255;
    m_Name.Assign(source.m_Name);
}

// Repairs the component list in an order the steps depend on: null entries are gone after step 2,
// which lets step 4 use each component without a null test, and step 3 renews the type indices by
// which step 5 finds transforms.
void GameObject::CheckConsistency()
{
    const int32_t id = GetInstanceID();
    // 1. The same component listed twice.
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Null entries compare as ID 0, so several of them shrink to one here and step 2 removes
        // that one. With [A, B, A] the second A goes and the first keeps its place.
        const int32_t first = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
        for (size_t j = i + 1; j < m_Component.size();)
        {
            const int32_t other = m_Component[j].component != nullptr ? m_Component[j].component->GetInstanceID() : 0;
            if (other != first)
            {
                ++j;
                continue;
            }
            const RuntimeTypeInfo* type = GetTypeRegistry().GetRuntimeTypeByIndex(static_cast<uint32_t>(m_Component[i].typeIndex));
            core::string text = FormatString("Object %s (named '%s') has multiple entries of the same %s component. Removing it!", GetTypeName(),
                                             GetName(), type != nullptr ? type->className : "");
            LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, id);
            m_Component.erase(m_Component.begin() + j);
        }
    }
    // 2. Components that could not be loaded.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* c = m_Component[i].component;
        if (c == nullptr || !IsObjectAvailable(c->GetInstanceID()))
        {
            LogMessage("Component could not be loaded when loading game object. Cleaning up!", 0, "", __LINE__, kLogModeError, id);
            m_Component.erase(m_Component.begin() + i);
        }
        else
            ++i;
    }
    // 3. Type indices from the components themselves.
    for (ComponentPair& pair : m_Component)
        pair = MakeComponentPair(pair.component);
    // 4. Back references.
    for (size_t i = 0; i < m_Component.size();)
    {
        Component* c = m_Component[i].component;
        if (c->GetGameObjectPtr() == this)
        {
            ++i;
            continue;
        }
        if (c->GetGameObjectPtr() == nullptr)
        {
            c->SetGameObjectInternal(this);
            core::string text = FormatString("Component (%s) has a broken GameObject reference. Fixing!", c->GetTypeName());
            LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, id);
            ++i;
            continue;
        }
        // The component names another game object as its owner: that back reference is left alone,
        // and only this list drops the component.
        core::string text = FormatString("Failed to load component (%s)! Removing it!", c->GetTypeName());
        LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError, id);
        c->SetHideFlags(kHideAndDontSave);
        m_Component.erase(m_Component.begin() + i);
    }
    // 5. Exactly one transform, first.
    {
        if (EnsureUniqueTransformCounted(false) > 1)
            LogMessage(IsPersistent() ? "Prefab has multiple Transform components! Removing them automatically would not be safe."
                                      : "GameObject has multiple Transform components! Merged into single one.",
                       0, "", __LINE__, kLogModeError, id);
    }
}

bool GameObject::EnsureUniqueTransform(bool fixPersistent)
{
    // True only if exactly one transform was there to begin with; after a merge the total is above
    // 1, and after adding a missing one it is 0.
    return EnsureUniqueTransformCounted(fixPersistent) == 1;
}

// Returns how many transforms were met. On a persistent object without fixPersistent it returns at
// the second one and changes nothing. Otherwise duplicates are merged one pair at a time, a
// missing transform is added, and the kept one moves to the front, where ReplaceTransform expects
// it.
int32_t GameObject::EnsureUniqueTransformCounted(bool fixPersistent)
{
    Transform* kept = nullptr;
    int32_t count = 0;
    int32_t total = 0; // every transform met, merged ones included
    bool mergedDifferentTypes = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        if (!IsTransformType(static_cast<uint32_t>(m_Component[i].typeIndex)))
        {
            ++i;
            continue;
        }
        Transform* current = static_cast<Transform*>(m_Component[i].component);
        ++count;
        // The scan restarts after each merge, and the kept transform must not be counted again.
        // With A, B, C of one type: A gives 1, B gives 2; after the merge A adds nothing and C
        // gives 3.
        if (count > 1 || total == 0)
            ++total;
        if (kept == nullptr)
        {
            kept = current;
            ++i;
            continue;
        }
        if (IsPersistent() && !fixPersistent)
            return total;

        const bool sameType = current->GetRuntimeTypeIndex() == kept->GetRuntimeTypeIndex();
        const bool keptIsRect = kept->Is<RectTransform>();
        Transform* goingAway;
        Transform* into;
        bool withValues;
        if (sameType || mergedDifferentTypes)
        {
            // Same type, or a mix already settled: the earlier transform stays and the later one's
            // pose is dropped.
            goingAway = current, into = kept, withValues = false;
        }
        else if (keptIsRect)
        {
            goingAway = current, into = kept, withValues = true;
            mergedDifferentTypes = true;
        }
        else
        {
            // A plain Transform followed by a RectTransform: the RectTransform stays and takes
            // over the pose of the first. In the opposite order the branch above keeps it just the
            // same.
            goingAway = kept, into = current, withValues = true;
            mergedDifferentTypes = true;
        }

        GameObject* root = RootGameObject(goingAway);
        const bool deactivated = root != nullptr && root->IsActive();
        // The tree goes off through the old parent links and comes on again through the new ones,
        // so the links change while it is inactive.
        if (deactivated)
            root->Deactivate(kNormalDeactivate);
        MergeTransform(*goingAway, *into, withValues);
        const int32_t index = GetComponentIndex(goingAway);
        // Erased directly, so no kDidRemoveComponent goes out, and before the transform is freed,
        // so the list is not left pointing at freed memory.
        if (index >= 0)
            m_Component.erase(m_Component.begin() + index);
        goingAway->SetGameObjectInternal(nullptr);
        Object::DestroyAndFree(goingAway);
        kept = into;
        if (deactivated)
            if (GameObject* keptRoot = RootGameObject(kept))
                keptRoot->Activate();
        // The list changed around i: start the count from the kept transform again.
        i = 0;
        count = 0;
        kept = nullptr;
    }
    if (count == 0)
    {
        LogMessage("Transform component could not be found on game object. Adding one!", 0, "", __LINE__, kLogModeError, GetInstanceID());
        kept = static_cast<Transform*>(AddComponentUnchecked(*this, Transform::GetTypeStatic()));
    }
    if (kept != nullptr)
    {
        const int32_t index = GetComponentIndex(kept);
        if (index > 0)
        {
            const ComponentPair pair = m_Component[index];
            m_Component.erase(m_Component.begin() + index);
            m_Component.insert(m_Component.begin(), pair);
        }
    }
    return total;
}

// Puts a new transform in the old one's place: same parent and sibling position, same children,
// same local pose. The old transform must be entry 0, and it is freed at the end, so callers must
// not use it afterwards.
void GameObject::ReplaceTransform(Transform* newTransform)
{
    Transform* old = static_cast<Transform*>(m_Component[0].component);
    if (Transform* parent = old->GetParent())
    {
        dynamic_array<Transform*>& siblings = parent->GetChildrenInternal();
        auto it = std::find(siblings.begin(), siblings.end(), old);
        if (it != siblings.end())
            *it = newTransform;
        newTransform->SetParentInternal(parent);
        old->SetParentInternal(nullptr);
    }
    else
        newTransform->TakeSceneRootPlaceOf(*old); // a root stays where it was in its scene
    // Swapping hands the child list over whole and in order; each child's parent link still names
    // the old transform until the loop below.
    newTransform->GetChildrenInternal().swap(old->GetChildrenInternal());
    for (Transform* child : newTransform->GetChildrenInternal())
        child->SetParentInternal(newTransform);
    newTransform->SetLocalPosition(old->GetLocalPosition());
    newTransform->SetLocalRotation(old->GetLocalRotation());
    newTransform->SetLocalScale(old->GetLocalScale());
    if (RectTransform* rect = dynamic_pptr_cast<RectTransform>(newTransform))
    {
        rect->m_AnchoredPosition[0] = newTransform->GetLocalPosition().x;
        rect->m_AnchoredPosition[1] = newTransform->GetLocalPosition().y;
    }
    // The tree's storage follows the new links before the old transform goes away: nothing
    // may keep pointing at it.
    if (old->HasHierarchy() || newTransform->HasHierarchy())
        newTransform->RebuildHierarchy();
    // Overwrites entry 0 in place, so the transform stays first; AttachComponent then gives it its
    // game object and wakes it while the old one still exists.
    m_Component[0] = MakeComponentPair(newTransform);
    AttachComponent(newTransform);
    old->SetGameObjectInternal(nullptr);
    Object::DestroyAndFree(old);
}
