/*
 * Checks what a canvas's raycaster reports for a pointer position, using canvases, images and a
 * camera built in a UI test scope. RaycastCanvas sets up the canvas; a test adds images, calls
 * Draw so that they get a depth, then reads the hit names, topmost first, through HitsAt. Draw has
 * to come before HitsAt, because a graphic without a depth is skipped. The blocking test replaces
 * a callback in the shared ReflectionMethodsCache and puts it back itself. The last test registers
 * an image class of its own to see that its answers win over the stored values.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasFrameHooks.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/ReflectionMethodsCache.h"
#include "UI/Graphics/GraphicRaycaster.h"
#include "UI/Graphics/Image.h"
#include "UI/Testing/UICoreTestSupport.h"

using namespace uitest;
using namespace OrvexEngine::UI;
namespace api = OrvexEngine;

namespace graphicraycastertests
{
// A canvas of the render mode with its raycaster, and images placed in its space.
struct RaycastCanvas
{
    RaycastCanvas(UICoreScope& s, int32_t renderMode) : scope(s)
    {
        go = scope.MakeRectObject("Canvas");
        canvas = go->AddComponent<api::Canvas>();
        // The mode is written straight into the native canvas, and before the raycaster is added.
        static_cast<::UI::Canvas*>(GetNativeObjectOfWrapper(canvas.Get()))->m_RenderMode = renderMode;
        raycaster = go->AddComponent<GraphicRaycaster>();
    }
    ScriptRef<ui::Image> Add(const char* name, api::Vector3 centre, api::Vector2 size = api::Vector2(100.0f, 100.0f))
    {
        ScriptRef<api::GameObject> child = scope.MakeRectObject(name, go.Get());
        child->AddComponent<api::CanvasRenderer>();
        ScriptRef<api::RectTransform> rect = child->GetComponent<api::RectTransform>();
        rect->set_sizeDelta(size);
        rect->set_position(centre);
        return child->AddComponent<ui::Image>();
    }
    // Rebuilt and batched, as before a frame is drawn, so that every graphic has its depth.
    void Draw()
    {
        scope.RenderCanvases();
        ::UI::WillRenderCanvases();
    }
    // Runs one raycast with event data that carries just a position and returns the names in the
    // order the raycaster appended them. When distances is given, it gains one entry per name, at
    // the same index.
    std::vector<std::string> HitsAt(api::Vector2 position, std::vector<float>* distances = nullptr)
    {
        ScriptRef<es::PointerEventData> data = es::PointerEventData::New(nullptr);
        data->position = position;
        es::RaycastResultList results;
        raycaster->Raycast(data.Get(), results);
        std::vector<std::string> names;
        for (const es::RaycastResult& r : results)
        {
            names.push_back(scriptapitest::Utf8(r.m_GameObject->get_name()));
            if (distances != nullptr)
                distances->push_back(r.distance);
        }
        return names;
    }
    // Held by reference, so the scope has to be declared before the RaycastCanvas and outlive it.
    UICoreScope& scope;
    ScriptRef<api::GameObject> go;
    ScriptRef<api::Canvas> canvas;
    ScriptRef<GraphicRaycaster> raycaster;
};
// An image that answers its own raycast-target flag and material for rendering, whatever its
// stored flag and its modifiers say.
struct OwnAnswersImage : ui::Image
{
    ScriptRef<api::Material> own;
    bool target;
    bool get_raycastTargetImpl() const { return target; }
    ScriptRef<api::Material> get_materialForRenderingImpl() { return own; }
};

ScriptClass* OwnAnswersImageClass()
{
    // The static makes registration happen once per process, however many tests or cases ask for
    // the class.
    static ScriptClass* const klass = [] {
        ScriptClass* k = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "UITests", "OwnAnswersImage",
                                             api::ScriptClassOf<ui::Image>(), int32_t(sizeof(OwnAnswersImage)));
        ScriptBindNativeClass<OwnAnswersImage>(k);
        // The Impl methods are plain C++ functions that hide those of the base; the operations
        // table made from this type is what lets a call through the base reach them.
        es::RegisterClassOps(k, es::ClassOpsOf<OwnAnswersImage>());
        return k;
    }();
    return klass;
}
} // namespace graphicraycastertests

using namespace graphicraycastertests;

TEST(UIGraphicRaycaster, AnOverlayCanvasHitsItsDrawnTargetsTopmostFirstAtDistanceZero)
{
    UICoreScope scope;
    RaycastCanvas c(scope, ::UI::kRenderModeScreenSpaceOverlay);
    c.Add("Below", api::Vector3(50, 50, 0));
    c.Add("Above", api::Vector3(60, 60, 0));
    c.Add("NoTarget", api::Vector3(50, 50, 0))->set_raycastTarget(false);
    ScriptRef<ui::Image> culled = c.Add("Culled", api::Vector3(50, 50, 0));
    // With its centre on x = 1024 and a width of 100, this image spans 974 to 1074. A miss at 1025
    // therefore comes from the viewport check and not from the image's rect.
    ScriptRef<ui::Image> edge = c.Add("Edge", api::Vector3(1024, 50, 0));
    c.Draw();
    // Culled after drawing, so the image has a depth and is left out for its cull flag alone.
    culled->get_canvasRenderer()->set_cull(true);
    // Made after the canvas was batched: not drawn yet, so no depth.
    c.Add("Undrawn", api::Vector3(50, 50, 0));
    std::vector<float> distances;
    EXPECT_EQ((std::vector<std::string>{ "Above", "Below" }), c.HitsAt(api::Vector2(55, 55), &distances));
    EXPECT_EQ((std::vector<float>{ 0.0f, 0.0f }), distances);
    // x = 1 of the viewport is still inside; beyond it nothing is.
    EXPECT_EQ((std::vector<std::string>{ "Edge" }), c.HitsAt(api::Vector2(1024, 50)));
    EXPECT_TRUE(c.HitsAt(api::Vector2(1025, 50)).empty());
    EXPECT_EQ(c.canvas->get_sortingOrder(), c.raycaster->get_sortOrderPriority());
}

TEST(UIGraphicRaycaster, ThreeDBlockingHidesGraphicsAtOrBeyondTheBlockingHit)
{
    UICoreScope scope;
    RaycastCanvas c(scope, ::UI::kRenderModeWorldSpace);
    ScriptRef<api::GameObject> cameraObject = scope.MakeObject("Camera");
    ScriptRef<api::Camera> camera = cameraObject->AddComponent<api::Camera>();
    static_cast<::UI::Canvas*>(GetNativeObjectOfWrapper(c.canvas.Get()))->m_Camera =
        static_cast<::Camera*>(GetNativeObjectOfWrapper(camera.Get()));
    c.Add("Near", api::Vector3(0, 0, 3), api::Vector2(10, 10));
    c.Add("AtTheWall", api::Vector3(0, 0, 5), api::Vector2(10, 10));
    c.Add("Far", api::Vector3(0, 0, 8), api::Vector2(10, 10));
    c.Draw();
    // The three images lie on one line in front of the camera, so the screen point of the nearest
    // centre goes through all of them. The count of three shows that nothing hides them while
    // blocking is off.
    const api::Vector3 centre = camera->WorldToScreenPoint(api::Vector3(0, 0, 3));
    const api::Vector2 screen(centre.x, centre.y);
    EXPECT_EQ(3u, c.HitsAt(screen).size());

    ReflectionMethodsCache& physics = ReflectionMethodsCache::Singleton();
    const ReflectionMethodsCache::Raycast3DCallback saved = physics.raycast3D;
    // Stands in for 3D physics and reports a hit at distance 5 for whatever ray it is given.
    physics.raycast3D = [](const api::Ray&, void* hit, float, int32_t) {
        static_cast<PhysicsRaycastHit*>(hit)->distance = 5.0f;
        return true;
    };
    c.raycaster->set_blockingObjects(GraphicRaycaster::BlockingObjects::ThreeD);
    std::vector<float> distances;
    const std::vector<std::string> hits = c.HitsAt(screen, &distances);
    // Restored before the checks: the cache is shared by the process, and a failing ASSERT leaves
    // the test early, which would keep the stub in place for later tests.
    physics.raycast3D = saved;
    // Near, at 3, is in front of the wall. AtTheWall, at 5, is dropped because an equal distance
    // counts as blocked, and Far, at 8, lies beyond it.
    EXPECT_EQ((std::vector<std::string>{ "Near" }), hits);
    ASSERT_EQ(1u, distances.size());
    EXPECT_GT(distances[0], 0.0f);
    EXPECT_LT(distances[0], 5.0f);
}

TEST(UIGraphicRaycaster, ACanvasAddedInPlaceOfADestroyedOneIsTheOneTheRaycasterUses)
{
    UICoreScope scope;
    RaycastCanvas c(scope, ::UI::kRenderModeScreenSpaceOverlay);
    c.canvas->set_sortingOrder(5);
    // This read also makes the raycaster cache the first canvas, without which the replacement
    // below would prove nothing.
    EXPECT_EQ(5, c.raycaster->get_sortOrderPriority());
    api::Object::DestroyImmediate(c.canvas.Get());
    ScriptRef<api::Canvas> replacement = c.go->AddComponent<api::Canvas>();
    ASSERT_TRUE(replacement);
    // The sorting order is reported just for an overlay canvas; in another mode the last check
    // would see INT32_MIN.
    static_cast<::UI::Canvas*>(GetNativeObjectOfWrapper(replacement.Get()))->m_RenderMode = ::UI::kRenderModeScreenSpaceOverlay;
    replacement->set_sortingOrder(9);
    EXPECT_EQ(9, c.raycaster->get_sortOrderPriority());
}

// The raycaster asks a graphic's own raycast-target answer, and the material update hands the
// renderer the graphic's own material for rendering.
TEST(UIGraphicRaycaster, AGraphicsOwnTargetAnswerAndRenderingMaterialAreTheOnesUsed)
{
    UICoreScope scope;
    RaycastCanvas c(scope, ::UI::kRenderModeScreenSpaceOverlay);
    ::Material* native = Object::Produce<::Material>();
    ScriptRef<api::Material> own(static_cast<api::Material*>(GetOrCreateScriptingWrapper(native)));
    struct Case
    {
        const char* name;
        bool target;
        std::vector<std::string> hits;
    };
    const Case cases[] = {
        { "Refusing", false, {} },
        { "Accepting", true, { "Accepting" } },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        ScriptRef<api::GameObject> child = scope.MakeRectObject(k.name, c.go.Get());
        child->AddComponent<api::CanvasRenderer>();
        ScriptRef<api::RectTransform> rect = child->GetComponent<api::RectTransform>();
        rect->set_sizeDelta(api::Vector2(100.0f, 100.0f));
        rect->set_position(api::Vector3(50, 50, 0));
        ScriptRef<OwnAnswersImage> image = AddComponentOf<OwnAnswersImage>(child.Get(), OwnAnswersImageClass());
        image->own = own;
        image->target = k.target;
        // The stored flag says yes in both cases, so the miss in the first case can come only from
        // the image's own answer.
        EXPECT_TRUE(image->m_RaycastTarget) << "the stored flag is on in both cases";
        image->SetMaterialDirty();
        c.Draw();
        EXPECT_EQ(k.hits, c.HitsAt(api::Vector2(55, 55)));
        auto* renderer = static_cast<::UI::CanvasRenderer*>(GetNativeObjectOfWrapper(image->get_canvasRenderer().Get()));
        ASSERT_EQ(1, renderer->GetMaterialCount());
        EXPECT_EQ(native->GetInstanceID(), renderer->GetMaterialID(0));
        // Leaves the canvas without images, so that the next case sees its own image alone.
        api::Object::DestroyImmediate(child.Get());
    }
}
