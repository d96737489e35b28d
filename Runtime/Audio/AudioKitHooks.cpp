/*
 * Each memory hook works out its label from the memory type alone, so the hooks agree on a block
 * only when they are given the same type. An open file is a FileAccessor built in its own
 * kMemAudio block: opening hands out its address as the handle, reading and seeking cast it back,
 * and closing destroys it.
 */
#include "Runtime/Audio/AudioKitHooks.h"

#include "Runtime/Core/FileSystem.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <new>

MemLabelIdentifier FMODMemoryLabel(FMOD_MEMORY_TYPE type)
{
    // The bits above the low 16 do not affect the choice. The cases match whole values, so a type
    // with two of the low bits set, such as 3, gets the default label.
    switch (type & 0xFFFFu)
    {
        case FMOD_MEMORY_STREAM_FILE:
        case FMOD_MEMORY_STREAM_DECODE:
            return kMemFMODStream;
        case FMOD_MEMORY_SAMPLEDATA:
            return kMemFMODSample;
        case FMOD_MEMORY_DSP_BUFFER:
            return kMemFMODExtraDSP;
        default:
            return kMemFMOD;
    }
}

void* FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type)
{
    return AllocateMemory(size, 16, FMODMemoryLabel(type), 0, __FILE__, __LINE__);
}

void* FMODMemoryRealloc(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type)
{
    return ReallocateMemory(pointer, size, 16, FMODMemoryLabel(type), 0, __FILE__, __LINE__);
}

void FMODMemoryFree(void* pointer, FMOD_MEMORY_TYPE type)
{
    FreeMemory(pointer, FMODMemoryLabel(type));
}

FMOD_RESULT FMODFileOpen(const char* name, unsigned int* fileSize, void** handle, void**)
{
    void* memory = AllocateMemory(sizeof(FileAccessor), 16, kMemAudio, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return FMOD_ERR_MEMORY;
    FileAccessor* accessor = new (memory) FileAccessor();
    core::string path;
    PersistentManager* persistent = GetPersistentManagerPtr();
    // A null name or an absent persistent manager ends like an unmapped name, as file not found.
    const bool mapped = name != nullptr && persistent != nullptr && persistent->GetRemappedPath(name, path);
    if (!mapped || !accessor->Open(path.c_str(), kFileRead))
    {
        // Placement new built the accessor, so it is destroyed by hand and its block freed under
        // the label it was allocated with.
        accessor->~FileAccessor();
        FreeMemory(memory, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    if (fileSize != nullptr)
        *fileSize = static_cast<unsigned int>(accessor->Size());
    if (handle != nullptr)
        *handle = accessor;
    return FMOD_OK;
}

FMOD_RESULT FMODFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_FILE_LOAD;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    // The result is kept because the accessor is gone before the return. A failed close frees it
    // too, so the handle is dead either way.
    const bool closed = accessor->Close();
    accessor->~FileAccessor();
    FreeMemory(accessor, kMemAudio);
    return closed ? FMOD_OK : FMOD_ERR_FILE_LOAD;
}

FMOD_RESULT FMODFileRead(void* handle, void* buffer, unsigned int bytes, unsigned int* bytesRead, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_FILEHANDLE;
    uint64_t count = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(bytes, buffer, &count))
        return FMOD_ERR_FILE_LOAD;
    if (bytesRead != nullptr)
        *bytesRead = static_cast<unsigned int>(count);
    // The count is stored before this test: asking for 4096 bytes with 1000 left reports 1000 and
    // end of file. A read that ends exactly at the end returns OK.
    return count < bytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT FMODFileSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INVALID_FILEHANDLE;
    return static_cast<FileAccessor*>(handle)->Seek(position, kFileOriginBegin) ? FMOD_OK : FMOD_ERR_FILE_LOAD;
}
