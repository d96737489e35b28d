/*
 * Supplies the two non-template helpers the singleton bases use: class names and script-side error
 * lines.
 */
#include "Game/UIFramework/Core/Singletons.h"

namespace Game
{
std::string ScriptTypeName(const ScriptClass* klass)
{
    return klass != nullptr ? klass->name : std::string();
}

void LogScriptError(const std::string& text)
{
    OrvexEngine::Debug::LogError(ScriptStringNew(text.c_str()).Get());
}
} // namespace Game
