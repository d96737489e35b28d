/*
 * Runs a small form that fetches its choices from the game's server and submits a choice, an
 * amount and a reference. Both exchanges are coroutines that start a post, yield until it is done,
 * split the answer into fields and dispose of the request. The choices land in the dropdown, whose
 * caption later becomes part of the submit address. An accepted submit shows the server's message,
 * tells the host screen to reload and hides the form; the host passes the reload on to its
 * listeners.
 */
#include "Game/Shared/WebRequestForm.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Components/GameWebRequests.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/SignIn/LoginScreen.h"
#include "Runtime/Core/PercentEncoding.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Web/WWW.h"
#include "UI/Controls/InputField.h"
#include "UI/Core/Dropdown.h"
#include "UI/Graphics/Text.h"

namespace Game
{
namespace webrequestform_detail
{
namespace lit = GameLiterals::SharedScreens;
namespace api = OrvexEngine;

void Log(const std::string& text)
{
    api::Debug::Log(ScriptStringNew(text.c_str()).Get());
}

void Warn(const std::string& text)
{
    api::Debug::LogWarning(ScriptStringNew(text.c_str()).Get());
}

// Gives an empty string when the dropdown or its caption label is missing, so a submit then
// carries an empty choice instead of failing.
std::string Caption(api::UI::Dropdown* dropdown)
{
    if (!IsAlive(dropdown))
        return std::string();
    ScriptRef<api::UI::Text> caption = dropdown->get_captionText();
    return IsAlive(caption.Get()) ? ScriptStringToUtf8(caption->get_text().Get()) : std::string();
}
} // namespace webrequestform_detail

void FormHostScreen::Reload()
{
    StartCoroutine(ReloadRoutine());
}

void FormHostScreen::OpenForm()
{
    // The flag is set even when there is no form object to show.
    formOpen = true;
    if (IsAlive(formObject.Get()))
        formObject->SetActive(true);
}

void FormHostScreen::CloseForm()
{
    formOpen = false;
    if (IsAlive(formObject.Get()))
        formObject->SetActive(false);
}

ScriptCoroutine FormHostScreen::ReloadRoutine()
{
    // Waits one step, so the listeners run after the caller of Reload has finished its own work
    // and not in the middle of it.
    co_yield nullptr;
    // Works on a copy, so a listener may add to or remove from `reloaded` without upsetting this
    // loop.
    const std::vector<std::function<void()>> listeners = reloaded;
    for (const auto& listener : listeners)
        listener();
}

void WebRequestForm::BeginLoadOptions()
{
    StartCoroutine(LoadOptions());
}

void WebRequestForm::OnSubmitClicked()
{
    namespace lit = GameLiterals::SharedScreens;
    // The amount is checked first, so with both fields empty just the amount's message appears.
    // Nothing is sent until both have text.
    if (InputText(amountInput).empty())
    {
        UIManager::GetInstance()->ShowMessage(lit::kFormMissingAmount);
        return;
    }
    if (InputText(referenceInput).empty())
    {
        UIManager::GetInstance()->ShowMessage(lit::kFormMissingReference);
        return;
    }
    StartCoroutine(Submit());
}

// The three values are percent-encoded one by one, so an "&" or "=" typed by the player stays
// inside its value and cannot start another query argument.
std::string WebRequestForm::SubmitAddress(const std::string& caption, const std::string& amount, const std::string& reference)
{
    namespace lit = GameLiterals::SharedScreens;
    return SessionManager::GetInstance()->GetUrl() + lit::kFormQueryChoice + PercentEncode(caption) + lit::kFormQueryAmount + PercentEncode(amount) +
           lit::kFormQueryReference + PercentEncode(reference);
}

// Replaces the sequence in one pass from left to right without looking again at what it wrote. If
// the sequence were "aa" and the replacement "a", "aaa" would become "aa". The sequence must not
// be empty, since a match moves forward by its length.
std::string WebRequestForm::AmountText(const std::string& typed)
{
    namespace lit = GameLiterals::SharedScreens;
    const std::string sequence = lit::kFormAmountSequence;
    std::string out;
    for (size_t at = 0; at < typed.size();)
    {
        if (typed.compare(at, sequence.size(), sequence) == 0)
        {
            out += lit::kFormAmountReplacement;
            at += sequence.size();
        }
        else
            out += typed[at++];
    }
    return out;
}

// Takes the choices from the answer's second field. If the separators were '|' and ',', the answer
// " ok|red,blue| " would be trimmed to "ok|red,blue" and give RED and BLUE.
bool WebRequestForm::ParseOptions(const std::string& answer, std::vector<std::string>& options)
{
    namespace lit = GameLiterals::SharedScreens;
    std::string text = TrimBlanks(answer);
    // Drops a single closing separator, so that it does not count as the start of another field.
    if (!text.empty() && text.back() == lit::kFormAnswerSeparator)
        text.pop_back();
    const std::vector<std::string> fields = SplitFields(text, lit::kFormAnswerSeparator);
    if (fields.size() < 2)
        return false;
    // Cleared after the field check, so a refused answer leaves the caller's list as it was.
    options.clear();
    for (const std::string& item : SplitFields(fields[1], lit::kFormOptionSeparator))
        options.push_back(UpperCaseRoot(item));
    return true;
}

ScriptCoroutine WebRequestForm::LoadOptions()
{
    namespace d = webrequestform_detail;
    const std::string address = SessionManager::GetInstance()->GetUrl() + d::lit::kFormOptionsPath;
    ScriptRef<OrvexEngine::WWW> request = StartGamePost(address);
    // Yields once per check, so the game keeps running while the request is out.
    while (!request->get_isDone())
        co_yield nullptr;
    const std::string error = RequestError(request.Get());
    if (!error.empty())
        d::Warn(ErrorForLog(error, address));
    else
    {
        const std::string answer = RequestText(request.Get());
        d::Log(d::lit::kFormOptionsLog + answer);
        std::vector<std::string> options;
        // The dropdown is filled only while it is empty, so choices already there are neither
        // doubled nor replaced.
        if (!ParseOptions(answer, options))
            d::Warn(d::lit::kFormShortAnswer + answer);
        else if (IsAlive(optionDropdown.Get()) && OrvexEngine::ListCount(optionDropdown->get_options().Get()) == 0)
        {
            ScriptRef<ScriptList> texts = OrvexEngine::NewScriptList(ScriptGetCorlibClasses().string);
            for (const std::string& option : options)
                OrvexEngine::ListAdd(texts.Get(), ScriptStringNew(option.c_str()).Get());
            optionDropdown->AddOptionTexts(texts.Get());
        }
    }
    // Reached after an error, a short answer and a good one alike, so the request is released in
    // all three cases.
    request->Dispose();
}

ScriptCoroutine WebRequestForm::Submit()
{
    namespace d = webrequestform_detail;
    UIManager* ui = UIManager::GetInstance();
    ui->ShowLoading(false, true);
    // The fields are read before the first yield, so what is typed while the request is out does
    // not change what was sent.
    const std::string address = SubmitAddress(d::Caption(optionDropdown.Get()), AmountText(InputText(amountInput)), InputText(referenceInput));
    ScriptRef<OrvexEngine::WWW> request = StartGamePost(address);
    // The chosen caption, the amount and the reference stay out of the log.
    d::Log(d::lit::kFormSubmitLog + AddressForLog(address));
    while (!request->get_isDone())
        co_yield nullptr;
    // Hidden before the answer is examined, so the overlay goes away on failure too. After an
    // error or a short answer the form itself stays open.
    ui->HideLoading(true);
    const std::string error = RequestError(request.Get());
    if (!error.empty())
        d::Warn(ErrorForLog(error, address));
    else
    {
        const std::string answer = RequestText(request.Get());
        const std::vector<std::string> fields = SplitFields(answer, d::lit::kFormAnswerSeparator);
        // fields[1] is read below, so two fields are the least that will do; further ones are
        // ignored.
        if (fields.size() < 2)
            d::Warn(d::lit::kFormShortAnswer + answer);
        else
        {
            ui->ShowMessage(fields[1]);
            // The host is optional: without it the message is still shown and the form still
            // hides.
            if (IsAlive(host.Get()))
            {
                // The reload coroutine belongs to the host, not to this form, which is about to be
                // deactivated.
                host->Reload();
                host->formOpen = false;
                if (IsAlive(host->doneObject.Get()))
                    host->doneObject->SetActive(true);
            }
            // No yield follows the deactivation, so the request is still disposed of in this same
            // step.
            get_gameObject()->SetActive(false);
        }
    }
    request->Dispose();
}

void RegisterWebRequestFormClasses()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // The two classes are registered together, so finding this one means that both are there.
    if (ScriptClassFromName(image, "", "WebRequestForm") != nullptr)
        return;
    // The host's class comes first because the form's `host` field needs it as its type.
    ScriptClass* hostClass = api::RegisterScriptClassOf<FormHostScreen>(image, "", "FormHostScreen", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(hostClass, "formOpen", ScriptTypeOf(ScriptGetCorlibClasses().boolean), kScriptFieldPublic, ScriptFieldOffset(&FormHostScreen::formOpen));
    ScriptAddField(hostClass, "doneObject", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&FormHostScreen::doneObject));
    ScriptAddField(hostClass, "formObject", ScriptTypeOf(api::ScriptClassOf<api::GameObject>()), kScriptFieldPublic, ScriptFieldOffset(&FormHostScreen::formObject));
    ScriptAddVoidMethod<FormHostScreen, &FormHostScreen::Reload>(hostClass, "Reload");
    ScriptAddVoidMethod<FormHostScreen, &FormHostScreen::OpenForm>(hostClass, "OpenForm");
    ScriptAddVoidMethod<FormHostScreen, &FormHostScreen::CloseForm>(hostClass, "CloseForm");
    ScriptClass* klass = api::RegisterScriptClassOf<WebRequestForm>(image, "", "WebRequestForm", api::ScriptClassOf<api::MonoBehaviour>());
    ScriptAddField(klass, "amountInput", ScriptTypeOf(api::ScriptClassOf<api::UI::InputField>()), kScriptFieldPublic, ScriptFieldOffset(&WebRequestForm::amountInput));
    ScriptAddField(klass, "referenceInput", ScriptTypeOf(api::ScriptClassOf<api::UI::InputField>()), kScriptFieldPublic, ScriptFieldOffset(&WebRequestForm::referenceInput));
    ScriptAddField(klass, "optionDropdown", ScriptTypeOf(api::ScriptClassOf<api::UI::Dropdown>()), kScriptFieldPublic, ScriptFieldOffset(&WebRequestForm::optionDropdown));
    ScriptAddField(klass, "host", ScriptTypeOf(hostClass), kScriptFieldPublic, ScriptFieldOffset(&WebRequestForm::host));
    // The form fetches its choices when it starts.
    ScriptAddVoidMethod<WebRequestForm, &WebRequestForm::BeginLoadOptions>(klass, "Start");
    ScriptAddVoidMethod<WebRequestForm, &WebRequestForm::OnSubmitClicked>(klass, "OnSubmitClicked");
}
} // namespace Game
