/*
 * Holds messages from native code in a queue and later delivers them to script objects found by
 * name. NativeSendMessage copies its texts and queues them; DeliverNativeSendMessages looks up
 * each object, turns the argument into a script value and calls the method. The script side is
 * reached through the function table set by SetNativeMessageDelivery, whose entries may be null.
 * One mutex guards both the queue and the table.
 */
#include "Runtime/Core/NativeSendMessage.h"

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Threads/Mutex.h"

#include <cstring>
#include <new>

namespace nativesendmessage_detail
{
struct Queue
{
    Mutex mutex;
    dynamic_array<NativeMessage> messages{ kMemDefault };
    NativeMessageDelivery delivery;
};

// Created on first use and never destroyed: plug-in threads may queue during shutdown.
Queue& GetQueue()
{
    // Initialisation of a local static is thread-safe, so threads that arrive together on first
    // use share one queue.
    static Queue* queue = new (AllocateMemory(sizeof(Queue), alignof(Queue), kMemDefault, 0, __FILE__, __LINE__)) Queue();
    return *queue;
}

// Frees the tree from the leaves up: each child's blocks go before the array that holds the
// children. Clearing the pointers and the count makes a second call on the same argument do
// nothing.
void DestroyArgument(NativeMessageArgument& argument)
{
    if (argument.text.text)
        FreeMemory(argument.text.text, kMemDefault);
    argument.text = NativeText();
    for (int32_t i = 0; i < argument.childCount; ++i)
        DestroyArgument(argument.children[i]);
    if (argument.children)
        FreeMemory(argument.children, kMemDefault);
    argument.children = nullptr;
    argument.childCount = 0;
}

// Nesting depth of the conversion running on this thread; one per thread, so parallel conversions
// do not add up.
thread_local int t_ConversionDepth = 0;
} // namespace nativesendmessage_detail

// The copy includes the terminator but the length does not: "abc" takes 4 bytes and has length 3.
// A null text and a failed allocation both give a default NativeText.
NativeText CopyNativeText(const char* text)
{
    NativeText copy;
    if (text == nullptr)
        return copy;
    const size_t length = std::strlen(text);
    copy.text = static_cast<char*>(AllocateMemory(length + 1, 16, kMemDefault, 0, __FILE__, __LINE__));
    if (copy.text == nullptr)
        return NativeText();
    std::memcpy(copy.text, text, length + 1);
    copy.length = static_cast<int32_t>(length);
    return copy;
}

void DestroyNativeMessage(NativeMessage& message)
{
    if (message.objectName.text)
        FreeMemory(message.objectName.text, kMemDefault);
    if (message.methodName.text)
        FreeMemory(message.methodName.text, kMemDefault);
    message.objectName = NativeText();
    message.methodName = NativeText();
    nativesendmessage_detail::DestroyArgument(message.argument);
}

void SetNativeMessageDelivery(const NativeMessageDelivery& delivery)
{
    nativesendmessage_detail::Queue& queue = nativesendmessage_detail::GetQueue();
    Mutex::AutoLock lock(queue.mutex);
    queue.delivery = delivery;
}

// Delivery later frees the blocks the message points to, so the caller does not destroy a message
// it has queued.
void QueueNativeMessage(NativeMessage&& message)
{
    nativesendmessage_detail::Queue& queue = nativesendmessage_detail::GetQueue();
    Mutex::AutoLock lock(queue.mutex);
    queue.messages.push_back(message);
}

void NativeSendMessage(const char* objectName, const char* methodName, const char* message)
{
    NativeMessage m;
    m.objectName = CopyNativeText(objectName);
    m.methodName = CopyNativeText(methodName);
    m.argument.type = kNativeArgumentText;
    // Conversion reads only the field chosen by the type, so these two numbers go unused for a
    // text.
    m.argument.intValue = -1;
    m.argument.floatValue = -1.0f;
    m.argument.text = CopyNativeText(message);
    QueueNativeMessage(std::move(m));
}

void* ConvertNativeMessageArgument(const NativeMessageArgument& argument, const NativeMessageDelivery& d)
{
    struct DepthGuard
    {
        DepthGuard() { ++nativesendmessage_detail::t_ConversionDepth; }
        ~DepthGuard() { --nativesendmessage_detail::t_ConversionDepth; }
    } guard;
    // The guard has already counted this call, so the outermost value is depth 1. Ten levels are
    // converted; anything at the eleventh becomes null.
    if (nativesendmessage_detail::t_ConversionDepth > 10)
        return nullptr;
    switch (argument.type)
    {
    case kNativeArgumentInteger:
        return d.boxInt32 ? d.boxInt32(argument.intValue) : nullptr;
    case kNativeArgumentFloat:
        return d.boxSingle ? d.boxSingle(argument.floatValue) : nullptr;
    case kNativeArgumentText:
        return d.newString ? d.newString(argument.text.text ? argument.text.text : "", argument.text.length) : nullptr;
    case kNativeArgumentArray:
    {
        if (!d.newObjectArray)
            return nullptr;
        void* array = d.newObjectArray(argument.childCount);
        // A null array skips the loop, while an element that cannot be converted is stored as null
        // and the rest go on.
        for (int32_t i = 0; array && i < argument.childCount; ++i)
            if (d.setArrayElement)
                d.setArrayElement(array, i, ConvertNativeMessageArgument(argument.children[i], d));
        return array;
    }
    default:
        return nullptr;
    }
}

void DeliverNativeSendMessages()
{
    nativesendmessage_detail::Queue& queue = nativesendmessage_detail::GetQueue();
    // Held for the whole delivery: other threads that queue a message wait until it ends.
    Mutex::AutoLock lock(queue.mutex);
    // The size is read again each step: a receiver may queue more (the mutex is recursive).
    for (size_t i = 0; i < queue.messages.size(); ++i)
    {
        // Read anew for each message, as a receiver may install another table.
        const NativeMessageDelivery d = queue.delivery;
        // Copied out: the array may grow while the receiver runs.
        const NativeMessage message = queue.messages[i];
        const char* objectName = message.objectName.text ? message.objectName.text : "";
        const char* methodName = message.methodName.text ? message.methodName.text : "";
        // An empty name is not looked up and is reported as not found.
        void* gameObject = (d.findGameObject && objectName[0] != 0) ? d.findGameObject(objectName) : nullptr;
        if (gameObject == nullptr)
        {
            PrintToConsole("SendMessage: object %s not found!\n", objectName);
            continue;
        }
        void* value = ConvertNativeMessageArgument(message.argument, d);
        const bool received = d.sendMessageToScripts && d.sendMessageToScripts(gameObject, methodName, value);
        // Released whether or not a receiver took it.
        if (value && d.releaseValue)
            d.releaseValue(value);
        if (!received)
            PrintToConsole("SendMessage: object %s does not have receiver for function %s!\n", objectName, methodName);
    }
    // Freed only after the last delivery, which includes messages queued by receivers during the
    // loop above.
    for (size_t i = queue.messages.size(); i-- > 0;)
        DestroyNativeMessage(queue.messages[i]);
    queue.messages.clear();
}
