// Which assembly a content script object's class comes from, and the assembly list the built
// content's script manager carries for it.
#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Content/Scripts/ContentScripts.h"
#include "Runtime/Core/FileUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

TEST(ContentScriptClasses, OnlyTheUILibrarysNamespacesResolveToItsAssembly)
{
    struct Case
    {
        const char* scriptClass;
        const char* assembly;
        const char* nameSpace;
        const char* name;
    };
    const Case cases[] = {
        { "FrameCounter", kContentAssemblyName, kFrameCounterNamespace, "FrameCounter" },
        { "OrvexEngine.UI.Button", "OrvexEngine.UI.dll", "OrvexEngine.UI", "Button" },
        { "OrvexEngine.EventSystems.EventSystem", "OrvexEngine.UI.dll", "OrvexEngine.EventSystems", "EventSystem" },
        // Neither a bare namespace nor a deeper one is a class of the library.
        { "OrvexEngine.UI.", kContentAssemblyName, kFrameCounterNamespace, "OrvexEngine.UI." },
        { "OrvexEngine.UI.Extra.Button", kContentAssemblyName, kFrameCounterNamespace, "OrvexEngine.UI.Extra.Button" },
        { "OrvexEngine.UIButton", kContentAssemblyName, kFrameCounterNamespace, "OrvexEngine.UIButton" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scriptClass);
        const ContentScriptClass resolved = ResolveContentScriptClass(c.scriptClass);
        EXPECT_EQ(c.assembly, resolved.assembly);
        EXPECT_EQ(c.nameSpace, resolved.nameSpace);
        EXPECT_EQ(c.name, resolved.name);
    }
}

TEST(ContentScriptClasses, TheAssemblyListNamesTheUILibraryOnceWhenTheContentHoldsItsObjects)
{
    const std::vector<std::string> plain = { "OrvexEngine.dll", kContentAssemblyName };
    std::vector<std::string> withUI = plain;
    withUI.push_back("OrvexEngine.UI.dll");
    struct Case
    {
        const char* text;
        std::vector<std::string> assemblies;
    };
    const Case cases[] = {
        { "camera Cam\n", plain },
        { "script Counter class=FrameCounter\n", plain },
        { "script Events class=OrvexEngine.EventSystems.EventSystem\n", withUI },
        { "script Counter class=FrameCounter\nscript Events class=OrvexEngine.EventSystems.EventSystem\n"
          "script Module class=OrvexEngine.EventSystems.StandaloneInputModule\n",
          withUI },
        // A camera is no script object, whatever its name.
        { "camera OrvexEngine.UI.Button\n", plain },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        std::string error;
        ASSERT_TRUE(ParseContentDescription(c.text, description, &error)) << error;
        EXPECT_EQ(c.assemblies, ContentAssemblyNames(description));
    }
}

TEST(ContentScriptClasses, TheBuilderFindsTheUILibrarysClassesAndNamesTheMissingOnesAssembly)
{
    char name[] = "/tmp/orvex-uicontent-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    const std::string folder = name;
    struct Case
    {
        const char* text;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        { "script Trigger class=OrvexEngine.EventSystems.EventTrigger\n", true, "" },
        { "script Missing class=OrvexEngine.UI.NoSuchControl\n", false, "no script class OrvexEngine.UI.NoSuchControl in OrvexEngine.UI.dll" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        ASSERT_TRUE(ParseContentDescription(c.text, description, nullptr));
        std::string error;
        EXPECT_EQ(c.ok, BuildPlayerData(description, folder + "/Data", &error));
        EXPECT_EQ(c.error, error);
    }
    DeletePathRecursive(core::string(folder.c_str()));
}
