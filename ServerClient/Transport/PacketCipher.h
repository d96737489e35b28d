// PacketCipher: AES-CBC with PKCS#7 padding over packet bodies, with the key and IV of the
// transport client's SessionKey, read anew for every body. A fresh cipher context per body, so
// the outbound worker and the reader never share cipher state.
#pragma once

#include <memory>

class SessionKey;
class TransportClient;
class WireBuffer;

class PacketCipher
{
public:
    explicit PacketCipher(TransportClient& client) : m_Client(client) {}

    // Replace the buffer's bytes by their encryption / decryption (the compressed mark is
    // cleared, the position kept). Failures raise ServerClientError and leave the buffer as it was.
    void Encrypt(WireBuffer& buffer);
    void Decrypt(WireBuffer& buffer);

    // The same with an explicit key, for callers without a transport client.
    static void Encrypt(WireBuffer& buffer, const SessionKey& key);
    static void Decrypt(WireBuffer& buffer, const SessionKey& key);

private:
    TransportClient& m_Client;
};
