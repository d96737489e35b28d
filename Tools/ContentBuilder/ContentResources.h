// The player's resources, what script code loads by path (Resources.Load): the game's art kit
// (its atlases and textures with a sprite each, ContentArt.h), text assets (the localisation
// table), fonts (the built-in font's bold weight), sounds and prefabs (the sound controller's two
// players). They are written to "resources.assets" (the sounds' data to "resources.resource"), and
// the resource manager that maps each path to its object is written with the global managers.
// Main thread.
#pragma once

#include "Tools/ContentBuilder/ContentSounds.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Object;
class ObjectFileWriter;
class Shader;
class ResourceManager;
class GameObject;

// The resource lines of a content description:
//   kit source=<manifest>                       the art kit (Content/Art/Kit.txt)
//   textasset "<path>" source=<file>            a TextAsset of the file's text
//   font "<path>" weight=<regular|bold>         Liberation Sans (the built-in font's family) as a dynamic font
//   sound "<name>" ... resource=<path>          (ContentSounds.h) the clip under that path
//   prefab "<path>" audio=<on|off> script=<class>   a game object with an AudioSource and a behaviour
//   animclip "<path>" source=<file.clip>        an AnimationClip baked from the source (AnimationBaker.h), named
//                                               after the path's last part
//   streamingasset "<file>" source=<file>       the file copied as it is into the streaming-assets folder
//                                               (<data>/Raw/<file>): the pages the in-app web view opens
//   animcontroller "<path>" source=<file.controller>  an AnimatorController compiled from the source; its
//                                               states name the animclip lines' clips by that name
// A scene made in code loads its animation by the path, as it loads the kit's pictures; the
// content's "clip" and "controller" lines stay the scenes' own (no path reaches them).
struct ContentResourcesDescription
{
    std::string artKit;
    struct Text
    {
        std::string path, source;
    };
    std::vector<Text> texts;
    struct Font
    {
        std::string path;
        bool bold = false;
    };
    std::vector<Font> fonts;
    std::vector<SoundDescription> sounds;
    struct Prefab
    {
        std::string path;
        bool audio = false;
        std::string script;
    };
    std::vector<Prefab> prefabs;
    struct Animation
    {
        bool controller = false;
        std::string path, source;
    };
    std::vector<Animation> animations; // in line order; a controller's clips come before it
    struct StreamingAsset
    {
        std::string path, source;
    };
    std::vector<StreamingAsset> streamingAssets;

    bool Empty() const { return artKit.empty() && texts.empty() && fonts.empty() && sounds.empty() && prefabs.empty() && animations.empty() && streamingAssets.empty(); }
};

// Handles a line whose first word is kit, textasset, font or prefab: true when it was one of them
// (why set when it is malformed), false for any other line.
bool ParseContentResourceLine(const std::vector<std::string>& words, ContentResourcesDescription& out, std::string& why);
// The script classes the prefabs' behaviours need (their script assets are the global ones).
std::vector<std::string> ContentResourceScriptClasses(const ContentResourcesDescription& description);

// The resources of one build: made before the global managers are written (which map every
// object and hold the resource manager), written to the folder after. Owns what it makes.
class ContentResources
{
public:
    ContentResources() = default;
    ContentResources(const ContentResources&) = delete;
    ContentResources& operator=(const ContentResources&) = delete;
    ~ContentResources();

    // Makes every object; sourceFolder is where the description's files are, fontMaterialShader
    // the canvases' default shader the fonts' materials take. False with the reason.
    bool Make(const ContentResourcesDescription& description, const std::string& sourceFolder, const std::string& dataFolder,
              Shader* fontMaterialShader, std::string* error);
    // The resource manager of the paths (null when there are no resources).
    ResourceManager* Manager() const { return m_Manager; }
    // Maps every object of the file for a file that refers to it as its external externalIndex.
    void MapInto(ObjectFileWriter& writer, int32_t externalIndex) const;
    // Writes "resources.assets", which refers to "globalgamemanagers.assets" (its first external)
    // for the shaders and the script assets, mapped through mapGlobalAssets.
    bool Write(const std::string& dataFolder, void (*mapGlobalAssets)(ObjectFileWriter&, void*), void* context, std::string* error) const;

    static constexpr const char* kFileName = "resources.assets";
    static constexpr const char* kSoundFileName = "resources.resource";

private:
    // The art kit's resources, and its files written under the data folder.
    bool MakeArt(const std::string& manifest, const std::string& dataFolder, std::string* error);
    bool MakeAnimations(const ContentResourcesDescription& description, const std::string& sourceFolder, std::string* error);
    void Add(const std::string& path, Object* object, std::vector<Object*> dependencies = {});
    void AddAsset(Object* object);

    std::vector<Object*> m_Objects;                 // in local identifier order, from 1
    std::vector<Object*> m_Assets;                  // the objects that are no prefab's part
    std::vector<GameObject*> m_GameObjects;         // the prefabs' objects (destroyed with their components)
    std::vector<std::pair<std::string, Object*>> m_Paths;
    std::vector<std::pair<Object*, std::vector<Object*>>> m_Dependencies;
    ResourceManager* m_Manager = nullptr;
};
