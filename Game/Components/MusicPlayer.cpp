#include "Game/Components/MusicPlayer.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"

namespace Game
{
namespace api = OrvexEngine;

ScriptRef<api::AudioSource> MusicPlayer::Source()
{
    ScriptRef<api::AudioSource> source = GetComponent<api::AudioSource>();
    if (!api::Object::op_Implicit(source.Get()))
        ScriptRaiseNullReference();
    return source;
}

void MusicPlayer::Awake()
{
    api::Object::DontDestroyOnLoad(get_gameObject().Get());
    Source()->set_loop(true);
}

void MusicPlayer::Play(api::AudioClip* clip)
{
    ScriptRef<api::AudioSource> source = Source();
    source->set_clip(clip);
    source->Play();
}

void MusicPlayer::Pause() { Source()->Pause(); }
void MusicPlayer::Stop() { Source()->Stop(); }
void MusicPlayer::SetMute(bool muted) { Source()->set_mute(muted); }
bool MusicPlayer::IsMuted() { return Source()->get_mute(); }
void MusicPlayer::SetVolume(float volume) { Source()->set_volume(volume); }
float MusicPlayer::GetVolume() { return Source()->get_volume(); }

void RegisterMusicPlayerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "MusicPlayer") != nullptr)
        return;
    ScriptClass* klass = api::RegisterScriptClassOf<MusicPlayer>(image, "", "MusicPlayer", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddVoidMethod<MusicPlayer, &MusicPlayer::Awake>(klass, "Awake");
    api::AddScriptMethod<&MusicPlayer::Play>(klass, "Play");
    ScriptAddVoidMethod<MusicPlayer, &MusicPlayer::Pause>(klass, "Pause");
    ScriptAddVoidMethod<MusicPlayer, &MusicPlayer::Stop>(klass, "Stop");
    api::AddScriptMethod<&MusicPlayer::SetMute>(klass, "SetMute");
    api::AddScriptMethod<&MusicPlayer::IsMuted>(klass, "IsMuted");
    api::AddScriptMethod<&MusicPlayer::SetVolume>(klass, "SetVolume");
}
} // namespace Game
