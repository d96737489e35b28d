// printf-style formatting into engine strings through one fixed stack buffer (output longer
// than 10239 characters is cut there), number formatting, and human-readable byte sizes.
// Stateless; callable from any thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdarg>
#include <cstdint>

enum { kFormatStringBufferSize = 10240, kFormatNumberBufferSize = 256 };

core::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string FormatStringV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
// The same, with the result under label "TempAlloc".
core::string FormatStringTemp(const char* format, ...) __attribute__((format(printf, 1, 2)));

int FormatSnprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int FormatVsnprintf(char* buffer, size_t size, const char* format, va_list arguments) __attribute__((format(printf, 3, 0)));

core::string FormatInt(int32_t value);
core::string FormatUInt(uint32_t value);
core::string FormatInt64(int64_t value);
core::string FormatUInt64(uint64_t value);
core::string FormatFloat(float value);

// "511 B", "0.5 KB", "1.5 MB", "2.00 GB"; "Unknown" for a negative count.
core::string FormatByteSize(int64_t bytes);
