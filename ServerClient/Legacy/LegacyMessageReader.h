// Cuts the older protocol's byte stream into messages: each message is the run of bytes before
// a zero byte, decoded as UTF-8 with invalid sequences replaced. Bytes after the last zero wait
// for more input; empty runs (two zero bytes in a row) are skipped. Pending bytes are bounded:
// beyond the limit they are dropped and Overflowed() turns true; the caller then ends the
// connection. Not locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes UTF-8; each invalid sequence becomes U+FFFD. Never fails.
std::string LegacyDecodeUtf8(const char* data, size_t size);

class LegacyMessageReader
{
public:
    static constexpr size_t kDefaultMaxPending = size_t(16) << 20;

    explicit LegacyMessageReader(size_t maxPending = kDefaultMaxPending) : m_MaxPending(maxPending) {}

    // Appends bytes and returns the messages they complete, in order.
    std::vector<std::string> Feed(const uint8_t* data, size_t size);
    void Clear()
    {
        m_Pending.clear();
        m_Overflowed = false;
    }
    bool Overflowed() const { return m_Overflowed; }
    size_t PendingSize() const { return m_Pending.size(); }
    void SetMaxPending(size_t limit) { m_MaxPending = limit; }

private:
    std::vector<uint8_t> m_Pending;
    size_t m_MaxPending;
    bool m_Overflowed = false;
};
