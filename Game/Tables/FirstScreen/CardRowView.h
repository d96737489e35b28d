// CardRowView: a row of pooled card objects under a parent: shows cards into the row (reusing
// the children it has before spawning, each new one half a card to the right of the last),
// empties it back into the pool, and flies a card to another parent. Main thread.
#pragma once

#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "ScriptApi/Core/MonoBehaviour.h"

namespace GameKits
{
struct SpawnPool;
}

namespace Game
{
struct CardRowView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Transform> cardParent;
    ScriptRef<OrvexEngine::GameObject> cardPrefab; // carries a CardView
    ScriptRef<ScriptString> poolName;
    int32_t usedCount = 0; // children showing a card; the next card goes into child usedCount

    OrvexEngine::Transform* GetCardParent() const { return cardParent.Get(); }
    int32_t GetUsedCount() const { return usedCount; }
    void SetUsedCount(int32_t value) { usedCount = value; }
    // Raises key-not-found for an unknown pool name.
    GameKits::SpawnPool* GetPool();
    void ShowCard(CardEntry* card);
    // Suit 3, a rank from 1 to 11.
    void ShowRandomTestCard();
    void Clear();
    ScriptRef<OrvexEngine::Transform> LastUsedCard();

    void DespawnChildren(OrvexEngine::Transform* parent, int32_t& used);
    void SpawnCard(OrvexEngine::GameObject* prefab, OrvexEngine::Transform* parent, CardEntry* card, int32_t& used);
    // The first unused child, or a new object from the pool placed after the last one.
    ScriptRef<OrvexEngine::Transform> NextSlot(OrvexEngine::Transform* parent, OrvexEngine::GameObject* prefab, int32_t& used);
    // Child used - 1, for a row of more than one child and a used count of at least 2.
    static ScriptRef<OrvexEngine::Transform> GetUsedChild(OrvexEngine::Transform* parent, int32_t used);
    static void MoveCardTo(OrvexEngine::Transform* card, OrvexEngine::Transform* newParent);
};

ScriptClass* CardRowViewClass();
} // namespace Game
