// Fuzz target: arbitrary bytes as a received TCP stream. The first byte picks how the stream is
// cut into reads (every cutting must be handled alike); the rest is the stream. The reader may
// refuse a corrupt stream only with PacketStreamError, must never crash, hang or grow without
// bound, and must stay usable: a valid packet fed after the input is still routed.
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/PacketIoHandler.h"
#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/TransportClient.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace packetreaderfuzz_detail
{
class CountingController : public ControllerBase
{
public:
    CountingController() : ControllerBase(nullptr) {}
    void HandleMessage(const std::shared_ptr<ServerMessage>& message) override
    {
        if (message->Id() == 666)
            throw ServerClientError("controller failure"); // handlers may fail; the reader copes
        ++routed;
    }
    int routed = 0;
};

struct Rig
{
    Rig()
    {
        client.SetMaxIncomingPacketSize(1 << 20);
        client.SetSessionKey(std::make_shared<SessionKey>(std::make_shared<WireBuffer>(std::vector<uint8_t>(16, 3)),
                                                          std::make_shared<WireBuffer>(std::vector<uint8_t>(16, 9))));
        client.AddController(0, system);
        client.AddController(1, extension);
    }
    TransportClient client{nullptr};
    PacketIoHandler handler{client};
    std::shared_ptr<CountingController> system = std::make_shared<CountingController>();
    std::shared_ptr<CountingController> extension = std::make_shared<CountingController>();
};

std::vector<uint8_t> ValidPacket()
{
    auto content = TypedObject::NewInstance();
    content->PutInt("n", 1);
    auto packet = TypedObject::NewInstance();
    packet->PutByte(BinaryProtocolCodec::ControllerIdKey, 0);
    packet->PutShort(BinaryProtocolCodec::ActionIdKey, 1);
    packet->PutObject(BinaryProtocolCodec::ParametersKey, content);
    return PacketIoHandler::Frame(PacketFlags(), packet->ToBinary().Bytes());
}
} // namespace packetreaderfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace packetreaderfuzz_detail;
    static Rig* rig = new Rig(); // one client for the whole run, reset per input
    static const std::vector<uint8_t> valid = ValidPacket();
    if (size == 0)
        return 0;
    rig->handler.ResetReader();
    const size_t piece = data[0] == 0 ? size : static_cast<size_t>(data[0] % 17) + 1;
    bool refused = false;
    for (size_t at = 1; at < size && !refused; at += piece)
    {
        const size_t count = std::min(piece, size - at);
        try
        {
            rig->handler.OnDataRead(std::make_shared<WireBuffer>(std::vector<uint8_t>(data + at, data + at + count)));
        }
        catch (const PacketStreamError&)
        {
            refused = true; // the transport client ends such a connection
        }
    }
    // The next connection starts clean and reads a valid packet.
    rig->handler.ResetReader();
    const int before = rig->system->routed;
    rig->handler.OnDataRead(std::make_shared<WireBuffer>(valid));
    if (rig->system->routed != before + 1)
        std::abort();
    return 0;
}
