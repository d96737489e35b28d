// The native send-message queue: plug-in code on any thread names a game object, a method and
// a text; NativeSendMessage only queues it. Once per frame DeliverNativeSendMessages (main
// thread) finds each object by name and invokes the method on its script behaviours.
// Finding objects and making script values belong to the object model and the script host:
// they install them with SetNativeMessageDelivery.
#pragma once

#include <cstdint>

struct NativeText
{
    int32_t length = 0;
    char* text = nullptr; // NUL-terminated copy, null for no text
};

enum NativeMessageArgumentType : int32_t
{
    kNativeArgumentInteger = 2,
    kNativeArgumentFloat = 3,
    kNativeArgumentText = 4,
    kNativeArgumentArray = 5, // any other type is null
};

struct NativeMessageArgument
{
    int32_t type = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    NativeText text;
    int32_t childCount = 0;
    NativeMessageArgument* children = nullptr;
};

struct NativeMessage
{
    NativeText objectName;
    NativeText methodName;
    NativeMessageArgument argument;
};

// What delivery needs from above. Script values are opaque handles of the script host; every
// value handed to sendMessageToScripts is released with releaseValue afterwards (array
// elements belong to their array).
struct NativeMessageDelivery
{
    void* (*findGameObject)(const char* path) = nullptr;
    // True when at least one behaviour had a receiver.
    bool (*sendMessageToScripts)(void* gameObject, const char* method, void* value) = nullptr;
    void* (*boxInt32)(int32_t value) = nullptr;
    void* (*boxSingle)(float value) = nullptr;
    void* (*newString)(const char* utf8, int32_t byteLength) = nullptr;
    void* (*newObjectArray)(int32_t length) = nullptr;
    void (*setArrayElement)(void* array, int32_t index, void* value) = nullptr;
    void (*releaseValue)(void* value) = nullptr;
};

void SetNativeMessageDelivery(const NativeMessageDelivery& delivery);

// Any thread. The message's argument is a text (integer -1, float -1).
void NativeSendMessage(const char* objectName, const char* methodName, const char* message);
// Main thread: delivers every queued message, including those queued while delivering, and
// empties the queue. Unknown objects and missing receivers are reported on the console.
void DeliverNativeSendMessages();

// A queued message's argument as a script value (null for unknown types and below ten levels
// of nesting). Exposed for the script host's own messages.
void* ConvertNativeMessageArgument(const NativeMessageArgument& argument, const NativeMessageDelivery& delivery);
// Queues a prepared message; the queue takes ownership of its copies.
void QueueNativeMessage(NativeMessage&& message);
NativeText CopyNativeText(const char* text);
void DestroyNativeMessage(NativeMessage& message);
