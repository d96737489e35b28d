/*
 * Maps class names to factories in one process-wide table guarded by a mutex. Creation looks the
 * factory up under the lock and runs it afterwards.
 */
#include "ServerClient/Data/ServerSerializable.h"

#include <map>
#include <mutex>

namespace serverserializable_detail
{
struct Registry
{
    std::mutex lock;
    std::map<std::string, ServerSerializableFactory> factories;
};

Registry& GetRegistry()
{
    // Built on the first call, so classes may register during static initialization whatever the
    // order of the source files.
    static Registry registry;
    return registry;
}
}

using serverserializable_detail::GetRegistry;

void RegisterServerSerializable(const std::string& fullName, ServerSerializableFactory factory)
{
    auto& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.factories[fullName] = std::move(factory);
}

void UnregisterServerSerializable(const std::string& fullName)
{
    auto& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.factories.erase(fullName);
}

std::shared_ptr<ServerSerializable> CreateServerSerializable(const std::string& fullName)
{
    ServerSerializableFactory factory;
    {
        auto& registry = GetRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto found = registry.factories.find(fullName);
        if (found == registry.factories.end())
            return nullptr;
        factory = found->second;
    }
    // Runs on a copy with the mutex released, because a factory that used the registry itself
    // would otherwise block on a non-recursive mutex. An empty factory gives null, as an unknown
    // name does.
    return factory ? factory() : nullptr;
}
