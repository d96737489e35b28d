// StreamedResource: a byte range of an external file that audio and video clips keep instead
// of their data (the source path, the offset and the size). Serialized in every back end;
// each field carries meta flag 1.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>

struct StreamedResource
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    bool operator==(const StreamedResource& other) const
    {
        return m_Offset == other.m_Offset && m_Size == other.m_Size && m_Source == other.m_Source;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source", kFieldMeta);
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset", kFieldMeta);
        transfer.Transfer(m_Size, "m_Size", kFieldMeta);
    }

private:
    static constexpr uint32_t kFieldMeta = 1; // hidden in the editor's inspector
};
