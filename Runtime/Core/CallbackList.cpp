#include "Runtime/Core/CallbackList.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

void CallbackListBase::RegisterGeneric(GenericFunction function, GenericFunction functionWithUserData, const void* userData)
{
    if (m_Count >= kMaxCallback)
    {
        const core::string message = FormatString("Callback registration failed. Increase kMaxCallback.");
        LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError | kLogModeFatal);
        return;
    }
    Entry& entry = m_Entries[m_Count];
    if (function != nullptr)
        entry = Entry{ function, userData, false };
    else
        entry = Entry{ functionWithUserData, userData, true };
    ++m_Count;
}

void CallbackListBase::UnregisterGeneric(GenericFunction function, const void* userData)
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].function == function && m_Entries[i].userData == userData)
        {
            for (uint32_t j = i + 1; j < m_Count; ++j)
                m_Entries[j - 1] = m_Entries[j];
            --m_Count;
            m_Entries[m_Count] = Entry{};
            return;
        }
    }
}
