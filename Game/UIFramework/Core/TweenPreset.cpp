/*
 * Stores a tween's arguments in serialisable arrays and plays them through a replaceable table of
 * tween operations. SetArgs keeps an argument table and records it into the arrays; GetArgs
 * rebuilds the table from them when none is held. Play starts the Run coroutine, which waits,
 * copies the arguments, turns a path name into points and hands the copy to Dispatch. Named paths
 * enter a process-wide map when they are enabled, so a path must have been enabled before a preset
 * that names it plays.
 */
#include "Game/UIFramework/Core/TweenPreset.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Texture.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace Game
{
namespace Literals = GameLiterals::TweenPresets;
namespace Args = GameKits::TableTweenArgs;
using OrvexEngine::Color;
using OrvexEngine::GameObject;
using OrvexEngine::Object;
using OrvexEngine::Transform;
using OrvexEngine::Vector3;
using VT = TweenValueType;

namespace
{
// Set by RegisterTweenPresetClasses and read through IndexListClass, which runs that registration
// while this is still null.
ScriptClass* s_IndexListClass = nullptr;

const ScriptCorlibClasses& Corlib()
{
    return ScriptGetCorlibClasses();
}

[[noreturn]] void RaiseIndexOutOfRange()
{
    ScriptRaise(ScriptExceptionNew(Corlib().indexOutOfRangeException, "Index was outside the bounds of the array.", nullptr));
}

// Reads the value's class, so callers rule out null first. The namespace and its dot appear only
// when there is one: a class Foo in namespace Bar is reported as Bar.Foo, one without a namespace
// as Foo.
[[noreturn]] void RaiseCast(const ScriptObject* value, const ScriptClass* to)
{
    RaiseInvalidCastError("Specified cast is not valid: " + (value->m_Class->nameSpace.empty() ? std::string() : value->m_Class->nameSpace + ".") +
                          value->m_Class->name + " to " + to->name);
}

// Does no type check: the boxed bytes are read as T whatever they hold, so the caller must have
// compared the class first. The const_cast only satisfies the unbox call's parameter; the value is
// read, not changed.
template<class T>
T Unboxed(const ScriptObject* value)
{
    return *static_cast<const T*>(ScriptObjectUnbox(const_cast<ScriptObject*>(value)));
}

// An enumeration whose values are 32-bit integers (its value field's type).
bool IsInt32Enum(const ScriptClass* klass)
{
    if (!klass->isEnum)
        return false;
    // A CLI enumeration keeps its number in the field value__, whose type is the underlying one.
    // An enumeration over bytes or 64-bit integers is refused, since ConvertInt reads exactly 32
    // bits.
    for (const ScriptField* field : klass->fields)
        if (field->name == "value__")
            return field->type.klass == Corlib().int32;
    return false;
}

// The by-value conversions: a present value of exactly the type (any 32-bit integer or
// enumeration over 32-bit integers for the integer and the enumerations).
int32_t ConvertInt(const ScriptObject* value, const ScriptClass* to)
{
    // The target class is used only in the error text. One 32-bit enumeration is accepted where
    // another is wanted, and its number is taken over unchanged.
    if (value == nullptr)
        ScriptRaiseNullReference();
    if (value->m_Class != Corlib().int32 && !IsInt32Enum(value->m_Class))
        RaiseCast(value, to);
    return Unboxed<int32_t>(value);
}

// Stricter than ConvertInt: a boxed integer given for a float argument raises, because Unboxed
// reinterprets the bytes and would not convert the number.
template<class T>
T ConvertExact(const ScriptObject* value, const ScriptClass* klass)
{
    if (value == nullptr)
        ScriptRaiseNullReference();
    if (value->m_Class != klass)
        RaiseCast(value, klass);
    return Unboxed<T>(value);
}

// The reference conversion: null, or an instance of the class or of a class derived from it.
ScriptRef<ScriptObject> ConvertReference(ScriptObject* value, const ScriptClass* klass)
{
    // Null passes here, unlike in the by-value conversions, so an object argument that was left
    // empty can still be recorded.
    if (value != nullptr && !ScriptClassIsSubclassOf(value->m_Class, klass, false))
        RaiseCast(value, klass);
    return ScriptRef<ScriptObject>(value);
}

ScriptClass* IndexListClass()
{
    if (s_IndexListClass == nullptr)
        RegisterTweenPresetClasses();
    return s_IndexListClass;
}

// Elements are written in place, so T must have the size and layout of the element class. The
// enumeration lists rely on this: they hold int32_t and pass their enumeration class as the
// element.
template<class T>
ScriptRef<ScriptArray> ValueArray(ScriptClass* element, const std::vector<T>& values)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(element, values.size());
    for (size_t i = 0; i < values.size(); ++i)
        array->At<T>(i) = values[i];
    return array;
}

ScriptRef<ScriptArray> BoolArray(const std::vector<bool>& values)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(Corlib().boolean, values.size());
    for (size_t i = 0; i < values.size(); ++i)
        array->At<bool>(i) = values[i];
    return array;
}

ScriptRef<ScriptArray> ReferenceArray(ScriptClass* element, const std::vector<ScriptRef<ScriptObject>>& values)
{
    ScriptRef<ScriptArray> array = ScriptArrayNew(element, values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        ScriptObject* item = values[i].Get();
        // The slot is a raw pointer, so the reference is counted by hand. Without it the object
        // could be freed once the vector drops its own reference, leaving the array with a
        // dangling pointer.
        if (item != nullptr)
            item->Retain();
        array->At<ScriptObject*>(i) = item;
    }
    return array;
}

ScriptRef<ScriptArray> TextArray(const std::vector<std::string>& values)
{
    std::vector<ScriptRef<ScriptObject>> texts;
    for (const std::string& value : values)
        texts.emplace_back(ScriptStringNew(value.c_str()).Get());
    return ReferenceArray(Corlib().string, texts);
}

ScriptRef<ScriptArray> TagArray(const std::vector<const char*>& values)
{
    std::vector<ScriptRef<ScriptObject>> texts;
    // A null tag becomes a null element instead of being dropped, so the tags stay in step with
    // the names. TagOf turns it into empty text when it is read back.
    for (const char* value : values)
        texts.emplace_back(value != nullptr ? ScriptRef<ScriptObject>(ScriptStringNew(value).Get()) : ScriptRef<ScriptObject>());
    return ReferenceArray(Corlib().string, texts);
}

// Element j of the array, checked.
void CheckIndex(const ScriptArray* array, int64_t j)
{
    if (array == nullptr)
        ScriptRaiseNullReference();
    // The index arrives as a signed 64-bit number, so a negative one is caught here before a cast
    // to size_t could turn it into a huge one.
    if (j < 0 || size_t(j) >= ScriptArrayLength(array))
        RaiseIndexOutOfRange();
}

template<class T>
T ValueAt(ScriptArray* array, int64_t j)
{
    CheckIndex(array, j);
    return array->At<T>(size_t(j));
}

ScriptObject* ReferenceAt(ScriptArray* array, int64_t j)
{
    CheckIndex(array, j);
    return array->At<ScriptObject*>(size_t(j));
}

// The class decides what the boxed value is: the same int32_t becomes a plain integer or one of
// the kit's enumerations.
template<class T>
ScriptRef<ScriptObject> Box(ScriptClass* klass, T value)
{
    return ScriptValueBox(klass, &value);
}

std::string TagOf(ScriptArray* tags, size_t i)
{
    ScriptObject* tag = ReferenceAt(tags, int64_t(i));
    return tag != nullptr ? ScriptStringToUtf8(static_cast<ScriptString*>(tag)) : std::string();
}

// Path names are lower-cased by the game's one culture (the root locale's full case rules), so a
// name with accented capitals finds its path in any letter case.
std::string LowerCase(const std::string& text)
{
    return LowerCaseRoot(text);
}

std::map<std::string, ScriptRef<TweenPath>>& PathRegistry()
{
    static auto* registry = new std::map<std::string, ScriptRef<TweenPath>>(); // never released: entries stay for the run
    return *registry;
}

TweenPresetKit& KitSlot()
{
    // Filled with the default kit on first use, so a ReplaceTweenPresetKit call that comes first
    // hands back the defaults.
    static TweenPresetKit kit = DefaultTweenPresetKit();
    return kit;
}

// Maps a kind to a slot of the current kit. Kinds 8, 9, 10 and 18 have no operation of their own
// and use slots 5, 6, 7 and 17, some after their options are adapted. The options are written to,
// so the caller must pass a copy. An empty slot means that nothing is run.
void Dispatch(int32_t kind, GameObject* target, GameKits::TweenArgs& options)
{
    if (kind < 0 || kind >= kTweenKindCount)
        RaiseArgumentError(Literals::kUnknownKind + std::to_string(kind));
    const TweenPresetKit& kit = CurrentTweenPresetKit();
    int32_t operation = kind;
    switch (kind)
    {
        // Screen fades act on no object, so they get a null target and return before the shared
        // call below, which would pass the preset's one.
        case 3:
        case 4:
            if (kit.operations[size_t(kind)])
                kit.operations[size_t(kind)](nullptr, options);
            return;
        // Subtracting 3 sends kind 8 to slot 5 (colour from) and kind 9 to slot 6 (colour to),
        // with the options unchanged.
        case 8:
        case 9: operation = kind - 3; break;
        case 10:
            // The schema of kind 7, whose slot is used here, knows the alpha argument but not the
            // alpha amount, so the value is copied to the name that operation takes.
            options.Set(Args::kAlpha, options.Get(Args::kAlphaAmount));
            operation = 7;
            break;
        case 18:
            // A planar position sets x and y and keeps the target's depth. With the point (3, 4,
            // 9) and a target at local z -2, the position becomes (3, 4, -2). It is marked as
            // local because that z was read in local space.
            if (options.Has(Args::kPlanarPosition))
            {
                ScriptObject* planar = options.Get(Args::kPlanarPosition);
                const Vector3 point = ConvertExact<Vector3>(planar, OrvexEngine::ScriptClassOf<Vector3>());
                const float z = target->get_transform()->get_localPosition().z;
                options.Set(Args::kPosition, GameKits::BoxVector3(Vector3(point.x, point.y, z)).Get());
                options.Set(Args::kLocal, GameKits::BoxBool(true).Get());
            }
            operation = 17;
            break;
        case 37:
            // Both names are set on the options at each play. The schema gives kind 37 only from,
            // to and duration, so no recorded callback is overwritten.
            options.Set(Args::kOnUpdate, GameKits::BoxText(Literals::kValueUpdateCallback).Get());
            options.Set(Args::kOnComplete, GameKits::BoxText(Literals::kValueCompleteCallback).Get());
            break;
        default: break;
    }
    if (kit.operations[size_t(operation)])
        kit.operations[size_t(operation)](target, options);
}
} // namespace

// Adds one argument to the parallel names, indexes and tags, and its value to the list of its
// type. The index is the value's place in that list, so the third float gets 2. A conversion that
// raises leaves a name without an index; the lists must then be dropped, as happens in
// RecordValues, where they are local.
void AddTweenValue(TweenRecordLists& lists, TweenValueType type, const std::string& name, ScriptObject* value, const char* tag)
{
    lists.names.push_back(name);
    size_t index = 0;
    switch (type)
    {
        case VT::Integer:
            lists.ints.push_back(ConvertInt(value, Corlib().int32));
            index = lists.ints.size();
            break;
        case VT::Easing:
            lists.easings.push_back(ConvertInt(value, GameKits::TweenEaseClass()));
            index = lists.easings.size();
            break;
        case VT::LoopMode:
            lists.loops.push_back(ConvertInt(value, GameKits::TweenLoopClass()));
            index = lists.loops.size();
            break;
        case VT::Space:
            lists.spaces.push_back(ConvertInt(value, GameKits::SpaceClass()));
            index = lists.spaces.size();
            break;
        case VT::Float:
            lists.floats.push_back(ConvertExact<float>(value, Corlib().single));
            index = lists.floats.size();
            break;
        case VT::Boolean:
            lists.bools.push_back(ConvertExact<bool>(value, Corlib().boolean));
            index = lists.bools.size();
            break;
        case VT::Colour:
            lists.colours.push_back(ConvertExact<Color>(value, OrvexEngine::ScriptClassOf<Color>()));
            index = lists.colours.size();
            break;
        case VT::Vector3:
        // RecordValues has already told vectors from transforms and passes Vector3 or Transform,
        // so this label matters only to a caller that passes the schema's type with a vector
        // value.
        case VT::VectorOrTransform:
            lists.vectors.push_back(ConvertExact<Vector3>(value, OrvexEngine::ScriptClassOf<Vector3>()));
            index = lists.vectors.size();
            break;
        case VT::Text:
            lists.texts.push_back(ConvertReference(value, Corlib().string));
            index = lists.texts.size();
            break;
        case VT::GameObject:
            lists.objects.push_back(ConvertReference(value, OrvexEngine::ScriptClassOf<GameObject>()));
            index = lists.objects.size();
            break;
        case VT::Transform:
            lists.transforms.push_back(ConvertReference(value, OrvexEngine::ScriptClassOf<Transform>()));
            index = lists.transforms.size();
            break;
        case VT::AudioClip:
            lists.clips.push_back(ConvertReference(value, OrvexEngine::ScriptClassOf<OrvexEngine::AudioClip>()));
            index = lists.clips.size();
            break;
        case VT::AudioSource:
            lists.sources.push_back(ConvertReference(value, OrvexEngine::ScriptClassOf<OrvexEngine::AudioSource>()));
            index = lists.sources.size();
            break;
        case VT::Path:
            // An IndexList does not say what its positions refer to, so the tag decides. Any tag
            // other than the transform one, null included, files the list as a vector path.
            if (tag != nullptr && std::string(tag) == Literals::kTransformTag)
            {
                lists.transformPaths.push_back(ConvertReference(value, IndexListClass()));
                index = lists.transformPaths.size();
            }
            else
            {
                lists.vectorPaths.push_back(ConvertReference(value, IndexListClass()));
                index = lists.vectorPaths.size();
            }
            break;
    }
    // At this point index is the list's size after the push, one more than the new element's
    // place: a first element gives 1 - 1 = 0.
    lists.indexes.push_back(int32_t(index) - 1);
    lists.tags.push_back(tag);
}

// Slots 8, 9, 10 and 18 stay empty because Dispatch sends those kinds to other slots.
TweenPresetKit DefaultTweenPresetKit()
{
    using namespace GameKits;
    TweenPresetKit kit;
    // Two adapters are needed because the kit's functions return either a handle or nothing. The
    // handle is dropped, so a preset keeps no hold on the tween it started.
    auto started = [](TweenHandle (*operation)(GameObject*, const TweenArgs&)) {
        return [operation](GameObject* target, const TweenArgs& options) { operation(target, options); };
    };
    auto applied = [](void (*operation)(GameObject*, const TweenArgs&)) {
        return [operation](GameObject* target, const TweenArgs& options) { operation(target, options); };
    };
    auto& o = kit.operations;
    o[0] = started(&TableTweenAudioFrom);
    o[1] = started(&TableTweenAudioTo);
    o[2] = applied(&TableTweenAudioUpdate);
    o[3] = [](GameObject*, const TweenArgs& options) { TableTweenScreenFadeFrom(options); };
    o[4] = [](GameObject*, const TweenArgs& options) { TableTweenScreenFadeTo(options); };
    o[5] = started(&TableTweenColourFrom);
    o[6] = started(&TableTweenColourTo);
    o[7] = applied(&TableTweenColourUpdate);
    o[11] = started(&TableTweenLookFrom);
    o[12] = started(&TableTweenLookTo);
    o[13] = applied(&TableTweenLookUpdate);
    o[14] = started(&TableTweenMoveAdd);
    o[15] = started(&TableTweenMoveBy);
    o[16] = started(&TableTweenMoveFrom);
    o[17] = started(&TableTweenMoveTo);
    o[19] = applied(&TableTweenMoveUpdate);
    o[20] = started(&TableTweenPunchPosition);
    o[21] = started(&TableTweenPunchRotation);
    o[22] = started(&TableTweenPunchScale);
    o[23] = started(&TableTweenRotateAdd);
    o[24] = started(&TableTweenRotateBy);
    o[25] = started(&TableTweenRotateFrom);
    o[26] = started(&TableTweenRotateTo);
    o[27] = applied(&TableTweenRotateUpdate);
    o[28] = started(&TableTweenScaleAdd);
    o[29] = started(&TableTweenScaleBy);
    o[30] = started(&TableTweenScaleFrom);
    o[31] = started(&TableTweenScaleTo);
    o[32] = applied(&TableTweenScaleUpdate);
    o[33] = started(&TableTweenShakePosition);
    o[34] = started(&TableTweenShakeRotation);
    o[35] = started(&TableTweenShakeScale);
    o[36] = started(&TableTweenStab);
    o[37] = started(&TableTweenValueTo);
    kit.drawPath = [](const std::vector<Vector3>& points, Color colour) {
        OrvexEngine::Gizmos::set_color(colour);
        // Starts at 1 to join each point with the one before it: three points give two segments,
        // and a single point draws nothing.
        for (size_t i = 1; i < points.size(); ++i)
            OrvexEngine::Gizmos::DrawLine(points[i - 1], points[i]);
    };
    return kit;
}

const TweenPresetKit& CurrentTweenPresetKit()
{
    return KitSlot();
}

// Moves the old kit out before the new one goes in and returns it, so that the caller can put it
// back later. The swap applies to the whole process: presets and path gizmos both read this slot.
TweenPresetKit ReplaceTweenPresetKit(TweenPresetKit kit)
{
    TweenPresetKit previous = std::move(KitSlot());
    KitSlot() = std::move(kit);
    return previous;
}

// Kind 17 is the move-to operation. The argument arrays are not set here; RebuildValues takes null
// argNames as a preset without arguments.
void TweenPreset::Construct()
{
    presetName = ScriptStringNew("");
    autoPlay = false;
    startDelay = 0.0f;
    kind = 17;
}

// The name must match exactly, letter case included, and the first component wins when two share
// it. Presets without a name are passed over. When none matches, an argument error names both the
// preset and the object instead of a null being returned.
TweenPreset* TweenPreset::Find(GameObject* owner, const std::string& name)
{
    if (owner == nullptr)
        ScriptRaiseNullReference();
    ScriptRef<ScriptArray> presets = owner->GetComponents<TweenPreset>();
    const size_t count = presets ? ScriptArrayLength(presets.Get()) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        auto* preset = static_cast<TweenPreset*>(presets->At<ScriptObject*>(i));
        if (preset != nullptr && preset->presetName && ScriptStringToUtf8(preset->presetName.Get()) == name)
            return preset;
    }
    RaiseArgumentError(Literals::kFindFirst + name + Literals::kFindSecond + ScriptStringToUtf8(owner->get_name().Get()) + Literals::kFindThird);
}

// Hands out the table the preset holds, not a copy. Changes made through the pointer show in the
// next Run but do not reach the arrays until the table is recorded through SetArgs.
std::shared_ptr<GameKits::TweenArgs> TweenPreset::GetArgs()
{
    if (!args)
        RebuildValues();
    return args;
}

// Records at once so that the arrays match the new table. Each name is checked against the current
// kind, so kind has to be set before this call. A null table raises a null reference in
// RecordValues.
void TweenPreset::SetArgs(std::shared_ptr<GameKits::TweenArgs> value)
{
    args = std::move(value);
    RecordValues();
}

ScriptRef<GameObject> TweenPreset::GetTarget()
{
    // Uses the engine's own test instead of a pointer check, as a destroyed object can leave a
    // non-null reference behind. In that case the preset acts on its own game object.
    if (Object::op_Implicit(tweenTarget.Get()))
        return tweenTarget;
    return get_gameObject();
}

void TweenPreset::Play()
{
    StartCoroutine(Run());
}

void TweenPreset::Start()
{
    // Goes through Play, so startDelay applies to an automatic start as well.
    if (autoPlay)
        Play();
}

// The reverse of RecordValues: the schema gives each name its type, valueIndexes gives the place
// in that type's array, and typeTags settles the types with more than one form. A float argument
// with index 1 takes floatValues[1]. The kind must still be the one the arrays were recorded for,
// as a name it does not hold raises key-not-found.
void TweenPreset::RebuildValues()
{
    args = std::make_shared<GameKits::TweenArgs>();
    if (!argNames)
        return;
    const size_t count = ScriptArrayLength(argNames.Get());
    for (size_t i = 0; i < count; ++i)
    {
        ScriptObject* nameObject = argNames->At<ScriptObject*>(i);
        const std::string name = nameObject != nullptr ? ScriptStringToUtf8(static_cast<ScriptString*>(nameObject)) : std::string();
        // A name is required, whereas a null tag is allowed and reads as empty text.
        if (nameObject == nullptr)
            ScriptRaiseNullReference();
        const VT type = TweenArgSchema::Lookup(kind, name);
        // Both this read and the one into the value array are range-checked, so arrays that do not
        // fit together raise an error instead of being read past their end.
        const int64_t j = ValueAt<int32_t>(valueIndexes.Get(), int64_t(i));
        ScriptRef<ScriptObject> value;
        switch (type)
        {
            case VT::Integer: value = Box(Corlib().int32, ValueAt<int32_t>(intValues.Get(), j)); break;
            case VT::Float: value = Box(Corlib().single, ValueAt<float>(floatValues.Get(), j)); break;
            case VT::Boolean: value = Box(Corlib().boolean, ValueAt<bool>(boolValues.Get(), j)); break;
            case VT::Colour: value = Box(OrvexEngine::ScriptClassOf<Color>(), ValueAt<Color>(colourValues.Get(), j)); break;
            case VT::Space: value = Box(GameKits::SpaceClass(), ValueAt<int32_t>(spaceValues.Get(), j)); break;
            case VT::Easing: value = Box(GameKits::TweenEaseClass(), ValueAt<int32_t>(easingValues.Get(), j)); break;
            case VT::LoopMode: value = Box(GameKits::TweenLoopClass(), ValueAt<int32_t>(loopValues.Get(), j)); break;
            case VT::Text: value = ScriptRef<ScriptObject>(ReferenceAt(textValues.Get(), j)); break;
            case VT::GameObject: value = ScriptRef<ScriptObject>(ReferenceAt(objectValues.Get(), j)); break;
            case VT::Transform: value = ScriptRef<ScriptObject>(ReferenceAt(transformValues.Get(), j)); break;
            case VT::AudioClip: value = ScriptRef<ScriptObject>(ReferenceAt(clipValues.Get(), j)); break;
            case VT::AudioSource: value = ScriptRef<ScriptObject>(ReferenceAt(sourceValues.Get(), j)); break;
            case VT::Vector3: value = Box(OrvexEngine::ScriptClassOf<Vector3>(), ValueAt<Vector3>(vectorValues.Get(), j)); break;
            case VT::VectorOrTransform:
            {
                // Values of this type lie in one of two arrays, and the tag picks which. With any
                // other tag the argument is left out: continue moves on to the next name and skips
                // the Set at the end of the loop.
                const std::string tag = TagOf(typeTags.Get(), i);
                if (tag == Literals::kVectorTag)
                    value = Box(OrvexEngine::ScriptClassOf<Vector3>(), ValueAt<Vector3>(vectorValues.Get(), j));
                else if (tag == Literals::kTransformTag)
                    value = ScriptRef<ScriptObject>(ReferenceAt(transformValues.Get(), j));
                else
                    continue;
                break;
            }
            case VT::Path:
            {
                const std::string tag = TagOf(typeTags.Get(), i);
                if (tag == Literals::kVectorTag || tag == Literals::kTransformTag)
                {
                    const bool vectors = tag == Literals::kVectorTag;
                    // Two steps lead to the points: j selects the list, and the list's positions
                    // select the elements. Positions 1, 2, 3 pick vectorValues[1] to
                    // vectorValues[3], an array that path points share with single vector
                    // arguments. A list without positions gives an empty path.
                    auto* list = static_cast<IndexList*>(ReferenceAt(vectors ? vectorPathLists.Get() : transformPathLists.Get(), j));
                    if (list == nullptr)
                        ScriptRaiseNullReference();
                    const size_t n = list->positions ? ScriptArrayLength(list->positions.Get()) : 0;
                    ScriptRef<ScriptArray> points = ScriptArrayNew(vectors ? OrvexEngine::ScriptClassOf<Vector3>() : OrvexEngine::ScriptClassOf<Transform>(), n);
                    for (size_t k = 0; k < n; ++k)
                    {
                        const int64_t p = list->positions->At<int32_t>(k);
                        if (vectors)
                            points->At<Vector3>(k) = ValueAt<Vector3>(vectorValues.Get(), p);
                        else
                        {
                            ScriptObject* member = ReferenceAt(transformValues.Get(), p);
                            // As in ReferenceArray, the raw slot needs a counted reference of its
                            // own, because transformValues may be replaced while this path is in
                            // use.
                            if (member != nullptr)
                                member->Retain();
                            points->At<ScriptObject*>(k) = member;
                        }
                    }
                    value = ScriptRef<ScriptObject>(points.Get());
                }
                else if (tag == Literals::kPathNameTag)
                    value = ScriptRef<ScriptObject>(ReferenceAt(textValues.Get(), j));
                else
                    continue;
                break;
            }
        }
        args->Set(name, value.Get());
    }
}

// Fills local lists first and replaces the arrays only after each argument has been converted, so
// a bad value raises with the old arrays still in place. The arrays must change together, since an
// index means something only against the lists it was made with.
void TweenPreset::RecordValues()
{
    if (!args)
        ScriptRaiseNullReference();
    TweenRecordLists lists;
    for (const GameKits::TweenArgs::Entry& entry : args->Entries())
    {
        const std::string& name = entry.first;
        ScriptObject* value = entry.second.Get();
        const VT type = TweenArgSchema::Lookup(kind, name);
        if (type == VT::VectorOrTransform)
        {
            // Null has no class to go by and is recorded as an empty transform; the vector branch
            // would raise on it.
            if (value != nullptr && value->m_Class != OrvexEngine::ScriptClassOf<Transform>())
                AddTweenValue(lists, VT::Vector3, name, value, Literals::kVectorTag);
            else
                AddTweenValue(lists, VT::Transform, name, value, Literals::kTransformTag);
            continue;
        }
        if (type != VT::Path)
        {
            AddTweenValue(lists, type, name, value, nullptr);
            continue;
        }
        if (value == nullptr)
            ScriptRaiseNullReference();
        ScriptClass* klass = value->m_Class;
        // The class of the array itself tells vectors from transforms, without a look at the
        // elements, so an empty path keeps its kind and is recorded with no positions.
        if (klass == ScriptArrayClassOf(OrvexEngine::ScriptClassOf<Vector3>()) || klass == ScriptArrayClassOf(OrvexEngine::ScriptClassOf<Transform>()))
        {
            const bool vectors = klass->elementClass == OrvexEngine::ScriptClassOf<Vector3>();
            auto* array = static_cast<ScriptArray*>(value);
            const size_t n = ScriptArrayLength(array);
            ScriptRef<ScriptArray> positions = ScriptArrayNew(Corlib().int32, n);
            for (size_t k = 0; k < n; ++k)
            {
                if (vectors)
                {
                    // Points are appended to the list that single vectors also use. If one vector
                    // argument already holds place 0, a path of three points gets the positions 1,
                    // 2 and 3.
                    lists.vectors.push_back(array->At<Vector3>(k));
                    positions->At<int32_t>(k) = int32_t(lists.vectors.size() - 1);
                }
                else
                {
                    lists.transforms.emplace_back(array->At<ScriptObject*>(k));
                    positions->At<int32_t>(k) = int32_t(lists.transforms.size() - 1);
                }
            }
            ScriptRef<IndexList> list = OrvexEngine::NewScriptObject<IndexList>(IndexListClass());
            list->positions = positions;
            AddTweenValue(lists, VT::Path, name, list.Get(), vectors ? Literals::kVectorTag : Literals::kTransformTag);
        }
        else if (klass == Corlib().string)
            AddTweenValue(lists, VT::Text, name, value, Literals::kPathNameTag);
        // Any other value of a path argument is left out.
    }
    // The first three arrays run in step, with one element for each recorded argument. The value
    // arrays after them have lengths of their own.
    argNames = TextArray(lists.names);
    valueIndexes = ValueArray(Corlib().int32, lists.indexes);
    typeTags = TagArray(lists.tags);
    intValues = ValueArray(Corlib().int32, lists.ints);
    floatValues = ValueArray(Corlib().single, lists.floats);
    boolValues = BoolArray(lists.bools);
    textValues = ReferenceArray(Corlib().string, lists.texts);
    vectorValues = ValueArray(OrvexEngine::ScriptClassOf<Vector3>(), lists.vectors);
    colourValues = ValueArray(OrvexEngine::ScriptClassOf<Color>(), lists.colours);
    spaceValues = ValueArray(GameKits::SpaceClass(), lists.spaces);
    easingValues = ValueArray(GameKits::TweenEaseClass(), lists.easings);
    loopValues = ValueArray(GameKits::TweenLoopClass(), lists.loops);
    objectValues = ReferenceArray(OrvexEngine::ScriptClassOf<GameObject>(), lists.objects);
    transformValues = ReferenceArray(OrvexEngine::ScriptClassOf<Transform>(), lists.transforms);
    clipValues = ReferenceArray(OrvexEngine::ScriptClassOf<OrvexEngine::AudioClip>(), lists.clips);
    sourceValues = ReferenceArray(OrvexEngine::ScriptClassOf<OrvexEngine::AudioSource>(), lists.sources);
    vectorPathLists = ReferenceArray(IndexListClass(), lists.vectorPaths);
    transformPathLists = ReferenceArray(IndexListClass(), lists.transformPaths);
}

void TweenPreset::ReportError()
{
    OrvexEngine::Debug::LogError(ScriptStringNew(Literals::kReportError).Get());
}

// Reads the arguments and the target after the wait, so changes made during the delay still count.
// A delay of zero or less skips the wait.
ScriptCoroutine TweenPreset::Run()
{
    if (startDelay > 0.0f)
        co_yield NewWaitForSeconds(startDelay);
    // A separate table, because Dispatch adds entries to it. Written into the stored one, the
    // alpha added for kind 10 would stay there, and the next recording would raise because that
    // kind does not hold the name.
    GameKits::TweenArgs options;
    std::shared_ptr<GameKits::TweenArgs> current = GetArgs();
    for (const GameKits::TweenArgs::Entry& entry : current->Entries())
    {
        ScriptObject* value = entry.second.Get();
        if (entry.first == Args::kPath)
        {
            if (value == nullptr)
                ScriptRaiseNullReference();
            // A path given by name is resolved at each play, so the points are those the path has
            // now. GetPath returns null for an unknown name; that null is set as the path and the
            // tween is still dispatched.
            if (value->m_Class == Corlib().string)
            {
                ScriptRef<ScriptArray> points = TweenPath::GetPath(static_cast<ScriptString*>(value));
                options.Set(entry.first, points.Get());
                continue;
            }
        }
        options.Set(entry.first, value);
    }
    ScriptRef<GameObject> target = GetTarget();
    Dispatch(kind, target.Get(), options);
}

void TweenPath::Construct()
{
    registryName = ScriptStringNew("");
    drawColour = Color{ 0.0f, 1.0f, 1.0f, 1.0f };
    // Two points are the fewest from which drawPath makes a segment.
    points = OrvexEngine::NewScriptValueList(OrvexEngine::ScriptClassOf<Vector3>(), 2);
    OrvexEngine::ValueListAdd(points.Get(), Vector3());
    OrvexEngine::ValueListAdd(points.Get(), Vector3());
    unused = 0;
    spareText = ScriptStringNew("");
}

// Names that differ only in letter case collide: once Route is registered, ROUTE on another
// component raises an argument error. The map holds a counted reference, so GetPath can still read
// the points after the component is disabled.
void TweenPath::Register()
{
    if (!registryName)
        ScriptRaiseNullReference();
    const std::string name = LowerCase(ScriptStringToUtf8(registryName.Get()));
    auto& registry = PathRegistry();
    const auto found = registry.find(name);
    if (found != registry.end())
    {
        // The same path becoming active again is already registered.
        if (found->second.Get() == this)
            return;
        RaiseArgumentError(Literals::kDuplicatePath + name);
    }
    registry.emplace(name, ScriptRef<TweenPath>(this));
}

void TweenPath::DrawGizmo()
{
    ScriptList* list = points.Get();
    const size_t count = list != nullptr ? OrvexEngine::ListCount(list) : 0;
    // Gizmos may be requested for a disabled component too, so the enabled state is checked here;
    // a null list counts as empty.
    if (!get_enabled() || count == 0)
        return;
    std::vector<Vector3> line(count);
    for (size_t i = 0; i < count; ++i)
        line[i] = OrvexEngine::ValueListAt<Vector3>(list, i);
    // A kit without a drawPath function turns the drawing off.
    if (const TweenPresetKit& kit = CurrentTweenPresetKit(); kit.drawPath)
        kit.drawPath(line, drawColour);
}

// Folds the name just as Register does, or the lookup would miss. An unknown name is logged and
// gives a null array, while a null name raises.
ScriptRef<ScriptArray> TweenPath::GetPath(ScriptString* name)
{
    if (name == nullptr)
        ScriptRaiseNullReference();
    const std::string key = LowerCase(ScriptStringToUtf8(name));
    const auto& registry = PathRegistry();
    const auto found = registry.find(key);
    if (found == registry.end())
    {
        OrvexEngine::Debug::Log(ScriptStringNew((Literals::kPathNotFound + key).c_str()).Get());
        return ScriptRef<ScriptArray>();
    }
    // The points are copied into a new array, so changes a tween makes to it do not touch the
    // registered path. A path without a list gives an empty array, not null.
    ScriptList* list = found->second->points.Get();
    const size_t count = list != nullptr ? OrvexEngine::ListCount(list) : 0;
    ScriptRef<ScriptArray> copy = ScriptArrayNew(OrvexEngine::ScriptClassOf<Vector3>(), count);
    for (size_t i = 0; i < count; ++i)
        copy->At<Vector3>(i) = OrvexEngine::ValueListAt<Vector3>(list, i);
    return copy;
}

// Can be called repeatedly: the presence of the TweenPreset class marks the work as done. Order
// matters below, as the kit's classes supply the enumeration types of some fields, and IndexList
// must exist before the preset fields that hold arrays of it.
void RegisterTweenPresetClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "TweenPreset") != nullptr)
        return;
    GameKits::RegisterTweenKitClasses();
    const ScriptCorlibClasses& c = Corlib();
    s_IndexListClass = OrvexEngine::RegisterScriptClassOf<IndexList>(image, "", "IndexList", c.object);
    // Saved with the preset: its path arguments' positions come with the scene.
    s_IndexListClass->typeFlags |= kScriptTypeAttrSerializable;
    ScriptAddField(s_IndexListClass, "positions", ScriptTypeOf(ScriptArrayClassOf(c.int32)), kScriptFieldPublic, ScriptFieldOffset(&IndexList::positions));

    ScriptClass* preset = OrvexEngine::RegisterScriptClassOf<TweenPreset>(image, "", "TweenPreset", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    // The strings are the names by which the script side finds the methods: .ctor is the CLI name
    // of a constructor, and Start is an engine message. A C++ method can be renamed, but its
    // string has to stay.
    ScriptAddVoidMethod<TweenPreset, &TweenPreset::Construct>(preset, ".ctor");
    ScriptAddVoidMethod<TweenPreset, &TweenPreset::Start>(preset, "Start");
    ScriptAddVoidMethod<TweenPreset, &TweenPreset::Play>(preset, "Play");
    ScriptAddCoroutineMethod<TweenPreset, &TweenPreset::Run>(preset, "Run");
    auto array = [](ScriptClass* element) { return ScriptTypeOf(ScriptArrayClassOf(element)); };
    // Each row ties a script field to a C++ member by byte offset. The declared type must match
    // the member's layout, since access through the script field goes straight to that offset.
    const struct
    {
        const char* name;
        ScriptType type;
        int32_t offset;
    } fields[] = {
        { "presetName", ScriptTypeOf(c.string), ScriptFieldOffset(&TweenPreset::presetName) },
        { "autoPlay", ScriptTypeOf(c.boolean), ScriptFieldOffset(&TweenPreset::autoPlay) },
        { "startDelay", ScriptTypeOf(c.single), ScriptFieldOffset(&TweenPreset::startDelay) },
        { "kind", ScriptTypeOf(c.int32), ScriptFieldOffset(&TweenPreset::kind) },
        { "argNames", array(c.string), ScriptFieldOffset(&TweenPreset::argNames) },
        { "valueIndexes", array(c.int32), ScriptFieldOffset(&TweenPreset::valueIndexes) },
        { "typeTags", array(c.string), ScriptFieldOffset(&TweenPreset::typeTags) },
        { "intValues", array(c.int32), ScriptFieldOffset(&TweenPreset::intValues) },
        { "floatValues", array(c.single), ScriptFieldOffset(&TweenPreset::floatValues) },
        { "boolValues", array(c.boolean), ScriptFieldOffset(&TweenPreset::boolValues) },
        { "textValues", array(c.string), ScriptFieldOffset(&TweenPreset::textValues) },
        { "vectorValues", array(OrvexEngine::ScriptClassOf<Vector3>()), ScriptFieldOffset(&TweenPreset::vectorValues) },
        { "colourValues", array(OrvexEngine::ScriptClassOf<Color>()), ScriptFieldOffset(&TweenPreset::colourValues) },
        { "spaceValues", array(GameKits::SpaceClass()), ScriptFieldOffset(&TweenPreset::spaceValues) },
        { "easingValues", array(GameKits::TweenEaseClass()), ScriptFieldOffset(&TweenPreset::easingValues) },
        { "loopValues", array(GameKits::TweenLoopClass()), ScriptFieldOffset(&TweenPreset::loopValues) },
        { "objectValues", array(OrvexEngine::ScriptClassOf<GameObject>()), ScriptFieldOffset(&TweenPreset::objectValues) },
        { "transformValues", array(OrvexEngine::ScriptClassOf<Transform>()), ScriptFieldOffset(&TweenPreset::transformValues) },
        { "clipValues", array(OrvexEngine::ScriptClassOf<OrvexEngine::AudioClip>()), ScriptFieldOffset(&TweenPreset::clipValues) },
        { "sourceValues", array(OrvexEngine::ScriptClassOf<OrvexEngine::AudioSource>()), ScriptFieldOffset(&TweenPreset::sourceValues) },
        { "vectorPathLists", array(s_IndexListClass), ScriptFieldOffset(&TweenPreset::vectorPathLists) },
        { "transformPathLists", array(s_IndexListClass), ScriptFieldOffset(&TweenPreset::transformPathLists) },
    };
    for (const auto& field : fields)
        ScriptAddField(preset, field.name, field.type, kScriptFieldPublic, field.offset);

    ScriptClass* path = OrvexEngine::RegisterScriptClassOf<TweenPath>(image, "", "TweenPath", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<TweenPath, &TweenPath::Construct>(path, ".ctor");
    // Bound to OnEnable, so Register runs again whenever the component is switched back on, which
    // is why it accepts an entry that is already its own.
    ScriptAddVoidMethod<TweenPath, &TweenPath::Register>(path, "OnEnable");
    ScriptAddVoidMethod<TweenPath, &TweenPath::DrawGizmo>(path, "OnDrawGizmos");
    ScriptAddField(path, "registryName", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&TweenPath::registryName));
    ScriptAddField(path, "drawColour", ScriptTypeOf(OrvexEngine::ScriptClassOf<Color>()), kScriptFieldPublic, ScriptFieldOffset(&TweenPath::drawColour));
    // The points a scene gives the path, serialised as a list of vectors.
    ScriptAddField(path, "points", ScriptTypeOf(ScriptClassInflate(c.list, { OrvexEngine::ScriptClassOf<Vector3>() })), kScriptFieldPublic,
                   ScriptFieldOffset(&TweenPath::points));
    ScriptAddField(path, "spareText", ScriptTypeOf(c.string), kScriptFieldPublic, ScriptFieldOffset(&TweenPath::spareText));
}
} // namespace Game
