// The mouse messages as the player loop sends them: real cameras and input, the 3D physics
// answering the cameras' event rays with the object the test puts under the pointer.
#include "ScriptApi/Input/SendMouseEvents.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace sendmouseeventstests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

void RegisterSendMouseEventsTestClasses() { cameratest::RegisterTestCameraClasses(); }
ORVEX_TEST_CLASS_REGISTRATION(RegisterSendMouseEventsTestClasses);

// One log for all chips, in order of arrival. Frame clears it first and returns a copy, so each
// expectation covers a single frame.
std::vector<std::string>& Received()
{
    static std::vector<std::string> log;
    return log;
}

// A behaviour of the game on a chip: the mouse messages it received; destroys its game object on
// entry when told to.
struct ChipBehaviour : api::MonoBehaviour
{
    // Static, so a test can set it without holding the behaviour; MouseScope lowers it again for
    // each test.
    static inline bool s_DestroyOnEnter = false;
    void Note(const char* message) { Received().push_back(std::string(get_gameObject()->get_name() ? Utf8(get_gameObject()->get_name()) : "?") + " " + message); }
    void OnMouseEnter()
    {
        // Noted before the destruction, because Note reads the name through the game object.
        Note("enter");
        if (s_DestroyOnEnter)
            api::Object::DestroyImmediate(get_gameObject().Get());
    }
    void OnMouseOver() { Note("over"); }
    void OnMouseExit() { Note("exit"); }
    void OnMouseDown() { Note("down"); }
    void OnMouseUp() { Note("up"); }
    void OnMouseUpAsButton() { Note("up-as-button"); }
    void OnMouseDrag() { Note("drag"); }
};

// Built on first use and kept. The handlers are registered under the sender's own message
// constants, so both sides agree on the names.
ScriptClass* ChipClass()
{
    static ScriptClass* k = [] {
        ScriptClass* c = api::RegisterScriptClassOf<ChipBehaviour>(ScriptRegisterImage("Assembly-CSharp.dll"), "Game", "Chip", api::ScriptClassOf<api::MonoBehaviour>());
        ScriptAddVoidMethod<ChipBehaviour, &ChipBehaviour::OnMouseEnter>(c, api::kMouseEnterMessage);
        ScriptAddVoidMethod<ChipBehaviour, &ChipBehaviour::OnMouseOver>(c, api::kMouseOverMessage);
        ScriptAddVoidMethod<ChipBehaviour, &ChipBehaviour::OnMouseExit>(c, api::kMouseExitMessage);
        ScriptAddVoidMethod<ChipBehaviour, &ChipBehaviour::OnMouseDown>(c, api::kMouseDownMessage);
        ScriptAddVoidMethod<ChipBehaviour, &ChipBehaviour::OnMouseUp>(c, api::kMouseUpMessage);
        ScriptAddVoidMethod<ChipBehaviour, &ChipBehaviour::OnMouseUpAsButton>(c, api::kMouseUpAsButtonMessage);
        ScriptAddVoidMethod<ChipBehaviour, &ChipBehaviour::OnMouseDrag>(c, api::kMouseDragMessage);
        return c;
    }();
    return k;
}

// The 3D physics under the cameras' event rays: hits whatever the test puts under the pointer.
class PointerPhysics : public PhysicsRaycast
{
public:
    // No geometry is tested: the field under alone decides the hit, whatever the ray. The pointer
    // position therefore matters only for whether a camera casts at all. The arguments are kept
    // for the tests to check.
    bool Raycast(const Vector3f&, const Vector3f& direction, float distance, uint32_t mask, int32_t, RaycastHit& hit) override
    {
        ++calls;
        askedDistance = distance;
        askedDirectionZ = direction.z;
        askedMask = mask;
        hit = RaycastHit{};
        return under != nullptr;
    }
    // The hit record was zeroed and says nothing, so the answer comes from the same field that
    // decided the hit.
    GameObject* GetHitGameObject(const RaycastHit&) override { return under; }

    int calls = 0;
    float askedDistance = 0.0f;
    float askedDirectionZ = 0.0f;
    uint32_t askedMask = 0;
    ::GameObject* under = nullptr;
};

// Holding this key in the input manager is what the sender reads as mouse button 0.
constexpr int32_t kLeftButtonKey = 323;

// An input manager in its slot for the scope.
class MouseInputSlot
{
public:
    MouseInputSlot() : input(kMemDefault)
    {
        input.ResetToDefaults();
        // The slot is global and this manager dies with the scope, so the previous one is
        // remembered and the destructor puts it back.
        saved = GetGameManager(kInputManagerSlot);
        SetGameManager(kInputManagerSlot, &input);
    }
    ~MouseInputSlot() { SetGameManager(kInputManagerSlot, saved); }

    InputManager input;
    Object* saved = nullptr;
};

// The bases are built before the members and outlive the destructor's body, so the closing frame
// in it still finds the input manager, screen and camera in place.
class MouseScope : public ApiScope, private MouseInputSlot
{
public:
    // camera refers to an object made by cameras, so cameras has to be declared before it. The 640
    // by 480 screen sets the numbers the edge cases use.
    MouseScope() : screen(640, 480), camera(cameras.Make(0))
    {
        ChipClass();
        ChipBehaviour::s_DestroyOnEnter = false;
        Received().clear();
        // All layers on in both masks, so the chip's layer can't hide it unless a test narrows
        // them.
        camera.SetCullingMask(0xFFFFFFFFu);
        camera.SetEventMask(0xFFFFFFFFu);
        saved3D = GetPhysXRaycast();
        SetPhysXRaycast(&physics);
        chip = Make("Chip");
        bindingstest::AddScript(*chip, ChipClass());
    }
    ~MouseScope()
    {
        // A last frame over nothing, released, so the sender keeps no record of this scope.
        physics.under = nullptr;
        // -1 lies outside the pixel rectangle, so no ray is cast, and the button being up ends a
        // press that is still open.
        Frame(-1.0f, -1.0f, false);
        SetPhysXRaycast(saved3D);
    }

    // One frame of the player loop: the pointer and the left button, then the engine's call.
    std::vector<std::string> Frame(float x, float y, bool held)
    {
        Received().clear();
        input.SetPointerPosition(x, y);
        input.SetKeyState(kLeftButtonKey, held);
        // Found by name and invoked through the script runtime rather than called directly, so the
        // registration is exercised as well.
        ScriptMethod* send = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine", "SendMouseEvents", "DoSendMouseEvents");
        EXPECT_NE(nullptr, send);
        if (send != nullptr)
        {
            ScriptMethodCall call(send);
            // 1 leaves out cameras that render into a texture.
            call.AddInt(1);
            // Catches what a handler or the sender raises, so the test fails with the exception's
            // type name.
            ScriptRef<ScriptException> exception;
            call.Invoke(&exception);
            EXPECT_FALSE(exception) << (exception ? ScriptExceptionTypeName(exception.Get()) : "");
        }
        // Has to follow the call: the press edge must last through it and be gone by the next
        // frame, or a held button would read as pressed again and give down where drag is
        // expected.
        input.EndFrame();
        return Received();
    }

    cameratest::ScopedScreen screen;
    cameratest::CameraObjects cameras;
    ::Camera& camera;
    PointerPhysics physics;
    PhysicsRaycast* saved3D = nullptr;
    ::GameObject* chip = nullptr;
};

using MouseLog = std::vector<std::string>;
} // namespace sendmouseeventstests

using namespace sendmouseeventstests;

// The steps share one scope and run in order, so each row builds on the press and hover records
// left by the rows before it; moving a row changes what the later ones receive.
TEST(ScriptApiSendMouseEvents, PressDragAndReleaseReachTheObjectPressedWhereverThePointerIs)
{
    MouseScope host;
    struct Step
    {
        const char* what;
        bool over;
        bool held;
        MouseLog received;
    };
    // In "leaving while held" the button part runs first, hence drag before exit. The hover record
    // is then empty, so "dragging outside" gives drag alone. "releasing elsewhere" gives up
    // without as-button, because the empty hit doesn't equal the pressed one.
    const Step steps[] = {
        { "entering", true, false, { "Chip enter", "Chip over" } },
        { "staying", true, false, { "Chip over" } },
        { "pressing", true, true, { "Chip down", "Chip over" } },
        { "holding", true, true, { "Chip drag", "Chip over" } },
        { "leaving while held", false, true, { "Chip drag", "Chip exit" } },
        { "dragging outside", false, true, { "Chip drag" } },
        { "releasing elsewhere", false, false, { "Chip up" } },
        { "nothing", false, false, {} },
        { "pressing on entry", true, true, { "Chip down", "Chip enter", "Chip over" } },
        { "releasing over it", true, false, { "Chip up-as-button", "Chip up", "Chip over" } },
        { "leaving", false, false, { "Chip exit" } },
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        // The pointer itself stays at 320, 240; entering and leaving are played by changing what
        // the physics answers.
        host.physics.under = s.over ? host.chip : nullptr;
        EXPECT_EQ(s.received, host.Frame(320.0f, 240.0f, s.held));
    }
}

TEST(ScriptApiSendMouseEvents, TheEventRaySpansTheClipRangeAndThePixelRectangleExcludesItsRightAndTopEdges)
{
    MouseScope host;
    host.camera.SetNear(0.3f);
    host.camera.SetFar(1000.0f);
    // The masks overlap only in part, so neither passes for the combination: 0xF8 & 0x3F = 0x38.
    host.camera.SetCullingMask(0xF8u);
    host.camera.SetEventMask(0x3Fu);
    host.physics.under = host.chip;
    host.Frame(320.0f, 240.0f, false);
    ASSERT_EQ(1, host.physics.calls);
    // Multiplying by the direction's z undoes the sender's division, which leaves 1000 - 0.3 =
    // 999.7 for a ray of any slant.
    EXPECT_NEAR(999.7f, host.physics.askedDistance * std::fabs(host.physics.askedDirectionZ), 0.01f) << "far - near along the view axis";
    EXPECT_EQ(0x38u, host.physics.askedMask) << "culling and event masks";

    struct Case
    {
        const char* where;
        float x, y;
        bool inside;
    };
    // On the 640 by 480 screen 0 is inside and so is 639.5, while 640 and 480 are already outside:
    // the lower bounds are inclusive, the upper ones exclusive.
    const Case cases[] = {
        { "the bottom-left pixel", 0.0f, 0.0f, true },
        { "just inside the top-right corner", 639.5f, 479.5f, true },
        { "the right edge", 640.0f, 240.0f, false },
        { "the top edge", 320.0f, 480.0f, false },
        { "left of the screen", -0.5f, 240.0f, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        host.physics.calls = 0;
        host.Frame(-1.0f, -1.0f, false); // away, so every inside case enters again
        // Counting starts again here so that only the frame under test is measured.
        host.physics.calls = 0;
        const MouseLog received = host.Frame(c.x, c.y, false);
        EXPECT_EQ(c.inside ? 1 : 0, host.physics.calls);
        EXPECT_EQ((c.inside ? MouseLog{ "Chip enter", "Chip over" } : MouseLog{}), received);
    }

    // Empties the hover record first; otherwise the next frame would log the chip's exit and not
    // an empty list.
    host.Frame(-1.0f, -1.0f, false);
    host.camera.SetEventMask(0);
    host.physics.calls = 0;
    EXPECT_EQ((MouseLog{}), host.Frame(320.0f, 240.0f, false)) << "a camera without event layers casts no ray";
    EXPECT_EQ(0, host.physics.calls);
}

TEST(ScriptApiSendMouseEvents, AFrameWhoseMouseEventTheGuiUsedHitsNothingAndADestroyedReceiverGetsNoMore)
{
    MouseScope host;
    host.physics.under = host.chip;
    EXPECT_EQ((MouseLog{ "Chip enter", "Chip over" }), host.Frame(320.0f, 240.0f, false));
    EXPECT_EQ((MouseLog{ "Chip down", "Chip over" }), host.Frame(320.0f, 240.0f, true));
    // Raised between two frames with the button held, so the next call skips the cameras while the
    // press stays recorded.
    api::SendMouseEvents::SetMouseMoved();
    host.physics.calls = 0;
    EXPECT_EQ((MouseLog{ "Chip drag", "Chip exit" }), host.Frame(320.0f, 240.0f, true)) << "as if the pointer were over nothing";
    EXPECT_EQ(0, host.physics.calls);
    // The chip enters again though the pointer never moved, because the used frame stored an empty
    // hover record.
    EXPECT_EQ((MouseLog{ "Chip drag", "Chip enter", "Chip over" }), host.Frame(320.0f, 240.0f, true)) << "used for one frame only";
    // The press from before the used frame is still on record, so the release counts as a click.
    EXPECT_EQ((MouseLog{ "Chip up-as-button", "Chip up", "Chip over" }), host.Frame(320.0f, 240.0f, false));

    // Enter is sent only on a change of hit, so the pointer has to leave before the destroying
    // handler can run.
    host.Frame(-1.0f, -1.0f, false);
    ChipBehaviour::s_DestroyOnEnter = true;
    // Down goes out before enter, while the chip is still alive; the over that follows finds it
    // destroyed and is dropped.
    EXPECT_EQ((MouseLog{ "Chip down", "Chip enter" }), host.Frame(320.0f, 240.0f, true)) << "no over after the entry destroyed it";
    host.physics.under = nullptr;
    // The hover and pressed records both still name the chip, but test false now that it is gone.
    EXPECT_EQ((MouseLog{}), host.Frame(320.0f, 240.0f, false)) << "no exit or up for a destroyed object";
    host.chip = nullptr;
}
