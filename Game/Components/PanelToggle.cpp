/*
 * Compares a command's text with the caller's two command names and runs the open or the close
 * steps in a fixed order, ending with the change of screenFlag.
 */
#include "Game/Components/PanelToggle.h"

#include "Game/Shared/StaticInstancePanel.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"

#include <string>

namespace Game
{
namespace
{
void PlayToggleClick() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }
} // namespace

void RunPanelToggle(OrvexEngine::MonoBehaviour& panel, ScriptString* command, const PanelToggleSteps& steps)
{
    if (steps.clickOnEveryCall)
        PlayToggleClick();
    // Tested after the click, so a call without a command can still sound.
    if (command == nullptr)
        return;
    const std::string text = ScriptStringToUtf8(command);
    UIManager* ui = UIManager::GetInstance();
    if (text == steps.openCommand)
    {
        // The overlay panel may not exist, so it is tested before it is asked.
        if (StaticInstancePanel* held = StaticInstancePanel::Instance(); held != nullptr && held->IsHeldBehaviourActive())
            held->HideSelfAndTarget();
        panel.get_gameObject()->SetActive(true);
        if (steps.afterOpen)
            steps.afterOpen();
        ui->HideSecondaryObject(false);
        ui->screenFlag = true;
    }
    else if (text == steps.closeCommand)
    {
        // With clickOnEveryCall the sound has already played above; the guard keeps close to one
        // click.
        if (!steps.clickOnEveryCall)
            PlayToggleClick();
        panel.get_gameObject()->SetActive(false);
        ui->RefreshPlayerHeader();
        if (steps.beforeDone)
            steps.beforeDone();
        ui->screenFlag = false;
    }
}
} // namespace Game
