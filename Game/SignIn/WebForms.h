// Form posts of the sign-in components, and the outcome the component reads (only whether it
// failed; the answer text is handed over for components whose answer is no credential). Two
// roads: PostForm, an url-encoded body through the session's legacy web request (its error the
// answer's status text); PostEngineForm, the engine's form through the engine's web request (its
// error the request's own text, "Unknown Error" for an HTTP error status as for no answer).
// Either fails on an answer of HTTP status 400 or more. Main thread.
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
// The fields as the engine's form, POSTed through the engine's web request; the routine polls it
// once a frame and fills the outcome once it has completed, then releases it; yield it.
ScriptCoroutine PostEngineForm(std::string address, FormFields fields, std::shared_ptr<FormPostOutcome> outcome);
} // namespace Game
