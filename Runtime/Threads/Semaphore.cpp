#include "Runtime/Threads/Semaphore.h"

#include <cerrno>

Semaphore::Semaphore() : m_Created(false)
{
    Create();
}

Semaphore::~Semaphore()
{
    Destroy();
}

void Semaphore::Create()
{
    if (m_Created)
        Destroy();
    sem_init(&m_Semaphore, 0, 0);
    m_Created = true;
}

void Semaphore::Destroy()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void Semaphore::WaitForSignal()
{
    // A signal delivered to the thread interrupts the wait; that is not a token.
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

void Semaphore::Signal()
{
    sem_post(&m_Semaphore);
}
