#include "ServerClient/Legacy/LegacyMessageReader.h"

#include <algorithm>

std::string LegacyDecodeUtf8(const char* data, size_t size)
{
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < size)
    {
        const unsigned char lead = bytes[i];
        if (lead < 0x80)
        {
            out += char(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, code = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, code = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, code = lead & 0x07;
        size_t taken = 1;
        bool valid = length != 0;
        while (valid && taken < length)
        {
            if (i + taken >= size || (bytes[i + taken] & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            code = (code << 6) | (bytes[i + taken] & 0x3F);
            ++taken;
        }
        if (valid && ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
                      (length == 4 && (code < 0x10000 || code > 0x10FFFF))))
            valid = false;
        if (valid)
            out.append(data + i, length);
        else
            out += kReplacement;
        i += valid ? length : std::max<size_t>(taken, 1);
    }
    return out;
}

std::vector<std::string> LegacyMessageReader::Feed(const uint8_t* data, size_t size)
{
    std::vector<std::string> messages;
    // Only the new bytes need scanning: the pending ones hold no zero byte.
    size_t start = 0;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] != 0)
            continue;
        if (m_Pending.empty())
        {
            if (i > start)
                messages.push_back(LegacyDecodeUtf8(reinterpret_cast<const char*>(data + start), i - start));
        }
        else
        {
            m_Pending.insert(m_Pending.end(), data + start, data + i);
            messages.push_back(LegacyDecodeUtf8(reinterpret_cast<const char*>(m_Pending.data()), m_Pending.size()));
            m_Pending.clear();
        }
        start = i + 1;
    }
    if (size - start > m_MaxPending - std::min(m_MaxPending, m_Pending.size()))
    {
        m_Pending.clear();
        m_Overflowed = true;
        return messages;
    }
    m_Pending.insert(m_Pending.end(), data + start, data + size);
    return messages;
}
