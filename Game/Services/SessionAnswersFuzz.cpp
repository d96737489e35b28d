// Fuzz target: text through the session's answer parsers (the version answer, the poll answer, the
// account profile answer, the account sign-in and follow-up answers)
// and the configuration values' integer reader. A crash, an entry list longer than the text
// could hold, a credential or account code that is no part of the text, or an integer that does
// not read back from its own decimal text is a finding.
#include "Game/Services/SessionAnswers.h"
#include "Game/SignIn/SignInAnswers.h"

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
    const SignInAnswer signIn = ReadSignInAnswer(text, "TYPED");
    if (signIn.kind == SignInAnswer::Kind::Credentials && text.find(signIn.credential) != 0)
        abort(); // the credential is the answer's first field
    if (signIn.kind != SignInAnswer::Kind::Credentials && Utf16Length(text) >= 16)
        abort();
    if (const FollowUpAnswer followUp = ReadFollowUpAnswer(text); followUp.accountCode && text.find('#' + *followUp.accountCode) == std::string::npos)
        abort(); // the account code is what follows the one '#'
    const int32_t number = ParseInt32OrZero(text);
    if (number != 0 && ParseInt32OrZero(std::to_string(number)) != number)
        abort();
    return 0;
}
