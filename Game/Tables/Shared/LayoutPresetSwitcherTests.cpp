// The layout switcher: a preset's templates copied onto the targets they pair with, targets past
// the templates hidden, an unknown name warned about without a change, and the targets a preset
// cannot apply to (gone, of another transform type, an empty template) left alone.
#include "Game/Tables/Shared/LayoutPresetSwitcher.h"

#include "Game/Testing/GameTestSupport.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/RectTransform.h"

#include <gtest/gtest.h>

namespace layoutpresetswitchertests
{
namespace api = OrvexEngine;

// Builds the Transform[] a scene would store. A slot is a raw pointer, so a temporary reference is
// taken and detached into it: the count it took stays with the slot and is not dropped with the
// temporary. An empty list still gives an array, of length 0, which is not the same as having no
// array.
ScriptRef<ScriptArray> Transforms(const std::vector<ScriptRef<api::Transform>>& items)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(api::ScriptClassOf<api::Transform>(), items.size());
    for (size_t i = 0; i < items.size(); ++i)
        array->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(items[i].Get()).Detach();
    return array;
}

// With withTemplates false the template field stays null, whatever list is passed; an empty list
// with the default gives an empty array instead. The "none" and "bare" presets need the null.
ScriptRef<Game::LayoutSwitchPreset> Preset(const char* name, const std::vector<ScriptRef<api::Transform>>& templates, bool withTemplates = true)
{
    ScriptRef<Game::LayoutSwitchPreset> preset = api::NewScriptObject<Game::LayoutSwitchPreset>();
    preset->name = ScriptStringNew(name);
    if (withTemplates)
        preset->templates = Transforms(templates);
    return preset;
}

// Three plain targets and the templates the presets use: "2" places two of them, "4" one, "6"
// has two presets of its name, "none" has no template array.
struct SwitcherFixture
{
    // Declared first, so it is destroyed last, after the lists of references below have been
    // released.
    gametest::GameScope scope;
    Game::LayoutPresetSwitcher* switcher = nullptr;
    // The test's own list, which State reads. The switcher holds a separate array made from it, so
    // a test that changes this list has to assign switcher->targets again.
    std::vector<ScriptRef<api::Transform>> targets;
    std::vector<ScriptRef<api::Transform>> templates;

    SwitcherFixture()
    {
        switcher = scope.AddScript<Game::LayoutPresetSwitcher>(Game::LayoutPresetSwitcherClass());
        // Template i stands at x = 10, 20 or 30 with scale 2, while the targets stay at x = 0. The
        // x of a target therefore tells which template placed it, and 0 that none did.
        for (int i = 0; i < 3; ++i)
        {
            targets.push_back(scope.MakeObject("Target")->get_transform());
            ScriptRef<api::Transform> place = scope.MakeObject("Template")->get_transform();
            place->set_localPosition(api::Vector3(float(10 * (i + 1)), 5.0f, 0.0f));
            place->set_localScale(api::Vector3(2.0f, 2.0f, 1.0f));
            templates.push_back(place);
        }
        // The two "6" presets differ in every target: the first puts one target at 20 and hides
        // two, the second would put all three at 30, so picking the wrong one cannot go unnoticed.
        const std::vector<ScriptRef<Game::LayoutSwitchPreset>> presets = {
            Preset("2", { templates[0], templates[1] }), Preset("4", { templates[2] }), Preset("6", { templates[1] }),
            Preset("6", { templates[2], templates[2], templates[2] }), Preset("none", {}, false),
        };
        // Six slots for five presets: a search that finds no match, as for "9", also meets a null
        // entry and has to pass over it.
        switcher->presets = ScriptArrayNew(Game::LayoutSwitchPresetClass(), presets.size() + 1); // the last entry stays empty
        for (size_t i = 0; i < presets.size(); ++i)
            switcher->presets->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(presets[i].Get()).Detach();
        switcher->targets = Transforms(targets);
    }

    // "x@active" of each target.
    std::vector<std::string> State() const
    {
        // A destroyed target is reported before its transform is read. The cast to int drops any
        // fraction, which the whole-number positions used here do not have.
        std::vector<std::string> out;
        for (const auto& target : targets)
            out.push_back(Game::IsAlive(target.Get()) ? std::to_string(int(target->get_localPosition().x)) + (target->get_gameObject()->get_activeSelf() ? "@on" : "@off")
                                                      : "gone");
        return out;
    }
};

TEST(LayoutPresetSwitcher, APresetPlacesAndShowsItsTargetsAndHidesTheRest)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> state;
    };
    const Case cases[] = {
        { "2", { "10@on", "20@on", "0@off" } },
        { "4", { "30@on", "0@off", "0@off" } },
        { "6", { "20@on", "0@off", "0@off" } }, // the first preset of that name
        { "none", { "0@off", "0@off", "0@off" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, since Apply leaves targets moved and hidden. They start
        // active, so an "@off" is the work of this one call.
        SwitcherFixture f;
        f.switcher->Apply(c.name);
        EXPECT_EQ(f.State(), c.state);
        EXPECT_EQ(f.switcher->GetCurrentPreset(), c.name);
        // Under "none" the first target is hidden without taking any values, so there is no copied
        // scale to check.
        if (c.state[0] != "0@off")
        {
            EXPECT_FLOAT_EQ(f.targets[0]->get_localScale().x, 2.0f) << "the scale goes with the position";
        }
    }
}

TEST(LayoutPresetSwitcher, AnUnknownNameWarnsAndChangesNothing)
{
    SwitcherFixture f;
    f.switcher->Apply("2");
    // The capture starts after the valid call, so the single warning counted belongs to "9".
    LogCapture log;
    f.switcher->Apply("9");
    EXPECT_EQ(log.Count("no preset 9"), 1u);
    EXPECT_EQ(f.State(), (std::vector<std::string>{ "10@on", "20@on", "0@off" }));
    EXPECT_EQ(f.switcher->GetCurrentPreset(), "2");
}

// Four targets meet four templates, and only the last pair can be applied. Left alone means
// neither moved nor hidden: the second and third read "0@on", where a target past the templates
// would read "@off".
TEST(LayoutPresetSwitcher, TargetsAPresetCannotApplyToAreLeftAlone)
{
    SwitcherFixture f;
    // The first target gone, the second of another transform type than its template, the
    // third's template gone: each is skipped, and the targets after it are still placed.
    api::Object::DestroyImmediate(f.targets[0]->get_gameObject().Get());
    ::GameObject* rect = CreateGameObject("RectTarget", "RectTransform", nullptr);
    // Made by the engine call and not by scope.MakeObject, so the test destroys this object itself
    // at the end, as it does the rectangle template.
    ScriptRef<api::GameObject> rectObject(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(rect)));
    f.targets[1] = rectObject->get_transform();
    f.switcher->targets = Transforms(f.targets);
    api::Object::DestroyImmediate(f.templates[2]->get_gameObject().Get());
    ScriptRef<api::Transform> fourth = f.scope.MakeObject("Fourth")->get_transform();
    f.targets.push_back(fourth);
    // Assigned again because the fourth target was added to the test's list after the switcher's
    // array was built.
    f.switcher->targets = Transforms(f.targets);
    ScriptRef<ScriptArray> templates = Transforms({ f.templates[0], f.templates[1], f.templates[2], f.templates[1] });
    ScriptRef<Game::LayoutSwitchPreset> preset = Preset("all", {});
    preset->templates = templates;
    // Takes the slot of preset "2". The local reference and the slot name the same object, so a
    // later change to the preset is seen by the switcher.
    f.switcher->presets->At<ScriptObject*>(0) = ScriptRef<ScriptObject>(preset.Get()).Detach();
    f.switcher->Apply("all");
    EXPECT_EQ(f.State(), (std::vector<std::string>{ "gone", "0@on", "0@on", "20@on" }));

    // A rectangle target takes a rectangle template's whole rectangle.
    ::GameObject* rectTemplate = CreateGameObject("RectTemplate", "RectTransform", nullptr);
    ScriptRef<api::RectTransform> from(static_cast<api::RectTransform*>(
        static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(rectTemplate))->get_transform().Get()));
    // Both anchors lie at one point, so the size delta is the rectangle's size itself, 80 by 40,
    // and does not depend on a parent's size.
    from->set_anchorMin(api::Vector2(0.25f, 0.5f));
    from->set_anchorMax(api::Vector2(0.25f, 0.5f));
    from->set_anchoredPosition(api::Vector2(12.0f, -7.0f));
    from->set_sizeDelta(api::Vector2(80.0f, 40.0f));
    // Now two templates face four targets: index 0 is still the destroyed target, index 1 pairs
    // two rectangles, and indices 2 and 3 are past the end.
    preset->templates = Transforms({ f.templates[0], ScriptRef<api::Transform>(from.Get()) });
    f.switcher->Apply("all");
    ScriptRef<api::RectTransform> placed(static_cast<api::RectTransform*>(f.targets[1].Get()));
    // The setters CopyRectTransform goes through overlap: setting one can change what another
    // reads. An anchor, a position and a size are read back to show that the template's values
    // remain after the whole sequence.
    EXPECT_FLOAT_EQ(placed->get_anchorMin().x, 0.25f);
    EXPECT_FLOAT_EQ(placed->get_anchoredPosition().y, -7.0f);
    EXPECT_FLOAT_EQ(placed->get_sizeDelta().x, 80.0f);
    // The first Apply placed this target and showed it, so being inactive now comes from the
    // shorter template list.
    EXPECT_FALSE(fourth->get_gameObject()->get_activeSelf()) << "past the two templates";
    api::Object::DestroyImmediate(rectObject.Get());
    api::Object::DestroyImmediate(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(rectTemplate)));
}

// A preset's templates by index: none past either end, none for a destroyed template, and the
// rectangle view only of a rectangle template.
TEST(LayoutPresetSwitcher, APresetsTemplatesByIndex)
{
    SwitcherFixture f;
    ::GameObject* rectObject = CreateGameObject("RectTemplate", "RectTransform", nullptr);
    ScriptRef<api::Transform> rect(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(rectObject))->get_transform());
    ScriptRef<Game::LayoutSwitchPreset> preset = Preset("p", { f.templates[0], f.templates[1], rect });
    // Destroyed after the preset was built: its slot still counts, so GetCount stays 3 while
    // GetTemplate(1) gives nothing.
    api::Object::DestroyImmediate(f.templates[1]->get_gameObject().Get());
    struct Case
    {
        int32_t index;
        bool plain;
        bool rectangle;
    };
    // Index 2 passes both ways, as a rectangle transform is also a transform; index 0 is a plain
    // one and has no rectangle view. -1 and 3 are the first indices outside the array at either
    // end.
    const Case cases[] = { { -1, false, false }, { 0, true, false }, { 1, false, false }, { 2, true, true }, { 3, false, false } };
    EXPECT_EQ(preset->GetCount(), 3);
    EXPECT_EQ(preset->GetName(), "p");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(bool(preset->GetTemplate(c.index)), c.plain);
        EXPECT_EQ(bool(preset->GetRectTemplate(c.index)), c.rectangle);
    }
    // No array at all, not an empty one: the count has to be 0 and a lookup null without reading
    // through the missing array.
    ScriptRef<Game::LayoutSwitchPreset> bare = Preset("bare", {}, false);
    EXPECT_EQ(bare->GetCount(), 0);
    EXPECT_FALSE(bare->GetTemplate(0));
    EXPECT_EQ(f.switcher->GetCurrentPreset(), "") << "empty before any preset";
    EXPECT_EQ(f.switcher->GetTargets(), f.switcher->targets.Get());
    EXPECT_EQ(f.switcher->GetPresets(), f.switcher->presets.Get());
    api::Object::DestroyImmediate(static_cast<api::GameObject*>(GetOrCreateScriptingWrapper(rectObject)));
}

// A plain target takes its template's rotation with its position and scale.
TEST(LayoutPresetSwitcher, APlainTargetTakesTheTemplatesRotation)
{
    SwitcherFixture f;
    // Only the first template is turned. The second target must stay at 0, which shows that each
    // target takes the rotation of its own template.
    f.templates[0]->set_localEulerAngles(api::Vector3(0.0f, 0.0f, 90.0f));
    f.switcher->Apply("2");
    // Compared with a tolerance, as an angle read back from a stored rotation can carry rounding.
    EXPECT_NEAR(f.targets[0]->get_localEulerAngles().z, 90.0f, 1e-3f);
    EXPECT_NEAR(f.targets[1]->get_localEulerAngles().z, 0.0f, 1e-3f);
}
} // namespace layoutpresetswitchertests
