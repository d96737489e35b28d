// WebDownload: one GET of an address with the engine's legacy web request, run as a coroutine on
// a behaviour the caller names. It keeps the request's progress while it runs, can be cancelled,
// and hands itself to its completion callback once, when the request ends or the cancellation is
// seen (Error then holds the request's error text or the cancellation text). Stopping the runner
// stops the download without the callback. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Game
{
class WebDownload : public std::enable_shared_from_this<WebDownload>
{
public:
    using CompletedCall = std::function<void(WebDownload&)>;

    static std::shared_ptr<WebDownload> Create(std::string url, CompletedCall completed);

    const std::string& GetUrl() const { return m_Url; }
    void SetUrl(std::string value) { m_Url = std::move(value); }
    // Nothing before the download has ended.
    const std::optional<std::string>& GetError() const { return m_Error; }
    void SetError(std::optional<std::string> value) { m_Error = std::move(value); }
    const std::optional<std::string>& GetBodyText() const { return m_BodyText; }
    void SetBodyText(std::optional<std::string> value) { m_BodyText = std::move(value); }
    float GetProgress() const { return m_Progress; }
    void SetProgress(float value) { m_Progress = value; }
    bool IsCancelRequested() const { return m_CancelRequested; }

    // Starts the download on the runner (its first step runs at once) and answers the
    // coroutine's handle; a missing or destroyed runner raises the null-reference error before
    // any request is made.
    ScriptRef<OrvexEngine::Coroutine> Start(OrvexEngine::MonoBehaviour* runner);
    // The download sees it at its next step.
    void Cancel() { m_CancelRequested = true; }

    // Run by the download's steps: calls the callback; a cancelled download first clears the
    // request and takes the cancellation text as its error (its body stays as it was).
    void Finish(bool cancelled);

private:
    WebDownload(std::string url, CompletedCall completed) : m_Url(std::move(url)), m_Completed(std::move(completed)) {}

    std::string m_Url;
    bool m_CancelRequested = false;
    std::optional<std::string> m_Error;
    std::optional<std::string> m_BodyText;
    float m_Progress = 0.0f;
    CompletedCall m_Completed;
};
} // namespace Game
