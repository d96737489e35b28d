// The handle a download or upload handler holds on its script wrapper: taken and released
// through the script host's object interface (empty when no host is installed). One thread
// at a time (the main thread, through the bindings).
#pragma once

#include "Runtime/Objects/ScriptObjectInterface.h"

class HandlerScriptReference
{
public:
    HandlerScriptReference() = default;
    HandlerScriptReference(const HandlerScriptReference&) = delete;
    HandlerScriptReference& operator=(const HandlerScriptReference&) = delete;
    ~HandlerScriptReference()
    {
        if (m_Handle.HasTarget() && GetScriptObjectInterface().release != nullptr)
            GetScriptObjectInterface().release(m_Handle);
    }

    bool HasTarget() const { return m_Handle.HasTarget(); }
    // The object held; null when none is held or it is gone.
    void* GetTarget() const
    {
        const ScriptObjectInterface& scripting = GetScriptObjectInterface();
        return m_Handle.HasTarget() && scripting.resolve != nullptr ? scripting.resolve(m_Handle) : nullptr;
    }

    // Lets go of the object held (released(object) first), then holds the new one when it is
    // not null (assigned(object) after).
    template<class Released, class Assigned>
    void Set(void* object, Released released, Assigned assigned)
    {
        const ScriptObjectInterface& scripting = GetScriptObjectInterface();
        if (m_Handle.HasTarget())
        {
            released(scripting.resolve != nullptr ? scripting.resolve(m_Handle) : nullptr);
            if (scripting.release != nullptr)
                scripting.release(m_Handle);
            m_Handle = ManagedObjectHandle();
        }
        if (object != nullptr && scripting.acquire != nullptr)
        {
            scripting.acquire(m_Handle, object);
            assigned(object);
        }
    }

private:
    ManagedObjectHandle m_Handle;
};
