// The sampling half of the legacy Animation component: binding its clips' curves to what they
// animate, weighting the states by layers, blending them (normal, then additive) and writing
// the results.
#include "Runtime/Animation/AnimatedValueWriting.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/DenseHashMap.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTreeEditing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The identity of one animated property while binding. The texts point into the clips' curves
// (or the fixed transform attributes), which outlive the rebind that uses the key.
struct LegacyBindingKey
{
    // Used as a C string by FindByPath and AttributeIs but compared by length in KeyEqual, so path
    // and attribute must stay zero-terminated and agree with their stored lengths.
    const char* path = "";
    size_t pathLength = 0;
    // A null type stays a legal key for the map, but BindKey refuses it.
    const RuntimeTypeInfo* type = nullptr;
    const char* attribute = "";
    size_t attributeLength = 0;
    // Instance ID of the float curve's script; VisitClipCurves passes 0 for transform curves.
    int32_t script = 0;
    uint32_t hash = 0; // LegacyBindingHash; 0 only in the map's empty key

    bool PathEmpty() const { return pathLength == 0; }
    bool AttributeIs(const char* text) const { return std::strcmp(attribute, text) == 0; }
};

namespace animationblending_detail
{
struct KeyHash
{
    // Returns the hash stored in the key, so probing or growing the map never walks the path and
    // attribute texts again.
    size_t operator()(const LegacyBindingKey& key) const { return key.hash; }
};
struct KeyEqual
{
    // The cheap fields come first: the hash rejects most mismatches, and the equal lengths checked
    // before memcmp keep it from reading past the shorter text. The texts are still compared,
    // because two different properties can share a hash.
    bool operator()(const LegacyBindingKey& a, const LegacyBindingKey& b) const
    {
        return a.hash == b.hash && a.type == b.type && a.script == b.script && a.pathLength == b.pathLength &&
               a.attributeLength == b.attributeLength && std::memcmp(a.path, b.path, a.pathLength) == 0 &&
               std::memcmp(a.attribute, b.attribute, a.attributeLength) == 0;
    }
};
// Each key to its bound-curve index, built afresh for every rebind.
typedef DenseHashMap<LegacyBindingKey, int32_t, KeyHash, KeyEqual> KeyIndexMap;

// A curve's key, its cached hash computed first when the clip was edited without being awoken.
LegacyBindingKey MakeKey(const core::string& path, const RuntimeTypeInfo* type, const char* attribute, size_t attributeLength,
                         int32_t script, uint32_t& cachedHash)
{
    // The hash is written back through the reference into the clip's own curve, so later rebinds
    // skip the work. That is why VisitClipCurves takes a clip it can modify. Code that changes a
    // curve's path or attribute has to reset the hash to 0, or the old one is used.
    if (cachedHash == 0)
        cachedHash = LegacyBindingHash(path.c_str(), path.size(), attribute, attributeLength);
    LegacyBindingKey key;
    key.path = path.c_str();
    key.pathLength = path.size();
    key.type = type;
    key.attribute = attribute;
    key.attributeLength = attributeLength;
    key.script = script;
    key.hash = cachedHash;
    return key;
}

// A range test, so it relies on position, rotation, scale and Euler being neighbours in the enum
// with kPosition first and kEuler last.
bool IsTransformKind(int32_t kind) { return kind >= LegacyBoundCurve::kPosition && kind <= LegacyBoundCurve::kEuler; }

// False for a curve without keys or with an infinite or NaN time range. Such a curve still yields
// a key in RebuildBindings, but its slot in the state's table stays null, so it is never
// evaluated.
template<class Curve>
bool Usable(const Curve& curve)
{
    if (curve.GetKeyCount() == 0)
        return false;
    const std::pair<float, float> range = curve.GetRange();
    return std::isfinite(range.first) && std::isfinite(range.second);
}

// Visits the curves of a clip in binding order: rotation, Euler, position, scale, float.
template<class Visitor>
void VisitClipCurves(AnimationClip& clip, Visitor&& visit)
{
    // Both passes of RebuildBindings go through this one function, so they build identical keys
    // for the same curve. The order also matters for results: within one clip the Euler key
    // follows the rotation key, and when both drive one transform the later write is the one that
    // stays.
    const RuntimeTypeInfo* transform = Transform::GetTypeStatic();
    // sizeof counts the terminating zero, hence the minus one. This works only while the attribute
    // names are arrays; with pointers it would give the pointer's size.
    constexpr size_t kRotation = sizeof(kLegacyRotationAttribute) - 1, kEuler = sizeof(kLegacyEulerAttribute) - 1,
                     kPosition = sizeof(kLegacyPositionAttribute) - 1, kScale = sizeof(kLegacyScaleAttribute) - 1;
    // The curve goes out as an untyped pointer; the bound kind later decides in Blend::Add and
    // BlendAdditive which curve type it is cast back to.
    for (QuaternionCurve& c : clip.GetRotationCurves())
        visit(MakeKey(c.path, transform, kLegacyRotationAttribute, kRotation, 0, c.hash), static_cast<const void*>(&c.curve), Usable(c.curve));
    for (Vector3Curve& c : clip.GetEulerCurves())
        visit(MakeKey(c.path, transform, kLegacyEulerAttribute, kEuler, 0, c.hash), static_cast<const void*>(&c.curve), Usable(c.curve));
    for (Vector3Curve& c : clip.GetPositionCurves())
        visit(MakeKey(c.path, transform, kLegacyPositionAttribute, kPosition, 0, c.hash), static_cast<const void*>(&c.curve), Usable(c.curve));
    for (Vector3Curve& c : clip.GetScaleCurves())
        visit(MakeKey(c.path, transform, kLegacyScaleAttribute, kScale, 0, c.hash), static_cast<const void*>(&c.curve), Usable(c.curve));
    for (FloatCurve& c : clip.GetFloatCurves())
        visit(MakeKey(c.path, c.classID, c.attribute.c_str(), c.attribute.size(), c.script.GetInstanceID(), c.hash),
              static_cast<const void*>(&c.curve), Usable(c.curve));
}

// "[index]." prefix, property name, component suffix: false when the attribute names no
// material property this writer knows.
bool ParseMaterialAttribute(const char* attribute, size_t attributeLength, LegacyBoundCurve& out)
{
    // For example "[2]._Color.g" gives material index 2, property "_Color", component 1 and
    // kMaterialVector, while "_Cutoff" gives index 0 and kMaterialFloat. A false return may leave
    // out half filled; BindKey resets it in that case.
    const char* text = attribute;
    int32_t index = 0;
    if (text[0] == '[')
    {
        const char* close = std::strchr(text, ']');
        // Rejects a missing bracket, a bracket without a following dot, and the empty index "[]".
        if (close == nullptr || close[1] != '.' || close == text + 1)
            return false;
        for (const char* p = text + 1; p < close; ++p)
        {
            // The limit is tested before each multiplication, so the index can reach at most
            // 10000009 and never overflows an int32_t.
            if (*p < '0' || *p > '9' || index > 1000000)
                return false;
            index = index * 10 + (*p - '0');
        }
        // Skips both the closing bracket and the dot after it.
        text = close + 2;
    }
    // The first dot after the prefix ends the property name; without one the whole rest is the
    // name of a plain float.
    const char* dot = std::strchr(text, '.');
    const std::string name = dot != nullptr ? std::string(text, dot) : std::string(text);
    if (name.empty())
        return false;
    out.materialIndex = index;
    out.property = FastPropertyName::IndexOf(name.c_str());
    if (dot == nullptr)
    {
        out.kind = LegacyBoundCurve::kMaterialFloat;
        return true;
    }
    const char* suffix = dot + 1;
    const char last = attributeLength == 0 ? '\0' : attribute[attributeLength - 1];
    switch (suffix[0])
    {
        case 'x':
            out.component = 0;
            break;
        case 'r':
            if (suffix[1] != '\0')
                return false;
            out.component = 0;
            break;
        case 'y':
        case 'g':
            out.component = 1;
            break;
        case 'z':
        case 'b':
            out.component = 2;
            break;
        case 'w':
        case 'a':
            out.component = 3;
            break;
        // Texture scale and offset share one four-part value: scale x and y are components 0 and
        // 1, offset x and y are 2 and 3. The axis comes from the attribute's last character, and
        // anything but 'x' counts as y.
        case 'o':
            out.kind = LegacyBoundCurve::kMaterialScaleOffset;
            out.component = last == 'x' ? 2 : 3;
            return true;
        case 's':
            out.kind = LegacyBoundCurve::kMaterialScaleOffset;
            out.component = last == 'x' ? 0 : 1;
            return true;
        default:
            return false;
    }
    out.kind = LegacyBoundCurve::kMaterialVector;
    return true;
}

// Layers are served highest first: a group whose weights reach 1 takes everything, a lighter one
// leaves the rest to lower layers; the result is normalised.
template<class TakesPart>
void ComputeLayerWeights(AnimationState* const* states, size_t count, TakesPart&& takesPart, float* weights)
{
    // The states must already be sorted by layer, because a group is a run of neighbours with
    // equal layers. Example: a state of weight 0.25 above one of weight 1 gets 0.25 and leaves
    // 0.75, which the lower one takes in full. A lone state of weight 0.5 ends at 1 after the
    // final division.
    float remaining = 1.0f;
    size_t groupStart = 0;
    float total = 0.0f;
    while (groupStart < count)
    {
        size_t groupEnd = groupStart;
        float sum = 0.0f;
        while (groupEnd < count && states[groupEnd]->GetLayer() == states[groupStart]->GetLayer())
        {
            // A state that doesn't take part gets 0 and adds nothing to its layer's sum, so a high
            // layer without a curve for this property doesn't hold back the layers below.
            weights[groupEnd] = takesPart(groupEnd) ? states[groupEnd]->GetWeight() : 0.0f;
            sum += weights[groupEnd];
            ++groupEnd;
        }
        // Only a sum above 1 is scaled down: two states of weight 1 in one layer get a factor of
        // 0.5 each, while a sum of 0.25 keeps its weights and passes the rest down.
        const float factor = remaining / std::max(sum, 1.0f);
        remaining = remaining * (1.0f - sum);
        // A sum above 1 makes the product negative, which would give lower layers negative
        // weights. The negated test also turns NaN into 0.
        if (!(remaining > 0.0f))
            remaining = 0.0f;
        for (size_t i = groupStart; i < groupEnd; ++i)
        {
            weights[i] *= factor;
            total += weights[i];
        }
        groupStart = groupEnd;
    }
    // Dividing by the total makes the weights add up to 1; a total too small to divide by gives
    // all zeros instead.
    for (size_t i = 0; i < count; ++i)
        weights[i] = total > kAnimationWeightEpsilon ? weights[i] / total : 0.0f;
}

Quaternionf EulerDegreesToQuaternion(const Vector3f& degrees)
{
    constexpr float kToRadians = 3.14159265358979323846f / 180.0f;
    return EulerToQuaternion(degrees * kToRadians, kRotationOrderDefault);
}

// A weighted sum of quaternions is shorter than unit length unless they are all equal, and
// opposing ones can cancel out. Near zero there is no direction left to scale up, so the identity
// is returned rather than dividing by almost nothing.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < 1e-5f ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : q * (1.0f / length);
}

// The blended value of one property: 3 floats for vectors, 4 for rotations, 1 otherwise.
struct Blend
{
    // Must stay the first member, since the blend loops set it through Blend blend{ curve.kind }.
    int32_t kind;
    float value[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    // Set by the first Add. BlendFull checks it so that a property no state contributes to keeps
    // its present value instead of being written as zero.
    bool any = false;

    void Add(const void* curve, float time, float weight)
    {
        // The caller must pass a non-null curve whose type fits kind, and weights that are already
        // normalised, because the sums are not divided afterwards.
        any = true;
        switch (kind)
        {
            case LegacyBoundCurve::kPosition:
            case LegacyBoundCurve::kScale:
            {
                const Vector3f v = static_cast<const Vector3AnimationCurve*>(curve)->Evaluate(time);
                value[0] += weight * v.x;
                value[1] += weight * v.y;
                value[2] += weight * v.z;
                break;
            }
            case LegacyBoundCurve::kRotation:
            case LegacyBoundCurve::kEuler:
            {
                // Euler samples are turned into quaternions before summing, so angles such as 350
                // and 10 degrees blend across the short gap between them and not through 180.
                const Quaternionf q = kind == LegacyBoundCurve::kEuler
                                          ? EulerDegreesToQuaternion(static_cast<const Vector3AnimationCurve*>(curve)->Evaluate(time))
                                          : static_cast<const QuaternionAnimationCurve*>(curve)->Evaluate(time);
                // q and -q are the same rotation, but adding them cancels out. A sample pointing
                // away from the sum so far is therefore added negated. For the first sample the
                // sum is zero, the dot product is not negative, and it goes in unchanged.
                // WriteValue restores unit length.
                const float sign = q.x * value[0] + q.y * value[1] + q.z * value[2] + q.w * value[3] < 0.0f ? -weight : weight;
                value[0] += sign * q.x;
                value[1] += sign * q.y;
                value[2] += sign * q.z;
                value[3] += sign * q.w;
                break;
            }
            default:
                value[0] += weight * static_cast<const AnimationCurve*>(curve)->Evaluate(time);
                break;
        }
    }
};
} // namespace animationblending_detail

using namespace animationblending_detail;

// ---- Binding ----------------------------------------------------------------------------------------

void Animation::ValidateBoundCurves()
{
    // Compares the object now registered under the stored ID with the stored pointer, without
    // dereferencing the pointer, which may belong to a destroyed object. One mismatch drops all
    // bindings.
    for (const LegacyBoundCurve& curve : m_BoundCurves)
        if (Object::IDToPointer(curve.targetInstanceID) != curve.target)
        {
            m_BoundCurves.clear();
            m_AffectedTransforms.clear();
            m_DirtyFlags |= kDirtyBindings;
            // Leaving at once is required: the vector being iterated has just been cleared.
            return;
        }
}

// Resolves a key to an object and a kind that WriteValue can handle. Object activity, the four
// transform properties and materials have their own branches; the rest goes through the binding
// registry. For transform properties it also adds to channels and marked, which the caller carries
// across all keys. On failure out is back at its default state.
bool Animation::BindKey(const LegacyBindingKey& key, Transform& root, LegacyBoundCurve& out, uint32_t& channels,
                        dynamic_array<Transform*>& marked)
{
    out = LegacyBoundCurve();
    Transform* target = key.PathEmpty() ? &root : FindByPath(root, key.path, false);
    if (target == nullptr || key.type == nullptr)
        return false;
    // The fallback through the registry. It fails without a registry, without a bound target, or
    // for a target type that WriteBoundFloat is not used for here.
    auto generic = [&]() {
        AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
        if (registry == nullptr)
            return false;
        const GenericBinding binding = registry->MakeGenericBinding(key.path, key.type, key.script, key.attribute, false);
        BoundCurve bound;
        if (registry->BindFloatCurve(binding, *target, bound) == nullptr || bound.targetObject == nullptr)
            return false;
        const int32_t kind = bound.targetType;
        if (kind != kBindFloat && kind != kBindFloatToBool && kind != kBindGameObjectActive && (kind < kBindFirstCustom || kind > kBindLastCustom))
            return false;
        // The registry's target type is stored unchanged as the kind, and WriteValue sends it to
        // its default case. The registry's numbers must therefore not collide with the kinds that
        // have cases of their own.
        out.kind = kind;
        out.bound = bound;
        out.target = bound.targetObject;
        return true;
    };
    bool ok = false;
    if (key.type == GameObject::GetTypeStatic())
    {
        if (key.AttributeIs("m_IsActive"))
        {
            out.kind = LegacyBoundCurve::kGameObjectActive;
            out.target = target->GetGameObjectPtr();
            // Fills the bound curve by hand, since this kind too is written through
            // WriteBoundFloat, which reads only that structure.
            out.bound.targetType = kBindGameObjectActive;
            out.bound.targetObject = out.target;
            ok = out.target != nullptr;
        }
        else
            ok = generic();
    }
    else if (key.type->IsDerivedFrom(Transform::GetTypeStatic()))
    {
        // The channel bits are collected in m_AnimatedChannels and handed to FlushDeferredChanges.
        // Rotation and Euler share bit 2 because both end up as a local rotation.
        static const struct
        {
            const char* name;
            int32_t kind;
            uint32_t channel;
        } kChannels[] = { { "m_LocalPosition", LegacyBoundCurve::kPosition, 1 },
                          { "m_LocalRotation", LegacyBoundCurve::kRotation, 2 },
                          { "m_LocalScale", LegacyBoundCurve::kScale, 8 },
                          { "m_LocalEuler", LegacyBoundCurve::kEuler, 2 } };
        for (const auto& channel : kChannels)
            if (key.AttributeIs(channel.name))
            {
                out.kind = channel.kind;
                out.target = target;
                channels |= channel.channel;
                // A transform with several animated properties is listed once.
                if (std::find(marked.begin(), marked.end(), target) == marked.end())
                    marked.push_back(target);
                ok = true;
            }
        if (!ok)
            ok = generic();
    }
    else if (key.type->IsDerivedFrom(Material::GetTypeStatic()))
    {
        // The first Renderer among the object's components is bound, not its material. WriteValue
        // looks the material up for each write.
        Renderer* renderer = nullptr;
        if (GameObject* go = target->GetGameObjectPtr())
            for (size_t i = 0; i < go->GetComponentCount() && renderer == nullptr; ++i)
                renderer = dynamic_pptr_cast<Renderer>(go->GetComponentPtrAtIndex(i));
        if (renderer != nullptr && ParseMaterialAttribute(key.attribute, key.attributeLength, out))
        {
            out.target = renderer;
            ok = true;
        }
    }
    else
        ok = generic();
    if (!ok)
    {
        out = LegacyBoundCurve();
        return false;
    }
    // Remembered so that ValidateBoundCurves can later tell whether the target still exists.
    out.targetInstanceID = out.target->GetInstanceID();
    return true;
}

void Animation::RebuildBindings()
{
    // Works in two passes over the clips. The first collects distinct keys and binds them; the
    // second gives each state a table with one slot per bound curve, holding its clip's curve or
    // null. All tables share the indices of m_BoundCurves, so the blend loops can use one index
    // for every state.
    m_BoundCurves.clear();
    m_AffectedTransforms.clear();
    m_AnimatedChannels = 0;
    Transform* root = GetTransformPtr();
    KeyIndexMap keyIndex;
    // Has to be set before the first insert. Its zero hash keeps it distinct from the keys MakeKey
    // builds.
    keyIndex.set_empty_key(LegacyBindingKey());
    if (root != nullptr)
    {
        dynamic_array<LegacyBindingKey> keys(kMemTempAlloc);
        for (AnimationState* state : m_States)
            if (AnimationClip* clip = state->GetClip())
                VisitClipCurves(*clip, [&](const LegacyBindingKey& key, const void*, bool) {
                    // The insert reports true only for a new key, so a property animated by
                    // several clips is bound once and the map value equals the key's position in
                    // keys.
                    if (keyIndex.insert(key, int32_t(keys.size())).second)
                        keys.push_back(key);
                });
        // Bind every key; the ones that fail drop out and the others keep their order.
        dynamic_array<Transform*> marked(kMemTempAlloc);
        dynamic_array<int32_t> compacted(kMemTempAlloc);
        compacted.resize_initialized(keys.size(), -1);
        for (size_t i = 0; i < keys.size(); ++i)
        {
            LegacyBoundCurve bound;
            if (BindKey(keys[i], *root, bound, m_AnimatedChannels, marked))
            {
                // With three keys of which the second fails, compacted becomes 0, -1, 1.
                compacted[i] = int32_t(m_BoundCurves.size());
                m_BoundCurves.push_back(bound);
            }
        }
        // The map now leads from a key straight to its bound curve, with -1 for keys that didn't
        // bind; the second pass tests for that.
        for (auto& entry : keyIndex)
            entry.second = compacted[size_t(entry.second)];
        // The top-most animated transforms: a marked one stands for its subtree.
        auto collect = [&](auto& self, Transform& t) -> void {
            // Stops descending at a marked transform, so FlushDeferredChanges is called on it and
            // not again on animated transforms below it.
            if (std::find(marked.begin(), marked.end(), &t) != marked.end())
            {
                m_AffectedTransforms.push_back(&t);
                return;
            }
            for (size_t c = 0; c < t.GetChildrenCount(); ++c)
                self(self, t.GetChild(c));
        };
        if (!marked.empty())
            collect(collect, *root);
    }
    for (AnimationState* state : m_States)
    {
        dynamic_array<const void*>& curves = state->GetCurves();
        curves.clear();
        // Every slot starts as null, meaning this state has nothing for that property. The blend
        // loops and GatherActiveStates rely on this.
        curves.resize_initialized(m_BoundCurves.size(), nullptr);
        state->SetFlag(AnimationState::kOwnsCurves, true);
        if (AnimationClip* clip = state->GetClip())
            VisitClipCurves(*clip, [&](const LegacyBindingKey& key, const void* curve, bool usable) {
                if (!usable)
                    return;
                auto found = keyIndex.find(key);
                if (found == keyIndex.end() || found->second < 0)
                    return;
                const LegacyBoundCurve& bound = m_BoundCurves[size_t(found->second)];
                // The state's choice of transforms is applied here and not during sampling, so a
                // change to it shows up only after the bindings are rebuilt. Other kinds of
                // targets are not filtered.
                if (IsTransformKind(bound.kind) && !state->AppliesToTransform(*static_cast<Transform*>(bound.target)))
                    return;
                // If a clip holds two usable curves for one property, the one visited later wins.
                curves[size_t(found->second)] = curve;
            });
    }
    // The new bound curves have no active masks yet. A count of 0 makes GatherActiveStates compute
    // them as soon as one state is active.
    m_ActiveStateCount = 0;
    m_DirtyFlags &= ~uint32_t(kDirtyBindings);
}

// ---- Sampling ---------------------------------------------------------------------------------------

bool Animation::GatherActiveStates()
{
    // Collects the states that take part in normal blending and keeps a bit mask per curve of
    // those that animate it. The masks depend only on which states are active, not on their
    // weights or times, so they are kept while the list stays the same. False means there are too
    // many states, and Sample then uses BlendFull.
    int32_t count = 0;
    bool changed = false;
    for (AnimationState* state : m_States)
    {
        // The negated comparison also leaves out a NaN weight.
        if (state->GetClip() == nullptr || !state->IsEnabled() || !(state->GetWeight() > kAnimationWeightEpsilon) ||
            state->GetBlendMode() != kAnimationBlend)
            continue;
        if (count == kMaxActiveStates)
            return false;
        if (m_ActiveStates[count] != state)
        {
            m_ActiveStates[count] = state;
            changed = true;
        }
        ++count;
    }
    // The count is compared as well, because a list that only lost its last states shows no
    // changed entry.
    if (!changed && count == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = count;
    for (LegacyBoundCurve& curve : m_BoundCurves)
    {
        curve.activeMask = 0;
        const size_t index = size_t(&curve - m_BoundCurves.begin());
        for (int32_t k = 0; k < count; ++k)
        {
            const dynamic_array<const void*>& curves = m_ActiveStates[k]->GetCurves();
            // Bit k stands for m_ActiveStates[k]. The mask has 32 bits, so kMaxActiveStates must
            // not exceed 32.
            if (index < curves.size() && curves[index] != nullptr)
                curve.activeMask |= 1u << uint32_t(k);
        }
    }
    return true;
}

// Value holds three floats for vectors, four for rotations and one otherwise, as Blend lays them
// out. Transform writes are deferred until Sample flushes them. The caller keeps pendingAwake
// across its loop and must awaken the last owner itself.
void Animation::WriteValue(LegacyBoundCurve& curve, const float* value, Object*& pendingAwake)
{
    switch (curve.kind)
    {
        case LegacyBoundCurve::kUnbound:
            return;
        case LegacyBoundCurve::kPosition:
            static_cast<Transform*>(curve.target)->SetLocalPositionDeferred(Vector3f(value[0], value[1], value[2]));
            return;
        case LegacyBoundCurve::kScale:
            static_cast<Transform*>(curve.target)->SetLocalScaleDeferred(Vector3f(value[0], value[1], value[2]));
            return;
        case LegacyBoundCurve::kRotation:
        case LegacyBoundCurve::kEuler:
            static_cast<Transform*>(curve.target)
                ->SetLocalRotationDeferred(NormalizeOrIdentity(Quaternionf(value[0], value[1], value[2], value[3])));
            return;
        case LegacyBoundCurve::kMaterialFloat:
        case LegacyBoundCurve::kMaterialVector:
        case LegacyBoundCurve::kMaterialScaleOffset:
        {
            Renderer* renderer = static_cast<Renderer*>(curve.target);
            // Checked on each write, since the number of materials can change without the renderer
            // itself being replaced, which ValidateBoundCurves would not notice.
            if (curve.materialIndex >= renderer->GetMaterialCount())
                return;
            Material* material = renderer->GetMaterialInstance(curve.materialIndex, 0);
            if (material == nullptr)
                return;
            if (curve.kind == LegacyBoundCurve::kMaterialFloat)
                material->SetFloat(curve.property, value[0]);
            else if (curve.kind == LegacyBoundCurve::kMaterialVector)
                material->SetColorComponent(curve.property, curve.component, value[0]);
            else
                material->SetTextureScaleOffsetComponent(curve.property, curve.component, value[0]);
            return;
        }
        default:
            // Fields are told once per run of curves with the same owner.
            if ((curve.kind == LegacyBoundCurve::kFloatField || curve.kind == LegacyBoundCurve::kBoolField) && pendingAwake != curve.target)
            {
                if (pendingAwake != nullptr)
                    pendingAwake->AwakeAfterLoad(kAwakeFromAnimation);
                pendingAwake = curve.target;
            }
            WriteBoundFloat(curve.bound, value[0]);
            return;
    }
}

void Animation::BlendMasked()
{
    // Expects GatherActiveStates to have just returned true, so that the masks match
    // m_ActiveStates.
    float weights[kMaxActiveStates];
    uint32_t previousMask = 0;
    bool haveWeights = false;
    Object* pendingAwake = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        LegacyBoundCurve& curve = m_BoundCurves[c];
        const uint32_t mask = curve.activeMask;
        if (mask == 0 || curve.kind == LegacyBoundCurve::kUnbound)
            continue;
        // Weights depend only on the mask during one call, so neighbouring curves animated by the
        // same states reuse them. The flag covers the first curve, when previousMask means nothing
        // yet.
        if (!haveWeights || mask != previousMask)
        {
            ComputeLayerWeights(m_ActiveStates, size_t(m_ActiveStateCount), [mask](size_t k) { return (mask & (1u << k)) != 0; }, weights);
            previousMask = mask;
            haveWeights = true;
        }
        Blend blend{ curve.kind };
        for (int32_t k = 0; k < m_ActiveStateCount; ++k)
            if ((mask & (1u << uint32_t(k))) != 0)
                blend.Add(m_ActiveStates[k]->GetCurves()[c], m_ActiveStates[k]->GetWrappedTime(), weights[k]);
        WriteValue(curve, blend.value, pendingAwake);
    }
    if (pendingAwake != nullptr)
        pendingAwake->AwakeAfterLoad(kAwakeFromAnimation);
}

void Animation::BlendFull()
{
    // Gives the same layer weighting as BlendMasked for any number of states, but tests every
    // state and recomputes the weights for every curve.
    dynamic_array<float> weights(kMemTempAlloc);
    weights.resize_uninitialized(m_States.size());
    Object* pendingAwake = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        LegacyBoundCurve& curve = m_BoundCurves[c];
        if (curve.kind == LegacyBoundCurve::kUnbound)
            continue;
        auto hasCurve = [&](size_t i) {
            const AnimationState* s = m_States[i];
            return s->GetClip() != nullptr && s->IsEnabled() && s->GetWeight() > kAnimationWeightEpsilon && c < s->GetCurves().size() &&
                   s->GetCurves()[c] != nullptr && s->GetBlendMode() == kAnimationBlend;
        };
        ComputeLayerWeights(m_States.data(), m_States.size(), hasCurve, weights.data());
        Blend blend{ curve.kind };
        for (size_t i = 0; i < m_States.size(); ++i)
            if (hasCurve(i) && weights[i] > kAnimationWeightEpsilon)
                blend.Add(m_States[i]->GetCurves()[c], m_States[i]->GetWrappedTime(), weights[i]);
        if (blend.any)
            WriteValue(curve, blend.value, pendingAwake);
    }
    if (pendingAwake != nullptr)
        pendingAwake->AwakeAfterLoad(kAwakeFromAnimation);
}

// Runs after normal blending and adds to what each transform holds by then. Only transform
// properties are affected; additive states leave materials and other fields alone. Layers play no
// part: each state counts with its own weight.
void Animation::BlendAdditive()
{
    dynamic_array<AnimationState*> additive(kMemTempAlloc);
    for (AnimationState* state : m_States)
        if (state->GetBlendMode() == kAnimationAdditive && state->GetClip() != nullptr && state->IsEnabled() &&
            state->GetWeight() > kAnimationWeightEpsilon)
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        LegacyBoundCurve& curve = m_BoundCurves[c];
        if (!IsTransformKind(curve.kind))
            continue;
        Transform& t = *static_cast<Transform*>(curve.target);
        const bool rotation = curve.kind == LegacyBoundCurve::kRotation || curve.kind == LegacyBoundCurve::kEuler;
        Vector3f vector = curve.kind == LegacyBoundCurve::kScale ? t.GetLocalScale() : t.GetLocalPosition();
        Quaternionf current = t.GetLocalRotation();
        bool any = false;
        for (AnimationState* state : additive)
        {
            if (c >= state->GetCurves().size() || state->GetCurves()[c] == nullptr)
                continue;
            any = true;
            // Clamped because these weights are not normalised, and beyond 1 the rotation blend
            // below would overshoot.
            const float w = std::min(std::max(state->GetWeight(), 0.0f), 1.0f);
            const float time = state->GetWrappedTime();
            const void* source = state->GetCurves()[c];
            if (!rotation)
            {
                const Vector3AnimationCurve& v = *static_cast<const Vector3AnimationCurve*>(source);
                // Adds the change since the clip's first key, not the value itself: with a first
                // key of 1, a sample of 3 and a weight of 0.5, the result grows by 1. Scale is
                // added in the same way, not multiplied. Curves without keys were left null when
                // binding, so key 0 exists.
                vector = vector + (v.Evaluate(time) - v.GetKey(0).value) * w;
                continue;
            }
            Quaternionf first, sample;
            if (curve.kind == LegacyBoundCurve::kEuler)
            {
                const Vector3AnimationCurve& v = *static_cast<const Vector3AnimationCurve*>(source);
                first = EulerDegreesToQuaternion(v.GetKey(0).value);
                sample = EulerDegreesToQuaternion(v.Evaluate(time));
            }
            else
            {
                const QuaternionAnimationCurve& q = *static_cast<const QuaternionAnimationCurve*>(source);
                first = q.GetKey(0).value;
                sample = q.Evaluate(time);
            }
            // The rotation that leads from the first key to the sample. Multiplying it on the
            // right of current applies it in the transform's local frame.
            Quaternionf delta = Conjugate(NormalizeOrIdentity(first)) * sample;
            // Picks the sign nearer to the identity, so the partial rotation takes the short way
            // round.
            if (delta.w < 0.0f)
                delta = delta * -1.0f;
            // Mixes the identity and delta as (1 - w) * identity + w * delta, then normalises. For
            // a half turn about z, delta is (0, 0, 1, 0); with w = 0.5 the sum is (0, 0, 0.5,
            // 0.5), which normalises to a quarter turn.
            const Quaternionf blended = NormalizeOrIdentity(Quaternionf(w * delta.x, w * delta.y, w * delta.z, w * (delta.w - 1.0f) + 1.0f));
            current = current * blended;
        }
        if (!any)
            continue;
        if (rotation)
            t.SetLocalRotationDeferred(NormalizeOrIdentity(current));
        else if (curve.kind == LegacyBoundCurve::kScale)
            t.SetLocalScaleDeferred(vector);
        else
            t.SetLocalPositionDeferred(vector);
    }
}

void Animation::Sample()
{
    // Comes first because it may set the rebind flag tested next, and because everything after it
    // dereferences the stored targets.
    ValidateBoundCurves();
    if ((m_DirtyFlags & kDirtyBindings) != 0)
        RebuildBindings();
    if ((m_DirtyFlags & kDirtySort) != 0)
    {
        // Layer weighting needs this order. The curve tables survive a sort, since each one
        // belongs to its state and is indexed by bound curve.
        SortStates();
        m_DirtyFlags &= ~uint32_t(kDirtySort);
        m_ActiveStateCount = 0;
        // The active masks name positions in the sorted list: gather again.
        std::fill(std::begin(m_ActiveStates), std::end(m_ActiveStates), nullptr);
    }
    if (m_BoundCurves.empty())
        return;
    if (!GatherActiveStates())
        BlendFull();
    else if (m_ActiveStateCount > 0)
        BlendMasked();
    BlendAdditive();
    // Flushing waits until both blends are done, so each affected transform passes on its final
    // values once.
    const uint32_t extra = m_AnimatePhysics ? 0x40u : 0u;
    for (Transform* t : m_AffectedTransforms)
        t->FlushDeferredChanges(extra | m_AnimatedChannels);
}
