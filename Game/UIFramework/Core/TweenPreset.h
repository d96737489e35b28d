// Tween presets and named paths. A TweenPreset (a behaviour filled in the editor) names one
// tween: a kind (0 to 37), a start delay, an auto-play flag and its arguments, which it keeps
// serialised as one typed array per value type (TweenArgSchema tells which array holds a name)
// and in usable form as an argument table, built on first use. Playing a preset starts a
// coroutine that waits for the delay, resolves a path name to the points of the TweenPath
// registered under it, and starts the table-driven kit's operation of its kind on its target.
// The kit's operations are reached through TweenPresetKit, which tests replace. Main thread.
#pragma once

#include "Game/UIFramework/Core/TweenArgSchema.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Math/Geometry.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Game
{
// The positions of a path's points (or members) in their typed array.
struct IndexList : ScriptObject
{
    ScriptRef<ScriptArray> positions; // Int32[]
};

// The lists one recording fills: parallel names, indexes and tags, and one typed list per
// value type (the enumerations as their 32-bit values, references as held objects).
struct TweenRecordLists
{
    std::vector<std::string> names;
    std::vector<int32_t> indexes;
    std::vector<const char*> tags; // null: no tag
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<bool> bools;
    std::vector<ScriptRef<ScriptObject>> texts;
    std::vector<OrvexEngine::Vector3> vectors;
    std::vector<OrvexEngine::Color> colours;
    std::vector<int32_t> spaces;
    std::vector<int32_t> easings;
    std::vector<int32_t> loops;
    std::vector<ScriptRef<ScriptObject>> objects;
    std::vector<ScriptRef<ScriptObject>> transforms;
    std::vector<ScriptRef<ScriptObject>> clips;
    std::vector<ScriptRef<ScriptObject>> sources;
    std::vector<ScriptRef<ScriptObject>> vectorPaths;
    std::vector<ScriptRef<ScriptObject>> transformPaths;
};

// Appends one argument: its name, its value converted to the typed list of the plain value
// type (raising invalid-cast for a value of another type, null-reference for a null value of a
// by-value type; the name is appended before the conversion), the value's position in that list
// and the tag. The 13 plain types and the integer and transform; not the two polymorphic ones.
void AddTweenValue(TweenRecordLists& lists, TweenValueType type, const std::string& name, ScriptObject* value, const char* tag = nullptr);

// The kit operations a preset calls, by kind (the kinds 3 and 4 get no target).
struct TweenPresetKit
{
    std::array<std::function<void(OrvexEngine::GameObject* target, const GameKits::TweenArgs& options)>, kTweenKindCount> operations;
    // The editor drawing of a path: the polyline through the points in the colour.
    std::function<void(const std::vector<OrvexEngine::Vector3>& points, OrvexEngine::Color colour)> drawPath;
};
// The table-driven kit's operations.
TweenPresetKit DefaultTweenPresetKit();
// The operations presets call (the kit's unless replaced); replacing returns the previous ones.
const TweenPresetKit& CurrentTweenPresetKit();
TweenPresetKit ReplaceTweenPresetKit(TweenPresetKit kit);

struct TweenPreset : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> presetName;
    bool autoPlay;
    float startDelay;
    int32_t kind;
    ScriptRef<ScriptArray> argNames;
    ScriptRef<ScriptArray> valueIndexes;
    ScriptRef<ScriptArray> typeTags;
    ScriptRef<ScriptArray> intValues;
    ScriptRef<ScriptArray> floatValues;
    ScriptRef<ScriptArray> boolValues;
    ScriptRef<ScriptArray> textValues;
    ScriptRef<ScriptArray> vectorValues;
    ScriptRef<ScriptArray> colourValues;
    ScriptRef<ScriptArray> spaceValues;
    ScriptRef<ScriptArray> easingValues;
    ScriptRef<ScriptArray> loopValues;
    ScriptRef<ScriptArray> objectValues;
    ScriptRef<ScriptArray> transformValues;
    ScriptRef<ScriptArray> clipValues;
    ScriptRef<ScriptArray> sourceValues;
    ScriptRef<ScriptArray> vectorPathLists;
    ScriptRef<ScriptArray> transformPathLists;
    std::shared_ptr<GameKits::TweenArgs> args; // null until first use
    ScriptRef<OrvexEngine::GameObject> tweenTarget;

    void Construct();

    // The first preset on the owner itself (disabled ones included) named exactly name; raises
    // an argument error when there is none, a null-reference error for a null owner.
    static TweenPreset* Find(OrvexEngine::GameObject* owner, const std::string& name);

    // The arguments (rebuilt from the arrays when absent). Setting them records the arrays.
    std::shared_ptr<GameKits::TweenArgs> GetArgs();
    void SetArgs(std::shared_ptr<GameKits::TweenArgs> value);
    // tweenTarget when it is alive, else the preset's own game object.
    ScriptRef<OrvexEngine::GameObject> GetTarget();
    void SetTarget(OrvexEngine::GameObject* target) { tweenTarget = ScriptRef<OrvexEngine::GameObject>(target); }

    // Starts another run of the preset (a coroutine on the preset).
    void Play();
    // Engine start: plays when autoPlay is set.
    void Start();
    void RebuildValues();
    void RecordValues();
    static void ReportError();

    ScriptCoroutine Run();
};

struct TweenPath : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> registryName;
    OrvexEngine::Color drawColour;
    ScriptRef<ScriptList> points; // List`1 of Vector3
    int32_t unused;
    ScriptRef<ScriptString> spareText;

    void Construct();
    // Engine message when the component becomes active: joins the registry under its
    // lower-cased name (a different path of that name raises the argument error).
    void Register();
    // A new copy of the points of the path registered under the name (letter case ignored), or
    // null with one information line. A null name raises a null-reference error.
    static ScriptRef<ScriptArray> GetPath(ScriptString* name);
    // The editor's drawing message: an enabled path with points asks the tween kit to draw the
    // polyline through them in drawColour. The player has no editor, so only a caller of its own
    // (a test) sends it; the kit draws with the engine's gizmo lines, which a player never shows.
    void DrawGizmo();
};

void RegisterTweenPresetClasses();
} // namespace Game
