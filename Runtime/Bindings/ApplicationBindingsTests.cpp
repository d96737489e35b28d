// Application's folder calls, resolved by name and answered as managed strings.
#include "Runtime/Bindings/BindingsTestSupport.h"

#include "Runtime/Assets/DataFolders.h"
#include "Runtime/Core/FileUtilities.h"

#include <cstdlib>
#include <string>

using namespace bindingstest;

namespace applicationbindingstests
{
std::string s_Bundle;
std::string s_Documents;
const char* Bundle() { return s_Bundle.c_str(); }
const char* Documents() { return s_Documents.c_str(); }
} // namespace applicationbindingstests

using namespace applicationbindingstests;

TEST(ApplicationBindings, FolderPathsComeFromThePlatformsFolders)
{
    BindingsScope host;
    char name[] = "/tmp/orvex-application-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    const std::string root = name;
    PlatformFolderQueries queries;
    queries.bundlePath = &Bundle;
    queries.documentsFolder = &Documents;
    SetPlatformFolderQueries(queries);

    auto dataPath = Resolve<ScriptString*()>("OrvexEngine.Application::get_dataPath()");
    auto streamingAssetsPath = Resolve<ScriptString*()>("OrvexEngine.Application::get_streamingAssetsPath()");
    auto persistentDataPath = Resolve<ScriptString*()>("OrvexEngine.Application::get_persistentDataPath()");
    struct Case
    {
        std::string bundle;
        std::string documents;
        std::string data;
        std::string streaming;
        std::string persistent;
    };
    const Case kCases[] = {
        { "/opt/Pokér.app", root + "/Documents", "/opt/Pokér.app/Data", "/opt/Pokér.app/Data/Raw", root + "/Documents" },
        { "/opt/game/", "", "/opt/game/Data", "/opt/game/Data/Raw", "" }, // no documents folder: empty
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.bundle);
        s_Bundle = c.bundle;
        s_Documents = c.documents;
        EXPECT_EQ(c.data, AdoptString(dataPath()));
        EXPECT_EQ(c.streaming, AdoptString(streamingAssetsPath()));
        EXPECT_EQ(c.persistent, AdoptString(persistentDataPath()));
    }
    EXPECT_TRUE(IsDirectoryCreated(core::string((root + "/Documents").c_str()))) << "made on first use";
    SetPlatformFolderQueries(PlatformFolderQueries());
    DeletePathRecursive(core::string(root.c_str()));
}
