// Identity of the calling thread, the recorded main thread, and a sleep call.
// SetCurrentThreadAsMainThread is called once by the engine start-up before other threads
// start; the others may be called from any thread.
#pragma once

#include <pthread.h>
#include <time.h>

typedef pthread_t ThreadId;

ThreadId GetCurrentThreadID();
void SetCurrentThreadAsMainThread();
bool CurrentThreadIsMainThread();

// Sleeps with microsecond resolution (one nanosleep).
void SleepSeconds(double seconds);

// The interval SleepSeconds hands to nanosleep: whole seconds taken from the single-precision
// value, the rest truncated to whole microseconds.
timespec SleepSecondsToTimespec(double seconds);
