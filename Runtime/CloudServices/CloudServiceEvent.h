// CloudServiceEvent: the base of every analytics event, and its form as one line of compact
// JSON (SerializeEvent). DataErrorEvent is the report the dispatcher sends about an archived
// block whose folder could not be deleted. Events are built and serialised on one thread.
#pragma once

#include "Runtime/CloudServices/CloudServiceCommon.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

class JsonWriteTransfer;

namespace OrvexEngine
{
namespace CloudWebService
{
class CloudServiceEvent : public CloudServiceAllocated
{
public:
    // priority becomes the queued record's flags: 1 closes the event's block and sends it.
    CloudServiceEvent(const char* name, int32_t priority);
    virtual ~CloudServiceEvent() {}
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;

    // Writes the event's own members into the current object; derived events call the base
    // first ("ts").
    virtual void Transfer(JsonWriteTransfer& writer);

    const core::string& GetName() const { return m_Name; }
    int32_t GetPriority() const { return m_Priority; }
    uint64_t GetTimeStamp() const { return m_TimeStamp; }
    void SetTimeStamp(uint64_t milliseconds) { m_TimeStamp = milliseconds; }

private:
    core::string m_Name;
    int32_t m_Priority;
    uint64_t m_TimeStamp = 0;
};

struct DataErrorFileEntry
{
    core::string name;
    int32_t result = 0;
    int32_t locked = 0;
};

struct DataErrorCustomParams
{
    core::string path;
    core::string folder;
    dynamic_array<DataErrorFileEntry> files{ kMemCloudService };
};

class DataErrorEvent : public CloudServiceEvent
{
public:
    DataErrorEvent();
    void Transfer(JsonWriteTransfer& writer) override;

    DataErrorCustomParams params;
};

// version 0: {"type":name, members...}; else {"type":"[prefix.]name.v<version>","msg":{...}}.
void SerializeEvent(CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix);
} // namespace CloudWebService
} // namespace OrvexEngine
