/*
 * Creates the key without a destructor callback and deletes it with the object.
 */
#include "Runtime/Threads/ThreadLocalKey.h"

ThreadLocalKey::ThreadLocalKey()
{
    pthread_key_create(&m_Key, nullptr);
}

ThreadLocalKey::~ThreadLocalKey()
{
    pthread_key_delete(m_Key);
}
