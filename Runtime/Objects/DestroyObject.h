// Destroying objects with the engine's rules: what may not be destroyed now, the order in
// which components and game objects are deactivated and told, and tearing down a whole
// hierarchy. The main thread unhooks each object of a hierarchy under the object-map lock
// and hands it in batches of at most 256 to the "BatchDeleteObjects" thread, which runs the
// destructors and frees the memory. Rules: main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"

#include <cstdint>

class Component;
class GameObject;
class Object;

void DestroyObjectHighLevel(Object* object, bool forceDestroy = false);
bool CanRemoveComponent(const Component& component, core::string* error);
// The components of the component's game object of its kind, itself included: for a script
// behaviour those with its (non-null) script class, for any other component those of its exact
// type. 0 for a component without a game object.
int32_t CountComponentsOfSameKind(const Component& component);
// The component's name in removal messages: a script behaviour's script class name followed by
// " (Script)", any other component's type name.
core::string ComponentNameForRemoval(const Component& component);
bool CheckDestroyAllowed(Object* object);
void DestroyGameObjectHierarchy(GameObject& gameObject);

// Sets the forbidden flag for one scope and restores the previous value on every exit.
class RestoreDisallowDestroyFlags
{
public:
    explicit RestoreDisallowDestroyFlags(uint32_t value);
    ~RestoreDisallowDestroyFlags();
    RestoreDisallowDestroyFlags(const RestoreDisallowDestroyFlags&) = delete;
    RestoreDisallowDestroyFlags& operator=(const RestoreDisallowDestroyFlags&) = delete;

private:
    uint32_t m_Previous;
};

constexpr uint32_t kMaxBatchDeleteObjects = 256;

struct BatchDelete
{
    uint32_t capacity = 0;
    uint32_t count = 0;
    Object* objects[kMaxBatchDeleteObjects];
};

void CreateBatchDelete(BatchDelete& batch, uint32_t objectCount);
void AddToBatchDelete(Object* object, BatchDelete& batch);
void CommitBatchDelete(BatchDelete& batch);
void BatchDeleteObjectsByInstanceID(const int32_t* instanceIDs, int32_t count);

void InitBatchDeleteThread();
void ShutdownBatchDeleteThread();
bool IsBatchDeleteThreadRunning();
// Waits until the deletion thread has freed every batch handed over so far.
void WaitForBatchDeletesToComplete();

// Told (slots used, slot count) for every batch committed; for diagnostics and tests.
typedef void (*BatchDeleteCommitObserver)(uint32_t used, uint32_t capacity);
void SetBatchDeleteCommitObserver(BatchDeleteCommitObserver observer);
