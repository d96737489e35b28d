// Fuzz target: bytes as the older client's socket would receive them, cut by the message reader
// and handed to the classifier, the system and extension handlers and the event dispatch.
// Malformed text may raise the client's own error (which ends a connection); anything else
// escaping, or a crash, is a finding.
#include "ServerClient/Legacy/LegacyErrors.h"
#include "ServerClient/Legacy/LegacyMessageReader.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Legacy/LegacyXml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        LegacyConsole::SetSink([](bool, const std::string&) {});
        return true;
    }();
    (void)quiet;

    LegacyServerClient client(true);
    client.QueueEvents = true;
    client.TunnelFallback = false;
    int events = 0;
    client.Handlers().DebugMessage().Add([&](const std::string&) { ++events; });
    client.Handlers().ExtensionResponse().Add([&](const std::any&, const std::string&) { ++events; });
    client.Handlers().RoomList().Add([&](const LegacyRoomTablePtr&) { ++events; });
    client.Handlers().RoomJoined().Add([&](const LegacyRoomPtr&) { ++events; });
    client.Handlers().UserEnteredRoom().Add([&](int32_t, const LegacyUserPtr&) { ++events; });
    client.Handlers().ObjectMessage().Add([&](const LegacyDataObjectPtr&, const LegacyUserPtr&) { ++events; });

    // Two reads, split where the first byte says, so that messages span reads.
    LegacyMessageReader reader(size_t(1) << 16);
    const size_t split = size > 0 ? data[0] % (size + 1) : 0;
    for (const auto& [from, count] : {std::pair<size_t, size_t>{0, split}, {split, size - split}})
        for (const std::string& message : reader.Feed(data + from, count))
        {
            try
            {
                client.HandleMessage(message);
            }
            catch (const LegacyError&)
            {
            }
            client.ProcessEvents();
        }
    return 0;
}
