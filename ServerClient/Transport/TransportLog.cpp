#include "ServerClient/Transport/TransportLog.h"

#include "ServerClient/Data/ServerLogger.h"

namespace transportlog_detail
{
constexpr int32_t kDebug = 100;
constexpr int32_t kInfo = 200;
constexpr int32_t kWarn = 300;
constexpr int32_t kError = 400;

void Write(ServerLogger* logger, int32_t level, const std::string& text)
{
    if (logger)
        logger->Log(level, text);
}
} // namespace transportlog_detail

void TransportLogDebug(ServerLogger* logger, const std::string& text) { transportlog_detail::Write(logger, transportlog_detail::kDebug, text); }
void TransportLogInfo(ServerLogger* logger, const std::string& text) { transportlog_detail::Write(logger, transportlog_detail::kInfo, text); }
void TransportLogWarn(ServerLogger* logger, const std::string& text) { transportlog_detail::Write(logger, transportlog_detail::kWarn, text); }
void TransportLogError(ServerLogger* logger, const std::string& text) { transportlog_detail::Write(logger, transportlog_detail::kError, text); }

bool TransportLogsDebug(ServerLogger* logger) { return logger && logger->Level() <= transportlog_detail::kDebug; }
