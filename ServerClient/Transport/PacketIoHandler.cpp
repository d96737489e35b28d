/*
 * Turns the incoming byte stream into messages and outgoing messages into framed packets.
 * OnDataRead drives a state machine over chunks of arbitrary size: a step method takes what it can
 * use and returns the unread tail, and a finished body is decrypted, uncompressed and passed to
 * the codec, which hands a message to its controller. On the way out the codec wraps the message,
 * OnDataWrite queues the serialized body, and WriteBinaryData compresses, encrypts, frames and
 * sends it. The state, m_Pending and m_SkipCount carry a half-read packet between calls, so chunks
 * have to be fed in stream order.
 */
#include "ServerClient/Transport/PacketIoHandler.h"

#include "ServerClient/Data/DumpFormatter.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/ServerTransport.h"
#include "ServerClient/Transport/TransportClient.h"
#include "ServerClient/Transport/TransportLog.h"

#include <algorithm>
#include <cstring>

namespace packetiohandler_detail
{
constexpr size_t kMaxDumpBytes = 1024;
constexpr size_t kInitialBodyBytes = 64 * 1024;

// Keys whose text values never reach a log line: password digests and session tokens.
const char* const kSecretKeys[] = {
    ProtocolLiterals::ContentKey::kSignInPasswordKey,
    ProtocolLiterals::ContentKey::kSessionTokenKey,
    ProtocolLiterals::ContentKey::kSessionReconnectTokenKey,
    ProtocolLiterals::ContentKey::kJoinPasswordKey,
};

constexpr uint8_t kTextKind = 8;
constexpr uint8_t kLongTextKind = 20;

// Most significant byte first: 01 2C with width 2 gives 300. Two bytes never come out negative (FF
// FF is 65535), but four bytes with the top bit set do, which AcceptLength then refuses.
int32_t ReadBigEndian(const uint8_t* bytes, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return width == 2 ? static_cast<int32_t>(value & 0xFFFF) : static_cast<int32_t>(value);
}

std::shared_ptr<WireBuffer> MakeBuffer(std::vector<uint8_t> bytes) { return std::make_shared<WireBuffer>(std::move(bytes)); }
} // namespace packetiohandler_detail

// ---- Packet object codec ---------------------------------------------------------------------

BinaryProtocolCodec::BinaryProtocolCodec(PacketIoHandler& handler, TransportClient& client)
    : m_Handler(handler), m_Client(client)
{
}

void BinaryProtocolCodec::OnPacketRead(const std::shared_ptr<WireBuffer>& body)
{
    OnPacketRead(TypedObject::FromBinary(*body));
}

void BinaryProtocolCodec::OnPacketRead(const std::shared_ptr<TypedObject>& packet)
{
    auto message = std::make_shared<ServerMessage>();
    message->SetIsDatagram(false);
    // Both ids are tested before they are read. When the packet comes through ExpectBody, an
    // exception from here or from the controller ends in its catch block, which logs it and skips
    // the body, so one bad packet does not stop the reader.
    if (!packet->ContainsKey(ControllerIdKey) || packet->IsNull(ControllerIdKey))
        throw ServerCodecError("Packet object without a controller id");
    if (!packet->ContainsKey(ActionIdKey) || packet->IsNull(ActionIdKey))
        throw ServerCodecError("Packet object without an action id");
    const int32_t controllerId = packet->GetByte(ControllerIdKey);
    message->SetId(packet->GetShort(ActionIdKey));
    message->SetTargetController(controllerId);
    message->SetContent(packet->GetObject(ParametersKey));
    message->SetIsDatagram(packet->ContainsKey(PacketIdKey));
    if (message->IsDatagram())
        message->SetPacketId(packet->GetLong(PacketIdKey));
    std::shared_ptr<ControllerBase> controller = m_Client.GetController(controllerId);
    if (!controller)
        throw ServerClientError("Cannot handle server response. Unknown controller, id: " + std::to_string(controllerId));
    controller->HandleMessage(message);
}

void BinaryProtocolCodec::OnPacketWrite(const std::shared_ptr<ServerMessage>& message)
{
    if (m_Client.Facade() && m_Client.IsDebug() && message->Content())
    {
        WireBuffer masked(PacketIoHandler::MaskSecrets(message->Content()->ToBinary().Bytes()));
        TransportLogDebug(m_Client.Logger().get(), "Object going out: " + DumpFormatter::HexDump(masked));
    }
    std::shared_ptr<TypedObject> packet = message->IsDatagram() ? PrepareDatagramPacket(*message) : PrepareTcpPacket(*message);
    // From here on the message's content is the whole packet object, which OnDataWrite serializes.
    // Passing the same message through again would wrap the packet inside another one.
    message->SetContent(packet);
    m_Handler.OnDataWrite(message);
}

namespace packetiohandler_detail
{
uint8_t ControllerByte(int32_t id)
{
    if (id < 0 || id > 255)
        throw OverflowError("Value was either too large or too small for an unsigned byte: " + std::to_string(id));
    return static_cast<uint8_t>(id);
}
} // namespace packetiohandler_detail

std::shared_ptr<TypedObject> BinaryProtocolCodec::PrepareTcpPacket(const ServerMessage& message)
{
    const uint8_t controller = packetiohandler_detail::ControllerByte(message.TargetController());
    // The cast below would wrap instead of failing: an id of 40000 would go out as -25536.
    if (message.Id() < -32768 || message.Id() > 32767)
        throw OverflowError("Value was either too large or too small for an Int16: " + std::to_string(message.Id()));
    auto packet = TypedObject::NewInstance();
    packet->PutByte(ControllerIdKey, controller);
    packet->PutShort(ActionIdKey, static_cast<int16_t>(message.Id()));
    packet->PutObject(ParametersKey, message.Content());
    return packet;
}

std::shared_ptr<TypedObject> BinaryProtocolCodec::PrepareDatagramPacket(const ServerMessage& message)
{
    const uint8_t controller = packetiohandler_detail::ControllerByte(message.TargetController());
    // The packet id first: without a datagram channel the packet cannot be built at all.
    const int64_t packetId = m_Client.NextDatagramPacketId();
    const int32_t userId = m_Client.OwnUserId();
    auto packet = TypedObject::NewInstance();
    // No action id goes into a datagram; the user id and the packet id are put in instead, and
    // message.Id() is not looked at.
    packet->PutByte(ControllerIdKey, controller);
    packet->PutInt(UserIdKey, userId);
    packet->PutLong(PacketIdKey, packetId);
    packet->PutObject(ParametersKey, message.Content());
    return packet;
}

// ---- Packet reader and writer ----------------------------------------------------------------

PacketIoHandler::PacketIoHandler(TransportClient& client) : m_Client(client), m_Codec(*this, client), m_Cipher(client)
{
    InitStates();
}

void PacketIoHandler::InitStates()
{
    // The usual round is header, length, body, header. ExpectLengthRest is a detour for a length
    // field split between chunks, SkipBody one for a body that failed; both lead back into the
    // round.
    m_States.AddAllStates(5);
    m_States.AddTransition(PacketReaderStateExpectHeader, PacketReaderStateExpectLength, PacketReadEventPacketStarted);
    m_States.AddTransition(PacketReaderStateExpectLength, PacketReaderStateExpectBody, PacketReadEventSizeRead);
    m_States.AddTransition(PacketReaderStateExpectLength, PacketReaderStateExpectLengthRest, PacketReadEventSizeIncomplete);
    m_States.AddTransition(PacketReaderStateExpectLengthRest, PacketReaderStateExpectBody, PacketReadEventSizeCompleted);
    m_States.AddTransition(PacketReaderStateExpectBody, PacketReaderStateExpectHeader, PacketReadEventBodyCompleted);
    m_States.AddTransition(PacketReaderStateExpectBody, PacketReaderStateSkipBody, PacketReadEventPacketFailed);
    m_States.AddTransition(PacketReaderStateSkipBody, PacketReaderStateExpectHeader, PacketReadEventSkipFinished);
    m_States.SetCurrentState(PacketReaderStateExpectHeader);
}

void PacketIoHandler::ResetReader()
{
    m_Pending = PartialPacket();
    m_SkipCount = 0;
    m_States.SetCurrentState(PacketReaderStateExpectHeader);
}

bool PacketIoHandler::LogsDebug() const { return TransportLogsDebug(m_Client.Logger().get()); }

std::shared_ptr<WireBuffer> PacketIoHandler::CopyTail(const WireBuffer& buffer, int32_t offset, int32_t count)
{
    const std::vector<uint8_t>& bytes = buffer.Bytes();
    if (offset < 0 || count < 0 || static_cast<size_t>(offset) + static_cast<size_t>(count) > bytes.size())
        throw OutOfRangeError("CopyTail: range outside the buffer");
    return packetiohandler_detail::MakeBuffer(std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + count));
}

void PacketIoHandler::OnDataRead(const std::shared_ptr<WireBuffer>& data)
{
    if (!data || data->Length() == 0)
        throw ServerClientError("Unexpected zero-length data buffer");
    if (m_Client.Facade() && m_Client.IsDebug())
    {
        if (static_cast<size_t>(data->Length()) <= packetiohandler_detail::kMaxDumpBytes)
            TransportLogInfo(m_Client.Logger().get(), "Data read: " + DumpFormatter::HexDump(WireBuffer(MaskSecrets(data->Bytes()))));
        else
            TransportLogInfo(m_Client.Logger().get(), "Data read: (data too large to dump)");
    }
    data->SetPosition(0);
    // A view, not a copy: the steps cut it from the front while data owns the bytes, so data must
    // stay alive and unchanged until the loop ends.
    Bytes input(data->Bytes().data(), data->Bytes().size());
    // One chunk may hold several packets or a fragment of one. If it ends right after a header
    // byte, the loop returns with the state at ExpectLength, and the next call goes on from there.
    for (;;)
    {
        const int32_t state = m_States.GetCurrentState();
        // A body of length 0 is complete as soon as its length is known.
        const bool emptyBodyDue = state == PacketReaderStateExpectBody && m_Pending.header.ExpectedLength == 0;
        if (input.empty() && !emptyBodyDue)
            return;
        switch (state)
        {
        case PacketReaderStateExpectHeader: input = ExpectHeader(input); break;
        case PacketReaderStateExpectLength: input = ExpectLength(input); break;
        case PacketReaderStateExpectLengthRest: input = ExpectLengthRest(input); break;
        case PacketReaderStateExpectBody: input = ExpectBody(input); break;
        case PacketReaderStateSkipBody: input = SkipBody(input); break;
        default: return;
        }
    }
}

PacketIoHandler::Bytes PacketIoHandler::ExpectHeader(Bytes input)
{
    if (LogsDebug())
        TransportLogDebug(m_Client.Logger().get(), "Handling header, size: " + std::to_string(input.size()));
    m_Pending = PartialPacket();
    m_Pending.header = PacketFlags::Decode(input[0]);
    m_States.ApplyTransition(PacketReadEventPacketStarted);
    return input.subspan(1);
}

void PacketIoHandler::AcceptLength(int32_t length)
{
    const int32_t limit = m_Client.GetMaxIncomingPacketSize();
    // Zero and the limit itself are allowed. A refused length leaves no way to find the next
    // packet, so this exception is not caught in the step methods, unlike a failed body: it leaves
    // OnDataRead, with the reader reset.
    if (length < 0 || length > limit)
    {
        const bool big = m_Pending.header.IsBigSized;
        ResetReader();
        throw PacketStreamError("Corrupt packet stream: " + std::string(big ? "32-bit" : "16-bit") + " length " +
                                std::to_string(length) + " outside 0.." + std::to_string(limit));
    }
    if (LogsDebug())
        TransportLogDebug(m_Client.Logger().get(), "Data size is " + std::to_string(length));
    m_Pending.header.ExpectedLength = length;
    m_Pending.body.clear();
    // The stated length is the peer's word: room for what a read can bring, the rest as it comes.
    m_Pending.body.reserve(std::min(static_cast<size_t>(length), packetiohandler_detail::kInitialBodyBytes));
}

PacketIoHandler::Bytes PacketIoHandler::ExpectLength(Bytes input)
{
    const size_t width = m_Pending.header.IsBigSized ? IntSizeBytes : ShortSizeBytes;
    if (LogsDebug())
        TransportLogDebug(m_Client.Logger().get(), "Handling size, bytes: " + std::to_string(input.size()) +
                                                        (width == IntSizeBytes ? ", big sized" : ", short sized"));
    // A two-byte length of 300 may arrive as 01 in one chunk and 2C in the next: the 01 is stored
    // here and ExpectLengthRest adds the 2C. At least one byte is present, as OnDataRead does not
    // call this step with empty input.
    if (input.size() < width)
    {
        m_States.ApplyTransition(PacketReadEventSizeIncomplete);
        m_Pending.lengthBytes.assign(input.begin(), input.end());
        return {};
    }
    // AcceptLength comes before the transition: if it throws, the state stays where ResetReader
    // put it, at ExpectHeader.
    AcceptLength(packetiohandler_detail::ReadBigEndian(input.data(), width));
    m_States.ApplyTransition(PacketReadEventSizeRead);
    return input.subspan(width);
}

PacketIoHandler::Bytes PacketIoHandler::ExpectLengthRest(Bytes input)
{
    if (LogsDebug())
        TransportLogDebug(m_Client.Logger().get(), "Handling size fragment, bytes: " + std::to_string(input.size()));
    const size_t width = m_Pending.header.IsBigSized ? IntSizeBytes : ShortSizeBytes;
    const size_t missing = width - m_Pending.lengthBytes.size();
    // Still short, so no transition: a four-byte length may be spread over up to four chunks, and
    // the state stays put until the last byte is in.
    if (input.size() < missing)
    {
        m_Pending.lengthBytes.insert(m_Pending.lengthBytes.end(), input.begin(), input.end());
        return {};
    }
    m_Pending.lengthBytes.insert(m_Pending.lengthBytes.end(), input.begin(), input.begin() + static_cast<std::ptrdiff_t>(missing));
    const int32_t length = packetiohandler_detail::ReadBigEndian(m_Pending.lengthBytes.data(), width);
    m_Pending.lengthBytes.clear();
    AcceptLength(length);
    m_States.ApplyTransition(PacketReadEventSizeCompleted);
    return input.subspan(missing);
}

PacketIoHandler::Bytes PacketIoHandler::ExpectBody(Bytes input)
{
    // What this chunk still has to supply. With 10 bytes expected and 4 stored it is 6; an empty
    // body gives 0 and completes without reading input.
    const size_t needed = static_cast<size_t>(m_Pending.header.ExpectedLength) - m_Pending.body.size();
    const Bytes whole = input; // kept for the failure path
    if (LogsDebug())
        TransportLogDebug(m_Client.Logger().get(), "Handling data, bytes: " + std::to_string(input.size()) + ", body so far: " +
                                                        std::to_string(m_Pending.body.size()) + ", expected: " +
                                                        std::to_string(m_Pending.header.ExpectedLength));
    try
    {
        if (input.size() < needed)
        {
            m_Pending.body.insert(m_Pending.body.end(), input.begin(), input.end());
            return {};
        }
        m_Pending.body.insert(m_Pending.body.end(), input.begin(), input.begin() + static_cast<std::ptrdiff_t>(needed));
        if (LogsDebug())
            TransportLogDebug(m_Client.Logger().get(), "Data complete");
        auto body = packetiohandler_detail::MakeBuffer(std::move(m_Pending.body));
        m_Pending.body.clear();
        // Undoes WriteBinaryData in reverse order: the sender compresses first and encrypts last.
        if (m_Pending.header.IsEncrypted)
            m_Cipher.Decrypt(*body);
        if (m_Pending.header.IsCompressed)
            body->Uncompress(static_cast<size_t>(std::max(0, m_Client.GetMaxIncomingPacketSize())));
        m_Codec.OnPacketRead(body);
        // Applied after the codec returns: if handling throws, the state is still ExpectBody, from
        // which the PacketFailed transition starts.
        m_States.ApplyTransition(PacketReadEventBodyCompleted);
        return input.subspan(needed);
    }
    catch (const std::exception& failure)
    {
        // Whatever failed, the stream stays in step: the failed body's bytes are skipped.
        TransportLogError(m_Client.Logger().get(), std::string("Error reading a packet: ") + failure.what() + " | ");
        m_Pending.body.clear();
        // For a body whose last 6 bytes came in a 9-byte chunk, needed is 6: SkipBody drops those
        // 6 from whole and the remaining 3 are read as the next packet.
        m_SkipCount = static_cast<int32_t>(std::min(needed, input.size()));
        m_States.ApplyTransition(PacketReadEventPacketFailed);
        return whole;
    }
}

PacketIoHandler::Bytes PacketIoHandler::SkipBody(Bytes input)
{
    // Leaving the state is a step of its own. If the skipped bytes were the last of the chunk,
    // OnDataRead returns first and the count of 0 is noticed at the start of the next chunk.
    if (m_SkipCount == 0)
    {
        m_States.ApplyTransition(PacketReadEventSkipFinished);
        return input;
    }
    const size_t dropped = std::min(input.size(), static_cast<size_t>(m_SkipCount));
    m_SkipCount -= static_cast<int32_t>(dropped);
    return input.subspan(dropped);
}

void PacketIoHandler::OnDataWrite(const std::shared_ptr<ServerMessage>& message)
{
    auto body = std::make_shared<WireBuffer>(message->Content()->ToBinary());
    // The serialized size before compression and encryption; both the message limit and the
    // compression threshold are compared with this figure.
    const int32_t length = body->Length();
    const int32_t maximum = m_Client.GetMaxMessageSize();
    if (length > maximum)
        throw ServerCodecError("Message size is too big: " + std::to_string(length) + ", the server limit is: " + std::to_string(maximum));
    // The length width is not decided here: compression and encryption change the body's
    // length, so the writer picks it from the final body.
    PacketFlags header(m_Client.GetSessionKey() != nullptr, length > m_Client.GetCompressionThreshold(), m_Client.GetUseHttpTunnel(), false);
    if (m_Client.Facade() && m_Client.IsDebug())
        TransportLogInfo(m_Client.Logger().get(), "Data written: " + DumpFormatter::HexDump(WireBuffer(MaskSecrets(body->Bytes()))));
    WriteBinaryDataCallback write(
        [this](const PacketFlags& flags, const std::shared_ptr<WireBuffer>& data, bool datagram) { WriteBinaryData(flags, data, datagram); }, this);
    // The rest happens when the queue calls WriteBinaryData. The callback captures this, so the
    // handler has to outlive the queued sends. The flags are fixed now, while the cipher fetches
    // the key at that later point.
    m_Client.ThreadManager().EnqueueSend(write, header, body, message->IsDatagram());
}

std::vector<uint8_t> PacketIoHandler::Frame(PacketFlags header, const std::vector<uint8_t>& body)
{
    // Overrides whatever the caller set, so the flag and the width of the length field agree. A
    // 300-byte body without flags becomes 80, 01 2C and the body; above MaxShortLength the length
    // takes four bytes.
    header.IsBigSized = body.size() > static_cast<size_t>(MaxShortLength);
    std::vector<uint8_t> packet;
    packet.reserve(1 + IntSizeBytes + body.size());
    packet.push_back(header.Encode());
    const uint32_t length = static_cast<uint32_t>(body.size());
    if (header.IsBigSized)
    {
        packet.push_back(static_cast<uint8_t>(length >> 24));
        packet.push_back(static_cast<uint8_t>(length >> 16));
    }
    packet.push_back(static_cast<uint8_t>(length >> 8));
    packet.push_back(static_cast<uint8_t>(length));
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

void PacketIoHandler::WriteBinaryData(const PacketFlags& header, const std::shared_ptr<WireBuffer>& body, bool datagram)
{
    if (!body)
        return;
    // Compression has to come first, since encrypted bytes hardly shrink, and the reader decrypts
    // before it uncompresses. Frame follows both because it needs the final length.
    if (header.IsCompressed)
        body->Compress();
    if (header.IsEncrypted)
        m_Cipher.Encrypt(*body);
    std::vector<uint8_t> packet = Frame(header, body->Bytes());
    // With the tunnel in use the socket is not consulted; datagrams take this way too, and without
    // a tunnel channel the packet is dropped.
    if (m_Client.GetUseHttpTunnel())
    {
        if (std::shared_ptr<TunnelChannel> tunnel = m_Client.TunnelClient())
            tunnel->Send(packetiohandler_detail::MakeBuffer(std::move(packet)));
        return;
    }
    SocketLayer* socket = m_Client.Socket();
    if (!socket || !socket->IsConnected())
        return; // dropped without a report, as a send on a closed connection is
    if (datagram)
    {
        if (DatagramManager* datagrams = m_Client.GetDatagramManager())
            datagrams->Send(packet);
        return;
    }
    socket->Write(packet);
}

// Scans serialized bytes for a two-byte key length, the key, a kind byte, a value length and the
// value. For the text abc the bytes after the key are 08 00 03 61 62 63, and the last three become
// asterisks. Nothing is inserted or removed, so offsets and lengths in a dump stay true.
std::vector<uint8_t> PacketIoHandler::MaskSecrets(std::vector<uint8_t> bytes)
{
    using namespace packetiohandler_detail;
    for (const char* key : kSecretKeys)
    {
        const size_t keyLength = std::strlen(key);
        // The + 1 leaves room for the kind byte, so bytes[kindAt] below is in range. The scan
        // moves on by one byte because a key can begin at any offset.
        for (size_t at = 0; at + 2 + keyLength + 1 <= bytes.size(); ++at)
        {
            if (bytes[at] != static_cast<uint8_t>(keyLength >> 8) || bytes[at + 1] != static_cast<uint8_t>(keyLength & 0xFF) ||
                std::memcmp(bytes.data() + at + 2, key, keyLength) != 0)
                continue;
            size_t kindAt = at + 2 + keyLength;
            const uint8_t kind = bytes[kindAt];
            const size_t width = kind == kTextKind ? 2 : kind == kLongTextKind ? 4 : 0;
            if (width == 0 || kindAt + 1 + width > bytes.size())
                continue;
            // The detour through uint32_t matters for a four-byte length with the top bit set: the
            // negative int32_t becomes a large positive count, which end then cuts to the bytes at
            // hand.
            const size_t valueLength = static_cast<uint32_t>(ReadBigEndian(bytes.data() + kindAt + 1, width));
            const size_t valueAt = kindAt + 1 + width;
            const size_t end = std::min(bytes.size(), valueAt + valueLength);
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(valueAt), bytes.begin() + static_cast<std::ptrdiff_t>(end), '*');
        }
    }
    return bytes;
}
