// Fuzz target: the replies of the older-client tables B and C on tables built in code
// (Testing/BuiltTables.h). An even first byte feeds table B a data object made of the lines
// "key=value" that follow ('#' before a value makes it a number, '{' opens a nested object under
// the key, '}' closes it); an odd first byte feeds table C the command on the first line and the
// JSON text after it. The runtime's failures on bad
// replies are expected (each reply ends where its failure arises); a crash or a sanitizer report
// is a finding. A frame runs after each reply, so the sequences the reply started go on.
#include "Game/Tables/OlderClient/Testing/BuiltTables.h"
#include "Game/Tables/OlderClient/Testing/FuzzReplies.h"
#include "Game/Testing/CanvasSceneClasses.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/ObjectModel.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tablecontrollersfuzz
{
namespace TCL = GameLiterals::TableControllers;
using Tables = builttables::Tables;

bool Silence(const LogEntry&, void*) { return true; }

Tables& Built()
{
    // Made once and kept: the tables stand for the whole run.
    static Tables* tables = [] {
        AddLogListener(&Silence, nullptr);
        gametest::RegisterCanvasSceneClasses();
        return new Tables();
    }();
    return *tables;
}

} // namespace tablecontrollersfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace tf = tablecontrollersfuzz;
    tf::Tables& tables = tf::Built();
    const bool fed = fuzzreplies::FeedReply(
        data, size, [&](const LegacyDataObjectPtr& object) { tables.b->OnExtensionResponse(std::any(object), tf::TCL::ExtMessageFormat); },
        [&](const std::string& text) {
            const size_t end = text.find('\n');
            tables.c->HandleCommand(text.substr(0, end), end == std::string::npos ? std::string() : text.substr(end + 1));
        });
    if (fed)
        tables.scope.Frame(0.02);
    return 0;
}
