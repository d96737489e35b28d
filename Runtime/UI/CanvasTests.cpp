#include "Runtime/UI/Canvas.h"

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace canvastests
{
void RegisterCanvasTestsClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterUIClasses();
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterCanvasTestsClasses);

struct RecordingUser : AssetUser
{
    std::vector<std::string>* heard = nullptr;
    const char* name = "";
    AssetUserListNode node;
    void OnAssetDeleted() override { heard->push_back(std::string(name) + ":deleted"); }
    void OnAssetChanged() override { heard->push_back(std::string(name) + ":changed"); }
};

std::vector<std::string> FieldNames(Object& object)
{
    TypeTree tree;
    GenerateTypeTree(object, tree, 0);
    std::vector<std::string> names;
    for (TypeTreeIterator i = tree.Root().FirstChild(); !i.IsNull(); i = i.NextSibling())
        names.push_back(std::string(i.Name()) + ":" + i.Type());
    return names;
}
} // namespace canvastests

using namespace canvastests;

// Each class is found by its name, in namespace "UI", with its base; an instance's runtime type
// is that record; the stored fields are those of its base.
TEST(CanvasClasses, RegisteredWithTheirRecordsAndBaseFields)
{
    EnsureObjectModel();
    struct Case
    {
        const char* name;
        const RuntimeTypeInfo* record;
        const RuntimeTypeInfo* base;
        int32_t classID;
        std::vector<std::string> fields;
    };
    const std::vector<std::string> behaviourFields{ "m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8" };
    const Case cases[] = {
        { "Canvas", UI::Canvas::GetTypeStatic(), Behaviour::GetTypeStatic(), 223, behaviourFields },
        { "CanvasRenderer", UI::CanvasRenderer::GetTypeStatic(), Component::GetTypeStatic(), 222, { "m_GameObject:PPtr<GameObject>" } },
        { "CanvasGroup", UI::CanvasGroup::GetTypeStatic(), Behaviour::GetTypeStatic(), 225, behaviourFields },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RuntimeTypeInfo* found = GetTypeRegistry().FindTypeByName(c.name, true);
        ASSERT_EQ(c.record, found);
        EXPECT_STREQ("UI", found->classNamespace);
        EXPECT_EQ(c.base, found->base);
        EXPECT_EQ(c.classID, found->persistentTypeID);
        EXPECT_EQ(found, GetTypeRegistry().FindTypeByClassID(c.classID));

        Object* object = Object::Produce(found);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(found, object->GetRuntimeType());
        EXPECT_EQ(c.fields, FieldNames(*object));
        Object::DestroyAndFree(object);
    }
}

TEST(CanvasClasses, GroupKeepsItsEnabledFlagThroughARoundTrip)
{
    EnsureObjectModel();
    GameObject* go = CreateGameObject("group", "Transform", nullptr);
    auto* group = static_cast<UI::CanvasGroup*>(AddComponent(*go, UI::CanvasGroup::GetTypeStatic()));
    ASSERT_NE(nullptr, group);
    group->SetEnabled(false);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*group, data, 0));
    group->SetEnabled(true);
    ASSERT_TRUE(ReadObjectFromVector(*group, data, 0));
    EXPECT_FALSE(group->GetEnabled());
    EXPECT_EQ(go, group->GetGameObjectPtr());
    DestroyObjectHighLevel(go);
}

// Destroyed normally, the canvas's cleanup step tells every user once, in list order, and
// leaves them out of the list; freed without the cleanup step, the users are only unlinked.
TEST(CanvasClasses, AssetUsersHearOfTheCleanupAndNeverKeepLinksIntoAFreedCanvas)
{
    EnsureObjectModel();
    struct Case
    {
        bool cleanup;
        std::vector<std::string> heard;
    };
    const Case cases[] = { { true, { "a:deleted", "b:deleted" } }, { false, {} } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cleanup);
        std::vector<std::string> heard;
        RecordingUser a, b;
        a.heard = b.heard = &heard;
        a.name = "a";
        b.name = "b";
        a.node.user = &a;
        b.node.user = &b;
        if (c.cleanup)
        {
            auto* canvas = static_cast<UI::Canvas*>(Object::Produce(UI::Canvas::GetTypeStatic()));
            canvas->GetAssetUsers().PushBack(a.node);
            canvas->GetAssetUsers().PushBack(b.node);
            Object::DestroyAndFree(canvas); // runs the cleanup step
        }
        else
        {
            UI::Canvas canvas(kMemDefault);
            canvas.GetAssetUsers().PushBack(a.node);
            canvas.GetAssetUsers().PushBack(b.node);
        }
        EXPECT_EQ(c.heard, heard);
        EXPECT_FALSE(a.node.IsInList());
        EXPECT_FALSE(b.node.IsInList());
        EXPECT_EQ(nullptr, a.node.prev);
        EXPECT_EQ(nullptr, b.node.prev);
    }
}
