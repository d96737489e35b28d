// Cameras, displays, culling groups, textures, sprites and the plugin event: the script side's
// own decisions, over fake natives standing in for the rendering modules' calls.
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"

#include "Runtime/Mono/ScriptingClassTables.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace renderingtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// Fakes and recorder methods write to this one log, which lives on between tests; each test clears
// it before the calls it checks.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Answers one more than it was asked in each direction, so that a test can tell the native's
// coordinates from its own input.
int32_t RelativeMouseAt(int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    Calls().push_back("mouse:" + std::to_string(x) + "," + std::to_string(y));
    *rx = x + 1;
    *ry = y + 1;
    // The returned display number should come out as the z of the script side's result.
    return 2;
}
// Flags are logged as numbers, as in "create:64x32 f4 m1 l0"; "native" is added only when a native
// texture pointer came along.
void CreateTexture(ScriptObject*, int32_t w, int32_t h, int32_t format, int32_t mip, int32_t linear, void* native)
{
    Calls().push_back("create:" + std::to_string(w) + "x" + std::to_string(h) + " f" + std::to_string(format) + " m" + std::to_string(mip) +
                      " l" + std::to_string(linear) + (native ? " native" : ""));
}
// Fixed at 64 by 32 for any texture, also for one created as 8 by 8. The mip sizes expected below
// are worked out from these two.
int32_t Width(ScriptObject*) { return 64; }
int32_t Height(ScriptObject*) { return 32; }
// The colours are ignored: what counts is the region that the script side computed for the level.
void SetPixels(ScriptObject*, int32_t x, int32_t y, int32_t w, int32_t h, ScriptArray*, int32_t level)
{
    Calls().push_back("pixels:" + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h) + " @" +
                      std::to_string(level));
}
// The four border values are summed into one number, so "b0" is what a default, empty border
// gives.
ScriptObject* CreateSprite(ScriptObject*, const api::Rect*, const api::Vector2*, float ppu, uint32_t extrude, int32_t meshType,
                           const api::Vector4* border)
{
    Calls().push_back("sprite:" + std::to_string(int(ppu)) + " e" + std::to_string(extrude) + " t" + std::to_string(meshType) + " b" +
                      std::to_string(int(border->x + border->y + border->z + border->w)));
    // No sprite is made, since the test reads only the arguments that arrived.
    return nullptr;
}
// Has two uses: it is the fake for the native, and its address serves as the non-null callback in
// the texture test. The callback it receives is ignored, so each issued event logs once.
void PluginEvent(void*, int32_t id) { Calls().push_back("plugin:" + std::to_string(id)); }
// Clearing the handle is part of the fake's work: the finaliser goes by it, and with the handle
// still set the later release would log a finaliser failure too.
void DisposeGroup(ScriptObject* self)
{
    Calls().push_back("dispose");
    static_cast<api::CullingGroup*>(self)->m_NativeHandle = nullptr;
}
// Clears the handle like the fake above, so that the made-up value is not met again.
void GroupFinalizerFailure(ScriptObject* self)
{
    Calls().push_back("finalizer failure");
    static_cast<api::CullingGroup*>(self)->m_NativeHandle = nullptr;
}

// The body does not use the scope; the parameter makes a caller have one in hand before the fakes
// go in.
void Register(ApiScope&)
{
    FakeNative("OrvexEngine.Texture2D::Internal_Create", &CreateTexture);
    FakeNative("OrvexEngine.Texture::Internal_GetWidth", &Width);
    FakeNative("OrvexEngine.Texture::Internal_GetHeight", &Height);
    FakeNative("OrvexEngine.Texture2D::SetPixels", &SetPixels);
    FakeNative("OrvexEngine.Sprite::INTERNAL_CALL_Create", &CreateSprite);
    FakeNative("OrvexEngine.GL::IssuePluginEventInternal", &PluginEvent);
    FakeNative("OrvexEngine.CullingGroup::Dispose", &DisposeGroup);
    FakeNative("OrvexEngine.CullingGroup::FinalizerFailure", &GroupFinalizerFailure);
}

// Gives a static script method that logs its label when called. A label met before returns the
// method it already has and ignores the new parameters, so each label must keep one signature.
ScriptMethod* Recorder(const char* label, std::vector<ScriptType> params)
{
    ScriptClass* k = ScriptRegisterClass(ScriptRegisterImage("Assembly-CSharp.dll"), "", "RenderingRecorders", nullptr, 16);
    for (ScriptMethod* m : k->methods)
        if (m->name == label)
            return m;
    // The lambda keeps its own copy of the text, so the label's pointer need not outlive this
    // call.
    std::string name = label;
    return ScriptAddMethod(k, label, std::move(params), ScriptTypeOf(ScriptGetCorlibClasses().voidClass), kScriptMethodStatic,
                           [name](void*, void** args) {
                               std::string text = name;
                               // True for labels that begin with "event". Only those read the
                               // first argument, as a CullingGroupEvent, so such a label must be
                               // given that parameter type. The camera labels leave their
                               // arguments alone, which is why a null camera does no harm.
                               if (name.rfind("event", 0) == 0)
                                   text += ":" + std::to_string(static_cast<api::CullingGroupEvent*>(args[0])->m_Index);
                               Calls().push_back(text);
                               // The method is void, so an empty reference goes back.
                               return ScriptRef<ScriptObject>();
                           });
}
} // namespace renderingtests

using namespace renderingtests;

TEST(ScriptApiCamera, CallbacksRunInTheOrderTheyWereCombined)
{
    ApiScope scope;
    const ScriptType cameraType = ScriptTypeOf(api::ScriptClassOf<api::Camera>());
    // The target is null because the recorder methods are static.
    ScriptRef<api::Camera::CameraCallback> first = api::Camera::CameraCallback::Create(nullptr, Recorder("first", { cameraType }));
    ScriptRef<api::Camera::CameraCallback> second = api::Camera::CameraCallback::Create(nullptr, Recorder("second", { cameraType }));
    Calls().clear();
    // Firing with no callback in the list must pass silently.
    api::Camera::FireOnPreRender(nullptr);
    EXPECT_TRUE(Calls().empty());
    api::Camera::onPreRender.ref = ScriptDelegateCombine(first.Get(), second.Get());
    api::Camera::FireOnPreRender(nullptr);
    api::Camera::FireOnPostRender(nullptr); // another list: nothing
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "first", "second" }));
    // The list is static and outlives the scope; left in place, both recorders would run in later
    // tests that fire it.
    api::Camera::onPreRender.ref = nullptr;
}

TEST(ScriptApiDisplay, TheEngineRebuildsTheListAndMouseCoordinatesTruncate)
{
    ApiScope scope;
    Register(scope);
    // The display answering the mouse is this test's alone: the real one goes back at its end,
    // so that later tests' mice land on display 0 again.
    constexpr const char* kRelativeMouse = "OrvexEngine.Display::RelativeMouseAtImpl";
    // A destructor does the restoring, so it also happens when one of the asserts below leaves the
    // test early.
    struct RestoreNative
    {
        const void* real;
        ~RestoreNative()
        {
            RegisterInternalCall(kRelativeMouse, real);
            // Callers may have bound the fake already; forgetting the bound calls makes them look
            // the name up again and find the real native.
            OrvexEngine::ForgetBoundInternalCalls();
        }
    } restore{ ResolveInternalCall(kRelativeMouse) };
    // Has to come after restore is set up, which must catch the real native and not the fake.
    FakeNative(kRelativeMouse, &RelativeMouseAt);
    ASSERT_TRUE(api::Display::displays.ref);
    ScriptRef<ScriptArray> handles = ScriptArrayNew(ScriptGetCorlibClasses().intPtr, 3);
    // The handles 0x100, 0x101 and 0x102 are invented and serve only for comparison.
    for (size_t i = 0; i < 3; ++i)
        handles->At<void*>(i) = reinterpret_cast<void*>(uintptr_t(0x100 + i));
    api::Display::RecreateDisplayList(handles.Get());
    ASSERT_EQ(ScriptArrayLength(api::Display::displays.ref.Get()), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(api::ArrayElement<api::Display>(api::Display::displays.ref.Get(), i)->m_NativeDisplay, reinterpret_cast<void*>(uintptr_t(0x100 + i)));
    // The main display must be the very object at index 0, not another one with the same handle.
    EXPECT_EQ(api::Display::mainDisplay.ref.Get(), api::ArrayElement<api::Display>(api::Display::displays.ref.Get(), 0).Get());
    Calls().clear();
    // Nothing may reach the log from this; the comparison below expects the mouse entry alone.
    api::Display::FireDisplaysUpdated();
    // Truncation goes towards zero: 10.9 becomes 10 and -3.7 becomes -3, where rounding down would
    // give -4. The fake then answers 11, -2 and display 2, and the 5 passed as z does not come
    // back.
    const api::Vector3 relative = api::Display::RelativeMouseAt({ 10.9f, -3.7f, 5 });
    EXPECT_EQ(Calls(), std::vector<std::string>{ "mouse:10,-3" });
    EXPECT_EQ(relative.x, 11.0f);
    EXPECT_EQ(relative.y, -2.0f);
    EXPECT_EQ(relative.z, 2.0f);
    // The static list still holds the three invented handles here, and they must not be left for a
    // later test.
    api::Display::InitializeDisplays();
}

TEST(ScriptApiCullingGroup, EventsGoOneByOneAndADisposedGroupFinalisesQuietly)
{
    ApiScope scope;
    Register(scope);
    ScriptRef<api::CullingGroup> group = api::NewScriptObject<api::CullingGroup>();
    // The first value of each event is the index that the recorder logs.
    api::CullingGroupEvent events[3] = { { 4, 0, 1, {} }, { 5, 1, 0, {} }, { 6, 0, 0, {} } };
    Calls().clear();
    api::CullingGroup::SendEvents(group.Get(), events, 3); // no handler
    ScriptRef<api::CullingGroup::StateChanged> handler =
        api::CullingGroup::StateChanged::Create(nullptr, Recorder("event", { ScriptTypeOf(api::ScriptClassOf<api::CullingGroupEvent>()) }));
    group->m_OnStateChanged = ScriptRef<ScriptDelegate>(handler.Get());
    // A count of zero must call nothing even with a handler set. The log below holds exactly three
    // entries, which covers this call and the earlier one without a handler.
    api::CullingGroup::SendEvents(group.Get(), events, 0);
    api::CullingGroup::SendEvents(group.Get(), events, 3);
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "event:4", "event:5", "event:6" }));

    Calls().clear();
    // Any non-null value will do as a native group, since the fakes only clear it.
    group->m_NativeHandle = reinterpret_cast<void*>(uintptr_t(1));
    group->Dispose();
    group.Reset(); // the finaliser finds no native group
    EXPECT_EQ(Calls(), std::vector<std::string>{ "dispose" });
    ScriptRef<api::CullingGroup> forgotten = api::NewScriptObject<api::CullingGroup>();
    forgotten->m_NativeHandle = reinterpret_cast<void*>(uintptr_t(1));
    // Dropped with its handle still set, the group must report through the finaliser's native and
    // not through Dispose. The finaliser has to run within Reset, because the log is read straight
    // afterwards.
    forgotten.Reset();
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "dispose", "finalizer failure" }));
}

TEST(ScriptApiTextures, ConstructorDefaultsMipSizesSpritesAndThePluginEvent)
{
    ApiScope scope;
    Register(scope);
    Calls().clear();
    // Only the size is given, so the log shows the defaults: format 4, mips on, not linear. The
    // second texture sets all of them, and its RGBA32 is the same format 4.
    ScriptRef<api::Texture2D> texture = api::Texture2D::New(64, 32);
    ScriptRef<api::Texture2D> linear = api::Texture2D::New(8, 8, api::RGBA32, false, true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "create:64x32 f4 m1 l0", "create:8x8 f4 m0 l1" }));
    Calls().clear();
    ScriptRef<ScriptArray> colors = ScriptArrayNew(api::ScriptClassOf<api::Color>(), 1);
    // Each level halves the size: 64x32 at level 3 is 8x4. At level 6 the width is 1 and the
    // height would be 0, so it is held at 1. Without a level the full size goes to level 0.
    texture->SetPixels(colors.Get(), 3);
    texture->SetPixels(colors.Get(), 6);
    texture->SetPixels(colors.Get());
    EXPECT_EQ(Calls(), (std::vector<std::string>{ "pixels:0,0 8x4 @3", "pixels:0,0 1x1 @6", "pixels:0,0 64x32 @0" }));
    Calls().clear();
    // Extrude 0, mesh type 1 and the empty border are the defaults for the arguments left out.
    api::Sprite::Create(texture.Get(), api::Rect(0, 0, 8, 8), { 0.5f, 0.5f }, 100);
    EXPECT_EQ(Calls(), std::vector<std::string>{ "sprite:100 e0 t1 b0" });
    Calls().clear();
    // The script side must refuse a null callback before it reaches the native, hence the empty
    // log.
    EXPECT_EQ(Catch([] { api::GL::IssuePluginEvent(nullptr, 3); }).className, "System.ArgumentException");
    EXPECT_TRUE(Calls().empty());
    api::GL::IssuePluginEvent(reinterpret_cast<void*>(&PluginEvent), 3);
    EXPECT_EQ(Calls(), std::vector<std::string>{ "plugin:3" });
}

namespace renderingtests
{
// The limits come from the engine's own natives, registered after the script classes: the
// first read of the class fills them.
TEST(ScriptApiTerrainData, TheLimitsAreTheEnginesOnTheFirstRead)
{
    ApiScope scope;
    const api::TerrainData::Limits& limits = api::TerrainData::GetLimits();
    struct Case
    {
        const char* name;
        // Copied while the table is built, so every value comes from the one GetLimits call above.
        int32_t read;
        int32_t expected;
    };
    const Case cases[] = {
        { "maximum resolution", limits.kMaximumResolution, 34816 },
        { "minimum detail resolution per patch", limits.kMinimumDetailResolutionPerPatch, 8 },
        { "maximum detail resolution per patch", limits.kMaximumDetailResolutionPerPatch, 1000 },
        { "maximum detail patch count", limits.kMaximumDetailPatchCount, 10000 },
        { "minimum alphamap resolution", limits.kMinimumAlphamapResolution, 16 },
        { "maximum alphamap resolution", limits.kMaximumAlphamapResolution, 2048 },
        { "minimum base map resolution", limits.kMinimumBaseMapResolution, 16 },
        { "maximum base map resolution", limits.kMaximumBaseMapResolution, 2048 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.read) << c.name;
    // Compares addresses: a second read must hand back the same object, not an equal copy.
    EXPECT_EQ(&limits, &api::TerrainData::GetLimits()) << "filled once";
}
} // namespace renderingtests
