// Tests of file addresses: the player's folders (the bundle, whose "Data" is made, documents and
// caches) in a fresh folder under /tmp, answered through the folder queries while the scope
// lives; afterwards the queries fall back to this machine's folders and the folder is deleted.
#pragma once

#include "Runtime/Assets/DataFolders.h"
#include "Runtime/Core/FileUtilities.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace webrequesttest
{
class PlayerFoldersScope
{
public:
    PlayerFoldersScope()
    {
        char name[] = "/tmp/orvex-folders-XXXXXX";
        if (::mkdtemp(name) != nullptr)
            m_Root = name;
        Bundle() = m_Root + "/Game.app";
        Documents() = m_Root + "/Documents";
        Caches() = m_Root + "/Caches";
        for (const std::string& folder : { Bundle() + "/Data", Documents(), Caches() })
            CreateDirectoryRecursive(core::string(folder.c_str()));
        PlatformFolderQueries queries;
        queries.bundlePath = [] { return Bundle().c_str(); };
        queries.documentsFolder = [] { return Documents().c_str(); };
        queries.cachesFolder = [] { return Caches().c_str(); };
        SetPlatformFolderQueries(queries);
    }
    ~PlayerFoldersScope()
    {
        SetPlatformFolderQueries(PlatformFolderQueries());
        if (!m_Root.empty())
            DeletePathRecursive(core::string(m_Root.c_str()));
    }
    PlayerFoldersScope(const PlayerFoldersScope&) = delete;
    PlayerFoldersScope& operator=(const PlayerFoldersScope&) = delete;

    // The folder that holds the player's folders (outside all of them).
    const std::string& Root() const { return m_Root; }
    std::string Data() const { return Bundle() + "/Data"; }
    std::string TemporaryCache() const { return Caches(); }

    // Writes a file (its folders made) and gives its path.
    static std::string Write(const std::string& path, const std::string& bytes)
    {
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0)
            CreateDirectoryRecursive(core::string(path.substr(0, slash).c_str()));
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    static std::string& Bundle()
    {
        static std::string s_Path;
        return s_Path;
    }
    static std::string& Documents()
    {
        static std::string s_Path;
        return s_Path;
    }
    static std::string& Caches()
    {
        static std::string s_Path;
        return s_Path;
    }

    std::string m_Root;
};
} // namespace webrequesttest
