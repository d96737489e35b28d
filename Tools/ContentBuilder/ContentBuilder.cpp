/*
 * Turns a text description of scenes into the data files a player loads. ParseContentDescription
 * reads the text one line at a time into a ContentDescription, and BuildPlayerData makes the
 * described things as live engine objects and hands them to one ObjectFileWriter per file.
 * References between files are pairs of a file number and a local identifier, and the identifiers
 * are computed from how many objects lie before, so the code that maps an object and the code that
 * writes it must count alike. BuildObjects owns what a build makes, and the script manager and
 * delayed call manager slots of the engine are replaced during the build and put back at its end.
 */
#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Tools/ContentBuilder/AnimationBaker.h"
#include "Tools/ContentBuilder/ContentCanvasGraphics.h"
#include "Tools/ContentBuilder/ContentText.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Bindings/EngineBindings.h"
#include "ScriptApi/ScriptApi.h"
#include "UI/EventSystem/UIClassRegistration.h"
#include "UI/UI.h"
#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Connect/OnlineServices.h"
#include "Runtime/Connect/OrvexAdsManager.h"
#include "Runtime/Connect/OrvexAnalytics.h"
#include "Runtime/Connect/OrvexConnectSettings.h"
#include "Runtime/Connect/PerformanceReporting.h"
#include "Runtime/WebRequest/CrashReportManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/Version.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptHost.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/Testing/NavMeshTileWriter.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics3D/HingeJoint.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/PlatformLayer/iOS/PlayerEngineServices.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticles.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Settings/ResourceManager.h"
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
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/Video/VideoClip.h"
#include "Runtime/Video/VideoManager.h"
#include "Runtime/Video/VideoPlayer.h"
#include "Tools/ContentBuilder/ContentGI.h"
#include "Tools/ContentBuilder/ContentMeshes.h"
#include "Tools/ContentBuilder/ContentProcedural.h"
#include "Tools/ContentBuilder/ContentTerrain.h"
#include "Tools/ContentBuilder/ContentDeferredShaders.h"
#include "Tools/ContentBuilder/ContentGUISkin.h"
#include "Tools/ContentBuilder/ContentShaders.h"
#include "Tools/ContentBuilder/ContentTextures.h"
#include "Tools/ContentBuilder/ContentVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace contentbuilder_detail
{
// Local identifiers in "globalgamemanagers.assets".
constexpr int64_t kPreloadDataLocal = 1;
// The scripts follow the preload data, and the shaders follow the last script. With three script
// assets the scripts take 2, 3 and 4 and the first shader 5. The same sums are made wherever
// another file maps a script or a shader, so the order in the file cannot change in one place
// alone.
constexpr int64_t kFirstScriptLocal = 2;
// The error shader's local identifier in the engine's resource file.
constexpr int64_t kErrorShaderLocal = 17;
constexpr int64_t kClearShaderLocal = 68; // "Internal-Clear.shader" of the built-in resources
constexpr int64_t kSoftCookieLocal = 10001; // "Soft.psd", the default spot cookie
// The built-in font "Arial.ttf" and its glyph texture in the engine's resource file.
constexpr int64_t kBuiltinFontLocal = 10102;
constexpr int64_t kBuiltinFontTextureLocal = 10103;
constexpr int64_t kBuiltinFontMaterialLocal = 10104; // "Font Material": its glyph texture as the main texture

using contenttext::Fail;
using contenttext::ParseFloat;
using contenttext::ParseInt;
using contenttext::SplitWords;

// The built-in mesh a coloured box3d object is drawn with, scaled to the box's size.
constexpr const char* kDrawnBoxMesh = "Cube.fbx";
// The scene's path in the build settings; its GI data lie in the GI folder beside it.
constexpr const char* kContentScenePath = "Assets/Scenes/Level0.orvex";
// The first scene's path, or a further scene's by its name.
std::string ContentScenePath(const ContentDescription& description, int32_t scene)
{
    // Scene 0 is not in sceneNames: its own name is kept apart in firstSceneName, and stays empty
    // when the text has objects before its first scene line or no scene line at all. The fixed
    // path then stands in for it.
    if (scene == 0)
        return description.firstSceneName.empty() ? std::string(kContentScenePath) : "Assets/Scenes/" + description.firstSceneName + ".orvex";
    // sceneNames holds the further scenes only, hence the minus one: scene 1 is sceneNames[0], so
    // a list of "Cave" gives "Assets/Scenes/Cave.orvex" for scene 1. The caller keeps the number
    // between 0 and sceneNames.size().
    return "Assets/Scenes/" + description.sceneNames[size_t(scene - 1)] + ".orvex";
}

// Where the description's files are: its own folder, or the project's Content folder.
std::string ContentSourceFolder(const ContentDescription& description)
{
    // An empty sourceFolder selects the folder of the project's own description file, whose last
    // path component is cut off. The sources named by sprite and animation lines are joined to
    // what this returns, so they are relative to the description and not to the working folder.
    return description.sourceFolder.empty() ? std::string(DeleteLastPathComponent(core::string(ORVEX_CONTENT_DESCRIPTION)).c_str()) : description.sourceFolder;
}

// Takes exactly four numbers, red, green, blue and alpha, separated by commas. The colour is
// assigned only after the fourth has parsed, so a text that fails leaves the caller's value as it
// was.
bool ParseColor(const std::string& text, ColorRGBA& out)
{
    float values[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i)
    {
        const size_t comma = text.find(',', start);
        const bool last = i == 3;
        // A comma must follow each of the first three numbers and none may follow the fourth.
        // "1,0,0" fails at i = 2, where the comma is lacking, and "1,0,0,1,5" fails at i = 3,
        // where there is one too many.
        if (last != (comma == std::string::npos))
            return false;
        const std::string part = text.substr(start, last ? std::string::npos : comma - start);
        if (!ParseFloat(part, values[i]))
            return false;
        // After the fourth number comma is npos and this sum wraps round to 0, but the loop ends
        // there and start is not read again.
        start = comma + 1;
    }
    out = ColorRGBA(values[0], values[1], values[2], values[3]);
    return true;
}

// Compares the whole word, case included, so "Solid" is not a match for "solid". On no match out
// keeps its value, and the caller goes on to report the property as bad.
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
    // The numbers are gathered here first and handed over at the end, so that a text with a bad
    // number or a wrong count leaves the caller's array or list as it was.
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
    // The list pointer, not the count, selects this form. It asks for at least four numbers and an
    // even number of them, which for x,y pairs means two points or more: "0,0,5,0" passes, while
    // "0,0" and "0,0,5" do not.
    if (list != nullptr)
    {
        if (values.size() < 4 || values.size() % 2 != 0)
            return false;
        *list = values;
        return true;
    }
    // Here the count must match exactly, so out needs room for count floats and is never written
    // past its end by a longer text.
    if (values.size() != count)
        return false;
    std::copy(values.begin(), values.end(), out);
    return true;
}

// "dynamic", "kinematic" or "static" as the 2D body type.
bool ParseBodyType2D(const std::string& value, int32_t& type)
{
    // The position in this list is the stored number: dynamic is 0, kinematic 1, static 2.
    // BuildPlayerData casts it straight to RigidbodyType2D, so the order of the words has to stay
    // that of the enumeration.
    static const char* const kTypes[] = { "dynamic", "kinematic", "static" };
    for (int32_t i = 0; i < 3; ++i)
        if (value == kTypes[i])
        {
            type = i;
            return true;
        }
    return false;
}

// Handles the words of body2d and edge2d lines. A false result is not yet an error: ParseProperty
// goes on to its general checks and only reports the word when none of them takes it either.
bool ParsePhysics2DProperty(SceneObjectDescription& object, const std::string& key, const std::string& value)
{
    if (key == "position")
        return ParseFloats(value, object.position, 3);
    if (object.kind == SceneObjectDescription::kBody2D && key == "type")
        return ParseBodyType2D(value, object.bodyType);
    // Both sides must be above zero. The numbers are stored before they are tested, which does no
    // harm because a false result ends in a failed line, and the object of a failed line is not
    // kept.
    if (object.kind == SceneObjectDescription::kBody2D && key == "box")
        return ParseFloats(value, object.size, 2) && object.size[0] > 0.0f && object.size[1] > 0.0f;
    if (object.kind == SceneObjectDescription::kEdge2D && key == "points")
        return ParseFloats(value, nullptr, 0, &object.points);
    return false;
}

// Reads the words of a box3d line. Conditions that involve two words, such as a joint needing a
// body, are not tested here, because the words may come in any order; ParseContentDescription
// tests them once the whole line is read.
bool ParseBox3DProperty(SceneObjectDescription& object, const std::string& key, const std::string& value)
{
    if (key == "position")
        return ParseFloats(value, object.position, 3);
    // All three sides must be above zero, since the size ends up as the collider's size on an
    // undrawn box and as the transform's scale on a coloured one.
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
        // Setting the mesh name is what makes the box a drawn one. BuildPlayerData makes a
        // material for an object with a mesh name, and later gives the box its mesh components by
        // the same test, so the two stay in step through this one field.
        object.meshName = kDrawnBoxMesh;
        return true;
    }
    return false;
}

// A particle system's start values and burst.
bool ParseParticleProperty(SceneObjectDescription& object, const std::string& key, const std::string& value)
{
    // The lifetime has to be above zero, while the size below may be zero and the speed may be
    // negative, as it is only asked to be a number.
    if (key == "lifetime")
        return ParseFloat(value, object.particleLifetime) && object.particleLifetime > 0.0f;
    if (key == "speed")
        return ParseFloat(value, object.particleSpeed);
    if (key == "size")
        return ParseFloat(value, object.particleSize) && object.particleSize >= 0.0f;
    if (key == "colour")
        return ParseColor(value, object.particleColour);
    // Zero is accepted and still counts as a burst: BuildPlayerData tests for >= 0, and then
    // switches the steady emission off. burst=0 therefore gives a system that emits nothing, which
    // is not the same as a line without the word.
    if (key == "burst")
        return ParseInt(value, object.particleBurst) && object.particleBurst >= 0;
    // The assignment inside the return is meant: the flag becomes true exactly when the colour
    // parsed, and the same value tells the caller whether the word was taken. The velocity and
    // render words below work the same way.
    if (key == "trail")
        return (object.particleTrail = ParseColor(value, object.particleTrailColour));
    if (key == "velocity")
        return (object.particleVelocity = ParseFloats(value, object.particleVelocityValue, 3));
    // "none" is the one value this word has. Anything else falls to the false at the end and is
    // reported as a bad property, rather than being taken for the usual rendering.
    if (key == "render" && value == "none")
        return (object.particleRenderNone = true);
    return false;
}

// Reads the words of a sprite line. Whether a source was given at all is tested after the line is
// complete, so this only refuses an empty one.
bool ParseSpriteProperty(SceneObjectDescription& object, const std::string& key, const std::string& value)
{
    if (key == "source" && !value.empty())
    {
        object.spriteSource = value;
        return true;
    }
    // The pixels per unit must be above zero, because a sprite's size in the scene is its size in
    // pixels divided by this number. A texture 64 pixels wide at ppu=32 is 2 units wide.
    if (key == "ppu")
        return ParseFloat(value, object.pixelsPerUnit) && object.pixelsPerUnit > 0.0f;
    if (key == "mesh" && (value == "quad" || value == "tight"))
    {
        object.tightMesh = value == "tight";
        return true;
    }
    // ParseBodyType2D runs first, so spriteBody is set only with a known body type. The flag, not
    // the type, is what later adds the Rigidbody2D and the collider, since type 0 is a real choice
    // (dynamic).
    if (key == "body" && ParseBodyType2D(value, object.bodyType))
    {
        object.spriteBody = true;
        return true;
    }
    // Four widths, none below zero; zero on every side is a plain sprite without a border. They
    // are passed to Sprite::Initialize in the order in which they are written.
    if (key == "border")
        return ParseFloats(value, object.border, 4) && object.border[0] >= 0 && object.border[1] >= 0 && object.border[2] >= 0 && object.border[3] >= 0;
    return false;
}

// The built-in tags by name; a scene of the content has no tags of its own.
bool ParseTag(const std::string& text, uint32_t& out)
{
    // The names must match in full, case included. An unknown name leaves the tag alone and
    // returns false, so the caller can treat the word as one it does not know.
    static const struct
    {
        const char* name;
        uint32_t tag;
    } kTags[] = { { "Untagged", kUntaggedTag },   { "Respawn", kRespawnTag }, { "Finish", kFinishTag },
                  { "EditorOnly", kEditorOnlyTag }, { "MainCamera", kMainCameraTag }, { "Player", kPlayerTag },
                  { "GameController", kGameControllerTag } };
    for (const auto& entry : kTags)
        if (text == entry.name)
        {
            out = entry.tag;
            return true;
        }
    return false;
}

// Reads the words that belong to lights only; position and tag are taken by ParseProperty itself.
// A word that is not taken here falls through to those general checks.
bool ParseLightProperty(SceneObjectDescription& object, const std::string& key, const std::string& value)
{
    // In both lists the position is the number stored in the light: spot 0, directional 1, point
    // 2, and for the shadows none 0, hard 1, soft 2. The loop below walks both lists at once,
    // which works because each has three entries.
    static const char* const kTypes[] = { "spot", "directional", "point" };
    static const char* const kShadows[] = { "none", "hard", "soft" };
    for (int32_t i = 0; i < 3; ++i)
    {
        if (key == "type" && value == kTypes[i])
        {
            object.lightType = i;
            return true;
        }
        if (key == "shadows" && value == kShadows[i])
        {
            object.shadowType = i;
            return true;
        }
    }
    if (key == "colour")
        return ParseColor(value, object.colour);
    if (key == "intensity")
        return ParseFloat(value, object.intensity) && object.intensity >= 0.0f;
    if (key == "range")
        return ParseFloat(value, object.range) && object.range > 0.0f;
    if (key == "strength")
        return ParseFloat(value, object.shadowStrength) && object.shadowStrength >= 0.0f && object.shadowStrength <= 1.0f;
    if (key == "rotation")
        return ParseFloats(value, object.rotation, 3);
    // The text is compared before it is parsed, so 3 or 8 cascades are refused. Zero cannot be
    // written either; BuildPlayerData reads a zero as a light that names no count and then leaves
    // the quality levels alone.
    if (key == "cascades")
        return (value == "1" || value == "2" || value == "4") && ParseInt(value, object.shadowCascades);
    if (key == "bounce")
        return ParseFloat(value, object.bounceIntensity) && object.bounceIntensity >= 0.0f;
    // Above zero only, because BuildPlayerData treats a distance of 0 as not given and keeps the
    // quality levels' own distance.
    if (key == "distance")
        return ParseFloat(value, object.shadowDistance) && object.shadowDistance > 0.0f;
    if (key == "resolution")
        return ParseInt(value, object.shadowResolution) && object.shadowResolution > 0;
    return false;
}

// Sets the number fields a script line names on its behaviour's instance: each must be a
// serialized single or int32 field of the class (an int32 takes whole numbers only), so that a
// misspelt name or a value the field cannot hold fails the build instead of being dropped.
bool SetScriptNumberFields(MonoBehaviour& behaviour, ScriptClass* klass, const SceneObjectDescription& object, std::string* error)
{
    // The values are copied straight into the script object's memory, so the behaviour must have
    // got its script class before this is called. With no instance the first field fails the
    // build, and a line without number fields returns true without touching it.
    ScriptObject* instance = behaviour.GetInstance();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    for (const auto& [name, value] : object.scriptFields)
    {
        ScriptField* field = ScriptClassGetField(klass, name.c_str());
        // A static field has no place in an instance, and a field marked as not serialized would
        // not reach the written file. Either would take the value and lose it, so both count as a
        // missing field.
        const bool serialized = field != nullptr && (field->flags & (kScriptFieldStatic | kScriptFieldNotSerialized)) == 0;
        if (instance == nullptr || !serialized || (field->type.klass != c.single && field->type.klass != c.int32))
            return Fail(error, object.name + ": " + object.scriptClass + " has no number field \"" + name + "\"");
        // The field's offset is counted from the start of the script object itself, so the sum is
        // the address of the value. The type test above has made sure that four bytes of a single
        // or an int32 lie there.
        char* at = reinterpret_cast<char*>(instance) + field->offset;
        if (field->type.klass == c.single)
        {
            std::memcpy(at, &value, sizeof(float));
            continue;
        }
        // A value with a fraction is refused rather than cut off: 2.5 for an int32 field fails the
        // build, while 3 is stored as the integer 3.
        if (value != std::floor(value) || std::fabs(value) > 2147483647.0f)
            return Fail(error, object.name + ": the field \"" + name + "\" of " + object.scriptClass + " takes a whole number");
        const int32_t whole = static_cast<int32_t>(value);
        std::memcpy(at, &whole, sizeof(whole));
    }
    // Fields are set in the order of the line, so when a line names one twice the later value
    // stays.
    return true;
}

// Gathers the kinds that live on a canvas. The parser uses it to ask for a parent line, and
// BuildPlayerData to give the object a RectTransform in place of a Transform, so a new canvas kind
// has to be known here for both.
bool IsCanvasKind(SceneObjectDescription::Kind kind)
{
    return kind == SceneObjectDescription::kCanvas || kind == SceneObjectDescription::kCanvasGroup || kind == SceneObjectDescription::kCanvasQuad ||
           kind == SceneObjectDescription::kCanvasGlyph || IsContentCanvasGraphicKind(kind);
}

// Settles a canvas line's word completely: unlike the other kinds, a false result here is reported
// at once by ParseProperty, without trying the general words. That is why position is not a word
// of these lines, though tag is, as it is tested before.
bool ParseCanvasProperty(SceneObjectDescription& object, const std::string& key, const std::string& value)
{
    // The kinds that show something and so have a rectangle of their own. A canvas and a canvas
    // group are left out, and a rect word on their lines is refused.
    const bool painted = object.kind == SceneObjectDescription::kCanvasQuad || object.kind == SceneObjectDescription::kCanvasGlyph ||
                         IsContentCanvasGraphicKind(object.kind);
    if (ParseContentCanvasGraphicProperty(object, key, value, &ParseColor))
        return true;
    // The stored order is 16 bits wide.
    if (object.kind == SceneObjectDescription::kCanvas && key == "order")
        return ParseInt(value, object.canvasSortingOrder) && object.canvasSortingOrder >= -32768 && object.canvasSortingOrder <= 32767;
    // Only overlays: nothing in the content's scene asks for a camera or world canvas yet.
    if (object.kind == SceneObjectDescription::kCanvas)
        return key == "mode" && value == "overlay";
    // A canvas line has returned by now, so it cannot name a parent and stays at the root of its
    // scene. The name is only stored here; ParseContentDescription checks that a fitting line
    // stands above once all words are read.
    if (key == "parent" && !value.empty())
    {
        object.parent = value;
        return true;
    }
    // The group's alpha is a factor from 0 to 1, both ends included.
    if (object.kind == SceneObjectDescription::kCanvasGroup && key == "alpha")
        return ParseFloat(value, object.groupAlpha) && object.groupAlpha >= 0.0f && object.groupAlpha <= 1.0f;
    // x, y, width and height, with the last two above zero. That lets ParseContentDescription
    // recognise a line without the word by a width that is still not above zero.
    if (painted && key == "rect")
        return ParseFloats(value, object.canvasRect, 4) && object.canvasRect[2] > 0.0f && object.canvasRect[3] > 0.0f;
    // A layout only arranges its children and draws nothing itself, so a colour on its line is
    // refused instead of being dropped without notice.
    if (painted && key == "colour" && object.kind != SceneObjectDescription::kCanvasLayout)
        return ParseColor(value, object.colour);
    // One printable ASCII character: its UTF-16 unit is its byte.
    if (object.kind == SceneObjectDescription::kCanvasGlyph && key == "text" && value.size() == 1 && value[0] > ' ' && value[0] < 127)
    {
        // The condition above limits the character to codes 33 to 126, so a space is refused along
        // with control characters and anything outside ASCII. A zero here therefore means that the
        // line gave no character.
        object.glyphCharacter = value[0];
        return true;
    }
    if (object.kind == SceneObjectDescription::kCanvasGlyph && key == "size")
    {
        // Read as a float so that "12.5" can be told from a whole number and refused. Sizes from 1
        // to 500 pass, which leaves 0 free to mean that the line gave no size.
        float size = 0.0f;
        if (!ParseFloat(value, size) || size < 1.0f || size > 500.0f || size != std::floor(size))
            return false;
        object.glyphSize = static_cast<int32_t>(size);
        return true;
    }
    return false;
}

// Takes one key=value word for an object whose kind is already set. The checks run from top to
// bottom and the first that takes the word wins; procedural and canvas lines end in their own
// branch, and the other kinds go on to the shared words and then to the error at the bottom. The
// reason is filled in only on failure.
bool ParseProperty(SceneObjectDescription& object, const std::string& key, const std::string& value, std::string& why)
{
    // Tried before any kind, so that every object line can carry a tag, the procedural and canvas
    // ones included. An unknown tag name is not refused on the spot but goes on to the checks
    // below.
    if (key == "tag" && ParseTag(value, object.tag))
        return true;
    if (object.kind == SceneObjectDescription::kProcedural)
    {
        if (ParseContentProceduralProperty(object, key, value))
            return true;
        why = "bad property \"" + key + "=" + value + "\"";
        return false;
    }
    if (object.kind == SceneObjectDescription::kLight && ParseLightProperty(object, key, value))
        return true;
    if (IsCanvasKind(object.kind))
    {
        if (ParseCanvasProperty(object, key, value))
            return true;
        why = "bad property \"" + key + "=" + value + "\"";
        return false;
    }
    if (object.kind == SceneObjectDescription::kBox3D && ParseBox3DProperty(object, key, value))
        return true;
    if ((object.kind == SceneObjectDescription::kBody2D || object.kind == SceneObjectDescription::kEdge2D) &&
        ParsePhysics2DProperty(object, key, value))
        return true;
    // Reached by the kinds that have not settled the word above. It sets the position in the
    // scene, as three numbers.
    if (key == "position" && ParseFloats(value, object.position, 3))
        return true;
    // Only a legacyanimation line has a legacyClip at this point, as ParseContentDescription puts
    // a placeholder there before the words are read. On an ordinary mesh line the field is empty,
    // so clip= is refused there.
    if (!object.legacyClip.empty() && key == "clip" && !value.empty())
    {
        object.legacyClip = value;
        return true;
    }
    if (object.kind == SceneObjectDescription::kMesh && key == "source" && !value.empty())
    {
        object.meshName = value;
        return true;
    }
    // "standard" selects the lit shader for the material and, when the scene is built, also turns
    // the renderer's light probes off. "unlit" sets the flag back, so the later of two such words
    // counts.
    if (object.kind == SceneObjectDescription::kMesh && key == "shader" && (value == "standard" || value == "unlit"))
    {
        object.litMaterial = value == "standard";
        return true;
    }
    if (object.kind == SceneObjectDescription::kMesh && key == "scale" && ParseFloats(value, object.scale, 3))
        return true;
    if (object.kind == SceneObjectDescription::kMesh && key == "rotation" && ParseFloats(value, object.rotation, 3))
        return true;
    if (object.kind == SceneObjectDescription::kAmbient && key == "colour" && ParseColor(value, object.colour))
        return true;
    if (object.kind == SceneObjectDescription::kAmbient && key == "sky" && ParseColor(value, object.skyColour))
        return true;
    // The flag tells a line with a sky material from one without, as a colour alone could not:
    // black is a proper sky colour.
    if (object.kind == SceneObjectDescription::kAmbient && key == "skybox" && ParseColor(value, object.skyboxColour))
        return object.hasSkybox = true;
    if (object.kind == SceneObjectDescription::kGIQuad && key == "size" && ParseFloats(value, object.giQuadSize, 2) && object.giQuadSize[0] > 0.0f &&
        object.giQuadSize[1] > 0.0f)
        return true;
    // A video quad: its side (the built-in quad scaled) and its clip's colour.
    if (object.kind == SceneObjectDescription::kVideo && key == "size" && ParseFloat(value, object.scale[0]) && object.scale[0] > 0.0f)
        return (object.scale[1] = object.scale[0]), true;
    if (object.kind == SceneObjectDescription::kTerrain && key == "size" && ParseFloats(value, object.terrainSize, 3) && object.terrainSize[0] > 0.0f &&
        object.terrainSize[1] > 0.0f && object.terrainSize[2] > 0.0f)
        return true;
    if (object.kind == SceneObjectDescription::kTerrain && key == "colour" && ParseColor(value, object.colour))
        return true;
    if (object.kind == SceneObjectDescription::kTerrain && ParseContentTerrainProperty(object.terrainDetails, key, value))
        return true;
    // The kinds whose colour word is nothing more than the object's one colour. Lights, boxes,
    // terrains and canvas kinds have taken theirs further up, with checks or effects of their own.
    const bool drawnFlat = object.kind == SceneObjectDescription::kMesh || object.kind == SceneObjectDescription::kLine ||
                           object.kind == SceneObjectDescription::kTrail || object.kind == SceneObjectDescription::kFlare ||
                           object.kind == SceneObjectDescription::kHalo || object.kind == SceneObjectDescription::kGIQuad ||
                           object.kind == SceneObjectDescription::kVideo;
    if (drawnFlat && key == "colour" && ParseColor(value, object.colour))
        return true;
    if (object.kind == SceneObjectDescription::kLine && key == "points")
        return ParseFloats(value, nullptr, 0, &object.linePoints) && object.linePoints.size() % 3 == 0;
    // Lines and trails share the width, which becomes the width multiplier of their renderer. The
    // time below is a trail's alone.
    const bool ribbon = object.kind == SceneObjectDescription::kLine || object.kind == SceneObjectDescription::kTrail;
    if (ribbon && key == "width" && ParseFloat(value, object.lineWidth))
        return true;
    if (object.kind == SceneObjectDescription::kTrail && key == "time" && ParseFloat(value, object.trailTime) && object.trailTime > 0.0f)
        return true;
    if (object.kind == SceneObjectDescription::kFlare && key == "size" && ParseFloat(value, object.flareSize) && object.flareSize > 0.0f)
        return true;
    if (object.kind == SceneObjectDescription::kHalo && key == "size" && ParseFloat(value, object.haloSize) && object.haloSize > 0.0f)
        return true;
    if (object.kind == SceneObjectDescription::kParticles && key == "duration" && ParseFloat(value, object.particleDuration) &&
        object.particleDuration > 0.0f)
        return true;
    if (object.kind == SceneObjectDescription::kParticles && key == "looping" && (value == "on" || value == "off"))
    {
        object.particleLooping = value == "on";
        return true;
    }
    if (object.kind == SceneObjectDescription::kParticles && ParseParticleProperty(object, key, value))
        return true;
    // Returns at once, so a size below zero is refused here without reaching the particle words of
    // the newer system, which this kind does not accept.
    if (object.kind == SceneObjectDescription::kLegacyParticles && key == "size")
        return ParseFloat(value, object.particleSize) && object.particleSize >= 0.0f;
    if (object.kind == SceneObjectDescription::kSprite && ParseSpriteProperty(object, key, value))
        return true;
    const bool camera = object.kind == SceneObjectDescription::kCamera;
    if (camera && key == "flares" && (value == "on" || value == "off"))
    {
        object.flareLayer = value == "on";
        return true;
    }
    if (camera && key == "hdr" && (value == "on" || value == "off"))
    {
        object.cameraHDR = value == "on";
        return true;
    }
    if (camera && key == "msaa" && (value == "on" || value == "off"))
    {
        object.cameraMSAA = value == "on";
        return true;
    }
    // The size also works as the switch: BuildPlayerData makes the camera orthographic when it is
    // above zero, and leaves it in perspective otherwise. A zero or negative size is therefore
    // refused.
    if (camera && key == "ortho" && ParseFloat(value, object.cameraOrthographicSize) && object.cameraOrthographicSize > 0.0f)
        return true;
    if (camera && key == "clear" && ParseClearFlags(value, object.clearFlags))
        return true;
    if (camera && key == "background" && ParseColor(value, object.background))
        return true;
    if (camera && key == "depth" && ParseFloat(value, object.depth))
        return true;
    // Stands before the number fields, so a class name is never taken for a field's value, even
    // one made of digits.
    if (object.kind == SceneObjectDescription::kScript && key == "class" && !value.empty())
    {
        object.scriptClass = value;
        return true;
    }
    // Any other word of a script line sets a number field of its class (checked when the scene
    // is built, where the class is known).
    float number = 0.0f;
    // Infinity and NaN are kept out here, because SetScriptNumberFields compares the value with
    // its floor and converts it to an integer. The same key may be given twice; both entries are
    // kept in order and the later one stays.
    if (object.kind == SceneObjectDescription::kScript && !key.empty() && ParseFloat(value, number) && std::isfinite(number))
    {
        object.scriptFields.emplace_back(key, number);
        return true;
    }
    // Everything that no branch has taken ends here, a misspelt key as well as a known key with a
    // value outside its range, so both read the same in the message.
    why = "bad property \"" + key + "=" + value + "\"";
    return false;
}

// The key=value words after a line's kind and name, each handed to `parse`.
template<class Parse>
bool ParseProperties(const std::vector<std::string>& words, Parse parse, std::string& why)
{
    // Word 0 is the kind and word 1 the name, so the properties start at 2. A line that ends after
    // its name has no properties and passes.
    for (size_t i = 2; i < words.size(); ++i)
    {
        // The split is at the first equals sign, so a value may hold more of them: "config=a=b"
        // gives the key "config" and the value "a=b".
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

// Produces an engine object with its default values set, as a freshly produced one has not been
// reset yet. Nobody owns the result until the caller stores it, which BuildObjects::Asset does at
// once.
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
    // Everything that Asset makes, along with objects made by helpers and added by hand. An object
    // may be added once only, since the destructor frees each entry.
    std::vector<Object*> assets;
    // One per description object, in the same order over all scenes. BuildPlayerData relies on
    // that when it finds a canvas object's parent by its index, so nothing else may be put in this
    // list.
    std::vector<GameObject*> gameObjects;
    // Game objects stored as assets (the terrains' tree prefabs), destroyed with their components.
    std::vector<GameObject*> prefabs;

    // Runs on each way out of BuildPlayerData, early returns included. The game objects go before
    // the prefabs and the assets, because their components refer to materials, meshes and clips,
    // and within each list the last made goes first.
    ~BuildObjects()
    {
        DestroyGameObjects();
        for (auto it = prefabs.rbegin(); it != prefabs.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        for (auto it = assets.rbegin(); it != assets.rend(); ++it)
            Object::DestroyAndFree(*it);
    }
    // Children come after their parents, and go with them: the last made go first.
    void DestroyGameObjects()
    {
        for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        // Leaves the list empty, so that the destructor's own call finds nothing to destroy after
        // BuildPlayerData has called this itself.
        gameObjects.clear();
    }
    // Makes an object with its defaults and keeps it for the destructor. The caller gets a pointer
    // to use and must not free it; it stays good until this BuildObjects goes.
    template<class T>
    T* Asset()
    {
        T* object = Make<T>();
        assets.push_back(object);
        return object;
    }
};

// Navigation data over fixture tiles: grid tiles of 2 x 2 quads of the tile writer in a row along
// x, 10 units each, for an agent of radius 0.5, height 2 and climb 0.4.
NavMeshData* MakeFixtureNavMeshData(BuildObjects& made, int tiles)
{
    // Registered with made, so the caller does not free the data. It is written to the shared
    // assets only when the description asks for at least one fixture tile.
    NavMeshData* data = made.Asset<NavMeshData>();
    data->SetName("Fixture NavMesh");
    NavMeshBuildSettings& settings = data->m_NavMeshBuildSettings;
    settings.agentRadius = 0.5f;
    settings.agentHeight = 2.0f;
    settings.agentClimb = 0.4f;
    // The cell size times the tile size is the width of one tile: 0.2 * 50 = 10, the same 10 units
    // that MakeGridTile is given below. Changing one of the three numbers means changing the
    // others with it.
    settings.cellSize = 0.2f;
    settings.tileSize = 50;
    for (int i = 0; i < tiles; ++i)
    {
        const std::vector<unsigned char> blob = navtest::WriteTile(navtest::MakeGridTile(i, 0, 10.0f, 2, 0.0f, false));
        // push_back returns the new tile, whose mesh data take a copy of the blob. With two tiles
        // the first lies at grid position 0 and the second at 1, next to it along x.
        data->m_NavMeshTiles.push_back().m_MeshData.assign(blob.begin(), blob.end());
    }
    return data;
}

// The graphics settings of the content: every built-in feature on (its shader comes with the
// feature), the mapped shaders always included, and per tier the forward path, with HDR, shadow
// cascades and a larger GI share on the two upper tiers.
void FillGraphicsSettings(GraphicsSettings& settings, const std::vector<Shader*>& shaders)
{
    // Sets the mode for every kind first; the shader that goes with a kind is filled in below, for
    // those kinds that have one among the mapped shaders.
    for (int32_t kind = 0; kind < GraphicsSettings::kBuiltinShaderKinds; ++kind)
        settings.GetBuiltinShaderSettingsForWrite(kind).m_Mode = 1;
    // shaders[i] was made from sources[i], so a shader is recognised by the name at its index. A
    // shader list in any other order would put the wrong shader on a feature without any error.
    const std::vector<ContentShaderSource>& sources = GetContentMappedShaderSources();
    for (size_t i = 0; i < shaders.size(); ++i)
    {
        settings.GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shaders[i]));
        // The built-in kinds' shaders (the deferred paths' serve cameras set to those paths; the
        // content's cameras render forward).
        const std::pair<const char*, int32_t> builtinKinds[] = { { kContentDepthNormalsShaderName, kBuiltinShaderDepthNormals },
                                                                 { kContentHaloShaderName, kBuiltinShaderLightHalo },
                                                                 { kContentFlareShaderName, kBuiltinShaderLensFlare },
                                                                 { kContentDeferredShadingShaderName, kBuiltinShaderDeferred },
                                                                 { kContentDeferredReflectionsShaderName, kBuiltinShaderDeferredReflections },
                                                                 { kContentLegacyDeferredShaderName, kBuiltinShaderLegacyDeferred },
                                                                 { kContentMotionVectorsShaderName, kBuiltinShaderMotionVectors },
                                                                 { kContentScreenSpaceShadowsShaderName, kBuiltinShaderScreenSpaceShadows } };
        // Most shaders match none of these names and are only listed as always included. A match
        // sets the kind's shader as well, so one shader can be found both ways.
        for (const auto& kind : builtinKinds)
            if (i < sources.size() && sources[i].name == kind.first)
                settings.GetBuiltinShaderSettingsForWrite(kind.second).m_Shader = PPtr<Shader>(shaders[i]);
    }
    // Tier 0 is the low one: no HDR, no cascades and a GI share of 25. The tiers above it get HDR,
    // cascades and 50, while the rendering path is the same for all.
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

// Turns everything added to the writer into bytes and writes the file in one go. The objects are
// read at this point and not when they were added; the build relies on it where it adds
// components, fills a preload list or changes the active flag after AddObject. A failure leaves
// the reason in error and returns false.
bool WriteFile(ObjectFileWriter& writer, const std::string& folder, const char* name, std::string* error)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    const core::string path = JoinPath(core::string(folder.c_str()), name);
    if (!WriteBytesToFile(bytes.data(), bytes.size(), path))
        return Fail(error, std::string("cannot write ") + path.c_str());
    return true;
}
// Bakes the clips, then compiles the controllers over them, then the override controllers
// (in their order, so that one may override an earlier one).
bool BuildAnimationAssets(const ContentDescription& description, BuildObjects& made, std::vector<Object*>& out, std::string* error)
{
    // The result order matters to the caller: an asset's place in out gives its local identifier
    // in the shared assets, counted from the one after the preload data.
    const std::string folder = ContentSourceFolder(description);
    std::vector<AnimationClip*> clips;
    std::vector<RuntimeAnimatorController*> controllers;
    // One pass for each kind, so the order of the lines in the text is free between kinds. Lines
    // for controller C, clip A and clip B give A, B, C in out, and C is compiled when both clips
    // exist.
    for (int pass = 0; pass < 3; ++pass)
        for (const AnimationAssetDescription& asset : description.animations)
        {
            // Compares the enumeration's number with the pass, which needs kClip, kController and
            // kOverride to be 0, 1 and 2. A kind with another number would be left out of every
            // pass.
            if (static_cast<int>(asset.kind) != pass)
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
                // The asset belongs to made before the source is parsed, so a clip whose source is
                // bad is still freed when the build gives up. The controllers below do the same.
                AnimationClip* clip = made.Asset<AnimationClip>();
                clip->SetName(asset.name.c_str());
                if (!ParseClipSource(source, clipSource, &why) || !BakeClip(clipSource, *clip, &why))
                    return Fail(error, std::string(path.c_str()) + ": " + why);
                clips.push_back(clip);
                out.push_back(clip);
            }
            else if (asset.kind == AnimationAssetDescription::kController)
            {
                ControllerSource controllerSource;
                AnimatorController* controller = made.Asset<AnimatorController>();
                controller->SetName(asset.name.c_str());
                if (!ParseControllerSource(source, controllerSource, &why) || !CompileController(controllerSource, clips, *controller, &why))
                    return Fail(error, std::string(path.c_str()) + ": " + why);
                // Override controllers look up what they override in this list and are then added
                // to it themselves. That is how one can override an earlier override, but not one
                // that comes after it in the text.
                controllers.push_back(controller);
                out.push_back(controller);
            }
            else
            {
                OverrideSource overrideSource;
                AnimatorOverrideController* controller = made.Asset<AnimatorOverrideController>();
                controller->SetName(asset.name.c_str());
                if (!ParseOverrideSource(source, overrideSource, &why) ||
                    !CompileOverrideController(overrideSource, clips, controllers, *controller, &why))
                    return Fail(error, std::string(path.c_str()) + ": " + why);
                controllers.push_back(controller);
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
    // The caller passes empty lists. On success assets holds the material, then a texture and a
    // sprite for each sprite line, and sprites holds one entry per sprite line in the order of the
    // objects.
    const std::string folder = ContentSourceFolder(description);
    for (const SceneObjectDescription& object : description.objects)
    {
        if (object.kind != SceneObjectDescription::kSprite)
            continue;
        // True for the first sprite only, which adds the shared material as entry 0.
        // BuildPlayerData takes the material of its sprite renderers from that place, so nothing
        // may be put before it.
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
        // A PNG file starts with the byte 0x89. Testing it before decoding refuses a JPEG, which
        // starts with 0xFF, under a plain message, and the test for an empty file has to come
        // first because it guards the read of byte 0.
        if (bytes.empty() || static_cast<uint8_t>(bytes[0]) != 0x89 ||
            !LoadImageIntoTexture(*texture, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, false))
            return Fail(error, std::string(path.c_str()) + ": not a PNG image");
        Sprite* sprite = made.Asset<Sprite>();
        sprite->SetName(object.name.c_str());
        // The sprite covers the whole texture, so its size in pixels is that of the image file.
        // The size is read from the loaded texture and is right only after the load has succeeded.
        const Rectf rect(0, 0, static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
        sprite->Initialize(texture, rect, Vector2f(0.5f, 0.5f), 0, object.tightMesh ? 1u : 0u,
                           Vector4f(object.border[0], object.border[1], object.border[2], object.border[3]), false, object.pixelsPerUnit, -1.0f, nullptr);
        // The texture lies just before its sprite. For two sprite lines the list is material,
        // texture, sprite, texture, sprite, at the places 0 to 4.
        assets.push_back(texture);
        assets.push_back(sprite);
        sprites.push_back(sprite);
    }
    return true;
}
} // namespace contentbuilder_detail

using namespace contentbuilder_detail;

// Stops at the first bad line with a message that starts with its number, and out then holds what
// the lines before it gave. The checks here concern one line, or one line and those above it;
// names that may refer to later lines, such as the sound of an audio line, are looked up by
// BuildPlayerData.
bool ParseContentDescription(const std::string& text, ContentDescription& out, std::string* error)
{
    out.objects.clear();
    out.sceneNames.clear();
    out.firstSceneName.clear();
    // -1 means that no quality line was given, so that level 0 can be chosen like any other.
    out.qualityLevel = -1;
    out.resources = ContentResourcesDescription();
    out.sounds.clear();
    out.audio.clear();
    out.animations.clear();
    out.services = ServicesDescription();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line))
    {
        // Counted before blank lines and comments are passed over, so the number in a message is
        // the one an editor shows.
        ++number;
        const std::string where = "line " + std::to_string(number) + ": ";
        // getline leaves the carriage return of a Windows line ending in place, where it would
        // become part of the line's last value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only a # that is the first visible character makes a comment. Further along the line it
        // is an ordinary character and part of its word.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::vector<std::string> words;
        std::string why;
        if (!SplitWords(line, words, why))
            return Fail(error, where + why);
        // With "scene A", objects, "scene B", more objects, A becomes firstSceneName, sceneNames
        // holds B, and the later objects get scene 1. If objects come first, the first scene keeps
        // its fixed path and A is already scene 1. Two scene lines at the very top make A an empty
        // first scene.
        if (words[0] == "scene")
        {
            // The next scene: a name of its own (the game loads scenes by name), no properties.
            if (words.size() != 2 || words[1].empty() || words[1].find_first_of("/\\. ") != std::string::npos)
                return Fail(error, where + "a scene line is scene <name>");
            // Names are compared with all earlier scenes, the first one included, as the name
            // becomes the scene's path and two scenes of one name would share it.
            if (std::find(out.sceneNames.begin(), out.sceneNames.end(), words[1]) != out.sceneNames.end() || words[1] == out.firstSceneName)
                return Fail(error, where + "a second scene named " + words[1]);
            // Before any object and any other scene: the first scene's own name.
            if (out.objects.empty() && out.sceneNames.empty() && out.firstSceneName.empty())
                out.firstSceneName = words[1];
            else
                out.sceneNames.push_back(words[1]);
            continue;
        }
        // Returns true when the line belongs to the resources, even if it is wrong; a reason in
        // why then tells the two apart. A false result means that the line is of another kind and
        // goes on to the checks below.
        if (ParseContentResourceLine(words, out.resources, why))
        {
            if (!why.empty())
                return Fail(error, where + why);
            continue;
        }
        if (words[0] == "sound")
        {
            if (words.size() < 2 || words[1].empty())
                return Fail(error, where + "missing name");
            // The sound is filled by its properties first and filed after that, because the
            // resource path that decides the list can stand anywhere on the line.
            SoundDescription sound;
            sound.name = words[1];
            auto property = [&](const std::string& key, const std::string& value, std::string& reason) {
                return ParseSoundProperty(sound, key, value, reason);
            };
            if (!ParseProperties(words, property, why))
                return Fail(error, where + why);
            // A resource's clip goes with the resources; the others with the first scene.
            (sound.resourcePath.empty() ? out.sounds : out.resources.sounds).push_back(sound);
            continue;
        }
        if (words[0] == "audio")
        {
            if (words.size() < 2 || words[1].empty())
                return Fail(error, where + "missing name");
            AudioDescription audio;
            audio.object = words[1];
            // The else-if chain returns false only from its last branch; the taken words end in
            // true. A volume outside 0 to 1 fails its branch's condition and so arrives at the
            // same message as an unknown key.
            auto property = [&](const std::string& key, const std::string& value, std::string& reason) {
                if (key == "sound" && !value.empty())
                    audio.sound = value;
                else if (key == "volume" && ParseFloat(value, audio.volume) && audio.volume >= 0.0f && audio.volume <= 1.0f)
                    return true;
                else if ((key == "loop" || key == "awake") && (value == "on" || value == "off"))
                    (key == "loop" ? audio.loop : audio.playOnAwake) = value == "on";
                else if (key == "output" && !value.empty())
                    audio.output = value;
                else
                {
                    reason = "bad property \"" + key + "=" + value + "\"";
                    return false;
                }
                return true;
            };
            if (!ParseProperties(words, property, why))
                return Fail(error, where + why);
            // Tested after the whole line, so sound= may stand anywhere in it. Whether a sound of
            // that name exists is found out when the scene is written, which lets audio lines come
            // before their sound lines.
            if (audio.sound.empty())
                return Fail(error, where + "an audio line needs sound=<name>");
            out.audio.push_back(audio);
            continue;
        }
        if (words[0] == "mixer")
        {
            if (words.size() < 2 || words[1].empty())
                return Fail(error, where + "missing name");
            MixerDescription mixer;
            mixer.name = words[1];
            auto property = [&](const std::string& key, const std::string& value, std::string& reason) {
                return ParseMixerProperty(mixer, key, value, reason);
            };
            if (!ParseProperties(words, property, why))
                return Fail(error, where + why);
            out.mixers.push_back(mixer);
            continue;
        }
        if (words[0] == "quality")
        {
            // quality level=<name>: the quality level the player starts in (one of the built-in six).
            static const char* const kLevels[] = { "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic" };
            // Empty unless the line has exactly two words. An empty word matches none of the
            // levels, so a missing or a surplus word ends in the same message as an unknown name.
            const std::string word = words.size() == 2 ? words[1] : std::string();
            const auto level = std::find_if(std::begin(kLevels), std::end(kLevels), [&](const char* name) { return word == std::string("level=") + name; });
            if (level == std::end(kLevels))
                return Fail(error, where + "a quality line is quality level=<Fastest|Fast|Simple|Good|Beautiful|Fantastic>");
            // The place in the list is the level's index: "Good" gives 3. The list has to keep the
            // order of the quality settings' own levels.
            out.qualityLevel = int32_t(level - std::begin(kLevels));
            continue;
        }
        if (words[0] == "vr")
        {
            // vr devices=<name>,...: the build's enabled VR devices.
            const std::string prefix = "devices=";
            // rfind with position 0 looks at the start of the word only, which makes it a test for
            // the prefix. The size comparison refuses "devices=" with nothing after it.
            if (words.size() != 2 || words[1].rfind(prefix, 0) != 0 || words[1].size() == prefix.size())
                return Fail(error, where + "a vr line is vr devices=<name>,...");
            // A later vr line replaces the devices of an earlier one instead of adding to them.
            out.vrDevices.clear();
            // The loop also runs when from equals the size, which is how a trailing comma is
            // caught. In "devices=A," from is 8, the comma is at 9 and the next from is 10, the
            // size, so an empty name is seen and refused. In "devices=A" the next from is 10 with
            // a size of 9, and the loop ends.
            for (size_t from = prefix.size(); from <= words[1].size();)
            {
                const size_t comma = std::min(words[1].find(',', from), words[1].size());
                if (comma == from)
                    return Fail(error, where + "a vr line is vr devices=<name>,...");
                out.vrDevices.push_back(words[1].substr(from, comma - from));
                from = comma + 1;
            }
            continue;
        }
        if (words[0] == "animator")
        {
            // 11 is the length of "controller=", so that prefix alone is refused and the rest of
            // the word is the name. The object and the controller are looked up when the scenes
            // are written, so both may be described further down.
            if (words.size() != 3 || words[1].empty() || words[2].rfind("controller=", 0) != 0 || words[2].size() == 11)
                return Fail(error, where + "an animator line is animator <object> controller=<name>");
            out.animators.push_back(AnimatorDescription{ words[1], words[2].substr(11) });
            continue;
        }
        if (words[0] == "services")
        {
            // "test" stands where other lines have their name, so ParseProperties, which starts at
            // word 2, can read the rest of the line unchanged.
            if (words.size() < 2 || words[1] != "test")
                return Fail(error, where + "a services line is services test config=<url> events=<url>");
            // Starts from the defaults and not from out.services, so a second services line
            // replaces the first completely, including a URL that it does not repeat.
            ServicesDescription services;
            services.testMode = true;
            auto property = [&](const std::string& key, const std::string& value, std::string& reason) {
                if ((key == "config" || key == "events") && !value.empty())
                    (key == "config" ? services.configUrl : services.eventsUrl) = value;
                else
                {
                    reason = "bad property \"" + key + "=" + value + "\"";
                    return false;
                }
                return true;
            };
            if (!ParseProperties(words, property, why))
                return Fail(error, where + why);
            out.services = services;
            continue;
        }
        if (words[0] == "clip" || words[0] == "controller" || words[0] == "override")
        {
            AnimationAssetDescription asset;
            asset.kind = words[0] == "clip"         ? AnimationAssetDescription::kClip
                         : words[0] == "controller" ? AnimationAssetDescription::kController
                                                    : AnimationAssetDescription::kOverride;
            // 7 is the length of "source=", cut off below in the same way as above. The file
            // itself is not opened until the animation assets are baked.
            if (words.size() != 3 || words[1].empty() || words[2].rfind("source=", 0) != 0 || words[2].size() == 7)
                return Fail(error, where + "an animation asset is " + words[0] + " <name> source=<file>");
            asset.name = words[1];
            asset.source = words[2].substr(7);
            out.animations.push_back(asset);
            continue;
        }
        // What is left is an object line. The first word gives the kind, and for some kinds also a
        // mesh name, which has to be set before the properties are read and marks the object as
        // one that is drawn.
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
        else if (words[0] == "legacyanimation")
        {
            // A legacy animation is a mesh line in all but its clip: it gets the built-in quad by
            // default and takes the mesh words as well. If clip= never comes, the placeholder
            // stays and the build looks for a clip of that name.
            object.kind = SceneObjectDescription::kMesh;
            object.meshName = "Quad.fbx";
            object.legacyClip = "?"; // until clip= names it
        }
        else if (words[0] == "box3d")
            object.kind = SceneObjectDescription::kBox3D;
        else if (words[0] == "sprite")
            object.kind = SceneObjectDescription::kSprite;
        else if (words[0] == "line")
            object.kind = SceneObjectDescription::kLine;
        else if (words[0] == "trail")
            object.kind = SceneObjectDescription::kTrail;
        else if (words[0] == "flare")
            object.kind = SceneObjectDescription::kFlare;
        else if (words[0] == "halo")
            object.kind = SceneObjectDescription::kHalo;
        else if (words[0] == "particles")
            object.kind = SceneObjectDescription::kParticles;
        else if (words[0] == "legacyparticles")
            object.kind = SceneObjectDescription::kLegacyParticles;
        else if (words[0] == "light")
            object.kind = SceneObjectDescription::kLight;
        else if (words[0] == "canvas")
            object.kind = SceneObjectDescription::kCanvas;
        else if (words[0] == "canvasgroup")
            object.kind = SceneObjectDescription::kCanvasGroup;
        else if (words[0] == "quad")
            object.kind = SceneObjectDescription::kCanvasQuad;
        else if (words[0] == "glyph")
            object.kind = SceneObjectDescription::kCanvasGlyph;
        else if (ParseContentCanvasGraphicKind(words[0], object.kind))
        {
            // "image" and "text": the canvas UI library's graphics (ContentCanvasGraphics.h)
        }
        else if (words[0] == "ambient")
            object.kind = SceneObjectDescription::kAmbient;
        else if (words[0] == "video")
        {
            // The quad's name is set here and not by a word of the line, and makes the material
            // loop of BuildPlayerData count this object. The giquad and procedural lines do the
            // same.
            object.kind = SceneObjectDescription::kVideo;
            object.meshName = "Quad.fbx";
        }
        else if (words[0] == "terrain")
            object.kind = SceneObjectDescription::kTerrain;
        else if (words[0] == "giquad")
        {
            object.kind = SceneObjectDescription::kGIQuad;
            object.meshName = "Quad.fbx";
        }
        else if (words[0] == "procedural")
        {
            object.kind = SceneObjectDescription::kProcedural;
            object.meshName = "Quad.fbx";
        }
        else
            return Fail(error, where + "unknown kind \"" + words[0] + "\"");
        // Tested after the kind, so a line with an unknown kind and no name is reported for its
        // kind.
        if (words.size() < 2 || words[1].empty())
            return Fail(error, where + "missing name");
        object.name = words[1];
        // Works on the local object by reference. The checks after it see the object with all of
        // its words applied, whatever order they came in, and the object is stored only when they
        // pass.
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
        // Also the test for a missing source, as a mesh line without one has no known mesh name.
        // The quads set above by other kinds do not come through here.
        if (object.kind == SceneObjectDescription::kMesh && FindContentBuiltinMesh(object.meshName) == nullptr)
            return Fail(error, where + "a mesh needs source=<built-in mesh name>");
        // The number of further scenes seen so far is the scene the object belongs to. It never
        // goes down from one line to the next, so the objects of one scene lie together, which the
        // build's counting over all objects depends on.
        object.scene = static_cast<int32_t>(out.sceneNames.size());
        if (object.kind == SceneObjectDescription::kAmbient && std::any_of(out.objects.begin(), out.objects.end(), [&](const SceneObjectDescription& o) {
                return o.kind == SceneObjectDescription::kAmbient && o.scene == object.scene;
            }))
            return Fail(error, where + "a scene has one ambient");
        if (object.kind == SceneObjectDescription::kLine && object.linePoints.size() < 6)
            return Fail(error, where + "a line needs points=<x,y,z,x,y,z...> (two or more)");
        // Requires the parent to stand above its child and in the same scene. BuildPlayerData
        // makes the objects in this order and sets the parent as it makes the child, so a parent
        // further down would not exist yet.
        if (IsCanvasKind(object.kind) && object.kind != SceneObjectDescription::kCanvas)
        {
            auto above = std::find_if(out.objects.begin(), out.objects.end(), [&](const SceneObjectDescription& o) {
                return o.name == object.parent && o.scene == object.scene && (o.kind == SceneObjectDescription::kCanvas || o.kind == SceneObjectDescription::kCanvasGroup ||
                                                   ContentCanvasGraphicHoldsChildren(o.kind));
            });
            if (above == out.objects.end())
                return Fail(error, where + "parent=<name> must name a canvas, canvasgroup, layout or rawimage line above");
        }
        // A width that is still not above zero means that rect= was not given, as the word itself
        // only accepts sizes above zero.
        if ((object.kind == SceneObjectDescription::kCanvasQuad || object.kind == SceneObjectDescription::kCanvasGlyph) && object.canvasRect[2] <= 0.0f)
            return Fail(error, where + "a " + words[0] + " needs rect=<x>,<y>,<width>,<height>");
        if (object.kind == SceneObjectDescription::kCanvasGlyph && (object.glyphCharacter == 0 || object.glyphSize == 0))
            return Fail(error, where + "a glyph needs text=<character> and size=<pixels>");
        // An empty text means that nothing is lacking. For kinds that are no canvas graphics the
        // call has to return that too, since it is made for each object line.
        if (const std::string lacking = CheckContentCanvasGraphic(object); !lacking.empty())
            return Fail(error, where + lacking);
        // An image without its own centre colour is one colour, frame and centre alike; the
        // window check reads such a line the same way.
        if (object.kind == SceneObjectDescription::kCanvasImage && !object.hasCentreColour)
            object.centreColour = object.colour;
        out.objects.push_back(object);
    }
    return true;
}

// Splits a class name into assembly, namespace and class. "OrvexEngine.UI.Image" gives the UI
// assembly, the namespace "OrvexEngine.UI" and the class "Image"; a plain name goes to the content
// assembly. It does not check that the class exists, which the lookup in BuildPlayerData does.
ContentScriptClass ResolveContentScriptClass(const std::string& scriptClass)
{
    for (const char* libraryNamespace : { "OrvexEngine.UI.", "OrvexEngine.EventSystems." })
    {
        // The prefix ends in a dot, which is cut off again for the namespace. The class name after
        // it must not be empty or contain another dot, so "OrvexEngine.UI.A.B" is not split here.
        const std::string prefix = libraryNamespace;
        if (scriptClass.size() > prefix.size() && scriptClass.compare(0, prefix.size(), prefix) == 0 &&
            scriptClass.find('.', prefix.size()) == std::string::npos)
            return { OrvexEngine::EventSystems::kUIAssemblyName, prefix.substr(0, prefix.size() - 1), scriptClass.substr(prefix.size()) };
    }
    // The name is kept whole, dots included, so a misspelt library name arrives here too and then
    // fails as a class that the content assembly does not have.
    return { kContentAssemblyName, kFrameCounterNamespace, scriptClass };
}

std::vector<std::string> ContentAssemblyNames(const ContentDescription& description)
{
    // These two are listed for every content. The loop below adds the UI assembly at the first
    // object that needs it and stops, so it appears once at most.
    std::vector<std::string> names = { "OrvexEngine.dll", kContentAssemblyName };
    // A canvas counts too: the screens scripts build on it are the library's objects, and the
    // serializer copies their nested stored values (a text's font data, when a row is cloned
    // from its prefab) only for classes of a listed assembly.
    for (const SceneObjectDescription& object : description.objects)
        if ((object.kind == SceneObjectDescription::kScript && ResolveContentScriptClass(object.scriptClass).assembly == OrvexEngine::EventSystems::kUIAssemblyName) ||
            IsContentCanvasGraphicKind(object.kind) || object.kind == SceneObjectDescription::kCanvas)
        {
            names.push_back(OrvexEngine::EventSystems::kUIAssemblyName);
            break;
        }
    return names;
}

// Sets up the services, the script class registrations and the runtime that a build needs. The
// registrations are in order of inheritance, base classes before the classes that derive from
// them. BuildPlayerData calls it on each build, and callers that register classes of their own
// call it before that, so it has to bear being called again in one process.
void StartContentBuilderEngine()
{
    InstallOnlineServices();
    InstallPlayerEngineServices();
    AddScriptClassRegistration(&RegisterScriptApiClasses);
    // The canvas UI library's classes derive from the script API's.
    AddScriptClassRegistration(&OrvexEngine::UI::RegisterUILibraryClasses);
    AddScriptClassRegistration(&RegisterEngineBindings);
    AddScriptClassRegistration(&RegisterContentScriptClasses);
    // The game's classes derive from the script API's and the UI library's.
    AddScriptClassRegistration(&RegisterGameScriptClasses);
    // The content's stages built on the game's classes.
    AddScriptClassRegistration(&RegisterContentGameScriptClasses);
    // The video clips and players the video lines make.
    InstallVideoPlayback();
    // The modules and then the script runtime start last, after the registrations above have been
    // handed over. A new registration belongs before this line.
    InitializePlayerEngineModules();
    StartPlayerScriptRuntime("Managed");
}

// Writes the files in an order set by what refers to what: scripts, shaders and resources are made
// first, then come the global files, the built-in resources, the shared assets' objects, the
// levels and at last the shared assets file. A failure leaves the files already written in the
// folder, and the error text tells what went wrong.
bool BuildPlayerData(const ContentDescription& description, const std::string& folder, std::string* error)
{
    StartContentBuilderEngine();
    if (!CreateDirectoryRecursive(core::string(folder.c_str())))
        return Fail(error, "cannot create the folder " + folder);

    // Declared before the resources below and so destroyed after them, as they use shaders that
    // belong to it.
    BuildObjects made;

    // The script assets of every script class the scene names, once each.
    std::vector<std::string> scriptClasses;
    // Collects the class names in the order of their first use, without repeats. That order
    // becomes the order of the script assets, and so decides their local identifiers.
    for (const SceneObjectDescription& object : description.objects)
    {
        const bool painted = object.kind == SceneObjectDescription::kCanvasQuad || object.kind == SceneObjectDescription::kCanvasGlyph;
        // Trails and painted canvas objects get a behaviour that the builder chooses, so their
        // class does not come from the line. Other kinds give whatever scriptClass holds, which
        // may be empty; the flag below sorts those out.
        const std::string className = object.kind == SceneObjectDescription::kTrail ? std::string(kTrailMoverClassName)
                                      : painted                                    ? std::string(kCanvasPainterClassName)
                                      : IsContentCanvasGraphicKind(object.kind)    ? ContentCanvasGraphicScriptClass(object.kind)
                                                                                   : object.scriptClass;
        const bool scripted = object.kind == SceneObjectDescription::kScript || object.kind == SceneObjectDescription::kTrail || painted ||
                              IsContentCanvasGraphicKind(object.kind);
        if (scripted && std::find(scriptClasses.begin(), scriptClasses.end(), className) == scriptClasses.end())
            scriptClasses.push_back(className);
        // A canvas graphic may need a second behaviour beside its main one. An empty name means
        // that there is none.
        const std::string companion = ContentCanvasGraphicCompanionScriptClass(object);
        if (!companion.empty() && std::find(scriptClasses.begin(), scriptClasses.end(), companion) == scriptClasses.end())
            scriptClasses.push_back(companion);
    }
    for (const std::string& className : ContentResourceScriptClasses(description.resources))
        if (std::find(scriptClasses.begin(), scriptClasses.end(), className) == scriptClasses.end())
            scriptClasses.push_back(className);

    MonoManager* scripts = made.Asset<MonoManager>();
    for (const std::string& assembly : ContentAssemblyNames(description))
        scripts->GetAssemblyNames().push_back(core::string(assembly.c_str()));
    // Parallel to the class names: entry i is stored at kFirstScriptLocal + i in the assets file,
    // and each file that refers to a script maps it by that sum.
    std::vector<MonoScript*> scriptAssets;
    for (const std::string& className : scriptClasses)
    {
        const ContentScriptClass resolved = ResolveContentScriptClass(className);
        MonoScript* script = made.Asset<MonoScript>();
        script->Init(core::string(resolved.name.c_str()), core::string(resolved.nameSpace.c_str()), core::string(resolved.assembly.c_str()));
        script->SetName(resolved.name.c_str());
        scripts->GetScriptIDs().push_back(script->GetInstanceID());
        scriptAssets.push_back(script);
    }
    // The built-in GUI skin's script: the engine's GUISkin.
    {
        // Added last, after the content's own classes, and so written to the same assets file. The
        // GUI skin made further down is bound to it.
        MonoScript* script = made.Asset<MonoScript>();
        script->Init(core::string(kContentGUISkinScriptClass), core::string(kContentGUISkinScriptNamespace), core::string(kContentGUISkinScriptAssembly));
        script->SetName(kContentGUISkinScriptClass);
        scripts->GetScriptIDs().push_back(script->GetInstanceID());
        scriptAssets.push_back(script);
    }
    // After the sort this list no longer runs parallel to scriptAssets. A script's local
    // identifier has to be taken from its place in scriptAssets, not from here.
    std::sort(scripts->GetScriptIDs().begin(), scripts->GetScriptIDs().end());

    // The shaders of the name map, stored after the script assets, and the map itself.
    std::vector<Shader*> shaders;
    // Maps names to shaders. The loop below makes shaders[i] from source i, and the lookups by
    // name in the rest of this function use that to find a shader through its source's name.
    ScriptMapper* mapper = made.Asset<ScriptMapper>();
    for (const ContentShaderSource& source : GetContentMappedShaderSources())
    {
        // Made by a helper and not by Asset, so it has to be added to the owned objects by hand.
        // The map and the list only refer to it.
        Shader* shader = MakeContentShader(source);
        made.assets.push_back(shader);
        mapper->AddShader(shader, core::string(source.name.c_str()));
        shaders.push_back(shader);
    }
    // A stored shader is baked: the shaders it names for a purpose are found in its own list.
    for (size_t i = 0; i < shaders.size(); ++i)
        for (const auto& dependency : GetContentMappedShaderSources()[i].dependencies)
            for (size_t j = 0; j < shaders.size(); ++j)
                if (GetContentMappedShaderSources()[j].name == dependency.second)
                    shaders[i]->GetDependencies().push_back(shaders[j]->GetInstanceID());
    // Computed once the list of scripts is complete, the GUI skin's included. With four scripts,
    // at 2 to 5, the first shader is at 6; a script added after this line would take a shader's
    // identifier.
    const int64_t firstShaderLocal = kFirstScriptLocal + static_cast<int64_t>(scriptAssets.size());
    // The behaviours below are bound through the script manager, as at run time.
    Object* previousScripts = GetGameManager(kMonoManagerSlot);
    // The slot is shared by the whole process, so each way out after this line has to put the
    // previous manager back. The new one belongs to made and is freed when this function returns.
    SetGameManager(kMonoManagerSlot, scripts);
    // The manager wakes with its assembly names and script identifiers already filled in, and
    // before the scripts themselves do.
    scripts->AwakeAfterLoad(0);
    for (MonoScript* script : scriptAssets)
        script->AwakeAfterLoad(0);

    // The resources (art kit, texts, fonts, sounds, prefabs), made before the global managers,
    // which hold their resource manager and refer to them in "resources.assets".
    ContentResources resources;
    {
        // Stays null when no mapped shader has this name. The resources use it for what they draw
        // on canvases.
        Shader* uiDefault = nullptr;
        for (size_t i = 0; i < shaders.size(); ++i)
            if (GetContentMappedShaderSources()[i].name == kContentUIDefaultShaderName)
                uiDefault = shaders[i];
        if (!resources.Make(description.resources, ContentSourceFolder(description), folder, uiDefault, error))
        {
            // The one early return after the script manager was replaced. The delayed call manager
            // has not been touched yet, so only this slot needs restoring, after the game objects
            // have gone.
            made.DestroyGameObjects();
            SetGameManager(kMonoManagerSlot, previousScripts);
            return false;
        }
    }

    // "globalgamemanagers": every manager at its slot + 1.
    BuildSettings* build = made.Asset<BuildSettings>();
    // Runs up to and including sceneNames.size(), since the first scene is not in that list. The
    // index in the build settings is then also the number in the level file's name.
    for (int32_t scene = 0; scene <= static_cast<int32_t>(description.sceneNames.size()); ++scene)
        build->scenes.push_back(core::string(ContentScenePath(description, scene).c_str()));
    build->m_Version = core::string(ORVEX_VERSION_TEXT);
    build->m_GraphicsAPIs.push_back(11);
    build->m_GraphicsAPIs.push_back(8);
    build->isDebugBuild = false;
    for (const std::string& device : description.vrDevices)
        build->enabledVRDevices.push_back(core::string(device.c_str()));
    // No start-up splash: the first frames show the content at once.
    PlayerSettings* player = made.Asset<PlayerSettings>();
    player->GetSplashScreenSettings().m_ShowOrvexSplashScreen = false;
    GraphicsSettings* graphics = made.Asset<GraphicsSettings>();
    FillGraphicsSettings(*graphics, shaders);
    // The player reports on its own runs: analytics and performance reporting are on, sent to
    // the services' configured endpoints.
    OrvexConnectSettings* connect = made.Asset<OrvexConnectSettings>();
    connect->m_Enabled = true;
    connect->m_OrvexAnalyticsSettings.m_Enabled = true;
    connect->m_PerformanceReportingSettings.m_Enabled = true;
    // Without a services line the endpoints stay at the settings' defaults. A URL that the line
    // leaves out is written as an empty one.
    if (description.services.testMode)
    {
        connect->m_TestMode = true;
        connect->m_TestConfigUrl = description.services.configUrl.c_str();
        connect->m_TestEventUrl = description.services.eventsUrl.c_str();
    }
    // A light's cascades are every quality level's: the levels, not the lights, keep them.
    QualitySettings* quality = made.Asset<QualitySettings>();
    // Any level from 0 up was chosen by a quality line; -1 leaves the level that the settings
    // start with.
    if (description.qualityLevel >= 0)
        quality->m_CurrentQuality = description.qualityLevel;
    // A count of 0 means that the light named none. The value goes to every quality level and
    // holds for all scenes, so with two lights naming 2 and 4 the later line wins and 4 is stored.
    for (const SceneObjectDescription& object : description.objects)
        if (object.kind == SceneObjectDescription::kLight && object.shadowCascades != 0)
            for (QualitySetting& level : quality->m_QualitySettings)
                level.shadowCascades = object.shadowCascades;
    // Follows the cascades' rule: 0 is not given, and the last light that names a distance sets it
    // for every level.
    for (const SceneObjectDescription& object : description.objects)
        if (object.kind == SceneObjectDescription::kLight && object.shadowDistance != 0.0f)
            for (QualitySetting& level : quality->m_QualitySettings)
                level.shadowDistance = object.shadowDistance;
    // Behaviours with a start method queue it on the delayed calls as they are added; the
    // queue is not written (the managers are written before the scene).
    DelayedCallManager* delayedCalls = made.Asset<DelayedCallManager>();
    // Kept for the end of the function, like the script manager. From here on two slots have to be
    // put back.
    Object* previousDelayedCalls = GetGameManager(kDelayedCallManagerSlot);
    SetGameManager(kDelayedCallManagerSlot, delayedCalls);
    struct Manager
    {
        int32_t slot;
        Object* object;
    };
    const Manager managers[] = {
        { kPlayerSettingsSlot, player },
        { kInputManagerSlot, made.Asset<InputManager>() },
        { kTagManagerSlot, made.Asset<TagManager>() },
        { kMonoManagerSlot, scripts },
        { kGraphicsSettingsSlot, graphics },
        { kTimeManagerSlot, made.Asset<TimeManager>() },
        { kDelayedCallManagerSlot, delayedCalls },
        { kBuildSettingsSlot, build },
        { kQualitySettingsSlot, quality },
        { kRuntimeInitializeOnLoadManagerSlot, made.Asset<RuntimeInitializeOnLoadManager>() },
        { kScriptMapperSlot, mapper },
        { kNetworkManagerSlot, made.Asset<NetworkManager>() },
        { kMasterServerInterfaceSlot, made.Asset<MasterServerInterface>() },
        { kPhysicsManagerSlot, made.Asset<PhysicsManager>() },
        { kPhysics2DSettingsSlot, made.Asset<Physics2DSettings>() },
        { kNavMeshProjectSettingsSlot, made.Asset<NavMeshProjectSettings>() },
        { kAudioManagerSlot, made.Asset<AudioManager>() },
        { kAdsManagerSlot, made.Asset<OrvexAdsManager>() },
        { kCloudWebServicesManagerSlot, made.Asset<CloudWebServicesManager>() },
        { kAnalyticsManagerSlot, made.Asset<OrvexAnalyticsManager>() },
        { kConnectSettingsSlot, connect },
        { kCrashReportManagerSlot, made.Asset<CrashReportManager>() },
        { kPerformanceReportingManagerSlot, made.Asset<PerformanceReportingManager>() },
    };
    // From here on a failure does not return. It sets this to false, the later steps are passed
    // over, and control still comes to the end, where the game objects are destroyed and the two
    // manager slots restored. A new step must follow the same way.
    bool ok = true;
    {
        // External files are numbered from 1 in the order they are added, and MapExternalObject
        // takes that number. The scripts and shaders lie in file 1 here; the identifiers given for
        // them must be those used when that file is written below.
        ObjectFileWriter writer;
        writer.AddExternal("globalgamemanagers.assets");
        for (size_t i = 0; i < scriptAssets.size(); ++i)
            writer.MapExternalObject(scriptAssets[i]->GetInstanceID(), 1, kFirstScriptLocal + static_cast<int64_t>(i));
        for (size_t i = 0; i < shaders.size(); ++i)
            writer.MapExternalObject(shaders[i]->GetInstanceID(), 1, firstShaderLocal + static_cast<int64_t>(i));
        // The slot number fixes the identifier, so a manager's place in the table above is free,
        // while its slot is not.
        for (const Manager& m : managers)
            writer.AddObject(*m.object, m.slot + 1);
        if (resources.Manager() != nullptr)
        {
            // The resources' file is named only if there are resources, and is then file 2.
            // Without them the resource manager's identifier is left out of the file.
            writer.AddExternal(ContentResources::kFileName);
            resources.MapInto(writer, 2);
            writer.AddObject(*resources.Manager(), kResourceManagerSlot + 1);
        }
        ok = WriteFile(writer, folder, "globalgamemanagers", error);
    }
    // "resources.assets": their shaders and script assets are the global ones.
    if (ok)
    {
        // The callback below has to work as a plain function without captures, so what it needs
        // travels in this struct through the context pointer. The members are references, which is
        // enough because the call ends before the lists go.
        struct GlobalAssets
        {
            const std::vector<MonoScript*>& scripts;
            const std::vector<Shader*>& shaders;
            int64_t firstShaderLocal;
        } global{ scriptAssets, shaders, firstShaderLocal };
        ok = resources.Write(
            folder,
            [](ObjectFileWriter& writer, void* context) {
                const GlobalAssets& g = *static_cast<const GlobalAssets*>(context);
                for (size_t i = 0; i < g.scripts.size(); ++i)
                    writer.MapExternalObject(g.scripts[i]->GetInstanceID(), 1, kFirstScriptLocal + static_cast<int64_t>(i));
                for (size_t i = 0; i < g.shaders.size(); ++i)
                    writer.MapExternalObject(g.shaders[i]->GetInstanceID(), 1, g.firstShaderLocal + static_cast<int64_t>(i));
            },
            &global, error);
    }

    // "globalgamemanagers.assets": the preload data, then the script assets it lists.
    if (ok)
    {
        // Lists the scripts only. The shaders lie in the same file without being in this list, as
        // they are reached through the name map and the graphics settings.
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
    Font* builtinFont = nullptr;       // "Arial.ttf", which canvas texts name
    if (ok)
    {
        // Made by hand like the mapped shaders, but not in their list: it has its own fixed
        // identifier in the engine's file and no entry in the name map.
        Shader* errorShader = MakeContentShader(GetContentErrorShaderSource());
        made.assets.push_back(errorShader);
        ObjectFileWriter writer;
        // The font's material names the canvases' default shader, stored with the mapped shaders.
        writer.AddExternal("globalgamemanagers.assets");
        Shader* uiDefault = nullptr;
        for (size_t i = 0; i < shaders.size(); ++i)
        {
            // The mapping is made for every shader, though only the canvas shader is needed for
            // the font's material, so another material in this file could name any of them.
            writer.MapExternalObject(shaders[i]->GetInstanceID(), 1, firstShaderLocal + static_cast<int64_t>(i));
            if (GetContentMappedShaderSources()[i].name == kContentUIDefaultShaderName)
                uiDefault = shaders[i];
        }
        writer.AddObject(*errorShader, kErrorShaderLocal);
        Shader* clearShader = MakeContentShader(GetContentClearShaderSource());
        made.assets.push_back(clearShader);
        writer.AddObject(*clearShader, kClearShaderLocal);
        // builtinMeshes[i] is the mesh of entry i. Later code takes the difference between a found
        // entry and the table's start as the index into this list, so both have to keep the same
        // order and length.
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
        // The pixels exist only after the texture was set up. If that fails, the cookie is left
        // out of the file and the build goes on.
        if (soft->InitTexture(64, 64, 4, 0))
        {
            uint8_t* pixels = soft->GetRawImageData(0);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                {
                    // Maps the pixel's centre to the range -1 to 1 over 64 pixels: x = 0 gives 0.5
                    // / 32 - 1 = -0.984 and x = 63 gives 0.984, so the disc is symmetric.
                    const float dx = (static_cast<float>(x) + 0.5f) / 32.0f - 1.0f, dy = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
                    // 1 in the middle and 0 from the rim outwards. At x = y = 31 the distance is
                    // about 0.022, which gives 0.978 and the byte 249; in the corner the distance
                    // is about 1.39 and the clamp makes it 0.
                    const float fade = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                    const uint8_t value = static_cast<uint8_t>(fade * 255.0f + 0.5f);
                    // All four channels get the same byte, alpha included, so the fade is there
                    // whichever channel the light reads.
                    for (int c = 0; c < 4; ++c)
                        pixels[(y * 64 + x) * 4 + c] = value;
                }
            writer.AddObject(*soft, kSoftCookieLocal);
        }
        // "Arial.ttf": Liberation Sans, metric-compatible with the family it stands for, as a
        // dynamic font; its glyph texture is filled when glyphs are asked for.
        std::ifstream fontFile(ORVEX_BUILTIN_FONT_FILE, std::ios::binary);
        // Reads the whole file into memory. A file that cannot be opened gives no characters, so
        // the test for an empty list covers a missing file as well as an empty one.
        const std::vector<char> fontData((std::istreambuf_iterator<char>(fontFile)), std::istreambuf_iterator<char>());
        if (fontData.empty())
            ok = Fail(error, std::string("cannot read the built-in font ") + ORVEX_BUILTIN_FONT_FILE);
        else
        {
            Texture2D* fontTexture = made.Asset<Texture2D>();
            fontTexture->SetName("Arial.ttf");
            Font* font = made.Asset<Font>();
            builtinFont = font;
            font->SetName("Arial.ttf");
            font->SetFontSize(16);
            font->SetTexture(PPtr<Texture>(fontTexture));
            // A text's main texture is its font material's: without one, canvas glyphs would be
            // drawn with the white texture, each a filled box.
            Material* fontMaterial = made.Asset<Material>();
            fontMaterial->SetName("Font Material");
            // The shader was found among the mapped ones above and lies in the assets file, which
            // is why that file is named as this file's external.
            fontMaterial->SetShader(uiDefault);
            fontMaterial->GetSavedProperties().m_TexEnvs[FastPropertyName::IndexOf("_MainTex")].m_Texture = PPtr<Texture>(fontTexture);
            font->SetDefaultMaterial(PPtr<Material>(fontMaterial));
            FontCore& core = font->GetCore();
            core.m_ConvertCase = TextRendering::kDynamicFont;
            core.m_FontData.assign(fontData.begin(), fontData.end());
            core.m_FontNames.push_back(core::string("Arial"));
            // The font, its texture and its material name each other and are written into one file
            // at their fixed identifiers. The level files refer to the font by its own.
            writer.AddObject(*font, kBuiltinFontLocal);
            writer.AddObject(*fontTexture, kBuiltinFontTextureLocal);
            writer.AddObject(*fontMaterial, kBuiltinFontMaterialLocal);
        }
        // "GameSkin/GameSkin.guiskin": the immediate-mode GUI's default skin, bound to its script
        // asset among the global managers'.
        if (ok)
        {
            // The scripts are mapped now because the skin is a behaviour and names its script
            // asset. They lie in file 1, which was named for the shaders already.
            for (size_t i = 0; i < scriptAssets.size(); ++i)
                writer.MapExternalObject(scriptAssets[i]->GetInstanceID(), 1, kFirstScriptLocal + static_cast<int64_t>(i));
            MonoBehaviour* skin = made.Asset<MonoBehaviour>();
            // Needs the font made just above, which the ok test around it makes sure of. On
            // failure the call leaves its reason in error, and the file is not written.
            ok = FillContentGameSkin(*skin, builtinFont, error);
            if (ok)
                writer.AddObject(*skin, kContentGameSkinLocal);
        }
        if (ok)
            ok = WriteFile(writer, folder, "orvex default resources", error);
    }

    // "sharedassets0.resource": the sounds, one container each; a clip per sound names its bytes.
    std::vector<AudioClip*> clips;
    if (ok && !description.sounds.empty())
    {
        // Filled by the sound writer with one entry per sound, in the order of the sounds. An
        // entry tells where that sound's bytes are in the resource file.
        std::vector<SoundResourceEntry> entries;
        ok = WriteSoundResource(description.sounds, std::string(JoinPath(core::string(folder.c_str()), "sharedassets0.resource").c_str()),
                                &entries, error);
        // clips[i], entries[i] and description.sounds[i] belong together, and the lookup of a clip
        // by its sound's name below depends on it. The loop does not run when the sounds could not
        // be written.
        for (size_t i = 0; ok && i < entries.size(); ++i)
        {
            AudioClip* clip = made.Asset<AudioClip>();
            SetUpContentAudioClip(*clip, description.sounds[i], entries[i], "sharedassets0.resource");
            clips.push_back(clip);
        }
    }
    // Where the clips lie in "sharedassets0.assets": after its preload data and the animations.
    std::vector<Object*> animations;
    if (ok)
        ok = BuildAnimationAssets(description, made, animations, error);
    // The first of a chain of starts, each being the one before plus the count of what lies there:
    // animations, clips, materials, textures, sprites, flares, navigation data, procedural assets,
    // terrains, videos. With 2 animations and 1 clip, the animations are at 2 and 3, the clip at 4
    // and the first material at 5. A list may not grow once its successor's start is computed.
    const int64_t firstClipLocal = kPreloadDataLocal + 1 + static_cast<int64_t>(animations.size());
    // Finds a clip by its sound's name, the first one if two sounds share it. Sounds that went to
    // the resources are not in this list, so an audio line cannot name them.
    auto clipOfSound = [&](const std::string& name) -> AudioClip* {
        for (size_t i = 0; i < clips.size(); ++i)
            if (description.sounds[i].name == name)
                return clips[i];
        return nullptr;
    };

    // The drawn objects' materials (mesh objects and coloured boxes), stored in
    // "sharedassets0.assets" after the clips: the unlit colour shader with the object's colour.
    std::vector<Material*> materials;
    // Each of these lookups leaves null when no mapped shader has the name, and the material that
    // uses it is then given a null shader.
    Shader* unlit = nullptr;
    for (size_t i = 0; i < shaders.size(); ++i)
        if (GetContentMappedShaderSources()[i].name == "Orvex/Unlit Colour")
            unlit = shaders[i];
    Shader* realtimeGI = nullptr;
    for (size_t i = 0; i < shaders.size(); ++i)
        if (GetContentMappedShaderSources()[i].name == kContentRealtimeGIShaderName)
            realtimeGI = shaders[i];
    Shader* standard = nullptr;
    for (size_t i = 0; i < shaders.size(); ++i)
        if (GetContentMappedShaderSources()[i].name == "Standard")
            standard = shaders[i];
    // Procedural quads draw their generated texture with the sprites' shader (their packages and
    // textures are stored after the navigation data); a video quad shows its player's texture as
    // it is, with the same shader.
    Shader* spritesShader = nullptr;
    for (size_t i = 0; i < shaders.size(); ++i)
        if (GetContentMappedShaderSources()[i].name == kContentSpritesShaderName)
            spritesShader = shaders[i];
    std::vector<Object*> proceduralAssets;
    // Makes one material per drawn object in the order of the objects. The level loop takes them
    // in turn with nextMaterial, so the objects that get a material here must be the very ones
    // that step that counter there.
    for (const SceneObjectDescription& object : description.objects)
    {
        // The mesh name covers meshes, coloured boxes and the quads. Lines and trails have no mesh
        // but draw with a material, so they are named apart.
        if (object.meshName.empty() && object.kind != SceneObjectDescription::kLine && object.kind != SceneObjectDescription::kTrail)
            continue;
        if (object.kind == SceneObjectDescription::kProcedural)
        {
            // The list grows over all procedural objects. Only the part added by this call is
            // handed to made, as handing over the whole list each time would free the earlier
            // assets twice.
            const size_t before = proceduralAssets.size();
            Material* procedural = MakeContentProceduralMaterial(object, spritesShader, proceduralAssets);
            made.assets.insert(made.assets.end(), proceduralAssets.begin() + static_cast<std::ptrdiff_t>(before), proceduralAssets.end());
            made.assets.push_back(procedural);
            materials.push_back(procedural);
            continue;
        }
        Material* material = made.Asset<Material>();
        material->SetName((object.name + " Material").c_str());
        // The first match wins: the kinds with a shader of their own come before the lit choice,
        // and whatever is left draws in the plain unlit colour.
        material->SetShader(object.kind == SceneObjectDescription::kGIQuad  ? realtimeGI
                            : object.kind == SceneObjectDescription::kVideo ? spritesShader
                            : object.litMaterial                            ? standard
                                                                            : unlit);
        // Set by the property's name on every material of this loop, whichever shader it has. A
        // line or mesh without a colour word gets the object's default colour.
        material->GetSavedProperties().m_Colors[FastPropertyName::IndexOf("_Color")] = object.colour;
        materials.push_back(material);
    }
    // An ambient line's sky material: the gradient sky in one colour, its sun disc off (no
    // direction is nearer the light's than a dot product of 1).
    Material* skyboxMaterial = nullptr;
    for (const SceneObjectDescription& object : description.objects)
        if (object.kind == SceneObjectDescription::kAmbient && object.hasSkybox)
            for (size_t i = 0; i < shaders.size() && skyboxMaterial == nullptr; ++i)
                if (GetContentMappedShaderSources()[i].name == kContentGradientSkyShaderName)
                {
                    skyboxMaterial = made.Asset<Material>();
                    skyboxMaterial->SetName((object.name + " Skybox").c_str());
                    skyboxMaterial->SetShader(shaders[i]);
                    for (const char* name : { "_SkyColor", "_HorizonColor", "_GroundColor" })
                        skyboxMaterial->GetSavedProperties().m_Colors[FastPropertyName::IndexOf(name)] = object.skyboxColour;
                    skyboxMaterial->GetSavedProperties().m_Floats[FastPropertyName::IndexOf("_SunSize")] = 1.0f;
                    // Added after the materials of all drawn objects. Those are handed out by
                    // counting from the front, so an entry among them would give every object
                    // after it the wrong material; the particles' material below goes to the end
                    // for the same reason.
                    materials.push_back(skyboxMaterial);
                }
    // The particle renderers' material (the vertex colours they write), after the others.
    Material* particleMaterial = nullptr;
    if (std::any_of(description.objects.begin(), description.objects.end(),
                    [](const SceneObjectDescription& o) {
                        return o.kind == SceneObjectDescription::kParticles || o.kind == SceneObjectDescription::kLegacyParticles;
                    }))
    {
        // One material serves all particle objects of all scenes, the old and the new system
        // alike. It stays null if there are none, and then no entry is added.
        particleMaterial = made.Asset<Material>();
        particleMaterial->SetName("Particles Material");
        for (size_t i = 0; i < shaders.size(); ++i)
            if (GetContentMappedShaderSources()[i].name == kContentParticlesShaderName)
                particleMaterial->SetShader(shaders[i]);
        materials.push_back(particleMaterial);
    }
    // The clips are complete here and the materials too, so this and the next start can be
    // computed. A later change to either list would shift what the level files refer to.
    const int64_t firstMaterialLocal = firstClipLocal + static_cast<int64_t>(clips.size());

    // The sprites, stored in "sharedassets0.assets" after the content's textures: one material
    // of the sprites' shader, then each sprite's texture (its PNG) and the sprite.
    std::vector<Object*> spriteAssets;
    std::vector<Sprite*> sprites; // one per sprite object, in order
    if (ok)
        ok = BuildSprites(description, made, shaders, spriteAssets, sprites, error);
    // The canvas images' sprites follow, each after its texture.
    std::vector<Sprite*> imageSprites; // one per image object, in order
    for (size_t i = 0; ok && i < description.objects.size(); ++i)
    {
        if (description.objects[i].kind != SceneObjectDescription::kCanvasImage)
            continue;
        // Remembers the length so that only this image's texture and sprite are handed to made, as
        // with the procedural assets; the sprites from before are owned already.
        const size_t before = spriteAssets.size();
        Sprite* sprite = MakeContentCanvasImageSprite(description.objects[i], spriteAssets);
        made.assets.insert(made.assets.end(), spriteAssets.begin() + static_cast<std::ptrdiff_t>(before), spriteAssets.end());
        if (sprite == nullptr)
            ok = Fail(error, "cannot make the sprite of " + description.objects[i].name);
        // Added even when it is null, so that entry i stays that of the i-th image. The loop ends
        // after a failure in any case.
        imageSprites.push_back(sprite);
    }
    // Counts the texture sources and not the textures made from them. A source that gives no
    // texture then leaves an unused identifier at the end of the textures instead of moving the
    // sprites. With the first material at 5, 3 materials and 2 sources, the sprites start at 10.
    const int64_t firstSpriteLocal = firstMaterialLocal + static_cast<int64_t>(materials.size() + GetContentTextureSources().size());

    // The flares, stored in "sharedassets0.assets" after the sprites: a white atlas, then one
    // asset per flare object, a single quad of the object's colour that fades with the flare.
    std::vector<Object*> flareAssets;
    std::vector<Flare*> flares; // one per flare object, in order
    for (const SceneObjectDescription& object : description.objects)
    {
        if (object.kind != SceneObjectDescription::kFlare)
            continue;
        // True for the first flare only, so the atlas is entry 0 and all flares share it. The
        // flares follow from entry 1, and the list flares holds them without the atlas.
        if (flareAssets.empty())
        {
            Texture2D* atlas = made.Asset<Texture2D>();
            atlas->SetName("Flare Atlas");
            if (atlas->InitTexture(8, 8, kTexFormatRGBA32, 0))
                std::fill(atlas->GetRawImageData(0), atlas->GetRawImageData(0) + 8 * 8 * 4, uint8_t(255));
            flareAssets.push_back(atlas);
        }
        Flare* flare = made.Asset<Flare>();
        flare->ResetToDefaults();
        flare->SetName(object.name.c_str());
        flare->SetTexture(static_cast<Texture2D*>(flareAssets[0]));
        flare->SetUseFog(false);
        FlareElement& element = flare->GetElements()[0];
        element.m_Size = object.flareSize;
        element.m_Color = object.colour;
        // The quad keeps the colour from its line; otherwise the colour of a light would be mixed
        // into it.
        element.m_UseLightColor = false;
        flareAssets.push_back(flare);
        flares.push_back(flare);
    }
    const int64_t firstFlareLocal = firstSpriteLocal + static_cast<int64_t>(spriteAssets.size());

    // A test scene's baked navigation data: fixture tiles from the tile writer (baking lies
    // outside the engine), stored after the flares.
    NavMeshData* navMeshData = description.navMeshFixtureTiles > 0 ? MakeFixtureNavMeshData(made, description.navMeshFixtureTiles) : nullptr;
    const int64_t navMeshDataLocal = firstFlareLocal + static_cast<int64_t>(flareAssets.size());
    // The navigation data keep their identifier even if there are none, so the assets after them
    // do not depend on whether a fixture was asked for. The number is then simply not used.
    const int64_t firstProceduralLocal = navMeshDataLocal + 1;

    // The terrains' assets, stored after the navigation data and the procedural materials' assets:
    // each its splat texture, its alphamap and its data.
    // A terrain's grass texture, trees' material and prefab come before its data.
    ContentTerrainInputs terrainInputs;
    for (size_t i = 0; i < shaders.size(); ++i)
        if (GetContentMappedShaderSources()[i].name == kContentTreeShaderName)
            terrainInputs.treeShader = shaders[i];
    if (const ContentBuiltinMesh* cube = FindContentBuiltinMesh("Cube.fbx"))
        terrainInputs.cube = builtinMeshes[static_cast<size_t>(cube - GetContentBuiltinMeshes().data())];
    std::vector<Object*> terrainAssets;
    std::vector<TerrainData*> terrains; // one per terrain object, in order
    for (const SceneObjectDescription& object : description.objects)
        if (ok && object.kind == SceneObjectDescription::kTerrain)
        {
            // The helper sorts what it made into three lists. Those in stored get an identifier in
            // the shared assets, those in owned are freed as assets, and the prefabs are freed as
            // game objects together with their components.
            ContentTerrainAssets madeForTerrain;
            std::string why;
            terrains.push_back(MakeContentTerrainAssets(object, terrainInputs, madeForTerrain, &why));
            terrainAssets.insert(terrainAssets.end(), madeForTerrain.stored.begin(), madeForTerrain.stored.end());
            made.assets.insert(made.assets.end(), madeForTerrain.owned.begin(), madeForTerrain.owned.end());
            made.prefabs.insert(made.prefabs.end(), madeForTerrain.prefabs.begin(), madeForTerrain.prefabs.end());
            // A null entry is put in the list as well and seen here, so terrains stays one per
            // terrain object. The helper's own reason is used if it gave one.
            if (terrains.back() == nullptr)
                ok = Fail(error, why.empty() ? "cannot make the terrain data of " + object.name : why);
        }
    const int64_t firstTerrainLocal = firstProceduralLocal + static_cast<int64_t>(proceduralAssets.size());

    // The video lines' clips, their bytes after the sounds in "sharedassets0.resource", stored
    // in "sharedassets0.assets" after the terrains' assets.
    std::vector<video::VideoClip*> videoClips; // one per video object, in order
    if (ok)
    {
        const std::string resource = std::string(JoinPath(core::string(folder.c_str()), "sharedassets0.resource").c_str());
        // Without sounds nothing wrote the file anew: an earlier build's stays behind otherwise.
        if (description.sounds.empty())
            std::remove(resource.c_str());
        // Adds the clips to the end of the sounds' file, so it has to run after the sounds are
        // written. Without sounds the old file was just removed, so that the new bytes do not
        // follow those of an earlier build.
        ok = BuildContentVideoClips(description, resource, "sharedassets0.resource", videoClips, error);
        made.assets.insert(made.assets.end(), videoClips.begin(), videoClips.end());
    }
    const int64_t firstVideoClipLocal = firstTerrainLocal + static_cast<int64_t>(terrainAssets.size());

    // "level0" and the further scenes' levels: each object a game object with its transform
    // and its components. The objects come scene after scene, so the materials and sprites they
    // take are counted across the scenes.
    size_t nextImageSprite = 0;
    // Counts over all scenes, not within one: the materials were made in one run over all objects,
    // and the scenes come up in the same order here. The first object of the second scene takes
    // the material after the last one of the first.
    size_t nextMaterial = 0;
    for (int32_t sceneIndex = 0; ok && sceneIndex <= static_cast<int32_t>(description.sceneNames.size()); ++sceneIndex)
    {
        // Each level has its own writer and so its own file numbers: 1 for the global assets, 2
        // for the shared assets, 3 for the built-in resources, in the order in which they are
        // named below. Every mapping in this loop uses those numbers.
        ObjectFileWriter writer;
        writer.AddExternal("globalgamemanagers.assets");
        writer.AddExternal("sharedassets0.assets");
        writer.AddExternal("orvex default resources");
        for (size_t i = 0; i < materials.size(); ++i)
            writer.MapExternalObject(materials[i]->GetInstanceID(), 2, firstMaterialLocal + static_cast<int64_t>(i));
        for (size_t i = 0; i < builtinMeshes.size(); ++i)
            writer.MapExternalObject(builtinMeshes[i]->GetInstanceID(), 3, GetContentBuiltinMeshes()[i].localIdentifier);
        if (builtinFont != nullptr)
            writer.MapExternalObject(builtinFont->GetInstanceID(), 3, kBuiltinFontLocal);
        // The quads of this scene only, as each scene's GI data are baked by themselves after its
        // objects are made.
        std::vector<ContentGIQuad> giQuads;
        // A MeshFilter with the object's built-in mesh and a MeshRenderer with its material.
        auto addMeshComponents = [&](GameObject& go, const SceneObjectDescription& object, std::vector<Component*>& out) {
            // The filter holds the mesh and the renderer the material, so both are needed to show
            // the object. Callers rely on the order in which they are put in the list: the
            // renderer is the last entry afterwards.
            MeshFilter* filter = static_cast<MeshFilter*>(AddComponent(go, MeshFilter::GetTypeStatic()));
            MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(go, MeshRenderer::GetTypeStatic()));
            const ContentBuiltinMesh* builtin = FindContentBuiltinMesh(object.meshName);
            if (filter != nullptr && renderer != nullptr && builtin != nullptr)
            {
                // The difference between the found entry and the start of the table is its index,
                // and the mesh at that index was made from it.
                filter->SetSharedMesh(builtinMeshes[static_cast<size_t>(builtin - GetContentBuiltinMeshes().data())]);
                renderer->SetMaterialCount(1);
                renderer->SetMaterial(materials[nextMaterial], 0);
            }
            // Stepped even if a component is missing, to keep the count in line with the objects.
            // Null components go into the list as well, and the check after all kinds turns them
            // into an error.
            ++nextMaterial;
            out.push_back(filter);
            out.push_back(renderer);
        };
        for (size_t i = 0; i < clips.size(); ++i)
            writer.MapExternalObject(clips[i]->GetInstanceID(), 2, firstClipLocal + static_cast<int64_t>(i));
        // The baked animation assets an animator line plays.
        for (size_t i = 0; i < animations.size(); ++i)
            writer.MapExternalObject(animations[i]->GetInstanceID(), 2, kPreloadDataLocal + 1 + static_cast<int64_t>(i));
        for (size_t i = 0; i < spriteAssets.size(); ++i)
            writer.MapExternalObject(spriteAssets[i]->GetInstanceID(), 2, firstSpriteLocal + static_cast<int64_t>(i));
        size_t nextSprite = 0;
        for (size_t i = 0; i < flareAssets.size(); ++i)
            writer.MapExternalObject(flareAssets[i]->GetInstanceID(), 2, firstFlareLocal + static_cast<int64_t>(i));
        size_t nextFlare = 0;
        if (navMeshData != nullptr)
            writer.MapExternalObject(navMeshData->GetInstanceID(), 2, navMeshDataLocal);
        for (size_t i = 0; i < videoClips.size(); ++i)
            writer.MapExternalObject(videoClips[i]->GetInstanceID(), 2, firstVideoClipLocal + static_cast<int64_t>(i));
        size_t nextVideoClip = 0;
        for (size_t i = 0; i < terrainAssets.size(); ++i)
            writer.MapExternalObject(terrainAssets[i]->GetInstanceID(), 2, firstTerrainLocal + static_cast<int64_t>(i));
        size_t nextTerrain = 0;
        for (size_t i = 0; i < scriptAssets.size(); ++i)
            writer.MapExternalObject(scriptAssets[i]->GetInstanceID(), 1, kFirstScriptLocal + static_cast<int64_t>(i));
        // The next free identifier in this level's file. Every AddObject of the loop takes one and
        // steps it, so the numbers run on without gaps from the mixers to the level managers.
        int64_t local = 1;
        // The mixers, their groups and snapshots: written with the first scene, before the
        // sources that send into their groups.
        std::vector<ContentMixer> mixers;
        if (sceneIndex == 0)
            for (const MixerDescription& mixerDescription : description.mixers)
            {
                // The helper asks for objects by class number and gets them from made, so the
                // mixer, its groups and its snapshots are freed with the build. Whatever is not a
                // mixer or a group is made as a snapshot.
                mixers.push_back(MakeContentMixer(mixerDescription, [&](int32_t classID) -> Object* {
                    if (classID == AudioMixer::kClassID)
                        return made.Asset<AudioMixer>();
                    if (classID == AudioMixerGroup::kClassID)
                        return made.Asset<AudioMixerGroup>();
                    return made.Asset<AudioMixerSnapshot>();
                }));
                for (Object* mixerObject : mixers.back().objects)
                    writer.AddObject(*mixerObject, local++);
            }
        // Searches all mixers and returns the first group of that name. The list is empty in the
        // further scenes, so an output named there finds no group and fails the build.
        auto groupOfOutput = [&](const std::string& name) -> AudioMixerGroup* {
            for (const ContentMixer& mixer : mixers)
                if (AudioMixerGroup* group = mixer.FindGroup(name))
                    return group;
            return nullptr;
        };
        // Marks where this scene's objects start in the list over all scenes. The active flags at
        // the end of the loop are changed from here on only, since the earlier scenes are written
        // already.
        const size_t firstOfScene = made.gameObjects.size();
        for (const SceneObjectDescription& object : description.objects)
        {
            if (object.scene != sceneIndex)
                continue;
            const bool onCanvas = IsCanvasKind(object.kind);
            // Made inactive, so that its components are written and not run: on an active object
            // a behaviour joins its managers as it gets its script, which wakes it (Awake, OnEnable)
            // here in the builder, and what it makes then (children, components) the written
            // objects would name without it being written. The objects are written active.
            GameObject* go = CreateGameObjectWithHideFlags(object.name.c_str(), false, 0, onCanvas ? "RectTransform" : "Transform", nullptr);
            // Added in the order of the description's objects, one for each, so gameObjects[i] is
            // the object of objects[i] in all scenes. Destroying in reverse order then also takes
            // children before their parents.
            made.gameObjects.push_back(go);
            go->GetTransform().SetPosition(Vector3f(object.position[0], object.position[1], object.position[2]));
            go->SetTag(object.tag);
            if (!onCanvas)
                go->GetTransform().SetPosition(Vector3f(object.position[0], object.position[1], object.position[2]));
            // The last entry is the object itself and is left out by the loop's bound. The parser
            // has made sure that a parent stands above in the same scene; should two have the
            // name, the later one stays, as each match sets the parent anew.
            if (onCanvas && object.kind != SceneObjectDescription::kCanvas)
                for (size_t i = 0; i + 1 < made.gameObjects.size(); ++i)
                    if (description.objects[i].name == object.parent && description.objects[i].scene == object.scene)
                        go->GetTransform().SetParent(&made.gameObjects[i]->GetTransform());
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
                // Both are put in the list even when one is null, which the check after the kinds
                // then reports. The other branches leave their errors to that check in the same
                // way.
                components.push_back(body);
                components.push_back(box);
            }
            else if (object.kind == SceneObjectDescription::kEdge2D)
            {
                EdgeCollider2D* edge = static_cast<EdgeCollider2D*>(AddComponent(*go, EdgeCollider2D::GetTypeStatic()));
                if (edge != nullptr)
                {
                    dynamic_array<Vector2f> points(kMemTempAlloc);
                    // Takes the numbers as x,y pairs: "0,0,5,0" gives the points (0, 0) and (5,
                    // 0). The bound of i + 1 keeps the read of the second number inside the list.
                    for (size_t i = 0; i + 1 < object.points.size(); i += 2)
                        points.push_back(Vector2f(object.points[i], object.points[i + 1]));
                    edge->SetPoints(points.data(), points.size());
                }
                components.push_back(edge);
            }
            else if (object.kind == SceneObjectDescription::kMesh)
            {
                go->GetTransform().SetLocalEulerAngles(Vector3f(object.rotation[0], object.rotation[1], object.rotation[2]));
                go->GetTransform().SetLocalScale(Vector3f(object.scale[0], object.scale[1], object.scale[2]));
                addMeshComponents(*go, object, components);
                // Lit meshes take the scene's ambient, not the realtime GI's probes.
                if (object.litMaterial && components.size() >= 2)
                    static_cast<MeshRenderer*>(components.back())->GetRendererData().node.SetLightProbeUsage(0);
            }
            else if (object.kind == SceneObjectDescription::kProcedural)
            {
                // The built-in quad is one unit wide, so the scale is the size in units. The depth
                // stays at 1 because a quad has none.
                go->GetTransform().SetLocalScale(Vector3f(object.giQuadSize[0], object.giQuadSize[1], 1.0f));
                addMeshComponents(*go, object, components);
            }
            else if (object.kind == SceneObjectDescription::kGIQuad)
            {
                go->GetTransform().SetLocalScale(Vector3f(object.giQuadSize[0], object.giQuadSize[1], 1.0f));
                addMeshComponents(*go, object, components);
                ContentGIQuad quad;
                // The renderer is the last component that addMeshComponents put in the list. The
                // bake needs it together with the name and place of the quad.
                quad.renderer = static_cast<MeshRenderer*>(components.back());
                quad.name = object.name;
                std::copy(object.position, object.position + 3, quad.position);
                giQuads.push_back(quad);
            }
            else if (object.kind == SceneObjectDescription::kVideo)
            {
                go->GetTransform().SetLocalScale(Vector3f(object.scale[0], object.scale[1], 1.0f));
                addMeshComponents(*go, object, components);
                Renderer* renderer = components.back() != nullptr ? static_cast<MeshRenderer*>(components.back()) : nullptr;
                components.push_back(AddContentVideoPlayer(*go, videoClips[nextVideoClip++], renderer));
            }
            else if (object.kind == SceneObjectDescription::kSprite)
            {
                SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponent(*go, SpriteRenderer::GetTypeStatic()));
                if (renderer != nullptr)
                {
                    renderer->SetMaterialCount(1);
                    // Entry 0 is the material that all sprites share, put there by BuildSprites
                    // when it met the first sprite line.
                    renderer->SetMaterial(static_cast<Material*>(spriteAssets[0]), 0);
                    renderer->SetSprite(sprites[nextSprite]);
                }
                components.push_back(renderer);
                // The list and not the order of the calls decides the order in the file, but the
                // collider has to be added after the renderer has its sprite, since it takes its
                // size from that.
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
                    // Takes the numbers as x,y,z triples; six numbers make the two points that a
                    // line needs at least.
                    for (size_t i = 0; i + 2 < object.linePoints.size(); i += 3)
                        points.push_back(Vector3f(object.linePoints[i], object.linePoints[i + 1], object.linePoints[i + 2]));
                    line->SetPositions(points.data(), points.size());
                    line->GetParametersForWrite().widthMultiplier = object.lineWidth;
                    line->SetMaterialCount(1);
                    line->SetMaterial(materials[nextMaterial], 0);
                }
                // Outside the null check, so that a renderer that could not be added does not
                // shift the materials of the objects after it.
                ++nextMaterial;
                components.push_back(line);
            }
            else if (object.kind == SceneObjectDescription::kTrail)
            {
                TrailRenderer* trail = static_cast<TrailRenderer*>(AddComponent(*go, TrailRenderer::GetTypeStatic()));
                if (trail != nullptr)
                {
                    trail->SetTime(object.trailTime);
                    trail->GetParametersForWrite().widthMultiplier = object.lineWidth;
                    trail->SetMaterialCount(1);
                    trail->SetMaterial(materials[nextMaterial], 0);
                }
                ++nextMaterial;
                components.push_back(trail);
                ScriptClass* klass = FindScriptingClassInAssemblies(kContentAssemblyName, kFrameCounterNamespace, kTrailMoverClassName);
                // A class that cannot be found gives no behaviour, and the null in the list makes
                // the build fail. A trail without its mover would stand still and draw nothing.
                MonoBehaviour* mover = klass != nullptr ? static_cast<MonoBehaviour*>(AddComponent(*go, MonoBehaviour::GetTypeStatic())) : nullptr;
                if (mover != nullptr)
                    mover->SetScriptClass(klass);
                components.push_back(mover);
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
                // size=2,1,3 on a coloured box gives a unit collider under a scale of 2,1,3, and
                // on an undrawn box a collider of 2,1,3 without a scale. The physics sees the same
                // box both times; setting both would give 4,1,9.
                if (box != nullptr)
                    box->SetSize(drawn ? Vector3f(1.0f, 1.0f, 1.0f) : size);
                if (drawn)
                    go->GetTransform().SetLocalScale(size);
                // The box is written before the body although the body was added first. The body
                // and the joint are listed only when the line asks for them, as a null in the list
                // would count as a failure.
                components.push_back(box);
                if (object.body)
                    components.push_back(body);
                if (object.fixedJoint)
                    components.push_back(AddComponent(*go, Orvex::FixedJoint::GetTypeStatic()));
                if (drawn)
                    addMeshComponents(*go, object, components);
            }
            else if (object.kind == SceneObjectDescription::kLight)
            {
                go->GetTransform().SetLocalEulerAngles(Vector3f(object.rotation[0], object.rotation[1], object.rotation[2]));
                Light* light = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
                if (light != nullptr)
                {
                    // The plain fields are set directly in the light's data, while the colour,
                    // intensity and shadow strength go through setters. Precalc comes after both
                    // groups, when all values are in place.
                    SharedLightData& data = light->GetLightDataForWrite();
                    data.m_Type = object.lightType;
                    data.m_Range = object.range;
                    data.m_Shadows.m_Type = object.shadowType;
                    data.m_BounceIntensity = object.bounceIntensity;
                    data.m_Shadows.m_CustomResolution = object.shadowResolution;
                    light->SetColor(object.colour);
                    light->SetIntensity(object.intensity);
                    light->SetShadowStrength(object.shadowStrength);
                    light->Precalc();
                }
                components.push_back(light);
            }
            else if (object.kind == SceneObjectDescription::kCanvas)
            {
                UI::Canvas* canvas = static_cast<UI::Canvas*>(AddComponent(*go, UI::Canvas::GetTypeStatic()));
                if (canvas != nullptr)
                {
                    canvas->m_RenderMode = UI::kRenderModeScreenSpaceOverlay;
                    // The parser holds the order between -32768 and 32767, so this cast does not
                    // lose anything.
                    canvas->m_SortingOrder = static_cast<int16_t>(object.canvasSortingOrder);
                }
                components.push_back(canvas);
            }
            else if (object.kind == SceneObjectDescription::kCanvasGroup)
            {
                UI::CanvasGroup* group = static_cast<UI::CanvasGroup*>(AddComponent(*go, UI::CanvasGroup::GetTypeStatic()));
                if (group != nullptr)
                    group->SetAlpha(object.groupAlpha);
                components.push_back(group);
            }
            else if (object.kind == SceneObjectDescription::kCanvasQuad || object.kind == SceneObjectDescription::kCanvasGlyph)
            {
                // The rectangle sits on its parent's centre, its pivot in its own centre.
                RectTransform& rect = static_cast<RectTransform&>(go->GetTransform());
                rect.SetSizeDelta(Vector2f(object.canvasRect[2], object.canvasRect[3]));
                // The line gives the lower corner and the size, while the transform wants the
                // centre: rect=10,20,100,50 becomes the position (10 + 50, 20 + 25) = (60, 45).
                rect.SetAnchoredPosition(Vector2f(object.canvasRect[0] + object.canvasRect[2] * 0.5f, object.canvasRect[1] + object.canvasRect[3] * 0.5f));
                Component* renderer = AddComponent(*go, UI::CanvasRenderer::GetTypeStatic());
                ScriptClass* klass = FindScriptingClassInAssemblies(kContentAssemblyName, kFrameCounterNamespace, kCanvasPainterClassName);
                // The behaviour is added without a class first and gets it below, which makes the
                // script instance that SetCanvasPaint writes to.
                MonoBehaviour* painter = klass != nullptr ? static_cast<MonoBehaviour*>(AddComponent(*go, MonoBehaviour::GetTypeStatic())) : nullptr;
                CanvasPaint paint;
                paint.shape = object.kind == SceneObjectDescription::kCanvasGlyph ? kCanvasPaintGlyph : kCanvasPaintQuad;
                paint.character = object.glyphCharacter;
                paint.fontSize = object.glyphSize;
                paint.red = object.colour.r;
                paint.green = object.colour.g;
                paint.blue = object.colour.b;
                paint.alpha = object.colour.a;
                if (painter != nullptr)
                {
                    painter->SetScriptClass(klass);
                    // When the paint cannot be stored, the pointer is set to null and goes into
                    // the list as such, so the build fails instead of writing a painter without
                    // its values. The component itself is freed with its game object.
                    if (!SetCanvasPaint(painter->GetInstance(), paint))
                        painter = nullptr;
                }
                components.push_back(renderer);
                components.push_back(painter);
            }
            else if (IsContentCanvasGraphicKind(object.kind))
            {
                // Only images take a sprite and step the counter; other graphics get null. The
                // counter runs over all scenes, as the sprites were made in one run over all
                // objects.
                Sprite* sprite = object.kind == SceneObjectDescription::kCanvasImage && nextImageSprite < imageSprites.size()
                                     ? imageSprites[nextImageSprite++]
                                     : nullptr;
                if (!AddContentCanvasGraphic(*go, object, sprite, builtinFont, components, error))
                {
                    // Leaves the loop over the objects. The helper has filled in the error, and ok
                    // keeps the level from being written.
                    ok = false;
                    break;
                }
            }
            else if (object.kind == SceneObjectDescription::kCamera)
            {
                Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
                camera->SetClearFlags(object.clearFlags);
                camera->SetBackgroundColor(object.background);
                camera->SetDepth(object.depth);
                camera->SetHDR(object.cameraHDR);
                camera->SetAllowMSAA(object.cameraMSAA);
                // The size is above zero only if the line gave one. Without it the camera keeps
                // its perspective projection.
                if (object.cameraOrthographicSize > 0.0f)
                {
                    camera->SetOrthographic(true);
                    camera->SetOrthographicSize(object.cameraOrthographicSize);
                }
                components.push_back(camera);
                if (object.flareLayer)
                    components.push_back(AddComponent(*go, FlareLayer::GetTypeStatic()));
            }
            else if (object.kind == SceneObjectDescription::kFlare)
            {
                LensFlare* flare = static_cast<LensFlare*>(AddComponent(*go, LensFlare::GetTypeStatic()));
                if (flare != nullptr)
                    flare->SetFlare(flares[nextFlare]);
                // Stepped whether or not the component was added, as with the materials, to stay
                // in line with the flare objects.
                ++nextFlare;
                components.push_back(flare);
            }
            else if (object.kind == SceneObjectDescription::kHalo)
            {
                Halo* halo = static_cast<Halo*>(AddComponent(*go, Halo::GetTypeStatic()));
                if (halo != nullptr)
                {
                    halo->SetColor(ToColor32(object.colour));
                    halo->SetSize(object.haloSize);
                }
                components.push_back(halo);
            }
            else if (object.kind == SceneObjectDescription::kTerrain)
                components.push_back(AddContentTerrain(*go, terrains[nextTerrain++], object.terrainDetails));
            else if (object.kind == SceneObjectDescription::kLegacyParticles)
            {
                // One burst at the emitter's place that never ages (no animator), drawn with the
                // particles' material.
                EllipsoidParticleEmitter* emitter = static_cast<EllipsoidParticleEmitter*>(AddComponent(*go, EllipsoidParticleEmitter::GetTypeStatic()));
                if (emitter != nullptr)
                {
                    emitter->m_OneShot = true;
                    emitter->m_Ellipsoid = Vector3f(0, 0, 0);
                    // The smallest and the largest size are the same, so every particle has
                    // exactly the size from the line.
                    emitter->m_MinSize = emitter->m_MaxSize = object.particleSize;
                }
                ParticleRenderer* renderer = static_cast<ParticleRenderer*>(AddComponent(*go, ParticleRenderer::GetTypeStatic()));
                if (renderer != nullptr)
                {
                    // The material stands ready because an object of this kind was among those
                    // that caused it to be made.
                    renderer->SetMaterialCount(1);
                    renderer->SetMaterial(particleMaterial, 0);
                }
                components.push_back(emitter);
                components.push_back(renderer);
            }
            else if (object.kind == SceneObjectDescription::kParticles)
            {
                // The system's reset adds its renderer, which is written with it.
                ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*go, ParticleSystem::GetTypeStatic()));
                if (system != nullptr)
                {
                    system->SetLengthInSec(object.particleDuration);
                    system->SetLooping(object.particleLooping);
                    ParticleModuleSet& modules = system->GetModules();
                    modules.initial.startLifetime.Reset(kMinMaxCurveScalar, object.particleLifetime);
                    modules.initial.startSpeed.Reset(kMinMaxCurveScalar, object.particleSpeed);
                    modules.initial.startSize.Reset(kMinMaxCurveScalar, object.particleSize);
                    modules.initial.startColor.Reset(kMinMaxGradientSingleColor);
                    modules.initial.startColor.maxColor = object.particleColour;
                    // True for a burst of 0 as well. The shape is switched off and the steady rate
                    // set to 0, so the one burst is all that the system emits.
                    if (object.particleBurst >= 0)
                    {
                        modules.shape.enabled = false;
                        modules.emission.rateOverTime.Reset(kMinMaxCurveScalar, 0.0f);
                        modules.emission.SetBurstCount(1);
                        modules.emission.bursts[0] = EmissionModule::Burst{ 0.0f, uint32_t(object.particleBurst), uint32_t(object.particleBurst), 1u, 0.01f };
                    }
                    if (object.particleVelocity)
                    {
                        // The three speeds are taken along the object's own axes and not the
                        // world's.
                        modules.velocity.enabled = true;
                        modules.velocity.x.Reset(kMinMaxCurveScalar, object.particleVelocityValue[0]);
                        modules.velocity.y.Reset(kMinMaxCurveScalar, object.particleVelocityValue[1]);
                        modules.velocity.z.Reset(kMinMaxCurveScalar, object.particleVelocityValue[2]);
                        modules.velocity.inWorldSpace = false;
                    }
                    if (object.particleTrail)
                    {
                        // Points live as long as the particle and the width is the trail's own.
                        TrailModule& trail = modules.trail;
                        trail.enabled = true;
                        trail.ratio = 1.0f;
                        trail.lifetime.Reset(kMinMaxCurveScalar, 1.0f);
                        trail.sizeAffectsWidth = false;
                        trail.inheritParticleColor = false;
                        trail.widthOverTrail.Reset(kMinMaxCurveScalar, kContentParticleTrailWidth);
                        trail.colorOverLifetime.Reset(kMinMaxGradientSingleColor);
                        trail.colorOverLifetime.maxColor = object.particleTrailColour;
                    }
                }
                // The renderer is not added here but comes with the system, so it is tested by
                // itself before its materials are set.
                if (system != nullptr && system->GetRenderer() != nullptr)
                {
                    // The second material draws the trails: empty unless the line asks for one.
                    system->GetRenderer()->SetMaterialCount(2);
                    system->GetRenderer()->SetMaterial(particleMaterial, 0);
                    if (object.particleTrail)
                        system->GetRenderer()->SetMaterial(particleMaterial, 1);
                    if (object.particleRenderNone)
                    {
                        // The mode is written straight into the settings, past any setter, so
                        // SyncMirrors has to follow to bring the renderer's copies in line.
                        system->GetRenderer()->m_Settings.renderMode = ParticleRenderMode::None;
                        system->GetRenderer()->SyncMirrors();
                    }
                }
                components.push_back(system);
                components.push_back(system != nullptr ? system->GetRenderer() : nullptr);
            }
            else if (object.kind == SceneObjectDescription::kAmbient)
            {
                // The render settings are written with the level managers, after the objects.
            }
            else
            {
                // What is left is a script line. Its class must be registered with the runtime
                // under the resolved assembly, namespace and name, or the build ends with the
                // message below.
                const ContentScriptClass resolved = ResolveContentScriptClass(object.scriptClass);
                ScriptClass* klass = FindScriptingClassInAssemblies(resolved.assembly.c_str(), resolved.nameSpace.c_str(), resolved.name.c_str());
                if (klass == nullptr)
                {
                    ok = Fail(error, "no script class " + object.scriptClass + " in " + resolved.assembly);
                    break;
                }
                MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(*go, MonoBehaviour::GetTypeStatic()));
                // Comes before the number fields, as setting the class makes the instance that
                // they are written into. As the object is inactive, this does not wake the
                // behaviour.
                behaviour->SetScriptClass(klass);
                if (!SetScriptNumberFields(*behaviour, klass, object, error))
                {
                    ok = false;
                    break;
                }
                components.push_back(behaviour);
            }
            // One check for all the kinds above: a component that could not be added is in the
            // list as null. It stands before the first AddObject, so nothing of a failed object
            // reaches the writer.
            if (std::find(components.begin(), components.end(), nullptr) != components.end())
            {
                ok = Fail(error, "cannot add the components of " + object.name);
                break;
            }
            // The game object, its transform, then its components in the order of the list. For
            // the first object of a level without mixers that is 1, 2 and from 3 on the
            // components.
            writer.AddObject(*go, local++);
            writer.AddObject(*go->FindTransform(), local++);
            for (Component* component : components)
                writer.AddObject(*component, local++);
            // Looks through all animator lines for this object's name. The component is added
            // after the game object went to the writer and is still written as part of it, because
            // the object is read only when the file is written.
            for (const AnimatorDescription& animatorLine : description.animators)
            {
                if (animatorLine.object != object.name)
                    continue;
                RuntimeAnimatorController* controller = nullptr;
                // The list holds clips as well, which the cast leaves out. If two controllers
                // share the name, the last one is taken, and an override controller counts like
                // any other.
                for (Object* asset : animations)
                    if (RuntimeAnimatorController* c = dynamic_pptr_cast<RuntimeAnimatorController>(asset); c != nullptr && animatorLine.controller == c->GetName())
                        controller = c;
                Animator* animator = controller != nullptr ? static_cast<Animator*>(AddComponent(*go, Animator::GetTypeStatic())) : nullptr;
                if (animator == nullptr)
                {
                    ok = Fail(error, "no controller " + animatorLine.controller + " for the animator of " + animatorLine.object);
                    break;
                }
                animator->SetRuntimeAnimatorController(controller);
                writer.AddObject(*animator, local++);
            }
            // The break above only leaves the loop over the animator lines; this one carries the
            // failure on to the loop over the objects. The audio lines below need the same second
            // step.
            if (!ok)
                break;
            // Filled by legacyanimation lines only. The clip is looked up among the baked clips by
            // its name, so a line that never named one fails here.
            if (!object.legacyClip.empty())
            {
                AnimationClip* clip = nullptr;
                for (Object* asset : animations)
                    if (AnimationClip* c = dynamic_pptr_cast<AnimationClip>(asset); c != nullptr && object.legacyClip == c->GetName())
                        clip = c;
                Animation* animation = clip != nullptr ? static_cast<Animation*>(AddComponent(*go, Animation::GetTypeStatic())) : nullptr;
                if (animation == nullptr)
                {
                    ok = Fail(error, "no clip " + object.legacyClip + " for the legacy animation of " + object.name);
                    break;
                }
                // The clip is both the default one and an entry of the list of clips. With the
                // automatic start it plays when the scene is loaded, without a script.
                animation->SetClip(clip);
                animation->GetClips().push_back(PPtr<AnimationClip>(clip));
                animation->SetPlayAutomatically(true);
                writer.AddObject(*animation, local++);
            }
            for (const AudioDescription& audio : description.audio)
            {
                if (audio.object != object.name)
                    continue;
                // The names are resolved here for the first time, so a misspelt sound in an audio
                // line shows up as this error and not when the text is parsed.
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
                // Set as plain fields: the builder only stores what the source is to do, and the
                // playing is left to the player that loads the scene.
                source->m_AudioClip = clip;
                source->m_PlayOnAwake = audio.playOnAwake;
                source->m_Loop = audio.loop;
                source->m_Volume = audio.volume;
                if (!audio.output.empty())
                {
                    AudioMixerGroup* group = groupOfOutput(audio.output);
                    if (group == nullptr)
                    {
                        ok = Fail(error, "no mixer group " + audio.output + " for the audio of " + audio.object);
                        break;
                    }
                    source->SetOutputAudioMixerGroup(PPtr<Object>(group));
                }
                writer.AddObject(*listener, local++);
                writer.AddObject(*source, local++);
            }
            if (!ok)
                break;
        }
        // The scene's navigation settings (level manager 28): the Player's scene has no baked
        // data, a test scene names the fixture data.
        if (ok)
        {
            NavMeshSettings* navigation = made.Asset<NavMeshSettings>();
            // A null pointer gives an empty reference, so the settings object is written for every
            // scene, with or without data.
            navigation->m_NavMeshData = PPtr<NavMeshData>(navMeshData);
            writer.AddObject(*navigation, local++);
        }
        // With an ambient line: the scene's render settings (level manager 26), a custom ambient
        // whose harmonics are that one colour everywhere. The realtime GI's environment is then
        // the flat sky colour, which the line gives apart.
        for (const SceneObjectDescription& object : description.objects)
            if (ok && object.kind == SceneObjectDescription::kAmbient && object.scene == sceneIndex)
            {
                RenderSettings* render = made.Asset<RenderSettings>();
                render->m_AmbientMode = 4;
                render->m_AmbientSkyColor = object.skyColour;
                if (skyboxMaterial != nullptr)
                    render->m_SkyboxMaterial = PPtr<Material>(skyboxMaterial);
                // The probe has to be cleared before the ambient is added, because AddAmbient adds
                // to what is there and would keep the defaults in the sum.
                render->m_AmbientProbe.SetZero();
                // The line gives the colour in gamma space, while the probe's harmonics are linear
                // light, so each channel is converted first. The alpha plays no part and is set to
                // 1.
                render->m_AmbientProbe.AddAmbient(ColorRGBA(GammaToLinearSpace(object.colour.r), GammaToLinearSpace(object.colour.g),
                                                             GammaToLinearSpace(object.colour.b), 1.0f));
                writer.AddObject(*render, local++);
            }
        // With realtime-GI quads: the lightmap settings (level manager 27) holding their scene
        // mapping and the light probes of their probe set, the GI data beside the scene.
        if (ok && !giQuads.empty())
        {
            LightmapSettings* lightmaps = made.Asset<LightmapSettings>();
            LightProbes* probes = made.Asset<LightProbes>();
            // Works on the quads' renderers after they were added to the writer. That is in time,
            // as the file is only put together by the WriteFile below. The scene's path tells
            // where its GI data belong.
            ok = BakeContentGI(giQuads, folder, ContentScenePath(description, sceneIndex).c_str(), *lightmaps, *probes, error);
            if (ok)
            {
                writer.AddObject(*lightmaps, local++);
                writer.AddObject(*probes, local++);
            }
        }
        // Nothing of this scene is written after a failure, and the loop over the scenes then
        // ends.
        if (ok)
        {
            // Only the stored flag: activating would wake the behaviours after all.
            for (size_t i = firstOfScene; i < made.gameObjects.size(); ++i)
                made.gameObjects[i]->SetSelfActiveInternal(true);
            ok = WriteFile(writer, folder, ("level" + std::to_string(sceneIndex)).c_str(), error);
            // Put back at once, so that the flag again agrees with the objects, which were never
            // activated. They are destroyed at the end as the inactive objects they are.
            for (size_t i = firstOfScene; i < made.gameObjects.size(); ++i)
                made.gameObjects[i]->SetSelfActiveInternal(false);
        }
    }

    // "sharedassets0.assets": the scene's shared assets, the baked animation assets and the
    // content's textures, listed by its preload data.
    if (ok)
    {
        // Filled while the assets below are added, so it names what is loaded together with the
        // first scene.
        PreloadData* shared = made.Asset<PreloadData>();
        std::vector<Texture2D*> textures;
        for (const ContentTextureSource& source : GetContentTextureSources())
            if (Texture2D* texture = MakeContentTexture(source))
            {
                // Made by a helper, so it is added to the owned objects here. A source that gives
                // no texture is passed over, and the textures after it move up by one identifier.
                made.assets.push_back(texture);
                textures.push_back(texture);
                shared->m_Assets.push_back(PPtr<Object>(texture));
            }
        ObjectFileWriter writer;
        writer.AddExternal("globalgamemanagers.assets");
        for (size_t i = 0; i < shaders.size(); ++i)
            writer.MapExternalObject(shaders[i]->GetInstanceID(), 1, firstShaderLocal + static_cast<int64_t>(i));
        // The terrains' tree prefabs draw the built-in cube.
        if (!made.prefabs.empty())
        {
            // The built-in resources are file 2 here, while they are file 3 in the levels: the
            // numbers belong to each writer and follow the order of its own AddExternal calls.
            writer.AddExternal("orvex default resources");
            for (size_t i = 0; i < builtinMeshes.size(); ++i)
                writer.MapExternalObject(builtinMeshes[i]->GetInstanceID(), 2, GetContentBuiltinMeshes()[i].localIdentifier);
        }
        // Added before its list is complete. The entries put in below are still written, as the
        // writer reads the object in WriteFile.
        writer.AddObject(*shared, kPreloadDataLocal);
        for (size_t i = 0; i < materials.size(); ++i)
        {
            shared->m_Assets.push_back(PPtr<Object>(materials[i]));
            // The identifiers here and in the following loops must be the very sums that the level
            // files were mapped with. The order of the loops is free, since each object is given
            // its identifier.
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
        // The textures lie between the materials and the sprites, the place that the sprites'
        // start has left free for them.
        const int64_t firstTextureLocal = firstMaterialLocal + static_cast<int64_t>(materials.size());
        for (size_t i = 0; i < textures.size(); ++i)
            writer.AddObject(*textures[i], firstTextureLocal + static_cast<int64_t>(i));
        for (size_t i = 0; i < spriteAssets.size(); ++i)
        {
            shared->m_Assets.push_back(PPtr<Object>(spriteAssets[i]));
            writer.AddObject(*spriteAssets[i], firstSpriteLocal + static_cast<int64_t>(i));
        }
        for (size_t i = 0; i < flareAssets.size(); ++i)
        {
            shared->m_Assets.push_back(PPtr<Object>(flareAssets[i]));
            writer.AddObject(*flareAssets[i], firstFlareLocal + static_cast<int64_t>(i));
        }
        if (navMeshData != nullptr)
        {
            // Listed and written only if there are data; otherwise their identifier stays unused.
            shared->m_Assets.push_back(PPtr<Object>(navMeshData));
            writer.AddObject(*navMeshData, navMeshDataLocal);
        }
        for (size_t i = 0; i < videoClips.size(); ++i)
        {
            shared->m_Assets.push_back(PPtr<Object>(videoClips[i]));
            writer.AddObject(*videoClips[i], firstVideoClipLocal + static_cast<int64_t>(i));
        }
        for (size_t i = 0; i < proceduralAssets.size(); ++i)
        {
            shared->m_Assets.push_back(PPtr<Object>(proceduralAssets[i]));
            writer.AddObject(*proceduralAssets[i], firstProceduralLocal + static_cast<int64_t>(i));
        }
        for (size_t i = 0; i < terrainAssets.size(); ++i)
        {
            shared->m_Assets.push_back(PPtr<Object>(terrainAssets[i]));
            writer.AddObject(*terrainAssets[i], firstTerrainLocal + static_cast<int64_t>(i));
        }
        // The prefabs are stored active (only the flag: activating would run their renderers).
        for (GameObject* prefab : made.prefabs)
            prefab->SetSelfActiveInternal(true);
        if (ok)
            ok = WriteFile(writer, folder, "sharedassets0.assets", error);
        // Taken back whether or not the file could be written, before the prefabs are destroyed
        // with made.
        for (GameObject* prefab : made.prefabs)
            prefab->SetSelfActiveInternal(false);
    }
    // The further scenes' shared assets: their preload data only (their objects use the first
    // scene's shared assets, which stay loaded), so that each level has the file beside it.
    for (size_t scene = 1; ok && scene <= description.sceneNames.size(); ++scene)
    {
        // The preload data are new and empty. One further scene gives "sharedassets1.assets"
        // beside "level1"; without further scenes the loop does not run.
        ObjectFileWriter writer;
        writer.AddObject(*made.Asset<PreloadData>(), kPreloadDataLocal);
        ok = WriteFile(writer, folder, ("sharedassets" + std::to_string(scene) + ".assets").c_str(), error);
    }

    // The behaviours leave the managers they joined.
    made.DestroyGameObjects();
    // After the game objects are gone, since behaviours leave the managers as they are destroyed
    // and need the build's own in the slots until then. Both managers belong to made and are freed
    // on return, so the slots must not name them any longer.
    SetGameManager(kMonoManagerSlot, previousScripts);
    SetGameManager(kDelayedCallManagerSlot, previousDelayedCalls);
    // False if any step failed, with the first reason in error. What made still holds is freed as
    // the function returns.
    return ok;
}
