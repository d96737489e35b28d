/*
 * Drives a deletion walk over three linked users, a, b and c, where b changes the list while it is
 * being told. Each case compares the names logged with the expected order, then checks that the
 * list holds only real users.
 */
#include "Runtime/Objects/AssetUser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace assetusertests
{
// Logs its name before it acts, so the log shows the order of telling whatever the action does to
// the list.
struct ActingUser : AssetUser
{
    std::string name;
    std::vector<std::string>* log = nullptr;
    std::function<void()> onDeleted;
    void OnAssetDeleted() override
    {
        log->push_back(name);
        if (onDeleted)
            onDeleted();
    }
    void OnAssetChanged() override {}
};
} // namespace assetusertests

using namespace assetusertests;

// Users of a mesh or canvas drop their reference when told it is going away, and leaving the
// list is part of that; the walk must survive it.
TEST(AssetUserList, UsersLeavingWhileTheyAreToldDoNotStrandTheWalk)
{
    struct Node
    {
        ActingUser user;
        AssetUserListNode node;
    };
    struct Case
    {
        const char* name;
        std::function<void(Node* nodes, AssetUserList& list)> actionOfB;
        std::vector<std::string> expected;
    };
    // The walk resumes from a marker right behind b. Moved to the end, b lies ahead of the marker
    // again and is told twice; moved to the front, it lies behind and is not.
    const Case kCases[] = {
        { "b leaves", [](Node* n, AssetUserList&) { n[1].node.RemoveFromList(); }, { "a", "b", "c" } },
        { "b makes c leave", [](Node* n, AssetUserList&) { n[2].node.RemoveFromList(); }, { "a", "b" } },
        { "b makes a leave", [](Node* n, AssetUserList&) { n[0].node.RemoveFromList(); }, { "a", "b", "c" } },
        { "b empties the list", [](Node*, AssetUserList& list) { NotifyAndClearAssetUsers(list, kAssetChanged); }, { "a", "b" } },
        { "b moves to the end", [](Node* n, AssetUserList& list) { list.PushBack(n[1].node); }, { "a", "b", "c", "b" } },
        { "b moves to the front", [](Node* n, AssetUserList& list) { list.PushFront(n[1].node); }, { "a", "b", "c" } },
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        Node nodes[3];
        AssetUserList list;
        for (int i = 0; i < 3; ++i)
        {
            nodes[i].user.name = std::string(1, char('a' + i));
            nodes[i].user.log = &log;
            // The user has to be set: the walk takes a node with a null user for another walk's
            // marker and skips it.
            nodes[i].node.user = &nodes[i].user;
            list.PushBack(nodes[i].node);
        }
        // Lets b act once. In the "moves to the end" case it would otherwise append itself at
        // every telling and the walk would not end.
        bool acted = false;
        nodes[1].user.onDeleted = [&] {
            if (acted)
                return;
            acted = true;
            c.actionOfB(nodes, list);
        };
        NotifyAssetUsers(list, kAssetDeleted);
        EXPECT_EQ(c.expected, log);
        // The list holds exactly the users still in it, with no trace of the walk.
        size_t linked = 0;
        for (AssetUserListNode* n = list.head.next; n != &list.head; n = n->next, ++linked)
            ASSERT_NE(nullptr, n->user);
        size_t expectedLinked = 0;
        for (const Node& n : nodes)
            expectedLinked += n.node.IsInList() ? 1 : 0;
        EXPECT_EQ(expectedLinked, linked);
        // Kind 2 tells nobody, so this only unlinks the nodes.
        NotifyAndClearAssetUsers(list, 2);
    }
}
