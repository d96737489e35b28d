/*
 * Plays sound effects and music by number or by clip name, through two player objects instantiated
 * from prefabs on first use. A request makes sure a listener and the right player exist, resolves
 * the name to a clip, then hands the clip to the player. Effects and music keep separate
 * name-to-clip caches, filled either on demand by a resource load or in bulk by a scan of the data
 * folder. Mute flags live in the controller, so they can be set before a player exists and still
 * take effect when one is created.
 */
#include "Game/Services/SoundController.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Game
{
namespace api = OrvexEngine;
namespace SoundLiterals = GameLiterals::Services;

namespace
{
void SoundLogLine(const std::string& text) { api::Debug::Log(ScriptStringNew(text.c_str()).Get()); }
void SoundErrorLine(const std::string& text) { api::Debug::LogError(ScriptStringNew(text.c_str()).Get()); }

// The prefab's instance when the resource is a game object; null (and an error line) otherwise.
ScriptRef<api::GameObject> InstantiatePlayerPrefab(const char* path)
{
    // The loaded object's class is checked as well as its presence, because the static_cast after
    // instantiation does no check of its own.
    ScriptRef<api::Object> prefab = api::Resources::Load(ScriptStringNew(path).Get(), ScriptClassGetTypeObject(api::ScriptClassOf<api::GameObject>()));
    if (api::Object::op_Implicit(prefab.Get()) && ScriptClassIsSubclassOf(prefab->m_Class, api::ScriptClassOf<api::GameObject>(), true))
    {
        ScriptRef<api::Object> made = api::Object::Instantiate(prefab.Get());
        if (api::Object::op_Implicit(made.Get()) && ScriptClassIsSubclassOf(made->m_Class, api::ScriptClassOf<api::GameObject>(), true))
            return ScriptRef<api::GameObject>(static_cast<api::GameObject*>(made.Get()));
    }
    // Reached from both failures, a prefab that did not load as a game object and an instance that
    // is not one, so either gives one error line with the path.
    SoundErrorLine(std::string(SoundLiterals::kSoundPlayerPrefabMissing) + path);
    return nullptr;
}
} // namespace

// PlaySound and StopSound both build the name here, so a number maps to the same cache key in
// each: 7 becomes the prefix followed by "7".
std::string SoundController::SoundName(int32_t sound) { return SoundLiterals::kSoundClipPrefix + std::to_string(sound); }
std::string SoundController::MusicName(int32_t music) { return SoundLiterals::kMusicClipPrefix + std::to_string(music); }

void SoundController::Awake()
{
    api::Object::DontDestroyOnLoad(get_gameObject().Get());
    // May find nothing on this object; CheckListener then looks elsewhere before the next clip is
    // played.
    listener = GetComponent<api::AudioListener>();
}

// Keeps a listener that still tests as present, otherwise adopts one found in the scene, and adds
// one to this object only as a last resort. It runs ahead of each clip request, since an adopted
// listener can belong to an object that does not live as long as this one.
void SoundController::CheckListener()
{
    if (api::Object::op_Implicit(listener.Get()))
        return;
    listener = api::Object::FindObjectOfType<api::AudioListener>();
    if (!api::Object::op_Implicit(listener.Get()))
        listener = get_gameObject()->AddComponent<api::AudioListener>();
}

// Returns true only with a usable player. Both the object and its component are tested, so losing
// either leads to a new instance.
bool SoundController::EnsureEffectsPlayer()
{
    if (api::Object::op_Implicit(effectsPlayerObject.Get()) && api::Object::op_Implicit(effectsPlayer.Get()))
        return true;
    effectsPlayerObject = InstantiatePlayerPrefab(SoundLiterals::kEffectsPlayerPrefab);
    if (!effectsPlayerObject)
        return false;
    effectsPlayer = effectsPlayerObject->GetComponent<AudioHelpers>();
    if (!api::Object::op_Implicit(effectsPlayer.Get()))
    {
        SoundErrorLine(std::string(SoundLiterals::kSoundPlayerPrefabMissing) + SoundLiterals::kEffectsPlayerPrefab);
        return false;
    }
    // A new instance knows nothing of earlier SetEffectsMuted calls, so the stored flag is applied
    // before anything plays on it.
    AudioHelpers::SetMuted(effectsPlayer.Get(), effectsMuted);
    return true;
}

bool SoundController::EnsureMusicPlayer()
{
    if (api::Object::op_Implicit(musicPlayerObject.Get()) && api::Object::op_Implicit(musicPlayer.Get()))
        return true;
    SoundLogLine(SoundLiterals::kMusicPlayerCreating);
    musicPlayerObject = InstantiatePlayerPrefab(SoundLiterals::kMusicPlayerPrefab);
    if (!musicPlayerObject)
        return false;
    musicPlayer = musicPlayerObject->GetComponent<MusicPlayer>();
    if (!api::Object::op_Implicit(musicPlayer.Get()))
    {
        SoundErrorLine(std::string(SoundLiterals::kSoundPlayerPrefabMissing) + SoundLiterals::kMusicPlayerPrefab);
        return false;
    }
    musicPlayer->SetMute(musicMuted);
    return true;
}

// Looks in the given cache first and loads folder + name only when there is no entry. A failed
// load is not cached, so the next request tries again and logs again. Callers must handle a null
// result.
ScriptRef<api::AudioClip> SoundController::ClipFor(std::map<std::string, ScriptRef<api::AudioClip>>& cache, const char* folder, const std::string& name)
{
    auto found = cache.find(name);
    if (found != cache.end())
    {
        if (api::Object::op_Implicit(found->second.Get()))
            return found->second;
        SoundLogLine(SoundLiterals::kSoundClipDestroyed + name);
        return nullptr;
    }
    const std::string path = folder + name;
    ScriptRef<api::Object> loaded = api::Resources::Load(ScriptStringNew(path.c_str()).Get(), ScriptClassGetTypeObject(api::ScriptClassOf<api::AudioClip>()));
    if (!api::Object::op_Implicit(loaded.Get()) || !ScriptClassIsSubclassOf(loaded->m_Class, api::ScriptClassOf<api::AudioClip>(), true))
    {
        SoundErrorLine(SoundLiterals::kSoundClipMissing + path);
        return nullptr;
    }
    ScriptRef<api::AudioClip> clip(static_cast<api::AudioClip*>(loaded.Get()));
    cache[name] = clip;
    return clip;
}

void SoundController::PlaySound(int32_t sound, bool loop, float delay)
{
    // Counted before the attempt, so a request whose clip or player is missing still changes both
    // fields. Direct PlayClip calls leave them alone.
    ++played;
    lastSound = sound;
    PlayClip(SoundName(sound), loop, delay);
}

bool SoundController::PlayClip(const std::string& name, bool loop, float delay)
{
    CheckListener();
    if (!EnsureEffectsPlayer())
        return false;
    ScriptRef<api::AudioClip> clip = ClipFor(effectClips, SoundLiterals::kSoundClipFolder, name);
    if (!clip)
        return false;
    if (loop)
        AudioHelpers::PlayLooped(effectsPlayer.Get(), clip.Get(), delay);
    else
        AudioHelpers::PlayOnce(effectsPlayer.Get(), clip.Get(), 1.0f);
    return true;
}

bool SoundController::StopSound(int32_t sound) { return StopClip(SoundName(sound)); }

bool SoundController::StopClip(const std::string& name)
{
    // PlayClip caches a clip before playing it, so a name without an entry has nothing to stop.
    // Both outcomes return true, so the result does not tell whether anything was playing.
    auto found = effectClips.find(name);
    if (found == effectClips.end() || !api::Object::op_Implicit(found->second.Get()))
        return true;
    if (api::Object::op_Implicit(effectsPlayer.Get()))
        AudioHelpers::StopIfPlaying(effectsPlayer.Get(), ScriptStringNew(name.c_str()).Get());
    return true;
}

bool SoundController::PlayMusic(int32_t music, float volume) { return PlayMusicClip(MusicName(music), volume); }

bool SoundController::PlayMusicClip(const std::string& name, float volume)
{
    CheckListener();
    if (!EnsureMusicPlayer())
        return false;
    // Asking for the current track again neither restarts it nor applies the new volume.
    if (currentMusic == name)
        return true;
    ScriptRef<api::AudioClip> clip = ClipFor(musicClips, SoundLiterals::kMusicClipFolder, name);
    if (!clip)
        return false;
    musicPlayer->SetVolume(volume);
    musicPlayer->Play(clip.Get());
    // Recorded only once the clip was found and started; a failed request leaves the earlier name
    // in place and the earlier music untouched.
    currentMusic = name;
    return true;
}

void SoundController::StopMusic()
{
    if (api::Object::op_Implicit(musicPlayer.Get()))
        musicPlayer->Stop();
    // Without this, asking for the same track after a stop would take PlayMusicClip's early return
    // and stay silent.
    currentMusic.clear();
}

void SoundController::PauseMusic()
{
    if (api::Object::op_Implicit(musicPlayer.Get()))
        musicPlayer->Pause();
}

void SoundController::FadeOutMusic(float startVolume) { StartCoroutine(FadeRoutine(startVolume)); }

// Lowers the volume by 0.05 every 0.05 seconds, then stops the music. startVolume itself is never
// set on the player; the first value it gets is one step lower. From 0.1 it sets 0.05, then 0, and
// stops on the third wake.
ScriptCoroutine SoundController::FadeRoutine(float startVolume)
{
    ScriptRef<SoundController> self(this);
    float volume = startVolume;
    for (;;)
    {
        co_yield NewWaitForSeconds(0.05f);
        // Tested after each wait, because the player can go away while the coroutine is suspended.
        if (!api::Object::op_Implicit(self->musicPlayer.Get()))
            co_return;
        volume -= 0.05f;
        if (volume < 0.0f)
        {
            self->musicPlayer->Stop();
            // The volume goes back to full only after Stop, so the reset is not heard.
            self->musicPlayer->SetVolume(1.0f);
            co_return;
        }
        self->musicPlayer->SetVolume(volume);
    }
}

void SoundController::SetEffectsMuted(bool muted)
{
    // Stored even without a player; EnsureEffectsPlayer applies it on creation.
    effectsMuted = muted;
    if (api::Object::op_Implicit(effectsPlayer.Get()))
        AudioHelpers::SetMuted(effectsPlayer.Get(), muted);
}

void SoundController::SetMusicMuted(bool muted)
{
    musicMuted = muted;
    if (api::Object::op_Implicit(musicPlayer.Get()))
        musicPlayer->SetMute(muted);
}

void SoundController::IndexEffectClips()
{
    // The extension count is taken here, where the array type is still known; IndexClips receives
    // a bare pointer.
    IndexClips(effectClips, SoundLiterals::kEffectClipFiles, SoundLiterals::kEffectClipExtensions, std::size(SoundLiterals::kEffectClipExtensions), SoundLiterals::kSoundClipFolder, true);
}

void SoundController::IndexMusicClips()
{
    IndexClips(musicClips, SoundLiterals::kMusicClipFiles, SoundLiterals::kMusicClipExtensions, std::size(SoundLiterals::kMusicClipExtensions), SoundLiterals::kMusicClipFolder, false);
}

// Gathers files with an accepted extension under dataFolder + files, turns each path into a
// resource path, loads it and caches it under a name built from the file and its parent folder.
// Entries share the cache ClipFor reads, so indexed names later resolve without a load.
void SoundController::IndexClips(std::map<std::string, ScriptRef<api::AudioClip>>& cache, const char* files, const char* const* extensions, size_t extensionCount, const char* ownFolder, bool logEach)
{
    const std::string dataFolder = ScriptStringToUtf8(api::Application::get_dataPath().Get());
    if (dataFolder.empty())
        return;
    // Directory order is the file system's: sorted, the replacement of a same-named clip is the
    // same on every machine.
    std::vector<std::string> paths;
    std::error_code error;
    // The error_code overloads report failures without throwing. A missing folder gives no
    // iterations, and a failed step ends the scan with the paths gathered so far still indexed.
    for (std::filesystem::recursive_directory_iterator it(dataFolder + files, error), end; !error && it != end; it.increment(error))
    {
        if (!it->is_regular_file(error))
            continue;
        const std::string path = it->path().string();
        const bool accepted = std::any_of(extensions, extensions + extensionCount, [&](const char* extension) {
            const size_t length = std::char_traits<char>::length(extension);
            // The size test keeps compare's start position in range and rejects a path that is
            // nothing but the extension. The match is case-sensitive.
            return path.size() > length && path.compare(path.size() - length, length, extension) == 0;
        });
        if (accepted)
            paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());

    const std::string marker = SoundLiterals::kClipFolderMarker;
    const std::string windowsSeparator = SoundLiterals::kWindowsPathSeparator;
    // The resource path begins after the marker of this data folder's own resources: a marker in
    // the folders above the data folder (an install path that has one) is not it.
    for (const std::string& path : paths)
    {
        const size_t at = path.find(marker, dataFolder.size());
        const size_t dot = path.find_last_of('.');
        // The extra 1 skips the separator after the marker. With the marker at 20 and 10
        // characters long, the resource path starts at 31; a dot at 36 leaves 5 characters. A dot
        // before that start would make the length wrap around, hence the skip.
        if (at == std::string::npos || dot == std::string::npos || dot < at + marker.size() + 1)
            continue;
        std::string resource = path.substr(at + marker.size() + 1, dot - (at + marker.size() + 1));
        // The folder splitting below searches for '/' only, so separators must be unified first.
        for (size_t found = resource.find(windowsSeparator); found != std::string::npos; found = resource.find(windowsSeparator, found + 1))
            resource.replace(found, windowsSeparator.size(), "/");

        const size_t lastSlash = resource.find_last_of('/');
        std::string name = lastSlash == std::string::npos ? resource : resource.substr(lastSlash + 1);
        if (lastSlash != std::string::npos)
        {
            const std::string parentPath = resource.substr(0, lastSlash);
            const size_t parentSlash = parentPath.find_last_of('/');
            const std::string parent = parentSlash == std::string::npos ? parentPath : parentPath.substr(parentSlash + 1);
            // For "A/B/step" the parent is "B". If ownFolder is "B/" the key is plain "step";
            // otherwise it is "B", the separator and "step", which keeps equal file names in
            // differently named folders apart.
            if (parent + "/" != ownFolder)
                name = parent + SoundLiterals::kClipNameSeparator + name;
        }

        ScriptRef<api::Object> loaded = api::Resources::Load(ScriptStringNew(resource.c_str()).Get(), ScriptClassGetTypeObject(api::ScriptClassOf<api::AudioClip>()));
        if (!api::Object::op_Implicit(loaded.Get()) || !ScriptClassIsSubclassOf(loaded->m_Class, api::ScriptClassOf<api::AudioClip>(), true))
        {
            SoundErrorLine(SoundLiterals::kSoundClipMissing + resource);
            continue;
        }
        if (logEach)
            SoundLogLine(SoundLiterals::kSoundIndexedLine + name);
        // Assignment replaces an existing entry, so among equal names the last in sorted order
        // wins.
        cache[name] = ScriptRef<api::AudioClip>(static_cast<api::AudioClip*>(loaded.Get()));
    }
}

void RegisterSoundControllerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call finds the class already registered and leaves it as it is.
    if (ScriptClassFromName(image, "", "SoundController") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<SoundController>(image, "", "SoundController", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    AddPersistentSingletonMessages<SoundController>(klass);
    ScriptAddVoidMethod<SoundController, &SoundController::Awake>(klass, "Awake");
}
} // namespace Game
