// What the object model asks of the persistent manager (the serialization library, above
// this one): loading objects by instance ID, mapping IDs to file identifiers, and being
// told when an object leaves memory. The serialization library installs its manager at
// start-up; until then (and in programs without one) every question gets the "nothing
// stored" answer: no object, ID 0, not loadable.
#pragma once

#include <cstdint>

class Object;

class PersistentManagerInterface
{
public:
    virtual ~PersistentManagerInterface() = default;

    virtual Object* FindOrLoadObject(int32_t instanceID) = 0;
    virtual Object* FindObjectThreaded(int32_t instanceID) = 0;
    virtual Object* FindObjectBeingLoaded(int32_t instanceID) = 0;
    virtual bool IsObjectLoadable(int32_t instanceID) = 0;
    // Whether a file that is open already holds the object of this ID; opens and reads
    // nothing, so a question about existence never starts a load.
    virtual bool IsInstanceIDInLoadedFile(int32_t instanceID) = 0;
    virtual void ObjectGoingAway(int32_t instanceID, bool destroyed) = 0;
    virtual void InstanceIDToFileIdentifier(int32_t instanceID, int32_t& fileID, int64_t& pathID) = 0;
    virtual int32_t FileIdentifierToInstanceID(int32_t fileID, int64_t pathID) = 0;
    // The instance ID that stands for (file, local identifier); loads nothing.
    virtual int32_t GetPersistentInstanceID(const char* path, int64_t localIdentifier) = 0;
    virtual void LoadObjects(const int32_t* instanceIDs, int32_t count) = 0;
    // 0 on success.
    virtual int32_t LoadFileCompletely(const char* path) = 0;
    // The preload data object's list of referenced objects; false when the object is not
    // a preload data object.
    virtual bool GetPreloadDataAssetInstanceIDs(Object* preloadData, int32_t** instanceIDs, int32_t* count) = 0;
};

void SetPersistentManagerInterface(PersistentManagerInterface* manager);
PersistentManagerInterface* GetPersistentManagerInterface();
