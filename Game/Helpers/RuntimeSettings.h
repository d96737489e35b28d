// The run-time settings of components that carry credentials (the viewer's account, the fixed
// account, its code): a file outside the repository, named by an environment variable, of
// name=value pairs with '&' or line breaks between them, values percent-decoded. Nothing of it
// is compiled in, stored in scenes or written to the log.
#pragma once

#include "Game/Helpers/QueryString.h"

#include <optional>
#include <string>

namespace Game
{
// The pairs of a settings text ('&' or line breaks between pairs).
QueryValues ParseSettingsText(const std::string& text);
// The pairs of the file the variable names; nothing when the variable is unset or empty or the
// file cannot be read.
std::optional<QueryValues> LoadSettingsFile(const char* variable);
// The value of the name, or the fallback when it is absent or empty.
std::string SettingsValue(const QueryValues& values, const char* name, const std::string& fallback);
// The value of the name as a port (1 to 65535), or the fallback when it is absent or no port.
int32_t SettingsPort(const QueryValues& values, const char* name, int32_t fallback);
} // namespace Game
