/*
 * Builds an event's JSON text in two layers. SerializeEvent writes the type and chooses the outer
 * shape, then calls the virtual Transfer, which adds members to whichever object is open at that
 * moment. Members come out in the order of the calls, so an event that calls its base first lists
 * its own members after the timestamp.
 */
#include "Runtime/CloudServices/CloudServiceEvent.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"

namespace OrvexEngine
{
namespace CloudWebService
{
CloudServiceEvent::CloudServiceEvent(const char* name, int32_t priority) : m_Name(name, kMemCloudService), m_Priority(priority)
{
}

void CloudServiceEvent::Transfer(JsonWriteTransfer& writer)
{
    writer.Transfer(m_TimeStamp, "ts");
}

DataErrorEvent::DataErrorEvent() : CloudServiceEvent("error", 1)
{
    // Both entries exist from construction, so indexes 0 and 1 can be filled directly and an
    // unfilled report still lists two files.
    params.files.resize(2);
}

void DataErrorEvent::Transfer(JsonWriteTransfer& writer)
{
    CloudServiceEvent::Transfer(writer);
    core::string name("delete_failed");
    writer.Transfer(name, "name");
    if (!writer.BeginObjectField("custom_params", 0))
        return;
    writer.Transfer(params.path, "path");
    writer.Transfer(params.folder, "folder");
    if (writer.BeginArrayField("files", 0))
    {
        for (DataErrorFileEntry& file : params.files)
        {
            // Elements of an array have no key, hence the null name.
            if (!writer.BeginObjectField(nullptr, 0))
                continue;
            writer.Transfer(file.name, "name");
            writer.Transfer(file.result, "result");
            writer.Transfer(file.locked, "locked");
            writer.EndObjectField();
        }
        writer.EndArrayField();
    }
    writer.EndObjectField();
}

void SerializeEvent(CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix)
{
    JsonWriteTransfer writer(0);
    if (version != 0)
    {
        // A null or empty prefix takes its dot with it: "custom" at version 2 gives "custom.v2",
        // not ".custom.v2".
        core::string type = prefix != nullptr && prefix[0] != 0 ? FormatString("%s.%s.v%u", prefix, event.GetName().c_str(), version)
                                                                : FormatString("%s.v%u", event.GetName().c_str(), version);
        writer.Transfer(type, "type");
        if (writer.BeginObjectField("msg", 0))
        {
            event.Transfer(writer);
            writer.EndObjectField();
        }
    }
    else
    {
        core::string type = event.GetName();
        writer.Transfer(type, "type");
        event.Transfer(writer);
    }
    // Emptied first, so a string reused for several events holds just the latest.
    out.clear();
    writer.Print(out, false);
}
} // namespace CloudWebService
} // namespace OrvexEngine
