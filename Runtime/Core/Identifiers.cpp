#include "Runtime/Core/Identifiers.h"

#include <uuid/uuid.h>

#include <cstring>

namespace identifiers_detail
{
const char kHexDigits[] = "0123456789abcdef";
}

void GenerateUUID(OrvexUUID& out)
{
    uuid_t bytes;
    uuid_generate_random(bytes);
    static_assert(sizeof(bytes) == sizeof(out.words), "a UUID is 16 bytes");
    std::memcpy(out.words, bytes, sizeof(bytes));
}

core::string UUIDToHexString(const OrvexUUID& uuid)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(uuid.words);
    char text[32];
    for (int i = 0; i < 16; ++i)
    {
        text[i * 2] = identifiers_detail::kHexDigits[bytes[i] & 0xF];
        text[i * 2 + 1] = identifiers_detail::kHexDigits[bytes[i] >> 4];
    }
    return core::string(text, 32, kMemString);
}

core::string HashToHexString(const void* bytes16)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(bytes16);
    char text[32];
    for (int i = 0; i < 16; ++i)
    {
        text[i * 2] = identifiers_detail::kHexDigits[bytes[i] >> 4];
        text[i * 2 + 1] = identifiers_detail::kHexDigits[bytes[i] & 0xF];
    }
    return core::string(text, 32, kMemString);
}
