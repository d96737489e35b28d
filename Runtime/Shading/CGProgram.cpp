/*
 * Defines a text asset subclass and registers it under its own name and class ID.
 */
#include "Runtime/Shading/CGProgram.h"

ORVEX_DEFINE_OBJECT_CLASS(CGProgram)

CGProgram::CGProgram(MemLabelIdentifier label, ObjectCreationMode mode) : TextAsset(label, mode) {}

CGProgram::~CGProgram() = default;

void RegisterCGProgramClass() { RegisterObjectClass<CGProgram>("CGProgram", CGProgram::kClassID); }
