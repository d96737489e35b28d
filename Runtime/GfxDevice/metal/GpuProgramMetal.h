// GPU programs of the Metal back end: programs made from shader blobs (source text compiled
// at run time into a library, one entry point per program), the library compilation with its
// error report, and the Metal vertex declarations with their cache. Made and destroyed on the
// executing thread; a program is read-only once created.
#pragma once

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <cstdint>
#include <cstring>
#include <string>

class GpuProgramMetal : public GpuProgram
{
public:
    GpuProgramMetal();
    ~GpuProgramMetal() override;
    bool CreateFromShaderLabSource(mtl::Device* device, int programType, const char* entryName, const char* source, size_t length);
    bool SetEntryPoint(mtl::Library* library, const char* name);

    mtl::Function* GetFunction() const { return m_Function; }
    int GetStage() const { return m_Stage; }
    const std::string& GetLabel() const { return m_Label; }
    void SetLabel(const char* label) { m_Label = label != nullptr ? label : ""; }
    // The vertex attribute each vertex channel feeds (-1: the program does not read it).
    int InputSlot(int channel) const { return channel >= 0 && channel < 8 ? m_Bindings[channel] : -1; }
    void SetInputSlot(int channel, int slot)
    {
        if (channel >= 0 && channel < 8)
            m_Bindings[channel] = slot;
    }
    bool Failed() const { return m_Failed; }
    // The two 16-byte values the program took from its creation's output (index 0 or 1).
    const uint8_t* GetCreationValue(int index) const { return m_CreationValues[index & 1]; }
    void SetCreationValues(const uint8_t (&values)[32]) { std::memcpy(m_CreationValues, values, sizeof(m_CreationValues)); }

private:
    uint8_t m_CreationValues[2][16] = {};
    std::string m_Label;
    mtl::Function* m_Function = nullptr; // retained
    int m_Stage = 2;                     // 1 vertex, 2 fragment
    bool m_Failed = false;
};

// A program from a blob {32-bit source offset, NUL-terminated entry name at byte 4, ...,
// source text from the offset to the end}; a source offset outside the blob gives a program
// without a function.
GpuProgramMetal* CreateMetalGpuProgram(mtl::Device* device, int programType, const uint8_t* blob, size_t size);
// Compiles source text; logs the error and the source when compilation reports one. Returns
// the library (+1) whenever one was made.
mtl::Library* CompileMetalLibrary(mtl::Device* device, const char* source, size_t length, bool fastMath);

class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexLayoutKey& key) : m_Key(key) {}
    const ChannelInfo& Channel(int n) const { return m_Key.channels[n]; }

private:
    VertexLayoutKey m_Key;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { Clear(); }
    VertexDeclaration* CreateVertexDeclaration(const VertexLayoutKey& key) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
