#include "Game/UIFramework/Core/DataHelpers.h"

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/UIFrameworkLiterals.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <cstring>

#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <vector>

namespace Game
{
namespace DataHelpersDetail
{
std::string TypeDisplayName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled != nullptr) ? demangled : type.name();
    std::free(demangled);
    return name;
}

void LogCreateInitializedError(const std::type_info& type, const std::string& message)
{
    std::string line = GameLiterals::Network::kCreateInitializedFormat;
    const auto first = line.find("{0}");
    line.replace(first, 3, TypeDisplayName(type));
    const auto second = line.find("{1}");
    line.replace(second, 3, message);
    OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
}

void LogLoadTableError(const std::string& tableName, const std::string& message)
{
    const std::string line = std::string(GameLiterals::UIFramework::kLoadTableFailedFirst) + tableName + GameLiterals::UIFramework::kLoadTableFailedSecond + message;
    OrvexEngine::Debug::LogError(ScriptStringNew(line.c_str()).Get());
}

namespace
{
using DeepCopyMap = std::map<ScriptObject*, ScriptRef<ScriptObject>>;

ScriptObject* DeepCopyInto(ScriptObject* source, DeepCopyMap& copies);

// The size of a field stored as plain bytes; 0 for a field that is not.
size_t DeepCopyPlainSize(uint8_t code)
{
    switch (code)
    {
    case kScriptTypeBoolean:
    case kScriptTypeI1:
    case kScriptTypeU1: return 1;
    case kScriptTypeChar:
    case kScriptTypeI2:
    case kScriptTypeU2: return 2;
    case kScriptTypeI4:
    case kScriptTypeU4:
    case kScriptTypeR4: return 4;
    case kScriptTypeI8:
    case kScriptTypeU8:
    case kScriptTypeR8: return 8;
    case kScriptTypeI:
    case kScriptTypeU: return sizeof(intptr_t);
    default: return 0;
    }
}

void DeepCopyFields(ScriptObject* source, ScriptObject* target, DeepCopyMap& copies)
{
    std::vector<ScriptClass*> chain;
    for (ScriptClass* k = source->m_Class; k != nullptr; k = k->parent)
        chain.insert(chain.begin(), k);
    unsigned char* from = reinterpret_cast<unsigned char*>(source);
    unsigned char* to = reinterpret_cast<unsigned char*>(target);
    for (ScriptClass* k : chain)
        for (const ScriptField* field : k->fields)
        {
            if ((field->flags & kScriptFieldStatic) != 0)
                continue;
            if (const size_t size = DeepCopyPlainSize(uint8_t(field->type.code)))
            {
                std::memcpy(to + field->offset, from + field->offset, size);
                continue;
            }
            const auto code = field->type.code;
            if (code != kScriptTypeString && code != kScriptTypeClass && code != kScriptTypeObject)
                RaiseSerializationError(GameLiterals::UIFramework::kDeepCopyUnsupported + k->name);
            ScriptObject* referenced = reinterpret_cast<ScriptRef<ScriptObject>*>(from + field->offset)->Get();
            *reinterpret_cast<ScriptRef<ScriptObject>*>(to + field->offset) = ScriptRef<ScriptObject>(DeepCopyInto(referenced, copies));
        }
}

ScriptObject* DeepCopyInto(ScriptObject* source, DeepCopyMap& copies)
{
    if (source == nullptr)
        return nullptr;
    ScriptClass* klass = source->m_Class;
    if (klass == ScriptGetCorlibClasses().string)
        return source;
    const auto found = copies.find(source);
    if (found != copies.end())
        return found->second.Get();
    ScriptClass* engineObject = OrvexEngine::ScriptClassOf<OrvexEngine::Object>();
    if (klass->rank != 0 || klass->elementClass != nullptr || (engineObject != nullptr && ScriptClassIsSubclassOf(klass, engineObject, true)))
        RaiseSerializationError(GameLiterals::UIFramework::kDeepCopyUnsupported + klass->name);
    ScriptRef<ScriptObject> copy = ScriptObjectNew(klass);
    if (!copy)
        RaiseSerializationError(GameLiterals::UIFramework::kDeepCopyUnsupported + klass->name);
    copies.emplace(source, copy); // before the fields: a cycle comes back to this copy
    DeepCopyFields(source, copy.Get(), copies);
    return copy.Get();
}
} // namespace

ScriptRef<ScriptObject> DeepCopyObject(ScriptObject* value)
{
    DeepCopyMap copies;
    return ScriptRef<ScriptObject>(DeepCopyInto(value, copies));
}
} // namespace DataHelpersDetail

void LogReplyHandlerFailure()
{
    OrvexEngine::Debug::LogError(ScriptStringNew(GameLiterals::Network::kReplyHandlerFailed).Get());
    LogCurrentFailure();
}
} // namespace Game
