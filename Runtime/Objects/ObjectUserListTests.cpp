/*
 * Checks that links and lists keep pointing at each other while entries are added, moved and
 * removed, and that a message walk survives a receiver that unlinks itself. ExpectConsistent
 * follows each entry to its partner and back, and the first test calls it after the changes that
 * shift entries.
 */
#include "Runtime/Objects/ObjectUserList.h"

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace objectuserlist_tests
{
std::vector<int> s_Order;

// A user that logs the notification and may unlink itself while it is told.
class ObjectUserListTestsUser : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ObjectUserListTestsUser, Component)
public:
    explicit ObjectUserListTestsUser(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    int tag = 0;
    bool unlinkWhenTold = false;
    ObjectUserLink* link = nullptr;
    // Logs before unlinking, so the order shows the call even when the list changes under the
    // walk.
    static void OnModified(void* receiver, int32_t, MessageData&)
    {
        ObjectUserListTestsUser* user = static_cast<ObjectUserListTestsUser*>(receiver);
        s_Order.push_back(user->tag);
        if (user->unlinkWhenTold)
            user->link->Unlink();
    }
    // Without this registration the list finds no callback for the type and skips the user.
    static void InitializeClass() { GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kDidModifyAvatar, &OnModified, nullptr); }
};
ORVEX_DEFINE_OBJECT_CLASS(ObjectUserListTestsUser)

void RegisterObjectUserListTestsClasses()
{
    RegisterObjectClass<ObjectUserListTestsUser>("ObjectUserListTestsUser", 94301,
                                                 ObjectClassOptions{ .initializeClass = &ObjectUserListTestsUser::InitializeClass });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterObjectUserListTestsClasses);

// Every entry's back reference points at it.
void ExpectConsistent(const ObjectUserList& list)
{
    for (size_t i = 0; i < list.Count(); ++i)
    {
        const UserListEntry& e = list.GetEntry(i);
        if (e.mirrorIndex == -1)
        {
            const ObjectUserLink* link = static_cast<const ObjectUserLink*>(e.other);
            EXPECT_EQ(&list, link->GetList());
            EXPECT_EQ(static_cast<int32_t>(i), link->GetIndex());
        }
        else
        {
            const ObjectUserList* other = static_cast<const ObjectUserList*>(e.other);
            // Stops the helper before GetEntry could read past the other list's end.
            ASSERT_LT(static_cast<size_t>(e.mirrorIndex), other->Count());
            EXPECT_EQ(&list, other->GetEntry(e.mirrorIndex).other);
            EXPECT_EQ(static_cast<int32_t>(i), other->GetEntry(e.mirrorIndex).mirrorIndex);
        }
    }
}
} // namespace objectuserlist_tests

using namespace objectuserlist_tests;

TEST(ObjectUserList, LinksMoveBetweenListsAndRemovalsKeepBackReferences)
{
    ObjectUserList first(nullptr), second(nullptr), mutual(nullptr);
    ObjectUserLink a(nullptr), b(nullptr), c(nullptr);
    first.AddUser(a);
    first.AddUser(b);
    first.LinkMutual(mutual);
    first.AddUser(c);
    ExpectConsistent(first);
    ExpectConsistent(mutual);
    // a leaves index 0 and the last entry, c, moves from 3 to 0, which makes the order c, b,
    // mutual.
    second.AddUser(a); // leaves the first list
    EXPECT_EQ(3u, first.Count());
    EXPECT_EQ(&second, a.GetList());
    ExpectConsistent(first);
    ExpectConsistent(mutual);
    // c is at index 0 by now, so the mutual entry moves from 2 to 0 and its mirror index follows.
    c.Unlink(); // the last entry: nothing moves
    EXPECT_EQ(2u, first.Count());
    ExpectConsistent(first);
    first.Clear();
    EXPECT_EQ(0u, first.Count());
    EXPECT_EQ(nullptr, b.GetList());
    EXPECT_EQ(-1, b.GetIndex());
    EXPECT_EQ(0u, mutual.Count());
    EXPECT_EQ(1u, second.Count());
}

TEST(ObjectUserList, AUserThatUnlinksWhileToldSkipsNoOther)
{
    EnsureObjectModel();
    ObjectUserList list(nullptr);
    std::vector<ObjectUserListTestsUser*> users;
    // The list stores each link's address, so the links live on the heap, where growth of the
    // vector does not move them.
    std::vector<std::unique_ptr<ObjectUserLink>> links;
    for (int i = 0; i < 4; ++i)
    {
        ObjectUserListTestsUser* user = static_cast<ObjectUserListTestsUser*>(Object::Produce(ObjectUserListTestsUser::GetTypeStatic()));
        user->tag = i;
        links.push_back(std::make_unique<ObjectUserLink>(user));
        user->link = links.back().get();
        list.AddUser(*links.back());
        users.push_back(user);
    }
    users[2]->unlinkWhenTold = true;
    s_Order.clear();
    list.SendMessageToUsers(Messages::kDidModifyAvatar);
    // User 2 unlinks at index 2 and user 3, already told, moves into its place. The walk goes on
    // at index 1, so 3 is not told twice and 1 is not missed.
    EXPECT_EQ((std::vector<int>{ 3, 2, 1, 0 }), s_Order);
    EXPECT_EQ(3u, list.Count());
    ExpectConsistent(list);
    // Destroying the links empties the list before their owners are freed.
    links.clear();
    for (ObjectUserListTestsUser* user : users)
        Object::DestroyAndFree(user);
}
