// Fuzz target: text through the session's answer parsers (the version answer, the poll answer, the
// account profile answer)
// and the configuration values' integer reader. A crash, an entry list longer than the text
// could hold, or an integer that does not read back from its own decimal text is a finding.
#include "Game/Services/SessionAnswers.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Game;
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)ParseVersionAnswer(text);
    if (const auto poll = ParsePollAnswer(text); poll && poll->entries && poll->entries->size() * 2 > size)
        abort(); // every entry takes at least "{}" of the text
    if (const auto profile = ParseProfileAnswer(text); profile && profile->settings.size() * 7 > size)
        abort(); // every setting takes a key, ':' and a digit
    const int32_t number = ParseInt32OrZero(text);
    if (number != 0 && ParseInt32OrZero(std::to_string(number)) != number)
        abort();
    return 0;
}
