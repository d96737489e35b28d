// Percent-encoding of outside texts for addresses. Stateless; callable from any thread.
#pragma once

#include <string>

// The bytes percent-encoded for an address: letters, digits, "-._~" and the characters of keep
// stay, every other byte (a space too) is "%XX" in upper-case hexadecimal, so an outside text
// cannot add a parameter, start a fragment or end the address.
std::string PercentEncode(const std::string& text, const char* keep = "");
