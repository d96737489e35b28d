/*
 * Connects media player events to log lines and to a texture on screen, and warns about missing
 * scene text. The components subscribe through callbacks that are looked up by method name, so the
 * names registered at the end of the code must match the strings used when subscribing. For video,
 * a size event creates the texture and each frame event converts the player's bytes into a reused
 * colour array and uploads it; frames that arrive before a size event are dropped. The frame
 * texture belongs to the component, which destroys it on a resize and on its own destruction.
 */
#include "Game/UIFramework/Components/MediaComponents.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"

#include <charconv>
#include <string>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

namespace
{
void MediaLogLine(const std::string& line)
{
    api::Debug::Log(ScriptStringNew(line.c_str()).Get());
}

// The float's shortest text that reads back as the same float ("0.5", "12.25").
std::string MediaFloatText(float value)
{
    // The shortest form of a float needs far fewer than 32 characters, so the conversion cannot
    // run out of room. No terminator is written, so the end has to be taken from result.ptr.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

// The template arguments must be the handler's parameter types; their number also selects the
// method, so MediaCallback<float> looks for a one-parameter method. The handler must be registered
// on klass under exactly this name.
template<class... A>
ScriptRef<api::EventCallback<A...>> MediaCallback(ScriptObject* target, ScriptClass* klass, const char* method)
{
    return api::EventCallback<A...>::Create(target, api::FindOwnMethod(klass, method, int(sizeof...(A))));
}
} // namespace

// ---- MediaEventLogger -----------------------------------------------------------------------------------

void MediaEventLogger::Attach()
{
    // The four handlers named below are found through the script class, so
    // RegisterMediaComponentClasses must have run before this.
    mediaplayer::MediaPlayer* p = player.Get();
    if (!IsAlive(p))
        return;
    ScriptClass* klass = api::ScriptClassOf<MediaEventLogger>();
    p->Ready->AddListener(MediaCallback<>(this, klass, "OnReady").Get());
    p->StateChanged->AddListener(MediaCallback<int32_t>(this, klass, "OnState").Get());
    p->Progress->AddListener(MediaCallback<float>(this, klass, "OnPosition").Get());
    p->Failed->AddListener(MediaCallback<ScriptString*>(this, klass, "OnError").Get());
}

void MediaEventLogger::Play()
{
    if (IsAlive(player.Get()))
        player->Play();
}

void MediaEventLogger::OnOpened() { MediaLogLine(lit::kMediaOpenedLine); }
void MediaEventLogger::OnReady() { MediaLogLine(lit::kMediaReadyLine); }
void MediaEventLogger::OnStarted() { MediaLogLine(lit::kMediaStartedLine); }
void MediaEventLogger::OnPaused() { MediaLogLine(lit::kMediaPausedLine); }
void MediaEventLogger::OnStopped() { MediaLogLine(lit::kMediaStoppedLine); }
void MediaEventLogger::OnEnded() { MediaLogLine(lit::kMediaEndedLine); }
void MediaEventLogger::OnFirstFrame() { MediaLogLine(lit::kMediaFirstFrameLine); }
// The value is appended as a plain number: state 3 ends the line with "3".
void MediaEventLogger::OnState(int32_t state) { MediaLogLine(lit::kMediaStateLine + std::to_string(state)); }
void MediaEventLogger::OnPosition(float seconds) { MediaLogLine(lit::kMediaPositionLine + MediaFloatText(seconds)); }

void MediaEventLogger::OnError(ScriptString* text)
{
    // A null text still logs a line, made of the prefix alone.
    MediaLogLine(lit::kMediaErrorLine + (text != nullptr ? ScriptStringToUtf8(text) : std::string()));
}

// ---- RequiredTextCheck ----------------------------------------------------------------------------------

void RequiredTextCheck::Check()
{
    // The null test has to come first because the length is read from the string object. A text of
    // a single space has length 1 and raises no warning.
    if (!value || value->m_Length == 0)
        api::Debug::LogWarning(ScriptStringNew(lit::kRequiredTextMissing).Get());
}

// ---- MediaFrameTexture ----------------------------------------------------------------------------------

namespace
{
// Writes bytes.size() / 4 colours and does not check the room in out, so the caller must provide
// that many: FramePixels sizes its vector for it, OnFrame its array.
void FramePixelsInto(const std::vector<uint8_t>& bytes, int32_t platform, api::Color32* out)
{
    const bool bgra = platform == 2 || platform == 7;
    const size_t count = bytes.size() / 4;
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* p = bytes.data() + i * 4;
        // With bytes 10, 20, 30, 255, platform 2 gives red 30, green 20, blue 10, while other
        // platforms give red 10, green 20, blue 30. Alpha is the fourth byte in both cases.
        out[i] = bgra ? api::Color32(p[2], p[1], p[0], p[3]) : api::Color32(p[0], p[1], p[2], p[3]);
    }
}
} // namespace

// The allocating form of the conversion; OnFrame writes into its own array instead, to avoid a new
// buffer for each frame.
std::vector<api::Color32> FramePixels(const std::vector<uint8_t>& bytes, int32_t platform)
{
    std::vector<api::Color32> pixels(bytes.size() / 4);
    FramePixelsInto(bytes, platform, pixels.data());
    return pixels;
}

void MediaFrameTexture::OnEnable()
{
    if (!IsAlive(Player.Get()))
        return;
    ScriptClass* klass = api::ScriptClassOf<MediaFrameTexture>();
    // Subscribing creates no texture; that waits for the first size event, and until then OnFrame
    // returns early.
    Player->FrameSizeChanged->AddListener(MediaCallback<mediaplayer::MediaPlayer*>(this, klass, "OnSize").Get());
    Player->FrameReady->AddListener(MediaCallback<>(this, klass, "OnFrame").Get());
}

void MediaFrameTexture::OnDisable()
{
    if (!IsAlive(Player.Get()))
        return;
    // These callbacks are new objects built from the same target and method names as in OnEnable,
    // so a handler renamed in one place must be renamed in the other. The texture is kept, and a
    // re-enabled component goes on using it.
    ScriptClass* klass = api::ScriptClassOf<MediaFrameTexture>();
    Player->FrameSizeChanged->RemoveListener(MediaCallback<mediaplayer::MediaPlayer*>(this, klass, "OnSize").Get());
    Player->FrameReady->RemoveListener(MediaCallback<>(this, klass, "OnFrame").Get());
}

void MediaFrameTexture::OnSize(mediaplayer::MediaPlayer* player)
{
    if (player == nullptr)
        return;
    const int32_t width = player->GetFrameWidth();
    const int32_t height = player->GetFrameHeight();
    // Leaving here, before the old texture is destroyed, keeps the last picture when the player
    // reports no usable size.
    if (width <= 0 || height <= 0)
        return;
    // The texture of the previous size is this component's own: nothing else frees it.
    if (IsAlive(Frame.Get()))
        api::Object::Destroy(Frame.Get());
    Frame = api::Texture2D::New(width, height);
    // The target is optional: without one the texture is still created and filled, just not shown.
    if (IsAlive(Target.Get()))
        Target->set_texture(Frame.Get());
}

void MediaFrameTexture::OnFrame()
{
    if (!IsAlive(Frame.Get()) || !IsAlive(Player.Get()))
        return;
    const std::vector<uint8_t>& bytes = Player->FrameBytes();
    // A 640 × 360 texture holds 230400 pixels and so needs 921600 bytes. OnSize creates textures
    // with positive sides only, so a count that passes the comparison is at least 1 and element 0
    // of the array exists.
    const size_t count = bytes.size() / 4;
    // A frame of another size than the texture waits for its size event.
    if (count != static_cast<size_t>(Frame->get_width()) * static_cast<size_t>(Frame->get_height()))
        return;
    // One colour array for every frame of a size: a video's frames come every few milliseconds.
    if (!Pixels || ScriptArrayLength(Pixels.Get()) != count)
        Pixels = ScriptArrayNew(api::ScriptClassOf<api::Color32>(), count);
    FramePixelsInto(bytes, api::Application::get_platform(), &Pixels->At<api::Color32>(0));
    // Setting the pixels changes only the texture's copy in main memory; Apply sends it to the
    // graphics device, and without it the image on screen would not change.
    Frame->SetPixels32(Pixels.Get());
    Frame->Apply();
}

void MediaFrameTexture::OnDestroy()
{
    if (IsAlive(Frame.Get()))
        api::Object::Destroy(Frame.Get());
    // Clearing the references also makes a late OnFrame stop at its first check.
    Frame = ScriptRef<api::Texture2D>();
    Pixels = ScriptRef<ScriptArray>();
}

void RegisterMediaComponentClasses()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    // The first class registered below stands for all three, so a second call changes nothing.
    if (ScriptClassFromName(gameImage, "", "MediaEventLogger") != nullptr)
        return;
    // The player's classes must exist before playerType is taken, since both player fields are
    // declared with it.
    mediaplayer::RegisterMediaPlayerClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t pub = kScriptFieldPublic;
    const ScriptType playerType = ScriptTypeOf(mediaplayer::MediaPlayerClass());

    ScriptClass* logger = api::RegisterScriptClassOf<MediaEventLogger>(gameImage, "", "MediaEventLogger", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(logger, "player", playerType, pub, ScriptFieldOffset(&MediaEventLogger::player));
    ScriptAddVoidMethod<MediaEventLogger, &MediaEventLogger::Start>(logger, "Start");
    ScriptAddVoidMethod<MediaEventLogger, &MediaEventLogger::Attach>(logger, "Attach");
    ScriptAddVoidMethod<MediaEventLogger, &MediaEventLogger::Play>(logger, "Play");
    ScriptAddVoidMethod<MediaEventLogger, &MediaEventLogger::OnOpened>(logger, "OnOpened");
    // OnReady, OnState, OnPosition and OnError are also looked up by these strings in Attach;
    // renaming one here alone would break its subscription.
    ScriptAddVoidMethod<MediaEventLogger, &MediaEventLogger::OnReady>(logger, "OnReady");
    ScriptAddVoidMethod<MediaEventLogger, &MediaEventLogger::OnStarted>(logger, "OnStarted");
    ScriptAddVoidMethod<MediaEventLogger, &MediaEventLogger::OnPaused>(logger, "OnPaused");
    ScriptAddVoidMethod<MediaEventLogger, &MediaEventLogger::OnStopped>(logger, "OnStopped");
    ScriptAddVoidMethod<MediaEventLogger, &MediaEventLogger::OnEnded>(logger, "OnEnded");
    ScriptAddVoidMethod<MediaEventLogger, &MediaEventLogger::OnFirstFrame>(logger, "OnFirstFrame");
    api::AddScriptMethod<&MediaEventLogger::OnState>(logger, "OnState");
    api::AddScriptMethod<&MediaEventLogger::OnPosition>(logger, "OnPosition");
    api::AddScriptMethod<&MediaEventLogger::OnError>(logger, "OnError");

    ScriptClass* check = api::RegisterScriptClassOf<RequiredTextCheck>(gameImage, "", "RequiredTextCheck", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(check, "value", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&RequiredTextCheck::value));
    ScriptAddVoidMethod<RequiredTextCheck, &RequiredTextCheck::Start>(check, "Start");
    ScriptAddVoidMethod<RequiredTextCheck, &RequiredTextCheck::Check>(check, "Check");

    ScriptClass* frame = api::RegisterScriptClassOf<MediaFrameTexture>(gameImage, "", "MediaFrameTexture", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(frame, "Target", ScriptTypeOf(api::ScriptClassOf<api::UI::RawImage>()), pub, ScriptFieldOffset(&MediaFrameTexture::Target));
    ScriptAddField(frame, "Player", playerType, pub, ScriptFieldOffset(&MediaFrameTexture::Player));
    // Frame and Pixels are run-time state, so they are marked as not serialized and are rebuilt
    // from events instead of being stored with the scene.
    ScriptAddField(frame, "Frame", ScriptTypeOf(api::ScriptClassOf<api::Texture2D>()), kScriptFieldPrivate | kScriptFieldNotSerialized, ScriptFieldOffset(&MediaFrameTexture::Frame));
    ScriptAddField(frame, "Pixels", ScriptTypeOf(ScriptArrayClassOf(api::ScriptClassOf<api::Color32>())), kScriptFieldPrivate | kScriptFieldNotSerialized,
                   ScriptFieldOffset(&MediaFrameTexture::Pixels));
    ScriptAddVoidMethod<MediaFrameTexture, &MediaFrameTexture::OnEnable>(frame, "OnEnable");
    ScriptAddVoidMethod<MediaFrameTexture, &MediaFrameTexture::OnDisable>(frame, "OnDisable");
    ScriptAddVoidMethod<MediaFrameTexture, &MediaFrameTexture::OnDestroy>(frame, "OnDestroy");
    ScriptAddVoidMethod<MediaFrameTexture, &MediaFrameTexture::OnFrame>(frame, "OnFrame");
    // Registered with its player parameter because OnEnable and OnDisable look up OnSize with one
    // argument, and OnFrame with none.
    api::AddScriptMethod<&MediaFrameTexture::OnSize>(frame, "OnSize");
}
} // namespace Game
