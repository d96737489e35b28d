// The engine string core::basic_string (core::string): NUL-terminated text with a 15-character
// inline buffer, owned heap storage allocated under the string's memory label, or borrowed
// characters it never frees. Stands on the memory manager. Not synchronised: one thread at a time.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace core
{
// The default storage policy: inline buffer of 16 bytes, heap block under the label.
struct StringStorageDefault
{
};

template<class CharT, class Storage = StringStorageDefault>
class basic_string
{
public:
    typedef CharT value_type;
    typedef size_t size_type;
    typedef CharT* iterator;
    typedef const CharT* const_iterator;

    static constexpr size_type npos = ~size_type(0);
    static constexpr size_type kInlineCapacity = 16 / sizeof(CharT) - 1;

    basic_string() noexcept : m_data(nullptr), m_size(0), m_label(kMemString) { m_buffer[0] = 0; }
    explicit basic_string(MemLabelIdentifier label) noexcept : m_data(nullptr), m_size(0), m_label(label) { m_buffer[0] = 0; }
    basic_string(const CharT* text) : basic_string(text, Length(text), kMemString) {}
    basic_string(const CharT* text, MemLabelIdentifier label) : basic_string(text, Length(text), label) {}
    basic_string(const CharT* text, size_type length, MemLabelIdentifier label = kMemString);
    basic_string(size_type count, CharT c, MemLabelIdentifier label = kMemString);
    basic_string(const basic_string& other);
    basic_string(const basic_string& other, MemLabelIdentifier label);
    // A move takes the source's label and its storage (borrowed stays borrowed); the source is
    // left empty inline.
    basic_string(basic_string&& other) noexcept;
    ~basic_string();

    basic_string& operator=(const basic_string& other);
    basic_string& operator=(basic_string&& other) noexcept;
    basic_string& operator=(const CharT* text) { return assign(text, Length(text)); }
    basic_string& operator=(CharT c) { return assign(&c, 1); }

    basic_string& assign(const CharT* text, size_type length);
    basic_string& assign(const CharT* text) { return assign(text, Length(text)); }
    basic_string& assign(const basic_string& other) { return *this = other; }
    basic_string& assign(size_type count, CharT c);
    // Points the string at characters it does not own (and never frees or writes).
    basic_string& assign_borrowed(const CharT* text, size_type length);

    basic_string& append(const CharT* text, size_type length);
    basic_string& append(const CharT* text) { return append(text, Length(text)); }
    basic_string& append(const basic_string& other) { return append(other.data(), other.size()); }
    basic_string& append(size_type count, CharT c);
    basic_string& operator+=(const basic_string& other) { return append(other.data(), other.size()); }
    basic_string& operator+=(const CharT* text) { return append(text, Length(text)); }
    basic_string& operator+=(CharT c) { return append(&c, 1); }
    void push_back(CharT c) { append(&c, 1); }
    void pop_back() { resize(m_size - 1); }

    basic_string& insert(size_type position, const CharT* text, size_type length);
    basic_string& insert(size_type position, const CharT* text) { return insert(position, text, Length(text)); }
    basic_string& insert(size_type position, const basic_string& other) { return insert(position, other.data(), other.size()); }
    basic_string& insert(size_type position, size_type count, CharT c);
    basic_string& erase(size_type position = 0, size_type count = npos);
    iterator erase(const_iterator first, const_iterator last);
    basic_string& replace(size_type position, size_type count, const CharT* text, size_type length);
    basic_string& replace(size_type position, size_type count, const CharT* text) { return replace(position, count, text, Length(text)); }
    basic_string& replace(size_type position, size_type count, const basic_string& other) { return replace(position, count, other.data(), other.size()); }

    // Characters between the old and the new size are left as they were in the buffer.
    void resize(size_type length, bool geometric = false);
    void resize(size_type length, CharT c);
    void reserve(size_type n);
    void clear();
    // Frees an owned block and returns to the empty inline state.
    void deallocate();
    void swap(basic_string& other);

    const CharT* c_str() const { return ptr(); }
    const CharT* data() const { return ptr(); }
    CharT* data() { MakeWritable(); return ptr(); }
    size_type size() const { return m_size; }
    size_type length() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_type capacity() const { return UsableCapacity(); }
    bool owns_data() const { return m_data == nullptr || m_capacity != 0; }
    bool is_inline() const { return m_data == nullptr; }
    bool is_borrowed() const { return m_data != nullptr && m_capacity == 0; }
    MemLabelIdentifier get_memory_label() const { return m_label; }
    // Changes the label under which future blocks are allocated; an owned block is moved
    // to the new label so that it is always freed under the label it was allocated with.
    void set_memory_label(MemLabelIdentifier label);

    // Write access: a borrowed string first copies its characters into storage of its own.
    iterator begin() { MakeWritable(); return ptr(); }
    iterator end() { MakeWritable(); return ptr() + m_size; }
    const_iterator begin() const { return ptr(); }
    const_iterator end() const { return ptr() + m_size; }
    const_iterator cbegin() const { return ptr(); }
    const_iterator cend() const { return ptr() + m_size; }

    CharT& operator[](size_type i) { MakeWritable(); return ptr()[i]; }
    const CharT& operator[](size_type i) const { return ptr()[i]; }
    CharT& at(size_type i) { return (*this)[i]; }
    const CharT& at(size_type i) const { return ptr()[i]; }
    CharT& front() { return (*this)[0]; }
    const CharT& front() const { return ptr()[0]; }
    CharT& back() { return (*this)[m_size - 1]; }
    const CharT& back() const { return ptr()[m_size - 1]; }

    basic_string substr(size_type position = 0, size_type count = npos) const;

    size_type find(const CharT* text, size_type position, size_type length) const;
    size_type find(const CharT* text, size_type position = 0) const { return find(text, position, Length(text)); }
    size_type find(const basic_string& text, size_type position = 0) const { return find(text.data(), position, text.size()); }
    size_type find(CharT c, size_type position = 0) const { return find(&c, position, 1); }
    size_type rfind(const CharT* text, size_type position, size_type length) const;
    size_type rfind(const CharT* text, size_type position = npos) const { return rfind(text, position, Length(text)); }
    size_type rfind(const basic_string& text, size_type position = npos) const { return rfind(text.data(), position, text.size()); }
    size_type rfind(CharT c, size_type position = npos) const { return rfind(&c, position, 1); }
    // Character sets are NUL-terminated.
    size_type find_first_of(const CharT* set, size_type position = 0) const;
    size_type find_first_of(CharT c, size_type position = 0) const { return find(&c, position, 1); }
    size_type find_first_not_of(const CharT* set, size_type position = 0) const;
    size_type find_last_of(const CharT* set, size_type position = npos) const;
    size_type find_last_of(CharT c, size_type position = npos) const { return rfind(&c, position, 1); }
    size_type find_last_not_of(const CharT* set, size_type position = npos) const;

    int compare(const basic_string& other) const { return Compare(ptr(), m_size, other.ptr(), other.m_size); }
    int compare(const CharT* text) const { return Compare(ptr(), m_size, text, Length(text)); }
    int compare(size_type position, size_type count, const CharT* text, size_type length) const;
    bool starts_with(std::basic_string_view<CharT> prefix) const { return view().starts_with(prefix); }
    bool ends_with(std::basic_string_view<CharT> suffix) const { return view().ends_with(suffix); }

    std::basic_string_view<CharT> view() const { return std::basic_string_view<CharT>(ptr(), m_size); }
    operator std::basic_string_view<CharT>() const { return view(); }

    bool operator<(const basic_string& other) const { return Compare(ptr(), m_size, other.ptr(), other.m_size) < 0; }

    static size_type Length(const CharT* text);
    static int Compare(const CharT* a, size_type aLength, const CharT* b, size_type bLength);

private:
    CharT* ptr() { return m_data ? m_data : m_buffer; }
    const CharT* ptr() const { return m_data ? m_data : m_buffer; }
    size_type UsableCapacity() const { return m_data == nullptr ? kInlineCapacity : (m_capacity != 0 ? m_capacity : m_size); }
    void Grow(size_type n);
    void MakeWritable()
    {
        if (m_data != nullptr && m_capacity == 0)
            Grow(m_size);
    }
    void FreeOwned();
    CharT* AllocateBlock(size_type capacity);

    CharT* m_data;
    union
    {
        size_type m_capacity;
        CharT m_buffer[16 / sizeof(CharT)];
    };
    size_type m_size;
    MemLabelIdentifier m_label;
};

extern template class basic_string<char, StringStorageDefault>;

typedef basic_string<char, StringStorageDefault> string;

template<class C, class S>
inline bool operator==(const basic_string<C, S>& a, const basic_string<C, S>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(C)) == 0;
}
template<class C, class S>
inline bool operator==(const basic_string<C, S>& a, const C* b)
{
    return a.compare(b) == 0;
}
template<class C, class S>
inline bool operator!=(const basic_string<C, S>& a, const basic_string<C, S>& b) { return !(a == b); }
template<class C, class S>
inline bool operator!=(const basic_string<C, S>& a, const C* b) { return !(a == b); }
template<class C, class S>
inline bool operator>(const basic_string<C, S>& a, const basic_string<C, S>& b) { return b < a; }
template<class C, class S>
inline bool operator<=(const basic_string<C, S>& a, const basic_string<C, S>& b) { return !(b < a); }
template<class C, class S>
inline bool operator>=(const basic_string<C, S>& a, const basic_string<C, S>& b) { return !(a < b); }

// Concatenation: the result carries the label of the engine-string operand (the left one
// when both are engine strings).
string operator+(const string& a, const string& b);
string operator+(const string& a, const char* b);
string operator+(const string& a, char b);
string operator+(const char* a, const string& b);
// The same concatenations with the result under label "String" whatever the operands carry.
string ConcatWithDefaultLabel(const string& a, const char* b);
string ConcatWithDefaultLabel(const char* a, const char* b);

template<class C, class S>
inline void swap(basic_string<C, S>& a, basic_string<C, S>& b) { a.swap(b); }
} // namespace core

// Copy with A-Z folded to a-z, other bytes unchanged (under the source's label).
core::string ToLowerASCII(const core::string& text);

template<>
struct std::hash<core::string>
{
    size_t operator()(const core::string& s) const noexcept { return std::hash<std::string_view>()(s.view()); }
};
