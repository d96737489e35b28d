// The components' tests: a canvas scope (UI library classes, a default canvas material) with the
// game's classes registered, game components added to canvas objects, and the frame time the
// components read, set by the test.
#pragma once

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Testing/GameTestSupport.h"
#include "ScriptApi/Core/InternalCall.h"
#include "UI/Testing/UICoreTestSupport.h"

namespace componenttest
{
struct FrameClock
{
    static inline float deltaTime = 0.02f;
    static inline float timeScale = 1.0f;
    static float DeltaTime() { return deltaTime; }
    static float TimeScale() { return timeScale; }
};

using DeltaTimeSlot = OrvexEngine::InternalCallSlot<"OrvexEngine.Time::get_deltaTime()", float()>;
using TimeScaleSlot = OrvexEngine::InternalCallSlot<"OrvexEngine.Time::get_timeScale()", float()>;

class ComponentScope : public uitest::UICoreScope
{
public:
    ComponentScope()
    {
        RegisterGameScriptClasses();
        gametest::GiveUIManagerALoadingOverlay();
        m_RealDeltaTime = ScriptResolveInternalCall("OrvexEngine.Time::get_deltaTime()");
        m_RealTimeScale = ScriptResolveInternalCall("OrvexEngine.Time::get_timeScale()");
    }
    ~ComponentScope()
    {
        if (m_ClockFaked)
        {
            RegisterInternalCall("OrvexEngine.Time::get_deltaTime()", m_RealDeltaTime);
            RegisterInternalCall("OrvexEngine.Time::get_timeScale()", m_RealTimeScale);
            DeltaTimeSlot::s_Function.store(nullptr);
            TimeScaleSlot::s_Function.store(nullptr);
        }
    }

    // The components read the test's frame time from now on (the call sites bind again).
    void FakeFrameClock(float deltaTime, float timeScale = 1.0f)
    {
        FrameClock::deltaTime = deltaTime;
        FrameClock::timeScale = timeScale;
        scriptapitest::FakeNative("OrvexEngine.Time::get_deltaTime()", &FrameClock::DeltaTime);
        scriptapitest::FakeNative("OrvexEngine.Time::get_timeScale()", &FrameClock::TimeScale);
        DeltaTimeSlot::s_Function.store(nullptr);
        TimeScaleSlot::s_Function.store(nullptr);
        m_ClockFaked = true;
    }

    static ScriptClass* GameClass(const char* name) { return gametest::GameClass(name); }

    // A game component of the named class on the object.
    template<class T>
    static ScriptRef<T> AddGameComponent(OrvexEngine::GameObject* go, const char* className)
    {
        return uitest::AddComponentOf<T>(go, GameClass(className));
    }

private:
    const void* m_RealDeltaTime = nullptr;
    const void* m_RealTimeScale = nullptr;
    bool m_ClockFaked = false;
};
} // namespace componenttest
