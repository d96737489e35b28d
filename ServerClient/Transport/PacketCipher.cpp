/*
 * Encrypts or decrypts the whole body of a WireBuffer in one go. The four public calls end in Run,
 * which checks the key material, drives an OpenSSL context in the chosen direction and returns a
 * new vector. The overloads without a key fetch the client's session key and refuse to go on
 * without one.
 */
#include "ServerClient/Transport/PacketCipher.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/ClientSettings.h"
#include "ServerClient/Transport/TransportClient.h"

#include <openssl/evp.h>

#include <vector>

namespace packetcipher_detail
{
constexpr size_t kBlockSize = 16;

const EVP_CIPHER* CipherFor(size_t keyLength)
{
    // Length in bytes: 16, 24 and 32 select AES-128, AES-192 and AES-256; null tells Run to reject
    // the key.
    switch (keyLength)
    {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

struct ContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

std::vector<uint8_t> Run(const std::vector<uint8_t>& input, const SessionKey& key, bool encrypt)
{
    if (!key.GetKey() || !key.GetIv())
        throw ServerClientError("Session key incomplete: key or IV missing");
    const std::vector<uint8_t>& keyBytes = key.GetKey()->Bytes();
    const std::vector<uint8_t>& ivBytes = key.GetIv()->Bytes();
    const EVP_CIPHER* cipher = CipherFor(keyBytes.size());
    if (!cipher)
        throw ServerClientError("Specified key is not a valid size for this algorithm: " + std::to_string(keyBytes.size()) + " bytes");
    if (ivBytes.size() != kBlockSize)
        throw ServerClientError("Specified initialization vector does not match the block size: " + std::to_string(ivBytes.size()) + " bytes");
    // Padded CBC output is a whole number of blocks, so 17 bytes cannot be a complete body. Zero
    // bytes pass here but hold no padding, and the final step rejects them.
    if (!encrypt && input.size() % kBlockSize != 0)
        throw ServerClientError("The input data is not a complete block: " + std::to_string(input.size()) + " bytes");

    std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter> context(EVP_CIPHER_CTX_new());
    if (!context)
        throw ServerClientError("Could not create a cipher context");
    if (EVP_CipherInit_ex(context.get(), cipher, nullptr, keyBytes.data(), ivBytes.data(), encrypt ? 1 : 0) != 1)
        throw ServerClientError("Could not start the cipher");
    EVP_CIPHER_CTX_set_padding(context.get(), 1); // PKCS#7
    // Padding adds 1 to 16 bytes: 5 bytes grow to 16, and 16 to 32. One extra block is therefore
    // always enough; the surplus is cut off at the end.
    std::vector<uint8_t> output(input.size() + kBlockSize);
    int written = 0;
    if (EVP_CipherUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
        throw ServerClientError("Cipher update failed");
    int finalWritten = 0;
    if (EVP_CipherFinal_ex(context.get(), output.data() + written, &finalWritten) != 1)
        throw ServerClientError(encrypt ? "Encryption failed" : "Padding is invalid and cannot be removed");
    output.resize(static_cast<size_t>(written + finalWritten));
    return output;
}

const SessionKey& RequireKey(const std::shared_ptr<SessionKey>& key)
{
    if (!key)
        throw ServerClientError("No session key: the body cannot be encrypted or decrypted");
    return *key;
}
} // namespace packetcipher_detail

void PacketCipher::Encrypt(WireBuffer& buffer, const SessionKey& key)
{
    // Run finishes before SetBytes is called, so an exception from it leaves the buffer's bytes
    // unchanged.
    buffer.SetBytes(packetcipher_detail::Run(buffer.Bytes(), key, true));
}

void PacketCipher::Decrypt(WireBuffer& buffer, const SessionKey& key)
{
    buffer.SetBytes(packetcipher_detail::Run(buffer.Bytes(), key, false));
}

void PacketCipher::Encrypt(WireBuffer& buffer)
{
    // The local shared_ptr keeps the key alive for the whole call, even if the client gets another
    // one meanwhile.
    std::shared_ptr<SessionKey> key = m_Client.GetSessionKey();
    Encrypt(buffer, packetcipher_detail::RequireKey(key));
}

void PacketCipher::Decrypt(WireBuffer& buffer)
{
    std::shared_ptr<SessionKey> key = m_Client.GetSessionKey();
    Decrypt(buffer, packetcipher_detail::RequireKey(key));
}
