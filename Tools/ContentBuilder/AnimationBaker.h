// The content builder's animation tools: the clip baker (keyed rotation, Euler, position,
// scale and float curves with events, from a ".clip" source, into an AnimationClip with its
// curve sets, its muscle clip constant of streamed, dense and constant curves and their generic
// bindings, rotation curves compressed on request) and the controller compiler (parameters,
// layers, state machines, states, transitions, conditions and blend trees, from a
// ".controller" source, into an AnimatorController with its constant, name table and clip
// list), and override controllers (a ".override" source naming the controller overridden and
// the clips replaced). Main thread, with the engine's classes registered.
//
// ".clip" lines ('#' starts a comment; keys are "time:v1,v2,..." words):
//   sampleRate <rate>            loop <true|false>      compressed <true|false>   legacy <true|false>
//   wrap <code>
//   rotation <path> [dense] <keys...>        (x, y, z, w)
//   euler <path> [dense] <keys...>           (degrees about x, y, z; rotation order Z, X, Y)
//   position <path> [dense] <keys...>        scale <path> [dense] <keys...>
//   float <path> <class> <attribute> [dense] <keys...>
//   (a path is the transform's below the animated object, names joined by '/'; "." is the
//   animated object itself)
//   event <time> <function> [data=<text>] [float=<f>] [int=<i>]
// ".controller" lines:
//   parameter <float|int|bool|trigger> <name> [default]
//   machine <name> default=<state>
//   layer <name> machine=<machine> [weight=<w>] [additive]
//   state <machine> <name> [clip=<clip>] [speed=<s>] [tag=<tag>] [mirror]
//         [blend=<1d|simple|freeform|cartesian|direct> [x=<parameter>] [y=<parameter>] [normalized]
//          children=<clip>@<threshold>|<clip>@<x>@<y>|<clip>@<parameter>,...]
//   transition <machine> <from|any> <to> [exit=<t>] [duration=<d>] [offset=<o>] [fixed] [self]
//         [interrupt=<source|destination|source-destination|destination-source>] [when <condition>...]
//   conditions: <p> (true), !<p> (false), <p>><v>, <p><<v>, <p>==<v>, <p>!=<v>
// ".override" lines:
//   controller <name>                 (an animator controller or an override built before it)
//   replace <original clip> <replacement clip>
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AnimationClip;
class AnimatorController;
class AnimatorOverrideController;
class RuntimeAnimatorController;

struct ClipCurveSource
{
    enum Kind
    {
        kRotation,
        kEuler,
        kPosition,
        kScale,
        kFloat,
    };
    Kind kind = kPosition;
    std::string path;
    std::string className; // float curves
    std::string attribute; // float curves
    bool dense = false;
    std::vector<std::array<float, 5>> keys; // time, then the curve's values
};

struct ClipEventSource
{
    float time = 0.0f;
    std::string function;
    std::string data;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
};

struct ClipSource
{
    float sampleRate = 60.0f;
    bool loop = false;
    bool compressed = false;
    bool legacy = false;
    int32_t wrapMode = 0;
    std::vector<ClipCurveSource> curves;
    std::vector<ClipEventSource> events;
};

struct ControllerSource
{
    struct Parameter
    {
        uint32_t type = 1; // the value type code: 1 float, 3 int, 4 bool, 9 trigger
        std::string name;
        float value = 0.0f;
    };
    struct Condition
    {
        std::string parameter;
        uint32_t mode = 1;
        float threshold = 0.0f;
    };
    struct Transition
    {
        std::string machine, from, to; // from empty: any state
        bool hasExitTime = false;
        float exitTime = 0.9f;
        float duration = 0.0f;
        float offset = 0.0f;
        bool fixed = false;
        bool toSelf = false;
        int32_t interruption = 0;
        std::vector<Condition> conditions;
    };
    struct Child
    {
        std::string clip;
        float threshold = 0.0f;
        float x = 0.0f, y = 0.0f;
        std::string parameter;
    };
    struct State
    {
        std::string machine, name, tag, clip;
        float speed = 1.0f;
        bool mirror = false;
        int32_t blendType = -1; // -1: a single clip (or nothing)
        std::string x, y;
        bool normalized = false;
        std::vector<Child> children;
    };
    struct Machine
    {
        std::string name, defaultState;
    };
    struct Layer
    {
        std::string name, machine;
        float weight = 1.0f;
        bool additive = false;
    };
    std::vector<Parameter> parameters;
    std::vector<Machine> machines;
    std::vector<Layer> layers;
    std::vector<State> states;
    std::vector<Transition> transitions;
};

// Parse and build: false with "line <n>: <why>" (or the reason) in *error.
bool ParseClipSource(const std::string& text, ClipSource& out, std::string* error);
bool BakeClip(const ClipSource& source, AnimationClip& clip, std::string* error);
bool ParseControllerSource(const std::string& text, ControllerSource& out, std::string* error);
// The controller's clips are found by name among the given ones.
bool CompileController(const ControllerSource& source, const std::vector<AnimationClip*>& clips, AnimatorController& controller,
                       std::string* error);

struct OverrideSource
{
    std::string controller;
    std::vector<std::pair<std::string, std::string>> replacements; // original, replacement
};

bool ParseOverrideSource(const std::string& text, OverrideSource& out, std::string* error);
// The controller overridden and the clips are found by name among the given ones.
bool CompileOverrideController(const OverrideSource& source, const std::vector<AnimationClip*>& clips,
                               const std::vector<RuntimeAnimatorController*>& controllers, AnimatorOverrideController& controller,
                               std::string* error);
