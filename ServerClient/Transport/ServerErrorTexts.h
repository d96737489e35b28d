// ServerErrorTexts (server error code -> the message shown to the player, with the error's
// parameters filled in) and DisconnectionReasons (the reason texts a connection-lost event
// carries). Both are immutable tables: any thread may read them.
#pragma once

#include "ServerClient/Transport/ProtocolLiterals.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ServerLogger;

class ServerErrorTexts
{
public:
    // The text of code with the parameters substituted. Without a parameter list, or when the
    // text cannot be formatted with them, logs an error line and returns the unformatted text.
    // A code outside the table gives a general text naming the code.
    static std::string Format(int16_t code, ServerLogger* logger, const std::vector<std::string>* parameters);
    // The same with the parameter list as a reply's text array holds it (null: no list).
    static std::string Format(int16_t code, ServerLogger& logger, const std::shared_ptr<std::vector<std::string>>& parameters)
    {
        return Format(code, &logger, parameters.get());
    }
    // The unformatted text of a code in the table, or null.
    static const char* RawText(int32_t code);
    // Composite formatting: "{n}", "{n,alignment}", "{n:format}", "{{" and "}}". Throws
    // ServerClientError on a malformed brace or an index at or beyond the parameter count.
    static std::string FormatComposite(const std::string& format, const std::vector<std::string>& parameters);
};

class DisconnectionReasons
{
public:
    static constexpr const char* Idle = ProtocolLiterals::DisconnectionReasonText::kIdle;
    static constexpr const char* Kick = ProtocolLiterals::DisconnectionReasonText::kKick;
    static constexpr const char* Ban = ProtocolLiterals::DisconnectionReasonText::kBan;
    static constexpr const char* Manual = ProtocolLiterals::DisconnectionReasonText::kManual;
    static constexpr const char* Unknown = ProtocolLiterals::DisconnectionReasonText::kUnknown;

    // The server-given reason with that index (0, 1 or 2); null for any other index.
    static const char* ByIndex(int32_t index);
};
