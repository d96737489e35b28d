/*
 * Drives the packet reader, its cipher and its secret masking in memory, with no socket or worker
 * threads. Most tests build framed bytes, feed them through the rig to OnDataRead in one or more
 * pieces, and then compare what the two controllers recorded with the expected list, the error log
 * and the reader's state. Two kinds of failure are kept apart throughout: a bad body is logged and
 * dropped while reading goes on, whereas an impossible length raises PacketStreamError. The cipher
 * and masking tests call the static functions directly and need no reader.
 */
#include "ServerClient/Transport/PacketIoHandler.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/Testing/TransportTestSupport.h"
#include "ServerClient/Transport/TransportClient.h"
#include "Runtime/Testing/HostileInput.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

using namespace transporttesting;

namespace
{
// A transport client that is never initialised (no socket, no threads) with two recording
// controllers, and its packet handler: the reader's whole path without a network.
struct ReaderRig
{
    ReaderRig()
    {
        client.SetLogger(log.Logger());
        client.AddController(0, std::make_shared<RecordingController>(0, routed));
        client.AddController(1, std::make_shared<RecordingController>(1, routed));
    }
    void Feed(const std::vector<uint8_t>& bytes) { handler.OnDataRead(Buffer(bytes)); }
    // Cuts are ascending offsets into the stream, not piece lengths, and whatever follows the last
    // cut is fed as a final piece. With a stream of 30 bytes, cuts {1, 5} feed 1, 4 and 25 bytes.
    // Offsets must be above zero and must not repeat, because an empty piece makes OnDataRead
    // throw.
    void FeedPieces(const std::vector<uint8_t>& stream, const std::vector<size_t>& cuts)
    {
        size_t at = 0;
        for (size_t cut : cuts)
        {
            Feed(std::vector<uint8_t>(stream.begin() + at, stream.begin() + cut));
            at = cut;
        }
        // When the last cut is the end of the stream nothing is left, and feeding an empty buffer
        // would raise ServerClientError.
        if (at < stream.size())
            Feed(std::vector<uint8_t>(stream.begin() + at, stream.end()));
    }

    // Declaration order matters: the recording list and the log come first so that they outlive
    // the client, whose controllers and logger write to them. The handler comes last because it
    // keeps a reference to the client.
    std::vector<RoutedMessage> routed;
    RecordingLog log;
    TransportClient client{nullptr};
    PacketIoHandler handler{client};
};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The bytes follow a fixed pattern, so encrypted results are the same on each run. Any key length
// is accepted here, which lets a test build a key the cipher must refuse. SessionKey takes the IV
// first and the key second; both are buffers, so swapping them would still compile.
std::shared_ptr<SessionKey> MakeKey(size_t keyLength)
{
    std::vector<uint8_t> key(keyLength), iv(16);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i * 7 + 1);
    for (size_t i = 0; i < iv.size(); ++i)
        iv[i] = static_cast<uint8_t>(0xA0 + i);
    return std::make_shared<SessionKey>(Buffer(iv), Buffer(key));
}
} // namespace

TEST(PacketIoHandlerTests, AnyCuttingOfTheStreamRoutesTheSamePacketsInOrder)
{
    // Packet 1: 16-bit length; packet 2: 32-bit length; packet 3: header byte 0x00 (bit 7
    // clear, still binary) to the extension controller.
    const auto first = FramePacket(0x80, PacketBody(0, 1, 11), false);
    const auto second = FramePacket(0x80, PacketBody(0, 2, 22), true);
    const auto third = FramePacket(0x00, PacketBody(1, 13, 33), false);
    const auto stream = Concat({first, second, third});
    const size_t secondLength = first.size() + 1; // where the 32-bit length field starts
    // Each entry reads controller id, action id, the content's number and whether the message came
    // as a datagram.
    const std::vector<RoutedMessage> expected = {{0, 1, 11, false}, {0, 2, 22, false}, {1, 13, 33, false}};

    // Cuts at each offset from 1 to size - 1 give one-byte pieces. Starting at 0 would produce an
    // empty first piece.
    std::vector<size_t> byteByByte;
    for (size_t i = 1; i < stream.size(); ++i)
        byteByByte.push_back(i);
    struct Case
    {
        const char* name;
        std::vector<size_t> cuts;
    };
    // Each cut stops the reader at a different point. For example, first.size() + 9 leaves nine
    // bytes of packet 2 delivered: one header byte, four length bytes and four body bytes. The
    // second cut of that case falls exactly between packets 2 and 3, where nothing may be left
    // pending.
    const Case cases[] = {
        {"all three in one read", {}},
        {"byte by byte", byteByByte},
        {"header alone", {1}},
        {"32-bit length split 1 + 3", {secondLength + 1}},
        {"32-bit length split 3 + 1", {secondLength + 3}},
        {"16-bit length split 1 + 1", {2}},
        {"cut inside a body and at a packet end", {first.size() + 9, first.size() + second.size()}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReaderRig rig;
        rig.FeedPieces(stream, c.cuts);
        EXPECT_EQ(expected, rig.routed);
        EXPECT_EQ(PacketReaderStateExpectHeader, rig.handler.GetReadState());
    }
}

TEST(PacketIoHandlerTests, ReadStatesBetweenPieces)
{
    // The text alone is 39960 bytes, so the 16-bit length has its top bit set. Read as a signed
    // value, 39960 (0x9C18) would become -25576 and be taken for a corrupt length; the field must
    // be read as unsigned.
    const auto body = PacketBody(0, 5, 40000 % 1000, std::string(40000 - 40, 'x'));
    const auto packet = FramePacket(0x80, body, false);
    ASSERT_GT(body.size(), 32768u); // a length above the signed 16-bit range
    ReaderRig rig;
    rig.Feed({packet[0]});
    EXPECT_EQ(PacketReaderStateExpectLength, rig.handler.GetReadState());
    rig.Feed({packet[1]});
    EXPECT_EQ(PacketReaderStateExpectLengthRest, rig.handler.GetReadState());
    rig.Feed({packet[2]});
    EXPECT_EQ(PacketReaderStateExpectBody, rig.handler.GetReadState());
    rig.Feed(std::vector<uint8_t>(packet.begin() + 3, packet.end()));
    ASSERT_EQ(1u, rig.routed.size());
    EXPECT_EQ(5, rig.routed[0].id);
}

TEST(PacketIoHandlerTests, AFailedBodyIsDroppedAndTheNextPacketInTheReadIsRouted)
{
    std::vector<uint8_t> notAnObject = PacketBody(0, 3, 1);
    notAnObject[0] = 17; // first kind must be 18
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bad;
    };
    // All these packets announce their true length, so the reader knows where the next one starts
    // even though the body fails. 0xC0 is the binary bit plus the encrypted bit, and no key was
    // set on the rig; 0xA0 is the binary bit plus the compressed bit.
    const Case cases[] = {
        {"body that is not an object", FramePacket(0x80, notAnObject, false)},
        {"unknown controller id 7", FramePacket(0x80, PacketBody(7, 3, 1), false)},
        {"controller that fails", FramePacket(0x80, PacketBody(0, RecordingController::kFailingAction, 1), false)},
        {"body too short to decode", FramePacket(0x80, {0x12, 0x00}, false)},
        {"empty body", FramePacket(0x80, {}, false)},
        {"encrypted without a session key", FramePacket(0xC0, PacketBody(0, 3, 1), false)},
        {"compressed bit on plain bytes", FramePacket(0xA0, PacketBody(0, 3, 1), false)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReaderRig rig;
        // Both packets go in with a single call, so the failure must be handled inside the read
        // loop. An exception leaving OnDataRead would lose the good packet behind the bad one.
        rig.Feed(Concat({c.bad, FramePacket(0x80, PacketBody(1, 8, 88), false)}));
        EXPECT_EQ((std::vector<RoutedMessage>{{1, 8, 88, false}}), rig.routed);
        EXPECT_EQ(1u, rig.log.Count("400 Error reading a packet"));
        // The stream is still in step for the reads after.
        rig.Feed(FramePacket(0x80, PacketBody(0, 9, 99), false));
        EXPECT_EQ(2u, rig.routed.size());
        EXPECT_EQ(PacketReaderStateExpectHeader, rig.handler.GetReadState());
    }
}

TEST(PacketIoHandlerTests, CorruptLengthsAreRefusedAndResetTheReader)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // 0x88 is the binary bit plus the big-size bit, so four length bytes follow, highest first.
    // The last case announces 0x00100001 = 1048577, one more than the 1 MiB limit set below.
    const Case cases[] = {
        {"negative 32-bit length", {0x88, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}},
        {"32-bit length with the top bit set", {0x88, 0x80, 0x00, 0x00, 0x10}},
        {"length above the receive limit", {0x88, 0x00, 0x10, 0x00, 0x01}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReaderRig rig;
        rig.client.SetMaxIncomingPacketSize(1024 * 1024);
        EXPECT_THROW(rig.Feed(c.bytes), PacketStreamError);
        // This also shows that the rest of the piece was dropped. If the bytes 1, 2, 3 of the
        // first case were read on, 1 would count as a header and 2, 3 as a 16-bit length, leaving
        // the reader waiting for a body.
        EXPECT_EQ(PacketReaderStateExpectHeader, rig.handler.GetReadState());
        // Split across reads the same length is caught when it completes.
        ReaderRig split;
        split.client.SetMaxIncomingPacketSize(1024 * 1024);
        split.Feed({c.bytes[0], c.bytes[1]});
        EXPECT_THROW(split.Feed(std::vector<uint8_t>(c.bytes.begin() + 2, c.bytes.end())), PacketStreamError);
        // ResetReader is not called here: the reader must have reset itself before throwing.
        split.Feed(FramePacket(0x80, PacketBody(0, 4, 44), false));
        EXPECT_EQ((std::vector<RoutedMessage>{{0, 4, 44, false}}), split.routed);
    }
}

// The hostile shapes of a packet stream, read on a worker-sized stack: a length of 2^31 is refused
// before anything is allocated by it; a body nested a million deep, a body with bytes after its
// object and a truncated body each fail alone, routing nothing, and the stream stays in step.
TEST(PacketIoHandlerTests, HostileShapesAreRefusedOnASmallStack)
{
    // Each level adds three bytes, so the body is 6 + 3 * 1000000 = 3000006 bytes. That is below
    // the 4 MiB limit set on the rig, so the length is accepted and the nesting itself is what has
    // to be refused. Raising the level count past the limit would test the length check instead.
    const size_t kLevels = 1000000;
    std::vector<uint8_t> deep = { 18, 0, 1, 0, 1, 'k' };
    deep.reserve(deep.size() + kLevels * 3);
    for (size_t i = 0; i < kLevels; ++i)
        deep.insert(deep.end(), { 17, 0, 1 });
    // The extra bytes are added, and the last two bytes of the next body removed, before framing.
    // The length field therefore matches the altered body; a body shorter than its length would
    // only leave the reader waiting for more.
    std::vector<uint8_t> trailing = PacketBody(0, 3, 1);
    trailing.insert(trailing.end(), { 0, 'x', 'y' });
    std::vector<uint8_t> truncated = PacketBody(0, 3, 1);
    truncated.resize(truncated.size() - 2);
    // StreamRefused means PacketStreamError leaves OnDataRead and no packet error is logged;
    // BodyFails means one logged error and no exception.
    enum Outcome { StreamRefused, BodyFails };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        Outcome outcome;
    };
    // 2^31 turns negative in a signed 32-bit value, while 2^31 - 1 stays positive and is caught
    // only by the receive limit.
    const Case cases[] = {
        { "a 32-bit length of 2^31", { 0x88, 0x80, 0x00, 0x00, 0x00, 1, 2, 3 }, StreamRefused },
        { "a 32-bit length of 2^31 - 1", { 0x88, 0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3 }, StreamRefused },
        { "a body nested a million deep", FramePacket(0x80, deep, true), BodyFails },
        { "a body with bytes after its object", FramePacket(0x80, trailing, false), BodyFails },
        { "a truncated body", FramePacket(0x80, truncated, false), BodyFails },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ReaderRig rig;
        rig.client.SetMaxIncomingPacketSize(4 * 1024 * 1024);
        bool refused = false;
        // The exception is caught inside the callback and passed out as a flag, so it never has to
        // travel through RunOnSmallStack.
        RunOnSmallStack([&] {
            try
            {
                rig.Feed(c.bytes);
            }
            catch (const PacketStreamError&)
            {
                refused = true;
            }
        });
        EXPECT_EQ(c.outcome == StreamRefused, refused);
        EXPECT_EQ(c.outcome == BodyFails ? 1u : 0u, rig.log.Count("400 Error reading a packet"));
        EXPECT_TRUE(rig.routed.empty());
        rig.Feed(FramePacket(0x80, PacketBody(1, 8, 88), false));
        EXPECT_EQ((std::vector<RoutedMessage>{{1, 8, 88, false}}), rig.routed);
    }
}

TEST(PacketIoHandlerTests, ResetDropsAPacketCutOffByTheLastConnection)
{
    ReaderRig rig;
    const auto packet = FramePacket(0x80, PacketBody(0, 1, 1), false);
    // Six bytes are the header, two length bytes and the first three bytes of the body.
    rig.Feed(std::vector<uint8_t>(packet.begin(), packet.begin() + 6));
    EXPECT_EQ(PacketReaderStateExpectBody, rig.handler.GetReadState());
    // Without the reset, the next packet's bytes would be taken as the rest of the unfinished
    // body.
    rig.handler.ResetReader();
    rig.Feed(FramePacket(0x80, PacketBody(0, 2, 2), false));
    EXPECT_EQ((std::vector<RoutedMessage>{{0, 2, 2, false}}), rig.routed);
}

TEST(PacketIoHandlerTests, EmptyInputIsRefused)
{
    ReaderRig rig;
    EXPECT_THROW(rig.Feed({}), ServerClientError);
}

TEST(PacketIoHandlerTests, EncryptedAndCompressedBodiesAreDecryptedThenInflated)
{
    ReaderRig rig;
    rig.client.SetSessionKey(MakeKey(16));
    const auto plain = PacketBody(0, 6, 66, std::string(3000, 'z'));
    struct Case
    {
        const char* name;
        bool compress;
        bool encrypt;
    };
    const Case cases[] = {{"encrypted", false, true}, {"compressed", true, false}, {"compressed then encrypted", true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WireBuffer body(plain);
        // The order follows the writer, which compresses before it encrypts. The reader has to
        // undo the steps in reverse, since inflating still encrypted bytes would fail.
        if (c.compress)
            body.Compress();
        if (c.encrypt)
            PacketCipher::Encrypt(body, *rig.client.GetSessionKey());
        // With both steps the header is 0x80 | 0x20 | 0x40 = 0xE0.
        const uint8_t header = 0x80 | (c.compress ? 0x20 : 0) | (c.encrypt ? 0x40 : 0);
        // One rig serves all cases because it holds the session key, so earlier results must be
        // cleared.
        rig.routed.clear();
        rig.Feed(FramePacket(header, body.Bytes(), false));
        EXPECT_EQ((std::vector<RoutedMessage>{{0, 6, 66, false}}), rig.routed);
    }
}

TEST(PacketIoHandlerTests, DatagramPacketsAreMarkedByTheirPacketId)
{
    auto content = TypedObject::NewInstance();
    content->PutInt("n", 5);
    auto packet = TypedObject::NewInstance();
    packet->PutByte(BinaryProtocolCodec::ControllerIdKey, 1);
    packet->PutShort(BinaryProtocolCodec::ActionIdKey, 13);
    // The presence of this key is what sets the datagram flag expected below; the header byte is
    // the same 0x80 as for a stream packet.
    packet->PutLong(BinaryProtocolCodec::PacketIdKey, 77);
    packet->PutObject(BinaryProtocolCodec::ParametersKey, content);
    ReaderRig rig;
    rig.Feed(FramePacket(0x80, packet->ToBinary().Bytes(), false));
    EXPECT_EQ((std::vector<RoutedMessage>{{1, 13, 5, true}}), rig.routed);
}

TEST(PacketIoHandlerTests, CipherRoundTripsAndPadsToWholeBlocks)
{
    struct Case
    {
        size_t plain;
        size_t keyLength;
        size_t encrypted;
    };
    // Padding is added even to whole blocks, so the size is (plain / 16 + 1) * 16: 15 bytes give
    // 16, 16 give 32 and 100 give 112. The three valid key lengths, 16, 24 and 32 bytes, are all
    // covered.
    const Case cases[] = {{0, 16, 16}, {15, 16, 16}, {16, 16, 32}, {31, 24, 32}, {100, 32, 112}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plain);
        auto key = MakeKey(c.keyLength);
        std::vector<uint8_t> bytes(c.plain);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i);
        WireBuffer buffer(bytes);
        PacketCipher::Encrypt(buffer, *key);
        EXPECT_EQ(c.encrypted, static_cast<size_t>(buffer.Length()));
        WireBuffer again(bytes);
        PacketCipher::Encrypt(again, *key);
        EXPECT_EQ(buffer.Bytes(), again.Bytes()); // fixed IV, fresh context
        PacketCipher::Decrypt(buffer, *key);
        EXPECT_EQ(bytes, buffer.Bytes());
    }
}

TEST(PacketIoHandlerTests, CipherRefusesBadKeysAndBodiesWithoutChangingTheBuffer)
{
    auto key = MakeKey(16);
    WireBuffer encrypted(std::vector<uint8_t>(20, 1));
    PacketCipher::Encrypt(encrypted, *key);
    std::vector<uint8_t> tampered = encrypted.Bytes();
    tampered.back() ^= 0x55; // padding no longer valid
    struct Case
    {
        const char* name;
        std::vector<uint8_t> body;
        std::shared_ptr<SessionKey> key;
    };
    // The two bad-key cases use a body of exactly one block, so its size cannot be the reason for
    // the refusal.
    const Case cases[] = {
        {"not whole blocks", std::vector<uint8_t>(17, 0), key},
        {"bad padding", tampered, key},
        {"key of 10 bytes", std::vector<uint8_t>(16, 0), MakeKey(10)},
        {"IV of 8 bytes", std::vector<uint8_t>(16, 0), std::make_shared<SessionKey>(Buffer(std::vector<uint8_t>(8)), key->GetKey())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WireBuffer buffer(c.body);
        EXPECT_THROW(PacketCipher::Decrypt(buffer, *c.key), ServerClientError);
        // Decryption must write its result back only after the last step has succeeded.
        EXPECT_EQ(c.body, buffer.Bytes());
    }
}

TEST(PacketIoHandlerTests, SecretsAreMaskedInDumpBytes)
{
    auto content = TypedObject::NewInstance();
    content->PutText(ProtocolLiterals::ContentKey::kSignInUserNameKey, "alice");
    content->PutText(ProtocolLiterals::ContentKey::kSignInPasswordKey, "5f933566e6a228758725650790720349");
    content->PutText(ProtocolLiterals::ContentKey::kSessionTokenKey, "token-123");
    const std::vector<uint8_t> encoded = content->ToBinary().Bytes();
    const std::vector<uint8_t> masked = PacketIoHandler::MaskSecrets(encoded);
    const std::string text(masked.begin(), masked.end());
    EXPECT_NE(std::string::npos, text.find("alice"));
    EXPECT_EQ(std::string::npos, text.find("5f4dcc3b"));
    EXPECT_EQ(std::string::npos, text.find("token-123"));
    // The password value has 32 characters and the token only 9, so this run comes from the
    // password, one asterisk per byte.
    EXPECT_NE(std::string::npos, text.find(std::string(32, '*')));
    // Equal size keeps the offsets in a dump in line with the real bytes.
    EXPECT_EQ(encoded.size(), masked.size());
}
