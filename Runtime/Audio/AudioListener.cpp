/*
 * Gives the kit the listener's pose and velocity and moves the effect units of its game object
 * into a shared channel group. Joining the manager records the position, applies the filters and
 * sends a first set of attributes; from then on the manager calls both Update and FixedUpdate, and
 * a mode decided once lets just one of them do the work. The velocity is the difference between
 * two successive positions, so each run of UpdateAttributes depends on what the one before it
 * stored. Filters are applied again when a component is added, and ReleaseFilters walks the same
 * components to release their units.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Transform/Transform.h"

ORVEX_DEFINE_OBJECT_CLASS(AudioListener)

namespace audiolistener_detail
{
Vector3f Direction(const Transform& transform, const Vector3f& axis)
{
    const Vector3f d = transform.TransformDirection(axis);
    const float length = Magnitude(d);
    // A vector of almost no length gives the zero vector, which avoids dividing by a number close
    // to zero.
    return length > 0.00001f ? d / length : Vector3f(0.0f, 0.0f, 0.0f);
}

FMOD_VECTOR ToKit(const Vector3f& v)
{
    return FMOD_VECTOR{ v.x, v.y, v.z };
}

void OnDidAddComponent(void* receiver, int32_t, MessageData&)
{
    // The pass covers all components again, not just the new one; ApplyFilters allows for this by
    // removing each unit before adding it.
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}
} // namespace audiolistener_detail

using namespace audiolistener_detail;

bool HasRigidbodyInHierarchy(const GameObject& gameObject)
{
    // Without the physics module there are no rigid bodies, so everything moves per frame.
    if (GetPhysicsModule() == nullptr)
        return false;
    const RuntimeTypeInfo* rigidbody = GetTypeRegistry().FindTypeByName("Rigidbody");
    if (rigidbody == nullptr)
        return false;
    // The walk starts at the object itself and climbs to the root, so a rigid body on a distant
    // ancestor counts too.
    for (const Transform* t = gameObject.FindTransform(); t != nullptr; t = t->GetParent())
        if (const GameObject* owner = t->GetGameObjectPtr(); owner != nullptr && owner->FindComponentOfType(rigidbody) != nullptr)
            return true;
    return false;
}

AudioListener::AudioListener(MemLabelIdentifier label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode), m_LastPosition(0.0f, 0.0f, 0.0f), m_Velocity(0.0f, 0.0f, 0.0f), m_Node(this)
{
    m_WorldMatrix.SetIdentity();
}

void AudioListener::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kDidAddComponent, &OnDidAddComponent, Component::GetTypeStatic());
}

void AudioListener::AddToManager()
{
    // Must come before UpdateAttributes below, which then finds no movement and reports zero
    // velocity. Without it, the distance from the origin, or from the place where the listener was
    // last active, would be taken for speed.
    if (const Transform* transform = GetTransformPtr())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = FindAudioManager())
        manager->AddListener(m_Node);
    ApplyFilters();
    UpdateAttributes();
}

void AudioListener::RemoveFromManager()
{
    // The filter units stay in the listener's group until the kit closes.
    m_Node.Unlink();
}

void AudioListener::DecideVelocityUpdateMode()
{
    // The choice waits for a game object and is then final: a rigid body added or removed later
    // does not change the mode.
    if (m_VelocityUpdateMode != kVelocityUpdateUndecided || GetGameObjectPtr() == nullptr)
        return;
    // A body moved by physics changes place in fixed steps. Sampled per frame, it would seem to
    // stand still in a frame without a step and to go twice as fast in one with two.
    m_VelocityUpdateMode = HasRigidbodyInHierarchy(GetGameObject()) ? kVelocityUpdateFixed : kVelocityUpdateDynamic;
}

void AudioListener::Update()
{
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == kVelocityUpdateDynamic)
        UpdateAttributes();
}

void AudioListener::FixedUpdate()
{
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == kVelocityUpdateFixed)
        UpdateAttributes();
}

void AudioListener::UpdateAttributes()
{
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_WorldMatrix = transform->GetLocalToWorldMatrix();
    // The current step's own inverse delta: the fixed step's inside the fixed loop.
    float inverseDelta = 1.0f;
    if (const TimeManager* time = GetTimeManagerIfExists())
    {
        const float delta = time->GetDeltaTime();
        inverseDelta = delta > 0.00001f ? 1.0f / delta : 1.0f;
    }
    // Needs the old m_LastPosition, which is overwritten further down. Moving 0.5 units in a 0.02
    // s step gives 0.5 * 50 = 25 units per second; with a delta near zero the factor is 1, so the
    // plain difference is used.
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    const Vector3f up = Direction(*transform, Vector3f(0.0f, 1.0f, 0.0f));
    const Vector3f forward = Direction(*transform, Vector3f(0.0f, 0.0f, 1.0f));
    AudioManager* manager = FindAudioManager();
    if (manager != nullptr && manager->GetFMODSystem() != nullptr)
    {
        const FMOD_VECTOR p = ToKit(position), v = ToKit(m_Velocity), f = ToKit(forward), u = ToKit(up);
        // Every listener writes to the kit's listener 0, so the last call wins. The manager walks
        // its list from front to back, so among listeners updated in the same pass the one added
        // last prevails.
        manager->GetFMODSystem()->set3DListenerAttributes(0, &p, &v, &f, &u);
    }
    // Stored even when no kit is running, so that the next velocity covers one step and not all
    // the time since the kit was last there.
    m_LastPosition = position;
    if (GetGameObjectPtr() != nullptr)
        if (AudioLowPassFilter* lowpass = GetGameObject().QueryComponent<AudioLowPassFilter>(); lowpass != nullptr && lowpass->GetDSP() != nullptr)
        {
            AnimationCurve& curve = lowpass->GetCustomLowpassLevelCurve();
            // Only the value of the first key is used, with no evaluation along the curve. An
            // empty curve leaves the cutoff as it is.
            if (curve.GetKeyCount() > 0)
                lowpass->SetCutoffFrequency(AudioLowPassFilter::CutoffForLevel(curve.GetKey(0).value));
        }
}

void AudioListener::ApplyFilters()
{
    // With audio disabled or the group not built, this returns before any unit is created.
    AudioManager* manager = FindActiveAudioManager();
    if (manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr || GetGameObjectPtr() == nullptr)
        return;
    GameObject& go = GetGameObject();
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        AudioCustomFilter* custom = nullptr;
        if (AudioFilter* filter = dynamic_pptr_cast<AudioFilter>(component))
            dsp = filter->GetOrCreateDSP();
        else if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component))
        {
            // The user data of a script's unit leads back to its AudioCustomFilter, which records
            // who uses the unit. For built-in filters custom stays null, and the ownership test
            // below is skipped.
            dsp = static_cast<FMOD::DSP*>(behaviour->GetAudioCustomFilter());
            void* userData = nullptr;
            if (dsp != nullptr && dsp->getUserData(&userData) == FMOD_OK)
                custom = static_cast<AudioCustomFilter*>(userData);
        }
        if (dsp == nullptr)
            continue;
        if (custom != nullptr)
        {
            // A script's unit serves either a source or the listener. One that a source is playing
            // through stays there with a warning, and the loop goes on to the other components.
            if (custom->m_PlayingSource != nullptr)
            {
                WarningStringObject(AudioCustomFilter::kSharedWarning, GetInstanceID());
                continue;
            }
            custom->m_Listener = this;
        }
        // Detaching first lets this method run repeatedly: a unit that is already in the group is
        // moved, not added a second time.
        ORVEX_FMOD_REPORT(kSourcePath, dsp->remove(), "dsp->remove()");
        ORVEX_FMOD_REPORT(kSourcePath, manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr),
                          "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    }
}

void AudioListener::ReleaseFilters()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    GameObject& go = GetGameObject();
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (AudioFilter* filter = dynamic_pptr_cast<AudioFilter>(component))
            filter->ReleaseDSP();
        else if (MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(component))
        {
            // Asks only for a unit that exists already; the getter used in ApplyFilters could
            // create one here just to release it.
            FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour->GetAudioCustomFilterIfCreated());
            void* userData = nullptr;
            if (dsp != nullptr && dsp->getUserData(&userData) == FMOD_OK && userData != nullptr)
                static_cast<AudioCustomFilter*>(userData)->Release();
        }
    }
}
