/*
 * Turns the account service's raw answer texts into plain records, keeping no state between calls.
 * A sign-in answer is sorted by its length in UTF-16 units first, then by the message marker, and
 * whatever remains is read as a code. The order matters: a long text counts as credentials even if
 * it contains the marker.
 */
#include "Game/SignIn/SignInAnswers.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Literals/SignInLiterals.h"

#include <vector>

namespace Game
{
namespace
{
namespace S = GameLiterals::SignIn;
} // namespace

size_t Utf16Length(const std::string& text)
{
    size_t units = 0;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // The bounds check comes first, so a sequence cut off at the end never makes the loop
        // below read past the text.
        bool valid = length != 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (!valid)
            length = 1;
        // A four-byte sequence lies outside the basic plane and needs a surrogate pair, hence two
        // units; "é" is two bytes but one unit.
        units += valid && length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

SignInAnswer ReadSignInAnswer(const std::string& text, const std::string& userName)
{
    SignInAnswer answer;
    if (Utf16Length(text) >= S::kCredentialAnswerLength)
    {
        answer.kind = SignInAnswer::Kind::Credentials;
        const std::vector<std::string> fields = SplitFields(text, ',');
        answer.hasFields = true;
        if (fields.size() == 1)
        {
            answer.credential = text;
            answer.status = S::kDefaultStatus;
            return answer;
        }
        answer.credential = fields[0];
        answer.status = fields[1];
        answer.accountId = fields.size() == 2 ? userName : fields[2];
        return answer;
    }
    if (text.find(S::kMessageMarker) != std::string::npos)
    {
        answer.kind = SignInAnswer::Kind::Message;
        const std::vector<std::string> fields = SplitFields(text, ',');
        // With fewer fields the kind stays Message, but hasFields remains false and the code
        // unset.
        if (fields.size() >= 2)
        {
            answer.hasFields = true;
            answer.code = ParseDecimalInt32(fields[0]);
            answer.text = fields[1];
        }
        return answer;
    }
    answer.kind = SignInAnswer::Kind::Code;
    answer.hasFields = true;
    answer.code = ParseDecimalInt32(text);
    answer.text = text;
    return answer;
}

FollowUpAnswer ReadFollowUpAnswer(const std::string& text)
{
    FollowUpAnswer answer;
    const std::vector<std::string> fields = SplitFields(text, S::kFollowUpSeparator);
    // "ok#4711" gives "4711", while "a#b#c" gives no account code.
    if (fields.size() == 2)
        answer.accountCode = fields[1];
    answer.panel = text.find(S::kPanelMarker) != std::string::npos;
    return answer;
}
} // namespace Game
