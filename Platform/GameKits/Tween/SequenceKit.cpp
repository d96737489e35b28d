#include "Platform/GameKits/Tween/SequenceKit.h"

#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Core/Graphic.h"

#include <cmath>
#include <memory>

namespace GameKits
{
using OrvexEngine::Quaternion;
using OrvexEngine::Transform;
using OrvexEngine::Vector3;

namespace
{
constexpr float kTwoPi = 6.28318530718f;

Vector3 LerpUnclamped(Vector3 a, Vector3 b, float p)
{
    return Vector3(a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p, a.z + (b.z - a.z) * p);
}

Vector3 Snap(Vector3 v, bool snapping)
{
    return snapping ? Vector3(std::round(v.x), std::round(v.y), std::round(v.z)) : v;
}

// The shortest signed turn from a to b, in degrees (-180, 180].
float ShortestTurn(float a, float b)
{
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d <= -180.0f)
        d += 360.0f;
    return d;
}

// A tween of a Vector3 channel of a transform between the value read at the start and end.
// The start and the end of a tween between a value read as it starts and a given end, which a
// relative tween adds to the start. The tween is known only once made: its capture reads it
// through the slot.
template<class T>
struct Span
{
    T start{};
    T end{};
    const Tween* tween = nullptr;

    void Capture(T value, T given)
    {
        start = value;
        end = tween != nullptr && tween->IsRelative() ? value + given : given;
    }
};

template<class Read, class Write>
TweenHandle VectorTween(Transform* transform, Vector3 end, float duration, Read read, Write write, bool snapping)
{
    ScriptRef<Transform> held(transform);
    auto span = std::make_shared<Span<Vector3>>();
    TweenHandle tween = StartTween(
        duration, [held, span, end, read]() { span->Capture(read(held.Get()), end); },
        [held, span, write, snapping](float p) { write(held.Get(), Snap(LerpUnclamped(span->start, span->end, p), snapping)); });
    span->tween = tween.get();
    tween->SetTarget(transform);
    return tween;
}

TweenHandle RotateTween(Transform* transform, Vector3 endEuler, float duration, RotateMode mode, bool local)
{
    ScriptRef<Transform> held(transform);
    auto start = std::make_shared<Vector3>();
    auto startRotation = std::make_shared<Quaternion>();
    TweenHandle tween = StartTween(
        duration,
        [held, start, startRotation, local]() {
            *startRotation = local ? held->get_localRotation() : held->get_rotation();
            *start = startRotation->get_eulerAngles();
        },
        [held, start, endEuler, mode, local](float p) {
            Vector3 end = endEuler;
            if (mode == RotateMode::Fast)
                end = Vector3(start->x + ShortestTurn(start->x, endEuler.x), start->y + ShortestTurn(start->y, endEuler.y),
                              start->z + ShortestTurn(start->z, endEuler.z));
            const Quaternion rotation = Quaternion::Euler(LerpUnclamped(*start, end, p));
            if (local)
                held->set_localRotation(rotation);
            else
                held->set_rotation(rotation);
        });
    (void)startRotation;
    tween->SetTarget(transform);
    return tween;
}
} // namespace

TweenHandle TweenFloat(std::function<float()> getter, std::function<void(float)> setter, float end, float duration)
{
    auto span = std::make_shared<Span<float>>();
    TweenHandle tween = StartTween(
        duration, [getter, span, end]() { span->Capture(getter(), end); },
        [setter, span](float p) { setter(span->start + (span->end - span->start) * p); });
    span->tween = tween.get();
    return tween;
}

TweenHandle TweenDouble(std::function<double()> getter, std::function<void(double)> setter, double end, float duration)
{
    auto span = std::make_shared<Span<double>>();
    TweenHandle tween = StartTween(
        duration, [getter, span, end]() { span->Capture(getter(), end); },
        [setter, span](float p) { setter(span->start + (span->end - span->start) * double(p)); });
    span->tween = tween.get();
    return tween;
}

TweenHandle TweenVector3(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end, float duration)
{
    auto span = std::make_shared<Span<Vector3>>();
    TweenHandle tween = StartTween(
        duration, [getter, span, end]() { span->Capture(getter(), end); },
        [setter, span](float p) { setter(LerpUnclamped(span->start, span->end, p)); });
    span->tween = tween.get();
    return tween;
}

TweenHandle TweenFloatFromTo(float start, float end, std::function<void(float)> setter, float duration)
{
    return StartTween(duration, nullptr, [setter, start, end](float p) { setter(start + (end - start) * p); });
}

TweenHandle TweenMove(Transform* transform, Vector3 end, float duration, bool snapping)
{
    return VectorTween(
        transform, end, duration, [](Transform* t) { return t->get_position(); }, [](Transform* t, Vector3 v) { t->set_position(v); }, snapping);
}

TweenHandle TweenLocalMove(Transform* transform, Vector3 end, float duration, bool snapping)
{
    return VectorTween(
        transform, end, duration, [](Transform* t) { return t->get_localPosition(); }, [](Transform* t, Vector3 v) { t->set_localPosition(v); },
        snapping);
}

TweenHandle TweenRotate(Transform* transform, Vector3 endEuler, float duration, RotateMode mode)
{
    return RotateTween(transform, endEuler, duration, mode, false);
}

TweenHandle TweenLocalRotate(Transform* transform, Vector3 endEuler, float duration, RotateMode mode)
{
    return RotateTween(transform, endEuler, duration, mode, true);
}

TweenHandle TweenScale(Transform* transform, Vector3 end, float duration)
{
    return VectorTween(
        transform, end, duration, [](Transform* t) { return t->get_localScale(); }, [](Transform* t, Vector3 v) { t->set_localScale(v); }, false);
}

TweenHandle TweenScale(Transform* transform, float end, float duration)
{
    return TweenScale(transform, Vector3(end, end, end), duration);
}

TweenHandle TweenScaleAxis(Transform* transform, int32_t axis, float end, float duration)
{
    ScriptRef<Transform> held(transform);
    auto start = std::make_shared<float>(0.0f);
    auto component = [axis](Vector3& v) -> float& { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    TweenHandle tween = StartTween(
        duration,
        [held, start, component]() {
            Vector3 scale = held->get_localScale();
            *start = component(scale);
        },
        [held, start, end, component](float p) {
            Vector3 scale = held->get_localScale();
            component(scale) = *start + (end - *start) * p;
            held->set_localScale(scale);
        });
    tween->SetTarget(transform);
    return tween;
}

TweenHandle ShakeScale(Transform* transform, float duration, Vector3 strength, int32_t vibrato)
{
    ScriptRef<Transform> held(transform);
    auto start = std::make_shared<Vector3>();
    const float turns = float(std::max(1, vibrato)) * std::max(0.0f, duration);
    TweenHandle tween = StartTween(
        duration, [held, start]() { *start = held->get_localScale(); },
        [held, start, strength, turns](float p) {
            const float fade = 1.0f - p;
            const float angle = kTwoPi * turns * p;
            held->set_localScale(Vector3(start->x + strength.x * fade * std::sin(angle), start->y + strength.y * fade * std::sin(angle + kTwoPi / 3.0f),
                                         start->z + strength.z * fade * std::sin(angle + 2.0f * kTwoPi / 3.0f)));
        });
    tween->SetEase(TweenEase::Linear).SetTarget(transform);
    return tween;
}

TweenHandle TweenColor(OrvexEngine::UI::Graphic* graphic, OrvexEngine::Color end, float duration)
{
    ScriptRef<OrvexEngine::UI::Graphic> held(graphic);
    auto start = std::make_shared<OrvexEngine::Color>();
    TweenHandle tween = StartTween(
        duration, [held, start]() { *start = held->get_color(); },
        [held, start, end](float p) {
            const OrvexEngine::Color& from = *start;
            held->set_color(OrvexEngine::Color(from.r + (end.r - from.r) * p, from.g + (end.g - from.g) * p, from.b + (end.b - from.b) * p,
                                               from.a + (end.a - from.a) * p));
        });
    tween->SetTarget(graphic);
    return tween;
}

TweenHandle TweenAlpha(OrvexEngine::UI::Graphic* graphic, float end, float duration)
{
    ScriptRef<OrvexEngine::UI::Graphic> held(graphic);
    auto start = std::make_shared<float>(0.0f);
    TweenHandle tween = StartTween(
        duration, [held, start]() { *start = held->get_color().a; },
        [held, start, end](float p) {
            OrvexEngine::Color colour = held->get_color();
            colour.a = *start + (end - *start) * p;
            held->set_color(colour);
        });
    tween->SetTarget(graphic);
    return tween;
}

TweenHandle TweenAlpha(OrvexEngine::CanvasGroup* group, float end, float duration)
{
    ScriptRef<OrvexEngine::CanvasGroup> held(group);
    auto start = std::make_shared<float>(0.0f);
    TweenHandle tween = StartTween(
        duration, [held, start]() { *start = held->get_alpha(); }, [held, start, end](float p) { held->set_alpha(*start + (end - *start) * p); });
    tween->SetTarget(group);
    return tween;
}
} // namespace GameKits
