// One attempt's response as the request objects keep it: the status (StatusHelper, with its
// classification), the response headers and, for the legacy request, the URL; and the
// redirect counter of a web request. The transport writes the status and headers from its
// connection's thread while the request waits; the status is read and written whole.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/WebRequest/HeaderHelper.h"

#include <atomic>
#include <cstdint>

class StatusHelper
{
public:
    StatusHelper() = default;
    StatusHelper(const StatusHelper& other) : m_Code(other.GetStatusCode()) {}
    StatusHelper& operator=(const StatusHelper& other)
    {
        m_Code.store(other.GetStatusCode(), std::memory_order_release);
        return *this;
    }
    virtual ~StatusHelper() = default;

    virtual int64_t GetStatusCode() const { return m_Code.load(std::memory_order_acquire); }
    virtual int32_t SetStatusCode(int64_t code)
    {
        m_Code.store(code, std::memory_order_release);
        return 0;
    }
    virtual bool IsError() const { return GetStatusCode() >= 400; }
    virtual bool IsFinal() const
    {
        const int64_t code = GetStatusCode();
        return !IsRedirectCode(code) && code != 100 && code != 101;
    }
    virtual bool IsRedirect() const { return IsRedirectCode(GetStatusCode()); }

    // 300..308 except 304 (not modified) and 306 (unused).
    static bool IsRedirectCode(int64_t code) { return code >= 300 && code <= 308 && code != 304 && code != 306; }

private:
    std::atomic<int64_t> m_Code{ 0 };
};

struct ResponseHelper
{
    StatusHelper status;
    HeaderHelper headers;
    core::string url; // the legacy request's URL
};

struct RedirectHelper
{
    static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;
    static constexpr int32_t kMaxLimit = 128;

    uint32_t limit = 32;
    uint32_t count = 0;
};
