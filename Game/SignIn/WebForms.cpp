/*
 * Sends name and value pairs as a form POST from a script coroutine and hands the result back
 * through a FormPostOutcome shared with the caller. Both routines write the error and text before
 * they set done, so a caller that sees done can read the other two. They take the address and
 * fields by value, which keeps them valid in the coroutine across its yields.
 */
#include "Game/SignIn/WebForms.h"

#include "Game/Components/GameWebRequests.h"
#include "Game/Services/SessionManager.h"
#include "ScriptApi/Web/OrvexWebRequest.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/Web/WebForm.h"

namespace Game
{
namespace webforms_detail
{
// A null script string becomes "", which in an outcome's error means success.
std::string Utf8(const ScriptRef<ScriptString>& text)
{
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}
} // namespace webforms_detail

std::string FormBody(const FormFields& fields)
{
    std::string body;
    for (const auto& [name, value] : fields)
    {
        // Each pair adds at least "=", so the body is empty only before the first one: a=1 and
        // b=x&y give "a=1&b=x%26y". Names go in unescaped and must not contain & or =.
        if (!body.empty())
            body += '&';
        body += name + "=" + EscapeForAddress(value);
    }
    return body;
}

ScriptCoroutine PostForm(std::string address, FormFields fields, std::shared_ptr<FormPostOutcome> outcome)
{
    auto headers = std::make_shared<WebHeaders>();
    (*headers)["Content-Type"] = "application/x-www-form-urlencoded";
    ScriptRef<ScriptObject> nested(SessionManager::SendWebRequest(std::move(address), std::make_shared<const WebQuery>(),
                                                                  std::make_shared<const std::string>(FormBody(fields)), headers,
                                                                  [outcome](OrvexEngine::WWW* request) {
                                                                      // The callback holds its own reference to the
                                                                      // outcome. Unlike PostEngineForm, it fills the text
                                                                      // even when there is an error.
                                                                      outcome->error = webforms_detail::Utf8(request->get_error());
                                                                      outcome->text = webforms_detail::Utf8(request->get_text());
                                                                      outcome->done = true;
                                                                  })
                                       .ToEnumerator()
                                       .Get());
    co_yield nested;
}

ScriptCoroutine PostEngineForm(std::string address, FormFields fields, std::shared_ptr<FormPostOutcome> outcome)
{
    namespace api = OrvexEngine;
    ScriptRef<api::WebForm> form = api::WebForm::New();
    for (const auto& [name, value] : fields)
        form->AddField(ScriptStringNew(name.c_str()).Get(), ScriptStringNew(value.c_str()).Get());
    ScriptRef<api::OrvexWebRequest> request = api::OrvexWebRequest::Post(ScriptStringNew(address.c_str()).Get(), form.Get());
    ScriptRef<api::AsyncOperation> operation = request->Send();
    while (!operation->get_isDone())
        co_yield ScriptRef<ScriptObject>();
    outcome->error = webforms_detail::Utf8(request->get_error());
    if (outcome->error.empty())
    {
        ScriptRef<api::DownloadHandler> download = request->get_downloadHandler();
        outcome->text = download ? webforms_detail::Utf8(download->get_text()) : std::string();
    }
    outcome->done = true;
    // Disposed last, because the error and the answer text are read from the request above.
    request->Dispose();
}
} // namespace Game
