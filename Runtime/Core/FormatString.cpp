#include "Runtime/Core/FormatString.h"

#include <cstdio>

namespace formatstring_detail
{
core::string FormatInto(MemLabelIdentifier label, const char* format, va_list arguments)
{
    char buffer[kFormatStringBufferSize];
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    if (written <= 0)
        return core::string(label);
    const size_t length = static_cast<size_t>(written) < sizeof(buffer) ? static_cast<size_t>(written) : sizeof(buffer) - 1;
    return core::string(buffer, length, label);
}

core::string FormatNumber(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string FormatNumber(const char* format, ...)
{
    char buffer[kFormatNumberBufferSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return core::string(buffer, kMemString);
}
}

core::string FormatString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    core::string result = formatstring_detail::FormatInto(kMemString, format, arguments);
    va_end(arguments);
    return result;
}

core::string FormatStringV(const char* format, va_list arguments)
{
    return formatstring_detail::FormatInto(kMemString, format, arguments);
}

core::string FormatStringTemp(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    core::string result = formatstring_detail::FormatInto(kMemTempAlloc, format, arguments);
    va_end(arguments);
    return result;
}

int FormatSnprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

int FormatVsnprintf(char* buffer, size_t size, const char* format, va_list arguments)
{
    return std::vsnprintf(buffer, size, format, arguments);
}

core::string FormatInt(int32_t value) { return formatstring_detail::FormatNumber("%i", value); }
core::string FormatUInt(uint32_t value) { return formatstring_detail::FormatNumber("%u", value); }
core::string FormatInt64(int64_t value) { return formatstring_detail::FormatNumber("%lli", static_cast<long long>(value)); }
core::string FormatUInt64(uint64_t value) { return formatstring_detail::FormatNumber("%llu", static_cast<unsigned long long>(value)); }
core::string FormatFloat(float value) { return formatstring_detail::FormatNumber("%f", static_cast<double>(value)); }

core::string FormatByteSize(int64_t bytes)
{
    if (bytes < 0)
        return core::string("Unknown", kMemString);
    if (bytes <= 511)
        return FormatStringTemp("%lld B", static_cast<long long>(bytes));
    if (bytes < 524288)
        return FormatStringTemp("%01.1f KB", static_cast<double>(bytes) / 1024.0);
    if (bytes <= 0x1FFFFFFF)
        return FormatStringTemp("%01.1f MB", static_cast<double>(bytes / 1024) / 1024.0);
    return FormatStringTemp("%01.2f GB", static_cast<double>(bytes / 1048576) / 1024.0);
}
