// A test's main camera: while the object lives, the engine's main-camera call answers the given
// camera (the carousel and the UI manager's aspect test ask for it). Main thread.
#pragma once

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

namespace gametest
{
class MainCameraFake
{
public:
    explicit MainCameraFake(OrvexEngine::Camera* camera) : m_Real(ScriptResolveInternalCall(kName))
    {
        Current() = camera;
        scriptapitest::FakeNative(kName, &MainCameraFake::Main);
        Slot::s_Function.store(nullptr);
    }
    ~MainCameraFake()
    {
        RegisterInternalCall(kName, m_Real);
        Slot::s_Function.store(nullptr);
        Current() = nullptr;
    }
    MainCameraFake(const MainCameraFake&) = delete;
    MainCameraFake& operator=(const MainCameraFake&) = delete;

private:
    static constexpr const char* kName = "OrvexEngine.Camera::get_main()";
    using Slot = OrvexEngine::InternalCallSlot<"OrvexEngine.Camera::get_main()", ScriptObject*()>;
    static OrvexEngine::Camera*& Current()
    {
        static OrvexEngine::Camera* camera = nullptr;
        return camera;
    }
    static ScriptObject* Main() { return ScriptRef<ScriptObject>(Current()).Detach(); }
    const void* m_Real;
};
} // namespace gametest
