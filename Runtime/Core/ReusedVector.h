// A vector for one pass of work done every frame (a copy of a list the pass must not see change
// under it, or the pass's own scratch list), made in a buffer kept between the passes on the
// calling thread, cleared and its room kept, so that once the buffer has grown to the pass's
// size the pass allocates nothing. A pass started while earlier ones still hold the thread's
// buffers (a nested pass, a call back into the same work) takes the next buffer; past the last
// it uses a vector of its own. Scoped: the buffer goes back when the object goes.
#pragma once

#include <cstddef>
#include <vector>

template <typename Vector>
class ReusedVector
{
public:
    ReusedVector() { Take(); }
    // Starts as a copy of the source.
    explicit ReusedVector(const Vector& source)
    {
        Take();
        m_Items->assign(source.begin(), source.end());
    }
    ~ReusedVector()
    {
        if (m_Shared)
        {
            m_Items->clear();
            --ThreadBuffers().depth;
        }
    }
    ReusedVector(const ReusedVector&) = delete;
    ReusedVector& operator=(const ReusedVector&) = delete;

    Vector& Items() { return *m_Items; }
    const Vector& Items() const { return *m_Items; }
    auto begin() const { return m_Items->begin(); }
    auto end() const { return m_Items->end(); }

private:
    static constexpr size_t kBuffers = 4;
    struct Buffers
    {
        Vector lists[kBuffers];
        size_t depth = 0; // the buffers in use, in the order of the passes holding them
    };
    static Buffers& ThreadBuffers()
    {
        thread_local Buffers s_Buffers;
        return s_Buffers;
    }
    void Take()
    {
        Buffers& buffers = ThreadBuffers();
        if (buffers.depth < kBuffers)
        {
            m_Items = &buffers.lists[buffers.depth++];
            m_Shared = true;
        }
    }

    Vector m_Own;
    Vector* m_Items = &m_Own;
    bool m_Shared = false;
};

// A pass's copy of a list (the roots of a walk that may change them).
template <typename T>
using ReusedCopy = ReusedVector<std::vector<T>>;
