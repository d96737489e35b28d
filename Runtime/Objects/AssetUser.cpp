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

void NotifyAssetUsers(AssetUserList& list, int32_t kind)
{
    if (kind != kAssetDeleted && kind != kAssetChanged)
        return;
    for (AssetUserListNode* n = list.head.next; n != &list.head; n = n->next)
    {
        if (kind == kAssetDeleted)
            n->user->OnAssetDeleted();
        else
            n->user->OnAssetChanged();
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
