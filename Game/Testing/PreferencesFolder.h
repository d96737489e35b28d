// While alive, the player preferences live in a fresh temporary folder (removed afterwards), so
// game tests that save preferences never touch the user's own.
#pragma once

#include "Platform/Foundation/UserDefaults.h"

#include <cstdlib>
#include <string>

namespace gametest
{
class PreferencesFolder
{
public:
    PreferencesFolder()
    {
        char pattern[] = "/tmp/orvex-game-prefs-XXXXXX";
        m_Folder = mkdtemp(pattern) ? pattern : "/tmp";
        foundation::UserDefaults::Standard().SetFolder(m_Folder);
    }
    ~PreferencesFolder()
    {
        foundation::UserDefaults::Standard().SetFolder(m_Folder + "/unused");
        if (m_Folder != "/tmp")
            std::system(("rm -rf '" + m_Folder + "'").c_str());
    }
    PreferencesFolder(const PreferencesFolder&) = delete;
    PreferencesFolder& operator=(const PreferencesFolder&) = delete;

private:
    std::string m_Folder;
};
} // namespace gametest
