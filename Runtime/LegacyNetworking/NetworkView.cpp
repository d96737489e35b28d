#include "Runtime/LegacyNetworking/NetworkView.h"

#include "Runtime/LegacyNetworking/NetworkManager.h"

ORVEX_DEFINE_OBJECT_CLASS(NetworkView)

NetworkView::NetworkView(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_ModeNode(this), m_AllViewsNode(this) {}

void NetworkView::AddToManager()
{
    if (NetworkManager* manager = GetNetworkManagerIfExists())
        manager->AddView(*this);
}

void NetworkView::RemoveFromManager() { m_ModeNode.Unlink(); }

void NetworkView::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    NetworkManager* manager = GetNetworkManagerIfExists();
    if (manager == nullptr)
        return;
    manager->AddToAllViews(*this);
    if ((awakeMode & 1) != 0 && m_ViewID.IsSceneID())
        m_ViewID.levelPrefix = uint32_t(manager->GetCurrentLevelPrefix());
}

void NetworkView::CleanupBeforeDestroy()
{
    m_ModeNode.Unlink();
    m_AllViewsNode.Unlink();
    Behaviour::CleanupBeforeDestroy();
}
