/*
 * Routes each file system call to a stack of handlers, trying the last pushed first. Calls with a
 * yes-or-no answer go down the stack until one handler says true, so false means that none agreed.
 * Attributes such as size, date and directory state come instead from a single owner, the topmost
 * handler in which the path exists. Enumerate is the exception that asks every handler and merges
 * the answers.
 */
#include "Runtime/VirtualFileSystem/HandlerChain.h"

// Asks each handler from the top; true as soon as one answers true.
#define HANDLERCHAIN_FIRST_SUCCESS(call)                      \
    for (size_t i = m_Handlers.size(); i-- > 0;)              \
        if (m_Handlers[i]->call)                              \
            return true;                                      \
    return false

// The basis of the attribute queries. Once the owner is found its answer is final: a path that is
// a file in the top handler is not reported as a directory because a lower one has a directory of
// that name.
FileSystemHandler* HandlerChain::Owner(const FileSystemEntry& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    return nullptr;
}

// The handler that succeeds takes over the entry, so later reads and writes bypass the chain,
// whose own versions of them just fail.
bool HandlerChain::Open(FileSystemEntry& entry, FileOpenMode mode, uint32_t behaviourFlags)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (m_Handlers[i]->Open(entry, mode, behaviourFlags))
            return true;
    // A handler that refused may have pointed the entry at itself; keep routing it here.
    entry.SetHandlers(this, this);
    return false;
}

uint64_t HandlerChain::Size(const FileSystemEntry& entry)
{
    FileSystemHandler* owner = Owner(entry);
    // A path that no handler has gives 0, the same answer as an empty file; Exists tells the two
    // apart.
    return owner != nullptr ? owner->Size(entry) : 0;
}

bool HandlerChain::HandlesPath(const char* path) { HANDLERCHAIN_FIRST_SUCCESS(HandlesPath(path)); }

// A result equal to the input means that the handler had nothing to add, so the next one is asked.
// A path that no handler changes comes back as it was. A null path is replaced before a handler
// sees it.
core::string HandlerChain::ToAbsolute(const char* path)
{
    const core::string input(path != nullptr ? path : "", kMemString);
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        core::string result = m_Handlers[i]->ToAbsolute(input.c_str());
        if (result != input)
            return result;
    }
    return input;
}

bool HandlerChain::IsAbsolute(const char* path) { HANDLERCHAIN_FIRST_SUCCESS(IsAbsolute(path)); }
bool HandlerChain::GetParentDirectory(const char* path, core::string& out) { HANDLERCHAIN_FIRST_SUCCESS(GetParentDirectory(path, out)); }

const char* HandlerChain::GetFileName(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
        if (const char* name = m_Handlers[i]->GetFileName(path))
            return name;
    return nullptr;
}

bool HandlerChain::IsDir(const FileSystemEntry& entry)
{
    FileSystemHandler* owner = Owner(entry);
    return owner != nullptr && owner->IsDir(entry);
}

bool HandlerChain::IsFlag4Set(const FileSystemEntry& entry)
{
    FileSystemHandler* owner = Owner(entry);
    return owner != nullptr && owner->IsFlag4Set(entry);
}

bool HandlerChain::IsSymLink(const FileSystemEntry& entry)
{
    FileSystemHandler* owner = Owner(entry);
    return owner != nullptr && owner->IsSymLink(entry);
}

DateTime HandlerChain::GetLastModified(const FileSystemEntry& entry)
{
    FileSystemHandler* owner = Owner(entry);
    return owner != nullptr ? owner->GetLastModified(entry) : DateTime();
}

// Here a false from an upper handler is not final, unlike in the owner-based queries: the lower
// ones are asked too.
bool HandlerChain::IsLocked(const FileSystemEntry& entry) { HANDLERCHAIN_FIRST_SUCCESS(IsLocked(entry)); }
bool HandlerChain::QueryOption(const FileSystemEntry& entry, uint32_t option) { HANDLERCHAIN_FIRST_SUCCESS(QueryOption(entry, option)); }
bool HandlerChain::SetFlags(const FileSystemEntry& entry, uint32_t mask, uint32_t value) { HANDLERCHAIN_FIRST_SUCCESS(SetFlags(entry, mask, value)); }
bool HandlerChain::CreateAsFile(const FileSystemEntry& entry) { HANDLERCHAIN_FIRST_SUCCESS(CreateAsFile(entry)); }
bool HandlerChain::CreateAsDir(const FileSystemEntry& entry) { HANDLERCHAIN_FIRST_SUCCESS(CreateAsDir(entry)); }
// Stops at the first handler that deletes. If two handlers hold the path, the copy in the other
// one stays, and Exists can still answer true afterwards.
bool HandlerChain::Delete(const FileSystemEntry& entry, bool recursive) { HANDLERCHAIN_FIRST_SUCCESS(Delete(entry, recursive)); }
bool HandlerChain::ResolveRealPath(const FileSystemEntry& entry, FileSystemEntry& out) { HANDLERCHAIN_FIRST_SUCCESS(ResolveRealPath(entry, out)); }
bool HandlerChain::Lock(FileSystemEntry& entry, int operation) { HANDLERCHAIN_FIRST_SUCCESS(Lock(entry, operation)); }
bool HandlerChain::Copy(const FileSystemEntry& from, const FileSystemEntry& to) { HANDLERCHAIN_FIRST_SUCCESS(Copy(from, to)); }
// One handler receives both entries, as in Copy; the chain never splits the work between two of
// them.
bool HandlerChain::Move(const FileSystemEntry& from, const FileSystemEntry& to) { HANDLERCHAIN_FIRST_SUCCESS(Move(from, to)); }

FilePathRecord HandlerChain::QueryPathRecord(const FileSystemEntry& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        // A record whose three fields are all zero counts as no answer, so the search goes on; one
        // non-zero field is enough to stop it.
        const FilePathRecord record = m_Handlers[i]->QueryPathRecord(entry);
        if (record.first != 0 || record.second != 0 || record.third != 0)
            return record;
    }
    return FilePathRecord();
}

bool HandlerChain::ExistsForMode(const FileSystemEntry& entry, uint32_t flag) { HANDLERCHAIN_FIRST_SUCCESS(ExistsForMode(entry, flag)); }

bool HandlerChain::Enumerate(const FileSystemEntry& entry, dynamic_array<FileEntryInfo>& out, bool recursive, void* context, uint32_t filter)
{
    bool any = false;
    // The call stands left of the || so that it runs even when an upper handler has already
    // succeeded; the other way round, the lower handlers would be skipped. A name held by two
    // handlers is appended by both.
    for (size_t i = m_Handlers.size(); i-- > 0;)
        any = m_Handlers[i]->Enumerate(entry, out, recursive, context, filter) || any;
    return any;
}

bool HandlerChain::Exists(const FileSystemEntry& entry) { HANDLERCHAIN_FIRST_SUCCESS(Exists(entry)); }

// Asks no handler: it records the error on the entry and refuses.
bool HandlerChain::ReservedOperation(const FileSystemEntry& entry)
{
    entry.SetLastError(kFileSystemNotSupported);
    return false;
}

#undef HANDLERCHAIN_FIRST_SUCCESS
