/*
 * Edits paths purely as text, finding '/' and '.' in a view and copying the wanted part into a new
 * string. Results share one memory label through MakeString or a string built with it. The parent
 * functions skip runs of separators, while the simpler component functions cut at a single '/'.
 * ReplacePathPrefix builds on the others: it normalises backslashes first and leaves the separator
 * at the seam to JoinPath.
 */
#include "Runtime/Core/PathUtilities.h"

#include <cstring>

namespace pathutilities_detail
{
core::string MakeString(std::string_view text)
{
    return core::string(text.data(), text.size(), kMemString);
}
}

// The empty cases must return first, because back() and front() need at least one character.
core::string JoinPath(std::string_view a, std::string_view b)
{
    using pathutilities_detail::MakeString;
    if (a.empty())
        return MakeString(b);
    if (b.empty())
        return MakeString(a);
    core::string result(kMemString);
    // Room for the longest result, the one where a separator is inserted.
    result.reserve(a.size() + b.size() + 1);
    result.append(a.data(), a.size());
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    // Exactly one '/' of b is dropped, so "a/" and "//b" give "a//b".
    if (aSlash && bSlash)
        result.append(b.data() + 1, b.size() - 1);
    else if (!aSlash && !bSlash)
    {
        result.append("/", 1);
        result.append(b.data(), b.size());
    }
    else
        result.append(b.data(), b.size());
    return result;
}

core::string AppendPathExtension(std::string_view path, std::string_view extension)
{
    core::string result = pathutilities_detail::MakeString(path);
    if (!extension.empty())
    {
        result.append(".", 1);
        result.append(extension.data(), extension.size());
    }
    return result;
}

// A dot counts only after the last '/': in "dir.d/file" the dot at 3 lies before the slash at 5,
// so the result is empty. A leading dot counts too: ".hidden" gives "hidden".
core::string GetPathExtension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return core::string(kMemString);
    return pathutilities_detail::MakeString(path.substr(dot + 1));
}

// Uses the same test as GetPathExtension, so the two agree on where the extension starts. The dot
// goes with it: "file." gives "file" and ".hidden" gives an empty string.
core::string StripPathExtension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return pathutilities_detail::MakeString(path);
    return pathutilities_detail::MakeString(path.substr(0, dot));
}

// For "/a//b//" the trailing slashes are skipped (end 5), the separator before b is found at 3,
// the run before it is skipped (parentEnd 2), and "/a" remains.
core::string DeleteLastPathComponent(std::string_view path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    if (end == 0)
        return core::string(kMemString); // empty or all '/'
    const size_t slash = path.rfind('/', end - 1);
    if (slash == std::string_view::npos)
        return core::string(kMemString);
    size_t parentEnd = slash;
    while (parentEnd > 0 && path[parentEnd - 1] == '/')
        --parentEnd;
    // Only separators stood before the last component, so the parent is the root: "/a" and "//a"
    // both give "/".
    if (parentEnd == 0)
        return core::string("/", 1, kMemString);
    return pathutilities_detail::MakeString(path.substr(0, parentEnd));
}

core::string GetPathDirectory(std::string_view path) { return DeleteLastPathComponent(path); }

core::string RemoveLastPathComponent(std::string_view path)
{
    size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    // With end at 0, end - 1 would wrap to npos and rfind would search the whole text, so that
    // case is answered directly.
    const size_t slash = end == 0 ? std::string_view::npos : path.rfind('/', end - 1);
    if (slash == std::string_view::npos)
        return core::string(kMemString);
    size_t parentEnd = slash;
    while (parentEnd > 0 && path[parentEnd - 1] == '/')
        --parentEnd;
    // parentEnd may be 0 here, which gives an empty string for "/a" where DeleteLastPathComponent
    // gives "/".
    return pathutilities_detail::MakeString(path.substr(0, parentEnd));
}

// Trailing separators are not ignored, unlike in the parent functions: "a/b/" gives an empty
// string.
core::string GetLastPathComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return pathutilities_detail::MakeString(path);
    return pathutilities_detail::MakeString(path.substr(slash + 1));
}

// Cuts at the first '/' even when it is the first character: "/a" gives "a", and "a//b" gives
// "/b".
core::string RemoveFirstPathComponent(std::string_view path)
{
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return core::string(kMemString);
    return pathutilities_detail::MakeString(path.substr(slash + 1));
}

core::string StripLeadingSlash(std::string_view path)
{
    // The length is tested first so that path[1] exists. A lone "/" and a leading "//" stay as
    // they are.
    if (path.size() >= 2 && path[0] == '/' && path[1] != '/')
        return pathutilities_detail::MakeString(path.substr(1));
    return pathutilities_detail::MakeString(path);
}

// Works in place on writable, NUL-terminated text. The length never changes, so the returned
// terminator also gives the caller the length.
char* ConvertBackslashes(char* path)
{
    char* p = path;
    for (; *p != '\0'; ++p)
        if (*p == '\\')
            *p = '/';
    return p;
}

void ConvertBackslashes(core::string& path)
{
    if (path.find('\\') == core::string::npos)
        return; // leaves borrowed or shared text alone when there is nothing to change
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

// The result points into text and lives only as long as it does. The prefix is compared by
// characters, not whole components: "/database/x" with the prefix "/data" gives "base/x".
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored)
{
    const char* p = text;
    if (anchored)
    {
        // strncmp stops at the terminator of text, so a text shorter than the prefix just fails to
        // match.
        if (std::strncmp(text, prefix, prefixLength) == 0)
            p = text + prefixLength;
    }
    else
    {
        const std::string_view haystack(text);
        const size_t found = haystack.find(std::string_view(prefix, prefixLength));
        if (found != std::string_view::npos)
            p = text + found + prefixLength;
    }
    // Runs without a match too, so "//x" gives "x" whatever the outcome above.
    while (*p == '/')
        ++p;
    return p;
}

// All three are converted before the comparison, so "\old\a" matches the prefix "/old/". An empty
// oldPrefix matches every path and so puts newPrefix in front.
core::string ReplacePathPrefix(std::string_view path, std::string_view oldPrefix, std::string_view newPrefix)
{
    core::string convertedPath = pathutilities_detail::MakeString(path);
    core::string convertedOld = pathutilities_detail::MakeString(oldPrefix);
    core::string convertedNew = pathutilities_detail::MakeString(newPrefix);
    ConvertBackslashes(convertedPath);
    ConvertBackslashes(convertedOld);
    ConvertBackslashes(convertedNew);
    // Removing characters that are not the prefix would make a path to somewhere else (and
    // read past the end of a shorter path): only a matching prefix is replaced.
    if (!convertedPath.starts_with(convertedOld.view()))
        return convertedPath;
    // If the path equals the prefix the rest is empty and JoinPath returns newPrefix alone. The
    // views point into local strings, which outlive the call.
    return JoinPath(convertedNew.view(), convertedPath.view().substr(convertedOld.size()));
}
