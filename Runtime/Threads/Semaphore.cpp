/*
 * Wraps sem_t, with m_Created recording whether one exists, so that Destroy may be repeated and
 * Create never initialises over a live one.
 */
#include "Runtime/Threads/Semaphore.h"

#include "Runtime/Threads/ProcessorYield.h"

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

bool Semaphore::TryWaitForSignal()
{
    // An interrupted call says nothing about the count, so it is retried; another error, such as
    // EAGAIN at a count of 0, means no token was taken.
    while (sem_trywait(&m_Semaphore) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// With a spinCount of 0 or less it goes straight to the sleeping wait.
void Semaphore::WaitForSignalSpinningFirst(int spinCount)
{
    for (int spin = 0; spin < spinCount; ++spin)
    {
        if (TryWaitForSignal())
            return;
        ProcessorYield();
    }
    WaitForSignal();
}

void Semaphore::Signal()
{
    sem_post(&m_Semaphore);
}
