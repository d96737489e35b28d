// Chip piles of the poker table: ChipStack turns an amount into at most maxChips chips of its
// denominations, takes them from the object pool named poolName, animates them into a pile with
// the sequence kit and raises amountShown when the amount is shown; static flights move chips
// from one place to another and clear a pile. SpriteSet gives a chip image its picture by index
// (SpriteSetImage); ChipCounter only counts chips per denomination. Main thread.
#pragma once

#include "Platform/GameKits/Pool/SpawnPool.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Texture.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace OrvexEngine::UI
{
struct Image;
}

namespace Game
{
// Denomination index -> chip count, in index order. A missing or empty list gives none. A
// denomination of 0 or below counts as the smallest positive float; counts never pass the 32-bit
// range and the running total never wraps; the counts add up to at most maxChips.
std::map<int32_t, int32_t> SplitIntoChips(const std::vector<float>& denominations, int32_t maxChips, double amount);
// The same walk without the guard and the cap: one count per denomination, zeros included.
std::vector<int32_t> CountChips(const std::vector<float>& denominations, double amount);

// The floats of a Single[] (none for null).
std::vector<float> FloatsOf(const ScriptArray* array);

struct SpriteSetImage;

struct SpriteSet : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptArray> sprites; // Sprite[]

    ScriptRef<ScriptArray> Sprites() const { return sprites; }
    // sprites[index] on the target when 0 <= index < the count, else no picture.
    void Apply(SpriteSetImage* target, int32_t index);
    // A uniform draw in [0, count).
    int32_t RandomIndex(SpriteSetImage* target);
};

struct SpriteSetImage : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Image> image;
    ScriptRef<SpriteSet> spriteSet;

    // The image, found on the same object on first use.
    OrvexEngine::UI::Image* GetImage();
    void SetSprite(OrvexEngine::Sprite* sprite);
    void ClearSprite();
    void SetIndex(int32_t index);
    // The set's draw (the picture is not changed); 0 without a set.
    int32_t RandomIndex();
};

struct ChipCounter : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptArray> denominations; // Single[]

    std::vector<int32_t> Counts(double amount);
};

// An event with one 64-bit float: subscribers by token, called in subscription order.
class AmountEvent
{
public:
    int32_t Add(std::function<void(double)> listener);
    void Remove(int32_t token);
    void Invoke(double amount);
    size_t Count() const { return m_Listeners.size(); }

private:
    std::vector<std::pair<int32_t, std::function<void(double)>>> m_Listeners;
    int32_t m_Next = 1;
};

struct ChipStack : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Component> chipPrefab;
    OrvexEngine::Vector2 stackOffset;
    ScriptRef<OrvexEngine::Transform> container;
    ScriptRef<ScriptString> poolName;
    OrvexEngine::Vector2 sourceJitter;
    OrvexEngine::Vector2 targetJitter;
    double amount;
    int32_t maxChips;
    float moveDuration;
    float stagger;
    ScriptRef<ScriptArray> denominations; // Single[]
    AmountEvent amountShown;
    ScriptRef<OrvexEngine::Coroutine> routine;

    void Construct();
    double Amount() const { return amount; }
    int32_t MaxChips() const { return maxChips; }
    // The pool registered under poolName (key-not-found for an unknown name).
    GameKits::SpawnPool* Pool();
    // Engine wake-up: a missing or empty list becomes the smallest positive float alone.
    void EnsureDenominations();
    // Restarts the amount animation unless force is false and the amount is the current one.
    void SetAmount(bool force, double value);
    void SetChipLook(SpriteSetImage* chip, int32_t denominationIndex);
    std::map<int32_t, int32_t> Split(double value);
    std::vector<ScriptRef<OrvexEngine::Transform>> Spawn(int32_t count);
    ScriptCoroutine AmountRoutine(double value);

    static void FlyChips(ChipStack* stack, OrvexEngine::Transform* from, OrvexEngine::Transform* to, int32_t count, double amount);
    static void FlyChipsAway(ChipStack* stack, OrvexEngine::Transform* from, OrvexEngine::Transform* to, int32_t count, double amount);
    static void ClearChips(ChipStack* stack);
    // The pile cleared at once: its flights stopped and every chip shown under its container
    // back in the pool, with no fade (a pile whose round is over, before the next one's chips).
    static void ReturnChips(ChipStack* stack);
};

void RegisterChipClasses();
} // namespace Game
