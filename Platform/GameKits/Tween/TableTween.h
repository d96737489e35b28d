// The table-driven tween kit: a tween is started on a game object with an argument table keyed
// by the argument names below (boxed script values: floats, booleans, texts, Vector3, Color,
// the kit's easing and loop enumerations, the engine's Space, game objects, transforms, audio
// sources and clips, Vector3 and Transform arrays for paths). A value of another type than an
// argument takes is ignored. Callbacks are called by method name on their receiving object (the
// tween's own game object unless the table names one) with their argument, through the engine's
// message send (no receiver needed). Every tween belongs to its game object: TableTweenStop ends
// them all. The tweens run in the tween engine (Tweens.h). Main thread.
#pragma once

#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Geometry.h"

#include <string>
#include <utility>
#include <vector>

namespace GameKits
{
// The argument names the kit reads (the same texts name the preset arguments of the game).
namespace TableTweenArgs
{
inline constexpr const char* kAudioSource = "audioSource";
inline constexpr const char* kVolume = "volume";
inline constexpr const char* kPitch = "pitch";
inline constexpr const char* kDuration = "duration";
inline constexpr const char* kDelay = "delay";
inline constexpr const char* kEase = "ease";
inline constexpr const char* kLoop = "loop";
inline constexpr const char* kOnStart = "onStart";
inline constexpr const char* kOnStartTarget = "onStartTarget";
inline constexpr const char* kOnStartArgument = "onStartArgument";
inline constexpr const char* kOnUpdate = "onUpdate";
inline constexpr const char* kOnUpdateTarget = "onUpdateTarget";
inline constexpr const char* kOnUpdateArgument = "onUpdateArgument";
inline constexpr const char* kOnComplete = "onComplete";
inline constexpr const char* kOnCompleteTarget = "onCompleteTarget";
inline constexpr const char* kOnCompleteArgument = "onCompleteArgument";
inline constexpr const char* kRealTime = "realTime";
inline constexpr const char* kAmount = "amount";
inline constexpr const char* kColour = "colour";
inline constexpr const char* kRed = "red";
inline constexpr const char* kGreen = "green";
inline constexpr const char* kBlue = "blue";
inline constexpr const char* kAlpha = "alpha";
inline constexpr const char* kColourProperty = "colourProperty";
inline constexpr const char* kWithChildren = "withChildren";
inline constexpr const char* kAlphaAmount = "alphaAmount";
inline constexpr const char* kLookAt = "lookAt";
inline constexpr const char* kLookAxis = "lookAxis";
inline constexpr const char* kSpeed = "speed";
inline constexpr const char* kX = "x";
inline constexpr const char* kY = "y";
inline constexpr const char* kZ = "z";
inline constexpr const char* kOrientToPath = "orientToPath";
inline constexpr const char* kLookDuration = "lookDuration";
inline constexpr const char* kSpace = "space";
inline constexpr const char* kPosition = "position";
inline constexpr const char* kPath = "path";
inline constexpr const char* kMoveToPath = "moveToPath";
inline constexpr const char* kLookAhead = "lookAhead";
inline constexpr const char* kLocal = "local";
inline constexpr const char* kPlanarPosition = "planarPosition";
inline constexpr const char* kRotation = "rotation";
inline constexpr const char* kScale = "scale";
inline constexpr const char* kAudioClip = "audioClip";
inline constexpr const char* kFrom = "from";
inline constexpr const char* kTo = "to";
// A callback's receiving object and argument: its method-name key with these suffixes.
inline constexpr const char* kTargetSuffix = "Target";
inline constexpr const char* kArgumentSuffix = "Argument";
} // namespace TableTweenArgs

// An argument table: names to boxed values, in insertion order (setting a name again keeps its
// place and replaces the value).
class TweenArgs
{
public:
    using Entry = std::pair<std::string, ScriptRef<ScriptObject>>;

    void Set(const std::string& name, ScriptObject* value);
    // The value, or null when the name is absent (or holds null).
    ScriptObject* Get(const std::string& name) const;
    bool Has(const std::string& name) const;
    bool Remove(const std::string& name);
    size_t Count() const { return m_Entries.size(); }
    const std::vector<Entry>& Entries() const { return m_Entries; }
    void Clear() { m_Entries.clear(); }

private:
    std::vector<Entry> m_Entries;
};

// Boxed values as the kit reads them.
ScriptRef<ScriptObject> BoxFloat(float value);
ScriptRef<ScriptObject> BoxDouble(double value);
ScriptRef<ScriptObject> BoxInt(int32_t value);
ScriptRef<ScriptObject> BoxBool(bool value);
ScriptRef<ScriptObject> BoxVector3(OrvexEngine::Vector3 value);
ScriptRef<ScriptObject> BoxColour(OrvexEngine::Color value);
ScriptRef<ScriptObject> BoxEase(TweenEase value);
ScriptRef<ScriptObject> BoxLoop(TweenLoop value);
ScriptRef<ScriptObject> BoxSpace(OrvexEngine::Space value);
ScriptRef<ScriptObject> BoxText(const std::string& value);

// The managed classes of the kit's easing and loop enumerations (in the game's assembly) and of
// the engine's Space (in the engine's); registered by RegisterTweenKitClasses. Idempotent.
void RegisterTweenKitClasses();
ScriptClass* TweenEaseClass();
ScriptClass* TweenLoopClass();
ScriptClass* SpaceClass();

// The operations. Each returns the tween it started (null for the ones applied at once, and
// when the game object is missing).
// Audio: the volume and pitch of the audio source (the argument, else the object's own).
TweenHandle TableTweenAudioFrom(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenAudioTo(OrvexEngine::GameObject* target, const TweenArgs& args);
void TableTweenAudioUpdate(OrvexEngine::GameObject* target, const TweenArgs& args);
// Plays the clip once on the audio source (the argument, else the object's own) after the delay.
TweenHandle TableTweenStab(OrvexEngine::GameObject* target, const TweenArgs& args);
// The full-screen fade: this kit has no fade object, so both log an error and start nothing.
TweenHandle TableTweenScreenFadeFrom(const TweenArgs& args);
TweenHandle TableTweenScreenFadeTo(const TweenArgs& args);
// The colour of the object's canvas graphics (and its children's unless withChildren is false):
// the whole colour, or single channels; alpha also from alphaAmount or a float amount.
TweenHandle TableTweenColourFrom(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenColourTo(OrvexEngine::GameObject* target, const TweenArgs& args);
void TableTweenColourUpdate(OrvexEngine::GameObject* target, const TweenArgs& args);
// Turning to face a point or a transform (lookAt), optionally about one axis only (lookAxis).
TweenHandle TableTweenLookFrom(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenLookTo(OrvexEngine::GameObject* target, const TweenArgs& args);
void TableTweenLookUpdate(OrvexEngine::GameObject* target, const TweenArgs& args);
// Position: by an amount in a space (Add: world space by default; By: self space by default),
// from or to a position (a Vector3, a transform's position, x/y/z) or along a path (a Vector3 or
// Transform array), world or local.
TweenHandle TableTweenMoveAdd(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenMoveBy(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenMoveFrom(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenMoveTo(OrvexEngine::GameObject* target, const TweenArgs& args);
void TableTweenMoveUpdate(OrvexEngine::GameObject* target, const TweenArgs& args);
// A push by the amount that springs back to the start.
TweenHandle TableTweenPunchPosition(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenPunchRotation(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenPunchScale(OrvexEngine::GameObject* target, const TweenArgs& args);
// Rotation in degrees: Add adds the amount, By turns by amount whole turns, From/To reach a
// rotation (Vector3 Euler angles or a transform's), keeping turns past 360 degrees.
TweenHandle TableTweenRotateAdd(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenRotateBy(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenRotateFrom(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenRotateTo(OrvexEngine::GameObject* target, const TweenArgs& args);
void TableTweenRotateUpdate(OrvexEngine::GameObject* target, const TweenArgs& args);
// Local scale: Add adds the amount, By multiplies by it, From/To reach a scale.
TweenHandle TableTweenScaleAdd(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenScaleBy(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenScaleFrom(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenScaleTo(OrvexEngine::GameObject* target, const TweenArgs& args);
void TableTweenScaleUpdate(OrvexEngine::GameObject* target, const TweenArgs& args);
// A shake of at most the amount an axis, fading out, ending where it started.
TweenHandle TableTweenShakePosition(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenShakeRotation(OrvexEngine::GameObject* target, const TweenArgs& args);
TweenHandle TableTweenShakeScale(OrvexEngine::GameObject* target, const TweenArgs& args);
// A number from `from` to `to`; the update callback receives the current value (a boxed float).
TweenHandle TableTweenValueTo(OrvexEngine::GameObject* target, const TweenArgs& args);

// Ends every table tween on the object (none completes); returns how many.
int32_t TableTweenStop(OrvexEngine::GameObject* target);
} // namespace GameKits
