#include "Runtime/WebRequest/FileAddress.h"

#include "Runtime/Assets/DataFolders.h"
#include "Runtime/Core/PercentEncoding.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>

namespace fileaddress_detail
{
// Percent escapes decoded; false for a broken escape or a NUL, which would cut the path short
// where the file system reads it.
bool Decode(const std::string& text, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (c == '%')
        {
            if (i + 2 >= text.size())
                return false;
            const int high = PercentHexDigit(text[i + 1]);
            const int low = PercentHexDigit(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0')
            return false;
        out += c;
    }
    return true;
}

// Everything but the unreserved characters and "/" escaped, so the connection's own decoding
// gives back exactly this path (and reads no query or fragment into it).
std::string Encode(const std::string& path) { return PercentEncode(path, "/"); }

bool Resolve(const std::string& path, std::string& out)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return false;
    out = resolved;
    return true;
}

// The path with its links and ".." resolved; a missing last part is joined to its resolved
// folder (a name of "." or ".." is no file name).
bool ResolveFile(const std::string& path, std::string& out)
{
    if (Resolve(path, out))
        return true;
    if (errno != ENOENT)
        return false;
    const size_t slash = path.find_last_of('/');
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    std::string folder;
    if (!Resolve(slash == 0 ? std::string("/") : path.substr(0, slash), folder))
        return false;
    out = folder == "/" ? "/" + name : folder + "/" + name;
    return true;
}

bool IsInside(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}
} // namespace fileaddress_detail

using namespace fileaddress_detail;

bool IsFileAddress(const core::string& url)
{
    return url.size() >= 5 && ::strncasecmp(url.c_str(), "file:", 5) == 0;
}

std::vector<std::string> GetReadableFolders()
{
    std::vector<std::string> folders;
    for (const core::string& folder : { GetDataFolder(), GetPersistentDataFolder(), GetTemporaryCacheFolder() })
    {
        std::string resolved;
        if (!folder.empty() && Resolve(std::string(folder.c_str(), folder.size()), resolved))
            folders.push_back(resolved);
    }
    return folders;
}

FileAddressCheck CheckFileAddress(const core::string& url)
{
    FileAddressCheck check;
    if (!IsFileAddress(url))
        return check;
    const std::string text(url.c_str() + 5, url.size() - 5);
    // "file://host/path" or "file:/path"; the only host is this machine's.
    std::string rest = text;
    if (rest.compare(0, 2, "//") == 0)
    {
        const size_t slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && ::strcasecmp(host.c_str(), "localhost") != 0)
            return check;
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    // A query or fragment names no part of a file.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    if (!Decode(rest, path) || path.empty() || path[0] != '/')
        return check;
    std::string resolved;
    if (!ResolveFile(path, resolved))
        return check;
    for (const std::string& folder : GetReadableFolders())
        if (IsInside(resolved, folder))
        {
            check.allowed = true;
            check.path = resolved;
            check.url = "file://" + Encode(resolved);
            return check;
        }
    return check;
}
