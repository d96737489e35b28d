// Camera calls as scripts make them: the camera list filled into a script array, the event
// raycasts and the masks they ask with, the main camera, and the background colour.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Testing/Physics2DTestScene.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"

#include <functional>
#include <string>

using namespace bindingstest;

namespace camerabindingstests
{
void RegisterCameraBindingsTestClasses() { cameratest::RegisterTestCameraClasses(); }
ORVEX_TEST_CLASS_REGISTRATION(RegisterCameraBindingsTestClasses);

ScriptArray* AsArray(const ScriptRef<ScriptArray>& array) { return array.Get(); }

// The 3D physics as the event raycast meets it: records what it is asked and hits the game
// object it is told to.
class RecordingRaycast : public PhysicsRaycast
{
public:
    // The answer does not depend on the hit record, which is only reset. It comes from target,
    // which GetHitGameObject hands back afterwards. The unnamed int argument is the 0 the binding
    // passes after the mask.
    bool Raycast(const Vector3f& origin, const Vector3f& direction, float distance, uint32_t mask, int32_t, RaycastHit& hit) override
    {
        ++calls;
        askedMask = mask;
        askedDirection = direction;
        (void)origin;
        (void)distance;
        hit = RaycastHit{};
        // A null target stands for a miss. The binding then returns null without asking for the
        // hit object.
        return target != nullptr;
    }
    GameObject* GetHitGameObject(const RaycastHit&) override { return target; }

    // Counts up over the whole life of the recorder and is never reset, so a test has to compare
    // the values before and after a call.
    int calls = 0;
    uint32_t askedMask = 0;
    Vector3f askedDirection{ 0, 0, 0 };
    // Not owned. The test points it at an object of its own scope, and the default of null makes
    // every ray miss.
    GameObject* target = nullptr;
};

// The 2D counterpart of the recorder above. The event raycast binding calls only RayHitsAny and
// GetHitGameObject, so the other overrides do nothing or answer null, zero or false.
class RecordingPhysics2D : public IPhysics2D
{
public:
    void FixedUpdate() override {}
    void InterpolatePoses() override {}
    ScriptObject* CreateCollision2D(const void*) override { return nullptr; }
    bool RayHitsAny(const Vector3f&, const Vector3f& direction, float, int32_t mask, RaycastHit2D&) override
    {
        ++calls;
        // The 2D interface takes a signed mask and the binding casts to it. Casting back lets one
        // test compare both recorders through the same pointer type.
        askedMask = uint32_t(mask);
        askedDirection = direction;
        return target != nullptr;
    }
    GameObject* GetHitGameObject(const RaycastHit2D&) override { return target; }
    void QueryParticleIntersections(const ParticleBlock2D*, size_t, int32_t, int32_t, int32_t, ParticleIntersectionList2D&) override {}
    int32_t GetCollidersFromInstanceIDs(const int32_t*, int32_t, Collider2D**) override { return 0; }
    void TestParticleCollisions(ParticleSegments2D*, size_t, Collider2D* const*, int32_t) override {}
    Vector2f GetRigidbodyVelocity(const Rigidbody2D&) override { return Vector2f(0, 0); }
    bool IsRigidbodyKinematic(const Rigidbody2D&) override { return false; }

    int calls = 0;
    uint32_t askedMask = 0;
    Vector3f askedDirection{ 0, 0, 0 };
    GameObject* target = nullptr;
};
} // namespace camerabindingstests

using namespace camerabindingstests;

TEST(CameraBindings, AllCamerasFillTheArrayOnScreenFirstAndLeaveTheRestAlone)
{
    BindingsScope host;
    cameratest::CameraObjects cameras;
    Camera& first = cameras.Make(0);
    Camera& offscreen = cameras.Make(-5); // lowest depth, yet after the on-screen ones
    Camera& second = cameras.Make(1);
    Texture2D* target = Object::Produce<Texture2D>();
    // A camera with a target texture counts as off-screen, which moves this one behind the others
    // although its depth of -5 is the lowest.
    offscreen.SetTargetTexture(target);
    auto count = Resolve<int32_t()>("OrvexEngine.Camera::get_allCamerasCount()");
    auto fill = Resolve<int32_t(ScriptArray*)>("OrvexEngine.Camera::GetAllCameras(OrvexEngine.Camera[])");
    // Asserted rather than expected, because the array sizes and positions below all rest on
    // exactly three cameras.
    ASSERT_EQ(3, count());

    ScriptClass* cameraClass = EngineClass("Camera");
    ScriptRef<ScriptArray> five = ScriptArrayNew(cameraClass, 5);
    // The marker is the first camera's own wrapper, so it is a valid element of a camera array.
    // Elements 3 and 4 lie past the three cameras, and clearing the rest of the array would
    // replace it with null.
    ScriptObject* sentinel = Managed(&first);
    SetScriptingArrayElement(five.Get(), 3, sentinel);
    SetScriptingArrayElement(five.Get(), 4, sentinel);
    // The array has room to spare (5 is not below 3), so nothing is raised. The result is the
    // number of cameras written, not the length of the array.
    EXPECT_EQ(3, fill(five.Get()));
    auto at = [&](size_t i) { return five->At<ScriptRef<ScriptObject>>(i).Get(); };
    // The comparisons are by wrapper identity, so filling the array has to reuse the wrapper a
    // camera already has. The depths in order are 0, 1 and -5; sorting by depth alone would put
    // the off-screen camera at element 0.
    EXPECT_EQ(Managed(&first), at(0));
    EXPECT_EQ(Managed(&second), at(1));
    EXPECT_EQ(Managed(&offscreen), at(2));
    EXPECT_EQ(sentinel, at(3));
    EXPECT_EQ(sentinel, at(4));

    ScriptRef<ScriptArray> two = ScriptArrayNew(cameraClass, 2);
    // The length of 2 is checked against the count of 3 before the first element is stored, so the
    // script gets no partly filled array.
    const Raised small = Catch([&] { fill(two.Get()); });
    EXPECT_EQ("System.ArgumentException", small.className);
    // Compared letter for letter, so a change to the wording in the binding needs the same change
    // here.
    EXPECT_EQ("Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.",
              small.message);
    EXPECT_EQ(nullptr, two->At<ScriptRef<ScriptObject>>(0).Get()) << "nothing written";
    const Raised null = Catch([&] { fill(nullptr); });
    EXPECT_EQ("System.NullReferenceException", null.className);
    // The camera outlives this line, so it lets go of the texture before the texture is freed.
    offscreen.SetTargetTexture(nullptr);
    Object::DestroyAndFree(target);
}

TEST(CameraBindings, EventRaycastsAskWithTheCamerasEventLayersAndAnswerTheHitObject)
{
    BindingsScope host;
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    // The two masks share 0x0F. Taking out bit 2, whose value is 4, leaves the 0x0B expected
    // below; the culling mask alone would give 0xFB.
    camera.SetCullingMask(0xFF);
    camera.SetEventMask(0x0F);
    GameObject* button = host.Make("Button");
    RecordingRaycast physics3D;
    RecordingPhysics2D physics2D;
    // The physics services are global pointers, and the recorders live on this test's stack. The
    // old values are put back at the end so that later code does not call into recorders that are
    // gone.
    PhysicsRaycast* saved3D = GetPhysXRaycast();
    IPhysics2D* saved2D = GetPhysics2DManager();
    SetPhysXRaycast(&physics3D);
    SetPhysics2DManager(&physics2D);
    physics3D.target = button;
    physics2D.target = button;

    using Raycast = ScriptObject*(ScriptObject*, const Ray*, float, int32_t);
    // Ties a binding to the fields its recorder writes, so one loop can check both. The fields are
    // held by pointer because their values change with each call.
    struct Service
    {
        const char* name;
        Raycast* call;
        const int* calls;
        const uint32_t* mask;
        const Vector3f* direction;
    };
    const Service services[] = {
        { "3D", Resolve<Raycast>("OrvexEngine.Camera::INTERNAL_CALL_RaycastTry(OrvexEngine.Camera,OrvexEngine.Ray&,System.Single,System.Int32)"),
          &physics3D.calls, &physics3D.askedMask, &physics3D.askedDirection },
        { "2D", Resolve<Raycast>("OrvexEngine.Camera::INTERNAL_CALL_RaycastTry2D(OrvexEngine.Camera,OrvexEngine.Ray&,System.Single,System.Int32)"),
          &physics2D.calls, &physics2D.askedMask, &physics2D.askedDirection },
    };
    struct Case
    {
        const char* ray;
        Vector3f direction;
        float distance;
        // Whether the ray gets as far as the physics service, or is turned away by the binding
        // first.
        bool asks;
    };
    // The first direction has length 4 and is scaled to length 1. The second has length 1e-6,
    // under the binding's limit of 1e-5. The third has a good direction, but its distance of 0 is
    // below the smallest accepted one, the float epsilon.
    const Case cases[] = {
        { "a long ray", Vector3f(0, 0, 4), 100.0f, true },
        { "a direction of no length", Vector3f(0, 0, 1e-6f), 100.0f, false },
        { "distance 0", Vector3f(0, 0, 1), 0.0f, false },
    };
    for (const Service& s : services)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(s.name) + ", " + c.ray);
            const int before = *s.calls;
            const Ray ray(Vector3f(1, 2, -10), c.direction);
            // The layer mask argument of -1 names every layer, yet the recorded mask stays 0x0B,
            // because the binding leaves that argument unused and goes by the camera's masks.
            ScriptRef<ScriptObject> hit = Adopt(s.call(Managed(&camera), &ray, c.distance, -1));
            EXPECT_EQ(c.asks ? 1 : 0, *s.calls - before);
            EXPECT_EQ(c.asks ? Managed(button) : nullptr, hit.Get());
            // After a refused ray the recorder still holds the mask and direction of an earlier
            // case, so they mean something only when this case reached it.
            if (c.asks)
            {
                EXPECT_EQ(0x0Bu, *s.mask) << "culling and event masks, without the layer that ignores raycasts";
                EXPECT_FLOAT_EQ(1.0f, s.direction->z) << "a unit direction";
            }
        }
    SetPhysXRaycast(nullptr);
    // This ray has length 1 and distance 10 and would pass the binding's checks, so the null
    // answer comes from the absent service alone.
    const Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    EXPECT_EQ(nullptr, Adopt(services[0].call(Managed(&camera), &ray, 10.0f, -1)).Get()) << "no 3D physics: no hit";
    SetPhysXRaycast(saved3D);
    SetPhysics2DManager(saved2D);
}

TEST(CameraBindings, TheMainCameraIsTheFirstEnabledOneTaggedMainCamera)
{
    BindingsScope host;
    cameratest::CameraObjects cameras;
    auto main = Resolve<ScriptObject*()>("OrvexEngine.Camera::get_main()");
    auto setColor = Resolve<void(ScriptObject*, const ColorRGBA*)>("OrvexEngine.Camera::INTERNAL_set_backgroundColor(OrvexEngine.Color&)");
    auto getColor = Resolve<void(ScriptObject*, ColorRGBA*)>("OrvexEngine.Camera::INTERNAL_get_backgroundColor(OrvexEngine.Color&)");
    const uint32_t kMainCameraTag = 5;
    Camera& tagged = cameras.Make(0);
    tagged.GetGameObjectPtr()->SetTag(kMainCameraTag);
    // Its depth of 1 is above the tagged camera's 0, so the answer below follows the tag and not
    // the depth.
    cameras.Make(1); // untagged
    EXPECT_EQ(Managed(&tagged), Adopt(main()).Get());
    tagged.SetEnabled(false);
    EXPECT_EQ(nullptr, Adopt(main()).Get()) << "the only tagged camera is disabled";
    // Enabled again because the colour checks below fetch their camera through get_main.
    tagged.SetEnabled(true);

    // The green value of 0.5 is exact in a float, so plain equality works, and it differs from the
    // 0 that the read colour starts with.
    const ColorRGBA orange(1.0f, 0.5f, 0.0f, 1.0f);
    ScriptRef<ScriptObject> found = Adopt(main());
    setColor(found.Get(), &orange);
    ColorRGBA read(0, 0, 0, 0);
    getColor(found.Get(), &read);
    EXPECT_EQ(orange.g, read.g);
    // Read from the native camera as well, which shows that the wrapper returned by get_main
    // stands for the tagged camera itself and not for a copy.
    EXPECT_EQ(orange.g, tagged.GetBackgroundColor().g);
    const Raised raised = Catch([&] { getColor(nullptr, &read); });
    EXPECT_EQ("System.NullReferenceException", raised.className);
    EXPECT_EQ("", raised.message);
}

// The camera's 2D event ray meets the 2D world itself: it looks into the screen, takes the
// nearest collider whose plane it crosses inside the collider, and answers the game object of
// the collider's rigid body (the collider's own without one).
TEST(CameraBindings, TheEventRayInto2DAnswersTheNearestColliderOrItsBody)
{
    BindingsScope host;
    physics2dtestscene::Physics2DTestScene scene;
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    // With both masks full, the ray asks for every layer except bit 2, so the cases below turn on
    // geometry and not on layers.
    camera.SetCullingMask(0xFFFFFFFFu);
    camera.SetEventMask(0xFFFFFFFFu);
    GameObject* card = scene.Make("Card", Vector3f(0, 0, 5));
    scene.Add<Rigidbody2D>(card)->SetBodyType(kRigidbodyKinematic);
    // The collider sits on a child while the rigid body sits on its parent. A hit on the face
    // therefore has to answer the card, which has no collider of its own.
    GameObject* face = scene.Make("Face", Vector3f(0, 0, 5), card);
    scene.Add<BoxCollider2D>(face);
    GameObject* felt = scene.Make("Felt", Vector3f(0, 0, 9));
    // The box reaches from -10 to 10 on both axes, so each forward ray below that misses the card
    // still crosses it at depth 9. It has no body and answers its own object.
    scene.Add<BoxCollider2D>(felt)->SetSize(Vector2f(20, 20));
    auto raycast = Resolve<ScriptObject*(ScriptObject*, const Ray*, float, int32_t)>(
        "OrvexEngine.Camera::INTERNAL_CALL_RaycastTry2D(OrvexEngine.Camera,OrvexEngine.Ray&,System.Single,System.Int32)");
    struct Case
    {
        const char* what;
        Ray ray;
        float distance;
        GameObject* hit;
    };
    // The slanted ray starts at x -3 and gains as much x as z. It crosses the card's plane at z 5
    // with x 2, outside the card, and the felt's plane at z 9 with x 6, inside it. The ray of
    // distance 8 stops before z 9, and the last one runs away from both objects.
    const Case cases[] = {
        { "onto the card: its body's object", Ray(Vector3f(0.2f, 0.2f, 0), Vector3f(0, 0, 1)), 100.0f, card },
        { "beside the card: the felt", Ray(Vector3f(3, 0, 0), Vector3f(0, 0, 1)), 100.0f, felt },
        { "a slanted ray crossing the card's plane beside it", Ray(Vector3f(-3, 0, 0), Vector3f(1, 0, 1)), 100.0f, felt },
        { "too short to reach the felt", Ray(Vector3f(3, 0, 0), Vector3f(0, 0, 1)), 8.0f, nullptr },
        { "looking out of the screen", Ray(Vector3f(0, 0, 0), Vector3f(0, 0, -1)), 100.0f, nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptRef<ScriptObject> hit = Adopt(raycast(Managed(&camera), &c.ray, c.distance, -1));
        EXPECT_EQ(c.hit != nullptr ? Managed(c.hit) : nullptr, hit.Get());
    }
}

// A script renders a camera on its own: with its renderers' shaders, or with a replacement shader
// (an empty tag takes the replacement's first subshader for every object); a missing replacement
// raises before anything is drawn.
TEST(CameraBindings, AScriptRendersTheCameraWithItsOwnOrAReplacementShader)
{
    BindingsScope host;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    auto render = Resolve<void(ScriptObject*)>("OrvexEngine.Camera::Render()");
    auto renderWithShader = Resolve<void(ScriptObject*, ScriptObject*, ScriptString*)>("OrvexEngine.Camera::RenderWithShader(OrvexEngine.Shader,System.String)");
    // Each shader has one pass with a name of its own, so the name of an applied pass tells which
    // shader drew.
    Shader* own = scene.shaders.MakeShader(shadertest::ShaderWith("Own", { { renderlooptest::NamedPass("own-pass", nullptr) } }));
    Shader* replacement = scene.shaders.MakeShader(shadertest::ShaderWith("Replacement", { { renderlooptest::NamedPass("replaced-pass", nullptr) } }));
    // The only material uses the first shader. The replacement belongs to no renderer, so its pass
    // can be applied only through the argument of RenderWithShader.
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(own) });
    ScriptObject* camera = Managed(scene.camera);

    render(camera);
    EXPECT_TRUE(device.Applied("own-pass"));
    EXPECT_FALSE(device.Applied("replaced-pass"));

    // The list of applied passes grows from render to render. Without clearing it, the first
    // render's pass would still be found after the second.
    device.applied.clear();
    ScriptRef<ScriptString> tag = NewScriptingString("");
    renderWithShader(camera, Managed(replacement), tag.Get());
    EXPECT_TRUE(device.Applied("replaced-pass"));
    EXPECT_FALSE(device.Applied("own-pass"));

    device.applied.clear();
    // The camera is valid here, so the exception comes from the shader argument, which the binding
    // resolves before it starts the render.
    const Raised raised = Catch([&] { renderWithShader(camera, nullptr, tag.Get()); });
    EXPECT_EQ("System.NullReferenceException", raised.className);
    EXPECT_TRUE(device.applied.empty());
}

// A script reads the size of the camera's pixel rectangle as its viewport rounds it: the far
// edges and the corner rounded, not the fractional size cut down.
TEST(CameraBindings, ThePixelSizeIsTheRoundedPixelRectanglesSize)
{
    BindingsScope host;
    renderlooptest::Scene scene; // a 64 x 64 screen
    auto width = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Camera::get_pixelWidth()");
    auto height = Resolve<int32_t(ScriptObject*)>("OrvexEngine.Camera::get_pixelHeight()");
    // The first case separates the ways of rounding: cutting 19.2 x 25.6 down gives 19 x 25 and
    // rounding the size alone gives 19 x 26, while the rounded edges give 20 x 26. The second
    // shows that a half goes up, 32.5 to 33, and not to the nearest even number.
    struct Case
    {
        Rectf viewport;
        int32_t width, height;
    };
    // (6.4, 6.4, 19.2, 25.6) rounds to x 6 .. 26 and y 6 .. 32; (0, 0, 32.5, 31.5) to 33 x 32.
    const Case cases[] = {
        { Rectf(0.1f, 0.1f, 0.3f, 0.4f), 20, 26 },
        { Rectf(0.0f, 0.0f, 32.5f / 64.0f, 31.5f / 64.0f), 33, 32 },
        { Rectf(0.0f, 0.0f, 1.0f, 1.0f), 64, 64 },
    };
    ScriptObject* camera = Managed(scene.camera);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        // The viewport is a fraction of the screen, so each value is multiplied by 64 before the
        // binding rounds it.
        scene.camera->SetNormalizedViewportRect(c.viewport);
        EXPECT_EQ(width(camera), c.width);
        EXPECT_EQ(height(camera), c.height);
    }
}

// A script renders the camera into the faces of a cube render texture it names; a flat render
// texture, or none, is refused with the reason and nothing drawn.
TEST(CameraBindings, AScriptRendersTheCameraIntoACubemapsFaces)
{
    BindingsScope host;
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    auto renderToCubemap = Resolve<int32_t(ScriptObject*, ScriptObject*, int32_t)>("OrvexEngine.Camera::RenderToCubemap(OrvexEngine.Texture,System.Int32)");
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
    // Both targets are 16 x 16 and differ only in their dimension, so that alone decides between
    // acceptance and refusal.
    auto makeTarget = [](int32_t dimension) {
        RenderTexture* texture = Object::Produce<RenderTexture>();
        texture->SetWidth(16);
        texture->SetHeight(16);
        texture->SetDimension(dimension);
        return texture;
    };
    RenderTexture* cube = makeTarget(kTexDimCube);
    RenderTexture* flat = makeTarget(kTexDim2D);
    ScriptObject* camera = Managed(scene.camera);

    EXPECT_EQ(renderToCubemap(camera, Managed(cube), 1 << 4), 1); // +Z: the mesh ahead
    EXPECT_TRUE(device.Applied("unlit"));

    // Cleared once for both refusals below, and checked after the second, so a pass applied by
    // either of them would show.
    device.applied.clear();
    {
        LogCapture log;
        // The mask 0x3F sets bits 0 to 5, one for each face, so the refusal cannot be put down to
        // an empty mask.
        EXPECT_EQ(renderToCubemap(camera, Managed(flat), 0x3F), 0);
        EXPECT_TRUE(log.Contains("Render texture must be a cubemap"));
    }
    {
        // A capture of its own keeps the message of the previous refusal from satisfying this
        // check.
        LogCapture log;
        // Unlike the missing shader of RenderWithShader, a null target raises nothing. The binding
        // takes it as optional, and the script gets false and a logged reason.
        EXPECT_EQ(renderToCubemap(camera, nullptr, 0x3F), 0);
        EXPECT_TRUE(log.Contains("A valid Cubemap texture or render texture must be provided"));
    }
    EXPECT_TRUE(device.applied.empty());
    DestroyObjectHighLevel(flat, true);
    DestroyObjectHighLevel(cube, true);
}
