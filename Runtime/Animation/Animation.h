// Animation: the legacy animation component. It keeps one AnimationState per legacy clip of its
// clip list (plus queued clones), plays, cross-fades, queues and stops them, advances them each
// frame (fades, events, queued plays), culls itself while none of the renderers below it is
// visible, and samples its states onto the transforms, active flags, fields and material
// properties below its game object (binding through the generic binding registry for
// component fields). The animation manager drives every playing component from player-loop
// entry 61 (AnimatorUpdate), or from entry 39 (AnimatorFixedUpdate) inside the fixed-step loop
// for components that animate physics. Serialized as class version 3. Main thread only.
#pragma once

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

class Animation;
class Renderer;
class Transform;

// A node of one of the animation manager's two lists (circular; a node in no list points at
// nothing).
struct AnimationManagerNode
{
    AnimationManagerNode* previous = nullptr;
    AnimationManagerNode* next = nullptr;
    Animation* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    void Append(AnimationManagerNode& head);
};

// The legacy components to update: the frame list and the physics list, each a circular list
// around its head. A component is in at most one.
class AnimationManager
{
public:
    AnimationManager();
    ~AnimationManager();
    AnimationManagerNode& GetFrameList() { return m_Frame; }
    AnimationManagerNode& GetPhysicsList() { return m_Physics; }
    // Updates the physics list inside the fixed-step loop, else the frame list. Components may
    // join, leave or go while one updates.
    void Update(double gameTime, bool inFixedStep);
    void Clear();

private:
    AnimationManagerNode m_Frame;
    AnimationManagerNode m_Physics;
};

// Null before the Animation class set-up and after its clean-up.
AnimationManager* GetAnimationManager();
// The empty curve list the legacy components share, made by the static initialisation pass
// under the animation label (16-byte aligned) and freed by its clean-up; null outside them.
const dynamic_array<const void*>* GetLegacyAnimationSharedCurves();
// The manager's hook of player-loop entries 61 and 39: while the world plays this frame,
// updates the list the time manager's step calls for at its current time.
void AnimationManagerPlayerLoopHook();

// One property the component animates.
struct LegacyBoundCurve
{
    enum Kind : int32_t
    {
        kUnbound = 0,
        kPosition = 1,
        kRotation = 2,
        kScale = 3,
        kEuler = 4,
        kFloatField = 5,
        kBoolField = 6,
        kGameObjectActive = 7,
        kMaterialFloat = 10,
        kMaterialVector = 11,
        kMaterialScaleOffset = 12,
    };
    int32_t kind = kUnbound;
    // Kinds 5, 6, 7 and custom bindings write through the binding registry's record.
    BoundCurve bound;
    Object* target = nullptr;
    int32_t targetInstanceID = 0;
    uint32_t activeMask = 0;
    // Material kinds: the renderer's material slot, the property, the component (0-3).
    int32_t materialIndex = 0;
    FastPropertyName property;
    int32_t component = 0;
};

class Animation : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Animation, Behaviour)
public:
    static constexpr int32_t kClassID = 111;
    static constexpr int kSerializeVersion = 3;
    static constexpr int32_t kMaxActiveStates = 32;

    enum PlayMode : int32_t
    {
        kStopSameLayer = 0,
        kPlayQueued = 1, // Play only: queue instead
        kStopAll = 4,
    };
    enum QueueMode : int32_t
    {
        kCompleteOthers = 0,
        kPlayNow = 1,
    };
    enum CullingType : int32_t
    {
        kAlwaysAnimate = 0,
        kBasedOnRenderers = 1,
    };
    enum DirtyFlags : uint32_t
    {
        kDirtyBindings = 1,
        kDirtySort = 2,
    };

    explicit Animation(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Animation() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void Deactivate(int32_t operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Playback.
    void BuildAnimationStates();
    bool PlayDefault(int32_t mode);
    void Play(AnimationState& state, int32_t mode);
    void CrossFade(AnimationState& state, float fadeLength, int32_t mode, bool clearQueue);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, int32_t queueMode, int32_t playMode);
    void Stop();
    AnimationState* FindStateByClip(const AnimationClip* clip);
    AnimationState* FindStateByName(const char* name);
    void SyncLayer(int32_t layer);
    void AddSyncedLayer(int32_t layer) { m_SyncedLayers.push_back(layer); }
    void UpdateAnimation(double gameTime);

    // Culling.
    void SetVisible(bool visible);
    void OnRendererVisibility(Object* renderer, int32_t event);
    bool IsVisible() const { return m_Visible; }

    // Sampling.
    void Sample();
    void RebuildBindings();
    void ValidateBoundCurves();

    // Stored settings.
    AnimationClip* GetClip() const;
    void SetClip(AnimationClip* clip) { m_Animation = PPtr<AnimationClip>(clip); }
    dynamic_array<PPtr<AnimationClip>>& GetClips() { return m_Animations; }
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int32_t mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool on) { m_PlayAutomatically = on; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool on);
    int32_t GetCullingType() const { return m_CullingType; }
    void SetCullingType(int32_t type);

    // Inspection.
    size_t GetStateCount() const { return m_States.size(); }
    AnimationState& GetStateAt(size_t index) const { return *m_States[index]; }
    size_t GetQueueLength() const { return m_Queue.size(); }
    const dynamic_array<LegacyBoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    bool IsInManagerList() const { return m_ManagerNode.IsLinked(); }
    bool IsInPhysicsList() const;

    static void InitializeClass();
    static void CleanupClass();

private:
    struct QueuedPlay
    {
        int32_t playMode;
        float fadeLength;
        AnimationState* state;
    };

    bool OwnsState(const AnimationState& state) const;
    AnimationState* CloneForQueue(AnimationState& state);
    void UpdateQueuedAnimations(bool& needsSample);
    void DestroyAllStates();
    void SortStates();
    void CollectCullingRenderers();
    void ClearCullingRenderers();
    bool AnyRendererVisible() const;
    double CurrentGameTime() const;

    // Sampling (AnimationBlending.cpp).
    bool BindKey(const struct LegacyBindingKey& key, Transform& root, LegacyBoundCurve& out, uint32_t& channels,
                 dynamic_array<Transform*>& marked);
    bool GatherActiveStates();
    void BlendMasked();
    void BlendFull();
    void BlendAdditive();
    void WriteValue(LegacyBoundCurve& curve, const float* value, Object*& pendingAwake);

    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_Visible = false;
    int32_t m_CullingType = kAlwaysAnimate;
    dynamic_array<Transform*> m_AffectedTransforms;
    uint32_t m_AnimatedChannels = 0;
    dynamic_array<int32_t> m_CullingRenderers;
    dynamic_array<LegacyBoundCurve> m_BoundCurves;
    dynamic_array<AnimationState*> m_States;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int32_t m_ActiveStateCount = 0;
    uint32_t m_DirtyFlags = 0;
    AnimationManagerNode m_ManagerNode;
    dynamic_array<int32_t> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    dynamic_array<PPtr<AnimationClip>> m_Animations;
    dynamic_array<QueuedPlay> m_Queue;
};
