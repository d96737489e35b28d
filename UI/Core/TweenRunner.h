// Tweens: a colour or a float animated from a start to a target value over a duration, each
// intermediate value reported to the tween's callback; and TweenRunner<T>, which plays one tween
// at a time as a coroutine of the behaviour that hosts it (a graphic's colour cross-fade, a
// dropdown list's fade). Starting a tween stops the one running: it keeps the value it reached
// and never reports its end. A tween on real time (ignoreTimeScale) runs on unscaled frame time,
// so a paused game still finishes its UI fades. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/Events.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Mathf.h"

namespace OrvexEngine::UI
{
// The callbacks' events: one colour, one float.
struct ColorTweenCallback : OrvexEvent<Color>
{
    static ScriptRef<ColorTweenCallback> New();
};
struct FloatTweenCallback : OrvexEvent<float>
{
    static ScriptRef<FloatTweenCallback> New();
};

enum class ColorTweenMode : int32_t
{
    All = 0,
    RGB = 1,
    Alpha = 2,
};

// Value records: a copy is a separate tween that shares its callback event.
struct ColorTween
{
    ScriptRef<ColorTweenCallback> m_Target;
    Color m_StartColor;
    Color m_TargetColor;
    ColorTweenMode m_TweenMode = ColorTweenMode::All;
    float m_Duration = 0.0f;
    bool m_IgnoreTimeScale = false;

    Color get_startColor() const { return m_StartColor; }
    void set_startColor(Color value) { m_StartColor = value; }
    Color get_targetColor() const { return m_TargetColor; }
    void set_targetColor(Color value) { m_TargetColor = value; }
    ColorTweenMode get_tweenMode() const { return m_TweenMode; }
    void set_tweenMode(ColorTweenMode value) { m_TweenMode = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }
    float GetDuration() const { return m_Duration; }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }

    bool ValidTarget() const { return bool(m_Target); }
    void AddOnChangedCallback(EventCallback<Color>* callback);
    // The colour at p (clamped to 0..1) with the channels the mode keeps from the start.
    void TweenValue(float floatPercentage);
};

struct FloatTween
{
    ScriptRef<FloatTweenCallback> m_Target;
    float m_StartValue = 0.0f;
    float m_TargetValue = 0.0f;
    float m_Duration = 0.0f;
    bool m_IgnoreTimeScale = false;

    float get_startValue() const { return m_StartValue; }
    void set_startValue(float value) { m_StartValue = value; }
    float get_targetValue() const { return m_TargetValue; }
    void set_targetValue(float value) { m_TargetValue = value; }
    float get_duration() const { return m_Duration; }
    void set_duration(float value) { m_Duration = value; }
    bool get_ignoreTimeScale() const { return m_IgnoreTimeScale; }
    void set_ignoreTimeScale(bool value) { m_IgnoreTimeScale = value; }
    float GetDuration() const { return m_Duration; }
    bool GetIgnoreTimescale() const { return m_IgnoreTimeScale; }

    bool ValidTarget() const { return bool(m_Target); }
    void AddOnChangedCallback(EventCallback<float>* callback);
    void TweenValue(float floatPercentage);
};

void LogTweenRunnerWithoutHost();

template<class T>
struct TweenRunner
{
    // Not held: the host owns the runner, so a reference would keep the host alive for ever.
    MonoBehaviour* m_CoroutineContainer = nullptr;
    // The enumerator of the last tween started; kept after it finishes by itself.
    ScriptRef<ScriptEnumerator> m_Tween;

    void Init(MonoBehaviour* coroutineContainer) { m_CoroutineContainer = coroutineContainer; }

    void StartTween(const T& info)
    {
        if (m_CoroutineContainer == nullptr || Object::CompareObjects(m_CoroutineContainer, nullptr))
        {
            LogTweenRunnerWithoutHost();
            return;
        }
        StopTween();
        if (!m_CoroutineContainer->get_gameObject()->get_activeInHierarchy())
        {
            T ended = info;
            ended.TweenValue(1.0f);
            return;
        }
        m_Tween = Start(info).ToEnumerator();
        ScriptRef<ScriptEnumerator> routine = m_Tween;
        m_CoroutineContainer->StartCoroutine(routine.Get());
    }

    void StopTween()
    {
        if (!m_Tween)
            return;
        ScriptRef<ScriptEnumerator> routine = std::move(m_Tween);
        m_CoroutineContainer->StopCoroutine(routine.Get());
    }

    // One step a frame; the first runs inside StartCoroutine.
    static ScriptCoroutine Start(T tweenInfo)
    {
        // The record leaves the parameter, so a finished tween lets its callback go at once.
        T tween = std::move(tweenInfo);
        if (!tween.ValidTarget())
            co_return;
        float elapsedTime = 0.0f;
        while (elapsedTime < tween.get_duration())
        {
            elapsedTime += tween.get_ignoreTimeScale() ? Time::get_unscaledDeltaTime() : Time::get_deltaTime();
            tween.TweenValue(Mathf::Clamp01(elapsedTime / tween.get_duration()));
            co_yield ScriptRef<ScriptObject>();
        }
        tween.TweenValue(1.0f);
    }
};

void RegisterTweenClasses();
} // namespace OrvexEngine::UI
