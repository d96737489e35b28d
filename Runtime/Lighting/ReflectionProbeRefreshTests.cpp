// The realtime refresh over frames: each frame is one pass of the camera manager's off-screen
// step, after which the probe manager serves its queues. The recording device tells which cube
// faces each frame drew.
#include "Runtime/Lighting/ReflectionProbeManager.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Lighting/Testing/ReflectionProbeTestSupport.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shadows/Skybox.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace probetest;

namespace reflectionrefreshtests
{
// Kept at file scope because the query the manager takes is a plain function pointer without
// arguments, so a test can change its answer between frames only through a global.
bool s_GIUpToDate = false;
bool GIUpToDate() { return s_GIUpToDate; }

// Asked while the manager serves its queues, so a request it makes stands for one made by code
// the probe's own rendering ran.
ReflectionProbe* s_AskedDuringServing = nullptr;
// Starts true, so the test's check for false also fails when the query was never called during the
// frame.
bool s_ScheduledDuringServing = true;
bool ScheduleWhileServing()
{
    // The request names another probe than the one being served, with all six faces (bits 0 to 5,
    // 63). Returning true afterwards lets the probe that asked the query go on and render.
    s_ScheduledDuringServing = GetReflectionProbeManager()->ScheduleRefresh(kProbeRefreshFull, *s_AskedDuringServing, 63);
    return true;
}

// The off-screen camera that disables another when it renders, and what the probes' renders
// see of the off-screen list.
struct ListDuringProbes
{
    Camera* disabler = nullptr;
    Camera* disabled = nullptr;
    // Grows by one entry for each render by a camera other than the two named above, so an empty
    // vector means that no probe render was seen.
    std::vector<bool> listed; // per render of another camera: the disabled camera still listed
};
// The callback has no argument for a test's own state, so it reads this global. The camera
// pointers are borrowed from the test: fill them before the callback is registered, and unregister
// it before the cameras go.
ListDuringProbes s_ListDuringProbes;
void SeeOffscreenList(Camera& camera)
{
    ListDuringProbes& seen = s_ListDuringProbes;
    // Three cases: the disabler's render switches the other camera off, a render of that other
    // camera is ignored, and a render by any further camera is taken as a probe's and records what
    // the list holds at that moment.
    if (&camera == seen.disabler)
        seen.disabled->SetEnabled(false);
    else if (&camera != seen.disabled)
    {
        const std::vector<int32_t>& list = GetCameraManager().GetOffscreenCameras();
        // The list holds instance IDs, not pointers, so the camera is looked up by its ID.
        seen.listed.push_back(std::find(list.begin(), list.end(), seen.disabled->GetInstanceID()) != list.end());
    }
}

// Cube faces in the order they were drawn, repeats included. An empty one stands for a frame that
// drew no face, such as a convolution or finish step.
typedef std::vector<int32_t> Faces;
const Faces kAllFaces = { 0, 1, 2, 3, 4, 5 };
} // namespace reflectionrefreshtests

using namespace reflectionrefreshtests;

TEST_F(ProbeScene, TimeSlicedRefreshesTakeTheirStepsOneFrameEach)
{
    struct Case
    {
        const char* mode;
        int32_t timeSlicing;
        int32_t bounces;
        // The length is also the number of frames a refresh takes: 6 + 1 + 1 = 8 with individual
        // faces, 3 with all faces at once, and 1 without slicing, where three bounces of six faces
        // put 18 entries in a single frame.
        std::vector<Faces> frames; // the faces each frame draws, up to the frame the refresh finishes in
    };
    const Case cases[] = {
        { "individual faces: six faces, convolution, finish", ReflectionProbe::kIndividualFaces, 1, { { 0 }, { 1 }, { 2 }, { 3 }, { 4 }, { 5 }, {}, {} } },
        { "all faces at once: faces, convolution, finish", ReflectionProbe::kAllFacesAtOnce, 1, { kAllFaces, {}, {} } },
        { "no time slicing: within the frame, once per bounce", ReflectionProbe::kNoTimeSlicing, 3,
          { { 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        settings->m_ReflectionBounces = c.bounces;
        ReflectionProbe* probe = AddRealtimeProbe(c.mode, ReflectionProbe::kRefreshViaScripting, c.timeSlicing);
        // Empties the recorder, so that faces drawn earlier are not counted in this case's first
        // frame.
        device.TakeCubeFaces();
        probe->RequestRefresh();
        for (size_t f = 0; f < c.frames.size(); ++f)
        {
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            // Checked ahead of every frame, the last included, so a cubemap reported valid one
            // step early fails here. With eight frames it must still be invalid after the seventh.
            EXPECT_FALSE(probe->IsRealtimeCubemapValid());
            Frame();
            EXPECT_EQ(device.TakeCubeFaces(), c.frames[f]);
        }
        EXPECT_TRUE(probe->IsRealtimeCubemapValid()) << "finished in the last frame";
        EXPECT_FALSE(probe->IsRefreshPending());
        ASSERT_NE(probe->GetRealtimeCubemap(), nullptr);
        EXPECT_EQ(probe->GetCurrentTexture(), probe->GetRealtimeCubemap()->GetInstanceID());
        // The probe's current texture is compared by instance ID above, while the data entry
        // carries the texture ID; the two are different numbers for one cubemap.
        EXPECT_EQ(manager->GetProbeData()[static_cast<size_t>(probe->GetDataIndex())].textureID, probe->GetRealtimeCubemap()->GetTextureID())
            << "the data entry shows the new cubemap";
        Frame();
        EXPECT_TRUE(device.TakeCubeFaces().empty()) << "a probe refreshed by script waits for the next request";
        // Takes the probe out of the registry, so the next case does not share the queues with it.
        probe->SetEnabled(false);
    }
}

TEST_F(ProbeScene, AnEveryFrameProbeStartsAgainTheFrameAfterItFinished)
{
    // Joining the list queues a full refresh; after it the refreshes take three frames each.
    ReflectionProbe* probe = AddRealtimeProbe("every frame", ReflectionProbe::kRefreshEveryFrame, ReflectionProbe::kAllFacesAtOnce);
    std::vector<bool> drew;
    // Seven frames cover the one full refresh and two sliced ones: 1 + 3 + 3.
    for (int f = 0; f < 7; ++f)
    {
        Frame();
        drew.push_back(!device.TakeCubeFaces().empty());
    }
    // Frame 1 is the full refresh. Frames 2 to 4 are faces, convolution and finish, and frame 5
    // draws again, so no idle frame lies between two refreshes.
    EXPECT_EQ(drew, (std::vector<bool>{ true, true, false, false, true, false, false }));
    EXPECT_TRUE(probe->IsRealtimeCubemapValid());
}

TEST_F(ProbeScene, RequestsWhileARefreshIsPendingAddNothing)
{
    ReflectionProbe* probe = AddRealtimeProbe("scripted", ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kAllFacesAtOnce);
    probe->RequestRefresh();
    probe->RequestRefresh();
    // Faces, convolution and finish of a single request. Had the second request been queued too,
    // there would be six.
    EXPECT_EQ(manager->GetTimeSlicedRefreshes().size(), 3u);
    EXPECT_TRUE(manager->ScheduleRefresh(kProbeRefreshFull, *probe, 63));
    // The result tells whether the request was refused, not whether it added an item: the repeat
    // returns true although the list stays at one. The full refresh goes to the immediate list
    // even while the probe's sliced steps wait in the other queue.
    EXPECT_TRUE(manager->ScheduleRefresh(kProbeRefreshFull, *probe, 63));
    EXPECT_EQ(manager->GetImmediateRefreshes().size(), 1u) << "one full refresh of a probe is queued at most";

    probe->SetEnabled(false);
    EXPECT_TRUE(manager->GetTimeSlicedRefreshes().empty()) << "a probe that leaves takes its steps with it";
    EXPECT_TRUE(manager->GetImmediateRefreshes().empty());
    EXPECT_FALSE(manager->ScheduleRefresh(kProbeRefreshFull, *probe, 63)) << "a probe not in the list is not served";
    EXPECT_FALSE(probe->IsRefreshPending());
}

TEST_F(ProbeScene, WithRealtimeProbesOffTheQueuesWait)
{
    ReflectionProbe* probe = AddRealtimeProbe("waiting", ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kNoTimeSlicing);
    // Every quality level is changed, so the test does not depend on which one is current.
    for (QualitySetting& level : quality->m_QualitySettings)
        level.realtimeReflectionProbes = false;
    probe->RequestRefresh();
    Frame();
    Frame();
    EXPECT_TRUE(device.TakeCubeFaces().empty());
    EXPECT_EQ(manager->GetImmediateRefreshes().size(), 1u) << "nothing is dropped";
    for (QualitySetting& level : quality->m_QualitySettings)
        level.realtimeReflectionProbes = true;
    Frame();
    // Exactly one set of six faces: the two frames spent waiting neither lost the request nor
    // multiplied it.
    EXPECT_EQ(device.TakeCubeFaces(), kAllFaces);
    EXPECT_TRUE(probe->IsRealtimeCubemapValid());
}

TEST_F(ProbeScene, OnAwakeProbesWaitForGlobalIlluminationWhileOthersProceed)
{
    // The query is process-wide, so it has to be taken out again before the test ends; left in
    // place, it would hold back on-awake probes in later tests.
    SetGlobalIlluminationSystemsUpToDateQuery(&GIUpToDate);
    s_GIUpToDate = false;
    ReflectionProbe* onAwake = AddRealtimeProbe("on awake", ReflectionProbe::kRefreshOnAwake, ReflectionProbe::kNoTimeSlicing);
    onAwake->AwakeAfterLoad(0);
    ReflectionProbe* scripted = AddRealtimeProbe("scripted", ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kNoTimeSlicing);
    scripted->RequestRefresh();
    // The on-awake probe asked first, so the frame below has to serve the second request while the
    // first one stays in the list.
    ASSERT_EQ(manager->GetImmediateRefreshes().size(), 2u);
    Frame();
    EXPECT_EQ(device.TakeCubeFaces(), kAllFaces) << "the scripted probe only";
    EXPECT_TRUE(scripted->IsRealtimeCubemapValid());
    EXPECT_FALSE(onAwake->IsRealtimeCubemapValid());
    ASSERT_EQ(manager->GetImmediateRefreshes().size(), 1u);
    EXPECT_EQ(manager->GetImmediateRefreshes()[0].probe, onAwake);
    s_GIUpToDate = true;
    Frame();
    EXPECT_TRUE(onAwake->IsRealtimeCubemapValid());

    // Without a realtime global-illumination runtime nothing is waited for.
    SetGlobalIlluminationSystemsUpToDateQuery(nullptr);
    ReflectionProbe* later = AddRealtimeProbe("later", ReflectionProbe::kRefreshOnAwake, ReflectionProbe::kNoTimeSlicing);
    later->AwakeAfterLoad(0);
    Frame();
    EXPECT_TRUE(later->IsRealtimeCubemapValid());
}

TEST_F(ProbeScene, ARequestMadeWhileTheQueuesAreServedIsRefusedWithAWarning)
{
    // Has to be an on-awake probe, since those are the ones that make the manager ask the query,
    // and the query is what places a request in the middle of serving.
    ReflectionProbe* serving = AddRealtimeProbe("serving", ReflectionProbe::kRefreshOnAwake, ReflectionProbe::kNoTimeSlicing);
    ReflectionProbe* other = AddRealtimeProbe("other", ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kNoTimeSlicing);
    serving->AwakeAfterLoad(0);
    s_AskedDuringServing = other;
    SetGlobalIlluminationSystemsUpToDateQuery(&ScheduleWhileServing);
    LogCapture log;
    Frame();
    SetGlobalIlluminationSystemsUpToDateQuery(nullptr);
    EXPECT_FALSE(s_ScheduledDuringServing);
    // An assert, because the entry read below exists only if something was logged.
    ASSERT_EQ(log.Count("cannot schedule a refresh at this point"), 1u);
    EXPECT_TRUE(log.Contains("Reflection Probe 'other' cannot schedule a refresh at this point. Recursive rendering has been detected."));
    EXPECT_EQ(log.Entries()[0].type, kLogTypeWarning);
    EXPECT_EQ(device.TakeCubeFaces(), kAllFaces) << "the probe being served still renders";
    EXPECT_TRUE(manager->GetImmediateRefreshes().empty()) << "the refused request queued nothing";
    EXPECT_FALSE(other->IsRefreshPending());

    // Once served, the manager takes requests again.
    EXPECT_TRUE(manager->ScheduleRefresh(kProbeRefreshFull, *other, 63));
}

TEST_F(ProbeScene, ProbesOfOneKeyShareRenderTargetsOnlyWhenFree)
{
    ReflectionProbe* sliced = AddRealtimeProbe("sliced", ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kAllFacesAtOnce);
    ReflectionProbe* whole = AddRealtimeProbe("whole", ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kNoTimeSlicing);
    // The rest of the test means something only if both probes have the same key; otherwise two
    // records would be needed in any case.
    ASSERT_EQ(ReflectionProbeManager::ComputeRenderTargetKey(*sliced), ReflectionProbeManager::ComputeRenderTargetKey(*whole));
    sliced->RequestRefresh();
    Frame(); // the sliced probe's faces: it holds a record
    ASSERT_NE(sliced->GetRenderTargets(), nullptr);
    whole->RequestRefresh();
    // The immediate list is served before the sliced queue, so the whole refresh runs while the
    // sliced probe, with its convolution and finish still to come, keeps its record.
    Frame(); // the whole refresh borrows and returns a second record
    ASSERT_EQ(manager->GetRenderTargetPool().size(), 2u) << "a record in use is not shared";
    // Remembered now because the probe gives the record back when it finishes. The record itself
    // stays in the pool, so the pointer can still be read after the frame.
    ProbeRenderTargets* held = sliced->GetRenderTargets();
    Frame(); // the sliced probe finishes and returns its record
    EXPECT_TRUE(sliced->IsRealtimeCubemapValid());
    EXPECT_TRUE(held->free);
    whole->RequestRefresh();
    Frame();
    EXPECT_EQ(manager->GetRenderTargetPool().size(), 2u) << "a later refresh reuses a free record";

    // A different resolution is another key.
    ReflectionProbe* larger = AddRealtimeProbe("larger", ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kNoTimeSlicing);
    // The key is computed from the probe's settings at the time of the call, so changing the field
    // is enough and nothing has to be rendered.
    larger->m_Resolution = 32;
    EXPECT_NE(ReflectionProbeManager::ComputeRenderTargetKey(*larger), ReflectionProbeManager::ComputeRenderTargetKey(*whole));
}

TEST_F(ProbeScene, AnActiveSceneChangeDestroysTheFreePooledTextures)
{
    ReflectionProbe* done = AddRealtimeProbe("done", ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kNoTimeSlicing);
    ReflectionProbe* busy = AddRealtimeProbe("busy", ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kAllFacesAtOnce);
    busy->RequestRefresh();
    Frame(); // busy drew its faces and holds its record
    done->RequestRefresh();
    Frame(); // done borrows a second record, finishes and returns it
    ASSERT_EQ(manager->GetRenderTargetPool().size(), 2u);
    // Looks for the free record by its flag, so the order of the pool does not matter.
    const ProbeRenderTargets* free = manager->GetRenderTargetPool()[0]->free ? manager->GetRenderTargetPool()[0] : manager->GetRenderTargetPool()[1];
    ASSERT_TRUE(free->free);
    // The IDs are copied before the scene change, because the purge removes the free record and
    // its pointer must not be read afterwards. A destroyed object's ID can still be looked up and
    // gives null.
    const int32_t freeTexture = free->textures[0];
    const int32_t busyTexture = busy->GetRenderTargets()->textures[0];
    GetGlobalCallbacks().activeSceneChanged.Invoke(0, 0);
    EXPECT_EQ(Object::IDToPointer(freeTexture), nullptr);
    EXPECT_NE(Object::IDToPointer(busyTexture), nullptr) << "a record in use stays";
    ASSERT_EQ(manager->GetRenderTargetPool().size(), 1u);
    // The busy probe's third frame: faces in the first, convolution in the second, finish in this
    // one.
    Frame();
    EXPECT_TRUE(busy->IsRealtimeCubemapValid()) << "the busy refresh still finishes";
}

TEST_F(ProbeScene, TheHiddenCameraIsMadeAgainWhenDestroyed)
{
    Camera* camera = manager->GetHiddenCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_FALSE(camera->GetEnabled()) << "it renders only for the probes";
    EXPECT_EQ(camera->GetGameObject().GetName(), core::string("Reflection Probes Camera"));
    EXPECT_EQ(manager->GetHiddenCamera(), camera);
    // Destroying the game object takes the camera component with it, so the old pointer is
    // dangling from here on. The manager can notice the loss because it keeps an instance ID.
    DestroyObjectHighLevel(&camera->GetGameObject(), true);
    Camera* again = manager->GetHiddenCamera();
    // Not compared with the first camera, whose address the new one might reuse.
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->GetEnabled());
}

TEST_F(ProbeScene, ACardProbeRendersItsCaptureIntoATwoDimensionalTarget)
{
    ReflectionProbe* card = AddProbe("card", Vector3f(0, 0, 0), [](ReflectionProbe& p) {
        p.m_Type = ReflectionProbe::kTypeCard;
        p.m_Mode = ReflectionProbe::kModeRealtime;
        p.m_RefreshMode = ReflectionProbe::kRefreshViaScripting;
        p.m_TimeSlicingMode = ReflectionProbe::kNoTimeSlicing;
        p.m_Resolution = 16;
        p.m_HDR = false;
    });
    card->RequestRefresh();
    device.faces.clear();
    Frame();
    EXPECT_TRUE(device.TakeCubeFaces().empty()) << "no cube face is drawn";
    ASSERT_NE(card->GetRealtimeCubemap(), nullptr);
    EXPECT_EQ(card->GetRealtimeCubemap()->GetDimension(), kTexDim2D);
    EXPECT_TRUE(card->IsRealtimeCubemapValid());
    // Data entries exist for cube probes alone, so a card probe leaves the array empty even after
    // a finished refresh.
    EXPECT_TRUE(manager->GetProbeData().empty()) << "and it has no data entry to show";
}

// The due probes render before the camera changes the off-screen cameras asked for apply: a
// camera disabled by another's render is still listed while the probes render, and gone after.
TEST_F(ProbeScene, DueProbesRenderBeforeTheCameraChangesOfTheFrameApply)
{
    cameratest::CameraObjects cameras;
    Camera& disabler = cameras.Make(0);
    Camera& disabled = cameras.Make(1);
    for (Camera* camera : { &disabler, &disabled })
    {
        RenderTexture* texture = objects.Keep(Object::Produce<RenderTexture>());
        texture->SetWidth(8);
        texture->SetHeight(8);
        // Having a target texture is what makes these off-screen cameras, as the list size checked
        // next confirms.
        camera->SetTargetTexture(texture);
    }
    ASSERT_EQ(GetCameraManager().GetOffscreenCameras().size(), 2u);
    // Joining the registry queues a full refresh, so the probe is due in the very first frame.
    AddRealtimeProbe("every frame", ReflectionProbe::kRefreshEveryFrame, ReflectionProbe::kAllFacesAtOnce);
    s_ListDuringProbes = ListDuringProbes{ &disabler, &disabled, {} };
    GetGlobalCallbacks().cameraWillRender.Register(&SeeOffscreenList);
    Frame();
    // Taken out before the cameras go out of scope, since the callback follows the pointers stored
    // in the global.
    GetGlobalCallbacks().cameraWillRender.Unregister(&SeeOffscreenList);
    EXPECT_FALSE(device.TakeCubeFaces().empty()) << "the probe rendered";
    // Without this the loop below would pass on an empty vector, having checked nothing.
    ASSERT_FALSE(s_ListDuringProbes.listed.empty());
    for (bool listed : s_ListDuringProbes.listed)
        EXPECT_TRUE(listed);
    const std::vector<int32_t>& after = GetCameraManager().GetOffscreenCameras();
    EXPECT_EQ(after, std::vector<int32_t>{ disabler.GetInstanceID() });
}

// The probes' step after the off-screen cameras renders faces and runs the cube operations,
// which leave the device to their own targets; the camera current before the step is current
// again afterwards, with its own target active and its viewport set.
TEST_F(ProbeScene, TheCameraCurrentBeforeTheProbesStepGetsItsTargetBack)
{
    ReflectionProbe* probe = AddRealtimeProbe("Probe", ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kNoTimeSlicing);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    RenderTexture* target = objects.Keep(Object::Produce<RenderTexture>());
    target->SetWidth(32);
    target->SetHeight(32);
    camera.SetTargetTexture(target);
    GetCameraManager().SetCurrentCamera(&camera);
    // Leaves no render texture active, so the camera's target found bound at the end was bound by
    // the step itself.
    RenderTexture::SetActive(nullptr);
    device.TakeCubeFaces();
    probe->RequestRefresh();
    // Called directly rather than through a frame, which would also run the off-screen cameras:
    // this camera has a target texture and could bind it by its own render.
    manager->UpdateAfterOffscreenCameras();
    EXPECT_EQ(device.TakeCubeFaces(), kAllFaces) << "the probe rendered";
    EXPECT_TRUE(probe->IsRealtimeCubemapValid());
    EXPECT_EQ(GetCameraManager().GetCurrentCamera(), &camera);
    EXPECT_EQ(camera.GetCurrentTargetTexture(), target);
    // Guards the comparison below, which two null surfaces would satisfy.
    ASSERT_NE(target->GetColorSurface(), nullptr);
    EXPECT_EQ(device.lastColor, target->GetColorSurface()) << "the camera's target is bound again";
    // Undone from the outside in: the camera stops being current, its target stops being active,
    // then the texture is detached, so no global state refers to either once the test's objects
    // are destroyed.
    GetCameraManager().SetCurrentCamera(nullptr);
    RenderTexture::SetActive(nullptr);
    camera.SetTargetTexture(nullptr);
    probe->SetEnabled(false);
}
