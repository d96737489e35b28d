// The transport's one way into the library logger: every line of this library goes through
// these, so the levels and the logger's call shape live in one place. A null logger drops
// the line. Any thread.
#pragma once

#include <string>

class ServerLogger;

void TransportLogDebug(ServerLogger* logger, const std::string& text);
void TransportLogInfo(ServerLogger* logger, const std::string& text);
void TransportLogWarn(ServerLogger* logger, const std::string& text);
void TransportLogError(ServerLogger* logger, const std::string& text);
// Whether debug lines would be kept, so that their texts need not be built otherwise.
bool TransportLogsDebug(ServerLogger* logger);
