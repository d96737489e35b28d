// The tabbed record board and the ranked record panel. TabbedRecordBoard shows three tabs (A, B
// and C); selecting one downloads that tab's record list from the game's web service and gives
// it to the tab's RecordBoardList, which groups the records into the sections under it (child
// objects named by section code) each time it becomes active. RankedRecordPanel (panel 5) shows a
// BoardRecord array numbered from 1. BoardSection and BoardItemView are the field-only pieces of
// the sections and rows. Main thread.
#pragma once

#include "Game/UIFramework/Core/UIPanel.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Text.h"

#include <optional>
#include <string>

namespace Game
{
// One record of a board list: fields 0, 1 and 3 of its line, and field 2 as an amount text.
struct BoardRecord : ScriptObject
{
    ScriptRef<ScriptString> first;
    ScriptRef<ScriptString> second;
    ScriptRef<ScriptString> sectionCode;
    ScriptRef<ScriptString> amountText;

    static ScriptRef<BoardRecord> New(const std::string& first, const std::string& second, const std::string& sectionCode,
                                      const std::string& amountText);
};

struct BoardSection : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Object> unused;
    ScriptRef<OrvexEngine::Component> container; // its object receives the section's rows
};

struct BoardItemView : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::Text> rankText;
    ScriptRef<OrvexEngine::UI::Text> firstText;
    ScriptRef<OrvexEngine::UI::Text> secondText;
    ScriptRef<OrvexEngine::UI::Text> sectionTitle;
    ScriptRef<OrvexEngine::UI::Text> amountText;
};

struct RecordBoardList : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::GameObject> sectionsRoot;
    ScriptRef<OrvexEngine::GameObject> itemPrefab;
    ScriptRef<ScriptArray> records; // BoardRecord[]
    ScriptRef<BoardItemView> lastItem;

    void set_Records(ScriptArray* value) { records = ScriptRef<ScriptArray>(value); }
    // Each activation: every section hidden and emptied, then each record's row made in the
    // section of its code (which shows), odd rows with their background on.
    void OnEnable();
    void Fill();
    // The localised title of a section code, or none for a code outside the nine.
    static std::optional<std::string> SectionTitle(const std::string& code);
};

struct TabbedRecordBoard : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Object> unused;
    ScriptRef<OrvexEngine::GameObject> tabBar;
    ScriptRef<OrvexEngine::Sprite> normalSprite;
    ScriptRef<OrvexEngine::Sprite> selectedSprite;
    ScriptRef<RecordBoardList> listA;
    ScriptRef<RecordBoardList> listB;
    ScriptRef<RecordBoardList> listC;
    bool toggleSharedObject;

    // The tab selected last, over scene loads and boards (tab A at first).
    static std::string& CurrentTab();

    // Opens on the tab selected last, after the tab switches are applied.
    void Start();
    // Tabs whose game switch is 1 are shown; the others stay as the scene has them.
    void ApplyTabSwitches();
    // Every tab unmarked, the named one (trimmed) marked, its list downloaded; a name no tab has
    // raises the null-reference error after the others are unmarked.
    void SelectTab(ScriptString* name);
    void ShowTab(const std::string& name);
    void OnCommand(ScriptString* command);

private:
    ScriptCoroutine Download(std::string path, std::string tab);
};

struct RankedRecordPanel : ViewBehaviour
{
    ScriptRef<OrvexEngine::Component> content;
    ScriptRef<OrvexEngine::GameObject> itemPrefab;

    // Rows of a BoardRecord[] numbered from 1 (anything else raises the invalid-cast error).
    void OnShow(ScriptObject* data);
    // Click sound, then panel 5 closes.
    void OnClose();
};

void RegisterRecordBoardClasses();
} // namespace Game
