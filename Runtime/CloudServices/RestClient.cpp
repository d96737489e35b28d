/*
 * Turns a polled web request into a parsed outcome and hands its body to a downloader.
 * StartRequest clears the last outcome and stores a new request; Poll waits for its end, has the
 * header and error text parsed once, then passes a success's body on and reports success or
 * failure. The request pointer is atomic because starting and polling may happen on different
 * threads. A file downloader needs Open before the body arrives, and the ETag check needs the
 * parsed headers, which the next start clears.
 */
#include "Runtime/CloudServices/RestClient.h"

#include "Runtime/WebRequest/WWW.h"

#include <cstdlib>
#include <cstring>

namespace OrvexEngine
{
namespace CloudWebService
{
namespace
{
// Changes ASCII letters only, as the fallback lookup in GetResponseHeader does; the two must agree
// or stored names are no longer found.
void UpperCase(core::string& text)
{
    char* data = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        if (data[i] >= 'a' && data[i] <= 'z')
            data[i] = static_cast<char>(data[i] - 'a' + 'A');
}

// The code of a status line's text: its second space-separated piece, when there is one.
bool StatusCode(const char* line, size_t length, uint32_t& code)
{
    // For "HTTP/1.1 404 Not Found" the first piece is skipped, the second starts at "404", and
    // strtoul stops at the next space, giving 404. Without a second piece, code keeps its value.
    size_t i = 0;
    int piece = 0;
    while (i < length)
    {
        while (i < length && line[i] == ' ')
            ++i;
        if (i >= length)
            break;
        if (++piece == 2)
        {
            // The line is a slice of a longer text, so it is copied to get the terminator strtoul
            // needs.
            code = static_cast<uint32_t>(std::strtoul(core::string(line + i, length - i).c_str(), nullptr, 10));
            return true;
        }
        while (i < length && line[i] != ' ')
            ++i;
    }
    return false;
}
} // namespace

void RestDownloader::Finish(bool error)
{
    // Both flags are set before the listener runs, so it can already ask for the outcome.
    m_Done = true;
    m_Error = error;
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloaderDone(this);
}

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_File.IsOpen())
        m_File.Close();
    m_Writing = false;
}

bool RestFileDownloader::Open(const core::string& path)
{
    if (m_Prepared)
        CloseFile();
    m_Prepared = false;
    m_WriteFailed = false;
    m_Total = 0;
    m_Path = path;
    const size_t slash = path.rfind('/');
    // A bare name or a file directly under the root has no folder to create.
    if (slash != core::string::npos && slash > 0 && !CreateDirectoryRecursive(core::string(path.c_str(), slash, kMemCloudService)))
        return false;
    if (!IsFileCreated(path) && !CreateFileIfMissing(path))
        return false;
    m_Prepared = true;
    return true;
}

size_t RestFileDownloader::OnReceiveData(const void* data, size_t length)
{
    // A failed open is remembered, so later pieces are refused without another try until Open
    // clears the flag.
    if (m_WriteFailed)
        return 0;
    if (!m_Writing)
    {
        SetFileFlags(m_Path, 10, 10);
        if (!m_File.Open(m_Path, kFileWrite))
        {
            m_WriteFailed = true;
            return 0;
        }
        m_Writing = true;
    }
    if (length == 0 || !m_File.Write(data, length))
        return 0;
    m_Total += length;
    return length;
}

void RestFileDownloader::OnSuccess()
{
    // The file is closed before the base class notifies the listener, which may want to use it.
    if (m_Prepared)
        CloseFile();
    RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure()
{
    if (m_Prepared)
        CloseFile();
    RestDownloader::OnFailure();
}

WWWRestClient::~WWWRestClient()
{
    ReleaseRequest();
}

void WWWRestClient::ReleaseRequest()
{
    // The exchange leaves null behind, so a request's reference is given up only once.
    if (WWW* request = m_Request.exchange(nullptr))
        request->Release();
}

void WWWRestClient::Reset()
{
    m_ResponseCode = 0;
    m_Result = 0;
    m_ResponseHeaders.clear();
    ReleaseRequest();
    if (m_Downloader != nullptr)
        m_Downloader->Reset();
}

bool WWWRestClient::StartRequest()
{
    Reset();
    // A length of -1 stands for no body, as distinct from a body of zero bytes.
    const int32_t length = m_PostData != nullptr ? static_cast<int32_t>(m_PostLength) : -1;
    WWW* request = CreateWWW(m_Url, m_PostData, length, m_RequestHeaders);
    m_Request.store(request);
    return request != nullptr;
}

bool WWWRestClient::IsDone()
{
    WWW* request = m_Request.load();
    return request != nullptr && request->IsDone();
}

void WWWRestClient::ParseResponse(const core::string& headerText, const core::string& errorText)
{
    m_ResponseHeaders.clear();
    m_ResponseCode = 0;
    bool headerSinceStatus = false;
    const char* text = headerText.c_str();
    const char* end = text + headerText.size();
    while (text < end)
    {
        const char* feed = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
        const char* lineEnd = feed != nullptr ? feed : end;
        size_t length = static_cast<size_t>(lineEnd - text);
        // The legacy request writes its header text in "\r\n" lines.
        if (length > 0 && text[length - 1] == '\r')
            --length;
        const char* line = text;
        text = feed != nullptr ? feed + 1 : end;
        if (length == 0)
            continue;
        // An interim "100 Continue" followed directly by "201 Created" ends as 201, since blank
        // lines don't count as headers.
        if (!headerSinceStatus && length >= 4 && std::memcmp(line, "HTTP", 4) == 0)
        {
            StatusCode(line, length, m_ResponseCode);
            continue;
        }
        const char* separator = nullptr;
        // Stopping one short keeps line[i + 1] inside the line. "Empty: " gives an empty value,
        // while "Empty:" without the space is dropped.
        for (size_t i = 0; i + 1 < length; ++i)
            if (line[i] == ':' && line[i + 1] == ' ')
            {
                separator = line + i;
                break;
            }
        if (separator == nullptr)
            continue;
        core::string name(line, static_cast<size_t>(separator - line), kMemCloudService);
        UpperCase(name);
        const char* value = separator + 2;
        const size_t valueLength = length - static_cast<size_t>(value - line);
        // A repeated name replaces the earlier value.
        m_ResponseHeaders[name] = core::string(value, valueLength, kMemCloudService);
        // The legacy request carries its status line as the header "Status: HTTP/1.1 <code> ...".
        if (name == "STATUS" && valueLength >= 4 && std::memcmp(value, "HTTP", 4) == 0)
            StatusCode(value, valueLength, m_ResponseCode);
        else
            headerSinceStatus = true;
    }
    if (!errorText.empty())
    {
        // A transport error usually starts with the status; the legacy request's text of an
        // HTTP error is only the reason phrase, and then the status read above stands.
        const uint32_t leading = static_cast<uint32_t>(std::strtoul(errorText.c_str(), nullptr, 10));
        // "404 Not Found" gives 404; "bad request" leaves a parsed 400 alone; "connection reset"
        // after a 200 gives 0.
        if (leading != 0 || m_ResponseCode == 0)
            m_ResponseCode = leading;
        else if (m_ResponseCode >= 200 && m_ResponseCode <= 204)
            m_ResponseCode = 0; // an error is never a success
    }
    else if (m_ResponseCode == 0)
        m_ResponseCode = 200;
    // Codes outside 200 to 204 count as failure, 304 included.
    m_Result = m_ResponseCode >= 200 && m_ResponseCode <= 204 ? 1 : 2;
}

void WWWRestClient::ParseOnce()
{
    WWW* request = m_Request.load();
    // A nonzero m_Result means already parsed, so the code and headers stay readable after the
    // request is released.
    if (request == nullptr || m_Result != 0 || !request->IsDone())
        return;
    ParseResponse(request->GetResponseHeaders(), request->GetError());
}

uint32_t WWWRestClient::GetResponseCode()
{
    ParseOnce();
    return m_ResponseCode;
}

const WWWRestHeaderMap& WWWRestClient::ResponseHeaders()
{
    ParseOnce();
    return m_ResponseHeaders;
}

void WWWRestClient::Poll()
{
    WWW* request = m_Request.load();
    if (m_Downloader == nullptr || request == nullptr)
        return;
    // An error text can come before the request is done (the transport reports it, then
    // finishes): the outcome is read only once it is done, else a refused post would be taken
    // for a failure without a status and retried.
    if (!request->IsDone())
        return;
    ParseOnce();
    RestDownloader* downloader = m_Downloader;
    if (m_Result == 1)
    {
        // The body is taken while the request is still held. The release comes before the
        // callback, so a request started from within it is not the one released.
        downloader->OnReceiveData(request->GetData(), request->GetSize());
        ReleaseRequest();
        downloader->OnSuccess();
    }
    else
    {
        ReleaseRequest();
        downloader->OnFailure();
    }
}

bool WebFileDownloader::Open(const core::string& path)
{
    name = path;
    return RestFileDownloader::Open(path);
}

bool WebFileDownloader::Start()
{
    if (!body.empty())
        m_Client.SetPostData(body.c_str(), body.size());
    // Get and Post start the request the same way; the post data alone decides whether a body goes
    // out.
    return m_Client.Get();
}

void WebFileDownloader::CheckETag()
{
    // Only an exact match with the sent If-None-Match clears this; a missing ETag on either side
    // leaves the content modified.
    m_Modified = true;
    if (const core::string* etag = m_Client.GetResponseHeader(core::string("ETag")))
    {
        m_ETag = *etag;
        if (const core::string* sent = m_Client.GetRequestHeader(core::string("If-None-Match")))
            m_Modified = !(*sent == *etag);
    }
}
} // namespace CloudWebService
} // namespace OrvexEngine
