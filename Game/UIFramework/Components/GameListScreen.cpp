/*
 * Builds the list of games under the screen's own transform. Start records the screen, then picks
 * one of two builds: from the server's entries joined with the catalogue, or from the numbered
 * switches joined with the slot arrays. Both take one scale from EntryScale, create their entries
 * through MakeEntry, activate them and store them in the GameListLayout on the same object.
 * Construct has to run before the switch build, which reads the labels and codes it fills in.
 */
#include "Game/UIFramework/Components/GameListScreen.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/ResourceUtil.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/GameScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <charconv>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

namespace
{
ScriptStatic<GameListScreen> s_GameListInstance; // never released at exit: the runtime may be gone

// The switches numbered 28 to 39: the two that are off by default, then the ten game switches.
int32_t GameSwitch(int32_t number)
{
    // Numbers 28 and 29 map to offSwitches 0 and 1, and 30 to 39 map to featureSwitches 0 to 9.
    // Nothing is checked here, so callers must stay within 28 to 39.
    return number < 30 ? GlobalSettings::offSwitches[size_t(number - 28)] : GlobalSettings::featureSwitches[size_t(number - 30)];
}

// Only the value 1 counts as on. Switch 39 is not read this way: its value is compared with
// RegistryNumber.
bool GameSwitchOn(int32_t number) { return GameSwitch(number) == 1; }

// An order text as a number; anything else (or out of range) counts as 0.
int32_t GameOrderOf(const std::string& text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up: "12" gives 12, while "12a", " 3" and an empty text give 0.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The shown slot's value, or the index-out-of-range error of a list too short for it.
ScriptObject* GameSlotValue(ScriptArray* list, int32_t slot)
{
    if (list == nullptr)
        RaiseNullReferenceError();
    // The cast also turns a negative slot into a huge index, so this one test covers both ends.
    if (size_t(slot) >= ScriptArrayLength(list))
        RaiseIndexOutOfRangeException("Index was outside the bounds of the array.");
    return list->At<ScriptObject*>(size_t(slot));
}

// The layout must sit on the screen's own object; without it the build stops with an error.
GameListLayout* GameListLayoutOf(api::Component* screen)
{
    ScriptRef<GameListLayout> layout = screen->GetComponent<GameListLayout>();
    if (!api::Object::op_Implicit(layout.Get()))
        RaiseNullReferenceError();
    return layout.Get();
}

// A definition's text, empty when the scene left it unset.
std::string DefinitionText(const ScriptRef<ScriptString>& text) { return text ? ScriptStringToUtf8(text.Get()) : std::string(); }

ScriptRef<ScriptArray> GameEntryArray(size_t length) { return ScriptArrayNew(api::ScriptClassOf<GameListEntry>(), length); }
} // namespace

// Gives null until a screen has started.
GameListScreen* GameListScreen::Instance() { return s_GameListInstance.ref.Get(); }

ScriptRef<GameDefinition> GameDefinition::New(const std::string& code, const std::string& entryCode, const std::string& nameKey, api::Sprite* sprite)
{
    ScriptRef<GameDefinition> made = api::NewScriptObject<GameDefinition>();
    made->code = ScriptStringNew(code.c_str());
    made->entryCode = ScriptStringNew(entryCode.c_str());
    made->nameKey = ScriptStringNew(nameKey.c_str());
    made->sprite = ScriptRef<api::Sprite>(sprite);
    return made;
}

// The pointers are borrowed from the catalogue and are meant for use at once, not for keeping.
std::vector<GameDefinition*> GameListScreen::CatalogueDefinitions() const
{
    std::vector<GameDefinition*> definitions;
    const size_t count = catalogue ? api::ListCount(catalogue.Get()) : 0;
    for (size_t i = 0; i < count; ++i)
        if (auto* definition = static_cast<GameDefinition*>(api::ListAt(catalogue.Get(), i)))
            definitions.push_back(definition);
    return definitions;
}

// Registered as the script constructor. The names are localised once here, so a language change
// after that does not reach the switch build's labels; the server build localises when it runs.
void GameListScreen::Construct()
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    entryLabels = ScriptArrayNew(c.string, kGameSlotCount);
    entryCodes = ScriptArrayNew(c.string, kGameSlotCount);
    for (int32_t slot = 0; slot < kGameSlotCount; ++slot)
    {
        // Detach passes the reference on to the array slot, which holds a plain pointer; without
        // it the temporary would drop its reference at the end of the statement.
        entryLabels->At<ScriptObject*>(size_t(slot)) = ScriptStringNew(Localization::Get(lit::kGameListNameKeys[slot]).c_str()).Detach();
        entryCodes->At<ScriptObject*>(size_t(slot)) = ScriptStringNew(lit::kGameListCodes[slot]).Detach();
    }
}

int32_t GameListScreen::RegistryNumber()
{
    const std::string& text = PlayerRegistry::GetInstance()->startupText3;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
    {
        // An empty text is 0, but one made only of blanks is an error.
        if (text.empty())
            return 0;
        RaiseFormatError("Input string was not in a correct format.");
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over. For " +42 "
    // the range left is "42".
    const char* begin = text.data() + first + (text[first] == '+' ? 1 : 0);
    const char* end = text.data() + last + 1;
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Raises for leftover characters, as in "12a", for a lone sign, and for a number that does not
    // fit 32 bits.
    if (error != std::errc() || stop != end)
        RaiseFormatError("Input string was not in a correct format.");
    return value;
}

float GameListScreen::EntryScale()
{
    float scale = 0.5f;
    // Switch 39 holds a number to match, not an on or off value. An empty registry text reads as
    // 0, so a switch value of 0 matches it. A malformed text raises here, even when game kind 10
    // would decide the scale.
    if (GameSwitch(39) == RegistryNumber())
        scale = 0.43f;
    // Tested last so that it overrides the value chosen above.
    if (SessionManager::GetInstance()->GetGameKind() == 10)
        scale = 0.37f;
    return scale;
}

void GameListScreen::Start()
{
    // Set before the build, so Instance gives this screen even if the build raises an error.
    s_GameListInstance.ref = ScriptRef<GameListScreen>(this);
    if (GlobalSettings::IsGameKindSupported())
        BuildFromServerList();
    else
        BuildFromSwitches();
}

// The index is the entry's place in the finished list, not its slot number. The entry is not
// activated here: both builds do that themselves once it is filled in.
ScriptRef<GameListEntry> GameListScreen::MakeEntry(int32_t index, api::Sprite* sprite, ScriptString* label, ScriptString* code, float scale)
{
    ScriptRef<api::GameObject> made = ResourceUtil::InstantiateUnder(get_transform().Get(), entryPrefab.Get());
    if (!made)
        RaiseNullReferenceError();
    made->get_transform()->set_localScale(api::Vector3(scale, scale, scale));
    ScriptRef<GameListEntry> entry = made->GetComponent<GameListEntry>();
    if (!api::Object::op_Implicit(entry.Get()))
        RaiseNullReferenceError();
    entry->index = index;
    // The image and the label child are optional; a prefab without them still makes an entry. Only
    // the GameListEntry component is required.
    if (ScriptRef<api::UI::Image> image = made->GetComponent<api::UI::Image>())
        image->set_sprite(sprite);
    ScriptRef<api::Transform> labelChild = made->get_transform()->Find(ScriptStringNew(lit::kGameListLabelChild).Get());
    if (api::Object::op_Implicit(labelChild.Get()))
        if (ScriptRef<api::UI::Text> text = labelChild->get_gameObject()->GetComponent<api::UI::Text>())
            text->set_text(label);
    entry->entryCode = ScriptRef<ScriptString>(code);
    return entry;
}

void GameListScreen::ShowSingleEntryLarge()
{
    // Switches the layout component off, then enlarges the whole screen object. The factor
    // multiplies the entry's own scale: 0.5 comes to 0.75.
    GameListLayoutOf(this)->set_enabled(false);
    get_transform()->set_localScale(api::Vector3(1.5f, 1.5f, 1.5f));
}

void GameListScreen::BuildFromSwitches()
{
    // The number of sprites sets how many slots can be shown.
    const size_t slots = entrySprites ? ScriptArrayLength(entrySprites.Get()) : 0;
    std::vector<bool> shown(slots, false);
    const auto mark = [&](bool on, int32_t slot) {
        // Returns before the range test, so too few sprites matter only when a switch beyond them
        // is on.
        if (!on)
            return;
        if (size_t(slot) >= shown.size())
            RaiseIndexOutOfRangeException("Index was outside the bounds of the array.");
        shown[size_t(slot)] = true;
        // Counts on from the field's present value, which is expected to be 0 here, since the
        // entry array below is sized from it.
        ++entryCount;
    };
    // The second number is the slot, which picks sprite, label and code alike. Switch numbers do
    // not follow slot order (33 is slot 0, 30 is slot 1), so a change here must keep each pair
    // together.
    mark(GameSwitchOn(33), 0);
    mark(GameSwitchOn(30), 1);
    mark(GameSwitchOn(31), 2);
    mark(GameSwitchOn(32), 3);
    mark(GameSwitchOn(38), 4);
    mark(GameSwitchOn(34), 5);
    mark(GameSwitchOn(35), 6);
    // Slot 7 is shown when switch 39 equals the registry number, the same match that gives the
    // 0.43 scale.
    mark(GameSwitch(39) == RegistryNumber(), 7);
    mark(GameSwitchOn(36), 8);
    mark(GameSwitchOn(37), 9);
    mark(GameSwitchOn(28), 10);
    mark(GameSwitchOn(29), 11);

    GameListLayout* layout = GameListLayoutOf(this);
    // The lower bound keeps a negative count from turning into a huge length.
    layout->entries = GameEntryArray(size_t(std::max(entryCount, 0)));
    const float scale = EntryScale();
    int32_t made = 0;
    // Slots and entry numbers part as soon as a slot is skipped: with only slots 0 and 3 shown,
    // their entries get indexes 0 and 1.
    for (size_t slot = 0; slot < shown.size(); ++slot)
    {
        if (!shown[slot])
            continue;
        auto* sprite = static_cast<api::Sprite*>(GameSlotValue(entrySprites.Get(), int32_t(slot)));
        auto* label = static_cast<ScriptString*>(GameSlotValue(entryLabels.Get(), int32_t(slot)));
        auto* code = static_cast<ScriptString*>(GameSlotValue(entryCodes.Get(), int32_t(slot)));
        ScriptRef<GameListEntry> entry = MakeEntry(made, sprite, label, code, scale);
        if (size_t(made) >= ScriptArrayLength(layout->entries.Get()))
            RaiseIndexOutOfRangeException("Index was outside the bounds of the array.");
        // A second reference is made and detached for the array, so it does not depend on the
        // local one, which ends with this pass.
        layout->entries->At<ScriptObject*>(size_t(made)) = ScriptRef<ScriptObject>(entry.Get()).Detach();
        // Slot 4 is the game of switch 38.
        if (slot == 4 && api::Object::op_Implicit(entry->badge.Get()))
            entry->badge->SetActive(true);
        entry->get_gameObject()->SetActive(true);
        ++made;
    }
    if (made == 1)
        ShowSingleEntryLarge();
}

void GameListScreen::BuildFromServerList()
{
    const std::vector<GameDefinition*> definitions = CatalogueDefinitions();
    // Without definitions or server entries nothing is made, and the layout's own list is left
    // untouched.
    if (definitions.empty() || !GlobalSettings::entryList || GlobalSettings::entryList->empty())
        return;
    // Points into the global entry list, which therefore must not change while this method runs.
    std::vector<const GameEntry*> open;
    for (const GameEntry& game : *GlobalSettings::entryList)
        if (game.status == lit::kGameListOpenStatus)
            open.push_back(&game);
    if (open.empty())
        return;
    // Orders compare as numbers, so "9" comes before "10", which a text comparison would reverse.
    // An unreadable order counts as 0 and goes ahead of positive ones. Games with equal orders
    // come in no fixed sequence, since std::sort is not stable.
    std::sort(open.begin(), open.end(), [](const GameEntry* a, const GameEntry* b) { return GameOrderOf(a->order) < GameOrderOf(b->order); });
    const float scale = EntryScale();
    std::vector<ScriptRef<GameListEntry>> entries;
    for (const GameEntry* game : open)
    {
        // The codes must match exactly, case included, and the first matching definition wins.
        const auto definition = std::find_if(definitions.begin(), definitions.end(), [&](const GameDefinition* d) { return DefinitionText(d->code) == game->code; });
        if (definition == definitions.end())
            continue;
        // The index comes from the entries made so far, so a skipped game leaves no gap: if the
        // second of three has no definition, the others get 0 and 1. The temporary strings last
        // until the call returns, and the entry takes its own reference to the code.
        ScriptRef<GameListEntry> entry = MakeEntry(int32_t(entries.size()), (*definition)->sprite.Get(),
                                                   ScriptStringNew(Localization::Get(DefinitionText((*definition)->nameKey)).c_str()).Get(),
                                                   ScriptStringNew(DefinitionText((*definition)->entryCode).c_str()).Get(), scale);
        entry->get_gameObject()->SetActive(true);
        entries.push_back(entry);
    }
    GameListLayout* layout = GameListLayoutOf(this);
    // Sized only now, because games without a definition make the final count smaller than the
    // number of open ones.
    layout->entries = GameEntryArray(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        layout->entries->At<ScriptObject*>(i) = ScriptRef<ScriptObject>(entries[i].Get()).Detach();
    // One open game is shown large even when the catalogue has no entry for it.
    if (open.size() == 1)
        ShowSingleEntryLarge();
}

void RegisterGameListClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The screen is the last class registered, so finding it means the other three exist and
    // nothing is added twice.
    if (ScriptClassFromName(image, "", "GameListScreen") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();

    // Has to come before the layout and the screen, whose field types are built from classes
    // registered earlier: the entry array here, the definition list further down.
    ScriptClass* entry = api::RegisterScriptClassOf<GameListEntry>(image, "", "GameListEntry", behaviour);
    ScriptAddField(entry, "index", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&GameListEntry::index));
    ScriptAddField(entry, "badge", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), pub, ScriptFieldOffset(&GameListEntry::badge));
    ScriptAddField(entry, "entryCode", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&GameListEntry::entryCode));

    ScriptClass* layout = api::RegisterScriptClassOf<GameListLayout>(image, "", "GameListLayout", behaviour);
    ScriptAddField(layout, "entries", ScriptTypeOf(ScriptArrayClassOf(entry)), pub, ScriptFieldOffset(&GameListLayout::entries));

    ScriptClass* definition = api::RegisterScriptClassOf<GameDefinition>(image, "", "GameDefinition", nullptr);
    // The engine's serialiser takes a plain class only with this flag; without it the scene could
    // not fill the catalogue.
    definition->typeFlags |= kScriptTypeAttrSerializable;
    ScriptAddField(definition, "code", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&GameDefinition::code));
    ScriptAddField(definition, "entryCode", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&GameDefinition::entryCode));
    ScriptAddField(definition, "nameKey", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&GameDefinition::nameKey));
    ScriptAddField(definition, "sprite", ScriptTypeOf(api::ScriptClassOf<api::Sprite>()), pub, ScriptFieldOffset(&GameDefinition::sprite));

    ScriptClass* screen = api::RegisterScriptClassOf<GameListScreen>(image, "", "GameListScreen", behaviour);
    ScriptAddField(screen, "entryPrefab", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), pub, ScriptFieldOffset(&GameListScreen::entryPrefab));
    ScriptAddField(screen, "entrySprites", ScriptTypeOf(ScriptArrayClassOf(api::ScriptClassOf<api::Sprite>())), pub,
                   ScriptFieldOffset(&GameListScreen::entrySprites));
    ScriptAddField(screen, "entryCount", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&GameListScreen::entryCount));
    // Private and not serialised, as are the codes, because Construct makes these arrays and scene
    // data should not replace them.
    ScriptAddField(screen, "entryLabels", ScriptTypeOf(ScriptArrayClassOf(c.string)), kScriptFieldPrivate | kScriptFieldNotSerialized,
                   ScriptFieldOffset(&GameListScreen::entryLabels));
    ScriptAddField(screen, "entryCodes", ScriptTypeOf(ScriptArrayClassOf(c.string)), kScriptFieldPrivate | kScriptFieldNotSerialized,
                   ScriptFieldOffset(&GameListScreen::entryCodes));
    // The field's type is the library's generic list closed over GameDefinition.
    ScriptAddField(screen, "catalogue", ScriptTypeOf(ScriptClassInflate(c.list, { definition })), pub, ScriptFieldOffset(&GameListScreen::catalogue));
    // Under this name Construct runs as part of creating the script object, and so before Start.
    ScriptAddVoidMethod<GameListScreen, &GameListScreen::Construct>(screen, ".ctor");
    ScriptAddVoidMethod<GameListScreen, &GameListScreen::Start>(screen, "Start");
    ScriptAddVoidMethod<GameListScreen, &GameListScreen::BuildFromSwitches>(screen, "BuildFromSwitches");
    ScriptAddVoidMethod<GameListScreen, &GameListScreen::BuildFromServerList>(screen, "BuildFromServerList");
}
} // namespace Game
