// GameListScreen: the lobby's list of playable games. It knows twelve game slots (a sprite, a
// localised name and a code each) and makes one entry per shown game under itself, either from
// the games the server listed as open (matched against its catalogue of definitions) or from the
// global settings' twelve game switches; the entries are scaled for the game kind and handed to
// the list layout on its object, and a list of one entry is shown large instead of laid out.
// GameListEntry is the entry's component, GameListLayout the layout's list. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/Texture.h"

#include <string>
#include <vector>

namespace Game
{
inline constexpr int32_t kGameSlotCount = 12;

struct GameListEntry : OrvexEngine::MonoBehaviour
{
    int32_t index;
    ScriptRef<OrvexEngine::GameObject> badge; // a scene value: shown on slot 4's entry only
    ScriptRef<ScriptString> entryCode;
};

struct GameListLayout : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptArray> entries; // GameListEntry[], the screen's entries in order
};

// One game of the server-driven build: the server's code, the entry's code, the name's key and
// the entry's picture. A serialisable class: the scene gives the screen its catalogue.
struct GameDefinition : ScriptObject
{
    ScriptRef<ScriptString> code;
    ScriptRef<ScriptString> entryCode;
    ScriptRef<ScriptString> nameKey;
    ScriptRef<OrvexEngine::Sprite> sprite;

    static ScriptRef<GameDefinition> New(const std::string& code, const std::string& entryCode, const std::string& nameKey, OrvexEngine::Sprite* sprite);
};

struct GameListScreen : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> entryPrefab;
    ScriptRef<ScriptArray> entrySprites; // Sprite[], one per slot
    int32_t entryCount;                  // the switch-driven build's entries
    ScriptRef<ScriptArray> entryLabels;  // string[12], localised by the constructor
    ScriptRef<ScriptArray> entryCodes;   // string[12]
    ScriptRef<ScriptList> catalogue;     // List`1 of GameDefinition, a scene value

    // The screen that started last (it stays after the screen is destroyed).
    static GameListScreen* Instance();

    void Construct();
    // The catalogue's definitions in order (none without a catalogue; null items skipped).
    std::vector<GameDefinition*> CatalogueDefinitions() const;
    // Remembers itself, then builds from the server's list while the game kind is supported
    // (always, today) and from the switches otherwise.
    void Start();
    // One entry per switch that is on (1), in the slots' fixed order; a slot past the sprites,
    // labels or codes raises the index-out-of-range error there.
    void BuildFromSwitches();
    // One entry per open server game with a catalogue definition, by the server's order.
    void BuildFromServerList();
    // 0.5; 0.43 on the device the last switch names; 0.37 for game kind 10 (which wins).
    static float EntryScale();
    // The registry's number: the player registry's fourth account text (startupText3), which the
    // account poll and the profile answer write, read as the class library's integer conversion
    // reads a text (an empty text is 0).
    static int32_t RegistryNumber();

private:
    // A new entry made of the prefab under the screen, scaled, with its index, sprite, label and
    // code; raises the null-reference error when the prefab has no entry component.
    ScriptRef<GameListEntry> MakeEntry(int32_t index, OrvexEngine::Sprite* sprite, ScriptString* label, ScriptString* code, float scale);
    void ShowSingleEntryLarge();
};

void RegisterGameListClasses();
} // namespace Game
