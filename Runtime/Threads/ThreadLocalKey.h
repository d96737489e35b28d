// A POSIX thread-specific slot holding one pointer per thread. Values are not cleaned up
// when a thread ends: whoever stores one owns it. Keys are made by static initialisers and
// deleted at process exit.
#pragma once

#include <pthread.h>

class ThreadLocalKey
{
public:
    ThreadLocalKey();
    ~ThreadLocalKey();
    ThreadLocalKey(const ThreadLocalKey&) = delete;
    ThreadLocalKey& operator=(const ThreadLocalKey&) = delete;

    void* GetValue() const { return pthread_getspecific(m_Key); }
    void SetValue(void* value) { pthread_setspecific(m_Key, value); }

private:
    pthread_key_t m_Key;
};

// A typed view over a ThreadLocalKey.
template<class T>
class ThreadLocalValue
{
public:
    T* Get() const { return static_cast<T*>(m_Key.GetValue()); }
    void Set(T* value) { m_Key.SetValue(value); }

private:
    ThreadLocalKey m_Key;
};
