// The cloud services' REST layer: IRestClient (the contract the dispatcher and downloaders
// use), RestClient (URL, downloader and request headers), WWWRestClient (each request a legacy
// request object, polled on the main thread), and the downloaders that take a request's
// outcome: RestDownloader (success or failure only), RestFileDownloader (the body into a file)
// and WebFileDownloader (a file download with its own client and ETag bookkeeping).
// Requests may be started on the handler's worker; polling and callbacks run on the main thread.
#pragma once

#include "Runtime/CloudServices/CloudServiceCommon.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/FileUtilities.h"

#include <atomic>
#include <cstdint>
#include <map>

class WWW;

namespace OrvexEngine
{
namespace CloudWebService
{
typedef std::map<core::string, core::string> WWWRestHeaderMap;

class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnRestDownloaderDone(RestDownloader* downloader) = 0;
    virtual ~IRestDownloaderListener() {}
};

class RestDownloader : public CloudServiceAllocated
{
public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    virtual ~RestDownloader() {}
    // The bytes taken (the plain downloader discards them all).
    virtual size_t OnReceiveData(const void* data, size_t length) { (void)data; return length; }
    virtual void SetUserValue(void* value) { (void)value; }
    virtual void OnSuccess() { Finish(false); }
    virtual void OnFailure() { Finish(true); }
    virtual bool IsDone() const { return m_Done; }
    virtual bool HasError() const { return m_Error; }
    virtual void Reset() { m_Done = m_Error = false; }
    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

protected:
    void Finish(bool error);

    bool m_Done = false;
    bool m_Error = false;
    IRestDownloaderListener* m_Listener;
};

class RestFileDownloader : public RestDownloader
{
public:
    explicit RestFileDownloader(IRestDownloaderListener* listener = nullptr) : RestDownloader(listener) {}
    ~RestFileDownloader() override;
    // Creates the path's folder and the file; false when either fails.
    virtual bool Open(const core::string& path);
    size_t OnReceiveData(const void* data, size_t length) override;
    void SetUserValue(void* value) override { m_UserValue = value; }
    void OnSuccess() override;
    void OnFailure() override;
    uint64_t BytesWritten() const { return m_Total; }
    const core::string& GetPath() const { return m_Path; }

private:
    void CloseFile();

    bool m_Prepared = false;
    bool m_Writing = false;
    bool m_WriteFailed = false;
    core::string m_Path{ kMemCloudService };
    File m_File;
    uint64_t m_Total = 0;
    void* m_UserValue = nullptr;
};

class IRestClient : public CloudServiceAllocated
{
public:
    virtual void SetUrl(const core::string& url) = 0;
    // The bytes are read when the request starts, not copied here.
    virtual void SetPostData(const void* data, size_t length) = 0;
    virtual void Reset() = 0;
    virtual bool Get() = 0;
    virtual bool Post() = 0;
    virtual bool IsDone() = 0;
    virtual void Abort() = 0;
    virtual bool NeedsPolling() const { return false; }
    virtual void Poll() {}
    virtual uint32_t GetResponseCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const core::string& name, const core::string& value) = 0;
    virtual const core::string* GetRequestHeader(const core::string& name) = 0;
    // As given, then upper-cased (the parser stores names upper-cased).
    virtual const core::string* GetResponseHeader(const core::string& name) = 0;
    virtual ~IRestClient() {}
    virtual WWWRestHeaderMap& RequestHeaders() = 0;
    virtual const WWWRestHeaderMap& ResponseHeaders() = 0;
};

template<class HeaderMap> class RestClient : public IRestClient
{
public:
    void SetUrl(const core::string& url) override { m_Url = url; }
    void SetPostData(const void* data, size_t length) override
    {
        m_PostData = data;
        m_PostLength = length;
    }
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    void SetRequestHeader(const core::string& name, const core::string& value) override { RequestHeaders()[name] = value; }
    const core::string* GetRequestHeader(const core::string& name) override
    {
        const HeaderMap& headers = RequestHeaders();
        const auto found = headers.find(name);
        return found != headers.end() ? &found->second : nullptr;
    }
    const core::string* GetResponseHeader(const core::string& name) override
    {
        const HeaderMap& headers = ResponseHeaders();
        auto found = headers.find(name);
        if (found != headers.end())
            return &found->second;
        core::string upper(name);
        for (size_t i = 0; i < upper.size(); ++i)
            if (upper[i] >= 'a' && upper[i] <= 'z')
                upper.data()[i] = static_cast<char>(upper[i] - 'a' + 'A');
        found = headers.find(upper);
        return found != headers.end() ? &found->second : nullptr;
    }
    const core::string& GetUrl() const { return m_Url; }

protected:
    core::string m_Url{ kMemCloudService };
    const void* m_PostData = nullptr;
    size_t m_PostLength = 0;
    RestDownloader* m_Downloader = nullptr;
};

class WWWRestClient : public RestClient<WWWRestHeaderMap>
{
public:
    WWWRestClient() = default;
    ~WWWRestClient() override;
    WWWRestClient(const WWWRestClient&) = delete;
    WWWRestClient& operator=(const WWWRestClient&) = delete;

    void Reset() override;
    bool Get() override { return StartRequest(); }
    bool Post() override { return StartRequest(); }
    bool IsDone() override;
    void Abort() override {}
    bool NeedsPolling() const override { return true; }
    void Poll() override;
    uint32_t GetResponseCode() override;
    WWWRestHeaderMap& RequestHeaders() override { return m_RequestHeaders; }
    const WWWRestHeaderMap& ResponseHeaders() override;

    // The response of a finished request, parsed from its header text and error text (the
    // request itself or a test gives them).
    void ParseResponse(const core::string& headerText, const core::string& errorText);
    // Takes a started request (its reference) as the running one, as Get and Post do with the
    // request they create; for tests that stand in for the transport.
    void AdoptRequestForTests(WWW* request)
    {
        Reset();
        m_Request.store(request);
    }

private:
    bool StartRequest();
    void ParseOnce();
    void ReleaseRequest();

    // Started on the handler's worker, polled on the main thread.
    std::atomic<WWW*> m_Request{ nullptr };
    uint32_t m_ResponseCode = 0;
    uint32_t m_Result = 0; // 0 not parsed, 1 success, 2 failure
    WWWRestHeaderMap m_RequestHeaders;
    WWWRestHeaderMap m_ResponseHeaders;
};

// A file download: its own client whose downloader it is, the ETag it received, whether the
// content changed, the file's name and the body to post.
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader() { m_Client.SetDownloader(this); }
    bool Open(const core::string& path) override;
    // Runs the request: the body, when there is one, is posted.
    bool Start();
    // After the request is done: keeps the ETag and decides "modified".
    void CheckETag();

    WWWRestClient& Client() { return m_Client; }
    const core::string& GetETag() const { return m_ETag; }
    bool IsModified() const { return m_Modified; }
    core::string name{ kMemCloudService };
    core::string body{ kMemCloudService };

private:
    WWWRestClient m_Client;
    core::string m_ETag{ kMemCloudService };
    bool m_Modified = false;
};
} // namespace CloudWebService
} // namespace OrvexEngine
