// What the connect services' tests share: keeping the process-wide session service out of a
// test's way.
#pragma once

#include "Runtime/Connect/OrvexConnectService.h"

namespace connecttest
{
// The engine's static initialisation (which an earlier test of the same program may have run)
// makes the process-wide session service; it hears the same pause, quit and scene callbacks as
// a test's own service and would announce its own session beside it. It stays deaf for the
// scope's lifetime and listens again afterwards.
class ProcessSessionServiceSilenced
{
public:
    ProcessSessionServiceSilenced() : m_Service(GetOrvexConnectService())
    {
        if (m_Service != nullptr)
            m_Service->UnregisterCallbacks();
    }
    ~ProcessSessionServiceSilenced()
    {
        if (m_Service != nullptr && m_Service == GetOrvexConnectService())
            m_Service->RegisterCallbacks();
    }
    ProcessSessionServiceSilenced(const ProcessSessionServiceSilenced&) = delete;
    ProcessSessionServiceSilenced& operator=(const ProcessSessionServiceSilenced&) = delete;

private:
    OrvexConnectService* m_Service;
};
} // namespace connecttest
