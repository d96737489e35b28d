// The UI manager's panel order at start, the layout refresh after an opening, the delayed close,
// and the screen utilities: the extreme-aspect test, the landscape request, the screen capture,
// the lobby's touch effect and the avatar's arrival.
#include "Game/Services/UIManager.h"

#include "Game/Components/OrientationSwitcher.h"
#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Testing/FakedCall.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/TextResources.h"
#include "Game/UIFramework/Components/SmallUIComponents.h"
#include "ScriptApi/Animation/Animator.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"

#include <gtest/gtest.h>

#include <cmath>

namespace uimanagerutilitiestests
{
using namespace Game;
using namespace gamecomponenttest;
namespace api = OrvexEngine;
namespace L = GameLiterals::Services;

using gametest::FakedCall;

// The UI manager with its panels, open panels and scene values put back afterwards.
struct ManagerFixture
{
    // Built first and destroyed last, so objects made through it are available to the tests and
    // still there while the destructor body puts the manager back.
    componenttest::ComponentScope scope;
    UIManager* ui = UIManager::GetInstance();
    // These are copies of the lists with their references, so the panels in them stay referenced
    // while the manager works with the test's own.
    std::vector<ScriptRef<UIPanel>> panels = ui->panels, openPanels = ui->openPanels;

    ManagerFixture()
    {
        // With both lists empty, the counts and positions that the tests check come from the
        // panels they register themselves.
        ui->panels.clear();
        ui->openPanels.clear();
    }
    ~ManagerFixture()
    {
        // Stopped before the lists are put back, since a delayed close still waiting could
        // otherwise run against the restored panels.
        ui->StopAllCoroutines();
        ui->panels = panels;
        ui->openPanels = openPanels;
        // These three are set to null, not to an earlier value; a test that needs one of them
        // assigns it itself.
        ui->backdrop = nullptr;
        ui->layoutAdapter = nullptr;
        ui->avatarImage = nullptr;
    }
    // A panel of that id and layer on a new child of the parent; its view prefab does not
    // exist, so an opening is refused.
    ScriptRef<UIPanel> Panel(api::GameObject* parent, int32_t id, int32_t layer)
    {
        // The parent may be null, as in the delayed-close test; the panel then stands on its own.
        ScriptRef<api::GameObject> holder = scope.MakeRectObject(("Panel" + std::to_string(id)).c_str(), parent);
        ScriptRef<UIPanel> panel = Add<UIPanel>(holder.Get(), "UIPanel");
        panel->panelId = id;
        panel->layer = layer;
        panel->resourceName = ScriptStringNew("NoSuchView");
        return panel;
    }
};

// The panels are registered with layers 5, 1 and 3, so neither the order of registration nor that
// of the ids matches the expected result. Sorted by layer, the ids read 2, 3, 1 and take the
// sibling indices 0, 1 and 2.
TEST(UIManagerPanels, StartOrdersThePanelsByLayerAndSetsTheirSiblingIndices)
{
    ManagerFixture f;
    ScriptRef<api::GameObject> root = f.scope.MakeRectObject("Panels");
    ScriptRef<UIPanel> top = f.Panel(root.Get(), 1, 5);
    ScriptRef<UIPanel> bottom = f.Panel(root.Get(), 2, 1);
    ScriptRef<UIPanel> middle = f.Panel(root.Get(), 3, 3);
    for (UIPanel* panel : {top.Get(), bottom.Get(), middle.Get()})
        f.ui->RegisterPanel(panel);
    f.ui->OrderPanels();
    const std::vector<UIPanel*> expected = {bottom.Get(), middle.Get(), top.Get()};
    // An ASSERT, because the loop below indexes the list and would read past its end if a panel
    // were lost.
    ASSERT_EQ(f.ui->GetPanels().size(), 3u);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(f.ui->GetPanels()[i].Get(), expected[i]) << i;
        EXPECT_EQ(expected[i]->get_transform()->GetSiblingIndex(), int32_t(i)) << "higher layers draw later";
    }
}

// The engine start takes the panels of the manager's object and its active children; one under
// an inactive child is not the manager's.
TEST(UIManagerPanels, StartFindsThePanelsUnderActiveChildrenOnly)
{
    ManagerFixture f;
    // Both holders are placed under the manager's own object, since that is where Start looks for
    // panels. Nothing is registered by hand in this test.
    ScriptRef<api::GameObject> shown = f.scope.MakeRectObject("Shown", f.ui->get_gameObject().Get());
    ScriptRef<api::GameObject> hidden = f.scope.MakeRectObject("Hidden", f.ui->get_gameObject().Get());
    ScriptRef<UIPanel> active = f.Panel(shown.Get(), 61, 1);
    ScriptRef<UIPanel> inactive = f.Panel(hidden.Get(), 62, 1);
    // Has to come before Start, which goes by the active state at the moment it searches.
    hidden->SetActive(false);
    f.ui->Start();
    EXPECT_EQ(f.ui->FindPanel(61), active.Get());
    EXPECT_EQ(f.ui->FindPanel(62), nullptr);
    // The holders hang on the manager's object, where a later Start would find the panel under the
    // active one again, so they are removed at once.
    api::Object::DestroyImmediate(shown.Get());
    api::Object::DestroyImmediate(hidden.Get());
}

TEST(UIManagerPanels, AnOpeningAppliesTheCurrentLayoutToElementsThatCameWithIt)
{
    ManagerFixture f;
    OrientationRequests orientations;
    ScriptRef<api::GameObject> canvas = f.scope.MakeRectObject("Canvas");
    ScriptRef<OrientationSwitcher> switcher = Add<OrientationSwitcher>(canvas.Get(), "OrientationSwitcher");
    // The mode is set directly, before the manager gets the switcher, so the refresh has a current
    // layout to apply. The manager reaches the switcher through layoutAdapter.
    switcher->layoutMode = OrientationSwitcher::kLandscapeLayout;
    f.ui->layoutAdapter = switcher;
    ScriptRef<UIPanel> panel = f.Panel(canvas.Get(), 4, 0);
    f.ui->RegisterPanel(panel.Get());
    // An element that arrived after the switcher collected its own, as a panel's view does.
    ScriptRef<api::GameObject> seat = f.scope.MakeRectObject("Seat", canvas.Get());
    ScriptRef<TwoStateElement> element = Add<TwoStateElement>(seat.Get(), "TwoStateElement");
    // Entry 0 is the landscape placement and entry 1 the other one. The values (1, 1) and (2, 2)
    // differ, so the check at the end can tell which entry was applied. The same array serves for
    // positions and sizes.
    ScriptRef<ScriptArray> spots = ScriptArrayNew(api::ScriptClassOf<api::Vector2>(), 2);
    spots->At<api::Vector2>(0) = api::Vector2(1, 1);
    spots->At<api::Vector2>(1) = api::Vector2(2, 2);
    element->Positions = spots;
    element->Sizes = spots;
    // Reads the position anew at each call, so the same lambda serves before and after the
    // opening.
    auto position = [&] { return static_cast<api::RectTransform*>(seat->get_transform().Get())->get_anchoredPosition(); };
    // Makes sure that the element does not already stand at the landscape position, as the later
    // check would then prove nothing.
    ASSERT_NE(position(), api::Vector2(1, 1));
    f.ui->OpenPanel(4, nullptr); // refused (no view): the layout is refreshed all the same
    EXPECT_EQ(position(), api::Vector2(1, 1)) << "the element takes the landscape placement";
    // A refused panel must not enter the open list, or the manager would count it as open with no
    // view behind it.
    EXPECT_TRUE(f.ui->openPanels.empty());
}

TEST(UIManagerPanels, ClosePanelAfterClosesOnceTheDelayIsOver)
{
    ManagerFixture f;
    ScriptRef<UIPanel> panel = f.Panel(nullptr, 6, 0);
    f.ui->RegisterPanel(panel.Get());
    // The panel is put into the open list by hand, because OpenPanel would refuse it for want of a
    // view.
    f.ui->openPanels.push_back(panel);
    ScriptRef<api::GameObject> backdrop = f.scope.MakeObject("Backdrop");
    f.ui->backdrop = backdrop;
    f.ui->ClosePanelAfter(6, 2.0f);
    // 15 frames of 0.1 s are 1.5 s. The 8 further frames below bring the total to 2.3 s, which
    // leaves a margin over the delay of 2 s for rounding in the summed frame times.
    f.scope.Frames(15, 0.1);
    EXPECT_TRUE(f.ui->IsPanelOpen(6)) << "1.5 of 2 seconds";
    EXPECT_TRUE(backdrop->get_activeSelf());
    f.scope.Frames(8, 0.1);
    EXPECT_FALSE(f.ui->IsPanelOpen(6));
    // No other panel is open, so the backdrop goes away together with this one.
    EXPECT_FALSE(backdrop->get_activeSelf());
}

// ---- Screen utilities ----

struct MainCamera
{
    // Static because the fake below takes a plain function pointer, which cannot carry a fixture
    // along. The pointer does not keep the camera alive, so the fixture sets and clears it.
    static inline api::Camera* camera = nullptr;
    // Detach takes the reference out of the temporary ScriptRef, so that it passes to the caller
    // instead of ending with the temporary.
    static ScriptObject* Main() { return ScriptRef<ScriptObject>(camera).Detach(); }
};
// Read by the faked get_isEditor, which like the camera's fake has no access to the fixture and
// needs its state at namespace level.
bool s_Editor = false;

struct CameraFixture : ManagerFixture
{
    // The base fixture is built before these members, so its scope can already be used here.
    ScriptRef<api::GameObject> cameraObject = scope.MakeObject("Main Camera");
    ScriptRef<api::Camera> camera = cameraObject->AddComponent<api::Camera>();
    // Both fakes are members and so stay in place for the lifetime of the fixture. The plus sign
    // before a lambda turns it into the plain function pointer that the fake takes.
    FakedCall<"OrvexEngine.Camera::get_main()", ScriptObject*()> main{&MainCamera::Main};
    FakedCall<"OrvexEngine.Application::get_isEditor()", int32_t()> editor{+[] { return int32_t(s_Editor ? 1 : 0); }};
    CameraFixture()
    {
        MainCamera::camera = camera.Get();
        s_Editor = false;
    }
    // Runs before the members and the base are destroyed, so the static pointer is cleared while
    // the camera object still exists.
    ~CameraFixture() { MainCamera::camera = nullptr; }
};

// An aspect counts as extreme from 2 upwards and from 0.5 downwards, both limits included: 2.0 and
// 0.5 pass while 1.99 and 0.51 do not. Both limits are exact in binary, so the rows on them do not
// depend on rounding. In the editor even an aspect of 1 counts.
TEST(UIManagerScreen, ExtremeAspectCases)
{
    CameraFixture f;
    const struct
    {
        float aspect;
        bool editor;
        bool extreme;
    } cases[] = {
        {2.0f, false, true}, {1.99f, false, false}, {0.5f, false, true}, {0.51f, false, false},
        {1.0f, false, false}, {3.0f, false, true}, {1.0f, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.aspect) + (c.editor ? " in the editor" : ""));
        f.camera->set_aspect(c.aspect);
        s_Editor = c.editor;
        EXPECT_EQ(f.ui->IsExtremeAspect(), c.extreme);
    }
}

TEST(UIManagerScreen, ForceLandscapeAsksForLandscapeLeft)
{
    ManagerFixture f;
    // Stands ready before the call, so that the request is recorded. The comparison with a list of
    // one entry also rules out a second request.
    OrientationRequests orientations;
    f.ui->ForceLandscape();
    EXPECT_EQ(OrientationRequests::Asked(), std::vector<int32_t>{OrientationSwitcher::kScreenLandscapeLeft});
}

TEST(UIManagerScreen, TheCaptureIsTheWholeScreenTakenAtTheEndOfTheFrame)
{
    ManagerFixture f;
    // Width and height differ, so a capture that mixed them up would fail the size checks.
    FakedCall<"OrvexEngine.Screen::get_width()", int32_t()> width{+[] { return int32_t(48); }};
    FakedCall<"OrvexEngine.Screen::get_height()", int32_t()> height{+[] { return int32_t(20); }};
    // Counts the Texture2D objects that exist at the moment of the call. Comparing with the count
    // taken before the capture shows whether a texture was left behind.
    auto textures = [] {
        return ScriptArrayLength(api::Object::FindObjectsOfType(ScriptClassGetTypeObject(api::ScriptClassOf<api::Texture2D>())).Get());
    };
    const size_t before = textures();
    // Declared outside the callback, which writes to it by reference when a later frame runs, so
    // it has to outlive the wait for that frame.
    ScriptRef<api::Texture2D> captured;
    f.ui->CaptureScreen([&captured](api::Texture2D* texture) { captured = ScriptRef<api::Texture2D>(texture); });
    EXPECT_FALSE(captured) << "not before the frame has been drawn";
    f.scope.Frame(0.02);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->get_width(), 48);
    EXPECT_EQ(captured->get_height(), 20);
    // One more than before means that the capture made no helper texture that stayed behind.
    EXPECT_EQ(textures(), before + 1) << "the callback's texture stays its own";
    // The test took the texture over and has to destroy it. The frame after that lets the
    // destruction take effect, so the count is back at its starting value for the second capture.
    api::Object::Destroy(captured.Get());
    f.scope.Frame(0.02);
    // Without a callback the capture has no owner: it does not stay behind.
    f.ui->CaptureScreen(nullptr);
    f.scope.Frames(2);
    EXPECT_EQ(textures(), before);
}

TEST(UIManagerScreen, TheTouchEffectAppearsOnlyInTheLobby)
{
    for (const char* scene : {GameLiterals::Network::kLobbySceneName, "Table"})
    {
        SCOPED_TRACE(scene);
        // Made anew for each scene, so the camera starts without children and the count below
        // comes from this one call.
        CameraFixture f;
        gametest::TextResources resources;
        ScriptRef<api::GameObject> prefab = f.scope.MakeObject("TouchEffect");
        // The resource table takes the engine's native object, not the script-side wrapper, hence
        // the global ::GameObject type.
        resources.AddObject(L::kTouchEffectResource, static_cast<::GameObject*>(prefab->get_nativeObject()));
        gametest::ActiveSceneNamed active(scene);
        f.ui->SpawnTouchEffect(api::Vector2(10.0f, 20.0f));
        // Converted to std::string to compare the characters; comparing the two char pointers
        // would compare addresses.
        const bool lobby = std::string(scene) == GameLiterals::Network::kLobbySceneName;
        EXPECT_EQ(f.cameraObject->get_transform()->get_childCount(), lobby ? 1 : 0) << "under the main camera";
    }
}

// An arrived avatar on an image with its waiting animation stops the animation and stands
// upright; an image without one keeps the rotation it was laid out with.
TEST(UIManagerHeader, AnArrivedAvatarStandsUprightOnlyWhereAWaitingAnimationTurnedIt)
{
    for (const bool waiting : { true, false })
    {
        SCOPED_TRACE(waiting);
        ManagerFixture f;
        ScriptRef<api::GameObject> holder = f.scope.MakeRectObject("Avatar");
        ScriptRef<api::UI::RawImage> image = holder->AddComponent<api::UI::RawImage>();
        // Without the waiting animation this stays an empty reference, so the animator is read in
        // the waiting branch alone.
        ScriptRef<api::Animator> animator = waiting ? holder->AddComponent<api::Animator>() : ScriptRef<api::Animator>();
        f.ui->avatarImage = image;
        // A quarter turn about z is the quaternion (0, 0, 0.7071, 0.7071), while standing upright
        // is (0, 0, 0, 1). The checks below tell the two apart by w near 1 and by z near the
        // square root of 0.5.
        holder->get_transform()->set_rotation(api::Quaternion::Euler(0.0f, 0.0f, 90.0f));
        ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 4);
        f.ui->SetAvatarTexture(nullptr);
        EXPECT_FALSE(image->get_texture()) << "no texture: nothing changes";
        f.ui->SetAvatarTexture(texture.Get());
        EXPECT_EQ(image->get_texture().Get(), texture.Get());
        const api::Quaternion rotation = holder->get_transform()->get_rotation();
        if (waiting)
        {
            EXPECT_NEAR(rotation.w, 1.0f, 1e-5f) << "the waiting spin is undone";
            EXPECT_FALSE(animator->get_enabled());
        }
        else
        {
            // The absolute value is taken because a quaternion and its negative describe the same
            // rotation, so the sign of z says nothing here.
            EXPECT_NEAR(std::abs(rotation.z), std::sqrt(0.5f), 1e-5f) << "the laid-out turn stays";
        }
        api::Object::Destroy(texture.Get());
    }
}

// A seat taking the local player's picture shows the part of the texture the header shows: the
// content's atlas part while the header has its first avatar, the whole picture once the player
// chose one (a seat laid out for an atlas part would otherwise show a corner of the new picture).
TEST(UIManagerHeader, ASeatTakesTheHeadersAvatarWithThePartTheHeaderShows)
{
    struct Case
    {
        const char* name;
        api::Rect header;
    };
    for (const Case& c : { Case{ "the atlas part", api::Rect(0.25f, 0.5f, 0.25f, 0.25f) }, Case{ "a chosen picture whole", api::Rect(0.0f, 0.0f, 1.0f, 1.0f) } })
    {
        SCOPED_TRACE(c.name);
        ManagerFixture f;
        ScriptRef<api::UI::RawImage> header = f.scope.MakeRectObject("Avatar")->AddComponent<api::UI::RawImage>();
        ScriptRef<api::UI::RawImage> seat = f.scope.MakeRectObject("Seat")->AddComponent<api::UI::RawImage>();
        // The seat's own part differs from the atlas part of the first row in all four numbers, so
        // a value that was not copied shows up there.
        seat->set_uvRect(api::Rect(0.5f, 0.0f, 0.125f, 0.125f));
        f.ui->avatarImage = header;
        // Called before the header has a texture, and the seat must stay without one. The real
        // call follows once texture and part are set.
        f.ui->ShowHeaderAvatarOn(seat.Get());
        EXPECT_FALSE(seat->get_texture()) << "a header without a picture changes nothing";
        ScriptRef<api::Texture2D> texture = api::Texture2D::New(4, 4);
        header->set_texture(texture.Get());
        header->set_uvRect(c.header);
        f.ui->ShowHeaderAvatarOn(seat.Get());
        EXPECT_EQ(seat->get_texture().Get(), texture.Get());
        const api::Rect shown = seat->get_uvRect();
        // The rectangle is compared field by field, so a failure names the value that was not
        // taken over from the header.
        EXPECT_FLOAT_EQ(shown.m_XMin, c.header.m_XMin);
        EXPECT_FLOAT_EQ(shown.m_YMin, c.header.m_YMin);
        EXPECT_FLOAT_EQ(shown.m_Width, c.header.m_Width);
        EXPECT_FLOAT_EQ(shown.m_Height, c.header.m_Height);
        api::Object::Destroy(texture.Get());
    }
}
} // namespace uimanagerutilitiestests
