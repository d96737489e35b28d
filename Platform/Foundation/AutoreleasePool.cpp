#include "Platform/Foundation/AutoreleasePool.h"

#include <vector>

namespace foundation
{
namespace autoreleasepool_detail
{
struct Pending
{
    void* object;
    ReleaseFunction release;
};

// The thread's autoreleased objects, oldest first; what is left runs at thread exit.
struct PendingList
{
    std::vector<Pending> objects;
    ~PendingList() { DrainTo(0); }
};

PendingList& List()
{
    thread_local PendingList list;
    return list;
}

void DrainTo(size_t mark)
{
    std::vector<Pending>& objects = List().objects;
    // A release may autorelease again; those land above the mark and are drained too.
    while (objects.size() > mark)
    {
        const Pending last = objects.back();
        objects.pop_back();
        last.release(last.object);
    }
}
}

void Autorelease(void* object, ReleaseFunction release)
{
    if (object != nullptr && release != nullptr)
        autoreleasepool_detail::List().objects.push_back({ object, release });
}

size_t GetAutoreleasedCount()
{
    return autoreleasepool_detail::List().objects.size();
}
}
