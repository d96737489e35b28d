// The tween argument schema, the recording of preset values into their typed arrays and back,
// and playing presets through a recording double of the kit.
#include "Game/UIFramework/Core/TweenPreset.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Testing/GameTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace tweenpresettests
{
using namespace gametest;
using Game::TweenArgSchema;
using Game::TweenValueType;
using OrvexEngine::Vector3;
namespace A = GameKits::TableTweenArgs;

// Puts a double of the kit in force for as long as it lives. Its operations hold the address of
// this object, so it must stay where it was made and outlive the presets' playing; the tests
// declare it after the GameScope, which makes it go first and hand the former kit back before the
// scope ends. The double has no drawPath, so an enabled path with points must not be sent its
// drawing message meanwhile.
struct RecordingKit
{
    // One call as the kit received it. The options are copied because the operation gets them by
    // reference, while the tests read them after Play has returned. The target is a plain pointer
    // that keeps nothing alive, so compare it while its object still exists.
    struct Call
    {
        int operation;
        GameKits::TweenArgs options;
        OrvexEngine::GameObject* target;
    };
    // In the order of the calls. A test that plays several presets clears it between them, so that
    // index 0 is the call just made.
    std::vector<Call> calls;
    Game::TweenPresetKit previous;

    RecordingKit()
    {
        Game::TweenPresetKit kit;
        // The index is captured by value, so a call carries the number of the slot that was
        // reached and not the kind of the preset. The two can differ: a preset of kind 9 is
        // expected to arrive as operation 6.
        for (int i = 0; i < Game::kTweenKindCount; ++i)
            kit.operations[size_t(i)] = [this, i](OrvexEngine::GameObject* target, const GameKits::TweenArgs& options) {
                calls.push_back(Call{ i, options, target });
            };
        // Replacing returns the kit that was in force. Keeping that one, rather than asking for
        // the default kit at the end, lets replacements nest.
        previous = Game::ReplaceTweenPresetKit(kit);
    }
    ~RecordingKit() { Game::ReplaceTweenPresetKit(previous); }
};

// Adds a preset to an object of the scope and sets just its kind, leaving the other fields as
// construction made them. The kind has to be in place before SetArgs or GetArgs, since both use it
// to find the value type of an argument name.
Game::TweenPreset* NewPreset(GameScope& scope, int32_t kind)
{
    auto* preset = scope.AddScript<Game::TweenPreset>(OrvexEngine::ScriptClassOf<Game::TweenPreset>());
    preset->kind = kind;
    return preset;
}

// Gives a text even when nothing was raised, so a missing exception shows up as an ordinary
// mismatch against the expected class name.
std::string ExceptionClassOf(const bindingstest::Raised& raised)
{
    return raised.raised ? raised.className : std::string("<none>");
}

// A boxed value of an enumeration over the given integer type (registered once by name), or of
// the integer type itself when no name is given.
ScriptRef<ScriptObject> BoxEnumOf(const char* name, ScriptClass* underlying, int64_t number)
{
    ScriptClass* klass = underlying;
    if (name != nullptr)
    {
        ScriptImage* image = ScriptRegisterImage("TweenPresetTestEnums.dll");
        // Looked up before it is registered, because the class outlives the test that first asked
        // for it and a repeated run must get the same one.
        klass = ScriptClassFromName(image, "TweenPresetTests", name);
        if (klass == nullptr)
        {
            // The instance size counts the object header, while registration takes the size of the
            // value alone. For a 32-bit integer that leaves 4 bytes, for a byte 1.
            klass = ScriptRegisterValueType(image, "TweenPresetTests", name, underlying->instanceSize - int32_t(sizeof(ScriptObject)));
            // Registration alone gives a plain value type. This flag and the value__ field, placed
            // right behind the header, are what make it an enumeration over the underlying type.
            klass->isEnum = true;
            ScriptAddField(klass, "value__", ScriptTypeOf(underlying), kScriptFieldPublic, int32_t(sizeof(ScriptObject)));
        }
    }
    return ScriptValueBox(klass, &number); // little-endian: the low bytes hold the number
}

// Reads the bytes as a float without looking at the class, so the value must be a boxed float and
// not null.
float FloatOf(ScriptObject* value)
{
    return *static_cast<const float*>(ScriptObjectUnbox(value));
}
} // namespace tweenpresettests

using namespace tweenpresettests;

// Pins the whole table by totals: how many entries the 38 kinds have together, how many different
// names occur in them, and how often each value type is used. Adding an argument to one kind
// changes the entry total and one type count, and the name count too if no other kind had that
// name.
TEST(TweenSchema, HoldsEveryKindWithItsEntryAndTypeCounts)
{
    const TweenArgSchema::Schema& schema = TweenArgSchema::ByKind();
    ASSERT_EQ(schema.size(), 38u);
    size_t entries = 0;
    std::set<std::string> names;
    std::map<TweenValueType, size_t> types;
    for (int32_t kind = 0; kind < 38; ++kind)
    {
        const TweenArgSchema::KindMap& map = TweenArgSchema::Of(kind);
        entries += map.size();
        for (const auto& [name, type] : map)
        {
            // The set drops repeats, so a name taken by several kinds counts once here but once
            // per kind in the entry total.
            names.insert(name);
            ++types[type];
        }
    }
    EXPECT_EQ(entries, 631u);
    EXPECT_EQ(names.size(), 46u);
    const std::pair<TweenValueType, size_t> expected[] = {
        { TweenValueType::Text, 194 },       { TweenValueType::Float, 188 },  { TweenValueType::GameObject, 90 },
        { TweenValueType::Boolean, 52 },     { TweenValueType::LoopMode, 29 }, { TweenValueType::VectorOrTransform, 24 },
        { TweenValueType::Easing, 23 },      { TweenValueType::Vector3, 12 }, { TweenValueType::Space, 8 },
        { TweenValueType::AudioSource, 4 },  { TweenValueType::Colour, 3 },   { TweenValueType::Path, 3 },
        { TweenValueType::AudioClip, 1 },
    };
    // The 13 counts add up to 631, the entry total above, so together they leave no entry for a
    // type that is not listed. A listed type missing from the table would read as 0 here and fail
    // its row.
    for (const auto& [type, count] : expected)
        EXPECT_EQ(types[type], count) << "value type " << int(type);
    EXPECT_EQ(types.count(TweenValueType::Integer), 0u);
    EXPECT_EQ(types.count(TweenValueType::Transform), 0u);
}

// Checks value types name by name, then the kinds that share one argument set, then the keys that
// must fail.
TEST(TweenSchema, LookupsFollowTheKindAndFailOnAnyOtherKey)
{
    GameScope scope;
    EXPECT_EQ(TweenArgSchema::Of(17).size(), 27u);
    EXPECT_EQ(TweenArgSchema::Lookup(17, A::kPosition), TweenValueType::VectorOrTransform);
    EXPECT_EQ(TweenArgSchema::Lookup(17, A::kPath), TweenValueType::Path);
    // The same argument name has a different type depending on the kind: one number for these
    // four, a vector for the twelve in the next loop. A lookup by name alone could therefore not
    // choose the typed array.
    for (int32_t kind : { 3, 4, 8, 9 })
        EXPECT_EQ(TweenArgSchema::Lookup(kind, A::kAmount), TweenValueType::Float) << kind;
    for (int32_t kind : { 14, 15, 20, 21, 22, 23, 24, 28, 29, 33, 34, 35 })
        EXPECT_EQ(TweenArgSchema::Lookup(kind, A::kAmount), TweenValueType::Vector3) << kind;
    // Kind 36 is the one kind without a duration. The count is 1 or 0 because a name occurs at
    // most once in a kind's map.
    for (int32_t kind = 0; kind < 38; ++kind)
        EXPECT_EQ(TweenArgSchema::Of(kind).count(A::kDuration), kind == 36 ? 0u : 1u) << kind;
    // These pairs must keep identical maps, names and types alike, so an argument added to one
    // kind of a pair belongs in the other too. Spelling out the first pair gives the list its
    // element type, which lets the rest be plain braces.
    for (auto [a, b] : { std::pair{ 0, 1 }, { 3, 4 }, { 5, 6 }, { 8, 9 }, { 11, 12 }, { 16, 17 }, { 23, 24 }, { 25, 26 }, { 28, 29 }, { 30, 31 }, { 14, 15 } })
        EXPECT_EQ(TweenArgSchema::Of(a), TweenArgSchema::Of(b)) << a << " and " << b;

    // The valid kinds run from 0 to 37, so -1 and 38 are the nearest ones outside. The other two
    // rows use a valid kind with a name it does not hold.
    const struct
    {
        const char* what;
        int32_t kind;
        std::string name;
    } failing[] = {
        { "a name differing only in letter case", 17, "Duration" },
        { "a negative kind", -1, A::kDuration },
        { "kind 38", 38, A::kDuration },
        { "a name the kind does not take", 2, A::kAmount },
    };
    for (const auto& c : failing)
    {
        // An unknown kind and an unknown name raise the same class, so a caller cannot tell from
        // the exception which of the two keys was wrong.
        const auto raised = bindingstest::Catch([&] { TweenArgSchema::Lookup(c.kind, c.name); });
        EXPECT_EQ(ExceptionClassOf(raised), "System.Collections.Generic.KeyNotFoundException") << c.what;
    }
}

// Fills one set of lists with five values that convert, then gives each failing value a set of its
// own.
TEST(TweenPresetRecording, AddValueConvertsByTypeAndKeepsTheListsParallel)
{
    GameScope scope;
    Game::TweenRecordLists lists;
    // 2.5 has an exact binary form, so the comparison below can be an equality. The value lands at
    // position 0 of the float list, and that position is what goes into the indexes.
    Game::AddTweenValue(lists, TweenValueType::Float, "f", GameKits::BoxFloat(2.5f).Get());
    ASSERT_EQ(lists.floats.size(), 1u);
    EXPECT_EQ(lists.floats[0], 2.5f);
    EXPECT_EQ(lists.indexes, std::vector<int32_t>{ 0 });
    EXPECT_EQ(lists.tags[0], nullptr);
    Game::AddTweenValue(lists, TweenValueType::Easing, "e", GameKits::BoxInt(3).Get());
    EXPECT_EQ(lists.easings, std::vector<int32_t>{ 3 }) << "an integer is stored as the easing of that number";
    EXPECT_EQ(lists.indexes, (std::vector<int32_t>{ 0, 0 })) << "each typed list starts at 0";
    // The easings now hold 3 and 2, which puts this value at position 1 of its list although it is
    // the third argument recorded.
    Game::AddTweenValue(lists, TweenValueType::Easing, "l", GameKits::BoxLoop(GameKits::TweenLoop::PingPong).Get());
    EXPECT_EQ(lists.easings.back(), 2) << "a loop mode given for an easing keeps its number";
    Game::AddTweenValue(lists, TweenValueType::Space, "s", BoxEnumOf("IntKind", ScriptGetCorlibClasses().int32, 1).Get());
    EXPECT_EQ(lists.spaces.back(), 1) << "any enumeration over 32-bit integers passes";
    // A reference type has a way to store null, so the entry keeps its name and a position. The
    // by-value types have none, which is why null for a float is among the failures below.
    Game::AddTweenValue(lists, TweenValueType::GameObject, "o", nullptr);
    EXPECT_EQ(lists.objects.size(), 1u) << "a null reference is recorded";
    EXPECT_EQ(lists.names.size(), 5u);

    // Conversion goes by the exact type and never by whether the number would fit: 2 is refused
    // for a float, and 3 is refused as an easing or an integer when its underlying type is 64 or 8
    // bits wide.
    const struct
    {
        const char* what;
        TweenValueType type;
        ScriptRef<ScriptObject> value;
        const char* raised;
    } failing[] = {
        { "a double for a float", TweenValueType::Float, GameKits::BoxDouble(2.5), "System.InvalidCastException" },
        { "an integer for a float", TweenValueType::Float, GameKits::BoxInt(2), "System.InvalidCastException" },
        { "a text for a game object", TweenValueType::GameObject, GameKits::BoxText("x"), "System.InvalidCastException" },
        { "null for a float", TweenValueType::Float, ScriptRef<ScriptObject>(), "System.NullReferenceException" },
        { "a float for a boolean", TweenValueType::Boolean, GameKits::BoxFloat(1.0f), "System.InvalidCastException" },
        { "a 64-bit enumeration for an easing", TweenValueType::Easing, BoxEnumOf("WideKind", ScriptGetCorlibClasses().int64, 3), "System.InvalidCastException" },
        { "an 8-bit enumeration for an integer", TweenValueType::Integer, BoxEnumOf("ByteKind", ScriptGetCorlibClasses().byte, 3), "System.InvalidCastException" },
        { "a 64-bit integer for an integer", TweenValueType::Integer, BoxEnumOf(nullptr, ScriptGetCorlibClasses().int64, 3), "System.InvalidCastException" },
    };
    for (const auto& c : failing)
    {
        // New lists for each row, so the sizes checked below come from this one call.
        Game::TweenRecordLists fresh;
        const auto raised = bindingstest::Catch([&] { Game::AddTweenValue(fresh, c.type, "n", c.value.Get()); });
        EXPECT_EQ(ExceptionClassOf(raised), c.raised) << c.what;
        EXPECT_EQ(fresh.names.size(), 1u) << c.what << ": the name goes in before the conversion";
        // After a failure the names are one longer than the indexes. The lists are then no longer
        // parallel and have to be thrown away, not recorded from.
        EXPECT_TRUE(fresh.indexes.empty()) << c.what;
    }
}

// Sends values through SetArgs into the typed arrays and back out through GetArgs, and expects the
// same names, classes and contents.
TEST(TweenPresetRecording, RecordThenRebuildRoundTripsEveryPlainType)
{
    GameScope scope;
    ScriptRef<OrvexEngine::GameObject> other = scope.MakeObject("Other");
    ScriptRef<OrvexEngine::Transform> otherTransform = other->get_transform();
    struct Entry
    {
        const char* name;
        // Held here as well as in the argument table, so the original is still there to compare
        // with once the preset's table has been dropped.
        ScriptRef<ScriptObject> value;
    };
    // The four kinds share out the value types. Kind 17 also gives its position as a vector and
    // its look-at as a transform, and its path as a name, so the polymorphic types are met in
    // their simple forms; kind 36 records null references.
    const struct
    {
        int32_t kind;
        std::vector<Entry> entries;
    } cases[] = {
        { 17,
          { { A::kDuration, GameKits::BoxFloat(0.75f) },
            { A::kEase, GameKits::BoxEase(GameKits::TweenEase::InOutBack) },
            { A::kLoop, GameKits::BoxLoop(GameKits::TweenLoop::PingPong) },
            { A::kOnStart, GameKits::BoxText("Begin") },
            { A::kOnStartTarget, ScriptRef<ScriptObject>(other.Get()) },
            { A::kRealTime, GameKits::BoxBool(true) },
            { A::kPosition, GameKits::BoxVector3(Vector3(1, 2, 3)) },
            { A::kLookAt, ScriptRef<ScriptObject>(otherTransform.Get()) },
            { A::kPath, GameKits::BoxText("route") } } },
        { 6, { { A::kColour, GameKits::BoxColour(OrvexEngine::Color{ 0.25f, 0.5f, 0.75f, 1.0f }) }, { A::kWithChildren, GameKits::BoxBool(false) } } },
        { 14, { { A::kAmount, GameKits::BoxVector3(Vector3(4, 5, 6)) }, { A::kSpace, GameKits::BoxSpace(OrvexEngine::Self) } } },
        { 36, { { A::kVolume, GameKits::BoxFloat(0.5f) }, { A::kAudioClip, ScriptRef<ScriptObject>() }, { A::kAudioSource, ScriptRef<ScriptObject>() } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Game::TweenPreset* preset = NewPreset(scope, c.kind);
        auto args = std::make_shared<GameKits::TweenArgs>();
        for (const Entry& entry : c.entries)
            args->Set(entry.name, entry.value.Get());
        preset->SetArgs(args);
        // Without this, GetArgs would hand back the table just given and the arrays would go
        // untested.
        preset->args = nullptr;
        std::shared_ptr<GameKits::TweenArgs> rebuilt = preset->GetArgs();
        // With the counts equal and each given name checked below, an entry can be neither lost
        // nor added.
        ASSERT_EQ(rebuilt->Count(), c.entries.size());
        for (const Entry& entry : c.entries)
        {
            ScriptObject* back = rebuilt->Get(entry.name);
            ScriptObject* given = entry.value.Get();
            // References must come back as the very same object, null included. Texts are compared
            // by content instead, so a rebuilt one may be a different string object.
            if (given == nullptr || !given->m_Class->isValueType)
            {
                if (given != nullptr && given->m_Class == ScriptGetCorlibClasses().string)
                    EXPECT_EQ(Utf8(static_cast<ScriptString*>(back)), Utf8(static_cast<ScriptString*>(given))) << entry.name;
                else
                    EXPECT_EQ(back, given) << entry.name;
                continue;
            }
            ASSERT_NE(back, nullptr) << entry.name;
            // The arrays keep enumerations as bare 32-bit numbers, so the rebuild has to box them
            // again in the right class: an easing that came back as an integer would have the same
            // bytes and fail here. Equal classes also make the byte comparison below cover values
            // of one size.
            EXPECT_EQ(back->m_Class, given->m_Class) << entry.name;
            EXPECT_EQ(std::memcmp(ScriptObjectUnbox(back), ScriptObjectUnbox(given), size_t(given->m_Class->instanceSize) - sizeof(ScriptObject)), 0)
                << entry.name;
        }
    }
}

// Plain vectors and path points share one array, so this follows where each lands, then checks
// that a failed recording changes nothing and that an unsuitable path is left out.
TEST(TweenPresetRecording, VectorPathsComeBackAsNewEqualArraysAndANullPathKeepsTheArrays)
{
    GameScope scope;
    Game::TweenPreset* preset = NewPreset(scope, 17);
    ScriptRef<ScriptArray> points = ScriptArrayNew(OrvexEngine::ScriptClassOf<Vector3>(), 3);
    for (int i = 0; i < 3; ++i)
        points->At<Vector3>(size_t(i)) = Vector3(float(i), float(i * 2), 0);
    auto args = std::make_shared<GameKits::TweenArgs>();
    args->Set(A::kPosition, GameKits::BoxVector3(Vector3(9, 9, 9)).Get());
    args->Set(A::kPath, points.Get());
    preset->SetArgs(args);
    // One position and three path points make four. The path's own entry stores positions in this
    // array: its point i sits at i + 1, so the last one, (2, 4, 0), is at 3.
    ASSERT_EQ(ScriptArrayLength(preset->vectorValues.Get()), 4u);
    EXPECT_EQ(preset->vectorValues->At<Vector3>(0), Vector3(9, 9, 9)) << "the plain vector recorded first";
    EXPECT_EQ(preset->vectorValues->At<Vector3>(3), Vector3(2, 4, 0)) << "the path's points after it";
    EXPECT_EQ(Utf8(preset->typeTags->At<ScriptString*>(1)), GameLiterals::TweenPresets::kVectorTag);

    preset->args = nullptr;
    auto* back = static_cast<ScriptArray*>(preset->GetArgs()->Get(A::kPath));
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back, points.Get()) << "a new array";
    ASSERT_EQ(ScriptArrayLength(back), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(back->At<Vector3>(i), points->At<Vector3>(i));

    // These references keep the old arrays alive. If they were freed, a new array could take the
    // same address and the pointer comparisons below would pass wrongly.
    ScriptRef<ScriptArray> namesBefore = preset->argNames;
    ScriptRef<ScriptArray> vectorsBefore = preset->vectorValues;
    // The duration is valid and the path is not, so the recording has something to store and still
    // must not put a part of it into the preset's arrays.
    auto broken = std::make_shared<GameKits::TweenArgs>();
    broken->Set(A::kDuration, GameKits::BoxFloat(1.0f).Get());
    broken->Set(A::kPath, nullptr);
    const auto raised = bindingstest::Catch([&] { preset->SetArgs(broken); });
    EXPECT_EQ(ExceptionClassOf(raised), "System.NullReferenceException");
    EXPECT_EQ(preset->argNames.Get(), namesBefore.Get()) << "the arrays are left as they were";
    EXPECT_EQ(preset->vectorValues.Get(), vectorsBefore.Get());

    auto dropped = std::make_shared<GameKits::TweenArgs>();
    // A game object is neither a path name nor an array of points. Unlike null it raises nothing,
    // and not even the name is recorded.
    dropped->Set(A::kPath, scope.MakeObject("NotAPath").Get());
    preset->SetArgs(dropped);
    EXPECT_EQ(ScriptArrayLength(preset->argNames.Get()), 0u) << "a path of another type is left out";
}

// Covers entries whose saved tag or name does not fit: a foreign tag drops that one entry, while a
// name outside the kind's map fails the whole rebuild.
TEST(TweenPresetRecording, RebuildSkipsUnknownTagsAndFailsOnUnknownNames)
{
    GameScope scope;
    Game::TweenPreset* preset = NewPreset(scope, 17);
    auto args = std::make_shared<GameKits::TweenArgs>();
    // A position may be a vector or a transform, and null is neither by itself. The tag has to
    // settle on one of them so that the rebuild knows which array to read.
    args->Set(A::kPosition, nullptr);
    args->Set(A::kDuration, GameKits::BoxFloat(2.0f).Get());
    preset->SetArgs(args);
    EXPECT_EQ(Utf8(preset->typeTags->At<ScriptString*>(0)), GameLiterals::TweenPresets::kTransformTag) << "null goes with the transforms";
    preset->args = nullptr;
    // Presence is asked separately because the stored value is null, and the entry must come back
    // as a present null.
    EXPECT_TRUE(preset->GetArgs()->Has(A::kPosition));
    EXPECT_EQ(preset->GetArgs()->Get(A::kPosition), nullptr);

    ScriptRef<ScriptString> other = ScriptStringNew("OTHER");
    // An array slot owns one reference to its string. This count is for the slot; the local
    // variable keeps its own.
    other->Retain();
    ScriptString*& tag = preset->typeTags->At<ScriptString*>(0);
    // Takes over the reference the slot held on the old tag, so it is released when the test ends.
    // It must happen before the slot is overwritten, or that reference would be lost.
    ScriptRef<ScriptString> adopted = ScriptRef<ScriptString>::Adopt(tag);
    tag = other.Get();
    preset->args = nullptr;
    EXPECT_FALSE(preset->GetArgs()->Has(A::kPosition)) << "an entry with another tag is skipped";
    EXPECT_TRUE(preset->GetArgs()->Has(A::kDuration));

    // Kind 2 takes a duration, so the name it lacks is the position. That entry still has the
    // foreign tag which was skipped a moment ago, so the name is looked up before the tag is
    // considered.
    preset->kind = 2;
    preset->args = nullptr;
    const auto raised = bindingstest::Catch([&] { preset->GetArgs(); });
    EXPECT_EQ(ExceptionClassOf(raised), "System.Collections.Generic.KeyNotFoundException");
}

// Plays one preset per row and compares the slot reached, the target and the options the kit was
// given. Several kinds have no operation of their own here but are turned into another kind's,
// with their arguments adapted.
TEST(TweenPresetPlay, DispatchesThroughTheKitByKind)
{
    GameScope scope;
    RecordingKit kit;
    // planar tells whether the preset is given a planar position; operation is the slot the call
    // must reach.
    const struct
    {
        const char* what;
        int32_t kind;
        bool planar;
        int operation;
    } cases[] = {
        { "a new preset plays the move-to", 17, false, 17 },
        { "kind 18 without its position is the move-to", 18, false, 17 },
        { "kind 18 with its position", 18, true, 17 },
        { "an alpha fade is the colour tween", 9, false, 6 },
        { "kind 10 is the colour applied at once", 10, false, 7 },
        { "the number tween", 37, false, 37 },
        { "a screen fade", 3, false, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        kit.calls.clear();
        Game::TweenPreset* preset = NewPreset(scope, c.kind);
        // The local z of 7 differs from the 3 in the planar position below, so the result shows
        // which of the two was used.
        preset->get_transform()->set_localPosition(Vector3(0, 0, 7));
        auto args = std::make_shared<GameKits::TweenArgs>();
        if (c.planar)
            args->Set(A::kPlanarPosition, GameKits::BoxVector3(Vector3(1, 2, 3)).Get());
        // The preset stores this under one name and the operation expects it under another; the
        // check at the end of the loop looks for 0.5 under the operation's name.
        if (c.kind == 10)
            args->Set(A::kAlphaAmount, GameKits::BoxFloat(0.5f).Get());
        preset->SetArgs(args);
        preset->Play();
        // A coroutine runs up to its first wait as soon as it is started, and without a delay
        // there is no wait before the kit is called.
        ASSERT_EQ(kit.calls.size(), 1u) << "no delay: the kit is called in the same step";
        const RecordingKit::Call& call = kit.calls[0];
        EXPECT_EQ(call.operation, c.operation);
        // A screen fade works on no particular object, so its target stays null even though the
        // preset has a game object to fall back on.
        OrvexEngine::GameObject* expectedTarget = c.kind == 3 ? nullptr : preset->get_gameObject().Get();
        EXPECT_EQ(call.target, expectedTarget);
        if (c.kind == 18 && !c.planar)
        {
            EXPECT_EQ(call.options.Count(), 0u) << "exactly the move-to's options";
        }
        if (c.planar)
        {
            Vector3 position = *static_cast<Vector3*>(ScriptObjectUnbox(call.options.Get(A::kPosition)));
            EXPECT_EQ(position, Vector3(1, 2, 7)) << "x and y given, z of the local position";
            // The z came from the local position, so the move has to be made in local space too.
            // Read as a world position, (1, 2, 7) would be a different place under a moved parent.
            EXPECT_TRUE(*static_cast<bool*>(ScriptObjectUnbox(call.options.Get(A::kLocal))));
        }
        if (c.kind == 10)
        {
            EXPECT_EQ(FloatOf(call.options.Get(A::kAlpha)), 0.5f);
        }
        // The preset was given no arguments, so this callback name was added while playing.
        if (c.kind == 37)
        {
            EXPECT_EQ(Utf8(static_cast<ScriptString*>(call.options.Get(A::kOnComplete))), GameLiterals::TweenPresets::kValueCompleteCallback);
        }
    }
}

// Checks both sides of the delay, and that a path name is resolved when the preset plays: the
// recorded argument is still the name.
TEST(TweenPresetPlay, WaitsForItsDelayAndResolvesPathNames)
{
    GameScope scope;
    RecordingKit kit;
    Game::TweenPreset* preset = NewPreset(scope, 17);
    preset->startDelay = 0.5f;
    auto args = std::make_shared<GameKits::TweenArgs>();
    args->Set(A::kPath, GameKits::BoxText("no such path").Get());
    preset->SetArgs(args);
    LogCapture log;
    preset->Play();
    EXPECT_TRUE(kit.calls.empty()) << "waiting for the delay";
    // 10 frames of 0.02 s make 0.2 s, short of the 0.5 s delay. The 20 frames after them bring the
    // total to 0.6 s, past it.
    scope.Frames(10, 0.02);
    EXPECT_TRUE(kit.calls.empty());
    scope.Frames(20, 0.02);
    ASSERT_EQ(kit.calls.size(), 1u);
    // A failed lookup keeps the path option and sets it to null; the tween is started all the
    // same.
    EXPECT_TRUE(kit.calls[0].options.Has(A::kPath));
    EXPECT_EQ(kit.calls[0].options.Get(A::kPath), nullptr) << "an unknown path name gives null";
    EXPECT_EQ(log.Count(GameLiterals::TweenPresets::kPathNotFound), 1u);
}

// Find compares names exactly, unlike TweenPath::GetPath, which ignores letter case.
TEST(TweenPresetFind, MatchesTheOwnPresetsByExactName)
{
    GameScope scope;
    ::GameObject* native = nullptr;
    auto* preset = scope.AddScript<Game::TweenPreset>(OrvexEngine::ScriptClassOf<Game::TweenPreset>(), true, &native);
    preset->presetName = ScriptStringNew("Open");
    ScriptRef<OrvexEngine::GameObject> owner = preset->get_gameObject();
    EXPECT_EQ(Game::TweenPreset::Find(owner.Get(), "Open"), preset);
    const auto raised = bindingstest::Catch([&] { Game::TweenPreset::Find(owner.Get(), "open"); });
    EXPECT_EQ(ExceptionClassOf(raised), "System.ArgumentException");
    // The message has to contain the name asked for, so the log tells which preset was wanted.
    EXPECT_NE(raised.message.find("open"), std::string::npos);
    ScriptRef<OrvexEngine::GameObject> parent = scope.MakeObject("Parent");
    // Moves the preset's object under another one. The preset still exists with the right name, so
    // the failure below comes from the search staying on the owner itself.
    preset->get_transform()->SetParent(parent->get_transform().Get());
    EXPECT_EQ(ExceptionClassOf(bindingstest::Catch([&] { Game::TweenPreset::Find(parent.Get(), "Open"); })), "System.ArgumentException")
        << "a preset on a child is not found";
    EXPECT_EQ(ExceptionClassOf(bindingstest::Catch([&] { Game::TweenPreset::Find(nullptr, "Open"); })), "System.NullReferenceException");
    (void)native;
}

namespace tweenpresettests
{
// A behaviour whose two methods the number tween calls by name.
struct ValueReceiver : OrvexEngine::MonoBehaviour
{
    // Shared by all receivers because the registered methods get no typed receiver to write to. It
    // outlives a test, so a test clears it before use.
    static inline std::vector<std::string> received;
};

// Registers the behaviour with one method per message of the number tween, each of which appends
// its own name to the received list. Later calls return the class registered first.
ScriptClass* ValueReceiverClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "ValueReceiver"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<ValueReceiver>(image, "", "ValueReceiver", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    const ScriptType object = ScriptTypeOf(ScriptGetCorlibClasses().object);
    const ScriptType voidType = ScriptTypeOf(ScriptGetCorlibClasses().voidClass);
    // The update carries the current value; the completion its argument, none here, so the
    // message finds the method without parameters.
    for (const char* message : { GameLiterals::TweenPresets::kValueUpdateCallback, GameLiterals::TweenPresets::kValueCompleteCallback })
    {
        // Copied into a string so that the comparison below goes by text and not by address, and
        // so that the method body owns the name it reports.
        std::string name = message;
        const bool withValue = name == GameLiterals::TweenPresets::kValueUpdateCallback;
        ScriptAddMethod(klass, message, withValue ? std::vector<ScriptType>{ object } : std::vector<ScriptType>{}, voidType, 0, [name](void*, void**) {
            ValueReceiver::received.push_back(name);
            return ScriptRef<ScriptObject>();
        });
    }
    return klass;
}
} // namespace tweenpresettests

// Uses the real kit, with no double in place, and follows a tween from the preset to the methods
// called by name on a separate target object.
TEST(TweenPresetPlay, TheNumberTweenCallsItsTargetByName)
{
    GameScope scope;
    // Running tweens belong to the kit and not to the scope, so leftovers from another test could
    // add calls here. The same call at the end keeps this test's tween from reaching later ones.
    GameKits::KillAllTweens();
    ValueReceiver::received.clear();
    ::GameObject* native = nullptr;
    scope.Add(ValueReceiverClass(), true, &native);
    ScriptRef<OrvexEngine::GameObject> receiver(static_cast<OrvexEngine::GameObject*>(bindingstest::Managed(native)));
    Game::TweenPreset* preset = NewPreset(scope, 37);
    preset->SetTarget(receiver.Get());
    auto args = std::make_shared<GameKits::TweenArgs>();
    args->Set(A::kFrom, GameKits::BoxFloat(0.0f).Get());
    args->Set(A::kTo, GameKits::BoxFloat(10.0f).Get());
    args->Set(A::kDuration, GameKits::BoxFloat(0.1f).Get());
    preset->SetArgs(args);
    preset->Play();
    // 10 frames of 0.02 s make 0.2 s, twice the duration, so the tween finishes and has frames
    // left in which a second completion would show.
    scope.Frames(10, 0.02);
    // At least one update and the completion. The exact number of updates depends on the frame
    // steps, so it is not fixed here.
    ASSERT_GE(ValueReceiver::received.size(), 2u);
    EXPECT_EQ(ValueReceiver::received.back(), GameLiterals::TweenPresets::kValueCompleteCallback) << "completion last, once";
    EXPECT_EQ(std::count(ValueReceiver::received.begin(), ValueReceiver::received.end(), std::string(GameLiterals::TweenPresets::kValueCompleteCallback)), 1);
    EXPECT_EQ(ValueReceiver::received.front(), GameLiterals::TweenPresets::kValueUpdateCallback);
    GameKits::KillAllTweens();
}

// Follows a path through registration, lookup, a second activation and a clash of names.
TEST(TweenPath, RegistersLowerCasedAndAnswersCopies)
{
    GameScope scope;
    ::GameObject* firstObject = nullptr;
    // Added inactive, because becoming active is what registers the path: the name and the points
    // have to be set before that.
    auto* first = scope.AddScript<Game::TweenPath>(OrvexEngine::ScriptClassOf<Game::TweenPath>(), false, &firstObject);
    first->registryName = ScriptStringNew("Deal Route");
    // A new path already has two points, so this replaces the second and the length stays 2.
    OrvexEngine::ValueListAt<Vector3>(first->points.Get(), 1) = Vector3(3, 4, 0);
    firstObject->SetActive(true);
    ScriptRef<ScriptArray> path = Game::TweenPath::GetPath(ScriptStringNew("DEAL route").Get());
    ASSERT_TRUE(path) << "found whatever the letter case";
    ASSERT_EQ(ScriptArrayLength(path.Get()), 2u);
    EXPECT_EQ(path->At<Vector3>(1), Vector3(3, 4, 0));
    // Writes into the answer to show that the registered points do not change with it; the next
    // lookup still gives (3, 4, 0).
    path->At<Vector3>(1) = Vector3(9, 9, 9);
    EXPECT_EQ(Game::TweenPath::GetPath(ScriptStringNew("deal route").Get())->At<Vector3>(1), Vector3(3, 4, 0)) << "each answer is a copy";

    // The same path coming back under its own name is no clash; the error is for a different path.
    firstObject->SetActive(false);
    firstObject->SetActive(true);
    ::GameObject* secondObject = nullptr;
    auto* second = scope.AddScript<Game::TweenPath>(OrvexEngine::ScriptClassOf<Game::TweenPath>(), false, &secondObject);
    second->registryName = ScriptStringNew("deal ROUTE");
    LogCapture log;
    // The engine sends the registration message here, so the argument error ends up in the log
    // instead of reaching this caller. That is why the test counts log lines and does not catch an
    // exception.
    secondObject->SetActive(true);
    EXPECT_GE(log.Count("already been added"), 1u) << "names differing only in case collide";
    EXPECT_EQ(Game::TweenPath::GetPath(ScriptStringNew("deal route").Get())->At<Vector3>(1), Vector3(3, 4, 0)) << "the first stays in force";
    EXPECT_FALSE(Game::TweenPath::GetPath(ScriptStringNew("no route").Get()));
    EXPECT_EQ(ExceptionClassOf(bindingstest::Catch([] { Game::TweenPath::GetPath(nullptr); })), "System.NullReferenceException");
}

// A name with capitals beyond A-Z registers lower-cased by the game's culture and is found in
// either case; a path without a name fails its registration with the null-reference error.
TEST(TweenPath, NamesLowerCaseBeyondAsciiAndANullNameIsTheNullReferenceError)
{
    GameScope scope;
    ::GameObject* object = nullptr;
    auto* path = scope.AddScript<Game::TweenPath>(OrvexEngine::ScriptClassOf<Game::TweenPath>(), false, &object);
    // The names are written as UTF-8 bytes. A hex escape runs on through following hex digits, so
    // a letter from a to f directly after one would need the literal to be split; the T and the
    // space here end it.
    path->registryName = ScriptStringNew("\xc3\x89TAPE \xc3\x91 route");
    OrvexEngine::ValueListAt<Vector3>(path->points.Get(), 1) = Vector3(5, 6, 0);
    object->SetActive(true);
    // Asked once fully in lower case and once fully in upper case, neither of which is the
    // spelling registered.
    for (const char* asked : { "\xc3\xa9tape \xc3\xb1 route", "\xc3\x89TAPE \xc3\x91 ROUTE" })
    {
        SCOPED_TRACE(asked);
        ScriptRef<ScriptArray> found = Game::TweenPath::GetPath(ScriptStringNew(asked).Get());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->At<Vector3>(1), Vector3(5, 6, 0));
    }

    ::GameObject* unnamedObject = nullptr;
    auto* unnamed = scope.AddScript<Game::TweenPath>(OrvexEngine::ScriptClassOf<Game::TweenPath>(), false, &unnamedObject);
    unnamed->registryName = nullptr;
    // The object is still inactive and Register is called directly, so the error reaches the
    // catch; sent by the engine it would be logged.
    EXPECT_EQ(ExceptionClassOf(bindingstest::Catch([&] { unnamed->Register(); })), "System.NullReferenceException");
}

// The editor's drawing message: an enabled path with points has the kit draw the line through
// them in its colour; a disabled path and one without points draw nothing.
TEST(TweenPath, TheDrawingMessageDrawsTheLineThroughThePointsInItsColour)
{
    GameScope scope;
    struct Drawn
    {
        std::vector<Vector3> points;
        OrvexEngine::Color colour;
    };
    std::vector<Drawn> drawn;
    // Starts from a copy of the kit in force and replaces the drawing alone, so the tween
    // operations stay usable. The replacement writes to a local list and therefore has to be taken
    // out before the test ends.
    Game::TweenPresetKit kit = Game::CurrentTweenPresetKit();
    kit.drawPath = [&](const std::vector<Vector3>& points, OrvexEngine::Color colour) { drawn.push_back({ points, colour }); };
    Game::TweenPresetKit previous = Game::ReplaceTweenPresetKit(kit);
    auto* path = scope.AddScript<Game::TweenPath>(OrvexEngine::ScriptClassOf<Game::TweenPath>());
    OrvexEngine::ValueListAt<Vector3>(path->points.Get(), 0) = Vector3(1, 2, 0);
    OrvexEngine::ValueListAt<Vector3>(path->points.Get(), 1) = Vector3(3, 4, 0);
    // The first two writes replace the points a new path comes with, and this one adds a third, so
    // the order of the drawn line is checked over both.
    OrvexEngine::ValueListAdd(path->points.Get(), Vector3(5, 0, 1));
    path->DrawGizmo();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].points, (std::vector<Vector3>{ Vector3(1, 2, 0), Vector3(3, 4, 0), Vector3(5, 0, 1) }));
    EXPECT_EQ(drawn[0].colour.r, 0.0f);
    EXPECT_EQ(drawn[0].colour.g, 1.0f);
    EXPECT_EQ(drawn[0].colour.b, 1.0f) << "the default colour";
    path->set_enabled(false);
    path->DrawGizmo();
    // Enabled again before the points are cleared, so that the last drawing message is stopped by
    // the empty list and not by the disabled state.
    path->set_enabled(true);
    OrvexEngine::ValueListClear(path->points.Get());
    path->DrawGizmo();
    EXPECT_EQ(drawn.size(), 1u) << "a disabled path and an empty one draw nothing";
    Game::ReplaceTweenPresetKit(previous);
    path->DrawGizmo(); // the kit's own drawing: the player's gizmo lines, which draw nothing
}

// A prefab's path gives its copies its points: the copy made from it (through the engine's
// serialised form, as a scene's objects are) holds the same points and, once active, answers
// them under its name.
TEST(TweenPath, APrefabsPointsComeWithItsCopies)
{
    GameScope scope;
    // Stays inactive throughout, so it never takes the name in the registry. Its copy starts
    // inactive as well and can register under the same name without a clash.
    auto* prefab = scope.AddScript<Game::TweenPath>(OrvexEngine::ScriptClassOf<Game::TweenPath>(), false);
    prefab->registryName = ScriptStringNew("Prefab Chip Route");
    const std::vector<Vector3> points = { Vector3(1, 2, 3), Vector3(-4, 5, 0), Vector3(7, -8, 9) };
    // The count here is room for the points and not a length: the list starts empty, and the three
    // additions below bring it to 3.
    prefab->points = OrvexEngine::NewScriptValueList(OrvexEngine::ScriptClassOf<Vector3>(), points.size());
    for (const Vector3& point : points)
        OrvexEngine::ValueListAdd(prefab->points.Get(), point);

    ScriptRef<OrvexEngine::GameObject> source = prefab->get_gameObject();
    ScriptRef<OrvexEngine::GameObject> copy(static_cast<OrvexEngine::GameObject*>(OrvexEngine::Object::Instantiate(source.Get()).Get()));
    ASSERT_TRUE(copy);
    ScriptRef<Game::TweenPath> made = copy->GetComponent<Game::TweenPath>();
    ASSERT_TRUE(made);
    EXPECT_NE(made.Get(), prefab);
    ASSERT_TRUE(made->points);
    ASSERT_EQ(OrvexEngine::ListCount(made->points.Get()), points.size());
    // Compared on the component before activation, so a loss in copying shows up apart from a
    // fault in registration or lookup.
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(OrvexEngine::ValueListAt<Vector3>(made->points.Get(), i), points[i]) << i;
    copy->SetActive(true);
    ScriptRef<ScriptArray> path = Game::TweenPath::GetPath(ScriptStringNew("prefab chip route").Get());
    ASSERT_TRUE(path);
    ASSERT_EQ(ScriptArrayLength(path.Get()), points.size());
    EXPECT_EQ(path->At<Vector3>(2), points[2]);
}

// A prefab's preset gives its copies its arguments, a vector path among them: the copy (made
// through the engine's serialised form) rebuilds the same path from its own saved lists.
TEST(TweenPresetRecording, APrefabsPresetGivesItsCopiesItsVectorPath)
{
    GameScope scope;
    Game::TweenPreset* preset = NewPreset(scope, 17);
    preset->presetName = ScriptStringNew("along");
    ScriptRef<ScriptArray> points = ScriptArrayNew(OrvexEngine::ScriptClassOf<Vector3>(), 3);
    // z is 1 throughout, so no point equals a zeroed vector and an array that came back unfilled
    // would fail.
    for (int i = 0; i < 3; ++i)
        points->At<Vector3>(size_t(i)) = Vector3(float(i), float(-i), 1);
    auto args = std::make_shared<GameKits::TweenArgs>();
    args->Set(A::kDuration, GameKits::BoxFloat(2.0f).Get());
    args->Set(A::kPath, points.Get());
    preset->SetArgs(args);

    ScriptRef<OrvexEngine::GameObject> copy(static_cast<OrvexEngine::GameObject*>(OrvexEngine::Object::Instantiate(preset->get_gameObject().Get()).Get()));
    ASSERT_TRUE(copy);
    ScriptRef<Game::TweenPreset> made = copy->GetComponent<Game::TweenPreset>();
    ASSERT_TRUE(made);
    ASSERT_NE(made.Get(), preset);
    EXPECT_EQ(Utf8(made->presetName.Get()), "along");
    // The entry for a path is a list of positions, one level deeper than the plain arrays. If that
    // nested list were not copied, the points would still be among the vectors but nothing would
    // tell which of them form the path.
    ASSERT_TRUE(made->vectorPathLists) << "the path's positions are saved";
    // The copy's first use of its arguments, so they are rebuilt from its own arrays.
    auto* back = static_cast<ScriptArray*>(made->GetArgs()->Get(A::kPath));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(ScriptArrayLength(back), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(back->At<Vector3>(i), points->At<Vector3>(i)) << i;
}
