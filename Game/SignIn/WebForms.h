// Form posts of the sign-in components: an url-encoded form body POSTed through the session's
// web request, and the outcome the component reads (only whether it failed; the answer text is
// handed over for components whose answer is no credential). Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Game
{
using FormFields = std::vector<std::pair<std::string, std::string>>;

struct FormPostOutcome
{
    bool done = false;
    std::string error; // "" on success
    std::string text;  // the answer's text
};

// "name=value&..." with each value percent-escaped.
std::string FormBody(const FormFields& fields);
// Posts the fields to the address and fills the outcome once the request has finished; yield it.
ScriptCoroutine PostForm(std::string address, FormFields fields, std::shared_ptr<FormPostOutcome> outcome);
} // namespace Game
