// The camera drag on faked mouse input and the test's frame clock: the button's first frame only
// records, sub-pixel moves add up, the directions, the release, and a scene without a camera.
#include "Game/Tables/Effects/CameraDragRotate.h"

#include "Game/Carousel/Testing/MainCameraFake.h"
#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "ScriptApi/Rendering/Camera.h"

#include <gtest/gtest.h>

namespace cameradragrotatetests
{
namespace api = OrvexEngine;

// These strings are the keys both for looking up the real natives and for putting the fakes in
// their place, so they must match the registered signatures exactly.
constexpr const char kButton[] = "OrvexEngine.Input::GetMouseButton(System.Int32)";
constexpr const char kButtonDown[] = "OrvexEngine.Input::GetMouseButtonDown(System.Int32)";
constexpr const char kPointer[] = "OrvexEngine.Input::INTERNAL_get_mousePosition(OrvexEngine.Vector3&)";

// The mouse the test sets for the next frame.
struct Mouse
{
    // Static because the natives are plain functions with no object to carry state. The values
    // therefore outlive a test, and MouseScope resets them when it is built.
    static inline bool held = false;
    static inline bool down = false;
    static inline api::Vector3 at{ 0, 0, 0 };
    // Answers for button 0 alone; any other button reads as up.
    static int32_t Button(int32_t button) { return button == 0 && held ? 1 : 0; }
    static int32_t ButtonDown(int32_t button) { return button == 0 && down ? 1 : 0; }
    static void Pointer(api::Vector3* out) { *out = at; }
};

// The three mouse natives answered by Mouse while alive, the real ones back afterwards.
struct MouseScope
{
    // Member initializers run before the constructor's body, so the real functions are looked up
    // before the fakes replace them. In the other order the destructor would put the fakes back.
    const void* realButton = ScriptResolveInternalCall(kButton);
    const void* realDown = ScriptResolveInternalCall(kButtonDown);
    const void* realPointer = ScriptResolveInternalCall(kPointer);
    MouseScope()
    {
        Mouse::held = Mouse::down = false;
        Mouse::at = api::Vector3(0, 0, 0);
        scriptapitest::FakeNative(kButton, &Mouse::Button);
        scriptapitest::FakeNative(kButtonDown, &Mouse::ButtonDown);
        scriptapitest::FakeNative(kPointer, &Mouse::Pointer);
    }
    ~MouseScope()
    {
        RegisterInternalCall(kButton, realButton);
        RegisterInternalCall(kButtonDown, realDown);
        RegisterInternalCall(kPointer, realPointer);
        // Drops calls that are already bound, so that later ones find the natives just put back
        // and not the fakes.
        OrvexEngine::ForgetBoundInternalCalls();
    }
};

constexpr float kFrame = 0.02f;

// The order of the members matters: the mouse is faked and the main camera is in place before the
// constructor's body adds the drag component, which looks for that camera when it starts.
struct DragFixture
{
    componenttest::ComponentScope scope;
    MouseScope mouse;
    ScriptRef<api::GameObject> cameraObject = scope.MakeObject("Main Camera");
    ScriptRef<api::Camera> camera = cameraObject->AddComponent<api::Camera>();
    gametest::MainCameraFake mainCamera{ camera.Get() };
    ScriptRef<api::GameObject> host = scope.MakeObject("Drag");
    ScriptRef<Game::CameraDragRotate> drag;

    DragFixture()
    {
        scope.FakeFrameClock(kFrame);
        // Turned before the drag: the drag's first turn starts from (0, 0, 0) all the same.
        cameraObject->get_transform()->set_rotation(api::Quaternion::Euler(30.0f, 40.0f, 0.0f));
        drag = gamecomponenttest::Add<Game::CameraDragRotate>(host.Get(), "CameraDragRotate");
    }
    // The mouse is set before the frame runs, so the component's Update reads it in that same
    // frame. A press frame passes both held and down, and the frames after it pass held alone.
    void Frame(bool held, bool down, float x, float y)
    {
        Mouse::held = held;
        Mouse::down = down;
        Mouse::at = api::Vector3(x, y, 0);
        scope.Frame(kFrame);
    }
    api::Quaternion Rotation() { return cameraObject->get_transform()->get_rotation(); }
};

// A quaternion and its negative are the same rotation, hence the absolute value of the dot
// product. The limit accepts rotations up to about 0.16 degrees apart.
bool SameRotation(api::Quaternion a, api::Quaternion b) { return std::abs(api::Quaternion::Dot(a, b)) > 0.999999f; }

TEST(CameraDragRotate, TurnsOnlyOnWholePixelMovesWhileTheButtonIsHeld)
{
    DragFixture f;
    EXPECT_EQ(f.drag->speed, 4.0f);
    // The direction set by the fixture, Euler(30, 40, 0); rows that must not turn the camera are
    // compared with it.
    const api::Quaternion before = f.Rotation();
    // The rows are consecutive frames on one fixture, so they cannot be reordered. When x crosses
    // a pixel, the yaw becomes 4 * (0.02 * 1.2) = 0.096, and the 0.9 gathered in y counts as well,
    // giving a pitch of -0.072. The next 10 pixels up take off another 0.8, which makes -0.872.
    const struct Case
    {
        const char* what;
        bool held, down;
        float x, y;
        float pitch, yaw; // after the frame
        // Tells about the camera's state, not about this frame's move, so it stays true in the
        // release row, where the angles no longer change.
        bool turned;      // the camera shows Euler(pitch, yaw, 0)
    } frames[] = {
        { "no button: idle", false, false, 50, 50, 0, 0, false },
        { "held without a press: still idle", true, false, 60, 60, 0, 0, false },
        { "the press only records", true, true, 100, 100, 0, 0, false },
        { "under a pixel: nothing", true, false, 100.6f, 100.4f, 0, 0, false },
        { "still under the stored pixel", true, false, 100.9f, 100.9f, 0, 0, false },
        // The stored position stayed at (100, 100): the small moves add up.
        { "x crosses a pixel", true, false, 101.2f, 100.9f, 4 * (kFrame * (100 - 100.9f)), -4 * (kFrame * (100 - 101.2f)), true },
        { "dragging up lowers the pitch", true, false, 101.2f, 110.9f, 4 * (kFrame * (100 - 100.9f)) + 4 * (kFrame * (100.9f - 110.9f)),
          -4 * (kFrame * (100 - 101.2f)), true },
        { "the release ends the drag without a turn", false, false, 200, 10, 4 * (kFrame * (100 - 100.9f)) + 4 * (kFrame * (100.9f - 110.9f)),
          -4 * (kFrame * (100 - 101.2f)), true },
    };
    for (const Case& c : frames)
    {
        SCOPED_TRACE(c.what);
        f.Frame(c.held, c.down, c.x, c.y);
        EXPECT_NEAR(f.drag->pitch, c.pitch, 1e-5f);
        EXPECT_NEAR(f.drag->yaw, c.yaw, 1e-5f);
        EXPECT_TRUE(SameRotation(f.Rotation(), c.turned ? api::Quaternion::Euler(c.pitch, c.yaw, 0.0f) : before));
    }
    // The release row moved the pointer to (200, 10); with the flag cleared, that jump cannot
    // count as part of a drag.
    EXPECT_FALSE(f.drag->hasLastMousePosition);
}

TEST(CameraDragRotate, DraggingRightRaisesTheYawAndANewDragKeepsTheAngles)
{
    DragFixture f;
    f.Frame(true, true, 10, 10);
    f.Frame(true, false, 20, 10);
    // Ten pixels to the right in one frame: 4 * (0.02 * 10) = 0.8 degrees.
    const float yaw = 4 * (kFrame * 10);
    EXPECT_NEAR(f.drag->yaw, yaw, 1e-5f);
    // An exact comparison works here, because y did not change and the pitch had 0 added.
    EXPECT_EQ(f.drag->pitch, 0.0f);
    // Without this release the drag would still be running, and the jump to (500, 500) would turn
    // the camera and not be recorded as a new start.
    f.Frame(false, false, 20, 10);
    // The second drag starts from where the first left the angles, not from the camera.
    f.Frame(true, true, 500, 500);
    f.Frame(true, false, 500, 505);
    EXPECT_NEAR(f.drag->yaw, yaw, 1e-5f);
    // Five pixels up lower the pitch by 4 * (0.02 * 5) = 0.4 degrees, while the yaw keeps the 0.8
    // of the first drag.
    EXPECT_NEAR(f.drag->pitch, 4 * (kFrame * -5), 1e-5f);
    EXPECT_TRUE(SameRotation(f.Rotation(), api::Quaternion::Euler(f.drag->pitch, f.drag->yaw, 0.0f)));
}

TEST(CameraDragRotate, WithoutAMainCameraStartAndTheTurnRaiseTheNullReferenceError)
{
    componenttest::ComponentScope scope;
    MouseScope mouse;
    // A null main camera stands for the scene without one; Start and Update are then called
    // directly, so that their errors can be caught.
    gametest::MainCameraFake none{ nullptr };
    ScriptRef<api::GameObject> host = scope.MakeObject("Drag");
    ScriptRef<Game::CameraDragRotate> drag = gamecomponenttest::Add<Game::CameraDragRotate>(host.Get(), "CameraDragRotate");
    EXPECT_EQ(bindingstest::Catch([&] { drag->Start(); }).className, "System.NullReferenceException");
    EXPECT_FALSE(drag->cameraTransform);
    Mouse::held = Mouse::down = true;
    Mouse::at = api::Vector3(1, 1, 0);
    drag->Update(); // records: no camera needed
    // The button stays held and x moves from 1 to 5, a whole-pixel move, so Update gets past its
    // early returns and reaches the missing transform.
    Mouse::down = false;
    Mouse::at = api::Vector3(5, 1, 0);
    EXPECT_EQ(bindingstest::Catch([&] { drag->Update(); }).className, "System.NullReferenceException");
}
} // namespace cameradragrotatetests
