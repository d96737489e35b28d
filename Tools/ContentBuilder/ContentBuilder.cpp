#include "Tools/ContentBuilder/ContentBuilder.h"

#include "artifacts/generated/common/runtime/EngineBindings.h"
#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Platform/iOS/PlayerEngineServices.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Settings/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Settings/Settings.h"
#include "Runtime/Transform/Transform.h"

#include <cstdlib>
#include <sstream>

namespace contentbuilder_detail
{
// Local identifiers in "globalgamemanagers.assets".
constexpr int64_t kPreloadDataLocal = 1;
constexpr int64_t kFirstScriptLocal = 2;

bool Fail(std::string* error, const std::string& why)
{
    if (error != nullptr)
        *error = why;
    return false;
}

// Splits a line into words; a word in double quotes may hold blanks.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& why)
{
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"')
        {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
            {
                why = "unterminated quoted name";
                return false;
            }
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        }
        else
        {
            const size_t end = line.find_first_of(" \t", i);
            word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        words.push_back(word);
    }
    return true;
}

bool ParseFloat(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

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

bool ParseProperty(SceneObjectDescription& object, const std::string& key, const std::string& value, std::string& why)
{
    const bool camera = object.kind == SceneObjectDescription::kCamera;
    if (camera && key == "clear" && ParseClearFlags(value, object.clearFlags))
        return true;
    if (camera && key == "background" && ParseColor(value, object.background))
        return true;
    if (camera && key == "depth" && ParseFloat(value, object.depth))
        return true;
    if (!camera && key == "class" && !value.empty())
    {
        object.scriptClass = value;
        return true;
    }
    why = "bad property \"" + key + "=" + value + "\"";
    return false;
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

bool WriteFile(ObjectFileWriter& writer, const std::string& folder, const char* name, std::string* error)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    const core::string path = JoinPath(core::string(folder.c_str()), name);
    if (!WriteBytesToFile(bytes.data(), bytes.size(), path))
        return Fail(error, std::string("cannot write ") + path.c_str());
    return true;
}
} // namespace contentbuilder_detail

using namespace contentbuilder_detail;

bool ParseContentDescription(const std::string& text, ContentDescription& out, std::string* error)
{
    out.objects.clear();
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
        SceneObjectDescription object;
        if (words[0] == "camera")
            object.kind = SceneObjectDescription::kCamera;
        else if (words[0] == "script")
            object.kind = SceneObjectDescription::kScript;
        else
            return Fail(error, where + "unknown kind \"" + words[0] + "\"");
        if (words.size() < 2 || words[1].empty())
            return Fail(error, where + "missing name");
        object.name = words[1];
        for (size_t i = 2; i < words.size(); ++i)
        {
            const size_t equals = words[i].find('=');
            if (equals == std::string::npos)
                return Fail(error, where + "expected key=value, got \"" + words[i] + "\"");
            if (!ParseProperty(object, words[i].substr(0, equals), words[i].substr(equals + 1), why))
                return Fail(error, where + why);
        }
        if (object.kind == SceneObjectDescription::kScript && object.scriptClass.empty())
            return Fail(error, where + "a script needs class=<name>");
        out.objects.push_back(object);
    }
    return true;
}

void StartContentBuilderEngine()
{
    InstallPlayerEngineServices();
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
    // The behaviours below are bound through the script manager, as at run time.
    Object* previousScripts = GetGameManager(kMonoManagerSlot);
    SetGameManager(kMonoManagerSlot, scripts);
    scripts->AwakeAfterLoad(0);
    for (MonoScript* script : scriptAssets)
        script->AwakeAfterLoad(0);

    // "globalgamemanagers": every manager at its slot + 1.
    BuildSettings* build = made.Asset<BuildSettings>();
    build->scenes.push_back(core::string("Assets/Scenes/Level0.orvex"));
    build->m_Version = core::string("5.6.6f2");
    build->m_GraphicsAPIs.push_back(11);
    build->m_GraphicsAPIs.push_back(8);
    build->isDebugBuild = false;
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
        { kGraphicsSettingsSlot, made.Asset<GraphicsSettings>() },
        { kTimeManagerSlot, made.Asset<TimeManager>() },
        { kDelayedCallManagerSlot, made.Asset<DelayedCallManager>() },
        { kBuildSettingsSlot, build },
        { kQualitySettingsSlot, made.Asset<QualitySettings>() },
        { kRuntimeInitializeOnLoadManagerSlot, made.Asset<RuntimeInitializeOnLoadManager>() },
    };
    bool ok = true;
    {
        ObjectFileWriter writer;
        writer.AddExternal("globalgamemanagers.assets");
        for (size_t i = 0; i < scriptAssets.size(); ++i)
            writer.MapExternalObject(scriptAssets[i]->GetInstanceID(), 1, kFirstScriptLocal + static_cast<int64_t>(i));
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
        ok = WriteFile(writer, folder, "globalgamemanagers.assets", error);
    }

    // "level0": each object a game object with its transform and one component.
    if (ok)
    {
        ObjectFileWriter writer;
        writer.AddExternal("globalgamemanagers.assets");
        for (size_t i = 0; i < scriptAssets.size(); ++i)
            writer.MapExternalObject(scriptAssets[i]->GetInstanceID(), 1, kFirstScriptLocal + static_cast<int64_t>(i));
        int64_t local = 1;
        for (const SceneObjectDescription& object : description.objects)
        {
            GameObject* go = CreateGameObject(object.name.c_str(), "Transform", nullptr);
            made.gameObjects.push_back(go);
            Component* component = nullptr;
            if (object.kind == SceneObjectDescription::kCamera)
            {
                Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
                camera->SetClearFlags(object.clearFlags);
                camera->SetBackgroundColor(object.background);
                camera->SetDepth(object.depth);
                component = camera;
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
                component = behaviour;
            }
            if (component == nullptr)
            {
                ok = Fail(error, "cannot add the component of " + object.name);
                break;
            }
            writer.AddObject(*go, local++);
            writer.AddObject(*go->FindTransform(), local++);
            writer.AddObject(*component, local++);
        }
        if (ok)
            ok = WriteFile(writer, folder, "level0", error);
    }

    // "sharedassets0.assets": the scene's shared assets (none yet besides its preload data).
    if (ok)
    {
        PreloadData* shared = made.Asset<PreloadData>();
        ObjectFileWriter writer;
        writer.AddObject(*shared, kPreloadDataLocal);
        ok = WriteFile(writer, folder, "sharedassets0.assets", error);
    }

    SetGameManager(kMonoManagerSlot, previousScripts);
    return ok;
}
