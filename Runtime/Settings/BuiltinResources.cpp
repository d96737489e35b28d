/*
 * Turns a resource name and a class into an object of the engine's resource file. Build gives each
 * fixed row a class record and an instance ID and sorts the rows; FindInstanceID depends on that
 * order for its binary search, and FindBuiltinResource dereferences the ID it gets and reports a
 * failure. UnloadAll destroys the objects and returns the table to its unbuilt state, after which
 * it can be built again. Build appends its rows, so it expects to start from an empty table.
 */
#include "Runtime/Settings/BuiltinResources.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Objects/PersistentManagerInterface.h"

#include <algorithm>
#include <cstring>

namespace builtinresources_detail
{
// Persistent class IDs of the classes the rows name.
enum : int32_t
{
    kMaterialID = 21,
    kTexture2DID = 28,
    kMeshID = 43,
    kShaderID = 48,
    kMonoBehaviourID = 114,
    kMonoScriptID = 115,
    kFontID = 128,
    kSpriteID = 213,
};

// The class is kept as a number so that the list can be constant data; the class records are
// looked up only when the table is built.
struct Row
{
    // Selects the object inside the resource file, so it has to agree with the identifier stored
    // there.
    int64_t localIdentifier;
    const char* name;
    int32_t classID;
};

// The order of the rows is free, since Build sorts its copy. A name alone need not be unique:
// "Arial.ttf" stands for a material, a font and a texture. The pair of name and class must be,
// because a search returns just one row.
const Row kRows[] = {
    { 17, "Internal-ErrorShader.shader", kShaderID },
    { 68, "Internal-Clear.shader", kShaderID },
    { 69, "Internal-Colored.shader", kShaderID },
    { 10001, "Soft.psd", kTexture2DID },
    { 10100, "Arial.ttf", kMaterialID },
    { 10101, "Font.shader", kShaderID },
    { 10102, "Arial.ttf", kFontID },
    { 10103, "Arial.ttf", kTexture2DID },
    { 10202, "Cube.fbx", kMeshID },
    { 10206, "New-Cylinder.fbx", kMeshID },
    { 10207, "New-Sphere.fbx", kMeshID },
    { 10208, "New-Capsule.fbx", kMeshID },
    { 10209, "New-Plane.fbx", kMeshID },
    { 10210, "Quad.fbx", kMeshID },
    { 10211, "icosphere.fbx", kMeshID },
    { 10212, "icosahedron.fbx", kMeshID },
    { 10213, "pyramid.fbx", kMeshID },
    { 10200, "Sphere.fbx", kMeshID },
    { 10203, "Cylinder.fbx", kMeshID },
    { 10204, "Plane.fbx", kMeshID },
    { 10205, "Capsule.fbx", kMeshID },
    { 10401, "EscToExit_back.png", kTexture2DID },
    { 10402, "EscToExit_text.png", kTexture2DID },
    { 10411, "WarningSign.psd", kTexture2DID },
    { 10403, "OrvexSplash-cube.png", kTexture2DID },
    { 10404, "OrvexSplash-cube.png", kSpriteID },
    { 11000, "GameSkin/GameSkin.guiskin", kMonoBehaviourID },
    { 11001, "GameSkin/box.png", kTexture2DID },
    { 11002, "GameSkin/button active.png", kTexture2DID },
    { 11003, "GameSkin/button hover.png", kTexture2DID },
    { 11004, "GameSkin/button on hover.png", kTexture2DID },
    { 11005, "GameSkin/button on.png", kTexture2DID },
    { 11006, "GameSkin/button.png", kTexture2DID },
    { 11007, "GameSkin/horizontal scrollbar thumb.png", kTexture2DID },
    { 11008, "GameSkin/horizontal scrollbar.png", kTexture2DID },
    { 11009, "GameSkin/horizontalslider.png", kTexture2DID },
    { 11010, "GameSkin/slider thumb active.png", kTexture2DID },
    { 11011, "GameSkin/slider thumb.png", kTexture2DID },
    { 11012, "GameSkin/slidert humb hover.png", kTexture2DID },
    { 11013, "GameSkin/toggle active.png", kTexture2DID },
    { 11014, "GameSkin/toggle hover.png", kTexture2DID },
    { 11015, "GameSkin/toggle on hover.png", kTexture2DID },
    { 11016, "GameSkin/toggle on.png", kTexture2DID },
    { 11017, "GameSkin/toggle on active.png", kTexture2DID },
    { 11018, "GameSkin/toggle.png", kTexture2DID },
    { 11019, "GameSkin/vertical scrollbar thumb.png", kTexture2DID },
    { 11020, "GameSkin/vertical scrollbar.png", kTexture2DID },
    { 11021, "GameSkin/verticalslider.png", kTexture2DID },
    { 11022, "GameSkin/window on.png", kTexture2DID },
    { 11023, "GameSkin/window.png", kTexture2DID },
    { 11024, "GameSkin/textfield.png", kTexture2DID },
    { 11025, "GameSkin/textfield on.png", kTexture2DID },
    { 11026, "GameSkin/textfield hover.png", kTexture2DID },
    { 11998, "DeveloperConsole", kMonoScriptID },
    { 12001, "GUISkin", kMonoScriptID },
    { 15000, "VR/OrvexSplash-HolographicTrackingLoss.png", kTexture2DID },
    // The development watermark of debug builds; an identifier of this project's own file.
    { 10405, "OrvexWaterMark-dev.png", kTexture2DID },
};

const RuntimeTypeInfo* ResolveFromRegistry(int32_t classID)
{
    return GetTypeRegistry().FindTypeByClassID(classID);
}

// A missing type counts as -1, so rows whose class could not be resolved still have a defined
// place in the order.
int32_t ClassIDOf(const RuntimeTypeInfo* type)
{
    return type != nullptr ? type->persistentTypeID : -1;
}

// The one ordering used by both the sort and the search; if the two differed, the binary search
// would miss rows. Names compare byte by byte and case counts, so "Quad.fbx" comes before
// "icosphere.fbx". Equal names are ordered by class ID: the "Arial.ttf" rows stand as 21, 28, 128.
bool RowBefore(const BuiltinResourceEntry& row, const char* name, int32_t classID)
{
    const int order = std::strcmp(row.name, name);
    return order != 0 ? order < 0 : ClassIDOf(row.type) < classID;
}

// Made empty by the static initialisation pass (or by an earlier first use) and freed by the
// matching static clean-up.
StaticLazyGlobal<BuiltinResourceTable> s_Table(kMemResource, 16, "BuiltinResourceTable", "Resources", kStaticLazyGlobalDeferred);
} // namespace builtinresources_detail

BuiltinResourceTable::BuiltinResourceTable() : m_Rows(kMemResource), m_AcceptAll(false) {}

void BuiltinResourceTable::Build(BuiltinResourceClassResolver resolver)
{
    using namespace builtinresources_detail;
    if (resolver == nullptr)
        resolver = &ResolveFromRegistry;
    m_ResourceFilePath = "Library/orvex default resources";
    m_AcceptAll = true;
    PersistentManagerInterface* persistent = GetPersistentManagerInterface();
    for (const Row& row : kRows)
    {
        BuiltinResourceEntry entry;
        // Only the pointer is kept, which is enough because the names are string literals that
        // outlive the table.
        entry.name = row.name;
        // May be null when the class is not registered. The row is kept all the same, but a search
        // for a null type is refused.
        entry.type = resolver(row.classID);
        entry.localIdentifier = row.localIdentifier;
        // Without a persistent manager the row gets 0, the same value a search returns when it
        // finds no row.
        entry.instanceID = persistent != nullptr ? persistent->GetPersistentInstanceID(m_ResourceFilePath.c_str(), row.localIdentifier) : 0;
        m_Rows.push_back(entry);
    }
    std::stable_sort(m_Rows.begin(), m_Rows.end(), [](const BuiltinResourceEntry& a, const BuiltinResourceEntry& b) {
        return RowBefore(a, b.name, ClassIDOf(b.type));
    });
}

// The class must be the row's own; a base class does not match. For "Arial.ttf" and the font class
// (128), the search passes the rows with 21 and 28 and stops at the one with 128.
int32_t BuiltinResourceTable::FindInstanceID(const RuntimeTypeInfo* type, const core::string& name) const
{
    using namespace builtinresources_detail;
    const int32_t classID = ClassIDOf(type);
    // The 0 and the unnamed int only satisfy the signature of lower_bound; the real key is the
    // captured name and class ID.
    const auto found = std::lower_bound(m_Rows.begin(), m_Rows.end(), 0, [&](const BuiltinResourceEntry& row, int) {
        return RowBefore(row, name.c_str(), classID);
    });
    // lower_bound gives the first row not before the key, which may be a different one:
    // "Arial.ttf" as a mesh (43) stops at the font row (128). Both parts are therefore compared
    // again, after the end has been ruled out. A null type has to be refused separately, since its
    // -1 would equal that of an unresolved row.
    if (found == m_Rows.end() || std::strcmp(found->name, name.c_str()) != 0 || ClassIDOf(found->type) != classID || type == nullptr)
        return 0;
    return found->instanceID;
}

void BuiltinResourceTable::UnloadAll()
{
    for (const BuiltinResourceEntry& row : m_Rows)
    {
        Object* object = nullptr;
        {
            // The lock covers only the lookup and is released at the end of the block, before the
            // object is destroyed. A null result means there is nothing to destroy for this row.
            AutoLockObjectMap lock;
            object = Object::IDToPointer(row.instanceID);
        }
        if (object != nullptr)
            Object::DestroyAndFree(object);
    }
    // The rows can go only after the loop, which takes the instance IDs from them.
    m_Rows.clear_dealloc();
    // As before it was built: a search finds nothing and reports only the one texture, instead of
    // naming the resource file of a run that has ended for every row asked for.
    m_ResourceFilePath.clear();
    m_AcceptAll = false;
}

BuiltinResourceTable& GetBuiltinResources()
{
    return builtinresources_detail::s_Table.Get();
}

void InitializeBuiltinResources()
{
    // Uses the default resolver, so the resource classes must be registered by now; a row whose
    // class is unknown at this point cannot be found later.
    GetBuiltinResources().Build();
}

Object* FindBuiltinResource(BuiltinResourceTable& table, const RuntimeTypeInfo* type, const core::string& name)
{
    // Before the table is built only this one texture reaches the search (and finds nothing).
    if (!table.AcceptsAll() && name != core::string("Soft.psd"))
        return nullptr;
    // A missing row gives 0 and is not handled apart: a row not found, an object that does not
    // load and an object of the wrong class all end in the one error below.
    const int32_t instanceID = table.FindInstanceID(type, name);
    Object* object = DereferenceInstanceID(instanceID);
    // The row only says which class is expected. Testing the object itself keeps a caller from
    // receiving one that it cannot cast to the requested type.
    if (object != nullptr && object->IsDerivedFrom(type))
        return object;
    core::string message("The resource ");
    message += name;
    message += " could not be loaded from the resource file!";
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError);
    return nullptr;
}
