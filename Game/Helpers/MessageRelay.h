// MessageRelay: a scene component that hands every text message it is given to the handlers of
// its message event. Handlers may be added from any thread; they run on the thread that relays.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Game
{
struct MessageRelay : OrvexEngine::MonoBehaviour
{
    using Handler = std::function<void(const std::string&)>;

    // A token for Remove.
    int32_t AddMessageHandler(Handler handler);
    void RemoveMessageHandler(int32_t token);
    // Raises the message event with the text (the handlers of the moment, in the order added).
    void Relay(const std::string& message);
    void RelayText(ScriptString* message);

private:
    std::mutex m_Lock;
    std::vector<std::pair<int32_t, Handler>> m_Handlers;
    int32_t m_NextToken = 1;
};

ScriptClass* MessageRelayClass();
} // namespace Game
