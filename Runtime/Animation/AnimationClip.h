// AnimationClip: the animation asset. It holds per-path curve sets (rotation, Euler, position,
// scale, float and object-reference curves) for the legacy component and the clip runtime, and
// the baked muscle clip constant in its own blob allocator for the animator, with the generic
// bindings of the baked curves and the clip's events. It answers its time range and the motion
// queries, keeps the legacy states that play it and tells its users when it loads, is renamed
// or goes. Serialized as class version 6 (rotation curves compressed on request, older data
// converted on the safe read). Main thread.
#pragma once

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/AnimationEvaluation/Allocator.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Meshes/MeshCompression.h"

#include <utility>

namespace vudarav
{
struct ClipMuscleConstant;
}

// A node of the intrusive list of legacy states that play a clip (the legacy animation
// component links its states); the head of an empty list points at itself.
struct AnimationClipStateNode
{
    AnimationClipStateNode* previous = this;
    AnimationClipStateNode* next = this;

    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        previous->next = next;
        next->previous = previous;
        previous = next = this;
    }
    void InsertBefore(AnimationClipStateNode& position)
    {
        Unlink();
        previous = position.previous;
        next = &position;
        position.previous->next = this;
        position.previous = this;
    }
};

class AnimationClip;
// Installed by the legacy animation component's class set-up: a clip that loaded passes
// itself, a clip that goes passes null (the hook then detaches every state).
typedef void (*AnimationClipChangedHook)(AnimationClip* clip, AnimationClipStateNode& states);
void SetAnimationClipChangedHook(AnimationClipChangedHook hook);
AnimationClipChangedHook GetAnimationClipChangedHook();

// The legacy binder's key hash of a curve: xxHash32 (the engine seed) of the path XOR that of
// the attribute XOR Transform's class ID, at least 2 (0 and 1 are the binder's map sentinels;
// 0 in a curve's cache also means "not yet computed"). The key's type is not hashed: keys of
// equal texts and other types share a hash and are told apart by comparison.
uint32_t LegacyBindingHash(const char* path, size_t pathLength, const char* attribute, size_t attributeLength);
// The fixed attributes of the transform curve lists.
inline constexpr char kLegacyRotationAttribute[] = "m_LocalRotation";
inline constexpr char kLegacyEulerAttribute[] = "m_LocalEuler";
inline constexpr char kLegacyPositionAttribute[] = "m_LocalPosition";
inline constexpr char kLegacyScaleAttribute[] = "m_LocalScale";

class AnimationClip : public Motion
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimationClip, Motion)
public:
    static constexpr int32_t kClassID = 74;
    static constexpr int kSerializeVersion = 6;
    typedef dynamic_array<QuaternionCurve> QuaternionCurves;
    typedef dynamic_array<Vector3Curve> Vector3Curves;
    typedef dynamic_array<FloatCurve> FloatCurves;
    typedef dynamic_array<PPtrCurve> PPtrCurves;
    typedef dynamic_array<AnimationEvent> Events;

    explicit AnimationClip(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AnimationClip() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    // Tells the users when the name changes.
    void SetName(const char* name) override;

    // Motion queries.
    float GetAverageDuration() const override;
    float GetAverageAngularSpeed() const override;
    vudarav::float4 GetAverageSpeed() const override;
    float GetApparentSpeed() const override;
    bool IsHumanMotion() const override;
    bool IsLooping() const override;
    bool IsLegacy() const override { return m_Legacy; }
    dynamic_array<int32_t> CollectClips() const override;

    // The time range (start, stop), computed once after each load or change.
    std::pair<float, float> GetRange();
    void InvalidateRange();

    bool HasMuscleClip() const { return m_MuscleClip != nullptr && m_MuscleClipSize != 0; }
    const vudarav::ClipMuscleConstant* GetMuscleClip() const { return HasMuscleClip() ? m_MuscleClip : nullptr; }
    // The constant as held, also while its size is 0 (the content tools build it in place).
    vudarav::ClipMuscleConstant* GetMuscleClipConstant() const { return m_MuscleClip; }
    // Creates an empty constant in the clip's blob allocator when the clip has none.
    vudarav::ClipMuscleConstant& GetOrCreateMuscleClipConstant();
    uint32_t GetMuscleClipSize() const { return m_MuscleClipSize; }
    void SetMuscleClipSize(uint32_t size) { m_MuscleClipSize = size; }
    vudarav::memory::ChainedAllocator& GetBlobAllocator() { return m_BlobAllocator; }

    // Rotation curves from and to their compressed form (resizes the destination list).
    void DecompressRotationCurves(const dynamic_array<CompressedAnimationCurve>& compressed);
    void CompressRotationCurves(dynamic_array<CompressedAnimationCurve>& compressed) const;

    // Caches every rotation, Euler, position, scale and float curve's legacy binding hash. Done
    // when the clip is read or awoken; code that edits curves in place awakes the clip after.
    void UpdateCurveHashes();

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetEulerCurves() { return m_EulerCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    PPtrCurves& GetPPtrCurves() { return m_PPtrCurves; }
    Events& GetEvents() { return m_Events; }
    const Events& GetEvents() const { return m_Events; }
    AnimationClipBindingConstant& GetBindingConstant() { return m_ClipBindingConstant; }
    const AnimationClipBindingConstant& GetBindingConstant() const { return m_ClipBindingConstant; }
    AnimationClipStateNode& GetStateList() { return m_States; }

    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    bool GetUseHighQualityCurve() const { return m_UseHighQualityCurve; }
    void SetLegacy(bool legacy) { m_Legacy = legacy; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    const AABB& GetBounds() const { return m_Bounds; }
    void SetBounds(const AABB& bounds) { m_Bounds = bounds; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    static void InitializeClass();

private:
    template<class TransferFunction>
    void TransferRotationCurves(TransferFunction& transfer);
    template<class TransferFunction>
    void TransferMuscleClip(TransferFunction& transfer);
    // Curve data the evaluation cannot sample stays out of the clip (logged).
    void DropUnsampleableCurves();
    // Version 4 data named the root channels of humanoid-free clips as motion channels.
    void RenameMotionCurvesToRoot();

    vudarav::memory::ChainedAllocator m_BlobAllocator;
    AnimationClipStateNode m_States;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    bool m_UseHighQualityCurve = true;
    int32_t m_WrapMode = 0;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_EulerCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    PPtrCurves m_PPtrCurves;
    Events m_Events;
    bool m_Legacy = false;
    vudarav::ClipMuscleConstant* m_MuscleClip = nullptr;
    uint32_t m_MuscleClipSize = 0;
    AnimationClipBindingConstant m_ClipBindingConstant;
    std::pair<float, float> m_CachedRange;
    AABB m_Bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
};

// An override controller's pair: the override clip while it exists, else the overridden one.
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    AnimationClip* GetEffectiveClip() const;

    static const char* GetTypeString() { return "AnimationClipOverride"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};
