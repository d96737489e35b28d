// Path text helpers over engine strings. Paths use '/' as the separator; nothing here
// touches the file system, keeps state or fails. Results are new strings under label String.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <string_view>

// a + '/' + b with exactly the one separator between them that the parts do not already
// supply; only one of two touching '/' is dropped. An empty part gives the other.
core::string JoinPath(std::string_view a, std::string_view b);

// path + "." + extension, or path when the extension is empty.
core::string AppendPathExtension(std::string_view path, std::string_view extension);
// The text after the last '.' of the last component; empty when that component has none.
core::string GetPathExtension(std::string_view path);
// The path without its last extension; the whole path when the last component has no '.'.
core::string StripPathExtension(std::string_view path);

// The parent: trailing '/' ignored, then the last component and the '/' before it removed;
// "/" when only the root remains; empty when the path has no '/'.
core::string DeleteLastPathComponent(std::string_view path);
// The directory part: the same text as DeleteLastPathComponent ("/" when the only separator is
// the first character, empty without a separator).
core::string GetPathDirectory(std::string_view path);
// Like DeleteLastPathComponent, but every '/' before the last component goes too, the root's
// included: "/a" gives "" and "archive:/a" gives "archive:".
core::string RemoveLastPathComponent(std::string_view path);
// The text after the last '/', or the whole text.
core::string GetLastPathComponent(std::string_view path);
// The text after the first '/', or empty.
core::string RemoveFirstPathComponent(std::string_view path);
// Drops one leading '/' (not "//"), when at least 2 characters long.
core::string StripLeadingSlash(std::string_view path);

// '\' becomes '/'. The C-string form returns a pointer to the terminator.
char* ConvertBackslashes(char* path);
void ConvertBackslashes(core::string& path);

// Anchored: the position after the prefix when text starts with it, else text. Not
// anchored: after its first occurrence anywhere, else text. Then any '/' are skipped.
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored);

// Backslashes converted in all three; when path starts with oldPrefix the prefix is
// replaced: JoinPath(newPrefix, rest). A path that does not start with oldPrefix is
// returned unchanged (apart from its backslashes).
core::string ReplacePathPrefix(std::string_view path, std::string_view oldPrefix, std::string_view newPrefix);
