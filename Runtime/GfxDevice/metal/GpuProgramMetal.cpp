/*
 * Turns shader blobs into program objects that own a compiled Metal function, and gives the vertex
 * declaration cache its create and destroy steps. The blob's layout is checked first, then its
 * source is compiled into a library and the named entry point is looked up there. The library is
 * released after the lookup, so a program keeps only its function. A malformed blob yields a
 * program with no function and the failure flag unset, while a failed compile or lookup sets the
 * flag.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include "Runtime/Core/Logging.h"

#include <cstring>

GpuProgramMetal::GpuProgramMetal()
{
    m_ProgramKind = 2;
}

GpuProgramMetal::~GpuProgramMetal()
{
    mtl::SafeRelease(m_Function);
}

mtl::Library* CompileMetalLibrary(mtl::Device* device, const char* source, size_t length, bool fastMath)
{
    const mtl::ClassObject* optionsClass = mtl::ClassNamed("MTLCompileOptions");
    mtl::CompileOptions* options = optionsClass != nullptr ? static_cast<mtl::CompileOptions*>(optionsClass->New()) : nullptr;
    if (options != nullptr)
        options->fastMathEnabled = fastMath;
    // Copied by length, so the source needs no terminating NUL; a null source compiles as empty
    // text.
    const std::string text(source != nullptr ? source : "", source != nullptr ? length : 0);
    mtl::Error* error = nullptr;
    mtl::Library* library = device != nullptr ? device->NewLibraryWithSource(text, options, &error) : nullptr;
    mtl::SafeRelease(options);
    // An error object can accompany a usable library, for example for warnings, so it is logged
    // without changing the result.
    if (error != nullptr)
    {
        PrintToConsole("%s\n%s\n\n", error->localizedDescription.empty() ? "<unknown>" : error->localizedDescription.c_str(),
                       error->localizedFailureReason.c_str());
        PrintToConsole("%s", text.c_str());
    }
    return library;
}

bool GpuProgramMetal::SetEntryPoint(mtl::Library* library, const char* name)
{
    mtl::Function* function = library != nullptr && name != nullptr ? library->NewFunctionWithName(name) : nullptr;
    // The old function goes even when the lookup failed, so a failed call leaves the program
    // without one.
    mtl::SafeRelease(m_Function);
    m_Function = function;
    if (function == nullptr)
        PrintToConsole("Metal: Failed to get shader entry point '%s'\n", name != nullptr ? name : "");
    return function != nullptr;
}

bool GpuProgramMetal::CreateFromShaderLabSource(mtl::Device* device, int programType, const char* entryName, const char* source, size_t length)
{
    m_Stage = programType == kGpuProgramMetalVS ? 1 : 2;
    // The base's type word holds the stage too: the threaded client reads a program's stage there.
    m_ProgramKind = m_Stage;
    mtl::Library* library = CompileMetalLibrary(device, source, length, true);
    bool ok = library != nullptr && SetEntryPoint(library, entryName);
    mtl::SafeRelease(library);
    if (!ok)
    {
        m_Failed = true;
        m_NotSupported = 1;
    }
    return ok;
}

GpuProgramMetal* CreateMetalGpuProgram(mtl::Device* device, int programType, const uint8_t* blob, size_t size)
{
    GpuProgramMetal* program = new GpuProgramMetal();
    // Five bytes are the least that hold the offset and an empty name's NUL.
    if (blob == nullptr || size < 5)
        return program;
    uint32_t sourceOffset = 0;
    std::memcpy(&sourceOffset, blob, 4);
    if (sourceOffset < 4 || sourceOffset >= size)
        return program;
    // The entry name ends at its NUL, which must come before the source.
    const char* name = reinterpret_cast<const char*>(blob + 4);
    // With a source offset of 10, the six bytes 4 to 9 are searched. An offset of 4 leaves none,
    // so it is rejected here.
    if (std::memchr(name, 0, sourceOffset - 4) == nullptr)
        return program;
    program->CreateFromShaderLabSource(device, programType, name, reinterpret_cast<const char*>(blob + sourceOffset), size - sourceOffset);
    return program;
}

VertexDeclaration* VertexDeclarationCacheMetal::CreateVertexDeclaration(const VertexLayoutKey& key)
{
    return new VertexDeclarationMetal(key);
}

void VertexDeclarationCacheMetal::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    delete declaration;
}
