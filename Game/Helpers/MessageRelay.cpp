#include "Game/Helpers/MessageRelay.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"

namespace Game
{
int32_t MessageRelay::AddMessageHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const int32_t token = m_NextToken++;
    m_Handlers.emplace_back(token, std::move(handler));
    return token;
}

void MessageRelay::RemoveMessageHandler(int32_t token)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto it = m_Handlers.begin(); it != m_Handlers.end(); ++it)
        if (it->first == token)
        {
            m_Handlers.erase(it);
            return;
        }
}

void MessageRelay::Relay(const std::string& message)
{
    std::vector<std::pair<int32_t, Handler>> handlers;
    {
        // A copy: a handler may add or remove handlers while it runs.
        std::lock_guard<std::mutex> lock(m_Lock);
        handlers = m_Handlers;
    }
    for (const auto& [token, handler] : handlers)
        handler(message);
}

void MessageRelay::RelayText(ScriptString* message)
{
    Relay(message != nullptr ? ScriptStringToUtf8(message) : std::string());
}

ScriptClass* MessageRelayClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "MessageRelay"))
        return existing;
    ScriptClass* klass = api::RegisterScriptClassOf<MessageRelay>(image, "", "MessageRelay", api::ScriptClassOf<api::MonoBehaviour>());
    api::AddScriptMethod<&MessageRelay::RelayText>(klass, "Relay");
    return klass;
}
} // namespace Game
