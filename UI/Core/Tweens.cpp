/*
 * Turns the progress of a color or float tween into a value and hands it to the listeners. Each
 * TweenValue call blends start and target, then invokes the callback object in m_Target, which
 * AddOnChangedCallback creates with the first listener. The two callback types have to be
 * registered as script classes, which RegisterTweenClasses does.
 */
#include "UI/Core/TweenRunner.h"

#include "ScriptApi/Core/SavedListeners.h"
#include "UI/EventSystem/UIClassRegistration.h"

namespace OrvexEngine::UI
{
ScriptRef<ColorTweenCallback> ColorTweenCallback::New() { return NewConstructedScriptObject<ColorTweenCallback>(); }
ScriptRef<FloatTweenCallback> FloatTweenCallback::New() { return NewConstructedScriptObject<FloatTweenCallback>(); }

void ColorTween::AddOnChangedCallback(EventCallback<Color>* callback)
{
    if (!m_Target)
        m_Target = ColorTweenCallback::New();
    m_Target->AddListener(callback);
}

void ColorTween::TweenValue(float floatPercentage)
{
    if (!ValidTarget())
        return;
    Color color = Color::Lerp(m_StartColor, m_TargetColor, floatPercentage);
    // The blend covers all four channels, and the mode then restores those that must not move.
    // Halfway from (1, 0, 0, 1) to (0, 0, 1, 0), Alpha gives (1, 0, 0, 0.5) and RGB gives (0.5, 0,
    // 0.5, 1).
    if (m_TweenMode == ColorTweenMode::Alpha)
    {
        color.r = m_StartColor.r;
        color.g = m_StartColor.g;
        color.b = m_StartColor.b;
    }
    else if (m_TweenMode == ColorTweenMode::RGB)
        color.a = m_StartColor.a;
    ScriptRef<ColorTweenCallback> target = m_Target;
    target->Invoke(color);
}

void FloatTween::AddOnChangedCallback(EventCallback<float>* callback)
{
    if (!m_Target)
        m_Target = FloatTweenCallback::New();
    m_Target->AddListener(callback);
}

void FloatTween::TweenValue(float floatPercentage)
{
    if (!ValidTarget())
        return;
    // Progress is clamped, so an overshoot ends on the target: from 10 to 20, 0.25 gives 12.5 and
    // 1.5 gives 20.
    const float value = m_StartValue + (m_TargetValue - m_StartValue) * Mathf::Clamp01(floatPercentage);
    ScriptRef<FloatTweenCallback> target = m_Target;
    target->Invoke(value);
}

void LogTweenRunnerWithoutHost()
{
    ScriptRef<ScriptString> message = ScriptStringNew("A tween was started on a runner without a coroutine host: call TweenRunner.Init first.");
    Debug::LogWarning(message.Get());
}

void RegisterTweenClasses()
{
    const char* ns = "OrvexEngine.UI.CoroutineTween";
    ScriptImage* image = EventSystems::GetUIScriptImage();
    RegisterEventClassOf<ColorTweenCallback>(image, ns, "ColorTweenCallback", OrvexEvent<Color>::GetScriptClass());
    RegisterEventClassOf<FloatTweenCallback>(image, ns, "FloatTweenCallback", OrvexEvent<float>::GetScriptClass());
}
} // namespace OrvexEngine::UI
