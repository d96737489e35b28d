/*
 * Static helpers that find the audio source beside a given component and start, stop or mute it.
 * Each goes through SourceOf, so no source is kept between calls and the scene's current one is
 * used. Volume, loop flag and clip stay on the source after a helper returns and affect later
 * sounds there.
 */
#include "Game/UIFramework/Components/AudioHelpers.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Game
{
namespace api = OrvexEngine;

namespace
{
ScriptRef<api::AudioSource> SourceOf(api::Component* owner)
{
    if (owner == nullptr)
        ScriptRaiseNullReference();
    ScriptRef<api::AudioSource> source = owner->GetComponent<api::AudioSource>();
    // Raised here, so the helpers can use the returned source without a check of their own.
    if (!api::Object::op_Implicit(source.Get()))
        ScriptRaiseNullReference();
    return source;
}

bool SameName(const ScriptString* a, const ScriptString* b)
{
    // Two null names match; a null and a real name do not.
    if (a == nullptr || b == nullptr)
        return a == b;
    // Lengths are compared first, so the character comparison stays inside both strings. It is
    // exact: "Music" and "music" have equal length but differ in the first character.
    return a->m_Length == b->m_Length && std::char_traits<char16_t>::compare(a->Chars(), b->Chars(), size_t(a->m_Length)) == 0;
}
} // namespace

void AudioHelpers::PlayOnce(api::Component* owner, api::AudioClip* clip, float volume)
{
    ScriptRef<api::AudioSource> source = SourceOf(owner);
    // This sets the source's own volume, so a loop already playing there changes loudness too. The
    // one-shot's scale stays at 1 and does not reduce it further.
    source->set_volume(volume);
    source->PlayOneShot(clip, 1.0f);
}

void AudioHelpers::PlayLooped(api::Component* owner, api::AudioClip* clip, float delay)
{
    ScriptRef<api::AudioSource> source = SourceOf(owner);
    // Loop and clip are set before the start, because PlayDelayed plays whatever clip the source
    // holds.
    source->set_loop(true);
    source->set_clip(clip);
    source->PlayDelayed(delay);
}

void AudioHelpers::StopIfPlaying(api::Component* owner, ScriptString* clipName)
{
    ScriptRef<api::AudioSource> source = SourceOf(owner);
    if (!source->get_isPlaying())
        return;
    ScriptRef<api::AudioClip> clip = source->get_clip();
    // A playing source whose clip is gone has no name to match.
    if (!api::Object::op_Implicit(clip.Get()))
        return;
    if (SameName(clip->get_name().Get(), clipName))
        source->Stop();
}

void AudioHelpers::SetMuted(api::Component* owner, bool muted) { SourceOf(owner)->set_mute(muted); }

bool AudioHelpers::IsMuted(api::Component* owner) { return SourceOf(owner)->get_mute(); }

void RegisterAudioHelpersClass()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    // The class is registered once; later calls leave it as it is.
    if (ScriptClassFromName(gameImage, "", "AudioHelpers") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<AudioHelpers>(gameImage, "", "AudioHelpers", api::ScriptClassOf<api::MonoBehaviour>());
    api::AddScriptMethod<&AudioHelpers::PlayOnce>(klass, "PlayOnce");
    api::AddScriptMethod<&AudioHelpers::PlayLooped>(klass, "PlayLooped");
    api::AddScriptMethod<&AudioHelpers::StopIfPlaying>(klass, "StopIfPlaying");
    api::AddScriptMethod<&AudioHelpers::SetMuted>(klass, "SetMuted");
    api::AddScriptMethod<&AudioHelpers::IsMuted>(klass, "IsMuted");
}
} // namespace Game
