// The one rule for JSON that comes from outside the process (a server's reply, a download, a
// file, a script's text): a bounded size, a bounded nesting depth, a byte-order mark only whole,
// and nothing but whitespace after the value. Stateless; callable from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Deep nesting is what overflows a stack: the library's recursive parse, and every reader that
// walks the parsed value, copies it or frees it recursively. No reply or file of this system
// nests past a dozen levels; 128 leaves room and keeps a walk far inside a 1 MB thread stack.
constexpr size_t kOutsideJsonDepthLimit = 128;
// The largest outside text read at all; the largest real one (a remote configuration) is a few
// kilobytes.
constexpr size_t kOutsideJsonSizeLimit = size_t(16) << 20;
// The most array elements and object members (counted as separators and opening brackets) a
// text may hold. A value costs a reader far more than the two bytes "0," take: a parsed value is
// 16 bytes and a reader's own tree of it ten times that, so 16 MiB of "[0,0,..." would swell a
// hundredfold. At this bound a reader's copy stays within a few times the largest text; the
// largest real reply (a lobby list) holds a few thousand.
constexpr size_t kOutsideJsonElementLimit = size_t(1) << 18;

// Refusals past the library's own parse error codes.
enum OutsideJsonError : int
{
    kOutsideJsonTooLarge = 100,
    kOutsideJsonTooDeep,
    kOutsideJsonPartialMark,
    kOutsideJsonTooManyElements,
};

// What a check or a parse found. code is 0 when the text was read, else a parse error code of the
// library or one of OutsideJsonError; message names the reader, the bound broken (if any) and the
// offset, e.g. "Notices reply: nesting deeper than 128 levels at offset 128".
struct OutsideJsonStatus
{
    int code = 0;
    size_t offset = 0;
    std::string message;

    explicit operator bool() const { return code == 0; }
};

// The checks made before parsing: the size, a leading byte-order mark (skipped when whole, refused
// when partial) and the nesting depth. begin receives the offset of the value's text.
OutsideJsonStatus CheckOutsideJsonText(std::string_view text, const char* reader, size_t& begin);
// After the parse stopped at end: only whitespace may follow (a NUL byte is not whitespace); other
// bytes are the library's "root not singular" error.
OutsideJsonStatus CheckOutsideJsonTail(std::string_view text, size_t end, const char* reader);
// A status that refuses with code at offset, its message built from the reader's name and what.
OutsideJsonStatus OutsideJsonFailure(int code, size_t offset, const char* reader, std::string_view what);
// Logs a refusal's message as a warning through the one logging entry.
void LogOutsideJsonRefusal(const OutsideJsonStatus& status);
// The English text of a status code: the library's message, or the bound's.
std::string OutsideJsonCodeText(int code);
