#include "Game/Components/TextListAsset.h"

#include "Game/Literals/ComponentsLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "ScriptApi/Core/ScriptCollections.h"

#include <gtest/gtest.h>

namespace textlistassettests
{
using namespace Game;
namespace api = OrvexEngine;

TEST(TextListAsset, ANewAssetHoldsTheFourteenPresetsAndNoEntries)
{
    gametest::GameScope scope;
    ScriptRef<TextListAsset> asset = api::ScriptableObject::CreateInstance<TextListAsset>();
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->GetReference(), nullptr);
    EXPECT_EQ(asset->GetNumber(), 0);
    ASSERT_EQ(ScriptArrayLength(asset->GetTexts()), TextListAsset::kTextCount);
    for (size_t i = 0; i < TextListAsset::kTextCount; ++i)
        EXPECT_EQ(gametest::Utf8(static_cast<ScriptString*>(asset->GetTexts()->At<ScriptObject*>(i))), GameLiterals::Components::kTextListPresets[i]);
    ASSERT_NE(asset->GetEntries(), nullptr);
    EXPECT_EQ(api::ListCount(asset->GetEntries()), 0u);
    EXPECT_TRUE(api::Object::op_Implicit(asset.Get())) << "a live engine object";

    ScriptRef<TextListAsset> second = api::ScriptableObject::CreateInstance<TextListAsset>();
    EXPECT_NE(second->GetTexts(), asset->GetTexts()) << "each asset its own presets";
}
} // namespace textlistassettests
