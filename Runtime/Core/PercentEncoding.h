// Percent-encoding and decoding of outside texts for addresses. Stateless; callable from any thread.
#pragma once

#include <string>

// The bytes percent-encoded for an address: letters, digits, "-._~" and the characters of keep
// stay, every other byte (a space too) is "%XX" in upper-case hexadecimal, so an outside text
// cannot add a parameter, start a fragment or end the address.
std::string PercentEncode(const std::string& text, const char* keep = "");

// The value of one hexadecimal digit (either case), or -1 for any other character.
int PercentHexDigit(char c);

// Decodes the "%XX" escapes of an address part; a "%" without two hexadecimal digits after it is
// kept as it is, and "+" becomes a space when plusIsSpace (form and query values).
std::string PercentDecode(const std::string& text, bool plusIsSpace);
