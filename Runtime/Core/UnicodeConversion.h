// The engine's two text converters between UTF-8 engine strings and UTF-16 script strings,
// both lenient: ill-formed UTF-8 fails, lone surrogates in UTF-16 pass through as their own
// value, and the UTF-8 direction produces only characters of the Basic Multilingual Plane
// (anything above U+FFFF becomes U+FFFD). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Unicode
{
enum ConversionResult
{
    kConversionOK = 0,
    kSourceExhausted = 1, // the source ended inside a sequence
    kTargetExhausted = 2, // the destination is full
    kSourceIllegal = 3,   // the source is ill-formed
};

// One conversion step over [*source, sourceEnd) into [*target, targetEnd); advances both.
ConversionResult ConvertUTF8toUTF16Step(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target, uint16_t* targetEnd);
ConversionResult ConvertUTF16toUTF8Step(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target, uint8_t* targetEnd);

// destination holds at least byteCount units (not checked). False (count 0) only for
// ill-formed input; an incomplete last sequence is dropped.
bool ConvertUTF8ToUTF16(const char* source, size_t byteCount, uint16_t* destination, size_t& unitCount);
// destination holds at least 4 bytes per source unit; that bound is checked. False (count 0)
// only for ill-formed input, which lenient UTF-16 never is.
bool ConvertUTF16ToUTF8(const uint16_t* source, size_t unitCount, char* destination, size_t& byteCount);
} // namespace Unicode
