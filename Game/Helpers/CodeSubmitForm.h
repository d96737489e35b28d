// CodeSubmitForm: a small form of two fields (the first kept in upper case while typing) sent to
// the game's web service in one signed-in request (one zero byte, the session header); the
// second '#' part of the answer shows in the pop-up. Both values go into the address
// percent-encoded; the log holds the address without them. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <string>

namespace OrvexEngine::UI
{
struct InputField;
}

namespace Game
{
struct CodeSubmitForm : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::UI::InputField> firstInput;
    ScriptRef<OrvexEngine::UI::InputField> secondInput;

    void UpperCaseFirst();
    void Submit();
    // The address of the two values (trimmed, percent-encoded).
    static std::string SubmitAddress(const std::string& first, const std::string& second);
    ScriptCoroutine SubmitRoutine(std::string first, std::string second);
};

void RegisterCodeSubmitFormClass();
} // namespace Game
