/*
 * Turns a result code into a fixed English text by using the code, less 2, as an index into a
 * constant table. The texts are string literals, so a returned pointer stays valid and is not the
 * caller's to free.
 */
#include "Runtime/WebRequest/WebRequestError.h"

namespace webrequesterror_detail
{
// Index = code - 2.
const char* const kTexts[] = {
    "Unknown Error",
    "Backend Initialization Error",
    "Unsupported Protocol",
    "Malformed URL",
    "Cannot resolve proxy",
    "Cannot resolve destination host",
    "Cannot connect to destination host",
    "Access denied",
    "Generic/unknown HTTP error",
    "Unable to write data",
    "Unable to read data",
    "Out of memory",
    "Request timeout",
    "Error during HTTP POST transmission",
    "Unable to complete SSL connection",
    "Request aborted",
    "Redirect limit exceeded",
    "Received no data in response",
    "Destination host does not support SSL",
    "Failed to transmit data",
    "Failed to receive data",
    "Destination host has an erroneous SSL certificate",
    "Unable to load SSL Cipher for verification",
    "SSL CA certificate error",
    "Unrecognized content-encoding",
    "Login failed",
    "SSL shutdown failed",
    "Redirect limit is invalid",
    "Encountered invalid redirect (missing Location header?)",
    "Cannot modify request at this time",
    "Header name contains invalid characters",
    "Header value contains invalid characters",
    "Cannot override system-specified headers",
    "Request already transmitted",
    "Invalid HTTP Method",
    "Not implemented",
    "No Internet Connection",
};
// Catches a text added or dropped, but not two swapped: the order must follow the enum by hand. A
// new code also needs the upper bound below raised.
static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == 37, "one text per code from 2 to 38");
} // namespace webrequesterror_detail

const char* GetWebRequestErrorString(int32_t code)
{
    // Checked before the subtraction, as code 0 would give index -2.
    if (code < 2 || code > 38)
        return nullptr;
    // Code 14 gives index 12, "Request timeout"; code 38 gives 36, the last entry.
    return webrequesterror_detail::kTexts[code - 2];
}
