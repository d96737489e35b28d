// Class instances that travel as objects: a class implements ServerSerializable and registers
// itself by its full name with a default construction; the codec then writes its instances as
// an object holding the class name and the list of its fields, and turns such received objects
// back into instances. Registration is locked; instances belong to one thread at a time.
#pragma once

#include "ServerClient/Data/TypedValue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ServerSerializable
{
public:
    virtual ~ServerSerializable() = default;
    // The namespace-qualified class name under which the class is registered.
    virtual std::string ServerClassName() const = 0;
    // The instance fields, in the class's field order.
    virtual std::vector<std::string> ServerFieldNames() const = 0;
    virtual AnyValue GetServerField(const std::string& name) const = 0;
    // Sets a field; false when the class has no field of that name. A value of an unsuitable
    // type raises the class's own error (InvalidCastError is the usual one).
    virtual bool SetServerField(const std::string& name, const AnyValue& value) = 0;
};

using ServerSerializableFactory = std::function<std::shared_ptr<ServerSerializable>()>;

// Makes a class known to the codec; a later registration under the same name replaces it.
void RegisterServerSerializable(const std::string& fullName, ServerSerializableFactory factory);
void UnregisterServerSerializable(const std::string& fullName);
// A new default instance of the named class, or null when the name is not registered.
std::shared_ptr<ServerSerializable> CreateServerSerializable(const std::string& fullName);
