#include "Runtime/Objects/AssetUser.h"

void AssetUserListNode::RemoveFromList()
{
    if (!IsInList())
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

void AssetUserList::PushBack(AssetUserListNode& node)
{
    node.RemoveFromList();
    node.prev = head.prev;
    node.next = &head;
    head.prev->next = &node;
    head.prev = &node;
}

void AssetUserList::PushFront(AssetUserListNode& node)
{
    node.RemoveFromList();
    node.prev = &head;
    node.next = head.next;
    head.next->prev = &node;
    head.next = &node;
}

namespace assetuser_detail
{
// Keeps a walk's place: linked right after the user being told, so a user that leaves the
// list (itself, or the one after it) while it is told cannot strand the walk. Leaves the
// list however the walk ends.
struct WalkMarker
{
    AssetUserListNode node;
    ~WalkMarker() { node.RemoveFromList(); }
    void PlaceAfter(AssetUserListNode& n)
    {
        node.prev = &n;
        node.next = n.next;
        n.next->prev = &node;
        n.next = &node;
    }
};
} // namespace assetuser_detail

void NotifyAssetUsers(AssetUserList& list, int32_t kind)
{
    if (kind != kAssetDeleted && kind != kAssetChanged)
        return;
    assetuser_detail::WalkMarker marker;
    for (AssetUserListNode* n = list.head.next; n != &list.head;)
    {
        if (n->user == nullptr) // the marker of a walk further out
        {
            n = n->next;
            continue;
        }
        marker.PlaceAfter(*n);
        if (kind == kAssetDeleted)
            n->user->OnAssetDeleted();
        else
            n->user->OnAssetChanged();
        // Emptied while this user was told (the marker left with the rest): nothing is left.
        if (!marker.node.IsInList())
            return;
        n = marker.node.next;
        marker.node.RemoveFromList();
    }
}

void NotifyAndClearAssetUsers(AssetUserList& list, int32_t kind)
{
    NotifyAssetUsers(list, kind);
    for (AssetUserListNode* n = list.head.next; n != &list.head;)
    {
        AssetUserListNode* next = n->next;
        n->prev = n->next = nullptr;
        n = next;
    }
    list.head.prev = list.head.next = &list.head;
}
