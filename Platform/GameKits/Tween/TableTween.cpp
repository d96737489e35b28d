/*
 * Builds tweens, and changes made at once, from a list of named, boxed arguments. The TableTween
 * functions at the end each pick an operation, and a shared builder per kind (channel, colour,
 * look, audio) reads the arguments through typed readers that fall back when a name is missing or
 * holds another type. A builder hands StartTween a start function, which captures the values to
 * run between, and a step function, which writes the value for the progress p; both share state
 * through shared_ptr. Configure then applies delay, easing, looping, callbacks and owner to the
 * new tween. The Update functions skip the tween and write the end value immediately. The builders
 * return null when their target or source can't be used, so callers have to check the handle.
 */
#include "Platform/GameKits/Tween/TableTween.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Core/Graphic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace GameKits
{
using OrvexEngine::Color;
using OrvexEngine::GameObject;
using OrvexEngine::Quaternion;
using OrvexEngine::Transform;
using OrvexEngine::Vector3;
namespace Args = TableTweenArgs;

// Replaces the value of an existing name in place, so a name occurs at most once and the lookups
// can stop at the first match. A null value is stored like any other: Has then answers true while
// Get returns null.
void TweenArgs::Set(const std::string& name, ScriptObject* value)
{
    for (Entry& entry : m_Entries)
        if (entry.first == name)
        {
            entry.second = ScriptRef<ScriptObject>(value);
            return;
        }
    m_Entries.emplace_back(name, ScriptRef<ScriptObject>(value));
}

// Null means either that the name is absent or that null was stored under it; Has tells the two
// apart.
ScriptObject* TweenArgs::Get(const std::string& name) const
{
    for (const Entry& entry : m_Entries)
        if (entry.first == name)
            return entry.second.Get();
    return nullptr;
}

bool TweenArgs::Has(const std::string& name) const
{
    return std::any_of(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) { return entry.first == name; });
}

// Returns whether an entry was there to remove. The order of the remaining entries is kept.
bool TweenArgs::Remove(const std::string& name)
{
    const auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& entry) { return entry.first == name; });
    if (it == m_Entries.end())
        return false;
    m_Entries.erase(it);
    return true;
}

namespace
{
// The enum classes used to box and recognise enum arguments. They stay null until
// RegisterTweenKitClasses runs, so read them through the accessor functions, which register on
// first use.
ScriptClass* s_EaseClass = nullptr;
ScriptClass* s_LoopClass = nullptr;
ScriptClass* s_SpaceClass = nullptr;

// Looks the class up before registering it, so repeated calls return the same class and a class
// that already exists under that name is used as it is.
ScriptClass* RegisterKitEnum(ScriptImage* image, const char* nameSpace, const char* name)
{
    ScriptClass* klass = ScriptClassFromName(image, nameSpace, name);
    if (klass == nullptr)
    {
        klass = ScriptRegisterValueType(image, nameSpace, name, int32_t(sizeof(int32_t)));
        klass->isEnum = true;
        // The single instance field starts right behind the object header, hence the offset of
        // sizeof(ScriptObject); that is where the boxed int32 lies.
        ScriptAddField(klass, "value__", ScriptTypeOf(ScriptGetCorlibClasses().int32), kScriptFieldPublic, int32_t(sizeof(ScriptObject)));
    }
    return klass;
}

// True for the class itself and for classes derived from it. A null value or a null class gives
// false, so callers may pass the result of Get directly.
bool IsOf(const ScriptObject* value, const ScriptClass* klass)
{
    return value != nullptr && klass != nullptr && ScriptClassIsSubclassOf(value->m_Class, klass, false);
}

// Does no type check: the caller must already have matched the value's class to T, or the bytes
// are read as the wrong type.
template<class T>
T Unboxed(ScriptObject* value)
{
    return *static_cast<const T*>(ScriptObjectUnbox(value));
}

// Takes a boxed float, double or int32 and converts it to float. On false, out is untouched;
// EndValue, AmountOf and ColourEnd rely on this by filling out with a default first and ignoring
// the result.
bool ReadFloat(const TweenArgs& args, const char* name, float& out)
{
    ScriptObject* value = args.Get(name);
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    if (value == nullptr)
        return false;
    if (value->m_Class == c.single)
        out = Unboxed<float>(value);
    else if (value->m_Class == c.doubleClass)
        out = float(Unboxed<double>(value));
    else if (value->m_Class == c.int32)
        out = float(Unboxed<int32_t>(value));
    else
        return false;
    return true;
}

float FloatOr(const TweenArgs& args, const char* name, float fallback)
{
    float value = fallback;
    return ReadFloat(args, name, value) ? value : fallback;
}

// Only a boxed boolean counts. An int32 of 1 is not read as true but gives the fallback.
bool BoolOr(const TweenArgs& args, const char* name, bool fallback)
{
    ScriptObject* value = args.Get(name);
    return value != nullptr && value->m_Class == ScriptGetCorlibClasses().boolean ? Unboxed<bool>(value) : fallback;
}

bool ReadVector(const TweenArgs& args, const char* name, Vector3& out)
{
    ScriptObject* value = args.Get(name);
    if (!IsOf(value, OrvexEngine::ScriptClassOf<Vector3>()))
        return false;
    out = Unboxed<Vector3>(value);
    return true;
}

// Returns null for a missing argument, one of another class, or an object that op_Implicit reports
// as gone. The class test has to come first, because the cast to T is valid only after it.
template<class T>
T* ReadObject(const TweenArgs& args, const char* name)
{
    ScriptObject* value = args.Get(name);
    if (!IsOf(value, OrvexEngine::ScriptClassOf<T>()) || !OrvexEngine::Object::op_Implicit(static_cast<T*>(value)))
        return nullptr;
    return static_cast<T*>(value);
}

// A missing argument and one that isn't a string both come back as an empty string, which callers
// treat as not given.
std::string TextOr(const TweenArgs& args, const std::string& name)
{
    ScriptObject* value = args.Get(name);
    if (!IsOf(value, ScriptGetCorlibClasses().string))
        return std::string();
    return ScriptStringToUtf8(static_cast<ScriptString*>(value));
}

// Accepts the boxed enum or a plain int32, so scripts may pass either. The number isn't checked
// against the enum's members.
int32_t EnumOr(const TweenArgs& args, const char* name, ScriptClass* klass, int32_t fallback)
{
    ScriptObject* value = args.Get(name);
    if (value != nullptr && (value->m_Class == klass || value->m_Class == ScriptGetCorlibClasses().int32))
        return Unboxed<int32_t>(value);
    return fallback;
}

// The callback named under key: its method on its receiving object, with its argument.
Tween::Callback MakeCallback(GameObject* owner, const TweenArgs& args, const std::string& key, bool passValue, std::shared_ptr<float> value)
{
    const std::string method = TextOr(args, key);
    // Without a method name there is no callback, and Configure passes the null on to the tween.
    if (method.empty())
        return nullptr;
    // A live object under the target suffix receives the message; otherwise the tween's owner
    // does.
    GameObject* named = ReadObject<GameObject>(args, (key + Args::kTargetSuffix).c_str());
    ScriptRef<GameObject> receiver(named != nullptr ? named : owner);
    // Receiver, argument and method name are looked up now and held by the lambda, so later
    // changes to args don't affect a running tween.
    ScriptRef<ScriptObject> argument(args.Get(key + Args::kArgumentSuffix));
    ScriptRef<ScriptString> name = ScriptStringNew(method.c_str());
    return [receiver, argument, name, passValue, value]() {
        // Checked at each call, because the receiver may have been destroyed since the tween was
        // made.
        if (!OrvexEngine::Object::op_Implicit(receiver.Get()))
            return;
        // The float is boxed at the time of the call, so the receiver gets the value of the
        // current step; it replaces any argument given for the callback.
        ScriptRef<ScriptObject> sent = passValue && value ? BoxFloat(*value) : argument;
        // DontRequireReceiver keeps a receiver without such a method from being reported as an
        // error.
        receiver->SendMessage(name.Get(), sent.Get(), OrvexEngine::DontRequireReceiver);
    };
}

// Defaults to 1 when no duration is given; a negative one becomes 0.
float DurationOf(const TweenArgs& args)
{
    return std::max(0.0f, FloatOr(args, Args::kDuration, 1.0f));
}

// The settings every table tween takes: delay, easing, loop mode, time, callbacks, owner.
TweenHandle Configure(const TweenHandle& tween, GameObject* owner, const TweenArgs& args, std::shared_ptr<float> value = nullptr)
{
    tween->SetDelay(FloatOr(args, Args::kDelay, 0.0f));
    tween->SetEase(static_cast<TweenEase>(EnumOr(args, Args::kEase, TweenEaseClass(), int32_t(kDefaultTweenEase))));
    // Only Restart and PingPong lead to SetLoops. With any other number the tween keeps the loop
    // setting it was created with.
    const TweenLoop loop = static_cast<TweenLoop>(EnumOr(args, Args::kLoop, TweenLoopClass(), 0));
    if (loop == TweenLoop::Restart || loop == TweenLoop::PingPong)
        tween->SetLoops(-1, loop);
    tween->SetUnscaledTime(BoolOr(args, Args::kRealTime, false));
    tween->OnStart(MakeCallback(owner, args, Args::kOnStart, false, nullptr));
    // The update callback is the only one that can carry the running value, and only when the
    // caller supplied one, as TableTweenValueTo does.
    tween->OnUpdate(MakeCallback(owner, args, Args::kOnUpdate, value != nullptr, value));
    tween->OnComplete(MakeCallback(owner, args, Args::kOnComplete, false, nullptr));
    // Ties the tween to its owner, the object that TableTweenStop passes to KillTweensOf.
    tween->SetTarget(owner);
    return tween;
}

bool Alive(GameObject* target)
{
    return OrvexEngine::Object::op_Implicit(target);
}

enum class Channel
{
    Position,
    Rotation,
    Scale,
};

// To, From, By and Add run between two values and differ in how the end is found. Punch and Shake
// have no end value; they add a changing offset to the start value.
enum class Mode
{
    To,
    From,
    By,
    Add,
    Punch,
    Shake,
};

const char* ChannelKey(Channel channel)
{
    return channel == Channel::Position ? Args::kPosition : channel == Channel::Rotation ? Args::kRotation : Args::kScale;
}

// Rotation is read as Euler angles. Scale has only a local form, so the local flag makes no
// difference to it.
Vector3 ReadChannel(Transform* t, Channel channel, bool local)
{
    switch (channel)
    {
        case Channel::Position: return local ? t->get_localPosition() : t->get_position();
        case Channel::Rotation: return local ? t->get_localEulerAngles() : t->get_eulerAngles();
        default: return t->get_localScale();
    }
}

// Takes rotation as Euler angles and converts them on each write. Because the tween runs over the
// angles and not over quaternions, a change of 720 degrees really passes through two turns.
void WriteChannel(Transform* t, Channel channel, bool local, Vector3 v)
{
    switch (channel)
    {
        case Channel::Position:
            local ? t->set_localPosition(v) : t->set_position(v);
            break;
        case Channel::Rotation:
            local ? t->set_localRotation(Quaternion::Euler(v)) : t->set_rotation(Quaternion::Euler(v));
            break;
        default: t->set_localScale(v); break;
    }
}

// Doesn't clamp p, so an easing that overshoots carries through: from 2 to 10, p = 0.25 gives 4
// and p = 1.1 gives 10.8.
Vector3 Lerp(Vector3 a, Vector3 b, float p)
{
    return Vector3(a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p, a.z + (b.z - a.z) * p);
}

// The end value of a To/From: the channel's argument (a Vector3, or a transform's value), or
// the current value with the x/y/z arguments put in.
Vector3 EndValue(const TweenArgs& args, Transform* transform, Channel channel, bool local, const char* key)
{
    // Starting from the current value leaves the axes that aren't given unchanged: at (1, 2, 3)
    // with only y = 5 given, the end is (1, 5, 3).
    Vector3 end = ReadChannel(transform, channel, local);
    Vector3 given;
    if (ReadVector(args, key, given))
        return given;
    // The other transform is read in the same space as the one being changed, and only once, so
    // its later movement has no effect on the result.
    if (Transform* other = ReadObject<Transform>(args, key))
        return ReadChannel(other, channel, local);
    ReadFloat(args, Args::kX, end.x);
    ReadFloat(args, Args::kY, end.y);
    ReadFloat(args, Args::kZ, end.z);
    return end;
}

// The amount of a By/Add/Punch/Shake: the amount vector, or x/y/z.
Vector3 AmountOf(const TweenArgs& args)
{
    // Starts from a default Vector3, not from the transform's value as EndValue does, since this
    // is a change and not a place to reach.
    Vector3 amount;
    if (ReadVector(args, Args::kAmount, amount))
        return amount;
    ReadFloat(args, Args::kX, amount.x);
    ReadFloat(args, Args::kY, amount.y);
    ReadFloat(args, Args::kZ, amount.z);
    return amount;
}

// The points of a path argument, or none.
std::vector<Vector3> PathOf(const TweenArgs& args)
{
    std::vector<Vector3> points;
    ScriptObject* value = args.Get(Args::kPath);
    // Only array classes have an element class, so this test also protects the cast to ScriptArray
    // below.
    if (value == nullptr || value->m_Class->elementClass == nullptr)
        return points;
    ScriptArray* array = static_cast<ScriptArray*>(value);
    const size_t count = ScriptArrayLength(array);
    // An array of Vector3 is taken whole. From an array of transforms the members that are gone
    // are left out, so the path may have fewer points than the array; their world positions are
    // copied now and not followed later.
    if (value->m_Class->elementClass == OrvexEngine::ScriptClassOf<Vector3>())
        for (size_t i = 0; i < count; ++i)
            points.push_back(array->At<Vector3>(i));
    else if (ScriptClassIsSubclassOf(value->m_Class->elementClass, OrvexEngine::ScriptClassOf<Transform>(), false))
        for (size_t i = 0; i < count; ++i)
            if (Transform* member = static_cast<Transform*>(array->At<ScriptObject*>(i)); OrvexEngine::Object::op_Implicit(member))
                points.push_back(member->get_position());
    return points;
}

// Finds the point at the share p of the path's total length, so speed doesn't depend on how the
// points are spaced. With segments of length 3 and 1, p = 0.875 gives 3.5 along: the first segment
// uses up 3, and the point lies halfway through the second. The list must not be empty;
// ChannelTween checks that before calling.
Vector3 AlongPath(const std::vector<Vector3>& points, float p)
{
    if (points.size() == 1)
        return points[0];
    float total = 0.0f;
    std::vector<float> lengths;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const Vector3 d = points[i] - points[i - 1];
        lengths.push_back(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        total += lengths.back();
    }
    // All points coincide, so there is no length to divide.
    if (total <= 0.0f)
        return points.back();
    // Clamped, unlike Lerp, so an overshooting easing stops at the ends of the path.
    float along = std::clamp(p, 0.0f, 1.0f) * total;
    for (size_t i = 0; i < lengths.size(); ++i)
    {
        // The last segment takes whatever is left, so rounding in the subtractions can't run past
        // the end. A segment of no length yields its end point instead of dividing by zero.
        if (along <= lengths[i] || i + 1 == lengths.size())
            return Lerp(points[i], points[i + 1], lengths[i] > 0.0f ? std::min(1.0f, along / lengths[i]) : 1.0f);
        along -= lengths[i];
    }
    return points.back();
}

float Distance(Vector3 a, Vector3 b)
{
    const Vector3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Makes every position, rotation and scale tween. The end is worked out here from the value at the
// time of the call; the start function then adjusts it to the value the object has when the tween
// really begins.
TweenHandle ChannelTween(GameObject* target, const TweenArgs& args, Channel channel, Mode mode)
{
    if (!Alive(target))
        return nullptr;
    ScriptRef<Transform> transform = target->get_transform();
    const bool local = channel == Channel::Scale || BoolOr(args, Args::kLocal, false);
    const Vector3 now = ReadChannel(transform.Get(), channel, local);
    // Only a position To follows a path; in the other modes the argument is ignored.
    std::vector<Vector3> path = mode == Mode::To && channel == Channel::Position ? PathOf(args) : std::vector<Vector3>();
    // Unless switched off, the current position becomes the first point, so the object travels to
    // the path instead of jumping onto it.
    if (!path.empty() && BoolOr(args, Args::kMoveToPath, true))
        path.insert(path.begin(), now);
    const Vector3 amount = AmountOf(args);
    // A position By moves along the object's own axes unless told otherwise; everything else
    // defaults to world space. The setting matters only for position By and Add.
    const OrvexEngine::Space space = static_cast<OrvexEngine::Space>(
        EnumOr(args, Args::kSpace, SpaceClass(), mode == Mode::By && channel == Channel::Position ? OrvexEngine::Self : OrvexEngine::World));
    Vector3 end = now;
    switch (mode)
    {
        case Mode::To:
        case Mode::From: end = EndValue(args, transform.Get(), channel, local, ChannelKey(channel)); break;
        // By means something different for each channel: whole turns for rotation (0.25 adds 90
        // degrees), a factor for scale (2 with 1.5 ends at 3), and an offset for position, turned
        // by the object's rotation in Self space.
        case Mode::By:
            if (channel == Channel::Rotation)
                end = now + amount * 360.0f;
            else if (channel == Channel::Scale)
                end = Vector3(now.x * amount.x, now.y * amount.y, now.z * amount.z);
            else
                end = now + (space == OrvexEngine::Self ? transform->get_rotation() * amount : amount);
            break;
        case Mode::Add:
            // Add takes the amount as it is: degrees for rotation, and a sum for scale where By
            // multiplies.
            end = now + (channel == Channel::Position && space == OrvexEngine::Self ? transform->get_rotation() * amount : amount);
            break;
        default: break;
    }
    float duration = DurationOf(args);
    float speed = 0.0f;
    // A positive speed overrides the duration: a distance of 10 at speed 5 takes 2. For rotation
    // the distance is measured in degrees over the three angles. Punch and Shake cover no
    // distance, so they keep the duration.
    if (ReadFloat(args, Args::kSpeed, speed) && speed > 0.0f && (mode == Mode::To || mode == Mode::From || mode == Mode::By || mode == Mode::Add))
        duration = Distance(now, end) / speed;
    // Shared by both lambdas: the start function rewrites these values and the step function reads
    // them.
    auto start = std::make_shared<Vector3>(now);
    auto finish = std::make_shared<Vector3>(end);
    auto points = std::make_shared<std::vector<Vector3>>(path);
    const bool from = mode == Mode::From;
    TweenHandle tween = StartTween(
        duration,
        [transform, channel, local, start, finish, from, mode]() {
            // Read again, because the object may have moved since the call, for example during the
            // delay.
            const Vector3 current = ReadChannel(transform.Get(), channel, local);
            if (from)
            {
                *start = *finish;
                *finish = current;
                // From swaps the ends, so the object is put at the given value right away and then
                // runs back to where it was.
                WriteChannel(transform.Get(), channel, local, *start);
            }
            else if (mode == Mode::To)
                *start = current;
            else if (mode == Mode::By || mode == Mode::Add)
            {
                // Keeps the size of the change and moves it to the new start: planned from 0 to 5,
                // an object now at 2 runs from 2 to 7.
                const Vector3 delta = *finish - *start;
                *start = current;
                *finish = current + delta;
            }
            else
                *start = current;
        },
        [transform, channel, local, start, finish, points, mode, amount](float p) {
            Vector3 value;
            if (mode == Mode::Punch)
                value = *start + amount * EvaluateEase(TweenEase::Punch, p);
            else if (mode == Mode::Shake)
            {
                // Ten sine waves over the tween, fading linearly to nothing, so at p = 1 the value
                // is the start value again. The axes are a third of a wave apart and don't swing
                // in step. At p = 0.025 the angle is a quarter turn, the sine is 1 and x is off by
                // 0.975 of its amount.
                const float fade = 1.0f - p;
                const float angle = 6.28318530718f * 10.0f * p;
                value = *start + Vector3(amount.x * std::sin(angle), amount.y * std::sin(angle + 2.0944f), amount.z * std::sin(angle + 4.1888f)) * fade;
            }
            else if (!points->empty())
                value = AlongPath(*points, p);
            else
                value = Lerp(*start, *finish, p);
            WriteChannel(transform.Get(), channel, local, value);
        });
    Configure(tween, target, args);
    // Must come after Configure, which sets an easing of its own. Punch and Shake shape the motion
    // from p themselves, so an eased p would distort their curve; an easing in the arguments has
    // no effect on them.
    if (mode == Mode::Punch || mode == Mode::Shake)
        tween->SetEase(TweenEase::Linear);
    return tween;
}

// Writes the end value of a To at once. Duration, delay, easing and callbacks in the arguments are
// not used.
void ChannelNow(GameObject* target, const TweenArgs& args, Channel channel)
{
    if (!Alive(target))
        return;
    ScriptRef<Transform> transform = target->get_transform();
    const bool local = channel == Channel::Scale || BoolOr(args, Args::kLocal, false);
    WriteChannel(transform.Get(), channel, local, EndValue(args, transform.Get(), channel, local, ChannelKey(channel)));
}

// The canvas graphics a colour operation changes.
std::vector<ScriptRef<OrvexEngine::UI::Graphic>> GraphicsOf(GameObject* target, const TweenArgs& args)
{
    std::vector<ScriptRef<OrvexEngine::UI::Graphic>> graphics;
    // Children are included unless the argument turns them off. The list is a snapshot: graphics
    // added later aren't part of it.
    ScriptRef<ScriptArray> found = BoolOr(args, Args::kWithChildren, true) ? target->GetComponentsInChildren<OrvexEngine::UI::Graphic>(true)
                                                                            : target->GetComponents<OrvexEngine::UI::Graphic>();
    const size_t count = found ? ScriptArrayLength(found.Get()) : 0;
    for (size_t i = 0; i < count; ++i)
        graphics.emplace_back(static_cast<OrvexEngine::UI::Graphic*>(found->At<ScriptObject*>(i)));
    return graphics;
}

// A whole colour wins over single channels. Without one, channels that aren't given keep their
// current value, so each graphic can end at a different colour.
Color ColourEnd(const TweenArgs& args, Color current)
{
    ScriptObject* whole = args.Get(Args::kColour);
    if (IsOf(whole, OrvexEngine::ScriptClassOf<Color>()))
        return Unboxed<Color>(whole);
    Color end = current;
    ReadFloat(args, Args::kRed, end.r);
    ReadFloat(args, Args::kGreen, end.g);
    ReadFloat(args, Args::kBlue, end.b);
    // Opacity may come under three names; the first that holds a number is used and the rest are
    // ignored.
    if (!ReadFloat(args, Args::kAlpha, end.a) && !ReadFloat(args, Args::kAlphaAmount, end.a))
        ReadFloat(args, Args::kAmount, end.a);
    return end;
}

TweenHandle ColourTween(GameObject* target, const TweenArgs& args, bool from)
{
    if (!Alive(target))
        return nullptr;
    auto graphics = std::make_shared<std::vector<ScriptRef<OrvexEngine::UI::Graphic>>>(GraphicsOf(target, args));
    // Filled by the start function, one entry for each graphic in the same order, so that one
    // index serves all three lists.
    auto starts = std::make_shared<std::vector<Color>>();
    auto ends = std::make_shared<std::vector<Color>>();
    // The lambda needs its own copy: args is a reference to the caller's list, which may be gone
    // when the start function runs.
    TweenArgs copy = args;
    TweenHandle tween = StartTween(
        DurationOf(args),
        [graphics, starts, ends, copy, from]() {
            for (const ScriptRef<OrvexEngine::UI::Graphic>& graphic : *graphics)
            {
                // A graphic that is gone still gets an entry, as skipping it would shift the
                // colours of those after it.
                const Color current = OrvexEngine::Object::op_Implicit(graphic.Get()) ? graphic->get_color() : Color();
                const Color end = ColourEnd(copy, current);
                starts->push_back(from ? end : current);
                ends->push_back(from ? current : end);
            }
        },
        [graphics, starts, ends](float p) {
            for (size_t i = 0; i < graphics->size() && i < starts->size(); ++i)
            {
                OrvexEngine::UI::Graphic* graphic = (*graphics)[i].Get();
                // A graphic destroyed during the tween is passed over while the others carry on.
                if (!OrvexEngine::Object::op_Implicit(graphic))
                    continue;
                const Color a = (*starts)[i];
                const Color b = (*ends)[i];
                graphic->set_color(Color{ a.r + (b.r - a.r) * p, a.g + (b.g - a.g) * p, a.b + (b.b - a.b) * p, a.a + (b.a - a.a) * p });
            }
        });
    return Configure(tween, target, args);
}

// The point a look operation faces.
bool LookPoint(const TweenArgs& args, Vector3& point)
{
    if (ReadVector(args, Args::kLookAt, point))
        return true;
    if (Transform* other = ReadObject<Transform>(args, Args::kLookAt))
    {
        point = other->get_position();
        return true;
    }
    return false;
}

// Returns the angles that face the look target, or the current ones when no target is given, so a
// caller can write the result without checking.
Vector3 LookEuler(Transform* transform, const TweenArgs& args)
{
    const Vector3 now = transform->get_eulerAngles();
    Vector3 point;
    if (!LookPoint(args, point))
        return now;
    const Vector3 direction = point - transform->get_position();
    // A target at the object's own position gives no direction to turn to.
    if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f)
        return now;
    Vector3 end = Quaternion::LookRotation(direction).get_eulerAngles();
    const std::string axis = TextOr(args, Args::kLookAxis);
    // With an axis named, only that angle changes: at (10, 20, 30) with (40, 50, 0) facing the
    // target, axis y gives (10, 50, 30). Any other text, or none, takes all three.
    if (axis == Args::kX)
        end = Vector3(end.x, now.y, now.z);
    else if (axis == Args::kY)
        end = Vector3(now.x, end.y, now.z);
    else if (axis == Args::kZ)
        end = Vector3(now.x, now.y, end.z);
    return end;
}

// Interpolates between two quaternions, where the rotation tweens of ChannelTween run over Euler
// angles. The facing rotation is worked out once, at the start, so a target that moves afterwards
// isn't followed.
TweenHandle LookTween(GameObject* target, const TweenArgs& args, bool from)
{
    if (!Alive(target))
        return nullptr;
    ScriptRef<Transform> transform = target->get_transform();
    auto start = std::make_shared<Quaternion>();
    auto end = std::make_shared<Quaternion>();
    TweenArgs copy = args;
    TweenHandle tween = StartTween(
        DurationOf(args),
        [transform, start, end, copy, from]() {
            const Quaternion current = transform->get_rotation();
            const Quaternion facing = Quaternion::Euler(LookEuler(transform.Get(), copy));
            *start = from ? facing : current;
            *end = from ? current : facing;
        },
        [transform, start, end](float p) { transform->set_rotation(Quaternion::Slerp(*start, *end, p)); });
    return Configure(tween, target, args);
}

// A source in the arguments comes before the target's own, and is returned even if the target is
// null or gone.
OrvexEngine::AudioSource* SourceOf(GameObject* target, const TweenArgs& args)
{
    if (OrvexEngine::AudioSource* given = ReadObject<OrvexEngine::AudioSource>(args, Args::kAudioSource))
        return given;
    if (!Alive(target))
        return nullptr;
    ScriptRef<OrvexEngine::AudioSource> own = target->GetComponent<OrvexEngine::AudioSource>();
    return OrvexEngine::Object::op_Implicit(own.Get()) ? own.Get() : nullptr;
}

TweenHandle AudioTween(GameObject* target, const TweenArgs& args, bool from)
{
    ScriptRef<OrvexEngine::AudioSource> source(SourceOf(target, args));
    if (!source)
        return nullptr;
    // Holds start volume, start pitch, end volume and end pitch, in that order; the step function
    // pairs 0 with 2 and 1 with 3.
    auto values = std::make_shared<std::array<float, 4>>();
    TweenArgs copy = args;
    TweenHandle tween = StartTween(
        DurationOf(args),
        [source, values, copy, from]() {
            const float volume = source->get_volume();
            const float pitch = source->get_pitch();
            // A setting that isn't given ends at its current value, so tweening the volume alone
            // leaves the pitch steady.
            const float endVolume = FloatOr(copy, Args::kVolume, volume);
            const float endPitch = FloatOr(copy, Args::kPitch, pitch);
            *values = from ? std::array<float, 4>{ endVolume, endPitch, volume, pitch } : std::array<float, 4>{ volume, pitch, endVolume, endPitch };
        },
        [source, values](float p) {
            const std::array<float, 4>& v = *values;
            source->set_volume(v[0] + (v[2] - v[0]) * p);
            source->set_pitch(v[1] + (v[3] - v[1]) * p);
        });
    return Configure(tween, target, args);
}

void LogNoScreenFade()
{
    OrvexEngine::Debug::LogError(ScriptStringNew("The tween kit has no full-screen fade object.").Get());
}
} // namespace

// The Box functions produce the exact classes the readers above test for, so a value boxed here is
// recognised when a tween reads its arguments.
ScriptRef<ScriptObject> BoxFloat(float value)
{
    return ScriptValueBox(ScriptGetCorlibClasses().single, &value);
}
ScriptRef<ScriptObject> BoxDouble(double value)
{
    return ScriptValueBox(ScriptGetCorlibClasses().doubleClass, &value);
}
ScriptRef<ScriptObject> BoxInt(int32_t value)
{
    return ScriptValueBox(ScriptGetCorlibClasses().int32, &value);
}
ScriptRef<ScriptObject> BoxBool(bool value)
{
    return ScriptValueBox(ScriptGetCorlibClasses().boolean, &value);
}
ScriptRef<ScriptObject> BoxVector3(Vector3 value)
{
    return ScriptValueBox(OrvexEngine::ScriptClassOf<Vector3>(), &value);
}
ScriptRef<ScriptObject> BoxColour(Color value)
{
    return ScriptValueBox(OrvexEngine::ScriptClassOf<Color>(), &value);
}
ScriptRef<ScriptObject> BoxEase(TweenEase value)
{
    // The registered enum classes are four bytes in size, so the value is brought to int32 before
    // its address is handed over.
    const int32_t raw = int32_t(value);
    return ScriptValueBox(TweenEaseClass(), &raw);
}
ScriptRef<ScriptObject> BoxLoop(TweenLoop value)
{
    const int32_t raw = int32_t(value);
    return ScriptValueBox(TweenLoopClass(), &raw);
}
ScriptRef<ScriptObject> BoxSpace(OrvexEngine::Space value)
{
    const int32_t raw = int32_t(value);
    return ScriptValueBox(SpaceClass(), &raw);
}
ScriptRef<ScriptObject> BoxText(const std::string& value)
{
    // Passed on as a C string, so text after an embedded null character is lost.
    ScriptRef<ScriptString> text = ScriptStringNew(value.c_str());
    return ScriptRef<ScriptObject>(text.Get());
}

// May be called more than once, since RegisterKitEnum returns classes it finds. The easing and
// loop enums go into the content assembly's image, Space into the engine's.
void RegisterTweenKitClasses()
{
    ScriptImage* game = ScriptRegisterImage(kContentAssemblyName);
    s_EaseClass = RegisterKitEnum(game, "", "TweenEase");
    s_LoopClass = RegisterKitEnum(game, "", "TweenLoop");
    s_SpaceClass = RegisterKitEnum(GetEngineScriptImage(), "OrvexEngine", "Space");
}

ScriptClass* TweenEaseClass()
{
    if (s_EaseClass == nullptr)
        RegisterTweenKitClasses();
    return s_EaseClass;
}
ScriptClass* TweenLoopClass()
{
    if (s_LoopClass == nullptr)
        RegisterTweenKitClasses();
    return s_LoopClass;
}
ScriptClass* SpaceClass()
{
    if (s_SpaceClass == nullptr)
        RegisterTweenKitClasses();
    return s_SpaceClass;
}

TweenHandle TableTweenAudioFrom(GameObject* target, const TweenArgs& args) { return AudioTween(target, args, true); }
TweenHandle TableTweenAudioTo(GameObject* target, const TweenArgs& args) { return AudioTween(target, args, false); }
// Settings that aren't given are written back with their current value. Does nothing when no
// source is found.
void TableTweenAudioUpdate(GameObject* target, const TweenArgs& args)
{
    if (OrvexEngine::AudioSource* source = SourceOf(target, args))
    {
        source->set_volume(FloatOr(args, Args::kVolume, source->get_volume()));
        source->set_pitch(FloatOr(args, Args::kPitch, source->get_pitch()));
    }
}

// Plays a clip once. It is a tween of no length with the sound in its start function, so that
// delay and callbacks work as they do for other tweens. Needs both a source and a clip; the pitch
// it sets on the source stays afterwards.
TweenHandle TableTweenStab(GameObject* target, const TweenArgs& args)
{
    ScriptRef<OrvexEngine::AudioSource> source(SourceOf(target, args));
    ScriptRef<OrvexEngine::AudioClip> clip(ReadObject<OrvexEngine::AudioClip>(args, Args::kAudioClip));
    if (!source || !clip)
        return nullptr;
    const float volume = FloatOr(args, Args::kVolume, 1.0f);
    const float pitch = FloatOr(args, Args::kPitch, source->get_pitch());
    TweenHandle tween = StartTween(
        0.0f,
        [source, clip, volume, pitch]() {
            source->set_pitch(pitch);
            source->PlayOneShot(clip.Get(), volume);
        },
        nullptr);
    return Configure(tween, target, args);
}

// There is no object to fade, so both fade functions only log an error and return null.
TweenHandle TableTweenScreenFadeFrom(const TweenArgs&)
{
    LogNoScreenFade();
    return nullptr;
}
TweenHandle TableTweenScreenFadeTo(const TweenArgs&)
{
    LogNoScreenFade();
    return nullptr;
}

TweenHandle TableTweenColourFrom(GameObject* target, const TweenArgs& args) { return ColourTween(target, args, true); }
TweenHandle TableTweenColourTo(GameObject* target, const TweenArgs& args) { return ColourTween(target, args, false); }
// Each graphic's end colour is worked out from its own current colour, so giving only an alpha
// keeps their different tints.
void TableTweenColourUpdate(GameObject* target, const TweenArgs& args)
{
    if (!Alive(target))
        return;
    for (const ScriptRef<OrvexEngine::UI::Graphic>& graphic : GraphicsOf(target, args))
        if (OrvexEngine::Object::op_Implicit(graphic.Get()))
            graphic->set_color(ColourEnd(args, graphic->get_color()));
}

TweenHandle TableTweenLookFrom(GameObject* target, const TweenArgs& args) { return LookTween(target, args, true); }
TweenHandle TableTweenLookTo(GameObject* target, const TweenArgs& args) { return LookTween(target, args, false); }
void TableTweenLookUpdate(GameObject* target, const TweenArgs& args)
{
    if (!Alive(target))
        return;
    ScriptRef<Transform> transform = target->get_transform();
    transform->set_rotation(Quaternion::Euler(LookEuler(transform.Get(), args)));
}

// The functions from here on fix only the channel and the mode; ChannelTween and ChannelNow do the
// work.
TweenHandle TableTweenMoveAdd(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Position, Mode::Add); }
TweenHandle TableTweenMoveBy(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Position, Mode::By); }
TweenHandle TableTweenMoveFrom(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Position, Mode::From); }
TweenHandle TableTweenMoveTo(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Position, Mode::To); }
void TableTweenMoveUpdate(GameObject* target, const TweenArgs& args)
{
    // Turns first, so the facing is worked out from the position before the move. Without a look
    // target LookEuler returns the current angles and the rotation stays as it is.
    TableTweenLookUpdate(target, args);
    ChannelNow(target, args, Channel::Position);
}
TweenHandle TableTweenPunchPosition(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Position, Mode::Punch); }
TweenHandle TableTweenPunchRotation(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Rotation, Mode::Punch); }
TweenHandle TableTweenPunchScale(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Scale, Mode::Punch); }
TweenHandle TableTweenRotateAdd(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Rotation, Mode::Add); }
TweenHandle TableTweenRotateBy(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Rotation, Mode::By); }
TweenHandle TableTweenRotateFrom(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Rotation, Mode::From); }
TweenHandle TableTweenRotateTo(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Rotation, Mode::To); }
void TableTweenRotateUpdate(GameObject* target, const TweenArgs& args) { ChannelNow(target, args, Channel::Rotation); }
TweenHandle TableTweenScaleAdd(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Scale, Mode::Add); }
TweenHandle TableTweenScaleBy(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Scale, Mode::By); }
TweenHandle TableTweenScaleFrom(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Scale, Mode::From); }
TweenHandle TableTweenScaleTo(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Scale, Mode::To); }
void TableTweenScaleUpdate(GameObject* target, const TweenArgs& args) { ChannelNow(target, args, Channel::Scale); }
TweenHandle TableTweenShakePosition(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Position, Mode::Shake); }
TweenHandle TableTweenShakeRotation(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Rotation, Mode::Shake); }
TweenHandle TableTweenShakeScale(GameObject* target, const TweenArgs& args) { return ChannelTween(target, args, Channel::Scale, Mode::Shake); }

// Changes nothing on the target itself; the running number reaches the script only through the
// update callback. From 10 to 20, p = 0.25 sends 12.5.
TweenHandle TableTweenValueTo(GameObject* target, const TweenArgs& args)
{
    if (!Alive(target))
        return nullptr;
    const float from = FloatOr(args, Args::kFrom, 0.0f);
    const float to = FloatOr(args, Args::kTo, 0.0f);
    // Shared with the update callback that Configure makes, which reads it when it fires.
    auto value = std::make_shared<float>(from);
    TweenHandle tween = StartTween(DurationOf(args), nullptr, [value, from, to](float p) { *value = from + (to - from) * p; });
    return Configure(tween, target, args, value);
}

// Only null is ruled out here, not an object that is already gone as Alive would, so the tweens of
// such an object can still be looked for. Null gives 0.
int32_t TableTweenStop(GameObject* target)
{
    return target != nullptr ? KillTweensOf(target) : 0;
}
} // namespace GameKits
