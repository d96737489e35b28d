// StoreIfChanged: writes a value only when its bytes differ from what the field holds. For
// per-frame state that mostly keeps its value and that other threads read: an unchanged field
// left unwritten keeps its cache line shared instead of taking it from the readers' cores.
#pragma once

#include <cstring>
#include <type_traits>

template<class T>
inline void StoreIfChanged(T& field, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "compared and stored as bytes");
    if (std::memcmp(&field, &value, sizeof(T)) != 0)
        field = value;
}
