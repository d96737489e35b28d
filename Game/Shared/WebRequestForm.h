// WebRequestForm: a small form that talks to the game's web service. On start it fetches the
// choices ('#'-separated answer, its second field a ',' list, upper-cased) into its drop-down
// once; submitting sends the chosen caption, the amount (its typed group separators dropped)
// and a reference as query values of one signed-in request (one zero byte, the session header),
// shows the answer's second field, asks the host screen to reload and hides the form. The three
// values go into the address percent-encoded and the log holds the address without them; an
// answer without its second field is logged as a failure. Main thread.
//
// FormHostScreen: the screen that hosts such a form: a reload routine, a flag the form clears and
// an object the form shows after a submission. The reload routine tells its listeners one frame
// after it starts. Its open and close show and hide the form's object (a button's way in and out)
// and keep the flag in step.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <functional>
#include <string>
#include <vector>

namespace OrvexEngine
{
struct GameObject;
}
namespace OrvexEngine::UI
{
struct InputField;
struct Dropdown;
} // namespace OrvexEngine::UI

namespace Game
{
struct FormHostScreen : OrvexEngine::MonoBehaviour
{
    bool formOpen = true;
    ScriptRef<OrvexEngine::GameObject> doneObject;
    ScriptRef<OrvexEngine::GameObject> formObject;
    std::vector<std::function<void()>> reloaded;

    void Reload();
    void OpenForm();
    void CloseForm();
    ScriptCoroutine ReloadRoutine();
};

struct WebRequestForm : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::InputField> amountInput;
    ScriptRef<OrvexEngine::UI::InputField> referenceInput;
    ScriptRef<OrvexEngine::UI::Dropdown> optionDropdown;
    ScriptRef<FormHostScreen> host;

    void BeginLoadOptions();
    void OnSubmitClicked();
    ScriptCoroutine LoadOptions();
    ScriptCoroutine Submit();

    // The submission's address: the service's address, then each value percent-encoded after
    // its query text.
    static std::string SubmitAddress(const std::string& caption, const std::string& amount, const std::string& reference);
    // The amount as sent: every typed group separator dropped.
    static std::string AmountText(const std::string& typed);
    // The choices of an options answer: trimmed, one trailing '#' dropped, the second field's
    // ',' items upper-cased; false for an answer without that field.
    static bool ParseOptions(const std::string& answer, std::vector<std::string>& options);
};

void RegisterWebRequestFormClasses();
} // namespace Game
