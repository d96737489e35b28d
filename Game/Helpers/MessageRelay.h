// MessageRelay: a scene component that hands every text message it is given to the handlers of
// its message event, and the kind of input the texts come from (kPasswordInputKind: a password,
// which no handler may write anywhere). Handlers may be added from any thread; they run on the
// thread that relays. TextInputOverlay: a named panel shown or hidden by the texts of scene
// messages, and the overlay's own close; OptionRecord, a plain record of three option texts.
// Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Game
{
struct MessageRelay : OrvexEngine::MonoBehaviour
{
    using Handler = std::function<void(const std::string&)>;
    static constexpr int32_t kPasswordInputKind = 128;

    // ---- Fields ----
    std::string currentText;                    // the last text the overlay showed through it
    ScriptRef<OrvexEngine::Component> textElement; // shows that text (a UI text)
    int32_t inputKind = 1;

    bool IsPasswordInput() const { return inputKind == kPasswordInputKind; }
    // Stores and shows the text (masked for a password) and relays it unmasked.
    void ShowText(const std::string& text);

    // A token for Remove.
    int32_t AddMessageHandler(Handler handler);
    void RemoveMessageHandler(int32_t token);
    // Raises the message event with the text (the handlers of the moment, in the order added).
    void Relay(const std::string& message);
    void RelayText(ScriptString* message);

private:
    std::mutex m_Lock;
    std::vector<std::pair<int32_t, Handler>> m_Handlers;
    int32_t m_NextToken = 1;
};

struct TextInputOverlay : OrvexEngine::MonoBehaviour
{
    static inline ScriptRef<MessageRelay> activeBridge;       // the relay that shows the typed text; none in the game's scenes
    static inline ScriptRef<OrvexEngine::GameObject> trackedPanel;

    // The active object named kOverlayPanelName, hidden; none: one error line.
    void FindPanel();
    void Close();
    // "true" hides the panel, "false" shows it (any letter case, blanks around ignored).
    static void SetPanelHidden(const std::string& flagText);
    // The scene message of that name, sent to the overlay's object with the word as its value.
    void SetPanelHiddenMessage(ScriptString* flagText);
    static void ShowText(const std::string& text);
};

// The record of one option of a reply a download flow reads: the first three comma-separated
// fields of one of its lines (name, then second, then third); none is set until the flow sets it.
struct OptionRecord
{
    std::optional<std::string> optionName;
    std::optional<std::string> optionThird;
    std::optional<std::string> optionSecond;
};

ScriptClass* MessageRelayClass();
} // namespace Game
