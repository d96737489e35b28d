// Autorelease pools of the Foundation stand-in. Platform calls hand some temporary objects
// out autoreleased (a platform string made from UTF-8 text, for one); they are released when
// the innermost pool of the thread ends. A thread without a pool of its own keeps them until
// it exits, so code that calls the platform from worker threads opens a pool around each
// call. Per thread; pools nest.
#pragma once

#include <cstddef>

namespace foundation
{
typedef void (*ReleaseFunction)(void* object);

// Hands one reference to the thread's innermost pool: release(object) runs when it ends.
void Autorelease(void* object, ReleaseFunction release);
// Objects this thread has autoreleased and not yet released.
size_t GetAutoreleasedCount();

namespace autoreleasepool_detail
{
void DrainTo(size_t mark);
}

class AutoreleasePool
{
public:
    AutoreleasePool() : m_Mark(GetAutoreleasedCount()) {}
    ~AutoreleasePool() { autoreleasepool_detail::DrainTo(m_Mark); }
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

private:
    size_t m_Mark;
};
}
