#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Tools/ContentBuilder/AnimationBaker.h"
#include "Tools/ContentBuilder/ContentText.h"

#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "ScriptApi/ScriptApi.h"
#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/Version.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics3D/HingeJoint.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/Platform/iOS/PlayerEngineServices.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Settings/Settings.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/ContentBuilder/ContentMeshes.h"
#include "Tools/ContentBuilder/ContentShaders.h"
#include "Tools/ContentBuilder/ContentTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace contentbuilder_detail
{
// Local identifiers in "globalgamemanagers.assets".
constexpr int64_t kPreloadDataLocal = 1;
constexpr int64_t kFirstScriptLocal = 2;
// The error shader's local identifier in the engine's resource file.
constexpr int64_t kErrorShaderLocal = 17;
constexpr int64_t kClearShaderLocal = 68; // "Internal-Clear.shader" of the built-in resources
constexpr int64_t kSoftCookieLocal = 10001; // "Soft.psd", the default spot cookie
// The built-in font "Arial.ttf" and its glyph texture in the engine's resource file.
constexpr int64_t kBuiltinFontLocal = 10102;
constexpr int64_t kBuiltinFontTextureLocal = 10103;

using contenttext::Fail;
using contenttext::ParseFloat;
using contenttext::SplitWords;

// The built-in mesh a coloured box3d object is drawn with, scaled to the box's size.
constexpr const char* kDrawnBoxMesh = "Cube.fbx";

bool ParseColor(const std::string& text, ColorRGBA& out)
{
    float values[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i)
    {
        const size_t comma = text.find(',', start);
        const bool last = i == 3;
        if (last != (comma == std::string::npos))
            return false;
        const std::string part = text.substr(start, last ? std::string::npos : comma - start);
        if (!ParseFloat(part, values[i]))
            return false;
        start = comma + 1;
    }
    out = ColorRGBA(values[0], values[1], values[2], values[3]);
    return true;
}

bool ParseClearFlags(const std::string& text, uint32_t& out)
{
    struct Name
    {
        const char* text;
        uint32_t flags;
    };
    static const Name kNames[] = {
        { "skybox", kCameraClearSkybox }, { "solid", kCameraClearSolidColor }, { "depth", kCameraClearDepth }, { "nothing", kCameraClearNothing }
    };
    for (const Name& n : kNames)
        if (text == n.text)
        {
            out = n.flags;
            return true;
        }
    return false;
}

// count comma-separated floats (count 0: any even number of them, into the list).
bool ParseFloats(const std::string& text, float* out, size_t count, std::vector<float>* list = nullptr)
{
    std::vector<float> values;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = text.find(',', start);
        float value = 0.0f;
        if (!ParseFloat(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), value))
            return false;
        values.push_back(value);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (list != nullptr)
    {
        if (values.size() < 4 || values.size() % 2 != 0)
            return false;
        *list = values;
        return true;
    }
    if (values.size() != count)
        return false;
    std::copy(values.begin(), values.end(), out);
    return true;
}

// "dynamic", "kinematic" or "static" as the 2D body type.
bool ParseBodyType2D(const std::string& value, int32_t& type)
{
    static const char* const kTypes[] = { "dynamic", "kinematic", "static" };
    for (int32_t i = 0; i < 3; ++i)
        if (value == kTypes[i])
        {
            type = i;
            return true;
        }
    return false;
}

bool ParsePhysics2DProperty(SceneObjectDescription& object, const std::string& key, const std::string& value)
{
    if (key == "position")
        return ParseFloats(value, object.position, 3);
    if (object.kind == SceneObjectDescription::kBody2D && key == "type")
        return ParseBodyType2D(value, object.bodyType);
    if (object.kind == SceneObjectDescription::kBody2D && key == "box")
        return ParseFloats(value, object.size, 2) && object.size[0] > 0.0f && object.size[1] > 0.0f;
    if (object.kind == SceneObjectDescription::kEdge2D && key == "points")
        return ParseFloats(value, nullptr, 0, &object.points);
    return false;
}

bool ParseBox3DProperty(SceneObjectDescription& object, const std::string& key, const std::string& value)
{
    if (key == "position")
        return ParseFloats(value, object.position, 3);
    if (key == "size")
        return ParseFloats(value, object.size3D, 3) && object.size3D[0] > 0.0f && object.size3D[1] > 0.0f && object.size3D[2] > 0.0f;
    if (key == "body" && (value == "on" || value == "off"))
    {
        object.body = value == "on";
        return true;
    }
    // A fixed joint without a connected body holds the box where it starts.
    if (key == "joint" && (value == "fixed" || value == "none"))
    {
        object.fixedJoint = value == "fixed";
        return true;
    }
    // A coloured box is drawn: the built-in unit cube with the colour's unlit material.
    if (key == "colour" && ParseColor(value, object.colour))
    {
        object.meshName = kDrawnBoxMesh;
        return true;
    }
    return false;
}

bool ParseSpriteProperty(SceneObjectDescription& object, const std::string& key, const std::string& value)
{
    if (key == "source" && !value.empty())
    {
        object.spriteSource = value;
        return true;
    }
    if (key == "ppu")
        return ParseFloat(value, object.pixelsPerUnit) && object.pixelsPerUnit > 0.0f;
    if (key == "mesh" && (value == "quad" || value == "tight"))
    {
        object.tightMesh = value == "tight";
        return true;
    }
    if (key == "body" && ParseBodyType2D(value, object.bodyType))
    {
        object.spriteBody = true;
        return true;
    }
    if (key == "border")
        return ParseFloats(value, object.border, 4) && object.border[0] >= 0 && object.border[1] >= 0 && object.border[2] >= 0 && object.border[3] >= 0;
    return false;
}

bool ParseProperty(SceneObjectDescription& object, const std::string& key, const std::string& value, std::string& why)
{
    if (object.kind == SceneObjectDescription::kBox3D && ParseBox3DProperty(object, key, value))
        return true;
    if ((object.kind == SceneObjectDescription::kBody2D || object.kind == SceneObjectDescription::kEdge2D) &&
        ParsePhysics2DProperty(object, key, value))
        return true;
    if (key == "position" && ParseFloats(value, object.position, 3))
        return true;
    if (object.kind == SceneObjectDescription::kMesh && key == "source" && !value.empty())
    {
        object.meshName = value;
        return true;
    }
    const bool drawnFlat = object.kind == SceneObjectDescription::kMesh || object.kind == SceneObjectDescription::kLine;
    if (drawnFlat && key == "colour" && ParseColor(value, object.colour))
        return true;
    if (object.kind == SceneObjectDescription::kLine && key == "points")
        return ParseFloats(value, nullptr, 0, &object.linePoints) && object.linePoints.size() % 3 == 0;
    if (object.kind == SceneObjectDescription::kLine && key == "width" && ParseFloat(value, object.lineWidth))
        return true;
    if (object.kind == SceneObjectDescription::kSprite && ParseSpriteProperty(object, key, value))
        return true;
    const bool camera = object.kind == SceneObjectDescription::kCamera;
    if (camera && key == "clear" && ParseClearFlags(value, object.clearFlags))
        return true;
    if (camera && key == "background" && ParseColor(value, object.background))
        return true;
    if (camera && key == "depth" && ParseFloat(value, object.depth))
        return true;
    if (object.kind == SceneObjectDescription::kScript && key == "class" && !value.empty())
    {
        object.scriptClass = value;
        return true;
    }
    why = "bad property \"" + key + "=" + value + "\"";
    return false;
}

// The key=value words after a line's kind and name, each handed to `parse`.
template<class Parse>
bool ParseProperties(const std::vector<std::string>& words, Parse parse, std::string& why)
{
    for (size_t i = 2; i < words.size(); ++i)
    {
        const size_t equals = words[i].find('=');
        if (equals == std::string::npos)
        {
            why = "expected key=value, got \"" + words[i] + "\"";
            return false;
        }
        if (!parse(words[i].substr(0, equals), words[i].substr(equals + 1), why))
            return false;
    }
    return true;
}

template<class T>
T* Make()
{
    T* object = Object::Produce<T>();
    object->ResetToDefaults();
    return object;
}

// Everything made for one build, destroyed when it is written.
struct BuildObjects
{
    std::vector<Object*> assets;
    std::vector<GameObject*> gameObjects;

    ~BuildObjects()
    {
        for (GameObject* go : gameObjects)
            DestroyObjectHighLevel(go, true);
        for (auto it = assets.rbegin(); it != assets.rend(); ++it)
            Object::DestroyAndFree(*it);
    }
    template<class T>
    T* Asset()
    {
        T* object = Make<T>();
        assets.push_back(object);
        return object;
    }
};

// The graphics settings of the content: every built-in feature on (its shader comes with the
// feature), the mapped shaders always included, and per tier the forward path, with HDR, shadow
// cascades and a larger GI share on the two upper tiers.
void FillGraphicsSettings(GraphicsSettings& settings, const std::vector<Shader*>& shaders)
{
    for (int32_t kind = 0; kind < GraphicsSettings::kBuiltinShaderKinds; ++kind)
        settings.GetBuiltinShaderSettingsForWrite(kind).m_Mode = 1;
    const std::vector<ContentShaderSource>& sources = GetContentMappedShaderSources();
    for (size_t i = 0; i < shaders.size(); ++i)
    {
        settings.GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shaders[i]));
        if (i < sources.size() && sources[i].name == kContentDepthNormalsShaderName)
            settings.GetBuiltinShaderSettingsForWrite(kBuiltinShaderDepthNormals).m_Shader = PPtr<Shader>(shaders[i]);
        if (i < sources.size() && sources[i].name == kContentHaloShaderName)
            settings.GetBuiltinShaderSettingsForWrite(kBuiltinShaderLightHalo).m_Shader = PPtr<Shader>(shaders[i]);
    }
    for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
    {
        TierGraphicsSettings& t = settings.GetTierSettingsForWrite(tier);
        t.renderingPath = 1;
        t.hdrMode = tier > 0 ? 1 : 0;
        t.useHDR = tier > 0;
        t.useCascadedShadowMaps = tier > 0;
        t.realtimeGICPUUsage = tier > 0 ? 50 : 25;
    }
}

bool WriteFile(ObjectFileWriter& writer, const std::string& folder, const char* name, std::string* error)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    const core::string path = JoinPath(core::string(folder.c_str()), name);
    if (!WriteBytesToFile(bytes.data(), bytes.size(), path))
        return Fail(error, std::string("cannot write ") + path.c_str());
    return true;
}
// Bakes the clips, then compiles the controllers over them.
bool BuildAnimationAssets(const ContentDescription& description, BuildObjects& made, std::vector<Object*>& out, std::string* error)
{
    const std::string folder = description.sourceFolder.empty() ? std::string(DeleteLastPathComponent(ORVEX_CONTENT_DESCRIPTION).c_str())
                                                                 : description.sourceFolder;
    std::vector<AnimationClip*> clips;
    for (int pass = 0; pass < 2; ++pass)
        for (const AnimationAssetDescription& asset : description.animations)
        {
            if ((asset.kind == AnimationAssetDescription::kClip) != (pass == 0))
                continue;
            const core::string path = JoinPath(folder, asset.source);
            core::string text;
            if (!ReadStringFromFile(&text, path))
                return Fail(error, std::string("cannot read ") + path.c_str());
            const std::string source(text.c_str(), text.size());
            std::string why;
            if (asset.kind == AnimationAssetDescription::kClip)
            {
                ClipSource clipSource;
                AnimationClip* clip = made.Asset<AnimationClip>();
                clip->SetName(asset.name.c_str());
                if (!ParseClipSource(source, clipSource, &why) || !BakeClip(clipSource, *clip, &why))
                    return Fail(error, std::string(path.c_str()) + ": " + why);
                clips.push_back(clip);
                out.push_back(clip);
            }
            else
            {
                ControllerSource controllerSource;
                AnimatorController* controller = made.Asset<AnimatorController>();
                controller->SetName(asset.name.c_str());
                if (!ParseControllerSource(source, controllerSource, &why) || !CompileController(controllerSource, clips, *controller, &why))
                    return Fail(error, std::string(path.c_str()) + ": " + why);
                out.push_back(controller);
            }
        }
    return true;
}
// The sprites' material (the first asset, when there is a sprite), then per sprite object its
// texture read from its PNG and the sprite cut from the whole texture, pivot in the centre.
bool BuildSprites(const ContentDescription& description, BuildObjects& made, const std::vector<Shader*>& shaders, std::vector<Object*>& assets,
                  std::vector<Sprite*>& sprites, std::string* error)
{
    const std::string folder = description.sourceFolder.empty() ? std::string(DeleteLastPathComponent(ORVEX_CONTENT_DESCRIPTION).c_str())
                                                                 : description.sourceFolder;
    for (const SceneObjectDescription& object : description.objects)
    {
        if (object.kind != SceneObjectDescription::kSprite)
            continue;
        if (assets.empty())
        {
            Shader* shader = nullptr;
            for (size_t i = 0; i < shaders.size(); ++i)
                if (GetContentMappedShaderSources()[i].name == kContentSpritesShaderName)
                    shader = shaders[i];
            Material* material = made.Asset<Material>();
            material->SetName("Sprites-Default");
            material->SetShader(shader);
            assets.push_back(material);
        }
        const core::string path = JoinPath(core::string(folder.c_str()), object.spriteSource.c_str());
        core::string bytes;
        if (!ReadStringFromFile(&bytes, path))
            return Fail(error, std::string("cannot read ") + path.c_str());
        Texture2D* texture = made.Asset<Texture2D>();
        texture->SetName(object.name.c_str());
        if (bytes.empty() || static_cast<uint8_t>(bytes[0]) != 0x89 ||
            !LoadImageIntoTexture(*texture, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, false))
            return Fail(error, std::string(path.c_str()) + ": not a PNG image");
        Sprite* sprite = made.Asset<Sprite>();
        sprite->SetName(object.name.c_str());
        const Rectf rect(0, 0, static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
        sprite->Initialize(texture, rect, Vector2f(0.5f, 0.5f), 0, object.tightMesh ? 1u : 0u,
                           Vector4f(object.border[0], object.border[1], object.border[2], object.border[3]), false, object.pixelsPerUnit, -1.0f, nullptr);
        assets.push_back(texture);
        assets.push_back(sprite);
        sprites.push_back(sprite);
    }
    return true;
}
} // namespace contentbuilder_detail

using namespace contentbuilder_detail;

bool ParseContentDescription(const std::string& text, ContentDescription& out, std::string* error)
{
    out.objects.clear();
    out.sounds.clear();
    out.audio.clear();
    out.animations.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::vector<std::string> words;
        std::string why;
        if (!SplitWords(line, words, why))
            return Fail(error, where + why);
        if (words[0] == "sound")
        {
            if (words.size() < 2 || words[1].empty())
                return Fail(error, where + "missing name");
            SoundDescription sound;
            sound.name = words[1];
            auto property = [&](const std::string& key, const std::string& value, std::string& reason) {
                return ParseSoundProperty(sound, key, value, reason);
            };
            if (!ParseProperties(words, property, why))
                return Fail(error, where + why);
            out.sounds.push_back(sound);
            continue;
        }
        if (words[0] == "audio")
        {
            if (words.size() < 2 || words[1].empty())
                return Fail(error, where + "missing name");
            AudioDescription audio;
            audio.object = words[1];
            auto property = [&](const std::string& key, const std::string& value, std::string& reason) {
                if (key == "sound" && !value.empty())
                    audio.sound = value;
                else if (key == "volume" && ParseFloat(value, audio.volume) && audio.volume >= 0.0f && audio.volume <= 1.0f)
                    return true;
                else if ((key == "loop" || key == "awake") && (value == "on" || value == "off"))
                    (key == "loop" ? audio.loop : audio.playOnAwake) = value == "on";
                else
                {
                    reason = "bad property \"" + key + "=" + value + "\"";
                    return false;
                }
                return true;
            };
            if (!ParseProperties(words, property, why))
                return Fail(error, where + why);
            if (audio.sound.empty())
                return Fail(error, where + "an audio line needs sound=<name>");
            out.audio.push_back(audio);
            continue;
        }
        if (words[0] == "clip" || words[0] == "controller")
        {
            AnimationAssetDescription asset;
            asset.kind = words[0] == "clip" ? AnimationAssetDescription::kClip : AnimationAssetDescription::kController;
            if (words.size() != 3 || words[1].empty() || words[2].rfind("source=", 0) != 0 || words[2].size() == 7)
                return Fail(error, where + "an animation asset is " + words[0] + " <name> source=<file>");
            asset.name = words[1];
            asset.source = words[2].substr(7);
            out.animations.push_back(asset);
            continue;
        }
        SceneObjectDescription object;
        if (words[0] == "camera")
            object.kind = SceneObjectDescription::kCamera;
        else if (words[0] == "script")
            object.kind = SceneObjectDescription::kScript;
        else if (words[0] == "body2d")
            object.kind = SceneObjectDescription::kBody2D;
        else if (words[0] == "edge2d")
            object.kind = SceneObjectDescription::kEdge2D;
        else if (words[0] == "mesh")
            object.kind = SceneObjectDescription::kMesh;
        else if (words[0] == "box3d")
            object.kind = SceneObjectDescription::kBox3D;
        else if (words[0] == "sprite")
            object.kind = SceneObjectDescription::kSprite;
        else if (words[0] == "line")
            object.kind = SceneObjectDescription::kLine;
        else
            return Fail(error, where + "unknown kind \"" + words[0] + "\"");
        if (words.size() < 2 || words[1].empty())
            return Fail(error, where + "missing name");
        object.name = words[1];
        auto property = [&](const std::string& key, const std::string& value, std::string& reason) {
            return ParseProperty(object, key, value, reason);
        };
        if (!ParseProperties(words, property, why))
            return Fail(error, where + why);
        if (object.kind == SceneObjectDescription::kScript && object.scriptClass.empty())
            return Fail(error, where + "a script needs class=<name>");
        if (object.kind == SceneObjectDescription::kEdge2D && object.points.empty())
            return Fail(error, where + "an edge needs points=<x,y,x,y...>");
        if (object.kind == SceneObjectDescription::kBox3D && object.fixedJoint && !object.body)
            return Fail(error, where + "a joint needs body=on");
        if (object.kind == SceneObjectDescription::kSprite && object.spriteSource.empty())
            return Fail(error, where + "a sprite needs source=<PNG file>");
        if (object.kind == SceneObjectDescription::kMesh && FindContentBuiltinMesh(object.meshName) == nullptr)
            return Fail(error, where + "a mesh needs source=<built-in mesh name>");
        if (object.kind == SceneObjectDescription::kLine && object.linePoints.size() < 6)
            return Fail(error, where + "a line needs points=<x,y,z,x,y,z...> (two or more)");
        out.objects.push_back(object);
    }
    return true;
}

void StartContentBuilderEngine()
{
    InstallPlayerEngineServices();
    AddScriptClassRegistration(&RegisterScriptApiClasses);
    AddScriptClassRegistration(&RegisterEngineBindings);
    AddScriptClassRegistration(&RegisterContentScriptClasses);
    InitializePlayerEngineModules();
    StartPlayerScriptRuntime("Managed");
}

bool BuildPlayerData(const ContentDescription& description, const std::string& folder, std::string* error)
{
    StartContentBuilderEngine();
    if (!CreateDirectoryRecursive(core::string(folder.c_str())))
        return Fail(error, "cannot create the folder " + folder);

    BuildObjects made;

    // The script assets of every script class the scene names, once each.
    std::vector<std::string> scriptClasses;
    for (const SceneObjectDescription& object : description.objects)
        if (object.kind == SceneObjectDescription::kScript &&
            std::find(scriptClasses.begin(), scriptClasses.end(), object.scriptClass) == scriptClasses.end())
            scriptClasses.push_back(object.scriptClass);

    MonoManager* scripts = made.Asset<MonoManager>();
    scripts->GetAssemblyNames().push_back(core::string("OrvexEngine.dll"));
    scripts->GetAssemblyNames().push_back(core::string(kContentAssemblyName));
    std::vector<MonoScript*> scriptAssets;
    for (const std::string& className : scriptClasses)
    {
        MonoScript* script = made.Asset<MonoScript>();
        script->Init(core::string(className.c_str()), core::string(kFrameCounterNamespace), core::string(kContentAssemblyName));
        script->SetName(className.c_str());
        scripts->GetScriptIDs().push_back(script->GetInstanceID());
        scriptAssets.push_back(script);
    }
    std::sort(scripts->GetScriptIDs().begin(), scripts->GetScriptIDs().end());

    // The shaders of the name map, stored after the script assets, and the map itself.
    std::vector<Shader*> shaders;
    ScriptMapper* mapper = made.Asset<ScriptMapper>();
    for (const ContentShaderSource& source : GetContentMappedShaderSources())
    {
        Shader* shader = MakeContentShader(source);
        made.assets.push_back(shader);
        mapper->AddShader(shader, core::string(source.name.c_str()));
        shaders.push_back(shader);
    }
    const int64_t firstShaderLocal = kFirstScriptLocal + static_cast<int64_t>(scriptAssets.size());
    // The behaviours below are bound through the script manager, as at run time.
    Object* previousScripts = GetGameManager(kMonoManagerSlot);
    SetGameManager(kMonoManagerSlot, scripts);
    scripts->AwakeAfterLoad(0);
    for (MonoScript* script : scriptAssets)
        script->AwakeAfterLoad(0);

    // "globalgamemanagers": every manager at its slot + 1.
    BuildSettings* build = made.Asset<BuildSettings>();
    build->scenes.push_back(core::string("Assets/Scenes/Level0.orvex"));
    build->m_Version = core::string(ORVEX_VERSION_TEXT);
    build->m_GraphicsAPIs.push_back(11);
    build->m_GraphicsAPIs.push_back(8);
    build->isDebugBuild = false;
    GraphicsSettings* graphics = made.Asset<GraphicsSettings>();
    FillGraphicsSettings(*graphics, shaders);
    struct Manager
    {
        int32_t slot;
        Object* object;
    };
    const Manager managers[] = {
        { kPlayerSettingsSlot, made.Asset<PlayerSettings>() },
        { kInputManagerSlot, made.Asset<InputManager>() },
        { kTagManagerSlot, made.Asset<TagManager>() },
        { kMonoManagerSlot, scripts },
        { kGraphicsSettingsSlot, graphics },
        { kTimeManagerSlot, made.Asset<TimeManager>() },
        { kDelayedCallManagerSlot, made.Asset<DelayedCallManager>() },
        { kBuildSettingsSlot, build },
        { kQualitySettingsSlot, made.Asset<QualitySettings>() },
        { kRuntimeInitializeOnLoadManagerSlot, made.Asset<RuntimeInitializeOnLoadManager>() },
        { kScriptMapperSlot, mapper },
        { kNetworkManagerSlot, made.Asset<NetworkManager>() },
        { kMasterServerInterfaceSlot, made.Asset<MasterServerInterface>() },
        { kPhysicsManagerSlot, made.Asset<PhysicsManager>() },
        { kPhysics2DSettingsSlot, made.Asset<Physics2DSettings>() },
        { kNavMeshProjectSettingsSlot, made.Asset<NavMeshProjectSettings>() },
        { kAudioManagerSlot, made.Asset<AudioManager>() },
    };
    bool ok = true;
    {
        ObjectFileWriter writer;
        writer.AddExternal("globalgamemanagers.assets");
        for (size_t i = 0; i < scriptAssets.size(); ++i)
            writer.MapExternalObject(scriptAssets[i]->GetInstanceID(), 1, kFirstScriptLocal + static_cast<int64_t>(i));
        for (size_t i = 0; i < shaders.size(); ++i)
            writer.MapExternalObject(shaders[i]->GetInstanceID(), 1, firstShaderLocal + static_cast<int64_t>(i));
        for (const Manager& m : managers)
            writer.AddObject(*m.object, m.slot + 1);
        ok = WriteFile(writer, folder, "globalgamemanagers", error);
    }

    // "globalgamemanagers.assets": the preload data, then the script assets it lists.
    if (ok)
    {
        PreloadData* preload = made.Asset<PreloadData>();
        for (MonoScript* script : scriptAssets)
            preload->m_Assets.push_back(PPtr<Object>(script));
        ObjectFileWriter writer;
        writer.AddObject(*preload, kPreloadDataLocal);
        for (size_t i = 0; i < scriptAssets.size(); ++i)
            writer.AddObject(*scriptAssets[i], kFirstScriptLocal + static_cast<int64_t>(i));
        for (size_t i = 0; i < shaders.size(); ++i)
            writer.AddObject(*shaders[i], firstShaderLocal + static_cast<int64_t>(i));
        ok = WriteFile(writer, folder, "globalgamemanagers.assets", error);
    }

    // "orvex default resources": the engine's own resources, the error shader among them.
    std::vector<Mesh*> builtinMeshes; // in the order of GetContentBuiltinMeshes
    if (ok)
    {
        Shader* errorShader = MakeContentShader(GetContentErrorShaderSource());
        made.assets.push_back(errorShader);
        ObjectFileWriter writer;
        writer.AddObject(*errorShader, kErrorShaderLocal);
        Shader* clearShader = MakeContentShader(GetContentClearShaderSource());
        made.assets.push_back(clearShader);
        writer.AddObject(*clearShader, kClearShaderLocal);
        for (const ContentBuiltinMesh& builtin : GetContentBuiltinMeshes())
        {
            Mesh* mesh = MakeContentBuiltinMesh(builtin.name);
            made.assets.push_back(mesh);
            builtinMeshes.push_back(mesh);
            writer.AddObject(*mesh, builtin.localIdentifier);
        }
        // The render settings give it to spot lights without a cookie: a disc fading to its rim.
        Texture2D* soft = made.Asset<Texture2D>();
        soft->SetName("Soft.psd");
        if (soft->InitTexture(64, 64, 4, 0))
        {
            uint8_t* pixels = soft->GetRawImageData(0);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                {
                    const float dx = (static_cast<float>(x) + 0.5f) / 32.0f - 1.0f, dy = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
                    const float fade = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                    const uint8_t value = static_cast<uint8_t>(fade * 255.0f + 0.5f);
                    for (int c = 0; c < 4; ++c)
                        pixels[(y * 64 + x) * 4 + c] = value;
                }
            writer.AddObject(*soft, kSoftCookieLocal);
        }
        // "Arial.ttf": Liberation Sans, metric-compatible with the family it stands for, as a
        // dynamic font; its glyph texture is filled when glyphs are asked for.
        std::ifstream fontFile(ORVEX_BUILTIN_FONT_FILE, std::ios::binary);
        const std::vector<char> fontData((std::istreambuf_iterator<char>(fontFile)), std::istreambuf_iterator<char>());
        if (fontData.empty())
            ok = Fail(error, std::string("cannot read the built-in font ") + ORVEX_BUILTIN_FONT_FILE);
        else
        {
            Texture2D* fontTexture = made.Asset<Texture2D>();
            fontTexture->SetName("Arial.ttf");
            Font* font = made.Asset<Font>();
            font->SetName("Arial.ttf");
            font->SetFontSize(16);
            font->SetTexture(PPtr<Texture>(fontTexture));
            FontCore& core = font->GetCore();
            core.m_ConvertCase = TextRendering::kDynamicFont;
            core.m_FontData.assign(fontData.begin(), fontData.end());
            core.m_FontNames.push_back(core::string("Arial"));
            writer.AddObject(*font, kBuiltinFontLocal);
            writer.AddObject(*fontTexture, kBuiltinFontTextureLocal);
        }
        if (ok)
            ok = WriteFile(writer, folder, "orvex default resources", error);
    }

    // "sharedassets0.resource": the sounds, one container each; a clip per sound names its bytes.
    std::vector<AudioClip*> clips;
    if (ok && !description.sounds.empty())
    {
        std::vector<SoundResourceEntry> entries;
        ok = WriteSoundResource(description.sounds, std::string(JoinPath(core::string(folder.c_str()), "sharedassets0.resource").c_str()),
                                &entries, error);
        for (size_t i = 0; ok && i < entries.size(); ++i)
        {
            const SoundDescription& sound = description.sounds[i];
            AudioClip* clip = made.Asset<AudioClip>();
            clip->SetName(sound.name.c_str());
            clip->m_Frequency = 44100;
            clip->m_Channels = 1;
            clip->m_BitsPerSample = 16;
            clip->m_Length = sound.seconds;
            clip->m_LoadType = SampleClip::kLoadTypeDecompressOnLoad;
            clip->m_CompressionFormat = sound.vorbis ? 1 : 0;
            clip->m_SubsoundIndex = 0;
            clip->m_Resource.m_Source = "sharedassets0.resource";
            clip->m_Resource.m_Offset = entries[i].offset;
            clip->m_Resource.m_Size = entries[i].size;
            clips.push_back(clip);
        }
    }
    // Where the clips lie in "sharedassets0.assets": after its preload data and the animations.
    std::vector<Object*> animations;
    if (ok)
        ok = BuildAnimationAssets(description, made, animations, error);
    const int64_t firstClipLocal = kPreloadDataLocal + 1 + static_cast<int64_t>(animations.size());
    auto clipOfSound = [&](const std::string& name) -> AudioClip* {
        for (size_t i = 0; i < clips.size(); ++i)
            if (description.sounds[i].name == name)
                return clips[i];
        return nullptr;
    };

    // The drawn objects' materials (mesh objects and coloured boxes), stored in
    // "sharedassets0.assets" after the clips: the unlit colour shader with the object's colour.
    std::vector<Material*> materials;
    Shader* unlit = nullptr;
    for (size_t i = 0; i < shaders.size(); ++i)
        if (GetContentMappedShaderSources()[i].name == "Orvex/Unlit Colour")
            unlit = shaders[i];
    for (const SceneObjectDescription& object : description.objects)
    {
        if (object.meshName.empty() && object.kind != SceneObjectDescription::kLine)
            continue;
        Material* material = made.Asset<Material>();
        material->SetName((object.name + " Material").c_str());
        material->SetShader(unlit);
        material->GetSavedProperties().m_Colors[FastPropertyName::IndexOf("_Color")] = object.colour;
        materials.push_back(material);
    }
    const int64_t firstMaterialLocal = firstClipLocal + static_cast<int64_t>(clips.size());

    // The sprites, stored in "sharedassets0.assets" after the content's textures: one material
    // of the sprites' shader, then each sprite's texture (its PNG) and the sprite.
    std::vector<Object*> spriteAssets;
    std::vector<Sprite*> sprites; // one per sprite object, in order
    if (ok)
        ok = BuildSprites(description, made, shaders, spriteAssets, sprites, error);
    const int64_t firstSpriteLocal = firstMaterialLocal + static_cast<int64_t>(materials.size() + GetContentTextureSources().size());

    // "level0": each object a game object with its transform and its components.
    if (ok)
    {
        ObjectFileWriter writer;
        writer.AddExternal("globalgamemanagers.assets");
        writer.AddExternal("sharedassets0.assets");
        writer.AddExternal("orvex default resources");
        for (size_t i = 0; i < materials.size(); ++i)
            writer.MapExternalObject(materials[i]->GetInstanceID(), 2, firstMaterialLocal + static_cast<int64_t>(i));
        for (size_t i = 0; i < builtinMeshes.size(); ++i)
            writer.MapExternalObject(builtinMeshes[i]->GetInstanceID(), 3, GetContentBuiltinMeshes()[i].localIdentifier);
        size_t nextMaterial = 0;
        // A MeshFilter with the object's built-in mesh and a MeshRenderer with its material.
        auto addMeshComponents = [&](GameObject& go, const SceneObjectDescription& object, std::vector<Component*>& out) {
            MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, MeshFilter::GetTypeStatic()));
            MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(go, MeshRenderer::GetTypeStatic()));
            const ContentBuiltinMesh* builtin = FindContentBuiltinMesh(object.meshName);
            if (filter != nullptr && renderer != nullptr && builtin != nullptr)
            {
                filter->SetSharedMesh(builtinMeshes[static_cast<size_t>(builtin - GetContentBuiltinMeshes().data())]);
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(materials[nextMaterial], 0);
            }
            ++nextMaterial;
            out.push_back(filter);
            out.push_back(renderer);
        };
        for (size_t i = 0; i < clips.size(); ++i)
            writer.MapExternalObject(clips[i]->GetInstanceID(), 2, firstClipLocal + static_cast<int64_t>(i));
        for (size_t i = 0; i < spriteAssets.size(); ++i)
            writer.MapExternalObject(spriteAssets[i]->GetInstanceID(), 2, firstSpriteLocal + static_cast<int64_t>(i));
        size_t nextSprite = 0;
        for (size_t i = 0; i < scriptAssets.size(); ++i)
            writer.MapExternalObject(scriptAssets[i]->GetInstanceID(), 1, kFirstScriptLocal + static_cast<int64_t>(i));
        int64_t local = 1;
        for (const SceneObjectDescription& object : description.objects)
        {
            GameObject* go = CreateGameObject(object.name.c_str(), "Transform", nullptr);
            made.gameObjects.push_back(go);
            go->GetTransform().SetPosition(Vector3f(object.position[0], object.position[1], object.position[2]));
            std::vector<Component*> components; // in the order they are written
            if (object.kind == SceneObjectDescription::kBody2D)
            {
                Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(*go, Rigidbody2D::GetTypeStatic()));
                BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(*go, BoxCollider2D::GetTypeStatic()));
                if (body != nullptr && box != nullptr)
                {
                    body->SetBodyType(static_cast<RigidbodyType2D>(object.bodyType));
                    box->SetSize(Vector2f(object.size[0], object.size[1]));
                }
                components.push_back(body);
                components.push_back(box);
            }
            else if (object.kind == SceneObjectDescription::kEdge2D)
            {
                EdgeCollider2D* edge = static_cast<EdgeCollider2D*>(AddComponent(*go, EdgeCollider2D::GetTypeStatic()));
                if (edge != nullptr)
                {
                    dynamic_array<Vector2f> points(kMemTempAlloc);
                    for (size_t i = 0; i + 1 < object.points.size(); i += 2)
                        points.push_back(Vector2f(object.points[i], object.points[i + 1]));
                    edge->SetPoints(points.data(), points.size());
                }
                components.push_back(edge);
            }
            else if (object.kind == SceneObjectDescription::kMesh)
                addMeshComponents(*go, object, components);
            else if (object.kind == SceneObjectDescription::kSprite)
            {
                SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponent(*go, SpriteRenderer::GetTypeStatic()));
                if (renderer != nullptr)
                {
                    renderer->SetMaterialCount(1);
                    renderer->SetMaterial(static_cast<Material*>(spriteAssets[0]), 0);
                    renderer->SetSprite(sprites[nextSprite]);
                }
                components.push_back(renderer);
                if (object.spriteBody)
                {
                    Rigidbody2D* body = static_cast<Rigidbody2D*>(AddComponent(*go, Rigidbody2D::GetTypeStatic()));
                    BoxCollider2D* box = static_cast<BoxCollider2D*>(AddComponent(*go, BoxCollider2D::GetTypeStatic()));
                    // The box fits itself to the sprite as it is added (after the renderer has it).
                    if (body != nullptr)
                        body->SetBodyType(static_cast<RigidbodyType2D>(object.bodyType));
                    components.push_back(body);
                    components.push_back(box);
                }
                ++nextSprite;
            }
            else if (object.kind == SceneObjectDescription::kLine)
            {
                LineRenderer* line = static_cast<LineRenderer*>(AddComponent(*go, LineRenderer::GetTypeStatic()));
                if (line != nullptr)
                {
                    dynamic_array<Vector3f> points(kMemTempAlloc);
                    for (size_t i = 0; i + 2 < object.linePoints.size(); i += 3)
                        points.push_back(Vector3f(object.linePoints[i], object.linePoints[i + 1], object.linePoints[i + 2]));
                    line->SetPositions(points.data(), points.size());
                    line->GetParametersForWrite().widthMultiplier = object.lineWidth;
                    line->SetMaterialCount(1);
                    line->SetMaterial(materials[nextMaterial], 0);
                }
                ++nextMaterial;
                components.push_back(line);
            }
            else if (object.kind == SceneObjectDescription::kBox3D)
            {
                // The body first: the box then builds its shape on the body's actor.
                Component* body = object.body ? AddComponent(*go, Rigidbody::GetTypeStatic()) : nullptr;
                BoxCollider* box = static_cast<BoxCollider*>(AddComponent(*go, BoxCollider::GetTypeStatic()));
                const Vector3f size(object.size3D[0], object.size3D[1], object.size3D[2]);
                // A drawn box is the unit cube scaled to its size: the transform carries the
                // size, for the collider and the mesh alike.
                const bool drawn = !object.meshName.empty();
                if (box != nullptr)
                    box->SetSize(drawn ? Vector3f(1.0f, 1.0f, 1.0f) : size);
                if (drawn)
                    go->GetTransform().SetLocalScale(size);
                components.push_back(box);
                if (object.body)
                    components.push_back(body);
                if (object.fixedJoint)
                    components.push_back(AddComponent(*go, Orvex::FixedJoint::GetTypeStatic()));
                if (drawn)
                    addMeshComponents(*go, object, components);
            }
            else if (object.kind == SceneObjectDescription::kCamera)
            {
                Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
                camera->SetClearFlags(object.clearFlags);
                camera->SetBackgroundColor(object.background);
                camera->SetDepth(object.depth);
                components.push_back(camera);
            }
            else
            {
                ScriptClass* klass = FindScriptingClassInAssemblies(kContentAssemblyName, kFrameCounterNamespace, object.scriptClass.c_str());
                if (klass == nullptr)
                {
                    ok = Fail(error, "no script class " + object.scriptClass + " in " + kContentAssemblyName);
                    break;
                }
                MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(*go, MonoBehaviour::GetTypeStatic()));
                behaviour->SetScriptClass(klass);
                components.push_back(behaviour);
            }
            if (std::find(components.begin(), components.end(), nullptr) != components.end())
            {
                ok = Fail(error, "cannot add the components of " + object.name);
                break;
            }
            writer.AddObject(*go, local++);
            writer.AddObject(*go->FindTransform(), local++);
            for (Component* component : components)
                writer.AddObject(*component, local++);
            for (const AudioDescription& audio : description.audio)
            {
                if (audio.object != object.name)
                    continue;
                AudioClip* clip = clipOfSound(audio.sound);
                if (clip == nullptr)
                {
                    ok = Fail(error, "no sound " + audio.sound + " for the audio of " + audio.object);
                    break;
                }
                AudioListener* listener = static_cast<AudioListener*>(AddComponent(*go, AudioListener::GetTypeStatic()));
                AudioSource* source = static_cast<AudioSource*>(AddComponent(*go, AudioSource::GetTypeStatic()));
                if (listener == nullptr || source == nullptr)
                {
                    ok = Fail(error, "cannot add the audio components of " + object.name);
                    break;
                }
                source->m_AudioClip = clip;
                source->m_PlayOnAwake = audio.playOnAwake;
                source->m_Loop = audio.loop;
                source->m_Volume = audio.volume;
                writer.AddObject(*listener, local++);
                writer.AddObject(*source, local++);
            }
            if (!ok)
                break;
        }
        // The scene's navigation settings (level manager 28): the Player's scene has no baked data.
        if (ok)
            writer.AddObject(*made.Asset<NavMeshSettings>(), local++);
        if (ok)
            ok = WriteFile(writer, folder, "level0", error);
    }

    // "sharedassets0.assets": the scene's shared assets, the baked animation assets and the
    // content's textures, listed by its preload data.
    if (ok)
    {
        PreloadData* shared = made.Asset<PreloadData>();
        std::vector<Texture2D*> textures;
        for (const ContentTextureSource& source : GetContentTextureSources())
            if (Texture2D* texture = MakeContentTexture(source))
            {
                made.assets.push_back(texture);
                textures.push_back(texture);
                shared->m_Assets.push_back(PPtr<Object>(texture));
            }
        ObjectFileWriter writer;
        writer.AddExternal("globalgamemanagers.assets");
        for (size_t i = 0; i < shaders.size(); ++i)
            writer.MapExternalObject(shaders[i]->GetInstanceID(), 1, firstShaderLocal + static_cast<int64_t>(i));
        writer.AddObject(*shared, kPreloadDataLocal);
        for (size_t i = 0; i < materials.size(); ++i)
        {
            shared->m_Assets.push_back(PPtr<Object>(materials[i]));
            writer.AddObject(*materials[i], firstMaterialLocal + static_cast<int64_t>(i));
        }
        for (size_t i = 0; i < animations.size(); ++i)
        {
            shared->m_Assets.push_back(PPtr<Object>(animations[i]));
            writer.AddObject(*animations[i], kPreloadDataLocal + 1 + static_cast<int64_t>(i));
        }
        for (size_t i = 0; i < clips.size(); ++i)
        {
            shared->m_Assets.push_back(PPtr<Object>(clips[i]));
            writer.AddObject(*clips[i], firstClipLocal + static_cast<int64_t>(i));
        }
        const int64_t firstTextureLocal = firstMaterialLocal + static_cast<int64_t>(materials.size());
        for (size_t i = 0; i < textures.size(); ++i)
            writer.AddObject(*textures[i], firstTextureLocal + static_cast<int64_t>(i));
        for (size_t i = 0; i < spriteAssets.size(); ++i)
        {
            shared->m_Assets.push_back(PPtr<Object>(spriteAssets[i]));
            writer.AddObject(*spriteAssets[i], firstSpriteLocal + static_cast<int64_t>(i));
        }
        if (ok)
            ok = WriteFile(writer, folder, "sharedassets0.assets", error);
    }

    SetGameManager(kMonoManagerSlot, previousScripts);
    return ok;
}
