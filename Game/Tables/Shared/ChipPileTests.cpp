// The chip pile: the stack built on enable (heights, timing, faces from the palette) and the
// gather (how many chips fly, where they land, when the pile hides, a second gather ignored).
#include "Game/Tables/Shared/ChipPile.h"

#include "Game/Literals/TablesLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/Tweens.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace chippiletests
{
using namespace Game;
using namespace gametest;
namespace api = OrvexEngine;
namespace lit = GameLiterals::Tables;
using OrvexEngine::Vector3;

// A pooled pile with its chip prefab, a three-face palette and a stack root under a table. The
// test activates the pile object itself, since enabling starts the stack.
struct PileFixture
{
    // Declared first and so destroyed last, after the handles below that refer to its objects.
    GameScope scope;
    ScriptRef<api::GameObject> pools, prefab, palette, table, root, pileObject, anchor;
    std::vector<ScriptRef<api::Sprite>> faces;
    GameKits::SpawnPool* pool = nullptr;
    ChipPile* pile = nullptr;

    explicit PileFixture(const char* poolName)
    {
        // Tweens are not owned by a fixture, so flights left by an earlier case are ended before
        // they can affect this one.
        GameKits::KillAllTweens();
        pools = scope.MakeObject("Pools");
        // The name must be the one PoolName gives for the active scene, or the pile asks for a
        // pool this fixture did not make.
        pool = GameKits::PoolRegistry::Create(pools.Get(), poolName);
        prefab = scope.MakeObject("Chip");
        prefab->SetActive(false);
        prefab->AddComponent<api::UI::Image>();
        // Pictures that count as live: they borrow a live object's native.
        anchor = scope.MakeObject("Anchor");
        palette = scope.MakeObject("Palette");
        palette->SetActive(false);
        // Three faces, each with its own sprite object, so paletteSize comes out as 3 and a chip's
        // face can be recognised.
        for (int i = 0; i < 3; ++i)
        {
            ScriptRef<api::GameObject> face = scope.MakeObject("Face", nullptr);
            face->get_transform()->SetParent(palette->get_transform().Get(), false);
            ScriptRef<api::Sprite> sprite = api::NewScriptObject<api::Sprite>();
            sprite->m_CachedPtr = static_cast<::Object*>(anchor->get_nativeObject());
            face->AddComponent<api::UI::Image>()->set_sprite(sprite.Get());
            faces.push_back(sprite);
        }
        table = scope.MakeObject("Table");
        // Away from the origin, so GatherChips has a parent position to subtract: a gather to
        // (500, 300) aims near (400, 250).
        table->get_transform()->set_localPosition(Vector3(100, 50, 0));
        root = scope.MakeObject("Stack");
        root->get_transform()->SetParent(table->get_transform().Get(), false);
        ::GameObject* native = nullptr;
        pile = scope.AddScript<ChipPile>(GameClass("ChipPile"), false, &native);
        pileObject = pile->get_gameObject();
        // Set before activation, because Start counts the palette's children and Stack uses all
        // three references.
        pile->chipPrefab = ScriptRef<api::Component>(prefab->get_transform().Get());
        pile->palette = palette;
        pile->stackRoot = root;
    }
    ~PileFixture()
    {
        GameKits::KillAllTweens();
        // The sprites merely borrowed the anchor's native object, so the pointers are dropped
        // before the scope is destroyed.
        for (auto& face : faces)
            face->m_CachedPtr = nullptr;
    }
    // Follows the same rule as the pile's own count: direct children, by their own active flag.
    int32_t ActiveChips() const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < root->get_transform()->get_childCount(); ++i)
            count += root->get_transform()->GetChild(i)->get_gameObject()->get_activeSelf() ? 1 : 0;
        return count;
    }
    // Chips spawned from the pool straight under the stack, some of them inactive.
    void Chips(int32_t active, int32_t inactive)
    {
        // Active chips come first: Chips(4, 3) leaves the first four switched on and the last
        // three off.
        for (int32_t i = 0; i < active + inactive; ++i)
        {
            ScriptRef<api::Transform> chip = pool->Spawn(prefab->get_transform().Get(), root->get_transform().Get());
            chip->get_gameObject()->SetActive(i < active);
        }
    }
};

TEST(ChipPile, EnablingStacksFourChipsATenthOfASecondApartWithPaletteFaces)
{
    // The scene name must be in force when the pile is enabled, since Stack reads its pool name as
    // it starts.
    ActiveSceneNamed scene(lit::kChipPileScene1);
    PileFixture f(lit::kChipPool1);
    EXPECT_EQ(ChipPile::PoolName(), lit::kChipPool1);
    f.pileObject->SetActive(true);
    f.scope.Frame(0.0);
    std::vector<int32_t> counts;
    // Each count is taken before its frame, so counts[k] is the pile at k * 0.02 s. At 0.08 s the
    // second chip is still to come, at 0.12 s it is there, and at 0.58 s there are four. The
    // boundary at 0.1 s, counts[5], is not checked.
    for (int frame = 0; frame < 30; ++frame)
    {
        counts.push_back(f.ActiveChips());
        f.scope.Frame(0.02);
    }
    EXPECT_EQ(counts.front(), 1) << "the first chip at once";
    EXPECT_EQ(counts[4], 1);
    EXPECT_EQ(counts[6], 2);
    EXPECT_EQ(counts.back(), 4);
    EXPECT_EQ(f.pool->SpawnedCount(), 4u);
    // Faces are random, so the check is that a chip's sprite belongs to the palette, not which one
    // it is.
    std::set<api::Sprite*> known;
    for (auto& face : f.faces)
        known.insert(face.Get());
    for (int32_t i = 0; i < 4; ++i)
    {
        ScriptRef<api::Transform> chip = f.root->get_transform()->GetChild(i);
        EXPECT_EQ(chip->get_localPosition().x, -100.0f);
        EXPECT_EQ(chip->get_localPosition().y, 10.0f * float(i + 1));
        EXPECT_EQ(known.count(chip->GetComponent<api::UI::Image>()->get_sprite().Get()), 1u) << "chip " << i;
    }
    EXPECT_EQ(f.pile->paletteSize, 3);
}

TEST(ChipPile, GatherSendsItsRoundsOfChipsAndHidesWhenItGatheredAll)
{
    struct Case
    {
        const char* name;
        bool all;
        int32_t active, inactive;
        size_t released;
        bool hidden;
    };
    // Six chips give (1 + 6) / 2 = 3 rounds. A single child keeps rounds at 1, which hides the
    // pile even though all is false.
    const Case cases[] = {
        { "half of six", false, 6, 0, 3, false },
        { "all of six", true, 6, 0, 6, true },
        { "one child", false, 1, 0, 1, true },
        { "inactive children skipped", false, 4, 3, 2, false }, // (1 + 4) / 2 rounds
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PileFixture f(lit::kChipPoolDefault);
        f.Chips(c.active, c.inactive);
        f.pileObject->SetActive(true);
        GameKits::KillAllTweens();
        f.pile->OnDisable(); // the enable's own stack is not part of this case
        // Chips that the enable had already stacked come after the case's own. Going from the end
        // keeps the lower indices valid if children leave the list.
        for (int32_t i = f.root->get_transform()->get_childCount() - 1; i >= int32_t(c.active + c.inactive); --i)
            f.pool->Despawn(f.root->get_transform()->GetChild(i).Get());
        // Read after the clean-up above, so that those despawns are not counted as the gather's.
        const size_t before = f.pool->DespawnedCount();
        f.pile->Gather(c.all, 500, 300, 0);
        f.pile->Gather(!c.all, 0, 0, 0); // ignored: the first gather is kept
        // This runs 2 s. The longest case needs about 1.3 s: six launches 0.05 s apart, then the 1
        // s pause.
        f.scope.Frames(100, 0.02);
        EXPECT_EQ(f.pool->DespawnedCount() - before, c.released);
        EXPECT_EQ(!f.pileObject->get_activeSelf(), c.hidden);
    }
}
} // namespace chippiletests
