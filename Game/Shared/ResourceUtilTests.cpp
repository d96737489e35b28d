/*
 * Tests of the resource helpers against a scene and a resource table made afresh in each test that
 * needs them. The load cases compare what a path gives with the error lines it leaves behind. The
 * instance and child cases put a parent or prefab at odd scales and positions, so that a value
 * carried over by mistake shows up as a wrong number. The hierarchy cases build two or three
 * levels, to tell a helper that stops at direct children from one that walks the whole tree.
 */
#include "Game/Shared/ResourceUtil.h"

#include "Game/Literals/RoomsLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/TextResources.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Component.h"

#include <functional>
#include <type_traits>
#include <gtest/gtest.h>

namespace resourceutiltests
{
namespace api = OrvexEngine;
using Game::ResourceUtil;

// Counts error and exception entries alike, so a load that ends in a logged exception counts as
// well. Warnings and plain lines are left out.
size_t ErrorCount(const LogCapture& logs)
{
    size_t count = 0;
    for (const CapturedLog& entry : logs.Entries())
        count += (entry.type == kLogTypeError || entry.type == kLogTypeException) ? 1 : 0;
    return count;
}

// Runs each load helper on present and missing paths. A missing prefab must leave exactly one
// error line, while a missing text or texture must leave none.
TEST(ResourceUtil, MissingPathsLogOnlyForPrefabs)
{
    gametest::GameScope scope;
    gametest::TextResources resources;
    resources.Add("Text/Present", "a,b\n");
    ScriptRef<api::GameObject> prefab = scope.MakeObject("Prefab");
    // The table takes the native object, so the script reference is unwrapped first.
    resources.AddObject("Prefabs/Present", static_cast<::GameObject*>(prefab->get_nativeObject()));

    // One load, whether it should give an object, and how many error lines it may leave.
    struct Case
    {
        const char* name;
        std::function<bool()> load; // true when something was loaded
        bool loaded;
        size_t errors;
    };
    // The text asset read as a prefab covers a path that holds something of the wrong type: it
    // must end like an empty path, with null and one line. The last two rows go through helpers
    // that load the prefab themselves, and they still expect 1, so the failure may not be logged a
    // second time on the way out.
    const Case cases[] = {
        { "prefab missing", [] { return bool(ResourceUtil::LoadGameObject("Prefabs/Missing")); }, false, 1 },
        { "prefab present", [] { return bool(ResourceUtil::LoadGameObject("Prefabs/Present")); }, true, 0 },
        { "a text asset is no prefab", [] { return bool(ResourceUtil::LoadGameObject("Text/Present")); }, false, 1 },
        { "text missing", [] { return bool(ResourceUtil::LoadTextAsset("Text/Missing")); }, false, 0 },
        { "text present", [] { return bool(ResourceUtil::LoadTextAsset("Text/Present")); }, true, 0 },
        { "texture missing", [] { return bool(ResourceUtil::LoadTypedAsset("Art/Missing")); }, false, 0 },
        { "instantiate from a missing path", [] { return bool(ResourceUtil::InstantiateResource("Prefabs/Missing")); }, false, 1 },
        { "load under from a missing path", [] { return bool(ResourceUtil::LoadUnder(nullptr, "Prefabs/Missing")); }, false, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Made anew in each pass, before the load, so the counts belong to this case alone.
        LogCapture logs;
        const bool loaded = c.load();
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_EQ(ErrorCount(logs), c.errors);
        // Together with the count above this fixes the text too: a prefab case with one error of
        // another wording gives 1 there but 0 here, and fails.
        EXPECT_EQ(logs.Count(GameLiterals::Rooms::kGameObjectLoadFailed), c.errors);
    }
}

// The tree has two siblings and a grandchild below the first, so the walk has to go down a level
// and still come back for the second sibling.
TEST(ResourceUtil, SetLayerRecursivelyReachesEveryLevel)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> root = scope.MakeObject("Root");
    ScriptRef<api::GameObject> child = scope.MakeObject("Child", static_cast<::GameObject*>(root->get_nativeObject()));
    ScriptRef<api::GameObject> second = scope.MakeObject("Second", static_cast<::GameObject*>(root->get_nativeObject()));
    ScriptRef<api::GameObject> grandchild = scope.MakeObject("Grandchild", static_cast<::GameObject*>(child->get_nativeObject()));
    ResourceUtil::SetLayerRecursively(root.Get(), 5);
    for (api::GameObject* object : { root.Get(), child.Get(), second.Get(), grandchild.Get() })
        EXPECT_EQ(object->get_layer(), 5);
    // Unlike the child helpers that pass over a missing root, this one must raise on null.
    EXPECT_TRUE(bindingstest::Catch([] { ResourceUtil::SetLayerRecursively(nullptr, 1); }).raised);
}

// The new child must be clean in local terms. Had it kept the world origin and a world scale of
// one under this parent, it would read -1.5 and -2 for its position, from (0 - 3) / 2 and (0 - 4)
// / 2, and 0.5 for its scale.
TEST(ResourceUtil, CreateChildSitsCleanUnderAScaledParent)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> parent = scope.MakeObject("Parent");
    parent->get_transform()->set_localScale(api::Vector3(2.0f, 2.0f, 2.0f));
    parent->get_transform()->set_position(api::Vector3(3.0f, 4.0f, 0.0f));
    ScriptRef<api::GameObject> child = ResourceUtil::CreateChild(parent.Get(), "Made");
    ASSERT_TRUE(child);
    EXPECT_EQ(gametest::Utf8(child->get_name()), "Made");
    ScriptRef<api::Transform> at = child->get_transform();
    EXPECT_EQ(at->get_parent().Get(), parent->get_transform().Get());
    const api::Vector3 position = at->get_localPosition();
    const api::Vector3 scale = at->get_localScale();
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    EXPECT_FLOAT_EQ(position.y, 0.0f);
    EXPECT_FLOAT_EQ(scale.x, 1.0f);
    EXPECT_FLOAT_EQ(scale.z, 1.0f);
    EXPECT_TRUE(bindingstest::Catch([] { ResourceUtil::CreateChild(nullptr, "Orphan"); }).raised);
}

// The top and the leaf carry the component and the middle does not. A search from the leaf must
// therefore ignore its own, pass the middle and end at the top.
TEST(ResourceUtil, FindInParentsSkipsTheTransformItself)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> top = scope.MakeObject("Top");
    ScriptRef<api::GameObject> middle = scope.MakeObject("Middle", static_cast<::GameObject*>(top->get_nativeObject()));
    ScriptRef<api::GameObject> leaf = scope.MakeObject("Leaf", static_cast<::GameObject*>(middle->get_nativeObject()));
    top->AddComponent<api::UI::Text>();
    leaf->AddComponent<api::UI::Text>();
    ScriptRef<api::UI::Text> found = ResourceUtil::FindInParents<api::UI::Text>(leaf->get_transform().Get());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get_gameObject().Get(), top.Get());
    // The top has the component itself, so a search that looked at its starting transform would
    // wrongly find one here.
    EXPECT_FALSE(ResourceUtil::FindInParents<api::UI::Text>(top->get_transform().Get())) << "no ancestor above the top";
}
} // namespace resourceutiltests

namespace resourceutiltests
{
TEST(ResourceUtil, AnInstanceUnderAScaledParentKeepsItsOwnSizeAndPlace)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> parent = scope.MakeObject("Parent");
    parent->get_transform()->set_localScale(api::Vector3(2.0f, 2.0f, 2.0f));
    parent->get_transform()->set_position(api::Vector3(5.0f, 6.0f, 0.0f));
    ScriptRef<api::GameObject> prefab = scope.MakeObject("Prefab");
    prefab->get_transform()->set_localScale(api::Vector3(3.0f, 3.0f, 3.0f));
    // Away from the origin on every axis, so an instance that kept the prefab's place would read 1
    // instead of 0 below.
    prefab->get_transform()->set_position(api::Vector3(1.0f, 1.0f, 1.0f));
    // The null entry is the call InstantiateAtRoot makes, so one loop covers both helpers. The
    // cast gives both list entries the same pointer type, which the braced list needs.
    for (api::Transform* under : { parent->get_transform().Get(), static_cast<api::Transform*>(nullptr) })
    {
        SCOPED_TRACE(under != nullptr ? "under the parent" : "at the root");
        ScriptRef<api::GameObject> made = ResourceUtil::InstantiateUnder(under, prefab.Get());
        ASSERT_TRUE(made);
        ScriptRef<api::Transform> at = made->get_transform();
        EXPECT_EQ(at->get_parent().Get(), under);
        const api::Vector3 scale = at->get_localScale();
        const api::Vector3 place = at->get_localPosition();
        EXPECT_FLOAT_EQ(scale.x, 1.0f);
        EXPECT_FLOAT_EQ(scale.y, 1.0f);
        EXPECT_FLOAT_EQ(place.x, 0.0f);
        EXPECT_FLOAT_EQ(place.y, 0.0f);
    }
    EXPECT_FALSE(ResourceUtil::InstantiateUnder(parent->get_transform().Get(), nullptr)) << "no prefab, no object";
}
} // namespace resourceutiltests

namespace resourceutiltests
{
// The children go at once from the hierarchy (a list rebuilt in the same frame counts only its new
// rows) and are destroyed at the end of the frame; the root and its activity stay.
TEST(ResourceUtil, DestroyChildrenDetachesAtOnceAndDestroysAtTheFramesEnd)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> root = scope.MakeObject("Root");
    // These references keep the script objects reachable after the engine objects are gone, so the
    // loops below can still ask each one whether it lives.
    std::vector<ScriptRef<api::GameObject>> children;
    for (const char* name : { "A", "B", "C" })
        children.push_back(scope.MakeObject(name, static_cast<::GameObject*>(root->get_nativeObject())));
    ResourceUtil::DestroyChildren(root.Get());
    // The count is read before any frame has run, so only the detaching can have brought it to 0.
    // Destruction alone would leave 3 until the frame ends.
    EXPECT_EQ(root->get_transform()->get_childCount(), 0);
    for (const auto& child : children)
        EXPECT_TRUE(api::Object::op_Implicit(child.Get())) << "destroyed before the frame's end";
    // One frame is enough for the deferred destruction to take effect.
    scope.Frame(0.02);
    for (const auto& child : children)
        EXPECT_FALSE(api::Object::op_Implicit(child.Get()));
    EXPECT_TRUE(api::Object::op_Implicit(root.Get()));
    ResourceUtil::DestroyChildren(root.Get()); // nothing left: only the unload
    EXPECT_EQ(root->get_transform()->get_childCount(), 0);
}

// Only the direct children change: the root stays active and a grandchild keeps its own state.
TEST(ResourceUtil, SetChildrenActiveChangesOnlyTheDirectChildren)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> root = scope.MakeObject("Root");
    ScriptRef<api::GameObject> child = scope.MakeObject("Child", static_cast<::GameObject*>(root->get_nativeObject()));
    ScriptRef<api::GameObject> grandchild = scope.MakeObject("Grandchild", static_cast<::GameObject*>(child->get_nativeObject()));
    ResourceUtil::SetChildrenActive(root.Get(), false);
    EXPECT_TRUE(root->get_activeSelf());
    EXPECT_FALSE(child->get_activeSelf());
    // This reads the object's own flag. The grandchild is inactive in the hierarchy while its
    // parent is off, yet its own flag must still be true.
    EXPECT_TRUE(grandchild->get_activeSelf());
    // The way back is checked as well: the helper must reach children that are inactive at the
    // time.
    ResourceUtil::SetChildrenActive(root.Get(), true);
    EXPECT_TRUE(child->get_activeSelf());
}

// A missing root (an optional reference the caller hands on) is passed over, a destroyed one too.
TEST(ResourceUtil, TheChildHelpersPassOverAMissingRoot)
{
    gametest::GameScope scope;
    EXPECT_FALSE(bindingstest::Catch([] { ResourceUtil::DestroyChildren(nullptr); }).raised);
    EXPECT_FALSE(bindingstest::Catch([] { ResourceUtil::SetChildrenActive(nullptr, true); }).raised);
    // The reference stays non-null after the destruction, so a helper that only compared the
    // pointer with null would go on and use a dead object.
    ScriptRef<api::GameObject> gone = scope.MakeObject("Gone");
    api::Object::DestroyImmediate(gone.Get());
    EXPECT_FALSE(bindingstest::Catch([&gone] { ResourceUtil::SetChildrenActive(gone.Get(), false); }).raised) << "a destroyed root";
}

// A prefab loaded by path is made at the root with a clean local transform (its own scale not
// kept), as under a parent.
TEST(ResourceUtil, AnInstanceFromAPathHasACleanTransformAtTheRoot)
{
    gametest::GameScope scope;
    gametest::TextResources resources;
    ScriptRef<api::GameObject> prefab = scope.MakeObject("Prefab");
    // Scale 3 and position (1, 2, 0) differ from the expected 1 and (0, 0), so each value the
    // instance took over from the prefab would be noticed.
    prefab->get_transform()->set_localScale(api::Vector3(3.0f, 3.0f, 3.0f));
    prefab->get_transform()->set_position(api::Vector3(1.0f, 2.0f, 0.0f));
    resources.AddObject("Prefabs/Scaled", static_cast<::GameObject*>(prefab->get_nativeObject()));
    ScriptRef<api::GameObject> made = ResourceUtil::InstantiateResource("Prefabs/Scaled");
    ASSERT_TRUE(made);
    ScriptRef<api::Transform> at = made->get_transform();
    EXPECT_FALSE(api::Object::op_Implicit(at->get_parent().Get()));
    EXPECT_FLOAT_EQ(at->get_localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(at->get_localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(at->get_localPosition().y, 0.0f);
}
} // namespace resourceutiltests

// The helpers' object is the game's lazy singleton: made on first lookup and the same one after.
TEST(ResourceUtil, IsOneLazyInstanceForTheRun)
{
    Game::ResourceUtil* first = Game::ResourceUtil::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Game::ResourceUtil::GetInstance(), first);
    // The inner parentheses keep the comma between the template arguments from splitting the
    // macro's argument in two.
    EXPECT_TRUE((std::is_base_of_v<Game::LazySingleton<Game::ResourceUtil>, Game::ResourceUtil>));
}
