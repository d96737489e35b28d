/*
 * Sends two typed values to the game's web service inside the request's address and shows the
 * second part of the answer in a pop-up. Submit reads both fields and refuses an empty one with a
 * message; otherwise it starts SubmitRoutine, which builds the address, waits for the request and
 * reports the outcome. The loading display is up from the start of that routine until the request
 * has been dealt with.
 */
#include "Game/Helpers/CodeSubmitForm.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/HelpersLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/LoginScreen.h"
#include "Runtime/Core/PercentEncoding.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Web/WWW.h"
#include "UI/Controls/InputField.h"

namespace Game
{
void CodeSubmitForm::UpperCaseFirst()
{
    const std::string text = InputText(firstInput);
    if (!text.empty())
        SetInputText(firstInput, UpperCaseRoot(text));
}

void CodeSubmitForm::Submit()
{
    namespace lit = GameLiterals::CodeForm;
    const std::string first = InputText(firstInput);
    const std::string second = InputText(secondInput);
    if (first.empty())
    {
        UIManager::GetInstance()->ShowMessage(lit::kFormMissingFirst);
        return;
    }
    if (second.empty())
    {
        UIManager::GetInstance()->ShowMessage(lit::kFormMissingSecond);
        return;
    }
    StartCoroutine(SubmitRoutine(first, second));
}

std::string CodeSubmitForm::SubmitAddress(const std::string& first, const std::string& second)
{
    namespace lit = GameLiterals::CodeForm;
    // The second value goes in ahead of the first: with "AB C#9" and "12&x=1" the address carries
    // 12%26x%3D1 after the first path part and AB%20C%239 after the second. Encoding keeps a typed
    // & or # from being read as part of the address itself.
    return SessionManager::GetInstance()->GetUrl() + lit::kFormPathPart1 + PercentEncode(TrimBlanks(second)) + lit::kFormPathPart2 +
           PercentEncode(TrimBlanks(first));
}

// Takes its strings by value because the coroutine outlives Submit; references to Submit's locals
// would dangle after the first yield.
ScriptCoroutine CodeSubmitForm::SubmitRoutine(std::string first, std::string second)
{
    namespace lit = GameLiterals::CodeForm;
    UIManager::GetInstance()->ShowLoading(false, true);
    const std::string address = SubmitAddress(first, second);
    ScriptRef<OrvexEngine::WWW> request = StartGamePost(address);
    // The typed code and its second value stay out of the log: only the service's base is written.
    OrvexEngine::Debug::Log(ScriptStringNew((std::string(lit::kFormSendLog) + AddressForLog(address)).c_str()).Get());
    // Yielding between checks hands the main thread back while the request is under way.
    while (!request->get_isDone())
        co_yield nullptr;
    const std::string error = RequestError(request.Get());
    if (!error.empty())
        OrvexEngine::Debug::LogWarning(ScriptStringNew(ErrorForLog(error, address).c_str()).Get());
    else
    {
        const std::vector<std::string> parts = SplitFields(RequestText(request.Get()), '#');
        // An answer of "1#Done" shows "Done"; one with fewer than two parts gives the pop-up an
        // empty text.
        UIManager::GetInstance()->ShowMessage(parts.size() > 1 ? parts[1] : std::string());
    }
    UIManager::GetInstance()->HideLoading(true);
    request->Dispose();
}

void RegisterCodeSubmitFormClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call finds the class and returns, so it is registered once.
    if (ScriptClassFromName(image, "", "CodeSubmitForm") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<CodeSubmitForm>(image, "", "CodeSubmitForm", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<CodeSubmitForm, &CodeSubmitForm::UpperCaseFirst>(klass, "UpperCaseFirst");
    ScriptAddVoidMethod<CodeSubmitForm, &CodeSubmitForm::Submit>(klass, "Submit");
}
} // namespace Game
