// Objects that depend on an asset (intermediate renderers, billboard renderers) enter an
// AssetUserList of the asset and are told when the asset is cleaned up or changes. The list is
// intrusive and circular with a head node of its own. Main thread.
#pragma once

#include <cstdint>

class AssetUser
{
public:
    virtual void OnAssetDeleted() = 0;
    virtual void OnAssetChanged() = 0;

protected:
    ~AssetUser() = default;
};

struct AssetUserListNode
{
    AssetUserListNode* prev = nullptr;
    AssetUserListNode* next = nullptr;
    AssetUser* user = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList();
};

struct AssetUserList
{
    AssetUserListNode head;
    AssetUserList()
    {
        head.prev = &head;
        head.next = &head;
    }
    bool IsEmpty() const { return head.next == &head; }
    // Appends the node (taking it out of any list first).
    void PushBack(AssetUserListNode& node);
    // Puts the node first (taking it out of any list first).
    void PushFront(AssetUserListNode& node);
};

enum AssetNotification : int32_t
{
    kAssetDeleted = 0,
    kAssetChanged = 1,
};

// Kind 0: OnAssetDeleted of every user; kind 1: OnAssetChanged; any other kind: nothing. In
// list order; the list is not changed. A user told may leave the list or make others leave
// (a user that left before its turn is not told), or empty it (the walk ends there).
void NotifyAssetUsers(AssetUserList& list, int32_t kind);
// NotifyAssetUsers, then every node leaves the list (links null) and the head points to itself.
void NotifyAndClearAssetUsers(AssetUserList& list, int32_t kind);
