// The second table's detail and record panels. The table has one kind of record to show there:
// a seat's cards (the seat, the player's name and the cards), which is what the table knows of a
// hand when its cards are shown. The detail panel shows one record's cards face up with the
// player's name (the table screen shows the local player's shown cards there); the record panel
// keeps the records added to it and shows one of them, or none. Main thread.
#pragma once

#include "Game/Tables/Shared/SceneArray.h"
#include "Game/Tables/PokerScreen/PlayingCard.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OrvexEngine::UI
{
struct Text;
}

namespace Game
{
struct CardView;
}

namespace Game::TableViews
{
struct SeatCardsRecord
{
    int32_t seat = 0;
    std::string playerName;
    CardList cards;
};

struct TableDetailPanel : OrvexEngine::MonoBehaviour
{
    // ---- Fields (the scene sets the references) ----
    SceneArray<CardView> cards;
    ScriptRef<OrvexEngine::UI::Text> nameLabel;
    std::optional<SeatCardsRecord> shown;

    // The panel's object shown, the name written, the cards face up (slots past them hidden).
    void ShowRecord(const SeatCardsRecord& record);
    // The panel's object hidden, the name emptied, every slot hidden.
    void Clear();
};

struct TableRecordPanel : OrvexEngine::MonoBehaviour
{
    // ---- Fields ----
    ScriptRef<TableDetailPanel> detail; // where the shown record shows
    std::vector<SeatCardsRecord> records;
    std::optional<SeatCardsRecord> shown;

    void AddRecord(const SeatCardsRecord& record);
    // A record is shown in the detail view; null clears what is shown (the kept records stay).
    void ShowRecord(const SeatCardsRecord* record);
};

ScriptClass* TableDetailPanelClass();
ScriptClass* TableRecordPanelClass();
} // namespace Game::TableViews
