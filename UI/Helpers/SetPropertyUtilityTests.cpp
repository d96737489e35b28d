#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/Selectable.h"
#include "UI/Helpers/SetPropertyUtility.h"
#include "UI/Testing/UICoreTestSupport.h"

#include <limits>

using namespace uitest;
using OrvexEngine::UI::Navigation;
using OrvexEngine::UI::SetPropertyUtility;
using OrvexEngine::UI::SpriteState;
namespace api = OrvexEngine;

// The setters' change test decides whether a property marks anything dirty: NaNs and destroyed
// objects are where a plain comparison would answer wrongly.
TEST(UISetPropertyUtility, NaNFloatsAndDestroyedObjectsCompareAsTheValueComparersDo)
{
    UICoreScope scope;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A colour compares component by component: a NaN never equals, so it always changes.
    api::Color colour(nan, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(SetPropertyUtility::SetColor(colour, api::Color(nan, 0.0f, 0.0f, 1.0f)));
    api::Color plain(1.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FALSE(SetPropertyUtility::SetColor(plain, api::Color(1.0f, 0.0f, 0.0f, 1.0f)));
    // A float through the value comparer: NaN over NaN is no change.
    float amount = nan;
    EXPECT_FALSE(SetPropertyUtility::SetStruct(amount, nan));
    EXPECT_TRUE(SetPropertyUtility::SetStruct(amount, 0.5f));
    EXPECT_EQ(0.5f, amount);
    EXPECT_FALSE(SetPropertyUtility::SetStruct(amount, 0.5f));
    EXPECT_TRUE(SetPropertyUtility::SetStruct(amount, nan));

    // Engine objects compare by engine equality, where a destroyed object equals null.
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 4);
    ScriptRef<api::Sprite> sprite =
        api::Sprite::Create(texture.Get(), api::Rect(0.0f, 0.0f, 4.0f, 4.0f), api::Vector2(0.5f, 0.5f), 100.0f, 0, api::FullRect, api::Vector4());
    ASSERT_NE(nullptr, sprite.Get());
    ScriptRef<api::Sprite> stored;
    EXPECT_FALSE(SetPropertyUtility::SetClass<api::Sprite>(stored, nullptr));
    EXPECT_TRUE(SetPropertyUtility::SetClass(stored, sprite.Get()));
    EXPECT_FALSE(SetPropertyUtility::SetClass(stored, sprite.Get()));
    api::Object::DestroyImmediate(sprite.Get());
    EXPECT_FALSE(SetPropertyUtility::SetClass<api::Sprite>(stored, nullptr));
    EXPECT_EQ(sprite.Get(), stored.Get());
    // A null stored value takes the destroyed object: only the stored value's equality counts.
    ScriptRef<api::Sprite> empty;
    EXPECT_TRUE(SetPropertyUtility::SetClass(empty, sprite.Get()));
    EXPECT_EQ(sprite.Get(), empty.Get());
}

// The records the selectable stores through SetStruct compare their references by engine
// equality: a record whose sprite or neighbour was destroyed equals one that never had it.
TEST(UISetPropertyUtility, SpriteStatesAndNavigationsCompareTheirReferencesByEngineEquality)
{
    UICoreScope scope;
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 4);
    auto makeSprite = [&] {
        return api::Sprite::Create(texture.Get(), api::Rect(0.0f, 0.0f, 4.0f, 4.0f), api::Vector2(0.5f, 0.5f), 100.0f, 0, api::FullRect, api::Vector4());
    };
    ScriptRef<api::Sprite> highlighted = makeSprite(), disabled = makeSprite(), other = makeSprite();
    SpriteState a, b;
    a.set_highlightedSprite(highlighted.Get());
    a.set_disabledSprite(disabled.Get());
    b = a;
    EXPECT_TRUE(a == b);
    b.set_disabledSprite(other.Get());
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(SetPropertyUtility::SetStruct(a, b));
    EXPECT_FALSE(SetPropertyUtility::SetStruct(a, b));
    SpriteState cleared = a;
    cleared.set_disabledSprite(nullptr);
    api::Object::DestroyImmediate(other.Get());
    EXPECT_TRUE(a == cleared);

    ScriptRef<api::GameObject> go = scope.MakeRectObject("Neighbours");
    ScriptRef<OrvexEngine::UI::Selectable> up = go->AddComponent<OrvexEngine::UI::Selectable>();
    ScriptRef<OrvexEngine::UI::Selectable> down = go->AddComponent<OrvexEngine::UI::Selectable>();
    ASSERT_NE(nullptr, up.Get());
    Navigation explicitA = Navigation::get_defaultNavigation(), explicitB;
    explicitA.m_Mode = Navigation::Mode::Explicit;
    explicitA.set_selectOnUp(up.Get());
    explicitA.set_selectOnDown(down.Get());
    explicitB = explicitA;
    EXPECT_TRUE(explicitA == explicitB);
    explicitB.m_Mode = Navigation::Mode::Automatic;
    EXPECT_FALSE(explicitA == explicitB);
    explicitB = explicitA;
    explicitB.set_selectOnDown(nullptr);
    EXPECT_FALSE(explicitA == explicitB);
    api::Object::DestroyImmediate(down.Get());
    EXPECT_TRUE(explicitA == explicitB);
}
