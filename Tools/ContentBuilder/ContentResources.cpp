/*
 * Reads the content's resource lines into a description, makes the objects it names, and writes
 * them into one file with a manager that finds them by path. The parser runs first, a line at a
 * time; Make then builds the objects kind by kind and the manager last; MapInto and Write follow.
 * They share the object list, whose order gives the ids in the file, so nothing may be added or
 * moved once ids have been handed out. The ContentResources object owns what it makes until its
 * destructor, which also clears up after a Make that failed halfway.
 */
#include "Tools/ContentBuilder/ContentResources.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Tools/ContentBuilder/AnimationBaker.h"
#include "Tools/ContentBuilder/ContentArt.h"
#include "Tools/ContentBuilder/ContentText.h"
#include "Tools/ContentBuilder/ContentTextKeys.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Settings/ResourceManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cctype>

namespace contentresources_detail
{
using contenttext::Fail;


// Gives an object its name from its path: "UI/Icons/Gold" becomes "Gold", and a path without a
// slash is returned whole.
std::string LastPart(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A resource path: letters, digits, '_', '-' and '.' in parts split by single slashes.
bool IsResourcePath(const std::string& path)
{
    // Refuses "", "/a", "a/" and "a//b", so LastPart of an accepted path is not empty. Dots are
    // allowed, which lets a ".." part through; the streaming assets, whose paths become real
    // files, test for that themselves.
    if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
        return false;
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
    return std::all_of(path.begin(), path.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '.'; });
}

// The new object is in no list yet. Until AddAsset takes it, an early return has to free it
// itself, as MakeTexture does.
template<class T>
T* MakeObject()
{
    T* object = Object::Produce<T>();
    object->ResetToDefaults();
    return object;
}

// An RGBA32 texture of the picture (rows from the bottom, as textures keep them), bilinear and
// clamped, without mipmaps and without anisotropic filtering: the kit's pictures are drawn at
// their own size, facing the screen, and an anisotropic sampler (the default level 1 included)
// blurs them even there on the software rasteriser.
Texture2D* MakeTexture(const std::string& name, const ContentArtImage& image)
{
    Texture2D* texture = MakeObject<Texture2D>();
    texture->SetName(name.c_str());
    if (!texture->InitTexture(image.width, image.height, kTexFormatRGBA32, 0))
    {
        Object::DestroyAndFree(texture);
        return nullptr;
    }
    uint8_t* pixels = texture->GetRawImageData(0);
    const size_t row = size_t(image.width) * 4;
    // Turns the picture upside down row by row: with a height of 3, texture row 0 takes picture
    // row 2 and texture row 2 takes picture row 0.
    for (int y = 0; y < image.height; ++y)
        std::copy(image.rgba.begin() + ptrdiff_t(size_t(image.height - 1 - y) * row), image.rgba.begin() + ptrdiff_t(size_t(image.height - y) * row),
                  pixels + size_t(y) * row);
    texture->GetSettingsForWrite().m_FilterMode = 1;
    texture->GetSettingsForWrite().m_Aniso = 0;
    texture->GetSettingsForWrite().m_WrapMode = 1;
    return texture;
}

constexpr float kPixelsPerUnit = 100.0f; // the canvas's reference: one texel a canvas pixel
} // namespace contentresources_detail

using namespace contentresources_detail;

// The result tells whether the line's kind belongs here, not whether the line is right: a faulty
// line also returns true, with the reason in `why`. `why` is not cleared, so it must come in
// empty, and the caller has to look at it before using `out`, which may have been filled in spite
// of a fault. `words` needs at least the kind.
bool ParseContentResourceLine(const std::vector<std::string>& words, ContentResourcesDescription& out, std::string& why)
{
    const std::string& kind = words[0];
    if (kind == "animclip" || kind == "animcontroller")
    {
        ContentResourcesDescription::Animation animation;
        animation.controller = kind == "animcontroller";
        // "source=" is 7 characters long, so a third word of just that length names no file, and
        // the value starts at position 7. The count is tested first because the later conditions
        // index the words.
        if (words.size() != 3 || !IsResourcePath(words[1]) || words[2].rfind("source=", 0) != 0 || words[2].size() == 7)
        {
            why = "an animation resource is " + kind + " \"<path>\" source=<file>";
            return true;
        }
        animation.path = words[1];
        animation.source = words[2].substr(7);
        out.animations.push_back(animation);
        return true;
    }
    if (kind == "streamingasset")
    {
        // The file lands under the streaming-assets folder: no part of its path climbs out.
        const bool climbs = ("/" + words.at(std::min<size_t>(1, words.size() - 1)) + "/").find("/../") != std::string::npos;
        // `climbs` puts a slash on both ends of the path so that a ".." part is found wherever it
        // stands: "../x" becomes "/../x/" and matches, while "a..b" does not. It is worked out
        // before the count is known, hence the index that falls back to word 0 when the kind
        // stands alone.
        if (words.size() != 3 || !IsResourcePath(words[1]) || climbs || words[2].rfind("source=", 0) != 0 || words[2].size() == 7)
        {
            why = "a streaming asset is streamingasset \"<file>\" source=<file>";
            return true;
        }
        out.streamingAssets.push_back({ words[1], words[2].substr(7) });
        return true;
    }
    if (kind != "kit" && kind != "textasset" && kind != "font" && kind != "prefab")
        return false;
    // kit names no resource of its own: its manifest names them.
    const size_t firstProperty = kind == "kit" ? 1 : 2;
    if (kind != "kit" && (words.size() < 2 || !IsResourcePath(words[1])))
    {
        why = "a " + kind + " line names its resource path first";
        return true;
    }
    ContentResourcesDescription::Text text;
    ContentResourcesDescription::Font font;
    ContentResourcesDescription::Prefab prefab;
    std::string kitSource;
    // Needed because font.bold alone cannot tell weight=regular from a line that gives no weight.
    bool weightGiven = false;
    for (size_t i = firstProperty; i < words.size(); ++i)
    {
        // A word without '=' becomes a key with an empty value. No branch below accepts an empty
        // value, so such a word ends as a bad property, as does a key that belongs to another
        // kind.
        const size_t equals = words[i].find('=');
        const std::string key = words[i].substr(0, equals), value = equals == std::string::npos ? std::string() : words[i].substr(equals + 1);
        if (key == "source" && kind == "kit" && !value.empty())
            kitSource = value;
        else if (key == "source" && kind == "textasset" && !value.empty())
            text.source = value;
        else if (key == "weight" && kind == "font" && (value == "regular" || value == "bold"))
        {
            font.bold = value == "bold";
            weightGiven = true;
        }
        else if (key == "audio" && kind == "prefab" && (value == "on" || value == "off"))
            prefab.audio = value == "on";
        else if (key == "script" && kind == "prefab" && !value.empty())
            prefab.script = value;
        else
        {
            why = "bad property \"" + words[i] + "\"";
            return true;
        }
    }
    if (kind == "kit")
    {
        // There is room for one manifest, so a second kit line is an error rather than an
        // addition.
        if (kitSource.empty() || !out.artKit.empty())
            why = kitSource.empty() ? "a kit line needs source=<manifest>" : "a second kit line";
        out.artKit = kitSource;
    }
    else if (kind == "textasset")
    {
        text.path = words[1];
        if (text.source.empty())
            why = "a textasset line needs source=<file>";
        out.texts.push_back(text);
    }
    else if (kind == "font")
    {
        font.path = words[1];
        if (!weightGiven)
            why = "a font line needs weight=<regular|bold>";
        out.fonts.push_back(font);
    }
    else
    {
        prefab.path = words[1];
        // audio=off by itself counts as nothing given: the prefab would be left with neither a
        // source nor a behaviour.
        if (!prefab.audio && prefab.script.empty())
            why = "a prefab line needs audio=on or script=<class>";
        out.prefabs.push_back(prefab);
    }
    return true;
}

// Each class once, in the order of its first use: prefabs with scripts A, B, A give A, B. Prefabs
// without a script add nothing.
std::vector<std::string> ContentResourceScriptClasses(const ContentResourcesDescription& description)
{
    std::vector<std::string> classes;
    for (const ContentResourcesDescription::Prefab& prefab : description.prefabs)
        if (!prefab.script.empty() && std::find(classes.begin(), classes.end(), prefab.script) == classes.end())
            classes.push_back(prefab.script);
    return classes;
}

ContentResources::~ContentResources()
{
    // The prefabs' objects go with their game objects; the assets one by one, the last made first.
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
        DestroyObjectHighLevel(*it, true);
    // Going backwards frees a sprite before the texture it was made over, since the texture was
    // added first. The prefabs' components are not in this list, so they are not freed a second
    // time.
    for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
        Object::DestroyAndFree(*it);
    // Still null when the description was empty or when Make failed before its last step.
    if (m_Manager != nullptr)
        Object::DestroyAndFree(m_Manager);
}

// The first list decides what is written and under which id, the second what the destructor frees.
// Prefab objects join the first list directly, because their game object takes them along when it
// is destroyed.
void ContentResources::AddAsset(Object* object)
{
    m_Objects.push_back(object);
    m_Assets.push_back(object);
}

// Records a path without taking ownership; the object must also be added to the object list, or it
// gets no id in the file. One path may be recorded for several objects, as happens for a sprite
// and its texture.
void ContentResources::Add(const std::string& path, Object* object, std::vector<Object*> dependencies)
{
    m_Paths.emplace_back(path, object);
    if (!dependencies.empty())
        m_Dependencies.emplace_back(object, std::move(dependencies));
}

// Packing has to come before the rest: the rendered atlases and the sprites' rects below depend on
// where it placed the pictures.
bool ContentResources::MakeArt(const std::string& manifest, const std::string& dataFolder, std::string* error)
{
    ContentArtKit kit;
    if (!ReadContentArtKit(manifest, kit, error) || !PackContentArtKit(kit, error))
        return false;
    for (const ContentArtFile& file : kit.files)
        if (!WriteContentArtFile(kit, file, dataFolder, error))
            return false;
    std::vector<ContentArtImage> atlasImages, ownImages;
    if (!RenderContentArtKit(kit, atlasImages, ownImages, error))
        return false;
    std::vector<Texture2D*> atlases;
    // atlasImages runs parallel to kit.atlases, and `atlases` keeps the same order, so a sprite's
    // atlas number indexes it directly.
    for (size_t a = 0; a < kit.atlases.size(); ++a)
    {
        Texture2D* texture = MakeTexture(LastPart(kit.atlases[a].path), atlasImages[a]);
        if (texture == nullptr)
            return Fail(error, "cannot make the atlas " + kit.atlases[a].path);
        AddAsset(texture);
        Add(kit.atlases[a].path, texture);
        atlases.push_back(texture);
    }
    // ownImages holds pictures just for the sprites outside an atlas, in sprite order, so the
    // counter moves in that branch alone. With sprites A (atlas), B and C (own), B takes image 0
    // and C image 1.
    size_t nextOwn = 0;
    for (const ContentArtSprite& entry : kit.sprites)
    {
        Texture2D* texture = nullptr;
        Rectf rect(0.0f, 0.0f, float(entry.width), float(entry.height));
        if (entry.atlas >= 0)
        {
            // The flip below turns a distance from the top into one from the bottom: in an atlas
            // 256 high, a sprite at y 10 with height 20 gets rect.y 256 - 10 - 20 = 226.
            texture = atlases[size_t(entry.atlas)];
            // The atlas places from the top; texture rows count from the bottom.
            rect.y = float(kit.atlases[size_t(entry.atlas)].height - entry.y - entry.height);
            rect.x = float(entry.x);
        }
        else
        {
            texture = MakeTexture(LastPart(entry.path), ownImages[nextOwn++]);
            if (texture == nullptr)
                return Fail(error, "cannot make the texture of " + entry.path);
            AddAsset(texture);
        }
        Sprite* sprite = MakeObject<Sprite>();
        sprite->SetName(LastPart(entry.path).c_str());
        sprite->Initialize(texture, rect, Vector2f(0.5f, 0.5f), 0, 0u, Vector4f(entry.border[0], entry.border[1], entry.border[2], entry.border[3]), false,
                           kPixelsPerUnit, -1.0f, nullptr);
        AddAsset(sprite);
        // A texture of its own is found under the path too (a raw image shows textures).
        Add(entry.path, sprite, { texture });
        // A sprite in an atlas does not offer its texture under its own path, since that texture
        // is the whole atlas, which has its own path.
        if (entry.atlas < 0)
            Add(entry.path, texture);
    }
    return true;
}

// The animation resources in line order: each clip baked under its path's last part, each
// controller compiled over the clips before it (its states name them).
bool ContentResources::MakeAnimations(const ContentResourcesDescription& description, const std::string& sourceFolder, std::string* error)
{
    // Grows as the lines are read, so a controller sees the clips above it and none below: a clip
    // has to stand before the controller that plays it.
    std::vector<AnimationClip*> clips;
    for (const ContentResourcesDescription::Animation& animation : description.animations)
    {
        std::string text;
        if (!contenttext::ReadWholeFile(JoinPath(core::string(sourceFolder.c_str()), animation.source.c_str()).c_str(), text))
            return Fail(error, "cannot read " + animation.source + " for the animation " + animation.path);
        std::string why;
        if (!animation.controller)
        {
            ClipSource source;
            AnimationClip* clip = MakeObject<AnimationClip>();
            clip->SetName(LastPart(animation.path).c_str());
            // Handed over before the source is parsed, so that the destructor frees the clip if
            // parsing or baking fails. The controller below is treated the same way.
            AddAsset(clip);
            if (!ParseClipSource(text, source, &why) || !BakeClip(source, *clip, &why))
                return Fail(error, animation.source + ": " + why);
            clips.push_back(clip);
            Add(animation.path, clip);
            continue;
        }
        ControllerSource source;
        AnimatorController* controller = MakeObject<AnimatorController>();
        controller->SetName(LastPart(animation.path).c_str());
        AddAsset(controller);
        if (!ParseControllerSource(text, source, &why) || !CompileController(source, clips, *controller, &why))
            return Fail(error, animation.source + ": " + why);
        // Loading the controller brings the clips its states play.
        Add(animation.path, controller, std::vector<Object*>(clips.begin(), clips.end()));
    }
    return true;
}

// Meant to run once for an object, as it appends to the lists without clearing them. On failure
// the objects made so far stay in the lists for the destructor, but files already written to the
// data folder remain there.
bool ContentResources::Make(const ContentResourcesDescription& description, const std::string& sourceFolder, const std::string& dataFolder,
                            Shader* fontMaterialShader, std::string* error)
{
    // Without resources there is no manager either, and Write then finds no objects and writes no
    // file.
    if (description.Empty())
        return true;
    if (!description.artKit.empty() && !MakeArt(JoinPath(core::string(sourceFolder.c_str()), description.artKit.c_str()).c_str(), dataFolder, error))
        return false;
    for (const ContentResourcesDescription::StreamingAsset& asset : description.streamingAssets)
    {
        std::string bytes;
        if (!contenttext::ReadWholeFile(JoinPath(core::string(sourceFolder.c_str()), asset.source.c_str()).c_str(), bytes))
            return Fail(error, "cannot read " + asset.source + " for the streaming asset " + asset.path);
        // The asset's path is kept below Raw: "video/intro.mp4" lands in <data
        // folder>/Raw/video/intro.mp4, its folders made on the way. The error code of that step is
        // not looked at, because a missing folder shows as a failed write just below.
        const std::filesystem::path target = std::filesystem::path(dataFolder) / "Raw" / asset.path;
        std::error_code made;
        std::filesystem::create_directories(target.parent_path(), made);
        std::ofstream file(target, std::ios::binary);
        // The flush brings out errors of the buffered bytes while they can still be reported; the
        // stream's destructor would swallow them.
        if (!file.write(bytes.data(), std::streamsize(bytes.size())) || !file.flush())
            return Fail(error, "cannot write " + target.string());
    }
    // Text is stored byte for byte, without conversion. For the localisation table, the key check
    // is given the parent of the source folder: with "proj/Content" it gets "proj/". A failed
    // check stops the whole build of the resources.
    for (const ContentResourcesDescription::Text& text : description.texts)
    {
        std::string bytes;
        if (!contenttext::ReadWholeFile(JoinPath(core::string(sourceFolder.c_str()), text.source.c_str()).c_str(), bytes))
            return Fail(error, "cannot read " + text.source + " for the text asset " + text.path);
        // The game's localisation table must answer every key the game looks up: a key without
        // a row would reach the screen as the key itself.
        if (text.path == GameLiterals::Services::kTableResourceName &&
            !CheckContentTextKeys((std::filesystem::path(sourceFolder) / "..").lexically_normal().string(), bytes, error))
            return false;
        TextAsset* asset = MakeObject<TextAsset>();
        asset->SetName(LastPart(text.path).c_str());
        asset->SetText(core::string(bytes.data(), bytes.size()));
        AddAsset(asset);
        Add(text.path, asset);
    }
    for (const ContentResourcesDescription::Font& entry : description.fonts)
    {
        // A font line names no file: the weight picks one of the two built-in fonts. Both get the
        // same family name below, so regular and bold differ in their bytes.
        const char* file = entry.bold ? ORVEX_BUILTIN_BOLD_FONT_FILE : ORVEX_BUILTIN_FONT_FILE;
        std::string bytes;
        if (!contenttext::ReadWholeFile(file, bytes) || bytes.empty())
            return Fail(error, std::string("cannot read the font ") + file);
        const std::string name = LastPart(entry.path);
        // Left without InitTexture, unlike the pictures' textures: it has no size or pixels until
        // the font sets it up. The material and the font both point to this one object, so the
        // glyphs the font puts there are what the material draws.
        Texture2D* texture = MakeObject<Texture2D>();
        texture->SetName(name.c_str());
        Material* material = MakeObject<Material>();
        material->SetName((name + " Material").c_str());
        material->SetShader(fontMaterialShader);
        material->GetSavedProperties().m_TexEnvs[FastPropertyName::IndexOf("_MainTex")].m_Texture = PPtr<Texture>(texture);
        Font* font = MakeObject<Font>();
        font->SetName(name.c_str());
        font->SetFontSize(16);
        font->SetTexture(PPtr<Texture>(texture));
        font->SetDefaultMaterial(PPtr<Material>(material));
        FontCore& core = font->GetCore();
        core.m_ConvertCase = TextRendering::kDynamicFont;
        core.m_FontData.assign(bytes.begin(), bytes.end());
        core.m_FontNames.push_back(core::string("Liberation Sans"));
        // Nothing between the making of these three and this point can return, so none is left
        // without an owner. A new check that can fail belongs above them or after these calls.
        AddAsset(font);
        AddAsset(texture);
        AddAsset(material);
        // No dependencies listed: the font sets its glyph texture up as it wakes, and a material
        // woken before it would bind a texture that is not one yet.
        Add(entry.path, font);
    }
    // The sounds share one file, and entries[i] describes the part that belongs to sounds[i]. The
    // clips are given the bare file name rather than the data folder's path, which holds only on
    // the building machine.
    if (!description.sounds.empty())
    {
        std::vector<SoundResourceEntry> entries;
        if (!WriteSoundResource(description.sounds, JoinPath(core::string(dataFolder.c_str()), kSoundFileName).c_str(), &entries, error))
            return false;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            AudioClip* clip = MakeObject<AudioClip>();
            SetUpContentAudioClip(*clip, description.sounds[i], entries[i], kSoundFileName);
            AddAsset(clip);
            Add(description.sounds[i].resourcePath, clip);
        }
    }
    for (const ContentResourcesDescription::Prefab& prefab : description.prefabs)
    {
        // Made inactive, as the scenes' objects are, so that the behaviour is written, not woken.
        GameObject* go = CreateGameObjectWithHideFlags(LastPart(prefab.path).c_str(), false, 0, "Transform", nullptr);
        // Listed as soon as it exists, so that a failure further down still destroys it. The
        // transform and each component are objects of their own in the file and need their own
        // place in the list.
        m_GameObjects.push_back(go);
        m_Objects.push_back(go);
        m_Objects.push_back(go->FindTransform());
        if (prefab.audio)
        {
            AudioSource* source = static_cast<AudioSource*>(AddComponent(*go, AudioSource::GetTypeStatic()));
            if (source == nullptr)
                return Fail(error, "cannot add the audio source of " + prefab.path);
            source->m_PlayOnAwake = false;
            m_Objects.push_back(source);
        }
        if (!prefab.script.empty())
        {
            // The line's class name is split into assembly, namespace and name, and the class must
            // be found in the loaded assemblies; otherwise the build stops here instead of writing
            // a behaviour without a class.
            const ContentScriptClass resolved = ResolveContentScriptClass(prefab.script);
            ScriptClass* klass = FindScriptingClassInAssemblies(resolved.assembly.c_str(), resolved.nameSpace.c_str(), resolved.name.c_str());
            if (klass == nullptr)
                return Fail(error, "no script class " + prefab.script + " for the prefab " + prefab.path);
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(*go, MonoBehaviour::GetTypeStatic()));
            if (behaviour == nullptr)
                return Fail(error, "cannot add the behaviour of " + prefab.path);
            behaviour->SetScriptClass(klass);
            m_Objects.push_back(behaviour);
        }
        Add(prefab.path, go);
    }
    if (!MakeAnimations(description, sourceFolder, error))
        return false;
    m_Manager = MakeObject<ResourceManager>();
    // Paths are added in the order they were recorded, so where a sprite and its texture share
    // one, the sprite comes first.
    for (const auto& [path, object] : m_Paths)
        m_Manager->AddResource(path, PPtr<Object>(object));
    // Objects recorded without dependencies have no entry here: a controller with no clip above
    // it, for instance, is added by path alone.
    for (const auto& [object, dependencies] : m_Dependencies)
    {
        dynamic_array<PPtr<Object>> list(kMemTempAlloc);
        for (Object* dependency : dependencies)
            list.push_back(PPtr<Object>(dependency));
        m_Manager->SetDependencies(PPtr<Object>(object), list);
    }
    return true;
}

// Lets another file refer to these objects: the object at index 0 has id 1, the one at index 2 has
// id 3. Write numbers them by the same formula over the same list, so a change to one must be made
// in both, and Make has to be finished before either runs.
void ContentResources::MapInto(ObjectFileWriter& writer, int32_t externalIndex) const
{
    for (size_t i = 0; i < m_Objects.size(); ++i)
        writer.MapExternalObject(m_Objects[i]->GetInstanceID(), externalIndex, int64_t(i + 1));
}

// The callback tells the writer where the global assets live, so that references to them, such as
// a font material's shader, become references to the external file instead of to objects in this
// one. It runs after AddExternal, as the file it maps into has to be known first.
bool ContentResources::Write(const std::string& dataFolder, void (*mapGlobalAssets)(ObjectFileWriter&, void*), void* context, std::string* error) const
{
    if (m_Objects.empty())
        return true;
    ObjectFileWriter writer;
    writer.AddExternal("globalgamemanagers.assets");
    mapGlobalAssets(writer, context);
    for (size_t i = 0; i < m_Objects.size(); ++i)
        writer.AddObject(*m_Objects[i], int64_t(i + 1));
    // Only the stored flag, for the write: activating would wake the behaviours.
    for (GameObject* go : m_GameObjects)
        go->SetSelfActiveInternal(true);
    // The active flag has to be set across this write, so that the prefabs are stored as active
    // although they are inactive here. It is put back before the file is saved, so a failed save
    // leaves them as they were.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    for (GameObject* go : m_GameObjects)
        go->SetSelfActiveInternal(false);
    const core::string path = JoinPath(core::string(dataFolder.c_str()), kFileName);
    if (!WriteBytesToFile(bytes.data(), bytes.size(), path))
        return Fail(error, std::string("cannot write ") + path.c_str());
    return true;
}
