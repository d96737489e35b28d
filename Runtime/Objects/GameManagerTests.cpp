/*
 * Checks the manager table against an in-memory managers file: slots matched to classes by name,
 * entries cleared on destruction, and the error texts of both loads. FilePersistentManager answers
 * ID lookups from a map, and ScopedPersistentManager puts it in place for one test. The table is
 * shared by the whole process, so the tests destroy the managers they produce, which also empties
 * their slots.
 */
#include "Runtime/Objects/GameManager.h"

#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/InputManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace gamemanager_tests
{
// Has no behaviour of its own: it serves as a correct PlayerSettings entry and, in the
// InputManager slot, as one of the wrong class.
class GameManagerTestsOther : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GameManagerTestsOther, GlobalGameManager)
public:
    explicit GameManagerTestsOther(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : GlobalGameManager(label, mode) {}
};
ORVEX_DEFINE_OBJECT_CLASS(GameManagerTestsOther)

// The real InputManager fills its slot; a stand-in takes the PlayerSettings slot's name (the
// manager table finds its classes by name).
void RegisterGameManagerTestsClasses()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    RegisterObjectClass<GameManagerTestsOther>("PlayerSettings", 129);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterGameManagerTestsClasses);

// A global managers file in memory: (path, local ID) to an object.
class FilePersistentManager : public RecordingPersistentManager
{
public:
    std::map<std::pair<std::string, int64_t>, Object*> objects;
    std::map<int32_t, Object*> byID;
    // An unknown pair gives ID 0, which the loads treat as a missing object; a known one gives the
    // ID of the live object in the map.
    int32_t GetPersistentInstanceID(const char* path, int64_t localID) override
    {
        auto it = objects.find({ path, localID });
        if (it == objects.end())
            return 0;
        byID[it->second->GetInstanceID()] = it->second;
        return it->second->GetInstanceID();
    }
};
} // namespace gamemanager_tests

using namespace gamemanager_tests;

TEST(GameManager, SlotsAreFilledByClassName)
{
    EnsureObjectModel();
    EXPECT_EQ(InputManager::GetTypeStatic(), GetGameManagerType(kInputManagerSlot));
    // No class of this name is registered here, so the slot has neither a type nor an object.
    EXPECT_EQ(nullptr, GetGameManagerType(kClusterInputManagerSlot));
    EXPECT_EQ(nullptr, GetGameManager(kClusterInputManagerSlot));
    EXPECT_EQ(nullptr, GetGameManager(-1));
    EXPECT_EQ(nullptr, GetGameManager(kGameManagerCount));
    EXPECT_STREQ("InputManager", GetGameManagerClassName(1));
    EXPECT_STREQ("NavMeshSettings", GetGameManagerClassName(28));
}

TEST(GameManager, DestroyingAManagerClearsEveryEntryHoldingIt)
{
    EnsureObjectModel();
    InputManager* manager = Object::Produce<InputManager>();
    GameManagerTestsOther* other = Object::Produce<GameManagerTestsOther>();
    SetGameManager(kInputManagerSlot, manager);
    // The same manager in a second slot: destroying it has to clear both and leave the other
    // manager's entry alone.
    SetGameManager(kTimeManagerSlot, manager);
    SetGameManager(kPlayerSettingsSlot, other);
    EXPECT_TRUE(GameManagerExists(kTimeManagerSlot));
    EXPECT_STREQ("InputManager", manager->GetName());
    Object::DestroyAndFree(manager);
    EXPECT_EQ(nullptr, GetGameManager(kInputManagerSlot));
    EXPECT_EQ(nullptr, GetGameManager(kTimeManagerSlot));
    EXPECT_EQ(other, GetGameManager(kPlayerSettingsSlot));
    Object::DestroyAndFree(other);
    EXPECT_EQ(nullptr, GetGameManager(kPlayerSettingsSlot));
}

TEST(GameManager, EssentialLoadNamesTheFirstMissingOrWrongManager)
{
    EnsureObjectModel();
    FilePersistentManager pm;
    ScopedPersistentManager scope(&pm);
    GameManagerTestsOther* settings = Object::Produce<GameManagerTestsOther>();
    GameManagerTestsOther* wrong = Object::Produce<GameManagerTestsOther>();
    pm.objects[{ "globalgamemanagers", 1 }] = settings;
    // Local ID 2 belongs to slot 1, so this object is taken for the InputManager and fails the
    // class check.
    pm.objects[{ "globalgamemanagers", 2 }] = wrong; // not an InputManager
    const core::string error = LoadEssentialGameManagers("globalgamemanagers");
    EXPECT_STREQ("Failed to load InputManager (internal index #1).\r\nMost likely data file is corrupted, or built with mismatching\r\n"
                 "editor and platform support versions.",
                 error.c_str());
    EXPECT_EQ(settings, GetGameManager(kPlayerSettingsSlot));
    EXPECT_EQ(nullptr, GetGameManager(kInputManagerSlot));

    // With ID 1 gone the load already fails at slot 0, and the entry left by the first load is
    // replaced by null.
    pm.objects.erase({ "globalgamemanagers", 1 });
    const core::string missing = LoadEssentialGameManagers("globalgamemanagers");
    EXPECT_NE(nullptr, std::strstr(missing.c_str(), "Failed to load PlayerSettings (internal index #0)."));
    EXPECT_EQ(nullptr, GetGameManager(kPlayerSettingsSlot));
    Object::DestroyAndFree(settings);
    Object::DestroyAndFree(wrong);
}

TEST(GameManager, GlobalLoadNeedsPreloadData)
{
    EnsureObjectModel();
    FilePersistentManager pm;
    ScopedPersistentManager scope(&pm);
    InputManager* input = Object::Produce<InputManager>();
    pm.objects[{ "globalgamemanagers", 2 }] = input;
    // All mask bits are set, yet only slots 0 to 24 are looked at. Nothing is stored under the
    // preload path, so the load fails after the manager slots have been filled, which is why the
    // InputManager is still found.
    const core::string error = LoadGlobalGameManagers("globalgamemanagers", "globalgamemanagers.assets", 0xFFFFFFFFu);
    EXPECT_STREQ("PreloadData is missing. It should always be there.", error.c_str());
    EXPECT_EQ(input, GetGameManager(kInputManagerSlot));
    Object::DestroyAndFree(input);
}
