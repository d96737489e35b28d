/*
 * Drives the array delegate, an empty array and single delegates through surface calls and posted
 * life-cycle events. Recorders write "name what" lines into one log that they share, so comparing
 * the whole log checks the order across members, the number of calls and the absence of unwanted
 * ones. Listener registration is shared between objects and outlasts a single call, which is why
 * the tests unregister or destroy listeners at chosen points.
 */
#include "Classes/Orvex/RenderPluginDelegate.h"

#include "Classes/Orvex/DisplayManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
namespace renderplugintests_detail
{
// Records every call it receives; answers the methods it is built with.
class Recorder : public RenderPluginDelegate
{
public:
    // The log is held by reference and must outlive the recorder.
    Recorder(std::vector<std::string>& log, const char* name, uint32_t methods, uint32_t events)
        : m_Log(log), m_Name(name), m_Methods(methods), m_Events(events)
    {
    }
    // The masks decide what counts as answered, not the overrides: a recorder overrides all four
    // surface methods but can claim just one.
    uint32_t AnsweredRenderPluginMethods() const override { return m_Methods; }
    uint32_t AnsweredLifeCycleEvents() const override { return m_Events; }
    void MainDisplayInited(OrvexDisplaySurfaceBase* s) override
    {
        // The base call stores the surface and registers the recorder; the checks on
        // MainDisplaySurface and on posted events depend on it.
        RenderPluginDelegate::MainDisplayInited(s);
        Note("inited");
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* p) override
    {
        // Changes the caller's structure so that a test can see the pointer was passed on; p must
        // not be null.
        p->msaaSampleCount += 1;
        Note("before");
    }
    void OnAfterMainDisplaySurfaceRecreate() override { Note("after"); }
    void OnFrameResolved() override { Note("resolved"); }
    void DidBecomeActive(const LifeCycleNotification& n) override { Note(std::string("active:") + n.name); }
    void WillTerminate(const LifeCycleNotification&) override { Note("terminate"); }
    void DidFinishLaunching(const LifeCycleNotification&) override { Note("launched"); }

private:
    void Note(const std::string& what) { m_Log.push_back(m_Name + " " + what); }
    std::vector<std::string>& m_Log;
    std::string m_Name;
    uint32_t m_Methods, m_Events;
};

const uint32_t kAllMethods = kRenderPluginMainDisplayInited | kRenderPluginBeforeMainDisplaySurfaceRecreate |
                             kRenderPluginAfterMainDisplaySurfaceRecreate | kRenderPluginFrameResolved;
// Launching is included on purpose: the recorder would log it, so its absence from the log shows
// that the array held it back.
const uint32_t kAllEvents = kLifeCycleDidFinishLaunching | kLifeCycleDidBecomeActive | kLifeCycleWillTerminate;
} // namespace renderplugintests_detail

TEST(RenderPluginDelegates, TheArrayForwardsOnlyWhatEachMemberAnswersInOrder)
{
    using namespace renderplugintests_detail;
    std::vector<std::string> log;
    auto full = std::make_shared<Recorder>(log, "a", kAllMethods, kAllEvents);
    auto initedOnly = std::make_shared<Recorder>(log, "b", kRenderPluginMainDisplayInited, 0);
    RenderPluginArrayDelegate array;
    // The array shares ownership while the test keeps its own pointers to inspect and unregister
    // members.
    array.SetDelegateArray({ full, initedOnly });
    OrvexDisplaySurfaceBase surface{};

    // Not yet a listener: the life cycle reaches nobody.
    PostLifeCycleNotification(kLifeCycleDidBecomeActive);
    EXPECT_TRUE(log.empty());

    array.MainDisplayInited(&surface);
    EXPECT_EQ(array.MainDisplaySurface(), &surface);
    EXPECT_EQ(full->MainDisplaySurface(), &surface);
    // The sample count starts at 1 and ends at 2, because "a" alone answers the call; had "b" been
    // called too, it would be 3.
    RenderingSurfaceParams params{ 1, 0, 0, 0, 0, 0 };
    array.OnBeforeMainDisplaySurfaceRecreate(&params);
    array.OnAfterMainDisplaySurfaceRecreate();
    array.OnFrameResolved();
    EXPECT_EQ(params.msaaSampleCount, 2) << "the parameters are passed by address";
    // Separates the direct calls from the posted events in the expected log.
    log.push_back("--");
    // Both the array and "a" are listening now, yet one "a active" line is expected. "b" has an
    // event mask of 0 and stays silent.
    PostLifeCycleNotification(kLifeCycleDidBecomeActive);
    PostLifeCycleNotification(kLifeCycleWillTerminate);
    // The member listens itself since its MainDisplayInited; the array does not tell it again.
    const std::vector<std::string> expected = { "a inited", "b inited", "a before", "a after", "a resolved", "--",
                                                "a active:UIApplicationDidBecomeActiveNotification", "a terminate" };
    EXPECT_EQ(log, expected);
    log.clear();
    // A member that never started listening hears the array's forwarding; launching is over
    // before any surface exists, so the array does not forward that one.
    UnregisterLifeCycleListener(full.get());
    // The array is still registered and "a" no longer observes, so this line can come only through
    // the forwarding path.
    PostLifeCycleNotification(kLifeCycleWillTerminate);
    PostLifeCycleNotification(kLifeCycleDidFinishLaunching);
    EXPECT_EQ(log, std::vector<std::string>{ "a terminate" });
    UnregisterLifeCycleListener(&array);
}

TEST(RenderPluginDelegates, AnEmptyArrayDoesNothing)
{
    RenderPluginArrayDelegate array;
    OrvexDisplaySurfaceBase surface{};
    RenderingSurfaceParams params{ 1, 2, 3, 0, 0, 0 };
    // With no members the base part still runs, so the array is registered and the event posted
    // below reaches an empty loop.
    array.MainDisplayInited(&surface);
    array.OnBeforeMainDisplaySurfaceRecreate(&params);
    array.OnAfterMainDisplaySurfaceRecreate();
    array.OnFrameResolved();
    PostLifeCycleNotification(kLifeCycleWillResignActive);
    EXPECT_EQ(params.msaaSampleCount, 1);
    EXPECT_EQ(params.renderW, 2);
    // The answered mask does not depend on the members, so it holds for an empty array as well.
    EXPECT_TRUE(array.Answers(kRenderPluginFrameResolved));
}

TEST(RenderPluginDelegates, APlainDelegateListensToNothingAndADestroyedOneIsForgotten)
{
    using namespace renderplugintests_detail;
    std::vector<std::string> log;
    RenderPluginDelegate plain;
    EXPECT_TRUE(plain.Answers(kRenderPluginMainDisplayInited));
    // The base mask is bit 0 alone, and frame-resolved is bit 3: 1 & 8 gives 0.
    EXPECT_FALSE(plain.Answers(kRenderPluginFrameResolved));
    {
        // The inner scope destroys the listener before the second post.
        Recorder listener(log, "x", kAllMethods, kAllEvents);
        // A null surface will do, as the base class just stores the pointer.
        listener.MainDisplayInited(nullptr);
        listener.MainDisplayInited(nullptr); // registering twice observes once
        PostLifeCycleNotification(kLifeCycleWillTerminate);
    }
    // A registration left behind would call into a destroyed object here.
    PostLifeCycleNotification(kLifeCycleWillTerminate);
    // Two "inited" lines come from the two direct calls; the single "terminate" shows one
    // registration and nothing heard after destruction.
    const std::vector<std::string> expected = { "x inited", "x inited", "x terminate" };
    EXPECT_EQ(log, expected);
}
} // namespace
