/*
 * Runs a settings panel whose music and vibration choices persist between sessions, and a separate
 * tween that carries a transform away and back. Start loads the saved flags and the matching
 * choice names; the two Select methods then compare a clicked button's name with the current
 * choice, redraw the group, flip the flag and save it. The panel and leave handlers dispatch on
 * button names to show or hide objects or load a scene. The registration function at the end
 * exposes both classes to the script runtime, which is how button events reach these methods by
 * name.
 */
#include "Game/Tables/OlderClient/TableSettingsPanel.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/TablePeripheryLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Shared/StaticInstancePanel.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Game
{
namespace tablesettingspanel
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::TablePeriphery;

constexpr int32_t kClickSound = 1;

// Gives the text form in which both flags are saved; Start reads the same slots back through
// ReadBool, so the two literals have to stay readable there.
std::string BoolText(bool value) { return value ? GameLiterals::Services::kTrueText : GameLiterals::Services::kFalseText; }

void Click() { SoundController::GetInstance()->PlaySound(kClickSound, false, 0.0f); }

// An object that fails the IsAlive check is skipped, so a dialog that has been destroyed makes the
// button do nothing.
void SetShown(api::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}

// A choice button's look: its image's sprite and its first child's label colour.
void Dress(api::Transform* button, api::Sprite* sprite, api::Color label)
{
    // The image and the label are handled independently: a button without an Image still gets its
    // label recoloured.
    if (ScriptRef<api::UI::Image> image = button->GetComponent<api::UI::Image>(); IsAlive(image.Get()))
        image->set_sprite(sprite);
    // GetChild(0) needs at least one child, so a button without a label stops here with its sprite
    // already changed.
    if (button->get_childCount() == 0)
        return;
    if (ScriptRef<api::UI::Text> text = button->GetChild(0)->GetComponent<api::UI::Text>(); IsAlive(text.Get()))
        text->set_color(label);
}

} // namespace tablesettingspanel

// The choice names are static, so they are shared by all panel instances and outlive each one,
// while musicOn and vibrateOn belong to an instance. Start sets name and flag together from the
// stored value, which brings the pair back in step for a new panel.
std::string TableSettingsPanel::currentMusicChoice = GameLiterals::TablePeriphery::kMusicChoiceOn;
std::string TableSettingsPanel::currentVibrateChoice = GameLiterals::TablePeriphery::kVibrateChoiceOn;

void TableSettingsPanel::Start()
{
    namespace d = tablesettingspanel;
    UIManager* ui = UIManager::GetInstance();
    if (IsAlive(infoText.Get()) && IsAlive(ui->nameText.Get()))
        infoText->set_text(ui->nameText->get_text().Get());
    CredentialStore* store = CredentialStore::GetInstance();
    musicOn = store->ReadBool(PreferenceSlot::MusicOn);
    currentMusicChoice = musicOn ? d::lit::kMusicChoiceOn : d::lit::kMusicChoiceOff;
    SoundController::GetInstance()->PlayMusic(0, 1.0f);
    // Vibration lives in the slot called Option4; SelectVibrate writes the same slot, so the two
    // must change together.
    vibrateOn = store->ReadBool(PreferenceSlot::Option4);
    currentVibrateChoice = vibrateOn ? d::lit::kVibrateChoiceOn : d::lit::kVibrateChoiceOff;
    // Writes the value just read straight back, so the slot holds one of the two BoolText literals
    // from here on.
    store->SaveValue(PreferenceSlot::Option4, d::BoolText(vibrateOn));
}

// Works in two passes: first the buttons get the normal look, then the one whose object name
// equals the choice is dressed as selected. The order matters, since the reset would otherwise
// wipe the selection. If no child has that name, the group is left with none newly selected.
void TableSettingsPanel::Highlight(OrvexEngine::GameObject* group, const std::string& choice)
{
    namespace api = OrvexEngine;
    if (!IsAlive(group))
        return;
    ScriptRef<api::Transform> parent = group->get_transform();
    const int32_t count = parent->get_childCount();
    // Starts at 1, so child 0 is left out of the reset; in a group of three children, only
    // children 1 and 2 return to the normal look.
    for (int32_t i = 1; i < count; ++i)
        tablesettingspanel::Dress(parent->GetChild(i).Get(), normalSprite.Get(), api::Color::get_white());
    if (ScriptRef<api::Transform> chosen = parent->Find(ScriptStringNew(choice.c_str()).Get()); IsAlive(chosen.Get()))
        tablesettingspanel::Dress(chosen.Get(), selectedSprite.Get(), api::Color::get_black());
}

// Flips the flag whenever the name differs from the current choice, without checking which name
// arrived. With music on and the "on" choice current, clicking the "off" button stores its name,
// turns musicOn false, mutes and saves; a second click on it matches and returns early. That early
// return is what keeps repeated clicks from toggling.
void TableSettingsPanel::SelectMusic(ScriptString* choice)
{
    namespace d = tablesettingspanel;
    const std::string name = choice != nullptr ? ScriptStringToUtf8(choice) : std::string();
    // A null choice becomes an empty name but bypasses this comparison, so it goes on to toggle
    // the flag.
    if (choice != nullptr && name == currentMusicChoice)
        return;
    currentMusicChoice = name;
    Highlight(musicButtons.Get(), name);
    musicOn = !musicOn;
    // The controller takes a muted flag, the inverse of musicOn.
    SoundController::GetInstance()->SetMusicMuted(!musicOn);
    OrvexEngine::Debug::Log(ScriptStringNew((std::string(d::lit::kLogMusicOn) + d::BoolText(musicOn)).c_str()).Get());
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::MusicOn, d::BoolText(musicOn));
}

// Follows the same compare, highlight, flip and save steps as SelectMusic, with its own name and
// flag. Nothing is applied to a device here; the result is the flag and the saved value.
void TableSettingsPanel::SelectVibrate(ScriptString* choice)
{
    const std::string name = choice != nullptr ? ScriptStringToUtf8(choice) : std::string();
    if (choice != nullptr && name == currentVibrateChoice)
        return;
    currentVibrateChoice = name;
    Highlight(vibrateButtons.Get(), name);
    vibrateOn = !vibrateOn;
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::Option4, tablesettingspanel::BoolText(vibrateOn));
}

void TableSettingsPanel::OnPanelButton(ScriptString* buttonName)
{
    namespace d = tablesettingspanel;
    // Comes before the null check, so the click sounds even when no name is passed or the name
    // matches no branch.
    d::Click();
    if (buttonName == nullptr)
        return;
    const std::string name = ScriptStringToUtf8(buttonName);
    if (name == d::lit::kButtonOpenPanel)
    {
        get_gameObject()->SetActive(true);
        // settingsOpen mirrors the panel's active state for other code, so the open and close
        // branches each change both.
        UIManager::GetInstance()->settingsOpen = true;
        StaticInstancePanel* holder = StaticInstancePanel::Instance();
        // The held panel is hidden only while its behaviour is active, so opening settings
        // replaces it on screen.
        if (IsAlive(holder) && holder->IsHeldBehaviourActive())
            holder->HideSelfAndTarget();
    }
    else if (name == d::lit::kButtonClosePanel)
    {
        get_gameObject()->SetActive(false);
        UIManager::GetInstance()->settingsOpen = false;
    }
    else if (name == d::lit::kButtonAskLeave)
        d::SetShown(leaveConfirmDialog.Get(), true);
    else if (name == d::lit::kButtonShowExtra)
        d::SetShown(extraPanel.Get(), true);
}

// Answers the dialog that OnPanelButton shows: yes loads the game kind scene, no hides the dialog
// again, and other names only click.
void TableSettingsPanel::OnLeaveButton(ScriptString* buttonName)
{
    namespace d = tablesettingspanel;
    d::Click();
    if (buttonName == nullptr)
        return;
    const std::string name = ScriptStringToUtf8(buttonName);
    if (name == d::lit::kTextConfirmYes)
        SceneLoader::GetInstance()->LoadGameKindScene();
    else if (name == d::lit::kTextConfirmNo)
        d::SetShown(leaveConfirmDialog.Get(), false);
}

void FloatAwayEffect::Start()
{
    namespace api = OrvexEngine;
    if (!IsAlive(target.Get()))
        RaiseNullReferenceError();
    // The play as a pose of its time: a rise to y 2 with a turn to (0, 0, 135) over the first
    // second, then the y scale to 0.2 over the next, and +4 in x over both (each eased as the
    // kit's tweens are). One driver plays it four times, every second play backwards (the kit's
    // sequences repeat only by restarting), so the fourth ends at the start pose.
    struct Start
    {
        api::Vector3 position;
        api::Quaternion rotation;
        float scaleY = 1.0f;
    };
    // Shared ownership lets both lambdas use one recorded pose after Start has returned. apply
    // blends from this pose, so capture has to run before it.
    auto start = std::make_shared<Start>();
    ScriptRef<api::Transform> moved = target;
    constexpr float kPlay = 2.0f;
    constexpr int32_t kPlays = 4;
    const auto capture = [moved, start] {
        // The transform can be destroyed during the eight seconds of the tween, so both callbacks
        // check it before touching it.
        if (!IsAlive(moved.Get()))
            return;
        start->position = moved->get_position();
        start->rotation = moved->get_rotation();
        start->scaleY = moved->get_localScale().y;
    };
    const auto apply = [moved, start](float p) {
        if (!IsAlive(moved.Get()))
            return;
        const float elapsed = p * kPlay * float(kPlays);
        // Splits elapsed time into a play number and a time within that play. At p = 1, elapsed is
        // 8, cycle is 4 and t is 0; since 4 is even, t is not mirrored and the pose is the
        // starting one.
        const float cycle = std::min(std::floor(elapsed / kPlay), float(kPlays));
        float t = elapsed - cycle * kPlay;
        // Odd plays run backwards by mirroring t. For p = 0.4375, elapsed is 3.5, cycle is 1 and t
        // is 1.5, which becomes 0.5: the same pose as half a second into the first play.
        if (std::fmod(cycle, 2.0f) == 1.0f)
            t = kPlay - t;
        // The clamp is what forms the phases: eased(t) stops changing after one second, eased(t -
        // 1) stays at its start value until then, and eased(t / kPlay) spans the whole play.
        const auto eased = [](float u) { return GameKits::EvaluateEase(GameKits::kDefaultTweenEase, std::clamp(u, 0.0f, 1.0f)); };
        const float rise = eased(t);
        api::Vector3 position = start->position;
        position.x += 4.0f * eased(t / kPlay);
        // Height blends towards the absolute value 2, whereas x is an offset from the start. From
        // (3, 0.5), a finished forward play reaches x 7 and y 2.
        position.y += (2.0f - start->position.y) * rise;
        moved->set_position(position);
        moved->set_rotation(api::Quaternion::Slerp(start->rotation, api::Quaternion::Euler(0.0f, 0.0f, 135.0f), rise));
        // Reads the live scale so that x and z keep their current values; y alone is driven. From
        // a start of 1, an eased value of 0.5 gives 0.6.
        api::Vector3 scale = moved->get_localScale();
        scale.y = start->scaleY + (0.2f - start->scaleY) * eased(t - 1.0f);
        moved->set_localScale(scale);
    };
    GameKits::TweenHandle driver = GameKits::StartTween(kPlay * kPlays, capture, apply);
    // The driver must be linear because apply eases each phase itself; another curve here would
    // give the four plays unequal lengths.
    driver->SetEase(GameKits::TweenEase::Linear);
    driver->SetTarget(target.Get());
}

void RegisterTableSettingsPanelClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Makes repeated calls harmless by testing for the panel class. The same test covers
    // FloatAwayEffect, which is registered further down in the same pass.
    if (ScriptClassFromName(image, "", "TableSettingsPanel") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t pub = kScriptFieldPublic;
    const ScriptType object = ScriptTypeOf(api::ScriptClassOf<api::GameObject>());
    const ScriptType sprite = ScriptTypeOf(api::ScriptClassOf<api::Sprite>());
    ScriptClass* klass = api::RegisterScriptClassOf<TableSettingsPanel>(image, "", "TableSettingsPanel", api::ScriptClassOf<api::MonoBehaviour>());
    // Each field pairs a script-visible name with the offset of the C++ member, so a renamed or
    // retyped member needs its entry here changed as well.
    ScriptAddField(klass, "leaveConfirmDialog", object, pub, ScriptFieldOffset(&TableSettingsPanel::leaveConfirmDialog));
    ScriptAddField(klass, "extraPanel", object, pub, ScriptFieldOffset(&TableSettingsPanel::extraPanel));
    ScriptAddField(klass, "musicButtons", object, pub, ScriptFieldOffset(&TableSettingsPanel::musicButtons));
    ScriptAddField(klass, "vibrateButtons", object, pub, ScriptFieldOffset(&TableSettingsPanel::vibrateButtons));
    ScriptAddField(klass, "normalSprite", sprite, pub, ScriptFieldOffset(&TableSettingsPanel::normalSprite));
    ScriptAddField(klass, "selectedSprite", sprite, pub, ScriptFieldOffset(&TableSettingsPanel::selectedSprite));
    ScriptAddField(klass, "infoText", ScriptTypeOf(api::ScriptClassOf<api::UI::Text>()), pub, ScriptFieldOffset(&TableSettingsPanel::infoText));
    ScriptAddField(klass, "musicOn", ScriptTypeOf(c.boolean), pub, ScriptFieldOffset(&TableSettingsPanel::musicOn));
    ScriptAddField(klass, "vibrateOn", ScriptTypeOf(c.boolean), pub, ScriptFieldOffset(&TableSettingsPanel::vibrateOn));
    ScriptAddVoidMethod<TableSettingsPanel, &TableSettingsPanel::Start>(klass, "Start");
    // The buttons' click events call these by name with the button's name.
    api::AddScriptMethod<&TableSettingsPanel::SelectMusic>(klass, "SelectMusic");
    api::AddScriptMethod<&TableSettingsPanel::SelectVibrate>(klass, "SelectVibrate");
    api::AddScriptMethod<&TableSettingsPanel::OnPanelButton>(klass, "OnPanelButton");
    api::AddScriptMethod<&TableSettingsPanel::OnLeaveButton>(klass, "OnLeaveButton");

    ScriptClass* floating = api::RegisterScriptClassOf<FloatAwayEffect>(image, "", "FloatAwayEffect", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(floating, "target", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), pub, ScriptFieldOffset(&FloatAwayEffect::target));
    ScriptAddVoidMethod<FloatAwayEffect, &FloatAwayEffect::Start>(floating, "Start");
}
} // namespace Game
