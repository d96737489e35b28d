// The GUI element set and its queued changes, the GUI layer's draw order, layer mask and sRGB
// handling, its hit test's rules (edges, layer 2, ties, cameras that do not cover the screen),
// and the camera's call into its GUI layer at the end of a render.
#include "Runtime/GUIElements/GUIElement.h"

#include "Runtime/GUIElements/GUILayer.h"
#include "Runtime/GUIElements/Testing/GUIElementTestSupport.h"
#include "Runtime/Memory/PoolAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

static const bool s_GUIElementTestsClasses = (guitest::RegisterGUITestClasses(), true);

namespace guielementtests
{
std::vector<int32_t> Contents(const GUIElementSet& set)
{
    std::vector<int32_t> out;
    set.ForEach([&](int32_t id) { out.push_back(id); });
    return out;
}

// An element whose rectangle is the inset alone (position and scale 0).
GUITexture& MakeRectElement(guitest::GUIScene& scene, Texture* texture, const Rectf& rect, float z, uint32_t layer = 0)
{
    GUITexture& element = scene.MakeElement(texture, Vector3f(0, 0, z), Vector3f(0, 0, 0), layer);
    element.SetPixelInset(rect);
    return element;
}
} // namespace guielementtests

using namespace guielementtests;

// The set against an ordered reference over runs that split nodes from both ends, erase from the
// front, the back and the middle, repeat IDs and mix signs.
TEST(GUIElementSet, KeepsEachIDOnceInAscendingSignedOrderThroughSplitsAndErases)
{
    struct Op
    {
        bool add;
        int32_t id;
    };
    std::vector<std::vector<Op>> runs;
    std::vector<Op> up, down, mixed, thinned;
    for (int32_t i = 1; i <= 12; ++i)
        up.push_back({ true, i });
    for (int32_t i = 12; i >= 1; --i)
        down.push_back({ true, i });
    for (int32_t id : { 5, -3, 5, 100, -100, 0, 7, 7, -3, 2, 9, 1, -50, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max() })
        mixed.push_back({ true, id });
    for (int32_t i = 1; i <= 20; ++i)
        thinned.push_back({ true, i });
    for (int32_t i = 2; i <= 20; i += 2)
        thinned.push_back({ false, i });
    for (Op op : { Op{ true, 4 }, Op{ false, 1 }, Op{ false, 19 }, Op{ false, 99 }, Op{ false, 11 }, Op{ true, 11 } })
        thinned.push_back(op);
    runs = { up, down, mixed, thinned };
    std::vector<Op> random;
    uint32_t seed = 12345;
    for (int i = 0; i < 600; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        random.push_back({ (seed >> 31) == 0 || i < 40, static_cast<int32_t>((seed >> 8) % 61) - 30 });
    }
    runs.push_back(random);

    for (size_t r = 0; r < runs.size(); ++r)
    {
        SCOPED_TRACE(r);
        GUIElementSet set(GetGUIElementSetPool());
        std::set<int32_t> reference;
        for (const Op& op : runs[r])
        {
            if (op.add)
            {
                set.Insert(op.id);
                reference.insert(op.id);
            }
            else
            {
                set.Erase(op.id);
                reference.erase(op.id);
            }
            ASSERT_EQ(std::vector<int32_t>(reference.begin(), reference.end()), Contents(set)) << (op.add ? "after adding " : "after erasing ") << op.id;
            ASSERT_EQ(reference.empty(), set.Empty());
        }
    }
    EXPECT_EQ(32u, GetGUIElementSetPool().GetBlockSize());
    EXPECT_EQ(1024u, GetGUIElementSetPool().GetBlocksPerBubble());
}

// The engine's cleanup destroys the registered pools; an engine started again in the same
// process (the tests', the in-process player's) gets a fresh pool, not the freed one.
TEST(GUIElementSet, AnEngineStartedAfterTheCleanupGetsAFreshPool)
{
    GetGUIElementSetPool();
    DestroyRegisteredPools();
    GUIElementSet set(GetGUIElementSetPool());
    for (int32_t id : { 3, -7, 12 })
        set.Insert(id);
    EXPECT_EQ((std::vector<int32_t>{ -7, 3, 12 }), Contents(set));
    EXPECT_EQ(32u, GetGUIElementSetPool().GetBlockSize());
}

// Enabling and disabling only queue changes; the next layer render applies them in order, so an
// element enabled and disabled within one frame is never drawn, and a second add keeps one entry.
TEST(GUILayer, QueuedChangesTakeEffectInOrderAtTheNextRender)
{
    struct Case
    {
        const char* name;
        std::vector<int> ops; // 1 enable, 0 disable, 2 a second add queued directly
        bool drawn;
    };
    const Case cases[] = {
        { "enabled", {}, true },
        { "enabled and disabled", { 0 }, false },
        { "disabled and enabled again", { 0, 1 }, true },
        { "added twice", { 2 }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        guitest::GUIScene scene;
        GUILayer& layer = scene.MakeLayer();
        GUITexture& element = scene.MakeElement(scene.MakeTexture(8, 8));
        for (int op : c.ops)
        {
            if (op == 2)
                GetGUIElementManager()->QueueChange(true, element.GetInstanceID());
            else
                element.SetEnabled(op == 1);
        }
        EXPECT_TRUE(GetGUIElementManager()->GetElements().Empty()) << "nothing applies before a render";
        scene.Render(layer);
        EXPECT_TRUE(GetGUIElementManager()->GetPendingChanges().empty());
        EXPECT_EQ(c.drawn ? std::vector<int32_t>{ element.GetInstanceID() } : std::vector<int32_t>{}, Contents(GetGUIElementManager()->GetElements()));
        EXPECT_EQ(c.drawn ? 1u : 0u, scene.device.applied.size());
    }
}

// Greater local z draws later; an element whose layer the camera does not see is skipped; sRGB
// write is off for every element and back on afterwards.
TEST(GUILayer, DrawsTheVisibleLayersByLocalZWithSRGBWriteOff)
{
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer();
    scene.CameraOf(layer).SetCullingMask(~(1u << 3));
    Texture2D* texture = scene.MakeTexture(8, 8);
    GUITexture& front = scene.MakeElement(texture, Vector3f(0.5f, 0.5f, 5));
    GUITexture& back = scene.MakeElement(texture, Vector3f(0.5f, 0.5f, -1));
    GUITexture& hidden = scene.MakeElement(texture, Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1), 3);
    GUITexture& middle = scene.MakeElement(texture, Vector3f(0.5f, 0.5f, 2));
    // A parent's offset moves the world position, not the local z the order is taken from.
    GameObject* parent = scene.Keep(CreateGameObject("parent", "Transform", nullptr));
    parent->GetTransform().SetLocalPosition(Vector3f(0, 0, -100));
    front.GetGameObject().GetTransform().SetParent(&parent->GetTransform(), kSetParentKeepLocal);
    scene.device.sRGBWrite = true;
    scene.Render(layer);
    EXPECT_EQ((std::vector<const GUITexture*>{ &back, &middle, &front }), scene.DrawnElements({ &front, &back, &hidden, &middle }));
    for (const guitest::GUIDevice::Applied& a : scene.device.applied)
        EXPECT_FALSE(a.sRGBWrite);
    EXPECT_TRUE(scene.device.sRGBWrite);
}

// Hits on a full-screen 800 x 600 camera.
TEST(GUILayer, HitTestTakesTheFrontmostVisibleElementWithLeftAndBottomEdgesInside)
{
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer();
    Texture2D* texture = scene.MakeTexture(8, 8);
    GUITexture& a = MakeRectElement(scene, texture, Rectf(0, 0, 100, 100), 0);
    GUITexture& b = MakeRectElement(scene, texture, Rectf(50, 50, 100, 100), 1);
    MakeRectElement(scene, texture, Rectf(300, 300, 50, 50), 9, 2);
    GUITexture& d = MakeRectElement(scene, texture, Rectf(500, 100, 50, 50), 3);
    GUITexture& e = MakeRectElement(scene, texture, Rectf(500, 100, 50, 50), 3);
    GUITexture& corner = MakeRectElement(scene, texture, Rectf(700, 500, 100, 100), 0);
    GUITexture* lowerID = d.GetInstanceID() < e.GetInstanceID() ? &d : &e;

    GUITexture& late = MakeRectElement(scene, texture, Rectf(600, 300, 10, 10), 0);
    scene.Render(layer);
    // Enabled after the render: not yet in the set.
    GUITexture& unseen = MakeRectElement(scene, texture, Rectf(620, 300, 10, 10), 0);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x, y;
        GUIElement* expected;
        const char* why;
    };
    const Case cases[] = {
        { 10, 10, &a, "inside one" },
        { 75, 75, &b, "the greater z of two" },
        { 100, 100, &b, "a's right and top edges are outside" },
        { 50, 50, &b, "b's left and bottom edges are inside" },
        { 150, 150, nullptr, "b's right and top edges are outside" },
        { 310, 310, nullptr, "layer 2 takes no hits" },
        { 510, 110, lowerID, "equal z: the lower instance ID" },
        { 799, 599, &corner, "the last pixel of the screen" },
        { 800, 300, nullptr, "the camera's right edge (viewport x 1)" },
        { 300, 600, nullptr, "the camera's top edge (viewport y 1)" },
        { 0, 0, &a, "the camera's left and bottom edges" },
        { nan, 10, nullptr, "NaN" },
        { 605, 305, &late, "registered by the render" },
        { 625, 305, nullptr, "enabled after the last render" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, layer.HitTest(Vector3f(c.x, c.y, 0))) << c.why;
    (void)unseen;
    // A destroyed element stays in the set until the next render and is skipped.
    DestroyObjectHighLevel(&a, true);
    EXPECT_EQ(nullptr, layer.HitTest(Vector3f(10, 10, 0)));
}

// With a camera over the right half of the screen, the element is placed in the camera's
// rectangle but the hit point is the viewport position scaled by the whole screen.
TEST(GUILayer, AHalfScreenCameraScalesTheHitPointByTheScreenAndTheElementByTheCamera)
{
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer(Rectf(0.5f, 0, 0.5f, 1));
    ASSERT_EQ(Rectf(400, 0, 400, 600), scene.CameraOf(layer).GetPixelRect());
    GUITexture& element = scene.MakeElement(scene.MakeTexture(8, 8), Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 1));
    EXPECT_EQ(Rectf(100, 150, 200, 300), element.GetScreenRect(scene.CameraOf(layer).GetPixelRect()));
    scene.Render(layer);
    // Screen x 500 is viewport 0.25, hit point 200: inside 100..300.
    EXPECT_EQ(&element, layer.HitTest(Vector3f(500, 300, 0)));
    // Screen x 650 is drawn over the element (camera x 250) but is hit point 500: outside.
    EXPECT_EQ(nullptr, layer.HitTest(Vector3f(650, 300, 0)));
    // Left of the camera: outside the viewport.
    EXPECT_EQ(nullptr, layer.HitTest(Vector3f(300, 300, 0)));
}

// The camera draws its own enabled GUI layer at the end of a render, in a pixel projection over
// its rectangle; a disabled layer or a render with a replacement shader draws none.
TEST(GUILayer, TheCameraDrawsItsEnabledLayerAtTheEndOfItsRender)
{
    guitest::GUIScene scene;
    GUILayer& layer = scene.MakeLayer();
    Camera& camera = scene.CameraOf(layer);
    GUITexture& element = scene.MakeElement(scene.MakeTexture(8, 8));
    Shader* replacement = guitest::MakeNamedPassShader(scene.shaders, "Test/Replacement", { "replaced" });

    camera.StandaloneRender(0, nullptr, core::string());
    ASSERT_EQ((std::vector<const GUITexture*>{ &element }), scene.DrawnElements({ &element }));
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 800, 0, 600, -1, 100);
    Matrix4x4f identity;
    identity.SetIdentity();
    const guitest::GUIDevice::Applied& drawn = scene.device.applied.back();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(ortho.m_Data[i], drawn.projection.m_Data[i]) << i;
        EXPECT_FLOAT_EQ(identity.m_Data[i], drawn.view.m_Data[i]) << i;
    }

    scene.device.applied.clear();
    camera.StandaloneRender(0, replacement, core::string());
    EXPECT_TRUE(scene.DrawnElements({ &element }).empty()) << "a replacement render sends no messages and draws no GUI";

    layer.SetEnabled(false);
    camera.StandaloneRender(0, nullptr, core::string());
    EXPECT_TRUE(scene.DrawnElements({ &element }).empty());
}
