// CGProgram: the asset of a shader program source file kept as text. Nothing in the shader
// runtime reads it, but serialized files may hold one, so it is registered, made by class ID,
// loaded and destroyed like any asset. Stored exactly as a text asset; its two extra strings are
// not stored. Main thread.
#pragma once

#include "Runtime/Mono/TextAsset.h"

class CGProgram : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(CGProgram, TextAsset)
public:
    static constexpr int32_t kClassID = 109;

    explicit CGProgram(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CGProgram() override;

    // The second text of the asset: the second of the two extra strings.
    const core::string& GetScriptClassName() const override { return m_ProgramName; }

private:
    core::string m_ProgramSource;
    core::string m_ProgramName;
};

void RegisterCGProgramClass();
