// Three small classes of the table scenes. TableSettingsPanel: the in-table settings panel with a
// music on/off pair and a vibration on/off pair of choice buttons (children 1 and up of their
// group, named by the choice, the first child of each carrying its label; child 0 is left
// alone), the panel's open, close, extra-panel and leave buttons and the leave confirmation.
// The switches live in the saved preferences (music slot 1, vibration slot 4) as boolean text.
// FloatAwayEffect: a looping rise, turn and shrink of a transform, four plays back and forth.
// TextEntry: a record of one text. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <optional>
#include <string>

namespace OrvexEngine
{
struct Sprite;
namespace UI
{
struct Text;
}
} // namespace OrvexEngine

namespace Game
{
struct TableSettingsPanel : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order (all stored but the two switches) ----
    ScriptRef<OrvexEngine::GameObject> leaveConfirmDialog;
    ScriptRef<OrvexEngine::GameObject> extraPanel;
    ScriptRef<OrvexEngine::GameObject> musicButtons;
    ScriptRef<OrvexEngine::GameObject> vibrateButtons;
    ScriptRef<OrvexEngine::Sprite> normalSprite;
    ScriptRef<OrvexEngine::Sprite> selectedSprite;
    ScriptRef<OrvexEngine::UI::Text> infoText;
    bool musicOn;
    bool vibrateOn;

    // The names of the selected buttons, for the whole run.
    static std::string currentMusicChoice;
    static std::string currentVibrateChoice;

    // Copies the header's text, reads both switches (the vibration one is stored back), starts
    // music track 0. The buttons keep their authored look until a choice is pressed.
    void Start();
    // The pressed button's name; the selected one does nothing. Otherwise the pressed button is
    // highlighted, the switch flips (the music player's mute with it) and is stored.
    void SelectMusic(ScriptString* choice);
    void SelectVibrate(ScriptString* choice);
    // Click sound, then by name: open (hiding the account page's holder when it shows), close,
    // ask to leave, the extra panel; a missing or other name does nothing more.
    void OnPanelButton(ScriptString* buttonName);
    // Click sound, then yes returns to the game kind's lobby and no hides the confirmation.
    void OnLeaveButton(ScriptString* buttonName);

private:
    void Highlight(OrvexEngine::GameObject* group, const std::string& choice);
};

struct FloatAwayEffect : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::Transform> target; // stored

    // Up to y 2 while turning to (0, 0, 135) in 1 s, then the y scale to 0.2 in 1 s, with a move
    // of +4 in x over both; played four times, every second play backwards. Without a target the
    // null-reference error.
    void Start();
};

// One text, as the session manager keeps them by index.
struct TextEntry
{
    std::optional<std::string> text;
};

void RegisterTableSettingsPanelClasses();
} // namespace Game
