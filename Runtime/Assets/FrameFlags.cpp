/*
 * Keeps the flag bytes in one static array, both starting at 0, behind accessors that check the
 * index first.
 */
#include "Runtime/Assets/FrameFlags.h"

namespace frameflags_detail
{
uint8_t s_Bytes[kFrameFlagByteCount] = { 0, 0 };
}

uint8_t GetFrameFlagByte(int index)
{
    return index >= 0 && index < kFrameFlagByteCount ? frameflags_detail::s_Bytes[index] : 0;
}

void SetFrameFlagByte(int index, uint8_t value)
{
    if (index >= 0 && index < kFrameFlagByteCount)
        frameflags_detail::s_Bytes[index] = value;
}
