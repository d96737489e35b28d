/*
 * Takes one table through its whole life: searched before it is built, built, searched for hits
 * and misses, unloaded and searched again. Small classes take the place of the real resource
 * classes, a resolver maps the rows' class IDs to them, and a fake persistent manager supplies the
 * instance IDs of objects made by the test. Those objects must be in the manager before the table
 * is built, because the IDs are asked for only then.
 */
#include "Runtime/Settings/BuiltinResources.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

namespace builtinresources_tests
{
// Declares and defines an object class in one go, so it belongs at namespace scope. The base must
// already be defined, which is why the texture class precedes the 2D one.
#define BUILTIN_TEST_CLASS(Name, BaseName)                                                                              \
    class Name : public BaseName                                                                                        \
    {                                                                                                                   \
        ORVEX_DECLARE_OBJECT_CLASS(Name, BaseName)                                                                      \
    public:                                                                                                             \
        explicit Name(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : BaseName(label, mode) {} \
    };                                                                                                                  \
    ORVEX_DEFINE_OBJECT_CLASS(Name)

// Stand-ins for the resource classes, which live in libraries above this one.
BUILTIN_TEST_CLASS(BuiltinResourcesTestsTexture, Object)
BUILTIN_TEST_CLASS(BuiltinResourcesTestsTexture2D, BuiltinResourcesTestsTexture)
BUILTIN_TEST_CLASS(BuiltinResourcesTestsFont, Object)
BUILTIN_TEST_CLASS(BuiltinResourcesTestsMesh, Object)

void RegisterBuiltinResourcesTestsClasses()
{
    // These IDs differ from those in the rows. The table sorts and searches by the ID of the
    // resolved record, so the "Arial.ttf" rows stand here as -1 (the unresolved material), 94611
    // and 94612.
    RegisterObjectClass<BuiltinResourcesTestsTexture>("BuiltinResourcesTestsTexture", 94610);
    RegisterObjectClass<BuiltinResourcesTestsTexture2D>("BuiltinResourcesTestsTexture2D", 94611);
    RegisterObjectClass<BuiltinResourcesTestsFont>("BuiltinResourcesTestsFont", 94612);
    RegisterObjectClass<BuiltinResourcesTestsMesh>("BuiltinResourcesTestsMesh", 94613);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterBuiltinResourcesTestsClasses);

// Shaders, materials, sprites and scripts have no class here and resolve to null. Their rows stay
// in the table and are counted, but no search returns them.
const RuntimeTypeInfo* ResolveTestClass(int32_t classID)
{
    switch (classID)
    {
    case 28: return BuiltinResourcesTestsTexture2D::GetTypeStatic();
    case 128: return BuiltinResourcesTestsFont::GetTypeStatic();
    case 43: return BuiltinResourcesTestsMesh::GetTypeStatic();
    default: return nullptr;
    }
}

// The resource file: local identifier to an object made on first load.
class ResourceFilePersistentManager : public RecordingPersistentManager
{
public:
    // Filled by the test and not owned by the manager; the objects are destroyed through the
    // table.
    std::map<int64_t, Object*> objects;
    std::map<int64_t, int32_t> ids;
    // Holds the file name of the latest request, which lets the test see what path the table
    // passes.
    std::string path;
    // An identifier without an object gives 0, and the table stores that like any other ID. This
    // is how "Cube.fbx" comes to have a row but no object.
    int32_t GetPersistentInstanceID(const char* file, int64_t localID) override
    {
        path = file;
        auto it = objects.find(localID);
        if (it == objects.end())
            return 0;
        ids[localID] = it->second->GetInstanceID();
        return it->second->GetInstanceID();
    }
};
} // namespace builtinresources_tests

using namespace builtinresources_tests;

TEST(BuiltinResources, FindsRowsByNameAndClass)
{
    EnsureObjectModel();
    ResourceFilePersistentManager persistent;
    Object* font = Object::Produce<BuiltinResourcesTestsFont>();
    Object* fontTexture = Object::Produce<BuiltinResourcesTestsTexture2D>();
    Object* soft = Object::Produce<BuiltinResourcesTestsTexture2D>();
    persistent.objects[10102] = font;
    persistent.objects[10103] = fontTexture;
    persistent.objects[10001] = soft;
    // Must be in place before Build, which fetches the current manager. It is declared after the
    // manager, so it is destroyed first, while the manager still exists.
    ScopedPersistentManager scope(&persistent);

    // A local table, so the test neither depends on the shared one nor changes it.
    BuiltinResourceTable table;
    {
        // Before the table is built only "Soft.psd" is searched for (and not found).
        LogCapture capture;
        EXPECT_EQ(nullptr, FindBuiltinResource(table, BuiltinResourcesTestsMesh::GetTypeStatic(), "Cube.fbx"));
        EXPECT_TRUE(capture.Entries().empty());
        // This name passes the gate and searches an empty table, so the ID is 0 and one error is
        // logged. The mesh request above was turned away earlier, without a message.
        EXPECT_EQ(nullptr, FindBuiltinResource(table, BuiltinResourcesTestsTexture2D::GetTypeStatic(), "Soft.psd"));
        EXPECT_EQ(1u, capture.Count("The resource Soft.psd could not be loaded from the resource file!"));
    }

    table.Build(&ResolveTestClass);
    EXPECT_EQ(std::string("Library/orvex default resources"), persistent.path);
    // Counts every row of the list, including those with a null type or an ID of 0, so adding or
    // removing a row changes this number.
    EXPECT_EQ(57u, table.GetRows().size());

    struct Case
    {
        const RuntimeTypeInfo* type;
        const char* name;
        Object* expected;
    };
    // The first two cases share a name, so only the class can tell the font from its texture.
    const Case found[] = {
        { BuiltinResourcesTestsFont::GetTypeStatic(), "Arial.ttf", font },
        { BuiltinResourcesTestsTexture2D::GetTypeStatic(), "Arial.ttf", fontTexture },
        { BuiltinResourcesTestsTexture2D::GetTypeStatic(), "Soft.psd", soft },
    };
    for (const Case& c : found)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        EXPECT_EQ(c.expected, FindBuiltinResource(table, c.type, c.name));
        EXPECT_TRUE(capture.Entries().empty());
    }

    // Each case misses differently. The mesh class sorts after both "Arial.ttf" rows that have a
    // class, so the search runs past them. The base texture class (94610) stops at the "Soft.psd"
    // row but differs from its 94611, although the object there derives from it. The third name is
    // in no row. The last row is found, but its ID is 0.
    const Case missing[] = {
        { BuiltinResourcesTestsMesh::GetTypeStatic(), "Arial.ttf", nullptr },
        // A base class finds no row.
        { BuiltinResourcesTestsTexture::GetTypeStatic(), "Soft.psd", nullptr },
        { BuiltinResourcesTestsFont::GetTypeStatic(), "Unknown.ttf", nullptr },
        // A row whose object is not in the resource file.
        { BuiltinResourcesTestsMesh::GetTypeStatic(), "Cube.fbx", nullptr },
    };
    for (const Case& c : missing)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        EXPECT_EQ(nullptr, FindBuiltinResource(table, c.type, c.name));
        EXPECT_EQ(1u, capture.Count(std::string("The resource ") + c.name + " could not be loaded from the resource file!"));
    }

    // Unloading destroys what is loaded and empties the rows.
    const int32_t fontID = font->GetInstanceID();
    // Destroys the font and both textures, so their pointers must not be used from here on and the
    // test has nothing left to free. The font's ID was taken beforehand for this reason.
    table.UnloadAll();
    EXPECT_EQ(nullptr, Object::IDToPointer(fontID));
    EXPECT_TRUE(table.GetRows().empty());
    // With no rows left the search meets the end at once and returns 0.
    EXPECT_EQ(0, table.FindInstanceID(BuiltinResourcesTestsFont::GetTypeStatic(), "Arial.ttf"));
    // And leaves the table as before it was built: a later search (the deferred lights' cube)
    // finds nothing without an error.
    EXPECT_FALSE(table.AcceptsAll());
    {
        LogCapture capture;
        EXPECT_EQ(nullptr, FindBuiltinResource(table, BuiltinResourcesTestsMesh::GetTypeStatic(), "Cube.fbx"));
        EXPECT_TRUE(capture.Entries().empty());
    }
}
