// Preferences through their internal calls.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Platform/Foundation/UserDefaults.h"

#include <cstdlib>

using namespace bindingstest;

namespace playerprefsbindingstests
{
class PreferencesFolder
{
public:
    PreferencesFolder()
    {
        char pattern[] = "/tmp/orvex-bindings-prefs-XXXXXX";
        m_Folder = mkdtemp(pattern) ? pattern : "/tmp";
        foundation::UserDefaults::Standard().SetFolder(m_Folder);
    }
    ~PreferencesFolder()
    {
        foundation::UserDefaults::Standard().SetFolder(m_Folder + "/unused");
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

private:
    std::string m_Folder;
};

ScriptString* S(const char* text)
{
    // Kept for the whole run and never destroyed: releasing script objects from a static
    // destructor would run after the runtime's per-thread release list is gone.
    static auto* kept = new std::vector<ScriptRef<ScriptString>>();
    kept->push_back(ScriptStringNew(text));
    return kept->back().Get();
}
} // namespace playerprefsbindingstests

using namespace playerprefsbindingstests;

TEST(PlayerPrefsBindings, KeysAndKinds)
{
    BindingsScope host;
    PreferencesFolder folder;
    auto setInt = Resolve<int32_t(ScriptString*, int32_t)>("OrvexEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)");
    auto setString = Resolve<int32_t(ScriptString*, ScriptString*)>("OrvexEngine.PlayerPrefs::TrySetSetString(System.String,System.String)");
    auto getInt = Resolve<int32_t(ScriptString*, int32_t)>("OrvexEngine.PlayerPrefs::GetInt(System.String,System.Int32)");
    auto getString = Resolve<ScriptString*(ScriptString*, ScriptString*)>("OrvexEngine.PlayerPrefs::GetString(System.String,System.String)");
    auto hasKey = Resolve<int32_t(ScriptString*)>("OrvexEngine.PlayerPrefs::HasKey(System.String)");
    auto save = Resolve<void()>("OrvexEngine.PlayerPrefs::Save()");

    EXPECT_EQ(1, setInt(S("user@mail"), 42));
    EXPECT_EQ(42, getInt(S("user_mail"), 0)); // "@" and "_" name one preference
    EXPECT_EQ(1, setString(S("name"), S("Ann")));
    EXPECT_EQ("Ann", AdoptString(getString(S("name"), S("none"))));

    EXPECT_EQ(7, getInt(S("name"), 7));                          // a string is not an integer
    EXPECT_EQ("none", AdoptString(getString(S("user@mail"), S("none")))); // a number is not a string
    EXPECT_EQ(1, hasKey(S("name")));
    EXPECT_EQ(1, hasKey(S("user@mail")));
    EXPECT_EQ(0, hasKey(S("missing")));
    EXPECT_EQ("", AdoptString(getString(S("missing"), nullptr))); // a null default is empty text
    save();
    EXPECT_EQ(42, getInt(S("user@mail"), 0));
}

