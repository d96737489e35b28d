/*
 * Runs one web request as a coroutine on a behaviour the caller supplies and reports its end
 * through a completion call. Create makes the shared object and Start launches it; each step then
 * looks for the end, publishes progress and checks for a cancel request. Both ways out pass
 * through Finish.
 */
#include "Game/UIFramework/Components/WebDownload.h"

#include "Game/Literals/UIFrameworkLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Web/WWW.h"

namespace Game
{
namespace api = OrvexEngine;

namespace
{
// A null string becomes no value, which keeps it distinct from an empty text.
std::optional<std::string> DownloadText(const ScriptRef<ScriptString>& text)
{
    if (!text)
        return std::nullopt;
    return ScriptStringToUtf8(text.Get());
}

// The download's steps; the shared pointer keeps the download alive while its coroutine is.
ScriptCoroutine Download(std::shared_ptr<WebDownload> download)
{
    ScriptRef<api::WWW> request = api::WWW::New(ScriptStringNew(download->GetUrl().c_str()).Get());
    for (;;)
    {
        // Tested before the cancel request, so a download that is already done keeps its results.
        if (request->get_isDone())
        {
            download->SetError(DownloadText(request->get_error()));
            download->SetBodyText(DownloadText(request->get_text()));
            download->Finish(false);
            request->Dispose();
            co_return;
        }
        download->SetProgress(request->get_progress());
        if (download->IsCancelRequested())
            break;
        co_yield ScriptRef<ScriptObject>();
    }
    download->Finish(true);
    request->Dispose();
}
} // namespace

std::shared_ptr<WebDownload> WebDownload::Create(std::string url, CompletedCall completed)
{
    return std::shared_ptr<WebDownload>(new WebDownload(std::move(url), std::move(completed)));
}

ScriptRef<api::Coroutine> WebDownload::Start(api::MonoBehaviour* runner)
{
    if (!api::Object::op_Implicit(runner))
        RaiseNullReferenceError();
    return runner->StartCoroutine(Download(shared_from_this()));
}

void WebDownload::Finish(bool cancelled)
{
    if (cancelled)
    {
        m_CancelRequested = false;
        m_Error = std::string(GameLiterals::UIFramework::kDownloadCancelledError);
    }
    // The outcome is stored by now, so the call can read it from the download.
    if (m_Completed)
        m_Completed(*this);
}
} // namespace Game
