// CardRowView: a row of cards from the object pool, laid out left to right under a container,
// each half a card width past the one before. It fills one slot at a time, reuses the cards it
// gave back (they stay inactive children of the container) before it spawns new ones, hands out
// its last card and moves a card to a target. Missing parts log one warning each and change
// nothing. Main thread.
#pragma once

#include "Game/Tables/PokerScreen/PlayingCard.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace GameKits
{
struct SpawnPool;
}

namespace Game::TableViews
{
struct CardRowView : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order (set in the scene) ----
    ScriptRef<OrvexEngine::Transform> container;
    ScriptRef<OrvexEngine::Transform> cardPrefab;
    ScriptRef<ScriptString> poolName;
    int32_t slotIndex = 0; // slots filled since the last clear

    OrvexEngine::Transform* GetContainer() const { return container.Get(); }
    int32_t GetSlotIndex() const { return slotIndex; }
    void SetSlotIndex(int32_t value) { slotIndex = value; }
    // The pool of poolName (an unknown name raises the registry's key-not-found error).
    GameKits::SpawnPool* GetPool() const;
    void ShowCard(const OptionalCard& card);
    // A card of suit 3, rank 1-11 at random.
    void AddRandomCard();
    // Every card back to the pool; the next card goes to slot 0.
    void Clear();
    // The last card shown (of at least two), else a warning and null.
    OrvexEngine::Transform* GetLastCard();
    // Under the target (keeping where it is on screen), then to the target in 0.6 s.
    static void MoveCardTo(OrvexEngine::Transform* card, OrvexEngine::Transform* target);

    void PlaceCard(OrvexEngine::Transform* prefab, OrvexEngine::Transform* parent, const OptionalCard& card, int32_t& slot);
    ScriptRef<OrvexEngine::Transform> TakeSlot(OrvexEngine::Transform* parent, OrvexEngine::Transform* prefab, int32_t& slot);
    void DespawnAll(OrvexEngine::Transform* parent, int32_t& slot);
    OrvexEngine::Transform* FindLastShown(OrvexEngine::Transform* parent, int32_t slot);
};

ScriptClass* CardRowViewClass();
} // namespace Game::TableViews
