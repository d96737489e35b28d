// Download handlers: where a web request puts the response body. DownloadHandler is the
// reference-counted base the transport calls (content length, chunks, end, abort);
// DownloadHandlerBuffer keeps the body in memory, DownloadHandlerAudioClip too, with the URL and
// audio type of the clip it stands for. The transport writes from its connection's thread and
// the request completes from a worker or the main thread; script accessors read once the
// request is done. Counts change only by atomic add.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/WebRequest/HandlerScriptReference.h"
#include "Runtime/WebRequest/WebRequestMemory.h"

#include <atomic>
#include <cstdint>

class DownloadHandler : public WebRequestAllocated
{
public:
    DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys the handler.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Releases a held script handle (ScriptObjectReleased first), then takes one on the
    // object when it is not null (ScriptObjectAssigned after).
    void SetScriptObject(void* scriptObject);
    // The script object held (see SetScriptObject), null when none is or it is gone.
    void* GetScriptObject() const { return m_ScriptObject.GetTarget(); }
    bool HasScriptObject() const { return m_ScriptObject.HasTarget(); }

    virtual void ScriptObjectReleased(void* scriptObject) { (void)scriptObject; }
    virtual void ScriptObjectAssigned(void* scriptObject) { (void)scriptObject; }
    // Returns the bytes consumed.
    virtual uint32_t ReceiveData(const void* bytes, uint32_t length) = 0;
    virtual void ReceiveContentLength(uint64_t length) = 0;
    virtual void OnReceiveEnd() {}
    virtual void CompleteContent() = 0;
    virtual bool CompletesOnMainThread() const { return false; }
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetContentLength() const = 0;
    virtual uint64_t GetDataSize() const = 0;
    virtual float GetProgress() const = 0;
    // 1: nothing to transfer; 2 and above: the request fails with that code.
    virtual int32_t Prepare() { return 0; }
    virtual void OnAbort() {}
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    virtual int32_t GetErrorCode() const { return 0; }
    virtual bool IsBusy() const { return false; }

    void SetResponseReceived() { m_ResponseReceived.store(true, std::memory_order_release); }
    bool HasResponseReceived() const { return m_ResponseReceived.load(std::memory_order_acquire); }
    uint64_t GetBytesReceived() const { return m_BytesReceived.load(std::memory_order_acquire); }

protected:
    virtual ~DownloadHandler();
    void SetDone() { m_Done.store(true, std::memory_order_release); }
    void AddBytesReceived(uint64_t count) { m_BytesReceived.fetch_add(count, std::memory_order_acq_rel); }

private:
    HandlerScriptReference m_ScriptObject;
    std::atomic<bool> m_ResponseReceived{ false };
    std::atomic<bool> m_Done{ false };
    std::atomic<int32_t> m_RefCount{ 1 };
    std::atomic<uint64_t> m_BytesReceived{ 0 };
};


// How far ahead of the received data an announced content length may reserve the buffer: a
// response that announces gigabytes gets memory only as its bytes arrive. Default 1 MiB.
void SetDownloadBufferReserveAhead(uint64_t bytes);
uint64_t GetDownloadBufferReserveAhead();

// The body in memory (web-request memory label).
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    DownloadHandlerBuffer();

    uint32_t ReceiveData(const void* bytes, uint32_t length) override;
    // Keeps the announced length (progress, GetContentLength) and reserves at most the
    // reserve-ahead setting beyond the data already held.
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override { SetDone(); }
    const uint8_t* GetData() const override { return m_Data.data(); }
    // The announced length; the buffer's capacity while none was announced.
    uint64_t GetContentLength() const override;
    uint64_t GetDataSize() const override { return m_Size.load(std::memory_order_acquire); }
    // 1 when done; else the data over GetContentLength, at most 1; 0 while that is 0.
    float GetProgress() const override;
    uint64_t GetCapacity() const { return m_Capacity.load(std::memory_order_acquire); }

protected:
    ~DownloadHandlerBuffer() override = default;

private:
    void Reserve(uint64_t capacity);

    dynamic_array<uint8_t> m_Data;
    std::atomic<uint64_t> m_Size{ 0 };
    std::atomic<uint64_t> m_Capacity{ 0 };
    std::atomic<uint64_t> m_Announced{ 0 };
};

// A buffer handler for an audio clip's bytes: the URL and the audio type as the script gave
// them. Turning the bytes into a clip is the audio module's.
class DownloadHandlerAudioClip : public DownloadHandlerBuffer
{
public:
    DownloadHandlerAudioClip(const core::string& url, int32_t audioType) : m_Url(url), m_AudioType(audioType) {}
    const core::string& GetUrl() const { return m_Url; }
    int32_t GetAudioType() const { return m_AudioType; }

protected:
    ~DownloadHandlerAudioClip() override = default;

private:
    core::string m_Url;
    int32_t m_AudioType;
};
