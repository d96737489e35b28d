// TweenArgSchema: for each of the 38 tween kinds (0 to 37), the argument names a kind takes and
// the value type of each. Tween presets record and rebuild their arguments by it. Built once
// (thread-safe static initialisation), read-only afterwards. The names are the table-driven
// kit's argument keys (GameKits::TableTweenArgs).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Game
{
// The value types a preset stores: the 13 the schema names, and the plain integer and
// transform, which presets can store but the schema never names.
enum class TweenValueType : int32_t
{
    Text,
    Float,
    GameObject,
    Boolean,
    LoopMode,
    VectorOrTransform,
    Easing,
    Vector3,
    Space,
    AudioSource,
    Colour,
    Path,
    AudioClip,
    Integer,
    Transform,
};

inline constexpr int32_t kTweenKindCount = 38;

class TweenArgSchema
{
public:
    using KindMap = std::unordered_map<std::string, TweenValueType>;
    using Schema = std::unordered_map<int32_t, KindMap>;

    static const Schema& ByKind();
    // The value type of the name under the kind. A kind that is not a key, or a name the kind
    // does not hold (compared exactly), raises key-not-found.
    static TweenValueType Lookup(int32_t kind, const std::string& name);
    // The kind's map; raises key-not-found for a kind that is not a key.
    static const KindMap& Of(int32_t kind);
};
} // namespace Game
