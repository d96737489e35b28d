// File addresses ("file:" URLs) of the engine's web requests. The player reads files only inside
// its own folders: data (streaming assets included), persistent data and temporary cache. An
// address is taken apart here, its path decoded and resolved (symbolic links and ".." followed)
// and checked against those folders; what the connection is then asked for is the resolved path
// encoded again, so the file it reads is the one that was checked. No shell ever sees a path.
// Any thread.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <string>
#include <vector>

// "file:" in any letter case.
bool IsFileAddress(const core::string& url);

struct FileAddressCheck
{
    bool allowed = false;
    std::string path; // the resolved path (empty when refused)
    std::string url;  // "file://" + the resolved path, percent-encoded (empty when refused)
};

// A file address the player may read: no host but "localhost", an absolute path without NUL or
// broken escapes, inside one of the folders once resolved. A file that does not exist is allowed
// when its folder resolves inside them (the read then fails as a missing file does).
FileAddressCheck CheckFileAddress(const core::string& url);

// The folders file addresses may lead into, resolved (the ones that exist), from the player's
// folder queries (Runtime/Assets/DataFolders.h).
std::vector<std::string> GetReadableFolders();
