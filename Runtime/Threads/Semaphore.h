// A counting semaphore that starts at 0: Signal adds one, WaitForSignal takes one or sleeps
// until one is there. Over a POSIX semaphore. Any thread may signal or wait.
#pragma once

#include <semaphore.h>

class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Creates the semaphore with a count of 0 (the constructor already did; after Destroy,
    // Create makes a new one).
    void Create();
    void Destroy();
    // Drops the current semaphore and its count, and starts a new one at 0.
    void Reset()
    {
        Destroy();
        Create();
    }

    void WaitForSignal();
    // Takes one when one is there; never sleeps.
    bool TryWaitForSignal();
    // Checks up to spinCount times (with the processor's spin hint between) before it sleeps:
    // for a wait that usually ends within microseconds, where waking from sleep would cost
    // more than the wait itself.
    void WaitForSignalSpinningFirst(int spinCount);
    void Signal();

private:
    sem_t m_Semaphore;
    bool m_Created;
};
