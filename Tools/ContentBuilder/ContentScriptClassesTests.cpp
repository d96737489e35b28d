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
        // Screens built on a canvas are the library's objects.
        { "canvas \"Screen\" mode=overlay\n", withUI },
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

// A script line's other words set number fields of its class: a misspelt name, a field that is
// not a serialized number, or a fraction for a whole-number field fails the build, naming the
// object, rather than being dropped; a word that is no number fails the line.
TEST(ContentScriptClasses, AScriptLinesNumberFieldsMustBeSerializedNumberFieldsOfItsClass)
{
    char name[] = "/tmp/orvex-scriptfields-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(name));
    const std::string folder = name;
    struct Case
    {
        const char* text;
        bool parses;
        bool builds;
        const char* error;
    };
    const Case cases[] = {
        { "script Panel class=PanelStage centreX=250 centreY=-110 pressAfter=1\n", true, true, "" },
        { "script Screen class=SignInStage showAfter=3\n", true, true, "" },
        { "script Hub class=MessageHub logLevel=6\n", true, true, "" },
        { "script \"Home Screen\" class=HomeScreenScene\n", true, true, "" }, // the home scene's one line
        { "script Panel class=PanelStage centre=250\n", true, false, "Panel: PanelStage has no number field \"centre\"" },
        { "script Counter class=FrameCounter frames=3\n", true, false, "Counter: FrameCounter has no number field \"frames\"" },
        // The hub's reference to itself is a field of the base class, an object, not serialized.
        { "script Hub class=MessageHub hub=1\n", true, false, "Hub: MessageHub has no number field \"hub\"" },
        { "script Hub class=MessageHub logLevel=2.5\n", true, false, "Hub: the field \"logLevel\" of MessageHub takes a whole number" },
        { "script Panel class=PanelStage pressAfter=soon\n", false, false, "line 1: bad property \"pressAfter=soon\"" },
        { "script Panel class=PanelStage pressAfter=nan\n", false, false, "line 1: bad property \"pressAfter=nan\"" },
        { "camera Cam centreX=1\n", false, false, "line 1: bad property \"centreX=1\"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ContentDescription description;
        std::string error;
        ASSERT_EQ(c.parses, ParseContentDescription(c.text, description, &error)) << error;
        if (c.parses)
        {
            EXPECT_EQ(c.builds, BuildPlayerData(description, folder + "/Data", &error));
        }
        EXPECT_EQ(c.error, error);
    }
    DeletePathRecursive(core::string(folder.c_str()));
}
