// Reverb zones and reverb filters: the preset table, the clamps, what a zone hands the kit, a
// filter's preset taking its fields back at every update, and no kit reverb with audio off.
#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/Audio/Testing/AudioTestScene.h"

#include <gtest/gtest.h>

using audiotestscene::AudioTestScene;

// The published presets, row by row (the columns that differ between rows).
TEST(AudioReverb, PresetTableMatchesThePublishedRows)
{
    // Repeats the values by hand instead of reading the implementation's own table, so a slip in
    // either copy shows up as a mismatch. Columns that hold one value in every row, or that differ
    // in only one or two rows, are left out and checked as constants in the loop.
    struct Row
    {
        int env;
        float envDiffusion;
        int room, roomHF;
        float decay, decayHF;
        int reflections;
        float reflectionsDelay;
        int reverb;
        float reverbDelay, diffusion, density;
        unsigned flags;
    };
    // The index is the preset number and the first column is that number minus one: rows[0] has
    // environment -1 and rows[26] has 25. A row too many would not compile. A missing one would
    // leave a zeroed row at the end, which fails the comparison.
    const Row rows[kReverbPresetCount] = {
        { -1, 1.0f, -10000, -10000, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0, 0, 0x33F },
        { 0, 1.0f, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100, 100, 0x3F },
        { 1, 1.0f, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 100, 100, 0x3F },
        { 2, 1.0f, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 100, 100, 0x3F },
        { 3, 1.0f, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100, 60, 0x3F },
        { 4, 1.0f, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 100, 100, 0x3F },
        { 5, 1.0f, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100, 100, 0x3F },
        { 6, 1.0f, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 100, 100, 0x3F },
        { 7, 1.0f, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 100, 100, 0x3F },
        { 8, 1.0f, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 100, 100, 0x1F },
        { 9, 1.0f, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 100, 100, 0x3F },
        { 10, 1.0f, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 100, 100, 0x3F },
        { 11, 1.0f, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 100, 100, 0x3F },
        { 12, 1.0f, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100, 100, 0x3F },
        { 13, 1.0f, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 100, 100, 0x3F },
        { 14, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100, 100, 0x3F },
        { 15, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 79, 100, 0x3F },
        { 16, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 50, 100, 0x3F },
        { 17, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 27, 100, 0x1F },
        { 18, 1.0f, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100, 100, 0x3F },
        { 19, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 21, 100, 0x3F },
        { 20, 1.0f, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 100, 100, 0x1F },
        { 21, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 80, 60, 0x3F },
        { 22, 1.0f, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 100, 100, 0x3F },
        { 23, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 100, 100, 0x1F },
        { 24, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 100, 100, 0x1F },
        { 25, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 100, 100, 0x1F },
    };
    for (int32_t i = 0; i < kReverbPresetCount; ++i)
    {
        // Adds the preset number to any failure inside the loop, since the expectations themselves
        // do not name the row.
        SCOPED_TRACE(i);
        const FMOD_REVERB_PROPERTIES* p = GetReverbPreset(i);
        // Fatal on purpose, because each expectation below dereferences p.
        ASSERT_NE(p, nullptr);
        const Row& r = rows[i];
        EXPECT_EQ(p->Instance, 0);
        EXPECT_EQ(p->Environment, r.env);
        EXPECT_FLOAT_EQ(p->EnvDiffusion, r.envDiffusion);
        EXPECT_EQ(p->Room, r.room);
        EXPECT_EQ(p->RoomHF, r.roomHF);
        EXPECT_EQ(p->RoomLF, 0);
        EXPECT_FLOAT_EQ(p->DecayTime, r.decay);
        EXPECT_FLOAT_EQ(p->DecayHFRatio, r.decayHF);
        EXPECT_FLOAT_EQ(p->DecayLFRatio, 1.0f);
        EXPECT_EQ(p->Reflections, r.reflections);
        EXPECT_FLOAT_EQ(p->ReflectionsDelay, r.reflectionsDelay);
        EXPECT_EQ(p->Reverb, r.reverb);
        EXPECT_FLOAT_EQ(p->ReverbDelay, r.reverbDelay);
        // Index 23 is the row with environment 22, and index 25 the one with environment 24. Only
        // the first has its own modulation time, while both have a modulation depth.
        EXPECT_FLOAT_EQ(p->ModulationTime, i == 23 ? 1.18f : 0.25f);
        EXPECT_FLOAT_EQ(p->ModulationDepth, i == 23 ? 0.348f : (i == 25 ? 0.31f : 0.0f));
        EXPECT_FLOAT_EQ(p->HFReference, 5000.0f);
        EXPECT_FLOAT_EQ(p->LFReference, 250.0f);
        EXPECT_FLOAT_EQ(p->Diffusion, r.diffusion);
        EXPECT_FLOAT_EQ(p->Density, r.density);
        EXPECT_EQ(p->Flags, r.flags);
    }
    // 27 is both the user preset and the first index past the table, and -1 lies just below it, so
    // these two calls check both edges of the range test.
    EXPECT_EQ(GetReverbPreset(27), nullptr);
    EXPECT_EQ(GetReverbPreset(-1), nullptr);
}

TEST(AudioReverb, ZoneAndFilterClampTheirOwnRanges)
{
    AudioTestScene scene;
    GameObject* go = scene.Make("Room");
    scene.Add<AudioListener>(go);
    AudioReverbZone* zone = scene.Add<AudioReverbZone>(go);
    AudioReverbFilter* filter = scene.Add<AudioReverbFilter>(go);
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(filter, nullptr);
    struct Case
    {
        float min, max;
        float endMin, endMax;
    };
    // Case one: 20 exceeds 15, so the maximum is raised to 20 and the minimum stays. Case two: -5
    // becomes 0 and 15 is untouched. Case three: the minimum becomes 0 first, and 0 is still above
    // -8, so the maximum ends at 0 too.
    const Case cases[] = { { 20.0f, 15.0f, 20.0f, 20.0f }, { -5.0f, 15.0f, 0.0f, 15.0f }, { -5.0f, -8.0f, 0.0f, 0.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.min);
        zone->m_MinDistance = c.min;
        zone->m_MaxDistance = c.max;
        // Called directly because the fields are public and plain assignment clamps nothing.
        zone->CheckConsistency();
        EXPECT_FLOAT_EQ(zone->m_MinDistance, c.endMin);
        EXPECT_FLOAT_EQ(zone->m_MaxDistance, c.endMax);
    }
    // The zone's HF range starts at 1000 and its LF range ends at 1000, so 500 goes up to that
    // value and 5000 comes down to it.
    zone->m_HFReference = 500.0f;
    zone->m_LFReference = 5000.0f;
    zone->CheckConsistency();
    EXPECT_FLOAT_EQ(zone->m_HFReference, 1000.0f);
    EXPECT_FLOAT_EQ(zone->m_LFReference, 1000.0f);
    // The same two numbers survive in the filter, whose ranges are 20 to 20000 for HF and 20 to
    // 10000 for LF. Sharing one set of limits between the two classes would break this half.
    filter->m_HFReference = 500.0f;
    filter->m_LFReference = 5000.0f;
    filter->CheckConsistency();
    EXPECT_FLOAT_EQ(filter->m_HFReference, 500.0f);
    EXPECT_FLOAT_EQ(filter->m_LFReference, 5000.0f);
}

// A user zone hands the kit the off record with its own thirteen values; a preset zone takes
// the preset into its fields after load.
TEST(AudioReverb, ZonesHandTheKitTheirProperties)
{
    AudioTestScene scene;
    GameObject* go = scene.Make("Hall", Vector3f(1.0f, 2.0f, 3.0f));
    AudioReverbZone* zone = scene.Add<AudioReverbZone>(go);
    ASSERT_NE(zone, nullptr);
    ASSERT_NE(zone->GetReverb(), nullptr) << "an enabled zone makes its kit reverb";
    // The thirteen values below differ from both the off record and preset 1, which the zone
    // started with, so a field that Apply failed to pass on would show up as the old number.
    zone->m_ReverbPreset = 27;
    zone->m_Room = -123;
    zone->m_RoomHF = -456;
    zone->m_RoomLF = -789;
    zone->m_DecayTime = 2.5f;
    zone->m_DecayHFRatio = 1.5f;
    zone->m_Reflections = 100;
    zone->m_ReflectionsDelay = 0.05f;
    zone->m_Reverb = 300;
    zone->m_ReverbDelay = 0.02f;
    zone->m_HFReference = 4000.0f;
    zone->m_LFReference = 300.0f;
    zone->m_Diffusion = 50.0f;
    zone->m_Density = 40.0f;
    zone->Apply();
    FMOD_REVERB_PROPERTIES p{};
    ASSERT_EQ(zone->GetReverb()->getProperties(&p), FMOD_OK);
    // These five expectations cover members the zone has no field for. They must come from the off
    // record: environment -1 and flags 0x33F tell it apart from preset 1, which has 0 and 0x3F.
    EXPECT_EQ(p.Instance, 0);
    EXPECT_EQ(p.Environment, -1);
    EXPECT_FLOAT_EQ(p.ModulationTime, 0.25f);
    EXPECT_FLOAT_EQ(p.ModulationDepth, 0.0f);
    EXPECT_EQ(p.Flags, 0x33Fu);
    EXPECT_EQ(p.Room, -123);
    EXPECT_EQ(p.RoomHF, -456);
    EXPECT_EQ(p.RoomLF, -789);
    EXPECT_FLOAT_EQ(p.DecayTime, 2.5f);
    EXPECT_FLOAT_EQ(p.DecayHFRatio, 1.5f);
    EXPECT_EQ(p.Reflections, 100);
    EXPECT_FLOAT_EQ(p.ReflectionsDelay, 0.05f);
    EXPECT_EQ(p.Reverb, 300);
    EXPECT_FLOAT_EQ(p.ReverbDelay, 0.02f);
    EXPECT_FLOAT_EQ(p.HFReference, 4000.0f);
    EXPECT_FLOAT_EQ(p.LFReference, 300.0f);
    EXPECT_FLOAT_EQ(p.Diffusion, 50.0f);
    EXPECT_FLOAT_EQ(p.Density, 40.0f);
    // The height comes from the position given to Make. The radii are the zone's untouched
    // defaults of 10 and 15.
    FMOD_VECTOR at{};
    float minimum = 0.0f, maximum = 0.0f;
    zone->GetReverb()->get3DAttributes(&at, &minimum, &maximum);
    EXPECT_FLOAT_EQ(at.y, 2.0f);
    EXPECT_FLOAT_EQ(minimum, 10.0f);
    EXPECT_FLOAT_EQ(maximum, 15.0f);

    // The 0 put into m_Room must not survive: loading copies row 5 over the fields, which gives a
    // room of -1000 and a decay of 0.5.
    zone->m_ReverbPreset = 5;
    zone->m_Room = 0;
    zone->AwakeAfterLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(zone->m_Room, -1000);
    EXPECT_EQ(zone->m_RoomHF, -6000);
    EXPECT_FLOAT_EQ(zone->m_DecayTime, 0.5f);
    EXPECT_EQ(zone->m_Reflections, -1376);
    EXPECT_EQ(zone->m_Reverb, -1104);
    // Enabling registered the zone once, and neither Apply nor AwakeAfterLoad added it again.
    // Disabling takes it off the manager's list.
    EXPECT_EQ(scene.manager->GetReverbZones().size(), 1u);
    zone->SetEnabled(false);
    EXPECT_EQ(scene.manager->GetReverbZones().size(), 0u);
}

// A filter with a preset takes its twelve fields back at every update; the dry level and the
// reflections delay stay its own. The unit hears all fourteen.
TEST(AudioReverb, FilterPresetRevertsItsFields)
{
    AudioTestScene scene;
    GameObject* go = scene.Make("Filtered");
    scene.Add<AudioListener>(go);
    AudioReverbFilter* filter = scene.Add<AudioReverbFilter>(go);
    ASSERT_NE(filter, nullptr);
    // Preset 1 has a reflections delay of 0.007, so the 0.05 set next would be lost if Update
    // copied that column as well.
    filter->m_ReverbPreset = 1;
    filter->m_ReflectionsDelay = 0.05f;
    filter->m_DryLevel = -200.0f;
    filter->Update();
    // Changed between two updates: the second has to put -1000 back, which shows that the preset
    // is copied each time and not only when it is chosen.
    filter->m_Room = -500.0f;
    filter->Update();
    EXPECT_FLOAT_EQ(filter->m_Room, -1000.0f);
    EXPECT_FLOAT_EQ(filter->m_ReflectionsDelay, 0.05f);
    EXPECT_FLOAT_EQ(filter->m_DryLevel, -200.0f);
    EXPECT_FLOAT_EQ(filter->m_DecayTime, 1.49f);
    FMOD::DSP* dsp = filter->GetOrCreateDSP();
    ASSERT_NE(dsp, nullptr);
    // Runs once more now that the unit is known to exist, so the values read back below have been
    // pushed to it.
    filter->Update();
    struct Case
    {
        int index;
        float value;
    };
    // Indices 0 and 6 are the two fields a preset leaves alone, and 13 is the last parameter. A
    // shifted parameter order would put a wrong number in at least one of these slots.
    const Case cases[] = { { 0, -200.0f }, { 1, -1000.0f }, { 2, -100.0f }, { 3, 1.49f }, { 6, 0.05f }, { 13, 250.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        float value = 0.0f;
        ASSERT_EQ(dsp->getParameter(c.index, &value, nullptr, 0), FMOD_OK);
        EXPECT_FLOAT_EQ(value, c.value);
    }
}

TEST(AudioReverb, NoKitReverbWithAudioDisabled)
{
    // The lambda goes in with the scene's constructor, ahead of the zone being added, so the zone
    // meets a manager with audio already disabled.
    AudioTestScene scene([](AudioManager& manager) { manager.SetDisableAudio(true); });
    GameObject* go = scene.Make("Silent");
    AudioReverbZone* zone = scene.Add<AudioReverbZone>(go);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetReverb(), nullptr);
    // Both calls run with a null kit reverb. They have to get by without it and must not create
    // one late.
    zone->Update();
    scene.Frame();
    EXPECT_EQ(zone->GetReverb(), nullptr);
}

// A short sound heard by a listener inside a zone leaves the zone's reverb ringing after it ends;
// a source that bypasses the zones, or no zone at all, leaves silence.
TEST(AudioReverb, AZoneRingsOnAfterTheSoundUnlessTheSourceBypassesIt)
{
    struct Case
    {
        const char* what;
        bool zone, bypass, rings;
    };
    // The last case is the baseline: with neither a zone nor a bypass it shows that the click
    // alone leaves no tail.
    const Case cases[] = { { "inside a zone", true, false, true }, { "zones bypassed", true, true, false }, { "no zone", false, false, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that a tail from one case cannot leak into the next.
        AudioTestScene scene;
        GameObject* ears = scene.Make("Ears");
        scene.Add<AudioListener>(ears);
        if (c.zone)
        {
            AudioReverbZone* zone = scene.Add<AudioReverbZone>(scene.Make("Hall"));
            ASSERT_NE(zone, nullptr);
            zone->m_ReverbPreset = 12; // hangar: a ten-second decay
            // Needed because adding the zone has already handed preset 1 to the kit. Setting the
            // field alone changes nothing there, as the per-frame update sends only position and
            // radii.
            zone->AwakeAfterLoad(kDefaultAwakeFromLoad);
        }
        AudioSource* source = scene.Add<AudioSource>(scene.Make("Speaker"));
        // Keeps the sound from starting by itself, so the explicit Play below starts it with the
        // bypass flag already set.
        source->m_PlayOnAwake = false;
        source->SetBypassReverbZones(c.bypass);
        source->SetAudioClip(scene.MakeClip("click", 2205, 1, 44100, 0.5f)); // 50 ms
        source->Play();
        std::vector<float> mixed;
        scene.Frame(16, &mixed);
        // Past the click (and a block of slack): only the reverb can still sound.
        const size_t from = 2 * 8192;
        // Without samples past this point there would be no tail to measure.
        ASSERT_GT(mixed.size(), from);
        const double tail = audiotestscene::RMS(mixed, from, mixed.size());
        // The two limits lie a factor of 100 apart, so no tail level can satisfy both the ringing
        // and the silent expectation.
        if (c.rings)
            EXPECT_GT(tail, 1e-4);
        else
            EXPECT_LT(tail, 1e-6);
    }
}
