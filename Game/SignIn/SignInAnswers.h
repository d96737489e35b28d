// The account web service's sign-in and follow-up answers, read without touching any state (the
// sign-in screen's chains apply them; the parser fuzz target runs them). Plain C++; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Game
{
// A sign-in answer. Long enough (at least 16 UTF-16 units): the login credential, the status and
// the account identifier, comma-separated (two fields: the identifier is the user name signed in
// with; one field: the whole text is the credential, the status the default one, no identifier).
// Shorter: a marked message "code,text" (it holds the message marker) or a plain code.
struct SignInAnswer
{
    enum class Kind
    {
        Credentials,
        Message,
        Code,
    };
    Kind kind = Kind::Code;
    std::string credential;
    std::string status;
    std::string accountId;
    // Message: the code (none when field 1 is no 32-bit number) and field 2; a marked message of
    // fewer than two fields has neither. Code: the whole text's number, none when it is none.
    bool hasFields = false;
    std::optional<int32_t> code;
    std::string text;
};

// The follow-up answer: '#' between fields; with exactly two, the second is the account code.
struct FollowUpAnswer
{
    std::optional<std::string> accountCode;
    bool panel = false; // the text holds the panel marker
};

// The length of UTF-8 text in UTF-16 units (a byte that starts no valid sequence counts one).
size_t Utf16Length(const std::string& text);
SignInAnswer ReadSignInAnswer(const std::string& text, const std::string& userName);
FollowUpAnswer ReadFollowUpAnswer(const std::string& text);
} // namespace Game
