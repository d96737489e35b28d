/*
 * Builds small hierarchies of game objects and checks the numbers that sorting groups give to the
 * renderers below them. A test adds renderers and groups through the fixture, calls
 * UpdateSortingGroups in place of a frame, then reads each renderer's packed word or the group's
 * own state. Where a change must act at once, such as disabling a group or moving a renderer out,
 * the word is read before the next update. The manager is shared by all groups alive, so expected
 * words are built from the group's current number.
 */
#include "Runtime/Renderers/SortingGroup.h"

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sortinggrouptests
{
// Adds only a fixed renderer type to Renderer, so the tests exercise the sorting state of the base
// class alone.
class GroupTestRenderer : public Renderer
{
    ORVEX_DECLARE_OBJECT_CLASS(GroupTestRenderer, Renderer)
public:
    explicit GroupTestRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Renderer(label, mode, kRendererBillboard) {}
};
ORVEX_DEFINE_OBJECT_CLASS(GroupTestRenderer)

// The classes through their own functions, so a program that also starts the Player's
// registrations registers them once.
ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterSortingGroupClasses);
void RegisterSortingGroupTestsClasses()
{
    RegisterObjectClass<GroupTestRenderer>("SortingGroupTestRenderer", 93130);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterSortingGroupTestsClasses);

class SortingGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogCapture quiet;
        EnsureObjectModel();
        // TearDown does not destroy the manager, so tests read group numbers back instead of
        // assuming that they start at 0.
        CreateSortingGroupManager();
    }
    void TearDown() override
    {
        for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        // Rebuilds the sort data once more, so it keeps no entries for the groups just destroyed.
        UpdateSortingGroups();
    }
    GameObject* Object(GameObject* parent)
    {
        GameObject* go = CreateGameObject("sorting", "Transform", nullptr);
        if (parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
        else
            m_Roots.push_back(go);
        return go;
    }
    GroupTestRenderer* AddRenderer(GameObject* parent, int16_t order)
    {
        // Each renderer gets a game object of its own, so a test can move or destroy it without
        // touching its siblings.
        GameObject* go = Object(parent);
        auto* renderer = static_cast<GroupTestRenderer*>(AddComponent(*go, GroupTestRenderer::GetTypeStatic()));
        renderer->SetSorting(0, order);
        return renderer;
    }
    SortingGroup* AddGroup(GameObject* go, int16_t order)
    {
        auto* group = static_cast<SortingGroup*>(AddComponent(*go, SortingGroup::GetTypeStatic()));
        group->SetSortingOrder(order);
        return group;
    }
    // The low 12 bits are the position and the upper 20 the outermost group's number, so a shift
    // by 12 of a renderer outside any group gives 0xFFFFF.
    static uint32_t Word(const Renderer* renderer) { return renderer->GetRendererData().node.sortingGroupKey; }

    // Holds the objects without a parent, for TearDown to destroy. A test that detaches an object
    // must add it here, and one that destroys a root itself must drop it.
    std::vector<GameObject*> m_Roots;
};
} // namespace sortinggrouptests

using namespace sortinggrouptests;

TEST_F(SortingGroupTest, KeysOrderByLayerThenOrderAndTheClassIsFoundByName)
{
    EXPECT_EQ(MakeSortingKey(0, 0), 0x80008000u);
    // Layer -1 is 0xFFFF, and flipping the top bit gives 0x7FFF; order -32768 is 0x8000, and
    // adding 0x8000 wraps to 0 under the mask.
    EXPECT_EQ(MakeSortingKey(-1, -32768), 0x7FFF0000u);
    // The closest keys of two neighbouring layers, 0x8000FFFF and 0x80010000: the highest order
    // must not spill into the layer half.
    EXPECT_LT(MakeSortingKey(0, 32767), MakeSortingKey(1, -32768));
    EXPECT_LT(MakeSortingKey(0, -3), MakeSortingKey(0, 5));
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName("SortingGroup");
    ASSERT_NE(type, nullptr) << "the awake queue and AddComponent find the class by this name";
    EXPECT_EQ(type->persistentTypeID, 210);
}

TEST_F(SortingGroupTest, MembersAreNumberedDepthFirstByTheirKeys)
{
    struct Case
    {
        const char* name;
        bool nested;
        uint32_t five, minusThree, nestedGroup, nestedRenderer;
    };
    // Order -3 comes first in both cases. The nested group sorts at 0 and takes position 2, its
    // renderer follows at 3, and order 5 is pushed from 2 to 4.
    const Case cases[] = {
        { "two renderers", false, 2, 1, 0, 0 },
        { "a nested group at 0 between them", true, 4, 1, 2, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* root = Object(nullptr);
        GroupTestRenderer* five = AddRenderer(root, 5);
        GroupTestRenderer* minusThree = AddRenderer(root, -3);
        GroupTestRenderer* inner = nullptr;
        SortingGroup* nested = nullptr;
        if (c.nested)
        {
            GameObject* holder = Object(root);
            // Order 100 is above 5, yet this renderer must still come before it, because its key
            // counts only inside the nested group.
            inner = AddRenderer(holder, 100);
            nested = AddGroup(holder, 0);
        }
        // Added last, so the group has to pick up members and a nested group that already exist.
        SortingGroup* group = AddGroup(root, 0);
        UpdateSortingGroups();
        const uint32_t number = group->GetGroupNumber();
        ASSERT_NE(number, SortingGroup::kNoGroup);
        EXPECT_EQ(Word(minusThree), (number << 12) | c.minusThree);
        EXPECT_EQ(Word(five), (number << 12) | c.five);
        if (c.nested)
        {
            EXPECT_EQ(nested->GetSortIndex(), c.nestedGroup);
            EXPECT_EQ(nested->GetParentGroup(), number);
            EXPECT_EQ(Word(inner), (number << 12) | c.nestedRenderer) << "members carry the outermost group's number";
            EXPECT_FALSE(nested->IsDirty());
        }
        EXPECT_FALSE(group->IsDirty());
        EXPECT_FALSE(group->IsInDirtyList());
        // The sort data is indexed by group number, so the size is asserted before the element is
        // read.
        ASSERT_GT(GetSortingGroupManager()->GetSortData().size(), number);
        EXPECT_EQ(GetSortingGroupManager()->GetSortData()[number].sortingKey, group->GetSortingKey());
        DestroyObjectHighLevel(root, true);
        // The root is already gone; left in the list, TearDown would destroy it a second time.
        m_Roots.clear();
        UpdateSortingGroups();
    }
}

TEST_F(SortingGroupTest, DisablingTheOnlyGroupReleasesItsRenderers)
{
    GameObject* root = Object(nullptr);
    GroupTestRenderer* renderer = AddRenderer(root, 1);
    SortingGroup* group = AddGroup(root, 0);
    UpdateSortingGroups();
    EXPECT_EQ(Word(renderer) >> 12, group->GetGroupNumber());
    group->SetEnabled(false);
    // No update runs in between: disabling must clear the word immediately.
    EXPECT_EQ(Word(renderer) >> 12, SortingGroup::kNoGroup);
    EXPECT_EQ(group->GetGroupNumber(), SortingGroup::kNoGroup);
    group->SetEnabled(true);
    UpdateSortingGroups();
    // The number is read again because enabling registers the group anew. The only member gets 1,
    // since position 0 is unused.
    EXPECT_EQ(Word(renderer), (group->GetGroupNumber() << 12) | 1u);
}

TEST_F(SortingGroupTest, RemovingAGroupMovesTheLastIntoItsNumber)
{
    SortingGroup* groups[3];
    for (SortingGroup*& group : groups)
        group = AddGroup(Object(nullptr), 0);
    UpdateSortingGroups();
    const uint32_t first = groups[0]->GetGroupNumber();
    const size_t count = GetSortingGroupManager()->GetGroupCount();
    ASSERT_EQ(groups[2]->GetGroupNumber(), count - 1) << "the last one registered";
    EXPECT_FALSE(groups[2]->IsDirty());
    // Removal fills the gap with the last group: with numbers 0, 1 and 2, the third group becomes
    // 0 and the second keeps 1.
    groups[0]->SetEnabled(false);
    EXPECT_EQ(GetSortingGroupManager()->GetGroupCount(), count - 1);
    EXPECT_EQ(groups[2]->GetGroupNumber(), first);
    // Members would still carry the old number in their words, so the renumbered group has to be
    // rebuilt.
    EXPECT_TRUE(groups[2]->IsDirty());
    EXPECT_TRUE(groups[2]->IsInDirtyList());
    EXPECT_EQ(GetSortingGroupManager()->GetGroup(first), groups[2]);
    UpdateSortingGroups();
    EXPECT_FALSE(groups[2]->IsInDirtyList());
}

TEST_F(SortingGroupTest, MoreMembersThanTwelveBitsHoldDisableTheGroup)
{
    GameObject* root = Object(nullptr);
    std::vector<GroupTestRenderer*> renderers;
    // One renderer more than the limit of 4095. Orders repeat every 100, so many members have
    // equal keys.
    for (int i = 0; i < 4096; ++i)
        renderers.push_back(AddRenderer(root, static_cast<int16_t>(i % 100)));
    LogCapture log;
    AddGroup(root, 0);
    UpdateSortingGroups();
    EXPECT_EQ(log.Count("Number of renderers and sorting groups handled (4096) is greater than the limit (4095), Sorting Group is disabled."), 1u);
    EXPECT_EQ(Word(renderers[0]) & 0xFFFu, 0u) << "no index changes";
    // One fewer fits.
    DestroyObjectHighLevel(&renderers.back()->GetGameObject(), true);
    renderers.pop_back();
    log.Clear();
    // Requests the rebuild through a surviving member. The group is numbered again without being
    // re-enabled, despite the wording of the message.
    UpdateRendererSortingGroup(*renderers[0]);
    UpdateSortingGroups();
    EXPECT_FALSE(log.Contains("Sorting Group is disabled"));
    // Only a nonzero position is expected, as 40 other renderers share order 0 with this one.
    EXPECT_NE(Word(renderers[0]) & 0xFFFu, 0u);
}

TEST_F(SortingGroupTest, ANestedGroupMovedOutBecomesOutermost)
{
    GameObject* outerObject = Object(nullptr);
    SortingGroup* outer = AddGroup(outerObject, 0);
    GameObject* holder = Object(outerObject);
    GroupTestRenderer* renderer = AddRenderer(holder, 0);
    SortingGroup* nested = AddGroup(holder, 0);
    UpdateSortingGroups();
    EXPECT_EQ(Word(renderer) >> 12, outer->GetGroupNumber());
    EXPECT_EQ(nested->GetParentGroup(), outer->GetGroupNumber());

    // The hierarchy change reaches the group through "OnTransformChanged".
    holder->QueryComponent<Transform>()->SetParent(nullptr);
    // No longer below outerObject, so destroying that root would not reach it.
    m_Roots.push_back(holder);
    UpdateSortingGroups();
    EXPECT_EQ(nested->GetParentGroup(), SortingGroup::kNoGroup);
    // As the outermost group, the nested one takes no position itself, so its renderer moves from
    // 2 to 1.
    EXPECT_EQ(Word(renderer), (nested->GetGroupNumber() << 12) | 1u);
}

// A renderer's own re-parenting (not its group's) takes it out of the group at once.
TEST_F(SortingGroupTest, ARendererMovedOutOfItsGroupLeavesIt)
{
    GameObject* groupObject = Object(nullptr);
    AddGroup(groupObject, 0);
    GroupTestRenderer* renderer = AddRenderer(groupObject, 0);
    UpdateSortingGroups();
    // 0xFFFFF000 is the smallest word with the "no group" number, so anything below it belongs to
    // a group.
    ASSERT_LT(Word(renderer), 0xFFFFF000u);
    GameObject& go = renderer->GetGameObject();
    go.QueryComponent<Transform>()->SetParent(nullptr);
    m_Roots.push_back(&go);
    EXPECT_EQ(Word(renderer) >> 12, SortingGroup::kNoGroup);
}

TEST_F(SortingGroupTest, TheStoredFormRoundTrips)
{
    SortingGroup* stored = AddGroup(Object(nullptr), -7);
    stored->SetSortingLayer(12345, 3);
    TypeTree tree;
    GenerateTypeTree(*stored, tree, 0);
    std::vector<std::string> names, types;
    for (TypeTreeIterator i = tree.Root().FirstChild(); !i.IsNull(); i = i.NextSibling())
    {
        names.push_back(i.Name());
        types.push_back(i.Type());
    }
    EXPECT_EQ(names, (std::vector<std::string>{ "m_GameObject", "m_Enabled", "m_SortingLayerID", "m_SortingLayer", "m_SortingOrder" }));
    // The first two types belong to the behaviour's fields and are skipped.
    EXPECT_EQ(std::vector<std::string>(types.begin() + 2, types.end()), (std::vector<std::string>{ "int", "SInt16", "SInt16" }));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*stored, bytes, 0));
    EXPECT_EQ(bytes.size() % 4, 0u) << "aligned after the order";
    // Starts with order 0 and the default layer, so the values checked below can only come from
    // the bytes.
    SortingGroup* read = AddGroup(Object(nullptr), 0);
    ASSERT_TRUE(ReadObjectFromVector(*read, bytes, 0));
    EXPECT_EQ(read->GetSortingLayerID(), 12345);
    EXPECT_EQ(read->GetSortingOrder(), -7);
    // The layer value has no getter, so it is checked through the key: layer 3 and order -7 give
    // 0x80037FF9.
    EXPECT_EQ(read->GetSortingKey(), MakeSortingKey(3, -7));
}
