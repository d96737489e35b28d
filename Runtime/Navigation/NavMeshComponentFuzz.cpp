// Fuzz target for the navigation components' stored forms. Byte 0: bits 0-1 pick the class
// (0 NavMeshObstacle, 1 NavMeshSettings, 2 NavMeshAgent, 3 OffMeshLink), bits 2-3 the reader (0 streamed, 1 streamed
// byte-swapped, 2 name-checked against a stored tree, 3 that byte-swapped), bits 4-5 the stored
// tree of a name-checked read (an obstacle's version 1, 2 or its current form; a link's version
// 2 or its current form). The object read
// is then used as the engine uses it: checked for consistency, asked for its world shape and
// carve shape, and stepped through its change tracking.
#include "Runtime/Core/Logging.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Navigation/Testing/NavMeshFuzzSupport.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialize/Testing/FuzzReadSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"

#include <cstdarg>

namespace navmeshcomponentfuzz
{
// The obstacle's older stored forms, as their trees describe them.
struct StoredObstacleV1
{
    float radius = 0.5f, height = 2.0f;
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(1);
        t.Transfer(radius, "m_Radius");
        t.Transfer(height, "m_Height");
    }
};
struct StoredObstacleV2
{
    int32_t shape = 1;
    Vector3f size{ 1, 2, 1 };
    static const char* GetTypeString() { return "NavMeshObstacle"; }
    template<class T>
    void Transfer(T& t)
    {
        t.SetVersion(2);
        t.Transfer(shape, "m_Shape");
        t.Transfer(size, "m_Size");
    }
};

TypeTree* s_ObstacleTrees[3] = {};
TypeTree* s_SettingsTree = nullptr;
TypeTree* s_AgentTree = nullptr;
TypeTree* s_LinkTrees[2] = {};



template<class Stored>
TypeTree* TreeOf()
{
    Stored stored;
    TypeTree* tree = new TypeTree();
    transfertest::GenerateTree(stored, *tree);
    return tree;
}

template<class T>
TypeTree* TreeOfObject()
{
    T* object = Object::Produce<T>();
    object->ResetToDefaults();
    TypeTree* tree = new TypeTree();
    GenerateTypeTree(*object, *tree, 0);
    Object::DestroyAndFree(object);
    return tree;
}

void UseObstacle(NavMeshObstacle& obstacle)
{
    obstacle.CheckConsistency();
    NavMeshCarveShape shape;
    obstacle.GetCarveShape(shape);
    obstacle.GetWorldExtents();
    obstacle.UpdateState();
    obstacle.HasMoved(obstacle.m_MoveThreshold);
    Vector3f points[kCarveShapeMaxPoints];
    const int count = GetCarveShapePoints(shape, shape.center, points);
    dynamic_array<Plane> planes(kMemTempAlloc);
    CalculateCarveHull(planes, shape, shape.center, points, count, 2.0f, 0.5f);
}

void UseAgent(NavMeshAgent& agent)
{
    agent.CheckConsistency();
    agent.MakeCrowdParams();
    agent.UpdateCrowdParams();
}

void UseSettings(NavMeshSettings& settings)
{
    settings.HasContent();
}
} // namespace navmeshcomponentfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace navmeshcomponentfuzz;
    static bool initialised = [] {
        navtest::InitializeNavigationForFuzzing();
        s_ObstacleTrees[0] = TreeOf<StoredObstacleV1>();
        s_ObstacleTrees[1] = TreeOf<StoredObstacleV2>();
        s_ObstacleTrees[2] = TreeOfObject<NavMeshObstacle>();
        s_SettingsTree = TreeOfObject<NavMeshSettings>();
        s_AgentTree = TreeOfObject<NavMeshAgent>();
        s_LinkTrees[0] = TreeOf<navtest::StoredLinkV2>();
        s_LinkTrees[1] = TreeOfObject<OffMeshLink>();
        return true;
    }();
    (void)initialised;
    if (size < 1 || size > (1u << 16))
        return 0;
    const int kind = data[0] & 3;
    const int reader = (data[0] >> 2) & 3;
    const int version = ((data[0] >> 4) & 3) % 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    if (kind == 0)
    {
        NavMeshObstacle* obstacle = Object::Produce<NavMeshObstacle>();
        ReadObjectWithFuzzedReaderOf4(*obstacle, *s_ObstacleTrees[version], bytes, reader);
        UseObstacle(*obstacle);
        Object::DestroyAndFree(obstacle);
    }
    else if (kind == 1)
    {
        NavMeshSettings* settings = Object::Produce<NavMeshSettings>();
        ReadObjectWithFuzzedReaderOf4(*settings, *s_SettingsTree, bytes, reader);
        UseSettings(*settings);
        Object::DestroyAndFree(settings);
    }
    else if (kind == 2)
    {
        NavMeshAgent* agent = Object::Produce<NavMeshAgent>();
        ReadObjectWithFuzzedReaderOf4(*agent, *s_AgentTree, bytes, reader);
        UseAgent(*agent);
        Object::DestroyAndFree(agent);
    }
    else
    {
        OffMeshLink* link = Object::Produce<OffMeshLink>();
        ReadObjectWithFuzzedReaderOf4(*link, *s_LinkTrees[version & 1], bytes, reader);
        link->HasMoved();
        link->UpdateLink();
        Object::DestroyAndFree(link);
    }
    return 0;
}
