// Upload handlers: where a web request takes its body from. UploadHandler is the
// reference-counted base (rewind, read, remaining, progress, the content type the request
// sends when the caller set none); UploadHandlerRaw holds a copy of a byte block. Read by the
// transport on the request's thread; counts change only by atomic add.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/WebRequest/HandlerScriptReference.h"
#include "Runtime/WebRequest/WebRequestMemory.h"

#include <atomic>
#include <cstdint>

class UploadHandler : public WebRequestAllocated
{
public:
    // What Read answers when there is nothing it can read from.
    static constexpr uint64_t kReadError = 0xFFFFFFFFu;

    UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    void SetScriptObject(void* scriptObject);
    // The script object held (see SetScriptObject), null when none is or it is gone.
    void* GetScriptObject() const { return m_ScriptObject.GetTarget(); }
    bool HasScriptObject() const { return m_ScriptObject.HasTarget(); }

    virtual void ScriptObjectReleased(void* scriptObject) { (void)scriptObject; }
    virtual void ScriptObjectAssigned(void* scriptObject) { (void)scriptObject; }
    virtual void Rewind() = 0;
    // Up to elementSize x count bytes from the read position; 0 at the end; kReadError without data.
    virtual uint64_t Read(void* destination, uint64_t elementSize, uint64_t count) = 0;
    virtual uint64_t GetRemaining() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual float GetProgress() const = 0;
    virtual void OnBytesSent(int64_t totalBytesWritten) { (void)totalBytesWritten; }

    const core::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const core::string& type) { m_ContentType = type; }

protected:
    virtual ~UploadHandler();

private:
    std::atomic<int32_t> m_RefCount{ 1 };
    HandlerScriptReference m_ScriptObject;
    core::string m_ContentType;
};

class UploadHandlerRaw : public UploadHandler
{
public:
    // A copy of the bytes when there are any (16-byte aligned, web-request label).
    UploadHandlerRaw(const void* data, uint64_t length);

    void Rewind() override { m_Position.store(0, std::memory_order_release); }
    uint64_t Read(void* destination, uint64_t elementSize, uint64_t count) override;
    uint64_t GetRemaining() const override;
    const uint8_t* GetData() const override { return m_Data; }
    uint64_t GetPosition() const override { return m_Position.load(std::memory_order_acquire); }
    uint64_t GetLength() const { return m_Length; }
    float GetProgress() const override;

protected:
    ~UploadHandlerRaw() override;

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Length = 0;
    std::atomic<uint64_t> m_Position{ 0 };
};
