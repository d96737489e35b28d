/*
 * Takes a choice and an amount that other code stores in the dialog's fields, logs them, and turns
 * an acceptable pair into one extension command for the active room. Confirm checks the values
 * itself, so callers may invoke it at any time; a refused call leaves the dialog open with its
 * values untouched. The registration at the end exposes the fields and methods to scripts and has
 * to run before a script can create the dialog.
 */
#include "Game/UIFramework/Components/AmountConfirmDialog.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

#include <charconv>

namespace Game
{
namespace api = OrvexEngine;
namespace lit = GameLiterals::UIFramework;

namespace
{
void PlayClick() { SoundController::GetInstance()->PlaySound(1, false, 0.0f); }
} // namespace

std::string AmountConfirmLine(int32_t choice, double amount)
{
    // The shortest text of a double fits well within 64 characters, so the conversion's error code
    // needs no check. to_chars writes no terminating zero, hence the string is cut at result.ptr.
    // Choice 3 with 0.5 gives "3 / 0.5".
    char number[64];
    const auto result = std::to_chars(number, number + sizeof(number), amount);
    return std::to_string(choice) + lit::kAmountConfirmLogSeparator + std::string(number, result.ptr);
}

void AmountConfirmDialog::Construct()
{
    // -1 and 0.0 both fail Confirm's check, so a fresh dialog sends nothing until both fields are
    // set.
    Choice = -1;
    Amount = 0.0;
}

void AmountConfirmDialog::Confirm()
{
    if (RoomController2::ConfirmClickSound)
        PlayClick();
    // Logged ahead of the check, so refused confirmations leave a line too.
    api::Debug::Log(ScriptStringNew(AmountConfirmLine(Choice, Amount).c_str()).Get());
    // Not greater than 0 also refuses NaN.
    if (Choice == -1 || !(Amount > 0.0))
        return;
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(lit::kAmountConfirmChoiceKey)), LegacyValue(Choice));
    params.emplace_back(LegacyKey(std::string(lit::kAmountConfirmAmountKey)), LegacyValue(Amount));
    SessionManager* session = SessionManager::GetInstance();
    LegacyServerClient& client = session->GetClient();
    client.SendExtensionMessage(session->ExtensionName, lit::kAmountConfirmCommand, params, LegacyLiterals::kJsonFormat, client.GetActiveRoomId());
    get_gameObject()->SetActive(false);
}

void AmountConfirmDialog::Close()
{
    PlayClick();
    get_gameObject()->SetActive(false);
}

void RegisterAmountConfirmDialogClass()
{
    ScriptImage* gameImage = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call finds the class and returns before adding its fields and methods a second
    // time.
    if (ScriptClassFromName(gameImage, "", "AmountConfirmDialog") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* klass = api::RegisterScriptClassOf<AmountConfirmDialog>(gameImage, "", "AmountConfirmDialog", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "Choice", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&AmountConfirmDialog::Choice));
    ScriptAddField(klass, "Amount", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&AmountConfirmDialog::Amount));
    ScriptAddVoidMethod<AmountConfirmDialog, &AmountConfirmDialog::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<AmountConfirmDialog, &AmountConfirmDialog::Confirm>(klass, "Confirm");
    ScriptAddVoidMethod<AmountConfirmDialog, &AmountConfirmDialog::Close>(klass, "Close");
}
} // namespace Game
