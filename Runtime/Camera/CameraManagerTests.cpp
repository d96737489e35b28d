/*
 * Runs the camera manager through gtest cases and reads the outcome from the manager's lists, from
 * stacks built out of them, or from test devices that record calls. In the render cases a camera
 * gets a background whose red value marks it, and ClearRecordingDevice notes the red of the
 * clears, so the recorded list tells which cameras drew and in what order. The reds are binary
 * fractions such as 0.25, so comparing floats exactly works. The graphics caps, manager slots,
 * script invokers and the VR device are process-wide: a case that changes them has to put them
 * back, or the cases after it run under its settings.
 */
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Camera/CameraModuleSeams.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Camera/CameraScriptCallbacks.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/TestVRDevice.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Meshes/Renderers/ScriptableRenderContext.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cameratest;

// The camera classes are registered for the test program by CameraTests.cpp.

namespace cameramanagertests
{
// The manager's lists and stacks hold instance IDs, not pointers, so an expected order is written
// as camera addresses and turned into IDs in the order given. The pointers are dereferenced
// unchecked: each must be a live camera.
std::vector<int32_t> IDs(std::initializer_list<const Camera*> cameras)
{
    std::vector<int32_t> ids;
    for (const Camera* camera : cameras)
        ids.push_back(camera->GetInstanceID());
    return ids;
}
} // namespace cameramanagertests

using namespace cameramanagertests;

// The camera manager lives from the classes' initialise to their clean-up: the cameras it listed
// when the engine's classes cleaned up are not listed by the manager of the next start, which
// begins with empty lists and takes the cameras enabled after it.
TEST(CameraManagerDeathTest, TheClassesCleanUpTakesTheManagerAndTheNextStartMakesAnEmptyOne)
{
    // The threadsafe style starts the test program again for the child process instead of only
    // forking at the statement, so the child does not begin with the half-copied state of a
    // process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Cleaning up the object model would pull the classes out from under the other cases, so it
    // happens in a child process. Variables set there are lost to the parent, so the counts travel
    // through stderr and are matched by the pattern: 2 for one on-screen and one off-screen
    // camera, 0 after the new start, 1 once a surviving camera is switched off and on. std::exit
    // ends the child without unwinding, so the destructor of the CameraObjects does not run on the
    // restarted model.
    EXPECT_EXIT(
        {
            CameraObjects objects;
            Camera& listed = objects.Make(0);
            Camera& offscreen = objects.Make(1);
            RenderTexture* target = Object::Produce<RenderTexture>();
            target->SetWidth(8);
            target->SetHeight(4);
            offscreen.SetTargetTexture(target);
            const int32_t before = GetCameraManager().GetAllCamerasCount();
            {
                LogCapture quiet;
                CleanupObjectModel();
                InitializeObjectModel();
            }
            const int32_t afterStart = GetCameraManager().GetAllCamerasCount();
            listed.SetEnabled(false);
            listed.SetEnabled(true);
            const std::vector<int32_t>& onscreen = GetCameraManager().GetOnscreenCameras();
            std::fprintf(stderr, "[before %d][after the start %d][enabled again %d, listed %d]", before, afterStart, GetCameraManager().GetAllCamerasCount(),
                         int(onscreen.size() == 1 && onscreen[0] == listed.GetInstanceID()));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\[before 2\\]\\[after the start 0\\]\\[enabled again 1, listed 1\\]");
}

// Equal depths are ordered by when each camera joined the list, so the two cameras of depth 0
// stand in the order they were made, before the one of depth 1.
TEST(CameraManager, CamerasKeepDepthOrderAndTheOrderOfAdding)
{
    CameraObjects objects;
    Camera& b = objects.Make(0);
    Camera& a = objects.Make(0);
    Camera& c = objects.Make(1);
    CameraManager& manager = GetCameraManager();
    EXPECT_EQ(manager.GetOnscreenCameras(), IDs({ &b, &a, &c }));
    // Switching a camera off takes it out of the list and switching it on adds it anew, behind the
    // cameras of equal depth: from b, a, c the list becomes a, c and then a, b, c.
    b.SetEnabled(false);
    b.SetEnabled(true);
    EXPECT_EQ(manager.GetOnscreenCameras(), IDs({ &a, &b, &c }));
    // A new depth moves an enabled camera at once, with no need to switch it off and on: -5 is
    // below both zeros, so it goes to the front while the other two keep their order.
    c.SetDepth(-5);
    EXPECT_EQ(manager.GetOnscreenCameras(), IDs({ &c, &a, &b }));
    // Deactivating the game object has to take the camera out just as disabling does, although the
    // camera's own enabled flag is not touched here.
    a.GetGameObjectPtr()->SetActive(false);
    EXPECT_EQ(manager.GetOnscreenCameras(), IDs({ &c, &b }));
}

TEST(CameraManager, OnlyConsecutiveCamerasOfOnePlaceShareAStack)
{
    CameraObjects objects;
    Camera& first = objects.Make(0);
    Camera& second = objects.Make(1);
    Camera& third = objects.Make(2);
    Camera& fourth = objects.Make(3);
    // The half-width viewport is the only difference between the four keys. It breaks the run
    // twice: the third camera differs from the second, and the fourth differs from the third.
    third.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    // The fourth matches the first two again, but a stack only holds consecutive cameras.
    std::vector<CameraStack> stacks;
    BuildCameraStacks(GetCameraManager().GetOnscreenCameras(), stacks);
    ASSERT_EQ(stacks.size(), 3u);
    EXPECT_EQ(stacks[0].cameras, IDs({ &first, &second }));
    EXPECT_EQ(stacks[1].cameras, IDs({ &third }));
    EXPECT_EQ(stacks[2].cameras, IDs({ &fourth }));
    // A disabled camera is in no stack: its neighbours meet.
    third.SetEnabled(false);
    // The vector still holds the three stacks of the build before, so this also checks that a
    // build replaces what it is given: one stack must come out, not four.
    BuildCameraStacks(GetCameraManager().GetOnscreenCameras(), stacks);
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_EQ(stacks[0].cameras, IDs({ &first, &second, &fourth }));
}

TEST(CameraManager, ADeferredStackNeverGetsMSAA)
{
    CameraObjects objects;
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // The caps are one global object, so the whole of it is copied here and written back at the
    // end rather than the changed fields one by one.
    const GraphicsCaps saved = caps;
    caps.hasRenderingPath3 = true;
    caps.renderTextureSampleMask[0][7] = 1u << 4;
    QualitySettings* quality = Object::Produce<QualitySettings>();
    QualitySetting level;
    level.antiAliasing = 4;
    quality->m_QualitySettings.push_back(level);
    // The sample count asked for comes from the quality settings in this slot. One level with an
    // antiAliasing of 4 is enough for GetCameraMSAASamples to give 4 below.
    SetGameManager(kQualitySettingsSlot, quality);
    Camera& forward = objects.Make(0);
    Camera& deferred = objects.Make(1);
    // A viewport of its own gives the deferred camera a stack of its own. With equal viewports
    // both cameras would share one stack, and the two flags could not be checked apart.
    deferred.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    deferred.SetRenderingPath(kRenderPathDeferred);
    // Checked before the stacks are built: with four samples really on offer, the missing msaa
    // flag of the second stack can only come from its deferred camera and not from caps or a
    // quality level without multisampling.
    EXPECT_EQ(GetCameraMSAASamples(), 4);
    std::vector<CameraStack> stacks;
    BuildCameraStacks(GetCameraManager().GetOnscreenCameras(), stacks);
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_EQ(stacks[0].cameras, IDs({ &forward }));
    EXPECT_TRUE(stacks[0].msaa);
    EXPECT_TRUE(stacks[1].deferred);
    EXPECT_FALSE(stacks[1].msaa);
    // Built again into the same list (as the manager keeps it between frames), a stack reused
    // keeps its cameras' room but none of the flags of the frame before.
    deferred.SetRenderingPath(kRenderPathForward);
    BuildCameraStacks(GetCameraManager().GetOnscreenCameras(), stacks);
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_EQ(stacks[1].cameras, IDs({ &deferred }));
    EXPECT_FALSE(stacks[1].deferred);
    EXPECT_TRUE(stacks[1].msaa);
    // The slot is emptied before the object is destroyed, so that at no moment does a lookup
    // through the slot reach a destroyed quality settings object.
    SetGameManager(kQualitySettingsSlot, nullptr);
    Object::DestroyAndFree(quality);
    caps = saved;
}

// A render started from a camera's callback builds stacks of its own: the outer render, which
// walks the stacks the manager keeps between frames, still renders each of its cameras once.
TEST(CameraManager, ARenderStartedWithinARenderLeavesTheOuterStacksWhole)
{
    CameraObjects objects;
    ClearRecordingDevice device;
    Camera& first = objects.Make(0);
    first.SetBackgroundColor(ColorRGBA(0.25f, 0, 0, 1));
    Camera& second = objects.Make(1);
    second.SetBackgroundColor(ColorRGBA(0.75f, 0, 0, 1));
    second.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1)); // a stack of its own
    // Its callback is handed to the outer render only, and it starts further renders while the
    // outer one is halfway through the stacks the manager keeps. If a nested render built into
    // those same stacks, the outer walk would go on over changed contents and the second camera
    // could be lost or drawn twice.
    struct Nested
    {
        int calls = 0;
        static void Call(Camera&, void* self)
        {
            // Twice on purpose: the first nested render ends the outer one's rendering state.
            Nested& nested = *static_cast<Nested*>(self);
            if (nested.calls++ == 0)
            {
                // These renders pass no callback, so they do not come back into Call. The count
                // therefore covers the outer render's two cameras alone and ends at 2.
                GetCameraManager().RenderCameras(0);
                GetCameraManager().RenderCameras(0);
            }
        }
    } nested;
    GetCameraManager().RenderCameras(0, &Nested::Call, &nested);
    // The outer first camera, the two nested renders of both, then the outer second camera.
    EXPECT_EQ(device.reds, (std::vector<float>{ 0.25f, 0.25f, 0.75f, 0.25f, 0.75f, 0.75f }));
    EXPECT_EQ(nested.calls, 2);
}

TEST(CameraManager, ACameraEnabledDuringARenderRendersFromTheNextFrame)
{
    CameraObjects objects;
    ClearRecordingDevice device;
    Camera& first = objects.Make(0);
    first.SetBackgroundColor(ColorRGBA(0.25f, 0, 0, 1));
    Camera& late = objects.MakeDisabled(1);
    late.SetBackgroundColor(ColorRGBA(0.75f, 0, 0, 1));
    // Its callback switches the other camera on while the manager is rendering, so the addition
    // has to wait among the pending changes.
    struct Enabler
    {
        Camera* camera;
        static void Call(Camera&, void* self) { static_cast<Enabler*>(self)->camera->SetEnabled(true); }
    } enabler{ &late };
    CameraManager& manager = GetCameraManager();
    manager.RenderCameras(0, &Enabler::Call, &enabler);
    EXPECT_EQ(device.reds, (std::vector<float>{ 0.25f }));
    // The waiting addition is applied before RenderCameras returns: the list already holds both
    // cameras although the frame drew only 0.25. The next render then draws 0.25 and 0.75 with
    // nothing else done in between.
    EXPECT_EQ(manager.GetOnscreenCameras(), IDs({ &first, &late }));
    device.reds.clear();
    manager.RenderCameras(0);
    EXPECT_EQ(device.reds, (std::vector<float>{ 0.25f, 0.75f }));

    // Removed during a render: the list keeps it until the render ends, the render skips it.
    struct Disabler
    {
        static void Call(Camera& camera, void*)
        {
            // Only the callback of the depth 0 camera acts, so the other camera is switched off
            // before its turn. The loop walks the manager's own list while it disables cameras;
            // that is valid only because a removal during a render is held back and the vector
            // does not change under the loop.
            if (camera.GetDepth() == 0)
                for (int32_t id : GetCameraManager().GetOnscreenCameras())
                    if (Camera* other = dynamic_pptr_cast<Camera>(Object::IDToPointer(id)); other != &camera)
                        other->SetEnabled(false);
        }
    };
    device.reds.clear();
    manager.RenderCameras(0, &Disabler::Call, nullptr);
    EXPECT_EQ(device.reds, (std::vector<float>{ 0.25f }));
    EXPECT_EQ(manager.GetOnscreenCameras(), IDs({ &first }));
}

TEST(CameraManager, CamerasThatCannotRenderOrShowElsewhereAreSkipped)
{
    CameraObjects objects;
    ClearRecordingDevice device;
    Camera& shown = objects.Make(0);
    shown.SetBackgroundColor(ColorRGBA(0.5f, 0, 0, 1));
    // A viewport of zero width leaves nothing to draw into, so this camera is passed over although
    // it is enabled and on the display being rendered.
    objects.Make(1).SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
    // This one could render, but it shows on display 1 while the call below asks for display 0. Of
    // three enabled cameras one clear remains.
    objects.Make(2).SetTargetDisplay(1);
    GetCameraManager().RenderCameras(0);
    EXPECT_EQ(device.reds, (std::vector<float>{ 0.5f }));
}

TEST(CameraManager, CamerasWithATargetTextureRenderOffscreen)
{
    CameraObjects objects;
    ClearRecordingDevice device;
    Camera& onscreen = objects.Make(0);
    Camera& offscreen = objects.Make(0);
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->SetWidth(8);
    texture->SetHeight(4);
    // Setting a target texture moves an enabled camera from the on-screen list to the off-screen
    // one straight away. Both cameras have depth 0, so the move cannot be mistaken for a change of
    // order.
    offscreen.SetTargetTexture(texture);
    offscreen.SetBackgroundColor(ColorRGBA(0.125f, 0, 0, 1));
    CameraManager& manager = GetCameraManager();
    EXPECT_EQ(manager.GetOnscreenCameras(), IDs({ &onscreen }));
    EXPECT_EQ(manager.GetOffscreenCameras(), IDs({ &offscreen }));
    // The target's size sizes the camera.
    EXPECT_EQ(offscreen.GetPixelRect().width, static_cast<float>(texture->GetGLWidth()));
    manager.RenderOffscreenCameras();
    // Exactly one clear: the off-screen step must leave the on-screen camera alone, whose clear
    // would show up as a second value.
    EXPECT_EQ(device.reds, (std::vector<float>{ 0.125f }));
    {
        // Its texture destroyed, the camera falls back to the screen and says why.
        LogCapture log;
        DestroyObjectHighLevel(texture, true);
        EXPECT_TRUE(log.Contains("Releasing render texture that is set as Camera.targetTexture!"));
    }
    EXPECT_EQ(offscreen.GetTargetTexture(), nullptr);
    // The fallback adds the camera to the on-screen list anew, so at equal depth it lands behind
    // the camera that was there all along.
    EXPECT_EQ(manager.GetOnscreenCameras(), IDs({ &onscreen, &offscreen }));
    EXPECT_TRUE(manager.GetOffscreenCameras().empty());
}

namespace cameramanagertests
{
// Records the colour surface each clear lands on.
class ClearTargetDevice : public ClearRecordingDevice
{
public:
    // Runs the base class first, which notes the red, and then the surface, so reds and targets
    // grow together and the same index means the same clear. The surface has to be read at the
    // moment of the clear, because the active target changes when another camera's target is
    // activated.
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        ClearRecordingDevice::Clear(flags, color, depth, stencil);
        targets.push_back(GetActiveColorTarget(0));
    }
    std::vector<RenderSurfaceBase*> targets;
};
} // namespace cameramanagertests

// A target texture's surfaces are the camera's target buffers; released, they leave the camera
// while the texture stays its target, and the next frame draws into the surfaces the texture
// made again.
TEST(CameraManager, ATargetTexturesSurfacesComeAndGoWithItAndTheNextFrameDrawsIntoTheNewOnes)
{
    CameraObjects objects;
    cameramanagertests::ClearTargetDevice device;
    Camera& offscreen = objects.Make(0);
    offscreen.SetClearFlags(kCameraClearSolidColor);
    offscreen.SetBackgroundColor(ColorRGBA(0.125f, 0, 0, 1));
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->SetWidth(8);
    texture->SetHeight(4);
    texture->SetDepthFormat(DepthFormatFromBits(24));
    // Created before it becomes the target, so its surfaces exist when the camera takes them over.
    // The next test case sets the target on a texture without surfaces and finds a null buffer
    // stored instead.
    ASSERT_TRUE(texture->Create());
    offscreen.SetTargetTexture(texture);
    ASSERT_NE(texture->GetColorSurface(), nullptr);
    ASSERT_NE(texture->GetDepthSurface(), nullptr);
    EXPECT_EQ(offscreen.GetTargetColorBuffer(0), texture->GetColorSurface());
    EXPECT_EQ(offscreen.GetTargetColorBufferCount(), 1);
    EXPECT_EQ(offscreen.GetTargetDepthBuffer(), texture->GetDepthSurface());
    EXPECT_EQ(offscreen.GetTargetBufferOwner(0), texture);
    EXPECT_EQ(offscreen.GetTargetTexture(), texture);
    // The buffers are filled in, yet they do not count as explicit ones: they follow from the
    // target texture. Only SetTargetBuffers makes a camera render into explicit buffers.
    EXPECT_FALSE(offscreen.GetRendersIntoExplicitTargetBuffers());
    CameraManager& manager = GetCameraManager();
    EXPECT_EQ(manager.GetOffscreenCameras(), IDs({ &offscreen }));
    {
        // Its own texture's surfaces going is no error: the texture is still the target.
        LogCapture log;
        // Release gives up the surfaces while the texture object lives on. The camera must drop
        // its pointers to them, yet keep the texture as its target and stay in the off-screen
        // list; destroying the texture, as in the case before, ends all of that.
        texture->Release();
        EXPECT_FALSE(log.Contains("Releasing render texture"));
    }
    EXPECT_EQ(offscreen.GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(offscreen.GetTargetDepthBuffer(), nullptr);
    EXPECT_EQ(offscreen.GetTargetTexture(), texture);
    EXPECT_EQ(manager.GetOffscreenCameras(), IDs({ &offscreen }));
    // The texture makes surfaces again without the camera being told, so the render has to take
    // them from the texture at draw time. The buffers the camera stored were cleared by the
    // release and would give it nothing to draw into.
    ASSERT_TRUE(texture->Create());
    manager.RenderOffscreenCameras();
    // An ASSERT because the next line reads the first recorded target, which exists only if a
    // clear was recorded.
    ASSERT_EQ(device.reds, (std::vector<float>{ 0.125f }));
    EXPECT_EQ(device.targets[0], texture->GetColorSurface());
    // The render may leave the texture as the active one, so it is deactivated before it is
    // destroyed.
    RenderTexture::SetActive(nullptr);
    DestroyObjectHighLevel(texture, true);
}

// Two cameras on one texture share a stack whether each was pointed at it before the texture
// was created or after: the stack reads the surfaces the texture has now.
TEST(CameraManager, CamerasOnOneTextureShareAStackWhicheverWasSetBeforeTheTextureWasCreated)
{
    CameraObjects objects;
    cameramanagertests::ClearTargetDevice device;
    Camera& early = objects.Make(0);
    Camera& late = objects.Make(1);
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->SetWidth(8);
    texture->SetHeight(4);
    texture->SetDepthFormat(DepthFormatFromBits(24));
    // No surface exists yet, so this camera stores a null buffer, while the one set after Create
    // stores the real surface. Two cameras with the same target now hold different buffers.
    early.SetTargetTexture(texture);
    ASSERT_TRUE(texture->Create());
    late.SetTargetTexture(texture);
    // What each camera stores stays as it was when its target was set.
    EXPECT_EQ(early.GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(late.GetTargetColorBuffer(0), texture->GetColorSurface());
    for (const Camera* camera : { &early, &late })
    {
        // FromCamera has to look at the texture's present surfaces. Were it to copy what the
        // cameras store, the first key would hold null and the second a surface; the keys would
        // differ and the cameras would split into two stacks instead of one.
        const CameraStackKey key = CameraStackKey::FromCamera(*camera);
        EXPECT_EQ(key.colorSurfaces[0], texture->GetColorSurface());
        EXPECT_EQ(key.depthSurface, texture->GetDepthSurface());
        EXPECT_EQ(key.nonBackBufferColorCount, 1);
    }
    std::vector<CameraStack> stacks;
    BuildCameraStacks(GetCameraManager().GetOffscreenCameras(), stacks);
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_EQ(stacks[0].cameras, IDs({ &early, &late }));
    DestroyObjectHighLevel(texture, true);
}

// Bare buffers of a texture that is released: the camera falls back to the screen (the buffers
// alone keep it among the on-screen cameras all along) and says why.
TEST(CameraManager, ReleasingATextureWhoseSurfacesAreACamerasBuffersSendsItToTheScreen)
{
    CameraObjects objects;
    ClearRecordingDevice device;
    Camera& camera = objects.Make(0);
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->SetWidth(8);
    texture->SetHeight(4);
    ASSERT_TRUE(texture->Create());
    RenderSurfaceBase* const colours[1] = { texture->GetColorSurface() };
    Texture* const owners[1] = { texture };
    // One colour buffer, no depth buffer, and the owning texture given next to the surface.
    // GetTargetTexture stays null, which is why the camera remains among the on-screen cameras
    // while it draws into a texture's surface.
    camera.SetTargetBuffers(colours, 1, nullptr, owners);
    CameraManager& manager = GetCameraManager();
    EXPECT_EQ(camera.GetTargetColorBuffer(0), texture->GetColorSurface());
    EXPECT_EQ(camera.GetTargetBufferOwner(0), texture);
    EXPECT_EQ(camera.GetTargetTexture(), nullptr);
    EXPECT_TRUE(camera.GetRendersIntoExplicitTargetBuffers());
    {
        LogCapture log;
        texture->Release();
        // Counted rather than just looked for: the camera drops the buffer on the first notice, so
        // the message must come once and not again for the same release.
        EXPECT_EQ(log.Count("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!"), 1u);
    }
    // After the release nothing of the buffers may remain. A surface pointer left in the camera
    // would outlive the surface, and a flag left set would send the next frame to it.
    EXPECT_EQ(camera.GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(camera.GetTargetBufferOwner(0), nullptr);
    EXPECT_FALSE(camera.GetRendersIntoExplicitTargetBuffers());
    EXPECT_EQ(manager.GetOnscreenCameras(), IDs({ &camera }));
    EXPECT_TRUE(manager.GetOffscreenCameras().empty());
    DestroyObjectHighLevel(texture, true);
}

namespace cameramanagertests
{
// A plain function, so the same pointer can be given to Register and later to Unregister.
void PaintRed(Camera& camera) { camera.SetBackgroundColor(ColorRGBA(0.25f, 0, 0, 1)); }
} // namespace cameramanagertests

// What hooks into the start of each camera's render can still change how it draws: here its
// clear colour.
TEST(CameraManager, TheBeforeRenderHooksSeeEachCameraBeforeItClears)
{
    CameraObjects objects;
    ClearRecordingDevice device;
    Camera& camera = objects.Make(0);
    camera.SetClearFlags(kCameraClearSolidColor);
    camera.SetBackgroundColor(ColorRGBA(0.5f, 0, 0, 1));
    GetGlobalCallbacks().cameraWillRender.Register(&PaintRed);
    GetCameraManager().RenderCameras(0);
    // Unregistered before the checks, because a failing ASSERT returns from the test at once and
    // the hook would go on repainting the cameras of later cases.
    GetGlobalCallbacks().cameraWillRender.Unregister(&PaintRed);
    ASSERT_FALSE(device.reds.empty());
    // The camera was set to 0.5 and the hook changes it to 0.25. A first clear of 0.25 shows that
    // the hook ran before the clear and that the colour is read after it.
    EXPECT_EQ(device.reds.front(), 0.25f);
}

TEST(CameraManager, ADestroyedCameraGivesBackTheDeviceMemoryOfItsTarget)
{
    CameraObjects objects;
    ClearRecordingDevice device;
    Camera& camera = objects.Make(0);
    RenderTexture* texture = Object::Produce<RenderTexture>();
    texture->SetWidth(8);
    texture->SetHeight(4);
    camera.SetTargetTexture(texture);
    // Created after it became the target, so the camera holds none of its surfaces. Destroying the
    // camera must release them all the same, going by the target texture and not by the stored
    // buffers.
    ASSERT_TRUE(texture->Create());
    DestroyObjectHighLevel(&camera, true);
    // The texture itself stays, without its surfaces until it is used again.
    EXPECT_FALSE(texture->IsCreated());
    DestroyObjectHighLevel(texture, true);
}

TEST(CameraManager, GetAllCamerasNeedsRoomForEveryCamera)
{
    CameraObjects objects;
    Camera& a = objects.Make(0);
    Camera& b = objects.Make(1);
    CameraManager& manager = GetCameraManager();
    ASSERT_EQ(manager.GetAllCamerasCount(), 2);
    Camera* out[2] = {};
    // Starts at -1 so that the 0 expected after the failing call proves the manager wrote it. With
    // two cameras a capacity of 1 must be refused outright rather than filled with the first
    // camera.
    int32_t written = -1;
    EXPECT_FALSE(manager.GetAllCameras(out, 1, written));
    EXPECT_EQ(written, 0);
    EXPECT_EQ(std::string(kAllCamerasArrayTooSmall),
              "Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.");
    ASSERT_TRUE(manager.GetAllCameras(out, 2, written));
    EXPECT_EQ(written, 2);
    EXPECT_EQ(out[0], &a);
    EXPECT_EQ(out[1], &b);
}

TEST(CameraManager, TargetModesRenderStraightIntoTheTargetUnlessAsked)
{
    struct Case
    {
        const char* name;
        bool stereo, targetTexture, needsIntermediate, hdr, deferred, msaa, firstStack, eyeTakesMSAA;
        float viewportWidth;
        int32_t expected;
    };
    // Without stereo, the rows go straight to the back buffer or the target texture until HDR, a
    // deferred camera or a forced intermediate gets in the way. A stereo stack draws into the eye
    // textures only as the first stack and over the full width: half a viewport, or a later stack,
    // means eye intermediates. The multisampled row gets the MSAA intermediates because it is the
    // row whose device does not resolve by itself.
    const Case cases[] = {
        { "plain", false, false, false, false, false, false, true, true, 1.0f, kCameraTargetBackBuffer },
        { "hdr", false, false, false, true, false, false, true, true, 1.0f, kCameraTargetIntermediate },
        { "forced", false, false, true, false, false, false, true, true, 1.0f, kCameraTargetIntermediate },
        { "deferred", false, false, false, false, true, false, true, true, 1.0f, kCameraTargetIntermediate },
        { "texture", false, true, false, false, false, false, true, true, 1.0f, kCameraTargetTexture },
        { "texture hdr", false, true, false, true, false, false, true, true, 1.0f, kCameraTargetIntermediate },
        { "stereo", true, false, false, false, false, false, true, true, 1.0f, kCameraTargetStereoEyeTextures },
        { "stereo msaa", true, false, false, false, false, true, true, false, 1.0f, kCameraTargetStereoIntermediateMSAA },
        { "stereo later stack", true, false, false, false, false, false, false, true, 1.0f, kCameraTargetStereoIntermediate },
        { "stereo part viewport", true, false, false, false, false, false, true, true, 0.5f, kCameraTargetStereoIntermediate },
    };
    gfxtest::ScopedTestVRDevice vr;
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const GraphicsCaps savedCaps = caps;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With 2D eye textures the flag set on the next line is the one that decides, so the array
        // flag can keep whatever value it has.
        vr.device.eyeTextureKind = kTexDim2D;
        caps.hasMultiSampleAutoResolve = c.eyeTakesMSAA;
        CameraStackRenderingState state;
        state.key.viewport = Rectf(0, 0, c.viewportWidth, 1);
        state.key.stereo = c.stereo;
        state.key.targetTexture = c.targetTexture ? 1234 : 0;
        state.needsIntermediate = c.needsIntermediate;
        state.hdr = c.hdr;
        state.deferred = c.deferred;
        state.msaa = c.msaa;
        state.firstStack = c.firstStack;
        state.targetMode = CalculateCameraTargetMode(state);
        EXPECT_EQ(state.targetMode, c.expected);
        // No intermediate texture can be made: a stack off the screen still draws to the screen.
        if (!c.stereo && !c.targetTexture)
        {
            EXPECT_EQ(GetStackTargetTexture(state), nullptr);
        }
    }
    caps = savedCaps;
}

// A multisampled stereo stack renders straight into the headset's eye textures only where the
// device resolves multisampled textures of their kind by itself (2D textures, 2D arrays); else
// into multisampled intermediates that the stack resolves into them.
TEST(CameraManager, AMultisampledStereoStackUsesIntermediatesWhereTheEyeTexturesCannotResolve)
{
    struct Case
    {
        const char* name;
        int32_t eyeKind;
        bool resolve2D, resolveArray;
        int32_t expected;
    };
    // Each eye kind appears twice with the two resolve flags swapped, and never with both set.
    // Code that looked at the wrong flag, or at either of them, would therefore get at least one
    // row wrong.
    const Case cases[] = {
        { "2D eyes, the device resolves 2D", kTexDim2D, true, false, kCameraTargetStereoEyeTextures },
        { "2D eyes, the device resolves arrays only", kTexDim2D, false, true, kCameraTargetStereoIntermediateMSAA },
        { "array eyes, the device resolves arrays", kTexDim2DArray, false, true, kCameraTargetStereoEyeTextures },
        { "array eyes, the device resolves 2D only", kTexDim2DArray, true, false, kCameraTargetStereoIntermediateMSAA },
    };
    gfxtest::ScopedTestVRDevice vr;
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const GraphicsCaps savedCaps = caps;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        vr.device.eyeTextureKind = c.eyeKind;
        caps.hasMultiSampleAutoResolve = c.resolve2D;
        caps.hasMultiSampleAutoResolve2DArray = c.resolveArray;
        CameraStackRenderingState state;
        state.key.viewport = Rectf(0, 0, 1, 1);
        state.key.stereo = true;
        // Together with the full viewport and the first-stack mark this leaves the device's
        // resolve flag as the only thing that varies. A later stack or a part viewport would end
        // in other intermediates whatever the device can do.
        state.msaa = true;
        state.firstStack = true;
        EXPECT_EQ(CalculateCameraTargetMode(state), c.expected);
    }
    caps = savedCaps;
}

// The multisampled eye intermediates are drawn upside down unless the device lacks the top-left
// texture origin and the eye textures are upright: the pool's texture carries the flag as asked.
TEST(CameraManager, MultisampledEyeIntermediatesFollowTheEyeTexturesOrientation)
{
    struct Case
    {
        const char* name;
        bool topLeftOrigin;
        bool eyeUpsideDown;
        bool expectedUpsideDown;
    };
    // The expected flag is the OR of the two inputs, so a single row, bottom-left origin with
    // upright eyes, expects it to be off.
    const Case cases[] = {
        { "top-left origin, upright eyes", true, false, true },
        { "top-left origin, upside-down eyes", true, true, true },
        { "bottom-left origin, upright eyes", false, false, false },
        { "bottom-left origin, upside-down eyes", false, true, true },
    };
    CameraObjects objects;
    ClearRecordingDevice device;
    gfxtest::ScopedTestVRDevice vr;
    vr.device.eyeWidth = vr.device.eyeHeight = 16;
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool savedOrigin = caps.usesOpenGLTextureCoords;
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.usesOpenGLTextureCoords = c.topLeftOrigin;
        // The two flag words differ in bit 0x80 alone, which is how the device tells that its eye
        // textures are upside down. The remaining bit is the same in every row, so it cannot be
        // what changes the result.
        vr.device.eyeTextureFlags = c.eyeUpsideDown ? 0x82u : 0x02u;
        CameraStackRenderingState state;
        state.key.viewport = Rectf(0, 0, 1, 1);
        state.key.stereo = 1;
        // The mode is set directly instead of being worked out, so the case depends neither on the
        // msaa flag nor on the device's resolve flags. GetStackTargetTexture then takes the eye
        // intermediates from the pool.
        state.targetMode = kCameraTargetStereoIntermediateMSAA;
        const RenderTexture* texture = dynamic_pptr_cast<RenderTexture>(GetStackTargetTexture(state));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ((texture->GetFlags() & RenderTexture::kFlagRenderUpsideDown) != 0, c.expectedUpsideDown);
        // Release hands the textures back to the pool, and ReleaseAll then empties it. Without the
        // second step a texture made for one orientation would still lie in the pool when the next
        // row asks for its own.
        state.Release();
        pool.ReleaseAll();
    }
    caps.usesOpenGLTextureCoords = savedOrigin;
}

TEST(CameraManager, StereoCamerasRenderEachEyeAndTheDeviceHearsOfThem)
{
    CameraObjects objects;
    ClearRecordingDevice device;
    gfxtest::ScopedTestVRDevice vr;
    Camera& camera = objects.Make(0);
    camera.SetBackgroundColor(ColorRGBA(0.5f, 0, 0, 1));
    GetCameraManager().RenderCameras(0);
    EXPECT_EQ(vr.device.eyes, (std::vector<int32_t>{ kVREyeLeft, kVREyeRight }));
    // One camera gives two clears, one per eye, both in its own colour. The device's list of
    // rendered cameras still holds it once, so that notice comes per camera and not per eye.
    EXPECT_EQ(device.reds, (std::vector<float>{ 0.5f, 0.5f }));
    EXPECT_EQ(vr.device.rendered, (std::vector<const Camera*>{ &camera })) << "the device hears of the camera once it rendered";
    EXPECT_FALSE(camera.IsRenderingStereo());
}

// A stereo camera over part of the view renders each eye into the stack's intermediate pair:
// both eyes' textures come from the pool together when the first eye asks, each eye draws into
// its own, and the pair goes back to the pool when the stack is done.
TEST(CameraManager, AStereoStackTakesItsEyeIntermediatesFromThePoolAndGivesThemBack)
{
    class EyeTargetRecordingVRDevice : public gfxtest::TestVRDevice
    {
    public:
        std::vector<const Texture*> targets;
        std::vector<int32_t> taken;
        // The stack's state is published only while the stack renders, so its targets have to be
        // looked up from inside the render. The end of an eye is such a moment, and the current
        // eye still decides which of the two textures comes back.
        void EndEye(Camera* camera, int32_t eye, bool rendered) override
        {
            gfxtest::TestVRDevice::EndEye(camera, eye, rendered);
            // Where the stack has the eye being rendered draw.
            CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack();
            targets.push_back(stack != nullptr ? GetCameraTargetInStack(*stack, true) : nullptr);
            taken.push_back(GetTempRenderTextureManager().GetTakenCount());
        }
    };
    CameraObjects objects;
    ClearRecordingDevice device;
    EyeTargetRecordingVRDevice vr;
    SetVRDevice(&vr);
    Camera& camera = objects.Make(0);
    // Half the width keeps the stack from drawing straight into the eye textures. With a full
    // viewport it would take no intermediates and there would be nothing to count.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    const int32_t takenBefore = pool.GetTakenCount();
    GetCameraManager().RenderCameras(0);
    // The device is a local variable behind a global pointer. It is taken out before the checks,
    // since a failing ASSERT leaves the function and would otherwise leave the pointer aimed at a
    // destroyed object.
    SetVRDevice(nullptr);
    EXPECT_EQ(vr.endedEyes, (std::vector<int32_t>{ kVREyeLeft, kVREyeRight }));
    ASSERT_EQ(vr.targets.size(), 2u);
    EXPECT_NE(vr.targets[0], nullptr);
    EXPECT_NE(vr.targets[1], nullptr);
    EXPECT_NE(vr.targets[0], vr.targets[1]) << "each eye has its own intermediate";
    // The count is already two above the start when the left eye ends, and the right eye adds
    // nothing. Taking each eye as it came would give one and then two.
    EXPECT_EQ(vr.taken, (std::vector<int32_t>{ takenBefore + 2, takenBefore + 2 })) << "both eyes are taken when the first asks";
    EXPECT_EQ(pool.GetTakenCount(), takenBefore);
    EXPECT_GE(pool.GetFreeCount(), 2) << "the pair went back to the pool";
    pool.ReleaseAll(); // the pool as the next test expects it: empty
}

TEST(CameraManager, MotionVectorRequestsAndPreviousViewProjections)
{
    CameraObjects objects;
    Camera& camera = objects.Make(0);
    CameraManager& manager = GetCameraManager();
    EXPECT_FALSE(manager.AnyCameraWantsMotionVectors());
    camera.SetDepthTextureMode(4);
    EXPECT_TRUE(manager.AnyCameraWantsMotionVectors());
    // The camera is moved first, so its view matrix is no longer the one it was made with. The
    // reset must therefore compute the product from the present matrices; a value kept from before
    // the move would not match.
    camera.GetTransformPtr()->SetPosition(Vector3f(0, 0, 5));
    manager.ResetPreviousViewProjections();
    Matrix4x4f expected;
    MultiplyMatrices4x4(&camera.GetProjectionMatrix(), &camera.GetWorldToCameraMatrix(), &expected);
    EXPECT_TRUE(CompareApproximately(camera.GetPreviousViewProjectionMatrix(), expected, 1e-6f));
    // The camera keeps its depth texture mode when it is switched off. The answer turns false
    // because it is no longer listed, not because the request was withdrawn.
    camera.SetEnabled(false);
    EXPECT_FALSE(manager.AnyCameraWantsMotionVectors());
}

TEST(CameraManager, RenderObjectBehavioursRunOncePerCameraRenderWhileListed)
{
    // A function-local static, so the script class is registered a single time even when the test
    // is run repeatedly in one process.
    static ScriptClass* const watcher = [] {
        ScriptClass* klass = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), "RenderObjectWatcher");
        scripthosttest::AddRecordingMethod(klass, "OnRenderObject");
        return klass;
    }();
    scripthosttest::ScriptHostScope host;
    const CameraModuleInterface* saved = GetCameraServices();
    // Through these services the script host reaches the manager's render-object list. Without
    // them the behaviour added below would not be put on the list of the manager that renders.
    SetCameraServices(GetCameraManagerScriptServices());
    {
        CameraObjects objects;
        ClearRecordingDevice device;
        objects.Make(0);
        objects.Make(1).SetNormalizedViewportRect(Rectf(0, 0, 0.5f, 1));
        MonoBehaviour* behaviour = host.Add(watcher);
        GetCameraManager().RenderCameras(0);
        // Two cameras in two stacks, hence two calls: the behaviours run once per camera, neither
        // once per frame nor once per stack alone.
        EXPECT_EQ(scripthosttest::CountOf(behaviour, "OnRenderObject"), 2u);
        behaviour->SetEnabled(false);
        GetCameraManager().RenderCameras(0);
        // The count adds up over the behaviour's life, so an unchanged 2 means that the second
        // frame called it zero times.
        EXPECT_EQ(scripthosttest::CountOf(behaviour, "OnRenderObject"), 2u);
    }
    SetCameraServices(saved);
}

TEST(CameraManager, AScriptablePipelineTakesADisplaysCamerasInOneCall)
{
    static ScriptClass* const pipelineClass = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), "TestPipelineAsset");
    scripthosttest::ScriptHostScope host;
    static std::vector<size_t> s_CallArrayLengths;
    static std::vector<void*> s_Contexts;
    // The clean-up hook is a plain function pointer, so the lambda installed for it cannot
    // capture, and the counter has to be static. Statics outlive the test body, which is why the
    // records are reset before use.
    static int s_Cleanups = 0;
    static std::vector<size_t> s_SceneNodes;
    static SceneHandle s_RemovedDuringHandOff = -1;
    s_SceneNodes.clear();
    s_CallArrayLengths.clear();
    s_Contexts.clear();
    s_Cleanups = 0;
    ScriptMethod* handOff = GetEngineScriptClassTable().RenderPipelineManager_DoRenderLoop_Internal;
    ASSERT_NE(handOff, nullptr);
    const ScriptInvoker saved = handOff->invoker;
    // Stands in for the script method that runs the pipeline. The second argument is the camera
    // array itself, the third the address of the context pointer, hence the extra dereference
    // before it is recorded.
    handOff->invoker = [](void*, void** args) {
        s_CallArrayLengths.push_back(ScriptArrayLength(static_cast<ScriptArray*>(args[1])));
        s_Contexts.push_back(*static_cast<void**>(args[2]));
        // What the pipeline culls, and a removal it makes while the scene is locked.
        CullingScene& scene = GetRendererScene();
        s_SceneNodes.push_back(scene.GetNodeCount());
        if (s_RemovedDuringHandOff >= 0)
        {
            // A removal under the lock is held back until the scene is next updated, so this node
            // is still counted just above and must be gone only when the frame is over.
            scene.SetLocked(true);
            scene.RemoveRenderer(s_RemovedDuringHandOff);
            scene.SetLocked(false);
        }
        return ScriptRef<ScriptObject>();
    };
    SetCameraIntermediateRenderersCleanup([](Camera&) { ++s_Cleanups; });
    GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
    MonoManager* scripts = Object::Produce<MonoManager>();
    Object* previousSettings = GetGameManager(kGraphicsSettingsSlot);
    Object* previousScripts = GetGameManager(kMonoManagerSlot);
    SetGameManager(kGraphicsSettingsSlot, settings);
    SetGameManager(kMonoManagerSlot, scripts);
    {
        CameraObjects objects;
        ClearRecordingDevice device;
        objects.Make(0);
        objects.Make(1);
        // Shows on another display, so a render of display 0 concerns two of the three cameras.
        // That gives the two clears of the built-in loops and later the array length of 2.
        objects.Make(2).SetTargetDisplay(1);
        // Without an asset the built-in loops render.
        EXPECT_FALSE(IsScriptableRenderPipelineActive());
        GetCameraManager().RenderCameras(0);
        EXPECT_EQ(device.reds.size(), 2u);
        EXPECT_TRUE(s_CallArrayLengths.empty());

        device.reds.clear();
        // The built-in render above ran the clean-up hook too. Starting again from zero leaves
        // only the calls made for the cameras handed to the pipeline.
        s_Cleanups = 0;
        settings->SetCustomRenderPipeline(PPtr<MonoBehaviour>(host.Add(pipelineClass)));
        EXPECT_TRUE(IsScriptableRenderPipelineActive());
        // Two nodes: the last removed while the scene was locked before the frame, the other by
        // the pipeline itself; the pipeline sees the last gone, the frame ends with both gone.
        CullingScene& scene = GetRendererScene();
        const size_t nodes = scene.GetNodeCount();
        // Two nodes are appended to the count taken before, and the second is removed under the
        // lock ahead of the frame. The update before the hand-off brings nodes + 2 down to nodes +
        // 1, which the pipeline sees, and the update after it carries out the pipeline's own
        // removal and returns to nodes.
        s_RemovedDuringHandOff = scene.AppendNode(nullptr, 0);
        const SceneHandle last = scene.AppendNode(nullptr, 0);
        scene.SetLocked(true);
        scene.RemoveRenderer(last);
        scene.SetLocked(false);
        GetCameraManager().RenderCameras(0);
        EXPECT_EQ(s_SceneNodes, (std::vector<size_t>{ nodes + 1 })) << "the scene is updated before the pipeline culls";
        EXPECT_EQ(scene.GetNodeCount(), nodes) << "and again after it";
        s_RemovedDuringHandOff = -1;
        EXPECT_TRUE(device.reds.empty()) << "the built-in loops do not run";
        EXPECT_EQ(s_CallArrayLengths, (std::vector<size_t>{ 2 }));
        ASSERT_EQ(s_Contexts.size(), 1u);
        EXPECT_NE(s_Contexts[0], nullptr);
        EXPECT_EQ(s_Cleanups, 2) << "each handed camera's intermediate renderers are cleared";
    }
    // The slots get their former managers back first and only then are the two objects destroyed,
    // so the slots do not refer to destroyed objects in between.
    SetGameManager(kMonoManagerSlot, previousScripts);
    SetGameManager(kGraphicsSettingsSlot, previousSettings);
    DestroyObjectHighLevel(scripts, true);
    DestroyObjectHighLevel(settings, true);
    SetCameraIntermediateRenderersCleanup(nullptr);
    handOff->invoker = saved;
}

// A camera rendered on its own, or into a cubemap's faces, is culled and prepared as usual and
// then drawn by the pipeline; a preview camera is not handed to it and the built-in loops stay
// off for it too.
TEST(CameraManager, ACameraRenderedOnItsOwnIsHandedToTheScriptablePipelineUnlessItIsAPreview)
{
    static ScriptClass* const pipelineClass = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), "TestPipelineAssetOnItsOwn");
    scripthosttest::ScriptHostScope host;
    static std::vector<size_t> s_CallArrayLengths;
    static int s_Cleanups = 0;
    ScriptMethod* handOff = GetEngineScriptClassTable().RenderPipelineManager_DoRenderLoop_Internal;
    ASSERT_NE(handOff, nullptr);
    const ScriptInvoker saved = handOff->invoker;
    handOff->invoker = [](void*, void** args) {
        s_CallArrayLengths.push_back(ScriptArrayLength(static_cast<ScriptArray*>(args[1])));
        return ScriptRef<ScriptObject>();
    };
    SetCameraIntermediateRenderersCleanup([](Camera&) { ++s_Cleanups; });
    GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
    MonoManager* scripts = Object::Produce<MonoManager>();
    Object* previousSettings = GetGameManager(kGraphicsSettingsSlot);
    Object* previousScripts = GetGameManager(kMonoManagerSlot);
    SetGameManager(kGraphicsSettingsSlot, settings);
    SetGameManager(kMonoManagerSlot, scripts);
    settings->SetCustomRenderPipeline(PPtr<MonoBehaviour>(host.Add(pipelineClass)));
    RenderTexture* cube = Object::Produce<RenderTexture>();
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(kTexDimCube);
    {
        CameraObjects objects;
        ClearRecordingDevice device;
        Camera& camera = objects.Make(0);
        struct Case
        {
            const char* name;
            int32_t type;
            bool cubemap;
            std::vector<size_t> handed;
        };
        // The last field lists the array length of each expected hand-off: one element of 1 means
        // a single call with a single camera, an empty list means no call. The cubemap row asks
        // for one face through the mask 0x01, so it too gets one hand-off.
        for (const Case& c : { Case{ "game", Camera::kCameraTypeGame, false, { 1 } }, Case{ "preview", Camera::kCameraTypePreview, false, {} },
                 Case{ "cubemap face", Camera::kCameraTypeGame, true, { 1 } } })
        {
            SCOPED_TRACE(c.name);
            camera.SetCameraType(c.type);
            device.reds.clear();
            s_CallArrayLengths.clear();
            s_Cleanups = 0;
            if (c.cubemap)
                EXPECT_TRUE(RenderCameraToCubemap(camera, cube, 0x01));
            else
                camera.StandaloneRender(0, nullptr, core::string());
            EXPECT_EQ(s_CallArrayLengths, c.handed);
            // Holds for the preview as well: not being handed to the pipeline does not send it
            // back to the built-in loops, so it draws nothing here.
            EXPECT_TRUE(device.reds.empty()) << "the built-in loops do not clear";
            EXPECT_GE(s_Cleanups, c.handed.empty() ? 0 : 1);
        }
    }
    DestroyObjectHighLevel(cube, true);
    SetGameManager(kMonoManagerSlot, previousScripts);
    SetGameManager(kGraphicsSettingsSlot, previousSettings);
    DestroyObjectHighLevel(scripts, true);
    DestroyObjectHighLevel(settings, true);
    SetCameraIntermediateRenderersCleanup(nullptr);
    handOff->invoker = saved;
}

// Under a scriptable pipeline a camera rendered on its own hears "OnPreRender" before the
// pipeline draws it and no "OnPostRender" (the built-in loops' post-render step does not run); a
// render with a replacement shader hears neither.
TEST(CameraManager, ACameraRenderedOnItsOwnByTheScriptablePipelineHearsItsPreRenderOnly)
{
    static ScriptClass* const pipelineClass = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), "TestPipelineAssetHeard");
    scripthosttest::ScriptHostScope host;
    static std::vector<std::string> s_Heard;
    s_Heard.clear();
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    ScriptMethod* methods[3] = { table.Camera_FireOnPreRender, table.RenderPipelineManager_DoRenderLoop_Internal, table.Camera_FireOnPostRender };
    // Puts the invokers back when the test ends, including when one of the ASSERTs further down
    // returns early, so later cases find the script methods as they were.
    struct Restore
    {
        ScriptMethod* const* methods;
        ScriptInvoker saved[3] = {};
        ~Restore()
        {
            for (int i = 0; i < 3; ++i)
                if (methods[i] != nullptr)
                    methods[i]->invoker = saved[i];
        }
    } restore{ methods };
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(methods[i], nullptr);
        restore.saved[i] = methods[i]->invoker;
    }
    methods[0]->invoker = [](void*, void**) {
        s_Heard.push_back("pre render");
        return ScriptRef<ScriptObject>();
    };
    methods[1]->invoker = [](void*, void**) {
        s_Heard.push_back("pipeline");
        return ScriptRef<ScriptObject>();
    };
    // Neither expected list contains this entry. The invoker is replaced so that a post-render
    // call, if one were made, would show up as an extra string and fail the comparison.
    methods[2]->invoker = [](void*, void**) {
        s_Heard.push_back("post render");
        return ScriptRef<ScriptObject>();
    };
    // The host's script manager stays; the graphics settings naming the pipeline are the test's.
    GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
    // Declared ahead of the cameras and therefore destroyed after them: the pipeline stays in the
    // slot for as long as a camera of this test exists. The member initialiser reads the former
    // manager before the new one is set, and the destructor restores it before it destroys the
    // settings.
    struct Slot
    {
        Object* previous = GetGameManager(kGraphicsSettingsSlot);
        GraphicsSettings* settings;
        ~Slot()
        {
            SetGameManager(kGraphicsSettingsSlot, previous);
            DestroyObjectHighLevel(settings, true);
        }
    } slot{ .settings = settings };
    SetGameManager(kGraphicsSettingsSlot, settings);
    settings->SetCustomRenderPipeline(PPtr<MonoBehaviour>(host.Add(pipelineClass)));
    ASSERT_TRUE(IsScriptableRenderPipelineActive());
    CameraObjects objects;
    ClearRecordingDevice device;
    Camera& camera = objects.Make(0);
    Shader* replacement = Object::Produce<Shader>();
    struct Case
    {
        const char* name;
        Shader* replacement;
        std::vector<std::string> heard;
    };
    // The order inside a list counts too: the pre-render callback must come before the pipeline's
    // entry, since a script may still change the camera there.
    for (const Case& c : { Case{ "own shaders", nullptr, { "pre render", "pipeline" } }, Case{ "replacement shader", replacement, { "pipeline" } } })
    {
        SCOPED_TRACE(c.name);
        s_Heard.clear();
        camera.StandaloneRender(0, c.replacement, core::string());
        EXPECT_EQ(s_Heard, c.heard);
    }
    DestroyObjectHighLevel(replacement, true);
}

TEST(CameraManager, TheScriptSideCameraCallbacksGetTheCameraObject)
{
    scripthosttest::ScriptHostScope host;
    GetEngineScriptClassTable();
    static std::vector<std::pair<int, ScriptObject*>> s_Calls;
    s_Calls.clear();
    const EngineScriptClassTable& table = GetEngineScriptClassTable();
    ScriptMethod* methods[3] = { table.Camera_FireOnPreCull, table.Camera_FireOnPreRender, table.Camera_FireOnPostRender };
    ScriptInvoker saved[3];
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(methods[i], nullptr);
        saved[i] = methods[i]->invoker;
        // Records which of the three callbacks ran, by its index in the methods array, together
        // with the object it was given. Index 0 is pre-cull, 1 pre-render and 2 post-render, so
        // one list checks order and argument together.
        methods[i]->invoker = [i](void*, void** args) {
            s_Calls.emplace_back(i, static_cast<ScriptObject*>(args[0]));
            return ScriptRef<ScriptObject>();
        };
    }
    {
        CameraObjects objects;
        Camera& camera = objects.Make(0);
        for (CameraScriptCallback c : { kCameraScriptPreCull, kCameraScriptPreRender, kCameraScriptPostRender })
            InvokeCameraScriptCallback(camera, c);
        // The callbacks are compared by pointer with this object, so they must have been given the
        // camera's one wrapper and not a fresh object for each call.
        ScriptObject* wrapper = GetOrCreateScriptingWrapper(&camera);
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(s_Calls, (std::vector<std::pair<int, ScriptObject*>>{ { 0, wrapper }, { 1, wrapper }, { 2, wrapper } }));
        // A camera's render calls them in that order.
        ClearRecordingDevice device;
        // Emptied so that the same three entries now have to come from a real render instead of
        // the direct calls above.
        s_Calls.clear();
        GetCameraManager().RenderCameras(0);
        EXPECT_EQ(s_Calls, (std::vector<std::pair<int, ScriptObject*>>{ { 0, wrapper }, { 1, wrapper }, { 2, wrapper } }));
    }
    for (int i = 0; i < 3; ++i)
        methods[i]->invoker = saved[i];
}

namespace cameramanagertests
{
// The fake time in seconds. A test advances it by hand and then updates the time manager, so the
// length of a frame does not depend on how fast the machine runs.
double s_Clock = 0.0;
// Read by the replaced pre-cull callbacks, which run whenever a camera culls; while it is null
// they leave every camera alone.
Camera* s_CulledCamera = nullptr;
int s_CullAction = 0; // 1 move the camera 1 along x, 2 switch it off

// The camera's script-side pre-cull callback replaced by the test's for the scope.
struct ScopedPreCullInvoker
{
    // A missing script method leaves everything untouched, and the destructor makes the same
    // check. The tests assert that the method is there, since their callback would otherwise not
    // run at all.
    explicit ScopedPreCullInvoker(ScriptInvoker replacement) : method(GetEngineScriptClassTable().Camera_FireOnPreCull)
    {
        if (method != nullptr)
        {
            saved = method->invoker;
            method->invoker = replacement;
        }
    }
    ~ScopedPreCullInvoker()
    {
        if (method != nullptr)
            method->invoker = saved;
    }
    ScopedPreCullInvoker(const ScopedPreCullInvoker&) = delete;
    ScopedPreCullInvoker& operator=(const ScopedPreCullInvoker&) = delete;
    ScriptMethod* method;
    ScriptInvoker saved = nullptr;
};

// A time manager on the fake clock in the global slot for the scope; the slot, the clock and the
// culled camera the pre-cull callback acts on are put back however the test leaves.
struct ScopedVelocityClock
{
    ScopedVelocityClock() : previous(GetGameManager(kTimeManagerSlot)), time(kMemDefault)
    {
        SetElapsedSecondsFunction([] { return s_Clock; });
        s_Clock = 10.0;
        time.ResetToDefaults();
        SetGameManager(kTimeManagerSlot, &time);
    }
    // The body runs before the members are destroyed, so the slot no longer points at the time
    // manager held here when that goes away. Clearing the camera pointer keeps a later cull from
    // acting on a camera of a finished test.
    ~ScopedVelocityClock()
    {
        s_CulledCamera = nullptr;
        s_CullAction = 0;
        SetGameManager(kTimeManagerSlot, previous);
        SetElapsedSecondsFunction(nullptr);
    }
    ScopedVelocityClock(const ScopedVelocityClock&) = delete;
    ScopedVelocityClock& operator=(const ScopedVelocityClock&) = delete;
    Object* previous;
    TimeManager time;
};
} // namespace cameramanagertests

// A camera's velocity is taken after its cull, from where its pre-cull callback left it, and only
// while it is still enabled; a camera its own cull switched off renders nothing this frame.
TEST(CameraManager, ACamerasVelocityFollowsItsCullAndOnlyWhileItIsEnabled)
{
    scripthosttest::ScriptHostScope host;
    ScopedPreCullInvoker preCull([](void*, void**) {
        Camera* camera = s_CulledCamera;
        // Both cameras of the test run this callback when they cull. Without the comparison with
        // the current camera the move would happen twice in a frame, once during the other
        // camera's cull, and the camera would no longer be one unit further on per frame.
        if (camera != nullptr && camera == GetCameraManager().GetCurrentCamera())
        {
            if (s_CullAction == 1)
                camera->GetGameObject().GetTransform().SetPosition(camera->GetGameObject().GetTransform().GetPosition() + Vector3f(1, 0, 0));
            else if (s_CullAction == 2)
                camera->SetEnabled(false);
        }
        return ScriptRef<ScriptObject>();
    });
    ASSERT_NE(preCull.method, nullptr);
    {
        // Made before the cameras, so they are destroyed first and the time manager is still in
        // its slot while they go.
        ScopedVelocityClock clock;
        TimeManager& time = clock.time;
        CameraObjects objects;
        ClearRecordingDevice device;
        Camera& camera = objects.Make(0);
        camera.SetBackgroundColor(ColorRGBA(0.25f, 0, 0, 1));
        Camera& other = objects.Make(1);
        other.SetBackgroundColor(ColorRGBA(0.75f, 0, 0, 1));
        s_CulledCamera = &camera;
        struct Case
        {
            const char* name;
            int action;
            int velocity; // 0 none, 1 the move over the frame's time, 2 the last frame's
            std::vector<float> reds;
        };
        // With a frame time of 0.25 a move of 1 gives a velocity of 4. The rows run in order on
        // one camera: 4, then 0 when it stands still, 4 again, and in the last row still 4,
        // because a camera that its cull switched off takes no new velocity and clears nothing,
        // leaving only 0.75.
        const Case cases[] = {
            { "moved by its cull", 1, 1, { 0.25f, 0.75f } },
            { "still", 0, 0, { 0.25f, 0.75f } },
            { "moved again", 1, 1, { 0.25f, 0.75f } },
            { "switched off by its cull: the velocity stays", 2, 2, { 0.75f } },
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Read before the render, since the last row expects precisely this value to survive
            // it.
            const float previous = camera.GetVelocity().x;
            s_Clock += 0.25;
            time.Update();
            ASSERT_GT(time.GetDeltaTime(), 0.0f);
            s_CullAction = c.action;
            device.reds.clear();
            GetCameraManager().RenderCameras(0);
            // Worked out from the time manager's own delta and not from the 0.25 added to the
            // clock, so the check holds for whatever frame time the manager made of that step.
            const float expected = c.velocity == 0 ? 0.0f : c.velocity == 1 ? 1.0f / time.GetDeltaTime() : previous;
            EXPECT_NEAR(camera.GetVelocity().x, expected, 1e-3f);
            EXPECT_EQ(device.reds, c.reds);
        }
    }
}

// Each face of a cubemap render takes the velocity after its cull, from where the camera's
// pre-cull callback moved it.
TEST(CameraManager, ACubemapFacesVelocityFollowsItsCull)
{
    scripthosttest::ScriptHostScope host;
    // No comparison with the current camera is needed here: a single camera is rendered, and for a
    // single face, so one cull means one move.
    ScopedPreCullInvoker preCull([](void*, void**) {
        if (Camera* camera = s_CulledCamera; camera != nullptr && s_CullAction == 1)
            camera->GetGameObject().GetTransform().SetPosition(camera->GetGameObject().GetTransform().GetPosition() + Vector3f(1, 0, 0));
        return ScriptRef<ScriptObject>();
    });
    ASSERT_NE(preCull.method, nullptr);
    RenderTexture* cube = Object::Produce<RenderTexture>();
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(kTexDimCube);
    {
        ScopedVelocityClock clock;
        TimeManager& time = clock.time;
        CameraObjects objects;
        ClearRecordingDevice device;
        Camera& camera = objects.Make(0);
        s_CulledCamera = &camera;
        // The first round leaves the camera where it is and must give 0. It also sets the position
        // from which the second round's move of 1 is measured.
        for (int action : { 0, 1 })
        {
            SCOPED_TRACE(action);
            s_Clock += 0.25;
            time.Update();
            ASSERT_GT(time.GetDeltaTime(), 0.0f);
            s_CullAction = action;
            // The mask 0x01 asks for one face. With more faces each would cull in turn and the
            // callback would move the camera again, so the velocity would no longer be one step
            // over one frame time.
            ASSERT_TRUE(RenderCameraToCubemap(camera, cube, 0x01));
            EXPECT_NEAR(camera.GetVelocity().x, action == 0 ? 0.0f : 1.0f / time.GetDeltaTime(), 1e-3f);
        }
    }
    DestroyObjectHighLevel(cube, true);
}

TEST(CameraManager, CamerasReachTheParticleAndTerrainModulesOnlyWhenInstalled)
{
    // Counts the calls and does nothing else, so the test can tell how often the particle systems
    // were asked to finish their work.
    struct Particles : ParticlesModule
    {
        int syncs = 0;
        void SyncAllParticleSystems() override { ++syncs; }
    };
    struct Terrains : ITerrainManager
    {
        std::vector<Camera*> culled;
        uint32_t mask = 0;
        bool SampleHeight(Object*, const Vector3f&, const Vector3f&, float&) const override { return false; }
        void CullAllTerrains(Camera& camera, const CameraCullingParameters& parameters) override
        {
            culled.push_back(&camera);
            mask = parameters.cullingMask;
        }
    };
    CameraObjects objects;
    Camera& camera = objects.Make(0);
    CameraCullingParameters parameters;
    parameters.cullingMask = 0x5u;
    // Absent modules: nothing happens.
    PrepareParticleSystemsForCamera();
    CullTerrainsForCamera(camera, parameters);

    Particles particles;
    Terrains terrains;
    SetParticlesModule(&particles);
    SetTerrainManager(&terrains);
    PrepareParticleSystemsForCamera();
    EXPECT_EQ(particles.syncs, 1);
    // Both renders complete the particles' jobs first.
    GetCameraManager().RenderOffscreenCameras();
    // The camera of this test is on-screen, so the off-screen step has nothing to draw. The count
    // still rises from 1 to 2: the particles are synced by the step itself, not by a camera in it.
    EXPECT_EQ(particles.syncs, 2);
    CullTerrainsForCamera(camera, parameters);
    EXPECT_EQ(terrains.culled, (std::vector<Camera*>{ &camera }));
    EXPECT_EQ(terrains.mask, 0x5u);
    parameters.cullingMask = 0;
    CullTerrainsForCamera(camera, parameters);
    // The terrain module stays installed for this call, so the unchanged count comes from the
    // empty mask. With 0x5 the same call reached the module a moment before.
    EXPECT_EQ(terrains.culled.size(), 1u) << "a cull that sees no layer asks the terrains nothing";
    // Both modules are local objects behind global pointers, so they are taken out before the end
    // of the scope destroys them.
    SetTerrainManager(nullptr);
    SetParticlesModule(nullptr);
}

TEST(CameraManager, SettingNoCameraWithAStackPublishesTheStackAlone)
{
    CameraObjects objects;
    Camera& camera = objects.Make(0);
    // A manager of the test's own, so the current camera and stack published here do not end up in
    // the global manager that other cases use.
    CameraManager manager;
    CameraStackRenderingState state;
    manager.SetCurrentCamera(&camera, nullptr);
    EXPECT_EQ(&camera, manager.GetCurrentCamera());
    // With a stack given, a null camera must clear the current camera and still publish the stack;
    // treating null as a reason to return early would leave the old camera current.
    manager.SetCurrentCamera(nullptr, &state);
    EXPECT_EQ(nullptr, manager.GetCurrentCamera());
    EXPECT_EQ(&state, manager.GetCurrentStack());
    // The one-argument form leaves the published stack alone.
    manager.SetCurrentCamera(&camera);
    EXPECT_EQ(&camera, manager.GetCurrentCamera());
    EXPECT_EQ(&state, manager.GetCurrentStack());
}

TEST(CameraManager, DestroyedManagerLeavesItsRenderObjectNodesInNoList)
{
    // Declared outside the inner scope so that they outlive the manager, as behaviours do.
    BehaviourListNode first, second;
    {
        CameraManager manager;
        manager.AddToRenderObjectList(first);
        manager.AddToRenderObjectList(second);
    }
    // In the circular list the first node's previous link and the second node's next link lead to
    // the head, which is a member of the manager. Both nodes need both links cleared: one left
    // over would point into the destroyed manager, or keep the two nodes tied to each other.
    EXPECT_EQ(nullptr, first.previous);
    EXPECT_EQ(nullptr, first.next);
    EXPECT_FALSE(second.IsLinked());
    EXPECT_EQ(nullptr, second.previous);
    // The nodes' own destructors (the behaviours going away later) must not reach the manager.
}
