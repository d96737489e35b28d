// The finalisers of the script objects that own an engine record: an engine release that raises
// while the collector finalises the object is logged as an exception, neither dropped nor
// raised on. Each release is wrapped so that it frees the record as the engine does and then
// raises on request.
#include "ScriptApi/Animation/AnimationCurve.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Platform/Notifications.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Rendering/TextGenerator.h"
#include "ScriptApi/Rendering/Texture.h"
#include "ScriptApi/Web/OrvexWebRequest.h"
#include "ScriptApi/Web/WWW.h"

#include "Classes/OrvexAppController.h"
#include "Platform/UserNotifications/UserNotifications.h"
#include "Runtime/Bindings/IOSNotificationBindings.h"
#include "Runtime/LegacyNetworking/Ping.h"
#include "Runtime/PlatformLayer/iOS/RemoteNotifications.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace finalizercleanuptests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

// The releases under test, by the internal call a finaliser makes.
const char* const kReleases[] = {
    "OrvexEngine.GUIStyle::Cleanup()",
    "OrvexEngine.GUIStyleState::Cleanup()",
    "OrvexEngine.iOS.LocalNotification::Destroy()",
    "OrvexEngine.iOS.RemoteNotification::Destroy()",
    "OrvexEngine.Ping::DestroyPing()",
    "OrvexEngine.Networking.DownloadHandler::InternalDestroy()",
    "OrvexEngine.Networking.UploadHandler::InternalDestroy()",
    "OrvexEngine.Networking.OrvexWebRequest::InternalDestroy()",
    "OrvexEngine.Gradient::Cleanup()",
    "OrvexEngine.AnimationCurve::Cleanup()",
    "OrvexEngine.TextGenerator::Dispose_cpp()",
    "OrvexEngine.WWW::DestroyWWW(System.Boolean)",
};
constexpr size_t kReleaseCount = sizeof(kReleases) / sizeof(kReleases[0]);
constexpr size_t kWWWRelease = kReleaseCount - 1; // the one release with a flag

const void* s_EngineReleases[kReleaseCount] = {};
const char* s_Failing = nullptr; // the release that raises, none when null

std::string FailureText(const char* release)
{
    return std::string(release) + " fails";
}

void RaiseIfFailing(const char* release)
{
    if (s_Failing == release)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, FailureText(release).c_str(), nullptr));
}

template<size_t N>
void FailingRelease(ScriptObject* self)
{
    reinterpret_cast<void (*)(ScriptObject*)>(const_cast<void*>(s_EngineReleases[N]))(self);
    RaiseIfFailing(kReleases[N]);
}

void FailingWWWRelease(ScriptObject* self, int32_t cancel)
{
    reinterpret_cast<void (*)(ScriptObject*, int32_t)>(const_cast<void*>(s_EngineReleases[kWWWRelease]))(self, cancel);
    RaiseIfFailing(kReleases[kWWWRelease]);
}

template<size_t... N>
void WrapReleases(std::index_sequence<N...>)
{
    for (size_t i = 0; i < kReleaseCount; ++i)
        s_EngineReleases[i] = ResolveInternalCall(kReleases[i]);
    (FakeNative(kReleases[N], &FailingRelease<N>), ...);
    FakeNative(kReleases[kWWWRelease], &FailingWWWRelease);
}

// The engine's releases, wrapped once for the program; a wrapper passes through while its
// release is not the failing one.
void WrapReleasesOnce()
{
    static const bool wrapped = [] {
        WrapReleases(std::make_index_sequence<kWWWRelease>());
        return true;
    }();
    (void)wrapped;
}

// The engine's record of a handler holds its script object until the handler is released, so
// the collector never reaches a handler that is alone: its class's finaliser is run here as the
// collector runs it.
void RunFinalizerOf(ScriptObject* object)
{
    object->m_Class->finalizer(object);
}

// A ping service that never answers: the record stays the object's alone.
void NoPing(PingRecord*) {}

class FinalizerScope : public ApiScope
{
public:
    FinalizerScope() : m_SavedPing(GetPingService())
    {
        WrapReleasesOnce();
        SetPingService(&NoPing);
        InstallWebConnectionCalls();
        ResetNotificationQueuesForTests();
    }
    ~FinalizerScope()
    {
        s_Failing = nullptr;
        ResetNotificationQueuesForTests();
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetPingService(m_SavedPing);
    }

    testing_http::HttpFixture server;

private:
    webrequesttest::WebRequestModuleScope m_Module;
    PingService m_SavedPing;
};
} // namespace finalizercleanuptests

using namespace finalizercleanuptests;

TEST(ScriptApiFinalizers, AnEngineReleaseThatFailsInAFinalizerIsLoggedAsAnException)
{
    FinalizerScope scope;
    struct Case
    {
        const char* what;
        const char* release;
        // Makes the object and lets it go: its last reference gone, the collector finalises it.
        std::function<void()> makeAndDrop;
    };
    const Case cases[] = {
        { "a style", "OrvexEngine.GUIStyle::Cleanup()", [] { api::GUIStyle::New(); } },
        { "a style state of its own", "OrvexEngine.GUIStyleState::Cleanup()", [] { api::GUIStyleState::New(); } },
        { "a local notification", "OrvexEngine.iOS.LocalNotification::Destroy()", [] { api::LocalNotification::New(); } },
        { "a received remote notification", "OrvexEngine.iOS.RemoteNotification::Destroy()",
          [] {
              QueueRemoteNotification(usernotifications::ParseJson(R"({"aps":{"alert":"Your turn"}})"));
              ASSERT_TRUE(NewScriptRemoteNotificationFromQueue(0));
          } },
        { "a ping", "OrvexEngine.Ping::DestroyPing()", [] { api::Ping::New(Text("127.0.0.1").Get()); } },
        { "a download handler", "OrvexEngine.Networking.DownloadHandler::InternalDestroy()",
          [] { RunFinalizerOf(api::DownloadHandlerBuffer::New().Get()); } },
        { "an upload handler", "OrvexEngine.Networking.UploadHandler::InternalDestroy()",
          [] { RunFinalizerOf(api::UploadHandlerRaw::New(nullptr).Get()); } },
        { "a request", "OrvexEngine.Networking.OrvexWebRequest::InternalDestroy()",
          [] { api::OrvexWebRequest::New(Text("http://127.0.0.1/").Get(), Text("GET").Get()); } },
        { "the download handler a request owns, released by the request's finalizer",
          "OrvexEngine.Networking.DownloadHandler::InternalDestroy()",
          [] {
              ScriptRef<api::OrvexWebRequest> request = api::OrvexWebRequest::New(Text("http://127.0.0.1/").Get(), Text("GET").Get());
              request->set_downloadHandler(api::DownloadHandlerBuffer::New().Get());
              request->set_ownsDownloadHandler(true);
          } },
        { "a gradient", "OrvexEngine.Gradient::Cleanup()", [] { api::Gradient::New(); } },
        { "a curve", "OrvexEngine.AnimationCurve::Cleanup()", [] { api::AnimationCurve::New(); } },
        { "a text generator", "OrvexEngine.TextGenerator::Dispose_cpp()", [] { api::TextGenerator::New(); } },
        { "a finished WWW", "OrvexEngine.WWW::DestroyWWW(System.Boolean)",
          [&scope] {
              ScriptRef<api::WWW> www = api::WWW::New(Text(scope.server.Url("/table").c_str()).Get());
              ASSERT_TRUE(webrequesttest::PumpUntil([&] { return www->get_isDone(); }));
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const char* const* release = std::find_if(std::begin(kReleases), std::end(kReleases),
                                                  [&](const char* name) { return std::string(name) == c.release; });
        ASSERT_NE(std::end(kReleases), release);
        LogCapture log;
        s_Failing = *release;
        c.makeAndDrop();
        s_Failing = nullptr;
        const std::string expected = "InvalidOperationException: " + FailureText(c.release);
        size_t logged = 0;
        for (const CapturedLog& entry : log.Entries())
            if (entry.message.find(expected) != std::string::npos)
            {
                ++logged;
                EXPECT_EQ(kLogTypeException, entry.type) << entry.message;
            }
        EXPECT_LE(1u, logged) << "not dropped";
    }
}
