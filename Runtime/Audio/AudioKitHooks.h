// The hooks through which the audio kit allocates memory with the engine's allocator (labels 30
// to 33 by the kit's memory type, 16-byte aligned) and reads files through the engine's file
// layer. A file name is opened only when the persistent manager maps it into the data folders;
// any other name fails as a missing file does, so content cannot make the kit read arbitrary
// paths. The memory hooks run on any kit thread; each file handle on one kit thread at a time.
#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Memory/MemoryManager.h"

// The label of a kit memory type: low 16 bits 1 and 2 -> 31, 4 -> 32, 8 -> 33, anything else 30.
MemLabelIdentifier FMODMemoryLabel(FMOD_MEMORY_TYPE type);

void* FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type);
void* FMODMemoryRealloc(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type);
void FMODMemoryFree(void* pointer, FMOD_MEMORY_TYPE type);

FMOD_RESULT FMODFileOpen(const char* name, unsigned int* fileSize, void** handle, void** userData);
FMOD_RESULT FMODFileClose(void* handle, void* userData);
FMOD_RESULT FMODFileRead(void* handle, void* buffer, unsigned int bytes, unsigned int* bytesRead, void* userData);
FMOD_RESULT FMODFileSeek(void* handle, unsigned int position, void* userData);
