/*
 * Tells the objects below a canvas group when its settings or place in the hierarchy change, and
 * computes the combined alpha of nested groups. The setters, the transform messages and loading
 * lead to NotifyCanvasGroupChanged, which broadcasts to the subtree; receivers then have to fetch
 * the new values themselves, as the message carries none.
 */
#include "Runtime/UI/Canvas.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

namespace UI
{
namespace canvasgroup_detail
{
void OnTransformHierarchyChangedHandler(void* receiver, int32_t, MessageData&)
{
    CanvasGroup* group = static_cast<CanvasGroup*>(receiver);
    if (group->GetEnabled())
        group->NotifyCanvasGroupChanged();
}
} // namespace canvasgroup_detail

void CanvasGroup::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kTransformParentChanged, &canvasgroup_detail::OnTransformHierarchyChangedHandler, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChildrenChanged, &canvasgroup_detail::OnTransformHierarchyChangedHandler, nullptr);
}

void CanvasGroup::NotifyCanvasGroupChanged()
{
    // An inactive object sends nothing, though the setters have already stored the new value.
    const GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    if (Transform* t = GetTransformPtr())
        t->BroadcastToSubtree(Messages::kCanvasGroupChanged);
}

void CanvasGroup::SetAlpha(float alpha)
{
    // Compared before clamping, so setting 2 on a group already at 1 stores 1 again and still
    // notifies.
    if (alpha == m_Alpha)
        return;
    m_Alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (GetEnabled())
        NotifyCanvasGroupChanged();
}

void CanvasGroup::SetInteractable(bool value)
{
    if (value == m_Interactable)
        return;
    m_Interactable = value;
    if (GetEnabled())
        NotifyCanvasGroupChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool value)
{
    if (value == m_BlocksRaycasts)
        return;
    m_BlocksRaycasts = value;
    if (GetEnabled())
        NotifyCanvasGroupChanged();
}

void CanvasGroup::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Skips the broadcast only when both bits of 0x5 are set: modes 5 and 7 stay quiet, 1 and 4
    // notify.
    if ((awakeMode & 0x5) != 0x5)
        NotifyCanvasGroupChanged();
}

void CanvasGroup::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Alpha = std::clamp(m_Alpha, 0.0f, 1.0f);
}

// Multiplies group alphas from start upwards, leaving out stop, then applies seed for what lies
// above. Alphas 0.5 and 0.8 with seed 0.5 give 0.2. If the 0.8 group ignores its parents, the
// result is 0.4 and seed is not used. A disabled group is passed over, including its ignore flag.
float GroupAlpha(const Transform* start, const Transform* stop, float seed)
{
    float product = 1;
    for (const Transform* t = start; t != nullptr && t != stop; t = t->GetParent())
    {
        const GameObject* go = t->GetGameObjectPtr();
        const CanvasGroup* group = go != nullptr ? go->QueryComponent<CanvasGroup>() : nullptr;
        if (group == nullptr || !group->GetEnabled())
            continue;
        product *= group->m_Alpha;
        if (group->m_IgnoreParentGroups)
            return product;
    }
    return product * seed;
}
} // namespace UI
