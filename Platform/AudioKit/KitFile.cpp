// Windows of plain files, of files reached through the file hooks, and of memory.
#include "Platform/AudioKit/AudioKitInternal.h"

#include <cstdio>

namespace akit
{
// Reads a window of bytes through one interface, whether they come from a FILE, from user
// callbacks or from a counted memory block. Positions are relative to the window: Read adds
// m_Base, and moves the underlying handle only when it does not already stand there. OpenWindow
// opens a narrower window on the same source with a handle or reference of its own, so parent and
// child keep separate positions. SharedBytes is the block behind memory windows; it goes away with
// its last reference.
SharedBytes* SharedBytes::Copy(const void* data, size_t size)
{
    SharedBytes* shared = New<SharedBytes>();
    if (shared == nullptr)
        return nullptr;
    shared->bytes = static_cast<unsigned char*>(Alloc(size ? size : 1, FMOD_MEMORY_STREAM_FILE));
    if (shared->bytes == nullptr)
    {
        Delete(shared);
        return nullptr;
    }
    if (size)
        std::memcpy(shared->bytes, data, size);
    shared->size = size;
    shared->owned = true;
    return shared;
}

// Takes the pointer without copying, so the caller's memory must stay valid until the last
// reference is gone.
SharedBytes* SharedBytes::Wrap(const void* data, size_t size)
{
    SharedBytes* shared = New<SharedBytes>();
    if (shared == nullptr)
        return nullptr;
    shared->bytes = static_cast<unsigned char*>(const_cast<void*>(data));
    shared->size = size;
    return shared;
}

void SharedBytes::Release()
{
    // fetch_sub returns the count before the drop, so 1 means this was the last holder. The
    // acquire-release order makes the other holders' work on the block visible before it is freed.
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Wrapped memory belongs to the caller; only a block made by Copy goes back through Free,
        // with the type it was allocated under.
        if (owned)
            Free(bytes, FMOD_MEMORY_STREAM_FILE);
        Delete(this);
    }
}

KitFile::~KitFile()
{
    // The kind decides who closes the handle. The close hook gets m_HookUserData, the value as the
    // open hook left it, not the one first passed in.
    if (m_Kind == kPlain && m_Handle)
        std::fclose(static_cast<FILE*>(m_Handle));
    else if (m_Kind == kHooks && m_Hooks.close)
        m_Hooks.close(m_Handle, m_HookUserData);
    if (m_Bytes)
        m_Bytes->Release();
}

namespace
{
// Length 0 means "to the end". With total 1000 and offset 900, lengths 0 and 500 both give 100,
// length 40 gives 40, and offset 1000 gives 0. Comparing length with what is left avoids computing
// offset + length, which could overflow.
uint64_t ClampWindow(uint64_t total, uint64_t offset, uint64_t length)
{
    if (offset >= total)
        return 0;
    uint64_t left = total - offset;
    return length == 0 || length > left ? left : length;
}

void StoreName(Vector<char>& out, const char* name)
{
    out.clear();
    if (name)
        out.assign(name, name + std::strlen(name));
    // The terminator is added even for a null name, so data() is always a readable C string.
    out.push_back('\0');
}
} // namespace

FMOD_RESULT KitFile::OpenPlain(const char* path, uint64_t offset, uint64_t length, KitFile** out)
{
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (f == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    if (std::fseek(f, 0, SEEK_END) != 0)
    {
        std::fclose(f);
        return FMOD_ERR_FILE_BAD;
    }
    // The stream stands at its end here, so its position is the file size; ftell reports failure
    // as a negative value.
    long total = std::ftell(f);
    if (total < 0)
    {
        std::fclose(f);
        return FMOD_ERR_FILE_BAD;
    }
    KitFile* file = New<KitFile>();
    if (file == nullptr)
    {
        std::fclose(f);
        return FMOD_ERR_MEMORY;
    }
    file->m_Kind = kPlain;
    file->m_Handle = f;
    StoreName(file->m_Name, path);
    file->m_Base = offset;
    file->m_Length = ClampWindow(static_cast<uint64_t>(total), offset, length);
    *out = file;
    return FMOD_OK;
}

FMOD_RESULT KitFile::OpenHooks(const FileHooks& hooks, const char* name, bool nameIsText, void* userData, uint64_t offset, uint64_t length,
                               KitFile** out)
{
    unsigned int size = 0;
    void* handle = nullptr;
    // The open hook may replace this value. The original stays in userData, because OpenWindow
    // must hand the hook what the first open received.
    void* hookUserData = userData;
    FMOD_RESULT result = hooks.open(name, &size, &handle, &hookUserData);
    if (result != FMOD_OK)
        return result;
    KitFile* file = New<KitFile>();
    if (file == nullptr)
    {
        // No KitFile exists yet to close the handle in its destructor, so it is closed here.
        if (hooks.close)
            hooks.close(handle, hookUserData);
        return FMOD_ERR_MEMORY;
    }
    file->m_Kind = kHooks;
    file->m_Hooks = hooks;
    file->m_Handle = handle;
    file->m_HookUserData = hookUserData;
    file->m_OpenUserData = userData;
    file->m_HandlePosition = 0; // an opened file stands at its start
    // A path is copied: a window opened later (on the loader thread, after createSound has
    // returned) must not read the caller's string. The creation record's callbacks may be
    // handed an object for a name: that pointer is kept as it is.
    file->m_NameIsText = nameIsText;
    if (nameIsText)
    {
        StoreName(file->m_Name, name);
        file->m_Hooks.name = file->m_Name.data();
    }
    else
        file->m_Hooks.name = const_cast<char*>(name);
    file->m_Base = offset;
    file->m_Length = ClampWindow(size, offset, length);
    *out = file;
    return FMOD_OK;
}

FMOD_RESULT KitFile::OpenMemory(SharedBytes* bytes, uint64_t offset, uint64_t length, KitFile** out)
{
    KitFile* file = New<KitFile>();
    if (file == nullptr)
        return FMOD_ERR_MEMORY;
    // Taken only once the window exists, so a failed allocation leaves the count unchanged. The
    // caller keeps its own reference.
    bytes->AddRef();
    file->m_Kind = kMemory;
    file->m_Bytes = bytes;
    file->m_Base = offset;
    file->m_Length = ClampWindow(bytes->size, offset, length);
    *out = file;
    return FMOD_OK;
}

FMOD_RESULT KitFile::OpenWindow(uint64_t offset, uint64_t length, KitFile** out) const
{
    // For a window at base 1000 of length 500, offset 100 with length 0 gives start 1100 and size
    // 400. An offset past the end gives start 1500 and size 0.
    uint64_t start = m_Base + (offset > m_Length ? m_Length : offset);
    uint64_t size = ClampWindow(m_Length, offset, length);
    FMOD_RESULT result = FMOD_OK;
    KitFile* file = nullptr;
    switch (m_Kind)
    {
    case kPlain: result = OpenPlain(m_Name.data(), start, 0, &file); break;
    case kHooks:
        result = OpenHooks(m_Hooks, static_cast<const char*>(m_Hooks.name), m_NameIsText, m_OpenUserData, start, 0, &file);
        break;
    case kMemory: result = OpenMemory(m_Bytes, start, 0, &file); break;
    }
    if (result != FMOD_OK)
        return result;
    // The source was opened with length 0, which runs to its very end, and is cut to size here.
    // Passing size itself would go wrong at 0, since that would ask for all the rest.
    if (file->m_Length > size)
        file->m_Length = size;
    *out = file;
    return FMOD_OK;
}

size_t KitFile::Read(void* destination, size_t bytes)
{
    m_Error = FMOD_OK;
    if (m_Position >= m_Length)
    {
        m_Error = FMOD_ERR_FILE_EOF;
        return 0;
    }
    // A request that crosses the window's end is shortened and is no error in itself; the next
    // read, starting at the end, reports end of file.
    if (bytes > m_Length - m_Position)
        bytes = static_cast<size_t>(m_Length - m_Position);
    size_t got = 0;
    uint64_t where = m_Base + m_Position;
    switch (m_Kind)
    {
    case kMemory:
        std::memcpy(destination, m_Bytes->bytes + where, bytes);
        got = bytes;
        break;
    case kPlain:
    {
        FILE* f = static_cast<FILE*>(m_Handle);
        // Sequential reads skip the seek. After a failed one the stored position becomes ~0, which
        // matches no real place, so the next read seeks again.
        if (m_HandlePosition != where && std::fseek(f, static_cast<long>(where), SEEK_SET) != 0)
        {
            m_Error = FMOD_ERR_FILE_COULDNOTSEEK;
            m_HandlePosition = ~0ull;
            return 0;
        }
        got = std::fread(destination, 1, bytes, f);
        m_HandlePosition = where + got;
        if (got < bytes)
            m_Error = std::ferror(f) ? FMOD_ERR_FILE_BAD : FMOD_ERR_FILE_EOF;
        break;
    }
    case kHooks:
    {
        if (m_HandlePosition != where)
        {
            FMOD_RESULT seek = m_Hooks.seek ? m_Hooks.seek(m_Handle, static_cast<unsigned int>(where), m_HookUserData)
                                            : FMOD_ERR_FILE_COULDNOTSEEK;
            if (seek != FMOD_OK)
            {
                m_Error = seek;
                m_HandlePosition = ~0ull;
                return 0;
            }
        }
        unsigned char* out = static_cast<unsigned char*>(destination);
        // A hook may deliver less than asked, so it is called until the request is met, it fails
        // or it returns nothing. Bytes that arrive along with an error still count.
        while (got < bytes)
        {
            unsigned int asked = static_cast<unsigned int>(bytes - got > 0x40000000 ? 0x40000000 : bytes - got);
            unsigned int read = 0;
            FMOD_RESULT result = m_Hooks.read(m_Handle, out + got, asked, &read, m_HookUserData);
            if (read > asked)
                read = asked; // a callback that claims more than it was asked for is not believed
            got += read;
            if (result != FMOD_OK || read == 0)
            {
                m_Error = result == FMOD_OK ? FMOD_ERR_FILE_EOF : result;
                break;
            }
        }
        m_HandlePosition = where + got;
        break;
    }
    }
    m_Position += got;
    return got;
}

// Only the window position changes; the handle follows at the next Read. The end itself is a valid
// position.
bool KitFile::Seek(uint64_t position)
{
    if (position > m_Length)
        return false;
    m_Position = position;
    return true;
}

// Reads from the window's start, wherever the position was. A window larger than cap leaves out
// untouched, while a short read returns false with the bytes that did arrive kept in out.
bool KitFile::ReadAll(Vector<unsigned char>& out, size_t cap)
{
    uint64_t size = m_Length;
    if (size > cap)
        return false;
    out.resize(static_cast<size_t>(size));
    Seek(0);
    size_t got = size ? Read(out.data(), static_cast<size_t>(size)) : 0;
    out.resize(got);
    return got == size;
}
} // namespace akit
