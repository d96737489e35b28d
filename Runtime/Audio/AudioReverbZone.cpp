/*
 * Turns a preset number or hand-set fields into reverb settings for FMOD, either as a 3D reverb
 * placed in the world or as an effect unit in a filter. Both components look presets up in one
 * shared table, built on first use, and a number outside it means that their own fields count. A
 * zone creates its kit reverb when it is activated, sends the full properties through Apply, and
 * after that sends only position and radii on each update. The filter has no such split: each
 * update copies the preset into its fields and pushes all parameters again. Clamping is a separate
 * step that neither path runs by itself.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Transform/Transform.h"

ORVEX_DEFINE_OBJECT_CLASS(AudioReverbZone)
ORVEX_DEFINE_OBJECT_CLASS(AudioReverbFilter)

namespace audioreverb_detail
{
// A preset row: the columns that differ between presets; the others are the same in every
// row (instance 0, room LF 0, decay LF ratio 1, HF reference 5000, LF reference 250).
struct PresetRow
{
    int environment;
    float environmentDiffusion;
    int room;
    int roomHF;
    float decayTime;
    float decayHFRatio;
    int reflections;
    float reflectionsDelay;
    int reverb;
    float reverbDelay;
    // Only the underwater row departs from a modulation time of 0.25, and only the underwater and
    // dizzy rows have a modulation depth.
    float modulationTime;
    float modulationDepth;
    float diffusion;
    float density;
    unsigned flags;
};

// The kit's published presets, in its order.
constexpr PresetRow kPresetRows[kReverbPresetCount] = {
    { -1, 1.0f, -10000, -10000, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 0.0f, 0.0f, 0x33F },     // off
    { 0, 1.0f, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },    // generic
    { 1, 1.0f, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },    // padded cell
    { 2, 1.0f, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },      // room
    { 3, 1.0f, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.0f, 100.0f, 60.0f, 0x3F },    // bathroom
    { 4, 1.0f, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },   // living room
    { 5, 1.0f, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },      // stone room
    { 6, 1.0f, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },      // auditorium
    { 7, 1.0f, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },       // concert hall
    { 8, 1.0f, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 0.25f, 0.0f, 100.0f, 100.0f, 0x1F },        // cave
    { 9, 1.0f, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },       // arena
    { 10, 1.0f, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },    // hangar
    { 11, 1.0f, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },   // carpeted hallway
    { 12, 1.0f, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },   // hallway
    { 13, 1.0f, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },     // stone corridor
    { 14, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F },    // alley
    { 15, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 0.25f, 0.0f, 79.0f, 100.0f, 0x3F },  // forest
    { 16, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.0f, 50.0f, 100.0f, 0x3F },  // city
    { 17, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 0.25f, 0.0f, 27.0f, 100.0f, 0x1F },    // mountains
    { 18, 1.0f, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 0.25f, 0.0f, 100.0f, 100.0f, 0x3F }, // quarry
    { 19, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 0.25f, 0.0f, 21.0f, 100.0f, 0x3F },   // plain
    { 20, 1.0f, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.0f, 100.0f, 100.0f, 0x1F },     // parking lot
    { 21, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.0f, 80.0f, 60.0f, 0x3F },     // sewer pipe
    { 22, 1.0f, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 100.0f, 100.0f, 0x3F }, // underwater
    { 23, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x1F },        // drugged
    { 24, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 0.25f, 0.31f, 100.0f, 100.0f, 0x1F },  // dizzy
    { 25, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 0.25f, 0.0f, 100.0f, 100.0f, 0x1F },      // psychotic
};

// Expands the compact rows into full kit records once, so that lookups can hand out pointers
// instead of building a record per call.
struct PresetTable
{
    FMOD_REVERB_PROPERTIES records[kReverbPresetCount];
    PresetTable()
    {
        for (int32_t i = 0; i < kReverbPresetCount; ++i)
        {
            const PresetRow& r = kPresetRows[i];
            // Initialised by position, so the order must follow the members of
            // FMOD_REVERB_PROPERTIES and not those of PresetRow. The literals are the shared
            // columns: instance 0, room LF 0 after room HF, decay LF ratio 1 after the HF ratio,
            // then the 5000 and 250 references.
            records[i] = FMOD_REVERB_PROPERTIES{ 0,     r.environment,    r.environmentDiffusion, r.room,
                                                 r.roomHF, 0,              r.decayTime,            r.decayHFRatio,
                                                 1.0f,  r.reflections,    r.reflectionsDelay,     r.reverb,
                                                 r.reverbDelay, r.modulationTime, r.modulationDepth, 5000.0f,
                                                 250.0f, r.diffusion,     r.density,              r.flags };
        }
    }
};

// A local static is built on the first call, so code that runs during static initialisation
// elsewhere can ask for a preset without depending on the order of files.
const PresetTable& Presets()
{
    static const PresetTable table;
    return table;
}

// All three arguments must deduce the same T, so float fields need float literals:
// Clamp(m_DecayTime, 0, 20) would not compile. Expects low not to exceed high.
template<class T>
T Clamp(T value, T low, T high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace audioreverb_detail

// The pointer leads into the shared table: the caller does not own it, and the same number gives
// the same address each time.
const FMOD_REVERB_PROPERTIES* GetReverbPreset(int32_t preset)
{
    // Null is the normal answer for a user preset, not an error. Callers use it to choose between
    // the record and their own fields.
    if (preset < 0 || preset >= kReverbPresetCount)
        return nullptr;
    return &audioreverb_detail::Presets().records[preset];
}

// ---- zone -------------------------------------------------------------------------------------------

AudioReverbZone::AudioReverbZone(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this)
{
    // The member initialisers leave the reverb fields at 0 with preset 1 chosen, so this fills
    // them from that row: room -1000, decay 1.49 and so on.
    CopyPresetFields();
}

// Does nothing if CleanupBeforeDestroy has already released the reverb, because that leaves the
// pointer null.
AudioReverbZone::~AudioReverbZone() { ReleaseReverb(); }

void AudioReverbZone::ResetToDefaults()
{
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    // Must be set before the copy below, which reads it to pick the row.
    m_ReverbPreset = 1;
    CopyPresetFields();
}

// Works on the fields alone and sends nothing to the kit; a later Apply or Update does that. Every
// value in the preset table already lies within these limits, so clamping does not alter fields
// copied from a preset.
void AudioReverbZone::CheckConsistency()
{
    using audioreverb_detail::Clamp;
    // The minimum is fixed first because the next test compares against it. With -5 and -8 the
    // reverse order would end at 0 and -5, a maximum below the minimum.
    if (m_MinDistance < 0.0f)
        m_MinDistance = 0.0f;
    if (m_MinDistance > m_MaxDistance)
        m_MaxDistance = m_MinDistance;
    m_Room = Clamp(m_Room, -10000, 0);
    m_RoomHF = Clamp(m_RoomHF, -10000, 0);
    m_RoomLF = Clamp(m_RoomLF, -10000, 0);
    m_DecayTime = Clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = Clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = Clamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = Clamp(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = Clamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = Clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = Clamp(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = Clamp(m_LFReference, 20.0f, 1000.0f);
    m_Diffusion = Clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = Clamp(m_Density, 0.0f, 100.0f);
}

// With a preset in range the zone's fields are ignored altogether, so editing m_Room on such a
// zone has no audible effect until the preset is set to user.
FMOD_REVERB_PROPERTIES AudioReverbZone::GetReverbProperties() const
{
    if (const FMOD_REVERB_PROPERTIES* preset = GetReverbPreset(m_ReverbPreset))
        return *preset;
    // Row 0 exists, so the dereference holds. This is a copy, so the overrides below leave the
    // shared table intact. Members without a zone field keep the off values, such as environment
    // -1 and flags 0x33F.
    FMOD_REVERB_PROPERTIES p = *GetReverbPreset(0);
    p.Room = m_Room;
    p.RoomHF = m_RoomHF;
    p.RoomLF = m_RoomLF;
    p.DecayTime = m_DecayTime;
    p.DecayHFRatio = m_DecayHFRatio;
    p.Reflections = m_Reflections;
    p.ReflectionsDelay = m_ReflectionsDelay;
    p.Reverb = m_Reverb;
    p.ReverbDelay = m_ReverbDelay;
    p.HFReference = m_HFReference;
    p.LFReference = m_LFReference;
    p.Diffusion = m_Diffusion;
    p.Density = m_Density;
    return p;
}

// With a user preset this writes the fields back onto themselves and changes nothing. With a real
// preset it overwrites them, so a later switch to user starts from the last preset's values.
void AudioReverbZone::CopyPresetFields()
{
    const FMOD_REVERB_PROPERTIES p = GetReverbProperties();
    m_Room = p.Room;
    m_RoomHF = p.RoomHF;
    m_RoomLF = p.RoomLF;
    m_DecayTime = p.DecayTime;
    m_DecayHFRatio = p.DecayHFRatio;
    m_Reflections = p.Reflections;
    m_ReflectionsDelay = p.ReflectionsDelay;
    m_Reverb = p.Reverb;
    m_ReverbDelay = p.ReverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.Diffusion;
    m_Density = p.Density;
}

// Sends everything: place, radii and properties. Changes to the preset or to the reverb fields
// reach the kit only through here.
void AudioReverbZone::Apply()
{
    if (m_KitReverb == nullptr)
        return;
    const Transform* transform = GetTransformPtr();
    // A zone without a transform sits at the origin.
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const FMOD_VECTOR at{ position.x, position.y, position.z };
    m_KitReverb->set3DAttributes(&at, m_MinDistance, m_MaxDistance);
    const FMOD_REVERB_PROPERTIES properties = GetReverbProperties();
    m_KitReverb->setProperties(&properties);
}

// Gives up quietly when there is no active manager or no FMOD system, which leaves m_KitReverb as
// it was.
void AudioReverbZone::Activate()
{
    AudioManager* manager = FindActiveAudioManager();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    FMOD::System* system = manager->GetFMODSystem();
    // An existing reverb is reused, so enabling again after a disable creates no second one. To
    // get a new one, for instance after a kit restart, ReleaseReverb has to run first.
    if (m_KitReverb == nullptr)
    {
        const FMOD_RESULT result = system->createReverb(&m_KitReverb);
        if (result != FMOD_OK)
        {
            // Reset so that the null tests here and in Apply, Update and ReleaseReverb can rely on
            // the pointer after a failed create.
            m_KitReverb = nullptr;
            ErrorStringObject(FMODErrorText(result), 0);
        }
    }
    if (m_KitReverb != nullptr)
        m_KitReverb->setActive(true);
    // Also reached when creation failed; Apply then returns at once on the null pointer.
    manager->RerouteReverbDSP();
    Apply();
    system->update();
}

// Registration does not depend on Activate succeeding: a zone whose kit reverb could not be made
// is still listed, which lets the manager find it and activate it later.
void AudioReverbZone::AddToManager()
{
    Activate();
    if (AudioManager* manager = FindAudioManager())
        manager->AddReverbZone(m_Node);
}

// Only silences the kit reverb and keeps it for the next Activate. Releasing it is left to
// CleanupBeforeDestroy and the destructor.
void AudioReverbZone::RemoveFromManager()
{
    if (m_KitReverb != nullptr)
        m_KitReverb->setActive(false);
    m_Node.Unlink();
}

// Leaves the properties out: a changed radius arrives with the next update, a changed decay time
// does not.
void AudioReverbZone::Update()
{
    if (m_KitReverb == nullptr || FindActiveAudioManager() == nullptr)
        return;
    const Transform* transform = GetTransformPtr();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const FMOD_VECTOR at{ position.x, position.y, position.z };
    m_KitReverb->set3DAttributes(&at, m_MinDistance, m_MaxDistance);
}

// Loaded data may pair a preset with stale field values, so the fields are refreshed from the
// preset before the kit is told.
void AudioReverbZone::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    CopyPresetFields();
    Apply();
}

// Can be called repeatedly: the pointer is cleared after the release, so a second call finds null
// and the reverb is not released twice.
void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb != nullptr)
        m_KitReverb->release();
    m_KitReverb = nullptr;
}

// Lets go of the zone's own kit reverb and list entry before the base class tears down its part.
void AudioReverbZone::CleanupBeforeDestroy()
{
    ReleaseReverb();
    m_Node.Unlink();
    Behaviour::CleanupBeforeDestroy();
}

// ---- filter -----------------------------------------------------------------------------------------

AudioReverbFilter::AudioReverbFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    // Assigned in the body because the member is inherited and cannot appear in this constructor's
    // initialiser list.
    m_DSPType = FMOD_DSP_TYPE_SFXREVERB;
}

// Repeats the member initialisers of the class, so a changed default has to be changed in both
// places.
void AudioReverbFilter::ResetToDefaults()
{
    m_DryLevel = 0.0f;
    m_Room = 0.0f;
    m_RoomHF = 0.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = 100.0f;
    m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    // The user preset keeps Update from replacing the defaults above with a table row.
    m_ReverbPreset = kReverbPresetUser;
}

void AudioReverbFilter::CheckConsistency()
{
    using audioreverb_detail::Clamp;
    m_DryLevel = Clamp(m_DryLevel, -10000.0f, 0.0f);
    m_Room = Clamp(m_Room, -10000.0f, 0.0f);
    m_RoomHF = Clamp(m_RoomHF, -10000.0f, 0.0f);
    m_DecayTime = Clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = Clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = Clamp(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = Clamp(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = Clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = Clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = Clamp(m_Density, 0.0f, 100.0f);
    // This range and the LF one below are wider than the zone's, so the two classes cannot share
    // their limits.
    m_HFReference = Clamp(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = Clamp(m_RoomLF, -10000.0f, 0.0f);
    m_LFReference = Clamp(m_LFReference, 20.0f, 10000.0f);
}

void AudioReverbFilter::Update()
{
    // For a user preset the lookup gives null and the fields go out as they are. Otherwise the
    // copy is lasting: after preset 1, going back to user leaves the room at -1000, not at its
    // earlier value.
    if (const FMOD_REVERB_PROPERTIES* p = GetReverbPreset(m_ReverbPreset))
    {
        // The table stores levels as integers while the filter keeps floats for the unit's
        // parameters, hence the casts on these five.
        m_Room = float(p->Room);
        m_RoomHF = float(p->RoomHF);
        m_RoomLF = float(p->RoomLF);
        m_ReflectionsLevel = float(p->Reflections);
        m_ReverbLevel = float(p->Reverb);
        m_DecayTime = p->DecayTime;
        m_DecayHFRatio = p->DecayHFRatio;
        m_ReverbDelay = p->ReverbDelay;
        m_HFReference = p->HFReference;
        m_LFReference = p->LFReference;
        m_Diffusion = p->Diffusion;
        m_Density = p->Density;
    }
    // The position in this array is the parameter index, so entries must not be reordered:
    // m_DryLevel goes out as 0, m_ReflectionsDelay as 6 and m_LFReference as 13.
    const float parameters[] = { m_DryLevel,         m_Room,        m_RoomHF,    m_DecayTime, m_DecayHFRatio,
                                 m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay, m_Diffusion,
                                 m_Density,          m_HFReference, m_RoomLF,    m_LFReference };
    for (int i = 0; i < int(sizeof(parameters) / sizeof(parameters[0])); ++i)
        SetParameter(i, parameters[i]);
}
