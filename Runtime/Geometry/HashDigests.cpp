/*
 * Passes byte ranges to OpenSSL for SHA-1 and to the xxHash library for xxHash32, and turns digest
 * or Hash128 bytes into lower-case hex through one shared helper.
 */
#include "Runtime/Geometry/Hash.h"

#include <openssl/evp.h>
#include <xxhash.h>

#include <cstring>

namespace hashdigests_detail
{
constexpr char kHexDigits[] = "0123456789abcdef";

// Writes the high half of each byte first, so 0xA9 becomes "a9". No terminator is added, and out
// must already have room for count * 2 characters.
void AppendHexBytes(const uint8_t* bytes, size_t count, char* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        out[i * 2] = kHexDigits[bytes[i] >> 4];
        out[i * 2 + 1] = kHexDigits[bytes[i] & 0xF];
    }
}
} // namespace hashdigests_detail

core::string ComputeSHA1Hex(const void* data, size_t length)
{
    // One context, the whole range in one update, then the 20-byte digest.
    static const uint8_t kEmpty = 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // The chain stops at the first step that fails. An empty range passes the address of kEmpty,
    // so a null data pointer is not handed to the update.
    const bool ok = context != nullptr
        && EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1
        && EVP_DigestUpdate(context, length != 0 ? data : &kEmpty, length) == 1
        && EVP_DigestFinal_ex(context, digest, &digestLength) == 1;
    EVP_MD_CTX_free(context);
    // A failure yields forty '0' digits rather than text made from uninitialised bytes.
    if (!ok || digestLength != 20)
        std::memset(digest, 0, 20); // the digest service cannot fail short of memory exhaustion

    core::string text(40, '0', kMemString);
    hashdigests_detail::AppendHexBytes(digest, 20, text.data());
    return text;
}

uint32_t XxHash32(const void* data, size_t length, uint32_t seed)
{
    return XXH32(data, length, seed);
}

core::string Hash128ToString(const Hash128& hash)
{
    uint8_t bytes[16];
    std::memcpy(bytes, hash.u64, sizeof(bytes));
    core::string text(32, '0', kMemString);
    hashdigests_detail::AppendHexBytes(bytes, sizeof(bytes), text.data());
    return text;
}
