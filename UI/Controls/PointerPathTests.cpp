// The controls as a player's pointer reaches them: the default controls on an overlay canvas
// with its graphic raycaster, the event system's standalone module reading the engine's mouse,
// and each frame run as the player runs it (the behaviour updates, then the canvases' update pass
// and batching, which number the graphics' depths the raycaster needs). The test process has no
// screen for the canvas to take its size from: the rig gives it the screen's rectangle.
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasFrameHooks.h"
#include "UI/Testing/ControlsTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace pointerpathtests
{
// A control of the default factory, centred on an overlay canvas that covers the screen, with an
// event system whose module is active.
struct PointerRig
{
    PointerRig(UICoreScope& s, ScriptRef<api::GameObject> (*create)(const DefaultControls::Resources&), Vector2 size)
        : scope(s), events(s)
    {
        canvasObject = scope.MakeRectObject("Canvas");
        ScriptRef<api::Canvas> canvas = canvasObject->AddComponent<api::Canvas>();
        static_cast<::UI::Canvas*>(GetNativeObjectOfWrapper(canvas.Get()))->m_RenderMode = ::UI::kRenderModeScreenSpaceOverlay;
        RectOf(canvasObject.Get())->set_sizeDelta(Vector2(UIScope::kScreenSize, UIScope::kScreenSize));
        RectOf(canvasObject.Get())->set_position(api::Vector3(UIScope::kScreenSize / 2, UIScope::kScreenSize / 2, 0));
        canvasObject->AddComponent<GraphicRaycaster>();
        control = create(DefaultControls::Resources{});
        DefaultControls::SetParentAndAlign(control.Get(), canvasObject.Get());
        RectOf(control.Get())->set_sizeDelta(size);
        RectOf(control.Get())->set_position(api::Vector3(UIScope::kScreenSize / 2, UIScope::kScreenSize / 2, 0));
        Frames(2);
    }
    ~PointerRig()
    {
        api::Object::DestroyImmediate(events.root.Get());
        api::Object::DestroyImmediate(canvasObject.Get());
    }

    void Frame()
    {
        scope.Frame(0.02);
        scope.RenderCanvases();
        ::UI::WillRenderCanvases();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // The left button goes down at one screen point, the mouse moves to the next ones a frame
    // each, and the button goes up at the last.
    void Press(std::vector<Vector2> path, bool release = true)
    {
        scope.MouseAt(path.front());
        Frame();
        scope.Mouse(0, true);
        Frame();
        for (size_t i = 1; i < path.size(); ++i)
        {
            scope.MouseAt(path[i]);
            Frame();
        }
        if (!release)
            return;
        scope.Mouse(0, false);
        Frame();
    }

    UICoreScope& scope;
    EventSystemRig events;
    ScriptRef<api::GameObject> canvasObject;
    ScriptRef<api::GameObject> control;
};

constexpr float kCentre = UIScope::kScreenSize / 2;
} // namespace pointerpathtests

using namespace pointerpathtests;

TEST(UIPointerPath, TheMouseThroughTheGraphicRaycasterChangesEachDefaultControl)
{
    UICoreScope scope;
    struct Case
    {
        const char* name;
        ScriptRef<api::GameObject> (*create)(const DefaultControls::Resources&);
        Vector2 size;
        std::vector<Vector2> path;
        std::function<std::string(api::GameObject*)> read;
        std::string before;
        std::string after;
    };
    auto number = [](float v) {
        char text[32];
        std::snprintf(text, sizeof(text), "%.3f", double(v));
        return std::string(text);
    };
    // The slider's handle slides over 380 of its 400 points; the scrollbar's handle, a fifth of
    // its track, over 304, and its drag keeps the grip taken where the drag begins (the first
    // point of movement, still on the handle).
    const Case cases[] = {
        { "a press on the slider's track jumps to it", &DefaultControls::CreateSlider, Vector2(400, 20),
          { Vector2(kCentre - 190 + 0.75f * 380, kCentre) },
          [&](api::GameObject* go) { return number(go->GetComponent<Slider>()->get_value()); }, "0.000", "0.750" },
        { "a drag of the slider's handle follows it", &DefaultControls::CreateSlider, Vector2(400, 20),
          { Vector2(kCentre - 190, kCentre), Vector2(kCentre - 190 + 95, kCentre), Vector2(kCentre - 190 + 190, kCentre) },
          [&](api::GameObject* go) { return number(go->GetComponent<Slider>()->get_value()); }, "0.000", "0.500" },
        { "a drag of the scrollbar's handle moves its value", &DefaultControls::CreateScrollbar, Vector2(400, 20),
          { Vector2(kCentre - 150, kCentre), Vector2(kCentre - 149, kCentre), Vector2(kCentre - 149 + 76, kCentre) },
          [&](api::GameObject* go) { return number(go->GetComponent<Scrollbar>()->get_value()); }, "0.000", "0.250" },
        { "a click on the toggle turns it off", &DefaultControls::CreateToggle, Vector2(160, 20),
          { Vector2(kCentre - 70, kCentre) },
          [](api::GameObject* go) { return std::string(go->GetComponent<Toggle>()->get_isOn() ? "on" : "off"); }, "on", "off" },
        { "a click on the dropdown opens its list", &DefaultControls::CreateDropdown, Vector2(160, 30),
          { Vector2(kCentre, kCentre) },
          [](api::GameObject* go) { return std::string(go->GetComponent<Dropdown>()->m_Dropdown ? "open" : "closed"); }, "closed", "open" },
        // The drag starts where the pointer passes the threshold, 20 points up: the content follows
        // the 30 points after that.
        { "a drag up in the scroll view moves its content up", &DefaultControls::CreateScrollView, Vector2(200, 200),
          { Vector2(kCentre, kCentre), Vector2(kCentre, kCentre + 20), Vector2(kCentre, kCentre + 50) },
          [&](api::GameObject* go) { return number(go->GetComponent<ScrollRect>()->get_content()->get_anchoredPosition().y); },
          "0.000", "30.000" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PointerRig rig(scope, c.create, c.size);
        EXPECT_EQ(c.before, c.read(rig.control.Get()));
        // A drag is read while the button is still down: the scroll view's inertia goes on after
        // the release.
        rig.Press(c.path, c.path.size() == 1);
        EXPECT_EQ(c.after, c.read(rig.control.Get()));
        if (c.path.size() > 1)
        {
            scope.Mouse(0, false);
            rig.Frame();
        }
    }
}

TEST(UIPointerPath, AClickOnAnOptionOfTheOpenListChoosesItOverTheBlockerBelowIt)
{
    UICoreScope scope;
    PointerRig rig(scope, &DefaultControls::CreateDropdown, Vector2(160, 30));
    ScriptRef<Dropdown> dropdown = rig.control->GetComponent<Dropdown>();
    rig.Press({ Vector2(kCentre, kCentre) });
    ASSERT_TRUE(dropdown->m_Dropdown);
    ASSERT_TRUE(dropdown->m_Blocker);
    // The list hangs 2 points below the dropdown's bottom edge, its three items 20 points each
    // from 4 points below its top: the third option's centre lies 67 points below the centre.
    rig.Press({ Vector2(kCentre, kCentre - 67) });
    EXPECT_EQ(2, dropdown->get_value());
    EXPECT_EQ("Option C", scriptapitest::Utf8(dropdown->get_captionText()->get_text()));
    EXPECT_FALSE(dropdown->m_Blocker) << "the choice closes the list";
}
