// The orientation setting over a test camera whose aspect the test sets, a scratch preferences
// store and the orientations it asks for recorded: the first start, the tall and wide layouts,
// a square screen, saving once, and the landscape rotation's callback and saved choice.
#include "Game/Tables/OlderClient/OrientationSetting.h"

#include "Game/Carousel/Testing/MainCameraFake.h"
#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Core/CanvasScaler.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

namespace orientationsettingtests
{
using namespace Game;
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;

// Reads with -1 as the fallback, so a store without the choice is told apart from a stored 0,
// which means landscape.
int32_t StoredChoice() { return api::PlayerPrefs::GetInt(ScriptStringNew(GameLiterals::TablePeriphery::kPrefOrientationPortrait).Get(), -1); }

// A setting on an inactive canvas with two background images and the four sprites.
struct SetupFixture
{
    // The members are built in the order they are declared and destroyed in reverse: the scope
    // comes first because the objects below are made through it, and the camera stands before the
    // fake that takes its pointer.
    componenttest::ComponentScope scope;
    gamecomponenttest::ScratchPreferences preferences;
    gamecomponenttest::OrientationRequests orientations;
    ScriptRef<api::Camera> camera = scope.MakeObject("Main Camera")->AddComponent<api::Camera>();
    gametest::MainCameraFake mainCamera{ camera.Get() };
    ScriptRef<api::GameObject> canvas = scope.MakeRectObject("Canvas");
    ScriptRef<ui::CanvasScaler> scaler = canvas->AddComponent<ui::CanvasScaler>();
    ScriptRef<api::GameObject> backA = scope.MakeRectObject("Back A", canvas.Get());
    ScriptRef<api::GameObject> backB = scope.MakeRectObject("Back B", canvas.Get());
    ScriptRef<ui::Image> imageA = backA->AddComponent<ui::Image>();
    ScriptRef<ui::Image> imageB = backB->AddComponent<ui::Image>();
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(2, 2);
    // Ordered A tall, A wide, B tall, B wide; the constructor and ExpectLayout both count on these
    // positions.
    ScriptRef<api::Sprite> sprites[4];
    ScriptRef<OrientationSetting> setting;

    // The component is added after the canvas is switched off, so no frame refreshes it before a
    // test wants that; tests call Refresh themselves or activate the canvas.
    SetupFixture()
    {
        for (ScriptRef<api::Sprite>& s : sprites)
            s = api::Sprite::Create(texture.Get(), api::Rect(0, 0, 2, 2), api::Vector2(0.5f, 0.5f), 100.0f);
        canvas->SetActive(false);
        setting = gamecomponenttest::Add<OrientationSetting>(canvas.Get(), "OrientationSetting");
        setting->imageObjectA = backA;
        setting->imageObjectB = backB;
        setting->spriteATall = sprites[0];
        setting->spriteAWide = sprites[1];
        setting->spriteBTall = sprites[2];
        setting->spriteBWide = sprites[3];
        // The two sizes differ in both numbers, so a scaler left with the wrong one cannot pass
        // for the right one.
        setting->tallReferenceSize = api::Vector2(750, 1334);
        setting->wideReferenceSize = api::Vector2(1334, 750);
    }
    // Checks the whole result of one layout together: both pictures, the scaler's reference size
    // and match, and the recorded state.
    void ExpectLayout(bool wide)
    {
        // Wide picks odd positions and tall even ones: 1 and 3 against 0 and 2.
        EXPECT_EQ(imageA->get_sprite().Get(), sprites[wide ? 1 : 0].Get());
        EXPECT_EQ(imageB->get_sprite().Get(), sprites[wide ? 3 : 2].Get());
        EXPECT_EQ(scaler->get_referenceResolution(), wide ? setting->wideReferenceSize : setting->tallReferenceSize);
        // A match of 0 scales by the width alone and 1 by the height alone.
        EXPECT_EQ(scaler->get_matchWidthOrHeight(), wide ? 0.0f : 1.0f);
        EXPECT_EQ(setting->layoutState, wide ? 1 : 0);
    }
};

// Each case starts from its own scratch store, calls the start-up entry once and checks three
// effects: the orientation asked for, the value left in the store and the logged line. A stored 7
// shows that any non-zero value counts as portrait and is left as it is, not turned into 1.
TEST(OrientationSetting, AppliesTheStoredChoiceAndStoresLandscapeOnAFirstStart)
{
    const struct Case
    {
        const char* what;
        int32_t stored; // -1: nothing stored
        int32_t orientation;
        int32_t storedAfter;
        const char* line;
    } cases[] = {
        { "first start", -1, OrientationSetting::kScreenLandscapeLeft, 0, "OrientationSetting: saved orientation 0" },
        { "portrait stored", 1, OrientationSetting::kScreenPortrait, 1, "OrientationSetting: saved orientation 1" },
        { "any non-zero is portrait", 7, OrientationSetting::kScreenPortrait, 7, "OrientationSetting: saved orientation 7" },
        { "landscape stored", 0, OrientationSetting::kScreenLandscapeLeft, 0, "OrientationSetting: saved orientation 0" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        componenttest::ComponentScope scope;
        gamecomponenttest::ScratchPreferences preferences;
        gamecomponenttest::OrientationRequests orientations;
        LogCapture log;
        // A negative value writes nothing, which leaves the store empty as on a first start.
        if (c.stored >= 0)
            api::PlayerPrefs::SetInt(ScriptStringNew(GameLiterals::TablePeriphery::kPrefOrientationPortrait).Get(), c.stored);
        OrientationSetting::ApplySaved();
        // Comparing the whole list also proves that the orientation is asked for once and no more.
        EXPECT_EQ(orientations.Asked(), std::vector<int32_t>{ c.orientation });
        EXPECT_EQ(StoredChoice(), c.storedAfter);
        EXPECT_EQ(log.Count(c.line), 1u);
    }
}

// One setting goes through all the steps in order, so each step depends on the layout the one
// before it left. The first changes from kNoLayout to tall and therefore asks and saves; an aspect
// of 1.0 is not above 1, so the square counts as tall, while 1.0001 is already wide.
TEST(OrientationSetting, RefreshFollowsTheCameraAndSavesOnlyWhenTheLayoutChanges)
{
    SetupFixture f;
    const struct Step
    {
        const char* what;
        float aspect;
        bool wide;
        // An empty list means the layout stays the same, and then the stored value of the step is
        // not compared.
        std::vector<int32_t> asked; // by this refresh
        int32_t stored;             // after it (-1: nothing yet)
    } steps[] = {
        { "a square screen is tall", 1.0f, false, { OrientationSetting::kScreenPortrait }, 1 },
        { "the same shape again: nothing asked", 1.0f, false, {}, 1 },
        { "taller still: nothing asked", 0.5f, false, {}, 1 },
        { "wide", 1.0001f, true, { OrientationSetting::kScreenLandscapeLeft }, 0 },
        { "wide again", 2.0f, true, {}, 0 },
        { "tall again", 0.6f, false, { OrientationSetting::kScreenPortrait }, 1 },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        f.camera->set_aspect(s.aspect);
        // Emptied before each refresh, so the list holds this step's requests alone.
        f.orientations.Asked().clear();
        // A stored value set behind the setting's back shows whether the refresh writes.
        api::PlayerPrefs::SetInt(ScriptStringNew(GameLiterals::TablePeriphery::kPrefOrientationPortrait).Get(), 9);
        f.setting->Refresh();
        f.ExpectLayout(s.wide);
        EXPECT_EQ(f.orientations.Asked(), s.asked);
        // The setting writes just 0 or 1 here, so a 9 that survives proves that nothing was
        // written.
        EXPECT_EQ(StoredChoice(), s.asked.empty() ? 9 : s.stored);
    }
}

// Runs through the engine's frames first, then takes the image object, the scaler and the camera
// away one after another, so the order of the blocks matters.
TEST(OrientationSetting, TheEngineRefreshesEachFrameAndAMissingScalerOrCameraFails)
{
    SetupFixture f;
    f.camera->set_aspect(1.5f);
    // From here on the frames reach the component's Update.
    f.canvas->SetActive(true);
    f.scope.Frame(0.02);
    f.ExpectLayout(true);
    EXPECT_EQ(f.orientations.Asked(), std::vector<int32_t>{ OrientationSetting::kScreenLandscapeLeft });
    f.scope.Frame(0.02);
    // The list is not emptied between the two frames, so a size of 1 means that the second frame
    // asked for nothing.
    EXPECT_EQ(f.orientations.Asked().size(), 1u);

    api::Object::DestroyImmediate(f.backA.Get()); // a missing image object is passed over
    // The frame above left image B with its wide sprite, so finding the tall one shows that the
    // loop over the images went on past the destroyed A.
    f.setting->ApplySprites(0);
    EXPECT_EQ(f.imageB->get_sprite().Get(), f.sprites[2].Get());
    api::Object::DestroyImmediate(f.scaler.Get());
    EXPECT_EQ(bindingstest::Catch([&] { f.setting->ApplyScaler(1); }).className, "System.NullReferenceException");
    {
        // Puts no main camera in place for this block, whatever the fixture set up.
        gametest::MainCameraFake none{ nullptr };
        EXPECT_EQ(bindingstest::Catch([&] { f.setting->Refresh(); }).className, "System.NullReferenceException");
    }
}

// Sets the state by hand without a Refresh, so Apply is tested apart from the camera. The -1 of
// kNoLayout is non-zero as well and gives portrait.
TEST(OrientationSetting, ApplyReadsANonZeroStateAsPortrait)
{
    SetupFixture f;
    const struct Case
    {
        int32_t state;
        int32_t orientation;
    } cases[] = { { 1, OrientationSetting::kScreenPortrait }, { 0, OrientationSetting::kScreenLandscapeLeft }, { -1, OrientationSetting::kScreenPortrait } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        f.orientations.Asked().clear();
        f.setting->layoutState = c.state;
        f.setting->Apply();
        EXPECT_EQ(f.orientations.Asked(), std::vector<int32_t>{ c.orientation });
    }
}

// Begins once with a tall and once with a wide layout: state 0 must end with 1 stored and state 1
// with 0. Landscape is asked for at once in both, while the callback and the saving wait.
TEST(OrientationSetting, TheLandscapeRotationCallsBackHalfASecondLaterAndStoresTheOtherChoice)
{
    const struct Case
    {
        int32_t state; // the layout at the call
        int32_t stored;
    } cases[] = { { 0, 1 }, { 1, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        SetupFixture f;
        f.camera->set_aspect(c.state == 1 ? 2.0f : 0.5f);
        f.canvas->SetActive(true);
        // One frame brings the layout to the wanted state through Refresh, and its request is
        // cleared below so that the rotation's own stands alone.
        f.scope.Frame(0.02);
        ASSERT_EQ(f.setting->layoutState, c.state);
        f.orientations.Asked().clear();
        int calls = 0;
        double t = 0.0;
        double calledAt = -1.0;
        // The callback captures t by reference, so it notes the time of the frame in which it
        // runs.
        f.setting->RotateToLandscape([&] {
            ++calls;
            calledAt = t;
        });
        EXPECT_EQ(f.orientations.Asked(), std::vector<int32_t>{ OrientationSetting::kScreenLandscapeLeft });
        // Written after the call and before any time passes, so the value read at the end must
        // come from the delayed part. The frames' own refreshes save nothing, since the aspect
        // stays the same.
        api::PlayerPrefs::SetInt(ScriptStringNew(GameLiterals::TablePeriphery::kPrefOrientationPortrait).Get(), 9);
        for (; t < 1.0; t += 0.02)
            f.scope.Frame(0.02);
        EXPECT_EQ(calls, 1);
        // The frame runs before t grows by its 0.02, so a callback in the frame that completes 0.5
        // s still sees about 0.48; the limits leave room for this and for a few frames more.
        EXPECT_GE(calledAt, 0.45);
        EXPECT_LE(calledAt, 0.56);
        EXPECT_EQ(StoredChoice(), c.stored);
    }
}
} // namespace orientationsettingtests
