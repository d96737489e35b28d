// The built-in resource table: names the objects of the engine's own resource file
// ("Library/orvex default resources") by (name, class) and loads one on first request
// through the persistent manager. Filled once at graphics start-up; main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Object.h"

struct BuiltinResourceEntry
{
    const char* name;
    const RuntimeTypeInfo* type;
    int64_t localIdentifier;
    int32_t instanceID;
};

// Maps a row's class ID to the class record (the process-wide registry by default).
typedef const RuntimeTypeInfo* (*BuiltinResourceClassResolver)(int32_t classID);

class BuiltinResourceTable
{
public:
    BuiltinResourceTable();

    // Registers every row with the persistent manager (nothing is loaded) and sorts them.
    void Build(BuiltinResourceClassResolver resolver = nullptr);
    int32_t FindInstanceID(const RuntimeTypeInfo* type, const core::string& name) const;
    // Destroys the loaded built-in objects and empties the rows; the table is as before Build.
    void UnloadAll();

    bool AcceptsAll() const { return m_AcceptAll; }
    const core::string& GetResourceFilePath() const { return m_ResourceFilePath; }
    const dynamic_array<BuiltinResourceEntry>& GetRows() const { return m_Rows; }

private:
    dynamic_array<BuiltinResourceEntry> m_Rows;
    core::string m_ResourceFilePath;
    bool m_AcceptAll;
};

BuiltinResourceTable& GetBuiltinResources();
void InitializeBuiltinResources();
// The object of the row (type, name), loaded when needed; null with an error when there is
// none or it cannot be loaded.
Object* FindBuiltinResource(BuiltinResourceTable& table, const RuntimeTypeInfo* type, const core::string& name);
