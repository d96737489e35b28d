// Small helpers of the game's screens: the text entry view (submit raises its named event with
// the text and empties the field), the hand category texts, the current game selection, and
// the ping indicator (one of four signal icons and the round trip, once a second). Main thread.
#pragma once

#include "Game/Helpers/TableListResponse.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <array>
#include <memory>
#include <string>

namespace OrvexEngine::UI
{
struct InputField;
struct Text;
} // namespace OrvexEngine::UI

namespace Game
{
struct TextEntryView : MessagingBehaviour
{
    ScriptRef<ScriptString> eventPrefix;
    ScriptRef<OrvexEngine::Component> hideTarget;
    ScriptRef<OrvexEngine::UI::InputField> input;

    std::string GetText() const;
    void SetText(const std::string& text);
    // A non-empty text: one event eventPrefix + kSubmitEventSuffix with the text, the field emptied.
    void Submit();
    void Close() { HideTarget(); }
    void HideTarget();
    void Init() {}
};

struct HandCategoryText
{
    // Categories 0 to 9: the hand name in capitals; any other number: the empty text.
    static std::string LabelFor(int32_t category);
};

// What the player is in: the game kind and the table last chosen in the lists.
class GameSelection
{
public:
    static GameSelection& Instance();
    const std::shared_ptr<WebLists::TableRecord>& GetSelectedTable() const { return selectedTable; }
    void SetSelectedTable(std::shared_ptr<WebLists::TableRecord> value) { selectedTable = std::move(value); }
    const std::shared_ptr<void>& GetSecondItem() const { return secondItem; }
    void SetSecondItem(std::shared_ptr<void> value) { secondItem = std::move(value); }
    int32_t GetIndex() const { return index; }
    void SetIndex(int32_t value) { index = value; }
    int32_t GetGameKind() const { return gameKind; }
    void SetGameKind(int32_t value) { gameKind = value; }
    void Clear() {}

private:
    std::shared_ptr<WebLists::TableRecord> selectedTable;
    std::shared_ptr<void> secondItem;
    int32_t index = -1;
    int32_t gameKind = 0;
};

struct PingIndicator : OrvexEngine::MonoBehaviour
{
    std::array<ScriptRef<OrvexEngine::Component>, 4> signalIcons;
    ScriptRef<OrvexEngine::UI::Text> pingText;

    // The host of the session settings replaced by the text of its first address.
    void ResolveServerHost();
    void StartPinging();
    void HideAll();
    void ShowPing(int32_t milliseconds);
    ScriptCoroutine PingLoop();
    // The band of a round trip: 0 to 3, best first.
    static int32_t Band(int32_t milliseconds);
};

// The first address of a host name as numeric text; "" when it does not resolve.
std::string ResolveHostAddress(const std::string& host);

void RegisterSmallHelperClasses();
} // namespace Game
