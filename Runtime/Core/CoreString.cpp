/*
 * Implements a string with three storage states: inline characters in m_buffer (m_data null), an
 * owned block (m_data set, m_capacity not 0) and borrowed characters (m_data set, m_capacity 0).
 * Changes to the text funnel into assign, resize and replace, which call Grow or take a new block
 * when room is short. Borrowed characters are neither written nor freed; a change moves the text
 * into storage of its own first. An owned block is freed under the label it was allocated with, so
 * block and label have to change together. Searches and comparisons work on pointer and length,
 * while the character sets of the find_*_of functions end at a NUL.
 */
#include "Runtime/Core/CoreString.h"

#include <algorithm>

namespace core
{
// Null counts as empty text, which lets the concatenations below accept a null C string.
template<class C, class S>
typename basic_string<C, S>::size_type basic_string<C, S>::Length(const C* text)
{
    if (text == nullptr)
        return 0;
    if constexpr (sizeof(C) == 1)
        return std::strlen(reinterpret_cast<const char*>(text));
    size_type n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

// Characters are compared as unsigned, so a byte of 0x80 or more sorts after ASCII even where char
// is signed. Embedded NULs take part like any other character. If one text is a prefix of the
// other, the shorter is less: "ab" against "abc" gives -1.
template<class C, class S>
int basic_string<C, S>::Compare(const C* a, size_type aLength, const C* b, size_type bLength)
{
    const size_type common = std::min(aLength, bLength);
    for (size_type i = 0; i < common; ++i)
    {
        typedef std::make_unsigned_t<C> U;
        const U x = static_cast<U>(a[i]);
        const U y = static_cast<U>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (aLength == bLength)
        return 0;
    return aLength < bLength ? -1 : 1;
}

template<class C, class S>
basic_string<C, S>::basic_string(const C* text, size_type length, MemLabelIdentifier label)
    : m_data(nullptr), m_size(0), m_label(label)
{
    // assign looks at the current state before it stores anything, so the object must already be a
    // valid empty inline string.
    m_buffer[0] = 0;
    assign(text, length);
}

template<class C, class S>
basic_string<C, S>::basic_string(size_type count, C c, MemLabelIdentifier label)
    : m_data(nullptr), m_size(0), m_label(label)
{
    m_buffer[0] = 0;
    assign(count, c);
}

// Takes over the label too. A copy of a borrowed string borrows the same characters, so they must
// outlive the copy as well.
template<class C, class S>
basic_string<C, S>::basic_string(const basic_string& other) : m_data(nullptr), m_size(0), m_label(other.m_label)
{
    m_buffer[0] = 0;
    *this = other;
}

template<class C, class S>
basic_string<C, S>::basic_string(const basic_string& other, MemLabelIdentifier label)
    : m_data(nullptr), m_size(0), m_label(label)
{
    m_buffer[0] = 0;
    *this = other;
}

// The block moves together with its label, so it can still be freed correctly. The source is left
// as an empty inline string and can be used again.
template<class C, class S>
basic_string<C, S>::basic_string(basic_string&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_label(other.m_label)
{
    if (m_data == nullptr)
        std::memcpy(m_buffer, other.m_buffer, sizeof(m_buffer));
    else
        m_capacity = other.m_capacity;
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_buffer[0] = 0;
}

template<class C, class S>
basic_string<C, S>::~basic_string()
{
    FreeOwned();
}

// Does nothing for inline and borrowed text. It leaves m_data as it was, so a caller that keeps
// the object alive must set m_data afterwards.
template<class C, class S>
void basic_string<C, S>::FreeOwned()
{
    if (m_data != nullptr && m_capacity != 0)
        FreeMemory(m_data, m_label);
}

template<class C, class S>
C* basic_string<C, S>::AllocateBlock(size_type capacity)
{
    // The block is always one character larger than the capacity: room for the NUL.
    return static_cast<C*>(AllocateMemory((capacity + 1) * sizeof(C), 16, m_label, kAllocateOptionNone, "", __LINE__));
}

// Makes room for n characters, and at least for the current text, without changing the text or
// m_size. Afterwards the string no longer borrows. Pointers into the old storage may be invalid.
template<class C, class S>
void basic_string<C, S>::Grow(size_type n)
{
    n = std::max(n, m_size);
    if (m_data == nullptr)
    {
        if (n <= kInlineCapacity)
            return;
        C* block = AllocateBlock(n);
        // One more than m_size, to bring the terminator along.
        std::memcpy(block, m_buffer, (m_size + 1) * sizeof(C));
        m_data = block;
        m_capacity = n;
    }
    else if (m_capacity != 0)
    {
        m_data = static_cast<C*>(ReallocateMemory(m_data, (n + 1) * sizeof(C), 16, m_label, kAllocateOptionNone, "", __LINE__));
        m_capacity = n;
    }
    else
    {
        // Borrowed characters are copied, never freed; they need not be NUL-terminated at
        // the size, so the terminator is written rather than copied.
        const C* borrowed = m_data;
        if (n <= kInlineCapacity)
        {
            m_data = nullptr;
            std::memmove(m_buffer, borrowed, m_size * sizeof(C));
            m_buffer[m_size] = 0;
        }
        else
        {
            C* block = AllocateBlock(n);
            std::memcpy(block, borrowed, m_size * sizeof(C));
            block[m_size] = 0;
            m_data = block;
            m_capacity = n;
        }
    }
}

// A borrowed source is borrowed again rather than copied; inline and owned text is copied into
// this string's storage.
template<class C, class S>
basic_string<C, S>& basic_string<C, S>::operator=(const basic_string& other)
{
    if (this == &other)
        return *this;
    if (other.is_borrowed())
        return assign_borrowed(other.m_data, other.m_size);
    return assign(other.ptr(), other.m_size);
}

template<class C, class S>
basic_string<C, S>& basic_string<C, S>::operator=(basic_string&& other) noexcept
{
    if (this == &other)
        return *this;
    // Storage is taken over only under the same label, so that every block is freed under
    // the label it was allocated with.
    if (other.m_data != nullptr && (other.m_capacity == 0 || other.m_label == m_label))
    {
        FreeOwned();
        m_data = other.m_data;
        m_capacity = other.m_capacity;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_buffer[0] = 0;
        return *this;
    }
    return *this = static_cast<const basic_string&>(other);
}

template<class C, class S>
basic_string<C, S>& basic_string<C, S>::assign(const C* text, size_type length)
{
    C* first = ptr();
    if (!is_borrowed() && text >= first && text < first + m_size)
    {
        // A piece of our own text: move it to the front in place. The count is clamped to
        // what remains after the piece's start, so nothing past the text is read.
        const size_type offset = static_cast<size_type>(text - first);
        // With "abcdef", a piece starting at offset 2 and a length of 10 is cut to 4 characters
        // and leaves "cdef".
        length = std::min(length, m_size - offset);
        if (offset != 0)
            std::memmove(first, text, length * sizeof(C));
        first[length] = 0;
        m_size = length;
        return *this;
    }
    // The old text is not needed any more, so its block is freed before the new one is allocated
    // rather than reallocated with its contents. The new block has exactly the needed capacity,
    // without slack for appending.
    if (is_borrowed() || length > UsableCapacity())
    {
        FreeOwned();
        m_data = nullptr;
        if (length > kInlineCapacity)
        {
            m_data = AllocateBlock(length);
            m_capacity = length;
        }
    }
    C* dest = ptr();
    if (length != 0)
        std::memcpy(dest, text, length * sizeof(C));
    dest[length] = 0;
    m_size = length;
    return *this;
}

template<class C, class S>
basic_string<C, S>& basic_string<C, S>::assign(size_type count, C c)
{
    clear();
    return append(count, c);
}

// Keeps the pointer itself: the characters must stay valid and unchanged for as long as this
// string, or a copy that borrows from it, uses them. Null makes the string empty and inline.
template<class C, class S>
basic_string<C, S>& basic_string<C, S>::assign_borrowed(const C* text, size_type length)
{
    FreeOwned();
    if (text == nullptr)
    {
        m_data = nullptr;
        m_size = 0;
        m_buffer[0] = 0;
        return *this;
    }
    m_data = const_cast<C*>(text);
    m_capacity = 0;
    m_size = length;
    return *this;
}

// Sets the length and the terminator but leaves added characters unset, so the caller must fill
// them. With geometric set, capacity at least doubles when it runs out: with 40 usable, a request
// for 41 grows to 80, which keeps repeated appends cheap. Shrinking keeps the block.
template<class C, class S>
void basic_string<C, S>::resize(size_type length, bool geometric)
{
    const size_type usable = UsableCapacity();
    if (length > usable)
        Grow(geometric ? std::max(2 * usable, length) : length);
    else if (is_borrowed())
    {
        if (length == m_size)
            return;
        // Never write the terminator into characters we do not own.
        Grow(m_size);
    }
    m_size = length;
    ptr()[length] = 0;
}

template<class C, class S>
void basic_string<C, S>::resize(size_type length, C c)
{
    const size_type old = m_size;
    resize(length, false);
    C* p = ptr();
    // Does nothing when the string got shorter, since old is then not below length.
    for (size_type i = old; i < length; ++i)
        p[i] = c;
}

template<class C, class S>
void basic_string<C, S>::reserve(size_type n)
{
    const size_type usable = UsableCapacity();
    // A borrowed string is copied even when its size is just enough, because reserving promises
    // room that can be written.
    if (n > usable || (is_borrowed() && n == usable))
        Grow(n);
}

template<class C, class S>
basic_string<C, S>& basic_string<C, S>::append(const C* text, size_type length)
{
    if (length == 0)
        return *this;
    const C* oldFirst = ptr();
    const size_type oldSize = m_size;
    // Must be worked out before the resize, which may move or free the characters text points to.
    // Appending the last two characters of "abc" to itself notes offset 1, grows to 5 and reads
    // from the new buffer, giving "abcbc".
    const bool inside = text >= oldFirst && text < oldFirst + oldSize;
    const size_type offset = inside ? static_cast<size_type>(text - oldFirst) : 0;
    resize(oldSize + length, true);
    C* first = ptr();
    // A piece of our own text is read from the same offset in the (possibly new) buffer.
    const C* source = inside ? first + offset : text;
    std::memmove(first + oldSize, source, length * sizeof(C));
    return *this;
}

template<class C, class S>
basic_string<C, S>& basic_string<C, S>::append(size_type count, C c)
{
    if (count == 0)
        return *this;
    const size_type oldSize = m_size;
    resize(oldSize + count, true);
    C* p = ptr();
    for (size_type i = oldSize; i < oldSize + count; ++i)
        p[i] = c;
    return *this;
}

// Position and count are clamped, so a position past the end appends and npos as count reaches to
// the end. insert and erase are special cases of this: a count of 0 and a length of 0.
template<class C, class S>
basic_string<C, S>& basic_string<C, S>::replace(size_type position, size_type count, const C* text, size_type length)
{
    position = std::min(position, m_size);
    count = std::min(count, m_size - position);
    const C* first = ptr();
    // Text that touches our own storage, terminator included, would be shifted or freed while it
    // is still needed. It is copied first, and the second call then sees separate storage.
    if (length != 0 && text + length > first && text < first + m_size + 1)
    {
        basic_string copy(text, length, kMemTempAlloc);
        return replace(position, count, copy.ptr(), length);
    }
    // The tail is shifted in place below, which must not happen in borrowed characters.
    MakeWritable();
    const size_type oldSize = m_size;
    const size_type tail = oldSize - position - count;
    // When the text grows, room has to exist before the tail moves. Replacing 2 characters at 1 in
    // "abcdef" with "XYZW" resizes to 8 and moves "def" from 3 to 5, giving "aXYZWdef". Otherwise
    // the tail moves first, because the terminator written by resize could land on characters
    // still to be moved.
    if (length > count)
    {
        resize(oldSize - count + length, true);
        std::memmove(ptr() + position + length, ptr() + position + count, tail * sizeof(C));
    }
    else
    {
        std::memmove(ptr() + position + length, ptr() + position + count, tail * sizeof(C));
        resize(oldSize - count + length, false);
    }
    if (length != 0)
        std::memcpy(ptr() + position, text, length * sizeof(C));
    return *this;
}

template<class C, class S>
basic_string<C, S>& basic_string<C, S>::insert(size_type position, const C* text, size_type length)
{
    return replace(position, 0, text, length);
}

template<class C, class S>
basic_string<C, S>& basic_string<C, S>::insert(size_type position, size_type count, C c)
{
    basic_string piece(count, c, kMemTempAlloc);
    return replace(position, 0, piece.ptr(), count);
}

template<class C, class S>
basic_string<C, S>& basic_string<C, S>::erase(size_type position, size_type count)
{
    return replace(position, count, nullptr, 0);
}

template<class C, class S>
typename basic_string<C, S>::iterator basic_string<C, S>::erase(const_iterator first, const_iterator last)
{
    // Turned into an index before the change, as replace may move the storage; the returned
    // iterator is taken from the new one.
    const size_type position = static_cast<size_type>(first - ptr());
    replace(position, static_cast<size_type>(last - first), nullptr, 0);
    return ptr() + position;
}

// Keeps an owned block for the next text, unlike deallocate, which gives it back. Borrowed
// characters are just let go.
template<class C, class S>
void basic_string<C, S>::clear()
{
    if (is_borrowed())
    {
        m_data = nullptr;
        m_buffer[0] = 0;
        m_size = 0;
        return;
    }
    m_size = 0;
    ptr()[0] = 0;
}

template<class C, class S>
void basic_string<C, S>::deallocate()
{
    FreeOwned();
    m_data = nullptr;
    m_size = 0;
    m_buffer[0] = 0;
}

template<class C, class S>
void basic_string<C, S>::set_memory_label(MemLabelIdentifier label)
{
    if (label == m_label)
        return;
    if (m_data != nullptr && m_capacity != 0)
    {
        C* old = m_data;
        const MemLabelIdentifier oldLabel = m_label;
        // The new label has to be in place before AllocateBlock, which allocates under m_label;
        // the old block is then freed under the label saved above.
        m_label = label;
        C* block = AllocateBlock(m_capacity);
        std::memcpy(block, old, (m_size + 1) * sizeof(C));
        FreeMemory(old, oldLabel);
        m_data = block;
        return;
    }
    m_label = label;
}

template<class C, class S>
void basic_string<C, S>::swap(basic_string& other)
{
    if (this == &other)
        return;
    // Pointers can be exchanged only if both texts lie outside the objects and the labels agree.
    // An inline text lives in the object itself and has to be copied.
    if (m_label == other.m_label && m_data != nullptr && other.m_data != nullptr)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        return;
    }
    // Each string keeps its own label: the texts are exchanged by copying.
    basic_string temp(kMemTempAlloc);
    temp = *this;
    *this = other;
    other = temp;
}

// Clamped, so a position past the end gives an empty string. The result has its own characters
// even if this string borrows.
template<class C, class S>
basic_string<C, S> basic_string<C, S>::substr(size_type position, size_type count) const
{
    position = std::min(position, m_size);
    count = std::min(count, m_size - position);
    return basic_string(ptr() + position, count, m_label);
}

// An empty text is found at any position up to and including the size. The first-character test
// spares most memcmp calls.
template<class C, class S>
typename basic_string<C, S>::size_type basic_string<C, S>::find(const C* text, size_type position, size_type length) const
{
    if (position > m_size)
        return npos;
    if (length == 0)
        return position;
    if (length > m_size)
        return npos;
    const C* p = ptr();
    for (size_type i = position; i + length <= m_size; ++i)
        if (p[i] == text[0] && std::memcmp(p + i, text, length * sizeof(C)) == 0)
            return i;
    return npos;
}

template<class C, class S>
typename basic_string<C, S>::size_type basic_string<C, S>::rfind(const C* text, size_type position, size_type length) const
{
    if (length > m_size)
        return npos;
    if (length == 0)
        return std::min(position, m_size);
    const C* p = ptr();
    // Counts down with an unsigned index: the test compares before decrementing, so 0 is still
    // visited and the loop ends without wrapping. For "abc" in "abcabc" from npos it starts at 6 -
    // 3 = 3 and matches there.
    for (size_type i = std::min(position, m_size - length) + 1; i-- > 0;)
        if (std::memcmp(p + i, text, length * sizeof(C)) == 0)
            return i;
    return npos;
}

namespace corestring_detail
{
// The set ends at its NUL, so a NUL inside the searched text is not in any set: the "not_of"
// searches stop at it.
template<class C>
inline bool InSet(const C* set, C c)
{
    for (; *set != 0; ++set)
        if (*set == c)
            return true;
    return false;
}
}

template<class C, class S>
typename basic_string<C, S>::size_type basic_string<C, S>::find_first_of(const C* set, size_type position) const
{
    const C* p = ptr();
    for (size_type i = position; i < m_size; ++i)
        if (corestring_detail::InSet(set, p[i]))
            return i;
    return npos;
}

template<class C, class S>
typename basic_string<C, S>::size_type basic_string<C, S>::find_first_not_of(const C* set, size_type position) const
{
    if (position >= m_size)
        return npos;
    const C* p = ptr();
    for (size_type i = position; i < m_size; ++i)
        if (!corestring_detail::InSet(set, p[i]))
            return i;
    return npos;
}

template<class C, class S>
typename basic_string<C, S>::size_type basic_string<C, S>::find_last_of(const C* set, size_type position) const
{
    if (m_size == 0)
        return npos;
    const C* p = ptr();
    // A position past the end, npos included, starts at the last character. m_size - 1 would wrap
    // for an empty string, hence the check above.
    for (size_type i = std::min(position, m_size - 1) + 1; i-- > 0;)
        if (corestring_detail::InSet(set, p[i]))
            return i;
    return npos;
}

template<class C, class S>
typename basic_string<C, S>::size_type basic_string<C, S>::find_last_not_of(const C* set, size_type position) const
{
    if (m_size == 0)
        return npos;
    const C* p = ptr();
    for (size_type i = std::min(position, m_size - 1) + 1; i-- > 0;)
        if (!corestring_detail::InSet(set, p[i]))
            return i;
    return npos;
}

template<class C, class S>
int basic_string<C, S>::compare(size_type position, size_type count, const C* text, size_type length) const
{
    position = std::min(position, m_size);
    count = std::min(count, m_size - position);
    return Compare(ptr() + position, count, text, length);
}

// Comes after the member definitions, since an explicit instantiation generates just the members
// defined before it. Another character type would need a line of its own here.
template class basic_string<char, StringStorageDefault>;

namespace corestring_detail
{
inline string Concat(const char* a, size_t aLength, const char* b, size_t bLength, MemLabelIdentifier label)
{
    string result(label);
    // Reserving the full length first means that neither the assign nor the append has to allocate
    // again.
    result.reserve(aLength + bLength);
    result.assign(a, aLength);
    result.append(b, bLength);
    return result;
}
}

string operator+(const string& a, const string& b)
{
    return corestring_detail::Concat(a.data(), a.size(), b.data(), b.size(), a.get_memory_label());
}

string operator+(const string& a, const char* b)
{
    return corestring_detail::Concat(a.data(), a.size(), b, string::Length(b), a.get_memory_label());
}

string operator+(const string& a, char b)
{
    // The address of a single character is enough, as Concat goes by length and needs no
    // terminator.
    return corestring_detail::Concat(a.data(), a.size(), &b, 1, a.get_memory_label());
}

// The label comes from the right operand here, the only one that has a label.
string operator+(const char* a, const string& b)
{
    return corestring_detail::Concat(a, string::Length(a), b.data(), b.size(), b.get_memory_label());
}

string ConcatWithDefaultLabel(const string& a, const char* b)
{
    return corestring_detail::Concat(a.data(), a.size(), b, string::Length(b), kMemString);
}

string ConcatWithDefaultLabel(const char* a, const char* b)
{
    return corestring_detail::Concat(a, string::Length(a), b, string::Length(b), kMemString);
}
} // namespace core

core::string ToLowerASCII(const core::string& text)
{
    // Built from pointer and length to get characters of its own. The copy constructor would go on
    // sharing those of a borrowed source, and the loop below writes in place.
    core::string result(text.data(), text.size(), text.get_memory_label());
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return result;
}
