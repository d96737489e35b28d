// The packet layer of the binary transports (TCP and the HTTP tunnel).
// PacketIoHandler reads: a five-state machine fed with byte pieces of any size, which cuts the
// stream back into packets, decrypts, inflates and hands each body to the codec; and writes:
// the header and length in front of an encoded body, queued for the outbound worker, which
// compresses, encrypts, frames and routes it. BinaryProtocolCodec turns packet objects into
// ServerMessages and routes them to the controller the packet names.
// The reader runs on the thread that delivers received data and must not be fed from two
// threads at once; the writer's OnDataWrite runs on the sender's thread, WriteBinaryData on the
// outbound worker.
#pragma once

#include "ServerClient/Transport/PacketCipher.h"
#include "ServerClient/Transport/PacketFlags.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/StateMachine.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

class ServerMessage;
class TransportClient;
class TypedObject;
class WireBuffer;

enum PacketReaderState : int32_t
{
    PacketReaderStateExpectHeader = 0,
    PacketReaderStateExpectLength = 1,
    PacketReaderStateExpectLengthRest = 2,
    PacketReaderStateExpectBody = 3,
    PacketReaderStateSkipBody = 4,
};

enum PacketReadEvent : int32_t
{
    PacketReadEventPacketStarted = 0,
    PacketReadEventSizeRead = 1,
    PacketReadEventSizeIncomplete = 2,
    PacketReadEventSizeCompleted = 3,
    PacketReadEventBodyCompleted = 4,
    PacketReadEventPacketFailed = 5,
    PacketReadEventSkipFinished = 6,
};

class PacketIoHandler;

class BinaryProtocolCodec
{
public:
    static constexpr const char* ControllerIdKey = ProtocolLiterals::Packet::kControllerIdKey;
    static constexpr const char* ActionIdKey = ProtocolLiterals::Packet::kActionIdKey;
    static constexpr const char* ParametersKey = ProtocolLiterals::Packet::kParametersKey;
    static constexpr const char* UserIdKey = ProtocolLiterals::Packet::kUserIdKey;
    static constexpr const char* PacketIdKey = ProtocolLiterals::Packet::kPacketIdKey;

    BinaryProtocolCodec(PacketIoHandler& handler, TransportClient& client);

    void OnPacketRead(const std::shared_ptr<WireBuffer>& body);
    void OnPacketRead(const std::shared_ptr<TypedObject>& packet);
    void OnPacketWrite(const std::shared_ptr<ServerMessage>& message);
    std::shared_ptr<TypedObject> PrepareTcpPacket(const ServerMessage& message);
    std::shared_ptr<TypedObject> PrepareDatagramPacket(const ServerMessage& message);

private:
    PacketIoHandler& m_Handler;
    TransportClient& m_Client;
};

// Raised by the reader for a length field no sound stream can hold (negative, or above the
// receive limit). The stream is out of step: the reader has reset itself and the rest of the
// piece is dropped; the transport client ends the connection.
class PacketStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class PacketIoHandler
{
public:
    static constexpr int32_t ShortSizeBytes = 2;
    static constexpr int32_t IntSizeBytes = 4;
    static constexpr int32_t MaxShortLength = 0xFFFF;

    explicit PacketIoHandler(TransportClient& client);

    // Feeds received bytes through the reader; an empty buffer raises ServerClientError.
    void OnDataRead(const std::shared_ptr<WireBuffer>& data);
    // Encodes a message whose content is already the packet object and queues its write.
    void OnDataWrite(const std::shared_ptr<ServerMessage>& message);
    // On the outbound worker: compress, encrypt, frame and route one body.
    void WriteBinaryData(const PacketFlags& header, const std::shared_ptr<WireBuffer>& body, bool datagram);

    BinaryProtocolCodec& GetCodec() { return m_Codec; }
    PacketReaderState GetReadState() const { return static_cast<PacketReaderState>(m_States.GetCurrentState()); }
    // Drops a partly read packet and waits for a header: a new connection starts a new stream.
    void ResetReader();

    static std::shared_ptr<WireBuffer> CopyTail(const WireBuffer& buffer, int32_t offset, int32_t count);
    // The framed bytes of a body: header byte, length field chosen from the body's final
    // length, body. Shared by the writer and the local server.
    static std::vector<uint8_t> Frame(PacketFlags header, const std::vector<uint8_t>& body);
    // A copy of encoded bytes with the values of secret entries (passwords, session tokens)
    // replaced by asterisks, for hex dumps.
    static std::vector<uint8_t> MaskSecrets(std::vector<uint8_t> bytes);

private:
    using Bytes = std::span<const uint8_t>;

    void InitStates();
    Bytes ExpectHeader(Bytes input);
    Bytes ExpectLength(Bytes input);
    Bytes ExpectLengthRest(Bytes input);
    Bytes ExpectBody(Bytes input);
    Bytes SkipBody(Bytes input);
    void AcceptLength(int32_t length);
    bool LogsDebug() const;

    struct PartialPacket
    {
        PacketFlags header;
        std::vector<uint8_t> lengthBytes;
        std::vector<uint8_t> body;
    };

    TransportClient& m_Client;
    BinaryProtocolCodec m_Codec;
    PacketCipher m_Cipher;
    PartialPacket m_Pending;
    int32_t m_SkipCount = 0;
    StateMachine m_States;
};
